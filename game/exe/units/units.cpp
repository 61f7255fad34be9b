// The unit table: creating and freeing it, placing a unit into a slot and
// onto the map, taking it off again, and the id-to-record accessor.
#include "exe/units/units.h"

#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_sounds.h"

namespace game::exe {

namespace {

// Field sizes of the name texts of the two start-up tables. The cleared text
// comes from the game's image, so the copy stops at its field: a longer one
// would run into the next fields and records.
constexpr uint32_t kOrderNameSize = 31;  // +2 .. +32

// The lowest free slot, or -1.
int32_t first_free_slot(GuestContext& ctx) {
  for (int32_t slot = 0; slot < kUnitSlotCount; ++slot)
    if (ctx.read8(unit_record(ctx, static_cast<uint32_t>(slot)) + kUnitInUse) == 0) return slot;
  return -1;
}

}  // namespace

GUEST_BODY(CreateUnitTable)(GuestContext& ctx) {
  if (AllocMemBlock(ctx, kUnitTableBlock, kUnitTableBytes, kUnitTableBlockName) == 0) {
    debug_log(ctx, "unit table: no memory block");
    return 0;
  }
  // A new table starts without a unit sound.
  ctx.write32(kUnitSoundSlot, static_cast<uint32_t>(kNoUnitSound));
  for (uint32_t word = 1; word <= 4; ++word) ctx.write32(kUnitSoundSlot + 4 * word, 0);
  const uint32_t base = ctx.read32(memory_block_entry(ctx.read_i32(kUnitTableBlock)) + kBlockData);
  ctx.write32(kUnitTableBase, base);
  guest_fill(ctx, base, 0, kUnitTableBytes);
  return 1;
}

GUEST_BODY(FreeUnitTable)(GuestContext& ctx) {
  if (FreeMemBlock(ctx, ctx.read_i32(kUnitTableBlock)) == 0) debug_log(ctx, "unit table: free failed");
  ctx.write32(kUnitTableBase, 0);
  if (ReleaseUnitSound(ctx) == 0) debug_log(ctx, "unit table: unit sound not released");
  return 1;
}

GUEST_BODY(PlaceUnit)(GuestContext& ctx, uint32_t source, uint32_t cell, int32_t slot) {
  if (ctx.read16(cell + kCellOccupantId) != kNoUnit) return 0;
  const uint8_t cell_x = ctx.read8(cell + kCellGridX);
  const uint8_t cell_y = ctx.read8(cell + kCellGridY);
  const uint32_t type = unit_type_of(ctx, source);
  if (ctx.read8(type + kTypeMultiCell) == 1 && AreUnitCellsFree(ctx, cell_x, cell_y, kNoUnitId) == 0) {
    debug_log(ctx, "place unit: cells taken");
    return -1;
  }
  if (slot < 0) {
    slot = first_free_slot(ctx);
    if (slot < 0) return -1;
  } else if (slot >= kUnitSlotCount ||
             ctx.read8(unit_record(ctx, static_cast<uint32_t>(slot)) + kUnitInUse) != 0) {
    // A given slot must be a free one of the table: anything else would
    // write past the table or over a unit standing on the map.
    debug_log(ctx, "place unit: bad slot");
    return -1;
  }
  ctx.write8(source + kUnitId, static_cast<uint8_t>(slot));
  ctx.write8(source + kUnitCellX, cell_x);
  ctx.write8(source + kUnitCellY, cell_y);
  ctx.write8(source + kUnitTurnStartX, cell_x);
  ctx.write8(source + kUnitTurnStartY, cell_y);
  ctx.write8(source + kUnitModelSlotIndex, 0);
  if (ReleaseAllUnitModels(ctx) == 0) {
    debug_log(ctx, "place unit: model slots not reset");
    return 0;
  }
  const auto id = static_cast<uint32_t>(slot);
  guest_copy(ctx, unit_record(ctx, id), source, kUnitRecordSize);
  if (SetUnitCells(ctx, id, id, cell) == 0) {
    debug_log(ctx, "place unit: cells not set");
    return 0;
  }
  RebuildUnitInstances(ctx);
  return slot;
}

GUEST_BODY(RemoveUnit)(GuestContext& ctx, uint32_t x, uint32_t y) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    debug_log(ctx, "remove unit: no cell");
    return 0;
  }
  const uint32_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoUnitId) {
    debug_log(ctx, "remove unit: no unit on the cell");
    return 0;
  }
  const uint32_t unit = unit_record(ctx, id);
  // A roster unit lost after the deployment round counts against its owner.
  // Only players 0..3 have a statistics record: for an ownerless unit (0xFF)
  // the record's address would lie far past the four, and the byte raised
  // there would be some other data of the game.
  const uint8_t owner = ctx.read8(unit + kUnitOwner);
  if (ctx.read8(unit + kUnitRosterMark) >= 2 && GetTurnCounter(ctx) != 0 && owner < kPlayerCount) {
    const uint32_t losses = GetPlayerStatsRecord(ctx, owner) + kStatsLossCount;
    ctx.write8(losses, static_cast<uint8_t>(ctx.read8(losses) + 1));
  }
  if (RemoveUnitInstance(ctx, unit) == 0) {
    debug_log(ctx, "remove unit: instance not removed");
    return 0;
  }
  if (SetUnitCells(ctx, id, kNoUnitId, 0) == 0) {
    debug_log(ctx, "remove unit: cells not cleared");
    return 0;
  }
  ctx.write8(unit + kUnitInUse, 0);
  return 1;
}

