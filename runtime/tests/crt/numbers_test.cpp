// Numbers: _ftol and the x87 helpers, the math functions, the control
// word, rand, and the conversions between text and numbers.
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "crt_test.h"

namespace recomp::crt_test {
namespace {

// Compares the numeric functions of the emulated C library with exact values, down to the bits
// where a NaN is expected. Operands travel in two ways: the _CI helpers and _ftol take them from
// the x87 stack, while the other functions take them from the guest stack through `c`. The x87
// tests also check that the register stack and ESP are balanced, since a slip there would disturb
// later guest code. The guest's errno, its control word and the state of rand outlast a call, so
// the order of calls within a test matters.
class NumbersTest : public CrtTest {
 protected:
  // Pushes the operands (first one first) and calls an x87 helper, which
  // leaves one value on the stack; returns it and checks the stack depth
  // and ESP.
  double x87(std::string_view name, std::initializer_list<double> operands) {
    // Both positions are taken before the operands go on, so the checks below cover the whole
    // call.
    const uint32_t top = ctx.fpu_top, esp = ctx.esp;
    for (double v : operands) ctx.fpu_push(v);
    // This dword takes the place of the return address; the helper's return removes it, which
    // brings ESP back to the saved value.
    ctx.push32(0);
    call_guest_address(ctx, fn(name));
    EXPECT_EQ(ctx.esp, esp) << name;
    // The x87 top counts downwards modulo 8, so one value more than before means top - 1: from 0
    // it goes to 7. This holds for one operand or two.
    EXPECT_EQ(ctx.fpu_top, (top - 1) & 7) << name << " leaves one value";
    // Popping the result returns the register stack to its depth before the call, ready for the
    // next helper.
    return ctx.fpu_pop();
  }
};

// A NaN is unequal even to itself, so results are compared with this one by their bits.
const double kIndefinite = std::bit_cast<double>(uint64_t{0xFFF8000000000000ull});

TEST_F(NumbersTest, FtolTruncatesSt0IntoEdxEax) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The cases cover truncation towards zero on both sides, the edges of 32 bits, and values with
  // no 64-bit form. Negative results fill EDX with the sign: -2.9 gives -2, so EDX is 0xFFFFFFFF
  // and EAX 0xFFFFFFFE.
  struct Case {
    double value;
    uint64_t result;  // EDX:EAX
  } cases[] = {
      {2.9, 2},
      {-2.9, 0xFFFFFFFFFFFFFFFEull},
      {-0.5, 0},
      {2147483648.0, 0x0000000080000000ull},   // 2^31: EAX 0x80000000, EDX 0
      {-2147483648.0, 0xFFFFFFFF80000000ull},  // -2^31
      {4294967301.0, 0x0000000100000005ull},   // beyond 32 bits: EAX keeps the low half
      {1e20, 0x8000000000000000ull},           // beyond 64 bits: the integer indefinite
      {-inf, 0x8000000000000000ull},
      {nan, 0x8000000000000000ull},
  };
  for (const Case& k : cases) {
    const uint32_t top = ctx.fpu_top, esp = ctx.esp;
    ctx.fpu_push(k.value);
    ctx.push32(0);
    call_guest_address(ctx, fn("_ftol"));
    EXPECT_EQ((uint64_t{ctx.edx} << 32) | ctx.eax, k.result) << k.value;
    EXPECT_EQ(ctx.fpu_top, top) << "_ftol pops its value";
    EXPECT_EQ(ctx.esp, esp);
    // Truncation differs from the start-up rounding mode, so whatever _ftol does to the control
    // word must be undone when it returns.
    EXPECT_EQ(ctx.fpu_control, kInitialFpuControl);
  }
}

TEST_F(NumbersTest, X87HelpersTakeTheirOperandsOnTheStack) {
  // 7.5 - 3 x 2.0 = 1.5.
  EXPECT_EQ(x87("_CIfmod", {7.5, 2.0}), 1.5);
  EXPECT_EQ(x87("_CIfmod", {-7.5, 2.0}), -1.5) << "the remainder has the sign of the dividend";
  EXPECT_EQ(x87("_CIpow", {2.0, 10.0}), 1024.0);
  // y is pushed first. With the operands swapped the result would be -pi/4 instead of 3pi/4.
  EXPECT_EQ(x87("_CIatan2", {1.0, -1.0}), 3 * std::numbers::pi / 4) << "y below x on the stack";
  EXPECT_EQ(x87("_CIsqrt", {2.25}), 1.5);
  EXPECT_EQ(x87("_CIsin", {0.0}), 0.0);
  EXPECT_EQ(x87("_CIcos", {0.0}), 1.0);
  // Checked before the call that fails, to show that the successful ones leave errno alone.
  EXPECT_EQ(errno_value(), 0);
  EXPECT_EQ(std::bit_cast<uint64_t>(x87("_CIsqrt", {-1.0})), std::bit_cast<uint64_t>(kIndefinite));
  EXPECT_EQ(errno_value(), 33) << "EDOM";
}

// Every x87 helper: its operands taken from the stack, one value left, ESP
// as it was.
TEST_F(NumbersTest, EveryX87HelperLeavesItsOneValue) {
  // For helpers with one operand y is 0 and is neither pushed nor used by the expected function.
  // The two-operand functions receive x and y in the order they are pushed, which for _CIatan2
  // means the ordinate first.
  const struct {
    const char* name;
    double x, y;
    double (*f)(double, double);
    bool binary;
  } cases[] = {
      {"_CIsin", 0.5, 0, [](double x, double) { return std::sin(x); }, false},
      {"_CIcos", 0.5, 0, [](double x, double) { return std::cos(x); }, false},
      {"_CItan", 0.5, 0, [](double x, double) { return std::tan(x); }, false},
      {"_CIasin", 0.5, 0, [](double x, double) { return std::asin(x); }, false},
      {"_CIacos", 0.5, 0, [](double x, double) { return std::acos(x); }, false},
      {"_CIatan", 0.5, 0, [](double x, double) { return std::atan(x); }, false},
      {"_CIsqrt", 0.5, 0, [](double x, double) { return std::sqrt(x); }, false},
      {"_CIexp", 0.5, 0, [](double x, double) { return std::exp(x); }, false},
      {"_CIlog", 0.5, 0, [](double x, double) { return std::log(x); }, false},
      {"_CIlog10", 0.5, 0, [](double x, double) { return std::log10(x); }, false},
      {"_CIsinh", 0.5, 0, [](double x, double) { return std::sinh(x); }, false},
      {"_CIcosh", 0.5, 0, [](double x, double) { return std::cosh(x); }, false},
      {"_CItanh", 0.5, 0, [](double x, double) { return std::tanh(x); }, false},
      {"_CIatan2", 0.5, 2.0, [](double y, double x) { return std::atan2(y, x); }, true},
      {"_CIfmod", 5.5, 2.0, [](double x, double y) { return std::fmod(x, y); }, true},
      {"_CIpow", 0.5, 3.0, [](double x, double y) { return std::pow(x, y); }, true},
  };
  for (const auto& k : cases) {
    const double value = k.binary ? x87(k.name, {k.x, k.y}) : x87(k.name, {k.x});
    // Compares within a few units in the last place, as the results are rounded and need not match
    // the host's to the last bit.
    EXPECT_DOUBLE_EQ(value, k.f(k.x, k.y)) << k.name;
  }
}

TEST_F(NumbersTest, MathFunctionsTakeDoublesOnTheGuestStack) {
  // ldexp scales by a power of two: 1.5 x 2^3 = 12, and below -1 x 2^-2 = -0.25. The double takes
  // two dwords of the guest stack, the exponent one.
  EXPECT_EQ((c<double(double, int32_t)>("ldexp", 1.5, 3)), 12.0);
  EXPECT_EQ((c<double(double, int32_t)>("ldexp", -1.0, -2)), -0.25);
  EXPECT_EQ((c<double(double)>("sqrt", 2.0)), std::sqrt(2.0));
  EXPECT_EQ((c<double(double, double)>("atan2", 1.0, -1.0)), 3 * std::numbers::pi / 4);
  EXPECT_EQ((c<double(double, double)>("fmod", -7.5, 2.0)), -1.5);
  EXPECT_EQ((c<double(double, double)>("pow", 3.0, 3.0)), 27.0);
  // floor goes down and ceil goes up, so -1.5 tells both apart from truncation and from each
  // other.
  EXPECT_EQ((c<double(double)>("floor", -1.5)), -2.0);
  EXPECT_EQ((c<double(double)>("ceil", -1.5)), -1.0);
  EXPECT_EQ((c<double(double)>("fabs", -3.0)), 3.0);
  EXPECT_EQ((c<double(double)>("acos", 1.0)), 0.0);
  EXPECT_EQ((c<double(double)>("sin", std::numbers::pi / 2)), 1.0);
  EXPECT_EQ((c<int32_t(int32_t)>("abs", -5)), 5);
  // The positive counterpart does not fit in 32 bits, so the value comes back unchanged.
  EXPECT_EQ((c<int32_t(int32_t)>("abs", INT32_MIN)), INT32_MIN);

  EXPECT_EQ(std::bit_cast<uint64_t>(c<double(double)>("acos", 2.0)), std::bit_cast<uint64_t>(kIndefinite));
  EXPECT_EQ(errno_value(), 33) << "EDOM";
  // Zero is a pole, not a domain error: the result is an infinity, and ERANGE replaces the EDOM
  // left by acos.
  EXPECT_EQ((c<double(double)>("log", 0.0)), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(errno_value(), 34) << "ERANGE";
}

TEST_F(NumbersTest, ControlWordInTheLibrarysTerms) {
  // The start-up word 0x27F: every exception masked, nearest, 53 bits.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("_controlfp", 0u, 0u)), 0x0009001Fu);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("_controlfp", 0x300u, 0x300u)), 0x0009031Fu);  // _RC_CHOP
  // Chopping sets both rounding bits, 0xC00, in the processor's word: 0x27F becomes 0xE7F.
  EXPECT_EQ(ctx.fpu_control, 0x0E7F);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("_controlfp", 0x20000u, 0x30000u)), 0x0008031Fu | 0x20000u);  // _PC_24
  // 24 bits is precision code 0 in the processor's word, so 0x200 goes and the rounding bits stay.
  EXPECT_EQ(ctx.fpu_control, 0x0C7F);
  // 64 bits with the invalid-operation exception unmasked: the mask bit goes, the precision bits both come.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("_controlfp", 0u, 0x30010u)), 0x0008030Fu);
  EXPECT_EQ(ctx.fpu_control, 0x0F7E);
  // The call asks for the denormal mask to be cleared, and the answer must still show it set.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("_controlfp", 0u, 0x80000u)) & 0x80000u, 0x80000u)
      << "_controlfp leaves the denormal mask alone";
  c<void()>("_fpreset");
  EXPECT_EQ(ctx.fpu_control, kInitialFpuControl);
}

