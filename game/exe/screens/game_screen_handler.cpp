// The in-game screen's message handler and its helpers: panel requests, the
// cell under the cursor, the automatic end of a one-player turn and the
// view-changed word.
#include <string>

#include "exe/common/window_messages.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/line_editor.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/presentation.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/mission/info_panels.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/saves/saved_games.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/game_screen_internal.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/turns/network.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace screens_detail;

namespace {

constexpr uint32_t kNetworkGame = 2;
constexpr uint32_t kPasswordTextSize = 25;
// Neither value is a screen code. -1 tells the caller that a request did nothing, so it may treat
// the key or click as something else; -2 says the request was carried out and leaves next alone.
// Any other result is stored in next.
constexpr int32_t kNothingDone = -1;
constexpr int32_t kDone = -2;
// The handler's own code runs from its entry to the command handler's stub.
// The handler's code ends where the next routine starts.
constexpr uint32_t kHandlerEnd = GameCommandHandlerEntry.address;

bool network_game(GuestContext& ctx) { return GetGameMode(ctx) == kNetworkGame; }

// The order routine's time does not count against the turn's time limit.
template <class F>
void timed(GuestContext& ctx, F order) {
  // The start of the time limit moves forward by the length of the call: with the start at 1000
  // and an order running from tick 5000 to 5300, it becomes 1300. The unsigned difference stays
  // right when the tick counter wraps.
  const uint32_t before = tick_count(ctx);
  order();
  const uint32_t after = tick_count(ctx);
  ctx.write32(kTimeLimitStart, ctx.read32(kTimeLimitStart) + (after - before));
}

// The turn-end notice to every player: a 538-byte order message of which only
// the kind and the order code mean anything.
void send_turn_end_notice(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t notice = frame.alloc(kOrderMessageSize);
  // The rest would go to every player as whatever this stack held before.
  guest_fill(ctx, notice, 0, kOrderMessageSize);
  ctx.write16(notice + 0, 4);
  ctx.write16(notice + 6, kTurnEndOrder);
  SendNetMessage(ctx, kAllPlayers, notice, kOrderMessageSize);
}

// Tells the other players the turn is over (network game) and asks the
// window procedure for the turn screen.
int32_t end_turn(GuestContext& ctx, uint32_t next) {
  // Code 16 is stored in a network game or not; only the notice depends on the mode. The result 1
  // lets handlers return this call directly as "message taken".
  if (network_game(ctx)) send_turn_end_notice(ctx);
  ctx.write32(next, 16);
  return 1;
}

// After an order: true when the turn ended (the next code is stored).
bool order_follow_up(GuestContext& ctx, uint32_t next) {
  // The finished flag is tested first because this way out goes through end_turn and so sends the
  // notice. The ready count is refreshed only afterwards, since UpdateGameScreenWaitState reads it
  // and would otherwise judge by the state before the order.
  if (GetUnitFinishedFlag(ctx) != 0) {
    end_turn(ctx, next);
    return true;
  }
  set(ctx, kReadyUnitCount, CountReadyUnits(ctx, GetCurrentPlayer(ctx)));
  // This way out needs no notice: the routine returns 1 only with a single active player.
  if (UpdateGameScreenWaitState(ctx) == 1) {
    ctx.write32(next, 16);
    return true;
  }
  return false;
}

// Kind 10 wins while the panel state is nonzero; otherwise the caller's kind is used, 1 for a
// pressed left button and 0 after a release.
uint8_t cursor_kind(GuestContext& ctx, uint8_t normal) { return GetGamePanelState(ctx) != 0 ? 10 : normal; }

// The coordinates of the last cell that was hit. PickCellAtCursor leaves them alone on a miss, so
// they can be older than the pointer's present position.
int32_t hover_x(GuestContext& ctx) { return word(ctx, kHoverCellX); }
int32_t hover_y(GuestContext& ctx) { return word(ctx, kHoverCellY); }

// Time over: nobody of the current player acts any more; the turn ends once a
// unit is selected and no cell action waits.
bool time_over_ends_turn(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t id = frame.alloc(4);
  const uint32_t x = frame.alloc(4);
  const uint32_t y = frame.alloc(4);
  GetSelection(ctx, id, x, y);
  const uint16_t selected = ctx.read16(id);
  const uint32_t unit = selected != kNoUnitId ? GetUnit(ctx, selected) : 0;
  const uint32_t table = GetUnitTableBase(ctx);
  const uint8_t player = GetCurrentPlayer(ctx);
  // Without a unit table (no mission world) the game would write through a
  // null base; there is nobody to stop then.
  if (table != 0) {
    for (uint32_t n = 0; n < static_cast<uint32_t>(kUnitSlotCount); ++n) {
      const uint32_t record = table + n * kUnitRecordSize;
      // The owner byte counts only in a slot in use, so both tests are needed. Running this again
      // for later messages does no harm, as it only writes zero again.
      if (ctx.read8(record + kUnitInUse) != 0 && ctx.read8(record + kUnitOwner) == player)
        ctx.write8(record + kUnitMovesLeft, 0);
    }
  }
  DisableOrderPanel(ctx);
  // The moves are already cleared when this returns false, so the caller goes on handling the
  // message and asks again at the next one.
  return unit != 0 && HasCellAction(ctx) == 0;
}

// A waiting event message or a nonzero view mode word uses up the key, so the key that dismisses
// it never gives an order. After that the order panel sees the key before the in-game panel does.
int32_t on_key(GuestContext& ctx, uint32_t message, uint32_t next, uint32_t wparam, uint32_t lparam) {
  if (DismissEventMessage(ctx) != 0) return 1;
  if (GetGameViewModeWord(ctx) != 0) {
    ClearGameViewModeWord(ctx);
    return 1;
  }
  if (network_game(ctx) && GetNetModuleWordA(ctx) != 0) return 1;
  GuestFrame frame(ctx);
  const uint32_t code_at = frame.alloc(4);
  if ((message & 0xffff) == wm::kWmKeyDown)
    MapKeyToEditCode(ctx, static_cast<int32_t>(wparam), lparam, code_at);
  else
    MapCharToEditCode(ctx, static_cast<int32_t>(wparam), lparam, code_at);
  // Only the low byte of the stored word is used as the edit code.
  const uint32_t code = ctx.read8(code_at);
  timed(ctx, [&] { SelectOrderByKey(ctx, code); });
  if (GetUnitFinishedFlag(ctx) != 0) return end_turn(ctx, next);
  const int32_t r = RunGameScreenRequest(ctx, static_cast<uint32_t>(PressGamePanelKey(ctx, code)));
  if (r == kNothingDone) {
    // Space switches the view only when the panel had no use for it: from mode 1 to mode 2, and
    // from any other mode to the unit's eye.
    if (code == ' ') {
      if (GetGameViewMode(ctx) == 1)
        SetViewMode2(ctx);
      else
        SetUnitEyeView(ctx);
    }
    return 1;
  }
  if (r != kDone) set(ctx, next, r);
  return 1;
}

int32_t on_mouse_move(GuestContext& ctx) {
  if (word(ctx, kMouseMoveSuppressed) != 0) {
    set(ctx, kMouseMoveSuppressed, 0);  // the move that putting the cursor back made
    return 1;
  }
  if (network_game(ctx) && GetNetModuleWordA(ctx) != 0) return 1;
  ReadMousePosition(ctx);
  if (GetEventMessageWord(ctx) != 0) return 0;
  // Without the right button a move only updates the hover state of both panels and the cell under
  // the pointer. With it held, the move steers the camera, unless the object module's value is
  // nonzero.
  if (ctx.read8(kRightButton) != 1) {
    HoverGamePanel(ctx);
    HoverOrderPanel(ctx);
    PickCellAtCursor(ctx);
    return 1;
  }
  if (GetObjectModuleValue(ctx) != 0) {
    PickCellAtCursor(ctx);
    return 1;
  }
  // The deltas must be read before the cursor is put back, or the movement would be lost. The flag
  // set below makes the next move message be swallowed, so that the jump back does not turn the
  // camera the other way.
  HandleCameraControl(ctx, MouseDeltaX(ctx), MouseDeltaY(ctx));
  set(ctx, kCameraDrag, 1);
  RestoreMousePosition(ctx);
  set(ctx, kMouseMoveSuppressed, 1);
  SetCursorVisible(ctx, 0);
  return 1;
}

// The click is offered to one taker after another, and the first that accepts it ends the
// handling: event message, view mode word, network states, overview map, panel request. Only what
// is left reaches the order and deployment routines. Button state and mouse position are recorded
// before any of these exits.
int32_t on_left_down(GuestContext& ctx, uint32_t next) {
  SetLeftButton(ctx, 1);
  SetCursorKind(ctx, cursor_kind(ctx, 1));
  SaveMousePosition(ctx);
  if (DismissEventMessage(ctx) != 0) return 1;
  if (GetGameViewModeWord(ctx) != 0) {
    ClearGameViewModeWord(ctx);
    return 1;
  }
  if (network_game(ctx)) {
    if (word(ctx, kEditLineActive) != 0) return 1;
    if (GetNetModuleWordB(ctx) != 0) {
      ctx.write32(next, 4);
      return 1;
    }
    if (GetNetModuleWordC(ctx) != 0) {
      ctx.write32(next, 9);
      return 1;
    }
  }
  if (ClickOverviewMap(ctx) != 0) return 1;
  const int32_t r = RunGameScreenRequest(ctx, static_cast<uint32_t>(ClickGameMap(ctx, hover_x(ctx), hover_y(ctx))));
  if (r == kDone) return 1;
  if (r != kNothingDone) {
    set(ctx, next, r);
    return 1;
  }
  // The cell is picked again so that the order goes to what lies under the pointer now. With the
  // right button held, no order is given, but the deployment call below still runs.
  if (ctx.read8(kRightButton) == 0) {
    PickCellAtCursor(ctx);
    GuestFrame frame(ctx);
    const uint32_t eye = frame.alloc(12);
    GetViewPosition(ctx, eye, eye + 4, eye + 8);
    // The third word is the view position's z; below 1 the click gives no order.
    if (ctx.read_i32(eye + 8) >= 1) {
      timed(ctx, [&] { HandleOrderClick(ctx, hover_x(ctx), hover_y(ctx)); });
      if (order_follow_up(ctx, next)) return 1;
    }
  }
  HandleRosterDeployment(ctx, hover_x(ctx), hover_y(ctx));
  if (word(ctx, kViewChanged) != 0) DrawGamePanel(ctx);
  return 1;
}

int32_t on_left_up(GuestContext& ctx, uint32_t next) {
  SetLeftButton(ctx, 0);
  SetCursorKind(ctx, cursor_kind(ctx, 0));
  timed(ctx, [&] {
    // The routine reads no arguments; the cell goes on the stack all the same.
    call_guest<Cdecl, int32_t(int32_t, int32_t)>(ctx, HandleOrderAltClick.address, hover_x(ctx), hover_y(ctx));
  });
  // The result can be ignored: if the turn ended, next is already written, and the message counts
  // as taken either way.
  order_follow_up(ctx, next);
  return 1;
}

// A click that dismisses an event message returns before the button is marked as down, so it
// starts no camera drag. Clearing the view mode word, unlike on a left click, does not use up the
// click.
int32_t on_right_down(GuestContext& ctx) {
  if (DismissEventMessage(ctx) != 0) return 1;
  ClearGameViewModeWord(ctx);
  SetRightButton(ctx, 1);
  SaveMousePosition(ctx);
  UpdateGameCursor(ctx);
  return 1;
}

int32_t on_right_up(GuestContext& ctx) {
  set(ctx, kCameraDrag, 0);
  SetRightButton(ctx, 0);
  SetCursorKind(ctx, cursor_kind(ctx, 0));
  ChangeViewModeByClick(ctx);
  return 1;
}

int32_t on_button(GuestContext& ctx, uint32_t message, uint32_t next) {
  // The table index counts from the left-button-down message: left down is 0, left up 1, left
  // double click 2, right down 3, right up 4 and right double click 5.
  const uint32_t target = jump_table_target(ctx, kButtonTable, message - wm::kWmLButtonDown);
  switch (target) {
    case 0x41bc8a: return on_left_down(ctx, next);
    case 0x41bef2: return on_left_up(ctx, next);
    case 0x41bbe7: return on_right_down(ctx);
    case 0x41bc29: return on_right_up(ctx);
    default:
      // Another place in the handler: its exit for messages it does not take.
      if (target > GameScreenHandler.address && target < kHandlerEnd) return 0;
      bad_jump_target(GameScreenHandler.address, target);
  }
}

void draw_without_cursor_twice(GuestContext& ctx) {
  for (int k = 0; k < 2; ++k) {
    SetCursorVisible(ctx, 0);
    ShowGameScreen(ctx);
  }
}

// The screen switch happens right here, so the result is kDone and the caller stores no screen
// code. The game picture is drawn before the switch.
int32_t open_save_overlay(GuestContext& ctx, int32_t kind) {
  draw_without_cursor_twice(ctx);
  SetSaveKind(ctx, kind);
  RequestScreen(ctx, 11);
  SwitchScreen(ctx);
  return kDone;
}

int32_t quick_load(GuestContext& ctx, int32_t slot) {
  // A failed load leaves the running game and its screen as they are; the screen is left only once
  // the load has succeeded.
  if (LoadGame(ctx, slot) == 0) return kDone;
  LeaveGameScreen(ctx);
  RequestScreen(ctx, 7);
  SwitchScreen(ctx);
  return kDone;
}

// With one active player or a multi-side game, everybody gets status 5. Otherwise the current
// player's units are removed first, and the statuses are then worked out from what remains. Every
// path asks for screen 9.
int32_t give_up(GuestContext& ctx) {
  if (CountActivePlayers(ctx) == 1 || IsMultiSideGame(ctx) != 0) {
    for (int32_t i = 0; i < CountActivePlayers(ctx); ++i) SetPlayerStatus(ctx, i, 5);
    return 9;
  }
  RemoveAllUnitsOfPlayer(ctx, GetCurrentPlayer(ctx));
  if (IsMultiSideGame(ctx) != 0) return 9;
  for (int32_t i = 0; i < CountActivePlayers(ctx); ++i) {
    SetPlayerStatus(ctx, i, 5);
    // The evaluated status replaces the 5 set just before. While player i is evaluated, the
    // players after i still hold their old status.
    SetPlayerStatus(ctx, i, EvaluatePlayerStatus(ctx, i));
  }
  return 9;
}

// The turn counter must be nonzero because in round 0 the roster may still be waiting for
// deployment, and having no units then is no defeat.
bool lost_all_units(GuestContext& ctx, uint8_t player) {
  return CountPlayerUnits(ctx, player) < 1 && GetTurnCounter(ctx) != 0;
}

int32_t end_turn_request(GuestContext& ctx) {
  const Picture picture = picture_of(ctx, kPictureBlock);
  ctx.write16(kPanelUnused, 0xffff);
  DrawPictureBlock(ctx, picture.data, picture.row_bytes, word(ctx, kStripBlock), 505, 405, 1);
  DrawPictureBlock(ctx, picture.data, picture.row_bytes, word(ctx, kStripBlock), 60, 415, 0);
  const uint32_t mode = GetGameMode(ctx);
  // The subtraction is unsigned, so mode 0 wraps to the largest value and is turned away too; only
  // modes 1 to 4 reach the table.
  if (mode - 1 > 3) return kDone;
  const uint8_t player = GetCurrentPlayer(ctx);
  const uint32_t target = jump_table_target(ctx, kEndTurnModeTable, mode - 1);
  switch (target) {
    case 0x41dc2e: {
      if (lost_all_units(ctx, player)) {
        draw_without_cursor_twice(ctx);
        SetPlayerStatus(ctx, player, 5);
        SetSaveKind(ctx, 3);
        return 11;
      }
      // Both texts are compared within the player text's 25-byte field: a
      // text without its zero (a saved game's) would otherwise be compared on
      // through the fields behind it.
      const std::string text = read_guest_bytes_until_nul(ctx, GetPlayerText2(ctx, player), kPasswordTextSize);
      const std::string wanted = read_guest_bytes_until_nul(ctx, kPasswordPlayerText, kPasswordTextSize);
      // Equal texts skip the password screen's usual alternative, the save screen 11, and lead to
      // screen 17 instead.
      if (text == wanted) {
        SetPasswordScreenMode(ctx, 0);
        return 17;
      }
      draw_without_cursor_twice(ctx);
      SetSaveKind(ctx, 3);
      return 11;
    }
    case 0x41dd2e:
      send_turn_end_notice(ctx);
      return 16;
    case 0x41dd61:
      if (lost_all_units(ctx, player)) SetPlayerStatus(ctx, player, 5);
      SetCursorVisible(ctx, 0);
      DrawGameScreen(ctx, 0);
      DrawGameScreen(ctx, 0);
      // The next turn is marked as pending only when no later player is left in the round, and not
      // while the turn counter is 0.
      if (IsMultiSideGame(ctx) != 0 && HasLaterPlayerInRound(ctx) == 0 && GetTurnCounter(ctx) != 0)
        SetNextTurnPending(ctx, 1);
      return 16;
    default:
      bad_jump_target(0x41dbf0, target);
  }
}

}  // namespace

