#include "exe/objects/key_evaluation.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "tracks_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

using Quat = std::array<float, 4>;

double d(float f) { return f; }
float f(double v) { return static_cast<float>(v); }

// The reference orders, worked out in doubles.
float ref_parameter(float t0, float t1, float now) {
  const float span = f(d(t1) - t0), dd = f(d(now) - t0);
  if (dd == 0.0f) return 0.0f;
  return f(d(dd) / d(span));
}
float ref_linear(float a, float b, float u) { return f((d(b) - a) * d(u) + a); }
float ref_cubic(float p0, float p1, float out_tangent, float in_tangent, float span, float u, float c3, float c4) {
  const double h = f(d(span) / c3), s = u, r = f(c4 - s), s2 = f(s * s);
  const double c1 = f(out_tangent * h + p0), c2 = f(in_tangent * h + p1);
  const double a = c1 * s * c3;
  double b = p0 * r + a;
  b = b * r;
  const double dd = c2 * s2 * c3;
  b = (dd + b) * r;
  return f(p1 * s2 * s + b);
}
Quat ref_blend(const Quat& a, const Quat& b, float t_in) {
  const double t = t_in, c = ((d(a[1]) * b[1] + d(a[2]) * b[2]) + d(a[3]) * b[3]) + d(a[0]) * b[0];
  const double omega = std::acos(c), sn = std::sin(omega);
  const double s0 = std::sin((1.0 - t) * omega) / sn, s1 = std::sin(t * omega) / sn;
  Quat out;
  for (int i = 0; i < 4; ++i) out[i] = f(d(a[i]) * s0 + d(b[i]) * s1);
  return out;
}

// The other quaternion routines in their stated orders, each stored result
// rounded to f32. `inverse_zero` and `eps` are the data constants the tests
// plant.
Quat ref_multiply(const Quat& a, const Quat& b) {
  const double ax = a[0], ay = a[1], az = a[2], aw = a[3], bx = b[0], by = b[1], bz = b[2], bw = b[3];
  return {f(((ay * bz - az * by) + aw * bx) + ax * bw), f(((aw * by - ax * bz) + ay * bw) + az * bx),
          f(((aw * bz - ay * bx) + az * bw) + ax * by), f(((aw * bw - ay * by) - az * bz) - ax * bx)};
}
Quat ref_inverse(const Quat& q, double inverse_zero = 0.0) {
  const double n = ((d(q[0]) * q[0] + d(q[2]) * q[2]) + d(q[1]) * q[1]) + d(q[3]) * q[3];
  if (n == inverse_zero) return {-q[0], -q[1], -q[2], q[3]};
  const double r = 1 / n;
  return {f(-d(q[0]) * r), f(-d(q[1]) * r), f(-d(q[2]) * r), f(d(q[3]) * r)};
}
Quat ref_log(const Quat& q) {
  const double s = (d(q[0]) * q[0] + d(q[1]) * q[1]) + d(q[2]) * q[2];
  const double theta = std::atan2(s, d(q[3]));
  const double k = s > 0 ? theta / s : s;
  return {f(q[0] * k), f(q[1] * k), f(q[2] * k), 0.0f};
}
Quat ref_exp(const Quat& q, double eps = 1e-6) {
  const double s = (d(q[2]) * q[2] + d(q[1]) * q[1]) + d(q[0]) * q[0];
  const double k = s <= eps ? 1.0 : std::sin(s) / s;
  return {f(q[0] * k), f(q[1] * k), f(q[2] * k), f(std::cos(s))};
}
// cur exp(factor (log(cur^-1 next) + log(cur^-1 prev))).
Quat ref_control(const Quat& prev, const Quat& cur, const Quat& next, float factor) {
  const Quat i = ref_inverse(cur);
  Quat l1 = ref_log(ref_multiply(i, next));
  const Quat l2 = ref_log(ref_multiply(i, prev));
  for (int n = 0; n < 4; ++n) l1[n] = f(d(f(d(l2[n]) + l1[n])) * factor);
  return ref_multiply(cur, ref_exp(l1));
}

