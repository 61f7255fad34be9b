// Behaviours of the effect update, first group: drifting, falling and
// spinning records, orbits and spirals, and the follow-ups they start.
#include "exe/effects/effect_behaviours.h"
#include "exe/effects/effect_helpers.h"

namespace game::exe::effects {

namespace {

// Angles count 4096 steps to a full turn, so 1024 is a quarter turn.
constexpr int32_t kFullTurn = 4096;

// The record turns into a kind-7 effect with a new life and velocity.
void convert_to_kind7(GuestContext& ctx, uint32_t r) {
  // Rewrites the record in place: its position and size stay, while speed, life and kind change.
  // The draws start from 0 for x and y and from 200 for z, so no speed comes out negative. The
  // life of 6 replaces the 0 at which both callers get here, so the record goes on as kind 7
  // instead of ending.
  set_hit_signal(ctx, 1);
  set_field(ctx, r, kEffectVx, rand_int(ctx, 0, 400));
  set_field(ctx, r, kEffectVy, rand_int(ctx, 0, 400));
  set_field(ctx, r, kEffectVz, rand_int(ctx, 200, 400));
  ctx.write8(r + kEffectLife, 6);
  ctx.write8(r + kEffectKind, 7);
}

// A point scattered by up to 1000 around the record, the offsets added to
// the coordinates before truncation, drawn z, y, x.
Point scattered(GuestContext& ctx, uint32_t r) {
  const Point p = position(ctx, r);
  Point s;
  // Each draw advances the generator, so swapping these three lines would hand each axis another
  // number. Truncating the sum also differs from truncating the draw: at 100 with a draw of -0.5
  // the sum 99.5 gives 99, while a truncated draw would leave 100.
  s.z = crt_ftol(ctx, p.z + draw(ctx, -1000, 2000));
  s.y = crt_ftol(ctx, p.y + draw(ctx, -1000, 2000));
  s.x = crt_ftol(ctx, p.x + draw(ctx, -1000, 2000));
  return s;
}

// Points the record along the line between two points. Elevation goes to the Col word and heading
// to the Ang word; the Row word keeps its value.
void set_angles_from(GuestContext& ctx, uint32_t r, Point from, Point to) {
  const Angles a = direction_angles(ctx, from, to);
  set_word(ctx, r, kEffectCol, a.elevation);
  set_word(ctx, r, kEffectAng, a.heading);
}

// Turns the record at a rate inverse to its x speed: at 128 the angle grows by 4 per update, at
// 256 by 2, and a negative speed turns it the other way.
int32_t spin_512_by_vx(GuestContext& ctx, int32_t, uint32_t r) {
  // A record spawned without an x speed doesn't turn: the game's divide by
  // zero would fault and end the run in the middle of a frame.
  const int32_t vx = field(ctx, r, kEffectVx);
  if (vx != 0) add_word(ctx, r, kEffectAng, div(512, vx));
  return 1;
}

int32_t flicker_word44(GuestContext& ctx, int32_t, uint32_t r) {
  // The draw from 0 over a span of 100 is compared with 50, so both values are about equally
  // likely. It is drawn anew on every update, which makes the flicker.
  set_word(ctx, r, kEffectAux44, rand_int(ctx, 0, 100) < 50 ? 1024 : 4096);
  set_word(ctx, r, kEffectAux42, word(ctx, r, kEffectCol));
  set_word(ctx, r, kEffectAux46, word(ctx, r, kEffectAng));
  return 1;
}

int32_t fall_640_scatter(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  // The strong pull of 640 holds down to life 11. From life 10 on it is 32, so the scatter drawn
  // just below isn't followed by the same steep fall.
  gravity(ctx, r, life(ctx, r) > 10 ? 640 : 32);
  // Tests one exact life, so the sideways speed is drawn once and then kept. The z speed isn't
  // touched and carries on from the fall.
  if (life(ctx, r) == 10) {
    set_field(ctx, r, kEffectVx, rand_int(ctx, -160, 320));
    set_field(ctx, r, kEffectVy, rand_int(ctx, -160, 320));
  }
  return 1;
}

int32_t wind_drift_spawn25(GuestContext& ctx, int32_t, uint32_t r) {
  add_word(ctx, r, kEffectRow, 3);
  move(ctx, r);
  // The speed rises after the move, so the extra 50 first shows in the next update's position.
  add_field(ctx, r, kEffectVx, 50);
  add_field(ctx, r, kEffectVy, 50);
  const Point p = position(ctx, r);
  // Publishes the position after the move as three consecutive dwords, x, y and z. There is one
  // such place for all records, so the last one updated wins.
  ctx.write32(kLastWindDrift, static_cast<uint32_t>(p.x));
  ctx.write32(kLastWindDrift + 4, static_cast<uint32_t>(p.y));
  ctx.write32(kLastWindDrift + 8, static_cast<uint32_t>(p.z));
  // About one update in eight draws a 0, and the spawn is tried only then. If it fails the
  // behaviour answers 0 at once and skips the end-of-life signal.
  if (rand_int(ctx, 0, 8) == 0 && SpawnModelsKind25AtPoint(ctx, p.x, p.y, p.z) == 0) {
    log_at(ctx, 1441);
    return 0;
  }
  return signal_at_life_end(ctx, r);
}

int32_t random_words46_and52(GuestContext& ctx, int32_t, uint32_t r) {
  set_word(ctx, r, kEffectAux46, rand_int(ctx, 0, kFullTurn));
  set_word(ctx, r, kEffectAux52, rand_int(ctx, 0, kFullTurn));
  return 1;
}

int32_t random_angle(GuestContext& ctx, int32_t, uint32_t r) { return random_spin(ctx, r, kFullTurn); }

int32_t spin51(GuestContext& ctx, int32_t, uint32_t r) {
  add_word(ctx, r, kEffectAng, 51);
  return 1;
}

// The turn by the index's parity and the drop at the end of life (the block
// at 0x41e74b, after the move).
int32_t parity_spin_drop39_turn(GuestContext& ctx, int32_t index, uint32_t r) {
  // Neighbouring records turn opposite ways: index 7 gains 85 per update and index 8 loses 85. A
  // full turn takes about 48 updates.
  add_word(ctx, r, kEffectAng, (index & 1) != 0 ? 85 : -85);
  if (life(ctx, r) == 0) {
    set_hit_signal(ctx, 1);
    const Point p = position(ctx, r);
    // The spawn point lies 12800 below the record; the wrapping subtraction keeps the result
    // defined even for a z near the lower end of the range.
    SpawnModelsKind39AtPoint(ctx, p.x, p.y, wrap_sub(p.z, 12800));
  }
  return 1;
}

// Same block entered one step earlier: it moves the record first, then falls into the turn. Both
// entries are in the table below, so a change to the shared part affects both.
int32_t parity_spin_drop39(GuestContext& ctx, int32_t index, uint32_t r) {
  move(ctx, r);
  return parity_spin_drop39_turn(ctx, index, r);
}

int32_t tumble_to_kind7(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  // The three angles are replaced, not advanced, so the pose of one update has no relation to the
  // last.
  set_word(ctx, r, kEffectCol, rand_int(ctx, 0, kFullTurn));
  set_word(ctx, r, kEffectRow, rand_int(ctx, 0, kFullTurn));
  set_word(ctx, r, kEffectAng, rand_int(ctx, 0, kFullTurn));
  if (life(ctx, r) == 0) convert_to_kind7(ctx, r);
  return 1;
}

int32_t puff_to_kind7(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  row_from_life(ctx, r);
  // The row that row_from_life picks is capped at 4; smaller rows stand. The cap has to follow
  // that call, which writes the same word.
  if (word(ctx, r, kEffectRow) > 4) set_word(ctx, r, kEffectRow, 4);
  grow(ctx, r);
  if (life(ctx, r) == 0) convert_to_kind7(ctx, r);
  return 1;
}

int32_t sinking_sparks(GuestContext& ctx, int32_t, uint32_t r) {
  // The row is the remaining life itself, so it steps down as the life runs out. The fall of 160
  // below is written straight to z and doesn't depend on the z speed.
  set_word(ctx, r, kEffectRow, life(ctx, r));
  add_field(ctx, r, kEffectZ, -160);
  // Compares the untruncated draw with a double from the game's data. The three draws of the
  // scattered point are made only when this test passes, so its outcome shifts the random sequence
  // that follows.
  if (draw(ctx, 0, 10) > ctx.read_f64(kModelDrawThreshold)) {
    const Point s = scattered(ctx, r);
    if (SpawnModelsKind23AtPoint(ctx, s.x, s.y, s.z, 1, 10) == 0) log_at(ctx, 1640);
  }
  if (life(ctx, r) == 0) {
    const Point p = position(ctx, r);
    // The follow-up names no model and no class, so it takes the defaults of EffectSpec: the empty
    // text and the particle class.
    spawn(ctx, {.x = p.x, .y = p.y, .z = p.z, .col = 4, .kind = 10, .life = 10, .vz = 800, .size = 20});
  }
  return 1;
}

int32_t drift_grow(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  grow(ctx, r);
  return 1;
}

int32_t spin50(GuestContext& ctx, int32_t, uint32_t r) {
  add_word(ctx, r, kEffectAng, 50);
  return 1;
}

int32_t ballistic320_row_by_life(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 320);
  row_from_life(ctx, r);
  return signal_at_life_end(ctx, r);
}

int32_t splitting_fragment(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 32);
  add_word(ctx, r, kEffectRow, 1);
  // Until its life is over the record only flies and advances its row; everything below happens
  // once, at the end.
  if (life(ctx, r) != 0) return 1;
  const Point p = position(ctx, r);
  const uint8_t s = size(ctx, r);
  // Small fragments end in a burst instead of splitting. The cut-off is what stops the shrinking
  // chain: 2 / 3 is 0 in integers, so a fragment of size 2 would hand on size 2 again without end.
  if (s <= 2) {
    if (SpawnModelsKind23AtPoint(ctx, p.x, p.y, p.z, 5, 5) == 0) log_at(ctx, 1798);
    return 1;
  }
  for (int n = 0; n < 4; ++n) {
    // Each of the four children gets the parent's size less a third, rounded in its favour: 9
    // gives 6, 6 gives 4, 4 gives 3 and 3 gives 2.
    EffectSpec e{.x = p.x, .y = p.y, .z = p.z, .kind = 75, .size = static_cast<uint32_t>(s - s / 3)};
    // Children inherit the parent's z speed with up to 160 either way, while their x and y speeds
    // are drawn without regard to the parent. The order z, y, x, life fixes which draw each one
    // gets.
    e.vz = crt_ftol(ctx, field(ctx, r, kEffectVz) + draw(ctx, -160, 320));
    e.vy = rand_int(ctx, -320, 640);
    e.vx = rand_int(ctx, -320, 640);
    e.life = static_cast<uint32_t>(rand_int(ctx, 3, 10));
    spawn(ctx, e);
  }
  return 1;
}

