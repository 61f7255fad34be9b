// Whole-map passes on the class byte: one class for every cell, the
// line-of-fire marks, the marked cells, and the counting and narrowing of the
// deployment and attack classes.
#include <cstdlib>

#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr int32_t kNearHeight = 1600;  // a line-of-fire mark needs the ground this near
// Passed as z, this switches off the distance test in MarkCellNearHeight, so -1 can't be used
// there as a real height.
constexpr int32_t kAnyHeight = -1;

bool in_range(uint8_t value, uint8_t first, uint8_t last) { return value >= first && value <= last; }

}  // namespace

// Overwrites every class, line-of-fire marks included; only the low byte of cell_class is stored.
GUEST_BODY(SetClassInAllCells)(GuestContext& ctx, uint32_t cell_class) {
  const int32_t height = ctx.read_i32(kMapHeight);
  const int32_t width = ctx.read_i32(kMapWidth);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      ctx.write8(map_cell_address(ctx, x, y) + kCellClass, static_cast<uint8_t>(cell_class));
}

GUEST_BODY(MarkCellNearHeight)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t cell_class) {
  if (!is_on_map(ctx, x, y)) return;
  const uint32_t cell = map_cell_address(ctx, x, y);
  const int64_t distance = ground_height_apart(ctx, cell, z);
  // A distance of 1599 passes and 1600 is refused, unless z is -1, which passes at any distance.
  if (distance >= kNearHeight && z != kAnyHeight) return;
  // The first line-of-fire class written to a cell holds against later calls until
  // ResetCellClassBand80 turns it back to plain.
  if (in_range(ctx.read8(cell + kCellClass), kCellLineFirst, kCellLineLast)) return;  // marks stay
  ctx.write8(cell + kCellClass, static_cast<uint8_t>(cell_class));
}

GUEST_BODY(ResetCellClassBand80)(GuestContext& ctx) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    if (in_range(ctx.read8(cell + kCellClass), kCellLineFirst, kCellLineLast)) ctx.write8(cell + kCellClass, kCellPlain);
  }
}

// The marked class replaces whatever the cell held, and the result is 1 even when no cell has a
// marker.
GUEST_BODY(MarkCellsByByte11)(GuestContext& ctx) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    if (ctx.read8(cell + kCellMarker) != 0) ctx.write8(cell + kCellClass, kCellMarked);
  }
  return 1;
}

// The result is a count of cells, 0 when none qualify; player matters only outside a multi-side
// game.
GUEST_BODY(CheckCellClassBand70)(GuestContext& ctx, int32_t player) {
  int32_t found = 0;
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    const uint8_t cell_class = ctx.read8(cell + kCellClass);
    if (IsMultiSideGame(ctx) != 0) {
      // Any side's deployment cell that is still free.
      if (in_range(cell_class, kCellDeployFirst, kCellDeployLast) && ctx.read16(cell + kCellOccupantId) == kNoUnit)
        ++found;
    } else if (cell_class == kCellDeployFirst + player) {
      // Occupancy is not tested in this branch: for player 2, a cell of class 72 counts even with
      // a unit on it.
      ++found;
    }
  }
  return found;
}

// Only the low byte of flag is tested, so 1 skips the narrowing while 256 still runs it.
GUEST_BODY(CheckCellClassBand30)(GuestContext& ctx, uint32_t flag) {
  if ((flag & 0xff) != 0) return 1;
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    if (!in_range(ctx.read8(cell + kCellClass), kCellAttackFirst, kCellAttackLast)) continue;
    const uint16_t occupant = ctx.read16(cell + kCellOccupantId);
    // Empty cells keep their attack class.
    if (occupant == kNoUnit) continue;
    const uint32_t unit = GetUnit(ctx, occupant);
    if (unit == 0) {
      debug_log(ctx, "no unit for an occupied cell", occupant);
      // Stopping here leaves the cells already narrowed as plain; nothing is rolled back.
      return 0;
    }
    // A unit of type kind 2 is no target of the attack choice.
    if (ctx.read8(unit_type_of(ctx, unit) + kTypeKind) == kTypeKindStays)
      ctx.write8(cell + kCellClass, kCellPlain);
  }
  // 1 means the pass ran to its end, not that an attack cell remains.
  return 1;
}

}  // namespace game::exe