class KeyEvaluationTest : public TracksTest {
 protected:
  uint32_t quat(const Quat& q) {
    const uint32_t at = guest_alloc(ctx, 16);
    for (int i = 0; i < 4; ++i) plant_f32(at + 4 * i, q[i]);
    return at;
  }
  Quat quat_at(uint32_t at) { return {ctx.read_f32(at), ctx.read_f32(at + 4), ctx.read_f32(at + 8), ctx.read_f32(at + 12)}; }
  std::vector<uint32_t> words(uint32_t at, uint32_t count) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(ctx.read32(at + 4 * i));
    return out;
  }
  // An instance bound to a new track of class `i` with its pair on keys
  // `prev` and `next`, at time `at`.
  uint32_t instance_on(int i, const std::vector<std::vector<float>>& keys, uint32_t prev, uint32_t next, float at) {
    const uint32_t track = make_track(i, keys);
    const uint32_t instance = make_instance();
    bind(instance, track, i);
    plant32(instance + kInstancePrevKey, key_at(track, i, prev));
    plant32(instance + kInstanceNextKey, key_at(track, i, next));
    now = at;
    return instance;
  }
  template <class Rt>
  std::vector<uint32_t> evaluate(const Rt& routine, uint32_t instance, uint32_t words_out, uint32_t out = 0) {
    if (out == 0) out = guest_alloc(ctx, 64);
    call(routine, instance, out, 0u, 0u);
    return words(out, words_out);
  }
};

TEST_F(KeyEvaluationTest, KeyParameterAndTheTwelvePointFiveCase) {
  uint32_t instance = instance_on(0, {{0, 10}, {4, 20}}, 0, 1, 1.0f);
  EXPECT_EQ(call(ComputeKeyParameterA, instance), 0.25);
  EXPECT_EQ(evaluate(EvaluateScalarTrack, instance, 1), std::vector<uint32_t>{float_bits(12.5f)});
  // An offset equal to the zero constant is not divided, even over no span;
  // NaN is not either.
  instance = instance_on(0, {{2, 10}, {2, 20}}, 0, 1, 2.0f);
  EXPECT_EQ(call(ComputeKeyParameterA, instance), 0.0);
  now = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(call(ComputeKeyParameterA, instance), 0.0);
  // No keys, or an owner without a time: the zero constant.
  const uint32_t unbound = make_instance();
  EXPECT_EQ(call(ComputeKeyParameterA, unbound), 0.0);
  EXPECT_EQ(call(GetLastKeyTimeA, unbound), 0.0);
  const uint32_t out = guest_alloc(ctx, 4);
  plant32(out, 0xABCDu);
  call(EvaluateScalarTrack, unbound, out, 0u, 0u);
  EXPECT_EQ(ctx.read32(out), 0xABCDu);  // nothing to evaluate, nothing written
  // Nor with only one of the pair's keys.
  for (uint32_t missing : {kInstanceNextKey, kInstancePrevKey}) {
    SCOPED_TRACE(missing);
    const uint32_t half = instance_on(0, {{0, 10}, {4, 20}}, 0, 1, 1.0f);
    plant32(half + missing, 0);
    call(EvaluateScalarTrack, half, out, 0u, 0u);
    EXPECT_EQ(ctx.read32(out), 0xABCDu);
  }
}

TEST_F(KeyEvaluationTest, LinearTracksFollowTheReferenceBitForBit) {
  const float cases[][5] = {{0, 10, 4, 20, 1},    {0.1f, -3.3f, 0.7f, 9.1f, 0.3f}, {1, 1e-3f, 1.5f, 7e5f, 1.49f},
                            {-2, 5, 3, -5, 2.9f}, {0, 0, 1e-3f, 1, 5e-4f}};
  for (const auto& c : cases) {
    const float t0 = c[0], v0 = c[1], t1 = c[2], v1 = c[3], at = c[4];
    const uint32_t instance = instance_on(0, {{t0, v0}, {t1, v1}}, 0, 1, at);
    const float u = ref_parameter(t0, t1, at);
    EXPECT_EQ(evaluate(EvaluateScalarTrack, instance, 1)[0], float_bits(ref_linear(v0, v1, u))) << at;
    const uint32_t vec = instance_on(1, {{t0, v0, -v0, 2 * v0}, {t1, v1, v1 / 3, -v1}}, 0, 1, at);
    EXPECT_EQ(evaluate(EvaluateVector3Track, vec, 3),
              (std::vector<uint32_t>{float_bits(ref_linear(v0, v1, u)), float_bits(ref_linear(-v0, v1 / 3, u)),
                                     float_bits(ref_linear(2 * v0, -v1, u))}));
  }
}

