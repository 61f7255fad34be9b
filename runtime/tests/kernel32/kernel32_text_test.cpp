// kernel32: code pages, character conversion and classes, case mapping,
// comparison, the lstr functions and the locale answers.
#include <string>
#include <vector>

#include "guest_test.h"
#include "loader/imports.h"

namespace {
using namespace recomp;

constexpr uint32_t kZeroTerminated = 0xFFFFFFFF;  // a count of -1
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorInvalidParameter = 87;

// Gives the tests three separate guest buffers and a call helper. The destination starts filled
// with 0xEE, so a check can read one element past the expected output and see that it was not
// written.
class Kernel32TextTest : public testkit::GuestTest {
 protected:
  // The buffers lie 0x10000 bytes apart, so the short texts used here cannot run from one into the
  // next.
  static constexpr uint32_t kSource = 0x00500000;
  static constexpr uint32_t kDest = 0x00510000;
  static constexpr uint32_t kOther = 0x00520000;

  // This covers the first 64 bytes of kDest and runs once per test. A test that calls into kDest
  // repeatedly fills it again itself.
  void SetUp() override { guest_memset(ctx, kDest, 64, 0xEE); }

  // Resolves the function by name and passes the arguments in the order of the Windows signature.
  // Their number must match that signature, as the callee removes them.
  template <class... A>
  uint32_t k32(std::string_view name, A... args) {
    return stdcall(kernel32_resolve(name), name, args...);
  }

  // Reads n 16-bit units from consecutive even offsets, so results can be compared as whole lists.
  std::vector<uint16_t> units(uint32_t at, uint32_t n) {
    std::vector<uint16_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(ctx.read16(at + 2 * i));
    return out;
  }
  // Converts the characters to unsigned bytes, so that values from 0x80 on compare equal to what
  // read8 returns.
  static std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
  std::vector<uint8_t> bytes(uint32_t at, uint32_t n) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(ctx.read8(at + i));
    return out;
  }
};

// ---- conversion ----

TEST_F(Kernel32TextTest, MultiByteToWideCharWidensLatin1WithinTheBuffer) {
  plant_cstr(kSource, "ab\xE9");
  // The source is three characters and a zero, so a count of -1 means 4 units. Room 0 asks for
  // that size and writes nothing. Room 2 writes 'a' and 'b' and still fails with 0. A count of -2
  // is refused: -1 is the one negative count with a meaning.
  struct Case {
    uint32_t source_bytes, room;
    uint32_t result, error;
    std::vector<uint16_t> written;  // then 0xEEEE
  } cases[] = {
      {kZeroTerminated, 0, 4, 0, {}},                           // the size needed
      {kZeroTerminated, 10, 4, 0, {'a', 'b', 0xE9, 0}},         //
      {2, 10, 2, 0, {'a', 'b'}},                                // exactly the count, no terminator
      {kZeroTerminated, 2, 0, kErrorInsufficientBuffer, {'a', 'b'}},  // what fits, then a failure
      {kZeroTerminated, 4, 4, 0, {'a', 'b', 0xE9, 0}},
      {0xFFFFFFFE, 10, 0, kErrorInvalidParameter, {}},
      {kZeroTerminated, 0xFFFFFFFE, 0, kErrorInvalidParameter, {}},  // a destination without end
  };
  for (const Case& c : cases) {
    // Without a new fill, units written by the previous row would be taken for output of this one.
    guest_memset(ctx, kDest, 64, 0xEE);
    host().last_error = 0;
    EXPECT_EQ(k32("MultiByteToWideChar", 1252, 0, kSource, c.source_bytes, kDest, c.room), c.result)
        << c.source_bytes << "/" << c.room;
    EXPECT_EQ(host().last_error, c.error);
    std::vector<uint16_t> expected = c.written;
    // The marker joins the expected list, so one comparison checks both the content and where it
    // ends. With an empty list it checks that the first unit is untouched.
    expected.push_back(0xEEEE);
    EXPECT_EQ(units(kDest, static_cast<uint32_t>(expected.size())), expected) << c.source_bytes << "/" << c.room;
  }
}

