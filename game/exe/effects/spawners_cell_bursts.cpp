// Spawners at the ground object of a map cell, second group: rings of
// models around the cell's unit, bursts of debris and particles with random
// velocities, and rising layers of particles.
#include "exe/effects/effect_helpers.h"

namespace game::exe {

using namespace effects;

namespace {

constexpr uint32_t kModel37 = 0x4c244cu;
constexpr uint32_t kModel5Even = 0x4c251cu;
constexpr uint32_t kModel5Odd = 0x4c252cu;
constexpr uint32_t kSmallBuffer = 100;
constexpr uint32_t kLargeBuffer = 512;

// The name of a pass of the model pair, through the game's switch.
uint32_t pair_name(GuestContext& ctx, uint32_t pass) {
  // The table entry, not the pass number, picks the name. An unlisted target goes to
  // bad_jump_target, which must not return because no name follows it; the address passed is that
  // of the spawner using the pairs.
  const uint32_t target = jump_table_target(ctx, kPairNameTable, pass);
  switch (target) {
    case 0x4231a5: return 0x4c243cu;
    case 0x4231b0: return 0x4c242cu;
    case 0x4231bb: return 0x4c241cu;
    case 0x4231c6: return 0x4c2410u;
    default: bad_jump_target(SpawnModelPairKind37AtCell.address, target);
  }
}

// The ring of kind-37 models around the cell's unit: four passes turned by
// `turn`, one record each, or a pair on opposite sides.
int32_t unit_ring(GuestContext& ctx, uint32_t x, uint32_t y, const int32_t (&lines)[3], int32_t turn, bool pairs) {
  // Both kind-37 spawners run through here. The three numbers go to the site's two lookups and to
  // the unit lookup, and a failure in any of them returns 0 with nothing spawned.
  Site s;
  if (!find_site(ctx, x, y, lines[0], lines[1], s)) return 0;
  const uint32_t unit = find_unit(ctx, s.cell, lines[2]);
  if (unit == 0) return 0;
  // Each step of the unit's size class lifts the ring by 80, so class 2 puts the models 160 above
  // the object.
  const int32_t h = wrap_add(s.obj.z, 80 * unit_size_class(ctx, unit));
  GuestFrame frame(ctx);
  // The zero stands in only when pairs is false, and that path leaves the loop body before the
  // buffer is used.
  const uint32_t buffer = pairs ? frame.alloc(kSmallBuffer) : 0;
  Point v{ring_radius(ctx, unit, 1600, 6400), 0, 0};
  for (uint32_t pass = 0; pass < 4; ++pass) {
    v = turn_flat(ctx, v, turn);
    const Angles a = direction_angles(ctx, s.obj, {wrap_add(s.obj.x, v.x), wrap_add(s.obj.y, v.y), s.obj.z});
    // vx and vy carry the ring's centre, not a speed, as in the kind-14 ring of the other cell
    // spawners.
    EffectSpec e{.name = kModel37, .effect_class = kEffectActionModel, .x = wrap_add(s.obj.x, v.x),
                 .y = wrap_add(s.obj.y, v.y), .z = h, .col = a.elevation, .ang = a.heading, .kind = 37,
                 .life = 40, .vx = s.obj.x, .vy = s.obj.y};
    if (!pairs) {
      spawn(ctx, e);
      continue;
    }
    e.name = copy_name(ctx, buffer, kSmallBuffer, pair_name(ctx, pass));
    spawn(ctx, e);
    // Only the position is mirrored: with the object at x 5000 and v.x at 1200, the two stand at
    // 6200 and 3800. The second keeps the first one's name, angles and centre.
    e.x = wrap_sub(s.obj.x, v.x);
    e.y = wrap_sub(s.obj.y, v.y);
    spawn(ctx, e);
  }
  return 1;
}

// The rising velocity of the kind-10 bursts, drawn x, y, z.
void rising_velocity(GuestContext& ctx, EffectSpec& e) {
  e.vx = rand_int(ctx, -48, 96);
  e.vy = rand_int(ctx, -48, 96);
  // The start of 320 keeps the vertical speed upward, roughly 320 to 480, while x and y stay
  // within about 48 either way.
  e.vz = rand_int(ctx, 320, 160);
}

// An offset from the object drawn z, y, x, each within +-span / 2.
void scatter(GuestContext& ctx, EffectSpec& e, Point obj, int32_t span) {
  e.z = wrap_add(obj.z, rand_int(ctx, -span / 2, span));
  e.y = wrap_add(obj.y, rand_int(ctx, -span / 2, span));
  e.x = wrap_add(obj.x, rand_int(ctx, -span / 2, span));
}

// Three angles drawn +40, +38, +36.
void random_orientation(GuestContext& ctx, EffectSpec& e) {
  e.ang = rand_int(ctx, 0, 4096);
  e.row = rand_int(ctx, 0, 4096);
  e.col = rand_int(ctx, 0, 4096);
}

// Velocity, angles and delay are left at their defaults, so callers must set the ones they need
// before spawning.
EffectSpec model_at(Point obj, uint32_t name, uint32_t kind, uint32_t life) {
  return {.name = name, .effect_class = kEffectActionModel, .x = obj.x, .y = obj.y, .z = obj.z, .kind = kind,
          .life = life};
}

// Kind-5 debris thrown up at random angles: vz, vx, vy, then the angles.
void kind5_debris(GuestContext& ctx, Point obj, int count, int32_t rise, int32_t rise_span) {
  for (int n = 0; n < count; ++n) {
    EffectSpec e = model_at(obj, kDebrisModel, 5, 100);
    // The callers set how hard the debris is thrown: 100 and 500 give about 100 to 600, 600 and
    // 700 about 600 to 1300.
    e.vz = rand_int(ctx, rise, rise_span);
    e.vx = rand_int(ctx, -300, 600);
    e.vy = rand_int(ctx, -300, 600);
    random_orientation(ctx, e);
    spawn(ctx, e);
  }
}

// Layers of kind-50 particles rising over the object: three per layer, the
// layer's row value r = 2k raising the size drawn.
void particle_layers(GuestContext& ctx, Point obj, uint32_t layers, bool row_mode) {
  for (uint32_t k = 0; k < layers; ++k) {
    const int32_t r = static_cast<int32_t>(2 * k);
    // Layers are 960 apart but each scatters up to 1600 upwards, so neighbours overlap: layer 0
    // covers about 0 to 1600 and layer 1 about 960 to 2560.
    const int32_t base = wrap_add(obj.z, static_cast<int32_t>(960 * k));
    for (int n = 0; n < 3; ++n) {
      EffectSpec e{.kind = 50, .life = 8, .delay = k};
      // The change comes at layer 5, where r reaches 10. In row mode col stays 3 and the row moves
      // from 0 to 4; otherwise col itself moves from 0 to 2.
      if (row_mode) {
        e.col = 3;
        e.row = r < 10 ? 0 : 4;
      } else {
        e.col = r < 10 ? 0 : 2;
      }
      e.x = wrap_add(obj.x, rand_int(ctx, -1600, 3200));
      e.y = wrap_add(obj.y, rand_int(ctx, -1600, 3200));
      e.z = wrap_add(base, rand_int(ctx, 0, 1600));
      // The layer's value is added before the conversion to an integer. Layer 0 draws sizes of
      // about 5 to 20, and layer 8, with r at 16, about 21 to 36.
      e.size = static_cast<uint32_t>(crt_ftol(ctx, draw(ctx, 5, 15) + r));
      spawn(ctx, e);
    }
  }
}

}  // namespace

GUEST_BODY(SpawnModelPairKind37AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  // A turn of 341 is about a twelfth of a circle, so the four passes sweep a third of it and their
  // opposite partners another third, eight models in all.
  return unit_ring(ctx, x, y, {6509, 6521, 6533}, 341, true);
}

GUEST_BODY(SpawnModelKind37AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  // Without partners, quarter turns are needed to surround the unit with just four models.
  return unit_ring(ctx, x, y, {6663, 6675, 6687}, 1024, false);
}

GUEST_BODY(SpawnParticleBurstKind10AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 7167, 7179, s)) return 0;
  // Two particles start on each delay step, 30 in all, every one from the object's exact position.
  for (uint32_t pass = 0; pass < 15; ++pass) {
    for (int n = 0; n < 2; ++n) {
      EffectSpec e{.x = s.obj.x, .y = s.obj.y, .z = s.obj.z, .col = 4, .kind = 10, .life = 20, .size = 10,
                   .delay = pass};
      rising_velocity(ctx, e);
      spawn(ctx, e);
    }
  }
  return 1;
}

