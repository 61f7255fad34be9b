// Fire lines between every pair of cells of a 42 x 42 map with rolling
// ground: the translated CheckFireLines (two lines a pair, as with one player)
// against the same walk as a plain C++ loop over a host array of heights.
// Both report the time per traced cell (per_cell).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_helpers.h"
#include "exe/units/units.h"
#include "guest_world.h"

namespace {
using namespace recomp;
using namespace game::exe;

// Traces fire lines between every ordered pair of cells, once through the translated
// CheckFireLines and once through plain_line. FireLineWorld plants a map whose heights come from
// ground, which also fills the host array, and puts host functions at the addresses of three
// routines. Both benchmarks divide their time by the cell count of traced_cells_per_round, so
// their figures compare directly.
constexpr int32_t kSide = 42;
constexpr uint32_t kCells = 0x09000000u;
constexpr uint32_t kUnits = 0x09100000u;
constexpr uint32_t kGrade = 0x09200000u;
constexpr int32_t kEyeHeight = 800;
constexpr double kMaxSlope = 4000.0;

// Heights go from 0 to 1600 in steps of 160: cell (3, 2) gives 47 % 11 = 3, so 480. The highest
// ground stands above the eye height of 800 over the lowest, so some lines are blocked.
int32_t ground(int32_t x, int32_t y) { return ((x * 7 + y * 13) % 11) * 160; }

// One player is the case with two lines a pair, which the factor 2 in traced_cells_per_round
// relies on.
void one_player(GuestContext& ctx) { CountActivePlayers_routine::Shape::serve(ctx, [](GuestContext&) { return 1; }); }
void one_side(GuestContext& ctx) { IsMultiSideGame_routine::Shape::serve(ctx, [](GuestContext&) { return 0; }); }
// The C runtime is not loaded here: the distance's root truncated on the host.
void distance(GuestContext& ctx) {
  // The cast cuts the fraction, so diagonal neighbours are 1 apart; plain_line gets the same with
  // floor.
  Distance_routine::Shape::serve(ctx, [](GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const double dx = x1 - x2, dy = y1 - y2;
    return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
  });
}

struct FireLineWorld : bench::GuestWorld {
  FireLineWorld() {
    ctx.esp = 0x6ff00000u;
    ctx.functions.set(CountActivePlayers.address, &one_player);
    ctx.functions.set(IsMultiSideGame.address, &one_side);
    ctx.functions.set(Distance.address, &distance);
    // These constants are read from guest memory, so they are written here by hand. The two slope
    // limits come from the kMaxSlope that plain_line tests.
    ctx.write_f64(kRulesZero, 0.0);
    ctx.write_f64(kRulesOne, 1.0);
    ctx.write_f64(kRulesMinusOne, -1.0);
    ctx.write_f64(kFireLineMaxSlope, kMaxSlope);
    ctx.write_f64(kFireLineMinSlope, -kMaxSlope);
    ctx.write32(kMapCellArray, kCells);
    ctx.write32(kMapWidth, kSide);
    ctx.write32(kMapHeight, kSide);
    ctx.write32(kMapCellCount, kSide * kSide);
    ctx.write32(kUnitTableBase, kUnits);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        // Cells lie row by row, in the same order as the host array of heights.
        const uint32_t c = kCells + static_cast<uint32_t>(y * kSide + x) * kMapCellSize;
        ctx.write32(c + kCellGroundHeight, static_cast<uint32_t>(ground(x, y)));
        // No cell has an occupant, which matches the plain loop, where units do not exist.
        ctx.write16(c + kCellOccupantId, kNoUnit);
        ctx.write8(c + kCellGridX, static_cast<uint8_t>(x));
        ctx.write8(c + kCellGridY, static_cast<uint8_t>(y));
      }
  }
};

// Cells a line from a to b examines (the end cells excluded), as the walk counts them.
int64_t cells_between(int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
  // A line takes one step per cell of its longer axis: from (0, 0) to (5, 2) it makes 5 steps and
  // examines 4 cells. The same cell or a neighbour gives 0.
  const int32_t dx = std::abs(xb - xa), dy = std::abs(yb - ya);
  const int32_t major = dx > dy ? dx : dy;
  return major > 1 ? major - 1 : 0;
}

