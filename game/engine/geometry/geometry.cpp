#include "engine/geometry/geometry.h"

#include <algorithm>

#include "cpu/helpers.h"

#include "engine/model/model_commands.h"
#include "engine/objects/draw_lists.h"
#include "engine/state/render_state.h"

namespace game::engine::ENGINE_NS {

namespace {

int32_t low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int32_t sine(GuestContext& ctx, uint32_t angle) { return ctx.read_i16(Geometry::kSineTable + 2 * (angle & kAngleMask)); }
int32_t cosine(GuestContext& ctx, uint32_t angle) {
  return ctx.read_i16(Geometry::kCosineTable + 2 * (angle & kAngleMask));
}

void put_term(GuestContext& ctx, uint32_t term, int32_t value) { ctx.write32(Geometry::kRotationTerms + term, u32(value)); }

// Element (r, c) of the matrix at `m`.
int32_t element(GuestContext& ctx, uint32_t m, int r, int c) { return ctx.read_i32(m + 12u * r + 4u * c); }

// Writes `value` at EDI and moves EDI on.
void emit(GuestContext& ctx, int32_t value) {
  ctx.write32(ctx.edi, u32(value));
  ctx.edi += 4;
}

// A table sine or cosine between entry i and i + 1 (4095 runs on to 0), by
// the sixteenths in the low four bits of the angle.
int32_t scaled(GuestContext& ctx, uint32_t table, uint32_t angle) {
  const uint32_t fraction = angle & 15;
  const uint32_t i = (angle >> 4) & kAngleMask;
  const int16_t t0 = ctx.read_i16(table + 2 * i);
  const int16_t t1 = ctx.read_i16(table + 2 * ((i + 1) & kAngleMask));
  const int16_t step = static_cast<int16_t>(t1 - t0);
  return t0 + ((step * static_cast<int32_t>(fraction)) >> 4);
}

// The nine terms of Y(B) X(A) Z(C) from the angles in EBX, ECX and EDX,
// after storing their sines and cosines in RotationTerms.
struct Terms {
  int32_t m[3][3];
};
Terms rotation_terms(GuestContext& ctx) {
  const int32_t sa = sine(ctx, ctx.ebx), ca = cosine(ctx, ctx.ebx);
  const int32_t sb = sine(ctx, ctx.ecx), cb = cosine(ctx, ctx.ecx);
  const int32_t sc = sine(ctx, ctx.edx), cc = cosine(ctx, ctx.edx);
  put_term(ctx, kTermSinA, sa);
  put_term(ctx, kTermCosA, ca);
  put_term(ctx, kTermSinB, sb);
  put_term(ctx, kTermCosB, cb);
  put_term(ctx, kTermSinC, sc);
  put_term(ctx, kTermCosC, cc);
  const int32_t sab = mul14(sa, sb), sacb = mul14(sa, cb);
  Terms t;
  t.m[0][0] = i32(u32(mul14(cb, cc)) - u32(mul14(sab, sc)));
  t.m[0][1] = i32(0u - (u32(mul14(cb, sc)) + u32(mul14(sab, cc))));
  t.m[0][2] = i32(0u - u32(mul14(ca, sb)));
  t.m[1][0] = mul14(ca, sc);
  t.m[1][1] = mul14(ca, cc);
  t.m[1][2] = i32(0u - u32(sa));
  t.m[2][0] = i32(u32(mul14(sb, cc)) + u32(mul14(sacb, sc)));
  t.m[2][1] = i32(u32(mul14(sacb, cc)) - u32(mul14(sb, sc)));
  t.m[2][2] = mul14(ca, cb);
  return t;
}

// x^2 + y^2 as an unsigned 64-bit sum: both at -2^31 it is 2^63, past the
// signed range.
uint64_t plane_square_sum(int32_t x, int32_t y) {
  return static_cast<uint64_t>(int64_t{x} * x) + static_cast<uint64_t>(int64_t{y} * y);
}

// x^2 + y^2 + z^2 as an unsigned 64-bit sum, shifted right two bits at a time
// until it is below 0x3FFFFFFF; the number of shifts in `reductions`.
uint32_t reduced_square_sum(int32_t x, int32_t y, int32_t z, uint32_t& reductions) {
  uint64_t sum = static_cast<uint64_t>(int64_t{x} * x) + static_cast<uint64_t>(int64_t{y} * y) +
                 static_cast<uint64_t>(int64_t{z} * z);
  reductions = 0;
  while ((sum >> 32) != 0 || static_cast<uint32_t>(sum) >= 0x3FFFFFFFu) {
    sum >>= 2;
    ++reductions;
  }
  return static_cast<uint32_t>(sum);
}

uint32_t square_root(GuestContext& ctx, uint32_t value) { return call_body(ctx, Geometry::kIntSqrtCore, {.eax = value}); }

// v * 0x4000 / length, truncated toward zero.
int32_t scale_to_unit(int64_t v, int64_t length) { return low32(v * 16384 / length); }

}  // namespace

ENGINE_BODY(SinLookupCore)(GuestContext& ctx) { ctx.eax = u32(sine(ctx, ctx.eax)); }
ENGINE_BODY(CosLookupCore)(GuestContext& ctx) { ctx.eax = u32(cosine(ctx, ctx.eax)); }

ENGINE_BODY(SinScaledCore)(GuestContext& ctx) { ctx.eax = u32(scaled(ctx, Geometry::kSineTable, ctx.eax)); }
ENGINE_BODY(CosScaledCore)(GuestContext& ctx) { ctx.eax = u32(scaled(ctx, Geometry::kCosineTable, ctx.eax)); }

ENGINE_BODY(BuildAxisRotation)(GuestContext& ctx) {
  const int32_t c = cosine(ctx, ctx.eax), s = sine(ctx, ctx.eax);
  const int32_t words[9] = {c, i32(0u - u32(s)), 0, s, c, 0, 0, 0, 0x3FFF};
  for (int i = 0; i < 9; ++i) ctx.write32(ctx.edi + 4u * i, u32(words[i]));
  ctx.eax = u32(s);
  ctx.ebx = u32(c);
  ctx.ecx = 0;
}

ENGINE_BODY(BuildRotationCore)(GuestContext& ctx) {
  ctx.ebx &= kAngleMask;
  ctx.ecx &= kAngleMask;
  ctx.edx &= kAngleMask;
  const Terms t = rotation_terms(ctx);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) emit(ctx, t.m[r][c]);
  ctx.eax = u32(t.m[2][2]);
}