GUEST_BODY(SpawnModelKind5AndParticlesKind10AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 7283, 7295, s)) return 0;
  for (int n = 0; n < 30; ++n) {
    EffectSpec e{.col = 4, .kind = 10, .life = 20, .size = 30};
    rising_velocity(ctx, e);
    // The delay is drawn between the velocity and the scatter; moving it would change which random
    // values the position receives.
    e.delay = static_cast<uint32_t>(rand_int(ctx, 0, 3));
    scatter(ctx, e, s.obj, 3200);
    spawn(ctx, e);
  }
  // The debris follows the particle loop, so its draws come after all 30 particles have taken
  // theirs.
  kind5_debris(ctx, s.obj, 5, 100, 500);
  return 1;
}

GUEST_BODY(SpawnParticlesKind10AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t delay_base) {
  Site s;
  if (!find_site(ctx, x, y, 7441, 7453, s)) return 0;
  for (int n = 0; n < 10; ++n) {
    EffectSpec e{.kind = 10, .life = 20, .size = 20};
    rising_velocity(ctx, e);
    // The sum is cut to its low byte, so large bases wrap: a base of 254 with a draw of 2 gives 0,
    // not 256.
    e.delay = static_cast<uint8_t>(delay_base + static_cast<uint32_t>(rand_int(ctx, 0, 3)));
    scatter(ctx, e, s.obj, 1600);
    spawn(ctx, e);
  }
  return 1;
}

