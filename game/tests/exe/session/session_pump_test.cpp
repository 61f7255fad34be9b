/*
 * Puts network messages into a queue, lets PollLobbyNetwork take them, and checks its result, the
 * log of calls, the notices sent in reply and the guest memory. By default this game has joined
 * and sits in slot 1, with the host in slot 0 and another player in slot 2; tests of the host's
 * side change the role first. A result of 0 stands for an empty queue as well as for a refused
 * message, and 1 also covers messages accepted without effect, so most tests check the side
 * effects too.
 */
#include <string>
#include <vector>

#include "exe/display/display.h"
#include "exe/players/players.h"
#include "exe/session/session_pages.h"
#include "session/session_test.h"

namespace game::exe::test {
namespace {

// Joins four bytes, lowest first, so 81 00 00 00 in hex reads as 0x81. The top byte is widened
// before its shift because a value of 0x80 or more would not fit a signed int. The caller must
// make sure that at + 3 lies within the message.
uint32_t memory_word_at(const std::vector<uint8_t>& m, size_t at) {
  return m[at] | m[at + 1] << 8 | m[at + 2] << 16 | static_cast<uint32_t>(m[at + 3]) << 24;
}

// Opens a session with three players. The slot, network id and name given to join must agree with
// the sender ids and slots that the queued messages use.
class LobbyPump : public LobbyTest {
 protected:
  LobbyPump() {
    open_session();
    plant32(kNetRole, kNetRoleJoined);
    plant32(kLocalNetSlot, 1);
    role = kNetRoleJoined;
    join(0, 0x100, "Host");
    join(1, 0x101, "Me");
    join(2, 0x102, "Cid");
    set_global(&LobbyImageData::page, kLobbyPlayerPage);
    // The code under test stores 0 or 1 here, so a remaining 7 proves that a message left the flag
    // alone.
    set_global(&LobbyImageData::setup_valid, 7);
  }
  int32_t poll() { return PollLobbyNetwork(ctx); }
};

TEST_F(LobbyPump, NothingWaitingIsNoMessage) {
  EXPECT_EQ(poll(), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(LobbyPump, AChatLineFromSlot2ReplacesBankText52) {
  std::vector<uint8_t> m = game_message(kNetChatLine, 0, 2);
  const std::string line = "3. hello";
  std::copy(line.begin(), line.end(), m.begin() + kChatText);
  // The message is prefilled with letters, which would otherwise be read on after "hello".
  m[kChatText + line.size()] = 0;
  queue.push_back({0x102, m});
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(bank[52], line);
  EXPECT_EQ(calls, (std::vector<std::string>{"player texts", "draw"}));
}

TEST_F(LobbyPump, AChatLineWithoutItsEndIsCutWithinTheMessage) {
  std::vector<uint8_t> m = game_message(kNetChatLine, 0, 2);  // letters up to byte 529
  m[6] = m[7] = 'x';
  queue.push_back({0x102, m});
  EXPECT_EQ(poll(), 1);
  // With no terminator in the message, the line takes the bytes from kChatText to the end of the
  // received size, less one that gives way to the terminator.
  EXPECT_EQ(bank[52].size(), kNetMessageReceived - kChatText - 1);
  EXPECT_EQ(bank[52], std::string(m.begin() + kChatText, m.begin() + kNetMessageReceived - 1));
}

TEST_F(LobbyPump, AChatLineFromASlotOutsideThePlayersIsRefused) {
  // Slot 4 is the first past the four game players. 0xffff would become -1 if it were read as a
  // signed 16-bit number and could then pass a check of the upper bound alone.
  for (uint16_t slot : {uint16_t{4}, uint16_t{0xffff}}) {
    std::vector<uint8_t> m = game_message(kNetChatLine, 0, slot);
    m[kChatText] = 'x';
    m[kChatText + 1] = 0;
    queue.push_back({0x102, m});
    EXPECT_EQ(poll(), 0) << slot;
  }
  EXPECT_TRUE(bank.empty());
  EXPECT_TRUE(calls.empty());
}

// A failed store in the text bank ends the handling with 0, before the player texts are rebuilt or
// the page is drawn.
TEST_F(LobbyPump, AChatLineThatCannotBeStoredIsNotDrawn) {
  set_bank_result = 0;
  queue.push_back({0x102, game_message(kNetChatLine, 0, 2)});
  EXPECT_EQ(poll(), 0);
  EXPECT_TRUE(calls.empty());
}

// A mission name as it arrives from the host, and whether the joined game should keep it.
struct SetupCase {
  std::string name;
  bool usable;
};

TEST_F(LobbyPump, ASetupFromTheHostIsAppliedAndOnlyABareMissionNameOfAtMost260CharactersIsKept) {
  const std::string long_name(261, 'm');
  // A backslash, a slash, a colon or two dots make a name unusable; "x.." tests the dots without
  // any separator. The lengths 260 and 261 lie on either side of the limit.
  const std::vector<SetupCase> cases = {{"m01", true},  {"..\\x", false},   {"C:x", false},
                                        {"a/b", false},  {"x..", false},     {long_name, false},
                                        {std::string(260, 'n'), true}};
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 12));
    const std::string& name = c.name;
    calls.clear();
    sent.clear();
    // An unusable name must empty this buffer; leaving "old" there would keep an earlier mission
    // selected.
    plant_cstr(kMissionBuffer, "old");
    set_global(&LobbyImageData::setup_valid, 7);
    // Some fields use only the low byte of their word: start slot 0x1ff arrives as 255 and network
    // byte 0x344 as 0x44, which is 68. Balances keep their sign, so 0xfffffffb is -5.
    notice(kNoticeGameSetup, 0,
           {{kSetupSessionValue6, 66}, {kSetupStartSlot, 0x1ff}, {kSetupBalances, 10}, {kSetupBalances + 4, 20},
            {kSetupBalances + 8, 30}, {kSetupBalances + 12, 0xfffffffb}, {kSetupOption3, 33}, {kSetupOption2, 22},
            {kSetupNetworkByte, 0x344}, {kSetupOption1, 11}},
           {kSetupMissionName, name.size() <= 470 ? name : std::string()});
    EXPECT_EQ(poll(), 1);
    EXPECT_EQ(read_text(kMissionBuffer), c.usable ? name : std::string());
    // The other settings are applied, in this order, even when the name is refused. The refusal
    // shows only in the emptied buffer, the reply to the host and the flag set to 0.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 10),
              (std::vector<std::string>{"option3 33", "option2 22", "balance 0 10", "balance 1 20", "balance 2 30",
                                        "balance 3 -5", "value6 66", "start slot 255", "network byte 68",
                                        "option1 11"}));
    EXPECT_EQ(sent_notices(kNoticeMissionMissing).size(), c.usable ? 0u : 1u);
    EXPECT_EQ(global(&LobbyImageData::setup_valid), c.usable ? 1 : 0);
    EXPECT_EQ(calls.back(), "draw");
  }
}