int32_t double_speed_spark(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  set_word(ctx, r, kEffectRow, rand_int(ctx, 0, 7));
  set_size(ctx, r, rand_int(ctx, 5, 15));
  // Above life 4 the record moves twice per update. From 4 down it adds half a step sideways and
  // takes back a third of the z step: a speed of 100 in x and 300 in z then covers 150 and 200.
  if (life(ctx, r) <= 4) {
    const Point v = velocity(ctx, r);
    add_field(ctx, r, kEffectX, v.x / 2);
    add_field(ctx, r, kEffectY, v.y / 2);
    set_word(ctx, r, kEffectCol, 2);
    add_field(ctx, r, kEffectZ, -(v.z / 3));
  } else {
    move(ctx, r);
  }
  return 1;
}

// Runs in phases chosen by life: at 40 or more only the size flickers, from 39 to 11 the record
// closes in on a point, and from 10 down it flies apart. The velocity fields change meaning
// between the last two phases.
int32_t gather_and_burst(GuestContext& ctx, int32_t, uint32_t r) {
  set_size(ctx, r, rand_int(ctx, 3, 10));
  const uint8_t l = life(ctx, r);
  if (l >= 40) return 1;
  // Life 10 must replace the gathering point with real speeds before the next block uses the
  // fields, otherwise world coordinates would be applied as a step. The new speeds take effect in
  // this same update.
  if (l == 10) {
    set_field(ctx, r, kEffectVx, rand_int(ctx, -1600, 3200));
    set_field(ctx, r, kEffectVy, rand_int(ctx, -1600, 3200));
    set_field(ctx, r, kEffectVz, rand_int(ctx, -1600, 3200));
  }
  if (l <= 10) {
    const Point v = velocity(ctx, r);
    // Steps against the stored velocity. Subtracting from 0 with wrapping stays defined for -2^31,
    // which plain negation doesn't.
    add_field(ctx, r, kEffectX, wrap_sub(0, v.x));
    add_field(ctx, r, kEffectY, wrap_sub(0, v.y));
    add_field(ctx, r, kEffectZ, wrap_sub(0, v.z));
    set_word(ctx, r, kEffectRow, 0);
    return 1;
  }
  // Life 11 to 39: the velocity fields hold the point the record gathers to.
  const Point p = position(ctx, r);
  const Point t = velocity(ctx, r);
  const int32_t dx = wrap_sub(p.x, t.x), dy = wrap_sub(p.y, t.y), dz = wrap_sub(p.z, t.z);
  // magnitudes in 64 bits: -2^31 has none in 32 and would pass as near
  const auto magnitude = [](int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; };
  // One close axis is enough to stop the approach: differences of 30, 4000 and 4000 leave the
  // position alone and only flicker the size. The z test also accepts exactly 50, the other two
  // don't.
  if (magnitude(dx) < 50 || magnitude(dy) < 50 || magnitude(dz) <= 50) {
    set_word(ctx, r, kEffectRow, 0);
    set_size(ctx, r, rand_int(ctx, 3, 10));
  } else {
    set_word(ctx, r, kEffectRow, 3);
    set_size(ctx, r, 5);
    // Covers a quarter of the remaining distance per update, so the approach slows down: a
    // difference of 4000 becomes 3000, then 2250.
    add_field(ctx, r, kEffectX, -(dx / 4));
    add_field(ctx, r, kEffectY, -(dy / 4));
    add_field(ctx, r, kEffectZ, -(dz / 4));
  }
  return 1;
}

