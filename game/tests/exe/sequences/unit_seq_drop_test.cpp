/*
 * Runs the object drop and the unit emergence scenes against a planted map and checks what they
 * leave behind. Each test sets up cells, scene objects and queued random draws, calls the scene
 * once or more, then compares its return value, the shared event list and the cell bytes. Events
 * pile up across calls, so a test that makes several calls clears the list where old entries would
 * blur the result. A return of 1 covers scenes that had nothing to do, while 0 means a bad cell or
 * a refused step.
 */
#include <gtest/gtest.h>

#include "sequences/unit_seq_fixture.h"

namespace game::exe::test {
namespace {

using Script = std::vector<std::string>;
constexpr uint32_t kDropName = 0x08000000u;

// Cells lie 3200 units apart, so the camera starts out looking at cell (1, 1).
class DropSceneTest : public UnitSeqTest {
 protected:
  DropSceneTest() {
    plant_map(6, 6);
    camera = {0, 0, 20000, 3200, 3200, 0};
  }
};

TEST_F(DropSceneTest, ObjectFallsFasterEachFrameAndMarksTheCell) {
  std::vector<int32_t> zs;
  on_frame = [this, &zs] { zs.push_back(ctx.read_i32(ctx.read32(kLastSceneObject) + kObjectZ)); };
  fractions = {0.5};
  // Only the low byte of 0x105 ends up in the cell marker, hence the 5 below.
  EXPECT_EQ(call(PlayObjectDropSequence, 2u, 3u, 0x105u, kDropName, 4000), 1);
  // The object starts at 32000. The first step is 1600 and each later one is 480 longer: 1600,
  // 2080, 2560 and so on. The tenth step passes the ground at -5600, after which the object is put
  // at 0 for three closing frames.
  EXPECT_EQ(zs, (std::vector<int32_t>{30400, 28320, 25760, 22720, 19200, 15200, 10720, 5760, 320, -5600, 0, 0, 0}));
  EXPECT_EQ(only("add object"), (Script{"add object 6400 9600 32000 0 0 2047"}));
  EXPECT_EQ(ctx.read_i32(scene_object(0) + kObjectZ), 0);  // landed at the old height
  EXPECT_EQ(byte(2, 3, kCellTerrainIndex), 2);
  EXPECT_EQ(byte(2, 3, kCellMarker), 5);
  EXPECT_EQ(height(2, 3), 4000);
  EXPECT_EQ(object_z(2, 3), 4000);
  EXPECT_EQ(only("spawn9"), (Script{"spawn9 2 3"}));
  EXPECT_EQ(only("load"), (Script{"load 70 -> 0"}));
  EXPECT_EQ(only("free"), (Script{"free 0"}));
  EXPECT_EQ(count("toward"), 0);  // the camera looks at a point within reach
}

TEST_F(DropSceneTest, FallFramesFollowTheGroundHeight) {
  // The fall ends once the height is at or below the ground. The first step reaches 30400 exactly,
  // so ground at 30400 takes one frame and 30399 takes two; ground at or above the start of 32000
  // takes none.
  const std::pair<int32_t, int> cases[] = {{0, 10}, {3200, 9}, {6400, 8}, {30400, 1}, {30399, 2}, {32000, 0}, {50000, 0}};
  for (const auto& [gz, falls] : cases) {
    // Each drop changes the cell's height and marks, so the map is planted afresh for every case.
    plant_map(6, 6);
    plant32(object(1, 1) + kCellObjectZ, static_cast<uint32_t>(gz));
    frames = 0;
    EXPECT_EQ(call(PlayObjectDropSequence, 1u, 1u, 1u, kDropName, 0), 1);
    EXPECT_EQ(frames, falls + 3) << gz;
  }
}

TEST_F(DropSceneTest, CameraTurnsOnlyTowardAFarCell) {
  // The reach is 14400 inclusive: a camera target that far from the cell stays put, and one unit
  // more brings the turn, which keeps the eye and aims 4800 above the ground.
  camera = {0, 0, 20000, 3200 + 14400, 3200, 0};
  EXPECT_EQ(call(PlayObjectDropSequence, 1u, 1u, 1u, kDropName, 0), 1);
  EXPECT_EQ(count("toward"), 0);
  camera = {0, 0, 20000, 3200 - 14401, 3200, 0};
  EXPECT_EQ(call(PlayObjectDropSequence, 1u, 2u, 1u, kDropName, 0), 1);
  EXPECT_EQ(only("toward"), (Script{"toward 0 0 20000 3200 6400 4800"}));

  // The same in y, the reach measured from the cell's own place.
  events.clear();
  camera = {0, 0, 20000, 9600, 16000 - 14400, 0};
  EXPECT_EQ(call(PlayObjectDropSequence, 3u, 5u, 1u, kDropName, 0), 1);
  EXPECT_EQ(count("toward"), 0);
  camera = {0, 0, 20000, 9600, 12800 + 14401, 0};
  EXPECT_EQ(call(PlayObjectDropSequence, 2u, 4u, 1u, kDropName, 0), 1);
  EXPECT_EQ(only("toward"), (Script{"toward 0 0 20000 6400 12800 4800"}));
}

TEST_F(DropSceneTest, NothingIsDroppedOnATakenCellOrAFullTable) {
  put_unit(1, 1, 1);
  EXPECT_EQ(call(PlayObjectDropSequence, 1u, 1u, 1u, kDropName, 0), 1);
  // 141 objects count as full, and 140 still leaves room for one.
  scene_object_count = 141;
  EXPECT_EQ(call(PlayObjectDropSequence, 2u, 2u, 1u, kDropName, 0), 1);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(byte(2, 2, kCellTerrainIndex), 0);
  scene_object_count = 140;
  EXPECT_EQ(call(PlayObjectDropSequence, 2u, 2u, 1u, kDropName, 0), 1);
  EXPECT_EQ(count("add object"), 1);
  EXPECT_EQ(call(PlayObjectDropSequence, 9u, 2u, 1u, kDropName, 0), 0);  // off the map

  // A cell with no ground object fails before anything is loaded or marked.
  events.clear();
  plant16(cell(3, 3) + kCellGroundObjectId, 0xffff);
  EXPECT_EQ(call(PlayObjectDropSequence, 3u, 3u, 1u, kDropName, 0), 0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(byte(3, 3, kCellTerrainIndex), 0);
}

TEST_F(DropSceneTest, FailedAddMovesNoOtherObject) {
  const int32_t earlier = put_scene_object(100, 200, 300);
  // After a failed add this pointer still names the earlier object, so a scene that followed it
  // blindly would drag that object down. The frames, the cell marks and the freeing of the sound
  // go ahead regardless.
  plant32(kLastSceneObject, scene_object(earlier));
  adds_fail = true;
  EXPECT_EQ(call(PlayObjectDropSequence, 1u, 1u, 1u, kDropName, 0), 1);
  EXPECT_EQ(ctx.read_i32(scene_object(earlier) + kObjectZ), 300);
  EXPECT_EQ(byte(1, 1, kCellTerrainIndex), 2);
  EXPECT_EQ(frames, 10 + 3);
  EXPECT_EQ(only("free"), (Script{"free 0"}));
}

// With live at 2, the effects die out after two frames, which is how long the scene keeps
// stepping.
class EmergenceSceneTest : public UnitSeqTest {
 protected:
  EmergenceSceneTest() {
    plant_map(4, 4);
    set_byte(2, 2, kCellMarker, 5);
    set_height(2, 2, 900);
    live = 2;
  }
};

TEST_F(EmergenceSceneTest, ObjectGivesWayToANewUnit) {
  put_scene_object(6400, 6400, 4000);
  game_draws = {2};
  EXPECT_EQ(call(PlayUnitEmergenceSequence, 2u, 2u, 50), 1);
  // The place event is compared with itself here to fix its position in the order; its leading
  // arguments are checked separately below.
  EXPECT_EQ(script(), (Script{"load 99 -> 0",
                              "near 6400 6400 0 5000 5000 9600",
                              "overlay 4",
                              "flatten " + std::to_string(scene_object(0)) + " 1 0 1",
                              "remove object 0",
                              only("place")[0],
                              "visibility 0",
                              "spawn68 6400 6400 0",
                              "play 0",
                              "frame x2",
                              "free 0"}));
  const std::string placed = "place 255 50 " + std::to_string(0x4fa524) + " 0 0 2 2 0 ";
  EXPECT_EQ(only("place")[0].substr(0, placed.size()), placed);
  EXPECT_EQ(byte(2, 2, kCellMarker), 0);
  EXPECT_EQ(height(2, 2), 0);
  EXPECT_EQ(draws, (Script{"game 0 15"}));
}

TEST_F(EmergenceSceneTest, DrawAboveTwoOrNoObjectShowsNothing) {
  // Draws of 0 to 2 let the scene run, so 3 is the first that stops it, before the sound is
  // loaded.
  put_scene_object(6400, 6400, 0);
  game_draws = {3};
  EXPECT_EQ(call(PlayUnitEmergenceSequence, 2u, 2u, 50), 1);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(byte(2, 2, kCellMarker), 5);

  // The queue of draws is empty by now, so the draw is 0 and the scene goes on to the search,
  // which finds nothing.
  scene_objects = 0;
  EXPECT_EQ(call(PlayUnitEmergenceSequence, 2u, 2u, 50), 1);
  EXPECT_EQ(events, (Script{"load 99 -> 0", "near 6400 6400 0 5000 5000 9600", "free 0"}));
  EXPECT_EQ(frames, 0);
}

TEST_F(EmergenceSceneTest, ACellOffTheMapOrWithNoGroundObjectFails) {
  put_scene_object(6400, 6400, 0);
  EXPECT_EQ(call(PlayUnitEmergenceSequence, 7u, 2u, 50), 0);
  plant16(cell(2, 2) + kCellGroundObjectId, 0xffff);
  EXPECT_EQ(call(PlayUnitEmergenceSequence, 2u, 2u, 50), 0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(byte(2, 2, kCellMarker), 5);
}

TEST_F(EmergenceSceneTest, RefusedRemovalEndsWithTheCellsFlattened) {
  put_scene_object(6400, 6400, 0);
  stand_in(RemoveSceneObject, [this](recomp::GuestContext&, int32_t) {
    add("remove object refused");
    return 0;
  });
  EXPECT_EQ(call(PlayUnitEmergenceSequence, 2u, 2u, 50), 0);
  EXPECT_EQ(count("flatten"), 1);
  EXPECT_EQ(count("place"), 0);
  EXPECT_EQ(events.back(), "free 0");
}

}  // namespace
}  // namespace game::exe::test
