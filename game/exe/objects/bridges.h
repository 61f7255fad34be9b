// The game's bridges into the object library: placing, turning, querying and
// aiming library objects in game units. Game coordinates are integers (a map
// cell is 3200 wide), library coordinates floats; the scale factors and the
// angle constants are the game's data. An object's placement is the Matrix4
// of its virtual base 4 (slot 0 reads it, slot 1 replaces it).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data of the game ----

inline constexpr uint32_t kLibraryToGameScale = 0x4b1330u;  // float
inline constexpr uint32_t kGameToLibraryScale = 0x4b1334u;  // float
inline constexpr uint32_t kEngineMatrixScale = 0x4b1348u;   // float
inline constexpr uint32_t kTurnFactor = 0x4b1320u;          // double, in every turn
inline constexpr uint32_t kTurnZ = 0x4b1350u;               // double
inline constexpr uint32_t kTurnDivisor = 0x4b1358u;         // double, in every turn
inline constexpr uint32_t kTurnX = 0x4b1370u;               // double
inline constexpr uint32_t kTurnY = 0x4b1378u;               // double
inline constexpr uint32_t kAimSideOffset = 0x4b1368u;       // double
inline constexpr uint32_t kAimSideLimit = 0x4b1328u;        // double
inline constexpr uint32_t kAimUpLimit = 0x4b1360u;          // float
inline constexpr uint32_t kPartSecondName = 0x4c282cu;      // text
// The drawing interface (key kInterfaceNameC) is cast from kInterfaceSourceType.
inline constexpr uint32_t kDrawingInterfaceType = 0x4c2808u;

// ---- routines ----

// The world position (game units) of the origin of the object's named
// node; 1, or 0 with nothing written when there is no such node.
GUEST_ROUTINE(TransformPointByObject, 0x42c660, Cdecl,
              uint32_t(uint32_t object, uint32_t name, uint32_t x, uint32_t y, uint32_t z));
// What the scene drawing hands to the engine for the object, or 0.
GUEST_ROUTINE(GetObjectDrawHandle, 0x42c770, Cdecl, uint32_t(uint32_t object));
// The object's position in game units.
GUEST_ROUTINE(QueryObjectTransformB, 0x42c820, Cdecl, void(uint32_t object, uint32_t x, uint32_t y, uint32_t z));
GUEST_ROUTINE(SetObjectPosition, 0x42c890, Cdecl, void(uint32_t object, int32_t x, int32_t y, int32_t z));
// The orientation from three engine angles (4096 to a turn); position kept.
GUEST_ROUTINE(SetObjectTransform, 0x42c900, Cdecl, void(uint32_t object, int32_t a, int32_t b, int32_t c));
// Places the object at (x, y, z) facing (tx, ty, tz), then turns it about Z.
GUEST_ROUTINE(BuildObjectRotation, 0x42cac0, Cdecl,
              void(uint32_t object, int32_t x, int32_t y, int32_t z, int32_t tx, int32_t ty, int32_t tz));
// Keeps the matrix's translation and turns its column 1 toward the target
// (float bits).
GUEST_ROUTINE(MatrixAimAtPoint, 0x42cba0, Cdecl, void(uint32_t tx, uint32_t ty, uint32_t tz, uint32_t matrix));
// Aims the part of the named node at the target through its component
// object's matrix; that component object, or 0.
GUEST_ROUTINE(ComposeObjectMatrix, 0x42cd80, Cdecl,
              uint32_t(uint32_t object, uint32_t name, int32_t tx, int32_t ty, int32_t tz));

}  // namespace game::exe