TEST_F(KeyEvaluationTest, ShortSpansTakeOneKeyWhole) {
  const float nan_value = std::bit_cast<float>(0x7FC01234u);
  struct Case {
    float at;
    bool next;
  };
  // Both keys at time 2: u is the zero constant (at 2), +inf or -inf.
  for (const Case& c : {Case{2.0f, false}, Case{3.0f, true}, Case{1.0f, false}}) {
    const uint32_t instance = instance_on(0, {{2, nan_value}, {2, -0.0f}}, 0, 1, c.at);
    EXPECT_EQ(evaluate(EvaluateScalarTrack, instance, 1)[0], c.next ? 0x80000000u : 0x7FC01234u) << c.at;
    const uint32_t tangent = instance_on(3, {{2, 7, 1, 1}, {2, 8, 1, 1}}, 0, 1, c.at);
    EXPECT_EQ(evaluate(EvaluateScalarTangentTrack, tangent, 1)[0], float_bits(c.next ? 8.0f : 7.0f));
  }
  // A span exactly at the smallest span falls back too.
  const float small = ctx.read_f32(kSmallestSpan);
  const uint32_t instance = instance_on(0, {{0, 1}, {small, 2}}, 0, 1, small * 0.75f);
  EXPECT_EQ(evaluate(EvaluateScalarTrack, instance, 1)[0], float_bits(2.0f));
  // A span a little over the smallest that rounds to it: the tangent tracks
  // round the span first and fall back, the linear ones interpolate.
  const float under = small * 0x1p-30f;
  const uint32_t rounding = instance_on(3, {{-under, 1, 0, 0}, {small, 2, 0, 0}}, 0, 1, small * 0.75f);
  EXPECT_EQ(evaluate(EvaluateScalarTangentTrack, rounding, 1)[0], float_bits(2.0f));
  const uint32_t exact = instance_on(0, {{-under, 1}, {small, 2}}, 0, 1, small * 0.75f);
  const float between = std::bit_cast<float>(evaluate(EvaluateScalarTrack, exact, 1)[0]);
  EXPECT_GT(between, 1.5f);
  EXPECT_LT(between, 2.0f);
  // u at the switch point itself takes the previous key.
  const uint32_t half = instance_on(3, {{0, 1, 0, 0}, {small, 2, 0, 0}}, 0, 1, small * 0.5f);
  EXPECT_EQ(evaluate(EvaluateScalarTangentTrack, half, 1)[0], float_bits(1.0f));
}

TEST_F(KeyEvaluationTest, VectorOutputsAreWrittenOnlyAtTheEnd) {
  const uint32_t instance = instance_on(1, {{0, 1, 2, 3}, {2, 5, 6, 7}}, 0, 1, 1.0f);
  const uint32_t prev = ctx.read32(instance + kInstancePrevKey);
  EXPECT_EQ(evaluate(EvaluateVector3Track, instance, 3, prev + 8),
            (std::vector<uint32_t>{float_bits(3), float_bits(4), float_bits(5)}));
  const uint32_t tangent = instance_on(4, {{0, 1, 2, 3, 0, 0, 0, 0, 0, 0}, {2, 5, 6, 7, 0, 0, 0, 0, 0, 0}}, 0, 1, 1.0f);
  const uint32_t tprev = ctx.read32(tangent + kInstancePrevKey);
  const float c3 = ctx.read_f32(kTangentDivisor), c4 = ctx.read_f32(kParameterRange);
  EXPECT_EQ(evaluate(EvaluateVector3TangentTrack, tangent, 3, tprev + 8),
            (std::vector<uint32_t>{float_bits(ref_cubic(1, 5, 0, 0, 2, 0.5f, c3, c4)),
                                   float_bits(ref_cubic(2, 6, 0, 0, 2, 0.5f, c3, c4)),
                                   float_bits(ref_cubic(3, 7, 0, 0, 2, 0.5f, c3, c4))}));
}

