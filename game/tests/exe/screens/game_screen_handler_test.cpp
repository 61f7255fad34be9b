// The in-game screen's handler with the controls it reaches stood in for:
// which message goes where in which situation, the end of the turn, panel
// requests, the cell under the cursor and the automatic end of a turn.
#include "exe/between_missions/password_prompt.h"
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
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/turns/network.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/units.h"
#include "screens/screens_fixture.h"

namespace game::exe::test {
namespace {

// Runs the in-game screen's handler and its helper routines in guest memory and checks what comes
// out: the return value, the word written through the second argument, guest state and the ordered
// log of faked calls. The fixture plants the jump tables and fakes whose answers come from its
// members, so a test sets members and guest words, then calls handle(). handle() empties the log
// and the output word first; tests that use call() directly clear the log themselves where old
// entries would matter. Planted words and changed members last until the end of a test, so later
// steps build on earlier ones.
constexpr uint32_t kHandlerNext = 0x08000000;
// kUnitTableBase is pointed here, so records written by unit() are the ones the handler scans.
constexpr uint32_t kHandlerUnits = 0x08100000;
// The address a successful pick returns. Its bytes 68 and 69 are planted with a cell's x and y,
// which PickCellAtCursor reads back.
constexpr uint32_t kGround = 0x08200000;

// The fakes capture this and read the members when they are called, so a test can change an answer
// between two messages without installing the fake again. The defaults describe a quiet turn:
// nothing selected, no request, one ready unit and one active player.
class GameHandler : public ScreensTest {
 protected:
  GameHandler() {
    // The button table: left down, left up, double click (the handler's
    // exit), right down, right up, double click.
    plant_dwords(kButtonTable, {0x41bc8a, 0x41bef2, 0x41c000, 0x41bbe7, 0x41bc29, 0x41c000});
    // Request codes 0..9.
    plant_dwords(kRequestTable,
                 {0x41da3c, 0x41da68, 0x41da94, 0x41da98, 0x41da9c, 0x41dad0, 0x41db08, 0x41dba6, 0x41ddf5, 0x41ddf5});
    // The last two entries are equal, which fits modes 3 and 4 ending a turn along the same path
    // in EndTurnRequestsByGameMode; mode 5 there gets -2 and makes no further calls.
    plant_dwords(kEndTurnModeTable, {0x41dc2e, 0x41dd2e, 0x41dd61, 0x41dd61});
    plant32(kUnitTableBase, kHandlerUnits);
    // A nonzero display_takes ends the message here. The last argument must be the guest address
    // of ShowGameScreen, because the display code gets its redraw routine as a callback.
    stand_in(HandleDisplayMessage, [this](GuestContext&, uint32_t message, uint32_t, uint32_t redraw) {
      log.push_back("HandleDisplayMessage " + std::to_string(message));
      EXPECT_EQ(redraw, ShowGameScreen.address);
      return display_takes;
    });
    // Writes the chosen option through the out pointer; -1 stands for no choice. The call is not
    // logged, so tests that compare the whole log do not list it.
    stand_in(HandleOptionsPanel, [this](GuestContext& c, uint32_t, uint32_t, uint32_t, uint32_t out) {
      c.write32(out, static_cast<uint32_t>(option));
      return 0;
    });
    // Hands the character's low byte through unchanged, so a typed space stays 32.
    stand_in(MapCharToEditCode, [](GuestContext& c, int32_t ch, uint32_t, uint32_t out) {
      c.write8(out, static_cast<uint8_t>(ch));
      return 0;
    });
    // Gives 7 for any key, so a key-down of the space bar carries a different code from the typed
    // space.
    stand_in(MapKeyToEditCode, [](GuestContext& c, int32_t, uint32_t, uint32_t out) {
      c.write8(out, 7);
      return 0;
    });
    stand_in(GetNetModuleWordA, [this](GuestContext&) { return chat_typed; });
    stand_in(GetNetModuleWordB, [this](GuestContext&) { return net_b; });
    stand_in(GetNetModuleWordC, [this](GuestContext&) { return net_c; });
    // Writes only the 16-bit unit id; the other two out pointers are left alone.
    stand_in(GetSelection, [this](GuestContext& c, uint32_t id, uint32_t, uint32_t) { c.write16(id, selected); });
    stand_in(GetViewPosition, [this](GuestContext& c, uint32_t, uint32_t, uint32_t z) { c.write32(z, eye_z); });
    // Key presses and map clicks share the member request, so the same request code can be sent in
    // by either route. The value -1 means that no request was made.
    stand_in(PressGamePanelKey, [this](GuestContext&, uint32_t code) {
      log.push_back("PressGamePanelKey " + std::to_string(code));
      return request;
    });
    stand_in(ClickGameMap, [this](GuestContext&, int32_t x, int32_t y) {
      log.push_back("ClickGameMap " + std::to_string(x) + " " + std::to_string(y));
      return request;
    });
    // Moving the clock by 700 makes the time spent inside an order visible, so a test can see
    // whether the handler shifts the turn's start by that amount.
    stand_in(HandleOrderClick, [this](GuestContext&, int32_t x, int32_t y) {
      log.push_back("HandleOrderClick " + std::to_string(x) + " " + std::to_string(y));
      clock += 700;  // the order's animation
      return 1;
    });
    stand_in(HandleRosterDeployment, [this](GuestContext&, int32_t x, int32_t y) {
      log.push_back("HandleRosterDeployment " + std::to_string(x) + " " + std::to_string(y));
      return 1;
    });
    stand_in(HandleCameraControl, [this](GuestContext&, int32_t dx, int32_t dy) {
      log.push_back("HandleCameraControl " + std::to_string(dx) + " " + std::to_string(dy));
      return 1;
    });
    // Copies kOrderMessageSize bytes whatever length was passed, so the whole message can be
    // compared; the length itself is checked through the log.
    stand_in(SendNetMessage, [this](GuestContext& c, uint32_t to, uint32_t message, uint32_t length) {
      log.push_back("SendNetMessage " + std::to_string(to) + " " + std::to_string(length));
      notice.resize(kOrderMessageSize);
      recomp::copy_from_guest(c, notice.data(), message, kOrderMessageSize);
      return 1;
    });
    stand_in(SetCursorVisible, [this](GuestContext&, int32_t v) { log.push_back("SetCursorVisible " + std::to_string(v)); });
    stand_in(SetCursorKind, [this](GuestContext&, uint8_t k) {
      log.push_back("SetCursorKind " + std::to_string(k));
      return 0;
    });
    stand_in(ApplySystemCursor, [this](GuestContext&, uint8_t k) {
      log.push_back("ApplySystemCursor " + std::to_string(k));
      return 0u;
    });
    stand_in(DrawGameScreen, [this](GuestContext&, int32_t full) {
      log.push_back("DrawGameScreen " + std::to_string(full));
      return 1;
    });
    // The coordinates arrive relative to the game view, not the window. The fixed arguments are
    // checked on each call, so a pick from any path must use the same ranges, flag and out
    // address.
    stand_in(PickCellAtScreenPoint,
             [this](GuestContext&, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t flag, uint32_t out) {
               EXPECT_EQ(rx, 1500);
               EXPECT_EQ(ry, 1500);
               EXPECT_EQ(flag, 1);
               EXPECT_EQ(out, kHoverObjectIndex);
               log.push_back("Pick " + std::to_string(x) + " " + std::to_string(y));
               return picked;
             });
    // Builds an address that tells cells apart while x stays below 256: cell (12, 9) gives
    // 0x09000000 + 2304 + 12 = 0x0900090c.
    stand_in(GetMapCell, [](GuestContext&, uint32_t x, uint32_t y) { return 0x09000000u + 256 * y + x; });
    stand_in(CountReadyUnits, [this](GuestContext&, uint32_t) { return ready_units; });
    stand_in(CountActivePlayers, [this](GuestContext&) { return active_players; });
    stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
    stand_in(CountPlayerUnits, [this](GuestContext&, uint32_t) { return player_units; });
    stand_in(SetPlayerStatus, [this](GuestContext&, int32_t n, int32_t s) {
      log.push_back("SetPlayerStatus " + std::to_string(n) + " " + std::to_string(s));
      return 1;
    });
    // Takes a pointer to the member rather than its value, so the fake returns what the member
    // holds at the time of the call, not what it held when the constructor ran.
    auto result_of = [this](const char* name, int32_t* value) {
      return [this, name, value](GuestContext&) {
        log.push_back(name);
        return *value;
      };
    };
    stand_in(DismissEventMessage, result_of("DismissEventMessage", &event_open));
    stand_in(GetGameViewModeWord, result_of("GetGameViewModeWord", &panel_request));
    stand_in(GetUnitFinishedFlag, [this](GuestContext&) { return unit_finished; });
    stand_in(HasCellAction, [this](GuestContext&) { return cell_action; });
    stand_in(GetGamePanelState, [this](GuestContext&) { return panel_mode; });
    stand_in(GetGameViewMode, [this](GuestContext&) { return view_mode; });
    // The 5 is a value the other paths tested through handle() do not return, so a result of 5
    // shows that the editor's handler answered and that its result was passed on unchanged.
    stand_in(GameCommandHandler, [this](GuestContext&, uint32_t message, uint32_t, uint32_t, uint32_t) {
      log.push_back("GameCommandHandler " + std::to_string(message));
      return 5;
    });
    // These routines need only a log entry with their bare name. The kept pointers let a test set
    // a return value, count calls or read the last arguments, which are not part of the entry.
    for (const auto& [name, address] : std::vector<std::pair<const char*, uint32_t>>{
             {"DrawGamePanel", DrawGamePanel.address},
             {"OnMusicNotify", OnMusicNotify.address},
             {"HandleChatKey", HandleChatKey.address},
             {"StartChatInput", StartChatInput.address},
             {"ClearGameViewModeWord", ClearGameViewModeWord.address},
             {"SelectOrderByKey", SelectOrderByKey.address},
             {"SetViewMode2", SetViewMode2.address},
             {"SetUnitEyeView", SetUnitEyeView.address},
             {"ReadMousePosition", ReadMousePosition.address},
             {"HoverGamePanel", HoverGamePanel.address},
             {"HoverOrderPanel", HoverOrderPanel.address},
             {"RestoreMousePosition", RestoreMousePosition.address},
             {"SaveMousePosition", SaveMousePosition.address},
             {"ClickOverviewMap", ClickOverviewMap.address},
             {"HandleOrderAltClick", HandleOrderAltClick.address},
             {"UpdateGameCursor", UpdateGameCursor.address},
             {"ChangeViewModeByClick", ChangeViewModeByClick.address},
             {"DisableOrderPanel", DisableOrderPanel.address},
             {"ShowGameScreen", ShowGameScreen.address},
             {"UpdateWindowOrigin", UpdateWindowOrigin.address},
             {"SetSaveKind", SetSaveKind.address},
             {"RequestScreen", RequestScreen.address},
             {"SwitchScreen", SwitchScreen.address},
             {"LoadGame", LoadGame.address},
             {"SaveGame", SaveGame.address},
             {"LeaveGameScreen", LeaveGameScreen.address},
             {"DrawPictureBlock", DrawPictureBlock.address},
             {"SetPasswordScreenMode", SetPasswordScreenMode.address},
             {"HasLaterPlayerInRound", HasLaterPlayerInRound.address},
             {"SetNextTurnPending", SetNextTurnPending.address},
             {"RemoveAllUnitsOfPlayer", RemoveAllUnitsOfPlayer.address},
             {"EvaluatePlayerStatus", EvaluatePlayerStatus.address},
         }) {
      fakes[name] = &logged(name, address);
    }
    // Zero means the message was not taken, so it travels on to the later controls. Tests set 1
    // for the overview map or the chat key to stop it there.
    fakes["ClickOverviewMap"]->returns(0);
    fakes["HandleChatKey"]->returns(0);
    fakes["StartChatInput"]->returns(0);
    fakes["HasLaterPlayerInRound"]->returns(0);
    // Clicks are passed on with this hovered cell, not with mouse coordinates, which is why the
    // expected entries end in 5 6.
    plant32(kHoverCellX, 5);
    plant32(kHoverCellY, 6);
    // Picking subtracts this corner from the mouse position: a mouse at (300, 200) is picked at
    // (240, 166).
    plant32(kGameViewLeft, 60);
    plant32(kGameViewTop, 34);
    plant8(kGameMode, 1);
  }

