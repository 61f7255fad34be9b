// Spawners at a world point: follow-ups of the update behaviours, the
// emitters' models and particles, bursts and aimed fans of models.
#include "exe/effects/effect_helpers.h"

namespace game::exe {

using namespace effects;

namespace {

constexpr uint32_t kModel16WithKind20 = 0x4c253cu;
constexpr uint32_t kModel19 = 0x4c25a0u;
constexpr uint32_t kModel52 = 0x4c25acu;
constexpr uint32_t kBadVariantText = 0x4c25bcu;
// Guest address of the factor that turns a fan model's direction into its velocity.
// SpawnParticlesKind62TowardCell scales its steps by the double at the same address.
constexpr uint32_t kFanFactor = 0x4b12b8u;  // double
constexpr uint32_t kKind52Factor = 0x4b1300u;

// Bursts of kind 23 and 40: velocity drawn z, x, y.
void debris_burst(GuestContext& ctx, EffectSpec e, uint32_t count) {
  // Only the low byte of the count is used: 256 spawns nothing and 300 spawns 44. The spec is a
  // private copy whose velocity is overwritten each round, while its place, life and delay stay
  // the same for the whole burst.
  for (uint8_t n = static_cast<uint8_t>(count); n > 0; --n) {
    e.vz = rand_int(ctx, 100, 300);
    e.vx = rand_int(ctx, -100, 200);
    e.vy = rand_int(ctx, -100, 200);
    spawn(ctx, e);
  }
}

// A model at rest at the point, no velocity.
void model_at_rest(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t z, uint32_t kind, uint32_t life,
                   uint32_t delay) {
  spawn(ctx, {.name = name, .effect_class = kEffectActionModel, .x = x, .y = y, .z = z, .kind = kind,
              .life = life, .delay = delay});
}

// A particle with the random velocity of the emitters' kind-10 particles,
// drawn x, y, z.
void rising_particle(GuestContext& ctx, EffectSpec e) {
  // Overwrites any velocity the caller put in the spec; place, class, colour, life and size pass
  // through unchanged.
  e.vx = rand_int(ctx, -48, 96);
  e.vy = rand_int(ctx, -48, 96);
  e.vz = rand_int(ctx, 320, 160);
  spawn(ctx, e);
}

// Emitter models use the ambient class, where the bursts and fans use the action class, and all of
// them get a life of 255.
void emitter_model(GuestContext& ctx, uint32_t name, uint32_t kind, int32_t x, int32_t y, int32_t z, uint32_t ang,
                   int32_t vx) {
  spawn(ctx, {.name = name, .effect_class = kEffectAmbientModel, .x = x, .y = y, .z = z,
              .ang = static_cast<int32_t>(ang), .kind = kind, .life = 255, .vx = vx});
}

}  // namespace

namespace effects {

// Every model leaves the origin toward its own random target, so direction, angles and velocity
// are worked out anew each round. The delay is shared, so the fan starts together. A count of 0 or
// less spawns nothing.
void aimed_fan(GuestContext& ctx, Point origin, int32_t count, uint32_t kind, uint32_t name, int32_t height_span,
               uint32_t delay) {
  const double f = ctx.read_f64(kFanFactor);
  for (int32_t n = 0; n < count; ++n) {
    Point t;
    t.x = wrap_add(origin.x, rand_int(ctx, -12800, 25600));
    t.y = wrap_add(origin.y, rand_int(ctx, -12800, 25600));
    t.z = wrap_add(origin.z, rand_int(ctx, -3200, height_span));
    const Direction d = heading(ctx, origin, t);
    const Angles a = direction_angles(ctx, origin, t);
    EffectSpec e{.name = name, .effect_class = kEffectActionModel, .x = origin.x, .y = origin.y, .z = origin.z,
                 .col = a.elevation, .ang = a.heading, .kind = kind, .delay = delay};
    // The life is drawn after the velocity is worked out, making it the fourth draw of a round,
    // behind the target's x, y and z.
    e.vz = trunc_value(ctx, d.slope * f);
    e.vy = trunc_value(ctx, d.y * f);
    e.vx = trunc_value(ctx, d.x * f);
    e.life = static_cast<uint32_t>(rand_int(ctx, 4, 15));
    spawn(ctx, e);
  }
}

// The angles point exactly along the aim, but each velocity component gets a speed of its own, so
// the flight spreads around that line. The draws run delay, vz, vy, vx, life, and callers share
// this order.
void kind72_toward(GuestContext& ctx, Point from, Point aim, uint32_t name) {
  const Direction d = heading(ctx, from, aim);
  const Angles a = direction_angles(ctx, from, aim);
  EffectSpec e{.name = name, .effect_class = kEffectActionModel, .x = from.x, .y = from.y, .z = from.z,
               .col = a.elevation, .ang = a.heading, .kind = 72};
  e.delay = static_cast<uint32_t>(rand_int(ctx, 0, 4));
  e.vz = trunc_value(ctx, rand_int(ctx, 160, 160) * d.slope);
  e.vy = trunc_value(ctx, rand_int(ctx, 480, 320) * d.y);
  e.vx = trunc_value(ctx, rand_int(ctx, 480, 320) * d.x);
  e.life = static_cast<uint32_t>(rand_int(ctx, 10, 15));
  spawn(ctx, e);
}

// The speed factor acts on the horizontal velocity alone; the upward part is the same for either
// variant. With speed 1 the sideways values are multiples of 16, with speed 2 multiples of 32. The
// count is cut to a byte.
void kind20_burst(GuestContext& ctx, Point p, uint32_t count, uint32_t life, int32_t speed) {
  for (uint8_t n = static_cast<uint8_t>(count); n > 0; --n) {
    EffectSpec e{.name = kModel20, .effect_class = kEffectActionModel, .x = p.x, .y = p.y, .z = p.z,
                 .kind = 20, .life = life};
    e.vz = 32 * rand_int(ctx, 5, 10);
    e.vy = 16 * speed * rand_int(ctx, -10, 20);
    e.vx = 16 * speed * rand_int(ctx, -10, 20);
    spawn(ctx, e);
  }
}

}  // namespace effects

// ---- follow-ups of the behaviours ----

GUEST_BODY(SpawnParticleQuadKind10AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  // One particle for each corner of a square with sides of 9600 centred on the point, all starting
  // 1600 above it.
  const int32_t corners[4][2] = {{-4800, -4800}, {-4800, 4800}, {4800, 4800}, {4800, -4800}};
  for (const auto& c : corners) {
    EffectSpec e{.x = wrap_add(x, c[0]), .y = wrap_add(y, c[1]), .z = wrap_add(z, 1600), .col = 4, .kind = 10, .life = 12,
                 .size = 10};
    e.vz = 320 + rand_int(ctx, 0, 48);
    e.vy = rand_int(ctx, -48, 96);
    e.vx = rand_int(ctx, -48, 96);
    spawn(ctx, e);
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind10And50AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  // The last three arguments are column, size and life, in that order, so this particle has size
  // 10 and life 3.
  SpawnParticleKind50AtPoint(ctx, x, y, z, 4, 10, 3);
  for (uint32_t n = 0; n < 4; ++n) {
    EffectSpec e{.x = x, .y = y, .z = z, .col = 4, .kind = 10, .life = 11, .size = 11, .delay = n};
    // The subtraction of 640 sends these particles downward, unlike the other kind-10 spawners
    // here, and the delays 0 to 3 release them one after another.
    e.vz = rand_int(ctx, 0, 48) - 640;
    e.vy = rand_int(ctx, -48, 96);
    e.vx = rand_int(ctx, -48, 96);
    spawn(ctx, e);
  }
  return 1;
}

// Column, size and life are cut to their low bytes, so a life of 256 arrives as 0.
GUEST_BODY(SpawnParticleKind50AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t column,
                                       uint32_t size, uint32_t life) {
  spawn(ctx, {.x = x, .y = y, .z = z, .col = static_cast<uint8_t>(column), .kind = 50,
              .life = static_cast<uint8_t>(life), .size = static_cast<uint8_t>(size)});
  return 1;
}

GUEST_BODY(SpawnParticlesKind23AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t count,
                                        uint32_t life) {
  debris_burst(ctx, {.x = x, .y = y, .z = z, .col = 6, .kind = 23, .life = static_cast<uint8_t>(life), .size = 3,
                     .delay = 2},
               count);
  return 1;
}

// Same burst as the particle version, but with a model name in place of the col and size settings;
// the life is likewise cut to a byte.
GUEST_BODY(SpawnModelsKind23AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t count,
                                     uint32_t life) {
  debris_burst(ctx, {.name = kModel20, .effect_class = kEffectActionModel, .x = x, .y = y, .z = z, .kind = 23,
                     .life = static_cast<uint8_t>(life), .delay = 2},
               count);
  return 1;
}

GUEST_BODY(SpawnModelsKind72AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t count) {
  const Point p{x, y, z};
  // One common aim is drawn before the loop, and each model then scatters slightly around it, so
  // the group flies as a bundle. These three draws are made even when the count is 0.
  const int32_t tx = wrap_add(x, rand_int(ctx, -12800, 25600));
  const int32_t ty = wrap_add(y, rand_int(ctx, -12800, 25600));
  const int32_t tz = wrap_add(z, rand_int(ctx, 12800, 12800));
  for (uint8_t n = static_cast<uint8_t>(count); n > 0; --n) {
    Point q;
    q.x = wrap_add(tx, rand_int(ctx, -160, 320));
    q.y = wrap_add(ty, rand_int(ctx, -160, 320));
    q.z = wrap_add(tz, rand_int(ctx, -160, 480));
    kind72_toward(ctx, p, q, kFanModel);
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind40AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t count) {
  debris_burst(ctx, {.x = x, .y = y, .z = z, .col = 3, .kind = 40, .life = 8, .size = 3, .delay = 2}, count);
  return 1;
}

GUEST_BODY(SpawnParticlesKind33AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b) {
  // The two particles fly apart at right angles to (a, b), at a fifth of its length. With a = 50
  // and b = 20 they get (-4, 10) and (4, -10). Components smaller than 5 in size divide down to 0.
  const int32_t sx = b / 5, sy = a / 5;
  spawn(ctx, {.x = x, .y = y, .z = z, .col = 3, .kind = 33, .life = 8, .vx = -sx, .vy = sy, .size = 5, .delay = 1});
  spawn(ctx, {.x = x, .y = y, .z = z, .col = 3, .kind = 33, .life = 8, .vx = sx, .vy = -sy, .size = 5, .delay = 1});
  return 1;
}

// ---- emitters' models and particles ----

GUEST_BODY(SpawnEmitterModelKind41)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  // The draw decides nothing but the sign: the model drifts along x at 5 one way or the other.
  const int32_t vx = rand_int(ctx, 0, 100) < 50 ? -5 : 5;
  emitter_model(ctx, 0x4c255cu, 41, x, y, z, 0, vx);
  return 1;
}

GUEST_BODY(SpawnEmitterModelKind54)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  emitter_model(ctx, 0x4c256cu, 54, x, y, z, 0, 0);
  return 1;
}

GUEST_BODY(SpawnEmitterModelKind57)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  emitter_model(ctx, 0x4c2578u, 57, x, y, z, 0, 0);
  return 1;
}

