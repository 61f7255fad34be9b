// Behaviours of the effect update, second group: ballistic records with
// spins, smoke trails, fountains, model swaps and end-of-life bursts.
#include "exe/display/display.h"
#include "exe/effects/effect_behaviours.h"
#include "exe/engine_binding/engine_binding.h"

namespace game::exe::effects {

namespace {

constexpr int32_t kFullTurn = 4096;
// Addresses of model names in the game's image, looked up through swap_model when the swap is due.
constexpr uint32_t kSwapModelAtLife5 = 0x4c2210u;
constexpr uint32_t kSwapModelAtLife3 = 0x4c2204u;
constexpr uint32_t kRisingSwapModel = 0x4c21f8u;
constexpr int32_t kFrameBufferDisplay = 3;

// Moves by a quarter of the velocity without changing it. Each part is truncated toward zero, so a
// speed of 7 adds 1, -7 adds -1, and speeds below 4 either way don't move the record.
void quarter_move(GuestContext& ctx, uint32_t r) {
  const Point v = velocity(ctx, r);
  add_field(ctx, r, kEffectX, v.x / 4);
  add_field(ctx, r, kEffectY, v.y / 4);
  add_field(ctx, r, kEffectZ, v.z / 4);
}

// Draws in the order Col, Row, Ang; another order would give each angle a different number from
// the generator.
void random_angles(GuestContext& ctx, uint32_t r, int32_t span) {
  set_word(ctx, r, kEffectCol, rand_int(ctx, 0, span));
  set_word(ctx, r, kEffectRow, rand_int(ctx, 0, span));
  set_word(ctx, r, kEffectAng, rand_int(ctx, 0, span));
}

// A model swap: the named model's handle, when the engine knows it.
void swap_model(GuestContext& ctx, uint32_t r, uint32_t name) {
  const int32_t handle = FindEngineResource(ctx, name);
  // An unknown name answers -1. The record then keeps its old handle rather than storing one that
  // names no model.
  if (handle != -1) set_field(ctx, r, kEffectHandle, handle);
}

// A smoke particle of life 8 at the record.
void smoke_at(GuestContext& ctx, uint32_t r, uint32_t column) {
  // The size comes from a base of 5 over a span of 15, so it lies between 5 and 20.
  const uint32_t s = static_cast<uint32_t>(rand_int(ctx, 5, 15));
  const Point p = position(ctx, r);
  SpawnParticleKind50AtPoint(ctx, p.x, p.y, p.z, column, s, 8);
}

void burst72_at(GuestContext& ctx, uint32_t r) {
  const Point p = position(ctx, r);
  SpawnModelsKind72AtPoint(ctx, p.x, p.y, p.z, 20);
}

int32_t quarter_drift_clear_signal(GuestContext& ctx, int32_t, uint32_t r) {
  quarter_move(ctx, r);
  row_from_life(ctx, r);
  // The hit signal is a single word for all records, so this also clears one that another record
  // raised earlier.
  set_hit_signal(ctx, 0);
  return 1;
}

int32_t quarter_drift_grow(GuestContext& ctx, int32_t, uint32_t r) {
  quarter_move(ctx, r);
  // Differs from quarter_drift_clear_signal in using the fast row, growing, and leaving the signal
  // to the end of life.
  row_from_life_fast(ctx, r);
  grow(ctx, r);
  return signal_at_life_end(ctx, r);
}

int32_t drift_turn102(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  // The turn goes into the row word; 102 per update makes a full turn in about 40 updates.
  add_word(ctx, r, kEffectRow, 102);
  return signal_at_life_end(ctx, r);
}

int32_t ballistic_spray(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 80);
  // Cycles the row through 0 to 8, nine rows in all. Testing for 8 or more also brings back a row
  // that started beyond the range.
  if (word(ctx, r, kEffectRow) >= 8)
    set_word(ctx, r, kEffectRow, 0);
  else
    add_word(ctx, r, kEffectRow, 1);
  const Point p = position(ctx, r);
  SpawnParticlesKind23AtPoint(ctx, p.x, p.y, p.z, 10, 16);
  return signal_at_life_end(ctx, r);
}

int32_t smoke_trail_scattered(GuestContext& ctx, int32_t, uint32_t r) {
  const uint32_t s = static_cast<uint32_t>(rand_int(ctx, 5, 10));
  // Offsets are truncated before they are added, up to 20 either way. smoke_trail_parity_spin
  // truncates the sum instead, so the two round differently.
  const int32_t oz = rand_int(ctx, -20, 40);
  const int32_t oy = rand_int(ctx, -20, 40);
  const int32_t ox = rand_int(ctx, -20, 40);
  const Point p = position(ctx, r);
  // The smoke is placed before the move, so it stays behind at the point the record is leaving.
  SpawnParticleKind50AtPoint(ctx, wrap_add(p.x, ox), wrap_add(p.y, oy), wrap_add(p.z, oz), 0, s, 8);
  move(ctx, r);
  spin(ctx, r, 100, 100, 100);
  // Gravity changes the speed after the move and is felt from the next update on.
  gravity(ctx, r, 40);
  return signal_at_life_end(ctx, r);
}

int32_t ballistic50(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 50);
  return 1;
}

