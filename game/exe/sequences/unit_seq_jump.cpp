// A unit's jump from its cell onto another in one arc, the camera watching
// the path point from where its eye stands.
#include <algorithm>
#include <cstdlib>

#include "exe/common/shared_texts.h"
#include "exe/rules/unit_rules.h"
#include "exe/sequences/unit_seq_common.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace unit_seq;

namespace {

constexpr uint32_t kStepFactor = 0x4b11d8u;  // double: direction to steps a frame
constexpr uint32_t kLogNoDisplayState = 0x4c1390u;
constexpr uint32_t kTakeOffSound = 0x4c1384u;
constexpr uint8_t kNoPlayer = 255;

struct TakeOff {
  uint32_t name;
  int32_t level, load_line, play_line;
};
// The sound of a unit with a player, then the three of one without, by draw.
constexpr TakeOff kPlayerTakeOff{kTakeOffSound, 69, 6940, 6946};
constexpr TakeOff kDrawnTakeOff[3] = {{0x4c1100u, 59, 6966, 6972}, {0x4c110cu, 60, 6981, 6987}, {0x4c1118u, 61, 6996, 7002}};

constexpr int32_t kFrameDistance = 480;
constexpr int32_t kGravity = 160;

}  // namespace

GUEST_BODY(PlayUnitJumpSequence)(GuestContext& ctx, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
  const auto failed = [&](uint32_t message, int32_t line) {
    log(ctx, message, line);
    return 0;
  };
  const Camera cam = read_camera(ctx);
  const uint32_t c1 = GetMapCell(ctx, x1, y1);
  if (c1 == 0) return failed(texts::kNoCellText, 6781);
  const uint32_t unit = GetUnit(ctx, occupant(ctx, c1));
  if (unit == 0) return failed(texts::kNoUnitText, 6793);
  const uint32_t c2 = GetMapCell(ctx, x2, y2);
  if (c2 == 0) return failed(texts::kNoCellText, 6811);
  const uint32_t o1 = ground_object(ctx, c1);
  if (o1 == 0) return failed(texts::kNoGroundObjectText, 6831);
  const Point start = position(ctx, o1);
  const Point p0{start.x, start.y, wrap_add(start.z, GetUnitReach(ctx, 0))};
  const uint32_t o2 = ground_object(ctx, c2);
  if (o2 == 0) return failed(texts::kNoGroundObjectText, 6845);
  const Point end = position(ctx, o2);

  int32_t sx = 0, sy = 0, vz = 0;
  uint32_t pitch = 0, heading = 0;
  {
    GuestFrame frame(ctx);
    const uint32_t v = frame.alloc(32);
    GetLineStep(ctx, p0.x, p0.y, p0.z, end.x, end.y, end.z, v, v + 8, v + 16, 1);
    const double k = ctx.read_f64(kStepFactor);
    sx = crt_ftol(ctx, ctx.read_f64(v) * k);
    sy = crt_ftol(ctx, ctx.read_f64(v + 8) * k);
    vz = crt_ftol(ctx, ctx.read_f64(v + 16) * k);
    DirectionAngles(ctx, p0.x, p0.y, p0.z, end.x, end.y, wrap_add(p0.z, 500), 0, v + 24, v + 28);
    pitch = ctx.read32(v + 24);
    heading = ctx.read32(v + 28);
  }
  if (SetUnitDisplayState(ctx, unit, 0) == 0) return failed(kLogNoDisplayState, 6895);
  const int32_t inst = unit_instance(ctx, unit);
  SetInstanceAngles(ctx, inst, pitch, 0, heading);

  // Measured in 64 bits: the difference of two far points, or its
  // magnitude, would wrap in 32 to a wrong frame count.
  const int64_t reach = std::max(std::llabs(static_cast<int64_t>(p0.x) - end.x), std::llabs(static_cast<int64_t>(p0.y) - end.y));
  const auto frames = static_cast<int32_t>(reach / kFrameDistance);
  vz = wrap_add(vz, kGravity * (frames / 2));

  const bool has_player = ctx.read8(unit + kUnitOwner) != kNoPlayer;
  Sound take_off(ctx);
  const TakeOff* sound = &kPlayerTakeOff;
  if (!has_player) {
    const int32_t r = random_int(ctx, 0, 3);
    sound = r >= 0 && r < 3 ? &kDrawnTakeOff[r] : nullptr;
  }
  if (sound != nullptr) {
    if (take_off.load(sound->name, sound->level) == 0) return failed(kLogSoundLoadB, sound->load_line);
    if (take_off.play(0, sound->play_line) == 0) {
      take_off.release();
      return 0;
    }
  }
  if (has_player) SpawnParticlesKind9AtCell(ctx, x1, y1);

  Point p = p0;
  for (int32_t f = 0; f < frames; ++f) {
    SetCamera(ctx, cam.ex, cam.ey, cam.ez, p.x, p.y, p.z);
    if (has_player) SpawnParticlesKind10And50AtPoint(ctx, p.x, p.y, wrap_add(p.z, 1600));
    SetInstancePosition(ctx, inst, p.x, p.y, wrap_add(p.z, 160));
    StepFrame(ctx);
    p = {wrap_add(p.x, sx), wrap_add(p.y, sy), wrap_add(p.z, vz)};
    vz = wrap_sub(vz, kGravity);
  }
  SetInstancePosition(ctx, inst, end.x, end.y, wrap_add(end.z, 160));
  StepFrame(ctx);
  take_off.free(7072);

  SpawnParticlesKind9AtCell(ctx, x2, y2);
  // The game leaves this variable as the stack had it; a load that fails
  // would then hand a stray word to the play and free, which could play or
  // free another sound's slot. Starting at -1 as the take-off's does, a
  // failed load leaves nothing to play or free.
  Sound landing(ctx);
  landing.load(kLandingSound, 70, kLogSoundLoadB, 7089);
  landing.play(0, 7092);
  wait_for_effects(ctx);
  landing.free(7107);
  return 1;
}

}  // namespace game::exe
