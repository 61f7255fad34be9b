// The computer player: its turn's passes, phases and sweeps, the actions and
// the cell ratings.
#include <gtest/gtest.h>

#include "crt/crt.h"
#include "exe/actions/actions.h"
#include "exe/map/map.h"
#include "exe/rules/unit_rules.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_targets.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"
#include "test_memory.h"
#include "turns/turns_test.h"

namespace game::exe::test {
namespace {

// Despite its name this is a guest address: the fixture puts a counting fake there, and
// RunComputerPlayer takes it as its third argument, the callback it redraws through. Tests that do
// not count redraws pass 0 instead.
constexpr uint32_t kRedrawFlag = 0x08400400u;

// The shared ground of these tests: a 10 x 10 map and a unit table written into guest memory, with
// the lookup functions replaced by small ones that read that same memory. The code under test and
// the tests therefore see one set of records, and a test sets up a situation by planting bytes and
// judges it by reading them back.
class ComputerPlayerTest : public TurnsTest {
 protected:
  ComputerPlayerTest() {
    // The table's address is given twice, through the global and through GetUnitTableBase, and the
    // two must agree so that each way of reaching a record finds the same one.
    plant32(kUnitTableBase, kTurnUnitTable);
    stand_in(GetUnitTableBase, [](recomp::GuestContext&) { return kTurnUnitTable; });
    stand_in(GetMapCellBase, [](recomp::GuestContext&) { return kTurnCells; });
    stand_in(GetMapCellCount, [](recomp::GuestContext&) { return 100; });
    // Cells lie row by row, so record i is the cell (i % 10, i / 10): record 47 is x 7, y 4. Each
    // cell also carries its own coordinates, which code holding only a cell pointer can read back.
    for (uint32_t i = 0; i < 100; ++i) {
      plant8(cell(i % 10, i / 10) + kCellGridX, static_cast<uint8_t>(i % 10));
      plant8(cell(i % 10, i / 10) + kCellGridY, static_cast<uint8_t>(i / 10));
      // 0xffff means that nobody stands here. Zero would not do, because 0 is an id that GetUnit
      // accepts.
      plant16(cell(i % 10, i / 10) + kCellOccupantId, 0xffff);
    }
    // Only the low byte of each coordinate counts, so -1 becomes 255 and falls off the map.
    // Outside the ten columns and rows the answer is 0, which is how the tests with a unit at x 40
    // or x 60 get a unit without a cell.
    stand_in(GetMapCell, [](recomp::GuestContext&, uint32_t x, uint32_t y) {
      x &= 0xff, y &= 0xff;
      return x < 10 && y < 10 ? kTurnCells + kMapCellSize * (y * 10 + x) : 0u;
    });
    // Directions run clockwise from 0, which is one row up (y - 1): 2 is right, 4 down and 6 left,
    // with the odd ones diagonal. A step off the map answers 0 and leaves both output words
    // unwritten, so from (0, 0) only directions 2, 3 and 4 succeed.
    stand_in(GetNeighbourCell, [](recomp::GuestContext& c, int32_t d, int32_t x, int32_t y, uint32_t ox, uint32_t oy,
                                  int32_t) {
      static constexpr int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
      const int nx = x + dx[d & 7], ny = y + dy[d & 7];
      if (nx < 0 || ny < 0 || nx >= 10 || ny >= 10) return 0;
      c.write32(ox, static_cast<uint32_t>(nx));
      c.write32(oy, static_cast<uint32_t>(ny));
      return 1;
    });
    // A record counts as a unit only while its in-use byte is not 0, so a test destroys a unit by
    // clearing that byte. The limit of 200 also turns the empty-cell id 0xffff into no unit.
    stand_in(GetUnit, [](recomp::GuestContext& c, uint32_t id) {
      const uint32_t u = kTurnUnitTable + kUnitRecordSize * id;
      return id < 200 && c.read8(u + kUnitInUse) != 0 ? u : 0u;
    });
    clear_marks = &fake(ClearCellMarks.address);
  }
  // Gives the guest address of a cell without checking the range: x 40, y 4 would be record 80,
  // which is really the cell (0, 8). Callers keep both coordinates below 10.
  static uint32_t cell(uint32_t x, uint32_t y) { return kTurnCells + kMapCellSize * (y * 10 + x); }
  // Writes a unit's record and returns its guest address. It sets just the fields below, so
  // calling it again for an id refreshes points and life but keeps marks such as kUnitSpecialMark,
  // which looping tests reset themselves. It does not empty a cell the unit stood on before
  // either.
  uint32_t unit(uint32_t id, uint32_t x, uint32_t y, uint8_t owner, uint8_t points, uint8_t cls = 0) {
    const uint32_t u = kTurnUnitTable + kUnitRecordSize * id;
    // The in-use byte doubles as the unit's life. 5 is a healthy unit here; a timed unit counts
    // down in the same byte.
    plant8(u + kUnitInUse, 5);
    plant8(u + kUnitCellX, static_cast<uint8_t>(x));
    plant8(u + kUnitCellY, static_cast<uint8_t>(y));
    plant8(u + kUnitOwner, owner);
    plant8(u + kUnitMovesLeft, points);
    plant8(u + kUnitClassIndex, cls);
    // A unit placed off the map must not be entered in any cell, since its coordinates would run
    // on into another cell's record.
    if (x < 10 && y < 10) plant16(cell(x, y) + kCellOccupantId, static_cast<uint16_t>(id));
    return u;
  }
  // Points at the fake installed in the constructor; its count tells whether a call got as far as
  // clearing the marks.
  recomp::testkit::Fake* clear_marks;
};

// ChooseMoveAction lends the unit a different number of points for the search, depending on the
// reach it is asked for, and puts the real number back afterwards. The search function is replaced
// by one that records the points it finds in the record.
TEST_F(ComputerPlayerTest, TheSearchRunsWithTheReachBodysPoints) {
  plant_dwords(kComputerReachTable, {0x40a7a7, 0x40a7e2, 0x40a822, 0x40a861, 0x40a8a0, 0x40a8db});
  const uint32_t u = unit(1, 4, 4, 0, 200);
  std::vector<uint32_t> search;
  stand_in(MarkReachableCells, [&](recomp::GuestContext& c, uint32_t un, int32_t, uint32_t, uint32_t) {
    search.push_back(c.read8(un + kUnitMovesLeft));
    return 1;
  });
  // Five calls give four searches, because reach 6 lies past the six entries of the reach table.
  // Reach 0 searches with the unit's own 200. The 144 of reach 1 equals 2 x 200 - 256, what a byte
  // keeps of the doubled points. Reaches 2 and 5 search with 30 and 250 whatever the unit has.
  for (int32_t reach : {0, 1, 2, 5, 6}) call(ChooseMoveAction, u, 0, 0, reach);  // mode 0: no goal
  EXPECT_EQ(search, (std::vector<uint32_t>{200, 144, 30, 250}));
  EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 200);

  // This search spoils the points and then fails. The 200 found afterwards shows that the old
  // number was kept aside and is written back on the failing path too, where the call answers 0.
  stand_in(MarkReachableCells, [](recomp::GuestContext& c, uint32_t un, int32_t, uint32_t, uint32_t) {
    c.write8(un + kUnitMovesLeft, 1);
    return 0;
  });
  EXPECT_EQ(call(ChooseMoveAction, u, 1, 0, 3), 0);
  EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 200);
}

// The two early ways out differ in their answer: a unit without points has nothing to do and
// reports success, while a unit without a cell reports failure. Both leave before the cell marks
// are cleared, so marks from earlier work survive.
TEST_F(ComputerPlayerTest, NoPointsOrNoCellMeansNoSearch) {
  const uint32_t idle = unit(1, 4, 4, 0, 0);
  EXPECT_EQ(call(ChooseMoveAction, idle, 1, 0, 0), 1);
  const uint32_t away = unit(2, 40, 4, 0, 5);
  EXPECT_EQ(call(ChooseMoveAction, away, 1, 0, 0), 0);
  EXPECT_EQ(clear_marks->count(), 0u);
}

// Fixture for the part of ChooseMoveAction after the search: choosing a goal, finding a route and
// moving. The search itself is faked to succeed without touching the map, so tests plant the reach
// marks and cell classes it would have left.
class MoveTest : public ComputerPlayerTest {
 protected:
  MoveTest() {
    plant_dwords(kComputerReachTable, {0x40a7a7, 0x40a7e2, 0x40a822, 0x40a861, 0x40a8a0, 0x40a8db});
    // One entry per goal mode, counted from mode 1, so mode 0 and mode 13 both fall outside the
    // twelve. The last four entries share one address, and the modes tested there, 9 and 12, look
    // at no cell.
    plant_dwords(kComputerGoalTable, {0x40a95f, 0x40a99a, 0x40a9cd, 0x40a9e8, 0x40aa17, 0x40aa9b, 0x40aace, 0x40ab16,
                                      0x40a950, 0x40a950, 0x40a950, 0x40a950});
    fake(MarkReachableCells.address).returns(1);
    // Class 10 makes a cell count as reached. With the whole map set to it, a test narrows the
    // choice by the reach marks or by giving single cells another class.
    for (uint32_t i = 0; i < 100; ++i) plant8(cell(i % 10, i / 10) + kCellClass, 10);
    attack_order = &fake(ExecuteAttackOrder.address).returns(1);
  }
  // Fake for the shooting that follows a finished move; a count of 0 proves that the unit did not
  // move.
  recomp::testkit::Fake* attack_order;
};

