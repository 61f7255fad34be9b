// The action classes of the cells for a selected unit: the guard on its
// readiness and class requirements, the switch on its class, the reachable
// cells (35, 36), the units it can act on (37) and the graded enemies (30..34).
#include <map>
#include <set>
#include <vector>

#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "units/unit_world.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// The switch on the unit class as the game's image lays it out: a byte table
// of 48 entries and a jump table of 11 whose targets are the four case bodies
// and the routine's end, in this code order.
constexpr uint32_t kByteTable = 0x4303a8u;
// Eleven 4-byte entries take 44 bytes (0x2c), so this table ends at 0x4303a8, exactly where the
// byte table begins. Anything planted past its last entry would overwrite the class bytes.
constexpr uint32_t kJumpTable = 0x43037cu;
constexpr uint32_t kOpenCellsBody = 0x430000u, kReachBody = 0x430020u, kActedOnBody = 0x430040u,
                   kGradedBody = 0x430080u, kEndBody = 0x430300u;

// Unit classes of the tests and the case each selects.
constexpr uint8_t kOpenClass = 10, kReachClass = 11, kActedOnClass = 12, kGradedClass = 13, kEndClass = 14;

// The fixture plants the class switch and replaces the rule routines with answers a test steers
// through the sets and the map below. Those containers live as long as the test, so a loop over
// cases has to clear or overwrite them itself.
class MapActions : public UnitWorldTest {
 protected:
  MapActions() {
    // The byte table holds indexes into this list: 0 open cells, 1 reach, 2 acted on, 3 graded.
    // Indexes 4 to 10 all lead to the end.
    plant_dwords(kJumpTable, {kOpenCellsBody, kReachBody, kActedOnBody, kGradedBody, kEndBody, kEndBody, kEndBody,
                              kEndBody, kEndBody, kEndBody, kEndBody});
    // Every class starts at entry 4, the end, and the lines below then lift out the classes with a
    // case. The order matters, because this loop would wipe them if it came later.
    for (uint32_t k = 0; k < 48; ++k) plant8(kByteTable + k, 4);
    plant8(kByteTable + kOpenClass, 0);
    plant8(kByteTable + kReachClass, 1);
    // Class 28 shares the entry of the reach case. When the guard test finds its cell unmarked,
    // the switch therefore cannot be the reason.
    plant8(kByteTable + 28, 1);
    plant8(kByteTable + kActedOnClass, 2);
    plant8(kByteTable + kGradedClass, 3);
    // Classes 45 and 47 run the same body as class 13, so their different verdicts on a target do
    // not come from the switch.
    plant8(kByteTable + 45, 3);
    plant8(kByteTable + 47, 3);
    // Requirement kind 255 turns the second need off, so tests that do not set it are not stopped
    // by it. The 64 records also cover class 48, which lies beyond the byte table.
    for (uint32_t k = 0; k < 64; ++k) plant8(unit_class_record(k) + kClassRequirementKind, 255);

    // Each question is logged before it is answered, so refused cells appear in reach_cells too.
    stand_in(CanUnitReachCell, [this](GuestContext&, uint32_t, uint32_t cell, uint32_t cls) -> uint32_t {
      reach_classes.insert(cls);
      reach_cells.push_back(cell);
      return unreachable.count(cell) ? 0u : 1u;
    });
    stand_in(CanUnitActOn, [this](GuestContext& c, uint32_t, uint32_t target, uint32_t cls, uint32_t f1, uint32_t f2,
                                  uint32_t value_out, uint32_t second_out) -> uint32_t {
      // The record address is turned back into a slot number, so refuse, values and
      // not_replaceable hold the slot given to add_unit.
      const uint32_t slot = (target - kUnits) / kUnitRecordSize;
      act_classes.insert(cls);
      EXPECT_EQ(f1, 1u);
      EXPECT_EQ(f2, 1u);
      c.write32(second_out, 0);
      if (refuse.count(slot)) return 0;
      // A slot without an entry in values answers 10, which lies in the lowest grade. That is why
      // targets nobody set a value for come out as class 30. A refusal returns earlier and leaves
      // value_out unwritten.
      c.write32(value_out, static_cast<uint32_t>(values.count(slot) ? values[slot] : 10));
      return 1;
    });
    stand_in(ReplaceUnitOnCell, [this](GuestContext&, uint32_t, uint32_t target, uint32_t mode) -> uint32_t {
      EXPECT_EQ(mode, 2u);
      return not_replaceable.count((target - kUnits) / kUnitRecordSize) ? 0u : 1u;
    });
    stand_in(IsMultiSideGame, [this](GuestContext&) -> int32_t { return multi_side; });
  }

