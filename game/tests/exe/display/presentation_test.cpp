// Presentation: flips and blits of the DirectDraw modes against the emulated
// DirectDraw, the GDI copy, the Glide frame count, the screen palette and the
// display's answer to activation.
#include "exe/display/presentation.h"

#include <tuple>

#include "display/display_fixture.h"
#include "exe/common/window_messages.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe::test {
namespace {

using BltSig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using FlipSig = uint32_t(uint32_t, uint32_t, uint32_t);
using SetPaletteSig = uint32_t(uint32_t, uint32_t);
using CreatePaletteSig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using ReleaseSig = uint32_t(uint32_t);

// Guest address of the palette handed to SetScreenPalette. Its first word comes before the
// entries, so entry n lies at 4 + 4 * n; entry 9, for example, is 40 bytes in.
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
    // The game's own RealizeGdiPalette logs "realize" and the system call logs "RealizePalette",
    // which keeps the two apart when both receive the same device context. On entry to a stdcall
    // routine the return address is at esp, so the first argument is read at esp + 4.
    realize_palette.does(
        [this](GuestContext& c) { gdi.push_back("RealizePalette " + std::to_string(c.read32(c.esp + 4))); });
  }

  struct Blit {
    uint32_t self, source, flags;
    std::array<int32_t, 4> to, from;
  };
  std::vector<Blit> blits;
  std::vector<std::string> gdi;

  // Logs each Blt and then passes it to the original method, so the pixels really move and a test
  // can check both the rectangles and the picture. The rectangles are read out during the call,
  // because the guest memory they stand in may be reused once the caller returns.
  void record_blits() {
    intercept<BltSig>(
        surface_table(), kSurfaceBlt,
        [this](GuestContext& c, uint32_t original, uint32_t self, uint32_t to, uint32_t source, uint32_t from,
               uint32_t flags, uint32_t fx) {
          // A rectangle is four signed words in the order left, top, right, bottom; the right and
          // bottom edges are exclusive.
          auto rect = [&](uint32_t r) {
            return std::array<int32_t, 4>{c.read_i32(r), c.read_i32(r + 4), c.read_i32(r + 8), c.read_i32(r + 12)};
          };
          blits.push_back({self, source, flags, rect(to), rect(from)});
          EXPECT_EQ(fx, 0u);
          return recomp::call_guest<recomp::Stdcall, BltSig>(c, original, self, to, source, from, flags, fx);
        });
  }
  size_t flips = 0;
  // Unlike the blit recorder this does not pass the call on: it answers 0 for success and no
  // surfaces change places. Surface addresses and pixels read before a present therefore still
  // hold after it.
  void count_flips() {
    intercept<FlipSig>(surface_table(), kSurfaceFlip, [this](GuestContext&, uint32_t, auto...) {
      ++flips;
      return 0u;
    });
  }
};

// In full screen PresentFrame's first argument chooses the way: 0 flips the surfaces, 1 blits the
// back surface onto the primary one.
TEST_F(PresentationTest, FullScreenFlipsOrCopiesTheBackSurface) {
  ASSERT_EQ(InitDisplay(ctx, 3, 1u), 1);
  record_blits();
  count_flips();
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  EXPECT_EQ(flips, 1u);
  EXPECT_TRUE(blits.empty());

  const uint32_t back_pixels = surface(ctx.read32(kBackSurface)).pixels;
  // The last pixel of the 640 x 480 picture, at byte 2 * (640 * 479 + 639) = 614398. A rectangle
  // one row or one column short would miss it.
  ctx.write16(back_pixels + 2 * (640 * 479 + 639), 0xBEEF);
  EXPECT_EQ(call(PresentFrame, 1u, 1u), 1);
  // The count is still that of the first present: the copy does not flip as well.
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

// In a window the same first argument that flips in full screen must blit instead. The target is
// the picture moved by the display's origin: 100 + 640 = 740 and 50 + 480 = 530, while the source
// stays at 0, 0.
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

// Each Glide present raises the frame count by one, here 6 to 7 to 8, whatever the arguments are.
// The first argument that reaches the end of the frame is 1 for the call with ones and 0 for the
// call with zeros.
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

// PresentFrameAlt answers 1 whether it presents or not, so the frame count and the Glide calls are
// what tell the cases apart. With 4 frames nothing happens; with 5 it presents once, which makes
// the count 6 and even again.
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
  // The count is odd in each of these modes, so the mode alone is what holds the present back.
  for (int32_t mode : {kDisplayGdi, kDisplayDDraw8, kDisplayDDraw16}) {
    plant32(kDisplayMode, mode);
    plant32(kDisplayFrameCount, 5);
    call(PresentFrameAlt);
    EXPECT_EQ(GetFrameCount(ctx), 5) << mode;
  }
  EXPECT_EQ(glide_end_frame.count(), 1u);
}

