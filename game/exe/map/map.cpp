#include "exe/map/map.h"

#include <string_view>

#include "exe/common/file_words.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scenes/scene_tables.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr uint16_t kNoCellObject = 0xffff;

// A fresh block holds whatever malloc left there; the fields InitMapCells does
// not write get defined values, so that no pass reads a stray height or
// removes a decoration record through a stray feature link.
void clear_unbuilt_fields(GuestContext& ctx) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    ctx.write32(cell + kCellGroundHeight, 0);
    ctx.write8(cell + kCellFeatureIndex, kNoLink);
    ctx.write16(cell + kCellSpare, 0);
  }
}

// The block has room for 42 x 42 cells; a size the mission record gives beyond
// that, or a negative side, would put cells outside it.
bool size_fits_block(int32_t width, int32_t height) {
  return width >= 0 && height >= 0 && int64_t{width} * height <= kMapMaxCells;
}

}  // namespace

GUEST_BODY(CreateMap)(GuestContext& ctx) {
  // The record's first map word is the number of rows, the second the
  // number of cells in a row.
  const int32_t height = GetMissionMapWidth(ctx);
  const int32_t width = GetMissionMapHeight(ctx);
  if (!size_fits_block(width, height)) {
    debug_log(ctx, "map size does not fit the cell block", width, height);
    // Refused as an empty map rather than keeping the refused size as a
    // failed allocation does: every pass over the cells walks the size
    // globals, and that size would take them past the end of the block.
    ctx.write32(kMapHeight, 0);
    ctx.write32(kMapWidth, 0);
    ctx.write32(kMapCellCount, 0);
    return 0;
  }
  ctx.write32(kMapHeight, static_cast<uint32_t>(height));
  ctx.write32(kMapWidth, static_cast<uint32_t>(width));
  ctx.write32(kMapCellCount, static_cast<uint32_t>(height * width));
  if (AllocMemBlock(ctx, kMapBlockIndex, kMapBlockBytes, kMapBlockName) == 0) {
    debug_log(ctx, "no memory block for the map");
    return 0;
  }
  ctx.write32(kMapCellArray, ctx.read32(memory_block_entry(ctx.read_i32(kMapBlockIndex)) + kBlockData));
  clear_unbuilt_fields(ctx);
  InitMapCells(ctx);
  return 1;
}

GUEST_BODY(FreeMap)(GuestContext& ctx) {
  if (FreeMemBlock(ctx, ctx.read_i32(kMapBlockIndex)) == 0) debug_log(ctx, "map block not freed");
  return 1;
}

GUEST_BODY(InitMapCells)(GuestContext& ctx) {
  ClearCellObjects(ctx);
  GuestFrame frame(ctx);
  // A failed AddCellObject leaves the id word as it was; before the first
  // object it names none.
  const uint32_t object_id = frame.alloc(4);
  ctx.write16(object_id, kNoCellObject);
  const int32_t height = ctx.read_i32(kMapHeight);
  const int32_t width = ctx.read_i32(kMapWidth);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      AddCellObject(ctx, kGroundModelName, x * kCellSpacing, y * kCellSpacing, 0, 0u, 0u, 0u,
                    static_cast<uint32_t>(x), static_cast<uint32_t>(y), object_id);
      const uint32_t cell = map_cell_address(ctx, x, y);
      ctx.write8(cell + kCellClass, kCellPlain);
      ctx.write16(cell + kCellOccupantId, kNoUnit);
      ctx.write8(cell + kCellGridX, static_cast<uint8_t>(x));
      ctx.write8(cell + kCellGridY, static_cast<uint8_t>(y));
      ctx.write8(cell + kCellMarker, 0);
      ctx.write8(cell + kCellReachMark, 0);
      ctx.write8(cell + kCellTerrainIndex, 0);
      ctx.write16(cell + kCellGroundObjectId, ctx.read16(object_id));
      ctx.write8(cell + kCellDecorCounter, 0);
      ctx.write8(cell + kCellDecorIndex, kNoLink);
      ctx.write8(cell + kCellDecorKind, kNoLink);
      ctx.write8(cell + kCellOverlayIndex, kNoLink);
      ctx.write8(cell + kCellOverlayVariant, 0);
      ctx.write8(cell + kCellOverlayKind, kNoLink);
    }
  }
}

GUEST_BODY(GetMapCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  x &= 0xff;
  y &= 0xff;
  if (x >= ctx.read32(kMapWidth) || y >= ctx.read32(kMapHeight)) return 0;
  return ctx.read32(kMapCellArray) + (y * ctx.read32(kMapWidth) + x) * kMapCellSize;
}

