// Tests of the screen driver, the display state and presentation: the
// runtime's emulated DirectDraw behind the executable's import slots, the
// image's case tables and texts the routines read, fakes for the window
// functions, the GDI routines and the engine's display entry points, and a
// way to put a stand-in before any DirectDraw method (failure injection).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/gdi.h"
#include "exe/display/presentation.h"
#include "exe/shell/system_probe.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_state.h"
#include "guest_test.h"
#include "ddraw/ddraw.h"
#include "loader/imports.h"

namespace game::exe::test {

using recomp::GuestContext;

inline constexpr uint32_t kWindowHandle = 0x00010010u;
inline constexpr uint32_t kWindowDC = 32;
inline constexpr uint32_t kDibPixels = 0x09000000u;
inline constexpr uint32_t kDibDC = 0x77;
inline constexpr int32_t kDibSlot = 3;
inline constexpr uint32_t kGlidePixels = 0x0A000000u;

class DisplayFixture : public recomp::testkit::GuestTest {
 protected:
  DisplayFixture() {
    plant32(kDirectDrawCreateSlot,
            plant_import("ddraw.dll!DirectDrawCreate", recomp::ddraw_resolve("DirectDrawCreate")));
    plant32(kDirectDrawCreateClipperSlot,
            plant_import("ddraw.dll!DirectDrawCreateClipper", recomp::ddraw_resolve("DirectDrawCreateClipper")));
    plant32(kGetSystemMetricsSlot,
            plant_import("user32.dll!GetSystemMetrics", recomp::user32_resolve("GetSystemMetrics")));
    plant32(kClientToScreenSlot, plant_import("user32.dll!ClientToScreen", recomp::user32_resolve("ClientToScreen")));
    plant32(kSprintfSlot, plant_import("msvcrt.dll!sprintf", recomp::crt_function("msvcrt.dll", "sprintf")));
    plant32(kDestroyWindowSlot, kDestroyWindowFake);
    plant32(kBitBltSlot, kBitBltFake);
    plant32(kRealizePaletteSlot, kRealizePaletteFake);
    plant32(kMainWindow, kWindowHandle);
    plant32(kMainWindowDC, kWindowDC);

    // InitDirectDraw's modes: 1..4 at 8 bits, 5..8 at 16.
    plant_dwords(kDDrawModeCaseTable, {0x432cfb, 0x432d18, 0x432d35, 0x432d46, 0x432cef, 0x432d0c, 0x432d29, 0x432d57});
    plant_dwords(kDDrawErrorCaseTable, {0x433810, 0x43381a, 0x433821, 0x43382b});
    plant_cstr(kDDrawOkText, "ok");  // four bytes before the format text
    plant_cstr(0x4c3104u, "surface lost");
    plant_cstr(0x4c3274u, "generic");
    plant_cstr(0x4c30bcu, "no DirectDraw hardware");
    plant_cstr(kDDrawUnknownErrorFormat, "unknown %08x");

    // Display kinds 0..5 give set-ups A..F; the rest repeat them.
    plant_bytes(kDisplayKindTable, {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5});
    plant_dwords(kDisplaySetupTable, {0x461339, 0x4613c8, 0x46143a, 0x4614f1, 0x4615b2, 0x461330});
    // GetDisplayParam: 0 y, 1 x, 2 bytes per pixel, 3 height, 4 width, 5 full screen.
    plant_dwords(kDisplayParamTable, {0x461ea0, 0x461ea6, 0x461ebe, 0x461eb2, 0x461eac, 0x461eb8});

    stand_in(ProbeSystemInfo, [this](GuestContext&) {
      ++probes;
      return 1;
    });
    stand_in(BuildDibSection, [this](GuestContext& c, uint32_t slot_out, int32_t width, int32_t height) {
      dib_sizes.push_back({width, height});
      if (!dib_builds) return 0;
      c.write32(slot_out, kDibSlot);
      c.write32(dib_section(kDibSlot) + kDibSectionPixels, kDibPixels);
      c.write32(dib_section(kDibSlot) + kDibSectionDc, kDibDC);
      return 1;
    });
    for (auto [slot, at] : {std::pair{kGlideOpenScreenSlot, 0x0E000100u},
                            {kGlideBegin2DSlot, 0x0E000110u},
                            {kGlideEnd2DSlot, 0x0E000120u},
                            {kGlideLockBackBufferSlot, 0x0E000130u},
                            {kGlideUnlockBackBufferSlot, 0x0E000140u},
                            {kGlideSetFogRangeSlot, 0x0E000150u},
                            {kGlideShutdownSlot, 0x0E000160u},
                            {kGlideEndFrameExportSlot, 0x0E000170u}})
      plant32(slot, at);
    recomp::build_ddraw_vtables(ctx);
  }

