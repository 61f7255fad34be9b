/*
 * Keeps the mouse position, button bytes and cursor settings in fixed guest words, and shows the
 * cursor either through Windows or by blitting a picture frame, as kSystemCursorFlag selects.
 * SaveCursorClip has to run before InitCursor, which may replace the clip rectangle that
 * ShutdownCursor later puts back. InitCursor loads the pictures and palette that SetCursorKind and
 * DrawCursor depend on in software mode. For a drawn cursor, ReadMousePosition refreshes the
 * position, SetCursorTarget names the pixels, and DrawCursor then combines both with the current
 * kind.
 */
#include "exe/display/mouse.h"

#include "exe/common/window_messages.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/pictures.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/palette.h"

namespace game::exe {

namespace {

using RectFn = uint32_t(uint32_t rect);
using PointFn = uint32_t(uint32_t point);
using SetCursorPosFn = uint32_t(int32_t x, int32_t y);
using LoadCursorAFn = uint32_t(uint32_t instance, uint32_t name);
using SetCursorFn = uint32_t(uint32_t cursor);

constexpr int32_t kFullScreenParam = 5;
constexpr int32_t kCursorPictureDirectory = 4;
constexpr int32_t kCursorPaletteDirectory = 0;

// The word holds a memory block index, not an address; the data address is looked up in the
// block's entry on each call.
uint32_t block_data(GuestContext& ctx, uint32_t index_word) {
  return ctx.read32(memory_block_entry(ctx.read_i32(index_word)) + kBlockData);
}

// A cursor of 0 makes SetCursor remove the pointer from the screen, which ApplySystemCursor uses
// for hiding.
uint32_t show_windows_cursor(GuestContext& ctx, uint32_t cursor) {
  return call_guest<Stdcall, SetCursorFn>(ctx, ctx.read32(kSetCursorSlot), cursor);
}

// Instance 0 is what LoadCursorA requires for the predefined Windows cursors, whose numbers are
// passed in place of a name address.
uint32_t load_windows_cursor(GuestContext& ctx, uint32_t name) {
  return call_guest<Stdcall, LoadCursorAFn>(ctx, ctx.read32(kLoadCursorASlot), 0u, name);
}

// GetCursorPos straight into mouseX and mouseY, which lie as a POINT.
void read_cursor_pos(GuestContext& ctx) {
  call_guest<Stdcall, PointFn>(ctx, ctx.read32(kGetCursorPosSlot), kMouseX);
}

}  // namespace

GUEST_BODY(SaveCursorClip)(GuestContext& ctx) {
  return call_guest<Stdcall, RectFn>(ctx, ctx.read32(kGetClipCursorSlot), kSavedClipRect);
}

GUEST_BODY(InitCursor)(GuestContext& ctx, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  ctx.write32(kCursorClipLeft, static_cast<uint32_t>(left));
  ctx.write32(kCursorClipRight, static_cast<uint32_t>(right));
  ctx.write32(kCursorClipTop, static_cast<uint32_t>(top));
  ctx.write32(kCursorClipBottom, static_cast<uint32_t>(bottom));
  if (GetDisplayParam(ctx, kFullScreenParam) == 1) {
    GuestFrame frame(ctx);
    // ClipCursor needs a RECT in left, top, right, bottom order, while the stored area is left,
    // right, top, bottom, so a separate one is built in guest memory.
    const uint32_t rect = frame.alloc(16);
    ctx.write32(rect + 0, static_cast<uint32_t>(left));
    ctx.write32(rect + 4, static_cast<uint32_t>(top));
    ctx.write32(rect + 8, static_cast<uint32_t>(right));
    ctx.write32(rect + 12, static_cast<uint32_t>(bottom));
    call_guest<Stdcall, RectFn>(ctx, ctx.read32(kClipCursorSlot), rect);
  }
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, kCursorPictureDirectory, kCursorPictureName), kCursorPictureBlock) ==
      0) {
    debug_log(ctx, kPicturesSourceText, 144);
    return 0;
  }
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, kCursorPaletteDirectory, kCursorPaletteName), kCursorPalette, 0,
                        255) == 0) {
    debug_log(ctx, kPicturesSourceText, 154);
    return 0;
  }
  // Converts the palette for the current pixel layout, so the display's layout must be set before
  // InitCursor runs.
  BuildPalette16(ctx, kCursorPalette, kCursorPaletteBlock, ctx.read_i32(kDisplayPixelLayout));
  // Cleared before SetCursorKind, which would otherwise take its Windows branch and leave
  // kCursorKind unset.
  ctx.write32(kSystemCursorFlag, 0);
  SetCursorKind(ctx, 0);
  return 1;
}