  // The acting unit 0 of player 1 on (0, 0), ready, with 5 moves.
  uint32_t actor(uint8_t unit_class) {
    const uint32_t u = add_unit(0, 0, 0, 1, 1);
    // Readiness 2, 5 moves and class value 1 get past the guard. Tests of a refusal spoil one of
    // them after this call.
    plant8(u + kUnitReadiness, 2);
    plant8(u + kUnitMovesLeft, 5);
    plant8(u + kUnitClassValue, 1);
    plant8(u + kUnitClassIndex, unit_class);
    return u;
  }
  uint8_t cls(int32_t x, int32_t y) { return ctx.read8(cell(x, y) + kCellClass); }
  // Cells of the map whose class is not 1, as (x, y, class).
  std::vector<std::tuple<int, int, int>> classed() {
    // Rows are walked from the top and each from the left, and vectors compare in order. Expected
    // lists must therefore name all cells of y = 0 before those of y = 1.
    std::vector<std::tuple<int, int, int>> out;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (cls(x, y) != kCellPlain) out.emplace_back(x, y, cls(x, y));
    return out;
  }
  using Classed = std::vector<std::tuple<int, int, int>>;

  // unreachable holds guest addresses of cells, while the other two hold unit slots.
  std::set<uint32_t> unreachable, refuse, not_replaceable;
  std::map<uint32_t, int32_t> values;
  // Sets are enough here, since the tests ask which class the rules were given and not how often.
  std::set<uint32_t> reach_classes, act_classes;
  std::vector<uint32_t> reach_cells;  // the cells asked about, in turn
  int32_t multi_side = 0;
};

