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

// Sends the 538-byte message at `message` to player slot `destination`, or
// to every other player for kNetAllPlayers; stamps the sender and destination
// slots at +534 and +536. 1 when sent, 0 without a session or on failure.
GUEST_ROUTINE(SendNetMessage, 0x435b30, Cdecl, int32_t(uint32_t destination, uint32_t message, uint32_t length));
inline constexpr uint32_t kNetAllPlayers = 140270;
inline constexpr uint32_t kNetMessageSize = 538;
// The local player's network slot; -1 outside a network game.
GUEST_ROUTINE(GetLocalNetSlot, 0x4368b0, Cdecl, int32_t());
// Destroys the local network player of the slot.
GUEST_ROUTINE(DestroyLocalNetPlayer, 0x4353f0, Cdecl, int32_t(int32_t slot));
// Closes the session and releases DirectPlay and the lobby.
GUEST_ROUTINE(ShutdownNetwork, 0x434fa0, Cdecl, int32_t());

}  // namespace game::exe
