#include "exe/display/primitives.h"

#include <algorithm>

#include "exe/display/display.h"

namespace game::exe {

namespace {

constexpr int64_t kAddressSpace = int64_t{1} << 32;
constexpr int64_t kMaxCoordinate = 0x7FFFFFFF;

// Masks that clear each channel's lowest bit before the halving shift.
constexpr uint16_t kDimMask565 = 0xF7DE;
constexpr uint16_t kDimMask555 = 0xFBDE;

uint32_t bytes_per_pixel(int32_t format) { return format == kLayout565 || format == kLayout555 ? 2 : 1; }

// The largest column a pixel of the bitmap can have: its row ends at the
// pitch.
int64_t last_column(int32_t pitch, int32_t format) {
  return pitch > 0 ? pitch / static_cast<int32_t>(bytes_per_pixel(format)) - 1 : kMaxCoordinate;
}

// The largest row whose start still lies inside the address space.
int64_t last_row(uint32_t base, int32_t pitch) {
  return pitch > 0 ? std::min(kMaxCoordinate, (kAddressSpace - base) / pitch) : kMaxCoordinate;
}

// PutPixel for every value of the moving coordinate from `from` to `to`
// (unsigned positions, either order) with the other one fixed. Positions
// PutPixel would refuse are not visited, so a run that leaves the bitmap
// costs no more than the part inside it.
void put_run(GuestContext& ctx, uint32_t base, int32_t pitch, int32_t format, uint32_t colour, bool horizontal,
             int32_t fixed, uint64_t from, uint64_t to) {
  const int64_t limit = horizontal ? last_column(pitch, format) : last_row(base, pitch);
  if (limit < 0) return;
  const auto put = [&](uint64_t at) {
    const auto moving = static_cast<int32_t>(at);
    if (horizontal)
      PutPixel(ctx, base, moving, fixed, colour, pitch, format);
    else
      PutPixel(ctx, base, fixed, moving, colour, pitch, format);
  };
  const auto top = static_cast<uint64_t>(limit);
  if (from <= to) {
    for (uint64_t at = from; at <= std::min(to, top); ++at) put(at);
  } else {
    for (uint64_t at = std::min(from, top) + 1; at-- > to;) put(at);
  }
}

}  // namespace

// The primitives do not clip, but they never write outside their bitmap as
// far as its base and pitch tell: a base of 0 (a failed screen lock), a
// negative coordinate or a pixel past the end of its row is not drawn, so
// that a caller's stray coordinate cannot write over the memory around the
// bitmap.

GUEST_BODY(PutPixel)(GuestContext& ctx, uint32_t base, int32_t x, int32_t y, uint32_t colour, int32_t pitch,
                     int32_t format) {
  if (base == 0 || x < 0 || y < 0 || x > last_column(pitch, format)) return;
  // the address in 64 bits, so that the test below sees an offset that a 32-bit
  // sum would wrap back into the bitmap
  const int64_t offset = format == kLayout565 || format == kLayout555
                             ? 2 * (int64_t{x} + int64_t{y} * (pitch >> 1))
                             : int64_t{x} + int64_t{y} * pitch;
  const int64_t at = int64_t{base} + offset;
  if (at < 0 || at + bytes_per_pixel(format) > kAddressSpace) return;
  const auto address = static_cast<uint32_t>(at);
  switch (format) {
    case kLayout565:
      ctx.write16(address, static_cast<uint16_t>(colour));
      break;
    case kLayout555:
      ctx.write16(address, static_cast<uint16_t>(((colour >> 1) & 0x7FE0) | (colour & 0x1F)));
      break;
    default:
      ctx.write8(address, static_cast<uint8_t>(colour));
      break;
  }
}

GUEST_BODY(DrawRectOutline)(GuestContext& ctx, uint32_t base, int32_t x, int32_t y, int32_t width, int32_t height,
                            uint32_t colour, int32_t pitch, int32_t format) {
  // Compared as unsigned numbers: a width or height that wraps the edge
  // below the start draws none of its lines.
  const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  const uint32_t right = ux + static_cast<uint32_t>(width), bottom = uy + static_cast<uint32_t>(height);
  if (ux < right) {
    put_run(ctx, base, pitch, format, colour, true, y, ux, right - 1);
    put_run(ctx, base, pitch, format, colour, true, static_cast<int32_t>(bottom), ux, right - 1);
  }
  if (uy <= bottom) {
    put_run(ctx, base, pitch, format, colour, false, x, uy, bottom);
    put_run(ctx, base, pitch, format, colour, false, static_cast<int32_t>(right), uy, bottom);
  }
}

GUEST_BODY(DrawLine)(GuestContext& ctx, uint32_t base, int32_t x, int32_t y, uint32_t direction, int32_t length,
                     uint32_t colour, int32_t pitch, int32_t format) {
  if (direction > kRunDown) return;
  const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y), n = static_cast<uint32_t>(length);
  // A run whose far end wraps past 0 or 0xFFFFFFFF draws nothing.
  switch (jump_table_target(ctx, kDrawLineJumpTable, direction)) {
    case 0x463d98:  // left
      if (ux > ux - n) put_run(ctx, base, pitch, format, colour, true, y, ux, ux - n + 1);
      return;
    case 0x463dd8:  // right
      if (ux < ux + n) put_run(ctx, base, pitch, format, colour, true, y, ux, ux + n - 1);
      return;
    case 0x463e17:  // up
      if (uy > uy - n) put_run(ctx, base, pitch, format, colour, false, x, uy, uy - n + 1);
      return;
    case 0x463e53:  // down
      if (uy < uy + n) put_run(ctx, base, pitch, format, colour, false, x, uy, uy + n - 1);
      return;
    default:
      bad_jump_target(DrawLine.address, jump_table_target(ctx, kDrawLineJumpTable, direction));
  }
}

