/*
 * Tests whether one unit can act on another, whether it can reach a cell, and whether supporting
 * units stand near it. Reach heights, fire lines, distances and the multi-side question are
 * answered by replacements the fixture controls, which leaves the range, chance and height
 * arithmetic of the checks themselves under test. Calls to the fire line check are recorded in
 * order, so a test can inspect the coordinates passed or show that no line was asked for. Class
 * limits, unit bytes and ground heights are planted in guest memory before each call.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "crt/crt.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_helpers.h"
#include "exe/units/unit_targets.h"
#include "exe/units/unit_values.h"
#include "units/unit_world.h"
#include "test_memory.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::UnitWorldTest;

// Guest addresses of the two words CanUnitActOn writes its results to, one word apart.
constexpr uint32_t kChance = 0x09200020u, kDistance = 0x09200024u;
// Planted in both result words before a call, so that a result left unwritten can be told from a
// written 0.
constexpr uint32_t kUntouchedCheck = 0xdeadbeefu;

struct LineCall {
  int32_t x1, y1, z1, x2, y2, z2, flag;
};

class RulesChecksTest : public UnitWorldTest {
 protected:
  RulesChecksTest() {
    make_map(12, 12);
    plant32(kFtolSlot, recomp::crt_install_for_tests(ctx, test::kTestCrtBase).at("_ftol"));
    // Reach depends on the type's size class, so the two ends of a fire line can be told apart:
    // size 0 gives 800 and size 2 gives 960.
    stand_in(GetUnitReach, [](GuestContext& c, uint32_t u) {
      return 800 + 80 * static_cast<int32_t>(c.read8(unit_type_record(c.read8(u + kUnitTypeIndex)) + kTypeSizeClass));
    });
    stand_in(IsUnitTypeInSet, [this](GuestContext&, uint32_t cls) { return cls == raised_class ? 1 : 0; });
    // The call is recorded before the failure test, so failing lines count too. A failure or a
    // negative line_grade leaves the caller's grade word alone, which exposes the value the caller
    // started it with.
    stand_in(CheckFireLines, [this](GuestContext& c, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                                    int32_t z2, int32_t flag, uint32_t grade_out) {
      lines.push_back({x1, y1, z1, x2, y2, z2, flag});
      if (line_fails) return 0;
      if (line_grade >= 0) c.write32(grade_out, static_cast<uint32_t>(line_grade));
      return 1;
    });
    stand_in(IsMultiSideGame, [this](GuestContext&) {
      ++multi_side_asks;
      return multi_side;
    });
    stand_in(Distance, [](GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      const int32_t dx = x1 - x2, dy = y1 - y2;
      // Whole-number root, rounded down: offsets 3 and 4 give 5, offsets 1 and 1 give 1.
      int32_t r = 0;
      while ((r + 1) * (r + 1) <= dx * dx + dy * dy) ++r;
      return r;
    });
    // Default class: distances 0 to 8, value 60, no special targeting. Tests that need other
    // limits overwrite the same record.
    set_class(kClass, 0, 8, 60, 0);
  }

  static constexpr uint32_t kClass = 3;

  void set_class(uint32_t cls, uint8_t least, uint8_t greatest, uint8_t value, uint8_t targeting) {
    const uint32_t r = unit_class_record(cls);
    plant8(r + kClassLeastDistance, least);
    plant8(r + kClassGreatestDistance, greatest);
    plant8(r + kClassBaseHitValue, value);
    plant8(r + kClassTransitionRule, targeting);
  }
  void set_height(int32_t x, int32_t y, int32_t z) { plant32(cell(x, y) + kCellGroundHeight, static_cast<uint32_t>(z)); }

  // Both result words are refilled on each call, so chance() and distance() can't show values from
  // an earlier one.
  uint32_t act(uint32_t a, uint32_t t, uint32_t check_line, uint32_t cls = kClass) {
    plant32(kChance, kUntouchedCheck);
    plant32(kDistance, kUntouchedCheck);
    return call(CanUnitActOn, a, t, cls, 0u, check_line, kChance, kDistance);
  }
  int32_t chance() { return ctx.read_i32(kChance); }
  int32_t distance() { return ctx.read_i32(kDistance); }

  // The default matches no class used here, so nothing is raised until a test names a class.
  uint32_t raised_class = 0xffff;
  bool line_fails = false;
  int32_t line_grade = 0;  // -1 leaves the grade as it was
  std::vector<LineCall> lines;
  int32_t multi_side = 0;
  int multi_side_asks = 0;
};

TEST_F(RulesChecksTest, DistanceCountsCellsLessMultiCellUnitsAndSteepSteps) {
  plant8(unit_type_record(9) + kTypeMultiCell, 1);
  // Each multi-cell unit takes 1 off the distance, so two neighbours of that kind are at 1 - 1 - 1
  // = -1. The height difference counts only at distance 1 and only above 2400, and then adds its
  // whole steps: 2401 / 2400 = 1 makes 2.
  struct Case {
    int32_t ax, ay;
    uint8_t atype;
    int32_t tx, ty;
    uint8_t ttype;
    int32_t target_height;
    int32_t want_distance;
  };
  const Case cases[] = {
      {2, 2, 1, 3, 2, 1, 0, 1},      // neighbours
      {2, 2, 9, 3, 2, 1, 0, 0},      // multi-cell attacker
      {2, 2, 9, 3, 2, 9, 0, -1},     // both multi-cell
      {2, 2, 1, 3, 3, 1, 0, 1},      // diagonal neighbour: root 2 truncated
      {2, 2, 1, 5, 6, 1, 0, 5},      // 3, 4, 5
      {2, 2, 1, 3, 2, 1, 2400, 1},   // not steeper than one step
      {2, 2, 1, 3, 2, 1, 2401, 2},   // steeper
      {2, 2, 1, 3, 2, 1, -7300, 4},  // down counts as well: 7300 / 2400 + 1
      {2, 2, 1, 4, 2, 1, 9000, 2},   // only at distance 1
  };
  for (const Case& c : cases) {
    make_map(12, 12);
    const uint32_t a = add_unit(1, c.ax, c.ay, c.atype);
    const uint32_t t = add_unit(2, c.tx, c.ty, c.ttype);
    set_height(c.tx, c.ty, c.target_height);
    act(a, t, 0);
    EXPECT_EQ(distance(), c.want_distance) << c.tx << "," << c.ty << " height " << c.target_height;
  }
  // A distance of -1 fails a least distance of 0.
  make_map(12, 12);
  // Even the lowest possible least distance refuses -1, and the refusal writes a chance of 0.
  const uint32_t a = add_unit(1, 2, 2, 9), t = add_unit(2, 3, 2, 9);
  EXPECT_EQ(act(a, t, 0), 0u);
  EXPECT_EQ(chance(), 0);
}

TEST_F(RulesChecksTest, ChanceDropsPerCellByTheClassValue) {
  // The chance is 100 - distance x ((101 - value) / greatest), with the value doubled if flagged
  // and capped at 100 first. The inner division is whole, so 41 / 8 is 5, and 8 cells away leaves
  // 100 - 40 = 60. Both distance limits are inclusive. The result is not held at 0: value 0 with
  // greatest distance 1 gives -1, and the call still returns 1.
  struct Case {
    uint8_t least, greatest, value, doubled;
    int32_t tx;  // target column; attacker at column 1, same row
    uint32_t want;
    int32_t want_chance;
  };
  const Case cases[] = {
      {0, 8, 60, 0, 9, 1, 60},     // 100 - 8 x (41 / 8)
      {0, 8, 100, 0, 9, 1, 100},   // 100 - 8 x (1 / 8)
      {0, 8, 50, 1, 9, 1, 100},    // doubled to 100
      {0, 8, 60, 1, 9, 1, 100},    // doubled, capped at 100
      {0, 8, 200, 0, 5, 1, 100},   // capped without doubling
      {0, 1, 0, 0, 2, 1, -1},      // value 0: 100 - 1 x 101
      {0, 8, 60, 0, 10, 0, 0},     // beyond the greatest distance
      {3, 8, 60, 0, 3, 0, 0},      // below the least distance
      {3, 8, 60, 0, 4, 1, 85},     // 100 - 3 x 5
  };
  for (const Case& c : cases) {
    set_class(kClass, c.least, c.greatest, c.value, 0);
    make_map(12, 12);
    const uint32_t a = add_unit(1, 1, 1);
    plant8(a + kUnitHitValueDoubled, c.doubled);
    const uint32_t t = add_unit(2, c.tx, 1);
    EXPECT_EQ(act(a, t, 0), c.want) << int(c.value) << " at " << c.tx;
    EXPECT_EQ(chance(), c.want_chance) << int(c.value) << " at " << c.tx;
  }
  // With check_line 0 the fire line check is never called.
  EXPECT_TRUE(lines.empty());
}

TEST_F(RulesChecksTest, GreatestDistanceZeroDoesNotTrap) {
  // The greatest distance is the divisor in the chance. The multi-cell attacker brings the
  // distance down to 0, the one value inside limits of 0 to 0, so the call gets past the range
  // check and must cope with the zero divisor.
  set_class(kClass, 0, 0, 60, 0);
  plant8(unit_type_record(9) + kTypeMultiCell, 1);
  const uint32_t a = add_unit(1, 1, 1, 9), t = add_unit(2, 2, 1);
  EXPECT_EQ(act(a, t, 0), 1u);
  EXPECT_EQ(distance(), 0);
  EXPECT_EQ(chance(), 100);
}

TEST_F(RulesChecksTest, FireLineLowersTheChanceAndCarriesHeights) {
  plant8(unit_type_record(4) + kTypeSizeClass, 2);
  const uint32_t a = add_unit(1, 1, 1, 1, 255);
  const uint32_t t = add_unit(2, 5, 1, 4);
  set_height(1, 1, 1600);
  set_height(5, 1, 3200);
  // A grade of 254 or 255 takes the chance to 0, yet the call still returns 1; a caller has to
  // look at the chance as well as the result.
  for (int32_t grade : {0, 254, 255}) {
    line_grade = grade;
    EXPECT_EQ(act(a, t, 1), 1u);
    EXPECT_EQ(chance(), grade == 0 ? 80 : 0) << grade;  // 100 - 4 x (41 / 8)
  }
  ASSERT_EQ(lines.size(), 3u);
  const LineCall& l = lines.back();
  EXPECT_EQ((std::vector<int32_t>{l.x1, l.y1, l.z1, l.x2, l.y2, l.z2}),
            (std::vector<int32_t>{1, 1, 1600 + 800, 5, 1, 3200 + 960}));
  EXPECT_EQ(l.flag, 0);  // ownerless

  // Raised classes fire 3200 higher at both ends; state 9 counts as owned.
  raised_class = kClass;
  // The owner is still 255 here, so it is the kind byte alone that turns the flag to 1.
  plant8(a + kUnitKind, 9);
  line_grade = 0;
  act(a, t, 1);
  EXPECT_EQ(lines.back().z1, 1600 + 800 + 3200);
  EXPECT_EQ(lines.back().z2, 3200 + 960 + 3200);
  EXPECT_EQ(lines.back().flag, 1);

  // A failing line leaves the chance unwritten.
  line_fails = true;
  // The distance is still written, which shows it is stored before the line is checked.
  EXPECT_EQ(act(a, t, 1), 0u);
  EXPECT_EQ(ctx.read32(kChance), kUntouchedCheck);
  EXPECT_EQ(distance(), 4);
}

TEST_F(RulesChecksTest, TargetingModeSixAimsAtTheSecondCell) {
  set_class(kClass, 0, 8, 60, kTargetsSecondCell);
  const uint32_t a = add_unit(1, 1, 1);
  const uint32_t t = add_unit(2, 2, 1);
  // The turn start cell lies at column 7, so the distance is 7 - 1 = 6, although the target itself
  // stands right beside the attacker.
  plant8(t + kUnitTurnStartX, 7);
  plant8(t + kUnitTurnStartY, 1);
  act(a, t, 0);
  EXPECT_EQ(distance(), 6);
}

TEST_F(RulesChecksTest, UnitOffTheMapIsOutOfReach) {
  const uint32_t a = add_unit(1, 1, 1);
  // Column 40 is outside the 12 by 12 map.
  const uint32_t t = add_unit(2, 40, 1);
  EXPECT_EQ(act(a, t, 1), 0u);
  EXPECT_EQ(chance(), 0);
  EXPECT_EQ(ctx.read32(kDistance), kUntouchedCheck);  // nothing was measured
  EXPECT_TRUE(lines.empty());
}

TEST_F(RulesChecksTest, ReachNeedsAFullyClearLine) {
  const uint32_t u = add_unit(1, 1, 1, 1, 0);
  plant8(unit_type_record(1) + kTypeSizeClass, 0);
  set_height(1, 1, 1000);
  set_height(4, 1, 500);
  line_grade = 0;
  EXPECT_EQ(call(CanUnitReachCell, u, cell(4, 1), kClass), 1u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ((std::vector<int32_t>{lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
            (std::vector<int32_t>{1, 1, 4, 1}));
  EXPECT_EQ(lines[0].z1, 1800);
  EXPECT_EQ(lines[0].z2, 500);  // the cell's ground, no reach
  // Owner 0 is a real player, so the flag is 1; 255 is the value for no owner.
  EXPECT_EQ(lines[0].flag, 1);
  // Unlike CanUnitActOn, which returns 1 with chance 0 for this grade, the cell check refuses it
  // outright.
  line_grade = 254;
  EXPECT_EQ(call(CanUnitReachCell, u, cell(4, 1), kClass), 0u);
  line_grade = -1;  // the grade starts clear
  EXPECT_EQ(call(CanUnitReachCell, u, cell(4, 1), kClass), 1u);
  line_fails = true;
  EXPECT_EQ(call(CanUnitReachCell, u, cell(4, 1), kClass), 0u);
}

TEST_F(RulesChecksTest, ReachGrowsOnlyUphill) {
  // Here height counts at longer distances too, but only when the cell is higher than the unit: 3
  // + 4800 / 2400 = 5, so a greatest distance of 4 fails and 5 passes.
  set_class(kClass, 0, 4, 60, 0);
  const uint32_t u = add_unit(1, 1, 1);
  set_height(4, 1, 4800);  // distance 3 + 4800 / 2400
  EXPECT_EQ(call(CanUnitReachCell, u, cell(4, 1), kClass), 0u);
  set_class(kClass, 0, 5, 60, 0);
  EXPECT_EQ(call(CanUnitReachCell, u, cell(4, 1), kClass), 1u);
  // One step of 2400 exactly adds nothing.
  set_height(4, 1, 2400);
  set_class(kClass, 0, 3, 60, 0);
  EXPECT_EQ(call(CanUnitReachCell, u, cell(4, 1), kClass), 1u);
  set_height(4, 1, 2401);  // one cell more: 4
  EXPECT_EQ(call(CanUnitReachCell, u, cell(4, 1), kClass), 0u);
  set_class(kClass, 0, 4, 60, 0);
  EXPECT_EQ(call(CanUnitReachCell, u, cell(4, 1), kClass), 1u);
  // From the high cell down the distance stays 3.
  make_map(12, 12);
  set_class(kClass, 0, 3, 60, 0);
  const uint32_t high = add_unit(1, 1, 1);
  // The unit now stands 4800 above the cell; counted as uphill that would make 5 and fail the
  // limit of 3.
  set_height(1, 1, 4800);
  EXPECT_EQ(call(CanUnitReachCell, high, cell(4, 1), kClass), 1u);
  // A multi-cell unit reaches one cell farther.
  plant8(unit_type_record(9) + kTypeMultiCell, 1);
  plant8(high + kUnitTypeIndex, 9);
  // Four columns away less 1 is 3, just within the class's greatest distance.
  EXPECT_EQ(call(CanUnitReachCell, high, cell(5, 1), kClass), 1u);
}

TEST_F(RulesChecksTest, ReachStopsAtBlockingOrMissingOccupants) {
  const uint32_t u = add_unit(1, 1, 1);
  // An occupant of type 35 or 61 blocks the cell, while its neighbour in number, 34, does not.
  // Unit 2 is placed on the same cell each time, so only its type changes.
  for (uint8_t type : {35, 61}) {
    add_unit(2, 2, 1, type);
    EXPECT_EQ(call(CanUnitReachCell, u, cell(2, 1), kClass), 0u) << int(type);
  }
  add_unit(2, 2, 1, 34);
  EXPECT_EQ(call(CanUnitReachCell, u, cell(2, 1), kClass), 1u);
  plant16(cell(3, 1) + kCellOccupantId, 150);  // names a free slot
  EXPECT_EQ(call(CanUnitReachCell, u, cell(3, 1), kClass), 0u);
  // A unit off the map has no cell.
  plant8(u + kUnitCellX, 60);
  EXPECT_EQ(call(CanUnitReachCell, u, cell(4, 1), kClass), 0u);
}

TEST_F(RulesChecksTest, SupportComesFromSupportingUnitsWithinThree) {
  const uint32_t u = add_unit(1, 5, 5, 1, 2);
  EXPECT_EQ(call(UnitsWithinRange, u), 0u);
  // The question is put once per record, 200 times, although a single unit has been added.
  EXPECT_EQ(multi_side_asks, 200);  // asked for every record

  plant8(u + kUnitSupporting, 1);
  EXPECT_EQ(call(UnitsWithinRange, u), 1u);  // supports itself
  // Cleared again so that the answers below depend on unit 7 alone.
  plant8(u + kUnitSupporting, 0);

  const uint32_t s = add_unit(7, 8, 5, 1, 2);  // distance 3
  plant8(s + kUnitSupporting, 1);
  EXPECT_EQ(call(UnitsWithinRange, u), 1u);
  // The limit is inclusive: 8 - 5 = 3 still supports, 9 - 5 = 4 does not.
  plant8(s + kUnitCellX, 9);  // distance 4
  EXPECT_EQ(call(UnitsWithinRange, u), 0u);
  plant8(s + kUnitCellX, 8);
  plant8(s + kUnitOwner, 3);  // another player
  EXPECT_EQ(call(UnitsWithinRange, u), 0u);
  // Owner 3 now supports owner 2, but the wider rule ends at player 4, so owner 5 is refused.
  multi_side = 1;  // any player 0..4 supports
  EXPECT_EQ(call(UnitsWithinRange, u), 1u);
  plant8(s + kUnitOwner, 5);
  EXPECT_EQ(call(UnitsWithinRange, u), 0u);
  plant8(s + kUnitOwner, 3);
  // multi_side is still 1 and unit 7 still has owner 3, so the missing owner alone changes the
  // answer.
  plant8(u + kUnitOwner, 255);  // an ownerless unit gets none
  EXPECT_EQ(call(UnitsWithinRange, u), 0u);
  plant8(s + kUnitInUse, 0);
  // With owner 2 back, unit 7 would support again if its record were in use.
  plant8(u + kUnitOwner, 2);
  EXPECT_EQ(call(UnitsWithinRange, u), 0u);

  plant32(kUnitTableBase, 0);
  EXPECT_EQ(call(UnitsWithinRange, u), 0u);
}

}  // namespace
}  // namespace game::exe
