// The order routines: each sends its order to the other players when it is
// the local player's turn in a network game, then carries it out through the
// unit rules. Remote games replay a message by calling the same routine.
#include "exe/actions/actions.h"
#include "exe/display/blitter.h"
#include "exe/display/mouse.h"
#include "exe/map/map.h"
#include "exe/mission/info_panels.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace s = selection;
namespace m = order_message;

namespace {

// Carries out unit orders on the shared selection words and unit records. Most issuers first offer
// the order to the network, then find the unit, run a rule and book its cost in moves and marks.
// Rules that can destroy the unit go through a common wrapper, which hides the cursor, redraws,
// and checks that the unit still exists before its record is written. Selecting rebuilds the cell
// marks and deselecting clears them, settling the moves of a unit that has acted. Move and third
// orders use the selected id, so a select order has to come before them.
constexpr uint8_t kOwnCellClass = 50;
constexpr uint8_t kActed = 3;
constexpr uint8_t kActedThird = 5;

void send_order(GuestContext& ctx, uint16_t code, std::initializer_list<int32_t> args, uint32_t unit = 0) {
  // A replayed order belongs to a player who is not the local one, so this test also stops a peer
  // from sending it back out.
  if (IsLocalNetworkTurn(ctx) == 1) send_order_message(ctx, code, args, unit);
}

// The local view steps run outside a network game and on the local turn of
// one; a replayed order changes the game without them.
bool local_view(GuestContext& ctx) { return GetGameMode(ctx) != 2 || IsLocalNetworkTurn(ctx) == 1; }

void hide_and_redraw(GuestContext& ctx) {
  if (!local_view(ctx)) return;
  SetCursorVisible(ctx, 0);
  DrawGameScreen(ctx, 0);
  DrawGameScreen(ctx, 0);
}

void show_cursor(GuestContext& ctx) {
  if (local_view(ctx)) SetCursorVisible(ctx, 1);
}

bool gone(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitInUse) == 0; }

// Lost still counts as carried out: the issuers return 1 for it and 0 only for refused.
enum class Outcome { refused, lost, done };

// Runs a unit rule between the local view steps: refused when the rule gave
// 0 (the cursor stays hidden), lost when the unit is gone (the selection is
// reset), else done.
template <class Rule>
Outcome carry_out(GuestContext& ctx, uint32_t unit, Rule rule) {
  hide_and_redraw(ctx);
  if (rule() == 0) return Outcome::refused;
  show_cursor(ctx);
  // The check must come before the caller touches the record, or moves and marks would be written
  // into a slot no longer in use.
  if (gone(ctx, unit)) {
    ResetOrderSelection(ctx);
    return Outcome::lost;
  }
  return Outcome::done;
}

// The attacks the unit's new state starts; 1.
int32_t react(GuestContext& ctx, uint32_t unit) {
  ExecuteAttackOrder(ctx, unit);
  // These attacks can destroy the unit as well, hence a second check after the one in carry_out.
  // The result stays 1 because the order itself was done.
  if (gone(ctx, unit)) ResetOrderSelection(ctx);
  return 1;
}

void refresh_selection(GuestContext& ctx) {
  // This goes through the full order, so on a local network turn the peers receive a select
  // message too.
  IssueSelectOrder(ctx, ctx.read_i32(s::kSelectedX), ctx.read_i32(s::kSelectedY));
}

void decrease_moves(GuestContext& ctx, uint32_t unit) {
  const uint8_t moves = ctx.read8(unit + kUnitMovesLeft);
  // The test for zero keeps the byte from wrapping round to 255 moves.
  if (moves != 0) ctx.write8(unit + kUnitMovesLeft, static_cast<uint8_t>(moves - 1));
}

// The status-strip background back over the unit info panel, and the six
// buttons idle.
void draw_idle_panel(GuestContext& ctx) {
  DrawPictureBlock(ctx, ctx.read32(s::kPixels), ctx.read_i32(s::kPitch), ctx.read_i32(s::kStripBlock), 60, 415, 0);
  DrawIdleOrderButtons(ctx);
}