int32_t spiral_in(GuestContext& ctx, int32_t, uint32_t r) {
  // The x and y velocity fields hold the centre here, not a speed, so this record must not go
  // through move.
  const int32_t cx = field(ctx, r, kEffectVx), cy = field(ctx, r, kEffectVy);
  int32_t dx = wrap_sub(cx, field(ctx, r, kEffectX));
  int32_t dy = wrap_sub(cy, field(ctx, r, kEffectY));
  const uint8_t l = life(ctx, r);
  // Shrinks the offset by a tenth per update, 1000 to 900 to 810, until life 3; from then on the
  // radius is held.
  if (l > 3) {
    dx -= dx / 10;
    dy -= dy / 10;
  }
  if (l == 1) ctx.write32(r + kEffectInUse, 0);  // frees itself; the rest still runs
  // The z velocity field only selects the turning pattern. At 0 the turn slows with life, 600 at
  // life 30 and 100 at life 5. Otherwise it reverses at life 22: 80 at life 30, 0 at 22 and -120
  // at 10.
  const int32_t turn = field(ctx, r, kEffectVz) == 0 ? 20 * l : 10 * (l - 22);
  const Point o = turn_about_z(ctx, {dx, dy, 0}, static_cast<int16_t>(turn));
  // The offset runs from the record to the centre and is added to the centre, so before the turn
  // is counted the record lands on the opposite side. orbit102 subtracts it and stays on its own
  // side.
  set_field(ctx, r, kEffectX, wrap_add(cx, o.x));
  set_field(ctx, r, kEffectY, wrap_add(cy, o.y));
  set_angles_from(ctx, r, {cx, cy, 0}, {field(ctx, r, kEffectX), field(ctx, r, kEffectY), 0});
  return 1;
}

