// The volleys' roads: twenty attack classes, each with a launch body and an
// impact entry of its own, fire one after the other in one round of a
// mission of their own, each at a target whose loss or wound shows its own
// result. Checked while each volley plays (the effects it lists frame by
// frame, gone when it ends), in its picture (its particles where the
// camera shows the attacker's and the target's cells), in the routines the
// run entered and in the game saved after the round, in both engines; and
// in the software engine's runs, in the game saved at round 2's start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exe/effects/effects.h"
#include "exe/map/map.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/units/units.h"
#include "synthetic_files.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_run.h"
#include "synthetic_volleys.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

std::string selected(size_t id) { return expect_step(exe::selection::kSelectedId, static_cast<uint32_t>(id), 0xffff) + " "; }

// The cell view's button (right strip, sixth row) puts the camera over the
// chosen unit, whose cell then lies under (320, 272), the next cells along
// x 72 pixels apart to its right, the next toward row 0 under (320, 345),
// where a click chooses the next attacker. At the round's start the
// player's first unit is chosen.
constexpr char kCellView[] = "click:613,236 frame frame frame ";
constexpr char kTheCellTowardRow0[] = "click:320,345 frame frame frame ";
// A volley: the click on its target, its effects listed at every frame of
// its scenes and once they are over, its picture at its fourth frame, and
// the live effects counted once it is over.
std::string volley_step(size_t k, const Volley& v) {
  const int cells = v.target.first - kVolleyAttackerColumn;
  return "effects click:" + std::to_string(320 + 72 * cells) + ",272 scene scene scene scene shot:volley" +
         std::to_string(k) + " frame frame noeffects " + peek(exe::kLiveEffectCount);
}

// The records of a frame that the effects count (classes 0 and 2: an
// action's), not the ambient ones of the emitters.
LiveEffects counted(const LiveEffects& frame) {
  LiveEffects action;
  for (const auto& [record, n] : frame)
    if (record.ends_with("/0") || record.ends_with("/2")) action[record] = n;
  return action;
}

