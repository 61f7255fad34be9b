// The reach of a unit over the map and the route back along it: a flood from
// the unit's cell writes into every cell it reaches the moves that would be
// left there (ReachMark, class 10); the route climbs those marks from a
// destination to the unit, leaving the route as the class-100 cells.
#include <cstdlib>
#include <utility>

#include "exe/map/map.h"
#include "exe/shell/memory_helpers.h"
#include "exe/units/unit_helpers.h"
#include "exe/units/unit_occupancy.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// Unit type movement kinds (UnitTypeRecord +7).
constexpr uint8_t kMovementFixed = 1;
constexpr uint8_t kMovementFixed2 = 14;

// Two cells whose heights differ by this many steps or more are no step apart.
constexpr int32_t kHeightStep = 1600;
constexpr int64_t kHeightSteps = 2;

// Entries a flood level holds.
constexpr uint32_t kLevelEntries = 2000;
constexpr uint32_t kLevelBytes = 4 + 4 * kLevelEntries;  // entry count, then x, y, moves (16 bits)

// Steps the route may take.
constexpr int32_t kRouteBudget = 300;
constexpr uint32_t kRouteWeightUnit = 16;

bool heights_too_far_apart(GuestContext& ctx, uint32_t a, uint32_t b) {
  return ground_height_apart(ctx, a, ctx.read_i32(b + kCellGroundHeight)) / kHeightStep >= kHeightSteps;
}

uint8_t terrain_cost(GuestContext& ctx, uint32_t cell) {
  return ctx.read8(cell_terrain(ctx, cell) + kTerrainMoveCost);
}

// A flood level in the routine's frame.
struct Level {
  uint32_t at;
  uint32_t count(GuestContext& ctx) const { return ctx.read32(at); }
  uint32_t entry(uint32_t i) const { return at + 4 + 4 * i; }
  // False when the level is full.
  bool append(GuestContext& ctx, uint8_t x, uint8_t y, uint16_t moves) const {
    const uint32_t n = count(ctx);
    if (n >= kLevelEntries) return false;
    ctx.write8(entry(n), x);
    ctx.write8(entry(n) + 1, y);
    ctx.write16(entry(n) + 2, moves);
    ctx.write32(at, n + 1);
    return true;
  }
};

}  // namespace