int32_t rising_puff(GuestContext& ctx, int32_t, uint32_t r) {
  add_field(ctx, r, kEffectZ, 400);
  set_word(ctx, r, kEffectRow, rand_int(ctx, 0, 7));
  const uint8_t l = life(ctx, r);
  // The size follows the life but is capped at 20: life 35 gives 20, life 12 gives 12, and the
  // puff shrinks to 0 at its end.
  set_size(ctx, r, l <= 20 ? l : 20);
  if (l == 0) {
    const Point s = scattered(ctx, r);
    if (SpawnModelsKind23AtPoint(ctx, s.x, s.y, s.z, 1, 10) == 0) log_at(ctx, 2063);
  }
  return 1;
}

int32_t orbit102(GuestContext& ctx, int32_t, uint32_t r) {
  // As in spiral_in, the velocity fields hold the centre. The offset isn't shrunk, so the radius
  // stays the same but for integer rounding, and a turn of 102 closes the circle in about 40
  // updates.
  const int32_t cx = field(ctx, r, kEffectVx), cy = field(ctx, r, kEffectVy);
  const Point o =
      turn_about_z(ctx, {wrap_sub(cx, field(ctx, r, kEffectX)), wrap_sub(cy, field(ctx, r, kEffectY)), 0}, 102);
  set_field(ctx, r, kEffectX, wrap_sub(cx, o.x));
  set_field(ctx, r, kEffectY, wrap_sub(cy, o.y));
  // Both points get z 0, so the direction from the centre to the new position is taken in the flat
  // plane.
  set_angles_from(ctx, r, {cx, cy, 0}, {field(ctx, r, kEffectX), field(ctx, r, kEffectY), 0});
  return 1;
}

