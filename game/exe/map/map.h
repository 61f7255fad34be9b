// The map grid: one memory block of packed 23-byte cells stored row by row,
// the terrain table beside it, and the passes over the cells that belong to
// the map module (heights, picked cells, decorations, class passes,
// neighbours). Cell (x, y) lies at MapCellArray + (y x MapWidth + x) x 23; its
// ground object stands at world (x x 3200, y x 3200), and heights use the same
// units.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Globals of the grid (dwords).
inline constexpr uint32_t kMapBlockIndex = 0x4feb68u;  // int32: memory block of the cells
inline constexpr uint32_t kMapCellArray = 0x4feb6cu;   // address of cell 0
inline constexpr uint32_t kMapCellCount = 0x4feb70u;   // int32: MapWidth x MapHeight
inline constexpr uint32_t kMapHeight = 0x4feb74u;      // int32: rows (extent in y)
inline constexpr uint32_t kMapWidth = 0x4feb78u;       // int32: cells in a row (extent in x)

// The terrain table: 11 records of 23 bytes, up to 0x4fec7c.
inline constexpr uint32_t kTerrainTable = 0x4feb80u;
inline constexpr int32_t kTerrainRecordCount = 11;
inline constexpr uint32_t kTerrainRecordSize = 23;
inline constexpr uint32_t kTerrainKind = 0;      // byte: compared with fixed values
inline constexpr uint32_t kTerrainMoveCost = 1;  // byte: cost to enter; 255 impassable
inline constexpr uint32_t kTerrainValue = 2;     // byte: third value of the script command
inline constexpr uint32_t kTerrainName = 3;      // 20 bytes, zero-terminated
inline constexpr uint8_t kImpassable = 255;

// MapCell: 23 bytes, packed; the saved-game form is the same bytes.
inline constexpr uint32_t kMapCellSize = 23;
inline constexpr uint32_t kCellClass = 0;          // byte: pass flag, 1 plain
inline constexpr uint32_t kCellGroundHeight = 1;   // int32: world units
inline constexpr uint32_t kCellGroundObjectId = 5; // uint16: cell-object table id
inline constexpr uint32_t kCellOccupantId = 7;     // uint16: unit id, 0xffff none
inline constexpr uint32_t kCellGridX = 9;          // byte
inline constexpr uint32_t kCellGridY = 10;         // byte
inline constexpr uint32_t kCellMarker = 11;        // byte: 0 none
inline constexpr uint32_t kCellReachMark = 12;     // byte: moves left on reaching; 0 none
inline constexpr uint32_t kCellTerrainIndex = 13;  // byte: 0..10 into the terrain table
inline constexpr uint32_t kCellDecorCounter = 14;  // byte
inline constexpr uint32_t kCellDecorIndex = 15;    // byte: decoration record, 255 none
inline constexpr uint32_t kCellDecorKind = 16;     // byte: 1, 2, 3; 255 none
inline constexpr uint32_t kCellOverlayIndex = 17;  // byte: kind-4 record, 255 none
inline constexpr uint32_t kCellOverlayVariant = 18;// byte: 1 or 2
inline constexpr uint32_t kCellOverlayKind = 19;   // byte: 4, or 255 none
inline constexpr uint32_t kCellFeatureIndex = 20;  // byte: kind-5 record, 255 none
inline constexpr uint32_t kCellSpare = 21;         // 2 bytes, only saved and loaded

// How far a cell's ground lies above or below `height`, taken in 64 bits:
// heights come from the map file, and a 32-bit difference of two far apart
// could wrap and make them look level.
inline int64_t ground_height_apart(GuestContext& ctx, uint32_t cell, int64_t height) {
  return std::llabs(int64_t{ctx.read_i32(cell + kCellGroundHeight)} - height);
}

// Terrain indexes (CellTerrainIndex) that the code sets or tests by number:
// 1 a cell a map effect emptied;
// 2 a tagged or marked cell: the map effects and the object drop leave it, a
//   unit-loss line walk stops at it;
// 4 a cleared cell: the shift and unit-removal sequences and the second
//   arrival scene leave it;
// 8 linked cells, with a cost rule of their own between two of them.
inline constexpr uint8_t kTerrainEmptied = 1;
inline constexpr uint8_t kTerrainMarked = 2;
inline constexpr uint8_t kTerrainCleared = 4;
inline constexpr uint8_t kTerrainLinked = 8;

