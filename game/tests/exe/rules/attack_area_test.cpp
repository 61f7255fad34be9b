#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crt/crt.h"
#include "exe/map/map.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/units/unit_values.h"
#include "rules/rules_world.h"
#include "units/unit_world.h"
#include "test_memory.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::UnitWorldTest;

// The pattern entry points in table order; class k uses entry k, so pattern
// n is class n - 1 (then the two tails and the final pass alone).
constexpr uint32_t kAreaPatterns[] = {0x46aa66, 0x46ab0a, 0x46abc0, 0x46abd5, 0x46accd, 0x46ad9f, 0x46adf8,
                                  0x46ae0b, 0x46aebd, 0x46aed2, 0x46af38, 0x46b0c3, 0x46b0d8, 0x46b1c7,
                                  0x46ade5, 0x46ab1a};

class AttackAreaTest : public UnitWorldTest {
 protected:
  AttackAreaTest() {
    make_map(7, 7);
    plant32(kFtolSlot, recomp::crt_install_for_tests(ctx, test::kTestCrtBase).at("_ftol"));
    test::plant_direction_data(ctx);
    for (uint32_t i = 0; i < std::size(kAreaPatterns); ++i) {
      plant32(kAttackPatternTable + 4 * i, kAreaPatterns[i]);
      plant8(kAttackPatternBytes + i, static_cast<uint8_t>(i));
    }
    stand_in(GetUnitReach, [](GuestContext&, uint32_t) { return 800; });
  }

  uint32_t mark(uint32_t pattern, int32_t tx, int32_t ty, int32_t ax = 0, int32_t ay = 0, uint32_t facing = 0) {
    return call(MarkAttackArea, pattern - 1, tx, ty, ax, ay, facing);
  }
  // The class bytes as rows: '.' plain, 'M' 80, 's' 81, '4' 84, '5' 85, '?' other.
  std::string marks() {
    std::string out;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        switch (ctx.read8(cell(x, y) + kCellClass)) {
          case 1: out += '.'; break;
          case 80: out += 'M'; break;
          case 81: out += 's'; break;
          case 84: out += '4'; break;
          case 85: out += '5'; break;
          case 31: out += '3'; break;
          default: out += '?';
        }
      }
      out += '\n';
    }
    return out;
  }
  void set_ground(int32_t x, int32_t y, int32_t z) { plant32(cell(x, y) + kCellGroundHeight, static_cast<uint32_t>(z)); }
};

TEST_F(AttackAreaTest, TargetPatternsMarkTheTargetAndItsRing) {
  struct Case {
    uint32_t pattern;
    int32_t tx, ty;
    const char* want;
  };
  const Case cases[] = {
      {1, 3, 3, ".......\n.......\n..sss..\n..sss..\n..sss..\n.......\n.......\n"},
      {1, 0, 0, "ss.....\nss.....\n.......\n.......\n.......\n.......\n.......\n"},  // the map's corner
      {2, 3, 3, ".......\n.......\n.......\n...s...\n.......\n.......\n.......\n"},
      {3, 3, 3, ".......\n.......\n.......\n...M...\n.......\n.......\n.......\n"},
      {7, 6, 6, ".......\n.......\n.......\n.......\n.......\n.......\n......M\n"},
      {8, 3, 3, ".......\n.......\n..sss..\n..sMs..\n..sss..\n.......\n.......\n"},  // T first
      {9, 3, 3, ".......\n.......\n.......\n...5...\n.......\n.......\n.......\n"},
      {12, 3, 3, ".......\n.......\n.......\n...4...\n.......\n.......\n.......\n"},
      {15, 3, 3, ".......\n.......\n.......\n...s...\n.......\n.......\n.......\n"},  // scatter's tail
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mark(c.pattern, c.tx, c.ty), 1u) << c.pattern;
    EXPECT_EQ(marks(), c.want) << "pattern " << c.pattern;
  }
}

