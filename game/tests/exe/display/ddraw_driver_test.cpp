// The DirectDraw screen driver against the emulated DirectDraw: starts in full
// screen and in a window, every failing start step, the offscreen surface
// table, locks, flips, palettes, restores and the result texts.
#include "exe/display/ddraw_driver.h"

#include <set>
#include <string>
#include <tuple>

#include "display/display_fixture.h"

namespace game::exe::test {
namespace {

using ReleaseSig = uint32_t(uint32_t);
using CreateSurfaceSig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t);
using FlipSig = uint32_t(uint32_t, uint32_t, uint32_t);
using LockSig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using PixelFormatSig = uint32_t(uint32_t, uint32_t);
using ThreeSig = uint32_t(uint32_t, uint32_t, uint32_t);
using SixSig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using CreatePaletteSig = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);

// Guest scratch addresses for outputs and inputs. The palette at 0x08001000 takes 4 + 256 * 4 =
// 0x404 bytes, so it ends well before 0x08002000, where the error text tests put their output.
constexpr uint32_t kSlotWord = 0x08000000u;
constexpr uint32_t kOriginX = 0x08000010u;
constexpr uint32_t kOriginY = 0x08000014u;
constexpr uint32_t kDriverPalette = 0x08001000u;

// Adds two things to the display fixture: a recorder for CreateSurface requests and a short form
// of InitDirectDraw. Interceptions are written into the emulated method tables, so they must be in
// place before the start that they watch.
class DDrawDriverTest : public DisplayFixture {
 protected:
  // What CreateSurface was asked: flags, width, height, caps, back-buffer count.
  struct SurfaceAsk {
    // Copied from the surface description whether or not the driver filled them in. A field means
    // something only when its bit is set in flags: 0x1 caps, 0x2 height, 0x4 width, 0x20
    // back-buffer count.
    uint32_t flags, width, height, caps, back_buffers;
  };
  std::vector<SurfaceAsk> surface_asks;

  // Wraps CreateSurface and passes every request on, so the start still gets real emulated
  // surfaces. Requests pile up in surface_asks in call order and are not cleared between starts.
  void record_surface_asks() {
    intercept<CreateSurfaceSig>(
        dd_table(), kDdCreateSurface,
        [this](GuestContext& c, uint32_t original, uint32_t self, uint32_t desc, uint32_t out, uint32_t outer) {
          // The offsets are those of DDSURFACEDESC, where height (+8) comes before width (+12).
          // They are read in swapped order here to match the field order of SurfaceAsk.
          surface_asks.push_back(
              {c.read32(desc + 4), c.read32(desc + 12), c.read32(desc + 8), c.read32(desc + 104), c.read32(desc + 20)});
          return recomp::call_guest<recomp::Stdcall, CreateSurfaceSig>(c, original, self, desc, out, outer);
        });
  }

  // Varies only the mode and the full-screen flag; the other arguments stay the same for every
  // test. The driver writes the origin of the picture to kOriginX and kOriginY.
  int32_t init(int32_t mode, uint32_t full_screen) {
    return call(InitDirectDraw, mode, full_screen, 1u, 20u, 20u, kOriginX, kOriginY);
  }
};

TEST_F(DDrawDriverTest, FullScreenStartMakesAFlippingPrimaryWithItsBackBuffer) {
  record_surface_asks();
  std::vector<uint32_t> levels;
  // Records the cooperative level and then forwards the call, because the later steps of the start
  // need DirectDraw to have accepted it.
  intercept<ThreeSig>(dd_table(), kDdSetCooperativeLevel,
                      [&](GuestContext& c, uint32_t original, uint32_t self, uint32_t window, uint32_t flags) {
                        EXPECT_EQ(window, kWindowHandle);
                        levels.push_back(flags);
                        return recomp::call_guest<recomp::Stdcall, ThreeSig>(c, original, self, window, flags);
                      });
  // A value that is not zero beforehand proves that the full-screen start itself writes the origin
  // 0, 0, and that the zeros are not just fresh memory.
  plant32(kOriginX, 77);
  plant32(kOriginY, 77);

  EXPECT_EQ(init(kDDrawMode640x480x16, 1), 1);

  EXPECT_NE(ctx.read32(kDirectDraw), 0u);
  EXPECT_NE(ctx.read32(kDirectDraw2), 0u);
  EXPECT_NE(ctx.read32(kWindowClipper), 0u);
  const uint32_t primary = ctx.read32(kPrimarySurface);
  // The back buffer is the surface attached to the primary. That is why the test expects a single
  // CreateSurface request below, although two surfaces end up in use.
  EXPECT_EQ(surface(primary).back_buffer, ctx.read32(kBackSurface));
  EXPECT_EQ(dd().display_depth, 16u);
  // 0x13 is full screen (0x1), allow reboot (0x2) and exclusive (0x10).
  EXPECT_EQ(levels, std::vector<uint32_t>{0x13});
  ASSERT_EQ(surface_asks.size(), 1u);
  // 0x21 marks caps and back-buffer count as given, so width and height are not part of this
  // request. Caps 0x218 combine primary (0x200), flip (0x10) and complex (0x8), which a flipping
  // chain needs.
  EXPECT_EQ(surface_asks[0].flags, 0x21u);
  EXPECT_EQ(surface_asks[0].caps, 0x218u);
  EXPECT_EQ(surface_asks[0].back_buffers, 1u);
  EXPECT_EQ(ctx.read32(kOriginX), 0u);
  EXPECT_EQ(ctx.read32(kOriginY), 0u);
  EXPECT_EQ(ctx.read32(kFullScreenFlag), 1u);
  EXPECT_EQ(ctx.read32(kBackSurfaceFlag), 1u);
  EXPECT_EQ(ctx.read32(kDriverPixelLayout), 1u);  // the emulation's 16 bits are 5-6-5
  // 32 is the size of DDPIXELFORMAT, which its first word must hold when the surface is asked for
  // its format.
  EXPECT_EQ(ctx.read32(kPrimaryPixelFormat), 32u);
  EXPECT_EQ(ctx.read32(kBackPixelFormat), 32u);
  EXPECT_EQ(destroy_window.count(), 0u);
}

