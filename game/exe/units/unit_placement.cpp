// Making units on the map from a few values: whether a cell can take a unit,
// the cell at or next to a wanted position, the new record, its facing toward
// the nearest unit of another side; a record filled from its unit type; a
// unit's 3D instance; and the unit table as a block of a saved game.
#include <string>
#include <string_view>

#include "exe/common/shared_texts.h"
#include "exe/common/file_words.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/shell/files.h"
#include "exe/common/guest_text.h"
#include "exe/map/map.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scenes/scene_tables.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_helpers.h"
#include "exe/units/unit_targets.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// The type whose ownerless units carry 12 in their roster value.
constexpr uint8_t kRosterValue12Type = 24;
}  // namespace

GUEST_BODY(IsCellFreeForUnit)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t id) {
  const uint8_t cell_x = static_cast<uint8_t>(x);
  const uint8_t cell_y = static_cast<uint8_t>(y);
  if (cell_x >= static_cast<uint8_t>(GetMapWidth(ctx)) || cell_y >= static_cast<uint8_t>(GetMapHeight(ctx))) return 0;
  const uint32_t cell = GetMapCell(ctx, cell_x, cell_y);
  if (cell == 0) {
    debug_log(ctx, "free cell: no cell");
    return 0;
  }
  const uint16_t occupant = ctx.read16(cell + kCellOccupantId);
  if (occupant != kNoUnit && occupant != static_cast<uint16_t>(id)) return 0;
  if (GetCellTerrainByte1(ctx, cell) == kImpassable) return 0;
  const uint8_t decor = ctx.read8(cell + kCellDecorKind);
  if (decor == 1 || decor == 2) return 0;
  return 1;
}

GUEST_BODY(PlaceUnitNear)(GuestContext& ctx, uint32_t owner, uint32_t type, uint32_t name, uint32_t level,
                          uint32_t mark, uint32_t x, uint32_t y, uint32_t force, uint32_t id_out) {
  GuestFrame frame(ctx);
  const uint32_t record = frame.alloc(kUnitRecordSize);
  const uint32_t neighbour = frame.alloc(8);  // x, y dwords
  uint8_t cell_x = static_cast<uint8_t>(x);
  uint8_t cell_y = static_cast<uint8_t>(y);
  if (force == 0 && IsCellFreeForUnit(ctx, cell_x, cell_y, kNoUnitId) != 1) {
    bool found = false;
    for (int32_t direction = 0; direction < kDirectionCount && !found; ++direction) {
      if (GetNeighbourCell(ctx, direction, cell_x, cell_y, neighbour, neighbour + 4, 1) != 1) continue;
      const uint32_t nx = ctx.read32(neighbour);
      const uint32_t ny = ctx.read32(neighbour + 4);
      if (IsCellFreeForUnit(ctx, nx, ny, kNoUnitId) != 1) continue;
      cell_x = static_cast<uint8_t>(nx);
      cell_y = static_cast<uint8_t>(ny);
      found = true;
    }
    if (!found) return 0;
  }
  const uint32_t cell = GetMapCell(ctx, cell_x, cell_y);
  if (cell == 0) {
    debug_log(ctx, "place near: no cell");
    return 0;
  }

  const auto type_index = static_cast<uint8_t>(type);
  const uint32_t type_record = unit_type_record(type_index);
  guest_fill(ctx, record, 0, kUnitRecordSize);
  ctx.write8(record + kUnitTypeIndex, type_index);
  const uint32_t source_name = guest_texts_equal(ctx, name, texts::kEmptyText) ? type_record + kTypeDisplayName : name;
  copy_guest_text(ctx, record + kUnitName, source_name, kUnitNameSize);
  ctx.write8(record + kUnitOwner, static_cast<uint8_t>(owner));
  const auto strength = static_cast<uint8_t>(12 * static_cast<uint8_t>(level));
  ctx.write8(record + kUnitStrength, strength);
  ctx.write8(record + kUnitSecondStrength, strength);
  const uint8_t unit_class = ctx.read8(type_record + kTypeClassIndex);
  ctx.write8(record + kUnitClassIndex, unit_class);
  ctx.write8(record + kUnitClassValue, ctx.read8(unit_class_record(unit_class) + kClassRequirementKind));
  ctx.write8(record + kUnitRosterMark, static_cast<uint8_t>(mark));
  ComputeUnitPanelValues(ctx, record);
  ctx.write8(record + kUnitMovesLeft, 0);
  ctx.write8(record + kUnitKind, 0);
  ctx.write8(record + kUnitSavedKind, 0);
  ctx.write8(record + kUnitOrderCode, 0);
  ctx.write8(record + kUnitFacing, 0);
  ctx.write8(record + kUnitCounter83, 0);
  if (static_cast<uint8_t>(owner) == kNoOwner)
    ctx.write8(record + kUnitRosterValue, type_index == kRosterValue12Type ? 12 : draw_roster_value(ctx));
  ctx.write8(record + kUnitRosterValue2, 5);

  // With force set the cell may hold a unit already: nothing is placed then,
  // and the caller gets no id rather than the 0 of that refusal.
  if (ctx.read16(cell + kCellOccupantId) != kNoUnit) {
    debug_log(ctx, "place near: cell taken");
    ctx.write32(id_out, 0xffffffffu);
    return 0;
  }
  const int32_t id = PlaceUnit(ctx, record, cell, -1);
  ctx.write32(id_out, static_cast<uint32_t>(id));
  if (id == -1) return 0;

  uint32_t direction = FindNearestUnitDirection(ctx, cell_x, cell_y, kNearestShownEnemy);
  if (direction == kNoDirection) direction = FindNearestUnitDirection(ctx, cell_x, cell_y, kNearestEnemy);
  if (direction != kNoDirection) SetUnitFacing(ctx, cell_x, cell_y, direction);
  return 1;
}

