// Text of the runtime's screens: the debug font and the game's bitmap fonts.
#include <gtest/gtest.h>

#include <limits>

#include "fake_window.h"
#include "video/bitmap_font.h"
#include "video/debug_font.h"

namespace recomp {
namespace {

using testkit::calls_starting;

Glyph glyph(std::vector<uint8_t> pixels, int32_t width, int32_t height, int32_t x_offset, int32_t y_offset) {
  return Glyph{std::move(pixels), width, height, x_offset, y_offset};
}

// A font with "A" (0x41) and "é" (0xE9), 2 pixels of spacing and a space of 3.
GameFont small_font() {
  GameFont f;
  f.glyphs.resize(256);
  f.glyphs[0x41] = glyph({0, 1, 1, 2, 0, 1}, 6, 1, 0, 0);
  f.glyphs[0xE9] = glyph({1, 1, 1, 1}, 2, 2, 0, 2);
  f.spacing = 2;
  f.space_width = 3;
  f.second_colour = {9, 8, 7};
  return f;
}

TEST(DialogText, DebugFontMeasuresEightPixelsACharacterAtItsScale) {
  EXPECT_EQ(text_width(DialogFont::debug(2), "Yes"), 48.0f);
  EXPECT_EQ(text_width(DialogFont::debug(1), "caf\xC3\xA9"), 32.0f);  // é is one character
  EXPECT_EQ(ascii_text("caf\xC3\xA9 \xE2\x82\xAC"), "caf? ?");        // é and the euro sign
  // Bytes that are no UTF-8 (Latin-1 é, a cut sequence) are one "?" each.
  EXPECT_EQ(ascii_text("caf\xE9!\xE2\x82"), "caf?!??");
  EXPECT_EQ(latin1_text("caf\xE9!\xC3"), "caf?!?");
}

TEST(DialogText, GameFontTakesLatin1AndSkipsMissingGlyphs) {
  const GameFont f = small_font();
  EXPECT_EQ(latin1_text("\xC3\xA9\xE2\x82\xAC"), "\xE9?");
  // A (2 + 6), space (2 + 3), é (2 + 2), Z without a glyph (nothing), the
  // euro sign turned to "?" without a glyph (nothing).
  EXPECT_EQ(text_width(DialogFont::of(f), "A \xC3\xA9Z\xE2\x82\xAC"), 17.0f);
}

TEST(DialogText, GlyphRowsBecomeRunsOfEqualPixels) {
  const GameFont f = small_font();
  EXPECT_EQ(bitmap_text_runs(f, "A", 0, 0),
            (std::vector<TextRun>{{1, 0, 2, 1}, {3, 0, 1, 2}, {5, 0, 1, 1}}));
  // A glyph 2 above the base line at 100 starts on row 98; the pen moved by
  // the space and the first letter.
  const std::vector<TextRun> runs = bitmap_text_runs(f, " \xE9", 10, 100);
  EXPECT_EQ(runs, (std::vector<TextRun>{{15, 98, 2, 1}, {15, 99, 2, 1}}));
  // A glyph of width 0 has rows of one pixel; a short last row is kept.
  GameFont thin;
  thin.glyphs.resize(128);
  thin.glyphs['|'] = glyph({1, 1, 2}, 0, 3, 0, 10);
  EXPECT_EQ(bitmap_text_runs(thin, "|", 0, 100),
            (std::vector<TextRun>{{0, 90, 1, 1}, {0, 91, 1, 1}, {0, 92, 1, 2}}));
  // A negative width (a damaged file's) is read as 0 for its rows, while the
  // pen still moves by it.
  thin.glyphs['/'] = glyph({1, 2}, -3, 2, 0, 0);
  EXPECT_EQ(bitmap_text_runs(thin, "/|", 10, 100),
            (std::vector<TextRun>{{10, 100, 1, 1}, {10, 101, 1, 2}, {7, 90, 1, 1}, {7, 91, 1, 1}, {7, 92, 1, 2}}));
}

// Offsets and spacing are whatever the font's file holds: positions beyond
// the 32-bit range stay at its ends, on the side they lie, rather than wrap
// round to the other.
TEST(DialogText, PositionsBeyondThe32BitRangeStayAtItsEnds) {
  constexpr int32_t kLow = std::numeric_limits<int32_t>::min(), kHigh = std::numeric_limits<int32_t>::max();
  GameFont odd;
  odd.glyphs.resize(128);
  odd.glyphs['a'] = glyph({1}, 1, 1, kLow, kLow);
  odd.glyphs['b'] = glyph({1}, 1, 1, 0, 0);
  odd.spacing = kHigh;
  EXPECT_EQ(bitmap_text_runs(odd, "a", 10, 100), (std::vector<TextRun>{{kHigh, kHigh, 1, 1}}));
  // The pen beyond the range after one letter of a spacing that large.
  EXPECT_EQ(bitmap_text_runs(odd, "bb", 10, 0), (std::vector<TextRun>{{10, 0, 1, 1}, {kHigh, 0, 1, 1}}));
  EXPECT_EQ(font_metrics(odd).descent, kHigh);
  EXPECT_EQ(text_width(DialogFont::of(odd), "bbb"), 3.0f * (static_cast<float>(kHigh) + 1.0f));
}

TEST(DialogText, MetricsComeFromThePresentGlyphs) {
  const FontMetrics m = font_metrics(small_font());
  EXPECT_EQ(m.ascent, 2);
  EXPECT_EQ(m.descent, 1);
  const FontMetrics none = font_metrics(GameFont{});
  EXPECT_EQ(none.ascent, 0);
  EXPECT_EQ(none.descent, 0);
}

TEST(DialogText, DrawingScalesTheDebugTextAndFillsGameFontRuns) {
  VideoState video;
  testkit::install_fake_sdl(video);
  draw_dialog_text(video, DialogFont::debug(2), 100, 40, "Quit\xC3\xA9", {1, 2, 3});
  EXPECT_EQ(testkit::fake_sdl().calls,
            (std::vector<std::string>{"color 1,2,3,255", "scale 2,2", "text 50,20 Quit?", "scale 1,1"}));

  testkit::fake_sdl().calls.clear();
  const GameFont f = small_font();
  // Top at 10.7: base line 10 + ascent 2; the second-colour run in the font's shade.
  draw_dialog_text(video, DialogFont::of(f), 4.9f, 10.7f, "A", {200, 100, 50});
  EXPECT_EQ(testkit::fake_sdl().calls,
            (std::vector<std::string>{"color 200,100,50,255", "fill 5,12,2,1", "color 9,8,7,255", "fill 7,12,1,1",
                                      "color 200,100,50,255", "fill 9,12,1,1"}));
}

TEST(DebugFont, EveryPrintableCharacterHasAGlyph) {
  for (uint32_t c = 33; c <= 126; ++c) {
    const auto& g = debug_glyph(c);
    bool any = false;
    for (uint8_t row : g) any |= row != 0;
    EXPECT_TRUE(any) << "character " << c;
    for (uint8_t row : g) EXPECT_EQ(row & 0x81, 0) << "character " << c << " leaves its border columns";
  }
  for (uint8_t row : debug_glyph(' ')) EXPECT_EQ(row, 0);
  // Spot checks at both ends of the table; anything else is "?".
  EXPECT_EQ(debug_glyph('!')[0], 0x10);
  EXPECT_EQ(debug_glyph('A')[0], 0x38);
  EXPECT_EQ(debug_glyph('A')[3], 0x7C);
  EXPECT_EQ(debug_glyph('~')[3], 0x54);
  EXPECT_EQ(debug_glyph(0xE9), debug_glyph('?'));
  EXPECT_EQ(debug_glyph(10), debug_glyph('?'));
}

}  // namespace
}  // namespace recomp