TEST_F(NumbersTest, RandIsTheLibrarysGenerator) {
  const int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724};
  // This loop must run before any srand, or it would not show the state a program starts with.
  // From 1 the first step is 214013 + 2531011 = 2745024, and shifting it right by 16 gives 41.
  for (int32_t e : expected) EXPECT_EQ(c<int32_t()>("rand"), e) << "unseeded, as after srand(1)";
  c<void(uint32_t)>("srand", 1u);
  for (int32_t e : expected) EXPECT_EQ(c<int32_t()>("rand"), e);
  c<void(uint32_t)>("srand", 0xFFFFFFFFu);
  // The product wraps at 32 bits: the seed acts as -1, the new state is 2316998, and the result is
  // 35.
  EXPECT_EQ(c<int32_t()>("rand"), static_cast<int32_t>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
}

TEST_F(NumbersTest, StrtolAndStrtoulBasesEndsAndOverflow) {
  // The end counts blanks, sign and prefix as well as digits: "  -0x1A!" ends at 2 + 1 + 4 = 7. If
  // there is no digit, or the base is outside 2 to 36, nothing is consumed, not even leading
  // blanks. On overflow the value is held at the limit, yet the digits are read to their end.
  struct Case {
    const char* source;
    int32_t base;
    bool is_unsigned;
    uint32_t value;
    uint32_t end;  // bytes consumed
    bool range_error;
  } cases[] = {
      {"123", 10, false, 123, 3, false},
      {"  -0x1A!", 16, false, static_cast<uint32_t>(-26), 7, false},
      {"0x1A", 0, false, 26, 4, false},
      {"017", 0, false, 15, 3, false},
      {"0", 0, false, 0, 1, false},
      {"Zz", 36, false, 35 * 36 + 35, 2, false},
      {"101", 2, false, 5, 3, false},
      {"12abc", 10, false, 12, 2, false},
      {"9", 8, false, 0, 0, false},
      {"  abc", 10, false, 0, 0, false},
      {"0x", 16, false, 0, 0, false},
      {"123", 1, false, 0, 0, false},
      {"123", 37, false, 0, 0, false},
      {"2147483647", 10, false, 0x7FFFFFFF, 10, false},
      {"2147483648", 10, false, 0x7FFFFFFF, 10, true},
      {"-2147483648", 10, false, 0x80000000, 11, false},
      {"-2147483649", 10, false, 0x80000000, 11, true},
      {"99999999999999999999", 10, false, 0x7FFFFFFF, 20, true},
      {"4294967295", 10, true, 0xFFFFFFFF, 10, false},
      {"4294967296", 10, true, 0xFFFFFFFF, 10, true},
      {"-1", 10, true, 0xFFFFFFFF, 2, false},
      {"ffffffff", 16, true, 0xFFFFFFFF, 8, false},
  };
  for (const Case& k : cases) {
    // errno is cleared for each case, since a successful conversion leaves an earlier ERANGE
    // standing.
    set_errno(0);
    const uint32_t s = text(k.source);
    const uint32_t end = buffer(4);
    // The result is taken as unsigned for both functions, so one column serves for both. strtoul
    // accepts a minus sign and negates: "-1" gives 0xFFFFFFFF without a range error.
    const uint32_t v = c<uint32_t(uint32_t, uint32_t, int32_t)>(k.is_unsigned ? "strtoul" : "strtol", s, end, k.base);
    EXPECT_EQ(v, k.value) << k.source << " base " << k.base;
    EXPECT_EQ(ctx.read32(end), s + k.end) << k.source << " base " << k.base;
    EXPECT_EQ(errno_value(), k.range_error ? 34 : 0) << k.source << " base " << k.base;
  }
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, int32_t)>("strtol", text("77"), 0u, 10)), 77) << "no end pointer";
}