TEST_F(KeyEvaluationTest, CubicTracksFollowTheReferenceBitForBit) {
  const float c3 = ctx.read_f32(kTangentDivisor), c4 = ctx.read_f32(kParameterRange);
  const float cases[][8] = {
      // t0, p0, in0, out0, t1, p1, in1, now
      {0, 1, 0, 0.5f, 2, 3, -0.7f, 0.5f},
      {0.1f, -2, 3, 4, 0.9f, 8, 1.25f, 0.55f},
      {1, 5, 0, 2, 3, 5, -2, 1},  // u = 0: P0 * c4^3
      {1, 5, 0, 2, 3, 9, -2, 3},  // u = c4
  };
  for (const auto& c : cases) {
    const uint32_t instance = instance_on(3, {{c[0], c[1], c[2], c[3]}, {c[4], c[5], c[6], 0}}, 0, 1, c[7]);
    const float span = f(d(c[4]) - c[0]), u = ref_parameter(c[0], c[4], c[7]);
    EXPECT_EQ(evaluate(EvaluateScalarTangentTrack, instance, 1)[0],
              float_bits(ref_cubic(c[1], c[5], c[3], c[6], span, u, c3, c4)))
        << c[7];
  }
  const uint32_t start = instance_on(3, {{1, 5, 0, 2}, {3, 9, -2, 0}}, 0, 1, 1.0f);
  EXPECT_EQ(evaluate(EvaluateScalarTangentTrack, start, 1)[0], float_bits(f(d(5) * c4 * c4 * c4)));
}

TEST_F(KeyEvaluationTest, QuaternionRoutines) {
  const Quat b{0.1f, -0.2f, 0.3f, 0.9f};
  const uint32_t out = guest_alloc(ctx, 16);
  // Multiply by the identity; in place.
  EXPECT_EQ(call(QuaternionMultiply, out, quat({0, 0, 0, 1}), quat(b)), out);
  EXPECT_EQ(quat_at(out), b);
  const uint32_t in_place = quat({0, 0, 0, 1});
  call(QuaternionMultiply, in_place, in_place, quat(b));
  EXPECT_EQ(quat_at(in_place), b);
  // The inverse: the bare conjugate at a squared norm equal to the zero
  // constant (w's bits kept), else scaled.
  EXPECT_EQ(call(QuaternionInverse, out, quat({0, 0, 0, 2})), out);
  EXPECT_EQ(words(out, 4), (std::vector<uint32_t>{0x80000000u, 0x80000000u, 0x80000000u, float_bits(0.5f)}));
  const float odd_w = std::bit_cast<float>(0x80000000u);
  call(QuaternionInverse, out, quat({0, 0, 0, odd_w}));
  EXPECT_EQ(ctx.read32(out + 12), 0x80000000u);
  // Log: the squared length serves as the angle; no division for zero.
  call(QuaternionLog, out, quat({0, 0, 0, 0.5f}));
  EXPECT_EQ(quat_at(out), (Quat{0, 0, 0, 0}));
  call(QuaternionLog, out, quat({0.5f, 0, 0, 0.8f}));
  EXPECT_EQ(ctx.read_f32(out), f(0.5 * (std::atan2(0.25, d(0.8f)) / 0.25)));
  // Exp never reads w.
  call(QuaternionExp, out, quat({1, 0, 0, 123}));
  EXPECT_EQ(quat_at(out), (Quat{f(std::sin(1.0)), 0, 0, f(std::cos(1.0))}));
  call(QuaternionExp, out, quat({0, 0, 0, 5}));
  EXPECT_EQ(quat_at(out), (Quat{0, 0, 0, 1}));
}

