/*
 * Turns a rule about a game image into a guest address, or into a failure with its reason. The
 * rule's kind decides whether the address is given, taken from the image's imports, registered as
 * a callback slot or allocated on the guest heap. Blocks allocated here are not freed here, so
 * resolving such a rule twice takes two.
 */
#include "host/image_rules.h"

#include <cstdio>

#include "cpu/guest_context.h"
#include "host/heap.h"
#include "host/imports.h"

namespace recomp {

namespace {

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

// Zero-filled guest storage.
uint32_t zeroed_storage(GuestContext& ctx, uint32_t size) {
  // At least one 32-bit word, so the write32 that callers may do next stays inside the block: a
  // size of 1 gives 4 bytes.
  const uint32_t bytes = size < 4 ? 4 : size;
  const uint32_t address = guest_alloc(ctx, bytes);
  guest_memset(ctx, address, bytes, 0);
  return address;
}

// The import word the module's own import directory gives, else a word of
// the runtime's holding the slot of the runtime's emulation.
ImageResolution import_word(GuestContext& ctx, const PeImage& image, const ImageRule& rule) {
  for (const PeImport& import : image.imports) {
    if (import.library != rule.dll) continue;
    // A rule with a function name matches only imports by name, one without only imports by
    // ordinal.
    const bool same = rule.function ? (import.function && *import.function == rule.function)
                                    : (!import.function && import.ordinal == rule.ordinal);
    if (same) return {true, import.slot_address, {}};
  }
  const std::string function = rule.function ? std::string(rule.function) : "#" + std::to_string(rule.ordinal);
  const uint32_t word = zeroed_storage(ctx, 4);
  // The word holds the slot's address and the caller gets the word's, so both ways out of this
  // function answer with the place to read, not the target.
  ctx.write32(word, import_slot_address(ctx, rule.dll, function));
  return {true, word, {}};
}

}  // namespace

ImageResolution resolve_image_operand(const PeImage& image, const ImageRule& rule);

ImageResolution resolve_image_rule(GuestContext& ctx, const PeImage& image, const ImageRule& rule) {
  switch (rule.kind) {
    case ImageEntryKind::Given:
      return {true, rule.address, {}};
    case ImageEntryKind::Storage: {
      const uint32_t address = zeroed_storage(ctx, rule.size);
      ctx.write32(address, rule.start);
      return {true, address, {}};
    }
    case ImageEntryKind::Import:
      return import_word(ctx, image, rule);
    case ImageEntryKind::Callback:
      if (!rule.callback) return {false, 0, "no routine"};
      // Unlike an import, the result is the slot itself, with no word in between.
      return {true, register_import_slot(ctx.import_slots, "callback", rule.callback), {}};
    case ImageEntryKind::OwnText: {
      const std::string text = rule.text ? rule.text : "";
      // UTF-8 never has fewer bytes than characters, so size plus one holds the guest text, one
      // byte per character, and its terminator.
      const uint32_t address = zeroed_storage(ctx, static_cast<uint32_t>(text.size() + 1));
      write_guest_cstr(ctx, address, text);
      return {true, address, {}};
    }
    case ImageEntryKind::Operand:
      return resolve_image_operand(image, rule);
  }
  return {false, 0, "an unknown kind of rule"};
}

// Until the code probe is in, no operand is found.
ImageResolution resolve_image_operand(const PeImage&, const ImageRule& rule) {
  return {false, 0, "the code of routine " + hex(rule.operand.routine) + " was not probed"};
}

std::string describe_image_rule(const ImageRule& rule) {
  switch (rule.kind) {
    case ImageEntryKind::Given: return "given address " + hex(rule.address);
    // The size as the rule states it; below 4 the block itself is still 4 bytes.
    case ImageEntryKind::Storage: return "runtime storage of " + std::to_string(rule.size) + " bytes";
    case ImageEntryKind::Import:
      return std::string("import ") + (rule.dll ? rule.dll : "?") + "!" +
             (rule.function ? std::string(rule.function) : "#" + std::to_string(rule.ordinal));
    case ImageEntryKind::Callback: return "runtime callback";
    case ImageEntryKind::OwnText: return "runtime text";
    case ImageEntryKind::Operand: return "operand of routine " + hex(rule.operand.routine);
  }
  return "unknown rule";
}

}  // namespace recomp
