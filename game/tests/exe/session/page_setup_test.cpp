/*
 * Checks the set-up page, where clicks change pending values and the start button commits them.
 * The stepping windows and switches count on from the text they show, so the tests plant window
 * texts as well as pending words. Choosing a mission, scrolling the list and rebuilding the page
 * change which mission and whose values count at the start. What the start does next depends on
 * the game mode: a network game sends the set-up, a game at one computer begins.
 */
#include <string>
#include <vector>

#include "session/page_test.h"

namespace game::exe::test {
namespace {

// The switches find their state by comparing the window's text with these bank texts, so each pair
// needs two different texts.
class SetupPage : public PageTest {
 protected:
  SetupPage() {
    set_bank_text(kOption2OffText, "per side");
    set_bank_text(kOption2OnText, "shared");
    set_bank_text(kSwitchOffText, "no");
    set_bank_text(kSwitchOnText, "yes");
  }
  // Clicks window w of page 10 n times and gives the numbers it showed.
  std::vector<std::string> steps(int32_t w, const std::string& first, int n) {
    // The first text is the start value, so a call does not depend on where an earlier one left
    // the window. The result has n + 1 entries, the start included.
    set_window_text(w, first);
    std::vector<std::string> shown{first};
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(click(kSetupPage, w), 0);
      shown.push_back(window_text(w));
    }
    return shown;
  }
};

TEST_F(SetupPage, ValuesStepThroughTheirRanges) {
  using V = std::vector<std::string>;
  // Without option 2 the balance moves by 100 and goes from 3000 back to 0.
  EXPECT_EQ(steps(12, "2900", 3), (V{"2900", "3000", "0", "100"}));
  EXPECT_EQ(pending(kPendingBalance), 100);
  // With option 2 on, the balance moves in thousands from 1000 to 3000 and then starts over. A
  // value in between is first put on the nearest thousand: 1499 becomes 1000 and steps to 2000,
  // and 2499 becomes 2000 and steps to 3000.
  plant32(kPendingOption2, 1);
  EXPECT_EQ(steps(12, "1000", 3), (V{"1000", "2000", "3000", "1000"}));
  EXPECT_EQ(steps(12, "1499", 1), (V{"1499", "2000"}));
  EXPECT_EQ(steps(12, "2499", 1), (V{"2499", "3000"}));
  // The other three wrap to 0 after their highest value: window 13 goes by 2 up to 12, window 15
  // by 1 up to 4, window 17 by 10 up to 40.
  EXPECT_EQ(steps(13, "10", 2), (V{"10", "12", "0"}));
  EXPECT_EQ(pending(kPendingValue6), 0);
  EXPECT_EQ(steps(15, "3", 2), (V{"3", "4", "0"}));
  EXPECT_EQ(pending(kPendingSlotValue), 0);
  EXPECT_EQ(steps(17, "30", 2), (V{"30", "40", "0"}));
  EXPECT_EQ(pending(kPendingNetworkByte), 0);
  // The window's text is the start, signed; no number reads as 0.
  EXPECT_EQ(steps(13, "-5", 1), (V{"-5", "-3"}));
  EXPECT_EQ(steps(17, "none", 1), (V{"none", "10"}));
  // One draw for each click: 3 + 3 + 1 + 1 + 2 + 2 + 2 + 1 + 1 = 16.
  EXPECT_EQ(count("draw"), 16);
}

TEST_F(SetupPage, SharedBalancesPutThePendingBalanceOnTheThousands) {
  slots = 4;
  plant32(kStartBalance, 1800);
  plant32(kPendingBalance, 2600);
  set_window_text(14, "per side");
  EXPECT_EQ(click(kSetupPage, 14), 0);
  EXPECT_EQ(window_text(14), "shared");
  EXPECT_EQ(pending(kPendingOption2), 1);
  // 2600 goes to the nearest thousand, 3000. The players' balances get the start balance of 1800
  // instead, unrounded, in each of the 4 slots.
  EXPECT_EQ(pending(kPendingBalance), 3000);
  EXPECT_EQ(balances, (std::map<int32_t, int32_t>{{0, 1800}, {1, 1800}, {2, 1800}, {3, 1800}}));
  EXPECT_FALSE(window_open(13));
  EXPECT_FALSE(window_open(15));
  EXPECT_EQ(item_flag[4], 0);
  EXPECT_EQ(item_flag[7], 0);
  EXPECT_EQ(calls.back(), "draw");
  EXPECT_TRUE(called("refresh set-up texts"));

  // The halfway point goes up: 1499 gives 1000 and 1500 gives 2000. The text is planted again each
  // time because the previous click turned the switch on.
  for (const auto& [balance, step] : std::vector<std::pair<int32_t, int32_t>>{{1499, 1000}, {1500, 2000}, {2499, 2000}}) {
    set_window_text(14, "per side");
    plant32(kPendingBalance, static_cast<uint32_t>(balance));
    click(kSetupPage, 14);
    EXPECT_EQ(pending(kPendingBalance), step) << balance;
  }

  // Switching back opens windows 13 and 15 again and sets their two item flags.
  calls.clear();
  EXPECT_EQ(click(kSetupPage, 14), 0);
  EXPECT_EQ(window_text(14), "per side");
  EXPECT_EQ(pending(kPendingOption2), 0);
  EXPECT_TRUE(window_open(13));
  EXPECT_TRUE(window_open(15));
  EXPECT_EQ(item_flag[4], 1);
  EXPECT_EQ(item_flag[7], 1);
}

TEST_F(SetupPage, OptionOneRebuildsThePageWithoutTheChosenMission) {
  missions = {"alpha", "beta"};
  set_window_text(1, "beta");
  // Choosing a mission first sets item 2 to the chosen text, a state that the rebuild has to undo.
  click(kSetupPage, 1);
  EXPECT_EQ(item_value[2], kChosenMissionText);
  plant_cstr(kSessionMissionName, "beta");
  plant32(kMissionTopWord, 20);
  plant32(kPendingBalance, 2700);
  set_window_text(18, "no");

  calls.clear();
  click(kSetupPage, 18);
  EXPECT_EQ(pending(kPendingOption1), 1);
  EXPECT_EQ(pending(kPendingBalance), 2700);
  // The session's mission name is cleared, while the pending name "beta" stays, and the list goes
  // back to its top.
  EXPECT_EQ(read_text(kSessionMissionName), "");
  EXPECT_EQ(read_text(kMissionName), "beta");
  EXPECT_EQ(pending(kMissionTopWord), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"clear mission name", "page 10", "draw"}));

  click(kSetupPage, 18);
  EXPECT_EQ(pending(kPendingOption1), 0);
  // Turning option 1 off sets 2000. This is not rounding, since the thousand nearest to 2700 is
  // 3000.
  EXPECT_EQ(pending(kPendingBalance), 2000);

  set_window_text(16, "no");
  click(kSetupPage, 16);
  EXPECT_EQ(pending(kPendingOption3), 1);
  click(kSetupPage, 16);
  EXPECT_EQ(pending(kPendingOption3), 0);
}