  // Zeroes the output word before the call, so next() returning 0 afterwards means that no screen
  // code was left. The return value is separate: a message can be handled with 1 and still leave
  // no code.
  int32_t handle(uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0) {
    log.clear();
    plant32(kHandlerNext, 0);
    return call(GameScreenHandler, message, kHandlerNext, wparam, lparam);
  }
  // Compares whole entries. A call logged with arguments is found only if they are part of the
  // name, and the same call with other arguments counts as absent.
  bool called(const std::string& name) const { return std::find(log.begin(), log.end(), name) != log.end(); }
  int32_t next() { return ctx.read_i32(kHandlerNext); }
  // Sets only the three bytes that the time-over scan depends on; the rest of the record keeps its
  // contents.
  void unit(uint32_t id, uint8_t in_use, uint8_t owner, uint8_t moves) {
    const uint32_t record = kHandlerUnits + id * kUnitRecordSize;
    plant8(record + kUnitInUse, in_use);
    plant8(record + kUnitOwner, owner);
    plant8(record + kUnitMovesLeft, moves);
  }

  std::map<std::string, Fake*> fakes;
  // Stays empty until SendNetMessage is called, so an empty vector proves that nothing was sent.
  std::vector<uint8_t> notice;
  // request and option start at -1 because 0 is a real request code, the one that opens saving.
  int32_t display_takes = 0, option = -1, chat_typed = 0, net_b = 0, net_c = 0, request = -1, event_open = 0;
  int32_t panel_request = 0, unit_finished = 0, cell_action = 0, panel_mode = 0, view_mode = 1;
  int32_t ready_units = 1, active_players = 1, multi_side = 0, player_units = 3, eye_z = 5000;
  uint16_t selected = kNoUnitId;
  uint32_t picked = 0;
};

// The exact log comparisons matter here: when the display takes the message, not even the music
// routine runs, and in editor mode the message goes straight from the display to the editor's
// handler.
TEST_F(GameHandler, TheDisplayAndTheEditorSeeMessagesFirst) {
  display_takes = 1;
  EXPECT_EQ(handle(wm::kWmChar, 'a'), 1);
  EXPECT_EQ(log, std::vector<std::string>{"HandleDisplayMessage 258"});
  display_takes = 0;
  plant32(kEditorMode, 1);
  EXPECT_EQ(handle(wm::kWmPaint), 5);
  EXPECT_EQ(log, (std::vector<std::string>{"HandleDisplayMessage 15", "GameCommandHandler 15"}));
  // Any other value of the word is normal play.
  plant32(kEditorMode, 2);
  EXPECT_EQ(handle(wm::kWmSetCursor), 1);
  EXPECT_FALSE(called("GameCommandHandler 32"));
}

// The cursor call receives the panel state as its kind. A paint is answered with 0 whether or not
// the application is active, but redraws only when it is. Message 0x47 does its work only with
// kFullScreenFlag at 0, and an unknown message changes nothing.
TEST_F(GameHandler, SimpleMessages) {
  struct Case {
    uint32_t message;
    int32_t panel, active, display_flag;
    int32_t result;
    std::vector<std::string> tail;
  };
  const std::vector<Case> cases = {
      {wm::kWmSetCursor, 0, 0, 0, 1, {"ApplySystemCursor 0"}},
      {wm::kWmSetCursor, 1, 0, 0, 1, {"ApplySystemCursor 1"}},
      {wm::kWmPaint, 0, 1, 1, 0, {"ShowGameScreen"}},
      {wm::kWmPaint, 0, 0, 1, 0, {}},
      {0x47, 0, 1, 0, 0, {"UpdateWindowOrigin", "ShowGameScreen", "DrawGameScreen 1"}},
      {0x47, 0, 1, 1, 0, {}},
      {0x1234, 0, 1, 1, 0, {}},
  };
  for (const Case& c : cases) {
    panel_mode = c.panel;
    plant32(kAppActive, static_cast<uint32_t>(c.active));
    plant32(kFullScreenFlag, static_cast<uint32_t>(c.display_flag));
    EXPECT_EQ(handle(c.message), c.result) << c.message;
    // Drops the two entries that every one of these messages logs first. The log must hold at
    // least two entries, or the range would be invalid.
    const std::vector<std::string> tail(log.begin() + 2, log.end());  // display, music
    EXPECT_EQ(tail, c.tail) << c.message;
  }
}

// The place of DrawGamePanel in the log shows that the options panel is asked after the display
// and before the music, and that a choice of 7 does not use up the message.
TEST_F(GameHandler, OptionSevenRedrawsThePanelAndGoesOn) {
  option = 7;
  EXPECT_EQ(handle(wm::kWmSetCursor), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"HandleDisplayMessage 32", "DrawGamePanel", "OnMusicNotify",
                                           "ApplySystemCursor 0"}));
}