TEST_F(LobbyPump, AMissingMissionFileIsAnsweredWith26AndAnEmptyNameIsNotChecked) {
  mission_exists = 0;
  notice(kNoticeGameSetup, 0, {}, {kSetupMissionName, "m02"});
  EXPECT_EQ(poll(), 1);
  ASSERT_EQ(sent_notices(kNoticeMissionMissing).size(), 1u);
  const std::vector<uint8_t> reply = sent_notices(kNoticeMissionMissing)[0];
  // The rest of the reply has to be zero, so no bytes left from other use of the buffer go out
  // with it.
  for (size_t i = 8; i < kNetMessageReceived; ++i) ASSERT_EQ(reply[i], 0) << "byte " << i << " of the reply";
  EXPECT_EQ(global(&LobbyImageData::setup_valid), 0);

  sent.clear();
  calls.clear();
  // An empty name in the message counts as a valid set-up, unlike a refused name, which also
  // leaves the buffer empty but marks the set-up not valid.
  notice(kNoticeGameSetup, 0, {}, {kSetupMissionName, ""});
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(count("mission check"), 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(global(&LobbyImageData::setup_valid), 1);
}

// A joined game takes a set-up from slot 0 only and answers 0 to one from slot 2. The host accepts
// the message with 1 but changes nothing, so the name stays empty and the flag stays 7.
TEST_F(LobbyPump, ASetupIsIgnoredByTheHostAndRefusedFromAnotherSlot) {
  notice(kNoticeGameSetup, 2, {}, {kSetupMissionName, "m01"});
  EXPECT_EQ(poll(), 0);
  role = kNetRoleHost;
  plant32(kNetRole, kNetRoleHost);
  notice(kNoticeGameSetup, 0, {}, {kSetupMissionName, "m01"});
  EXPECT_EQ(poll(), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(read_text(kMissionBuffer), "");
  EXPECT_EQ(global(&LobbyImageData::setup_valid), 7);
}

// The same notice gives 1 on both sides, but only the host clears its flag and redraws.
TEST_F(LobbyPump, AMissionMissingReplyMarksTheHostsSetupNotValidAndIsIgnoredByAJoinedGame) {
  notice(kNoticeMissionMissing, 2);
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(global(&LobbyImageData::setup_valid), 7);
  EXPECT_TRUE(calls.empty());
  role = kNetRoleHost;
  notice(kNoticeMissionMissing, 2);
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(global(&LobbyImageData::setup_valid), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"player texts", "draw"}));
}