// A unit already beside its goal is not sent anywhere. ScoreCellForUnit returns the cell it stands
// on with the score 10000, which no reach mark can beat since a mark is a byte. ChooseMoveAction
// then gets a route of 0 steps and treats the job as done.
TEST_F(MoveTest, AUnitNextToItsGoalStaysWithTheScoreOfItsOwnCell) {
  const uint32_t u = unit(1, 4, 4, 0, 9);
  unit(2, 5, 5, 1, 3);
  // The mark is on the goal's own cell, not on a neighbour, and does not enter the choice.
  plant8(cell(5, 5) + kCellReachMark, 50);
  stand_in(FindRouteTo, [](recomp::GuestContext& c, int32_t, int32_t, int32_t, int32_t, uint32_t occ, uint32_t steps) {
    c.write32(occ, 0);
    c.write32(steps, 0);
    return 1;
  });
  GuestFrame frame(ctx);
  const uint32_t score = frame.alloc(4);
  // A starting score above 0 shows that the unit's own cell is written over it.
  ctx.write32(score, 7);
  EXPECT_EQ(call(ScoreCellForUnit, cell(5, 5), score, 1u), cell(4, 4));
  EXPECT_EQ(ctx.read32(score), 10000u);
  // Success without a move: no shooting follows and the special mark stays 0, so later phases may
  // still use the unit.
  EXPECT_EQ(call(ChooseMoveAction, u, 1, 0, 0), 1);
  EXPECT_EQ(attack_order->count(), 0u);
  EXPECT_EQ(ctx.read8(u + kUnitSpecialMark), 0);
}

// Each candidate cell around the goal (5, 5) is made to fail for one reason except (4, 5), so the
// result shows which conditions count. A height step is 1600: 4799 above the goal is 2 whole steps
// and allowed, 4800 below is 3 and refused.
TEST_F(MoveTest, TheBestFreeReachedCellNextToTheGoalWithinTwoHeightSteps) {
  const uint32_t u = unit(1, 0, 0, 0, 9);
  // A type of its own, so that the multi-cell flag can be switched on later without touching other
  // units' type record.
  plant8(u + kUnitTypeIndex, 4);
  GuestFrame frame(ctx);
  const uint32_t score = frame.alloc(4);
  for (uint32_t i = 0; i < 100; ++i) plant32(cell(i % 10, i / 10) + kCellGroundHeight, 1000);
  plant32(cell(5, 5) + kCellGroundHeight, 1000);
  // The lowest mark of the planted cells. It wins in the first round only because the cells with
  // 4, 5 and 8 are ruled out.
  plant8(cell(4, 5) + kCellReachMark, 3);
  plant32(cell(4, 5) + kCellGroundHeight, 1000 + 3200 + 1599);  // 2 steps up, just
  plant8(cell(6, 5) + kCellReachMark, 5);
  plant32(cell(6, 5) + kCellGroundHeight, 1000 - 4800);         // 3 steps down
  plant8(cell(5, 4) + kCellReachMark, 4);
  plant8(cell(5, 4) + kCellClass, 11);                           // not reached
  plant8(cell(7, 5) + kCellReachMark, 8);                        // two cells away
  // This class counts as reached just as class 10 does; the multi-cell round below takes the cell
  // with its mark of 8.
  plant8(cell(7, 5) + kCellClass, kCellSpecialRange);
  ctx.write32(score, 0);
  EXPECT_EQ(call(ScoreCellForUnit, cell(5, 5), score, 1u), cell(4, 5));
  EXPECT_EQ(ctx.read32(score), 3u);
  // A unit of the 3 x 3 block looks at the neighbours' neighbours too.
  plant8(unit_type_record(4) + kTypeMultiCell, 1);
  // The score is in and out: a cell has to beat what is already there. It goes back to 0 so that
  // the 3 of the first round does not take part.
  ctx.write32(score, 0);
  EXPECT_EQ(call(ScoreCellForUnit, cell(5, 5), score, 1u), cell(7, 5));
  EXPECT_EQ(ctx.read32(score), 8u);
  // ... and stays where it stands when that is among them.
  plant16(cell(0, 0) + kCellOccupantId, 0xffff);
  // Moving a unit by hand takes all three edits: empty the old cell, change the coordinates, enter
  // the id in the new cell. From (3, 5) the goal is two cells away, which is near enough for a
  // multi-cell unit to stay.
  plant8(u + kUnitCellX, 3);
  plant8(u + kUnitCellY, 5);
  plant16(cell(3, 5) + kCellOccupantId, 1);
  ctx.write32(score, 0);
  EXPECT_EQ(call(ScoreCellForUnit, cell(5, 5), score, 1u), cell(3, 5));
  EXPECT_EQ(ctx.read32(score), 10000u);
  // An id with no unit behind it finds nothing and leaves the score alone.
  ctx.write32(score, 77);
  EXPECT_EQ(call(ScoreCellForUnit, cell(5, 5), score, 9u), 0u);
  EXPECT_EQ(ctx.read32(score), 77u);
}

// Ties are settled by the kind of unit. With the score at 5 and a mark of 5, a normal unit accepts
// the cell, so among equals a later cell replaces an earlier one; a multi-cell unit needs a higher
// mark and gets 0. The stored score is 5 either way, so only the returned cell tells them apart.
TEST_F(MoveTest, AMarkEqualToTheScoreWinsOnlyForANormalUnit) {
  const uint32_t u = unit(1, 0, 0, 0, 9);
  plant8(u + kUnitTypeIndex, 4);
  plant8(cell(5, 4) + kCellReachMark, 5);
  GuestFrame frame(ctx);
  const uint32_t score = frame.alloc(4);
  struct Case {
    uint8_t multi_cell;
    uint32_t result;
  };
  for (const Case& c : {Case{0, cell(5, 4)}, Case{1, 0u}}) {
    plant8(unit_type_record(4) + kTypeMultiCell, c.multi_cell);
    ctx.write32(score, 5);
    EXPECT_EQ(call(ScoreCellForUnit, cell(5, 5), score, 1u), c.result) << int{c.multi_cell};
    EXPECT_EQ(ctx.read32(score), 5u) << int{c.multi_cell};
  }
}

// Runs ChooseMoveAction once per goal mode and compares the order in which it questions units and
// cells. The sweep goes over the map and not over the unit table: unit 1 on cell 11, unit 3 on
// cell 72, unit 2 on cell 88, hence the order 1, 3, 2 in the logs.
TEST_F(MoveTest, EachGoalModeScoresItsOwnCells) {
  const uint32_t u = unit(1, 1, 1, 0, 4);
  const uint32_t enemy = unit(2, 8, 8, 1, 3);
  plant8(enemy + kUnitGroupTag, 6);
  const uint32_t other = unit(3, 2, 7, 1, 3);
  plant8(other + kUnitGroupTag, 5);
  plant8(cell(3, 3) + kCellMarker, 31);  // a removable decoration
  plant8(cell(4, 6) + kCellMarker, 5);   // an empty cell marked 5
  plant8(cell(4, 6) + kCellReachMark, 9);
  plant8(cell(6, 6) + kCellMarker, 5);   // later, with a mark below twice the first's
  // 17 beats the plain 9 but not the doubled 18. If the first mark were kept undoubled, the route
  // would go to (6, 6).
  plant8(cell(6, 6) + kCellReachMark, 17);
  plant8(cell(2, 7) + kCellMarker, 5);   // a unit's cell marked 5
  std::vector<std::string> log;
  // Turns a record's guest address back into the unit's id, so that the logs can be read without
  // addresses.
  const auto id = [](uint32_t unit) { return std::to_string((unit - kTurnUnitTable) / kUnitRecordSize); };
  const auto at = [this](uint32_t c) {
    const uint32_t i = (c - kTurnCells) / kMapCellSize;
    return std::to_string(i % 10) + "," + std::to_string(i / 10);
  };
  // Finding no place for any goal keeps the sweep going to its end and leaves no route to look
  // for, so the log shows each cell the mode thought worth scoring.
  stand_in(ScoreCellForUnit, [&](recomp::GuestContext&, uint32_t c, uint32_t, uint32_t) {
    log.push_back("score " + at(c));
    return 0u;
  });
  // Accepts everyone, the unit itself included. push_back returns nothing, so the comma operator
  // supplies the answer 1.
  stand_in(RateCellByTypeA, [&](recomp::GuestContext&, uint32_t, uint32_t b) { return log.push_back("A " + id(b)), 1; });
  // Refuses all but unit 2. The log then shows that a refused unit's cell is not scored.
  stand_in(RateCellByTypeB, [&](recomp::GuestContext&, uint32_t, uint32_t b) {
    log.push_back("B " + id(b));
    return b == enemy ? 1 : 0;
  });
  // Accepts only the last value asked for. A mode that tries several values one after another thus
  // shows its whole list: 0 and 255 for mode 4, with 2 between them for mode 5.
  stand_in(RateCellByTypeC, [&](recomp::GuestContext&, uint32_t, uint32_t b, uint32_t n) {
    log.push_back("C " + id(b) + " " + std::to_string(n));
    return n == 255 ? 1 : 0;
  });
  // Counted and not logged, since mode 8 asks once for each of the hundred cells.
  uint32_t distance_asks = 0;
  stand_in(RateCellByDistance, [&](recomp::GuestContext&, uint32_t c, uint32_t, uint32_t) {
    ++distance_asks;
    return c == cell(7, 2) ? c : 0u;
  });
  // The route fails on purpose: the log gets the chosen target and the call ends with 0 before any
  // move changes the map for the next case.
  stand_in(FindRouteTo, [&](recomp::GuestContext&, int32_t, int32_t, int32_t tx, int32_t ty, uint32_t, uint32_t) {
    log.push_back("route " + std::to_string(tx) + "," + std::to_string(ty));
    return 0;
  });
  using Log = std::vector<std::string>;
  // The parameter matters to modes 6 and 7, as the marker and the group tag to look for; the other
  // modes are given 0.
  struct Case {
    int32_t mode, parameter;
    Log log;
  } cases[] = {
      {1, 0, {"A 1", "score 1,1", "A 3", "score 2,7", "A 2", "score 8,8"}},
      {2, 0, {"B 1", "B 3", "B 2", "score 8,8"}},
      {3, 0, {"score 3,3"}},
      {4, 0, {"C 1 0", "C 1 255", "score 1,1", "C 3 0", "C 3 255", "score 2,7", "C 2 0", "C 2 255", "score 8,8"}},
      {5, 0, {"C 1 0", "C 1 2", "C 1 255", "score 1,1", "C 3 0", "C 3 2", "C 3 255", "score 2,7", "C 2 0", "C 2 2",
              "C 2 255", "score 8,8"}},
      // The first empty cell takes the best place itself with the score 2 x 9, which the
      // second's mark 17 does not reach: the route goes to the first.
      {6, 5, {"score 2,7", "route 4,6"}},
      {6, 5 + 256, {}},  // the whole word is compared with the kind, not its low byte
      {7, 6, {"score 8,8"}},
      {9, 0, {}},
      {12, 0, {}},
      {13, 0, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    EXPECT_EQ(call(ChooseMoveAction, u, c.mode, c.parameter, 0), 0) << "mode " << c.mode;
    EXPECT_EQ(log, c.log) << "mode " << c.mode;
  }
  // Proves that none of the modes in the table above falls into the distance rating.
  EXPECT_EQ(distance_asks, 0u);
  log.clear();
  EXPECT_EQ(call(ChooseMoveAction, u, 8, 0, 0), 0);
  EXPECT_EQ(distance_asks, 100u) << "every cell with a class is rated by its distance";
  EXPECT_EQ(log, (Log{"route 7,2"})) << "the cell its distance rated best";
}

// Completes the reach table with its entries 3 and 4, which search with fixed 50 and 100 points
// although the unit has 200.
TEST_F(MoveTest, TheMiddleReachBodiesSearchWithTheirPoints) {
  const uint32_t u = unit(1, 4, 4, 0, 200);
  std::vector<uint32_t> search;
  stand_in(MarkReachableCells, [&](recomp::GuestContext& c, uint32_t un, int32_t flag, uint32_t, uint32_t) {
    // Points and flag are packed into one number: 50 points with flag 0 read 500, and with flag 1
    // they would read 501.
    search.push_back(c.read8(un + kUnitMovesLeft) * 10u + static_cast<uint32_t>(flag));
    return 1;
  });
  for (int32_t reach : {3, 4}) call(ChooseMoveAction, u, 0, 0, reach);
  EXPECT_EQ(search, (std::vector<uint32_t>{500, 1000}));
}

// The order reports 9 points spent by a unit that has 4. The rest is held at 0; a plain byte
// subtraction would wrap to 251 and give the unit almost a full store of points.
TEST_F(MoveTest, AMoveThatUsesTooManyPointsLeavesNone) {
  const uint32_t u = unit(1, 1, 1, 0, 4);
  unit(2, 8, 8, 1, 3);
  // The one neighbour of the enemy with a mark above 0, which makes (7, 7) the target the route
  // must be asked for.
  plant8(cell(7, 7) + kCellReachMark, 1);
  stand_in(FindRouteTo, [](recomp::GuestContext& c, int32_t, int32_t, int32_t tx, int32_t ty, uint32_t occ,
                           uint32_t steps) {
    EXPECT_EQ(tx, 7);
    EXPECT_EQ(ty, 7);
    c.write32(occ, 0);
    // The step count must not be 0, or the unit would stay where it is. It is not what the unit
    // pays: that comes from the move order.
    c.write32(steps, 6);
    return 1;
  });
  stand_in(ExecuteMoveOrder, [](recomp::GuestContext& c, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t spent,
                                int32_t, int32_t, int32_t) {
    c.write32(spent, 9);
    return 1;
  });
  EXPECT_EQ(call(ChooseMoveAction, u, 1, 0, 0), 1);
  EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 0);
  // A finished move sets the mark to 3, and the shooting after it runs once although no points are
  // left.
  EXPECT_EQ(ctx.read8(u + kUnitSpecialMark), 3);
  EXPECT_EQ(attack_order->count(), 1u);
}

