// The game's two random generators: multiplicative congruential generators
// whose state is the last number drawn, held as a double. The game generator
// serves everything that must agree between the players of a network game
// (computer player, unit rules, script commands); the general generator
// serves effects, sounds and decorations.
//
// One draw: p = state x RandomMultiplier (rounded to double), r = the exact
// remainder of p by RandomModulus, n = r truncated toward zero to 32 bits
// (as _ftol gives it), state = n; the value is ((n x RandomScale) x range) +
// low. The arithmetic is done exactly on the doubles' bits (exact_double.h),
// so every machine draws the same numbers.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kRandomState = 0x514070u;      // double: the general generator
inline constexpr uint32_t kGameRandomState = 0x514078u;  // double: the game generator
// The game generator's draws since it was last seeded, and the sum of their
// results (both wrap at 32 bits).
inline constexpr uint32_t kGameRandomDraws = 0x514080u;
inline constexpr uint32_t kGameRandomSum = 0x514084u;

// The constants of both generators, doubles in the game's file.
inline constexpr uint32_t kRandomMultiplier = 0x4b1530u;
inline constexpr uint32_t kRandomModulus = 0x4b1538u;
inline constexpr uint32_t kRandomScale = 0x4b1540u;

// ---- routines ----

GUEST_ROUTINE(SeedRandom, 0x463850, Cdecl, void(double seed));
// Also clears the draw count and the sum.
GUEST_ROUTINE(SeedGameRandom, 0x463820, Cdecl, void(double seed));
// low + fraction x range from the general generator, on the x87 stack.
GUEST_ROUTINE(RandomReal, 0x4638e0, Cdecl, double(int32_t low, int32_t range));
// low + fraction x range from the game generator, truncated toward zero.
// Callers also pass a line number and a source-file text for the debug log,
// which are not read.
GUEST_ROUTINE(GameRandomInt, 0x463870, Cdecl, int32_t(int32_t low, int32_t range));

}  // namespace game::exe
