// Double-precision arithmetic done on the numbers' bit patterns with integer
// operations only: products and sums rounded to nearest (ties to even),
// exact remainders and truncation. The results are those of IEEE-754 double
// arithmetic, and they come out the same on every machine and under any
// floating-point mode, which the game's random generators need: two players'
// games draw the same numbers only if every step agrees to the last bit.
#pragma once

#include <cstdint>

namespace game::exe::exact {

// A double as its 64 bits.
using Bits = uint64_t;

// The value of an integer (always exact).
Bits from_int32(int32_t value);
// a x b, rounded to nearest.
Bits multiply(Bits a, Bits b);
// a + b, rounded to nearest.
Bits add(Bits a, Bits b);
// The remainder of x divided by y with the sign of x, exact, as the C
// library's fmod gives it: NaN for an infinite x or a zero y, x for an
// infinite y.
Bits remainder(Bits x, Bits y);
// x truncated toward zero to 64 bits; the integer indefinite (the most
// negative value) for NaN and values out of range, as the x87 stores it.
int64_t truncate(Bits x);

}  // namespace game::exe::exact
