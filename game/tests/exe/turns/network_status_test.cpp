// The network status pump, the unit-table sender and the view routines of a
// remote order's replay.
#include <gtest/gtest.h>

#include "exe/display/message_lines.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/shell/sound.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/units.h"
#include "turns/turns_test.h"

namespace game::exe::test {
namespace {

// Drives the network status pump one message at a time and checks what it writes to guest memory
// and which routines it calls. A test queues messages with event() or session_event(),
// PollNetworkStatus takes the front one through the faked receive, and the removed and statuses
// lists keep the effects in order. The constructor plants the pump's jump tables, which a poll
// needs. A test may change round between polls, because the turn counter reads it at call time.
// RemoteViewTest adds a small map to this for the view, camera and sound routines.
class NetworkStatusTest : public TurnsTest {
 protected:
  NetworkStatusTest() {
    // Pump bodies in code order: end 25, request, quit, deployment, end 32, place, nothing.
    plant_dwords(kPumpCodeTable, {0x481100, 0x481200, 0x481300, 0x481400, 0x481180, 0x481450, 0x481460});
    // Byte n belongs to code 25 + n and holds an index into the seven addresses above. All 18
    // codes first get 6, the body that does nothing, so a code not set below is ignored: 35 is
    // byte 10 and keeps 6, while 42 is byte 17 and gets 5, the placement.
    for (uint32_t code = 25; code <= 42; ++code) plant8(kPumpCodeBytes + code - 25, 6);
    plant8(kPumpCodeBytes + 0, 0);   // 25
    plant8(kPumpCodeBytes + 5, 1);   // 30: request
    plant8(kPumpCodeBytes + 6, 2);   // 31: quit
    plant8(kPumpCodeBytes + 1, 3);   // 26: deployment
    plant8(kPumpCodeBytes + 7, 4);   // 32
    plant8(kPumpCodeBytes + 17, 5);  // 42
    plant8(kPumpCodeBytes + 9, 1);   // 34: a second request code, next to the in-game order 35
    // Gives one message per call: 0 when nothing waits, else the oldest message is copied whole
    // into the pump's record and dropped. A reference returned by event() is dead once a poll has
    // taken its message.
    stand_in(ReceiveNetMessages, [this](recomp::GuestContext& c, uint32_t record) {
      if (incoming.empty()) return 0;
      recomp::copy_to_guest(c, record, incoming.front().data(), kNetMessageSize);
      incoming.pop_front();
      return 1;
    });
    stand_in(RemoveAllUnitsOfPlayer, [this](recomp::GuestContext&, uint32_t p) { removed.push_back(p); });
    stand_in(GetTurnCounter, [this](recomp::GuestContext&) { return round; });
    stand_in(IsMultiSideGame, [](recomp::GuestContext&) { return 0; });
    stand_in(CountActivePlayers, [](recomp::GuestContext&) { return 2; });
    stand_in(SetPlayerStatus, [this](recomp::GuestContext&, int32_t p, int32_t s) {
      statuses.push_back({p, s});
      return 1;
    });
    stand_in(EvaluatePlayerStatus, [](recomp::GuestContext&, int32_t p) { return 40 + p; });
    plant32(kUnitTableBase, kTurnUnitTable);
    stand_in(GetUnitTableBase, [](recomp::GuestContext&) { return kTurnUnitTable; });
  }

