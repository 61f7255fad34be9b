#include "toolkit_string.h"

#include <algorithm>

#include "sys/fatal.h"
#include "toolkit_runtime.h"

namespace game::harvolink {

namespace {

constexpr uint8_t kSpace = 0x20;

// A text block for `length` characters and the NUL. A length whose block
// size doesn't fit 32 bits can't be allocated at all; wrapping it to a small
// block would let the writes that follow run over the heap.
uint32_t new_text_block(GuestContext& ctx, uint64_t length) {
  if (length >= 0xFFFFFFFFull) fatal("a toolkit string can't be made " + std::to_string(length) + " characters long");
  return CrtOperatorNew(ctx, static_cast<uint32_t>(length) + 1);
}

void set_text(GuestContext& ctx, uint32_t self, uint32_t text) { ctx.write32(self + kStringText, text); }

// The number texts: formatted into a work string of `work` spaces with the
// library's format, cut to the count the formatting gave, and copied out.
template <class Value>
uint32_t number_text(GuestContext& ctx, uint32_t entry, uint32_t result, uint32_t format, uint32_t work,
                     Value value) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, entry));
  const uint32_t temp = frame.alloc(kToolkitStringSize);
  ConstructToolkitStringSized(ctx, temp, work);
  frame.state(0);
  const int32_t written = FormatIntoToolkitString(ctx, temp, format, value);
  // _vsnprintf answers -1 when the text didn't fit; the work string then
  // holds as much of it as fits, and stays at its length (a resize to the
  // count itself, 0xFFFFFFFF, would ask for a block no heap can give). A
  // formatter that answers the full count instead is read the same way:
  // padding the cut text with spaces would make a number of it that was
  // never formatted.
  const uint32_t length = written < 0 || static_cast<uint32_t>(written) > work ? work : static_cast<uint32_t>(written);
  ResizeToolkitString(ctx, temp, length);
  ConstructToolkitString(ctx, result, temp);
  frame.state(-1);
  DestroyToolkitString(ctx, temp);
  return result;
}

// Appends the text of a number made by `make` into a temporary string.
template <class Make, class Value>
uint32_t append_number(GuestContext& ctx, uint32_t entry, uint32_t self, const Make& make, Value value) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, entry));
  const uint32_t temp = frame.alloc(kToolkitStringSize);
  make(ctx, temp, value);
  frame.state(0);
  AppendToolkitText(ctx, self, temp, 1u);
  frame.state(-1);
  DestroyToolkitString(ctx, temp);
  return self;
}

// The four comparisons with a temporary copy of the text of `b`'s second dword.
int32_t compare_with_copy(GuestContext& ctx, uint32_t entry, uint32_t a, uint32_t b) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, entry));
  const uint32_t temp = frame.alloc(kToolkitStringSize);
  ConstructToolkitStringEx(ctx, temp, ctx.read32(b + 4), 1u);
  frame.state(0);
  const int32_t order = CompareToolkitString(ctx, a, temp, 1u);
  frame.state(-1);
  DestroyToolkitString(ctx, temp);
  return order;
}

uint32_t convert_text(GuestContext& ctx, uint32_t self, uint32_t slot) {
  call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(slot), string_text(ctx, self));
  return self;
}

uint32_t parse_integer(GuestContext& ctx, uint32_t self, uint32_t start, uint32_t end, uint32_t base,
                       uint32_t slot) {
  GuestFrame frame(ctx);
  const uint32_t end_pointer = frame.alloc(4);
  const uint32_t text = string_text(ctx, self);
  // Never parse from beyond the NUL: a start past the end would read
  // whatever lies after the text block on the heap as if it were the text.
  start = std::min(start, CrtStrlen(ctx, text));
  const uint32_t value =
      call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(slot), text + start, end_pointer, base);
  if (end != 0) ctx.write32(end, ctx.read32(end_pointer) - text);
  return value;
}

}  // namespace

// ---- construction, assignment, destruction ----

GUEST_BODY(ConstructEmptyToolkitString)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kToolkitStringVtable);
  const uint32_t text = CrtOperatorNew(ctx, 1u);
  ctx.write8(text, 0);
  set_text(ctx, self, text);
  return self;
}

GUEST_BODY(ConstructToolkitStringEx)(GuestContext& ctx, uint32_t self, uint32_t text, uint32_t copy) {
  ctx.write32(self, kToolkitStringVtable);
  set_text(ctx, self, copy != 0 ? DuplicateText(ctx, text) : text);
  return self;
}

