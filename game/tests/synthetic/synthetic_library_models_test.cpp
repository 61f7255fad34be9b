// Units whose models are the object library's, played in the whole program
// on the synthetic game's first mission with its tank, howitzer and scout
// of the library models' types: the tank's move plays its move model, the
// howitzer's attack aims its turret at the scout and plays its attack
// model, the scout's loss takes its unit's instance and library object out
// of the instance group scene's list and deletes it, and a quick load of
// the game saved before the attack deletes the others and makes them anew.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exe/between_missions/prep_screen.h"
#include "cpu/dispatch.h"
#include "exe/objects/bridges.h"
#include "exe/objects/component_base.h"
#include "exe/objects/lists.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/streamables.h"
#include "exe/objects/unit_model_names.h"
#include "exe/scenes/scene_tables.h"
#include "synthetic_display.h"
#include "synthetic_game.h"
#include "synthetic_library.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"
#include "synthetic_objects.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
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

std::vector<uint8_t> le32_words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> 8 * i));
  return out;
}

// Writes `bytes` at `address` in the made executable of `files` (the
// maker writes its class data and code over any patch it is given).
void patch_made_executable(Files& files, uint32_t address, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t>& executable = files.at("Morvanteth.exe");
  const size_t at = file_offset(executable, address);
  ASSERT_NE(at, 0u) << std::hex << address;
  ASSERT_LE(at + bytes.size(), executable.size());
  std::copy(bytes.begin(), bytes.end(), executable.begin() + static_cast<std::ptrdiff_t>(at));
}

// A unit's rectangle on the screen: the projection of a box around its
// library object (the hull, 2200 wide, the turret on it, the gun's box 2200
// high, and the barrel, reaching 2000 from the turret's middle 1600 up it,
// raised as the instance is; `reach` more to each side), with a pixel of
// slack.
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
    const double half = kBarrelLength + reach;
    const auto at = camera.project(u.x * kCellSize + (corner & 1 ? half : -half), u.y * kCellSize + (corner & 2 ? half : -half),
                                   cell->height + (corner & 4 ? kBarrelRestZ + 200 + kBarrelLength : 0));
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

// ---- the parts the engine drew ----

// One node of a unit's tree as a "parts" step reported it: its block, the
// world position and 2.14 rotation (by columns) of its engine record, and
// whether it is shown. A unit's nodes come in the tree's order: the hull,
// the turret, the barrel.
struct DrawnNode {
  uint32_t block = 0;
  double at[3] = {};
  double turn[9] = {};
  bool shown = false;
  // The world direction of the node's axis k (its rotation's column k).
  std::array<double, 3> axis(int k) const {
    return {turn[3 * k] / 16384.0, turn[3 * k + 1] / 16384.0, turn[3 * k + 2] / 16384.0};
  }
};
struct DrawnUnit {
  uint32_t object = 0;
  DrawnNode root;  // the model's root: where the game placed the model
  std::vector<DrawnNode> nodes;
};
using DrawnParts = std::map<size_t, DrawnUnit>;
enum : size_t { kHull, kTurret, kBarrel };

// The "parts" lines of a run, in their order.
std::vector<DrawnParts> parts_lines(const std::string& output) {
  std::vector<DrawnParts> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("parts:")) continue;
    DrawnParts parts;
    std::istringstream words(line.substr(6));
    DrawnUnit* unit = nullptr;
    for (std::string word; words >> word;) {
      if (word == "unit" || word == "; unit") {
        size_t id = 0;
        std::string object;
        uint32_t address = 0;
        words >> id >> object >> std::hex >> address >> std::dec;
        unit = &parts[id];
        unit->object = address;
      } else if (word == "root" && unit != nullptr) {
        std::string at, turn;
        words >> at;
        for (double& v : unit->root.at) words >> v;
        words >> turn;
        for (double& v : unit->root.turn) words >> v;
      } else if (word == "node" && unit != nullptr) {
        DrawnNode n;
        std::string at, turn, shown;
        words >> std::hex >> n.block >> std::dec >> at;
        for (double& v : n.at) words >> v;
        words >> turn;
        for (double& v : n.turn) words >> v;
        words >> shown;
        if (!shown.empty() && shown.back() == ';') shown.pop_back();
        n.shown = shown == "shown";
        unit->nodes.push_back(n);
      }
    }
    lines.push_back(parts);
  }
  return lines;
}

// A drawn node's place in its model's frame: its offset from the model's
// root along the root's axes.
std::array<double, 3> in_model(const DrawnNode& node, const DrawnNode& root) {
  std::array<double, 3> offset{};
  for (int k = 0; k < 3; ++k) {
    const std::array<double, 3> axis = root.axis(k);
    for (int i = 0; i < 3; ++i) offset[static_cast<size_t>(k)] += (node.at[i] - root.at[i]) * axis[static_cast<size_t>(i)];
  }
  return offset;
}

// ---- the effects' records ----

// One live effect record as a "shots" step listed it: its kind and class,
// place, velocity and the frames it still waits before it first moves.
struct LiveShot {
  int kind = 0, effect_class = 0;
  std::array<int32_t, 3> at{}, moving{};
  int after = 0;
};
std::vector<std::vector<LiveShot>> shots_lines(const std::string& output) {
  std::vector<std::vector<LiveShot>> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("shots:")) continue;
    std::vector<LiveShot>& shots = lines.emplace_back();
    std::istringstream records(line.substr(6));
    for (std::string record; std::getline(records, record, ';');) {
      LiveShot r;
      if (std::sscanf(record.c_str(), " %d/%d at %d %d %d moving %d %d %d after %d", &r.kind, &r.effect_class, &r.at[0],
                      &r.at[1], &r.at[2], &r.moving[0], &r.moving[1], &r.moving[2], &r.after) == 9)
        shots.push_back(r);
    }
  }
  return lines;
}

double degrees_between(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  return std::acos(std::clamp(dot / (la * lb), -1.0, 1.0)) * 180.0 / std::acos(-1.0);
}

// The barrel's screen line: its node's origin and the far end of the bar
// along the node's y axis, projected, as points a sixteenth of it apart;
// and how far its edges (kBarrelWidth square around that axis) lie from
// the line on the screen at most.
struct ScreenLine {
  std::vector<std::pair<double, double>> points;
  double half_width = 0;
};
ScreenLine barrel_line(const CameraView& camera, const DrawnNode& barrel) {
  ScreenLine line;
  const std::array<double, 3> x = barrel.axis(0), y = barrel.axis(1), z = barrel.axis(2);
  for (int k = 0; k <= 16; ++k) {
    const double along = kBarrelLength * k / 16.0;
    const double c[3] = {barrel.at[0] + y[0] * along, barrel.at[1] + y[1] * along, barrel.at[2] + y[2] * along};
    const auto p = camera.project(c[0], c[1], c[2]);
    if (!p) continue;
    line.points.push_back(*p);
    for (const double sx : {-1.0, 1.0})
      for (const double sz : {-1.0, 1.0}) {
        const double h = kBarrelWidth / 2.0;
        if (const auto e = camera.project(c[0] + h * (sx * x[0] + sz * z[0]), c[1] + h * (sx * x[1] + sz * z[1]),
                                          c[2] + h * (sx * x[2] + sz * z[2])))
          line.half_width = std::max(line.half_width, std::hypot(e->first - p->first, e->second - p->second));
      }
  }
  return line;
}

// The 640 x 480 positions of the 3D view whose colour is the barrels'.
std::vector<std::pair<double, double>> barrel_pixels(const recomp::png_test::DecodedPng& shot) {
  std::vector<std::pair<double, double>> found;
  const uint32_t scale = shot.width / 640;
  if (scale == 0 || shot.pixels.size() < size_t{3} * shot.width * shot.height) return found;
  const int want[3] = {(kBarrelColour >> 11 & 31) * 255 / 31, (kBarrelColour >> 5 & 63) * 255 / 63,
                       (kBarrelColour & 31) * 255 / 31};
  for (uint32_t y = 34; y < 374; ++y)
    for (uint32_t x = 60; x < 580; ++x) {
      const uint8_t* pixel = &shot.pixels[3 * (size_t{y} * scale * shot.width + size_t{x} * scale)];
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && std::abs(pixel[c] - want[c]) <= 24;
      if (same) found.push_back({x, y});
    }
  return found;
}
double distance_to(const ScreenLine& line, std::pair<double, double> p) {
  double best = 1e9;
  for (size_t k = 0; k + 1 < line.points.size(); ++k) {
    const auto [ax, ay] = line.points[k];
    const auto [bx, by] = line.points[k + 1];
    const double dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
    const double t = l > 0 ? std::clamp(((p.first - ax) * dx + (p.second - ay) * dy) / l, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(p.first - (ax + t * dx), p.second - (ay + t * dy)));
  }
  return best - line.half_width;
}
// How much farther a barrel's pixels may lie from its projected edges: the
// pixels along an edge.
constexpr double kNearBarrel = 2;

