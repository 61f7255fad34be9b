// The action classes of the cells for one unit: cells it can move to (35,
// 36), units it can act on (37) and other players' units graded by the value
// the unit rules give (30..34). The unit's class chooses which of these apply.
#include "exe/common/jump_cases.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_helpers.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// UnitClassRecord bytes read here.
constexpr uint8_t kNoSecondNeed = 255;
constexpr uint8_t kHasFallback = 1;
constexpr uint8_t kTargetsAtTurnStart = 6;

// Unit classes with their own rules here.
constexpr uint8_t kClassIdle = 28;
constexpr uint8_t kClassNoKind2 = 47;
constexpr uint8_t kClassNoKind3 = 45;
constexpr uint32_t kDispatchClasses = 48;

// Unit types never taken as targets.
constexpr uint8_t kTypeNeverTarget = 61;
constexpr uint8_t kTypeNeverGraded = 35;
constexpr uint8_t kTypeKindNotActedOn = 3;
// Targets of class 47 with this InUse count or more are left out.
constexpr uint8_t kInUseTooMany = 4;

// Readiness below this: the unit cannot act.
constexpr uint8_t kReadinessToAct = 2;
// Owners below this are players of a multi-side game's sides.
constexpr uint8_t kSideOwners = 5;

// The switch on the unit's class: a byte table (kActionByteTable), then a
// jump table (kActionJumpTable) of eleven entries whose targets are, in code
// order, the four case bodies and the end.
constexpr uint32_t kActionJumpEntries = 11;
constexpr uint32_t kActionSwitchSite = ClassifyCells.address;  // the switch is in ClassifyCells
enum ActionCase : uint32_t { kOpenCells, kReachableCells, kUnitsActedOn, kGradedEnemies, kEnd, kActionBodies };

// Values a target needs to be classed.
constexpr int32_t kLowestValue = 1;
constexpr int32_t kHighestValue = 253;
constexpr int32_t kLeftOut = 255;

constexpr uint8_t kCellOpenReach = 36;
constexpr uint8_t kCellReach = 35;
constexpr uint8_t kCellActedOn = 37;

bool is_walkable_terrain(uint8_t terrain) { return terrain == 0 || terrain == 1 || terrain == 6 || terrain == 8; }

uint8_t grade(int32_t value) {
  if (value <= 20) return 30;
  if (value <= 50) return 31;
  if (value <= 70) return 32;
  if (value <= 90) return 33;
  return 34;
}

void class_reachable_cells(GuestContext& ctx, uint32_t unit, uint8_t unit_class, bool open_only) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    if (CanUnitReachCell(ctx, unit, cell, unit_class) == 0) continue;
    if (!is_walkable_terrain(ctx.read8(cell + kCellTerrainIndex))) continue;
    if (open_only &&
        (ctx.read8(cell + kCellDecorKind) != kNoLink || ctx.read16(cell + kCellOccupantId) != kNoUnit))
      continue;
    SetCellClass(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY),
                 open_only ? kCellOpenReach : kCellReach);
  }
}

// CanUnitActOn with the flags 1, 1; the value it writes, or nothing when it says no.
bool can_act_on(GuestContext& ctx, uint32_t unit, uint32_t target, uint8_t class_in_use, int32_t& value) {
  GuestFrame frame(ctx);
  const uint32_t value_at = frame.alloc(4);
  const uint32_t second_at = frame.alloc(4);
  if (CanUnitActOn(ctx, unit, target, class_in_use, 1, 1, value_at, second_at) == 0) return false;
  value = ctx.read_i32(value_at);
  return true;
}

bool counts(int32_t value) { return value >= kLowestValue && value <= kHighestValue; }

void class_units_acted_on(GuestContext& ctx, uint32_t unit, uint8_t class_in_use) {
  for (uint32_t slot = 0; slot < kUnitSlotCount; ++slot) {
    const uint32_t target = unit_record(ctx, slot);
    if (ctx.read8(target + kUnitInUse) == 0) continue;
    const uint32_t type = unit_type_of(ctx, target);
    if (ctx.read8(type + kTypeMultiCell) != 0) continue;
    if (ctx.read8(target + kUnitTypeIndex) == kTypeNeverTarget) continue;
    if (ctx.read8(type + kTypeKind) == kTypeKindNotActedOn) continue;
    int32_t value = 0;
    if (!can_act_on(ctx, unit, target, class_in_use, value) || !counts(value)) continue;
    SetCellClass(ctx, ctx.read8(target + kUnitCellX), ctx.read8(target + kUnitCellY), kCellActedOn);
  }
}

