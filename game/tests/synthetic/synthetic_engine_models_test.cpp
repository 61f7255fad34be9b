// The engine's road: the mission whose scene objects are the models that
// the units' models leave out (synthetic_models.h), played to the first
// round's chase view in both engines. The pictures show each model as its
// commands draw it, inside the box its placement projects to; the camera
// steers around the tower that stands in its sight line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "sys/platform.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

// The game folder with the road's mission, or without its blocking tower.
Files engine_road_files(const MissionLayout& mission) {
  Files files = game_files();
  const std::string name = std::string("Maps/") + kEngineRoadMission;
  files[name + kMissionExtension] = mission_file(mission);
  files[name + kScriptExtension] = first_mission_script();
  std::vector<GroundCell> cells;
  for (const MapCellFields& c : mission.cells) cells.push_back({c.x, c.y, c.height});
  replace_engine_objects(files, {{kBackdropModelResource, engine_road_backdrop(cells)}});
  return files;
}
MissionLayout without_blocking_tower() {
  MissionLayout m = engine_road_mission();
  std::erase_if(m.scene_objects, [](const SceneObjectPlacement& o) { return o.resource == kTowerResource; });
  return m;
}

// A run of the road: the deployment round's view, then the end of that
// round and the first round's chase view, each picture with the engine's
// camera peeked after it, and the chase view's goal (eye and target) as the
// game set it.
struct RoadRun {
  GameRun run;
  recomp::png_test::DecodedPng deployment, chase;
  std::optional<CameraView> deployment_camera, chase_camera;
  std::array<int32_t, 6> chase_goal{};
};
RoadRun play(const MissionLayout& mission, const char* command) {
  recomp::testkit::TempFolder folder;
  write_folder(engine_road_files(mission), folder / "game");
  const EngineCamera& camera = *command == 0 ? kGlideCamera : kSoftwareCamera;
  const std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame + camera.peeks() + kEndTurn +
                             expect_step(exe::kScreenState, 3) + " shot:chase " + camera.peeks() +
                             peeks(exe::view::kChaseCamera, 24) + "quit";
  RoadRun r;
  {
    const EngineCommandLine command_line(command);
    r.run = run_game(folder, script, std::string("--addon --mission=") + kEngineRoadMission);
  }
  EXPECT_THAT(r.run.output, HasSubstr("the script ended the run")) << r.run.output;
  EXPECT_EQ(r.run.code, 0) << r.run.output;
  r.deployment = picture(folder, "game");
  r.chase = picture(folder, "chase");
  std::system(("cp " + (folder / "chase.png") + " /tmp/c4/" + (*command ? "soft" : "glide") + "_chase.png").c_str());
  std::system(("cp " + (folder / "game.png") + " /tmp/c4/" + (*command ? "soft" : "glide") + "_game.png").c_str());
  r.deployment_camera = camera.read(r.run.output, 0);
  r.chase_camera = camera.read(r.run.output, 1);
  for (uint32_t k = 0; k < 6; ++k) {
    const std::vector<int32_t> word = peeked(r.run.output, exe::view::kChaseCamera + 4 * k);
    r.chase_goal[k] = word.empty() ? 0 : word.back();
  }
  return r;
}

// The placements of a resource in the mission, in their order.
std::vector<SceneObjectPlacement> placed(const char* resource) {
  std::vector<SceneObjectPlacement> found;
  for (const SceneObjectPlacement& o : engine_road_mission().scene_objects)
    if (o.resource == resource) found.push_back(o);
  return found;
}

// The box a scene object's model takes, `half` to each side of its place
// and from `low` to `high` above it, as the camera projects it, clipped to
// the in-game view; nothing when it lies behind the eye or is too thin.
std::optional<Area> box_on_screen(const CameraView& camera, double x, double y, double z, double half, double low,
                                  double high) {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (int corner = 0; corner < 8; ++corner) {
    const auto at = camera.project(x + (corner & 1 ? half : -half), y + (corner & 2 ? half : -half),
                                   z + (corner & 4 ? high : low));
    if (!at) return std::nullopt;
    x0 = std::min(x0, at->first - 1), y0 = std::min(y0, at->second - 1);
    x1 = std::max(x1, at->first + 1), y1 = std::max(y1, at->second + 1);
  }
  const Area area{static_cast<uint32_t>(std::clamp(x0, 60.0, 580.0)), static_cast<uint32_t>(std::clamp(y0, 34.0, 374.0)),
                  static_cast<uint32_t>(std::clamp(x1, 60.0, 580.0)), static_cast<uint32_t>(std::clamp(y1, 34.0, 374.0))};
  if (area.x1 - area.x0 < 4 || area.y1 - area.y0 < 4) return std::nullopt;
  return area;
}
std::optional<Area> box_on_screen(const CameraView& camera, const SceneObjectPlacement& o, double half, double low,
                                  double high) {
  return box_on_screen(camera, o.x, o.y, o.z, half, low, high);
}

