// Routines of later modules that the game's entry calls while it starts the
// game: their start-up routines (1, or 0 when the module could not start),
// the lobby launch, the first screen and the shut-down.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/screens/screens.h"

namespace game::exe {

using namespace recomp;

// ---- lobby launch ----

GUEST_ROUTINE(SetLobbyFlag1, 0x44bc50, Cdecl, void());
GUEST_ROUTINE(SetLobbyValue, 0x44bc60, Cdecl, void(int32_t value));
GUEST_ROUTINE(SetLobbyFlag2, 0x450530, Cdecl, void());
// Reads the lobby settings file, using the 512-byte `buffer`.
GUEST_ROUTINE(LoadLobbySettings, 0x450540, Cdecl, void(uint32_t buffer));

}  // namespace game::exe