int32_t rising400(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  // Raised after the move: a record starting at rest stays put for one update, then rises by 400,
  // then by 800.
  add_field(ctx, r, kEffectVz, 400);
  return 1;
}

int32_t row_by_life(GuestContext& ctx, int32_t, uint32_t r) {
  row_from_life(ctx, r);
  return 1;
}

int32_t row_by_life_fast(GuestContext& ctx, int32_t, uint32_t r) {
  row_from_life_fast(ctx, r);
  return 1;
}

int32_t drag_third_row_by_life_fast(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  // The move above used the speed before this braking, so the drag shows from the next update on.
  drag(ctx, r, kEffectVx, 3);
  drag(ctx, r, kEffectVy, 3);
  drag(ctx, r, kEffectVz, 3);
  row_from_life_fast(ctx, r);
  return 1;
}

int32_t drift_late_row(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  // Until life 8 the record keeps the row it already has.
  if (life(ctx, r) < 9) row_from_life(ctx, r);
  return 1;
}

int32_t drift_grow_late_row(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  if (life(ctx, r) < 9) row_from_life(ctx, r);
  grow(ctx, r);
  return 1;
}

int32_t random_turn_row(GuestContext& ctx, int32_t, uint32_t r) {
  // Adds a random amount to the row word rather than setting it.
  add_word(ctx, r, kEffectRow, rand_int(ctx, 0, kFullTurn));
  return signal_at_life_end(ctx, r);
}

int32_t glide_drag20(GuestContext& ctx, int32_t, uint32_t r) {
  glide(ctx, r);
  // Only the horizontal speeds are braked; the z speed stays as it was.
  drag(ctx, r, kEffectVx, 20);
  drag(ctx, r, kEffectVy, 20);
  return 1;
}

int32_t ballistic60_burst23(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 60);
  row_from_life(ctx, r);
  if (life(ctx, r) == 0) {
    const Point p = position(ctx, r);
    if (SpawnModelsKind23AtPoint(ctx, p.x, p.y, p.z, 10, 10) == 0) log_at(ctx, 2308);
  }
  return 1;
}

int32_t sinking_trail16(GuestContext& ctx, int32_t, uint32_t r) {
  glide(ctx, r);
  add_field(ctx, r, kEffectZ, -160);
  const Point p = position(ctx, r);
  // One trail model is tried on every update, at the position after the fall. A failed spawn makes
  // the behaviour answer 0.
  if (SpawnModelKind16AtPoint(ctx, p.x, p.y, p.z, 5) == 0) {
    log_at(ctx, 2335);
    return 0;
  }
  return 1;
}

int32_t glide_drag7_burst40(GuestContext& ctx, int32_t, uint32_t r) {
  glide(ctx, r);
  drag(ctx, r, kEffectVx, 7);
  drag(ctx, r, kEffectVy, 7);
  row_from_life(ctx, r);
  if (life(ctx, r) == 0) {
    set_hit_signal(ctx, 1);
    const Point p = position(ctx, r);
    SpawnParticlesKind40AtPoint(ctx, p.x, p.y, p.z, 20);
  }
  return 1;
}

int32_t drag_fifth_burst16(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  drag(ctx, r, kEffectVx, 5);
  drag(ctx, r, kEffectVy, 5);
  drag(ctx, r, kEffectVz, 5);
  if (life(ctx, r) == 0) {
    const Point p = position(ctx, r);
    // Unlike ballistic60_burst23, which logs a failed burst and still answers 1, this one answers
    // 0.
    if (SpawnModelKind16WithKind20AtPoint(ctx, p.x, p.y, p.z, 1) == 0) {
      log_at(ctx, 2413);
      return 0;
    }
  }
  return 1;
}

int32_t ballistic1(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 1);
  return 1;
}

