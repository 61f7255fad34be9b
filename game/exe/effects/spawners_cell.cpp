// Spawners at the ground object of a map cell: rings of particles and
// models, bursts, the selection marker, columns over a cell and models
// falling onto it.
#include "exe/display/options.h"
#include "exe/effects/effect_helpers.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace effects;

namespace {

constexpr uint32_t kLastDebrisModel = 0x4c2324u;   // the last four of kinds 0 and 29
// Model names are passed around as 32-bit guest values, never as host strings; they go into an
// EffectSpec's name field directly or through copy_name.
constexpr uint32_t kModel13 = 0x4c23f4u;
constexpr uint32_t kModel14 = 0x4c2404u;
constexpr uint32_t kModel8 = 0x4c25ccu;
// Serves as both the allocation size and the limit given to copy_name, so the two cannot drift
// apart.
constexpr uint32_t kNameBuffer = 100;
// Under option value 2, a unit whose owner byte is 255 keeps the models; any other owner sends the
// call to the kind-59 spawner.
constexpr int32_t kOwnerNone = 255;
constexpr int32_t kOptionAlwaysHandOver = 1;
constexpr int32_t kOptionHandOverOwned = 2;

// Only v's x and y count; the height comes from dz alone. With an empty v this simply lifts the
// object's position, as the fixed spray centres below do.
Point ring_position(Point obj, Point v, int32_t dz = 0) {
  return {wrap_add(obj.x, v.x), wrap_add(obj.y, v.y), wrap_add(obj.z, dz)};
}

// The elevation and heading of a ring direction seen from the object.
Angles ring_angles(GuestContext& ctx, Point obj, Point v) {
  // The target point keeps the object's own z, so the direction measured is a level one whatever
  // the ring's height.
  return direction_angles(ctx, obj, {wrap_add(obj.x, v.x), wrap_add(obj.y, v.y), obj.z});
}

// Twenty-four models thrown up from the cell's object: 20 of one name, then 4.
// `dropped_span` > 0 makes the extra draw whose value the kind-29 burst drops.
void debris_models(GuestContext& ctx, Point at, uint32_t kind, bool rising, int32_t dropped_first,
                   int32_t dropped_last) {
  // Passes 0 to 19 use kDebrisModel and passes 20 to 23 use kLastDebrisModel. The draws are
  // separate statements because their order decides which field gets which random value.
  for (int n = 0; n < 24; ++n) {
    const bool last = n >= 20;
    EffectSpec e{.name = last ? kLastDebrisModel : kDebrisModel, .effect_class = kEffectActionModel, .x = at.x,
                 .y = at.y, .z = at.z, .kind = kind, .life = 50};
    // The arguments are a start and a span, so this covers roughly -200 to 100, not a range
    // centred on zero.
    e.vx = rand_int(ctx, -200, 300);
    e.vy = rand_int(ctx, -200, 300);
    if (rising) {
      e.vz = 300;
      // The result is dropped on purpose: `rising` selects this draw, and removing it would shift
      // the delay and every later draw to other random values. The first 20 models and the last
      // four use different spans.
      rand_int(ctx, 40, last ? dropped_last : dropped_first);
    } else {
      e.vz = rand_int(ctx, 40, -100);
    }
    e.delay = static_cast<uint32_t>(rand_int(ctx, 0, 4));
    spawn(ctx, e);
  }
}

}  // namespace

// ---- first group ----

GUEST_BODY(SpawnParticlesKind47AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  // A failed lookup returns 0 before anything is spawned or signalled. The other spawners here
  // follow the same rule: 0 means the site, or a unit they need, was not found.
  if (!find_site(ctx, x, y, 4100, 4112, s)) return 0;
  set_hit_signal(ctx, 0);
  const Point p = ring_position(s.obj, {}, 3200);
  Point v{160, 0, 0};
  for (uint32_t i = 0; i < 30; ++i) {
    // A full turn is 4096 units, so 30 steps of 409 go round about three times. With the delay
    // rising by one per particle, the spray appears to rotate, about ten particles to a turn.
    v = turn_flat(ctx, v, 409);
    spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = 3, .kind = 47, .life = 16, .vx = 4 * v.x, .vy = 4 * v.y,
                .size = 10, .delay = i});
  }
  return 1;
}

