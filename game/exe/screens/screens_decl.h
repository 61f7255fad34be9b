// What the application shell reaches of the session screen: its enter and
// first-draw routine, message handler, leave routine and frame routine, now
// declared in session/session_screen.h. The state machine and the in-game
// screen are in screens.h, the between-mission screen in
// between_missions/prep_screen.h.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/screens/screens.h"
#include "exe/screens/ingame_controls.h"
#include "exe/turns/turns.h"
#include "exe/session/session_screen.h"

namespace game::exe {

using namespace recomp;


}  // namespace game::exe