GUEST_BODY(SetShowActionsFlag)(GuestContext& ctx, int32_t value) {
  set(ctx, kViewChanged, value);
  return value;
}

GUEST_BODY(PickCellAtCursor)(GuestContext& ctx) {
  // The view's corner is subtracted to get a point inside the view: with the corner at (60, 34),
  // the mouse at (100, 84) gives (40, 50).
  const uint32_t object = PickCellAtScreenPoint(ctx, GetMouseX(ctx) - word(ctx, kGameViewLeft),
                                                GetMouseY(ctx) - word(ctx, kGameViewTop), 1500, 1500, 1,
                                                kHoverObjectIndex);
  ctx.write32(kHoverObject, object);
  // On a miss kHoverObject becomes 0, while the cell and its coordinates keep the values of the
  // last hit.
  if (object != 0) {
    const uint8_t x = ctx.read8(object + 68);
    const uint8_t y = ctx.read8(object + 69);
    ctx.write32(kHoverCell, GetMapCell(ctx, x, y));
    set(ctx, kHoverCellX, x);
    set(ctx, kHoverCellY, y);
  }
  return object;
}

// Returns 1 when a one-player, single-side game has no ready unit left and the entry turn is above
// 0. It trusts the stored ready count, so callers must refresh that first. The screen is drawn
// only on this path.
GUEST_BODY(UpdateGameScreenWaitState)(GuestContext& ctx) {
  if (word(ctx, kEntryTurn) <= 0) return 0;
  if (word(ctx, kReadyUnitCount) != 0) return 0;
  if (CountActivePlayers(ctx) != 1) return 0;
  if (IsMultiSideGame(ctx) != 0) return 0;
  SetCursorVisible(ctx, 0);
  DrawGameScreen(ctx, 0);
  DrawGameScreen(ctx, 0);
  return 1;
}

