// The chat of a network game: recipients, keys, sending, the three lines and
// the bounds on texts received from other machines.
#include <gtest/gtest.h>

#include "exe/display/fonts.h"
#include "exe/display/line_editor.h"
#include "exe/display/mouse.h"
#include "exe/shell/window_helpers.h"
#include "turns/turns_test.h"

namespace game::exe::test {
namespace {

// Both are Windows message numbers: a press arrives as WM_KEYDOWN and a translated character as
// WM_CHAR, and the chat code treats the two differently.
constexpr uint32_t kKeyDown = 0x100;
constexpr uint32_t kChar = 0x102;

class NetworkChatTest : public TurnsTest {
 protected:
  NetworkChatTest() {
    // The wParam of a test key is its edit code.
    auto code_of = [](recomp::GuestContext& c, int32_t key, uint32_t, uint32_t out) {
      c.write8(out, static_cast<uint8_t>(key));
      return 1;
    };
    stand_in(MapKeyToEditCode, code_of);
    stand_in(MapCharToEditCode, code_of);
    stand_in(GetFont, [](recomp::GuestContext&, int32_t n) { return n; });
    fake(SetCursorVisible.address);
    // The editor: code 13 ends the edit with `typed` as the final text.
    stand_in(EditTextLine, [this](recomp::GuestContext& c, uint32_t, uint32_t wparam, uint32_t, uint32_t out) {
      if (wparam == 13) {
        plant_cstr(out, typed);
        c.write32(kEditLineActive, 0);
      }
      return 1;
    });
    // Entry n - 1 belongs to colour code n, so here codes 1 to 4 give red, blue, yellow and white.
    plant_dwords(kChatColourTable, {0x480d10, 0x480d20, 0x480d30, 0x480d40});
    call(ResetNetworkChat);
  }

  // The open chat gets the message first. StartChatInput sees it only if HandleChatKey answered 0,
  // so a second F12 while typing can't reopen the line.
  int32_t key(uint32_t message, uint32_t code) {
    const int32_t handled = call(HandleChatKey, message, 0u, code, 0u);
    return handled != 0 ? handled : call(StartChatInput, message, 0u, code, 0u);
  }
  // The ASSERT leaves only this helper, not the calling test, so a chat that fails to open also
  // shows up in the caller's own checks.
  void send_line(const std::string& text) {
    typed = text;
    ASSERT_EQ(key(kKeyDown, 26), 1);  // F12
    key(kChar, 13);
  }
  // Reads one 32-bit word per slot, in slot order, so whole vectors can be compared.
  std::vector<uint32_t> flags() {
    std::vector<uint32_t> f;
    for (int s = 0; s < kChatSlots; ++s) f.push_back(ctx.read32(kChatRecipientFlags + 4 * s));
    return f;
  }

  std::string typed;
};

// Slot 1 has no name and slot 2 is the local one, so both get flag 0 and number 0. Numbers count
// only the remaining slots: slot 0 becomes recipient 1 and slot 3 recipient 2.
TEST_F(NetworkChatTest, StartNumbersTheRemotePlayersAndSelectsThem) {
  names = {"Ann", "", "Cid", "Dee"};
  local_slot = 2;
  call(ResetNetworkChat);
  EXPECT_EQ(flags(), (std::vector<uint32_t>{1, 0, 0, 1}));
  std::vector<uint32_t> numbers;
  for (int s = 0; s < kChatSlots; ++s) numbers.push_back(ctx.read32(kChatRecipientNumbers + 4 * s));
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 0, 0, 2}));
}

TEST_F(NetworkChatTest, F12OpensOnlyAClosedChatAndEveryKeyIsTakenWhileOpen) {
  EXPECT_EQ(key(kKeyDown, 25), 0);  // F11: nothing
  EXPECT_EQ(key(kKeyDown, 26), 1);
  EXPECT_EQ(ctx.read32(kChatInputActive), 1u);
  // An empty line being edited holds just the cursor mark.
  EXPECT_EQ(text_at(kChatInputLine), "_");
  EXPECT_EQ(ctx.read32(kEditLineMaxLength), 128u);
  EXPECT_EQ(ctx.read32(kEditLineMaxWidth), 250u);
  // Called directly, StartChatInput refuses with 0. The same key sent through `key` gives 1,
  // because HandleChatKey takes it first.
  EXPECT_EQ(call(StartChatInput, kKeyDown, 0u, 26u, 0u), 0);  // already open
  EXPECT_EQ(key(kKeyDown, 26), 1);                           // swallowed by the editor
  EXPECT_EQ(key(0x201, 0), 0);                               // not a key
}