TEST_F(NumbersTest, AtoiAndAtolReadADecimalPrefix) {
  // Overflow wraps here instead of stopping at a limit: 4294967297 is 2^32 + 1 and gives 1. A
  // blank between sign and digit ends the number. The literals "\x08" "3" are split because the 3
  // would otherwise belong to the hexadecimal escape.
  struct Case {
    const char* source;
    int32_t value;
  } cases[] = {{"42", 42},   {"  42xyz", 42}, {"\t-17", -17},      {"+5", 5},
               {"", 0},      {"x1", 0},       {"- 1", 0},          {"4294967297", 1},
               {"\r\n\v\f9", 9}, {"\x08" "3", 0},  {"\x0E" "3", 0}};  // the blanks are 9 to 13 and space
  for (const Case& k : cases) {
    EXPECT_EQ(c<int32_t(uint32_t)>("atoi", text(k.source)), k.value) << k.source;
    EXPECT_EQ(c<int32_t(uint32_t)>("atol", text(k.source)), k.value) << k.source;
  }
}

TEST_F(NumbersTest, StrtodAndAtofReadTheLibrarysDecimalForm) {
  const double inf = std::numeric_limits<double>::infinity();
  // The letter d also introduces an exponent, so "1d2" is 100. An exponent without digits is left
  // unread: "1e+" ends after the 1. Neither "inf" nor hexadecimal is recognised, so "0x10" yields
  // the 0 and stops at the x. Leading zeros in an exponent do not make it large.
  struct Case {
    const char* source;
    double value;
    uint32_t end;
    bool range_error;
  } cases[] = {
      {"3.25", 3.25, 4, false},    {"  -1.5e3x", -1500.0, 8, false}, {"1d2", 100.0, 3, false},
      {"1e", 1.0, 1, false},       {"1e+", 1.0, 1, false},           {".5", 0.5, 2, false},
      {"5.", 5.0, 2, false},       {"abc", 0.0, 0, false},           {".", 0.0, 0, false},
      {"inf", 0.0, 0, false},      {"0x10", 0.0, 1, false},          {"1e400", inf, 5, true},
      {"-1e400", -inf, 6, true},   {"1e-400", 0.0, 6, true},         {"1e0000000000002", 100.0, 15, false},
  };
  for (const Case& k : cases) {
    set_errno(0);
    const uint32_t s = text(k.source);
    const uint32_t end = buffer(4);
    EXPECT_EQ((c<double(uint32_t, uint32_t)>("strtod", s, end)), k.value) << k.source;
    EXPECT_EQ(ctx.read32(end), s + k.end) << k.source;
    // errno is read before atof runs on the same text, so the value checked is the one strtod
    // left.
    EXPECT_EQ(errno_value(), k.range_error ? 34 : 0) << k.source;
    EXPECT_EQ(c<double(uint32_t)>("atof", s), k.value) << k.source;
  }
}