TEST_F(DDrawDriverTest, WindowStartTakesTheClientPositionAndASurfaceOfItsOwn) {
  record_surface_asks();
  std::vector<uint32_t> levels;
  intercept<ThreeSig>(dd_table(), kDdSetCooperativeLevel,
                      [&](GuestContext& c, uint32_t original, uint32_t self, uint32_t window, uint32_t flags) {
                        levels.push_back(flags);
                        return recomp::call_guest<recomp::Stdcall, ThreeSig>(c, original, self, window, flags);
                      });
  int modes_set = 0;
  // Only counts and does not forward. A window start has to leave the display mode alone, so the
  // count must still be 0 at the end.
  intercept<SixSig>(dd_table(), kDdSetDisplayMode, [&](GuestContext&, uint32_t, auto...) {
    ++modes_set;
    return 0u;
  });
  // Stands in for ClientToScreen, which takes a window and a point and changes the point in place.
  // It is served as Stdcall with two arguments so that the guest stack is balanced on return.
  install_function(0x0E000300u, [](GuestContext& c) {
    recomp::detail::Shape<recomp::Stdcall, uint32_t(uint32_t, uint32_t)>::serve(
        c, [](GuestContext& g, uint32_t, uint32_t point) {
          // Adds an offset instead of storing a fixed position, so the result also shows what the
          // driver passed in: 100 and 50 come out only if the point went in as 0, 0.
          g.write32(point, g.read32(point) + 100);
          g.write32(point + 4, g.read32(point + 4) + 50);
          return 1u;
        });
  });
  plant32(kClientToScreenSlot, 0x0E000300u);

  EXPECT_EQ(init(kDDrawMode640x480x8, 0), 1);

  EXPECT_EQ(ctx.read32(kOriginX), 100u);
  EXPECT_EQ(ctx.read32(kOriginY), 50u);
  // 0x08 is the normal cooperative level, without the full-screen and exclusive bits.
  EXPECT_EQ(levels, std::vector<uint32_t>{0x08});
  EXPECT_EQ(modes_set, 0);
  // A window start makes two separate requests. The primary gives caps only (flags 0x01), and the
  // back surface gives caps, height and width (0x07) and asks for a plain offscreen surface (0x40)
  // in video memory (0x4000).
  ASSERT_EQ(surface_asks.size(), 2u);
  EXPECT_EQ(surface_asks[0].flags, 0x01u);
  EXPECT_EQ(surface_asks[0].caps, 0x200u);
  EXPECT_EQ(surface_asks[1].flags, 0x07u);
  EXPECT_EQ(surface_asks[1].caps, 0x4040u);
  EXPECT_EQ(surface_asks[1].width, 640u);
  EXPECT_EQ(surface_asks[1].height, 480u);
  const uint32_t back = ctx.read32(kBackSurface);
  // No back buffer hangs on the primary here, so the driver has to look after the back surface
  // separately, also on release.
  EXPECT_EQ(surface(ctx.read32(kPrimarySurface)).back_buffer, 0u);
  EXPECT_EQ(surface(back).width, 640u);
  EXPECT_EQ(surface(back).height, 480u);
}

