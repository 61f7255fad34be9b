// The screen changes the window procedure carries out (SwitchScreen, declared
// with the screen state machine in screens/screens.h, where the screens that
// call it look) and the shutdown of the game's modules after the message
// loop.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Releases the modules after the message loop; ShutdownNetwork's result in a
// lobby-launched game, else 0.
GUEST_ROUTINE(ShutdownAll, 0x42e990, Cdecl, int32_t());

}  // namespace game::exe