// With option value 1 the call is handed over before any lookup. The result is then 1 even if the
// kind-59 spawner finds no site and returns 0.
GUEST_BODY(SpawnModelsKind17And43AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  if (GetOptionWord10(ctx) == kOptionAlwaysHandOver) {
    SpawnParticlesKind59AtCell(ctx, x, y);
    return 1;
  }
  const uint32_t cell = find_cell(ctx, x, y, 4251);
  if (cell == 0) return 0;
  // The unit must exist before its owner can be tested, so under option value 2 an empty cell
  // returns 0 without a hand-over, although the kind-59 spawner itself needs no unit.
  const uint32_t unit = find_unit(ctx, cell, 4263);
  if (unit == 0) return 0;
  if (GetOptionWord10(ctx) == kOptionHandOverOwned && ctx.read8(unit + kUnitOwner) != kOwnerNone) {
    SpawnParticlesKind59AtCell(ctx, x, y);
    return 1;
  }
  const uint32_t object = find_ground_object(ctx, cell, 4292);
  if (object == 0) return 0;
  const Point obj = object_position(ctx, object);
  // Fifteen passes of two models give 30 in all. The shift puts two passes on each delay: passes 0
  // and 1 get 0, and pass 14 gets 7.
  for (uint32_t i = 0; i < 15; ++i) {
    // Drawn once per pass and shared, so the kind-43 model always rises exactly 1600 faster than
    // its kind-17 partner: a draw of 700 gives 700 and 2300.
    const int32_t w = rand_int(ctx, 500, 500);
    for (auto [kind, lift] : {std::pair{17u, 0}, {43u, 1600}}) {
      EffectSpec e{.name = kModel17, .effect_class = kEffectActionModel, .x = obj.x, .y = obj.y, .kind = kind,
                   .life = 15, .vz = w + lift, .delay = i >> 1};
      e.vy = rand_int(ctx, 0, 100);
      e.vx = rand_int(ctx, 0, 100);
      e.z = wrap_add(obj.z, rand_int(ctx, 0, 2400));
      spawn(ctx, e);
    }
  }
  return 1;
}

// The height argument replaces the object's z outright and is not added to it; only x and y come
// from the cell. The two zero spans go unused because `rising` is false.
GUEST_BODY(SpawnModelsKind0AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t height) {
  Site s;
  if (!find_site(ctx, x, y, 5443, 5455, s)) return 0;
  debris_models(ctx, {s.obj.x, s.obj.y, height}, 0, false, 0, 0);
  return 1;
}

// Differs from the kind-0 burst in its fixed upward speed of 300 and in the discarded draw, whose
// span is 140 for the first 20 models and 100 for the last four.
GUEST_BODY(SpawnModelsKind29AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t height) {
  Site s;
  if (!find_site(ctx, x, y, 5538, 5550, s)) return 0;
  debris_models(ctx, {s.obj.x, s.obj.y, height}, 29, true, 140, 100);
  return 1;
}

GUEST_BODY(SpawnParticlesKind9AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 5632, 5644, s)) return 0;
  Point v{3200, 0, 0};
  for (int i = 0; i < 20; ++i) {
    // Twenty steps of 204 make 4080, just short of a full 4096 turn, so the particles form one
    // nearly even ring. The turn comes before the spawn, so the starting direction itself is not
    // used.
    v = turn_flat(ctx, v, 204);
    spawn(ctx, {.x = s.obj.x, .y = s.obj.y, .z = s.obj.z, .col = 4, .kind = 9, .life = 10, .vx = v.x / 3,
                .vy = v.y / 3, .vz = 800, .size = 10});
  }
  return 1;
}

GUEST_BODY(SpawnModelAndParticlesKind36And44AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t) {
  Site s;
  if (!find_site(ctx, x, y, 5753, 5765, s)) return 0;
  for (uint32_t i = 0; i < 30; ++i) {
    EffectSpec e{.x = s.obj.x, .y = s.obj.y, .z = s.obj.z, .kind = 44, .life = 16, .size = 10, .delay = i / 2};
    e.vz = rand_int(ctx, 400, 800);
    e.vy = rand_int(ctx, -100, 200);
    e.vx = rand_int(ctx, -100, 200);
    spawn(ctx, e);
  }
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kNameBuffer);
  const Point p = ring_position(s.obj, {}, 3200);
  Point v{160, 0, 0};
  int m = 0;
  for (int i = 0; i < 30; ++i) {
    // Thirty steps of 136 also make 4080, one ring. Every model has the same delay, so unlike the
    // kind-47 spray the ring starts together.
    v = turn_flat(ctx, v, 136);
    uint32_t name = kModel36;
    // The counter yields three kModel36 names, then one kModel16. Over 30 passes, kModel16 falls
    // on passes 3, 7, 11 and so on up to 27: seven times against 23.
    if (m == 3) {
      name = kModel16;
      m = 0;
    } else {
      ++m;
    }
    // The one buffer is rewritten on each pass, so the copy has to come before the spawn that uses
    // it.
    copy_name(ctx, buffer, kNameBuffer, name);
    spawn(ctx, {.name = buffer, .effect_class = kEffectActionModel, .x = p.x, .y = p.y, .z = p.z, .kind = 36,
                .life = 15, .vx = 4 * v.x, .vy = 4 * v.y, .delay = 10});
  }
  return 1;
}