TEST_F(AttackAreaTest, RingStopsAtCliffs) {
  set_ground(3, 3, 5000);
  set_ground(2, 3, 5000 - 1599);
  set_ground(4, 3, 5000 + 1600);
  for (int32_t y = 2; y <= 4; y += 2)
    for (int32_t x = 2; x <= 4; ++x) set_ground(x, y, 5000);
  mark(1, 3, 3);
  EXPECT_EQ(marks(), ".......\n.......\n..sss..\n..ss...\n..sss..\n.......\n.......\n");
  // At any height the cliff does not matter.
  mark(7, 4, 3);
  EXPECT_EQ(marks(), ".......\n.......\n.......\n....M..\n.......\n.......\n.......\n");
}

TEST_F(AttackAreaTest, UnitsAroundTheAttacker) {
  plant8(unit_type_record(9) + kTypeMultiCell, 1);
  add_unit(0, 3, 3);            // the attacker
  add_unit(1, 2, 2);            // a neighbour
  add_unit(2, 4, 3, 1, 252);    // passed over by pattern 5
  add_unit(3, 5, 5, 9);         // multi-cell, its own cell two away
  plant16(cell(4, 4) + kCellOccupantId, 3);
  EXPECT_EQ(mark(4, 0, 0, 3, 3), 1u);
  EXPECT_EQ(marks(), ".......\n.......\n..s....\n...Ms..\n.......\n.....s.\n.......\n");
  EXPECT_EQ(mark(5, 0, 0, 3, 3), 1u);
  // The multi-cell unit's neighbour cell itself, then the final pass puts it back.
  EXPECT_EQ(marks(), ".......\n.......\n..s....\n...M...\n.......\n.......\n.......\n");
  // A neighbour naming no unit stops the marking.
  plant16(cell(3, 2) + kCellOccupantId, 150);
  EXPECT_EQ(mark(4, 0, 0, 3, 3), 0u);
}

TEST_F(AttackAreaTest, ScatterDrawsRowThenColumnEighteenTimes) {
  std::vector<std::pair<int32_t, int32_t>> draws;
  int32_t next = 0;
  // Row offsets -2, -1, 0, ..., column offsets the same sequence shifted.
  stand_in(GameRandomInt, [&](GuestContext&, int32_t low, int32_t range) {
    draws.emplace_back(low, range);
    const int32_t n = next++;
    return n < 4 ? (n % 2 == 0 ? 2 : -2) : 9;  // (+2 row, -2 column), then off the map
  });
  EXPECT_EQ(mark(6, 3, 3), 1u);
  EXPECT_EQ(draws.size(), 36u);
  EXPECT_EQ(draws[0], std::make_pair(-2, 5));
  EXPECT_EQ(marks(), ".......\n.......\n.......\n...s...\n.......\n.M.....\n.......\n");
  // A scatter cell on the target keeps 80.
  next = 0;
  draws.clear();
  stand_in(GameRandomInt, [&](GuestContext&, int32_t, int32_t) { return next++ < 2 ? 0 : 9; });
  mark(6, 3, 3);
  EXPECT_EQ(marks(), ".......\n.......\n.......\n...M...\n.......\n.......\n.......\n");
}

TEST_F(AttackAreaTest, UnitsNearTheTargetAtTheirOwnHeight) {
  add_unit(1, 0, 0);  // distance 4: out
  add_unit(2, 1, 1);  // distance 2
  add_unit(3, 6, 3);  // distance 3
  set_ground(6, 3, 9000);
  EXPECT_EQ(mark(10, 3, 3), 1u);
  EXPECT_EQ(marks(), ".......\n.M.....\n.......\n......M\n.......\n.......\n.......\n");
}