  // Queues a message that is zero except for the low bytes of kind, code and sender, and returns
  // it so that more bytes can be set before the poll. Pushing further messages onto a deque leaves
  // references to its elements valid.
  std::vector<uint8_t>& event(uint16_t kind, uint16_t code, uint16_t sender) {
    std::vector<uint8_t> m(kNetMessageSize, 0);
    m[0] = static_cast<uint8_t>(kind);
    m[6] = static_cast<uint8_t>(code);
    m[kNetSender] = static_cast<uint8_t>(sender);
    incoming.push_back(m);
    return incoming.back();
  }
  // A session event is kind 3 with its type in the code byte. Text shorter than the field is ended
  // by the zeros event() left; longer text is cut just before the sender's byte and has no end, so
  // the reader needs a limit of its own.
  void session_event(int32_t type, uint32_t slot, const std::string& text) {
    auto& m = event(3, static_cast<uint16_t>(type), 0);
    m[kNetEventSlot] = static_cast<uint8_t>(slot);
    const size_t n = std::min<size_t>(text.size(), kNetSender - kNetEventText);  // fills the record, unended
    std::copy(text.begin(), text.begin() + static_cast<long>(n), m.begin() + kNetEventText);
  }

  std::deque<std::vector<uint8_t>> incoming;
  // Players in the order their units were removed. These are looked-up ids, not slots: sender 1
  // gives 11 and sender 3 gives 13.
  std::vector<uint32_t> removed;
  std::vector<std::pair<int32_t, int32_t>> statuses;
  uint8_t round = 3;
};

TEST_F(NetworkStatusTest, NothingWaitingChangesNothing) {
  EXPECT_EQ(call(PollNetworkStatus), 0);
}

// Code 32 is taken first, so the code 25 behind it still counts as a received message and answers
// 1, but it sets no word, replaces no text and removes nobody.
TEST_F(NetworkStatusTest, TheFirstEndNoticeWinsAndRunsTheStatusPass) {
  event(4, 32, 1);
  event(4, 25, 2);
  EXPECT_EQ(call(PollNetworkStatus), 1);
  EXPECT_EQ(call(PollNetworkStatus), 1);
  EXPECT_EQ(ctx.read32(kStatusNoticeReceived), 1u);
  EXPECT_EQ(ctx.read32(kEndNoticeReceived), 0u);
  EXPECT_EQ(text_at(kNetNoticeText), "Bob B3.128 2");
  EXPECT_EQ(removed, (std::vector<uint32_t>{11}));
  // Both active players are first set to 5 and then to their evaluated status, one player finished
  // before the next: 5 and 40 for player 0, then 5 and 41 for player 1.
  EXPECT_EQ(statuses, (std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {0, 40}, {1, 5}, {1, 41}}));
}

// In a multi-side game the notice still removes the sender's units, but
// nobody's status is decided here.
TEST_F(NetworkStatusTest, AMultiSideGameSkipsTheStatusPass) {
  stand_in(IsMultiSideGame, [](recomp::GuestContext&) { return 1; });
  event(4, 25, 2);
  EXPECT_EQ(call(PollNetworkStatus), 1);
  EXPECT_EQ(ctx.read32(kEndNoticeReceived), 1u);
  EXPECT_EQ(removed, (std::vector<uint32_t>{12}));
  EXPECT_TRUE(statuses.empty());
}

// Slots 3 and 9 are in use, so the answer is two placements to everyone and then one reply to the
// requester, three messages in all. In use means nonzero: the 2 in slot 9 counts as well as the 1
// in slot 3.
TEST_F(NetworkStatusTest, AUnitRequestIsAnsweredWithEachUnitAndThenTheReply) {
  plant8(kTurnUnitTable + 3 * kUnitRecordSize + kUnitInUse, 1);
  plant8(kTurnUnitTable + 3 * kUnitRecordSize + kUnitCellX, 7);
  plant8(kTurnUnitTable + 3 * kUnitRecordSize + kUnitCellY, 8);
  plant8(kTurnUnitTable + 3 * kUnitRecordSize + kUnitFacing, 5);
  plant8(kTurnUnitTable + 9 * kUnitRecordSize + kUnitInUse, 2);
  plant8(kTurnUnitTable + kUnitSlotCount * kUnitRecordSize + kUnitInUse, 1);  // past the table: no unit
  plant32(kSleepSlot, 0x08400000u);
  // Sleep takes one argument and removes it from the stack itself, so the fake pops 4 bytes;
  // otherwise the guest's stack pointer would be off after the call.
  auto& sleep = fake(0x08400000u).pops(4);
  auto& request = event(4, 30, 2);
  // The pattern lets the reply be compared byte for byte. The copy below has to be made before the
  // poll, which destroys the queued message.
  for (uint32_t i = 8; i < kNetSender; ++i) request[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> original = request;
  call(PollNetworkStatus);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].slot, kNetEveryone);
  EXPECT_EQ(sent[0].code(), 42);
  EXPECT_EQ(sent[0].bytes[kNetArg1], 7);
  EXPECT_EQ(sent[0].bytes[kNetArg2], 8);
  EXPECT_EQ(sent[0].bytes[kNetArg3], 5);
  EXPECT_EQ(sent[0].bytes[kNetUnitRecord + kUnitInUse], 1);
  EXPECT_EQ(sent[0].bytes[20], 0);  // the stack-built message is zeroed
  // Two pauses for three messages: one for each unit sent and none for the reply.
  ASSERT_EQ(sleep.count(), 2u);
  EXPECT_EQ(sleep.last().arg(1), 200u);
  std::vector<uint8_t> reply = original;
  reply[0] = 4;
  reply[6] = 28;
  EXPECT_EQ(sent[2].slot, 2u);
  EXPECT_EQ(sent[2].bytes, reply);
}

