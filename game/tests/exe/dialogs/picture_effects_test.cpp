// The builder's effect passes on small hand-drawn pictures (the flat-array
// neighbours and their margins, each pass's background re-read from the
// first pixel), the bounding box and the cutting step.
#include <string>
#include <vector>

#include "exe/dialogs/picture_tools.h"
#include "guest_test.h"

namespace game::exe::test {
namespace {

using Pixels = std::vector<uint8_t>;

// A 4 x 4 picture of zeros with the given pixels set.
Pixels picture(std::initializer_list<std::pair<int, uint8_t>> set) {
  Pixels p(16, 0);
  for (auto [i, v] : set) p[static_cast<size_t>(i)] = v;
  return p;
}

TEST(PictureEffects, PassesOnSmallPictures) {
  struct Case {
    const char* what;
    Pixels before;
    PictureEffects effects;
    Pixels after;
  };
  PictureEffects ring7;
  ring7.outline = true;
  ring7.colour1 = 7;
  PictureEffects ring7_then_8 = ring7;
  ring7_then_8.colour2 = 8;
  PictureEffects only_ring8;
  only_ring8.outline = true;
  only_ring8.colour2 = 0x108;  // the low byte is the colour
  PictureEffects corner;
  corner.corner = true;
  corner.colour1 = 5;
  corner.colour2 = 6;
  PictureEffects corner_without_colour1 = corner;
  corner_without_colour1.colour1 = 0;
  PictureEffects mask;
  mask.mask = true;
  PictureEffects relief;
  relief.relief = true;
  relief.colour1 = 2;
  relief.colour2 = 3;
  relief.colour3 = 4;
  PictureEffects relief_black = relief;
  relief_black.colour1 = 0;

  const Case cases[] = {
      // Pixel 0 (right neighbour) and pixel 2 (left test from index 2) are
      // ringed; pixel 5 = w + 1 never looks up at index 1.
      {"pixel at index 1", picture({{1, 9}}), ring7, picture({{0, 7}, {1, 9}, {2, 7}})},
      // The second pass takes ring colour 7 (now at p[0]) as its background.
      {"second pass rings the first", picture({{1, 9}}), ring7_then_8, picture({{0, 8}, {1, 9}, {2, 8}})},
      {"colour word 1 zero: only pass 2", picture({{1, 9}}), only_ring8, picture({{0, 8}, {1, 9}, {2, 8}})},
      // Pixel 11 = n - w - 1 never looks down at index 15.
      {"bottom margin", picture({{15, 9}}), ring7, picture({{14, 7}, {15, 9}})},
      // A shape on the first pixel makes that colour the background.
      {"shape at the first pixel", picture({{0, 9}}), ring7, picture({{0, 7}})},
      // Pixel 0 has two foreground neighbours (right, below); pixel 5 only
      // one counted (its upper one is beyond the margin).
      {"corner fill", picture({{1, 9}, {4, 9}}), corner, picture({{0, 6}, {1, 9}, {4, 9}})},
      {"no corner fill without colour 1", picture({{1, 9}, {4, 9}}), corner_without_colour1,
       picture({{1, 9}, {4, 9}})},
      {"mask", picture({{1, 200}, {7, 255}, {8, 1}}), mask, picture({{1, 1}, {7, 1}, {8, 1}})},
      // Rim on the six diagonal-and-side neighbours, top edge above, bottom
      // edge below.
      {"relief", picture({{5, 1}}), relief,
       picture({{0, 4}, {1, 2}, {2, 4}, {4, 4}, {5, 1}, {6, 4}, {8, 4}, {9, 3}, {10, 4}})},
      {"relief with colour 0", picture({{5, 1}}), relief_black,
       picture({{0, 4}, {1, 0}, {2, 4}, {4, 4}, {5, 1}, {6, 4}, {8, 4}, {9, 3}, {10, 4}})},
      // The last pixel: nothing past the picture's end is read or written.
      {"relief at the last pixel", picture({{15, 1}}), relief, picture({{10, 4}, {11, 2}, {12, 4}, {14, 4}, {15, 1}})},
      {"relief keeps neighbouring 1-pixels", picture({{5, 1}, {9, 1}}), relief,
       picture({{0, 4}, {1, 2}, {2, 4}, {4, 4}, {5, 1}, {6, 4}, {8, 4}, {9, 1}, {10, 4}, {12, 4}, {13, 3}, {14, 4}})},
  };
  for (const Case& c : cases) {
    Pixels p = c.before;
    ApplyPictureEffects(p, 4, c.effects);
    EXPECT_EQ(p, c.after) << c.what;
  }
}

class PictureBounds : public recomp::testkit::GuestTest {
 protected:
  static constexpr uint32_t kPixels = 0x08000000u;
  static constexpr uint32_t kOut = 0x08100000u;
  static constexpr uint32_t kParams = 0x08200000u;

