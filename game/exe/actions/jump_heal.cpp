// Two short orders: the jump straight to a cell, and the heal order on the
// unit in front or on the healer itself.
#include <cstdlib>

#include "exe/actions/actions.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/rules_common.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace rules;

namespace {

// Carries out two orders on unit records and map cells. The jump checks both cells, moves the
// unit's occupancy and coordinates, sets off a blast if the target holds a certain decoration,
// then refreshes sight, places the unit's instance and runs the mission script. The heal order
// tries the unit in front first and falls back to the healer. Failed scenes are only logged, so
// the game state changes with or without them.
constexpr uint8_t kLeftCell = 1;
constexpr uint8_t kHealableOwnerEnd = 4;  // in a multi-side game, players 0..3 are healed

// Returns 0, the orders' failure result, so a check can log and leave in one statement.
int32_t fail(GuestContext& ctx, const char* why) {
  debug_log(ctx, why);
  return 0;
}

// Heals the unit by `amount` and plays the heal scene with what it gained.
void heal(GuestContext& ctx, uint32_t unit, uint32_t amount) {
  // Read before the raise, since the scene shows the difference: from 40 to 52 it is given 12.
  const int32_t before = ctx.read8(unit + kHitPoints);
  RaiseUnitCount(ctx, unit, amount);
  if (PlayActionSequence3(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY),
                          std::abs(ctx.read8(unit + kHitPoints) - before)) == 0)
    debug_log(ctx, "ExecuteNeighbourOrder: scene failed");
}

}  // namespace

GUEST_BODY(ExecuteUnitOrder3)(GuestContext& ctx, int32_t x0, int32_t y0, int32_t tx, int32_t ty, int32_t animate) {
  // Replayed orders come from other machines: both cells must lie on the map.
  const uint32_t target = GetMapCell(ctx, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty));
  const uint32_t start = GetMapCell(ctx, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0));
  // These checks come before the first write, so a rejected order leaves the map and the unit
  // untouched.
  if (start == 0 || target == 0) return fail(ctx, "ExecuteUnitOrder3: cell off the map");
  const uint16_t id = ctx.read16(start + kCellOccupantId);
  if (id == kNoUnit) return fail(ctx, "ExecuteUnitOrder3: no unit on the start");
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) return fail(ctx, "ExecuteUnitOrder3: no unit record");
  ctx.write8(start + kCellClass, kLeftCell);
  // Any other value of animate skips the scene but makes the same move.
  if (animate == 1 &&
      PlayUnitJumpSequence(ctx, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(tx),
                           static_cast<uint32_t>(ty)) == 0)
    debug_log(ctx, "ExecuteUnitOrder3: scene failed");
  // The unit gives up its old cells before it takes the target. A failure from here on returns 0
  // with the move partly or wholly made.
  if (SetUnitCells(ctx, id, kNoUnit, 0) == 0) return fail(ctx, "ExecuteUnitOrder3: cells not cleared");
  if (SetUnitCells(ctx, id, id, target) == 0) return fail(ctx, "ExecuteUnitOrder3: cells not taken");
  // Written before the decoration, sight and script steps, since the cell lookup and the script
  // variables below read the unit's new coordinates.
  ctx.write8(unit + kUnitCellX, ctx.read8(target + kCellGridX));
  ctx.write8(unit + kUnitCellY, ctx.read8(target + kCellGridY));

  if (ctx.read8(target + kCellDecorKind) == kDecorBlocksOwned) {
    const uint32_t c = GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
    if (c == 0) return fail(ctx, "ExecuteUnitOrder3: no cell");
    if (RemoveMapDecoration(ctx, ctx.read8(c + kCellDecorIndex)) == 0)
      return fail(ctx, "ExecuteUnitOrder3: decoration not removed");
    // The cell's decoration fields are cleared before the blast, which reads the decoration kind
    // of the cells it hits.
    ctx.write8(c + kCellDecorKind, kNoLink);
    ctx.write8(c + kCellDecorCounter, 0);
    // The unit already occupies this cell, so the blast centred here can hit the jumper itself.
    if (ResolveAttack2(ctx, ctx.read8(c + kCellGridX), ctx.read8(c + kCellGridY)) == 0)
      return fail(ctx, "ExecuteUnitOrder3: blast failed");
    // With no hit points left the order still counts as done, but sight, position and the script
    // event are skipped.
    if (ctx.read8(unit + kHitPoints) == 0) return 1;
  }
  if (RecomputeUnitVisibility(ctx, ctx.read8(unit + kUnitOwner)) == 0) debug_log(ctx, "ExecuteUnitOrder3: sight");
  // The game reads the object's position without a test; a cell without a
  // ground object (a damaged map) would make that a read through null.
  if (const uint32_t object = GetCellObject(ctx, ctx.read16(target + kCellGroundObjectId)); object != 0)
    SetInstancePosition(ctx, ctx.read8(unit + kUnitInstance), ctx.read_i32(object + kObjectX),
                        ctx.read_i32(object + kObjectY), ctx.read_i32(object + kObjectZ) + kUnitInstanceLift);
  else
    debug_log(ctx, "ExecuteUnitOrder3: no ground object");

  // The variables must be set before the script runs: A holds 2, B and C the new coordinates, D
  // the target cell's marker.
  SetScriptEventVar(ctx, 'A', 2);
  SetScriptEventVar(ctx, 'B', ctx.read8(unit + kUnitCellX));
  SetScriptEventVar(ctx, 'C', ctx.read8(unit + kUnitCellY));
  SetScriptEventVar(ctx, 'D', ctx.read8(target + kCellMarker));
  if (RunScript(ctx, ctx.read_i32(kMissionScriptBlock)) == 0) return fail(ctx, "ExecuteUnitOrder3: move event");
  return 1;
}

