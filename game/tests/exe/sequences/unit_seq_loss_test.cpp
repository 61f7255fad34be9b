#include <algorithm>
#include <gtest/gtest.h>

#include "sequences/unit_seq_fixture.h"

namespace game::exe::test {
namespace {

using Script = std::vector<std::string>;

class UnitLossTest : public UnitSeqTest {
 protected:
  UnitLossTest() {
    // Both direction switches: bodies in code order +y, -y, -x, +x.
    plant_dwords(0x413a24u, {0x413700u, 0x413710u, 0x413720u, 0x413730u});
    plant_dwords(0x414348u, {0x414100u, 0x414110u, 0x414120u, 0x414130u});
    live = 3;
  }
};

// ---- the ring around a cell ----

TEST_F(UnitLossTest, RingWithoutVictimsOnlyLoadsAndFreesItsSound) {
  plant_map(5, 5);
  put_unit(1, 2, 2);  // the centre's own unit is never touched
  EXPECT_EQ(call(PlayUnitLossSequence1, 2u, 2u), 1);
  EXPECT_EQ(events, (Script{"load 74 -> 0", "free 0"}));
  EXPECT_TRUE(in_use(1));
}

TEST_F(UnitLossTest, RingTakesNeighboursWithinTheHeightLimit) {
  plant_map(5, 5);
  put_unit(1, 2, 2);
  set_height(2, 2, 1000);  // the heights are measured from the centre's
  put_unit(2, 1, 2);       // 6400 higher: hit
  set_height(1, 2, 7400);
  put_unit(3, 3, 2);  // 6401 lower: spared
  set_height(3, 2, -5401);
  put_unit(4, 3, 3);  // on two neighbour cells: counted twice, removed once
  plant16(cell(3, 1) + kCellOccupantId, 4);
  EXPECT_EQ(call(PlayUnitLossSequence1, 2u, 2u), 1);
  EXPECT_EQ(only("count"), (Script{"count 2", "count 4", "count 4"}));
  EXPECT_EQ(only("spawn10"), (Script{"spawn10 1 2 20", "spawn10 3 3 20", "spawn10 3 3 20"}));
  EXPECT_EQ(only("remove"), (Script{"remove 1 2", "remove 3 3"}));
  EXPECT_EQ(only("toward"), (Script{"toward 1000 2000 20000 6400 6400 0"}));
  EXPECT_TRUE(in_use(1));
  EXPECT_TRUE(in_use(3));
  EXPECT_EQ(frames, 10 + 1);  // ten, then the wait for the last effect
  EXPECT_EQ(events.back(), "free 0");
}

TEST_F(UnitLossTest, RingOnACornerSkipsNeighboursOffTheMap) {
  plant_map(3, 3);
  put_unit(2, 1, 1);
  EXPECT_EQ(call(PlayUnitLossSequence1, 0u, 0u), 1);
  EXPECT_EQ(only("remove"), (Script{"remove 1 1"}));
}

// ---- the line in one direction, switched by byte +11 ----

TEST_F(UnitLossTest, LineSwitchesBetweenItsTwoValuesAndFiresEveryOtherTime) {
  plant_map(6, 1);
  const int32_t o = put_scene_object(0, 0, 0);
  set_byte(0, 0, kCellMarker, 7);
  EXPECT_EQ(call(PlayUnitLossSequence2, 0u, 0u, 3u, 7u, 9u), 1);
  EXPECT_EQ(byte(0, 0, kCellMarker), 9);
  EXPECT_EQ(ctx.read16(scene_object(o) + 42), 2048);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(count("load"), 0);

  EXPECT_EQ(call(PlayUnitLossSequence2, 0u, 0u, 3u, 7u, 9u), 1);
  EXPECT_EQ(byte(0, 0, kCellMarker), 7);
  EXPECT_EQ(ctx.read16(scene_object(o) + 42), 0);
  EXPECT_EQ(only("spawn1-51"), (Script{"spawn1-51 0 0 3 5"}));
  EXPECT_GT(frames, 0);

  // A first value above 255 never matches: it always fires, storing its low byte.
  events.clear();
  EXPECT_EQ(call(PlayUnitLossSequence2, 0u, 0u, 3u, 0x107u, 9u), 1);
  EXPECT_EQ(byte(0, 0, kCellMarker), 7);
  EXPECT_EQ(count("spawn1-51"), 1);

  // With no scene object near, only the byte switches; off the map, nothing.
  plant_map(6, 1);
  scene_objects = 0;
  set_byte(0, 0, kCellMarker, 7);
  events.clear();
  EXPECT_EQ(call(PlayUnitLossSequence2, 0u, 0u, 3u, 7u, 9u), 1);
  EXPECT_EQ(byte(0, 0, kCellMarker), 9);
  EXPECT_EQ(ctx.read16(42), 0);
  EXPECT_EQ(call(PlayUnitLossSequence2, 6u, 0u, 3u, 7u, 9u), 0);
  EXPECT_EQ(count("spawn1-51"), 0);
}

TEST_F(UnitLossTest, LineHitsEveryUnitUpToTerrainTwo) {
  plant_map(8, 1);
  put_unit(1, 2, 0, 11);
  plant16(cell(3, 0) + kCellOccupantId, 1);  // the same unit on two cells of the line
  put_unit(2, 4, 0, 12);
  set_byte(5, 0, kCellTerrainIndex, 2);
  put_unit(3, 6, 0, 13);  // beyond the terrain-2 cell
  instances[11] = {6400, 0, 160};
  EXPECT_EQ(call(PlayUnitLossSequence2, 0u, 0u, 3u, 1u, 2u), 1);
  EXPECT_EQ(script(), (Script{"near 0 0 0 10000 10000 10000",
                              "spawn1-51 0 0 3 4",
                              "load 101 -> 0",
                              "play 0",
                              "spawn34 2 0 0",
                              "spawn51-34 6400 0 160 0",
                              "count 1",
                              "remove 2 0",
                              "spawn34 4 0 0",  // no instance position: no burst at it
                              "count 2",
                              "remove 4 0",
                              "toward 1000 2000 20000 6400 0 0",  // entry 1 of 3: unit 1 again
                              "frame x3",
                              "free 0"}));
  EXPECT_TRUE(in_use(3));
}

TEST_F(UnitLossTest, LineWithoutVictimsStillFliesAndTurnsToTheStart) {
  plant_map(4, 4);
  EXPECT_EQ(call(PlayUnitLossSequence2, 1u, 1u, 1u, 1u, 2u), 1);  // -y: one cell to the edge
  EXPECT_EQ(only("spawn1-51"), (Script{"spawn1-51 1 1 1 1"}));
  EXPECT_EQ(only("toward"), (Script{"toward 1000 2000 20000 3200 3200 0"}));

  // Toward the edge next to it the line passes no cell.
  events.clear();
  EXPECT_EQ(call(PlayUnitLossSequence2, 0u, 1u, 2u, 1u, 2u), 1);
  EXPECT_EQ(only("spawn1-51"), (Script{"spawn1-51 0 1 2 0"}));
}

TEST_F(UnitLossTest, LineWhoseMiddleEntryHasNoRecordTurnsToTheStart) {
  plant_map(4, 1);
  plant16(cell(2, 0) + kCellOccupantId, 7);  // an occupant without a unit record
  EXPECT_EQ(call(PlayUnitLossSequence2, 1u, 0u, 3u, 1u, 2u), 1);
  EXPECT_EQ(count("remove"), 0);
  EXPECT_EQ(only("toward"), (Script{"toward 1000 2000 20000 3200 0 0"}));
}

TEST_F(UnitLossTest, LineWithoutADirectionWalksNothing) {
  plant_map(4, 4);
  put_unit(1, 1, 1);
  put_unit(2, 1, 2);
  EXPECT_EQ(call(PlayUnitLossSequence2, 1u, 1u, 4u, 1u, 2u), 1);
  EXPECT_EQ(only("spawn1-51"), (Script{"spawn1-51 1 1 4 0"}));
  EXPECT_EQ(count("remove"), 0);
  EXPECT_TRUE(in_use(1));
  EXPECT_TRUE(in_use(2));
}

TEST_F(UnitLossTest, LineListsNoMoreThanFortyUnits) {
  plant_map(43, 1);
  for (uint32_t id = 0; id < 41; ++id) put_unit(id, static_cast<int32_t>(id) + 1, 0);
  EXPECT_EQ(call(PlayUnitLossSequence2, 0u, 0u, 3u, 1u, 2u), 1);
  EXPECT_EQ(count("remove"), 40);
  EXPECT_EQ(count("count"), 40);
  EXPECT_TRUE(in_use(40));
  EXPECT_EQ(only("toward"), (Script{"toward 1000 2000 20000 67200 0 0"}));  // entry 20
}

TEST_F(UnitLossTest, LineFailuresFreeTheSound) {
  plant_map(4, 1);
  put_unit(1, 2, 0);
  answers["spawn34"] = 0;
  EXPECT_EQ(call(PlayUnitLossSequence2, 0u, 0u, 3u, 1u, 2u), 0);
  EXPECT_EQ(count("remove"), 0);
  EXPECT_EQ(events.back(), "free 0");
  answers.clear();
  answers["spawn1-51"] = 0;  // before the sound is loaded
  set_byte(0, 0, kCellMarker, 0);
  events.clear();
  EXPECT_EQ(call(PlayUnitLossSequence2, 0u, 0u, 3u, 1u, 2u), 0);
  EXPECT_EQ(count("load"), 0);
}

// ---- the first unit on each side along an axis ----

TEST_F(UnitLossTest, AxisFollowsTheFlippedByte) {
  struct Case {
    uint8_t before, after;
    uint32_t victim;  // 1 on the x axis, 2 on the y axis
  } const cases[] = {{4, 5, 1}, {5, 4, 2}, {255, 254, 2}, {0, 1, 1}};
  for (const Case& c : cases) {
    plant_map(5, 5);
    put_unit(1, 3, 2);
    put_unit(2, 2, 3);
    set_byte(2, 2, kCellMarker, c.before);
    events.clear();
    EXPECT_EQ(call(PlayUnitLossSequence3, 2u, 2u), 1);
    EXPECT_EQ(byte(2, 2, kCellMarker), c.after);
    EXPECT_FALSE(in_use(c.victim)) << int(c.before);
    EXPECT_TRUE(in_use(3 - c.victim)) << int(c.before);
  }
}

TEST_F(UnitLossTest, AxisReachesSixCellsOnEachSideIndependently) {
  plant_map(15, 15);
  set_byte(7, 7, kCellMarker, 0);  // becomes 1: the x axis
  put_unit(1, 13, 7, 21);          // 6 cells on
  put_unit(2, 0, 7, 22);           // 7 cells back
  const int32_t o = put_scene_object(22400, 22400, 0);
  plant16(scene_object(o) + 42, 100);
  EXPECT_EQ(call(PlayUnitLossSequence3, 7u, 7u), 1);
  EXPECT_EQ(only("state"), (Script{"state 21 5"}));
  EXPECT_EQ(only("spawn62"), (Script{"spawn62 7 7 13 7 6", "spawn62 7 7 1 7 6"}));
  EXPECT_EQ(only("remove"), (Script{"remove 13 7"}));
  EXPECT_TRUE(in_use(2));
  EXPECT_EQ(ctx.read16(scene_object(o) + 42), 1124);
  EXPECT_EQ(only("toward"), (Script{"toward 1000 2000 32000 22400 22400 0"}));
  // The turn's frames, then the loop sound freed before the strike is played.
  const Script s = script();
  EXPECT_EQ(std::vector<std::string>(s.begin() + 4, s.begin() + 6), (Script{"play 0 loop", "overlay 4"}));
  EXPECT_EQ(frames, 14 + 1);
  EXPECT_EQ(only("free"), (Script{"free 0", "free 1"}));
}

// The first unit back along the axis is struck too; a unit reaching across
// the centre is struck on both sides and removed once.
TEST_F(UnitLossTest, AxisStrikesTheFirstUnitOnEachSide) {
  plant_map(9, 9);
  set_byte(4, 4, kCellMarker, 0);  // the x axis
  put_unit(1, 6, 4, 21);
  put_unit(2, 1, 4, 22);
  put_unit(3, 0, 4, 23);  // behind unit 2
  EXPECT_EQ(call(PlayUnitLossSequence3, 4u, 4u), 1);
  EXPECT_EQ(only("state"), (Script{"state 21 5", "state 22 5"}));
  EXPECT_EQ(only("spawn62"), (Script{"spawn62 4 4 6 4 2", "spawn62 4 4 1 4 3"}));
  EXPECT_EQ(only("remove"), (Script{"remove 6 4", "remove 1 4"}));
  EXPECT_EQ(only("count"), (Script{"count 1", "count 2"}));
  EXPECT_TRUE(in_use(3));

  plant_map(9, 9);
  set_byte(4, 4, kCellMarker, 0);
  put_unit(4, 3, 4, 24);
  plant16(cell(5, 4) + kCellOccupantId, 4);
  events.clear();
  EXPECT_EQ(call(PlayUnitLossSequence3, 4u, 4u), 1);
  EXPECT_EQ(only("state"), (Script{"state 24 5", "state 24 5"}));
  EXPECT_EQ(only("remove"), (Script{"remove 3 4"}));
  EXPECT_EQ(only("count"), (Script{"count 4"}));

  // A unit record that cannot be read behind the centre fails the scene with
  // both sounds freed.
  plant_map(9, 9);
  set_byte(4, 4, kCellMarker, 0);
  plant16(cell(2, 4) + kCellOccupantId, 250);
  events.clear();
  EXPECT_EQ(call(PlayUnitLossSequence3, 4u, 4u), 0);
  Script frees = only("free");
  std::sort(frees.begin(), frees.end());
  EXPECT_EQ(frees, (Script{"free 0", "free 1"}));
}

TEST_F(UnitLossTest, AxisWalkThatEntersNoCellShowsNoTrail) {
  plant_map(3, 3);
  set_byte(2, 1, kCellMarker, 0);  // x axis, and the cell is on the last column
  live = 0;
  EXPECT_EQ(call(PlayUnitLossSequence3, 2u, 1u), 1);
  EXPECT_EQ(only("spawn62"), (Script{"spawn62 2 1 0 1 2"}));
  EXPECT_EQ(frames, 1);  // the wait runs at least one frame
}

// ---- the first unit in one direction ----

TEST_F(UnitLossTest, StrikeReachesTenCellsUnlessTerrainTwoIsInBetween) {
  struct Case {
    int32_t unit_x;
    int32_t wall_x;  // 0 for none
    bool hit;
    const char* trail;
  } const cases[] = {{10, 0, true, "spawn62 0 0 10 0 10"},
                     {11, 0, false, "spawn62 0 0 10 0 10"},
                     {5, 3, false, "spawn62 0 0 3 0 2"},
                     {5, 1, false, nullptr}};  // stopped at the first cell: no trail
  for (const Case& c : cases) {
    plant_map(14, 1);
    if (c.wall_x != 0) set_byte(c.wall_x, 0, kCellTerrainIndex, 2);
    put_unit(1, c.unit_x, 0);
    events.clear();
    EXPECT_EQ(call(PlayUnitLossSequence4, 0u, 0u, 3u), 1);
    EXPECT_EQ(in_use(1), !c.hit) << c.unit_x;
    EXPECT_EQ(only("spawn62"), c.trail ? Script{c.trail} : Script{}) << c.unit_x;
    EXPECT_EQ(only("toward"), (Script{"toward 1000 2000 32000 0 0 0"}));
    EXPECT_EQ(only("play"), (Script{"play 0"}));
    EXPECT_EQ(count("count"), c.hit ? 1 : 0);
  }
}

// A walk stops at the map's top row even on a map 256 rows high, where the
// row above would wrap to the last.
TEST_F(UnitLossTest, StrikeStopsAtTheTopOfATallMap) {
  plant_map(1, 256);
  put_unit(1, 0, 255);
  EXPECT_EQ(call(PlayUnitLossSequence4, 0u, 0u, 1u), 1);
  EXPECT_TRUE(in_use(1));
  EXPECT_EQ(count("state"), 0);
}

// A direction above 3 has no step: the walk re-enters the start cell, so a
// unit standing there is struck; without one the trail runs ten times over
// the start cell.
TEST_F(UnitLossTest, StrikeWithoutADirectionStaysOnTheStartCell) {
  plant_map(4, 4);
  put_unit(1, 1, 1);
  EXPECT_EQ(call(PlayUnitLossSequence4, 1u, 1u, 7u), 1);
  EXPECT_FALSE(in_use(1));
  EXPECT_EQ(only("spawn62"), (Script{"spawn62 1 1 1 1 1"}));
  EXPECT_EQ(count("state"), 1);
  EXPECT_EQ(count("count"), 1);

  events.clear();
  EXPECT_EQ(call(PlayUnitLossSequence4, 1u, 1u, 4u), 1);
  EXPECT_EQ(only("spawn62"), (Script{"spawn62 1 1 1 1 10"}));
  EXPECT_EQ(count("state"), 0);
}

TEST_F(UnitLossTest, StrikeOnAMissingUnitRecordFailsWithTheSoundFreed) {
  plant_map(4, 1);
  plant16(cell(2, 0) + kCellOccupantId, 250);  // no such unit
  EXPECT_EQ(call(PlayUnitLossSequence4, 0u, 0u, 3u), 0);
  EXPECT_EQ(events.back(), "free 0");
  EXPECT_EQ(call(PlayUnitLossSequence4, 9u, 0u, 3u), 0);  // off the map
}

// Off the map the axis scene fails after loading its two sounds: both are
// freed, nothing is drawn and no unit is touched.
TEST_F(UnitLossTest, AxisSceneOffTheMapFailsWithBothSoundsFreed) {
  plant_map(4, 4);
  put_unit(1, 1, 1);
  for (const auto& [x, y] : {std::pair{4u, 1u}, {1u, 9u}, {0xffu, 0u}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    events.clear();
    frames = 0;
    EXPECT_EQ(call(PlayUnitLossSequence3, x, y), 0);
    Script frees = only("free");
    std::sort(frees.begin(), frees.end());
    EXPECT_EQ(frees, (Script{"free 0", "free 1"}));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(count("toward"), 0);
    EXPECT_TRUE(in_use(1));
  }
}

TEST_F(UnitLossTest, CellRangeRunsTheAxisSceneOnCellsInArrayOrder) {
  plant_map(3, 2);
  set_byte(2, 0, kCellMarker, 5);
  set_byte(0, 1, kCellMarker, 5);
  set_byte(1, 1, kCellMarker, 6);
  EXPECT_EQ(call(PlayUnitLossSequence3OnCellRange, 6u, 5u), 1);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(call(PlayUnitLossSequence3OnCellRange, 5u, 5u), 1);
  EXPECT_EQ(only("near"), (Script{"near 6400 0 0 10000 10000 10000", "near 0 3200 0 10000 10000 10000"}));
  EXPECT_EQ(byte(2, 0, kCellMarker), 4);
  EXPECT_EQ(byte(1, 1, kCellMarker), 6);
  // The whole range takes every cell, tagged or not.
  events.clear();
  EXPECT_EQ(call(PlayUnitLossSequence3OnCellRange, 0u, 255u), 1);
  EXPECT_EQ(only("near"), (Script{"near 0 0 0 10000 10000 10000", "near 3200 0 0 10000 10000 10000",
                                  "near 6400 0 0 10000 10000 10000", "near 0 3200 0 10000 10000 10000",
                                  "near 3200 3200 0 10000 10000 10000", "near 6400 3200 0 10000 10000 10000"}));
}

}  // namespace
}  // namespace game::exe::test