// Follows the move's chain and breaks it at each link. The order is route, move, mark, a look
// whether the unit still exists, fire, a second look, and then the payment. Those two looks matter
// because both the move and the fire can destroy the unit, and a lost unit's record must not be
// charged.
TEST_F(MoveTest, TheMoveByWhatTheRouteAndTheOrdersAnswer) {
  // The unit on (1, 1) with 4 points goes for the cell (7, 7) next to the
  // enemy on (8, 8): a route and a move there, or order 3 on a class-60 cell.
  struct Case {
    const char* name;
    uint8_t target_class;
    // What the route reports through its two output words: a non-zero first word or a zero step
    // count makes the unit stay, which counts as success.
    uint32_t occupied, steps;
    int32_t route, done;      // FindRouteTo's answer; the move's or order 3's
    bool lost_on_the_way, lost_in_the_fire;
    int32_t result;
    std::vector<std::string> calls;
    // The expected kUnitSpecialMark and points after the call. Mark 3 with 4 points left means
    // that the unit moved but was lost before it paid.
    uint8_t order_state, points;
  } cases[] = {
      {"a free route: it walks and pays", 10, 0, 6, 1, 1, false, false, 1, {"route 7 7", "move 7 7", "fire"}, 3, 1},
      {"another unit on the route: it stays", 10, 2, 6, 1, 1, false, false, 1, {"route 7 7"}, 0, 4},
      {"no steps: it stays", 10, 0, 0, 1, 1, false, false, 1, {"route 7 7"}, 0, 4},
      {"no route", 10, 0, 6, 0, 1, false, false, 0, {"route 7 7"}, 0, 4},
      {"the move fails", 10, 0, 6, 1, 0, false, false, 0, {"route 7 7", "move 7 7"}, 0, 4},
      {"destroyed on its way: no fire", 10, 0, 6, 1, 1, true, false, 1, {"route 7 7", "move 7 7"}, 3, 4},
      {"destroyed in the fire: no pay", 10, 0, 6, 1, 1, false, true, 1, {"route 7 7", "move 7 7", "fire"}, 3, 4},
      {"a class-60 cell: order 3 spends all", 60, 0, 6, 1, 1, false, false, 1, {"order3 1 1 7 7 1", "fire"}, 3, 0},
      {"order 3 fails", 60, 0, 6, 1, 0, false, false, 0, {"order3 1 1 7 7 1"}, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Planted afresh for each case, because the case before may have destroyed the unit or spent
    // its points.
    const uint32_t u = unit(1, 1, 1, 0, 4);
    unit(2, 8, 8, 1, 3);
    plant8(cell(7, 7) + kCellReachMark, 1);
    plant8(cell(7, 7) + kCellClass, c.target_class);
    std::vector<std::string> calls;
    stand_in(FindRouteTo, [&](recomp::GuestContext& g, int32_t, int32_t, int32_t tx, int32_t ty, uint32_t occ,
                              uint32_t steps) {
      calls.push_back("route " + std::to_string(tx) + " " + std::to_string(ty));
      g.write32(occ, c.occupied);
      g.write32(steps, c.steps);
      return c.route;
    });
    stand_in(ExecuteMoveOrder, [&](recomp::GuestContext& g, int32_t, int32_t, int32_t tx, int32_t ty, uint32_t spent,
                                   int32_t, int32_t, int32_t) {
      calls.push_back("move " + std::to_string(tx) + " " + std::to_string(ty));
      // The price of the move: 4 - 3 leaves the 1 point that the first case expects.
      g.write32(spent, 3);
      // The loss happens inside the order, after the checks that ChooseMoveAction made before it,
      // so it must look at the record again.
      if (c.lost_on_the_way) g.write8(u + kUnitInUse, 0);
      return c.done;
    });
    stand_in(ExecuteUnitOrder3, [&](recomp::GuestContext& g, int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t f) {
      calls.push_back("order3 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(tx) + " " +
                      std::to_string(ty) + " " + std::to_string(f));
      // Order 3 takes a point itself and leaves 3. The expected 0 therefore comes from
      // ChooseMoveAction, which empties the rest after this order succeeds.
      if (c.done != 0) g.write8(u + kUnitMovesLeft, 3);
      return c.done;
    });
    stand_in(ExecuteAttackOrder, [&](recomp::GuestContext& g, uint32_t) {
      calls.push_back("fire");
      if (c.lost_in_the_fire) g.write8(u + kUnitInUse, 0);
      return 1;
    });
    EXPECT_EQ(call(ChooseMoveAction, u, 1, 0, 0), c.result);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(ctx.read8(u + kUnitSpecialMark), c.order_state);
    EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), c.points);
    // Planting the unit again does not reset this byte, and a 3 left over would hide a case that
    // should leave 0.
    plant8(u + kUnitSpecialMark, 0);
  }
}

// ChooseComputerTarget answers 1 whether or not it does anything, so the table looks at its
// effects. For kinds 1 and 4 it asks SetUnitOrderBytes and sets the mark to 3; it then empties the
// points if the order byte came out as 1, while 0 and 2 keep all 5.
TEST_F(ComputerPlayerTest, ATargetIsChosenForClassKindsOneAndFour) {
  // Byte +50 of the class record is its kind; SetUnitOrderBytes leaves the
  // order byte the row gives.
  struct Case {
    // The class's kind byte, and the order byte that the replaced SetUnitOrderBytes writes.
    uint8_t kind, order;
    size_t calls;
    uint8_t order_state, points;
  } cases[] = {{0, 1, 0, 0, 5}, {1, 1, 1, 3, 0}, {1, 2, 1, 3, 5}, {2, 1, 0, 0, 5},
               {3, 1, 0, 0, 5}, {4, 1, 1, 3, 0}, {4, 0, 1, 3, 5}, {5, 1, 0, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << int{c.kind} << ", order " << int{c.order});
    const uint32_t u = unit(1, 4, 4, 0, 5, 3);
    plant8(unit_class_record(3) + 50, c.kind);
    size_t calls = 0;
    stand_in(SetUnitOrderBytes, [&](recomp::GuestContext& g, uint32_t which) {
      EXPECT_EQ(which, u);
      ++calls;
      // Written during the call, so ChooseComputerTarget must read the order byte afterwards to
      // decide about the points.
      g.write8(which + kUnitOrderCode, c.order);
      return 1;
    });
    EXPECT_EQ(call(ChooseComputerTarget, u), 1);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(ctx.read8(u + kUnitSpecialMark), c.order_state);
    EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), c.points);
    plant8(u + kUnitSpecialMark, 0);
  }
}

