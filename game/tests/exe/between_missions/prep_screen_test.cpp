// The between-mission screen's entry and message handler with their
// neighbours stood in for: the first page by game mode, the first network
// round's player, an entry that failed, the keys through the game's key
// table and the keywords, the mission cameras, the map page's clicks and the
// camera drag.
#include <functional>
#include <string>
#include <vector>

#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/display/blitter.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/line_editor.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/pictures.h"
#include "exe/display/presentation.h"
#include "exe/display/text_windows.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/saves/display_preview.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/session/session_screen.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/turns/network.h"
#include "exe/units/units.h"
#include "guest_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kPrepScreenCode = 0x08000000u;
constexpr uint32_t kScreenCell = 0x08001000u;
constexpr uint32_t kDataBlock = 6;

class PrepScreen : public recomp::testkit::GuestTest {
 protected:
  PrepScreen() {
    // A screen whose entry got through: its data block is loaded.
    plant32(kPrepDataBlock, kDataBlock);
    // Both words are needed for the block to count as held: a number in kPrepDataBlock whose entry
    // is not in use is treated like -1, and the screen then acts as one whose entry failed.
    plant32(memory_block_entry(kDataBlock) + kBlockInUse, 1);
    plant32(memory_block_entry(kDataBlock) + kBlockData, 0x08100000u);
    // No window is active until a test plants one, so neither the select key nor a click finds a
    // command to run by accident.
    plant32(kActiveTextWindow, static_cast<uint32_t>(-1));
    auto named = [this](const char* name) {
      return [this, name](GuestContext&) { return logged(name); };
    };
    // Only 0x1c (WM_ACTIVATEAPP) is claimed and logged. Other messages get 0 and leave no line,
    // which keeps the exact call lists of the other tests free of this first step. The redraw
    // argument is checked on each message that comes through here.
    stand_in(HandleDisplayMessage, [this](GuestContext&, uint32_t message, uint32_t, uint32_t redraw) {
      EXPECT_EQ(redraw, DrawLobbyScreen.address);
      return message == 0x1c ? logged("display message") : 0;
    });
    stand_in(IsEngineDisplaySetUp, [this](GuestContext&) { return display_set_up; });
    // The pressed button goes out through the last argument, while the result 0 says the message
    // was not used up. With display_set_up at its default of 1 the handler does not come here.
    stand_in(HandleOptionsPanel, [this](GuestContext& c, uint32_t, uint32_t, uint32_t, uint32_t out) {
      c.write32(out, static_cast<uint32_t>(panel_button));
      return logged("options panel", 0);
    });
    stand_in(DrawLobbyScreen, named("lobby draw"));
    stand_in(OnMusicNotify, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
    stand_in(GetGameMode, [this](GuestContext&) { return mode; });
    stand_in(HandleChatKey, [this](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return chat_used; });
    stand_in(ResetChatInput, [this](GuestContext&) { log("chat reset"); });
    stand_in(EditTextLine, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
    // Key and character mapping both deliver edit_code whatever the key was, so a test picks the
    // handler's case through that field and wparam can stay 0. Code and result travel apart: the
    // code is one byte written to out, the result 1 says there is one.
    stand_in(MapKeyToEditCode, [this](GuestContext& c, int32_t, uint32_t, uint32_t out) {
      c.write8(out, edit_code);
      return 1;
    });
    stand_in(MapCharToEditCode, [this](GuestContext& c, int32_t, uint32_t, uint32_t out) {
      c.write8(out, edit_code);
      return 1;
    });
    stand_in(ReadMousePosition, [](GuestContext&) {});
    stand_in(PressMenuItem, [this](GuestContext&, int32_t x, int32_t y) {
      return logged("press " + std::to_string(x) + " " + std::to_string(y));
    });
    // Copying the saved position back is more than logging: the drag test needs the pointer to be
    // at its starting point for the following move, which has to be seen as no movement at all.
    stand_in(RestoreMousePosition, [this](GuestContext& c) {
      c.write32(kMouseX, c.read32(kSavedMouseX));
      c.write32(kMouseY, c.read32(kSavedMouseY));
      log("restore");
    });
    stand_in(SetCursorKind, [](GuestContext&, uint8_t) { return 1; });
    stand_in(SetCursorVisible, [this](GuestContext&, int32_t v) { log("cursor " + std::to_string(v)); });
    stand_in(PlayMenuSound, [](GuestContext&, int32_t) { return 1; });
    stand_in(DrawMenuWindowsToBackground, [](GuestContext&, int32_t) { return 1; });
    // The result -1 differs on purpose from the 1 that the handler is expected to return after a
    // command, so a test can tell the handler's own answer from one passed through. The 16 shows
    // that the handler hands its own code address on to the page.
    stand_in(RunPrepScreenPage, [this](GuestContext& c, int32_t window, uint32_t code) {
      c.write32(code, 16);
      return logged("command " + std::to_string(window), -1);
    });
    stand_in(ClosePrepDisplayPage, [this](GuestContext&) { return logged("close display page", close_result); });
    stand_in(ConfirmPrepCellSet, [this](GuestContext&) { return logged("confirm", confirm_result); });
    stand_in(SelectPrepCellSet, [this](GuestContext&, int32_t set) { return logged("select " + std::to_string(set)); });
    stand_in(MarkCellsByByte11, named("mark cells"));
    stand_in(SetPlayerValue, [this](GuestContext&, int32_t p, int32_t v) {
      return logged("balance " + std::to_string(p) + " " + std::to_string(v));
    });
    stand_in(RefillRosterSecondStrength, [this](GuestContext&, int32_t p) { log("training " + std::to_string(p)); });
    stand_in(SetCamera, [this](GuestContext&, int32_t x, int32_t y, int32_t z, int32_t, int32_t, int32_t) {
      return logged("camera " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    });
    stand_in(DrawPrepScreen, named("draw"));
    stand_in(HighlightMapChoiceEntry, [this](GuestContext&, int32_t n) {
      return logged("tiles " + std::to_string(n));
    });
    // Twelve code addresses, one for each key case 0 to 11. A key takes two lookups: the edit code
    // picks a byte in kPrepKeyBytes, and that byte picks the word here.
    plant_dwords(kPrepKeyTable, {0x4551d0, 0x4551fc, 0x45526a, 0x4552a3, 0x4552e7, 0x45534c, 0x4553ba, 0x455425,
                                 0x4554f2, 0x4554f9, 0x455148, 0x455813});
    // Codes 0 to 120 first lead to case 11, which does nothing; then codes 20 to 30 get cases 0 to
    // 10. So key(4) sends edit code 24, byte 24 holds 4, and the fifth word of the key table is
    // taken. The order of the two loops matters, as the first would wipe out the second.
    for (uint32_t code = 0; code <= 120; ++code) plant8(kPrepKeyBytes + code, 11);
    for (uint8_t slot = 0; slot < 11; ++slot) plant8(kPrepKeyBytes + 20u + slot, slot);
    // The first and third words are the same, so those two button cases share their code.
    plant_dwords(kPrepButtonTable, {0x455600, 0x455680, 0x455600, 0x455700, 0x455780});
    // The three texts lie four bytes apart in the image.
    plant_cstr(kPrepKeyword, "kbb");
    // One start and two appends make up the keyword: "k", "kb", "kbb". With its terminator "kbb"
    // takes exactly the four bytes there are before the next text, so a longer text planted at any
    // of these places would run into its neighbour.
    plant_cstr(kPrepKeywordAppend, "b");
    plant_cstr(kPrepKeywordStart, "k");
  }
  void log(const std::string& line) { calls.push_back(line); }
  int32_t logged(const std::string& line, int32_t result = 1) {
    log(line);
    return result;
  }
  // The code word is cleared before each message, so a value found afterwards was written by this
  // very call and not left by an earlier one.
  int32_t handle(uint32_t message, uint32_t wparam = 0) {
    plant32(kPrepScreenCode, 0);
    return call(PrepScreenHandler, message, kPrepScreenCode, wparam, 0u);
  }
  // Edit code 20 + slot reaches key case slot.
  int32_t key(uint8_t slot) {
    edit_code = static_cast<uint8_t>(20 + slot);
    return handle(0x100);
  }
  void mouse_at(int32_t x, int32_t y) {
    plant32(kMouseX, static_cast<uint32_t>(x));
    plant32(kMouseY, static_cast<uint32_t>(y));
  }
  std::string keyword() { return recomp::read_guest_cstr(ctx, kPrepEditText); }

  // Lines pile up over all messages of a test. Clear the list between steps, or the next
  // comparison also sees the earlier calls.
  std::vector<std::string> calls;
  // Mode 1 keeps the network paths out of the way; tests of the chat, the notices and the first
  // round set 2.
  uint32_t mode = 1;
  int32_t display_set_up = 1, panel_button = -1, chat_used = 0, close_result = 1, confirm_result = 1;
  uint8_t edit_code = 0;
};

TEST_F(PrepScreen, ActivationIsAnsweredBeforeAnythingElse) {
  EXPECT_EQ(handle(0x1c), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"display message"}));
}

// Nothing else in the handler reacts to 0x123, as the second half shows with its empty list. The
// two calls of the first half therefore come from the panel path alone, where button 4 on page 6
// ends in a lobby redraw.
TEST_F(PrepScreen, TheOptionsPanelSeesMessagesOnlyWithoutTheEngineDisplay) {
  display_set_up = 0;
  panel_button = 4;
  plant32(kPrepPage, 6);
  handle(0x123);
  EXPECT_EQ(calls, (std::vector<std::string>{"options panel", "lobby draw"}));
  calls.clear();
  display_set_up = 1;
  handle(0x123);
  EXPECT_TRUE(calls.empty());
}

// The message is a plain mouse move: the planted notice, not the message, brings about code 4 and
// the chat reset. In the second half HandleChatKey claims the key, and the result 1 with an
// untouched code shows that the handler ends there.
TEST_F(PrepScreen, ANetworkNoticeLeavesTheScreenOnTheNextMessage) {
  mode = 2;
  plant32(kEndNoticeReceived, 0);
  plant32(kStatusNoticeReceived, 1);
  EXPECT_EQ(handle(0x200), 1);
  EXPECT_EQ(ctx.read32(kPrepScreenCode), 4u);
  EXPECT_EQ(calls.back(), "chat reset");
  // A message the chat takes goes no further.
  chat_used = 1;
  calls.clear();
  EXPECT_EQ(handle(0x100), 1);
  EXPECT_EQ(ctx.read32(kPrepScreenCode), 0u);
  EXPECT_TRUE(calls.empty());
}

// The messages are WM_SETCURSOR (0x20), WM_PAINT (0x0f) and WM_WINDOWPOSCHANGED (0x47). The
// display flag works in opposite ways for the last two: a paint redraws only with the flag up and
// the application active, while a window move updates the origin and redraws only with the flag
// down. Both return 0, so the message still goes on to its default handling.
TEST_F(PrepScreen, TheCursorPaintAndWindowMovesEachDoTheirOwnThing) {
  uint32_t display_flag = 0;
  stand_in(ApplySystemCursor, [this](GuestContext&, uint8_t n) { return static_cast<uint32_t>(logged("cursor " + std::to_string(n))); });
  stand_in(GetDisplayFlag, [&](GuestContext&) { return display_flag; });
  stand_in(UpdateWindowOrigin, [this](GuestContext&) { log("origin"); });
  stand_in(RedrawPrepScreen, [this](GuestContext&) { return logged("redraw"); });
  plant32(kAppActive, 1);
  struct Case {
    uint32_t message, flag, active;
    int32_t handled;
    std::vector<std::string> calls;
  } cases[] = {
      {0x20, 0, 1, 1, {"cursor 0"}},
      {0x0f, 1, 1, 0, {"redraw"}},
      {0x0f, 0, 1, 0, {}},
      {0x0f, 1, 0, 0, {}},
      {0x47, 0, 1, 0, {"origin", "redraw"}},
      {0x47, 1, 1, 0, {}},
  };
  for (const Case& c : cases) {
    display_flag = c.flag;
    plant32(kAppActive, c.active);
    calls.clear();
    EXPECT_EQ(handle(c.message), c.handled) << std::hex << c.message;
    EXPECT_EQ(calls, c.calls) << std::hex << c.message << " flag " << c.flag << " active " << c.active;
  }
}

// Code 120 is the last one with a key byte, so 121 is the first that must be refused. Refused
// codes and case 11 alike return 1 and so use the message up; case 10 is the exception with 0.
TEST_F(PrepScreen, EditCodesOutsideTheKeyTableDoNothing) {
  for (uint8_t code : {121, 127, 128, 255}) {
    edit_code = code;
    EXPECT_EQ(handle(0x102), 1) << int{code};
    EXPECT_EQ(ctx.read32(kPrepScreenCode), 0u);
  }
  EXPECT_TRUE(calls.empty());
  edit_code = 0;  // key byte 11: no action
  EXPECT_EQ(handle(0x100), 1);
  EXPECT_EQ(key(10), 0);  // the reported case passes the message on
  EXPECT_TRUE(calls.empty());
}

TEST_F(PrepScreen, TheEditCodeAndKeyByteRangesHoldAtBothEnds) {
  // The bytes behind the key bytes would reach the select key's case, and
  // those before them (the key table's last word, zeros) the chat's.
  stand_in(StartChatInput, [this](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return logged("chat"); });
  // Mode 2 and active window 3 arm the two cases that a missing range check would reach, so a
  // wrong lookup leaves "chat" or "command 3" in the list instead of passing unseen. Codes from
  // 128 up are negative as a signed byte: 255 would read the byte just before kPrepKeyBytes.
  mode = 2;
  for (uint32_t code = 121; code < 128; ++code) plant8(kPrepKeyBytes + code, 1);
  plant32(kActiveTextWindow, 3);
  for (uint8_t code : {121, 127, 128, 200, 255}) {
    edit_code = code;
    EXPECT_EQ(handle(0x100), 1) << int{code};
  }
  EXPECT_TRUE(calls.empty());
  // The last edit code has its key byte.
  plant8(kPrepKeyBytes + 120, 1);
  edit_code = 120;
  EXPECT_EQ(handle(0x100), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"command 3"}));
}

