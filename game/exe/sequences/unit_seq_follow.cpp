// Scenes whose camera follows the effects they start: a model flying in over
// the map, models falling onto a rectangle, a unit carried through a column
// of particles; and the looping sound held around a unit's action.
#include <algorithm>
#include <cstdlib>

#include "exe/common/shared_texts.h"
#include "exe/sequences/unit_seq_common.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/shell/sound.h"

namespace game::exe {

using namespace unit_seq;

namespace {

constexpr uint32_t kFlightSound = 0x4c15e4u;
constexpr uint32_t kDepartureSound = 0x4c1630u;
constexpr uint32_t kArrivalSound = 0x4c1620u;

constexpr uint32_t kLogNotSpawned = 0x4c15d0u;
constexpr uint32_t kLogBadViewMode = 0x4c15bcu;
constexpr uint32_t kLogPoolNotFreed = 0x4c15acu;
constexpr uint32_t kLogFallNotSpawned = 0x4c15f0u;
constexpr uint32_t kLogNotSetDown = 0x4c1608u;

constexpr int32_t kSilent = -10000;
constexpr int32_t kVolumeControl = 0;

// The point the camera follows: the live effect with the lowest index. When
// none is live the point keeps its last value.
class FollowPoint {
 public:
  FollowPoint(GuestContext& ctx, Point start) : ctx_(ctx), frame_(ctx), v_(frame_.alloc(16)) {
    ctx.write32(v_, static_cast<uint32_t>(start.x));
    ctx.write32(v_ + 4, static_cast<uint32_t>(start.y));
    ctx.write32(v_ + 8, static_cast<uint32_t>(start.z));
  }
  Point find() {
    FindFirstLiveEffect(ctx_, v_, v_ + 4, v_ + 8, v_ + 12);
    return {ctx_.read_i32(v_), ctx_.read_i32(v_ + 4), ctx_.read_i32(v_ + 8)};
  }

 private:
  GuestContext& ctx_;
  GuestFrame frame_;
  uint32_t v_;
};

Point camera_target(const Camera& cam) { return {cam.tx, cam.ty, cam.tz}; }

// Louder as the point nears the eye: -1 per 300 units of x plus y distance,
// from silent up to the sound option's volume. The distance is summed in 64
// bits: two 32-bit differences of far points would wrap and sound close.
int32_t volume_toward(GuestContext& ctx, Point eye, Point p) {
  const int64_t distance = std::llabs(static_cast<int64_t>(eye.x) - p.x) + std::llabs(static_cast<int64_t>(eye.y) - p.y);
  int64_t v = distance / -300;
  if (v < kSilent) v = kSilent;
  const int32_t loudest = GetOptionWord3(ctx);
  if (v > loudest) v = loudest;
  return static_cast<int32_t>(v);
}

// An approach frame loop goes on until an effect arrives, or until no action
// effect is left that could still arrive.
bool still_approaching(GuestContext& ctx) { return GetEffectHitSignal(ctx) == 0 && GetLiveEffectCount(ctx) != 0; }

}  // namespace

GUEST_BODY(PlayEffectFollowSequence)(GuestContext& ctx, int32_t view_mode) {
  Sound sound(ctx);
  sound.load(kFlightSound, 87, kLogSoundLoadB, 12073);
  if (SpawnModelsKind52AtPoint(ctx, -320000, -320000, 320000, 48000, 48000, 320000) == 0)
    return fail(ctx, kLogNotSpawned, 12090, {&sound});
  const Camera cam = read_camera(ctx);
  Point eye{-16000, 0, 320000};
  if (view_mode == 1) {
    eye.z = 80000;
  } else if (view_mode != 0) {
    debug_log(ctx, texts::kLogFormat, kLogBadViewMode, 12127, kSequenceSourceFile);  // seen from the first view
  }
  SetCamera(ctx, eye.x, eye.y, eye.z, cam.tx, cam.ty, cam.tz);
  sound.play(1, 12136);
  FollowPoint follow(ctx, camera_target(cam));
  do {
    const Point p = follow.find();
    SetCamera(ctx, eye.x, eye.y, eye.z, p.x, p.y, p.z);
    SetSoundSlotControl(ctx, kVolumeControl, sound.slot(), volume_toward(ctx, eye, p));
    StepFrame(ctx);
  } while (still_approaching(ctx));
  sound.free_always(12191);
  if (FreeAllEffects(ctx) == 0) {
    log(ctx, kLogPoolNotFreed, 12199);
    return 0;
  }
  return 1;
}

GUEST_BODY(PlayEffectFollowSequence2)(GuestContext& ctx, int32_t x0, int32_t y0, int32_t width, int32_t height,
                                      int32_t count) {
  const uint32_t centre = GetMapCell(ctx, static_cast<uint32_t>(wrap_add(x0, width / 2)),
                                     static_cast<uint32_t>(wrap_add(y0, height / 2)));
  if (centre == 0) {
    log(ctx, texts::kNoCellText, 12226);
    return 0;
  }
  if (ground_object(ctx, centre) == 0) {
    log(ctx, texts::kNoGroundObjectText, 12238);
    return 0;
  }
  for (int32_t n = 0; n < count; ++n) {
    int32_t x = 0, y = 0;
    bool found = false;
    for (int tries = 0; tries < 5 && !found; ++tries) {
      x = GameRandomInt(ctx, x0, width);
      y = GameRandomInt(ctx, y0, height);
      found = IsCellFreeForUnit(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y), kNoUnitId) != 0;
    }
    if (!found) continue;
    const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    if (cell == 0) {
      log(ctx, texts::kNoCellText, 12303);
      return 0;
    }
    if (ground_object(ctx, cell) == 0) {
      log(ctx, texts::kNoGroundObjectText, 12315);
      return 0;
    }
    const int32_t delay = random_int(ctx, 0, 200);
    if (SpawnModelKind25AtCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(delay)) ==
        0) {
      log(ctx, kLogFallNotSpawned, 12325);
      return 0;
    }
  }
  Sound s0(ctx), s1(ctx), s2(ctx);
  Sound* impacts[3] = {&s0, &s1, &s2};
  for (Sound* s : impacts) s->load(kImpactSound, 89, kLogSoundLoad, 12345);

  // The camera watches from over the map's corner; before any effect is
  // found it looks where it looked before.
  FollowPoint follow(ctx, camera_target(read_camera(ctx)));
  follow.find();
  do {
    const Point p = follow.find();
    SetCamera(ctx, 0, 0, 3200, p.x, p.y, std::min(p.z, 8000));
    StepFrame(ctx);
  } while (still_approaching(ctx));
  s0.play(0, 12405);
  int i = 0;
  do {
    StepFrame(ctx);
    if (GetEffectHitSignal(ctx) != 0) {
      impacts[i]->play(0, 12419);
      ClearEffectHitSignal(ctx);
      i = (i + 1) % 3;
    }
  } while (GetLiveEffectCount(ctx) != 0);
  bool freed = true;
  for (Sound* s : impacts) freed = s->free(12435) != 0 && freed;
  return freed ? 1 : 0;
}

