// Routines of the 3D engine binding that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Closes a file of the game through CloseHandle; its result (non-zero on success).
GUEST_ROUTINE(CloseFileHandle, 0x4041c0, Cdecl, uint32_t(uint32_t handle));

}  // namespace game::exe
