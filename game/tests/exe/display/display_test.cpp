// The display state: the set-ups a display kind selects, against the emulated
// DirectDraw and a stand-in Glide, the screen locks of every mode, the
// getters, fog, the window origin and the shutdown.
#include "exe/display/display.h"

#include "display/display_fixture.h"

namespace game::exe::test {
namespace {

using LockSig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using UnlockSig = uint32_t(uint32_t, uint32_t);
using CreateSurfaceSig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t);
using ReleaseSig = uint32_t(uint32_t);

// DisplayState from the window origin to the locked flag.
constexpr uint32_t kStateFirst = kDisplayOriginY;
// Both names are addresses, so their difference ends at the start of the locked flag, and the
// added 4 takes in the flag's own dword.
constexpr uint32_t kStateBytes = kDisplayLocked + 4 - kDisplayOriginY;

// Kinds are what InitDisplay takes, modes are what it leaves in kDisplayMode; the two number
// differently, so kind 4 selects Glide while mode 4 is handled by no lock.
class DisplayTest : public DisplayFixture {
 protected:
  // A Glide lock that writes the frame buffer's address and pitch.
  void glide_locks_give(recomp::testkit::Fake& lock, uint32_t pixels, uint32_t pitch) {
    // When the fake runs, esp still points at the return address, so the first argument is at esp
    // + 4 and the second at esp + 8. Both are addresses to write through: the first receives the
    // pixel address, the second the pitch.
    lock.does([pixels, pitch](GuestContext& c) {
      c.write32(c.read32(c.esp + 4), pixels);
      c.write32(c.read32(c.esp + 8), pitch);
    });
  }
};

TEST_F(DisplayTest, UnknownKindChangesNoState) {
  // The fixture's kind table has twelve entries, 0 to 11, so 12 is the first value past its end
  // and -1 checks the other side of the range.
  for (int32_t kind : {12, -1}) {
    // Every byte gets a pattern that is not zero, so a set-up that merely cleared a field before
    // refusing would be noticed too.
    for (uint32_t i = 0; i < kStateBytes; ++i) plant8(kStateFirst + i, 0xAB);
    probes = 0;
    EXPECT_EQ(call(InitDisplay, kind, 1u), 0) << kind;
    // The probe has run once although the kind was refused, so it comes before the check of the
    // kind.
    EXPECT_EQ(probes, 1);
    for (uint32_t i = 0; i < kStateBytes; ++i) ASSERT_EQ(ctx.read8(kStateFirst + i), 0xAB) << i;
  }
  // A kind whose table entry leads to the refusal.
  EXPECT_EQ(call(InitDisplay, 5, 1u), 0);
  // Any place inside the routine, between its start and the table, refuses;
  // the start itself, the table and places outside stop the run.
  for (uint32_t inside : {InitDisplay.address + 1, kDisplaySetupTable - 1}) {
    // The kind table maps kind 5 to set-up index 5, whose dword lies 4 * 5 = 20 bytes into the
    // set-up table. Changing that one entry redirects kind 5 alone among the kinds used here.
    plant32(kDisplaySetupTable + 4 * 5, inside);
    EXPECT_EQ(call(InitDisplay, 5, 1u), 0) << std::hex << inside;
  }
  for (uint32_t outside : {InitDisplay.address, kDisplaySetupTable, 0x401000u}) {
    plant32(kDisplaySetupTable + 4 * 5, outside);
    EXPECT_FATAL(call(InitDisplay, 5, 1u), "") << std::hex << outside;
  }
}

TEST_F(DisplayTest, EachSetUpDescribesItsPicture) {
  struct Expect {
    int32_t kind;
    uint32_t full_screen;
    // Here own is the expected kDisplayOwnSurface flag, and layout is the code IsRgb565 returns.
    int32_t mode, width, height, bytes, pitch, own, layout;
  };
  // The emulation gives 8-bit full screen a palettised format and 16 bits 5-6-5.
  const Expect cases[] = {
      {0, 0, kDisplayGdi, 640, 480, 1, 640, 1, 0},    {1, 0, kDisplayGdi, 320, 200, 1, 640, 1, 0},
      {2, 1, kDisplayDDraw8, 640, 480, 1, 640, 0, 0}, {3, 1, kDisplayDDraw16, 640, 480, 2, 1280, 0, 1},
      {4, 1, kDisplayGlide, 640, 480, 2, 1280, 0, 1},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.kind);
    // The lock flag and the frame count start out non-zero, so the zeros expected below can only
    // come from InitDisplay resetting them.
    plant32(kDisplayLocked, 1);
    plant32(kDisplayFrameCount, 9);
    ASSERT_EQ(call(InitDisplay, e.kind, e.full_screen), 1);
    EXPECT_EQ(call(GetDisplayMode), e.mode);
    EXPECT_EQ(call(GetDisplayParam, 4), e.width);
    EXPECT_EQ(call(GetDisplayParam, 3), e.height);
    EXPECT_EQ(call(GetDisplayParam, 2), e.bytes);
    EXPECT_EQ(call(GetDisplayParam, 5), int32_t(e.full_screen));
    // The pitch is in bytes and is not always width times bytes per pixel: 640 * 2 gives 1280 at
    // 16 bits, but kind 1 shows 320 one-byte pixels in rows of 640.
    EXPECT_EQ(call(GetScreenPitch), e.pitch);
    EXPECT_EQ(call(IsRgb565), e.layout);
    EXPECT_EQ(ctx.read_i32(kDisplayOwnSurface), e.own);
    EXPECT_EQ(ctx.read_i32(kDisplayRectRight), e.width);
    EXPECT_EQ(ctx.read_i32(kDisplayRectBottom), e.height);
    EXPECT_EQ(call(IsScreenLocked), 0);
    EXPECT_EQ(call(GetFrameCount), 0);
    EXPECT_EQ(call(GetDisplayParam, 0), 0);
    EXPECT_EQ(call(GetDisplayParam, 1), 0);
    if (e.own) {
      EXPECT_EQ(ctx.read_i32(kDisplaySurfaceSlot), kDibSlot);
    }
    // Each kind is shut down before the next starts, so no set-up runs on top of the devices of
    // the one before.
    ShutdownDisplay(ctx);
  }
  // Of the five kinds only kind 4 opens Glide, hence one call for the whole loop. Arguments of a
  // fake count from 1.
  EXPECT_EQ(glide_open.count(), 1u);
  EXPECT_EQ(glide_open.last().arg(1), kWindowHandle);
}