// Products worked out by hand: a sign, a swapped component or the order of
// the factors each gives another quaternion.
TEST_F(KeyEvaluationTest, QuaternionProductsInBothOrders) {
  struct Case {
    Quat a, b, product;
  } cases[] = {
      {{1, 2, 3, 4}, {5, 6, 7, 9}, {25, 50, 51, -2}},
      {{5, 6, 7, 9}, {1, 2, 3, 4}, {33, 34, 59, -2}},
      {{0, 0, 0, 1}, {0.1f, -0.2f, 0.3f, 0.9f}, {0.1f, -0.2f, 0.3f, 0.9f}},
      {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},  // i j = k
      {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},  // j i = -k
      {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}},  // k k = -1
  };
  const uint32_t out = guest_alloc(ctx, 16);
  for (const Case& c : cases) {
    EXPECT_EQ(call(QuaternionMultiply, out, quat(c.a), quat(c.b)), out);
    EXPECT_EQ(quat_at(out), c.product) << c.a[0] << " " << c.b[0];
    EXPECT_EQ(ref_multiply(c.a, c.b), c.product) << "the reference order agrees";
  }
  // Fractions, where the order of the sums decides the last bit; in place
  // on either input.
  const Quat a{0.1f, -0.7f, 0.35f, 0.61f}, b{-0.33f, 0.2f, 0.9f, -0.15f};
  call(QuaternionMultiply, out, quat(a), quat(b));
  EXPECT_EQ(quat_at(out), ref_multiply(a, b));
  const uint32_t qa = quat(a), qb = quat(b);
  call(QuaternionMultiply, qa, qa, qb);
  EXPECT_EQ(quat_at(qa), ref_multiply(a, b));
  call(QuaternionMultiply, qb, quat(a), qb);
  EXPECT_EQ(quat_at(qb), ref_multiply(a, b));
}

TEST_F(KeyEvaluationTest, InverseLogAndExpScaleEveryComponent) {
  const uint32_t out = guest_alloc(ctx, 16);
  // Squared norm 25: the conjugate over 25.
  call(QuaternionInverse, out, quat({1, 2, -2, 4}));
  EXPECT_EQ(quat_at(out), (Quat{f(-1 / 25.0), f(-2 / 25.0), f(2 / 25.0), f(4 / 25.0)}));
  // Log and exp with three different vector components (the squared length
  // as the angle); exp's w is cos of that length.
  const Quat q{0.3f, -0.4f, 0.5f, 0.6f};
  call(QuaternionLog, out, quat(q));
  EXPECT_EQ(quat_at(out), ref_log(q));
  const double s = (d(q[0]) * q[0] + d(q[1]) * q[1]) + d(q[2]) * q[2];
  const double k = std::atan2(s, d(q[3])) / s;
  EXPECT_EQ(quat_at(out), (Quat{f(q[0] * k), f(q[1] * k), f(q[2] * k), 0}));
  call(QuaternionExp, out, quat(q));
  EXPECT_EQ(quat_at(out), (Quat{f(q[0] * std::sin(s) / s), f(q[1] * (std::sin(s) / s)),
                                f(q[2] * (std::sin(s) / s)), f(std::cos(s))}));
  EXPECT_EQ(quat_at(out), ref_exp(q));
}

// The control quaternion against cur exp(-1/4 (log(cur^-1 next) +
// log(cur^-1 prev))), with neighbours that don't commute with cur and a cur
// that isn't of unit length.
TEST_F(KeyEvaluationTest, ControlPointFollowsTheFormula) {
  struct Case {
    Quat prev, cur, next;
  } cases[] = {
      {{0.6f, 0, 0, 0.8f}, {0, 0, 0.6f, 0.8f}, {0, 0.8f, 0, 0.6f}},
      {{0.6f, 0, 0, 0.8f}, {0, 0, 1.2f, 1.6f}, {0, 0.8f, 0, 0.6f}},
      {{0.1f, 0.2f, 0.3f, 0.9f}, {-0.5f, 0.5f, 0.5f, 0.5f}, {0.7f, -0.1f, 0, 0.7f}},
  };
  const float factor = ctx.read_f32(kControlFactor);
  ASSERT_EQ(factor, -0.25f);
  const uint32_t out = guest_alloc(ctx, 16);
  for (const Case& c : cases) {
    EXPECT_EQ(call(ComputeSquadControlPoint, out, quat(c.prev), quat(c.cur), quat(c.next)), out);
    const Quat expected = ref_control(c.prev, c.cur, c.next, factor);
    EXPECT_EQ(quat_at(out), expected) << c.cur[0] << " " << c.cur[2];
    EXPECT_NE(expected, c.cur) << "the neighbours move the control point";
    // The neighbours' roles matter only through cur's side of each product.
    EXPECT_NE(expected, ref_control(c.prev, c.next, c.cur, factor));
  }
  // The factor is the game's: another value, another point.
  plant_f32(kControlFactor, -0.5f);
  const Case& c = cases[2];
  call(ComputeSquadControlPoint, out, quat(c.prev), quat(c.cur), quat(c.next));
  EXPECT_EQ(quat_at(out), ref_control(c.prev, c.cur, c.next, -0.5f));
}

