/*
 * Tests the exchange of game messages over DirectPlay, from the sending record to the receiving
 * one. SendNetMessage stamps destination and sender into the caller's record, turns the slot into
 * a player id and sends the full record. ReceiveNetMessages takes one waiting message into a
 * temporary block, then copies a valid game message to the caller's record or turns a system
 * message into an event with a text and a slot. Both rely on the shared player table and the open
 * session, which the fixture sets up. Incoming messages are queued by the tests, and outgoing ones
 * are collected in sent.
 */
#include <string>
#include <vector>

#include "little_endian.h"
#include "net/net_test.h"

namespace game::exe::test {
namespace {

// Received messages land apart from the start of the scratch area, where the tests build the
// records they send.
constexpr uint32_t kMessageRecord = kNetScratch + 0x1000;

class NetMessages : public NetTest {
 protected:
  // The local player is Bob in slot 1, with Ann and Cid in slots 0 and 2, so there is a remote
  // player on either side of the local slot. The 0x55 fill makes an untouched receive record
  // recognizable.
  NetMessages() {
    open_session();
    plant32(kNetRole, 1);
    plant32(kLocalNetSlot, 1);
    put_player(0, 0x100, "Ann");
    put_player(1, 0x101, "Bob");
    put_player(2, 0x102, "Cid");
    guest_fill(ctx, kMessageRecord, 0x55, kNetMessageSize);
  }
  std::vector<uint8_t> record_bytes() {
    std::vector<uint8_t> bytes(kNetMessageSize);
    recomp::copy_from_guest(ctx, bytes.data(), kMessageRecord, kNetMessageSize);
    return bytes;
  }
  // Takes at most one message, so a test with two queued messages calls it twice. The block check
  // runs after each call and covers dropped messages as well as delivered ones.
  int32_t receive() {
    const int32_t taken = call(ReceiveNetMessages, kMessageRecord);
    EXPECT_EQ(blocks_allocated, blocks_freed) << "the receive block is freed on every path";
    return taken;
  }
  std::string event_text() { return read_text(kMessageRecord + kNetMessageEventText); }
  int32_t event_slot() { return ctx.read_i32(kMessageRecord + kNetMessageEventSlot); }

  // A system message of `size` bytes with dwords at their offsets.
  void system(std::vector<std::pair<uint32_t, uint32_t>> words, size_t size = 52) {
    std::vector<uint8_t> m(size, 0);
    for (auto [at, value] : words) recomp::testkit::put_le32(m, at, value);
    queue.push_back({0, m});
  }
};

TEST_F(NetMessages, SendingStampsTheRecordAndSendsGuaranteedWithHighPriority) {
  plant_bytes(kNetScratch, game_message(4, 27, 0));
  EXPECT_EQ(call(SendNetMessage, kNetAllPlayers, kNetScratch, 12u), 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].from, 0x101u);
  EXPECT_EQ(sent[0].to, 0u);  // every player
  // The two flags are guaranteed delivery (1) and high priority (2).
  EXPECT_EQ(sent[0].flags, 3u);
  EXPECT_EQ(sent[0].size, kNetMessageSize);  // whatever length the caller gave
  EXPECT_EQ(ctx.read16(kNetScratch + kNetMessageDestination), 9198);
  EXPECT_EQ(ctx.read16(kNetScratch + kNetMessageSender), 1);
  // The sent copy carries the stamp too, so the record has to be stamped before it is handed to
  // DirectPlay.
  EXPECT_EQ(sent[0].bytes[kNetMessageDestination], 9198 & 0xff);