GUEST_BODY(ShutdownCursor)(GuestContext& ctx) {
  call_guest<Stdcall, RectFn>(ctx, ctx.read32(kClipCursorSlot), kSavedClipRect);
  if (FreeMemBlock(ctx, ctx.read_i32(kCursorPictureBlock)) == 0) debug_log(ctx, kPicturesSourceText, 205);
  if (FreeMemBlock(ctx, ctx.read_i32(kCursorPaletteBlock)) == 0) debug_log(ctx, kPicturesSourceText, 211);
  return 1;
}

GUEST_BODY(SaveMousePosition)(GuestContext& ctx) {
  ctx.write32(kSavedMouseX, ctx.read32(kMouseX));
  ctx.write32(kSavedMouseY, ctx.read32(kMouseY));
}

GUEST_BODY(RestoreMousePosition)(GuestContext& ctx) {
  const int32_t x = ctx.read_i32(kSavedMouseX);
  const int32_t y = ctx.read_i32(kSavedMouseY);
  ctx.write32(kMouseX, static_cast<uint32_t>(x));
  ctx.write32(kMouseY, static_cast<uint32_t>(y));
  call_guest<Stdcall, SetCursorPosFn>(ctx, ctx.read32(kSetCursorPosSlot), x, y);
}

GUEST_BODY(GetMouseX)(GuestContext& ctx) { return ctx.read_i32(kMouseX); }
GUEST_BODY(GetMouseY)(GuestContext& ctx) { return ctx.read_i32(kMouseY); }

// The subtraction is unsigned so that it wraps without overflow; the cast restores the sign: saved
// 300 and current 280 give -20.
GUEST_BODY(MouseDeltaX)(GuestContext& ctx) {
  return static_cast<int32_t>(ctx.read32(kMouseX) - ctx.read32(kSavedMouseX));
}
GUEST_BODY(MouseDeltaY)(GuestContext& ctx) {
  return static_cast<int32_t>(ctx.read32(kMouseY) - ctx.read32(kSavedMouseY));
}

GUEST_BODY(ReadMousePosition)(GuestContext& ctx) {
  // This first puts screen coordinates into the mouse words, and the subtractions then correct
  // them in place. With the origin at (100, 50), a pointer at (340, 250) becomes (240, 200).
  read_cursor_pos(ctx);
  ctx.write32(kMouseX, ctx.read32(kMouseX) - ctx.read32(kDisplayOriginX));
  ctx.write32(kMouseY, ctx.read32(kMouseY) - ctx.read32(kDisplayOriginY));
}

GUEST_BODY(SetMousePosition)(GuestContext& ctx, int32_t x, int32_t y) {
  call_guest<Stdcall, SetCursorPosFn>(ctx, ctx.read32(kSetCursorPosSlot), x, y);
  // Reading back matters because Windows keeps the pointer inside the clip rectangle, so it may
  // not land on the requested point.
  ReadMousePosition(ctx);
}

// Overwrites the same words that GetMouseX, GetMouseY and DrawCursor use, so they see screen
// coordinates until ReadMousePosition runs again.
GUEST_BODY(ReadMouseScreenPosition)(GuestContext& ctx) { read_cursor_pos(ctx); }

GUEST_BODY(SetLeftButton)(GuestContext& ctx, uint8_t state) {
  ctx.write8(kLeftButton, state);
  return state;
}
GUEST_BODY(SetRightButton)(GuestContext& ctx, uint8_t state) {
  ctx.write8(kRightButton, state);
  return state;
}
GUEST_BODY(SetThirdButton)(GuestContext& ctx, uint8_t state) {
  ctx.write8(kThirdButton, state);
  return state;
}
GUEST_BODY(GetLeftButton)(GuestContext& ctx) { return ctx.read8(kLeftButton); }
GUEST_BODY(GetRightButton)(GuestContext& ctx) { return ctx.read8(kRightButton); }

