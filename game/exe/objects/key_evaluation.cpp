/*
 * Computes the value of an animation track at its owner's current time from the two keys an
 * instance currently stands between. An Evaluate routine names its parameter routine, open_pair
 * calls that for the position u between the keys, and a linear, tangent or quaternion helper
 * blends the key values into the output. If the keys lie too close in time, one of them is taken
 * unblended. Control quaternions for the squad form are not derived during evaluation:
 * ComputeTrackFControlQuaternions must have stored them in the keys beforehand.
 */
#include "exe/objects/key_evaluation.h"

#include "exe/objects/key_tracks.h"
#include "exe/objects/maths.h"
#include "exe/objects/streamables.h"
#include "exe/objects/track_keys.h"

namespace game::exe {

namespace {

// Components are widened to double for the arithmetic and return to float only in store. As load
// copies them all, an output may share its address with an input.
struct Quaternion {
  double x, y, z, w;
};

Quaternion load(const GuestContext& ctx, uint32_t q) {
  return {ctx.read_f32(q), ctx.read_f32(q + 4), ctx.read_f32(q + 8), ctx.read_f32(q + 12)};
}
void store(GuestContext& ctx, uint32_t out, double x, double y, double z, double w) {
  ctx.write_f32(out, static_cast<float>(x));
  ctx.write_f32(out + 4, static_cast<float>(y));
  ctx.write_f32(out + 8, static_cast<float>(z));
  ctx.write_f32(out + 12, static_cast<float>(w));
}

double f32(const GuestContext& ctx, uint32_t address) { return ctx.read_f32(address); }
double f64(const GuestContext& ctx, uint32_t address) { return ctx.read_f64(address); }
// Passes a value through float precision. Where this happens in a formula affects the last bits of
// the result, so the calls cannot be moved or dropped freely.
double rounded(double value) { return static_cast<float>(value); }

// Goes through the game's import slot, so results come from the same runtime library the game
// calls.
double crt(GuestContext& ctx, uint32_t slot, double value) {
  return call_guest<Cdecl, double(double)>(ctx, ctx.read32(slot), value);
}

// x87 comparisons fall through on an unordered result.
bool above(double a, double b) { return a > b; }

uint32_t prev_key(const GuestContext& ctx, uint32_t instance) { return ctx.read32(instance + kInstancePrevKey); }
uint32_t next_key(const GuestContext& ctx, uint32_t instance) { return ctx.read32(instance + kInstanceNextKey); }

// ---- ComputeKeyParameter and GetLastKeyTime ----

double key_parameter(GuestContext& ctx, uint32_t self) {
  const double zero = f32(ctx, kParameterZero);
  const uint32_t prev = prev_key(ctx, self), next = next_key(ctx, self);
  // An instance bound to no track, or to one without keys, holds null key
  // pointers: their times would be asked through a table read from address 0.
  if (prev == 0 || next == 0) return zero;
  // Computes u = (now - t0) / (t1 - t0): with keys at 2.0 and 4.0 and the time at 2.5, d is 0.5,
  // the span 2.0 and u 0.25. Nothing clamps it, so a time past the next key gives more than 1.
  const double t1 = rounded(key_time(ctx, next)), t0 = rounded(key_time(ctx, prev));
  const double span = rounded(t1 - t0);
  float now = 0.0f;
  if (!instance_owner_time(ctx, self, now)) return zero;  // no owner time to place
  const double d = rounded(static_cast<double>(now) - rounded(key_time(ctx, prev)));
  // Leaving here when d is zero avoids 0 / 0 for two keys at one time. If d is not zero over a
  // zero span, the division gives an infinity, whose sign still lets chosen_key pick a side.
  if (!(d < zero) && !(d > zero)) return zero;
  return d / span;
}

double last_key_time(GuestContext& ctx, uint32_t self, const KeyClass& k) {
  const uint32_t track = ctx.read32(self + kBindSource);
  // No track bound, or a track without keys: there is no last key (the
  // game's code would read the count through a null track, or take key -1),
  // and 0.0 is the time of a track that ends where it starts.
  if (track == 0) return 0.0;
  const uint32_t count = ctx.read32(track + kTrackKeyCount), keys = ctx.read32(track + kTrackKeys);
  if (count == 0 || keys == 0) return 0.0;
  // Keys lie back to back, k.size bytes apart, so with 3 keys the last starts two sizes after the
  // first. The answer is the time of the last key in the array; no search for the greatest is
  // made.
  return key_time(ctx, keys + (count - 1) * k.size);
}

// ---- the evaluations ----

// The shared opening: u rounded, and the span of the two keys; false when
// the instance holds no keys (bound to no track, or to one without keys),
// whose times the game's code would read through null pointers: the output
// is then left as it was.
struct Pair {
  // Addresses of the two keys, not copies.
  uint32_t prev, next;
  double u, span;
};
// When this answers false, u and span are unset and must not be used. The parameter routine is
// given by guest address, which is how one helper serves several track classes.
bool open_pair(GuestContext& ctx, uint32_t self, uint32_t parameter, Pair& p, bool rounded_span) {
  p.prev = prev_key(ctx, self);
  p.next = next_key(ctx, self);
  if (p.prev == 0 || p.next == 0) return false;
  p.u = rounded(call_guest<Thiscall, double(uint32_t)>(ctx, parameter, self));
  const double t1 = rounded(key_time(ctx, p.next));
  // Only the later time is rounded before the subtraction. The tangent tracks ask for the
  // difference to be rounded as well; the linear and quaternion ones keep it wide.
  p.span = t1 - key_time(ctx, p.prev);
  if (rounded_span) p.span = rounded(p.span);
  return true;
}
// The key a span too small for interpolation takes.
uint32_t chosen_key(const GuestContext& ctx, const Pair& p) {
  // A u exactly at the switch point keeps the earlier key.
  return above(p.u, f32(ctx, kSwitchPoint)) ? p.next : p.prev;
}

void linear(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t parameter, uint32_t components) {
  Pair p;
  if (!open_pair(ctx, self, parameter, p, false)) return;
  // The test comes before any blending, and the chosen value is copied as raw words, so it arrives
  // bit for bit.
  if (!above(p.span, f32(ctx, kSmallestSpan))) {
    const uint32_t key = chosen_key(ctx, p);
    for (uint32_t i = 0; i < components; ++i) ctx.write32(out + 4 * i, ctx.read32(key + kKeyValue + 4 * i));
    return;
  }
  float value[3] = {};
  // Each component is a + (b - a) * u: from 10 to 20 at u = 0.25 that is 12.5. All results are
  // collected before the first write, so the output may overlap a key. The array limits components
  // to 3.
  for (uint32_t i = components; i-- > 0;) {
    const double a = f32(ctx, p.prev + kKeyValue + 4 * i), b = f32(ctx, p.next + kKeyValue + 4 * i);
    value[i] = static_cast<float>((b - a) * p.u + a);
  }
  for (uint32_t i = 0; i < components; ++i) ctx.write_f32(out + 4 * i, value[i]);
}

// The output is a whole matrix of kMatrix4Size bytes, not a quaternion. It is built in the guest
// frame and copied out at the end.
void rotation(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t parameter, bool squad) {
  Pair p;
  if (!open_pair(ctx, self, parameter, p, false)) return;
  GuestFrame frame(ctx);
  const uint32_t matrix = frame.alloc(kMatrix4Size), q = frame.alloc(16);
  if (!above(p.span, f32(ctx, kSmallestSpan))) {
    MatrixInitFromQuaternion(ctx, matrix, chosen_key(ctx, p) + kKeyValue);
  } else {
    const auto u = static_cast<float>(p.u);
    // The squad form takes the control quaternion at +40 of the earlier key and the one at +24 of
    // the later key, as the curve leaves the first and enters the second.
    const uint32_t blended =
        squad ? SquadQuaternions(ctx, q, p.prev + kKeyValue, p.prev + 40, p.next + 24, p.next + kKeyValue, u)
              : BlendQuaternions(ctx, q, p.prev + kKeyValue, p.next + kKeyValue, u);
    MatrixInitFromQuaternion(ctx, matrix, blended);
  }
  for (uint32_t i = 0; i < kMatrix4Size; i += 4) ctx.write32(out + i, ctx.read32(matrix + i));
}

// The cubic of one component: values at +value, incoming tangents at
// +incoming, outgoing at +outgoing of the two keys.
double cubic(const GuestContext& ctx, const Pair& p, double h, double s, double r, double s2, uint32_t value,
             uint32_t incoming, uint32_t outgoing) {
  // With c3 as the divisor the result is p0 r^3 + c3 c1 s r^2 + c3 c2 s^2 r + p1 s^3. For c3 = 3,
  // p0 = 0, p1 = 3, h = 1, an outgoing tangent of 1 and an incoming one of -1, c1 is 1 and c2 is
  // 2, and s = r = 0.5 gives 1.5.
  const double c3 = f32(ctx, kTangentDivisor);
  const double p0 = f32(ctx, p.prev + value), p1 = f32(ctx, p.next + value);
  const double c1 = rounded(f32(ctx, p.prev + outgoing) * h + p0);
  // The incoming tangent is added, not subtracted, so on a rising straight line it has to be
  // negative.
  const double c2 = rounded(f32(ctx, p.next + incoming) * h + p1);
  const double a = c1 * s * c3;
  double b = p0 * r + a;
  b = b * r;
  const double d = c2 * s2 * c3;
  b = (d + b) * r;
  const double e = p1 * s2 * s;
  return e + b;
}

void tangent(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t parameter, uint32_t components,
             uint32_t incoming, uint32_t outgoing) {
  Pair p;
  if (!open_pair(ctx, self, parameter, p, true)) return;
  if (!above(p.span, f32(ctx, kSmallestSpan))) {
    const uint32_t key = chosen_key(ctx, p);
    for (uint32_t i = 0; i < components; ++i) ctx.write32(out + 4 * i, ctx.read32(key + kKeyValue + 4 * i));
    return;
  }
  // Tangents are slopes over time; h scales them to the distance of the inner control points from
  // their keys.
  const double h = rounded(p.span / f32(ctx, kTangentDivisor));
  const double s = p.u;
  // The weight of the earlier key is what remains of the parameter range after u. Like s2 it is
  // rounded once here and shared by all components.
  const double r = rounded(f32(ctx, kParameterRange) - s);
  const double s2 = rounded(s * s);
  float value[3] = {};
  for (uint32_t i = 0; i < components; ++i)
    value[i] = static_cast<float>(
        cubic(ctx, p, h, s, r, s2, kKeyValue + 4 * i, incoming + 4 * i, outgoing + 4 * i));
  for (uint32_t i = 0; i < components; ++i) ctx.write_f32(out + 4 * i, value[i]);
}

}  // namespace

// ---- quaternion routines ----

GUEST_BODY(QuaternionMultiply)(GuestContext& ctx, uint32_t out, uint32_t qa, uint32_t qb) {
  // Hamilton product a * b with w stored last. Order matters: swapping the operands changes the
  // sign of the cross-product terms.
  const Quaternion a = load(ctx, qa), b = load(ctx, qb);
  const double w = ((a.w * b.w - a.y * b.y) - a.z * b.z) - a.x * b.x;
  const double z = ((a.w * b.z - a.y * b.x) + a.z * b.w) + a.x * b.y;
  const double y = ((a.w * b.y - a.x * b.z) + a.y * b.w) + a.z * b.x;
  const double x = ((a.y * b.z - a.z * b.y) + a.w * b.x) + a.x * b.w;
  store(ctx, out, x, y, z, w);
  return out;
}

GUEST_BODY(QuaternionInverse)(GuestContext& ctx, uint32_t out, uint32_t q) {
  const Quaternion v = load(ctx, q);
  const uint32_t w_bits = ctx.read32(q + 12);
  const double n = ((v.x * v.x + v.z * v.z) + v.y * v.y) + v.w * v.w;
  const double zero = f64(ctx, kInverseZero);
  // A zero norm cannot be divided by, so the conjugate is answered unscaled, with w copied bit for
  // bit. Otherwise the conjugate is divided by the norm: (0, 0, 0, 2) has n = 4 and becomes (0, 0,
  // 0, 0.5).
  if (!(n < zero) && !(n > zero)) {
    store(ctx, out, -v.x, -v.y, -v.z, 0.0);
    ctx.write32(out + 12, w_bits);
    return out;
  }
  const double r = 1.0 / n;
  store(ctx, out, -v.x * r, -v.y * r, -v.z * r, v.w * r);
  return out;
}

GUEST_BODY(BlendQuaternions)(GuestContext& ctx, uint32_t out, uint32_t qa, uint32_t qb, float t_in) {
  const Quaternion a = load(ctx, qa), b = load(ctx, qb);
  const double t = t_in;
  const double one = f64(ctx, kBlendOne), eps = f64(ctx, kBlendEpsilon);
  // The inputs are used as unit quaternions, so c is the cosine of the angle between them. A
  // negative c is not turned round by negating one input, so the blend can take the longer way.
  const double c = ((a.y * b.y + a.z * b.z) + a.w * b.w) + a.x * b.x;
  if (!above(c + one, eps)) {
    // Nearly opposite: blend toward the perpendicular (-y, x, -w, z).
    const double h = f64(ctx, kOppositeAngleA) * f64(ctx, kOppositeAngleB);
    const double s0 = crt(ctx, kSinSlot, (one - t) * h);
    const double s1 = crt(ctx, kSinSlot, h * t);
    store(ctx, out, a.x * s0 - a.y * s1, a.y * s0 + a.x * s1, a.z * s0 - a.w * s1, a.z);
    return out;
  }
  double s0 = 0.0, s1 = 0.0;
  // Near c = 1 the sine of the angle approaches 0 and could not serve as a divisor, so plain
  // weights are used: t = 0.25 gives 0.75 and 0.25. A c slightly above 1 from rounding also comes
  // here and never reaches the arc cosine.
  if (!above(one - c, eps)) {
    s0 = one - t;
    s1 = t;
  } else {
    const double omega = crt(ctx, kAcosSlot, c);
    const double sn = crt(ctx, kSinSlot, omega);
    s0 = crt(ctx, kSinSlot, (one - t) * omega) / sn;
    s1 = crt(ctx, kSinSlot, t * omega) / sn;
  }
  store(ctx, out, a.x * s0 + b.x * s1, a.y * s0 + b.y * s1, a.z * s0 + b.z * s1, a.w * s0 + b.w * s1);
  return out;
}

GUEST_BODY(SquadQuaternions)(GuestContext& ctx, uint32_t out, uint32_t p, uint32_t a, uint32_t b, uint32_t q,
                              float t) {
  // The second blend weight is zero at t = 0 and again where t equals the constant at kSquadC1, so
  // there the control quaternions have no influence and the curve meets p and q.
  const auto h = static_cast<float>(((f32(ctx, kSquadC1) - t) * t) * f32(ctx, kSquadC2));
  GuestFrame frame(ctx);
  const uint32_t m = frame.alloc(16), k = frame.alloc(16);
  // Both intermediate results go to frame memory, and out is written only by the last blend, after
  // all four inputs have been read.
  BlendQuaternions(ctx, m, a, b, t);
  BlendQuaternions(ctx, k, p, q, t);
  BlendQuaternions(ctx, out, k, m, h);
  return out;
}

GUEST_BODY(QuaternionLog)(GuestContext& ctx, uint32_t out, uint32_t q) {
  const Quaternion v = load(ctx, q);
  const double s = (v.x * v.x + v.y * v.y) + v.z * v.z;
  const double theta = call_guest<Cdecl, double(double, double)>(ctx, ctx.read32(kAtan2Slot), s, v.w);
  // A zero vector part uses k = 0 instead of dividing 0 by 0, so an identity quaternion gives four
  // zeros.
  const double k = !(s <= 0.0) ? theta / s : s;
  store(ctx, out, v.x * k, v.y * k, v.z * k, 0.0);
  return out;
}

GUEST_BODY(QuaternionExp)(GuestContext& ctx, uint32_t out, uint32_t q) {
  const double x = f32(ctx, q), y = f32(ctx, q + 4), z = f32(ctx, q + 8);
  const double s = (z * z + y * y) + x * x;
  // For a tiny s the quotient is replaced by its limit 1. Four zeros thus give (0, 0, 0, 1). The
  // input's fourth component is not read.
  const double k = above(s, f64(ctx, kBlendEpsilon)) ? crt(ctx, kSinSlot, s) / s : 1.0;
  const double c = crt(ctx, kCosSlot, s);
  store(ctx, out, x * k, y * k, z * k, c);
  return out;
}

GUEST_BODY(ComputeSquadControlPoint)(GuestContext& ctx, uint32_t out, uint32_t prev, uint32_t cur, uint32_t next) {
  GuestFrame frame(ctx);
  const uint32_t inverse = frame.alloc(16), product = frame.alloc(16), l1 = frame.alloc(16), l2 = frame.alloc(16),
                 e = frame.alloc(16);
  // Both neighbours are expressed relative to cur by multiplying its inverse from the left; the
  // final product with cur undoes this. If both equal a unit cur, both logs are zero, the
  // exponential is the identity and the result is cur itself.
  QuaternionInverse(ctx, inverse, cur);
  QuaternionLog(ctx, l1, QuaternionMultiply(ctx, product, inverse, next));
  // The product buffer is reused, which works because the first log is already stored in l1.
  QuaternionLog(ctx, l2, QuaternionMultiply(ctx, product, inverse, prev));
  const double factor = f32(ctx, kControlFactor);
  for (uint32_t i = 0; i < 16; i += 4) {
    // The sum is rounded to float before the factor is applied, and again when stored.
    const float sum = static_cast<float>(f32(ctx, l2 + i) + f32(ctx, l1 + i));
    ctx.write_f32(l1 + i, static_cast<float>(static_cast<double>(sum) * factor));
  }
  QuaternionExp(ctx, e, l1);
  return QuaternionMultiply(ctx, out, cur, e);
}

// ---- track F's control quaternions ----

GUEST_BODY(ComputeKeyControlQuaternions)(GuestContext& ctx, uint32_t self, uint32_t prev, uint32_t next) {
  GuestFrame frame(ctx);
  const uint32_t temporary = frame.alloc(16);
  const uint32_t control = ComputeSquadControlPoint(ctx, temporary, prev, self + kKeyValue, next);
  // Both control quaternions of a key receive the same value: +40 is used when the key opens a
  // segment, +24 when it closes one. The key's own value stays unchanged, so neighbours can still
  // be computed from it.
  for (uint32_t i = 0; i < 16; i += 4) ctx.write32(self + 40 + i, ctx.read32(control + i));
  for (uint32_t i = 0; i < 16; i += 4) ctx.write32(self + 24 + i, ctx.read32(self + 40 + i));
}

GUEST_BODY(ComputeTrackFControlQuaternions)(GuestContext& ctx, uint32_t self) {
  GuestFrame frame(ctx);
  const uint32_t prev = frame.alloc(16), next = frame.alloc(16);
  // With a single key both neighbours remain zero; their logs are then zero and the key's controls
  // equal its own value.
  guest_fill(ctx, prev, 0, 16);
  guest_fill(ctx, next, 0, 16);
  const uint32_t count = ctx.read32(self + kTrackKeyCount);
  uint32_t key = ctx.read32(self + kTrackKeys);
  // A count without an array (a block that was refused) has no keys to
  // fill; the game's walk would read and write them through null.
  if (key == 0) return;
  const uint32_t size = kQuaternionKeyBClass.size;
  // An end key has one neighbour, which stands in for both. Keys K0, K1, K2 get the pairs (K1,
  // K1), (K0, K2) and (K1, K1).
  for (uint32_t i = 0; i < count; ++i, key += size) {
    if (i != 0) guest_copy(ctx, prev, key - size + kKeyValue, 16);
    if (i == count - 1) {
      guest_copy(ctx, next, prev, 16);
    } else {
      guest_copy(ctx, next, key + size + kKeyValue, 16);
    }
    // Has to follow the choice of next, since the first key borrows it as its missing predecessor.
    if (i == 0) guest_copy(ctx, prev, next, 16);
    ComputeKeyControlQuaternions(ctx, key, prev, next);
  }
}

// ---- the six instance classes ----

#define TRACK_PARAMETER_BODIES(X, Class)                                                                       \
  GUEST_BODY(ComputeKeyParameter##X)(GuestContext & ctx, uint32_t self) { return key_parameter(ctx, self); }    \
  GUEST_BODY(GetLastKeyTime##X)(GuestContext & ctx, uint32_t self) { return last_key_time(ctx, self, Class); }
// The class matters only to the last-key time, where its size is the stride through the key array;
// the parameter formula is the same for all six.
TRACK_PARAMETER_BODIES(A, kScalarKeyClass)
TRACK_PARAMETER_BODIES(B, kVector3KeyClass)
TRACK_PARAMETER_BODIES(C, kQuaternionKeyClass)
TRACK_PARAMETER_BODIES(D, kScalarTangentKeyClass)
TRACK_PARAMETER_BODIES(E, kVector3TangentKeyClass)
TRACK_PARAMETER_BODIES(F, kQuaternionKeyBClass)
#undef TRACK_PARAMETER_BODIES

GUEST_BODY(EvaluateScalarTrack)(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t, uint32_t) {
  // The two trailing arguments are ignored here and in the other five evaluations. When the
  // instance has no keys, out keeps its former contents.
  linear(ctx, self, out, ComputeKeyParameterA.address, 1);
}
GUEST_BODY(EvaluateVector3Track)(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t, uint32_t) {
  linear(ctx, self, out, ComputeKeyParameterB.address, 3);
}
GUEST_BODY(EvaluateQuaternionTrack)(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t, uint32_t) {
  rotation(ctx, self, out, ComputeKeyParameterC.address, false);
}
GUEST_BODY(EvaluateScalarTangentTrack)(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t, uint32_t) {
  // The tangents of a scalar key are single floats, incoming at +12 and outgoing at +16.
  tangent(ctx, self, out, ComputeKeyParameterD.address, 1, 12, 16);
}
GUEST_BODY(EvaluateVector3TangentTrack)(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t, uint32_t) {
  // Here each tangent takes three floats, so the outgoing one starts 12 bytes after the incoming
  // one, at +32.
  tangent(ctx, self, out, ComputeKeyParameterE.address, 3, 20, 32);
}
// Reads the keys' control quaternions as they stand, so they must be recomputed after a key value
// changes.
GUEST_BODY(EvaluateQuaternionSquadTrack)(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t, uint32_t) {
  rotation(ctx, self, out, ComputeKeyParameterF.address, true);
}

}  // namespace game::exe