GUEST_BODY(SpawnModelsKind31AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 7532, 7544, s)) return 0;
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kLargeBuffer);
  for (uint32_t pass = 0; pass < 50; ++pass) {
    // The spec holds the buffer's address, not its text, so the name can be filled in later as
    // long as that happens before the spawn.
    EffectSpec e = model_at(s.obj, buffer, 31, 5);
    // Six models share each delay, except the last: passes 48 and 49 are alone on delay 8.
    e.delay = pass / 6;
    e.vx = rand_int(ctx, -48, 96);
    e.vy = rand_int(ctx, -48, 96);
    e.vz = rand_int(ctx, 320, 1600);
    copy_name(ctx, buffer, kLargeBuffer, pass % 2 == 0 ? kModel16 : kModel36);
    spawn(ctx, e);
  }
  return 1;
}

GUEST_BODY(SpawnModelsKind24AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 13406, 13418, s)) return 0;
  for (int n = 0; n < 40; ++n) {
    EffectSpec e = model_at(s.obj, kModel20, 24, 60);
    e.vz = rand_int(ctx, 200, 300);
    e.vx = rand_int(ctx, -300, 600);
    e.vy = rand_int(ctx, -300, 600);
    spawn(ctx, e);
  }
  return 1;
}

GUEST_BODY(SpawnModelKind5AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 13493, 13505, s)) return 0;
  kind5_debris(ctx, s.obj, 15, 600, 700);
  return 1;
}

GUEST_BODY(SpawnModelsKind3AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t delay) {
  Site s;
  if (!find_site(ctx, x, y, 13579, 13591, s)) return 0;
  const uint32_t unit = find_unit(ctx, s.cell, 13603);
  if (unit == 0) return 0;
  // The name is read from the unit's type record, so the model depends on which unit stands in the
  // cell. That is why a cell without a unit returns 0 here.
  EffectSpec e = model_at(s.obj, unit_type_of(ctx, unit) + kTypeModelName, 3, 10);
  e.vz = 800;
  e.delay = delay;
  spawn(ctx, e);
  return 1;
}

// Spawns a single particle with a random size and sideways speed. The kind 17 and 43 spawner also
// diverts here, depending on the option word and the unit's owner.
GUEST_BODY(SpawnParticlesKind59AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 13727, 13739, s)) return 0;
  EffectSpec e{.x = s.obj.x, .y = s.obj.y, .z = s.obj.z, .col = 1, .kind = 59, .life = 20};
  e.size = static_cast<uint32_t>(rand_int(ctx, 5, 20));
  e.vy = rand_int(ctx, -1000, 2000);
  e.vx = rand_int(ctx, -1000, 2000);
  spawn(ctx, e);
  return 1;
}

