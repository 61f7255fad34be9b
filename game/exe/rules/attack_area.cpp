// The attack area: which cells a class's attack pattern touches, marked in
// the cells' class bytes for the attack resolution.
#include "exe/map/map.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr int32_t kAnyHeight = -1;
constexpr int32_t kScatterCells = 18;
constexpr uint8_t kOwnerNotNeighbour = 252;  // pattern 5 passes these over
constexpr uint8_t kArcClassFirst = 30;       // pattern 13's cells
constexpr uint8_t kArcClassLast = 34;
constexpr int32_t kGroundInWay = 255;

struct Offset {
  int32_t dx, dy;
};
constexpr Offset kRingOrder[8] = {{-1, 0}, {-1, -1}, {-1, 1}, {1, 0}, {1, -1}, {1, 1}, {0, 1}, {0, -1}};
constexpr Offset kRingOrder8[8] = {{-1, 0}, {-1, -1}, {-1, 1}, {0, -1}, {1, -1}, {1, 1}, {1, 0}, {0, 1}};

struct Area {
  GuestContext& ctx;
  int32_t tx, ty, ax, ay;
  uint32_t facing;
  int32_t target_z, attacker_z;

  void mark(int32_t x, int32_t y, int32_t z, uint8_t code) { MarkCellNearHeight(ctx, x, y, z, code); }
  void mark_ring(const Offset (&order)[8], uint8_t code) {
    for (const Offset& o : order) mark(tx + o.dx, ty + o.dy, target_z, code);
  }
  // The cell lies in the attacker's facing or one of the directions beside it.
  bool in_arc(uint32_t cell) {
    const uint32_t d = GetDirectionTo(ctx, ax, ay, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY));
    return facing == d || facing == MapDirectionA(ctx, d) || facing == MapDirectionB(ctx, d);
  }
  int32_t distance_to_target(uint32_t cell) {
    return Distance(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY), tx, ty);
  }
};

bool holds_unit(GuestContext& ctx, uint32_t cell) { return ctx.read16(cell + kCellOccupantId) != kNoUnit; }
// Calls `visit` for every cell in array order while it answers true; false
// when a visit answered false.
template <typename F>
bool each_cell(GuestContext& ctx, F&& visit) {
  const uint32_t base = GetMapCellBase(ctx);
  const int32_t count = GetMapCellCount(ctx);
  for (int32_t i = 0; i < count; ++i)
    if (!visit(base + kMapCellSize * static_cast<uint32_t>(i))) return false;
  return true;
}

// Patterns 4 and 5: the neighbour cells of the attacker that hold a unit.
// false when a neighbour's cell or unit is missing.
bool mark_units_around_attacker(Area& area, bool own_cell_of_multi_cell, GuestFrame& frame) {
  GuestContext& ctx = area.ctx;
  const uint32_t nx_at = frame.alloc(4), ny_at = frame.alloc(4);
  for (int32_t d = 0; d < 8; ++d) {
    if (GetNeighbourCell(ctx, d, area.ax, area.ay, nx_at, ny_at, 1) == 0) continue;
    const int32_t nx = ctx.read_i32(nx_at), ny = ctx.read_i32(ny_at);
    const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
    if (cell == 0) return false;
    if (!holds_unit(ctx, cell)) continue;
    const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
    if (unit == 0) return false;
    if (own_cell_of_multi_cell) {
      if (ctx.read8(unit_type_of(ctx, unit) + kTypeMultiCell) == 1)
        area.mark(ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY), area.attacker_z, kMarkSecondary);
      else
        area.mark(nx, ny, area.attacker_z, kMarkSecondary);
    } else if (ctx.read8(unit + kUnitOwner) != kOwnerNotNeighbour) {
      area.mark(nx, ny, area.attacker_z, kMarkSecondary);
    }
  }
  return true;
}

// The cone of pattern 11; false when a cell's unit is missing.
bool mark_cone(Area& area, GuestFrame& frame) {
  GuestContext& ctx = area.ctx;
  const uint32_t grade_at = frame.alloc(4);
  // The game's grade word is a local it never sets: a first fire line that
  // fails would read whatever the stack held there. It starts clear instead,
  // as a line that found nothing in the way.
  ctx.write32(grade_at, 0);
  return each_cell(ctx, [&](uint32_t cell) {
    if (!holds_unit(ctx, cell)) return true;
    const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
    if (unit == 0) return false;
    const int32_t reach = GetUnitReach(ctx, unit);
    // The result is not looked at: a failed line leaves the last grade.
    CheckFireLines(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY),
                   ctx.read_i32(cell + kCellGroundHeight) + reach, area.ax, area.ay, area.attacker_z + reach, 1,
                   grade_at);
    if (ctx.read_i32(grade_at) == kGroundInWay || !area.in_arc(cell)) return true;
    if (area.distance_to_target(cell) <= 4)
      area.mark(ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY), area.target_z, kMarkMain);
    return true;
  });
}

