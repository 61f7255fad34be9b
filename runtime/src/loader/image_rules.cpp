/*
 * Turns an ImageRule into a guest address or value and puts rules into words for reports. Given
 * and Operand rules go through resolve_image_rule_in_image, which takes the fixed address or
 * probes the module's code, then runs meets_check on the value. The other kinds fall through to
 * resolve_image_value, which draws guest memory or import slots from the context. Failures come
 * back in an ImageResolution with `ok` false and a text of what was found instead.
 * same_kind_of_place compares two Operand rules while leaving out the fields that pick one place
 * among several.
 */
#include "loader/image_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "cpu/dispatch.h"
#include "cpu/guest_context.h"
#include "host/heap.h"
#include "loader/imports.h"
#include "pe/code_probe.h"

namespace recomp {

namespace {

// Zero-filled guest storage.
uint32_t zeroed_storage(GuestContext& ctx, uint32_t size) {
  // The floor of 4 lets callers store a whole 32-bit word at the start: a Storage rule of size 0
  // or 2 still gets room for its first word.
  const uint32_t bytes = size < 4 ? 4 : size;
  const uint32_t address = guest_alloc(ctx, bytes);
  guest_memset(ctx, address, bytes, 0);
  return address;
}

// The import word the module's own import directory gives, else a word of
// the runtime's holding the slot of the runtime's emulation.
ImageResolution import_word(GuestContext& ctx, const PeImage& image, const ImageRule& rule) {
  // Names match only imports by name, ordinals only imports by ordinal: an entry the module
  // imports by ordinal isn't found through its function name, and then gets a word of the
  // runtime's.
  for (const PeImport& import : image.imports) {
    if (import.library != rule.dll) continue;
    const bool same = rule.function ? (import.function && *import.function == rule.function)
                                    : (!import.function && import.ordinal == rule.ordinal);
    if (same) return {true, import.slot_address, {}};
  }
  // An ordinal takes the "#" + decimal form that resolve_import expects, so ordinal 12 becomes
  // "#12".
  const std::string function = rule.function ? std::string(rule.function) : "#" + std::to_string(rule.ordinal);
  // The caller gets the address of a word that holds the slot, not the slot itself, so both
  // outcomes are read through one indirection. Each fallback allocates a new word, while
  // import_slot_address gives the same slot again for the same name.
  const uint32_t word = zeroed_storage(ctx, 4);
  ctx.write32(word, import_slot_address(ctx, rule.dll, function));
  return {true, word, {}};
}

// Counts the bytes before the NUL, unlike kMaxFileName, which includes it.
constexpr size_t kMaxText = 4096;
constexpr size_t kMaxFileName = 260;

// A text of the image for a report: quoted, with what can't be printed
// escaped, cut after 60 characters.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < 60; ++i) {
    // Through unsigned char a byte such as 0xE9 is 233 and prints as \xe9; a signed char would be
    // negative and print sign-extended.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  // The cut counts bytes of the input, not of the output: 60 line feeds fill 240 characters with
  // escapes before the dots.
  if (text.size() > 60) out += "...";
  return out + "\"";
}

// The NUL-terminated text at `address` inside one section, at most `limit`
// bytes before the NUL; else what is there instead.
std::optional<std::string_view> image_text(const PeImage& image, uint32_t address, size_t limit, std::string& found) {
  std::span<const uint8_t> bytes = section_bytes(image, address);
  if (bytes.empty()) {
    found = hex_short(address) + " is not in the executable";
    return std::nullopt;
  }
  // The extra byte is for the NUL itself: with a limit of 259, a text of 259 bytes with its NUL at
  // index 259 passes, and one of 260 bytes doesn't. The view returned points into the image and
  // must not outlive it.
  const size_t room = std::min(bytes.size(), limit + 1);
  for (size_t n = 0; n < room; ++n)
    if (bytes[n] == 0) return std::string_view(reinterpret_cast<const char*>(bytes.data()), n);
  found = hex_short(address) + ": no text of at most " + std::to_string(limit) + " bytes ends in its section";
  return std::nullopt;
}

// The printf conversions of a format text, in order: one letter each; "?"
// stands for a conversion that is not one of d, i, u, x, X, c, s.
std::string conversions(std::string_view format) {
  std::string letters;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // "%%" prints a percent sign and takes no argument, so it adds no letter. "%-5d of %%%s" gives
    // "ds": the flag and width are skipped, the pair is dropped, and the last "%" starts a
    // conversion of its own.
    if (++i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
    while (i < format.size() && (std::isdigit(static_cast<unsigned char>(format[i])) || format[i] == '*')) ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      while (i < format.size() && (std::isdigit(static_cast<unsigned char>(format[i])) || format[i] == '*')) ++i;
    }
    while (i < format.size() && (format[i] == 'l' || format[i] == 'h')) ++i;
    // The text ended inside a conversion, as in "50%"; the "?" keeps it from passing for a format
    // without conversions.
    if (i >= format.size()) {
      letters += '?';
      break;
    }
    // Length letters were skipped above, so "%ld" and "%d" both give "d", while "%f" gives "?".
    letters += std::string_view("diuxXcs").find(format[i]) != std::string_view::npos ? format[i] : '?';
  }
  return letters;
}

