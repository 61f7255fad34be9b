// The screen changes through the game's code table, and the shutdown
// sequence after the message loop.
#include "exe/entry/screen_switch.h"

#include "exe/between_missions/password_prompt.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/between_missions/result_screen.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/gdi.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/mission/info_panels.h"
#include "exe/mission/mission.h"
#include "exe/net/network_session.h"
#include "exe/objects/callbacks.h"
#include "exe/saves/save_menu.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/session/session_screen.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/process.h"
#include "exe/shell/sound.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/turns/turns.h"
#include "screens/screens_fixture.h"

namespace game::exe::test {
namespace {

// The game's code table: codes 4..17, entry code - 4.
constexpr uint32_t kEnter8 = 0x42e6a8, kEnter5 = 0x42e6dd, kBack = 0x42e712, kEnter6 = 0x42e71d,
                   kEnter2 = 0x42e75f, kEnter4 = 0x42e797, kEnter1 = 0x42e7cf, kEnter3 = 0x42e807,
                   kNoScreen = 0x42e83f;

// Fixture that plants the code table and fakes each screen's enter routine and first draw. A fake
// only adds its name to the log and returns a result, so a test sees the calls SwitchScreen makes
// and the state words it leaves.
class ScreenSwitch : public ScreensTest {
 protected:
  ScreenSwitch() {
    // Code 6 uses entry 2, the way back, and code 10 uses entry 6, which names no screen. Codes 13
    // to 17 share bodies with earlier ones: 16 uses entry 12, the same body as code 9.
    plant_dwords(kScreenCodeTable, {kEnter2, kEnter1, kBack, kEnter3, kEnter6, kEnter4, kNoScreen, kEnter5, kEnter8,
                                    kEnter2, kEnter1, kEnter3, kEnter4, kEnter6});
    // The enter fakes read enter_result when called, so a test can make entering fail after the
    // fixture is built.
    auto enter = [this](const char* name, uint32_t address) {
      fake(address).does([this, name](GuestContext&) {
        log.push_back(name);
        ctx.eax = enter_result;
      });
    };
    enter("EnterPasswordScreen", EnterPasswordScreen.address);
    enter("EnterSaveMenu", EnterSaveMenu.address);
    enter("EnterTurnScreen", EnterTurnScreen.address);
    enter("EnterPrepScreen", EnterPrepScreen.address);
    enter("EnterResultScreen", EnterResultScreen.address);
    enter("EnterLobbyScreen", EnterLobbyScreen.address);
    enter("EnterGameScreen", EnterGameScreen.address);
    // These are the first draws, which run only after a successful enter; for the turn screen that
    // place is taken by ReturnOne.
    logged("RedrawPasswordScreen", RedrawPasswordScreen);
    logged("ShowSaveMenu", ShowSaveMenu);
    logged("ReturnOne", ReturnOne);
    logged("RedrawPrepScreen", RedrawPrepScreen);
    logged("RedrawResultScreen", RedrawResultScreen);
    logged("DrawLobbyScreen", DrawLobbyScreen);
    logged("ShowGameScreen", ShowGameScreen);
  }
  // Sets all three words SwitchScreen works with, so no case depends on what the one before left
  // behind.
  void states(int32_t requested, int32_t current, int32_t previous) {
    plant32(kRequestedScreen, static_cast<uint32_t>(requested));
    plant32(kScreenState, static_cast<uint32_t>(current));
    plant32(kPreviousScreenState, static_cast<uint32_t>(previous));
  }
  uint32_t enter_result = 1;
};

TEST_F(ScreenSwitch, EveryCodeRunsItsTablesAction) {
  struct Case {
    int32_t code;
    int32_t current, previous;
    std::vector<std::string> calls;
  };
  // Cases start in state 5 with 3 before it, so an ordinary change leaves 5 as the previous state.
  // Code 6 ends with 3 in both words. Code 8 ends with 6 in both, because a successful turn screen
  // is set a second time and the first setting becomes the previous state.
  const std::vector<Case> cases = {
      {4, 2, 5, {"EnterPrepScreen", "RedrawPrepScreen"}},
      {5, 1, 5, {"EnterLobbyScreen", "DrawLobbyScreen"}},
      {6, 3, 3, {}},  // back: the previous state again, nothing entered
      {7, 3, 5, {"EnterGameScreen", "ShowGameScreen"}},
      {8, 6, 6, {"EnterTurnScreen", "ReturnOne"}},
      {9, 4, 5, {"EnterResultScreen", "RedrawResultScreen"}},
      {11, 5, 5, {"EnterSaveMenu", "ShowSaveMenu"}},
      {12, 8, 5, {"EnterPasswordScreen", "RedrawPasswordScreen"}},
  };
  for (const Case& c : cases) {
    log.clear();
    states(c.code, 5, 3);
    EXPECT_EQ(call(SwitchScreen), 1) << c.code;
    EXPECT_EQ(log, c.calls) << c.code;
    EXPECT_EQ(ctx.read_i32(kScreenState), c.current) << c.code;
    EXPECT_EQ(ctx.read_i32(kPreviousScreenState), c.previous) << c.code;
    // The requested code is left in place after the change.
    EXPECT_EQ(ctx.read_i32(kRequestedScreen), c.code) << c.code;
  }
}

TEST_F(ScreenSwitch, CodesOutsideTheTableAndTheNoScreenEntryChangeNothing) {
  // 3 and 18 lie just outside the table's range of 4 to 17, while 10 is inside it but names no
  // screen. All five codes give 0 and leave both state words alone.
  for (int32_t code : {3, 18, 0, -1, 10}) {
    log.clear();
    states(code, 3, 6);
    EXPECT_EQ(call(SwitchScreen), 0) << code;
    EXPECT_TRUE(log.empty()) << code;
    EXPECT_EQ(ctx.read_i32(kScreenState), 3) << code;
    EXPECT_EQ(ctx.read_i32(kPreviousScreenState), 6) << code;
  }
}

// A table word that names no case of the switch stops the run.
TEST_F(ScreenSwitch, ATableWordNamingNoCaseStops) {
  // Entry 3 belongs to code 7. The planted word is one above kEnter8, so an address that is merely
  // close to a case must not be accepted.
  plant32(kScreenCodeTable + 4 * 3, 0x42e6a9);
  states(7, 5, 3);
  EXPECT_FATAL(call(SwitchScreen), "jumped to 0x0042e6a9");
  EXPECT_TRUE(log.empty());
}

TEST_F(ScreenSwitch, BackTwiceStaysOnThePreviousState) {
  states(6, 5, 3);
  EXPECT_EQ(call(SwitchScreen), 1);
  // The first call turns 5 and 3 into 3 and 3, so the second has nothing older to return to and
  // changes neither word.
  EXPECT_EQ(call(SwitchScreen), 1);
  EXPECT_EQ(ctx.read_i32(kScreenState), 3);
  EXPECT_EQ(ctx.read_i32(kPreviousScreenState), 3);
}

TEST_F(ScreenSwitch, AFailedEnterKeepsTheNewStateAndSkipsTheFirstDraw) {
  enter_result = 0;
  states(7, 2, 1);
  EXPECT_EQ(call(SwitchScreen), 0);
  EXPECT_EQ(log, std::vector<std::string>{"EnterGameScreen"});
  // The state words are written before the screen is entered and are not rolled back: 2 becomes
  // the previous state and 3 stays current although entering failed.
  EXPECT_EQ(ctx.read_i32(kScreenState), 3);
  EXPECT_EQ(ctx.read_i32(kPreviousScreenState), 2);
  // A failed turn screen is not set a second time.
  states(8, 3, 1);
  EXPECT_EQ(call(SwitchScreen), 0);
  EXPECT_EQ(ctx.read_i32(kScreenState), 6);
  // A successful change would leave 6 here, as in the code 8 case above; 3 shows that the second
  // setting depends on the enter result.
  EXPECT_EQ(ctx.read_i32(kPreviousScreenState), 3);
}

TEST_F(ScreenSwitch, ShutdownRunsEveryStepInOrderPastFailures) {
  constexpr uint32_t kReleaseDc = 0x0b100000;
  plant32(kReleaseDCSlot, kReleaseDc);
  plant32(kMainWindow, 0x1234);
  plant32(kMainWindowDC, 0x5678);
  // The fake returns 0, ReleaseDC's failure result, and removes 8 bytes for its two arguments, the
  // window and the device context.
  auto& release_dc = logged("ReleaseDC", kReleaseDc, 0).pops(8);
  auto& free_bank = logged("FreeTextBank", FreeTextBank, 0);
  // Every routine here is faked to return 0, so a shutdown that stopped at a zero result would cut
  // the log short.
  const std::vector<std::pair<const char*, uint32_t>> steps = {
      {"ShutdownSequenceModule", ShutdownSequenceModule.address},
      {"ShutdownComputerPlayer", ShutdownComputerPlayer.address},
      {"FreeGameFonts", FreeGameFonts.address},
      {"ShutdownMissionModule", ShutdownMissionModule.address},
      {"FreeOptionsPanel", FreeOptionsPanel.address},
      {"FreeInfoPanelGraphics", FreeInfoPanelGraphics.address},
      {"StopEngine", StopEngine.address},
      {"StopMusicIfPlaying", StopMusicIfPlaying.address},
      {"ShutdownSound", ShutdownSound.address},
      {"ReleaseGdiPalette", ReleaseGdiPalette.address},
      {"ShutdownCursor", ShutdownCursor.address},
      {"ShutdownDirectDrawSurfaces", ShutdownDirectDrawSurfaces.address},
      {"FreeGlyphCache", FreeGlyphCache.address},
      {"ReleaseAllDibSections", ReleaseAllDibSections.address},
      {"ShutdownGameData", ShutdownGameData.address},
      {"ShutdownDisplay", ShutdownDisplay.address},
      {"UnbindEngineLibrary", UnbindEngineLibrary.address},
      {"FreeAllMemBlocks", FreeAllMemBlocks.address},
      {"ReleaseInstanceMutex", ReleaseInstanceMutex.address},
      {"SaveOptionsFile", SaveOptionsFile.address},
  };
  for (const auto& [name, address] : steps) logged(name, address, 0);
  // The reference is kept so that the second run can change the answer without installing the fake
  // again.
  auto& lobby = logged("IsLobbyLaunched", IsLobbyLaunched, 0);
  logged("ShutdownNetwork", ShutdownNetwork, 42);

  // With no lobby launch the result is 0 and ShutdownNetwork stays out of the log. ReleaseDC falls
  // between the mutex's release and the saving of the options.
  EXPECT_EQ(call(ShutdownAll), 0);
  const std::vector<std::string> expected = {
      "FreeTextBank",          "FreeTextBank",      "ShutdownSequenceModule", "ShutdownComputerPlayer",
      "FreeGameFonts",         "ShutdownMissionModule", "FreeOptionsPanel",   "FreeInfoPanelGraphics",
      "StopEngine",            "StopMusicIfPlaying", "ShutdownSound",        "ReleaseGdiPalette",
      "ShutdownCursor",        "ShutdownDirectDrawSurfaces", "FreeGlyphCache", "ReleaseAllDibSections",
      "ShutdownGameData",      "ShutdownDisplay",   "UnbindEngineLibrary",    "FreeAllMemBlocks",
      "ReleaseInstanceMutex",  "ReleaseDC",         "SaveOptionsFile",        "IsLobbyLaunched"};
  EXPECT_EQ(log, expected);
  // The same routine runs twice, first for bank 3 and then for bank 4; the log alone could not
  // tell the two calls apart.
  EXPECT_EQ(free_bank.calls()[0].arg(1), 3u);
  EXPECT_EQ(free_bank.calls()[1].arg(1), 4u);
  EXPECT_EQ(release_dc.last().arg(1), 0x1234u);
  EXPECT_EQ(release_dc.last().arg(2), 0x5678u);

  // A lobby-launched game ends with the network's release and its result.
  log.clear();
  lobby.returns(1);
  // The 42 is just the fake's result, chosen to differ from the 0 of the other steps, so it can
  // only have come from ShutdownNetwork.
  EXPECT_EQ(call(ShutdownAll), 42);
  EXPECT_EQ(log.back(), "ShutdownNetwork");
}

}  // namespace
}  // namespace game::exe::test