GUEST_BODY(ConstructToolkitString)(GuestContext& ctx, uint32_t self, uint32_t other) {
  ctx.write32(self, kToolkitStringVtable);
  set_text(ctx, self, DuplicateText(ctx, string_text(ctx, other)));
  return self;
}

GUEST_BODY(ConstructToolkitStringSized)(GuestContext& ctx, uint32_t self, uint32_t length) {
  ctx.write32(self, kToolkitStringVtable);
  const uint32_t text = new_text_block(ctx, length);
  guest_fill(ctx, text, kSpace, length);
  ctx.write8(text + length, 0);
  set_text(ctx, self, text);
  return self;
}

GUEST_BODY(AssignToolkitString)(GuestContext& ctx, uint32_t self, uint32_t other) {
  if (other == self) return self;
  CrtOperatorDelete(ctx, string_text(ctx, self));
  set_text(ctx, self, DuplicateText(ctx, string_text(ctx, other)));
  return self;
}

GUEST_BODY(AssignToolkitText)(GuestContext& ctx, uint32_t self, uint32_t text) {
  const uint32_t old = string_text(ctx, self);
  if (text == old) return self;
  // The copy is taken before the old block goes, so that a text inside the
  // string's own block (a suffix of it) is still there to copy.
  set_text(ctx, self, DuplicateText(ctx, text));
  CrtOperatorDelete(ctx, old);
  return self;
}

GUEST_BODY(DestroyToolkitString)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kToolkitStringVtable);
  CrtOperatorDelete(ctx, string_text(ctx, self));
}

GUEST_BODY(DeleteToolkitString)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitString);
}

GUEST_BODY(DeleteToolkitStringVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, kToolkitStringSize, DestroyToolkitString);
}

// ---- length and editing ----

GUEST_BODY(ToolkitStringLength)(GuestContext& ctx, uint32_t self) { return CrtStrlen(ctx, string_text(ctx, self)); }

GUEST_BODY(IsToolkitTextEmpty)(GuestContext& ctx, uint32_t self) {
  return CrtStrlen(ctx, string_text(ctx, self)) == 0 ? 1u : 0u;
}

GUEST_BODY(ResizeToolkitString)(GuestContext& ctx, uint32_t self, uint32_t length) {
  const uint32_t text = string_text(ctx, self);
  const uint32_t old_length = CrtStrlen(ctx, text);
  if (length == old_length) return self;
  const uint32_t block = new_text_block(ctx, length);
  const uint32_t kept = std::min(length, old_length);
  if (kept != 0) crt_memmove(ctx, block, text, kept);
  if (length > old_length) guest_fill(ctx, block + old_length, kSpace, length - old_length);
  ctx.write8(block + length, 0);
  CrtOperatorDelete(ctx, text);
  set_text(ctx, self, block);
  return self;
}

GUEST_BODY(ClearToolkitString)(GuestContext& ctx, uint32_t self) { return ResizeToolkitString(ctx, self, 0u); }

GUEST_BODY(AppendToolkitChars)(GuestContext& ctx, uint32_t self, uint32_t c, uint32_t count) {
  const uint32_t length = ToolkitStringLength(ctx, self);
  const uint64_t wanted = uint64_t{length} + count;  // as for the insertion: no wrapped length
  if (wanted >= 0xFFFFFFFFull) fatal("a toolkit string can't be made " + std::to_string(wanted) + " characters long");
  ResizeToolkitString(ctx, self, static_cast<uint32_t>(wanted));
  guest_fill(ctx, string_text(ctx, self) + length, static_cast<uint8_t>(c), count);
  return self;
}

GUEST_BODY(InsertToolkitText)(GuestContext& ctx, uint32_t self, uint32_t position, uint32_t text, uint32_t times) {
  if (times == 0) return self;
  const uint32_t piece = ToolkitStringLength(ctx, text);
  if (piece == 0) return self;

  if (text == self) {
    // Inserting a string into itself: after the resize and the move, the
    // copies would be read from the very text they are written into, each
    // character reading what the ones before it wrote ("abc" into itself at
    // 1 would give "aaaaaa"), so they come from a copy taken first.
    GuestFrame frame(ctx);
    const uint32_t copy = frame.alloc(kToolkitStringSize);
    ConstructToolkitString(ctx, copy, self);
    InsertToolkitText(ctx, self, position, copy, times);
    DestroyToolkitString(ctx, copy);
    return self;
  }

  const uint32_t length = ToolkitStringLength(ctx, self);
  // The length the string would take is counted in 64 bits: its 32-bit
  // product and sum could wrap to a small resize that the copies then run
  // far past.
  const uint64_t added = uint64_t{piece} * times;
  if (uint64_t{length} + added >= 0xFFFFFFFFull)
    fatal("a toolkit string can't be made " + std::to_string(length + added) + " characters long");
  // A position past the end inserts at the end: the characters after the
  // position are counted as length - position, which must not wrap.
  position = std::min(position, length);
  const uint32_t gap = static_cast<uint32_t>(added);
  ResizeToolkitString(ctx, self, length + gap);
  const uint32_t block = string_text(ctx, self);
  guest_copy(ctx, block + position + gap, block + position, length - position);  // from the end backwards
  OverwriteToolkitText(ctx, self, position, text, times);
  return self;
}

