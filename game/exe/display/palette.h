// Palettes and pixel conversion. The game's pictures are 8-bit palette
// indices and its screen has 16-bit pixels, 5-6-5 or 5-5-5: a 256-colour
// palette record becomes a table of 256 16-bit colours in a memory block,
// through which runs and rectangles of 8-bit pixels are expanded (the
// blitters use the same table). Also the remap that moves a picture's pixels
// off the palette's first and last entries.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// The palette record (LOGPALETTE): a 4-byte header, then 256 entries of red,
// green, blue, flags; entry i at +4 + 4 i.
inline constexpr uint32_t kPaletteRecordEntries = 4;
inline constexpr uint32_t kPaletteRecordEntrySize = 4;

// A 16-bit colour table: 256 colours, 512 bytes.
inline constexpr uint32_t kPalette16Size = 512;

// Name of BuildPalette16's memory block (a text of the game's file).
inline constexpr uint32_t kPalette16BlockName = 0x4cb354u;

// ---- routines ----

// Allocates a 512-byte block (its index to `index_out`) and fills it with the
// palette's colours in `format` (kLayout565 or kLayout555,
// display.h); entry 255 is black.
// 1, or 0 (no block; or an unknown format, the block then stays allocated).
GUEST_ROUTINE(BuildPalette16, 0x463a60, Cdecl, int32_t(uint32_t palette, uint32_t index_out, int32_t format));
// dst[k] = table[src[k]] for `count` pixels; 1.
GUEST_ROUTINE(ExpandPixels8To16, 0x463b30, Cdecl,
              int32_t(uint32_t src, uint32_t dst, uint32_t table, int32_t count));
// The same over `height` rows of `width` pixels, pitches in bytes; 1.
GUEST_ROUTINE(ExpandPixelRect8To16, 0x463b70, Cdecl,
              int32_t(uint32_t src, uint32_t dst, uint32_t table, int32_t src_pitch, int32_t dst_pitch,
                      int32_t width, int32_t height));
// As ExpandPixelRect8To16; a source byte equal to `key` leaves its pixel alone.
GUEST_ROUTINE(ExpandPixelRect8To16Keyed, 0x463bc0, Cdecl,
              int32_t(uint32_t src, uint32_t dst, uint32_t table, int32_t src_pitch, int32_t dst_pitch,
                      int32_t width, int32_t height, uint32_t key));
// ((red & ~7) << 8) + ((green & ~3) << 3) + (blue >> 3).
GUEST_ROUTINE(PackRgb565, 0x463c10, Cdecl, uint32_t(uint32_t red, uint32_t green, uint32_t blue));

// The lowest index of first..last whose colour is nearest to entry c's (black
// for c = 255); -1 when first is above last.
GUEST_ROUTINE(FindNearestPaletteEntry, 0x463930, Cdecl,
              int32_t(int32_t c, uint32_t first, uint32_t last, uint32_t palette));
// Replaces each of `count` pixels by its nearest colour among entries 1..254.
GUEST_ROUTINE(RemapPixelsToPalette, 0x463a00, Cdecl, void(uint32_t palette, uint32_t pixels, int32_t count));

}  // namespace game::exe
