// An object dropped from the sky onto a free cell, which it marks; later a
// new unit may emerge from such a cell in place of the object.
#include <cstdlib>

#include "exe/common/shared_texts.h"
#include "exe/sequences/unit_seq_common.h"
#include "exe/sequences/unit_sequences.h"

namespace game::exe {

using namespace unit_seq;

namespace {

constexpr uint32_t kEmergeSound = 0x4c1218u;

constexpr int32_t kSceneObjectsForDrop = 140;
constexpr int32_t kDropHeight = 32000;
constexpr int32_t kCameraReach = 14400;
constexpr uint32_t kNoPlayer255 = 255;

// The camera turns toward `target` when its target stands more than a few
// cells from the ground object in x or y.
void turn_if_far(GuestContext& ctx, Point g, Point target) {
  // the distances in 64 bits, where positions far apart would wrap a 32-bit
  // difference and leave the camera where it is
  const Camera cam = read_camera(ctx);
  if (std::llabs(static_cast<int64_t>(cam.tx) - g.x) > kCameraReach ||
      std::llabs(static_cast<int64_t>(cam.ty) - g.y) > kCameraReach)
    MoveCameraToward(ctx, cam.ex, cam.ey, cam.ez, target.x, target.y, target.z);
}

}  // namespace

GUEST_BODY(PlayObjectDropSequence)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t mark, uint32_t name,
                                   int32_t height) {
  if (GetSceneObjectCount(ctx) > kSceneObjectsForDrop) return 1;
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    log(ctx, texts::kNoCellText, 10284);
    return 0;
  }
  if (IsCellFreeForUnit(ctx, x, y, kNoUnitId) == 0) return 1;
  const uint32_t ground = ground_object(ctx, cell);
  if (ground == 0) {
    log(ctx, texts::kNoGroundObjectText, 10311);
    return 0;
  }
  const Point g = position(ctx, ground);
  Sound sound(ctx);
  sound.load(kLandingSound, 70, kLogSoundLoadB, 10323);
  turn_if_far(ctx, g, {g.x, g.y, wrap_add(g.z, 4800)});

  const int32_t angle = random_int(ctx, 0, 4095);
  // Without the new record there is nothing of ours to drop: the last-added
  // record is then another object, which must stay where it is.
  uint32_t object = 0;
  if (AddSceneObject(ctx, name, g.x, g.y, kDropHeight, 0, 0, static_cast<uint32_t>(angle)) == 0)
    log(ctx, kLogNotAdded, 10360);
  else
    object = GetLastAddedSceneObject(ctx);
  ctx.write8(cell + kCellTerrainIndex, kTerrainMarked);
  ctx.write8(cell + kCellMarker, static_cast<uint8_t>(mark));
  SetSequenceOverlayMode(ctx, 4);

  // The fall, each frame 480 further than the one before. The height is held
  // wide: with a ground height from the map near the lowest 32-bit value a
  // 32-bit height could step past it, wrap to the top and fall on for
  // thousands more frames.
  if (g.z < kDropHeight) {
    int64_t z = kDropHeight;
    for (int64_t step = 1600;; step += 480) {
      z -= step;
      if (object != 0) ctx.write32(object + kObjectZ, static_cast<uint32_t>(static_cast<int32_t>(z)));
      StepFrame(ctx);
      if (z <= g.z) break;
    }
  }
  if (object != 0) ctx.write32(object + kObjectZ, static_cast<uint32_t>(g.z));
  SpawnParticlesKind9AtCell(ctx, x, y);
  ctx.write32(ground + kObjectZ, static_cast<uint32_t>(height));
  ctx.write32(cell + kCellGroundHeight, static_cast<uint32_t>(height));
  sound.play(0, 10414);
  for (int i = 0; i < 3; ++i) StepFrame(ctx);
  sound.free_always(10429);
  return 1;
}

GUEST_BODY(PlayUnitEmergenceSequence)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t type) {
  if (GameRandomInt(ctx, 0, 15) > 2) return 1;
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    log(ctx, texts::kNoCellText, 10467);
    return 0;
  }
  const uint32_t ground = ground_object(ctx, cell);
  if (ground == 0) {
    log(ctx, texts::kNoGroundObjectText, 10479);
    return 0;
  }
  const Point g = position(ctx, ground);
  Sound sound(ctx);
  sound.load(kEmergeSound, 99, kLogSoundLoadB, 10491);
  int32_t index = 0;
  const uint32_t object = scene_object_near(ctx, g, 5000, 5000, 9600, index);
  if (object == 0) {
    sound.free_always(10629);
    return 1;
  }
  turn_if_far(ctx, g, g);
  SetSequenceOverlayMode(ctx, 4);
  UpdateCellHeight(ctx, object, 1, 0, 1);
  if (RemoveSceneObject(ctx, index) == 0) return fail(ctx, kLogNotRemoved, 10568, {&sound});
  ctx.write8(cell + kCellMarker, 0);
  ctx.write32(cell + kCellGroundHeight, 0);
  {
    GuestFrame frame(ctx);
    const uint32_t id = frame.alloc(4);
    PlaceUnitNear(ctx, kNoPlayer255, static_cast<uint32_t>(type), texts::kEmptyText, 0, 0, x, y, 0, id);
  }
  if (RecomputeUnitVisibility(ctx, 0) == 0) log(ctx, texts::kNoVisibilityText, 10602);
  SpawnParticlesKind68AtPoint(ctx, g.x, g.y, g.z);
  sound.play(0, 10614);
  wait_for_effects(ctx);
  sound.free_always(10629);
  return 1;
}

}  // namespace game::exe
