// View modes, the camera bounds and stored cameras, the camera moves with the
// view-line search, the clear height, the camera control by mouse, and the
// in-game menu commands.
#include <cmath>
#include <sstream>

#include "controls_fixture.h"
#include "exe/display/event_messages.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/window_state.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/unit_targets.h"
#include "exe/units/unit_values.h"

namespace game::exe::test {
namespace {

using Six = std::vector<int32_t>;

class Views : public InGameControlsTest {
 protected:
  Views() {
    stand_in(GetMissionMapHeight, [this](recomp::GuestContext&) { return columns; });  // 0x419a60: along x
    stand_in(GetMissionMapWidth, [this](recomp::GuestContext&) { return rows; });      // 0x419a50: along y
    stand_in(GetMissionValueC, [this](recomp::GuestContext&) { return ceiling; });
    // Direct camera placements go to cameras and gradual moves to moves. Only the move is also
    // logged, so an expected log shows nothing for a SetCamera call.
    stand_in(SetCamera, [this](recomp::GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                               int32_t f) {
      cameras.push_back({a, b, c, d, e, f});
      return 1;
    });
    stand_in(MoveCameraToward, [this](recomp::GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                      int32_t f) {
      moves.push_back({a, b, c, d, e, f});
      log.push_back("move camera");
      return 1;
    });
    // The facing is the same for every unit: the test picks it through step, and it is written to
    // the two guest addresses passed by the caller.
    stand_in(GetUnitFacingStep, [this](recomp::GuestContext& c, uint32_t, uint32_t a, uint32_t b) {
      c.write32(a, static_cast<uint32_t>(step[0]));
      c.write32(b, static_cast<uint32_t>(step[1]));
      return 1;
    });
    // With a size of 320 for every unit, the 320 in the expected heights below is the unit's own
    // part of the sum.
    stand_in(GetUnitSizeScaled, [](recomp::GuestContext&, uint32_t) { return 320; });
    // Quarter turns exactly; other angles leave the vector as it is.
    stand_in(RotatePointByAngles, [this](recomp::GuestContext& c, uint32_t in, uint32_t angles, uint32_t out) {
      // The heading is the third 16-bit angle and is signed. 1024 is a quarter turn, so -1024
      // gives -1, which the double modulo brings to 3 quarter turns the other way.
      const auto turn = static_cast<int16_t>(c.read16(angles + 4));
      // The angle is recorded even when the vector is left alone, so tests can check angles that
      // are not whole quarters.
      turns.push_back(turn);
      // All three inputs are read before any output is written, so the result is right even when
      // the caller passes the same address for both.
      int32_t x = c.read_i32(in), y = c.read_i32(in + 4);
      const int32_t z = c.read_i32(in + 8);
      for (int q = ((turn / 1024) % 4 + 4) % 4; turn % 1024 == 0 && q > 0; --q) {
        // One quarter turn takes (x, y) to (-y, x): (0, -10) becomes (10, 0).
        const int32_t t = x;
        x = -y;
        y = t;
      }
      c.write32(out, static_cast<uint32_t>(x));
      c.write32(out + 4, static_cast<uint32_t>(y));
      c.write32(out + 8, static_cast<uint32_t>(z));
      return 1;
    });
    // The 14 planted here is the sound number that comes back in the logs as "pan 14 0" and "play
    // 14".
    plant32(game_panel::kViewSound, 14);
    // This replaces the member defaults of 20 by 12, which were set before the constructor body
    // ran. InitViewCameras therefore works from an 8 by 8 map, and a test that needs other bounds
    // must plant them or initialise again.
    columns = 8;
    rows = 8;
    call(InitViewCameras);
  }