GUEST_BODY(AppendToolkitText)(GuestContext& ctx, uint32_t self, uint32_t text, uint32_t times) {
  return InsertToolkitText(ctx, self, ToolkitStringLength(ctx, self), text, times);
}

GUEST_BODY(AppendToolkitTextOnce)(GuestContext& ctx, uint32_t self, uint32_t text) {
  return AppendToolkitText(ctx, self, text, 1u);
}

GUEST_BODY(AppendToolkitTextOnceAlt)(GuestContext& ctx, uint32_t self, uint32_t text) {
  return AppendToolkitText(ctx, self, text, 1u);
}

GUEST_BODY(OverwriteToolkitText)(GuestContext& ctx, uint32_t self, uint32_t position, uint32_t pattern,
                                 uint32_t times) {
  // Neither length changes while the characters are written, so both are
  // measured once; each character is read from the pattern as it is then,
  // which keeps a pattern that is this very string working as in place.
  const uint32_t length = ToolkitStringLength(ctx, self);
  const uint32_t piece = ToolkitStringLength(ctx, pattern);
  // An empty pattern writes nothing, but the loop would still count through
  // all of the caller's copies without moving.
  if (piece == 0) return self;
  uint32_t at = position;
  for (uint32_t copy = 0; copy < times && at < length; ++copy) {
    for (uint32_t i = 0; i < piece && at < length; ++i, ++at)
      ctx.write8(string_text(ctx, self) + at, ctx.read8(string_text(ctx, pattern) + i));
  }
  return self;
}

GUEST_BODY(EraseToolkitText)(GuestContext& ctx, uint32_t self, uint32_t position, uint32_t count) {
  const uint32_t length = ToolkitStringLength(ctx, self);
  // An empty string, or a position past the end, has nothing to erase (the
  // count of what remains after the position must not wrap).
  if (length == 0 || position > length) return self;
  const uint32_t erased = std::min(count, length - position);
  const uint32_t text = string_text(ctx, self);
  guest_copy(ctx, text + position, text + position + erased, length - position - erased);
  ResizeToolkitString(ctx, self, length - erased);
  return self;
}

GUEST_BODY(TrimToolkitTextEnd)(GuestContext& ctx, uint32_t self, uint32_t set) {
  int32_t i = static_cast<int32_t>(ToolkitStringLength(ctx, self)) - 1;
  while (i >= 0 && crt_strchr(ctx, set, ctx.read_i8(string_text(ctx, self) + static_cast<uint32_t>(i))) != 0) --i;
  return ResizeToolkitString(ctx, self, static_cast<uint32_t>(i + 1));
}

GUEST_BODY(TrimToolkitTextStart)(GuestContext& ctx, uint32_t self, uint32_t set) {
  const uint32_t length = ToolkitStringLength(ctx, self);
  uint32_t k = 0;
  while (k < length && crt_strchr(ctx, set, ctx.read_i8(string_text(ctx, self) + k)) != 0) ++k;
  if (k != 0) EraseToolkitText(ctx, self, 0u, k);
  return self;
}

GUEST_BODY(ToolkitCharAt)(GuestContext& ctx, uint32_t self, uint32_t index) {
  return (index & 0xFFFFFF00u) | ctx.read8(string_text(ctx, self) + index);
}

GUEST_BODY(ToolkitCharAddress)(GuestContext& ctx, uint32_t self, uint32_t index) {
  return string_text(ctx, self) + index;
}

GUEST_BODY(CopyToolkitText)(GuestContext& ctx, uint32_t self) { return DuplicateText(ctx, string_text(ctx, self)); }

// ---- pieces ----

GUEST_BODY(ToolkitSubstring)(GuestContext& ctx, uint32_t self, uint32_t result, uint32_t start, uint32_t count) {
  const uint32_t length = ToolkitStringLength(ctx, self);
  if (length == 0) return ConstructEmptyToolkitString(ctx, result);
  // A start past the end gives the empty rest: the count of what remains
  // after it would wrap, and the copy run far past the text.
  start = std::min(start, length);
  const uint32_t taken = std::min(count, length - start);
  const uint32_t block = new_text_block(ctx, taken);
  crt_memmove(ctx, block, string_text(ctx, self) + start, taken);
  ctx.write8(block + taken, 0);
  return ConstructToolkitStringEx(ctx, result, block, 0u);
}

