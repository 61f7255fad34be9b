// The pictures of the emulated display: the DirectDraw picture handed to
// presentation, DrawDibDraw's video frames and the screenshots.
#include "display_test.h"
#include "script/screen_capture.h"

namespace {
using namespace recomp;
using namespace recomp::display_test;
using ::testing::ElementsAre;

// Guest address of the bitmap header, with any colour table and packed rows behind it. The largest
// bitmap here takes 40 + 1024 + 600,000 bytes and ends at 0x00692BE8, below the separate bits one
// test puts at 0x00700000.
constexpr uint32_t kHeader = 0x00600000u;

class PictureTest : public DisplayTest {
 protected:
  // A BITMAPINFOHEADER of 40 bytes.
  void plant_header(int32_t width, int32_t height, uint16_t bits, uint32_t colours_used = 0) {
    // Clearing all 40 bytes first leaves the compression field at 0, which means uncompressed
    // rows, and wipes what an earlier header in the same test left.
    for (uint32_t i = 0; i < 40; i += 4) plant32(kHeader + i, 0);
    plant32(kHeader, 40);
    plant32(kHeader + 4, static_cast<uint32_t>(width));
    // A negative height survives the cast as two's complement: -2 is stored as 0xFFFFFFFE and
    // marks a bitmap whose first stored row is the top one.
    plant32(kHeader + 8, static_cast<uint32_t>(height));
    plant16(kHeader + 12, 1);
    plant16(kHeader + 14, bits);
    // Zero stands for the full table of the bit depth, so an 8-bit bitmap then has 256 entries and
    // its rows start 1024 bytes after the header.
    plant32(kHeader + 32, colours_used);
  }
  // DrawDibDraw as the game calls it, through msvfw32.dll's import slot.
  uint32_t draw_dib_draw(uint32_t bits) {
    // The target position (10, 20), the target size and the 320 x 200 source size stay the same
    // for all bitmaps. The tests still expect each one unscaled from pixel (0, 0) on, so these
    // arguments must not affect the frame. Null `bits` means that the rows follow the colour
    // table.
    return stdcall(msvfw32_resolve("DrawDibDraw"), "DrawDibDraw", 0x104u, 0x22u, 10u, 20u, 640u, 480u, kHeader, bits,
                   0u, 0u, 320u, 200u, 0u);
  }
  // The frame is 640 pixels wide whatever the bitmap's size. It must exist already, so call this
  // only after an accepted draw.
  uint16_t frame_pixel(uint32_t x, uint32_t y) { return (*host().ddraw->video_frame)[y * 640 + x]; }
  std::vector<uint8_t> rgb(const RgbPicture& p, uint32_t x, uint32_t y) {
    // Three bytes a pixel in the order red, green, blue, with no padding between rows.
    const size_t at = (size_t{y} * static_cast<size_t>(p.width) + x) * 3;
    return {p.pixels[at], p.pixels[at + 1], p.pixels[at + 2]};
  }
};

TEST_F(PictureTest, BitmapsOfOtherFormatsAndSizesAreRefused) {
  plant_header(2, 2, 24);
  // An accepted draw comes first, so that the refused ones have a frame and a flip count they
  // could spoil. It is an ASSERT because the next line dereferences the frame.
  ASSERT_EQ(draw_dib_draw(kHeader + 0x100), 1u);
  const std::vector<uint16_t> before = *host().ddraw->video_frame;
  // The first three cases change the depth, the next three the width and the last three the
  // height. A negative width is refused, while a negative height fails only when its magnitude
  // passes 4096.
  struct Case {
    int32_t width, height;
    uint16_t bits;
  } cases[] = {{2, 2, 16},   {2, 2, 32}, {2, 2, 4},     {0, 2, 8},     {-2, 2, 8},
               {4097, 2, 8}, {2, 0, 24}, {2, 4097, 24}, {2, -4097, 24}};
  for (const Case& c : cases) {
    plant_header(c.width, c.height, c.bits);
    EXPECT_EQ(draw_dib_draw(kHeader + 0x100), 0u) << c.width << " x " << c.height << " x " << c.bits;
  }
  EXPECT_EQ(*host().ddraw->video_frame, before);
  // Still 1 from the first draw: a refused bitmap doesn't count as a picture.
  EXPECT_EQ(host().ddraw->flip_count, 1u);
  plant_header(4096, -4096, 8);  // the largest accepted
  EXPECT_EQ(draw_dib_draw(kHeader + 0x100), 1u);
}

TEST_F(PictureTest, BottomUpEightBitBitmapFillsTheTopLeftCorner) {
  // 16 colours in the table; the rows follow it.
  plant_header(320, 200, 8, 16);
  // Entries are dwords of the form 0x00RRGGBB. Blue rises by 8, one step of a 5-bit channel, so
  // all 16 entries stay distinct in 565 and a wrong index shows.
  for (uint32_t i = 0; i < 16; ++i) plant32(kHeader + 40 + 4 * i, (i * 16) << 16 | (255 - i) << 8 | i * 8);
  const uint32_t rows = kHeader + 40 + 16 * 4;
  // A width of 320 is a multiple of 4, so the 8-bit rows need no padding.
  for (uint32_t r = 0; r < 200; ++r)
    for (uint32_t x = 0; x < 320; ++x) plant8(rows + r * 320 + x, static_cast<uint8_t>((r + x) % 16));
  EXPECT_EQ(draw_dib_draw(0), 1u);
  const auto colour = [](uint32_t i) {
    return narrow_565(static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 8));
  };
  // A positive height stores the bottom row first. Screen row 0 is therefore stored row 199, whose
  // first pixel has index 199 % 16 = 7, and screen row 199 is stored row 0.
  EXPECT_EQ(frame_pixel(0, 0), colour(199 % 16));  // the stored last row at the top
  EXPECT_EQ(frame_pixel(5, 0), colour((199 + 5) % 16));
  EXPECT_EQ(frame_pixel(319, 199), colour(319 % 16));
  // Pixels right of and below the bitmap are black.
  EXPECT_EQ(frame_pixel(320, 0), 0u);
  EXPECT_EQ(frame_pixel(0, 200), 0u);
  EXPECT_EQ(frame_pixel(639, 479), 0u);
  EXPECT_EQ(host().ddraw->flip_count, 1u);
}

