// What other modules call of the in-game screen; the screen's controls
// (selection, orders, view modes) are in ingame_controls.h.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/screens/screens.h"
#include "exe/screens/ingame_controls.h"

namespace game::exe {

using namespace recomp;


// The in-game view mode 1..4 (dword; GetGameViewMode reads it).
inline constexpr uint32_t kGameViewMode = view::kMode;

}  // namespace game::exe
