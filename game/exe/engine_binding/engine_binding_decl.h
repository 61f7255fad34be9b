// Routines of the 3D engine binding that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Closes a file of the game through CloseHandle; its result (non-zero on success).
GUEST_ROUTINE(CloseFileHandle, 0x4041c0, Cdecl, uint32_t(uint32_t handle));

// ---- camera and drawing ----

// The camera eye (three int32 outs).
GUEST_ROUTINE(GetViewPosition, 0x403750, Cdecl, void(uint32_t x_out, uint32_t y_out, uint32_t z_out));
// Sets the camera lock (camera moves refused until the frame is rendered).
GUEST_ROUTINE(LockCamera, 0x403440, Cdecl, void());
GUEST_ROUTINE(UnlockCamera, 0x403450, Cdecl, void());
// The engine resource id of a name, or -1.
GUEST_ROUTINE(FindEngineResource, 0x4038f0, Cdecl, int32_t(uint32_t name));
// Projects a world point (three int32) to the view; writes column and row to
// `out` and answers nonzero, or 0 with `out` unwritten.
GUEST_ROUTINE(ProjectToScreen, 0x403960, Cdecl, int32_t(uint32_t point, uint32_t out));
// Empties the engine's draw lists.
GUEST_ROUTINE(ResetEngineLists, 0x403c50, Cdecl, void());
// Queue an object record (and its sub-objects) for the frame.
GUEST_ROUTINE(RenderObjectTree, 0x403cc0, Cdecl, void(uint32_t record));
GUEST_ROUTINE(RenderObjectTreeB, 0x403d30, Cdecl, void(uint32_t record));
GUEST_ROUTINE(RenderObjectTreeRange, 0x403da0, Cdecl, void(uint32_t first, int32_t count, uint32_t record_size));

// ---- engine entry points (dword slots filled at binding) ----

// GetResourceValueB (handle) -> int32.
inline constexpr uint32_t kGetResourceValueBSlot = 0x4f9f38u;

}  // namespace game::exe
