// Picking the cell object under the cursor: the translated search over a full
// table of 2,500 ground objects (each projected through the engine binding
// and checked against its map cell) against the same search as a plain C++
// loop over host arrays. Both report the time per candidate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/scenes/scene_tables.h"
#include "guest_world.h"
#include "host/host_state.h"
#include "sys/platform.h"

namespace {
using namespace recomp;
using namespace game::exe;

constexpr int32_t kObjects = 2500;
constexpr int32_t kRow = 50;
constexpr uint32_t kTable = 0x09000000u;
constexpr uint32_t kCell = 0x09100000u;
constexpr uint32_t kOut = 0x09200000u;

// The engine's projection as a stand-in: the view shows world x, y over 10.
void project(GuestContext& ctx) {
  ProjectToScreen_routine::Shape::serve(ctx, [](GuestContext& c, uint32_t point, uint32_t out) -> int32_t {
    c.write32(out, static_cast<uint32_t>(c.read_i32(point) / 10));
    c.write32(out + 4, static_cast<uint32_t>(c.read_i32(point + 4) / 10));
    return 1;
  });
}
// Every cell object's map cell exists.
void map_cell(GuestContext& ctx) {
  GetMapCell_routine::Shape::serve(ctx, [](GuestContext&, uint32_t, uint32_t) { return kCell; });
}

struct World : bench::GuestWorld {
  World() {
    ctx.esp = 0x6ff00000u;
    ctx.functions.set(ProjectToScreen.address, &project);
    ctx.functions.set(GetMapCell.address, &map_cell);
    ctx.write32(kCellObjectTable, kTable);
    ctx.write32(kCellObjectCount, kObjects);
    for (int32_t i = 0; i < kObjects; ++i) {
      const uint32_t r = kTable + kCellObjectSize * static_cast<uint32_t>(i);
      ctx.write32(r + kObjectX, static_cast<uint32_t>(kWorldCell * (i % kRow)));
      ctx.write32(r + kObjectY, static_cast<uint32_t>(kWorldCell * (i / kRow)));
      ctx.write8(r + kCellObjectCellX, static_cast<uint8_t>(i % kRow));
      ctx.write8(r + kCellObjectCellY, static_cast<uint8_t>(i / kRow));
    }
  }
};

World& world() {
  static World w;
  return w;
}

void BM_PickCellAtScreenPoint(benchmark::State& state) {
  GuestContext& ctx = world().ctx;
  uint32_t found = 0;
  for (auto _ : state) found = PickCellAtScreenPoint.call_original(ctx, 8000, 4000, 1500, 1500, 0, kOut);
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PickCellAtScreenPoint);

// The floor: the same nearest-point search over host arrays.
void BM_PickCellPlainLoop(benchmark::State& state) {
  std::vector<int32_t> xs(kObjects), ys(kObjects);
  for (int32_t i = 0; i < kObjects; ++i) {
    xs[static_cast<size_t>(i)] = kWorldCell * (i % kRow);
    ys[static_cast<size_t>(i)] = kWorldCell * (i / kRow);
  }
  int32_t found = -1;
  for (auto _ : state) {
    uint32_t best = 0xffffffffu;
    found = -1;
    for (int32_t i = 0; i < kObjects; ++i) {
      const int32_t dx = std::abs(8000 - xs[static_cast<size_t>(i)] / 10);
      const int32_t dy = std::abs(4000 - ys[static_cast<size_t>(i)] / 10);
      if (dx >= 1500 || dy >= 1500) continue;
      const auto d = static_cast<uint32_t>(dx + dy);
      if (d < best) {
        best = d;
        found = i;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PickCellPlainLoop);

}  // namespace
