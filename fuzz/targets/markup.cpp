// Marked-up page files: the first two bytes are the entry's keys, the rest
// the file. The page is parsed, its entry looked up, its title copied and
// the page drawn with and without limits through stand-ins of the font
// routines. The title and every glyph drawn come from the loaded text, the
// line starts stay inside it, and the text's block is given back.
#include "exe/display/fonts.h"
#include "exe/display/glyph_map.h"
#include "exe/display/markup.h"
#include "exe/display/menu_kit.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/process.h"
#include "exe/shell/sound.h"
#include "fuzz_target.h"
#include "shell/shell_test.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;
using namespace game::exe::test;

constexpr uint32_t kTemplate = 0x08030000u;
constexpr uint32_t kPixels = 0x08200000u;
constexpr uint32_t kTitle = 0x08040000u;
constexpr uint32_t kKnownDoubleByte = 0x8A41;

struct Markup : ShellTest {
  Markup() {
    plant_cstr(kLanguageName, "english");
    plant_cstr(kDoubleByteLanguageName, "nihongo");
    plant_cstr(kMarkupBlockName, "markup");
    // A scrambled page's key, as the start finds it in the loader's code.
    markup_image_data().text_key = 0x5a;
    plant32(kMenuAreaX, 100);
    plant32(kMenuAreaY, 50);
    plant32(kMenuBackgroundWidth, 640);
    plant32(kMenuSounds + 8, 7);
    stand_in(GetFont, [](GuestContext&, int32_t n) { return n == 0 || n == 1 ? 3 + n : -1; });
    stand_in(GetGlyphWidth, [](GuestContext&, int32_t, uint32_t c) { return (c & 0xFF) < 32 ? 0 : 10; });
    stand_in(GetFontLineHeight, [](GuestContext&, int32_t) { return 12; });
    stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    stand_in(DrawGlyph, [this](GuestContext& c, uint32_t pen, int32_t, int32_t, uint32_t ch, uint32_t, uint32_t,
                               uint32_t, uint32_t) {
      drawn += static_cast<char>(ch);
      c.write32(pen, c.read32(pen) + 10);
    });
    stand_in(DrawDoubleByteGlyph, [](GuestContext& c, uint32_t pen, int32_t, int32_t, uint32_t, uint32_t) {
      c.write32(pen, c.read32(pen) + 12);
      return 12;
    });
    stand_in(MapDoubleByteGlyph, [](GuestContext& c, uint32_t code, uint32_t out) {
      if ((code & 0xFFFF) != kKnownDoubleByte) return 0;
      c.write32(out, 0x4d2000u);
      return 1;
    });
    stand_in(PlaySoundSlot, [](GuestContext&, int32_t, uint32_t) { return 1; });
    plant32(kTemplate + kMarkupX, 10);
    plant32(kTemplate + kMarkupY, 20);
    plant32(kTemplate + kMarkupWidth, 58);
    plant32(kTemplate + kMarkupHeight, 400);
    plant32(kTemplate + kMarkupFont, 3);
    plant_cstr(kTemplate + kMarkupFileName, "page.txt");
    plant32(kTemplate + kMarkupIndent, 20);
  }
  void TestBody() override {}

  void run(uint8_t key1, uint8_t key2, std::string_view file) {
    write_file("page.txt", std::string(file));
    if (call(ParseMarkupFile, 0, kTemplate, kWord, uint32_t{key1}, uint32_t{key2}) == 0) {
      FUZZ_CHECK(blocks_in_use() == 0);
      return;
    }
    const int32_t block = ctx.read_i32(markup_section(0) + kMarkupBlock);
    const std::string text = guest_bytes(ctx.read32(memory_block_entry(block) + kBlockData),
                                         ctx.read32(memory_block_entry(block) + kBlockBytes));
    const uint32_t lines = ctx.read32(markup_section(0) + kMarkupLineCount);
    FUZZ_CHECK(lines <= kMarkupLineStartCount);

    if (call(CopyMarkupEntryTitle, 0, uint32_t{key1}, uint32_t{key2}, kTitle) == 1)
      FUZZ_CHECK(text.find(guest_text(kTitle)) != std::string::npos);
    for (int32_t limit : {-1, 1, 2, 7}) {
      drawn.clear();
      call(DrawMarkupPage, 0, kPixels, 1280, limit, limit == -1 ? -1 : limit + 1, limit);
      for (char c : drawn) FUZZ_CHECK(text.find(c) != std::string::npos);
    }
    FUZZ_CHECK(call(FreeEventPages, 0) == 1);
    FUZZ_CHECK(blocks_in_use() == 0);
  }

  std::string drawn;
};

}  // namespace

std::vector<std::string> seeds() {
  return {"##ab cd efg hi@next line{*", "A1{:A1 First title@text {#1red{#0 and {\xA7" "1font{*\r\n{:B2 no end",
          "B2{:A1 x@y{:B2", "##" + std::string(150, 'w') + " #tab\x8A\x41 two", "C3\xFE" "scrambled"};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static recomp::fuzz::Markup markup;  // one guest for the whole run: each input frees what it took
  markup.run(data[0], data[1], recomp::fuzz::as_text(data + 2, size - 2));
  return 0;
}
