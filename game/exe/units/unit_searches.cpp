// Read-only scans of the unit table: counts, first and next units of a
// player, units with moves left, shown units of the other sides, the nearest
// ready unit, and the script's questions about rectangles and cells.
#include "exe/map/map.h"
#include "exe/shell/memory_helpers.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// The byte is a quantity, not a flag: InitUnitFromType fills it from the type's hit points, so a
// slot is taken at any nonzero value, not just at 1.
bool in_use(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitInUse) != 0; }
// The owner byte is compared with the whole 32-bit `player`, so a value above 255 owns no unit.
bool owned_by(GuestContext& ctx, uint32_t unit, uint32_t player) { return ctx.read8(unit + kUnitOwner) == player; }
bool has_moves(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitMovesLeft) != 0; }

bool is_players_unit(GuestContext& ctx, uint32_t unit, uint32_t player) {
  return in_use(ctx, unit) && owned_by(ctx, unit, player);
}
bool is_ready_unit(GuestContext& ctx, uint32_t unit, uint32_t player) {
  return is_players_unit(ctx, unit, player) && has_moves(ctx, unit);
}
// Every owner other than `player` passes, ownerless units included; no alliance or side is looked
// up.
bool is_shown_enemy(GuestContext& ctx, uint32_t unit, uint32_t player) {
  return in_use(ctx, unit) && !owned_by(ctx, unit, player) && ctx.read8(unit + kUnitDisplayState) == kDisplayShown;
}

using UnitTest = bool (*)(GuestContext&, uint32_t unit, uint32_t player);

// The lowest id whose record passes, or 0xffff.
uint32_t find_first(GuestContext& ctx, uint32_t player, UnitTest passes) {
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id)
    if (passes(ctx, unit_record(ctx, id), player)) return id;
  return kNoUnitId;
}

// The first id after `current` that passes, wrapping round to 0 and stopping
// short of `current`; 0xffff when none does.
uint32_t find_next(GuestContext& ctx, uint32_t player, uint32_t current, UnitTest passes) {
  // Without this test 0xffff would skip the first loop and let the second scan the whole table,
  // giving the first unit instead of none.
  if (current == kNoUnitId) return kNoUnitId;
  // With current 5 the order is 6..199, then 0..4. Slot 5 itself is not tested, so a player's only
  // unit has no next one and the answer is 0xffff.
  for (uint32_t id = current + 1; id < static_cast<uint32_t>(kUnitSlotCount); ++id)
    if (passes(ctx, unit_record(ctx, id), player)) return id;
  // A current id past the 200 slots would carry the wrapped scan into the
  // memory behind the table, read as records: it stops at the last slot.
  for (uint32_t id = 0; id < current && id < static_cast<uint32_t>(kUnitSlotCount); ++id)
    if (passes(ctx, unit_record(ctx, id), player)) return id;
  return kNoUnitId;
}

int32_t count_units(GuestContext& ctx, uint32_t player, UnitTest passes) {
  int32_t count = 0;
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id)
    if (passes(ctx, unit_record(ctx, id), player)) ++count;
  return count;
}

bool cell_in_rect(GuestContext& ctx, uint32_t unit, int32_t x_min, int32_t y_min, int32_t x_max, int32_t y_max) {
  const int32_t x = ctx.read8(unit + kUnitCellX);
  const int32_t y = ctx.read8(unit + kUnitCellY);
  // Both ends are inclusive: x_min = x_max = 3 takes column 3, while a minimum above its maximum
  // takes nothing. Just the cell in the record counts, so a multi-cell unit is inside or outside
  // by its centre.
  return x_min <= x && x <= x_max && y_min <= y && y <= y_max;
}

}  // namespace

GUEST_BODY(CountPlayerUnits)(GuestContext& ctx, uint32_t player) {
  return count_units(ctx, player, is_players_unit);
}

GUEST_BODY(FindFirstUnitOfPlayer)(GuestContext& ctx, uint32_t player) {
  return find_first(ctx, player, is_players_unit);
}

GUEST_BODY(FindNextUnitOfPlayer)(GuestContext& ctx, uint32_t player, uint32_t current) {
  return find_next(ctx, player, current, is_players_unit);
}

// A unit with moves left wins over a lower id without: if slot 4 has none and slot 9 has some, the
// answer is 9. With no moves left in either, the second pass gives 4.
GUEST_BODY(FindFlaggedUnitOfPlayer)(GuestContext& ctx, uint32_t player) {
  const uint32_t ready = find_first(ctx, player, is_ready_unit);
  if (ready != kNoUnitId) return ready;
  return find_first(ctx, player, is_players_unit);
}