// The attack goes to the highest cell class, and among equals to the last one in map order. Class
// 33 is on (6, 1), cell 16, and on (2, 2), cell 22, so (2, 2) is attacked. Class 31 on (3, 3)
// comes later still but is lower.
TEST_F(ComputerPlayerTest, AttacksPickTheLastCellOfTheBestClassAndAlwaysPay) {
  const uint32_t u = unit(1, 0, 0, 0, 10, 3);
  // The attack choice pays the class's move cost (+60), not its per-attack
  // cost (+65), which the attack resolution takes from another byte.
  plant8(unit_class_record(3) + kClassMoveCost, 4);
  // A different number from the move cost, so the result tells which was paid: 10 - 4 leaves 6,
  // while 10 - 9 would leave 1.
  plant8(unit_class_record(3) + kClassAttackCost, 9);
  fake(ClassifyCells.address).returns(1);
  auto& band = fake(CheckCellClassBand30.address).returns(1);
  plant8(cell(2, 2) + kCellClass, 33);
  plant8(cell(3, 3) + kCellClass, 31);
  plant8(cell(6, 1) + kCellClass, 33);
  auto& resolve = fake(ResolveAttack.address).returns(1);
  auto& reaction = fake(ExecuteAttackOrder.address).returns(1);
  // Both codes are wider than a byte. The record keeps the low byte, so 0x107 becomes 7 and 0x208
  // becomes 8.
  fake(GetUnitStateCode.address).returns(0x107);
  fake(GetUnitStateCode2.address).returns(0x208);
  fake(GetUnitClassValue2.address).returns(1);
  // While this is set the attack is really carried out. The same call with 0 is tried at the end.
  ctx.write32(kComputerPlayerFlag, 1);
  EXPECT_EQ(call(ChooseAttackAction, u, 8, 0), 1);
  EXPECT_EQ(resolve.last().arg(3), 2u);
  EXPECT_EQ(resolve.last().arg(4), 2u);
  EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 6);
  EXPECT_EQ(ctx.read8(u + kUnitStateCode), 7);
  EXPECT_EQ(ctx.read8(u + kUnitStateCode2), 8);
  EXPECT_EQ(ctx.read8(u + kUnitOrderCode), 4);
  EXPECT_EQ(ctx.read8(u + kUnitSpecialMark), 3);
  EXPECT_EQ(reaction.count(), 1u);
  EXPECT_EQ(band.count(), 1u);
  EXPECT_EQ(band.last().arg(1), 0u);
  // No cell of an attack class: nothing chosen, nothing paid.
  for (uint32_t x : {2u, 3u, 6u}) plant8(cell(x, x == 6 ? 1 : x) + kCellClass, 0);
  // ClassifyCells is faked and does not rebuild the classes, so clearing these three cells by hand
  // leaves nothing to attack.
  EXPECT_EQ(call(ChooseAttackAction, u, 8, 0), 0);
  EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 6);
  plant8(cell(2, 2) + kCellClass, 33);
  plant8(cell(3, 3) + kCellClass, 31);
  plant8(cell(6, 1) + kCellClass, 33);
  // Nothing to pay with, at no cost: no attack either.
  plant8(unit_class_record(3) + kClassMoveCost, 0);
  // With cost 0 and points 0 a mere comparison of points and cost would let the attack through;
  // the unit must have at least one point.
  plant8(u + kUnitMovesLeft, 0);
  EXPECT_EQ(call(ChooseAttackAction, u, 8, 0), 0);
  EXPECT_EQ(resolve.count(), 1u);
  plant8(unit_class_record(3) + kClassMoveCost, 4);
  plant8(u + kUnitMovesLeft, 6);

  // With the flag off the attack still succeeds and still costs 4, from 6 to 2, but nothing is
  // resolved: the count stays 1. The 2 points left are then below the cost and the next call
  // fails.
  ctx.write32(kComputerPlayerFlag, 0);
  EXPECT_EQ(call(ChooseAttackAction, u, 8, 0), 1);
  EXPECT_EQ(resolve.count(), 1u);
  EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 2);
  EXPECT_EQ(call(ChooseAttackAction, u, 8, 0), 0);  // below the cost
  EXPECT_EQ(call(ChooseAttackAction, u, 7, 0), 0);
}

// For the timed units planted here, owner 252 and type 31, the in-use byte is a timer.
// ComputerAttack goes through the table once per call and takes one off each. From 3 the unit
// reaches 2, then 1, and the next call sets it off and removes it.
TEST_F(ComputerPlayerTest, TimedUnitsCountDownAndGoOff) {
  const uint32_t u = unit(4, 2, 2, 252, 0);
  plant8(u + kUnitTypeIndex, 31);
  plant8(u + kUnitInUse, 3);
  auto& off = fake(ResolveAttack2.address).returns(1);
  auto& remove = fake(RemoveUnit.address).returns(1);
  // Each call succeeds although nothing goes off yet: counting down is a normal result.
  for (uint8_t expected : {2, 1}) {
    EXPECT_EQ(call(ComputerAttack), 1);
    EXPECT_EQ(ctx.read8(u + kUnitInUse), expected);
  }
  EXPECT_EQ(off.count(), 0u);
  EXPECT_EQ(call(ComputerAttack), 1);
  EXPECT_EQ(off.count(), 1u);
  EXPECT_EQ(remove.count(), 1u);

  // One that went off in its own blast is not removed again; a removal that
  // fails ends the sweep before the records after it.
  const uint32_t later = unit(9, 6, 6, 252, 0);
  // Unit 9 follows unit 4 in the table, so its timer shows whether the sweep got past unit 4 in a
  // given call.
  plant8(later + kUnitTypeIndex, 31);
  plant8(later + kUnitInUse, 2);
  // The blast itself clears the record, as when a unit is caught in its own explosion. The removal
  // has to check for that, and its count stays at 1.
  stand_in(ResolveAttack2, [u](recomp::GuestContext& c, uint32_t, uint32_t) {
    c.write8(u + kUnitInUse, 0);
    return 1;
  });
  EXPECT_EQ(call(ComputerAttack), 1);
  EXPECT_EQ(remove.count(), 1u);
  EXPECT_EQ(ctx.read8(later + kUnitInUse), 1);
  // Ready to go off again, this time with a removal that fails. The call answers 0 and unit 9
  // keeps its 1, which shows that the sweep stopped at unit 4.
  plant8(u + kUnitInUse, 1);
  fake(ResolveAttack2.address).returns(1);
  remove.returns(0);
  EXPECT_EQ(call(ComputerAttack), 0);
  EXPECT_EQ(ctx.read8(later + kUnitInUse), 1);
}

// Three small actions share one unit, and each leaves the points that the next step sets or relies
// on, so the order of the blocks matters.
TEST_F(ComputerPlayerTest, SmallActions) {
  const uint32_t u = unit(1, 4, 4, 0, 2);
  plant8(cell(5, 4) + kCellMarker, 31);
  plant8(cell(4, 5) + kCellMarker, 31);
  // Wider than a byte, like the state codes: the unit ends up facing 2, the low byte.
  fake(GetDirectionTo.address).returns(0x102);
  auto& removal = fake(PlayDecorationRemovalSequence.address).returns(1);
  EXPECT_EQ(call(ChooseSpecialAction, u), 1);
  EXPECT_EQ(removal.last().arg(1), 5u);
  EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 1);
  EXPECT_EQ(ctx.read8(u + kUnitFacing), 2);
  // The removal sequence is faked and both decorations are still there. What stops the second call
  // is the single point left.
  EXPECT_EQ(call(ChooseSpecialAction, u), 0);

  // The kind value is the number of turns still to wait. At 1 the unit waits and loses its points.
  // The next call finds the wait over, takes kind and value from bytes 73 and 74, here 6 and 9,
  // and leaves the 5 points for the new behaviour to use.
  plant8(u + kUnitKindValue, 1);
  plant8(u + 73, 6);
  plant8(u + 74, 9);
  ctx.write8(u + kUnitMovesLeft, 5);
  EXPECT_EQ(call(WaitOrSwitchBehaviour, u), 1);
  EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 0);
  ctx.write8(u + kUnitMovesLeft, 5);
  EXPECT_EQ(call(WaitOrSwitchBehaviour, u), 1);
  EXPECT_EQ(ctx.read8(u + kUnitKind), 6);
  EXPECT_EQ(ctx.read8(u + kUnitKindValue), 9);
  EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 5);

  auto& facing = fake(SetUnitFacing.address).returns(1);
  // 255 means that no unit was found. Nothing is turned then, but the unit's turn still ends with
  // 0 points.
  auto& nearest = fake(FindNearestUnitDirection.address).returns(255);
  EXPECT_EQ(call(ComputerTurnUnit, u), 1);
  EXPECT_EQ(facing.count(), 0u);
  EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 0);
  // A unit address of 0 is refused, not read.
  EXPECT_EQ(call(ComputerTurnUnit, 0u), 0);
  // A unit found: the turn toward it, which ends the turn even when it fails.
  nearest.returns(3);
  for (int32_t turned : {1, 0}) {
    facing.returns(turned);
    ctx.write8(u + kUnitMovesLeft, 5);
    EXPECT_EQ(call(ComputerTurnUnit, u), 1);
    EXPECT_EQ(nearest.last().arg(3), 2u);
    // The unit's own cell (4, 4), the direction 3 just found, and a last argument of 1.
    EXPECT_EQ(std::vector<uint32_t>(facing.last().args, facing.last().args + 4),
              (std::vector<uint32_t>{4, 4, 3, 1}));
    EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 0);
  }
  EXPECT_EQ(facing.count(), 2u);
}

