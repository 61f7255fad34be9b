/*
 * Checks what the two name pages do when a player hosts or joins: the session name, the created
 * player, the default player texts and the page that follows. Failures are forced through answers,
 * and the call log shows how far the click got before it turned back.
 */
#include <string>
#include <vector>

#include "session/page_test.h"

namespace game::exe::test {
namespace {

using NamePages = PageTest;

TEST_F(NamePages, HostingNamesTheSessionAfterThePlayerAndTheTime) {
  open_session();
  set_window_text(0, "Corvin");
  balances[0] = 2000;
  value6 = 6;
  EXPECT_EQ(click(kHostNamePage, 1), 0);
  EXPECT_EQ(open_max, 4u);
  // The planted format is "%s %02d:%02d" and the faked clock gives hour 9 and minute 5, hence
  // "09:05" with leading zeros.
  EXPECT_EQ(read_text(kSessionRecord + kSessionRecordName), "Corvin 09:05");
  EXPECT_EQ(created_short, "Corvin");
  EXPECT_EQ(slot_state[0], 1);
  // The pending set-up is loaded from the current values, player 0's 2000 and value 6, before page
  // 10 is shown.
  EXPECT_EQ(pending(kPendingBalance), 2000);
  EXPECT_EQ(pending(kPendingValue6), 6);
  EXPECT_EQ(bank, (std::map<int32_t, std::string>{{50, "Player 1"}, {51, "Player 2"}, {52, "Player 3"}, {53, "Player 4"}}));
  EXPECT_EQ(calls, (std::vector<std::string>{"flip to gdi", "first player", "page 10"}));

  // An empty name leaves only the time.
  set_window_text(0, "");
  click(kHostNamePage, 1);
  EXPECT_EQ(read_text(kSessionRecord + kSessionRecordName), " 09:05");
}

// Glide must be on again before the start page is built. The empty bank shows that the default
// player texts are not written when opening fails.
TEST_F(NamePages, AFailedHostTakesTheDisplayBackAndGoesToTheStart) {
  open_session();
  display_mode = 3;
  answers["Open"] = {kDpErrGeneric};
  EXPECT_EQ(click(kHostNamePage, 1), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"present", "glide off", "glide on", "page 0"}));
  EXPECT_TRUE(bank.empty());
}

// 70 letters are cut to 63.
TEST_F(NamePages, DefaultPlayerTextsAreCutToTheirField) {
  open_session();
  plant_cstr(kDefaultPlayerFormat, std::string(70, 'd'));
  click(kJoinNamePage, 1);
  ASSERT_EQ(bank.size(), 4u);
  EXPECT_EQ(bank[50], std::string(63, 'd'));
}

// The session has opened by now, so the display has already flipped, but no page is built and no
// slot is taken. A failed join differs: it goes to the start page.
TEST_F(NamePages, AHostWithoutItsPlayerStaysOnThePage) {
  open_session();
  answers["CreatePlayer"] = {kDpErrGeneric};
  EXPECT_EQ(click(kHostNamePage, 1), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"flip to gdi"}));
  EXPECT_TRUE(bank.empty());
  EXPECT_TRUE(slot_state.empty());
}

TEST_F(NamePages, JoiningCreatesThePlayerThenShowsThePlayers) {
  open_session();
  set_window_text(0, "Mira");
  EXPECT_EQ(click(kJoinNamePage, 1), 0);
  EXPECT_EQ(created_short, "Mira");
  EXPECT_EQ(bank.size(), 4u);
  EXPECT_EQ(calls, (std::vector<std::string>{"page 4"}));

  calls.clear();
  // The first join filled the bank, so it is emptied to let the last check speak for the failed
  // join alone.
  bank.clear();
  answers["CreatePlayer"] = {kDpErrGeneric};
  click(kJoinNamePage, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"page 0"}));
  EXPECT_TRUE(bank.empty());

  // Back from either name page goes to the start; other windows do nothing.
  for (int32_t page : {kHostNamePage, kJoinNamePage}) {
    calls.clear();
    EXPECT_EQ(click(page, 2), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"page 0"}));
    calls.clear();
    EXPECT_EQ(click(page, 3), 0);
    EXPECT_EQ(click(page, -1), 0);
    EXPECT_TRUE(calls.empty());
  }
}

}  // namespace
}  // namespace game::exe::test