  EXPECT_EQ(call(SendNetMessage, 2u, kNetScratch, kNetMessageSize), 1);
  EXPECT_EQ(sent.back().to, 0x102u);
  EXPECT_EQ(ctx.read16(kNetScratch + kNetMessageDestination), 2);
}

TEST_F(NetMessages, WithoutALocalSlotTheSenderIsNoPlayer) {
  // The words before the first record and after the last look like players' ids.
  const uint32_t size = record(1) - record(0);
  plant32(record(0) - size + kNetPlayerId, 0x1ff);
  plant32(record(kNetPlayerSlots) + kNetPlayerId, 0x2ff);
  // Both values lie just outside the table, one on each side. Using them as an index without a
  // range check would send 0x1ff or 0x2ff as the sender, taken from the planted words.
  for (const int32_t local : {-1, kNetPlayerSlots}) {
    plant32(kLocalNetSlot, static_cast<uint32_t>(local));
    plant_bytes(kNetScratch, game_message(4, 27, 0));
    EXPECT_EQ(call(SendNetMessage, 2u, kNetScratch, 12u), 1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().from, 0u) << local;
  }
}

TEST_F(NetMessages, SendingToTheLocalSlotSendsNothing) {
  // A message to oneself counts as delivered: the call returns 1 and the record is stamped, but
  // DirectPlay is not involved.
  EXPECT_EQ(call(SendNetMessage, 1u, kNetScratch, kNetMessageSize), 1);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(ctx.read16(kNetScratch + kNetMessageDestination), 1);
  // A destination that names no player is not sent to: not to everyone
  // through a record's empty id either.
  for (uint32_t slot : {3u, 4u, 9u, 0xffffffffu}) {
    EXPECT_EQ(call(SendNetMessage, slot, kNetScratch, kNetMessageSize), 0) << slot;
    EXPECT_EQ(ctx.read16(kNetScratch + kNetMessageDestination), slot & 0xffff);
  }
  EXPECT_TRUE(sent.empty());
}

TEST_F(NetMessages, AFailedSendLeavesItsTextAndNoSessionSendsNothing) {
  answers["Send"] = {0x887700f0u};  // DPERR_TIMEOUT
  EXPECT_EQ(call(SendNetMessage, 0u, kNetScratch, kNetMessageSize), 0);
  EXPECT_EQ(read_text(kErrorText), "R26");
  // Without a session neither direction reaches DirectPlay. The sent count stays at 1, which is
  // the failed attempt above, and receiving returns before it allocates a block.
  plant32(kSession, 0);
  EXPECT_EQ(call(SendNetMessage, 0u, kNetScratch, kNetMessageSize), 0);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(call(ReceiveNetMessages, kMessageRecord), 0);
  EXPECT_EQ(blocks_allocated, 0);
}

TEST_F(NetMessages, AWholeMessageOfItsSenderArrivesWithItsSizeInPlaceOfWord530) {
  const std::vector<uint8_t> m = game_message(4, 35, 2);
  queue.push_back({0x102, m});
  EXPECT_EQ(receive(), 1);
  std::vector<uint8_t> expected = m;
  // The word at 530 is the only part of the record that differs from what was sent. It is stored
  // with its low byte first.
  expected[530] = kNetMessageSize & 0xff;
  expected[531] = kNetMessageSize >> 8;
  expected[532] = expected[533] = 0;
  EXPECT_EQ(record_bytes(), expected);
}

TEST_F(NetMessages, ShortLongAndForeignMessagesAreDropped) {
  struct Case {
    const char* what;
    uint32_t from;
    std::vector<uint8_t> bytes;
  };
  // The sender is checked twice: the id DirectPlay reports has to belong to a slot in use, and the
  // sender word inside the message has to name that same slot. Here the id is Cid's, but the word
  // says 7.
  std::vector<uint8_t> out_of_table = game_message(4, 35, 2);
  out_of_table[kNetMessageSender] = 7;
  const Case cases[] = {
      {"short", 0x102, game_message(4, 35, 2, 100)},
      {"empty", 0x102, {}},
      {"long", 0x102, game_message(4, 35, 2, 600)},
      {"another slot's sender word", 0x102, game_message(4, 35, 0)},
      {"a sender no record holds", 0x777, game_message(4, 35, 2)},
      {"a sender word outside the table", 0x102, out_of_table},
      {"a slot not in use", 0x103, game_message(4, 35, 3)},
  };
  for (const Case& c : cases) {
    queue.clear();
    queue.push_back({c.from, c.bytes});
    // A valid message waits behind each bad one. The first receive must use up the bad message and
    // return 0, so that the second reaches this one.
    queue.push_back({0x100, game_message(4, 36, 0)});
    EXPECT_EQ(receive(), 0) << c.what;
    EXPECT_EQ(ctx.read32(kMessageRecord), 0x55555555u) << c.what << ": the record is not touched";
    // The next message is not held up behind it.
    EXPECT_EQ(receive(), 1) << c.what;
    EXPECT_EQ(ctx.read16(kMessageRecord + kNetMessageCode), 36) << c.what;
    guest_fill(ctx, kMessageRecord, 0x55, kNetMessageSize);
  }
}

TEST_F(NetMessages, AMessageClaimingMoreThanAnyBufferTakesNoRoomForIt) {
  // A peer's message of a size no buffer of the game holds is not read at
  // all, not into the receive block and not into room made for it on the
  // stack.
  for (uint32_t claimed : {0x10001u, 0x7FFFFFF0u, 0xFFFFFFFFu}) {
    queue.clear();
    receive_rooms.clear();
    queue.push_back({0x102, {}, claimed});
    EXPECT_EQ(receive(), 0) << claimed;
    EXPECT_EQ(ctx.read32(kMessageRecord), 0x55555555u) << claimed;
    // A single entry means the message was offered the ordinary block once, with no second attempt
    // using a larger one.
    EXPECT_EQ(receive_rooms, std::vector<uint32_t>{kNetMessageSize}) << claimed;
  }
}

TEST_F(NetMessages, NothingWaitingOrNoBlockLeavesTheRecord) {
  EXPECT_EQ(receive(), 0);
  block_fails = true;
  queue.push_back({0x100, game_message(4, 36, 0)});
  EXPECT_EQ(call(ReceiveNetMessages, kMessageRecord), 0);
  // The block is needed before DirectPlay is asked for anything, so a failed allocation leaves the
  // message waiting instead of losing it.
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(ctx.read32(kMessageRecord), 0x55555555u);
}

TEST_F(NetMessages, DeparturesReportTheSlotByIdThenByName) {
  plant_cstr(record(2) + kNetPlayerVersionText, "1.50");
  plant32(record(2) + kNetPlayerVersionNumber, 150);
  plant32(record(1) + kNetPlayerVersionNumber, 150);
  struct Case {
    const char* what;
    uint32_t type, id;
    std::string name;
    int32_t slot;
    std::string text;
  };
  // The first row has Cid's id with a foreign name, and the id decides. The second has an unknown
  // id, so the name finds Bob. With no match the slot is 99. The ids appear in decimal in the
  // texts: 0x102 is 258.
  const Case cases[] = {
      {"by id", 1, 0x102, "Someone", 2, "player 258 Someone left"},
      {"by name", 1, 0x999, "Bob", 1, "player 2457 Bob left"},
      {"unknown", 0, 0x998, "Nobody", 99, "group 2456 Nobody left"},
      {"other type", 6, 0x997, "", 99, "type 6 2455  left"},
  };
  for (const Case& c : cases) {
    // In DirectPlay's layout for this message, offset 4 is the player type, with 1 for a player
    // and 0 for a group, offset 8 the id and offset 36 the pointer to the short name.
    system({{0, 5}, {4, c.type}, {8, c.id}, {36, c.name.empty() ? 0 : fake_text(c.name)}});
    EXPECT_EQ(receive(), 1) << c.what;
    EXPECT_EQ(ctx.read16(kMessageRecord + kNetMessageKind), 3) << c.what;
    EXPECT_EQ(ctx.read32(kMessageRecord + kNetMessageCode), 5u) << c.what;
    EXPECT_EQ(event_slot(), c.slot) << c.what;
    EXPECT_EQ(event_text(), c.text) << c.what;
    EXPECT_EQ(ctx.read32(kMessageRecord + kNetMessageReceived), 52u) << c.what;
  }
  // A departure also resets the version of the slot it matched, so a later player there does not
  // inherit it. The number becomes 0 and the text "v0".
  EXPECT_EQ(ctx.read32(record(2) + kNetPlayerVersionNumber), 0u);
  EXPECT_EQ(read_text(record(2) + kNetPlayerVersionText), "v0");
  EXPECT_EQ(ctx.read32(record(1) + kNetPlayerVersionNumber), 0u);
  EXPECT_EQ(ctx.read32(record(0) + kNetPlayerVersionNumber), 0u);  // never set, never touched
}

TEST_F(NetMessages, LongNamesAndTextsStayInsideTheirFields) {
  // Even with the name cut to 255 characters, the full text would need 400 + 6 + 1 + 4 + 1 + 255 =
  // 667, so the text is cut as well.
  text(&NetImageData::destroyed_format, std::string(400, 'x') + "%s %d %s");
  system({{0, 5}, {4, 1}, {8, 0x555}, {36, fake_text(std::string(600, 'n'))}});
  // Bob's name, cut to 255 characters, still matches the departed name.
  plant_cstr(record(1) + kNetPlayerShortName, std::string(255, 'n'));
  EXPECT_EQ(receive(), 1);
  EXPECT_EQ(event_slot(), 1);
  EXPECT_EQ(event_text().size(), 515u);
  // The text's 515 characters end at offset 528 and its terminator takes 529. One byte more would
  // overwrite the received size at 530.
  EXPECT_EQ(ctx.read8(kMessageRecord + 529), 0);
  EXPECT_EQ(ctx.read32(kMessageRecord + kNetMessageReceived), 52u);
}

TEST_F(NetMessages, ACreatedPlayersDataGivesItsVersion) {
  // This is what the player enumeration returns. A creation message with data refreshes the table
  // from it before storing the version, so the new player's id has to be listed here.
  players = {{0x100, 1, "Ann", "0 host", 16}, {0x101, 1, "Bob", "1 guest", 8}, {0x102, 1, "Cid", "2 guest", 16}};
  // Data of 29 bytes with a version text longer than its field.
  std::vector<uint8_t> data = {151, 0, 0, 0};
  for (char ch : std::string("1.51-long-version")) data.push_back(static_cast<uint8_t>(ch));
  data.resize(29, 0);
  system({{0, 3}, {4, 1}, {8, 0x102}, {16, fake_bytes(data)}, {20, 29}}, 48);
  EXPECT_EQ(receive(), 1);
  EXPECT_EQ(event_text(), "player joined");
  EXPECT_EQ(event_slot(), 99);
  EXPECT_EQ(enum_player_flags.size(), 1u);
  EXPECT_EQ(ctx.read32(record(2) + kNetPlayerVersionNumber), 151u);
  EXPECT_EQ(read_text(record(2) + kNetPlayerVersionText), "1.51-long-v");

  // 30 bytes of data, or fewer than 4, change nothing; no data refreshes nothing.
  for (uint32_t size : {30u, 3u}) {
    system({{0, 3}, {4, 1}, {8, 0x101}, {16, fake_bytes(data)}, {20, size}}, 48);
    EXPECT_EQ(receive(), 1);
    EXPECT_EQ(ctx.read32(record(1) + kNetPlayerVersionNumber), 0u) << size;
  }
  // Exactly 4 bytes: the version number alone.
  system({{0, 3}, {4, 1}, {8, 0x101}, {16, fake_bytes(data)}, {20, 4}}, 48);
  EXPECT_EQ(receive(), 1);
  EXPECT_EQ(ctx.read32(record(1) + kNetPlayerVersionNumber), 151u);
  system({{0, 3}, {4, 0}, {8, 0x101}}, 48);
  EXPECT_EQ(receive(), 1);
  EXPECT_EQ(event_text(), "group made");
  EXPECT_EQ(enum_player_flags.size(), 4u);  // refreshed for the 30, 3 and 4 bytes, not for no data
}

TEST_F(NetMessages, OtherSystemMessagesCarryTheirTexts) {
  struct Case {
    uint32_t type, player_type;
    std::string text;
    int32_t slot;
  };
  const Case cases[] = {
      {7, 0, "258 into 4096", 99},      {33, 0, "258 out of 4096", 2}, {49, 0, "session lost", 99},
      {257, 0, "new host", 99},         {258, 1, "player data", 99},   {258, 0, "group data", 99},
      {259, 1, "player name", 99},      {259, 0, "group name", 99},    {260, 0, "description", 99},
      {261, 0, "group added", 99},      {262, 0, "group deleted", 99}, {263, 0, "secure", 99},
      {264, 0, "start", 99},            {265, 0, "chat", 99},          {0x123, 0, "system 291", 99},
  };
  for (const Case& c : cases) {
    // Group messages carry the group at 4 and the player at 8.
    if (c.type == 7 || c.type == 33) {
      system({{0, c.type}, {4, 0x1000}, {8, 0x102}}, 12);
    } else {
      system({{0, c.type}, {4, c.player_type}, {8, 0x102}});
    }
    EXPECT_EQ(receive(), 1) << c.type;
    EXPECT_EQ(event_text(), c.text) << c.type;
    EXPECT_EQ(event_slot(), c.slot) << c.type;
  }
  // The slot of the player leaving the group is found among the bound
  // slots 0..3 only, by its id.
  put_player(4, 0x104, "Eve");
  // Eve's id is in the table, but slot 4 is outside the searched range, so she gives 99 just like
  // the unknown id 0x1234.
  for (const auto& [id, slot] : {std::pair{0x100u, 0}, {0x101u, 1}, {0x104u, 99}, {0x1234u, 99}}) {
    system({{0, 33}, {4, 0x1000}, {8, id}}, 12);
    EXPECT_EQ(receive(), 1);
    EXPECT_EQ(event_slot(), slot) << std::hex << id;
  }
  // A system message too short for its fields reads none beyond its size.
  system({{0, 5}}, 4);
  EXPECT_EQ(receive(), 1);
  EXPECT_EQ(event_text(), "group 0  left");
  EXPECT_EQ(event_slot(), 99);
}

}  // namespace
}  // namespace game::exe::test