TEST_F(AttackAreaTest, ConeKeepsUnitsInTheArcWithAFireLine) {
  std::vector<std::pair<int32_t, int32_t>> lines;
  stand_in(CheckFireLines, [&](GuestContext& c, int32_t x1, int32_t y1, int32_t, int32_t, int32_t, int32_t, int32_t,
                               uint32_t grade_out) {
    lines.emplace_back(x1, y1);
    if (x1 == 3 && y1 == 6) return 0;  // fails: the last grade stays
    c.write32(grade_out, x1 == 2 && y1 == 6 ? 255u : 254u);
    return 1;
  });
  // Attacker at (3, 0) facing 0 (rows grow): the arc is 0, 5 and 6.
  add_unit(0, 3, 0);
  add_unit(1, 6, 0);  // to the side (direction 3): outside the arc
  // The target T on (3, 2).
  add_unit(2, 1, 1);  // direction 5, 2.24 from T
  add_unit(3, 3, 3);  // ahead
  add_unit(4, 2, 6);  // ground in the way
  add_unit(5, 3, 6);  // its line fails: the grade stays 255
  add_unit(6, 4, 6);  // clear, 4.12 from T: counts as 4
  add_unit(7, 0, 6);  // direction 6, 5 from T: too far
  EXPECT_EQ(mark(11, 3, 2, 3, 0, 0), 1u);
  EXPECT_EQ(marks(), ".......\n.M.....\n.......\n...M...\n.......\n.......\n....M..\n");
  EXPECT_EQ(lines.size(), 8u);
}

// The cone's grade starts at 0: a unit whose line fails before any line
// gave a grade counts as clear, whatever the attacker's row (here 255, on
// a map 256 rows tall).
TEST_F(AttackAreaTest, ConeGradeStartsClear) {
  make_map(2, 256);
  stand_in(CheckFireLines, [](GuestContext&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              uint32_t) { return 0; });
  add_unit(1, 0, 252);
  add_unit(0, 0, 255);
  const uint32_t facing = call(GetDirectionTo, 0, 255, 0, 252);
  EXPECT_EQ(mark(11, 0, 253, 0, 255, facing), 1u);
  EXPECT_EQ(ctx.read8(cell(0, 252) + kCellClass), 80u);
}

TEST_F(AttackAreaTest, GradedCellsInTheArc) {
  // The target on (3, 1): (3, 5) lies 4 from it, (3, 6) 5.
  for (auto [x, y] : {std::pair{3, 3}, {3, 5}, {3, 6}, {6, 0}}) plant8(cell(x, y) + kCellClass, 31);
  plant8(cell(3, 2) + kCellClass, 35);
  plant8(cell(3, 4) + kCellClass, 30);  // the grades' ends, 30 and 34
  plant8(cell(0, 2) + kCellClass, 34);
  mark(13, 3, 1, 3, 0, 0);
  EXPECT_EQ(marks(), "......3\n.......\nM..?...\n...M...\n...M...\n...M...\n...3...\n");
}

