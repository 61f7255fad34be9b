#include "exe/common/exact_double.h"

#include <bit>
#include <climits>
#include <utility>

namespace game::exe::exact {

namespace {

using Wide = unsigned __int128;

constexpr Bits kSignBit = Bits{1} << 63;
constexpr Bits kQuietBit = Bits{1} << 51;
constexpr Bits kInfinity = Bits{0x7FF} << 52;
// The x87's "indefinite", the NaN that invalid operations give.
constexpr Bits kIndefinite = 0xFFF8000000000000ull;
constexpr uint64_t kHidden = uint64_t{1} << 52;
constexpr int32_t kMinExponent = -1074;  // of the lowest mantissa bit of a subnormal

enum class Kind { zero, finite, infinite, nan };

// value = mantissa x 2^exponent, the sign apart.
struct Number {
  bool negative;
  Kind kind;
  uint64_t mantissa;
  int32_t exponent;
};

Number unpack(Bits b) {
  const bool negative = (b & kSignBit) != 0;
  const auto biased = static_cast<int32_t>((b >> 52) & 0x7FF);
  const uint64_t fraction = b & (kHidden - 1);
  if (biased == 0x7FF) return {negative, fraction != 0 ? Kind::nan : Kind::infinite, 0, 0};
  if (biased == 0) return {negative, fraction != 0 ? Kind::finite : Kind::zero, fraction, kMinExponent};
  return {negative, Kind::finite, fraction | kHidden, biased - 1075};
}

Bits signed_zero(bool negative) { return negative ? kSignBit : 0; }
Bits signed_infinity(bool negative) { return kInfinity | signed_zero(negative); }

int bit_length(Wide m) {
  const auto high = static_cast<uint64_t>(m >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<uint64_t>(m));
}

// The double nearest to m x 2^e (ties to even), with the given sign.
Bits round_and_pack(bool negative, Wide m, int32_t e) {
  if (m == 0) return signed_zero(negative);
  // Bits to drop: enough to leave 53, and enough to bring the exponent up to
  // the subnormals' one.
  int32_t shift = bit_length(m) - 53;
  if (kMinExponent - e > shift) shift = kMinExponent - e;
  uint64_t q;
  if (shift > 0) {
    if (shift >= 128) {
      // Everything goes: at most half of the smallest step, a tie to 0.
      q = (shift == 128 && m > (Wide{1} << 127)) ? 1 : 0;
    } else {
      const Wide kept = m >> shift;
      const Wide rest = m & ((Wide{1} << shift) - 1);
      const Wide half = Wide{1} << (shift - 1);
      q = static_cast<uint64_t>(kept);
      if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    }
    e += shift;
    if (q == (uint64_t{1} << 53)) {
      q >>= 1;
      ++e;
    }
  } else {
    q = static_cast<uint64_t>(m);
  }
  if (q == 0) return signed_zero(negative);
  while (q < kHidden && e > kMinExponent) {
    q <<= 1;
    --e;
  }
  if (q < kHidden) return signed_zero(negative) | q;  // subnormal
  const int64_t biased = int64_t{e} + 1075;
  if (biased >= 0x7FF) return signed_infinity(negative);
  return signed_zero(negative) | (static_cast<Bits>(biased) << 52) | (q - kHidden);
}

Bits quiet(Bits nan) { return nan | kQuietBit; }

}  // namespace

Bits from_int32(int32_t value) {
  const bool negative = value < 0;
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
  return round_and_pack(negative, magnitude, 0);
}

Bits multiply(Bits a, Bits b) {
  const Number x = unpack(a), y = unpack(b);
  if (x.kind == Kind::nan) return quiet(a);
  if (y.kind == Kind::nan) return quiet(b);
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::infinite || y.kind == Kind::infinite) {
    if (x.kind == Kind::zero || y.kind == Kind::zero) return kIndefinite;
    return signed_infinity(negative);
  }
  if (x.kind == Kind::zero || y.kind == Kind::zero) return signed_zero(negative);
  return round_and_pack(negative, Wide{x.mantissa} * y.mantissa, x.exponent + y.exponent);
}

Bits add(Bits a, Bits b) {
  Number x = unpack(a), y = unpack(b);
  if (x.kind == Kind::nan) return quiet(a);
  if (y.kind == Kind::nan) return quiet(b);
  if (x.kind == Kind::infinite && y.kind == Kind::infinite) return x.negative == y.negative ? a : kIndefinite;
  if (x.kind == Kind::infinite) return a;
  if (y.kind == Kind::infinite) return b;
  if (x.kind == Kind::zero && y.kind == Kind::zero) return signed_zero(x.negative && y.negative);
  if (x.kind == Kind::zero) return b;
  if (y.kind == Kind::zero) return a;

  // x gets the larger exponent; y is brought to it.
  if (y.exponent > x.exponent) std::swap(x, y);
  const int32_t distance = x.exponent - y.exponent;
  Wide big, small;
  int32_t e;
  if (distance <= 64) {
    big = Wide{x.mantissa} << distance;
    small = y.mantissa;
    e = y.exponent;
  } else {
    // y lies far below x's last bit (x is normal here): three guard bits and
    // one sticky unit round the same way as the exact sum.
    big = Wide{x.mantissa} << 3;
    small = 1;
    e = x.exponent - 3;
  }
  if (x.negative == y.negative) return round_and_pack(x.negative, big + small, e);
  if (big == small) return 0;  // an exact zero is +0 when rounding to nearest
  return big > small ? round_and_pack(x.negative, big - small, e) : round_and_pack(y.negative, small - big, e);
}

Bits remainder(Bits x_bits, Bits y_bits) {
  const Number x = unpack(x_bits), y = unpack(y_bits);
  if (x.kind == Kind::nan) return quiet(x_bits);
  if (y.kind == Kind::nan) return quiet(y_bits);
  if (x.kind == Kind::infinite || y.kind == Kind::zero) return kIndefinite;
  if (y.kind == Kind::infinite || x.kind == Kind::zero) return x_bits;

  if (x.exponent < y.exponent) {
    const int32_t distance = y.exponent - x.exponent;
    if (distance >= 64) return x_bits;  // |y| > |x|
    const Wide divisor = Wide{y.mantissa} << distance;
    return round_and_pack(x.negative, Wide{x.mantissa} % divisor, x.exponent);
  }
  // x = mx x 2^k x 2^ey: reduce mx, then the powers of two a few at a time.
  uint64_t r = x.mantissa % y.mantissa;
  for (int32_t left = x.exponent - y.exponent; left > 0 && r != 0;) {
    const int32_t step = left < 64 ? left : 64;
    r = static_cast<uint64_t>((Wide{r} << step) % y.mantissa);
    left -= step;
  }
  return round_and_pack(x.negative, r, y.exponent);
}

int64_t truncate(Bits bits) {
  constexpr int64_t kIntegerIndefinite = INT64_MIN;
  const Number x = unpack(bits);
  if (x.kind == Kind::nan || x.kind == Kind::infinite) return kIntegerIndefinite;
  if (x.kind == Kind::zero) return 0;
  uint64_t magnitude;
  if (x.exponent >= 0) {
    // 2^63 and above do not fit; -2^63 itself gives the same bits.
    if (x.exponent + (64 - std::countl_zero(x.mantissa)) > 63) return kIntegerIndefinite;
    magnitude = x.mantissa << x.exponent;
  } else {
    magnitude = -x.exponent >= 64 ? 0 : x.mantissa >> -x.exponent;
  }
  const auto value = static_cast<int64_t>(magnitude);
  return x.negative ? -value : value;
}

}  // namespace game::exe::exact