// An open chat line answers moves and keys with 1 without passing them on, while a click still
// reaches the roster. Only kEditLineActive holds back clicks as well.
TEST_F(GameHandler, AChatLineTakesMovesAndKeysButNotClicks) {
  plant8(kGameMode, 2);
  chat_typed = 1;
  EXPECT_EQ(handle(wm::kWmMouseMove), 1);
  EXPECT_FALSE(called("ReadMousePosition"));
  EXPECT_EQ(handle(wm::kWmChar, 'x'), 1);
  EXPECT_FALSE(called("SelectOrderByKey"));
  EXPECT_EQ(handle(wm::kWmLButtonDown), 1);
  EXPECT_TRUE(called("HandleRosterDeployment 5 6"));
  plant32(kEditLineActive, 1);
  EXPECT_EQ(handle(wm::kWmLButtonDown), 1);
  EXPECT_FALSE(called("ClickOverviewMap"));
  plant32(kEditLineActive, 0);
  net_b = 1;
  // The two network words leave different screen codes, 4 for net_b and 9 for net_c, so they are
  // raised one at a time.
  EXPECT_EQ(handle(wm::kWmLButtonDown), 1);
  EXPECT_EQ(next(), 4);
  net_b = 0;
  net_c = 1;
  EXPECT_EQ(handle(wm::kWmLButtonDown), 1);
  EXPECT_EQ(next(), 9);
  // The chat input itself takes the message first.
  fakes["HandleChatKey"]->returns(1);
  EXPECT_EQ(handle(wm::kWmChar, 'x'), 1);
  // Being last in the log shows that nothing logged ran after the chat input took the key.
  EXPECT_EQ(log.back(), "HandleChatKey");
}

