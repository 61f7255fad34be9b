// Primitive drawing on a bitmap given by base address and row pitch in
// bytes: one pixel, a run of pixels in one of four directions, a rectangle's
// outline, a 2x enlargement of a 16-bit picture and the halving of a 16-bit
// rectangle's brightness (the darkening behind panels and menus).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Directions of DrawLine.
inline constexpr uint32_t kRunLeft = 0;
inline constexpr uint32_t kRunRight = 1;
inline constexpr uint32_t kRunUp = 2;
inline constexpr uint32_t kRunDown = 3;
// The table of DrawLine's four runs, by direction.
inline constexpr uint32_t kDrawLineJumpTable = 0x463e90u;

// ---- routines ----

// `format` as IsRgb565 answers it: 1 stores the 5-6-5 colour, 2 stores it as
// 5-5-5, anything else stores the low byte (8-bit).
GUEST_ROUTINE(PutPixel, 0x463c40, Cdecl,
              void(uint32_t base, int32_t x, int32_t y, uint32_t colour, int32_t pitch, int32_t format));
// Columns x .. x + width and rows y .. y + height, edges only.
GUEST_ROUTINE(DrawRectOutline, 0x463cc0, Cdecl,
              void(uint32_t base, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour,
                   int32_t pitch, int32_t format));
// `length` pixels from (x, y) in `direction` (0 left, 1 right, 2 up, 3 down).
GUEST_ROUTINE(DrawLine, 0x463d80, Cdecl,
              void(uint32_t base, int32_t x, int32_t y, uint32_t direction, int32_t length, uint32_t colour,
                   int32_t pitch, int32_t format));
// Every 16-bit source pixel becomes a 2 x 2 square; rows are taken two pixels
// (four bytes) at a time.
GUEST_ROUTINE(ScaleBlit2x, 0x463ea0, Cdecl,
              void(uint32_t src, uint32_t dst, int32_t src_pitch, int32_t dst_pitch, uint32_t row_bytes,
                   int32_t rows));
// Halves red, green and blue of every 16-bit pixel of the rectangle.
GUEST_ROUTINE(DimRect, 0x463f00, Cdecl,
              void(uint32_t base, int32_t pitch, int32_t x, int32_t y, int32_t width, int32_t height));

}  // namespace game::exe
