// The map grid: cell access and its bounds, the terrain table, creating the
// grid from the mission record's size, and the cells in saved games.
#include <array>
#include <vector>

#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/mission/mission_record_decl.h"
#include "map/map_fixture.h"

namespace game::exe::test {
namespace {

struct AddedObject {
  std::string model;
  int32_t x, y, z;
  uint32_t angles, cell_x, cell_y;
};

class MapGrid : public MapTest {
 protected:
  MapGrid() { plant_cstr(kGroundModelName, "ground"); }

  // The mission record gives `rows` rows of `row_length` cells; the cell
  // objects are recorded and numbered from 0.
  void use_mission_size(int32_t rows, int32_t row_length) {
    // The two getters feed the opposite globals from what their names suggest: the answer of
    // GetMissionMapWidth ends up in kMapHeight and that of GetMissionMapHeight in kMapWidth. With
    // 2 rows of 3 cells the map is 3 wide and 2 high.
    stand_in(GetMissionMapWidth, [rows](recomp::GuestContext&) { return rows; });
    stand_in(GetMissionMapHeight, [row_length](recomp::GuestContext&) { return row_length; });
    // Emptying the list also restarts the numbering, so a second CreateMap or a load gives its
    // objects the ids 0, 1, 2 again instead of going on from the last map.
    stand_in(ClearCellObjects, [this](recomp::GuestContext&) {
      added.clear();
      return 1;
    });
    stand_in(AddCellObject, [this](recomp::GuestContext& c, uint32_t name, int32_t x, int32_t y, int32_t z,
                                   uint32_t ax, uint32_t ay, uint32_t az, uint32_t cx, uint32_t cy, uint32_t id_out) {
      // The id is the list's size before this object is appended, so this write has to stay ahead
      // of the push_back; the first object gets 0. It is stored as 16 bits through the pointer the
      // caller passes, which lands in the cell itself.
      c.write16(id_out, static_cast<uint16_t>(added.size()));
      added.push_back({guest_text(name), x, y, z, ax | ay | az, cx, cy});
      return 1;
    });
  }

