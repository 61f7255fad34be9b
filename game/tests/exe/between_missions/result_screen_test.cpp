// The mission result screen with its neighbours stood in for: which page it
// opens on, what the choices do through the game's tables, the animated
// picture's frames, the summary page's layout, and a screen whose entry
// failed.
#include "exe/between_missions/result_screen.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/palette.h"
#include "exe/display/pictures.h"
#include "exe/display/presentation.h"
#include "exe/display/primitives.h"
#include "exe/display/text_windows.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_targets.h"
#include "exe/units/units.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kResultScreen = 0x0A000000u;
constexpr uint32_t kResultCode = 0x08000000u;
constexpr uint32_t kResultSet = 0x09000000u;
constexpr uint32_t kResultColours = 0x09100000u;
constexpr uint32_t kResultRows = 0x09200000u;

class ResultScreen : public recomp::testkit::GuestTest {
 protected:
  ResultScreen() {
    // The game's code reaches user32's wsprintfA through this import slot, so the slot has to be
    // filled before a test draws a formatted number.
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    // Tables of code addresses the game branches through. The first belongs to the choices, the
    // second is indexed by the game mode less one, and the third by the player's status from 0.
    // Mode 4 therefore takes the second table's last entry.
    plant_dwords(kResultWindowTable, {0x45e95f, 0x45e986, 0x45e9cb, 0x45ea11});
    plant_dwords(kResultModeTable, {0x45dcee, 0x45ddd2, 0x45ddd2, 0x45dd12});
    plant_dwords(kResultStatusTable, {0x45dd31, 0x45dd48, 0x45dd5e, 0x45dd74, 0x45dd96, 0x45ddd2});
    auto record0 = [this](const char* name) {
      return [this, name](GuestContext&) { return logged(name); };
    };
    stand_in(OpenResultSecondPage, record0("second page"));
    stand_in(OpenResultPicturePage, record0("picture page"));
    stand_in(OpenResultSummaryPage, record0("summary page"));
    stand_in(RedrawResultScreen, record0("redraw"));
    stand_in(SwitchScreen, record0("SwitchScreen"));
    stand_in(SubtractStatsPairs, [this](GuestContext&) { log("SubtractStatsPairs"); });
    stand_in(SetCurrentPlayer, [this](GuestContext&, int32_t n) { return logged("player " + std::to_string(n)); });
    stand_in(CopyRoster, [this](GuestContext&, int32_t from, int32_t to) {
      return logged("CopyRoster " + std::to_string(from) + " " + std::to_string(to));
    });
    stand_in(RequestScreen, [this](GuestContext&, int32_t code) {
      log("RequestScreen " + std::to_string(code));
      return code;
    });
    stand_in(SetCursorKind, [](GuestContext&, uint8_t) { return 1; });
    // A fixed address for the mission record's text; a test that cares about the text plants it
    // there.
    stand_in(GetMissionRecordTextA, [](GuestContext&) { return 0x08002000u; });
    stand_in(GetGameMode, [this](GuestContext&) { return mode; });
  }
  void log(const std::string& line) { calls.push_back(line); }
  int32_t logged(const std::string& line) {
    log(line);
    return 1;
  }
  std::vector<std::string> calls;
  uint32_t mode = 1;
};

// The second and picture pages: no draw hook, no background, their page
// number in the page word and event variable A, the screen's menu script,
// then a redraw with the window under the mouse pressed; a failing script
// answers 0 and draws nothing.
class ResultPages : public recomp::testkit::GuestTest {
 protected:
  ResultPages() {
    stand_in(SetMenuRedrawCallback, [this](GuestContext&, uint32_t hook) { calls.push_back("hook " + std::to_string(hook)); });
    stand_in(LoadMenuBackground, [this](GuestContext&, uint32_t) { return calls.push_back("background"), 1; });
    stand_in(BuildDataPath, [this](GuestContext&, uint32_t dir, uint32_t name) {
      // A wrong argument turns into a question mark in the log, so the comparison of the whole
      // list also checks the arguments.
      calls.push_back("path " + std::to_string(dir) + (name == 0x4caee8 ? " script" : " ?"));
      return 0x08003000u;
    });
    stand_in(RunMenuScript, [this](GuestContext& c, uint32_t file) {
      // Both words are read while the script call is running, so the logged line proves that they
      // were set before it and not after.
      calls.push_back("script page " + std::to_string(c.read_i32(0x511978)) + " A " +
                      std::to_string(c.read_i32(0x50bf70)) + (file == 0x08003000u ? "" : " ?"));
      return script_ok;
    });
    stand_in(RedrawResultScreen, [this](GuestContext&) { return calls.push_back("redraw"), 1; });
    stand_in(GetMouseX, [](GuestContext&) { return 123; });
    stand_in(GetMouseY, [](GuestContext&) { return 45; });
    stand_in(PressMenuItem, [this](GuestContext&, int32_t x, int32_t y) {
      calls.push_back("press " + std::to_string(x) + "," + std::to_string(y));
      return 1;
    });
  }
  std::vector<std::string> calls;
  int32_t script_ok = 1;
};

TEST_F(ResultPages, TheSecondAndPicturePagesRunTheScriptOnTheirPage) {
  const struct {
    const char* name;
    uint32_t opener;
    int32_t page;
  } cases[] = {{"second", OpenResultSecondPage.address, 1}, {"picture", OpenResultPicturePage.address, 2}};
  for (const auto& c : cases) {
    // The failing run comes after the successful one, so the words planted below must be reset for
    // it, or the old page number would already be there.
    for (const int32_t ok : {1, 0}) {
      SCOPED_TRACE(std::string(c.name) + (ok ? " script ok" : " script failed"));
      calls.clear();
      script_ok = ok;
      // 9 is neither page's number, so an opener that left one of these words alone would show a 9
      // in the script line.
      plant32(0x511978, 9);
      plant32(0x50bf70, 9);
      // The opener is called by its address because the table of cases holds addresses. Its answer
      // equals the script's.
      EXPECT_EQ((call<recomp::Cdecl, int32_t()>(c.opener)), ok);
      const std::string page = std::to_string(c.page);
      std::vector<std::string> expected = {"hook 0", "path 5 script", "script page " + page + " A " + page};
      // Without these two the expected list ends at the script line, so a redraw or press after a
      // failure would be caught.
      if (ok) expected.insert(expected.end(), {"redraw", "press 123,45"});
      EXPECT_EQ(calls, expected);
    }
  }
}

