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

// 1 with the name copied into `buffer`, or 0 with the buffer untouched.
GUEST_ROUTINE(GetTypeDataNameA, 0x42d070, Cdecl, uint32_t(uint32_t unit, uint32_t buffer));
GUEST_ROUTINE(GetTypeDataNameB, 0x42da40, Cdecl, uint32_t(uint32_t unit, uint32_t buffer));
GUEST_ROUTINE(GetTypeDataNameC, 0x42ddf0, Cdecl, uint32_t(uint32_t unit, uint32_t buffer));
GUEST_ROUTINE(GetTypeDataNameD, 0x42e220, Cdecl, uint32_t(uint32_t unit, uint32_t buffer));

}  // namespace game::exe
