// What an attack does to the attacker's class and weapon: the malfunction
// risk of a unit at its shot limit, and the classes' transition rules.
#include <cstdlib>

#include "exe/actions/actions.h"
#include "exe/actions/actions_common.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace rules;
using namespace actions;

namespace {

constexpr int32_t kOutcomeRolls = 31;  // rolls 31..39 always clear the weapon
// Values written to the unit's kWeaponState byte, where 0 stands for a clear weapon.
constexpr uint8_t kJammed = 2;
constexpr uint8_t kHeavilyJammed = 5;
// Scene kinds are numbered apart from the weapon states: a heavy jam is scene 3 but state 5, so
// the two sets can't be swapped.
constexpr uint32_t kSceneBlownUp = 1, kSceneJammed = 2, kSceneHeavilyJammed = 3;
constexpr int32_t kClassSwitchSteps = 16;  // height steps of 160 below which rule 1 switches

// These values are compared with the rule byte in the class record, so the numbers must match the
// game's data.
enum Rule : uint8_t { kNoRule = 0, kAdjacent = 1, kFriendNearby = 2, kAfterAttack = 3, kCapture = 4, kToRoster = 5 };

int32_t fail(GuestContext& ctx, const char* why) {
  debug_log(ctx, why);
  return 0;
}

// A scene that fails is only logged; the caller still applies the jam or the removal.
void play_malfunction(GuestContext& ctx, uint32_t unit, uint32_t kind) {
  if (PlayActionSequence1(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY), kind) == 0)
    debug_log(ctx, "CheckWeaponMalfunction: scene failed");
}

}  // namespace

// Returns 1 whether or not anything went wrong with the weapon; 0 reports a failed lookup or
// removal. Steps done before a failure are not rolled back.
GUEST_BODY(CheckWeaponMalfunction)(GuestContext& ctx, uint32_t unit) {
  // The test is for equality, so a count below or above the limit leaves the weapon state as it
  // was.
  if (ctx.read8(unit + kShots) != GetUnitClassValue2(ctx, unit)) return 1;
  const int32_t roll = GameRandomInt(ctx, 0, 40);
  if (static_cast<uint32_t>(roll) >= kOutcomeRolls) {
    ctx.write8(unit + kWeaponState, 0);
    return 1;
  }
  // Two lookups: the roll picks a byte, and that byte picks the jump table entry whose address
  // selects the case. The odds of each outcome therefore lie in the byte table, not here.
  const uint32_t outcome = jump_table_target(ctx, kMalfunctionTable, ctx.read8(kMalfunctionBytes + roll));
  switch (outcome) {
    case 0x46d1fa: {  // jammed by weapon kind
      const uint8_t kind = ctx.read8(unit_class_of(ctx, unit) + kClassWeaponKind);
      if (kind == 0 || kind == 2 || kind == 3 || kind == 4) {
        ctx.write8(unit + kWeaponState, kHeavilyJammed);
        play_malfunction(ctx, unit, kSceneHeavilyJammed);
      } else {
        play_malfunction(ctx, unit, kSceneJammed);
        ctx.write8(unit + kWeaponState, kJammed);
      }
      break;
    }
    case 0x46d29b:
      play_malfunction(ctx, unit, kSceneHeavilyJammed);
      ctx.write8(unit + kWeaponState, kHeavilyJammed);
      break;
    case 0x46d2d8: {  // blows itself up
      play_malfunction(ctx, unit, kSceneBlownUp);
      // The cell is fetched through the unit's position before the unit is removed; after the
      // removal only the cell is read.
      const uint32_t cell = GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
      if (cell == 0) return fail(ctx, "CheckWeaponMalfunction: no cell");
      CountUnitEventB(ctx, unit);
      if (RemoveUnit(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY)) == 0)
        return fail(ctx, "CheckWeaponMalfunction: removal failed");
      // Shields go with the unit that stood behind them. Other decoration kinds stay on the cell.
      if (ctx.read8(cell + kCellDecorKind) == kDecorShields) {
        if (RemoveMapDecoration(ctx, ctx.read8(cell + kCellDecorIndex)) == 0)
          return fail(ctx, "CheckWeaponMalfunction: decoration removal failed");
        ctx.write8(cell + kCellDecorKind, kNoLink);
        ctx.write8(cell + kCellDecorCounter, 0);
      }
      break;
    }
    case 0x46d3b8: ctx.write8(unit + kWeaponState, 0); break;
    default: bad_jump_target(CheckWeaponMalfunction.address, outcome);
  }
  return 1;
}