// The return value and the marking are checked apart, because they do not go together: readiness 0
// returns 0, while readiness 1 and class 28 return 1, and none of the three marks a cell.
TEST_F(MapActions, TheGuardOnReadinessAndTheClassRequirements) {
  constexpr uint8_t kFallbackClass = 20;
  // Members left out at the end of a row keep these defaults, which describe a call that succeeds.
  // A short row such as readiness 255 therefore expects result 1 and a marked cell.
  struct Case {
    const char* what;
    uint8_t readiness = 2, unit_class = kReachClass, countdown = 0, class_value = 1;
    uint8_t fallback_kind = 0, move_need = 0, fallback_move_need = 0, requirement = 255, second_need = 0;
    int32_t result = 1;
    bool runs = true;
  } cases[] = {
      {"readiness 0", 0, kReachClass, 0, 1, 0, 0, 0, 255, 0, 0, false},
      {"readiness 1", 1, kReachClass, 0, 1, 0, 0, 0, 255, 0, 0, false},
      {"readiness 255", 255},
      {"class 28", 2, 28, 0, 1, 0, 0, 0, 255, 0, 1, false},
      {"countdown without fallback", 2, kReachClass, 1, 1, 0, 0, 0, 255, 0, 0, false},
      {"class value 0 without fallback", 2, kReachClass, 0, 0, 0, 0, 0, 255, 0, 0, false},
      {"countdown with fallback", 2, kReachClass, 1, 1, 1},
      {"fallback needs more moves", 2, kReachClass, 1, 1, 1, 0, 6, 255, 0, 0, false},
      {"own class needs more moves than the fallback", 2, kReachClass, 0, 0, 1, 6, 0},
      {"moves below the need", 2, kReachClass, 0, 1, 0, 6, 0, 255, 0, 0, false},
      {"moves equal to the need", 2, kReachClass, 0, 1, 0, 5},
      {"second need not met", 2, kReachClass, 0, 1, 0, 0, 0, 0, 2, 0, false},
      {"second need met", 2, kReachClass, 0, 1, 0, 0, 0, 0, 1},
      {"second need ignored with requirement kind 255", 2, kReachClass, 0, 1, 0, 0, 0, 255, 9},
      {"class 48 is no case", 2, 48, 0, 1, 0, 0, 0, 255, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new map for each case keeps a 35 written by the previous case from passing as a mark of
    // this one.
    make_map(2, 1);
    const uint32_t u = actor(c.unit_class);
    plant8(u + kUnitReadiness, c.readiness);
    plant8(u + kUnitStatusCountdown, c.countdown);
    plant8(u + kUnitClassValue, c.class_value);
    const uint32_t own = unit_class_record(c.unit_class);
    // With byte 59 at 1, a unit that counts down or has class value 0 may go on with the class
    // named in byte 63. Byte 60 is the number of moves a class needs: with 5 moves left, a need of
    // 5 passes and 6 does not.
    plant8(own + 59, c.fallback_kind);
    plant8(own + 63, kFallbackClass);
    plant8(own + 60, c.move_need);
    plant8(own + kClassRequirementKind, c.requirement);
    plant8(own + 65, c.second_need);
    // The fallback's need sits in the record of class 20. With a countdown it alone decides: 6
    // there stops the call although the own class needs 0, and in the reverse row an own need of 6
    // does no harm.
    plant8(unit_class_record(kFallbackClass) + 60, c.fallback_move_need);
    EXPECT_EQ(call(ClassifyCells, u), c.result);
    // Class 48 must return 1 without a mark, since the byte table ends with class 47.
    EXPECT_EQ(cls(1, 0) == 35, c.runs);
  }
}

TEST_F(MapActions, ReachableCellsByTerrainDecorationAndOccupant) {
  // Terrain of each cell of a 5 x 2 map; (0, 0) holds the acting unit.
  make_map(5, 2);
  // Terrains 0, 1, 6 and 8 can be taken. Terrain 2 at (4, 0) and 3 at (0, 1) cannot.
  const uint8_t terrains[2][5] = {{0, 1, 6, 8, 2}, {3, 0, 0, 0, 0}};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 5; ++x) plant8(cell(x, y) + kCellTerrainIndex, terrains[y][x]);
  plant8(cell(1, 1) + kCellDecorKind, 2);
  add_unit(7, 2, 1, 1, 3);
  unreachable.insert(cell(3, 1));

  uint32_t u = actor(kReachClass);
  EXPECT_EQ(call(ClassifyCells, u), 1);
  // Three cells are missing: (4, 0) and (0, 1) for their terrain and (3, 1) as unreachable. The
  // decoration on (1, 1) and the units on (0, 0) and (2, 1) do not matter to this case.
  EXPECT_EQ(classed(), (Classed{{0, 0, 35}, {1, 0, 35}, {2, 0, 35}, {3, 0, 35}, {1, 1, 35}, {2, 1, 35}, {4, 1, 35}}));
  EXPECT_EQ(reach_classes, std::set<uint32_t>{kReachClass});
  // Every cell of the map is asked about once, and none behind it.
  std::vector<uint32_t> every;
  for (int32_t i = 0; i < 10; ++i) every.push_back(cell(i % 5, i / 5));
  // The list includes (4, 0) and (0, 1), so the rule is asked even about cells whose terrain rules
  // them out.
  EXPECT_EQ(reach_cells, every);

  // The open-cell case takes only cells without decoration and occupant.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 5; ++x) plant8(cell(x, y) + kCellClass, kCellPlain);
  u = actor(kOpenClass);
  EXPECT_EQ(call(ClassifyCells, u), 1);
  // Against the reach case, (0, 0) and (2, 1) drop out for their units and (1, 1) for its
  // decoration. The unreachable (3, 1) stays out although it is empty.
  EXPECT_EQ(classed(), (Classed{{1, 0, 36}, {2, 0, 36}, {3, 0, 36}, {4, 1, 36}}));
}

TEST_F(MapActions, EnemiesAreGradedByTheirValue) {
  // The values sit on both sides of each bound: 1 to 20 give 30, up to 50 give 31, up to 70 give
  // 32, up to 90 give 33 and up to 253 give 34. Zero, negative values and 254 upwards give no
  // class.
  const struct Case {
    int32_t value;
    int expected;  // 1: no class
  } cases[] = {{-1, 1},  {0, 1},   {1, 30},  {20, 30}, {21, 31},  {50, 31},  {51, 32},
               {70, 32}, {71, 33}, {90, 33}, {91, 34}, {253, 34}, {254, 1},  {255, 1}};
  for (const Case& c : cases) {
    make_map(3, 3);
    const uint32_t u = actor(kGradedClass);
    add_unit(7, 2, 2, 1, 2);
    values[7] = c.value;
    EXPECT_EQ(call(ClassifyCells, u), 1);
    EXPECT_EQ(cls(2, 2), c.expected) << "value " << c.value;
  }
}

