// The camera-flight table, the flight of entry 0 and the mission flyover.
#include <algorithm>
#include <cmath>

#include "exe/display/mouse.h"
#include "exe/display/pictures.h"
#include "exe/display/presentation.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/rules/unit_rules.h"
#include "scene_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kFlightOut = 0x0a500000u;  // x, y, z, last

class SceneFlightTest : public SequenceSceneTest {
 protected:
  SceneFlightTest() {
    // The heading as the rules compute it: x and y over the larger of their
    // magnitudes (0 / 0 straight above), the height over the horizontal
    // distance, in eighths.
    stand_in(GetLineStep, [](recomp::GuestContext& c, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                             int32_t z2, uint32_t hx, uint32_t hy, uint32_t hz, int32_t) {
      const double ax = (x2 >> 3) - static_cast<double>(x1 >> 3), ay = (y2 >> 3) - static_cast<double>(y1 >> 3);
      const double m = std::max(std::fabs(ax), std::fabs(ay));
      c.write_f64(hx, ax / m);
      c.write_f64(hy, ay / m);
      const double dz = (z2 >> 3) - static_cast<double>(z1 >> 3);
      c.write_f64(hz, dz == 0 ? 0.0 : dz / std::trunc(std::hypot(ax, ay)));
    });
    stand_in(SetSequenceViewRect, [this](recomp::GuestContext&, int32_t x, int32_t y, int32_t w, int32_t h) {
      rects.push_back({x, y, w, h});
    });
    stand_in(SetSequenceBufferRect, [this](recomp::GuestContext&, int32_t x, int32_t y, int32_t w, int32_t h) {
      text_rects.push_back({x, y, w, h});
    });
    plant32(kSequenceSkipFlag, 0);
  }

  int32_t set(int32_t n, int32_t selector, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    return call(SetCameraFlightEntry, n, selector, a, b, c);
  }
  int32_t get(int32_t n, int32_t selector) { return call(GetCameraFlightEntry, n, selector, kFlightOut, kFlightOut + 4, kFlightOut + 8, kFlightOut + 12); }
  std::vector<int32_t> out() {
    return {ctx.read_i32(kFlightOut), ctx.read_i32(kFlightOut + 4), ctx.read_i32(kFlightOut + 8)};
  }
  // Entry 0 with the look-at point and the eye points, in script units.
  void flight(std::initializer_list<std::vector<int32_t>> points) {
    set(0, 0, 100, 100, 0);
    for (const auto& p : points) set(0, 1, p[0], p[1], p[2]);
  }
  bool rects_back() {
    return !rects.empty() && rects.back() == std::vector<int32_t>{60, 34, 520, 340} &&
           text_rects.back() == std::vector<int32_t>{60, 34, 260, 170};
  }

  std::vector<std::vector<int32_t>> rects, text_rects;
};

TEST_F(SceneFlightTest, TheTableTakesNinePointsPerEntryInWorldUnits) {
  EXPECT_EQ(set(4, 0, 1, 2, 3), 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(set(4, 1, i, 2 * i, -i), 1);
  EXPECT_EQ(set(4, 1, 9, 9, 9), 0);
  const uint32_t entry = kCameraFlightTable + 4 * kCameraFlightEntrySize;
  EXPECT_EQ(ctx.read32(entry + kFlightPointCount), 9u);
  for (const int32_t bad : {-1, 5}) {
    EXPECT_EQ(set(bad, 0), 0);
    EXPECT_EQ(get(bad, 0), 0);
  }
  EXPECT_EQ(set(4, 2), 0);
  EXPECT_EQ(get(4, 2), 0);

  EXPECT_EQ(get(4, 0), 1);
  EXPECT_EQ(out(), (std::vector<int32_t>{16, 32, 48}));
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(get(4, 1), 1);
    EXPECT_EQ(out(), (std::vector<int32_t>{16 * i, 32 * i, -16 * i}));
    EXPECT_EQ(ctx.read32(kFlightOut + 12), i == 8 ? 1u : 0u);
  }
  EXPECT_EQ(get(4, 1), 0);  // past the last point

  // An entry of fewer points ends after its own last.
  EXPECT_EQ(set(2, 0, 1, 1, 1), 1);
  EXPECT_EQ(set(2, 1, 1, 1, 1), 1);
  EXPECT_EQ(set(2, 1, 2, 2, 2), 1);
  EXPECT_EQ(get(2, 1), 1);
  EXPECT_EQ(ctx.read32(kFlightOut + 12), 0u);
  EXPECT_EQ(get(2, 1), 1);
  EXPECT_EQ(ctx.read32(kFlightOut + 12), 1u);
  EXPECT_EQ(get(2, 1), 0);

  // A restart keeps the cursor; a cursor past the new count reads nothing
  // beyond the entry.
  EXPECT_EQ(set(4, 0, 1, 1, 1), 1);
  EXPECT_EQ(ctx.read32(entry + kFlightCursor), 9u);
  EXPECT_EQ(set(4, 1, 5, 5, 5), 1);
  EXPECT_EQ(get(4, 1), 0);
  EXPECT_EQ(get(4, 0), 1);
  EXPECT_EQ(get(4, 1), 1);
  EXPECT_EQ(out(), (std::vector<int32_t>{80, 80, 80}));
}