// Passing 0 for the pixels makes DrawCursor return 0 without drawing.
GUEST_BODY(SetCursorTarget)(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  ctx.write32(kCursorTarget, pixels);
  ctx.write32(kCursorPitch, static_cast<uint32_t>(pitch));
  return 1;
}

GUEST_BODY(SetCursorKind)(GuestContext& ctx, uint8_t kind) {
  if (ctx.read32(kSystemCursorFlag) != 0) {
    // The kind is not stored here, so kCursorKind keeps the last one accepted in software mode.
    show_windows_cursor(ctx, load_windows_cursor(ctx, kind == kCrossCursorKind ? wm::kIdcCross : wm::kIdcArrow));
    return 1;
  }
  const uint32_t frames = GetPictureWord1(ctx, block_data(ctx, kCursorPictureBlock));
  // The count is read as signed: a word of 2^31 or more is no real set's
  // count but a broken file's, and then every kind is refused rather than
  // let through to frames the set doesn't have.
  if (static_cast<int32_t>(kind) < static_cast<int32_t>(frames) || kind == kNoCursor) {
    ctx.write8(kCursorKind, kind);
    return 1;
  }
  return 0;
}

GUEST_BODY(ResetMouseButtons)(GuestContext& ctx) {
  SetCursorKind(ctx, 0);
  SetCursorVisible(ctx, 1);
  ctx.write8(kLeftButton, 0);
  ctx.write8(kRightButton, 0);
}

GUEST_BODY(DrawCursor)(GuestContext& ctx) {
  if (ctx.read32(kSystemCursorFlag) != 0 || ctx.read32(kCursorTarget) == 0 || ctx.read32(kCursorVisible) == 0)
    return 0;
  const uint8_t kind = ctx.read8(kCursorKind);
  if (kind == kNoCursor) return 1;
  // The blitter's palette and clip edges are set for this draw and not put back, so later drawing
  // that needs others must set them.
  SetBlitPalette(ctx, block_data(ctx, kCursorPaletteBlock));
  SetClipRectEdges(ctx, ctx.read_i32(kCursorClipLeft), ctx.read_i32(kCursorClipTop), ctx.read_i32(kCursorClipRight),
                   ctx.read_i32(kCursorClipBottom));
  const uint32_t set = block_data(ctx, kCursorPictureBlock);
  // The frame's own offsets are subtracted from the mouse position: mouse x 320 with an offset of
  // 8 draws at x 312.
  const int32_t x = ctx.read_i32(kMouseX) - GetPictureFrameWord28(ctx, kind, set);
  const int32_t y = ctx.read_i32(kMouseY) - GetPictureFrameWord32(ctx, kind, set);
  BlitClipped(ctx, set, kind, ctx.read32(kCursorTarget), ctx.read_i32(kCursorPitch), x, y);
  return 1;
}

// The code is not a cursor kind: the cross is 1 here but kCrossCursorKind in SetCursorKind.
GUEST_BODY(ApplySystemCursor)(GuestContext& ctx, uint8_t code) {
  if (ctx.read32(kSystemCursorFlag) == 0 || ctx.read32(kCursorVisible) == 0) return show_windows_cursor(ctx, 0);
  return show_windows_cursor(ctx, load_windows_cursor(ctx, code == 1 ? wm::kIdcCross : wm::kIdcArrow));
}

// Only stores the flag; the pointer on screen changes at the next SetCursorKind, ApplySystemCursor
// or SetCursorVisible. InitCursor resets the flag, so system mode has to be chosen after it.
GUEST_BODY(SetSystemCursorFlag)(GuestContext& ctx, int32_t value) {
  ctx.write32(kSystemCursorFlag, static_cast<uint32_t>(value));
  return value;
}

GUEST_BODY(SetCursorVisible)(GuestContext& ctx, int32_t visible) {
  // Stored first because ApplySystemCursor reads it. Code 0 means that showing the cursor in
  // system mode brings back the arrow, even if the cross was up before.
  ctx.write32(kCursorVisible, static_cast<uint32_t>(visible));
  ApplySystemCursor(ctx, 0);
}

}  // namespace game::exe