// A picture of the in-game view: every barrel-coloured pixel lies on the
// projected line of one of the units' barrels, and each of the `seen`
// units' barrels shows along its line.
void expect_the_barrels_on_their_lines(const recomp::png_test::DecodedPng& shot, const CameraView& camera,
                                       const DrawnParts& parts, const std::vector<size_t>& seen, const std::string& what) {
  std::map<size_t, ScreenLine> lines;
  for (const auto& [unit, drawn] : parts)
    if (drawn.nodes.size() > kBarrel) lines[unit] = barrel_line(camera, drawn.nodes[kBarrel]);
  std::map<size_t, int> near;
  int stray = 0;
  for (const auto& p : barrel_pixels(shot)) {
    bool on_one = false;
    for (const auto& [unit, line] : lines)
      if (distance_to(line, p) <= kNearBarrel) ++near[unit], on_one = true;
    if (!on_one) ++stray;
  }
  EXPECT_EQ(stray, 0) << what << ": barrel pixels on no barrel's line";
  for (size_t unit : seen) EXPECT_GT(near[unit], 20) << what << ": unit " << unit << "'s barrel";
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
// frame (the shots' particles still flying over the two boxes). Once the
// attack is over, the in-game view stands still from frame to frame.
//
// The parts, as the engine drew them (their engine records) and as the
// pictures show them: in the first round every turret faces its hull's way
// and every barrel lies along its projected line. While the tank walks, its
// move model swings its barrel (a rotation track of squad keys), which
// shows at two angles along their lines. The howitzer's attack aims its
// turret at the scout on its rise (the game's part aim, through a matrix
// value of the turret's rotation), and its attack model tilts the barrel on
// the aimed turret (a rotation track of linear keys): the barrel shows
// along its line at both tilts. Once the attack is over the aim lets go and
// the turret faces its hull's way again. The walk's move model also sways
// the tank's hull, the node directly under the model's root: the hull
// rises and sinks over the root, but the walk keeps its place along the
// ground. The attack launches its shots from the barrel, the part the
// copy's launch point names (read in the effect pool as they wait to
// move). The scout's loss deletes its library object and its nodes (their
// blocks are freed); a quick load of the game saved before the attack
// deletes the other two as well and makes all three anew (every old block
// freed or taken by the new ones).
constexpr int kAttackFramesShown = 8;
constexpr float kAttackRate = 6.0f;
TEST(SyntheticLibraryModels, TheUnitsModelsPlayFromPlacementToRemoval) {
  std::string to_the_attack = to_the_first_rounds_attack();
  ASSERT_TRUE(to_the_attack.ends_with(kAttackTheScout));
  to_the_attack.insert(to_the_attack.size() - std::strlen(kAttackTheScout), std::string(kQuickSave) + "models ");
  const size_t shot_at = to_the_attack.find("shot:round1 ");
  ASSERT_NE(shot_at, std::string::npos);
  const size_t walk_at = to_the_attack.find("click:160,240 ");
  ASSERT_NE(walk_at, std::string::npos);
  // The attack's frame in which its track passes the marker's time.
  const int marker_frame = static_cast<int>(std::ceil(kAttackMarkerTime / kAttackRate));
  ASSERT_LT(marker_frame + 1, kAttackFramesShown);
  for (const char* command : kEngines) {
    const EngineCamera& camera = *command == 0 ? kGlideCamera : kSoftwareCamera;
    std::string script = to_the_attack;
    // Two frames of the walk after its first, each shown and its parts
    // listed, the camera peeked before each (the walk's camera follows the
    // tank once a frame is drawn); then the first round's picture's camera
    // (before them in the script).
    script.insert(walk_at + std::strlen("click:160,240 "), "scene " + camera.peeks() + "scene shot:walk1 parts " +
                                                              camera.peeks() + "scene shot:walk2 parts ");
    script.insert(shot_at + std::strlen("shot:round1 "), camera.peeks() + "models parts ");
    recomp::testkit::TempFolder folder;
    // The attack's first frames after its click, each shown and listed, the
    // camera peeked once more at the first.
    std::string attack_frames = "scene shot:attack1 " + camera.peeks() + "models parts shots ";
    for (int k = 2; k <= kAttackFramesShown; ++k)
      attack_frames += "scene shot:attack" + std::to_string(k) + " models " + (k == marker_frame - 1 || k == marker_frame + 1 || k == kAttackFramesShown ? "parts " : "");
    script.insert(script.find(' ', script.rfind(kAttackTheScout)) + 1, attack_frames);
    const GameRun run = run_library_models(
        folder,
        script + "models frame frame shot:still1 frame shot:still2 parts blocks " + kQuickLoad + "models parts blocks quit",
        command);
    const std::optional<CameraView> view = camera.read(run.output);
    ASSERT_TRUE(view) << command << run.output;
    const std::vector<std::string> lines = models_lines(run.output);
    ASSERT_EQ(lines.size(), 4u + kAttackFramesShown) << command << run.output;
    // The first round shows all three: the player's two and the scout its
    // units see.
    EXPECT_EQ(lines[0], "models: 3 attached, 0 subscriptions; unit 1 attached shown unit 2 attached shown "
                        "unit 5 attached shown")
        << command;
    expect_the_shown_models_in_their_boxes(picture(folder, "round1"), *view,
                                           {kLibraryTank, kLibraryHowitzer, kLibraryScout});
    // The attack's model subscribes; in the marker's frame its callback
    // pauses it and the subscription goes.
    // The scout is shown until the howitzer's shots reach it, in the
    // attack's second frame, and is then in its loss's state.
    const auto attack_line = [](int k, bool playing) {
      return std::string("models: 3 attached, ") + (playing ? "1" : "0") +
             " subscriptions; unit 1 attached shown unit 2 attached shown unit 5 attached " +
             (k < 2 ? "shown" : "state 5") + "; slot 3 unit 2 " + (playing ? "playing" : "paused");
    };
    for (int k = 1; k <= kAttackFramesShown; ++k)
      EXPECT_EQ(lines[1 + static_cast<size_t>(k)], attack_line(k, k < marker_frame)) << command << ", frame " << k;
    const std::optional<CameraView> attack_view = camera.read(run.output, 3);
    ASSERT_TRUE(attack_view) << command << run.output;
    // The box takes in the turret's farthest place on its track.
    double recoil = 0;
    for (const PositionKey& k : attack_track_keys()) recoil = std::max({recoil, std::abs(double{k.x}), std::abs(double{k.y})});
    const std::optional<ScreenBox> howitzer =
        unit_box(*attack_view, library_models_mission(), kLibraryHowitzer, recoil);
    ASSERT_TRUE(howitzer);
    const std::optional<ScreenBox> scout_box = unit_box(*attack_view, library_models_mission(), kLibraryScout, 0);
    ASSERT_TRUE(scout_box);
    std::vector<recomp::png_test::DecodedPng> attack;
    for (int k = 1; k <= kAttackFramesShown; ++k) attack.push_back(picture(folder, "attack" + std::to_string(k)));
    // The attack shows both its units: each model in its box.
    expect_the_shown_models_in_their_boxes(attack[0], *attack_view, {kLibraryHowitzer, kLibraryScout});
    for (int k = 1; k < kAttackFramesShown; ++k) {
      const auto changed = changed_in_view(attack[static_cast<size_t>(k) - 1], attack[static_cast<size_t>(k)]);
      if (k < marker_frame) {
        EXPECT_GT(changed.size(), 50u) << command << ", attack frame " << k + 1;
      }
      for (const auto& [x, y] : changed)
        ASSERT_TRUE(howitzer->holds(x, y) || scout_box->holds(x, y))
            << command << ", attack frame " << k + 1 << ": " << x << ", " << y;
    }
    EXPECT_TRUE(changed_in_view(picture(folder, "still1"), picture(folder, "still2")).empty()) << command;
    EXPECT_EQ(without_states(lines[2 + kAttackFramesShown]), attached_line({kLibraryTank, kLibraryHowitzer}))
        << command << run.output;
    EXPECT_EQ(without_states(lines.back()), attached_line({kLibraryTank, kLibraryHowitzer, kLibraryScout}))
        << command << run.output;

    // ---- the parts ----
    const std::vector<DrawnParts> parts = parts_lines(run.output);
    ASSERT_EQ(parts.size(), 9u) << command << run.output;
    const DrawnParts &round1 = parts[0], &walk1 = parts[1], &walk2 = parts[2], &aimed = parts[3],
                     &tilted = parts[4], &paused1 = parts[5], &paused2 = parts[6], &after = parts[7],
                     &loaded = parts[8];
    for (const DrawnParts* p : {&round1, &aimed, &loaded}) ASSERT_EQ(p->size(), 3u) << command << run.output;
    for (const DrawnParts* p : {&walk1, &walk2, &tilted}) ASSERT_EQ(p->size(), 3u) << command << run.output;
    for (const DrawnParts* p : {&paused1, &paused2}) ASSERT_TRUE(p->contains(kLibraryHowitzer)) << command << run.output;
    ASSERT_EQ(after.size(), 2u) << command << run.output;
    // Once paused, the howitzer's parts stand still: the engine drew each
    // node of its model at one place and turn in both paused frames (the
    // pictures there also change where the shots' particles fly over it).
    for (size_t n = 0; n < paused1.at(kLibraryHowitzer).nodes.size(); ++n) {
      const DrawnNode &a = paused1.at(kLibraryHowitzer).nodes[n], &b = paused2.at(kLibraryHowitzer).nodes.at(n);
      EXPECT_TRUE(std::equal(std::begin(a.at), std::end(a.at), std::begin(b.at)) &&
                  std::equal(std::begin(a.turn), std::end(a.turn), std::begin(b.turn)))
          << command << ", node " << n;
    }
    for (const DrawnParts* p : {&round1, &walk1, &walk2, &aimed, &tilted, &paused1, &paused2, &after, &loaded})
      for (const auto& [unit, drawn] : *p) {
        ASSERT_EQ(drawn.nodes.size(), 3u) << command << ", unit " << unit << run.output;
        for (const DrawnNode& n : drawn.nodes) EXPECT_TRUE(n.shown) << command << ", unit " << unit;
      }
    // At rest every turret faces its hull's way, and the barrels show along
    // their lines.
    for (const auto& [unit, drawn] : round1)
      EXPECT_LT(degrees_between(drawn.nodes[kTurret].axis(1), drawn.nodes[kHull].axis(1)), 0.5) << command;
    expect_the_barrels_on_their_lines(picture(folder, "round1"), *view, round1,
                                      {kLibraryTank, kLibraryHowitzer, kLibraryScout}, std::string(command) + ", round 1");
    // The walk swings the tank's barrel about its turret's upright axis;
    // each of the two frames shows it along its own line.
    for (const DrawnParts* p : {&walk1, &walk2}) {
      const DrawnNode& turret = p->at(kLibraryTank).nodes[kTurret];
      EXPECT_LT(degrees_between(p->at(kLibraryTank).nodes[kBarrel].axis(2), turret.axis(2)), 0.5) << command;
    }
    const double swing1 = degrees_between(walk1.at(kLibraryTank).nodes[kBarrel].axis(1),
                                          walk1.at(kLibraryTank).nodes[kTurret].axis(1));
    const double swing2 = degrees_between(walk2.at(kLibraryTank).nodes[kBarrel].axis(1),
                                          walk2.at(kLibraryTank).nodes[kTurret].axis(1));
    EXPECT_GT(std::abs(swing1 - swing2), 10.0) << command << ": the barrel at " << swing1 << " and " << swing2;
    EXPECT_LE(std::max(swing1, swing2), kMoveSwingDegrees + 0.5) << command;
    // At rest each hull stands on its model's root. The walk sways the
    // tank's hull, the node directly under the root, on its position track
    // (aside and up): under the root the walk's own motion keeps the model's
    // place along the ground, so the hull only rises and sinks over its
    // root, to the track's height in one frame and not in the other.
    for (const auto& [unit, drawn] : round1)
      for (const double v : in_model(drawn.nodes[kHull], drawn.root)) EXPECT_NEAR(v, 0.0, 1.0) << command << ", unit " << unit;
    std::vector<double> rises;
    for (const DrawnParts* p : {&walk1, &walk2}) {
      const DrawnUnit& tank = p->at(kLibraryTank);
      const std::array<double, 3> offset = in_model(tank.nodes[kHull], tank.root);
      EXPECT_LT(std::hypot(offset[0], offset[1]), 2.0)
          << command << ": the hull off its root by " << offset[0] << ", " << offset[1];
      EXPECT_GE(offset[2], -1.0) << command;
      EXPECT_LE(offset[2], kHullRise + 1.0) << command;
      rises.push_back(offset[2]);
    }
    EXPECT_NEAR(std::max(rises[0], rises[1]), kHullRise, 1.0) << command;
    EXPECT_GT(std::abs(rises[0] - rises[1]), kHullRise / 4) << command << ": the hull at " << rises[0] << " and " << rises[1];
    for (int k = 1; k <= 2; ++k) {
      const std::optional<CameraView> walk_view = camera.read(run.output, static_cast<size_t>(k));
      ASSERT_TRUE(walk_view) << command;
      expect_the_barrels_on_their_lines(picture(folder, "walk" + std::to_string(k)), *walk_view, k == 1 ? walk1 : walk2,
                                        {kLibraryTank}, std::string(command) + ", walk frame " + std::to_string(k));
    }
    // The attack aims the howitzer's turret at the scout on its rise: its
    // axis heads for the scout and climbs; the barrel tilts on it, by its
    // track's keys (the frame before the marker's at most the marker's
    // tilt), and shows along its line at both tilts.
    const DrawnNode& turret = aimed.at(kLibraryHowitzer).nodes[kTurret];
    const DrawnNode& scout = aimed.at(kLibraryScout).nodes[kHull];
    const std::array<double, 3> forward = turret.axis(1);
    const std::array<double, 3> to_scout = {scout.at[0] - turret.at[0], scout.at[1] - turret.at[1], 0};
    // (The turret has moved a little on its thrust since it was aimed.)
    EXPECT_LT(degrees_between({forward[0], forward[1], 0}, to_scout), 3.0) << command;
    const double climb = std::asin(forward[2]) * 180.0 / std::acos(-1.0);
    const double rise = std::atan2(scout.at[2] - turret.at[2], std::hypot(to_scout[0], to_scout[1])) * 180.0 / std::acos(-1.0);
    EXPECT_GT(climb, rise / 2) << command << ": the turret climbs " << climb << " toward a rise of " << rise;
    EXPECT_LT(climb, rise + 15) << command << ": the turret climbs " << climb << " toward a rise of " << rise;
    EXPECT_GT(degrees_between(forward, round1.at(kLibraryHowitzer).nodes[kTurret].axis(1)), 30.0) << command;
    const auto tilt = [&](const DrawnParts& p) {
      return degrees_between(p.at(kLibraryHowitzer).nodes[kBarrel].axis(1), p.at(kLibraryHowitzer).nodes[kTurret].axis(1));
    };
    EXPECT_LT(tilt(aimed), kAttackTiltDegrees / 3) << command;
    EXPECT_GT(tilt(tilted), kAttackTiltDegrees / 2) << command;
    EXPECT_LE(tilt(tilted), kAttackTiltDegrees + 0.5) << command;
    expect_the_barrels_on_their_lines(attack[0], *attack_view, aimed, {kLibraryHowitzer},
                                      std::string(command) + ", the attack's first frame");
    expect_the_barrels_on_their_lines(attack[static_cast<size_t>(marker_frame) - 2], *attack_view, tilted,
                                      {kLibraryHowitzer}, std::string(command) + ", the tilted barrel");
    // The attack launches its shots (trails of particles, kinds 74 and 73,
    // each shot's nine on one line from the launch point along the shot's
    // velocity, an eighth of it apart) from the part the copy's launch
    // point names, the barrel: from the barrel's place in the model's
    // tree, up the placed model's upright axis from its root, and not
    // from the unit's own place. Checked on the shots that have not moved
    // yet.
    const std::vector<std::vector<LiveShot>> shots = shots_lines(run.output);
    ASSERT_EQ(shots.size(), 1u) << command << run.output;
    const DrawnNode& model = aimed.at(kLibraryHowitzer).root;
    std::array<double, 3> launch{};
    for (int i = 0; i < 3; ++i)
      launch[static_cast<size_t>(i)] = model.at[i] + model.axis(2)[static_cast<size_t>(i)] * (kTurretRestZ + kBarrelRestZ);
    int waiting = 0, on_line = 0;
    for (const LiveShot& r : shots[0]) {
      if ((r.kind != 73 && r.kind != 74) || r.after == 0) continue;
      ++waiting;
      for (int k = 1; k <= 9; ++k) {
        double off = 0;
        for (size_t i = 0; i < 3; ++i) off = std::max(off, std::abs(r.at[i] - (launch[i] + k * (r.moving[i] / 8))));
        if (off <= 4) {
          ++on_line;
          break;
        }
      }
    }
    EXPECT_GE(waiting, 9) << command << run.output;
    EXPECT_EQ(on_line, waiting) << command << ": launched from " << launch[0] << ", " << launch[1] << ", " << launch[2];
    // After the attack the aim has let go.
    EXPECT_LT(degrees_between(after.at(kLibraryHowitzer).nodes[kTurret].axis(1),
                              after.at(kLibraryHowitzer).nodes[kHull].axis(1)),
              0.5)
        << command;

    // ---- the blocks ----
    // After the attack: the scout's object and nodes are freed, the others
    // live; after the quick load every block the old objects had is free
    // or one of the new objects' (no old object is left behind).
    const std::vector<std::string> blocks = [&] {
      std::vector<std::string> found;
      std::istringstream in(run.output);
      for (std::string line; std::getline(in, line);)
        if (line.starts_with("blocks:")) found.push_back(line);
      return found;
    }();
    ASSERT_EQ(blocks.size(), 2u) << command << run.output;
    const auto state = [](const std::string& line, uint32_t block) {
      char word[24];
      std::snprintf(word, sizeof word, " 0x%x ", block);
      const size_t at = line.find(word);
      return at == std::string::npos ? std::string("unnamed") : line.substr(at + std::strlen(word), 4) == "live" ? "live" : "freed";
    };
    std::vector<uint32_t> old_blocks, new_blocks;
    for (const auto& [unit, drawn] : round1) {
      std::vector<uint32_t> unit_blocks = {drawn.object};
      for (const DrawnNode& n : drawn.nodes) unit_blocks.push_back(n.block);
      for (uint32_t b : unit_blocks) {
        EXPECT_EQ(state(blocks[0], b), unit == kLibraryScout ? "freed" : "live") << command << ", unit " << unit;
        old_blocks.push_back(b);
      }
    }
    for (const auto& [unit, drawn] : loaded) {
      new_blocks.push_back(drawn.object);
      for (const DrawnNode& n : drawn.nodes) new_blocks.push_back(n.block);
    }
    for (uint32_t b : old_blocks)
      EXPECT_TRUE(state(blocks[1], b) == "freed" || std::find(new_blocks.begin(), new_blocks.end(), b) != new_blocks.end())
          << command << std::hex << ": the old block 0x" << b << " is still live";
    EXPECT_EQ(new_blocks.size(), 12u) << command;
  }
}

// The first round's attack with the scout at the howitzer's height (the
// library mission without the scout's rise), in each engine: an attack at
// level turns the howitzer's whole model, not a part: its object's
// placement is aimed at the scout's cell at the howitzer's own height, so
// that in the attack's frames the engine draws the hull facing the scout
// and upright, where before the attack it faced its own way. A copy whose
// aim turns the placement a further 30 degrees about the upright (its turn
// constant) draws the hull upright and turned that much from the scout.
TEST(SyntheticLibraryModels, AnAttackAtLevelTurnsTheWholeModel) {
  std::string script = to_the_first_rounds_attack();
  ASSERT_TRUE(script.ends_with(kAttackTheScout));
  const size_t attack_at = script.rfind(kAttackTheScout) + std::strlen("click:280,300 ");
  script.insert(attack_at, "scene scene parts ");
  const size_t shot_at = script.find("shot:round1 ");
  ASSERT_NE(shot_at, std::string::npos);
  script.insert(shot_at + std::strlen("shot:round1 "), "parts ");
  script += "quit";
  MissionLayout level = library_models_mission();
  level.cells.at(static_cast<size_t>(level.units.at(kLibraryScout).y * level.record.row_length +
                                     level.units.at(kLibraryScout).x))
      .height -= kScoutRise;
  struct Case {
    const char* command;
    double turn;  // the copy's turn of the aimed placement, in degrees
  };
  const Case cases[] = {{kEngines[0], 0}, {kEngines[1], 0}, {kEngines[0], 30}};
  for (const auto& [command, turn] : cases) {
    recomp::testkit::TempFolder folder;
    const EngineCommandLine command_line(command);
    Files files = library_models_game_files();
    files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(level);
    if (turn != 0) {
      const uint64_t bits = std::bit_cast<uint64_t>(turn);
      patch_made_executable(files, exe::kTurnZ,
                            le32_words({static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)}));
    }
    write_folder(files, folder / "game");
    const GameRun run = run_game(folder, script, "--addon");
    ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
    const std::vector<DrawnParts> parts = parts_lines(run.output);
    ASSERT_EQ(parts.size(), 2u) << command << run.output;
    for (const DrawnParts& p : parts)
      ASSERT_TRUE(p.contains(kLibraryHowitzer) && p.contains(kLibraryScout)) << command << run.output;
    const DrawnNode &before = parts[0].at(kLibraryHowitzer).nodes.at(kHull),
                    &aimed = parts[1].at(kLibraryHowitzer).nodes.at(kHull),
                    &scout_hull = parts[0].at(kLibraryScout).nodes.at(kHull);
    const std::array<double, 3> to_scout = {scout_hull.at[0] - before.at[0], scout_hull.at[1] - before.at[1], 0};
    const auto level_part = [](std::array<double, 3> v) { return std::array<double, 3>{v[0], v[1], 0}; };
    EXPECT_GT(degrees_between(level_part(before.axis(1)), to_scout), 10.0) << command;
    EXPECT_NEAR(degrees_between(aimed.axis(1), to_scout), turn, 1.0) << command << ", turn " << turn;
    EXPECT_LT(degrees_between(aimed.axis(2), {0, 0, 1}), 1.0) << command << ", turn " << turn;
    // The model stays where it stood.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(aimed.at[i], before.at[i], 1.0) << command << ", coordinate " << i;
  }
}

