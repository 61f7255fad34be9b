// Cells ahead of a unit, the nearest target, the facing step, the type set
// and the units taken by byte +83.
#include <cmath>
#include <map>

#include "exe/shell/memory_helpers.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_targets.h"
#include "units/unit_world.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// The neighbour steps of GetNeighbourCell by direction, as the world's stand-in has them.
constexpr int32_t kNeighbourSteps[8][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};

// Fills both output words with a pattern that no cell position has, so a test can tell "not
// written" from a written 0 or -1.
class UnitTargetsTest : public UnitWorldTest {
 protected:
  UnitTargetsTest() {
    plant32(kOutX, 0x5A5A5A5A);
    plant32(kOutY, 0x5A5A5A5A);
  }
};

// ---- GetFreeCellAheadMarker ----

TEST_F(UnitTargetsTest, FindsTheCellAheadInEveryFacing) {
  const uint32_t u = add_unit(7, 2, 2);
  for (uint8_t facing = 0; facing < 8; ++facing) {
    SCOPED_TRACE(testing::Message() << "facing " << int{facing});
    const int32_t x = 2 + kNeighbourSteps[facing][0], y = 2 + kNeighbourSteps[facing][1];
    // Each neighbour gets its own marker, 20 to 27, so the answer alone tells which cell was
    // looked at. All of them lie in the accepted range.
    plant8(cell(x, y) + kCellMarker, static_cast<uint8_t>(20 + facing));
    plant8(u + kUnitFacing, facing);
    // The id's low 16 bits name the unit: 0x10007 finds unit 7.
    EXPECT_EQ(call(GetFreeCellAheadMarker, 0x10007u, kOutX, kOutY), 20 + facing);
    EXPECT_EQ(ctx.read_i32(kOutX), x);
    EXPECT_EQ(ctx.read_i32(kOutY), y);
  }
}

TEST_F(UnitTargetsTest, AcceptsOnlyTheMarkersOfTheOrders) {
  const uint32_t u = add_unit(7, 2, 2);
  plant8(u + kUnitFacing, 1);  // (2, 3)
  // The rows bracket the limits. Markers 10 and 49 are the outermost accepted ones, with 9 and 50
  // refused beside them. Inside the range 32 is refused even with the gate at 1, and 33 needs the
  // gate to be exactly 1: 0 and 2 both refuse it.
  const struct Case {
    uint8_t marker, gate;
    int32_t expected;
  } cases[] = {{0, 0, -1},  {9, 0, -1},  {10, 0, 10}, {31, 0, 31}, {32, 1, -1}, {33, 0, -1},
               {33, 2, -1}, {33, 1, 33}, {34, 0, 34}, {49, 0, 49}, {50, 0, -1}, {70, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "marker " << int{c.marker} << " gate " << int{c.gate});
    plant32(kOutX, 0x5A5A5A5A);
    plant32(kOutY, 0x5A5A5A5A);
    plant8(cell(2, 3) + kCellMarker, c.marker);
    plant8(u + kUnitAheadGate, c.gate);
    EXPECT_EQ(call(GetFreeCellAheadMarker, 7u, kOutX, kOutY), c.expected);
    // A refusal writes -1 to x and leaves y alone, so callers may not read y after an answer of
    // -1.
    if (c.expected == -1) {
      EXPECT_EQ(ctx.read_i32(kOutX), -1);
      EXPECT_EQ(ctx.read32(kOutY), 0x5A5A5A5Au);
    } else {
      EXPECT_EQ(ctx.read_i32(kOutY), 3);
    }
  }
}