GUEST_BODY(InitUnitFromType)(GuestContext& ctx, uint32_t unit, uint32_t type) {
  const auto type_index = static_cast<uint8_t>(type);
  const uint32_t type_record = unit_type_record(type_index);
  copy_guest_text(ctx, unit + kUnitName, type_record + kTypeDisplayName, kUnitNameSize);
  ctx.write8(unit + kUnitTypeIndex, type_index);
  ctx.write8(unit + kUnitStateCode, static_cast<uint8_t>(GetUnitStateCode(ctx, unit)));
  ctx.write8(unit + kUnitStateCode2, static_cast<uint8_t>(GetUnitStateCode2(ctx, unit)));
  ctx.write8(unit + kUnitClassIndex, ctx.read8(type_record + kTypeClassIndex));
  ctx.write8(unit + kUnitInUse, ctx.read8(type_record + kTypeHitPoints));
  if (SetInstanceModel(ctx, ctx.read8(unit + kUnitInstance), type_record + kTypeModelName) == 0) {
    debug_log(ctx, "unit from type: model not set");
    return 0;
  }
  return 1;
}

GUEST_BODY(CreateUnitInstance)(GuestContext& ctx, uint32_t unit) {
  const uint32_t cell = GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
  if (cell == 0) {
    debug_log(ctx, "unit instance: no cell");
    return 0;
  }
  const uint32_t ground = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
  if (ground == 0) {
    debug_log(ctx, "unit instance: no ground object");
    return 0;
  }
  const int32_t angle = DirectionToAngle(ctx, ctx.read8(unit + kUnitFacing));
  const int32_t instance = CreateInstance(ctx, unit, ctx.read_i32(ground + kCellObjectX), ctx.read_i32(ground + kCellObjectY),
                                          ctx.read_i32(ground + kCellObjectZ), 0, 0, angle, 1);
  if (instance == -1) {
    debug_log(ctx, "unit instance: not created");
    return 0;
  }
  ctx.write8(unit + kUnitInstance, static_cast<uint8_t>(instance));
  return 1;
}

int32_t CheckUnitTable(GuestContext& ctx, std::string_view units, std::string_view cells, uint32_t row_length,
                       int32_t ground_objects) {
  // A short table would be read past its end, and a map without rows has no
  // cell for any unit.
  if (units.size() < kUnitTableBytes || row_length == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t model = frame.alloc(kTypeModelNameSize);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const std::string_view unit = units.substr(kUnitRecordSize * id, kUnitRecordSize);
    // A free slot gets no instance when the game is loaded.
    if (unit[kUnitInUse] == 0) continue;
    // As CreateUnitInstance finds them: the cell, its ground object, the model.
    const uint32_t x = static_cast<uint8_t>(unit[kUnitCellX]), y = static_cast<uint8_t>(unit[kUnitCellY]);
    const size_t cell = (size_t{y} * row_length + x) * kMapCellSize;
    if (x >= row_length || cell + kMapCellSize > cells.size()) {
      debug_log(ctx, "check: unit off the map", id);
      return 0;
    }
    const uint32_t ground = file_word16(cells, cell + kCellGroundObjectId);
    if (static_cast<int32_t>(ground) > ground_objects) {
      debug_log(ctx, "check: unit on a cell without its ground object", id);
      return 0;
    }
    // Every rule, page and turn reads the unit's type and class records by
    // these bytes; one past its table would read other data as the unit's
    // rules for as long as the game runs.
    const uint8_t type = static_cast<uint8_t>(unit[kUnitTypeIndex]);
    if (type >= kUnitTypeCount || static_cast<uint8_t>(unit[kUnitClassIndex]) >= kUnitClassCount) {
      debug_log(ctx, "check: unit of a type or class past its table", id);
      return 0;
    }
    // Read within the type's 13-byte field, which holds the name and its
    // terminator: the bound never cuts it.
    copy_guest_text(ctx, model, unit_type_record(type) + kTypeModelName,
                    kTypeModelNameSize);
    if (FindEngineResource(ctx, model) == -1) {
      debug_log(ctx, "check: unit of a model the engine lacks", id);
      return 0;
    }
  }
  return 1;
}

GUEST_BODY(SaveUnitTable)(GuestContext& ctx, uint32_t file) {
  const uint32_t base = ctx.read32(kUnitTableBase);
  // Without a table the game would write 18,200 bytes from address 0 into
  // the saved game, which no load could use.
  if (base == 0) {
    debug_log(ctx, "save unit table: no table");
    return 0;
  }
  if (FileWrite(ctx, file, base, kUnitTableBytes) == 0) {
    debug_log(ctx, "save unit table: write failed");
    return 0;
  }
  return 1;
}

GUEST_BODY(LoadUnitTable)(GuestContext& ctx, uint32_t file) {
  if (CreateUnitTable(ctx) == 0) {
    debug_log(ctx, "load unit table: no table");
    return 0;
  }
  if (FileRead(ctx, file, ctx.read32(kUnitTableBase), kUnitTableBytes) == 0) {
    debug_log(ctx, "load unit table: read failed");
    return 0;
  }
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    if (ctx.read8(unit + kUnitInUse) != 0) ClearUnitModelSlot(ctx, unit);
  }
  RestoreOrderCounters(ctx);
  return 1;
}

}  // namespace game::exe