TEST_F(GameHandler, TimeOverEndsTheTurnOnceAUnitIsSelected) {
  plant32(kTimeOver, 1);
  // Each record isolates one condition: unit 0 is in use and owned by the current player, unit 1
  // has another owner, unit 2 is not in use, and unit 199 shows that the scan reaches high ids.
  // Only units 0 and 199 may lose their moves.
  unit(0, 1, 0, 3);
  unit(1, 1, 1, 3);
  unit(2, 0, 0, 3);
  unit(199, 1, 0, 2);
  // No unit selected: the current player's units are done, the turn goes on.
  EXPECT_EQ(handle(wm::kWmSetCursor), 1);
  // The moves are spent at once, but without a selected unit the screen code is not set yet, so
  // the turn's end waits for a later message.
  EXPECT_EQ(next(), 0);
  EXPECT_TRUE(called("DisableOrderPanel"));
  EXPECT_EQ(ctx.read8(kHandlerUnits + kUnitMovesLeft), 0u);
  EXPECT_EQ(ctx.read8(kHandlerUnits + kUnitRecordSize + kUnitMovesLeft), 3u);
  EXPECT_EQ(ctx.read8(kHandlerUnits + 2 * kUnitRecordSize + kUnitMovesLeft), 3u);
  EXPECT_EQ(ctx.read8(kHandlerUnits + 199 * kUnitRecordSize + kUnitMovesLeft), 0u);
  // Selected, but a cell action waits.
  selected = 1;
  cell_action = 1;
  EXPECT_EQ(handle(wm::kWmSetCursor), 1);
  EXPECT_EQ(next(), 0);
  // The left button held: nothing until it is released.
  cell_action = 0;
  plant8(kLeftButton, 1);
  EXPECT_EQ(handle(wm::kWmSetCursor), 1);
  // With the button down even the order panel is left alone, so the time-over step as a whole is
  // put off, not just its screen code.
  EXPECT_FALSE(called("DisableOrderPanel"));
  plant8(kLeftButton, 0);
  EXPECT_EQ(handle(wm::kWmSetCursor), 1);
  EXPECT_EQ(next(), 16);
  // Once code 16 is set the message is finished; it does not go on to its usual cursor handling.
  EXPECT_FALSE(called("ApplySystemCursor 0"));
  EXPECT_TRUE(notice.empty());  // no network game, no notice
}

