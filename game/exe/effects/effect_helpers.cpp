/*
 * Carries values between the effect code's C++ structs and engine routines that answer through
 * guest memory. The direction and rotation helpers open a GuestFrame, allocate scratch space in
 * it, call the routine and read the results back before the frame ends. turn_flat builds on
 * turn_about_z, and copy_name writes straight into the caller's buffer.
 */
#include "exe/effects/effect_helpers.h"

#include "exe/engine_binding/camera.h"
#include "exe/rules/unit_rules.h"

namespace game::exe::effects {

Direction heading(GuestContext& ctx, Point a, Point b) {
  GuestFrame frame(ctx);
  const uint32_t out = frame.alloc(24);
  GetLineStep(ctx, a.x, a.y, a.z, b.x, b.y, b.z, out, out + 8, out + 16, 1);
  return {ctx.read_f64(out), ctx.read_f64(out + 8), ctx.read_f64(out + 16)};
}

Angles direction_angles(GuestContext& ctx, Point a, Point b) {
  GuestFrame frame(ctx);
  const uint32_t out = frame.alloc(8);
  DirectionAngles(ctx, a.x, a.y, a.z, b.x, b.y, b.z, 0, out, out + 4);
  return {ctx.read_i32(out), ctx.read_i32(out + 4)};
}

Point turn_about_z(GuestContext& ctx, Point v, int32_t turn) {
  GuestFrame frame(ctx);
  const uint32_t in = frame.alloc(12);
  const uint32_t angles = frame.alloc(8);
  const uint32_t out = frame.alloc(12);
  ctx.write32(in, static_cast<uint32_t>(v.x));
  ctx.write32(in + 4, static_cast<uint32_t>(v.y));
  ctx.write32(in + 8, static_cast<uint32_t>(v.z));
  // Three 16-bit angles in a row; the first two are 0, so only the third turns the point.
  ctx.write16(angles, 0);
  ctx.write16(angles + 2, 0);
  ctx.write16(angles + 4, static_cast<uint16_t>(turn));
  RotatePointByAngles(ctx, in, angles, out);
  return {ctx.read_i32(out), ctx.read_i32(out + 4), ctx.read_i32(out + 8)};
}

Point turn_flat(GuestContext& ctx, Point v, int32_t turn) {
  const Point r = turn_about_z(ctx, {v.x, v.y, 0}, turn);
  return {r.x, r.y, 0};
}

uint32_t copy_name(GuestContext& ctx, uint32_t buffer, uint32_t size, uint32_t name) {
  // Reading at most size - 1 bytes leaves room for the terminator: a buffer of 16 takes 15
  // characters. The size must be at least 1, as 0 would wrap to a huge limit.
  const std::string text = read_guest_bytes_until_nul(ctx, name, size - 1);
  for (uint32_t i = 0; i < text.size(); ++i) ctx.write8(buffer + i, static_cast<uint8_t>(text[i]));
  ctx.write8(buffer + static_cast<uint32_t>(text.size()), 0);
  return buffer;
}

}  // namespace game::exe::effects