// The window's copy with surfaces of its own: nothing before both
// surfaces exist; the source rectangle written whole, not left from before.
TEST_F(PresentationTest, WindowCopiesNeedBothSurfacesAndWriteTheirWholeRectangles) {
  ASSERT_EQ(InitDisplay(ctx, 3, 0u), 1);
  record_blits();
  const uint32_t back = ctx.read32(kBackSurface), primary = ctx.read32(kPrimarySurface);
  // The two surface words are cleared in turn while the other one stays valid. A test of just one
  // of them would let a blit through in one of the two calls. PresentFrame answers 1 even though
  // nothing was copied.
  plant32(kBackSurface, 0);
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  plant32(kBackSurface, back);
  plant32(kPrimarySurface, 0);
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  EXPECT_TRUE(blits.empty());
  plant32(kPrimarySurface, primary);
  // The earlier calls may have left a fitting rectangle in the stack below esp. Filling that area
  // with 0xCC makes the zeros of the source rectangle count as proof that this call wrote them.
  // The fill ends at esp, so live stack data is not touched.
  recomp::guest_fill(ctx, ctx.esp - 0x2000, 0xCC, 0x2000);  // the stack as unset as at the start
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].from, (std::array<int32_t, 4>{0, 0, 640, 480}));
}

// The GDI copy starts at the origin and shrinks by it: 640 - 10 = 630 wide and 480 - 20 = 460
// high, read from the picture's top left corner. The raster operation, BitBlt's ninth argument, is
// checked through its own list.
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
  // This starts DirectDraw without InitDisplay, so the mode, the own-surface flag, the origin and
  // the rectangle are planted by hand below.
  start_ddraw(1, kDDrawMode640x480x8);
  ClearSurfaceTable(ctx);
  ASSERT_EQ(CreateOffscreenSurface(ctx, kDisplaySurfaceSlot, 320, 200), 1);
  plant32(kDisplayMode, kDisplayDDraw8);
  plant32(kDisplayOwnSurface, 1);
  plant32(kDisplayOriginX, 5);
  plant32(kDisplayOriginY, 6);
  plant_dwords(kDisplayRectLeft, {0, 0, 320, 200});
  // The display holds a slot number and the slot's record holds the surface object, so the surface
  // is reached in two steps.
  const uint32_t source = ctx.read32(offscreen_surface(ctx.read_i32(kDisplaySurfaceSlot)) + kOffscreenObject);
  // Pixel (3, 2) of the 320-wide surface. With the origin at (5, 6) it must arrive at (8, 8) of
  // the 640-wide primary surface, which is byte 640 * 8 + 8.
  ctx.write8(surface(source).pixels + 320 * 2 + 3, 0x5A);
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  EXPECT_EQ(ctx.read8(surface(ctx.read32(kPrimarySurface)).pixels + 640 * 8 + 8), 0x5A);

  // Without either surface nothing is copied.
  std::vector<uint32_t> fast;
  intercept<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
      surface_table(), kSurfaceBltFast, [&](GuestContext&, uint32_t, uint32_t self, auto...) {
        fast.push_back(self);
        return 0u;
      });
  const uint32_t entry = offscreen_surface(ctx.read_i32(kDisplaySurfaceSlot)) + kOffscreenObject;
  plant32(entry, 0);
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  plant32(entry, source);
  const uint32_t primary = ctx.read32(kPrimarySurface);
  plant32(kPrimarySurface, 0);
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  plant32(kPrimarySurface, primary);
  EXPECT_TRUE(fast.empty());
  // With both surfaces back, one call must be logged. This shows that the empty list before it
  // came from the missing surfaces and not from an interception that never fires.
  EXPECT_EQ(call(PresentFrame, 0u, 1u), 1);
  EXPECT_EQ(fast, std::vector<uint32_t>{primary});
}