GUEST_BODY(ToolkitStringTail)(GuestContext& ctx, uint32_t self, uint32_t result, uint32_t start) {
  return ToolkitSubstring(ctx, self, result, start, ToolkitStringLength(ctx, self));
}

GUEST_BODY(ToolkitStringHead)(GuestContext& ctx, uint32_t self, uint32_t result, uint32_t count) {
  return ToolkitSubstring(ctx, self, result, 0u, count);
}

GUEST_BODY(ConcatToolkitStrings)(GuestContext& ctx, uint32_t result, uint32_t a, uint32_t b) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ConcatToolkitStrings.address));
  const uint32_t temp = frame.alloc(kToolkitStringSize);
  ConstructToolkitString(ctx, temp, a);
  frame.state(0);
  AppendToolkitText(ctx, temp, b, 1u);
  ConstructToolkitString(ctx, result, temp);
  frame.state(-1);
  DestroyToolkitString(ctx, temp);
  return result;
}

// ---- searching and comparing ----

GUEST_BODY(FindToolkitText)(GuestContext& ctx, uint32_t self, uint32_t text, uint32_t start) {
  const uint32_t own = string_text(ctx, self);
  // Nothing to search beyond the NUL: strstr would look through whatever
  // follows the text block on the heap and could answer a place outside it.
  if (start > CrtStrlen(ctx, own)) return -1;
  const uint32_t found = crt_strstr(ctx, own + start, string_text(ctx, text));
  return found == 0 ? -1 : static_cast<int32_t>(found - own);
}

GUEST_BODY(CompareToolkitString)(GuestContext& ctx, uint32_t self, uint32_t other, uint32_t exact) {
  const uint32_t a = string_text(ctx, self);
  const uint32_t b = string_text(ctx, other);
  return exact != 0 ? CrtStrcmp(ctx, a, b) : crt_stricmp(ctx, a, b);
}

GUEST_BODY(CompareToolkitStringPrefix)(GuestContext& ctx, uint32_t self, uint32_t other, uint32_t count,
                                       uint32_t exact) {
  const uint32_t a = string_text(ctx, self);
  const uint32_t b = string_text(ctx, other);
  return exact != 0 ? crt_strncmp(ctx, a, b, count) : crt_strnicmp(ctx, a, b, count);
}

GUEST_BODY(CompareToolkitStrings)(GuestContext& ctx, uint32_t a, uint32_t b) {
  return CompareToolkitString(ctx, a, b, 1u);
}

GUEST_BODY(ToolkitStringsEqual)(GuestContext& ctx, uint32_t a, uint32_t b) {
  return CompareToolkitString(ctx, a, b, 1u) == 0 ? 1u : 0u;
}

GUEST_BODY(ToolkitStringEqualsCopy)(GuestContext& ctx, uint32_t a, uint32_t b) {
  return compare_with_copy(ctx, ToolkitStringEqualsCopy.address, a, b) == 0 ? 1u : 0u;
}

GUEST_BODY(ToolkitStringDiffersFromCopy)(GuestContext& ctx, uint32_t a, uint32_t b) {
  return compare_with_copy(ctx, ToolkitStringDiffersFromCopy.address, a, b) != 0 ? 1u : 0u;
}

GUEST_BODY(ToolkitStringCopyTestFalse)(GuestContext& ctx, uint32_t a, uint32_t b) {
  compare_with_copy(ctx, ToolkitStringCopyTestFalse.address, a, b);
  return 0;
}

GUEST_BODY(ToolkitStringCopyTestTrue)(GuestContext& ctx, uint32_t a, uint32_t b) {
  compare_with_copy(ctx, ToolkitStringCopyTestTrue.address, a, b);
  return 1;
}

// ---- converting and parsing ----

GUEST_BODY(ConvertToolkitTextA)(GuestContext& ctx, uint32_t self) { return convert_text(ctx, self, kConvertSlotA); }
GUEST_BODY(ConvertToolkitTextB)(GuestContext& ctx, uint32_t self) { return convert_text(ctx, self, kConvertSlotB); }
GUEST_BODY(ConvertToolkitTextC)(GuestContext& ctx, uint32_t self) { return convert_text(ctx, self, kConvertSlotC); }

