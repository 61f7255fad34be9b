// Engine wrappers of the 3D binding that drop a probe line through a model:
// set the probe, draw a model against it, list the polygons it met.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The list ScaleEngineModelList fills: up to ten planes of 16 bytes, each a
// normal x, y, z (2.14 fixed point) and the plane constant, signed dwords.
inline constexpr uint32_t kContactPlaneSize = 16;
inline constexpr int32_t kMaxContactPlanes = 10;

// Sets the probe (start point and direction, three dwords each) that the next
// RenderModel in mode 2 tests against.
GUEST_ROUTINE(SetEngineModelSphere, 0x403e90, Cdecl, int32_t(uint32_t start, uint32_t direction, int32_t flags));
// Draws a scene object's model; in mode 2 non-zero when it meets the probe.
GUEST_ROUTINE(RenderModel, 0x403ff0, Cdecl, int32_t(uint32_t object, int32_t mode));
// Fills `list` with the planes of the polygons the last mode-2 drawing met;
// their number.
GUEST_ROUTINE(ScaleEngineModelList, 0x403e20, Cdecl, int32_t(uint32_t list));

}  // namespace game::exe