// Game players are numbered without gaps in slot order: slot 0 becomes player 0, slot 2 player 1
// and slot 3 player 2. Unused slot 1 keeps its 99, and slot 4 lies past the four that can be
// bound.
TEST_F(LobbyPump, TheStartNoticeBindsSlots023ToPlayers012AndLeavesForTheGame) {
  // Slots 0, 2, 3 and 4 are used; this game is slot 2.
  players.clear();
  // Frees the records that the fixture's joins marked as used; otherwise slot 1 would still count
  // and shift the numbering.
  for (int32_t s = 0; s < 5; ++s) plant32(record(s) + kNetPlayerInUse, 0);
  join(0, 0x100, "Host");
  join(2, 0x102, "Me");
  join(3, 0x103, "Dee");
  join(4, 0x104, "Eve");
  plant32(kLocalNetSlot, 2);
  for (uint32_t s = 0; s < 4; ++s) plant32(kGamePlayerOfSlot + 4 * s, 99);  // as the session's reset left them
  notice(kNoticeStart, 0, {{kNoticeNumber, 7}});
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(count("start number 7"), 1);
  EXPECT_EQ(count("handler 512 -> 0 code 16"), 1);
  EXPECT_EQ(count("name 0 Host"), 1);
  EXPECT_EQ(count("name 1 Me"), 1);
  EXPECT_EQ(count("name 2 Dee"), 1);
  EXPECT_EQ(count("name 3 Eve"), 0);
  const int32_t bound[4] = {0, 99, 1, 2};
  for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(ctx.read_i32(kGamePlayerOfSlot + 4 * s), bound[s]) << "slot " << s;
  std::vector<std::string> states;
  for (const std::string& line : calls)
    if (line.rfind("slot state ", 0) == 0) states.push_back(line);
  // The four states are cleared before the bound players are set to 1, so player 3, who has
  // nobody, ends at 0.
  EXPECT_EQ(states, (std::vector<std::string>{"slot state 0 0", "slot state 1 0", "slot state 2 0", "slot state 3 0",
                                              "slot state 0 1", "slot state 1 1", "slot state 2 1"}));
  EXPECT_EQ(global(&LobbyImageData::pending_action), 0);
  // The name saved in the options is that of the local slot, 2 here.
  EXPECT_EQ(read_text(kOptionsName), "Me");
  EXPECT_EQ(count("save options"), 1);
  EXPECT_EQ(calls.back(), "reset chat");

  calls.clear();
  EXPECT_EQ(BindNetPlayersToGamePlayers(ctx), 1);
  EXPECT_EQ(count("name 2 Dee"), 1);
}

TEST_F(LobbyPump, TheStartNoticeKeepsTheNameTheOptionsFieldHolds) {
  // Longer than a player slot's 20 characters: the options field keeps 63.
  for (auto [length, kept] : std::vector<std::pair<size_t, size_t>>{{40, 40}, {63, 63}, {100, 63}}) {
    const std::string name(length, 'n');
    join(1, 0x101, name);
    notice(kNoticeStart, 0, {{kNoticeNumber, 7}});
    EXPECT_EQ(poll(), 1) << length;
    EXPECT_EQ(read_text(kOptionsName), name.substr(0, kept)) << length;
    // The 100-letter name would put an n here if the copy were not limited to the field.
    EXPECT_EQ(ctx.read8(kOptionsName + kOptionsNameSize), 0) << "past the field";
  }
}

