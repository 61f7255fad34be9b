// The printf family: the Microsoft format syntax, arguments from the guest
// stack and from a guest va_list, and the bounds of each form.
#include <bit>
#include <cmath>
#include <limits>

#include "crt_test.h"

namespace recomp::crt_test {
namespace {

// Formats values through the emulated C library and compares the resulting text with exact
// strings, so a difference in padding, rounding or sign fails a test. Most tests go through the
// fixture's `format`; the later ones call a library function by name through `c`, because they
// also check the returned count and the bytes left in guest memory. Those tests fill the
// destination or its surroundings with known bytes first, which makes a missing terminator or an
// overrun visible. Arguments are read by the conversions in sequence, so one that takes the wrong
// number of bytes spoils those after it.
class FormatTest : public CrtTest {};

TEST_F(FormatTest, IntegersWithFlagsWidthsAndPrecisions) {
  EXPECT_EQ(format("%d|%i|%u", 42, -42, -1), "42|-42|4294967295");
  EXPECT_EQ(format("%-5d|%5d|%05d", 42, -42, -42), "42   |  -42|-0042");
  EXPECT_EQ(format("%+d|% d|%+d", 5, 5, -5), "+5| 5|-5");
  // The width still applies when the 0 flag is off, so %08.5d gives three blanks and 00042. A zero
  // value with precision 0 has no digits at all, which leaves nothing between the last two bars.
  EXPECT_EQ(format("%.5d|%08.5d|%.0d|", 42, 42, 0), "00042|   00042||") << "a precision turns the 0 flag off";
  // The # prefix is left out for zero, and X puts the prefix in capitals too.
  EXPECT_EQ(format("%x|%X|%#x|%#X|%#x", 255, 255, 255, 255, 0), "ff|FF|0xff|0XFF|0");
  EXPECT_EQ(format("%o|%#o|%#o", 8, 8, 0), "10|010|0");
  // The h modifier keeps the low 16 bits: 0x12345 becomes 0x2345, which is 9029, and -1 becomes
  // 65535.
  EXPECT_EQ(format("%hd|%hu|%ld", 0x12345, -1, -7), "9029|65535|-7");
  // An I64 value fills two dwords of the guest stack. If a conversion took only one, the next
  // would start in the middle of a value.
  EXPECT_EQ(format("%I64d|%I64u|%I64x", int64_t{-1234567890123}, uint64_t{18446744073709551615ull},
                   uint64_t{0x123456789abcdef0ull}),
            "-1234567890123|18446744073709551615|123456789abcdef0");
  EXPECT_EQ(format("%I64d|%I64d|%I64i", int64_t{0}, int64_t{-1}, int64_t{1}), "0|-1|1") << "the sign at zero";
  EXPECT_EQ(format("%I32d|%Id", -3, 4), "-3|4");
  EXPECT_EQ(format("[%9d|%10d|%09d]", 7, 8, 9), "[        7|         8|000000009]") << "every digit of a width";
  EXPECT_EQ(format("%p", 0x12ab), "000012AB");
  EXPECT_EQ(format("%%|100%%"), "%|100%");
}

TEST_F(FormatTest, StarTakesWidthAndPrecisionFromTheArguments) {
  EXPECT_EQ(format("[%*d]", 5, 42), "[   42]");
  EXPECT_EQ(format("[%*d]", -5, 42), "[42   ]") << "a negative width left-justifies";
  EXPECT_EQ(format("[%.*f]", 2, 3.14159), "[3.14]");
  EXPECT_EQ(format("[%.*f]", -1, 3.14159), "[3.141590]") << "a negative precision is none";
  // The width is taken before the precision: the text is cut to two characters, then padded to
  // six.
  EXPECT_EQ(format("[%*.*s]", 6, 2, text("abcdef")), "[    ab]");
}

TEST_F(FormatTest, FloatingPointAsTheLibraryWritesIt) {
  EXPECT_EQ(format("%.3f", 2.5), "2.500");
  EXPECT_EQ(format("%f", 1.0 / 3), "0.333333");
  // Zeros go between the sign and the digits, and the sign counts towards the width of 8.
  EXPECT_EQ(format("%08.3f", -3.14159), "-003.142");
  EXPECT_EQ(format("%+.2f|% .1f", 1.0, 2.0), "+1.00| 2.0");
  // Exponents of at least three digits.
  EXPECT_EQ(format("%e", 12345.678), "1.234568e+004");
  EXPECT_EQ(format("%E", 0.000123), "1.230000E-004");
  EXPECT_EQ(format("%.0e|%#.0e", 5.0, 5.0), "5e+000|5.e+000");
  // %g turns to an exponent below -4 or from the precision, here 6, upwards. So 0.0001 (exponent
  // -4) and 100000 (exponent 5) stay plain, while 1e6 does not.
  EXPECT_EQ(format("%g|%g|%g|%g", 0.0001, 100000.0, 1e6, 1e20), "0.0001|100000|1e+006|1e+020");
  // Without # trailing zeros are dropped; with it 1.0 keeps six significant digits.
  EXPECT_EQ(format("%G|%g|%g|%#g", 1.5e-10, 0.0, 2.5, 1.0), "1.5E-010|0|2.5|1.00000");
  EXPECT_EQ(format("%.3g|%.10g", 1234567.0, 0.1), "1.23e+006|0.1");
  EXPECT_EQ(format("%.0f|%#.0f", 7.0, 7.0), "7|7.");
  // Both L and l read an 8-byte double from the stack.
  EXPECT_EQ(format("%Lf|%lf", 1.5, 1.5), "1.500000|1.500000");
  EXPECT_EQ(format("%f", -0.0), "-0.000000");
}

TEST_F(FormatTest, RoundsHalfUpOnSeventeenSignificantDigits) {
  // Ties go away from zero. Rounding half to even would give 0, 2 and -2 here.
  EXPECT_EQ(format("%.0f|%.0f|%.0f", 0.5, 2.5, -2.5), "1|3|-3");
  EXPECT_EQ(format("%.1f|%.2f", 0.25, 1.005), "0.3|1.00") << "1.005 is 1.00499999999999989...";
  // Past the seventeenth significant digit zeros are written, not the further digits of the binary
  // value nearest to 0.1.
  EXPECT_EQ(format("%.20f", 0.1), "0.10000000000000001000");
  // Rounding may create a digit where none stood: 0.0006 has nothing in its first three decimals
  // yet gives 0.001, and the carry in 9.999 adds a place before the point.
  EXPECT_EQ(format("%.3f|%.2f", 0.0006, 9.999), "0.001|10.00");
  // The carry turns 9.999 into 10.00, so the mantissa goes back to 1.00 and the exponent rises by
  // one.
  EXPECT_EQ(format("%.2e", 9.999), "1.00e+001");
}

TEST_F(FormatTest, ValuesThatAreNoNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const double qnan = std::bit_cast<double>(uint64_t{0x7FF8000000000001ull});
  // This pattern has the sign set and only the quiet bit in its fraction, which is what separates
  // #IND from the #QNAN of the value above.
  const double indefinite = std::bit_cast<double>(uint64_t{0xFFF8000000000000ull});
  EXPECT_EQ(format("%f|%f|%e|%g", inf, -inf, inf, inf), "1.#INF00|-1.#INF00|1.#INF00e+000|1.#INF");
  EXPECT_EQ(format("%f|%f", qnan, indefinite), "1.#QNAN0|-1.#IND00");
  // The digits "#INF" round like digits: the library's own quirk.
  EXPECT_EQ(format("%.0f|%.1f|%.2f|%.3f", inf, inf, inf, inf), "1|1.$|1.#J|1.#IO");
  EXPECT_EQ(format("%10f|%-10.2f|", inf, indefinite), "  1.#INF00|-1.#J     |");
}

TEST_F(FormatTest, CharactersAndStrings) {
  EXPECT_EQ(format("%c|%3c|%-3c|", 'A', 'B', 'C'), "A|  B|C  |");
  EXPECT_EQ(format("%s|%.2s|%5s|%-5s|", text("abc"), text("abc"), text("abc"), text("abc")), "abc|ab|  abc|abc  |");
  // A null pointer prints as (null), and the precision cuts that text like any other.
  EXPECT_EQ(format("%s|%.3s", 0, 0), "(null)|(nu");
  EXPECT_EQ(format("%05s", text("ab")), "000ab") << "the library pads any conversion with zeros";
  const uint32_t wide = buffer(16, 0);
  plant_wstr(wide, {'W', 'i', 0x263A});
  EXPECT_EQ(format("%ls|%S|%lc", wide, wide, 0x41), "Wi?|Wi?|A");
  EXPECT_EQ(format("%hs", text("narrow")), "narrow");
  // %C is a wide character unless h makes it narrow (its low byte).
  EXPECT_EQ(format("%C|%hC|%lC|%wC|%c|%hc", 0x263A, 0x263A, 0x263A, 0x263A, 0x263A, 0x263A), "?|:|?|?|:|:");
  EXPECT_EQ(format("%s", text("caf\xE9")), "caf\xE9") << "bytes pass as they are";
}

TEST_F(FormatTest, PercentNWritesNothingAndUnknownTypesStandForThemselves) {
  const uint32_t target = buffer(4);
  // A known pattern in the target shows whether %n stored the count 2 there.
  ctx.write32(target, 0x11223344);
  EXPECT_EQ(format("ab%ncd|%d", target, 9), "abcd|9") << "%n takes its argument and goes on";
  EXPECT_EQ(ctx.read32(target), 0x11223344u);
  // An unknown type letter is written without its percent sign, and a lone percent sign at the end
  // writes nothing.
  EXPECT_EQ(format("[%y]|%", 1), "[y]|");
}

TEST_F(FormatTest, SnprintfKeepsToItsCount) {
  // The cases cover room to spare, an exact fit, a text too long and a count of 0. An exact fit
  // returns the length but leaves no room for the terminator; a longer text returns -1 with the
  // first `count` bytes written.
  struct Case {
    uint32_t count;
    const char* source;
    int32_t result;
    std::string written;  // what the buffer holds up to the guard
    bool terminated;
  } cases[] = {
      {16, "hi", 2, "hi", true},
      {5, "hello", 5, "hello", false},
      {5, "hello world", -1, "hello", false},
      {0, "x", -1, "", false},
  };
  for (const Case& k : cases) {
    const uint32_t out = buffer(32, '#');
    const int32_t r = c<int32_t(uint32_t, uint32_t, uint32_t, VarArgs)>("_snprintf", out, k.count, text("%s"),
                                                                       text(k.source));
    EXPECT_EQ(r, k.result) << k.source << " into " << k.count;
    // One byte more than the expected text is read. It is the NUL if the text was terminated,
    // otherwise the '#' the buffer was filled with, so "hello" into 5 must compare as "hello#".
    std::string bytes(reinterpret_cast<const char*>(ctx.ptr(out)), k.written.size() + 1);
    EXPECT_EQ(bytes, k.written + (k.terminated ? std::string(1, '\0') : "#")) << k.source << " into " << k.count;
  }
}

TEST_F(FormatTest, VaListFormsReadTheirArgumentsFromGuestMemory) {
  // A va_list is the address of the first argument: an int, a double, a text.
  const uint32_t list = buffer(16);
  ctx.write32(list, static_cast<uint32_t>(-12));
  // Arguments are packed by dwords, so the double starts at offset 4 without 8-byte alignment and
  // the text pointer follows at 4 + 8 = 12.
  ctx.write_f64(list + 4, 0.5);
  ctx.write32(list + 12, text("end"));
  const uint32_t fmt = text("%d %.2f %s");

  const uint32_t a = buffer(64);
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, uint32_t)>("vsprintf", a, fmt, list)), 12);
  EXPECT_EQ(read(a), "-12 0.50 end");

  const uint32_t b = buffer(64, '#');
  // The full text needs 12 characters. With a count of 6 the first six are kept, the result is -1,
  // and the seventh byte must still be '#'.
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, uint32_t, uint32_t)>("_vsnprintf", b, 6u, fmt, list)), -1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(b)), 7), "-12 0.#");
}