// What a volley shows: the records that live while it plays (kind/class) by
// its launch, its impact, its target's result and what those records start
// as they fly; the channels its particles raise over the ground in its
// picture ('R' red, 'B' blue, 'M' both; 0: no particle lives yet); records
// that never live while it plays, where its result shows in their place.
struct Show {
  std::vector<std::string> records;
  char picture;
  std::vector<std::string> absent = {};
};
// Mission A shows its losses in the first of the game's three ways
// (kVolleyLossesShownA): particles where the others throw models, so that no
// model of kind 17 or 43 lives in any of its volleys (kLossModels).
const std::vector<std::string> kLossModels = {"17/0", "43/0"};
const std::vector<Show>& shows_a() {
  static const std::vector<Show> shows = {
      // Nothing flies; the impact's models at every marked cell's unit
      // tumble and puff (7); the result of a launch without a flight, a
      // particle rising from the target's cell (59) spraying sparks (60);
      // the promotion's marker circling the attacker (14).
      {{"8/0", "7/0", "59/2", "60/2", "14/0"}, 0},
      // The ring from the attacker's cell (47, column 3); the impact's 40
      // models; the destroyed target's sparks sprayed toward the attacker
      // (60).
      {{"47/2", "24/0", "60/2"}, 'R'},
      // The paired shots (32); the impact's fountain of 150 models and its
      // three rising fragments (75); the wounded post's sparks.
      {{"32/2", "72/0", "75/2", "60/2"}, 'R'},
      // The beam of puffs (46, column 6), which end in flashes (16) and a
      // model each (20); the summoning's ring (9), which leaves sparks (23);
      // over the destroyed target the rising particle (59) and its sparks,
      // in place of the columns of models (18).
      {{"46/2", "16/0", "20/0", "9/2", "23/0", "59/2", "60/2"}, 'M', {"18/0"}},
      // No flight; the impact's ring of models (13) and smoke (50); the
      // nest's models thrown around it (5).
      {{"13/0", "50/2", "5/0"}, 'R'},
      // The shots from the unit's part (69, column 6), trailing sparks (33);
      // the wreck's ring (9); the beacon's smoke at its own cell (50).
      {{"69/2", "33/2", "9/2", "50/2"}, 'M'},
      // The long stream (49), smoke at its end (50); the sprays of sparks
      // of a stream's hit (60).
      {{"49/2", "50/2", "60/2"}, 'R'},
      // The models homing on the target (61), whose explosion throws a fan
      // of models (19) and smoke; the target's sparks.
      {{"61/0", "19/0", "50/2", "60/2"}, 0},
      // The short stream (49) and the sprays of its hit (60).
      {{"49/2", "60/2"}, 'R'},
      // Ten model shots (15), the models thrown beside them (11) and their
      // smoke (50); the impact's smoke; the wide target's sparks (60) and
      // its columns (18).
      {{"15/0", "11/0", "50/2", "60/2", "18/0"}, 'R'},
  };
  return shows;
}
const std::vector<Show>& shows_b() {
  static const std::vector<Show> shows = {
      // The models homing above each marked cell's unit (26); the impact's
      // smoke, debris (20) and models (5); the models thrown back.
      {{"26/0", "50/2", "20/0", "5/0", "17/0"}, 0},
      // The ballistic model (77) and its smoke at the attacker (50, column
      // 4); the destroyed column's own columns over it (18), in three
      // models' names, with two flashes (51), which burst into sparks (40)
      // and fragments (75): none of the models a plain loss throws back.
      {{"77/0", "50/2", "18/0", "51/2", "40/2", "75/2"}, 'B', {"17/0"}},
      // Model shots from both launch points (15, 11); the wounded post's
      // models thrown back.
      {{"15/0", "11/0", "50/2", "17/0"}, 'R'},
      // Model shots at the results' cells; the impact's smoke, debris and
      // models; the destroyed pillar's own column over it and its flashes.
      {{"15/0", "11/0", "50/2", "20/0", "5/0", "18/0", "51/2"}, 'R', {"17/0"}},
      // The guided stream (63, column 5) and its last particle (64), which
      // flashes (51) with a fan of models (34) every frame; the flashes'
      // sparks (40), their fragments (75) and the models the wind drops
      // (25); the impact's particles (44) and ring (36).
      {{"63/2", "64/2", "51/2", "34/0", "40/2", "75/2", "25/0", "44/2", "36/0", "18/0"}, 'M'},
      // The line of particles (70, column 5) closed by one (71); the
      // impact's flash and fan of models.
      {{"70/2", "71/2", "51/2", "34/0", "18/0"}, 'M'},
      // The beam of models (1) with its flash and fan at the target; the
      // impact's ring of models and smoke.
      {{"1/0", "51/2", "34/0", "13/0", "50/2", "18/0"}, 'M'},
      // The line of models (38), trailing flashes (16), with its flash and
      // fan at the target; the wreck's ring, which leaves sparks; the
      // tanker's loss (10).
      {{"38/0", "16/0", "51/2", "34/0", "9/2", "23/0", "10/2"}, 'M'},
      // Five volleys of models (15, 11) and their smoke; the impact's 40
      // models; the columns over the target.
      {{"15/0", "11/0", "50/2", "24/0", "18/0"}, 'R'},
      // Nothing flies; the impact's models at the marked cells' units (8);
      // the hit target's cell throws its models up (17), and beside them
      // those that burst into sparks as they end (43), where mission A's
      // losses raise a particle.
      {{"8/0", "17/0", "43/0"}, 0, {"59/2"}},
      // The rocket (6) trailing smoke (column 4); the depot's own model
      // rising off its cell (3), which bursts into debris (39). (The depot
      // and the nest, whose hit takes any damage from 0 to 255, stay at one
      // draw in 256; the run's fixed clock gives both their loss.)
      {{"6/0", "50/2", "3/0", "39/0"}, 'B'},
  };
  return shows;
}

// The sampled pixels of `area` where the particles light the ground in the
// channels `channels` names.
int lit_pixels(const recomp::png_test::DecodedPng& shot, const Area& area, char channels) {
  const uint32_t scale = shot.width / 640;
  if (scale == 0 || shot.pixels.size() < size_t{3} * shot.width * shot.height) {
    ADD_FAILURE() << "no picture to count in";
    return 0;
  }
  int lit = 0;
  for (uint32_t y = area.y0; y < area.y1; y += 2)
    for (uint32_t x = area.x0; x < area.x1; x += 2) {
      const uint8_t* p = &shot.pixels[3 * (size_t{y} * scale * shot.width + size_t{x} * scale)];
      if (!particle_over_ground(p)) continue;
      bool red = false, blue = false;
      for (uint16_t ground : {kGroundColour, kGroundColourB}) {
        red = red || p[0] > (ground >> 11 & 31) * 255 / 31 + 48;
        blue = blue || p[2] > (ground & 31) * 255 / 31 + 48;
      }
      if ((channels == 'R' && red) || (channels == 'B' && blue) || (channels == 'M' && red && blue)) ++lit;
    }
  return lit;
}

