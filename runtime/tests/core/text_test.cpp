// Numbers as settings, file names and decorated names write them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "sys/text.h"

namespace recomp {
namespace {

// The 64-bit parser stops at its largest value, while the 32-bit one gives nothing for a number
// that doesn't fit: 4294967296 passes the first and fails the second. A character that isn't a
// digit, even a trailing blank, spoils the whole text.
TEST(UnsignedDecimal, DigitsWithAnOptionalPlusAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<uint64_t> wide;
    std::optional<uint32_t> narrow;
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"+8", 8, 8},
      {"007", 7, 7},
      {"4294967295", 4294967295u, 4294967295u},
      {"4294967296", 4294967296u, std::nullopt},
      {"99999999999999999999999", UINT64_MAX, std::nullopt},  // saturates
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The quotes in the message make leading and trailing blanks visible.
    EXPECT_EQ(parse_unsigned_decimal(c.text), c.wide) << '"' << c.text << '"';
    EXPECT_EQ(parse_unsigned_32(c.text), c.narrow) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace recomp
