// The pictures of the emulated display: what presentation shows of
// DirectDraw, the video frames DrawDibDraw draws, and the test script's
// screenshots of whatever is on screen.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ddraw/ddraw.h"
#include "glide/glide.h"
#include "host/host_state.h"

namespace recomp {

namespace {

constexpr uint32_t kDibLargestSide = 4096;

using Colours = std::array<std::array<uint8_t, 3>, 256>;

// The screen palette's colours, or the grey ramp when there is none.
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

void put_rgb(uint8_t* to, uint32_t xrgb) {
  to[0] = static_cast<uint8_t>(xrgb >> 16);
  to[1] = static_cast<uint8_t>(xrgb >> 8);
  to[2] = static_cast<uint8_t>(xrgb);
}

RgbPicture picture_of(uint32_t width, uint32_t height) {
  RgbPicture p;
  p.width = static_cast<int32_t>(width);
  p.height = static_cast<int32_t>(height);
  p.pixels.resize(size_t{width} * height * 3);
  return p;
}

}  // namespace

std::optional<ScreenPicture> ddraw_screen_pixels(GuestContext& ctx) {
  if (!ctx.host->ddraw) return std::nullopt;
  DirectDrawState& s = *ctx.host->ddraw;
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
  if (height == 0 || height < -int32_t{kDibLargestSide} || height > int32_t{kDibLargestSide}) return false;

  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t rows = static_cast<uint32_t>(std::abs(height));
  const uint32_t table = header + header_size;
  const uint32_t table_entries = bit_count == 8 ? (colours_used == 0 ? 256 : std::min(colours_used, 256u)) : 0;
  const uint32_t first_row = bits != 0 ? bits : table + 4 * table_entries;
  const uint32_t stride = (w * bit_count / 8 + 3) & ~3u;

  std::vector<uint16_t> frame(size_t{kVideoFrameWidth} * kVideoFrameHeight, 0);
  const uint32_t shown_rows = std::min(rows, kVideoFrameHeight), shown_columns = std::min(w, kVideoFrameWidth);
  for (uint32_t y = 0; y < shown_rows; ++y) {
    const uint32_t stored = height > 0 ? rows - 1 - y : y;  // bottom-up unless the height is negative
    const uint32_t row = first_row + stored * stride;
    uint16_t* out = &frame[size_t{y} * kVideoFrameWidth];
    for (uint32_t x = 0; x < shown_columns; ++x) {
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

std::optional<RgbPicture> capture_screen(GuestContext& ctx) {
  HostState& host = *ctx.host;
  const DirectDrawState* s = host.ddraw.get();
  if (s && s->video_frame) {
    RgbPicture p = picture_of(kVideoFrameWidth, kVideoFrameHeight);
    for (size_t i = 0; i < s->video_frame->size(); ++i) put_rgb(&p.pixels[3 * i], widen_565((*s->video_frame)[i]));
    return p;
  }
  if (std::optional<RgbPicture> glide = glide_capture(host)) return glide;
  const SurfaceRecord* primary = s ? primary_surface(*s) : nullptr;
  if (!primary) return std::nullopt;
  RgbPicture p = picture_of(primary->width, primary->height);
  const size_t count = size_t{primary->width} * primary->height;
  const uint8_t* pixels = ctx.ptr(primary->pixels);
  if (primary->bytes_per_pixel == 1) {
    const Colours colours = screen_colours(*s);
    for (size_t i = 0; i < count; ++i) {
      const auto& c = colours[pixels[i]];
      p.pixels[3 * i] = c[0];
      p.pixels[3 * i + 1] = c[1];
      p.pixels[3 * i + 2] = c[2];
    }
  } else {
    for (size_t i = 0; i < count; ++i)
      put_rgb(&p.pixels[3 * i], widen_565(static_cast<uint16_t>(pixels[2 * i] | pixels[2 * i + 1] << 8)));
  }
  return p;
}

}  // namespace recomp
