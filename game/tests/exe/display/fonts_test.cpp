// The bitmap fonts on a small synthetic font (a few single-byte glyphs, one
// two-byte glyph behind the real glyph map) drawn through the real blitter
// and pixel routine into a guest bitmap, compared pixel by pixel; the slot
// table's checks, loading and freeing against the memory block table, and
// the glyph cache.
#include "exe/display/fonts.h"

#include <cstdint>
#include <string>
#include <vector>

#include "exe/display/blitter.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/display/glyph_map.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/process.h"
#include "shell/shell_test.h"
#include "little_endian.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kFontDest = 0x08100000u;
constexpr uint32_t kOtherFontDest = 0x08180000u;
constexpr uint32_t kTextAt = 0x08200000u;
constexpr uint32_t kFontName = 0x08210000u;
constexpr uint32_t kPen = 0x08220000u;

// The destination: 32 x 16 pixels, rows kFontDestPitch bytes apart (more than a row
// needs, so a wrong pitch shows).
constexpr int32_t kFontDestWidth = 32;
constexpr int32_t kFontDestHeight = 16;
constexpr int32_t kFontDestPitch = 40;
constexpr char kUntouchedCell = '.';
// At 8 bits per pixel colour n writes the digit n, so a row reads as text.
constexpr uint32_t kGlyphColours[4] = {'1', '2', '3', '4'};

struct FontGlyph {
  int32_t width, height, origin_x, origin_y;
  std::vector<uint8_t> pixels;  // colour selectors, rows top to bottom
};

// The font: 'A' (frame 33), 'B' (frame 34) and code 255 (frame 223); every
// other frame is empty. Space width 4, spacing 1.
const FontGlyph kGlyphA{3, 4, 0, 3, {0, 1, 0, 1, 0, 1, 1, 2, 1, 3, 0, 4}};
const FontGlyph kGlyphB{2, 3, 1, 2, {1, 1, 2, 0, 1, 1}};
const FontGlyph kGlyph255{1, 2, 0, 1, {4, 4}};
constexpr int32_t kSpaceWidth = 4;
constexpr int32_t kSpacing = 1;
constexpr int32_t kGlyphLineHeight = 15;

// The picture file of the font: header, frame table at +32 (224 frames),
// pixels after it.
std::vector<uint8_t> font_file() {
  constexpr uint32_t kTable = 32, kFrames = 224;
  const uint32_t area = kTable + kPictureFrameSize * kFrames;
  std::vector<uint8_t> file(area, 0);
  auto put32 = [&](uint32_t at, int32_t v) { recomp::testkit::put_le32(file, at, static_cast<uint32_t>(v)); };
  put32(kPictureFrameCount, kFrames);
  put32(kPictureFrameTable, kTable);
  put32(kPicturePixelArea, static_cast<int32_t>(area));
  uint32_t offset = 0;
  for (auto [frame, glyph] : {std::pair{33u, &kGlyphA}, std::pair{34u, &kGlyphB}, std::pair{223u, &kGlyph255}}) {
    const uint32_t record = kTable + kPictureFrameSize * frame;
    put32(record + kFrameRecordWidth, glyph->width);
    put32(record + kFrameRecordHeight, glyph->height);
    put32(record + kFrameRecordPixels, static_cast<int32_t>(offset));
    put32(record + kFrameRecordOriginX, glyph->origin_x);
    put32(record + kFrameRecordOriginY, glyph->origin_y);
    file.insert(file.end(), glyph->pixels.begin(), glyph->pixels.end());
    offset += static_cast<uint32_t>(glyph->pixels.size());
  }
  return file;
}

// The two-byte glyph of code 0x8140: a 12 x 12 box. The low four bits of
// every second byte are set and must not be drawn.
constexpr uint8_t kBox[24] = {0xFF, 0xFF, 0x80, 0x1F, 0x80, 0x1F, 0x80, 0x1F, 0x80, 0x1F, 0x80, 0x1F,
                              0x80, 0x1F, 0x80, 0x1F, 0x80, 0x1F, 0x80, 0x1F, 0x80, 0x1F, 0xFF, 0xFF};

using GlyphGrid = std::vector<std::string>;