int32_t ballistic50_row_by_life(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 50);
  row_from_life(ctx, r);
  return 1;
}

int32_t smoke_trail_spinning(GuestContext& ctx, int32_t, uint32_t r) {
  const Point p = position(ctx, r);
  // Same trail as smoke_trail_scattered but with fixed size and no offset, so it takes nothing
  // from the random sequence here.
  SpawnParticleKind50AtPoint(ctx, p.x, p.y, p.z, 4, 10, 8);
  move(ctx, r);
  spin(ctx, r, 100, 200, 300);
  gravity(ctx, r, 40);
  return signal_at_life_end(ctx, r);
}

int32_t ballistic40(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 40);
  return 1;
}

int32_t ballistic10_random_angles(GuestContext& ctx, int32_t, uint32_t r) {
  // The pose is drawn afresh on each update, so the record flickers between angles instead of
  // turning steadily.
  random_angles(ctx, r, kFullTurn);
  ballistic(ctx, r, 10);
  return 1;
}

int32_t ballistic_random_row_size(GuestContext& ctx, int32_t, uint32_t r) {
  set_word(ctx, r, kEffectRow, rand_int(ctx, 0, 7));
  set_size(ctx, r, rand_int(ctx, 6, 12));
  ballistic(ctx, r, 100);
  return 1;
}

int32_t ballistic100_spin128(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 100);
  spin(ctx, r, 128, 102, 128);
  return 1;
}

int32_t ballistic100_random_angles(GuestContext& ctx, int32_t, uint32_t r) {
  random_angles(ctx, r, kFullTurn);
  ballistic(ctx, r, 100);
  return 1;
}

int32_t ballistic100_spin140(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 100);
  spin(ctx, r, 140, 140, 140);
  return 1;
}

int32_t smoke_trail_parity_spin(GuestContext& ctx, int32_t index, uint32_t r) {
  // Odd indices turn by 40 and even ones by -60 on all three axes, so neighbours tumble in
  // opposite directions and at different rates.
  const int32_t turn = (index & 1) != 0 ? 40 : -60;
  spin(ctx, r, turn, turn, turn);
  move(ctx, r);
  const uint32_t s = static_cast<uint32_t>(rand_int(ctx, 2, 5));
  // Read after the move, so this trail starts at the record's new position.
  const Point p = position(ctx, r);
  const int32_t z = crt_ftol(ctx, p.z + draw(ctx, -50, 100));
  const int32_t y = crt_ftol(ctx, p.y + draw(ctx, -50, 100));
  const int32_t x = crt_ftol(ctx, p.x + draw(ctx, -50, 100));
  SpawnParticleKind50AtPoint(ctx, x, y, z, 7, s, 7);
  gravity(ctx, r, 100);
  return 1;
}

int32_t ballistic_burst_before_end(GuestContext& ctx, int32_t, uint32_t r) {
  spin(ctx, r, 50, 50, 300);
  ballistic(ctx, r, 80);
  // Bursts at life 1, before the life reaches 0.
  if (life(ctx, r) == 1) {
    const Point p = position(ctx, r);
    SpawnModelsKind39AtPoint(ctx, p.x, p.y, p.z);
  }
  return 1;
}

int32_t rising_fountain(GuestContext& ctx, int32_t, uint32_t r) {
  add_field(ctx, r, kEffectZ, 600);
  // Only stores a new z speed; the climb itself is the fixed 600 above.
  set_field(ctx, r, kEffectVz, rand_int(ctx, 5, 15));
  const Point p = position(ctx, r);
  // Spawns one kind-60 drop at the record with a sideways speed of up to the given value either
  // way and no z speed. Size, y and x are drawn in that order.
  const auto fountain_drop = [&](int32_t speed, int32_t size_base, int32_t size_span) {
    EffectSpec e{.x = p.x, .y = p.y, .z = p.z, .col = 1, .kind = 60, .life = 8};
    e.size = static_cast<uint32_t>(rand_int(ctx, size_base, size_span));
    e.vy = rand_int(ctx, -speed, 2 * speed);
    e.vx = rand_int(ctx, -speed, 2 * speed);
    spawn(ctx, e);
  };
  // In this display mode an extra drop, ten times slower, is spawned first. It takes three more
  // draws, so the random sequence differs between display modes.
  if (GetDisplayMode(ctx) == kFrameBufferDisplay) fountain_drop(100, 5, 10);
  fountain_drop(1000, 5, 20);
  return 1;
}

int32_t ballistic_model_swap(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 50);
  // Each swap tests one exact life, so it happens once; the first model stays in place until life
  // 3, unless the second name isn't found.
  if (life(ctx, r) == 5) swap_model(ctx, r, kSwapModelAtLife5);
  if (life(ctx, r) == 3) swap_model(ctx, r, kSwapModelAtLife3);
  return 1;
}

