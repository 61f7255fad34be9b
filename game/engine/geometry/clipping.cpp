#include "engine/geometry/clipping.h"

#include "engine/state/render_state.h"

namespace game::engine::ENGINE_NS {

namespace {

int32_t bits(GuestContext& ctx, uint32_t at) { return ctx.read_i32(at); }
double f(GuestContext& ctx, uint32_t at) { return ctx.read_f32(at); }
void put(GuestContext& ctx, uint32_t at, double value) { ctx.write_f32(at, static_cast<float>(value)); }

// The interpolated attributes of a corner format: none (A), attr (B), u and v (C).
enum class Format { A, B, C };
int attribute_count(Format format) { return format == Format::A ? 0 : format == Format::B ? 1 : 2; }

void interpolate_attributes(GuestContext& ctx, Format format, uint32_t n, uint32_t p, uint32_t q, double t) {
  for (int i = 0; i < attribute_count(format); ++i) {
    const uint32_t at = kVertexAttr + 4u * static_cast<uint32_t>(i);
    put(ctx, n + at, (f(ctx, q + at) - f(ctx, p + at)) * t + f(ctx, p + at));
  }
}

// The next record of a stage's pool, the pool word advanced; 0 when the pool's
// twelve records are taken. A convex polygon never needs more; one from
// damaged model data may, and would otherwise have its new corners written
// over the globals that follow the pool.
uint32_t take_record(GuestContext& ctx, uint32_t next_word, uint32_t pool) {
  const uint32_t next = ctx.read32(next_word);
  if (next - pool >= kClipPoolRecords * kPolygonVertexSize || (next - pool) % kPolygonVertexSize != 0) return 0;
  ctx.write32(next_word, next + kPolygonVertexSize);
  return next;
}
bool pool_has_room(GuestContext& ctx, uint32_t next_word, uint32_t pool) {
  const uint32_t used = ctx.read32(next_word) - pool;
  return used < kClipPoolRecords * kPolygonVertexSize && used % kPolygonVertexSize == 0;
}

void append(GuestContext& ctx, uint32_t record) {
  ctx.write32(ctx.edi, record);
  ctx.edi += 4;
}

void stage1_edge(GuestContext& ctx, Format format) {
  const uint32_t bound = ctx.eax, p = ctx.ecx, q = ctx.edx;
  const uint32_t n = take_record(ctx, Clip::kClipPool1Next, Clip::kClipPool1);
  if (n == 0) return;  // no record left: nothing made
  append(ctx, n);
  const double d = f(ctx, bound);
  const double t = (d - f(ctx, p + kVertexVz)) / (f(ctx, q + kVertexVz) - f(ctx, p + kVertexVz));
  ctx.write32(n + kVertexVz, ctx.read32(bound));
  const bool far = bits(ctx, bound) == bits(ctx, Render::kDepthLimitF);
  ctx.write32(n + kVertexRz, ctx.read32(far ? Render::kInverseDepthLimit : Render::kInverseDistance));
  const double x = (f(ctx, q + kVertexVx) - f(ctx, p + kVertexVx)) * t + f(ctx, p + kVertexVx);
  const double y = (f(ctx, p + kVertexVy) - f(ctx, q + kVertexVy)) * t - f(ctx, p + kVertexVy);
  const double cx = f(ctx, Render::kHalfWidthF), cy = f(ctx, Render::kHalfHeightF);
  if (far) {
    const double k = f(ctx, Render::kDistanceOverLimit);
    put(ctx, n + kVertexSx, x * k + cx);
    put(ctx, n + kVertexSy, cy + y * k);
  } else {
    put(ctx, n + kVertexSx, x + cx);
    put(ctx, n + kVertexSy, cy + y);
  }
  interpolate_attributes(ctx, format, n, p, q, t);
  ctx.eax = ctx.read32(n + kVertexRz);
}

// `along` is the clipped axis (sx or sy), `across` the other.
void stage2_edge(GuestContext& ctx, Format format, uint32_t along, uint32_t across) {
  const uint32_t bound = ctx.eax, p = ctx.ecx, q = ctx.edx;
  const uint32_t n = take_record(ctx, Clip::kClipPool2Next, Clip::kClipPool2);
  if (n == 0) return;  // the pool is full: the corner is dropped rather than written past it
  append(ctx, n);
  const double b = f(ctx, bound), ps = f(ctx, p + along), qs = f(ctx, q + along);
  const double t = (b - ps) / (qs - ps);
  ctx.write32(n + along, ctx.read32(bound));
  put(ctx, n + across, (f(ctx, q + across) - f(ctx, p + across)) * t + f(ctx, p + across));
  put(ctx, n + kVertexRz, (f(ctx, q + kVertexRz) - f(ctx, p + kVertexRz)) * t + f(ctx, p + kVertexRz));
  const double pz = f(ctx, p + kVertexVz), qz = f(ctx, q + kVertexVz);
  const double view_t = ((b - ps) * pz) / ((qs - b) * qz + (b - ps) * pz);
  put(ctx, n + kVertexVz, (qz - pz) * view_t + pz);
  interpolate_attributes(ctx, format, n, p, q, view_t);
}

// The outcome of a stage: EAX corners, ESI the list, EDI past it, ZF for an empty result.
void stage_result(GuestContext& ctx, uint32_t list, uint32_t end) {
  ctx.eax = (end - list) / 4;
  ctx.esi = list;
  ctx.edi = end;
  ctx.zf = ctx.eax == 0 ? 1 : 0;
  ctx.sf = 0;
  ctx.of = 0;
}

// Where a corner lies against one clip boundary (or a pair).
enum class Side { Inside, Low, High };

// One pass over the n edges of `list` (slot n already holds slot 0), its
// output from `out`; false when the pool or the output room ran out, so that
// a polygon from damaged model data is refused instead of being written past
// the fixed lists and pools.
template <class Classify>
bool clip_pass(GuestContext& ctx, uint32_t list, uint32_t n, uint32_t out, uint32_t out_end, uint32_t edge,
               uint32_t pool_next, uint32_t pool, Classify side_of, uint32_t low_bound, uint32_t high_bound) {
  ctx.edi = out;
  auto emit = [&](uint32_t record) {
    if (ctx.edi >= out_end) return false;
    append(ctx, record);
    return true;
  };
  auto make = [&](Side side, uint32_t p, uint32_t q) {
    if (ctx.edi >= out_end || !pool_has_room(ctx, pool_next, pool)) return false;
    const uint32_t slot = ctx.edi;
    ctx.edi = call_body_registers(ctx, edge, {.eax = side == Side::Low ? low_bound : high_bound, .ecx = p, .edx = q, .edi = slot})
                  .edi;
    return ctx.edi == slot + 4;
  };
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t p = ctx.read32(list + 4 * k), q = ctx.read32(list + 4 * k + 4);
    const Side ps = side_of(p), qs = side_of(q);
    bool ok = true;
    if (ps == Side::Inside) {
      ok = emit(p) && (qs == Side::Inside || make(qs, p, q));
    } else if (qs == Side::Inside) {
      ok = make(ps, p, q);
    } else if (ps != qs) {
      ok = make(ps, p, q) && make(qs, p, q);
    }
    if (!ok) return false;
  }
  return true;
}

// A count the stage can take: 1 or more and no more than its list holds. The
// count comes from the model data; a larger one would have slot n written
// past the list.
bool count_fits(uint32_t n, uint32_t slots) { return n >= 1 && n < slots; }

void stage1(GuestContext& ctx, uint32_t edge) {
  const uint32_t n = ctx.eax, list = ctx.esi;
  const uint32_t out = Clip::kClipList1, out_end = out + 4 * kClipList1Slots;
  ctx.write32(Clip::kClipPool1Next, Clip::kClipPool1);
  if (!count_fits(n, kClipList1Slots)) return stage_result(ctx, out, out);
  ctx.write32(list + 4 * n, ctx.read32(list));
  const int32_t near = bits(ctx, Render::kProjectionDistanceF), far = bits(ctx, Render::kDepthLimitF);
  // the near plane is the low side, the far plane the high side
  auto side_of = [&](uint32_t v) {
    const int32_t z = bits(ctx, v + kVertexVz);
    return z < near ? Side::Low : z > far ? Side::High : Side::Inside;
  };
  if (!clip_pass(ctx, list, n, out, out_end, edge, Clip::kClipPool1Next, Clip::kClipPool1, side_of,
                 Render::kProjectionDistanceF, Render::kDepthLimitF))
    return stage_result(ctx, out, out);  // more corners than the pool or the list holds: refused
  stage_result(ctx, out, ctx.edi);
}

void stage2(GuestContext& ctx, uint32_t x_edge, uint32_t y_edge) {
  const uint32_t n = ctx.eax, list = ctx.esi;
  const uint32_t first = Clip::kClipList2, out_end = first + 4 * kClipList2Slots;
  ctx.write32(Clip::kClipPool2Next, Clip::kClipPool2);
  if (!count_fits(n, kClipList2Slots)) return stage_result(ctx, first, first);
  ctx.write32(list + 4 * n, ctx.read32(list));
  auto side_on = [&](uint32_t axis, uint32_t high) {
    const uint32_t bound = ctx.read32(high);
    return [&ctx, axis, bound](uint32_t v) {
      const uint32_t c = ctx.read32(v + axis);
      return c <= bound ? Side::Inside : (c & 0x80000000u) ? Side::Low : Side::High;
    };
  };
  if (!clip_pass(ctx, list, n, first, out_end, x_edge, Clip::kClipPool2Next, Clip::kClipPool2,
                 side_on(kVertexSx, Render::kViewWidthF), Clip::kClipLowEdge, Render::kViewWidthF))
    return stage_result(ctx, first, first);
  const uint32_t first_end = ctx.edi;
  if (first_end == first) return stage_result(ctx, first, first);
  // No slot left for the copy of the first entry that closes the list: it
  // would be written past ClipList2, over the quad corners that follow it.
  if (first_end >= out_end) return stage_result(ctx, first, first);
  ctx.write32(first_end, ctx.read32(first));
  const uint32_t second = first_end + 4, count = (first_end - first) / 4;
  if (!clip_pass(ctx, first, count, second, out_end, y_edge, Clip::kClipPool2Next, Clip::kClipPool2,
                 side_on(kVertexSy, Render::kViewHeightF), Clip::kClipLowEdge, Render::kViewHeightF))
    return stage_result(ctx, second, second);
  stage_result(ctx, second, ctx.edi);
}

}  // namespace

