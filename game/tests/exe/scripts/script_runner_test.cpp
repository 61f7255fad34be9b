// Running scripts: statement kinds, the condition flag, the end word, event
// variables, and the failures that end a run.
#include <string>
#include <vector>

#include "exe/scripts/mission_scripts.h"
#include "scripts/script_fixture.h"

namespace game::exe::test {
namespace {

// Condition keywords: "VarIs" (variable equals) and "EvIs" (event equals).
constexpr uint32_t kVarIsKeyword = 0x4c5890u;
constexpr uint32_t kEventIsKeyword = 0x4c58c0u;

class ScriptRunnerTest : public ScriptTest {
 protected:
  ScriptRunnerTest() {
    plant_cstr(kVarIsKeyword, "VarIs");
    plant_cstr(kEventIsKeyword, "EvIs");
    // Commands: "set" sets event variable B to its number; "fail" is no
    // command; every other word is recorded with its first number.
    stand_in(DispatchScriptCommand, [this](GuestContext& c, uint32_t word, int32_t block, uint32_t position) {
      const std::string w = guest_text(word);
      EXPECT_EQ(block, run_block);
      EXPECT_LT(c.read32(position), 0x10000u);
      if (w == "fail") return 0;
      if (w == "set") c.write32(script_event_var(1), c.read32(script_num_arg(0)));
      commands.push_back(w + " " + std::to_string(c.read_i32(script_num_arg(0))));
      return 1;
    });
  }

  int32_t run(std::string_view text, int32_t block = 0) {
    plant_script_block(ctx, block, std::string(text) + "\r\n");
    run_block = block;
    commands.clear();
    return call(RunScript, block);
  }

  void set_event(int32_t i, int32_t v) { plant32(script_event_var(i), static_cast<uint32_t>(v)); }

