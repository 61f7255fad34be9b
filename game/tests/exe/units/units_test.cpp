#include "units/units_test.h"

#include "exe/scenes/scene_tables.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_sounds.h"

namespace game::exe::test {

using recomp::GuestContext;

UnitsTest::UnitsTest() {
  // The map: 12 x 6 plain cells on terrain 0, no units, no decorations.
  plant32(kMapCellArray, kTestCells);
  plant32(kMapWidth, kTestMapWidth);
  plant32(kMapHeight, kTestMapHeight);
  plant32(kMapCellCount, kTestMapWidth * kTestMapHeight);
  for (int32_t y = 0; y < kTestMapHeight; ++y)
    for (int32_t x = 0; x < kTestMapWidth; ++x) {
      const uint32_t c = cell(x, y);
      plant8(c + kCellClass, 1);
      // Each cell gets its own running number, for example 3 * 12 + 4 = 40 for (4, 3).
      plant16(c + kCellGroundObjectId, static_cast<uint16_t>(y * kTestMapWidth + x));
      plant16(c + kCellOccupantId, kNoUnit);
      plant8(c + kCellGridX, static_cast<uint8_t>(x));
      plant8(c + kCellGridY, static_cast<uint8_t>(y));
      for (uint32_t link : {kCellDecorIndex, kCellDecorKind, kCellOverlayIndex, kCellOverlayKind, kCellFeatureIndex})
        plant8(c + link, kNoLink);
    }
  plant8(kTerrainTable + kTerrainMoveCost, 1);
  // Terrain 1 cannot be entered, so a test can block a cell by giving it that terrain index.
  plant8(kTerrainTable + kTerrainRecordSize + kTerrainMoveCost, kImpassable);

  stand_in(GetMapCell, [](GuestContext& c, uint32_t x, uint32_t y) -> uint32_t {
    // Only the low byte of a coordinate counts: 0x103 is column 3, and -1 becomes 255, which is
    // off the map.
    const uint32_t cx = x & 0xff, cy = y & 0xff;
    if (cx >= static_cast<uint32_t>(c.read_i32(kMapWidth)) || cy >= static_cast<uint32_t>(c.read_i32(kMapHeight)))
      return 0;
    return map_cell_address(c, static_cast<int32_t>(cx), static_cast<int32_t>(cy));
  });
  stand_in(GetMapWidth, [](GuestContext& c) { return c.read_i32(kMapWidth); });
  stand_in(GetMapHeight, [](GuestContext& c) { return c.read_i32(kMapHeight); });
  stand_in(GetCellTerrainByte1, [](GuestContext& c, uint32_t cell_address) -> uint32_t {
    return c.read8(kTerrainTable + kTerrainRecordSize * c.read8(cell_address + kCellTerrainIndex) + kTerrainMoveCost);
  });

  // Player globals through their accessors.
  stand_in(GetTurnCounter, [](GuestContext& c) -> uint8_t { return c.read8(kTurnCounter); });
  stand_in(GetCurrentPlayer, [](GuestContext& c) -> uint8_t { return c.read8(kCurrentPlayer); });
  stand_in(GetPlayerSlotCount, [](GuestContext& c) -> uint32_t { return c.read8(kPlayerSlotCount); });
  stand_in(GetPlayerSlotState, [](GuestContext& c, int32_t n) -> int32_t {
    return n < 0 || n > 3 ? 0 : c.read_i32(player_slot_state(n));
  });
  stand_in(CountActivePlayers, [](GuestContext& c) {
    int32_t n = 0;
    // Only the state value 1 counts as active, and no more than four slots are read even if the
    // planted count is higher.
    for (int32_t p = 0; p < c.read8(kPlayerSlotCount) && p < 4; ++p) n += c.read_i32(player_slot_state(p)) == 1;
    return n;
  });
  // The flag is read at each call, so a test may set it after the fixture has been built.
  stand_in(IsMultiSideGame, [this](GuestContext&) -> int32_t { return multi_side ? 1 : 0; });
  stand_in(GetGameMode, [](GuestContext& c) -> uint32_t { return c.read8(kGameMode); });
  stand_in(GetSessionValue6, [](GuestContext& c) { return c.read_i32(kSessionValue6); });
  stand_in(GetSessionOption2, [](GuestContext& c) { return c.read_i32(kSessionOption2); });
  stand_in(GetPlayerStatsRecord, [](GuestContext&, int32_t n) { return player_stats_record(n); });
  set_slots(4, {1, 1, 1, 1});
  plant8(kGameMode, 2);

  // Instances: GetObjectRecord over the test's table.
  stand_in(GetObjectRecord, [](GuestContext&, uint32_t n) -> uint32_t {
    // Instance numbers are cut to 16 bits, and 201 is the first without a record.
    n &= 0xffff;
    return n >= 201 ? 0 : kTestInstances + kTestInstanceSize * n;
  });
  // Besides answering 1, this fake clears the model-slot byte of the units in use, which the
  // placement tests rely on. Free slots keep theirs.
  reset_model_slots = &fake(ReleaseAllUnitModels.address).returns(1).does([](GuestContext& c) {
    for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id)
      if (c.read8(unit_record(c, id) + kUnitInUse) != 0) c.write8(unit_record(c, id) + kUnitModelSlotIndex, 0);
  });
  rebuild_instances = &fake(RebuildUnitInstances.address).returns(1);
  remove_instance = &fake(RemoveUnitInstance.address).returns(1);
  cells_free = &fake(AreUnitCellsFree.address).returns(1);
  release_sound = &fake(ReleaseUnitSound.address).returns(1);
  stand_in(SetUnitCells, [this](GuestContext& c, uint32_t id, uint32_t value, uint32_t at) -> int32_t {
    // The call is noted before a refusal, so tests can see attempts that changed nothing.
    set_cells_calls.push_back({id, value, at});
    if (set_cells_result == 0) return 0;
    // Without an address the cell is taken from the unit's record, so its coordinates must still
    // be there when a unit is removed.
    if (at == 0) {
      const uint32_t u = unit_record(c, id & 0xffff);
      at = map_cell_address(c, c.read8(u + kUnitCellX), c.read8(u + kUnitCellY));
    }
    c.write16(at + kCellOccupantId, static_cast<uint16_t>(value));
    return 1;
  });