  // ceiling is what GetMissionValueC returns. The chase camera multiplies it by 1600, while the z
  // bound takes it as it is.
  int32_t columns = 20, rows = 12, ceiling = 50;
  int32_t step[2] = {1, 0};
  std::vector<Six> cameras, moves;
  std::vector<int16_t> turns;
};

// The upper bounds are the last cell's position: (20 - 1) x 3200 = 60800 along x and (12 - 1) x
// 3200 = 35200 along y.
TEST_F(Views, OverviewCameraOnA20By12Map) {
  columns = 20;
  rows = 12;
  // Sevens in every field show which ones InitViewCameras writes: the chase and eye cameras are
  // cleared whole, while one 7 survives in the cell camera.
  for (uint32_t at : {view::kChaseCamera, view::kEyeCamera, view::kCellCamera})
    plant_camera(at, {7, 7, 7, 7, 7, 7});
  call(InitViewCameras);
  EXPECT_EQ(camera(view::kChaseCamera), (Six{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(camera(view::kEyeCamera), (Six{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(word(view::kBoundsMax), 60800);
  EXPECT_EQ(word(view::kBoundsMax + 4), 35200);
  EXPECT_EQ(word(view::kBoundsMax + 8), 50);
  EXPECT_EQ(word(view::kBoundsMin + 8), 800);
  EXPECT_EQ(word(view::kOverviewZoom), 40);
  EXPECT_EQ(camera(view::kCellCamera), (Six{0, 0, 24000, 0, 3200, 7})) << "the target height is kept";
  // Starting from another mode makes sure that the 0 checked below was written by the call.
  set_word(view::kMode, 2);
  EXPECT_EQ(call(SetOverviewMode), 1);
  EXPECT_EQ(word(view::kMode), 0);
  // The camera looks at the middle of the bounds: (800 + 60800) / 2 = 30800 and (800 + 35200) / 2
  // = 18000. The eye's y is 100 less than the target's, so the view line is not quite vertical.
  EXPECT_EQ(cameras, (std::vector<Six>{{30800, 17900, 146000, 30800, 18000, 0}}));
  EXPECT_EQ(camera(view::kOverviewCamera), cameras.back());
  EXPECT_EQ(log.back(), "view changed");
}

TEST_F(Views, ClampToTheBounds) {
  plant_bounds(60800, 35200, 50000);
  // The result is 1 only if no coordinate had to change. The first case sits exactly on a limit on
  // each axis and passes; 799 and 50001 are one unit outside and are pulled to 800 and 50000.
  struct Case {
    Six in, out;
    int32_t result;
  } cases[] = {
      {{800, 35200, 50000}, {800, 35200, 50000}, 1},
      {{799, 1000, 50001}, {800, 1000, 50000}, 0},
      {{70000, -5, 900}, {60800, 800, 900}, 0},
  };
  for (const Case& c : cases) {
    plant_camera(kOut, c.in);
    // The three coordinates are passed by address and clamped in place, which is why the result is
    // read back from kOut.
    EXPECT_EQ(call(ClampToCameraBounds, kOut, kOut + 4, kOut + 8), c.result);
    EXPECT_EQ((Six{word(kOut), word(kOut + 4), word(kOut + 8)}), c.out);
  }
}

TEST_F(Views, QuarterTurns) {
  // turned[q] is the quarter expected when starting from q. A step of -1 counts up and 1 counts
  // down, both wrapping (3 to 0, 0 to 3), and 2 goes half way round. A step of 3 is not taken as
  // three quarters; it leaves the quarter alone like 0.
  struct Case {
    int32_t step;
    uint32_t turned[4];
  } cases[] = {{-1, {1, 2, 3, 0}}, {1, {3, 0, 1, 2}}, {2, {2, 3, 0, 1}}, {0, {0, 1, 2, 3}}, {3, {0, 1, 2, 3}}};
  for (const Case& c : cases) {
    for (uint32_t q = 0; q < 4; ++q) {
      plant32(view::kChaseQuarter, q);
      call(TurnChaseViewQuarter, c.step);
      EXPECT_EQ(ctx.read32(view::kChaseQuarter), c.turned[q]) << c.step << " from " << q;
    }
  }
}

// Any mode that cannot be shown must end in mode 4: a number without a view of its own, a chase
// view without a cell to follow, and an eye view without a unit.
TEST_F(Views, ModesFallBackToTheCellView) {
  std::vector<std::string> focus;
  // Returning 0 reports that there was nothing to focus on, which sends SetViewMode2 to the cell
  // view. The coordinates are kept as signed text so that an empty selection reads "-1,-1".
  stand_in(FocusCameraOnCell, [&](recomp::GuestContext&, uint32_t x, uint32_t y) {
    focus.push_back(std::to_string(static_cast<int32_t>(x)) + "," + std::to_string(static_cast<int32_t>(y)));
    return 0;
  });
  select(0xffff, -1, -1);
  for (int32_t mode : {3, 5, -1}) {
    set_word(view::kMode, mode);
    EXPECT_EQ(call(ApplyGameViewMode), 1);
    EXPECT_EQ(word(view::kMode), 4) << mode;
  }
  // The log must be empty here, because the mode loop above has already played view sounds and the
  // next check counts them.
  log.clear();
  EXPECT_EQ(call(SetViewMode2), 0);
  EXPECT_EQ(word(view::kMode), 4);
  EXPECT_EQ(log, (std::vector<std::string>{"pan 14 0", "play 14"})) << "one view sound, not two";
  EXPECT_EQ(focus.back(), "-1,-1");
  set_word(view::kMode, 1);
  EXPECT_EQ(call(SetUnitEyeView), 0);
  EXPECT_EQ(word(view::kMode), 4);
  EXPECT_EQ(call(GetGameViewMode), 4);
  // Each mode's own view.
  std::vector<std::string> views;
  // From here the view functions only note their name, so the loop below shows which one
  // ApplyGameViewMode picks without moving a camera. The comma expression records the name and
  // returns 1.
  stand_in(SetViewMode2, [&](recomp::GuestContext&) { return views.push_back("chase"), 1; });
  stand_in(SetUnitEyeView, [&](recomp::GuestContext&) { return views.push_back("eye"), 1; });
  stand_in(SetCellView, [&](recomp::GuestContext&) { return views.push_back("cell"), 1; });
  stand_in(ShowMapOverview, [&](recomp::GuestContext&) { return views.push_back("overview"), 1; });
  // Mode 3 comes last so that the second "cell" in the expected list is clearly its fallback and
  // not the cell view of mode 4.
  for (int32_t mode : {0, 1, 2, 4, 3}) {
    set_word(view::kMode, mode);
    EXPECT_EQ(call(ApplyGameViewMode), 1);
  }
  EXPECT_EQ(views, (std::vector<std::string>{"overview", "eye", "chase", "cell", "cell"}));
}

TEST_F(Views, CellViewWithoutASelection) {
  plant_bounds(60800, 35200, 50000);
  select(0xffff, -1, -1);
  // This current camera lies outside the bounds on both axes (x 100 is below 800, y 40000 above
  // 35200), so the cell view has to clamp it.
  stand_in(GetCamera, [](recomp::GuestContext& c, uint32_t ex, uint32_t ey, uint32_t ez, uint32_t tx, uint32_t ty,
                         uint32_t tz) {
    const int32_t current[6] = {100, 40000, 9000, 5000, 6000, 700};
    const uint32_t outs[6] = {ex, ey, ez, tx, ty, tz};
    for (uint32_t i = 0; i < 6; ++i) c.write32(outs[i], static_cast<uint32_t>(current[i]));
  });
  EXPECT_EQ(call(SetCellView), 1);
  EXPECT_EQ(word(view::kMode), 4);
  // The eye is clamped to (800, 35200) and lifted to 24000. The target is one cell further along
  // y, 35200 + 3200 = 38400, and is not clamped itself; its height 700 comes from the current
  // camera.
  EXPECT_EQ(moves, (std::vector<Six>{{800, 35200, 24000, 800, 38400, 700}}));
  // The sound comes first, then the cursor is switched off and on again around the move, and the
  // change of view is reported last.
  EXPECT_EQ(log, (std::vector<std::string>{"pan 14 0", "play 14", "cursor 0", "move camera", "cursor 1",
                                           "view changed"}));
  // A selected cell without a unit: the sound and mode, no move.
  moves.clear();
  select(2, 3, 3);
  EXPECT_EQ(call(SetCellView), 0);
  EXPECT_EQ(word(view::kMode), 4);
  EXPECT_TRUE(moves.empty());
}

// InitCameraPresets looks for a cell of classes 70 to 73, sets the camera over its ground object
// and opens the cell view. Without such a cell it returns 0 and uses the middle of the bounds.
TEST_F(Views, CameraPresetsFindTheFirstDeploymentCell) {
  plant_bounds(60800, 35200, 50000);
  stand_in(GetMapCellBase, [](recomp::GuestContext&) { return kCells; });
  stand_in(GetMapCellCount, [this](recomp::GuestContext&) { return width * height; });
  stand_in(SetCellView, [this](recomp::GuestContext&) {
    log.push_back("cell view");
    return 1;
  });
  EXPECT_EQ(call(InitCameraPresets), 0);
  // The fallback is the middle on all three axes, with the height (800 + 50000) / 2 = 25400. The
  // target is 100 further along y, so eye and target do not share the same x and y.
  EXPECT_EQ(cameras, (std::vector<Six>{{30800, 18000, 25400, 30800, 18100, 100}}));
  // Two candidates settle the search order: (5, 2) wins over (1, 6), so the cells are walked row
  // by row, and a walk by columns would have found (1, 6) first.
  set_class(5, 2, 72);
  set_class(1, 6, 70);
  cameras.clear();
  plant32(object(5, 2) + 24, 640);
  EXPECT_EQ(call(InitCameraPresets), 1);
  // Cell (5, 2) lies at 5 x 3200 = 16000 and 2 x 3200 = 6400. The eye takes its height, 640, from
  // the word at offset 24 of the ground object.
  EXPECT_EQ(cameras, (std::vector<Six>{{16000, 6400, 640, 16000, 6400, 0}}));
  EXPECT_EQ(log.back(), "cell view");
  // The first and last deployment classes alone; a class on each side is no deployment cell.
  for (const auto& [cls, found] : {std::pair{70, true}, std::pair{73, true}, std::pair{69, false}, std::pair{74, false}}) {
    // The earlier candidate has to be removed first, otherwise it would still be found before the
    // class under test at (1, 6).
    set_class(5, 2, kCellPlain);
    set_class(1, 6, static_cast<uint8_t>(cls));
    cameras.clear();
    EXPECT_EQ(call(InitCameraPresets), found ? 1 : 0) << cls;
    // The eye's x alone tells the outcomes apart: 1 x 3200 = 3200 over the found cell, 30800 for
    // the middle of the bounds.
    EXPECT_EQ(cameras.back()[0], found ? 3200 : 30800) << cls;
  }
  // A deployment cell past the counted cells is not looked at.
  set_class(1, 6, kCellPlain);
  stand_in(GetMapCellCount, [this](recomp::GuestContext&) { return width * height - 1; });
  // The last cell of the map has index width x height - 1, exactly the count returned now, so the
  // search must end one cell before it.
  set_class(width - 1, height - 1, 71);
  cameras.clear();
  EXPECT_EQ(call(InitCameraPresets), 0);
  EXPECT_EQ(cameras.back()[0], 30800);
  // A deployment cell without a ground object: no camera at all.
  set_class(width - 1, height - 1, kCellPlain);
  set_class(1, 6, 70);
  stand_in(GetCellObject, [](recomp::GuestContext&, uint32_t) { return 0u; });
  cameras.clear();
  log.clear();
  EXPECT_EQ(call(InitCameraPresets), 0);
  EXPECT_TRUE(cameras.empty());
  EXPECT_TRUE(log.empty());
}

// With nothing selected the cell view rises from the camera the presets just
// set: over the first deployment cell's ground object, clamped into the bounds.
TEST_F(Views, CameraPresetsWithoutASelectionRiseOverTheDeploymentCell) {
  plant_bounds(60800, 35200, 50000);
  stand_in(GetMapCellBase, [](recomp::GuestContext&) { return kCells; });
  stand_in(GetMapCellCount, [this](recomp::GuestContext&) { return width * height; });
  // This camera reads back the last SetCamera call. It needs one to have been recorded, since
  // back() on an empty list is undefined, so the presets must set the camera before the cell view
  // asks for it.
  stand_in(GetCamera, [this](recomp::GuestContext& c, uint32_t ex, uint32_t ey, uint32_t ez, uint32_t tx,
                             uint32_t ty, uint32_t tz) {
    const uint32_t outs[6] = {ex, ey, ez, tx, ty, tz};
    for (uint32_t i = 0; i < 6; ++i) c.write32(outs[i], static_cast<uint32_t>(cameras.back()[i]));
  });
  select(0xffff, -1, -1);
  set_class(0, 0, 71);
  plant32(object(0, 0) + 24, 640);
  set_word(view::kMode, 2);
  EXPECT_EQ(call(InitCameraPresets), 1);
  // Cell (0, 0) puts the camera at x 0 and y 0, below the lower bound of 800, and SetCamera
  // receives it unclamped. Only the move that follows brings the eye to (800, 800), with the
  // target at 800 + 3200 = 4000 along y.
  EXPECT_EQ(cameras, (std::vector<Six>{{0, 0, 640, 0, 0, 0}}));
  EXPECT_EQ(moves, (std::vector<Six>{{800, 800, 24000, 800, 4000, 0}}));
  EXPECT_EQ(word(view::kMode), 4);
}

// FocusCameraOnUnit takes the cell, the distance, the height and the way. Way 1 stands behind the
// unit by its facing, way 2 keeps the eye and turns to the unit, and way 0 uses the chosen
// quarter. The steps build on each other, because way 2 needs the eye left by the move before it.
TEST_F(Views, ChaseWays) {
  plant_bounds(60800, 60800, 50);
  add_unit(2, 5, 5, 0);
  stand_in(FindClearCameraEye, [this](recomp::GuestContext&, uint32_t, uint32_t, uint32_t, int32_t tx, int32_t ty,
                                      int32_t tz) {
    log.push_back("clear eye " + std::to_string(tx) + "," + std::to_string(ty) + "," + std::to_string(tz));
  });
  // Way 1 facing along +x, distance 8: 16000 back along x.
  EXPECT_EQ(call(FocusCameraOnUnit, 5u, 5u, 8u, 7u, 1u, 1u), 1);
  // The unit in cell (5, 5) stands at 16000, 16000. The eye height is 7 x 1600 + 320 = 11520. The
  // eye's x of 0 shows that way 1 does not clamp to the lower bound of 800.
  EXPECT_EQ(moves.back(), (Six{0, 16000, 11520, 16000, 16000, 320}));
  EXPECT_EQ(camera(view::kChaseCamera), moves.back());
  EXPECT_EQ(log, (std::vector<std::string>{"clear eye 16000,16000,1600", "cursor 0", "move camera", "cursor 1",
                                           "view changed"}));
  // Diagonal: 12800 back along both axes.
  step[0] = 1, step[1] = 1;
  // Only the low byte of the distance and the way counts: 0x108 acts as 8 and 0x101 as way 1.
  call(FocusCameraOnUnit, 5u, 5u, 0x108u, 7u, 0x101u, 0u);
  EXPECT_EQ(moves.back(), (Six{3200, 3200, 11520, 16000, 16000, 320}));
  // The ceiling is 1600 x the mission value.
  ceiling = 5;
  call(FocusCameraOnUnit, 5u, 5u, 8u, 7u, 1u, 1u);
  EXPECT_EQ(moves.back()[2], 8000);

  // Way 2 moves only the target; the eye is the last chase move's.
  log.clear();
  // Raising the ground object by 100 lifts the target from 320 to 420, while the eye keeps the
  // 8000 of the last move although height 7 is passed again.
  plant32(object(5, 5) + 24, 100);
  call(FocusCameraOnUnit, 5u, 5u, 8u, 7u, 2u, 1u);
  EXPECT_EQ(moves.back(), (Six{3200, 3200, 8000, 16000, 16000, 420}));
  EXPECT_EQ(log.front(), "cursor 0") << "no clear-eye search";

  // Way 0 by the planted quarter table, near the low-x edge.
  ceiling = 50;
  // Way 0 jumps through a table in guest memory with one body address for each quarter, so the
  // table must be filled before the first way 0 call.
  plant_table(view::kChaseQuarterTable, {0x452c33, 0x452c6c, 0x452c9f, 0x452d02});
  plant32(object(5, 5) + 24, 0);
  add_unit(3, 1, 5, 0);
  set_word(view::kChaseQuarter, 2);
  step[0] = 1, step[1] = 0;
  call(FocusCameraOnUnit, 1u, 5u, 2u, 1u, 0u, 1u);
  // 3200 - 3200 - 9600 clamps to 800; |800 - 3200| < 9600 lowers the eye.
  const int32_t ez = std::min(1600 + 4800 + 320, 50) + (3200 - 800) - 12800;
  // The uncut height 1600 + 4800 + 320 = 6720 is first held to the z bound of 50 and only then
  // lowered by 2400 - 12800, giving -10350. The lowering comes after the clamp, so the eye may end
  // below the z bounds.
  EXPECT_EQ(moves.back(), (Six{800, 16000 - 3200, ez, 3200, 16000, 320}));
  // The other bodies by quarter.
  const int32_t expect_x[4] = {3200 + 3200 + 9600, 3200 + 3200 + 9600, 800, 800};
  const int32_t expect_y[4] = {16000 + 3200, 16000 - 3200, 16000 - 3200, 16000 + 3200};
  // At distance 2 the eye is 2 x 1600 + 9600 = 12800 away along x and 2 x 1600 = 3200 along y.
  // Quarters 0 and 1 lie on the high x side; 2 and 3 would reach -9600 and are clamped to 800.
  for (uint32_t q = 0; q < 4; ++q) {
    set_word(view::kChaseQuarter, static_cast<int32_t>(q));
    call(FocusCameraOnUnit, 1u, 5u, 2u, 1u, 0u, 1u);
    EXPECT_EQ(moves.back()[0], expect_x[q]) << q;
    EXPECT_EQ(moves.back()[1], expect_y[q]) << q;
  }

  // A cell without a unit changes nothing.
  const Six before = camera(view::kChaseCamera);
  // A stale move would hide a wrong one here, so the list is emptied before the call that must not
  // move anything.
  moves.clear();
  EXPECT_EQ(call(FocusCameraOnUnit, 4u, 4u, 8u, 7u, 1u, 1u), 0);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(camera(view::kChaseCamera), before);
}

// Way 0 lowers the eye by |eye x - target x| - 12800 when either distance
// is below 9600, and only then: one axis near, both far, exactly 9600 far.
TEST_F(Views, ChaseWayZeroLowersTheEyeOnlyNearTheTarget) {
  plant_bounds(60800, 60800, 50000);
  add_unit(2, 5, 5, 0);
  stand_in(FindClearCameraEye, [](recomp::GuestContext&, uint32_t, uint32_t, uint32_t, int32_t, int32_t, int32_t) {});
  plant_table(view::kChaseQuarterTable, {0x452c33, 0x452c6c, 0x452c9f, 0x452d02});
  step[0] = 1, step[1] = 0;
  const int32_t ez = 1600 + 4800 + 320;  // height 1, no ceiling, no clamp
  // The distances are measured after the clamp. At distance 1 the eye is 11200 away in x but only
  // 1600 in y, so its height falls from 6720 by 1600 to 5120. At distance 6 y is exactly 9600
  // away, which no longer counts as near.
  struct Case {
    uint32_t quarter, distance;
    int32_t max_x, ex, ey, ez;
  } cases[] = {
      {0, 1, 60800, 27200, 17600, ez + 11200 - 12800},  // only y near
      {2, 1, 60800, 4800, 14400, ez + 11200 - 12800},   // only y near, the other side
      {0, 8, 60800, 38400, 28800, ez},                  // both far
      {0, 6, 25600, 25600, 25600, ez},                  // both exactly 9600 away (x clamped)
      {3, 6, 60800, 800, 25600, ez},                    // x far after the clamp, y exactly 9600 away
  };
  for (const Case& k : cases) {
    // The x bound differs by case: 25600 pulls an eye meant for 35200 back to exactly 9600 from
    // the target, the only way here to get both distances on the limit.
    plant_bounds(k.max_x, 60800, 50000);
    set_word(view::kChaseQuarter, static_cast<int32_t>(k.quarter));
    moves.clear();
    EXPECT_EQ(call(FocusCameraOnUnit, 5u, 5u, k.distance, 1u, 0u, 1u), 1);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (Six{k.ex, k.ey, k.ez, 16000, 16000, 320})) << k.quarter << " " << k.distance;
  }
}

// The search swings the eye around the target by growing angles to alternating sides until the
// view line is clear, and gives up after a fixed number of tries.
TEST_F(Views, ClearEyeSearchStopsAfter70Turns) {
  // The bounds are far wider than any position tried, so clamping cannot affect the result.
  plant_bounds(1000000, 1000000, 1000000);
  int32_t blocked_tests = 0;
  int32_t clear_after = 1000;
  stand_in(SetEngineModelSphere, [](recomp::GuestContext&, uint32_t, uint32_t, int32_t) { return 1; });
  // The first clear_after tests report a blocked line and all later ones a clear one. 1000 is more
  // than the search ever makes, so nothing is clear in the first part.
  stand_in(IsViewLineBlocked, [&](recomp::GuestContext&) { return ++blocked_tests > clear_after ? 0 : 1; });
  plant_camera(kOut, {10000, 5000, 3000});
  call(FindClearCameraEye, kOut, kOut + 4, kOut + 8, 5000, 5000, 1000);
  EXPECT_EQ(blocked_tests, 70) << "the first position and 69 turned ones";
  // There is one more turn than turned places tested: the 70th angle is still worked out, but the
  // search ends before its place is tried.
  ASSERT_EQ(turns.size(), 70u);
  // Entry i of the angles is 51 x (i + 1) with the sign changing each time, so the last one is
  // -(51 x 70) = -3570.
  EXPECT_EQ(turns[0], 51);
  EXPECT_EQ(turns[1], -102);
  EXPECT_EQ(turns[2], 153);
  EXPECT_EQ(turns[69], -3570);
  EXPECT_EQ((Six{word(kOut), word(kOut + 4), word(kOut + 8)}), (Six{10000, 5000, 3000})) << "nothing stored";

  // Clear at the second place, a quarter turn away: both tests pass there.
  turns.clear();
  blocked_tests = 0;
  clear_after = 1;
  // This version makes a quarter turn whatever the angle and does not add to turns. It writes the
  // output before reading the input x, so it relies on the caller using two separate buffers.
  stand_in(RotatePointByAngles, [](recomp::GuestContext& c, uint32_t in, uint32_t, uint32_t out) {
    c.write32(out, static_cast<uint32_t>(-c.read_i32(in + 4)));
    c.write32(out + 4, c.read32(in));
    c.write32(out + 8, c.read32(in + 8));
    return 1;
  });
  call(FindClearCameraEye, kOut, kOut + 4, kOut + 8, 5000, 5000, 1000);
  // One blocked test at the start and two clear ones at the second place make 3.
  EXPECT_EQ(blocked_tests, 3);
  // The eye starts (5000, 0, 2000) from the target. A quarter turn makes that (0, 5000, 2000), and
  // adding the target (5000, 5000, 1000) gives the stored position.
  EXPECT_EQ((Six{word(kOut), word(kOut + 4), word(kOut + 8)}), (Six{5000, 10000, 3000}));
}

// The clear height is 800 above the largest of three things: the height passed in, the nearest
// cell's ground plus the size of a unit on it, and the ground of the neighbouring cells without
// their units.
TEST_F(Views, ClearHeights) {
  add_unit(2, 3, 3, 0);
  plant32(cell(3, 3) + kCellGroundHeight, 1000);
  plant32(cell(4, 3) + kCellGroundHeight, 20000);  // counts as 0
  plant32(cell(3, 4) + kCellGroundHeight, 1200);
  // The nearest cell changes half way: 1599 past cell 3 is still cell 3, while 1600 past it is
  // cell 4. Asked from (3, 2), cell (3, 3) adds only its ground of 1000, not the 320 of its unit.
  struct Case {
    int32_t x, y, h, result;
  } cases[] = {
      {3 * 3200, 3 * 3200, 0, 800 + 1000 + 320},
      {3 * 3200 + 1599, 3 * 3200, 0, 800 + 1000 + 320},
      {3 * 3200 + 1600, 3 * 3200, 0, 800 + 20000 + 0},  // the far cell's own height counts
      {3 * 3200, 3 * 3200, 5000, 5800},
      {0, 0, -50, 800},  // a corner: the two outside neighbours count 0
      {3 * 3200, 2 * 3200, 0, 800 + 1000},
      {3 * 3200, 4 * 3200, 0, 800 + 1200 + 0},
  };
  for (const Case& c : cases) EXPECT_EQ(call(GetClearHeightAt, c.x, c.y, c.h), c.result) << c.x << "," << c.y;
  // The nearest cell is found by a division truncated toward zero: a point
  // 3000 left of the map still lies on column 0, whose own height counts.
  plant32(cell(0, 3) + kCellGroundHeight, 20000);
  // (-3000 + 1600) / 3200 is 0 when cut toward zero; rounding down would give column -1 and miss
  // the 20000.
  EXPECT_EQ(call(GetClearHeightAt, -3000, 3 * 3200, 0), 800 + 20000);
  plant8(unit(2) + kUnitInUse, 0);  // the unit word names no record
  // The cell still names unit 2, but with its in-use byte cleared 3200 is added in place of the
  // unit's size of 320.
  EXPECT_EQ(call(GetClearHeightAt, 3 * 3200, 3 * 3200, 0), 800 + 1000 + 3200);
}

// The same mouse step means something different in each mode: a flag in the overview, a move of
// the cell camera, a turn or tilt of the eye view, and a raise or pan of the chase view.
TEST_F(Views, MouseControlPerMode) {
  plant_bounds(20000, 20000, 50000);
  set_word(view::kMode, 0);
  EXPECT_EQ(call(HandleCameraControl, 5, 5), 1);
  // The overview only notes the drag; no camera is set at this point.
  EXPECT_EQ(word(view::kCameraDragged), 1);
  EXPECT_TRUE(cameras.empty());

  set_word(view::kMode, 4);
  plant_camera(view::kCellCamera, {19900, 5000, 100, 0, 0, 777});
  call(HandleCameraControl, 1, 0);
  // The eye runs into the x bound at 20000 and its height is put back to 24000 from the planted
  // 100. The target is rebuilt below it, one cell further along y, and only its height 777 is
  // kept.
  EXPECT_EQ(camera(view::kCellCamera), (Six{20000, 5000, 24000, 20000, 8200, 777}));
  EXPECT_EQ(cameras.back(), camera(view::kCellCamera));

  set_word(view::kMode, 1);
  plant_camera(view::kEyeCamera, {1000, 1000, 500, 2000, 1000, 400});
  call(HandleCameraControl, 0, 10);
  // A vertical step of 10 lowers the target by 100 and leaves the eye, so the view tilts in place.
  EXPECT_EQ(camera(view::kEyeCamera), (Six{1000, 1000, 500, 2000, 1000, 300}));
  // The step is 204 + 1 = 205, and 5 x 205 = 1025 is just past a quarter turn.
  call(HandleCameraControl, 1024 / 5 + 1, 0);  // not a quarter turn: the stand-in leaves it
  EXPECT_EQ(turns.back(), 5 * (1024 / 5 + 1));

  // Chase view with the left button: raise and lower the eye.
  stand_in(GetClearHeightAt, [this](recomp::GuestContext&, int32_t x, int32_t y, int32_t h) {
    log.push_back("clear " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(h));
    return h + 1;
  });
  stand_in(RestoreMousePosition, [this](recomp::GuestContext&) { log.push_back("restore mouse"); });
  set_word(view::kMode, 2);
  plant8(kMouseX + 0x10, 1);  // left button down
  ceiling = 10000;
  // 100 steps change the height by 6400. From 5000 that would be 11400, cut to the ceiling of
  // 10000. Downward from 1000 it would be -5400 but stops at -4200, which is 4800 under the
  // target's 600.
  struct Raise {
    int32_t dy, from, to;
  } raises[] = {{-100, 1000, 7400}, {-100, 5000, 10000}, {100, 9000, 2600}, {100, 1000, -4200}};
  for (const Raise& r : raises) {
    plant_camera(view::kChaseCamera, {30000, 2000, r.from, 31000, 2000, 600});
    log.clear();
    call(HandleCameraControl, 0, r.dy);
    EXPECT_EQ(word(view::kChaseCamera + 8), r.to) << r.dy << " from " << r.from;
    // The clamped copy goes to the clear height; the stored eye stays.
    EXPECT_EQ(log.front(), "clear 20000,2000," + std::to_string(r.to));
    EXPECT_EQ(word(view::kChaseCamera), 30000);
    EXPECT_EQ(cameras.back()[2], r.to + 1);
    EXPECT_EQ(log, (std::vector<std::string>{"clear 20000,2000," + std::to_string(r.to), "view changed",
                                             "restore mouse"}));
    EXPECT_EQ(word(kMouseMoveSuppressed), 1);
    // The flag is cleared after each round so that the next check proves the call set it again.
    plant32(kMouseMoveSuppressed, 0);
  }

  // Panning: an axis whose eye would leave the bounds stays.
  plant8(kMouseX + 0x10, 0);
  plant_f64(view::kPanScale, 100.0);
  // The view direction is fixed at 1.0 along x and 0.5 along y, so with a scale of 100 a mouse
  // step of -20 moves the eye by 2000 in x and 1000 in y.
  stand_in(GetLineStep, [](recomp::GuestContext& c, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t u,
                           uint32_t v, uint32_t, int32_t flag) {
    EXPECT_EQ(flag, 1);
    c.write_f64(u, 1.0);
    c.write_f64(v, 0.5);
  });
  plant_camera(view::kChaseCamera, {19000, 10000, 3000, 19500, 10500, 0});
  log.clear();
  call(HandleCameraControl, 0, -20);
  // DX = -20 x 100 - 0 = -2000 (eye x 21000: out), DY = -20 x 50 = -1000.
  EXPECT_EQ(camera(view::kChaseCamera), (Six{19000, 11000, 3000, 19500, 11500, 0}));
  // The clear height is asked for at the full new position, before the x axis is refused, so 21000
  // appears here although the camera stays at 19000.
  EXPECT_EQ(log.front(), "clear 21000,11000,3000");
  // Each axis moves when its eye lands on the bounds (800..20000), not past them.
  struct Pan {
    // Each start is chosen by where it lands. 18000 + 2000 reaches 20000 and -1200 + 2000 reaches
    // 800, both allowed; 18001 and -1300 end one step too far, and then only the other axis moves.
    int32_t ex, ey;
    bool moves_x, moves_y;
  } pans[] = {{18000, 10000, true, true},  {-1200, 10000, true, true}, {10000, 19000, true, true},
              {10000, -200, true, true},   {10000, 19500, true, false}, {10000, -300, true, false},
              {-1300, 10000, false, true}, {18001, 10000, false, true}};
  for (const Pan& p : pans) {
    plant_camera(view::kChaseCamera, {p.ex, p.ey, 3000, p.ex + 500, p.ey + 500, 0});
    log.clear();
    call(HandleCameraControl, 0, -20);
    // The target must shift with the eye, axis by axis, so that it keeps its distance of 500 and
    // the view does not turn.
    const int32_t x = p.moves_x ? p.ex + 2000 : p.ex, y = p.moves_y ? p.ey + 1000 : p.ey;
    EXPECT_EQ(camera(view::kChaseCamera), (Six{x, y, 3000, x + 500, y + 500, 0})) << p.ex << "," << p.ey;
    EXPECT_EQ(log, (std::vector<std::string>{"clear " + std::to_string(p.ex + 2000) + "," +
                                                 std::to_string(p.ey + 1000) + ",3000",
                                             "view changed", "restore mouse"}));
  }
}

TEST_F(Views, EditorCameraByMouse) {
  std::vector<std::string> calls;
  // With 0 here the mouse position is saved after each step; the second half of the test returns 1
  // and expects it to be restored instead.
  stand_in(GetDisplayParam, [](recomp::GuestContext&, int32_t) { return 0; });
  stand_in(SaveMousePosition, [&](recomp::GuestContext&) { calls.push_back("save"); });
  stand_in(RestoreMousePosition, [&](recomp::GuestContext&) { calls.push_back("restore"); });
  stand_in(RotateCamera, [&](recomp::GuestContext&, uint32_t a, uint32_t b, uint32_t c) {
    calls.push_back("rotate " + std::to_string(static_cast<int32_t>(a)) + " " + std::to_string(b) + " " +
                    std::to_string(static_cast<int32_t>(c)));
    return 1;
  });
  // All three angles are non-zero, so a pass shows that the first two were dropped before the
  // direction was turned.
  stand_in(GetCameraAngles, [](recomp::GuestContext& c, uint32_t at) {
    c.write16(at, 100);
    c.write16(at + 2, 200);
    c.write16(at + 4, 1024);
  });
  stand_in(MoveCamera, [&](recomp::GuestContext&, int32_t a, int32_t b, int32_t, uint32_t, uint32_t, uint32_t) {
    calls.push_back("move " + std::to_string(a) + " " + std::to_string(b));
    return 1;
  });
  // The mouse went from (100, 100) to (110, 95), a step of 10 and -5. The rotation passes 8 times
  // that, -40 for the vertical part and 80 for the horizontal.
  set_mouse(110, 95);
  plant32(kMouseX + 8, 100);
  plant32(kMouseX + 12, 100);
  log.clear();
  call(RotateCameraByMouse);
  EXPECT_EQ(word(kMouseMoveSuppressed), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"view changed"}));
  // The flag is cleared between the two calls, because the move has to set it by itself.
  plant32(kMouseMoveSuppressed, 0);
  EXPECT_EQ(turns.back(), 1024) << "only the heading turns the direction";
  EXPECT_EQ((Six{word(view::kMouseDirection), word(view::kMouseDirection + 4), word(view::kMouseDirection + 8)}),
            (Six{10, 0, 0}));
  // The rotation must run first: the 10 and 0 in the sums below are the direction just checked.
  // The engine call receives B before A.
  call(MoveCameraByMouse);
  // A = 40 (10 x 10 - (-5) x 0) = 4000, B = 40 (10 x 0 + (-5) x 10) = -2000.
  EXPECT_EQ(calls, (std::vector<std::string>{"rotate -40 0 80", "save", "move -2000 4000", "save"}));
  EXPECT_EQ(word(kMouseMoveSuppressed), 1);

  // A display that moves the cursor gets it put back instead.
  stand_in(GetDisplayParam, [](recomp::GuestContext&, int32_t which) {
    EXPECT_EQ(which, 5);
    return 1;
  });
  calls.clear();
  call(RotateCameraByMouse);
  call(MoveCameraByMouse);
  EXPECT_EQ(calls, (std::vector<std::string>{"rotate -40 0 80", "restore", "move -2000 4000", "restore"}));
}

// A view line is tested by running every scene object and then every file object through
// RenderModel in mode 2, ending at the first hit.
TEST_F(Views, ViewLineTest) {
  // These are only marker addresses: the record lookups and RenderModel are replaced, so the test
  // compares pointers and reads nothing there.
  constexpr uint32_t kScene = 0x09800000u, kFiles = 0x09900000u;
  stand_in(GetSceneObject, [](recomp::GuestContext&, uint32_t) { return kScene; });
  stand_in(GetFileObject, [](recomp::GuestContext&, uint32_t) { return kFiles; });
  stand_in(GetSceneObjectCount, [](recomp::GuestContext&) { return 2; });
  stand_in(GetFileObjectCount, [](recomp::GuestContext&) { return 3; });
  std::vector<uint32_t> tested;
  uint32_t hit = 0;
  stand_in(RenderModel, [&](recomp::GuestContext&, uint32_t record, int32_t mode) {
    EXPECT_EQ(mode, 2);
    tested.push_back(record);
    return record == hit ? 1 : 0;
  });
  EXPECT_EQ(call(IsViewLineBlocked), 0);
  // The records are stepped through by size, 66 bytes for scene objects and 64 for file objects.
  EXPECT_EQ(tested, (std::vector<uint32_t>{kScene, kScene + 66, kFiles, kFiles + 64, kFiles + 128}));
  tested.clear();
  hit = kScene + 66;
  EXPECT_EQ(call(IsViewLineBlocked), 1);
  // The hit is the second record, so the remaining scene and file records are not tried.
  EXPECT_EQ(tested.size(), 2u);

  stand_in(GetCamera, [](recomp::GuestContext& c, uint32_t ex, uint32_t ey, uint32_t ez, uint32_t, uint32_t,
                         uint32_t) {
    c.write32(ex, 1000);
    c.write32(ey, 2000);
    c.write32(ez, 3000);
  });
  Six sphere;
  // The line is given as a start point and a vector, not as two points, so the target minus the
  // eye is expected in the second half.
  stand_in(SetEngineModelSphere, [&](recomp::GuestContext& c, uint32_t at, uint32_t vector, int32_t radius) {
    sphere = {c.read_i32(at), c.read_i32(at + 4), c.read_i32(at + 8), c.read_i32(vector), c.read_i32(vector + 4),
              c.read_i32(vector + 8)};
    EXPECT_EQ(radius, 0);
    return 1;
  });
  plant32(object(2, 3) + 24, 500);
  EXPECT_EQ(call(IsCellViewClear, 2u, 3u), 0);
  // The line ends over the middle of cell (2, 3), 3200 above the ground object's height of 500.
  // Seen from an eye at 3000 that is a rise of 700.
  EXPECT_EQ(sphere, (Six{1000, 2000, 3000, 6400 - 1000, 9600 - 2000, 500 + 3200 - 3000}));
  hit = 0;
  EXPECT_EQ(call(IsCellViewClear, 2u, 3u), 1);
  // Nothing is hit at this point, so the 0 comes from the cell being outside the map and not from
  // a blocked line.
  EXPECT_EQ(call(IsCellViewClear, 2u, 30u), 0) << "off the map";
}

TEST_F(Views, UnitsEyeViewAndTheNextPlayerUnit) {
  add_unit(2, 2, 3, 0);
  step[0] = 0, step[1] = 1;
  select(2, 2, 3);
  EXPECT_EQ(call(SetUnitEyeView), 1);
  EXPECT_EQ(word(view::kMode), 1);
  // The unit in cell (2, 3) faces along +y. The eye is 800 in front of it and the target 2400,
  // both on the unit's x, and the eye is 320 higher than the target.
  EXPECT_EQ(moves.back(), (Six{6400, 9600 + 800, 320 + 640, 6400, 9600 + 2400, 320 + 320}));
  EXPECT_EQ(camera(view::kEyeCamera), moves.back());
  EXPECT_EQ(log, (std::vector<std::string>{"cursor 0", "move camera", "draw 1", "draw 0", "cursor 1",
                                           "view changed"}));
  // A cell without a unit: 0, and nothing moves.
  const Six before = camera(view::kEyeCamera);
  log.clear();
  moves.clear();
  EXPECT_EQ(call(SetCameraOverCell, 4u, 4u), 0);
  EXPECT_TRUE(moves.empty());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(camera(view::kEyeCamera), before);

  // One qualifying unit: the first call looks at it, every later one finds none.
  std::vector<uint32_t> asked;
  stand_in(FindFirstShownEnemyUnit, [&](recomp::GuestContext&, uint32_t) {
    asked.push_back(0xffff);
    return 2u;
  });
  stand_in(FindNextShownEnemyUnit, [&](recomp::GuestContext&, uint32_t, uint32_t last) {
    asked.push_back(last);
    return 0xffffu;
  });
  stand_in(FocusCameraOnUnit, [this](recomp::GuestContext&, uint32_t x, uint32_t y, uint32_t d, uint32_t h, uint32_t w,
                                     uint32_t) {
    log.push_back("chase " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(d) + " " +
                  std::to_string(h) + " " + std::to_string(w));
    return 1;
  });
  // 0xffff means that no unit has been looked at yet, which makes the first call start from the
  // beginning.
  plant32(game_panel::kLastFocused, 0xffff);
  log.clear();
  EXPECT_EQ(call(FocusOnNextPlayerUnit), 1);
  EXPECT_EQ(call(FocusOnNextPlayerUnit), 0);
  EXPECT_EQ(call(FocusOnNextPlayerUnit), 0);
  EXPECT_EQ(asked, (std::vector<uint32_t>{0xffff, 2, 2}));
  EXPECT_EQ(log, (std::vector<std::string>{"chase 2,3 8 7 0"}));
  // A search without a result leaves the last unit in place, so later calls go on asking from unit
  // 2 and do not start again with the first.
  EXPECT_EQ(word(game_panel::kLastFocused), 2);
}

class MenuCommands : public Views {
 protected:
  MenuCommands() {
    // GameMenuCommand jumps through this table in guest memory, so all 16 entries must be planted
    // before any command is run.
    for (uint32_t i = 0; i < 16; ++i) plant32(kMenuCommandTable + 4 * i, kBodies[i]);
    log_view_calls();
    stand_in(SetCursorKind, [this](recomp::GuestContext&, uint8_t kind) {
      log.push_back("cursor kind " + std::to_string(kind));
      return 1;
    });
    stand_in(RemoveAllUnitsOfPlayer, [this](recomp::GuestContext&, uint32_t p) {
      log.push_back("remove units of " + std::to_string(p));
    });
    stand_in(DestroyLocalNetPlayer, [this](recomp::GuestContext&, int32_t slot) {
      log.push_back("leave " + std::to_string(slot));
      return 1;
    });
    stand_in(CountActivePlayers, [](recomp::GuestContext&) { return 2; });
    stand_in(IsMultiSideGame, [](recomp::GuestContext&) { return 1; });
    // pops(4) makes the fake remove its one stack argument itself, as the caller expects. The
    // pointer is kept so a test can read the argument afterwards.
    sleep = &fake(kSleep).pops(4).does([this](recomp::GuestContext&) { log.push_back("wait"); });
    // The guest code reaches the wait through this slot, so the fake works only once its address
    // is stored here.
    plant32(kSleepSlot, kSleep);
  }
  static constexpr uint32_t kSleep = 0x09700000u;
  recomp::testkit::Fake* sleep = nullptr;
  // Command n runs body n - 1 in the tests' numbering.
  static constexpr uint32_t kBodies[16] = {0x45391c, 0x453961, 0x4539d5, 0x453a16, 0x453a57, 0x453a98,
                                           0x453ad9, 0x453ae6, 0x453b3f, 0x453af3, 0x453b00, 0x453b30,
                                           0x453c56, 0x453c65, 0x453c82, 0x453c91};
};

TEST_F(MenuCommands, OutsideTheTableAndThePanelToggle) {
  // Commands run from 1 to 16. The numbers just outside, 0 and 17, return 9 and do nothing else.
  EXPECT_EQ(call(GameMenuCommand, 0), 9);
  EXPECT_EQ(call(GameMenuCommand, 17), 9);
  EXPECT_TRUE(log.empty());
  // Command 1 switches the panel mode between 1 and 0, with cursor kind 10 on the way in and 0 on
  // the way out.
  EXPECT_EQ(call(GameMenuCommand, 1), 0);
  EXPECT_EQ(word(game_panel::kMode), 1);
  EXPECT_EQ(call(GameMenuCommand, 1), 0);
  EXPECT_EQ(word(game_panel::kMode), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"cursor kind 10", "cursor kind 0"}));

  // The panel reset bodies: the hovered button goes to the highlighted words.
  set_word(game_panel::kHoverStrip, 1);
  set_word(game_panel::kHoverRow, 4);
  set_word(game_panel::kHoverFrame, 20);
  EXPECT_EQ(call(GameMenuCommand, 5), 8);
  EXPECT_EQ(word(game_panel::kLitStrip), 1);
  EXPECT_EQ(word(game_panel::kLitRow), 4);
  EXPECT_EQ(word(game_panel::kLitFrame), 20);
  // -1 means that no button is hovered; the old values must be copied to the lit words before they
  // are cleared.
  EXPECT_EQ(word(game_panel::kHoverStrip), -1);
  EXPECT_EQ(word(game_panel::kHoverRow), -1);
  EXPECT_EQ(word(game_panel::kHoverFrame), -1);
  EXPECT_EQ(call(GameMenuCommand, 10), 2);
  // An entry of the table that leads to no body stops the game.
  plant32(kMenuCommandTable + 4 * 15, 0x453c92);
  // Entry 15 belongs to command 16. The planted address is one byte past a real body, so the jump
  // matches none of the known ones.
  EXPECT_FATAL(call(GameMenuCommand, 16), "");
}

TEST_F(MenuCommands, EveryCommandRunsItsOwnBody) {
  const auto logs = [this](const char* what) {
    return [this, what](recomp::GuestContext&) {
      log.push_back(what);
      return 1;
    };
  };
  stand_in(FocusOnNextPlayerUnit, logs("focus"));
  stand_in(ShowMapOverview, logs("overview"));
  stand_in(InitCameraPresets, logs("presets"));
  stand_in(SetCellView, logs("cell view"));
  stand_in(SetUnitEyeView, logs("eye view"));
  stand_in(SetViewMode2, logs("view 2"));
  // Command 14 depends on the round, and the table below expects its round 0 form with the
  // presets.
  set_turn(0);
  // Commands 1, 2, 9 and 11 are left out here because they toggle, open something or depend on the
  // game; they have checks of their own.
  struct Case {
    int32_t command, result;
    std::vector<std::string> calls;
  } cases[] = {
      {3, 4, {}},  {4, 3, {}},  {5, 8, {}},  {6, 7, {}},  {7, 6, {}},  {8, 5, {}},  {10, 2, {}},
      {12, 0, {"focus"}},       {13, 0, {"overview"}},     {14, 0, {"presets", "cell view"}},
      {15, 0, {"eye view"}},    {16, 0, {"view 2"}},
  };
  for (const Case& c : cases) {
    // The mode and the hovered frame start at marker values, so a command that touches either by
    // mistake is caught.
    set_word(view::kMode, 3);
    set_word(game_panel::kHoverFrame, 20);
    log.clear();
    EXPECT_EQ(call(GameMenuCommand, c.command), c.result) << "command " << c.command;
    EXPECT_EQ(log, c.calls) << "command " << c.command;
    // Only the four reset bodies hand the hovered button on.
    const bool reset = c.command >= 3 && c.command <= 6;
    EXPECT_EQ(word(game_panel::kHoverFrame), reset ? -1 : 20) << "command " << c.command;
    // Command 13 stores the overview mode itself, since the replaced ShowMapOverview cannot have
    // done it.
    EXPECT_EQ(word(view::kMode), c.command == 13 ? view::kModeOverview : 3) << "command " << c.command;
  }
  // The cell view sets its presets up only in round 0.
  set_turn(1);
  log.clear();
  EXPECT_EQ(call(GameMenuCommand, 14), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"cell view"}));

