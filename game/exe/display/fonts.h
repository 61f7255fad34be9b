// Bitmap fonts. A font is a picture set whose frames are the glyphs of the
// character codes 33 to 255 (frame c - 32), loaded into one of eleven font
// slots. A slot also keeps the bitmap its glyphs are drawn into, so drawing a
// text needs only the slot, the text, a position and four colours. In the
// two-byte language a text mixes single-byte characters with two-byte ones,
// which are drawn from fixed 12 x 12 one-bit glyphs.
//
// The same module keeps the glyph cache table, which start-up clears and
// shutdown sweeps.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kFontSlotTable = 0x5056b0u;
inline constexpr int32_t kFontSlotCount = 11;  // slots 0..10

// FontSlot, 28 bytes; fields by offset.
inline constexpr uint32_t kFontSlotSize = 28;
inline constexpr uint32_t kFontInUse = 0;          // int32: 1 while a font is loaded
inline constexpr uint32_t kFontBlock = 4;          // int32: memory block of the picture set
inline constexpr uint32_t kFontSpaceWidth = 8;     // int32: advance of the space, before the spacing
inline constexpr uint32_t kFontSpacing = 12;       // int32: added to every single-byte advance
inline constexpr uint32_t kFontTargetBase = 16;    // guest address of the destination bitmap
inline constexpr uint32_t kFontTargetPitch = 20;   // int32: its row pitch in bytes
inline constexpr uint32_t kFontLineHeight = 24;    // int32

constexpr uint32_t font_slot(int32_t slot) {
  return kFontSlotTable + kFontSlotSize * static_cast<uint32_t>(slot);
}

// The slots of standard fonts 0 and 1.
inline constexpr uint32_t kGameFontSlot0 = 0x5057e8u;
inline constexpr uint32_t kGameFontSlot1 = 0x5057ecu;

// Texts of the game's file: the standard fonts' file names and the name of
// the language whose texts are read as two-byte text.
inline constexpr uint32_t kGameFont0Name = 0x4c41ccu;
inline constexpr uint32_t kGameFont1Name = 0x4c41b0u;
inline constexpr uint32_t kDoubleByteLanguageName = 0x4c4144u;

// The data directory of the font files (BuildDataPath).
inline constexpr uint32_t kFontDirectory = 4;
// The standard fonts' metrics.
inline constexpr int32_t kGameFontLineHeight = 12;
inline constexpr int32_t kGameFontSpaceWidth = 4;
inline constexpr int32_t kGameFontSpacing = 1;

// Two-byte glyphs: 12 rows of two bytes, 12 pixels wide; drawn from 10 rows
// above the reference row down to 1 row below it.
inline constexpr int32_t kDoubleByteGlyphWidth = 12;
inline constexpr int32_t kDoubleByteLineHeight = 12;
inline constexpr uint32_t kDoubleByteGlyphBytes = 24;
inline constexpr int32_t kDoubleByteGlyphRise = 10;

// The glyph cache: eleven 1172-byte records, +0 in use, +4 a block from the C
// runtime's heap.
inline constexpr uint32_t kGlyphCacheTable = 0x505958u;
inline constexpr int32_t kGlyphCacheCount = 11;
inline constexpr uint32_t kGlyphCacheSize = 1172;
inline constexpr uint32_t kGlyphCacheInUse = 0;
inline constexpr uint32_t kGlyphCacheMemory = 4;

constexpr uint32_t glyph_cache_record(int32_t n) {
  return kGlyphCacheTable + kGlyphCacheSize * static_cast<uint32_t>(n);
}

// ---- routines ----

// Marks slots 0..10 free; their other fields keep their values.
GUEST_ROUTINE(InitFontSlots, 0x4395f0, Cdecl, void());
// Loads the font file `file_name` into the first free slot, whose number goes
// to *slot_out; 1, or 0 when no slot is free (nothing written) or the file
// could not be read.
GUEST_ROUTINE(LoadFont, 0x439440, Cdecl,
              int32_t(uint32_t slot_out, uint32_t file_name, int32_t line_height, int32_t space_width,
                      int32_t spacing));
// 1, or 0 for a bad or free slot or a failed block release.
GUEST_ROUTINE(FreeFont, 0x439550, Cdecl, int32_t(int32_t slot));
// Loads standard fonts 0 and 1; 1, or 0.
GUEST_ROUTINE(LoadGameFonts, 0x439d60, Cdecl, int32_t());
// Frees standard fonts 0 and 1; 1.
GUEST_ROUTINE(FreeGameFonts, 0x439df0, Cdecl, int32_t());
// The slot of standard font n (0 or 1); -1 for another n.
GUEST_ROUTINE(GetFont, 0x439e20, Cdecl, int32_t(int32_t n));
// Points the slot at a bitmap: its first byte and row pitch; 1, or 0 for a bad or free slot.
GUEST_ROUTINE(SetFontTarget, 0x439be0, Cdecl, int32_t(int32_t slot, uint32_t target, int32_t pitch));
// The advance of `character` (low byte): 0 below 32; the slot is not checked.
GUEST_ROUTINE(GetGlyphWidth, 0x439b10, Cdecl, int32_t(int32_t slot, uint32_t character));
// Writes the width of `text` to *width_out; 1, or 0 for a bad or free slot.
GUEST_ROUTINE(MeasureFontText, 0x439c60, Cdecl, int32_t(int32_t slot, uint32_t text, uint32_t width_out));
// 12 in the two-byte language, else the slot's line height; the slot is not checked.
GUEST_ROUTINE(GetFontLineHeight, 0x439b80, Cdecl, int32_t(int32_t slot));
// The width of every two-byte character: 12.
GUEST_ROUTINE(GetDoubleByteGlyphWidth, 0x439b00, Cdecl, int32_t());
// Draws `text` at (x, y) in four colours; alignment 0 left, 1 centred, 2
// right. The fifth argument is not read. 1, or 0 for a bad slot or no text.
GUEST_ROUTINE(DrawFontText, 0x439610, Cdecl,
              int32_t(int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t reserved, uint32_t colour1,
                      uint32_t colour2, uint32_t colour3, uint32_t colour4, int32_t alignment));
// Draws one single-byte character (low byte) at the pen (*pen_x) and advances
// the pen; only slot -1 is refused.
GUEST_ROUTINE(DrawGlyph, 0x4399c0, Cdecl,
              void(uint32_t pen_x, int32_t y, int32_t slot, uint32_t character, uint32_t colour1, uint32_t colour2,
                   uint32_t colour3, uint32_t colour4));
// Draws a two-byte glyph record in `colour` at the pen (*pen_x), clipped with
// every edge of the clip rectangle exclusive; advances the pen by 12 and answers 12.
GUEST_ROUTINE(DrawDoubleByteGlyph, 0x439890, Cdecl,
              int32_t(uint32_t pen_x, int32_t y, int32_t slot, uint32_t colour, uint32_t glyph));
// Marks the eleven glyph cache records free.
GUEST_ROUTINE(ResetGlyphCache, 0x4390b0, Cdecl, void());
// Frees every glyph cache record in use.
GUEST_ROUTINE(FreeGlyphCache, 0x439080, Cdecl, void());
// 1, or 0 for a bad or free record.
GUEST_ROUTINE(FreeGlyphCacheSlot, 0x438ff0, Cdecl, int32_t(int32_t n));

}  // namespace game::exe
