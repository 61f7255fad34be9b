// The map page of the between-mission screen: the campaign map in a 3D view
// whose camera circles a fixed target, turning with a speed that dies away
// and rising within fixed limits.
#include <cstdlib>

#include "exe/between_missions/prep_page_common.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/common/guest_text.h"
#include "exe/display/display.h"
#include "exe/display/options.h"
#include "exe/display/text_windows.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/frame.h"

namespace game::exe {

using namespace prep;

namespace {

constexpr int32_t kHighestEye = 19200;
constexpr int32_t kLowestEye = -9600;

void set_stored_camera(GuestContext& ctx) {
  SetCamera(ctx, word(ctx, kPrepCameraX), word(ctx, kPrepCameraY), word(ctx, kPrepCameraZ),
            word(ctx, kPrepCameraTargetX), word(ctx, kPrepCameraTargetY), word(ctx, kPrepCameraTargetZ));
}

}  // namespace

GUEST_BODY(OpenPrepMapPage)(GuestContext& ctx) {
  ResetFrameTimer(ctx);
  if (EndMission(ctx) == 0) {
    debug_log(ctx, "OpenPrepMapPage: mission not ended");
    return 0;
  }
  // The start mission names are the game's own and fit the field.
  switch (GetSessionByte2(ctx)) {
    case 1: copy_guest_text(ctx, kMissionFileName, kPrepMapMission1, kMissionFileNameSize); break;
    case 2: copy_guest_text(ctx, kMissionFileName, kPrepMapMission2, kMissionFileNameSize); break;
    default: break;
  }
  if (LoadMission(ctx, 3) == 0) {
    debug_log(ctx, "OpenPrepMapPage: map not loaded");
    return 0;
  }
  SetDisplayFog(ctx, 0, 0, 0, 640000, 1440000);
  SetMissionOptionB(ctx, static_cast<uint8_t>(word(ctx, kPrepMissionOption)));
  set_stored_camera(ctx);
  SetMenuRedrawCallback(ctx, DrawPrepMapPage.address);
  set(ctx, kPrepPage, 6);
  set(ctx, kScriptEventVars, 6);
  LoadMenuBackground(ctx, kPrepBackgroundName);
  if (RunMenuScript(ctx, BuildDataPath(ctx, 5, kPrepMenuScript)) == 0) {
    debug_log(ctx, "OpenPrepMapPage: menu script");
    return 0;
  }
  if (word(ctx, kPrepSelectedCellSet) == -1) CloseTextWindow(ctx, 1);
  RedrawPrepScreen(ctx);
  press_under_mouse(ctx);
  if (HighlightMapChoiceEntry(ctx, word(ctx, kPrepMissionOption)) == 0) {
    debug_log(ctx, "OpenPrepMapPage: no places for the mission code");
    return 0;
  }
  return 1;
}

GUEST_BODY(DrawPrepMapPage)(GuestContext& ctx) {
  if (GetOptionWord8(ctx) == 1) DrawMapView(ctx, 0, 0, 0, 0);
}

GUEST_BODY(DrawMapView)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t turn, int32_t rise) {
  GuestFrame frame(ctx);
  const uint32_t offset = frame.alloc(12);
  const uint32_t angles = frame.alloc(8);
  const uint32_t turned = frame.alloc(12);
  ctx.write32(offset, static_cast<uint32_t>(word(ctx, kPrepCameraX)) - static_cast<uint32_t>(word(ctx, kPrepCameraTargetX)));
  ctx.write32(offset + 4, static_cast<uint32_t>(word(ctx, kPrepCameraY)) - static_cast<uint32_t>(word(ctx, kPrepCameraTargetY)));
  ctx.write32(offset + 8, 0);

  // A stronger push takes over the turn; otherwise the turn dies away by half.
  const int32_t delta = word(ctx, kPrepCameraDelta);
  // magnitudes in 64 bits: -2^31 has none in 32 and would lose to every push
  const auto magnitude = [](int32_t v) { return v < 0 ? -int64_t{v} : int64_t{v}; };
  set(ctx, kPrepCameraDelta, magnitude(turn) > magnitude(delta) ? turn : delta / 2);
  set(ctx, kPrepCameraStep,
      static_cast<int32_t>(static_cast<uint32_t>(word(ctx, kPrepCameraStep)) +
                           static_cast<uint32_t>(word(ctx, kPrepCameraDelta))));
  ctx.write16(angles, 0);
  ctx.write16(angles + 2, 0);
  ctx.write16(angles + 4, static_cast<uint16_t>(word(ctx, kPrepCameraStep)));
  ctx.write16(angles + 6, 0);
  RotatePointByAngles(ctx, offset, angles, turned);

  // Summed wide: a rise that would carry the 32-bit height past its range
  // stops at the limit it heads for instead of wrapping round to the other.
  int64_t height = int64_t{word(ctx, kPrepCameraZ)} + rise;
  if (height > kHighestEye) height = kHighestEye;
  if (height < kLowestEye) height = kLowestEye;
  set(ctx, kPrepCameraZ, static_cast<int32_t>(height));

  const uint32_t tx = ctx.read32(kPrepCameraTargetX), ty = ctx.read32(kPrepCameraTargetY);
  SetCamera(ctx, static_cast<int32_t>(tx + ctx.read32(turned)), static_cast<int32_t>(ty + ctx.read32(turned + 4)),
            word(ctx, kPrepCameraZ), static_cast<int32_t>(tx), static_cast<int32_t>(ty), word(ctx, kPrepCameraTargetZ));
  if (GetOptionWord8(ctx) == 1)
    SetViewTarget(ctx, GetMenuBackgroundPixels(ctx), static_cast<int32_t>(GetMenuBackgroundValue(ctx)), kPrepMapViewX,
                  kPrepMapViewY, kPrepMapViewWidth, kPrepMapViewHeight, 0);
  else
    SetViewTarget(ctx, pixels, pitch, kPrepMapViewX, kPrepMapViewY, kPrepMapViewWidth, kPrepMapViewHeight, 0);
  DrawMapPreviewObjects(ctx);
  RenderScene(ctx);
}

}  // namespace game::exe