// When no other unit is ready, `current` comes back if its slot is in use; its owner and its moves
// left are not tested, so a caller stepping through units can get the same id again.
GUEST_BODY(FindNextFlaggedUnitOfPlayer)(GuestContext& ctx, uint32_t player, uint32_t current) {
  const uint32_t next = find_next(ctx, player, current, is_ready_unit);
  if (next != kNoUnitId) return next;
  // A current id past the 200 slots has no record to test: it is not given back.
  if (current < static_cast<uint32_t>(kUnitSlotCount) && in_use(ctx, unit_record(ctx, current))) return current;
  return kNoUnitId;
}

GUEST_BODY(FindFirstShownEnemyUnit)(GuestContext& ctx, uint32_t player) {
  return find_first(ctx, player, is_shown_enemy);
}

GUEST_BODY(FindNextShownEnemyUnit)(GuestContext& ctx, uint32_t player, uint32_t current) {
  return find_next(ctx, player, current, is_shown_enemy);
}

GUEST_BODY(FindNearestReadyUnitOfPlayer)(GuestContext& ctx, uint32_t player, uint32_t id) {
  if (id == kNoUnitId) return kNoUnitId;
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, "nearest ready unit: no unit");
    return 0;
  }
  int32_t best_distance = 9999;
  uint32_t best = kNoUnitId;
  for (uint32_t k = 0; k < static_cast<uint32_t>(kUnitSlotCount); ++k) {
    const uint32_t other = unit_record(ctx, k);
    // The reference unit is left out here, as it would compete with its own cell's distance; it is
    // the fallback at the end instead.
    if (!is_ready_unit(ctx, other, player) || k == id) continue;
    const int32_t d = Distance(ctx, ctx.read8(other + kUnitCellX), ctx.read8(other + kUnitCellY),
                               ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
    // The strict comparison keeps the lowest id on a tie: slots 3, 8 and 12 at distances 5, 4 and
    // 4 give 8.
    if (d < best_distance) {
      best_distance = d;
      best = k;
    }
  }
  if (best != kNoUnitId) return best;
  // The fallback asks just for a slot in use: `id` may belong to another player or have no moves
  // left.
  return in_use(ctx, unit) ? id : kNoUnitId;
}

GUEST_BODY(CountReadyUnits)(GuestContext& ctx, uint32_t player) { return count_units(ctx, player, is_ready_unit); }

GUEST_BODY(CountUnitsThatMoved)(GuestContext& ctx, uint32_t player) {
  int32_t count = 0;
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    // Any difference from the unit's move range counts: with a range of 6, a unit with 4 or 0 left
    // is counted and one with 6 is not. The owner test comes first, so the range is computed for
    // this player's units alone.
    if (is_players_unit(ctx, unit, player) && ctx.read8(unit + kUnitMovesLeft) != GetUnitMoveRange(ctx, unit))
      ++count;
  }
  return count;
}

GUEST_BODY(CountUnitsInRect)(GuestContext& ctx, int32_t player, int32_t x_min, int32_t y_min, int32_t x_max,
                             int32_t y_max) {
  int32_t count = 0;
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    if (!in_use(ctx, unit)) continue;
    // A `player` of -1 drops the owner test and counts units of all owners, ownerless ones too.
    if (player != -1 && !owned_by(ctx, unit, static_cast<uint32_t>(player))) continue;
    if (cell_in_rect(ctx, unit, x_min, y_min, x_max, y_max)) ++count;
  }
  return count;
}

GUEST_BODY(CountTaggedUnitsInRect)(GuestContext& ctx, uint32_t tag, int32_t x_min, int32_t y_min, int32_t x_max,
                                   int32_t y_max) {
  int32_t count = 0;
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    // Units of all owners count. The tag byte is compared with the whole of `tag`, so a value
    // above 255 matches nothing.
    if (in_use(ctx, unit) && ctx.read8(unit + kUnitGroupTag) == tag &&
        cell_in_rect(ctx, unit, x_min, y_min, x_max, y_max))
      ++count;
  }
  return count;
}

// Starts from the cell's occupant word rather than the unit's own position, so a multi-cell unit
// is found from each cell that carries its id, not just from its centre as in the rectangle
// counts.
GUEST_BODY(IsTaggedUnitOnCell)(GuestContext& ctx, uint32_t tag, uint32_t x, uint32_t y) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    debug_log(ctx, "tagged unit on cell: no cell");
    return 0;
  }
  const uint32_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoUnitId) return 0;
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0 || !in_use(ctx, unit)) return 0;
  // Just the low byte of `tag` takes part here: 0x105 matches a unit tagged 5.
  return ctx.read8(unit + kUnitGroupTag) == static_cast<uint8_t>(tag) ? 1 : 0;
}

}  // namespace game::exe