  int32_t run_block = 0;
  std::vector<std::string> commands;
};

TEST_F(ScriptRunnerTest, AnEndCheckAloneEndsTheRunWithEveryVariableReset) {
  for (int32_t i = 0; i < kScriptVariableCount; ++i) plant32(script_variable(i), 5);
  // The arguments are reset too, though no statement reads a list.
  plant_cstr(kScriptResetText, "--");
  args({3, 4}, {7, 8});
  text_args({"left over"});
  EXPECT_EQ(run(":end"), 1);
  for (int32_t i = 0; i < kScriptVariableCount; ++i) EXPECT_EQ(variable(i), -1);
  EXPECT_EQ(operand(0), -1);
  EXPECT_EQ(operand(1), -1);
  EXPECT_EQ(num(0), -1);
  EXPECT_EQ(num(1), -1);
  EXPECT_EQ(text_arg(0), "--");
  // Other labels are passed over; comments skip their line.
  EXPECT_EQ(run("# a comment: with ; and cmd 1;\r\n:start\r\n  a 1;\r\n:end\r\nb 2;"), 1);
  EXPECT_EQ(commands, (std::vector<std::string>{"a 1"}));
}

TEST_F(ScriptRunnerTest, RunsThatDoNotReachTheirEndFail) {
  struct Case {
    std::string text;
    std::vector<std::string> commands;
  } cases[] = {
      {"a 1; b 2;", {"a 1", "b 2"}},      // no end check
      {"a 1; fail; b 2; :end", {"a 1"}},  // an unknown command
      {"a 1; b _a; :end", {"a 1"}},       // a bad list
      {"a 1; >Nope; :end", {"a 1"}},      // an unknown condition
      {"a 1;\r\n# comment without end", {"a 1"}},
      {"a 1; :en", {"a 1"}},  // the end word cut by the text's end
  };
  // Every failure numbers the line it stopped on for the log, the end of
  // the text too.
  std::vector<uint32_t> numbered;
  stand_in(GetScriptLineNumber, [&](GuestContext& c, int32_t block, uint32_t position, uint32_t line) {
    numbered.push_back(position);
    return GetScriptLineNumber.call_original(c, block, position, line);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    numbered.clear();
    EXPECT_EQ(run(c.text), 0);
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(numbered.size(), 1u);
  }
  numbered.clear();
  EXPECT_EQ(run("a 1;"), 0);
  EXPECT_EQ(numbered, (std::vector<uint32_t>{6}));  // past the last CR LF
}

TEST_F(ScriptRunnerTest, ASkippedWordIsReadAndPassedOver) {
  EXPECT_EQ(run("@name a 1; :end"), 1);
  EXPECT_EQ(commands, (std::vector<std::string>{"a 1"}));
  EXPECT_EQ(run("@\"two words\" b 2; :end"), 1);
  EXPECT_EQ(commands, (std::vector<std::string>{"b 2"}));
  // Under a false flag too; the flag stays as it was.
  EXPECT_EQ(run(">EvIs _A 9; @name c 3; * d 4; :end"), 1);
  EXPECT_EQ(commands, (std::vector<std::string>{"d 4"}));
  // A word that cannot be read ends the run: what follows is not taken for
  // a command.
  EXPECT_EQ(run("a 1; @\x0b; b 2; :end"), 0);
  EXPECT_EQ(commands, (std::vector<std::string>{"a 1"}));
  EXPECT_EQ(run("a 1; @" + std::string(105, 'x') + " b 2; :end"), 0);
  EXPECT_EQ(commands, (std::vector<std::string>{"a 1"}));
}

TEST_F(ScriptRunnerTest, BlocksOutsideTheRunnersRangeOrNotInUseAreRefused) {
  // Blocks 100 and 101 hold scripts that would end themselves.
  plant_script_block(ctx, 100, ":end\r\n");
  plant_script_block(ctx, 101, ":end\r\n");
  EXPECT_EQ(call(RunScript, 100), 0);
  EXPECT_EQ(call(RunScript, 101), 0);
  EXPECT_EQ(call(RunScript, -1), 0);
  EXPECT_EQ(run(":end", 99), 1);
  plant32(memory_block_entry(99) + kBlockInUse, 0);
  EXPECT_EQ(call(RunScript, 99), 0);
}

// The resets write their own slots and nothing behind them: the word after
// the operands, the one after the numbers, the eleventh text slot and the
// first text slot behind the variables keep what they hold.
TEST_F(ScriptRunnerTest, TheResetsStopAtTheEndsOfTheirTables) {
  plant_cstr(kScriptResetText, "--");
  plant32(script_var_operand(kScriptOperandSlots), 0x5a5a5a5au);
  plant32(script_num_arg(kScriptOperandSlots), 0x5a5a5a5au);
  plant_cstr(script_text_arg(kScriptTextArgCount), "eleventh");
  call(ResetScriptArguments);
  EXPECT_EQ(operand(kScriptOperandSlots - 1), -1);
  EXPECT_EQ(num(kScriptOperandSlots - 1), -1);
  EXPECT_EQ(text_arg(kScriptTextArgCount - 1), "--");
  EXPECT_EQ(ctx.read32(script_var_operand(kScriptOperandSlots)), 0x5a5a5a5au);
  EXPECT_EQ(ctx.read32(script_num_arg(kScriptOperandSlots)), 0x5a5a5a5au);
  EXPECT_EQ(guest_text(script_text_arg(kScriptTextArgCount)), "eleventh");

  plant_cstr(script_text_arg(0), "first");
  call(ResetScriptVariables);
  EXPECT_EQ(variable(kScriptVariableCount - 1), -1);
  EXPECT_EQ(guest_text(script_text_arg(0)), "first");
}

// A statement class whose handler is no place of the runner stops the run.
TEST_F(ScriptRunnerTest, AStatementClassLeadingNowhereStops) {
  plant8(kScriptStatementClasses + ('$' - '#'), 8);
  plant32(kScriptStatementHandlers + 4 * 8, 0x43f911u);
  EXPECT_FATAL(run("$ a 1; :end"), "jumped to 0x0043f911");
}

TEST_F(ScriptRunnerTest, ConditionsCombineInTextOrderWithoutPrecedence) {
  set_event(0, 1);
  set_event(1, 2);
  // P false | Q true: 1; & R false: 0; else: 1; else again: 0; always: 1.
  EXPECT_EQ(run(">EvIs _A 5; |EvIs _B 2; p 1; &EvIs _A 7; q 2; ^ r 3; ^ s 4; * t 5; :end"), 1);
  EXPECT_EQ(commands, (std::vector<std::string>{"p 1", "r 3", "t 5"}));
  // The flag holds across lines and labels.
  EXPECT_EQ(run(">EvIs _A 9;\r\n:label\r\na 1;\r\n*\r\nb 2; :end"), 1);
  EXPECT_EQ(commands, (std::vector<std::string>{"b 2"}));
}

TEST_F(ScriptRunnerTest, AFalseFlagStillReadsEveryStatement) {
  // An unknown command under a false flag does not stop the run...
  EXPECT_EQ(run(">EvIs _A 9; fail 1; :end"), 1);
  EXPECT_TRUE(commands.empty());
  // ...but its list is still read: the arguments are overwritten, and a bad
  // list fails the run.
  EXPECT_EQ(run(">EvIs _A 9; x 42 name; * y; :end"), 1);
  EXPECT_EQ(commands, (std::vector<std::string>{"y -1"}));
  EXPECT_EQ(run(">EvIs _A 9; x 42 name; :end"), 1);
  EXPECT_EQ(num(0), 42);
  EXPECT_EQ(text_arg(0), "name");
  EXPECT_EQ(run(">EvIs _A 9; x _a; :end"), 0);
}

TEST_F(ScriptRunnerTest, CommandsSeeEventVariablesSetBeforeTheRun) {
  EXPECT_EQ(call(SetScriptEventVar, uint32_t{'A'}, 3), 1);
  EXPECT_EQ(call(SetScriptEventVar, uint32_t{'['}, 77), 1);
  EXPECT_EQ(ctx.read_i32(script_event_var(26)), 77);
  for (uint32_t bad : {uint32_t{'@'}, uint32_t{'\\'}, uint32_t{'a'}}) EXPECT_EQ(call(SetScriptEventVar, bad, 9), 0);
  EXPECT_EQ(ctx.read_i32(script_event_var(26)), 77);
  EXPECT_EQ(ctx.read_i32(script_event_var(27)), 0);  // nothing past the 27 words
  // Only the low byte of the letter counts.
  EXPECT_EQ(call(SetScriptEventVar, 0x100u + 'B', 8), 1);
  EXPECT_EQ(ctx.read_i32(script_event_var(1)), 8);

  EXPECT_EQ(run(">EvIs _A 3; a 1; set 6; >EvIs _B 6; b 2; :end"), 1);
  EXPECT_EQ(commands, (std::vector<std::string>{"a 1", "set 6", "b 2"}));
}

}  // namespace
}  // namespace game::exe::test