// Counts both directions of each pair, as the benchmark loops do. A change to those loops or to
// the number of lines has to be made here too, or per_cell no longer means time per cell.
int64_t traced_cells_per_round() {
  int64_t cells = 0;
  for (int32_t a = 0; a < kSide * kSide; ++a)
    for (int32_t b = 0; b < kSide * kSide; ++b)
      cells += 2 * cells_between(a % kSide, a / kSide, b % kSide, b / kSide);
  return cells;
}

void BM_CheckFireLines(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the map is planted only once.
  static FireLineWorld world;
  GuestContext& ctx = world.ctx;
  int64_t blocked = 0;
  for (auto _ : state) {
    for (int32_t a = 0; a < kSide * kSide; ++a)
      for (int32_t b = 0; b < kSide * kSide; ++b) {
        const int32_t xa = a % kSide, ya = a / kSide, xb = b % kSide, yb = b / kSide;
        CheckFireLines(ctx, xa, ya, ground(xa, ya) + kEyeHeight, xb, yb, ground(xb, yb) + kEyeHeight, 1, kGrade);
        blocked += ctx.read_i32(kGrade) != 0;
      }
  }
  benchmark::DoNotOptimize(blocked);
  // The count is for one iteration; the flags scale it by the iterations and invert the rate,
  // giving seconds per cell.
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(traced_cells_per_round()),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckFireLines)->Unit(benchmark::kMillisecond);

// The floor: the same two walks over a host array of heights, without units.
int32_t plain_line(const std::vector<int32_t>& heights, int32_t xa, int32_t ya, int32_t za, int32_t xb, int32_t yb,
                   int32_t zb, double offset) {
  // Has to come before the division by major, which is zero for a line within one cell.
  if (xa == xb && ya == yb) return 0;
  const double dx = xb - xa, dy = yb - ya;
  const double major = std::fabs(dx) > std::fabs(dy) ? std::fabs(dx) : std::fabs(dy);
  const double sx = dx / major, sy = dy / major;
  // Two different cells are at least 1 apart, so the truncated distance is never zero.
  const double slope = za == zb ? 0.0 : (zb - za) / std::floor(std::sqrt(dx * dx + dy * dy));
  if (slope > kMaxSlope || slope < -kMaxSlope) return 255;
  double x = xa, y = ya, z = za;
  int32_t grade = 0;
  for (int32_t count = 0; count < 1000; ++count) {
    // Stepping before the first test leaves out the start cell, and the return on arrival leaves
    // out the end cell, just as cells_between counts.
    x += sx, y += sy, z += slope;
    // The offset decides which way a point between two cells falls: 2.5 becomes cell 2 with 0.4
    // and cell 3 with 0.6.
    const auto cx = static_cast<int32_t>(x + offset), cy = static_cast<int32_t>(y + offset);
    if (cx == xb && cy == yb) return grade;
    if (cx < 0 || cy < 0 || cx >= kSide || cy >= kSide) break;
    // A hit does not end the walk, so a blocked line costs as many cells as a free one and the
    // count per round holds.
    if (heights[static_cast<size_t>(cy * kSide + cx)] > z) grade = 255;
  }
  return grade;
}

void BM_FireLinesPlainLoop(benchmark::State& state) {
  std::vector<int32_t> heights(kSide * kSide);
  for (int32_t i = 0; i < kSide * kSide; ++i) heights[static_cast<size_t>(i)] = ground(i % kSide, i / kSide);
  int64_t blocked = 0;
  for (auto _ : state) {
    for (int32_t a = 0; a < kSide * kSide; ++a)
      for (int32_t b = 0; b < kSide * kSide; ++b) {
        const int32_t xa = a % kSide, ya = a / kSide, xb = b % kSide, yb = b / kSide;
        const int32_t za = ground(xa, ya) + kEyeHeight, zb = ground(xb, yb) + kEyeHeight;
        const int32_t near = plain_line(heights, xa, ya, za, xb, yb, zb, 0.4);
        const int32_t far = plain_line(heights, xa, ya, za, xb, yb, zb, 0.6);
        // The smaller grade counts, so a pair is blocked only if both lines are.
        blocked += (near < far ? near : far) != 0;
      }
  }
  benchmark::DoNotOptimize(blocked);
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(traced_cells_per_round()),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_FireLinesPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