TEST_F(DDrawDriverTest, NarrowModesAskForModeXAndEveryModeForItsSize) {
  record_surface_asks();
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> modes;
  // Keeps size and depth of each mode request and forwards it, so that the start runs through to
  // its end.
  intercept<SixSig>(dd_table(), kDdSetDisplayMode,
                    [&](GuestContext& c, uint32_t original, uint32_t self, uint32_t w, uint32_t h, uint32_t bits,
                        uint32_t rate, uint32_t flags) {
                      modes.emplace_back(w, h, bits);
                      return recomp::call_guest<recomp::Stdcall, SixSig>(c, original, self, w, h, bits, rate, flags);
                    });
  EXPECT_EQ(init(3, 1), 1);  // 320 x 200 at 8 bits in this image's table
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0], std::make_tuple(320u, 200u, 8u));
  // 0x200000 is the Mode X capability, added to the usual caps of a flipping primary for this
  // 320-pixel-wide mode.
  EXPECT_EQ(surface_asks[0].caps, 0x218u | 0x200000u);
  EXPECT_EQ(ctx.read32(kDriverPixelLayout), 0u);  // 8 bits

  // Every mode number asks for its own size and depth, in the order of this image's table.
  call(ReleaseDirectDraw);
  // Drops the entry of the start above, so that the list holds exactly one entry for each of the
  // eight modes. The interception stays in the method table across the releases and keeps
  // recording.
  modes.clear();
  for (int32_t mode = 1; mode <= 8; ++mode) {
    EXPECT_EQ(init(mode, 1), 1) << mode;
    call(ReleaseDirectDraw);
  }
  EXPECT_EQ(modes, (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{640, 480, 8},
                                                                           {600, 400, 8},
                                                                           {320, 200, 8},
                                                                           {320, 240, 8},
                                                                           {640, 480, 16},
                                                                           {640, 400, 16},
                                                                           {320, 200, 16},
                                                                           {320, 240, 16}}));
}

// A bad mode number is turned down before anything happens: the planted 7, which is neither flag
// value, survives, and the window is not destroyed as it is when a later step fails.
TEST_F(DDrawDriverTest, ModeOutsideOneToEightChangesNothing) {
  for (int32_t mode : {0, 9, -1}) {
    plant32(kFullScreenFlag, 7);
    EXPECT_EQ(init(mode, 1), 0) << mode;
    EXPECT_EQ(ctx.read32(kDirectDraw), 0u);
    EXPECT_EQ(ctx.read32(kFullScreenFlag), 7u);
  }
  EXPECT_EQ(destroy_window.count(), 0u);
}

// Every start step that fails tears DirectDraw down, keeps the failure's
// text and destroys the main window.
TEST_F(DDrawDriverTest, EveryFailingStartStepTearsDownAndDestroysTheWindow) {
  // One entry for each call that can fail during a full-screen start. To cover another step, add
  // it to the enum, to the list of the loop and to the switch.
  enum Step { create, level, query, mode, primary, attached, clipper_create, set_hwnd, set_clipper, format };
  for (Step step : {create, level, query, mode, primary, attached, clipper_create, set_hwnd, set_clipper, format}) {
    SCOPED_TRACE(step);
    recomp::build_ddraw_vtables(ctx);
    const uint32_t dd_vt = dd_table(), surface_vt = surface_table(), clipper_vt = clipper_table();
    // Keep the tables to put them back afterwards, each as long as it is
    // (the heap blocks after them are the start's objects).
    auto keep = [&](uint32_t table) {
      // The block size is in bytes and the table holds 32-bit entries, so a quarter of it is the
      // number of methods to keep.
      std::vector<uint32_t> words(recomp::guest_block_size(ctx, table) / 4);
      for (uint32_t i = 0; i < words.size(); ++i) words[i] = ctx.read32(table + 4 * i);
      return words;
    };
    const std::vector<uint32_t> saved_dd = keep(dd_vt), saved_surface = keep(surface_vt),
                                saved_clipper = keep(clipper_vt);
    const uint32_t saved_create = ctx.read32(kDirectDrawCreateSlot);
    const uint32_t saved_clipper_create = ctx.read32(kDirectDrawCreateClipperSlot);
    // The same code for every step, so that one expected text, "surface lost", fits all of them.
    const uint32_t code = kDdErrSurfaceLost;
    switch (step) {
      case create:
        plant32(kDirectDrawCreateSlot, 0x0E000400u);
        // DirectDrawCreate takes three arguments and is Stdcall, so the fake has to take 12 bytes
        // off the stack itself; any other number would leave the guest stack shifted for the
        // caller.
        fake(0x0E000400u).returns(code).pops(12);
        break;
      // The signature given to fail_method has to match the argument count of the method, counting
      // the object itself: three words for SetCooperativeLevel, six for SetDisplayMode. SetClipper
      // below borrows PixelFormatSig because it also takes the object and one more word.
      case level: fail_method<ThreeSig>(dd_vt, kDdSetCooperativeLevel, code); break;
      case query: fail_method<ThreeSig>(dd_vt, kDdQueryInterface, code); break;
      case mode: fail_method<SixSig>(dd_vt, kDdSetDisplayMode, code); break;
      case primary: fail_method<CreateSurfaceSig>(dd_vt, kDdCreateSurface, code); break;
      case attached: fail_method<ThreeSig>(surface_vt, kSurfaceGetAttachedSurface, code); break;
      case clipper_create:
        plant32(kDirectDrawCreateClipperSlot, 0x0E000410u);
        fake(0x0E000410u).returns(code).pops(12);
        break;
      case set_hwnd: fail_method<ThreeSig>(clipper_vt, kClipperSetHWnd, code); break;
      case set_clipper: fail_method<PixelFormatSig>(surface_vt, kSurfaceSetClipper, code); break;
      case format: fail_method<PixelFormatSig>(surface_vt, kSurfaceGetPixelFormat, code); break;
    }
    // The count keeps growing over the loop, so each step is compared with the count just before
    // its own start.
    const size_t destroyed = destroy_window.count();

    // The start has to be full screen: a window start does not set a display mode and makes its
    // back surface itself, so the mode and attached steps would not be reached.
    EXPECT_EQ(init(kDDrawMode640x480x16, 1), 0);

    ASSERT_EQ(destroy_window.count(), destroyed + 1);
    EXPECT_EQ(destroy_window.last().arg(1), kWindowHandle);
    EXPECT_EQ(text(kDDrawErrorTextBuffer), "surface lost");
    for (uint32_t word : {kDirectDraw, kDirectDraw2, kPrimarySurface, kBackSurface, kWindowClipper})
      EXPECT_EQ(ctx.read32(word), 0u) << std::hex << word;

    // Puts the methods back, and below them the two import slots, so that the failure of this step
    // does not reach the next turn of the loop.
    for (uint32_t i = 0; i < saved_dd.size(); ++i) plant32(dd_vt + 4 * i, saved_dd[i]);
    for (uint32_t i = 0; i < saved_surface.size(); ++i) plant32(surface_vt + 4 * i, saved_surface[i]);
    for (uint32_t i = 0; i < saved_clipper.size(); ++i) plant32(clipper_vt + 4 * i, saved_clipper[i]);
    plant32(kDirectDrawCreateSlot, saved_create);
    plant32(kDirectDrawCreateClipperSlot, saved_clipper_create);
  }
}