// Tests the rating functions and the two group checks on three units: a and b belong to owner 0, e
// to owner 1. The blocks build on each other, since each moves e or changes its in-use byte for
// the next.
TEST_F(ComputerPlayerTest, Ratings) {
  const uint32_t a = unit(1, 4, 4, 0, 9);
  const uint32_t b = unit(2, 6, 6, 0, 1);
  plant8(unit_type_record(0) + 121, 1);
  // With byte +121 of the type at 1, asking for 0 is refused and asking for 255 is accepted, even
  // for a unit of the same owner.
  EXPECT_EQ(call(RateCellByTypeC, a, b, 0u), 0);
  EXPECT_EQ(call(RateCellByTypeC, a, b, 255u), 1);
  EXPECT_EQ(call(RateCellByTypeA, a, b), 0);
  const uint32_t e = unit(3, 9, 9, 1, 1);
  // The same question as for b, with another owner: type A accepts units of other sides.
  EXPECT_EQ(call(RateCellByTypeA, a, e), 1);
  plant8(e + kUnitOrderCode, 1);
  EXPECT_EQ(call(RateCellByTypeB, a, e), 0);

  // Distance: the enemy at (9, 9) is sqrt(41) -> 6 cells from (4, 5), x 2.0;
  // one neighbour of terrain 2; x equals the unit's, y differs: + 5.
  plant_f64(kDistanceWeight, 2.0);
  // The cell to the left of (4, 5), worth one point.
  plant8(cell(3, 5) + kCellTerrainIndex, 2);
  GuestFrame frame(ctx);
  const uint32_t best = frame.alloc(4);
  ctx.write32(best, 0);
  // The sum is 6 x 2 + 1 + 5 = 18. Unit b is nearer, 2 cells off, but is on the same side and does
  // not count; with it the result would be 4 + 6 = 10.
  EXPECT_EQ(call(RateCellByDistance, cell(4, 5), a, best), cell(4, 5));
  EXPECT_EQ(ctx.read32(best), 18u);
  // The best score is now 18 too. An equal rating is no improvement, so the answer is 0 and the
  // first cell found keeps its place.
  EXPECT_EQ(call(RateCellByDistance, cell(4, 5), a, best), 0u);
  // A record past the table's last slot is no enemy.
  const uint32_t beyond = kTurnUnitTable + kUnitRecordSize * kUnitSlotCount;
  plant8(beyond + kUnitInUse, 5);
  plant8(beyond + kUnitOwner, 1);
  plant8(beyond + kUnitCellX, 9);
  plant8(beyond + kUnitCellY, 0);
  ctx.write32(best, 0);
  EXPECT_EQ(call(RateCellByDistance, cell(4, 5), a, best), cell(4, 5));
  EXPECT_EQ(ctx.read32(best), 18u);
  plant8(beyond + kUnitInUse, 0);
  // The weight is the game's data: a distance part at the top of the 32-bit
  // range wraps with the neighbour and bonus points, as the game's adds do,
  // to a rating below every best score but the lowest.
  plant_f64(kDistanceWeight, 357913941.0);  // 6 cells: 2147483646
  // 2147483646 + 6 passes the signed limit and becomes 0x80000004, a large negative number, which
  // loses against 0.
  ctx.write32(best, 0);
  EXPECT_EQ(call(RateCellByDistance, cell(4, 5), a, best), 0u);
  EXPECT_EQ(ctx.read32(best), 0u);
  // The lowest signed number. 0x80000004 lies 4 above it and wins, so the comparison is signed and
  // the wrapped sum is stored as it is.
  ctx.write32(best, 0x80000000u);
  EXPECT_EQ(call(RateCellByDistance, cell(4, 5), a, best), cell(4, 5));
  EXPECT_EQ(ctx.read32(best), 0x80000004u);
  plant_f64(kDistanceWeight, 2.0);

  // With no unit of another owner the distance part is 0: one terrain-2
  // neighbour and the bonus of the differing y.
  plant8(e + kUnitInUse, 0);
  // 0 + 1 + 5 = 6.
  ctx.write32(best, 0);
  EXPECT_EQ(call(RateCellByDistance, cell(4, 5), a, best), cell(4, 5));
  EXPECT_EQ(ctx.read32(best), 6u);
  plant8(e + kUnitInUse, 5);

  // The group is compared as a whole word: the low byte of 256 is 0, and yet it does not find the
  // units of group 0.
  EXPECT_EQ(call(CountComputerUnits, 0u), 1);
  EXPECT_EQ(call(CountComputerUnits, 256u), 0);
  auto& wake = fake(RestoreTaggedUnitKinds.address);
  // The game's distance: a diagonal neighbour is the square root of 2,
  // truncated to 1; two cells in a straight line are 2.
  plant32(kFtolSlot, recomp::crt_install_for_tests(ctx, kTestCrtBase).at("_ftol"));
  // For this check the kind value is the distance at which an enemy wakes the group, with the
  // limit itself included.
  plant8(a + kUnitKindValue, 1);
  plant8(e + kUnitCellX, 5);
  plant8(e + kUnitCellY, 5);
  EXPECT_EQ(call(MarkUnitsNearComputer, a), 1);
  plant8(e + kUnitCellX, 4);
  plant8(e + kUnitCellY, 6);
  EXPECT_EQ(call(MarkUnitsNearComputer, a), 0);
  // One wake for two calls: the other units' kinds are restored only when an enemy is near enough.
  EXPECT_EQ(wake.count(), 1u);
  plant8(e + kUnitCellX, 9);
  plant8(e + kUnitCellY, 9);
  // Counts the longer of the two axes. From (4, 4) to (9, 9) is exactly 5, so a limit of 4 fails
  // and a limit of 5 succeeds.
  stand_in(Distance, [](recomp::GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::max(std::abs(x1 - x2), std::abs(y1 - y2));
  });
  plant8(a + kUnitKindValue, 4);
  EXPECT_EQ(call(MarkUnitsNearComputer, a), 0);
  plant8(a + kUnitKindValue, 5);
  EXPECT_EQ(call(MarkUnitsNearComputer, a), 1);
  EXPECT_EQ(wake.count(), 2u);

  // Presence, not a count: none once the last unit of the group is gone.
  for (uint32_t u : {a, b, e}) plant8(u + kUnitInUse, 0);
  EXPECT_EQ(call(CountComputerUnits, 0u), 0);
}

// ---- the turn ----

class ComputerTurnTest : public ComputerPlayerTest {
 protected:
  ComputerTurnTest() {
    // Behaviours: 0 general, 1 wait, 2 the first phase table, 3..10 hold.
    plant_dwords(kComputerBehaviourTable, {0x409a1b, 0x409f1c, 0x409e1a, 0x40a10b, 0x40a10b, 0x40a10b, 0x40a10b,
                                           0x40a10b, 0x40a10b, 0x40a10b, 0x40a10b});
    // One entry for each of the six phases, read by the behaviour that uses this table. The first
    // four are bodies; the last two share an address that does no work of its own.
    plant_dwords(0x40a3a8, {0x409e2a, 0x409e80, 0x409eaa, 0x409ed5, 0x40a36f, 0x40a36f});
    plant_dwords(0x40a3f0, {0x40a117, 0x40a139, 0x40a15b, 0x40a16f, 0x40a16f, 0x40a16f});
    // The sweep of timed units is kept out of these turns; a result of 0 from it could stand in
    // the way of the rest.
    fake(ComputerAttack.address).returns(1);
    redraw = &fake(kRedrawFlag);
    // Logs unit, mode and reach, and costs nothing. The points at the time of the call are kept
    // separately, because the general behaviour changes them just for the move.
    stand_in(ChooseMoveAction, [this](recomp::GuestContext&, uint32_t u, int32_t mode, int32_t, int32_t reach) {
      log.push_back("move " + std::to_string((u - kTurnUnitTable) / kUnitRecordSize) + " " + std::to_string(mode) + "/" +
                    std::to_string(reach));
      move_points.push_back(ctx.read8(u + kUnitMovesLeft));
      return 1;
    });
    // Logged before the points are checked, so an attack that is refused leaves a line too. That
    // is why some logs show one attack more than the points could pay for.
    stand_in(ChooseAttackAction, [this](recomp::GuestContext& c, uint32_t u, int32_t, int32_t) {
      log.push_back("attack " + std::to_string((u - kTurnUnitTable) / kUnitRecordSize));
      const uint8_t p = c.read8(u + kUnitMovesLeft);
      attack_points.push_back(p);
      if (attack_cost == 0) return 1;  // an attack that costs nothing
      if (p < attack_cost) return 0;
      c.write8(u + kUnitMovesLeft, static_cast<uint8_t>(p - attack_cost));
      // After the payment, so the record shows a unit that is both charged and gone.
      if (attack_destroys) c.write8(u + kUnitInUse, 0);
      return 1;
    });
    stand_in(ComputerTurnUnit, [this](recomp::GuestContext& c, uint32_t u) {
      log.push_back("end " + std::to_string((u - kTurnUnitTable) / kUnitRecordSize));
      // Ending a unit means taking its points; a unit without points is not taken up again.
      c.write8(u + kUnitMovesLeft, 0);
      return 1;
    });
    fake(ChooseComputerTarget.address).returns(1);
  }
  // Read at the time of the call, so a test can change it after the fixture is built. At 3 points
  // an attack, a unit with 8 attacks twice and is refused the third time.
  uint8_t attack_cost = 3;
  bool attack_destroys = false;  // the attacker is lost in its first attack
  std::vector<std::string> log;
  std::vector<int> move_points, attack_points;  // the points each move and attack saw
  recomp::testkit::Fake* redraw;
};

