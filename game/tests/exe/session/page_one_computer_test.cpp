/*
 * Checks the page for a game at one computer: choosing the number of players, switching the mode,
 * editing names and continuing to the set-up. The count buttons open name windows and set menu
 * items, and continue then turns the window texts into player names and slot states. The fixture's
 * player count and its slot states are separate values, so a test that needs both has to set both.
 */
#include <string>
#include <vector>

#include "exe/display/line_editor.h"
#include "exe/display/text_windows.h"
#include "session/page_test.h"

namespace game::exe::test {
namespace {

class OneComputerPage : public PageTest {
 protected:
  // The two captions must differ, because the tests read the window's text to tell which mode the
  // switch shows.
  OneComputerPage() {
    mode = 3;
    set_bank_text(kModeFourText, "mode four");
    set_bank_text(kModeThreeText, "mode three");
  }
};

TEST_F(OneComputerPage, ThePlayerCountOpensTheNamesAndTheSwitches) {
  struct Case {
    int32_t window;
    std::vector<bool> names;
    bool mode_switch;
    int32_t count_text;
    int32_t several_flag, one_flag;
  };
  // Windows 4 to 7 choose one to four players. Window 6, for example, opens the first three name
  // windows, leaves the fourth closed and offers the mode switch.
  const std::vector<Case> cases = {
      {4, {true, false, false, false}, false, kOnePlayerText, 0, 1},
      {5, {true, true, false, false}, true, kPlayersText, 1, 0},
      {6, {true, true, true, false}, true, kPlayersText, 1, 0},
      {7, {true, true, true, true}, true, kPlayersText, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.window));
    // Each row starts in mode 4, so the one-player row proves that the click itself falls back to
    // mode 3, and the others prove that the mode is kept.
    mode = 4;
    calls.clear();
    // The count buttons stay open whatever the count.
    for (int32_t w = 4; w < 8; ++w) OpenTextWindow(ctx, w);
    EXPECT_EQ(click(kOneComputerPage, c.window), 0);
    for (int32_t w = 0; w < 4; ++w) EXPECT_EQ(window_open(w), c.names[static_cast<size_t>(w)]) << w;
    for (int32_t w = 4; w < 8; ++w) EXPECT_TRUE(window_open(w)) << w;
    EXPECT_EQ(window_open(kGameModeWindow), c.mode_switch);
    EXPECT_TRUE(window_open(kContinueWindow));
    EXPECT_EQ(item_value[7], c.count_text);
    EXPECT_EQ(item_flag[5], c.several_flag);
    EXPECT_EQ(item_flag[6], c.one_flag);
    // The draw has to come last, after every window and item has been changed, or the screen would
    // show the earlier state.
    EXPECT_EQ(calls.back(), "draw");
    if (!c.mode_switch) {
      EXPECT_EQ(mode, 3u);
      EXPECT_EQ(window_text(kGameModeWindow), "mode three");
    } else {
      EXPECT_EQ(mode, 4u) << "more players keep the mode";
    }
  }
}

// The mode goes 3, 4, 3, the caption follows it, and each click draws once.
TEST_F(OneComputerPage, TheModeSwitchAlternates) {
  mode = 3;
  click(kOneComputerPage, kGameModeWindow);
  EXPECT_EQ(mode, 4u);
  EXPECT_EQ(window_text(kGameModeWindow), "mode four");
  click(kOneComputerPage, kGameModeWindow);
  EXPECT_EQ(mode, 3u);
  EXPECT_EQ(window_text(kGameModeWindow), "mode three");
  EXPECT_EQ(count("draw"), 2);
}

TEST_F(OneComputerPage, ContinueNamesThePlayersWhoTakePart) {
  click(kOneComputerPage, 5);
  set_window_text(0, "Ilsa");
  set_window_text(1, "");
  option2 = option3 = 1;
  active_players = 2;
  calls.clear();
  EXPECT_EQ(click(kOneComputerPage, kContinueWindow), 1);
  EXPECT_EQ(screen_code(), kUntouchedCode);
  // Window 1 was left empty, so its player takes the planted default name; players 2 and 3 do not
  // take part and get no name at all.
  EXPECT_EQ(names, (std::map<int32_t, std::string>{{0, "Ilsa"}, {1, "Nobody"}}));
  EXPECT_EQ(slot_state, (std::map<int32_t, int32_t>{{0, 1}, {1, 1}, {2, 0}, {3, 0}}));
  EXPECT_EQ(option3, 1);
  EXPECT_EQ(option2, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first player", "page 10"}));

  // Mode 4 clears option 3; one player in mode 3 clears option 2 too.
  mode = 4;
  click(kOneComputerPage, kContinueWindow);
  EXPECT_EQ(option3, 0);
  EXPECT_EQ(option2, 1);
  mode = 3;
  active_players = 1;
  click(kOneComputerPage, kContinueWindow);
  EXPECT_EQ(option2, 0);
}

// One value, player 0's 2000, fills both the pending and the start balance. The other pending
// words take the current settings, so the set-up page opens with what is in force.
TEST_F(OneComputerPage, ContinueLoadsThePendingSetUp) {
  balances[0] = 2000;
  value6 = 6;
  slot_value = 4;
  option1 = 1;
  option3 = 1;
  network_byte = 30;
  click(kOneComputerPage, 4);
  click(kOneComputerPage, kContinueWindow);
  EXPECT_EQ(pending(kPendingBalance), 2000);
  EXPECT_EQ(pending(kStartBalance), 2000);
  EXPECT_EQ(pending(kPendingValue6), 6);
  EXPECT_EQ(pending(kPendingSlotValue), 4);
  EXPECT_EQ(pending(kPendingOption3), 0) << "option 3 reads 0 while option 1 is set";
  EXPECT_EQ(pending(kPendingNetworkByte), 30);
  EXPECT_EQ(pending(kPendingOption1), 1);
}

TEST_F(OneComputerPage, EachNameWindowStartsAnEdit) {
  for (int32_t w = 0; w < 4; ++w) {
    // Both words are zeroed on each pass; otherwise the values left by the previous window would
    // satisfy the checks.
    plant32(kEditLineActive, 0);
    plant32(kEditLineMaxWidth, 0);
    EXPECT_EQ(click(kOneComputerPage, w), 0);
    EXPECT_EQ(ctx.read32(kEditLineActive), 1u) << w;
    EXPECT_EQ(ctx.read32(kEditLineMaxWidth), 160u) << w;
  }
}

TEST_F(OneComputerPage, ANameThatFillsTheEditIsCutToTheNameField) {
  click(kOneComputerPage, 4);
  set_window_text(0, std::string(20, 'x'));
  click(kOneComputerPage, kContinueWindow);
  EXPECT_EQ(names[0], std::string(19, 'x'));
}

}  // namespace
}  // namespace game::exe::test
