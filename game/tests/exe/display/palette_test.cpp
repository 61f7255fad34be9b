// The 16-bit colour tables, the 8-to-16-bit converters, the 5-6-5 packing
// and the palette remap.
#include "exe/display/palette.h"

#include <cstdint>
#include <vector>

#include "exe/display/display.h"
#include "exe/shell/memory_blocks.h"
#include "shell/shell_test.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kPaletteRecord = 0x08100000u;  // a palette record
constexpr uint32_t kTable = 0x08200000u;   // a 16-bit table
constexpr uint32_t kSrc = 0x08300000u;
constexpr uint32_t kDst = 0x08400000u;

struct PaletteRgb {
  uint8_t r, g, b;
};

class PaletteTest : public ShellTest {
 protected:
  PaletteTest() { plant_cstr(kPalette16BlockName, "palette16"); }

  void set_entry(uint32_t record, uint32_t i, PaletteRgb c) {
    plant_bytes(record + 4 + 4 * i, {c.r, c.g, c.b, 0x55});
  }
  // A record whose entries are all distinct: i -> (i, 255 - i, i / 2).
  void distinct_palette(uint32_t record) {
    plant32(record, 0x01000300);
    for (uint32_t i = 0; i < 256; ++i)
      set_entry(record, i, {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)});
  }
  // The table BuildPalette16 made.
  uint32_t built_table() { return ctx.read32(memory_block_entry(ctx.read_i32(kWord)) + kBlockData); }

  std::vector<uint16_t> words(uint32_t at, uint32_t n) {
    std::vector<uint16_t> out(n);
    for (uint32_t i = 0; i < n; ++i) out[i] = ctx.read16(at + 2 * i);
    return out;
  }
};