TEST_F(DDrawDriverTest, WindowBackSurfaceFallsBackToSystemMemoryOnce) {
  for (bool second_fails : {false, true}) {
    SCOPED_TRACE(second_fails);
    std::vector<uint32_t> caps;
    // The interception captures variables of this turn of the loop by reference, so the entry must
    // be put back before the turn ends. Otherwise the next start would call a lambda whose caps
    // list is gone.
    const uint32_t saved = ctx.read32(dd_table() + kDdCreateSurface);
    intercept<CreateSurfaceSig>(
        dd_table(), kDdCreateSurface,
        [&](GuestContext& c, uint32_t original, uint32_t self, uint32_t desc, uint32_t out, uint32_t outer) {
          const uint32_t asked = c.read32(desc + 104);
          caps.push_back(asked);
          // Video memory is refused in both turns, system memory (0x840) only in the second. The
          // primary's request is always forwarded, so what fails is the back surface alone.
          if (asked == 0x4040 || (second_fails && asked == 0x840)) return kDdErrOutOfVideoMemory;
          return recomp::call_guest<recomp::Stdcall, CreateSurfaceSig>(c, original, self, desc, out, outer);
        });
    EXPECT_EQ(init(kDDrawMode640x480x16, 0), second_fails ? 0 : 1);
    // The same three requests in both turns: primary, back surface in video memory, back surface
    // in system memory. When the last one fails too, there is no fourth try and the start answers
    // 0.
    EXPECT_EQ(caps, (std::vector<uint32_t>{0x200, 0x4040, 0x840}));
    plant32(dd_table() + kDdCreateSurface, saved);
    ReleaseDirectDraw(ctx);
  }
}

TEST_F(DDrawDriverTest, PixelLayoutComesFromThePrimarySurfacesFormat) {
  struct Case {
    uint32_t flags, bits, red, layout;
  };
  // Each row after the first two changes something that rules out a known layout. Only flags 0x40
  // with 16 bits give one: red mask 0xF800 is layout 1 and 0x7C00 is layout 2. An extra flag 0x20,
  // another depth or another red mask gives 0.
  const Case cases[] = {
      {0x40, 16, 0xF800, 1}, {0x40, 16, 0x7C00, 2}, {0x60, 16, 0xF800, 0},
      {0x40, 8, 0xF800, 0},  {0x40, 16, 0x001F, 0}, {0x40, 32, 0xF800, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.red);
    const uint32_t saved = ctx.read32(surface_table() + kSurfaceGetPixelFormat);
    // Answers in place of the emulation. The offsets are those of DDPIXELFORMAT: flags at +4, bit
    // count at +12, red mask at +16; the size at +0 must already have been filled in by the
    // driver.
    intercept<PixelFormatSig>(surface_table(), kSurfaceGetPixelFormat,
                              [k](GuestContext& c, uint32_t, uint32_t, uint32_t format) {
                                EXPECT_EQ(c.read32(format), 32u);
                                c.write32(format + 4, k.flags);
                                c.write32(format + 12, k.bits);
                                c.write32(format + 16, k.red);
                                return 0u;
                              });
    // 9 is none of the expected layouts, so a 0 afterwards was written by the start and is not
    // left over.
    plant32(kDriverPixelLayout, 9);
    EXPECT_EQ(init(kDDrawMode640x480x16, 1), 1);
    EXPECT_EQ(ctx.read32(kDriverPixelLayout), k.layout);
    plant32(surface_table() + kSurfaceGetPixelFormat, saved);
    ReleaseDirectDraw(ctx);
  }
}