// The strip of the screen right of the 3D view, as high as the view.
constexpr Area kBesideTheView{580, 34, 640, 374};

// The pixels of `area` whose red or blue differ between `shot` and `earlier`.
int changed_pixels(const recomp::png_test::DecodedPng& shot, const recomp::png_test::DecodedPng& earlier,
                   const Area& area) {
  const uint32_t scale = shot.width / 640;
  if (scale == 0 || earlier.width != shot.width || shot.pixels.size() < size_t{3} * shot.width * shot.height ||
      earlier.pixels.size() != shot.pixels.size()) {
    ADD_FAILURE() << "no pictures to compare";
    return 0;
  }
  int changed = 0;
  for (uint32_t y = area.y0; y < area.y1; ++y)
    for (uint32_t x = area.x0; x < area.x1; ++x) {
      const size_t at = 3 * (size_t{y} * scale * shot.width + size_t{x} * scale);
      if (shot.pixels[at] != earlier.pixels[at] || shot.pixels[at + 2] != earlier.pixels[at + 2]) ++changed;
    }
  return changed;
}

// The part of the 3D view (60, 34 to 580, 374) the camera shows the cells
// from a cell before the attacker's to a cell past the target's, up to 8000
// over the ground: where the volley's effects fly and strike.
std::optional<Area> volley_area(const CameraView& camera, const Volley& v, int32_t ground) {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (int corner = 0; corner < 8; ++corner) {
    const double x = (corner & 1 ? v.target.first + 1.5 : kVolleyAttackerColumn - 1.5) * kCellSize;
    const double y = v.target.second * kCellSize + (corner & 2 ? 1.5 : -1.5) * kCellSize;
    const auto at = camera.project(x, y, ground + (corner & 4 ? 8000 : 0));
    if (!at) return std::nullopt;
    x0 = std::min(x0, at->first), x1 = std::max(x1, at->first);
    y0 = std::min(y0, at->second), y1 = std::max(y1, at->second);
  }
  const auto clamp = [](double v, double lo, double hi) { return static_cast<uint32_t>(std::clamp(v, lo, hi)); };
  return Area{clamp(x0, 60, 580), clamp(y0, 34, 374), clamp(x1, 60, 580), clamp(y1, 34, 374)};
}

// The mission's own results in the game saved after its volleys.
using SavedChecks = std::function<void(const std::vector<uint8_t>& saved, const MissionLayout& mission)>;

