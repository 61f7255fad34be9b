/*
 * Checks the players page of a network game: leaving, removing a player, starting, and going back
 * to the set-up. Messages land in notices and the other routines in calls, so the order inside
 * each list is checked, but not the order between them. dirty_stack and expect_clean work as a
 * pair: the first fills the stack with stale bytes before the click, the second demands zeros in
 * the unused bytes of what was sent.
 */
#include <string>
#include <vector>

#include "exe/display/display.h"
#include "exe/display/options.h"
#include "session/page_test.h"

namespace game::exe::test {
namespace {

using PlayerPage = PageTest;

// Only kind, code and a start notice's number are set.
void expect_clean(const SentNotice& n) {
  // Bytes 0, 1, 6 and 7 belong to the kind and the code, and bytes 8 to 11 to the number of a
  // start notice. A value other than 0 anywhere else means that the message was not cleared before
  // it was filled.
  for (uint32_t i = 0; i < kNetMessageSize; ++i) {
    if (i == 0 || i == 6) continue;
    if (n.code() == kNoticeStart && i >= 8 && i < 12) continue;
    if (i == 1 || i == 7) continue;
    ASSERT_EQ(n.bytes[i], 0) << "byte " << i;
  }
  EXPECT_EQ(n.bytes[0], kLobbyNoticeKind);
}

// Leaves stale bytes where the page logic builds its messages.
void dirty_stack(GuestContext& ctx) {
  // The frames of the routines the click calls will lie in these 0x2000 bytes below esp. The
  // filler is not zero, so a byte nobody cleared cannot pass for a cleared one.
  for (uint32_t at = ctx.esp - 0x2000; at < ctx.esp; ++at) ctx.write8(at, 0xcc);
}

// A joined player sends one notice, while the host sends two, the leave notice first and a refresh
// after it.
TEST_F(PlayerPage, LeavingTellsTheOthers) {
  plant32(kNetRole, kNetRoleJoined);
  dirty_stack(ctx);
  EXPECT_EQ(click(kPlayerPage, kPlayerLeaveWindow), 0);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code(), kNoticePlayerLeaves);
  EXPECT_EQ(notices[0].destination, kNetAllPlayers);
  expect_clean(notices[0]);
  EXPECT_EQ(calls, (std::vector<std::string>{"page 0"}));

  notices.clear();
  plant32(kNetRole, kNetRoleHost);
  click(kPlayerPage, kPlayerLeaveWindow);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].code(), kNoticeHostLeaves);
  EXPECT_EQ(notices[1].code(), kNoticeRefresh);
  EXPECT_EQ(notices[1].destination, kNetAllPlayers);
}

// The same pair of notices as when the host leaves, but addressed to slot 2, the number of the
// clicked window, and the page stays up.
TEST_F(PlayerPage, RemovingAPlayerTellsOnlyThatSlot) {
  plant32(kNetRole, kNetRoleHost);
  dirty_stack(ctx);
  EXPECT_EQ(click(kPlayerPage, 2), 0);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].code(), kNoticeHostLeaves);
  EXPECT_EQ(notices[1].code(), kNoticeRefresh);
  EXPECT_EQ(notices[0].destination, 2u);
  EXPECT_EQ(notices[1].destination, 2u);
  expect_clean(notices[1]);
  EXPECT_TRUE(calls.empty());
}

TEST_F(PlayerPage, StartSendsTheStartNumberAndRemembersTheName) {
  open_session();
  plant32(kNetRole, kNetRoleHost);
  plant32(kLocalNetSlot, 0);
  plant32(kGamePlayerOfSlot, 0);
  // The name is longer than the options record's field, which lets the last check show the cut.
  put_player(0, 0x70, std::string(80, 'h'));
  players = {{0x70, 1, std::string(80, 'h'), "0", 0}};
  plant_cstr(kOptionsName, "old name");
  answers["SetSessionDesc"] = {kDpErrGeneric};
  // The draw is cut to a whole number, not rounded: 13.7 gives 13, both in the notice and for this
  // machine's own start number.
  random_draw = 13.7;
  dirty_stack(ctx);
  EXPECT_EQ(click(kPlayerPage, 11), 1);
  EXPECT_EQ(screen_code(), 16);
  // The players are listed again before the start, and the session's
  // description is updated (its failure does not stop the start).
  EXPECT_EQ(NetTest::calls["EnumPlayers"], 1);
  EXPECT_EQ(NetTest::calls["SetSessionDesc"], 1);
  // The refresh goes out before the start notice.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].code(), kNoticeRefresh);
  EXPECT_EQ(notices[1].code(), kNoticeStart);
  EXPECT_EQ(notices[0].destination, kNetAllPlayers);
  EXPECT_EQ(notices[1].destination, kNetAllPlayers);
  EXPECT_EQ(notices[1].bytes[8], 13);
  expect_clean(notices[0]);
  expect_clean(notices[1]);
  EXPECT_EQ(start_number, 13);
  EXPECT_EQ(sleeps, (std::vector<uint32_t>{2000}));
  EXPECT_EQ(calls, (std::vector<std::string>{"random 1 20", "start number 13", "bind players", "reset chat",
                                             "save options"}));
  // The name fits the options record's field.
  EXPECT_EQ(read_text(kOptionsName, 200), std::string(kOptionsRecord + kOptionsRecordSize - kOptionsName - 1, 'h'));
}

// The pending 3000 and 2 are overwritten by the session's 1700 and 10, so changes that were never
// committed are dropped, and the mission name goes back to the session's too.
TEST_F(PlayerPage, BackToTheSetUpStartsFromTheSessionValues) {
  balances[0] = 1700;
  value6 = 10;
  plant32(kPendingBalance, 3000);
  plant32(kPendingValue6, 2);
  plant_cstr(kSessionMissionName, "m05");
  plant_cstr(kMissionName, "old");
  EXPECT_EQ(click(kPlayerPage, 6), 0);
  EXPECT_EQ(pending(kPendingBalance), 1700);
  EXPECT_EQ(pending(kPendingValue6), 10);
  EXPECT_EQ(read_text(kMissionName), "m05");
  EXPECT_EQ(calls, (std::vector<std::string>{"first player", "page 10"}));
}

}  // namespace
}  // namespace game::exe::test
