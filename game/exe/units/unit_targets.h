// Looks around a unit: the cell ahead of it and whether the way ahead is
// clear, the nearest target on the map and the direction toward it, the step
// a facing makes, a set of unit types, and the units taken one by one in
// descending order of their byte +83.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Jump tables of the game's image.
inline constexpr uint32_t kFacingStepJumpTable = 0x47ad04u;  // facing 0..7
inline constexpr uint32_t kTypeSetJumpTable = 0x47b624u;     // kTypeSetBodies entries
inline constexpr uint32_t kTypeSetBodies = 2;
inline constexpr uint32_t kTypeSetByteTable = 0x47b638u;     // type - 8, types 8..46
inline constexpr uint32_t kTypeSetFirst = 8;
inline constexpr uint32_t kTypeSetCount = 39;

// Cell markers (MapCell +11) the cells ahead are tested for.
inline constexpr uint8_t kAheadMarkerFirst = 10;  // 10..49 accepted ...
inline constexpr uint8_t kAheadMarkerEnd = 50;
inline constexpr uint8_t kAheadMarkerNever = 32;  // ... but 32
inline constexpr uint8_t kAheadMarkerGated = 33;  // ... and 33 only with unit byte +50 = 1
inline constexpr uint8_t kMarker70 = 70;

// The terrain kind (MapTerrainRecord +0) that blocks the way ahead.
inline constexpr uint8_t kTerrainBlocksWay = 2;

// Modes of FindNearestUnitDirection.
inline constexpr uint8_t kNearestGradedCell = 0;  // cells of class 30..34
inline constexpr uint8_t kNearestShownEnemy = 1;  // shown units of another owner
inline constexpr uint8_t kNearestEnemy = 2;       // units of another owner
inline constexpr uint8_t kNoDirection = 255;

// ---- routines: cells ahead of a unit ----

// The marker (10..49 but 32; 33 only for a unit with byte +50 = 1) of the
// free cell ahead of unit `id`, with the cell's position to *out_x, *out_y
// (dwords); -1 when there is none (*out_x is -1 by then unless id is 0xffff).
GUEST_ROUTINE(GetFreeCellAheadMarker, 0x47a530, Cdecl, int32_t(uint32_t id, uint32_t out_x, uint32_t out_y));
// 1 when the unit on (x, y), of type 30, 32, 33, 34 or 35, may be pushed in
// `direction`: the cell ahead (and for a diagonal the two beside it) free,
// not of terrain kind 2 and not higher than (x, y).
GUEST_ROUTINE(IsWayAheadClear, 0x47b250, Cdecl, int32_t(int32_t x, int32_t y, uint32_t direction));
// 1 when the unit has readiness and byte +42 and cell (x, y) is free with marker 70.
GUEST_ROUTINE(IsMarker70CellFreeForUnit, 0x47b410, Cdecl, int32_t(uint32_t unit, uint32_t x, uint32_t y));
// 1 when the friendly unit ahead, or else the unit itself, is below its maximum count.
GUEST_ROUTINE(IsFrontOrOwnCountBelowMax, 0x47b4c0, Cdecl, int32_t(uint32_t unit));

// ---- routines: nearest target, facing step, unit choices ----

// The direction from the unit on (x, y) toward the nearest target of `mode`
// (low byte) of the highest class; 255 when none or on a failure, 0 for an
// unknown mode.
GUEST_ROUTINE(FindNearestUnitDirection, 0x47a8e0, Cdecl, uint32_t(uint32_t x, uint32_t y, uint32_t mode));
// The step (-1, 0 or 1 each) of the unit's facing to *out_x, *out_y; 1, or 0.
GUEST_ROUTINE(GetUnitFacingStep, 0x47abd0, Cdecl, int32_t(uint32_t unit, uint32_t out_x, uint32_t out_y));
// 1 for the types 8..46 the game's table puts in the set.
GUEST_ROUTINE(IsUnitTypeInSet, 0x47b600, Cdecl, int32_t(uint32_t type));
// The first shown unit with the highest byte +83 not above *bound (a byte),
// marked taken (display state 1); its id in AX, 0xffff when none. *bound
// becomes the value taken (0 for none).
GUEST_ROUTINE(TakeNextUnitByByte83, 0x47b1e0, Cdecl, uint16_t(uint32_t bound));

}  // namespace game::exe