// The spread of pattern 14; false when a unit is missing or out of range.
bool mark_spread(Area& area, uint32_t attacker_cell, GuestFrame& frame) {
  GuestContext& ctx = area.ctx;
  const int32_t reach = Distance(ctx, area.ax, area.ay, area.tx, area.ty);
  const int32_t radius = reach <= 2 ? 1 : reach <= 25 ? 2 : 3;
  const uint32_t chance_at = frame.alloc(4), distance_at = frame.alloc(4);
  return each_cell(ctx, [&](uint32_t cell) {
    if (area.distance_to_target(cell) > radius || !holds_unit(ctx, cell) || !area.in_arc(cell)) return true;
    const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
    const uint32_t attacker = GetUnit(ctx, ctx.read16(attacker_cell + kCellOccupantId));
    if (unit == 0 || attacker == 0) return false;
    if (CanUnitActOn(ctx, attacker, unit, ctx.read8(attacker + kUnitClassIndex), 1, 1, chance_at, distance_at) == 0)
      return false;
    const int32_t chance = ctx.read_i32(chance_at);
    if (chance >= 1 && chance < 254)
      area.mark(ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY), area.target_z, kMarkMain);
    return true;
  });
}

}  // namespace

GUEST_BODY(MarkAttackArea)(GuestContext& ctx, uint32_t unit_class, int32_t target_x, int32_t target_y,
                           int32_t attacker_x, int32_t attacker_y, uint32_t facing) {
  ResetCellClassBand80(ctx);
  const uint32_t target = GetMapCell(ctx, static_cast<uint32_t>(target_x), static_cast<uint32_t>(target_y));
  const uint32_t attacker = GetMapCell(ctx, static_cast<uint32_t>(attacker_x), static_cast<uint32_t>(attacker_y));
  if (unit_class > kLastPatternClass) return 0;
  if (target == 0 || attacker == 0) {
    // A position off the map has no ground to measure heights from.
    debug_log(ctx, "MarkAttackArea: cell off the map");
    return 0;
  }
  Area area{ctx,
            target_x,
            target_y,
            attacker_x,
            attacker_y,
            facing,
            ctx.read_i32(target + kCellGroundHeight),
            ctx.read_i32(attacker + kCellGroundHeight)};
  GuestFrame frame(ctx);

  const uint32_t pattern =
      jump_table_target(ctx, kAttackPatternTable, ctx.read8(kAttackPatternBytes + unit_class));
  switch (pattern) {
    case 0x46aa66:  // the target and its ring
      area.mark_ring(kRingOrder, kMarkSecondary);
      area.mark(target_x, target_y, area.target_z, kMarkSecondary);
      break;
    case 0x46ab0a:
      area.mark(target_x, target_y, area.target_z, kMarkSecondary);
      break;
    case 0x46ab1a:  // the final pass alone
      break;
    case 0x46abc0:
      area.mark(target_x, target_y, area.target_z, kMarkMain);
      break;
    case 0x46abd5:
    case 0x46accd:
      area.mark(attacker_x, attacker_y, area.attacker_z, kMarkMain);
      if (!mark_units_around_attacker(area, pattern == 0x46abd5, frame)) return 0;
      break;
    case 0x46ad9f:  // the scatter
      for (int32_t i = 0; i < kScatterCells; ++i) {
        const int32_t row = GameRandomInt(ctx, -2, 5);
        const int32_t column = GameRandomInt(ctx, -2, 5);
        area.mark(target_x + column, target_y + row, kAnyHeight, kMarkMain);
      }
      area.mark(target_x, target_y, kAnyHeight, kMarkSecondary);
      break;
    case 0x46ade5:
      area.mark(target_x, target_y, kAnyHeight, kMarkSecondary);
      break;
    case 0x46adf8:
      area.mark(target_x, target_y, kAnyHeight, kMarkMain);
      break;
    case 0x46ae0b:
      area.mark(target_x, target_y, area.target_z, kMarkMain);
      area.mark_ring(kRingOrder8, kMarkSecondary);
      break;
    case 0x46aebd:
      area.mark(target_x, target_y, area.target_z, kMarkTarget9);
      break;
    case 0x46aed2:  // every unit near the target
      each_cell(ctx, [&](uint32_t cell) {
        if (holds_unit(ctx, cell) && area.distance_to_target(cell) < 4)
          area.mark(ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY),
                    ctx.read_i32(cell + kCellGroundHeight), kMarkMain);
        return true;
      });
      break;
    case 0x46af38:
      if (!mark_cone(area, frame)) return 0;
      break;
    case 0x46b0c3:
      area.mark(target_x, target_y, area.target_z, kMarkTarget12);
      break;
    case 0x46b0d8:  // graded cells in the arc
      each_cell(ctx, [&](uint32_t cell) {
        const uint8_t cls = ctx.read8(cell + kCellClass);
        if (cls < kArcClassFirst || cls > kArcClassLast || !area.in_arc(cell)) return true;
        if (area.distance_to_target(cell) <= 4)
          area.mark(ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY), area.target_z, kMarkMain);
        return true;
      });
      break;
    case 0x46b1c7:
      if (!mark_spread(area, attacker, frame)) return 0;
      break;
    default: bad_jump_target(MarkAttackArea.address, pattern);
  }

  // A multi-cell unit is hit through its own cell only.
  const bool done = each_cell(ctx, [&](uint32_t cell) {
    if (!holds_unit(ctx, cell)) return true;
    const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
    if (unit == 0) return false;
    if (ctx.read8(unit + kUnitCellX) != ctx.read8(cell + kCellGridX) ||
        ctx.read8(unit + kUnitCellY) != ctx.read8(cell + kCellGridY))
      ctx.write8(cell + kCellClass, kCellPlain);
    return true;
  });
  return done ? 1 : 0;
}

}  // namespace game::exe