GUEST_BODY(PlayEffectFollowSequence3)(GuestContext& ctx, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2,
                                      uint32_t unit) {
  if (GetMapCell(ctx, x1, y1) == 0) {
    log(ctx, texts::kNoCellText, 12503);
    return 0;
  }
  const uint32_t target = GetMapCell(ctx, x2, y2);
  if (target == 0) {
    log(ctx, texts::kNoCellText, 12511);
    return 0;
  }
  // The caller hands over the moving unit; a null one would have its
  // instance byte read from guest address 0 in every frame.
  if (unit == 0) {
    log(ctx, texts::kNoUnitText, 12511);
    return 0;
  }
  Sound departure(ctx), arrival(ctx);
  departure.load(kDepartureSound, 97, kLogSoundLoadB, 12523);
  arrival.load(kArrivalSound, 98, kLogSoundLoadB, 12530);
  const uint32_t object = ground_object(ctx, target);
  if (object == 0) return fail(ctx, texts::kNoGroundObjectText, 12541, {&departure, &arrival});
  const Camera cam = read_camera(ctx);
  SpawnParticlesKind65AtCell(ctx, x1, y1, x2, y2);
  departure.play(0, 12570);
  SetSequenceOverlayMode(ctx, 4);

  FollowPoint follow(ctx, camera_target(cam));
  int32_t k = 70;
  do {
    --k;
    if (k == 40 && SetInstanceState(ctx, unit_instance(ctx, unit), 5) == 0) log(ctx, kLogInstanceState, 12596);
    if (k >= 11 && k <= 39) {
      const Point p = follow.find();
      SetCamera(ctx, cam.ex, cam.ey, cam.ez, p.x, p.y, p.z);
    }
    if (k == 10) {
      arrival.play(0, 12603);
      const Point o = position(ctx, object);
      if (SetInstancePosition(ctx, unit_instance(ctx, unit), o.x, o.y, o.z) == 0)
        return fail(ctx, kLogNotSetDown, 12608, {&departure, &arrival});
      if (SetInstanceState(ctx, unit_instance(ctx, unit), 1) == 0) log(ctx, kLogInstanceState, 12611);
    }
    StepFrame(ctx);
  } while (GetLiveEffectCount(ctx) != 0);
  const bool freed_a = departure.free(12623) != 0;
  const bool freed_b = arrival.free(12629) != 0;
  return freed_a && freed_b ? 1 : 0;
}

GUEST_BODY(PlayUnitSoundStart)(GuestContext& ctx) {
  // Nothing is freed before the load, as in the game: until the first start
  // the word holds its value from the image (0, a slot another sound may
  // hold), and the one caller stops every start before the next.
  const uint32_t path = BuildDataPath(ctx, kSoundDirectory, kFlightSound);
  if (LoadSoundChecked(ctx, kUnitActionSoundSlot, path, kSoundKind, GetOptionWord3(ctx), 88) == 0) {
    log(ctx, kLogSoundLoadB, 12461);
    return 0;
  }
  if (PlaySoundChecked(ctx, ctx.read_i32(kUnitActionSoundSlot), 1) == 0) {
    log(ctx, kLogSoundPlay, 12467);
    return 0;
  }
  return 1;
}

GUEST_BODY(PlayUnitSoundStop)(GuestContext& ctx) {
  // A stop forgets the slot it freed: the word would otherwise keep naming a
  // slot that another sound may take next, and a second stop would free that
  // sound. So a word outside the slots means nothing is held, and there is
  // nothing to free (no caller looks at the result). Record 20 counts as
  // held: a load takes it when 0 to 19 are in use, and it is freed like any.
  const int32_t held = ctx.read_i32(kUnitActionSoundSlot);
  if (held < 0 || held >= kSoundSlotCount) return 1;
  const int32_t ok = FreeSoundChecked(ctx, held);
  ctx.write32(kUnitActionSoundSlot, static_cast<uint32_t>(-1));
  if (ok == 0) {
    log(ctx, kLogSoundFree, 12794);
    return 0;
  }
  return 1;
}

}  // namespace game::exe
