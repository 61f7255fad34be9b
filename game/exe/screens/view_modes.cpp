// The four views of the in-game camera, the box it may stand in, the stored
// camera of each view, and the switches between them.
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/shell/sound.h"

namespace game::exe {

namespace v = view;

namespace {

// Keeps the current camera view as a mode word in guest memory and moves the camera to match it.
// The switches read the current selection, write the mode and hand the cell to a focusing routine.
// The overview works from the camera box instead, so InitViewCameras has to fill that box before
// anything asks for its centre or clamps to it. The cell view is the common fallback, used for a
// missing selection and for an unlisted mode.
constexpr int32_t kOverviewHeight = 146000;

// Midpoint of the box on one axis (0 = x, 1 = y, 2 = z): limits 800 and 20000 give 10400.
int32_t bound_centre(GuestContext& ctx, uint32_t axis) {
  return (ctx.read_i32(v::kBoundsMin + 4 * axis) + ctx.read_i32(v::kBoundsMax + 4 * axis)) / 2;
}

// A failed sound call is only logged, so it never stops a view switch.
void play_view_sound(GuestContext& ctx) {
  const int32_t slot = ctx.read_i32(game_panel::kViewSound);
  if (SetSoundSlotControl(ctx, 1, slot, 0) == 0) debug_log(ctx, "view sound not centred");
  if (PlaySoundSlot(ctx, slot, 0) == 0) debug_log(ctx, "view sound not played");
}

struct Selected {
  uint16_t id;
  uint32_t x, y;
};

// GetSelection writes its results through guest addresses, so they need slots in a guest frame.
// The values are copied out while that frame still exists, and only 16 bits of the id slot are
// read.
Selected read_selection(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t id = frame.alloc(4);
  const uint32_t x = frame.alloc(4);
  const uint32_t y = frame.alloc(4);
  GetSelection(ctx, id, x, y);
  return {ctx.read16(id), ctx.read32(x), ctx.read32(y)};
}

}  // namespace

GUEST_BODY(InitViewCameras)(GuestContext& ctx) {
  for (uint32_t axis = 0; axis < 3; ++axis) ctx.write32(v::kBoundsMin + 4 * axis, 800);
  // 0x419a60 gives the cells along x (the row length), 0x419a50 those along y.
  ctx.write32(v::kBoundsMax + 0, static_cast<uint32_t>(GetMissionMapHeight(ctx) * kCellSpacing - kCellSpacing));
  // One spacing less than the full row: 50 cells give an upper limit of 49 spacings.
  ctx.write32(v::kBoundsMax + 4, static_cast<uint32_t>(GetMissionMapWidth(ctx) * kCellSpacing - kCellSpacing));
  ctx.write32(v::kBoundsMax + 8, static_cast<uint32_t>(GetMissionValueC(ctx)));
  guest_fill(ctx, v::kChaseCamera, 0, 24);
  guest_fill(ctx, v::kEyeCamera, 0, 24);
  ctx.write32(v::kCellCamera + 0, 0);
  ctx.write32(v::kCellCamera + 4, 0);
  SetCellViewTarget(ctx);
  ctx.write32(v::kOverviewZoom, 40);
}

// Returns 1 when the camera was placed over the first deployment cell, and 0 otherwise. Either
// placement is followed by SetCellView, which leaves the cell mode set.
GUEST_BODY(InitCameraPresets)(GuestContext& ctx) {
  const uint32_t base = GetMapCellBase(ctx);
  const int32_t count = GetMapCellCount(ctx);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = base + static_cast<uint32_t>(i) * kMapCellSize;
    const uint8_t cls = ctx.read8(cell + kCellClass);
    if (cls < kCellDeployFirst || cls > kCellDeployLast) continue;
    const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
    if (object == 0) {
      // The search ends here with the camera untouched; the centre placement below is only for
      // maps with no deployment cell.
      debug_log(ctx, "deployment cell without a ground object");
      return 0;
    }
    const int32_t ox = ctx.read_i32(object + 16), oy = ctx.read_i32(object + 20), oz = ctx.read_i32(object + 24);
    SetCamera(ctx, ox, oy, oz, ox, oy, 0);
    SetCellView(ctx);
    return 1;
  }
  const int32_t x = bound_centre(ctx, 0), y = bound_centre(ctx, 1), z = bound_centre(ctx, 2);
  SetCamera(ctx, x, y, z, x, y + 100, 100);
  SetCellView(ctx);
  return 0;
}

GUEST_BODY(ApplyGameViewMode)(GuestContext& ctx) {
  switch (ctx.read_i32(v::kMode)) {
    case v::kModeOverview:
      ctx.write32(v::kMode, v::kModeOverview);
      ShowMapOverview(ctx);
      break;
    case v::kModeUnitEye: SetUnitEyeView(ctx); break;
    case v::kModeChase: SetViewMode2(ctx); break;
    default: SetCellView(ctx); break;
  }
  return 1;
}

