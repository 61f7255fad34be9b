// The unit instances' setters and removal, and the model slots.
#include <string>
#include <vector>

#include "exe/objects/objects_decl.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"
#include "scenes/scene_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Checks that a unit, its instance and its model slot stay in step when they are set, released or
// removed. The unit holds an instance id and a slot index, and the slot points back at both;
// standing_unit() and wear() plant these links. What reaches the graphics objects is recorded in
// `library_calls`, so a test can check the order of the calls as well as the records. Several
// tests go on from the state their earlier lines left, so the order of the steps inside a test
// matters.
class SceneInstancesTest : public PlantedScenesTest {
 protected:

  SceneInstancesTest() {
  }
  // Unit `id` in use with instance `instance_id`, shown, with a library object.
  uint32_t standing_unit(uint32_t id, uint8_t instance_id, uint32_t object) {
    plant8(unit(id) + kUnitInUse, 1);
    plant8(unit(id) + kUnitInstance, instance_id);
    plant8(instance(instance_id) + kInstanceState, kInstanceShown);
    plant32(instance(instance_id) + kInstanceObject, object);
    return unit(id);
  }
  // Slot n worn by unit `id` on instance `instance_id`.
  void wear(int32_t n, uint32_t id, uint8_t instance_id) {
    plant32(slot(n) + kModelSlotInUse, 1);
    // A value of its own for each slot, so a recorded DetachModel tells which slot it came from:
    // slot 6 gives 0x0a000006.
    plant32(slot(n) + kModelSlotController, 0x0a000000u + static_cast<uint32_t>(n));
    plant32(slot(n) + kModelSlotInstance, instance(instance_id));
    plant32(slot(n) + kModelSlotUnit, unit(id));
    // A 0 in this byte means that the unit wears no model, so a worn slot needs an n of at least
    // 1.
    plant8(unit(id) + kUnitModelSlotIndex, static_cast<uint8_t>(n));
  }
};

TEST_F(SceneInstancesTest, SettersRefuseFreeRecordsAndBadIds) {
  // -1 and 201 lie just outside the table, while 7 is a valid id whose record is free.
  for (int32_t id : {-1, 201, 7}) {
    EXPECT_EQ(call(SetInstancePosition, id, 1, 2, 3), 0) << id;
    EXPECT_EQ(call(SetInstanceAngles, id, 1u, 2u, 3u), 0) << id;
    EXPECT_EQ(call(GetInstancePosition, id, kWord, kWord, kWord), 0) << id;
    EXPECT_EQ(call(OrientInstanceToward, id, 0, 0, 0, 1, 1, 1), 0) << id;
    EXPECT_EQ(call(SetInstanceModel, id, kText), 0) << id;
  }
  // The state setter checks the id alone. It has to accept free records, because the state is what
  // marks a record as in use.
  EXPECT_EQ(call(SetInstanceState, 201, 1u), 0);
  EXPECT_EQ(call(SetInstanceState, 200, 0x103u), 1);  // a free record too, the low byte
  EXPECT_EQ(ctx.read8(instance(200) + kInstanceState), 3);
  // Accepted now, because the line before gave record 200 a state other than free.
  EXPECT_EQ(call(SetInstancePosition, 200, 1, 2, 3), 1);
  EXPECT_EQ(call(SetInstanceState, 0, 2u), 1);  // id 0 is a record too
  EXPECT_EQ(ctx.read8(instance(0) + kInstanceState), 2);
  EXPECT_EQ(call(SetInstancePosition, 0, 4, 5, 6), 1);
  EXPECT_EQ(ctx.read_i32(instance(0) + kObjectZ), 6);
  // None of these records has a library object, so the changes stay in the records.
  EXPECT_TRUE(library_calls.empty());
}