// A copy of the screen in a block of its own, 640 x 480 pixels of the
// display's size, and put back onto another picture of its own pitch.
TEST_F(PresentationTest, TheScreenIsCopiedIntoABlockAndBack) {
  constexpr uint32_t kScreen = 0x0A000000u, kOut = 0x0A200000u, kWord = 0x08002000u, kName = 0x08002100u;
  // Both pitches are longer than the 1280 bytes of a row, and they differ: 1344 on the screen and
  // 1312 on the way back. Mixing up the two pitches, or using the row length for either, shifts
  // every row after the first.
  constexpr int32_t kPitch = 1280 + 64, kOutPitch = 1280 + 32;
  plant_cstr(kName, "copy");
  uint32_t pixels = kScreen;
  stand_in(GetDisplayParam, [](GuestContext&, int32_t n) { return n == 2 ? 2 : 0; });
  stand_in(GetScreenPitch, [](GuestContext&) { return kPitch; });
  stand_in(LockScreen, [&](GuestContext&) { return pixels; });
  stand_in(UnlockScreen, [](GuestContext&) { return 1; });
  // Block 7, exactly the bytes asked for, a guard behind them.
  constexpr uint32_t kBlockMemory = 0x0A400000u;
  uint32_t asked = 0;
  // Fills the block and 64 bytes behind it with 0xA5. A byte the copy fails to write then does not
  // pass for black, and a write past the requested size shows up in guard_kept.
  stand_in(AllocMemBlock, [&](GuestContext& c, uint32_t out, uint32_t size, uint32_t) {
    asked = size;
    recomp::guest_fill(c, kBlockMemory, 0xA5, size + 64);
    c.write32(out, 7);
    c.write32(memory_block_entry(7) + kBlockInUse, 1);
    c.write32(memory_block_entry(7) + kBlockData, kBlockMemory);
    c.write32(memory_block_entry(7) + kBlockBytes, size);
    return 1;
  });
  const auto guard_kept = [&] {
    for (uint32_t i = 0; i < 64; ++i)
      if (ctx.read8(kBlockMemory + asked + i) != 0xA5) return false;
    return true;
  };
  // One row more than the copy takes, so a copy that ran on to row 480 would carry real pixel
  // values into the guard. The values are cut to 16 bits: pixel (639, 479) is 307199, stored as
  // 45055.
  for (uint32_t y = 0; y < 481; ++y)
    for (uint32_t x = 0; x < 640; ++x) ctx.write16(kScreen + y * kPitch + 2 * x, static_cast<uint16_t>(y * 640 + x));

  ASSERT_TRUE(take_screen_copy(ctx, kWord, kName));
  EXPECT_EQ(asked, 640u * 480u * 2u);
  EXPECT_TRUE(guard_kept());
  const uint32_t entry = memory_block_entry(ctx.read_i32(kWord));
  // The block's width is in bytes, 640 pixels of 2 bytes each, and so equals its pitch: the copy
  // drops the screen's 64 spare bytes a row.
  EXPECT_EQ(ctx.read32(entry + kBlockWidth), 1280u);
  EXPECT_EQ(ctx.read32(entry + kBlockHeight), 480u);
  EXPECT_EQ(ctx.read32(entry + kBlockPitch), 1280u);
  const uint32_t copy = ctx.read32(entry + kBlockData);
  // Row 0 would be right even with a wrong pitch; rows 1 and 479 would not.
  for (uint32_t y : {0u, 1u, 479u})
    for (uint32_t x : {0u, 639u}) EXPECT_EQ(ctx.read16(copy + y * 1280 + 2 * x), static_cast<uint16_t>(y * 640 + x));

  recomp::guest_fill(ctx, kOut, 0xEE, kOutPitch * 481);
  put_screen_copy(ctx, kWord, kOut, kOutPitch);
  for (uint32_t y : {0u, 1u, 479u})
    for (uint32_t x : {0u, 639u}) EXPECT_EQ(ctx.read16(kOut + y * kOutPitch + 2 * x), static_cast<uint16_t>(y * 640 + x));
  EXPECT_EQ(ctx.read16(kOut + 1280), 0xEEEEu);  // the pitch's own bytes
  // The first pixel of row 480, just below the picture, must keep the fill.
  EXPECT_EQ(ctx.read16(kOut + 480 * kOutPitch), 0xEEEEu);

  // A screen that cannot be locked gives a black copy.
  pixels = 0;
  ASSERT_TRUE(take_screen_copy(ctx, kWord, kName));
  const uint32_t black = ctx.read32(memory_block_entry(ctx.read_i32(kWord)) + kBlockData);
  for (uint32_t at : {0u, 1280u * 240u, 1280u * 480u - 2u}) EXPECT_EQ(ctx.read16(black + at), 0u) << at;
  EXPECT_TRUE(guard_kept());
}