// The first round's attack on the scout on its rise, in the software
// engine, in a copy whose part aim turns the aimed turret further by its
// two turn constants (0 in the synthetic copy): about the turret's side
// axis (its forward axis climbs toward its upright one by the first), then
// about its new forward axis (its side axis turns by the second). Undone,
// the two turns give back the aim itself: its side axis level, its forward
// axis heading for the scout and climbing toward its rise.
TEST(SyntheticLibraryModels, ThePartAimTurnsTheAimedPartByTheCopysTurns) {
  std::string script = to_the_first_rounds_attack();
  ASSERT_TRUE(script.ends_with(kAttackTheScout));
  script.insert(script.rfind(kAttackTheScout) + std::strlen("click:280,300 "), "scene parts ");
  constexpr double kSideTurn = 20, kForwardTurn = 30;
  recomp::testkit::TempFolder folder;
  const EngineCommandLine command_line(kEngines[0]);
  Files files = library_models_game_files();
  for (const auto& [address, degrees] : {std::pair{exe::kTurnX, kSideTurn}, std::pair{exe::kTurnY, kForwardTurn}}) {
    const uint64_t bits = std::bit_cast<uint64_t>(degrees);
    patch_made_executable(files, address, le32_words({static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)}));
  }
  write_folder(files, folder / "game");
  const GameRun run = run_game(folder, script + "quit", "--addon");
  ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  const std::vector<DrawnParts> parts = parts_lines(run.output);
  ASSERT_EQ(parts.size(), 1u) << run.output;
  ASSERT_TRUE(parts[0].contains(kLibraryHowitzer) && parts[0].contains(kLibraryScout)) << run.output;
  const DrawnNode &turret = parts[0].at(kLibraryHowitzer).nodes.at(kTurret),
                  &scout = parts[0].at(kLibraryScout).nodes.at(kHull);
  // The turns undone: the forward turn about the forward axis, then the
  // side turn about the side axis.
  const double radians = std::acos(-1.0) / 180.0;
  const double cb = std::cos(kForwardTurn * radians), sb = std::sin(kForwardTurn * radians);
  const double ca = std::cos(kSideTurn * radians), sa = std::sin(kSideTurn * radians);
  std::array<double, 3> side{}, up{}, forward{};
  for (size_t i = 0; i < 3; ++i) {
    side[i] = cb * turret.axis(0)[i] + sb * turret.axis(2)[i];
    up[i] = -sb * turret.axis(0)[i] + cb * turret.axis(2)[i];
    forward[i] = ca * turret.axis(1)[i] - sa * up[i];
  }
  EXPECT_NEAR(side[2], 0.0, 0.02) << "the aim's side axis lies level";
  const std::array<double, 3> to_scout = {scout.at[0] - turret.at[0], scout.at[1] - turret.at[1], 0};
  EXPECT_LT(degrees_between({forward[0], forward[1], 0}, to_scout), 3.0);
  const double climb = std::asin(std::clamp(forward[2], -1.0, 1.0)) / radians;
  const double rise = std::atan2(scout.at[2] - turret.at[2], std::hypot(to_scout[0], to_scout[1])) / radians;
  // (It aims at the scout's cell, a little off the drawn hull.)
  EXPECT_NEAR(climb, rise, 5.0) << "the turret climbs " << climb << " toward a rise of " << rise;
}