GUEST_BODY(SpawnModelsKind5AroundCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Site s;
  if (!find_site(ctx, x, y, 13815, 13827, s)) return 0;
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kSmallBuffer);
  for (int pass = 0; pass < 10; ++pass) {
    EffectSpec e = model_at(s.obj, buffer, 5, 100);
    e.vx = rand_int(ctx, -500, 1000);
    e.vy = rand_int(ctx, -500, 1000);
    e.vz = rand_int(ctx, 500, 500);
    random_orientation(ctx, e);
    // Even and odd passes alternate, giving five models of each name. The shared buffer must be
    // refilled before each spawn.
    copy_name(ctx, buffer, kSmallBuffer, pass % 2 == 0 ? kModel5Even : kModel5Odd);
    spawn(ctx, e);
  }
  return 1;
}

GUEST_BODY(SpawnParticlesKind50AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t) {
  Site s;
  if (!find_site(ctx, x, y, 13909, 13921, s)) return 0;
  // Nine layers of three give 27 particles, and the layer index becomes the delay, so the column
  // builds from the bottom up.
  particle_layers(ctx, s.obj, 9, false);
  return 1;
}

GUEST_BODY(SpawnParticlesKind75AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t) {
  Site s;
  if (!find_site(ctx, x, y, 14018, 14030, s)) return 0;
  const int32_t z = wrap_add(s.obj.z, 1600);
  // The three particles share one point 1600 above the object and differ in speed: the fastest is
  // also the largest and longest lived.
  for (auto [life, size, vz] : {std::tuple{10u, 30u, 640}, {6u, 25u, 480}, {5u, 20u, 320}})
    spawn(ctx, {.x = s.obj.x, .y = s.obj.y, .z = z, .kind = 75, .life = life, .vz = vz, .size = size});
  return 1;
}

GUEST_BODY(SpawnParticlesKind10And50AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t) {
  Site s;
  if (!find_site(ctx, x, y, 14229, 14241, s)) return 0;
  // k takes 0, 2 and 4 and plays the part of r in particle_layers: 480 * k spaces the layers 960
  // apart, and k is added to the size. Here col changes at the last layer.
  for (int32_t k = 0; k <= 4; k += 2) {
    EffectSpec e{.col = k == 4 ? 2 : 0, .kind = 50, .life = 8};
    e.x = wrap_add(s.obj.x, rand_int(ctx, -1600, 3200));
    e.y = wrap_add(s.obj.y, rand_int(ctx, -1600, 3200));
    e.z = wrap_add(wrap_add(s.obj.z, 480 * k), rand_int(ctx, 0, 1600));
    e.size = static_cast<uint32_t>(crt_ftol(ctx, draw(ctx, 5, 15) + k));
    spawn(ctx, e);
    // These depend on neither k nor the layer's height, so the three batches of eight fill the
    // same space over the object, with delays 2 to 9 each time.
    for (uint32_t j = 0; j < 8; ++j) {
      EffectSpec p{.col = 4, .kind = 10, .life = 12, .vz = 800, .size = 10, .delay = j + 2};
      p.x = wrap_add(s.obj.x, rand_int(ctx, -800, 1600));
      p.y = wrap_add(s.obj.y, rand_int(ctx, -800, 1600));
      p.z = wrap_add(wrap_add(s.obj.z, 320), rand_int(ctx, 0, 800));
      spawn(ctx, p);
    }
  }
  return 1;
}

GUEST_BODY(SpawnParticleRowKind50AtCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t, uint32_t layer_mode) {
  Site s;
  if (!find_site(ctx, x, y, 14358, 14370, s)) return 0;
  // Only the low byte counts, so 256 selects mode 0. Modes above 1 spawn nothing but still return
  // 1.
  const uint8_t mode = static_cast<uint8_t>(layer_mode);
  if (mode > 1) return 1;
  // Mode 1 has three layers, so r ends at 4 and the row stays 0; only the nine layers of mode 0
  // reach row 4.
  particle_layers(ctx, s.obj, mode == 0 ? 9 : 3, true);
  return 1;
}

}  // namespace game::exe