class FontsTest : public ShellTest {
 protected:
  FontsTest() {
    stand_in(GetDisplayParam, [this](GuestContext&, int32_t n) { return n == 2 ? bytes_per_pixel : 0; });
    stand_in(IsRgb565, [this](GuestContext&) { return layout; });
    stand_in(ReadFileToBlock, [this](GuestContext& c, uint32_t name, uint32_t block_out) {
      reads.push_back(guest_text(name));
      if (!file_readable) return 0;
      const std::vector<uint8_t> file = font_file();
      if (AllocMemBlock(c, block_out, static_cast<uint32_t>(file.size() + 1), kFontName) == 0) return 0;
      plant_bytes(c.read32(memory_block_entry(c.read_i32(block_out)) + kBlockData), file);
      return 1;
    });
    plant_cstr(kDoubleByteLanguageName, "jpn");
    plant_cstr(kLanguageName, "eng");
    // The glyph map: segment 0 of the symbols starts at 0x8140 with index 0.
    plant16(kSymbolSegments + kSegmentFirstCode, 0x8140);
    plant16(kSymbolSegments + kSegmentFirstIndex, 0);
    plant_bytes(kSymbolGlyphs, std::vector<uint8_t>(std::begin(kBox), std::end(kBox)));
    plant_bytes(kSymbolGlyphs + sizeof kBox, {0xFF, 0xFF});  // the next glyph's first row: never drawn
    plant_cstr(kFontName, "font.pic");

    call(InitFontSlots);
    slot = load();
    set_clip(0, 0, kFontDestWidth, kFontDestHeight);
    call(SetFontTarget, slot, kFontDest, kFontDestPitch);
  }

  // Loads the font into the first free slot; its number, or -1.
  int32_t load() {
    plant32(kWord, 0xA5A5A5A5u);
    if (call(LoadFont, kWord, kFontName, kGlyphLineHeight, kSpaceWidth, kSpacing) == 0) return -1;
    return ctx.read_i32(kWord);
  }

  void set_clip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    call(SetClipRectEdges, left, top, right, bottom);
  }

  // Clears the destination and draws `text` (raw bytes) at (x, y).
  int32_t draw(std::string_view text, int32_t x, int32_t y, int32_t alignment = 0) {
    recomp::guest_fill(ctx, kFontDest - 64, static_cast<uint8_t>(kUntouchedCell), kFontDestPitch * kFontDestHeight * bytes_per_pixel + 128);
    plant_cstr(kTextAt, text);
    return call(DrawFontText, slot, kTextAt, x, y, 0xDEADu, kGlyphColours[0], kGlyphColours[1], kGlyphColours[2], kGlyphColours[3],
                alignment);
  }

  // The 8-bit destination, row by row; the bytes past each row and around the
  // bitmap must be untouched.
  GlyphGrid grid() {
    GlyphGrid g;
    for (int32_t y = 0; y < kFontDestHeight; ++y) {
      std::string row;
      for (int32_t x = 0; x < kFontDestPitch; ++x) {
        const char v = static_cast<char>(ctx.read8(kFontDest + static_cast<uint32_t>(y * kFontDestPitch + x)));
        if (x < kFontDestWidth)
          row += v;
        else
          EXPECT_EQ(v, kUntouchedCell) << "past row " << y;
      }
      g.push_back(row);
    }
    for (uint32_t k = 1; k <= 64; ++k) {
      EXPECT_EQ(ctx.read8(kFontDest - k), static_cast<uint8_t>(kUntouchedCell));
      EXPECT_EQ(ctx.read8(kFontDest + kFontDestPitch * kFontDestHeight - 1 + k), static_cast<uint8_t>(kUntouchedCell));
    }
    return g;
  }

  // A grid with `drawn` rows placed from row `top` (each padded to the full
  // width), the rest untouched.
  static GlyphGrid picture(int32_t top, const GlyphGrid& drawn) {
    GlyphGrid g(kFontDestHeight, std::string(kFontDestWidth, kUntouchedCell));
    for (size_t r = 0; r < drawn.size(); ++r)
      g[static_cast<size_t>(top) + r] = drawn[r] + std::string(kFontDestWidth - drawn[r].size(), kUntouchedCell);
    return g;
  }

  int32_t measure(std::string_view text) {
    plant_cstr(kTextAt, text);
    plant32(kOtherWord, 0xA5A5A5A5u);
    EXPECT_EQ(call(MeasureFontText, slot, kTextAt, kOtherWord), 1);
    return ctx.read_i32(kOtherWord);
  }

  void two_byte_language() { plant_cstr(kLanguageName, "jpn"); }

  int32_t slot = -1;
  int32_t bytes_per_pixel = 1;
  int32_t layout = 0;
  bool file_readable = true;
  std::vector<std::string> reads;
};