TEST_F(DisplayTest, SixteenBitSetUpKeepsTheLayoutCodeAsItIs) {
  intercept<uint32_t(uint32_t, uint32_t)>(surface_table(), kSurfaceGetPixelFormat,
                                          [](GuestContext& c, uint32_t, uint32_t, uint32_t format) {
                                            c.write32(format + 4, 0x40);
                                            c.write32(format + 12, 16);
                                            c.write32(format + 16, 0x7C00);
                                            return 0u;
                                          });
  ASSERT_EQ(call(InitDisplay, 3, 1u), 1);
  EXPECT_EQ(call(IsRgb565), 2);  // 5-5-5, not reduced to a yes or no
}

TEST_F(DisplayTest, WindowPictureIsCentredOnTheScreen) {
  fake(0x0E000500u).pops(4).does([](GuestContext& c) {
    c.eax = c.read32(c.esp + 4) == 0 ? 1025 : 769;  // SM_CXSCREEN, SM_CYSCREEN
  });
  // This replaces the emulated GetSystemMetrics of the fixture and has to happen before
  // InitDisplay, which reads the screen size while it places the window.
  plant32(kGetSystemMetricsSlot, 0x0E000500u);
  ASSERT_EQ(call(InitDisplay, 0, 0u), 1);
  EXPECT_EQ(call(GetDisplayParam, 1), 192);  // 1025 / 2 - 320, truncated
  // The height works the same way: 769 / 2 is 384, less half the picture's 480 lines gives 144.
  EXPECT_EQ(call(GetDisplayParam, 0), 144);
  // The section holds whole rows of the pitch for the picture's height.
  ASSERT_EQ(dib_sizes.size(), 1u);
  EXPECT_EQ(dib_sizes[0], (std::pair<int32_t, int32_t>{640, 480}));
}

