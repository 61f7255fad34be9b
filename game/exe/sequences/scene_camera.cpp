// The camera approach every scene and the in-game camera use, the checked
// sound calls, and the script's camera ride.
#include "exe/sequences/scene_helpers.h"
#include "exe/shell/sound.h"

namespace game::exe {

using namespace scenes_detail;

namespace {

constexpr int32_t kApproachSettled = 30;   // every value in hand at most this: arrived
constexpr int32_t kApproachFarDifference = 500;
constexpr int32_t kApproachFastDivisor = 3;
constexpr int32_t kApproachSlowDivisor = 6;

constexpr int32_t kRideSoundLevel = 74;
constexpr int32_t kRideEndSoundLevel = 75;
constexpr int32_t kRideEndFrames = 30;

}  // namespace

// Moves all six camera values by a fraction of the distance left on each frame, so the flight
// starts fast and slows down. It returns only when the flight is over, and the answer is 1 on each
// path.
GUEST_BODY(MoveCameraToward)(GuestContext& ctx, int32_t eye_x, int32_t eye_y, int32_t eye_z, int32_t target_x,
                             int32_t target_y, int32_t target_z) {
  SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
  const int32_t wanted[6] = {eye_x, eye_y, eye_z, target_x, target_y, target_z};
  Camera now = read_camera(ctx);
  // Only the eye's height decides this: a large difference cuts straight to the goal without
  // stepping a frame.
  if (magnitude(wrap_sub(now.v[2], eye_z)) > kCameraJumpHeight) {
    SetCamera(ctx, eye_x, eye_y, eye_z, target_x, target_y, target_z);
    return 1;
  }
  int32_t in_hand[6];
  int32_t divisor = kApproachSlowDivisor;
  for (int k = 0; k < 6; ++k) {
    in_hand[k] = wrap_sub(now.v[k], wanted[k]);
    // One value 500 or more away is enough to speed up all six. The divisor is chosen once and
    // kept as the distance shrinks.
    if (magnitude(in_hand[k]) >= kApproachFarDifference) divisor = kApproachFastDivisor;
  }
  for (;;) {
    bool settled = true;
    // The first test sees the full differences, so a camera already within 30 does not move. Later
    // tests see the last step taken, not the distance left.
    for (int k = 0; k < 6; ++k) settled = settled && magnitude(in_hand[k]) <= kApproachSettled;
    if (settled) return 1;
    for (int k = 0; k < 6; ++k) in_hand[k] = wrap_sub(now.v[k], wanted[k]) / divisor;
    // Shows the position before the step, and the last step is never shown. With one value 600
    // away, the frames show it at 600, 400, 267, 178, 119 and 80 from the goal; the step of 26
    // then ends the flight.
    SetCamera(ctx, now.v[0], now.v[1], now.v[2], now.v[3], now.v[4], now.v[5]);
    StepFrame(ctx);
    for (int k = 0; k < 6; ++k) now.v[k] = wrap_sub(now.v[k], in_hand[k]);
  }
}

// Logs a failure and passes it on as 0, so a scene can choose to continue in silence.
GUEST_BODY(LoadSoundChecked)(GuestContext& ctx, uint32_t slot_var, uint32_t path, int32_t kind, int32_t volume,
                             int32_t level) {
  if (LoadSoundSlot(ctx, slot_var, path, kind, volume, level) != 0) return 1;
  log_line(ctx, kLogSoundLoad, 13873);
  return 0;
}

GUEST_BODY(PlaySoundChecked)(GuestContext& ctx, int32_t slot, uint32_t flags) {
  if (PlaySoundSlot(ctx, slot, flags) != 0) return 1;
  log_line(ctx, kLogSoundPlay, 13896);
  return 0;
}

GUEST_BODY(FreeSoundChecked)(GuestContext& ctx, int32_t slot) {
  if (FreeSoundSlot(ctx, slot) != 0) return 1;
  log_line(ctx, kLogSoundFree, 13918);
  return 0;
}

GUEST_BODY(PlayScriptCameraSequence)(GuestContext& ctx, int32_t eye_x, int32_t eye_y, int32_t eye_z,
                                     int32_t target_x, int32_t target_y, int32_t target_z, int32_t frames,
                                     int32_t step_x, int32_t step_y, int32_t step_z) {
  SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
  SceneSound ride(ctx);
  SceneSound end(ctx);
  ride.load(kRideSound, kRideSoundLevel, 4431);
  // Loaded before the ride, so no load falls between the last ride frame and the end sound.
  end.load(kRideEndSound, kRideEndSoundLevel, 4438);
  ride.play(1, 4445);
  Point eye{eye_x, eye_y, eye_z};
  for (int32_t i = 0; i < frames; ++i) {
    SetCamera(ctx, eye.x, eye.y, eye.z, target_x, target_y, target_z);
    // The file objects move by the same step as the eye, while the target stays fixed. With step_x
    // 50 and 10 frames, the last eye shown is 450 from the start, but the objects have moved 500.
    MoveFileObjects(ctx, wrap_sub(0, step_x), wrap_sub(0, step_y), wrap_sub(0, step_z), 0, 0, 0);
    eye = {wrap_sub(eye.x, step_x), wrap_sub(eye.y, step_y), wrap_sub(eye.z, step_z)};
    StepFrame(ctx);
  }
  ride.free(4478);
  end.play(0, 4485);
  // Gives the end sound 30 frames to be heard before it is freed.
  for (int32_t i = 0; i < kRideEndFrames; ++i) StepFrame(ctx);
  end.free(4495);
  return 1;
}

}  // namespace game::exe