const GlyphGrid kEmpty(kFontDestHeight, std::string(kFontDestWidth, '.'));

TEST_F(FontsTest, DrawsGlyphsAtTheirOriginsInTheirColours) {
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(draw("AB", 2, 5), 1);
  // A at pen 2, rows 2..5; B at pen 2 + 3 + 1, one column left of it, rows 3..5.
  EXPECT_EQ(grid(), picture(2, {"...1",
                                "..1.111",
                                "..1212",
                                "..3.411"}));

  // The space advances 4 + 1; code 255 is frame 223.
  EXPECT_EQ(draw("A B\xff", 2, 5), 1);
  EXPECT_EQ(grid(), picture(2, {"...1",
                                "..1.1.....11",
                                "..121.....2...4",
                                "..3.4.....11..4"}));
}

TEST_F(FontsTest, AlignsOnTheTextsOwnMeasure) {
  // "AB" is 4 + 3 wide. Centred on 10: the start moves left by 7 / 2 = 3.
  draw("AB", 10, 5, 1);
  GlyphGrid centred = grid();
  draw("AB", 7, 5, 0);
  EXPECT_EQ(centred, grid());
  // Right-aligned on 20: the text ends there.
  draw("AB", 20, 5, 2);
  GlyphGrid right = grid();
  draw("AB", 13, 5, 0);
  EXPECT_EQ(right, grid());
  // Any other alignment draws from x.
  draw("AB", 13, 5, 7);
  EXPECT_EQ(right, grid());

  // A lone space draws nothing; its measure is 4 + 1, so " A" right-aligned
  // on 20 puts A at 20 - 9 + 5.
  EXPECT_EQ(draw(" ", 20, 5, 2), 1);
  EXPECT_EQ(grid(), kEmpty);
  draw(" A", 20, 5, 2);
  GlyphGrid spaced = grid();
  draw("A", 16, 5);
  EXPECT_EQ(spaced, grid());

  // A carriage return is neither drawn nor moves the pen, yet the alignment
  // measure counts its spacing: "A\rB" ends at 20 - 1.
  draw("A\rB", 20, 5, 2);
  GlyphGrid with_return = grid();
  draw("AB", 12, 5);
  EXPECT_EQ(with_return, grid());

  // An empty text draws nothing and succeeds.
  EXPECT_EQ(draw("", 5, 5, 1), 1);
  EXPECT_EQ(grid(), kEmpty);
}

TEST_F(FontsTest, MeasuresAndAdvances) {
  EXPECT_EQ(measure("A B"), 4 + 5 + 3);
  EXPECT_EQ(measure("A\rB"), 4 + 3);  // control characters count nothing here
  EXPECT_EQ(measure(""), 0);
  EXPECT_EQ(measure("\xff"), 2);
  EXPECT_EQ(measure("~"), kSpacing);  // an empty frame: the spacing alone

  const struct {
    uint32_t character;
    int32_t width;
  } widths[] = {{'A', 4}, {' ', 5}, {13, 0}, {31, 0}, {0xFF, 2}, {0x141, 4}, {0x120, 5}};
  for (const auto& w : widths) EXPECT_EQ(call(GetGlyphWidth, slot, w.character), w.width) << w.character;

  // DrawGlyph keeps the caller's pen.
  for (const auto& [character, advance] : {std::pair{'A', 4}, std::pair{' ', 5}, std::pair{'\r', 0}}) {
    plant32(kPen, 3);
    call(DrawGlyph, kPen, 5, slot, static_cast<uint32_t>(character), kGlyphColours[0], kGlyphColours[1], kGlyphColours[2],
         kGlyphColours[3]);
    EXPECT_EQ(ctx.read_i32(kPen), 3 + advance) << character;
  }
  EXPECT_EQ(call(GetDoubleByteGlyphWidth), 12);
  EXPECT_EQ(call(GetFontLineHeight, slot), kGlyphLineHeight);
  two_byte_language();
  EXPECT_EQ(call(GetFontLineHeight, slot), 12);
}