void clear_selected(GuestContext& ctx) {
  // The id is what callers test for an empty selection; the coordinates are set to all ones along
  // with it.
  ctx.write16(s::kSelectedId, kNoSelection);
  ctx.write32(s::kSelectedX, 0xffffffffu);
  ctx.write32(s::kSelectedY, 0xffffffffu);
}

// The unit on cell (x, y), or 0.
uint32_t unit_on_cell(GuestContext& ctx, int32_t x, int32_t y) {
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  if (cell == 0) return 0;
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoSelection) return 0;
  return GetUnit(ctx, id);
}

// PlaceUnit answers 0 both for slot 0 and for a refusal: slot 0 was used only
// when the cell was free before and now holds unit 0.
int32_t place_arrival(GuestContext& ctx, int32_t x, int32_t y, uint32_t record, uint32_t facing) {
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  if (cell == 0) return 0;
  // The occupant has to be read before PlaceUnit changes the cell. If the cell already held unit
  // 0, a refusal also leaves 0 there, and only this earlier value tells the two cases apart.
  const uint16_t before = ctx.read16(cell + kCellOccupantId);
  const int32_t slot = PlaceUnit(ctx, record, cell, -1);
  if (slot == -1) return 0;
  if (slot == 0 && !(before == kNoSelection && ctx.read16(cell + kCellOccupantId) == 0)) {
    debug_log(ctx, "arrival refused");
    return 0;
  }
  const uint8_t cls = ctx.read8(cell + kCellClass);
  // Before the first turn of a multi-side game, an arrival turns its deployment cell into a plain
  // one, so that cell stops counting as a place to deploy.
  if (IsMultiSideGame(ctx) == 1 && GetTurnCounter(ctx) == 0 && cls >= kCellDeployFirst && cls <= kCellDeployLast) {
    ctx.write8(cell + kCellClass, kCellPlain);
  }
  SetUnitFacing(ctx, x, y, facing);
  return 1;
}

}  // namespace

void send_order_message(GuestContext& ctx, uint16_t code, std::initializer_list<int32_t> args, uint32_t unit) {
  GuestFrame frame(ctx);
  const uint32_t message = frame.alloc(kNetMessageSize);
  // The bytes past the order's own arguments go to the peers too: cleared,
  // no stale stack leaves this machine.
  guest_fill(ctx, message, 0, kNetMessageSize);
  ctx.write16(message + m::kKind, m::kOrderKind);
  ctx.write16(message + m::kCode, code);
  uint32_t at = message + m::kArgs;
  for (int32_t arg : args) {
    ctx.write32(at, static_cast<uint32_t>(arg));
    at += 4;
  }
  // The arguments are packed as 4-byte words, so the five of a move order take 20 bytes. The unit
  // record has its own fixed offset, and without a unit that area stays zero.
  if (unit != 0) guest_copy(ctx, message + m::kUnit, unit, kUnitRecordSize);
  SendNetMessage(ctx, kNetAllPlayers, message, kNetMessageSize);
}

GUEST_BODY(IsLocalNetworkTurn)(GuestContext& ctx) {
  // The answer 0 covers both a game without a network and another player's turn, which is why
  // local_view tests the game mode separately.
  if (GetGameMode(ctx) != 2) return 0;
  return GetLocalGamePlayer(ctx) == static_cast<int32_t>(GetCurrentPlayer(ctx)) ? 1 : 0;
}

