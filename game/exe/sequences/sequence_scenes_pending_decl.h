// Routines of the sequence module that the scenes call and that are not
// declared elsewhere yet.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Stores the overlay mode the frames draw by and returns it.
GUEST_ROUTINE(SetSequenceOverlayMode, 0x40b660, Cdecl, int32_t(int32_t mode));

}  // namespace game::exe
