// The update of one effect record per frame: the start delay, the end of
// life, the fall below the ground, the life count-down, and the behaviour
// the game's kind table names for the record's kind.
#include "exe/effects/effect_behaviours.h"

namespace game::exe {

using namespace effects;

namespace {

// Shared ends of the update that the kind table may name as well.
constexpr uint32_t kUpdateEnd = 0x420805;
constexpr uint32_t kUpdateFree = 0x4207f8;
constexpr uint32_t kSignalAtLifeEnd = 0x4204d2;
constexpr uint32_t kSignalAtLifeEndTest = 0x4204d5;  // the same test on the life already read
constexpr uint32_t kSignalAtLifeEndSet = 0x4204dd;
constexpr uint32_t kRandomSpin = 0x42057b;
constexpr int32_t kFullTurn = 4096;

int32_t free_record(GuestContext& ctx, int32_t index) {
  FreeEffect(ctx, index);
  return 1;
}

int32_t run_entry(GuestContext& ctx, int32_t index, uint32_t r, uint32_t entry) {
  Behaviour behaviour = first_group_behaviour(entry);
  if (behaviour == nullptr) behaviour = second_group_behaviour(entry);
  if (behaviour == nullptr) behaviour = homing_behaviour(entry);
  if (behaviour != nullptr) return behaviour(ctx, index, r);
  switch (entry) {
    case kUpdateEnd: return 1;
    case kUpdateFree: return free_record(ctx, index);
    case kSignalAtLifeEnd:
    case kSignalAtLifeEndTest: return signal_at_life_end(ctx, r);
    case kSignalAtLifeEndSet:
      set_hit_signal(ctx, 1);
      return 1;
    // Reached from the table, no behaviour gives the span: a whole turn.
    case kRandomSpin: return random_spin(ctx, r, kFullTurn);
    default: bad_jump_target(UpdateEffect.address, entry);
  }
}

}  // namespace

GUEST_BODY(UpdateEffect)(GuestContext& ctx, int32_t index, uint32_t r) {
  const uint8_t delay = ctx.read8(r + kEffectDelay);
  if (delay != 0) {
    ctx.write8(r + kEffectDelay, static_cast<uint8_t>(delay - 1));
    return 1;
  }
  uint8_t l = ctx.read8(r + kEffectLife);
  if (l == 0 || ctx.read_i32(r + kEffectZ) < 0) return free_record(ctx, index);
  if (l != 255) ctx.write8(r + kEffectLife, static_cast<uint8_t>(l - 1));
  const uint8_t kind = ctx.read8(r + kEffectKind);
  if (kind >= kEffectKindCount) return 1;
  return run_entry(ctx, index, r, jump_table_target(ctx, kEffectKindTable, kind));
}

}  // namespace game::exe