TEST_F(PictureTest, TopDownTwentyFourBitRowsArePaddedToDwords) {
  plant_header(3, -2, 24);
  const uint32_t bits = 0x00700000;
  // Rows of 9 bytes stored 12 apart: blue, green, red.
  plant_bytes(bits, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xEE, 0xEE, 0xEE});
  // Reading rows 9 bytes apart would start this one in the 0xEE padding and give 0xEF7D instead of
  // 0x0841 at (0, 1).
  plant_bytes(bits + 12, {8, 8, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(draw_dib_draw(bits), 1u);
  EXPECT_EQ(frame_pixel(0, 0), 0x001Fu);
  EXPECT_EQ(frame_pixel(1, 0), 0x07E0u);
  EXPECT_EQ(frame_pixel(2, 0), 0xF800u);
  EXPECT_EQ(frame_pixel(0, 1), 0x0841u);
  EXPECT_EQ(frame_pixel(2, 1), 0xFFFFu);
  EXPECT_EQ(frame_pixel(3, 0), 0u);
}

TEST_F(PictureTest, LargeBitmapsAreCutAtTheScreensEdges) {
  plant_header(1000, 600, 8, 0);  // 256 grey entries
  for (uint32_t i = 0; i < 256; ++i) plant32(kHeader + 40 + 4 * i, i * 0x010101u);
  // The 256 entries take 1024 bytes although the header's count is 0.
  const uint32_t rows = kHeader + 40 + 1024;
  for (uint32_t r = 0; r < 600; ++r)
    for (uint32_t x = 0; x < 1000; ++x) plant8(rows + r * 1000 + x, static_cast<uint8_t>(r + 3 * x));
  EXPECT_EQ(draw_dib_draw(0), 1u);
  const auto grey = [](uint32_t v) { return narrow_565(uint8_t(v), uint8_t(v), uint8_t(v)); };
  EXPECT_EQ(host().ddraw->video_frame->size(), 640u * 480u);
  // The bitmap is bottom-up, so screen row 0 is stored row 599 and screen row 479 is stored row
  // 599 - 479 = 120. The cut takes away stored rows 0 to 119 and the columns from 640 on.
  EXPECT_EQ(frame_pixel(0, 0), grey(599 % 256));
  EXPECT_EQ(frame_pixel(639, 0), grey((599 + 3 * 639) % 256));
  EXPECT_EQ(frame_pixel(639, 479), grey((120 + 3 * 639) % 256));
}

TEST_F(PictureTest, TheVideoFrameIsShownUntilTheNextFlip) {
  const uint32_t p = primary(true);
  ctx.write16(pixels(p), 0x1111);
  const ScreenSource& screen = screen_source(host());
  std::optional<ScreenPicture> shown = screen.ddraw_picture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixels, ctx.ptr(pixels(p)));  // a 16-bit primary is shown from guest memory
  EXPECT_EQ(shown->pitch, 1280u);

  plant_header(1, 1, 24);
  // Blue, green, red, then one byte that pads the 3-byte row to a dword: pure red, 0xF800 in the
  // frame.
  plant_bytes(kHeader + 0x100, {0, 0, 0xFF, 0});
  EXPECT_EQ(draw_dib_draw(kHeader + 0x100), 1u);
  // The video frame is the first picture counted; the direct write to the primary before it added
  // none.
  EXPECT_EQ(screen.ddraw_pictures(), 1u);
  ctx.write16(pixels(p), 0x2222);  // the game goes on drawing to the primary
  shown = screen.ddraw_picture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 640u);
  EXPECT_EQ(shown->height, 480u);
  EXPECT_EQ(static_cast<const uint16_t*>(shown->pixels)[0], 0xF800u);

  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  EXPECT_FALSE(host().ddraw->video_frame.has_value());
  EXPECT_EQ(screen.ddraw_pictures(), 2u);
  shown = screen.ddraw_picture();
  ASSERT_TRUE(shown);
  // The address is looked up again after the flip, so the check holds even if the flip gives the
  // primary other memory.
  EXPECT_EQ(shown->pixels, ctx.ptr(pixels(p)));
}