ENGINE_BODY(ClipPolygonStage1A)(GuestContext& ctx) { stage1(ctx, Clip::kClipEdgeStage1A); }
ENGINE_BODY(ClipPolygonStage1B)(GuestContext& ctx) { stage1(ctx, Clip::kClipEdgeStage1B); }
ENGINE_BODY(ClipPolygonStage1C)(GuestContext& ctx) { stage1(ctx, Clip::kClipEdgeStage1C); }
ENGINE_BODY(ClipEdgeStage1A)(GuestContext& ctx) { stage1_edge(ctx, Format::A); }
ENGINE_BODY(ClipEdgeStage1B)(GuestContext& ctx) { stage1_edge(ctx, Format::B); }
ENGINE_BODY(ClipEdgeStage1C)(GuestContext& ctx) { stage1_edge(ctx, Format::C); }

ENGINE_BODY(ClipPolygonStage2A)(GuestContext& ctx) { stage2(ctx, Clip::kClipEdgeStage2XA, Clip::kClipEdgeStage2YA); }
ENGINE_BODY(ClipPolygonStage2B)(GuestContext& ctx) { stage2(ctx, Clip::kClipEdgeStage2XB, Clip::kClipEdgeStage2YB); }
ENGINE_BODY(ClipPolygonStage2C)(GuestContext& ctx) { stage2(ctx, Clip::kClipEdgeStage2XC, Clip::kClipEdgeStage2YC); }
ENGINE_BODY(ClipEdgeStage2XA)(GuestContext& ctx) { stage2_edge(ctx, Format::A, kVertexSx, kVertexSy); }
ENGINE_BODY(ClipEdgeStage2YA)(GuestContext& ctx) { stage2_edge(ctx, Format::A, kVertexSy, kVertexSx); }
ENGINE_BODY(ClipEdgeStage2XB)(GuestContext& ctx) { stage2_edge(ctx, Format::B, kVertexSx, kVertexSy); }
ENGINE_BODY(ClipEdgeStage2YB)(GuestContext& ctx) { stage2_edge(ctx, Format::B, kVertexSy, kVertexSx); }
ENGINE_BODY(ClipEdgeStage2XC)(GuestContext& ctx) { stage2_edge(ctx, Format::C, kVertexSx, kVertexSy); }
ENGINE_BODY(ClipEdgeStage2YC)(GuestContext& ctx) { stage2_edge(ctx, Format::C, kVertexSy, kVertexSx); }