// The two mappings give different codes here, so the outcome tells which one was asked: 21 leads
// to case 1 and "command 3", 0 to no action. 0x10100 has the low word 0x100 and must be treated as
// a key, while 0x102 (WM_CHAR) takes the character mapping.
TEST_F(PrepScreen, KeysAndCharactersMapThroughTheirOwnCodes) {
  plant32(kActiveTextWindow, 3);
  stand_in(MapKeyToEditCode, [](GuestContext& c, int32_t, uint32_t, uint32_t out) {
    c.write8(out, 21);  // the select key
    return 1;
  });
  stand_in(MapCharToEditCode, [](GuestContext& c, int32_t, uint32_t, uint32_t out) {
    c.write8(out, 0);  // no action
    return 1;
  });
  // Only the message's low word tells a key from a character.
  for (uint32_t message : {0x100u, 0x10100u}) {
    calls.clear();
    EXPECT_EQ(handle(message), 1) << message;
    EXPECT_EQ(calls, (std::vector<std::string>{"command 3"})) << message;
  }
  calls.clear();
  EXPECT_EQ(handle(0x102), 1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(PrepScreen, TheChatAndFocusKeysDoTheirOwnThing) {
  stand_in(StartChatInput, [this](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return logged("chat"); });
  stand_in(FocusPreviousTextWindow, [this](GuestContext&) { return logged("previous"); });
  stand_in(FocusNextTextWindow, [this](GuestContext&) { return logged("next"); });
  stand_in(PlayMenuSound, [this](GuestContext&, int32_t n) { return logged("sound " + std::to_string(n)); });
  plant32(kActiveTextWindow, 2);
  stand_in(DrawMenuWindowsToBackground, [this](GuestContext&, int32_t n) { return logged("draw " + std::to_string(n)); });
  struct Case {
    uint32_t mode;
    uint8_t slot;
    std::vector<std::string> calls;
  } cases[] = {
      {1, 0, {}},  // the chat only in a network game
      {2, 0, {"chat"}},
      {1, 8, {"previous", "sound 0", "draw 2"}},
      {1, 9, {"next", "sound 0", "draw 2"}},
  };
  for (const Case& c : cases) {
    mode = c.mode;
    calls.clear();
    EXPECT_EQ(key(c.slot), 1) << int{c.slot};
    EXPECT_EQ(calls, c.calls) << int{c.slot};
    EXPECT_EQ(ctx.read32(kPrepScreenCode), 0u);
  }
}

TEST_F(PrepScreen, TheSelectKeyRunsTheActiveWindowsCommand) {
  EXPECT_EQ(key(1), 1);
  EXPECT_TRUE(calls.empty());
  // Before this the active window is -1, and the key is used up without a command. With a window
  // planted, its number goes to the page and the page's code reaches the caller.
  plant32(kActiveTextWindow, 3);
  EXPECT_EQ(key(1), 1);
  EXPECT_EQ(ctx.read32(kPrepScreenCode), 16u);
  EXPECT_EQ(calls, (std::vector<std::string>{"command 3"}));
}

// The active window alone decides what a click runs here; the mouse position is never planted.
// Press (0x201) and release (0x202) also keep kLeftButton up to date, so the release has to be
// handled even though it runs no command.
TEST_F(PrepScreen, AClickOnAWindowRunsItsCommand) {
  plant32(kActiveTextWindow, 5);
  EXPECT_EQ(handle(0x201), 1);
  EXPECT_EQ(ctx.read32(kPrepScreenCode), 16u);
  EXPECT_EQ(ctx.read8(kLeftButton), 1u);
  EXPECT_EQ(calls, (std::vector<std::string>{"command 5"}));
  EXPECT_EQ(handle(0x202), 1);
  EXPECT_EQ(ctx.read8(kLeftButton), 0u);
  // While a text is typed, clicks and moves are ignored.
  plant32(kEditLineActive, 1);
  calls.clear();
  EXPECT_EQ(handle(0x201), 1);
  EXPECT_EQ(handle(0x200), 1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(PrepScreen, TypedTextGoesIntoTheActiveWindowAsFarAsItsFieldHolds) {
  stand_in(EditTextLine, [](GuestContext& c, uint32_t, uint32_t, uint32_t, uint32_t out) {
    for (uint32_t i = 0; i < 150; ++i) c.write8(out + i, 'q');
    c.write8(out + 150, 0);
    c.write32(kEditLineActive, 0);  // the edit ended
    return 1;
  });
  const uint32_t next = text_window(4);
  plant32(next, 0x77777777u);
  plant32(kActiveTextWindow, 3);
  EXPECT_EQ(handle(0x102), 2);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, text_window(3) + kWindowText), std::string(kWindowTextSize - 1, 'q'));
  EXPECT_EQ(ctx.read32(next), 0x77777777u);
  EXPECT_EQ(calls, (std::vector<std::string>{"cursor 1"}));
  // With no active window the text goes nowhere.
  plant32(kActiveTextWindow, static_cast<uint32_t>(-1));
  // An unchecked -1 would be used as a window index and land at this address, one record before
  // the first window, so the pattern has to survive.
  plant32(text_window(-1) + kWindowText, 0x55555555u);
  EXPECT_EQ(handle(0x102), 2);
  EXPECT_EQ(ctx.read32(text_window(-1) + kWindowText), 0x55555555u);
}

// Case 2 starts the text and raises kPrepEditFlag, case 3 appends, and cases 4 to 7 each run an
// action if the flag is up and the text equals the keyword. A try with "kb" does nothing and
// leaves the flag up, so typing can go on; a keyword that ran lowers the flag, and the next action
// needs the whole text again.
TEST_F(PrepScreen, KeywordsRunOnlyWhenTypedExactly) {
  key(2);  // start: "k"
  key(3);  // "kb"
  key(4);  // not yet the keyword
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ctx.read32(kPrepEditFlag), 1u);
  key(3);  // "kbb"
  key(5);
  EXPECT_EQ(calls, (std::vector<std::string>{"balance 0 500"}));
  EXPECT_EQ(ctx.read32(kPrepEditFlag), 0u);
  key(6);  // the flag is down: nothing
  EXPECT_EQ(calls.size(), 1u);

  struct Case {
    uint8_t slot;
    std::vector<std::string> calls;
  };
  // Case 7 moves on to the next mission: 79 becomes 80, and the new number is the one whose entry
  // is highlighted. SelectMissionCamera is not stood in here, so the logged position comes from
  // the function itself.
  plant32(kPrepMissionOption, 79);
  for (const Case& c : {Case{4, {"mark cells"}}, Case{6, {"training 0"}},
                        Case{7, {"camera -19072 98096 9088", "draw", "tiles 80"}}}) {
    calls.clear();
    key(2);
    key(3);
    key(3);
    key(c.slot);
    EXPECT_EQ(calls, c.calls) << int{c.slot};
  }
  EXPECT_EQ(ctx.read32(kPrepMissionOption), 80u);
}

TEST_F(PrepScreen, TheKeywordNeverGrowsPastItsTwelveBytes) {
  // A start and six appends would make 1 + 6 * 3 = 19 characters. The buffer takes 11 and a
  // terminator, so the fourth append is cut after its "a" and the later ones add nothing. The byte
  // planted behind the buffer must stay as it is, and the flag stays up although the text is full.
  plant_cstr(kPrepKeywordAppend, "abc");
  plant8(kPrepEditText + kPrepEditTextSize, 0x5a);
  key(2);
  for (int i = 0; i < 6; ++i) key(3);
  EXPECT_EQ(keyword(), "kabcabcabca");  // 11 characters and the terminator
  EXPECT_EQ(ctx.read8(kPrepEditText + kPrepEditTextSize), 0x5au);
  EXPECT_EQ(ctx.read32(kPrepEditFlag), 1u);
}

TEST_F(PrepScreen, MissionCamerasComeFromTheCameraTable) {
  plant_dwords(kPrepCameraTable, {0x45d159, 0x45d17d, 0x45d1a1, 0x45d1c5, 0x45d1e9, 0x45d20d, 0x45d231,
                                  0x45d255, 0x45d279, 0x45d29d, 0x45d2c1, 0x45d2e5, 0x45d309, 0x45d32d});
  // The byte index is n - 59, so the 71 bytes serve n from 59 to 129, and byte value 13 leads to
  // the default camera. With 59 and 129 given cases of their own, both ends of the range can be
  // told from 58 and 130, which fall outside and get the default. 100 is inside but has byte 13,
  // so it gets the default by way of the table.
  for (uint32_t i = 0; i < 71; ++i) plant8(kPrepCameraBytes + i, 13);
  plant8(kPrepCameraBytes + 0, 1);   // n = 59
  plant8(kPrepCameraBytes + 70, 12); // n = 129
  constexpr uint32_t kEye = 0x08002000u;
  struct Case {
    int32_t n;
    std::vector<int32_t> eye;
  };
  for (const Case& c : {Case{58, {-19072, 98096, 9088}}, Case{59, {79968, 140032, 19088}},
                        Case{129, {-3776, -4736, 14336}}, Case{130, {-19072, 98096, 9088}},
                        Case{100, {-19072, 98096, 9088}}, Case{-5, {-19072, 98096, 9088}}}) {
    // A stale step is planted for each case, since the function must clear it on the default path
    // as well as for a camera from the table.
    plant32(kPrepCameraStep, 7);
    EXPECT_EQ(call(SelectMissionCamera, c.n, kEye, kEye + 4, kEye + 8), 1);
    EXPECT_EQ((std::vector<int32_t>{ctx.read_i32(kEye), ctx.read_i32(kEye + 4), ctx.read_i32(kEye + 8)}), c.eye)
        << c.n;
    EXPECT_EQ(ctx.read32(kPrepCameraStep), 0u);
  }
}

// Puts the handler on the map page (6) with a cell under the pointer. Bytes 9 and 10 of the cell
// are its position, byte 11 its set number. The upper half of kPrepSelectedCellXY gets a pattern
// because a selection may write only the lower half.
class PrepMapClicks : public PrepScreen {
 protected:
  PrepMapClicks() {
    plant32(kPrepPage, 6);
    plant32(kPrepHoverCell, kScreenCell);
    plant8(kScreenCell + 9, 12);
    plant8(kScreenCell + 10, 34);
    plant8(kScreenCell + 11, 15);
    plant32(kPrepSelectedCellSet, static_cast<uint32_t>(-1));
    plant32(kPrepSelectedCellXY, 0xAABB0000u);
  }
};

TEST_F(PrepMapClicks, OnlyClicksInsideTheMapViewChooseASite) {
  // Each point lies on one edge with its other coordinate well inside, so each of the four limits
  // is tested alone. The edges do not belong to the view: x 584 and y 364 are refused, 583 and 363
  // are taken.
  for (auto [x, y] : {std::pair{64, 100}, std::pair{584, 100}, std::pair{300, 56}, std::pair{300, 364}}) {
    mouse_at(x, y);
    EXPECT_EQ(handle(0x201), 1) << x << " " << y;
  }
  EXPECT_TRUE(calls.empty());
  mouse_at(583, 363);
  EXPECT_EQ(handle(0x201), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"select 15"}));
  EXPECT_EQ(ctx.read32(kPrepSelectedCellSet), 15u);
  // 12 is 0x0C and 34 is 0x22: the first goes into the low byte, the second into the next, and the
  // upper half keeps its pattern.
  EXPECT_EQ(ctx.read32(kPrepSelectedCellXY), 0xAABB220Cu);
}