// The mode selects which rules can act: 0 tries rules 1 and 2, 1 tries rules 1 and 3, 2 tries
// rules 4 and 5, which change the other unit instead. A rule that doesn't fit the mode changes
// nothing and still returns 1.
GUEST_BODY(ApplyClassTransition)(GuestContext& ctx, uint32_t unit, uint32_t other, int32_t, int32_t mode) {
  if (unit == 0) return fail(ctx, "ApplyClassTransition: no unit");
  const uint32_t cls = unit_class_of(ctx, unit);
  const uint8_t rule = ctx.read8(cls + kClassTransitionRule);
  const uint8_t to = ctx.read8(cls + kClassTransitionTo);
  if (rule == kNoRule) return 1;
  const uint32_t x = ctx.read8(unit + kUnitCellX), y = ctx.read8(unit + kUnitCellY);

  if (mode == 0 && rule == kAdjacent && other != 0) {
    int32_t d = Distance(ctx, x, y, ctx.read8(other + kUnitCellX), ctx.read8(other + kUnitCellY));
    // Each multi-cell unit takes one off the distance: next to a single-cell unit it counts as
    // adjacent at 2, and two of them at 3.
    if (is_multi_cell(ctx, unit)) --d;
    if (is_multi_cell(ctx, other)) --d;
    if (d != 1) return 1;
    const uint32_t own = GetMapCell(ctx, x, y);
    const uint32_t others = GetMapCell(ctx, ctx.read8(other + kUnitCellX), ctx.read8(other + kUnitCellY));
    if (own == 0 || others == 0) return fail(ctx, "ApplyClassTransition: no cell");
    const int32_t climb = std::abs(ctx.read_i32(own + kCellGroundHeight) - ctx.read_i32(others + kCellGroundHeight));
    // Integer division drops the remainder: with steps of 160, a difference of 2559 gives 15 and
    // switches, while 2560 gives 16 and does not. The sign of the slope doesn't matter.
    if (climb / kScriptHeightStep < kClassSwitchSteps) ctx.write8(unit + kUnitClassIndex, to);
  } else if (mode == 0 && rule == kFriendNearby) {
    // GetNeighbourCell hands back the coordinates through guest addresses, so they need guest
    // memory; the two slots are reused for each direction.
    GuestFrame frame(ctx);
    const uint32_t nx_at = frame.alloc(4), ny_at = frame.alloc(4);
    for (int32_t d = 0; d < kDirectionCount; ++d) {
      if (GetNeighbourCell(ctx, d, static_cast<int32_t>(x), static_cast<int32_t>(y), nx_at, ny_at, 1) == 0) continue;
      const uint32_t cell = GetMapCell(ctx, ctx.read32(nx_at), ctx.read32(ny_at));
      // The neighbour lies on the map, so only a cell array shorter than the
      // map's size lacks it; reading its unit id would go through null.
      if (cell == 0 || !holds_unit(ctx, cell)) continue;
      const uint32_t friend_unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
      if (friend_unit == 0) return fail(ctx, "ApplyClassTransition: no neighbour unit");
      // Several matching neighbours do no more than one, since the target class was read once
      // before the loop.
      if (ctx.read8(friend_unit + kUnitOwner) == ctx.read8(unit + kUnitOwner) &&
          ctx.read8(friend_unit + kUnitClassChangeAllowed) == 1)
        ctx.write8(unit + kUnitClassIndex, to);
    }
  } else if (mode == 1 && rule == kAdjacent) {
    // Here the rule needs no neighbour, but the unit's present class must lie in this band.
    if (in_band(ctx.read8(unit + kUnitClassIndex), 30, 32)) ctx.write8(unit + kUnitClassIndex, to);
  } else if (mode == 1 && rule == kAfterAttack) {
    ctx.write8(unit + kUnitClassIndex, to);
  } else if (mode == 2 && other == 0) {
    // A hit always names the unit it hit. Without one the capture and roster
    // rules would write the owner and hit-point bytes at address 0 plus their
    // offsets, so there is nothing to change.
    debug_log(ctx, "ApplyClassTransition: no unit hit");
  } else if (mode == 2 && rule == kCapture) {
    // The captured unit changes sides with no moves left; the attacker's own class stays the same.
    ctx.write8(other + kUnitOwner, ctx.read8(unit + kUnitOwner));
    ctx.write8(other + kUnitMovesLeft, 0);
  } else if (mode == 2 && rule == kToRoster) {
    if (ctx.read8(other + kUnitRosterMark) != 0) {
      // The unit holds one hit point while it is added to the roster and drops to 0 only
      // afterwards, so the order matters. A full roster doesn't spare it.
      ctx.write8(other + kHitPoints, 1);
      if (AddUnitToRoster(ctx, ctx.read8(other + kUnitOwner), other) == 0)
        debug_log(ctx, "ApplyClassTransition: roster full");
    }
    ctx.write8(other + kHitPoints, 0);
  }
  return 1;
}

}  // namespace game::exe