TEST_F(SetupPage, ChoosingARowTakesItsMissionCutToTheNameField) {
  // One plain name, one marked with '#', and one far longer than the name field.
  missions = {"plain", "#abcdefgh Title", std::string(400, 'm')};
  plant32(kMissionTopWord, 0);
  // A row the list does not hold names no mission, whatever the stack held
  // (this click comes first, while the row's room is still unset).
  plant_cstr(kMissionName, "old");
  set_window_text(5, "stale");
  EXPECT_EQ(click(kSetupPage, 5), 0);
  EXPECT_EQ(read_text(kMissionName), "");
  calls.clear();

  set_window_text(1, "Title");
  EXPECT_EQ(click(kSetupPage, 1), 0);
  // Row 1 is the marked entry, and the six letters after the '#' become the mission name. The text
  // shown as chosen comes from the window, "Title", not from the list.
  EXPECT_EQ(read_text(kMissionName), "abcdef");
  EXPECT_EQ(bank[kChosenMissionText], "Title");
  EXPECT_EQ(item_value[2], kChosenMissionText);
  EXPECT_TRUE(window_open(kChosenMissionWindow));
  EXPECT_EQ(calls, (std::vector<std::string>{"open 21", "mission defaults", "draw"}));

  set_window_text(2, "long");
  click(kSetupPage, 2);
  EXPECT_EQ(read_text(kMissionName), std::string(kLobbyMissionNameSize - 1, 'm'));

  // An empty row does nothing.
  calls.clear();
  set_window_text(3, "");
  click(kSetupPage, 3);
  EXPECT_TRUE(calls.empty());

  // Windows 0 to 9 are the rows; window 10, the back button, is none,
  // whatever the list holds.
  missions.assign(12, "other");
  set_window_text(10, "other");
  click(kSetupPage, 10);
  // With 12 missions there is an item 10, so only the window number keeps the back button from
  // choosing it.
  EXPECT_FALSE(called("mission defaults"));
  EXPECT_EQ(read_text(kMissionName), std::string(kLobbyMissionNameSize - 1, 'm'));
}