// The handler compares the cell's set with kPrepSelectedCellSet. First 15 differs from -1 and is
// selected, then 16 differs from 15 and is selected, and only the third press finds 16 again and
// asks for confirmation. Windows sends 0x203 (WM_LBUTTONDBLCLK) in place of a second 0x201, so a
// quick second click would be lost if it did not count as a press.
TEST_F(PrepMapClicks, ASecondClickOnTheChosenSetStartsIt) {
  mouse_at(300, 200);
  EXPECT_EQ(handle(0x201), 0);
  plant8(kScreenCell + 11, 16);  // another set in between re-selects
  EXPECT_EQ(handle(0x201), 0);
  EXPECT_EQ(handle(0x203), 1);  // the double click is a press too
  EXPECT_EQ(ctx.read_i32(kPrepScreenCode), -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"select 15", "select 16", "confirm"}));
  // A refused confirmation uses the click up but leaves the code at 0, so the player stays on the
  // screen with the set still chosen.
  confirm_result = 0;
  EXPECT_EQ(handle(0x201), 1);
  EXPECT_EQ(ctx.read_i32(kPrepScreenCode), 0);
  plant8(kScreenCell + 11, 0);  // no set at this cell
  calls.clear();
  EXPECT_EQ(handle(0x201), 1);
  EXPECT_TRUE(calls.empty());
}