// A copy that preloads the library units' idle model (in the first object
// item's file): in the first round, no order given, the scene's idle slots
// (1, 2, 4 and 5) now and then take a library unit at random and play the
// idle model on it for the model's length, then let it go and take another
// later. Checked in memory, frame after frame.
TEST(SyntheticLibraryModels, IdleUnitsPlayTheIdleModelForItsLength) {
  recomp::testkit::TempFolder folder;
  Files files = library_models_game_files();
  std::vector<uint8_t>& preload = files.at(std::string("Types/Obj/") + preload_item_name(1));
  const std::vector<uint8_t> idle = library_idle_model_record();
  const uint32_t count = (preload[0] | preload[1] << 8 | preload[2] << 16 | static_cast<uint32_t>(preload[3]) << 24) + 1;
  preload.insert(preload.end(), idle.begin(), idle.end());
  for (int i = 0; i < 4; ++i) preload[static_cast<size_t>(i)] = static_cast<uint8_t>(count >> 8 * i);
  write_folder(files, folder / "game");
  // The slots take their units from the general generator, which the game
  // seeds once, from the clock: from the runs' clock, 60000 ms, 150 frames
  // give three plays (from 1000 ms, one; from 300000 ms, five).
  constexpr int kFrames = 150;
  std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame + round_step(0) + " " + kEndTurn +
                       expect_step(exe::kScreenState, 3) + " " + round_step(1) + " ";
  for (int k = 0; k < kFrames; ++k) script += "frame models ";
  const GameRun run = run_game(folder, script + "quit", "--addon");
  ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  const std::vector<std::string> lines = models_lines(run.output);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kFrames)) << run.output;
  // Each frame's idle slots in use: slot, unit and state.
  std::vector<std::map<int, std::pair<int, std::string>>> frames;
  for (const std::string& line : lines) {
    std::map<int, std::pair<int, std::string>> slots;
    for (size_t at = line.find("; slot "); at != std::string::npos; at = line.find("; slot ", at + 1)) {
      std::istringstream words(line.substr(at + 7));
      int slot = -1, unit = -1;
      std::string word, state;
      words >> slot >> word >> unit >> state;
      slots[slot] = {unit, state};
    }
    frames.push_back(slots);
  }
  // Every slot in use is an idle one, on a library unit, playing.
  int plays = 0;
  for (size_t f = 0; f < frames.size(); ++f)
    for (const auto& [slot, held] : frames[f]) {
      EXPECT_THAT(slot, AnyOf(1, 2, 4, 5)) << "frame " << f;
      EXPECT_THAT(held.first, AnyOf(static_cast<int>(kLibraryTank), static_cast<int>(kLibraryHowitzer),
                                    static_cast<int>(kLibraryScout)))
          << "frame " << f;
      const bool first = f == 0 || !frames[f - 1].contains(slot);
      EXPECT_THAT(held.second, first ? std::string("playing") : held.second) << "frame " << f;
      EXPECT_THAT(held.second, AnyOf("playing", "finished")) << "frame " << f;
      if (first) ++plays;
    }
  EXPECT_GE(plays, 2) << run.output;
  // A play holds its slot and unit for the frame it begins in and then a
  // countdown of the model's length (its last key at 8) in frames, 9 in
  // all, then lets go; the playback itself, at 1.5 a frame, has finished
  // before that.
  for (size_t f = 1; f < frames.size(); ++f)
    for (const auto& [slot, held] : frames[f]) {
      if (frames[f - 1].contains(slot)) continue;
      size_t end = f;
      while (end < frames.size() && frames[end].contains(slot)) {
        EXPECT_EQ(frames[end].at(slot).first, held.first) << "slot " << slot << ", frame " << end;
        ++end;
      }
      if (end == frames.size()) continue;  // still playing when the run ends
      EXPECT_EQ(end - f, 9u) << "slot " << slot << " from frame " << f;
      EXPECT_EQ(frames[end - 1].at(slot).second, "finished") << "slot " << slot << " from frame " << f;
    }
}