TEST_F(GameHandler, TheTurnEndNoticeCarriesKindAndOrderCodeOnly) {
  plant8(kGameMode, 2);
  unit_finished = 1;
  // Whatever the stack held before, the notice's other bytes are zero.
  guest_fill(ctx, ctx.esp - 0x2000, 0xaa, 0x2000);
  // The stack below was filled with 0xaa, so a byte of the message that the handler forgot to
  // clear would show up as 170 in the comparison.
  EXPECT_EQ(handle(wm::kWmChar, 'q'), 1);
  EXPECT_EQ(next(), 16);
  // Also proves that the message was sent, since the vector is empty before that. ASSERT stops the
  // test here if the size is wrong.
  ASSERT_EQ(notice.size(), kOrderMessageSize);
  std::vector<uint8_t> expected(kOrderMessageSize, 0);
  expected[0] = 4;
  expected[6] = 31;
  EXPECT_EQ(notice, expected);
  EXPECT_TRUE(called("SendNetMessage 140270 538"));
}

// The view steps from mode 1 through SetViewMode2 and from mode 4 through SetUnitEyeView. A
// key-down of the space bar and another typed character leave the view as it is.
TEST_F(GameHandler, KeysStepTheViewOnlyForASpaceWithoutACommand) {
  struct Case {
    uint32_t message, key;
    int32_t view_mode;
    const char* view;
  };
  for (const Case& c : {Case{wm::kWmChar, ' ', 1, "SetViewMode2"}, Case{wm::kWmChar, ' ', 4, "SetUnitEyeView"},
                        Case{wm::kWmKeyDown, ' ', 1, nullptr}, Case{wm::kWmChar, 'a', 1, nullptr}}) {
    view_mode = c.view_mode;
    EXPECT_EQ(handle(c.message, c.key), 1);
    // Both calls are checked in every case, so a space that triggered the wrong one would fail
    // too. The test of c.view comes first because a std::string must not be built from a null
    // pointer.
    EXPECT_EQ(called("SetViewMode2"), c.view && std::string(c.view) == "SetViewMode2") << c.key;
    EXPECT_EQ(called("SetUnitEyeView"), c.view && std::string(c.view) == "SetUnitEyeView") << c.key;
  }
  // A panel command's screen code goes to the window procedure; -2 does not.
  request = 6;  // giving up, which the window procedure carries out
  // With several sides in play, request 6 ends in code 9. Because the panel used the space as a
  // command, the view does not step.
  active_players = 2;
  multi_side = 1;
  EXPECT_EQ(handle(wm::kWmChar, ' '), 1);
  EXPECT_EQ(next(), 9);
  EXPECT_TRUE(called("PressGamePanelKey 32"));
  EXPECT_FALSE(called("SetViewMode2"));
  request = 0;  // the save request, done here
  EXPECT_EQ(handle(wm::kWmChar, ' '), 1);
  // Request 0 gives -2, meaning already dealt with, and -2 is not written to the output word,
  // which keeps the 0 from handle().
  EXPECT_EQ(next(), 0);
  // An open event message or the player panel takes the key.
  event_open = 1;
  EXPECT_EQ(handle(wm::kWmChar, ' '), 1);
  EXPECT_FALSE(called("SelectOrderByKey"));
  event_open = 0;
  panel_request = 1;
  EXPECT_EQ(handle(wm::kWmChar, ' '), 1);
  EXPECT_TRUE(called("ClearGameViewModeWord"));
  EXPECT_FALSE(called("SelectOrderByKey"));
}

// The turn is the distance from the saved position: 300 - 290 = 10 and 200 - 210 = -10. Putting
// the pointer back causes a further mouse move, so a flag makes the handler drop the next one;
// otherwise the camera would turn back again.
TEST_F(GameHandler, ARightDragTurnsTheCameraAndSwallowsTheMoveItCauses) {
  plant8(kRightButton, 1);
  plant32(kMouseX, 300);
  plant32(kMouseY, 200);
  plant32(kSavedMouseX, 290);
  plant32(kSavedMouseY, 210);
  EXPECT_EQ(handle(wm::kWmMouseMove), 1);
  EXPECT_TRUE(called("HandleCameraControl 10 -10"));
  EXPECT_TRUE(called("RestoreMousePosition"));
  EXPECT_TRUE(called("SetCursorVisible 0"));
  EXPECT_EQ(ctx.read32(kCameraDrag), 1u);
  EXPECT_EQ(ctx.read32(kMouseMoveSuppressed), 1u);
  EXPECT_EQ(handle(wm::kWmMouseMove), 1);
  // The dropped move does not even read the mouse, and it clears the flag, so exactly one move is
  // lost.
  EXPECT_FALSE(called("ReadMousePosition"));
  EXPECT_EQ(ctx.read32(kMouseMoveSuppressed), 0u);
  // With the cell frame up only the hovered cell follows.
  plant32(kFrameShownWord, 1);
  EXPECT_EQ(handle(wm::kWmMouseMove), 1);
  EXPECT_FALSE(called("HandleCameraControl 10 -10"));
  EXPECT_TRUE(called("Pick 240 166"));
  // Without the right button: hover and pick.
  plant8(kRightButton, 0);
  EXPECT_EQ(handle(wm::kWmMouseMove), 1);
  EXPECT_TRUE(called("HoverGamePanel"));
  EXPECT_TRUE(called("HoverOrderPanel"));
  // An open event message leaves the move unhandled.
  plant32(kEventMessageOpen, 1);
  EXPECT_EQ(handle(wm::kWmMouseMove), 0);
  // Releasing the button ends the drag.
  EXPECT_EQ(handle(wm::kWmRButtonUp), 1);
  // The event message is still open at this point, yet the release is handled; otherwise the drag
  // would stay on after the button was let go.
  EXPECT_EQ(ctx.read32(kCameraDrag), 0u);
  EXPECT_TRUE(called("ChangeViewModeByClick"));
}