ENGINE_BODY(BuildInverseRotationCore)(GuestContext& ctx) {
  ctx.ebx = (0u - ctx.ebx) & kAngleMask;
  ctx.ecx = (0u - ctx.ecx) & kAngleMask;
  ctx.edx = (0u - ctx.edx) & kAngleMask;
  const Terms t = rotation_terms(ctx);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) emit(ctx, t.m[c][r]);
  ctx.eax = u32(t.m[2][2]);
}

ENGINE_BODY(MultiplyMatrix)(GuestContext& ctx) {
  const uint32_t a = ctx.esi, b = ctx.ebx;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      int64_t sum = 0;
      for (int k = 0; k < 3; ++k) sum += int64_t{element(ctx, a, r, k)} * element(ctx, b, k, c);
      ctx.edx = static_cast<uint32_t>(static_cast<uint64_t>(sum) >> 32);
      ctx.eax = u32(shift14(sum));
      emit(ctx, i32(ctx.eax));
    }
  ctx.ecx = 0;
}

ENGINE_BODY(MultiplyMatrixB)(GuestContext& ctx) {
  const uint32_t m = ctx.ebx;
  const int32_t s = sine(ctx, ctx.eax), c = cosine(ctx, ctx.eax);
  put_term(ctx, kTermSinC, s);
  put_term(ctx, kTermCosC, c);
  int32_t rows[2][3];
  for (int j = 0; j < 3; ++j) {
    rows[0][j] = shift14(int64_t{c} * element(ctx, m, 0, j) - int64_t{s} * element(ctx, m, 1, j));
    rows[1][j] = shift14(int64_t{s} * element(ctx, m, 0, j) + int64_t{c} * element(ctx, m, 1, j));
  }
  for (const auto& row : rows)
    for (int32_t v : row) emit(ctx, v);
  for (int j = 0; j < 3; ++j) emit(ctx, element(ctx, m, 2, j));
  ctx.esi = m + kMatrixBytes;
  ctx.eax = u32(rows[1][2]);
  ctx.ecx = u32(c);
  ctx.edx = u32(s);
}