// Runs the codes through one shared state, so their order counts: no step before the last may set
// a notice word, or the closing code 25 would come second and be ignored.
TEST_F(NetworkStatusTest, QuitDeploymentAndSetupCodes) {
  event(4, 31, 3);
  call(PollNetworkStatus);
  EXPECT_EQ(removed, (std::vector<uint32_t>{13}));
  EXPECT_EQ(text_at(chat_line(0)), "Dee B3.192");

  event(4, 26, 1);
  call(PollNetworkStatus);
  EXPECT_EQ(ctx.read32(kDeploymentSignal), 0u);
  round = 0;
  event(4, 26, 1);
  call(PollNetworkStatus);
  EXPECT_EQ(ctx.read32(kDeploymentSignal), 1u);

  // 22 lies above the setup codes and below the pump's table, whose index would be 22 - 25, so it
  // must neither set the flag nor reach the table.
  event(4, 22, 1);
  call(PollNetworkStatus);
  EXPECT_EQ(ctx.read32(kSetupMessageSeen), 0u);
  event(4, 10, 1);
  call(PollNetworkStatus);
  EXPECT_EQ(ctx.read32(kSetupMessageSeen), 1u);
  // Setup codes end at 19; 20..24 and 43 on are nobody's business here.
  for (const auto& [code, seen] : {std::pair{19, 1u}, std::pair{20, 0u}, std::pair{24, 0u}, std::pair{43, 0u}}) {
    // The flag stays set after a setup message, so it is reset for each case; otherwise the 1 left
    // by code 10 would let 19 pass untested and make 20 fail.
    plant32(kSetupMessageSeen, 0);
    event(4, static_cast<uint16_t>(code), 1);
    call(PollNetworkStatus);
    EXPECT_EQ(ctx.read32(kSetupMessageSeen), seen) << code;
  }
  EXPECT_EQ(ctx.read32(kEndNoticeReceived), 0u);
  EXPECT_EQ(ctx.read32(kStatusNoticeReceived), 0u);
  EXPECT_EQ(removed.size(), 1u);
  // Code 34 leads to the request body: the empty body is code 35's.
  round = 3;
  event(4, 34, 2);
  call(PollNetworkStatus);
  EXPECT_EQ(sent.size(), 1u) << "the reply alone: no units";
  // Code 25, the table's first, is an end notice.
  event(4, 25, 2);
  call(PollNetworkStatus);
  EXPECT_EQ(ctx.read32(kEndNoticeReceived), 1u);
}

