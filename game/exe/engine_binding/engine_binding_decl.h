// Routines of the 3D engine binding that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Closes a file of the game through CloseHandle; its result (non-zero on success).
GUEST_ROUTINE(CloseFileHandle, 0x4041c0, Cdecl, uint32_t(uint32_t handle));

// Starts the engine with the data sets of the two names (1 at once when it
// already runs with the same pair); 1, or 0.
GUEST_ROUTINE(StartEngine, 0x402cb0, Cdecl, int32_t(uint32_t scenery, uint32_t mission_path));
// Shuts a started engine down; non-zero.
GUEST_ROUTINE(StopEngine, 0x403060, Cdecl, int32_t());
// Hands the view rectangle of a target bitmap to the engine.
GUEST_ROUTINE(SetViewTarget, 0x403460, Cdecl,
              int32_t(uint32_t pixels, int32_t pitch, int32_t x, int32_t y, uint32_t width, int32_t height,
                      int32_t scale));
// Draws one 3D frame; 1.
GUEST_ROUTINE(RenderScene, 0x4032c0, Cdecl, int32_t());
// Clears the camera lock.
GUEST_ROUTINE(UnlockCamera, 0x403450, Cdecl, void());
// The camera eye (three int32 outs).
GUEST_ROUTINE(GetViewPosition, 0x403750, Cdecl, void(uint32_t x_out, uint32_t y_out, uint32_t z_out));
// Projects a world point (three int32) to the view; writes column and row to
// `out` and answers nonzero, or 0 with `out` unwritten.
GUEST_ROUTINE(ProjectToScreen, 0x403960, Cdecl, int32_t(uint32_t point, uint32_t out));

}  // namespace game::exe
