// Loading the order panel's and the in-game panel's pictures: the files in
// order, the first failure ending the load, and the words set afterwards.
#include <string>

#include "controls_fixture.h"
#include "exe/display/bitmaps.h"
#include "exe/display/palette.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"

namespace game::exe::test {
namespace {

class Loading : public InGameControlsTest {
 protected:
  Loading() {
    // Adding the directory to the name lets a log entry show both: the buttons file is expected as
    // its name plus 4.
    stand_in(BuildDataPath, [](recomp::GuestContext&, uint32_t directory, uint32_t name) { return name + directory; });
    stand_in(ReadFileToBlock, [this](recomp::GuestContext& c, uint32_t path, uint32_t block) {
      // The entry and the block number are written before the countdown is tested, so a failing
      // read is logged and uses up a number too.
      log.push_back("read " + std::to_string(path));
      c.write32(block, next_block++);
      return --files_left >= 0 ? 1 : 0;
    });
    stand_in(LoadBitmapPalette, [this](recomp::GuestContext&, uint32_t path, uint32_t palette, int32_t first,
                                       int32_t last) {
      log.push_back("palette " + std::to_string(path) + " " + std::to_string(palette) + " " + std::to_string(first) +
                    ".." + std::to_string(last));
      // With files_left at 1 the first file step leaves 0 and succeeds, and the second leaves -1
      // and fails.
      return --files_left >= 0 ? 1 : 0;
    });
    stand_in(IsRgb565, [](recomp::GuestContext&) { return 1; });
    stand_in(BuildPalette16, [this](recomp::GuestContext& c, uint32_t palette, uint32_t out, int32_t format) {
      log.push_back("table " + std::to_string(palette) + " " + std::to_string(format));
      // Building a table takes a block number but does not touch files_left, so it cannot be the
      // step that fails.
      c.write32(out, next_block++);
      return 1;
    });
  }
  int32_t files_left = 100;
  uint32_t next_block = 20;
};

TEST_F(Loading, OrderPanel) {
  files_left = 1;
  // A marker value that a successful load would replace with -1.
  set_word(selection::kCurrentFrame, 5);
  EXPECT_EQ(call(LoadOrderGraphics, 60, 34, 520, 340, 1, kOffscreen, 1280, 0, 9, 10, 11, 12), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"read " + std::to_string(kOrderButtonsFile + 4),
                                           "palette " + std::to_string(kOrderPaletteFile) + " " +
                                               std::to_string(selection::kPalette) + " 0..255"}));
  EXPECT_EQ(word(selection::kCurrentFrame), 5) << "a failed load sets no words";

  files_left = 2;
  // A live selection and a nonzero handle class are planted so that their reset by the load can be
  // seen.
  select(4, 1, 1);
  plant8(selection::kHandleClass, 2);
  EXPECT_EQ(call(LoadOrderGraphics, 61, 35, 521, 341, 1, kOffscreen, 1280, 3, 9, 10, 11, 12), 1);
  // Every argument in its own word.
  const std::pair<uint32_t, int32_t> words[] = {
      {selection::kViewLeft, 61},  {selection::kViewTop, 35},          {selection::kViewWidth, 521},
      {selection::kViewHeight, 341}, {selection::kPanelDrawing, 1},    {selection::kPitch, 1280},
      {selection::kFont, 3},       {selection::kStripBlock, 9},        {selection::kHighlightSound, 10},
      {selection::kOrderSound, 11}, {selection::kFrameSound, 12}};
  for (const auto& [w, value] : words) EXPECT_EQ(word(w), value) << std::hex << w;
  EXPECT_EQ(selected(), 0xffff);
  EXPECT_EQ(ctx.read16(selection::kNextId), 0xffff);
  for (uint32_t w : {selection::kTargetX, selection::kSelectedY, selection::kCurrentFrame, selection::kLitFrame}) {
    EXPECT_EQ(word(w), -1);
  }
  EXPECT_EQ(ctx.read8(selection::kHandleClass), 0);
  EXPECT_EQ(ctx.read32(selection::kPixels), kOffscreen);
  EXPECT_EQ(word(selection::kStripBlock), 9);
  EXPECT_EQ(word(selection::kFrameSound), 12);
  EXPECT_EQ(word(selection::kPanelDrawing), 1);
  // The failed load used block 20, the second load's read took 21, and its colour table got 22.
  EXPECT_EQ(word(selection::kColoursBlock), 22);
}

TEST_F(Loading, GamePanel) {
  // Three file steps succeed and the fourth fails. The five log entries are those four steps and
  // one table, and with files_left at 4 the same load returns 1.
  files_left = 3;
  EXPECT_EQ(call(LoadGamePanelGraphics, 1, 2, 3, 4, kOffscreen, 1280, 7, 8, 9), 0);
  EXPECT_EQ(log.size(), 5u) << "two files, the table, then the overview picture fails";
  // Offset 12 is the fourth 32-bit word, holding the fourth argument. Unlike the order panel's
  // words, it is set although the load failed.
  EXPECT_EQ(word(game_panel::kLoadWords + 12), 4) << "the four words are kept first";
  log.clear();
  files_left = 4;
  set_word(view::kCameraDragged, 1);
  EXPECT_EQ(call(LoadGamePanelGraphics, 1, 2, 3, 4, kOffscreen, 1280, 7, 8, 9), 1);
  EXPECT_EQ(log.back(), "table " + std::to_string(game_panel::kOverviewPalette) + " 1");
  EXPECT_EQ(word(game_panel::kCompassPoints + 8 * 3), 571);
  EXPECT_EQ(word(game_panel::kLastFocused), 0xffff);
  EXPECT_EQ(word(view::kCameraDragged), 0);
  EXPECT_EQ(word(game_panel::kHoverFrame), -1);
  EXPECT_EQ(word(game_panel::kViewSound), 9);
}

}  // namespace
}  // namespace game::exe::test