GUEST_BODY(MarkReachableCells)(GuestContext& ctx, uint32_t unit, int32_t allow_friendly, uint32_t flag_out,
                               uint32_t /*unused*/) {
  const uint32_t type = unit_type_of(ctx, unit);
  const uint8_t movement = ctx.read8(type + kTypeMovement);
  if (movement == kMovementFixed || movement == kMovementFixed2) return 1;

  ctx.write32(flag_out, 1);
  const uint8_t start_x = ctx.read8(unit + kUnitCellX);
  const uint8_t start_y = ctx.read8(unit + kUnitCellY);
  const uint8_t moves = ctx.read8(unit + kUnitMovesLeft);
  const uint8_t move_value = GetUnitMoveRange(ctx, unit);
  const uint32_t start = GetMapCell(ctx, start_x, start_y);
  // The game fetches the start cell untested; a unit record naming a cell
  // off the map (a damaged saved game) would have it write through null.
  if (start == 0) {
    debug_log(ctx, "reach: no cell under the unit", start_x, start_y);
    return 0;
  }
  const uint16_t start_occupant = ctx.read16(start + kCellOccupantId);
  ctx.write8(start + kCellReachMark, moves);
  ctx.write8(start + kCellClass, kCellReached);

  GuestFrame frame(ctx);
  Level current{frame.alloc(kLevelBytes)};
  Level next{frame.alloc(kLevelBytes)};
  const uint32_t neighbour_x = frame.alloc(4);
  const uint32_t neighbour_y = frame.alloc(4);
  ctx.write32(current.at, 0);
  current.append(ctx, start_x, start_y, moves);

  if (ctx.read8(start + kCellDecorKind) == kDecorShields) {
    ctx.write32(flag_out, 0);
    return 1;
  }

  const uint8_t owner = ctx.read8(unit + kUnitOwner);
  const bool multi_cell = ctx.read8(type + kTypeMultiCell) == kMultiCell;
  int32_t levels = 0;
  while (moves != 0) {
    ctx.write32(next.at, 0);
    for (uint32_t i = 0; i < current.count(ctx); ++i) {
      const uint8_t x = ctx.read8(current.entry(i));
      const uint8_t y = ctx.read8(current.entry(i) + 1);
      const uint16_t left = ctx.read16(current.entry(i) + 2);
      const uint32_t here = GetMapCell(ctx, x, y);
      // Entries are cells found on the map, so this holds unless the map
      // changed under the flood; the heights would be read through null.
      if (here == 0) {
        debug_log(ctx, "reach: no cell for a queued entry", x, y);
        return 0;
      }
      for (int32_t direction = 0; direction < kDirectionCount; ++direction) {
        uint32_t there = 0;
        bool open = false;
        if (GetNeighbourCell(ctx, direction, x, y, neighbour_x, neighbour_y, 0) == 1) {
          there = GetMapCell(ctx, ctx.read32(neighbour_x), ctx.read32(neighbour_y));
          open = there != 0 && ctx.read8(there + kCellReachMark) == 0;
        }
        if (!open) ctx.write32(flag_out, 0);

        if (open) {
          const uint16_t occupant = ctx.read16(there + kCellOccupantId);
          if (occupant == kNoUnit) {
            ctx.write32(flag_out, 0);
          } else {
            const uint32_t held_by = GetUnit(ctx, occupant);
            if (held_by == 0) {
              debug_log(ctx, "reach: no unit for an occupied cell", occupant);
              return 0;
            }
            if (ctx.read8(held_by + kUnitDisplayState) == kDisplayHidden) {
              ctx.write32(flag_out, 0);
            } else {
              if (allow_friendly == 0) open = false;
              if (ctx.read8(held_by + kUnitOwner) == owner)
                ctx.write32(flag_out, 1);
              else
                open = false;
              // A unit always crosses the cells it covers itself.
              if (ctx.read32(flag_out) != 0 && occupant == start_occupant) {
                ctx.write32(flag_out, 0);
                open = true;
              }
            }
          }
        }

        // Asked for every direction; a closed one keeps the position last written.
        if (multi_cell &&
            AreUnitCellsFree(ctx, ctx.read_i32(neighbour_x), ctx.read_i32(neighbour_y), start_occupant) == 0)
          open = false;

        if (!open) continue;
        const uint8_t decor = ctx.read8(there + kCellDecorKind);
        if (decor == kDecorBlocksAll) continue;
        if (decor == kDecorBlocksOwned && owner != kNoOwner) continue;

        uint8_t cost = terrain_cost(ctx, there);
        if (ctx.read8(there + kCellTerrainIndex) == kTerrainLinked &&
            ctx.read8(here + kCellTerrainIndex) == kTerrainLinked) {
          cost = static_cast<uint8_t>(cost + move_value - 1);
        } else if (cost != kImpassable && heights_too_far_apart(ctx, there, here)) {
          cost = kImpassable;
        }
        if (left <= cost || cost == kImpassable) continue;

        const auto remaining = static_cast<uint8_t>(left - cost - 1);
        ctx.write8(there + kCellReachMark, remaining);
        ctx.write8(there + kCellClass, kCellReached);
        if (!next.append(ctx, static_cast<uint8_t>(ctx.read32(neighbour_x)),
                         static_cast<uint8_t>(ctx.read32(neighbour_y)), remaining)) {
          debug_log(ctx, "reach: a level holds too many cells");
          return 0;
        }
      }
    }
    std::swap(current, next);
    if (current.count(ctx) == 0) break;
    if (++levels >= moves) break;
  }

  if ((ctx.read8(unit + kUnitSpecialFlag) == 1 || movement == kMovementSpecial) &&
      static_cast<int32_t>(GetUnitSpecialCode(ctx, unit)) > 0)
    MarkSpecialRangeCells(ctx, unit, 0);
  return 1;
}

GUEST_BODY(MarkSpecialRangeCells)(GuestContext& ctx, uint32_t unit, uint32_t /*unused*/) {
  const auto range = static_cast<int32_t>(GetUnitSpecialCode(ctx, unit));
  if (range == 0) return 0;
  const int32_t unit_x = ctx.read8(unit + kUnitCellX);
  const int32_t unit_y = ctx.read8(unit + kUnitCellY);
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    if (ctx.read16(cell + kCellOccupantId) != kNoUnit) continue;
    const uint8_t terrain = ctx.read8(cell + kCellTerrainIndex);
    if (terrain != 0 && terrain != 1 && terrain != kTerrainLinked) continue;
    if (ctx.read8(cell + kCellClass) != kCellPlain) continue;
    const uint8_t marker = ctx.read8(cell + kCellMarker);
    if (marker >= kFeatureMarkerFirst && marker <= kFeatureMarkerLast) continue;
    const uint8_t decor = ctx.read8(cell + kCellDecorKind);
    if (decor == kDecorBlocksAll || decor == kDecorBlocksOwned) continue;
    if (Distance(ctx, unit_x, unit_y, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY)) > range) continue;
    ctx.write8(cell + kCellClass, kCellSpecialRange);
  }
  return 1;
}