TEST_F(FormatTest, SprintfNeverWritesPastTheTopOfGuestMemory) {
  plant_dwords(0, {0xAAAAAAAA, 0xAAAAAAAA});
  // Only four bytes lie between 0xFFFFFFFC and the end of the 32-bit address space. The first four
  // characters are stored and the rest dropped, yet the result counts all eight.
  const int32_t r = c<int32_t(uint32_t, uint32_t, VarArgs)>("sprintf", 0xFFFFFFFCu, text("%s"), text("12345678"));
  EXPECT_EQ(r, 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(0xFFFFFFFCu)), 4), "1234");
  EXPECT_EQ(ctx.read32(0), 0xAAAAAAAAu) << "nothing wraps round to address 0";
  EXPECT_EQ(ctx.read32(4), 0xAAAAAAAAu);
}

TEST_F(FormatTest, PrintfWritesStandardOutputAsUtf8) {
  testkit::CapturedOutput out;
  // Each \xE9 is one byte in the guest text and two in UTF-8, so the host receives 10 bytes while
  // the function returns 8.
  const int32_t r = c<int32_t(uint32_t, VarArgs)>("printf", text("x=%d %s\n"), 5, text("\xE9t\xE9"));
  EXPECT_EQ(out.text(), "x=5 \xC3\xA9t\xC3\xA9\n");
  EXPECT_EQ(r, 8) << "the count is of the game's bytes";
}

}  // namespace
}  // namespace recomp::crt_test
