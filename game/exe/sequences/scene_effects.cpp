// Short scenes that play an effect at a cell without moving the camera and
// run frames until the effects they started have died out.
#include "exe/common/shared_texts.h"
#include "exe/display/options.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/scene_helpers.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace scenes_detail;

namespace {

constexpr uint32_t kLogBurst = 0x4c1584u;
constexpr uint32_t kLogParticles10And50 = 0x4c164cu;

// Applied once per pass of the frame loop together with the turn below: ten frames take 4800 off
// the object's z and add 1020 to its angle.
constexpr int32_t kSinkStep = 480;
constexpr int32_t kSinkTurn = 102;
constexpr int32_t kLossCountdown = 10;

}  // namespace

GUEST_BODY(PlayScriptSequence9)(GuestContext& ctx, uint32_t, uint32_t) {
  const uint32_t x = ctx.read8(kScriptNumArgs), y = ctx.read8(kScriptNumArgs + 4);
  Anchor anchor;
  if (!find_anchor(ctx, x, y, anchor, 11919, texts::kNoGroundObjectText, 11931)) return 0;
  int32_t index = -1;
  const uint32_t object = scene_object_near(ctx, anchor.at, 5000, 5000, 9600, &index);
  // Finding no object near the anchor counts as success: no sound is loaded and the picked cells
  // keep their class.
  if (object == 0) return 1;
  SceneSound sound(ctx);
  sound.load(0x4c159cu, 86, 11971);
  SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
  UpdateCellHeight(ctx, object, 1, 0, 1);
  const uint32_t base = GetMapCellBase(ctx);
  const int32_t count = GetMapCellCount(ctx);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = base + kMapCellSize * static_cast<uint32_t>(i);
    if (ctx.read8(cell + kCellClass) != kCellPicked) continue;
    if (SpawnModelKind5AndParticlesKind10AtCell(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY)) == 0) {
      log_line(ctx, kLogBurst, 12000);
      return 0;  // the sound is freed on the way out
    }
    // Each picked cell is reset once its effect has started, so a later scan does not start it
    // again. If a spawn fails midway, the cells already handled stay plain and the rest stay
    // picked.
    ctx.write8(cell + kCellClass, kCellPlain);
  }
  sound.play(0, 12014);
  do {
    const uint32_t angle = object + kObjectAngle1;
    // The angle wraps at 16 bits: 65500 + 102 is stored as 66.
    ctx.write16(angle, static_cast<uint16_t>(ctx.read16(angle) + kSinkTurn));
    ctx.write32(object + kObjectZ, static_cast<uint32_t>(wrap_sub(ctx.read_i32(object + kObjectZ), kSinkStep)));
    StepFrame(ctx);
  } while (GetLiveEffectCount(ctx) != 0);
  // Removal waits until the loop is over, because every pass writes through the object's address.
  if (RemoveSceneObject(ctx, index) == 0) {
    log_line(ctx, kLogNotRemoved, 12034);
    return 0;
  }
  sound.free(12042);
  return 1;
}

GUEST_BODY(PlayActionSequence7)(GuestContext& ctx, uint32_t x, uint32_t y) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    log_line(ctx, texts::kNoCellText, 12663);
    return 0;
  }
  const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
  if (unit == 0) {
    log_line(ctx, texts::kNoUnitText, 12675);
    return 0;
  }
  SpawnParticlesKind66AtCell(ctx, x, y);
  SceneSound a(ctx);
  SceneSound b(ctx);
  a.load(0x4c1630u, 97, 12693);
  b.load(0x4c1124u, 50, 12700);
  a.play(0, 12709);
  SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
  int32_t countdown = kLossCountdown;
  do {
    // Reaches zero once, on the tenth pass, after nine frames have been stepped; later passes go
    // negative and skip the block. If the effects die out sooner, the loop ends and neither the
    // second sound nor the state change happens.
    if (--countdown == 0) {
      b.play(0, 12728);
      if (SetInstanceState(ctx, ctx.read8(unit + kUnitInstance), kInstanceInAttack) == 0)
        log_line(ctx, kLogInstanceState, 12730);
      const int32_t debris = GetOptionWord10(ctx);
      // Values other than 1, 2 and 3 add no debris. What is spawned here comes before the live
      // count is tested, so the loop also waits for it.
      if (debris == 1 || debris == 2) {
        SpawnParticlesKind59AtCell(ctx, x, y);
      } else if (debris == 3) {
        if (SpawnModelsKind18AtCell(ctx, x, y) == 0) log_line(ctx, kLogModels18, 12746);
      }
    }
    StepFrame(ctx);
  } while (GetLiveEffectCount(ctx) != 0);
  // Both frees run before the results are combined, so a failure of the first cannot skip the
  // second. A sound that never loaded counts as freed.
  const bool freed_a = a.free(12759);
  const bool freed_b = b.free(12765);
  return freed_a && freed_b ? 1 : 0;
}

GUEST_BODY(PlayActionSequence9)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t, uint32_t) {
  SceneSound sound(ctx);
  sound.load(0x4c1188u, 81, 12978);
  sound.play(0, 12981);
  // A failed spawn is only logged: the scene still steps at least one frame and returns 1.
  if (SpawnParticlesKind50AtCell(ctx, x, y, 0) == 0) log_line(ctx, kLogParticles50, 12987);
  SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
  frames_until_effects_end(ctx);
  sound.free(13004);
  return 1;
}

GUEST_BODY(PlayActionSequence10)(GuestContext& ctx, uint32_t x, uint32_t y) {
  SceneSound sound(ctx);
  sound.load(0x4c166cu, 94, 13035);
  sound.play(0, 13038);
  if (SpawnParticlesKind10And50AtCell(ctx, x, y, 0) == 0) log_line(ctx, kLogParticles10And50, 13044);
  SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
  frames_until_effects_end(ctx);
  // Freeing here logs a failure under this scene's own number and resets the slot, which leaves
  // the destructor nothing to do.
  sound.free(13061);
  return 1;
}

}  // namespace game::exe