TEST_F(PictureTest, EightBitPrimaryWithoutAPaletteIsGrey) {
  // The mode has to come before the surface: primary() names no pixel format, so the depth can
  // only come from the mode.
  set_mode(8);
  const uint32_t p = primary(false);
  ctx.write8(pixels(p), 0x80);
  ctx.write8(pixels(p) + 639, 0xFF);
  const std::optional<ScreenPicture> shown = ddraw_screen_pixels(ctx);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->form, ScreenPicture::Form::rgb565);
  // The 8-bit rows are converted to 16 bits a pixel, hence 640 * 2 bytes. Index 0x80 becomes 16,
  // 32, 16 in 5, 6 and 5 bits, which is 0x8410.
  EXPECT_EQ(shown->pitch, 1280u);
  const auto* px = static_cast<const uint16_t*>(shown->pixels);
  EXPECT_EQ(px[0], 0x8410u);
  EXPECT_EQ(px[639], 0xFFFFu);
  EXPECT_EQ(px[640], 0u);

  const std::optional<RgbPicture> captured = capture_screen(ctx);
  ASSERT_TRUE(captured);
  EXPECT_EQ(captured->width, 640);
  EXPECT_EQ(captured->height, 480);
  // Exactly 0x80, so the capture can't have gone through 565: 16 of 31 would widen to about 131,
  // not 128.
  EXPECT_THAT(rgb(*captured, 0, 0), ElementsAre(0x80, 0x80, 0x80));
  EXPECT_THAT(rgb(*captured, 639, 0), ElementsAre(0xFF, 0xFF, 0xFF));

  // With a palette the capture takes its colours as they are.
  plant32(kEntries, 0x00030201);
  const uint32_t palette = create_palette(0);
  // Sets the single entry 0x80, the index already stored at pixel (0, 0). The planted dword reads
  // as the bytes 1, 2, 3, 0: red, green, blue and flags.
  EXPECT_EQ(method(palette, kSetEntries, 0u, 0x80u, 1u, kEntries), 0u);
  EXPECT_EQ(method(p, kSetPalette, palette), 0u);
  // In 565 these small values would all drop to 0 and the pixel would be black.
  EXPECT_THAT(rgb(*capture_screen(ctx), 0, 0), ElementsAre(1, 2, 3));
}

TEST_F(PictureTest, CapturedFiveSixFivePixelsWidenRoundingDown) {
  // There is no picture before DirectDraw exists, nor with DirectDraw but no primary surface.
  EXPECT_FALSE(capture_screen(ctx).has_value());  // nothing on screen yet
  direct_draw();
  EXPECT_FALSE(capture_screen(ctx).has_value());
  const uint32_t p = primary(false);
  ctx.write16(pixels(p), 0xFFFF);
  ctx.write16(pixels(p) + 2, 0x0020);
  ctx.write16(pixels(p) + 4, 0x0841);
  const std::optional<RgbPicture> captured = capture_screen(ctx);
  ASSERT_TRUE(captured);
  EXPECT_THAT(rgb(*captured, 0, 0), ElementsAre(255, 255, 255));
  // One step of the 6-bit green is 255 / 63, about 4.05, and gives 4. In the next pixel one step
  // of 31 and two of 63 both give 8.
  EXPECT_THAT(rgb(*captured, 1, 0), ElementsAre(0, 4, 0));
  EXPECT_THAT(rgb(*captured, 2, 0), ElementsAre(8, 8, 8));

  // A video frame comes first.
  plant_header(1, 1, 24);
  plant_bytes(kHeader + 0x100, {0xFF, 0, 0, 0});
  EXPECT_EQ(draw_dib_draw(kHeader + 0x100), 1u);
  const std::optional<RgbPicture> video = capture_screen(ctx);
  ASSERT_TRUE(video);
  EXPECT_THAT(rgb(*video, 0, 0), ElementsAre(0, 0, 255));
  // The primary still holds 0x0020 here, so the video frame replaces the whole picture and isn't
  // laid over it.
  EXPECT_THAT(rgb(*video, 1, 0), ElementsAre(0, 0, 0));
}

}  // namespace
