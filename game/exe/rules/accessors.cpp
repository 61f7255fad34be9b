// The derived unit values: movement, hit points, experience levels, armour,
// class values with their doublings, advancement and the unit's counter.
#include <algorithm>

#include "exe/display/options.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr uint8_t kOptionType = 50;  // its moves follow option word 6

// A type or class byte of 255 means the field holds no value of its own, so callers test for it
// before doing any arithmetic.
constexpr uint8_t kNone = 255;
constexpr uint32_t kExperiencePerLevel = 12;

// Only the exact value 1 counts as set; any other nonzero byte reads as clear. The counter
// routines at the end test for nonzero instead.
bool is_set(GuestContext& ctx, uint32_t unit, uint32_t field) { return ctx.read8(unit + field) == 1; }

// The armour by the unit's state bytes, first set byte of +46, +44, +45, +43.
uint32_t armour_by_state(GuestContext& ctx, uint32_t unit, const uint32_t (&codes)[4]) {
  // The codes passed in are matched to this order by position, so reordering one list means
  // reordering both. The first set byte wins: with +46 and +43 both set, {6, 4, 5, 3} yields 6.
  constexpr uint32_t kOrder[4] = {kUnitSlowed, kUnitArmour4, kUnitArmour5, kUnitArmour3};
  for (int i = 0; i < 4; ++i)
    if (is_set(ctx, unit, kOrder[i])) return codes[i];
  return 0;
}

}  // namespace

GUEST_BODY(GetUnitStrengthLevel)(GuestContext& ctx, uint32_t unit) {
  if (ctx.read8(unit_type_of(ctx, unit) + kTypeStrengthFlag) == kNone) return kNone;
  return static_cast<uint8_t>(std::max<uint32_t>(3, ctx.read8(unit + kUnitStrength) / kExperiencePerLevel));
}

GUEST_BODY(GetUnitMoveRange)(GuestContext& ctx, uint32_t unit) {
  const uint32_t type = unit_type_of(ctx, unit);
  uint8_t r = ctx.read8(type + kTypeMovePoints);
  if (ctx.read8(unit + kUnitTypeIndex) == kOptionType) {
    // A bad option word zeroes only the starting points; the bonuses and overrides below still
    // apply to them.
    switch (GetOptionWord6(ctx)) {
      case 0: r = static_cast<uint8_t>(r - 1); break;
      case 1:
      case 2: break;
      default:
        debug_log(ctx, "GetUnitMoveRange: bad option word 6");
        r = 0;
    }
  }
  if (is_set(ctx, unit, kUnitHastened)) ++r;
  if (UnitsWithinRange(ctx, unit) != 0) ++r;
  if (is_set(ctx, unit, kUnitSlowed)) --r;
  // Readiness 0 or 1 replaces the sum so far, bonuses and penalties included, so this must follow
  // them. The held order adds its point only from readiness 2 up.
  const uint8_t cover = ctx.read8(unit + kUnitReadiness);
  if (cover == 0) r = 1;
  else if (cover == 1) r = 2;
  else if (ctx.read8(unit + kUnitHeldOrder) == 1) ++r;
  // The byte wraps below zero: 1 point, less 1 for option 0, less 1 for slowed, gives 255 and ends
  // as 0. The test waits for the last increment, which may bring a wrapped value back to 0 by
  // itself.
  if (r > 200) r = 0;  // went below 0
  const uint8_t mobility = ctx.read8(unit + kUnitOrderCode);
  // Comes last so that order codes 5 and 6 also cancel the fixed 1 or 2 from low readiness.
  if (mobility == 5 || mobility == 6) r = 0;
  return r;
}

GUEST_BODY(GetTypeValuePlusStrength)(GuestContext& ctx, uint32_t unit) {
  const uint32_t base = ctx.read8(unit_type_of(ctx, unit) + kTypeHitPoints);
  // A unit without an owner gets the bare type value, with neither levels nor the ceiling of 15.
  // For an owned unit, base 8 with 50 points gives 8 + 4 = 12, and with 120 points 18 is cut to
  // 15.
  if (ctx.read8(unit + kUnitOwner) == kNoOwner) return base;
  return std::min<uint32_t>(base + ctx.read8(unit + kUnitStrength) / kExperiencePerLevel, 15);
}

GUEST_BODY(GetUnitClassValue)(GuestContext& ctx, uint32_t unit) {
  const uint32_t value = ctx.read8(unit_class_of(ctx, unit) + kClassRequirementKind);
  return is_set(ctx, unit, kUnitClassValueDoubled) ? 2 * value : value;
}

// The value comes from the class passed in, which need not be the unit's own; only the doubling
// flag is read from the unit. Doubled, 45 gives 90 and 60 gives 100.
GUEST_BODY(GetClassValueCapped)(GuestContext& ctx, uint32_t unit, uint32_t unit_class) {
  constexpr uint32_t kCap = 100;
  const uint32_t value = ctx.read8(unit_class_record(unit_class) + kClassBaseHitValue);
  if (value >= kCap) return kCap;
  if (is_set(ctx, unit, kUnitHitValueDoubled)) return std::min(2 * value, kCap);
  return value;
}