TEST_F(SceneInstancesTest, SettersWriteTheRecordThenTellTheLibraryObject) {
  plant8(instance(4) + kInstanceState, kInstanceShown);
  EXPECT_EQ(call(SetInstancePosition, 4, 10, 20, 30), 1);
  EXPECT_EQ(call(GetInstancePosition, 4, kWord, kWord + 4, kWord + 8), 1);
  EXPECT_EQ(ctx.read_i32(kWord + 8), 30);
  // Without an object there is nothing to turn, yet the call still succeeds.
  EXPECT_EQ(call(OrientInstanceToward, 4, 0, 0, 0, 1, 1, 1), 1);
  EXPECT_EQ(call(SetInstanceAngles, 4, 1u, 2u, 3u), 1);
  EXPECT_EQ(ctx.read16(instance(4) + kObjectAngle3), 3);
  EXPECT_TRUE(library_calls.empty());

  const uint32_t object = library_object(0);
  plant32(instance(4) + kInstanceObject, object);
  EXPECT_EQ(call(SetInstancePosition, 4, 11, 21, 31), 1);
  // The record is written even when an object exists, so both hold the new position.
  EXPECT_EQ(ctx.read_i32(instance(4) + kObjectX), 11);
  EXPECT_EQ(call(GetInstancePosition, 4, kWord, kWord + 4, kWord + 8), 1);
  EXPECT_EQ(ctx.read_i32(kWord), 7);  // the object's position, not the record's
  // Angles are not reduced to one turn: 4096 + 100 is stored as 4196. The word 0xfff0 reaches the
  // library as the signed value -16.
  EXPECT_EQ(call(SetInstanceAngles, 4, 4096u + 100u, 0xfff0u, 0u), 1);
  EXPECT_EQ(ctx.read16(instance(4) + kObjectAngle1), 4196);
  EXPECT_EQ(call(OrientInstanceToward, 4, 0, 0, 0, 1, 1, 1), 1);
  const std::string o = std::to_string(object);
  EXPECT_EQ(library_calls, (std::vector<std::string>{"SetObjectPosition " + o + " 11 21 31", "QueryObjectTransformB",
                                                     "SetObjectTransform " + o + " 4196 -16 0", "BuildObjectRotation"}));
}

// The angles come from the record (+32, +34, +36), as signed 16-bit words
// each through its own address; a record not in use or an id outside
// 0..200 writes nothing.
TEST_F(SceneInstancesTest, AnglesAreReadFromTheRecordOnlyWhenInUse) {
  plant8(instance(200) + kInstanceState, kInstanceShown);
  plant16(instance(200) + 32, 0x0123);
  plant16(instance(200) + 34, 0xfff0);
  plant16(instance(200) + 36, 0x0800);
  const uint32_t out = kWord;
  // A filler that shows exactly which bytes are written: three words change and the fourth keeps
  // 0x5555.
  plant_dwords(out, {0x55555555u, 0x55555555u});
  // The outputs lie two bytes apart, so a write wider than 16 bits would spill into the next word
  // and, at the last one, into the filler.
  EXPECT_EQ(call(GetInstanceAngles, 200, out, out + 2, out + 4), 1);
  EXPECT_EQ(ctx.read16(out), 0x0123);
  EXPECT_EQ(ctx.read16(out + 2), 0xfff0);
  EXPECT_EQ(ctx.read16(out + 4), 0x0800);
  EXPECT_EQ(ctx.read16(out + 6), 0x5555);
  for (int32_t id : {-1, 201, 7}) {
    plant_dwords(out, {0x55555555u, 0x55555555u});
    EXPECT_EQ(call(GetInstanceAngles, id, out, out + 2, out + 4), 0) << id;
    EXPECT_EQ(ctx.read32(out), 0x55555555u) << id;
    EXPECT_EQ(ctx.read32(out + 4), 0x55555555u) << id;
  }
}

TEST_F(SceneInstancesTest, AnUnknownModelLeavesNoHandle) {
  // A hidden instance counts as in use, so its model may be set.
  plant8(instance(2) + kInstanceState, kInstanceHidden);
  EXPECT_EQ(call(SetInstanceModel, 2, resource("tank", 12)), 1);
  EXPECT_EQ(ctx.read_i32(instance(2) + kInstanceOwnModel), 12);
  EXPECT_EQ(call(SetInstanceModel, 2, unknown("nothing")), 1);
  // An unknown name is no failure, but the handle 12 from before must not survive in either field.
  EXPECT_EQ(ctx.read_i32(instance(2) + kObjectHandle), -1);
  EXPECT_EQ(ctx.read_i32(instance(2) + kInstanceOwnModel), -1);
}

