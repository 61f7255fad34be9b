// UTF-8 checks and number reading shared by everything that takes text from
// files, the environment or the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace recomp {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Bytes as UTF-8 text, each invalid sequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Bytes taken by a Unicode white-space character (ASCII blanks and line
// ends, U+0085, U+00A0, U+1680, U+2000..200A, U+2028, U+2029, U+202F, U+205F,
// U+3000) starting at `i` of UTF-8 text, or 0.
size_t white_space_at(std::string_view text, size_t i);
// The text without the white space at either end.
std::string_view trim_white_space(std::string_view text);

// An unsigned decimal number as settings give them: an optional "+", then
// one or more digits and nothing else. A value too large for 64 bits reads
// as the largest one, so callers decide what "too large" means.
std::optional<uint64_t> parse_unsigned_decimal(std::string_view text);
// The same within 32 bits: a larger value is no such number.
std::optional<uint32_t> parse_unsigned_32(std::string_view text);

// Latin-1 bytes as UTF-8 text.
std::string latin1_to_utf8(std::string_view bytes);
// UTF-8 <-> code points, shared by the text functions.
std::u32string utf8_to_code_points(const std::string& text);
std::string code_points_to_utf8(const std::u32string& text);

}  // namespace recomp