TEST_F(DDrawDriverTest, ReleaseLetsEverythingGoOnce) {
  // Collects the released objects of all four kinds in one list, which gives the order across the
  // kinds. One offset serves for all the tables because Release is the third method of every COM
  // interface.
  std::vector<uint32_t> released;
  record_method<ReleaseSig>(dd_table(), kDdRelease, released);
  record_method<ReleaseSig>(surface_table(), kDdRelease, released);
  record_method<ReleaseSig>(clipper_table(), kDdRelease, released);
  record_method<ReleaseSig>(dd().palette_vtable, kDdRelease, released);

  // Full screen: the attached back buffer goes with the primary.
  start_ddraw(1);
  plant32(kDriverPalette, 0);
  // CreateScreenPalette only returns the palette. The test stores it in the driver's word itself,
  // since that is where the release looks for it.
  plant32(kScreenPaletteObject, CreateScreenPalette(ctx, kDriverPalette));
  // The handles have to be read now, because the release sets these words to 0.
  const uint32_t primary = ctx.read32(kPrimarySurface), palette = ctx.read32(kScreenPaletteObject),
                 object = ctx.read32(kDirectDraw), clipper = ctx.read32(kWindowClipper);
  call(ReleaseDirectDraw);
  // One object answers both interfaces, so it is released twice.
  EXPECT_EQ(released, (std::vector<uint32_t>{primary, palette, object, object, clipper}));
  for (uint32_t word : {kDirectDraw, kDirectDraw2, kPrimarySurface, kBackSurface, kScreenPaletteObject, kWindowClipper})
    EXPECT_EQ(ctx.read32(word), 0u) << std::hex << word;
  // With every word cleared, a second release finds nothing to let go, and the list stays at five
  // entries.
  call(ReleaseDirectDraw);
  EXPECT_EQ(released.size(), 5u);

  // In a window the back surface is a surface of its own.
  released.clear();
  start_ddraw(0);
  const uint32_t back = ctx.read32(kBackSurface);
  ReleaseDirectDraw(ctx);
  ASSERT_GE(released.size(), 2u);
  // The back surface is released right after the primary. In full screen the palette stood at this
  // place, as the attached buffer had no release of its own.
  EXPECT_EQ(released[1], back);
}

TEST_F(DDrawDriverTest, OffscreenTableHoldsElevenSurfaces) {
  start_ddraw();
  call(ClearSurfaceTable);
  // Width and height differ from slot to slot, so an entry that got the values of another one
  // would show.
  for (int32_t i = 0; i < kOffscreenSurfaceCount; ++i) {
    ASSERT_EQ(call(CreateOffscreenSurface, kSlotWord, 10 + i, 20 + i), 1);
    EXPECT_EQ(ctx.read_i32(kSlotWord), i);
    const uint32_t entry = offscreen_surface(i);
    EXPECT_EQ(ctx.read32(entry + kOffscreenInUse), 1u);
    EXPECT_EQ(ctx.read_i32(entry + kOffscreenWidth), 10 + i);
    EXPECT_EQ(ctx.read_i32(entry + kOffscreenHeight), 20 + i);
    EXPECT_EQ(surface(ctx.read32(entry + kOffscreenObject)).width, uint32_t(10 + i));
  }
  // A marker to show that a failed request leaves the caller's slot word as it was.
  plant32(kSlotWord, 0xAAAA);
  // The word behind the table reads like a slot in use, and is none.
  plant32(offscreen_surface(kOffscreenSurfaceCount) + kOffscreenInUse, 1);
  EXPECT_EQ(call(CreateOffscreenSurface, kSlotWord, 4, 4), 0);
  EXPECT_EQ(ctx.read32(kSlotWord), 0xAAAAu);
  plant32(offscreen_surface(kOffscreenSurfaceCount) + kOffscreenInUse, 0);

  // A released slot is the next one taken.
  EXPECT_EQ(call(ReleaseOffscreenSurface, 4), 1);
  EXPECT_EQ(ctx.read32(offscreen_surface(4) + kOffscreenInUse), 0u);
  // Slot 4 is the only free one in the full table, so the search has to find it and report its
  // number.
  EXPECT_EQ(call(CreateOffscreenSurface, kSlotWord, 4, 4), 1);
  EXPECT_EQ(ctx.read32(kSlotWord), 4u);

  call(ShutdownDirectDrawSurfaces);
  for (int32_t i = 0; i < kOffscreenSurfaceCount; ++i) EXPECT_EQ(ctx.read32(offscreen_surface(i)), 0u);
}

