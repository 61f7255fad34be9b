/*
 * Exercises three scenes that take units off the map: PlayUnitLossSequence5 sinks the block of
 * cells around a centre, PlayUnitLossSequence6 sinks cells that carry a given marker, and
 * PlayUnitRemovalSequence removes the units around one cell. The tests plant cells, units and
 * scene objects, run a scene, then check both the recorded events and what is left in memory. A
 * scene uses up what it works on and the events pile up, so a test that runs several scenes clears
 * the events and plants again what the next one needs. The failure cases also check that a loaded
 * sound is freed.
 */
#include <gtest/gtest.h>

#include "sequences/unit_seq_fixture.h"

namespace game::exe::test {
namespace {

using Script = std::vector<std::string>;

class SinkingLossTest : public UnitSeqTest {
 protected:
  SinkingLossTest() {
    plant_map(5, 5);
    live = 1;
  }
  int16_t object_angle(int32_t i, uint32_t field) { return ctx.read_i16(scene_object(i) + field); }
};

TEST_F(SinkingLossTest, BlockSinksWithItsObjectAndUnitsThenTheCameraReturns) {
  const int32_t o = put_scene_object(6400, 6400, 1000);
  put_unit(1, 1, 1, 8);
  instances[8] = {3200, 3200, 160};
  put_unit(2, 3, 3, 9);
  instances[9] = {9600, 9600, 160};
  fractions = {0.5};  // a turn of 0 becomes -1
  set_byte(2, 1, kCellDecorKind, 1);
  set_byte(2, 1, kCellDecorIndex, 6);
  EXPECT_EQ(call(PlayUnitLossSequence5, 2u, 2u, 4, 0), 1);

  EXPECT_EQ(draws, (Script{"-2 4"}));
  // The object sinks 3360 a frame, which makes 13440 after four. The units sink 3040 a frame
  // instead, and they start from their own height of 160.
  EXPECT_EQ(ctx.read_i32(scene_object(o) + kObjectZ), 1000 - 13440);
  // The turn of -1 tilts the object by -25 and -17 a frame, so -100 and -68 after four.
  EXPECT_EQ(object_angle(o, kObjectAngle3), -100);
  EXPECT_EQ(object_angle(o, kObjectAngle2), -68);
  EXPECT_EQ(instances[8], (std::array<int32_t, 3>{3200, 3200, 160 - 4 * 3040}));
  // Units at opposite corners of the block tip opposite ways: 12 and 25 a frame, with both signs
  // reversed for the one at (3, 3).
  EXPECT_EQ(angles[8], (std::array<int16_t, 3>{0, 48, 100}));
  EXPECT_EQ(angles[9], (std::array<int16_t, 3>{0, -48, -100}));
  const Script cams = only("cam ");
  ASSERT_EQ(cams.size(), 5u);
  // The eye sinks too, by 2400 a frame: 20000 becomes 17600 after the first and 10400 after the
  // fourth. The point looked at sinks by 3360 from height 0, not from the object's 1000.
  EXPECT_EQ(cams[0], "cam 1000 2000 17600 6400 6400 -3360");
  EXPECT_EQ(cams[3], "cam 1000 2000 10400 6400 6400 -13440");
  EXPECT_EQ(cams[4], "cam 1000 2000 20000 5000 6000 0");  // exactly where it was
  EXPECT_EQ(only("toward"),
            (Script{"toward 1000 2000 20000 6400 6400 1000", "toward 1000 2000 20000 5000 6000 0"}));
  EXPECT_EQ(only("remove"),
            (Script{"remove decoration 6", "remove object 0", "remove 1 1", "remove 3 3"}));
  // Each unit lost is counted, unlike in the removal scene further down.
  EXPECT_EQ(only("count"), (Script{"count 1", "count 2"}));
  // The index 4 does not come from the frame count passed in: the scene called with 3 frames below
  // leaves 4 as well.
  for (int32_t x = 1; x <= 3; ++x)
    for (int32_t y = 1; y <= 3; ++y) EXPECT_EQ(byte(x, y, kCellTerrainIndex), 4);
  EXPECT_EQ(byte(2, 1, kCellDecorKind), 255);
  EXPECT_EQ(byte(2, 1, kCellDecorIndex), 0);
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(only("load"), (Script{"load 78 -> 0"}));
  EXPECT_EQ(only("free"), (Script{"free 0"}));
}

// The sound is chosen by variant and loaded before the object matters, so the case without an
// object still loads 78. That case then skips the draw, the play and all five frames, while the
// units are removed and the camera returns in every case.
TEST_F(SinkingLossTest, FramesAndVariantsChangeOnlyTheirOwnParts) {
  struct Case {
    const char* name;
    bool object;
    int32_t frames, variant;
    int expected_frames, draws;
    const char* load;
    const char* play;
  } const cases[] = {
      {"no frames", true, 0, 1, 0, 1, "load 100 -> 0", "play 0"},
      {"no object", false, 5, 0, 0, 0, "load 78 -> 0", nullptr},
      {"no sound", true, 2, 2, 2, 1, nullptr, "play -1"},
  };
  for (const Case& c : cases) {
    // The previous case has changed the block's cells and removed its unit, so the map, object and
    // unit are set up afresh.
    plant_map(5, 5);
    scene_objects = 0;
    if (c.object) put_scene_object(6400, 6400, 0);
    put_unit(1, 2, 2, 8);
    instances[8] = {6400, 6400, 160};
    events.clear();
    draws.clear();
    frames = 0;
    EXPECT_EQ(call(PlayUnitLossSequence5, 2u, 2u, c.frames, c.variant), 1) << c.name;
    EXPECT_EQ(frames, c.expected_frames) << c.name;
    EXPECT_EQ(static_cast<int>(draws.size()), c.draws) << c.name;
    EXPECT_EQ(only("load"), c.load ? Script{c.load} : Script{}) << c.name;
    EXPECT_EQ(only("play"), c.play ? Script{c.play} : Script{}) << c.name;
    EXPECT_FALSE(in_use(1)) << c.name;
    EXPECT_EQ(only("cam ").back(), "cam 1000 2000 20000 5000 6000 0") << c.name;
  }
}

TEST_F(SinkingLossTest, UnitOnTwoCellsOfTheBlockIsTakenOnce) {
  put_unit(1, 1, 1, 8);
  // Cell (1, 2) names the same unit as (1, 1). The unit must enter the list once, or it would be
  // counted and removed twice.
  plant16(cell(1, 2) + kCellOccupantId, 1);
  instances[8] = {3200, 3200, 160};
  EXPECT_EQ(call(PlayUnitLossSequence5, 2u, 2u, 0, 0), 1);
  EXPECT_EQ(only("count"), (Script{"count 1"}));
  EXPECT_EQ(only("remove"), (Script{"remove 1 1"}));
}

TEST_F(SinkingLossTest, BlockOverTheLastColumnFailsAfterSixCells) {
  put_unit(1, 4, 2);
  EXPECT_EQ(call(PlayUnitLossSequence5, 4u, 2u, 3, 0), 0);
  // The block is walked column by column: x = 3 and x = 4 are changed, then x = 5 is off the map
  // and the scene fails. The six changed cells are not restored.
  for (int32_t y = 1; y <= 3; ++y) {
    EXPECT_EQ(byte(3, y, kCellTerrainIndex), 4);
    EXPECT_EQ(byte(4, y, kCellTerrainIndex), 4);
  }
  // Units go only after the whole block has been walked, so this one survives although its cell
  // has changed.
  EXPECT_TRUE(in_use(1));
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(events.back(), "free 0");
  EXPECT_EQ(call(PlayUnitLossSequence5, 0u, 2u, 3, 0), 0);  // the first cell is off the map
  EXPECT_EQ(byte(0, 2, kCellTerrainIndex), 0);
}

// A decoration that cannot be removed ends either sinking scene, with its
// sound freed and the cell's decoration kept.
TEST_F(SinkingLossTest, ADecorationNotRemovedEndsTheSceneWithItsSoundFreed) {
  answers["remove decoration"] = 0;
  set_byte(2, 1, kCellDecorKind, 1);
  set_byte(2, 1, kCellDecorIndex, 6);
  EXPECT_EQ(call(PlayUnitLossSequence5, 2u, 2u, 4, 0), 0);
  EXPECT_EQ(only("free"), (Script{"free 0"}));
  EXPECT_EQ(byte(2, 1, kCellDecorIndex), 6);
  EXPECT_EQ(frames, 0);

  events.clear();
  set_byte(3, 3, kCellMarker, 2);
  set_byte(3, 3, kCellDecorKind, 1);
  EXPECT_EQ(call(PlayUnitLossSequence6, 2u, 1), 0);
  EXPECT_EQ(only("free"), (Script{"free 0"}));
  // The decoration is dealt with before the search for an object below, so that search never
  // starts.
  EXPECT_EQ(count("near"), 0);
}

TEST_F(SinkingLossTest, RemovingTheSelectedUnitClearsTheSelection) {
  put_unit(1, 1, 1);
  selection_id = 1;
  EXPECT_EQ(call(PlayUnitLossSequence5, 2u, 2u, 0, 3), 1);
  // 65535 with -1 -1 is the empty selection. It is sent only when the removed unit is the selected
  // one, as the second half shows with 7 selected and unit 2 removed.
  EXPECT_EQ(only("select"), (Script{"select 65535 -1 -1"}));

  put_unit(2, 1, 1);
  selection_id = 7;
  events.clear();
  EXPECT_EQ(call(PlayUnitLossSequence5, 2u, 2u, 0, 3), 1);
  EXPECT_EQ(count("select"), 0);
}

TEST_F(SinkingLossTest, GroupTakesItsCellsAndIsUsedUp) {
  plant_map(6, 6);
  // Twelve marked cells fill the first two rows, one unit on each. All of them are candidates, but
  // the unit list is full after units 0 to 9.
  for (uint32_t i = 0; i < 12; ++i) {
    const auto x = static_cast<int32_t>(i % 6), y = static_cast<int32_t>(i / 6);
    set_byte(x, y, kCellMarker, 9);
    put_unit(i, x, y, static_cast<uint8_t>(i));
    instances[static_cast<int32_t>(i)] = {x * 3200, y * 3200, 160};
  }
  put_scene_object(160, 160, -4800);  // below the first cell
  EXPECT_EQ(call(PlayUnitLossSequence6, 9u, 2), 1);
  EXPECT_EQ(count("remove ") - count("remove object"), 10);  // the list holds ten
  EXPECT_TRUE(in_use(10));
  EXPECT_TRUE(in_use(11));
  // The last cell is changed and its marker cleared although its unit no longer fitted the list.
  // The cleared markers are why the second call finds no cell.
  EXPECT_EQ(byte(5, 1, kCellMarker), 0);
  EXPECT_EQ(byte(5, 1, kCellTerrainIndex), 4);
  EXPECT_EQ(only("near"), (Script{"near 160 160 -4800 500 500 12800"}));
  EXPECT_EQ(only("load"), (Script{"load 100 -> 0"}));

  events.clear();
  frames = 0;
  EXPECT_EQ(call(PlayUnitLossSequence6, 9u, 2), 0);  // nothing has the value any more
  EXPECT_EQ(events, (Script{"load 100 -> 0", "free 0"}));
  EXPECT_EQ(frames, 0);
}

TEST_F(SinkingLossTest, GroupWithNothingBelowItsFirstCellSearchesBelowTheSecond) {
  set_byte(1, 3, kCellMarker, 2);
  set_byte(3, 3, kCellMarker, 2);
  set_byte(4, 4, kCellMarker, 2);                 // a third cell is not searched
  const int32_t o = put_scene_object(9760, 9760, -4800);  // below (3, 3)
  EXPECT_EQ(call(PlayUnitLossSequence6, 2u, 1), 1);
  // The search point is the cell times 3200 plus 160: 3360 for 1 and 9760 for 3. The second search
  // runs because the first finds nothing.
  EXPECT_EQ(only("near"), (Script{"near 3360 9760 -4800 500 500 12800", "near 9760 9760 -4800 500 500 12800"}));
  EXPECT_EQ(only("remove object"), (Script{"remove object " + std::to_string(o)}));
  EXPECT_EQ(frames, 1);
}

TEST_F(SinkingLossTest, GroupOfOneCellSearchesBelowItOnly) {
  set_byte(3, 3, kCellMarker, 2);
  // Finding no object is not a failure: the scene succeeds without running a frame.
  EXPECT_EQ(call(PlayUnitLossSequence6, 2u, 1), 1);
  EXPECT_EQ(only("near"), (Script{"near 9760 9760 -4800 500 500 12800"}));
  EXPECT_EQ(frames, 0);
}

TEST_F(SinkingLossTest, GroupWithoutACellArrayHasNoCell) {
  plant32(kMapCellArray, 0);
  EXPECT_EQ(call(PlayUnitLossSequence6, 0u, 1), 0);
  // The sound is loaded before the cells are looked for, so even this early end has to free it.
  EXPECT_EQ(events, (Script{"load 100 -> 0", "free 0"}));
  EXPECT_EQ(frames, 0);
}

class RemovalSceneTest : public UnitSeqTest {
 protected:
  RemovalSceneTest() {
    plant_map(3, 3);
    // The eye starts at height 5000, below the 12800 that the scene raises it to, so the expected
    // eyes show the change.
    camera = {100, 200, 5000, 0, 0, 0};
    live = 1;
  }
};

TEST_F(RemovalSceneTest, CornerCellTakesTheUnitsAroundItWithoutCountingThem) {
  put_unit(1, 1, 0, 11);
  put_unit(2, 0, 1, 12);
  put_unit(3, 1, 1, 13);
  set_byte(1, 1, kCellDecorKind, 3);  // spared
  put_unit(4, 0, 0, 14);              // the cell itself, looked at last
  // The clear eye moves each coordinate of the eye it is given.
  stand_in(FindClearCameraEye, [this](Ctx& c, uint32_t ex, uint32_t ey, uint32_t ez, int32_t x, int32_t y, int32_t z) {
    add("clear eye " + list({x, y, z}));
    c.write32(ex, c.read32(ex) + 1);
    c.write32(ey, c.read32(ey) + 2);
    c.write32(ez, c.read32(ez) + 3);
  });
  EXPECT_EQ(call(PlayUnitRemovalSequence, 0u, 0u, 1), 1);
  // Neighbours come column by column, (0, 1) before (1, 0), and the cell itself last. Those off
  // the map are skipped, where the sinking block would fail.
  EXPECT_EQ(only("state"), (Script{"state 12 5", "state 11 5", "state 14 5"}));
  EXPECT_EQ(only("clear eye"), (Script{"clear eye 0 0 0"}));  // looking at the ground object
  EXPECT_EQ(only("toward"), (Script{"toward 101 202 12803 0 0 0"}));
  EXPECT_EQ(only("spawn31"), (Script{"spawn31 0 0"}));
  EXPECT_EQ(only("remove"), (Script{"remove 0 1", "remove 1 0", "remove 0 0"}));
  EXPECT_EQ(count("count"), 0);
  EXPECT_TRUE(in_use(3));
  EXPECT_EQ(events.back(), "free 0");
}

TEST_F(RemovalSceneTest, UnitOnTwoCellsIsRemovedOnce) {
  put_unit(1, 1, 0, 11);
  plant16(cell(0, 1) + kCellOccupantId, 1);
  EXPECT_EQ(call(PlayUnitRemovalSequence, 0u, 0u, 1), 1);
  // The walk meets the unit at (0, 1) first, yet the effect and the removal name (1, 0), where the
  // unit was put.
  EXPECT_EQ(only("spawn18"), (Script{"spawn18 1 0"}));
  EXPECT_EQ(only("remove"), (Script{"remove 1 0"}));
}

TEST_F(RemovalSceneTest, LaterCellsFollowTheirFirstVictim) {
  put_unit(1, 2, 1);
  EXPECT_EQ(call(PlayUnitRemovalSequence, 1u, 1u, 0), 1);
  // With 0 as the last argument and a victim found, the camera focuses on the victim's cell and
  // makes no separate move toward the centre.
  EXPECT_EQ(only("focus"), (Script{"focus 2 1 9 7 1 1"}));
  EXPECT_EQ(count("toward"), 0);
  EXPECT_EQ(count("clear eye"), 0);

  events.clear();
  EXPECT_EQ(call(PlayUnitRemovalSequence, 1u, 1u, 0), 1);  // nobody left: the camera looks at the cell
  EXPECT_EQ(only("toward"), (Script{"toward 100 200 12800 3200 3200 0"}));
}

TEST_F(RemovalSceneTest, FailedLoadOrBurstEndsTheScene) {
  put_unit(1, 2, 1);
  failing_loads = {84};
  EXPECT_EQ(call(PlayUnitRemovalSequence, 1u, 1u, 0), 0);
  EXPECT_EQ(events, (Script{"overlay 4", "load 84 failed"}));
  failing_loads.clear();
  answers["spawn31"] = 0;
  events.clear();
  EXPECT_EQ(call(PlayUnitRemovalSequence, 1u, 1u, 0), 0);
  // The refused effect ends the scene before the removal, so the unit stays and only the sound has
  // to be given back.
  EXPECT_TRUE(in_use(1));
  EXPECT_EQ(events.back(), "free 0");
}

}  // namespace
}  // namespace game::exe::test