TEST_F(FontsTest, TwoByteCharactersInTheTwoByteLanguage) {
  // Outside it the pair is two single-byte characters with empty frames.
  EXPECT_EQ(measure("A\x81\x40"
                    "B"),
            4 + 1 + 1 + 3);

  two_byte_language();
  EXPECT_EQ(measure("A\x81\x40"
                    "B"),
            4 + 12 + 3);
  EXPECT_EQ(draw("A\x81\x40" "B", 2, 11), 1);
  // A at 2; the box in colour 1 only from pen 6, rows 1..12; B at 18 - 1.
  EXPECT_EQ(grid(), picture(1, {"......111111111111",
                                "......1..........1",
                                "......1..........1",
                                "......1..........1",
                                "......1..........1",
                                "......1..........1",
                                "......1..........1",
                                "...1..1..........1",
                                "..1.1.1..........11",
                                "..121.1..........2",
                                "..3.4.1..........11",
                                "......111111111111"}));

  // A pair the map does not know: its first byte is drawn as a single-byte
  // character (an empty frame: the spacing) and the walk goes on at its
  // second byte.
  EXPECT_EQ(measure("\x85"
                    "A"),
            1 + 4);
  draw("\x85"
       "A",
       2, 5);
  GlyphGrid unknown = grid();
  draw("A", 3, 5);
  EXPECT_EQ(unknown, grid());

  // The alignment measures a pair as the glyph's 12: right-aligned on 26,
  // "A" and the box start at 26 - 16.
  draw("A\x81\x40", 26, 11, 2);
  GlyphGrid right = grid();
  draw("A\x81\x40", 10, 11);
  EXPECT_EQ(right, grid());
}

TEST_F(FontsTest, TwoByteGlyphsClipWithEveryEdgeExclusive) {
  two_byte_language();
  // The box spans columns 6..17 and rows 1..12; the clip's left column and
  // top row are its own, so only its right column and bottom row remain.
  set_clip(6, 1, kFontDestWidth, kFontDestHeight);
  draw("\x81\x40", 6, 11);
  GlyphGrid expected = picture(2, {});
  for (size_t r = 2; r <= 11; ++r) expected[r][17] = '1';
  expected[12] = std::string(7, '.') + std::string(11, '1') + std::string(kFontDestWidth - 18, '.');
  EXPECT_EQ(grid(), expected);

  // One pixel wider on each side: the whole box.
  set_clip(5, 0, 18, 13);
  draw("\x81\x40", 6, 11);
  GlyphGrid box = grid();
  set_clip(0, 0, kFontDestWidth, kFontDestHeight);
  draw("\x81\x40", 6, 11);
  EXPECT_EQ(box, grid());
  EXPECT_EQ(box[1].substr(6, 12), std::string(12, '1'));

  // The right column and the bottom row of the clip are outside too.
  set_clip(0, 0, 17, 12);
  draw("\x81\x40", 6, 11);
  GlyphGrid cut = box;
  for (size_t r = 0; r < cut.size(); ++r) cut[r][17] = kUntouchedCell;
  cut[12] = std::string(kFontDestWidth, kUntouchedCell);
  EXPECT_EQ(grid(), cut);
}

TEST_F(FontsTest, SixteenBitTargets) {
  bytes_per_pixel = 2;
  plant8(kDisplayBytesPerPixel, 2);
  two_byte_language();
  for (auto [format, red] : {std::pair{kLayout565, uint16_t{0xF800}}, std::pair{kLayout555, uint16_t{0x7C00}}}) {
    layout = format;
    recomp::guest_fill(ctx, kOtherFontDest, 0xEE, 2 * kFontDestPitch * kFontDestHeight);
    call(SetFontTarget, slot, kOtherFontDest, 2 * kFontDestPitch);
    plant_cstr(kTextAt, "A\x81\x40");
    EXPECT_EQ(call(DrawFontText, slot, kTextAt, 0, 11, 0u, 0xF800u, 0x07E0u, 0u, 0u, 0), 1);
    auto pixel = [&](int32_t x, int32_t y) { return ctx.read16(kOtherFontDest + static_cast<uint32_t>(y * 2 * kFontDestPitch + 2 * x)); };
    EXPECT_EQ(pixel(1, 8), red);     // A's top pixel, colour 1
    EXPECT_EQ(pixel(0, 11), 0xEEEE);  // colour 3 is not drawn at 16 bits
    EXPECT_EQ(pixel(4, 1), red);     // the box's corner
    EXPECT_EQ(pixel(15, 1), red);
    EXPECT_EQ(pixel(16, 1), 0xEEEE);
  }
}