TEST_F(Kernel32TextTest, WideCharToMultiByteKeepsTheLowByte) {
  // Two of the units do not fit in a byte: 0x0141 becomes 0x41 and 0x20AC becomes 0xAC. Code page
  // 1252 itself would give 0x80 for the latter, so this shows that no table is used.
  plant_wstr(kSource, {0x0141, 'b', 0x20AC});
  // Three units and their zero make 4 bytes. Room 3 takes all three characters but not the zero,
  // and that already counts as too small.
  struct Case {
    uint32_t source_units, room;
    uint32_t result, error;
    std::vector<uint8_t> written;  // then 0xEE
  } cases[] = {
      {1, 10, 1, 0, {0x41}},
      {kZeroTerminated, 10, 4, 0, {0x41, 'b', 0xAC, 0}},
      {kZeroTerminated, 0, 4, 0, {}},
      {0, 10, 0, 0, {}},  // nothing to convert
      {kZeroTerminated, 3, 0, kErrorInsufficientBuffer, {0x41, 'b', 0xAC}},
  };
  for (const Case& c : cases) {
    guest_memset(ctx, kDest, 64, 0xEE);
    host().last_error = 0;
    const uint32_t used_default = kOther;
    // The last argument points at a flag that Windows uses to report replaced characters. The
    // marker is planted per row to show that it is left alone.
    plant32(used_default, 0x5A5A5A5A);
    EXPECT_EQ(k32("WideCharToMultiByte", 1252, 0, kSource, c.source_units, kDest, c.room, 0, used_default),
              c.result)
        << c.source_units << "/" << c.room;
    EXPECT_EQ(host().last_error, c.error);
    std::vector<uint8_t> expected = c.written;
    expected.push_back(0xEE);
    EXPECT_EQ(bytes(kDest, static_cast<uint32_t>(expected.size())), expected);
    EXPECT_EQ(ctx.read32(used_default), 0x5A5A5A5Au);  // never written
  }
}

// ---- character classes ----

TEST_F(Kernel32TextTest, StringTypeClassesByTheLatin1Table) {
  // The types are sums of the Windows class bits: 'b' is 0x200 defined + 0x100 alphabetic + 0x80
  // hexadecimal digit + 0x02 lower case = 0x382, and 'g' lacks the 0x80. The rows pick the ends of
  // the ranges, such as 'F' and 'G', where a wrong bound would show.
  struct Case {
    uint8_t c;
    uint16_t type;
  } cases[] = {
      {' ', 0x248},  {'\t', 0x228}, {'7', 0x284},  {'b', 0x382},  {0xE9, 0x200}, {0x00, 0x220},
      {0x08, 0x220}, {0x0D, 0x228}, {0x0E, 0x220}, {0x1F, 0x220}, {0x7F, 0x220}, {'!', 0x210},
      {'/', 0x210},  {':', 0x210},  {'@', 0x210},  {'[', 0x210},  {'`', 0x210},  {'{', 0x210},
      {'~', 0x210},  {'A', 0x381},  {'F', 0x381},  {'G', 0x301},  {'Z', 0x301},  {'f', 0x382},
      {'g', 0x302},  {'z', 0x302},  {0x80, 0x200}, {0xFF, 0x200},
  };
  // The 28 rows fill 56 bytes of output, and the marker check reads the next two. The 64 filled
  // bytes allow 31 rows; with more, the fill has to grow as well.
  const uint32_t n = sizeof(cases) / sizeof(cases[0]);
  // Written byte by byte because the table contains a zero, which would end a C string early. The
  // explicit count makes the function class that zero too.
  for (uint32_t i = 0; i < n; ++i) ctx.write8(kSource + i, cases[i].c);
  EXPECT_EQ(k32("GetStringTypeA", 1033, 1, kSource, n, kDest), 1u);
  // The unary plus turns the character into an int, so a failure prints its number.
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(ctx.read16(kDest + 2 * i), cases[i].type) << "character " << +cases[i].c;
  EXPECT_EQ(ctx.read16(kDest + 2 * n), 0xEEEE);

  // The wide form classes each unit by its low byte.
  plant_wstr(kOther, {0x0141, 0x0120, 0x3037});
  EXPECT_EQ(k32("GetStringTypeW", 1, kOther, 3, kDest), 1u);
  // The low bytes are 0x41, 0x20 and 0x37, so the units get the types of 'A', the space and '7'.
  EXPECT_EQ(units(kDest, 3), (std::vector<uint16_t>{0x381, 0x248, 0x284}));
}

