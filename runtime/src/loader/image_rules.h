// How a game module's texts, tables, globals, import words and callbacks are
// found when the program starts: a rule per entry, resolved against the
// user's copy of the module once it is laid out in guest memory. A release
// need not be known in advance: most of what the translated code reads lies
// at an address that only the module's own machine code gives, as an operand
// of a routine whose entry is known.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cpu/function_map.h"
#include "pe/operand_rule.h"
#include "pe/pe_image.h"

namespace recomp {

struct GuestContext;
class CodeReader;  // pe/code_probe.h

// What a resolved value must look like before it is used.
enum class ImageCheck : uint8_t {
  None,
  Text,      // NUL-terminated inside a section of the image
  Format,    // a text whose printf conversions are, in order, `conversions` (d, i, u, x and X all match a number)
  FileName,  // a text naming a file, folder or pattern: no control characters
  Table,     // `size` bytes inside a section of the image
  Guid,      // 16 bytes inside a section of the image
  Code,      // the entry of a routine: inside an executable section
};

enum class ImageEntryKind : uint8_t {
  Given,     // a fixed guest address (`address`)
  Storage,   // zero-filled guest storage of `size` bytes the runtime allocates; `start` is its first word
  Import,    // the import word of `dll`!`function` (or `dll`!#`ordinal`) the loader bound
  Callback,  // a guest address the runtime gives `callback`, reached through the dispatch
  Operand,   // an operand of the module's code (`operand`)
  OwnText,   // the runtime's own copy of `text`, for texts only diagnostics show
};

// One entry's rule and the check of what it finds.
struct ImageRule {
  ImageEntryKind kind = ImageEntryKind::Given;
  uint32_t address = 0;  // Given
  uint32_t size = 0;     // Storage; Table check
  uint32_t start = 0;    // Storage: the first word's value at start-up
  const char* dll = nullptr;  // Import
  const char* function = nullptr;
  uint16_t ordinal = 0;
  GuestFn callback = nullptr;  // Callback
  const char* text = nullptr;  // OwnText
  OperandRule operand;         // Operand
  ImageCheck check = ImageCheck::None;
  const char* conversions = nullptr;  // Format: e.g. "ds" for "%d ... %s"
};

// Shorthands for tables of rules.
namespace image_rule {
constexpr ImageRule given(uint32_t address, ImageCheck check = ImageCheck::None) {
  ImageRule r;
  r.kind = ImageEntryKind::Given;
  r.address = address;
  r.check = check;
  return r;
}
constexpr ImageRule storage(uint32_t size, uint32_t start = 0) {
  ImageRule r;
  r.kind = ImageEntryKind::Storage;
  r.size = size;
  r.start = start;
  return r;
}
constexpr ImageRule import(const char* dll, const char* function) {
  ImageRule r;
  r.kind = ImageEntryKind::Import;
  r.dll = dll;
  r.function = function;
  return r;
}
constexpr ImageRule import_ordinal(const char* dll, uint16_t ordinal) {
  ImageRule r;
  r.kind = ImageEntryKind::Import;
  r.dll = dll;
  r.ordinal = ordinal;
  return r;
}
constexpr ImageRule callback(GuestFn fn) {
  ImageRule r;
  r.kind = ImageEntryKind::Callback;
  r.callback = fn;
  return r;
}
constexpr ImageRule own_text(const char* text) {
  ImageRule r;
  r.kind = ImageEntryKind::OwnText;
  r.text = text;
  return r;
}
constexpr ImageRule operand(const OperandRule& o, ImageCheck check, const char* conversions = nullptr,
                            uint32_t size = 0) {
  ImageRule r;
  r.kind = ImageEntryKind::Operand;
  r.operand = o;
  r.check = check;
  r.conversions = conversions;
  r.size = size;
  return r;
}
}  // namespace image_rule

// Resolves one rule against the module laid out in guest memory (`image` is
// its layout: sections and imports). Storage, callbacks and own texts take
// guest memory or import slots from the context.
ImageResolution resolve_image_rule(GuestContext& ctx, const PeImage& image, const ImageRule& rule);
// The same for many rules over one image: the reader decodes each routine
// the rules read once, for all of them.
ImageResolution resolve_image_rule(GuestContext& ctx, CodeReader& reader, const ImageRule& rule);

// The rules read from the module itself (given addresses and operands of its
// code) resolved and checked against its image alone, without guest memory;
// nothing for the kinds the runtime provides at start.
std::optional<ImageResolution> resolve_image_rule_in_image(const PeImage& image, const ImageRule& rule);
std::optional<ImageResolution> resolve_image_rule_in_image(CodeReader& reader, const ImageRule& rule);

// Whether two rules read places of one kind in one routine, and differ only
// in which of them they take (the place counted, the case by its value, the
// value of the path): each names a word of its own, so two such rules that
// find the same word cannot both be right.
bool same_kind_of_place(const ImageRule& a, const ImageRule& b);

// A rule as a person reads it, for crash reports: "operand: routine
// 0x44b220, call 2 to 0x45a100, argument 1; check text". Calls and places
// are counted from 1 here, as people count them.
std::string describe_image_rule(const ImageRule& rule);

}  // namespace recomp