// The preview of region 1's site flies over its mission, whose player 0
// has here a library tank and howitzer: the flyover gives each of
// player 0's units the model its type's fourth name list names (slots 7
// on, by the unit's id), which the set-up table's entry for the flyover's
// kind plays looping from a random point of its first ten: its range
// starts there.
TEST(SyntheticLibraryModels, TheFlyoversUnitsLoopTheirModelFromARandomPoint) {
  recomp::testkit::TempFolder folder;
  Files files = library_models_game_files();
  MissionLayout flown = flyover_mission();
  for (size_t k = 0; k < 2; ++k) {
    ASSERT_EQ(flown.units.at(k).owner, 0);
    flown.units.at(k).type = kLibraryUnitTypes[k];
  }
  files[std::string("Maps/") + kFlyoverMissionName + kMissionExtension] = mission_file(flown);
  write_folder(files, folder / "game");
  const std::string preview = "move:360,260 frame click:360,260 frame frame click:360,260 ";
  const GameRun run = run_game(folder, std::string(kToTheMap) + preview + "scene scene models click:600,30 frame frame quit",
                               "--addon");
  ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  const std::vector<std::string> lines = models_lines(run.output);
  ASSERT_EQ(lines.size(), 1u) << run.output;
  int shown = 0, shifted = 0;
  const std::string& line = lines.front();
  for (size_t at = line.find("; slot "); at != std::string::npos; at = line.find("; slot ", at + 1)) {
    std::istringstream words(line.substr(at + 7, line.find(';', at + 1) - at - 7));
    int slot = -1, unit = -1;
    std::string word, state, from;
    float start = 0;
    words >> slot >> word >> unit >> state >> from >> start;
    if (slot < 7) continue;
    ++shown;
    EXPECT_EQ(slot, unit + 7) << line;
    EXPECT_EQ(state, "playing") << line;
    if (from != "from") continue;
    ++shifted;
    EXPECT_GT(start, 0.0f) << line;
    EXPECT_LE(start, 10.0f) << line;
  }
  EXPECT_GE(shown, 2) << line << run.output;
  EXPECT_GE(shifted, 1) << line;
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

namespace game::synthetic {
namespace {

// A model's texture by its name.
ModelTexture model_texture(const std::string& name) {
  for (const ModelTexture& t : model_textures())
    if (t.name == name) return t;
  throw std::out_of_range(name);
}

// The base game's engine display with its clock running (the display's
// time factor, which the synthetic game's copy otherwise leaves at 0), in
// each engine: its scene's clock plays the display's playback from the
// first frame on, which takes the time since the clock's start. The
// playback passes its markers, whose names are the scene view's keyword
// lines, and the view takes them: its camera number (2), the depth of its
// depth keyword's number (30, through the game's table, at the view's full
// height unscaled: 613), its level and the level's second value (80 and
// 2); its two clock subscriptions (for the markers and for the playback's
// end, which lies later) stay. The view then places the engine's camera at
// the model's camera node, and the picture shows the model from there, at
// the new depth. Leaving the page deletes the view with its scene.
TEST(SyntheticLibraryModels, TheDisplaysMarkersSetItsCameraDepthAndLevel) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files({.display_time_factor = 0.0005f}), folder / "game");
  for (const char* command : kEngines) {
    const EngineCamera& engine = *command == 0 ? kGlideCamera : kSoftwareCamera;
    const std::string script = std::string(kToTheMap) + expect_step(exe::kPrepPage, exe::kPrepDisplayPage) +
                               " view frame shot:display view " + engine.peeks() + kPastTheDisplay +
                               expect_step(exe::kPrepPage, exe::kPrepMapPage) + " view quit";
    const GameRun run = [&] {
      const EngineCommandLine command_line(command);
      return run_game(folder, script);
    }();
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
    EXPECT_EQ(run.code, 0) << command << run.output;
    std::vector<std::string> views;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // (Without the nodes the line goes on to list.)
      if (line.starts_with("view: ")) views.push_back(line.substr(0, line.find(';')));
    }
    const std::string taken = "view: camera 2 depth " + std::to_string(kDisplayDepth) + " level " +
                              std::to_string(kDisplayLevel) + " " + std::to_string(kDisplayLevelSecond) +
                              " stopped 0, 2 subscriptions";
    EXPECT_THAT(views, ElementsAre(taken, taken, "view: none")) << command << run.output;
    // The engine's camera is the camera node's: at its place beside and
    // above the model, looking along y; the picture shows the model (the
    // hull's and the turret's textures) in the box its projection from
    // there, at the new depth, gives, and nowhere beside it.
    const std::optional<CameraView> camera = engine.read(run.output);
    ASSERT_TRUE(camera) << command << run.output;
    EXPECT_EQ(std::vector(std::begin(camera->eye), std::end(camera->eye)),
              (std::vector<double>{kDisplayModelX + kDisplayCameraNodeX, kDisplayModelY + kDisplayCameraNodeY,
                                   kDisplayModelZ + kDisplayCameraNodeZ}))
        << command;
    EXPECT_EQ(std::vector(std::begin(camera->m), std::end(camera->m)), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}))
        << command;
    const ViewRect display = {0, 0, 640, 480, kDisplayDepth};
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int corner = 0; corner < 8; ++corner) {
      const auto at = camera->project(kDisplayModelX + (corner & 1 ? 1300 : -1300), kDisplayModelY + (corner & 2 ? 1300 : -1300),
                                      kDisplayModelZ + (corner & 4 ? 2400 : -100), display);
      ASSERT_TRUE(at) << command;
      x0 = std::min(x0, at->first), y0 = std::min(y0, at->second);
      x1 = std::max(x1, at->first), y1 = std::max(y1, at->second);
    }
    ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 < 640 && y1 < 480) << x0 << ", " << y0 << ", " << x1 << ", " << y1;
    const Area box{static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(x1), static_cast<uint32_t>(y1)};
    const recomp::png_test::DecodedPng shot = picture(folder, "display");
    for (const char* texture : {"tank", "gun"})
      for (uint16_t colour : model_texture(texture).colours) {
        EXPECT_GT(count_colour(shot, box, colour, 1).first, 100) << command << ", " << texture << " " << colour;
        const Area beside[] = {{0, 0, 640, box.y0}, {0, box.y1 + 1, 640, 480}, {0, box.y0, box.x0, box.y1 + 1},
                               {box.x1 + 1, box.y0, 640, box.y1 + 1}};
        for (const Area& a : beside)
          if (a.x1 > a.x0 && a.y1 > a.y0) {
            EXPECT_EQ(count_colour(shot, a, colour, 1).first, 0) << command << ", " << texture << " " << colour;
          }
      }
  }
}

}  // namespace
}  // namespace game::synthetic

namespace game::synthetic {
namespace {


// The views' lines of a run, without the nodes they go on to list.
// (With `with_nodes`, the whole lines.)
std::vector<std::string> view_lines(const std::string& output, bool with_nodes = false) {
  std::vector<std::string> views;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("view: ")) views.push_back(with_nodes ? line : line.substr(0, line.find(';')));
  }
  return views;
}

// The view once the display's markers are taken: camera 2, the depth and
// the level, not stopped, with its two subscriptions.
std::string view_with_the_markers_taken() {
  return "view: camera 2 depth " + std::to_string(kDisplayDepth) + " level " + std::to_string(kDisplayLevel) + " " +
         std::to_string(kDisplayLevelSecond) + " stopped 0, 2 subscriptions";
}

// To the display page, its view after the page's first frame and its
// second, past it to the map page, and the view there.
std::string past_the_display_script() {
  return std::string(kToTheMap) + expect_step(exe::kPrepPage, exe::kPrepDisplayPage) + " view frame view " +
         kPastTheDisplay + expect_step(exe::kPrepPage, exe::kPrepMapPage) + " view quit";
}

// Copies of the base game whose engine display's clock runs and whose view
// callbacks' stop test is code of the copy's own: the start reads that
// code. Code that only answers a constant (1), in the frame and with the
// moves an unoptimised build's code makes, is served as that answer, and
// the display's markers reach the view as with the build's routine; code
// that does more (it removes an argument) stops the game as the clock
// first asks it, naming the place and its code.
TEST(SyntheticLibraryModels, AViewCallbacksOwnStopTestIsServedByItsAnswer) {
  // push ebp; mov ebp, esp; sub esp, 4; mov [ebp-4], ecx; xor eax, eax;
  // mov eax, 1; nop; jmp +0; mov esp, ebp; pop ebp; ret
  const std::vector<uint8_t> answering_one = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x04, 0x89, 0x4D, 0xFC, 0x33, 0xC0, 0xB8,
                                              0x01, 0x00, 0x00, 0x00, 0x90, 0xEB, 0x00, 0x8B, 0xE5, 0x5D, 0xC3};
  const std::string taken = "view: camera 2 depth " + std::to_string(kDisplayDepth) + " level " +
                            std::to_string(kDisplayLevel) + " " + std::to_string(kDisplayLevelSecond);
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    std::vector<std::string> views;  // empty: the game stops
    const char* stop = "";
  };
  const Case cases[] = {
      {"answering 1", answering_one, {taken + " stopped 0, 2 subscriptions", taken + " stopped 0, 2 subscriptions", "view: none"}},
      // mov eax, 1; ret 4
      {"removing an argument", {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00}, {},
       "the game called the class table 0x004b16bc, slot 2 (ViewCallback: whether a notification stops the clock's "
       "step), at 0x"},
  };
  for (const Case& c : cases) {
    recomp::testkit::TempFolder folder;
    write_folder(game_files({.display_time_factor = 0.0005f, .view_stop_test = c.code}), folder / "game");
    const std::string script = std::string(kToTheMap) + expect_step(exe::kPrepPage, exe::kPrepDisplayPage) +
                               " view frame view " + kPastTheDisplay + expect_step(exe::kPrepPage, exe::kPrepMapPage) +
                               " view quit";
    const GameRun run = run_game(folder, script);
    if (*c.stop == 0) {
      EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << c.what << run.output;
      EXPECT_THAT(view_lines(run.output), ElementsAreArray(c.views)) << c.what << run.output;
    } else {
      EXPECT_THAT(run.output, HasSubstr(c.stop)) << c.what << run.output;
      EXPECT_THAT(run.output, HasSubstr(": its code does more than answer a constant")) << c.what << run.output;
      EXPECT_THAT(run.output, ::testing::Not(HasSubstr("view: "))) << c.what << run.output;
      EXPECT_NE(run.code, 0) << c.what;
    }
  }
}


// A copy whose library units' instance template lists a part of its own (a
// playback model among its children) of a kind past the library's seven:
// each time the scene makes a unit's library object from the template, it
// makes nothing of that child and reports it by its name and class, and the
// component reports the part it could not bind (each in the toolkit's
// error box, which the script answers); the object is not made, so the
// units of the mission's first round stand without library objects and the
// scene holds none.
TEST(SyntheticLibraryModels, ATemplatesPartOfNoKindIsReportedAndTheUnitsStandWithout) {
  recomp::testkit::TempFolder folder;
  Files files = library_models_game_files();
  // The template is the last record of the first object item's file: its
  // count of children, 0, becomes 1 and the child follows.
  std::vector<uint8_t>& preload = files.at(std::string("Types/Obj/") + preload_item_name(1));
  ASSERT_TRUE(std::equal(preload.end() - 4, preload.end(), std::vector<uint8_t>(4, 0).begin()));
  preload.resize(preload.size() - 4);
  preload.insert(preload.end(), {1, 0, 0, 0});
  constexpr char kPart[] = "spare";
  constexpr int kPlaybackComponentRow = 18;  // the class the playback model's record names
  constexpr uint16_t kPastTheKinds = 9;
  const std::vector<uint8_t> child = playback_model_record(kPart, kPastTheKinds, move_model_tracks());
  preload.insert(preload.end(), child.begin(), child.end());
  write_folder(files, folder / "game");
  const std::string part_class = library_class_name(kPlaybackComponentRow);
  const std::string made_nothing = std::string(kLibraryBadKindText) + kPart + kLibraryBadKindClassText + part_class +
                                   kLibraryBadKindTail;
  const std::string not_bound =
      std::string(kLibraryBindFailedText) + kPart + kLibraryBindFailedMiddle + part_class + kLibraryBindFailedTail;
  const GameRun run = run_game(folder,
                               std::string(kToTheMap) + kToTheBriefing + kToTheGame + round_step(0) + " " + kEndTurn +
                                   expect_step(exe::kScreenState, 3) + " " + round_step(1) + " models quit",
                               "--addon", {made_nothing, not_bound});
  ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  // The scene's report comes first, then the component's.
  const size_t first = run.output.find("message box: : " + made_nothing);
  EXPECT_NE(first, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("message box: : " + not_bound, first), std::string::npos) << run.output;
  EXPECT_THAT(models_lines(run.output), ElementsAre("models: 0 attached, 0 subscriptions;")) << run.output;
}


