// What other parts of the executable use of the blitter.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::exe {

using namespace recomp;

// The clip rectangle, edges included (dwords at 0x50c220 left, 0x50c224 top,
// 0x50c228 right, 0x50c22c bottom).
GUEST_ROUTINE(SetClipRectEdges, 0x447b80, Cdecl, void(int32_t left, int32_t top, int32_t right, int32_t bottom));

}  // namespace game::exe
