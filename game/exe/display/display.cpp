#include "exe/display/display.h"

#include "exe/common/window_messages.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/gdi.h"
#include "exe/shell/system_probe.h"
#include "exe/shell/window_state.h"

namespace game::exe {

namespace {

using GetSystemMetricsFn = int32_t(int32_t index);
using ClientToScreenFn = uint32_t(uint32_t window, uint32_t point);
using GlideOpenScreenFn = uint32_t(uint32_t window);
using GlideLockFn = uint32_t(uint32_t pixels_out, uint32_t pitch_out);
using GlideNoArgsFn = void();
using GlideSetFogRangeFn = void(uint32_t red, uint32_t green, uint32_t blue, uint32_t fog_near, uint32_t fog_far);

constexpr int32_t kPictureWidth = 640;
constexpr int32_t kPictureHeight = 480;
// InitDirectDraw's two words it does not read, as the set-ups pass them.
constexpr uint32_t kUnusedDDrawWord = 20;

int32_t mode(GuestContext& ctx) { return ctx.read_i32(kDisplayMode); }

void call_engine(GuestContext& ctx, uint32_t slot) { call_guest<Cdecl, GlideNoArgsFn>(ctx, ctx.read32(slot)); }

int32_t system_metric(GuestContext& ctx, int32_t index) {
  return call_guest<Stdcall, GetSystemMetricsFn>(ctx, ctx.read32(kGetSystemMetricsSlot), index);
}

// The picture description a set-up fills.
struct Setup {
  int32_t mode, width, height, origin_x, origin_y, bytes_per_pixel, pitch, own_surface;
};

void store_setup(GuestContext& ctx, const Setup& s) {
  ctx.write32(kDisplayMode, static_cast<uint32_t>(s.mode));
  ctx.write32(kDisplayWidth, static_cast<uint32_t>(s.width));
  ctx.write32(kDisplayHeight, static_cast<uint32_t>(s.height));
  ctx.write32(kDisplayOriginX, static_cast<uint32_t>(s.origin_x));
  ctx.write32(kDisplayOriginY, static_cast<uint32_t>(s.origin_y));
  ctx.write8(kDisplayBytesPerPixel, static_cast<uint8_t>(s.bytes_per_pixel));
  ctx.write32(kDisplayPitch, static_cast<uint32_t>(s.pitch));
  ctx.write32(kDisplayRectLeft, 0);
  ctx.write32(kDisplayRectTop, 0);
  ctx.write32(kDisplayRectRight, static_cast<uint32_t>(s.width));
  ctx.write32(kDisplayRectBottom, static_cast<uint32_t>(s.height));
  ctx.write32(kDisplayOwnSurface, static_cast<uint32_t>(s.own_surface));
  ctx.write32(kDisplayPixelLayout, kLayoutOther);
}

enum class SetupKind { window_picture, small_picture, ddraw8, ddraw16, glide, refused };

// The set-up of a display kind 0..11, through the image's two tables.
SetupKind setup_of_kind(GuestContext& ctx, int32_t kind) {
  const uint32_t index = ctx.read8(kDisplayKindTable + static_cast<uint32_t>(kind));
  const uint32_t target = jump_table_target(ctx, kDisplaySetupTable, index);
  switch (target) {
    case 0x461339: return SetupKind::window_picture;
    case 0x4613c8: return SetupKind::small_picture;
    case 0x46143a: return SetupKind::ddraw8;
    case 0x4614f1: return SetupKind::ddraw16;
    case 0x4615b2: return SetupKind::glide;
    default:
      // The sixth entry leads to the refusal of an unknown kind, inside the
      // routine itself.
      if (target > InitDisplay.address && target < kDisplaySetupTable) return SetupKind::refused;
      bad_jump_target(InitDisplay.address, target);
  }
}

// LockScreen and LockScreenAlt differ only in the engine's lock of mode 3.
uint32_t lock_screen(GuestContext& ctx, uint32_t glide_lock_slot) {
  ctx.write32(kDisplayLocked, 1);
  switch (mode(ctx)) {
    case kDisplayGdi: return ctx.read32(dib_section(ctx.read_i32(kDisplaySurfaceSlot)) + kDibSectionPixels);
    case kDisplayDDraw8:
    case kDisplayDDraw16: {
      const uint32_t pixels = ctx.read32(kDisplayOwnSurface) == 0
                                  ? LockBackBuffer(ctx)
                                  : LockOffscreenSurface(ctx, ctx.read_i32(kDisplaySurfaceSlot));
      ctx.write32(kDisplayPitch, ctx.read32(kLockDescPitch));
      return pixels;
    }
    case kDisplayGlide: {
      // The engine writes nothing when it refuses the lock.
      GuestFrame frame(ctx);
      const uint32_t pixels = frame.alloc(4);
      ctx.write32(pixels, 0);
      call_guest<Cdecl, GlideLockFn>(ctx, ctx.read32(glide_lock_slot), pixels, kDisplayPitch);
      return ctx.read32(pixels);
    }
    default: return 0;
  }
}

int32_t unlock_screen(GuestContext& ctx, uint32_t glide_unlock_slot) {
  ctx.write32(kDisplayLocked, 0);
  switch (mode(ctx)) {
    case kDisplayDDraw8:
    case kDisplayDDraw16:
      if (ctx.read32(kDisplayOwnSurface) == 0)
        UnlockBackBuffer(ctx);
      else
        UnlockSurface(ctx, ctx.read_i32(kDisplaySurfaceSlot));
      break;
    case kDisplayGlide: call_engine(ctx, glide_unlock_slot); break;
    default: break;
  }
  return 1;
}

}  // namespace

GUEST_BODY(InitDisplay)(GuestContext& ctx, int32_t kind, uint32_t full_screen) {
  ProbeSystemInfo(ctx);
  // The game tests the kind unsigned before its table: a negative kind is
  // refused like one above 11.
  if (static_cast<uint32_t>(kind) >= static_cast<uint32_t>(kDisplayKindCount)) {
    debug_log(ctx, "no such display kind");
    return 0;
  }
  switch (setup_of_kind(ctx, kind)) {
    case SetupKind::window_picture: {
      // Centred on the screen.
      const int32_t x = system_metric(ctx, wm::kSmCxScreen) / 2 - kPictureWidth / 2;
      const int32_t y = system_metric(ctx, wm::kSmCyScreen) / 2 - kPictureHeight / 2;
      store_setup(ctx, {kDisplayGdi, kPictureWidth, kPictureHeight, x, y, 1, 640, 1});
      break;
    }
    case SetupKind::small_picture: store_setup(ctx, {kDisplayGdi, 320, 200, 0, 0, 1, 640, 1}); break;
    case SetupKind::ddraw8:
      store_setup(ctx, {kDisplayDDraw8, kPictureWidth, kPictureHeight, 0, 0, 1, 640, 0});
      if (InitDirectDraw(ctx, kDDrawMode640x480x8, full_screen, 1u, kUnusedDDrawWord, kUnusedDDrawWord,
                         kDisplayRectLeft, kDisplayRectTop) == 0) {
        debug_log(ctx, "DirectDraw 8-bit display");
        return 0;
      }
      ctx.write32(kDisplayPixelLayout, ctx.read32(kDriverPixelLayout));
      break;
    case SetupKind::ddraw16:
      store_setup(ctx, {kDisplayDDraw16, kPictureWidth, kPictureHeight, 0, 0, 2, 1280, 0});
      if (InitDirectDraw(ctx, kDDrawMode640x480x16, full_screen, 1u, kUnusedDDrawWord, kUnusedDDrawWord,
                         kDisplayOriginX, kDisplayOriginY) == 0) {
        debug_log(ctx, "DirectDraw 16-bit display");
        return 0;
      }
      ctx.write32(kDisplayPixelLayout, ctx.read32(kDriverPixelLayout));
      break;
    case SetupKind::glide:
      store_setup(ctx, {kDisplayGlide, kPictureWidth, kPictureHeight, 0, 0, 2, 1280, 0});
      ctx.write32(kDisplayPixelLayout, kLayout565);
      if (call_guest<Cdecl, GlideOpenScreenFn>(ctx, ctx.read32(kGlideOpenScreenSlot), ctx.read32(kMainWindow)) == 0)
        return 0;
      break;
    case SetupKind::refused: debug_log(ctx, "no such display kind"); return 0;
  }
  ctx.write32(kDisplayLocked, 0);
  ctx.write32(kDisplayFullScreen, full_screen);
  ctx.write32(kDisplayFrameCount, 0);
  if (ctx.read32(kDisplayOwnSurface) == 1 && CreateDisplaySurfaces(ctx) == 0) {
    debug_log(ctx, "display surface");
    return 0;
  }
  return 1;
}

GUEST_BODY(CreateDisplaySurfaces)(GuestContext& ctx) {
  switch (mode(ctx)) {
    case kDisplayGdi: {
      // Drawing code writes whole rows of the pitch down the picture's height
      // whatever the window's place on the screen, so the section is made
      // that large: rows of the pitch, the picture's height. Sized as the
      // picture less the window's origin, a centred window's section would be
      // narrower and shorter than what is drawn into it, and every frame
      // would write past its end.
      const int32_t width = ctx.read_i32(kDisplayPitch) / ctx.read8(kDisplayBytesPerPixel);
      if (BuildDibSection(ctx, kDisplaySurfaceSlot, width, ctx.read_i32(kDisplayHeight)) == 0) {
        debug_log(ctx, "DIB section");
        return 0;
      }
      return 1;
    }
    case kDisplayDDraw8: {
      const int32_t width = ctx.read_i32(kDisplayRectRight) - ctx.read_i32(kDisplayRectLeft);
      const int32_t height = ctx.read_i32(kDisplayRectBottom) - ctx.read_i32(kDisplayRectTop);
      // The game pushes a fourth word, 0x4000, that the routine never reads.
      if (CreateOffscreenSurface(ctx, kDisplaySurfaceSlot, width, height) == 0) {
        debug_log(ctx, "offscreen display surface");
        return 0;
      }
      return 1;
    }
    case kDisplayDDraw16: debug_log(ctx, "no display surface at 16 bits"); return 0;
    case kDisplayGlide: return 1;
    // No set-up stores another mode; there is nothing to build for one.
    default: return 0;
  }
}

GUEST_BODY(LockScreen)(GuestContext& ctx) { return lock_screen(ctx, kGlideBegin2DSlot); }

GUEST_BODY(UnlockScreen)(GuestContext& ctx) { return unlock_screen(ctx, kGlideEnd2DSlot); }

GUEST_BODY(LockScreenAlt)(GuestContext& ctx) { return lock_screen(ctx, kGlideLockBackBufferSlot); }

GUEST_BODY(UnlockScreenAlt)(GuestContext& ctx) { return unlock_screen(ctx, kGlideUnlockBackBufferSlot); }

GUEST_BODY(IsScreenLocked)(GuestContext& ctx) { return ctx.read_i32(kDisplayLocked); }

GUEST_BODY(GetDisplayMode)(GuestContext& ctx) { return mode(ctx); }

GUEST_BODY(GetScreenPitch)(GuestContext& ctx) { return ctx.read_i32(kDisplayPitch); }

GUEST_BODY(IsRgb565)(GuestContext& ctx) { return ctx.read_i32(kDisplayPixelLayout); }

GUEST_BODY(GetFrameCount)(GuestContext& ctx) { return ctx.read_i32(kDisplayFrameCount); }

GUEST_BODY(GetDisplayParam)(GuestContext& ctx, int32_t n) {
  // Tested unsigned, as the game's bound test before its case table is: a
  // negative n is logged and gives 0 like one above 5.
  if (static_cast<uint32_t>(n) > 5) {
    debug_log(ctx, "no such display parameter");
    return 0;
  }
  const uint32_t target = jump_table_target(ctx, kDisplayParamTable, static_cast<uint32_t>(n));
  switch (target) {
    case 0x461ea0: return ctx.read_i32(kDisplayOriginY);
    case 0x461ea6: return ctx.read_i32(kDisplayOriginX);
    case 0x461eac: return ctx.read_i32(kDisplayWidth);
    case 0x461eb2: return ctx.read_i32(kDisplayHeight);
    case 0x461eb8: return ctx.read_i32(kDisplayFullScreen);
    case 0x461ebe: return ctx.read8(kDisplayBytesPerPixel);
    default: bad_jump_target(GetDisplayParam.address, target);
  }
}

GUEST_BODY(UpdateWindowOrigin)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t point = frame.alloc(8);
  ctx.write32(point, 0);
  ctx.write32(point + 4, 0);
  call_guest<Stdcall, ClientToScreenFn>(ctx, ctx.read32(kClientToScreenSlot), ctx.read32(kMainWindow), point);
  ctx.write32(kDisplayOriginX, ctx.read32(point));
  ctx.write32(kDisplayOriginY, ctx.read32(point + 4));
}

GUEST_BODY(SetDisplayFog)(GuestContext& ctx, uint32_t red, uint32_t green, uint32_t blue, uint32_t fog_near,
                          uint32_t fog_far) {
  if (mode(ctx) == kDisplayGlide)
    call_guest<Cdecl, GlideSetFogRangeFn>(ctx, ctx.read32(kGlideSetFogRangeSlot), red & 0xFF, green & 0xFF, blue & 0xFF,
                                          fog_near, fog_far);
  return 1;
}

GUEST_BODY(ShutdownDisplay)(GuestContext& ctx) {
  switch (mode(ctx)) {
    // The 8-bit mode made the same DirectDraw objects as the 16-bit one.
    case kDisplayDDraw8:
    case kDisplayDDraw16: ReleaseDirectDraw(ctx); break;
    case kDisplayGlide: call_engine(ctx, kGlideShutdownSlot); break;
    default: break;
  }
  return 1;
}

GUEST_BODY(GetOptionsText)(GuestContext&) { return kOptionsName; }

}  // namespace game::exe
