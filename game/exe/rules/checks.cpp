// Hit chance, reach and support checks between units and cells.
#include <cmath>
#include <cstdlib>

#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_helpers.h"
#include "exe/units/unit_targets.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// Above this height difference, in world units, neighbouring cells count as
// farther apart.
constexpr int32_t kHeightStep = 2400;
// Classes of the raised set fire 3200 units higher at both ends.
constexpr int32_t kRaisedFire = 3200;
constexpr uint8_t kStateCountsAsOwned = 9;
constexpr uint8_t kTypeBlocksReach1 = 35;
constexpr uint8_t kTypeBlocksReach2 = 61;
constexpr int32_t kSupportDistance = 4;  // supports below this distance

// The whole cells between two grid positions: the root of the integer sum of
// squares, truncated by the C runtime.
int32_t cell_distance(GuestContext& ctx, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
  const uint32_t dx = x1 - x2;
  const uint32_t dy = y1 - y2;
  const auto sum = static_cast<int32_t>(dx * dx + dy * dy);
  return crt_ftol(ctx, std::sqrt(static_cast<double>(sum)));
}

bool is_multi_cell(GuestContext& ctx, uint32_t unit) {
  return ctx.read8(unit_type_of(ctx, unit) + kTypeMultiCell) == 1;
}

int32_t ground_height(GuestContext& ctx, uint32_t cell) { return ctx.read_i32(cell + kCellGroundHeight); }

}  // namespace

GUEST_BODY(CanUnitActOn)(GuestContext& ctx, uint32_t unit, uint32_t target, uint32_t unit_class, uint32_t,
                         uint32_t check_line, uint32_t chance_out, uint32_t distance_out) {
  const uint32_t cls = unit_class_record(unit_class);
  const uint32_t from = GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
  const uint32_t to = ctx.read8(cls + kClassTransitionRule) == kTargetsSecondCell
                          ? GetMapCell(ctx, ctx.read8(target + kUnitTurnStartX), ctx.read8(target + kUnitTurnStartY))
                          : GetMapCell(ctx, ctx.read8(target + kUnitCellX), ctx.read8(target + kUnitCellY));
  if (from == 0 || to == 0) {
    // A unit off the map has no cell to measure from (the game would read
    // the cell at address 0): out of reach, a chance of 0 as for any target
    // out of range, and no distance, so the distance word is left as it was.
    debug_log(ctx, "CanUnitActOn: unit off the map");
    ctx.write32(chance_out, 0);
    return 0;
  }

  int32_t distance = cell_distance(ctx, ctx.read8(from + kCellGridX), ctx.read8(from + kCellGridY),
                                   ctx.read8(to + kCellGridX), ctx.read8(to + kCellGridY));
  if (is_multi_cell(ctx, unit)) --distance;
  if (is_multi_cell(ctx, target)) --distance;
  const int32_t climb = std::abs(ground_height(ctx, from) - ground_height(ctx, to));
  if (climb > kHeightStep && distance == 1) distance = climb / kHeightStep + 1;
  ctx.write32(distance_out, static_cast<uint32_t>(distance));

  const int32_t greatest = ctx.read8(cls + kClassGreatestDistance);
  if (distance < ctx.read8(cls + kClassLeastDistance) || distance > greatest) {
    ctx.write32(chance_out, 0);
    return 0;
  }
  const auto value = static_cast<int32_t>(GetClassValueCapped(ctx, unit, unit_class));
  // A class of greatest distance 0 (script data) gets here only at distance
  // 0, where the chance is 100 whatever the drop per cell.
  const int32_t drop_per_cell = greatest != 0 ? (101 - value) / greatest : 0;
  const int32_t chance = 100 - distance * drop_per_cell;
  if (check_line == 0) {
    ctx.write32(chance_out, static_cast<uint32_t>(chance));
    return 1;
  }

  const int32_t extra = IsUnitTypeInSet(ctx, unit_class) != 0 ? kRaisedFire : 0;
  const uint8_t owner = ctx.read8(unit + kUnitOwner);
  const int32_t line_flag = owner != kNoOwner || ctx.read8(unit + kUnitKind) == kStateCountsAsOwned ? 1 : 0;
  const int32_t target_z = ground_height(ctx, to) + GetUnitReach(ctx, target) + extra;
  const int32_t unit_z = ground_height(ctx, from) + GetUnitReach(ctx, unit) + extra;
  GuestFrame frame(ctx);
  const uint32_t grade_at = frame.alloc(4);
  if (CheckFireLines(ctx, ctx.read8(from + kCellGridX), ctx.read8(from + kCellGridY), unit_z,
                     ctx.read8(to + kCellGridX), ctx.read8(to + kCellGridY), target_z, line_flag, grade_at) == 0)
    return 0;
  const int32_t grade = ctx.read_i32(grade_at);
  ctx.write32(chance_out, static_cast<uint32_t>(chance >= grade ? chance - grade : 0));
  return 1;
}

GUEST_BODY(CanUnitReachCell)(GuestContext& ctx, uint32_t unit, uint32_t cell, uint32_t unit_class) {
  const uint16_t occupant_id = ctx.read16(cell + kCellOccupantId);
  if (occupant_id != kNoUnit) {
    const uint32_t occupant = GetUnit(ctx, occupant_id);
    if (occupant == 0) return 0;
    const uint8_t type = ctx.read8(occupant + kUnitTypeIndex);
    if (type == kTypeBlocksReach2 || type == kTypeBlocksReach1) return 0;
  }
  int32_t distance = cell_distance(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY),
                                   ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY));
  if (is_multi_cell(ctx, unit)) --distance;
  const uint32_t from = GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
  if (from == 0) return 0;
  const int32_t from_z = ground_height(ctx, from);
  const int32_t to_z = ground_height(ctx, cell);
  const int32_t climb = std::abs(from_z - to_z);
  if (climb > kHeightStep && from_z < to_z) distance += climb / kHeightStep;
  if (distance > ctx.read8(unit_class_record(unit_class) + kClassGreatestDistance)) return 0;

  const int32_t line_flag = ctx.read8(unit + kUnitOwner) != kNoOwner ? 1 : 0;
  GuestFrame frame(ctx);
  const uint32_t grade_at = frame.alloc(4);
  ctx.write32(grade_at, kLineClear);
  if (CheckFireLines(ctx, ctx.read8(from + kCellGridX), ctx.read8(from + kCellGridY),
                     from_z + GetUnitReach(ctx, unit), ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY),
                     to_z, line_flag, grade_at) == 0)
    return 0;
  return ctx.read_i32(grade_at) == kLineClear ? 1 : 0;
}

GUEST_BODY(UnitsWithinRange)(GuestContext& ctx, uint32_t unit) {
  if (ctx.read32(kUnitTableBase) == 0) return 0;
  const uint8_t own_owner = ctx.read8(unit + kUnitOwner);
  for (int32_t id = 0; id < kUnitSlotCount; ++id) {
    const uint32_t other = unit_record(ctx, static_cast<uint32_t>(id));
    const uint8_t owner = ctx.read8(other + kUnitOwner);
    const bool side_matches = IsMultiSideGame(ctx) != 0 ? owner < kSideOwnerEnd && own_owner != kNoOwner
                                                        : owner == own_owner;
    if (ctx.read8(other + kUnitInUse) == 0 || !side_matches || ctx.read8(other + kUnitSupporting) == 0) continue;
    if (Distance(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY), ctx.read8(other + kUnitCellX),
                 ctx.read8(other + kUnitCellY)) < kSupportDistance)
      return 1;
  }
  return 0;
}

}  // namespace game::exe