TEST_F(NetworkChatTest, FunctionKeysChooseRecipientsUnlessThePlayerIsOut) {
  key(kKeyDown, 26);
  // The local player is slot 0, so the flags start as 0, 1, 1, 1 and recipient n is slot n. Each
  // press flips one flag, and the second F6 brings slot 2 back.
  key(kKeyDown, 20);  // F6: recipient 2 = slot 2
  EXPECT_EQ(flags(), (std::vector<uint32_t>{0, 1, 0, 1}));
  key(kKeyDown, 20);
  EXPECT_EQ(flags(), (std::vector<uint32_t>{0, 1, 1, 1}));
  ctx.write32(kLocalPlayerOut, 1);
  key(kKeyDown, 19);  // F5 no longer toggles
  EXPECT_EQ(flags(), (std::vector<uint32_t>{0, 1, 1, 1}));
  // Slot 1 is deselected by hand because F5 is now ignored; without this F8 would have nothing to
  // change and the check would prove nothing.
  ctx.write32(kChatRecipientFlags + 4, 0);
  key(kKeyDown, 22);  // F8 still selects everybody
  EXPECT_EQ(flags(), (std::vector<uint32_t>{0, 1, 1, 1}));
}

// With everybody chosen there is a single message addressed to kNetEveryone, its marks field is
// empty, and the sender's own line shows no bracketed marks.
TEST_F(NetworkChatTest, ALineToEverybodyGoesOutOnceAndIsShown) {
  send_line("hello");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].slot, kNetEveryone);
  EXPECT_EQ(sent[0].kind(), 2);
  EXPECT_EQ(sent[0].text_at(kNetChatText), "hello");
  EXPECT_EQ(sent[0].text_at(kNetChatMarks), "");
  // The bytes the message does not use are zero.
  for (uint32_t i : {2u, 3u, 4u, 5u, 530u, 531u, 534u, 537u}) EXPECT_EQ(sent[0].bytes[i], 0) << i;
  EXPECT_EQ(text_at(chat_line(0)), "Ann: hello");
  // The colour code is the slot's player number plus one. Slot 0 gives 11 here and slot 1 gives 12
  // in the tests below.
  EXPECT_EQ(ctx.read32(chat_line(0) + kChatLineColour), 11u);
  EXPECT_EQ(ctx.read32(kChatInputActive), 0u);
  EXPECT_EQ(text_at(kChatInputLine), "");
}

TEST_F(NetworkChatTest, ALineToChosenPlayersCarriesTheirMarks) {
  session_players = 5;
  key(kKeyDown, 26);
  key(kKeyDown, 20);  // drop recipient 2 (slot 2)
  // Left set, the sender's own flag would make him a recipient of his own line. The checks below
  // want two messages and this word back at 0.
  ctx.write32(kChatRecipientFlags, 1);  // the local slot's own flag is cleared on sending
  typed = "hi";
  key(kChar, 13);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].slot, 1u);
  EXPECT_EQ(sent[1].slot, 3u);
  // A mark is the slot's letter counted from a, so slots 1 and 3 give b and d.
  EXPECT_EQ(sent[0].text_at(kNetChatMarks), "bd");
  // Only the addressed slot differs between the copies; the message itself is the same for each
  // recipient.
  EXPECT_EQ(sent[0].bytes, sent[1].bytes);
  EXPECT_EQ(ctx.read32(kChatRecipientFlags), 0u);
  EXPECT_EQ(text_at(chat_line(0)), "Ann[bd]: hi");
}

TEST_F(NetworkChatTest, MarksLongerThanTheirFieldAreCutBeforeTheOutFlag) {
  // Three players chosen out of five, each mark four letters: twelve
  // letters for a field of eight bytes.
  for (int s = 1; s < kChatSlots; ++s) plant_cstr(kChatMarkTexts[s], std::string(4, static_cast<char>('a' + s)));
  session_players = 5;
  send_line("hi");
  ASSERT_EQ(sent.size(), 3u);
  // The letters would be bbbbccccdddd. Seven fit in the eight bytes with the ending zero, which
  // leaves bbbbccc, and the shown line uses the same cut marks.
  EXPECT_EQ(sent[0].text_at(kNetChatMarks), "bbbbccc");
  EXPECT_EQ(sent[0].bytes[kNetChatOut], 0);
  EXPECT_EQ(text_at(chat_line(0)), "Ann[bbbbccc]: hi");
}

