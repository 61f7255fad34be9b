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

// LoadScriptFile's descrambling step: UnscrambleBuffer (text, 1, key, &length).
recomp::PeImage loader(uint32_t key, bool descrambles = true) {
  return descrambling_loader(LoadScriptFile.address, UnscrambleBuffer.address, key, descrambles);
}

TEST(ScriptImageRows, TheTextKeyIsTheThirdArgumentOfTheDescramblersCall) {
  EXPECT_EQ(find(loader(0x5a), "scripts.text_key"), 0x5au);
  EXPECT_EQ(find(loader(0x1d7), "scripts.text_key"), 0x1d7u);
  EXPECT_EQ(find(loader(0), "scripts.text_key"), 0u);
  EXPECT_EQ(find(loader(0x5a, false), "scripts.text_key"), std::nullopt);
}

}  // namespace
}  // namespace game::exe
