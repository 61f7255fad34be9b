#include "exe/shell/memory_helpers.h"

#include <cmath>

namespace game::exe {

namespace {

// Moves `words` dwords upwards, one at a time: where `dst` lies inside the
// source run above `src`, words already written are read again.
void copy_words_upwards(GuestContext& ctx, uint32_t src, uint32_t dst, uint32_t words) {
  const uint32_t bytes = words * 4;
  const uint32_t gap = dst - src;
  if (gap == 0 || gap >= bytes) {  // no word is read after it was written
    guest_copy(ctx, dst, src, bytes);
    return;
  }
  for (uint32_t i = 0; i < bytes; i += 4) ctx.write32(dst + i, ctx.read32(src + i));
}


}  // namespace

GUEST_BODY(CopyDwords)(GuestContext& ctx, uint32_t src, uint32_t dst, uint32_t byte_count) {
  copy_words_upwards(ctx, src, dst, byte_count / 4);
}

GUEST_BODY(CopyBytes)(GuestContext& ctx, uint32_t src, uint32_t dst, uint32_t count) {
  const uint32_t gap = dst - src;
  if (gap == 0 || gap >= count) {
    guest_copy(ctx, dst, src, count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) ctx.write8(dst + i, ctx.read8(src + i));
}

GUEST_BODY(CopyRows32)(GuestContext& ctx, uint32_t src, uint32_t dst, int32_t src_pitch, int32_t dst_pitch,
                       uint32_t row_bytes, uint32_t rows) {
  for (uint32_t row = 0; row < rows; ++row) {
    copy_words_upwards(ctx, src, dst, row_bytes / 4);
    src += static_cast<uint32_t>(src_pitch);
    dst += static_cast<uint32_t>(dst_pitch);
  }
}

GUEST_BODY(FillRows32)(GuestContext& ctx, uint32_t dst, uint32_t value, int32_t pitch, uint32_t row_bytes,
                       uint32_t rows) {
  const uint32_t words = row_bytes / 4;
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t i = 0; i < words; ++i) ctx.write32(dst + 4 * i, value);
    dst += static_cast<uint32_t>(pitch);
  }
}

GUEST_BODY(Distance)(GuestContext& ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const uint32_t dx = static_cast<uint32_t>(x1) - static_cast<uint32_t>(x2);
  const uint32_t dy = static_cast<uint32_t>(y1) - static_cast<uint32_t>(y2);
  const auto s = static_cast<int32_t>(dx * dx + dy * dy);
  return crt_ftol(ctx, std::sqrt(static_cast<double>(s)));
}

GUEST_BODY(IntersectLinePlane)(GuestContext& ctx, double x1, double y1, double z1, double x2, double y2, double z2,
                               double a, double b, double c, double d, uint32_t x_out, uint32_t y_out,
                               uint32_t z_out) {
  const double scale = ctx.read_f64(kPlaneScale);
  const double nx = a * scale;
  const double ny = b * scale;
  const double nz = c * scale;
  const double num = ((nx * x1 + ny * y1) + nz * z1) + d;
  const double den = (nz * (z2 - z1) + ny * (y2 - y1)) + nx * (x2 - x1);
  // A line parallel to the plane gives no finite t; the three words then
  // get whatever _ftol makes of the infinite or undefined values.
  const double t = -(num / den);
  ctx.write32(x_out, static_cast<uint32_t>(crt_ftol(ctx, x1 + t * (x2 - x1))));
  ctx.write32(y_out, static_cast<uint32_t>(crt_ftol(ctx, y1 + t * (y2 - y1))));
  ctx.write32(z_out, static_cast<uint32_t>(crt_ftol(ctx, z1 + t * (z2 - z1))));
}

}  // namespace game::exe
