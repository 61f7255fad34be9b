// The scenes of a unit the mission script has just placed: it sinks onto its
// cell from a height, or rises out of the ground at another cell and glides
// over. Any failed look-up, sound load or play ends the scene.
#include "exe/common/shared_texts.h"
#include "exe/rules/unit_rules.h"
#include "exe/sequences/unit_seq_common.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace unit_seq;

namespace {

constexpr uint32_t kArrivalSound = 0x4c13b4u;
constexpr uint32_t kOriginModel = 0x4c13f8u;

// The low bit of the instance number gates both the extra arrival sound and the four-frame wait
// after the camera move, so a given unit gets both or neither.
bool odd_instance(int32_t instance) { return (instance & 1) != 0; }

}  // namespace

// The unit must already occupy the cell, since it is found through the cell's occupant and only
// its model is moved here. The resting position is read into `at` before the model is lifted to
// `height`, because the descent and the final placement both aim for it.
GUEST_BODY(PlayScriptSequence5)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t height) {
  const Camera cam = read_camera(ctx);
  SetSequenceOverlayMode(ctx, 4);
  Sound a(ctx), b(ctx), c(ctx);
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&b, &c, &a}); };

  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return failed(texts::kNoCellText, 7364);
  const uint32_t unit = GetUnit(ctx, occupant(ctx, cell));
  if (unit == 0) return failed(texts::kNoUnitText, 7376);
  const int32_t inst = unit_instance(ctx, unit);
  Point at;
  if (!instance_position(ctx, inst, at)) return failed(kLogNoInstancePosition, 7390);
  // Heights in this scene are kept without kUnitInstanceLift, which is added only when the model
  // is placed. The camera target uses the plain height.
  if (SetInstancePosition(ctx, inst, at.x, at.y, wrap_add(height, kUnitInstanceLift)) == 0)
    return failed(kLogNotPlaced, 7406);

  if (a.load(kArrivalSound, 83) == 0) return failed(kLogSoundLoad, 7418);
  if (b.load(kImpactSound, 82) == 0) return failed(kLogSoundLoad, 7430);
  if (c.load(kLandingSound, 70) == 0) return failed(kLogSoundLoadB, 7442);
  if (odd_instance(inst) && PlaySoundChecked(ctx, a.slot(), 0) == 0) return failed(kLogSoundPlay, 7454);
  MoveCameraToward(ctx, cam.ex, cam.ey, cam.ez, at.x, at.y, height);
  if (odd_instance(inst))
    for (int i = 0; i < 4; ++i) StepFrame(ctx);
  if (PlaySoundChecked(ctx, b.slot(), 0) == 0) return failed(kLogSoundPlay, 7487);
  SpawnModelsKind0AtCell(ctx, x, y, height);
  for (int i = 0; i < 5; ++i) StepFrame(ctx);

  // The descent, one cell height a frame.
  for (int32_t cur = height; cur > at.z;) {
    SetCamera(ctx, cam.ex, cam.ey, cam.ez, at.x, at.y, cur);
    StepFrame(ctx);
    // With height 10000 and at.z 0, frames are drawn at 10000, 6800, 3600 and 400, and the last
    // step leaves cur at -2800. A height at or below at.z skips the loop.
    cur = wrap_sub(cur, 3200);
    if (SetInstancePosition(ctx, inst, at.x, at.y, wrap_add(cur, kUnitInstanceLift)) == 0)
      return failed(kLogNotPlaced, 7522);
    // A step past the lowest height wraps to the top of the range, where the
    // loop would go round all the heights again (a script's start height
    // makes this reachable): the descent ends there.
    if (cur > height) break;
  }
  if (PlaySoundChecked(ctx, c.slot(), 0) == 0) return failed(kLogSoundPlay, 7533);
  // The last step can end below at.z. This puts the model exactly on its resting height before
  // another frame is stepped.
  if (SetInstancePosition(ctx, inst, at.x, at.y, wrap_add(at.z, kUnitInstanceLift)) == 0)
    return failed(kLogNotPlaced, 7543);
  SpawnParticlesKind9AtCell(ctx, x, y);
  while (GetLiveEffectCount(ctx) != 0) StepFrame(ctx);

  b.free(7568);
  c.free(7573);
  a.free(7578);
  return 1;
}

