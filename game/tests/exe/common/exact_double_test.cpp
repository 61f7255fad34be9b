// The exact double arithmetic against the machine's own, for awkward
// operands and random bit patterns.
#include "exe/common/exact_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "cpu/routine.h"

namespace game::exe::test {
namespace {

using recomp::trunc_to_i64;
using exact::Bits;
Bits b(double v) { return std::bit_cast<Bits>(v); }

const double kAwkward[] = {
    0.0,
    -0.0,
    1.0,
    -1.5,
    3.0,
    0.1,
    1e300,
    -1e300,
    1e-300,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min() * 3,
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::min() * 0.75,  // subnormal
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::epsilon(),
    1.0 + std::numeric_limits<double>::epsilon(),
    9007199254740993.0,
    2147483647.0,
    -2147483648.0,
    4294967296.0,
    9.2233720368547758e18,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
};

// Equal bits, or both NaN (which NaN comes out is the x87's business).
::testing::AssertionResult same(Bits got, double expected) {
  if (std::isnan(expected) && std::isnan(std::bit_cast<double>(got))) return ::testing::AssertionSuccess();
  if (got == b(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << std::bit_cast<double>(got) << " (0x" << std::hex << got
                                       << "), expected " << expected << " (0x" << b(expected) << ")";
}

TEST(ExactDouble, AgreesWithTheMachineOnAwkwardOperands) {
  for (double x : kAwkward)
    for (double y : kAwkward) {
      SCOPED_TRACE(::testing::Message() << x << " and " << y);
      EXPECT_TRUE(same(exact::multiply(b(x), b(y)), x * y));
      EXPECT_TRUE(same(exact::add(b(x), b(y)), x + y));
      EXPECT_TRUE(same(exact::remainder(b(x), b(y)), std::fmod(x, y)));
    }
  for (double x : kAwkward) EXPECT_EQ(exact::truncate(b(x)), trunc_to_i64(x)) << x;
}

// A NaN operand comes out quieted, its payload and sign kept, as the x87
// gives it: a signalling NaN gains the quiet bit, a quiet one is unchanged.
TEST(ExactDouble, ANaNOperandComesOutQuiet) {
  const struct {
    Bits nan, quieted;
  } nans[] = {
      {0x7FF0000000000001ull, 0x7FF8000000000001ull},  // signalling
      {0xFFF4000000000abcull, 0xFFFC000000000abcull},  // signalling, negative
      {0x7FF8000000000123ull, 0x7FF8000000000123ull},  // already quiet
  };
  for (const auto& n : nans) {
    SCOPED_TRACE(::testing::Message() << std::hex << n.nan);
    for (const Bits other : {b(2.0), b(-0.0), b(std::numeric_limits<double>::infinity())}) {
      EXPECT_EQ(exact::multiply(n.nan, other), n.quieted);
      EXPECT_EQ(exact::multiply(other, n.nan), n.quieted);
      EXPECT_EQ(exact::add(n.nan, other), n.quieted);
      EXPECT_EQ(exact::add(other, n.nan), n.quieted);
      EXPECT_EQ(exact::remainder(n.nan, other), n.quieted);
      EXPECT_EQ(exact::remainder(other, n.nan), n.quieted);
    }
  }
}

TEST(ExactDouble, AgreesWithTheMachineOnRandomBitPatterns) {
  std::mt19937_64 bits_source(20240611);
  // Exponents kept near each other now and then, so that sums cancel and
  // products land among the subnormals.
  auto pick = [&](int i) {
    Bits v = bits_source();
    if (i % 3 == 0) v = (v & 0x800FFFFFFFFFFFFFull) | (static_cast<Bits>(1023 - 40 + v % 80) << 52);
    if (i % 7 == 0) v &= 0x801FFFFFFFFFFFFFull;  // the lowest exponents
    return v;
  };
  for (int i = 0; i < 200000; ++i) {
    const Bits x = pick(i), y = pick(i + 1);
    const double dx = std::bit_cast<double>(x), dy = std::bit_cast<double>(y);
    ASSERT_TRUE(same(exact::multiply(x, y), dx * dy)) << dx << " x " << dy;
    ASSERT_TRUE(same(exact::add(x, y), dx + dy)) << dx << " + " << dy;
    ASSERT_TRUE(same(exact::remainder(x, y), std::fmod(dx, dy))) << dx << " mod " << dy;
    ASSERT_EQ(exact::truncate(x), trunc_to_i64(dx)) << dx;
  }
  for (int32_t n : {0, 1, -1, 2147483647, -2147483647 - 1, 16807})
    EXPECT_EQ(exact::from_int32(n), b(static_cast<double>(n))) << n;
}

}  // namespace
}  // namespace game::exe::test