// Copies whose move model the game cannot play: one whose model folder
// lacks it, and one whose model holds a track its record names of a class
// the library lacks. As the tank's move begins, the library's whole-file
// reader reports the file it cannot open, or the scene the track by its
// name, its class and its kind's name (the toolkit's error box, which the
// script answers); the model's playback is not made and the slot stays
// free: the tank walks without a model, every unit's library object kept.
TEST(SyntheticLibraryModels, AMoveModelTheGameCannotPlayIsReportedAndTheUnitWalksWithout) {
  // The model's first track: its instance class's name, then its object
  // name.
  const std::string track_class = library_class_name(kFirstTrackInstanceRow + move_model_tracks().front().track_class);
  const std::string track_name = std::string(kLibraryMoveModel) + ".track";
  std::string unknown = track_class;
  unknown.back() = '~';
  struct Case {
    const char* what;
    std::string class_name;  // empty: no model file
    std::string box;
  };
  const Case cases[] = {
      {"no file", "",
       std::string(kLibraryOpenFailedText) + "Types\\Mod\\" + kLibraryMoveModel + kLibraryErrnoText},
      {"a class the library lacks", unknown,
       kLibraryNoClassText + track_name + kLibraryNoClassClassText + unknown + kLibraryNoClassKindText +
           kLibraryKindNames[3] /* a track's */ + kLibraryNoClassTail},
  };
  std::string script = to_the_first_rounds_attack();
  script.erase(script.size() - std::strlen(kAttackTheScout));
  const size_t walk_at = script.find("click:160,240 ");
  ASSERT_NE(walk_at, std::string::npos);
  script.insert(walk_at + std::strlen("click:160,240 "), "scene models scene models ");
  const std::string all_three = attached_line({kLibraryTank, kLibraryHowitzer, kLibraryScout});
  for (const Case& c : cases) {
    recomp::testkit::TempFolder folder;
    Files files = library_models_game_files();
    const std::string path = std::string("Types/Mod/") + kLibraryMoveModel;
    if (c.class_name.empty()) {
      ASSERT_EQ(files.erase(path), 1u);
    } else {
      std::vector<uint8_t>& move = files.at(path);
      const auto at = std::search(move.begin(), move.end(), track_class.begin(), track_class.end());
      ASSERT_NE(at, move.end()) << c.what;
      std::copy(c.class_name.begin(), c.class_name.end(), at);
      const auto name_at = at + static_cast<std::ptrdiff_t>(track_class.size());
      ASSERT_EQ(std::string(name_at + 4, name_at + 4 + static_cast<std::ptrdiff_t>(track_name.size())), track_name);
    }
    write_folder(files, folder / "game");
    const GameRun run = run_game(folder, script + "models quit", "--addon", {c.box});
    ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << c.what << run.output;
    EXPECT_THAT(run.output, HasSubstr("message box: : " + c.box)) << c.what << run.output;
    const std::vector<std::string> lines = models_lines(run.output);
    ASSERT_EQ(lines.size(), 3u) << c.what << run.output;
    for (const std::string& line : lines) EXPECT_EQ(without_states(line), all_three) << c.what << run.output;
  }
}


// A copy whose library units' name lists choose by more than the type:
// the first list (the instance's object) by the unit's owner, naming the
// library object for player 0's units and nothing for the computer side's;
// the second (the move model) by the unit's class, naming the move model
// for every class; and whose move model's records say more: its lift
// track's first marker has a name longer than the library's reader takes
// at once (it reads such a text a chunk at a time), and the track names a
// path from the turret through a part the turret does not have, so that it
// drives nothing; the barrel's swing keeps its keys in the old form, as key
// objects after one name of their class. In the first round the scene
// holds the library objects of player 0's tank and howitzer and none of the
// scout's; the tank's move plays its model, whose barrel swings while the
// turret stays at rest on the hull.
TEST(SyntheticLibraryModels, ACopysNameChoicesAndMoveModelRecordsPlayAsTheySay) {
  recomp::testkit::TempFolder folder;
  // The blocks of the lists' code the cases lead to: list A's choice by
  // owner and its owner table, list B's by class with its class and case
  // tables; and the bodies that copy a name.
  constexpr uint32_t kByOwnerA = 0x42d0db, kOwnerTableA = 0x42d870;
  constexpr uint32_t kByClassB = 0x42da82, kClassBytesB = 0x42dd2c, kClassCasesB = 0x42dcc8;
  Files files = library_models_game_files();
  files["Morvanteth.exe"] =
      game_files({.patches = {{exe::kModelNameTypeCasesA + 4, le32_words({kByOwnerA})},
                              {kOwnerTableA, le32_words({kLibraryObjectNameCase.body, exe::kModelNameNoneA,
                                                         exe::kModelNameNoneA, exe::kModelNameNoneA})},
                              {exe::kModelNameTypeCasesB + 4, le32_words({kByClassB})},
                              {kClassBytesB, std::vector<uint8_t>(48, 1)},
                              {kClassCasesB, le32_words({exe::kModelNameNoneB, kLibraryMoveModelCase.body})}}})
          .at("Morvanteth.exe");
  std::vector<TrackRecord> tracks = move_model_tracks();
  ASSERT_FALSE(tracks.front().markers.empty());
  tracks.front().markers.front().name = std::string(150000, 'm');
  tracks.front().path = {{kPositionChannel, "lift"}};
  // The swing's keys in the old form, after their one class name.
  tracks.at(1).old_form = tracks.at(1).keys_of_one_class = true;
  files[std::string("Types/Mod/") + kLibraryMoveModel] =
      object_data_file({playback_model_record(kLibraryMoveModel, kModelKind, tracks)});
  write_folder(files, folder / "game");
  std::string script = to_the_first_rounds_attack();
  script.erase(script.size() - std::strlen(kAttackTheScout));
  const size_t walk_at = script.find("click:160,240 ");
  ASSERT_NE(walk_at, std::string::npos);
  script.insert(walk_at + std::strlen("click:160,240 "), "scene models parts scene models parts ");
  const GameRun run = run_game(folder, script + "quit", "--addon");
  ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  const std::string players = "models: 2 attached, 0 subscriptions; unit 1 attached shown unit 2 attached shown";
  EXPECT_THAT(models_lines(run.output), ElementsAre(players, players + "; slot 3 unit 1 playing")) << run.output;
  const std::vector<DrawnParts> parts = parts_lines(run.output);
  ASSERT_EQ(parts.size(), 2u) << run.output;
  for (const DrawnParts& p : parts) {
    ASSERT_TRUE(p.contains(kLibraryTank)) << run.output;
    const std::vector<DrawnNode>& tank = p.at(kLibraryTank).nodes;
    ASSERT_EQ(tank.size(), 3u) << run.output;
    EXPECT_EQ(tank[kTurret].at[2] - tank[kHull].at[2], kTurretRestZ) << run.output;
  }
  EXPECT_GT(degrees_between(parts[0].at(kLibraryTank).nodes[kBarrel].axis(1), parts[1].at(kLibraryTank).nodes[kBarrel].axis(1)),
            10.0)
      << run.output;
}

// Copies whose display playback lists its markers out of time order: the
// later one on the first track, or first on the lift's. The playback model
// gathers its tracks' markers and sorts them by time (as the clock sorts
// the events of a step, both moving entries by the toolkit's iterator
// assignment), so the view takes camera 2 and then the depth and level, as
// with the synthetic copy's markers in order.
TEST(SyntheticLibraryModels, TheDisplaysMarkersOutOfTimeOrderAreTakenInTimeOrder) {
  const std::vector<TrackMarker> markers = display_markers();
  ASSERT_EQ(markers.size(), 2u);
  ASSERT_LT(markers[0].time, markers[1].time);
  const TrackMarker camera = markers[0], depth = markers[1];
  struct Case {
    const char* what;
    std::vector<TrackMarker> shown, lift;
  };
  const Case cases[] = {
      {"the later on the first track", {depth}, {camera}},
      {"the later first on one track", {}, {depth, camera}},
  };
  const std::string taken = view_with_the_markers_taken();
  const std::string script = past_the_display_script();
  for (const Case& c : cases) {
    recomp::testkit::TempFolder folder;
    Files files = game_files({.display_time_factor = 0.0005f});
    files.at(display_play_path()) = display_play_file(c.shown, c.lift);
    write_folder(files, folder / "game");
    const GameRun run = run_game(folder, script);
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << c.what << run.output;
    EXPECT_EQ(run.code, 0) << c.what << run.output;
    EXPECT_THAT(view_lines(run.output), ElementsAre(taken, taken, "view: none")) << c.what << run.output;
  }
}

}  // namespace
}  // namespace game::synthetic

