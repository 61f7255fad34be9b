// Presentation: flips and blits of the DirectDraw modes against the emulated
// DirectDraw, the GDI copy, the Glide frame count, the screen palette and the
// display's answer to activation.
#include "exe/display/presentation.h"

#include <tuple>

#include "display/display_fixture.h"
#include "exe/common/window_messages.h"

namespace game::exe::test {
namespace {

using BltSig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using FlipSig = uint32_t(uint32_t, uint32_t, uint32_t);
using SetPaletteSig = uint32_t(uint32_t, uint32_t);
using CreatePaletteSig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using ReleaseSig = uint32_t(uint32_t);

constexpr uint32_t kPresentPalette = 0x08001000u;
constexpr uint32_t kRedrawStub = 0x0E000600u;

class PresentationTest : public DisplayFixture {
 protected:
  PresentationTest() {
    stand_in(CreateGdiPalette, [this](GuestContext&, uint32_t palette) {
      gdi.push_back("create " + std::to_string(palette));
      return 1u;
    });
    stand_in(RealizeGdiPalette, [this](GuestContext&, uint32_t dc) {
      gdi.push_back("realize " + std::to_string(dc));
      return 1u;
    });
    stand_in(SetDibColours, [this](GuestContext&, int32_t slot, int32_t first, int32_t last) {
      gdi.push_back("colours " + std::to_string(slot) + " " + std::to_string(first) + " " + std::to_string(last));
      return 1u;
    });
    realize_palette.does(
        [this](GuestContext& c) { gdi.push_back("RealizePalette " + std::to_string(c.read32(c.esp + 4))); });
  }

  struct Blit {
    uint32_t self, source, flags;
    std::array<int32_t, 4> to, from;
  };
  std::vector<Blit> blits;
  std::vector<std::string> gdi;

  void record_blits() {
    intercept<BltSig>(
        surface_table(), kSurfaceBlt,
        [this](GuestContext& c, uint32_t original, uint32_t self, uint32_t to, uint32_t source, uint32_t from,
               uint32_t flags, uint32_t fx) {
          auto rect = [&](uint32_t r) {
            return std::array<int32_t, 4>{c.read_i32(r), c.read_i32(r + 4), c.read_i32(r + 8), c.read_i32(r + 12)};
          };
          blits.push_back({self, source, flags, rect(to), rect(from)});
          EXPECT_EQ(fx, 0u);
          return recomp::call_guest<recomp::Stdcall, BltSig>(c, original, self, to, source, from, flags, fx);
        });
  }
  size_t flips = 0;
  void count_flips() {
    intercept<FlipSig>(surface_table(), kSurfaceFlip, [this](GuestContext&, uint32_t, auto...) {
      ++flips;
      return 0u;
    });
  }
};

TEST_F(PresentationTest, FullScreenFlipsOrCopiesTheBackSurface) {
  ASSERT_EQ(InitDisplay(ctx, 3, 1u), 1);
  record_blits();
  count_flips();
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  EXPECT_EQ(flips, 1u);
  EXPECT_TRUE(blits.empty());

  const uint32_t back_pixels = surface(ctx.read32(kBackSurface)).pixels;
  ctx.write16(back_pixels + 2 * (640 * 479 + 639), 0xBEEF);
  EXPECT_EQ(call(PresentFrame, 1u, 1u), 1);
  EXPECT_EQ(flips, 1u);
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].self, ctx.read32(kPrimarySurface));
  EXPECT_EQ(blits[0].source, ctx.read32(kBackSurface));
  EXPECT_EQ(blits[0].flags, 0u);
  EXPECT_EQ(blits[0].to, (std::array<int32_t, 4>{0, 0, 640, 480}));
  EXPECT_EQ(blits[0].from, (std::array<int32_t, 4>{0, 0, 640, 480}));
  // The picture is on the primary surface and stays on the back surface.
  EXPECT_EQ(ctx.read16(surface(ctx.read32(kPrimarySurface)).pixels + 2 * (640 * 479 + 639)), 0xBEEF);
  EXPECT_EQ(ctx.read16(back_pixels + 2 * (640 * 479 + 639)), 0xBEEF);
}

TEST_F(PresentationTest, WindowBlitsToTheWindowsScreenPlace) {
  ASSERT_EQ(InitDisplay(ctx, 3, 0u), 1);
  plant32(kDisplayOriginX, 100);
  plant32(kDisplayOriginY, 50);
  record_blits();
  count_flips();
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  EXPECT_EQ(flips, 0u);
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].to, (std::array<int32_t, 4>{100, 50, 740, 530}));
  EXPECT_EQ(blits[0].from, (std::array<int32_t, 4>{0, 0, 640, 480}));
}

