// Message lines: formatting through the emulated lstrcpyA, lstrlenA and
// wvsprintfA behind their import slots, the lines moving down, and drawing
// through a stand-in of DrawFontText.
#include "exe/display/message_lines.h"

#include <string>
#include <vector>

#include "exe/display/fonts.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Guest addresses for the planted format string and its %s argument, kept apart so that a test can
// use both in one call. kAfterLines is the first byte behind the last line; a marker planted there
// shows whether a write ran over the end.
constexpr uint32_t kLineFormat = 0x08000000u;
constexpr uint32_t kArgText = 0x08001000u;
constexpr uint32_t kAfterLines = kMessageLines + kMessageLineSize * kMessageLineCount;

class MessageLinesTest : public recomp::testkit::GuestTest {
 protected:
  // The routines under test call lstrcpyA, lstrlenA and wvsprintfA through these slots, so the
  // slots have to be filled before the first call.
  MessageLinesTest() {
    plant32(kLstrcpyASlot, plant_import("kernel32.dll!lstrcpyA", recomp::kernel32_resolve("lstrcpyA")));
    plant32(kLstrlenASlot, plant_import("kernel32.dll!lstrlenA", recomp::kernel32_resolve("lstrlenA")));
    plant32(kWvsprintfASlot, plant_import("user32.dll!wvsprintfA", recomp::user32_resolve("wvsprintfA")));
    plant_cstr(texts::kEmptyText, "");
    // The text is copied out of guest memory while the call is running, so a record stays valid
    // when the line is overwritten later. The cap of 200 bytes is well above the 89 characters a
    // line shows.
    stand_in(DrawFontText, [this](GuestContext& c, int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t reserved,
                                  uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, int32_t alignment) {
      drawn.push_back(
          {slot, recomp::read_guest_bytes_until_nul(c, text, 200), x, y, reserved, c1, c2, c3, c4, alignment});
      return 1;
    });
  }

  // Reads up to 200 bytes instead of stopping at the line size, so a line that lost its terminator
  // shows up as text that is too long.
  std::string line(uint32_t k) { return recomp::read_guest_bytes_until_nul(ctx, message_line(k), 200); }
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (uint32_t k = 0; k < kShownMessageLines; ++k) out.push_back(line(k));
    return out;
  }
  void add(const std::string& text) { call(AddMessageLine, plant_cstr(kLineFormat, text)); }

  struct Drawn {
    int32_t slot;
    std::string text;
    int32_t x, y;
    uint32_t reserved, c1, c2, c3, c4;
    int32_t alignment;
  };
  std::vector<Drawn> drawn;
};

using Lines = std::vector<std::string>;

TEST_F(MessageLinesTest, ANewMessageMovesTheOthersDownAndTheOldestGoes) {
  call(ClearMessageLines);
  // Planted after ClearMessageLines, which writes all the lines including this one. Six messages
  // then go into five shown lines: "A" drops out, and the extra line must not receive it.
  plant_cstr(message_line(kExtraMessageLine), "extra");
  for (const char* text : {"A", "B", "C", "D", "E", "F"}) add(text);
  EXPECT_EQ(shown(), (Lines{"F", "E", "D", "C", "B"}));
  EXPECT_EQ(line(kExtraMessageLine), "extra");

  call(SetExtraMessageLine, plant_cstr(kLineFormat, "turn %d"), 12);
  EXPECT_EQ(line(kExtraMessageLine), "turn 12");
  EXPECT_EQ(shown(), (Lines{"F", "E", "D", "C", "B"})) << "the extra line moves nothing";
}

TEST_F(MessageLinesTest, MessagesStartWithTheLeadingTextAndAreCutToTheLine) {
  plant_cstr(texts::kEmptyText, "> ");
  call(AddMessageLine, plant_cstr(kLineFormat, "%s has %d units"), plant_cstr(kArgText, "Brann"), 7);
  EXPECT_EQ(line(0), "> Brann has 7 units");

  // 120 characters do not fit: the two of "> " and the first 87 of the message make the 89 that a
  // line keeps.
  const std::string long_text(120, 'x');
  add(long_text);
  EXPECT_EQ(line(0), "> " + long_text.substr(0, 87));
  EXPECT_EQ(line(1), "> Brann has 7 units");

  // A message far longer than the 256-byte buffer writes nothing past it.
  plant_bytes(kAfterLines, {0xAB});
  // Both %s read the same 900 characters, so the full message would be 1800 long. The stored line
  // is still "> " plus 87, the line before it moves down whole, and the marker behind the lines
  // stays 0xAB.
  call(AddMessageLine, plant_cstr(kLineFormat, "%s%s"), plant_cstr(kArgText, std::string(900, 'y')), kArgText);
  EXPECT_EQ(line(0), "> " + std::string(87, 'y'));
  EXPECT_EQ(line(1), "> " + long_text.substr(0, 87));
  EXPECT_EQ(ctx.read8(kAfterLines), 0xAB);

  call(SetExtraMessageLine, plant_cstr(kLineFormat, "%s"), plant_cstr(kArgText, std::string(300, 'z')));
  EXPECT_EQ(line(kExtraMessageLine), "> " + std::string(87, 'z'));
  EXPECT_EQ(ctx.read8(kAfterLines), 0xAB);
}

