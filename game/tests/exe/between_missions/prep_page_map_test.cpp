// The map page: reloading the map's mission with the stored camera, and the
// 3D view whose camera turns, slows down and rises within its limits.
#include "exe/display/display.h"
#include "exe/display/options.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/frame.h"
#include "prep_page_fixture.h"

namespace game::exe::test {
namespace {

// Appears in the view lines in decimal, as 167772160.
constexpr uint32_t kMapPixels = 0x0a000000u;

class MapPage : public PrepPageTest {
 protected:
  MapPage() {
    plant_cstr(kPrepMapMission1, "MAP_A");
    plant_cstr(kPrepMapMission2, "MAP_B");
    plant_cstr(kMissionFileName, "OLD");
    // The turning test builds on the flat offset from target to eye: -19088 - 56800 = -75888 and
    // 98112 - 56800 = 41312.
    plant32(kPrepCameraX, static_cast<uint32_t>(-19088));
    plant32(kPrepCameraY, 98112);
    plant32(kPrepCameraZ, 9088);
    plant32(kPrepCameraTargetX, 56800);
    plant32(kPrepCameraTargetY, 56800);
    plant32(kPrepCameraTargetZ, 0);
    // The value shows up in two forms: its low byte 0x34 as "option 52" and the whole of it as
    // "places 4660".
    plant32(kPrepMissionOption, 0x1234);
    stand_in(ResetFrameTimer, [this](GuestContext&) { return logged("timer"); });
    stand_in(EndMission, [this](GuestContext&) { return logged("end", end_ok); });
    stand_in(GetSessionByte2, [this](GuestContext&) { return session_byte; });
    // The name is read at the moment of loading, so the log proves that the page had written it
    // before this call.
    stand_in(LoadMission, [this](GuestContext& c, int32_t m) {
      return logged("load " + std::to_string(m) + " " + recomp::read_guest_cstr(c, kMissionFileName), load_ok);
    });
    stand_in(SetDisplayFog, [this](GuestContext&, uint32_t r, uint32_t g, uint32_t b0, uint32_t a, uint32_t b) {
      EXPECT_EQ((std::array{r, g, b0}), (std::array{0u, 0u, 0u})) << "black fog";
      return logged("fog " + std::to_string(a) + " " + std::to_string(b));
    });
    stand_in(SetMissionOptionB, [this](GuestContext&, uint32_t v) {
      log("option " + std::to_string(v));
      return static_cast<uint8_t>(v);
    });
    // Keeps the last six values for exact checks; the log gets just the word, so the order can be
    // compared without coordinates.
    stand_in(SetCamera, [this](GuestContext&, int32_t ex, int32_t ey, int32_t ez, int32_t tx, int32_t ty, int32_t tz) {
      eye = {ex, ey, ez, tx, ty, tz};
      return logged("camera");
    });
    stand_in(LoadMenuBackground, [this](GuestContext&, uint32_t) { return logged("background"); });
    stand_in(HighlightMapChoiceEntry, [this](GuestContext&, int32_t code) {
      return logged("places " + std::to_string(code), places_ok);
    });
    stand_in(GetOptionWord8, [this](GuestContext&) { return option8; });
    // A quarter turn per 0x4000 of angle 2, about the vertical axis.
    stand_in(RotatePointByAngles, [this](GuestContext& c, uint32_t in, uint32_t angles, uint32_t out) {
      // The angles are three 16-bit words; the first two must be zero and the third, at offset 4,
      // carries the turn.
      angle = c.read16(angles + 4);
      EXPECT_EQ(c.read16(angles), 0);
      EXPECT_EQ(c.read16(angles + 2), 0);
      EXPECT_EQ(c.read32(in + 8), 0u) << "the offset is flat";
      int32_t x = c.read_i32(in), y = c.read_i32(in + 4);
      // The division drops the remainder, so an angle below 0x4000 leaves the offset unturned, and
      // each full quarter maps (x, y) to (-y, x).
      for (uint32_t q = angle / 0x4000; q > 0; --q) {
        const int32_t t = x;
        x = -y;
        y = t;
      }
      c.write32(out, static_cast<uint32_t>(x));
      c.write32(out + 4, static_cast<uint32_t>(y));
      c.write32(out + 8, c.read32(in + 8));
      return 1;
    });
    stand_in(SetViewTarget, [this](GuestContext&, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, uint32_t w,
                                   int32_t h, int32_t) {
      log("view " + std::to_string(pixels) + " " + std::to_string(pitch) + " " + std::to_string(x) + " " +
          std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
      return 1;
    });
    stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return kPrepBackground; });
    stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
    stand_in(DrawMapPreviewObjects, [this](GuestContext&) { return logged("queue"); });
    stand_in(RenderScene, [this](GuestContext&) { return logged("render"); });
  }
  std::array<int32_t, 6> eye{};
  uint32_t angle = 0;
  int32_t end_ok = 1, places_ok = 1, option8 = 0, load_ok = 1;
  uint32_t session_byte = 0;
};

// A push larger in size than the current speed replaces it unhalved; otherwise the speed is halved
// toward zero, so -5 becomes -2 and 1 becomes 0. On a tie, as with -40 and 40, the old speed wins
// and gives -20.
TEST_F(MapPage, TurnSpeedTakesTheStrongerPushAndDiesAwayByHalf) {
  struct Case {
    int32_t delta, turn, expected;
  };
  for (const Case& c : {Case{40, 100, 100}, {40, 30, 20}, {40, -100, -100}, {-5, 0, -2}, {1, 0, 0}, {-40, 40, -20}}) {
    // Fills the stack below esp with 0x5a, so a routine that relied on an unset stack word being
    // zero would give a wrong result.
    guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
    plant32(kPrepCameraDelta, static_cast<uint32_t>(c.delta));
    // The step moves by the new speed, not the old one: with speed 40 and push 30 it goes from
    // 1000 to 1020.
    plant32(kPrepCameraStep, 1000);
    call(DrawMapView, kMapPixels, 1280, c.turn, 0);
    EXPECT_EQ(ctx.read_i32(kPrepCameraDelta), c.expected) << c.delta << " " << c.turn;
    EXPECT_EQ(ctx.read_i32(kPrepCameraStep), 1000 + c.expected) << c.delta << " " << c.turn;
  }
  // Speed lives in guest memory between draws, so with no push it runs down over the frames: 30,
  // 15, 7, 3, 1, 0.
  plant32(kPrepCameraDelta, 30);
  std::vector<int32_t> speeds;
  for (int i = 0; i < 5; ++i) {
    call(DrawMapView, kMapPixels, 1280, 0, 0);
    speeds.push_back(ctx.read_i32(kPrepCameraDelta));
  }
  EXPECT_EQ(speeds, (std::vector<int32_t>{15, 7, 3, 1, 0}));
}

TEST_F(MapPage, EyeCirclesTheTargetAndRisesWithinLimits) {
  plant32(kPrepCameraStep, 0x3ff8);  // the speed halves to 8
  // The step is advanced after the halving: 0x3ff8 + 8 = 0x4000, exactly one quarter turn. Adding
  // the old 0x10 would give 0x4008 and fail the angle check.
  plant32(kPrepCameraDelta, 0x10);
  call(DrawMapView, kMapPixels, 1280, 0, 100);
  EXPECT_EQ(angle, 0x4000u) << "low 16 bits of the step";
  // Offset (-75888, 41312) turned a quarter: (-41312, -75888).
  EXPECT_EQ(eye, (std::array<int32_t, 6>{56800 - 41312, 56800 - 75888, 9188, 56800, 56800, 0}));
  // The turned position goes to SetCamera but not back to the stored X, so the next draw turns the
  // original offset again by the full step. The height, unlike this, is stored.
  EXPECT_EQ(ctx.read_i32(kPrepCameraX), -19088) << "the stored eye stays";
  EXPECT_EQ(calls, (std::vector<std::string>{"camera", "view 167772160 1280 65 57 518 306", "queue", "render"}));

  // Starting from 9088, a rise of 30000 would reach 39088 and stops at 19200, and -30000 would
  // reach -20912 and stops at -9600. The last pair checks that a push near the end of the 32-bit
  // range still ends at the lower limit.
  for (auto [rise, height] : {std::pair{30000, 19200}, {-30000, -9600}, {-2147483647, -9600}}) {
    plant32(kPrepCameraZ, 9088);
    call(DrawMapView, kMapPixels, 1280, 0, rise);
    EXPECT_EQ(ctx.read_i32(kPrepCameraZ), height) << rise;
    EXPECT_EQ(eye[2], height) << rise;
  }
}

// With the option set, the view ignores the pixels and pitch it was given and uses the
// background's, 184549376 and 1280. DrawPrepMapPage renders in that case and does nothing when the
// option is 0.
TEST_F(MapPage, OptionWord8DrawsIntoTheMenuBackground) {
  option8 = 1;
  call(DrawMapView, kMapPixels, 640, 0, 0);
  EXPECT_TRUE(called("view 184549376 1280 65 57 518 306"));
  calls.clear();
  call(DrawPrepMapPage);
  EXPECT_TRUE(called("render"));
  option8 = 0;
  calls.clear();
  call(DrawPrepMapPage);
  EXPECT_TRUE(calls.empty());
}

TEST_F(MapPage, OpeningReloadsTheMapByTheSessionByte) {
  for (auto [byte, name] : {std::pair{1u, "MAP_A"}, {2u, "MAP_B"}, {0u, "OLD"}}) {
    // The name is planted again because the previous round replaced it; byte 0 must leave it as
    // OLD.
    plant_cstr(kMissionFileName, "OLD");
    session_byte = byte;
    calls.clear();
    // -1 means no site is chosen, which is why "close 1" is expected in the list; the next test
    // chooses site 12 and expects no such line.
    plant32(kPrepSelectedCellSet, static_cast<uint32_t>(-1));
    EXPECT_EQ(call(OpenPrepMapPage), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"timer", "end", std::string("load 3 ") + name, "fog 640000 1440000",
                                               "option 52", "camera", "background", "script", "close 1", "redraw",
                                               "press", "places 4660"}));
  }
  EXPECT_EQ(ctx.read32(kPrepPage), 6u);
  EXPECT_EQ(ctx.read32(kScriptEventVars), 6u);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), DrawPrepMapPage.address);
  // Opening passes the stored camera on unturned.
  EXPECT_EQ(eye, (std::array<int32_t, 6>{-19088, 98112, 9088, 56800, 56800, 0}));
}