GUEST_BODY(SpawnEmitterModelKind55)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  emitter_model(ctx, 0x4c2588u, 55, x, y, z, 0, 0);
  return 1;
}

// The one emitter model here whose angle comes from the caller; the others pass 0.
GUEST_BODY(SpawnEmitterModelKind42)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t angle) {
  emitter_model(ctx, 0x4c2594u, 42, x, y, z, angle, 0);
  return 1;
}

GUEST_BODY(SpawnEmitterParticleKind10)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  rising_particle(ctx, {.effect_class = kEffectAmbientParticle, .x = x, .y = y, .z = z, .col = 4, .kind = 10,
                        .life = 12, .size = 10});
  return 1;
}

GUEST_BODY(SpawnEmitterParticleKind58)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  rising_particle(ctx, {.effect_class = kEffectAmbientParticle, .x = x, .y = y, .z = z, .col = 0, .kind = 58,
                        .life = 12, .size = 5});
  return 1;
}

// Leaves the effect class at the spec's default, where the emitter version sets the ambient class,
// and lives 20 rather than 12.
GUEST_BODY(SpawnParticleKind10AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  rising_particle(ctx, {.x = x, .y = y, .z = z, .col = 4, .kind = 10, .life = 20, .size = 10});
  return 1;
}

// ---- single models, bursts and fans ----