int32_t ballistic144_aimed(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 144);
  const Point p = position(ctx, r);
  const Point v = velocity(ctx, r);
  // Aims from the record to where one more step of its current velocity would take it. Reading
  // both after ballistic makes the pose match the motion of this update.
  set_angles_from(ctx, r, p, {wrap_add(p.x, v.x), wrap_add(p.y, v.y), wrap_add(p.z, v.z)});
  return 1;
}

int32_t random_size(GuestContext& ctx, int32_t, uint32_t r) {
  set_size(ctx, r, rand_int(ctx, 3, 10));
  return 1;
}

int32_t signal_burst51(GuestContext& ctx, int32_t, uint32_t r) {
  // No life test stands here: the signal and the burst, 1600 above the record, come on every
  // update that runs this behaviour.
  set_hit_signal(ctx, 1);
  const Point p = position(ctx, r);
  if (SpawnParticleAndModelKind51And34AtPoint(ctx, p.x, p.y, wrap_add(p.z, 1600), 0) == 0) {
    log_at(ctx, 2503);
    return 0;
  }
  return 1;
}

int32_t drift(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  return 1;
}

int32_t drift_then_signal(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  return signal_at_life_end(ctx, r);
}

int32_t drift_grow_row_by_life(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  row_from_life(ctx, r);
  grow(ctx, r);
  return 1;
}

int32_t drift_trail33(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  set_word(ctx, r, kEffectRow, rand_int(ctx, 1, 10));
  set_size(ctx, r, rand_int(ctx, 5, 40));
  if (life(ctx, r) == 0) set_hit_signal(ctx, 1);
  const Point p = position(ctx, r);
  // Passes the record's own x and y speeds on to the trail. A failed spawn is logged but doesn't
  // change the answer.
  if (SpawnParticlesKind33AtPoint(ctx, p.x, p.y, p.z, field(ctx, r, kEffectVx), field(ctx, r, kEffectVy)) == 0)
    log_at(ctx, 2616);
  return 1;
}

int32_t signal_then_drift(GuestContext& ctx, int32_t, uint32_t r) {
  if (life(ctx, r) == 0) set_hit_signal(ctx, 1);
  move(ctx, r);
  return 1;
}

}  // namespace

// Translates a code address of the game into the function that does its work. An address outside
// this group gives nullptr, which the caller has to check before calling.
Behaviour first_group_behaviour(uint32_t entry) {
  switch (entry) {
    case 0x41e55a: return spin_512_by_vx;
    case 0x41e574: return flicker_word44;
    case 0x41e5b4: return fall_640_scatter;
    case 0x41e631: return wind_drift_spawn25;
    case 0x41e6ce: return random_words46_and52;
    case 0x41e709: return random_angle;
    case 0x41e713: return spin51;
    case 0x41e725: return parity_spin_drop39;
    case 0x41e74b: return parity_spin_drop39_turn;
    case 0x41e792: return tumble_to_kind7;
    case 0x41e7fc: return puff_to_kind7;
    case 0x41e8ad: return sinking_sparks;
    case 0x41e971: return drift_grow;
    case 0x41e9a4: return spin50;
    case 0x41e9b6: return ballistic320_row_by_life;
    case 0x41e9f8: return splitting_fragment;
    case 0x41eb2e: return double_speed_spark;
    case 0x41ebf9: return gather_and_burst;
    case 0x41ed5a: return spiral_in;
    case 0x41ee47: return rising_puff;
    case 0x41ef0e: return orbit102;
    case 0x41efa6: return rising400;
    case 0x41efd9: return row_by_life;
    case 0x41effb: return row_by_life_fast;
    case 0x41f018: return drag_third_row_by_life_fast;
    case 0x41f08c: return drift_late_row;
    case 0x41f0ac: return drift_grow_late_row;
    case 0x41f0fb: return random_turn_row;
    case 0x41f117: return glide_drag20;
    case 0x41f166: return ballistic60_burst23;
    case 0x41f1ea: return sinking_trail16;
    case 0x41f241: return glide_drag7_burst40;
    case 0x41f2d3: return drag_fifth_burst16;
    case 0x41f37c: return ballistic1;
    case 0x41f3ab: return ballistic144_aimed;
    case 0x41f427: return random_size;
    case 0x41f448: return signal_burst51;
    case 0x41f495: return drift;
    case 0x41f4c0: return drift_then_signal;
    case 0x41f4e3: return drift_grow_row_by_life;
    case 0x41f52b: return drift_trail33;
    case 0x41f5cb: return signal_then_drift;
    default: return nullptr;
  }
}

}  // namespace game::exe::effects