TEST_F(Kernel32TextTest, StringTypeCountsOfZeroAndMinusOne) {
  plant_cstr(kSource, "a1");
  EXPECT_EQ(k32("GetStringTypeA", 1033, 1, kSource, 0, kDest), 1u);
  // A count of 0 succeeds and writes nothing; it is not a request to measure the string.
  EXPECT_EQ(ctx.read16(kDest), 0xEEEE);
  // -1: the characters and the terminating zero.
  EXPECT_EQ(k32("GetStringTypeA", 1033, 1, kSource, kZeroTerminated, kDest), 1u);
  EXPECT_EQ(units(kDest, 4), (std::vector<uint16_t>{0x382, 0x284, 0x220, 0xEEEE}));

  // The wide form: the units up to and with their zero, and a count of 0.
  plant_wstr(kOther, {'A', '9'});
  // The call above wrote three units here, so the markers have to be restored before the next
  // comparison.
  guest_memset(ctx, kDest, 64, 0xEE);
  EXPECT_EQ(k32("GetStringTypeW", 1, kOther, kZeroTerminated, kDest), 1u);
  EXPECT_EQ(units(kDest, 4), (std::vector<uint16_t>{0x381, 0x284, 0x220, 0xEEEE}));
  guest_memset(ctx, kDest, 64, 0xEE);
  EXPECT_EQ(k32("GetStringTypeW", 1, kOther, 0, kDest), 1u);
  EXPECT_EQ(ctx.read16(kDest), 0xEEEE);
}

// ---- case mapping ----

TEST_F(Kernel32TextTest, LCMapStringMapsAsciiLettersOnly) {
  plant_cstr(kSource, "Ab\xE9z");
  // Flag 0x200 asks for upper case and 0x100 for lower case. The byte E9 is a letter in Latin-1
  // but stays as it is in every row. The first text is given with its length of 5, because its
  // final zero is part of the expected output.
  struct Case {
    uint32_t flags, count, room, result;
    std::string written;
  } cases[] = {
      {0x200, kZeroTerminated, 10, 5, std::string("AB\xE9Z\0", 5)},
      {0x300, 4, 10, 4, "AB\xE9Z"},  // both flags: upper case
      {0x100, 4, 10, 4, "ab\xE9z"},
      {0x000, 4, 10, 4, "Ab\xE9z"},
      {0x200, 4, 0, 4, ""},  // the size needed
      {0x200, 4, 2, 0, "AB"},  // too small: what fits, then a failure
  };
  for (const Case& c : cases) {
    // The last two rows need this: they expect nothing or two bytes, and the earlier rows wrote
    // more.
    guest_memset(ctx, kDest, 64, 0xEE);
    EXPECT_EQ(k32("LCMapStringA", 1033, c.flags, kSource, c.count, kDest, c.room), c.result) << std::hex << c.flags;
    std::vector<uint8_t> expected(c.written.begin(), c.written.end());
    expected.push_back(0xEE);
    EXPECT_EQ(bytes(kDest, static_cast<uint32_t>(expected.size())), expected) << std::hex << c.flags;
  }
  // The letters' ranges at their ends, and what lies next to them.
  plant_cstr(kOther, "@AZ[`az{");
  // '@' and '[' stand just outside A to Z, '`' and '{' just outside a to z. A range that is off by
  // one would move one of them by 0x20.
  EXPECT_EQ(k32("LCMapStringA", 1033, 0x100, kOther, 8, kDest, 10), 8u);
  EXPECT_EQ(bytes(kDest, 8), bytes_of("@az[`az{"));
  EXPECT_EQ(k32("LCMapStringA", 1033, 0x200, kOther, 8, kDest, 10), 8u);
  EXPECT_EQ(bytes(kDest, 8), bytes_of("@AZ[`AZ{"));
  // The loop checks results and bytes but not the error, so the row with too little room is
  // repeated here from a cleared error.
  host().last_error = 0;
  k32("LCMapStringA", 1033, 0x200, kSource, 4, kDest, 2);
  EXPECT_EQ(host().last_error, kErrorInsufficientBuffer);
}