void play_the_volleys(const char* command, const char* mission_name, const std::vector<Volley>& volleys,
                      const std::vector<Show>& shows, const std::vector<uint32_t>& spawners,
                      const std::vector<std::string>& ambient, const std::vector<std::string>& never,
                      const SavedChecks& also, const SavedChecks& next_round = nullptr, uint32_t last_round = 2) {
  ASSERT_EQ(shows.size(), volleys.size());
  const MissionLayout mission = volleys_mission(mission_name, volleys);
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  files[std::string("Maps/") + mission_name + kMissionExtension] = mission_file(mission);
  files[std::string("Maps/") + mission_name + kScriptExtension] = volleys_script(mission_name);
  write_folder(files, folder / "game");

  const EngineCamera& camera = *command == 0 ? kGlideCamera : kSoftwareCamera;
  std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame + "profile " + round_step(0) + " " +
                       kEndTurn + round_step(1) + " " + expect_step(exe::kScreenState, 3) + " " + selected(0) +
                       kCellView + "shot:before ";
  for (size_t k = 0; k < volleys.size(); ++k) {
    if (k > 0) script += std::string(kTheCellTowardRow0) + selected(volley_attacker(k)) + kCellView;
    script += camera.peeks() + volley_step(k, volleys[k]);
  }
  script += std::string(kQuickSave);
  // Then, where asked, on to round 2 (or on to a later one), whose start
  // the game saves.
  if (next_round)
    for (uint32_t round = 2; round <= last_round; ++round) script += to_the_next_round(round);
  script += "hits:400000 quit";

  const EngineCommandLine command_line(command);
  const GameRun run = run_game(folder, script, std::string("--addon --mission=") + mission_name);
  ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
  EXPECT_EQ(run.code, 0) << command << run.output;
  EXPECT_EQ(run.output.find("Glide at ") == std::string::npos, *command != 0) << command << run.output;

  // Each volley's effects live while it plays and are gone once it is over.
  const std::vector<int32_t> live = peeked(run.output, exe::kLiveEffectCount);
  ASSERT_EQ(live.size(), volleys.size()) << command;
  for (int32_t n : live) EXPECT_EQ(n, 0) << command;
  const std::vector<std::vector<LiveEffects>> listings = listed_effects(run.output);
  ASSERT_EQ(listings.size(), volleys.size()) << command;
  const recomp::png_test::DecodedPng before = picture(folder, "before");
  for (size_t k = 0; k < volleys.size(); ++k) {
    const std::string what = std::string(command) + ", volley " + std::to_string(k) + " (class " +
                             std::to_string(volleys[k].attack_class) + ")";
    ASSERT_GE(listings[k].size(), 2u) << what;
    EXPECT_FALSE(counted(listings[k].front()).empty()) << what;
    EXPECT_TRUE(counted(listings[k].back()).empty()) << what;
    for (const std::string& record : ambient)
      for (const LiveEffects& frame : listings[k]) EXPECT_TRUE(frame.contains(record)) << what << ": " << record;
    for (const std::string& record : shows[k].records) EXPECT_TRUE(lives(listings[k], record)) << what << ": " << record;
    for (const std::vector<std::string>* absent : {&shows[k].absent, &never})
      for (const std::string& record : *absent) EXPECT_FALSE(lives(listings[k], record)) << what << ": " << record;
    // Its particles light the ground where the camera shows its cells, and
    // nothing lit it there before the volleys.
    if (shows[k].picture == 0) continue;
    const std::optional<CameraView> view = camera.read(run.output, k);
    ASSERT_TRUE(view) << what;
    const int32_t ground =
        mission.cells.at(static_cast<size_t>(volleys[k].target.second * mission.record.row_length + volleys[k].target.first))
            .height;
    const std::optional<Area> area = volley_area(*view, volleys[k], ground);
    ASSERT_TRUE(area) << what;
    EXPECT_GT(lit_pixels(picture(folder, "volley" + std::to_string(k)), *area, shows[k].picture), 100)
        << what << ": " << area->x0 << "," << area->y0 << " to " << area->x1 << "," << area->y1;
    EXPECT_LT(lit_pixels(before, *area, shows[k].picture), 30) << what;
    // The particles' sprites that cross the view's right edge are cut there:
    // the strip beside the view changes only where the side strip's buttons
    // light (under 300 pixels), however far the effects fly past it.
    EXPECT_LT(changed_pixels(picture(folder, "volley" + std::to_string(k)), before, kBesideTheView), 1000) << what;
  }

  // Each volley's launch, impact and result spawners.
  const std::vector<uint32_t> hits = entered(run.output);
  for (uint32_t address : spawners)
    EXPECT_NE(std::find(hits.begin(), hits.end(), address), hits.end()) << command << std::hex << ": 0x" << address;

  // The game saved after the volleys: every target destroyed and gone from
  // its cell, but the posts, each two hit points down; every attacker as it
  // was.
  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
  const std::vector<SavedUnit> units = saved_units(saved, mission);
  ASSERT_EQ(units.size(), mission.units.size()) << command;
  for (size_t k = 0; k < volleys.size(); ++k) {
    const SavedUnit& attacker = units[volley_attacker(k)];
    EXPECT_EQ(attacker.hit_points, 12) << command << ", attacker " << k;
    const uint8_t* target = saved_unit_record(saved, mission, volley_target(volleys.size(), k));
    if (volleys[k].target_type == kPostType) {
      EXPECT_EQ(target[exe::kUnitInUse], 10 - 2) << command << ", target " << k;
      continue;
    }
    // A destroyed target's record may hold a unit placed since.
    EXPECT_TRUE(target[exe::kUnitInUse] == 0 || target[exe::kUnitTypeIndex] != volleys[k].target_type)
        << command << ", target " << k;
    const uint8_t* at = saved_cell(saved, mission, volleys[k].target);
    ASSERT_NE(at, nullptr) << command;
    EXPECT_EQ(at[exe::kCellOccupantId] | at[exe::kCellOccupantId + 1] << 8, exe::kNoUnitId) << command << ", target " << k;
  }
  SCOPED_TRACE(command);
  also(saved, mission);
  if (next_round) next_round(file_bytes(folder / "game/Save/Addn33.sav"), mission);
}