GUEST_BODY(IssueMoveOrder)(GuestContext& ctx, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t handle) {
  send_order(ctx, kOrderMove, {x, y, dx, dy, handle & 0xff});
  GuestFrame frame(ctx);
  const uint32_t others = frame.alloc(4);
  const uint32_t steps = frame.alloc(4);
  // The route search writes its step count to guest memory. The move rule gets the same address,
  // and the count is read back only after the rule has run.
  FindRouteTo(ctx, x, y, dx, dy, others, steps);
  const uint32_t unit = GetUnit(ctx, ctx.read16(s::kSelectedId));
  if (unit == 0) return 0;
  const Outcome outcome = carry_out(ctx, unit, [&] {
    return ExecuteMoveOrder(ctx, x, y, dx, dy, steps, 1, static_cast<uint32_t>(handle), ctx.read8(s::kHandleClass));
  });
  if (outcome != Outcome::done) return outcome == Outcome::lost ? 1 : 0;
  const int32_t count = ctx.read_i32(steps);
  // A count of -1 uses up all moves; otherwise 6 moves and 2 steps leave 4.
  ctx.write8(unit + kUnitMovesLeft,
             count == -1 ? 0 : static_cast<uint8_t>(ctx.read8(unit + kUnitMovesLeft) - static_cast<uint8_t>(count)));
  // A nonzero mark records that the unit has acted, and IssueDeselectOrder then takes the moves it
  // has left.
  ctx.write8(unit + kUnitSpecialMark, kActed);
  // The target becomes the cell where the unit now stands, which HandleOrderAltClick uses for the
  // facing and select orders that follow.
  ctx.write32(s::kTargetX, ctx.read8(unit + kUnitCellX));
  ctx.write32(s::kTargetY, ctx.read8(unit + kUnitCellY));
  return react(ctx, unit);
}

GUEST_BODY(IssueAttackOrder)(GuestContext& ctx, int32_t x, int32_t y, int32_t tx, int32_t ty) {
  send_order(ctx, kOrderAttack, {x, y, tx, ty});
  // The attacker is found by its cell and not by the selected id, so this order does not depend on
  // the current selection.
  const uint32_t unit = unit_on_cell(ctx, x, y);
  if (unit == 0) return 0;
  const Outcome outcome = carry_out(ctx, unit, [&] { return ResolveAttack(ctx, x, y, tx, ty, 0); });
  if (outcome != Outcome::done) return outcome == Outcome::lost ? 1 : 0;
  SetShowActionsFlag(ctx, 1);
  ShowSelectedUnitInfo(ctx);
  const uint8_t cost = ctx.read8(unit_class_of(ctx, unit) + 60);
  const uint8_t moves = ctx.read8(unit + kUnitMovesLeft);
  // The cost comes from the unit's class and stops at zero: cost 2 from 5 moves leaves 3, and cost
  // 5 or more from 5 leaves 0.
  ctx.write8(unit + kUnitMovesLeft, cost < moves ? static_cast<uint8_t>(moves - cost) : 0);
  ctx.write8(unit + kUnitSpecialMark, kActed);
  return react(ctx, unit);
}

GUEST_BODY(IssueOrder3)(GuestContext& ctx, int32_t x, int32_t y, int32_t tx, int32_t ty) {
  send_order(ctx, kOrderThird, {x, y, tx, ty});
  const uint32_t unit = GetUnit(ctx, ctx.read16(s::kSelectedId));
  if (unit == 0) return 0;
  const Outcome outcome = carry_out(ctx, unit, [&] { return ExecuteUnitOrder3(ctx, x, y, tx, ty, 1); });
  if (outcome != Outcome::done) return outcome == Outcome::lost ? 1 : 0;
  // Whatever was left, this order ends the unit's moves, and its mark differs from the one the
  // other orders set.
  ctx.write8(unit + kUnitMovesLeft, 0);
  ctx.write8(unit + kUnitSpecialMark, kActedThird);
  return react(ctx, unit);
}

