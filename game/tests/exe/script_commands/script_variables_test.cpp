// Variable, mission-value and flow commands, and the map queries.
#include <string>
#include <vector>

#include "exe/display/event_messages.h"
#include "exe/display/options.h"
#include "exe/scenes/scene_tables.h"
#include "exe/script_commands/script_commands.h"
#include "exe/shell/random.h"
#include "exe/units/unit_values.h"
#include "scripts/script_fixture.h"

namespace game::exe::test {
namespace {

// Fixture that gives each script variable a value of its own, 100 plus its index, so a result
// shows which variable it was read from. Index -1 is the word just in front of the first variable;
// it holds 99 and must not be touched by a command.
class ScriptVariablesTest : public ScriptTest {
 protected:
  ScriptVariablesTest() {
    for (int32_t i = -1; i < kScriptVariableCount; ++i) plant32(script_variable(i), static_cast<uint32_t>(100 + i));
  }
  // Every variable and the words on both sides of them, for "nothing changed".
  std::vector<int32_t> all_variables() {
    // Tests take this list before and after a run and compare the two, which also catches a write
    // to a variable they did not name.
    std::vector<int32_t> v;
    for (int32_t i = -1; i < kScriptVariableCount; ++i) v.push_back(variable(i));
    return v;
  }
};

// The third list of a command names its variables by index, the first of them being the target.
// Adding 1 to 2147483647 must wrap to the lowest 32-bit value, and subtracting 1 must lead back.
TEST_F(ScriptVariablesTest, ArithmeticWrapsAndReadsItsSourcesFirst) {
  command(ScriptSetVariable, {2147483647}, {}, {2});
  command(ScriptAddToVariable, {1}, {}, {2});
  EXPECT_EQ(variable(2), -2147483647 - 1);
  command(ScriptSubtractFromVariable, {1}, {}, {2});
  EXPECT_EQ(variable(2), 2147483647);
  command(ScriptSetVariable, {21}, {}, {3});
  // Target and source are the same variable: 21 + 21 = 42. Both values have to be read before the
  // result is stored.
  command(ScriptAddVariable, {}, {}, {3, 3});
  EXPECT_EQ(variable(3), 42);
  command(ScriptSubtractVariable, {}, {}, {3, 4});
  // Variable 4 still holds its start value of 100 + 4.
  EXPECT_EQ(variable(3), 42 - 104);
  // The copy takes its source from number 1, not from an operand.
  command(ScriptCopyVariable, {0, 27}, {}, {5, 9});
  // 127 is the start value of variable 27. Had the second operand been the source, the result
  // would be 109, from variable 9.
  EXPECT_EQ(variable(5), 127);
  command(ScriptSetVariable, {-8}, {}, {0});
  command(ScriptCopyVariable, {0, 0}, {}, {6});  // the first variable is a source too
  EXPECT_EQ(variable(6), -8);
}

// A statement that lacks its target, or the second variable of a sum or difference, is passed over
// without a write.
TEST_F(ScriptVariablesTest, StatementsWithoutTheirVariablesChangeNothing) {
  const std::vector<int32_t> before = all_variables();
  command(ScriptSetVariable, {7}, {}, {});
  command(ScriptAddToVariable, {7}, {}, {});
  command(ScriptSubtractFromVariable, {7}, {}, {});
  command(ScriptAddVariable, {}, {}, {1});
  command(ScriptSubtractVariable, {}, {}, {1});
  command(ScriptAddVariable, {}, {}, {});
  // None of these source numbers names a variable. The word at -1 holds 99, so copying it would
  // change variable 1 from 101 and show in the comparison.
  for (int32_t source : {-1, 28, 1000, -100}) command(ScriptCopyVariable, {0, source}, {}, {1});
  command(ScriptCountPlayerUnits, {0}, {}, {});
  EXPECT_EQ(all_variables(), before);
}

// The two log commands only hand their operands to the game's logger:
// the variables, the numbers and the text stay as they were.
TEST_F(ScriptVariablesTest, TheLogCommandsChangeNothing) {
  const std::vector<int32_t> before = all_variables();
  command(ScriptLogVariables, {3, -4}, {}, {2});
  // The arguments are read back from their slots after the command, to show that logging leaves
  // them alone too.
  EXPECT_EQ(num(0), 3);
  EXPECT_EQ(num(1), -4);
  EXPECT_EQ(operand(0), 2);
  const std::string text(99, 'q');  // a whole text slot
  command(ScriptLogText, {5}, {text});
  EXPECT_EQ(text_arg(0), text);
  EXPECT_EQ(num(0), 5);
  EXPECT_EQ(all_variables(), before);
}

TEST_F(ScriptVariablesTest, RandomAndCountsComeFromTheirRoutines) {
  std::vector<std::pair<int32_t, int32_t>> draws;
  // Returns the highest value of the range asked for, so {10} stores 9 and {1} can only store 0.
  // The recorded pairs show that the low bound is 0 and the script's number is the range.
  stand_in(GameRandomInt, [&](GuestContext&, int32_t low, int32_t range) {
    draws.emplace_back(low, range);
    return range - 1;
  });
  command(ScriptSetRandom, {1}, {}, {6});
  EXPECT_EQ(variable(6), 0);
  command(ScriptSetRandom, {10}, {}, {6});
  EXPECT_EQ(variable(6), 9);
  command(ScriptSetRandom, {5}, {}, {});  // drawn, but kept nowhere
  EXPECT_EQ(draws, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 10}, {0, 5}}));

  // The result depends on the player, so 5 in variable 7 shows that player 2 was passed on (2 +
  // 3).
  stand_in(CountPlayerUnits, [](GuestContext&, uint32_t player) { return static_cast<int32_t>(player) + 3; });
  command(ScriptCountPlayerUnits, {2}, {}, {7});
  EXPECT_EQ(variable(7), 5);
}

