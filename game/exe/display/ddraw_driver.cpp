/*
 * Brings up DirectDraw for the main window and owns what comes of it: the two interfaces, the
 * primary and back surfaces, the clipper and a table of offscreen slots, all held as words in
 * guest memory. InitDirectDraw must succeed first; a failing step goes through fail_start, which
 * tears the driver down and destroys the window. A frame is then drawn between a lock and its
 * unlock and shown with FlipScreen. The lock routines share one surface descriptor and the failure
 * paths share one text buffer, so their contents last only until the next use. ReleaseDirectDraw
 * leaves the offscreen slots alone; ShutdownDirectDrawSurfaces empties those.
 */
#include "exe/display/ddraw_driver.h"

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/shell/system_probe.h"
#include "exe/shell/window_state.h"

namespace game::exe {

namespace {

using DirectDrawCreateFn = uint32_t(uint32_t guid, uint32_t object_out, uint32_t outer);
using CreateClipperFn = uint32_t(uint32_t flags, uint32_t clipper_out, uint32_t outer);
using ReleaseFn = uint32_t(uint32_t self);
using RestoreFn = uint32_t(uint32_t self);
using FlipToGdiSurfaceFn = uint32_t(uint32_t self);
using SetCooperativeLevelFn = uint32_t(uint32_t self, uint32_t window, uint32_t flags);
using QueryInterfaceFn = uint32_t(uint32_t self, uint32_t iid, uint32_t out);
using SetDisplayModeFn = uint32_t(uint32_t self, uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh,
                                  uint32_t flags);
using CreateSurfaceFn = uint32_t(uint32_t self, uint32_t desc, uint32_t surface_out, uint32_t outer);
using CreatePaletteFn = uint32_t(uint32_t self, uint32_t flags, uint32_t entries, uint32_t palette_out, uint32_t outer);
using GetAttachedSurfaceFn = uint32_t(uint32_t self, uint32_t caps, uint32_t surface_out);
using GetPixelFormatFn = uint32_t(uint32_t self, uint32_t format);
using SetClipperFn = uint32_t(uint32_t self, uint32_t clipper);
using SetHWndFn = uint32_t(uint32_t self, uint32_t flags, uint32_t window);
using FlipFn = uint32_t(uint32_t self, uint32_t override_surface, uint32_t flags);
using LockFn = uint32_t(uint32_t self, uint32_t rect, uint32_t desc, uint32_t flags, uint32_t event);
using UnlockFn = uint32_t(uint32_t self, uint32_t rect);
using DestroyWindowFn = uint32_t(uint32_t window);
using ClientToScreenFn = uint32_t(uint32_t window, uint32_t point);

// The limit of every copy DDrawErrorText makes, so a buffer handed to it must hold this many
// bytes.
constexpr uint32_t kDDrawErrorTextSize = 136;
constexpr uint32_t kUnknownErrorBufferSize = 52;
// 256 entries of 4 bytes: red, green, blue and flags.
constexpr uint32_t kPaletteBytes = 1024;

// DDSURFACEDESC fields.
constexpr uint32_t kDescFlags = 4;
constexpr uint32_t kDescHeight = 8;
constexpr uint32_t kDescWidth = 12;
constexpr uint32_t kDescBackBufferCount = 20;
constexpr uint32_t kDescCaps = 104;
// DDPIXELFORMAT fields.
constexpr uint32_t kFormatFlags = 4;
constexpr uint32_t kFormatBitCount = 12;
constexpr uint32_t kFormatRedMask = 16;

// The flags word tells DirectDraw which descriptor fields to read: 0x01 caps, 0x02 height, 0x04
// width, 0x20 back buffer count. A field written without its flag is ignored, so the flags and the
// fields filled in must change together.
constexpr uint32_t kDdsdCaps = 0x01;
constexpr uint32_t kDdsdCapsHeightWidth = 0x07;
constexpr uint32_t kDdsdCapsBackBufferCount = 0x21;
constexpr uint32_t kCapsBackBuffer = 0x04;
constexpr uint32_t kCapsPrimary = 0x200;
// Primary (0x200) with complex (0x08); the next value adds flip (0x10), which a primary surface
// with an attached back buffer needs.
constexpr uint32_t kCapsPrimaryComplex = 0x208;
constexpr uint32_t kCapsPrimaryFlipComplex = 0x218;
constexpr uint32_t kCapsModeX = 0x200000;
// Plain offscreen (0x40) in video memory (0x4000); the next value is the same surface in system
// memory (0x800).
constexpr uint32_t kCapsOffscreenVideo = 0x4040;
constexpr uint32_t kCapsOffscreenSystem = 0x840;
// Both memory-placement bits, 0x4000 and 0x800, cleared together when a surface is moved from one
// memory to the other.
constexpr uint32_t kCapsMemoryBits = 0x4800;
constexpr uint32_t kCapsSystemMemory = 0x800;
constexpr uint32_t kSclFullScreen = 0x13;  // full screen, allow reboot, exclusive
constexpr uint32_t kSclNormal = 0x08;
constexpr uint32_t kPcaps8Bit = 4;
constexpr uint32_t kLockWait = 1;
constexpr uint32_t kPixelFormatRgb = 0x40;

struct ModeSize {
  uint32_t width, height, bits;
};

// The mode number's case of InitDirectDraw's table.
ModeSize mode_size(GuestContext& ctx, int32_t mode) {
  // The table counts from 0 and modes from 1, so mode 1 reads entry 0 and mode 8 entry 7.
  // InitDirectDraw rejects other modes before calling, which keeps the index inside the table.
  const uint32_t target = jump_table_target(ctx, kDDrawModeCaseTable, static_cast<uint32_t>(mode - 1));
  switch (target) {
    case 0x432cfb: return {640, 480, 8};
    case 0x432cef: return {640, 480, 16};
    case 0x432d18: return {600, 400, 8};
    case 0x432d0c: return {640, 400, 16};
    case 0x432d35: return {320, 200, 8};
    case 0x432d29: return {320, 200, 16};
    case 0x432d46: return {320, 240, 8};
    case 0x432d57: return {320, 240, 16};
    default: bad_jump_target(InitDirectDraw.address, target);
  }
}

// Drops one reference and leaves the word that held the pointer as it was; release_word also
// clears it, so that a second release finds nothing to do.
uint32_t release(GuestContext& ctx, uint32_t object) {
  return call_virtual<ReleaseFn, Stdcall>(ctx, object, kDdRelease);
}

// Releases the object in `word` when there is one and zeroes the word.
void release_word(GuestContext& ctx, uint32_t word) {
  const uint32_t object = ctx.read32(word);
  if (object == 0) return;
  release(ctx, object);
  ctx.write32(word, 0);
}

// Locks the whole surface (null rectangle) and waits while it is busy instead of failing.
// DirectDraw checks the size field, so it is set before each call. The pixel address and row pitch
// come back in kLockDesc, where the next lock of any surface overwrites them.
uint32_t lock(GuestContext& ctx, uint32_t surface) {
  ctx.write32(kLockDesc, kSurfaceDescSize);
  return call_virtual<LockFn, Stdcall>(ctx, surface, kSurfaceLock, 0u, kLockDesc, kLockWait, 0u);
}

// The null argument matches lock, which takes the whole surface rather than a rectangle.
uint32_t unlock(GuestContext& ctx, uint32_t surface) {
  return call_virtual<UnlockFn, Stdcall>(ctx, surface, kSurfaceUnlock, 0u);
}

// As with the surface descriptor, the size must stand in the structure before the call, or
// DirectDraw refuses it.
uint32_t get_pixel_format(GuestContext& ctx, uint32_t surface, uint32_t format) {
  ctx.write32(format, kPixelFormatSize);
  return call_virtual<GetPixelFormatFn, Stdcall>(ctx, surface, kSurfaceGetPixelFormat, format);
}

// A failed start: everything made so far goes, the result's text is logged
// and the main window is destroyed, which ends the game's message loop.
int32_t fail_start(GuestContext& ctx, uint32_t result, const char* what) {
  // The release comes first and does not touch `result`, so the text logged is still that of the
  // step that failed. The answer is always 0, which lets callers return it as their own failure.
  ReleaseDirectDraw(ctx);
  DDrawErrorText(ctx, result, kDDrawErrorTextBuffer);
  debug_log(ctx, what, kDDrawErrorTextBuffer);
  call_guest<Stdcall, DestroyWindowFn>(ctx, ctx.read32(kDestroyWindowSlot), ctx.read32(kMainWindow));
  return 0;
}

// The lower bound matters because slots are signed: -1 would otherwise give an entry in front of
// the table.
bool valid_slot(int32_t slot) { return slot >= 0 && slot < kOffscreenSurfaceCount; }

// The slot's surface object; 0 for a slot outside the table.
uint32_t slot_surface(GuestContext& ctx, int32_t slot) {
  return valid_slot(slot) ? ctx.read32(offscreen_surface(slot) + kOffscreenObject) : 0u;
}

// DDrawErrorText's texts by result.
struct ErrorText {
  uint32_t code, text;
};
// Searched from end to end by DDrawErrorText. Codes beginning 0x8876 are DirectDraw's own results,
// with the error number in the low 16 bits; those beginning 0x8000 or 0x8007 are general Windows
// ones. Success has an entry too, so it also gets a text.
constexpr ErrorText kErrorTexts[] = {
    {0x80004001u, 0x4c327cu}, {0x80004005u, 0x4c3274u}, {0x8007000Eu, 0x4c3264u}, {0x80070057u, 0x4c3254u},
    {0x88760005u, 0x4c3240u}, {0x88760028u, 0x4c321cu}, {0x8876005Fu, 0x4c3204u}, {0x88760064u, 0x4c31f4u},
    {0x88760078u, 0x4c31e4u}, {0x88760082u, 0x4c31d4u}, {0x88760091u, 0x4c31bcu}, {0x887600B4u, 0x4c31a8u},
    {0x887600D4u, 0x4c318cu}, {0x887600E1u, 0x4c3178u}, {0x887600E6u, 0x4c3164u}, {0x887600FFu, 0x4c3140u},
    {0x88760154u, 0x4c3128u}, {0x8876017Cu, 0x4c3114u}, {0x887601C2u, 0x4c3104u}, {0x8876021Cu, 0x4c30f0u},
    {0x88760249u, 0x4c307cu}, {0x8876024Au, 0x4c304cu}, {0x8876024Eu, 0x4c3054u}, {kDdOk, kDDrawOkText},
};
// The four codes from 0x88760232 go through the image's table.
constexpr uint32_t kTabledErrorFirst = 0x88760232u;
constexpr uint32_t kTabledErrorCount = 4;

// The caller must have checked that the code is one of the four. The index is the distance from
// the first: 0x88760234 reads entry 2.
uint32_t tabled_error_text(GuestContext& ctx, uint32_t code) {
  const uint32_t target = jump_table_target(ctx, kDDrawErrorCaseTable, code - kTabledErrorFirst);
  switch (target) {
    case 0x433810: return 0x4c30d4u;
    case 0x43381a: return 0x4c30bcu;
    case 0x433821: return 0x4c30acu;
    case 0x43382b: return 0x4c308cu;
    default: bad_jump_target(DDrawErrorText.address, target);
  }
}

}  // namespace

GUEST_BODY(GetDirectDrawState)(GuestContext&) { return kDirectDrawState; }

// Returns 1 with everything made, or 0. A bad mode number returns before anything is touched; a
// later failure has already released the objects and destroyed the window. The main window must
// exist beforehand, and since the object words are overwritten without a look at their old
// contents, a second start needs ReleaseDirectDraw first.
GUEST_BODY(InitDirectDraw)(GuestContext& ctx, int32_t mode, uint32_t full_screen, uint32_t want_back_surface,
                           uint32_t, uint32_t, uint32_t origin_x, uint32_t origin_y) {
  if (mode < 1 || mode > 8) {
    debug_log(ctx, "no such display mode");
    return 0;
  }
  const ModeSize size = mode_size(ctx, mode);
  // Stored before the first call that can fail, because ReleaseDirectDraw, reached through
  // fail_start, reads the full-screen flag to decide how to treat the back surface.
  ctx.write32(kFullScreenFlag, full_screen);
  ctx.write32(kBackSurfaceFlag, want_back_surface);
  const uint32_t window = ctx.read32(kMainWindow);

  uint32_t result =
      call_guest<Stdcall, DirectDrawCreateFn>(ctx, ctx.read32(kDirectDrawCreateSlot), 0u, kDirectDraw, 0u);
  if (result != kDdOk) return fail_start(ctx, result, "DirectDrawCreate");

  const uint32_t direct_draw = ctx.read32(kDirectDraw);
  // Must precede SetDisplayMode and the creation of surfaces: DirectDraw wants the cooperative
  // level first, and a full-screen mode change needs exclusive access.
  result = call_virtual<SetCooperativeLevelFn, Stdcall>(ctx, direct_draw, kDdSetCooperativeLevel, window,
                                                        full_screen != 0 ? kSclFullScreen : kSclNormal);
  if (result != kDdOk) return fail_start(ctx, result, "SetCooperativeLevel");

  // The second interface holds a reference of its own, so both words are kept and each is released
  // separately.
  result = call_virtual<QueryInterfaceFn, Stdcall>(ctx, direct_draw, kDdQueryInterface, kDirectDraw2Iid, kDirectDraw2);
  if (result != kDdOk) return fail_start(ctx, result, "QueryInterface");
  const uint32_t direct_draw2 = ctx.read32(kDirectDraw2);

  GuestFrame frame(ctx);
  if (full_screen != 0) {
    result = call_virtual<SetDisplayModeFn, Stdcall>(ctx, direct_draw2, kDdSetDisplayMode, size.width, size.height,
                                                     size.bits, 0u, 0u);
    if (result != kDdOk) return fail_start(ctx, result, "SetDisplayMode");
    // In full screen the picture starts at the corner of the screen, so the origin is zero.
    ctx.write32(origin_x, 0);
    ctx.write32(origin_y, 0);
  } else {
    // In a window the origin is where client point (0, 0) lies on the screen: a client area
    // starting at (100, 80) gives origin_x 100 and origin_y 80.
    const uint32_t point = frame.alloc(8);
    ctx.write32(point, 0);
    ctx.write32(point + 4, 0);
    call_guest<Stdcall, ClientToScreenFn>(ctx, ctx.read32(kClientToScreenSlot), window, point);
    ctx.write32(origin_x, ctx.read32(point));
    ctx.write32(origin_y, ctx.read32(point + 4));
  }

  const uint32_t desc = frame.alloc(kSurfaceDescSize);
  guest_fill(ctx, desc, 0, kSurfaceDescSize);
  ctx.write32(desc, kSurfaceDescSize);
  uint32_t caps;
  // Only full screen can flip, so only there is the back buffer made together with the primary
  // surface, as a chain with one back buffer. A windowed back surface is created on its own
  // further down.
  if (full_screen != 0 && want_back_surface != 0) {
    ctx.write32(desc + kDescFlags, kDdsdCapsBackBufferCount);
    ctx.write32(desc + kDescBackBufferCount, 1);
    caps = kCapsPrimaryFlipComplex;
  } else {
    ctx.write32(desc + kDescFlags, kDdsdCaps);
    caps = full_screen != 0 ? kCapsPrimaryComplex : kCapsPrimary;
  }
  // Narrow modes also ask for Mode X: a 320-wide full-screen mode with a back buffer turns 0x218
  // into 0x200218.
  if (size.width < 640) caps |= kCapsModeX;
  ctx.write32(desc + kDescCaps, caps);
  result = call_virtual<CreateSurfaceFn, Stdcall>(ctx, direct_draw2, kDdCreateSurface, desc, kPrimarySurface, 0u);
  if (result != kDdOk) return fail_start(ctx, result, "primary surface");
  const uint32_t primary = ctx.read32(kPrimarySurface);

  if (want_back_surface != 0) {
    if (full_screen != 0) {
      // The back buffer already exists as part of the primary's chain and is looked up by its
      // capability, not created.
      const uint32_t back_caps = frame.alloc(4);
      ctx.write32(back_caps, kCapsBackBuffer);
      result = call_virtual<GetAttachedSurfaceFn, Stdcall>(ctx, primary, kSurfaceGetAttachedSurface, back_caps,
                                                           kBackSurface);
    } else {
      // The descriptor still holds the primary surface's request, so it is cleared and filled
      // afresh. The size has to be given here, whereas a primary surface takes its size from the
      // display mode.
      guest_fill(ctx, desc, 0, kSurfaceDescSize);
      ctx.write32(desc, kSurfaceDescSize);
      ctx.write32(desc + kDescFlags, kDdsdCapsHeightWidth);
      ctx.write32(desc + kDescHeight, size.height);
      ctx.write32(desc + kDescWidth, size.width);
      ctx.write32(desc + kDescCaps, kCapsOffscreenVideo);
      result = call_virtual<CreateSurfaceFn, Stdcall>(ctx, direct_draw2, kDdCreateSurface, desc, kBackSurface, 0u);
      // Only a lack of video memory is retried: 0x4040 loses its memory bits, leaving 0x40, and
      // gains 0x800, giving 0x840 in system memory. Any other error falls through to the check
      // below.
      if (result == kDdErrOutOfVideoMemory) {
        ctx.write32(desc + kDescCaps, (ctx.read32(desc + kDescCaps) & ~kCapsMemoryBits) | kCapsSystemMemory);
        result = call_virtual<CreateSurfaceFn, Stdcall>(ctx, direct_draw2, kDdCreateSurface, desc, kBackSurface, 0u);
      }
    }
    if (result != kDdOk) return fail_start(ctx, result, "back surface");
  }

  // No fail_start here: CreateWindowClipper has already called it on failure, and a second call
  // would destroy the window again.
  if (CreateWindowClipper(ctx) == 0) return 0;

  result = get_pixel_format(ctx, primary, kPrimaryPixelFormat);
  if (result != kDdOk) return fail_start(ctx, result, "primary pixel format");
  // Zero stays for any display that is not plain 16-bit RGB. The flags are compared for equality,
  // so an 8-bit palettised format, which carries a further flag, does not match.
  ctx.write32(kDriverPixelLayout, 0);
  if (ctx.read32(kPrimaryPixelFormat + kFormatFlags) == kPixelFormatRgb &&
      ctx.read32(kPrimaryPixelFormat + kFormatBitCount) == 16) {
    // The red mask tells the two 16-bit layouts apart: 0xF800 is bits 11 to 15, thus 5-6-5 and
    // layout 1; 0x7C00 is bits 10 to 14, thus 5-5-5 and layout 2. Another mask leaves 0.
    const uint32_t red = ctx.read32(kPrimaryPixelFormat + kFormatRedMask);
    if (red == 0xF800) ctx.write32(kDriverPixelLayout, 1);
    if (red == 0x7C00) ctx.write32(kDriverPixelLayout, 2);
  }

  if (want_back_surface != 0) {
    result = get_pixel_format(ctx, ctx.read32(kBackSurface), kBackPixelFormat);
    if (result != kDdOk) return fail_start(ctx, result, "back pixel format");
  }
  return 1;
}

// Surfaces and palette go before the interfaces they came from. kDirectDraw is the mark that there
// is something to release; it is zeroed near the end, so a repeated call returns at once. Words
// not yet filled by a start that failed midway are passed over by release_word.
GUEST_BODY(ReleaseDirectDraw)(GuestContext& ctx) {
  if (ctx.read32(kDirectDraw) == 0) return;
  release_word(ctx, kPrimarySurface);
  // In full screen the back buffer is attached to the primary surface and
  // went with it; its word is cleared all the same, so that nothing locks
  // the released surface later.
  if (ctx.read32(kFullScreenFlag) == 0)
    release_word(ctx, kBackSurface);
  else
    ctx.write32(kBackSurface, 0);
  release_word(ctx, kScreenPaletteObject);
  release_word(ctx, kDirectDraw2);
  release_word(ctx, kDirectDraw);
  ReleaseWindowClipper(ctx);
}

// Makes a clipper, ties it to the main window and attaches it to the primary surface, which must
// therefore exist. Each step runs only if the one before succeeded, and a failure undoes the whole
// start, not just the clipper.
GUEST_BODY(CreateWindowClipper)(GuestContext& ctx) {
  uint32_t result =
      call_guest<Stdcall, CreateClipperFn>(ctx, ctx.read32(kDirectDrawCreateClipperSlot), 0u, kWindowClipper, 0u);
  if (result == kDdOk) {
    result =
        call_virtual<SetHWndFn, Stdcall>(ctx, ctx.read32(kWindowClipper), kClipperSetHWnd, 0u, ctx.read32(kMainWindow));
  }
  if (result == kDdOk) {
    result = call_virtual<SetClipperFn, Stdcall>(ctx, ctx.read32(kPrimarySurface), kSurfaceSetClipper,
                                                 ctx.read32(kWindowClipper));
  }
  if (result != kDdOk) return fail_start(ctx, result, "clipper");
  return 1;
}

GUEST_BODY(ReleaseWindowClipper)(GuestContext& ctx) { release_word(ctx, kWindowClipper); }

// Returns the new palette object, or 0. The object is not stored here, so the caller holds its
// reference; ReleaseDirectDraw releases whatever stands in kScreenPaletteObject.
GUEST_BODY(CreateScreenPalette)(GuestContext& ctx, uint32_t logical_palette) {
  // Without DirectDraw (a GDI display, or after the release) there is no
  // object to make the palette with: the call would read its method table
  // from address 0.
  const uint32_t direct_draw2 = ctx.read32(kDirectDraw2);
  if (direct_draw2 == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t entries = frame.alloc(kPaletteBytes);
  const uint32_t palette_out = frame.alloc(4);
  // The logical palette starts with 4 bytes of version and count, which DirectDraw's plain entry
  // array lacks: entry 10 is read at offset 44 and written at offset 40. The flags byte is not
  // carried over but set to 0.
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t from = logical_palette + 4 + 4 * i;
    ctx.write8(entries + 4 * i, ctx.read8(from));
    ctx.write8(entries + 4 * i + 1, ctx.read8(from + 1));
    ctx.write8(entries + 4 * i + 2, ctx.read8(from + 2));
    ctx.write8(entries + 4 * i + 3, 0);
  }
  // Preset, so that a call that reports success without an object hands
  // back no palette rather than what the stack held.
  ctx.write32(palette_out, 0);
  const uint32_t result =
      call_virtual<CreatePaletteFn, Stdcall>(ctx, direct_draw2, kDdCreatePalette, kPcaps8Bit, entries, palette_out, 0u);
  if (result != kDdOk) return 0;
  return ctx.read32(palette_out);
}

// Needs the flipping primary surface that InitDirectDraw makes for full screen with a back
// surface.
GUEST_BODY(FlipScreen)(GuestContext& ctx) {
  const uint32_t primary = ctx.read32(kPrimarySurface);
  for (;;) {
    const uint32_t result = call_virtual<FlipFn, Stdcall>(ctx, primary, kSurfaceFlip, 0u, 0u);
    if (result == kDdErrSurfaceLost) {
      // This frame is dropped.
      call_virtual<RestoreFn, Stdcall>(ctx, primary, kSurfaceRestore);
      return result;
    }
    // Still drawing means the previous flip is not finished, so the flip is tried again until it
    // is accepted. Success and other errors go back to the caller.
    if (result != kDdErrWasStillDrawing) return result;
  }
}

GUEST_BODY(FlipToGdiSurface)(GuestContext& ctx) {
  // Without DirectDraw the GDI surface is what is shown already, and the
  // call would go through a null object.
  const uint32_t direct_draw2 = ctx.read32(kDirectDraw2);
  if (direct_draw2 == 0) return kDdOk;
  return call_virtual<FlipToGdiSurfaceFn, Stdcall>(ctx, direct_draw2, kDdFlipToGdiSurface);
}

// Restoring gives a lost surface its memory back but not its pixels, so the contents must be drawn
// again afterwards. Results are ignored, and one surface that cannot be restored does not stop the
// rest.
GUEST_BODY(RestoreSurfaces)(GuestContext& ctx) {
  for (uint32_t word : {kPrimarySurface, kBackSurface}) {
    const uint32_t surface = ctx.read32(word);
    if (surface != 0) call_virtual<RestoreFn, Stdcall>(ctx, surface, kSurfaceRestore);
  }
  for (int32_t slot = 0; slot < kOffscreenSurfaceCount; ++slot) {
    const uint32_t entry = offscreen_surface(slot);
    const uint32_t surface = ctx.read32(entry + kOffscreenObject);
    // Both words are tested because releasing a slot clears only its in-use word; the object word
    // keeps its old value.
    if (ctx.read32(entry + kOffscreenInUse) != 0 && surface != 0)
      call_virtual<RestoreFn, Stdcall>(ctx, surface, kSurfaceRestore);
  }
}

GUEST_BODY(GetDisplayFlag)(GuestContext& ctx) { return ctx.read32(kFullScreenFlag); }

// Marks every slot free without releasing anything, so it belongs before the first surface is
// made. ShutdownDirectDrawSurfaces is the routine for slots that hold surfaces.
GUEST_BODY(ClearSurfaceTable)(GuestContext& ctx) {
  for (int32_t slot = 0; slot < kOffscreenSurfaceCount; ++slot)
    ctx.write32(offscreen_surface(slot) + kOffscreenInUse, 0);
}

// Takes the lowest free slot: with 0 and 1 in use, slot_out receives 2. A full table returns 0 and
// leaves slot_out unwritten. Later failures also return 0 but have written it, so callers must go
// by the return value.
GUEST_BODY(CreateOffscreenSurface)(GuestContext& ctx, uint32_t slot_out, int32_t width, int32_t height) {
  int32_t slot = 0;
  while (slot < kOffscreenSurfaceCount && ctx.read32(offscreen_surface(slot) + kOffscreenInUse) != 0) ++slot;
  if (slot == kOffscreenSurfaceCount) return 0;
  ctx.write32(slot_out, static_cast<uint32_t>(slot));
  // Surfaces come from DirectDraw; a display without it has none to give,
  // and CreateSurface would be called through a null object.
  const uint32_t direct_draw2 = ctx.read32(kDirectDraw2);
  if (direct_draw2 == 0) {
    debug_log(ctx, "offscreen surface without DirectDraw");
    return 0;
  }
  GuestFrame frame(ctx);
  const uint32_t desc = frame.alloc(kSurfaceDescSize);
  const uint32_t surface_out = frame.alloc(4);
  ctx.write32(desc, kSurfaceDescSize);
  ctx.write32(desc + kDescFlags, kDdsdCapsHeightWidth);
  ctx.write32(desc + kDescHeight, static_cast<uint32_t>(height));
  ctx.write32(desc + kDescWidth, static_cast<uint32_t>(width));
  ctx.write32(desc + kDescCaps, kCapsOffscreenSystem);
  // Preset, so that a call that reports success without an object leaves
  // the slot with no surface rather than what the stack held.
  ctx.write32(surface_out, 0);
  const uint32_t result =
      call_virtual<CreateSurfaceFn, Stdcall>(ctx, direct_draw2, kDdCreateSurface, desc, surface_out, 0u);
  if (result != kDdOk) {
    DDrawErrorText(ctx, result, kDDrawErrorTextBuffer);
    debug_log(ctx, "offscreen surface", kDDrawErrorTextBuffer);
    return 0;
  }
  const uint32_t entry = offscreen_surface(slot);
  // The slot is claimed only now, after the surface exists, so each earlier failure leaves it free
  // for the next call.
  ctx.write32(entry + kOffscreenInUse, 1);
  ctx.write32(entry + kOffscreenObject, ctx.read32(surface_out));
  ctx.write32(entry + kOffscreenWidth, static_cast<uint32_t>(width));
  ctx.write32(entry + kOffscreenHeight, static_cast<uint32_t>(height));
  return 1;
}

GUEST_BODY(ReleaseOffscreenSurface)(GuestContext& ctx, int32_t slot) {
  // Checked before the entry's address is worked out, so a slot outside the table is neither read
  // nor written.
  if (!valid_slot(slot)) {
    debug_log(ctx, "no such offscreen slot");
    return 0;
  }
  const uint32_t entry = offscreen_surface(slot);
  if (ctx.read32(entry + kOffscreenInUse) != 1) {
    debug_log(ctx, "offscreen slot not in use");
    return 0;
  }
  const uint32_t surface = ctx.read32(entry + kOffscreenObject);
  if (surface != 0) {
    release(ctx, surface);
    ctx.write32(entry + kOffscreenInUse, 0);
  }
  return 1;
}

// Frees the slots through ReleaseOffscreenSurface, looking only at those marked in use, so a free
// slot logs no complaint.
GUEST_BODY(ShutdownDirectDrawSurfaces)(GuestContext& ctx) {
  for (int32_t slot = 0; slot < kOffscreenSurfaceCount; ++slot)
    if (ctx.read32(offscreen_surface(slot) + kOffscreenInUse) != 0) ReleaseOffscreenSurface(ctx, slot);
}

// The locks and unlocks pass over a surface that does not exist (no back
// surface wanted, the objects released, a slot outside the table or without
// a surface): the call would go through a null object or read past the
// slot table.
GUEST_BODY(LockBackBuffer)(GuestContext& ctx) {
  const uint32_t back = ctx.read32(kBackSurface);
  if (back == 0) {
    debug_log(ctx, "no back surface to lock");
    return 0;
  }
  const uint32_t result = lock(ctx, back);
  if (result != kDdOk) {
    DDrawErrorText(ctx, result, kDDrawErrorTextBuffer);
    debug_log(ctx, "back surface lock", kDDrawErrorTextBuffer);
    return 0;
  }
  // The pixel address is taken from the shared descriptor straight away, before another lock can
  // replace it. The failure value 0 is what the blitters take as a destination to draw nothing
  // into.
  return ctx.read32(kLockDescSurface);
}

// Answers 1 whether or not there was a surface, so it may follow a lock that failed for want of
// one.
GUEST_BODY(UnlockBackBuffer)(GuestContext& ctx) {
  const uint32_t back = ctx.read32(kBackSurface);
  if (back != 0) unlock(ctx, back);
  return 1;
}

GUEST_BODY(LockOffscreenSurface)(GuestContext& ctx, int32_t slot) {
  // ReleaseDirectDraw zeroes the primary surface's word but not the slot table, so this test keeps
  // a slot's leftover object from being locked after the driver has gone.
  if (ctx.read32(kPrimarySurface) == 0) {
    debug_log(ctx, "no primary surface");
    return 0;
  }
  const uint32_t surface = slot_surface(ctx, slot);
  if (surface == 0) {
    debug_log(ctx, "no such offscreen surface");
    return 0;
  }
  const uint32_t result = lock(ctx, surface);
  if (result != kDdOk) {
    DDrawErrorText(ctx, result, kDDrawErrorTextBuffer);
    debug_log(ctx, "offscreen surface lock", kDDrawErrorTextBuffer);
    return 0;
  }
  return ctx.read32(kLockDescSurface);
}

GUEST_BODY(UnlockSurface)(GuestContext& ctx, int32_t slot) {
  const uint32_t surface = slot_surface(ctx, slot);
  if (surface != 0) unlock(ctx, surface);
  return 1;
}

// Writes the text for `code` to `out` and returns 1, or writes a general text containing the code
// and returns 0 when it is unknown.
GUEST_BODY(DDrawErrorText)(GuestContext& ctx, uint32_t code, uint32_t out) {
  uint32_t text = 0;
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) text = e.text;
  // The unsigned subtraction makes one comparison cover both ends: 0x88760235 gives 3 and passes,
  // 0x88760236 gives 4 and fails, and a code below the first wraps to a huge value and fails too.
  if (text == 0 && code - kTabledErrorFirst < kTabledErrorCount) text = tabled_error_text(ctx, code);
  // Copied with the length of the driver's failure text, the buffer its
  // callers hand in: a longer text in the image must not run past it.
  if (text != 0) {
    copy_guest_text(ctx, out, text, kDDrawErrorTextSize);
    return 1;
  }
  GuestFrame frame(ctx);
  // The message is formatted in a temporary buffer first, then goes through the same bounded copy
  // as the fixed texts.
  const uint32_t buffer = frame.alloc(kUnknownErrorBufferSize);
  guest_sprintf(ctx, buffer, kDDrawUnknownErrorFormat, code);
  copy_guest_text(ctx, out, buffer, kDDrawErrorTextSize);
  return 0;
}

}  // namespace game::exe