// The failures are not tried in page order: marking the places is the last step, ending the
// mission the second. Each flag is set back to 1 before the next failure, except places_ok, which
// lies behind the other stopping points.
TEST_F(MapPage, OpeningStopsAtTheFirstFailure) {
  plant32(kPrepSelectedCellSet, 12);
  places_ok = 0;
  EXPECT_EQ(call(OpenPrepMapPage), 0);
  EXPECT_FALSE(called("close 1")) << "a chosen site keeps its window";
  EXPECT_TRUE(called("redraw")) << "the page is built before the places are marked";
  end_ok = 0;
  calls.clear();
  EXPECT_EQ(call(OpenPrepMapPage), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"timer", "end"}));
  end_ok = 1;
  script_ok = 0;
  calls.clear();
  EXPECT_EQ(call(OpenPrepMapPage), 0);
  EXPECT_EQ(calls.back(), "script");
  script_ok = 1;
  load_ok = 0;
  calls.clear();
  EXPECT_EQ(call(OpenPrepMapPage), 0);
  // rfind with position 0 is a prefix test, so the map name after "load 3" does not matter.
  EXPECT_EQ(calls.back().rfind("load 3", 0), 0u) << "nothing after a map that does not load";
}

}  // namespace
}  // namespace game::exe::test
