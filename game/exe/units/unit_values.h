// Values of a unit worked out from its type, the changes an attack makes to
// its value bytes, its step to the next class, the routines on the units of
// one group tag, and the values a class or an order record lends a unit with
// the list searches through both tables.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Single-precision constants of the gain rule, in the game's image.
inline constexpr uint32_t kGainFirstValue = 0x4b1638u;  // the gain of 1 above strength 108
inline constexpr uint32_t kGainFactor = 0x4b163cu;      // the factor above strength 108
inline constexpr uint32_t kStrengthCap = 0x4b1640u;     // sums at or above it store kStrengthMax
inline constexpr uint8_t kStrengthMax = 144;

// Unit class and order-record fields used here.
inline constexpr uint32_t kOrderListKey = 33;  // byte
inline constexpr uint32_t kOrderValues = 35;   // bytes +35..+40: for unit +26..+31

// ---- routines: values from the type and value changes ----

// 800 + 80 x the size class of the unit's type; 2400 for unit 0.
GUEST_ROUTINE(GetUnitReach, 0x47ad30, Cdecl, int32_t(uint32_t unit));
// 160 x the size class of the unit's type.
GUEST_ROUTINE(GetUnitSizeScaled, 0x47ad70, Cdecl, int32_t(uint32_t unit));
// The gain an attack of `amount` (low byte) makes for the unit, on the x87 stack.
GUEST_ROUTINE(ScaleStrengthGain, 0x47afd0, Cdecl, double(uint32_t unit, uint32_t amount));
// Strength + the scaled gain, 144 at the cap; 1.
GUEST_ROUTINE(AddStrengthGain, 0x47b100, Cdecl, int32_t(uint32_t unit, uint32_t amount));
// Second strength + the scaled gain while strength + gain stays below the cap; 1.
GUEST_ROUTINE(AddSecondStrengthGain, 0x47b090, Cdecl, int32_t(uint32_t unit, uint32_t amount));
// Byte +83 + amount (low byte), at most 255; 1.
GUEST_ROUTINE(RaiseUnitByte83, 0x47af90, Cdecl, int32_t(uint32_t unit, uint32_t amount));
// Readiness - amount (low byte), at least 0; 1.
GUEST_ROUTINE(LowerUnitReadiness, 0x47b150, Cdecl, int32_t(uint32_t unit, uint32_t amount));
// InUse + amount (low byte), at most the unit's maximum count; 1.
GUEST_ROUTINE(RaiseUnitCount, 0x47b180, Cdecl, int32_t(uint32_t unit, uint32_t amount));
// ClassIndex = the class's next class; 1.
GUEST_ROUTINE(AdvanceUnitClass, 0x47a8c0, Cdecl, int32_t(uint32_t unit));

// ---- routines: the units of a group tag (low byte) ----

// Bytes +71, +72 = +73, +74.
GUEST_ROUTINE(RestoreTaggedUnitKinds, 0x47a810, Cdecl, void(uint32_t tag));
// Bytes +71 = a, +72 = d, +73 = c, +74 = d (low bytes); b is not read.
GUEST_ROUTINE(SetTaggedUnitBehaviour, 0x47a850, Cdecl,
              void(uint32_t tag, uint32_t a, uint32_t b, uint32_t c, uint32_t d));
GUEST_ROUTINE(CountTaggedUnits, 0x47a890, Cdecl, int32_t(uint32_t tag));

// ---- routines: class and order-record values and list searches ----

// How far the unit's bytes +27, +28, +29, +26 lie below class n's values,
// summed; `apply` non-zero raises them. -1 for n of 50 or more.
GUEST_ROUTINE(GetClassValues, 0x47a600, Cdecl, int32_t(uint32_t n, uint32_t unit, uint32_t apply));
// The same for the unit's bytes +26..+31 and order record n; -1 for n of 21 or more.
GUEST_ROUTINE(GetOrderPanelValues, 0x47a6e0, Cdecl, int32_t(uint32_t n, uint32_t unit, uint32_t apply));
// The next (previous) defined record after (before) `from` whose key lies in
// lo..hi: its index to *out and 1; else 0. The fourth argument is not read.
GUEST_ROUTINE(FindNextOrderRecordInRange, 0x47a000, Cdecl,
              int32_t(int32_t from, int32_t lo, int32_t hi, uint32_t unused, uint32_t out));
GUEST_ROUTINE(FindPreviousOrderRecordInRange, 0x47a090, Cdecl,
              int32_t(int32_t from, int32_t lo, int32_t hi, uint32_t unused, uint32_t out));
GUEST_ROUTINE(FindNextClassInRange, 0x47a120, Cdecl,
              int32_t(int32_t from, int32_t lo, int32_t hi, uint32_t unused, uint32_t out));
GUEST_ROUTINE(FindPreviousClassInRange, 0x47a1b0, Cdecl,
              int32_t(int32_t from, int32_t lo, int32_t hi, uint32_t unused, uint32_t out));

}  // namespace game::exe