ENGINE_BODY(MultiplyMatrixC)(GuestContext& ctx) {
  const uint32_t m = ctx.ebx;
  const int32_t s = sine(ctx, ctx.eax), c = cosine(ctx, ctx.eax);
  put_term(ctx, kTermSinB, s);
  put_term(ctx, kTermCosB, c);
  for (int r = 0; r < 3; ++r) {
    const int32_t m0 = element(ctx, m, r, 0), m1 = element(ctx, m, r, 1), m2 = element(ctx, m, r, 2);
    const int64_t first = int64_t{c} * m0 + int64_t{s} * m2;
    emit(ctx, shift14(first));
    emit(ctx, m1);
    emit(ctx, shift14(int64_t{c} * m2 - int64_t{s} * m0));
    ctx.esi = static_cast<uint32_t>(static_cast<uint64_t>(first) >> 32);
  }
  ctx.ecx = u32(c);
  ctx.edx = u32(s);
}

ENGINE_BODY(ScaleMatrixToFloat)(GuestContext& ctx) {
  static constexpr int kOrder[9] = {1, 4, 7, 0, 3, 6, 2, 5, 8};  // column 1, column 0, column 2
  ctx.fpu_push(ctx.read_f32(Geometry::kViewMatrixScale));
  for (int i : kOrder) {
    const uint32_t offset = 4u * static_cast<uint32_t>(i);
    ctx.fpu_push(static_cast<double>(ctx.read_i32(ctx.eax + offset)) * ctx.st(0));
    ctx.write_f32(ctx.ebx + offset, static_cast<float>(ctx.fpu_pop()));
  }
  ctx.fpu_pop();
}

ENGINE_BODY(NormaliseVector)(GuestContext& ctx) {
  const int32_t x = i32(ctx.eax), y = i32(ctx.ebx), z = i32(ctx.ecx);
  ctx.ebp = static_cast<uint32_t>(plane_square_sum(x, y));
  uint32_t reductions = 0;
  const uint32_t sum = reduced_square_sum(x, y, z, reductions);
  uint32_t length = square_root(ctx, sum) << reductions;
  if (length == 0) length = 1;
  ctx.esi = length;
  ctx.ecx = u32(scale_to_unit(z, length));
  ctx.ebx = u32(scale_to_unit(y, length));
  ctx.eax = u32(scale_to_unit(x, length));
  ctx.edx = u32(low32(int64_t{x} * 16384 % int64_t{length}));
}

ENGINE_BODY(BuildLookMatrixCore)(GuestContext& ctx) {
  const uint32_t m = ctx.edi;
  const BodyResult f = call_body_registers(ctx, Geometry::kNormaliseVector, {.eax = ctx.eax, .ebx = ctx.ebx, .ecx = ctx.ecx});
  ctx.write32(m + 4, f.eax);
  ctx.write32(m + 16, f.ebx);
  ctx.write32(m + 28, f.ecx);
  const BodyResult h = call_body_registers(ctx, Geometry::kNormaliseVector, {.eax = f.eax, .ebx = f.ebx, .ecx = 0});
  const int32_t m00 = i32(h.ebx), m10 = i32(0u - h.eax), m20 = i32(h.ecx);
  ctx.write32(m + 0, u32(m00));
  ctx.write32(m + 12, u32(m10));
  ctx.write32(m + 24, u32(m20));
  const int32_t m01 = i32(f.eax), m11 = i32(f.ebx), m21 = i32(f.ecx);
  ctx.write32(m + 8, u32(mul14(m10, m21)));
  ctx.write32(m + 20, u32(mul14(i32(0u - u32(m00)), m21)));
  ctx.write32(m + 32, u32(shift14(int64_t{m00} * m11 + int64_t{i32(0u - u32(m10))} * m01)));
  ctx.eax = h.eax;
  ctx.ebx = h.ebx;
  ctx.ecx = h.ecx;
  ctx.edx = h.edx;
  ctx.esi = h.esi;
}

