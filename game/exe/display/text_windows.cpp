/*
 * Keeps a guest-memory table of 31 text windows, draws them and tracks which one the player is
 * pointing at or has chosen. SetUpTextWindows must load the picture set before a pictured window
 * is opened or drawn, since measuring and blitting both read its address from kWindowPictureSet.
 * Two shared words steer the looks: kActiveTextWindow decides how DrawTextWindow paints a window,
 * while kHighlightedTextWindow remembers which one was last painted as active, so it can be
 * repainted when the choice moves on. The pointer (UpdateTextWindows) and the focus keys
 * (focus_step, then SelectTextWindow) both work through this pair. While kEditLineActive is set,
 * neither path changes them.
 */
#include "exe/display/text_windows.h"

#include <cmath>

#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/common/guest_text.h"
#include "exe/display/line_editor.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

namespace {

// The display values a text-only window is clipped to.
constexpr int32_t kDisplayParamX = 1, kDisplayParamY = 0, kDisplayParamWidth = 4, kDisplayParamHeight = 3;
// A text-only window's text sits this far below its text row.
constexpr int32_t kTextOnlyRise = 15;
// A pressed framed button's text sits this much lower.
constexpr int32_t kPressedDrop = 2;
// Default text position of a window: half its width plus this, and its first
// frame's width less this.
constexpr int32_t kDefaultTextXOffset = 3;
// Subtracted, unlike the x offset: a window without pictures that is 30 high gets its text at y
// 20.
constexpr int32_t kDefaultTextYOffset = 10;

constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

// Guards the table: text_window(n) multiplies without a check, so a number outside 0..30 would
// address memory beyond the records.
bool is_window(int32_t n) { return n >= 0 && n < kTextWindowCount; }

int32_t field_i32(GuestContext& ctx, int32_t n, uint32_t field) { return ctx.read_i32(text_window(n) + field); }

bool is_open(GuestContext& ctx, int32_t n) { return ctx.read32(text_window(n) + kWindowOpen) != 0; }

// Frame numbers are looked up in the set that kWindowPictureSet points to at the moment of the
// call.
int32_t frame_width(GuestContext& ctx, int32_t frame) {
  return GetPictureFrameWidth(ctx, frame, ctx.read32(kWindowPictureSet));
}

// Adds with wraparound by way of unsigned, because signed overflow is undefined in C++ and
// positions come unchecked from descriptors and callers.
int32_t sum(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// Only these four fields are cleared; text, colours and position keep their old contents.
// kStyleReset has no case in DrawTextWindow, so a window reopened by its flag alone stays
// invisible until a descriptor fills it.
void reset_window(GuestContext& ctx, int32_t n) {
  const uint32_t window = text_window(n);
  ctx.write32(window + kWindowOpen, 0);
  ctx.write8(window + kWindowOnePiece, 0);
  ctx.write8(window + kWindowStyle, kStyleReset);
  ctx.write32(window + kWindowFirstFrame, 0xFFFFFFFFu);
}

// The caller picks the first colour, since it depends on the active state; the other three come
// straight from the record. A failed draw is only logged, so DrawTextWindow still returns 1.
void draw_text(GuestContext& ctx, int32_t n, uint32_t target, int32_t pitch, int32_t x, int32_t y,
               uint32_t first_colour) {
  const uint32_t window = text_window(n);
  const int32_t font = ctx.read_i32(window + kWindowFont);
  SetFontTarget(ctx, font, target, pitch);
  if (DrawFontText(ctx, font, window + kWindowText, x, y, 0, first_colour, ctx.read16(window + kWindowColour2),
                   ctx.read16(window + kWindowColour3), ctx.read16(window + kWindowColour4),
                   ctx.read8(window + kWindowAlign)) == 0)
    debug_log(ctx, "text window text not drawn", n);
}

// Does window n's hit shape contain the point?
bool hits(GuestContext& ctx, int32_t n, int32_t mouse_x, int32_t mouse_y) {
  const uint32_t window = text_window(n);
  const int32_t x = ctx.read_i32(window + kWindowX), y = ctx.read_i32(window + kWindowY);
  const int32_t width = ctx.read_i32(window + kWindowWidth), height = ctx.read_i32(window + kWindowHeight);
  switch (ctx.read8(window + kWindowHitShape)) {
    case kHitBox:
      // Both edges count as inside: x 10 with width 20 is hit from column 10 through 30.
      return x <= mouse_x && mouse_x <= sum(x, width) && y <= mouse_y && mouse_y <= sum(y, height);
    case kHitCircle: {
      const uint32_t half_width = static_cast<uint32_t>(width) >> 1, half_height = static_cast<uint32_t>(height) >> 1;
      // Offsets from the circle's centre, kept unsigned: a negative one wraps, but its square
      // comes out the same modulo 2^32. With x 100, width 40 and the mouse at 110, dx is -10
      // wrapped and dx * dx is 100.
      const uint32_t dx = static_cast<uint32_t>(mouse_x) - static_cast<uint32_t>(x) - half_width;
      const uint32_t dy = static_cast<uint32_t>(mouse_y) - static_cast<uint32_t>(y) - half_height;
      const uint32_t d = dx * dx + dy * dy;
      // The radius is half the width; the height only places the centre.
      return std::sqrt(static_cast<double>(d)) <= static_cast<double>(half_width);
    }
    default:
      return false;
  }
}

// The focus search: from the active window a, the next open window in
// `step` direction, wrapping round the 31 windows, a itself not counted.
// From no window (-1, -2 or anything outside the table) every window is
// looked at once, from the first in that direction.
int32_t focus_step(GuestContext& ctx, int32_t step) {
  if (ctx.read32(kEditLineActive) != 0) return kNoTextWindow;
  const int32_t active = ctx.read_i32(kActiveTextWindow);
  int32_t candidate;
  int32_t visits;
  if (is_window(active)) {
    // Adding the count keeps the dividend from going negative: stepping back from window 0 gives
    // (0 - 1 + 31) % 31 = 30.
    candidate = (active + step + kTextWindowCount) % kTextWindowCount;
    visits = kTextWindowCount - 1;
  } else {
    candidate = step > 0 ? 0 : kTextWindowCount - 1;
    visits = kTextWindowCount;
  }
  for (; visits > 0; --visits) {
    if (is_open(ctx, candidate)) {
      // kHighlightedTextWindow is left on the old window so that SelectTextWindow can still find
      // and repaint it.
      ctx.write32(kActiveTextWindow, static_cast<uint32_t>(candidate));
      return candidate;
    }
    candidate = (candidate + step + kTextWindowCount) % kTextWindowCount;
  }
  // No other window is open: the active word keeps its value, so -1 here does not mean that
  // nothing is active.
  return kNoTextWindow;
}

}  // namespace

// The block words are set to no block once released, and the picture block's
// before it is read, so that a later release after a failed set-up, or a
// second one, cannot free a block that now belongs to someone else.
GUEST_BODY(SetUpTextWindows)(GuestContext& ctx, uint32_t picture_file) {
  ctx.write32(kActiveTextWindow, static_cast<uint32_t>(kNoTextWindow));
  ctx.write32(kHighlightedTextWindow, static_cast<uint32_t>(kNoTextWindow));
  InitTextWindows(ctx);
  // Replaces the -1 stored above with -2, the active value that a successful set-up leaves behind.
  ResetTextWindowFocus(ctx);
  if (AllocMemBlock(ctx, kTextWindowWorkBlock, kTextWindowWorkSize, kTextWindowWorkName) == 0) {
    debug_log(ctx, "no memory for the text windows");
    return 0;
  }
  ctx.write32(kWindowPictureBlock, kNoBlock);
  if (ReadFileToBlock(ctx, picture_file, kWindowPictureBlock) == 0) {
    debug_log(ctx, "window pictures not read");
    return 0;
  }
  // The address is taken from the block's table entry once and kept, so drawing and measuring need
  // not go through the block table.
  ctx.write32(kWindowPictureSet, ctx.read32(memory_block_entry(ctx.read_i32(kWindowPictureBlock)) + kBlockData));
  return 1;
}

GUEST_BODY(FreeTextWindows)(GuestContext& ctx) {
  InitTextWindows(ctx);
  // The picture block's turn comes only after the work block has been released; a failure here
  // returns with both block words unchanged.
  if (FreeMemBlock(ctx, ctx.read_i32(kTextWindowWorkBlock)) == 0) {
    debug_log(ctx, "text window block not freed");
    return 0;
  }
  ctx.write32(kTextWindowWorkBlock, kNoBlock);
  if (FreeMemBlock(ctx, ctx.read_i32(kWindowPictureBlock)) == 0) {
    debug_log(ctx, "window pictures not freed");
    return 0;
  }
  ctx.write32(kWindowPictureBlock, kNoBlock);
  return 1;
}

// kActiveTextWindow is not touched here; ResetTextWindowFocus is the call that clears both words.
GUEST_BODY(InitTextWindows)(GuestContext& ctx) {
  for (int32_t n = 0; n < kTextWindowCount; ++n) reset_window(ctx, n);
  ctx.write32(kHighlightedTextWindow, static_cast<uint32_t>(kNoTextWindow));
}

GUEST_BODY(ResetTextWindow)(GuestContext& ctx, int32_t n) {
  if (!is_window(n)) return 0;
  reset_window(ctx, n);
  return 1;
}

// The descriptor's text is copied up to the field's 63 characters: it comes
// from a text bank or a script, and a longer one would run on over the
// window's font, colours and the next window's record. Without pictures
// (first frame -1) there is no frame to measure: a default text position
// comes from the descriptor's own width and height instead.
GUEST_BODY(OpenTextWindowFromDescriptor)(GuestContext& ctx, int32_t n, uint32_t descriptor) {
  if (!is_window(n)) {
    debug_log(ctx, "no such text window", n);
    return 0;
  }
  const uint32_t window = text_window(n);
  if (ctx.read32(window + kWindowOpen) == 1) {
    debug_log(ctx, "text window already open", n);
    return 0;
  }
  const auto copy32 = [&](uint32_t field) { ctx.write32(window + field, ctx.read32(descriptor + field)); };
  const auto copy16 = [&](uint32_t field) { ctx.write16(window + field, ctx.read16(descriptor + field)); };
  const auto copy8 = [&](uint32_t field) { ctx.write8(window + field, ctx.read8(descriptor + field)); };

  // Set directly; the descriptor's own open field is never read.
  ctx.write32(window + kWindowOpen, 1);
  copy32(kWindowX);
  copy32(kWindowY);
  copy8(kWindowStyle);
  copy8(kWindowHitShape);
  // The descriptor's text field is 64 bytes as well: the bound never cuts a
  // text that ends within it, and keeps one that does not off the font and
  // the fields behind it.
  copy_guest_text(ctx, window + kWindowText, descriptor + kWindowText, kWindowTextSize);
  copy32(kWindowFont);
  copy8(kWindowPieceCount);
  copy32(kWindowPressLook);
  copy8(kWindowOnePiece);

  // The first frame, piece count and one-piece flag must be in the record before the measuring
  // below, because GetTextWindowWidth reads them from the window and not from the descriptor.
  copy32(kWindowFirstFrame);
  const int32_t first_frame = ctx.read_i32(window + kWindowFirstFrame);
  const bool pictured = first_frame != -1;
  if (!pictured) {
    copy32(kWindowWidth);
    copy32(kWindowHeight);
  } else {
    // A pictured window takes its size from its frames, and the descriptor's width and height are
    // ignored. This size later serves as both hit area and clip rectangle.
    ctx.write32(window + kWindowWidth, static_cast<uint32_t>(GetTextWindowWidth(ctx, n)));
    ctx.write32(window + kWindowHeight,
                static_cast<uint32_t>(GetPictureFrameHeight(ctx, first_frame, ctx.read32(kWindowPictureSet))));
  }

  copy16(kWindowActiveColour);
  copy16(kWindowNormalColour);
  copy16(kWindowColour2);
  copy16(kWindowColour3);
  copy16(kWindowColour4);
  copy8(kWindowAlign);

  // Text positions are relative to the window's corner; DrawTextWindow adds the corner. Since -1
  // asks for the default, it cannot be used as a real offset.
  int32_t text_x = ctx.read_i32(descriptor + kWindowTextX);
  if (text_x == -1) {
    const int32_t width = pictured ? GetTextWindowWidth(ctx, n) : ctx.read_i32(window + kWindowWidth);
    // A width of 100 gives 100 / 2 + 3 = 53.
    text_x = width / 2 + kDefaultTextXOffset;
  }
  ctx.write32(window + kWindowTextX, static_cast<uint32_t>(text_x));
  int32_t text_y = ctx.read_i32(descriptor + kWindowTextY);
  if (text_y == -1) {
    const int32_t measure = pictured ? GetTextWindowFrameWidth(ctx, n) : ctx.read_i32(window + kWindowHeight);
    text_y = measure - kDefaultTextYOffset;
  }
  ctx.write32(window + kWindowTextY, static_cast<uint32_t>(text_y));
  return 1;
}

// A one-piece window is as wide as its left-end frame. Otherwise the width is both ends plus a
// middle for each piece beyond two: 5 pieces with 10-wide ends and 8-wide middles give 10 + 3 * 8
// + 10 = 44. Counts of 0 to 2 give just the two ends, which also keeps pieces - 2 from wrapping. n
// is not range-checked here.
GUEST_BODY(GetTextWindowWidth)(GuestContext& ctx, int32_t n) {
  const int32_t first = field_i32(ctx, n, kWindowFirstFrame);
  if (ctx.read8(text_window(n) + kWindowOnePiece) != 0) return frame_width(ctx, first + kFrameLeftEnd);
  auto width = static_cast<uint32_t>(frame_width(ctx, first + kFrameLeftEnd));
  const uint32_t pieces = ctx.read8(text_window(n) + kWindowPieceCount);
  if (pieces > 2) width += (pieces - 2) * static_cast<uint32_t>(frame_width(ctx, first + kFrameMiddle));
  return static_cast<int32_t>(width + static_cast<uint32_t>(frame_width(ctx, first + kFrameRightEnd)));
}

GUEST_BODY(GetTextWindowFrameWidth)(GuestContext& ctx, int32_t n) {
  return frame_width(ctx, field_i32(ctx, n, kWindowFirstFrame));
}

GUEST_BODY(DrawTextWindow)(GuestContext& ctx, int32_t n, uint32_t target, int32_t pitch) {
  if (!is_window(n)) {
    debug_log(ctx, "no such text window", n);
    return 0;
  }
  const uint32_t window = text_window(n);
  // A closed window counts as success, so callers may ask to redraw a highlighted window that has
  // since been reset.
  if (!is_open(ctx, n)) return 1;
  // The look follows the active word at this moment, so callers must update that word before
  // drawing for a change to show.
  const bool active = n == ctx.read_i32(kActiveTextWindow);
  const int32_t x = ctx.read_i32(window + kWindowX), y = ctx.read_i32(window + kWindowY);
  const int32_t width = ctx.read_i32(window + kWindowWidth), height = ctx.read_i32(window + kWindowHeight);
  const int32_t text_x = sum(x, ctx.read_i32(window + kWindowTextX));
  const int32_t text_y = sum(y, ctx.read_i32(window + kWindowTextY));
  const int32_t first = ctx.read_i32(window + kWindowFirstFrame);
  const uint32_t set = ctx.read32(kWindowPictureSet);

  switch (ctx.read8(window + kWindowStyle)) {
    case kStyleText: {
      // Text alone is clipped to the display's values rather than the window's rectangle, so it
      // may extend past the window's width and height.
      const int32_t clip_x = GetDisplayParam(ctx, kDisplayParamX);
      const int32_t clip_y = GetDisplayParam(ctx, kDisplayParamY);
      const int32_t clip_width = GetDisplayParam(ctx, kDisplayParamWidth);
      const int32_t clip_height = GetDisplayParam(ctx, kDisplayParamHeight);
      SetClipRect(ctx, clip_x, clip_y, clip_width, clip_height);
      draw_text(ctx, n, target, pitch, text_x, sum(text_y, kTextOnlyRise),
                ctx.read16(window + (active ? kWindowActiveColour : kWindowNormalColour)));
      break;
    }
    case kStylePicture:
      SetClipRect(ctx, x, y, width, height);
      BlitClipped(ctx, set, static_cast<uint32_t>(first + (active ? 1 : 0)), target, pitch, x, y);
      break;
    case kStyleFramed: {
      SetClipRect(ctx, x, y, width, height);
      // With first frame 12 the normal look uses frames 12 to 14 and the active look 15 to 17.
      const int32_t look = first + (active ? kFrameActiveLook : 0);
      int32_t pen = x;
      // Each piece is drawn at the pen, which then advances by that frame's width, so the pieces
      // join without gaps whatever their widths.
      const auto piece = [&](int32_t frame) {
        BlitClipped(ctx, set, static_cast<uint32_t>(frame), target, pitch, pen, y);
        pen = sum(pen, GetPictureFrameWidth(ctx, frame, set));
      };
      piece(look + kFrameLeftEnd);
      // Starts at 2 because the two ends are part of the count: 5 pieces draw three middles,
      // matching GetTextWindowWidth. The right end comes last although its frame number precedes
      // the middle's.
      for (int32_t i = 2; i < ctx.read8(window + kWindowPieceCount); ++i) piece(look + kFrameMiddle);
      piece(look + kFrameRightEnd);
      // Without the press look, an active framed button changes its frames but its text keeps the
      // normal colour and place.
      const bool pressed = active && ctx.read32(window + kWindowPressLook) != 0;
      draw_text(ctx, n, target, pitch, text_x, pressed ? sum(text_y, kPressedDrop) : text_y,
                ctx.read16(window + (pressed ? kWindowActiveColour : kWindowNormalColour)));
      break;
    }
    default:
      break;
  }
  return 1;
}

GUEST_BODY(FindHoveredTextWindow)(GuestContext& ctx, int32_t mouse_x, int32_t mouse_y) {
  for (int32_t n = 0; n < kTextWindowCount; ++n)
    if (is_open(ctx, n) && hits(ctx, n, mouse_x, mouse_y)) return n;
  return kNoTextWindow;
}

GUEST_BODY(UpdateTextWindows)(GuestContext& ctx, int32_t mouse_x, int32_t mouse_y, uint32_t target, int32_t pitch,
                              uint32_t out_changed) {
  // Returns before *out_changed is written, so during line editing the caller's old value stays
  // there.
  if (ctx.read32(kEditLineActive) != 0) return kNoTextWindow;
  ctx.write32(out_changed, 0);
  if (target == 0) return kNoTextWindow;
  const int32_t hit = FindHoveredTextWindow(ctx, mouse_x, mouse_y);
  // Stored before any drawing, so the old window is painted in its normal look and the new one in
  // its active look. A miss stores -1 as well, which drops a choice made with the focus keys.
  ctx.write32(kActiveTextWindow, static_cast<uint32_t>(hit));
  const int32_t highlighted = ctx.read_i32(kHighlightedTextWindow);
  if (hit == kNoTextWindow) {
    // The pointer has left the window: it is repainted as normal once, and *out_changed stays 0.
    if (highlighted != kNoTextWindow) {
      DrawTextWindow(ctx, highlighted, target, pitch);
      ctx.write32(kHighlightedTextWindow, static_cast<uint32_t>(kNoTextWindow));
    }
    return kNoTextWindow;
  }
  // While the pointer rests on the same window nothing is redrawn or reported.
  if (hit == highlighted) return hit;
  // Moving from window 4 to 7 paints 4 normal and 7 active, then stores 7 as highlighted and
  // reports 1.
  if (highlighted != kNoTextWindow) DrawTextWindow(ctx, highlighted, target, pitch);
  DrawTextWindow(ctx, hit, target, pitch);
  ctx.write32(kHighlightedTextWindow, static_cast<uint32_t>(hit));
  ctx.write32(out_changed, 1);
  return hit;
}

// Meant to follow a focus step: that has already made n the active window, so the old highlight is
// painted normal and n active. The looks come from the active word as it stands on entry, since it
// is written only at the end.
GUEST_BODY(SelectTextWindow)(GuestContext& ctx, int32_t n, uint32_t target, int32_t pitch) {
  if (target == 0) {
    debug_log(ctx, "no bitmap to draw the text windows into", n);
    return;
  }
  const int32_t highlighted = ctx.read_i32(kHighlightedTextWindow);
  if (highlighted != kNoTextWindow) DrawTextWindow(ctx, highlighted, target, pitch);
  DrawTextWindow(ctx, n, target, pitch);
  ctx.write32(kHighlightedTextWindow, static_cast<uint32_t>(n));
  ctx.write32(kActiveTextWindow, static_cast<uint32_t>(n));
}

// Changes only the active word and draws nothing; SelectTextWindow brings the bitmap up to date.
GUEST_BODY(FocusNextTextWindow)(GuestContext& ctx) { return focus_step(ctx, 1); }

GUEST_BODY(FocusPreviousTextWindow)(GuestContext& ctx) { return focus_step(ctx, -1); }

// Being outside the table, -2 makes the next focus step start afresh, from window 0 going forward
// or 30 going back.
GUEST_BODY(ResetTextWindowFocus)(GuestContext& ctx) {
  ctx.write32(kHighlightedTextWindow, static_cast<uint32_t>(kNoTextWindow));
  ctx.write32(kActiveTextWindow, static_cast<uint32_t>(kTextWindowFocusReset));
}

// Opening and closing write into the window's record: a number outside the
// table is ignored rather than written past it.
GUEST_BODY(CloseTextWindow)(GuestContext& ctx, int32_t n) {
  if (!is_window(n)) return;
  // Clearing both words keeps a closed window from being taken for the current choice. The rest of
  // the record stays, so OpenTextWindow can bring the window back as it was; nothing is erased
  // from the bitmap.
  if (ctx.read_i32(kHighlightedTextWindow) == n)
    ctx.write32(kHighlightedTextWindow, static_cast<uint32_t>(kNoTextWindow));
  if (ctx.read_i32(kActiveTextWindow) == n) ctx.write32(kActiveTextWindow, static_cast<uint32_t>(kNoTextWindow));
  ctx.write32(text_window(n) + kWindowOpen, 0);
}

// Sets the flag only and relies on what the record already holds. OpenTextWindowFromDescriptor
// then refuses this window until it is closed or reset.
GUEST_BODY(OpenTextWindow)(GuestContext& ctx, int32_t n) {
  if (!is_window(n)) return;
  ctx.write32(text_window(n) + kWindowOpen, 1);
}

// Hands back the stored flag itself; n must be within 0..30.
GUEST_BODY(IsTextWindowOpen)(GuestContext& ctx, int32_t n) { return field_i32(ctx, n, kWindowOpen); }

// The address points into the live record, so text written there shows at the next draw; it has
// room for 63 characters and the closing zero.
GUEST_BODY(GetTextWindowText)(GuestContext&, int32_t n) { return text_window(n) + kWindowText; }

GUEST_BODY(GetTextWindowStyle)(GuestContext& ctx, int32_t n) { return ctx.read8(text_window(n) + kWindowStyle); }

GUEST_BODY(GetActiveTextWindow)(GuestContext& ctx) { return ctx.read_i32(kActiveTextWindow); }

// The text moves along because its position is relative, and hit tests use the new place at once,
// but nothing is redrawn. With x -1 and y 50 only the row changes.
GUEST_BODY(SetTextWindowPosition)(GuestContext& ctx, int32_t n, int32_t x, int32_t y) {
  if (!is_window(n) || !is_open(ctx, n)) return 0;
  if (x >= 0) ctx.write32(text_window(n) + kWindowX, static_cast<uint32_t>(x));
  if (y >= 0) ctx.write32(text_window(n) + kWindowY, static_cast<uint32_t>(y));
  return 1;
}

GUEST_BODY(GetTextWindowPosition)(GuestContext& ctx, int32_t n, uint32_t out_x, uint32_t out_y) {
  // The range test comes first because is_open reads the record. On 0 neither output is written.
  if (!is_window(n) || !is_open(ctx, n)) return 0;
  ctx.write32(out_x, ctx.read32(text_window(n) + kWindowX));
  ctx.write32(out_y, ctx.read32(text_window(n) + kWindowY));
  return 1;
}

}  // namespace game::exe