GUEST_BODY(SpawnEffectKind13AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t variant) {
  Site s;
  if (!find_site(ctx, x, y, 5926, 5938, s)) return 0;
  int32_t count = 0, life = 0, speed = 0;
  // Only the low byte selects, so 256 acts as 0. A value above 2 spawns nothing yet returns 1, but
  // a missing site has already returned 0 by then.
  switch (static_cast<uint8_t>(variant)) {
    case 0: count = 30, life = 5, speed = 10; break;
    case 1: count = 50, life = 60, speed = 10; break;
    case 2: count = 60, life = 20, speed = 6; break;
    default: return 1;
  }
  // Count is never zero here, as the default case has left. The integer steps are 136, 81 and 68,
  // so each ring closes slightly short of 4096.
  const int32_t turn = 4096 / count;
  Point v{160, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    v = turn_flat(ctx, v, turn);
    const Angles a = ring_angles(ctx, s.obj, v);
    spawn(ctx, {.name = kModel13, .effect_class = kEffectActionModel, .x = s.obj.x, .y = s.obj.y, .z = s.obj.z,
                .col = a.elevation, .ang = a.heading, .kind = 13, .life = static_cast<uint32_t>(life),
                .vx = speed * v.x, .vy = speed * v.y});
  }
  return 1;
}

GUEST_BODY(SpawnEffectKind14AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 6277, 6289, s)) return 0;
  const uint32_t unit = find_unit(ctx, s.cell, 6301);
  if (unit == 0) return 0;
  // The radius depends on the unit, which is why a cell without one is refused. Four quarter turns
  // of 1024 then place one model on each side.
  Point v{ring_radius(ctx, unit, 4800, 9600), 0, 0};
  for (int i = 0; i < 4; ++i) {
    v = turn_flat(ctx, v, 1024);
    const Angles a = ring_angles(ctx, s.obj, v);
    const Point p = ring_position(s.obj, v);
    // For this kind, vx and vy carry the object's x and y, the centre of the ring, instead of a
    // speed.
    spawn(ctx, {.name = kModel14, .effect_class = kEffectActionModel, .x = p.x, .y = p.y, .z = p.z,
                .col = a.elevation, .ang = a.heading, .kind = 14, .life = 15, .vx = s.obj.x, .vy = s.obj.y});
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind67AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 6408, 6420, s)) return 0;
  Point v{3200, 0, 0};
  for (uint32_t i = 0; i < 150; ++i) {
    // 150 steps of 60 make 9000, a little over two turns. Eight particles share each delay, which
    // runs from 0 to 18.
    v = turn_flat(ctx, v, 60);
    const Point p = ring_position(s.obj, v, -3200);
    spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = rand_int(ctx, 0, 3), .kind = 67, .life = 6, .size = 20,
                .delay = i / 8});
  }
  return 1;
}

// ---- columns, fans and single models ----

