// What other parts of the executable use of the turn screen and the
// computer player.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Writes / reads the 1,100-byte turn-screen block of a saved game; 1, or 0.
GUEST_ROUTINE(SaveTurnScreenState, 0x47dbe0, Cdecl, int32_t(uint32_t handle));
GUEST_ROUTINE(LoadTurnScreenState, 0x47dc20, Cdecl, int32_t(uint32_t handle));
// Frees the computer player's sounds.
GUEST_ROUTINE(FreeComputerPlayerSounds, 0x40b470, Cdecl, int32_t());

}  // namespace game::exe
