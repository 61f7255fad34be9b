// Drawing an 8-bit BMP file of the game's data into a 16-bit pixel buffer,
// opaque or with one transparent colour index.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// DrawBitmapFile's keys: the bitmap's first pixel index is transparent, or
// nothing is; any other key's low byte is the transparent index.
inline constexpr int32_t kBitmapKeyFirstPixel = -1;
inline constexpr int32_t kBitmapKeyOpaque = -2;

// The width and height of the last bitmap whose headers DrawBitmapFile read
// (before clipping; never reset).
inline constexpr uint32_t kLastBitmapWidth = 0x514134u;
inline constexpr uint32_t kLastBitmapHeight = 0x514138u;

// Reads the bitmap file `name` and draws it with its top-left corner at
// (x, y) of the 16-bit buffer at `pixels` (`pitch` bytes a row), in the
// screen's pixel format, inside columns 0..638 and rows 0..478; 1, or 0.
GUEST_ROUTINE(DrawBitmapFile, 0x4643e0, Cdecl,
              int32_t(uint32_t name, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t key));
// The two words above.
GUEST_ROUTINE(GetLastBitmapWidth, 0x4647c0, Cdecl, int32_t());
GUEST_ROUTINE(GetLastBitmapHeight, 0x4647d0, Cdecl, int32_t());

}  // namespace game::exe
