// The 3D engine's entry points the object library calls: words of the
// executable's table of engine entry points, filled when the engine library
// is bound (every entry cdecl).
#pragma once

#include <cstdint>

namespace game::exe {

// (angle a, angle b, angle c, address of a 36-byte result): the rotation of
// the negated angles as nine 2.14 fixed-point values.
inline constexpr uint32_t kBuildInverseRotationSlot = 0x4fa4e4u;
// (red, green, blue).
inline constexpr uint32_t kSetFogColourSlot = 0x4fa414u;
// (x, y, width, height, depth, pitch, pixels, span pool).
inline constexpr uint32_t kSetRenderTargetSlot = 0x4f9f14u;
// No arguments each.
inline constexpr uint32_t kResetObjectListsSlot = 0x4fa518u;
inline constexpr uint32_t kBeginFrameSlot = 0x4f9f30u;
inline constexpr uint32_t kDrawObjectListSlot = 0x4fa4c0u;
inline constexpr uint32_t kDrawSortedObjectsSlot = 0x4fa46cu;
inline constexpr uint32_t kFlushPolygonsSlot = 0x4fa470u;
inline constexpr uint32_t kEndFrameSlot = 0x4f84f0u;

// Scene nodes and model instances. (name text) -> resource index, or -1.
inline constexpr uint32_t kFindNamedResourceSlot = 0x4fa488u;
// (root record): draws the record tree with the current camera.
inline constexpr uint32_t kDrawObjectTreeSlot = 0x4fa510u;
// (position: 3 x i32, rotation: 9 x i32 in 2.14 fixed point).
inline constexpr uint32_t kSetCameraMatrixSlot = 0x4fa4b0u;
// (parent record, child record): link and unlink a child record.
inline constexpr uint32_t kObjectListInsertSlot = 0x4fa504u;
inline constexpr uint32_t kObjectListRemoveSlot = 0x4f8528u;
// (record): bit 31 of its +8 set (not drawn) or cleared.
inline constexpr uint32_t kSetObjectHighBitSlot = 0x4fa4ccu;
inline constexpr uint32_t kClearObjectHighBitSlot = 0x4fa4a8u;

}  // namespace game::exe