TEST_F(NumbersTest, ItoaAndFriendsWriteDigits) {
  // Only radix 10 writes a minus sign; in the others -1 appears as its 32-bit pattern. A radix
  // outside 2 to 36 gives an empty text.
  struct Case {
    const char* name;
    int32_t value;
    int32_t radix;
    const char* text;
  } cases[] = {
      {"_itoa", -42, 10, "-42"},   {"_itoa", -1, 16, "ffffffff"},  {"_itoa", 255, 2, "11111111"},
      {"_itoa", 0, 10, "0"},       {"_ltoa", INT32_MIN, 10, "-2147483648"},
      {"_ultoa", -1, 10, "4294967295"}, {"_itoa", 35, 36, "z"}, {"_itoa", 5, 1, ""}, {"_itoa", 5, 37, ""},
  };
  for (const Case& k : cases) {
    // 40 bytes hold the longest result, 32 binary digits and the NUL.
    const uint32_t out = buffer(40);
    // The functions return the buffer they were given, even when the radix is refused.
    EXPECT_EQ((c<uint32_t(int32_t, uint32_t, int32_t)>(k.name, k.value, out, k.radix)), out);
    EXPECT_EQ(read(out), k.text) << k.name << "(" << k.value << ", " << k.radix << ")";
  }
}

}  // namespace
}  // namespace recomp::crt_test
