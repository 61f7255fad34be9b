// The game's pictures are 8-bit Windows bitmap files. Callers read the two
// headers first (to learn the size and allocate the picture), then the colour
// table as a Windows palette record, then the pixels, plain or run-length
// encoded, as rows of exactly biWidth bytes from top to bottom. Also the
// light scrambling of the game's text files: a marker byte, then every byte
// combined with a one-byte key.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- the bitmap file format ----

inline constexpr uint32_t kBitmapFileHeaderSize = 14;
inline constexpr uint32_t kBitmapInfoHeaderSize = 40;
inline constexpr uint32_t kBitmapColourTableSize = 256 * 4;  // RGBQUAD: blue, green, red, reserved
// Fields by offset.
inline constexpr uint32_t kBitmapSignature = 0;     // file header, uint16: "BM"
inline constexpr uint32_t kBitmapPixelOffset = 10;  // file header, uint32: bfOffBits
inline constexpr uint32_t kBitmapWidth = 4;         // info header, int32
inline constexpr uint32_t kBitmapHeight = 8;        // info header, int32: positive for bottom-up rows
inline constexpr uint32_t kBitmapBitCount = 14;     // info header, uint16
inline constexpr uint32_t kBitmapCompression = 16;  // info header, uint32: 0 plain, 1 RLE8

// The palette record LoadBitmapPalette fills (LOGPALETTE): version 0x300,
// 256 entries of red, green, blue, flags.
inline constexpr uint32_t kPaletteRecordSize = 4 + 256 * 4;

// The marker byte that starts a scrambled text.
inline constexpr uint8_t kScrambleMarker = 254;

// Texts of the game's file.
inline constexpr uint32_t kBitmapsSourceText = 0x4c25fcu;  // source-file text of the log lines
inline constexpr uint32_t kBitmapWorkBlockName = 0x4c266cu;

// SetFilePointer: kSetFilePointerSlot (shell/files.h).

// ---- routines ----

// Reads the 14-byte file header and the 40-byte info header into the
// caller's buffers; 1, or 0.
GUEST_ROUTINE(ReadBitmapHeaders, 0x42b500, Cdecl, int32_t(uint32_t path, uint32_t file_header, uint32_t info_header));
// Fills entries first..last of `palette` from the file's colour table (flags
// PC_NOCOLLAPSE) and sets its version and count; the others keep their
// contents. 1, or 0 (also for a 24-bit picture).
GUEST_ROUTINE(LoadBitmapPalette, 0x42b5f0, Cdecl,
              int32_t(uint32_t path, uint32_t palette, int32_t first, int32_t last));
// Fills `dst` (biWidth x biHeight bytes) with the pixels of an 8-bit picture,
// the top row first; 1, or 0.
GUEST_ROUTINE(LoadBitmapPixels, 0x42b800, Cdecl, int32_t(uint32_t path, uint32_t dst));
// Mode 1 removes the marker and unscrambles (a buffer without the marker is
// left as it is); mode 0 scrambles the payload at buffer + 1 and puts the
// marker in front. The length word follows. Only the low bytes of mode and
// key count.
GUEST_ROUTINE(UnscrambleBuffer, 0x438e30, Cdecl, void(uint32_t buffer, uint32_t mode, uint32_t key, uint32_t length));

// The key a loader hands UnscrambleBuffer for the `length` bytes at
// `buffer`: the image-data word `key` (a constant of the loader's code),
// read only where the buffer starts with the marker, so that a copy whose
// key was not found still reads its plain files.
uint32_t descrambling_key(GuestContext& ctx, uint32_t buffer, uint32_t length, const uint32_t& key);

}  // namespace game::exe