TEST_F(DDrawDriverTest, OffscreenSurfaceAsksForSystemMemoryAndKeepsTheSlotFreeOnFailure) {
  start_ddraw();
  call(ClearSurfaceTable);
  std::vector<uint32_t> caps;
  // Refuses every request without forwarding it. The single entry in caps shows that an offscreen
  // surface goes straight to system memory (0x840) and is not tried a second time.
  intercept<CreateSurfaceSig>(dd_table(), kDdCreateSurface,
                              [&](GuestContext& c, uint32_t, uint32_t, uint32_t desc, uint32_t, uint32_t) {
                                caps.push_back(c.read32(desc + 104));
                                EXPECT_EQ(c.read32(desc), 108u);  // the description's size
                                EXPECT_EQ(c.read32(desc + 4), 7u);
                                return kDdErrOutOfVideoMemory;
                              });
  EXPECT_EQ(call(CreateOffscreenSurface, kSlotWord, 64, 32), 0);
  EXPECT_EQ(caps, std::vector<uint32_t>{0x840});
  EXPECT_EQ(ctx.read32(offscreen_surface(0) + kOffscreenInUse), 0u);
}

// No start_ddraw here: without a DirectDraw object the request has to fail before it takes a slot.
TEST_F(DDrawDriverTest, OffscreenSurfaceWithoutDirectDrawFails) {
  call(ClearSurfaceTable);
  EXPECT_EQ(call(CreateOffscreenSurface, kSlotWord, 64, 32), 0);
  EXPECT_EQ(ctx.read32(offscreen_surface(0) + kOffscreenInUse), 0u);
}

TEST_F(DDrawDriverTest, ReleaseOffscreenSurfaceRefusesBadSlots) {
  call(ClearSurfaceTable);
  // The words before and behind the table read like slots in use.
  for (int32_t slot : {11, -1}) {
    // 11 and -1 are the nearest numbers outside the valid slots 0 to 10. Marked in use and with a
    // made-up object address, they are refused only if the slot number itself is checked; slot 0
    // is in range but free.
    plant32(offscreen_surface(slot) + kOffscreenInUse, 1);
    plant32(offscreen_surface(slot) + kOffscreenObject, 0x5a5a5a5au);
  }
  for (int32_t slot : {11, -1, 0}) EXPECT_EQ(call(ReleaseOffscreenSurface, slot), 0) << slot;
  for (int32_t slot : {11, -1}) EXPECT_EQ(ctx.read32(offscreen_surface(slot) + kOffscreenInUse), 1u) << slot;
  // In use without an object: kept in use.
  plant32(offscreen_surface(2) + kOffscreenInUse, 1);
  plant32(offscreen_surface(2) + kOffscreenObject, 0);
  // The answer is 1 because the slot counts as in use, yet the mark is not cleared when there was
  // no object to release.
  EXPECT_EQ(call(ReleaseOffscreenSurface, 2), 1);
  EXPECT_EQ(ctx.read32(offscreen_surface(2) + kOffscreenInUse), 1u);
}

TEST_F(DDrawDriverTest, LocksHandOutTheSurfacesMemoryAndPitch) {
  start_ddraw();
  call(ClearSurfaceTable);
  ASSERT_EQ(CreateOffscreenSurface(ctx, kSlotWord, 100, 50), 1);
  const int32_t slot = ctx.read_i32(kSlotWord);

  // Cleared first, so that the 108 below, the size of the surface description, must have been
  // written by the lock.
  plant32(kLockDesc, 0);
  EXPECT_EQ(call(LockBackBuffer), surface(ctx.read32(kBackSurface)).pixels);
  EXPECT_EQ(ctx.read32(kLockDesc), 108u);
  // 640 pixels of 2 bytes each make 1280 bytes a row. The offscreen surface below has 100 pixels
  // and so 200. Both locks fill the same description, so a pitch is valid only until the next
  // lock.
  EXPECT_EQ(ctx.read32(kLockDescPitch), 1280u);
  EXPECT_EQ(call(UnlockBackBuffer), 1);

  EXPECT_EQ(call(LockOffscreenSurface, slot), surface(ctx.read32(offscreen_surface(slot) + kOffscreenObject)).pixels);
  EXPECT_EQ(ctx.read32(kLockDescPitch), 200u);
  EXPECT_EQ(call(UnlockSurface, slot), 1);

  // Failed locks give no pixels.
  fail_method<LockSig>(surface_table(), kSurfaceLock, kDdErrSurfaceLost);
  EXPECT_EQ(call(LockBackBuffer), 0u);
  EXPECT_EQ(call(LockOffscreenSurface, slot), 0u);
  EXPECT_EQ(text(kDDrawErrorTextBuffer), "surface lost");
  plant32(kBackSurface, 0);  // no back surface: nothing to lock
  EXPECT_EQ(call(LockBackBuffer), 0u);
}

