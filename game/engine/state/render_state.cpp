/*
 * Keeps the view, depth and frame words in guest memory up to date for the code that draws from
 * them. init_fpu_control has to run first: it stores the two control words that BeginFrame and
 * EndFrame load, and the depth limit that SetRenderTarget divides by. SetRenderTarget and
 * set_depth_limit both write the ratio of projection distance to depth limit, each taking the
 * other's value from memory, so either may change later. BeginFrame clears the counters that
 * GetStatistics copies out. ConvertColour stands apart and touches just the pixels it is given.
 */
#include "engine/state/render_state.h"

#include <cmath>

#include "cpu/helpers.h"

namespace game::engine::ENGINE_NS {

void set_depth_limit(GuestContext& ctx, int32_t limit) {
  ctx.write32(Render::kDepthLimit, static_cast<uint32_t>(limit));
  // Single precision, rounded to nearest: 0x7FFFFFFF becomes 2^31.
  const float limit_f = static_cast<float>(limit);
  ctx.write_f32(Render::kDepthLimitF, limit_f);
  ctx.write_f32(Render::kInverseDepthLimit, 1.0f / limit_f);
  // Uses the distance last stored by SetRenderTarget, which recomputes this ratio when the
  // distance changes. A limit of zero would make the quotients infinite or NaN.
  ctx.write_f32(Render::kDistanceOverLimit, ctx.read_f32(Render::kProjectionDistanceF) / limit_f);
}

void init_fpu_control(GuestContext& ctx) {
  // These two addresses are kNone in the Glide library, so the calls must not be compiled there.
  if constexpr (!Library::kGlide) {
    call_body(ctx, Render::kInitRasteriser);
    call_body(ctx, Render::kBuildFogTables);
  }
  // Comes after the rasteriser's set-up, so the word saved as the default is 0x037F whatever those
  // routines left behind.
  fpu_reset(ctx);
  const uint16_t word = ctx.fpu_control;
  ctx.write16(Render::kDefaultControlWord, word);
  // Clears and resets the exception masks, precision and rounding fields: 0x037F & 0xF0C0 =
  // 0x0040, then | 0x0C3F = 0x0C7F. That is single precision, rounding toward zero, all exceptions
  // masked.
  ctx.write16(Render::kFrameControlWord, static_cast<uint16_t>((word & 0xF0C0) | 0x0C3F));
  set_depth_limit(ctx, 0x7FFFFFFF);
}

}  // namespace game::engine::ENGINE_NS