TEST_F(ScriptVariablesTest, MissionValuesMessageAndOptionWord) {
  // Set stores and add builds on it: 40 + 2 = 42. Index 11 is the last one accepted.
  command(ScriptSetMissionValue, {11, 40}, {}, {});
  command(ScriptAddMissionValue, {11, 2}, {}, {});
  EXPECT_EQ(ctx.read_i32(mission_value(11)), 42);
  // A known value in the word behind the last mission value; setting index 12 must leave it at 5,
  // and so must adding at index -1.
  plant32(mission_value(12), 5);
  command(ScriptSetMissionValue, {12, 40}, {}, {});
  command(ScriptAddMissionValue, {-1, 40}, {}, {});
  EXPECT_EQ(ctx.read_i32(mission_value(12)), 5);

  std::vector<int32_t> messages;
  stand_in(SetMissionMessage, [&](GuestContext&, int32_t value) { messages.push_back(value); });
  command(ScriptSetMissionMessage, {17}, {}, {});
  EXPECT_EQ(messages, std::vector<int32_t>{17});

  std::vector<int32_t> words;
  stand_in(SetOptionWord10, [&](GuestContext&, int32_t value) {
    words.push_back(value);
    return 1;
  });
  command(ScriptSetOptionWord10, {3}, {}, {});
  EXPECT_EQ(words, std::vector<int32_t>{3});
}

TEST_F(ScriptVariablesTest, RunningTheEventClearsTheEventWordFirst) {
  plant32(kEventNumber, 9);
  int32_t seen = 0;
  // Reads the event word at the moment of the call, since only there can the order be seen: the
  // word must already be -1 when the message is dismissed. It returns 0, yet the command itself
  // reports 1.
  stand_in(DismissEventMessage, [&](GuestContext& c) {
    seen = c.read_i32(kEventNumber);
    return 0;
  });
  args({}, {});
  EXPECT_EQ(call(ScriptRunEvent), 1);
  EXPECT_EQ(seen, -1);
}

class ScriptLabelTest : public ScriptTest {
 protected:
  // Runs the go-to command on a script text with the read position at "from". The result is 1
  // after a jump, with position() then giving the start of the line after the label, and 0 if no
  // jump was made.
  int32_t go_to(std::string_view text, std::string_view label, uint32_t from = 0) {
    script(text, from);
    args({}, {});
    put_guest_text(ctx, script_text_arg(0), label);
    return call(ScriptGoToLabel, 0, kPosition);
  }
};