GUEST_BODY(SpawnParticlesKind65AtCell)(GuestContext& ctx, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
  // Both cells and both ground objects are resolved before the loop, so a failure at either end
  // spawns nothing.
  const uint32_t first = find_cell(ctx, x1, y1, 14480);
  if (first == 0) return 0;
  const uint32_t second = find_cell(ctx, x2, y2, 14492);
  if (second == 0) return 0;
  const uint32_t first_object = find_ground_object(ctx, first, 14504);
  if (first_object == 0) return 0;
  const uint32_t second_object = find_ground_object(ctx, second, 14516);
  if (second_object == 0) return 0;
  const Point a = object_position(ctx, first_object);
  const Point b = object_position(ctx, second_object);
  for (int32_t i = 0; i < 200; ++i) {
    EffectSpec e{.col = 5, .kind = 65, .life = 70, .size = 5, .delay = static_cast<uint32_t>(i / 10)};
    // The velocity fields hold a point over the second cell, not a speed. The heights run in
    // opposite directions: particle 0 pairs a.z with b.z + 3200, and particle 199 pairs a.z + 3184
    // with b.z + 16.
    e.vz = wrap_sub(wrap_add(b.z, 3200), 16 * i);
    e.vy = crt_ftol(ctx, b.y + draw(ctx, -1600, 3200));
    e.vx = crt_ftol(ctx, b.x + draw(ctx, -1600, 3200));
    e.z = wrap_add(a.z, 16 * i);
    e.y = crt_ftol(ctx, a.y + draw(ctx, -1600, 3200));
    e.x = crt_ftol(ctx, a.x + draw(ctx, -1600, 3200));
    spawn(ctx, e);
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind66AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 14603, 14615, s)) return 0;
  for (int32_t i = 0; i < 200; ++i) {
    // The same 200-step column as kind 65, but over a single cell and with the velocity fields
    // left unset. Ten particles share each delay, from 0 to 19.
    EffectSpec e{.z = wrap_add(s.obj.z, 16 * i), .col = 5, .kind = 66, .life = 20, .size = 5,
                 .delay = static_cast<uint32_t>(i / 10)};
    e.y = crt_ftol(ctx, s.obj.y + draw(ctx, -1600, 3200));
    e.x = crt_ftol(ctx, s.obj.x + draw(ctx, -1600, 3200));
    spawn(ctx, e);
  }
  return 1;
}

GUEST_BODY(SpawnModelsKind34AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t delay) {
  Site s;
  if (!find_site(ctx, x, y, 15522, 15534, s)) return 0;
  aimed_fan(ctx, s.obj, 100, 34, kFanModel, 9600, delay);
  return 1;
}

GUEST_BODY(SpawnModelsKind20AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 15643, 15655, s)) return 0;
  kind20_burst(ctx, ring_position(s.obj, {}, 2400), 30, 30, 1);
  return 1;
}

GUEST_BODY(SpawnModelsKind8AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 15824, 15836, s)) return 0;
  const uint32_t unit = find_unit(ctx, s.cell, 15848);
  if (unit == 0) return 0;
  const int32_t h = wrap_add(s.obj.z, GetUnitReach(ctx, unit));
  spawn(ctx, {.name = kModel8First, .effect_class = kEffectActionModel, .x = s.obj.x, .y = s.obj.y, .z = h,
              .kind = 8, .life = 10});
  for (int n = 0; n < 2; ++n) {
    // Drawn into locals because the initialiser evaluates col, row and ang in that order; drawing
    // inside it would hand the first value to col instead of ang.
    const int32_t a = rand_int(ctx, 0, 4095);
    const int32_t b = rand_int(ctx, 0, 4095);
    const int32_t c = rand_int(ctx, 0, 4095);
    spawn(ctx, {.name = kModel8, .effect_class = kEffectActionModel, .x = s.obj.x, .y = s.obj.y, .z = h, .col = c,
                .row = b, .ang = a, .kind = 8, .life = 20, .delay = 3});
  }
  return 1;
}

GUEST_BODY(SpawnModelKind25AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t delay) {
  Site s;
  if (!find_site(ctx, x, y, 15942, 15954, s)) return 0;
  set_hit_signal(ctx, 0);
  // The life shrinks as the ground rises, while the start height stays 48000: an object at z 0
  // gives 44, and one at 3200 gives 40. Above 35200 the quotient turns negative and its sign is
  // dropped; within 800 of 35200 it truncates to 0.
  const int32_t frames = wrap_sub(35200, s.obj.z) / 800;
  const auto life = static_cast<uint32_t>(frames < 0 ? -frames : frames);
  spawn(ctx, {.name = kModel25, .effect_class = kEffectActionModel, .x = s.obj.x, .y = s.obj.y, .z = 48000,
              .row = 64, .ang = rand_int(ctx, 0, 4096), .kind = 25, .life = life, .vz = -800, .delay = delay});
  return 1;
}

GUEST_BODY(SpawnParticlesKind60AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 16093, 16105, s)) return 0;
  for (uint32_t i = 0; i < 20; ++i) {
    // Each particle starts 20 higher and one delay step later than the one before, up to 380 above
    // the object at delay 19.
    EffectSpec e{.x = s.obj.x, .y = s.obj.y, .z = wrap_add(s.obj.z, static_cast<int32_t>(20 * i)), .col = 4,
                 .kind = 60, .life = 8, .delay = i};
    e.vx = rand_int(ctx, -480, 960);
    e.vy = rand_int(ctx, -480, 960);
    e.vz = rand_int(ctx, 160, 1600);
    e.size = static_cast<uint32_t>(rand_int(ctx, 5, 20));
    spawn(ctx, e);
  }
  return 1;
}

}  // namespace game::exe
