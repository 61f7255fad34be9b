// Which cells a unit covers: a unit of a multi-cell type stands on the
// centre of a 3 x 3 block and its id is written into the occupant word of
// every cell of the block that lies on the map; other units cover their own
// cell only. Also a unit's move from one cell to another, the test whether a
// multi-cell unit fits around a cell, and two queries on the decoration kind
// of cells near a unit.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Values of a unit type's multi-cell flag (UnitTypeRecord +123).
inline constexpr uint8_t kSingleCell = 0;
inline constexpr uint8_t kMultiCell = 1;

// A unit's 3D instance stands this far above its cell's ground object.
inline constexpr int32_t kUnitInstanceLift = 160;

// ---- routines ----

// Writes the low word of `value` (a unit id, or 0xffff to clear) into the
// occupant word of every cell the unit covers around `cell` (0: the unit's
// own cell); 1, or 0 for unit 0xffff or a multi-cell flag other than 0 or 1.
GUEST_ROUTINE(SetUnitCells, 0x47a240, Cdecl, int32_t(uint32_t id, uint32_t value, uint32_t cell));
// Moves the unit on cell (from_x, from_y) to the free cell (to_x, to_y) with
// its covered cells, 3D instance and sight; 1, or 0 at the first failing step.
GUEST_ROUTINE(MoveUnitToCell, 0x47ad90, Cdecl,
              int32_t(uint32_t from_x, uint32_t from_y, uint32_t to_x, uint32_t to_y));
// 1 when all eight neighbours of (x, y) can take a multi-cell unit centred
// there: free or holding unit `id` (0xffff: any occupant blocks), terrain 0
// or 1, the centre's height and no kind-1 decoration.
GUEST_ROUTINE(AreUnitCellsFree, 0x47a410, Cdecl, int32_t(int32_t x, int32_t y, uint32_t id));
// The first neighbour of (x, y), directions 0..7, with decoration kind 2: its
// position as bytes to *out_x, *out_y and 1; else 0.
GUEST_ROUTINE(FindNeighbourCellOfKind2, 0x47a4b0, Cdecl,
              int32_t(int32_t x, int32_t y, uint32_t out_x, uint32_t out_y));
// 1 when cell (x, y) has decoration kind 2; 0 otherwise or off the map. The
// first argument is not read.
GUEST_ROUTINE(IsCellOfKind2, 0x47b480, Cdecl, int32_t(uint32_t unused, uint32_t x, uint32_t y));

}  // namespace game::exe
