// Texts of the game's image that routines of every subsystem use: the empty
// text and the small wsprintf formats. They live in their own namespace so
// that a file's local name for one of them never clashes with these.
#pragma once

#include <cstdint>

namespace game::exe::texts {

// The game's empty text (a lone terminator): copied to clear a name, passed
// where a routine wants "no text", compared with to test for an undefined
// record. Nothing writes it.
inline constexpr uint32_t kEmptyText = 0x4fa524u;
inline constexpr uint32_t kFormatOneNumber = 0x4c11ccu;      // "%d"
inline constexpr uint32_t kFormatOneText = 0x4c12b4u;        // "%s"
inline constexpr uint32_t kFormatTextAndNumber = 0x4c12f4u;  // "%s%d"
// The map view's blank cell label; the file loader also ends its error
// reports with it.
inline constexpr uint32_t kCellLabelBlank = 0x4c18b4u;
// What the unit pages and the unit info panel show for a value a unit has
// not (the pages' bank text 128, for 255).
inline constexpr uint32_t kUnitPageNoValue = 0x4ca958u;

// The debug logger's format and the messages that many routines hand it.
inline constexpr uint32_t kLogFormat = 0x4bfb5cu;
inline constexpr uint32_t kNoCellText = 0x4c0430u;
inline constexpr uint32_t kNoUnitText = 0x4c0b74u;
inline constexpr uint32_t kNoGroundObjectText = 0x4c0dd0u;
inline constexpr uint32_t kNoVisibilityText = 0x4c0edcu;

}  // namespace game::exe::texts
