/*
 * Validates, repairs, trims and converts text, and reads unsigned decimal numbers; no function
 * keeps state between calls. Decoding comes in two degrees of strictness: is_valid_utf8 and
 * utf8_lossy apply the same lead-byte and second-byte ranges, while utf8_to_code_points checks
 * just the length and the continuation marks and passes other bytes through as Latin-1. The 32-bit
 * number reader relies on the 64-bit one, and latin1_to_utf8 on code_points_to_utf8.
 */
#include "sys/text.h"

#include <algorithm>
#include <cstdint>

namespace recomp {

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    size_t length;
    uint32_t low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // The second byte alone decides these cases: E0 80..9F would be an overlong form of
      // something below U+0800, and ED A0..BF a surrogate.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // Stray continuation bytes, C0 and C1 (always overlong) and F5 upwards end here.
      return false;
    }
    // Guarantees that the reads up to i + length - 1 stay inside the text.
    if (text.size() - i < length) return false;
    const auto second = static_cast<uint8_t>(text[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k < length; ++k)
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = byte(i);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Length of the sequence and the range its second byte must lie in.
    size_t len = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b == 0xE0) len = 3, low = 0xA0;
    else if (b >= 0xE1 && b <= 0xEC) len = 3;
    else if (b == 0xED) len = 3, high = 0x9F;  // no surrogates
    else if (b >= 0xEE && b <= 0xEF) len = 3;
    else if (b == 0xF0) len = 4, low = 0x90;  // no overlong forms
    else if (b >= 0xF1 && b <= 0xF3) len = 4;
    else if (b == 0xF4) len = 4, high = 0x8F;  // nothing beyond U+10FFFF
    // Counts the bytes accepted so far, the lead included; 0 marks a byte that can't start a
    // sequence.
    size_t good = len == 0 ? 0 : 1;
    while (good != 0 && good < len && i + good < bytes.size()) {
      const uint8_t c = byte(i + good);
      const bool ok = good == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
      if (!ok) break;
      ++good;
    }
    if (len != 0 && good == len) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";  // one U+FFFD for the longest broken start
      // The byte that broke the sequence is read again as a possible start: E2 82 41 gives one
      // U+FFFD and then "A". At least one byte is skipped, or a bad lead would hold the loop
      // forever.
      i += std::max<size_t>(good, 1);
    }
  }
  return out;
}

namespace {

// UTF-8 forms of the Unicode white-space characters.
constexpr std::string_view kWhiteSpace[] = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

}  // namespace

// No entry of the table is a prefix of another, so the order of the search doesn't matter.
size_t white_space_at(std::string_view text, size_t i) {
  if (i >= text.size()) return 0;
  text.remove_prefix(i);
  for (std::string_view space : kWhiteSpace)
    if (text.starts_with(space)) return space.size();
  return 0;
}

// Repeats until a whole pass cuts nothing, since a cut can expose a character whose entry was
// already tried: in " \tx" the tab goes in the second pass. The result points into the caller's
// bytes.
std::string_view trim_white_space(std::string_view text) {
  for (bool cut = true; cut;) {
    cut = false;
    for (std::string_view space : kWhiteSpace) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        cut = true;
      }
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        cut = true;
      }
    }
  }
  return text;
}

std::optional<uint64_t> parse_unsigned_decimal(std::string_view text) {
  // A lone "+" is left empty and refused; a second "+" fails as a non-digit.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so nothing wraps. Once at the maximum, the value stays there, but
    // the scan goes on so that a later non-digit still refuses the text.
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return value;
}

std::optional<uint32_t> parse_unsigned_32(std::string_view text) {
  const std::optional<uint64_t> value = parse_unsigned_decimal(text);
  // Numbers beyond 64 bits arrive as UINT64_MAX and are refused here too.
  if (!value || *value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::u32string utf8_to_code_points(const std::string& text) {
  // A byte that doesn't start a whole, well-formed sequence stands for itself
  // (Latin-1), so host text that isn't UTF-8 (a raw byte name) still reaches
  // the guest byte for byte, and nothing after a broken sequence is lost.
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<uint8_t>(text[i]);
    char32_t cp = b;
    size_t len = 0;
    if (b < 0x80) len = 1;
    else if ((b >> 5) == 6) cp = b & 0x1F, len = 2;
    else if ((b >> 4) == 14) cp = b & 0x0F, len = 3;
    else if ((b >> 3) == 30) cp = b & 0x07, len = 4;
    bool ok = len != 0 && i + len <= text.size();
    for (size_t k = 1; ok && k < len; ++k) {
      auto c = static_cast<uint8_t>(text[i + k]);
      if ((c >> 6) != 2) ok = false;
      // C3 A9 starts as 0x03 and becomes 0x03 << 6 | 0x29 = 0xE9. If a later byte is wrong, `cp`
      // is dropped and the lead byte itself is stored.
      cp = (cp << 6) | (c & 0x3F);
    }
    if (ok) {
      out.push_back(cp);
      i += len;
    } else {
      out.push_back(b);
      ++i;
    }
  }
  return out;
}

// A byte that utf8_to_code_points kept as Latin-1 doesn't return to its old form: 0xFF comes out
// as C3 BF.
std::string code_points_to_utf8(const std::u32string& text) {
  std::string out;
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::u32string cps;
  cps.reserve(bytes.size());
  // The cast comes first because a signed char of 0x80 or more would otherwise widen to a huge
  // code point.
  for (char c : bytes) cps.push_back(static_cast<uint8_t>(c));
  return code_points_to_utf8(cps);
}

}  // namespace recomp