// A world point in the camera's view: across, the depth, up.
std::array<double, 3> view_of(const CameraView& camera, double x, double y, double z) {
  const double d[3] = {x - camera.eye[0], y - camera.eye[1], z - camera.eye[2]};
  std::array<double, 3> v{};
  for (int c = 0; c < 3; ++c) v[c] = d[0] * camera.m[c] + d[1] * camera.m[3 + c] + d[2] * camera.m[6 + c];
  return v;
}

int colour_count(const recomp::png_test::DecodedPng& shot, const Area& area, uint16_t colour) {
  return count_colour(shot, area, colour, 1).first;
}
std::array<uint16_t, 2> road_texture_colours(const char* name) {
  for (const ModelTexture& t : engine_road_textures())
    if (std::string(t.name) == name) return {t.colours[0], t.colours[1]};
  ADD_FAILURE() << "no texture " << name;
  return {};
}
bool shows(const recomp::png_test::DecodedPng& shot, const Area& area, std::initializer_list<uint16_t> colours,
           int least = 4) {
  for (uint16_t c : colours)
    if (colour_count(shot, area, c) < least) return false;
  return true;
}
bool shows_none(const recomp::png_test::DecodedPng& shot, const Area& area, std::initializer_list<uint16_t> colours) {
  for (uint16_t c : colours)
    if (colour_count(shot, area, c) > 0) return false;
  return true;
}

// Whether the segment from `a` to `b` passes through the blocking tower,
// whose collision geometry is its square turned by its heading.
bool crosses_tower(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  const SceneObjectPlacement tower = placed(kTowerResource).at(0);
  const double angle = 2 * std::numbers::pi * tower.heading / 4096, c = std::cos(angle), s = std::sin(angle);
  // Into the tower's frame: the world offset is the model's turned (x c + y s, -x s + y c).
  auto local = [&](const std::array<double, 3>& p) {
    const double x = p[0] - tower.x, y = p[1] - tower.y;
    return std::array<double, 3>{x * c - y * s, x * s + y * c, p[2] - tower.z};
  };
  const auto p = local(a), q = local(b);
  const double low[3] = {-kTowerSide / 2.0, -kTowerSide / 2.0, 0}, high[3] = {kTowerSide / 2.0, kTowerSide / 2.0, kTowerHeight};
  double t0 = 0, t1 = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const double d = q[axis] - p[axis];
    if (std::fabs(d) < 1e-9) {
      if (p[axis] < low[axis] || p[axis] > high[axis]) return false;
      continue;
    }
    double e0 = (low[axis] - p[axis]) / d, e1 = (high[axis] - p[axis]) / d;
    if (e0 > e1) std::swap(e0, e1);
    t0 = std::max(t0, e0), t1 = std::min(t1, e1);
    if (t0 > t1) return false;
  }
  return true;
}
// The two sight lines the game tests from a chase view's eye: to the
// unit's ground 1600 up and 2400 above that.
bool sight_blocked(const std::array<int32_t, 6>& goal, int32_t ground) {
  const std::array<double, 3> eye{1.0 * goal[0], 1.0 * goal[1], 1.0 * goal[2]};
  return crosses_tower(eye, {1.0 * goal[3], 1.0 * goal[4], ground + 1600.0}) ||
         crosses_tower(eye, {1.0 * goal[3], 1.0 * goal[4], ground + 4000.0});
}