TEST_F(NetworkChatTest, ALineGoesToEverybodyOnlyWhenEveryPlayerIsChosen) {
  // The sender and the three others chosen: as many as the session holds.
  for (const auto& [players, everyone] : {std::pair{4, true}, std::pair{5, false}, std::pair{3, true}}) {
    // Three chosen plus the sender make four. That covers a session of 4 or 3, so one message goes
    // to everyone; with 5 players somebody is not covered, and three single messages go out.
    session_players = players;
    sent.clear();
    // Each round needs a fresh selection and an empty `sent`, or its counts would include the
    // round before.
    call(ResetNetworkChat);
    send_line("x");
    ASSERT_FALSE(sent.empty()) << players;
    EXPECT_EQ(sent[0].slot == kNetEveryone, everyone) << players;
    EXPECT_EQ(sent.size(), everyone ? 1u : 3u) << players;
  }
}

TEST_F(NetworkChatTest, WithoutALocalSlotNoWordBeforeTheFlagsIsCleared) {
  local_slot = -1;
  call(ResetNetworkChat);
  session_players = 6;
  // Slot -1 used as an index would hit the word just before the flags. The value 0x77 stands there
  // as a sentinel and must survive the send.
  plant32(kChatRecipientFlags - 4, 0x77);
  send_line("x");
  // With no local slot all four named slots are recipients. Six players are more than these and
  // the sender, so each gets a message of his own.
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_EQ(ctx.read32(kChatRecipientFlags - 4), 0x77u);
}

TEST_F(NetworkChatTest, AFifthSlotTouchesNoRecipientsNumber) {
  // Slot 4 has no recipient flag: the word after the four is slot 0's number.
  session_players = 5;
  names = {"Ann", "Bob", "Cid", "Dee", "Eve"};
  local_slot = 4;
  call(ResetNetworkChat);
  // The flag address for slot 4 is kChatRecipientFlags + 16, which is this word. Sending clears
  // the local slot's flag and a leaving player's line clears that slot's flag, so both paths are
  // tried against the 7.
  plant32(kChatRecipientNumbers, 7);
  key(kKeyDown, 26);
  key(kKeyDown, 20);
  typed = "hi";
  key(kChar, 13);
  EXPECT_EQ(ctx.read32(kChatRecipientNumbers), 7u);
  call(ShowNetworkMessage2, 4u);
  EXPECT_EQ(ctx.read32(kChatRecipientNumbers), 7u);
}

TEST_F(NetworkChatTest, FunctionKeysAreKeysNotCharacters) {
  // A character whose own code is a function key's chooses nobody.
  stand_in(MapCharToEditCode, [](recomp::GuestContext& c, int32_t, uint32_t, uint32_t out) {
    c.write8(out, 'a');
    return 1;
  });
  key(kKeyDown, 26);
  const std::vector<uint32_t> before = flags();
  // The raw codes 19 and 22 match F5 and F8 but come as characters, which map to a letter here.
  // The handler has to go by the message kind before it compares codes.
  key(kChar, 19);
  key(kChar, 22);
  EXPECT_EQ(flags(), before);
  key(kKeyDown, 19);  // F5: recipient 1 = slot 1
  EXPECT_NE(flags(), before);
  EXPECT_EQ(flags()[1], before[1] == 0 ? 1u : 0u);
}

TEST_F(NetworkChatTest, AnEmptyLineClosesTheChatWithoutSending) {
  // Code 13 ends the edit with an empty text, so the input closes, but nothing is sent and no line
  // is pushed.
  send_line("");
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(text_at(chat_line(0)), "");
  EXPECT_EQ(ctx.read32(kChatInputActive), 0u);
}

TEST_F(NetworkChatTest, AnOutPlayersLinesCarryTheFlagAndThePrefix) {
  ctx.write32(kLocalPlayerOut, 1);
  bank = 1;
  send_line("gg");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes[kNetChatOut], 1);
  EXPECT_EQ(text_at(chat_line(0)), "B3.195Ann: gg");
  // The prefix B3.195 comes from another bank than the one selected, and the selection must be 1
  // again afterwards.
  EXPECT_EQ(bank, 1);
}