TEST_F(UnitTargetsTest, NoMarkerAtTheEdgeOrBeforeAUnit) {
  const uint32_t u = add_unit(7, 0, 2);
  plant8(u + kUnitFacing, 0);  // (-1, 2): off the map, clamped onto (0, 2)
  // Marker 20 would be accepted, so if the clamped position were taken for the cell ahead the call
  // would answer 20. It has to notice that the position moved.
  plant8(cell(0, 2) + kCellMarker, 20);
  EXPECT_EQ(call(GetFreeCellAheadMarker, 7u, kOutX, kOutY), -1);
  EXPECT_EQ(ctx.read_i32(kOutX), -1);
  EXPECT_EQ(ctx.read32(kOutY), 0x5A5A5A5Au);

  plant8(u + kUnitFacing, 2);  // (1, 2), taken
  plant8(cell(1, 2) + kCellMarker, 20);
  add_unit(8, 1, 2);
  EXPECT_EQ(call(GetFreeCellAheadMarker, 7u, kOutX, kOutY), -1);

  // The pattern is planted again because the refusals above wrote -1. Without a unit the call
  // returns before it touches the outputs, unlike a refusal for the cell.
  plant32(kOutX, 0x5A5A5A5A);
  EXPECT_EQ(call(GetFreeCellAheadMarker, 0x3FFFFu, kOutX, kOutY), -1);
  EXPECT_EQ(ctx.read32(kOutX), 0x5A5A5A5Au);  // nothing written for no unit
  EXPECT_EQ(call(GetFreeCellAheadMarker, 9u, kOutX, kOutY), -1);  // not in use
}

// ---- IsWayAheadClear ----

class UnitWayAheadTest : public UnitTargetsTest {
 protected:
  // Prepares the three things that can stop a push: the neighbours found through the direction
  // maps, terrain of a blocking kind and, in the tests, occupants and heights. The pusher is of
  // type 30, one of the types that may push.
  UnitWayAheadTest() {
    // The two edge directions beside each diagonal; edge directions get two
    // others, which must not be looked at.
    stand_in(MapDirectionA, [this](GuestContext&, uint32_t d) {
      asked_a.push_back(d);
      // For a diagonal this table and kB give the two edge directions that make it up. Direction
      // 7, (1, 1), gives 2 here, which is (1, 0), and 1 in kB, which is (0, 1).
      static constexpr uint32_t kA[8] = {1, 2, 3, 0, 0, 0, 2, 2};
      return d < 8 ? kA[d] : 255u;
    });
    stand_in(MapDirectionB, [](GuestContext&, uint32_t d) {
      static constexpr uint32_t kB[8] = {3, 0, 1, 2, 1, 3, 3, 1};
      return d < 8 ? kB[d] : 255u;
    });
    // Cells refer to these records by index: a cell with terrain index 3 gets kind 2, which
    // blocks, and one with index 4 gets kind 1, which does not.
    plant8(kTerrainTable + kTerrainRecordSize * 3 + kTerrainKind, 2);
    plant8(kTerrainTable + kTerrainRecordSize * 4 + kTerrainKind, 1);
    pusher = add_unit(7, 2, 2, 30);
  }
  // Writes an occupant id and adds no unit for it: a cell counts as taken by its id alone.
  void block(int32_t x, int32_t y) { plant16(cell(x, y) + kCellOccupantId, 50); }

  uint32_t pusher = 0;
  std::vector<uint32_t> asked_a;
};

// The accepted types are not one run: 31 lies between 30 and 32 and is refused. A missing unit or
// cell gives the same 0 as a wrong type.
TEST_F(UnitWayAheadTest, OnlySomeTypesPushAhead) {
  for (uint8_t type : {30, 32, 33, 34, 35}) {
    plant8(pusher + kUnitTypeIndex, type);
    EXPECT_EQ(call(IsWayAheadClear, 2, 2, 2u), 1) << int{type};
  }
  for (uint8_t type : {0, 29, 31, 36}) {
    plant8(pusher + kUnitTypeIndex, type);
    EXPECT_EQ(call(IsWayAheadClear, 2, 2, 2u), 0) << int{type};
  }
  EXPECT_EQ(call(IsWayAheadClear, 1, 1, 2u), 0);  // no unit on the cell
  EXPECT_EQ(call(IsWayAheadClear, 6, 1, 2u), 0);  // no cell
}

// The cells (3, 1) and (3, 3) touch the target (3, 2) on either side, and blocking them changes
// nothing. The map call receives 2 and not 0x302, so the direction is cut to its low byte before
// it is passed on.
TEST_F(UnitWayAheadTest, AnEdgeDirectionTestsOnlyTheCellStraightAhead) {
  block(3, 1);
  block(3, 3);
  EXPECT_EQ(call(IsWayAheadClear, 2, 2, 0x302u), 1);  // direction 2: (3, 2); the low byte counts
  EXPECT_EQ(asked_a, std::vector<uint32_t>{2});       // asked, then dropped
  block(3, 2);
  EXPECT_EQ(call(IsWayAheadClear, 2, 2, 2u), 0);
}