// The impacts' decorations in a saved game: the kind (a mark, a wreck, a
// flash, as the map's decorations name them) and counter of the cell at
// (x, y).
constexpr int kMark = 1, kWreck = 2, kFlash = 3;
std::pair<int, int> decoration(const std::vector<uint8_t>& saved, const MissionLayout& mission, std::pair<int, int> at) {
  const uint8_t* c = saved_cell(saved, mission, at);
  if (c == nullptr) return {-1, -1};
  return {c[exe::kCellDecorKind], c[exe::kCellDecorCounter]};
}

const std::vector<uint32_t> kSpawnersA = {
    exe::SpawnModelsKind8AtCell.address,     exe::SpawnModelsKind17And43AtCell.address,
    exe::PlayActionSequence4.address,        exe::SpawnEffectKind14AtCell.address,
    exe::SpawnParticlesKind47AtCell.address, exe::SpawnModelsKind24AtCell.address,
    exe::SpawnParticlesKind32FromUnit.address, exe::SpawnModelsKind72AtCell.address,
    exe::SpawnParticlesKind75AtCell.address, exe::SpawnParticlesKind46FromUnit.address,
    exe::SpawnModelKind16WithKind20AtPoint.address, exe::SpawnParticlesKind9AtCell.address,
    exe::SpawnModelsKind23AtPoint.address,   exe::SpawnParticlesKind69FromUnit.address,
    exe::SpawnParticlesKind33AtPoint.address, exe::SpawnModelsKind5AroundCell.address,
    exe::SpawnParticlesKind49FromUnit.address, exe::SpawnParticlesKind60AtCell.address,
    exe::SpawnModelsKind61FromUnit.address,  exe::SpawnModelsKind19AtPoint.address,
    exe::SpawnModelsKind15And11FromUnit.address, exe::SpawnParticlesKind60TowardCell.address,
    exe::SpawnModelsKind18AtCell.address,    exe::SpawnParticlesKind59AtCell.address,
};
const std::vector<uint32_t> kSpawnersB = {
    exe::SpawnModelTowardCell.address,        exe::SpawnModelsKind77FromUnit.address,
    exe::SpawnModelsKind15And11FromUnit.address, exe::SpawnParticlesKind63And64FromUnit.address,
    exe::SpawnParticleAndModelKind51And34AtPoint.address, exe::SpawnParticlesKind40AtPoint.address,
    exe::SpawnModelsKind25AtPoint.address,    exe::SpawnModelAndParticlesKind36And44AtCell.address,
    exe::SpawnParticlesKind70And71FromUnit.address, exe::SpawnModelsKind1FromUnit.address,
    exe::SpawnModelsKind38TowardCell.address, exe::SpawnModelKind16AtPoint.address,
    exe::SpawnParticlesKind10AtCell.address,  exe::SpawnModelsKind11And15FromUnit.address,
    exe::SpawnModelsKind6FromUnit.address,    exe::SpawnModelsKind3AtCell.address,
    exe::SpawnModelsKind39AtPoint.address,    exe::SpawnParticleRowKind50AtCell.address,
    exe::SpawnEmitterModelKind54.address,     exe::SpawnEmitterModelKind55.address,
    exe::SpawnEmitterModelKind57.address,     exe::SpawnModelsKind17And43AtCell.address,
};