TEST_F(PaletteTest, BuildPalette16PacksEachFormat) {
  struct Case {
    PaletteRgb colour;
    uint16_t in565, in555;
  } cases[] = {
      {{255, 255, 255}, 0xFFFF, 0x7FFF},
      {{8, 4, 8}, 0x0821, 0x0401},
      {{8, 8, 8}, 0x0841, 0x0421},
      {{7, 3, 7}, 0x0000, 0x0000},
      {{0xF8, 0, 0}, 0xF800, 0x7C00},
      {{0, 0xFC, 0}, 0x07E0, 0x03E0},
      {{0, 0, 0xFF}, 0x001F, 0x001F},
  };
  distinct_palette(kPaletteRecord);
  for (uint32_t i = 0; i < std::size(cases); ++i) set_entry(kPaletteRecord, 10 + i, cases[i].colour);
  set_entry(kPaletteRecord, 255, {255, 255, 255});  // white, yet black in the table

  for (int32_t format : {kLayout565, kLayout555}) {
    ASSERT_EQ(call(BuildPalette16, kPaletteRecord, kWord, format), 1);
    const uint32_t table = built_table();
    EXPECT_EQ(ctx.read32(memory_block_entry(ctx.read_i32(kWord)) + kBlockBytes), 512u);
    for (uint32_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(ctx.read16(table + 2 * (10 + i)), format == kLayout565 ? cases[i].in565 : cases[i].in555)
          << "format " << format << ", case " << i;
    EXPECT_EQ(ctx.read16(table + 2 * 255), 0) << format;
    // Entry 0 of the distinct palette: (0, 255, 0).
    EXPECT_EQ(ctx.read16(table), format == kLayout565 ? 0x07E0 : 0x03E0);
    EXPECT_EQ(call(FreeMemBlock, ctx.read_i32(kWord)), 1);
  }
}

TEST_F(PaletteTest, BuildPalette16Failures) {
  distinct_palette(kPaletteRecord);
  // An unknown format: 0, the block already taken and named in the word.
  plant32(kWord, 0xFFFFFFFF);
  EXPECT_EQ(call(BuildPalette16, kPaletteRecord, kWord, 0), 0);
  EXPECT_EQ(blocks_in_use(), 1);
  EXPECT_EQ(ctx.read_i32(kWord), 0);

  // No block: 0.
  stand_in(AllocMemBlock, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(call(BuildPalette16, kPaletteRecord, kOtherWord, kLayout565), 0);
}

TEST_F(PaletteTest, ExpandersConvertThroughTheTable) {
  for (uint32_t v = 0; v < 256; ++v) plant16(kTable + 2 * v, static_cast<uint16_t>(0x8000 | v * 3));
  for (uint32_t i = 0; i < 64; ++i) plant8(kSrc + i, static_cast<uint8_t>(i % 5 == 0 ? 0 : 200 + i % 50));
  auto clear = [&] { recomp::guest_fill(ctx, kDst - 16, 0xEE, 512); };
  auto conv = [](uint8_t v) { return static_cast<uint16_t>(0x8000 | v * 3); };

  // A run: index 0 converts like any other; nothing past the count.
  clear();
  EXPECT_EQ(call(ExpandPixels8To16, kSrc, kDst, kTable, 6), 1);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(ctx.read16(kDst + 2 * k), conv(ctx.read8(kSrc + k))) << k;
  EXPECT_EQ(ctx.read16(kDst + 12), kUntouchedPixel16);
  EXPECT_EQ(ctx.read16(kDst - 2), kUntouchedPixel16);

  // A 3 x 2 rectangle: source rows 10 bytes apart, destination rows 16.
  for (bool keyed : {false, true}) {
    clear();
    EXPECT_EQ(keyed ? call(ExpandPixelRect8To16Keyed, kSrc, kDst, kTable, 10, 16, 3, 2, 0xFFu)
                    : call(ExpandPixelRect8To16, kSrc, kDst, kTable, 10, 16, 3, 2),
              1);
    for (uint32_t row = 0; row < 2; ++row)
      for (uint32_t col = 0; col < 8; ++col) {
        const uint16_t want = col < 3 ? conv(ctx.read8(kSrc + 10 * row + col)) : kUntouchedPixel16;
        EXPECT_EQ(ctx.read16(kDst + 16 * row + 2 * col), want) << keyed << " " << row << "," << col;
      }
  }

  // Keyed with key 0: pixels under a source 0 keep their value.
  clear();
  call(ExpandPixelRect8To16Keyed, kSrc, kDst, kTable, 10, 16, 5, 2, 0u);
  for (uint32_t row = 0; row < 2; ++row)
    for (uint32_t col = 0; col < 5; ++col) {
      const uint8_t v = ctx.read8(kSrc + 10 * row + col);
      EXPECT_EQ(ctx.read16(kDst + 16 * row + 2 * col), v == 0 ? kUntouchedPixel16 : conv(v)) << row << "," << col;
    }

  // Zero or negative sizes, and a failed lock's null destination, convert nothing.
  clear();
  call(ExpandPixels8To16, kSrc, kDst, kTable, 0);
  call(ExpandPixels8To16, kSrc, kDst, kTable, -3);
  call(ExpandPixelRect8To16, kSrc, kDst, kTable, 10, 16, 0, 2);
  call(ExpandPixelRect8To16, kSrc, kDst, kTable, 10, 16, 3, 0);
  call(ExpandPixelRect8To16Keyed, kSrc, kDst, kTable, 10, 16, 3, -1, 0u);
  EXPECT_EQ(words(kDst, 16), std::vector<uint16_t>(16, kUntouchedPixel16));
  recomp::guest_fill(ctx, 0, 0xEE, 64);
  call(ExpandPixels8To16, kSrc, 0u, kTable, 8);
  call(ExpandPixelRect8To16, kSrc, 0u, kTable, 10, 16, 3, 2);
  call(ExpandPixelRect8To16Keyed, kSrc, 0u, kTable, 10, 16, 3, 2, 0u);
  EXPECT_EQ(words(0, 32), std::vector<uint16_t>(32, kUntouchedPixel16));
}

TEST_F(PaletteTest, PackRgb565) {
  EXPECT_EQ(call(PackRgb565, 255u, 0u, 0u), 0xF800u);
  EXPECT_EQ(call(PackRgb565, 0u, 255u, 0u), 0x07E0u);
  EXPECT_EQ(call(PackRgb565, 0u, 0u, 255u), 0x001Fu);
  EXPECT_EQ(call(PackRgb565, 8u, 4u, 8u), 0x0821u);
  EXPECT_EQ(call(PackRgb565, 7u, 3u, 7u), 0u);
}

TEST_F(PaletteTest, NearestEntry) {
  distinct_palette(kPaletteRecord);
  set_entry(kPaletteRecord, 0, {20, 20, 20});
  set_entry(kPaletteRecord, 7, {3, 252, 1});       // the colour of entry 3
  set_entry(kPaletteRecord, 255, {255, 255, 255});  // white, yet taken as black
  set_entry(kPaletteRecord, 40, {1, 1, 1});
  set_entry(kPaletteRecord, 41, {1, 1, 1});

  EXPECT_EQ(call(FindNearestPaletteEntry, 3, 1u, 254u, kPaletteRecord), 3);
  EXPECT_EQ(call(FindNearestPaletteEntry, 7, 1u, 254u, kPaletteRecord), 3);
  EXPECT_EQ(call(FindNearestPaletteEntry, 255, 1u, 254u, kPaletteRecord), 40);   // nearest to black, lower of equals
  EXPECT_EQ(call(FindNearestPaletteEntry, 41, 1u, 254u, kPaletteRecord), 40);
  EXPECT_EQ(call(FindNearestPaletteEntry, 0, 1u, 254u, kPaletteRecord), 40);     // (20,20,20): 40 is nearest
  EXPECT_EQ(call(FindNearestPaletteEntry, 3, 5u, 4u, kPaletteRecord), -1);       // first above last
  EXPECT_EQ(call(FindNearestPaletteEntry, 3, 100u, 100u, kPaletteRecord), 100);  // a one-entry range
  // Equal distances keep the lower index: (10, 0, 0) between (8,0,0) and (12,0,0).
  set_entry(kPaletteRecord, 50, {10, 0, 0});
  set_entry(kPaletteRecord, 60, {12, 0, 0});
  set_entry(kPaletteRecord, 61, {8, 0, 0});
  EXPECT_EQ(call(FindNearestPaletteEntry, 50, 55u, 70u, kPaletteRecord), 60);
  // An exact match after a near one wins; black is exactly (0, 0, 0).
  set_entry(kPaletteRecord, 62, {10, 0, 0});
  EXPECT_EQ(call(FindNearestPaletteEntry, 50, 61u, 70u, kPaletteRecord), 62);
  set_entry(kPaletteRecord, 63, {2, 0, 0});
  set_entry(kPaletteRecord, 64, {0, 0, 0});
  EXPECT_EQ(call(FindNearestPaletteEntry, 255, 63u, 70u, kPaletteRecord), 64);
  set_entry(kPaletteRecord, 65, {11, 0, 0});  // one away, then the exact one
  set_entry(kPaletteRecord, 66, {10, 0, 0});
  EXPECT_EQ(call(FindNearestPaletteEntry, 50, 65u, 70u, kPaletteRecord), 66);
}

TEST_F(PaletteTest, RemapMovesPixelsOffTheEndEntries) {
  distinct_palette(kPaletteRecord);
  // Distinct 1..254: every one maps to itself.
  std::vector<uint8_t> all(256);
  for (uint32_t i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  plant_bytes(kSrc, all);
  plant8(kSrc + 256, 0xAB);  // past the count
  call(RemapPixelsToPalette, kPaletteRecord, kSrc, 256);
  for (uint32_t i = 1; i < 255; ++i) EXPECT_EQ(ctx.read8(kSrc + i), i);
  // 0 (0, 255, 0) is nearest to 1 (1, 254, 0); 255 to the darkest: 1..254 are
  // (i, 255 - i, i / 2), nearest to black around i = 102.
  EXPECT_EQ(ctx.read8(kSrc + 0), 1);
  EXPECT_EQ(ctx.read8(kSrc + 255), call(FindNearestPaletteEntry, 255, 1u, 254u, kPaletteRecord));
  EXPECT_NE(ctx.read8(kSrc + 255), 255);
  EXPECT_EQ(ctx.read8(kSrc + 256), 0xAB);

  // A repeated colour maps to its first entry; a count of 0 changes nothing.
  set_entry(kPaletteRecord, 7, {3, 252, 1});
  plant_bytes(kSrc, {7, 3, 8, 255});
  call(RemapPixelsToPalette, kPaletteRecord, kSrc, 0);
  EXPECT_EQ(ctx.read8(kSrc), 7);
  call(RemapPixelsToPalette, kPaletteRecord, kSrc, 3);
  EXPECT_EQ(ctx.read8(kSrc + 0), 3);
  EXPECT_EQ(ctx.read8(kSrc + 1), 3);
  EXPECT_EQ(ctx.read8(kSrc + 2), 8);
  EXPECT_EQ(ctx.read8(kSrc + 3), 255);  // past the count
}

}  // namespace
}  // namespace game::exe::test