GUEST_BODY(ScaleBlit2x)(GuestContext& ctx, uint32_t src, uint32_t dst, int32_t src_pitch, int32_t dst_pitch,
                        uint32_t row_bytes, int32_t rows) {
  if (src == 0 || dst == 0) return;  // a failed lock: the rows would run from guest address 0
  const uint32_t pairs = row_bytes >> 2;
  for (int32_t row = 0; row < rows; ++row) {
    uint32_t from = src, to = dst;
    for (uint32_t k = 0; k < pairs; ++k, from += 4, to += 8) {
      const uint32_t two = ctx.read32(from);
      const uint32_t left = (two & 0xFFFF) * 0x10001u, right = (two >> 16) * 0x10001u;
      ctx.write32(to, left);
      ctx.write32(to + 4, right);
      ctx.write32(to + static_cast<uint32_t>(dst_pitch), left);
      ctx.write32(to + static_cast<uint32_t>(dst_pitch) + 4, right);
    }
    src += static_cast<uint32_t>(src_pitch);
    dst += 2 * static_cast<uint32_t>(dst_pitch);
  }
}

GUEST_BODY(DimRect)(GuestContext& ctx, uint32_t base, int32_t pitch, int32_t x, int32_t y, int32_t width,
                    int32_t height) {
  uint16_t mask;
  switch (IsRgb565(ctx)) {
    case kLayout565:
      mask = kDimMask565;
      break;
    case kLayout555:
      mask = kDimMask555;
      break;
    default:  // the screens only dim 16-bit displays: leave the pixels alone
      debug_log(ctx, "unknown pixel format", 649);
      return;
  }
  const int64_t b = GetDisplayParam(ctx, 2);
  if (base == 0) return;

  // Cut the rectangle to the bitmap: nothing above or left of its base, and
  // no pixel past the end of its row, so that a stray rectangle cannot dim
  // the memory around the bitmap. The cut is worked in 64 bits, where a
  // negative start added to its size or b times x cannot wrap.
  int64_t left = x, top = y, w = width, h = height;
  if (left < 0) {
    w += left;
    left = 0;
  }
  if (top < 0) {
    h += top;
    top = 0;
  }
  if (pitch > 0) w = std::min(w, (pitch - b * left) / 2);
  if (w <= 0 || h <= 0) return;

  uint32_t row = base + static_cast<uint32_t>(b * left) + static_cast<uint32_t>(top) * static_cast<uint32_t>(pitch);
  for (int64_t r = 0; r < h; ++r, row += static_cast<uint32_t>(pitch)) {
    for (int64_t k = 0; k < w; ++k) {
      const uint32_t at = row + 2 * static_cast<uint32_t>(k);
      ctx.write16(at, static_cast<uint16_t>((ctx.read16(at) & mask) >> 1));
    }
  }
}

}  // namespace game::exe