TEST_F(Kernel32TextTest, LCMapStringWReducesUnitsOnlyWhenMappingCase) {
  plant_wstr(kSource, {0x0161, 'B', 0x20AC});
  // 0x0161 is first cut to 0x61, which is 'a', and then mapped to 'A'. The count of -1 includes
  // the zero, hence 4.
  EXPECT_EQ(k32("LCMapStringW", 1033, 0x200, kSource, kZeroTerminated, kDest, 10), 4u);
  EXPECT_EQ(units(kDest, 5), (std::vector<uint16_t>{'A', 'B', 0xAC, 0, 0xEEEE}));
  EXPECT_EQ(k32("LCMapStringW", 1033, 0x100, kSource, 3, kDest, 10), 3u);
  EXPECT_EQ(units(kDest, 3), (std::vector<uint16_t>{'a', 'b', 0xAC}));
  // With no case flag the units are copied whole, so 0x0161 and 0x20AC keep their high bytes.
  EXPECT_EQ(k32("LCMapStringW", 1033, 0, kSource, 3, kDest, 10), 3u);
  EXPECT_EQ(units(kDest, 3), (std::vector<uint16_t>{0x0161, 'B', 0x20AC}));
}

// ---- comparison ----

TEST_F(Kernel32TextTest, CompareStringAByValue) {
  // The results are 1 for less, 2 for equal and 3 for greater, and flag 1 ignores case. Capitals
  // lie 0x20 below their small letters, but so does D7 below F7 and DF below FF; those pairs are
  // no case pairs and must stay different.
  struct Case {
    std::string a;
    uint32_t count_a;
    std::string b;
    uint32_t count_b;
    uint32_t flags, result;
  } cases[] = {
      {"abc", kZeroTerminated, "ABD", kZeroTerminated, 1, 1},
      {"abc", kZeroTerminated, "ABC", kZeroTerminated, 1, 2},
      {"abc", kZeroTerminated, "ABC", kZeroTerminated, 0, 3},  // 'a' > 'A' by value
      {"ab", kZeroTerminated, "abc", kZeroTerminated, 0, 1},
      {"abc", kZeroTerminated, "ab", kZeroTerminated, 0, 3},
      {"", kZeroTerminated, "", kZeroTerminated, 0, 2},
      {"\xC0", kZeroTerminated, "\xE0", kZeroTerminated, 1, 2},  // Latin-1 letters have case too
      {"\xC0", kZeroTerminated, "\xE0", kZeroTerminated, 0, 1},
      {"\xD7", kZeroTerminated, "\xF7", kZeroTerminated, 1, 1},  // multiplication and division signs
      {"\xDE", kZeroTerminated, "\xFE", kZeroTerminated, 1, 2},  // the last Latin-1 capital
      {"\xDF", kZeroTerminated, "\xFF", kZeroTerminated, 1, 1},  // no capital
      {"Z", kZeroTerminated, "z", kZeroTerminated, 1, 2},
      {"[", kZeroTerminated, "{", kZeroTerminated, 1, 1},
      {"\xE9", kZeroTerminated, "z", kZeroTerminated, 0, 3},
      {"abc", 2, "abd", 2, 0, 2},
      {std::string("a\0b", 3), 3, std::string("a\0c", 3), 3, 0, 1},  // zero bytes count with a count
  };
  for (const Case& c : cases) {
    // Zeroing 8 bytes terminates the texts, which have at most 3 characters, and removes what a
    // longer earlier row left behind.
    guest_memset(ctx, kSource, 8, 0);
    guest_memset(ctx, kOther, 8, 0);
    // Copied by size and not as a C string, so the zero inside "a\0b" reaches the guest.
    for (size_t i = 0; i < c.a.size(); ++i) ctx.write8(kSource + static_cast<uint32_t>(i), c.a[i]);
    for (size_t i = 0; i < c.b.size(); ++i) ctx.write8(kOther + static_cast<uint32_t>(i), c.b[i]);
    EXPECT_EQ(k32("CompareStringA", 1033, c.flags, kSource, c.count_a, kOther, c.count_b), c.result)
        << "'" << c.a << "' '" << c.b << "' flags " << c.flags;
  }
  // 0 is the failure result and lies outside the three comparison results, so a caller can tell
  // them apart.
  EXPECT_EQ(k32("CompareStringA", 1033, 0, kSource, 0xFFFFFFFE, kOther, 1), 0u);
  EXPECT_EQ(host().last_error, kErrorInvalidParameter);
}