// The turn makes two passes of six phases over the player's units, and then a finish that ends
// whoever still has points. Byte +47 of the class decides who acts in the first pass: 2 does, 0
// and 1 wait. The log's order proves the passes, its last three lines the finish in table order.
TEST_F(ComputerTurnTest, PassesPhasesAndSweepsInOrder) {
  plant8(unit_class_record(1) + 47, 2);  // class 1 acts in both passes, class 0 in the second only
  const uint32_t first = unit(5, 1, 1, 7, 4, 1);
  plant8(first + kUnitKind, 2);
  const uint32_t late = unit(9, 2, 2, 7, 2, 0);
  plant8(late + kUnitKind, 3);
  plant8(unit_class_record(2) + 47, 1);  // a greatest distance of 1 waits for the second pass too
  const uint32_t near = unit(10, 4, 4, 7, 2, 2);
  plant8(near + kUnitKind, 3);
  unit(12, 3, 3, 6, 9, 1);  // another side
  // The first argument is the side to play. Unit 12 belongs to side 6 and leaves no line.
  EXPECT_EQ(call(RunComputerPlayer, 7, 0, kRedrawFlag), 1);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "attack 5");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ((std::vector<std::string>(log.end() - 3, log.end())),
            (std::vector<std::string>{"end 5", "end 9", "end 10"}));
  // Units 9 and 10 never act in pass 0: everything of them comes after unit 5's phase-3 move of pass 0.
  const auto phase3 = std::find(log.begin(), log.end(), "move 5 1/5");
  // The first such line belongs to pass 0, so whatever stands before it happened before the second
  // pass began.
  ASSERT_NE(phase3, log.end());
  EXPECT_EQ(std::find(log.begin(), phase3, "attack 9"), phase3);
  EXPECT_EQ(std::find(log.begin(), phase3, "attack 10"), phase3);
  EXPECT_NE(std::find(phase3, log.end(), "attack 10"), log.end());
  // Ending three units gives 3 x 2 = 6 redraws, on top of the 2 at the start.
  EXPECT_EQ(redraw->count(), 2u + 6u);  // the start, and two per unit ended by the finish
  // Set during the turn and back to 0 after a complete one.
  EXPECT_EQ(ctx.read32(kComputerPlayerBusy), 0u);
  EXPECT_EQ(ctx.read8(first + kUnitMovesLeft), 0);
}

// Every behaviour of the game's table that runs a phase body, through all six
// phases of both passes: the moves with their mode, parameter and reach, and
// the attacks with theirs, phase by phase. Attacks find nothing, so the unit
// keeps its points and is taken up once in every phase.
TEST_F(ComputerTurnTest, EveryPhaseBodyOfEveryBehaviour) {
  // Replaces the fixture's table so that each behaviour has its real body. The entries for 4 to 8
  // differ here from the shared hold body of the constructor.
  plant_dwords(kComputerBehaviourTable, {0x409a1b, 0x409f1c, 0x409e1a, 0x40a10b, 0x409f8d, 0x409ffe, 0x40a08d,
                                         0x40a175, 0x40a28b, 0x40a10b, 0x40a10b});
  plant_dwords(kComputerPhaseTableB, {0x40a00e, 0x40a00e, 0x40a00e, 0x40a00e, 0x40a044, 0x40a36f});
  plant_dwords(kComputerPhaseTableC, {0x40a09d, 0x40a09d, 0x40a09d, 0x40a09d, 0x40a0c0, 0x40a0e4});
  plant_dwords(kComputerPhaseTableE, {0x40a1a3, 0x40a1a3, 0x40a1a3, 0x40a1a3, 0x40a1f6, 0x40a246});
  plant_dwords(kComputerPhaseTableF, {0x40a29b, 0x40a29b, 0x40a29b, 0x40a2ee, 0x40a312, 0x40a336});
  // Also logs the parameter, which the fixture's own function leaves out: it shows whether a body
  // passes on the unit's kind value, 3 here, or a plain 0.
  stand_in(ChooseMoveAction, [this](recomp::GuestContext&, uint32_t, int32_t mode, int32_t param, int32_t reach) {
    log.push_back("move " + std::to_string(mode) + "/" + std::to_string(param) + "/" + std::to_string(reach));
    return 1;
  });
  // Answers 0 so that no points are spent. An attack that succeeded would be tried again and blur
  // the list of bodies.
  stand_in(ChooseAttackAction, [this](recomp::GuestContext&, uint32_t, int32_t kind, int32_t group) {
    log.push_back("attack " + std::to_string(kind) + "/" + std::to_string(group));
    return 0;
  });
  // The group is still there each time it is asked for; otherwise the group behaviour would give
  // way to the saved one.
  stand_in(CountComputerUnits, [](recomp::GuestContext&, uint32_t) { return 1; });
  stand_in(MarkUnitsNearComputer, [this](recomp::GuestContext&, uint32_t) {
    log.push_back("mark");
    return 1;
  });
  stand_in(ChooseComputerTarget, [this](recomp::GuestContext&, uint32_t) {
    log.push_back("target");
    return 1;
  });
  // The ordinary attack and the group's attack: only the second names a group, taken from the
  // unit's kind value.
  const std::string A = "attack 8/0", G = "attack 9/3";
  auto move = [](int mode, int param, int reach) {
    return "move " + std::to_string(mode) + "/" + std::to_string(param) + "/" + std::to_string(reach);
  };
  using Phases = std::array<std::vector<std::string>, 6>;
  // One inner list per phase, empty where the phase does nothing for that unit. Each list must
  // hold for both passes.
  struct Case {
    const char* what;
    uint8_t behaviour;
    Phases phases;
  } cases[] = {
      {"ambush", 4, {{{A, move(2, 3, 0), A}, {"mark"}, {}, {}, {}, {}}}},
      {"hold", 3, {{{A}, {A}, {"target"}, {}, {}, {}}}},
      {"first table", 2,
       {{{A, move(2, 0, 0), A}, {A, move(3, 0, 3)}, {A, move(2, 0, 4)}, {A, move(1, 0, 5)}, {}, {}}}},
      {"second table", 5,
       {{{move(6, 3, 0), A}, {move(6, 3, 1), A}, {move(6, 3, 2), A}, {move(6, 3, 3), A}, {move(6, 3, 4), A}, {}}}},
      {"third table", 6,
       {{{A, move(7, 3, 0)}, {A, move(7, 3, 1)}, {A, move(7, 3, 2)}, {A, move(7, 3, 3)}, {A, move(7, 3, 4)},
         {move(7, 3, 5)}}}},
      {"group", 7,
       {{{G, move(7, 3, 0), G}, {G, move(7, 3, 1), G}, {G, move(7, 3, 2), G}, {G, move(7, 3, 3), G},
         {G, move(7, 3, 4), G}, {A, move(1, 3, 5)}}}},
      {"last table", 8,
       {{{A, move(2, 0, 0), A}, {A, move(2, 0, 1), A}, {A, move(2, 0, 2), A}, {A, move(2, 0, 3)}, {A, move(2, 0, 4)},
         {A, move(2, 0, 5)}}}},
  };
  plant8(unit_class_record(1) + 47, 2);  // acts in both passes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    const uint32_t u = unit(5, 1, 1, 7, 4, 1);
    plant8(u + kUnitKind, c.behaviour);
    // This number appears again as the parameter of group moves and as the group of group attacks.
    plant8(u + kUnitKindValue, 3);
    // Must be 0 here: a set mark makes the tails after the bodies end the unit's turn early.
    plant8(u + kUnitSpecialMark, 0);
    EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
    std::vector<std::string> expected;
    // The class acts in both passes and keeps its points, so the same six phases are expected
    // twice over.
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& phase : c.phases) expected.insert(expected.end(), phase.begin(), phase.end());
    expected.push_back("end 5");  // the finish
    EXPECT_EQ(log, expected);
  }

  // The tails: with the order state set, the order and group checks end the
  // unit's turn after its first body, the hold check takes its points.
  for (uint8_t behaviour : {uint8_t{5}, uint8_t{7}, uint8_t{3}}) {
    SCOPED_TRACE(behaviour);
    log.clear();
    const uint32_t u = unit(5, 1, 1, 7, 4, 1);
    plant8(u + kUnitKind, behaviour);
    plant8(u + kUnitKindValue, 3);
    plant8(u + kUnitSpecialMark, 1);
    EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
    ASSERT_FALSE(log.empty());
    // The mark is seen after the first body. Behaviours 5 and 7 then go through ComputerTurnUnit,
    // which logs the end, while the hold behaviour clears the points directly. The points are 0
    // both ways, so only the log tells the two apart.
    EXPECT_EQ(std::count(log.begin(), log.end(), "end 5"), behaviour == 3 ? 0 : 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("move", 0) == 0; }),
              behaviour == 3 ? 0 : 1);
    EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 0);
  }
}

// Attacks are repeated while they succeed and the points allow it. One that succeeds without
// lowering the points could go on for good, so the loop also has to stop when the points have not
// changed.
TEST_F(ComputerTurnTest, AnAttackThatCostsNothingStops) {
  attack_cost = 0;
  plant8(unit_class_record(1) + 47, 2);
  const uint32_t u = unit(5, 1, 1, 7, 4, 1);
  plant8(u + kUnitKind, 3);
  EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
  // A loose ceiling: the test asks that the turn comes to an end, not for a set number of attacks.
  EXPECT_LT(log.size(), 40u);
  EXPECT_EQ(log.back(), "end 5");
}

// 7 points would pay for two attacks of 3. The unit is lost in the first, and the single log line
// shows that neither the attack loop, the later phases nor the finish touches its record again.
TEST_F(ComputerTurnTest, AUnitLostInItsAttackAttacksNoMore) {
  attack_destroys = true;
  plant8(unit_class_record(1) + 47, 2);
  const uint32_t u = unit(5, 1, 1, 7, 7, 1);
  plant8(u + kUnitKind, 3);
  EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"attack 5"}));
}

