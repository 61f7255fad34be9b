// Glyph records of character codes. Single-byte codes index a table of 256
// records; the two-byte (Shift-JIS) codes of the JIS X 0208 character set
// index one of three tables (symbols, first-level kanji, second-level kanji)
// after being turned into a dense index within their group through the
// game's segment tables.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data of the game's file ----

// Glyph tables.
inline constexpr uint32_t kSingleByteGlyphs = 0x4cd490u;  // 256 records of 12 bytes
inline constexpr uint32_t kSingleByteGlyphSize = 12;
inline constexpr uint32_t kSymbolGlyphs = 0x4ce090u;       // 524 records of 24 bytes
inline constexpr uint32_t kKanji1Glyphs = 0x4d11b0u;       // 2965 records
inline constexpr uint32_t kKanji2Glyphs = 0x4e27a8u;       // 3390 records
inline constexpr uint32_t kDoubleByteGlyphSize = 24;

// Segment tables: 4-byte entries, a 16-bit first code and the 16-bit index of
// that code within its group.
inline constexpr uint32_t kSymbolSegments = 0x4f6578u;
inline constexpr uint32_t kKanji1Segments = 0x4f6648u;
// Not confirmed: a second-level table of 37 entries here would run over the
// chat-line formats and the file loader's texts (kChatOutMarksFormat is the
// same address).
inline constexpr uint32_t kKanji2Segments = 0x4f6748u;
inline constexpr uint32_t kSegmentEntrySize = 4;
inline constexpr uint32_t kSegmentFirstCode = 0;
inline constexpr uint32_t kSegmentFirstIndex = 2;

// ---- routines ----

// Writes the glyph record of `code` (low 16 bits) to *record_out; 1, or 0
// with nothing written for a code without a glyph.
GUEST_ROUTINE(MapDoubleByteGlyph, 0x4807c0, Cdecl, int32_t(uint32_t code, uint32_t record_out));
// The index of a two-byte code (low 16 bits) within its group, or -1.
GUEST_ROUTINE(MapGlyphWorker, 0x480870, Cdecl, int32_t(uint32_t code));

}  // namespace game::exe