TEST_F(PresentationTest, PaletteOfTheEightBitDirectDrawMode) {
  ASSERT_EQ(InitDisplay(ctx, 2, 1u), 1);
  plant32(kPresentPalette, 0);
  // Entry 9. The word 0x00332211 lies in memory as 11 22 33 00, which is red, green and blue in
  // that order.
  plant32(kPresentPalette + 4 + 4 * 9, 0x00332211);
  EXPECT_EQ(call(SetScreenPalette, kPresentPalette), 1);
  const uint32_t palette = ctx.read32(kScreenPaletteObject);
  ASSERT_NE(palette, 0u);
  EXPECT_EQ(dd().screen_palette, palette);
  EXPECT_EQ(dd().palettes.at(palette).colours[9], (std::array<uint8_t, 3>{0x11, 0x22, 0x33}));
  EXPECT_EQ(gdi, (std::vector<std::string>{"create " + std::to_string(kPresentPalette), "realize 32", "RealizePalette 32"}));

  // No DirectDraw palette: 0, and the word is left at 0.
  fail_method<CreatePaletteSig>(dd_table(), kDdCreatePalette, kDdErrGeneric);
  // The palette from the successful call is still in the word at this point, so reading 0
  // afterwards shows that a failure does not leave the old object behind.
  EXPECT_EQ(call(SetScreenPalette, kPresentPalette), 0);
  EXPECT_EQ(ctx.read32(kScreenPaletteObject), 0u);
}

TEST_F(PresentationTest, PaletteOfTheWindowPicture) {
  ASSERT_EQ(InitDisplay(ctx, 0, 0u), 1);
  EXPECT_EQ(call(SetScreenPalette, kPresentPalette), 1);
  // In the window the picture's own colours, entries 0 to 255 of slot 3, are set after the game's
  // realize step and before the system's. The full-screen 8-bit mode has no such step.
  EXPECT_EQ(gdi, (std::vector<std::string>{"create " + std::to_string(kPresentPalette), "realize 32", "colours 3 0 255",
                                           "RealizePalette 32"}));
}

TEST_F(PresentationTest, NoPaletteInSixteenBitModes) {
  for (int32_t mode : {kDisplayDDraw16, kDisplayGlide}) {
    plant32(kDisplayMode, mode);
    // A recognisable value instead of 0, since a palette word that was wrongly cleared would
    // otherwise go unnoticed.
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
  // The low 16 bits of 0x1001C are 0x001C, the number of WM_ACTIVATEAPP; the bit above them must
  // not keep the message from matching.
  EXPECT_EQ(call(HandleDisplayMessage, 0x1001Cu, 1u, kRedrawStub), 1);
  EXPECT_EQ(ctx.read32(kAppActive), 1u);
}

// Both losing and gaining activation restore surfaces, two Restore calls for each message, so the
// total goes from 2 to 4. The redraw routine runs when the application becomes active, and a
// routine address of 0 is skipped while the message still counts as handled.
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
  // Drops what SetScreenPalette logged, so the list below holds just the activation's own step.
  gdi.clear();
  std::vector<std::pair<uint32_t, uint32_t>> set;
  intercept<SetPaletteSig>(surface_table(), kSurfaceSetPalette,
                           [&](GuestContext&, uint32_t, uint32_t self, uint32_t palette) {
                             set.emplace_back(self, palette);
                             return 0u;
                           });
  EXPECT_EQ(call(HandleDisplayMessage, wm::kWmActivateApp, 1u, kRedrawStub), 1);
  const uint32_t palette = ctx.read32(kScreenPaletteObject);
  // The existing palette object goes back to the primary surface first and then to the back
  // surface. No new GDI palette is created.
  EXPECT_EQ(set, (std::vector<std::pair<uint32_t, uint32_t>>{{ctx.read32(kPrimarySurface), palette},
                                                             {ctx.read32(kBackSurface), palette}}));
  EXPECT_EQ(gdi, std::vector<std::string>{"RealizePalette 32"});
}

TEST_F(PresentationTest, ActivationClearsTheWindowPicture) {
  ASSERT_EQ(InitDisplay(ctx, 0, 0u), 1);
  EXPECT_EQ(call(HandleDisplayMessage, wm::kWmActivateApp, 1u, kRedrawStub), 1);
  ASSERT_EQ(bit_blt.count(), 1u);
  const auto& b = bit_blt.last();
  // The whole 640 x 480 area is filled without a source, hence the 0 in place of a source device
  // context.
  EXPECT_EQ(std::vector<uint32_t>(b.args, b.args + 8), (std::vector<uint32_t>{kWindowDC, 0, 0, 640, 480, 0, 0, 0}));
  EXPECT_EQ(raster_ops, std::vector<uint32_t>{0x42});
  // The picture's colours come before the realize step here, the reverse of the order in
  // SetScreenPalette.
  EXPECT_EQ(gdi, (std::vector<std::string>{"colours 3 0 255", "realize 32", "RealizePalette 32"}));
}

}  // namespace
}  // namespace game::exe::test
