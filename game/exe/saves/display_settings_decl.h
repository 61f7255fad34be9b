// What other subsystems reach of the display settings and the saved-game
// screens while their code is not written yet.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The destructor of the display code's list of object-file records: its own
// table 0x4b1594, then every cell removed and the toolkit list destroyed.
GUEST_ROUTINE(DestroyObjectFileList, 0x468090, Thiscall, void(uint32_t self));

// Fills the unit-record copy at 0x5142c8 with start values.
GUEST_ROUTINE(InitUnitEditCopy, 0x4697b0, Cdecl, void());

// The engine display's set-up flag.
GUEST_ROUTINE(IsEngineDisplaySetUp, 0x4658a0, Cdecl, int32_t());
// Draws the engine display's view into `pixels` and moves its resource loading
// on; 0 on failure.
GUEST_ROUTINE(PrepareDisplayResources, 0x4658b0, Cdecl, int32_t(uint32_t pixels));
// Closes the engine display; 1, or 0 when it wasn't set up.
GUEST_ROUTINE(CloseEngineDisplay, 0x465c00, Cdecl, int32_t());

}  // namespace game::exe
