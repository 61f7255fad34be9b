// The attacks' own effects played through the whole game: four units of
// attack classes that each launch and strike with effects of their own fire
// in turn, and a crate pushed onto a decoration of the second kind, which
// the mission's script dropped there, sets off the blast at its cell; the
// effects fly, signal their hit and end, and the wounds are checked in the
// game saved after them, in both engines. The first attacker's attack plays
// with the right button held, which hurries a scene on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exe/effects/effects.h"
#include "exe/map/map.h"
#include "exe/actions/actions.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/saves/saved_games.h"
#include "exe/units/units.h"
#include "sys/platform.h"
#include "synthetic_files.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

std::string decimal(int32_t v) { return std::to_string(v); }

// The first mission's script, with a decoration of the second kind dropped
// on the blast's cell at the start of round 1 (the rectangle of that one
// cell: every draw gives it), after the flight and the fall of its scenes.
std::vector<uint8_t> attacks_script() {
  constexpr int kTurnStartEvent = 5;
  const std::string road = "# the attacks' road: round 1;\r\n>" + std::string(kEventEqualsKeyword) + " _A " +
                           decimal(kTurnStartEvent) + ";\r\n&" + kTurnInRangeKeyword + " 1 1;\r\n" + kDecorateWord.keyword +
                           " " + decimal(kBlastCell.first) + " " + decimal(kBlastCell.second) + " 1 1 1 0;\r\n";
  std::vector<uint8_t> script = first_mission_script();
  const std::string end = ":end\r\n";
  script.insert(script.end() - static_cast<std::ptrdiff_t>(end.size()), road.begin(), road.end());
  return script;
}

std::string selected(size_t id) { return expect_step(exe::selection::kSelectedId, static_cast<uint32_t>(id), 0xffff) + " "; }

// In the cell view (right strip, sixth row), which its button brings over
// the chosen unit (choosing another leaves the camera where it is), a
// click takes the unit drawn nearest to it: the chosen unit's cell lies
// under (320, 272), the next cells along x 72 pixels to either side of it,
// the next cell toward row 0 under (320, 345).
constexpr char kCellView[] = "click:613,236 frame frame frame ";
constexpr char kChooseTheFirst[] = "click:320,240 frame frame ";
constexpr char kTheCellBefore[] = "click:248,272 frame frame frame ";
constexpr char kTheCellAfter[] = "click:392,272 frame frame frame ";
constexpr char kTheCellTowardRow0[] = "click:320,345 frame frame frame ";
constexpr char kTheCellBeforeAway[] = "click:248,199 frame frame frame ";  // x - 1, y + 1
// The special order (the order panel's second column, second row) and an
// attack three cells on, each with the live effects listed at every frame
// of its scenes (for the push, its slide and the blast) and once they are
// over, and the live effects counted then.
constexpr char kSpecialOrder[] = "effects click:449,454 frame frame frame frame frame noeffects ";
std::string attack_three_cells_on() { return "effects click:536,272 frame frame noeffects " + peek(exe::kLiveEffectCount); }
// The first attack with the right button held from its second frame on,
// through 24 of its 29 frames, its pictures saved as the button goes down
// and before it comes up, and what each of those frames drew (the frames
// left out since the last one shown, how the frame was drawn).
constexpr int kHeldFrames = 24;
std::string fast_forwarded_attack() {
  std::string s = "effects click:536,272 scene shot:unhurried down:right ";
  for (int f = 0; f < kHeldFrames; ++f)
    s += "scene " + peek(exe::kSequenceFastForwardCount) + peek(exe::kSequenceFrameRedrawMode);
  return s + "shot:hurried up:right frame frame noeffects " + peek(exe::kLiveEffectCount);
}

// The frame number the run's output gives for the picture `name`.
int shown_frame(const std::string& output, const std::string& name) {
  const size_t at = output.find(" saved as " + name + ".png");
  if (at == std::string::npos) return -1;
  const size_t start = output.rfind("frame ", at);
  return start == std::string::npos ? -1 : std::atoi(output.c_str() + start + 6);
}

// The 2 x 2 squares of the screen's pixels (from even coordinates) inside
// the view, below its headline, that are not of one colour.
int mixed_squares(const recomp::png_test::DecodedPng& shot) {
  const uint32_t scale = shot.width / 640;
  if (scale == 0 || shot.pixels.size() < size_t{3} * shot.width * shot.height) {
    ADD_FAILURE() << "no picture to count in";
    return 0;
  }
  const auto pixel = [&](uint32_t x, uint32_t y) {
    const size_t at = 3 * (size_t{y} * scale * shot.width + size_t{x} * scale);
    return std::array<uint8_t, 3>{shot.pixels[at], shot.pixels[at + 1], shot.pixels[at + 2]};
  };
  int mixed = 0;
  for (uint32_t y = 80; y < 370; y += 2)
    for (uint32_t x = 60; x < 580; x += 2)
      if (pixel(x, y) != pixel(x + 1, y) || pixel(x, y) != pixel(x, y + 1) || pixel(x, y) != pixel(x + 1, y + 1))
        ++mixed;
  return mixed;
}

