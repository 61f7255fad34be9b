// A unit's derived values, and the purchase of its orders and class.
#include "exe/mission/info_panels.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// The cost comes off the second strength, of which only the low byte is kept. `cost_out` is
// overwritten, not added to, so a caller making several purchases must read it after each one.
void pay(GuestContext& ctx, uint32_t unit, int32_t raise, uint32_t cost_out) {
  const int32_t cost = kRaiseCost * raise;
  ctx.write8(unit + kUnitSecondStrength, static_cast<uint8_t>(ctx.read8(unit + kUnitSecondStrength) - cost));
  ctx.write32(cost_out, static_cast<uint32_t>(cost));
}

// The orders that exclude each other: switching one on clears its group.
void clear_group(GuestContext& ctx, uint32_t unit, int32_t order) {
  struct Group {
    int32_t first, last;
  };
  static constexpr Group kGroups[] = {{0, 1}, {3, 4}, {10, 13}, {15, 16}};
  for (const Group& g : kGroups) {
    // The whole group is cleared, the requested order included: order 11 clears 10 to 13. The
    // caller must therefore set its flag afterwards.
    if (order < g.first || order > g.last) continue;
    for (int32_t i = g.first; i <= g.last; ++i) ctx.write8(unit + kUnitOrderFlags + static_cast<uint32_t>(i), 0);
  }
}

}  // namespace

// The order matters: the move range reads +25 and +65 as they were before.
GUEST_BODY(ComputeUnitPanelValues)(GuestContext& ctx, uint32_t unit) {
  ctx.write8(unit + kUnitCounter, ctx.read8(unit + kUnitHasCounter) != 0 ? 4 : 0);
  // The panel shows this byte as the current amount and draws nothing when it is 0.
  ctx.write8(unit + kUnitInUse, static_cast<uint8_t>(GetTypeValuePlusStrength(ctx, unit)));
  ctx.write8(unit + kUnitMovesLeft, GetUnitMoveRange(ctx, unit));
  ctx.write8(unit + kUnitReadiness, GetUnitStrengthLevel(ctx, unit));
  ctx.write8(unit + kUnitBonusMoves, static_cast<uint8_t>(GetUnitPostureCode(ctx, unit)));
  ctx.write8(unit + kUnitStateCode, static_cast<uint8_t>(GetUnitStateCode(ctx, unit)));
  ctx.write8(unit + kUnitStateCode2, static_cast<uint8_t>(GetUnitStateCode2(ctx, unit)));
  ctx.write8(unit + kUnitOrderCode, 0);
  ctx.write8(unit + kUnitClassValue, static_cast<uint8_t>(GetUnitClassValue(ctx, unit)));
  // With these at zero the stats block draws neither wedge nor badge.
  ctx.write8(unit + kUnitRecoveryCounter, 0);
  ctx.write8(unit + kUnitStatusCountdown, 0);
  ctx.write8(unit + kUnitSpecialMark, 0);
}

GUEST_BODY(RefreshUnitState)(GuestContext& ctx, uint32_t unit) {
  ctx.write8(unit + kUnitSpecialMark, 0);
  // Only the move range is worked out again; the amount, class value and recovery counter keep
  // what the unit has left.
  ctx.write8(unit + kUnitMovesLeft, GetUnitMoveRange(ctx, unit));
  ReplaceUnitOnCell(ctx, unit, 0, 5);
}

// Switching an order off refunds nothing and leaves the derived values.
GUEST_BODY(ToggleUnitOrder)(GuestContext& ctx, uint32_t unit, int32_t order, uint32_t cost_out) {
  if (order < 0 || order >= kOrderFlagCount) return 0;
  const uint32_t flag = unit + kUnitOrderFlags + static_cast<uint32_t>(order);
  // Switching off returns before `cost_out` is written, so the caller's earlier value stays there.
  if (ctx.read8(flag) != 0) {
    ctx.write8(flag, 0);
    return 1;
  }
  // Order 7 brings order 1 with it. It belongs to no group, so the clearing below leaves that flag
  // set.
  if (order == 7) ctx.write8(unit + kUnitOrderFlags + 1, 1);
  clear_group(ctx, unit, order);
  ctx.write8(flag, 1);
  pay(ctx, unit, GetOrderPanelValues(ctx, static_cast<uint32_t>(order), unit, 1), cost_out);
  ComputeUnitPanelValues(ctx, unit);
  return 1;
}

GUEST_BODY(SetUnitClass)(GuestContext& ctx, uint32_t unit, int32_t cls, uint32_t cost_out) {
  // A class out of range changes neither the unit nor `cost_out`.
  if (cls < 0 || cls >= kUnitClassCount) return 0;
  // Stored before the derived values are computed, since they are worked out from the unit's own
  // record.
  ctx.write8(unit + kUnitClassIndex, static_cast<uint8_t>(cls));
  pay(ctx, unit, GetClassValues(ctx, static_cast<uint32_t>(cls), unit, 1), cost_out);
  ComputeUnitPanelValues(ctx, unit);
  return 1;
}

}  // namespace game::exe