// The newest line is at index 0 and older ones move up. After four messages line0 is gone, and
// line1 sits at index 2 still with slot 1's colour 12.
TEST_F(NetworkChatTest, NewLinesPushTheOldestOutWithTheirColours) {
  for (uint32_t s : {0u, 1u, 2u, 3u}) {
    plant_cstr(kTurnsScratch, "line" + std::to_string(s));
    call(ShowNetworkMessage, kTurnsScratch, s, 0, texts::kEmptyText);
  }
  EXPECT_EQ(text_at(chat_line(0)), "Dee: line3");
  EXPECT_EQ(text_at(chat_line(1)), "Cid: line2");
  EXPECT_EQ(text_at(chat_line(2)), "Bob: line1");
  EXPECT_EQ(ctx.read32(chat_line(2) + kChatLineColour), 12u);
}

TEST_F(NetworkChatTest, AReceivedLineIsReadWithinItsFieldsAndCut) {
  // A peer's text fills its 512 bytes and its marks their 8, none ended.
  plant_bytes(kTurnsScratch, std::vector<uint8_t>(kChatTextSize, 'x'));
  plant_bytes(kTurnsScratch + kChatTextSize, std::vector<uint8_t>(64, 'm'));
  names[1] = std::string(200, 'n');
  call(ShowNetworkMessage, kTurnsScratch, 1u, 0, kTurnsScratch + kChatTextSize);
  const std::string line = text_at(chat_line(0), 2000);
  // The parts add up to the limit: 200 letters of name, 10 characters of marks with brackets and
  // colon, one space and 300 of the 512 text bytes make 511, plus the ending zero.
  EXPECT_EQ(line.size(), 511u);
  // Only seven of the 64 planted letters show, so reading stopped at the marks field although no
  // zero ended it there.
  EXPECT_EQ(line.substr(200, 10), "[mmmmmmm]:");
  EXPECT_EQ(ctx.read32(chat_line(0) + kChatLineColour), 12u);  // the colour word is intact
}

TEST_F(NetworkChatTest, ASlotOutsideTheFourLooksUpNoPlayer) {
  names.push_back("Eve");
  plant_cstr(kTurnsScratch, "hi");
  call(ShowNetworkMessage, kTurnsScratch, 4u, 0, texts::kEmptyText);
  call(ShowNetworkMessage2, 4u);
  call(ShowNetworkMessage2, 0xffffu);
  EXPECT_TRUE(player_lookups.empty());
  // Index 1 holds the line for the first ShowNetworkMessage2 call. Slot 4 has a name but no player
  // to take a colour from, so the code is 0.
  EXPECT_EQ(ctx.read32(chat_line(1) + kChatLineColour), 0u);
  EXPECT_EQ(text_at(chat_line(2)), "Eve: hi");
}

TEST_F(NetworkChatTest, APlayerLeftLineDeselectsTheSlot) {
  call(ShowNetworkMessage2, 3u);
  EXPECT_EQ(text_at(chat_line(0)), "Dee B3.192");
  // The slot is deselected along with the notice, so later lines are no longer addressed to a
  // player who has gone.
  EXPECT_EQ(flags(), (std::vector<uint32_t>{0, 1, 1, 0}));
}

TEST_F(NetworkChatTest, ColoursFollowTheTableAndOtherCodesAreWhite) {
  // The table's entries name the bodies red, blue, yellow, white by their place in the code.
  plant_dwords(kChatColourTable, {0x480d30, 0x480d40, 0x480d10, 0x480d20});
  const struct {
    int32_t code;
    uint32_t r, g, b;
  } cases[] = {{1, 255, 255, 48}, {2, 255, 255, 255}, {3, 255, 48, 48}, {4, 128, 144, 255}, {0, 255, 255, 255},
               {9, 255, 255, 255}, {5, 255, 255, 255}, {-1, 255, 255, 255}};
  for (const auto& c : cases) {
    call(SetChatColour, c.code);
    EXPECT_EQ(ctx.read32(kChatColour), c.r) << c.code;
    EXPECT_EQ(ctx.read32(kChatColour + 4), c.g) << c.code;
    EXPECT_EQ(ctx.read32(kChatColour + 8), c.b) << c.code;
  }
}