// The message is formatted in the routine's own frame: the caller's stack
// above it keeps what it holds.
TEST_F(MessageLinesTest, TheMessageIsFormattedBelowTheCallersStack) {
  // The stack grows downwards, so the 0x800 bytes from esp upwards belong to the caller. They are
  // filled with 0x5a before the calls and compared as a whole after the last one, which catches a
  // formatting buffer that runs upwards out of its frame.
  const uint32_t top = ctx.esp;
  const std::vector<uint8_t> pattern(0x800, 0x5a);
  plant_bytes(top, pattern);
  plant_cstr(texts::kEmptyText, "> ");
  call(AddMessageLine, plant_cstr(kLineFormat, "%s"), plant_cstr(kArgText, std::string(300, 'y')));
  // kArgText still holds the 300 characters planted for the call before, so the extra line is
  // tested with the same overlong message.
  call(SetExtraMessageLine, plant_cstr(kLineFormat, "%s"), kArgText);
  EXPECT_EQ(line(0), "> " + std::string(87, 'y'));
  EXPECT_EQ(line(kExtraMessageLine), "> " + std::string(87, 'y'));
  // A leading text longer than a message, and a long message behind it.
  plant_cstr(texts::kEmptyText, std::string(400, 'L'));
  call(AddMessageLine, plant_cstr(kLineFormat, "%s"), plant_cstr(kArgText, std::string(1000, 'y')));
  // The leading text of 400 characters fills all 89 places by itself, so nothing of the message
  // behind it is seen.
  EXPECT_EQ(line(0), std::string(89, 'L'));
  std::vector<uint8_t> after(0x800);
  recomp::copy_from_guest(ctx, after.data(), top, 0x800);
  EXPECT_EQ(after, pattern);
}

TEST_F(MessageLinesTest, ClearingPutsTheLeadingTextIntoAllSixLines) {
  for (uint32_t k = 0; k < kMessageLineCount; ++k) plant_cstr(message_line(k), "old");
  plant_bytes(kAfterLines, {0xAB});  // the word behind the lines is no line
  call(ClearMessageLines);
  EXPECT_EQ(ctx.read8(kAfterLines), 0xAB);
  for (uint32_t k = 0; k < kMessageLineCount; ++k) EXPECT_EQ(line(k), "") << k;

  plant_cstr(texts::kEmptyText, "* ");
  call(ClearMessageLines);
  for (uint32_t k = 0; k < kMessageLineCount; ++k) EXPECT_EQ(line(k), "* ") << k;

  // A leading text longer than a line fills each line and no more.
  plant_cstr(texts::kEmptyText, std::string(120, '*'));
  call(ClearMessageLines);
  for (uint32_t k = 0; k < kMessageLineCount; ++k) EXPECT_EQ(line(k), std::string(89, '*')) << k;
  EXPECT_EQ(ctx.read8(kAfterLines), 0xAB);
}

TEST_F(MessageLinesTest, TheOldestLineIsDrawnAtTheTop) {
  call(ClearMessageLines);
  for (const char* text : {"e", "d", "c", "b", "a"}) add(text);
  // The arguments are slot, x, y, the four values c1 to c4, and alignment. The reserved value is
  // not among them; DrawMessageLines supplies the 0 itself.
  call(DrawMessageLines, 3, 10, 300, 0x9CD3u, 0u, 7u, 8u, 2);
  ASSERT_EQ(drawn.size(), 5u);
  const char* texts[] = {"e", "d", "c", "b", "a"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drawn[i].text, texts[i]);
    // The first line is drawn one step of 10 below the y passed in: with 300, "e" lands at 310 and
    // "a" at 350.
    EXPECT_EQ(drawn[i].y, 310 + 10 * i);
    EXPECT_EQ(drawn[i].slot, 3);
    EXPECT_EQ(drawn[i].x, 10);
    EXPECT_EQ(drawn[i].reserved, 0u);
    EXPECT_EQ(drawn[i].c1, 0x9CD3u);
    EXPECT_EQ(drawn[i].c2, 0u);
    EXPECT_EQ(drawn[i].c3, 7u);
    EXPECT_EQ(drawn[i].c4, 8u);
    EXPECT_EQ(drawn[i].alignment, 2);
  }
}

}  // namespace
}  // namespace game::exe::test
