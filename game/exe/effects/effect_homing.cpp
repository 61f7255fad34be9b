// Homing behaviours of the effect update: the record steers toward the 3D
// instance of the unit whose id its size byte holds.
#include "exe/effects/effect_behaviours.h"
#include "exe/scenes/scene_tables.h"

namespace game::exe::effects {

namespace {

constexpr uint32_t kSteering = 0x4b1238u;  // double
constexpr int32_t kArrival = 1600;         // on each axis, strictly below
constexpr int32_t kAboveTarget = 1600;

struct HomingLines {
  int32_t no_unit, no_instance;
};

bool near_axis(int32_t a, int32_t b) {
  // in 64 bits: a 32-bit difference of positions far apart could wrap into
  // the arrival window
  const int64_t d = static_cast<int64_t>(a) - b;
  return d > -kArrival && d < kArrival;
}

// The steering, turning, move and arrival test common to the three; false
// (after the log line) when the target can't be found.
bool home(GuestContext& ctx, uint32_t r, int32_t lift, HomingLines lines, bool& arrived) {
  const uint32_t unit = GetUnit(ctx, size(ctx, r));
  if (unit == 0) {
    log_at(ctx, lines.no_unit);
    return false;
  }
  Point t;
  {
    GuestFrame frame(ctx);
    const uint32_t out = frame.alloc(12);
    if (GetInstancePosition(ctx, ctx.read8(unit + kUnitInstance), out, out + 4, out + 8) == 0) {
      log_at(ctx, lines.no_instance);
      return false;
    }
    t = {ctx.read_i32(out), ctx.read_i32(out + 4), ctx.read_i32(out + 8)};
  }
  t.z = wrap_add(t.z, lift);
  const Direction d = heading(ctx, position(ctx, r), t);
  const double k = ctx.read_f64(kSteering);
  const auto steer = [&](uint32_t offset, double part) {
    const int32_t v = field(ctx, r, offset);
    set_field(ctx, r, offset, wrap_sub(wrap_sub(v, v / 6), trunc_value(ctx, part * k)));
  };
  steer(kEffectVx, d.x);
  steer(kEffectVy, d.y);
  steer(kEffectVz, d.slope);
  const Point p = position(ctx, r);
  const Point v = velocity(ctx, r);
  const Angles a = direction_angles(ctx, p, {wrap_add(p.x, v.x), wrap_add(p.y, v.y), wrap_add(p.z, v.z)});
  set_word(ctx, r, kEffectCol, a.elevation);
  set_word(ctx, r, kEffectAng, a.heading);
  set_word(ctx, r, kEffectRow, 0);
  move(ctx, r);
  const Point n = position(ctx, r);
  arrived = near_axis(n.x, t.x) && near_axis(n.y, t.y) && near_axis(n.z, t.z);
  if (arrived) ctx.write8(r + kEffectLife, 0);
  return true;
}

int32_t homing_explode(GuestContext& ctx, int32_t, uint32_t r) {
  bool arrived = false;
  if (!home(ctx, r, 0, {3037, 3051}, arrived)) return 0;
  if (life(ctx, r) != 0) return 1;
  const Point p = position(ctx, r);
  SpawnParticleKind50AtPoint(ctx, p.x, p.y, p.z, 0, 30, 16);
  SpawnModelsKind19AtPoint(ctx, p.x, p.y, p.z, 1);
  return 1;
}

int32_t homing_above(GuestContext& ctx, int32_t, uint32_t r) {
  bool arrived = false;
  if (!home(ctx, r, kAboveTarget, {3168, 3182}, arrived)) return 0;
  if (arrived) set_hit_signal(ctx, 1);
  return 1;
}

int32_t homing_signal(GuestContext& ctx, int32_t, uint32_t r) {
  bool arrived = false;
  if (!home(ctx, r, 0, {3747, 3761}, arrived)) return 0;
  return signal_at_life_end(ctx, r);
}

}  // namespace

Behaviour homing_behaviour(uint32_t entry) {
  switch (entry) {
    case 0x41f92f: return homing_explode;
    case 0x41fb8a: return homing_above;
    case 0x42030a: return homing_signal;
    default: return nullptr;
  }
}

}  // namespace game::exe::effects