TEST_F(SceneInstancesTest, RemovingAUnitReleasesItsSlotBeforeItsObject) {
  const uint32_t object = library_object(0);
  const uint32_t u = standing_unit(3, 9, object);
  plant32(instance(9) + kInstancePart, 0x0b000000u);
  wear(6, 3, 9);
  auto& detach_part = fake(QueryObjectStatic.address);
  EXPECT_EQ(call(RemoveUnitInstance, u), 1);
  const std::string o = std::to_string(object);
  // The model is detached while the object still exists; the object leaves the group after that.
  EXPECT_EQ(library_calls, (std::vector<std::string>{"DetachModel " + std::to_string(0x0a000006u), "RemoveObject " + o}));
  EXPECT_EQ(detach_part.count(), 1u);
  EXPECT_EQ(detach_part.last().arg(2), 0x0b000000u);
  EXPECT_EQ(ctx.read32(slot(6) + kModelSlotInUse), 0u);
  EXPECT_EQ(ctx.read8(u + kUnitModelSlotIndex), 0);
  EXPECT_EQ(ctx.read8(instance(9) + kInstanceState), kInstanceFree);
  EXPECT_EQ(ctx.read32(instance(9) + kInstanceObject), 0u);
  EXPECT_EQ(ctx.read32(instance(9) + kInstancePart), 0u);
  // The unit keeps its instance id although the record is now free, so that id alone does not
  // prove a unit has an instance.
  EXPECT_EQ(ctx.read8(u + kUnitInstance), 9);

  // Refusals leave everything as it was.
  EXPECT_EQ(call(RemoveUnitInstance, 0u), 0);
  plant8(unit(4) + kUnitInUse, 0);
  EXPECT_EQ(call(RemoveUnitInstance, unit(4)), 0);
  const uint32_t v = standing_unit(5, 10, object);
  plant8(v + kUnitModelSlotIndex, 7);  // a free slot: its release fails
  library_calls.clear();
  // A failed slot release stops the removal before the object is touched, and the instance stays
  // shown.
  EXPECT_EQ(call(RemoveUnitInstance, v), 0);
  EXPECT_TRUE(library_calls.empty());
  EXPECT_EQ(ctx.read8(instance(10) + kInstanceState), kInstanceShown);
  // An instance id past the table names no record.
  plant8(v + kUnitModelSlotIndex, 0);
  // Ids run from 0 to 200, so 201 is the first one past the table.
  plant8(v + kUnitInstance, 201);
  EXPECT_EQ(call(RemoveUnitInstance, v), 0);
  EXPECT_TRUE(library_calls.empty());

  // No model slot and no part: nothing to release or detach, and the object
  // still leaves the group.
  plant8(v + kUnitInstance, 10);
  EXPECT_EQ(call(RemoveUnitInstance, v), 1);
  // Still the one call from the first removal: instance 10 has no part to detach.
  EXPECT_EQ(detach_part.count(), 1u);
  EXPECT_EQ(library_calls, (std::vector<std::string>{"RemoveObject " + o}));
  EXPECT_EQ(ctx.read8(instance(10) + kInstanceState), kInstanceFree);
}

TEST_F(SceneInstancesTest, ClearingKeepsRecord200AndThePositions) {
  wear(2, 1, 1);
  plant8(unit(1) + kUnitInUse, 1);
  // 0 and 199 are the first and last records that are cleared, and 200 is the one left alone.
  for (uint32_t i : {0u, 199u, 200u}) {
    plant8(instance(i) + kInstanceState, kInstanceShown);
    plant32(instance(i) + kInstanceObject, 0x1234);
    plant32(instance(i) + kObjectX, 55);
  }
  EXPECT_EQ(call(ClearInstances), 1);
  // The slots are released before the group is emptied, so this call comes last.
  EXPECT_EQ(library_calls.back(), "RemoveAllObjects");
  EXPECT_EQ(ctx.read32(slot(2) + kModelSlotInUse), 0u);
  for (uint32_t i : {0u, 199u}) {
    EXPECT_EQ(ctx.read8(instance(i) + kInstanceState), 0);
    EXPECT_EQ(ctx.read32(instance(i) + kInstanceObject), 0u);
    // Clearing resets the state and the object pointer but does not wipe the whole record.
    EXPECT_EQ(ctx.read_i32(instance(i) + kObjectX), 55);
  }
  EXPECT_EQ(ctx.read8(instance(200) + kInstanceState), kInstanceShown);
}

TEST_F(SceneInstancesTest, ModelSlotsStartFreeWithRandomCountdowns) {
  std::vector<std::pair<int32_t, int32_t>> draws;
  stand_in(RandomReal, [&](GuestContext&, int32_t low, int32_t range) {
    draws.emplace_back(low, range);
    // Each draw gives a different fraction: the first returns 8.9 and the twentieth 27.9. The
    // countdowns 8 and 27 checked below show that the fraction is cut off and not rounded.
    return 7.9 + static_cast<double>(draws.size());
  });
  plant_cstr(slot(3) + kModelSlotName, "kept");
  // Fills six consecutive words from the in-use flag on, so that each zero below is the work of
  // InitModelSlots.
  plant_dwords(slot(3) + kModelSlotInUse, {1, 2, 3, 4, 5, 6});
  plant32(slot(20) + kModelSlotInUse, 9);  // the list behind the slots
  InitModelSlots(ctx);
  EXPECT_EQ(ctx.read32(slot(20) + kModelSlotInUse), 9u);
  for (uint32_t field : {kModelSlotController, kModelSlotInstance, kModelSlotUnit, kModelSlotLength})
    EXPECT_EQ(ctx.read32(slot(3) + field), 0u) << field;
  // One draw for each of the twenty slots.
  EXPECT_EQ(draws.size(), 20u);
  EXPECT_EQ(draws[0], (std::pair<int32_t, int32_t>{0, 200}));
  EXPECT_EQ(ctx.read_i32(slot(0) + kModelSlotCountdown), 8);
  EXPECT_EQ(ctx.read_i32(slot(19) + kModelSlotCountdown), 27);
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInUse), 0u);
  EXPECT_EQ(guest_text(slot(3) + kModelSlotName), "kept");
}

