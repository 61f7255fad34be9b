// Routines of the options record (dwords from 0x5129d8, word n at
// 0x5129d8 + 4n) that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::exe {

using namespace recomp;

// Option word 5: the sound settings a unit sound is loaded with.
GUEST_ROUTINE(GetOptionWord5, 0x460480, Cdecl, int32_t());
// Option word 6; set to 1 first unless exactly one player is active in a
// game that is not multi-side.
GUEST_ROUTINE(GetOptionWord6, 0x460450, Cdecl, int32_t());

}  // namespace game::exe
