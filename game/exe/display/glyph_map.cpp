#include "exe/display/glyph_map.h"

namespace game::exe {

namespace {

constexpr uint32_t kNoGlyph = 0xFFFFFFFFu;  // MapGlyphWorker's -1

// Inclusive ranges of the two-byte codes that have a glyph, by table.
constexpr uint32_t kSymbolFirst = 0x8140, kSymbolLast = 0x84BE;
constexpr uint32_t kKanji1First = 0x889F, kKanji1Last = 0x9872;
constexpr uint32_t kKanji2aFirst = 0x989F, kKanji2aLast = 0x9FFC;
constexpr uint32_t kKanji2bFirst = 0xE040, kKanji2bLast = 0xEAA4;

bool within(uint32_t v, uint32_t first, uint32_t last) { return v >= first && v <= last; }

struct TrailRange {
  uint8_t first, last;
};

// The symbol segments of leads 0x81..0x84, numbered in table order.
constexpr TrailRange kLead81[] = {{0x40, 0x7E}, {0x80, 0xAC}, {0xB8, 0xBF}, {0xC8, 0xCE},
                                  {0xDA, 0xE8}, {0xF0, 0xF7}, {0xFC, 0xFC}};
constexpr TrailRange kLead82[] = {{0x4F, 0x58}, {0x60, 0x79}, {0x81, 0x9A}, {0x9F, 0xF1}};
constexpr TrailRange kLead83[] = {{0x40, 0x7E}, {0x80, 0x96}, {0x9F, 0xB6}, {0xBF, 0xD6}};
constexpr TrailRange kLead84[] = {{0x40, 0x60}, {0x70, 0x7E}, {0x80, 0x91}, {0x9F, 0xBE}};

// The symbol segment of (lead, trail), or -1.
template <size_t N>
int32_t symbol_segment(const TrailRange (&ranges)[N], int32_t first_segment, uint32_t trail) {
  for (size_t k = 0; k < N; ++k)
    if (within(trail, ranges[k].first, ranges[k].last)) return first_segment + static_cast<int32_t>(k);
  return -1;
}

// code + the segment's first index - its first code, in 32 bits.
uint32_t index_in_segment(GuestContext& ctx, uint32_t table, uint32_t segment, uint32_t code) {
  const uint32_t entry = table + kSegmentEntrySize * segment;
  return code + ctx.read16(entry + kSegmentFirstIndex) - ctx.read16(entry + kSegmentFirstCode);
}

}  // namespace

GUEST_BODY(MapDoubleByteGlyph)(GuestContext& ctx, uint32_t code, uint32_t record_out) {
  code &= 0xFFFF;
  if (code < 0x100) {
    ctx.write32(record_out, kSingleByteGlyphs + kSingleByteGlyphSize * code);
    return 1;
  }
  uint32_t table;
  if (within(code, kSymbolFirst, kSymbolLast))
    table = kSymbolGlyphs;
  else if (within(code, kKanji1First, kKanji1Last))
    table = kKanji1Glyphs;
  else if (within(code, kKanji2aFirst, kKanji2aLast) || within(code, kKanji2bFirst, kKanji2bLast))
    table = kKanji2Glyphs;
  else
    return 0;
  const auto index = static_cast<uint32_t>(MapGlyphWorker(ctx, code));
  if (index == kNoGlyph) return 0;
  ctx.write32(record_out, table + kDoubleByteGlyphSize * index);
  return 1;
}

GUEST_BODY(MapGlyphWorker)(GuestContext& ctx, uint32_t code) {
  code &= 0xFFFF;
  const uint32_t lead = code >> 8;
  const uint32_t trail = code & 0xFF;

  // The symbol leads: the game switches on the lead through its table; each
  // of leads 0x81..0x84 has its own segment tests, and the others have no
  // symbol segments.
  if (within(lead, 0x81, 0x87)) {
    int32_t segment = -1;
    switch (lead) {
      case 0x81: segment = symbol_segment(kLead81, 0, trail); break;
      case 0x82: segment = symbol_segment(kLead82, 7, trail); break;
      case 0x83: segment = symbol_segment(kLead83, 11, trail); break;
      case 0x84: segment = symbol_segment(kLead84, 15, trail); break;
      default: break;
    }
    if (segment < 0) return -1;
    return static_cast<int32_t>(index_in_segment(ctx, kSymbolSegments, static_cast<uint32_t>(segment), code));
  }

  // The kanji: two segments per lead, for trails 0x40..0x7E and 0x80..0xFC.
  if (lead < 0x88) return -1;
  if (lead == 0x88 && trail < 0x9F) return -1;
  if (!within(trail, 0x40, 0x7E) && !within(trail, 0x80, 0xFC)) return -1;
  const uint32_t low_half = trail < 0x7F ? 1 : 0;
  if (lead <= 0x97 || (lead == 0x98 && trail <= 0x72)) {
    const uint32_t segment = (2 * lead - 16 - low_half) & 0xFF;
    return static_cast<int32_t>(index_in_segment(ctx, kKanji1Segments, segment, code));
  }
  if (!within(code, kKanji2aFirst, kKanji2aLast) && !within(code, kKanji2bFirst, kKanji2bLast)) return -1;
  const uint32_t segment = (2 * lead - low_half + (lead < 0xE0 ? 208 : 80)) & 0xFF;
  return static_cast<int32_t>(index_in_segment(ctx, kKanji2Segments, segment, code));
}

}  // namespace game::exe