  // The mission message: its page alone, a request for the player panel otherwise.
  std::vector<std::string> opened;
  stand_in(GetMissionFileName, [](recomp::GuestContext&) { return 0x09710000u; });
  stand_in(OpenMessageFile, [&](recomp::GuestContext&, uint32_t name, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t dim, uint32_t k1, uint32_t k2) {
    std::ostringstream out;
    out << std::hex << name << std::dec << " " << x << "," << y << " " << w << "x" << h << " " << dim << " " << k1
        << " " << k2;
    opened.push_back(out.str());
    return 1;
  });
  set_word(view::kPlayerPanelRequest, 0);
  EXPECT_EQ(call(GameMenuCommand, 2), 0);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(word(view::kPlayerPanelRequest), 1);
  stand_in(CountActivePlayers, [](recomp::GuestContext&) { return 1; });
  stand_in(IsMultiSideGame, [](recomp::GuestContext&) { return 0; });
  set_word(view::kPlayerPanelRequest, 0);
  EXPECT_EQ(call(GameMenuCommand, 2), 0);
  // The page opens only when a single player is active and the game has no sides. The name's
  // address is printed in hex, the rest in decimal.
  EXPECT_EQ(opened, (std::vector<std::string>{"9710000 220,100 200x300 0 66 48"}));
  EXPECT_EQ(word(view::kPlayerPanelRequest), 0);
  // One player of a game of sides, or two players without: the player panel.
  for (const auto& [players, multi] : {std::pair{1, 1}, std::pair{2, 0}}) {
    stand_in(CountActivePlayers, [players](recomp::GuestContext&) { return players; });
    stand_in(IsMultiSideGame, [multi](recomp::GuestContext&) { return multi; });
    set_word(view::kPlayerPanelRequest, 0);
    opened.clear();
    EXPECT_EQ(call(GameMenuCommand, 2), 0);
    EXPECT_TRUE(opened.empty()) << players << " " << multi;
    EXPECT_EQ(word(view::kPlayerPanelRequest), 1) << players << " " << multi;
  }
}

TEST_F(MenuCommands, NextUnitWithoutUnitsOnlyReappliesTheView) {
  set_turn(1);
  EXPECT_EQ(call(GameMenuCommand, 11), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"apply view"}));
  add_unit(5, 1, 1, 0);
  stand_in(CountPlayerUnits, [](recomp::GuestContext&, uint32_t) { return 1; });
  log.clear();
  call(GameMenuCommand, 11);
  // As soon as the player has a unit, the step to the next one comes before the view is applied
  // again.
  EXPECT_EQ(log, (std::vector<std::string>{"next 1", "apply view"}));
}