TEST_F(SceneFlightTest, AFlightOfOnePointShowsItOnce) {
  flight({{10, 20, 30}});
  EXPECT_EQ(call(PlayCameraFlight), 1);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(camera_sets, (std::vector<std::vector<int32_t>>{{160, 320, 480, 1600, 1600, 0}}));
  EXPECT_EQ(rects.front(), (std::vector<int32_t>{65, 57, 518, 306}));
  EXPECT_EQ(text_rects.front(), (std::vector<int32_t>{65, 57, 259, 153}));
  EXPECT_TRUE(rects_back());
  EXPECT_EQ(modes.back(), kOverlayPreview);
}

TEST_F(SceneFlightTest, AFlightWithoutPointsRunsNoFrame) {
  flight({});
  EXPECT_EQ(call(PlayCameraFlight), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(rects_back());
}

TEST_F(SceneFlightTest, APointCloseToTheEyeIsPassedWithoutAFrame) {
  flight({{0, 0, 0}, {200, 200, 200}});  // 3200 apart on every axis
  EXPECT_EQ(call(PlayCameraFlight), 1);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(camera_sets.back()[0], 0);
}

TEST_F(SceneFlightTest, TheCameraGlidesToTheLastPointAndSlowsDown) {
  flight({{0, 0, 100}, {2000, 0, 100}});
  EXPECT_EQ(call(PlayCameraFlight), 1);
  ASSERT_GT(frames, 10);
  EXPECT_LT(frames, 400);
  // Toward the last point the speed falls with the distance left until it is
  // too slow to go on.
  EXPECT_EQ(frames, 102);
  EXPECT_EQ(camera_sets.back()[0], 28835);
  // It starts at a fortieth of its speed and ends within a tenth of the way.
  EXPECT_EQ(camera_sets.front()[0], 20);
  EXPECT_GT(camera_sets.back()[0], 32000 * 9 / 10 - 3200);
  EXPECT_LE(camera_sets.back()[0], 32000 + 3200);
  for (const auto& s : camera_sets) {
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 1600);
  }
  EXPECT_TRUE(rects_back());
}

// Only the segment toward the last point slows down.
TEST_F(SceneFlightTest, OnlyTheLastSegmentSlowsDown) {
  flight({{0, 0, 100}, {1000, 0, 100}, {2000, 0, 100}});
  EXPECT_EQ(call(PlayCameraFlight), 1);
  // The first segment at cruising speed, the second slowing to a stop.
  EXPECT_EQ(frames, 61);
  EXPECT_EQ(camera_sets.back()[0], 29107);
}

TEST_F(SceneFlightTest, AKeyPressEndsTheFlightAfterItsFrame) {
  flight({{0, 0, 100}, {2000, 0, 100}});
  on_frame = [this](recomp::GuestContext& c) { c.write32(kSequenceSkipFlag, frames == 3 ? 1u : 0u); };
  EXPECT_EQ(call(PlayCameraFlight), 1);
  EXPECT_EQ(frames, 3);
  EXPECT_TRUE(rects_back());
}

// A heading that never brings the eye nearer (here none at all) cannot
// hold the game: the segment ends the flight at the frame limit.
TEST_F(SceneFlightTest, AFlightThatCannotArriveEndsAtTheFrameLimit) {
  stand_in(GetLineStep, [](recomp::GuestContext& c, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           uint32_t hx, uint32_t hy, uint32_t hz, int32_t) {
    c.write_f64(hx, 0.0);
    c.write_f64(hy, 0.0);
    c.write_f64(hz, 0.0);
  });
  flight({{0, 0, 100}, {2000, 0, 100}});
  EXPECT_EQ(call(PlayCameraFlight), 1);
  EXPECT_EQ(frames, kFlightSegmentFrameLimit);
  EXPECT_TRUE(rects_back());
}

TEST_F(SceneFlightTest, APointStraightAboveTheEyeIsReached) {
  flight({{100, 100, 0}, {100, 100, 5000}});
  EXPECT_EQ(call(PlayCameraFlight), 1);
  EXPECT_LT(frames, 1000);
  for (const auto& s : camera_sets) {
    EXPECT_EQ(s[0], 1600);
    EXPECT_EQ(s[1], 1600);
  }
  EXPECT_GT(camera_sets.back()[2], 80000 * 9 / 10 - 3200);
}