  recomp::DirectDrawState& dd() { return recomp::ddraw_state(ctx); }
  uint32_t dd_table() { return dd().direct_draw_vtable; }
  uint32_t surface_table() { return dd().surface_vtable; }
  uint32_t clipper_table() { return dd().clipper_vtable; }
  const recomp::SurfaceRecord& surface(uint32_t object) { return dd().surfaces.at(object); }

  // Puts `f` before the method at `offset` of `table`: f(ctx, original
  // method, arguments...) answers the call, calling the original or not.
  template <class Sig, class F>
  void intercept(uint32_t table, uint32_t offset, F f) {
    const uint32_t original = ctx.read32(table + offset);
    const uint32_t at = 0x0E800000u + 16 * next_stub_++;
    install_function(at, [f, original](GuestContext& c) mutable {
      recomp::detail::Shape<recomp::Stdcall, Sig>::serve(
          c, [&](GuestContext& g, auto... a) { return f(g, original, a...); });
    });
    plant32(table + offset, at);
  }
  // Makes the method fail with `code` without calling it.
  template <class Sig>
  void fail_method(uint32_t table, uint32_t offset, uint32_t code) {
    intercept<Sig>(table, offset, [code](GuestContext&, uint32_t, auto...) { return code; });
  }
  // Records the object of every call of the method, then runs it.
  template <class Sig>
  void record_method(uint32_t table, uint32_t offset, std::vector<uint32_t>& objects) {
    intercept<Sig>(table, offset, [&objects](GuestContext& c, uint32_t original, uint32_t self, auto... a) {
      objects.push_back(self);
      return recomp::call_guest<recomp::Stdcall, Sig>(c, original, self, a...);
    });
  }

  // A 16-bit full-screen DirectDraw start as the 16-bit set-up makes it.
  void start_ddraw(uint32_t full_screen = 1, int32_t mode = kDDrawMode640x480x16) {
    ASSERT_EQ(InitDirectDraw(ctx, mode, full_screen, 1u, 20u, 20u, kDisplayOriginX, kDisplayOriginY), 1);
  }

  std::string text(uint32_t at) { return recomp::read_guest_bytes_until_nul(ctx, at, 200); }

  static constexpr uint32_t kDestroyWindowFake = 0x0E000000u;
  static constexpr uint32_t kBitBltFake = 0x0E000010u;
  static constexpr uint32_t kRealizePaletteFake = 0x0E000020u;
  recomp::testkit::Fake& destroy_window = fake(kDestroyWindowFake).returns(1).pops(4);
  // BitBlt's ninth argument, the raster operation, of every call.
  std::vector<uint32_t> raster_ops;
  recomp::testkit::Fake& bit_blt = fake(kBitBltFake).returns(1).pops(36).does([this](GuestContext& c) {
    raster_ops.push_back(c.read32(c.esp + 36));
  });
  recomp::testkit::Fake& realize_palette = fake(kRealizePaletteFake).returns(0).pops(4);
  recomp::testkit::Fake& glide_open = fake(0x0E000100u).returns(1);
  recomp::testkit::Fake& glide_begin_2d = fake(0x0E000110u).returns(1);
  recomp::testkit::Fake& glide_end_2d = fake(0x0E000120u);
  recomp::testkit::Fake& glide_lock = fake(0x0E000130u).returns(1);
  recomp::testkit::Fake& glide_unlock = fake(0x0E000140u);
  recomp::testkit::Fake& glide_fog = fake(0x0E000150u);
  recomp::testkit::Fake& glide_shutdown = fake(0x0E000160u);
  recomp::testkit::Fake& glide_end_frame = fake(0x0E000170u);

  int probes = 0;
  bool dib_builds = true;
  std::vector<std::pair<int32_t, int32_t>> dib_sizes;

 private:
  uint32_t next_stub_ = 0;
};

}  // namespace game::exe::test
