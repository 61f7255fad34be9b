// What other parts of the executable use of the multiplayer session layer.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// The session layer's dword whose low byte a saved player block carries
// (SessionByte3); the saved-game loader compares it after loading.
inline constexpr uint32_t kSessionLayerWord = 0x522ed0u;

// ---- routines ----

// The game player of the local network slot; -1 outside a network game.
GUEST_ROUTINE(GetLocalGamePlayer, 0x436980, Cdecl, int32_t());

// Sends the 538-byte message to a player slot (140270: every player); 1 when
// sent or meant for the local slot, 0 on failure.
GUEST_ROUTINE(SendNetMessage, 0x435b30, Cdecl, int32_t(uint32_t destination, uint32_t message, uint32_t length));
// Closes the session and releases DirectPlay and the lobby.
GUEST_ROUTINE(ShutdownNetwork, 0x434fa0, Cdecl, int32_t());

}  // namespace game::exe