GUEST_BODY(SetOverviewMode)(GuestContext& ctx) {
  ctx.write32(v::kMode, v::kModeOverview);
  return ShowMapOverview(ctx);
}

GUEST_BODY(ShowMapOverview)(GuestContext& ctx) {
  const int32_t x = bound_centre(ctx, 0);
  const int32_t y = bound_centre(ctx, 1);
  // The eye sits 100 short of the target in y, so the line of sight is not exactly vertical.
  const int32_t camera[6] = {x, y - 100, kOverviewHeight, x, y, 0};
  SetCamera(ctx, camera[0], camera[1], camera[2], camera[3], camera[4], camera[5]);
  for (uint32_t i = 0; i < 6; ++i) ctx.write32(v::kOverviewCamera + 4 * i, static_cast<uint32_t>(camera[i]));
  SetShowActionsFlag(ctx, 1);
  return 1;
}

GUEST_BODY(SetUnitEyeView)(GuestContext& ctx) {
  const Selected sel = read_selection(ctx);
  if (sel.id == kNoSelection) return SetCellView(ctx);
  ctx.write32(v::kMode, v::kModeUnitEye);
  return SetCameraOverCell(ctx, sel.x, sel.y);
}

// The selection is tested before the sound is played, so the fallback, which plays it itself,
// sounds once and not twice.
GUEST_BODY(SetViewMode2)(GuestContext& ctx) {
  const Selected sel = read_selection(ctx);
  if (sel.id == kNoSelection) return SetCellView(ctx);
  play_view_sound(ctx);
  ctx.write32(v::kMode, v::kModeChase);
  return FocusCameraOnUnit(ctx, sel.x, sel.y, 8, 7, 0, 1);
}

// The id is not tested, which lets the other views end here when nothing is selected.
GUEST_BODY(SetCellView)(GuestContext& ctx) {
  const Selected sel = read_selection(ctx);
  play_view_sound(ctx);
  ctx.write32(v::kMode, v::kModeCell);
  return FocusCameraOnCell(ctx, sel.x, sel.y);
}

// Changes state only; the camera stays put until a routine such as ApplyGameViewMode moves it.
GUEST_BODY(SetGameViewModeTwo)(GuestContext& ctx) {
  ctx.write32(v::kMode, v::kModeChase);
  ctx.write32(v::kChaseQuarter, 0);
}

// Steps wrap within 0..3: -1 takes 3 to 0, 1 takes 0 to 3, and 2 swaps 1 with 3. Another step
// leaves the quarter as it was.
GUEST_BODY(TurnChaseViewQuarter)(GuestContext& ctx, int32_t step) {
  const uint32_t q = ctx.read32(v::kChaseQuarter);
  uint32_t turned = q;
  if (step == -1) {
    turned = q == 3 ? 0 : q + 1;
  } else if (step == 1) {
    turned = q == 0 ? 3 : q - 1;
  } else if (step == 2) {
    turned = q >= 2 ? q - 2 : q + 2;
  }
  ctx.write32(v::kChaseQuarter, turned);
}

// The arguments are guest addresses of the coordinates, which are corrected in place. Limits are
// inclusive, and 1 means nothing changed: an x of 500 under a lower limit of 800 becomes 800 and
// the result is 0.
GUEST_BODY(ClampToCameraBounds)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t z) {
  int32_t unchanged = 1;
  const uint32_t words[3] = {x, y, z};
  for (uint32_t axis = 0; axis < 3; ++axis) {
    const int32_t value = ctx.read_i32(words[axis]);
    const int32_t low = ctx.read_i32(v::kBoundsMin + 4 * axis);
    const int32_t high = ctx.read_i32(v::kBoundsMax + 4 * axis);
    if (value < low) {
      ctx.write32(words[axis], static_cast<uint32_t>(low));
      unchanged = 0;
    } else if (value > high) {
      ctx.write32(words[axis], static_cast<uint32_t>(high));
      unchanged = 0;
    }
  }
  return unchanged;
}

GUEST_BODY(GetGameViewMode)(GuestContext& ctx) { return ctx.read_i32(v::kMode); }
// Reads the player panel request, a separate word from the view mode.
GUEST_BODY(GetGameViewModeWord)(GuestContext& ctx) { return ctx.read_i32(v::kPlayerPanelRequest); }
GUEST_BODY(ClearGameViewModeWord)(GuestContext& ctx) { ctx.write32(v::kPlayerPanelRequest, 0); }

}  // namespace game::exe
