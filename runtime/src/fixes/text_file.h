// The game's ".lcl" text files: lines of numbered entries ("%:" and a number,
// then the entry's text) and an end line ("[END]"), stored plain or
// scrambled. A scrambled file begins with the marker byte 254 and holds
// every later byte combined with the file's one-byte key by exclusive or.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace recomp {

inline constexpr uint8_t kTextScrambleMarker = 254;

// Whether the bytes are a scrambled text (not empty, first byte 254).
bool is_scrambled_text(std::span<const uint8_t> bytes);

// The key a scrambled text was made with: the one under which the most lines
// of its first 4 KiB read as entry lines or end lines. Nothing when no key
// gives a single such line.
std::optional<uint8_t> find_text_key(std::span<const uint8_t> bytes);

// The key to read a scrambled text with: the copy's own (the one its
// loaders hand the descrambler) when it gives one, else the one the text's
// letters tell (find_text_key).
std::optional<uint8_t> text_key_of(std::span<const uint8_t> bytes, std::optional<uint8_t> copy_key);

// Every byte combined with the key, the marker included: a decoded text
// begins with the marker's scrambled form, and the same call gives back
// the file's bytes.
void transform_text(std::vector<uint8_t>& bytes, uint8_t key);

// The entry number of one line, or nothing when it is no entry line: after
// one leading byte equal to `skip` (the scrambled marker of a decoded text)
// and any ASCII blanks, "%:" and a run of decimal digits within 32 bits.
std::optional<uint32_t> parse_text_entry_id(std::string_view line, std::optional<uint8_t> skip = std::nullopt);

// Whether the line, after ASCII blanks, begins with "[END]".
bool is_text_end_line(std::string_view line);

}  // namespace recomp
