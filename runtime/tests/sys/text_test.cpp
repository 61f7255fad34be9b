// Numbers as settings, file names and decorated names write them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "sys/text.h"

namespace recomp {
namespace {

// Each text goes through both parsers, because they part ways on large numbers: the 64-bit one
// saturates, the 32-bit one refuses what doesn't fit. 4294967295 is the last value both accept;
// 4294967296 is read only by the wide one.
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
    EXPECT_EQ(parse_unsigned_decimal(c.text), c.wide) << '"' << c.text << '"';
    EXPECT_EQ(parse_unsigned_32(c.text), c.narrow) << '"' << c.text << '"';
  }
}

// Each lead byte's range, and the range of the byte after it, at both ends:
// valid sequences are kept, anything else is refused (and by the lossy
// reading replaced, one U+FFFD for the longest broken start).
TEST(Utf8, SequencesAtTheEdgesOfEveryRange) {
  // U+FFFD in UTF-8. How many a broken sequence yields depends on how far it was still a possible
  // start: E1 80 7F gives one for E1 80 and then keeps 7F, while E0 9F 80 gives three, since 9F
  // can't follow E0 and neither 9F nor 80 can begin a character.
  const std::string kBad = "\xEF\xBF\xBD";
  const struct {
    std::string bytes;
    bool valid;
    std::string lossy;
  } cases[] = {
      {"a\x7F", true, "a\x7F"},
      {"\x80", false, kBad},
      {"\xC1\xBF", false, kBad + kBad},  // overlong
      {"\xC2\x80", true, "\xC2\x80"},
      {"\xDF\xBF", true, "\xDF\xBF"},
      {"\xC2\x7F", false, kBad + "\x7F"},
      {"\xC2\xC0", false, kBad + kBad},
      {"\xE0\xA0\x80", true, "\xE0\xA0\x80"},
      {"\xE0\x9F\x80", false, kBad + kBad + kBad},  // overlong
      {"\xE1\x80\x80", true, "\xE1\x80\x80"},
      {"\xEC\xBF\xBF", true, "\xEC\xBF\xBF"},
      {"\xED\x9F\xBF", true, "\xED\x9F\xBF"},
      {"\xED\xA0\x80", false, kBad + kBad + kBad},  // a surrogate
      {"\xEE\x80\x80", true, "\xEE\x80\x80"},
      {"\xEF\xBF\xBF", true, "\xEF\xBF\xBF"},
      {"\xE1\x80\x7F", false, kBad + "\x7F"},
      {"\xE1\x80\xC0", false, kBad + kBad},
      {"\xE1\x80", false, kBad},  // cut short
      {"\xF0\x90\x80\x80", true, "\xF0\x90\x80\x80"},
      {"\xF0\x8F\x80\x80", false, kBad + kBad + kBad + kBad},  // overlong
      {"\xF1\x80\x80\x80", true, "\xF1\x80\x80\x80"},
      {"\xF3\xBF\xBF\xBF", true, "\xF3\xBF\xBF\xBF"},
      {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
      {"\xF4\x90\x80\x80", false, kBad + kBad + kBad + kBad},  // beyond U+10FFFF
      {"\xF1\x80\x80\x7F", false, kBad + "\x7F"},
      {"\xF5\x80\x80\x80", false, kBad + kBad + kBad + kBad},
      {"\xFF", false, kBad},
  };
  for (const auto& k : cases) {
    // Prints the bytes in readable form on failure, since many rows aren't valid text.
    SCOPED_TRACE(::testing::PrintToString(k.bytes));
    EXPECT_EQ(is_valid_utf8(k.bytes), k.valid);
    EXPECT_EQ(utf8_lossy(k.bytes), k.lossy);
  }
}

TEST(WhiteSpace, FoundAtAPlaceAndTrimmedFromBothEndsHoweverMany) {
  // The answer is the length in bytes of the white space starting at that index: 1 for the space,
  // 3 for U+3000 (E3 80 80), and 0 for a letter or an index past the end.
  EXPECT_EQ(white_space_at("a \xE3\x80\x80", 1), 1u);
  EXPECT_EQ(white_space_at("a \xE3\x80\x80", 2), 3u);
  EXPECT_EQ(white_space_at("a \xE3\x80\x80", 0), 0u);
  EXPECT_EQ(white_space_at("a", 5), 0u);
  // The no-break space is two bytes, C2 A0, so trimming from the end has to take off whole
  // characters and not single bytes. The space between the letters stays.
  EXPECT_EQ(trim_white_space(" \t a b\xC2\xA0 \n \t"), "a b");
  EXPECT_EQ(trim_white_space("a  \t\t  "), "a") << "only at the end";
  EXPECT_EQ(trim_white_space("\r\r\r a"), "a") << "only at the start";
  EXPECT_EQ(trim_white_space(" \t "), "");
}

}  // namespace
}  // namespace recomp