// Returns 1 only when a heal was carried out. Having no moves left, or finding nobody to heal,
// gives 0 without a log line.
GUEST_BODY(ExecuteNeighbourOrder)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0) return fail(ctx, "ExecuteNeighbourOrder: no unit");
  if (ctx.read8(unit + kUnitMovesLeft) == 0) return 0;
  const uint32_t amount = GetUnitModeCode(ctx, unit);

  GuestFrame frame(ctx);
  const uint32_t nx_at = frame.alloc(4), ny_at = frame.alloc(4);
  // With no neighbour in the facing direction, or no unit on that cell, control drops to the
  // self-heal below.
  if (GetNeighbourCell(ctx, ctx.read8(unit + kUnitFacing), ctx.read8(unit + kUnitCellX),
                       ctx.read8(unit + kUnitCellY), nx_at, ny_at, 1) != 0) {
    const uint32_t c = GetMapCell(ctx, ctx.read32(nx_at), ctx.read32(ny_at));
    if (c == 0) return fail(ctx, "ExecuteNeighbourOrder: no cell in front");
    if (holds_unit(ctx, c)) {
      const uint32_t other = GetUnit(ctx, ctx.read16(c + kCellOccupantId));
      if (other == 0) return fail(ctx, "ExecuteNeighbourOrder: no unit record");
      const uint8_t owner = ctx.read8(other + kUnitOwner);
      // A unit in front qualifies if its hit points differ from its full value and its owner fits.
      // Outside a multi-side game that means the healer's own player; inside one, owner 3 passes
      // and owner 4 does not, whoever the healer belongs to. A unit that fails the test does not
      // end the order.
      if (ctx.read8(other + kHitPoints) != GetTypeValuePlusStrength(ctx, other) &&
          (IsMultiSideGame(ctx) == 0 ? owner == ctx.read8(unit + kUnitOwner) : owner < kHealableOwnerEnd)) {
        heal(ctx, other, amount);
        return 1;
      }
    }
  }
  // The healer is the last choice, and at its full value there is nothing to do.
  if (ctx.read8(unit + kHitPoints) == GetTypeValuePlusStrength(ctx, unit)) return 0;
  heal(ctx, unit, amount);
  return 1;
}

}  // namespace game::exe
