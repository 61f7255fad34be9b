// The engine display set-up of the saved-games subsystem that the display
// page uses, until that subsystem's own header declares it.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The display's state words back to their closed values.
GUEST_ROUTINE(ResetEngineDisplayState, 0x4653c0, Cdecl, void());
// Opens the engine display for the rectangle and display kind; 1, or 0.
GUEST_ROUTINE(SetUpEngineDisplay, 0x4653e0, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t width, int32_t height, int32_t kind));
// The first phase of the display's resources; 1, or 0.
GUEST_ROUTINE(PrepareDisplayResourcesB, 0x465b70, Cdecl, int32_t());

}  // namespace game::exe