void class_graded_enemies(GuestContext& ctx, uint32_t unit, uint8_t own_class, uint8_t class_in_use) {
  const uint8_t own_id = ctx.read8(unit + kUnitId);
  const uint8_t owner = ctx.read8(unit + kUnitOwner);
  const bool at_turn_start = ctx.read8(unit_class_record(own_class) + kClassTransitionRule) == kTargetsAtTurnStart;
  for (uint32_t slot = 0; slot < kUnitSlotCount; ++slot) {
    const uint32_t target = unit_record(ctx, slot);
    if (ctx.read8(target + kUnitInUse) == 0) continue;
    if (slot == own_id) continue;
    const uint8_t target_owner = ctx.read8(target + kUnitOwner);
    if (target_owner == owner) continue;
    if (IsMultiSideGame(ctx) != 0 && owner < kSideOwners && target_owner < kSideOwners) continue;
    if (ReplaceUnitOnCell(ctx, unit, target, 2) == 0) continue;
    if (ctx.read8(target + kUnitDisplayState) != kDisplayShown) continue;
    const uint8_t target_type = ctx.read8(target + kUnitTypeIndex);
    if (target_type == kTypeNeverTarget || target_type == kTypeNeverGraded) continue;
    int32_t value = 0;
    if (!can_act_on(ctx, unit, target, class_in_use, value)) continue;

    const uint32_t type = unit_type_record(target_type);
    if (own_class == kClassNoKind2 &&
        (ctx.read8(target + kUnitInUse) >= kInUseTooMany || ctx.read8(type + kTypeMultiCell) == kMultiCell ||
         ctx.read8(type + kTypeKind) == kTypeKindStays))
      value = kLeftOut;
    if (own_class == kClassNoKind3 && ctx.read8(type + kTypeKind) == kTypeKindNotActedOn) value = kLeftOut;
    if (!counts(value)) continue;

    const uint32_t x = at_turn_start ? kUnitTurnStartX : kUnitCellX;
    const uint32_t y = at_turn_start ? kUnitTurnStartY : kUnitCellY;
    SetCellClass(ctx, ctx.read8(target + x), ctx.read8(target + y), grade(value));
  }
}

}  // namespace

GUEST_BODY(ClassifyCells)(GuestContext& ctx, uint32_t unit) {
  if (ctx.read8(unit + kUnitReadiness) < kReadinessToAct) return 0;
  const uint8_t own_class = ctx.read8(unit + kUnitClassIndex);
  if (own_class == kClassIdle) return 1;

  uint8_t class_in_use = own_class;
  if (ctx.read8(unit + kUnitStatusCountdown) != 0 || ctx.read8(unit + kUnitClassValue) == 0) {
    const uint32_t own = unit_class_record(own_class);
    if (ctx.read8(own + kClassTransitionRule) != kHasFallback) return 0;
    class_in_use = ctx.read8(own + kClassTransitionTo);
  }
  const uint32_t in_use = unit_class_record(class_in_use);
  if (ctx.read8(unit + kUnitMovesLeft) < ctx.read8(in_use + kClassMoveCost)) return 0;
  if (ctx.read8(in_use + kClassRequirementKind) != kNoSecondNeed &&
      ctx.read8(unit + kUnitClassValue) < ctx.read8(in_use + kClassAttackCost))
    return 0;

  if (own_class >= kDispatchClasses) {
    debug_log(ctx, "classify: no such unit class", own_class);
    return 1;
  }
  const uint8_t entry = ctx.read8(kActionByteTable + own_class);
  // An entry past the jump table's eleven would take a code address from the
  // bytes behind it: a byte table like that is not the game's switch.
  if (entry >= kActionJumpEntries) bad_jump_target(kActionSwitchSite, entry);
  switch (jump_case_in_code_order<kActionJumpEntries>(ctx, kActionJumpTable, entry, kActionSwitchSite,
                                                      kActionBodies, kActionBodies)) {
    case kOpenCells:
      class_reachable_cells(ctx, unit, own_class, true);
      break;
    case kReachableCells:
      class_reachable_cells(ctx, unit, own_class, false);
      break;
    case kUnitsActedOn:
      class_units_acted_on(ctx, unit, class_in_use);
      break;
    case kGradedEnemies:
      class_graded_enemies(ctx, unit, own_class, class_in_use);
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace game::exe