GUEST_BODY(IssueSpecialOrder)(GuestContext& ctx, int32_t x, int32_t y, int32_t kind) {
  send_order(ctx, kOrderSpecial, {x, y, kind});
  const uint32_t unit = unit_on_cell(ctx, x, y);
  if (unit == 0) return 0;
  // This keeps the table index between 0 and 7; kind 8 reads the last entry.
  if (kind < 1 || kind > 8) return 0;
  const uint32_t body = jump_table_target(ctx, kSpecialOrderTable, static_cast<uint32_t>(kind - 1));
  switch (body) {
    case 0x473331:
      SetUnitOrderBytes(ctx, unit);
      // The order code is read after SetUnitOrderBytes has run, so the moves are taken only if the
      // unit ends up with code 1.
      if (ctx.read8(unit + kUnitOrderCode) == 1) ctx.write8(unit + kUnitMovesLeft, 0);
      ctx.write8(unit + kUnitSpecialMark, kActed);
      break;
    case 0x47334e:
      StepUnitFlag21(ctx, unit);
      ctx.write8(unit + kUnitSpecialMark, kActed);
      break;
    case 0x47338a: {
      hide_and_redraw(ctx);
      const int32_t done = ExecuteNeighbourOrder(ctx, unit);
      show_cursor(ctx);
      // A move is paid only when the rule reports success, but the mark is set in either case.
      if (done != 0) decrease_moves(ctx, unit);
      ctx.write8(unit + kUnitSpecialMark, kActed);
      break;
    }
    case 0x473426: AdvanceUnitClass(ctx, unit); break;
    // Nothing changes on the unit here, yet the shared ending below still selects it again.
    case 0x473433: break;
    case 0x47347a:
      SetUnitFlag21(ctx, unit);
      ctx.write8(unit + kUnitSpecialMark, kActed);
      break;
    case 0x4734b6: {
      // The order acts on the cell in front of the unit; the clicked cell is
      // not the rule's business.
      const Outcome outcome = carry_out(ctx, unit, [&] { return ExecuteSpecialOrder(ctx, unit); });
      if (outcome != Outcome::done) return outcome == Outcome::lost ? 1 : 0;
      decrease_moves(ctx, unit);
      ctx.write8(unit + kUnitSpecialMark, kActed);
      refresh_selection(ctx);
      ApplyGameViewMode(ctx);
      SetShowActionsFlag(ctx, 1);
      return 1;
    }
    default: bad_jump_target(0x47331du, body);
  }
  // Moves or flags may have changed, so selecting again brings the marks, and the panel if it is
  // drawn, up to date.
  refresh_selection(ctx);
  SetShowActionsFlag(ctx, 1);
  return 1;
}

GUEST_BODY(IssueFacingOrder)(GuestContext& ctx, int32_t x, int32_t y, int32_t facing) {
  send_order(ctx, kOrderFacing, {x, y, facing});
  // The unit is addressed by cell alone, so a turn needs no selection. When the rule refuses, the
  // show-actions flag is left as it was.
  if (SetUnitFacing(ctx, x, y, static_cast<uint32_t>(facing)) == 0) return 0;
  SetShowActionsFlag(ctx, 1);
  return 1;
}

GUEST_BODY(IssueSelectOrder)(GuestContext& ctx, int32_t x, int32_t y) {
  send_order(ctx, kOrderSelect, {x, y});
  // Marks go before the checks, so choosing another player's unit returns 0 with the old marks
  // cleared but the selected id unchanged.
  ClearCellMarks(ctx);
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  if (cell == 0) return 0;
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) return 0;
  const uint32_t own = GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
  if (ctx.read8(unit + kUnitOwner) != GetCurrentPlayer(ctx)) return 0;
  ctx.write16(s::kSelectedId, id);
  // The stored position comes from the unit's record, because the given cell may be another one
  // that the same unit covers.
  ctx.write32(s::kSelectedX, ctx.read8(unit + kUnitCellX));
  ctx.write32(s::kSelectedY, ctx.read8(unit + kUnitCellY));
  if (ctx.read32(s::kPanelDrawing) != 0) {
    ShowSelectedUnitInfo(ctx);
    // All ones in these six words means that no order button is lit or current, so a newly
    // selected unit starts without a chosen order.
    for (uint32_t word : {s::kLitColumn, s::kLitRow, s::kLitFrame, s::kCurrentColumn, s::kCurrentRow,
                          s::kCurrentFrame}) {
      ctx.write32(word, 0xffffffffu);
    }
    DrawOrderButtons(ctx);
  }
  GuestFrame frame(ctx);
  const uint32_t flag = frame.alloc(4);
  // The order matters: reachable cells are marked first, then classified, and the unit's own cell
  // gets its class last so that neither step can overwrite it.
  MarkReachableCells(ctx, unit, 0, flag, 0);
  ClassifyCells(ctx, unit);
  // A unit record whose own cell lies off the map (a peer's or a saved
  // game's) has no cell to mark; the game would write through a null address.
  if (own != 0) ctx.write8(own + kCellClass, kOwnCellClass);
  return 1;
}