// out = Blend(Blend(p, q, t), Blend(a, b, t), h), h = ((c1 - t) t) c2.
TEST_F(KeyEvaluationTest, SquadBlendsTheKeyAndControlBlendsByTheCurve) {
  const Quat p{0, 0, 0.6f, 0.8f}, a{0.6f, 0, 0, 0.8f}, b{0, 0.8f, 0, 0.6f}, q{0, 0.6f, 0, 0.8f};
  const uint32_t out = guest_alloc(ctx, 16);
  for (float t : {0.3f, 0.8f}) {
    const float h = f((d(1.0f) - t) * t * 2.0f);
    const Quat expected = ref_blend(ref_blend(p, q, t), ref_blend(a, b, t), h);
    EXPECT_EQ(call(SquadQuaternions, out, quat(p), quat(a), quat(b), quat(q), t), out);
    EXPECT_EQ(quat_at(out), expected) << "t = " << t;
    // Swapping the controls, or the keys, gives another answer.
    EXPECT_NE(expected, ref_blend(ref_blend(p, q, t), ref_blend(b, a, t), h));
    EXPECT_NE(expected, ref_blend(ref_blend(a, b, t), ref_blend(p, q, t), h));
  }
  // The curve's constants are the game's data.
  plant_f32(kSquadC1, 1.5f);
  plant_f32(kSquadC2, 0.5f);
  const float t = 0.3f, h = f((d(1.5f) - t) * t * 0.5f);
  call(SquadQuaternions, out, quat(p), quat(a), quat(b), quat(q), t);
  EXPECT_EQ(quat_at(out), ref_blend(ref_blend(p, q, t), ref_blend(a, b, t), h));
}

TEST_F(KeyEvaluationTest, BlendBranches) {
  const uint32_t out = guest_alloc(ctx, 16);
  const Quat a{0, 0, 0.6f, 0.8f}, b{0, 0.6f, 0, 0.8f};
  // Spherical.
  call(BlendQuaternions, out, quat(a), quat(b), 0.3f);
  EXPECT_EQ(quat_at(out), ref_blend(a, b, 0.3f));
  call(BlendQuaternions, out, quat(a), quat(b), 0.0f);
  EXPECT_EQ(quat_at(out), ref_blend(a, b, 0.0f));  // s1 = 0: b adds nothing
  // ONE - c exactly at EPS: linear.
  const Quat unit{0, 0, 0, 1};
  plant_f64(kBlendEpsilon, 1.0 - d(0.8f));
  call(BlendQuaternions, out, quat(unit), quat(a), 0.25f);
  EXPECT_EQ(quat_at(out), (Quat{0, 0, f(d(0.6f) * 0.25), f(0.75 + d(0.8f) * 0.25)}));
  // c + ONE exactly at EPS, or NaN: the opposite path, b unused, w = a.z.
  plant_f64(kBlendEpsilon, 1.0 - d(0.8f));
  const Quat opposite{0, 0, -0.6f, -0.8f};
  const double h = ctx.read_f64(kOppositeAngleA) * ctx.read_f64(kOppositeAngleB);
  for (const Quat& other : {opposite, Quat{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}}) {
    call(BlendQuaternions, out, quat(a), quat(other), 0.4f);
    const double s0 = std::sin((1.0 - d(0.4f)) * h), s1 = std::sin(h * d(0.4f));
    EXPECT_EQ(quat_at(out), (Quat{f(0 * s0 - 0 * s1), f(0 * s0 + 0 * s1), f(d(a[2]) * s0 - d(a[3]) * s1), a[2]}));
  }
  {
    // c + ONE exactly at EPS: c = -0.8f, so 1 + c is the EPS planted above.
    call(BlendQuaternions, out, quat(unit), quat({0, 0, 0.6f, -0.8f}), 0.4f);
    const double s0 = std::sin((1.0 - d(0.4f)) * h), s1 = std::sin(h * d(0.4f));
    EXPECT_EQ(quat_at(out), (Quat{f(0 * s0 - 0 * s1), f(0 * s0 + 0 * s1), f(0 * s0 - 1 * s1), 0}));
  }
  // Squad at t = 0: the control quaternions make no difference.
  plant_f64(kBlendEpsilon, 1e-6);
  const uint32_t p = quat(a), q = quat(b);
  call(SquadQuaternions, out, p, quat({0.5f, 0.5f, 0.5f, 0.5f}), quat(unit), q, 0.0f);
  const Quat first = quat_at(out);
  call(SquadQuaternions, out, p, quat(unit), quat({0, 1, 0, 0}), q, 0.0f);
  EXPECT_EQ(quat_at(out), first);
}