// Compares the whole call log of the summary opener for modes 0 to 5 and, in mode 1, for statuses
// 0 to 6. The hook, the background, the script and windows 0 and 3 come first in all cases; what
// follows depends on the mode and, in mode 1, on the status.
TEST_F(ResultPages, TheSummaryPageShowsTheWindowsOfTheModeAndResult) {
  // The third entry differs from the one ResultScreen plants: it points mode 3 at the body that
  // status 0 uses. That is why the mode 3 case opens window 1 and closes window 2 without asking
  // for a status.
  plant_dwords(kResultModeTable, {0x45dcee, 0x45ddd2, 0x45dd31, 0x45dd12});
  plant_dwords(kResultStatusTable, {0x45dd31, 0x45dd48, 0x45dd5e, 0x45dd74, 0x45dd96, 0x45ddd2});
  uint32_t mode = 1;
  int32_t status = 0;
  stand_in(GetGameMode, [&](GuestContext&) { return mode; });
  stand_in(GetPlayerStatus, [&](GuestContext&, int32_t n) {
    calls.push_back("status of " + std::to_string(n));
    return status;
  });
  stand_in(OpenTextWindow, [this](GuestContext&, int32_t n) { calls.push_back("open " + std::to_string(n)); });
  stand_in(CloseTextWindow, [this](GuestContext&, int32_t n) { calls.push_back("close " + std::to_string(n)); });
  stand_in(SetMenuItemValue, [this](GuestContext&, int32_t n, int32_t v) {
    return calls.push_back("value " + std::to_string(n) + " " + std::to_string(v)), 1;
  });
  stand_in(ClearMenuItemFlag, [this](GuestContext&, int32_t n) {
    return calls.push_back("clear flag " + std::to_string(n)), 1;
  });
  using Calls = std::vector<std::string>;
  const Calls redraw = {"redraw", "press 123,45"};
  // Takes the first list by value and hands back the extended copy, so the shared redraw list
  // stays as it is for the next case.
  const auto join = [](Calls a, const Calls& b) { return a.insert(a.end(), b.begin(), b.end()), a; };
  struct Case {
    uint32_t mode;
    int32_t status, result;
    Calls tail;  // after the script and windows 0 and 3
  } cases[] = {
      {1, 0, 0, {"open 3", "status of 0", "open 1", "close 2"}},
      {1, 1, 1, join({"open 3", "status of 0", "open 1", "close 2"}, redraw)},
      {1, 2, 1, join({"open 3", "status of 0", "close 1", "open 2"}, redraw)},
      {1, 3, 1, join({"open 3", "status of 0", "value 2 15", "close 1", "close 2"}, redraw)},
      {1, 4, 1, join({"open 3", "status of 0", "clear flag 2", "close 1", "close 2"}, redraw)},
      {1, 5, 1, join({"open 3", "status of 0"}, redraw)},
      {1, 6, 1, join({"open 3", "status of 0"}, redraw)},  // beyond the table: the windows as the script left them
      {2, 0, 1, redraw},
      {3, 0, 0, {"open 1", "close 2"}},
      {4, 0, 0, {}},  // reported, no redraw
      {0, 0, 1, redraw},
      {5, 0, 1, redraw},
  };
  // Status 3, traced: the common part closes window 3, the mode 1 body opens it again and asks for
  // player 0's status, entry 3 of the status table sets item 2 to 15 and closes windows 1 and 2,
  // and the redraw and press follow. Status 0 moves the same windows as status 1 but answers 0 and
  // ends without a redraw.
  for (const Case& c : cases) {
    mode = c.mode;
    status = c.status;
    calls.clear();
    EXPECT_EQ(call(OpenResultSummaryPage), c.result) << "mode " << c.mode << " status " << c.status;
    const Calls expected = join({"hook " + std::to_string(DrawResultText.address), "background", "path 5 script",
                                 "script page 0 A 0", "open 0", "close 3"},
                                c.tail);
    EXPECT_EQ(calls, expected) << "mode " << c.mode << " status " << c.status;
  }
  // A failed script opens no window.
  script_ok = 0;
  calls.clear();
  EXPECT_EQ(call(OpenResultSummaryPage), 0);
  // The log ends at the script line, so windows 0 and 3, which come straight after it on success,
  // were left alone.
  EXPECT_EQ(calls.back(), "script page 0 A 0");
}

// Checks the answer, the code word and the effects of FinishResultScreen together. An answer of -1
// does not by itself mean that a code was set: going back to the summary page from page 1 or 2
// answers -1 with code 0, while leaving gives -1 with 4 or 16. A caller has to look at both.
TEST_F(ResultScreen, ChoicesFollowTheGamesWindowTable) {
  struct Case {
    int32_t page, window;
    uint32_t mode;
    int32_t result;
    uint32_t code;
    std::vector<std::string> calls;
  };
  // Window 0 on page 0 depends on the mode: mode 1 opens the second page, mode 2 answers -1 with
  // code 4. Window 4 lies beyond the window table's four entries and page 3 is no page of this
  // screen; both answer 0 and do nothing.
  const std::vector<Case> cases = {
      {0, 0, 1, 1, 0, {"second page"}},
      {0, 0, 2, -1, 4, {}},
      {0, 1, 1, -1, 16, {"player 0"}},
      {0, 2, 3, -1, 16, {"player 0", "CopyRoster 1 0", "SubtractStatsPairs"}},
      {0, 3, 1, 1, 0, {"redraw", "redraw", "RequestScreen 11", "SwitchScreen"}},
      {0, 4, 1, 0, 0, {}},
      {1, 0, 1, -1, 4, {}},
      {1, 1, 1, -1, 0, {"summary page"}},
      {1, 2, 1, -1, 16, {"player 0", "CopyRoster 1 0", "SubtractStatsPairs"}},
      {2, 0, 1, -1, 0, {"summary page"}},
      {3, 1, 1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    mode = c.mode;
    plant32(kResultPage, static_cast<uint32_t>(c.page));
    // Cleared for each case, so an expected code of 0 means that the call wrote none.
    plant32(kResultCode, 0);
    // An old value that must still not be 0 beforehand, or the check that window 3 of page 0
    // resets the save kind would prove nothing.
    plant32(kSaveKind, 7);
    EXPECT_EQ(call(FinishResultScreen, c.window, kResultCode), c.result) << c.page << " " << c.window;
    EXPECT_EQ(ctx.read32(kResultCode), c.code) << c.page << " " << c.window;
    EXPECT_EQ(calls, c.calls) << c.page << " " << c.window;
    if (c.window == 3 && c.page == 0) {
      EXPECT_EQ(ctx.read32(kSaveKind), 0u);
    }
  }
}

// Window 1 on page 0 copies the mission record's text into the file name buffer. The test gives it
// a text that is longer than the buffer and looks at both the copy and the byte behind it.
TEST_F(ResultScreen, TheNextMissionsNameStaysInsideTheFileNameBuffer) {
  plant_cstr(0x08002000u, std::string(400, 'm'));
  // A marker in the first byte after the buffer. A copy that ran over would replace it with an 'm'
  // or a zero.
  plant8(kMissionFileName + kMissionFileNameSize, 0x5A);
  plant32(kResultPage, 0);
  EXPECT_EQ(call(FinishResultScreen, 1, kResultCode), -1);
  // 400 characters are cut to 260 and the string ends there, so its terminator also lies in front
  // of the marker.
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kMissionFileName), std::string(260, 'm'));
  EXPECT_EQ(ctx.read8(kMissionFileName + kMissionFileNameSize), 0x5Au);
}

