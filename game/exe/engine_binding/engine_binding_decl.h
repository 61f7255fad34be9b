// Routines of the 3D engine binding that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Closes a file of the game through CloseHandle; its result (non-zero on success).
GUEST_ROUTINE(CloseFileHandle, 0x4041c0, Cdecl, uint32_t(uint32_t handle));

// The engine's handle of the named resource, or -1 when the engine doesn't
// know the name or its call fails.
GUEST_ROUTINE(FindEngineResource, 0x4038f0, Cdecl, int32_t(uint32_t name));
// Queues the object tree of the header's handle (+8, negative: nothing) at
// the header's position (+16, +20, +24) for the frame.
GUEST_ROUTINE(RenderObjectTree, 0x403cc0, Cdecl, uint32_t(uint32_t header));
// Draws a textured square of edge size x 160 at (x, y, z) from the texture
// cell (column x 32, row x 32); reads the low bytes of column, row and size.
GUEST_ROUTINE(RenderPolygon, 0x4040a0, Cdecl,
              uint32_t(int32_t x, int32_t y, int32_t z, uint32_t column, uint32_t row, uint32_t unused,
                       uint32_t size));
// Turns the vector of three int32 at `in` by the three 16-bit angles at
// `angles` (4096 steps a turn) into `out`; 1.
GUEST_ROUTINE(RotatePointByAngles, 0x4039a0, Cdecl, int32_t(uint32_t in, uint32_t angles, uint32_t out));
// The elevation (less 1024) and the heading of the vector from the first
// point to the second, as 12-bit angles written to two int32 words.
GUEST_ROUTINE(DirectionAngles, 0x403aa0, Cdecl,
              uint32_t(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, uint32_t unused,
                       uint32_t elevation_out, uint32_t heading_out));

}  // namespace game::exe
