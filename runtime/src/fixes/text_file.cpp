// Reading the game's ".lcl" text files.
#include "fixes/text_file.h"

#include <algorithm>

namespace recomp {

namespace {

// The key is tried 256 times over: the first bytes of a file hold enough
// entry lines to tell it, where the whole of a large file would take long.
constexpr size_t kKeySample = 4096;

// Vertical tab (11) is not in the set, so a line that begins with one is not recognised as an
// entry or end line.
bool is_blank(char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

std::string_view skip_blanks(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  return line.substr(i);
}

}  // namespace

bool is_scrambled_text(std::span<const uint8_t> bytes) { return !bytes.empty() && bytes[0] == kTextScrambleMarker; }

std::optional<uint8_t> find_text_key(std::span<const uint8_t> bytes) {
  if (!is_scrambled_text(bytes)) return std::nullopt;
  const std::span<const uint8_t> sample = bytes.first(std::min(bytes.size(), kKeySample));
  std::vector<uint8_t> decoded(sample.begin(), sample.end());
  std::optional<uint8_t> best;
  size_t best_lines = 0;
  for (unsigned k = 0; k < 256; ++k) {
    const auto key = static_cast<uint8_t>(k);
    // Each try starts from the untouched sample; decoding in place would pile the keys on top of
    // each other.
    for (size_t i = 0; i < sample.size(); ++i) decoded[i] = sample[i] ^ key;
    const std::string_view text(reinterpret_cast<const char*>(decoded.data()), decoded.size());
    // The marker is decoded along with the rest: under key 0x20 it becomes 0xDE. Unless that byte
    // is skipped, an entry on the first line would not count.
    const uint8_t skip = kTextScrambleMarker ^ key;
    size_t lines = 0;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(start, end - start);
      if (parse_text_entry_id(line, skip) || is_text_end_line(line)) ++lines;
      // For a last line without a newline this gives size + 1, which still ends the loop.
      start = end + 1;
    }
    // Strictly more, so a tie keeps the lowest key and a count of zero leaves the result empty.
    if (lines > best_lines) {
      best_lines = lines;
      best = key;
    }
  }
  return best;
}

// Presence decides, not value: a copy key of 0 is used as given.
std::optional<uint8_t> text_key_of(std::span<const uint8_t> bytes, std::optional<uint8_t> copy_key) {
  return copy_key ? copy_key : find_text_key(bytes);
}

void transform_text(std::vector<uint8_t>& bytes, uint8_t key) {
  for (uint8_t& b : bytes) b ^= key;
}

std::optional<uint32_t> parse_text_entry_id(std::string_view line, std::optional<uint8_t> skip) {
  if (skip && !line.empty() && static_cast<uint8_t>(line.front()) == *skip) line.remove_prefix(1);
  line = skip_blanks(line);
  if (line.size() < 2 || line[0] != '%' || line[1] != ':') return std::nullopt;
  line.remove_prefix(2);
  uint64_t value = 0;
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
    value = value * 10 + static_cast<uint64_t>(line[digits] - '0');
    // Checked at every digit, so the 64-bit value can't wrap however long the run: 4294967295
    // passes, 4294967296 is refused.
    if (value > 0xFFFFFFFFull) return std::nullopt;
    ++digits;
  }
  // "%:x" is no entry, while "%:12x" gives 12.
  if (digits == 0) return std::nullopt;
  return static_cast<uint32_t>(value);
}

bool is_text_end_line(std::string_view line) { return skip_blanks(line).starts_with("[END]"); }

}  // namespace recomp