// The only unit belongs to side 2, so side 7 has nobody to play. The start still redraws twice and
// stores the turn value and the callback, and the turn succeeds.
TEST_F(ComputerTurnTest, WithoutUnitsOnlyTheStartRedraws) {
  unit(3, 1, 1, 2, 4, 0);
  EXPECT_EQ(call(RunComputerPlayer, 7, 9, kRedrawFlag), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(redraw->count(), 2u);
  EXPECT_EQ(ctx.read32(kComputerTurnValue), 9u);
  EXPECT_EQ(ctx.read32(kComputerRedrawCallback), kRedrawFlag);
}

// An advancing unit keeps 2 of its points out of its first move, so that it can still fight
// afterwards. They are taken off before the call and put back right after it: the move sees 7 - 2
// = 5, the attack 7.
TEST_F(ComputerTurnTest, GeneralUnitsMoveWithTwoPointsHeldBack) {
  plant8(unit_class_record(1) + 47, 1);
  const uint32_t u = unit(5, 1, 1, 7, 7, 1);
  plant8(u + kUnitKind, 0);
  fake(IsUnitTypeInSet.address).returns(0);
  // A low draw. The general behaviour takes a different road with 15, as the test of its roads
  // shows.
  stand_in(GameRandomInt, [](recomp::GuestContext&, int32_t, int32_t) { return 4; });
  EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
  // The first move of an advancing unit sees two points fewer; its attacks after it the whole seven.
  ASSERT_EQ(log.size(), 13u);
  // The held move, mode 2 with reach 0, is what marks an advancing unit in these logs.
  EXPECT_EQ(log[0], "move 5 2/0");
  EXPECT_EQ(log[1], "attack 5");
  ASSERT_FALSE(move_points.empty());
  ASSERT_FALSE(attack_points.empty());
  EXPECT_EQ(move_points[0], 5);
  EXPECT_EQ(attack_points[0], 7);
}

// Before it decides, the general behaviour classifies the cells of other sides' units as if they
// had 10 points more, to cover where they could strike. Of the four other units just one
// qualifies: unit 7 is gone, unit 8 is on the same side and unit 9 has a class of the excluded
// set.
TEST_F(ComputerTurnTest, TheGeneralBehaviourClassifiesOtherSidesUnitsWithTenPointsMore) {
  plant8(unit_class_record(1) + kClassGreatestDistance, 1);
  const uint32_t u = unit(5, 1, 1, 7, 7, 1);
  plant8(u + kUnitKind, 0);
  const uint32_t enemy = unit(6, 8, 8, 3, 4, 2);
  const uint32_t gone = unit(7, 8, 7, 3, 4, 2);
  plant8(gone + kUnitInUse, 0);
  unit(8, 8, 6, 7, 4, 2);       // the same side
  unit(9, 8, 5, 3, 4, 9);       // a class of the set
  stand_in(IsUnitTypeInSet, [](recomp::GuestContext&, uint32_t cls) { return cls == 9 ? 1 : 0; });
  stand_in(GameRandomInt, [](recomp::GuestContext&, int32_t, int32_t) { return 4; });
  std::vector<std::string> classified;
  stand_in(ClassifyCells, [&](recomp::GuestContext& c, uint32_t other) {
    classified.push_back(std::to_string((other - kTurnUnitTable) / kUnitRecordSize) + " " +
                         std::to_string(c.read8(other + kUnitMovesLeft)));
    return 1;
  });
  EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
  ASSERT_FALSE(classified.empty());
  // Compares against a list of the same length filled with one line, so it does not matter how
  // often unit 6 is classified, as long as it is the only one and has 4 + 10 = 14 points each
  // time.
  EXPECT_EQ(classified, std::vector<std::string>(classified.size(), "6 14"));
  EXPECT_EQ(ctx.read8(enemy + kUnitMovesLeft), 4) << "its own points back";
}

// The general behaviour's roads, one unit each: by its class's greatest
// distance (1: it advances), its points, its cell's class, its life and the
// draw of the dice.
TEST_F(ComputerTurnTest, TheGeneralBehavioursRoads) {
  fake(IsUnitTypeInSet.address).returns(0);
  int32_t dice = 15;
  // Captures the variable by reference, so each run can set its own draw without replacing the
  // function again.
  stand_in(GameRandomInt, [&](recomp::GuestContext&, int32_t, int32_t) { return dice; });
  stand_in(ChooseComputerTarget, [this](recomp::GuestContext&, uint32_t u) {
    log.push_back("target " + std::to_string((u - kTurnUnitTable) / kUnitRecordSize));
    return 1;
  });
  const auto count = [this](const std::string& line) { return std::count(log.begin(), log.end(), line); };
  // Plays one turn with a single general unit and leaves its calls in the log. The life goes into
  // the in-use byte, which the unit helper has set to 5, so it must be written after that helper.
  const auto run = [&](uint8_t distance, uint8_t points, uint8_t cell_class, uint8_t life, int32_t draw) {
    log.clear();
    plant8(unit_class_record(1) + kClassGreatestDistance, distance);
    const uint32_t u = unit(5, 1, 1, 7, points, 1);
    plant8(u + kUnitKind, 0);
    plant8(u + kUnitInUse, life);
    plant8(cell(1, 1) + kCellClass, cell_class);
    dice = draw;
    EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
  };
  // High dice, not advancing: the closing step, with its target at 2 points left.
  run(0, 8, 0, 5, 15);
  // Two attacks take the points from 8 to 5 to 2; the third is logged but refused. The target is
  // chosen with those 2 points left.
  EXPECT_EQ(log, (std::vector<std::string>{"move 5 11/0", "attack 5", "attack 5", "attack 5", "target 5", "end 5"}));
  // Low dice, not advancing: one attack more; the phases after take the unit up again.
  run(0, 8, 0, 5, 4);
  // The fourth attack line is the extra try, refused like the third. The move with reach 3 comes
  // from a later phase.
  EXPECT_EQ(log, (std::vector<std::string>{"move 5 11/0", "attack 5", "attack 5", "attack 5", "attack 5",
                                           "move 5 2/3", "attack 5", "target 5", "end 5"}));
  // Advancing with exactly 2 points: the held move first.
  run(1, 2, 0, 5, 4);
  // With the 2 points held back, this move has 0 points to work with.
  EXPECT_EQ(log, (std::vector<std::string>{"move 5 2/0", "attack 5", "end 5", "move 5 11/0", "attack 5", "attack 5",
                                           "move 5 10/2", "attack 5", "move 5 10/2", "attack 5", "end 5"}));
  // Advancing with 1 point: no held move.
  run(1, 1, 0, 5, 4);
  // Holding back 2 points needs at least 2, so a unit with 1 goes straight to the closing step.
  EXPECT_EQ(count("move 5 2/0"), 0);
  EXPECT_EQ(count("move 5 11/0"), 1);
  EXPECT_EQ(count("move 5 10/2"), 2);
  EXPECT_EQ(log.back(), "end 5");
  // On an attack cell: a unit of little life moves off, a sound one attacks first.
  run(0, 8, 31, 2, 15);
  ASSERT_GE(log.size(), 1u);
  // Life 2 on a cell of class 31: the unit leaves before it fires.
  EXPECT_EQ(log[0], "move 5 10/2");
  run(0, 8, 31, 5, 15);
  ASSERT_GE(log.size(), 2u);
  // The same cell with life 5: the attack comes first, and the move away follows with reach 3
  // instead of 2.
  EXPECT_EQ(log[0], "attack 5");
  EXPECT_NE(std::find(log.begin(), log.end(), "move 5 10/3"), log.end());
}

// Unit 5 has the 2 points for a held move, unit 6 with its 1 point has not. All of unit 5's lines,
// up to its last end, come before the first line of unit 6, so the sweep stays with one unit until
// it is through.
TEST_F(ComputerTurnTest, APhaseIsSweptAgainWhileAUnitFinishesInIt) {
  fake(IsUnitTypeInSet.address).returns(0);
  stand_in(GameRandomInt, [](recomp::GuestContext&, int32_t, int32_t) { return 4; });
  plant8(unit_class_record(1) + kClassGreatestDistance, 1);
  const uint32_t a = unit(5, 1, 1, 7, 2, 1);  // finishes in its first phase
  plant8(a + kUnitKind, 0);
  const uint32_t b = unit(6, 3, 3, 7, 1, 1);  // keeps its point through the phases
  plant8(b + kUnitKind, 0);
  EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"move 5 2/0", "attack 5", "end 5", "move 5 11/0", "attack 5", "attack 5",
                                           "move 5 10/2", "attack 5", "move 5 10/2", "attack 5", "end 5",
                                           "move 6 11/0", "attack 6", "attack 6", "move 6 10/2", "attack 6",
                                           "move 6 10/2", "attack 6", "end 6"}));
}

// Unit 5 ends during phase 0, and that makes the sweep start over for the same phase. Unit 6
// therefore runs its first body twice before the turn moves on, but comes to its wait only once.
TEST_F(ComputerTurnTest, AUnitFinishingInAPhaseHasTheOthersTakeThatPhaseAgain) {
  fake(IsUnitTypeInSet.address).returns(0);
  stand_in(GameRandomInt, [](recomp::GuestContext&, int32_t, int32_t) { return 4; });
  stand_in(WaitOrSwitchBehaviour, [this](recomp::GuestContext&, uint32_t u) {
    log.push_back("wait " + std::to_string((u - kTurnUnitTable) / kUnitRecordSize));
    return 1;
  });
  // Free attacks let unit 6 keep its 5 points, so that it is still there to be taken up by the
  // repeated sweep.
  attack_cost = 0;
  plant8(unit_class_record(1) + kClassGreatestDistance, 1);
  const uint32_t a = unit(5, 1, 1, 7, 2, 1);  // general: finishes in its first phase
  plant8(a + kUnitKind, 0);
  const uint32_t b = unit(6, 3, 3, 7, 5, 1);  // waiting: its first phase's body, then the wait
  plant8(b + kUnitKind, 1);
  EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "move 6 2/0"), 2) << "phase 0 swept again after unit 5 finished";
  EXPECT_EQ(std::count(log.begin(), log.end(), "wait 6"), 1);
}

