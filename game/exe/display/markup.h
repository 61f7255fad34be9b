// Marked-up text pages: long texts kept in text files with a small markup
// (entries named by two key characters, forced line breaks, colour and font
// changes, a tab mark and an end mark). A file is loaded into one of three
// sections, the chosen entry broken into lines that fit the section's width,
// and drawn into a 16-bit pixel buffer line by line, with optional limits on
// glyphs, words and lines (the event messages reveal a text word by word with
// a click for each new word). The menu screens show any loaded section.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Three MarkupSection records of 513 bytes, packed (fields unaligned in
// sections 1 and 2). Section 2 is the event messages'.
inline constexpr uint32_t kMarkupSectionTable = 0x50a440u;
inline constexpr uint32_t kMarkupSectionSize = 513;
inline constexpr int32_t kMarkupSectionCount = 3;

// MarkupSection fields by offset; a caller's template has the same layout.
inline constexpr uint32_t kMarkupLoaded = 0;      // 1 while the section holds a parsed text
inline constexpr uint32_t kMarkupShown = 4;       // 1 when the menu screens draw it
inline constexpr uint32_t kMarkupX = 8;           // int32, relative to the menu area
inline constexpr uint32_t kMarkupY = 12;          // int32, relative to the menu area
inline constexpr uint32_t kMarkupWidth = 16;      // int32; lines end 8 pixels before it
inline constexpr uint32_t kMarkupHeight = 20;     // int32
inline constexpr uint32_t kMarkupFont = 24;       // font slot; the font mark changes it
inline constexpr uint32_t kMarkupColours = 28;    // four 16-bit colours
inline constexpr uint32_t kMarkupFileName = 36;   // zero-terminated
inline constexpr uint32_t kMarkupFileNameSize = 261;
inline constexpr uint32_t kMarkupBlock = 297;        // memory block holding the file's text
inline constexpr uint32_t kMarkupLineStarts = 301;   // 16-bit text offsets
inline constexpr uint32_t kMarkupLineStartCount = 100;
inline constexpr uint32_t kMarkupFirstLine = 501;  // 0 for a whole file, 1 for a named entry
inline constexpr uint32_t kMarkupLineCount = 505;  // line starts recorded, line 0 counted
inline constexpr uint32_t kMarkupIndent = 509;     // int32: the tab mark's column from the left edge

constexpr uint32_t markup_section(int32_t s) {
  return kMarkupSectionTable + kMarkupSectionSize * static_cast<uint32_t>(s);
}

// MarkupWordsSounded (menu_kit.h): words of the current page that have
// played their click; parsing resets it.

// Texts of the game's file.
inline constexpr uint32_t kMarkupBlockName = 0x4c458cu;

// The executable's image data of the marked-up pages: the one-byte key its
// text loader hands the descrambler for a scrambled file (marker 254, then
// every byte combined with the key), found in the copy's code.
struct MarkupImageData {
  uint32_t text_key = 0;
};
MarkupImageData& markup_image_data();

// ---- routines ----

// Loads the file the template names into free section `section` and breaks
// the entry named k1 k2 into lines (k1 "#": the whole file); the text's
// height goes to *height_out. 1, or 0.
GUEST_ROUTINE(ParseMarkupFile, 0x43d820, Cdecl,
              int32_t(int32_t section, uint32_t source, uint32_t height_out, uint32_t key1, uint32_t key2));
// Writes -1, then the offset just after the entry's header, to *position_out;
// 1 when found.
GUEST_ROUTINE(FindMarkupEntry, 0x43dda0, Cdecl,
              int32_t(int32_t section, uint32_t position_out, uint32_t key1, uint32_t key2));
// Copies the entry's title (its text up to "@", "|" or "#") to `dst`; 1, or 0.
GUEST_ROUTINE(CopyMarkupEntryTitle, 0x43de90, Cdecl,
              int32_t(int32_t section, uint32_t key1, uint32_t key2, uint32_t dst));
// Draws every loaded and shown section into the menu background; 1.
GUEST_ROUTINE(DrawMenuMarkupPage, 0x43dfb0, Cdecl, int32_t());
// Hides the three sections; 1.
GUEST_ROUTINE(HideMarkupSections, 0x43e010, Cdecl, int32_t());
// Shows loaded section `section`; 1, or 0.
GUEST_ROUTINE(SelectMarkupSection, 0x43e030, Cdecl, int32_t(int32_t section));
// Draws the loaded entry of `section` into the pixels; a limit of -1 is none.
// 1, or 0 when a click fails to play.
GUEST_ROUTINE(DrawMarkupPage, 0x43e0a0, Cdecl,
              int32_t(int32_t section, uint32_t pixels, int32_t pitch, int32_t glyph_limit, int32_t word_limit,
                      int32_t line_limit));
// Frees the section's text; 1, or 0.
GUEST_ROUTINE(FreeEventPages, 0x43e530, Cdecl, int32_t(int32_t section));

}  // namespace game::exe