// Whether a value meets the rule's check; when not, `found` says why.
bool meets_check(const PeImage& image, const ImageRule& rule, uint32_t value, std::string& found) {
  // Every branch that returns false has filled `found` first, either here or inside image_text;
  // the report relies on that.
  switch (rule.check) {
    case ImageCheck::None: return true;
    case ImageCheck::Text: return image_text(image, value, kMaxText, found).has_value();
    case ImageCheck::Format: {
      std::optional<std::string_view> text = image_text(image, value, kMaxText, found);
      if (!text) return false;
      const std::string have = conversions(*text);
      // A rule without `conversions` demands a text that has none at all.
      const std::string wanted = rule.conversions ? rule.conversions : "";
      // What a format is used for fixes the kind of each argument (a number,
      // a character, a text) but not how a number is written: any number
      // conversion stands for any other.
      auto kinds = [](std::string letters) {
        for (char& c : letters)
          if (std::string_view("diuxX").find(c) != std::string_view::npos) c = 'd';
        return letters;
      };
      // Wanted "ds" accepts "%u of %s", as "us" folds to "ds", but refuses "%s %d", because order
      // and length still count.
      if (kinds(have) == kinds(wanted)) return true;
      // The report shows the letters before folding, so a reader sees the conversions the text
      // really has.
      found = hex_short(value) + ": text " + quoted(*text) + " has conversions " + (have.empty() ? "none" : have) +
              ", wanted " + (wanted.empty() ? "none" : wanted);
      return false;
    }
    case ImageCheck::FileName: {
      std::optional<std::string_view> text = image_text(image, value, kMaxFileName - 1, found);
      if (!text) return false;
      // Starting from empty() refuses "" even though it holds no control character. Bytes of 0x80
      // and above pass, so names outside ASCII are accepted.
      bool control = text->empty();
      for (char c : *text) control |= static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
      if (!control) return true;
      found = hex_short(value) + ": text " + quoted(*text) + " names no file";
      return false;
    }
    case ImageCheck::Table:
    case ImageCheck::Guid: {
      // A table of size 0 still needs one byte, so an address outside the sections fails. A GUID
      // is 16 bytes whatever `size` says.
      const size_t size = rule.check == ImageCheck::Guid ? 16 : std::max<uint32_t>(rule.size, 1);
      if (section_bytes(image, value).size() >= size) return true;
      found = hex_short(value) + ": " + std::to_string(size) + " bytes do not fit in a section of the executable";
      return false;
    }
    case ImageCheck::Code:
      if (!section_bytes(image, value, true).empty()) return true;
      found = hex_short(value) + " is not in the executable's code";
      return false;
  }
  return true;
}

// The leading "; " lets the result be appended straight to a rule's description, and None adds
// nothing.
std::string check_text(const ImageRule& rule) {
  switch (rule.check) {
    case ImageCheck::None: return "";
    case ImageCheck::Text: return "; check text";
    case ImageCheck::Format: return std::string("; check format \"") + (rule.conversions ? rule.conversions : "") + "\"";
    case ImageCheck::FileName: return "; check file name";
    case ImageCheck::Table: return "; check table of " + std::to_string(rule.size) + " bytes";
    case ImageCheck::Guid: return "; check GUID";
    case ImageCheck::Code: return "; check code";
  }
  return "";
}

// "call 2 of user32.dll!MessageBoxA": a call anchor and its place, as the
// probe names it.
std::string call_text(ImageAnchor anchor, uint16_t occurrence, uint32_t target, const char* dll,
                      const char* function) {
  // describe_anchor takes a whole OperandRule, so a temporary one carries the four fields that
  // name a call; the rest keep their defaults.
  OperandRule call;
  call.anchor = anchor;
  call.target = target;
  call.dll = dll;
  call.function = function;
  return describe_anchor(call, occurrence);
}