ENGINE_BODY(IntSqrtCore)(GuestContext& ctx) {
  int32_t n = i32(ctx.eax);
  uint32_t root = 0;
  for (uint32_t bit = 0x10000000u; bit != 0; bit >>= 2) {
    const uint32_t t = root + bit;
    root >>= 1;
    if (n >= i32(t)) {
      n = i32(u32(n) - t);
      root += bit;
    }
  }
  ctx.eax = root;
}

ENGINE_BODY(VectorLengthCore)(GuestContext& ctx) {
  const int32_t x = i32(ctx.eax), y = i32(ctx.ebx), z = i32(ctx.ecx);
  ctx.esi = static_cast<uint32_t>(plane_square_sum(x, y) >> 32);
  uint32_t reductions = 0;
  const uint32_t sum = reduced_square_sum(x, y, z, reductions);
  ctx.eax = square_root(ctx, sum) << reductions;
  ctx.ecx = reductions;
  ctx.edx = 0;
}

ENGINE_BODY(AngleOfVectorCore)(GuestContext& ctx) {
  constexpr int32_t kLastStep = 1024;
  const int32_t x = i32(ctx.eax), y = i32(ctx.ebx);
  const int32_t ax = x > 0 ? x : i32(0u - u32(x));
  const int32_t ay = y > 0 ? y : i32(0u - u32(y));
  const bool steep = ay <= ax;  // the angle lies nearer the x axis
  const int32_t lo = steep ? ay : ax, hi = steep ? ax : ay;
  ctx.ecx = (ctx.ecx & ~0xFFu) | (steep ? 1u : 0u);
  ctx.esi = u32(x);
  if (hi == 0) {
    ctx.eax = u32(lo) & kAngleMask;
    return;
  }
  const int64_t ratio = int64_t{lo} * 16384 / hi;
  ctx.edx = u32(low32(int64_t{lo} * 16384 % hi));
  // Only -2^31 (outside the routine's domain) could leave the table's 1025
  // entries; held to them, such a vector reads no word past the table.
  const int64_t step = std::clamp<int64_t>(ratio >> 4, 0, kLastStep);
  int32_t t = ctx.read16(Geometry::kArcTanTable + 2 * static_cast<uint32_t>(step));
  if (steep) t = 0x400 - t;
  ctx.esi = u32(x) ^ u32(y);
  if (i32(ctx.esi) < 0) t = -t;
  if (y < 0) t += 0x800;
  ctx.ebx = u32(y);
  ctx.eax = u32(t) & kAngleMask;
}

namespace {

// The length of a basis vector: the root of the low 32 bits of its squared
// length, as the domain of the routine (squares summing below 2^31) has it.
// Outside that domain the reduced length of VectorLengthCore stands in, and a
// zero vector divides by 1, so no division faults or overflows.
int64_t basis_length(GuestContext& ctx, const int32_t v[3]) {
  const uint64_t squares = static_cast<uint64_t>(int64_t{v[0]} * v[0]) + static_cast<uint64_t>(int64_t{v[1]} * v[1]) +
                           static_cast<uint64_t>(int64_t{v[2]} * v[2]);
  uint32_t length = 0;
  if (squares < (uint64_t{1} << 31)) {
    length = square_root(ctx, static_cast<uint32_t>(squares));
  } else {
    length = call_body(ctx, Geometry::kVectorLengthCore, {.eax = u32(v[0]), .ebx = u32(v[1]), .ecx = u32(v[2])});
  }
  return length == 0 ? 1 : length;
}

}  // namespace