// The place order takes its arguments in another order than the message has them: cell 4, 6, then
// the address of the unit's record, then 2 from the third argument byte. The record is passed as a
// pointer into the message buffer at kNetStatusEvent.
TEST_F(NetworkStatusTest, APlacementGoesToThePlaceOrder) {
  auto& place = fake(IssuePlaceOrder.address).returns(0);
  auto& m = event(4, 42, 1);
  m[kNetArg1] = 4;
  m[kNetArg2] = 6;
  m[kNetArg3] = 2;
  call(PollNetworkStatus);
  ASSERT_EQ(place.count(), 1u);
  EXPECT_EQ(place.last().arg(1), 4u);
  EXPECT_EQ(place.last().arg(2), 6u);
  EXPECT_EQ(place.last().arg(3), kNetStatusEvent + kNetUnitRecord);
  EXPECT_EQ(place.last().arg(4), 2u);
}

// The four events separate the conditions for a removal. Type 5 with slot 1 removes; slots 99 and
// 4 are unknown; type 7 does not remove, although slot 2 is known. player_lookups shows that the
// unknown slots are turned down before a lookup is made.
TEST_F(NetworkStatusTest, SessionEventsAreLoggedAsPlainTextAndRemoveOnlyKnownSlots) {
  std::vector<std::string> logged;
  fake(AddMessageLine.address).does([&](recomp::GuestContext& c) {
    // On entry the return address is at esp, so the first argument is at esp + 4 and the second at
    // esp + 8. The event's text has to be the argument and not the format, or its percent signs
    // would be expanded.
    EXPECT_EQ(c.read32(c.esp + 4), texts::kFormatOneText);
    logged.push_back(text_at(c.read32(c.esp + 8)));
  });
  session_event(5, 1, "%s%n left");
  session_event(33, 99, "none");
  session_event(5, 4, "slot four");
  session_event(7, 2, std::string(600, 'q'));
  for (int i = 0; i < 4; ++i) call(PollNetworkStatus);
  EXPECT_EQ(logged[0], "%s%n left");
  EXPECT_EQ(logged[3].size(), 255u);
  EXPECT_EQ(removed, (std::vector<uint32_t>{11}));
  EXPECT_EQ(player_lookups, (std::vector<uint32_t>{1}));

  // Type 49 works as an end notice and puts its own number in the text. That text comes from bank
  // 3 while bank 2 is selected, so the pump has to switch banks and switch back.
  session_event(49, 99, "lost");
  bank = 2;
  call(PollNetworkStatus);
  EXPECT_EQ(ctx.read32(kEndNoticeReceived), 1u);
  EXPECT_EQ(text_at(kNetNoticeText), "B3.199 49");
  EXPECT_EQ(bank, 2) << "the bank put back";
  session_event(5, 2, "late");
  call(PollNetworkStatus);
  EXPECT_EQ(removed.size(), 1u);  // after an end notice nobody loses units
}

// Round 0 is the deployment round: a player who goes then keeps his units
// here, whichever event says so; from round 1 on he loses them, unless a
// notice of either kind came first.
TEST_F(NetworkStatusTest, APlayerWhoLeavesDuringTheDeploymentRoundKeepsHisUnits) {
  fake(AddMessageLine.address);
  round = 0;
  session_event(5, 1, "gone");
  session_event(33, 2, "gone too");
  for (int i = 0; i < 2; ++i) call(PollNetworkStatus);
  EXPECT_TRUE(removed.empty());
  EXPECT_TRUE(player_lookups.empty());

  round = 1;
  session_event(33, 2, "after the deployment");
  call(PollNetworkStatus);
  EXPECT_EQ(player_lookups, (std::vector<uint32_t>{2}));
  EXPECT_EQ(removed.size(), 1u);

  // Planted directly because a code 32 message would itself remove a player's units and blur the
  // count.
  plant32(kStatusNoticeReceived, 1);
  session_event(5, 1, "after a status notice");
  call(PollNetworkStatus);
  EXPECT_EQ(removed.size(), 1u);
}

