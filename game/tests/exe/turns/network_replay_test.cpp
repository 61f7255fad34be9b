// The replay of remote orders and notices on the turn screen.
#include <gtest/gtest.h>

#include "exe/display/message_lines.h"
#include "exe/map/map.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/screens/ingame_controls.h"
#include "exe/shell/sound.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_sounds.h"
#include "turns/turns_test.h"
#include "little_endian.h"

namespace game::exe::test {
namespace {

// A made-up address for the system's local time routine. It is put in the import slot and faked,
// so the log lines get a fixed time.
constexpr uint32_t kTimeImport = 0x08400100u;

// NetOrderCodeTable for codes 25..43 as a game could hold it.
const std::initializer_list<uint32_t> kCodeBodies = {
    0x47e86e, 0x47e7a0, 0x47e7e6, 0x47e86e, 0x47e049, 0x47e86e, 0x47e1a4, 0x47df49, 0x47e83b, 0x47e335,
    0x47e516, 0x47e63d, 0x47e6b8, 0x47e499, 0x47e3f3, 0x47e728, 0x47e86e, 0x47e2bb, 0x47e24b};

// Messages queue in `incoming` and each PlayNetworkOrders call plays one. Orders, camera and sound
// are faked, so a test sees which routine was reached and what was put back.
class NetworkReplayTest : public TurnsTest {
 protected:
  NetworkReplayTest() {
    // The table is indexed by code - 25, so its 19 entries cover codes 25 to 43.
    plant_dwords(kNetOrderCodeTable, kCodeBodies);
    plant32(kGetLocalTimeSlot, kTimeImport);
    // The routine takes one pointer and pops it itself. Offsets 8 and 10 of SYSTEMTIME are the
    // hour and the minute, hence 13:5 in the logs.
    fake(kTimeImport).pops(4).does([](recomp::GuestContext& c) {
      const uint32_t time = c.read32(c.esp + 4);
      c.write16(time + 8, 13);
      c.write16(time + 10, 5);
    });
    // Every log format starts out empty, so a test plants only the ones it checks. The two planted
    // below must come after this loop, which would cut them short.
    for (uint32_t f = 0x4cd000; f < 0x4cd2c0; f += 4) plant_cstr(f, "");
    plant_cstr(0x4cd1e0u, "move %d %d %d %d at %d:%d");
    plant_cstr(0x4cd034u, "code %d at %d:%d");
    // The text has to arrive as an argument of the one-text format, never as the format itself,
    // since parts of it come from other machines.
    fake(AddMessageLine.address).does([this](recomp::GuestContext& c) {
      EXPECT_EQ(c.read32(c.esp + 4), texts::kFormatOneText);
      logged.push_back(text_at(c.read32(c.esp + 8)));
    });
    // Hands over one message at a time and answers 0 once the queue is empty.
    stand_in(ReceiveNetMessages, [this](recomp::GuestContext& c, uint32_t record) {
      if (incoming.empty()) return 0;
      recomp::copy_to_guest(c, record, incoming.front().data(), kNetMessageSize);
      incoming.pop_front();
      return 1;
    });
    clear_request = &fake(DisableOrderPanel.address);
    stand_in(GetTurnCounter, [this](recomp::GuestContext&) { return round; });
    stats = &fake(FlagLocalPlayerWithoutUnits.address);
    stand_in(RemoveAllUnitsOfPlayer, [this](recomp::GuestContext&, uint32_t p) { removed.push_back(p); });
    // The view depends on x alone, so a test sets `views[x]` for the column of the cell it means.
    stand_in(IsCellInLocalView, [this](recomp::GuestContext&, uint32_t x, uint32_t) { return views[x]; });
    // A cell takes 23 bytes, with its unit in the word at offset 7; 0xffff means no unit. The map
    // is 10 by 10, and GetMapCell answers 0 outside it.
    for (uint32_t i = 0; i < 100; ++i) plant16(kTurnCells + 23 * i + 7, 0xffff);
    stand_in(GetMapCell, [](recomp::GuestContext&, uint32_t x, uint32_t y) {
      return x < 10 && y < 10 ? kTurnCells + 23 * (y * 10 + x) : 0u;
    });
    follow = &fake(FollowRemoteCamera.address);
    follow2 = &fake(FollowRemoteCamera2.address);
    restore = &fake(RestoreNetCamera.address);
    plant32(0x505594u, 1);  // sound ready
  }

