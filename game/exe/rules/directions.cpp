// Directions between cells, the yaw that shows a facing, and the per-step
// vector and slope of a straight line between two points.
#include <cmath>

#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_helpers.h"
#include "exe/units/unit_targets.h"

namespace game::exe {

// Turns two points into one of eight direction codes, a code into a mapped code or a yaw, and a
// line into a step vector with a slope. Seen from the first point, 0 lies towards larger y, 2
// smaller y, 3 larger x and 1 smaller x, while 4 to 7 are the diagonals. The attack area's arc
// test compares a facing with the direction and both its mapped codes, and TraceFireLine walks by
// the output of GetLineStep. Thresholds and jump tables are read from guest memory.
GUEST_BODY(GetDirectionTo)(GuestContext& ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const double zero = ctx.read_f64(kRulesZero);
  const double dx = static_cast<int32_t>(static_cast<uint32_t>(x1) - static_cast<uint32_t>(x2));
  const double dy = static_cast<int32_t>(static_cast<uint32_t>(y1) - static_cast<uint32_t>(y2));
  if (dx == zero) {
    if (dy > zero) return 2;
    if (dy < zero) return 0;
    return kNoDirection;
  }
  if (dy == zero) return dx < zero ? 3 : 1;
  // dx cannot be zero here, as the column case has already returned. A ratio equal to either bound
  // passes both strict tests below and ends as a diagonal.
  const double ratio = std::fabs(dy) / std::fabs(dx);
  const bool row_axis = ratio > ctx.read_f64(kDirectionUpperRatio);
  const bool column_axis = !row_axis && ratio < ctx.read_f64(kDirectionLowerRatio);
  const uint32_t row_direction = dy > zero ? 2 : 0;
  const uint32_t column_direction = dx < zero ? 3 : 1;
  if (row_axis) return row_direction;
  if (column_axis) return column_direction;
  // The signs alone pick the diagonal: from (5, 5), a target at larger x and larger y gives 6, one
  // at larger x and smaller y gives 4.
  if (dx < zero) return dy > zero ? 4 : 6;
  return dy > zero ? 7 : 5;
}

GUEST_BODY(MapDirectionA)(GuestContext& ctx, uint32_t direction) {
  // The code indexes the jump table, so anything above 7 must stop here.
  if (direction > 7) return kNoDirection;
  const uint32_t target = jump_table_target(ctx, kDirectionATable, direction);
  switch (target) {
    case 0x46a940: return 6;
    case 0x46a946: return 3;
    case 0x46a94c: return 4;
    case 0x46a952: return 2;
    case 0x46a958: return 7;
    case 0x46a95e: return 1;
    case 0x46a964: return 5;
    case 0x46a96a: return 0;
    default: bad_jump_target(MapDirectionA.address, target);
  }
}

GUEST_BODY(MapDirectionB)(GuestContext& ctx, uint32_t direction) {
  if (direction > 7) return kNoDirection;
  const uint32_t target = jump_table_target(ctx, kDirectionBTable, direction);
  switch (target) {
    case 0x46a9b0: return 5;
    case 0x46a9b6: return 1;
    case 0x46a9bc: return 7;
    case 0x46a9c2: return 2;
    case 0x46a9c8: return 4;
    case 0x46a9ce: return 3;
    case 0x46a9d4: return 6;
    case 0x46a9da: return 0;
    default: bad_jump_target(MapDirectionB.address, target);
  }
}

GUEST_BODY(DirectionToAngle)(GuestContext& ctx, uint32_t direction) {
  // A code out of range shares its answer, 0, with a valid yaw; the eight yaws lie 512 apart.
  if (direction > 7) return 0;
  const uint32_t target = jump_table_target(ctx, kDirectionAngleTable, direction);
  switch (target) {
    case 0x46a6f0: return 1024;
    case 0x46a6f6: return 2048;
    case 0x46a6fc: return 3072;
    case 0x46a702: return 512;
    case 0x46a708: return 1536;
    case 0x46a70e: return 2560;
    case 0x46a714: return 3584;
    case 0x46a736: return 0;
    default: bad_jump_target(DirectionToAngle.address, target);
  }
}

GUEST_BODY(GetLineStep)(GuestContext& ctx, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                        uint32_t step_x_out, uint32_t step_y_out, uint32_t slope_out, int32_t eighths) {
  const double zero = ctx.read_f64(kRulesZero);
  const double one = ctx.read_f64(kRulesOne);
  const double minus_one = ctx.read_f64(kRulesMinusOne);
  const auto dx = static_cast<int32_t>(static_cast<uint32_t>(x2) - static_cast<uint32_t>(x1));
  const auto dy = static_cast<int32_t>(static_cast<uint32_t>(y2) - static_cast<uint32_t>(y1));

  // With equal x there is no dx to divide by; q of one and s of zero then give a step straight
  // along y.
  double q = x1 == x2 ? one : std::fabs(static_cast<double>(dy) / static_cast<double>(dx));
  if (y1 == y2) q = zero;
  else if (y1 > y2) q = q * minus_one;
  const double s = x1 < x2 ? one : x1 == x2 ? zero : minus_one;
  // Dividing by the larger magnitude moves the longer axis one whole cell per step: (0, 0) to (2,
  // 4) has q 2 and s 1, so the step is (0.5, 1).
  const double m = std::fabs(q) > std::fabs(s) ? std::fabs(q) : std::fabs(s);
  // Two points on one cell give 0 / 0: the processor's default not-a-number.
  ctx.write_f64(step_x_out, s / m);
  ctx.write_f64(step_y_out, q / m);

  if (z1 == z2) {
    ctx.write32(slope_out, 0);
    ctx.write32(slope_out + 4, 0);
    return;
  }
  // The step vector is already written, so only the slope sees the shifted values. A rise of 800
  // over a run of 80 becomes 100 over 10, the same slope, though the shift drops remainders.
  if (eighths != 0) {
    x1 >>= 3, y1 >>= 3, z1 >>= 3, x2 >>= 3, y2 >>= 3, z2 >>= 3;
  }
  const auto rise = static_cast<int32_t>(static_cast<uint32_t>(z2) - static_cast<uint32_t>(z1));
  const int32_t run = Distance(ctx, x1, y1, x2, y2);
  ctx.write_f64(slope_out, static_cast<double>(rise) / static_cast<double>(run));
}

}  // namespace game::exe