GUEST_BODY(GetMapCellBase)(GuestContext& ctx) { return ctx.read32(kMapCellArray); }
GUEST_BODY(GetMapCellCount)(GuestContext& ctx) { return ctx.read_i32(kMapCellCount); }
GUEST_BODY(GetMapWidth)(GuestContext& ctx) { return ctx.read_i32(kMapWidth); }
GUEST_BODY(GetMapHeight)(GuestContext& ctx) { return ctx.read_i32(kMapHeight); }

GUEST_BODY(SetCellClass)(GuestContext& ctx, int32_t x, int32_t y, uint32_t cell_class) {
  if (!is_on_map(ctx, x, y)) return;
  ctx.write8(map_cell_address(ctx, x, y) + kCellClass, static_cast<uint8_t>(cell_class));
}

GUEST_BODY(StoreByte)(GuestContext& ctx, uint32_t address, uint32_t value) {
  ctx.write8(address, static_cast<uint8_t>(value));
  return 1;
}

GUEST_BODY(GetTerrainRecord)(GuestContext&, uint32_t n) {
  n &= 0xff;
  if (n >= static_cast<uint32_t>(kTerrainRecordCount)) return 0;
  return kTerrainTable + n * kTerrainRecordSize;
}

GUEST_BODY(SetTerrainRecord)(GuestContext& ctx, int32_t n, uint32_t source) {
  if (n >= 0 && n < kTerrainRecordCount)
    guest_copy(ctx, kTerrainTable + static_cast<uint32_t>(n) * kTerrainRecordSize, source, kTerrainRecordSize);
  return 1;
}

GUEST_BODY(GetCellTerrainByte0)(GuestContext& ctx, uint32_t cell) {
  return ctx.read8(cell_terrain(ctx, cell) + kTerrainKind);
}

GUEST_BODY(GetCellTerrainByte1)(GuestContext& ctx, uint32_t cell) {
  return ctx.read8(cell_terrain(ctx, cell) + kTerrainMoveCost);
}

GUEST_BODY(SaveMapCells)(GuestContext& ctx, uint32_t file) {
  const uint32_t bytes = ctx.read32(kMapCellCount) * kMapCellSize;
  if (FileWrite(ctx, file, ctx.read32(kMapCellArray), bytes) == 0) {
    debug_log(ctx, "map cells not written");
    return 0;
  }
  return 1;
}

GUEST_BODY(LoadMapCells)(GuestContext& ctx, uint32_t file) {
  if (CreateMap(ctx) == 0) {
    debug_log(ctx, "map not created for loading");
    return 0;
  }
  const uint32_t bytes = ctx.read32(kMapCellCount) * kMapCellSize;
  if (FileRead(ctx, file, ctx.read32(kMapCellArray), bytes) == 0) {
    debug_log(ctx, "map cells not read");
    return 0;
  }
  // The decoration records are placed again from the cells' kinds and
  // counters when the scene objects are loaded.
  ResetCellLinks(ctx);
  return 1;
}

int32_t CheckMapCells(GuestContext& ctx, std::string_view cells, uint32_t row_length) {
  // Both come from the saved game: a row length of 0 would divide by zero
  // below, and a cut-off cell would be read past the data.
  if (row_length == 0 || cells.size() % kMapCellSize != 0) return 0;
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(cells[at]); };
  for (size_t i = 0; i * kMapCellSize < cells.size(); ++i) {
    const size_t cell = i * kMapCellSize;
    // The sight lines run from the cells' own coordinates across their
    // occupants.
    if (byte(cell + kCellGridX) != i % row_length || byte(cell + kCellGridY) != i / row_length) {
      debug_log(ctx, "check: cell not at its place", static_cast<int32_t>(i));
      return 0;
    }
    const uint32_t occupant = file_word16(cells, cell + kCellOccupantId);
    if (occupant != kNoUnit && occupant >= static_cast<uint32_t>(kUnitSlotCount)) {
      debug_log(ctx, "check: cell occupant out of range", static_cast<int32_t>(i));
      return 0;
    }
  }
  return 1;
}

GUEST_BODY(ResetCellLinks)(GuestContext& ctx) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    ctx.write8(cell + kCellDecorIndex, kNoLink);
    ctx.write8(cell + kCellOverlayIndex, kNoLink);
    ctx.write8(cell + kCellFeatureIndex, kNoLink);
  }
}

GUEST_BODY(ClearCellMarks)(GuestContext& ctx) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    ctx.write8(cell + kCellReachMark, 0);
    ctx.write8(cell + kCellClass, kCellPlain);
  }
}

}  // namespace game::exe