  // Draws rows of characters: '.' is 0, a digit its value.
  void draw(const std::vector<std::string>& rows) {
    uint32_t at = kPixels;
    for (const std::string& row : rows)
      for (char ch : row) plant8(at++, ch == '.' ? 0 : static_cast<uint8_t>(ch - '0'));
  }
  int32_t out(int i) { return ctx.read_i32(kOut + 4 * static_cast<uint32_t>(i)); }
  int32_t bounds(uint8_t key, int32_t align, int32_t width, int32_t height, int32_t origin_x, int32_t origin_y) {
    return FindPictureBounds(ctx, kPixels, key, align, 0, 0, width, height, origin_x, origin_y, kOut, kOut + 4,
                             kOut + 8, kOut + 12, kOut + 16, kOut + 20);
  }
  void params(int32_t crop, int32_t key, int32_t font_mode = 0, int32_t descent = 0) {
    recomp::guest_fill(ctx, kParams, 0, kPictureJobParamsSize);
    plant32(kParams + kJobCrop, static_cast<uint32_t>(crop));
    plant32(kParams + kJobKeyColour, static_cast<uint32_t>(key));
    plant32(kParams + kJobOriginX, 1);
    plant32(kParams + kJobOriginY, 2);
    plant32(kParams + kJobFontMode, static_cast<uint32_t>(font_mode));
    plant32(kParams + kJobDescent, static_cast<uint32_t>(descent));
  }
};

TEST_F(PictureBounds, BoxesHotSpotsAndAlignedWidths) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    int32_t align, origin_x;
    int32_t left, top, width, height, hot_x;
  };
  const Case cases[] = {
      {"plain", {"..........", "...3.4....", "....5....."}, 0, 5, 3, 1, 3, 2, 2},
      {"width 6 aligned to 8", {"..........", ".123456...", ".........."}, 1, 1, 1, 1, 8, 1, 0},
      {"width 6 not aligned", {"..........", ".123456...", ".........."}, 0, 1, 1, 1, 6, 1, 0},
      {"width 8 stays 8", {"12345678..", "..........", ".........."}, 1, 0, 0, 0, 8, 1, 0},
      {"hot spot left of the box", {"..........", "......9...", ".........."}, 0, 2, 6, 1, 1, 1, -4},
  };
  for (const Case& c : cases) {
    draw(c.rows);
    recomp::guest_fill(ctx, kOut, 0xEE, 24);
    ASSERT_EQ(bounds(0, c.align, 10, 3, c.origin_x, 0), 1) << c.what;
    EXPECT_EQ(out(0), c.left) << c.what;
    EXPECT_EQ(out(1), c.top) << c.what;
    EXPECT_EQ(out(2), c.width) << c.what;
    EXPECT_EQ(out(3), c.height) << c.what;
    EXPECT_EQ(out(4), c.hot_x) << c.what;
    EXPECT_EQ(out(5), -c.top) << c.what;
  }

