// The map overview window: the camera over the middle of the map from its
// size, and the view drawn into the menu background directly or through the
// 3D board's frame buffer.
#include <algorithm>

#include "exe/between_missions/prep_pages2.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/memory_helpers.h"
#include "prep_page_fixture.h"

namespace game::exe::test {
namespace {

// The two made-up addresses lie far apart, so a logged comparison or offset shows which of the two
// locked surfaces a routine was given.
constexpr uint32_t kOverviewScreen = 0x0c000000u;
constexpr uint32_t kCopy = 0x0d000000u;

class OverviewWindow : public PrepPageTest {
 protected:
  OverviewWindow() {
    stand_in(GetMissionMapWidth, [this](GuestContext&) { return width; });
    stand_in(GetMissionMapHeight, [this](GuestContext&) { return height; });
    stand_in(SetCamera, [this](GuestContext&, int32_t ex, int32_t ey, int32_t ez, int32_t tx, int32_t ty, int32_t tz) {
      camera = {ex, ey, ez, tx, ty, tz};
      return 1;
    });
    stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return kPrepBackground; });
    stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
    stand_in(GetDisplayMode, [this](GuestContext&) { return display_mode; });
    // The first figure is 1 when the view is aimed at the locked screen and 0 otherwise, so the
    // log tells the direct path from the one through the frame buffer.
    stand_in(SetViewTarget, [this](GuestContext&, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, uint32_t w,
                                   int32_t h, int32_t) {
      return logged("view " + std::to_string(pixels == kOverviewScreen) + " " + std::to_string(pitch) + " " +
                    std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h));
    });
    stand_in(DrawSceneObjects, [this](GuestContext&, int32_t) { return logged("objects"); });
    stand_in(RenderScene, [this](GuestContext&) { return logged("render"); });
    stand_in(GetFont, [](GuestContext&, int32_t n) { return 10 + n; });
    stand_in(DrawCellInfo, [this](GuestContext&, uint32_t pixels, int32_t, uint32_t label_mode, int32_t, int32_t,
                                  int32_t, int32_t, int32_t cx, int32_t cy, int32_t font, int32_t icons) {
      EXPECT_EQ(label_mode, 0u) << "icons, no labels";
      return logged("overlay " + std::to_string(pixels == kOverviewScreen) + " " + std::to_string(cx) + "," +
                    std::to_string(cy) + " " + std::to_string(font) + " " + std::to_string(icons));
    });
    stand_in(LockScreen, [this](GuestContext&) { return logged("lock", kOverviewScreen); });
    stand_in(UnlockScreen, [this](GuestContext&) { return logged("unlock"); });
    stand_in(LockScreenAlt, [this](GuestContext&) { return logged("lock alt", kCopy); });
    stand_in(UnlockScreenAlt, [this](GuestContext&) { return logged("unlock alt"); });
    stand_in(GetScreenPitch, [](GuestContext&) { return 2048; });
    stand_in(GetDisplayParam, [](GuestContext&, int32_t) { return 2; });
    stand_in(CopyRows32, [this](GuestContext&, uint32_t src, uint32_t dst, int32_t sp, int32_t dp, uint32_t bytes,
                                uint32_t rows) {
      log("copy " + std::to_string(src - kCopy) + " " + std::to_string(dst - kPrepBackground) + " " + std::to_string(sp) +
          " " + std::to_string(dp) + " " + std::to_string(bytes) + "x" + std::to_string(rows));
    });
  }
  int32_t width = 42, height = 42, display_mode = 1;
  std::vector<int32_t> camera;
};

TEST_F(OverviewWindow, CameraOverTheMiddleOfTheMap) {
  struct Case {
    int32_t width, height;
    std::vector<int32_t> camera;
  };
  // Each coordinate is 1600 x cells - 1200, with x taken from the height and y from the width: the
  // map of 10 by 20 gives x = 1600 x 20 - 1200 = 30800 and y = 1600 x 10 - 1200 = 14800. The
  // square maps cannot show that exchange. The eye sits 146000 above the target and 100 less in y.
  for (const Case& c : {Case{42, 42, {66000, 65900, 146000, 66000, 66000, 0}},
                        Case{1, 1, {400, 300, 146000, 400, 400, 0}},
                        Case{10, 20, {30800, 14700, 146000, 30800, 14800, 0}},
                        // A map of no cells, halved as the guest halves: toward zero.
                        Case{0, 0, {-1200, -1300, 146000, -1200, -1200, 0}}}) {
    width = c.width;
    height = c.height;
    call(DrawMapOverviewWindow);
    EXPECT_EQ(camera, c.camera) << c.width << " x " << c.height;
  }
}

TEST_F(OverviewWindow, DrawnIntoTheBackgroundOrThroughTheFrameBuffer) {
  call(DrawMapOverviewWindow);
  // In mode 1 the view goes straight into the menu background with its pitch of 1280, and no
  // surface is locked. The overlay gets -1,-1 for its cell and font 10, the slot GetFont gives for
  // 0.
  EXPECT_EQ(calls, (std::vector<std::string>{"view 0 1280 65,57 518x306", "objects", "render", "overlay 0 -1,-1 10 1"}));
  display_mode = 3;
  calls.clear();
  call(DrawMapOverviewWindow);
  // The screen is unlocked before the other lock is taken for copying. Both offsets point at 65,57
  // with two bytes per pixel: 57 x 2048 + 130 = 116866 in the source and 57 x 1280 + 130 = 73090
  // in the background. A row is 518 x 2 = 1036 bytes.
  EXPECT_EQ(calls, (std::vector<std::string>{"lock", "view 1 2048 65,57 518x306", "objects", "render",
                                             "overlay 1 -1,-1 10 1", "unlock", "lock alt",
                                             "copy 116866 73090 2048 1280 1036x306", "unlock alt"}));
  // Without a locked copy or a background there is nothing to copy between.
  for (const bool no_copy : {true, false}) {
    stand_in(LockScreenAlt, [this, no_copy](GuestContext&) { return logged("lock alt", no_copy ? 0u : kCopy); });
    stand_in(GetMenuBackgroundPixels, [no_copy](GuestContext&) { return no_copy ? kPrepBackground : 0u; });
    calls.clear();
    call(DrawMapOverviewWindow);
    // The unlock follows even when the lock gave 0, so lock and unlock calls stay paired on both
    // paths.
    EXPECT_EQ(calls.back(), "unlock alt") << no_copy;
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("copy", 0) == 0; }), 0)
        << no_copy;
  }
}

TEST_F(OverviewWindow, Opener) {
  EXPECT_EQ(call(OpenMapOverviewWindow), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"script", "press", "redraw"}));
  EXPECT_EQ(ctx.read32(kPrepPage), 10u);
  // The page number is also handed to the script's event variables, so both must hold the same 10.
  EXPECT_EQ(ctx.read32(kScriptEventVars), 10u);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), DrawMapOverviewWindow.address);
  script_ok = 0;
  calls.clear();
  EXPECT_EQ(call(OpenMapOverviewWindow), 0);
  // A failing script ends the opening before the button press and the redraw.
  EXPECT_EQ(calls, (std::vector<std::string>{"script"}));
}

}  // namespace
}  // namespace game::exe::test
