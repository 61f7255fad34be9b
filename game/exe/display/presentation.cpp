/*
 * Everything here branches on one display mode word, read afresh from guest memory by each
 * routine. Presenting either ends a Glide frame, flips or blits the back surface, or copies from
 * the numbered surface slot that the mode uses. The two 8-bit modes share palette state:
 * SetScreenPalette leaves the DirectDraw palette object in a guest word, and HandleDisplayMessage
 * puts it back on the surfaces when the application's activation changes. A presented picture must
 * already be unlocked, whereas put_screen_copy writes through a pointer that its caller obtained
 * by locking.
 */
#include "exe/display/presentation.h"

#include "exe/common/window_messages.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/gdi.h"
#include "exe/display/mouse.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/window_state.h"

namespace game::exe {

namespace {

using GlideEndFrameFn = void(uint32_t swap_interval, uint32_t second, uint32_t third, uint32_t clear_colour,
                             uint32_t fifth);
using BltFn = uint32_t(uint32_t self, uint32_t dest_rect, uint32_t source, uint32_t source_rect, uint32_t flags,
                       uint32_t effects);
using BltFastFn = uint32_t(uint32_t self, int32_t x, int32_t y, uint32_t source, uint32_t source_rect,
                           uint32_t transfer);
using SetPaletteFn = uint32_t(uint32_t self, uint32_t palette);
using BitBltFn = uint32_t(uint32_t dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t source_dc,
                          int32_t source_x, int32_t source_y, uint32_t rop);
using RealizePaletteFn = uint32_t(uint32_t dc);
using GetSystemMetricsFn = int32_t(int32_t index);
using RedrawFn = uint32_t();

constexpr uint32_t kBlackness = 0x42;
constexpr uint32_t kBltFastWait = 0x10;

int32_t mode(GuestContext& ctx) { return ctx.read_i32(kDisplayMode); }

// Each ended frame adds one to the frame count, and PresentFrameAlt depends on that count being
// odd or even, so a Glide frame ended by another route would upset its test.
void end_glide_frame(GuestContext& ctx, uint32_t swap_interval) {
  call_guest<Cdecl, GlideEndFrameFn>(ctx, ctx.read32(kGlideEndFrameExportSlot), swap_interval, 0u, 0u, 0u, 0u);
  ctx.write32(kDisplayFrameCount, ctx.read32(kDisplayFrameCount) + 1);
}

uint32_t realize_palette(GuestContext& ctx) {
  return call_guest<Stdcall, RealizePaletteFn>(ctx, ctx.read32(kRealizePaletteSlot), ctx.read32(kMainWindowDC));
}

void set_palette(GuestContext& ctx, uint32_t surface, uint32_t palette) {
  call_virtual<SetPaletteFn, Stdcall>(ctx, surface, kSurfaceSetPalette, palette);
}

// The destination is the main window's device context in every case; the call's result is dropped,
// so a failed copy goes unnoticed by the callers.
void bit_blt(GuestContext& ctx, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t source_dc,
             int32_t source_x, int32_t source_y, uint32_t rop) {
  call_guest<Stdcall, BitBltFn>(ctx, ctx.read32(kBitBltSlot), ctx.read32(kMainWindowDC), x, y, width, height, source_dc,
                                source_x, source_y, rop);
}

int32_t system_metric(GuestContext& ctx, int32_t index) {
  return call_guest<Stdcall, GetSystemMetricsFn>(ctx, ctx.read32(kGetSystemMetricsSlot), index);
}

}  // namespace

GUEST_BODY(PresentFrame)(GuestContext& ctx, uint32_t copy_instead_of_flip, uint32_t swap_interval) {
  if (mode(ctx) == kDisplayGlide) {
    end_glide_frame(ctx, swap_interval);
    return 1;
  }
  const int32_t x = ctx.read_i32(kDisplayOriginX);
  const int32_t y = ctx.read_i32(kDisplayOriginY);
  const int32_t width = ctx.read_i32(kDisplayWidth);
  const int32_t height = ctx.read_i32(kDisplayHeight);
  const uint32_t primary = ctx.read32(kPrimarySurface);
  if (ctx.read32(kDisplayOwnSurface) == 0) {
    // Nothing to show before DirectDraw has its surfaces (or after their
    // release): the flip or blit would go through a null surface.
    const uint32_t back = ctx.read32(kBackSurface);
    // Having nothing to show still answers 1, so the result doesn't tell a caller that a picture
    // reached the screen.
    if (primary == 0 || back == 0) return 1;
    // Both conditions are needed for a flip: in a window, a request to flip falls through to the
    // blit below.
    if (copy_instead_of_flip == 0 && ctx.read32(kFullScreenFlag) != 0) {
      FlipScreen(ctx);
      return 1;
    }
    // The whole back surface to the window's place; it keeps its picture.
    GuestFrame frame(ctx);
    // Each rectangle is four 32-bit words: left, top, right, bottom, the last two exclusive. An
    // origin of (100, 50) with a size of 640 x 480 gives 100, 50, 740, 530.
    const uint32_t to = frame.alloc(16);
    const uint32_t from = frame.alloc(16);
    ctx.write32(to, static_cast<uint32_t>(x));
    ctx.write32(to + 4, static_cast<uint32_t>(y));
    ctx.write32(to + 8, static_cast<uint32_t>(x + width));
    ctx.write32(to + 12, static_cast<uint32_t>(y + height));
    ctx.write32(from, 0);
    ctx.write32(from + 4, 0);
    ctx.write32(from + 8, 640);
    ctx.write32(from + 12, 480);
    call_virtual<BltFn, Stdcall>(ctx, primary, kSurfaceBlt, to, back, from, 0u, 0u);
    return 1;
  }
  const int32_t slot = ctx.read_i32(kDisplaySurfaceSlot);
  switch (mode(ctx)) {
    case kDisplayGdi:
      bit_blt(ctx, x, y, width - x, height - y, ctx.read32(dib_section(slot) + kDibSectionDc),
              ctx.read_i32(kDisplayRectLeft), ctx.read_i32(kDisplayRectTop), wm::kSrcCopy);
      break;
    case kDisplayDDraw8: {
      const uint32_t surface = ctx.read32(offscreen_surface(slot) + kOffscreenObject);
      // As above: without both surfaces the call would go through a null one.
      if (primary != 0 && surface != 0)
        call_virtual<BltFastFn, Stdcall>(ctx, primary, kSurfaceBltFast, x, y, surface, kDisplayRectLeft, kBltFastWait);
      break;
    }
    // Other modes have no copy to make from a surface slot, yet also answer 1.
    default: break;
  }
  return 1;
}

// Ending the frame makes the count even, so a repeated call does nothing: a count of 7 becomes 8,
// and the next call finds the low bit clear. The interval of 0 swaps without waiting for a
// vertical retrace.
GUEST_BODY(PresentFrameAlt)(GuestContext& ctx) {
  if (mode(ctx) == kDisplayGlide && (ctx.read32(kDisplayFrameCount) & 1) != 0) end_glide_frame(ctx, 0);
  return 1;
}

GUEST_BODY(SetScreenPalette)(GuestContext& ctx, uint32_t logical_palette) {
  const uint32_t dc = ctx.read32(kMainWindowDC);
  switch (mode(ctx)) {
    case kDisplayGdi:
      CreateGdiPalette(ctx, logical_palette);
      RealizeGdiPalette(ctx, dc);
      SetDibColours(ctx, ctx.read_i32(kDisplaySurfaceSlot), 0, 255);
      realize_palette(ctx);
      return 1;
    case kDisplayDDraw8: {
      CreateGdiPalette(ctx, logical_palette);
      RealizeGdiPalette(ctx, dc);
      const uint32_t palette = CreateScreenPalette(ctx, logical_palette);
      // Stored before the test, so after a failure the word holds 0 rather than the previous
      // palette object.
      ctx.write32(kScreenPaletteObject, palette);
      if (palette == 0) {
        debug_log(ctx, "screen palette");
        return 0;
      }
      set_palette(ctx, ctx.read32(kPrimarySurface), palette);
      realize_palette(ctx);
      return 1;
    }
    // The 16-bit and Glide modes have no screen palette, so for them 0 means not applicable as
    // much as failed.
    default: return 0;
  }
}

// Only the low 16 bits of the message are compared. Apart from the redraw, the work is done on
// deactivation too, when wparam is 0.
GUEST_BODY(HandleDisplayMessage)(GuestContext& ctx, uint32_t message, uint32_t wparam, uint32_t redraw) {
  if ((message & 0xFFFF) != wm::kWmActivateApp) return 0;
  ctx.write32(kAppActive, wparam);
  switch (mode(ctx)) {
    case kDisplayGdi: {
      const int32_t width = system_metric(ctx, wm::kSmCxScreen);
      const int32_t height = system_metric(ctx, wm::kSmCyScreen);
      // This raster operation paints black without reading a source, hence the source context of
      // 0.
      bit_blt(ctx, 0, 0, width, height, 0u, 0, 0, kBlackness);
      SetDibColours(ctx, ctx.read_i32(kDisplaySurfaceSlot), 0, 255);
      RealizeGdiPalette(ctx, ctx.read32(kMainWindowDC));
      realize_palette(ctx);
      break;
    }
    case kDisplayDDraw8: {
      // The surfaces must be restored before the loop below attaches the palette to them.
      RestoreSurfaces(ctx);
      const uint32_t palette = ctx.read32(kScreenPaletteObject);
      for (uint32_t word : {kPrimarySurface, kBackSurface}) {
        const uint32_t surface = ctx.read32(word);
        if (surface != 0) set_palette(ctx, surface, palette);
      }
      realize_palette(ctx);
      break;
    }
    case kDisplayDDraw16:
      RestoreSurfaces(ctx);
      // A redraw address of 0 means that the caller wants no redraw.
      if (wparam != 0 && redraw != 0) call_guest<Cdecl, RedrawFn>(ctx, redraw);
      break;
    default: break;
  }
  return 1;
}

// An empty result differs from an answer of 0: 0 means the message has been dealt with, while
// empty leaves it to the calling screen.
std::optional<int32_t> answer_window_message(GuestContext& ctx, uint32_t message, uint32_t redraw) {
  switch (message & 0xFFFF) {
    case wm::kWmSetCursor:
      ApplySystemCursor(ctx, 0);
      return 1;
    case wm::kWmWindowPosChanged:
      if (ctx.read32(kFullScreenFlag) == 0) {
        UpdateWindowOrigin(ctx);
        // Unlike in HandleDisplayMessage, the address isn't tested here, so callers must pass a
        // real routine. It runs after the origin update so that it draws for the window's new
        // place.
        call_guest<Cdecl, int32_t()>(ctx, redraw);
      }
      return 0;
    default: return std::nullopt;
  }
}

// The size is 640 x 480 = 307200 pixels times the bytes per pixel: at 2 bytes, 614400 bytes in
// rows of 1280. On success the block remains allocated under the index in index_word, and the
// caller has to free it; on failure the screen has not been locked.
bool take_screen_copy(GuestContext& ctx, uint32_t index_word, uint32_t block_name) {
  const auto bytes = static_cast<uint32_t>(GetDisplayParam(ctx, 2));
  if (AllocMemBlock(ctx, index_word, bytes * 307200, block_name) == 0) return false;
  const int32_t index = ctx.read_i32(index_word);
  const auto row = static_cast<int32_t>(bytes * 640);
  // The width recorded is in bytes, not pixels, because put_screen_copy hands it to CopyRows32 as
  // the length of a row.
  SetMemBlockInfo(ctx, index, row, 480, row);
  const uint32_t copy = GetMemBlockPtr(ctx, index);
  const uint32_t pixels = LockScreen(ctx);
  // A screen that cannot be locked (its surface lost) gives no pixels: the
  // copy would be read from address 0, so the backdrop starts black instead.
  if (pixels != 0) CopyRows32(ctx, pixels, copy, GetScreenPitch(ctx), row, static_cast<uint32_t>(row), 480);
  else guest_fill(ctx, copy, 0, bytes * 307200);
  UnlockScreen(ctx);
  return true;
}

// Size and pitch come from the block's own entry, so index_word must still name the block that
// take_screen_copy filled. The block isn't freed, which lets one copy be put back for many frames.
void put_screen_copy(GuestContext& ctx, uint32_t index_word, uint32_t pixels, int32_t pitch) {
  const uint32_t entry = memory_block_entry(ctx.read_i32(index_word));
  CopyRows32(ctx, ctx.read32(entry + kBlockData), pixels, ctx.read_i32(entry + kBlockPitch), pitch,
             ctx.read32(entry + kBlockWidth), ctx.read32(entry + kBlockHeight));
}

}  // namespace game::exe
