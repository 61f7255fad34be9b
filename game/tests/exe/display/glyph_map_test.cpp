// The glyph map against segment tables laid out like the game's (every
// JIS X 0208 segment numbered densely within its group): single-byte codes,
// the three two-byte groups, their edges and the codes between segments.
#include "exe/display/glyph_map.h"

#include <cstdint>
#include <vector>

#include "guest_test.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kGlyphOut = 0x08000000u;
constexpr uint32_t kUntouchedWord = 0xA5A5A5A5u;

struct Segment {
  uint16_t first_code, first_index;
};

// The symbol segments 0..18: first code and the number of codes.
constexpr uint16_t kSymbolRuns[][2] = {
    {0x8140, 63}, {0x8180, 45}, {0x81B8, 8},  {0x81C8, 7},  {0x81DA, 15}, {0x81F0, 8},  {0x81FC, 1},
    {0x824F, 10}, {0x8260, 26}, {0x8281, 26}, {0x829F, 83}, {0x8340, 63}, {0x8380, 23}, {0x839F, 24},
    {0x83BF, 24}, {0x8440, 33}, {0x8470, 15}, {0x8480, 18}, {0x849F, 32}};

class GlyphMapTest : public recomp::testkit::GuestTest {
 protected:
  GlyphMapTest() {
    uint16_t index = 0;
    for (uint32_t s = 0; s < std::size(kSymbolRuns); ++s) {
      plant_segment(kSymbolSegments, s, {kSymbolRuns[s][0], index});
      index = static_cast<uint16_t>(index + kSymbolRuns[s][1]);
    }
    // First level: lead 0x88 from trail 0x9F (94 codes), then 188 codes a
    // lead, 63 below trail 0x7F.
    plant_segment(kKanji1Segments, 0, {0x889F, 0});
    for (uint32_t lead = 0x89; lead <= 0x98; ++lead) {
      const auto low = static_cast<uint16_t>(94 + 188 * (lead - 0x89));
      plant_segment(kKanji1Segments, (2 * lead - 17) & 0xFF, {static_cast<uint16_t>(lead << 8 | 0x40), low});
      plant_segment(kKanji1Segments, (2 * lead - 16) & 0xFF,
                    {static_cast<uint16_t>(lead << 8 | 0x80), static_cast<uint16_t>(low + 63)});
    }
    // Second level: lead 0x98 from trail 0x9F, then 0x99..0x9F and 0xE0..0xEA.
    plant_segment(kKanji2Segments, 0, {0x989F, 0});
    uint16_t next = 94;
    for (uint32_t lead = 0x99; lead <= 0xEA; lead = lead == 0x9F ? 0xE0 : lead + 1) {
      const uint32_t low_segment = (2 * lead - 1 + (lead < 0xE0 ? 208 : 80)) & 0xFF;
      plant_segment(kKanji2Segments, low_segment, {static_cast<uint16_t>(lead << 8 | 0x40), next});
      plant_segment(kKanji2Segments, low_segment + 1,
                    {static_cast<uint16_t>(lead << 8 | 0x80), static_cast<uint16_t>(next + 63)});
      next = static_cast<uint16_t>(next + 188);
    }
  }

  void plant_segment(uint32_t table, uint32_t segment, Segment s) {
    plant16(table + kSegmentEntrySize * segment + kSegmentFirstCode, s.first_code);
    plant16(table + kSegmentEntrySize * segment + kSegmentFirstIndex, s.first_index);
  }

  // The record MapDoubleByteGlyph gives, or 0 when it answers 0 (checking
  // that it then leaves the out-word alone).
  uint32_t record(uint32_t code) {
    plant32(kGlyphOut, kUntouchedWord);
    const int32_t result = call(MapDoubleByteGlyph, code, kGlyphOut);
    if (result == 0) {
      EXPECT_EQ(ctx.read32(kGlyphOut), kUntouchedWord) << std::hex << code;
      return 0;
    }
    EXPECT_EQ(result, 1) << std::hex << code;
    return ctx.read32(kGlyphOut);
  }
};

uint32_t symbol(uint32_t i) { return kSymbolGlyphs + kDoubleByteGlyphSize * i; }
uint32_t kanji1(uint32_t i) { return kKanji1Glyphs + kDoubleByteGlyphSize * i; }
uint32_t kanji2(uint32_t i) { return kKanji2Glyphs + kDoubleByteGlyphSize * i; }

TEST_F(GlyphMapTest, SingleByteCodesIndexTheirOwnTable) {
  EXPECT_EQ(record(0x41), kSingleByteGlyphs + 0x30c);
  EXPECT_EQ(record(0x00), kSingleByteGlyphs);
  EXPECT_EQ(record(0xFF), kSingleByteGlyphs + 12 * 255);
  EXPECT_EQ(record(0x100), 0u);
  // Only the low 16 bits of the code count.
  EXPECT_EQ(record(0x12340041), kSingleByteGlyphs + 0x30c);
}

TEST_F(GlyphMapTest, TwoByteCodesIndexTheirGroup) {
  const struct {
    uint32_t code, record;
  } cases[] = {
      {0x8140, symbol(0)},     {0x817E, symbol(62)},   {0x8180, symbol(63)},    {0x81FC, symbol(146)},
      {0x824F, symbol(147)},   {0x82F1, symbol(291)},  {0x8340, symbol(292)},   {0x83D6, symbol(425)},
      {0x8440, symbol(426)},   {0x8470, symbol(459)},  {0x84BE, symbol(523)},   {0x889F, kanji1(0)},
      {0x88FC, kanji1(93)},    {0x8940, kanji1(94)},   {0x8980, kanji1(157)},   {0x9872, kanji1(2964)},
      {0x9740, kanji1(2726)},  {0x97FC, kanji1(2913)},
      {0x989F, kanji2(0)},     {0x9940, kanji2(94)},   {0x9FFC, kanji2(1409)},  {0xE040, kanji2(1410)},
      {0xE080, kanji2(1473)},  {0xEAA4, kanji2(3389)},
  };
  for (const auto& c : cases) EXPECT_EQ(record(c.code), c.record) << std::hex << c.code;
}

TEST_F(GlyphMapTest, CodesWithoutAGlyphAnswerZero) {
  for (uint32_t code : {
           0x817Fu, 0x81ADu, 0x81FBu, 0x81FDu,  // between the symbol segments of lead 0x81
           0x8461u, 0x846Fu, 0x84BFu,           // between segments 15 and 16; past the symbols
           0x8540u, 0x8740u, 0x813Fu,           // outside the symbol range
           0x889Eu, 0x9873u, 0x9880u, 0x989Eu,  // around the first level
           0x897Fu, 0x89FDu, 0x9F7Fu, 0xE03Fu,  // kanji trails outside 0x40..0x7E and 0x80..0xFC
           0xA040u, 0xEAA5u, 0xFFFFu}) {
    EXPECT_EQ(record(code), 0u) << std::hex << code;
  }
}

TEST_F(GlyphMapTest, TheWorkerRefusesLeadsWithoutSegments) {
  for (uint32_t code : {0x8540u, 0x8640u, 0x87A0u, 0x8041u, 0x4142u, 0x8100u, 0x889Eu, 0x8840u})
    EXPECT_EQ(call(MapGlyphWorker, code), -1) << std::hex << code;
  EXPECT_EQ(call(MapGlyphWorker, 0x81FCu), 146);
  EXPECT_EQ(call(MapGlyphWorker, 0xFFFF9872u), 2964);  // low 16 bits
}

}  // namespace
}  // namespace game::exe::test
