// Script conditions: keyword lookup and the fourteen tests on a small planted
// map.
#include <string>
#include <vector>

#include "exe/scripts/script_conditions.h"
#include "scripts/script_fixture.h"

namespace game::exe::test {
namespace {

// Plants a small program image and map in guest memory, then runs the script condition routines
// there and checks their results. The keyword table joins each word's place in the image to the
// routine it must lead to. The fixture plants those words, the owner switches and an empty map
// before each test. Each test then plants the variables, counters or units it needs before calling
// a condition, because the routines read that shared guest memory.
struct Keyword {
  uint32_t at;
  const char* text;
  uint32_t routine;
};
const Keyword kKeywords[] = {
    {0x4c58c0u, "EvIs", ScriptTestEventEquals.address},
    {0x4c58b0u, "EvBelow", ScriptTestEventBelow.address},
    {0x4c589cu, "EvAbove", ScriptTestEventAbove.address},
    {0x4c5890u, "VarIs", ScriptTestVariableEquals.address},
    {0x4c5884u, "VarsEqual", ScriptTestVariablesEqual.address},
    {0x4c5870u, "Turn", ScriptTestTurnInRange.address},
    {0x4c5864u, "VarBelow", ScriptTestVariableBelow.address},
    {0x4c5854u, "VarAbove", ScriptTestVariableAbove.address},
    {0x4c5840u, "Mission", ScriptTestMissionValue.address},
    {0x4c5834u, "CellUnitA", ScriptTestCellUnitA.address},
    {0x4c5824u, "CellFree", ScriptTestCell.address},
    {0x4c5818u, "PlayerFlag", ScriptTestPlayerFlag.address},
    {0x4c580cu, "CellUnitB", ScriptTestCellUnitB.address},
    {0x4c57fcu, "UnitAt", ScriptTestUnitAt.address},
};

class ScriptConditionsTest : public ScriptTest {
 protected:
  ScriptConditionsTest() {
    // The evaluator compares against words held in guest memory, so they must be in place before
    // it runs.
    for (const Keyword& k : kKeywords) plant_cstr(k.at, k.text);
    // The owner switches: entries 0..3 lead to the tests of players 0..3.
    plant_dwords(0x440b28u, {0x440ab0u, 0x440ac0u, 0x440ad0u, 0x440ae0u});
    plant_dwords(0x440c54u, {0x440be0u, 0x440bf0u, 0x440c00u, 0x440c10u});
    // The default map is 8 by 6, so x runs 0..7 and y 0..5; the cell tests below rely on those
    // edges.
    plant_world();
  }
  // Slots not listed are set to -1, so an empty list stands for absent operands or numbers, and
  // nothing carries over from an earlier call.
  template <class Rt>
  int32_t test(const Rt& routine, std::initializer_list<int32_t> operands, std::initializer_list<int32_t> numbers) {
    args(operands, numbers);
    return call(routine);
  }
};

TEST_F(ScriptConditionsTest, KeywordsAreMatchedWholeAndCaseSensitive) {
  for (const Keyword& k : kKeywords) {
    SCOPED_TRACE(k.text);
    // A fake takes the routine's place, so the count shows that this word reached this address,
    // whatever the real condition would answer.
    auto& routine = fake(k.routine).returns(1);
    plant_cstr(kWord, k.text);
    // 7 is a sentinel: a match overwrites it with 1, while an unknown word must leave it at 7.
    plant32(kOtherWord, 7);
    EXPECT_EQ(call(EvaluateScriptCondition, kWord, kOtherWord), 1);
    EXPECT_EQ(routine.count(), 1u);
    EXPECT_EQ(ctx.read32(kOtherWord), 1u);
  }
  // Wrong case, one letter too many, one too few and no letters: a prefix comparison in either
  // direction would accept some of these.
  for (const char* word : {"evis", "EVIS", "EvIsX", "EvI", ""}) {
    SCOPED_TRACE(word);
    plant_cstr(kWord, word);
    plant32(kOtherWord, 7);
    EXPECT_EQ(call(EvaluateScriptCondition, kWord, kOtherWord), 0);
    EXPECT_EQ(ctx.read32(kOtherWord), 7u);
  }
}

TEST_F(ScriptConditionsTest, EventAndVariableTestsCompareSigned) {
  // Read as unsigned this would be the largest value and count as above 0; signed it is -1 and
  // below 0.
  plant32(script_event_var(0), 0xffffffffu);
  plant32(script_event_var(26), 4);
  plant32(script_variable(1), 9);
  plant32(script_variable(27), 9);
  // What lies just past each table must never be read.
  plant32(script_event_var(27), 0);
  plant32(script_variable(28), 0);
  // The tests run while this array is being filled, so all planting has to come first. Negative
  // cases are inverted with '!', so every entry must be nonzero.
  struct Case {
    const char* what;
    int32_t value;
  } cases[] = {
      {"event -1 below 0", test(ScriptTestEventBelow, {0}, {0})},
      {"event -1 above 0", !test(ScriptTestEventAbove, {0}, {0})},
      {"event [ is 4", test(ScriptTestEventEquals, {26}, {4})},
      {"event [ not above 4", !test(ScriptTestEventAbove, {26}, {4})},
      {"event [ not below 4", !test(ScriptTestEventBelow, {26}, {4})},
      {"event [ above 3", test(ScriptTestEventAbove, {26}, {3})},
      {"event 27 is no event", !test(ScriptTestEventEquals, {27}, {0})},
      {"absent event operand", !test(ScriptTestEventEquals, {}, {0})},
      {"variable B is 9", test(ScriptTestVariableEquals, {1}, {9})},
      {"variable B below 10", test(ScriptTestVariableBelow, {1}, {10})},
      {"variable B not below 9", !test(ScriptTestVariableBelow, {1}, {9})},
      {"variable B above 8", test(ScriptTestVariableAbove, {1}, {8})},
      {"variable B not above 9", !test(ScriptTestVariableAbove, {1}, {9})},
      {"absent variable operand", !test(ScriptTestVariableEquals, {}, {0})},
      {"variables B and \\ equal", test(ScriptTestVariablesEqual, {1, 27}, {})},
      {"variables B and A differ", !test(ScriptTestVariablesEqual, {1, 0}, {})},
      {"absent second variable", !test(ScriptTestVariablesEqual, {27}, {})},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.value) << c.what;
}

TEST_F(ScriptConditionsTest, TurnRangeMissionValueAndPlayerFlag) {
  plant8(kTurnCounter, 5);
  // Both bounds are inclusive: turn 5 lies in 5..5.
  EXPECT_EQ(test(ScriptTestTurnInRange, {}, {5, 5}), 1);
  EXPECT_EQ(test(ScriptTestTurnInRange, {}, {6, 9}), 0);
  EXPECT_EQ(test(ScriptTestTurnInRange, {}, {-1, 5}), 1);  // no lower bound
  EXPECT_EQ(test(ScriptTestTurnInRange, {}, {0, -1}), 0);  // an absent upper bound
  EXPECT_EQ(test(ScriptTestTurnInRange, {}, {0, 4}), 0);

  plant32(mission_value(3), 7);
  EXPECT_EQ(test(ScriptTestMissionValue, {}, {3, 7}), 1);
  EXPECT_EQ(test(ScriptTestMissionValue, {}, {3, 8}), 0);
  EXPECT_EQ(test(ScriptTestMissionValue, {}, {12, 0}), 1);  // values past 11 read 0

  // The expected result is 1 for any nonzero count: player 0's count of 3 below also gives 1, not
  // 3.
  plant8(player_stats_record(2) + kStatsLossCount, 1);
  EXPECT_EQ(test(ScriptTestPlayerFlag, {}, {2}), 1);
  EXPECT_EQ(test(ScriptTestPlayerFlag, {}, {1}), 0);
  // The first and the last player have records too.
  plant8(player_stats_record(0) + kStatsLossCount, 3);
  plant8(player_stats_record(3) + kStatsLossCount, 1);
  EXPECT_EQ(test(ScriptTestPlayerFlag, {}, {0}), 1);
  EXPECT_EQ(test(ScriptTestPlayerFlag, {}, {3}), 1);
  // Players outside 0..3 have no record; the byte behind the four is not read.
  plant8(player_stats_record(4) + kStatsLossCount, 1);
  // Both neighbours hold 1, so a routine that skipped the range check would return 1 for player 4
  // or -1 and fail here.
  plant8(player_stats_record(-1) + kStatsLossCount, 1);
  EXPECT_EQ(test(ScriptTestPlayerFlag, {}, {4}), 0);
  EXPECT_EQ(test(ScriptTestPlayerFlag, {}, {-1}), 0);
}

TEST_F(ScriptConditionsTest, CellTestsLookAtTheUnitOnTheCell) {
  // put_unit also writes the slot number into the cell, which is how the conditions find the unit
  // from x and y.
  put_unit(3, 2, 1, 2, 10);    // owner 2, type kind 0
  put_unit(4, 5, 5, 255, 11);  // ownerless, type kind 3
  put_unit(5, 6, 2, 1, 12);    // type kind 2
  put_unit(6, 7, 3, 0, 10);    // owner 0, the first player
  put_unit(7, 7, 4, 3, 10);    // owner 3, the last
  // Kinds belong to the type record, so they apply to every unit of types 11 and 12.
  plant8(unit_type_record(11) + kTypeKind, 3);
  plant8(unit_type_record(12) + kTypeKind, 2);
  struct Case {
    // a and b are the results expected from CellUnitA and CellUnitB for the same numbers. Owner
    // 254 matches any owner: at 2,1 it finds player 2's unit for A, at 5,5 the ownerless one for
    // B. Owners are compared whole, so -1 does not pass as 255, nor 0x102 as 2.
    int32_t owner, x, y, a, b;
  } cases[] = {
      {2, 2, 1, 1, 0},   {254, 2, 1, 1, 0}, {1, 2, 1, 0, 0},     {255, 2, 1, 0, 0},
      {4, 2, 1, 0, 0},   {-1, 2, 1, 0, 0},  {0x102, 2, 1, 0, 0},  // no low byte taken
      {255, 5, 5, 0, 1}, {254, 5, 5, 0, 1}, {0, 5, 5, 0, 0},      // kind 3: only B
      {1, 6, 2, 0, 0},                                            // kind 2: neither
      {0, 7, 3, 1, 0},   {1, 7, 3, 0, 0},   {3, 7, 4, 1, 0},   {2, 7, 4, 0, 0},
      {2, 3, 1, 0, 0},                                            // an empty cell
      {2, 8, 1, 0, 0},   {2, -1, 1, 0, 0},                        // outside the map
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.owner << " at " << c.x << "," << c.y);
    EXPECT_EQ(test(ScriptTestCellUnitA, {}, {c.owner, c.x, c.y}), c.a);
    EXPECT_EQ(test(ScriptTestCellUnitB, {}, {c.owner, c.x, c.y}), c.b);
  }

  // This condition takes just x and y and holds for an empty cell inside the map; 2,1 is occupied,
  // and x = 8 is one past the last column.
  EXPECT_EQ(test(ScriptTestCell, {}, {3, 1}), 1);
  EXPECT_EQ(test(ScriptTestCell, {}, {2, 1}), 0);
  EXPECT_EQ(test(ScriptTestCell, {}, {8, 0}), 0);

  // Slot 3 is the unit on 2,1. Unlike the owner above, the wanted tag is cut to its low byte, so
  // 0x105 matches 5.
  plant8(kUnits + kUnitRecordSize * 3 + kUnitGroupTag, 5);
  EXPECT_EQ(test(ScriptTestUnitAt, {}, {0x105, 2, 1}), 1);
  EXPECT_EQ(test(ScriptTestUnitAt, {}, {6, 2, 1}), 0);
  // The cell still names slot 3 and the tag is still 5, so the cleared in-use byte alone makes the
  // condition fail.
  plant8(kUnits + kUnitRecordSize * 3 + kUnitInUse, 0);
  EXPECT_EQ(test(ScriptTestUnitAt, {}, {5, 2, 1}), 0);
}

}  // namespace
}  // namespace game::exe::test
