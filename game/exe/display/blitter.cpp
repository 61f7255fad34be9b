#include "exe/display/blitter.h"

#include "exe/display/display.h"

namespace game::exe {

namespace {

constexpr uint32_t kFrameIndexMask = 0xFF;

uint32_t frame_record(GuestContext& ctx, int32_t frame, uint32_t set) {
  return set + ctx.read32(set + kPictureFrameTable) + kPictureFrameSize * static_cast<uint32_t>(frame);
}

// What is left of a frame after clipping: its first visible source pixel,
// the visible width and height, the source row stride and the top-left
// destination pixel inside the clip rectangle.
struct BlitArea {
  uint32_t src;
  int32_t width, height, stride;
  int32_t x, y;
};

// Looks the frame up and clips it to ClipRect. A frame outside the set's
// frame count, or one that leaves nothing visible, gives false: the set is
// a picture file, and a frame record past its table would send the blit to
// whatever width, height and pixels lie behind it. Edges are
// compared in 64 bits, so a position near the ends of the int32 range cannot
// wrap its far edge back inside the rectangle.
bool clip_frame(GuestContext& ctx, uint32_t set, uint32_t frame, int32_t x, int32_t y, BlitArea& area) {
  const auto index = static_cast<int32_t>(frame & kFrameIndexMask);
  if (static_cast<uint32_t>(index) >= ctx.read32(set + kPictureFrameCount)) return false;
  const uint32_t record = frame_record(ctx, index, set);
  int64_t w = ctx.read_i32(record + kFrameRecordWidth);
  int64_t h = ctx.read_i32(record + kFrameRecordHeight);
  const int32_t stride = static_cast<int32_t>(w);
  uint32_t src = set + ctx.read32(set + kPicturePixelArea) + ctx.read32(record + kFrameRecordPixels);
  const int64_t left = ctx.read_i32(kClipLeft);
  const int64_t top = ctx.read_i32(kClipTop);
  const int64_t right = ctx.read_i32(kClipRight);
  const int64_t bottom = ctx.read_i32(kClipBottom);
  int64_t px = x, py = y;

  if (px < left) {
    if (px + w <= left) return false;
    const int64_t k = left - px;
    src += static_cast<uint32_t>(k);
    w -= k;
    px = left;
  }
  if (px >= right) return false;
  if (px + w >= right) w = right - px;

  if (py < top) {
    if (py + h <= top) return false;
    const int64_t k = top - py;
    src += static_cast<uint32_t>(k * stride);
    h -= k;
    py = top;
  }
  if (py >= bottom) return false;
  if (py + h >= bottom) h = bottom - py;

  if (w <= 0 || h <= 0) return false;
  area = {src, static_cast<int32_t>(w), static_cast<int32_t>(h), stride, static_cast<int32_t>(px),
          static_cast<int32_t>(py)};
  return true;
}

// Runs `pixel(source byte, destination pixel address)` over the clipped
// area, the destination advancing `step` bytes a pixel and `pitch` a row.
template <class Pixel>
void blit_rows(const BlitArea& area, uint32_t first, int32_t pitch, uint32_t step, Pixel pixel) {
  uint32_t src_row = area.src;
  uint32_t dst_row = first;
  for (int32_t row = 0; row < area.height; ++row) {
    uint32_t src = src_row, dst = dst_row;
    for (int32_t col = 0; col < area.width; ++col, ++src, dst += step) pixel(src, dst);
    src_row += static_cast<uint32_t>(area.stride);
    dst_row += static_cast<uint32_t>(pitch);
  }
}

uint32_t first_pixel(const BlitArea& area, uint32_t dest, int32_t pitch, uint32_t bytes_per_pixel) {
  return dest + static_cast<uint32_t>(area.x) * bytes_per_pixel +
         static_cast<uint32_t>(area.y) * static_cast<uint32_t>(pitch);
}

// The palette blitters: values equal to `transparent` are skipped, the
// others stored as bytes on an 8-bit display or through BlitPalette.
void blit_palettised(GuestContext& ctx, const BlitArea& area, uint32_t dest, int32_t pitch, uint8_t transparent) {
  if (GetDisplayParam(ctx, 2) == 1) {
    blit_rows(area, first_pixel(area, dest, pitch, 1), pitch, 1, [&](uint32_t src, uint32_t dst) {
      const uint8_t v = ctx.read8(src);
      if (v != transparent) ctx.write8(dst, v);
    });
    return;
  }
  const uint32_t palette = ctx.read32(kBlitPalette);
  blit_rows(area, first_pixel(area, dest, pitch, 2), pitch, 2, [&](uint32_t src, uint32_t dst) {
    const uint8_t v = ctx.read8(src);
    if (v != transparent) ctx.write16(dst, ctx.read16(palette + 2u * v));
  });
}

// 5-6-5 to 5-5-5: blue kept, green's lowest bit dropped, red down one bit.
uint16_t to_555(uint32_t colour) { return static_cast<uint16_t>(((colour >> 1) & 0x7FE0) | (colour & 0x001F)); }

}  // namespace

GUEST_BODY(GetPictureFramePixels)(GuestContext& ctx, int32_t frame, uint32_t set) {
  return set + ctx.read32(set + kPicturePixelArea) + ctx.read32(frame_record(ctx, frame, set) + kFrameRecordPixels);
}

GUEST_BODY(GetPictureWord1)(GuestContext& ctx, uint32_t set) { return ctx.read32(set + kPictureFrameCount); }

GUEST_BODY(GetPictureWord0)(GuestContext& ctx, uint32_t set) { return ctx.read32(set + kPictureWord0); }

GUEST_BODY(GetPictureFrameWidth)(GuestContext& ctx, int32_t frame, uint32_t set) {
  return ctx.read_i32(frame_record(ctx, frame, set) + kFrameRecordWidth);
}

GUEST_BODY(GetPictureFrameHeight)(GuestContext& ctx, int32_t frame, uint32_t set) {
  return ctx.read_i32(frame_record(ctx, frame, set) + kFrameRecordHeight);
}

GUEST_BODY(GetPictureFrameWord28)(GuestContext& ctx, int32_t frame, uint32_t set) {
  return ctx.read_i32(frame_record(ctx, frame, set) + kFrameRecordOriginX);
}

GUEST_BODY(GetPictureFrameWord32)(GuestContext& ctx, int32_t frame, uint32_t set) {
  return ctx.read_i32(frame_record(ctx, frame, set) + kFrameRecordOriginY);
}

GUEST_BODY(GetPictureFrame)(GuestContext& ctx, int32_t frame, uint32_t set) { return frame_record(ctx, frame, set); }

GUEST_BODY(SetClipRect)(GuestContext& ctx, int32_t x, int32_t y, int32_t width, int32_t height) {
  ctx.write32(kClipLeft, static_cast<uint32_t>(x));
  ctx.write32(kClipTop, static_cast<uint32_t>(y));
  ctx.write32(kClipRight, static_cast<uint32_t>(x) + static_cast<uint32_t>(width));
  ctx.write32(kClipBottom, static_cast<uint32_t>(y) + static_cast<uint32_t>(height));
}

GUEST_BODY(GetClipRect)(GuestContext& ctx, uint32_t out) {
  ctx.write32(out + 0, ctx.read32(kClipLeft));
  ctx.write32(out + 4, ctx.read32(kClipTop));
  ctx.write32(out + 8, ctx.read32(kClipRight));
  ctx.write32(out + 12, ctx.read32(kClipBottom));
}

GUEST_BODY(SetClipRectEdges)(GuestContext& ctx, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  ctx.write32(kClipLeft, static_cast<uint32_t>(left));
  ctx.write32(kClipTop, static_cast<uint32_t>(top));
  ctx.write32(kClipRight, static_cast<uint32_t>(right));
  ctx.write32(kClipBottom, static_cast<uint32_t>(bottom));
}

GUEST_BODY(SetBlitPalette)(GuestContext& ctx, uint32_t palette) {
  ctx.write32(kBlitPalette, palette);
  return palette;
}

// A destination of 0 is a screen lock that failed: nothing is drawn, since
// the rows would be written from guest address 0 on.

GUEST_BODY(BlitClipped)(GuestContext& ctx, uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch, int32_t x,
                        int32_t y) {
  BlitArea area;
  if (dest == 0 || !clip_frame(ctx, set, frame, x, y, area)) return 1;
  blit_palettised(ctx, area, dest, pitch, 0);
  return 1;
}

GUEST_BODY(BlitClippedVariant)(GuestContext& ctx, uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch,
                               int32_t x, int32_t y, uint32_t) {
  BlitArea area;
  if (dest == 0 || !clip_frame(ctx, set, frame, x, y, area)) return 1;
  // The key is the first pixel that survived clipping.
  blit_palettised(ctx, area, dest, pitch, ctx.read8(area.src));
  return 1;
}

GUEST_BODY(BlitGlyph)(GuestContext& ctx, uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch, int32_t x,
                      int32_t y, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4) {
  BlitArea area;
  if (dest == 0 || !clip_frame(ctx, set, frame, x, y, area)) return 1;

  if (GetDisplayParam(ctx, 2) == 1) {
    const uint8_t colours[5] = {0, static_cast<uint8_t>(colour1), static_cast<uint8_t>(colour2),
                                static_cast<uint8_t>(colour3), static_cast<uint8_t>(colour4)};
    blit_rows(area, first_pixel(area, dest, pitch, 1), pitch, 1, [&](uint32_t src, uint32_t dst) {
      const uint8_t v = ctx.read8(src);
      if (v != 0) ctx.write8(dst, colours[v < 4 ? v : 4]);
    });
    return 1;
  }

  // 16-bit: colours 1 and 2 only; mask values 3 and 4 are skipped and 5 and
  // above take colour 2.
  uint16_t c1 = static_cast<uint16_t>(colour1), c2 = static_cast<uint16_t>(colour2);
  if (IsRgb565(ctx) == kLayout555) {
    c1 = to_555(c1);
    c2 = to_555(c2);
  }
  const uint32_t bytes_per_pixel = ctx.read8(kDisplayBytesPerPixel);
  blit_rows(area, first_pixel(area, dest, pitch, bytes_per_pixel), pitch, 2, [&](uint32_t src, uint32_t dst) {
    const uint8_t v = ctx.read8(src);
    if (v == 1)
      ctx.write16(dst, c1);
    else if (v == 2 || v >= 5)
      ctx.write16(dst, c2);
  });
  return 1;
}

}  // namespace game::exe
