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

// Asks the DirectPlay lobby whether it launched the game and takes its
// settings; 1 when not launched or handled, 0 on failure.
GUEST_ROUTINE(CheckLobbyLaunch, 0x434800, Cdecl, int32_t());
// The lobby-launched word.
GUEST_ROUTINE(IsLobbyLaunched, 0x4368e0, Cdecl, int32_t());
GUEST_ROUTINE(SetLobbyFlag1, 0x44bc50, Cdecl, void());
GUEST_ROUTINE(SetLobbyValue, 0x44bc60, Cdecl, void(int32_t value));
GUEST_ROUTINE(SetLobbyFlag2, 0x450530, Cdecl, void());
// Clears the network session's globals; 0 on failure.
GUEST_ROUTINE(ResetNetSession, 0x434bf0, Cdecl, int32_t());
// Reads the lobby settings file, using the 512-byte `buffer`.
GUEST_ROUTINE(LoadLobbySettings, 0x450540, Cdecl, void(uint32_t buffer));
// Connects through the lobby and creates the local player; 0 on failure.
GUEST_ROUTINE(ConnectFromLobby, 0x434a30, Cdecl, int32_t());

}  // namespace game::exe