// The press saves the pointer position and hides the cursor; each move is measured from that
// position, and the pointer is then put back there. From (300, 200) to (310, 190) the pointer goes
// 10 right and 10 up, which gives the view arguments 20 and 500 and asks for a map redraw. The
// release shows the cursor again.
TEST_F(PrepMapClicks, ARightDragTurnsTheMapCameraAndPutsThePointerBack) {
  mouse_at(300, 200);
  EXPECT_EQ(handle(0x204), 1);
  EXPECT_EQ(ctx.read8(kRightButton), 1u);
  EXPECT_EQ(calls, (std::vector<std::string>{"cursor 0"}));
  mouse_at(310, 190);
  calls.clear();
  EXPECT_EQ(handle(0x200), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"press 310 190", "restore"}));
  EXPECT_EQ(ctx.read_i32(kPrepMapViewArgA), 20);
  EXPECT_EQ(ctx.read_i32(kPrepMapViewArgB), 500);
  EXPECT_EQ(ctx.read32(kPrepMapRedraw), 1u);
  // The move the pointer's return causes is swallowed.
  calls.clear();
  EXPECT_EQ(handle(0x200), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(handle(0x205), 1);
  EXPECT_EQ(ctx.read8(kRightButton), 0u);
  EXPECT_EQ(calls, (std::vector<std::string>{"cursor 1"}));
  // Off the map page a right drag moves nothing.
  plant32(kPrepPage, 0);
  plant32(kPrepMapRedraw, 0);
  calls.clear();
  handle(0x204);
  handle(0x200);
  // These coordinates also confirm the return of the pointer: nobody planted the mouse again after
  // (310, 190), so (300, 200) can only come from the position saved at the press.
  EXPECT_EQ(calls, (std::vector<std::string>{"press 300 200"}));
  EXPECT_EQ(ctx.read32(kPrepMapRedraw), 0u);
}