GUEST_BODY(IssueDeselectOrder)(GuestContext& ctx, int32_t x, int32_t y) {
  send_order(ctx, kOrderDeselect, {x, y});
  const uint32_t unit = unit_on_cell(ctx, x, y);
  if (unit == 0) return 0;
  if (ctx.read32(s::kPanelDrawing) != 0) draw_idle_panel(ctx);
  clear_selected(ctx);
  // A bonus value of 255 ends the unit's moves and is used up by this. Otherwise the moves go only
  // if the unit has acted, so one that was merely selected, say with 6 moves, keeps all 6 and can
  // be chosen again.
  if (ctx.read8(unit + kUnitBonusMoves) == 255) {
    ctx.write8(unit + kUnitBonusMoves, 0);
    ctx.write8(unit + kUnitMovesLeft, 0);
  } else if (ctx.read8(unit + kUnitSpecialMark) != 0) {
    ctx.write8(unit + kUnitMovesLeft, 0);
  }
  ClearCellMarks(ctx);
  SetShowActionsFlag(ctx, 1);
  return 1;
}

GUEST_BODY(IssueUnitArrival)(GuestContext& ctx, int32_t x, int32_t y, uint32_t unit, uint32_t facing) {
  // The whole unit record travels with the message, so a peer can place the unit from the message
  // alone.
  send_order(ctx, kOrderArrival, {x, y, static_cast<int32_t>(facing)}, unit);
  return place_arrival(ctx, x, y, unit, facing);
}

// Places a unit just as an arrival does but sends nothing, so the peers do not learn of it from
// this call.
GUEST_BODY(IssuePlaceOrder)(GuestContext& ctx, int32_t x, int32_t y, uint32_t unit, uint32_t facing) {
  return place_arrival(ctx, x, y, unit, facing);
}

GUEST_BODY(IssueRemoveOrder)(GuestContext& ctx, int32_t x, int32_t y) {
  send_order(ctx, kOrderRemove, {x, y});
  return RemoveUnit(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != 0 ? 1 : 0;
}

GUEST_BODY(ResetOrderSelection)(GuestContext& ctx) {
  if (ctx.read32(s::kPanelDrawing) != 0) draw_idle_panel(ctx);
  // Emptying the next id as well makes FindNextOwnUnit start afresh and not continue from a unit
  // that may be gone. No message is sent from here.
  ctx.write16(s::kNextId, kNoSelection);
  ctx.write32(s::kNextX, 0xffffffffu);
  ctx.write32(s::kNextY, 0xffffffffu);
  clear_selected(ctx);
  ClearCellMarks(ctx);
  SetShowActionsFlag(ctx, 1);
  return 1;
}

GUEST_BODY(DrawIdleOrderButtons)(GuestContext& ctx) {
  // The palette must be set before the blits that draw with it.
  SetBlitPalette(ctx, block_data_of(ctx, s::kColoursBlock));
  const uint32_t set = block_data_of(ctx, s::kButtonsBlock);
  // Three columns and two rows give the six button places, each drawn with picture 0 of the set.
  for (int32_t x : {404, 434, 464}) {
    for (int32_t y : {382, 430}) BlitClipped(ctx, set, 0, ctx.read32(s::kPixels), ctx.read_i32(s::kPitch), x, y);
  }
}

}  // namespace game::exe
