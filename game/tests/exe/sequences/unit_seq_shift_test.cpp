/*
 * Runs two scripted scenes on a small planted map and compares the event log, cell bytes and model
 * positions with exact values. PlayScriptSequence7 raises or lowers what stands on one cell, and
 * PlayScriptSequence8 carries a block of three by three cells along an axis. The fixture
 * constructors plant the map, and the tests add units, objects or refusals before the call,
 * because the scene works from that state. Both scenes load two sounds, and the failure tests
 * require both to be freed whatever stops the scene.
 */
#include <gtest/gtest.h>

#include "sequences/unit_seq_fixture.h"

namespace game::exe::test {
namespace {

using Script = std::vector<std::string>;

class LiftSceneTest : public UnitSeqTest {
 protected:
  LiftSceneTest() {
    plant_map(5, 5);
    // Cells are 3200 units wide, so this object stands on cell (2, 2), the cell the lift tests
    // name.
    put_scene_object(6400, 6400, 1000);
  }
};

// Mode 1 lowers by 800 units a frame, so four frames bring everything down by 3200. The unit's
// model goes from 160 through -640, -1440 and -2240 to -3040, while the camera target follows the
// scene object from 1000 to -2200. The scene object, cell object, cell height and decoration must
// end lower by the same amount, or the things on the cell would come apart.
TEST_F(LiftSceneTest, LoweringMovesEverythingOnTheCell) {
  put_unit(1, 2, 2, 6, 3);
  instances[6] = {6400, 6400, 160};
  set_byte(2, 2, kCellDecorKind, 1);
  set_byte(2, 2, kCellDecorIndex, 2);
  plant32(decoration(2) + kObjectZ, 500);
  EXPECT_EQ(call(PlayScriptSequence7, 2u, 2u, 1, 4), 1);
  EXPECT_EQ(script(), (Script{"load 76 -> 0", "load 77 -> 1", "near 6400 6400 0 5000 5000 5000",
                              "toward 1000 2000 20000 6400 6400 1000", "play 0 loop", "overlay 4",
                              "inst 6 6400 6400 -640", "cam 1000 2000 20000 6400 6400 200", "frame",
                              "inst 6 6400 6400 -1440", "cam 1000 2000 20000 6400 6400 -600", "frame",
                              "inst 6 6400 6400 -2240", "cam 1000 2000 20000 6400 6400 -1400", "frame",
                              "inst 6 6400 6400 -3040", "cam 1000 2000 20000 6400 6400 -2200", "frame",
                              "play 1", "visibility 3", "free 0", "free 1"}));
  EXPECT_EQ(ctx.read_i32(scene_object(0) + kObjectZ), 1000 - 3200);
  EXPECT_EQ(object_z(2, 2), -3200);
  EXPECT_EQ(height(2, 2), -3200);
  EXPECT_EQ(ctx.read_i32(decoration(2) + kObjectZ), 500 - 3200);
}

// Mode 0 raises by 800 a frame, so two frames take the object from 1000 to 2600. Mode 2 still runs
// its three frames but moves nothing. Without an object nearby no frame runs and the camera does
// not turn, yet the closing sound is played in every case.
TEST_F(LiftSceneTest, ModeCountAndObjectDecideWhatRuns) {
  struct Case {
    const char* name;
    int32_t mode, frames;
    bool object;
    int expected_frames;
    int32_t object_z;
  } const cases[] = {{"other mode", 2, 3, true, 3, 1000},
                     {"raise", 0, 2, true, 2, 2600},
                     {"no frames", 0, 0, true, 0, 1000},
                     {"no object", 0, 5, false, 0, 1000}};
  for (const Case& c : cases) {
    plant_map(5, 5);
    // Starting the count again puts the next object in slot 0, the slot that the height check
    // below reads.
    scene_objects = 0;
    // An x of 60000 is far outside the 5000 range that the scene searches around the cell, so this
    // object is not found.
    put_scene_object(c.object ? 6400 : 60000, 6400, 1000);
    events.clear();
    frames = 0;
    EXPECT_EQ(call(PlayScriptSequence7, 2u, 2u, c.mode, c.frames), 1) << c.name;
    EXPECT_EQ(frames, c.expected_frames) << c.name;
    EXPECT_EQ(ctx.read_i32(scene_object(0) + kObjectZ), c.object_z) << c.name;
    EXPECT_EQ(count("play 1"), 1) << c.name;
    EXPECT_EQ(count("visibility"), 0) << c.name;  // no unit on the cell
    EXPECT_EQ(count("toward"), c.object ? 1 : 0) << c.name;
  }
}

// The cell claims a decoration, but index 40 cannot be resolved. The scene fails before its first
// frame and still has to free both sounds.
TEST_F(LiftSceneTest, MissingDecorationEndsTheSceneAndStopsTheLoop) {
  set_byte(2, 2, kCellDecorKind, 1);
  set_byte(2, 2, kCellDecorIndex, 40);
  EXPECT_EQ(call(PlayScriptSequence7, 2u, 2u, 0, 3), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(only("free"), (Script{"free 0", "free 1"}));
}

TEST_F(LiftSceneTest, AUnitWithNoPlaceEndsTheSceneWithBothSoundsFreed) {
  put_unit(1, 2, 2, 6, 3);  // instance 6 has no position
  EXPECT_EQ(call(PlayScriptSequence7, 2u, 2u, 0, 3), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(count("visibility"), 0);
  EXPECT_EQ(only("free"), (Script{"free 0", "free 1"}));
}

class ShiftSceneTest : public UnitSeqTest {
 protected:
  ShiftSceneTest() {
    plant_map(10, 5);
    // Terrain by column (5 + x) and a decoration on (1, 1).
    for (int32_t x = 0; x < 10; ++x)
      for (int32_t y = 0; y < 5; ++y) set_byte(x, y, kCellTerrainIndex, static_cast<uint8_t>(5 + x));
    // Cell (1, 1) is a corner of the block centred on (2, 2), so the decoration travels with it.
    // The counter and reach mark are not zero, which lets a test see them being cleared on the
    // cell left behind.
    set_byte(1, 1, kCellDecorKind, 2);
    set_byte(1, 1, kCellDecorIndex, 3);
    set_byte(1, 1, kCellDecorCounter, 1);
    set_byte(1, 1, kCellReachMark, 9);
  }
  std::vector<int> terrain_row(int32_t y) {
    std::vector<int> out;
    for (int32_t x = 0; x < 10; ++x) out.push_back(byte(x, y, kCellTerrainIndex));
    return out;
  }
};

// The block covers columns 1 to 3 and rows 1 to 3, and direction 3 is +x. Three cells are 9600
// units, covered in 30 frames with one particle quad each, an average of 320 a frame. Models slide
// during the ride, while the unit's cell changes in a single move from (2, 2) to (5, 2).
TEST_F(ShiftSceneTest, BlockIsCarriedThreeCellsWithItsUnitsAndDecoration) {
  put_scene_object(6400, 6400, 0);
  put_unit(1, 2, 2, 4, 2);
  instances[4] = {6400, 6400, 160};
  put_unit(2, 9, 4);  // elsewhere, selected
  selection_id = 1;
  live = 35;  // five frames of waiting after the ride
  EXPECT_EQ(call(PlayScriptSequence8, 2u, 2u, 3, 3), 1);
  EXPECT_EQ(frames, 30 + 5 + 20);
  EXPECT_EQ(only("overlay"), (Script{"overlay 4"}));
  EXPECT_EQ(count("quad"), 30);
  EXPECT_EQ(ctx.read_i32(scene_object(0) + kObjectX), 6400 + 9600);
  EXPECT_EQ(instances[4], (std::array<int32_t, 3>{16000, 6400, 160}));
  EXPECT_EQ(ctx.read_i32(decoration(3) + kObjectX), 9600);
  EXPECT_EQ(only("move unit"), (Script{"move unit 2 2 5 2"}));
  EXPECT_EQ(only("select"), (Script{"select 1 5 2"}));
  EXPECT_EQ(only("visibility"), (Script{"visibility 2"}));
  // Columns 1 to 3 held 6, 7 and 8, which now stand in columns 4 to 6 over the old 9, 10 and 11.
  // The vacated cells are filled with terrain 4.
  EXPECT_EQ(terrain_row(2), (std::vector<int>{5, 4, 4, 4, 6, 7, 8, 12, 13, 14}));
  EXPECT_EQ(byte(4, 1, kCellDecorKind), 2);
  EXPECT_EQ(byte(4, 1, kCellDecorIndex), 3);
  EXPECT_EQ(byte(1, 1, kCellDecorKind), 255);
  EXPECT_EQ(byte(1, 1, kCellDecorIndex), 0);
  EXPECT_EQ(byte(1, 1, kCellDecorCounter), 0);
  EXPECT_EQ(byte(4, 1, kCellDecorCounter), 1);
  EXPECT_EQ(byte(1, 1, kCellReachMark), 0);
  EXPECT_EQ(only("play"), (Script{"play 0 loop", "play 1"}));
  EXPECT_EQ(only("free"), (Script{"free 0", "free 1"}));
}

// A unit standing on two cells of the block is carried once: its model
// slides the block's distance and the unit is moved once.
TEST_F(ShiftSceneTest, AUnitOnTwoCellsOfTheBlockIsCarriedOnce) {
  put_scene_object(6400, 6400, 0);
  put_unit(1, 2, 2, 4, 2);
  plant16(cell(2, 3) + kCellOccupantId, 1);
  instances[4] = {6400, 6400, 160};
  EXPECT_EQ(call(PlayScriptSequence8, 2u, 2u, 3, 3), 1);
  // One slide gives 6400 + 9600 = 16000; sliding again for the unit's second cell would give
  // 25600.
  EXPECT_EQ(instances[4], (std::array<int32_t, 3>{16000, 6400, 160}));
  EXPECT_EQ(only("move unit"), (Script{"move unit 2 2 5 2"}));
  // Nothing selected: no one's visibility is recomputed.
  EXPECT_EQ(count("select"), 0);
  EXPECT_EQ(count("visibility"), 0);
}

// Source and target overlap when the distance is under three cells, so the cell nearest the target
// must move first. One cell on takes column 3 to 4, then 2 to 3, then 1 to 2; the opposite order
// would overwrite column 2 before it was read. A negative distance reverses the order as well as
// the movement. When a cell is its own target it must keep its data and not be filled with terrain
// 4.
TEST_F(ShiftSceneTest, ShortOrEmptyMovesKeepEveryCellsData) {
  struct Case {
    const char* name;
    int32_t direction, cells;
    std::vector<int> row;
    std::vector<std::string> moves;
  } const cases[] = {
      {"one cell on", 3, 1, {5, 4, 6, 7, 8, 10, 11, 12, 13, 14},
       {"move unit 3 2 4 2", "move unit 2 2 3 2", "move unit 1 2 2 2"}},
      {"two back", 2, 2, {5, 6, 9, 10, 11, 4, 4, 12, 13, 14},
       {"move unit 4 2 2 2", "move unit 5 2 3 2", "move unit 6 2 4 2"}},
      {"against the step", 3, -3, {5, 9, 10, 11, 4, 4, 4, 12, 13, 14},
       {"move unit 4 2 1 2", "move unit 5 2 2 2", "move unit 6 2 3 2"}},
      {"no step", 9, 3, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       {"move unit 1 2 1 2", "move unit 2 2 2 2", "move unit 3 2 3 2"}},
      {"no distance", 3, 0, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       {"move unit 3 2 3 2", "move unit 2 2 2 2", "move unit 1 2 1 2"}},
  };
  for (const Case& c : cases) {
    plant_map(10, 5);
    for (int32_t x = 0; x < 10; ++x)
      for (int32_t y = 0; y < 5; ++y) set_byte(x, y, kCellTerrainIndex, static_cast<uint8_t>(5 + x));
    // Blocks moving toward lower x start at column 5, which leaves room on the map for their
    // targets.
    const int32_t cx = c.direction == 2 || c.cells < 0 ? 5 : 2;
    for (uint32_t id = 1; id <= 3; ++id) put_unit(id, cx - 2 + static_cast<int32_t>(id), 2);
    events.clear();
    EXPECT_EQ(call(PlayScriptSequence8, uint32_t(cx), 2u, c.direction, c.cells), 1) << c.name;
    EXPECT_EQ(terrain_row(2), c.row) << c.name;
    EXPECT_EQ(only("move unit"), c.moves) << c.name;
    // Every unit stands where its record says.
    for (uint32_t id = 1; id <= 3; ++id)
      EXPECT_EQ(ctx.read16(cell(ctx.read8(unit(id) + kUnitCellX), 2) + kCellOccupantId), id) << c.name;
  }
}

// The block covers columns 6 to 8 and its targets are 9, 10 and 11 on a map ten columns wide. Only
// column 6 can move: its 11 lands in column 9 and it becomes 4, while columns 7 and 8 keep 12 and
// 13. The scene still succeeds.
TEST_F(ShiftSceneTest, CellsWhoseTargetIsOffTheMapKeepTheirData) {
  EXPECT_EQ(call(PlayScriptSequence8, 7u, 2u, 3, 3), 1);
  EXPECT_EQ(terrain_row(2), (std::vector<int>{5, 6, 7, 8, 9, 10, 4, 12, 13, 11}));
}

// The first quad is refused before a frame is shown. The terrain row is unchanged because cell
// data moves only after the ride.
TEST_F(ShiftSceneTest, RefusedParticlesEndTheRideWithBothSoundsFreed) {
  put_scene_object(6400, 6400, 0);
  answers["quad"] = 0;
  EXPECT_EQ(call(PlayScriptSequence8, 2u, 2u, 3, 3), 0);
  EXPECT_EQ(count("quad"), 1);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(only("free"), (Script{"free 0", "free 1"}));
  EXPECT_EQ(terrain_row(2), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

// A centre in column 0 puts part of the block in column -1. The scene fails once its sounds are
// loaded, before any cell or unit is changed.
TEST_F(ShiftSceneTest, BlockOverTheEdgeFailsWithBothSoundsFreed) {
  put_unit(1, 0, 2);
  EXPECT_EQ(call(PlayScriptSequence8, 0u, 2u, 3, 3), 0);
  EXPECT_EQ(events, (Script{"load 74 -> 0", "load 75 -> 1", "free 0", "free 1"}));
  EXPECT_EQ(byte(0, 2, kCellTerrainIndex), 5);
}

}  // namespace
}  // namespace game::exe::test
