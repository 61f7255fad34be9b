// Left and second-button clicks on the map, and the choice of the next unit.
#include "exe/display/mouse.h"
#include "exe/dialogs/info_pages.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/shell/sound.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/unit_targets.h"
#include "exe/units/units.h"

namespace game::exe {

namespace s = selection;

namespace {

// Turns map clicks into orders for the selected unit. A left click selects, deselects or attacks
// at once, or puts up a frame on the target cell and stores an action; the second-button click
// then carries that action out and turns the unit. Both handlers share the selection words, which
// the order routines also change, so the selected id and target are read again after an order.
// When a unit is finished, a rule-word session only gets a flag set, while other games move on to
// the next own unit.
constexpr uint8_t kNoDirection = 255;

int32_t sel_x(GuestContext& ctx) { return ctx.read_i32(s::kSelectedX); }
int32_t sel_y(GuestContext& ctx) { return ctx.read_i32(s::kSelectedY); }
uint16_t selected_id(GuestContext& ctx) { return ctx.read16(s::kSelectedId); }
bool rule_word_session(GuestContext& ctx) { return GetSessionOption3IfOff(ctx) != 0; }

// Phase 0 together with the stored cell means that a change of unit is accepted only on this very
// cell; see the phase test in HandleOrderClick.
void set_pending(GuestContext& ctx, uint32_t x, uint32_t y) {
  ctx.write32(s::kOrderPhase, 0);
  ctx.write32(s::kPendingX, x);
  ctx.write32(s::kPendingY, y);
}

// Puts the 3D cell frame up on the target cell with the given action.
void put_frame_up(GuestContext& ctx, uint32_t action) {
  PlaySoundSlot(ctx, ctx.read_i32(s::kFrameSound), 0);
  // HandleOrderAltClick reads this action: 1 issues the move order, 2 the third order, and 3
  // neither of them, going straight on to the facing step.
  ctx.write32(s::kCellAction, action);
  ctx.write32(s::kHandle, 8);
  ShowTargetCellFrame(ctx);
}

// The newly selected unit faces the nearest enemy, when there is one.
void face_nearest_enemy(GuestContext& ctx) {
  const uint32_t dir = FindNearestUnitDirection(ctx, ctx.read8(s::kSelectedX), ctx.read8(s::kSelectedY), 0);
  // Only the low byte counts, and 255 in it means that no direction was found, so the unit keeps
  // its facing.
  if ((dir & 0xffu) == kNoDirection) return;
  IssueFacingOrder(ctx, sel_x(ctx), sel_y(ctx), static_cast<int32_t>(dir));
  // Selecting again rebuilds the cell marks after the turn.
  IssueSelectOrder(ctx, sel_x(ctx), sel_y(ctx));
}

uint32_t selection_voice(GuestContext& ctx, uint32_t unit) {
  // One low value is enough: a unit with 4 in use and readiness 2 gives 8, and one with 3 and 3
  // gives 0.
  return ctx.read8(unit + kUnitInUse) < 3 || ctx.read8(unit + kUnitReadiness) < 3 ? 8 : 0;
}

// A finished unit: reported in a rule-word session, else the next one.
void hand_on(GuestContext& ctx) {
  if (rule_word_session(ctx)) {
    ctx.write32(s::kUnitFinished, 1);
  } else {
    SelectNextUnit(ctx, 0);
    ApplyGameViewMode(ctx);
  }
}

bool starts_order_phase(uint8_t cls) {
  return (cls >= 30 && cls <= 37) || cls == 80 || cls == 83 || cls == 85 || cls == 90;
}

}  // namespace

// The tests run in a fixed order: order panel, view bounds, info mode, cell class, attack, then
// selection. An earlier match ends the click, so moving a test changes which action wins. A click
// outside the view returns 0.
GUEST_BODY(HandleOrderClick)(GuestContext& ctx, uint32_t x, uint32_t y) {
  ReadMousePosition(ctx);
  ctx.write32(s::kUnitFinished, 0);
  if (GetTurnCounter(ctx) == 0) return 1;
  const int32_t kind = UpdateOrderPanel(ctx, GetMouseX(ctx), GetMouseY(ctx), kPointerKey);
  if (kind != 0) {
    SelectOrderAtCursor(ctx, kind);
    return 1;
  }
  // As unsigned values, negative mouse positions become huge and fail the bounds test. The far
  // edges count as inside: left 0 and width 640 still accept 640.
  const auto mx = static_cast<uint32_t>(GetMouseX(ctx));
  const auto my = static_cast<uint32_t>(GetMouseY(ctx));
  const uint32_t left = ctx.read32(s::kViewLeft);
  const uint32_t top = ctx.read32(s::kViewTop);
  if (mx < left || my < top || mx > left + ctx.read32(s::kViewWidth) || my > top + ctx.read32(s::kViewHeight)) {
    return 0;
  }
  // The target is stored before any order is chosen, because the second-button click and the order
  // calls below read it from these words.
  ctx.write32(s::kTargetX, x);
  ctx.write32(s::kTargetY, y);
  if (GetGamePanelState(ctx) != 0) {
    ShowCellUnitInfo(ctx, x & 0xffu, y & 0xffu);
    return 1;
  }
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return 1;
  const uint8_t cls = ctx.read8(cell + kCellClass);
  if (rule_word_session(ctx) && starts_order_phase(cls)) set_pending(ctx, x, y);
  if (cls == 60) {
    put_frame_up(ctx, 3);
    return 1;
  }
  if (cls == 10) {
    put_frame_up(ctx, 1);
    return 1;
  }
  // A click on any cell of a unit leads to the cell it stands on.
  uint32_t ax = ctx.read8(cell + kCellGridX);
  uint32_t ay = ctx.read8(cell + kCellGridY);
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  // Class 35 keeps the clicked cell's own grid position even when a unit is on it.
  if (id != kNoSelection && cls != 35) {
    const uint32_t unit = GetUnit(ctx, id);
    if (unit == 0) return 0;
    ax = ctx.read8(unit + kUnitCellX);
    ay = ctx.read8(unit + kUnitCellY);
  }
  const uint32_t anchor = GetMapCell(ctx, ax, ay);
  if (anchor == 0) return 0;
  const uint8_t anchor_class = ctx.read8(anchor + kCellClass);
  // The class of the anchor cell decides on the attack, yet the order receives the clicked cell as
  // its target.
  if (anchor_class >= 30 && anchor_class <= 37) {
    SaveCamera(ctx);
    IssueAttackOrder(ctx, sel_x(ctx), sel_y(ctx), ctx.read_i32(s::kTargetX), ctx.read_i32(s::kTargetY));
    // The attack may cost the attacker its life, and the order routine then resets the selection,
    // so the id must be read again here.
    if (selected_id(ctx) != kNoSelection) {
      const uint32_t unit = GetUnit(ctx, selected_id(ctx));
      if (unit == 0) return 0;
      if (ctx.read8(unit + kUnitMovesLeft) != 0) {
        // The attack used up moves, so the unit is selected again to mark what it can still reach.
        // The camera is restored only on this path.
        IssueSelectOrder(ctx, sel_x(ctx), sel_y(ctx));
        face_nearest_enemy(ctx);
        RestoreCamera(ctx);
        return 1;
      }
    }
    hand_on(ctx);
    return 1;
  }
  if (id == kNoSelection) {
    if (selected_id(ctx) != kNoSelection) IssueDeselectOrder(ctx, sel_x(ctx), sel_y(ctx));
    return 1;
  }
  if (selected_id(ctx) == kNoSelection) {
    IssueSelectOrder(ctx, ctx.read_i32(s::kTargetX), ctx.read_i32(s::kTargetY));
    SpawnSelectionMarker(ctx);
    ApplyGameViewMode(ctx);
    return 1;
  }
  if (id == selected_id(ctx)) {
    put_frame_up(ctx, 2);
    return 1;
  }
  if (rule_word_session(ctx)) {
    // In a nonzero phase the click just replaces the pending cell. In phase 0 it must hit that
    // cell: with (4, 7) pending, a click on (5, 7) returns 0. A class 80 cell passes at once,
    // since this same click made it the pending one above.
    if (ctx.read32(s::kOrderPhase) != 0) {
      ctx.write32(s::kPendingX, x);
      ctx.write32(s::kPendingY, y);
    } else if (x != ctx.read32(s::kPendingX) || y != ctx.read32(s::kPendingY)) {
      return 0;
    }
  }
  const uint32_t other = GetUnit(ctx, id);
  if (other == 0) return 0;
  if (ctx.read8(other + kUnitOwner) != GetCurrentPlayer(ctx) || ctx.read8(other + kUnitMovesLeft) == 0) return 1;
  // Deselecting comes first because it works on the old selection, and it also takes the remaining
  // moves from a unit that has already acted.
  IssueDeselectOrder(ctx, sel_x(ctx), sel_y(ctx));
  IssueSelectOrder(ctx, ctx.read_i32(s::kTargetX), ctx.read_i32(s::kTargetY));
  face_nearest_enemy(ctx);
  const uint32_t unit = GetUnit(ctx, selected_id(ctx));
  if (unit == 0) return 0;
  PlayUnitSound(ctx, ctx.read8(s::kSelectedX), ctx.read8(s::kSelectedY), selection_voice(ctx, unit));
  SpawnSelectionMarker(ctx);
  ApplyGameViewMode(ctx);
  return 1;
}

GUEST_BODY(HandleOrderAltClick)(GuestContext& ctx) {
  ctx.write32(s::kUnitFinished, 0);
  if (GetTurnCounter(ctx) == 0 || ctx.read32(s::kCellAction) == 0) return 1;
  SetObjectModuleValue(ctx, 0);
  GuestFrame frame(ctx);
  const uint32_t handle_out = frame.alloc(4);
  const uint32_t distance_out = frame.alloc(4);
  // The lookup gets positions relative to the view: mouse x 300 with the view's left edge at 100
  // becomes 200.
  FindListedObjectAt(ctx, GetMouseX(ctx) - ctx.read_i32(s::kViewLeft), GetMouseY(ctx) - ctx.read_i32(s::kViewTop),
                     640, 480, handle_out, distance_out);
  const int32_t handle = ctx.read_i32(handle_out);
  // A distance of 30 gives class 1, and 31 gives class 2. IssueMoveOrder passes this byte on to
  // the move rule, so it must be written before the order is issued.
  ctx.write8(s::kHandleClass, ctx.read_i32(distance_out) <= 30 ? 1 : 2);
  if (rule_word_session(ctx)) {
    if (GetMapCell(ctx, ctx.read32(s::kTargetX), ctx.read32(s::kTargetY)) == 0) return 1;
    set_pending(ctx, ctx.read32(s::kTargetX), ctx.read32(s::kTargetY));
  }
  const uint32_t action = ctx.read32(s::kCellAction);
  if (action == 1) {
    IssueMoveOrder(ctx, sel_x(ctx), sel_y(ctx), ctx.read_i32(s::kTargetX), ctx.read_i32(s::kTargetY), handle);
  } else if (action == 2) {
    IssueOrder3(ctx, sel_x(ctx), sel_y(ctx), ctx.read_i32(s::kTargetX), ctx.read_i32(s::kTargetY));
  }
  // An empty selection here means the unit did not survive the order or none was selected, so
  // there is nothing left to turn.
  if (selected_id(ctx) == kNoSelection) {
    if (rule_word_session(ctx)) {
      ctx.write32(s::kUnitFinished, 1);
    } else {
      ctx.write32(s::kCellAction, 0);
      SelectNextUnit(ctx, 0);
      ApplyGameViewMode(ctx);
    }
    return 1;
  }
  // A completed move has rewritten the target words with the cell the unit really reached, so the
  // turn and the new selection find it even if it stopped short.
  IssueFacingOrder(ctx, ctx.read_i32(s::kTargetX), ctx.read_i32(s::kTargetY), handle);
  IssueSelectOrder(ctx, ctx.read_i32(s::kTargetX), ctx.read_i32(s::kTargetY));
  const uint32_t unit = GetUnit(ctx, selected_id(ctx));
  if (unit == 0) return 0;
  if (ctx.read8(unit + kUnitMovesLeft) == 0) {
    if (rule_word_session(ctx)) {
      ctx.write32(s::kUnitFinished, 1);
      return 1;
    }
    SelectNextUnit(ctx, 0);
    ApplyGameViewMode(ctx);
    ctx.write32(s::kCellAction, 0);
    return 1;
  }
  PlayUnitSound(ctx, ctx.read8(s::kSelectedX), ctx.read8(s::kSelectedY), 1);
  ApplyGameViewMode(ctx);
  ctx.write32(s::kCellAction, 0);
  return 1;
}

// Returns 1 without any change before the first turn or when the player has no units, and 0 when
// the search finds none. Mode is passed through to FindNextOwnUnit.
GUEST_BODY(SelectNextUnit)(GuestContext& ctx, int32_t mode) {
  if (GetTurnCounter(ctx) == 0 || CountPlayerUnits(ctx, GetCurrentPlayer(ctx)) == 0) return 1;
  if (FindNextOwnUnit(ctx, mode) == 0 || ctx.read16(s::kNextId) == kNoSelection) return 0;
  if (selected_id(ctx) != kNoSelection) IssueDeselectOrder(ctx, sel_x(ctx), sel_y(ctx));
  IssueSelectOrder(ctx, ctx.read_i32(s::kNextX), ctx.read_i32(s::kNextY));
  face_nearest_enemy(ctx);
  const uint32_t unit = GetUnit(ctx, selected_id(ctx));
  if (unit == 0) return 0;
  // A unit that has spent part of its range, such as 4 moves left out of 6, is selected without
  // voice or marker.
  if (ctx.read8(unit + kUnitMovesLeft) < GetUnitMoveRange(ctx, unit)) return 1;
  PlayUnitSound(ctx, ctx.read8(s::kSelectedX), ctx.read8(s::kSelectedY), selection_voice(ctx, unit));
  SpawnSelectionMarker(ctx);
  return 1;
}

// Mode 0 takes the nearest ready unit and mode 1 the next flagged one, both counted from the
// selected unit; any other value is itself the unit id. With no next id stored, mode is ignored
// and the search starts from the player's flagged unit.
GUEST_BODY(FindNextOwnUnit)(GuestContext& ctx, int32_t mode) {
  const uint32_t player = GetCurrentPlayer(ctx);
  uint32_t id;
  const bool first = ctx.read16(s::kNextId) == kNoSelection;
  if (first) {
    id = FindFlaggedUnitOfPlayer(ctx, player);
  } else if (mode == 0) {
    id = FindNearestReadyUnitOfPlayer(ctx, player, selected_id(ctx));
  } else if (mode == 1) {
    id = FindNextFlaggedUnitOfPlayer(ctx, player, selected_id(ctx));
  } else {
    id = static_cast<uint32_t>(mode);
  }
  id &= 0xffffu;
  if (id == kNoSelection) {
    // Storing the empty id makes the following call start over with that first search.
    ctx.write16(s::kNextId, kNoSelection);
    if (!first) {
      ctx.write32(s::kNextX, 0xffffffffu);
      ctx.write32(s::kNextY, 0xffffffffu);
    }
    return 0;
  }
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) return 0;
  // The next words are filled only once the record is found, and the selection itself stays
  // untouched; SelectNextUnit issues the orders.
  ctx.write32(s::kNextX, ctx.read8(unit + kUnitCellX));
  ctx.write32(s::kNextY, ctx.read8(unit + kUnitCellY));
  ctx.write16(s::kNextId, static_cast<uint16_t>(id));
  return 1;
}

}  // namespace game::exe
