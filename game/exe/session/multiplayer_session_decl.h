// What other parts of the executable use of the front end's version identity.
#pragma once

#include <cstdint>

#include "exe/module.h"
#include "exe/session/session_screen.h"

namespace game::exe {

// ---- data ----

// The local game's version number under the name its first users gave it (a
// dword whose low byte a saved player block carries as SessionByte3); the
// saved-game loader compares it after loading.
inline constexpr uint32_t kSessionLayerWord = kVersionNumber;

}  // namespace game::exe