int32_t ballistic10(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 10);
  return 1;
}

int32_t rising_model_swap(GuestContext& ctx, int32_t, uint32_t r) {
  add_field(ctx, r, kEffectZ, 100);
  if (life(ctx, r) == 2) swap_model(ctx, r, kRisingSwapModel);
  return 1;
}

int32_t ballistic90_spin100(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 90);
  spin(ctx, r, 100, 100, 100);
  return 1;
}

int32_t jitter(GuestContext& ctx, int32_t, uint32_t r) {
  // Shifts the position itself by up to 100 on each axis, without using the velocity, so the
  // record wanders randomly from wherever the last update left it.
  add_field(ctx, r, kEffectX, rand_int(ctx, -100, 200));
  add_field(ctx, r, kEffectY, rand_int(ctx, -100, 200));
  add_field(ctx, r, kEffectZ, rand_int(ctx, -100, 200));
  set_word(ctx, r, kEffectCol, rand_int(ctx, 0, kFullTurn - 1));
  set_word(ctx, r, kEffectRow, rand_int(ctx, 0, kFullTurn - 1));
  return random_spin(ctx, r, kFullTurn - 1);
}

int32_t drift_flicker(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  set_size(ctx, r, rand_int(ctx, 1, 10));
  if (life(ctx, r) == 0) {
    set_hit_signal(ctx, 1);
    // The smoke is spawned after the move, at the place where the record ends.
    smoke_at(ctx, r, 6);
  }
  return 1;
}

// The block at 0x4206ac: the burst of kind-72 models at the record.
int32_t burst72_end(GuestContext& ctx, int32_t, uint32_t r) {
  // Makes no life test of its own. Reached through drift_burst_at_end it runs once life is 0;
  // entered directly it bursts on every call.
  burst72_at(ctx, r);
  return 1;
}

int32_t drift_burst_at_end(GuestContext& ctx, int32_t index, uint32_t r) {
  move(ctx, r);
  if (life(ctx, r) != 0) return 1;
  smoke_at(ctx, r, 1);
  // The index is passed on only to fit the common signature; the burst doesn't use it.
  return burst72_end(ctx, index, r);
}

int32_t drift_burst_if_size10(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  // Only a record whose size is exactly 10 at life 0 bursts; others end quietly.
  if (life(ctx, r) == 0 && size(ctx, r) == 10) burst72_at(ctx, r);
  return 1;
}

int32_t drift_signal_at_end(GuestContext& ctx, int32_t, uint32_t r) {
  move(ctx, r);
  if (life(ctx, r) == 0) {
    set_hit_signal(ctx, 1);
    smoke_at(ctx, r, 1);
  }
  return 1;
}

int32_t ballistic100_spin10(GuestContext& ctx, int32_t, uint32_t r) {
  ballistic(ctx, r, 100);
  spin(ctx, r, 10, 10, 10);
  return 1;
}

}  // namespace

// Same contract as first_group_behaviour: nullptr for an address that isn't listed. Two addresses,
// 0x41f82c and 0x420260, lead to ballistic50, so changing that function changes both.
Behaviour second_group_behaviour(uint32_t entry) {
  switch (entry) {
    case 0x41f60a: return quarter_drift_clear_signal;
    case 0x41f66b: return quarter_drift_grow;
    case 0x41f6c4: return drift_turn102;
    case 0x41f6ec: return ballistic_spray;
    case 0x41f75d: return smoke_trail_scattered;
    case 0x41f82c: return ballistic50;
    case 0x41f870: return ballistic50_row_by_life;
    case 0x41f8b6: return smoke_trail_spinning;
    case 0x41fd7f: return ballistic40;
    case 0x41fdb0: return ballistic10_random_angles;
    case 0x41fe29: return ballistic_random_row_size;
    case 0x41fe6c: return ballistic100_spin128;
    case 0x41feaf: return ballistic100_random_angles;
    case 0x41ff28: return ballistic100_spin140;
    case 0x41ff6a: return smoke_trail_parity_spin;
    case 0x42004d: return ballistic_burst_before_end;
    case 0x4200c7: return rising_fountain;
    case 0x4201c3: return ballistic_model_swap;
    case 0x42022f: return ballistic10;
    case 0x420260: return ballistic50;
    case 0x420291: return rising_model_swap;
    case 0x4202c8: return ballistic90_spin100;
    case 0x4204f4: return jitter;
    case 0x42059a: return drift_flicker;
    case 0x420634: return drift_burst_at_end;
    case 0x4206ac: return burst72_end;
    case 0x4206d1: return drift_burst_if_size10;
    case 0x420734: return drift_signal_at_end;
    case 0x4207b6: return ballistic100_spin10;
    default: return nullptr;
  }
}

}  // namespace game::exe::effects