// " after call 1 to 0x4638e0 in its block": a call that bounds the places.
std::string bound_text(const ImageBound& b) {
  // Built before the kind is looked at and simply dropped for None, so callers can append a
  // bound's text without testing whether it is set.
  const std::string call = call_text(b.anchor, b.occurrence, b.target, b.dll, b.function) +
                           (b.skips_case ? " outside case " + std::to_string(b.skipped_case) : std::string());
  switch (b.kind) {
    case ImageBoundKind::None: return "";
    case ImageBoundKind::After: return " after " + call + (b.in_block ? " in its block" : "");
    case ImageBoundKind::Before: return " before " + call + (b.in_block ? " in its block" : "");
    case ImageBoundKind::OtherCase: return " outside the case of " + call;
  }
  return "";
}
// Joins both bounds in the order they are stored, then the call left out of the count; an
// `uncounted_call` of 0 means there is none.
std::string bound_text(const ImageCases& c) {
  return bound_text(c.bound) + bound_text(c.also) +
         (c.uncounted_call ? ", not counting calls to " + hex_short(c.uncounted_call) : std::string());
}

// " in case 3 of switch 1 from 1": the places a rule counts.
std::string cases_text(const ImageCases& c) {
  const std::string which = describe_switch(c);
  switch (c.scope) {
    case ImageCaseScope::All: return bound_text(c);
    case ImageCaseScope::Case:
      // Such a case is identified by a call it makes rather than by its value, so `case_value`
      // doesn't appear in the text.
      if (c.by_call)
        return " in the case of " + which + " that makes " +
               call_text(c.call.anchor, c.call.occurrence, c.call.target, c.call.dll, c.call.function) +
               bound_text(c);
      return " in case " + std::to_string(c.case_value) + " of " + which + bound_text(c);
    case ImageCaseScope::AnyCase: return " in the cases of " + which + bound_text(c);
    case ImageCaseScope::NoCase: return " outside the cases of " + which + bound_text(c);
  }
  return "";
}

// The text follows the way to the operand: the starting routine, the calls entered from it, the
// place counted there with its limits, and last what is read at that place.
std::string describe_operand(const OperandRule& o) {
  std::string text = o.from_entry ? std::string("operand: the entry point") : "operand: routine " + hex_short(o.routine);
  // As in the probe: a count past the rule's own steps reads no further.
  const size_t steps = std::min<size_t>(o.via_count, std::size(o.via));
  // Runs one pass more than there are steps, so a call entered after the last direct call is
  // printed too. With two steps and `enter_after` 2, the third pass writes the entered call and no
  // direct call.
  for (size_t i = 0; i <= steps; ++i) {
    if (i == o.enter_after && o.enters) {
      const ImageCallSite& e = o.enter;
      text += ", " + (e.argument ? "argument " + std::to_string(e.argument) + " of " : std::string()) +
              call_text(e.anchor, e.occurrence, e.target, e.dll, e.function) + cases_text(e.cases) +
              (e.from_last ? ", counted from the last" : "") + " into its routine";
      if (o.enters_again) {
        const ImageCallSite& t = o.then;
        text += ", " + (t.argument ? "argument " + std::to_string(t.argument) + " of " : std::string()) +
                call_text(t.anchor, t.occurrence, t.target, t.dll, t.function) + cases_text(t.cases) +
                " into its routine";
      }
    }
    // `via` counts from 0 and the text from 1: a stored 0 reads "direct call 1".
    if (i < steps) text += ", direct call " + std::to_string(o.via[i] + 1) + " into its routine";
  }
  text += ", " + describe_anchor(o, o.occurrence) + cases_text(o.cases) +
          (o.other_than ? ", not " + hex_short(o.other_than) : std::string());
  if (o.path.given)
    text += " on the path run with argument " + std::to_string(o.path.argument) + " " + hex_short(o.path.value);
  if (o.count) text += " (of exactly " + std::to_string(o.count) + ")";
  // Both numbers are shifted to count from 1: occurrence 0 with `twice_at` 1 reads "places 1 and
  // 2".
  if (o.twice_at)
    text += ", where places " + std::to_string(o.occurrence + o.twice_at) + " and " +
            std::to_string(o.occurrence + o.twice_at + 1) + " give one word";
  // These three reads return before the switch on the anchor, since an ending such as "its target"
  // would misstate what they take.
  if (o.read == ImageRead::CaseValue)
    return text + ", the value of the case of " + describe_switch(o.cases) + " that holds it";
  if (o.read == ImageRead::CaseStart)
    return text + ", the start of the case of " + describe_switch(o.cases) + " that holds it";
  if (o.read == ImageRead::RecordField)
    return text + ", the constant stored at offset " + std::to_string(o.field) + " of the record in argument " +
           std::to_string(o.argument);
  // For the anchors that return `text` unchanged, the anchor's own description already says what
  // is read. The default is left for those where `argument` chooses: 0 means the target, anything
  // else that argument.
  switch (o.anchor) {
    case ImageAnchor::TableJump: return text + ", its table";
    case ImageAnchor::DataReference: case ImageAnchor::Immediate: case ImageAnchor::FloatData:
    case ImageAnchor::CopiedText: case ImageAnchor::BesideValue: case ImageAnchor::FieldStore:
    case ImageAnchor::WhenEqual: case ImageAnchor::WhenNotEqual: case ImageAnchor::CopiedIntoBuffer:
      return text;
    default: break;
  }
  return text + (o.argument == 0 ? ", its target" : ", argument " + std::to_string(o.argument));
}