TEST_F(DisplayTest, SmallPictureSectionIsAsWideAsItsPitch) {
  ASSERT_EQ(call(InitDisplay, 1, 0u), 1);
  ASSERT_EQ(dib_sizes.size(), 1u);
  // The picture is 320 wide, but its rows are 640 bytes apart at one byte per pixel. A section
  // only 320 wide would be too small for 200 rows at that pitch.
  EXPECT_EQ(dib_sizes[0], (std::pair<int32_t, int32_t>{640, 200}));
}

TEST_F(DisplayTest, DirectDrawSetUpsPlaceTheClientPosition) {
  install_function(0x0E000510u, [](GuestContext& c) {
    recomp::detail::Shape<recomp::Stdcall, uint32_t(uint32_t, uint32_t)>::serve(
        c, [](GuestContext& g, uint32_t, uint32_t point) {
          // A POINT holds x first and y four bytes later, so x is 30 and y is 40. The different
          // values would expose a swap of left and top or of the two origins.
          g.write32(point, 30);
          g.write32(point + 4, 40);
          return 1u;
        });
  });
  plant32(kClientToScreenSlot, 0x0E000510u);
  // 8 bits: into the rectangle's left and top.
  ASSERT_EQ(call(InitDisplay, 2, 0u), 1);
  EXPECT_EQ(ctx.read_i32(kDisplayRectLeft), 30);
  EXPECT_EQ(ctx.read_i32(kDisplayRectTop), 40);
  EXPECT_EQ(call(GetDisplayParam, 1), 0);
  // The 8-bit devices must be gone before the 16-bit set-up creates its own.
  ShutdownDisplay(ctx);
  // 16 bits: into the window origin.
  ASSERT_EQ(call(InitDisplay, 3, 0u), 1);
  EXPECT_EQ(call(GetDisplayParam, 1), 30);
  EXPECT_EQ(call(GetDisplayParam, 0), 40);
  // The 8-bit set-up had put 30 here, so zero shows that the old position does not linger in the
  // rectangle.
  EXPECT_EQ(ctx.read_i32(kDisplayRectLeft), 0);
}

TEST_F(DisplayTest, FailedDevicesFailTheSetUp) {
  // DirectDraw cannot make the primary surface.
  intercept<CreateSurfaceSig>(dd_table(), kDdCreateSurface,
                              [](GuestContext&, uint32_t, auto...) { return kDdErrGeneric; });
  EXPECT_EQ(call(InitDisplay, 3, 1u), 0);
  // The window is destroyed on the DirectDraw failure path. The count is read before the Glide and
  // DIB cases run, so it belongs to this failure alone.
  EXPECT_EQ(destroy_window.count(), 1u);
  // Glide refuses to open.
  glide_open.returns(0);
  EXPECT_EQ(call(InitDisplay, 4, 1u), 0);
  // No DIB section.
  dib_builds = false;
  EXPECT_EQ(call(InitDisplay, 0, 0u), 0);
}