// A chat message is kind 2 and its text begins in the code byte, so 'h' passed as the code and 'i'
// at byte 7 make "hi", ended by the zeros behind. For the unknown slot 4 the name stays empty, but
// the colon is still shown.
TEST_F(NetworkStatusTest, AChatLineOfAnUnknownSenderIsShownWithoutAPlayer) {
  auto& m = event(2, 'h', 4);
  m[7] = 'i';
  call(PollNetworkStatus);
  EXPECT_TRUE(player_lookups.empty());
  EXPECT_EQ(text_at(chat_line(0)), ": hi");
}

// Player 2 sits in slot 3 here, so a mix-up of player and slot would show. The count of zeros
// proves that kind and code are the only two bytes set.
TEST_F(NetworkStatusTest, TheYourTurnNoticeGoesToTheCurrentPlayersSlot) {
  stand_in(GetCurrentPlayer, [](recomp::GuestContext&) { return uint8_t{2}; });
  stand_in(GetNetSlotOfPlayer, [](recomp::GuestContext&, uint32_t p) { return static_cast<int32_t>(p) + 1; });
  call(SendCurrentPlayerNotice);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].slot, 3u);
  EXPECT_EQ(sent[0].kind(), 4);
  EXPECT_EQ(sent[0].code(), 27);
  EXPECT_EQ(std::count(sent[0].bytes.begin(), sent[0].bytes.end(), 0), static_cast<long>(kNetMessageSize - 2));
}

TEST_F(NetworkStatusTest, EachGetterAnswersItsOwnWord) {
  // Every word holds a value of its own, so a getter that reads a
  // neighbour's word gives the wrong one.
  const struct {
    const char* name;
    uint32_t getter, word;
  } cases[] = {
      {"chat input", GetNetModuleWordA.address, 0x523fec},   {"end notice", GetNetModuleWordB.address, 0x523ff0},
      {"status notice", GetNetModuleWordC.address, 0x523ff4}, {"sound muted", GetNetModuleWordD.address, 0x523ff8},
      {"player out", IsLocalPlayerOut.address, 0x523ffc},    {"game ended", GetNetModuleWordE.address, 0x524000},
      {"setup seen", GetSetupMessageFlag.address, 0x524004},  {"deployment", GetDeploymentSignal.address, 0x524008},
      {"next turn", GetNextTurnPending.address, 0x524034},
  };
  // The low address byte makes the values distinct: 0x523fec gets 0x10ec, 0x524000 gets 0x1000 and
  // 0x524034 gets 0x1034.
  for (const auto& c : cases) plant32(c.word, 0x1000u + (c.word & 0xff));
  for (const auto& c : cases) EXPECT_EQ((call<recomp::Cdecl, uint32_t()>(c.getter)), 0x1000u + (c.word & 0xff)) << c.name;
}

TEST_F(NetworkStatusTest, EachSetterStoresAndAnswersItsValueInItsOwnWord) {
  const struct {
    const char* name;
    uint32_t setter, word;
  } cases[] = {
      {"player out", SetLocalPlayerOut.address, 0x523ffc}, {"game ended", SetNetModuleWordE.address, 0x524000},
      {"setup seen", SetSetupMessageFlag.address, 0x524004}, {"deployment", SetDeploymentSignal.address, 0x524008},
      {"next turn", SetNextTurnPending.address, 0x524034},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fills 20 words, up to 0x524038, with a known pattern before each setter runs, so a store
    // that is misplaced or too wide shows in a neighbour.
    guest_fill(ctx, 0x523fe8, 0x77, 0x50);
    EXPECT_EQ((call<recomp::Cdecl, uint32_t(uint32_t)>(c.setter, 0xdeadbeefu)), 0xdeadbeefu);
    for (uint32_t at = 0x523fe8; at < 0x524038; at += 4)
      EXPECT_EQ(ctx.read32(at), at == c.word ? 0xdeadbeefu : 0x77777777u) << std::hex << at;
  }
}