GUEST_BODY(ParseToolkitIntegerA)(GuestContext& ctx, uint32_t self, uint32_t start, uint32_t end, uint32_t base) {
  return parse_integer(ctx, self, start, end, base, kParseIntegerSlotA);
}

GUEST_BODY(ParseToolkitIntegerB)(GuestContext& ctx, uint32_t self, uint32_t start, uint32_t end, uint32_t base) {
  return parse_integer(ctx, self, start, end, base, kParseIntegerSlotB);
}

GUEST_BODY(ParseToolkitReal)(GuestContext& ctx, uint32_t self, uint32_t start, uint32_t end) {
  GuestFrame frame(ctx);
  const uint32_t end_pointer = frame.alloc(4);
  const uint32_t text = string_text(ctx, self);
  start = std::min(start, CrtStrlen(ctx, text));  // as for the integers: not past the NUL
  const double value =
      call_guest<Cdecl, double(uint32_t, uint32_t)>(ctx, ctx.read32(kStrtodSlot), text + start, end_pointer);
  if (end != 0) ctx.write32(end, ctx.read32(end_pointer) - text);
  return value;
}

// ---- formatting and numbers ----

GUEST_BODY(FormatToolkitTextList)(GuestContext& ctx, uint32_t self, uint32_t format, uint32_t args) {
  return crt_vsnprintf(ctx, string_text(ctx, self), ToolkitStringLength(ctx, self), format, args);
}

GUEST_BODY(FormatIntoToolkitString)(GuestContext& ctx, uint32_t self, uint32_t format, VarArgs rest) {
  return crt_vsnprintf(ctx, string_text(ctx, self), ToolkitStringLength(ctx, self), format, rest.address());
}

GUEST_BODY(FormatToolkitString)(GuestContext& ctx, uint32_t result, uint32_t size, uint32_t format, VarArgs rest) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, FormatToolkitString.address));
  const uint32_t temp = frame.alloc(kToolkitStringSize);
  ConstructToolkitStringSized(ctx, temp, size);
  frame.state(0);
  crt_vsnprintf(ctx, string_text(ctx, temp), size, format, rest.address());
  ConstructToolkitString(ctx, result, temp);
  frame.state(-1);
  DestroyToolkitString(ctx, temp);
  return result;
}

GUEST_BODY(FormatToolkitNumber)(GuestContext& ctx, uint32_t result, uint32_t value) {
  return number_text(ctx, FormatToolkitNumber.address, result, kNumberFormat, kIntegerWorkLength, value);
}

GUEST_BODY(FormatToolkitInteger)(GuestContext& ctx, uint32_t result, uint32_t value) {
  return number_text(ctx, FormatToolkitInteger.address, result, kIntegerFormat, kIntegerWorkLength, value);
}

GUEST_BODY(FormatToolkitReal)(GuestContext& ctx, uint32_t result, double value) {
  return number_text(ctx, FormatToolkitReal.address, result, kRealFormat, kRealWorkLength, value);
}

GUEST_BODY(ToolkitCharText)(GuestContext& ctx, uint32_t result, uint32_t c) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ToolkitCharText.address));
  const uint32_t temp = frame.alloc(kToolkitStringSize);
  ConstructToolkitStringSized(ctx, temp, 1u);
  frame.state(0);
  ctx.write8(string_text(ctx, temp), static_cast<uint8_t>(c));
  ConstructToolkitString(ctx, result, temp);
  frame.state(-1);
  DestroyToolkitString(ctx, temp);
  return result;
}

GUEST_BODY(AppendToolkitNumber)(GuestContext& ctx, uint32_t self, uint32_t value) {
  return append_number(ctx, AppendToolkitNumber.address, self, FormatToolkitNumber, value);
}

GUEST_BODY(AppendToolkitInteger)(GuestContext& ctx, uint32_t self, uint32_t value) {
  return append_number(ctx, AppendToolkitInteger.address, self, FormatToolkitInteger, value);
}

GUEST_BODY(AppendToolkitReal)(GuestContext& ctx, uint32_t self, double value) {
  return append_number(ctx, AppendToolkitReal.address, self, FormatToolkitReal, value);
}

// ---- C strings and streams ----

GUEST_BODY(DuplicateText)(GuestContext& ctx, uint32_t text) {
  const uint32_t length = CrtStrlen(ctx, text);
  const uint32_t block = new_text_block(ctx, length);
  guest_copy(ctx, block, text, length);
  ctx.write8(block + length, 0);
  return block;
}

GUEST_BODY(WriteToolkitText)(GuestContext& ctx, uint32_t stream, uint32_t string) {
  stream_insert_text(ctx, stream, string_text(ctx, string));
  return stream;
}

}  // namespace game::harvolink
