// The unit table: a new table, placing units into slots and onto cells,
// removing them with the loss statistics, the id accessor, the model-slot
// byte and the start-up resets of the order and class tables.
#include "exe/common/shared_texts.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/unit_sounds.h"
#include "units/units_test.h"

namespace game::exe::test {
namespace {

// Adds a source record to the unit fixture, since PlaceUnit takes a record outside the table and
// copies it into a slot.
class UnitTable : public UnitsTest {
 protected:
  // A source record at kBuffer for a unit of `owner` and type 0.
  uint32_t source(uint8_t owner = 0, const char* name = "Scout") {
    // PlaceUnit writes the id, the cell and the model-slot byte back into the source, so tests
    // build it afresh before each placement that must start from known bytes.
    guest_fill(ctx, kBuffer, 0, kUnitRecordSize);
    plant_cstr(kBuffer + kUnitName, name);
    plant8(kBuffer + kUnitInUse, 1);
    plant8(kBuffer + kUnitOwner, owner);
    // A value other than 0 makes it visible that placing clears this byte.
    plant8(kBuffer + kUnitModelSlotIndex, 9);
    return kBuffer;
  }
};

// A new table is all zero bytes, so every slot reads as free and GetUnit answers 0 for valid ids
// as well as for ids from 200 on.
TEST_F(UnitTable, ANewTableHasNoUnitsAndNoUnitSound) {
  const uint32_t base = ctx.read32(kUnitTableBase);
  ASSERT_NE(base, 0u);
  EXPECT_EQ(call(GetUnitTableBase), base);
  const int32_t block = ctx.read_i32(kUnitTableBlock);
  EXPECT_EQ(ctx.read32(memory_block_entry(block) + kBlockBytes), kUnitTableBytes);
  EXPECT_EQ(table_bytes(), std::string(kUnitTableBytes, '\0'));
  EXPECT_EQ(ctx.read32(kUnitSoundSlot), 0xffffffffu);
  for (uint32_t word = 1; word <= 4; ++word) EXPECT_EQ(ctx.read32(kUnitSoundSlot + 4 * word), 0u);
  for (uint32_t id = 0; id < 200; ++id) EXPECT_EQ(call(GetUnit, id), 0u) << id;
  for (uint32_t id : {200u, 0xffffu, 0xffffffffu, 0x10000u}) EXPECT_EQ(call(GetUnit, id), 0u) << id;

  const int before = blocks_in_use();
  EXPECT_EQ(call(FreeUnitTable), 1);
  EXPECT_EQ(ctx.read32(kUnitTableBase), 0u);
  // The block number survives the release, so the zero base is what tells that there is no table.
  EXPECT_EQ(ctx.read_i32(kUnitTableBlock), block);
  EXPECT_EQ(blocks_in_use(), before - 1);
  EXPECT_EQ(release_sound->count(), 1u);
  EXPECT_EQ(call(GetUnit, 0u), 0u);  // no table: no unit
  // A failed release is only reported.
  release_sound->returns(0);
  // There is no table left at this point, so the call also shows that freeing twice still answers
  // 1.
  EXPECT_EQ(call(FreeUnitTable), 1);

  // A table made again clears the sound's four words after what they held,
  // and only those.
  for (uint32_t word = 1; word <= 5; ++word) plant32(kUnitSoundSlot + 4 * word, 0x5a5a5a5au);
  EXPECT_EQ(call(CreateUnitTable), 1);
  for (uint32_t word = 1; word <= 4; ++word) EXPECT_EQ(ctx.read32(kUnitSoundSlot + 4 * word), 0u) << word;
  EXPECT_EQ(ctx.read32(kUnitSoundSlot + 20), 0x5a5a5a5au);
}

TEST_F(UnitTable, CreateFailsWhenNoBlockIsFree) {
  const uint32_t base = ctx.read32(kUnitTableBase);
  // Small blocks are taken until the allocator refuses, so that the table cannot get one.
  while (AllocMemBlock(ctx, kWord, 4, kText) == 1) {
  }
  // The sound slot keeps this 7 and the base keeps the old table, so nothing is reset before the
  // block has been obtained.
  plant32(kUnitSoundSlot, 7);
  EXPECT_EQ(call(CreateUnitTable), 0);
  EXPECT_EQ(ctx.read32(kUnitTableBase), base);
  EXPECT_EQ(ctx.read32(kUnitSoundSlot), 7u);
}

TEST_F(UnitTable, PlaceUnitTakesTheFirstFreeSlotAndFillsTheSource) {
  put_unit(0, 0, 0, 1);
  put_unit(2, 1, 0, 1);
  plant8(unit(2) + kUnitModelSlotIndex, 5);
  // The model slots are cleared before the instances are rebuilt.
  std::vector<uint8_t> slots_at_rebuild;
  // The bytes are copied while the rebuild runs, because their values after the call would not
  // show which step came first.
  rebuild_instances->does([&](recomp::GuestContext& c) {
    slots_at_rebuild = {c.read8(unit(0) + kUnitModelSlotIndex), c.read8(unit(1) + kUnitModelSlotIndex),
                        c.read8(unit(2) + kUnitModelSlotIndex)};
  });
  source();
  EXPECT_EQ(call(PlaceUnit, kBuffer, cell(4, 3), -1), 1);
  // The source and the slot must both carry the new id, cell and turn start, as the source is
  // filled first and then copied whole.
  for (uint32_t rec : {kBuffer, unit(1)}) {
    EXPECT_EQ(ctx.read8(rec + kUnitId), 1);
    EXPECT_EQ(ctx.read8(rec + kUnitCellX), 4);
    EXPECT_EQ(ctx.read8(rec + kUnitCellY), 3);
    EXPECT_EQ(ctx.read8(rec + kUnitTurnStartX), 4);
    EXPECT_EQ(ctx.read8(rec + kUnitTurnStartY), 3);
    EXPECT_EQ(ctx.read8(rec + kUnitModelSlotIndex), 0);
  }
  EXPECT_EQ(guest_bytes(unit(1), kUnitRecordSize), guest_bytes(kBuffer, kUnitRecordSize));
  EXPECT_EQ(occupant(4, 3), 1);
  // The call carries the slot number, the value to store in the cell (the same number) and the
  // cell's address.
  EXPECT_EQ(set_cells_calls.back(), (std::vector<uint32_t>{1, 1, cell(4, 3)}));
  EXPECT_EQ(slots_at_rebuild, (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(call(GetUnit, 1u), unit(1));
  EXPECT_EQ(guest_text(unit(1) + kUnitName), "Scout");
  EXPECT_EQ(cells_free->count(), 0u);  // a one-cell type
}

TEST_F(UnitTable, TheLastFreeSlotIsTakenAndAFullTableRefuses) {
  // Many of these units share the 12 cells of row 0. That does not matter here, because only free
  // slots are searched for.
  for (uint32_t id = 0; id < 199; ++id) put_unit(id, static_cast<int32_t>(id % 12), 0, 0);
  source();
  EXPECT_EQ(call(PlaceUnit, kBuffer, cell(5, 5), -1), 199);
  EXPECT_EQ(occupant(5, 5), 199);

  // A full table answers -1 before the source, the map or the model slots are touched, so all of
  // them are compared with their earlier state.
  const std::string full = table_bytes();
  source();
  const std::string before = guest_bytes(kBuffer, kUnitRecordSize);
  const size_t resets = reset_model_slots->count();
  EXPECT_EQ(call(PlaceUnit, kBuffer, cell(6, 5), -1), -1);
  EXPECT_EQ(table_bytes(), full);
  EXPECT_EQ(guest_bytes(kBuffer, kUnitRecordSize), before);
  EXPECT_EQ(occupant(6, 5), kNoUnit);
  EXPECT_EQ(reset_model_slots->count(), resets);
}

// A refused cell answers 0, the same number as a placement into slot 0. Here slot 0 is taken, and
// the free slot 1 shows that nothing was placed.
TEST_F(UnitTable, ATakenCellIsRefusedWithoutTouchingTheSource) {
  put_unit(0, 2, 2, 0);
  source();
  const std::string before = guest_bytes(kBuffer, kUnitRecordSize);
  EXPECT_EQ(call(PlaceUnit, kBuffer, cell(2, 2), -1), 0);
  EXPECT_EQ(guest_bytes(kBuffer, kUnitRecordSize), before);
  EXPECT_EQ(field(1, kUnitInUse), 0);
  EXPECT_EQ(reset_model_slots->count(), 0u);
}

TEST_F(UnitTable, AMultiCellUnitNeedsItsCellsFree) {
  set_type(7, kTypeMultiCell, 1);
  source();
  plant8(kBuffer + kUnitTypeIndex, 7);
  // For a type whose multi-cell flag is 1, a negative answer about its cells ends the placement
  // with -1. The question is asked with the cell's coordinates and 0xffff.
  cells_free->returns(0);
  EXPECT_EQ(call(PlaceUnit, kBuffer, cell(3, 4), -1), -1);
  ASSERT_EQ(cells_free->count(), 1u);
  EXPECT_EQ(cells_free->last().arg(1), 3u);
  EXPECT_EQ(cells_free->last().arg(2), 4u);
  EXPECT_EQ(cells_free->last().arg(3), 0xffffu);
  EXPECT_EQ(field(0, kUnitInUse), 0);

  cells_free->returns(1);
  EXPECT_EQ(call(PlaceUnit, kBuffer, cell(3, 4), -1), 0);  // slot 0
  EXPECT_EQ(field(0, kUnitInUse), 1);
  // A multi-cell flag other than 1 is a one-cell unit here.
  set_type(7, kTypeMultiCell, 2);
  source();
  plant8(kBuffer + kUnitTypeIndex, 7);
  EXPECT_EQ(call(PlaceUnit, kBuffer, cell(8, 4), -1), 1);
  EXPECT_EQ(cells_free->count(), 2u);
}

// -1 asks for the first free slot, any other number for that very slot. Slot 3 is taken and 200 is
// one past the last slot, 199, so both are refused with -1.
TEST_F(UnitTable, AGivenSlotMustBeAFreeSlotOfTheTable) {
  put_unit(3, 0, 0, 0);
  struct Case {
    int32_t slot, result;
  } cases[] = {{5, 5}, {3, -1}, {200, -1}, {1000, -1}, {0, 0}};
  // Record 200, behind the table, reads as free: still no slot.
  plant8(unit(200) + kUnitInUse, 0);
  // Each case gets a new column in row 1, so an occupied cell can never be the reason for a
  // refusal.
  int32_t x = 1;
  for (const Case& c : cases) {
    source();
    EXPECT_EQ(call(PlaceUnit, kBuffer, cell(x, 1), c.slot), c.result) << c.slot;
    EXPECT_EQ(occupant(x, 1), c.result < 0 ? kNoUnit : c.result) << c.slot;
    ++x;
  }
  EXPECT_EQ(field(3, kUnitCellX), 0);  // the unit in slot 3 stayed where it was
  // The byte planted for record 200 lies behind the table's block, so the guard bytes there have
  // to be put back.
  restore_heap_guard(ctx.read32(kUnitTableBase));
}

// The order is: fill the source, reset the model slots, copy the record, set the cells, rebuild
// the instances. A failure answers 0 and undoes none of the earlier steps, so each half of the
// test stops at a different step and checks what is left.
TEST_F(UnitTable, FailuresAfterTheSlotKeepWhatWasDone) {
  source();
  reset_model_slots->returns(0);
  EXPECT_EQ(call(PlaceUnit, kBuffer, cell(1, 1), -1), 0);
  EXPECT_EQ(field(0, kUnitInUse), 0);          // nothing copied
  EXPECT_EQ(ctx.read8(kBuffer + kUnitCellX), 1);  // the source already filled

  reset_model_slots->returns(1);
  set_cells_result = 0;
  source();
  EXPECT_EQ(call(PlaceUnit, kBuffer, cell(1, 1), -1), 0);
  EXPECT_EQ(field(0, kUnitInUse), 1);  // the record stays in the table
  EXPECT_EQ(occupant(1, 1), kNoUnit);
  EXPECT_EQ(rebuild_instances->count(), 0u);
}

// A loss is counted for a roster mark of 2 or more once the round is at least 1. Mark 2 in round 3
// raises 4 to 5, while mark 1, mark 0 or round 0 leaves the 4. The counter is a single byte, so
// 255 goes to 0.
TEST_F(UnitTable, RemoveUnitCountsRosterLossesAfterTheDeploymentRound) {
  struct Case {
    uint8_t mark, round, owner;
    uint8_t losses_before, losses_after;
  } cases[] = {
      {2, 3, 1, 4, 5},      {3, 1, 0, 0, 1},    {255, 1, 3, 0, 1},  {2, 3, 2, 255, 0},  // wraps
      {1, 3, 1, 4, 4},      {0, 3, 1, 4, 4},    {2, 0, 1, 4, 4},  // round 0 counts nothing
  };
  for (const Case& c : cases) {
    put_unit(7, 5, 2, c.owner);
    plant8(unit(7) + kUnitRosterMark, c.mark);
    plant8(kTurnCounter, c.round);
    plant8(player_stats_record(c.owner) + kStatsLossCount, c.losses_before);
    EXPECT_EQ(call(RemoveUnit, 5u, 2u), 1);
    EXPECT_EQ(ctx.read8(player_stats_record(c.owner) + kStatsLossCount), c.losses_after)
        << int(c.mark) << " " << int(c.round);
  }
}

TEST_F(UnitTable, AnOwnerlessRosterUnitHasNoStatisticsToCountIn) {
  // No player, and owner 4, the first without a record.
  for (uint8_t owner : {kNoOwner, uint8_t{4}}) {
    put_unit(7, 5, 2, owner);
    plant8(unit(7) + kUnitRosterMark, 2);
    plant8(kTurnCounter, 4);
    // The player block is compared as a whole, so a loss counted at a wrong address inside it
    // would be noticed, not just one in a valid record.
    const std::string around = guest_bytes(kPlayerBlock, 12000);
    EXPECT_EQ(call(RemoveUnit, 5u, 2u), 1);
    EXPECT_EQ(guest_bytes(kPlayerBlock, 12000), around) << int{owner};
  }
}

// Only the in-use byte is cleared. The name, cell and owner stay readable in the slot until
// another unit is copied over them.
TEST_F(UnitTable, ARemovedUnitKeepsItsBytesButIsGone) {
  put_unit(4, 6, 1, 2, 9);
  plant_cstr(unit(4) + kUnitName, "Tank");
  EXPECT_EQ(call(RemoveUnit, 6u, 1u), 1);
  EXPECT_EQ(field(4, kUnitInUse), 0);
  EXPECT_EQ(guest_text(unit(4) + kUnitName), "Tank");
  EXPECT_EQ(field(4, kUnitCellX), 6);
  EXPECT_EQ(field(4, kUnitOwner), 2);
  EXPECT_EQ(occupant(6, 1), kNoUnit);
  // Address 0 means the unit's own cell, which is looked up through the record, and 0xffff marks
  // that cell as empty.
  EXPECT_EQ(set_cells_calls.back(), (std::vector<uint32_t>{4, 0xffff, 0}));
  EXPECT_EQ(remove_instance->last().arg(1), unit(4));
  EXPECT_EQ(call(GetUnit, 4u), 0u);

  // Nothing to remove: an empty cell, a cell off the map.
  EXPECT_EQ(call(RemoveUnit, 6u, 1u), 0);
  EXPECT_EQ(call(RemoveUnit, 12u, 0u), 0);
  EXPECT_EQ(call(RemoveUnit, 0u, 6u), 0);
  // The failed calls end before the instance is removed, so the count is still that of the one
  // real removal.
  EXPECT_EQ(remove_instance->count(), 1u);
}

// The instance is removed first, then the cell is cleared, and the in-use byte is cleared last. A
// failure in either of the first two steps therefore leaves the unit in the table.
TEST_F(UnitTable, AFailedRemovalStepLeavesTheUnitInUse) {
  put_unit(4, 6, 1, 2);
  remove_instance->returns(0);
  EXPECT_EQ(call(RemoveUnit, 6u, 1u), 0);
  EXPECT_EQ(field(4, kUnitInUse), 1);
  EXPECT_EQ(occupant(6, 1), 4);
  EXPECT_TRUE(set_cells_calls.empty());

  remove_instance->returns(1);
  set_cells_result = 0;
  EXPECT_EQ(call(RemoveUnit, 6u, 1u), 0);
  EXPECT_EQ(field(4, kUnitInUse), 1);
}

TEST_F(UnitTable, TheModelSlotByte) {
  put_unit(3, 0, 0, 0);
  // Only the low byte is stored, so 0x1207 becomes 7.
  call(SetUnitModelSlot, unit(3), 0x1207u);
  EXPECT_EQ(field(3, kUnitModelSlotIndex), 7);
  // The register is filled beforehand to show that the getter replaces its lowest byte and leaves
  // the upper three as they were.
  ctx.eax = 0xabcdef00u;
  EXPECT_EQ(call(GetUnitModelSlot, unit(3)), 7);
  EXPECT_EQ(ctx.eax, 0xabcdef07u);  // AL only
  EXPECT_EQ(call(GetUnitModelSlot, 0u), 0);
  EXPECT_EQ(call(ClearUnitModelSlot, unit(3)), unit(3));
  EXPECT_EQ(field(3, kUnitModelSlotIndex), 0);
}

TEST_F(UnitTable, StartUpResetsLeaveEveryOrderAndClassUndefined) {
  // A visible text in place of the cleared one proves that the names are copied from it.
  plant_cstr(texts::kEmptyText, "-");
  // The loop fills one record more than the reset covers, 21 here and 50 for the classes, so that
  // an overrun can be detected.
  for (uint32_t n = 0; n <= 21; ++n) {
    plant8(kOrderRecordTable + kOrderRecordSize * n, 1);
    plant_cstr(kOrderRecordTable + kOrderRecordSize * n + kOrderName, "order name");
    plant8(kOrderRecordTable + kOrderRecordSize * n + 33, 0x44);
  }
  for (uint32_t n = 0; n <= 50; ++n) {
    plant8(unit_class_record(n), 1);
    plant_cstr(unit_class_record(n) + kClassName, "class name");
    plant8(unit_class_record(n) + kClassAdvanceTo, 0x33);
  }
  call(ResetOrderRecords);
  call(ResetUnitClassTable);
  for (uint32_t n = 0; n < 21; ++n) {
    const uint32_t rec = kOrderRecordTable + kOrderRecordSize * n;
    EXPECT_EQ(ctx.read8(rec), 0);
    EXPECT_EQ(guest_text(rec + kOrderName), "-");
    // The old name was longer than the new text. The reset has to end the text, or the rest of the
    // old name would still be read.
    EXPECT_EQ(ctx.read8(rec + kOrderName + 1), 0);  // the terminator
    EXPECT_EQ(ctx.read8(rec + 33), 0x44);
  }
  for (uint32_t n = 0; n < 50; ++n) {
    EXPECT_EQ(ctx.read8(unit_class_record(n)), 0);
    EXPECT_EQ(guest_text(unit_class_record(n) + kClassName), "-");
    EXPECT_EQ(ctx.read8(unit_class_record(n) + kClassAdvanceTo), 0x33);
  }
  // The records after the tables are not touched.
  EXPECT_EQ(ctx.read8(kOrderRecordTable + kOrderRecordSize * 21), 1);
  EXPECT_EQ(ctx.read8(unit_class_record(50)), 1);

  // A cleared text longer than a name field is cut at the field's end.
  plant_cstr(texts::kEmptyText, std::string(60, 'c'));
  call(ResetOrderRecords);
  call(ResetUnitClassTable);
  EXPECT_EQ(guest_text(kOrderRecordTable + kOrderName), std::string(30, 'c'));
  EXPECT_EQ(ctx.read8(kOrderRecordTable + 33), 0x44);
  EXPECT_EQ(guest_text(unit_class_record(0) + kClassName), std::string(35, 'c'));
  EXPECT_EQ(ctx.read8(unit_class_record(0) + kClassName + kClassNameSize), 0);  // the class record's next field
}

}  // namespace
}  // namespace game::exe::test