TEST_F(KeyEvaluationTest, RotationTracks) {
  const Quat q{0, 0.6f, 0, 0.8f}, r{0, 0, 0.6f, 0.8f};
  // Track C between two keys: the blend, as a matrix.
  uint32_t instance = instance_on(2, {{0, q[0], q[1], q[2], q[3]}, {2, r[0], r[1], r[2], r[3]}}, 0, 1, 0.5f);
  const uint32_t expected = guest_alloc(ctx, 64);
  const Quat blended = ref_blend(q, r, 0.25f);
  call(MatrixInitFromQuaternion, expected, quat(blended));
  EXPECT_EQ(evaluate(EvaluateQuaternionTrack, instance, 16), words(expected, 16));
  // Written over the previous key's quaternion (a third key leaves the
  // array room for the whole matrix): both keys are read first.
  instance = instance_on(2, {{0, q[0], q[1], q[2], q[3]}, {2, r[0], r[1], r[2], r[3]}, {4, 0, 0, 0, 1}}, 0, 1, 0.5f);
  EXPECT_EQ(evaluate(EvaluateQuaternionTrack, instance, 16, ctx.read32(instance + kInstancePrevKey) + 8),
            words(expected, 16));
  // Equal keys take the linear branch: (ONE - u) q + u q.
  instance = instance_on(2, {{0, q[0], q[1], q[2], q[3]}, {2, q[0], q[1], q[2], q[3]}}, 0, 1, 0.5f);
  Quat mixed;
  for (int i = 0; i < 4; ++i) mixed[i] = f(d(q[i]) * 0.75 + d(q[i]) * 0.25);
  call(MatrixInitFromQuaternion, expected, quat(mixed));
  EXPECT_EQ(evaluate(EvaluateQuaternionTrack, instance, 16), words(expected, 16));
  // A short span: the next key's matrix past the switch point (u = +inf),
  // the previous key's below it (u = -inf), translation and bottom row those
  // of the identity.
  for (const auto& [at, key] : {std::pair{3.0f, r}, std::pair{1.0f, q}}) {
    SCOPED_TRACE(at);
    instance = instance_on(2, {{2, q[0], q[1], q[2], q[3]}, {2, r[0], r[1], r[2], r[3]}}, 0, 1, at);
    call(MatrixInitFromQuaternion, expected, quat(key));
    const std::vector<uint32_t> m = evaluate(EvaluateQuaternionTrack, instance, 16);
    EXPECT_EQ(m, words(expected, 16));
    EXPECT_EQ(m[15], float_bits(1.0f));
  }
  // Track F: the squad of the keys with their control quaternions.
  const uint32_t track = make_track(5, {{0, q[0], q[1], q[2], q[3]}, {2, r[0], r[1], r[2], r[3]}});
  call(ComputeTrackFControlQuaternions, track);
  const uint32_t k0 = key_at(track, 5, 0), k1 = key_at(track, 5, 1);
  EXPECT_EQ(words(k0 + 24, 4), words(k0 + 40, 4));
  const uint32_t squad = make_instance();
  bind(squad, track, 5);
  plant32(squad + kInstanceNextKey, k1);
  now = 0.5f;
  const uint32_t sq = guest_alloc(ctx, 16);
  call(SquadQuaternions, sq, k0 + 8, k0 + 40, k1 + 24, k1 + 8, 0.25f);
  call(MatrixInitFromQuaternion, expected, sq);
  EXPECT_EQ(evaluate(EvaluateQuaternionSquadTrack, squad, 16), words(expected, 16));
}