ENGINE_BODY(BuildMatrixFromVectorsCore)(GuestContext& ctx) {
  const uint32_t at = ctx.esi, terms = Geometry::kBasisTerms;
  int32_t u[3], v[3];
  for (uint32_t i = 0; i < 3; ++i) {
    u[i] = ctx.read_i32(at + 4 * i);
    v[i] = ctx.read_i32(at + 12 + 4 * i);
    ctx.write32(terms + 4 * i, u32(u[i]));
    ctx.write32(terms + 12 + 4 * i, u32(v[i]));
  }
  for (int32_t* w : {u, v}) {
    const int64_t length = basis_length(ctx, w);
    for (int i = 0; i < 3; ++i) w[i] = scale_to_unit(w[i], length);
  }
  const int32_t w[3] = {shift14(int64_t{u[1]} * v[2] - int64_t{u[2]} * v[1]),
                        shift14(int64_t{u[2]} * v[0] - int64_t{u[0]} * v[2]),
                        shift14(int64_t{u[0]} * v[1] - int64_t{u[1]} * v[0])};
  for (uint32_t i = 0; i < 3; ++i) {
    ctx.write32(terms + 4 * i, u32(u[i]));
    ctx.write32(terms + 12 + 4 * i, u32(v[i]));
    ctx.write32(terms + 24 + 4 * i, u32(w[i]));
  }
  ctx.edi = at;
  for (int i = 0; i < 3; ++i) {
    emit(ctx, u[i]);
    emit(ctx, v[i]);
    emit(ctx, w[i]);
  }
  ctx.eax = u32(w[2]);
}

namespace {

// Component c of the row vector (x, y, z) times the matrix at `m`.
int32_t rotated(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t m, int c) {
  return shift14(int64_t{x} * element(ctx, m, 0, c) + int64_t{y} * element(ctx, m, 1, c) +
                 int64_t{z} * element(ctx, m, 2, c));
}

// How many of a command's `count` entries fit its table from `base` on. A
// model's data names both, and the tables lie back to back: entries past the
// 1000th would overwrite the start of the next table (the screen vertices
// run into the view vertices, those into the normal terms), so the run is
// cut at the table's end and the count word says how many were written.
uint32_t entries_that_fit(uint32_t base, uint32_t count) {
  return base >= kWorkTableEntries ? 0 : std::min(count, kWorkTableEntries - base);
}

// A model command's run: its base index (from `base_word`) and the number of
// its entries that fit the table, stored in `count_word`.
struct Run {
  uint32_t base, count;
};
Run start_run(GuestContext& ctx, uint32_t base_word, uint32_t count_word) {
  const uint32_t base = ctx.read32(base_word);
  const uint32_t count = entries_that_fit(base, ctx.read16(ctx.esi));
  ctx.write32(count_word, count);
  return {base, count};
}

}  // namespace

ENGINE_BODY(SetCameraMatrixCore)(GuestContext& ctx) {
  ctx.edi = Objects::kCameraPosition;
  ctx.ecx = 3;
  rep_movs(ctx, 4, 1);
  ctx.esi = ctx.ebx;
  ctx.edi = Render::kCameraRotation;
  ctx.ecx = 9;
  rep_movs(ctx, 4, 1);
}

ENGINE_BODY(RotateVectorToRegisters)(GuestContext& ctx) {
  const uint32_t v = ctx.esi, m = ctx.ebx;
  const int32_t x = ctx.read_i32(v), y = ctx.read_i32(v + 4), z = ctx.read_i32(v + 8);
  const int32_t c0 = rotated(ctx, x, y, z, m, 0), c1 = rotated(ctx, x, y, z, m, 1), c2 = rotated(ctx, x, y, z, m, 2);
  ctx.eax = u32(c0);
  ctx.ebx = u32(c1);
  ctx.ecx = u32(c2);
}

ENGINE_BODY(RotateVectorCore)(GuestContext& ctx) {
  const uint32_t v = ctx.esi, m = ctx.ebx;
  for (uint32_t c = 0; c < 3; ++c) {
    // the output may be the vector itself: each component reads what is there now
    const int32_t value = rotated(ctx, ctx.read_i32(v), ctx.read_i32(v + 4), ctx.read_i32(v + 8), m, static_cast<int>(c));
    ctx.write32(ctx.edi + 4 * c, u32(value));
    ctx.eax = u32(value);
  }
}