TEST_F(NetworkStatusTest, AccessorsReadAndWriteTheirWords) {
  EXPECT_EQ(call(SetLocalPlayerOut, 1u), 1u);
  EXPECT_EQ(call(IsLocalPlayerOut), 1u);
  EXPECT_EQ(call(SetNetModuleWordE, 7u), 7u);
  EXPECT_EQ(call(GetNetModuleWordE), 7u);
  EXPECT_EQ(call(SetNextTurnPending, 1u), 1u);
  EXPECT_EQ(ctx.read32(kNextTurnPending), 1u);
  EXPECT_EQ(call(GetNextTurnPending), 1u);
}

// ---- view routines ----

std::vector<uint32_t> six(const recomp::testkit::FakeCall& call) { return {call.args, call.args + 6}; }

// Adds a map of 10 by 10 cells of 23 bytes each. The view routines go from a cell to a unit id to
// a record, so place() fills both cell and record. Display state 0 means seen here and 3 unseen;
// place() starts a unit at 1, which the faked recompute never writes, so a test can tell that the
// states were put back.
class RemoteViewTest : public NetworkStatusTest {
 protected:
  RemoteViewTest() {
    for (uint32_t i = 0; i < 100; ++i) plant16(kTurnCells + 23 * i + kCellOccupantId, 0xffff);
    // Uses the low byte of each coordinate alone, so a neighbour at -1 becomes 255, lies off the
    // map and gives 0. Cell 3, 4 is number 43, at offset 989.
    stand_in(GetMapCell, [](recomp::GuestContext&, uint32_t x, uint32_t y) {
      x &= 0xff;
      y &= 0xff;
      return x < 10 && y < 10 ? kTurnCells + 23 * (y * 10 + x) : 0u;
    });
    stand_in(GetUnit, [](recomp::GuestContext& c, uint32_t id) {
      const uint32_t unit = kTurnUnitTable + kUnitRecordSize * id;
      return id < 200 && c.read8(unit + kUnitInUse) != 0 ? unit : 0u;
    });
    stand_in(GetLocalGamePlayer, [](recomp::GuestContext&) { return 1; });
    stand_in(RecomputeUnitVisibility, [](recomp::GuestContext& c, uint32_t) {
      for (uint32_t id = 0; id < 200; ++id) c.write8(kTurnUnitTable + kUnitRecordSize * id + kUnitDisplayState, 3);
      c.write8(kTurnUnitTable + kUnitRecordSize * 5 + kUnitDisplayState, 0);  // only unit 5 is seen
      return 1;
    });
    stand_in(SaveUnitDisplayStates, [this](recomp::GuestContext& c) {
      saved.resize(200);
      for (uint32_t id = 0; id < 200; ++id) saved[id] = c.read8(kTurnUnitTable + kUnitRecordSize * id + kUnitDisplayState);
    });
    // Needs a save before it: saved is empty until then, and 200 entries are read.
    stand_in(RestoreUnitDisplayStates, [this](recomp::GuestContext& c) {
      for (uint32_t id = 0; id < 200; ++id) c.write8(kTurnUnitTable + kUnitRecordSize * id + kUnitDisplayState, saved[id]);
    });
  }
  void place(uint32_t id, uint32_t x, uint32_t y, uint8_t owner) {
    const uint32_t unit = kTurnUnitTable + kUnitRecordSize * id;
    plant8(unit + kUnitInUse, 1);
    plant8(unit + kUnitOwner, owner);
    plant8(unit + kUnitDisplayState, 1);
    plant16(kTurnCells + 23 * (y * 10 + x) + kCellOccupantId, static_cast<uint16_t>(id));
  }
  std::vector<uint8_t> saved;
};