TEST_F(KeyEvaluationTest, ControlQuaternionsOfOneAndTwoKeyTracks) {
  // One key: zero neighbours give the key's own quaternion back.
  const uint32_t one = make_track(5, {{1, 0.5f, 0.5f, 0.5f, 0.5f}});
  call(ComputeTrackFControlQuaternions, one);
  const uint32_t key = key_at(one, 5, 0);
  EXPECT_EQ(quat_at(key + 24), (Quat{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(quat_at(key + 40), (Quat{0.5f, 0.5f, 0.5f, 0.5f}));
  // Two keys: each takes the other on both sides.
  const uint32_t two = make_track(5, {{0, 0, 0, 0, 1}, {1, 0, 0.6f, 0, 0.8f}});
  call(ComputeTrackFControlQuaternions, two);
  const uint32_t expected = guest_alloc(ctx, 16);
  const uint32_t k0 = key_at(two, 5, 0), k1 = key_at(two, 5, 1);
  call(ComputeSquadControlPoint, expected, k1 + 8, k0 + 8, k1 + 8);
  EXPECT_EQ(words(k0 + 40, 4), words(expected, 4));
  call(ComputeSquadControlPoint, expected, k0 + 8, k1 + 8, k0 + 8);
  EXPECT_EQ(words(k1 + 24, 4), words(expected, 4));
  // Three keys, each different: the inner key takes both real neighbours,
  // the first its next and the last its previous on both sides.
  const Quat q0{0.6f, 0, 0, 0.8f}, q1{0, 0, 0.6f, 0.8f}, q2{0, 0.8f, 0, 0.6f};
  const uint32_t three = make_track(5, {{0, q0[0], q0[1], q0[2], q0[3]},
                                        {1, q1[0], q1[1], q1[2], q1[3]},
                                        {2, q2[0], q2[1], q2[2], q2[3]}});
  call(ComputeTrackFControlQuaternions, three);
  const float factor = ctx.read_f32(kControlFactor);
  const Quat controls[] = {ref_control(q1, q0, q1, factor), ref_control(q0, q1, q2, factor),
                           ref_control(q1, q2, q1, factor)};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t k = key_at(three, 5, i);
    EXPECT_EQ(quat_at(k + 40), controls[i]) << "key " << i;
    EXPECT_EQ(words(k + 24, 4), words(k + 40, 4)) << "key " << i;
  }
  // A count without its key array (the block was refused) changes nothing.
  const uint32_t bare = make_track(5, {});
  plant32(bare + kTrackKeyCount, 2);
  const std::vector<uint32_t> before = words(bare, kKeyTrackSize / 4);
  // Where keys at address 0 would be: words that differ from key to key, so
  // that a control point computed from them would differ too.
  std::vector<uint32_t> low;
  for (uint32_t i = 0; i < 0x40; ++i) low.push_back(float_bits(0.5f + 0.03125f * static_cast<float>(i)));
  for (uint32_t i = 0; i < 0x40; ++i) plant32(4 * i, low[i]);
  call(ComputeTrackFControlQuaternions, bare);
  EXPECT_EQ(words(bare, kKeyTrackSize / 4), before);
  EXPECT_EQ(words(0, 0x40), low);
  // GetLastKeyTime of a one-key track.
  const uint32_t instance = make_instance();
  bind(instance, one, 5);
  EXPECT_EQ(call(GetLastKeyTimeF, instance), 1.0);
}

// Every class's copy of GetLastKeyTime steps by its own key size to the
// last key.
TEST_F(KeyEvaluationTest, EveryClassFindsItsLastKeysTime) {
  const uint32_t last[] = {GetLastKeyTimeA.address, GetLastKeyTimeB.address, GetLastKeyTimeC.address,
                           GetLastKeyTimeD.address, GetLastKeyTimeE.address, GetLastKeyTimeF.address};
  for (int i = 0; i < 6; ++i) {
    const uint32_t track = make_track(i, {{0.5f}, {1.25f}, {2.75f}});
    const uint32_t instance = make_instance();
    bind(instance, track, i);
    EXPECT_EQ((call<Thiscall, double(uint32_t)>(last[i], instance)), 2.75) << "track " << char('A' + i);
  }
}

}  // namespace
}  // namespace game::exe::test