  // A search that starts outside the picture finds nothing.
  draw({"1111", "1111"});
  struct Start {
    int32_t x, y, width, height;
  };
  for (const Start& st : {Start{-1, 0, 4, 2}, Start{0, -1, 4, 2}, Start{4, 0, 4, 2}, Start{0, 2, 4, 2},
                          Start{0, 0, 0, 2}, Start{0, 0, 4, 0}}) {
    recomp::guest_fill(ctx, kOut, 0xEE, 24);
    EXPECT_EQ(FindPictureBounds(ctx, kPixels, 0, 0, st.x, st.y, st.width, st.height, 0, 0, kOut, kOut + 4, kOut + 8,
                                kOut + 12, kOut + 16, kOut + 20),
              0)
        << st.x << "," << st.y << " in " << st.width << "x" << st.height;
    EXPECT_EQ(ctx.read32(kOut), 0xEEEEEEEEu);
  }
  // The last column and row are searched.
  EXPECT_EQ(FindPictureBounds(ctx, kPixels, 0, 0, 3, 1, 4, 2, 0, 0, kOut, kOut + 4, kOut + 8, kOut + 12, kOut + 16,
                              kOut + 20),
            1);
  EXPECT_EQ(out(0), 3);
  EXPECT_EQ(out(1), 1);

  // Nothing but the key: 0, outputs untouched.
  draw({"7777", "7777"});
  recomp::guest_fill(ctx, kOut, 0xEE, 24);
  EXPECT_EQ(bounds(7, 0, 4, 2, 0, 0), 0);
  EXPECT_EQ(ctx.read32(kOut), 0xEEEEEEEEu);
}

TEST_F(PictureBounds, CuttingClearsTheKeyAndGivesEmptyPicturesAFiveByFiveFrame) {
  // Key -1 takes the first pixel (8 here); every 8 becomes 0 afterwards.
  draw({"8888", "8388", "8888"});
  params(1, -1);
  PictureCut cut = CutPicture(ctx, kPixels, 4, 3, kParams);
  EXPECT_EQ((std::vector<int32_t>{cut.left, cut.top, cut.width, cut.height, cut.hot_x, cut.hot_y}),
            (std::vector<int32_t>{1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(ctx.read8(kPixels), 0);
  EXPECT_EQ(ctx.read8(kPixels + 5), 3);

  // A picture all of the key: 5 x 5 at (0, 0), hot spot (3, 3), all 0.
  draw({"444", "444"});
  params(1, 0x104);  // the low byte is the key
  cut = CutPicture(ctx, kPixels, 3, 2, kParams);
  EXPECT_EQ((std::vector<int32_t>{cut.left, cut.top, cut.width, cut.height, cut.hot_x, cut.hot_y}),
            (std::vector<int32_t>{0, 0, 5, 5, 3, 3}));
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ctx.read8(kPixels + i), 0) << i;

  // Without the crop switch: the whole picture, nothing keyed.
  draw({"444", "444"});
  params(0x100, 4);  // only the low byte counts: off
  cut = CutPicture(ctx, kPixels, 3, 2, kParams);
  EXPECT_EQ((std::vector<int32_t>{cut.left, cut.top, cut.width, cut.height}), (std::vector<int32_t>{0, 0, 3, 2}));
  EXPECT_EQ(ctx.read8(kPixels), 4);
}

TEST_F(PictureBounds, GlyphFramesRunToTheDescentInsideThePicture) {
  // A 640 x 480 glyph picture with a mark from row 150 to row 165.
  recomp::guest_fill(ctx, kPixels, 0, 640 * 480);
  for (uint32_t row = 150; row <= 165; ++row) plant8(kPixels + row * 640 + 300, 1);
  struct Case {
    int32_t descent, height;
  };
  for (const Case& c : {Case{4, 14}, Case{400, 330}, Case{-100, 1}}) {
    params(1, 0, 1, c.descent);
    const PictureCut cut = CutPicture(ctx, kPixels, 640, 480, kParams);
    EXPECT_EQ(cut.top, 150) << c.descent;
    EXPECT_EQ(cut.height, c.height) << c.descent;
    EXPECT_EQ(cut.hot_x, 0) << c.descent;
    EXPECT_EQ(cut.hot_y, 10) << c.descent;
  }
}

}  // namespace
}  // namespace game::exe::test
