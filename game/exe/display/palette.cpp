#include "exe/display/palette.h"

#include "exe/display/display.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

namespace {

constexpr uint8_t kBlackIndex = 255;  // always black in a 16-bit table
// One more than the largest distance of two colours, 3 x 255 x 255.
constexpr int32_t kFarthest = 195076;

struct Rgb {
  int32_t red, green, blue;
};

Rgb palette_entry(GuestContext& ctx, uint32_t palette, uint32_t index) {
  const uint32_t entry = palette + kPaletteRecordEntries + kPaletteRecordEntrySize * index;
  return {ctx.read8(entry + 0), ctx.read8(entry + 1), ctx.read8(entry + 2)};
}

// Converts `width` pixels of one row; `keep(v)` tells which source values
// leave their destination pixel alone.
template <class Keep>
void expand_row(GuestContext& ctx, uint32_t src, uint32_t dst, uint32_t table, int32_t width, Keep keep) {
  for (int32_t k = 0; k < width; ++k) {
    const uint8_t v = ctx.read8(src + static_cast<uint32_t>(k));
    if (!keep(v)) ctx.write16(dst + 2u * static_cast<uint32_t>(k), ctx.read16(table + 2u * v));
  }
}

template <class Keep>
void expand_rect(GuestContext& ctx, uint32_t src, uint32_t dst, uint32_t table, int32_t src_pitch, int32_t dst_pitch,
                 int32_t width, int32_t height, Keep keep) {
  for (int32_t row = 0; row < height; ++row) {
    expand_row(ctx, src, dst, table, width, keep);
    src += static_cast<uint32_t>(src_pitch);
    dst += static_cast<uint32_t>(dst_pitch);
  }
}

}  // namespace

GUEST_BODY(BuildPalette16)(GuestContext& ctx, uint32_t palette, uint32_t index_out, int32_t format) {
  if (AllocMemBlock(ctx, index_out, kPalette16Size, kPalette16BlockName) == 0) {
    debug_log(ctx, "no block for the 16-bit palette", 66);
    return 0;
  }
  // An unknown format gives up before any colour is stored; the block stays
  // the caller's to free.
  if (format != kLayout565 && format != kLayout555) return 0;

  const uint32_t table = ctx.read32(memory_block_entry(ctx.read_i32(index_out)) + kBlockData);
  for (uint32_t i = 0; i < 256; ++i) {
    uint16_t colour = 0;
    if (i != kBlackIndex) {
      const Rgb c = palette_entry(ctx, palette, i);
      if (format == kLayout565)
        colour = static_cast<uint16_t>(((c.red & 0xF8) << 8) | ((c.green & 0xFC) << 3) | (c.blue >> 3));
      else
        colour = static_cast<uint16_t>(((c.red & 0xF8) << 7) | ((c.green & 0xF8) << 2) | (c.blue >> 3));
    }
    ctx.write16(table + 2 * i, colour);
  }
  return 1;
}

// The converters pass over a null source or destination (a lock or an
// allocation that failed before them): the game would read or write from
// address 0.
GUEST_BODY(ExpandPixels8To16)(GuestContext& ctx, uint32_t src, uint32_t dst, uint32_t table, int32_t count) {
  if (src != 0 && dst != 0) expand_row(ctx, src, dst, table, count, [](uint8_t) { return false; });
  return 1;
}

GUEST_BODY(ExpandPixelRect8To16)(GuestContext& ctx, uint32_t src, uint32_t dst, uint32_t table, int32_t src_pitch,
                                 int32_t dst_pitch, int32_t width, int32_t height) {
  if (src != 0 && dst != 0)
    expand_rect(ctx, src, dst, table, src_pitch, dst_pitch, width, height, [](uint8_t) { return false; });
  return 1;
}

GUEST_BODY(ExpandPixelRect8To16Keyed)(GuestContext& ctx, uint32_t src, uint32_t dst, uint32_t table,
                                      int32_t src_pitch, int32_t dst_pitch, int32_t width, int32_t height,
                                      uint32_t key) {
  const auto k = static_cast<uint8_t>(key);
  if (src != 0 && dst != 0)
    expand_rect(ctx, src, dst, table, src_pitch, dst_pitch, width, height, [k](uint8_t v) { return v == k; });
  return 1;
}

GUEST_BODY(PackRgb565)(GuestContext&, uint32_t red, uint32_t green, uint32_t blue) {
  return ((red & ~7u) << 8) + ((green & ~3u) << 3) + (blue >> 3);
}

GUEST_BODY(FindNearestPaletteEntry)(GuestContext& ctx, int32_t c, uint32_t first, uint32_t last, uint32_t palette) {
  const Rgb ref = c == kBlackIndex ? Rgb{0, 0, 0} : palette_entry(ctx, palette, static_cast<uint32_t>(c));
  int32_t best_distance = kFarthest;
  int32_t best = -1;
  // Counted in 64 bits: a last index of 0xFFFFFFFF ends the search instead
  // of wrapping round to 0.
  for (uint64_t i = first; i <= last; ++i) {
    const Rgb e = palette_entry(ctx, palette, static_cast<uint32_t>(i));
    const int32_t dr = e.red - ref.red, dg = e.green - ref.green, db = e.blue - ref.blue;
    const int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = static_cast<int32_t>(i);
      best_distance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}

GUEST_BODY(RemapPixelsToPalette)(GuestContext& ctx, uint32_t palette, uint32_t pixels, int32_t count) {
  uint8_t table[256];
  for (int32_t c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(FindNearestPaletteEntry(ctx, c, 1, 254, palette));
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t at = pixels + static_cast<uint32_t>(k);
    ctx.write8(at, table[ctx.read8(at)]);
  }
}

}  // namespace game::exe
