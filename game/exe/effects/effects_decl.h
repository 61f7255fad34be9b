// Routines of the effect pool that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Allocates the pool; 1, or 0.
GUEST_ROUTINE(InitEffectPool, 0x41de40, Cdecl, int32_t());
// Frees the pool; 1, or 0.
GUEST_ROUTINE(FreeEffectPool, 0x41de90, Cdecl, int32_t());
// Steps the emitters and every live effect for this frame and queues the
// visible model effects; 1, or 0.
GUEST_ROUTINE(StepEffects, 0x41e3d0, Cdecl, int32_t());

}  // namespace game::exe
