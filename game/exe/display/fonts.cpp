#include "exe/display/fonts.h"

#include "exe/display/blitter.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/display/glyph_map.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/primitives.h"
#include "exe/shell/process.h"

namespace game::exe {

namespace {

using FreeFn = void(uint32_t block);

// A font whose file could not be read has no block.
constexpr int32_t kNoBlock = -1;

bool is_slot(int32_t slot) { return slot >= 0 && slot < kFontSlotCount; }

bool is_loaded(GuestContext& ctx, int32_t slot) {
  return is_slot(slot) && ctx.read32(font_slot(slot) + kFontInUse) != 0;
}

int32_t slot_word(GuestContext& ctx, int32_t slot, uint32_t field) { return ctx.read_i32(font_slot(slot) + field); }

// Whether the language chosen at start-up is the one whose texts mix
// single-byte and two-byte characters.
bool double_byte_language(GuestContext& ctx) {
  uint32_t a = GetLanguageName(ctx);
  uint32_t b = kDoubleByteLanguageName;
  for (;; ++a, ++b) {
    const uint8_t ca = ctx.read8(a);
    if (ca != ctx.read8(b)) return false;
    if (ca == 0) return true;
  }
}

// The frame record of glyph `c` (33..255) of the slot's picture set, or 0
// when the slot holds no picture set (its font file could not be read): its
// block word then names no block, or one that is not its own, and the frame
// would be read outside the block table or from another block's data.
uint32_t glyph_frame(GuestContext& ctx, int32_t slot, uint8_t c) {
  const int32_t block = slot_word(ctx, slot, kFontBlock);
  if (block < 0 || block >= kMemoryBlockCount) return 0;
  const uint32_t entry = memory_block_entry(block);
  if (ctx.read32(entry + kBlockInUse) == 0) return 0;
  const uint32_t set = ctx.read32(entry + kBlockData);
  return set + ctx.read32(set + kPictureFrameTable) + kPictureFrameSize * (c - 32u);
}

int32_t glyph_frame_word(GuestContext& ctx, int32_t slot, uint8_t c, uint32_t field) {
  const uint32_t frame = glyph_frame(ctx, slot, c);
  return frame == 0 ? 0 : ctx.read_i32(frame + field);
}

// Walks a zero-terminated text: in the two-byte language a pair the glyph
// map knows is one two-byte character (on_double gets its glyph record),
// anything else a single-byte one (on_single gets the byte). The pair is
// formed only when its second byte is not the terminator, so the walk always
// ends there.
template <class OnDouble, class OnSingle>
void walk_text(GuestContext& ctx, uint32_t text, bool two_byte, OnDouble on_double, OnSingle on_single) {
  GuestFrame frame(ctx);
  const uint32_t glyph = frame.alloc(4);
  for (uint32_t at = text;;) {
    const uint8_t c = ctx.read8(at);
    if (c == 0) return;
    const uint8_t next = ctx.read8(at + 1);
    if (two_byte && next != 0 && MapDoubleByteGlyph(ctx, c * 256u + next, glyph) != 0) {
      on_double(ctx.read32(glyph));
      at += 2;
    } else {
      on_single(c);
      at += 1;
    }
  }
}

}  // namespace

GUEST_BODY(InitFontSlots)(GuestContext& ctx) {
  for (int32_t slot = 0; slot < kFontSlotCount; ++slot) ctx.write32(font_slot(slot) + kFontInUse, 0);
}

GUEST_BODY(LoadFont)(GuestContext& ctx, uint32_t slot_out, uint32_t file_name, int32_t line_height,
                     int32_t space_width, int32_t spacing) {
  int32_t slot = 0;
  while (slot < kFontSlotCount && ctx.read32(font_slot(slot) + kFontInUse) != 0) ++slot;
  if (slot == kFontSlotCount) return 0;

  ctx.write32(slot_out, static_cast<uint32_t>(slot));
  const uint32_t record = font_slot(slot);
  ctx.write32(record + kFontInUse, 1);
  ctx.write32(record + kFontLineHeight, static_cast<uint32_t>(line_height));
  ctx.write32(record + kFontSpaceWidth, static_cast<uint32_t>(space_width));
  ctx.write32(record + kFontSpacing, static_cast<uint32_t>(spacing));
  // The reader writes the block only when it succeeds; a failed load must not
  // leave the block of the slot's previous font, which may belong to someone
  // else by now.
  ctx.write32(record + kFontBlock, static_cast<uint32_t>(kNoBlock));
  if (ReadFileToBlock(ctx, file_name, record + kFontBlock) == 0) {
    debug_log(ctx, "font file not read", file_name);
    return 0;
  }
  return 1;
}

GUEST_BODY(FreeFont)(GuestContext& ctx, int32_t slot) {
  if (!is_loaded(ctx, slot)) {
    debug_log(ctx, "no such font", slot);
    return 0;
  }
  ctx.write32(font_slot(slot) + kFontInUse, 0);
  if (FreeMemBlock(ctx, slot_word(ctx, slot, kFontBlock)) == 0) {
    debug_log(ctx, "font block not freed", slot);
    return 0;
  }
  return 1;
}

GUEST_BODY(LoadGameFonts)(GuestContext& ctx) {
  if (LoadFont(ctx, kGameFontSlot0, BuildDataPath(ctx, kFontDirectory, kGameFont0Name), kGameFontLineHeight,
               kGameFontSpaceWidth, kGameFontSpacing) == 0) {
    debug_log(ctx, "standard font 0 not loaded");
    return 0;
  }
  if (LoadFont(ctx, kGameFontSlot1, BuildDataPath(ctx, kFontDirectory, kGameFont1Name), kGameFontLineHeight,
               kGameFontSpaceWidth, kGameFontSpacing) == 0) {
    debug_log(ctx, "standard font 1 not loaded");
    return 0;
  }
  return 1;
}

GUEST_BODY(FreeGameFonts)(GuestContext& ctx) {
  FreeFont(ctx, ctx.read_i32(kGameFontSlot0));
  FreeFont(ctx, ctx.read_i32(kGameFontSlot1));
  return 1;
}

GUEST_BODY(GetFont)(GuestContext& ctx, int32_t n) {
  if (n == 0) return ctx.read_i32(kGameFontSlot0);
  if (n == 1) return ctx.read_i32(kGameFontSlot1);
  return -1;
}

GUEST_BODY(SetFontTarget)(GuestContext& ctx, int32_t slot, uint32_t target, int32_t pitch) {
  if (!is_loaded(ctx, slot)) {
    debug_log(ctx, "no such font", slot);
    return 0;
  }
  ctx.write32(font_slot(slot) + kFontTargetBase, target);
  ctx.write32(font_slot(slot) + kFontTargetPitch, static_cast<uint32_t>(pitch));
  return 1;
}

GUEST_BODY(GetGlyphWidth)(GuestContext& ctx, int32_t slot, uint32_t character) {
  const auto c = static_cast<uint8_t>(character);
  if (c < 32) return 0;
  const int32_t spacing = slot_word(ctx, slot, kFontSpacing);
  if (c == 32) return slot_word(ctx, slot, kFontSpaceWidth) + spacing;
  return glyph_frame_word(ctx, slot, c, kFrameRecordWidth) + spacing;
}

GUEST_BODY(MeasureFontText)(GuestContext& ctx, int32_t slot, uint32_t text, uint32_t width_out) {
  if (!is_loaded(ctx, slot)) return 0;
  int32_t width = 0;
  walk_text(
      ctx, text, double_byte_language(ctx), [&](uint32_t) { width += kDoubleByteGlyphWidth; },
      [&](uint8_t c) { width += GetGlyphWidth(ctx, slot, c); });
  ctx.write32(width_out, static_cast<uint32_t>(width));
  return 1;
}

GUEST_BODY(GetFontLineHeight)(GuestContext& ctx, int32_t slot) {
  if (double_byte_language(ctx)) return kDoubleByteLineHeight;
  return slot_word(ctx, slot, kFontLineHeight);
}

GUEST_BODY(GetDoubleByteGlyphWidth)(GuestContext&) { return kDoubleByteGlyphWidth; }

GUEST_BODY(DrawFontText)(GuestContext& ctx, int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t,
                         uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, int32_t alignment) {
  if (!is_loaded(ctx, slot)) {
    debug_log(ctx, "no such font", slot);
    return 0;
  }
  if (text == 0) {
    debug_log(ctx, "no text", slot);
    return 0;
  }
  const bool two_byte = double_byte_language(ctx);

  // The width for the alignment: unlike MeasureFontText, a control
  // character still adds the spacing.
  const int32_t spacing = slot_word(ctx, slot, kFontSpacing);
  int32_t width = 0;
  walk_text(
      ctx, text, two_byte, [&](uint32_t) { width += kDoubleByteGlyphWidth; },
      [&](uint8_t c) {
        if (c == 32)
          width += slot_word(ctx, slot, kFontSpaceWidth);
        else if (c > 32)
          width += glyph_frame_word(ctx, slot, c, kFrameRecordWidth);
        width += spacing;
      });
  if (alignment == 1)
    x -= static_cast<int32_t>(static_cast<uint32_t>(width) >> 1);
  else if (alignment == 2)
    x -= width;

  GuestFrame frame(ctx);
  const uint32_t pen = frame.alloc(4);
  ctx.write32(pen, static_cast<uint32_t>(x));
  walk_text(
      ctx, text, two_byte, [&](uint32_t glyph) { DrawDoubleByteGlyph(ctx, pen, y, slot, colour1, glyph); },
      [&](uint8_t c) { DrawGlyph(ctx, pen, y, slot, c, colour1, colour2, colour3, colour4); });
  return 1;
}

GUEST_BODY(DrawGlyph)(GuestContext& ctx, uint32_t pen_x, int32_t y, int32_t slot, uint32_t character,
                      uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4) {
  if (slot == -1) {
    debug_log(ctx, "no font for glyph");
    return;
  }
  const auto c = static_cast<uint8_t>(character);
  if (c < 32) return;
  const int32_t pen = ctx.read_i32(pen_x);
  const int32_t spacing = slot_word(ctx, slot, kFontSpacing);
  if (c == 32) {
    ctx.write32(pen_x, static_cast<uint32_t>(pen + slot_word(ctx, slot, kFontSpaceWidth) + spacing));
    return;
  }
  const uint32_t frame = glyph_frame(ctx, slot, c);
  if (frame == 0) {
    // Nothing to draw without a picture set; the pen moves as the measures
    // count such a glyph (width 0 plus the spacing), so a text drawn after
    // its measure still ends where the measure said.
    ctx.write32(pen_x, static_cast<uint32_t>(pen + spacing));
    return;
  }
  const uint32_t set = ctx.read32(memory_block_entry(slot_word(ctx, slot, kFontBlock)) + kBlockData);
  BlitGlyph(ctx, set, c - 32u, ctx.read32(font_slot(slot) + kFontTargetBase), slot_word(ctx, slot, kFontTargetPitch),
            pen - ctx.read_i32(frame + kFrameRecordOriginX), y - ctx.read_i32(frame + kFrameRecordOriginY), colour1,
            colour2, colour3, colour4);
  ctx.write32(pen_x, static_cast<uint32_t>(pen + ctx.read_i32(frame + kFrameRecordWidth) + spacing));
}

GUEST_BODY(DrawDoubleByteGlyph)(GuestContext& ctx, uint32_t pen_x, int32_t y, int32_t slot, uint32_t colour,
                                uint32_t glyph) {
  GuestFrame frame(ctx);
  const uint32_t clip = frame.alloc(16);
  GetClipRect(ctx, clip);
  const int32_t left = ctx.read_i32(clip + 0), top = ctx.read_i32(clip + 4);
  const int32_t right = ctx.read_i32(clip + 8), bottom = ctx.read_i32(clip + 12);
  const uint32_t target = ctx.read32(font_slot(slot) + kFontTargetBase);
  const int32_t pitch = slot_word(ctx, slot, kFontTargetPitch);
  const int32_t pen = ctx.read_i32(pen_x);

  for (uint32_t b = 0; b < kDoubleByteGlyphBytes; ++b) {
    const uint8_t bits = ctx.read8(glyph + b);
    const int32_t row = static_cast<int32_t>(b / 2);
    const int32_t first_column = static_cast<int32_t>(b % 2) * 8;
    const int32_t pixels = b % 2 == 0 ? 8 : 4;
    for (int32_t k = 0; k < pixels; ++k) {
      if ((bits & (0x80 >> k)) == 0) continue;
      const int32_t px = pen + first_column + k;
      const int32_t py = y + row - kDoubleByteGlyphRise;
      if (left < px && px < right && top < py && py < bottom)
        PutPixel(ctx, target, px, py, colour, pitch, IsRgb565(ctx));
    }
  }
  ctx.write32(pen_x, static_cast<uint32_t>(pen + kDoubleByteGlyphWidth));
  return kDoubleByteGlyphWidth;
}

GUEST_BODY(ResetGlyphCache)(GuestContext& ctx) {
  for (int32_t n = 0; n < kGlyphCacheCount; ++n) ctx.write32(glyph_cache_record(n) + kGlyphCacheInUse, 0);
}

GUEST_BODY(FreeGlyphCache)(GuestContext& ctx) {
  for (int32_t n = 0; n < kGlyphCacheCount; ++n)
    if (ctx.read32(glyph_cache_record(n) + kGlyphCacheInUse) != 0) FreeGlyphCacheSlot(ctx, n);
}

GUEST_BODY(FreeGlyphCacheSlot)(GuestContext& ctx, int32_t n) {
  if (n < 0 || n >= kGlyphCacheCount || ctx.read32(glyph_cache_record(n) + kGlyphCacheInUse) == 0) {
    debug_log(ctx, "no such glyph cache record", n);
    return 0;
  }
  const uint32_t record = glyph_cache_record(n);
  ctx.write32(record + kGlyphCacheInUse, 0);
  call_guest<Cdecl, FreeFn>(ctx, ctx.read32(kFreeSlot), ctx.read32(record + kGlyphCacheMemory));
  return 1;
}

}  // namespace game::exe
