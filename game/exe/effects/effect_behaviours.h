// The behaviours of UpdateEffect, one per entry block of its kind table, and
// the small steps they share. Private to the effects folder.
#pragma once

#include <cstdint>

#include "exe/effects/effect_helpers.h"

namespace game::exe::effects {

// One behaviour: the record's index and address; UpdateEffect's result.
using Behaviour = int32_t (*)(GuestContext& ctx, int32_t index, uint32_t r);

// ---- record fields ----

inline int32_t field(GuestContext& ctx, uint32_t r, uint32_t offset) { return ctx.read_i32(r + offset); }
inline void set_field(GuestContext& ctx, uint32_t r, uint32_t offset, int32_t v) {
  ctx.write32(r + offset, static_cast<uint32_t>(v));
}
inline int16_t word(GuestContext& ctx, uint32_t r, uint32_t offset) { return ctx.read_i16(r + offset); }
inline void set_word(GuestContext& ctx, uint32_t r, uint32_t offset, int32_t v) {
  ctx.write16(r + offset, static_cast<uint16_t>(v));
}
inline void add_word(GuestContext& ctx, uint32_t r, uint32_t offset, int32_t delta) {
  set_word(ctx, r, offset, word(ctx, r, offset) + delta);
}
inline uint8_t life(GuestContext& ctx, uint32_t r) { return ctx.read8(r + kEffectLife); }
inline uint8_t size(GuestContext& ctx, uint32_t r) { return ctx.read8(r + kEffectSize); }
inline void set_size(GuestContext& ctx, uint32_t r, int32_t v) { ctx.write8(r + kEffectSize, static_cast<uint8_t>(v)); }
inline void grow(GuestContext& ctx, uint32_t r) { set_size(ctx, r, size(ctx, r) + 1); }
inline Point position(GuestContext& ctx, uint32_t r) {
  return {field(ctx, r, kEffectX), field(ctx, r, kEffectY), field(ctx, r, kEffectZ)};
}
inline Point velocity(GuestContext& ctx, uint32_t r) {
  return {field(ctx, r, kEffectVx), field(ctx, r, kEffectVy), field(ctx, r, kEffectVz)};
}
inline void add_field(GuestContext& ctx, uint32_t r, uint32_t offset, int32_t delta) {
  set_field(ctx, r, offset, wrap_add(field(ctx, r, offset), delta));
}
// Signed division truncating toward zero, without the one overflow.
inline int32_t div(int32_t a, int32_t b) {
  return b == -1 ? wrap_sub(0, a) : a / b;
}

// ---- steps ----

// x += vx, y += vy, z += vz.
inline void move(GuestContext& ctx, uint32_t r) {
  const Point v = velocity(ctx, r);
  add_field(ctx, r, kEffectX, v.x);
  add_field(ctx, r, kEffectY, v.y);
  add_field(ctx, r, kEffectZ, v.z);
}
// x += vx, y += vy only.
inline void glide(GuestContext& ctx, uint32_t r) {
  add_field(ctx, r, kEffectX, field(ctx, r, kEffectVx));
  add_field(ctx, r, kEffectY, field(ctx, r, kEffectVy));
}
inline void gravity(GuestContext& ctx, uint32_t r, int32_t g) { add_field(ctx, r, kEffectVz, -g); }
// The move, then gravity g.
inline void ballistic(GuestContext& ctx, uint32_t r, int32_t g) {
  move(ctx, r);
  gravity(ctx, r, g);
}
// v -= v / d for the named velocity fields.
inline void drag(GuestContext& ctx, uint32_t r, uint32_t offset, int32_t d) {
  const int32_t v = field(ctx, r, offset);
  set_field(ctx, r, offset, wrap_sub(v, div(v, d)));
}
inline void spin(GuestContext& ctx, uint32_t r, int32_t a, int32_t b, int32_t c) {
  add_word(ctx, r, kEffectCol, a);
  add_word(ctx, r, kEffectRow, b);
  add_word(ctx, r, kEffectAng, c);
}
// row = 7 - (life >> 1); the fast form 7 - life.
inline void row_from_life(GuestContext& ctx, uint32_t r) { set_word(ctx, r, kEffectRow, 7 - (life(ctx, r) >> 1)); }
inline void row_from_life_fast(GuestContext& ctx, uint32_t r) { set_word(ctx, r, kEffectRow, 7 - life(ctx, r)); }

// ---- shared ends ----

// EffectSignalAtLifeEnd: the hit signal at life 0; 1.
inline int32_t signal_at_life_end(GuestContext& ctx, uint32_t r) {
  if (life(ctx, r) == 0) set_hit_signal(ctx, 1);
  return 1;
}
// EffectRandomSpin: ang = R(0, span); 1.
inline int32_t random_spin(GuestContext& ctx, uint32_t r, int32_t span) {
  set_word(ctx, r, kEffectAng, rand_int(ctx, 0, span));
  return 1;
}

// The behaviour at a kind table's entry, or nullptr when the address is no
// entry of UpdateEffect.
Behaviour first_group_behaviour(uint32_t entry);
Behaviour second_group_behaviour(uint32_t entry);
Behaviour homing_behaviour(uint32_t entry);

}  // namespace game::exe::effects