GUEST_BODY(FindRouteTo)(GuestContext& ctx, int32_t unit_x, int32_t unit_y, int32_t dest_x, int32_t dest_y,
                        uint32_t other_units_out, uint32_t steps_out) {
  ctx.write32(other_units_out, 0);
  ctx.write32(steps_out, 0);
  const uint32_t destination = GetMapCell(ctx, dest_x, dest_y);
  if (destination == 0) {
    debug_log(ctx, "route: no destination cell", dest_x, dest_y);
    return 0;
  }
  ctx.write8(destination + kCellClass, kCellRoute);

  GuestFrame frame(ctx);
  const uint32_t neighbour_x = frame.alloc(4);
  const uint32_t neighbour_y = frame.alloc(4);
  int32_t x = dest_x;
  int32_t y = dest_y;
  int32_t budget = kRouteBudget;
  while (x != unit_x || y != unit_y) {
    if (budget == 0) return 0;
    const uint32_t here = GetMapCell(ctx, x, y);
    if (here == 0) {
      debug_log(ctx, "route: no cell on the way", x, y);
      return 0;
    }
    auto best_weight = static_cast<uint16_t>(kRouteWeightUnit * ctx.read8(here + kCellReachMark));
    int32_t best = -1;
    int32_t best_x = 0, best_y = 0;
    uint32_t best_cell = 0;
    for (int32_t direction = 0; direction < kDirectionCount; ++direction) {
      if (GetNeighbourCell(ctx, direction, x, y, neighbour_x, neighbour_y, 1) == 0) continue;
      const int32_t nx = ctx.read_i32(neighbour_x);
      const int32_t ny = ctx.read_i32(neighbour_y);
      const uint32_t there = GetMapCell(ctx, nx, ny);
      if (there == 0) {
        debug_log(ctx, "route: no cell for a neighbour", nx, ny);
        return 0;
      }
      if (heights_too_far_apart(ctx, there, here)) continue;
      const bool diagonal = direction >= 4;
      // Both cells beside a diagonal step must be free of every unit.
      if (diagonal && IsDiagonalStepFree(ctx, direction, x, y, kNoUnitId) == 0) continue;
      const uint8_t mark = ctx.read8(there + kCellReachMark);
      uint16_t weight = static_cast<uint16_t>(kRouteWeightUnit * mark);
      if (diagonal && mark != 0) weight = static_cast<uint16_t>(weight - 1);
      if (weight >= best_weight) {  // among equal weights the later direction wins
        best_weight = weight;
        best = direction;
        best_x = nx;
        best_y = ny;
        best_cell = there;
      }
    }
    if (best < 0) {
      debug_log(ctx, "route: no neighbour leads on", x, y);
      return 0;
    }

    x = best_x;
    y = best_y;
    const uint32_t step = best_cell;
    ctx.write32(steps_out, ctx.read32(steps_out) + 1);
    ctx.write8(step + kCellClass, kCellRoute);
    const uint16_t occupant = ctx.read16(step + kCellOccupantId);
    if (occupant != kNoUnit) {
      const uint32_t unit_cell = GetMapCell(ctx, unit_x, unit_y);
      // A unit position off the map (the callers pass it on from orders and
      // peers) would have its occupant read through null.
      if (unit_cell == 0) {
        debug_log(ctx, "route: no cell under the unit", unit_x, unit_y);
        return 0;
      }
      if (occupant != ctx.read16(unit_cell + kCellOccupantId))
        ctx.write32(other_units_out, ctx.read32(other_units_out) + 1);
    }
    --budget;
  }

  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    if (ctx.read8(cell + kCellClass) == kCellRoute) continue;
    ctx.write8(cell + kCellClass, kCellPlain);
    ctx.write8(cell + kCellReachMark, 0);
  }
  return 1;
}

}  // namespace game::exe
