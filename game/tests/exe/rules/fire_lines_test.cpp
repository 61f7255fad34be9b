/*
 * Checks the walk along one fire line over a small map, and the check that merges several such
 * lines. TraceFireLine answers 1 when it could judge the line and 0 when it could not; the
 * judgement goes to an out-pointer as 0 for clear, 254 for blocked by a unit and 255 for blocked
 * by ground or too steep a slope. The second fixture scripts TraceFireLine, so CheckFireLines is
 * tested for the lines it asks for and how it merges their grades.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "crt/crt.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_helpers.h"
#include "rules/rules_world.h"
#include "units/unit_world.h"
#include "test_memory.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::UnitWorldTest;

constexpr uint32_t kGrade = 0x09200040u;
// Planted in the grade before a call; finding it afterwards shows that nothing was written there.
constexpr uint32_t kUntouchedLine = 0xdeadbeefu;

class FireLinesTest : public UnitWorldTest {
 protected:
  FireLinesTest() {
    make_map(12, 12);
    plant32(kFtolSlot, recomp::crt_install_for_tests(ctx, test::kTestCrtBase).at("_ftol"));
    test::plant_direction_data(ctx);
    plant_f64(kFireLineMaxSlope, 4000.0);
    plant_f64(kFireLineMinSlope, -4000.0);
    plant8(unit_type_record(2) + kTypeSizeClass, 2);  // top 320 above the ground
    stand_in(CountActivePlayers, [this](GuestContext&) { return active_players; });
    stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
  }

  // One line from (xa, ya) to (xb, yb) at the heights given; answers the result.
  int32_t trace(int32_t xa, int32_t ya, int32_t za, int32_t xb, int32_t yb, int32_t zb, double offset = 0.5) {
    plant32(kGrade, kUntouchedLine);
    // Emptied so that its size afterwards is the number of cells this line looked up.
    map_asks.clear();
    return call(TraceFireLine, xa, ya, za, xb, yb, zb, offset, kGrade);
  }
  int32_t grade() { return ctx.read_i32(kGrade); }
  void set_ground(int32_t x, int32_t y, int32_t z) { plant32(cell(x, y) + kCellGroundHeight, static_cast<uint32_t>(z)); }

  int32_t active_players = 2;
  int32_t multi_side = 0;
};

// Both ends hold a unit and ground at 9000, far above a line at height 0, yet the grade is 0. With
// no cell between the ends, the map is not asked at all.
TEST_F(FireLinesTest, EndCellsAreNeverExamined) {
  add_unit(1, 3, 3, 2);
  add_unit(2, 4, 3, 2);
  set_ground(3, 3, 9000);
  set_ground(4, 3, 9000);
  EXPECT_EQ(trace(3, 3, 0, 3, 3, 0), 1);
  EXPECT_EQ(grade(), 0);
  EXPECT_EQ(trace(3, 3, 0, 4, 3, 0), 1);
  EXPECT_EQ(grade(), 0);
  EXPECT_TRUE(map_asks.empty());
}

TEST_F(FireLinesTest, GroundAndUnitsBetweenGradeTheLine) {
  struct Case {
    const char* what;
    int32_t ridge;       // ground of cell (5, 5)
    bool unit;           // a unit of top 320 stands there
    int32_t z;           // the line's height at both ends
    int32_t want;
  };
  // Ground blocks only when strictly above the line, a unit also when its top is level with it:
  // ground 300 under a line at 300 is clear, a top of 320 at 320 gives 254. Where both block on
  // one cell, the ground's 255 wins.
  const Case cases[] = {
      {"clear", 0, false, 300, 0},
      {"ridge above the line", 400, false, 300, 255},
      {"ridge at the line", 300, false, 300, 0},
      {"ridge with a unit on it", 400, true, 300, 255},
      {"unit reaching the line", 0, true, 300, 254},
      {"unit top at the line", 0, true, 320, 254},
      {"unit below the line", 0, true, 400, 0},
  };
  for (const Case& c : cases) {
    make_map(12, 12);
    set_ground(5, 5, c.ridge);
    if (c.unit) add_unit(1, 5, 5, 2);
    EXPECT_EQ(trace(2, 5, c.z, 8, 5, c.z), 1) << c.what;
    EXPECT_EQ(grade(), c.want) << c.what;
    // The blocked rows need five look-ups too: the walk goes on to the end instead of stopping at
    // the first obstacle.
    EXPECT_EQ(map_asks.size(), 5u) << c.what;  // columns 3..7
  }
}

TEST_F(FireLinesTest, SecondaryCellsOfAUnitDoNotBlock) {
  // The unit's own cell, off the line, differs from (5, 5) in both, in the row, in the column.
  for (auto [x, y] : {std::pair{6, 6}, {5, 6}, {9, 5}}) {
    make_map(12, 12);
    add_unit(1, x, y, 2);
    plant16(cell(5, 5) + kCellOccupantId, 1);  // the unit's second cell
    // At height 0 a unit counted on (5, 5) would give 254; it is passed over because its record
    // names another cell.
    EXPECT_EQ(trace(2, 5, 0, 8, 5, 0), 1) << x << "," << y;
    EXPECT_EQ(grade(), 0) << x << "," << y;
  }
}

TEST_F(FireLinesTest, DiagonalLinesStepBothWays) {
  set_ground(5, 5, 400);
  EXPECT_EQ(trace(2, 2, 300, 8, 8, 300), 1);
  EXPECT_EQ(grade(), 255);
  EXPECT_EQ(map_asks.size(), 5u);
  set_ground(5, 5, 0);
  set_ground(3, 7, 400);
  EXPECT_EQ(trace(2, 8, 300, 8, 2, 300), 1);
  EXPECT_EQ(grade(), 255);
}

TEST_F(FireLinesTest, LinesClimbPerMajorAxisCell) {
  // From height 0 to 6000 over 6 cells: the line stands at 3000 over column 5
  // (the slope is per unit of straight distance, which here is the same).
  set_ground(5, 5, 3001);
  EXPECT_EQ(trace(2, 5, 0, 8, 5, 6000), 1);
  EXPECT_EQ(grade(), 255);
  set_ground(5, 5, 3000);
  EXPECT_EQ(trace(2, 5, 0, 8, 5, 6000), 1);
  EXPECT_EQ(grade(), 0);
}

TEST_F(FireLinesTest, TooSteepLinesAreBlockedWithoutWalking) {
  // Too steep a slope is a judged line, not a failure: the result stays 1 and the grade is 255.
  EXPECT_EQ(trace(2, 5, 0, 4, 5, 8001), 1);  // 4000.5 a cell
  EXPECT_EQ(grade(), 255);
  EXPECT_EQ(trace(2, 5, 8001, 4, 5, 0), 1);
  EXPECT_EQ(grade(), 255);
  EXPECT_TRUE(map_asks.empty());
  EXPECT_EQ(trace(2, 5, 0, 4, 5, 8000), 1);  // at the limit: walks
  EXPECT_EQ(grade(), 0);
  EXPECT_EQ(map_asks.size(), 1u);
  EXPECT_EQ(trace(2, 5, 8000, 4, 5, 0), 1);  // and downhill
  EXPECT_EQ(grade(), 0);
  EXPECT_EQ(map_asks.size(), 1u);
}

TEST_F(FireLinesTest, LinesOffTheMapOrOverUnknownUnitsFail) {
  // B lies off the map: the walk leaves it first.
  EXPECT_EQ(trace(9, 5, 0, 14, 5, 0), 0);
  plant16(cell(5, 5) + kCellOccupantId, 150);  // names a free slot
  EXPECT_EQ(trace(2, 5, 0, 8, 5, 0), 0);
}

TEST_F(FireLinesTest, WalkStopsAfterAThousandCells) {
  // One valid cell answers for any coordinates, so lines can run far past the 12 by 12 map and
  // only their length can make them fail.
  stand_in(GetMapCell, [this](GuestContext&, uint32_t, uint32_t) {
    map_asks.emplace_back(0, 0);
    return cell(1, 1);
  });
  EXPECT_EQ(trace(0, 0, 0, 5000, 0, 0), 0);
  EXPECT_EQ(map_asks.size(), 1000u);
  // Reaching B needs no look-up, so the 1000 cells in between just fit the limit.
  EXPECT_EQ(trace(0, 0, 0, 1001, 0, 0), 1);  // B is the 1001st cell
  EXPECT_EQ(map_asks.size(), 1000u);
}

struct TraceCall {
  int32_t xa, ya, xb, yb;
  double offset;
};

class CheckFireLinesTest : public FireLinesTest {
 protected:
  CheckFireLinesTest() {
    // Line i gets the i-th scripted grade, or 0 past the end of the list. The grade is written
    // even when the line fails, so it would show in kGrade if CheckFireLines handed its own
    // out-pointer through.
    stand_in(TraceFireLine, [this](GuestContext& c, int32_t xa, int32_t ya, int32_t, int32_t xb, int32_t yb, int32_t,
                                   double offset, uint32_t grade_out) {
      const size_t i = traces.size();
      traces.push_back({xa, ya, xb, yb, offset});
      c.write32(grade_out, static_cast<uint32_t>(i < grades.size() ? grades[i] : 0));
      return i == failing ? 0 : 1;
    });
  }
  int32_t check(int32_t flag) {
    plant32(kGrade, kUntouchedLine);
    traces.clear();
    return call(CheckFireLines, 1, 2, 100, 7, 8, 200, flag, kGrade);
  }

  std::vector<TraceCall> traces;
  std::vector<int32_t> grades;
  // Index of the line that fails; 99 is beyond the four lines a check traces, so by default none
  // does.
  size_t failing = 99;
};

TEST_F(CheckFireLinesTest, FlagZeroTracesOneMiddleLineFromPointTwo) {
  grades = {254};
  EXPECT_EQ(check(0), 1);
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0].xa, 7);
  EXPECT_EQ(traces[0].xb, 1);
  EXPECT_EQ(traces[0].offset, 0.5);
  EXPECT_EQ(grade(), 254);
}

TEST_F(CheckFireLinesTest, TheClearestOfTheLinesWins) {
  struct Case {
    int32_t players, multi;
    std::vector<int32_t> grades;
    size_t lines;
    int32_t want;
  };
  // The lowest grade wins. Two lines leave point 1 at offsets 0.4 and 0.6; two more leave point 2
  // when several players are active or the game is multi-sided. In the first row the zeros belong
  // to lines that must not be traced, so the answer is 254.
  const Case cases[] = {
      {1, 0, {255, 254, 0, 0}, 2, 254},    // one player: only the lines from point 1
      {2, 0, {255, 255, 0, 255}, 4, 0},    // blocked from one end, clear from the other
      {1, 1, {255, 255, 255, 254}, 4, 254},
      {3, 0, {255, 255, 255, 255}, 4, 255},
      {2, 0, {0, 255, 255, 255}, 4, 0},    // each line has a grade of its own
      {2, 0, {255, 254, 255, 255}, 4, 254},
  };
  for (const Case& c : cases) {
    active_players = c.players, multi_side = c.multi, grades = c.grades;
    EXPECT_EQ(check(1), 1);
    ASSERT_EQ(traces.size(), c.lines);
    EXPECT_EQ(grade(), c.want);
    const double offsets[4] = {0.4, 0.6, 0.4, 0.6};
    for (size_t i = 0; i < c.lines; ++i) {
      EXPECT_EQ(traces[i].offset, offsets[i]);
      EXPECT_EQ(traces[i].xa, i < 2 ? 1 : 7);
    }
  }
}

TEST_F(CheckFireLinesTest, AFailingLineStopsTheCheckAndLeavesTheGrade) {
  grades = {0, 0, 0, 0};
  for (failing = 0; failing < 4; ++failing) {
    EXPECT_EQ(check(1), 0) << failing;
    EXPECT_EQ(traces.size(), failing + 1) << failing;
    EXPECT_EQ(static_cast<uint32_t>(grade()), kUntouchedLine) << failing;
  }
  failing = 0;
  EXPECT_EQ(check(0), 0);
  EXPECT_EQ(static_cast<uint32_t>(grade()), kUntouchedLine);
}

}  // namespace
}  // namespace game::exe