ENGINE_BODY(ProjectPointCore)(GuestContext& ctx) {
  const uint32_t scratch = Geometry::kProjectScratch, m = ctx.ebx, offset = ctx.edx;
  int32_t d[3];
  for (uint32_t i = 0; i < 3; ++i) {
    d[i] = i32(ctx.read32(ctx.esi + 4 * i) - ctx.read32(ctx.ecx + 4 * i));
    ctx.write32(scratch + 4 * i, u32(d[i]));
    ctx.write32(scratch + 12 + 4 * i, ctx.read32(offset + 4 * i));
  }
  const int32_t c2 = rotated(ctx, d[0], d[1], d[2], m, 2);
  const int32_t c0 = rotated(ctx, d[0], d[1], d[2], m, 0);
  const int32_t c1 = rotated(ctx, d[0], d[1], d[2], m, 1);
  const int32_t near = ctx.read_i32(Render::kProjectionDistance);
  const int32_t depth = i32(u32(c1) + ctx.read32(scratch + 16));
  ctx.ebx = u32(depth);
  ctx.esi = scratch;
  ctx.ecx = u32(c0);
  ctx.edx = u32(c2);
  // a near distance below 0 would let a depth of 0 through to the division
  if (depth <= near || depth <= 0) {
    ctx.eax = 0;
    return;
  }
  ctx.write32(scratch + 24, u32(depth));
  auto onto_screen = [&](int32_t a) { return low32(int64_t{a} * near / depth); };
  const int32_t x = i32(u32(c0) + ctx.read32(scratch + 12)), y = i32(u32(c2) + ctx.read32(scratch + 20));
  ctx.write32(ctx.edi, u32(ctx.read_i32(Render::kHalfWidth)) + u32(onto_screen(x)));
  ctx.write32(ctx.edi + 4, u32(ctx.read_i32(Render::kHalfHeight)) - u32(onto_screen(y)));
  ctx.eax = 1;
}

ENGINE_BODY(TransformModelVertices)(GuestContext& ctx) {
  const uint32_t data = ctx.esi;
  const uint32_t matrix = ctx.read32(Model::kCurrentRotation);
  const bool world_aligned = matrix == Render::kCameraRotation;
  uint32_t floats = Geometry::kTransformMatrix;
  if (world_aligned) {
    const uint32_t instance = ctx.read32(Objects::kCurrentInstance);
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t at = Geometry::kTransformOffset + 4 * i;
      ctx.write32(at, ctx.read32(instance + 16 + 4 * i) - ctx.read32(Objects::kCameraPosition + 4 * i));
      ctx.write_f32(at, static_cast<float>(ctx.read_i32(at)));
    }
    floats = Render::kCameraRotationFloat;
  } else {
    call_body(ctx, Geometry::kScaleMatrixToFloat, {.eax = matrix, .ebx = Geometry::kTransformMatrix});
    for (uint32_t i = 0; i < 3; ++i)
      ctx.write_f32(Geometry::kTransformPosition + 4 * i,
                    static_cast<float>(ctx.read_i32(Objects::kCurrentPosition + 4 * i)));
  }
  const auto [base, count] = start_run(ctx, Model::kVertexBase, Model::kVertexListCount);
  const double near = ctx.read_i32(Render::kProjectionDistance);
  const double near_f = ctx.read_f32(Render::kProjectionDistanceF);
  const double centre_x = ctx.read_f32(Render::kHalfWidthF), centre_y = ctx.read_f32(Render::kHalfHeightF);
  auto f = [&](int r, int c) -> double { return ctx.read_f32(floats + 12u * r + 4u * c); };
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = data + 2 + 12 * k;
    const uint32_t view = Model::kVertexBuffer + kViewVertexSize * (base + k);
    const uint32_t screen = Geometry::kScreenVertexTable + kScreenVertexSize * (base + k);
    double p[3] = {static_cast<double>(ctx.read_i32(at)), static_cast<double>(ctx.read_i32(at + 4)),
                   static_cast<double>(ctx.read_i32(at + 8))};
    if (world_aligned)
      for (uint32_t i = 0; i < 3; ++i) p[i] += ctx.read_f32(Geometry::kTransformOffset + 4 * i);
    double w[3];
    for (int c = 0; c < 3; ++c) {
      w[c] = (f(2, c) * p[2] + f(1, c) * p[1]) + f(0, c) * p[0];
      if (!world_aligned) w[c] += ctx.read_f32(Geometry::kTransformPosition + 4u * static_cast<uint32_t>(c));
      ctx.write_f32(view + 4u * static_cast<uint32_t>(c), static_cast<float>(w[c]));
    }
    // the stored depth's bit pattern against the integer near distance
    if (ctx.read_i32(view + 4) < near) continue;
    const double r = 1.0 / w[1];
    ctx.write_f32(view + 12, static_cast<float>(r));
    const double s = r * near_f;
    ctx.write_f32(screen, static_cast<float>(s * w[0] + centre_x));
    ctx.write_f32(screen + 4, static_cast<float>(centre_y - s * w[2]));
  }
}