TEST_F(ScriptLabelTest, TheFirstLabelLineOfTheNameWins) {
  const std::string text = "a;\r\n  :one rest of line\r\nb;\r\n:two\r\nc;\r\n:one\r\nd;\r\n";
  // Offset 40 lies inside the second ":one" line, yet the jump goes back to "b;" at offset 25: the
  // search starts at the top of the script, not at the current position. Blanks before the colon
  // and text after the name do not matter.
  EXPECT_EQ(go_to(text, "one", 40), 1);
  EXPECT_EQ(position(), text.find("b;"));
  EXPECT_EQ(go_to(text, "two"), 1);
  EXPECT_EQ(position(), text.find("c;"));
  // Label names are compared with regard to case.
  EXPECT_EQ(go_to(text, "One"), 0);
  // A label in the middle of a line is no label.
  EXPECT_EQ(go_to("x :mid\r\ny;\r\n", "mid"), 0);
  // Two labels on one line answer to both.
  const std::string pair = "z;\r\n:first :second\r\nq;\r\n";
  // A label further along the line counts here because the line itself begins with one, unlike "x
  // :mid" above.
  EXPECT_EQ(go_to(pair, "second"), 1);
  EXPECT_EQ(position(), pair.find("q;"));
  // A last label line without its line end is found but cannot be left.
  EXPECT_EQ(go_to("a;\r\n:last", "last"), 0);
  // A blank after the name ends the label but not the line, so there is still no next line to go
  // to.
  EXPECT_EQ(go_to("a;\r\n:last ", "last"), 0);
}

TEST_F(ScriptLabelTest, ARunContinuesAfterTheLabel) {
  // "jump" is the go-to command; the script loops back once through it.
  plant_cstr(script_command_keyword(19), "jump");
  // With the loop further down, every letter's entry leads to command entry 1, so the search for a
  // keyword starts there whatever its first letter is. The three keywords planted at 19, 69 and 91
  // all lie behind that point.
  plant32(kScriptCommandLetterTable + 4 * ('J' - 'A'), command_entry_address(1));
  plant_cstr(script_command_keyword(69), "set");
  plant_cstr(script_command_keyword(91), "add");
  for (uint32_t i = 0; i < kScriptCommandLetterCount; ++i)
    if (i != 'J' - 'A') plant32(kScriptCommandLetterTable + 4 * i, command_entry_address(1));
  // Traced: _B starts at 5 and the first add makes it 6, so the condition holds and the script
  // jumps back to ":again". The second add makes it 7, the condition fails and the run goes on to
  // ":end".
  plant_script_block(ctx, 0, "set _B 5;\r\n:again\r\nadd _B 1;\r\n>VarIs _B 6; jump again;\r\n:end\r\n");
  plant_cstr(0x4c5890u, "VarIs");
  // The run resets the variables: read _B from inside the run.
  std::vector<int32_t> seen;
  // Lets the real command run first and then reads variable 1, which is _B, so each entry is the
  // value after that add.
  stand_in(ScriptAddToVariable, [&](GuestContext& c) {
    ScriptAddToVariable.call_original(c);
    seen.push_back(c.read_i32(script_variable(1)));
  });
  EXPECT_EQ(call(RunScript, 0), 1);
  EXPECT_EQ(seen, (std::vector<int32_t>{6, 7}));
  // A missing label ends the run.
  plant_script_block(ctx, 0, "jump nowhere;\r\n:end\r\n");
  // The failed jump makes the whole run return 0, where the run above returned 1.
  EXPECT_EQ(call(RunScript, 0), 0);
}

class ScriptQueriesTest : public ScriptTest {
 protected:
  ScriptQueriesTest() { plant_world(); }
};

// One step is 160 units, and the division rounds toward zero: -200 gives -1 and -159 gives 0,
// where rounding down would give -2 and -1.
TEST_F(ScriptQueriesTest, HeightsAreCountedInSteps) {
  const std::pair<int32_t, int32_t> heights[] = {{-200, -1}, {-159, 0}, {159, 0}, {319, 1}, {320, 2}};
  for (auto [h, steps] : heights) {
    set_height(1, 2, h);
    command(ScriptGetCellValue, {1, 2}, {}, {4});
    EXPECT_EQ(variable(4), steps) << h;
  }
  // Setting goes the other way, 3 * 160 = 480, and moves the cell's ground object along with the
  // cell.
  command(ScriptSetCellHeight, {1, 2, 3}, {}, {});
  EXPECT_EQ(height(1, 2), 480);
  EXPECT_EQ(object_z(1, 2), 480);
  command(ScriptGetCellValue, {1, 2}, {}, {4});
  EXPECT_EQ(variable(4), 3);

  // Without a ground object only the cell changes; outside the map nothing.
  object_count = 0;
  command(ScriptSetCellHeight, {1, 2, -2}, {}, {});
  // -2 * 160; the object keeps the 480 it got from the earlier command.
  EXPECT_EQ(height(1, 2), -320);
  EXPECT_EQ(object_z(1, 2), 480);
  // A known value, so that a query for column 8, outside the map, can be seen to leave its result
  // variable alone instead of storing 0.
  plant32(script_variable(4), 77);
  command(ScriptGetCellValue, {8, 2}, {}, {4});
  command(ScriptSetCellHeight, {1, 6, 1}, {}, {});
  EXPECT_EQ(variable(4), 77);
}