// An order needs both conditions, but the roster gets the click in all three cases.
TEST_F(GameHandler, LeftClicksGiveOrdersOnlyWithTheRightButtonUpAndTheEyeAboveGround) {
  struct Case {
    uint8_t right;
    uint32_t eye;
    bool order;
  };
  for (const Case& c : {Case{0, 5000, true}, Case{1, 5000, false}, Case{0, 0, false}}) {
    plant8(kRightButton, c.right);
    eye_z = c.eye;
    // Planted anew in each pass because a given order moves it: 1000 plus the 700 spent in
    // HandleOrderClick makes 1700.
    plant32(kTimeLimitStart, 1000);
    EXPECT_EQ(handle(wm::kWmLButtonDown), 1);
    EXPECT_EQ(called("HandleOrderClick 5 6"), c.order);
    EXPECT_TRUE(called("HandleRosterDeployment 5 6"));
    // The order's time does not count against the turn.
    EXPECT_EQ(ctx.read32(kTimeLimitStart), c.order ? 1700u : 1000u);
    if (c.order) {
      EXPECT_EQ(ctx.read32(kReadyUnitCount), 1u);
    }
  }
  // The overview map and the panel come first.
  fakes["ClickOverviewMap"]->returns(1);
  EXPECT_EQ(handle(wm::kWmLButtonDown), 1);
  EXPECT_FALSE(called("ClickGameMap 5 6"));
  fakes["ClickOverviewMap"]->returns(0);
  request = 6;  // give up
  // The request is carried out before the click gets to the roster, and its code 9 ends the
  // handling.
  EXPECT_EQ(handle(wm::kWmLButtonDown), 1);
  EXPECT_EQ(next(), 9);
  EXPECT_FALSE(called("HandleRosterDeployment 5 6"));
}

// A finished unit ends the turn by itself, whatever the count of ready units. Otherwise the end
// comes from the wait check, which needs no ready unit, a single player and a round above 0.
TEST_F(GameHandler, AnOrderEndsTheTurnWhenTheUnitFinishedOrNoUnitCanAct) {
  // Unit finished.
  unit_finished = 1;
  EXPECT_EQ(handle(wm::kWmLButtonDown), 1);
  EXPECT_EQ(next(), 16);
  EXPECT_FALSE(called("HandleRosterDeployment 5 6"));
  // Nobody ready in a one-player game after round 0.
  unit_finished = 0;
  ready_units = 0;
  plant32(kEntryTurn, 2);
  EXPECT_EQ(handle(wm::kWmLButtonUp), 1);
  EXPECT_EQ(next(), 16);
  // The two redraws and the hidden cursor belong to the wait state, so this count shows that the
  // turn ended by that route.
  EXPECT_EQ(std::count(log.begin(), log.end(), "DrawGameScreen 0"), 2);
  EXPECT_EQ(fakes["HandleOrderAltClick"]->last().arg(1), 5u);  // the cell pushed all the same
  EXPECT_EQ(fakes["HandleOrderAltClick"]->last().arg(2), 6u);
  // Round 0 never ends by itself.
  plant32(kEntryTurn, 0xffffffff);
  // The planted word is -1 when read as signed. An unsigned comparison would see a huge round
  // number and end the turn.
  EXPECT_EQ(handle(wm::kWmLButtonUp), 1);
  EXPECT_EQ(next(), 0);
}

// The table's third entry, at offset 2 * 4 = 8, serves the left double click. The handler's own
// exit address yields 0, and an address it does not know must stop the run rather than be ignored.
TEST_F(GameHandler, ADoubleClickEntryThatLeadsToTheHandlersExitIsNotTaken) {
  EXPECT_EQ(handle(wm::kWmLButtonDblClk), 0);
  plant_dwords(kButtonTable + 8, {0x500000});
  EXPECT_FATAL(handle(wm::kWmLButtonDblClk), "");
}

