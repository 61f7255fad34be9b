// Routines of the 3D engine binding that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Closes a file of the game through CloseHandle; its result (non-zero on success).
GUEST_ROUTINE(CloseFileHandle, 0x4041c0, Cdecl, uint32_t(uint32_t handle));

// Writes the camera's eye x, y, z and target x, y, z through the six addresses.
GUEST_ROUTINE(GetCamera, 0x403780, Cdecl,
              void(uint32_t eye_x, uint32_t eye_y, uint32_t eye_z, uint32_t target_x, uint32_t target_y,
                   uint32_t target_z));

}  // namespace game::exe