  // A fatal assertion cannot be used in a constructor, so a failure is only recorded here.
  EXPECT_EQ(CreateUnitTable(ctx), 1);
}

void UnitsTest::set_slots(uint8_t count, const std::vector<int32_t>& states) {
  plant8(kPlayerSlotCount, count);
  // The states go to the slots from 0 upwards. Slots beyond the end of the list keep what they
  // held.
  int32_t n = 0;
  for (int32_t s : states) plant32(player_slot_state(n++), static_cast<uint32_t>(s));
}

uint32_t UnitsTest::put_unit(uint32_t id, int32_t x, int32_t y, uint8_t owner, uint8_t type) {
  const uint32_t u = unit(id);
  // Clearing the whole record lets a test reuse a slot without leftovers. The cell the unit stood
  // on before is not cleared and still names it.
  guest_fill(ctx, u, 0, kUnitRecordSize);
  plant8(u + kUnitInUse, 1);
  plant8(u + kUnitCellX, static_cast<uint8_t>(x));
  plant8(u + kUnitCellY, static_cast<uint8_t>(y));
  plant8(u + kUnitId, static_cast<uint8_t>(id));
  plant8(u + kUnitOwner, owner);
  plant8(u + kUnitTypeIndex, type);
  plant8(u + kUnitInstance, static_cast<uint8_t>(id));
  plant8(u + kUnitDisplayState, kDisplayHidden);
  // The instance needs a state other than 0, because SetUnitDisplayState refuses a unit whose
  // instance is not active.
  plant8(instance(id) + kInstanceState, kInstanceHidden);
  plant16(cell(x, y) + kCellOccupantId, static_cast<uint16_t>(id));
  return u;
}

}  // namespace game::exe::test