// Mission A: the trophy's loss gave its attacker three levels of rank (its
// kill value of 12, thrice in a campaign at the options' gain), which the
// promotion showed; the summoning impact placed a unit of player 0 beside
// its target; the impacts laid a flash, a wreck and marks (the block's
// middle variant 4, the cells around it 3, none on the rough ground).
void check_mission_a(const std::vector<uint8_t>& saved, const MissionLayout& mission) {
  const std::vector<Volley> v = volleys_a();
  EXPECT_EQ(saved_unit_record(saved, mission, volley_attacker(0))[exe::kUnitSecondStrength], 36);
  int summoned = 0;
  for (size_t id = 0; id < mission.units.size(); ++id) {
    const uint8_t* u = saved_unit_record(saved, mission, id);
    if (u[exe::kUnitInUse] == 0 || u[exe::kUnitTypeIndex] != kSummonedType) continue;
    ++summoned;
    EXPECT_EQ(u[exe::kUnitOwner], 0);
    EXPECT_LE(std::abs(u[exe::kUnitCellX] - v[3].target.first), 1);
    EXPECT_LE(std::abs(u[exe::kUnitCellY] - v[3].target.second), 1);
  }
  EXPECT_EQ(summoned, 1);
  EXPECT_EQ(decoration(saved, mission, v[1].target), std::pair(kFlash, 2));
  EXPECT_EQ(decoration(saved, mission, v[5].target).first, kWreck);
  const auto [bx, by] = v[7].target;
  EXPECT_EQ(decoration(saved, mission, {bx, by}), std::pair(kMark, 4));
  for (std::pair<int, int> c : {std::pair{bx - 1, by}, {bx - 1, by - 1}, {bx - 1, by + 1}, {bx, by - 1}, {bx, by + 1}})
    EXPECT_EQ(decoration(saved, mission, c), std::pair(kMark, 3)) << c.first << "," << c.second;
  for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(decoration(saved, mission, {bx + 1, by + dy}).first, exe::kDecorNone);
}
// Round 2's start counted the flash an impact laid down a turn (the next
// takes it away).
SavedChecks flash_counted_down(std::pair<uint8_t, uint8_t> at) {
  return [at](const std::vector<uint8_t>& saved, const MissionLayout& mission) {
    EXPECT_EQ(decoration(saved, mission, at), std::pair(kFlash, 1));
  };
}
// Round 3's start took the flash away, two turns after it was laid: its
// cell links no decoration and counts nothing.
SavedChecks flash_gone(std::pair<uint8_t, uint8_t> at) {
  return [at](const std::vector<uint8_t>& saved, const MissionLayout& mission) {
    EXPECT_EQ(decoration(saved, mission, at), std::pair(int{exe::kNoLink}, 0));
  };
}
// Mission B's emitters: their models, which never age, in every frame of
// every volley.
const std::vector<std::string> kEmitterModels = {"54/1", "55/1", "57/1"};
// Mission B: a flash and a wreck.
void check_mission_b(const std::vector<uint8_t>& saved, const MissionLayout& mission) {
  const std::vector<Volley> v = volleys_b();
  EXPECT_EQ(decoration(saved, mission, v[8].target), std::pair(kFlash, 2));
  EXPECT_EQ(decoration(saved, mission, v[7].target).first, kWreck);
}

TEST(SyntheticEffects, TheFirstVolleysPlayEachClasssLaunchAndImpactUnderGlide) {
  play_the_volleys(kEngines[0], kVolleysMissionA, volleys_a(), shows_a(), kSpawnersA, {}, kLossModels,
                   check_mission_a);
}
TEST(SyntheticEffects, TheFirstVolleysPlayEachClasssLaunchAndImpactInTheSoftwareEngine) {
  play_the_volleys(kEngines[1], kVolleysMissionA, volleys_a(), shows_a(), kSpawnersA, {}, kLossModels,
                   check_mission_a, flash_gone(volleys_a()[1].target), 3);
}
TEST(SyntheticEffects, TheSecondVolleysPlayEachClasssLaunchAndImpactUnderGlide) {
  play_the_volleys(kEngines[0], kVolleysMissionB, volleys_b(), shows_b(), kSpawnersB, kEmitterModels, {},
                   check_mission_b);
}
TEST(SyntheticEffects, TheSecondVolleysPlayEachClasssLaunchAndImpactInTheSoftwareEngine) {
  play_the_volleys(kEngines[1], kVolleysMissionB, volleys_b(), shows_b(), kSpawnersB, kEmitterModels, {},
                   check_mission_b, flash_counted_down(volleys_b()[8].target));
}

}  // namespace
}  // namespace game::synthetic
