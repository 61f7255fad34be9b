// The toolkit's string class, ToolkitString: 8 bytes, +0 the virtual table
// pointer, +4 the text, a NUL-terminated byte string on the C runtime's heap
// that the string owns. The length is always strlen of the text; nothing is
// cached, and every operation that reallocates leaves a block of exactly
// length + 1 bytes.
//
// Members are this-calls that remove their stack arguments; the statics and
// the variable-argument functions use the C convention. Functions that return
// a string by value take the address of the result's storage first and
// construct the result there.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::harvolink {

using namespace recomp;

inline constexpr uint32_t kToolkitStringVtable = 0x11007074u;
inline constexpr uint32_t kToolkitStringSize = 8;
inline constexpr uint32_t kStringText = 4;  // offset of the text pointer

// The library's number formats, four bytes apart (at most three characters each).
inline constexpr uint32_t kNumberFormat = 0x1100d56cu;
inline constexpr uint32_t kIntegerFormat = 0x1100d570u;
inline constexpr uint32_t kRealFormat = 0x1100d574u;
// Work-string lengths of the number texts.
inline constexpr uint32_t kIntegerWorkLength = 20;
inline constexpr uint32_t kRealWorkLength = 40;

// ---- construction, assignment, destruction ----

// An empty text: a one-byte block holding NUL.
GUEST_ROUTINE(ConstructEmptyToolkitString, 0x1100132f, Thiscall, uint32_t(uint32_t self));
// A copy of `text` when `copy` is not 0; else the string adopts the block.
GUEST_ROUTINE(ConstructToolkitStringEx, 0x11001118, Thiscall, uint32_t(uint32_t self, uint32_t text, uint32_t copy));
GUEST_ROUTINE(ConstructToolkitString, 0x110011ea, Thiscall, uint32_t(uint32_t self, uint32_t other));
// `length` spaces.
GUEST_ROUTINE(ConstructToolkitStringSized, 0x110012e4, Thiscall, uint32_t(uint32_t self, uint32_t length));
GUEST_ROUTINE(AssignToolkitString, 0x110013a2, Thiscall, uint32_t(uint32_t self, uint32_t other));
// Replaces the text by a copy of a C string (nothing when it is the string's own text).
GUEST_ROUTINE(AssignToolkitText, 0x110014ba, Thiscall, uint32_t(uint32_t self, uint32_t text));
GUEST_ROUTINE(DestroyToolkitString, 0x11001087, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitString, 0x11001410, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteToolkitStringVector, 0x110010e1, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- length and editing ----

GUEST_ROUTINE(ToolkitStringLength, 0x110010a5, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(IsToolkitTextEmpty, 0x11001019, Thiscall, uint32_t(uint32_t self));
// Truncates, or pads with spaces, to `length` characters.
GUEST_ROUTINE(ResizeToolkitString, 0x1100104b, Thiscall, uint32_t(uint32_t self, uint32_t length));
GUEST_ROUTINE(ClearToolkitString, 0x11001073, Thiscall, uint32_t(uint32_t self));
// Appends `count` copies of the character in the low byte of `c`.
GUEST_ROUTINE(AppendToolkitChars, 0x11001014, Thiscall, uint32_t(uint32_t self, uint32_t c, uint32_t count));
// Inserts `times` copies of another string's text at `position`.
GUEST_ROUTINE(InsertToolkitText, 0x1100142e, Thiscall,
              uint32_t(uint32_t self, uint32_t position, uint32_t text, uint32_t times));
GUEST_ROUTINE(AppendToolkitText, 0x11001145, Thiscall, uint32_t(uint32_t self, uint32_t text, uint32_t times));
GUEST_ROUTINE(AppendToolkitTextOnce, 0x11001136, Thiscall, uint32_t(uint32_t self, uint32_t text));
GUEST_ROUTINE(AppendToolkitTextOnceAlt, 0x110012fd, Thiscall, uint32_t(uint32_t self, uint32_t text));
// Writes `times` copies of a pattern from `position` on, never past the end.
GUEST_ROUTINE(OverwriteToolkitText, 0x110012b7, Thiscall,
              uint32_t(uint32_t self, uint32_t position, uint32_t pattern, uint32_t times));
GUEST_ROUTINE(EraseToolkitText, 0x1100130c, Thiscall, uint32_t(uint32_t self, uint32_t position, uint32_t count));
// Strips the trailing characters found in `set`, or the leading ones.
GUEST_ROUTINE(TrimToolkitTextEnd, 0x110010eb, Thiscall, uint32_t(uint32_t self, uint32_t set));
GUEST_ROUTINE(TrimToolkitTextStart, 0x110014e2, Thiscall, uint32_t(uint32_t self, uint32_t set));
// AL = the character at `index`; the rest of EAX holds the upper bits of the index.
GUEST_ROUTINE(ToolkitCharAt, 0x11001307, Thiscall, uint32_t(uint32_t self, uint32_t index));
GUEST_ROUTINE(ToolkitCharAddress, 0x110013cf, Thiscall, uint32_t(uint32_t self, uint32_t index));
// A fresh operator-new copy of the text, which the caller owns.
GUEST_ROUTINE(CopyToolkitText, 0x110014b0, Thiscall, uint32_t(uint32_t self));

// ---- pieces (results constructed at `result`) ----

GUEST_ROUTINE(ToolkitSubstring, 0x1100120d, Thiscall,
              uint32_t(uint32_t self, uint32_t result, uint32_t start, uint32_t count));
GUEST_ROUTINE(ToolkitStringTail, 0x1100101e, Thiscall, uint32_t(uint32_t self, uint32_t result, uint32_t start));
GUEST_ROUTINE(ToolkitStringHead, 0x11001253, Thiscall, uint32_t(uint32_t self, uint32_t result, uint32_t count));
GUEST_ROUTINE(ConcatToolkitStrings, 0x1100134d, Cdecl, uint32_t(uint32_t result, uint32_t a, uint32_t b));

// ---- searching and comparing ----

// Index of the first occurrence of another string's text from `start` on, or -1.
GUEST_ROUTINE(FindToolkitText, 0x110011b8, Thiscall, int32_t(uint32_t self, uint32_t text, uint32_t start));
// strcmp with `exact` not 0, else _stricmp.
GUEST_ROUTINE(CompareToolkitString, 0x1100108c, Thiscall, int32_t(uint32_t self, uint32_t other, uint32_t exact));
GUEST_ROUTINE(CompareToolkitStringPrefix, 0x110011c2, Thiscall,
              int32_t(uint32_t self, uint32_t other, uint32_t count, uint32_t exact));
GUEST_ROUTINE(CompareToolkitStrings, 0x1100111d, Cdecl, int32_t(uint32_t a, uint32_t b));
GUEST_ROUTINE(ToolkitStringsEqual, 0x110012b2, Cdecl, uint32_t(uint32_t a, uint32_t b));
// `b` is any object whose second dword is a text pointer; it is compared
// through a temporary string made from that text.
GUEST_ROUTINE(ToolkitStringEqualsCopy, 0x1100138e, Cdecl, uint32_t(uint32_t a, uint32_t b));
GUEST_ROUTINE(ToolkitStringDiffersFromCopy, 0x110013b1, Cdecl, uint32_t(uint32_t a, uint32_t b));
// Two comparisons of the same form whose answer doesn't depend on the texts.
GUEST_ROUTINE(ToolkitStringCopyTestFalse, 0x1100121c, Cdecl, uint32_t(uint32_t a, uint32_t b));
GUEST_ROUTINE(ToolkitStringCopyTestTrue, 0x1100123a, Cdecl, uint32_t(uint32_t a, uint32_t b));

// ---- converting and parsing ----

// Apply the C runtime's in-place conversion of slot 0x1100e26c, 0x1100e270
// and 0x1100e214 respectively to the text.
GUEST_ROUTINE(ConvertToolkitTextA, 0x110010ff, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(ConvertToolkitTextB, 0x11001203, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(ConvertToolkitTextC, 0x110012cb, Thiscall, uint32_t(uint32_t self));
// The integer from `start` on, by the parser of slot 0x1100e264 and
// 0x1100e234 respectively; `end` (may be 0) gets the index where it stopped.
GUEST_ROUTINE(ParseToolkitIntegerA, 0x1100106e, Thiscall,
              uint32_t(uint32_t self, uint32_t start, uint32_t end, uint32_t base));
GUEST_ROUTINE(ParseToolkitIntegerB, 0x11001258, Thiscall,
              uint32_t(uint32_t self, uint32_t start, uint32_t end, uint32_t base));
GUEST_ROUTINE(ParseToolkitReal, 0x11001285, Thiscall, double(uint32_t self, uint32_t start, uint32_t end));

// ---- formatting and numbers ----

// _vsnprintf into the present text, at most its length.
GUEST_ROUTINE(FormatToolkitTextList, 0x11001230, Thiscall, int32_t(uint32_t self, uint32_t format, uint32_t args));
GUEST_ROUTINE(FormatIntoToolkitString, 0x1100123f, Cdecl, int32_t(uint32_t self, uint32_t format, VarArgs rest));
// A string of at most `size` characters formatted from `format`.
GUEST_ROUTINE(FormatToolkitString, 0x110012f3, Cdecl,
              uint32_t(uint32_t result, uint32_t size, uint32_t format, VarArgs rest));
GUEST_ROUTINE(FormatToolkitNumber, 0x110011d6, Cdecl, uint32_t(uint32_t result, uint32_t value));
GUEST_ROUTINE(FormatToolkitInteger, 0x110014bf, Cdecl, uint32_t(uint32_t result, uint32_t value));
GUEST_ROUTINE(FormatToolkitReal, 0x110011e5, Cdecl, uint32_t(uint32_t result, double value));
// A one-character string of the low byte of `c` (empty for NUL).
GUEST_ROUTINE(ToolkitCharText, 0x11001267, Cdecl, uint32_t(uint32_t result, uint32_t c));
GUEST_ROUTINE(AppendToolkitNumber, 0x11001366, Thiscall, uint32_t(uint32_t self, uint32_t value));
GUEST_ROUTINE(AppendToolkitInteger, 0x110012a8, Thiscall, uint32_t(uint32_t self, uint32_t value));
GUEST_ROUTINE(AppendToolkitReal, 0x11001140, Thiscall, uint32_t(uint32_t self, double value));

// ---- C strings and streams ----

// A fresh operator-new copy of a C string.
GUEST_ROUTINE(DuplicateText, 0x1100146a, Cdecl, uint32_t(uint32_t text));
// Writes the text on an output stream of the stream library; returns the stream.
GUEST_ROUTINE(WriteToolkitText, 0x11001451, Cdecl, uint32_t(uint32_t stream, uint32_t string));

// The text pointer of a string.
inline uint32_t string_text(const GuestContext& ctx, uint32_t string) { return ctx.read32(string + kStringText); }

}  // namespace game::harvolink
