// The pictures of the emulated display: what presentation shows of
// DirectDraw and the video frames DrawDibDraw draws.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ddraw/ddraw.h"
#include "host/host_state.h"

namespace recomp {

namespace {

// Bounds both sides so the 32-bit size arithmetic in draw_dib can't wrap: at 24 bits the largest
// picture is 12288 bytes a row times 4096 rows, about 50 million.
constexpr uint32_t kDibLargestSide = 4096;

using Colours = ScreenColours;

}  // namespace

// Falls back to a grey ramp, index 200 giving (200, 200, 200), when no palette is selected or the
// selected one is no longer in the map.
Colours screen_colours(const DirectDrawState& s) {
  auto it = s.palettes.find(s.screen_palette);
  if (s.screen_palette != 0 && it != s.palettes.end()) return it->second.colours;
  Colours greys;
  for (uint32_t i = 0; i < 256; ++i) greys[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  return greys;
}

const SurfaceRecord* primary_surface(const DirectDrawState& s) {
  if (s.primary == 0) return nullptr;
  auto it = s.surfaces.find(s.primary);
  return it == s.surfaces.end() ? nullptr : &it->second;
}

std::optional<ScreenPicture> ddraw_screen_pixels(GuestContext& ctx) {
  if (!ctx.host->ddraw) return std::nullopt;
  DirectDrawState& s = *ctx.host->ddraw;
  // A video frame takes precedence over the primary surface for as long as it is set. The result
  // only borrows its pixels, and the next draw_dib replaces them.
  if (s.video_frame)
    return ScreenPicture{ScreenPicture::Form::rgb565, s.video_frame->data(), kVideoFrameWidth, kVideoFrameHeight,
                         kVideoFrameWidth * 2};
  const SurfaceRecord* primary = primary_surface(s);
  if (!primary) return std::nullopt;
  const uint32_t w = primary->width, h = primary->height;
  if (primary->bytes_per_pixel == 2)
    return ScreenPicture{ScreenPicture::Form::rgb565, ctx.ptr(primary->pixels), w, h, w * 2};

  const Colours colours = screen_colours(s);
  std::array<uint16_t, 256> table;
  for (uint32_t i = 0; i < 256; ++i) table[i] = narrow_565(colours[i][0], colours[i][1], colours[i][2]);
  const size_t count = size_t{w} * h;
  // The converted pixels live in the state because the returned picture points at them; the next
  // 8-bit conversion overwrites them.
  s.converted.resize(count);
  const uint8_t* indices = ctx.ptr(primary->pixels);
  for (size_t i = 0; i < count; ++i) s.converted[i] = table[indices[i]];
  return ScreenPicture{ScreenPicture::Form::rgb565, s.converted.data(), w, h, w * 2};
}

bool draw_dib(GuestContext& ctx, uint32_t header, uint32_t bits) {
  const uint32_t header_size = ctx.read32(header);
  const int32_t width = ctx.read_i32(header + 4);
  const int32_t height = ctx.read_i32(header + 8);
  const uint16_t bit_count = ctx.read16(header + 14);
  const uint32_t colours_used = ctx.read32(header + 32);
  if (bit_count != 8 && bit_count != 24) return false;
  if (width < 1 || width > int32_t{kDibLargestSide}) return false;
  // The range check also keeps INT32_MIN, whose absolute value doesn't fit, away from std::abs
  // below.
  if (height == 0 || height < -int32_t{kDibLargestSide} || height > int32_t{kDibLargestSide}) return false;

  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t rows = static_cast<uint32_t>(std::abs(height));
  const uint32_t table = header + header_size;
  const uint32_t table_entries = bit_count == 8 ? (colours_used == 0 ? 256 : std::min(colours_used, 256u)) : 0;
  // Without separate bits the pixels follow the colour table: a 40-byte header with 16 colours
  // puts them at header + 104.
  const uint32_t first_row = bits != 0 ? bits : table + 4 * table_entries;
  // Rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes, stored as 16.
  const uint32_t stride = (w * bit_count / 8 + 3) & ~3u;

  // Starts black, so a smaller picture leaves black to its right and below; a larger one is
  // cropped, not scaled.
  std::vector<uint16_t> frame(size_t{kVideoFrameWidth} * kVideoFrameHeight, 0);
  const uint32_t shown_rows = std::min(rows, kVideoFrameHeight), shown_columns = std::min(w, kVideoFrameWidth);
  for (uint32_t y = 0; y < shown_rows; ++y) {
    const uint32_t stored = height > 0 ? rows - 1 - y : y;  // bottom-up unless the height is negative
    const uint32_t row = first_row + stored * stride;
    uint16_t* out = &frame[size_t{y} * kVideoFrameWidth];
    for (uint32_t x = 0; x < shown_columns; ++x) {
      // Holds a guest address, not a colour: table entries and 24-bit pixels both start with blue,
      // so one read below serves both.
      uint32_t bgr;  // the blue, green, red bytes of the pixel
      if (bit_count == 8)
        bgr = table + 4 * ctx.read8(row + x);
      else
        bgr = row + 3 * x;
      out[x] = narrow_565(ctx.read8(bgr + 2), ctx.read8(bgr + 1), ctx.read8(bgr));
    }
  }

  DirectDrawState& s = ddraw_state(ctx);
  s.video_frame = std::move(frame);
  ++s.flip_count;
  return true;
}

}  // namespace recomp