ENGINE_BODY(ClipPolygonFull)(GuestContext& ctx) {
  const uint32_t quad = ctx.esi;
  const uint32_t v0 = Clip::kQuadCorners, v1 = v0 + kPolygonVertexSize, v2 = v1 + kPolygonVertexSize;
  const uint32_t v3 = v2 + kPolygonVertexSize;
  auto reject = [&] {
    ctx.eax = 0xFFFFFFFFu;
    ctx.sf = 1;
    ctx.zf = ctx.of = ctx.cf = 0;
    ctx.esi = quad;
  };
  const int32_t d = ctx.read_i32(quad + kQuadDepth);
  if (d <= ctx.read_i32(Render::kProjectionDistance)) return reject();
  const double x = ctx.read_i32(quad + kQuadX), y = ctx.read_i32(quad + kQuadY);
  const double w = ctx.read_i32(quad + kQuadHalfWidth), h = ctx.read_i32(quad + kQuadHalfHeight);
  const double s = (1.0 / d) * f(ctx, Render::kProjectionDistanceF);
  const double extent = f(ctx, Clip::kQuadExtentScale), ew = w * extent, eh = h * extent;
  const double cx = f(ctx, Render::kHalfWidthF), cy = f(ctx, Render::kHalfHeightF);
  const int32_t width = bits(ctx, Render::kViewWidthF), height = bits(ctx, Render::kViewHeightF);
  put(ctx, v0 + kVertexSx, (x - ew) * s + cx);
  if (bits(ctx, v0 + kVertexSx) > width) return reject();
  put(ctx, v0 + kVertexSy, cy - (y + eh) * s);
  if (bits(ctx, v0 + kVertexSy) > height) return reject();
  put(ctx, v2 + kVertexSx, (x + ew) * s + cx);
  if (bits(ctx, v2 + kVertexSx) < 0) return reject();
  put(ctx, v2 + kVertexSy, cy - (y - eh) * s);
  if (bits(ctx, v2 + kVertexSy) < 0) return reject();
  ctx.write32(v3 + kVertexSx, ctx.read32(v0 + kVertexSx));
  ctx.write32(v1 + kVertexSx, ctx.read32(v2 + kVertexSx));
  ctx.write32(v1 + kVertexSy, ctx.read32(v0 + kVertexSy));
  ctx.write32(v3 + kVertexSy, ctx.read32(v2 + kVertexSy));
  auto scaled = [&](uint32_t at) { return ctx.read32(quad + at) + kQuadCoordScaleBits; };
  for (uint32_t v : {v0, v3}) ctx.write32(v + kVertexU, scaled(kQuadULeft));
  for (uint32_t v : {v1, v2}) ctx.write32(v + kVertexU, scaled(kQuadURight));
  for (uint32_t v : {v0, v1}) ctx.write32(v + kVertexV, scaled(kQuadVTop));
  for (uint32_t v : {v2, v3}) ctx.write32(v + kVertexV, scaled(kQuadVBottom));
  // Moves the edge of `a` and `b` on `axis` to `edge`, their coordinate
  // `coord` to the value at that point between V0 and V2.
  auto trim = [&](uint32_t axis, double edge, uint32_t edge_bits, uint32_t a, uint32_t b, uint32_t coord) {
    const double t = (edge - f(ctx, v0 + axis)) / (f(ctx, v2 + axis) - f(ctx, v0 + axis));
    ctx.write32(a + axis, edge_bits);
    ctx.write32(b + axis, edge_bits);
    const double value = (f(ctx, v2 + coord) - f(ctx, v0 + coord)) * t + f(ctx, v0 + coord);
    put(ctx, a + coord, value);
    put(ctx, b + coord, value);
  };
  if (bits(ctx, v0 + kVertexSx) < 0) trim(kVertexSx, 0.0, 0, v0, v3, kVertexU);
  if (bits(ctx, v0 + kVertexSy) < 0) trim(kVertexSy, 0.0, 0, v0, v1, kVertexV);
  if (bits(ctx, v1 + kVertexSx) > width) trim(kVertexSx, f(ctx, Render::kViewWidthF), static_cast<uint32_t>(width), v1, v2, kVertexU);
  if (bits(ctx, v2 + kVertexSy) > height)
    trim(kVertexSy, f(ctx, Render::kViewHeightF), static_cast<uint32_t>(height), v2, v3, kVertexV);
  const double rz = 1.0 / (static_cast<double>(d) - w * f(ctx, Clip::kQuadDepthBias));
  for (uint32_t v : {v0, v1, v2, v3}) put(ctx, v + kVertexRz, rz);
  ctx.eax = 4;
  ctx.esi = Clip::kQuadCornerList;
  ctx.zf = ctx.sf = ctx.of = ctx.cf = 0;
}

ENGINE_BODY(EdgeRoutineStub)(GuestContext&) {}

}  // namespace game::engine::ENGINE_NS
