// Menu scripts: a script file of menu commands ("area", "item", "recolour",
// "label", each with numbers) run by RunMenuScript, with the script module
// (not the menu kit's) stood in for as the menu kit's tests do, and the
// items drawn. Whatever the numbers, the commands change only the menu area
// and the item table, and the script's block is given back.
#include <sstream>

#include "exe/common/shared_texts.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/markup.h"
#include "exe/display/menu_kit.h"
#include "exe/display/text_windows.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"
#include "fuzz_target.h"
#include "shell/shell_test.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;
using namespace game::exe::test;

constexpr uint32_t kBankTexts = 0x08030000u;
constexpr uint32_t kScriptBlockName = 0x08003000u;
constexpr uint32_t kColourBodies[8] = {0x43e6a0, 0x43e6a6, 0x43e6ac, 0x43e6b2,
                                       0x43e6b8, 0x43e6be, 0x43e6c0, 0x43e6c2};
constexpr uint32_t kBefore = kMenuArea - 64;  // the area (four words) and the items follow
constexpr uint32_t kAfter = kMenuItemTable + kMenuItemSize * kMenuItemCount;  // the markup sections
constexpr uint8_t kUntouched = 0xEE;

struct Menu : ShellTest {
  Menu() {
    for (uint32_t i = 0; i < 8; ++i) plant32(kMenuColourTable + 4 * i, kColourBodies[i]);
    plant_cstr(texts::kEmptyText, "");
    plant_cstr(kScriptBlockName, "script");
    // A scrambled script's key, as the start finds it in the loader's code.
    script_image_data().text_key = 0x2d;
    plant_dwords(kMenuFonts, {11, 12, 13, 14, 15});
    stand_in(GetBankText, [this](GuestContext&, int32_t n) {
      const uint32_t at = kBankTexts + 64 * static_cast<uint32_t>(n & 0xFF);
      plant_cstr(at, "text " + std::to_string(n));
      return at;
    });
    stand_in(LoadScriptFile, [](GuestContext& c, uint32_t block_out, uint32_t path) {
      return load_script_file_whole(c, block_out, path, kScriptBlockName);
    });
    stand_in(RunScript,
             [this](GuestContext& c, int32_t block) { return run_lines(c, guest_text(GetMemBlockPtr(c, block))); });
    stand_in(FreeScriptBlock, [](GuestContext& c, int32_t block) { return FreeMemBlock(c, block); });
    fake(InitTextWindows.address);
    fake(ResetTextWindowFocus.address);
    fake(HideMarkupSections.address).returns(1);
    stand_in(OpenTextWindowFromDescriptor, [](GuestContext&, int32_t, uint32_t) { return 1; });
    stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    stand_in(DrawFontText, [](GuestContext&, int32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                              uint32_t, uint32_t, int32_t) { return 1; });
  }
  void TestBody() override {}

  static int32_t run_lines(GuestContext& c, const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string command;
      words >> command;
      std::vector<int32_t> n;
      for (int32_t v; n.size() < 11 && words >> v;) n.push_back(v);
      n.resize(11, 0);
      auto u = [&](size_t i) { return static_cast<uint32_t>(n[i]); };
      if (command == "area") SetMenuArea(c, n[0], n[1], n[2], n[3]);
      if (command == "item")
        DefineMenuItemFromScript(c, n[0], n[1], n[2], n[3], n[4], u(5), u(6), u(7), u(8), u(9), n[10]);
      if (command == "recolour") RecolourMenuItem(c, n[0], u(1), u(2), u(3), u(4));
      if (command == "label") SetGreenLabelWindow(c, n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
      if (command == "fail") return 0;
    }
    return 1;
  }

  void run(std::string_view file) {
    forget_fake_calls();
    write_file("menu.txt", std::string(file));
    guest_fill(ctx, kBefore, kUntouched, 64);
    guest_fill(ctx, kAfter, kUntouched, 64);
    // A script that fails keeps its block, as the game's menus expect.
    if (call(RunMenuScript, plant_cstr(kText, "menu.txt")) == 0 && blocks_in_use() == 1)
      FreeMemBlock(ctx, ctx.read_i32(kMenuScriptBlock));
    call(DrawMenuItems);
    for (uint32_t i = 0; i < 64; ++i) {
      FUZZ_CHECK(ctx.read8(kBefore + i) == kUntouched);
      FUZZ_CHECK(ctx.read8(kAfter + i) == kUntouched);
    }
    FUZZ_CHECK(blocks_in_use() == 0);
  }
};

}  // namespace

std::vector<std::string> seeds() {
  return {"area 40 30 600 400\nitem 0 2 5 10 20 0 1 2 3 4 1\nitem 7 3 6 10 60 0 6 7 0 9 0\n"
          "label 2 1 8 100 200 50 12\n",
          "item 29 4 1 0 0 0 8 8 8 8 2\nitem 30 0 0 0 0 0 0 0 0 0 0\nitem -1 0 0 0 0 0 0 0 0 0 0\nrecolour 29 9 0 1 2\n"
          "recolour 3 1 1 1 1\nitem 29 0 0 0 0 0 0 0 0 0 0\nfail\nitem 1 1 1 1 1 1 1 1 1 1 1\n"};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static recomp::fuzz::Menu menu;  // one guest for the whole run: each script clears the items first
  menu.run(recomp::fuzz::as_text(data, size));
  return 0;
}
