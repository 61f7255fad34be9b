// The test script's screenshots of whatever is on screen.
#include "script/screen_capture.h"

#include <cstdint>

#include "ddraw/ddraw.h"
#include "glide/glide.h"
#include "host/host_state.h"

namespace recomp {

namespace {

using Colours = ScreenColours;

// The top byte is ignored: 0x00FF8000 gives 255, 128, 0.
void put_rgb(uint8_t* to, uint32_t xrgb) {
  to[0] = static_cast<uint8_t>(xrgb >> 16);
  to[1] = static_cast<uint8_t>(xrgb >> 8);
  to[2] = static_cast<uint8_t>(xrgb);
}

// Widening to size_t first keeps the product from wrapping at 32 bits.
RgbPicture picture_of(uint32_t width, uint32_t height) {
  RgbPicture p;
  p.width = static_cast<int32_t>(width);
  p.height = static_cast<int32_t>(height);
  p.pixels.resize(size_t{width} * height * 3);
  return p;
}

}  // namespace

std::optional<RgbPicture> capture_screen(GuestContext& ctx) {
  HostState& host = *ctx.host;
  const DirectDrawState* s = host.ddraw.get();
  if (s && s->video_frame) {
    RgbPicture p = picture_of(kVideoFrameWidth, kVideoFrameHeight);
    // The picture is sized by the constants but filled by the frame's own count, so the frame must
    // hold no more pixels than they allow.
    for (size_t i = 0; i < s->video_frame->size(); ++i) put_rgb(&p.pixels[3 * i], widen_565((*s->video_frame)[i]));
    return p;
  }
  if (std::optional<RgbPicture> glide = glide_capture(host)) return glide;
  // `s` may be null here, so a primary surface found also proves that `s` can be dereferenced
  // below.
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
    // Two bytes a pixel, low byte first: 00 F8 is 0xF800, full red. Rows are read back to back,
    // with no padding between them.
    for (size_t i = 0; i < count; ++i)
      put_rgb(&p.pixels[3 * i], widen_565(static_cast<uint16_t>(pixels[2 * i] | pixels[2 * i + 1] << 8)));
  }
  return p;
}

}  // namespace recomp
