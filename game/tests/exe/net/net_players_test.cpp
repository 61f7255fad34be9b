/*
 * Checks how the players of an open session are copied into a table of five records, and how the
 * local player is created, given a version and destroyed. The tests fill the list that the
 * enumeration hands out, run a refresh or a creation, then read the records and counters back from
 * the context's memory. The slot number travels at the front of a player's long name: creation
 * picks a slot the listed players do not hold and writes it there, and a refresh reads it back to
 * choose the record. Failures return 0, or -1 where a count is expected.
 */
#include <string>
#include <vector>

#include "net/net_test.h"

namespace game::exe::test {
namespace {

class NetPlayers : public NetTest {
 protected:
  // RefreshNetPlayers returns 0 while kSession is 0, so each test here starts with a session open.
  // Tests of the case without a session clear kSession themselves.
  NetPlayers() { open_session(); }
  bool in_use(int32_t slot) { return ctx.read32(record(slot) + kNetPlayerInUse) != 0; }
  std::string kind(int32_t slot) { return read_text(record(slot) + kNetPlayerKindText); }
};

// Three of the eight entries are stored. " 2 guest" gives slot 2 and "+1" gives slot 1, so a
// leading blank or plus sign is accepted. "9 guest" and "-1" fall outside slots 0 to 4, and "-"
// must yield no slot instead of 0, or Anon would replace Ann. Nobody has id 0 and Team has 0 in
// its second field, which keeps both out although their numbers, 3 and 1, are in range.
TEST_F(NetPlayers, EachPlayerTakesTheSlotItsLongNameBeginsWith) {
  players = {
      {0x102, 1, "Cid", " 2 guest", 16},    {0, 1, "Nobody", "3", 16},         {0x200, 0, "Team", "1", 32},
      {0x100, 1, "Ann", "0 host", 0x108},   {0x101, 1, "Bob", "+1", 8},        {0x109, 1, "Far", "9 guest", 16},
      {0x10a, 1, "Anon", "-", 16},          {0x10b, 1, "Neg", "-1", 16},
  };
  // Slot 3 starts occupied and no accepted player claims it, so in_use(3) turns false only if the
  // refresh also empties records it does not refill.
  put_player(3, 0x103, "Stale");
  plant32(record(kNetPlayerSlots) + kNetPlayerInUse, 0x77);  // the word past the last record
  EXPECT_EQ(RefreshNetPlayers(ctx), 1);
  EXPECT_EQ(ctx.read32(record(kNetPlayerSlots) + kNetPlayerInUse), 0x77u);
  EXPECT_EQ(ctx.read_i32(kNetPlayerCount), 3);
  EXPECT_TRUE(in_use(0) && in_use(1) && in_use(2));
  EXPECT_FALSE(in_use(3) || in_use(4));
  EXPECT_EQ(ctx.read32(record(2) + kNetPlayerId), 0x102u);
  EXPECT_EQ(read_text(record(2) + kNetPlayerShortName), "Cid");
  EXPECT_EQ(read_text(record(2) + kNetPlayerLongName), " 2 guest");
  EXPECT_EQ(ctx.read32(record(0) + kNetPlayerFlags), 0x108u);
  EXPECT_EQ(kind(0), "");  // local server player: no single kind
  EXPECT_EQ(kind(1), "local");
  EXPECT_EQ(kind(2), "remote");
  EXPECT_EQ(enum_player_flags, (std::vector<uint32_t>{0}));
}

// The long names carry n % 5, so the player with n = 5 asks for slot 0 again. Storing it would
// change the id there from 0x100 to 0x105 and might raise the count to 6.
TEST_F(NetPlayers, ASixthPlayerEndsTheEnumeration) {
  for (uint32_t n = 0; n < 6; ++n)
    players.push_back({0x100 + n, 1, "P" + std::to_string(n), std::to_string(n % 5), 16});
  EXPECT_EQ(RefreshNetPlayers(ctx), 1);
  EXPECT_EQ(ctx.read_i32(kNetPlayerCount), 5);
  EXPECT_EQ(ctx.read32(record(0) + kNetPlayerId), 0x100u);  // the sixth was not stored over it
  EXPECT_EQ(ctx.read32(record(4) + kNetPlayerId), 0x104u);
}

TEST_F(NetPlayers, NamesAreCutToTheirFields) {
  // Both names of the first player exceed their fields: 400 and 401 characters are cut to 255. The
  // cut does not disturb the slot, which comes from the leading "0".
  players = {{0x100, 1, std::string(400, 'a'), "0" + std::string(400, 'b'), 16}, {0x101, 1, "-", "1", 16}};
  // 0x41414141 is the text "AAAA" without a terminator. Old bytes left in either field would show
  // up in the texts read below.
  plant32(record(0) + kNetPlayerKindText, 0x41414141);
  plant32(record(1) + kNetPlayerShortName, 0x41414141);
  EXPECT_EQ(RefreshNetPlayers(ctx), 1);
  EXPECT_EQ(read_text(record(0) + kNetPlayerShortName).size(), 255u);
  EXPECT_EQ(read_text(record(0) + kNetPlayerLongName).size(), 255u);
  EXPECT_EQ(kind(0), "remote");
  // A player without a short name is stored with an empty one.
  EXPECT_TRUE(in_use(1));
  EXPECT_EQ(read_text(record(1) + kNetPlayerShortName), "");
}

TEST_F(NetPlayers, AFailedEnumerationLeavesItsText) {
  answers["EnumPlayers"] = {0x887700d2u};
  EXPECT_EQ(RefreshNetPlayers(ctx), 0);
  EXPECT_EQ(read_text(kErrorText), "R23");
  plant32(kSession, 0);
  // The size stays 1 from the failed enumeration above, so without a session the refresh returns
  // before it enumerates.
  EXPECT_EQ(RefreshNetPlayers(ctx), 0);
  EXPECT_EQ(enum_player_flags.size(), 1u);
}

TEST_F(NetPlayers, SessionPlayerCountsOfTheRunningAndOtherSessions) {
  plant_dwords(kApplicationGuid, {0xa1, 0xa2, 0xa3, 0xa4});
  // A stored count of 3 that differs from the two listed players tells which source an answer came
  // from: 3 is the stored count, 2 a fresh enumeration.
  plant32(kNetPlayerCount, 3);
  EXPECT_EQ(call(GetSessionPlayerCount, 0xa1u, 0xa2u, 0xa3u, 0xa4u), -1);  // no network game
  plant32(kNetRole, 2);
  EXPECT_EQ(call(GetSessionPlayerCount, 0xa1u, 0xa2u, 0xa3u, 0xa4u), 3);
  EXPECT_TRUE(enum_player_flags.empty());
  players = {{0x100, 1, "Ann", "0", 16}, {0x101, 1, "Bob", "1", 16}};
  // Only the last of the four words differs from the application's GUID. That is enough to make it
  // another session, which is enumerated with flags 0x80 where a refresh uses 0.
  EXPECT_EQ(call(GetSessionPlayerCount, 0xa1u, 0xa2u, 0xa3u, 0xa5u), 2);
  EXPECT_EQ(enum_player_flags, (std::vector<uint32_t>{0x80}));
  answers["EnumPlayers"] = {kDpErrGeneric};
  EXPECT_EQ(call(GetSessionPlayerCount, 1u, 2u, 3u, 4u), -1);
}

TEST_F(NetPlayers, TheHostTakesSlotZeroAsServerPlayerAndExchangesVersions) {
  plant32(kNetRole, 1);
  plant_cstr(kNetScratch, "Host");
  // The data is the version number in four little-endian bytes, then the text with its terminator:
  // 150 and "1.50e" make ten bytes.
  player_data[0x5000] = {150, 0, 0, 0, '1', '.', '5', '0', 'e', 0};
  EXPECT_EQ(CreateLocalNetPlayer(ctx, kNetScratch), 1);
  EXPECT_EQ(created_short, "Host");
  EXPECT_EQ(created_long, "0 host");
  EXPECT_EQ(created_flags, 0x100u);
  EXPECT_EQ(created_data, (std::vector<uint8_t>{150, 0, 0, 0, '1', '.', '5', '0', 'e', 0}));
  EXPECT_EQ(ctx.read32(kLocalNetSlot), 0u);
  EXPECT_EQ(ctx.read32(kLocalId), 0x5000u);
  EXPECT_EQ(ctx.read32(record(0) + kNetPlayerVersionNumber), 150u);
  EXPECT_EQ(read_text(record(0) + kNetPlayerVersionText), "1.50e");
}

TEST_F(NetPlayers, AJoiningGameTakesTheNextSlotAndReadsTheOthersVersions) {
  plant32(kNetRole, 2);
  // The old local slot is 3. Slots 0 and 1 are taken by the listed players, so the new player gets
  // 2, and kLocalNetSlot must follow it.
  plant32(kLocalNetSlot, 3);
  players = {{0x100, 1, "Ann", "0 host", 16}, {0x101, 1, "Bob", "1 guest", 16}};
  created_id = 0x102;
  player_data[0x100] = {150, 0, 0, 0, '1', '.', '5', '0', 'e', 0};
  // Eighteen characters follow the four number bytes, with no terminator. The first eleven are
  // kept, so the stored text is "a-version-t".
  std::vector<uint8_t> long_text = {149, 0, 0, 0};
  for (char ch : std::string("a-version-too-long")) long_text.push_back(static_cast<uint8_t>(ch));
  player_data[0x101] = long_text;
  plant_cstr(record(3) + kNetPlayerVersionText, "old");
  plant_cstr(kNetScratch, "Cid");
  EXPECT_EQ(CreateLocalNetPlayer(ctx, kNetScratch), 1);
  EXPECT_EQ(created_long, "2 guest");
  EXPECT_EQ(created_flags, 0u);
  EXPECT_EQ(ctx.read32(kLocalNetSlot), 2u);
  // The host's data carries the local version: the same fields as the local record.
  EXPECT_EQ(ctx.read32(record(0) + kNetPlayerVersionNumber), ctx.read32(record(2) + kNetPlayerVersionNumber));
  EXPECT_EQ(read_text(record(0) + kNetPlayerVersionText), read_text(record(2) + kNetPlayerVersionText));
  EXPECT_EQ(ctx.read32(record(1) + kNetPlayerVersionNumber), 149u);
  EXPECT_EQ(read_text(record(1) + kNetPlayerVersionText), "a-version-t");
  EXPECT_EQ(read_text(record(3) + kNetPlayerVersionText), "old");  // no data: unchanged
}

// Four bytes are a complete number with no text, so slot 0 gets 148 and an empty text. Three bytes
// are ignored as a whole: slot 1 keeps 77 and does not become 147.
TEST_F(NetPlayers, FourBytesOfDataCarryAVersionAndThreeDoNot) {
  plant32(kNetRole, 2);
  plant32(kLocalNetSlot, 3);
  players = {{0x100, 1, "Ann", "0 host", 16}, {0x101, 1, "Bob", "1 guest", 16}};
  created_id = 0x102;
  player_data[0x100] = {148, 0, 0, 0};
  player_data[0x101] = {147, 0, 0};
  plant32(record(1) + kNetPlayerVersionNumber, 77);
  plant_cstr(kNetScratch, "Cid");
  EXPECT_EQ(CreateLocalNetPlayer(ctx, kNetScratch), 1);
  EXPECT_EQ(ctx.read32(record(0) + kNetPlayerVersionNumber), 148u);
  EXPECT_EQ(read_text(record(0) + kNetPlayerVersionText), "");
  EXPECT_EQ(ctx.read32(record(1) + kNetPlayerVersionNumber), 77u);
}

// With slots 0 to 3 taken, the new player lands in slot 4. The table has a record for it, hence
// in_use(4), but it can't be the local slot, so the call fails and kLocalNetSlot keeps its 1.
TEST_F(NetPlayers, ALocalPlayerOutsideTheFirstFourSlotsIsAFailure) {
  plant32(kNetRole, 2);
  plant32(kLocalNetSlot, 1);
  players = {{0x100, 1, "A", "0", 16}, {0x101, 1, "B", "1", 16}, {0x102, 1, "C", "2", 16},
             {0x103, 1, "D", "3", 16}};
  plant_cstr(kNetScratch, "E");
  EXPECT_EQ(CreateLocalNetPlayer(ctx, kNetScratch), 0);
  EXPECT_EQ(read_text(kErrorText), "no local player");
  EXPECT_EQ(ctx.read32(kLocalNetSlot), 1u);
  EXPECT_TRUE(in_use(4));

  answers["CreatePlayer"] = {0x8877003cu};
  EXPECT_EQ(CreateLocalNetPlayer(ctx, kNetScratch), 0);
  EXPECT_EQ(read_text(kErrorText), "R11");
}

TEST_F(NetPlayers, DestroyingThePlayerOfASlot) {
  put_player(2, 0x102, "Cid");
  EXPECT_EQ(call(DestroyLocalNetPlayer, 2), 1);
  // The slot is translated to the id in its record: 0x102 is 258.
  EXPECT_EQ(calls["DestroyPlayer id 258"], 1);
  answers["DestroyPlayer"] = {kDpErrInvalidPlayer};
  EXPECT_EQ(call(DestroyLocalNetPlayer, 2), 0);
  EXPECT_EQ(read_text(kErrorText), "R17");
  EXPECT_EQ(call(DestroyLocalNetPlayer, -1), 0);
  plant32(kSession, 0);
  EXPECT_EQ(call(DestroyLocalNetPlayer, 2), 0);
  // The two calls are the success and the refused one. Slot -1 and the missing session fail before
  // DirectPlay is reached.
  EXPECT_EQ(calls["DestroyPlayer"], 2);
}

}  // namespace
}  // namespace game::exe::test