TEST_F(DisplayTest, CreateDisplaySurfacesByMode) {
  // These two modes are answered before any DirectDraw object exists; only the 8-bit case below
  // needs a started device.
  plant32(kDisplayMode, kDisplayDDraw16);
  EXPECT_EQ(call(CreateDisplaySurfaces), 0);
  plant32(kDisplayMode, kDisplayGlide);
  EXPECT_EQ(call(CreateDisplaySurfaces), 1);

  // Mode 1 with a surface of its own: an offscreen surface of the rectangle.
  start_ddraw(1, kDDrawMode640x480x8);
  ClearSurfaceTable(ctx);
  // Slot 0 is marked as taken after the table is cleared, since clearing later would wipe the
  // mark. The new surface must then land in slot 1.
  plant32(offscreen_surface(0) + kOffscreenInUse, 1);
  plant32(kDisplayMode, kDisplayDDraw8);
  // The order is left, top, right, bottom, so the surface should measure 330 - 10 = 320 by 220 -
  // 20 = 200. The offset corner shows that differences are used, not the right and bottom edges
  // themselves.
  plant_dwords(kDisplayRectLeft, {10, 20, 330, 220});
  EXPECT_EQ(call(CreateDisplaySurfaces), 1);
  EXPECT_EQ(ctx.read_i32(kDisplaySurfaceSlot), 1);
  EXPECT_EQ(ctx.read_i32(offscreen_surface(1) + kOffscreenWidth), 320);
  EXPECT_EQ(ctx.read_i32(offscreen_surface(1) + kOffscreenHeight), 200);
}

TEST_F(DisplayTest, LockInTheWindowPictureGivesTheSectionAndKeepsThePitch) {
  ASSERT_EQ(InitDisplay(ctx, 0, 0u), 1);
  EXPECT_EQ(call(LockScreen), kDibPixels);
  EXPECT_EQ(call(IsScreenLocked), 1);
  // A DIB section has no pitch to report at lock time, so the value from the set-up has to survive
  // the lock.
  EXPECT_EQ(call(GetScreenPitch), 640);
  EXPECT_EQ(call(UnlockScreen), 1);
  EXPECT_EQ(call(IsScreenLocked), 0);
  EXPECT_EQ(call(LockScreenAlt), kDibPixels);
  EXPECT_EQ(call(UnlockScreenAlt), 1);
}

TEST_F(DisplayTest, LockInDirectDrawModesTakesTheSurfacesPitch) {
  ASSERT_EQ(InitDisplay(ctx, 2, 1u), 1);
  EXPECT_EQ(call(GetScreenPitch), 640);
  // A surface with wider rows than the picture.
  intercept<LockSig>(surface_table(), kSurfaceLock,
                     [](GuestContext& c, uint32_t original, uint32_t self, uint32_t rect, uint32_t desc, uint32_t flags,
                        uint32_t event) {
                       // The original lock runs first because it fills the descriptor, and the
                       // pitch at offset 16 is changed afterwards; in the other order the original
                       // could overwrite the 1024.
                       const uint32_t r =
                           recomp::call_guest<recomp::Stdcall, LockSig>(c, original, self, rect, desc, flags, event);
                       c.write32(desc + 16, 1024);
                       return r;
                     });
  std::vector<uint32_t> unlocked;
  // The unlock is only recorded and answered with 0, the DirectDraw success code; the emulated
  // method is not reached.
  intercept<UnlockSig>(surface_table(), kSurfaceUnlock, [&](GuestContext&, uint32_t, uint32_t self, uint32_t) {
    unlocked.push_back(self);
    return 0u;
  });
  EXPECT_EQ(call(LockScreen), surface(ctx.read32(kBackSurface)).pixels);
  EXPECT_EQ(call(GetScreenPitch), 1024);
  EXPECT_EQ(call(UnlockScreen), 1);
  // Comparing the whole list checks both the object and the number of calls: one unlock, on the
  // back surface that was locked.
  EXPECT_EQ(unlocked, std::vector<uint32_t>{ctx.read32(kBackSurface)});
  EXPECT_EQ(call(IsScreenLocked), 0);
}