  // Builds an order of kind 4 with its values as consecutive 32-bit words. The returned reference
  // lets a test alter raw bytes. It stays valid when more messages are queued, but ends when this
  // one is received, so changes must come before the replay.
  std::vector<uint8_t>& order(uint16_t code, std::initializer_list<uint32_t> args, uint16_t sender = 1) {
    std::vector<uint8_t> m(kNetMessageSize, 0);
    m[0] = 4;
    m[6] = static_cast<uint8_t>(code);
    uint32_t at = kNetArg1;
    for (uint32_t a : args) {
      recomp::testkit::put_le32(m, at, a);
      at += 4;
    }
    recomp::testkit::put_le16(m, kNetSender, sender);
    incoming.push_back(m);
    return incoming.back();
  }
  void occupy(uint32_t x, uint32_t y) { plant16(kTurnCells + 23 * (y * 10 + x) + 7, 1); }

  std::deque<std::vector<uint8_t>> incoming;
  std::vector<std::string> logged;
  std::vector<uint32_t> removed;
  int32_t views[16] = {};
  // Round 0 is the deployment round, where some effects are held back; 2 is an ordinary round.
  uint8_t round = 2;
  recomp::testkit::Fake *clear_request, *stats, *follow, *follow2, *restore;
};

// An empty queue counts as success, and neither the order panel nor the clock is touched.
TEST_F(NetworkReplayTest, NothingWaitingTouchesNothing) {
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  EXPECT_EQ(clear_request->count(), 0u);
  EXPECT_EQ(fake(kTimeImport).count(), 0u);
}

TEST_F(NetworkReplayTest, EachOrderCodeReachesItsRoutineWithTheMessageFields) {
  struct Case {
    uint16_t code;
    uint32_t routine;
    std::vector<uint32_t> args;
  };
  const Case cases[] = {
      {43, IssueRemoveOrder.address, {4, 5}},        {42, IssuePlaceOrder.address, {4, 5, 0, 6}},
      {34, IssueMoveOrder.address, {4, 5, 6, 7, 1}}, {39, IssueOrder3.address, {4, 5, 6, 7}},
      {38, IssueSpecialOrder.address, {4, 5, 6}},    {35, IssueAttackOrder.address, {4, 5, 6, 7}},
      {36, IssueSelectOrder.address, {4, 5}},        {37, IssueDeselectOrder.address, {4, 5}},
      {40, IssueFacingOrder.address, {4, 5, 6}}};
  for (const Case& c : cases) {
    auto& routine = fake(c.routine).returns(1);
    auto& m = order(c.code, {4, 5, 6, 7});
    m[24] = 1;
    EXPECT_EQ(call(PlayNetworkOrders), 1) << c.code;
    ASSERT_EQ(routine.count(), 1u) << c.code;
    for (size_t i = 0; i < c.args.size(); ++i) {
      // The message's third value, 6, therefore arrives as the fourth argument, behind that
      // address.
      if (c.code == 42 && i == 2) continue;  // the unit record's address in the replay's frame
      EXPECT_EQ(routine.last().arg(static_cast<unsigned>(i + 1)), c.args[i]) << c.code << " arg " << i;
    }
  }
  // Nine orders succeeded and each one updated the check on the local player's units.
  EXPECT_EQ(stats->count(), 9u);
  // Index 2 is the third case, code 34. The entries before it used empty formats, but each order
  // still logs a line.
  EXPECT_EQ(logged[2], "move 4 5 6 7 at 13:5");
}

TEST_F(NetworkReplayTest, AMoveInViewIsFollowedAndOneOutOfViewIsSilent) {
  fake(IssueMoveOrder.address).returns(1);
  // The order starts at x = 4, so this column decides that the camera follows it and returns
  // afterwards.
  views[4] = 1;
  order(34, {4, 5, 6, 7});
  call(PlayNetworkOrders);
  EXPECT_EQ(follow->count(), 1u);
  EXPECT_EQ(follow->last().arg(1), 4u);
  EXPECT_EQ(restore->count(), 1u);

  // Faked only now, so the count covers just the unseen order: state 2 is set before it, and a
  // second call follows to bring the sound back.
  auto& sound = fake(SetSoundState.address).returns(0);
  order(39, {3, 5, 6, 7});
  fake(IssueOrder3.address).returns(1);
  call(PlayNetworkOrders);
  EXPECT_EQ(follow->count(), 1u);
  ASSERT_EQ(sound.count(), 2u);
  EXPECT_EQ(sound.calls()[0].arg(1), 2u);
  EXPECT_EQ(ctx.read32(kReplaySoundMuted), 0u);
}

TEST_F(NetworkReplayTest, TheAttackCameraPicksItsCell) {
  fake(IssueAttackOrder.address).returns(1);
  struct Case {
    int32_t attacker_view, target_view;
    bool target_unit, attacker_unit;
    int follows;  // 0 none (silent), 1 the target, 2 the attacker
  };
  // Follows the target if the attacker is in view and the target cell holds a unit, and the
  // attacker if that cell is empty. With both cells empty the camera stays, even with the target
  // in view.
  const Case cases[] = {{0, 0, true, true, 0}, {1, 0, true, true, 1}, {1, 0, false, true, 2}, {0, 1, false, false, 0}};
  for (const Case& c : cases) {
    // Units placed by one case would remain for the next, so the map is emptied each time.
    for (uint32_t i = 0; i < 100; ++i) plant16(kTurnCells + 23 * i + 7, 0xffff);
    views[2] = c.attacker_view;
    views[6] = c.target_view;
    if (c.attacker_unit) occupy(2, 3);
    if (c.target_unit) occupy(6, 7);
    // The fake counts over all cases, so each case compares with the count before it.
    const size_t before = follow2->count();
    order(35, {2, 3, 6, 7});
    call(PlayNetworkOrders);
    if (c.follows == 0) {
      EXPECT_EQ(follow2->count(), before);
      EXPECT_EQ(ctx.read32(kReplaySoundMuted), 0u);
    } else {
      ASSERT_EQ(follow2->count(), before + 1);
      EXPECT_EQ(follow2->last().arg(1), c.follows == 1 ? 6u : 2u);
    }
  }
  // An empty target cell next to a local unit: the camera goes to that unit,
  // and stays where it is when none is found.
  for (uint32_t i = 0; i < 100; ++i) plant16(kTurnCells + 23 * i + 7, 0xffff);
  views[6] = 2;
  stand_in(FindLocalUnitNearCell, [](recomp::GuestContext& c, uint32_t, uint32_t, uint32_t ox, uint32_t oy) {
    c.write32(ox, 5);
    c.write32(oy, 8);
  });
  order(35, {2, 3, 6, 7});
  call(PlayNetworkOrders);
  EXPECT_EQ(follow2->last().arg(1), 5u);
  EXPECT_EQ(follow2->last().arg(2), 8u);
  const size_t before = follow2->count();
  // This fake writes no coordinates, which is how a search without a result looks to the caller.
  fake(FindLocalUnitNearCell.address);
  order(35, {2, 3, 6, 7});
  call(PlayNetworkOrders);
  EXPECT_EQ(follow2->count(), before);
}

TEST_F(NetworkReplayTest, AFailedOrderReportsByTheFailureFlagAndPutsViewAndSoundBack) {
  fake(IssueMoveOrder.address).returns(0);
  views[4] = 1;
  order(34, {4, 5, 6, 7});
  // With kNetGameEnded at 0 a failed order makes the replay answer 0. With the flag set, the same
  // failure answers 1 below.
  EXPECT_EQ(call(PlayNetworkOrders), 0);
  EXPECT_EQ(restore->count(), 1u);  // the camera came back
  EXPECT_EQ(stats->count(), 0u);

  // Out of view the sound is turned off before the order, so the failure path has to turn it on
  // again.
  views[4] = 0;
  ctx.write32(kNetGameEnded, 1);
  order(34, {4, 5, 6, 7});
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  EXPECT_EQ(ctx.read32(kReplaySoundMuted), 0u);
  EXPECT_EQ(ctx.read32(0x505594u), 1u);  // the sound is back on
}

TEST_F(NetworkReplayTest, NoticesSetThePhaseUnlessItWaits) {
  plant_cstr(kEndNoticeFormat, "%s %s %d");
  stand_in(IsMultiSideGame, [](recomp::GuestContext&) { return 0; });
  stand_in(CountActivePlayers, [](recomp::GuestContext&) { return 0; });
  fake(LoadTurnPictures.address).returns(1);
  const struct {
    // Code 32 moves phase 3 to 6 but leaves 5 alone. Code 29 moves phase 0 to 5 and leaves 1 and 6
    // as they are.
    uint16_t code;
    uint32_t before, after;
  } cases[] = {{32, 3, 6}, {32, 5, 5}, {29, 0, 5}, {29, 1, 1}, {29, 6, 6}};
  for (const auto& c : cases) {
    ctx.write32(kTurnPhase, c.before);
    order(c.code, {0}, 2);
    call(PlayNetworkOrders);
    EXPECT_EQ(ctx.read32(kTurnPhase), c.after) << c.code << " from " << c.before;
  }
  EXPECT_EQ(text_at(kNetNoticeText), "Cid B3.128 3");
  // The sender is slot 2, whose player is 12. Five notices give three removals, so not each of
  // them takes units away.
  EXPECT_EQ(removed, (std::vector<uint32_t>{12, 12, 12}));
}

TEST_F(NetworkReplayTest, TurnEndsReplayAgainAndTheDefault) {
  auto& begin = fake(BeginNextTurn.address).returns(1);
  auto& sound = fake(PlaySoundSlot.address).returns(0);
  ctx.write32(kTurnSoundSlot, 4);
  plant_cstr(0x4cd250u, "end at %d:%d");
  order(31, {});
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  EXPECT_EQ(begin.count(), 1u);
  EXPECT_EQ(sound.last().arg(1), 4u);
  EXPECT_EQ(logged.back(), "end at 13:5");

  ctx.write32(kNetGameEnded, 1);
  // This code clears the ended flag and succeeds.
  order(27, {});
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  EXPECT_EQ(ctx.read32(kNetGameEnded), 0u);

  fake(IsLobbyLaunched.address).returns(0);
  // 44 lies past the table's last code and 12 before its first, so both take the default path.
  // Only the low one marks a set-up message, and only when no lobby launched the game.
  order(44, {});
  order(12, {});
  call(PlayNetworkOrders);
  EXPECT_EQ(ctx.read32(kSetupMessageSeen), 0u);
  call(PlayNetworkOrders);
  EXPECT_EQ(ctx.read32(kSetupMessageSeen), 1u);
  EXPECT_EQ(ctx.read32(kLocalPlayerOut), 0u) << "a set-up message says nothing of the local player's units";
  EXPECT_EQ(logged.back(), "code 12 at 13:5");
  // Codes below 20 are set-up messages; 20 and on are not.
  for (const auto& [code, seen] : {std::pair{19, 1u}, std::pair{20, 0u}}) {
    ctx.write32(kSetupMessageSeen, 0);
    order(static_cast<uint16_t>(code), {});
    EXPECT_EQ(call(PlayNetworkOrders), 1);
    EXPECT_EQ(ctx.read32(kSetupMessageSeen), seen) << code;
  }
  // From a lobby's session no code marks it.
  fake(IsLobbyLaunched.address).returns(1);
  // Reset first, because the mark left by an earlier order would hide a wrong result.
  ctx.write32(kSetupMessageSeen, 0);
  order(12, {});
  call(PlayNetworkOrders);
  EXPECT_EQ(ctx.read32(kSetupMessageSeen), 0u);
  // Code 25 is the table's first: its entry decides.
  plant_cstr(0x4cd080u, "logged %d at %d:%d");
  // Gives code 25 the body that code 26 has in the fixture's table, so the log shows that the
  // entry decides and not the code. The 1 in the text is the sender's slot.
  plant32(kNetOrderCodeTable, 0x47e7a0);
  order(25, {});
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  EXPECT_EQ(logged.back(), "logged 1 at 13:5");
  // The body that shows a player's going and takes his units answers 1.
  fake(ShowNetworkMessage2.address).returns(1);
  order(33, {});
  EXPECT_EQ(call(PlayNetworkOrders), 1);

  // The same kind of order updates nothing on the local player's units in the deployment round.
  round = 0;
  const size_t updates = stats->count();
  order(26, {});
  call(PlayNetworkOrders);
  EXPECT_EQ(stats->count(), updates);
}

TEST_F(NetworkReplayTest, SessionNoticesAreLoggedAsTheyAreAndBoundedToKnownSlots) {
  // Builds a session notice of kind 3, with type and slot as single bytes and the text in its own
  // field.
  auto session = [this](int32_t type, uint32_t slot, const std::string& text) {
    std::vector<uint8_t> m(kNetMessageSize, 0);
    m[0] = 3;
    m[kNetEventType] = static_cast<uint8_t>(type);
    m[kNetEventSlot] = static_cast<uint8_t>(slot);
    std::copy(text.begin(), text.end(), m.begin() + kNetEventText);
    incoming.push_back(m);
  };
  // Player 11 is slot 1's, so the notice about slot 1 concerns the player whose turn it is and has
  // to begin the next turn.
  stand_in(GetCurrentPlayer, [](recomp::GuestContext&) { return uint8_t{11}; });
  auto& begin = fake(BeginNextTurn.address).returns(0);
  // The percent signs must reach the log unchanged, which shows that the text is not used as a
  // format.
  session(5, 4, "%s%s%n");
  session(33, 99, "gone");
  session(5, 1, "left");
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  names.push_back("Eve");
  EXPECT_EQ(call(PlayNetworkOrders), 0);  // the current player left and the next turn failed
  EXPECT_EQ(logged, (std::vector<std::string>{"%s%s%n", "gone", "left"}));
  // Slots 4 and 99 are logged but never looked up; only slot 1 leads to a player.
  EXPECT_EQ(player_lookups, (std::vector<uint32_t>{1}));
  EXPECT_EQ(removed, (std::vector<uint32_t>{11}));
  EXPECT_EQ(begin.count(), 1u);
  EXPECT_EQ(stats->count(), 0u);

  // In the deployment round a player who goes keeps his units, even the
  // current one, and the turn doesn't move on.
  round = 0;
  session(5, 1, "left early");
  session(33, 1, "gone early");
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  EXPECT_EQ(removed.size(), 1u);
  EXPECT_EQ(begin.count(), 1u);
  EXPECT_EQ(logged.back(), "gone early");

  // A fifth slot with a name, and a known slot without one: nobody's units go.
  round = 2;
  // Slot 4 has a name but lies outside the four, and slot 1 is within them but has none, so each
  // fails a different condition.
  names = {"Ann", "", "Cid", "Dee", "Eve"};
  session(5, 4, "fifth");
  session(5, 1, "nameless");
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  EXPECT_EQ(call(PlayNetworkOrders), 1);
  EXPECT_EQ(removed.size(), 1u);
}

TEST_F(NetworkReplayTest, AShortMessageReadsZerosPastItsBytes) {
  plant_cstr(kPanelLineFormat, "%s: %s");
  stand_in(ReceiveNetMessages, [](recomp::GuestContext& c, uint32_t record) {
    const uint8_t bytes[] = {2, 0, 0, 0, 0, 0, 'y', 'o', 0};
    recomp::copy_to_guest(c, record, bytes, sizeof bytes);
    return 1;
  });
  // The replay keeps the message in its stack frame. Filling the memory below the stack pointer
  // with 0x5a makes any byte it doesn't clear show up, as a wrong slot, flag or mark.
  guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  call(PlayNetworkOrders);
  EXPECT_EQ(text_at(chat_line(0)), "Ann: yo") << "slot 0, not out, no marks";
}

TEST_F(NetworkReplayTest, ChatLinesAndStrangeKinds) {
  plant_cstr(kPanelLineFormat, "%s: %s");
  plant_cstr(0x4cd2b0u, "kind %d at %d:%d");
  // Slot 4 is beyond the four, so no player is looked up and the line begins with an empty name.
  auto& m = order(0, {}, 4);
  m[0] = 2;
  m[6] = 'y';
  m[7] = 'o';
  order(9, {});
  // Kind 9 is none the replay knows. It is logged by its number and, like the chat line, leaves
  // the units' check alone.
  incoming.back()[0] = 9;
  call(PlayNetworkOrders);
  call(PlayNetworkOrders);
  EXPECT_EQ(text_at(chat_line(0)), ": yo");
  EXPECT_TRUE(player_lookups.empty());
  EXPECT_EQ(logged, (std::vector<std::string>{"kind 9 at 13:5"}));
  EXPECT_EQ(stats->count(), 0u);
}

}  // namespace
}  // namespace game::exe::test
