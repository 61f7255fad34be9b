// The toolkit's random-number generators: a common base, ToolkitRandom
// (virtual table 0x11007154, derived from the root object), a linear
// congruential generator and an additive generator with a table of 55 values,
// one shared additive generator behind RandomNumber, and the chi-square
// self-test. Values run from 0 to 99,999,999; all arithmetic is unsigned
// 32-bit with decimal moduli.
//
// Virtual slots of a generator: 0 deleting destructor, 1 range(n) giving
// 0 .. n - 1, 2 next raw value, 3 a one-argument operation the self-test
// calls before each trial.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::harvolink {

using namespace recomp;

inline constexpr uint32_t kToolkitRandomVtable = 0x11007154u;
inline constexpr uint32_t kToolkitLinearRandomVtable = 0x1100713cu;  // +4 seed; 8 bytes
inline constexpr uint32_t kToolkitAdditiveRandomVtable = 0x11007184u;  // +4 table, +8 index; 12 bytes
inline constexpr uint32_t kLinearRandomSize = 8;
inline constexpr uint32_t kAdditiveRandomSize = 12;
inline constexpr uint32_t kRandomSeed = 4;
inline constexpr uint32_t kRandomTable = 4;
inline constexpr uint32_t kRandomIndex = 8;
inline constexpr uint32_t kRandomTableLength = 55;

// The shared generator and its guard byte (bit 0 once constructed).
inline constexpr uint32_t kSharedRandom = 0x1100d910u;
inline constexpr uint32_t kSharedRandomGuard = 0x1100d908u;
// The self-test's two constants (doubles in the library's data).
inline constexpr uint32_t kChiSquareScale = 0x11007118u;
inline constexpr uint32_t kChiSquareBoundScale = 0x11007120u;

// Virtual slot offsets of a generator.
inline constexpr uint32_t kRandomRangeSlot = 4;
inline constexpr uint32_t kRandomNextSlot = 8;
inline constexpr uint32_t kRandomTrialSlot = 12;

// ---- the base ----

GUEST_ROUTINE(ConstructToolkitRandom, 0x1100119a, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(CopyConstructToolkitRandom, 0x11001311, Thiscall, uint32_t(uint32_t self, uint32_t other));

// ---- the linear generator ----

GUEST_ROUTINE(ConstructToolkitLinearRandom, 0x11001393, Thiscall, uint32_t(uint32_t self, uint32_t seed));
GUEST_ROUTINE(ConstructDefaultToolkitLinearRandom, 0x11001023, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(NextToolkitLinearRandom, 0x1100105a, Thiscall, uint32_t(uint32_t self));
// p × q mod 10^8 without 64-bit products.
GUEST_ROUTINE(ToolkitRandomMultiply, 0x11001069, Cdecl, uint32_t(uint32_t p, uint32_t q));
GUEST_ROUTINE(RangeToolkitLinearRandom, 0x110012d0, Thiscall, uint32_t(uint32_t self, uint32_t n));
GUEST_ROUTINE(DestroyToolkitLinearRandom, 0x1100115e, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitLinearRandomVector, 0x110011a4, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- the additive generator ----

GUEST_ROUTINE(ConstructToolkitAdditiveRandom, 0x11001343, Thiscall, uint32_t(uint32_t self, uint32_t seed));
GUEST_ROUTINE(ConstructDefaultToolkitAdditiveRandom, 0x110010cd, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(SeedToolkitAdditiveRandom, 0x11001280, Thiscall, void(uint32_t self, uint32_t seed));
GUEST_ROUTINE(NextToolkitAdditiveRandom, 0x1100118b, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(RangeToolkitAdditiveRandom, 0x11001186, Thiscall, uint32_t(uint32_t self, uint32_t n));
GUEST_ROUTINE(CopyToolkitAdditiveRandom, 0x110011fe, Thiscall, uint32_t(uint32_t self, uint32_t other));
// A new table holding the other's values, and its index; the old table
// pointer is replaced, not released.
GUEST_ROUTINE(CopyToolkitAdditiveRandomState, 0x1100124e, Thiscall, void(uint32_t self, uint32_t other));
GUEST_ROUTINE(AssignToolkitAdditiveRandom, 0x11001398, Thiscall, uint32_t(uint32_t self, uint32_t other));
// The additive generator's destructor: its class owns the block at +4.
GUEST_ROUTINE(DestroyToolkitBufferItem, 0x110010be, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitAdditiveRandom, 0x11001235, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- statics ----

// The shared generator's range(n), or its next raw value for n = 0.
GUEST_ROUTINE(RandomNumber, 0x11001159, Cdecl, uint32_t(uint32_t n));
// 1 when the generator passes ten chi-square trials of 10 r values in r buckets.
GUEST_ROUTINE(TestRandomGenerator, 0x11001181, Cdecl, uint32_t(uint32_t generator, uint32_t a, uint32_t r));
// The chi-square statistic of `n` values of the generator's range(k), on ST0.
GUEST_ROUTINE(ToolkitChiSquare, 0x11001460, Cdecl, double(uint32_t generator, uint32_t n, uint32_t k));
// Exit routine: destroys the shared generator.
GUEST_ROUTINE(DestroySharedToolkitRandom, 0x11005770, Cdecl, void());

}  // namespace game::harvolink