TEST_F(MapActions, WhichUnitsAreGraded) {
  struct Case {
    const char* what;
    // The defaults describe a target that is graded, and each row changes what it is about. Owner
    // 2 is graded in the plain game but not in the multi-side one, where owner 5 and kNoOwner
    // still are.
    uint8_t owner = 2, display = kDisplayShown, type = 1;
    bool multi = false, replaceable = true, acts = true;
    bool graded = true;
  } cases[] = {
      {"another player's unit"},
      {"the same player's unit", 1, kDisplayShown, 1, false, true, true, false},
      {"multi-side: another side's player", 2, kDisplayShown, 1, true, true, true, false},
      {"multi-side: an ownerless unit", kNoOwner, kDisplayShown, 1, true},
      {"multi-side: owner 5", 5, kDisplayShown, 1, true},
      {"sensed", 2, kDisplaySensed, 1, false, true, true, false},
      {"hidden", 2, kDisplayHidden, 1, false, true, true, false},
      {"type 61", 2, kDisplayShown, 61, false, true, true, false},
      {"type 35", 2, kDisplayShown, 35, false, true, true, false},
      {"not replaceable", 2, kDisplayShown, 1, false, false, true, false},
      {"cannot act on it", 2, kDisplayShown, 1, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_map(3, 3);
    // Without this, the slot 7 left by the row that is not replaceable would also decide the next
    // row, which is about refusal to act.
    refuse.clear();
    not_replaceable.clear();
    const uint32_t u = actor(kGradedClass);
    const uint32_t t = add_unit(7, 2, 2, c.type, c.owner);
    plant8(t + kUnitDisplayState, c.display);
    multi_side = c.multi ? 1 : 0;
    if (!c.replaceable) not_replaceable.insert(7);
    if (!c.acts) refuse.insert(7);
    EXPECT_EQ(call(ClassifyCells, u), 1);
    EXPECT_EQ(classed(), c.graded ? (Classed{{2, 2, 30}}) : Classed{});
  }
  // The acting unit itself is never graded, whatever its owner reads.
  make_map(3, 3);
  // The last row left slot 7 in refuse. If it stayed there, the unit would go ungraded for that
  // reason and the check below would show nothing.
  refuse.clear();
  not_replaceable.clear();
  multi_side = 0;
  const uint32_t u = actor(kGradedClass);
  // The acting unit now carries the id 7, so the unit in slot 7 counts as the acting unit itself.
  // The same target gets 30 in the first row above.
  plant8(u + kUnitId, 7);
  add_unit(7, 2, 2, 1, 2);
  EXPECT_EQ(call(ClassifyCells, u), 1);
  EXPECT_EQ(classed(), Classed{});
}

TEST_F(MapActions, TheClassesWithTheirOwnExceptions) {
  // Unit type 2 carries the flags under test.
  struct Case {
    // Class 47 passes over targets with in-use 4, kind 2 or several cells. Class 45 passes over
    // kind 3 but takes kind 2, in-use 9 and several cells. The last row shows that class 13 minds
    // none of these.
    uint8_t unit_class, in_use, kind, multi_cell;
    bool graded;
  } cases[] = {
      {47, 3, 0, 0, true},  {47, 4, 0, 0, false}, {47, 1, 2, 0, false}, {47, 1, 3, 0, true},
      {47, 1, 0, 1, false}, {45, 1, 3, 0, false}, {45, 1, 2, 0, true},  {45, 9, 0, 1, true},
      {kGradedClass, 9, 3, 1, true},
  };
  for (const Case& c : cases) {
    make_map(3, 3);
    const uint32_t u = actor(c.unit_class);
    const uint32_t t = add_unit(7, 2, 2, 2, 2);
    plant8(t + kUnitInUse, c.in_use);
    plant8(unit_type_record(2) + kTypeKind, c.kind);
    plant8(unit_type_record(2) + kTypeMultiCell, c.multi_cell);
    EXPECT_EQ(call(ClassifyCells, u), 1);
    EXPECT_EQ(cls(2, 2) == 30, c.graded) << "class " << int{c.unit_class} << " in use " << int{c.in_use}
                                         << " kind " << int{c.kind} << " multi-cell " << int{c.multi_cell};
  }
}

TEST_F(MapActions, ClassesThatMarkTargetsAtTheirTurnStartCell) {
  make_map(3, 3);
  const uint32_t u = actor(kGradedClass);
  // With 6 in byte 59 the mark goes to (1, 0), where the target began its turn, and its present
  // cell (2, 2) stays plain.
  plant8(unit_class_record(kGradedClass) + 59, 6);
  const uint32_t t = add_unit(7, 2, 2, 1, 2);
  plant8(t + kUnitTurnStartX, 1);
  plant8(t + kUnitTurnStartY, 0);
  EXPECT_EQ(call(ClassifyCells, u), 1);
  EXPECT_EQ(classed(), (Classed{{1, 0, 30}}));
}

TEST_F(MapActions, TheFallbackClassAsksTheRulesWhileTheOwnClassChoosesTheCase) {
  make_map(3, 3);
  const uint32_t u = actor(kGradedClass);
  // The countdown brings in the fallback class 11. If that class also chose the case, the cells
  // would read 35 instead of one 30 under the enemy.
  plant8(u + kUnitStatusCountdown, 2);
  plant8(unit_class_record(kGradedClass) + 59, 1);
  plant8(unit_class_record(kGradedClass) + 63, kReachClass);
  add_unit(7, 2, 2, 1, 2);
  EXPECT_EQ(call(ClassifyCells, u), 1);
  EXPECT_EQ(classed(), (Classed{{2, 2, 30}}));
  EXPECT_EQ(act_classes, std::set<uint32_t>{kReachClass});
}

TEST_F(MapActions, UnitsActedOn) {
  make_map(5, 1);
  const uint32_t u = actor(kActedOnClass);
  add_unit(1, 1, 0, 1, 1);  // own side's unit: taken
  add_unit(2, 2, 0, 2, 2);  // multi-cell type
  add_unit(3, 3, 0, 61, 2);
  add_unit(4, 4, 0, 3, 2);  // type kind 3
  plant8(unit_type_record(2) + kTypeMultiCell, 1);
  plant8(unit_type_record(3) + kTypeKind, 3);
  // 254 is the first value above the range, so the acting unit's own cell stays plain here.
  values[0] = 254;  // the unit itself, but out of range
  EXPECT_EQ(call(ClassifyCells, u), 1);
  EXPECT_EQ(classed(), (Classed{{1, 0, 37}}));
  // In range, the unit itself is taken too.
  values[0] = 10;
  // The class is put back by hand because the map is kept, and a 37 from the first call would
  // otherwise pass for a new one.
  plant8(cell(1, 0) + kCellClass, kCellPlain);
  EXPECT_EQ(call(ClassifyCells, u), 1);
  EXPECT_EQ(classed(), (Classed{{0, 0, 37}, {1, 0, 37}}));
  plant8(cell(0, 0) + kCellClass, kCellPlain);
  values[0] = 254;

  // Both friendly units are now out of range, slot 0 with 254 above it and slot 1 with 0 below it.
  values[1] = 0;
  plant8(cell(1, 0) + kCellClass, kCellPlain);
  EXPECT_EQ(call(ClassifyCells, u), 1);
  EXPECT_EQ(classed(), Classed{});
}

TEST_F(MapActions, ClassesOfTheEndCaseWriteNothing) {
  make_map(2, 1);
  const uint32_t u = actor(kEndClass);
  add_unit(7, 1, 0, 1, 2);
  EXPECT_EQ(call(ClassifyCells, u), 1);
  EXPECT_EQ(classed(), Classed{});
  // Plain cells alone could also mean that the rules refused. The empty sets show that neither
  // rule was asked.
  EXPECT_TRUE(reach_classes.empty());
  EXPECT_TRUE(act_classes.empty());
}

TEST_F(MapActions, AnUnexpectedSwitchStopsTheRun) {
  make_map(2, 1);
  const uint32_t u = actor(kReachClass);
  // Only four distinct targets: not the switch the routine was written for.
  plant32(kJumpTable + 4 * 4, kGradedBody);
  // Entries 4 to 10 no longer lead to the end body, so it has vanished from the table and only the
  // four case bodies remain.
  for (uint32_t i = 5; i < 11; ++i) plant32(kJumpTable + 4 * i, kGradedBody);
  EXPECT_FATAL(call(ClassifyCells, u), "");
  // An entry byte beyond the jump table.
  plant32(kJumpTable + 4 * 10, kEndBody);
  // Entry 10 leads to the end again, which restores five distinct targets. The fault is now the
  // index 11 alone, as the table has entries 0 to 10.
  plant8(kByteTable + kReachClass, 11);
  EXPECT_FATAL(call(ClassifyCells, u), "");
}

}  // namespace
}  // namespace game::exe::test
