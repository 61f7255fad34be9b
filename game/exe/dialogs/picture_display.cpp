// One frame of a picture set in a window of the frame dialog: drawn through a
// DIB slot of its own (stretched, or at natural size around its hot spot with
// a crosshair on it), and its record's values as the text of another window.
#include <cstdlib>

#include "exe/common/window_messages.h"
#include "exe/dialogs/picture_internal.h"
#include "exe/display/gdi.h"

namespace game::exe {

using namespace picture;

namespace {

constexpr char kSource[] = "picture_display";
constexpr uint8_t kCrosshair = 255;
constexpr uint8_t kCrosshairCentre = 0xAA;
constexpr uint32_t kOpaque = 2;
constexpr uint32_t kWhiteBrush = 0;
constexpr uint32_t kInfoTextSize = 100;

struct WindowSize {
  int32_t width, height;
};

WindowSize window_size(GuestContext& ctx, uint32_t window) {
  GuestFrame frame(ctx);
  const uint32_t rect = frame.alloc(16);
  // GetWindowRect writes nothing when it fails (a window already gone): from
  // zeros the window reads as empty, not as the size of what the stack held.
  guest_fill(ctx, rect, 0, 16);
  window_rect(ctx, window, rect);
  return {std::abs(ctx.read_i32(rect + 8) - ctx.read_i32(rect)), std::abs(ctx.read_i32(rect + 12) - ctx.read_i32(rect + 4))};
}

// The frame is one the set holds. The callers keep it in range, but a frame
// past the set's count would have its record and pixels read from beyond the
// set's block; the set reader has checked the records that are there.
bool holds_frame(GuestContext& ctx, uint32_t set, int32_t frame) {
  return frame >= 0 && static_cast<uint32_t>(frame) < GetPictureWord1(ctx, set);
}

}  // namespace

int32_t ShowPictureFrame(GuestContext& ctx, uint32_t window, int32_t frame, uint32_t set, int32_t mode) {
  if (set == 0) {
    debug_log(ctx, kSource, 84);
    return 0;
  }
  if (frame == -1 || !holds_frame(ctx, set, frame)) {
    debug_log(ctx, kSource, 90);
    return 0;
  }
  const int32_t width = GetPictureFrameWidth(ctx, frame, set);
  const int32_t height = GetPictureFrameHeight(ctx, frame, set);
  const int32_t dib_width = (width + 3) & ~3;

  GuestFrame locals(ctx);
  const uint32_t slot_word = locals.alloc(4);
  if (BuildDibSection(ctx, slot_word, dib_width, height) == 0) {
    debug_log(ctx, kSource, 109);
    return 0;
  }
  const int32_t slot = ctx.read_i32(slot_word);
  SetDibColours(ctx, slot, 0, 255);
  const uint32_t pixels = ctx.read32(dib_section(slot) + kDibSectionPixels);
  const uint32_t source = GetPictureFramePixels(ctx, frame, set);
  for (int32_t row = 0; row < height; ++row)
    guest_copy(ctx, pixels + static_cast<uint32_t>(row) * static_cast<uint32_t>(dib_width),
               source + static_cast<uint32_t>(row) * static_cast<uint32_t>(width), static_cast<uint32_t>(width));

  const int32_t hot_x = GetPictureFrameWord28(ctx, frame, set);
  const int32_t hot_y = GetPictureFrameWord32(ctx, frame, set);
  if (hot_x >= 0 && hot_x < width && hot_y >= 0 && hot_y < height) {
    const auto pitch = static_cast<uint32_t>(dib_width);
    guest_fill(ctx, pixels + static_cast<uint32_t>(hot_y) * pitch, kCrosshair, static_cast<uint32_t>(width));
    for (int32_t row = 0; row < height; ++row)
      ctx.write8(pixels + static_cast<uint32_t>(row) * pitch + static_cast<uint32_t>(hot_x), kCrosshair);
    ctx.write8(pixels + static_cast<uint32_t>(hot_y) * pitch + static_cast<uint32_t>(hot_x), kCrosshairCentre);
  }

  const WindowSize view = window_size(ctx, window);
  const int32_t x = view.width / 2 - hot_x, y = view.height / 2 - hot_y;
  const uint32_t dc = window_dc(ctx, "GetWindowDC", window);
  RealizeGdiPalette(ctx, dc);
  const uint32_t slot_dc = ctx.read32(dib_section(slot) + kDibSectionDc);
  if (mode == 0) {
    stretch_blt(ctx, dc, 0, 0, view.width, view.height, slot_dc, dib_width, height);
  } else if (mode == 1) {
    ClearPictureWindow(ctx, window);
    stretch_blt(ctx, dc, x, y, dib_width, height, slot_dc, dib_width, height);
  }
  release_dc(ctx, window, dc);
  ReleaseDibSection(ctx, slot);
  return 1;
}

void ClearPictureWindow(GuestContext& ctx, uint32_t window) {
  const WindowSize size = window_size(ctx, window);
  const uint32_t dc = window_dc(ctx, "GetDC", window);
  if (dc == 0) {
    debug_log(ctx, kSource, 329);
    return;
  }
  call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, gdi32(ctx, "SetBkMode"), dc, kOpaque);
  const uint32_t brush = call_guest<Stdcall, uint32_t(uint32_t)>(ctx, gdi32(ctx, "GetStockObject"), kWhiteBrush);
  GuestFrame frame(ctx);
  const uint32_t rect = frame.alloc(16);
  ctx.write32(rect, 0);
  ctx.write32(rect + 4, 0);
  ctx.write32(rect + 8, static_cast<uint32_t>(size.width));
  ctx.write32(rect + 12, static_cast<uint32_t>(size.height));
  if (call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, user32(ctx, "FillRect"), dc, rect, brush) == 0)
    debug_log(ctx, kSource, 342);
  // The context goes back after a failed fill too: a window context not
  // given back is lost to the window until it closes.
  release_dc(ctx, window, dc);
}

uint32_t ShowPictureFrameInfo(GuestContext& ctx, uint32_t window, int32_t frame, uint32_t set) {
  // Without a set, or for a frame it doesn't hold, the record would be read
  // from guest address 0 or from past the frame table.
  if (set == 0 || !holds_frame(ctx, set, frame)) return 0;
  const uint32_t record = GetPictureFrame(ctx, frame, set);
  GuestFrame locals(ctx);
  const uint32_t text = locals.alloc(kInfoTextSize);
  // The format is the game data's: bounded, a long one is cut at the end of
  // the 100-byte text instead of writing past it.
  sprintf_bounded_text(ctx, text, kInfoTextSize, image_text(&PictureToolsImageData::frame_info_format), frame,
                       ctx.read32(record + kFrameRecordNumber), ctx.read32(record + kFrameRecordKind),
                       ctx.read32(record + kFrameRecordWidth), ctx.read32(record + kFrameRecordHeight),
                       ctx.read32(record + kFrameRecordOriginX), ctx.read32(record + kFrameRecordOriginY));
  return send_message(ctx, window, wm::kWmSetText, 0, text);
}

}  // namespace game::exe