TEST_F(SetupPage, TheMissionListScrollsByTen) {
  missions.assign(31, "m");
  struct Step {
    int32_t top, window, after;
    bool shown;
  };
  // 31 missions leave one row on the last page, so 20 may go to 30, but 30 may not go to 40. Going
  // up stops at 0. The rows are shown again only when the top has moved.
  for (const Step& s : std::vector<Step>{{0, kSetupScrollUpWindow, 0, false},
                                         {20, kSetupScrollDownWindow, 30, true},
                                         {30, kSetupScrollDownWindow, 30, false},
                                         {30, kSetupScrollUpWindow, 20, true}}) {
    calls.clear();
    plant32(kMissionTopWord, static_cast<uint32_t>(s.top));
    click(kSetupPage, s.window);
    EXPECT_EQ(pending(kMissionTopWord), s.after) << s.top;
    EXPECT_EQ(called("mission rows " + std::to_string(s.after)), s.shown) << s.top;
  }
  // With exactly 30 missions the rows from 20 on are the last ten.
  missions.assign(30, "m");
  calls.clear();
  plant32(kMissionTopWord, 20);
  click(kSetupPage, kSetupScrollDownWindow);
  EXPECT_EQ(pending(kMissionTopWord), 20);
  EXPECT_FALSE(called("mission rows 30"));
  // The briefing takes the session's mission name and opens in a fixed place.
  plant_cstr(kSessionMissionName, "m07");
  calls.clear();
  click(kSetupPage, kSetupBriefingWindow);
  EXPECT_EQ(calls, (std::vector<std::string>{"briefing m07 220,120,200,500,0,66,48"}));
}

TEST_F(SetupPage, StartCommitsTheSetUpAndSendsItInANetworkGame) {
  slots = 4;
  plant_cstr(kMissionName, "m12");
  plant32(kMissionTopWord, 10);
  plant32(kPendingOption2, 1);
  plant32(kPendingBalance, 2000);
  // 0x103 and 0x128 do not fit in a byte. The slot value and the network byte are stored as bytes,
  // so only 3 and 0x28 arrive.
  plant32(kPendingSlotValue, 0x103);
  plant32(kPendingValue6, 8);
  plant32(kPendingNetworkByte, 0x128);
  plant32(kPendingOption3, 1);
  plant32(kPendingOption1, 1);
  plant32(kSetupValidWord, 0);
  mode = 2;
  EXPECT_EQ(click(kSetupPage, kSetupStartWindow), 0);
  EXPECT_EQ(read_text(kSessionMissionName), "m12");
  EXPECT_EQ(pending(kMissionTopWord), 0);
  EXPECT_EQ(option2, 1);
  EXPECT_EQ(balances, (std::map<int32_t, int32_t>{{0, 2000}, {1, 2000}, {2, 2000}, {3, 2000}}));
  EXPECT_EQ(slot_value, 3);
  EXPECT_EQ(value6, 8);
  EXPECT_EQ(network_byte, 0x28);
  EXPECT_EQ(option3, 1);
  EXPECT_EQ(option1, 1);
  EXPECT_EQ(pending(kSetupValidWord), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"send set-up", "page 4"}));
  EXPECT_EQ(screen_code(), kUntouchedCode);

  // A multi-side game with a chosen mission takes the mission's values.
  multi_side = 1;
  // Item 2 decides whose values count. While it holds the chosen text, the mission's 4500, 9 and 2
  // win over the pending 2000, 8 and 3; once it holds the other text, the pending values are back.
  item_value[2] = kChosenMissionText;
  click(kSetupPage, kSetupStartWindow);
  EXPECT_EQ(balances[3], 4500);
  EXPECT_EQ(slot_value, 2);
  EXPECT_EQ(value6, 9);
  // Not once the page was rebuilt.
  item_value[2] = kUnchosenMissionText;
  click(kSetupPage, kSetupStartWindow);
  EXPECT_EQ(balances[3], 2000);
  EXPECT_EQ(value6, 8);
}

TEST_F(SetupPage, StartAtOneComputerStartsTheGame) {
  plant_cstr(kMissionName, "m03");
  plant32(kPendingBalance, 2500);
  // Again cut rather than rounded, so 20.99 starts with 20 and the number stays within the range
  // asked for.
  random_draw = 20.99;
  for (const auto& [game_mode, players, committed] :
       std::vector<std::tuple<uint32_t, int32_t, bool>>{{3, 1, false}, {4, 2, true}}) {
    // The map must be empty before each start, because balances appearing in it are the sign that
    // the set-up was committed. One player in mode 3 starts without that, two players in mode 4
    // with it.
    balances.clear();
    calls.clear();
    mode = game_mode;
    active_players = players;
    plant32(kScreenCode, static_cast<uint32_t>(kUntouchedCode));
    EXPECT_EQ(click(kSetupPage, kSetupStartWindow), 1);
    EXPECT_EQ(screen_code(), 16);
    EXPECT_EQ(start_number, 20);
    EXPECT_EQ(calls, (std::vector<std::string>{"random 1 20", "start number 20"}));
    EXPECT_EQ(!balances.empty(), committed) << game_mode;
  }

  // Game mode 1 only names the mission.
  calls.clear();
  balances.clear();
  mode = 1;
  active_players = 1;
  plant_cstr(kMissionName, "m01");
  plant32(kScreenCode, static_cast<uint32_t>(kUntouchedCode));
  EXPECT_EQ(click(kSetupPage, kSetupStartWindow), 0);
  EXPECT_EQ(read_text(kSessionMissionName), "m01");
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(balances.empty());
  EXPECT_EQ(screen_code(), kUntouchedCode);

  // Back in mode 1 stays on the page.
  EXPECT_EQ(click(kSetupPage, kSetupBackWindow), 0);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace game::exe::test
