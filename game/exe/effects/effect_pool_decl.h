// Routines of the effect pool that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// One frame of a blocking sequence: pacing, one window message, the redraw.
GUEST_ROUTINE(StepFrame, 0x40b6f0, Cdecl, void());
// Live effects of classes 0 and 2 that the last effect step counted.
GUEST_ROUTINE(GetLiveEffectCount, 0x42b4a0, Cdecl, int32_t());
// Fills emitter `slot` (a byte, 0..19) and spawns its permanent model; 0 for
// a slot of 20 or more.
GUEST_ROUTINE(SetEffectEmitter, 0x41df10, Cdecl,
              int32_t(uint32_t slot, uint32_t type, int32_t x, int32_t y, int32_t z, uint32_t byte5, uint32_t byte6,
                      int32_t interval));

}  // namespace game::exe