// Values of CellDecorKind (255 none). Each kind means more than one thing:
// 1 no unit enters the cell, and no multi-cell unit stands around it;
// 2 only ownerless units enter it, and moves, jumps, special orders and the
//   occupancy tests treat it apart;
// 3 the reach flood stops at it, its unit takes no damage from attacks and
//   blasts and keeps its state at a transition, and the removal sequence
//   passes over its unit.
inline constexpr uint8_t kDecorBlocksAll = 1;
inline constexpr uint8_t kDecorBlocksOwned = 2;
inline constexpr uint8_t kDecorShields = 3;
inline constexpr uint8_t kDecorNone = 255;

inline constexpr uint16_t kNoUnit = 0xffff;
inline constexpr uint8_t kNoLink = 255;

// Values of CellClass.
inline constexpr uint8_t kCellCleared = 0;
inline constexpr uint8_t kCellPlain = 1;
inline constexpr uint8_t kCellPicked = 2;
inline constexpr uint8_t kCellMarked = 3;
inline constexpr uint8_t kCellReached = 10;
inline constexpr uint8_t kCellSpecialRange = 60;
inline constexpr uint8_t kCellRoute = 100;
inline constexpr uint8_t kCellAttackFirst = 30;  // 30..34 graded targets
inline constexpr uint8_t kCellAttackLast = 34;
inline constexpr uint8_t kCellDeployFirst = 70;  // 70 + player
inline constexpr uint8_t kCellDeployLast = 73;
inline constexpr uint8_t kCellLineFirst = 80;    // line-of-fire marks 80..94
inline constexpr uint8_t kCellLineLast = 94;

// World geometry: cell spacing and one height step.
inline constexpr int32_t kCellSpacing = 3200;
// The grid's block is always this size: 42 x 42 cells.
inline constexpr uint32_t kMapBlockBytes = 40572;
inline constexpr int32_t kMapMaxCells = 1764;

// Texts of the game's image.
inline constexpr uint32_t kMapBlockName = 0x4c2ca8u;
inline constexpr uint32_t kGroundModelName = 0x4c2cd4u;

// Decoration models (texts of the game's image).
inline constexpr uint32_t kDecor1ModelJumpTable = 0x42fa5cu;  // count 0..3 -> case
inline constexpr uint32_t kDecor1ModelA = 0x4c256cu;
inline constexpr uint32_t kDecor1ModelB = 0x4c2cfcu;
inline constexpr uint32_t kDecor1ModelC = 0x4c2cf0u;  // also every count above 3
inline constexpr uint32_t kDecor2Model = 0x4c2d08u;
inline constexpr uint32_t kDecor3Model = 0x4c2d14u;
inline constexpr uint32_t kDecor4Model1 = 0x4c2d20u;
inline constexpr uint32_t kDecor4Model2 = 0x4c2d2cu;
inline constexpr uint32_t kFeatureModelJumpTable = 0x432000u;  // marker - 80 -> case
inline constexpr uint32_t kFeatureModelFirst = 0x4c2decu;      // ten names, 12 bytes apart
inline constexpr uint32_t kFeatureModelStride = 12;
inline constexpr uint8_t kFeatureMarkerFirst = 80;
inline constexpr uint8_t kFeatureMarkerLast = 89;
// A kind-1 decoration stands on any terrain of a cell with this marker.
inline constexpr uint8_t kAnyTerrainMarker = 71;

// Jump tables of the neighbour routines.
inline constexpr uint32_t kNeighbourJumpTable = 0x430a20u;  // 8 entries by direction
inline constexpr uint32_t kDiagonalJumpTable = 0x4305d0u;   // 4 entries by direction - 4