// A group unit checks in each phase whether its group still exists. When it is gone, the unit
// takes back its saved kind, general here, and acts by it from the next phase on. The class value
// 1 confines this to the second pass, so the checks are easy to count.
TEST_F(ComputerTurnTest, AUnitTurnedGeneralLateActsInPhaseThree) {
  plant_dwords(kComputerBehaviourTable, {0x409a1b, 0x409f1c, 0x409e1a, 0x40a10b, 0x409f8d, 0x409ffe, 0x40a08d,
                                         0x40a175, 0x40a28b, 0x40a10b, 0x40a10b});
  plant_dwords(kComputerPhaseTableE, {0x40a1a3, 0x40a1a3, 0x40a1a3, 0x40a1a3, 0x40a1f6, 0x40a246});
  fake(IsUnitTypeInSet.address).returns(0);
  stand_in(GameRandomInt, [](recomp::GuestContext&, int32_t, int32_t) { return 4; });
  attack_cost = 0;
  plant8(unit_class_record(1) + kClassGreatestDistance, 1);
  const uint32_t b = unit(6, 3, 3, 7, 5, 1);
  plant8(b + kUnitKind, 7);
  plant8(b + kUnitKindValue, 2);
  plant8(b + kUnitSavedKind, 0);  // general once its group is gone
  plant8(b + kUnitSavedKindValue, 0);
  int counted = 0;
  // Yes for the first two questions, no afterwards. The third is the last one asked, because the
  // unit is no longer a group unit after it.
  stand_in(CountComputerUnits, [&](recomp::GuestContext&, uint32_t) { return ++counted <= 2 ? 1 : 0; });
  EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
  EXPECT_EQ(counted, 3) << "phases 0 and 1 with the group, phase 2 without";
  EXPECT_NE(std::find(log.begin(), log.end(), "move 6 11/0"), log.end()) << "the general body in phase 3";
}

// The record just past the last slot looks like a unit of side 7 with points to spend. The finish
// has to stop at the slot count of 200, or it would end that record too and write behind the
// table.
TEST_F(ComputerTurnTest, TheFinishEndsOnlyThePlayersUnitsInTheTable) {
  const uint32_t beyond = kTurnUnitTable + kUnitRecordSize * kUnitSlotCount;
  plant8(beyond + kUnitInUse, 5);
  plant8(beyond + kUnitOwner, 7);
  plant8(beyond + kUnitMovesLeft, 4);
  const uint32_t u = unit(5, 1, 1, 7, 4, 1);
  plant8(u + kUnitKind, 1);  // waits: keeps its points to the finish
  plant8(u + kUnitKindValue, 0);
  EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "end 200"), 0);
  EXPECT_EQ(ctx.read8(beyond + kUnitMovesLeft), 4);
}

// At x 60 the unit has no cell, and the general behaviour cannot go on without one. This failure
// reaches RunComputerPlayer, which answers 0 at once, with the busy word still at 1 since the
// steps after the sweep are not run.
TEST_F(ComputerTurnTest, AGeneralUnitOffTheMapEndsTheTurnWithZero) {
  plant8(unit_class_record(1) + 47, 2);
  const uint32_t u = unit(5, 60, 1, 7, 4, 1);
  plant8(u + kUnitKind, 0);
  fake(IsUnitTypeInSet.address).returns(0);
  EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 0);
  EXPECT_EQ(ctx.read32(kComputerPlayerBusy), 1u);
}

// Puts the phase bodies into the tables in a different order, so the calls can come out right only
// if each phase looks its body up. It also separates two kinds of reach: 0x409e2a moved to phase 3
// now searches with reach 3, its phase, while 0x409e80 in phase 0 keeps its fixed 3.
TEST_F(ComputerTurnTest, EachPhaseRunsTheBodyItsTableNames) {
  constexpr uint32_t kNothing = 0x40a36f;  // a tail: no body of its own
  // The wait and ambush bodies use no phase table, so theirs is 0 with an empty list and nothing
  // is written there.
  struct Case {
    const char* what;
    uint32_t behaviour_body, table;
    std::vector<uint32_t> phases;
    std::vector<std::string> calls;
  } cases[] = {
      {"first table", 0x409e1a, kComputerPhaseTableA, {0x409e80, 0x409eaa, 0x409ed5, 0x409e2a, kNothing, kNothing},
       {"attack 8/0", "move 3/0/3", "attack 8/0", "move 2/0/4", "attack 8/0", "move 1/0/5", "attack 8/0",
        "move 2/0/3", "attack 8/0", "end"}},
      {"second table", 0x409ffe, kComputerPhaseTableB, {0x40a044, kNothing, kNothing, 0x40a00e, kNothing, kNothing},
       {"move 6/3/4", "attack 8/0", "move 6/3/3", "attack 8/0", "end"}},
      {"third table", 0x40a08d, kComputerPhaseTableC, {0x40a0c0, kNothing, 0x40a09d, kNothing, kNothing, 0x40a0e4},
       {"attack 8/0", "move 7/3/4", "attack 8/0", "move 7/3/2", "move 7/3/5", "end"}},
      {"hold", 0x40a10b, kComputerPhaseTableD, {0x40a117, 0x40a15b, 0x40a139, kNothing, kNothing, kNothing},
       {"attack 8/0", "target", "attack 8/0", "end"}},
      {"group", 0x40a175, kComputerPhaseTableE, {0x40a1f6, 0x40a1a3, kNothing, kNothing, 0x40a246, kNothing},
       {"attack 9/3", "move 7/3/4", "attack 9/3", "attack 9/3", "move 7/3/1", "attack 9/3", "attack 8/0",
        "move 1/3/5", "end"}},
      {"sixth table", 0x40a28b, kComputerPhaseTableF, {0x40a2ee, kNothing, 0x40a29b, 0x40a312, kNothing, 0x40a336},
       {"attack 8/0", "move 2/0/3", "attack 8/0", "move 2/0/2", "attack 8/0", "attack 8/0", "move 2/0/4",
        "attack 8/0", "move 2/0/5", "end"}},
      {"wait", 0x409f1c, 0, {}, {"attack 8/0", "move 2/3/0", "attack 8/0", "wait", "end"}},
      {"ambush", 0x409f8d, 0, {}, {"attack 8/0", "move 2/3/0", "attack 8/0", "mark", "end"}},
  };
  stand_in(ChooseMoveAction, [this](recomp::GuestContext&, uint32_t, int32_t mode, int32_t param, int32_t reach) {
    log.push_back("move " + std::to_string(mode) + "/" + std::to_string(param) + "/" + std::to_string(reach));
    return 1;
  });
  stand_in(ChooseAttackAction, [this](recomp::GuestContext&, uint32_t, int32_t kind, int32_t group) {
    log.push_back("attack " + std::to_string(kind) + "/" + std::to_string(group));
    return 0;
  });
  stand_in(ComputerTurnUnit, [this](recomp::GuestContext& c, uint32_t u) {
    log.push_back("end");
    c.write8(u + kUnitMovesLeft, 0);
    return 1;
  });
  stand_in(ChooseComputerTarget, [this](recomp::GuestContext&, uint32_t) {
    log.push_back("target");
    return 1;
  });
  stand_in(WaitOrSwitchBehaviour, [this](recomp::GuestContext&, uint32_t) {
    log.push_back("wait");
    return 1;
  });
  stand_in(MarkUnitsNearComputer, [this](recomp::GuestContext&, uint32_t) {
    log.push_back("mark");
    return 1;
  });
  // Says yes for group 3 alone, the unit's kind value, so a body that asked with another number
  // would lose its group.
  stand_in(CountComputerUnits, [](recomp::GuestContext&, uint32_t group) { return group == 3 ? 1 : 0; });
  for (const Case& c : cases) {
    // Entry 4 of a table of 4-byte addresses. The unit's kind stays 4 in all cases, and each case
    // puts its own body behind that number.
    plant32(kComputerBehaviourTable + 4 * 4, c.behaviour_body);
    for (uint32_t phase = 0; phase < c.phases.size(); ++phase) plant32(c.table + 4 * phase, c.phases[phase]);
    // Class rank 0: the unit acts in the second pass only, once through the six phases.
    const uint32_t u = unit(5, 1, 1, 7, 4);
    // The kind selects entry 4, replaced above; the value 3 serves as the parameter and the group
    // in the expected calls.
    plant8(u + kUnitKind, 4);
    plant8(u + kUnitKindValue, 3);
    log.clear();
    EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1) << c.what;
    EXPECT_EQ(log, c.calls) << c.what;
  }

  // With the order state set, the order tail ends the unit's turn, the hold tail takes its points.
  plant_dwords(kComputerPhaseTableA, {0x409e80, kNothing, kNothing, kNothing, kNothing, kNothing});
  // One working phase is enough here: with the mark set, the tail after the first body finishes
  // the unit.
  plant_dwords(kComputerPhaseTableD, {0x40a117, kNothing, kNothing, kNothing, kNothing, kNothing});
  // Both bodies attack first. The first table's tail ends the turn through ComputerTurnUnit and so
  // leaves an end line; the hold tail writes 0 points itself and leaves none.
  for (auto [body, calls] : {std::pair{0x409e1au, std::vector<std::string>{"attack 8/0", "move 3/0/3", "end"}},
                             std::pair{0x40a10bu, std::vector<std::string>{"attack 8/0"}}}) {
    plant32(kComputerBehaviourTable + 4 * 4, body);
    const uint32_t u = unit(5, 1, 1, 7, 4);
    plant8(u + kUnitKind, 4);
    plant8(u + kUnitSpecialMark, 1);
    log.clear();
    EXPECT_EQ(call(RunComputerPlayer, 7, 0, 0u), 1);
    EXPECT_EQ(log, calls) << std::hex << body;
    EXPECT_EQ(ctx.read8(u + kUnitMovesLeft), 0);
  }
}

}  // namespace
}  // namespace game::exe::test