// A lead byte right before the terminator: even a map that takes every pair
// must not make the walk step over the end of the text.
TEST_F(FontsTest, TextWalksStopAtTheTerminator) {
  two_byte_language();
  std::vector<uint32_t> codes;
  stand_in(MapDoubleByteGlyph, [&](GuestContext& c, uint32_t code, uint32_t out) {
    codes.push_back(code);
    c.write32(out, kSymbolGlyphs);
    return 1;
  });
  plant_bytes(kTextAt, {0x88, 0, 'B', 0});
  plant32(kOtherWord, 0);
  EXPECT_EQ(call(MeasureFontText, slot, kTextAt, kOtherWord), 1);
  EXPECT_EQ(ctx.read_i32(kOtherWord), 1);  // 0x88 alone, an empty frame: the spacing
  EXPECT_EQ(measure("A\x88"), 12);           // a pair before the terminator is one character
  EXPECT_EQ(draw(std::string_view("\x88\0B", 3), 2, 5, 2), 1);
  EXPECT_EQ(grid(), kEmpty);  // nothing of B
  for (uint32_t code : codes) EXPECT_NE(code & 0xFF, 0u) << std::hex << code;
}

TEST_F(FontsTest, SlotsAreCheckedWhereTheyMustBe) {
  plant_cstr(kTextAt, "A");
  for (int32_t bad : {-1, 11, 1 /* free */}) {
    EXPECT_EQ(call(SetFontTarget, bad, kOtherFontDest, 7), 0) << bad;
    EXPECT_EQ(call(DrawFontText, bad, kTextAt, 2, 5, 0u, 1u, 2u, 3u, 4u, 0), 0) << bad;
    plant32(kOtherWord, 0xA5A5A5A5u);
    EXPECT_EQ(call(MeasureFontText, bad, kTextAt, kOtherWord), 0) << bad;
    EXPECT_EQ(ctx.read32(kOtherWord), 0xA5A5A5A5u);
    EXPECT_EQ(call(FreeFont, bad), 0) << bad;
  }
  EXPECT_EQ(ctx.read32(font_slot(1) + kFontTargetBase), 0u);
  EXPECT_EQ(draw(std::string_view{}, 2, 5), 1);  // an empty text is still drawn
  EXPECT_EQ(call(DrawFontText, slot, 0u, 2, 5, 0u, 1u, 2u, 3u, 4u, 0), 0);

  // DrawGlyph refuses only slot -1, and then leaves the pen alone.
  plant32(kPen, 3);
  call(DrawGlyph, kPen, 5, -1, uint32_t{'A'}, 1u, 2u, 3u, 4u);
  EXPECT_EQ(ctx.read_i32(kPen), 3);

  EXPECT_EQ(call(SetFontTarget, slot, kOtherFontDest, 77), 1);
  EXPECT_EQ(ctx.read32(font_slot(slot) + kFontTargetBase), kOtherFontDest);
  EXPECT_EQ(ctx.read_i32(font_slot(slot) + kFontTargetPitch), 77);
}