  std::vector<AddedObject> added;
};

// The address is base + (y * width + x) * cell size. On this 5 x 4 map (4, 3) gives 3 * 5 + 4 =
// 19, the last of 20 cells.
TEST_F(MapGrid, GetMapCellTakesTheLowBytesAndAnswersZeroOffTheMap) {
  plant_map(5, 4);
  struct Case {
    uint32_t x, y, expected;
  } cases[] = {
      {0, 0, kCells},
      {4, 3, kCells + 19 * kMapCellSize},  // the last cell
      {2, 1, kCells + 7 * kMapCellSize},
      {5, 0, 0},
      {0, 4, 0},
      {0xffffffffu, 0, 0},                 // -1 is x 255
      {256, 0, kCells},                    // only the low byte counts
      {3, 0x102, kCells + 13 * kMapCellSize},
  };
  for (const Case& c : cases) EXPECT_EQ(call(GetMapCell, c.x, c.y), c.expected) << c.x << ", " << c.y;
  EXPECT_EQ(call(GetMapCellBase), kCells);
  EXPECT_EQ(call(GetMapCellCount), 20);
  EXPECT_EQ(call(GetMapWidth), 5);
  EXPECT_EQ(call(GetMapHeight), 4);
}

TEST_F(MapGrid, SetCellClassWritesOnlyCellsOnTheMap) {
  plant_map(3, 3);
  // Unlike GetMapCell, SetCellClass compares the whole coordinate: if x = 256 were cut to its low
  // byte, the class 9 would land in cell (0, 0) and the loop below would find it.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {256, 0}}) call(SetCellClass, x, y, 9u);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(byte(x, y, kCellClass), kCellPlain);
  call(SetCellClass, 2, 1, 0x147u);
  EXPECT_EQ(byte(2, 1, kCellClass), 0x47);
  // StoreByte takes an address instead of coordinates, and like SetCellClass it keeps the low byte
  // of the value.
  EXPECT_EQ(call(StoreByte, cell(0, 0) + kCellMarker, 0x1234u), 1);
  EXPECT_EQ(byte(0, 0, kCellMarker), 0x34);
}

TEST_F(MapGrid, TerrainRecordsOutsideTheTableAreRefused) {
  EXPECT_EQ(call(GetTerrainRecord, 0u), kTerrainTable);
  EXPECT_EQ(call(GetTerrainRecord, 10u), 0x4fec66u);
  EXPECT_EQ(call(GetTerrainRecord, 11u), 0u);
  EXPECT_EQ(call(GetTerrainRecord, 0x10au), 0x4fec66u);  // low byte 10

  // The source is one byte longer than a record and filled with the same value, so a copy that
  // runs one byte too far shows up as 0x5a in the byte behind the record.
  std::vector<uint8_t> source(kTerrainRecordSize + 1, 0x5a);
  plant_bytes(kBuffer, source);
  // The fill goes 7 bytes past 0x4fec7c, which makes a write just behind the last record visible
  // too.
  const std::vector<uint8_t> before(0x4fec7c - kTerrainTable + 8, 0xee);
  plant_bytes(kTerrainTable, before);
  // SetTerrainRecord answers 1 for a refused index as well, so the result says nothing here and
  // the table bytes have to be compared.
  EXPECT_EQ(call(SetTerrainRecord, 11, kBuffer), 1);
  EXPECT_EQ(call(SetTerrainRecord, -1, kBuffer), 1);
  EXPECT_EQ(guest_bytes(kTerrainTable, before.size()), std::string(before.begin(), before.end()));

  EXPECT_EQ(call(SetTerrainRecord, 10, kBuffer), 1);
  EXPECT_EQ(guest_bytes(0x4fec66, kTerrainRecordSize), std::string(kTerrainRecordSize, 0x5a));
  EXPECT_EQ(call(SetTerrainRecord, 0, kBuffer), 1);  // the first record too
  EXPECT_EQ(guest_bytes(kTerrainTable, kTerrainRecordSize), std::string(kTerrainRecordSize, 0x5a));
  EXPECT_EQ(ctx.read8(kTerrainTable + kTerrainRecordSize), 0xee);
  EXPECT_EQ(ctx.read8(0x4fec66 - 1), 0xee);
  EXPECT_EQ(ctx.read8(0x4fec7d), 0xee);  // the table ends at 0x4fec7c

  plant_map(2, 1);
  // The cell's terrain index picks the record and the getters return its first two bytes. The 255
  // must come back as 255, not sign-extended to -1.
  plant_bytes(kTerrainTable + 6 * kTerrainRecordSize, {2, 255});
  set_byte(1, 0, kCellTerrainIndex, 6);
  EXPECT_EQ(call(GetCellTerrainByte0, cell(1, 0)), 2u);
  EXPECT_EQ(call(GetCellTerrainByte1, cell(1, 0)), 255u);
}

TEST_F(MapGrid, CreateMapBuildsEveryCellAndItsGroundObjectInCellOrder) {
  use_mission_size(2, 3);
  plant_cstr(kMapBlockName, "map cells");
  // A stale address, so the later comparison with the block's data passes only if CreateMap stores
  // the new one.
  plant32(kMapCellArray, 0xdead0000u);
  ASSERT_EQ(call(CreateMap), 1);
  EXPECT_EQ(ctx.read_i32(kMapHeight), 2);
  EXPECT_EQ(ctx.read_i32(kMapWidth), 3);
  EXPECT_EQ(ctx.read_i32(kMapCellCount), 6);

  const uint32_t entry = memory_block_entry(ctx.read_i32(kMapBlockIndex));
  // The block has one fixed size whatever the map's size: these 6 cells get the full
  // kMapBlockBytes.
  EXPECT_EQ(ctx.read32(entry + kBlockBytes), kMapBlockBytes);
  EXPECT_EQ(guest_text(entry + kBlockName), "map cells");
  const uint32_t cells = ctx.read32(entry + kBlockData);
  EXPECT_EQ(ctx.read32(kMapCellArray), cells);

  ASSERT_EQ(added.size(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    const int32_t x = static_cast<int32_t>(i % 3), y = static_cast<int32_t>(i / 3);
    EXPECT_EQ(added[i].model, "ground");
    EXPECT_EQ(added[i].x, x * 3200);
    EXPECT_EQ(added[i].y, y * 3200);
    EXPECT_EQ(added[i].z, 0);
    EXPECT_EQ(added[i].angles, 0u);
    EXPECT_EQ(added[i].cell_x, static_cast<uint32_t>(x));
    EXPECT_EQ(added[i].cell_y, static_cast<uint32_t>(y));

    const uint32_t c = cells + i * kMapCellSize;
    const std::array<uint8_t, 23> expected = {kCellPlain, 0, 0, 0, 0, static_cast<uint8_t>(i), 0, 0xff, 0xff,
                                              static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 0, 0, 0,
                                              kNoLink, kNoLink, kNoLink, 0, kNoLink, kNoLink, 0, 0};
    EXPECT_EQ(guest_bytes(c, kMapCellSize), std::string(expected.begin(), expected.end())) << "cell " << i;
  }
  EXPECT_EQ(call(GetMapCell, 2u, 1u), cells + 5 * kMapCellSize);
}

// 42 x 42 = 1764 cells is the largest size accepted here, and 1765 is refused. The product alone
// cannot decide: -2 x -3 gives a harmless looking 6, -1 x 0 gives 0, and 65536 x 65536 wraps to 0
// in 32 bits. A map of 0 rows is accepted and still takes a block.
TEST_F(MapGrid, CreateMapRefusesSizesTheBlockCannotHold) {
  struct Case {
    int32_t rows, row_length;
    int expected;
  } cases[] = {
      {42, 42, 1}, {0, 5, 1}, {42, 43, 0}, {1, 1765, 0}, {-2, -3, 0}, {-1, 0, 0}, {65536, 65536, 0},
  };
  for (const Case& c : cases) {
    use_mission_size(c.rows, c.row_length);
    // Counted anew for each case, because the maps accepted earlier in the loop still hold their
    // blocks.
    const int before = blocks_in_use();
    EXPECT_EQ(call(CreateMap), c.expected) << c.rows << " x " << c.row_length;
    EXPECT_EQ(blocks_in_use(), before + c.expected);
    if (c.expected == 0) {
      // An empty map: no pass can reach outside the block.
      EXPECT_EQ(ctx.read32(kMapCellCount), 0u);
      EXPECT_EQ(ctx.read32(kMapWidth), 0u);
      EXPECT_EQ(ctx.read32(kMapHeight), 0u);
      EXPECT_TRUE(added.empty());
    } else {
      EXPECT_EQ(added.size(), static_cast<size_t>(c.rows * c.row_length));
    }
  }
}

TEST_F(MapGrid, AFailedAllocationKeepsTheNewSizeAndTheOldCells) {
  // With every entry marked in use the allocation has to fail. The size globals are written before
  // it and the array address and block index only after it, so the first show 4 x 5 while the
  // others keep the values planted below.
  for (int32_t i = 0; i < kMemoryBlockCount; ++i) plant32(memory_block_entry(i) + kBlockInUse, 1);
  use_mission_size(4, 5);
  plant32(kMapCellArray, 0x0a000000u);
  plant32(kMapBlockIndex, 7);
  EXPECT_EQ(call(CreateMap), 0);
  EXPECT_EQ(ctx.read_i32(kMapHeight), 4);
  EXPECT_EQ(ctx.read_i32(kMapWidth), 5);
  EXPECT_EQ(ctx.read_i32(kMapCellCount), 20);
  EXPECT_EQ(ctx.read32(kMapCellArray), 0x0a000000u);
  EXPECT_EQ(ctx.read32(kMapBlockIndex), 7u);
  EXPECT_TRUE(added.empty());
}

TEST_F(MapGrid, FreeMapFreesTheBlockAndAnswersOneEvenWhenRefused) {
  use_mission_size(2, 2);
  ASSERT_EQ(CreateMap(ctx), 1);
  ASSERT_EQ(blocks_in_use(), 1);
  EXPECT_EQ(call(FreeMap), 1);
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_EQ(ctx.read_i32(kMapCellCount), 4);  // the globals stay
  EXPECT_EQ(call(FreeMap), 1);                // the entry is free now
}

TEST_F(MapGrid, ClearCellMarksAndResetCellLinksTouchOnlyTheirFields) {
  plant_map(3, 2);
  const uint8_t classes[] = {0, 2, 35, 71, 85, 100};
  for (int32_t i = 0; i < 6; ++i) {
    // Apart from the class, each byte holds its own offset, so a write to a wrong field shows up
    // as a byte that no longer matches its place.
    plant_bytes(cell(i % 3, i / 3), {classes[i], 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 22});
  }
  // The bytes behind the last cell belong to no cell.
  const uint32_t past = cell(0, 0) + 6 * kMapCellSize;
  ctx.write8(past + kCellClass, 0x77);
  ctx.write8(past + kCellReachMark, 0x77);
  call(ClearCellMarks);
  EXPECT_EQ(ctx.read8(past + kCellClass), 0x77);
  EXPECT_EQ(ctx.read8(past + kCellReachMark), 0x77);
  for (int32_t i = 0; i < 6; ++i) {
    // ClearCellMarks sets the class at offset 0 to 1, whatever it was, and the reach mark at
    // offset 12 to 0. The explicit length 23 is needed because that zero byte would otherwise end
    // the string.
    EXPECT_EQ(guest_bytes(cell(i % 3, i / 3), kMapCellSize),
              std::string("\x01\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x00\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16",
                          23));
  }
  ctx.write8(past + kCellDecorIndex, 0x77);
  ctx.write8(past + kCellOverlayIndex, 0x77);
  call(ResetCellLinks);
  for (int32_t i = 0; i < 6; ++i) {
    // On top of the earlier changes, offsets 15, 17 and 20 become 0xff; the bytes between them
    // keep their values.
    EXPECT_EQ(guest_bytes(cell(i % 3, i / 3), kMapCellSize),
              std::string("\x01\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x00\x0d\x0e\xff\x10\xff\x12\x13\xff\x15\x16",
                          23))
        << i;
  }
  EXPECT_EQ(ctx.read8(past + kCellDecorIndex), 0x77);
  EXPECT_EQ(ctx.read8(past + kCellOverlayIndex), 0x77);
}

// A saved game's cells stand each at its own place and hold no unit past
// the table.
TEST_F(MapGrid, SavedCellsAreCheckedEveryOne) {
  // Builds the raw bytes of a sound set of cells: cell i stands at (i % row_length, i /
  // row_length). The occupant is set to 0xffff for no unit, since the zero filling would mean unit
  // 0.
  const auto cells = [](uint32_t count, uint32_t row_length) {
    std::string out(count * kMapCellSize, '\0');
    for (uint32_t i = 0; i < count; ++i) {
      out[i * kMapCellSize + kCellGridX] = static_cast<char>(i % row_length);
      out[i * kMapCellSize + kCellGridY] = static_cast<char>(i / row_length);
      out[i * kMapCellSize + kCellOccupantId] = '\xff';
      out[i * kMapCellSize + kCellOccupantId + 1] = '\xff';
    }
    return out;
  };
  // Puts the unit into the last of the four cells, so the check has to reach the end of the data
  // to see it.
  const auto occupied = [&](uint16_t unit) {
    std::string out = cells(4, 2);
    out[3 * kMapCellSize + kCellOccupantId] = static_cast<char>(unit & 0xff);
    out[3 * kMapCellSize + kCellOccupantId + 1] = static_cast<char>(unit >> 8);
    return out;
  };
  std::string first_moved = cells(4, 2);
  first_moved[kCellGridX] = 1;
  std::string last_moved = cells(4, 2);
  // The last cell belongs at (1, 1); with y 0 it claims the place of cell 1.
  last_moved[3 * kMapCellSize + kCellGridY] = 0;
  const struct {
    const char* what;
    std::string cells;
    uint32_t row_length;
    int32_t sound;
  } cases[] = {
      {"sound", cells(4, 2), 2, 1},
      {"no row length", cells(4, 2), 0, 0},
      {"a part of a cell more", cells(4, 2) + std::string(11, '\0'), 2, 0},
      {"the first cell elsewhere", first_moved, 2, 0},
      {"the last cell elsewhere", last_moved, 2, 0},
      {"unit 199", occupied(kUnitSlotCount - 1), 2, 1},
      {"unit 200", occupied(kUnitSlotCount), 2, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckMapCells(ctx, c.cells, c.row_length), c.sound) << c.what;
}

class MapSave : public MapGrid {
 protected:
  // The opener stores the handle in kWord, from where it is read back. Each use overwrites that
  // word, so callers keep the returned value.
  uint32_t open(int32_t (*opener)(recomp::GuestContext&, uint32_t, uint32_t), const char* name) {
    EXPECT_EQ(opener(ctx, kWord, plant_cstr(kText, name)), 1);
    return ctx.read32(kWord);
  }
  // Reads address and count from the globals at each call, so it follows the map if a load puts
  // the cells in another block.
  std::string cells() { return guest_bytes(ctx.read32(kMapCellArray), ctx.read32(kMapCellCount) * kMapCellSize); }
};

// These two wrappers give both ways of opening the one function type that open() accepts.
int32_t open_for_writing(recomp::GuestContext& c, uint32_t handle, uint32_t path) {
  return OpenFileReadWrite(c, handle, path);
}
int32_t open_for_reading(recomp::GuestContext& c, uint32_t handle, uint32_t path) {
  return OpenFileRead(c, handle, path);
}

TEST_F(MapSave, CellsComeBackByteForByteWithTheDecorationLinksDropped) {
  use_mission_size(10, 10);
  ASSERT_EQ(CreateMap(ctx), 1);
  const uint32_t base = ctx.read32(kMapCellArray);
  for (uint32_t i = 0; i < 100 * kMapCellSize; ++i) {
    // The ground object ids are left as CreateMap made them. Loading makes the objects again with
    // the same numbers, so the ids match the saved ones; patterned ids would not match the
    // objects.
    if (i % kMapCellSize == kCellGroundObjectId || i % kMapCellSize == kCellGroundObjectId + 1) continue;
    // Neighbouring bytes differ by 7 and the same field of neighbouring cells by 7 * 23 = 161, so
    // shifted or swapped data would not compare equal.
    ctx.write8(base + i, static_cast<uint8_t>(i * 7 + 3));
  }
  const std::string saved = cells();

  const uint32_t file = open(open_for_writing, "map.sav");
  EXPECT_EQ(call(SaveMapCells, file), 1);
  CloseFileHandle(ctx, file);
  EXPECT_EQ(read_file("map.sav"), saved);
  EXPECT_EQ(saved.size(), 2300u);

  // Zeroing the cells makes sure that what is compared afterwards came from the file and was not
  // simply left in memory.
  guest_fill(ctx, base, 0, 100 * kMapCellSize);
  const uint32_t again = open(open_for_reading, "map.sav");
  EXPECT_EQ(call(LoadMapCells, again), 1);
  CloseFileHandle(ctx, again);
  EXPECT_EQ(added.size(), 100u);  // the ground objects were made again, in cell order

  std::string expected = saved;
  for (uint32_t i = 0; i < 100; ++i)
    for (uint32_t link : {kCellDecorIndex, kCellOverlayIndex, kCellFeatureIndex})
      expected[i * kMapCellSize + link] = static_cast<char>(kNoLink);
  EXPECT_EQ(cells(), expected);
}

TEST_F(MapSave, FailuresAreReportedAsZero) {
  use_mission_size(3, 3);
  ASSERT_EQ(CreateMap(ctx), 1);
  stand_in(FileWrite, [](recomp::GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(FileRead, [](recomp::GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(call(SaveMapCells, 5u), 0);
  EXPECT_EQ(call(LoadMapCells, 5u), 0);

  use_mission_size(50, 50);
  EXPECT_EQ(call(LoadMapCells, 5u), 0);  // the size does not fit the block
}

}  // namespace
}  // namespace game::exe::test