TEST_F(PresentationTest, GlideFramesAreCounted) {
  ASSERT_EQ(InitDisplay(ctx, 4, 1u), 1);
  plant32(kDisplayFrameCount, 6);
  EXPECT_EQ(call(PresentFrame, 1u, 1u), 1);
  ASSERT_EQ(glide_end_frame.count(), 1u);
  const auto& end = glide_end_frame.last();
  EXPECT_EQ(std::make_tuple(end.arg(1), end.arg(2), end.arg(3), end.arg(4), end.arg(5)),
            std::make_tuple(1u, 0u, 0u, 0u, 0u));
  EXPECT_EQ(GetFrameCount(ctx), 7);
  call(PresentFrame, 0u, 0u);
  EXPECT_EQ(glide_end_frame.last().arg(1), 0u);
  EXPECT_EQ(GetFrameCount(ctx), 8);
}

TEST_F(PresentationTest, AltPresentsOnlyAfterAnOddNumberOfGlideFrames) {
  plant32(kDisplayMode, kDisplayGlide);
  plant32(kDisplayFrameCount, 4);
  EXPECT_EQ(call(PresentFrameAlt), 1);
  EXPECT_EQ(glide_end_frame.count(), 0u);
  plant32(kDisplayFrameCount, 5);
  EXPECT_EQ(call(PresentFrameAlt), 1);
  ASSERT_EQ(glide_end_frame.count(), 1u);
  EXPECT_EQ(glide_end_frame.last().arg(1), 0u);
  EXPECT_EQ(GetFrameCount(ctx), 6);
  for (int32_t mode : {kDisplayGdi, kDisplayDDraw8, kDisplayDDraw16}) {
    plant32(kDisplayMode, mode);
    plant32(kDisplayFrameCount, 5);
    call(PresentFrameAlt);
    EXPECT_EQ(GetFrameCount(ctx), 5) << mode;
  }
  EXPECT_EQ(glide_end_frame.count(), 1u);
}

TEST_F(PresentationTest, WindowPictureIsCopiedWithGdi) {
  ASSERT_EQ(InitDisplay(ctx, 0, 0u), 1);
  plant32(kDisplayOriginX, 10);
  plant32(kDisplayOriginY, 20);
  EXPECT_EQ(call(PresentFrame, 1u, 1u), 1);
  ASSERT_EQ(bit_blt.count(), 1u);
  const auto& b = bit_blt.last();
  EXPECT_EQ(std::vector<uint32_t>(b.args, b.args + 8),
            (std::vector<uint32_t>{kWindowDC, 10, 20, 630, 460, kDibDC, 0, 0}));
  EXPECT_EQ(raster_ops, std::vector<uint32_t>{0xCC0020});
}

TEST_F(PresentationTest, EightBitSurfaceOfItsOwnIsCopiedWithBltFast) {
  start_ddraw(1, kDDrawMode640x480x8);
  ClearSurfaceTable(ctx);
  ASSERT_EQ(CreateOffscreenSurface(ctx, kDisplaySurfaceSlot, 320, 200), 1);
  plant32(kDisplayMode, kDisplayDDraw8);
  plant32(kDisplayOwnSurface, 1);
  plant32(kDisplayOriginX, 5);
  plant32(kDisplayOriginY, 6);
  plant_dwords(kDisplayRectLeft, {0, 0, 320, 200});
  const uint32_t source = ctx.read32(offscreen_surface(ctx.read_i32(kDisplaySurfaceSlot)) + kOffscreenObject);
  ctx.write8(surface(source).pixels + 320 * 2 + 3, 0x5A);
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  EXPECT_EQ(ctx.read8(surface(ctx.read32(kPrimarySurface)).pixels + 640 * 8 + 8), 0x5A);
}

TEST_F(PresentationTest, PaletteOfTheEightBitDirectDrawMode) {
  ASSERT_EQ(InitDisplay(ctx, 2, 1u), 1);
  plant32(kPresentPalette, 0);
  plant32(kPresentPalette + 4 + 4 * 9, 0x00332211);
  EXPECT_EQ(call(SetScreenPalette, kPresentPalette), 1);
  const uint32_t palette = ctx.read32(kScreenPaletteObject);
  ASSERT_NE(palette, 0u);
  EXPECT_EQ(dd().screen_palette, palette);
  EXPECT_EQ(dd().palettes.at(palette).colours[9], (std::array<uint8_t, 3>{0x11, 0x22, 0x33}));
  EXPECT_EQ(gdi, (std::vector<std::string>{"create " + std::to_string(kPresentPalette), "realize 32", "RealizePalette 32"}));

  // No DirectDraw palette: 0, and the word is left at 0.
  fail_method<CreatePaletteSig>(dd_table(), kDdCreatePalette, kDdErrGeneric);
  EXPECT_EQ(call(SetScreenPalette, kPresentPalette), 0);
  EXPECT_EQ(ctx.read32(kScreenPaletteObject), 0u);
}