ENGINE_BODY(DotNormalsWithPosition)(GuestContext& ctx) {
  const uint32_t data = ctx.esi;
  const auto [base, count] = start_run(ctx, Geometry::kNormalBase, Model::kNormalListCount);
  if (count == 0) return;
  const uint32_t m = ctx.read32(Model::kCurrentRotation);
  const uint32_t out = Geometry::kNormalTermTable + 4 * base;
  ctx.write32(Geometry::kRunEndPointer, out + 4 * count);
  const int32_t px = ctx.read_i32(Objects::kCurrentPosition), py = ctx.read_i32(Objects::kCurrentPosition + 4);
  const int32_t pz = ctx.read_i32(Objects::kCurrentPosition + 8);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = data + 2 + 6 * k;
    const int32_t x = ctx.read_i16(at), y = ctx.read_i16(at + 2), z = ctx.read_i16(at + 4);
    const int32_t r0 = rotated(ctx, x, y, z, m, 0), r1 = rotated(ctx, x, y, z, m, 1), r2 = rotated(ctx, x, y, z, m, 2);
    ctx.write32(out + 4 * k, u32(shift14(int64_t{r2} * pz + int64_t{r1} * py + int64_t{r0} * px)));
  }
}

ENGINE_BODY(ComputeAngleTexCoords)(GuestContext& ctx) {
  const uint32_t data = ctx.esi;
  const auto [base, count] = start_run(ctx, Geometry::kAngleBase, Geometry::kAngleCount);
  // An empty list (outside the model data) turns nothing: the game's loop
  // tests its end only after the first entry and would run past the table.
  if (count == 0) return;
  const uint32_t out = Geometry::kAngleCoordTable + 4 * base;
  ctx.write32(Geometry::kRunEndPointer, out + 4 * count);
  const uint32_t m = Model::kLocalRotation;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = data + 2 + 12 * k;
    const int32_t x = ctx.read_i32(at), y = ctx.read_i32(at + 4), z = ctx.read_i32(at + 8);
    const int32_t r[3] = {rotated(ctx, x, y, z, m, 0), rotated(ctx, x, y, z, m, 1), rotated(ctx, x, y, z, m, 2)};
    for (uint32_t i = 0; i < 3; ++i) ctx.write32(Geometry::kAngleScratch + 4 * i, u32(r[i]));
    const uint32_t down = 0u - u32(r[1]);
    const uint32_t a = call_body(ctx, Geometry::kAngleOfVectorCore, {.eax = u32(r[0]), .ebx = down});
    const uint32_t b = call_body(ctx, Geometry::kAngleOfVectorCore, {.eax = u32(r[2]), .ebx = down});
    ctx.write16(out + 4 * k, static_cast<uint16_t>((a & kAngleMask) * 4));
    ctx.write16(out + 4 * k + 2, static_cast<uint16_t>((b & kAngleMask) * 4));
  }
}

ENGINE_BODY(EmptyRoutine3)(GuestContext&) {}

ENGINE_BODY(RotateNormalsForLighting)(GuestContext& ctx) {
  const uint32_t m = ctx.ebx;
  const uint32_t end = ctx.edi + kLitNormalSize * ctx.eax;
  ctx.write32(Geometry::kRunEndPointer, end);
  auto half = [&](int r, int c) -> int32_t { return static_cast<int16_t>(ctx.read16(m + 12u * r + 4u * c)); };
  while (ctx.edi != end) {
    const int32_t x = ctx.read_i16(ctx.esi), y = ctx.read_i16(ctx.esi + 2), z = ctx.read_i16(ctx.esi + 4);
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t sum = u32(x * half(0, c)) + u32(y * half(1, c)) + u32(z * half(2, c));
      ctx.write16(ctx.edi + 2 * c, static_cast<uint16_t>(i32(sum) >> 14));
    }
    ctx.esi += 6;
    ctx.edi += kLitNormalSize;
  }
}