TEST_F(UnitWayAheadTest, ADiagonalAlsoTestsTheTwoCellsBesideIt) {
  // Direction 7: (3, 3), beside it (3, 2) and (2, 3).
  const struct Case {
    // A row changes one field of one cell: width is the field's size in bytes, and value is what
    // goes there. The height rows show that the test has one direction: 3200 lower beside the way
    // passes, while a single unit higher ahead blocks.
    const char* name;
    int32_t x, y;
    uint32_t offset;
    int width;
    uint32_t value;
    int32_t expected;
  } cases[] = {
      {"all clear", 0, 0, kCellMarker, 1, 0, 1},
      {"a unit ahead", 3, 3, kCellOccupantId, 2, 50, 0},
      {"a unit beside", 3, 2, kCellOccupantId, 2, 50, 0},
      {"a unit on the other side", 2, 3, kCellOccupantId, 2, 50, 0},
      {"a cell behind does not count", 1, 1, kCellOccupantId, 2, 50, 1},
      {"terrain kind 2 beside", 2, 3, kCellTerrainIndex, 1, 3, 0},
      {"terrain kind 1 beside", 2, 3, kCellTerrainIndex, 1, 4, 1},
      {"a step lower beside", 3, 2, kCellGroundHeight, 4, static_cast<uint32_t>(-3200), 1},
      {"a little higher ahead", 3, 3, kCellGroundHeight, 4, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new map wipes the change of the row before, which would otherwise go on blocking. It takes
    // the pusher off its cell too, so the unit is added again.
    make_map(5, 5);
    pusher = add_unit(7, 2, 2, 30);
    const uint32_t at = cell(c.x, c.y) + c.offset;
    if (c.width == 1) plant8(at, static_cast<uint8_t>(c.value));
    else if (c.width == 2) plant16(at, static_cast<uint16_t>(c.value));
    else plant32(at, c.value);
    EXPECT_EQ(call(IsWayAheadClear, 2, 2, 7u), c.expected);
  }
}

// Equal heights pass at 6400 as they do at 0, so the height itself does not count. With the start
// cell at 6399 the three cells tested are 1 higher, and that is enough to block.
TEST_F(UnitWayAheadTest, HeightsCompareWithTheStartCell) {
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) plant32(cell(x, y) + kCellGroundHeight, 6400);
  EXPECT_EQ(call(IsWayAheadClear, 2, 2, 7u), 1);
  plant32(cell(2, 2) + kCellGroundHeight, 6399);
  EXPECT_EQ(call(IsWayAheadClear, 2, 2, 7u), 0);
}

TEST_F(UnitWayAheadTest, CellsOutsideTheMapDoNotBlock) {
  make_map(5, 5);
  pusher = add_unit(7, 4, 4, 30);
  block(4, 4);  // the clamped positions land on (4, 4) itself: not tested
  // Puts the pusher's own id back, since the call finds the unit through this cell. The cell stays
  // occupied, so testing a clamped position as if it were a real neighbour would answer 0.
  plant16(cell(4, 4) + kCellOccupantId, 7);
  EXPECT_EQ(call(IsWayAheadClear, 4, 4, 7u), 1);  // all three outside
  EXPECT_EQ(call(IsWayAheadClear, 4, 4, 6u), 1);  // (5, 3), (5, 4) outside; (4, 3) free
  // (4, 3) is the one neighbour of direction 6 that lies on the map, so the positions outside are
  // skipped one by one and do not settle the answer for the rest.
  block(4, 3);
  EXPECT_EQ(call(IsWayAheadClear, 4, 4, 6u), 0);
}

// ---- IsMarker70CellFreeForUnit ----