GUEST_BODY(SpawnModelKind16WithKind20AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t delay) {
  // The arguments 1, 1 ask for one kind-20 model of variant 1, which is within range, so the
  // result needs no check. The delay applies to the kind-16 model alone; the other starts without
  // it.
  SpawnModelsKind20AtPoint(ctx, x, y, z, 1, 1);
  model_at_rest(ctx, kModel16WithKind20, x, y, z, 16, 4, delay);
  return 1;
}

GUEST_BODY(SpawnModelKind16AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t delay) {
  model_at_rest(ctx, kModel16, x, y, z, 16, 4, delay);
  return 1;
}

GUEST_BODY(SpawnModelsKind19AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t delay) {
  aimed_fan(ctx, {x, y, z}, 100, 19, kModel19, 25600, delay);
  return 1;
}

// A single model from the first point toward the second. The hit signal is set to 0 before the
// spawn, as it is for the train in SpawnModelTowardCell.
GUEST_BODY(SpawnModelsKind52AtPoint)(GuestContext& ctx, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                                     int32_t z2) {
  const Direction d = heading(ctx, {x1, y1, z1}, {x2, y2, z2});
  set_hit_signal(ctx, 0);
  const Angles a = direction_angles(ctx, {x1, y1, z1}, {x2, y2, z2});
  const double g = ctx.read_f64(kKind52Factor);
  EffectSpec e{.name = kModel52, .effect_class = kEffectActionModel, .x = x1, .y = y1, .z = z1, .col = a.elevation,
               .ang = a.heading, .kind = 52, .life = 150};
  e.vz = trunc_value(ctx, d.slope * g);
  e.vy = trunc_value(ctx, d.y * g);
  e.vx = trunc_value(ctx, d.x * g);
  spawn(ctx, e);
  return 1;
}

