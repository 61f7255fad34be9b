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

}  // namespace game::exe