namespace game::synthetic {
namespace {

// Copies whose display records are laid out otherwise than the synthetic
// copy's, with the same meaning: the view's node tree with each node
// class-tagged (its version 0), children listed before their parents and a
// node whose parent is not in it (dropped); the tree with a second root
// (reported and dropped); the playback's markers as the group's own (its
// version 1) instead of the lift's, with a tree of the group's that gives
// it a place; and the two markers close enough for one step of the clock
// to take both. Each view holds what the synthetic copy's holds, node by
// node, and takes its camera, depth and level.
TEST(SyntheticLibraryModels, ADisplaysRecordsLaidOutOtherwisePlayAsTheSyntheticOnes) {
  const std::vector<TreeNode> tree = display_view_tree();
  ASSERT_EQ(tree.size(), 4u);
  ASSERT_EQ(tree.front().parent, kNoParentMarker);
  std::vector<TreeNode> children_first(tree.rbegin(), tree.rend());
  children_first.insert(children_first.begin() + 1, {"stray", "nowhere"});
  std::vector<TreeNode> second_root = tree;
  second_root.push_back({"spare", kNoParentMarker});
  std::vector<TrackMarker> one_step = display_markers();
  ASSERT_EQ(one_step.size(), 2u);
  one_step[1].time = one_step[0].time + 0.001f;
  struct Case {
    const char* what;
    std::vector<uint8_t> view, play;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"the synthetic copy's", display_view_file(tree), display_play_file({}, display_markers()), {}},
      {"a tree tagged node by node, children first; the group's own markers and tree",
       display_view_file(children_first, true),
       display_play_file({}, {}, display_markers(), {{"place", kNoParentMarker, 100.0f, 200.0f, 300.0f}}), {}},
      {"a tree with a second root; both markers in one step", display_view_file(second_root),
       display_play_file({}, one_step), {kLibrarySecondRootText}},
  };
  const std::string taken = view_with_the_markers_taken() + ";";
  const std::string script = past_the_display_script();
  // A view line's drawn nodes, each without its block's address and in
  // order (the walk meets siblings in the tree's order).
  const auto nodes = [](const std::string& line) {
    std::vector<std::string> found;
    const std::string mark = "; node ";
    for (size_t at = line.find(mark); at != std::string::npos;) {
      const size_t next = line.find(mark, at + 1);
      const size_t length = next == std::string::npos ? next : next - at - mark.size();
      const std::string node = line.substr(at + mark.size(), length);
      found.push_back(node.substr(node.find(' ')));
      at = next;
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  std::vector<std::string> synthetic;
  for (const Case& c : cases) {
    recomp::testkit::TempFolder folder;
    Files files = game_files({.display_time_factor = 0.0005f});
    files.at(display_view_path()) = c.view;
    files.at(display_play_path()) = c.play;
    write_folder(files, folder / "game");
    const GameRun run = run_game(folder, script, "", c.boxes);
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << c.what << run.output;
    EXPECT_EQ(run.code, 0) << c.what << run.output;
    for (const std::string& box : c.boxes) EXPECT_THAT(run.output, HasSubstr("message box: : " + box)) << c.what;
    const std::vector<std::string> views = view_lines(run.output, true);
    ASSERT_EQ(views.size(), 3u) << c.what << run.output;
    for (size_t k : {0, 1}) EXPECT_THAT(views[k], ::testing::StartsWith(taken)) << c.what;
    EXPECT_EQ(views[2], "view: none") << c.what;
    if (synthetic.empty()) {
      synthetic = nodes(views[0]);
      EXPECT_EQ(synthetic.size(), tree.size()) << views[0];
    } else {
      EXPECT_EQ(nodes(views[0]), synthetic) << c.what << "\n" << views[0];
    }
  }
}

// Copies of the base game whose engine display names what its files and the
// library lack or hold already: a playback whose group's tree has no root (a
// node whose parent is not in it), in a copy whose display's scene has the name
// of the units' scene, which the start made (the library reports the name as
// the view is made, which then has no scene and no camera; the playback's
// record is refused, so the view's load reports its file as giving no objects,
// its binding then the second object it cannot find, and its end the scene it
// has not), and a model whose tree names a node none of its members is, in a
// copy whose view's camera is of a class the library lacks (the scene reports
// the class; the model's reader reports the node; the instance the scene makes
// of it cannot make that node, so the scene does not attach it and reports it
// by its name and class, the binding reports the instance not made, and the
// view's end its two clock subscriptions, which it never made). Each report is
// the toolkit's error box, in that order. The view is left stopped, so the page
// passes the display by at once: the map page opens without a click.
TEST(SyntheticLibraryModels, ADisplaysSetWhoseFilesLackItsObjectsIsReportedAndPassedBy) {
  std::vector<TreeNode> unheld = display_view_tree();
  unheld.push_back({"spare", kHullNode});
  constexpr int kModelInstanceRow = 20;  // the class the model instance's record names
  // The camera's class as the display's texts name it, its last letter
  // changed.
  std::string no_class;
  for (const auto& [address, text] : display_texts())
    if (address == exe::kCameraSecondNameText) no_class = text;
  ASSERT_FALSE(no_class.empty());
  no_class.back() = '~';
  struct Case {
    const char* what;
    std::string path;
    std::vector<uint8_t> file;
    std::pair<uint32_t, std::string> text;  // a text of the copy's executable in place of the synthetic one
    std::vector<std::string> boxes;
  };
  // The name of the units' scene, which the start makes, as the synthetic
  // executable gives it.
  const Files synthetic = game_files();
  std::string units_scene;
  {
    const std::vector<uint8_t>& executable = synthetic.at("Morvanteth.exe");
    const size_t at = file_offset(executable, exe::kInstanceGroupName);
    ASSERT_NE(at, 0u);
    for (size_t k = at; k < executable.size() && executable[k] != 0; ++k) units_scene += static_cast<char>(executable[k]);
  }
  ASSERT_FALSE(units_scene.empty());
  ASSERT_LT(units_scene.size(), exe::kCameraPrefixText - exe::kSceneNameText);  // room for it and its zero
  const Case cases[] = {
      {"a playback whose tree has no root, and the units' scene's name", display_play_path(),
       display_play_file({}, display_markers(), {}, {{"place", "nowhere"}}),
       {exe::kSceneNameText, units_scene},
       {kDisplaySceneTakenText + units_scene + kDisplaySceneTakenTail, kDisplayNoObjectsText,
        kDisplayNoSecondObjectText, std::string(kDisplayNoSuchSceneText) + kDisplayNoSuchSceneTail}},
      {"a tree node no member is, and a camera of no class", display_view_path(), display_view_file(unheld),
       {exe::kCameraSecondNameText, no_class},
       {kDisplayNoClassText + no_class + kDisplayNoClassTail, "Object group: no member for the tree node \"spare\"",
        kDisplayRefusedAttachText + std::string(kDisplayViewObject) + kDisplayRefusedAttachClassText +
            library_class_name(kModelInstanceRow) + kDisplayRefusedAttachTail,
        kDisplayNoInstanceText, kDisplayNoSubscriptionText, kDisplayNoSubscriptionText}},
  };
  // (The start page and the map without their shots: the second click a
  // few pixels off the first, so that the two make no double click.)
  const std::string script =
      "click:320,430 frame click:326,430 frame " + expect_step(exe::kPrepPage, exe::kPrepMapPage) + " view quit";
  for (const Case& c : cases) {
    recomp::testkit::TempFolder folder;
    Files files = synthetic;
    files.at(c.path) = c.file;
    std::vector<uint8_t> text(c.text.second.begin(), c.text.second.end());
    text.push_back(0);
    patch_made_executable(files, c.text.first, text);
    write_folder(files, folder / "game");
    const GameRun run = run_game(folder, script, "", c.boxes);
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << c.what << run.output;
    EXPECT_EQ(run.code, 0) << c.what << run.output;
    size_t at = 0;
    for (const std::string& box : c.boxes) {
      at = run.output.find("message box: : " + box, at);
      if (at == std::string::npos) {
        ADD_FAILURE() << c.what << ": no box " << box << " in its place\n" << run.output;
        break;
      }
      ++at;
    }
    EXPECT_THAT(view_lines(run.output), ElementsAre("view: none")) << c.what << run.output;
  }
}

// A start of the synthetic game with `bytes` at `address`, which stops
// before the intro's picture.
GameRun stopped_start(const Files& synthetic, uint32_t address, const std::vector<uint8_t>& bytes,
                      const char* what) {
  recomp::testkit::TempFolder folder;
  Files files = synthetic;
  patch_made_executable(files, address, bytes);
  write_folder(files, folder / "game");
  const GameRun run = run_game(folder, "shot:intro quit");
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("saved as intro.png"))) << what;
  EXPECT_NE(run.code, 0) << what;
  return run;
}

// Copies whose whole ObjectGroupA's class data (which only its
// constructor's code locates) or that code is not what the library's
// groups need: each stops the start, naming what it found.
TEST(SyntheticLibraryModels, AGroupClassDataLaidOutOtherwiseStopsTheStart) {
  const exe::test::GroupAClassPlaces p = object_group_a_places();
  // The class data's records, laid out as the synthetic copy lays them.
  const uint32_t locator = p.records, streamable_locator = locator + 20, hierarchy = streamable_locator + 20;
  const uint32_t virtual_base = hierarchy + 16 + 12 + 2 * 24;
  const auto [constructor, code] = object_group_a_constructor();
  // The code's store of the virtual-base table at +4, and its return.
  const uint8_t vb_store[] = {0x8B, 0x45, 0xF0, 0xC7, 0x40, 0x04};
  const auto vb_at = std::search(code.begin(), code.end(), std::begin(vb_store), std::end(vb_store));
  ASSERT_NE(vb_at, code.end());
  const uint32_t vb_offset = constructor + static_cast<uint32_t>(vb_at - code.begin()) + 5;
  ASSERT_EQ(code.at(code.size() - 3), 0xC2);
  const uint32_t return_pops = constructor + static_cast<uint32_t>(code.size()) - 2;
  struct Case {
    const char* what;
    uint32_t at;
    std::vector<uint8_t> bytes;
    std::string why;
  };
  const Case cases[] = {
      {"the return removes 8 bytes", return_pops, {8}, "it returns removing 8 bytes, not its flag's 4"},
      {"the virtual-base table stored at the start", vb_offset, {0},
       "its code stores 2 tables of the image's data at the object's start, not one"},
      {"the Streamable part elsewhere", p.vb_table + 4, le32_words({0x60}),
       "its virtual-base table " + recomp::hex8(p.vb_table) + " puts the Streamable part at +100, not at +84"},
      {"a locator for another table", locator + 4, le32_words({8}),
       "the locator of its primary table " + recomp::hex8(p.table) + " is for a table at +8, not at +0"},
      {"two types", streamable_locator + 12, le32_words({exe::kListElementType}),
       "its two tables' locators name two types, " + recomp::hex8(p.type) + " and " +
           recomp::hex8(exe::kListElementType)},
      {"two classes", hierarchy + 8, le32_words({2}), "its class hierarchy lists 2 classes"},
      {"no Streamable class", virtual_base, le32_words({p.type}),
       "its class hierarchy lacks the StreamableObject or the Streamable class"},
      {"another routine in a slot", p.table + 12, le32_words({exe::ReadObjectGroupA.address}),
       "its table " + recomp::hex8(p.table) + ", slot 3 holds " + recomp::hex8(exe::ReadObjectGroupA.address) +
           ", not StreamableGetKind " + recomp::hex8(exe::StreamableGetKind.address)},
      {"a destructor of data", p.streamable_table, le32_words({p.type}),
       "its deleting destructor " + recomp::hex8(p.type) + " is no code of the executable"},
      {"a destructor that is another routine", p.streamable_table, le32_words({exe::ReadObjectGroupA.address}),
       "its deleting destructor " + recomp::hex8(exe::ReadObjectGroupA.address) +
           " already runs another routine of this build"},
  };
  const Files synthetic = game_files();
  for (const Case& c : cases) {
    const GameRun run = stopped_start(synthetic, c.at, c.bytes, c.what);
    EXPECT_THAT(run.output, HasSubstr("the object library can't read a whole ObjectGroupA's class data from the copy's "
                                      "ConstructObjectGroupA (" +
                                      recomp::hex8(constructor) + "): " + c.why))
        << c.what << run.output;
  }
}

// Copies whose model instance's class tables hold other words than the
// library's code needs at its places (or code of no shape it knows): each
// stops the start, naming the place and what it holds there.
TEST(SyntheticLibraryModels, AModelInstancesTablesLaidOutOtherwiseStopTheStartNamingThePlace) {
  const Files synthetic = game_files();
  const std::vector<uint8_t>& made = synthetic.at("Morvanteth.exe");
  const auto word = [&](uint32_t address) {
    const size_t at = file_offset(made, address);
    EXPECT_NE(at, 0u) << std::hex << address;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(made.at(at + static_cast<size_t>(i))) << 8 * i;
    return value;
  };
  // The model instance's primary table, its ComponentInterface and its
  // TransformInterface.
  constexpr uint32_t kPrimary = 0x4b2244, kInterface = 0x4b21dc, kTransform = 0x4b21a4;
  const std::string attach =
      "the class table " + recomp::hex8(kPrimary) + ", slot 1 (ComponentD: AddCreatedObject (attach a model))";
  const std::string init =
      "the class table " + recomp::hex8(kInterface) + ", slot 0 (ComponentD's ComponentInterface: InitComponent): ";
  const uint32_t other = exe::ReadObjectGroupA.address;
  // Code inside a routine, past its first instructions (a push of -1 in
  // the group constructor's frame).
  const uint32_t mid_code = object_group_a_constructor().first + 3;
  ASSERT_EQ(object_group_a_constructor().second.at(3), 0x6A);
  struct Case {
    const char* what;
    uint32_t at, word;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"a routine's word that runs another", kPrimary + 4, other,
       {attach + ": its word " + recomp::hex8(other) + " already runs another routine of this build"}},
      {"one word at two places of two routines", kPrimary + 8, word(kPrimary + 4),
       {"slot 2 (ComponentD: RemoveCreatedObject (detach a model)): its word " + recomp::hex8(word(kPrimary + 4)) +
        " is also " + attach + ", a different routine"}},
      {"an entry's word that runs another routine", kInterface, other,
       {init + "its word " + recomp::hex8(other) + " already runs another routine of this build"}},
      {"a tree notice of none of its shapes", kPrimary + 32, exe::ConstructObjectGroupA.address,
       {"the class table " + recomp::hex8(kPrimary) + ", slot 8 (ComponentD: the notice its node tree gives it when a "
        "node is added or removed): the code at " + recomp::hex8(exe::ConstructObjectGroupA.address) + " ",
        ": it is none of RefreshCreatedObjects, RemoveAllCreatedObjects or the wide component's operation that does "
        "nothing"}},
      {"an entry that adjusts nothing", kInterface, mid_code,
       {init + "the code at " + recomp::hex8(mid_code) + " is no adjustment of ECX by a constant"}},
      {"an entry into another routine", kInterface, word(kInterface + 8),
       {init + "its entry " + recomp::hex8(word(kInterface + 8)) + " takes ",
        " and goes on at " + recomp::hex8(exe::GetNameString.address) + ", not ",
        " and " + recomp::hex8(exe::InitComponent.address)}},
      {"no slot with the draw entry", kTransform + 16, word(kTransform + 20),
       {"the class table " + recomp::hex8(kTransform) +
        ", slot 3 (ComponentD's TransformInterface: the draw pass): none of slots 3 to 5 holds the entry 0x00494ba0"}},
  };
  for (const Case& c : cases) {
    const GameRun run = stopped_start(synthetic, c.at, le32_words({c.word}), c.what);
    EXPECT_THAT(run.output, HasSubstr("the object library can't bind ")) << c.what << run.output;
    for (const std::string& part : c.told) EXPECT_THAT(run.output, HasSubstr(part)) << c.what << run.output;
  }
}