// The switch on the unit's class in ClassifyCells: a byte table by class,
// then a jump table of eleven entries.
inline constexpr uint32_t kActionByteTable = 0x4303a8u;
inline constexpr uint32_t kActionJumpTable = 0x43037cu;
// The mission-choice entries: entry number - 1 -> case body; 79 entries.
inline constexpr uint32_t kRegionEntryJumpTable = 0x431cb8u;

// Directions: 0..3 the edge neighbours (0 and 2 opposite on one axis, 1 and
// 3 on the other), 4..7 the diagonals; which is which the game's jump table
// decides.
inline constexpr int32_t kDirectionCount = 8;

// Guest address of cell (x, y), for callers that checked the bounds.
inline uint32_t map_cell_address(const GuestContext& ctx, int32_t x, int32_t y) {
  return ctx.read32(kMapCellArray) +
         static_cast<uint32_t>(y * ctx.read_i32(kMapWidth) + x) * kMapCellSize;
}
// Guest address of cell `index` in array order.
inline uint32_t map_cell_at(const GuestContext& ctx, int32_t index) {
  return ctx.read32(kMapCellArray) + static_cast<uint32_t>(index) * kMapCellSize;
}
// Whether (x, y) lies on the map, compared signed.
inline bool is_on_map(const GuestContext& ctx, int32_t x, int32_t y) {
  return x >= 0 && x < ctx.read_i32(kMapWidth) && y >= 0 && y < ctx.read_i32(kMapHeight);
}
// Guest address of the terrain record a cell names (the index is not checked).
inline uint32_t cell_terrain(const GuestContext& ctx, uint32_t cell) {
  return kTerrainTable + ctx.read8(cell + kCellTerrainIndex) * kTerrainRecordSize;
}

// ---- routines: grid and cells ----