TEST_F(AttackAreaTest, SpreadMarksUnitsTheAttackerCanHit) {
  std::vector<uint32_t> asked;
  std::vector<int32_t> chances = {50, 0, 254};
  stand_in(CanUnitActOn, [&](GuestContext& c, uint32_t, uint32_t target, uint32_t, uint32_t, uint32_t,
                             uint32_t chance_out, uint32_t) -> uint32_t {
    const size_t i = asked.size();
    asked.push_back(c.read8(target + kUnitId));
    if (i >= chances.size()) return 0;
    c.write32(chance_out, static_cast<uint32_t>(chances[i]));
    return 1;
  });
  const uint32_t attacker = add_unit(0, 3, 0);
  plant8(attacker + kUnitClassIndex, 7);
  add_unit(1, 2, 3);
  add_unit(2, 3, 3);
  add_unit(3, 4, 4);
  add_unit(4, 5, 5);  // 2 from T: inside
  add_unit(5, 3, 6);  // ahead, 3 from T: outside
  // T (3, 3) is 3 cells from A: radius 2.
  EXPECT_EQ(mark(14, 3, 3, 3, 0, 0), 0u);  // the fourth is out of range: stops
  EXPECT_EQ(asked, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(marks(), ".......\n.......\n.......\n..M....\n.......\n.......\n.......\n");
  asked.clear();
  chances = {50, 50, 50, 1};
  EXPECT_EQ(mark(14, 3, 3, 3, 0, 0), 1u);
  EXPECT_EQ(marks(), ".......\n.......\n.......\n..MM...\n....M..\n.....M.\n.......\n");
  // Two cells from the attacker: radius 1.
  asked.clear();
  mark(14, 3, 2, 3, 0, 0);
  EXPECT_EQ(asked, (std::vector<uint32_t>{1, 2}));
}

// Far from the attacker the spread reaches further: radius 2 up to 25 cells
// away, 3 beyond.
TEST_F(AttackAreaTest, SpreadRadiusGrowsPast25Cells) {
  make_map(30, 7);
  std::vector<uint32_t> asked;
  stand_in(CanUnitActOn, [&](GuestContext& c, uint32_t, uint32_t target, uint32_t, uint32_t, uint32_t,
                             uint32_t chance_out, uint32_t) -> uint32_t {
    asked.push_back(c.read8(target + kUnitId));
    c.write32(chance_out, 50);
    return 1;
  });
  add_unit(0, 0, 3);  // the attacker
  add_unit(1, 23, 3);
  add_unit(2, 22, 3);
  struct Case {
    int32_t tx;
    std::vector<uint32_t> asked;
  };
  for (const Case& c : {Case{25, {1}}, Case{26, {1}}}) {
    asked.clear();
    const uint32_t facing = call(GetDirectionTo, 0, 3, c.tx, 3);
    EXPECT_EQ(mark(14, c.tx, 3, 0, 3, facing), 1u) << c.tx;
    EXPECT_EQ(asked, c.asked) << c.tx;
  }
}

TEST_F(AttackAreaTest, FinalPassLeavesMultiCellUnitsOnlyTheirOwnCell) {
  add_unit(1, 3, 3, 9);
  for (auto [x, y] : {std::pair{2, 3}, {2, 2}, {3, 2}}) {
    plant16(cell(x, y) + kCellOccupantId, 1);
  }
  plant8(cell(3, 2) + kCellClass, 31);
  EXPECT_EQ(mark(1, 3, 3), 1u);
  EXPECT_EQ(marks(), ".......\n.......\n....s..\n...ss..\n..sss..\n.......\n.......\n");
  // The second call's marks replace the first's.
  mark(3, 5, 5);
  EXPECT_EQ(marks(), ".......\n.......\n.......\n.......\n.......\n.....M.\n.......\n");
}

TEST_F(AttackAreaTest, BadClassesAndCellsMarkNothing) {
  mark(3, 3, 3);
  EXPECT_EQ(call(MarkAttackArea, 48u, 3, 3, 0, 0, 0u), 0u);
  EXPECT_EQ(marks(), std::string(7, '.') + "\n" + std::string(7, '.') + "\n" + std::string(7, '.') + "\n" +
                         std::string(7, '.') + "\n" + std::string(7, '.') + "\n" + std::string(7, '.') + "\n" +
                         std::string(7, '.') + "\n");
  EXPECT_EQ(mark(3, 9, 3), 0u);  // target off the map
  // Class 47 is the table's last.
  plant8(kAttackPatternBytes + 47, 2);
  EXPECT_EQ(call(MarkAttackArea, 47u, 3, 3, 0, 0, 0u), 1u);
  EXPECT_EQ(ctx.read8(cell(3, 3) + kCellClass), 80u);
  plant32(kAttackPatternTable, 0x46aa70);
  EXPECT_FATAL(mark(1, 3, 3), "");
}

}  // namespace
}  // namespace game::exe