// The limits 0 and 21 lie just outside the range. 0x80000000 is negative as a signed number and
// far above 20 as an unsigned one, so either reading must refuse it. Number 5 would be valid but
// does not come from slot 0.
TEST_F(LobbyPump, AStartNumberOutside1To20OrFromAnotherSlotIsRefused) {
  for (auto [sender, number] : std::vector<std::pair<uint16_t, uint32_t>>{{0, 0}, {0, 21}, {0, 0x80000000u}, {2, 5}}) {
    notice(kNoticeStart, sender, {{kNoticeNumber, number}});
    EXPECT_EQ(poll(), 0) << sender << " " << number;
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(global(&LobbyImageData::pending_action), 0);
}

TEST_F(LobbyPump, TheHostLeavingReturnsToTheStartPageAtOnce) {
  notice(kNoticeHostLeaves, 0);
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(calls.front(), "script 7");
  EXPECT_EQ(calls.back(), "handler 512 -> 1 code 0");
  EXPECT_EQ(global(&LobbyImageData::pending_action), 0);
}

// The host answers a leave, a refresh and a join alike, by sending its whole set-up again, so that
// the players still there have the current values.
TEST_F(LobbyPump, JoinsRefreshesAndLeavesResendTheHostsSetup) {
  role = kNetRoleHost;
  plant32(kNetRole, kNetRoleHost);
  plant32(kLocalNetSlot, 0);
  plant_cstr(kMissionBuffer, "m07");
  notice(kNoticePlayerLeaves, 2);
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(global(&LobbyImageData::setup_valid), 1);
  ASSERT_EQ(sent_notices(kNoticeGameSetup).size(), 1u);
  const std::vector<uint8_t> m = sent_notices(kNoticeGameSetup)[0];
  EXPECT_EQ(memory_word_at(m, kSetupSessionValue6), 6u);
  // The whole word is compared, so the byte 0xfe must be widened with zeros; extending its sign
  // would give 0xfffffffe. The network byte 0x81 below follows the same rule.
  EXPECT_EQ(memory_word_at(m, kSetupStartSlot), 0xfeu);
  for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(memory_word_at(m, kSetupBalances + 4 * p), 100 * (p + 1));
  EXPECT_EQ(memory_word_at(m, kSetupOption3), 3u);
  EXPECT_EQ(memory_word_at(m, kSetupOption2), 2u);
  EXPECT_EQ(memory_word_at(m, kSetupNetworkByte), 0x81u);
  EXPECT_EQ(memory_word_at(m, kSetupOption1), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[kSetupMissionName])), "m07");
  // The name takes three characters and a terminator, so the bytes from offset 4 of the field to
  // the end of the message must be zero.
  for (size_t i = kSetupMissionName + 4; i < kNetMessageReceived; ++i) ASSERT_EQ(m[i], 0) << "byte " << i;

  // The longest mission name goes whole.
  sent.clear();
  const std::string longest(kMissionNameLongest, 'n');
  plant_cstr(kMissionBuffer, longest);
  notice(kNoticeRefresh, 0);
  EXPECT_EQ(poll(), 1);
  ASSERT_EQ(sent_notices(kNoticeGameSetup).size(), 1u);
  const std::vector<uint8_t> named = sent_notices(kNoticeGameSetup)[0];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&named[kSetupMissionName])), longest);

  sent.clear();
  queue.push_back({0, std::vector<uint8_t>(52, 0)});  // a system message: a player joined
  poll();
  EXPECT_EQ(sent_notices(kNoticeGameSetup).size(), 1u);

  // A joined game sends no set-up.
  sent.clear();
  role = kNetRoleJoined;
  notice(kNoticeRefresh, 0);
  EXPECT_EQ(poll(), 1);
  EXPECT_TRUE(sent.empty());
}