// Code 4 is expected although ClosePrepDisplayPage answers 0. The double click (0x203) is left out
// here, unlike on the map page, where it counts as a press.
TEST_F(PrepScreen, TheDisplayPageClosesOnKeysSinglePressesAndRightPresses) {
  plant32(kPrepPage, 8);
  close_result = 0;
  for (uint32_t message : {0x100u, 0x102u, 0x201u, 0x204u}) {
    calls.clear();
    EXPECT_EQ(handle(message), 1);
    EXPECT_EQ(ctx.read32(kPrepScreenCode), 4u) << message;
    EXPECT_EQ(calls, (std::vector<std::string>{"close display page"}));
  }
  calls.clear();
  handle(0x203);
  EXPECT_EQ(ctx.read32(kPrepScreenCode), 0u);
  EXPECT_TRUE(calls.empty());
}

TEST_F(PrepScreen, TheDisplayPageClosesToTheMapOrWaitsForTheLobby) {
  plant32(kSleepSlot, 0x08400000u);
  // Sleep is called through its import slot, so the slot is pointed at a fake function. It takes
  // one argument and removes its four bytes from the stack itself, as stdcall requires; arg(1) is
  // the time in milliseconds.
  auto& sleep = fake(0x08400000u).pops(4);
  int32_t closed = 1;
  stand_in(SetViewFactor, [this](GuestContext&, uint32_t v) { return static_cast<uint32_t>(logged("view " + std::to_string(v))); });
  stand_in(CloseEngineDisplay, [&](GuestContext&) { return logged("close", closed); });
  stand_in(OpenPrepMapPage, [this](GuestContext&) { return logged("map page"); });
  stand_in(SetLobbyValue, [this](GuestContext&, int32_t v) { log("lobby " + std::to_string(v)); });
  plant32(kPrepMissionOption, 7);
  // call_original runs the real function, which the fixture has stood in for the handler tests.
  // Result 1 means that the map page was opened. The wait of 1000 comes only after the display has
  // really closed, as the next step shows with no wait at all.
  EXPECT_EQ(ClosePrepDisplayPage.call_original(ctx), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"view 0", "close", "map page"}));
  EXPECT_EQ(sleep.single().arg(1), 1000u);
  // A display that does not close keeps the page.
  calls.clear();
  sleep.forget_calls();
  closed = 0;
  EXPECT_EQ(ClosePrepDisplayPage.call_original(ctx), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"view 0", "close"}));
  EXPECT_EQ(sleep.count(), 0u);
  // Option 255 waits, then hands over to the lobby.
  calls.clear();
  plant32(kPrepMissionOption, 255);
  // The result is 0 as for a display that stays open, so a caller cannot tell the two apart by it.
  // The engine display is not touched on this path, and closed still being 0 has no effect.
  EXPECT_EQ(ClosePrepDisplayPage.call_original(ctx), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"lobby 1"}));
  EXPECT_EQ(sleep.single().arg(1), 4000u);
}

