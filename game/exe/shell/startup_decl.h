// Routines of later modules that the game's entry calls while it starts the
// game: their start-up routines (1, or 0 when the module could not start),
// the lobby launch, the first screen and the shut-down.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/screens/screens.h"
#include "exe/session/session_screen.h"

namespace game::exe {

using namespace recomp;

}  // namespace game::exe