TEST_F(DDrawDriverTest, OffscreenLockNeedsAPrimarySurfaceAndASurfaceInTheSlot) {
  std::vector<uint32_t> locked;
  record_method<LockSig>(surface_table(), kSurfaceLock, locked);
  call(ClearSurfaceTable);
  EXPECT_EQ(call(LockOffscreenSurface, 0), 0u);  // no DirectDraw at all
  start_ddraw();
  for (int32_t slot : {11, -1}) {
    // The slots outside the table get a real surface that could be locked. Only the check of the
    // slot number keeps the driver from doing so, and the empty list of locks proves that it did
    // not.
    plant32(offscreen_surface(slot) + kOffscreenInUse, 1);
    plant32(offscreen_surface(slot) + kOffscreenObject, ctx.read32(kBackSurface));
  }
  for (int32_t slot : {0, 11, -1}) EXPECT_EQ(call(LockOffscreenSurface, slot), 0u) << slot;
  EXPECT_TRUE(locked.empty());
  EXPECT_EQ(call(UnlockSurface, 11), 1);
}

TEST_F(DDrawDriverTest, FlipRetriesWhileStillDrawingAndRestoresALostSurface) {
  // The results that Flip gives one after another, the answer expected from FlipScreen, and how
  // many surfaces get restored.
  struct Case {
    std::vector<uint32_t> results;
    uint32_t answer;
    size_t restores;
  };
  // "Still drawing" is tried again until another result comes: the first row takes three flips. A
  // lost surface is restored once and its code is returned without another flip, and any other
  // error ends the loop at once.
  const Case cases[] = {
      {{kDdErrWasStillDrawing, kDdErrWasStillDrawing, kDdOk}, kDdOk, 0},
      {{kDdErrSurfaceLost}, kDdErrSurfaceLost, 1},
      {{kDdErrWasStillDrawing, kDdErrGeneric}, kDdErrGeneric, 0},
  };
  start_ddraw();
  std::vector<uint32_t> restored;
  record_method<ReleaseSig>(surface_table(), kSurfaceRestore, restored);
  for (const Case& k : cases) {
    size_t flips = 0;
    const uint32_t saved = ctx.read32(surface_table() + kSurfaceFlip);
    intercept<FlipSig>(surface_table(), kSurfaceFlip, [&](GuestContext&, uint32_t, uint32_t self, uint32_t, uint32_t) {
      EXPECT_EQ(self, ctx.read32(kPrimarySurface));
      // Takes the next result of the row for each call. The last one has to be a code that ends
      // the retries, as there is no result after it.
      return k.results[flips++];
    });
    restored.clear();
    EXPECT_EQ(call(FlipScreen), k.answer);
    EXPECT_EQ(flips, k.results.size());
    EXPECT_EQ(restored.size(), k.restores);
    plant32(surface_table() + kSurfaceFlip, saved);
  }
}

TEST_F(DDrawDriverTest, FlipShowsTheBackBuffer) {
  start_ddraw();
  const uint32_t back_pixels = LockBackBuffer(ctx);
  ctx.write16(back_pixels, 0x1234);
  UnlockBackBuffer(ctx);
  const uint64_t flips = dd().flip_count;
  EXPECT_EQ(call(FlipScreen), kDdOk);
  EXPECT_EQ(dd().flip_count, flips + 1);
  // The primary's pixels are looked up after the flip, so the check holds whether the flip copied
  // the pixels or exchanged the two buffers.
  EXPECT_EQ(ctx.read16(surface(ctx.read32(kPrimarySurface)).pixels), 0x1234);
}

TEST_F(DDrawDriverTest, RestoreSurfacesRestoresEverySurfaceInUse) {
  // Started in a window so that the back surface is separate and has to be restored by a call of
  // its own.
  start_ddraw(0);
  call(ClearSurfaceTable);
  ASSERT_EQ(CreateOffscreenSurface(ctx, kSlotWord, 8, 8), 1);
  ASSERT_EQ(CreateOffscreenSurface(ctx, kSlotWord, 8, 8), 1);
  // The object stays in the entry; only the mark is cleared. This shows that the mark decides what
  // is restored, not the presence of an object.
  plant32(offscreen_surface(0) + kOffscreenInUse, 0);  // marked free: skipped
  std::vector<uint32_t> restored;
  record_method<ReleaseSig>(surface_table(), kSurfaceRestore, restored);
  call(RestoreSurfaces);
  EXPECT_EQ(restored, (std::vector<uint32_t>{ctx.read32(kPrimarySurface), ctx.read32(kBackSurface),
                                             ctx.read32(offscreen_surface(1) + kOffscreenObject)}));
}