// ---- lstr ----

TEST_F(Kernel32TextTest, LstrFunctionsWorkOnBytes) {
  // The literal is split because 'b' is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  plant_cstr(kDest, "\xDC" "bung");
  plant_cstr(kSource, "en");
  EXPECT_EQ(k32("lstrlenA", kDest), 5u);
  // A null pointer gives length 0 and is not read.
  EXPECT_EQ(k32("lstrlenA", 0), 0u);
  EXPECT_EQ(k32("lstrcatA", kDest, kSource), kDest);
  // The 2 new characters start on the old zero at index 5, the new zero lands at index 7, and
  // index 8 is untouched.
  EXPECT_EQ(bytes(kDest, 9), (std::vector<uint8_t>{0xDC, 'b', 'u', 'n', 'g', 'e', 'n', 0, 0xEE}));

  // SetUp fills kDest alone, so this buffer needs its own markers.
  guest_memset(ctx, kOther, 8, 0xEE);
  EXPECT_EQ(k32("lstrcpyA", kOther, kSource), kOther);
  EXPECT_EQ(bytes(kOther, 4), (std::vector<uint8_t>{'e', 'n', 0, 0xEE}));
}

// ---- locale ----

TEST_F(Kernel32TextTest, LocaleInfoIsNotKept) {
  for (const char* name : {"GetLocaleInfoA", "GetLocaleInfoW"}) {
    // Cleared for each name, so that the error seen below comes from this call and not from the
    // previous one.
    host().last_error = 0;
    EXPECT_EQ(k32(name, 1033, 0x1004, kDest, 16), 0u) << name;
    EXPECT_EQ(host().last_error, 1u) << name;
    EXPECT_EQ(ctx.read32(kDest), 0xEEEEEEEEu) << name;
  }
}

TEST_F(Kernel32TextTest, EveryCodePageIsSingleByte) {
  guest_memset(ctx, kDest, 20, 0xEE);
  // Windows treats code page 932 as double-byte, which makes it a telling choice: the answer must
  // still be one byte per character.
  EXPECT_EQ(k32("GetCPInfo", 932, kDest), 1u);
  // The record is 18 bytes: a 4-byte maximum character size of 1, the 2-byte default character
  // '?', and 12 bytes of lead-byte ranges, all zero as there are none. Byte 19 is the marker.
  std::vector<uint8_t> expected = {1, 0, 0, 0, '?', 0};
  expected.resize(18, 0);
  expected.push_back(0xEE);
  EXPECT_EQ(bytes(kDest, 19), expected);
}

}  // namespace