GUEST_BODY(RunGameScreenRequest)(GuestContext& ctx, uint32_t request) {
  // Negative results of the panel routines arrive here cast to unsigned, so -1 becomes 0xffffffff
  // and counts as nothing done.
  if (request > 9) return kNothingDone;
  const uint32_t target = jump_table_target(ctx, kRequestTable, request);
  switch (target) {
    case 0x41da3c: return open_save_overlay(ctx, 0);
    case 0x41da68: return open_save_overlay(ctx, 1);
    case 0x41da94: return quick_load(ctx, 33);
    case 0x41da98: return quick_load(ctx, 31);
    case 0x41da9c: return quick_load(ctx, 32);
    case 0x41dad0:
      // A failed save is only logged; the panel is redrawn and the request counts as done. Slot 32
      // is also one of the three slots that quick_load is called with.
      if (SaveGame(ctx, 32) == 0) debug_log(ctx, "RunGameScreenRequest: quick save failed");
      DrawGamePanel(ctx);
      return kDone;
    case 0x41db08: return give_up(ctx);
    case 0x41dba6: return end_turn_request(ctx);
    case 0x41ddf5: return kNothingDone;
    default: bad_jump_target(RunGameScreenRequest.address, target);
  }
}

// Returns 1 for a message that was taken and 0 otherwise; a wanted screen change goes out through
// next. Display, options panel, music and chat see the message before the switch below, so an
// early return among them keeps it from the game's own keys and clicks.
GUEST_BODY(GameScreenHandler)(GuestContext& ctx, uint32_t message, uint32_t next, uint32_t wparam, uint32_t lparam) {
  if (HandleDisplayMessage(ctx, message, wparam, ShowGameScreen.address) != 0) return 1;
  if (word(ctx, kEditorMode) == 1) return GameCommandHandler(ctx, message, next, wparam, lparam);
  {
    GuestFrame frame(ctx);
    const uint32_t option = frame.alloc(4);
    // The panel stores -1 first on every path itself; preset alike so that a
    // stand-in or fix that leaves it alone never reads the stack's old bytes.
    ctx.write32(option, 0xffffffffu);
    // The panel does not end the handling: whatever it stores, the message goes on to the steps
    // below.
    HandleOptionsPanel(ctx, message, wparam, lparam, option);
    if (ctx.read_i32(option) == 7) DrawGamePanel(ctx);
  }
  OnMusicNotify(ctx, message, wparam, lparam);
  if (network_game(ctx)) {
    // Chat comes before the key handling so that a key it takes is not also read as an order.
    if (HandleChatKey(ctx, message, next, wparam, lparam) != 0) return 1;
    if (StartChatInput(ctx, message, next, wparam, lparam) != 0) return 1;
  }
  // The order of the tests matters: time_over_ends_turn clears the units' moves as a side effect,
  // so it may run only when time is over and the left button is up.
  if (word(ctx, kTimeOver) != 0 && ctx.read8(kLeftButton) == 0 && time_over_ends_turn(ctx))
    return end_turn(ctx, next);

  const uint32_t m = message & 0xffff;
  switch (m) {
    case wm::kWmPaint:
      if (word(ctx, kAppActive) != 0 && GetDisplayFlag(ctx) != 0) ShowGameScreen(ctx);
      return 0;
    case wm::kWmSetCursor:
      ApplySystemCursor(ctx, GetGamePanelState(ctx) != 0 ? 1 : 0);
      return 1;
    case wm::kWmWindowPosChanged:
      if (GetDisplayFlag(ctx) == 0) {
        UpdateWindowOrigin(ctx);
        if (ShowGameScreen(ctx) == 0) debug_log(ctx, "GameScreenHandler: redraw failed");
        DrawGameScreen(ctx, 1);
      }
      return 0;
    case wm::kWmKeyDown:
    case wm::kWmChar:
      return on_key(ctx, m, next, wparam, lparam);
    case wm::kWmMouseMove:
      return on_mouse_move(ctx);
    default:
      if (m >= wm::kWmLButtonDown && m <= wm::kWmRButtonDblClk) return on_button(ctx, m, next);
      return 0;
  }
}

}  // namespace game::exe
