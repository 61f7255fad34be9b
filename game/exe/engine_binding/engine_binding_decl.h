// Routines of the 3D engine binding that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Closes a file of the game through CloseHandle; its result (non-zero on success).
GUEST_ROUTINE(CloseFileHandle, 0x4041c0, Cdecl, uint32_t(uint32_t handle));

// Starts the engine with the data sets of the two names (1 at once when it
// already runs with the same pair); 1, or 0.
GUEST_ROUTINE(StartEngine, 0x402cb0, Cdecl, int32_t(uint32_t scenery, uint32_t mission_path));
// Shuts a started engine down; non-zero.
GUEST_ROUTINE(StopEngine, 0x403060, Cdecl, int32_t());

}  // namespace game::exe
