// The decoration removal: a cell switches between its low and raised level,
// its first-kind decoration goes, and the scene object at the cell moves two
// of its parts over ten frames, watched from the acting unit's cell when one
// stands there.
#include "exe/common/shared_texts.h"
#include "exe/players/players.h"
#include "exe/sequences/scene_helpers.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace scenes_detail;

namespace {

constexpr uint32_t kRemovalSound = 0x4c130cu;
constexpr int32_t kRemovalSoundLevel = 67;
constexpr int32_t kPasses = 10;
constexpr int32_t kPartStep = 100;
constexpr int32_t kRaise = 3200;
constexpr int32_t kNoActingCellNoFrames = -2;
constexpr uint8_t kNoPlayer = 255;
constexpr uint32_t kPartWordA = 42;
constexpr uint32_t kPartWordB = 48;

void add16(GuestContext& ctx, uint32_t at, int32_t by) {
  ctx.write16(at, static_cast<uint16_t>(ctx.read16(at) + static_cast<uint16_t>(by)));
}

void recompute_visibility(GuestContext& ctx) {
  const uint8_t player = GetCurrentPlayer(ctx);
  if (player != kNoPlayer) RecomputeUnitVisibility(ctx, player);
}

}  // namespace

GUEST_BODY(PlayDecorationRemovalSequence)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t acting_x,
                                          int32_t acting_y) {
  const Camera saved = read_camera(ctx);
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    log_line(ctx, texts::kNoCellText, 6020);
    return 0;
  }
  uint32_t unit = 0, acting_object = 0;
  if (acting_x >= 0) {
    const uint32_t acting_cell =
        GetMapCell(ctx, static_cast<uint32_t>(acting_x), static_cast<uint32_t>(acting_y));
    if (acting_cell == 0) {
      log_line(ctx, texts::kNoCellText, 6043);
      return 0;
    }
    if (ctx.read16(acting_cell + kCellOccupantId) != kNoUnit) {
      unit = GetUnit(ctx, ctx.read16(acting_cell + kCellOccupantId));
      acting_object = ground_object_of(ctx, acting_cell);
      // A cell may still name a unit that is gone (no record), or have lost
      // its ground object: the camera's eye and the unit's size would then be
      // read through a null record. The change is shown from where the
      // camera stands instead.
      if (unit == 0 || acting_object == 0) {
        debug_log(ctx, "decoration removal: acting unit or ground object missing");
        unit = 0;
      }
    }
  }
  if (ctx.read8(cell + kCellDecorKind) == 1) {
    if (RemoveMapDecoration(ctx, ctx.read8(cell + kCellDecorIndex)) == 0)
      log_line(ctx, kLogDecorationNotRemoved, 6097);
    ctx.write8(cell + kCellDecorCounter, 0);
    ctx.write8(cell + kCellDecorKind, kNoLink);
  }
  const uint32_t object = ground_object_of(ctx, cell);
  if (object == 0) {
    log_line(ctx, texts::kNoGroundObjectText, 6112);
    return 0;
  }
  const uint8_t variant = ctx.read8(cell + kCellMarker);
  int32_t step;
  if ((variant & 1) != 0) {
    ctx.write8(cell + kCellMarker, static_cast<uint8_t>(variant - 1));
    ctx.write8(cell + kCellTerrainIndex, 1);
    ctx.write32(cell + kCellGroundHeight, 0);
    ctx.write32(object + kObjectZ, 0);
    step = -kPartStep;
  } else {
    ctx.write8(cell + kCellMarker, static_cast<uint8_t>(variant + 1));
    ctx.write8(cell + kCellTerrainIndex, 2);
    const int32_t height = wrap_add(ctx.read_i32(cell + kCellGroundHeight), kRaise);
    ctx.write32(cell + kCellGroundHeight, static_cast<uint32_t>(height));
    ctx.write32(object + kObjectZ, static_cast<uint32_t>(wrap_add(ctx.read_i32(object + kObjectZ), height)));
    step = kPartStep;
  }
  const Point at = position_of(ctx, object);
  uint32_t scene = scene_object_near(ctx, at, 5000, 5000, 5000);
  if (scene == 0) scene = scene_object_near(ctx, {at.x, at.y, ctx.read_i32(cell + kCellGroundHeight)}, 2, 2, 30000);
  if (scene != 0) {
    if (unit != 0) {
      const Point from = position_of(ctx, acting_object), look = position_of(ctx, scene);
      const int32_t size = GetUnitSizeScaled(ctx, unit);
      MoveCameraToward(ctx, from.x, from.y, wrap_add(look.z, size), look.x, look.y, wrap_add(look.z, size));
    }
    if (step < 0) recompute_visibility(ctx);
    SceneSound sound(ctx);
    if (!sound.load(kRemovalSound, kRemovalSoundLevel, 6211)) return 0;
    if (!sound.play(1, 6217)) return 0;  // the loaded sound is freed on the way out
    SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
    for (int32_t i = 0; i < kPasses; ++i) {
      add16(ctx, scene + kPartWordA, step);
      add16(ctx, scene + kPartWordB, -step);
      if (acting_x != kNoActingCellNoFrames) StepFrame(ctx);
    }
    sound.free(6239);
  }
  if (step > 0) recompute_visibility(ctx);
  if (unit != 0) move_camera_back(ctx, saved);
  return 1;
}

}  // namespace game::exe
