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

// The network-game word: nonzero while a network session runs.
GUEST_ROUTINE(IsNetworkGame, 0x4368a0, Cdecl, int32_t());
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

// Fills the 538-byte record with one waiting event; 0 when none.
GUEST_ROUTINE(ReceiveNetMessages, 0x435be0, Cdecl, int32_t(uint32_t record));
// Copies the name of slot 0..4 into `buffer`; 1, or 0 (empty text) for a free slot.
GUEST_ROUTINE(GetNetPlayerName, 0x436930, Cdecl, int32_t(uint32_t slot, uint32_t buffer));
// The game player of network slot 0..3 / the network slot of a game player.
GUEST_ROUTINE(GetPlayerOfNetSlot, 0x4369a0, Cdecl, int32_t(uint32_t slot));
GUEST_ROUTINE(GetNetSlotOfPlayer, 0x4369b0, Cdecl, int32_t(uint32_t player));
// The players of the session whose 16-byte GUID is passed by value; -1 outside a network game.
GUEST_ROUTINE(CountNetSessionPlayers, 0x436840, Cdecl,
              int32_t(uint32_t guid0, uint32_t guid1, uint32_t guid2, uint32_t guid3));

}  // namespace game::exe
