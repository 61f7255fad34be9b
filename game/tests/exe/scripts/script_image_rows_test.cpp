// The script loader's row of the executable's image data, tried on small
// executables assembled here: the key is the third argument of the loader's
// one call of the descrambler, and nothing else it pushes.
#include <gtest/gtest.h>

#include <optional>

#include "common/image_rows_fixture.h"
#include "exe/display/bitmaps.h"
#include "exe/scripts/mission_scripts.h"

namespace game::exe {
namespace {

using namespace image_rows_test;

// LoadScriptFile's descrambling step: UnscrambleBuffer (text, 1, key,
// &length), after a call of another routine with arguments of its own.
recomp::PeImage loader(uint32_t key, bool descrambles = true) {
  Image image;
  Asm a = image.code(LoadScriptFile.address);
  a.push(0x11), a.push(0x22), a.push(0x33);
  a.call(kHelpers);
  a.raw({0x83, 0xC4, 0x0C});
  if (descrambles) {
    a.push(0x0012fe00);  // the length's address
    a.push(key);
    a.push8(1);
    a.push(0x0012fe40);  // the text
    a.call(UnscrambleBuffer.address);
    a.raw({0x83, 0xC4, 0x10});
  }
  a.ret();
  image.code(kHelpers).ret();
  image.code(UnscrambleBuffer.address).ret();
  return image.build();
}

TEST(ScriptImageRows, TheTextKeyIsTheThirdArgumentOfTheDescramblersCall) {
  EXPECT_EQ(find(loader(0x5a), "scripts.text_key"), 0x5au);
  EXPECT_EQ(find(loader(0x1d7), "scripts.text_key"), 0x1d7u);
  EXPECT_EQ(find(loader(0x5a, false), "scripts.text_key"), std::nullopt);
}

}  // namespace
}  // namespace game::exe
