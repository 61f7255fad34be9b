// Routines of the object library that the rest of the executable calls.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The world position of the object's part named by the ToolkitString at
// `part_name`, truncated into the three int32 words; 1, or 0 without writing
// when the object has no such part.
GUEST_ROUTINE(TransformPointByObject, 0x42c660, Cdecl,
              int32_t(uint32_t object, uint32_t part_name, uint32_t x_out, uint32_t y_out, uint32_t z_out));

}  // namespace game::exe
