// The GDI state the display code and the picture dialogs share: a table of
// memory device contexts each holding an 8-bit top-down DIB section, and the
// game's one GDI logical palette with its matching DIB colour table.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// The DIB slots: 11 records of 32 bytes.
inline constexpr uint32_t kDibSectionTable = 0x4ff6f0u;
inline constexpr int32_t kDibSectionCount = 11;
inline constexpr uint32_t kDibSectionSize = 32;
inline constexpr uint32_t kDibSectionInUse = 0;      // int32: 1 while the slot holds a section
inline constexpr uint32_t kDibSectionPixels = 4;     // first pixel, top row first
inline constexpr uint32_t kDibSectionPixelCount = 8; // width x height
inline constexpr uint32_t kDibSectionWidth = 12;
inline constexpr uint32_t kDibSectionHeight = 16;
inline constexpr uint32_t kDibSectionDc = 20;        // the slot's memory device context
inline constexpr uint32_t kDibSectionBitmap = 24;    // the DIB section
inline constexpr uint32_t kDibSectionReplaced = 28;  // what selecting the bitmap replaced

constexpr uint32_t dib_section(int32_t slot) {
  return kDibSectionTable + kDibSectionSize * static_cast<uint32_t>(slot);
}

// The palette state, kept right after the slot table with it: the palette
// made last, the palette its selection into the main window's device context
// replaced, the logical palette record (version, count, 256 entries of red,
// green, blue, flags) and the DIB colour table (256 entries of blue, green,
// red, 0).
inline constexpr uint32_t kGdiPaletteHandle = 0x4ff850u;
inline constexpr uint32_t kGdiReplacedPalette = 0x4ff854u;
inline constexpr uint32_t kGdiLogicalPalette = 0x4ff858u;
inline constexpr uint32_t kGdiLogicalPaletteSize = 4 + 256 * 4;
inline constexpr uint32_t kGdiColourTable = kGdiLogicalPalette + kGdiLogicalPaletteSize;

// ---- routines ----

// Marks all 11 slots free.
GUEST_ROUTINE(InitDibTable, 0x4345d0, Cdecl, void());
// Makes an 8-bit top-down DIB section of width x height in a memory device
// context in the first free slot, whose number goes to *slot_out; 1, or 0
// (no free slot, or GDI refused; the slot stays free).
GUEST_ROUTINE(BuildDibSection, 0x434340, Cdecl, int32_t(uint32_t slot_out, int32_t width, int32_t height));
// Releases every slot in use.
GUEST_ROUTINE(ReleaseAllDibSections, 0x4345a0, Cdecl, void());
// Builds the game's GDI palette from entries 1..254 of a palette record
// (entry 0 black, 255 white, the system's reserved entries over 0..9 and
// 246..255) and selects it into the main window's device context; 1, or 0.
GUEST_ROUTINE(CreateGdiPalette, 0x4345f0, Cdecl, uint32_t(uint32_t palette));
// Puts the replaced palette back and deletes the game's; 1, or 0.
GUEST_ROUTINE(ReleaseGdiPalette, 0x434770, Cdecl, uint32_t());
// Gives the slot's DIB section colours 0..254 of the DIB colour table; 1, or
// 0. The two further arguments its callers pass are not read.
GUEST_ROUTINE(SetDibColours, 0x4347a0, Cdecl, uint32_t(int32_t slot, int32_t first, int32_t last));
// Selects and realizes the game's GDI palette in `dc`; 1, or 0.
GUEST_ROUTINE(RealizeGdiPalette, 0x4347d0, Cdecl, uint32_t(uint32_t dc));

// Releases one slot: 1, or 0 for a slot outside 0..10, one not in use, or a
// GDI call that failed (the slot then stays in use).
int32_t ReleaseDibSection(GuestContext& ctx, int32_t slot);

}  // namespace game::exe