// Codes 0, 1 and 2 raise the flag, while 31 is accepted and leaves it. Code 29 is refused with 0.
// The flag falls again once the host's check finds the same version in the used slots.
TEST_F(LobbyPump, ANoticeOfAnotherVersionSetsWordFUntilTheVersionsAgree) {
  for (uint16_t code : {0, 1, 2}) {
    setup_flag = 0;
    notice(code, 2);
    EXPECT_EQ(poll(), 1) << code;
    EXPECT_EQ(setup_flag, 1u) << code;
  }
  setup_flag = 0;
  notice(31, 2);
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(setup_flag, 0u) << "codes above 19 leave it";
  lobby_launched = 1;
  notice(1, 2);
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(setup_flag, 0u) << "a lobby-launched game leaves it";
  notice(29, 2);
  EXPECT_EQ(poll(), 0) << "a code of the table without an action";

  lobby_launched = 0;
  role = kNetRoleHost;
  for (int32_t s = 0; s < 3; ++s) plant32(record(s) + kNetPlayerVersionNumber, 150);
  setup_flag = 1;
  EXPECT_EQ(CheckPlayerVersions(ctx), 1);
  EXPECT_EQ(setup_flag, 0u);
}

// A result of 1 means no difference that matters. Version 149 in slot 2 gives 0 for the host,
// while the odd versions in free slot 3 and unbound slot 4 do not count.
TEST_F(LobbyPump, VersionsDifferOnlyForAHostOutsideALobbyAndOnlyInUsedSlots) {
  plant32(record(0) + kNetPlayerVersionNumber, 150);
  plant32(record(1) + kNetPlayerVersionNumber, 150);
  plant32(record(2) + kNetPlayerVersionNumber, 149);
  plant32(record(3) + kNetPlayerVersionNumber, 1);  // slot 3 is free
  join(4, 0x104, "Eve");                            // slot 4 is bound to no game player
  plant32(record(4) + kNetPlayerVersionNumber, 1);
  role = kNetRoleHost;
  EXPECT_EQ(CheckPlayerVersions(ctx), 0);
  plant32(record(2) + kNetPlayerVersionNumber, 150);
  EXPECT_EQ(CheckPlayerVersions(ctx), 1);
  // Slot 2 differs again from here on, so the two results of 1 that follow come from the joined
  // role and from the lobby launch, not from equal versions.
  plant32(record(2) + kNetPlayerVersionNumber, 151);
  role = kNetRoleJoined;
  EXPECT_EQ(CheckPlayerVersions(ctx), 1);
  role = kNetRoleHost;
  lobby_launched = 1;
  EXPECT_EQ(CheckPlayerVersions(ctx), 1);
}

// A version notice stores the number and text in the sender's record. A version check then
// compares that stored number with our own 150: 150 and 151 give 0 and no calls, while 149 ends in
// the same handler change as the host's leaving.
TEST_F(LobbyPump, VersionNoticesStoreTheSendersVersionAndAnOlderOneIsSentBack) {
  notice(kNoticeVersion, 2, {{kNoticeNumber, 149}}, {kNoticeText, "1.49"});
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(ctx.read_i32(record(2) + kNetPlayerVersionNumber), 149);
  EXPECT_EQ(read_text(record(2) + kNetPlayerVersionText), "1.49");
  plant32(kVersionNumber, 150);
  // The same version as ours, or a newer one, is not sent back.
  for (uint32_t version : {150u, 151u}) {
    calls.clear();
    plant32(record(2) + kNetPlayerVersionNumber, version);
    notice(kNoticeVersionCheck, 2);
    EXPECT_EQ(poll(), 0) << version;
    EXPECT_TRUE(calls.empty()) << version;
  }
  plant32(record(2) + kNetPlayerVersionNumber, 149);
  notice(kNoticeVersionCheck, 2);
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(calls.back(), "handler 512 -> 1 code 0");
}

// The sender is a known player, so it is the message's kind alone that makes the poll answer 0 and
// do nothing.
TEST_F(LobbyPump, OtherKindsAskForNothing) {
  queue.push_back({0x102, game_message(2, 0, 2)});
  EXPECT_EQ(poll(), 0);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace game::exe::test
