// Units whose models are the object library's, played in the whole program
// on the synthetic game's first mission with its tank, howitzer and scout
// of the library models' types: the tank's move plays its move model, the
// howitzer's attack its attack model, and the scout's loss takes its unit's
// instance and library object out of the instance group scene's list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "synthetic_game.h"
#include "synthetic_library.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

GameRun run_library_models(const recomp::testkit::TempFolder& folder, const std::string& script,
                           const char* command) {
  const EngineCommandLine command_line(command);
  write_folder(library_models_game_files(), folder / "game");
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
  EXPECT_EQ(run.code, 0) << command << run.output;
  return run;
}

// The "models" lines of a run, in their order.
std::vector<std::string> models_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("models: ")) lines.push_back(line);
  }
  return lines;
}

// A "models" line without its instances' states.
std::string without_states(std::string line) {
  for (const char* state : {" shown", " hidden"})
    for (size_t at = line.find(state); at != std::string::npos; at = line.find(state, at)) line.erase(at, std::strlen(state));
  return line;
}

std::string attached_line(std::initializer_list<size_t> units) {
  std::string line = "models: " + std::to_string(units.size()) + " attached, 0 subscriptions;";
  for (size_t u : units) line += " unit " + std::to_string(u) + " attached";
  return line;
}

// A unit's rectangle on the screen: the projection of a box around its
// library object (the hull, 2200 wide, and the turret on it, the gun's box
// 2200 high, raised as the instance is; `reach` more to each side), with a
// pixel of slack.
struct ScreenBox {
  double x0, y0, x1, y1;
  bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
std::optional<ScreenBox> unit_box(const CameraView& camera, const MissionLayout& mission, size_t unit,
                                  double reach = 0) {
  const UnitPlacement& u = mission.units.at(unit);
  const auto cell = std::find_if(mission.cells.begin(), mission.cells.end(),
                                 [&](const MapCellFields& c) { return c.x == u.x && c.y == u.y; });
  if (cell == mission.cells.end()) return std::nullopt;
  ScreenBox box{1e9, 1e9, -1e9, -1e9};
  for (int corner = 0; corner < 8; ++corner) {
    const double half = 1300 + reach;
    const auto at = camera.project(u.x * kCellSize + (corner & 1 ? half : -half),
                                   u.y * kCellSize + (corner & 2 ? half : -half), cell->height + (corner & 4 ? 2800 : 0));
    if (!at) return std::nullopt;
    box = {std::min(box.x0, at->first - 1), std::min(box.y0, at->second - 1), std::max(box.x1, at->first + 1),
           std::max(box.y1, at->second + 1)};
  }
  return box;
}

// A texture of the synthetic models by its name.
ModelTexture library_texture(const char* name) {
  for (const ModelTexture& t : model_textures())
    if (std::string(t.name) == name) return t;
  throw std::out_of_range(name);
}

// A picture of the in-game view: each library unit named as shown has its
// hull's and its turret node's texture colours inside the part of its
// projected box that the view shows.
void expect_the_shown_models_in_their_boxes(const recomp::png_test::DecodedPng& shot, const CameraView& camera,
                                            const std::vector<size_t>& shown) {
  const MissionLayout mission = library_models_mission();
  const ModelTexture hull = library_texture("tank");
  const ModelTexture turret = library_texture("gun");
  int checked = 0;
  for (size_t unit : shown) {
    const std::optional<ScreenBox> box = unit_box(camera, mission, unit);
    if (!box) continue;
    // The part of the box inside the view.
    const Area area{static_cast<uint32_t>(std::clamp(box->x0, 60.0, 580.0)),
                    static_cast<uint32_t>(std::clamp(box->y0, 34.0, 374.0)),
                    static_cast<uint32_t>(std::clamp(box->x1, 60.0, 580.0)),
                    static_cast<uint32_t>(std::clamp(box->y1, 34.0, 374.0))};
    if (area.x1 - area.x0 < 8 || area.y1 - area.y0 < 8) continue;
    ++checked;
    for (uint16_t colour : {hull.colours[0], hull.colours[1], turret.colours[0], turret.colours[1]})
      EXPECT_GT(count_colour(shot, area, colour, 1).first, 4) << "unit " << unit << ", colour " << colour;
  }
  EXPECT_EQ(checked, static_cast<int>(shown.size())) << "shown library units outside the view";
}

// The 640 x 480 positions of the 3D view (60, 34 to 580, 374) whose pixels
// differ between two pictures, but for the ground the effects' particles
// light (ground's green in both).
std::vector<std::pair<uint32_t, uint32_t>> changed_in_view(const recomp::png_test::DecodedPng& a,
                                                            const recomp::png_test::DecodedPng& b) {
  std::vector<std::pair<uint32_t, uint32_t>> changed;
  const uint32_t scale = a.width / 640;
  if (scale == 0 || a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() ||
      a.pixels.size() < size_t{3} * a.width * a.height) {
    ADD_FAILURE() << "pictures that cannot be compared";
    return changed;
  }
  for (uint32_t y = 34; y < 374; ++y)
    for (uint32_t x = 60; x < 580; ++x) {
      const size_t at = 3 * (size_t{y} * scale * a.width + size_t{x} * scale);
      if (std::equal(a.pixels.begin() + at, a.pixels.begin() + at + 3, b.pixels.begin() + at)) continue;
      if (ground_green(&a.pixels[at]) && ground_green(&b.pixels[at])) continue;
      changed.push_back({x, y});
    }
  return changed;
}

// The first round's move and attack with the library models' units, in each
// engine: until the howitzer's attack destroys the scout, the scene keeps
// all three units' library objects attached; after it, the scout's is gone
// from the scene's list and its instance holds none, while the other two
// stay. The shown models stand in their projected boxes: all three in the
// first round, the howitzer's and the scout's in the attack's first frame.
// The attack model's playback handler subscribes its marker
// callback to the scene's clock for the model's markers; while the attack
// model plays, each frame of the attack differs from the one before inside
// the howitzer's box, and nowhere else in the view but where its shots'
// particles light the ground and, once they have arrived, where the scout's
// model is no longer drawn (the turret node moves on its track; the scene's
// camera stands still). In the frame where the track passes its marker (the
// attack model plays 6 of the track's units a frame), the clock asks the
// playback for its timed events, the marker's notification reaches the
// callback, which pauses the playback, and the acted-on subscription goes:
// from that frame on the turret stands still at its thrust, frame after
// frame, and only the scout's box may still change. Once the attack is
// over, the in-game view stands still from frame to frame.
constexpr int kAttackFramesShown = 8;
constexpr float kAttackRate = 6.0f;
TEST(SyntheticLibraryModels, TheUnitsModelsPlayFromPlacementToRemoval) {
  std::string to_the_attack = to_the_first_rounds_attack();
  ASSERT_TRUE(to_the_attack.ends_with(kAttackTheScout));
  to_the_attack.insert(to_the_attack.size() - std::strlen(kAttackTheScout), "models ");
  const size_t shot_at = to_the_attack.find("shot:round1 ");
  ASSERT_NE(shot_at, std::string::npos);
  // The attack's frame in which its track passes the marker's time.
  const int marker_frame = static_cast<int>(std::ceil(kAttackMarkerTime / kAttackRate));
  ASSERT_LT(marker_frame + 1, kAttackFramesShown);
  for (const char* command : kEngines) {
    const EngineCamera& camera = *command == 0 ? kGlideCamera : kSoftwareCamera;
    std::string script = to_the_attack;
    script.insert(shot_at + std::strlen("shot:round1 "), camera.peeks() + "models ");
    recomp::testkit::TempFolder folder;
    // The attack's first frames after its click, each shown and listed, the
    // camera peeked once more at the first.
    std::string attack_frames = "scene shot:attack1 " + camera.peeks() + "models ";
    for (int k = 2; k <= kAttackFramesShown; ++k) attack_frames += "scene shot:attack" + std::to_string(k) + " models ";
    script.insert(script.find(' ', script.rfind(kAttackTheScout)) + 1, attack_frames);
    const GameRun run = run_library_models(
        folder, script + "models frame frame shot:still1 frame shot:still2 quit", command);
    const std::optional<CameraView> view = camera.read(run.output);
    ASSERT_TRUE(view) << command << run.output;
    const std::vector<std::string> lines = models_lines(run.output);
    ASSERT_EQ(lines.size(), 3u + kAttackFramesShown) << command << run.output;
    // The first round shows all three: the player's two and the scout its
    // units see.
    EXPECT_EQ(lines[0], "models: 3 attached, 0 subscriptions; unit 1 attached shown unit 2 attached shown "
                        "unit 5 attached shown")
        << command;
    expect_the_shown_models_in_their_boxes(picture(folder, "round1"), *view,
                                           {kLibraryTank, kLibraryHowitzer, kLibraryScout});
    // The attack's model subscribes; in the marker's frame its callback
    // pauses it and the subscription goes.
    const std::string attacking = "models: 3 attached, 1 subscriptions; unit 1 attached shown unit 2 attached shown "
                                  "unit 5 attached shown; slot 3 unit 2 playing";
    const std::string paused = "models: 3 attached, 0 subscriptions; unit 1 attached shown unit 2 attached shown "
                               "unit 5 attached shown; slot 3 unit 2 paused";
    for (int k = 1; k <= kAttackFramesShown; ++k)
      EXPECT_EQ(lines[1 + static_cast<size_t>(k)], k < marker_frame ? attacking : paused) << command << ", frame " << k;
    const std::optional<CameraView> attack_view = camera.read(run.output, 1);
    ASSERT_TRUE(attack_view) << command << run.output;
    // The box takes in the turret's farthest place on its track.
    double recoil = 0;
    for (const PositionKey& k : attack_track_keys()) recoil = std::max({recoil, std::abs(double{k.x}), std::abs(double{k.y})});
    const std::optional<ScreenBox> howitzer =
        unit_box(*attack_view, library_models_mission(), kLibraryHowitzer, recoil);
    ASSERT_TRUE(howitzer);
    const std::optional<ScreenBox> scout = unit_box(*attack_view, library_models_mission(), kLibraryScout, 0);
    ASSERT_TRUE(scout);
    std::vector<recomp::png_test::DecodedPng> attack;
    for (int k = 1; k <= kAttackFramesShown; ++k) attack.push_back(picture(folder, "attack" + std::to_string(k)));
    // The attack shows both its units: each model in its box.
    expect_the_shown_models_in_their_boxes(attack[0], *attack_view, {kLibraryHowitzer, kLibraryScout});
    for (int k = 1; k < kAttackFramesShown; ++k) {
      const auto changed = changed_in_view(attack[static_cast<size_t>(k) - 1], attack[static_cast<size_t>(k)]);
      if (k >= marker_frame) {
        for (const auto& [x, y] : changed)
          ASSERT_TRUE(scout->holds(x, y) && !howitzer->holds(x, y))
              << command << ", paused attack frame " << k + 1 << ": " << x << ", " << y;
        continue;
      }
      EXPECT_GT(changed.size(), 50u) << command << ", attack frame " << k + 1;
      for (const auto& [x, y] : changed)
        ASSERT_TRUE(howitzer->holds(x, y) || scout->holds(x, y))
            << command << ", attack frame " << k + 1 << ": " << x << ", " << y;
    }
    EXPECT_TRUE(changed_in_view(picture(folder, "still1"), picture(folder, "still2")).empty()) << command;
    EXPECT_THAT((std::vector{without_states(lines[1]), without_states(lines.back())}),
                ElementsAre(attached_line({kLibraryTank, kLibraryHowitzer, kLibraryScout}),
                            attached_line({kLibraryTank, kLibraryHowitzer})))
        << command << run.output;
  }
}

// A copy whose camera class (the transformed component) keeps its two
// small operations in each other's slots: the start reads the code of each
// and stops before the game begins, naming the table and the slot.
TEST(SyntheticLibraryModels, ACameraTableLaidOutOtherwiseStopsTheStartNamingTheSlot) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files({.swapped_word = 0x4b23ecu, .swapped_with = 0x4b23f0u}), folder / "game");
  const GameRun run = run_game(folder, "shot:intro quit");
  EXPECT_THAT(run.output, HasSubstr("the object library can't bind the class table 0x004b23ec, slot 0 (ComponentE: "
                                    "the handle it accepts (a scene view gives its camera a null one)): the code at "))
      << run.output;
  EXPECT_THAT(run.output, HasSubstr("calls through tables at 0x1c and 0x48: it is not AcceptHandle")) << run.output;
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("saved as intro.png"))) << run.output;
  EXPECT_NE(run.code, 0);
}

}  // namespace
}  // namespace game::synthetic