// Takes the size from the mission record, allocates the block and builds the
// cells; 1, or 0 when the block cannot be had (or the size does not fit it).
GUEST_ROUTINE(CreateMap, 0x42eb70, Cdecl, int32_t());
// Frees the block; 1. The globals keep their values.
GUEST_ROUTINE(FreeMap, 0x42ebf0, Cdecl, int32_t());
// Rebuilds every cell and its ground object in cell order.
GUEST_ROUTINE(InitMapCells, 0x42ec20, Cdecl, void());
// Address of cell (x, y) (low bytes, unsigned), or 0 outside the map.
GUEST_ROUTINE(GetMapCell, 0x42f730, Cdecl, uint32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(GetMapCellBase, 0x42f650, Cdecl, uint32_t());
GUEST_ROUTINE(GetMapCellCount, 0x42f660, Cdecl, int32_t());
GUEST_ROUTINE(GetMapWidth, 0x42f670, Cdecl, int32_t());
GUEST_ROUTINE(GetMapHeight, 0x42f680, Cdecl, int32_t());
// Sets the class byte of cell (x, y) when it lies on the map.
GUEST_ROUTINE(SetCellClass, 0x42f790, Cdecl, void(int32_t x, int32_t y, uint32_t cell_class));
// Stores the low byte of `value` at `address`; 1.
GUEST_ROUTINE(StoreByte, 0x42f780, Cdecl, int32_t(uint32_t address, uint32_t value));
// Address of terrain record n (low byte), or 0 for n >= 11.
GUEST_ROUTINE(GetTerrainRecord, 0x42f690, Cdecl, uint32_t(uint32_t n));
// Copies 23 bytes from `source` into record n when 0 <= n <= 10; 1.
GUEST_ROUTINE(SetTerrainRecord, 0x42f6f0, Cdecl, int32_t(int32_t n, uint32_t source));
// Byte +0 (kind) and byte +1 (movement cost) of the cell's terrain record.
GUEST_ROUTINE(GetCellTerrainByte0, 0x42f6d0, Cdecl, uint32_t(uint32_t cell));
GUEST_ROUTINE(GetCellTerrainByte1, 0x42f6b0, Cdecl, uint32_t(uint32_t cell));
// Writes MapCellCount x 23 bytes of cells; 1, or 0 on a failed write.
GUEST_ROUTINE(SaveMapCells, 0x430fb0, Cdecl, int32_t(uint32_t file));
// Whether map cells read from a file, in rows of `row_length`, keep their
// places: every cell's coordinates are its own and its occupant is none or a
// unit id. 1, or 0.
int32_t CheckMapCells(GuestContext& ctx, std::string_view cells, uint32_t row_length);
// Recreates the map and reads the cells back; 1, or 0 on failure.
GUEST_ROUTINE(LoadMapCells, 0x431000, Cdecl, int32_t(uint32_t file));
// Every cell: DecorIndex, OverlayIndex and FeatureIndex = 255.
GUEST_ROUTINE(ResetCellLinks, 0x4310b0, Cdecl, void());
// Every cell: ReachMark = 0, CellClass = 1.
GUEST_ROUTINE(ClearCellMarks, 0x42ee90, Cdecl, void());

// ---- routines: ground heights and picked cells ----

// Lays every cell under the scene object (0: the last one) onto its surface.
GUEST_ROUTINE(UpdateCellHeight, 0x42f410, Cdecl,
              void(uint32_t object, uint32_t terrain, int32_t use_height, int32_t pick));
// Highest height where the vertical probe at (px, py) meets the object, or
// -3,000,000; writes whether the model was met at all to `hit_out`.
GUEST_ROUTINE(ProbeModelHeight, 0x42f300, Cdecl,
              int32_t(uint32_t object, int32_t px, int32_t py, uint32_t hit_out));
// Puts the ground object of every picked cell onto the scene objects under it.
GUEST_ROUTINE(ApplyToMarkedCellObjects, 0x42f180, Cdecl, void());
// GroundHeight = the ground object's height for every cell of class not 0.
GUEST_ROUTINE(SyncCellHeights, 0x431310, Cdecl, void());
// Marker = variant for every picked cell; some variants also raise or level it.
GUEST_ROUTINE(CycleMarkedCellsVariant, 0x42ef10, Cdecl, void(int32_t variant));
// TerrainIndex = terrain (low byte) for every picked cell.
GUEST_ROUTINE(SetMarkedCellsTerrain, 0x42f010, Cdecl, void(uint32_t terrain));
// Adds `step` to every picked cell's marker (never below 0); 1 when a cell was picked.
GUEST_ROUTINE(StepMarkedCellsByte11, 0x42f070, Cdecl, int32_t(int32_t step));
// Adds `dz` to every picked cell's ground object height; 1 when a cell was picked.
GUEST_ROUTINE(UpdateMarkedCellObjects, 0x42f100, Cdecl, int32_t(int32_t dz));

// ---- routines: cell decorations ----

GUEST_ROUTINE(PlaceCellDecoration1, 0x42f840, Cdecl, void(int32_t x, int32_t y, int32_t count, int32_t height));
GUEST_ROUTINE(PlaceCellDecoration2, 0x42fa70, Cdecl, void(int32_t x, int32_t y));
GUEST_ROUTINE(PlaceCellDecoration3, 0x42fb90, Cdecl, void(int32_t x, int32_t y));
GUEST_ROUTINE(PlaceCellDecoration4, 0x42fcb0, Cdecl, void(int32_t x, int32_t y, int32_t variant));
// (Re)places the feature model of every cell whose marker is 80..89.
GUEST_ROUTINE(PlaceCellDecorationSet, 0x431e30, Cdecl, void());
// Ages the decorations of every cell by one turn.
GUEST_ROUTINE(ScatterCellDecorations, 0x42ed60, Cdecl, void());

// ---- routines: class passes ----

GUEST_ROUTINE(SetClassInAllCells, 0x42eec0, Cdecl, void(uint32_t cell_class));
// Marks cell (x, y) with `cell_class` when its ground lies within 1,600 of z
// (z = -1: any height) and it has no line-of-fire mark yet.
GUEST_ROUTINE(MarkCellNearHeight, 0x42f7d0, Cdecl, void(int32_t x, int32_t y, int32_t z, uint32_t cell_class));
// Classes 80..94 back to 1.
GUEST_ROUTINE(ResetCellClassBand80, 0x431070, Cdecl, void());
// Class 3 for every cell with a marker; 1.
GUEST_ROUTINE(MarkCellsByByte11, 0x4313e0, Cdecl, int32_t());
// Number of deployment cells of `player` (multi-side: free cells of 70..73).
GUEST_ROUTINE(CheckCellClassBand70, 0x42fe30, Cdecl, int32_t(int32_t player));
// Gives class 1 back to attack-class cells holding a unit of type kind 2; 1,
// or 0 after a unit lookup failed.
GUEST_ROUTINE(CheckCellClassBand30, 0x42fe90, Cdecl, int32_t(uint32_t flag));

// ---- routines: neighbours ----

// Writes the neighbour of (x, y) in `direction`; 1 when it lies on the map,
// else 0 with the first failing coordinate clamped.
GUEST_ROUTINE(GetNeighbourCell, 0x4308c0, Cdecl,
              int32_t(int32_t direction, int32_t x, int32_t y, uint32_t out_x, uint32_t out_y,
                      int32_t allow_diagonal));
// 1 when the two edge neighbours flanking the diagonal step are free for the unit.
GUEST_ROUTINE(IsDiagonalStepFree, 0x4303e0, Cdecl,
              int32_t(int32_t direction, int32_t x, int32_t y, uint32_t unit_id));

// ---- routines of the map module built elsewhere ----
// The searches and passes below belong to the same module; they are declared
// here so that their callers reach them by name.

// Reach: floods from the unit's cell with its moves left, writing ReachMark
// and class 10; 1, or 0 after a failure. `flag_out` receives the crossing
// flag; the fourth word is not read.
GUEST_ROUTINE(MarkReachableCells, 0x430a40, Cdecl,
              int32_t(uint32_t unit, int32_t allow_friendly, uint32_t flag_out, uint32_t unused));
// Class 60 for the free cells within the unit's special range; 0 when it has none.
GUEST_ROUTINE(MarkSpecialRangeCells, 0x430ee0, Cdecl, int32_t(uint32_t unit, uint32_t unused));
// Climbs the reach marks from the destination to the unit's cell, leaving the
// route as the class-100 cells; 1 when it arrives.
GUEST_ROUTINE(FindRouteTo, 0x4305e0, Cdecl,
              int32_t(int32_t unit_x, int32_t unit_y, int32_t dest_x, int32_t dest_y, uint32_t other_units_out,
                      uint32_t steps_out));
// Action classes 30..37 for the acting unit; 0 when it cannot act.
GUEST_ROUTINE(ClassifyCells, 0x42ff30, Cdecl, int32_t(uint32_t unit));

// Deployment: round 0 shows the player's zone as class 70 + player, later
// rounds clear the marks; 1.
GUEST_ROUTINE(ResetCellsForRound, 0x4312d0, Cdecl, int32_t(int32_t player));
GUEST_ROUTINE(MarkDeploymentCells, 0x4310f0, Cdecl, int32_t(uint32_t player));
// Markers 1..4 into the four corner triangles; 1.
GUEST_ROUTINE(MarkDeploymentCorners, 0x431170, Cdecl, int32_t());
// Exchanges the markers 1..4 in one of three ways chosen at random.
GUEST_ROUTINE(PickCellMarkerSet, 0x432030, Cdecl, void());
// In every plain cell, marker `from` becomes `to` (low byte).
GUEST_ROUTINE(ReplaceCellMarker, 0x432130, Cdecl, void(int32_t from, uint32_t to));
// ClearCellMarks, then DecorKind and OverlayKind 255 in every cell.
GUEST_ROUTINE(ResetCellLinkBytes, 0x431300, Cdecl, void());

// Mission-choice map: class 0 everywhere, then class 3 on the regions of
// entry 1..79; 1, or 0 for another entry.
GUEST_ROUTINE(HighlightMapChoiceEntry, 0x431420, Cdecl, int32_t(int32_t entry));
GUEST_ROUTINE(ClearCellClasses, 0x431e00, Cdecl, void());
// Class 3 (flag set) or 1 for the one cell of the region; 0 when two cells carry it.
GUEST_ROUTINE(SetMarkerCellClass, 0x431350, Cdecl, int32_t(int32_t region, int32_t flag));

}  // namespace game::exe