TEST_F(FontsTest, LoadTakesTheFirstFreeSlotAndFreeReleasesItsBlock) {
  EXPECT_EQ(reads, std::vector<std::string>{"font.pic"});
  const uint32_t record = font_slot(slot);
  EXPECT_EQ(ctx.read32(record + kFontInUse), 1u);
  EXPECT_EQ(ctx.read_i32(record + kFontLineHeight), kGlyphLineHeight);
  EXPECT_EQ(ctx.read_i32(record + kFontSpaceWidth), kSpaceWidth);
  EXPECT_EQ(ctx.read_i32(record + kFontSpacing), kSpacing);
  const int32_t block = ctx.read_i32(record + kFontBlock);
  EXPECT_EQ(ctx.read32(memory_block_entry(block) + kBlockInUse), 1u);

  for (int32_t s = 1; s < kFontSlotCount; ++s) ASSERT_EQ(load(), s);
  EXPECT_EQ(blocks_in_use(), kFontSlotCount);
  // All eleven in use: 0, and the out-word is not written, whatever the
  // word behind the table holds.
  plant32(font_slot(kFontSlotCount) + kFontInUse, 1);
  EXPECT_EQ(load(), -1);
  plant32(font_slot(kFontSlotCount) + kFontInUse, 0);
  EXPECT_EQ(ctx.read32(kWord), 0xA5A5A5A5u);

  // Slot 3 freed: the next load takes it although 4 and up are not the issue.
  ASSERT_EQ(call(FreeFont, 3), 1);
  EXPECT_EQ(blocks_in_use(), kFontSlotCount - 1);
  EXPECT_EQ(call(FreeFont, 3), 0);  // already free
  ASSERT_EQ(call(FreeFont, 7), 1);
  EXPECT_EQ(load(), 3);

  // Start-up clears the in-use words only.
  ctx.write32(font_slot(5) + kFontTargetBase, kOtherFontDest);
  call(InitFontSlots);
  for (int32_t s = 0; s < kFontSlotCount; ++s) EXPECT_EQ(ctx.read32(font_slot(s) + kFontInUse), 0u);
  EXPECT_EQ(ctx.read32(font_slot(5) + kFontTargetBase), kOtherFontDest);
  EXPECT_EQ(ctx.read32(font_slot(5) + kFontSpacing), static_cast<uint32_t>(kSpacing));
}

// A slot whose file could not be read stays in use, but must not keep the
// block of the font it held before: that block may belong to someone else.
TEST_F(FontsTest, AFailedLoadKeepsNoStaleBlock) {
  take_freed_blocks_at_once();  // the freed block's index goes to the next block at once
  const int32_t old_block = ctx.read_i32(font_slot(slot) + kFontBlock);
  ASSERT_EQ(call(FreeFont, slot), 1);
  plant32(kOtherWord, 0xFFFFFFFFu);
  ASSERT_EQ(AllocMemBlock(ctx, kOtherWord, 16, kFontName), 1);
  ASSERT_EQ(ctx.read_i32(kOtherWord), old_block);  // someone else has it now

  file_readable = false;
  EXPECT_EQ(load(), -1);
  EXPECT_EQ(ctx.read32(kWord), static_cast<uint32_t>(slot));  // the slot was written
  EXPECT_EQ(ctx.read32(font_slot(slot) + kFontInUse), 1u);
  EXPECT_NE(ctx.read_i32(font_slot(slot) + kFontBlock), old_block);

  // Drawing with it draws nothing, even with the lowest page holding
  // something a glyph read through no picture set would take; a glyph
  // still moves the pen by the spacing. Freeing it frees the slot, not the block.
  recomp::guest_fill(ctx, 0, 0x07, 0x1000);
  EXPECT_EQ(draw("AB", 2, 5), 1);
  EXPECT_EQ(grid(), kEmpty);
  plant32(kPen, 3);
  call(DrawGlyph, kPen, 5, slot, uint32_t{'A'}, 1u, 2u, 3u, 4u);
  EXPECT_EQ(ctx.read_i32(kPen), 3 + kSpacing);
  plant32(kOtherWord, 0xA5A5A5A5u);
  plant_cstr(kTextAt, "AB");
  EXPECT_EQ(call(MeasureFontText, slot, kTextAt, kOtherWord), 1);
  EXPECT_EQ(ctx.read_i32(kOtherWord), 2 * kSpacing);
  recomp::guest_fill(ctx, 0, 0, 0x1000);
  EXPECT_EQ(call(FreeFont, slot), 0);
  EXPECT_EQ(ctx.read32(font_slot(slot) + kFontInUse), 0u);
  EXPECT_EQ(ctx.read32(memory_block_entry(old_block) + kBlockInUse), 1u);
  EXPECT_EQ(blocks_in_use(), 1);
}