TEST_F(PresentationTest, PaletteOfTheWindowPicture) {
  ASSERT_EQ(InitDisplay(ctx, 0, 0u), 1);
  EXPECT_EQ(call(SetScreenPalette, kPresentPalette), 1);
  EXPECT_EQ(gdi, (std::vector<std::string>{"create " + std::to_string(kPresentPalette), "realize 32", "colours 3 0 255",
                                           "RealizePalette 32"}));
}

TEST_F(PresentationTest, NoPaletteInSixteenBitModes) {
  for (int32_t mode : {kDisplayDDraw16, kDisplayGlide}) {
    plant32(kDisplayMode, mode);
    plant32(kScreenPaletteObject, 0x4444);
    EXPECT_EQ(call(SetScreenPalette, kPresentPalette), 0);
    EXPECT_EQ(ctx.read32(kScreenPaletteObject), 0x4444u);
  }
  EXPECT_TRUE(gdi.empty());
}

TEST_F(PresentationTest, OnlyActivationIsHandled) {
  plant32(kAppActive, 5);
  EXPECT_EQ(call(HandleDisplayMessage, wm::kWmPaint, 1u, kRedrawStub), 0);
  EXPECT_EQ(ctx.read32(kAppActive), 5u);
  // Compared as 16 bits.
  plant32(kDisplayMode, kDisplayGlide);
  EXPECT_EQ(call(HandleDisplayMessage, 0x1001Cu, 1u, kRedrawStub), 1);
  EXPECT_EQ(ctx.read32(kAppActive), 1u);
}

TEST_F(PresentationTest, ActivationRestoresTheSixteenBitDisplayAndRedrawsOnActivation) {
  ASSERT_EQ(InitDisplay(ctx, 3, 1u), 1);
  auto& redraw = fake(kRedrawStub).returns(1);
  std::vector<uint32_t> restored;
  record_method<ReleaseSig>(surface_table(), kSurfaceRestore, restored);

  EXPECT_EQ(call(HandleDisplayMessage, wm::kWmActivateApp, 0u, kRedrawStub), 1);
  EXPECT_EQ(ctx.read32(kAppActive), 0u);
  EXPECT_EQ(restored.size(), 2u);
  EXPECT_EQ(redraw.count(), 0u);

  EXPECT_EQ(call(HandleDisplayMessage, wm::kWmActivateApp, 1u, kRedrawStub), 1);
  EXPECT_EQ(ctx.read32(kAppActive), 1u);
  EXPECT_EQ(restored.size(), 4u);
  EXPECT_EQ(redraw.count(), 1u);

  EXPECT_EQ(call(HandleDisplayMessage, wm::kWmActivateApp, 1u, 0u), 1);  // no redraw routine
  EXPECT_EQ(redraw.count(), 1u);
}

TEST_F(PresentationTest, ActivationPutsTheEightBitPaletteBack) {
  ASSERT_EQ(InitDisplay(ctx, 2, 1u), 1);
  ASSERT_EQ(SetScreenPalette(ctx, kPresentPalette), 1);
  gdi.clear();
  std::vector<std::pair<uint32_t, uint32_t>> set;
  intercept<SetPaletteSig>(surface_table(), kSurfaceSetPalette,
                           [&](GuestContext&, uint32_t, uint32_t self, uint32_t palette) {
                             set.emplace_back(self, palette);
                             return 0u;
                           });
  EXPECT_EQ(call(HandleDisplayMessage, wm::kWmActivateApp, 1u, kRedrawStub), 1);
  const uint32_t palette = ctx.read32(kScreenPaletteObject);
  EXPECT_EQ(set, (std::vector<std::pair<uint32_t, uint32_t>>{{ctx.read32(kPrimarySurface), palette},
                                                             {ctx.read32(kBackSurface), palette}}));
  EXPECT_EQ(gdi, std::vector<std::string>{"RealizePalette 32"});
}

TEST_F(PresentationTest, ActivationClearsTheWindowPicture) {
  ASSERT_EQ(InitDisplay(ctx, 0, 0u), 1);
  EXPECT_EQ(call(HandleDisplayMessage, wm::kWmActivateApp, 1u, kRedrawStub), 1);
  ASSERT_EQ(bit_blt.count(), 1u);
  const auto& b = bit_blt.last();
  EXPECT_EQ(std::vector<uint32_t>(b.args, b.args + 8), (std::vector<uint32_t>{kWindowDC, 0, 0, 640, 480, 0, 0, 0}));
  EXPECT_EQ(raster_ops, std::vector<uint32_t>{0x42});
  EXPECT_EQ(gdi, (std::vector<std::string>{"colours 3 0 255", "realize 32", "RealizePalette 32"}));
}

}  // namespace
}  // namespace game::exe::test