// Each model of the road in the first round's chase view, inside its box:
// the tower's shaded sides, the pivot's base and barrel, the sprites'
// squares facing the screen, the banners, the globe's angle-mapped faces
// (software only: Glide draws that mode nowhere), the detail levels by their
// distance, the box of the object's own routines, the marker drawn after
// the sorted objects, and the floor around them.
void expect_the_models_in_the_chase_view(const RoadRun& r, bool glide) {
  SCOPED_TRACE(glide ? "Glide" : "software");
  ASSERT_TRUE(r.chase_camera) << r.run.output;
  const CameraView& camera = *r.chase_camera;
  const recomp::png_test::DecodedPng& shot = r.chase;
  ASSERT_GE(shot.width / 640, 1u);
  const auto quad = road_texture_colours("en_quad"), half = road_texture_colours("en_half"),
             wide = road_texture_colours("en_wide");

  const std::optional<Area> tower = box_on_screen(camera, placed(kTowerResource).at(0), kTowerSide * 0.7, 0, kTowerHeight);
  ASSERT_TRUE(tower) << "the tower outside the view";
  EXPECT_GT(colour_count(shot, *tower, kShadeColour), 200) << "the tower's shaded sides";

  for (const SceneObjectPlacement& p : placed("en_pivot.3do")) {
    SCOPED_TRACE(p.heading);
    const std::optional<Area> area = box_on_screen(camera, p, kPivotBaseSide / 2.0 + kPivotBarrelLength, 0,
                                                   kPivotBaseHeight + kBarrelSide);
    ASSERT_TRUE(area);
    EXPECT_TRUE(shows(shot, *area, {kPivotBaseColour, half[0], half[1]})) << "the pivot's base and barrel";
  }

  for (const char* name : {"en_sprite.3do", "en_sprite2.3do"}) {
    SCOPED_TRACE(name);
    const SceneObjectPlacement s = placed(name).at(0);
    const std::optional<Area> area = box_on_screen(camera, s, kSpriteSide, 0, kSpriteRise + 2.0 * kSpriteSide);
    ASSERT_TRUE(area);
    ASSERT_TRUE(shows(shot, *area, {quad[0], quad[1]})) << "the sprite's texture";
    // A square on the screen as wide as its side at its place's depth, its
    // middle straight above that place's in the view.
    const std::array<double, 3> v = view_of(camera, s.x, s.y, s.z);
    const double scale = kGameProjectionDistance / v[1], side = kSpriteSide * scale;
    const double mx = 60 + 260 + scale * v[0] - 0.5, my = 34 + 170 - scale * (v[2] + kSpriteRise + kSpriteSide / 2.0) - 0.5;
    uint32_t x0 = 640, y0 = 480, x1 = 0, y1 = 0;
    for (uint32_t y = area->y0; y < area->y1; ++y)
      for (uint32_t x = area->x0; x < area->x1; ++x)
        for (uint16_t c : quad)
          if (count_colour(shot, {x, y, x + 1, y + 1}, c, 1).first > 0)
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    EXPECT_NEAR(x1 - x0 + 1.0, side, 3.0) << "the sprite's width";
    EXPECT_NEAR(y1 - y0 + 1.0, side, 3.0) << "the sprite's height";
    EXPECT_NEAR((x0 + x1) / 2.0, mx, 2.0) << "the sprite's middle";
    EXPECT_NEAR((y0 + y1) / 2.0, my, 2.0) << "the sprite's middle";
  }

  for (const char* name : {"en_banner.3do", "en_banner2.3do"}) {
    const std::optional<Area> area = box_on_screen(camera, placed(name).at(0), kBannerSide, 0, kSpriteRise + 1.5 * kBannerSide);
    ASSERT_TRUE(area) << name;
    EXPECT_TRUE(shows(shot, *area, {kBannerColour}, 20)) << name;
  }

  const std::optional<Area> globe = box_on_screen(camera, placed("en_globe.3do").at(0), kGlobeSide * 0.7, 0, kGlobeSide);
  ASSERT_TRUE(globe);
  if (glide) {
    EXPECT_TRUE(shows_none(shot, *globe, {wide[0], wide[1]})) << "Glide draws the angle-mapped faces nowhere";
  } else {
    EXPECT_TRUE(shows(shot, *globe, {wide[0], wide[1]})) << "the globe's angle-mapped faces";
  }

  // The detail levels: near, middle and far by their order in the mission,
  // each box's faces split over the two leaves of its tree's node.
  const std::vector<SceneObjectPlacement> details = placed("en_detail.3do");
  ASSERT_EQ(details.size(), 3u);
  const char* levels[3] = {"near", "middle", "far"};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(levels[k]);
    const std::optional<Area> area = box_on_screen(camera, details[k], kDetailSide * 0.7, 0, kDetailSide);
    ASSERT_TRUE(area);
    if (k == 0) {
      EXPECT_TRUE(shows(shot, *area, {half[0], half[1]}));
      EXPECT_TRUE(shows_none(shot, *area, {kDetailMidColour, kDetailFarColour}));
    } else {
      const uint16_t colour = k == 1 ? kDetailMidColour : kDetailFarColour;
      EXPECT_TRUE(shows(shot, *area, {colour}, 20));
      EXPECT_TRUE(shows_none(shot, *area, {half[0], half[1], k == 1 ? kDetailFarColour : kDetailMidColour}));
    }
  }

  // Rows 2 and 3, each where row 1 would choose the other level: row 2's
  // first level (the far one) within its threshold, which lies farther
  // than row 1's; row 3's second (the middle one) at any depth in front of
  // the eye.
  for (const auto& [name, colour] : {std::pair{"en_detail2.3do", kDetailFarColour}, {"en_detail3.3do", kDetailMidColour}}) {
    SCOPED_TRACE(name);
    const std::optional<Area> area = box_on_screen(camera, placed(name).at(0), kDetailSide * 0.7, 0, kDetailSide);
    ASSERT_TRUE(area);
    EXPECT_TRUE(shows(shot, *area, {colour}, 20));
    EXPECT_TRUE(shows_none(shot, *area, {half[0], half[1], colour == kDetailFarColour ? kDetailMidColour : kDetailFarColour}));
  }

  const std::optional<Area> xonly =
      box_on_screen(camera, kXOnlyPlace.x, kXOnlyPlace.y, kXOnlyPlace.z, kXOnlySide / 2.0, 0, kXOnlyHeight);
  ASSERT_TRUE(xonly);
  EXPECT_TRUE(shows(shot, *xonly, {quad[0], quad[1], kXOnlyColour})) << "the backdrop's box";

  const std::optional<Area> marker = box_on_screen(camera, placed("en_marker.3do").at(0), kMarkerSide * 0.7, 0, kMarkerSide);
  ASSERT_TRUE(marker);
  EXPECT_TRUE(shows(shot, *marker, {wide[0]})) << "the marker";

  const auto [floor, samples] = count_colour(shot, {60, 34, 580, 374}, kPlazaColour);
  EXPECT_GT(floor, samples / 5) << "the floor";
}

