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

}  // namespace game::exe
