/*
 * Turns the rule of each image-data entry into a word of its subsystem's record, and guards later
 * reads of those words. Resolving runs in two stages: all rules are evaluated into a temporary
 * list and checked against one another, and only then are the words written. A word of 0 marks a
 * value that was not found, so two side tables, keyed by the word's address, keep the reason for a
 * failure and the constants that really are 0. Reads consult these tables, so they must be given
 * the record's own field, not a copy of it.
 */
#include "exe/common/image_data.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "cpu/dispatch.h"
#include "pe/code_probe.h"
#include "sys/fatal.h"

namespace game::exe {

namespace {

// The entries that were not found at the last resolve, by the word they
// fill, with what the probe found instead.
std::map<const uint32_t*, std::pair<const ImageEntry*, std::string>>& missing_entries() {
  static std::map<const uint32_t*, std::pair<const ImageEntry*, std::string>> missing;
  return missing;
}

// The constants found as 0 at the last resolve, by the word they fill.
std::set<const uint32_t*>& zero_values() {
  static std::set<const uint32_t*> found;
  return found;
}

}  // namespace

// Compares every pair before changing any result, so three rows that found one word all fail, not
// just the first two. With rows A, B and C, A's message names B, while those of B and C name A.
void reject_shared_words(std::span<const ImageEntry> entries, std::span<recomp::ImageResolution> found) {
  std::vector<bool> shared(entries.size(), false);
  std::vector<std::string> why(entries.size());
  for (size_t i = 0; i < entries.size() && i < found.size(); ++i) {
    if (!found[i].ok) continue;
    for (size_t j = i + 1; j < entries.size() && j < found.size(); ++j) {
      if (!found[j].ok || found[j].value != found[i].value ||
          !recomp::same_kind_of_place(entries[i].rule, entries[j].rule))
        continue;
      const std::string word = recomp::hex_short(found[i].value);
      if (!shared[i]) why[i] = word + ", which " + entries[j].name + " found too";
      if (!shared[j]) why[j] = word + ", which " + entries[i].name + " found too";
      shared[i] = shared[j] = true;
    }
  }
  for (size_t i = 0; i < entries.size() && i < found.size(); ++i)
    if (shared[i]) found[i] = {false, 0, why[i]};
}

// An end that has already failed keeps its own reason, and its pair is then not compared.
void check_table_bounds(std::span<const ImageEntry> entries, std::span<recomp::ImageResolution> found,
                        const recomp::PeImage& executable) {
  for (size_t end = 0; end < entries.size() && end < found.size(); ++end) {
    if (!entries[end].table_begin) continue;
    size_t begin = 0;
    while (begin < entries.size() && std::string_view(entries[begin].name) != entries[end].table_begin) ++begin;
    // Covers both a name that no entry bears and an entry for which `found` holds no result.
    if (begin >= found.size()) {
      found[end] = {false, 0, std::string("no entry ") + entries[end].table_begin + " gives the table's first word"};
      continue;
    }
    if (!found[begin].ok || !found[end].ok) continue;
    const uint32_t first = found[begin].value, past = found[end].value;
    std::string why;
    // The order of the tests matters: `past - first` is unsigned and would wrap if the ends were
    // reversed. Ends 0x1000 and 0x1010 need 16 bytes in the section; an empty table, with equal
    // ends, still needs one.
    if (first % 4 != 0 || past % 4 != 0)
      why = "are not word-aligned";
    else if (past < first)
      why = "are out of order";
    else if (recomp::section_bytes(executable, first).size() < std::max<uint32_t>(past - first, 1))
      why = "do not bound a table inside one section of the executable";
    if (why.empty()) continue;
    why = "the table's ends " + recomp::hex_short(first) + " (" + entries[begin].name + ") and " +
          recomp::hex_short(past) + " (" + entries[end].name + ") " + why;
    found[begin] = {false, 0, why};
    found[end] = {false, 0, why};
  }
}

ImageStatus resolve_image_entries(recomp::GuestContext& ctx, const recomp::PeImage& executable) {
  ImageStatus status;
  // Both tables describe only the latest resolve, so results of an earlier one must not linger.
  missing_entries().clear();
  zero_values().clear();
  const std::span<const ImageEntry> entries = image_entries();
  std::vector<recomp::ImageResolution> resolved;
  resolved.reserve(entries.size());
  recomp::CodeReader reader(executable);
  for (const ImageEntry& entry : entries) resolved.push_back(recomp::resolve_image_rule(ctx, reader, entry.rule));
  // Shared words are rejected first, so the bounds check skips a table whose end was just refused.
  reject_shared_words(entries, resolved);
  check_table_bounds(entries, resolved, executable);
  for (size_t i = 0; i < entries.size(); ++i) {
    const ImageEntry& entry = entries[i];
    ++status.total;
    // `index` counts words, so index 2 lies 8 bytes past the field's start.
    uint32_t* word = entry.word() + entry.index;
    recomp::ImageResolution& found = resolved[i];
    // A rule that succeeds with 0 still counts as missing unless the entry allows it, because
    // readers could not tell that 0 from an unfilled word.
    if (found.ok && (found.value != 0 || entry.zero_is_a_value)) {
      *word = found.value;
      if (found.value == 0) zero_values().insert(word);
      ++status.resolved;
      continue;
    }
    *word = 0;
    missing_entries()[word] = {&entry, found.found};
    status.missing.push_back({entry.name, recomp::describe_image_rule(entry.rule), found.found});
  }
  return status;
}

size_t open_image_gaps() {
  size_t open = 0;
  for (const ImageGap& gap : image_gaps())
    if (*(gap.word() + gap.index) == 0) ++open;
  return open;
}

std::string describe_image_status(const ImageStatus& status, size_t gaps) {
  std::string text = "image data: " + std::to_string(status.resolved) + " of " + std::to_string(status.total) +
                     " entries found, " + std::to_string(status.missing.size()) + " not found, " +
                     std::to_string(gaps) + " gaps\n";
  for (const MissingImageEntry& m : status.missing)
    text += "image data not found: " + m.name + " (" + m.rule + "; found: " + m.found + ")\n";
  return text;
}

bool image_word_found(const uint32_t& field) { return field != 0 || zero_values().contains(&field); }

// A nonzero word is returned at once, even if its entry was recorded as missing and something else
// filled it since.
uint32_t image_word(const uint32_t& field) {
  if (image_word_found(field)) return field;
  if (auto it = missing_entries().find(&field); it != missing_entries().end()) {
    const ImageEntry& entry = *it->second.first;
    recomp::fatal(std::string("the game's ") + entry.name + " was not found in this copy of the executable (" +
                  recomp::describe_image_rule(entry.rule) + "; found: " + it->second.second + ")");
  }
  // Resolving records each entry it leaves at 0, so an entry that gets this far has not been
  // through it yet.
  for (const ImageEntry& entry : image_entries())
    if (entry.word() + entry.index == &field)
      recomp::fatal(std::string("the game's ") + entry.name + " was read before the executable's image data was resolved");
  for (const ImageGap& gap : image_gaps())
    if (gap.word() + gap.index == &field)
      recomp::fatal(std::string("the game's ") + gap.name + " has no rule that finds it in the executable: " +
                    gap.reason);
  recomp::fatal("an image-data word that no entry fills was read");
}

}  // namespace game::exe