TEST_F(ScriptQueriesTest, CellBytesAndGameState) {
  // The number is cut to a byte: 300 - 256 = 44. The query must then return that stored byte.
  command(ScriptSetCellByteA, {3, 4, 300}, {}, {});
  EXPECT_EQ(byte(3, 4, kCellMarker), 44);
  command(ScriptGetCellByteA, {3, 4}, {}, {0});
  EXPECT_EQ(variable(0), 44);
  command(ScriptSetCellByteB, {3, 4, 9}, {}, {});
  EXPECT_EQ(byte(3, 4, kCellTerrainIndex), 9);
  command(ScriptGetCellByteB, {3, 4}, {}, {1});
  EXPECT_EQ(variable(1), 9);
  // Replaces the 9 from the query above, so that the query outside the map shows whether it wrote
  // anything.
  plant32(script_variable(1), 5);
  command(ScriptGetCellByteB, {3, 6}, {}, {1});
  command(ScriptSetCellByteA, {-1, 4, 1}, {}, {});
  EXPECT_EQ(variable(1), 5);

  // Both values lie above 127 to show that the bytes are read as unsigned; with sign extension
  // they would come out as -57 and -1.
  plant8(kTurnCounter, 199);
  plant8(kCurrentPlayer, 255);
  command(ScriptGetTurnCounter, {}, {}, {2});
  command(ScriptGetCurrentPlayer, {}, {}, {3});
  EXPECT_EQ(variable(2), 199);
  EXPECT_EQ(variable(3), 255);
  // Without a result variable nothing is written anywhere.
  plant32(script_variable(-1), 0x1234);
  // Address 0 and the word at index -1 are the two places watched for a stray write when the
  // statement names no result variable.
  plant32(0, 0x5678);
  command(ScriptGetTurnCounter, {}, {}, {});
  EXPECT_EQ(ctx.read32(script_variable(-1)), 0x1234u);
  EXPECT_EQ(ctx.read32(0), 0x5678u);
}

// ScriptGetUnitValueA takes a player (-1 for any) and ScriptGetUnitValueB a group tag, each
// followed by a rectangle: first column and row, then last column and row. Both ends belong to it,
// so {1, 0, 0, 3, 3} counts the units at (0, 0) and (3, 3).
TEST_F(ScriptQueriesTest, UnitCounts) {
  put_unit(0, 0, 0, 1);
  put_unit(1, 7, 5, 2);
  put_unit(2, 3, 3, 1);
  plant8(kUnits + kUnitRecordSize * 1 + kUnitGroupTag, 5);
  plant8(kUnits + kUnitRecordSize * 2 + kUnitGroupTag, 5);
  // Each command's count replaces what the variable held.
  const auto count = [&](const auto& routine, std::initializer_list<int32_t> numbers) {
    // A value no count can give, so a command that writes nothing cannot pass for one that found 0
    // units.
    plant32(script_variable(0), 0xddddddddu);
    command(routine, numbers, {}, {0});
    return variable(0);
  };
  EXPECT_EQ(count(ScriptGetUnitValueA, {-1, -1, -1, 255, 255}), 3);
  EXPECT_EQ(count(ScriptGetUnitValueA, {1, 0, 0, 3, 3}), 2);
  // The first column, 4, lies behind the last, 3. The bounds are not swapped, so the rectangle is
  // empty.
  EXPECT_EQ(count(ScriptGetUnitValueA, {-1, 4, 0, 3, 9}), 0);
  EXPECT_EQ(count(ScriptGetUnitValueB, {5, 3, 3, 7, 5}), 2);
  EXPECT_EQ(count(ScriptGetUnitValueB, {5, 4, 3, 7, 5}), 1);  // column 3 left out, not row 3
  EXPECT_EQ(count(ScriptGetUnitValueB, {261, 0, 0, 255, 255}), 0);  // the whole value, unlike the count below
  // 261 is 256 + 5. This command cuts it to the byte 5 and finds units 1 and 2, while
  // ScriptGetUnitValueB compares 261 as it stands and finds none.
  EXPECT_EQ(count(ScriptGetUnitCount, {261}), 2);
}

}  // namespace
}  // namespace game::exe::test
