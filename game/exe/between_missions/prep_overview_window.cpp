// The map overview window of the between-mission screen: the whole map of
// the mission seen from straight above, with the map view's overlay, in the
// screen's view rectangle.
#include "exe/between_missions/prep_page_common.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/menu_kit.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/memory_helpers.h"

namespace game::exe {

using namespace prep;

namespace {

constexpr int32_t kEyeHeight = 146000;
constexpr int32_t kBoardFrameBuffer = 3;  // display mode of the 3D board

void draw_view(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  SetViewTarget(ctx, pixels, pitch, kPrepMapViewX, kPrepMapViewY, kPrepMapViewWidth, kPrepMapViewHeight, 0);
  DrawSceneObjects(ctx, 0);
  RenderScene(ctx);
  DrawCellInfo(ctx, pixels, pitch, 0, kPrepMapViewX, kPrepMapViewY, kPrepMapViewWidth, kPrepMapViewHeight, -1, -1,
               GetFont(ctx, 0), 1);
}

}  // namespace

GUEST_BODY(OpenMapOverviewWindow)(GuestContext& ctx) {
  if (!run_page_script(ctx, DrawMapOverviewWindow.address, 10, "OpenMapOverviewWindow: menu script")) return 0;
  press_under_mouse(ctx);
  RedrawPrepScreen(ctx);
  return 1;
}

GUEST_BODY(DrawMapOverviewWindow)(GuestContext& ctx) {
  // Straight down on the middle of the map, in the guest's 32-bit arithmetic.
  auto middle = [](int32_t cells) {
    const auto far = static_cast<int32_t>((static_cast<uint32_t>(cells) - 1) * kCellSpacing + 800);
    return far / 2;
  };
  const int32_t cx = middle(GetMissionMapHeight(ctx));
  const int32_t cy = middle(GetMissionMapWidth(ctx));
  SetCamera(ctx, cx, cy - 100, kEyeHeight, cx, cy, 0);

  const uint32_t background = GetMenuBackgroundPixels(ctx);
  const auto background_pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  if (GetDisplayMode(ctx) != kBoardFrameBuffer) {
    draw_view(ctx, background, background_pitch);
    return;
  }
  const uint32_t screen = LockScreen(ctx);
  draw_view(ctx, screen, GetScreenPitch(ctx));
  UnlockScreen(ctx);
  const uint32_t copy = LockScreenAlt(ctx);
  // A failed lock or a background not yet loaded gives null, and the copy
  // would then read or write the guest's lowest pages: nothing is copied.
  if (copy != 0 && background != 0) {
    const int32_t pitch = GetScreenPitch(ctx);
    const auto bytes = static_cast<uint32_t>(GetDisplayParam(ctx, 2));
    CopyRows32(ctx, copy + static_cast<uint32_t>(kPrepMapViewY * pitch) + kPrepMapViewX * bytes,
               background + static_cast<uint32_t>(kPrepMapViewY * background_pitch) + kPrepMapViewX * bytes, pitch,
               background_pitch, kPrepMapViewWidth * bytes, kPrepMapViewHeight);
  }
  UnlockScreenAlt(ctx);
}

}  // namespace game::exe