// In a network game the others are told first, then the player's units are removed and the slot is
// left last. Slot and player differ here (3 and 1), so mixing them up would show.
TEST_F(MenuCommands, GivingUpInANetworkGame) {
  set_mode(2);
  local_slot = 3;
  local_player = 1;
  set_turn(0);
  EXPECT_EQ(call(GameMenuCommand, 9), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"send 25", "remove units of 1", "leave 3"}));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(field(sent[0], 8), 3);
  std::vector<uint8_t> expected(kNetMessageSize, 0);
  expected[0] = 4;
  expected[6] = 25;
  expected[8] = 3;
  // The whole message is compared: besides the 4 at the start, the code 25 and the slot, every
  // byte must be zero.
  EXPECT_EQ(sent[0], expected) << "no stale bytes";

  log.clear();
  set_turn(4);
  call(GameMenuCommand, 9);
  // In a later round two notices, 29 and 31, replace the single 25, each followed by a wait, and
  // only then is the player taken out.
  EXPECT_EQ(log, (std::vector<std::string>{"send 29", "wait", "send 31", "wait", "remove units of 1", "leave 3"}));
  EXPECT_EQ(sleep->last().arg(1), 1000u);
}

// Without sides, giving up touches every active player: each is set to status 5 and then to the
// status worked out for it, all before the slot is left.
TEST_F(MenuCommands, GivingUpWithoutSidesSetsEveryPlayersStatusAgain) {
  set_mode(2);
  local_slot = 3;
  local_player = 1;
  set_turn(0);
  stand_in(IsMultiSideGame, [](recomp::GuestContext&) { return 0; });
  stand_in(CountActivePlayers, [](recomp::GuestContext&) { return 3; });
  stand_in(SetPlayerStatus, [this](recomp::GuestContext&, int32_t player, int32_t status) {
    log.push_back("status " + std::to_string(player) + " " + std::to_string(status));
    return 1;
  });
  // 10 + player gives each player a different status, so the log shows that the value was worked
  // out for the right one.
  stand_in(EvaluatePlayerStatus, [](recomp::GuestContext&, int32_t player) { return 10 + player; });
  EXPECT_EQ(call(GameMenuCommand, 9), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"send 25", "remove units of 1", "status 0 5", "status 0 10", "status 1 5",
                                           "status 1 11", "status 2 5", "status 2 12", "leave 3"}));
}

// Giving up alone still calls the status notice, but outside a network game nothing is sent.
TEST_F(MenuCommands, GivingUpAloneSendsNothing) {
  set_mode(1);
  EXPECT_EQ(call(GameMenuCommand, 9), 1);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(log.empty());
  // The status notice itself in a network game.
  set_mode(2);
  local_slot = 2;
  EXPECT_EQ(call(SendPlayerStatusNotice), 1);
  EXPECT_EQ(sent_codes(), (std::vector<int>{32}));
  EXPECT_EQ(field(sent[0], 8), 2);
  // Alone, giving up is the status notice and nothing more.
  set_mode(1);
  // The notice is replaced only now, after its own behaviour has been checked above, to show that
  // the command calls it.
  stand_in(SendPlayerStatusNotice, [this](recomp::GuestContext&) {
    log.push_back("notice");
    return 1;
  });
  log.clear();
  EXPECT_EQ(call(GameMenuCommand, 9), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"notice"}));
}

}  // namespace
}  // namespace game::exe::test