namespace {

// The shade of a turned normal (at `at`) in the light.
int16_t shade_of(GuestContext& ctx, uint32_t at) {
  uint32_t sum = 0;
  for (uint32_t c = 0; c < 3; ++c)
    sum += u32(int32_t{ctx.read_i16(at + 2 * c)} * static_cast<int16_t>(ctx.read16(Geometry::kLightVector + 4 * c)));
  int16_t shade = static_cast<int16_t>(i32(sum) >> 14);
  if (shade < 0) shade = 0;
  shade = static_cast<int16_t>(shade + kDarkestShade);
  return shade > kBrightestShade ? static_cast<int16_t>(kBrightestShade) : shade;
}

}  // namespace

// The turned normals wait in the shade run itself, ahead of the shades that
// replace them (two bytes of shade for eight of normal). They are turned in
// batches that fit between the next shade and the end of the table, and the
// last few, for which less than one normal's room is left, one at a time in
// the table's last eight bytes, whose earlier shades are put back.
ENGINE_BODY(LightVertices)(GuestContext& ctx) {
  const uint32_t data = ctx.esi;
  const auto [base, count] = start_run(ctx, Model::kShadeBase, Geometry::kShadeCount);
  if (count == 0) return;
  const uint32_t matrix = ctx.read32(Model::kCurrentRotation);
  const uint32_t table_end = Geometry::kShadeTable + 2 * kWorkTableEntries;
  auto turn = [&](uint32_t first, uint32_t n, uint32_t into) {
    call_body(ctx, Geometry::kRotateNormalsForLighting, {.eax = n, .ebx = matrix, .esi = data + 2 + 6 * first, .edi = into});
  };
  uint32_t done = 0;
  while (done < count) {
    const uint32_t at = Geometry::kShadeTable + 2 * (base + done);
    const uint32_t batch = std::min(count - done, (table_end - at) / kLitNormalSize);
    if (batch == 0) break;
    turn(done, batch, at);
    for (uint32_t k = 0; k < batch; ++k) ctx.write16(at + 2 * k, static_cast<uint16_t>(shade_of(ctx, at + kLitNormalSize * k)));
    done += batch;
  }
  for (; done < count; ++done) {
    const uint32_t at = Geometry::kShadeTable + 2 * (base + done), spare = table_end - kLitNormalSize;
    uint16_t kept[kLitNormalSize / 2];
    for (uint32_t i = 0; i < kLitNormalSize / 2; ++i) kept[i] = ctx.read16(spare + 2 * i);
    turn(done, 1, spare);
    const int16_t shade = shade_of(ctx, spare);
    for (uint32_t i = 0; i < kLitNormalSize / 2; ++i) ctx.write16(spare + 2 * i, kept[i]);
    ctx.write16(at, static_cast<uint16_t>(shade));
  }
}

ENGINE_BODY(WrapTextureCoords)(GuestContext& ctx) {
  const int32_t corners = i32(ctx.ecx);
  // No pair of corners to compare: with none, the closing pair would take
  // corner -1 from the record before the first and raise the first's words.
  if (corners < 2) return;
  auto corner = [&](int32_t k) { return ctx.esi + kCornerSize * static_cast<uint32_t>(k); };
  auto wrap = [&](uint32_t reference, uint32_t target) {
    const int32_t du = i32(ctx.read32(target + kCornerU) - ctx.read32(reference + kCornerU));
    const int32_t dv = i32(ctx.read32(target + kCornerV) - ctx.read32(reference + kCornerV));
    for (auto [offset, d] : {std::pair{kCornerU, du}, std::pair{kCornerV, dv}})
      if (d > kWrapDistance || d < -kWrapDistance) ctx.write32(target + offset, ctx.read32(target + offset) + kWrapStep);
  };
  for (int32_t k = 1; k < corners; ++k) wrap(corner(k - 1), corner(k));
  wrap(corner(corners - 1), corner(0));
  ctx.edi = corner(0);
  ctx.ebx = ctx.read32(ctx.edi + kCornerU);
  ctx.ebp = ctx.read32(ctx.edi + kCornerV);
}

}  // namespace game::engine::ENGINE_NS
