// The ambient emitters that mission scripts place: a permanent model set up
// once and bursts of ambient particles separated by random pauses.
#include "exe/display/options.h"
#include "exe/effects/effect_helpers.h"

namespace game::exe {

using namespace effects;

namespace {

// Types 0 to 6 index the model table directly, while the particle table is indexed by type less
// one and so covers types 1 to 7.
constexpr uint32_t kEmitterModelCases = 7;
constexpr uint32_t kEmitterParticleCases = 7;
constexpr uint8_t kCountdownWaiting = 255;

}  // namespace

GUEST_BODY(SetEffectEmitter)(GuestContext& ctx, uint32_t slot, uint32_t type, int32_t x, int32_t y, int32_t z,
                             uint32_t burst, uint32_t chance, int32_t facing) {
  // Only the low byte of the slot counts, so 256 addresses slot 0; the range test comes after the
  // cut.
  const uint8_t n = static_cast<uint8_t>(slot);
  if (n >= kEmitterCount) {
    log_at(ctx, 430);
    return 0;
  }
  const uint32_t e = emitter_slot(n);
  const uint8_t t = static_cast<uint8_t>(type);
  ctx.write8(e + kEmitterType, t);
  // Coordinates are stored times 16, so 100 becomes 1600. Shifting them unsigned keeps negative
  // ones right: -1 becomes -16.
  ctx.write32(e + kEmitterX, static_cast<uint32_t>(x) << 4);
  ctx.write32(e + kEmitterY, static_cast<uint32_t>(y) << 4);
  ctx.write32(e + kEmitterZ, static_cast<uint32_t>(z) << 4);
  // Starting the countdown at the full burst lets the first particles come without waiting for a
  // chance draw, unless the burst is 0 or 255.
  ctx.write8(e + kEmitterCountdown, static_cast<uint8_t>(burst));
  ctx.write8(e + kEmitterBurst, static_cast<uint8_t>(burst));
  ctx.write8(e + kEmitterChance, static_cast<uint8_t>(chance));
  ctx.write32(e + kEmitterSound, 0xffffffffu);
  ctx.write32(e + kEmitterFacing, static_cast<uint32_t>(facing));
  // Types from 7 up set up no model. The slot is already filled at this point, and it stays filled
  // even when the case below logs and answers 0.
  if (t >= kEmitterModelCases) return 1;

  const int32_t ex = ctx.read_i32(e + kEmitterX);
  const int32_t ey = ctx.read_i32(e + kEmitterY);
  const int32_t ez = ctx.read_i32(e + kEmitterZ);
  const uint32_t target = jump_table_target(ctx, kEmitterModelTable, t);
  switch (target) {
    case 0x41dfbd:
      log_at(ctx, 458);
      return 0;
    case 0x41dfdd:
      // Facing is a number of quarter turns: 1 becomes 1024 and 3 becomes 3072 of 4096.
      SpawnEmitterModelKind42(ctx, ex, ey, ez, ctx.read32(e + kEmitterFacing) << 10);
      return 1;
    case 0x41e021: SpawnEmitterModelKind41(ctx, ex, ey, ez); return 1;
    case 0x41e061: SpawnEmitterModelKind54(ctx, ex, ey, ez); return 1;
    case 0x41e0a1: SpawnEmitterModelKind55(ctx, ex, ey, ez); return 1;
    case 0x41e0dd: SpawnEmitterModelKind57(ctx, ex, ey, ez); return 1;
    case 0x41e119: return 1;
    default: bad_jump_target(SetEffectEmitter.address, target);
  }
}

GUEST_BODY(StopAllEmitters)(GuestContext& ctx) {
  for (int32_t n = 0; n < kEmitterCount; ++n) {
    const uint32_t e = emitter_slot(n);
    // Type 0 marks an unused slot. Stopping clears only the type and the sound; the other fields
    // stay until SetEffectEmitter writes them again.
    if (ctx.read8(e + kEmitterType) == 0) continue;
    ctx.write32(e + kEmitterSound, 0xffffffffu);
    ctx.write8(e + kEmitterType, 0);
  }
  return 1;
}

GUEST_BODY(StepEffectEmitter)(GuestContext& ctx, uint32_t slot) {
  if (GetOptionWord8(ctx) == 1) return 1;
  const uint8_t n = static_cast<uint8_t>(slot);
  if (n >= kEmitterCount) {
    log_at(ctx, 638);
    return 0;
  }
  const uint32_t e = emitter_slot(n);
  uint8_t countdown = ctx.read8(e + kEmitterCountdown);
  // Between bursts each step draws once and emits nothing until a 0 comes up, about once in
  // `chance` steps. With burst 3 the countdown then goes 3, 2, 1, 0 and three particles appear. A
  // chance of 0 skips the wait.
  if (countdown == 0 || countdown == kCountdownWaiting) {
    const uint8_t chance = ctx.read8(e + kEmitterChance);
    if (chance != 0 && static_cast<uint8_t>(rand_int(ctx, 0, chance)) != 0) return 1;
    countdown = ctx.read8(e + kEmitterBurst);
  }
  // A burst of 255 is never counted down, so each particle waits for its own draw. A burst of 0
  // wraps to 255 here and behaves the same way.
  if (countdown != kCountdownWaiting) --countdown;
  ctx.write8(e + kEmitterCountdown, countdown);

  const int32_t ex = ctx.read_i32(e + kEmitterX);
  const int32_t ey = ctx.read_i32(e + kEmitterY);
  const int32_t ez = ctx.read_i32(e + kEmitterZ);
  // An unused slot of type 0 wraps to 255, fails the range test and takes the logging case.
  const uint8_t case_index = static_cast<uint8_t>(ctx.read8(e + kEmitterType) - 1);
  const uint32_t target =
      case_index < kEmitterParticleCases ? jump_table_target(ctx, kEmitterParticleTable, case_index) : 0x41e2dd;
  switch (target) {
    case 0x41e25e: SpawnEmitterParticleKind10(ctx, ex, ey, ez); return 1;
    case 0x41e29a: SpawnEmitterParticleKind58(ctx, ex, ey, ez); return 1;
    case 0x41e2d6: return 1;
    case 0x41e2dd:
      log_at(ctx, 705);
      return 0;
    default: bad_jump_target(StepEffectEmitter.address, target);
  }
}

}  // namespace game::exe