// A block freed behind the font's back holds no glyphs any more.
TEST_F(FontsTest, ABlockFreedBehindTheFontsBackDrawsNothing) {
  take_freed_blocks_at_once();  // the entry reads free, not held back in use
  const int32_t block = ctx.read_i32(font_slot(slot) + kFontBlock);
  ASSERT_EQ(call(FreeMemBlock, block), 1);
  recomp::guest_fill(ctx, 0, 0x07, 0x1000);  // what a glyph read through no set would take
  EXPECT_EQ(draw("AB", 2, 5), 1);
  EXPECT_EQ(grid(), kEmpty);
  plant32(kPen, 3);
  call(DrawGlyph, kPen, 5, slot, uint32_t{'A'}, 1u, 2u, 3u, 4u);
  EXPECT_EQ(ctx.read_i32(kPen), 3 + kSpacing);
  recomp::guest_fill(ctx, 0, 0, 0x1000);
}

TEST_F(FontsTest, StandardFonts) {
  std::vector<std::pair<uint32_t, std::string>> paths;
  stand_in(BuildDataPath, [&](GuestContext& c, uint32_t directory, uint32_t name) {
    paths.push_back({directory, guest_text(name)});
    plant_cstr(kThirdText, "data\\" + guest_text(name));
    return kThirdText;
  });
  plant_cstr(kGameFont0Name, "small.fnt");
  plant_cstr(kGameFont1Name, "large.fnt");
  EXPECT_EQ(call(GetFont, 2), -1);
  EXPECT_EQ(call(GetFont, -1), -1);

  reads.clear();
  EXPECT_EQ(call(LoadGameFonts), 1);
  EXPECT_EQ(paths, (std::vector<std::pair<uint32_t, std::string>>{{4, "small.fnt"}, {4, "large.fnt"}}));
  EXPECT_EQ(reads, (std::vector<std::string>{"data\\small.fnt", "data\\large.fnt"}));
  EXPECT_EQ(call(GetFont, 0), 1);  // slot 0 is the fixture's
  EXPECT_EQ(call(GetFont, 1), 2);
  for (int32_t s : {1, 2}) {
    EXPECT_EQ(ctx.read_i32(font_slot(s) + kFontLineHeight), 12);
    EXPECT_EQ(ctx.read_i32(font_slot(s) + kFontSpaceWidth), 4);
    EXPECT_EQ(ctx.read_i32(font_slot(s) + kFontSpacing), 1);
  }
  EXPECT_EQ(call(FreeGameFonts), 1);
  EXPECT_EQ(blocks_in_use(), 1);
  EXPECT_EQ(call(FreeGameFonts), 1);  // both already free: still 1

  // The first font failing: 0 without trying the second.
  file_readable = false;
  reads.clear();
  EXPECT_EQ(call(LoadGameFonts), 0);
  EXPECT_EQ(reads.size(), 1u);
}

TEST_F(FontsTest, TheGlyphCacheSweep) {
  constexpr uint32_t kFreeFake = 0x0BF00000u;
  plant32(kFreeSlot, kFreeFake);
  auto& free_fake = fake(kFreeFake);
  auto freed = [&] {
    std::vector<uint32_t> blocks;
    for (const auto& c : free_fake.calls()) blocks.push_back(c.arg(1));
    return blocks;
  };
  for (int32_t n = 0; n < kGlyphCacheCount; ++n) {
    plant32(glyph_cache_record(n) + kGlyphCacheInUse, 1);
    plant32(glyph_cache_record(n) + kGlyphCacheMemory, 0x1000u + static_cast<uint32_t>(n));
  }
  call(ResetGlyphCache);
  call(FreeGlyphCache);
  EXPECT_TRUE(freed().empty());

  for (int32_t n : {9, 2}) plant32(glyph_cache_record(n) + kGlyphCacheInUse, 1);
  call(FreeGlyphCache);
  EXPECT_EQ(freed(), (std::vector<uint32_t>{0x1002, 0x1009}));
  EXPECT_EQ(ctx.read32(glyph_cache_record(9) + kGlyphCacheInUse), 0u);
  // The records before and behind the table read like ones in use.
  for (int32_t n : {-1, kGlyphCacheCount}) {
    plant32(glyph_cache_record(n) + kGlyphCacheInUse, 1);
    plant32(glyph_cache_record(n) + kGlyphCacheMemory, 0x2000u);
  }
  for (int32_t bad : {-1, 11, 2}) EXPECT_EQ(call(FreeGlyphCacheSlot, bad), 0) << bad;
  EXPECT_EQ(freed().size(), 2u);
}

}  // namespace
}  // namespace game::exe::test