TEST_F(UnitTargetsTest, AMarker70CellForAReadyUnit) {
  const uint32_t u = add_unit(7, 0, 0);
  plant8(cell(3, 3) + kCellMarker, 70);
  plant8(cell(3, 4) + kCellMarker, 71);
  add_unit(8, 1, 3);
  plant8(cell(1, 3) + kCellMarker, 70);
  // Readiness and gate count as flags: 255 and 9 work like 1, and a 0 in either refuses. The last
  // three rows keep both set and fail on the cell: marker 71, a unit standing on a cell marked 70,
  // and a position off the map.
  const struct Case {
    uint8_t readiness, gate;
    uint32_t x, y;
    int32_t expected;
  } cases[] = {{1, 1, 3, 3, 1},  {255, 9, 3, 3, 1}, {0, 1, 3, 3, 0}, {1, 0, 3, 3, 0},
               {1, 1, 3, 4, 0},  {1, 1, 1, 3, 0},  {1, 1, 7, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.readiness} << "/" << int{c.gate} << " at " << c.x << "," << c.y);
    plant8(u + kUnitReadiness, c.readiness);
    plant8(u + kUnitClassChangeAllowed, c.gate);
    EXPECT_EQ(call(IsMarker70CellFreeForUnit, u, c.x, c.y), c.expected);
  }
}

// ---- IsFrontOrOwnCountBelowMax ----

class UnitCountAheadTest : public UnitTargetsTest {
 protected:
  // The count compared here is the kUnitInUse byte: nonzero marks the unit as present, and its
  // value is the count. The maximum comes from a fake that looks it up by unit id, so the unit
  // ahead and the unit itself can have different limits.
  UnitCountAheadTest() {
    stand_in(GetUnitModeCode, [this](GuestContext&, uint32_t) { return mode_code; });
    stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
    stand_in(GetTypeValuePlusStrength, [this](GuestContext& c, uint32_t unit) {
      // With a maximum of 5 this returns 0x105. A caller that compared the whole word would find a
      // count of 5 below it and answer 1 where 0 is expected.
      return 0x100u + maximum[c.read8(unit + kUnitId)];  // callers keep the low byte
    });
    self = add_unit(1, 2, 2, 1, 0);
    plant8(self + kUnitFacing, 2);  // ahead: (3, 2)
  }
  uint32_t mode_code = 1;
  int32_t multi_side = 0;
  std::map<uint8_t, uint8_t> maximum;
  uint32_t self = 0;
};

