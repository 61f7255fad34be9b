// The pool of effect records: its block, freeing, the small queries, the one
// function that fills a record, and the frame step and drawing.
#include "exe/effects/effect_helpers.h"
#include "exe/engine_binding/engine_binding.h"

namespace game::exe {

using namespace effects;

namespace {

// Liveness is this one word: a free slot keeps its other fields until SpawnEffect takes it again.
bool effect_live(GuestContext& ctx, uint32_t record) { return ctx.read_i32(record + kEffectInUse) != 0; }

}  // namespace

// ---- the pool ----

GUEST_BODY(InitEffectPool)(GuestContext& ctx) {
  // The byte count is 451 records of 88 bytes. On failure neither the records nor the emitters are
  // cleared.
  if (AllocMemBlock(ctx, kEffectPoolBlockIndex, kEffectPoolBytes, kEffectPoolName) == 0) {
    log_at(ctx, 322);
    return 0;
  }
  ClearEffectPool(ctx);
  ClearEffectEmitters(ctx);
  return 1;
}

GUEST_BODY(FreeEffectPool)(GuestContext& ctx) {
  // The allocation was given the address of the index word; freeing passes the value stored there.
  // A failure is only logged, and the answer stays 1.
  if (FreeMemBlock(ctx, ctx.read_i32(kEffectPoolBlockIndex)) == 0) log_at(ctx, 359);
  return 1;
}

GUEST_BODY(ClearEffectPool)(GuestContext& ctx) {
  for (int32_t i = 0; i < kEffectCount; ++i) ctx.write32(effect_record(ctx, i) + kEffectInUse, 0);
}

GUEST_BODY(ClearEffectEmitters)(GuestContext& ctx) {
  // Type 0 makes StepEffects skip the slot. Pool records an emitter has already spawned are not
  // freed by this.
  for (int32_t n = 0; n < kEmitterCount; ++n) ctx.write8(emitter_slot(n) + kEmitterType, 0);
}

GUEST_BODY(FreeEffect)(GuestContext& ctx, int32_t index) {
  // The index is signed, so a -1 handed on from a failed SpawnEffect is logged and refused here.
  if (index < 0 || index >= kEffectCount) {
    log_at(ctx, 959);
    return 0;
  }
  ctx.write32(effect_record(ctx, index) + kEffectInUse, 0);
  return 1;
}

GUEST_BODY(FreeAllEffects)(GuestContext& ctx) {
  for (int32_t i = 0; i < kEffectCount; ++i)
    if (effect_live(ctx, effect_record(ctx, i))) FreeEffect(ctx, i);
  return 1;
}

// Reading does not reset the signal, so a wait for a new hit has to start from a cleared one.
GUEST_BODY(GetEffectHitSignal)(GuestContext& ctx) { return ctx.read_i32(kEffectHitSignal); }

GUEST_BODY(ClearEffectHitSignal)(GuestContext& ctx) { set_hit_signal(ctx, 0); }

GUEST_BODY(GetLiveEffectCount)(GuestContext& ctx) { return ctx.read_i32(kLiveEffectCount); }

GUEST_BODY(FindFirstLiveEffect)(GuestContext& ctx, uint32_t x_out, uint32_t y_out, uint32_t z_out,
                                uint32_t index_out) {
  // An empty pool leaves all four outputs untouched, so a caller must preset the index, for
  // instance to -1, to notice it.
  for (int32_t i = 0; i < kEffectCount; ++i) {
    const uint32_t record = effect_record(ctx, i);
    if (!effect_live(ctx, record)) continue;
    ctx.write32(x_out, ctx.read32(record + kEffectX));
    ctx.write32(y_out, ctx.read32(record + kEffectY));
    ctx.write32(z_out, ctx.read32(record + kEffectZ));
    ctx.write32(index_out, static_cast<uint32_t>(i));
    return;
  }
}

GUEST_BODY(SpawnEffect)(GuestContext& ctx, uint32_t name, uint32_t effect_class, int32_t x, int32_t y, int32_t z,
                        uint32_t col, uint32_t row, uint32_t ang, uint32_t kind, uint32_t life, int32_t vx,
                        int32_t vy, int32_t vz, uint32_t size, uint32_t delay) {
  // The test is on the byte that will be stored: a life of 256 becomes 0 and spawns nothing.
  if (static_cast<uint8_t>(life) == 0) return -1;
  int32_t index = 0;
  while (index < kEffectCount && effect_live(ctx, effect_record(ctx, index))) ++index;
  if (index == kEffectCount) return -1;

  const uint8_t cls = static_cast<uint8_t>(effect_class);
  int32_t handle = -1;
  // Every class byte other than 2 and 3 needs a model. The look-up comes before the first write,
  // so an unknown name leaves the slot free.
  if (cls != kEffectActionParticle && cls != kEffectAmbientParticle) {
    handle = FindEngineResource(ctx, name);
    if (handle == -1) {
      debug_log(ctx, kNoModelText, name);
      return -1;
    }
  }
  const uint32_t r = effect_record(ctx, index);
  ctx.write32(r + kEffectX, static_cast<uint32_t>(x));
  ctx.write32(r + kEffectY, static_cast<uint32_t>(y));
  ctx.write32(r + kEffectZ, static_cast<uint32_t>(z));
  ctx.write32(r + kEffectHandle, static_cast<uint32_t>(handle));
  ctx.write16(r + kEffectCol, static_cast<uint16_t>(col));
  ctx.write16(r + kEffectRow, static_cast<uint16_t>(row));
  ctx.write16(r + kEffectAng, static_cast<uint16_t>(ang));
  ctx.write8(r + kEffectKind, static_cast<uint8_t>(kind));
  ctx.write32(r + kEffectVx, static_cast<uint32_t>(vx));
  ctx.write32(r + kEffectVy, static_cast<uint32_t>(vy));
  ctx.write32(r + kEffectVz, static_cast<uint32_t>(vz));
  ctx.write8(r + kEffectDelay, static_cast<uint8_t>(delay));
  ctx.write32(r + kEffectSpare, 0);
  ctx.write8(r + kEffectSize, static_cast<uint8_t>(size));
  ctx.write8(r + kEffectLife, static_cast<uint8_t>(life));
  ctx.write8(r + kEffectClass, cls);
  ctx.write32(r + kEffectInUse, 1);
  return index;
}

// ---- the frame ----

GUEST_BODY(StepEffects)(GuestContext& ctx) {
  // A failed emitter (a script's type of 8 or more) is logged and answered
  // with 0 at the end; the other emitters and the records still step, so
  // effects keep moving and the live count still reaches 0 for the
  // sequences that wait for it.
  int32_t result = 1;
  // Emitters go first, so a record they spawn is counted and updated in this same step.
  for (int32_t n = 0; n < kEmitterCount; ++n) {
    if (ctx.read8(emitter_slot(n) + kEmitterType) == 0) continue;
    if (StepEffectEmitter(ctx, static_cast<uint32_t>(n)) == 0) {
      log_at(ctx, 1144);
      result = 0;
    }
  }
  ctx.write32(kLiveEffectCount, 0);
  for (int32_t i = 0; i < kEffectCount; ++i) {
    const uint32_t r = effect_record(ctx, i);
    if (!effect_live(ctx, r)) continue;
    const uint8_t cls = ctx.read8(r + kEffectClass);
    // Counted before the update and whatever the delay: a waiting effect keeps the count above 0,
    // and one freed below still counts until the next step.
    if (cls == kEffectActionModel || cls == kEffectActionParticle)
      ctx.write32(kLiveEffectCount, ctx.read32(kLiveEffectCount) + 1);
    // The delay is read before the update lowers it, so a model with delay 1 is first queued on
    // its second step. With delay 0 and a life of 2 that only counts down, it is queued on three
    // steps: at 2, at 1, and at 0 just before it is freed.
    if (ctx.read8(r + kEffectDelay) == 0 && cls != kEffectActionParticle && cls != kEffectAmbientParticle)
      RenderObjectTree(ctx, r + kEffectHeader);
    // A behaviour's failure does not change this function's result.
    UpdateEffect(ctx, i, r);
  }
  return result;
}

GUEST_BODY(DrawEffects)(GuestContext& ctx) {
  for (int32_t i = 0; i < kEffectCount; ++i) {
    const uint32_t r = effect_record(ctx, i);
    if (!effect_live(ctx, r) || ctx.read8(r + kEffectDelay) != 0) continue;
    const uint8_t cls = ctx.read8(r + kEffectClass);
    if (cls != kEffectActionParticle && cls != kEffectAmbientParticle) continue;
    // Column, row and angle are 16-bit fields, but only their low bytes are passed on: a column of
    // 300 is drawn as 44.
    RenderPolygon(ctx, ctx.read_i32(r + kEffectX), ctx.read_i32(r + kEffectY), ctx.read_i32(r + kEffectZ),
                  ctx.read8(r + kEffectCol), ctx.read8(r + kEffectRow), ctx.read8(r + kEffectAng),
                  ctx.read8(r + kEffectSize));
  }
  return 1;
}

}  // namespace game::exe
