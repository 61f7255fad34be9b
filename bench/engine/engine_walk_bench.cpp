// The software engine's per-frame object work: the walk that culls and
// queues (DrawObjectTree), and sorting and drawing the sorted list
// (DrawSortedObjects with empty command lists), in nanoseconds per object.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/interface/interface.h"
#include "engine/objects/draw_lists.h"
#include "engine/startup/startup.h"
#include "engine/state/render_state.h"
#include "guest_world.h"

namespace {
using namespace recomp;
namespace engine = game::engine::ENGINE_NS;

// Times the object walk alone and the sorted draw alone over instances planted in guest memory.
// The shared World sets up camera, view and object records once; place then writes the instances
// from a fixed seed before each measurement, so every run sees the same scene. Each iteration
// resets the object lists before it walks.
constexpr uint32_t kObjects = 0x08400000u;
constexpr uint32_t kInstances = 0x08500000u;

struct World : bench::GuestWorld {
  World() {
    ctx.esp = 0x00800000u;
    // The identity rotation, with 0x4000 standing for one.
    const int32_t identity[9] = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};
    for (uint32_t i = 0; i < 9; ++i) ctx.write32(engine::Render::kCameraRotation + 4 * i, static_cast<uint32_t>(identity[i]));
    engine::SetWorldBounds(ctx, -4194304, -4194304, -4194304, 4194304, 4194304, 4194304);
    ctx.write_f64(engine::Render::kSlopeScale, 65536.0);
    engine::SetDepthLimit(ctx, 0x7FFFFFFF);
    engine::SetRenderTarget(ctx, 0, 0, 640, 480, 320, 1280, 0x04000000u, 0x05000000u);
    // 64 objects of different sizes, each with an empty command list.
    for (uint32_t h = 0; h < 64; ++h) {
      const uint32_t o = kObjects + 256 * h;
      ctx.write32(engine::Startup::kObjectHandleTable + 4 * h, o);
      // Radii run from 50 to 680 in steps of 10.
      ctx.write32(o + game::engine::kObjectRadius, 50 + 10 * h);
      ctx.write16(o + game::engine::kObjectFlags, 0);
      ctx.write16(o + game::engine::kObjectCommands, 0xFFFF);
    }
  }

  // n instances scattered in front of the camera, some outside the view.
  void place(int n) {
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
      // The 128-byte spacing has to agree with the stride passed to DrawObjectTreeRange.
      const uint32_t at = kInstances + 128u * static_cast<uint32_t>(i);
      seed = seed * 1103515245u + 12345u;
      // The remainder picks one of the 64 handles the constructor filled; a larger modulus would
      // reach handles without an object.
      ctx.write32(at + 8, seed % 64);
      // The subtraction wraps in unsigned arithmetic, and the stored word reads as a signed value
      // from -2000 to 1999.
      ctx.write32(at + 16, (seed >> 8) % 4000 - 2000);
      ctx.write32(at + 20, 400 + (seed >> 4) % 6000);
      ctx.write32(at + 24, (seed >> 12) % 3000 - 1500);
      ctx.write32(at + 112, 0);
    }
  }
};

World& world() {
  static World w;
  return w;
}

void BM_WalkObjects(benchmark::State& state) {
  GuestContext& ctx = world().ctx;
  const int n = static_cast<int>(state.range(0));
  world().place(n);
  for (auto _ : state) {
    engine::ResetObjectLists(ctx);
    engine::DrawObjectTreeRange(ctx, kInstances, n, 128);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WalkObjects)->Arg(500)->Arg(1999);

void BM_SortAndDrawObjects(benchmark::State& state) {
  GuestContext& ctx = world().ctx;
  const int n = static_cast<int>(state.range(0));
  world().place(n);
  for (auto _ : state) {
    // The lists are refilled with the clock stopped, so the figure covers DrawSortedObjects and
    // not the walk that feeds it.
    state.PauseTiming();
    engine::ResetObjectLists(ctx);
    engine::DrawObjectTreeRange(ctx, kInstances, n, 128);
    state.ResumeTiming();
    engine::DrawSortedObjects(ctx);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortAndDrawObjects)->Arg(500)->Arg(1999);

}  // namespace