// The answer is 1 for a cell whose unit is seen and 2 for a cell next to a local unit. 2, 2 is too
// far from the corner, the enemy at 5, 5 is unseen and 12, 3 is off the map, so these give 0.
TEST_F(RemoteViewTest, CellsInViewSeenUnitsAndNeighbours) {
  place(5, 0, 0, 1);  // a local unit in the corner
  place(6, 5, 5, 2);  // an enemy nobody sees
  const struct {
    uint32_t x, y;
    int32_t view;
  } cases[] = {{0, 0, 1}, {1, 1, 2}, {2, 2, 0}, {5, 5, 0}, {12, 3, 0}};
  for (const auto& c : cases) EXPECT_EQ(call(IsCellInLocalView, c.x, c.y), c.view) << c.x << "," << c.y;
  for (uint32_t id : {5u, 6u}) EXPECT_EQ(ctx.read8(kTurnUnitTable + kUnitRecordSize * id + kUnitDisplayState), 1);

  ctx.write32(kLocalPlayerOut, 1);  // an out player sees every unit
  EXPECT_EQ(call(IsCellInLocalView, 5u, 5u), 1);
  plant8(unit_type_record(0) + kTypeKind, kTypeKindStays);
  EXPECT_EQ(call(IsCellInLocalView, 5u, 5u), 0);
}

