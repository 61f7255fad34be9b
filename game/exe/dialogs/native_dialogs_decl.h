// What other parts of the executable use of the GDI routines that sit with
// the native dialogs: the DIB-section slots and the game's GDI palette.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The ten 32-byte DIB-section records: +0 in use, +4 the pixel memory,
// +20 the memory device context.
inline constexpr uint32_t kDibSectionTable = 0x4ff6f0u;
inline constexpr uint32_t kDibSectionSize = 32;
inline constexpr uint32_t kDibSectionPixels = 4;
inline constexpr uint32_t kDibSectionDc = 20;

constexpr uint32_t dib_section(int32_t slot) {
  return kDibSectionTable + kDibSectionSize * static_cast<uint32_t>(slot);
}

// Makes an 8-bit top-down DIB section in a memory device context in the
// first free slot, whose number goes to *slot_out; 1, or 0.
GUEST_ROUTINE(BuildDibSection, 0x434340, Cdecl, int32_t(uint32_t slot_out, int32_t width, int32_t height));
// Builds and creates the game's GDI palette from a logical palette.
GUEST_ROUTINE(CreateGdiPalette, 0x4345f0, Cdecl, uint32_t(uint32_t logical_palette));
// Sets a DIB section's colour table entries first..last.
GUEST_ROUTINE(SetDibColours, 0x4347a0, Cdecl, uint32_t(int32_t slot, int32_t first, int32_t last));
// Selects and realizes the game's GDI palette in `dc`; non-zero on success.
GUEST_ROUTINE(RealizeGdiPalette, 0x4347d0, Cdecl, uint32_t(uint32_t dc));
// Reads the file `name` whole into a new memory block (one byte longer than
// the file) and writes its index to *block_out; 1, or 0 after a report.
GUEST_ROUTINE(ReadFileToBlock, 0x4472f0, Cdecl, int32_t(uint32_t name, uint32_t block_out));

}  // namespace game::exe