// In the deployment round's view from above, each pivot's barrel points
// the way its heading turns it: its middle shows the barrel's texture, and
// the middle it would have at the other pivot's heading does not.
void expect_the_barrels_turned(const RoadRun& r) {
  ASSERT_TRUE(r.deployment_camera) << r.run.output;
  const CameraView& camera = *r.deployment_camera;
  const auto half = road_texture_colours("en_half");
  const std::vector<SceneObjectPlacement> pivots = placed("en_pivot.3do");
  ASSERT_EQ(pivots.size(), 2u);
  ASSERT_NE(pivots[0].heading, pivots[1].heading);
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const SceneObjectPlacement& p = pivots[k];
    auto middle = [&](uint16_t heading) {
      const double a = 2 * std::numbers::pi * heading / 4096;
      return box_on_screen(camera, p.x + kPivotBarrelLength / 2.0 * std::sin(a), p.y + kPivotBarrelLength / 2.0 * std::cos(a), p.z,
                           kBarrelSide / 2.0, kPivotBaseHeight - kBarrelSide / 2.0, kPivotBaseHeight + kBarrelSide / 2.0);
    };
    const std::optional<Area> own = middle(p.heading), other = middle(pivots[1 - k].heading);
    ASSERT_TRUE(own && other);
    EXPECT_TRUE(shows(r.deployment, *own, {half[0]}, 1) || shows(r.deployment, *own, {half[1]}, 1)) << "the barrel";
    EXPECT_TRUE(shows_none(r.deployment, *other, {half[0], half[1]})) << "no barrel at the other heading";
  }
}

// The whole road in both engines. Without the tower the chase view's eye
// looks at player 0's first unit across the place where the tower stands;
// with it the game turns the eye about the unit until both its sight lines
// pass the tower (the engine's collision walk over the tower's faces), and
// every model shows as its commands draw it.
TEST(SyntheticEngineModels, EveryModelDrawsByItsCommandsAndTheCameraSeesPastTheTowerInBothEngines) {
  const int32_t ground = engine_road_mission().cells.at(13 * 16 + 2).height;  // unit 0's cell, (2, 13)
  const RoadRun free = play(without_blocking_tower(), kEngines[0]);
  EXPECT_TRUE(sight_blocked(free.chase_goal, ground)) << "the tower does not stand in the chase view's sight line";
  for (const char* command : kEngines) {
    const bool glide = *command == 0;
    const RoadRun r = play(engine_road_mission(), command);
    EXPECT_NE(r.chase_goal, free.chase_goal) << "the eye did not move for the tower";
    EXPECT_EQ((std::array{r.chase_goal[3], r.chase_goal[4]}), (std::array{free.chase_goal[3], free.chase_goal[4]}))
        << "the same unit in view";
    EXPECT_FALSE(sight_blocked(r.chase_goal, ground)) << "the eye still behind the tower";
    expect_the_models_in_the_chase_view(r, glide);
    expect_the_barrels_turned(r);
  }
}

}  // namespace
}  // namespace game::synthetic
