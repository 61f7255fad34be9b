// Pixel widening, picture conversion, the letterbox, the display's frame
// interval and the frame-time ring.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "video/video.h"

namespace recomp {
namespace {

TEST(Pixels, FiveSixFiveWidensRoundingDown) {
  const struct {
    uint16_t pixel;
    uint32_t want;
  } cases[] = {
      {0xFFFF, 0xFFFFFF}, {0x0000, 0x000000}, {0x0020, 0x000400},  // green 1/63 -> 4
      {0x0841, 0x080808},                                          // 1/31, 2/63, 1/31
      {0xF800, 0xFF0000}, {0x07E0, 0x00FF00}, {0x001F, 0x0000FF},
      {0x2000, 0x200000},  // red 4/31: 32.9 rounds down to 32 (bit copying would give 33)
      {0xF81F, 0xFF00FF},
  };
  for (const auto& c : cases) EXPECT_EQ(widen_565(c.pixel), c.want) << std::hex << c.pixel;
}

TEST(Pixels, PicturesOfEveryFormBecomePackedRgb) {
  std::vector<uint32_t> out;

  // 5-6-5 with a row longer than the picture: the padding is skipped.
  const uint16_t wide[2][3] = {{0xF800, 0x001F, 0xAAAA}, {0x07E0, 0xFFFF, 0xAAAA}};
  ScreenPicture p565{ScreenPicture::Form::rgb565, wide, 2, 2, 6};
  ASSERT_TRUE(convert_picture(p565, out));
  EXPECT_EQ(out, (std::vector<uint32_t>{0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF}));

  // 8-bit through a palette; without one, the grey ramp.
  const uint8_t indices[4] = {0, 1, 2, 200};
  const uint32_t palette[256] = {0xFF123456, 0x00ABCDEF, 0x00000001};
  ScreenPicture p8{ScreenPicture::Form::indexed8, indices, 4, 1, 4, palette};
  ASSERT_TRUE(convert_picture(p8, out));
  EXPECT_EQ(out, (std::vector<uint32_t>{0x123456, 0xABCDEF, 0x000001, 0x000000}));
  p8.palette = nullptr;
  ASSERT_TRUE(convert_picture(p8, out));
  EXPECT_EQ(out, (std::vector<uint32_t>{0x000000, 0x010101, 0x020202, 0xC8C8C8}));

  // 32-bit: the top byte is no colour.
  const uint32_t frame[2] = {0xFF102030, 0x00405060};
  ScreenPicture p32{ScreenPicture::Form::xrgb8888, frame, 2, 1, 8};
  ASSERT_TRUE(convert_picture(p32, out));
  EXPECT_EQ(out, (std::vector<uint32_t>{0x102030, 0x405060}));

  // A texture or a picture without pixels gives nothing.
  EXPECT_FALSE(convert_picture(ScreenPicture{ScreenPicture::Form::texture}, out));
  EXPECT_FALSE(convert_picture(ScreenPicture{ScreenPicture::Form::rgb565, nullptr}, out));
}

TEST(Letterbox, LargestCentredFourByThree) {
  const struct {
    int32_t w, h;
    LetterboxRect want;
  } cases[] = {
      {1280, 960, {0, 0, 1280, 960}},  {1920, 1080, {240, 0, 1440, 1080}}, {800, 1000, {0, 200, 800, 600}},
      {1, 1, {0, 0, 1, 0}},            {0, 0, {0, 0, 1, 0}},               {641, 480, {0, 0, 640, 480}},
      {2'000'000'000, 1'500'000'000, {0, 0, 2'000'000'000, 1'500'000'000}},
  };
  for (const auto& c : cases) {
    const LetterboxRect r = letterbox_rect(c.w, c.h, 640, 480);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.width, c.want.width) << c.w << "x" << c.h;
    EXPECT_EQ(r.height, c.want.height) << c.w << "x" << c.h;
  }
}

TEST(DisplayInterval, FromTheRefreshRateWithAFloorOf24Hz) {
  EXPECT_EQ(frame_interval_for_rate(0), 16'667'000u);
  EXPECT_EQ(frame_interval_for_rate(23.9f), 16'667'000u);
  EXPECT_NEAR(static_cast<double>(frame_interval_for_rate(144)), 6'944'444, 2);
  EXPECT_NEAR(static_cast<double>(frame_interval_for_rate(60)), 16'666'667, 2);
  EXPECT_NEAR(static_cast<double>(frame_interval_for_rate(24)), 41'666'667, 5);
  // Without a window the default holds.
  EXPECT_EQ(display_frame_interval(VideoState{}), 16'667'000u);
}

TEST(FrameTimes, KeepsTheLast120OldestFirst) {
  FrameTimes t;
  for (int i = 0; i < 125; ++i) t.add(static_cast<float>(i));
  ASSERT_EQ(t.size(), 120u);
  EXPECT_EQ(t[0], 5.0f);
  EXPECT_EQ(t[119], 124.0f);
}

}  // namespace
}  // namespace recomp
