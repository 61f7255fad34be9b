// The 3D view's camera (three angles, eye, target and the view matrix the
// engine draws with), its lock, and the projection and angle helpers built on
// the engine's fixed-point geometry entries.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// CameraBlock, 68 bytes: +0 three 16-bit angles (12-bit units), +8 eye x, y,
// z, +20 target x, y, z, +32 the nine-word 2.14 view matrix.
inline constexpr uint32_t kCameraBlock = 0x4fa428u;
inline constexpr uint32_t kCameraSaveArea = 0x4fa098u;
inline constexpr uint32_t kCameraBlockSize = 68;
inline constexpr uint32_t kCameraAngles = 0;
inline constexpr uint32_t kCameraEye = 8;
inline constexpr uint32_t kCameraTarget = 20;
inline constexpr uint32_t kCameraMatrix = 32;
// Non-zero while a frame's objects are queued: camera changes are refused.
inline constexpr uint32_t kCameraLockFlag = 0x4fa490u;

GUEST_ROUTINE(LockCamera, 0x403440, Cdecl, void());
GUEST_ROUTINE(UnlockCamera, 0x403450, Cdecl, void());
// Looks from the eye at the target; 1, or 0 when locked.
GUEST_ROUTINE(SetCamera, 0x403560, Cdecl, int32_t(int32_t ex, int32_t ey, int32_t ez, int32_t tx, int32_t ty, int32_t tz));
// Subtracts the three angle deltas (low 16 bits), holds angle 0 within a
// quarter turn either way; 1, or 0 when locked.
GUEST_ROUTINE(RotateCamera, 0x403600, Cdecl, int32_t(uint32_t d0, uint32_t d1, uint32_t d2));
// Moves the eye back by (dx, dy, dz) and subtracts the angle deltas, without
// the clamp; 1, or 0 when locked.
GUEST_ROUTINE(MoveCamera, 0x4037d0, Cdecl,
              int32_t(int32_t dx, int32_t dy, int32_t dz, uint32_t d0, uint32_t d1, uint32_t d2));
GUEST_ROUTINE(GetCameraAngles, 0x403720, Cdecl, void(uint32_t angles));
GUEST_ROUTINE(GetViewPosition, 0x403750, Cdecl, void(uint32_t x, uint32_t y, uint32_t z));
GUEST_ROUTINE(GetCamera, 0x403780, Cdecl,
              void(uint32_t ex, uint32_t ey, uint32_t ez, uint32_t tx, uint32_t ty, uint32_t tz));
GUEST_ROUTINE(SaveCamera, 0x4034f0, Cdecl, void());
// Copies the saved block back and aims it with SetCamera; SetCamera's result.
GUEST_ROUTINE(RestoreCamera, 0x403510, Cdecl, int32_t());

// ---- projection and angle helpers ----

// Projects a world point with the camera into `result` (x, y); 1 when it lies
// in front of the camera.
GUEST_ROUTINE(ProjectToScreen, 0x403960, Cdecl, int32_t(uint32_t point, uint32_t result));
// Turns the input vector by the inverse rotation of three 16-bit angles; 1.
GUEST_ROUTINE(RotatePointByAngles, 0x4039a0, Cdecl, int32_t(uint32_t input, uint32_t angles, uint32_t output));
// The 2.14 matrix of a tilt then a turn.
GUEST_ROUTINE(BuildTiltTurnMatrix, 0x4039f0, Cdecl, void(int32_t tilt, int32_t turn, uint32_t matrix));
// Turn (0..4095) and tilt (-1024..3071) from the first point toward the second.
GUEST_ROUTINE(DirectionAngles, 0x403aa0, Cdecl,
              void(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, uint32_t unused,
                   uint32_t tilt, uint32_t turn));

}  // namespace game::exe