TEST_F(DDrawDriverTest, ScreenPaletteTakesRedGreenBlueOfEveryEntry) {
  start_ddraw(1, kDDrawMode640x480x8);
  plant32(kDriverPalette, 0x01000300);
  // Entries start 4 bytes in, behind a header word. Red is i, green 255 - i and blue i / 2, so
  // swapped channels would show: entry 200 has to become 200, 55, 100. The top byte is 0xFF so
  // that clearing it can be seen.
  for (uint32_t i = 0; i < 256; ++i) plant32(kDriverPalette + 4 + 4 * i, i | (255 - i) << 8 | (i / 2) << 16 | 0xFF000000u);
  std::vector<uint32_t> flags;
  intercept<CreatePaletteSig>(dd_table(), kDdCreatePalette,
                              [&](GuestContext& c, uint32_t original, uint32_t self, uint32_t f, uint32_t entries,
                                  uint32_t out, uint32_t outer) {
                                flags.push_back(f);
                                // Entry 7 stands for all of them: its fourth byte, at offset 31,
                                // was planted as 0xFF and must reach DirectDraw as 0.
                                EXPECT_EQ(c.read8(entries + 4 * 7 + 3), 0);  // flags cleared
                                return recomp::call_guest<recomp::Stdcall, CreatePaletteSig>(c, original, self, f,
                                                                                             entries, out, outer);
                              });
  const uint32_t palette = call(CreateScreenPalette, kDriverPalette);
  ASSERT_NE(palette, 0u);
  EXPECT_EQ(flags, std::vector<uint32_t>{4});
  const auto& colours = dd().palettes.at(palette).colours;
  EXPECT_EQ(colours[0], (std::array<uint8_t, 3>{0, 255, 0}));
  EXPECT_EQ(colours[200], (std::array<uint8_t, 3>{200, 55, 100}));
  EXPECT_EQ(ctx.read32(kScreenPaletteObject), 0u);  // the caller keeps it

  fail_method<CreatePaletteSig>(dd_table(), kDdCreatePalette, kDdErrGeneric);
  EXPECT_EQ(call(CreateScreenPalette, kDriverPalette), 0u);
}

TEST_F(DDrawDriverTest, SmallQueries) {
  // The answer is the address of the state itself, not a copy of it.
  EXPECT_EQ(call(GetDirectDrawState), kDirectDrawState);
  plant32(kFullScreenFlag, 1);
  EXPECT_EQ(call(GetDisplayFlag), 1u);
  EXPECT_EQ(call(FlipToGdiSurface), kDdOk);  // no DirectDraw: nothing to do
  start_ddraw();
  EXPECT_EQ(call(FlipToGdiSurface), kDdOk);
}

TEST_F(DDrawDriverTest, ErrorTextsFollowTheTable) {
  constexpr uint32_t kOut = 0x08002000u;
  struct Case {
    uint32_t code;
    int32_t known;
    const char* text;
  };
  // The middle column is the return value: 1 for a code with a text, 0 for one without. An unknown
  // code still gets a text, made from its hexadecimal digits, so the output is filled either way.
  const Case cases[] = {
      {kDdOk, 1, "ok"},
      {kDdErrSurfaceLost, 1, "surface lost"},
      {0x80004005u, 1, "generic"},
      {0x88760233u, 1, "no DirectDraw hardware"},  // through the image's table
      {0x88760236u, 0, "unknown 88760236"},
      {0x12345678u, 0, "unknown 12345678"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call(DDrawErrorText, k.code, kOut), k.known) << std::hex << k.code;
    EXPECT_EQ(text(kOut), k.text);
  }
}

// Every code of the table, and the four the image's table leads to, has a
// text of its own, each starting on a word as the compiler lays texts out:
// a three-letter text on every word of the texts' place shows which.
TEST_F(DDrawDriverTest, EveryKnownCodeHasATextOfItsOwnOnAWord) {
  constexpr uint32_t kOut = 0x08002000u;
  // Two letters, a dot and the closing zero fill one word exactly. The range has 0x250 / 4 = 148
  // words, from "Aa." to "Fr.", and no label repeats. A text that started one byte late would read
  // "a." and fail the length check.
  for (uint32_t at = 0x4c3040u, i = 0; at < 0x4c3290u; at += 4, ++i)
    plant_cstr(at, std::string{char('A' + i / 26 % 26), char('a' + i % 26), '.'});
  const uint32_t codes[] = {
      kDdOk,       0x80004001u, 0x80004005u, 0x8007000Eu, 0x80070057u, 0x88760005u, 0x88760028u, 0x8876005Fu,
      0x88760064u, 0x88760078u, 0x88760082u, 0x88760091u, 0x887600B4u, 0x887600D4u, 0x887600E1u, 0x887600E6u,
      0x887600FFu, 0x88760154u, 0x8876017Cu, 0x887601C2u, 0x8876021Cu, 0x88760249u, 0x8876024Au, 0x8876024Eu,
      0x88760232u, 0x88760233u, 0x88760234u, 0x88760235u,
  };
  // insert reports false for a text that is already there, so two codes sharing one text are
  // caught.
  std::set<std::string> seen;
  for (const uint32_t code : codes) {
    EXPECT_EQ(call(DDrawErrorText, code, kOut), 1) << std::hex << code;
    EXPECT_EQ(text(kOut).size(), 3u) << std::hex << code << ": " << text(kOut);
    EXPECT_TRUE(seen.insert(text(kOut)).second) << std::hex << code << ": " << text(kOut);
  }
}

}  // namespace
}  // namespace game::exe::test
