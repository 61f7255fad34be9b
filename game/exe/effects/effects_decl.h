// Routines of the effect pool that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Marks every effect record free.
GUEST_ROUTINE(ClearEffectPool, 0x41dec0, Cdecl, void());
// Switches every active emitter off; non-zero, or 0.
GUEST_ROUTINE(StopAllEmitters, 0x41e140, Cdecl, int32_t());

}  // namespace game::exe