// The values the runtime provides: storage, import words, callbacks, texts.
ImageResolution resolve_image_value(GuestContext& ctx, const PeImage& image, const ImageRule& rule) {
  switch (rule.kind) {
    case ImageEntryKind::Storage: {
      const uint32_t address = zeroed_storage(ctx, rule.size);
      // Written after the zero fill, so only the first word differs: size 12 and start 5 give the
      // words 5, 0, 0.
      ctx.write32(address, rule.start);
      return {true, address, {}};
    }
    case ImageEntryKind::Import:
      return import_word(ctx, image, rule);
    case ImageEntryKind::Callback:
      // Refused before registering, so a rule without a routine doesn't use up an import slot.
      if (!rule.callback) return {false, 0, "no routine"};
      // register_import_slot doesn't look for an earlier slot, so resolving the same callback rule
      // twice gives two guest addresses. Resolve once and keep the value where the address must
      // stay the same.
      return {true, register_import_slot(ctx.import_slots, "callback", rule.callback), {}};
    case ImageEntryKind::OwnText: {
      const std::string text = rule.text ? rule.text : "";
      // One byte more for the NUL; the size is taken from the std::string, so an empty text still
      // gets its terminator.
      const uint32_t address = zeroed_storage(ctx, static_cast<uint32_t>(text.size() + 1));
      write_guest_cstr(ctx, address, text);
      return {true, address, {}};
    }
    case ImageEntryKind::Given:
    case ImageEntryKind::Operand:
      break;  // read from the image itself
  }
  return {false, 0, "an unknown kind of rule"};
}

}  // namespace

// Two kinds of "no" must be kept apart: nullopt means the rule isn't read from the image, while a
// failed lookup or check is a present result with `ok` false.
std::optional<ImageResolution> resolve_image_rule_in_image(CodeReader& reader, const ImageRule& rule) {
  ImageResolution found;
  if (rule.kind == ImageEntryKind::Given)
    found = {true, rule.address, {}};
  else if (rule.kind == ImageEntryKind::Operand)
    found = probe_operand(reader, rule.operand);
  else
    return std::nullopt;
  // The check runs only on a value that was found, so the probe's own reason for a failure isn't
  // overwritten. A failed check clears `ok`, leaves the value in place and puts its reason in
  // `found.found`.
  if (found.ok && !meets_check(reader.image(), rule, found.value, found.found)) found.ok = false;
  return found;
}

std::optional<ImageResolution> resolve_image_rule_in_image(const PeImage& image, const ImageRule& rule) {
  // This reader lives for one rule, so whatever it decoded is gone afterwards; pass a shared
  // CodeReader when resolving many.
  CodeReader reader(image);
  return resolve_image_rule_in_image(reader, rule);
}

ImageResolution resolve_image_rule(GuestContext& ctx, CodeReader& reader, const ImageRule& rule) {
  // A result is returned even when it failed, so a bad operand keeps its reason and isn't tried
  // again as a runtime value.
  if (std::optional<ImageResolution> found = resolve_image_rule_in_image(reader, rule)) return *found;
  return resolve_image_value(ctx, reader.image(), rule);
}

ImageResolution resolve_image_rule(GuestContext& ctx, const PeImage& image, const ImageRule& rule) {
  CodeReader reader(image);
  return resolve_image_rule(ctx, reader, rule);
}