// The unit is already registered on (x2, y2), so the whole trip from (x1, y1) is made by its model
// alone and the map's occupancy stays as it is. All look-ups come before the first move, so a
// failed one leaves the model where it was.
GUEST_BODY(PlayScriptSequence6)(GuestContext& ctx, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
  const Camera cam = read_camera(ctx);
  SetSequenceOverlayMode(ctx, 4);
  Sound a(ctx), b(ctx);
  const auto failed = [&](uint32_t message, int32_t line) { return fail(ctx, message, line, {&b, &a}); };

  const uint32_t c1 = GetMapCell(ctx, x1, y1);
  if (c1 == 0) return failed(texts::kNoCellText, 7632);
  const uint32_t c2 = GetMapCell(ctx, x2, y2);
  if (c2 == 0) return failed(texts::kNoCellText, 7644);
  const uint32_t unit = GetUnit(ctx, occupant(ctx, c2));
  if (unit == 0) return failed(texts::kNoUnitText, 7656);
  const int32_t inst = unit_instance(ctx, unit);
  Point at;
  if (!instance_position(ctx, inst, at)) return failed(kLogNoInstancePosition, 7670);
  const uint32_t o1 = ground_object(ctx, c1);
  if (o1 == 0) return failed(texts::kNoGroundObjectText, 7682);
  const uint32_t o2 = ground_object(ctx, c2);
  if (o2 == 0) return failed(texts::kNoGroundObjectText, 7694);
  const Point p1 = position(ctx, o1), p2 = position(ctx, o2);

  // The start height comes from the destination cell's ground, not the origin's: ground 6400 and
  // scaled size 2400 give 6400 - 2400 - 3200 = 800.
  const int32_t h0 =
      wrap_sub(wrap_sub(ctx.read_i32(c2 + kCellGroundHeight), GetUnitSizeScaled(ctx, unit)), 3200);
  if (SetInstancePosition(ctx, inst, p1.x, p1.y, wrap_add(h0, kUnitInstanceLift)) == 0)
    return failed(kLogNotPlaced, 7710);
  if (a.load(kArrivalSound, -1) == 0) return failed(kLogSoundLoad, 7726);
  if (b.load(kImpactSound, -1) == 0) return failed(kLogSoundLoad, 7738);
  if (odd_instance(inst) && PlaySoundChecked(ctx, a.slot(), 0) == 0) return failed(kLogSoundPlay, 7750);
  MoveCameraToward(ctx, cam.ex, cam.ey, cam.ez, at.x, at.y, h0);
  if (odd_instance(inst))
    for (int i = 0; i < 4; ++i) StepFrame(ctx);
  if (PlaySoundChecked(ctx, b.slot(), 0) == 0) return failed(kLogSoundPlay, 7783);

  uint32_t facing = GetDirectionTo(ctx, static_cast<int32_t>(x1), static_cast<int32_t>(y1),
                                   static_cast<int32_t>(x2), static_cast<int32_t>(y2));
  // 255 is not passed on as a facing; direction 0 stands in for it.
  if (facing == 255) facing = 0;
  SetUnitFacing(ctx, static_cast<int32_t>(x2), static_cast<int32_t>(y2), facing);
  SpawnModelsKind29AtCell(ctx, x1, y1, wrap_add(at.z, 1600));
  // Unlike the other failures here, this one is only logged and the scene goes on.
  if (AddSceneObject(ctx, kOriginModel, p1.x, p1.y, p1.z, 0, 0, 0) == 0) log(ctx, kLogNotAdded, 7815);

  // The glide has six frames but steps by a fifth, because each frame is drawn before its step.
  // For a distance of 16000 the frames show 0, 3200 and so on up to 16000; the sixth step is never
  // drawn.
  const int32_t sx = wrap_sub(p2.x, p1.x) / 5, sy = wrap_sub(p2.y, p1.y) / 5;
  int32_t px = p1.x, py = p1.y, hc = h0;
  for (int i = 0; i < 8; ++i) {  // the rise
    SetCamera(ctx, cam.ex, cam.ey, cam.ez, px, py, hc);
    StepFrame(ctx);
    // Eight steps raise the model by 8960, so a start at 800 ends at 9760. The last step is first
    // seen in the opening frame of the glide.
    hc = wrap_add(hc, 1120);
    if (SetInstancePosition(ctx, inst, px, py, wrap_add(hc, kUnitInstanceLift)) == 0) return failed(kLogNotPlaced, 7848);
  }
  // Taken from the height the rise reached: 9760 down to 6400 gives 672 a frame. If at.z is
  // higher, sz is negative and the model climbs instead.
  const int32_t sz = wrap_sub(hc, at.z) / 5;
  // z places the model and hc aims the camera. Both change by sz, so they stay kUnitInstanceLift
  // apart.
  int32_t z = wrap_add(hc, kUnitInstanceLift);
  for (int i = 0; i < 6; ++i) {  // the glide
    SetCamera(ctx, cam.ex, cam.ey, cam.ez, px, py, hc);
    StepFrame(ctx);
    px = wrap_add(px, sx);
    py = wrap_add(py, sy);
    z = wrap_sub(z, sz);
    hc = wrap_sub(hc, sz);
    if (SetInstancePosition(ctx, inst, px, py, z) == 0) return failed(kLogNotPlaced, 7877);
  }
  // Replaces the undrawn sixth step and the remainders lost in the divisions by 5 with the exact
  // resting position.
  if (SetInstancePosition(ctx, inst, at.x, at.y, wrap_add(at.z, kUnitInstanceLift)) == 0)
    return failed(kLogNotPlaced, 7890);
  SpawnParticlesKind9AtCell(ctx, x2, y2);
  wait_for_effects(ctx);

  b.free(7915);
  a.free(7920);
  return 1;
}

}  // namespace game::exe