// Adds what DrawResultScreen needs for the picture page: three memory blocks, a screen to lock and
// a frame size. Blitted frames and their positions go into shown and places in drawing order,
// while the background and the final present go into the call list.
class ResultFrame : public ResultScreen {
 protected:
  ResultFrame() {
    // A picture is reached in two steps: this word holds a block number, and that block's entry
    // holds the data address. The entry also has to be marked in use. The numbers 3, 4 and 5 are
    // free choices but must differ, since each names its own block.
    plant32(kResultRowPicture, 3);
    plant32(memory_block_entry(3) + kBlockInUse, 1);
    plant32(memory_block_entry(3) + kBlockData, kResultRows);
    plant32(kResultAnimationSet, 4);
    plant32(memory_block_entry(4) + kBlockInUse, 1);
    plant32(memory_block_entry(4) + kBlockData, kResultSet);
    plant32(kResultAnimationPalette, 5);
    plant32(memory_block_entry(5) + kBlockInUse, 1);
    plant32(memory_block_entry(5) + kBlockData, kResultColours);
    // Page 2 is the picture page; on page 0 the animation is left out.
    plant32(kResultPage, 2);
    stand_in(LockScreen, [](GuestContext&) { return kResultScreen; });
    stand_in(UnlockScreen, [](GuestContext&) { return 1; });
    stand_in(GetScreenPitch, [](GuestContext&) { return 1280; });
    stand_in(SetMenuScreenTarget, [](GuestContext&, uint32_t) {});
    stand_in(ShowMenuBackground, [this](GuestContext&) { return logged("background"); });
    stand_in(SetBlitPalette, [](GuestContext&, uint32_t p) { return p; });
    stand_in(SetClipRect, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
    // The frame count and, below, the width and height come from members read at each draw, so a
    // test can change the picture between two draws.
    stand_in(GetPictureWord1, [this](GuestContext&, uint32_t) { return frames; });
    stand_in(GetPictureFrameWidth, [this](GuestContext&, int32_t, uint32_t) { return width; });
    stand_in(GetPictureFrameHeight, [this](GuestContext&, int32_t, uint32_t) { return height; });
    stand_in(BlitClippedVariant, [this](GuestContext&, uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch,
                                        int32_t x, int32_t y, uint32_t key) {
      // The set, target, pitch and key are the same for all blits, so they are checked here and
      // the tests compare just the frame numbers and places.
      EXPECT_EQ(set, kResultSet);
      EXPECT_EQ(dest, kResultScreen);
      EXPECT_EQ(pitch, 1280);
      EXPECT_EQ(key, 255u);
      shown.push_back(static_cast<int32_t>(frame));
      places.push_back({x, y});
      return 1;
    });
    stand_in(DrawOptionsPanel, [](GuestContext&, uint32_t, int32_t) {});
    stand_in(DrawOptionsHint, [](GuestContext&, uint32_t, int32_t, int32_t) {});
    stand_in(GetFont, [](GuestContext&, int32_t) { return 0; });
    stand_in(SetCursorTarget, [](GuestContext&, uint32_t, int32_t) { return 1; });
    stand_in(DrawCursor, [](GuestContext&) { return 1; });
    stand_in(PresentFrame, [this](GuestContext&, uint32_t, uint32_t) { return logged("present"); });
  }
  uint32_t frames = 5;
  int32_t width = 100, height = 60;
  std::vector<int32_t> shown;
  std::vector<std::pair<int32_t, int32_t>> places;
};

TEST_F(ResultFrame, EachPictureShowsForTwoFramesCentredOnItsPoint) {
  // Draw i shows picture (i / 2) % 5: draws 8 and 9 show the last picture, number 4, and draws 10
  // and 11 start again at 0.
  for (int i = 0; i < 12; ++i) call(DrawResultScreen);
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0}));
  // Half the size is taken off the point 320,180: 320 - 100 / 2 = 270 and 180 - 60 / 2 = 150.
  EXPECT_EQ(places[0], (std::pair<int32_t, int32_t>{270, 150}));
  // A frame larger than the screen is placed off its edges; the blitter's
  // clip rectangle keeps it on the screen.
  places.clear();
  // Odd sizes are halved downwards: 320 - 1001 / 2 = 320 - 500 = -180, and with the height 180 -
  // 801 / 2 = 180 - 400 = -220.
  width = 1001;
  height = 801;
  call(DrawResultScreen);
  EXPECT_EQ(places[0], (std::pair<int32_t, int32_t>{-180, -220}));
}

// A refused lock gives no screen: nothing is drawn or presented, the lock's
// flag is given back and the animation does not move.
TEST_F(ResultFrame, ARefusedLockDrawsNothing) {
  stand_in(LockScreen, [](GuestContext&) { return 0u; });
  int unlocks = 0;
  // Counts the calls, so that a missing unlock and a second one both fail the check for exactly 1.
  stand_in(UnlockScreen, [&unlocks](GuestContext&) { return ++unlocks; });
  call(DrawResultScreen);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(unlocks, 1);
  // With the tick still at 0, the next draw that gets a screen begins at the first picture.
  EXPECT_EQ(ctx.read32(kResultAnimationTick), 0u);
}

TEST_F(ResultFrame, NoFramesNoColoursOrAnotherPageDrawNoPicture) {
  // One draw for each of three reasons to leave the picture out: a set without frames, which gives
  // the animation nothing to cycle through, no palette block, and a page other than 2. The rest of
  // the frame is drawn in each case, hence the three presents at the end.
  frames = 0;
  call(DrawResultScreen);
  frames = 5;
  // -1 in a block word means that there is no block.
  plant32(kResultAnimationPalette, static_cast<uint32_t>(-1));
  call(DrawResultScreen);
  // Put back first, so that in the third draw the page is the only reason left.
  plant32(kResultAnimationPalette, 5);
  plant32(kResultPage, 0);
  call(DrawResultScreen);
  EXPECT_TRUE(shown.empty());
  // A draw without a picture does not count as a step of the animation.
  EXPECT_EQ(ctx.read32(kResultAnimationTick), 0u);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "present"), 3);
}

