// Hostile script files through the loader, the runner and the tokenizer: no
// input may read or write past its block or the argument tables, and every
// run ends.
#include <string>
#include <vector>

#include "exe/scripts/mission_scripts.h"
#include "scripts/script_fixture.h"

namespace game::exe::test {
namespace {

class ScriptHostileTest : public ScriptTest {
 protected:
  ~ScriptHostileTest() override { script_image_data() = {}; }
  ScriptHostileTest() {
    // The scrambled files' key, as the start finds it in the loader's code.
    script_image_data().text_key = 0x2d;
    plant_cstr(kScriptBlockName, "script");
    plant_cstr(0x4c5890u, "VarIs");
    // Every command word is accepted and does nothing.
    stand_in(DispatchScriptCommand, [this](GuestContext&, uint32_t word, int32_t, uint32_t) {
      words.push_back(guest_text(word));
      return 1;
    });
  }

  // Loads `bytes` as a script file and runs it; the run's result, or -1 when
  // the file was refused. The argument tables and what lies around them are
  // checked to stay in their places.
  int32_t load_and_run(const std::string& bytes) {
    words.clear();
    guest_fill(ctx, kScriptVariables - 0x100, 0xa5, 0x100);
    guest_fill(ctx, kScriptEventVars + 4 * kScriptEventVarCount, 0xa5, 0x100);
    write_file("h.scr", bytes);
    plant_cstr(kText, "h.scr");
    if (call(LoadScriptFile, kWord, kText) == 0) return -1;
    const int32_t block = ctx.read_i32(kWord);
    const int32_t result = call(RunScript, block);
    // Tokenize the whole text list by list as well, from every statement start.
    plant32(kPosition, 0);
    for (int i = 0; i < 40000 && call(TokenizeScript, block, kPosition) == 1; ++i) {
    }
    EXPECT_EQ(guest_bytes(kScriptVariables - 0x100, 0x100), std::string(0x100, '\xa5'));
    EXPECT_EQ(guest_bytes(kScriptEventVars + 4 * kScriptEventVarCount, 0x100), std::string(0x100, '\xa5'));
    for (int32_t k = 0; k < kScriptOperandSlots; ++k) {
      const int32_t op = operand(k);
      EXPECT_TRUE(op >= -1 && op < kScriptVariableCount) << op;
    }
    EXPECT_EQ(call(FreeScriptBlock, block), 1);
    return result;
  }

  std::vector<std::string> words;
};

TEST_F(ScriptHostileTest, HostileScriptsEndWithoutHarm) {
  std::string many_numbers, many_texts, many_operands;
  for (int i = 0; i < 500; ++i) many_numbers += "1 ";
  for (int i = 0; i < 500; ++i) many_texts += "t ";
  for (int i = 0; i < 500; ++i) many_operands += "_\\ ";
  const std::string overlong(5000, 'w');
  struct Case {
    std::string name, bytes;
    int32_t result;
  } cases[] = {
      {"empty", "", 0},
      {"marker only", "\xfe", 0},
      {"overlong word", overlong + ";\r\n:end\r\n", 0},
      {"overlong quoted text", "x \"" + overlong + "\";\r\n:end\r\n", 0},
      {"unterminated text", "x \"abc def\r\n:end\r\n", 0},
      {"missing operands", ">VarIs ; x _ ;\r\n:end\r\n", 0},
      {"bad letters", "x _a _@ _] ;\r\n:end\r\n", 0},
      {"too many numbers", "x " + many_numbers + ";\r\n:end\r\n", 0},
      {"too many texts", "x " + many_texts + ";\r\n:end\r\n", 0},
      {"too many operands", "x " + many_operands + ";\r\n:end\r\n", 0},
      {"no list end", "x 1 2 3", 0},
      {"semicolons only", ";;;;;;", 0},
      {"control bytes", std::string("x \x00\x01\x02\x0b\x1f;\r\n", 9), 0},
      {"high bytes", "\x80\xff\xfe\x90 1;\r\n:end\r\n", 1},
      {"end without line end", "x 1;\r\n:end", 0},
      {"lone carriage returns", "x 1;\r:end\r", 1},
      {"comment to the end", "x 1;\r\n# no end", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_and_run(c.bytes), c.result);
  }
}

TEST_F(ScriptHostileTest, SizeLimitAndScrambledFiles) {
  std::string at_limit = "x 1;\r\n:end\r\n";
  at_limit.resize(29999, ' ');
  EXPECT_EQ(load_and_run(at_limit), 1);
  EXPECT_EQ(words, std::vector<std::string>{"x"});
  EXPECT_EQ(load_and_run(at_limit + " "), -1);
  EXPECT_EQ(load_and_run(std::string(200000, 'x')), -1);

  // Scrambled: a marker and a text under a key; and a marker before junk.
  std::string scrambled(1, '\xfe');
  for (char ch : std::string("# a script\r\nmove 1 2 \"to the hill\";\r\n:end\r\n"))
    scrambled += static_cast<char>(ch ^ 0x2d);
  EXPECT_EQ(load_and_run(scrambled), 1);
  EXPECT_EQ(words, std::vector<std::string>{"move"});
  std::string junk(1, '\xfe');
  for (int i = 0; i < 3000; ++i) junk += static_cast<char>((i * 37 + 11) & 0xff);
  load_and_run(junk);
  std::string full(1, '\xfe');
  full.resize(29999, '\x13');
  load_and_run(full);
}

}  // namespace
}  // namespace game::exe::test
