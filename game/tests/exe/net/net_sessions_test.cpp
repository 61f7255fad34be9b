/*
 * Checks the path from listing service providers through creating the DirectPlay object to
 * listing, hosting, joining, starting and shutting down a session. Scripted answers stand in for
 * DirectPlay and the registry, and counters record the calls, references and memory blocks, so a
 * test can check both the result and what was cleaned up. The code under test shares its state
 * through words in the context's memory, chiefly kSession, kNetRole and the provider and session
 * lists. Most operations need kSession set first. DirectPlay failures return 0 and leave a text in
 * kErrorText.
 */
#include <string>
#include <vector>

#include "net/net_test.h"

namespace game::exe::test {
namespace {

using NetSessions = NetTest;

// Gives the address of entry n without a range check, so tests can also reach the words beyond an
// entry.
uint32_t session_entry(int32_t n) { return kSessions + kSessionEntrySize * static_cast<uint32_t>(n); }

// Twelve providers are offered and eleven kept, so 10 is the last valid index. A refused index
// returns 0 and leaves the caller's buffer as it was, which the "kept" text shows.
TEST_F(NetSessions, TheProviderListHoldsElevenWithTheirNamesCut) {
  for (int n = 0; n < 12; ++n) providers.push_back("provider " + std::to_string(n));
  providers[3] = std::string(300, 'p');
  EXPECT_EQ(ListServiceProviders(ctx), 11);
  EXPECT_EQ(GetServiceProviderName(ctx, 10, kNetScratch), 1);
  EXPECT_EQ(read_text(kNetScratch), "provider 10");
  EXPECT_EQ(GetServiceProviderName(ctx, 3, kNetScratch), 1);
  EXPECT_EQ(read_text(kNetScratch).size(), 255u);
  // 300 & 0xff is 44, the low byte of the uncut name's length. The GUID read here therefore
  // belongs to entry 3, although its name was cut to 255 characters.
  EXPECT_EQ(ctx.read8(kProviders + 3 * kProviderEntrySize + kProviderGuid), 300 & 0xff);
  plant_cstr(kNetScratch, "kept");
  EXPECT_EQ(GetServiceProviderName(ctx, 11, kNetScratch), 0);
  EXPECT_EQ(GetServiceProviderName(ctx, -1, kNetScratch), 0);
  EXPECT_EQ(read_text(kNetScratch), "kept");
}

TEST_F(NetSessions, AFailedProviderEnumerationLeavesItsText) {
  // A single scripted answer keeps serving later calls, so both enumerations below fail on it.
  answers["DirectPlayEnumerateA"] = {kDpErrGeneric};
  EXPECT_EQ(ListServiceProviders(ctx), 0);
  EXPECT_EQ(EnumServiceProviders(ctx), 0);
  EXPECT_EQ(read_text(kErrorText), "R2");
}

// Creation goes through two steps: DirectPlayCreate yields a first object, and QueryInterface on
// it yields the session interface kept in kSession. The first object must be released once that is
// done, leaving one reference after CreateDirectPlay. A probe gives up that one too and ends at 0.
TEST_F(NetSessions, ProbingAProviderLeavesNoObjectAlive) {
  providers = {"modem"};
  ListServiceProviders(ctx);
  EXPECT_EQ(ProbeServiceProvider(ctx, 0), 1);
  EXPECT_EQ(references, 0);
  EXPECT_EQ(ctx.read32(kSession), 0u);
  EXPECT_EQ(ctx.read32(kObject), 0u);
  EXPECT_EQ(ctx.read32(kProviderIndex), 0u);
  answers["DirectPlayCreate"] = {kDpErrGeneric};
  EXPECT_EQ(ProbeServiceProvider(ctx, 0), 0);
  EXPECT_EQ(CreateDirectPlay(ctx, 11), 0);

  answers["DirectPlayCreate"] = {0};
  EXPECT_EQ(CreateDirectPlay(ctx, 0), 1);
  EXPECT_EQ(ctx.read32(kSession), kDpObject);
  EXPECT_EQ(ctx.read32(kObject), 0u);
  EXPECT_EQ(references, 1);
  answers["QueryInterface"] = {0x80004002u};
  // Clearing the word first makes it visible if a failed creation stores anything. The one
  // reference counted at the end belongs to the earlier successful creation.
  plant32(kSession, 0);
  EXPECT_EQ(CreateDirectPlay(ctx, 0), 0);
  EXPECT_EQ(ctx.read32(kSession), 0u);
  EXPECT_EQ(read_text(kErrorText), "R1");
  EXPECT_EQ(references, 1);  // the object is released either way
}

// 42 sessions are offered and 41 kept, at indexes 0 to 40. The argument 1 asks for a new
// enumeration, while 0 only returns the count of what has arrived.
TEST_F(NetSessions, TheSessionListKeepsFortyOneSessions) {
  open_session();
  plant_dwords(kApplicationGuid, {0xa1, 0xa2, 0xa3, 0xa4});
  for (int n = 0; n < 42; ++n) sessions.push_back({"game " + std::to_string(n), 2, 4, static_cast<uint32_t>(n)});
  EXPECT_EQ(RefreshNetSessionList(ctx, 1), 41);
  EXPECT_EQ(calls["EnumSessions flags 17"], 1);
  // Sessions of this game only, with its password, in the default time.
  EXPECT_EQ(enum_requests,
            (std::vector<EnumRequest>{{0, "secret", {0xa1, 0xa2, 0xa3, 0xa4, 0xa1, 0xa2, 0xa3, 0xa4}}}));
  EXPECT_EQ(GetListedSessionName(ctx, 40, kNetScratch), 1);
  EXPECT_EQ(read_text(kNetScratch), "game 40");
  // The last field of a listed session fills the bytes of its GUID: 40 is 0x28, so the first word
  // reads 0x28282828.
  EXPECT_EQ(GetNetSessionGuid(ctx, 40)[0], 0x28282828u);
  EXPECT_EQ(ctx.read32(session_entry(40) + kSessionEntryMaxPlayers), 4u);
  EXPECT_EQ(ctx.read32(session_entry(40) + kSessionEntryPlayers), 2u);
  EXPECT_EQ(ctx.read32(session_entry(40) + kSessionEntrySize), 0u) << "nothing past the last entry";

  // A count-only refresh does not ask DirectPlay.
  EXPECT_EQ(RefreshNetSessionList(ctx, 0), 41);
  EXPECT_EQ(calls["EnumSessions flags 17"], 1);

  // A new enumeration forgets entries it does not fill, the last one too.
  sessions.resize(2);
  EXPECT_EQ(EnumNetSessions(ctx), 1);
  EXPECT_EQ(calls["EnumSessions flags 1"], 1);
  EXPECT_EQ(RefreshNetSessionList(ctx, 0), 2);
  plant_cstr(kNetScratch, "kept");
  // Entry 40 held "game 40" before. With two sessions left its name must be refused, just as index
  // 41, which lies outside the list.
  EXPECT_EQ(GetListedSessionName(ctx, 40, kNetScratch), 0);
  EXPECT_EQ(GetListedSessionName(ctx, 41, kNetScratch), 0);
  EXPECT_EQ(read_text(kNetScratch), "kept");
}

// No enumeration runs here, yet entries 0 and 40 are returned as planted. GetNetSessionGuid goes
// by the index range 0 to 40, and any caller that passes an unfilled entry gets that entry's
// words, not the application's GUID.
TEST_F(NetSessions, SessionGuidsOutsideTheListAreTheApplications) {
  plant_dwords(kApplicationGuid, {0xa1, 0xa2, 0xa3, 0xa4});
  const NetGuid application{0xa1, 0xa2, 0xa3, 0xa4};
  EXPECT_EQ(GetNetSessionGuid(ctx, -1), application);
  EXPECT_EQ(GetNetSessionGuid(ctx, 41), application);
  plant_dwords(session_entry(0) + kSessionEntryInstance, {5, 6, 7, 8});
  EXPECT_EQ(GetNetSessionGuid(ctx, 0), (NetGuid{5, 6, 7, 8}));
  plant_dwords(session_entry(40) + kSessionEntryInstance, {1, 2, 3, 4});
  EXPECT_EQ(GetNetSessionGuid(ctx, 40), (NetGuid{1, 2, 3, 4}));
}

TEST_F(NetSessions, ATimeOutEndsTheEnumerationAndNoSessionMeansNoCall) {
  EXPECT_EQ(EnumNetSessionsAsync(ctx), 0);
  EXPECT_EQ(calls["EnumSessions flags 17"], 0);
  open_session();
  sessions = {{"one", 1, 4, 9}};
  // The enumeration also reports a time-out. It must end there without dropping the session
  // already listed, so the count is 1.
  session_timeout = true;
  EXPECT_EQ(EnumNetSessionsAsync(ctx), 1);
  EXPECT_EQ(RefreshNetSessionList(ctx, 0), 1);
  answers["EnumSessions"] = {0x887700dcu};
  EXPECT_EQ(EnumNetSessions(ctx), 0);
  EXPECT_EQ(read_text(kErrorText), "R24");
}

TEST_F(NetSessions, HostingOpensASessionOfTheApplication) {
  open_session();
  plant_cstr(kNetScratch, std::string(300, 's'));
  // The answers are used in order: the first Open fails and the second succeeds. The role and the
  // open mark may be set only after success, so both are still 0 in between.
  answers["Open"] = {0x88770046u, 0};
  EXPECT_EQ(HostNetSession(ctx, 4, kNetScratch), 0);
  EXPECT_EQ(ctx.read32(kNetRole), 0u);
  EXPECT_EQ(ctx.read32(kSessionRecord + kSessionRecordOpen), 0u);
  EXPECT_EQ(read_text(kErrorText), "R12");
  EXPECT_EQ(HostNetSession(ctx, 4, kNetScratch), 1);
  EXPECT_EQ(opened, (std::vector<uint32_t>{2, 2}));
  EXPECT_EQ(open_desc_flags, 0x44u);
  EXPECT_EQ(open_max, 4u);
  EXPECT_EQ(read_text(open_password), "secret");
  EXPECT_EQ(ctx.read32(kNetRole), 1u);
  EXPECT_EQ(ctx.read32(kSessionRecord + kSessionRecordOpen), 1u);
  EXPECT_EQ(ctx.read32(kSessionRecord + kSessionRecordOpen2), 1u);
  EXPECT_EQ(ctx.read32(kSessionRecord + kSessionRecordMaxPlayers), 4u);
  EXPECT_EQ(ctx.read8(kSessionRecord + kSessionRecordInstance), 0x10);
  // The 300-character source and its terminator end well before offset 0x400, so the name read
  // back can't be a leftover of the input.
  EXPECT_EQ(GetNetSessionName(ctx, kNetScratch + 0x400), 1);
  EXPECT_EQ(read_text(kNetScratch + 0x400), std::string(255, 's'));
}

// JoinNetSession gets only a GUID and a name, so the player limit of 3 and the application GUID
// must be taken from the description that Open filled in. Opening with 1 marks a join and leads to
// role 2; hosting opens with 2 and leads to role 1.
TEST_F(NetSessions, JoiningTakesTheSessionAsOpenLeftIt) {
  open_session();
  plant_cstr(kNetScratch, "their game");
  EXPECT_EQ(JoinNetSession(ctx, NetGuid{1, 2, 3, 4}, kNetScratch), 1);
  EXPECT_EQ(opened, (std::vector<uint32_t>{1}));
  EXPECT_EQ(open_desc_flags, 0u);
  EXPECT_EQ(ctx.read32(kNetRole), 2u);
  EXPECT_EQ(ctx.read32(kSessionRecord + kSessionRecordMaxPlayers), 3u);
  EXPECT_EQ(ctx.read8(kSessionRecord + kSessionRecordApplication), 0x20);
  plant_cstr(kNetScratch, "renamed");
  SetNetSessionName(ctx, kNetScratch);
  GetNetSessionName(ctx, kNetScratch + 0x100);
  EXPECT_EQ(read_text(kNetScratch + 0x100), "renamed");
}

TEST_F(NetSessions, AFailedJoinLeavesItsText) {
  open_session();
  answers["Open"] = {kDpErrGeneric};
  plant_cstr(kNetScratch, "their game");
  EXPECT_EQ(JoinNetSession(ctx, NetGuid{1, 2, 3, 4}, kNetScratch), 0);
  EXPECT_EQ(read_text(kErrorText), "R2");
  EXPECT_EQ(ctx.read32(kNetRole), 0u);
}

// The update asks for the description's size, allocates a block, reads the description into it,
// adds flags 0x21 and sets it back. The block must be freed on each way out after the allocation,
// so blocks_freed rises by one with each failed get or set.
TEST_F(NetSessions, StartingTheGameClosesTheSessionToNewcomers) {
  open_session();
  EXPECT_EQ(UpdateNetSessionDesc(ctx), 1);
  // The flags the session already had must survive: 0x44 | 0x21 is 0x65.
  EXPECT_EQ(set_desc_flags, 0x44u | 0x21u);
  EXPECT_EQ(registry_writes, (std::vector<uint32_t>{1}));
  EXPECT_EQ(registry_calls, (std::vector<std::string>{"open 80000002 Software\\Game f003f",
                                                      "set 77 Running type 4 size 4", "close 77"}));
  EXPECT_EQ(blocks_allocated, 1);
  EXPECT_EQ(blocks_freed, 1);

  answers["SetSessionDesc"] = {0x8877000au};
  EXPECT_EQ(UpdateNetSessionDesc(ctx), 0);
  EXPECT_EQ(read_text(kErrorText), "R6");
  EXPECT_EQ(blocks_freed, 2);

  // A description that can't be read is not set back empty.
  answers.erase("SetSessionDesc");
  answers["GetSessionDesc"] = {0x8877000au};
  set_desc_flags = 0;
  EXPECT_EQ(UpdateNetSessionDesc(ctx), 0);
  EXPECT_EQ(set_desc_flags, 0u);
  EXPECT_EQ(calls["SetSessionDesc"], 2);
  EXPECT_EQ(read_text(kErrorText), "R6");
  EXPECT_EQ(blocks_freed, 3);
  answers.erase("GetSessionDesc");

  // The size query is expected to fail with a code that brings the size along. A plain 0 brings
  // none, and as 0 has no text of its own the result is "general".
  answers["GetSessionDesc size"] = {0};  // no size asked for
  EXPECT_EQ(UpdateNetSessionDesc(ctx), 0);
  EXPECT_EQ(read_text(kErrorText), "general");
  answers.erase("GetSessionDesc size");
  block_fails = true;
  EXPECT_EQ(UpdateNetSessionDesc(ctx), 0);
  EXPECT_EQ(read_text(kErrorText), "no description block");

  plant32(kSession, 0);
  EXPECT_EQ(UpdateNetSessionDesc(ctx), 0);
  // UpdateNetSessionDesc was called six times, and each call wrote the registry value, including
  // the failed ones and the one without a session.
  EXPECT_EQ(registry_writes.size(), 6u);
}

TEST_F(NetSessions, ShuttingDownWithNothingCreatedOnlyWritesTheRegistry) {
  EXPECT_EQ(call(ShutdownNetwork), 0);
  EXPECT_EQ(registry_writes, (std::vector<uint32_t>{0}));
  EXPECT_EQ(registry_calls, (std::vector<std::string>{"open 80000002 Software\\Game f003f",
                                                      "set 77 Running type 4 size 4", "close 77"}));
  EXPECT_EQ(calls["Release"], 0);
  EXPECT_EQ(calls["Close"], 0);
  // When the key can't be opened, there must be neither a set nor a close on it, so the single
  // write is the one from the first shutdown.
  answers["RegOpenKeyExA"] = {2};
  registry_calls.clear();
  EXPECT_EQ(call(ShutdownNetwork), 0);
  EXPECT_EQ(registry_writes.size(), 1u);
  EXPECT_EQ(registry_calls, std::vector<std::string>{"open 80000002 Software\\Game f003f"});  // nothing to close
}

TEST_F(NetSessions, ShuttingDownClosesAndReleasesEverything) {
  open_session();
  plant32(kLobbyDp, kDpObject);
  // One reference is for kSession and one for kLobbyDp. The session is closed once, but both
  // interfaces are released.
  references = 2;
  EXPECT_EQ(call(ShutdownNetwork), 1);
  EXPECT_EQ(calls["Close"], 1);
  EXPECT_EQ(calls["Release"], 2);
  EXPECT_EQ(ctx.read32(kSession), 0u);
  EXPECT_EQ(ctx.read32(kLobbyDp), 0u);

  // A release that leaves references fails the shutdown with the general text.
  open_session();
  // Release returns the number of references left, not a result code, so a 1 finds no text of its
  // own. The pointer is cleared even so, and a second shutdown will not release it again.
  release_left = 1;
  EXPECT_EQ(call(ShutdownNetwork), 0);
  EXPECT_EQ(read_text(kErrorText), "general");
  EXPECT_EQ(ctx.read32(kSession), 0u);
  // The role and the lists stay for the reset.
  plant32(kNetRole, 1);
  call(ShutdownNetwork);
  EXPECT_EQ(ctx.read32(kNetRole), 1u);
}

TEST_F(NetSessions, CloseFailuresAreReported) {
  EXPECT_EQ(CloseNetSession(ctx), 0);
  open_session();
  answers["Close"] = {0x88770136u};
  EXPECT_EQ(CloseNetSession(ctx), 0);
  EXPECT_EQ(read_text(kErrorText), "R31");
}

}  // namespace
}  // namespace game::exe::test