TEST_F(UnitCountAheadTest, AsksTheUnitAheadThenTheUnitItself) {
  // The two units are compared differently. Ahead, a count that differs from the maximum is
  // enough: 7 against 5 answers 1. When the unit ahead is full or does not count, the unit's own
  // count decides and has to be below its maximum. Mode 0 answers 0 before either is asked.
  const struct Case {
    const char* name;
    uint32_t mode;
    int32_t multi;
    bool front;
    uint8_t front_owner, front_count, front_max, own_count, own_max;
    int32_t expected;
  } cases[] = {
      {"no mode", 0, 0, true, 0, 1, 5, 1, 5, 0},
      {"nothing ahead, below the maximum", 1, 0, false, 0, 0, 0, 4, 5, 1},
      {"nothing ahead, at the maximum", 3, 0, false, 0, 0, 0, 5, 5, 0},
      {"own side ahead below its maximum", 1, 0, true, 0, 2, 5, 5, 5, 1},
      {"own side ahead above its maximum", 1, 0, true, 0, 7, 5, 5, 5, 1},
      {"own side ahead at its maximum", 1, 0, true, 0, 5, 5, 5, 5, 0},
      {"own side ahead at its maximum, self below", 1, 0, true, 0, 5, 5, 1, 5, 1},
      {"an enemy ahead is ignored", 1, 0, true, 2, 1, 5, 5, 5, 0},
      {"a player ahead counts in a multi-side game", 1, 1, true, 3, 1, 5, 5, 5, 1},
      {"an ownerless unit ahead never counts", 1, 1, true, 255, 1, 5, 5, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the unit that an earlier row put ahead, so that rows without one really face an
    // empty cell.
    plant16(cell(3, 2) + kCellOccupantId, kNoUnit);
    if (c.front) {
      const uint32_t f = add_unit(2, 3, 2, 1, c.front_owner);
      plant8(f + kUnitInUse, c.front_count);
    }
    mode_code = c.mode;
    multi_side = c.multi;
    maximum[2] = c.front_max;
    maximum[1] = c.own_max;
    plant8(self + kUnitInUse, c.own_count);
    EXPECT_EQ(call(IsFrontOrOwnCountBelowMax, self), c.expected);
  }
}

TEST_F(UnitCountAheadTest, FacingTheEdgeAsksOnlyTheUnitItself) {
  maximum[1] = 5;
  plant8(self + kUnitInUse, 4);
  // Unit 1 is placed again at x 4, facing x 5. No unit can be ahead there, so the 1 comes from its
  // own count, which is below the maximum of 5.
  const uint32_t edge = add_unit(1, 4, 2, 1, 0);
  plant8(edge + kUnitFacing, 2);
  EXPECT_EQ(call(IsFrontOrOwnCountBelowMax, edge), 1);
}

// ---- FindNearestUnitDirection ----

class UnitNearestTest : public UnitTargetsTest {
 protected:
  // Puts the searching unit, owner 0, on (2, 2) of a 7 by 7 map. The fakes make distances whole
  // numbers and turn a direction into a code for the target cell, so a test can check which unit
  // was chosen and not just roughly where it lies.
  UnitNearestTest() {
    make_map(7, 7);
    stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
    stand_in(Distance, [this](GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      // The searcher's cell must come second here, while GetDirectionTo below takes it first.
      EXPECT_EQ(x2, 2);
      EXPECT_EQ(y2, 2);
      ++distances;
      // Cut to a whole number as a real distance call would return it: from (6, 6) the root of 32
      // gives 5. Ties in the tests are ties of these whole numbers.
      return static_cast<int32_t>(std::sqrt(double((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2))));
    });
    // Encodes the target so the tests can see it: 100 + 10 x + y.
    stand_in(GetDirectionTo, [](GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      EXPECT_EQ(x1, 2);
      EXPECT_EQ(y1, 2);
      // A target at (5, 5) reads as 155. The searcher's own cell gives 255, the same answer as no
      // target at all.
      return x1 == x2 && y1 == y2 ? 255u : static_cast<uint32_t>(100 + 10 * x2 + y2);
    });
    // Makes type and kind the same number, so the type passed to target() also chooses the kind.
    for (uint8_t type = 0; type < 5; ++type) plant8(unit_type_record(type) + kTypeKind, type);  // kind = type
    self = add_unit(1, 2, 2, 0, 0);
  }
  static uint32_t at(int32_t x, int32_t y) { return static_cast<uint32_t>(100 + 10 * x + y); }
  uint32_t target(uint32_t id, int32_t x, int32_t y, uint8_t owner, uint8_t cls = 1, uint8_t type = 0) {
    // The class belongs to the cell, not to the unit, so a later target on the same cell would
    // overwrite it.
    plant8(cell(x, y) + kCellClass, cls);
    return add_unit(id, x, y, type, owner);
  }
  // Both coordinates carry extra high bits: 0x102 and 0x302 must be cut to their low byte, 2, to
  // find the searcher.
  uint32_t find(uint32_t mode) { return call(FindNearestUnitDirection, 0x102u, 0x302u, mode); }

  int32_t multi_side = 0;
  int distances = 0;
  uint32_t self = 0;
};

TEST_F(UnitNearestTest, WithoutTargetsThereIsNoDirection) {
  target(2, 5, 5, 0);  // own side
  EXPECT_EQ(find(2), 255u);
  EXPECT_EQ(find(1), 255u);
  EXPECT_EQ(find(0), 255u);
  EXPECT_EQ(call(FindNearestUnitDirection, 3u, 3u, 2u), 255u);  // no unit on the cell
  EXPECT_EQ(call(FindNearestUnitDirection, 9u, 3u, 2u), 255u);  // no cell
}

// In the first game kind any owner but the searcher's is a target, and the nearest at distance 3
// wins. In a multi-side game owners 1 and 4 drop out, which leaves the ownerless unit, although it
// is the farthest.
TEST_F(UnitNearestTest, OtherOwnersAreTargetsByGameKind) {
  target(2, 2, 6, 1);    // distance 4, a player
  target(3, 6, 6, 255);  // distance 5, no player
  target(4, 2, 5, 4);    // distance 3, owner 4
  EXPECT_EQ(find(2), at(2, 5));
  multi_side = 1;  // players (and owner 4) are on one side
  EXPECT_EQ(find(2), at(6, 6));
}

TEST_F(UnitNearestTest, Mode1TakesOnlyShownUnits) {
  const uint32_t near = target(2, 3, 3, 1);
  target(3, 5, 5, 1);
  // A sensed unit stays a target in mode 2 and is passed over in mode 1, which then takes the
  // farther unit at (5, 5).
  plant8(near + kUnitDisplayState, kDisplaySensed);
  EXPECT_EQ(find(2), at(3, 3));
  EXPECT_EQ(find(1), at(5, 5));
  EXPECT_EQ(find(0x101), at(5, 5));  // the mode's low byte
}

// The cells are walked row by row, x running fastest: on this map (2, 0) is cell 2 and (4, 2) is
// cell 18. An equal distance does not replace the earlier find.
TEST_F(UnitNearestTest, TiesGoToTheEarlierCell) {
  target(2, 4, 2, 1);  // distance 2, later in the array
  target(3, 2, 0, 1);  // distance 2, earlier
  EXPECT_EQ(find(2), at(2, 0));
}

TEST_F(UnitNearestTest, HigherClassesWinUnlessTheyComeLaterAndFarther) {
  // Array order: (1, 0) class 5 far, then (2, 1) class 3 near: the near one
  // is of a lower class and never replaces it.
  target(2, 1, 0, 1, 5);
  target(3, 2, 1, 1, 3);
  EXPECT_EQ(find(2), at(1, 0));

  // Later cells replace the best only when strictly nearer and of at least
  // its class.
  make_map(7, 7);
  // The new map has no units on its cells, so the searcher has to be placed again before the
  // targets.
  self = add_unit(1, 2, 2, 0, 0);
  target(2, 2, 0, 1, 3);  // distance 2, class 3
  target(3, 6, 6, 1, 5);  // farther, class 5
  EXPECT_EQ(find(2), at(2, 0));
  target(4, 4, 2, 1, 5);  // as near, class 5
  EXPECT_EQ(find(2), at(2, 0));
  target(5, 3, 2, 1, 3);  // nearer, same class
  EXPECT_EQ(find(2), at(3, 2));
  // In walking order (2, 0) is first with class 3 at distance 2. (1, 2) is nearer but of class 2
  // and is refused. (3, 2) is nearer and of class 3 and takes over. (4, 2) and (6, 6) have class 5
  // but are not nearer than 1.
  target(6, 1, 2, 1, 2);  // nearer than the first, lower class than the best so far
  EXPECT_EQ(find(2), at(3, 2));
}

// The refused kinds stand closest, at distances 1 and 2, so they would win if the kind were not
// tested. Kind 3 at distance 3 is taken until kind 1 appears next to the searcher.
TEST_F(UnitNearestTest, OnlySomeKindsOfTypeAreTargets) {
  target(2, 2, 3, 1, 1, 2);  // kind 2
  target(3, 2, 4, 1, 1, 4);  // kind 4
  target(4, 2, 5, 1, 1, 3);  // kind 3
  EXPECT_EQ(find(2), at(2, 5));
  target(5, 2, 1, 1, 1, 1);  // kind 1, nearer
  EXPECT_EQ(find(2), at(2, 1));
}

TEST_F(UnitNearestTest, Mode0TakesTheGradedCells) {
  target(2, 5, 2, 0, 31);     // own side: the class is what counts in mode 0
  target(3, 2, 5, 1, 29);     // not graded
  EXPECT_EQ(find(0), at(5, 2));
  // The own cell is searched too. At distance 0 nothing can replace it, and the direction from a
  // cell to itself is 255, so the answer looks like "no target" although (5, 2) is still graded.
  plant8(cell(2, 2) + kCellClass, 34);  // its own cell: distance 0, no direction
  EXPECT_EQ(find(0), 255u);
}

// Cell (0, 0) is the first in the walk. Graded but empty, it ends mode 0 with 255 before a
// distance is asked for, although (5, 5) holds a valid target. Mode 2 goes past the empty cell and
// finds that target.
TEST_F(UnitNearestTest, AGradedCellWithoutAUnitEndsTheSearch) {
  target(2, 5, 5, 1, 30);
  plant8(cell(0, 0) + kCellClass, 30);
  EXPECT_EQ(find(0), 255u);
  EXPECT_EQ(distances, 0);
  EXPECT_EQ(find(2), at(5, 5));

  // An occupant id without a record ends the enemy searches the same way.
  plant16(cell(6, 6) + kCellOccupantId, 250);
  // (6, 6) is the last cell of the walk, so the unit at (5, 5) had been found by then. The bad id
  // still turns the answer to 255: the best so far is given up.
  EXPECT_EQ(find(2), 255u);
  EXPECT_EQ(find(1), 255u);
}

// The answer is 0 and not 255, so a caller that tests for 255 alone will not notice a wrong mode.
TEST_F(UnitNearestTest, AnUnknownModeAnswers0) {
  target(2, 5, 5, 1);
  EXPECT_EQ(find(3), 0u);
  EXPECT_EQ(find(0xFF), 0u);
}

// ---- GetUnitFacingStep ----

TEST_F(UnitTargetsTest, StepsInTheFacingsDirection) {
  // The bodies in code order store these steps; the table sends each facing to one.
  constexpr int32_t kBodySteps[8][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  constexpr uint32_t kBodyOf[8] = {3, 1, 0, 2, 7, 5, 4, 6};
  // The bodies lie 16 bytes apart, and a body's place among the sorted addresses tells which step
  // it stores. Facing 5, for example, names body 5 at 0x47ac50.
  for (uint32_t f = 0; f < 8; ++f) plant32(kFacingStepJumpTable + 4 * f, 0x47ac00u + 0x10u * kBodyOf[f]);
  const uint32_t u = add_unit(7, 2, 2);
  for (uint8_t facing = 0; facing < 8; ++facing) {
    SCOPED_TRACE(testing::Message() << "facing " << int{facing});
    plant8(u + kUnitFacing, facing);
    EXPECT_EQ(call(GetUnitFacingStep, u, kOutX, kOutY), 1);
    EXPECT_EQ(ctx.read_i32(kOutX), kBodySteps[kBodyOf[facing]][0]);
    EXPECT_EQ(ctx.read_i32(kOutY), kBodySteps[kBodyOf[facing]][1]);
  }

  // A facing beyond the table answers 0 but still clears both outputs, so the caller sees a step
  // of (0, 0).
  plant8(u + kUnitFacing, 9);
  EXPECT_EQ(call(GetUnitFacingStep, u, kOutX, kOutY), 0);
  EXPECT_EQ(ctx.read32(kOutX), 0u);
  EXPECT_EQ(ctx.read32(kOutY), 0u);

  // Here the outputs must stay as they were: a unit that is not in use and a null unit are turned
  // away before anything is written.
  plant32(kOutX, 0x5A5A5A5A);
  plant8(u + kUnitInUse, 0);
  EXPECT_EQ(call(GetUnitFacingStep, u, kOutX, kOutY), 0);
  EXPECT_EQ(call(GetUnitFacingStep, 0u, kOutX, kOutY), 0);
  EXPECT_EQ(ctx.read32(kOutX), 0x5A5A5A5Au);

  plant8(u + kUnitInUse, 1);
  plant8(u + kUnitFacing, 0);
  // Entry 7 was the one use of body 6. Pointing it at body 0 leaves seven different addresses, and
  // the call stops even for facing 0, whose own entry is intact.
  plant32(kFacingStepJumpTable + 4 * 7, 0x47ac00u);  // only seven bodies left
  EXPECT_FATAL(call(GetUnitFacingStep, u, kOutX, kOutY), "jumped to");
}

// ---- IsUnitTypeInSet ----

TEST_F(UnitTargetsTest, TheTypeSetComesFromTheGamesTables) {
  // The lookup has two levels: the byte at type minus 8 chooses an entry here, and the entry's
  // address decides the answer. Byte 0 therefore means "in the set" and byte 1 "not in the set".
  plant_dwords(kTypeSetJumpTable, {0x47b610u, 0x47b618u});  // answers 1, answers 0
  for (uint32_t i = 0; i < kTypeSetCount; ++i) plant8(kTypeSetByteTable + i, 1);
  for (uint32_t type : {8u, 20u, 46u}) plant8(kTypeSetByteTable + type - 8, 0);
  // Next to the members come their neighbours: 9 and 45 have a byte that says no, while 7, 47 and
  // the two extremes lie outside the range from 8 to 46 and answer 0 as well.
  for (auto [type, expected] : {std::pair{8u, 1}, {20u, 1}, {46u, 1}, {9u, 0}, {45u, 0}, {7u, 0}, {47u, 0},
                                {0u, 0}, {0xFFFFFFFFu, 0}}) {
    EXPECT_EQ(call(IsUnitTypeInSet, type), expected) << type;
  }
  // Byte 2 belongs to type 10, since 10 minus 8 is 2. The value 2 points past the two jump
  // entries, which must stop the run and not yield an answer.
  plant8(kTypeSetByteTable + 2, 2);  // no third entry
  EXPECT_FATAL(call(IsUnitTypeInSet, 10u), "jumped to");
}

// ---- TakeNextUnitByByte83 ----

TEST_F(UnitTargetsTest, TakesUnitsInDescendingOrderOfByte83) {
  // The units that must be left out have values that would otherwise be taken: 12 on a hidden unit
  // and 7 on one not in use. Unit 199 has an in-use byte of 2, which counts as in use.
  const struct {
    uint32_t id;
    uint8_t value, display, in_use;
  } units[] = {{0, 5, 0, 1}, {1, 9, 0, 1}, {2, 9, 0, 1}, {3, 0, 0, 1}, {4, 12, 3, 1}, {5, 7, 0, 0}, {199, 8, 0, 2}};
  for (const auto& x : units) {
    const uint32_t u = add_unit(x.id, 0, 0);
    plant8(u + kUnitCounter83, x.value);
    plant8(u + kUnitDisplayState, x.display);
    plant8(u + kUnitInUse, x.in_use);
  }
  constexpr uint32_t kBound = 0x09600000u;
  // Just the low byte, 0xFF, is the bound. The 0xAA bytes above it show whether a call writes more
  // than that byte.
  plant32(kBound, 0xAAAAAAFFu);

  std::vector<std::pair<uint16_t, uint8_t>> taken;
  for (int i = 0; i < 6; ++i) {
    // A call takes the highest value not above the bound, marks the unit sensed and lowers the
    // bound to that value. Units 1 and 2 both hold 9: the bound of 9 still admits unit 2, and the
    // sensed mark keeps unit 1 from being taken twice. With no unit left the answer is 0xFFFF and
    // the bound 0, and repeating the call changes nothing.
    const uint16_t id = call(TakeNextUnitByByte83, kBound);
    taken.emplace_back(id, ctx.read8(kBound));
  }
  EXPECT_EQ(taken, (std::vector<std::pair<uint16_t, uint8_t>>{
                       {1, 9}, {2, 9}, {199, 8}, {0, 5}, {0xFFFF, 0}, {0xFFFF, 0}}));
  EXPECT_EQ(ctx.read32(kBound) & 0xFFFFFF00u, 0xAAAAAA00u);  // one byte
  for (uint32_t id : {0u, 1u, 2u, 199u}) EXPECT_EQ(ctx.read8(unit(id) + kUnitDisplayState), kDisplaySensed);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitDisplayState), kDisplayShown);  // byte +83 of 0 is never taken
  EXPECT_EQ(ctx.read8(unit(4) + kUnitDisplayState), kDisplayHidden);
}

TEST_F(UnitTargetsTest, TheBoundLimitsTheValueTaken) {
  // With a bound of 24 the values 30 and 25 are too high, so unit 1 is taken with 20 and the bound
  // drops to 20.
  for (auto [id, value] : {std::pair{0u, 30}, {1u, 20}, {2u, 25}}) plant8(add_unit(id, 0, 0) + kUnitCounter83, value);
  constexpr uint32_t kBound = 0x09600000u;
  plant8(kBound, 24);
  EXPECT_EQ(call(TakeNextUnitByByte83, kBound), 1);
  EXPECT_EQ(ctx.read8(kBound), 20);

  plant32(kUnitTableBase, 0);  // no units made yet: nothing at address 0 is a unit
  // Dresses address 0 up as a unit with value 7, which a bound of 255 would admit. The call must
  // see the zero table base first and answer as it does when no unit is left.
  plant8(kUnitInUse, 1);
  plant8(kUnitCounter83, 7);
  plant8(kBound, 255);
  EXPECT_EQ(call(TakeNextUnitByByte83, kBound), kNoUnit);
  EXPECT_EQ(ctx.read8(kBound), 0);
}

}  // namespace
}  // namespace game::exe::test