TEST_F(SceneFlightTest, FlyoverLoadsTheMissionBuildsPlayerZerosModelsAndFlies) {
  plant_cstr(kFlyoverMissionFormat, "%s.mis");
  plant_cstr(kFlyoverPicture, "preview.pic");
  plant_cstr(kText, "m07");
  std::vector<std::string> steps;
  stand_in(DismissEventMessage, [&](recomp::GuestContext&) {
    steps.push_back("dismiss");
    return 1;
  });
  int32_t end_result = 1, load_result = 1;
  stand_in(EndMission, [&](recomp::GuestContext&) {
    steps.push_back("end");
    return end_result;
  });
  stand_in(LoadMission, [&](recomp::GuestContext& c, int32_t mode) {
    EXPECT_EQ(mode, 3);
    steps.push_back("load " + guest_text(GetMissionFileName(c)));
    return load_result;
  });
  stand_in(BuildDataPath, [this](recomp::GuestContext& c, uint32_t directory, uint32_t name) {
    EXPECT_EQ(directory, 0u);
    recomp::write_guest_cstr(c, kPathBuffer, recomp::read_guest_bytes_until_nul(c, name, 200));
    return kPathBuffer;
  });
  int32_t picture_result = 1;
  stand_in(LoadFullScreenPicture, [&](recomp::GuestContext&, uint32_t path) {
    steps.push_back("picture " + guest_text(path));
    return picture_result;
  });
  stand_in(PresentFrame, [&](recomp::GuestContext&, uint32_t, uint32_t) {
    steps.push_back("present");
    return 1;
  });
  std::vector<uint32_t> units_of_player;
  stand_in(FindFirstUnitOfPlayer, [&](recomp::GuestContext&, uint32_t player) {
    EXPECT_EQ(player, 0u);
    return units_of_player.empty() ? 0xffffu : units_of_player[0];
  });
  stand_in(FindNextUnitOfPlayer, [&](recomp::GuestContext&, uint32_t, uint32_t id) {
    if (units_of_player.size() < 2) return 0xffffu;
    for (size_t i = 0; i < units_of_player.size(); ++i)
      if (units_of_player[i] == id) return units_of_player[(i + 1) % units_of_player.size()];
    return 0xffffu;
  });
  stand_in(CreateUnitModel, [&](recomp::GuestContext&, int32_t slot, uint32_t u, uint32_t kind) {
    EXPECT_EQ(kind, 4u);
    EXPECT_EQ(u, unit(static_cast<uint32_t>(slot - 7)));
    steps.push_back("model " + std::to_string(slot));
    return 1;
  });
  stand_in(SetCursorVisible, [&](recomp::GuestContext&, int32_t v) { steps.push_back("cursor " + std::to_string(v)); });
  stand_in(PlayCameraFlight, [&](recomp::GuestContext&) {
    steps.push_back("flight");
    return 0;
  });
  stand_in(ClearEffectPool, [&](recomp::GuestContext&) { steps.push_back("clear"); });
  int32_t stop_result = 1;
  stand_in(StopAllEmitters, [&](recomp::GuestContext&) {
    steps.push_back("stop");
    return stop_result;
  });

  add_unit(3, 0, 0, 0);
  add_unit(9, 1, 0, 0);
  add_unit(20, 2, 0, 0);
  units_of_player = {3, 9, 20};
  EXPECT_EQ(call(PlayMissionFlyover, kText), 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"dismiss", "end", "load m07.mis", "picture preview.pic", "present",
                                             "picture preview.pic", "present", "model 10", "model 16", "model 27",
                                             "cursor 0", "flight", "cursor 1", "clear", "stop"}));

  // A single unit: the walk ends after it. A long name is cut to the buffer.
  steps.clear();
  units_of_player = {9};
  plant_cstr(kText, std::string(400, 'n'));
  EXPECT_EQ(call(PlayMissionFlyover, kText), 1);
  EXPECT_EQ(steps[2], "load " + std::string(kMissionFileNameSize - 1, 'n'));
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "model 16"), 1);

  // A chain of next ids that never ends nor comes back to the first stops
  // after as many units as the table holds.
  steps.clear();
  units_of_player = {3, 9, 9};
  EXPECT_EQ(call(PlayMissionFlyover, kText), 1);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "model 16"), kUnitSlotCount - 1);
  units_of_player = {9};

  // Failures stop at once.
  for (int which = 0; which < 3; ++which) {
    end_result = which != 0;
    load_result = which != 1;
    stop_result = which != 2;
    steps.clear();
    EXPECT_EQ(call(PlayMissionFlyover, kText), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "flight"), which == 2 ? 1 : 0);
  }
  end_result = load_result = stop_result = 1;
  picture_result = 0;
  steps.clear();
  EXPECT_EQ(call(PlayMissionFlyover, kText), 0);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "picture preview.pic"), 1);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "present"), 0);
}

}  // namespace
}  // namespace game::exe::test
