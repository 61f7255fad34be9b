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

// Stores `value` in the computer player's busy word (0x4fae5c); the value.
GUEST_ROUTINE(SetComputerPlayerBusy, 0x40b4c0, Cdecl, int32_t(int32_t value));
// Frees the computer player's resources; 0 on failure.
GUEST_ROUTINE(ShutdownComputerPlayer, 0x40b430, Cdecl, int32_t());
// The computer player's flag word 0x4fae40 (1 from start-up).
GUEST_ROUTINE(GetComputerPlayerFlag, 0x40b370, Cdecl, int32_t());

}  // namespace game::exe
