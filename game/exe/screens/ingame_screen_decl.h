// What other modules call of the in-game screen; the screen's controls
// (selection, orders, view modes) are in ingame_controls.h.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/screens/ingame_controls.h"

namespace game::exe {

using namespace recomp;

// Stores the flag the action sequences and view modes test before animating;
// returns it.
GUEST_ROUTINE(SetShowActionsFlag, 0x41d6a0, Cdecl, int32_t(int32_t value));

}  // namespace game::exe