// The unit at 3, 4 is tried on its own cell, from the four diagonal neighbours and from two cells
// away. 9, 9 touches unit 6, but that belongs to player 2. The corners check that neighbours off
// the map do no harm.
TEST_F(RemoteViewTest, ALocalUnitNearACellIsOneOfItsEightNeighboursOrItself) {
  place(5, 3, 4, 1);
  place(6, 8, 8, 2);  // another player's
  const struct {
    uint32_t x, y;
    int32_t near;
  } cases[] = {{3, 4, 1}, {4, 5, 1}, {2, 3, 1}, {4, 3, 1}, {2, 5, 1}, {5, 4, 0},
               {3, 6, 0}, {1, 4, 0}, {9, 9, 0}, {0, 0, 0}, {9, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(call(HasLocalUnitNearCell, c.x, c.y), c.near) << c.x << "," << c.y;
  // Visibility that cannot be worked out: not in view.
  stand_in(RecomputeUnitVisibility, [](recomp::GuestContext&, uint32_t) { return 0; });
  EXPECT_EQ(call(IsCellInLocalView, 3u, 4u), 0);
}

// Units 6 and 7 stand in the column next to the searched cell 2, 3 but two rows off, so a search
// that reaches too far would report one of them instead of 3, 4.
TEST_F(RemoteViewTest, FindingALocalUnitWritesItsCellOrNothing) {
  place(5, 3, 4, 1);
  plant32(kTurnsScratch, 77);
  plant32(kTurnsScratch + 4, 2);
  place(6, 1, 5, 1);  // two rows below: not a neighbour
  place(7, 1, 1, 1);  // two rows above: not one either
  call(FindLocalUnitNearCell, 2u, 3u, kTurnsScratch, kTurnsScratch + 4);  // the unit right below
  EXPECT_EQ(ctx.read32(kTurnsScratch), 3u);
  EXPECT_EQ(ctx.read32(kTurnsScratch + 4), 4u);
  plant16(kTurnCells + 23 * (5 * 10 + 1) + kCellOccupantId, 0xffff);
  plant16(kTurnCells + 23 * (1 * 10 + 1) + kCellOccupantId, 0xffff);
  // 77 is no column of this map, so finding it unchanged proves that a search without a result
  // writes nothing.
  plant32(kTurnsScratch, 77);
  plant32(kTurnsScratch + 4, 2);
  call(FindLocalUnitNearCell, 7u, 7u, kTurnsScratch, kTurnsScratch + 4);
  EXPECT_EQ(ctx.read32(kTurnsScratch), 77u);
  call(FindLocalUnitNearCell, 4u, 3u, kTurnsScratch, kTurnsScratch + 4);
  EXPECT_EQ(ctx.read32(kTurnsScratch), 3u);
  EXPECT_EQ(ctx.read32(kTurnsScratch + 4), 4u);
}

TEST_F(RemoteViewTest, TheCameraFliesAndComesBackExactly) {
  int32_t eye[3] = {100, 200, 900}, target[3] = {300, 400, 50};
  stand_in(GetCamera, [&](recomp::GuestContext& c, uint32_t ex, uint32_t ey, uint32_t ez, uint32_t tx, uint32_t ty,
                          uint32_t tz) {
    c.write32(ex, eye[0]), c.write32(ey, eye[1]), c.write32(ez, eye[2]);
    c.write32(tx, target[0]), c.write32(ty, target[1]), c.write32(tz, target[2]);
  });
  auto& set = fake(SetCamera.address).returns(1);
  auto& focus = fake(FocusCameraOnUnit.address);
  for_each_case(std::vector<uint32_t>{FollowRemoteCamera.address, FollowRemoteCamera2.address}, [&](uint32_t follow) {
    call<recomp::Cdecl, void(uint32_t, uint32_t)>(follow, 4u, 5u);
    EXPECT_EQ(six(set.single()), (std::vector<uint32_t>{100, 200, 1600, 300, 400, 1600}));
    std::vector<uint32_t> kept;
    for (uint32_t k = 0; k < 6; ++k) kept.push_back(ctx.read32(kSavedNetCamera + 4 * k));
    EXPECT_EQ(kept, (std::vector<uint32_t>{900, 100, 200, 300, 400, 50})) << "eye z first, then eye x, y and the target";
    EXPECT_EQ(six(focus.single()), (std::vector<uint32_t>{4, 5, 6, 5, 1, 1}));
    // The heights are now 1600, so a restore that asked the camera again, instead of using the
    // saved words, would give 1600 rather than 900 and 50.
    eye[2] = 1600, target[2] = 1600;  // the camera as the follow left it
    set.forget_calls();
    call(RestoreNetCamera);
    EXPECT_EQ(six(set.single()), (std::vector<uint32_t>{100, 200, 900, 300, 400, 50}));
    eye[2] = 900, target[2] = 50;
  });
}

// Sound state 1 becomes 2 while muted, and a flag records that the replay did it. The second
// restore finds the flag cleared and has to leave the 1 as it is.
TEST_F(RemoteViewTest, MuteAndRestoreTheSound) {
  plant32(kSoundState, 1);
  call(MuteReplaySound);
  EXPECT_EQ(ctx.read32(kSoundState), 2u);
  EXPECT_EQ(ctx.read32(kReplaySoundMuted), 1u);
  call(RestoreReplaySound);
  call(RestoreReplaySound);
  EXPECT_EQ(ctx.read32(kSoundState), 1u);
  EXPECT_EQ(ctx.read32(kReplaySoundMuted), 0u);
}

TEST_F(RemoteViewTest, DisplayMarksTouchOnlyUnitsInUse) {
  place(5, 0, 0, 1);
  plant8(kTurnUnitTable + kUnitRecordSize * 7 + kUnitDisplayState, 9);
  call(SetUnitDisplayMarks);
  EXPECT_EQ(ctx.read8(kTurnUnitTable + kUnitRecordSize * 5 + kUnitDisplayState), 3);
  EXPECT_EQ(ctx.read8(kTurnUnitTable + kUnitRecordSize * 7 + kUnitDisplayState), 9);
  call(ClearUnitDisplayMarks);
  EXPECT_EQ(ctx.read8(kTurnUnitTable + kUnitRecordSize * 5 + kUnitDisplayState), 0);
  // A record past the table's last slot is no unit.
  const uint32_t beyond = kTurnUnitTable + kUnitRecordSize * kUnitSlotCount;
  // The slot behind the last is marked in use, so the bound of the loop alone keeps its state at
  // 9.
  plant8(beyond + kUnitInUse, 1);
  plant8(beyond + kUnitDisplayState, 9);
  call(SetUnitDisplayMarks);
  call(ClearUnitDisplayMarks);
  EXPECT_EQ(ctx.read8(beyond + kUnitDisplayState), 9);
}

}  // namespace
}  // namespace game::exe::test