GUEST_BODY(GetUnitTableBase)(GuestContext& ctx) { return ctx.read32(kUnitTableBase); }

GUEST_BODY(GetUnit)(GuestContext& ctx, uint32_t id) {
  if (id == kNoUnitId) {
    debug_log(ctx, "get unit: no unit");
    return 0;
  }
  if (id >= static_cast<uint32_t>(kUnitSlotCount)) {
    debug_log(ctx, "get unit: id out of range");
    return 0;
  }
  // Between missions there is no table; the game would read the in-use
  // byte at 91 x id above address 0.
  if (ctx.read32(kUnitTableBase) == 0) {
    debug_log(ctx, "get unit: no table");
    return 0;
  }
  const uint32_t unit = unit_record(ctx, id);
  if (ctx.read8(unit + kUnitInUse) == 0) {
    debug_log(ctx, "get unit: slot not in use");
    return 0;
  }
  return unit;
}

GUEST_BODY(SetUnitModelSlot)(GuestContext& ctx, uint32_t unit, uint32_t slot) {
  ctx.write8(unit + kUnitModelSlotIndex, static_cast<uint8_t>(slot));
}

GUEST_BODY(ClearUnitModelSlot)(GuestContext& ctx, uint32_t unit) {
  ctx.write8(unit + kUnitModelSlotIndex, 0);
  return unit;
}

GUEST_BODY(GetUnitModelSlot)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0) {
    debug_log(ctx, "model slot: no unit");
    return 0;
  }
  return ctx.read8(unit + kUnitModelSlotIndex);
}

// The empty text always fits: the names take the bounded copy the
// definitions give them.
GUEST_BODY(ResetOrderRecords)(GuestContext& ctx) {
  for (int32_t n = 0; n < kOrderRecordCount; ++n) {
    const uint32_t record = kOrderRecordTable + kOrderRecordSize * static_cast<uint32_t>(n);
    ctx.write8(record + kOrderDefined, 0);
    copy_guest_text(ctx, record + kOrderName, texts::kEmptyText, kOrderNameSize);
  }
}

GUEST_BODY(ResetUnitClassTable)(GuestContext& ctx) {
  for (int32_t n = 0; n < kUnitClassCount; ++n) {
    const uint32_t record = unit_class_record(static_cast<uint32_t>(n));
    ctx.write8(record + kClassDefined, 0);
    copy_guest_text(ctx, record + kClassName, texts::kEmptyText, kClassNameSize);
  }
}

}  // namespace game::exe
