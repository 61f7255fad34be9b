// The computer player's distance-goal search: one ChooseMoveAction call on a
// 42 x 42 map with all 200 unit records in use (half of them enemies), so
// that every cell is rated against every enemy. Marking and routing stand in
// as small host functions (the unit stays where it is), so the figure is the
// scan and the ratings, in milliseconds per call.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "../guest_world.h"
#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "exe/map/map.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"

namespace {
using namespace recomp;
using namespace game::exe;

// Times one ChooseMoveAction call for the first unit, repeated on the same world. World puts host
// functions in place of the neighbour, marking, routing and clearing routines, then plants the
// tables, the cells and all unit records before the timing starts. Those host functions write only
// to the outputs they are handed, so they leave the planted cells and units as they are.
constexpr int32_t kSide = 42;
constexpr uint32_t kCells = 0x08000000u;
constexpr uint32_t kUnits = 0x08200000u;
constexpr uint32_t kDistanceGoalMode = 8;

// Directions start at the neighbour with the smaller y and go round by way of larger x: from (5,
// 5), 0 gives (5, 4), 2 gives (6, 5) and 6 gives (4, 5). The mask folds other values into 0 to 7,
// so -1 counts as 7. Past the map's edge it returns 0 and leaves both outputs untouched.
void neighbour(GuestContext& ctx) {
  GetNeighbourCell_routine::Shape::serve(
      ctx, [](GuestContext& c, int32_t d, int32_t x, int32_t y, uint32_t ox, uint32_t oy, int32_t) {
        static constexpr int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        const int nx = x + dx[d & 7], ny = y + dy[d & 7];
        if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) return 0;
        c.write32(ox, static_cast<uint32_t>(nx));
        c.write32(oy, static_cast<uint32_t>(ny));
        return 1;
      });
}
// Reports success without marking a cell, so the cost of the marking stays out of the figure.
void marked(GuestContext& ctx) {
  MarkReachableCells_routine::Shape::serve(ctx, [](GuestContext&, uint32_t, int32_t, uint32_t, uint32_t) { return 1; });
}
// Reports a route found with zero steps and nothing in the way, which is why the unit does not
// move.
void already_there(GuestContext& ctx) {
  FindRouteTo_routine::Shape::serve(
      ctx, [](GuestContext& c, int32_t, int32_t, int32_t, int32_t, uint32_t occupied, uint32_t steps) {
        c.write32(occupied, 0);
        c.write32(steps, 0);
        return 1;
      });
}
void cleared(GuestContext& ctx) {
  ClearCellMarks_routine::Shape::serve(ctx, [](GuestContext&) {});
}

struct World : bench::GuestWorld {
  World() {
    ctx.functions.set(GetNeighbourCell.address, &neighbour);
    ctx.functions.set(MarkReachableCells.address, &marked);
    ctx.functions.set(FindRouteTo.address, &already_there);
    ctx.functions.set(ClearCellMarks.address, &cleared);
    ctx.write32(kMapCellArray, kCells);
    ctx.write32(kMapCellCount, kSide * kSide);
    ctx.write32(kMapWidth, kSide);
    ctx.write32(kMapHeight, kSide);
    ctx.write32(kUnitTableBase, kUnits);
    ctx.write_f64(kDistanceWeight, -1.0);
    const uint32_t reach[6] = {0x40a7a7, 0x40a7e2, 0x40a822, 0x40a861, 0x40a8a0, 0x40a8db};
    for (uint32_t i = 0; i < 6; ++i) ctx.write32(kComputerReachTable + 4 * i, reach[i]);
    for (uint32_t i = 0; i < 12; ++i) ctx.write32(kComputerGoalTable + 4 * i, 0x40ab16);
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        const uint32_t cell = kCells + static_cast<uint32_t>(y * kSide + x) * kMapCellSize;
        ctx.write8(cell + kCellClass, 10);
        // Every cell starts without an occupant. The unit loop writes its ids over this value, so
        // it has to run after the cell loop.
        ctx.write16(cell + kCellOccupantId, 0xffff);
        ctx.write8(cell + kCellGridX, static_cast<uint8_t>(x));
        ctx.write8(cell + kCellGridY, static_cast<uint8_t>(y));
        // Terrain indices run from 0 to 10 along the diagonals, so neighbouring cells differ.
        ctx.write8(cell + kCellTerrainIndex, static_cast<uint8_t>((x + y) % 11));
      }
    }
    for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
      const uint32_t unit = kUnits + id * kUnitRecordSize;
      // Two multipliers taken modulo the side spread the units over the map: id 5 gets x = 35 and
      // y = 65 % 42 = 23. Both results stay below 42, so the cell address formed from them lies
      // inside the planted map.
      const int32_t x = static_cast<int32_t>((id * 7) % kSide), y = static_cast<int32_t>((id * 13) % kSide);
      ctx.write8(unit + kUnitInUse, 3);
      ctx.write8(unit + kUnitMovesLeft, 20);
      ctx.write8(unit + kUnitCellX, static_cast<uint8_t>(x));
      ctx.write8(unit + kUnitCellY, static_cast<uint8_t>(y));
      // Even ids belong to owner 0 and odd ones to owner 1, so the unit that moves faces half of
      // all the records as enemies.
      ctx.write8(unit + kUnitOwner, static_cast<uint8_t>(id % 2));
      ctx.write16(kCells + static_cast<uint32_t>(y * kSide + x) * kMapCellSize + kCellOccupantId,
                  static_cast<uint16_t>(id));
    }
  }
};

void BM_ChooseMoveActionDistanceGoal(benchmark::State& state) {
  // Planted before the loop and so not timed; the iterations of one run share it.
  World world;
  // The first record: id 0, owner 0, at cell (0, 0).
  const uint32_t unit = kUnits;
  for (auto _ : state) {
    const int32_t r = ChooseMoveAction(world.ctx, unit, kDistanceGoalMode, 0, 0);
    benchmark::DoNotOptimize(r);
  }
  // Plain counts that give the size of the search beside the time; they do not scale it.
  state.counters["cells"] = kSide * kSide;
  state.counters["units"] = kUnitSlotCount;
}
BENCHMARK(BM_ChooseMoveActionDistanceGoal)->Unit(benchmark::kMillisecond);

}  // namespace
