// Fire lines: whether the ground or a unit stands between two points.
#include <algorithm>

#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// Walks straight lines cell by cell between two points and grades what lies between them as clear,
// unit in the way or ground in the way. CheckFireLines runs one, two or four such walks through
// TraceFireLine and reports the lowest grade. A return of 0 means a walk could not be completed; a
// blocked line still returns 1 and shows only in the grade.
constexpr int32_t kMaxLineCells = 1000;
// A unit stands this high per size class above its cell's ground.
constexpr int32_t kUnitHeightPerSize = 160;
// Added before truncation, the offset decides the cell for a point between two: 2.5 falls in cell
// 2 with 0.4 but in cell 3 with 0.6.
constexpr double kNearOffset = 0.4;
constexpr double kFarOffset = 0.6;
constexpr double kMiddleOffset = 0.5;

// The C runtime's float-to-integer conversion, low dword.
int32_t ftol(double v) { return static_cast<int32_t>(trunc_to_i64(v)); }

}  // namespace

GUEST_BODY(TraceFireLine)(GuestContext& ctx, int32_t xa, int32_t ya, int32_t za, int32_t xb, int32_t yb, int32_t zb,
                          double offset, uint32_t grade_out) {
  ctx.write32(grade_out, kLineClear);
  // Also keeps the not-a-number step that GetLineStep gives for a single cell out of the walk.
  if (xa == xb && ya == yb) return 1;

  GuestFrame frame(ctx);
  const uint32_t step_x_at = frame.alloc(8);
  const uint32_t step_y_at = frame.alloc(8);
  const uint32_t slope_at = frame.alloc(8);
  GetLineStep(ctx, xa, ya, za, xb, yb, zb, step_x_at, step_y_at, slope_at, 0);
  const double step_x = ctx.read_f64(step_x_at);
  const double step_y = ctx.read_f64(step_y_at);
  const double slope = ctx.read_f64(slope_at);
  // A line too steep either way is graded as ground without walking it.
  if (slope > ctx.read_f64(kFireLineMaxSlope) || slope < ctx.read_f64(kFireLineMinSlope)) {
    ctx.write32(grade_out, kLineGroundInWay);
    return 1;
  }

  double x = xa, y = ya, z = za;
  for (int32_t count = 0;; ++count) {
    // Stepping before the first look, and testing for the end before reading the cell, leaves both
    // end cells out, so units standing there do not block the line.
    x += step_x;
    y += step_y;
    z += slope;
    const int32_t cx = ftol(x + offset);
    const int32_t cy = ftol(y + offset);
    if (cx == xb && cy == yb) return 1;
    if (count == kMaxLineCells) return 0;
    const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
    if (cell == 0) return 0;
    const int32_t ground = ctx.read_i32(cell + kCellGroundHeight);
    // The walk goes on after a hit, since a missing cell or unit further along must still return
    // 0.
    if (ground > z) ctx.write32(grade_out, kLineGroundInWay);
    const uint16_t occupant_id = ctx.read16(cell + kCellOccupantId);
    if (occupant_id == kNoUnit) continue;
    const uint32_t unit = GetUnit(ctx, occupant_id);
    if (unit == 0) return 0;
    // A multi-cell unit counts only on its own cell.
    if (ctx.read8(unit + kUnitCellX) != ctx.read8(cell + kCellGridX) ||
        ctx.read8(unit + kUnitCellY) != ctx.read8(cell + kCellGridY))
      continue;
    const int32_t size = ctx.read8(unit_type_of(ctx, unit) + kTypeSizeClass);
    // Ground at 800 under a unit of size 2 gives a top of 1120, which blocks a line at 1120 but
    // not at 1121. A ground grade already found is kept.
    const int32_t top = ground + kUnitHeightPerSize * size;
    if (top >= z && ctx.read_i32(grade_out) != kLineGroundInWay) ctx.write32(grade_out, kLineUnitInWay);
  }
}

GUEST_BODY(CheckFireLines)(GuestContext& ctx, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                           int32_t flag, uint32_t grade_out) {
  GuestFrame frame(ctx);
  uint32_t grades[4];
  // Lines left untraced keep the ground grade, so they cannot lower the minimum.
  for (uint32_t& at : grades) {
    at = frame.alloc(4);
    ctx.write32(at, kLineGroundInWay);
  }
  if (flag != 0) {
    if (TraceFireLine(ctx, x1, y1, z1, x2, y2, z2, kNearOffset, grades[0]) == 0) return 0;
    if (TraceFireLine(ctx, x1, y1, z1, x2, y2, z2, kFarOffset, grades[1]) == 0) return 0;
    // The reverse pair is skipped with one active player outside a multi-side game.
    if (!(CountActivePlayers(ctx) == 1 && IsMultiSideGame(ctx) == 0)) {
      if (TraceFireLine(ctx, x2, y2, z2, x1, y1, z1, kNearOffset, grades[2]) == 0) return 0;
      if (TraceFireLine(ctx, x2, y2, z2, x1, y1, z1, kFarOffset, grades[3]) == 0) return 0;
    }
  } else if (TraceFireLine(ctx, x2, y2, z2, x1, y1, z1, kMiddleOffset, grades[0]) == 0) {
    return 0;
  }
  int32_t least = kLineGroundInWay;
  for (const uint32_t at : grades) least = std::min(least, ctx.read_i32(at));
  // Reached only when no trace failed; otherwise the caller's word keeps its old value, which
  // mark_cone depends on.
  ctx.write32(grade_out, static_cast<uint32_t>(least));
  return 1;
}

}  // namespace game::exe