TEST_F(DisplayTest, LockWithASurfaceOfItsOwnLocksTheSlot) {
  start_ddraw();
  ClearSurfaceTable(ctx);
  ASSERT_EQ(CreateOffscreenSurface(ctx, kDisplaySurfaceSlot, 320, 200), 1);
  plant32(kDisplayMode, kDisplayDDraw16);
  // The mode and this flag are planted by hand because no kind in the fixture's tables gives a
  // DirectDraw mode its own surface. The flag moves the lock from the back surface to the slot's
  // object.
  plant32(kDisplayOwnSurface, 1);
  const uint32_t object = ctx.read32(offscreen_surface(ctx.read_i32(kDisplaySurfaceSlot)) + kOffscreenObject);
  std::vector<uint32_t> unlocked;
  intercept<UnlockSig>(surface_table(), kSurfaceUnlock, [&](GuestContext&, uint32_t, uint32_t self, uint32_t) {
    unlocked.push_back(self);
    return 0u;
  });
  EXPECT_EQ(call(LockScreen), surface(object).pixels);
  // The surface is 320 pixels wide at two bytes each, so its rows are 640 bytes, not the 1280 of
  // the 640-pixel screen.
  EXPECT_EQ(call(GetScreenPitch), 640);
  call(UnlockScreen);
  EXPECT_EQ(unlocked, std::vector<uint32_t>{object});
}

TEST_F(DisplayTest, FailedDirectDrawLockGivesNoPixels) {
  ASSERT_EQ(InitDisplay(ctx, 3, 1u), 1);
  // The failure is put in after InitDisplay, so the set-up itself runs against the working method.
  intercept<LockSig>(surface_table(), kSurfaceLock, [](GuestContext&, uint32_t, auto...) { return kDdErrSurfaceLost; });
  EXPECT_EQ(call(LockScreen), 0u);
  EXPECT_EQ(call(LockScreenAlt), 0u);
}

TEST_F(DisplayTest, GlideLocksGoThroughTheEngine) {
  ASSERT_EQ(InitDisplay(ctx, 4, 1u), 1);
  glide_locks_give(glide_begin_2d, kGlidePixels, 2048);
  // The two entry points hand out different addresses and pitches, so the checks below can tell
  // which one each lock went through.
  glide_locks_give(glide_lock, kGlidePixels + 0x100, 4096);

  EXPECT_EQ(call(LockScreen), kGlidePixels);
  // The engine gets the address of the display's pitch field as its second argument and so writes
  // the pitch straight into the state.
  EXPECT_EQ(glide_begin_2d.last().arg(2), kDisplayPitch);
  EXPECT_EQ(call(GetScreenPitch), 2048);
  EXPECT_EQ(call(UnlockScreen), 1);
  EXPECT_EQ(glide_end_2d.count(), 1u);

  EXPECT_EQ(call(LockScreenAlt), kGlidePixels + 0x100);
  EXPECT_EQ(call(GetScreenPitch), 4096);
  EXPECT_EQ(call(UnlockScreenAlt), 1);
  EXPECT_EQ(glide_unlock.count(), 1u);
  // The count stays at 1: the Alt pair uses the lock and unlock entry points and must not end a 2D
  // section it never began.
  EXPECT_EQ(glide_end_2d.count(), 1u);

  // The engine refuses a second lock and writes nothing.
  glide_begin_2d.does([](GuestContext&) {});
  // With nothing written, LockScreen must give 0 rather than an address left from the earlier
  // lock, and the pitch keeps its last value of 4096.
  EXPECT_EQ(call(LockScreen), 0u);
  EXPECT_EQ(call(GetScreenPitch), 4096);
}

TEST_F(DisplayTest, LockInAnUnknownModeGivesNothing) {
  plant32(kDisplayMode, 4);
  EXPECT_EQ(call(LockScreen), 0u);
  // The flag is set even though no pixels were given, so a caller that got 0 still has to call
  // UnlockScreen to clear it.
  EXPECT_EQ(call(IsScreenLocked), 1);
  EXPECT_EQ(call(UnlockScreen), 1);
  EXPECT_EQ(call(IsScreenLocked), 0);
}

TEST_F(DisplayTest, DisplayParamFollowsTheImagesTable) {
  plant32(kDisplayOriginY, 11);
  plant32(kDisplayOriginX, 22);
  plant32(kDisplayWidth, 640);
  plant32(kDisplayHeight, 480);
  plant32(kDisplayFullScreen, 1);
  // Reading the full dword would give a huge negative number; taking the low byte gives 2.
  plant32(kDisplayBytesPerPixel, 0xFFFFFF02u);  // only the byte counts
  // The image's table has six entries, so 6 and -1 fall outside it on either side and give 0. The
  // planted values all differ, which exposes any mix-up between fields.
  const std::pair<int32_t, int32_t> cases[] = {{0, 11}, {1, 22}, {2, 2}, {3, 480}, {4, 640}, {5, 1}, {6, 0}, {-1, 0}};
  for (auto [n, value] : cases) EXPECT_EQ(call(GetDisplayParam, n), value) << n;
}

