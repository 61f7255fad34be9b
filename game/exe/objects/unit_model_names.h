// The names of the pieces of a unit's 3D model: four functions that pick a
// text of the game's data for a unit by its owner, type and class (and one
// by a random draw), following the game's own switch tables, and copy it
// with its terminating zero into the caller's buffer.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The owner byte that makes every function answer 0.
inline constexpr uint8_t kNoModelOwner = 252;
// The double GetTypeDataNameC's random draw is compared with.
inline constexpr uint32_t kModelNameDrawLimit = 0x4b1380u;

// Each function's switch by unit type (0..68): a byte per type into its
// jump table of case addresses, and the case that answers 0.
inline constexpr uint32_t kModelNameTypeBytesA = 0x42d788u;
inline constexpr uint32_t kModelNameTypeCasesA = 0x42d71cu;
inline constexpr uint32_t kModelNameNoneA = 0x42d62fu;
inline constexpr uint32_t kModelNameTypeBytesB = 0x42dc80u;
inline constexpr uint32_t kModelNameTypeCasesB = 0x42dc1cu;
inline constexpr uint32_t kModelNameNoneB = 0x42dba2u;
inline constexpr uint32_t kModelNameTypeBytesC = 0x42e0a4u;
inline constexpr uint32_t kModelNameTypeCasesC = 0x42e03cu;
inline constexpr uint32_t kModelNameNoneC = 0x42dfc3u;
inline constexpr uint32_t kModelNameTypeBytesD = 0x42e4ecu;
inline constexpr uint32_t kModelNameTypeCasesD = 0x42e488u;
inline constexpr uint32_t kModelNameNoneD = 0x42e423u;
inline constexpr uint32_t kModelNameTypeCount = 69;

// 1 with the name copied into `buffer`, or 0 with the buffer untouched.
GUEST_ROUTINE(GetTypeDataNameA, 0x42d070, Cdecl, uint32_t(uint32_t unit, uint32_t buffer));
GUEST_ROUTINE(GetTypeDataNameB, 0x42da40, Cdecl, uint32_t(uint32_t unit, uint32_t buffer));
GUEST_ROUTINE(GetTypeDataNameC, 0x42ddf0, Cdecl, uint32_t(uint32_t unit, uint32_t buffer));
GUEST_ROUTINE(GetTypeDataNameD, 0x42e220, Cdecl, uint32_t(uint32_t unit, uint32_t buffer));

}  // namespace game::exe