// One particle and a fan of 50 models share the point and the delay. SpawnModelsKind38TowardCell
// uses this as its impact and treats 0 as failure, so the result has to stay nonzero on success.
GUEST_BODY(SpawnParticleAndModelKind51And34AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z,
                                                    uint32_t delay) {
  spawn(ctx, {.x = x, .y = y, .z = z, .col = 5, .kind = 51, .life = 16, .size = 40, .delay = delay});
  aimed_fan(ctx, {x, y, z}, 50, 34, kFanModel, 9600, delay);
  return 1;
}

GUEST_BODY(SpawnModelsKind20AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t count,
                                     uint32_t variant) {
  const uint8_t v = static_cast<uint8_t>(variant);
  // The variant is reduced to a byte and checked before anything is spawned. Variant 0 gives life
  // 30 at speed 1, variant 1 life 5 at speed 2; any other value is logged and returns 0.
  if (v > 1) {
    log_line(ctx, kBadVariantText, 15754);
    return 0;
  }
  kind20_burst(ctx, {x, y, z}, count, v == 0 ? 30 : 5, v == 0 ? 1 : 2);
  return 1;
}

GUEST_BODY(SpawnModelsKind25AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  // The model falls at a fixed 800; just its sideways velocity and its angle are random, drawn in
  // the order vy, vx, ang.
  EffectSpec e{.name = kModel25, .effect_class = kEffectActionModel, .x = x, .y = y, .z = z, .col = 256, .kind = 25,
               .life = 200, .vz = -800};
  e.vy = rand_int(ctx, -500, 1000);
  e.vx = rand_int(ctx, -500, 1000);
  e.ang = rand_int(ctx, 0, 4096);
  spawn(ctx, e);
  return 1;
}

GUEST_BODY(SpawnModelsKind39AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  for (int n = 0; n < 20; ++n) {
    const int32_t r1 = rand_int(ctx, -600, 1200);
    const int32_t r2 = rand_int(ctx, -600, 1200);
    const int32_t r3 = rand_int(ctx, 40, 1400);
    const auto d = static_cast<uint32_t>(rand_int(ctx, 0, 6));
    // The three velocity draws also fill col, row and ang, so a model's orientation values are
    // tied to its flight. Drawing them separately would break that tie and shift the random
    // sequence.
    spawn(ctx, {.name = kDebrisModel, .effect_class = kEffectActionModel, .x = x, .y = y, .z = z, .col = r1, .row = r2,
                .ang = r3, .kind = 39, .life = 50, .vx = r1, .vy = r2, .vz = r3, .delay = d});
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind68AtPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  for (int n = 0; n < 30; ++n) {
    // All five values are drawn into locals first, which keeps the order x, y, z, delay, size
    // independent of the order of the fields in the spec.
    const int32_t r1 = rand_int(ctx, -600, 1200);
    const int32_t r2 = rand_int(ctx, -600, 1200);
    const int32_t r3 = rand_int(ctx, 500, 1500);
    const auto d = static_cast<uint32_t>(rand_int(ctx, 0, 6));
    const auto s = static_cast<uint32_t>(rand_int(ctx, 5, 10));
    spawn(ctx, {.x = x, .y = y, .z = wrap_add(z, 800), .col = 6, .kind = 68, .life = 40, .vx = r1, .vy = r2, .vz = r3,
                .size = s, .delay = d});
  }
  return 1;
}

}  // namespace game::exe
