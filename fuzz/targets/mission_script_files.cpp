// Mission scripts: a script file loaded by LoadScriptFile (size limit and
// scramble marker), run statement by statement by RunScript and tokenized
// list by list from every statement start, with every command word taken by
// a dispatcher that does nothing. Whatever the text, the run ends, the
// argument tables and what lies around them stay in their places, every
// variable operand names one of the 28 variables or none, and the script's
// block is given back.
#include <string>
#include <vector>

#include "exe/scripts/mission_scripts.h"
#include "fuzz_target.h"
#include "scripts/script_fixture.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;
using namespace game::exe::test;

constexpr uint8_t kUntouched = 0xA5;

struct Scripts : ScriptTest {
  Scripts() {
    plant_cstr(kScriptBlockName, "script");
    // A scrambled script's key, as the start finds it in the loader's code.
    script_image_data().text_key = 0x2d;
    plant_cstr(0x4c5890u, "VarIs");
    stand_in(DispatchScriptCommand, [](GuestContext&, uint32_t, int32_t, uint32_t) { return 1; });
  }
  void TestBody() override {}

  void run(std::string_view file) {
    guest_fill(ctx, kScriptVariables - 0x100, kUntouched, 0x100);
    guest_fill(ctx, kScriptEventVars + 4 * kScriptEventVarCount, kUntouched, 0x100);
    write_file("f.scr", std::string(file));
    if (call(LoadScriptFile, kWord, plant_cstr(kText, "f.scr")) == 0) {
      FUZZ_CHECK(blocks_in_use() == 0);
      return;
    }
    const int32_t block = ctx.read_i32(kWord);
    call(RunScript, block);
    plant32(kPosition, 0);
    for (int i = 0; i < 40000 && call(TokenizeScript, block, kPosition) == 1; ++i) {
    }
    for (uint32_t i = 0; i < 0x100; ++i) {
      FUZZ_CHECK(ctx.read8(kScriptVariables - 0x100 + i) == kUntouched);
      FUZZ_CHECK(ctx.read8(kScriptEventVars + 4 * kScriptEventVarCount + i) == kUntouched);
    }
    for (int32_t k = 0; k < kScriptOperandSlots; ++k) {
      const int32_t op = ctx.read_i32(script_var_operand(k));
      FUZZ_CHECK(op >= -1 && op < kScriptVariableCount);
    }
    FUZZ_CHECK(call(FreeScriptBlock, block) == 1);
    FUZZ_CHECK(blocks_in_use() == 0);
  }
};

}  // namespace

std::vector<std::string> seeds() {
  std::string scrambled(1, '\xfe');
  for (char ch : std::string("# a script\r\nmove 1 2 \"to the hill\";\r\n:end\r\n"))
    scrambled += static_cast<char>(ch ^ 0x2d);
  return {"# a script\r\nset _\\ 4;\r\nif VarIs _\\ 4 then\r\nmove 1 2 \"to the hill\";\r\n:end\r\n",
          "x \"abc def\r\n:end\r\n", "(((((;\r\n'a' !b \v;\r\n:end\r\n", scrambled};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static recomp::fuzz::Scripts scripts;  // one guest for the whole run
  scripts.run(recomp::fuzz::as_text(data, size));
  return 0;
}
