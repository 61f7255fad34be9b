/*
 * Checks the state kept beside the DirectPlay calls: the role, the local slot, the two tables that
 * bind network slots to game players, names and versions in the player records, and the texts for
 * result codes. Tests plant words in the context's memory, call the accessors and read the memory
 * again, often with marker values next to a table to catch accesses beyond its end. A role of 0
 * means no network game, and 99 stands for an unbound slot or player. ResetNetSession sets up the
 * empty tables and works only after the session pointer has been cleared.
 */
#include <string>

#include "net/net_test.h"

namespace game::exe::test {
namespace {

using NetState = NetTest;

TEST_F(NetState, OutsideANetworkGameTheLocalSlotAndPlayerAreMinusOne) {
  plant32(kLocalNetSlot, 2);
  // Entries are four bytes wide, so offset 8 is the entry of slot 2, the local slot planted above.
  plant32(kGamePlayerOfSlot + 8, 3);
  EXPECT_EQ(call(GetLocalNetSlot), -1);
  EXPECT_EQ(call(GetLocalGamePlayer), -1);
  EXPECT_EQ(call(IsNetworkGame), 0);
  plant32(kNetRole, 2);
  // The role itself is returned, so callers may test it for nonzero but must not compare it with
  // 1.
  EXPECT_EQ(call(IsNetworkGame), 2);
  EXPECT_EQ(call(GetLocalNetSlot), 2);
  EXPECT_EQ(call(GetLocalGamePlayer), 3);
}

TEST_F(NetState, BindingKeepsEarlierBindingsAndStaysInsideItsTables) {
  plant32(kNetRole, 1);
  // The reset fills both tables with 99, which the unbound lookups below rely on.
  call(ResetNetSession);
  BindNetSlotToPlayer(ctx, 1, 3);
  BindNetSlotToPlayer(ctx, 2, 3);
  EXPECT_EQ(call(GetPlayerOfNetSlot, 1u), 3);
  EXPECT_EQ(call(GetPlayerOfNetSlot, 2u), 3);
  // Each table is written on its own. Slots 1 and 2 both keep player 3, but player 3 has room for
  // one slot and names the latest, 2.
  EXPECT_EQ(call(GetNetSlotOfPlayer, 3u), 2);
  EXPECT_EQ(call(GetNetSlotOfPlayer, 0u), 99);
  // Nothing outside the four entries is read or written.
  plant32(kGamePlayerOfSlot + 16, 0x11111111);
  plant32(kGamePlayerOfSlot - 4, 0x22222222);
  BindNetSlotToPlayer(ctx, 4, 1);
  BindNetSlotToPlayer(ctx, 1, 4);
  // The word at offset 16 is also entry 0 of the second table, which begins where the first ends.
  // Player 0 is valid here, so the marker survives only if a bad slot stops both writes, not just
  // the one to its own table.
  BindNetSlotToPlayer(ctx, -1, 0);
  EXPECT_EQ(ctx.read32(kGamePlayerOfSlot + 16), 0x11111111u);
  EXPECT_EQ(ctx.read32(kGamePlayerOfSlot - 4), 0x22222222u);
  EXPECT_EQ(call(GetPlayerOfNetSlot, 1u), 3);
  EXPECT_EQ(call(GetPlayerOfNetSlot, 4u), 99);
  EXPECT_EQ(call(GetNetSlotOfPlayer, 0xffffffffu), 99);
}

TEST_F(NetState, NamesComeOnlyFromRecordsInUse) {
  put_player(1, 0x101, "Ann");
  plant_cstr(record(2) + kNetPlayerShortName, "Stale");
  plant_cstr(kNetScratch, "junk");
  EXPECT_EQ(call(GetNetPlayerName, 1u, kNetScratch), 1);
  EXPECT_EQ(read_text(kNetScratch), "Ann");
  // Slot 2 has a name but is not in use, 5 is past the last record and 0xffffffff is -1. In each
  // case the buffer is emptied, so a caller never shows an old name.
  for (uint32_t slot : {2u, 5u, 0xffffffffu}) {
    plant_cstr(kNetScratch, "junk");
    EXPECT_EQ(call(GetNetPlayerName, slot, kNetScratch), 0) << slot;
    EXPECT_EQ(read_text(kNetScratch), "") << slot;
  }
  call(ResetNetSession);
  BindNetSlotToPlayer(ctx, 1, 2);
  EXPECT_EQ(GetGamePlayerNetName(ctx, 2, kNetScratch), 1);
  EXPECT_EQ(read_text(kNetScratch), "Ann");
  plant_cstr(kNetScratch, "junk");
  EXPECT_EQ(GetGamePlayerNetName(ctx, 0, kNetScratch), 0);  // bound to 99
  EXPECT_EQ(read_text(kNetScratch), "");
  EXPECT_EQ(GetGamePlayerNetName(ctx, 7, kNetScratch), 0);
}

TEST_F(NetState, PlayerEntryNumbersSlotsFromOneAndTakesNamesAsPlainText) {
  // The name consists of format specifiers. It must be copied as text, because using it as a
  // format would read and write through arguments that were not passed.
  put_player(0, 0x100, "%s%n");
  EXPECT_EQ(FormatNetPlayerEntry(ctx, 0, kNetScratch), 1);
  EXPECT_EQ(read_text(kNetScratch), "1. %s%n");
  plant_cstr(kNetScratch, "kept");
  // Unlike GetNetPlayerName, a failure here leaves the buffer as it was.
  EXPECT_EQ(FormatNetPlayerEntry(ctx, 3, kNetScratch), 0);
  EXPECT_EQ(read_text(kNetScratch), "kept");
}

TEST_F(NetState, VersionTextsShorterThanTenCharactersAreAccepted) {
  put_player(2, 0x102, "Cid");
  plant_cstr(kNetScratch, "123456789");
  EXPECT_EQ(SetNetPlayerVersion(ctx, 2, 150, kNetScratch), 1);
  plant_cstr(kNetScratch, "1234567890");
  // Ten characters are refused as a whole: the number 151 is not stored either, and the later read
  // still gives 150.
  EXPECT_EQ(SetNetPlayerVersion(ctx, 2, 151, kNetScratch), 0);
  // From offset 5 the text is "67890", short enough to pass, so the refusal can only come from the
  // unused slot.
  EXPECT_EQ(SetNetPlayerVersion(ctx, 3, 151, kNetScratch + 5), 0);  // not in use
  plant32(kNetScratch + 64, 0xdead);
  plant_cstr(kNetScratch + 128, "junk");
  EXPECT_EQ(GetNetPlayerVersion(ctx, 2, kNetScratch + 64, kNetScratch + 128), 1);
  EXPECT_EQ(ctx.read32(kNetScratch + 64), 150u);
  EXPECT_EQ(read_text(kNetScratch + 128), "123456789");
  plant32(kNetScratch + 64, 0xdead);
  EXPECT_EQ(GetNetPlayerVersion(ctx, 3, kNetScratch + 64, kNetScratch + 128), 0);
  EXPECT_EQ(ctx.read32(kNetScratch + 64), 0u);
  EXPECT_EQ(read_text(kNetScratch + 128), "");
}

TEST_F(NetState, ResetClearsTheSessionButNotTheLocalSlotOrNames) {
  plant32(kNetRole, 2);
  plant32(kLocalNetSlot, 3);
  put_player(3, 0x103, "Dee");
  plant32(record(3) + kNetPlayerVersionNumber, 150);
  open_session();
  // While a session is held the reset returns 0 and changes nothing. The session has to be shut
  // down first, which clears kSession but leaves the role for this call.
  EXPECT_EQ(call(ResetNetSession), 0);
  EXPECT_EQ(ctx.read32(kNetRole), 2u);
  EXPECT_EQ(ctx.read32(record(3) + kNetPlayerVersionNumber), 150u);

  plant32(kSession, 0);
  // The words past the last record and past the binding tables (the first
  // table ends where the second begins).
  plant32(record(kNetPlayerSlots) + kNetPlayerVersionNumber, 0x77);
  plant32(kSlotOfGamePlayer + 4 * kNetBindings, 0x55);
  // The fifth record, which the enumeration fills but no binding reaches.
  plant32(record(kNetPlayerSlots - 1) + kNetPlayerVersionNumber, 150);
  EXPECT_EQ(call(ResetNetSession), 1);
  EXPECT_EQ(ctx.read32(record(kNetPlayerSlots - 1) + kNetPlayerVersionNumber), 0u);
  EXPECT_EQ(ctx.read32(record(kNetPlayerSlots) + kNetPlayerVersionNumber), 0x77u);
  EXPECT_EQ(ctx.read32(kSlotOfGamePlayer + 4 * kNetBindings), 0x55u);
  EXPECT_EQ(ctx.read32(kNetRole), 0u);
  // The three counts become -1 and not 0, which keeps "not listed yet" apart from an empty list.
  EXPECT_EQ(ctx.read_i32(kProviderCount), -1);
  EXPECT_EQ(ctx.read_i32(kSessionCount), -1);
  EXPECT_EQ(ctx.read_i32(kNetPlayerCount), -1);
  EXPECT_EQ(ctx.read32(record(3) + kNetPlayerVersionNumber), 0u);
  EXPECT_EQ(read_text(record(3) + kNetPlayerVersionText), "v0");
  EXPECT_EQ(read_text(record(3) + kNetPlayerShortName), "Dee");
  EXPECT_EQ(ctx.read32(kLocalNetSlot), 3u);
  for (uint32_t s = 0; s < 4; ++s) {
    EXPECT_EQ(call(GetPlayerOfNetSlot, s), 99);
    EXPECT_EQ(call(GetNetSlotOfPlayer, s), 99);
  }
}

TEST_F(NetState, ResultTextsCoverTheListedCodesAndNothingElse) {
  for (size_t n = 0; n < kDPlayResultCodes.size(); ++n) {
    EXPECT_EQ(DPlayErrorText(ctx, kNetScratch, kDPlayResultCodes[n]), 1) << n;
    EXPECT_EQ(read_text(kNetScratch), "R" + std::to_string(n));
  }
  EXPECT_EQ(DPlayErrorText(ctx, kNetScratch, 0x8877042eu), 1);
  EXPECT_EQ(read_text(kNetScratch), "R41");  // DPERR_NOTLOBBIED
  // DP_OK, DPERR_NOSERVICEPROVIDER, a code among the security codes, E_PENDING,
  // a reference count.
  for (uint32_t code : {0u, 0x88770410u, 0x887707d5u, 0x8000000au, 3u}) {
    // The buffer starts with "junk" because an unlisted code must still write a text: the return
    // value is 0, but "general" replaces it.
    plant_cstr(kNetScratch, "junk");
    EXPECT_EQ(DPlayErrorText(ctx, kNetScratch, code), 0) << std::hex << code;
    EXPECT_EQ(read_text(kNetScratch), "general");
  }
  // A text longer than the buffer is cut at its end.
  const uint32_t long_text = kNetScratch + 0x1000;
  plant_cstr(long_text, std::string(600, 'L'));
  net_image_data().result_texts[0] = long_text;
  // This marker sits on the first byte after the buffer. The text of 600 characters must stop at
  // kNetErrorTextSize - 1 and put its terminator on the last byte inside.
  plant8(kNetScratch + kNetErrorTextSize, 0x5A);
  EXPECT_EQ(DPlayErrorText(ctx, kNetScratch, kDPlayResultCodes[0]), 1);
  EXPECT_EQ(read_text(kNetScratch), std::string(kNetErrorTextSize - 1, 'L'));
  EXPECT_EQ(ctx.read8(kNetScratch + kNetErrorTextSize), 0x5A);
}

// A zero address is handled in two ways. A missing result text or provider count stops the run
// with a message that names the entry, while a missing player table or session address is treated
// as having no players or no session, and the calls return 0.
TEST_F(NetState, AWordLeftZeroStopsTheRunNamingItsEntry) {
  net_image_data().result_texts[5] = 0;
  EXPECT_NE(recomp::testkit::fatal_message([&] { DPlayErrorText(ctx, kNetScratch, 0x88770005u); })
                .find("net.result_texts[5]"),
            std::string::npos);
  net_image_data().provider_count = 0;
  EXPECT_NE(recomp::testkit::fatal_message([&] { ResetNetSession(ctx); }).find("net.provider_count"),
            std::string::npos);
  // Without the player table's address no slot holds a player.
  put_player(0, 0x100, "Ann");
  net_image_data().player_table = 0;
  EXPECT_EQ(FormatNetPlayerEntry(ctx, 0, kNetScratch), 0);
  EXPECT_EQ(call(GetNetPlayerName, 0u, kNetScratch), 0);
  // Without the session interface's address the layer is without a session.
  net_image_data().direct_play_session = 0;
  EXPECT_EQ(call(SendNetMessage, kNetAllPlayers, kNetScratch, kNetMessageSize), 0);
}

}  // namespace
}  // namespace game::exe::test