int most(const std::vector<LiveEffects>& frames, const std::string& record) {
  int n = 0;
  for (const LiveEffects& f : frames) n = std::max(n, f.contains(record) ? f.at(record) : 0);
  return n;
}

// The first round: the howitzer's push carries the crate onto the
// decoration, whose blast takes the crate and the rifleman beside it and
// wounds the bunker; then the four attackers fire in turn, each at the
// rifleman three cells on, which loses exactly two hit points. Checked
// while it plays (the live effects), in the routines the run entered (each
// class's launch and impact, the effects' own follow-ups as they fly) and in
// the game saved in the round. The first attacker's attack is hurried on
// by the right button, held through most of its frames.
void play_the_attacks(const char* command) {
  const MissionLayout mission = attack_classes_mission();
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(mission);
  files[std::string("Maps/") + kFirstMissionName + kScriptExtension] = attacks_script();
  write_folder(files, folder / "game");

  std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame + "profile " +
                       round_step(0) + " " + kEndTurn + round_step(1) + " " +
                       expect_step(exe::kScreenState, 3) + " " + kChooseTheFirst + selected(kFirstAttacker) +
                       kCellView + kTheCellAfter + selected(2) + kSpecialOrder + peek(exe::kLiveEffectCount) +
                       kCellView + kTheCellBefore + selected(kAttackerIds[0]);
  for (size_t k = 0; k < 4; ++k) {
    if (k > 0) script += (k < 3 ? kTheCellTowardRow0 : kTheCellBeforeAway) + selected(kAttackerIds[k]) + kCellView;
    script += k == 0 ? fast_forwarded_attack() : attack_three_cells_on();
  }
  script += std::string(kQuickSave) + "hits:400000 quit";

  const EngineCommandLine command_line(command);
  const GameRun run = run_game(folder, script, "--addon");
  ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
  EXPECT_EQ(run.code, 0) << command << run.output;
  EXPECT_EQ(run.output.find("Glide at ") == std::string::npos, *command != 0) << command << run.output;

  // No effect is left once the push's scenes and each attack are over.
  const std::vector<int32_t> live = peeked(run.output, exe::kLiveEffectCount);
  ASSERT_EQ(live.size(), 5u) << command;
  for (int32_t n : live) EXPECT_EQ(n, 0) << command;

  // The effects themselves, listed frame by frame: the push's scenes, then
  // each attack's, each ending with the list once it is over, which is empty.
  const std::vector<std::vector<LiveEffects>> listings = listed_effects(run.output);
  ASSERT_EQ(listings.size(), 5u) << command;
  for (size_t k = 0; k < listings.size(); ++k) {
    ASSERT_GE(listings[k].size(), 2u) << command << ", listing " << k;
    EXPECT_TRUE(listings[k].back().empty()) << command << ", listing " << k;
  }
  // The first attack with the right button held: the software engine draws
  // one frame in eleven, at half size doubled onto the view, and shows only
  // those; Glide draws and shows every frame, without waiting for the
  // display's refresh.
  const bool software = *command != 0;
  const std::vector<int32_t> left_out = peeked(run.output, exe::kSequenceFastForwardCount);
  const std::vector<int32_t> drawn = peeked(run.output, exe::kSequenceFrameRedrawMode);
  ASSERT_EQ(left_out.size(), size_t{kHeldFrames}) << command;
  ASSERT_EQ(drawn.size(), size_t{kHeldFrames}) << command;
  for (int f = 0; f < kHeldFrames; ++f) {
    EXPECT_EQ(drawn[f], software ? 2 : 0) << command << ", frame " << f;
    EXPECT_EQ(left_out[f], software ? (f + 1) % 11 : 0) << command << ", frame " << f;
  }
  EXPECT_EQ(shown_frame(run.output, "hurried") - shown_frame(run.output, "unhurried"), software ? 2 : kHeldFrames)
      << command;
  // The doubled frame's squares are each of one colour; a frame drawn at
  // full size mixes colours along the edges of cells, models and effects.
  EXPECT_GT(mixed_squares(picture(folder, "unhurried")), 500) << command;
  if (software) EXPECT_EQ(mixed_squares(picture(folder, "hurried")), 0) << command;
  else EXPECT_GT(mixed_squares(picture(folder, "hurried")), 500) << command;

  // The blast: its homing models (kind 27), which end as they reach the
  // crate, long before their life of 100 frames would end them, then its
  // impact's smoke (50).
  const std::vector<LiveEffects>& push = listings[0];
  const auto homing = std::find_if(push.begin(), push.end(), [](const LiveEffects& f) { return f.contains("27/0"); });
  ASSERT_NE(homing, push.end()) << command;
  EXPECT_GE(homing->at("27/0"), 20) << command;
  const auto arrived = std::find_if(homing, push.end(), [](const LiveEffects& f) { return !f.contains("27/0"); });
  ASSERT_NE(arrived, push.end()) << command;
  EXPECT_LT(arrived - homing, 20) << command;
  EXPECT_GT(most(std::vector<LiveEffects>(homing, push.end()), "50/2"), 0) << command;
  // Each attack's own: the lobbed shot (22) and the sparks it trails (23,
  // ten a frame); the lance's head (1) and body (12), then its impact's flash
  // (51) and fan of models (34); the sapper's blast (13, 20, 5 and smoke 50)
  // at its own cell and at the target; the rocket (6) and its smoke trail
  // (50, one a frame), then its impact's model and particles (36, 44).
  const std::vector<std::vector<std::string>> own = {{"22/2", "23/2", "50/2"},
                                                     {"1/0", "12/0", "51/2", "34/0"},
                                                     {"13/0", "20/0", "5/0", "50/2"},
                                                     {"6/0", "50/2"}};
  for (size_t k = 0; k < 4; ++k)
    for (const std::string& record : own[k])
      EXPECT_GT(most(listings[k + 1], record), 0) << command << ", attacker " << k << ": " << record;
  EXPECT_GE(most(listings[1], "23/2"), 20) << command;

  // Each class's launch and impact, the scenes' models, and what the
  // effects start themselves as they fly: the lobbed shot's sparks, the
  // rocket's smoke, the homing models' steering toward the crate.
  const std::vector<uint32_t> hits = entered(run.output);
  struct Reached {
    uint32_t address;
    const char* what;
  } reached[] = {
      {exe::ScriptCellEffectC.address, "the decoration's command"},
      {exe::SpawnModelsKind52AtPoint.address, "the model flown in"},
      {exe::SpawnModelKind25AtCell.address, "the model dropped on the cell"},
      {exe::ResolveAttack2.address, "the blast at the cell"},
      {exe::SpawnModelTowardCell.address, "the blast's homing models"},
      {exe::SpawnParticleRowKind50AtCell.address, "the smoke of the blast and of the lobbed shot"},
      {exe::SpawnParticlesKind22TowardCell.address, "the lobbed shot"},
      {exe::SpawnParticlesKind23AtPoint.address, "its sparks in flight"},
      {exe::SpawnModelsKind12And1TowardCell.address, "the lance"},
      {exe::SpawnParticleAndModelKind51And34AtPoint.address, "the lance's flash"},
      {exe::SpawnEffectKind13AtCell.address, "the blast at the sapper's cell"},
      {exe::SpawnModelsKind20AtCell.address, "its debris and the target's"},
      {exe::SpawnModelsKind6FromUnit.address, "the rocket"},
      {exe::SpawnModelAndParticlesKind36And44AtCell.address, "the rocket's impact"},
  };
  for (const Reached& r : reached)
    EXPECT_NE(std::find(hits.begin(), hits.end(), r.address), hits.end()) << command << ": " << r.what;

  // The game saved in round 1.
  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
  const std::vector<SavedUnit> units = saved_units(saved, mission);
  ASSERT_EQ(units.size(), mission.units.size()) << command;
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(units[kTargetIds[k]].hit_points, 10 - 2) << command << ", target " << k;
    EXPECT_TRUE(units[kAttackerIds[k]].in_use) << command << ", attacker " << k;
    EXPECT_EQ(units[kAttackerIds[k]].hit_points, 12) << command << ", attacker " << k;
  }
  // The blast: the crate and the rifleman beside it destroyed (no roll of
  // its damage is below their hit points) and gone from their cells, the
  // bunker wounded but standing, the decoration gone.
  EXPECT_FALSE(units[kBlastCrate].in_use) << command;
  EXPECT_FALSE(units[kBlastRifleman].in_use) << command;
  EXPECT_TRUE(units[kBunker].in_use) << command;
  EXPECT_LT(units[kBunker].hit_points, kBunkerHitPoints) << command;
  EXPECT_GT(units[kBunker].hit_points, kBunkerHitPoints - 120) << command;
  for (std::pair<int, int> c : {std::pair<int, int>(kBlastCell), std::pair<int, int>(kBlastRiflemanCell)}) {
    const uint8_t* cell = saved_cell(saved, mission, c);
    ASSERT_NE(cell, nullptr) << command;
    EXPECT_EQ(cell[exe::kCellOccupantId] | cell[exe::kCellOccupantId + 1] << 8, exe::kNoUnitId)
        << command << ", " << c.first << "," << c.second;
  }
  const uint8_t* blast = saved_cell(saved, mission, kBlastCell);
  ASSERT_NE(blast, nullptr) << command;
  EXPECT_EQ(blast[exe::kCellDecorKind], exe::kDecorNone) << command;
}

TEST(SyntheticEffects, TheAttackClassesAndTheBlastAtACellPlayTheirEffectsUnderGlide) {
  play_the_attacks(kEngines[0]);
}
TEST(SyntheticEffects, TheAttackClassesAndTheBlastAtACellPlayTheirEffectsInTheSoftwareEngine) {
  play_the_attacks(kEngines[1]);
}

}  // namespace
}  // namespace game::synthetic