namespace {

// The pointer comparison also makes two nulls equal; a null and a text differ, even an empty text.
bool same_text(const char* a, const char* b) { return a == b || (a && b && std::string_view(a) == b); }

// Compares the bound's occurrence too: a bound limits where places are counted, so a different one
// makes a different set of places.
bool same_bound(const ImageBound& a, const ImageBound& b) {
  return a.kind == b.kind && a.anchor == b.anchor && a.target == b.target && same_text(a.dll, b.dll) &&
         same_text(a.function, b.function) && a.occurrence == b.occurrence && a.in_block == b.in_block &&
         a.skips_case == b.skips_case && a.skipped_case == b.skipped_case;
}

// Leaves out `case_value`: rules for case 3 and case 5 of one switch still count as the same kind
// of place. same_site compares it separately.
bool same_cases(const ImageCases& a, const ImageCases& b) {
  return a.scope == b.scope && a.switch_first == b.switch_first && a.case_switch == b.case_switch &&
         a.by_call == b.by_call && a.call.anchor == b.call.anchor && a.call.target == b.call.target &&
         same_text(a.call.dll, b.call.dll) && same_text(a.call.function, b.call.function) &&
         a.call.occurrence == b.call.occurrence && same_bound(a.bound, b.bound) && same_bound(a.also, b.also) &&
         a.uncounted_call == b.uncounted_call;
}

// An entered call decides which routine is read next, so here the occurrence and the case value
// must match as well.
bool same_site(const ImageCallSite& a, const ImageCallSite& b) {
  return a.anchor == b.anchor && a.target == b.target && same_text(a.dll, b.dll) && same_text(a.function, b.function) &&
         a.occurrence == b.occurrence && a.argument == b.argument && same_cases(a.cases, b.cases) &&
         a.cases.case_value == b.cases.case_value && a.from_last == b.from_last;
}

}  // namespace

// `occurrence`, `cases.case_value` and `path.value` take no part, so argument 1 of the first and
// of the second call to one target are the same kind. A new field of OperandRule belongs in this
// comparison unless it only selects among such places.
bool same_kind_of_place(const ImageRule& a, const ImageRule& b) {
  if (a.kind != ImageEntryKind::Operand || b.kind != ImageEntryKind::Operand) return false;
  // Conversions are compared as written: "d" and "u" differ here, although meets_check accepts
  // either for the other.
  if (a.check != b.check || !same_text(a.conversions, b.conversions) || a.size != b.size) return false;
  const OperandRule& x = a.operand;
  const OperandRule& y = b.operand;
  // The steps compared stop at the rule's own, whatever its count says.
  if (x.routine != y.routine || x.from_entry != y.from_entry || x.via_count != y.via_count ||
      !std::equal(x.via, x.via + std::min<size_t>(x.via_count, std::size(x.via)), y.via))
    return false;
  // The details of an entered call matter only when its flag is set, so leftovers in unused fields
  // can't make two rules differ.
  if (x.enters != y.enters || (x.enters && (x.enter_after != y.enter_after || !same_site(x.enter, y.enter))))
    return false;
  if (x.enters_again != y.enters_again || (x.enters_again && !same_site(x.then, y.then))) return false;
  return x.anchor == y.anchor && x.target == y.target && same_text(x.dll, y.dll) &&
         same_text(x.function, y.function) && x.argument == y.argument && same_cases(x.cases, y.cases) &&
         x.path.given == y.path.given && x.path.argument == y.path.argument && x.read == y.read &&
         x.field == y.field && x.beside_field == y.beside_field && x.beside_word == y.beside_word &&
         x.other_than == y.other_than;
}

// Only Given and Operand add the check's text, matching the resolver, which runs meets_check on
// those two kinds alone.
std::string describe_image_rule(const ImageRule& rule) {
  switch (rule.kind) {
    case ImageEntryKind::Given: return "given address " + hex_short(rule.address) + check_text(rule);
    case ImageEntryKind::Storage: return "runtime storage of " + std::to_string(rule.size) + " bytes";
    case ImageEntryKind::Import:
      return std::string("import ") + (rule.dll ? rule.dll : "?") + "!" +
             (rule.function ? std::string(rule.function) : "#" + std::to_string(rule.ordinal));
    case ImageEntryKind::Callback: return "runtime callback";
    case ImageEntryKind::OwnText: return "runtime text";
    case ImageEntryKind::Operand: return describe_operand(rule.operand) + check_text(rule);
  }
  return "unknown rule";
}

}  // namespace recomp