// The made executable's code section: where it starts and ends.
std::pair<uint32_t, uint32_t> code_section(const std::vector<uint8_t>& module) {
  for (const ModuleSection& s : module_sections(module))
    if (s.characteristics & 0x20000000u) return {s.address, s.address + std::min(s.virtual_size, s.file_size)};
  return {0, 0};
}

// Copies whose model instance's table words lead to code of their own in
// the free end of the code section, which the library cannot read as any
// routine it knows: each stops the start, naming the place and what the
// code does.
TEST(SyntheticLibraryModels, AModelInstancesCodeOfNoKnownShapeStopsTheStart) {
  const Files synthetic = game_files();
  const std::vector<uint8_t>& made = synthetic.at("Morvanteth.exe");
  const auto [start, end] = code_section(made);
  ASSERT_NE(end, 0u);
  // Room in the code section that no code of the image takes: a run of
  // zeros longer than the longest routine the library reads, in two-byte
  // steps (each pair a valid instruction).
  constexpr uint32_t kFree = 2 * 600;
  uint32_t planted = 0;
  for (uint32_t a = start, run = 0; a < end && planted == 0; ++a) {
    run = made.at(file_offset(made, a)) == 0 ? run + 1 : 0;
    if (run == kFree + 16) planted = (a - run + 16) & ~15u;
  }
  ASSERT_NE(planted, 0u);
  constexpr uint32_t kPrimary = 0x4b2244, kInterface = 0x4b21dc;
  const std::string notice = "the class table " + recomp::hex8(kPrimary) +
                             ", slot 8 (ComponentD: the notice its node tree gives it when a node is added or "
                             "removed): the code at ";
  const std::string none = ": it is none of RefreshCreatedObjects, RemoveAllCreatedObjects or the wide component's "
                           "operation that does nothing";
  const std::string init =
      "the class table " + recomp::hex8(kInterface) + ", slot 0 (ComponentD's ComponentInterface: InitComponent): ";
  // A jump placed at `from` to `target`.
  const auto jump_from = [](uint32_t from, uint32_t target) {
    std::vector<uint8_t> jump = {0xE9};
    const std::vector<uint8_t> rel = le32_words({target - (from + 5)});
    jump.insert(jump.end(), rel.begin(), rel.end());
    return jump;
  };
  const auto bytes = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* what;
    uint32_t place, word;
    std::vector<uint8_t> code;  // planted at the word
    std::string told;
  };
  const Case cases[] = {
      {"a notice that returns at once removing 4 bytes", kPrimary + 32, planted, {0xC2, 0x04, 0x00},
       notice + recomp::hex8(planted) + " returns at once, removing 4 bytes" + none},
      {"a notice that stops at a breakpoint", kPrimary + 32, planted, {0xCC},
       notice + recomp::hex8(planted) + " makes no call through a table" + none},
      {"a notice that jumps through memory", kPrimary + 32, planted, bytes({{0xFF, 0x25}, le32_words({planted})}),
       notice + recomp::hex8(planted) + " makes no call through a table, calls through a register or an indexed "
                                        "address" + none},
      {"a notice that runs out of the code", kPrimary + 32, end - 2, {0x00, 0x00},
       notice + recomp::hex8(end - 2) + " runs out of the executable's code at " + recomp::hex8(end)},
      {"a notice longer than any routine", kPrimary + 32, planted, {},
       notice + recomp::hex8(planted) + " goes on for more than 512 instructions"},
      {"an entry that adjusts and jumps for ever", kInterface, planted,
       bytes({{0x83, 0xE9, 0x04}, jump_from(planted + 3, planted)}),
       init + "the entry at " + recomp::hex8(planted) + " reaches no routine of this build in 4 jumps"},
      {"an entry through the virtual base that adjusts by 4", kInterface, planted,
       bytes({{0x2B, 0x49, 0xFC, 0x83, 0xE9, 0x04}, jump_from(planted + 6, exe::InitComponent.address)}),
       init + "its entry " + recomp::hex8(planted) + " takes 4 off ECX and goes on at " +
           recomp::hex8(exe::InitComponent.address)},
      {"an entry that adds -4", kInterface, planted,
       bytes({{0x83, 0xC1, 0xFC}, jump_from(planted + 3, exe::InitComponent.address)}),
       init + "its entry " + recomp::hex8(planted) + " takes 4 off ECX and goes on at " +
           recomp::hex8(exe::InitComponent.address)},
  };
  for (const Case& c : cases) {
    Files files = synthetic;
    patch_made_executable(files, c.word, c.code);
    const GameRun run = stopped_start(files, c.place, le32_words({c.word}), c.what);
    EXPECT_THAT(run.output, HasSubstr("the object library can't bind " + c.told)) << c.what << run.output;
  }
}

}  // namespace
}  // namespace game::synthetic