GUEST_BODY(GetUnitPostureCode)(GuestContext& ctx, uint32_t unit) {
  if (is_set(ctx, unit, kUnitPostureA)) return 1;
  if (is_set(ctx, unit, kUnitPostureB)) return 2;
  return 0;
}

GUEST_BODY(GetUnitClassValue2)(GuestContext& ctx, uint32_t unit) {
  const uint8_t value = ctx.read8(unit_class_of(ctx, unit) + kClassKeepsRecovery);
  // 255 is left undoubled because the byte result would become 254 and no longer read as the
  // marker.
  if (is_set(ctx, unit, kUnitClassValue2Doubled) && value != kNone) return static_cast<uint8_t>(2 * value);
  return value;
}

GUEST_BODY(GetUnitSpecialCode)(GuestContext& ctx, uint32_t unit) {
  // A flagged unit with no moves left falls through, so it can still return 7 by its type's
  // movement.
  if (is_set(ctx, unit, kUnitSpecialFlag) && ctx.read8(unit + kUnitMovesLeft) != 0) return 5;
  if (ctx.read8(unit_type_of(ctx, unit) + kTypeMovement) == kMovementSpecial) return 7;
  return 0;
}

GUEST_BODY(GetUnitModeCode)(GuestContext& ctx, uint32_t unit) {
  if (is_set(ctx, unit, kUnitMode3)) return 3;
  if (is_set(ctx, unit, kUnitMode1)) return 1;
  return 0;
}

GUEST_BODY(GetUnitClassFlag)(GuestContext& ctx, uint32_t unit) {
  if (ctx.read8(unit + kUnitMovesLeft) >= 2 && ctx.read8(unit + kUnitStatusCountdown) == 0 &&
      ctx.read8(unit + kUnitClassValue) != 0 && ctx.read8(unit + kUnitOrderCode) != 1)
    return ctx.read8(unit_class_of(ctx, unit) + kClassKind) & 1u;
  return 0;
}

GUEST_BODY(GetUnitClassLimit)(GuestContext& ctx, uint32_t unit) {
  const uint8_t next = ctx.read8(unit_class_of(ctx, unit) + kClassAdvanceTo);
  // A class that advances to itself ends the chain. Otherwise both costs are read from the next
  // class, and exactly meeting them is enough; nothing is spent here.
  if (next == ctx.read8(unit + kUnitClassIndex)) return 0;
  const uint32_t next_class = unit_class_record(next);
  if (ctx.read8(unit + kUnitClassValue) < ctx.read8(next_class + kClassAttackCost)) return 0;
  return ctx.read8(next_class + kClassMoveCost) <= ctx.read8(unit + kUnitMovesLeft) ? 1 : 0;
}

GUEST_BODY(GetUnitStateCode)(GuestContext& ctx, uint32_t unit) {
  // A value fixed by the type overrides the unit's state bytes, which count only when the type
  // holds 255.
  const uint8_t value = ctx.read8(unit_type_of(ctx, unit) + kTypeFrontArmour);
  return value != kNone ? value : armour_by_state(ctx, unit, {6, 4, 5, 3});
}

GUEST_BODY(GetUnitStateCode2)(GuestContext& ctx, uint32_t unit) {
  const uint8_t value = ctx.read8(unit_type_of(ctx, unit) + kTypeRearArmour);
  // The 0 for +45 is not the same as leaving it out: with +45 and +43 both set the result is 0,
  // not 2.
  return value != kNone ? value : armour_by_state(ctx, unit, {4, 2, 0, 2});
}

GUEST_BODY(GetUnitHealthClass)(GuestContext& ctx, uint32_t unit) {
  const uint8_t experience = ctx.read8(unit + kUnitStrength);
  if (experience < 40) return 0;
  if (experience < 60) return 1;
  if (experience < 100) return 2;
  return 3;
}

GUEST_BODY(GetUnitCounterFlag)(GuestContext& ctx, uint32_t unit) {
  return ctx.read8(unit + kUnitHasCounter) != 0 ? 4 : 0;
}

GUEST_BODY(GetUnitCounter)(GuestContext& ctx, uint32_t unit) {
  return ctx.read8(unit + kUnitHasCounter) != 0 ? ctx.read8(unit + kUnitCounter) : 0;
}

GUEST_BODY(DecrementUnitCounter)(GuestContext& ctx, uint32_t unit) {
  const uint8_t counter = ctx.read8(unit + kUnitCounter);
  // A counter at 0 stays there instead of wrapping to 255, and a unit without a counter is left
  // untouched.
  if (ctx.read8(unit + kUnitHasCounter) != 0 && counter != 0) ctx.write8(unit + kUnitCounter, counter - 1);
}

}  // namespace game::exe