// A hit updates the object, the cell's coordinates and the cell's address together. A miss clears
// only the object, so code that uses the hovered cell keeps a valid one.
TEST_F(GameHandler, PickingOverEmptySpaceKeepsTheLastCell) {
  plant32(kGameViewLeft, 60);
  plant32(kGameViewTop, 34);
  plant32(kMouseX, 100);
  plant32(kMouseY, 50);
  picked = kGround;
  plant8(kGround + 68, 12);
  plant8(kGround + 69, 9);
  EXPECT_EQ(call(PickCellAtCursor), kGround);
  // The mouse at (100, 50) less the view corner (60, 34) gives (40, 16).
  EXPECT_TRUE(called("Pick 40 16"));
  EXPECT_EQ(ctx.read32(kHoverCellX), 12u);
  EXPECT_EQ(ctx.read32(kHoverCellY), 9u);
  EXPECT_EQ(ctx.read32(kHoverCell), 0x09000000u + 256 * 9 + 12);
  picked = 0;
  EXPECT_EQ(call(PickCellAtCursor), 0u);
  EXPECT_EQ(ctx.read32(kHoverObject), 0u);
  EXPECT_EQ(ctx.read32(kHoverCellX), 12u);
  EXPECT_EQ(ctx.read32(kHoverCell), 0x09000000u + 256 * 9 + 12);
}

// In mode 1 a player without units gets status 5 and result 11; with units, a text equal to the
// planted "secret" leads to 17 and any other text to 11. In the mode 4 row the turn counter is 0,
// so having no units does not set status 5.
TEST_F(GameHandler, EndTurnRequestsByGameMode) {
  struct Case {
    uint8_t mode, turn;
    int32_t units;
    const char* password;
    int32_t result;
    std::vector<std::string> calls;
  };
  constexpr uint32_t kPlayerText = 0x08300000;
  plant_cstr(kPasswordPlayerText, "secret");
  stand_in(GetPlayerText2, [](GuestContext&, int32_t) { return kPlayerText; });
  const std::vector<Case> cases = {
      {1, 3, 0, "x", 11, {"SetCursorVisible 0", "ShowGameScreen", "SetCursorVisible 0", "ShowGameScreen",
                           "SetPlayerStatus 0 5", "SetSaveKind"}},
      {1, 3, 2, "secret", 17, {"SetPasswordScreenMode"}},
      {1, 3, 2, "other", 11, {"SetCursorVisible 0", "ShowGameScreen", "SetCursorVisible 0", "ShowGameScreen",
                               "SetSaveKind"}},
      {2, 3, 2, "x", 16, {"SendNetMessage 140270 538"}},
      {3, 3, 0, "x", 16, {"SetPlayerStatus 0 5", "SetCursorVisible 0", "DrawGameScreen 0", "DrawGameScreen 0"}},
      {3, 3, 1, "x", 16, {"SetCursorVisible 0", "DrawGameScreen 0", "DrawGameScreen 0"}},  // one unit is not none
      {4, 0, 0, "x", 16, {"SetCursorVisible 0", "DrawGameScreen 0", "DrawGameScreen 0"}},
      {5, 3, 0, "x", -2, {}},
  };
  for (const Case& c : cases) {
    plant8(kGameMode, c.mode);
    plant8(kTurnCounter, c.turn);
    plant8(kCurrentPlayer, 0);
    player_units = c.units;
    plant_cstr(kPlayerText, c.password);
    log.clear();
    EXPECT_EQ(call(RunGameScreenRequest, 7u), c.result) << int(c.mode);
    // Needs at least two entries in the log, which holds even for mode 5, where nothing follows
    // them.
    const std::vector<std::string> tail(log.begin() + 2, log.end());  // the two strip redraws
    EXPECT_EQ(tail, c.calls) << int(c.mode);
    EXPECT_EQ(ctx.read16(kPanelUnused), 0xffffu);
  }
  // The last player of a multi-side round starts the network's next round.
  plant8(kGameMode, 3);
  multi_side = 1;
  EXPECT_EQ(call(RunGameScreenRequest, 7u), 16);
  // A count of one also shows that the single-side rows above did not start a next round.
  EXPECT_EQ(fakes["SetNextTurnPending"]->count(), 1u);
}

// Codes outside 0..9 give -1, and 0xffffffff must fail the range check instead of being used as a
// negative index. Code 8 is inside the table, but its entry leads to the same answer.
TEST_F(GameHandler, OtherRequests) {
  EXPECT_EQ(call(RunGameScreenRequest, 10u), -1);
  EXPECT_EQ(call(RunGameScreenRequest, 0xffffffffu), -1);
  EXPECT_EQ(call(RunGameScreenRequest, 8u), -1);
  log.clear();
  EXPECT_EQ(call(RunGameScreenRequest, 1u), -2);
  EXPECT_EQ(fakes["SetSaveKind"]->last().arg(1), 1u);
  EXPECT_EQ(fakes["RequestScreen"]->last().arg(1), 11u);
  EXPECT_FALSE(called("LeaveGameScreen"));
  // Quick loads: a failed load changes nothing.
  fakes["LoadGame"]->returns(0);
  // A failed load still returns -2, so the caller sees the request as dealt with, but the game
  // screen is not left.
  log.clear();
  EXPECT_EQ(call(RunGameScreenRequest, 3u), -2);
  EXPECT_EQ(fakes["LoadGame"]->last().arg(1), 31u);
  EXPECT_FALSE(called("LeaveGameScreen"));
  fakes["LoadGame"]->returns(1);
  EXPECT_EQ(call(RunGameScreenRequest, 4u), -2);
  EXPECT_EQ(fakes["LoadGame"]->last().arg(1), 32u);
  EXPECT_EQ(fakes["RequestScreen"]->last().arg(1), 7u);
  EXPECT_TRUE(called("LeaveGameScreen"));
  EXPECT_EQ(call(RunGameScreenRequest, 5u), -2);
  // Code 5 saves to slot 32, the slot that code 4 loads from.
  EXPECT_EQ(fakes["SaveGame"]->last().arg(1), 32u);
  // Giving up alone: every player's status 5.
  active_players = 2;
  log.clear();
  EXPECT_EQ(call(RunGameScreenRequest, 6u), 9);
  EXPECT_TRUE(called("RemoveAllUnitsOfPlayer"));
  // Evaluated twice because there are two active players.
  EXPECT_EQ(fakes["EvaluatePlayerStatus"]->count(), 2u);
}

