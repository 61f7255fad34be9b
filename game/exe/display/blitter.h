// Picture sets and the clipped blitter. Every 2D element of the screens
// (panels, buttons, icons, the software cursor, font glyphs) is a frame of a
// picture set: a picture file read whole into a memory block and used in
// place. The blitters copy one frame into a destination bitmap given by its
// base address and row pitch, through the one clip rectangle all 2D drawing
// shares; on a 16-bit display the frame's palette indices are translated
// through the blit palette.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- the picture-set layout ----

// Header words, by offset from the start of the set.
inline constexpr uint32_t kPictureWord0 = 0;        // shown by the picture-frame dialog only
inline constexpr uint32_t kPictureFrameCount = 4;   // frames 0 .. count - 1
inline constexpr uint32_t kPictureFrameTable = 12;  // offset of the frame records
inline constexpr uint32_t kPicturePixelArea = 16;   // offset of the pixel area

// Frame records: 36 bytes each.
inline constexpr uint32_t kPictureFrameSize = 36;
inline constexpr uint32_t kFrameRecordWidth = 4;    // int32
inline constexpr uint32_t kFrameRecordHeight = 8;   // int32
inline constexpr uint32_t kFrameRecordPixels = 16;  // offset from the pixel area
inline constexpr uint32_t kFrameRecordOriginX = 28;  // int32: callers draw at their x minus this
inline constexpr uint32_t kFrameRecordOriginY = 32;  // int32

// ---- data ----

// The clip rectangle of all 2D drawing: left and top inclusive, right and
// bottom exclusive (signed dwords).
inline constexpr uint32_t kClipRect = 0x50c220u;
inline constexpr uint32_t kClipLeft = kClipRect + 0;
inline constexpr uint32_t kClipTop = kClipRect + 4;
inline constexpr uint32_t kClipRight = kClipRect + 8;
inline constexpr uint32_t kClipBottom = kClipRect + 12;
// Address of the 256 16-bit colours the blitters use on a 16-bit display.
inline constexpr uint32_t kBlitPalette = 0x50c230u;

// ---- routines ----

// Accessors of a picture set; neither index nor set is checked.
GUEST_ROUTINE(GetPictureFramePixels, 0x446180, Cdecl, uint32_t(int32_t frame, uint32_t set));
GUEST_ROUTINE(GetPictureWord1, 0x4461a0, Cdecl, uint32_t(uint32_t set));  // the frame count
GUEST_ROUTINE(GetPictureWord0, 0x4461b0, Cdecl, uint32_t(uint32_t set));
GUEST_ROUTINE(GetPictureFrameWidth, 0x4461c0, Cdecl, int32_t(int32_t frame, uint32_t set));
GUEST_ROUTINE(GetPictureFrameHeight, 0x4461e0, Cdecl, int32_t(int32_t frame, uint32_t set));
GUEST_ROUTINE(GetPictureFrameWord28, 0x446200, Cdecl, int32_t(int32_t frame, uint32_t set));  // origin x
GUEST_ROUTINE(GetPictureFrameWord32, 0x446220, Cdecl, int32_t(int32_t frame, uint32_t set));  // origin y
GUEST_ROUTINE(GetPictureFrame, 0x446240, Cdecl, uint32_t(int32_t frame, uint32_t set));       // the record

// left = x, top = y, right = x + width, bottom = y + height.
GUEST_ROUTINE(SetClipRect, 0x447b20, Cdecl, void(int32_t x, int32_t y, int32_t width, int32_t height));
// Writes left, top, right, bottom to four dwords at `out`.
GUEST_ROUTINE(GetClipRect, 0x447b50, Cdecl, void(uint32_t out));
// Stores the four edges as given.
GUEST_ROUTINE(SetClipRectEdges, 0x447b80, Cdecl, void(int32_t left, int32_t top, int32_t right, int32_t bottom));
// Stores the blit palette's address and answers it.
GUEST_ROUTINE(SetBlitPalette, 0x447bb0, Cdecl, uint32_t(uint32_t palette));

// The blitters draw frame (frame & 0xFF) with its top-left pixel at (x, y),
// clipped, and always answer 1. Pixel value 0 is transparent.
GUEST_ROUTINE(BlitClipped, 0x4475d0, Cdecl,
              int32_t(uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch, int32_t x, int32_t y));
// Transparent is the value of the first drawn pixel; the seventh argument is
// not used.
GUEST_ROUTINE(BlitClippedVariant, 0x447760, Cdecl,
              int32_t(uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch, int32_t x, int32_t y,
                      uint32_t unused));
// The frame is a mask: 0 transparent, 1..4 the four colours (on a 16-bit
// display 1 and 2 only, given as 5-6-5).
GUEST_ROUTINE(BlitGlyph, 0x447900, Cdecl,
              int32_t(uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch, int32_t x, int32_t y,
                      uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4));

}  // namespace game::exe