// Sends window messages through ResultScreenHandler. The display, options and music handlers are
// asked first and answer 0 here, which lets the message through to the screen itself. A key then
// takes three steps: it is mapped to an edit code, the byte table turns the code into an index,
// and the address table turns the index into a body.
TEST_F(ResultFrame, KeysAndTheMouseFollowTheGamesKeyTable) {
  stand_in(HandleDisplayMessage, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(HandleOptionsPanel, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(OnMusicNotify, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  // The key's edit code is its wParam; a character's is wParam - 0x40.
  stand_in(MapKeyToEditCode, [](GuestContext& c, int32_t key, uint32_t, uint32_t out) {
    c.write8(out, static_cast<uint8_t>(key));
    return 1;
  });
  stand_in(MapCharToEditCode, [](GuestContext& c, int32_t ch, uint32_t, uint32_t out) {
    c.write8(out, static_cast<uint8_t>(ch - 0x40));
    return 1;
  });
  stand_in(FocusPreviousTextWindow, [this](GuestContext&) { return logged("previous"); });
  stand_in(FocusNextTextWindow, [this](GuestContext&) { return logged("next"); });
  stand_in(PlayMenuSound, [this](GuestContext&, int32_t n) { return logged("sound " + std::to_string(n)); });
  // Window 2 has the focus, so the choice and the redraw have to name window 2.
  stand_in(GetActiveTextWindow, [](GuestContext&) { return 2; });
  stand_in(DrawMenuWindowsToBackground, [this](GuestContext&, int32_t n) { return logged("draw " + std::to_string(n)); });
  stand_in(FinishResultScreen, [this](GuestContext& c, int32_t window, uint32_t code) {
    // The handler passes on the code pointer it was given, so the 16 written here has to arrive at
    // the handler's own caller.
    c.write32(code, 16);
    return logged("finish " + std::to_string(window));
  });
  stand_in(ReadMousePosition, [this](GuestContext&) { log("read mouse"); });
  stand_in(SaveMousePosition, [this](GuestContext&) { log("save mouse"); });
  // Differs from the position used for ResultPages; the logged press must carry 300,200 after the
  // mouse has been read.
  stand_in(GetMouseX, [](GuestContext&) { return 300; });
  stand_in(GetMouseY, [](GuestContext&) { return 200; });
  stand_in(PressMenuItem, [this](GuestContext&, int32_t x, int32_t y) {
    return logged("press " + std::to_string(x) + "," + std::to_string(y));
  });
  stand_in(SetLeftButton, [this](GuestContext&, uint8_t state) -> uint8_t {
    log("left " + std::to_string(state));
    return 0;
  });
  // Edit codes 0..5 lead to the six bodies in table order, 6..10 to the last,
  // 11 (the last code of the table) to the first; the byte after the table too.
  plant_dwords(kResultKeyTable, {0x45dae2, 0x45daf6, 0x45dafd, 0x45db24, 0x45da62, 0x45dc30});
  // Code 12 is one past the codes 0 to 11. Its byte is planted as 0, which would lead to the
  // leaving body and code 4, so a handler that read past the table would fail the case for 12,
  // where code 0 is expected.
  for (uint32_t e = 0; e < 13; ++e) plant8(kResultKeyBytes + e, static_cast<uint8_t>(e < 6 ? e : e < 11 ? 5 : 0));
  using Calls = std::vector<std::string>;
  struct Case {
    uint32_t message, wparam;
    int32_t handled;
    uint32_t code;
    Calls calls;
  } cases[] = {
      {0x100, 0, 1, 4, {}},
      {0x100, 1, 1, 0, {"previous", "sound 0", "draw 2"}},
      {0x102, 0x42, 1, 0, {"next", "sound 0", "draw 2"}},
      {0x100, 3, 1, 16, {"sound 1", "finish 2"}},
      {0x100, 4, 0, 0, {}},
      {0x100, 10, 1, 0, {}},
      {0x100, 11, 1, 4, {}},
      {0x100, 12, 1, 0, {}},  // past the table
      {0x200, 0, 1, 0, {"read mouse", "press 300,200"}},
      {0x201, 0, 1, 16, {"left 1", "save mouse", "sound 1", "finish 2"}},
      {0x203, 0, 1, 16, {"left 1", "save mouse", "sound 1", "finish 2"}},
      {0x202, 0, 1, 0, {"left 0"}},
      {0x204, 0, 0, 0, {}},
  };
  // The character 0x42 becomes edit code 0x42 - 0x40 = 2 and moves to the next window just as key
  // 2 would. A left press and a double click save the mouse position and then make the same choice
  // as edit code 3, while a release records the button state and nothing more.
  for (const Case& c : cases) {
    calls.clear();
    plant32(kResultCode, 0);
    EXPECT_EQ(call(ResultScreenHandler, c.message, kResultCode, c.wparam, 0u), c.handled)
        << std::hex << c.message << " " << c.wparam;
    EXPECT_EQ(ctx.read32(kResultCode), c.code) << std::hex << c.message << " " << c.wparam;
    EXPECT_EQ(calls, c.calls) << std::hex << c.message << " " << c.wparam;
  }
  // The shared drawing body on its own.
  plant32(kResultKeyTable + 4 * 5, 0x45db02);
  calls.clear();
  EXPECT_EQ(call(ResultScreenHandler, 0x100u, kResultCode, 5u, 0u), 1);
  EXPECT_EQ(calls, (Calls{"sound 0", "draw 2"}));
}

// Message 0x20 is finished here: it sets cursor 0 and answers 1. Message 0x47 answers 0 in both
// cases; in a window it first updates the origin and then redraws, in that order, and on a full
// screen it does neither.
TEST_F(ResultFrame, TheCursorAndWindowMovesAreAnsweredBeforeTheKeys) {
  stand_in(HandleDisplayMessage, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(HandleOptionsPanel, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(OnMusicNotify, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(ApplySystemCursor, [this](GuestContext&, uint8_t n) { return static_cast<uint32_t>(logged("cursor " + std::to_string(n))); });
  stand_in(UpdateWindowOrigin, [this](GuestContext&) { log("origin"); });
  struct Case {
    uint32_t message, full_screen;
    int32_t handled;
    std::vector<std::string> calls;
  } cases[] = {
      {0x20, 0, 1, {"cursor 0"}},
      {0x47, 0, 0, {"origin", "redraw"}},
      {0x47, 1, 0, {}},
  };
  for (const Case& c : cases) {
    // Planted for each case, since the two 0x47 cases differ in this flag alone.
    plant32(kFullScreenFlag, c.full_screen);
    calls.clear();
    EXPECT_EQ(call(ResultScreenHandler, c.message, kResultCode, 0u, 0u), c.handled) << std::hex << c.message;
    EXPECT_EQ(calls, c.calls) << std::hex << c.message << " " << c.full_screen;
  }
}

// The failure has to be remembered between calls: EnterResultScreen runs once, and the drawing and
// the handler called later in the same test both act on its outcome.
TEST_F(ResultFrame, AScreenWhoseEntryFailedDrawsNothingAndCanOnlyBeLeft) {
  // A text bank that does not load is enough to make the entry answer 0.
  stand_in(LoadTextBank, [](GuestContext&, int32_t, uint32_t) { return 0; });
  EXPECT_EQ(call(EnterResultScreen), 0);
  call(DrawResultScreen);
  // Neither the background nor the present may appear, so no half-built screen reaches the
  // display.
  EXPECT_TRUE(calls.empty());
  stand_in(HandleDisplayMessage, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(HandleOptionsPanel, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(OnMusicNotify, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  // A key, a character, a left press or a double click leaves; nothing else does.
  struct Case {
    uint32_t message;
    int32_t handled;
    uint32_t code;
  };
  // Code 4 is also what edit code 0 gives on a working screen, so the caller sees the same way
  // out. The other messages have to answer 0 and leave the code word at 0.
  for (const Case& c : {Case{0x100, 1, 4}, Case{0x102, 1, 4}, Case{0x201, 1, 4}, Case{0x203, 1, 4},
                        Case{0x200, 0, 0}, Case{0x101, 0, 0}, Case{0x202, 0, 0}, Case{0x204, 0, 0},
                        Case{0x205, 0, 0}}) {
    plant32(kResultCode, 0);
    EXPECT_EQ(call(ResultScreenHandler, c.message, kResultCode, 0u, 0u), c.handled) << std::hex << c.message;
    EXPECT_EQ(ctx.read32(kResultCode), c.code) << std::hex << c.message;
  }
}

// Every edit code 0 to 11 through the game's two key tables to its body, and
// a code past them; a character takes the same way as a key.
TEST_F(ResultFrame, EveryEditCodeReachesItsKeyBody) {
  // The second half runs backwards, so from code 6 on the byte differs from the code. Code 8 has
  // byte 3 and makes the choice, code 10 has byte 1 and moves to the previous window. A handler
  // that used the edit code as the index itself would pass for 0 to 5 and fail after that.
  plant_bytes(kResultKeyBytes, {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0});
  plant_dwords(kResultKeyTable, {0x45dae2, 0x45daf6, 0x45dafd, 0x45db24, 0x45da62, 0x45dc30});
  stand_in(HandleDisplayMessage, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(HandleOptionsPanel, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(OnMusicNotify, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(MapKeyToEditCode, [](GuestContext& c, int32_t key, uint32_t, uint32_t out) {
    c.write8(out, static_cast<uint8_t>(key));
    return 1;
  });
  stand_in(MapCharToEditCode, [](GuestContext& c, int32_t ch, uint32_t, uint32_t out) {
    // Counting from 'a' keeps a character's wParam apart from its edit code: 'a' + 2 gives code 2,
    // the next window.
    c.write8(out, static_cast<uint8_t>(ch - 'a'));
    return 1;
  });
  stand_in(FocusPreviousTextWindow, [this](GuestContext&) { return logged("previous"); });
  stand_in(FocusNextTextWindow, [this](GuestContext&) { return logged("next"); });
  stand_in(PlayMenuSound, [this](GuestContext&, int32_t n) { return logged("sound " + std::to_string(n)); });
  stand_in(GetActiveTextWindow, [](GuestContext&) { return 2; });
  stand_in(DrawMenuWindowsToBackground, [this](GuestContext&, int32_t w) { return logged("draw " + std::to_string(w)); });
  stand_in(FinishResultScreen, [this](GuestContext& c, int32_t w, uint32_t local) {
    c.write32(local, 6);
    return logged("finish " + std::to_string(w));
  });
  const std::vector<std::string> focus_previous = {"previous", "sound 0", "draw 2"},
                                 focus_next = {"next", "sound 0", "draw 2"}, choose = {"sound 1", "finish 2"};
  struct Case {
    uint32_t message, wparam;
    int32_t result;
    uint32_t code;
    std::vector<std::string> calls;
  } cases[] = {
      {0x100, 0, 1, 4, {}},
      {0x100, 1, 1, 0, focus_previous},
      {0x100, 2, 1, 0, focus_next},
      {0x100, 3, 1, 6, choose},
      {0x100, 4, 0, 0, {}},  // reported: the handler answers 0
      {0x100, 5, 1, 0, {}},
      {0x100, 8, 1, 6, choose},
      {0x100, 10, 1, 0, focus_previous},
      {0x100, 11, 1, 4, {}},  // the last code
      {0x100, 12, 1, 0, {}},  // past the table: swallowed
      {0x102, 'a' + 2, 1, 0, focus_next},
  };
  // The code word and the call list are reset for each case, so a case expecting neither a code
  // nor a call cannot pass on what the previous one left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wparam);
    calls.clear();
    plant32(kResultCode, 0);
    EXPECT_EQ(call(ResultScreenHandler, c.message, kResultCode, c.wparam, 0u), c.result);
    EXPECT_EQ(ctx.read32(kResultCode), c.code);
    EXPECT_EQ(calls, c.calls);
  }
}

// Lets EnterResultScreen run through to the end. Loads and palettes answer success without a log
// line, while the steps whose order the tests compare log themselves. By default mission value 11
// is 0, no music plays and the CD does not open; a test changes one of these to reach another
// branch.
class ResultEntry : public ResultScreen {
 protected:
  ResultEntry() {
    stand_in(LoadTextBank, [](GuestContext&, int32_t, uint32_t) { return 1; });
    stand_in(GetBankText, [](GuestContext&, int32_t) { return 0x08003000u; });
    stand_in(ShowFullScreenPicture, [](GuestContext&, uint32_t) { return 1; });
    stand_in(CollectTopUnits, [this](GuestContext&) { log("CollectTopUnits"); });
    stand_in(GatherRosterUnits, [this](GuestContext&, int32_t) { return logged("GatherRosterUnits"); });
    stand_in(AwardMissionResults, [this](GuestContext&) { return logged("AwardMissionResults"); });
    stand_in(LoadMenuScreenResources, [](GuestContext&, uint32_t) { return 1; });
    stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
    stand_in(GetPathEntry, [](GuestContext&, uint32_t) { return 0x08004000u; });
    stand_in(ReadFileToBlock, [](GuestContext& c, uint32_t, uint32_t out) {
      // The block number comes back through the out pointer; the return value just reports
      // success.
      c.write32(out, 6);
      return 1;
    });
    stand_in(SetUpTextWindows, [this](GuestContext&, uint32_t) { return logged("SetUpTextWindows"); });
    stand_in(LoadBitmapPalette, [](GuestContext&, uint32_t, uint32_t, int32_t, int32_t) { return 1; });
    stand_in(BuildPalette16, [](GuestContext&, uint32_t, uint32_t, int32_t) { return 1; });
    stand_in(IsRgb565, [](GuestContext&) { return 1; });
    // Mission value 11 decides between the picture and the summary page. The other values read as
    // 0 and so add nothing of their own.
    stand_in(GetMissionValue, [this](GuestContext&, uint32_t n) { return n == 11 ? value11 : 0; });
    stand_in(EndMission, [this](GuestContext&) { return logged("EndMission"); });
    stand_in(GetMusicState, [](GuestContext&) { return 0; });
    stand_in(OpenCdDevice, [](GuestContext&) { return 0; });
    stand_in(ResetMouseButtons, [this](GuestContext&) { log("ResetMouseButtons"); });
  }
  int32_t value11 = 0;
};

// CollectTopUnits fills two places. For each it takes an id, stores it, and either copies that
// unit's record or marks the place as not in use. It also clears the display state of the units in
// the table.
TEST_F(ResultScreen, TheTopUnitsAreCopiedOrMarkedMissing) {
  constexpr uint32_t kTable = 0x09800000u;
  plant32(kUnitTableBase, kTable);
  // The loop includes the record just behind the last slot. Its 7 has to survive, while the 7 of
  // unit 199 has to become 0.
  for (uint32_t id = 0; id <= kUnitSlotCount; ++id) plant8(kTable + kUnitRecordSize * id + kUnitDisplayState, 7);
  plant8(kTable + kUnitRecordSize * 5 + kUnitInUse, 1);
  plant_cstr(kTable + kUnitRecordSize * 5 + kUnitName, "BEST");
  std::vector<uint16_t> ids = {5, kNoUnitId};
  stand_in(TakeNextUnitByByte83, [&](GuestContext&, uint32_t) {
    const uint16_t id = ids.front();
    ids.erase(ids.begin());
    return id;
  });
  // Units other than 5 have no record, which the 0 reports.
  stand_in(GetUnit, [](GuestContext&, uint32_t id) { return id == 5 ? kTable + kUnitRecordSize * 5 : 0u; });
  // The second place starts out as in use, so it can read as empty afterwards only if the run
  // itself cleared it.
  plant8(kTopUnitTable + kUnitRecordSize + kUnitInUse, 1);
  call(CollectTopUnits);
  EXPECT_EQ(ctx.read16(kResultTopUnitIds), 5u);
  EXPECT_EQ(ctx.read16(kResultTopUnitIds + 2), kNoUnitId);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kTopUnitTable + kUnitName), "BEST");
  EXPECT_EQ(ctx.read8(kTopUnitTable + kUnitRecordSize + kUnitInUse), 0u) << "the second place is empty";
  EXPECT_EQ(ctx.read8(kTable + kUnitRecordSize * 199 + kUnitDisplayState), 0u);
  EXPECT_EQ(ctx.read8(kTable + kUnitRecordSize * kUnitSlotCount + kUnitDisplayState), 7u) << "no unit past the table";

  // None found, or an id without a record: both places read as empty.
  ids = {9, kNoUnitId};
  plant8(kUnitInUse, 1);  // what a copy from address 0 would take
  call(CollectTopUnits);
  // The id is stored as taken although no record belongs to it. Whoever reads the places therefore
  // has to go by the in-use byte and not by the id.
  EXPECT_EQ(ctx.read16(kResultTopUnitIds), 9u);
  EXPECT_EQ(ctx.read8(kTopUnitTable + kUnitInUse), 0u);
  EXPECT_EQ(ctx.read8(kTopUnitTable + kUnitRecordSize + kUnitInUse), 0u);
}

// Mode 1 gathers the roster and takes the picture page when mission value 11 is not 0. Mode 2 does
// neither, even with the value 3.
TEST_F(ResultEntry, OpensOnThePicturePageOnlyForAOnePlayerGameWithAnAward) {
  struct Case {
    uint32_t mode;
    int32_t value11;
    const char* page;
    bool roster;
  };
  for (const Case& c : {Case{1, 0, "summary page", true}, Case{1, 3, "picture page", true},
                        Case{2, 3, "summary page", false}}) {
    calls.clear();
    mode = c.mode;
    value11 = c.value11;
    ASSERT_EQ(call(EnterResultScreen), 1);
    // The comparison also fixes the order: the top units are collected before the results are
    // awarded, and the page is opened before the mission is ended. A step moved across another
    // fails here.
    std::vector<std::string> expected = {"CollectTopUnits"};
    if (c.roster) expected.push_back("GatherRosterUnits");
    expected.insert(expected.end(), {"AwardMissionResults", "SetUpTextWindows", c.page, "EndMission",
                                     "ResetMouseButtons"});
    EXPECT_EQ(calls, expected) << c.mode << " " << c.value11;
  }
}

TEST_F(ResultEntry, TheMusicStopsWhilePlayingAndTheScreensTracksStartWhenTheCdOpens) {
  // The entry code takes its track list from this address, so the text has to be planted exactly
  // there. The log shows that it is passed on unchanged.
  plant_bytes(0x4cae2c, {'7', ',', '8', ',', '9', 0});  // the screen's track list
  int32_t music = 0, cd = 0;
  stand_in(GetMusicState, [&](GuestContext&) { return music; });
  stand_in(OpenCdDevice, [&](GuestContext&) { return cd; });
  stand_in(StopMusic, [this](GuestContext&) { return logged("StopMusic"); });
  stand_in(SelectMusicTrack, [this](GuestContext& c, uint32_t text) {
    return logged("SelectMusicTrack " + recomp::read_guest_bytes_until_nul(c, text, 16));
  });
  stand_in(StartMusic, [this](GuestContext&) { return logged("StartMusic"); });
  struct Case {
    int32_t music, cd;
    std::vector<std::string> calls;  // between ending the mission and resetting the buttons
  };
  // States 1 and 2 are stopped, 0 and 3 are not. Starting the tracks depends on the CD alone:
  // state 2 with a CD stops and then starts, state 3 starts without a stop, and state 1 without a
  // CD just stops.
  for (const Case& c : {Case{0, 0, {}}, Case{1, 0, {"StopMusic"}},
                        Case{2, 1, {"StopMusic", "SelectMusicTrack 7,8,9", "StartMusic"}},
                        Case{3, 1, {"SelectMusicTrack 7,8,9", "StartMusic"}}}) {
    calls.clear();
    music = c.music;
    cd = c.cd;
    ASSERT_EQ(call(EnterResultScreen), 1);
    const auto ended = std::find(calls.begin(), calls.end(), "EndMission");
    // Without this check, ended + 1 would step past the end of the list if the mission had not
    // been ended.
    ASSERT_NE(ended, calls.end());
    std::vector<std::string> expected = c.calls;
    expected.push_back("ResetMouseButtons");
    // Only the calls after EndMission are compared, so earlier steps of the entry do not matter to
    // this test.
    EXPECT_EQ(std::vector<std::string>(ended + 1, calls.end()), expected) << "music " << c.music << ", cd " << c.cd;
  }
}

TEST_F(ResultScreen, APlayersResultTextFollowsItsStatusAndTheSides) {
  // Five entries for statuses 1 to 5, so status 1 uses the first. 0, 6 and -1 fall outside and
  // give no text.
  plant_dwords(kResultTextTable, {0x45ea88, 0x45ea94, 0x45eaa0, 0x45eaac, 0x45eab8});
  int32_t state = 1, status = 0, sides = 0;
  stand_in(GetPlayerSlotState, [&](GuestContext&, int32_t) { return state; });
  // Another player gets -1, for which there is no text, so a lookup for the wrong player would
  // fail the cases that expect one.
  stand_in(GetPlayerStatus, [&](GuestContext&, int32_t n) { return n == 2 ? status : -1; });
  stand_in(IsMultiSideGame, [&](GuestContext&) { return sides; });
  // Texts are 0x40 apart, so the returned address tells the number: text 14 is at 0x08003000 +
  // 0x380.
  stand_in(GetBankText, [](GuestContext&, int32_t n) { return 0x08003000u + 0x40u * static_cast<uint32_t>(n); });
  auto text = [](int32_t n) { return 0x08003000u + 0x40u * static_cast<uint32_t>(n); };
  struct Case {
    int32_t state, status, sides;
    uint32_t text;
  };
  // Status 5 has two texts, 18 and, in a game with several sides, 19. Status 3 with sides still
  // gives 16. The last case has a valid status but slot state 0, so the slot has to be checked as
  // well.
  for (const Case& c : {Case{1, 1, 0, text(14)}, Case{1, 2, 0, text(15)}, Case{1, 3, 1, text(16)},
                        Case{1, 4, 0, text(17)}, Case{1, 5, 0, text(18)}, Case{1, 5, 1, text(19)},
                        Case{1, 0, 0, 0}, Case{1, 6, 1, 0}, Case{1, -1, 0, 0}, Case{0, 1, 0, 0}}) {
    state = c.state;
    status = c.status;
    sides = c.sides;
    EXPECT_EQ(call(GetPlayerResultText, 2), c.text) << "slot state " << c.state << ", status " << c.status
                                                   << ", sides " << c.sides;
  }
}

TEST_F(ResultScreen, OneSlotShowsThePlayersTwoStatsRows) {
  mode = 1;
  std::vector<std::vector<int32_t>> rows;
  std::vector<uint32_t> row_texts;
  stand_in(DrawResultStatsRow, [&](GuestContext& c, int32_t x, int32_t y, uint32_t label, int32_t a, int32_t b,
                                   int32_t d, int32_t e) {
    rows.push_back({x, y, a, b, d, e});
    EXPECT_NE(label, 0u) << "a text, if an empty one";
    // Reading the label's first byte shows whether the text is empty: 0 means that there are no
    // characters.
    row_texts.push_back(c.read8(label));
    return 1;
  });
  // Word k holds 100 + k, so each drawn number names its source. The first row takes words 0, 2, 4
  // and 6, the second words 1, 3, 5 and 7.
  for (uint32_t k = 0; k < 8; ++k) plant32(player_stats_record(0) + 4 * k, 100 + k);
  plant32(player_stats_record(0) + 32, 999);  // past the eight words the rows show
  stand_in(GetBankText, [](GuestContext&, int32_t) { return 0u; });  // every label missing: drawn empty
  stand_in(GetPlayerResultText, [](GuestContext&, int32_t) { return 0u; });
  stand_in(DrawLine, [](GuestContext&, uint32_t, int32_t, int32_t, uint32_t, int32_t, uint32_t, int32_t, int32_t) {});
  stand_in(DrawFontText, [](GuestContext&, int32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                            uint32_t, uint32_t, int32_t) { return 1; });
  stand_in(DrawTopUnitList, [](GuestContext&, int32_t, int32_t) {});
  stand_in(GetPlayerValue, [](GuestContext&, int32_t) { return 5; });
  stand_in(GetMissionValue, [](GuestContext&, uint32_t) { return 6; });
  stand_in(GetPlayerCounter, [](GuestContext&, int32_t) { return 7; });
  stand_in(GetMenuFont, [](GuestContext&, int32_t n) { return n; });
  stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return kResultScreen; });
  stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
  stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
  stand_in(SetClipRectEdges, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
  stand_in(IsRgb565, [](GuestContext&) { return 1; });
  // Fills the guest stack below its current top with 'Z' bytes. A text buffer that the drawing
  // code did not clear would then show Z's, where a zeroed stack would make it look empty by luck.
  guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  call(DrawResultText);
  EXPECT_EQ(rows, (std::vector<std::vector<int32_t>>{{85, 195, 100, 102, 104, 106}, {85, 260, 101, 103, 105, 107}}));
  EXPECT_EQ(row_texts, (std::vector<uint32_t>{0, 0})) << "missing labels drawn as empty texts";
}

// Checks the layout for several slots, where the positions depend on how many slots there are and
// how many of them are active. The drawing runs twice, with two active players and then with one.
TEST_F(ResultScreen, FourSlotsTwoActivePlaceTheRowsAndRules) {
  mode = 2;
  std::vector<int32_t> rows, rules, texts;
  stand_in(DrawResultStatsRow, [&](GuestContext&, int32_t, int32_t y, uint32_t, int32_t, int32_t, int32_t, int32_t) {
    rows.push_back(y);
    return 1;
  });
  stand_in(DrawLine, [&](GuestContext&, uint32_t, int32_t x, int32_t y, uint32_t, int32_t length, uint32_t, int32_t,
                         int32_t) {
    EXPECT_EQ(x, 80);
    EXPECT_EQ(length, 479);
    rules.push_back(y);
  });
  stand_in(DrawFontText, [&](GuestContext&, int32_t, uint32_t, int32_t, int32_t y, uint32_t, uint32_t, uint32_t,
                             uint32_t, uint32_t, int32_t) {
    texts.push_back(y);
    return 1;
  });
  int32_t active = 2;
  stand_in(CountActivePlayers, [&](GuestContext&) { return active; });
  plant8(kPlayerSlotCount, 4);
  // With two active these are players 1 and 3, with one it is player 3 alone. The states have to
  // agree with the number CountActivePlayers gives, as the drawing uses both.
  stand_in(GetPlayerSlotState, [&](GuestContext&, int32_t n) { return n == 3 || (n == 1 && active == 2) ? 1 : 0; });
  // Ranks run against the slot order, so placing rows by slot in place of rank would give
  // different positions.
  stand_in(GetPlayerRank, [](GuestContext&, int32_t n) { return n == 3 ? 1 : 2; });
  stand_in(GetPlayerResultText, [](GuestContext&, int32_t) { return 0u; });
  stand_in(GetPlayerName, [](GuestContext&, int32_t) { return 0x08003000u; });
  stand_in(GetBankText, [](GuestContext&, int32_t) { return 0x08003000u; });
  stand_in(GetTurnCounter, [](GuestContext&) { return uint8_t{7}; });
  stand_in(GetMissionFileName, [](GuestContext&) { return 0x08002000u; });
  // Resolved, but to an empty name, by writing the terminator at the start of the buffer.
  stand_in(ResolveBankTextReference, [](GuestContext& c, uint32_t, uint32_t out) {
    c.write8(out, 0);
    return 1;
  });
  stand_in(SkipHashMarker, [](GuestContext&, uint32_t text) { return text; });
  stand_in(MeasureFontText, [](GuestContext&, int32_t, uint32_t, uint32_t) { return 1; });
  // Stored with a minus sign in the same list as the texts. That keeps its place in the drawing
  // order and still tells it from a text.
  stand_in(DrawTopUnitList, [&](GuestContext&, int32_t, int32_t y) { texts.push_back(-y); });
  stand_in(GetMenuFont, [](GuestContext&, int32_t n) { return n; });
  stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return kResultScreen; });
  stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
  stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
  stand_in(SetClipRectEdges, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
  stand_in(IsRgb565, [](GuestContext&) { return 1; });
  call(DrawResultText);
  // Rows are drawn in slot order but placed by rank. The base is 30 * (4 - 2) - 50 = 10, which
  // puts rank 1 at 10 + 130 = 140 and rank 2 80 lower at 220; player 1, with rank 2, is drawn
  // first.
  EXPECT_EQ(rows, (std::vector<int32_t>{220, 140}));
  // Each rule is two lines thick. One lies between the two places at 181, and the closing one is
  // at 10 + 2 * 70 + 112 = 262.
  EXPECT_EQ(rules, (std::vector<int32_t>{181, 182, 262, 263}));
  // Names above their rows, then the rounds and the mission name and the
  // top units, all on the line 18 below the closing rule.
  EXPECT_EQ(texts, (std::vector<int32_t>{197, 117, 280, 280, 280, -280}));

  // One active player of four: base 40, no rule between places, the closing
  // rule at base + 182.
  active = 1;
  rows.clear();
  rules.clear();
  texts.clear();
  call(DrawResultText);
  // The base is now 30 * (4 - 1) - 50 = 40, so the single row moves down to 40 + 130 = 170.
  EXPECT_EQ(rows, (std::vector<int32_t>{170}));
  EXPECT_EQ(rules, (std::vector<int32_t>{222, 223}));
}

// Records each text the summary page draws: font, x, y, colours,
// alignment and the text itself.
class ResultTexts : public ResultScreen {
 protected:
  ResultTexts() {
    // The drawing code reads its format strings from guest memory, so they have to be planted
    // before it formats a number or a name.
    plant_cstr(kFormatOneNumber, "%d");
    plant_cstr(kFormatOneText, "%s");
    plant_cstr(kFormatTextAndNumber, "%s%d");
    plant_cstr(kFormatTwoNumbers, "%d/%d");
    plant_cstr(kFormatMissionName, "%s");
    stand_in(DrawFontText, [this](GuestContext& c, int32_t font, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t first, uint32_t second, uint32_t, uint32_t, int32_t alignment) {
      // Numbers are written in decimal, so a colour of 0xffff shows up as 65535 in the expected
      // strings.
      drawn.push_back(std::to_string(font) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                      std::to_string(first) + "/" + std::to_string(second) + " " + std::to_string(alignment) + " " +
                      recomp::read_guest_bytes_until_nul(c, text, 2048));
      return 1;
    });
    stand_in(SetFontTarget, [this](GuestContext&, int32_t font, uint32_t pixels, int32_t pitch) {
      // Fonts have to be aimed at the menu background's pixels with its pitch before text is
      // drawn. The list of targets keeps the order of the fonts.
      EXPECT_EQ(pixels, kResultScreen);
      EXPECT_EQ(pitch, 1280);
      targets.push_back(font);
      return 1;
    });
    stand_in(GetMenuFont, [](GuestContext&, int32_t n) { return n; });
    stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return kResultScreen; });
    stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
    stand_in(SetClipRect, [this](GuestContext&, int32_t x, int32_t y, int32_t w, int32_t h) {
      log("clip " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h));
    });
    stand_in(SetClipRectEdges, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
    stand_in(UseMenuPictureColours, [](GuestContext&) { return 0u; });
    // Block 3 is the only one with data; any other number answers 0, like a block that is gone.
    stand_in(GetMemBlockPtr, [this](GuestContext&, int32_t n) { return n == 3 ? block : 0u; });
    stand_in(BlitClipped, [this](GuestContext&, uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch, int32_t x,
                                 int32_t y) {
      EXPECT_EQ(set, block);
      EXPECT_EQ(frame, 0u);
      EXPECT_EQ(dest, kResultScreen);
      EXPECT_EQ(pitch, 1280);
      log("blit " + std::to_string(x) + "," + std::to_string(y));
      return 1;
    });
    stand_in(DrawLine, [](GuestContext&, uint32_t, int32_t, int32_t, uint32_t, int32_t, uint32_t, int32_t, int32_t) {});
    stand_in(IsRgb565, [](GuestContext&) { return 1; });
    stand_in(DrawTopUnitList, [](GuestContext&, int32_t, int32_t) {});
  }
  std::string bank_text(int32_t n) {
    auto it = bank.find(n);
    return it == bank.end() ? "" : it->second;
  }
  void use_bank() {
    // Looks the number up at each call, so emptying the map takes effect at once. A number that is
    // not in the map gives 0, a missing text.
    stand_in(GetBankText, [this](GuestContext&, int32_t n) {
      return bank.count(n) != 0 ? 0x08003000u + 0x40u * static_cast<uint32_t>(n) : 0u;
    });
    // The texts themselves are written just here, so one added to the map later needs another
    // use_bank. At 0x40 bytes each, a text of more than 63 characters runs into the next, and
    // number 64 would land on 0x08004000, where tests plant texts of their own.
    for (const auto& [n, t] : bank) plant_cstr(0x08003000u + 0x40u * static_cast<uint32_t>(n), t);
  }
  std::vector<std::string> drawn;
  std::vector<int32_t> targets;
  std::map<int32_t, std::string> bank;
  uint32_t block = 0x08006000u;
};

TEST_F(ResultTexts, AStatsRowDrawsItsPictureLabelsAndThreeOfItsNumbers) {
  bank = {{20, "won"}, {21, "lost"}, {23, "kills"}};
  use_bank();
  plant_cstr(0x08004000u, "Row");
  plant32(kResultRowPicture, 3);
  guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  // Four numbers go in, but 33 must not turn up in the drawn list; 11, -22 and 44 do.
  EXPECT_EQ(call(DrawResultStatsRow, 100, 200, 0x08004000u, 11, -22, 33, 44), 1);
  // The clip rectangle is set before the blit. The picture starts above and to the left of the
  // row's point, at 100 - 10 and 200 - 20.
  EXPECT_EQ(calls, (std::vector<std::string>{"clip 0,0 640x480", "blit 90,180"}));
  EXPECT_EQ(targets, (std::vector<int32_t>{0, 1}));
  // The row's label is drawn last, at the row's own y of 200, while the won and lost texts and
  // their numbers are 20 lower at 220.
  EXPECT_EQ(drawn, (std::vector<std::string>{
                       "0 100,220 12256/7171 0 won", "0 250,220 65535/25388 2 11", "0 260,220 63808/32992 0 lost",
                       "0 410,220 65535/25388 2 -22", "0 420,200 65503/33808 0 kills", "1 570,200 65535/25388 2 44",
                       "0 100,200 65535/25388 0 Row"}));

  // Without the pictures' block, or with a block that is gone, no picture;
  // missing texts are drawn empty.
  for (int32_t rows : {-1, 4}) {
    calls.clear();
    drawn.clear();
    bank.clear();
    use_bank();
    plant32(kResultRowPicture, static_cast<uint32_t>(rows));
    guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
    // The label's address is 0 as well, and it still has to produce a text, an empty one.
    call(DrawResultStatsRow, 0, 50, 0u, 0, 0, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"clip 0,0 640x480"})) << rows;
    // Seven texts as in the full row: a missing text is drawn empty and not skipped, so the
    // positions in the list stay the same.
    ASSERT_EQ(drawn.size(), 7u);
    EXPECT_EQ(drawn[0], "0 0,70 12256/7171 0 ");
    EXPECT_EQ(drawn[6], "0 0,50 65535/25388 0 ");
  }
}

TEST_F(ResultTexts, OneSlotDrawsTheResultBalanceCounterAndRules) {
  mode = 1;
  bank = {{45, "Balance"}, {46, "Counter"}};
  use_bank();
  plant_cstr(0x08004000u, "Won");
  uint32_t result = 0x08004000u;
  stand_in(GetPlayerResultText, [&](GuestContext&, int32_t) { return result; });
  stand_in(DrawResultStatsRow, [](GuestContext&, int32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t) { return 1; });
  stand_in(GetPlayerValue, [](GuestContext&, int32_t) { return 500; });
  stand_in(GetPlayerCounter, [](GuestContext&, int32_t) { return 7; });
  // Value 10 is set against the balance, another value against the counter. The two answers
  // differ, so 500/60 and 7/2 would show it if they were swapped.
  stand_in(GetMissionValue, [](GuestContext&, uint32_t n) { return n == 10 ? 60 : 2; });
  std::vector<std::string> rules;
  // Keeps y and colour, so each rule shows as two neighbouring lines with their two colours in
  // order.
  stand_in(DrawLine, [&](GuestContext&, uint32_t, int32_t, int32_t y, uint32_t, int32_t, uint32_t colour, int32_t,
                         int32_t) { rules.push_back(std::to_string(y) + " " + std::to_string(colour)); });
  std::vector<int32_t> panel;
  stand_in(DrawTopUnitList, [&](GuestContext&, int32_t x, int32_t y) { panel = {x, y}; });
  // Needed for the empty status line and the formatted numbers to mean something: leftover stack
  // bytes would otherwise be zeros.
  guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  call(DrawResultText);
  EXPECT_EQ(drawn, (std::vector<std::string>{"2 320,90 65535/27501 1 Won", "0 320,147 52825/25388 2 Balance",
                                             "1 329,147 65535/25388 0 500/60", "0 320,162 52825/25388 2 Counter",
                                             "1 329,162 65535/25388 0 7/2"}));
  EXPECT_EQ(panel, (std::vector<int32_t>{320, 320}));
  EXPECT_EQ(rules, (std::vector<std::string>{"298 14823", "299 21130", "167 14823", "168 21130", "130 14823",
                                             "131 21130"}));

  // A player without a result text: the status line is empty, the rest is
  // drawn.
  result = 0;
  drawn.clear();
  call(DrawResultText);
  // Still five texts, so the empty status line keeps its place at the head of the list.
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[0], "2 320,90 65535/27501 1 ");
}

// The neighbours answer for both layouts, the one for a single slot in mode 1 and the one for
// several slots in modes 2 to 4. Modes 0 and 5 lie just outside the range on either side.
TEST_F(ResultTexts, OnlyGameModesOneToFourDrawASummary) {
  stand_in(DrawResultStatsRow, [](GuestContext&, int32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t) { return 1; });
  stand_in(CountActivePlayers, [](GuestContext&) { return 1; });
  plant8(kPlayerSlotCount, 1);
  stand_in(GetPlayerSlotState, [](GuestContext&, int32_t) { return 1; });
  stand_in(GetPlayerRank, [](GuestContext&, int32_t) { return 1; });
  stand_in(GetPlayerResultText, [](GuestContext&, int32_t) { return 0u; });
  stand_in(GetPlayerName, [](GuestContext&, int32_t) { return 0u; });
  // Names and labels are all missing, yet modes 1 to 4 must still draw, as a missing text is drawn
  // empty.
  stand_in(GetBankText, [](GuestContext&, int32_t) { return 0u; });
  stand_in(GetTurnCounter, [](GuestContext&) { return uint8_t{3}; });
  stand_in(GetMissionFileName, [](GuestContext&) { return 0x08002000u; });
  stand_in(ResolveBankTextReference, [](GuestContext&, uint32_t, uint32_t) { return 0; });
  stand_in(SkipHashMarker, [](GuestContext&, uint32_t text) { return text; });
  stand_in(MeasureFontText, [](GuestContext&, int32_t, uint32_t, uint32_t) { return 1; });
  stand_in(GetPlayerValue, [](GuestContext&, int32_t) { return 5; });
  stand_in(GetMissionValue, [](GuestContext&, uint32_t) { return 6; });
  stand_in(GetPlayerCounter, [](GuestContext&, int32_t) { return 7; });
  for (uint32_t m : {0u, 1u, 2u, 3u, 4u, 5u}) {
    mode = m;
    drawn.clear();
    targets.clear();
    call(DrawResultText);
    // The three fonts get their target even in modes 0 and 5, so that step does not depend on the
    // mode.
    EXPECT_EQ(targets, (std::vector<int32_t>{0, 1, 2})) << "mode " << m;
    EXPECT_EQ(drawn.empty(), m == 0 || m == 5) << "mode " << m;
  }
}

TEST_F(ResultTexts, SeveralSlotsReadOnlyThePlayersThatExistAndNameTheMission) {
  mode = 3;
  std::vector<int32_t> asked;
  stand_in(DrawResultStatsRow, [](GuestContext&, int32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t) { return 1; });
  stand_in(CountActivePlayers, [](GuestContext&) { return 1; });
  plant8(kPlayerSlotCount, 9);  // more slots than players
  stand_in(GetPlayerSlotState, [&](GuestContext&, int32_t n) {
    // Each number is noted before it is answered, so the list shows a read beyond the last player
    // even though the answer would be 0.
    asked.push_back(n);
    return n == 0 ? 1 : 0;
  });
  stand_in(GetPlayerRank, [](GuestContext&, int32_t) { return 1; });
  stand_in(GetPlayerResultText, [](GuestContext&, int32_t) { return 0u; });
  stand_in(GetPlayerName, [](GuestContext&, int32_t) { return 0u; });
  bank = {{41, "Rounds "}, {42, "Mission"}};
  use_bank();
  stand_in(GetTurnCounter, [](GuestContext&) { return uint8_t{12}; });
  stand_in(GetMissionFileName, [](GuestContext&) { return 0x08002000u; });
  // An unresolved name leaves the buffer as it was: cleared, so empty.
  stand_in(ResolveBankTextReference, [](GuestContext&, uint32_t, uint32_t) { return 0; });
  stand_in(SkipHashMarker, [](GuestContext&, uint32_t text) { return text; });
  // The measured width goes back through the pointer. With 60 the mission name starts at 80 + 60 +
  // 5 = 145, just behind its label.
  stand_in(MeasureFontText, [](GuestContext& c, int32_t, uint32_t, uint32_t width) {
    c.write32(width, 60);
    return 1;
  });
  guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  call(DrawResultText);
  // The loop over the players stops at the four that exist, whereas the vertical position still
  // counts all nine slots.
  EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3}));
  // t = 30 * (9 - 1) - 50 + 70 + 112 = 372
  EXPECT_EQ(drawn, (std::vector<std::string>{"1 320,297 65535/25388 1 ", "0 558,390 65535/25388 2 Rounds 12",
                                             "0 80,390 65535/25388 0 Mission", "0 145,390 40147/12678 0 "}));

  // A resolved name that fills the buffer is cut at its end, here after a
  // marker the name's reader skips.
  drawn.clear();
  stand_in(ResolveBankTextReference, [](GuestContext& c, uint32_t, uint32_t out) {
    // Writes the whole buffer and no terminator, so the caller has to end the text itself before
    // it draws it.
    for (uint32_t i = 0; i < kFormatRoom; ++i) c.write8(out + i, i == 0 ? '#' : 'm');
    return 1;
  });
  stand_in(SkipHashMarker, [](GuestContext&, uint32_t text) { return text + 1; });
  guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  call(DrawResultText);
  ASSERT_EQ(drawn.size(), 4u);
  // The terminator takes the buffer's last byte and the skipped '#' its first, which leaves
  // kFormatRoom - 2 characters to draw.
  EXPECT_EQ(drawn[3], "0 145,390 40147/12678 0 " + std::string(kFormatRoom - 2, 'm'));
}

}  // namespace
}  // namespace game::exe::test