// Codes 2, 3 and 4 load slots 33, 31 and 32, so the slot does not follow the order of the codes.
TEST_F(GameHandler, TheFirstRequestsAndTheLastCodeOfTheTable) {
  EXPECT_EQ(call(RunGameScreenRequest, 0u), -2);
  EXPECT_EQ(fakes["SetSaveKind"]->last().arg(1), 0u);
  EXPECT_EQ(call(RunGameScreenRequest, 2u), -2);
  EXPECT_EQ(fakes["LoadGame"]->last().arg(1), 33u) << "the third quick load takes slot 33";
  // Code 9 is the table's last: an entry naming a load there runs it.
  plant32(kRequestTable + 4 * 9, 0x41da98);
  // Code 2 has already loaded once, so the check is for one more call rather than a fixed total.
  const size_t loads = fakes["LoadGame"]->count();
  EXPECT_EQ(call(RunGameScreenRequest, 9u), -2);
  EXPECT_EQ(fakes["LoadGame"]->count(), loads + 1);
  EXPECT_EQ(fakes["LoadGame"]->last().arg(1), 31u);
}

TEST_F(GameHandler, ARightPressHoldsTheButtonUnlessItDismissesAMessage) {
  log.clear();
  EXPECT_EQ(handle(wm::kWmRButtonDown), 1);
  EXPECT_TRUE(called("ClearGameViewModeWord"));
  EXPECT_TRUE(called("SaveMousePosition"));
  EXPECT_TRUE(called("UpdateGameCursor"));
  EXPECT_EQ(ctx.read8(kRightButton), 1);
  // Cleared by hand, so that a 0 after the second press proves the dismissing press did not record
  // the button as held. A recorded button would turn the next move into a camera drag.
  plant8(kRightButton, 0);
  event_open = 1;
  log.clear();
  EXPECT_EQ(handle(wm::kWmRButtonDown), 1);
  EXPECT_TRUE(called("DismissEventMessage"));
  EXPECT_FALSE(called("UpdateGameCursor"));
  EXPECT_EQ(ctx.read8(kRightButton), 0);
}

// Both words start at 1, so each zero afterwards is the work of the release itself.
TEST_F(GameHandler, ARightReleaseLetsTheButtonAndTheDragGo) {
  plant8(kRightButton, 1);
  plant32(kCameraDrag, 1);
  log.clear();
  EXPECT_EQ(handle(wm::kWmRButtonUp), 1);
  EXPECT_EQ(ctx.read8(kRightButton), 0u);
  EXPECT_EQ(ctx.read32(kCameraDrag), 0u);
  EXPECT_TRUE(called("ChangeViewModeByClick"));
}

// Each row that fails changes one condition of the first. Zero players do not count as a lone
// player, and round -1 is treated like round 0, so the round is compared as a signed number.
TEST_F(GameHandler, TheScreenWaitsOnlyForALonePlayerWithoutReadyUnitsAfterRoundZero) {
  struct Case {
    int32_t round, ready, players, multi;
    int32_t result;
  } cases[] = {{1, 0, 1, 0, 1}, {3, 0, 1, 0, 1}, {0, 0, 1, 0, 0}, {-1, 0, 1, 0, 0},
               {1, 1, 1, 0, 0}, {1, 0, 2, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 1, 1, 0}};
  for (const Case& c : cases) {
    plant32(kEntryTurn, static_cast<uint32_t>(c.round));
    plant32(kReadyUnitCount, static_cast<uint32_t>(c.ready));
    active_players = c.players;
    multi_side = c.multi;
    log.clear();
    EXPECT_EQ(call(UpdateGameScreenWaitState), c.result) << c.round << " " << c.ready << " " << c.players;
    // When the result is 0 the log must be empty: the check may run often and must not hide the
    // cursor or redraw unless the wait begins.
    EXPECT_EQ(log, c.result ? (std::vector<std::string>{"SetCursorVisible 0", "DrawGameScreen 0", "DrawGameScreen 0"})
                            : std::vector<std::string>{})
        << c.round << " " << c.ready << " " << c.players;
  }
}

// The argument ends up in kViewChanged, and the same value comes back as the result.
TEST_F(GameHandler, ShowActionsFlagIsStoredAndReturned) {
  EXPECT_EQ(call(SetShowActionsFlag, 1), 1);
  EXPECT_EQ(ctx.read32(kViewChanged), 1u);
}

}  // namespace
}  // namespace game::exe::test
