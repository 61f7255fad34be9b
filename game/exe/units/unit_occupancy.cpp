#include "exe/units/unit_occupancy.h"

#include "exe/map/map.h"
#include "exe/scenes/scene_tables.h"
#include "exe/units/unit_helpers.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// The eight cells around a multi-cell unit's centre, in the order they are
// written.
constexpr int8_t kBlockSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

uint16_t occupant(GuestContext& ctx, uint32_t cell) { return ctx.read16(cell + kCellOccupantId); }

}  // namespace

GUEST_BODY(SetUnitCells)(GuestContext& ctx, uint32_t id, uint32_t value, uint32_t cell) {
  const uint32_t unit_id = id & 0xFFFF;
  if (unit_id == kNoUnitId) {
    debug_log(ctx, "SetUnitCells: no unit", 0);
    return 0;
  }
  // GetUnit answers null for a slot not in use, and the game would then read
  // the unit's cell and type through null; a unit off the map has no cell.
  if (cell == 0) {
    const uint32_t unit = GetUnit(ctx, unit_id);
    if (unit == 0) return 0;
    cell = GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
    if (cell == 0) return 0;
  }
  const uint32_t unit = GetUnit(ctx, unit_id);
  // A slot not in use: its type would be read through null, as above.
  if (unit == 0) return 0;
  const uint16_t word = static_cast<uint16_t>(value);

  const uint8_t flag = ctx.read8(unit_type_of(ctx, unit) + kTypeMultiCell);
  if (flag == kSingleCell) {
    ctx.write16(cell + kCellOccupantId, word);
    return 1;
  }
  if (flag != kMultiCell) {
    debug_log(ctx, "SetUnitCells: bad multi-cell flag", flag);
    return 0;
  }
  // Positions are bytes: a step off the low edge wraps to 255, which no map has.
  const uint8_t x = ctx.read8(cell + kCellGridX);
  const uint8_t y = ctx.read8(cell + kCellGridY);
  for (const auto& step : kBlockSteps) {
    const uint32_t around = GetMapCell(ctx, static_cast<uint8_t>(x + step[0]), static_cast<uint8_t>(y + step[1]));
    if (around != 0) ctx.write16(around + kCellOccupantId, word);
  }
  ctx.write16(cell + kCellOccupantId, word);
  return 1;
}

GUEST_BODY(MoveUnitToCell)(GuestContext& ctx, uint32_t from_x, uint32_t from_y, uint32_t to_x, uint32_t to_y) {
  const uint32_t source = GetMapCell(ctx, from_x, from_y);
  if (source == 0) {
    debug_log(ctx, "MoveUnitToCell: no source cell", 0);
    return 0;
  }
  const uint16_t id = occupant(ctx, source);
  if (id == kNoUnit) {
    debug_log(ctx, "MoveUnitToCell: no unit on the source cell", 0);
    return 0;
  }
  const uint32_t target = GetMapCell(ctx, to_x, to_y);
  if (target == 0) {
    debug_log(ctx, "MoveUnitToCell: no target cell", 0);
    return 0;
  }
  if (occupant(ctx, target) != kNoUnit) {
    debug_log(ctx, "MoveUnitToCell: target cell taken", 0);
    return 0;
  }
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, "MoveUnitToCell: no unit record", id);
    return 0;
  }
  if (SetUnitCells(ctx, id, kNoUnitId, source) == 0) {
    debug_log(ctx, "MoveUnitToCell: cells not cleared", id);
    return 0;
  }
  ctx.write8(unit + kUnitCellX, ctx.read8(target + kCellGridX));
  ctx.write8(unit + kUnitCellY, ctx.read8(target + kCellGridY));
  if (SetUnitCells(ctx, id, id, target) == 0) {
    debug_log(ctx, "MoveUnitToCell: cells not written", id);
    return 0;
  }
  const uint32_t object = GetCellObject(ctx, ctx.read16(target + kCellGroundObjectId));
  if (object == 0) {
    debug_log(ctx, "MoveUnitToCell: no ground object", id);
    return 0;
  }
  SetInstancePosition(ctx, ctx.read8(unit + kUnitInstance), ctx.read_i32(object + kCellObjectX),
                      ctx.read_i32(object + kCellObjectY), ctx.read_i32(object + kCellObjectZ) + kUnitInstanceLift);

  GuestFrame frame(ctx);
  const uint32_t saw_unit = frame.alloc(4);
  if (UpdateUnitSight(ctx, unit, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY), saw_unit) == 0) {
    debug_log(ctx, "MoveUnitToCell: sight not updated", id);
    return 0;
  }
  return 1;
}

GUEST_BODY(AreUnitCellsFree)(GuestContext& ctx, int32_t x, int32_t y, uint32_t id) {
  const uint32_t centre = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  // Callers pass a centre on the map; off it there is no height for the
  // neighbours to match, and the answer is that the unit does not fit.
  if (centre == 0) return 0;
  const int32_t height = ctx.read_i32(centre + kCellGroundHeight);
  const uint16_t own = static_cast<uint16_t>(id);

  GuestFrame frame(ctx);
  const uint32_t nx = frame.alloc(4);
  const uint32_t ny = frame.alloc(4);
  for (int32_t direction = 0; direction < kDirectionCount; ++direction) {
    if (GetNeighbourCell(ctx, direction, x, y, nx, ny, 1) == 0) return 0;
    const uint32_t cell = GetMapCell(ctx, ctx.read32(nx), ctx.read32(ny));
    // A neighbour on the map always has its cell; should one not, its
    // fields would be read from guest address 0: it fails the test.
    if (cell == 0) return 0;
    const uint16_t occupant_id = occupant(ctx, cell);
    if (occupant_id != kNoUnit && occupant_id != own) return 0;
    if (ctx.read8(cell + kCellTerrainIndex) > 1) return 0;
    if (ctx.read_i32(cell + kCellGroundHeight) != height) return 0;
    if (ctx.read8(cell + kCellDecorKind) == kDecorBlocksAll) return 0;
  }
  return 1;
}

GUEST_BODY(FindNeighbourCellOfKind2)(GuestContext& ctx, int32_t x, int32_t y, uint32_t out_x, uint32_t out_y) {
  GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));  // asked, not used

  GuestFrame frame(ctx);
  const uint32_t nx = frame.alloc(4);
  const uint32_t ny = frame.alloc(4);
  for (int32_t direction = 0; direction < kDirectionCount; ++direction) {
    if (GetNeighbourCell(ctx, direction, x, y, nx, ny, 1) == 0) continue;
    const uint32_t cell = GetMapCell(ctx, ctx.read32(nx), ctx.read32(ny));
    // A neighbour on the map always has its cell; should one not, its kind
    // would be read at guest address 16: it is taken as no kind-2 cell.
    if (cell == 0 || ctx.read8(cell + kCellDecorKind) != kDecorBlocksOwned) continue;
    ctx.write8(out_x, static_cast<uint8_t>(ctx.read32(nx)));
    ctx.write8(out_y, static_cast<uint8_t>(ctx.read32(ny)));
    return 1;
  }
  return 0;
}

GUEST_BODY(IsCellOfKind2)(GuestContext& ctx, uint32_t, uint32_t x, uint32_t y) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    debug_log(ctx, "IsCellOfKind2: no cell", 0);
    return 0;
  }
  return ctx.read8(cell + kCellDecorKind) == kDecorBlocksOwned ? 1 : 0;
}

}  // namespace game::exe
