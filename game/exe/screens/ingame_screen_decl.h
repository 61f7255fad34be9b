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


}  // namespace game::exe
