// Shared fixture of the display tests: a guest space with a fake monotonic
// clock whose sleeps only move it, no window, and calls of ddraw.dll's
// exports and COM methods as the game makes them, through the guest tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guest_test.h"
#include "ddraw/ddraw.h"
#include "ddraw/frame_pacing.h"
#include "loader/imports.h"
#include "sys/platform.h"

namespace recomp::display_test {

inline constexpr uint32_t kScratch = 0x00500000u;
inline constexpr uint64_t kMs = 1'000'000;

// IDirectDraw methods.
inline constexpr uint32_t kQueryInterface = 0x00, kAddRef = 0x04, kRelease = 0x08;
inline constexpr uint32_t kCreateClipper = 0x10, kCreatePalette = 0x14, kCreateSurface = 0x18;
inline constexpr uint32_t kEnumDisplayModes = 0x20, kGetCaps = 0x2C, kSetDisplayMode = 0x54;
// IDirectDrawSurface methods.
inline constexpr uint32_t kBlt = 0x14, kBltFast = 0x1C, kFlip = 0x2C, kGetAttachedSurface = 0x30;
inline constexpr uint32_t kGetPixelFormat = 0x54, kGetSurfaceDesc = 0x58, kIsLost = 0x60, kLock = 0x64;
inline constexpr uint32_t kSetColorKey = 0x74, kSetPalette = 0x7C, kUnlock = 0x80;
// IDirectDrawPalette methods.
inline constexpr uint32_t kGetEntries = 0x10, kSetEntries = 0x18;

class DisplayTest : public testkit::GuestTest {
 protected:
  DisplayTest() {
    sys::hooks().monotonic_ns = [this] { return now; };
    sys::hooks().sleep_ns = [this](uint64_t ns) {
      sleeps.push_back(ns);
      now += ns;
    };
    host().clocks.start_ns = now;
  }
  ~DisplayTest() override { sys::hooks() = sys::Hooks{}; }


  uint32_t direct_draw() {
    if (dd == 0) {
      EXPECT_EQ(stdcall(ddraw_resolve("DirectDrawCreate"), "DirectDrawCreate", 0u, kOut, 0u), 0u);
      dd = ctx.read32(kOut);
    }
    return dd;
  }
  void set_mode(uint32_t depth) { EXPECT_EQ(method(direct_draw(), kSetDisplayMode, 640u, 480u, depth, 60u, 0u), 0u); }
  // The primary surface, with a back buffer when asked.
  uint32_t primary(bool back_buffer, uint32_t count = 1) {
    plant_surface_desc(back_buffer ? 0x21u : 0x1u, 0, 0, 0x200);
    plant32(kDesc + 20, count);
    EXPECT_EQ(method(direct_draw(), kCreateSurface, kDesc, kOut, 0u), 0u);
    return ctx.read32(kOut);
  }
  uint32_t offscreen(uint32_t width, uint32_t height) {
    plant_surface_desc(0x7, width, height, 0x40);
    EXPECT_EQ(method(direct_draw(), kCreateSurface, kDesc, kOut, 0u), 0u);
    return ctx.read32(kOut);
  }
  void plant_surface_desc(uint32_t flags, uint32_t width, uint32_t height, uint32_t caps) {
    for (uint32_t i = 0; i < 108; i += 4) plant32(kDesc + i, 0);
    plant_dwords(kDesc, {108, flags, height, width});
    plant32(kDesc + 104, caps);
  }
  uint32_t create_palette(uint32_t colours) {
    EXPECT_EQ(method(direct_draw(), kCreatePalette, 0x44u, colours, kOut, 0u), 0u);
    return ctx.read32(kOut);
  }

  const SurfaceRecord& record(uint32_t surface) { return host().ddraw->surfaces.at(surface); }
  uint32_t pixels(uint32_t surface) { return record(surface).pixels; }
  // The pixel memory Lock hands out.
  uint32_t locked(uint32_t surface) {
    EXPECT_EQ(method(surface, kLock, 0u, kLockDesc, 1u, 0u), 0u);
    EXPECT_EQ(method(surface, kUnlock, 0u), 0u);
    return ctx.read32(kLockDesc + 36);
  }

  static constexpr uint32_t kOut = kScratch, kOut2 = kScratch + 4;
  static constexpr uint32_t kDesc = kScratch + 0x100, kLockDesc = kScratch + 0x200, kRect = kScratch + 0x300;
  static constexpr uint32_t kRect2 = kScratch + 0x310, kFx = kScratch + 0x400, kKey = kScratch + 0x500;
  static constexpr uint32_t kEntries = kScratch + 0x1000;

  uint64_t now = 1000 * kMs;     // the fake monotonic clock, ns
  std::vector<uint64_t> sleeps;  // every sleep asked for
  uint32_t dd = 0;
};

}  // namespace recomp::display_test