TEST_F(DisplayTest, FogOnlyInTheGlideMode) {
  plant32(kDisplayMode, kDisplayDDraw16);
  EXPECT_EQ(call(SetDisplayFog, 1u, 2u, 3u, 100u, 200u), 1);
  EXPECT_EQ(glide_fog.count(), 0u);
  plant32(kDisplayMode, kDisplayGlide);
  // Each colour part is cut to its low byte before it reaches Glide: 0x1FF becomes 0xFF, 0x280
  // becomes 0x80 and 0xFFFFFF03 becomes 0x03. The two range values pass unchanged.
  EXPECT_EQ(call(SetDisplayFog, 0x1FFu, 0x280u, 0xFFFFFF03u, 100u, 200u), 1);
  ASSERT_EQ(glide_fog.count(), 1u);
  const auto& fog = glide_fog.last();
  EXPECT_EQ(fog.arg(1), 0xFFu);
  EXPECT_EQ(fog.arg(2), 0x80u);
  EXPECT_EQ(fog.arg(3), 0x03u);
  EXPECT_EQ(fog.arg(4), 100u);
  EXPECT_EQ(fog.arg(5), 200u);
}

TEST_F(DisplayTest, UpdateWindowOriginAsksForTheClientCorner) {
  fake(0x0E000520u).returns(1).pops(8).does([](GuestContext& c) {
    EXPECT_EQ(c.read32(c.esp + 4), kWindowHandle);
    const uint32_t point = c.read32(c.esp + 8);
    // The point must come in as (0, 0), the client area's top left corner, because ClientToScreen
    // converts it in place. Stale coordinates would shift the origin.
    EXPECT_EQ(c.read32(point), 0u);
    EXPECT_EQ(c.read32(point + 4), 0u);
    c.write32(point, 7);
    c.write32(point + 4, 9);
  });
  plant32(kClientToScreenSlot, 0x0E000520u);
  call(UpdateWindowOrigin);
  EXPECT_EQ(ctx.read_i32(kDisplayOriginX), 7);
  EXPECT_EQ(ctx.read_i32(kDisplayOriginY), 9);
}

TEST_F(DisplayTest, ShutdownEndsTheDevicesOfTheMode) {
  for (int32_t kind : {2, 3}) {
    ASSERT_EQ(InitDisplay(ctx, kind, 1u), 1);
    EXPECT_EQ(call(ShutdownDisplay), 1);
    // Both pointers must read zero after the shutdown, which also lets the next kind in the loop
    // start from nothing.
    EXPECT_EQ(ctx.read32(kDirectDraw), 0u) << kind;
    EXPECT_EQ(ctx.read32(kPrimarySurface), 0u) << kind;
  }
  ASSERT_EQ(InitDisplay(ctx, 4, 1u), 1);
  EXPECT_EQ(call(ShutdownDisplay), 1);
  EXPECT_EQ(glide_shutdown.count(), 1u);
  ASSERT_EQ(InitDisplay(ctx, 0, 0u), 1);
  EXPECT_EQ(call(ShutdownDisplay), 1);
  // Shutting down the GDI mode must not reach Glide, so the count stays at the 1 from the Glide
  // shutdown above.
  EXPECT_EQ(glide_shutdown.count(), 1u);
}

// The comparison is with the address itself, so the routine has to return that fixed place in the
// image and not a copy of the text.
TEST_F(DisplayTest, OptionsTextIsThePlayerName) { EXPECT_EQ(call(GetOptionsText), 0x512a04u); }

}  // namespace
}  // namespace game::exe::test