TEST_F(PrepScreen, ChoosingACellSetOpensItsWindowAndRedrawsTheMap) {
  stand_in(PlayMenuSound, [this](GuestContext&, int32_t n) { return logged("sound " + std::to_string(n)); });
  stand_in(RedrawMenuScreen, [this](GuestContext&) { return logged("redraw"); });
  plant32(kPrepMapRedraw, 0);
  plant32(kPrepMapViewArgA, 5);
  plant32(kPrepMapViewArgB, 6);
  // Only -1 is refused: -2 and 0 go through like any other number, so a check for negative or zero
  // sets would break this. Window 1 is closed before each round to make sure that this call opened
  // it.
  for (int32_t set_number : {-2, 0}) {
    calls.clear();
    CloseTextWindow(ctx, 1);
    EXPECT_EQ(SelectPrepCellSet.call_original(ctx, set_number), 1) << set_number;
    EXPECT_EQ(calls, (std::vector<std::string>{"sound 1", "redraw", "draw"})) << set_number;
    EXPECT_NE(IsTextWindowOpen(ctx, 1), 0);
    EXPECT_EQ(IsTextWindowOpen(ctx, 0), 0);
    EXPECT_EQ(ctx.read32(kPrepMapRedraw), 1u);
    EXPECT_EQ(ctx.read32(kPrepMapViewArgA), 0u);
    EXPECT_EQ(ctx.read32(kPrepMapViewArgB), 0u);
  }
  // -1 is no set.
  calls.clear();
  CloseTextWindow(ctx, 1);
  EXPECT_EQ(SelectPrepCellSet.call_original(ctx, -1), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(IsTextWindowOpen(ctx, 1), 0);
}

// Fixture for the entry. It starts with no data block held, the opposite of its base, and lets a
// test make one step fail: failing_bank names the text bank that does not load, menu_result 0
// fails the menu resources. The default -1 matches no bank, so the entry gets through.
class PrepEntry : public PrepScreen {
 protected:
  PrepEntry() {
    plant32(kPrepDataBlock, static_cast<uint32_t>(-1));
    stand_in(LoadTextBank, [this](GuestContext&, int32_t bank, uint32_t) {
      return logged("bank " + std::to_string(bank), bank == failing_bank ? 0 : 1);
    });
    stand_in(GetTurnCounter, [this](GuestContext&) { return turn; });
    stand_in(GetCurrentPlayer, [](GuestContext&) { return uint8_t{2}; });
    stand_in(GetLocalGamePlayer, [](GuestContext&) { return 1; });
    stand_in(SetCurrentPlayer, [this](GuestContext&, int32_t p) { return logged("player " + std::to_string(p)); });
    stand_in(RefreshPlayerMapState, named0("refresh"));
    stand_in(GetBankText, [](GuestContext&, int32_t) { return 0x08003000u; });
    stand_in(ShowFullScreenPicture, [](GuestContext&, uint32_t) { return 1; });
    stand_in(GetMusicState, [](GuestContext&) { return 1; });
    stand_in(StopMusic, named0("stop music"));
    stand_in(OpenCdDevice, [](GuestContext&) { return 1; });
    stand_in(SelectMusicTrack, [this](GuestContext& c, uint32_t track) {
      return logged("track " + recomp::read_guest_cstr(c, track));
    });
    stand_in(StartMusic, named0("start music"));
    stand_in(ResetMouseButtons, [](GuestContext&) {});
    stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
    stand_in(ReadFileToBlock, [](GuestContext& c, uint32_t, uint32_t out) {
      c.write32(out, kDataBlock);
      return 1;
    });
    stand_in(SetSequenceViewRect, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
    stand_in(SetSequenceBufferRect, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
    stand_in(GetMissionOptionB, [this](GuestContext&) { return option; });
    // The camera's start as the table's camera finds it; it moves the x.
    stand_in(SelectMissionCamera, [this](GuestContext& c, int32_t n, uint32_t x, uint32_t y, uint32_t z) {
      camera_start = {c.read_i32(x), c.read_i32(y), c.read_i32(z)};
      c.write32(x, 1234);
      return logged("mission camera " + std::to_string(n));
    });
    stand_in(CheckCellClassBand70, [](GuestContext&, int32_t) { return 17; });
    stand_in(SetClipRect, [this](GuestContext&, int32_t x, int32_t y, int32_t w, int32_t h) {
      clips.push_back({x, y, w, h});
    });
    stand_in(LoadMenuScreenResources, [this](GuestContext&, uint32_t) { return menu_result; });
    stand_in(SelectTextBank, [](GuestContext&, int32_t) { return 1; });
    stand_in(SetUpTextWindows, [](GuestContext&, uint32_t) { return 1; });
    stand_in(DismissEventMessage, [](GuestContext&) { return 0; });
    stand_in(OpenPrepDisplayPage, [this](GuestContext&, int32_t kind) {
      return logged("display page " + std::to_string(kind));
    });
    stand_in(OpenPrepMainPage, named0("main page"));
    // Stale bytes where the entry builds its texts.
    guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  }
  std::function<int32_t(GuestContext&)> named0(const char* name) {
    return [this, name](GuestContext&) { return logged(name); };
  }
  int32_t failing_bank = -1, menu_result = 1;
  uint8_t turn = 0;
  uint32_t option = 7;
  std::vector<int32_t> camera_start;
  std::vector<std::vector<int32_t>> clips;
};

TEST_F(PrepEntry, EveryWordOfTheScreenStartsAfresh) {
  const std::vector<std::pair<uint32_t, int32_t>> words = {
      {kPrepEditFlag, 0},          {kPrepRosterIndex, -1},      {kPrepClassChoice, 0},
      {kPrepOrderChoice, 0},       {kPrepRosterTop, 0},         {kPrepUnitPageMode, 1},
      {kPrepModelTurn, 0},         {kPrepAnimationOff, 0},      {kPrepAnimationSet, -1},
      {kPrepPurchaseCategory, 1},  {kPrepCameraTargetX, 56800}, {kPrepCameraTargetY, 56800},
      {kPrepCameraTargetZ, 0},     {kPrepCameraX, 1234},        {kPrepCameraY, 98112},
      {kPrepCameraZ, 9088},        {kPrepHoverCell, 0},         {kPrepSelectedCellSet, -1},
      {kPrepMapRedraw, 1},         {kPrepCameraStep, 0},        {kPrepCameraDelta, 0},
      {kPrepZoneCellCount, 17},    {kPrepMissionOption, 7},     {kPrepMessagePage, 0}};
  // Every word gets a pattern that none of the expected values equals, so one the entry forgets to
  // set fails the comparison. Add new screen words to the list above to have them covered too.
  for (const auto& [at, value] : words) plant32(at, 0x5a5a5a5au);
  EXPECT_EQ(call(EnterPrepScreen), 1);
  for (const auto& [at, value] : words) EXPECT_EQ(ctx.read_i32(at), value) << std::hex << at;
  EXPECT_EQ(camera_start, (std::vector<int32_t>{-19088, 98112, 9088}));
  EXPECT_EQ(clips, (std::vector<std::vector<int32_t>>{{0, 0, 640, 480}}));
}

TEST_F(PrepEntry, SetsTheScreenUpAndOpensTheFirstPageByGameMode) {
  plant_cstr(texts::kEmptyText, "");
  plant_cstr(kPrepEditText, "leftover");
  plant32(kPrepEditFlag, 1);
  EXPECT_EQ(call(EnterPrepScreen), 1);
  // Mode 1 opens the display page and leaves the music alone. Mode 3, below, changes the track
  // between the two text banks and opens the main page, without touching the saved player.
  EXPECT_EQ(calls, (std::vector<std::string>{"bank 0", "bank 1", "mission camera 57", "display page -1"}));
  EXPECT_EQ(keyword(), "");
  EXPECT_EQ(ctx.read32(kPrepEditFlag), 0u);
  EXPECT_EQ(ctx.read32(kPrepCameraX), 1234u);
  EXPECT_EQ(ctx.read_i32(kPrepCameraY), 98112);
  EXPECT_EQ(ctx.read32(kPrepCameraTargetX), 56800u);
  EXPECT_EQ(ctx.read32(kPrepMissionOption), 7u);
  EXPECT_EQ(ctx.read32(kPrepZoneCellCount), 17u);
  EXPECT_EQ(ctx.read_i32(kPrepSelectedCellSet), -1);
  EXPECT_EQ(ctx.read_i32(kPrepAnimationSet), -1);
  EXPECT_EQ(ctx.read32(kPrepDataBlock), kDataBlock);

  calls.clear();
  mode = 3;
  plant32(kPrepSavedPlayer, 9);
  plant_cstr(kPrepMusicText, "tune/A1");
  EXPECT_EQ(call(EnterPrepScreen), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"bank 0", "stop music", "track tune/A1", "start music", "bank 1",
                                             "mission camera 57", "main page"}));
  EXPECT_EQ(ctx.read32(kPrepSavedPlayer), 9u);
}

TEST_F(PrepEntry, TheMusicTrackNameIsAllEightBytesOfItsField) {
  // The name fills its field, with no terminator of its own (the byte after
  // it is not a zero either): all eight bytes are copied and ended.
  mode = 3;
  plant_cstr(kPrepMusicText, "tune/A07x");
  // Stale bytes where the track's name is put together: the last call's
  // return word among them, which a call from guest code leaves non-zero.
  stand_in(OpenCdDevice, [](GuestContext& c) {
    // The fill of 0x104 bytes starts 0x100 below the stack pointer, so its last four bytes cover
    // the return word itself. It runs just before the track name is built, after earlier calls
    // could have left zeros there.
    guest_fill(c, c.esp - 0x100, 0x5a, 0x104);
    return 1;
  });
  EXPECT_EQ(call(EnterPrepScreen), 1);
  EXPECT_EQ(calls.at(2), "track tune/A07");
}

// On turn 0 of a network game the current player (2) is saved before the local player (1) takes
// over, followed by a refresh of the map state. On turn 1 none of this happens: the planted 9
// stays, and the music comes straight after the first bank.
TEST_F(PrepEntry, TheFirstNetworkRoundIsPlayedByTheLocalPlayer) {
  mode = 2;
  EXPECT_EQ(call(EnterPrepScreen), 1);
  EXPECT_EQ(ctx.read32(kPrepSavedPlayer), 2u);
  EXPECT_EQ(calls[1], "player 1");
  EXPECT_EQ(calls[2], "refresh");
  calls.clear();
  turn = 1;
  plant32(kPrepSavedPlayer, 9);
  EXPECT_EQ(call(EnterPrepScreen), 1);
  EXPECT_EQ(ctx.read32(kPrepSavedPlayer), 9u);
  EXPECT_EQ(calls[1], "stop music");
}

// The block word is the sign that the screen is set up, so a second entry that fails must not
// reset it while its block is still held; the running screen would then count as failed. The word
// is checked against the block table, not just against -1.
TEST_F(PrepEntry, AScreenEnteredAgainWithoutLeavingKeepsWhatItHolds) {
  // Bank 0 is still loaded by the earlier entry, whose data block is held.
  failing_bank = 0;
  plant32(kPrepDataBlock, kDataBlock);
  EXPECT_EQ(call(EnterPrepScreen), 0);
  EXPECT_EQ(ctx.read32(kPrepDataBlock), kDataBlock);
  // A word naming a block no longer held counts as none.
  plant32(memory_block_entry(kDataBlock) + kBlockInUse, 0);
  EXPECT_EQ(call(EnterPrepScreen), 0);
  EXPECT_EQ(ctx.read_i32(kPrepDataBlock), -1);
}

TEST_F(PrepEntry, AScreenWhoseEntryFailedDrawsNothingAndCanOnlyBeLeft) {
  stand_in(LockScreen, [this](GuestContext&) { return static_cast<uint32_t>(logged("lock")); });
  stand_in(RedrawMenuScreen, named0("redraw menu"));
  stand_in(FreeMemBlock, [this](GuestContext&, int32_t n) { return logged("free block " + std::to_string(n)); });
  for (int step = 0; step < 3; ++step) {
    failing_bank = step < 2 ? step : -1;
    menu_result = step == 2 ? 0 : 1;
    calls.clear();
    EXPECT_EQ(call(EnterPrepScreen), 0) << step;
    if (step == 2) {
      EXPECT_EQ(calls.back(), "free block 6");
    }
    calls.clear();
    DrawPrepScreen.call_original(ctx);
    call(RedrawPrepScreen);
    EXPECT_TRUE(calls.empty()) << step;
    EXPECT_EQ(handle(0x200), 0);
    EXPECT_EQ(ctx.read32(kPrepScreenCode), 0u);
    // A key now leads out with code 4, where a screen that was set up would ignore this one, as
    // edit_code 0 means no action. A mouse move gets 0 and changes nothing.
    EXPECT_EQ(handle(0x100), 1);
    EXPECT_EQ(ctx.read32(kPrepScreenCode), 4u);
  }
}

}  // namespace
}  // namespace game::exe::test