namespace game::engine::ENGINE_NS {

namespace {

void store_f32(GuestContext& ctx, uint32_t at, double value) { ctx.write_f32(at, static_cast<float>(value)); }

}  // namespace

ENGINE_BODY(SetRenderTarget)(GuestContext& ctx, int32_t x, int32_t y, int32_t width, int32_t height, int32_t distance,
                             int32_t pitch, uint32_t frame_buffer, uint32_t span_pool) {
  // Stored ahead of both tests, since the pool may change while the view stays the same.
  ctx.write32(Render::kSpanPoolBase, span_pool);
  // Pitch counts in this test but is not stored here. The second test must still see the old
  // value, or a change of pitch alone would return early.
  if (frame_buffer != ctx.read32(Render::kFrameBuffer) || x != ctx.read_i32(Render::kViewX) ||
      y != ctx.read_i32(Render::kViewY) || pitch != ctx.read_i32(Render::kPitch)) {
    ctx.write32(Render::kViewX, static_cast<uint32_t>(x));
    ctx.write32(Render::kViewY, static_cast<uint32_t>(y));
    ctx.write32(Render::kFrameBuffer, frame_buffer);
    // Pitch is in bytes and a pixel takes two: x = 10, y = 2, pitch = 1280 gives frame_buffer +
    // 2580. Unsigned arithmetic lets negative positions wrap to the right address.
    ctx.write32(Render::kViewOrigin, frame_buffer + static_cast<uint32_t>(y) * static_cast<uint32_t>(pitch) +
                                         2u * static_cast<uint32_t>(x));
    const double offset = ctx.read_f32(Render::kWindowOffset);
    store_f32(ctx, Render::kWindowXF, x + offset);
    store_f32(ctx, Render::kWindowYF, y + offset);
  }
  if (width == ctx.read_i32(Render::kViewWidth) && height == ctx.read_i32(Render::kViewHeight) &&
      distance == ctx.read_i32(Render::kProjectionDistance) && pitch == ctx.read_i32(Render::kPitch))
    return;
  ctx.write32(Render::kViewWidth, static_cast<uint32_t>(width));
  ctx.write32(Render::kViewHeight, static_cast<uint32_t>(height));
  ctx.write32(Render::kProjectionDistance, static_cast<uint32_t>(distance));
  ctx.write32(Render::kPitch, static_cast<uint32_t>(pitch));
  // The distance must not be zero, as it divides here and in the culling values below.
  const float d = static_cast<float>(distance);
  ctx.write_f32(Render::kProjectionDistanceF, d);
  ctx.write_f32(Render::kInverseDistance, 1.0f / d);
  store_f32(ctx, Render::kDepthScale, ctx.read_f64(Render::kDepthScaleNumerator) / d);
  const float limit = ctx.read_f32(Render::kDepthLimitF);
  ctx.write_f32(Render::kInverseDepthLimit, 1.0f / limit);
  ctx.write_f32(Render::kDistanceOverLimit, d / limit);
  ctx.write_f32(Render::kViewWidthF, static_cast<float>(width));
  ctx.write_f32(Render::kViewHeightF, static_cast<float>(height));
  ctx.write32(Render::kLastColumn, static_cast<uint32_t>(width - 1));
  ctx.write32(Render::kLastLine, static_cast<uint32_t>(height - 1));
  // Odd sizes lose the half pixel, in the float copies too: 641 gives 320 and 320.0.
  const int32_t half_width = width >> 1, half_height = height >> 1;
  ctx.write32(Render::kHalfWidth, static_cast<uint32_t>(half_width));
  ctx.write32(Render::kHalfHeight, static_cast<uint32_t>(half_height));
  ctx.write_f32(Render::kHalfWidthF, static_cast<float>(half_width));
  ctx.write_f32(Render::kHalfHeightF, static_cast<float>(half_height));
  // The side-culling values, 16.16, rounded by the control word in force.
  const double scale = ctx.read_f64(Render::kSlopeScale);
  const double dd = distance;
  // Length of the slanted side over the distance: half = 300 and distance = 400 give 500 / 400 =
  // 1.25 times the scale. Converting to double before squaring avoids integer overflow.
  auto radius = [&](int32_t half) { return std::sqrt(static_cast<double>(half) * half + dd * dd) / dd * scale; };
  // The added 1 keeps the stored factor above the exact one however fist32 rounds. The slopes
  // below go without it.
  ctx.write32(Render::kSideRadiusScaleX, static_cast<uint32_t>(fist32(ctx, radius(half_width)) + 1));
  ctx.write32(Render::kSideRadiusScaleY, static_cast<uint32_t>(fist32(ctx, radius(half_height)) + 1));
  ctx.write32(Render::kSideSlopeX, static_cast<uint32_t>(fist32(ctx, half_width / dd * scale)));
  ctx.write32(Render::kSideSlopeY, static_cast<uint32_t>(fist32(ctx, half_height / dd * scale)));
}

ENGINE_BODY(BeginFrame)(GuestContext& ctx) {
  if constexpr (!Library::kGlide) {
    if (ctx.read32(Render::kSpanResetInhibit) == 0) call_body(ctx, Render::kResetSpanLists);
    // Pointing the queue pointers back at the start of their buffers empties the queues.
    ctx.write32(Render::kPolygonQueuePointerA, Render::kPolygonQueueA);
    ctx.write32(Render::kPolygonQueuePointerB, Render::kPolygonQueueB);
  } else {
    ctx.write32(Render::kPolygonQueuePointerA, Render::kPolygonQueueA);
  }
  fpu_reset(ctx);
  // Must follow the reset, which loads 0x037F, and precede the matrix calls, so that they run
  // under the frame's rounding.
  ctx.fpu_control = ctx.read16(Render::kFrameControlWord);
  ctx.write32(Render::kLeafPolygonCount, 0);
  ctx.write32(Render::kDrawnPolygonCount, 0);
  ctx.write32(Render::kSpanPolygonCount, 0);
  call_body(ctx, Render::kComposeViewMatrix, {.eax = Render::kCameraRotation, .ebx = Render::kCameraRotationFloat});
  // Reads elements 1 and 4 of the nine-dword matrix; the resulting angle feeds the multiplication
  // that fills the turned matrix.
  const uint32_t angle = call_body(ctx, Render::kAngleOfVectorCore,
                                   {.eax = ctx.read32(Render::kCameraRotation + 4), .ebx = ctx.read32(Render::kCameraRotation + 16)});
  call_body(ctx, Render::kMultiplyMatrixB,
            {.eax = angle, .ebx = Render::kCameraRotation, .edi = Render::kCameraTurnRotation});
}

ENGINE_BODY(EndFrame)(GuestContext& ctx) {
  fpu_reset(ctx);
  ctx.fpu_control = ctx.read16(Render::kDefaultControlWord);
}

ENGINE_BODY(GetStatistics)(GuestContext& ctx, uint32_t leaves, uint32_t drawn, uint32_t spans) {
  ctx.write32(leaves, ctx.read32(Render::kLeafPolygonCount));
  ctx.write32(drawn, ctx.read32(Render::kDrawnPolygonCount));
  ctx.write32(spans, ctx.read32(Render::kSpanPolygonCount));
}

ENGINE_BODY(SetWorldBounds)(GuestContext& ctx, int32_t min_x, int32_t min_y, int32_t min_z, int32_t max_x,
                            int32_t max_y, int32_t max_z) {
  const int32_t values[6] = {min_x, min_y, min_z, max_x, max_y, max_z};
  // Splits the six values by hand because the maximum lies before the minimum in guest memory.
  for (uint32_t i = 0; i < 3; ++i) {
    ctx.write32(Render::kBoundsMin + 4 * i, static_cast<uint32_t>(values[i]));
    ctx.write32(Render::kBoundsMax + 4 * i, static_cast<uint32_t>(values[3 + i]));
  }
}

ENGINE_BODY(SetDepthLimit)(GuestContext& ctx, int32_t limit) { set_depth_limit(ctx, limit); }

ENGINE_BODY(GetSpanPoolUse)(GuestContext& ctx, uint32_t base, uint32_t result) {
  ctx.write32(result, ctx.read32(Render::kSpanPoolPointer) - base);
}

ENGINE_BODY(ConvertColour)(GuestContext& ctx, uint32_t source, uint32_t destination, int32_t count) {
  // Fewer than two pixels is outside the entry's contract (the game binds it
  // but never calls it); a negative count names no pixels, so none is converted.
  if (count < 2) return;
  // An odd count converts one pixel alone, leaving pairs: 5 is one pixel and two dwords.
  if (count & 1) {
    const uint16_t p = ctx.read16(source);
    // Drops green's lowest bit and moves red and green down one: 0xFFFF becomes 0x7FE0 | 0x001F =
    // 0x7FFF.
    ctx.write16(destination, static_cast<uint16_t>(((p & 0xFFC0) >> 1) | (p & 0x001F)));
    source += 2;
    destination += 2;
  }
  for (int32_t n = count >> 1; n > 0; --n, source += 4, destination += 4) {
    const uint32_t w = ctx.read32(source);
    // The mask also removes the bit that the shift carries from the upper pixel into bit 15 of the
    // lower one.
    ctx.write32(destination, ((w >> 1) & 0x7FE07FE0u) | (w & 0x001F001Fu));
  }
}

}  // namespace game::engine::ENGINE_NS