TEST_F(SceneInstancesTest, SlotValuesAndReplays) {
  wear(5, 1, 1);
  plant_f32(slot(5) + kModelSlotLength, 12.9f);
  EXPECT_EQ(GetModelSlotValue(ctx, 5), 12);
  for (int32_t n : {-1, 0, 20}) {  // slot 0 is a slot; the words before and after the table are not
    // Slots -1 and 20 are made to look like real ones, so a range check is what makes them answer
    // 0.
    plant32(slot(n) + kModelSlotInUse, 1);
    plant_f32(slot(n) + kModelSlotLength, 40.0f);
  }
  EXPECT_EQ(GetModelSlotValue(ctx, 0), 40);
  // 6 is a valid number, but the slot is free, and that also gives 0.
  for (int32_t bad : {-1, 20, 6}) EXPECT_EQ(GetModelSlotValue(ctx, bad), 0) << bad;
  for (int32_t bad : {-1, 20}) EXPECT_EQ(ReleaseModelSlot(ctx, bad), 0) << bad;
  // Slot 0 can be read and released, although UpdateModelSlot refuses it below.
  EXPECT_EQ(ReleaseModelSlot(ctx, 0), 1);
  EXPECT_EQ(ctx.read32(slot(0) + kModelSlotInUse), 0u);

  EXPECT_EQ(UpdateModelSlot(ctx, 6), 1);  // free: nothing to do
  EXPECT_TRUE(library_calls.empty());
  for (int32_t bad : {0, 20, -3}) EXPECT_EQ(UpdateModelSlot(ctx, bad), 0) << bad;
  EXPECT_EQ(UpdateModelSlot(ctx, 5), 1);
  EXPECT_EQ(library_calls, (std::vector<std::string>{"GetPlaybackControl", "PlaybackRestart", "PlaybackRelease"}));
  // Without a playback control there is nothing to restart, and the update reports failure.
  playback = 0;
  EXPECT_EQ(UpdateModelSlot(ctx, 5), 0);

  // A release keeps the name, the countdown and the length.
  plant32(slot(5) + kModelSlotCountdown, 33);
  EXPECT_EQ(ReleaseModelSlot(ctx, 5), 1);
  EXPECT_EQ(ctx.read32(slot(5) + kModelSlotInstance), 0u);
  EXPECT_EQ(ctx.read32(slot(5) + kModelSlotController), 0u);
  EXPECT_EQ(ctx.read32(slot(5) + kModelSlotUnit), 0u);
  EXPECT_EQ(ctx.read_i32(slot(5) + kModelSlotCountdown), 33);
  EXPECT_EQ(ctx.read_f32(slot(5) + kModelSlotLength), 12.9f);
  // The length is still 12.9 here; the cleared in-use flag is what turns the value into 0.
  EXPECT_EQ(GetModelSlotValue(ctx, 5), 0);
  // Releasing a slot twice fails the second time, just like a number past the table.
  EXPECT_EQ(ReleaseModelSlot(ctx, 5), 0);
  EXPECT_EQ(ReleaseModelSlot(ctx, 20), 0);
}

TEST_F(SceneInstancesTest, ReleasingAllUnitModelsClearsEveryUnitInUse) {
  standing_unit(1, 1, 0);
  standing_unit(2, 2, 0);
  standing_unit(6, 6, 0);
  wear(9, 6, 6);
  wear(11, 1, 1);
  plant8(unit(2) + kUnitModelSlotIndex, 11);  // left over: slot 11 names unit 1
  plant8(unit(3) + kUnitModelSlotIndex, 4);   // not in use: untouched
  EXPECT_EQ(call(ReleaseAllUnitModels), 1);
  EXPECT_EQ(ctx.read32(slot(11) + kModelSlotInUse), 0u);
  EXPECT_EQ(ctx.read32(slot(9) + kModelSlotInUse), 0u) << "every slot in use is released";
  EXPECT_EQ(ctx.read8(unit(6) + kUnitModelSlotIndex), 0);
  EXPECT_EQ(ctx.read8(unit(1) + kUnitModelSlotIndex), 0);
  // The index is cleared although slot 11 belonged to unit 1. Otherwise unit 2 would go on
  // pointing at a slot that may be given to another unit.
  EXPECT_EQ(ctx.read8(unit(2) + kUnitModelSlotIndex), 0);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitModelSlotIndex), 4);
}

}  // namespace
}  // namespace game::exe::test