TEST_F(NetworkChatTest, TheFixedPlacesDrawTheChatAtTheirCorners) {
  std::vector<std::pair<int32_t, int32_t>> places;
  stand_in(DrawChatLines, [&](recomp::GuestContext&, int32_t x, int32_t y) { places.push_back({x, y}); });
  call(DrawGameChatLines);
  call(DrawPrepChatLinesUpper);
  call(DrawPrepChatLinesLower);
  EXPECT_EQ(places, (std::vector<std::pair<int32_t, int32_t>>{{64, 370}, {67, 360}, {64, 430}}));
}

TEST_F(NetworkChatTest, DrawingShowsLabelsAndTheTypedLineWhileTyping) {
  struct Drawn {
    std::string text;
    int32_t x, y;
    uint32_t colour;
  };
  std::vector<Drawn> drawn;
  stand_in(DrawFontText, [&](recomp::GuestContext&, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t,
                             uint32_t colour, uint32_t, uint32_t, uint32_t, int32_t) {
    drawn.push_back({text_at(text), x, y, colour});
    return 1;
  });
  plant_cstr(chat_line(0), "one");
  plant_cstr(chat_line(1), "two");
  call(DrawGameChatLines);
  // All three lines are drawn, the empty one too. Lines are 16 apart going upwards, so index 1 is
  // at 370 - 16 = 354.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[1].text, "two");
  EXPECT_EQ(drawn[1].y, 354);
  EXPECT_EQ(drawn[0].colour, 0xffffu);

  drawn.clear();
  key(kKeyDown, 26);
  key(kKeyDown, 20);  // recipient 2 deselected: grey
  // Player 0 gives colour code 1, and the fixture's table leads that to red.
  stand_in(GetPlayerOfNetSlot, [](recomp::GuestContext&, uint32_t) { return 0; });  // colour code 1: red
  call(DrawChatLines, 10, 100);
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(drawn[0].text, "F5");
  // The screen colour packs 5, 6 and 5 bits: 255, 48, 48 becomes 31, 12 and 6, or 0xf986. The grey
  // of a deselected label is 100 in each part, or 0x632c.
  EXPECT_EQ(drawn[0].colour, (255u >> 3) << 11 | (48u >> 2) << 5 | (48u >> 3)) << "a chosen recipient in its colour";
  EXPECT_EQ(drawn[1].text, "F6");
  // Labels are 12 apart from x = 10, and the typed line starts 50 to the right of it.
  EXPECT_EQ(drawn[1].x, 22);
  EXPECT_EQ(drawn[1].colour, (100u >> 3) << 11 | (100u >> 2) << 5 | (100u >> 3));
  EXPECT_EQ(drawn[3].text, "_");
  EXPECT_EQ(drawn[3].x, 60);
  EXPECT_EQ(drawn[4].text, "two");
}

TEST_F(NetworkChatTest, ResetsClearWhatTheyShould) {
  send_line("x");
  ctx.write32(kReplaySoundMuted, 1);
  ctx.write32(kNetGameEnded, 1);
  // Clears texts, colours and the ended flag and puts the default notice back, but must leave the
  // sound's mute flag as it was.
  call(ClearChatLines);
  EXPECT_EQ(text_at(chat_line(0)), "");
  EXPECT_EQ(ctx.read32(chat_line(0) + kChatLineColour), 0u);
  EXPECT_EQ(text_at(kNetNoticeText), "NOTICE");
  EXPECT_EQ(ctx.read32(kNetGameEnded), 0u);
  EXPECT_EQ(ctx.read32(kReplaySoundMuted), 1u);

  send_line("y");
  call(ResetChatInput);
  EXPECT_EQ(text_at(chat_line(0)), "");
  EXPECT_EQ(ctx.read32(chat_line(0) + kChatLineColour), 11u);  // colour codes stay
}

TEST_F(NetworkChatTest, TheNoticeTextGoesInAndOutBounded) {
  // 700 bytes exceed the notice's room and have no zero at 512, so the copy must stop by itself
  // after 511 characters.
  plant_bytes(kTurnsScratch, std::vector<uint8_t>(700, 'z'));
  call(FormatNetMessageB, kTurnsScratch);
  EXPECT_EQ(text_at(kNetNoticeText, 2000).size(), 511u);
  // The target lies 0x1000 further on, clear of the 700 source bytes.
  call(FormatNetMessageA, kTurnsScratch + 0x1000);
  EXPECT_EQ(text_at(kTurnsScratch + 0x1000, 2000), text_at(kNetNoticeText));
}

}  // namespace
}  // namespace game::exe::test
