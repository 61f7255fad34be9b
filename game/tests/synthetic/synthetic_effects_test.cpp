// The map's effects played through the whole game: the first mission's
// script plays the scenes, emitters, unit placements and losses, map effects
// and camera moves of its commands at the start of rounds 1 and 2, and the
// howitzer's attack plays its effects between them; checked in guest memory
// while the game runs and in the game saved after them, in both engines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "exe/effects/effects.h"
#include "exe/map/map.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/saves/saved_games.h"
#include "exe/units/units.h"
#include "sys/platform.h"
#include "synthetic_files.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;

std::string n(int32_t v) { return std::to_string(v); }
std::string words(const ScriptWord& w, const std::string& operands) { return std::string(w.keyword) + " " + operands; }

// A statement's trigger: the start of round `round`.
std::vector<std::string> at_round_start(int32_t round) {
  constexpr int kTurnStartEvent = 5;
  return {">" + std::string(kEventEqualsKeyword) + " _A " + n(kTurnStartEvent),
          "&" + std::string(kTurnInRangeKeyword) + " " + n(round) + " " + n(round)};
}

// ---- round 1's start: emitters, scenes at cells, units and the map ----

// The emitters: slot 0 of type 1 over cell (5, 5) (script units of 16 world
// units) bursting three particles with no pause, slot 1 of type 2 by chance,
// slot 2 of a type no emitter has; slot 20 lies past the table and is
// refused.
constexpr int32_t kEmitterX = 1000, kEmitterY = 1000;
// The scenes the script plays at a cell.
constexpr std::pair<int, int> kSceneCell{5, 2};
// The units: a tank of the computer side's placed on (10, 6), a rifleman on
// (11, 10) with the scene over (10, 10), whose terrain becomes 4.
constexpr std::pair<int, int> kPlacedCell{10, 6}, kSceneSixCell{10, 10}, kSceneSixUnitCell{11, 10};
// The losses: the line struck south from (11, 0), which the command tags
// kLossTag and the scene switches to its first value 5, takes the computer
// side's rifleman (11, 3); the crowd's loss the tank (13, 3); the group's
// loss of round 1 clears (14, 10), tagged kGroupTag.
constexpr std::pair<int, int> kTagLossCell{11, 0}, kCrowdLossCell{13, 3}, kGroupCell{14, 10};
constexpr int32_t kLossTag = 17, kGroupTag = 29;
// The decoration removal raises the low cell (1, 6).
constexpr std::pair<int, int> kRaisedCell{1, 6};
// A fourth-kind decoration scattered on (1, 1); an object dropped on (0, 9)
// with tag kDropTag and height 2 script units.
constexpr std::pair<int, int> kScatterCell{1, 1}, kDropCell{0, 9};
constexpr int32_t kDropTag = 21, kDropHeight = 2;
// A second object dropped on (0, 11) with tag kEmergeTag, where a unit with
// no side may emerge (the scene plays at random, 3 times in 16).
constexpr std::pair<int, int> kEmergeCell{0, 11};
constexpr int32_t kEmergeTag = 22;
// The tags spread from (9, 5) and moved from (10, 13) and, with a unit-loss
// scene where it lands, from (13, 13).
constexpr std::pair<int, int> kSpreadCell{9, 5}, kMovedCell{10, 13}, kMovedLossCell{13, 13};
constexpr int32_t kSpreadTag = 25, kMovedTag = 27, kMovedLossTag = 28;
// The second-kind decorations over the block (12..13, 11..12).
constexpr std::pair<int, int> kDecoratedBlock{12, 11};
// An object dropped on (3, 5) with tag kLiftTag, lifted with the rifleman
// placed on it kLiftFrames frames of 800, then the block around it, with a
// second rifleman on (4, 5), carried one cell south (direction 1), and the
// cell raised again by the decoration removal there (the object, a cell
// south by then, too far from it for the removal's scene to find it); the
// emergence at
// kEmergeCell tried kEmergeTries times, each a draw of 3 in 16 (its first
// success empties the tag).
constexpr std::pair<int, int> kLiftCell{3, 5}, kRiderCell{4, 5};
constexpr int32_t kLiftTag = 24, kLiftFrames = 4, kLiftStep = 800, kEmergeTries = 24;
// A second tagged line struck south from (2, 10), toward player 0's
// rifleman (2, 13), tagged with the scene's first value: the scene plays
// every other time, and this time only switches the tag to the second.
constexpr std::pair<int, int> kSkippedLossCell{2, 10}, kSkippedLossUnitCell{2, 13};
// A third struck east (direction 3) along row 2, where no unit stands: the
// flight plays and strikes nothing.
constexpr std::pair<int, int> kEmptyLossCell{0, 2};

std::string cell(std::pair<int, int> at) { return n(at.first) + " " + n(at.second); }

// The first mission with a tower for each of the two sinking losses to take
// down with its units: one on the crowd's cell, one below the group's cell
// (where the group's loss looks for it: 160 along both axes, 4800 down).
const MissionLayout& effects_mission() {
  static const MissionLayout m = [] {
    MissionLayout l = first_mission();
    const auto ground = [&l](std::pair<int, int> c) {
      return l.cells.at(static_cast<size_t>(c.second * l.record.row_length + c.first)).height;
    };
    l.scene_objects.push_back({kTowerResource, kCrowdLossCell.first * exe::kWorldCell,
                               kCrowdLossCell.second * exe::kWorldCell, ground(kCrowdLossCell)});
    l.scene_objects.push_back({kTowerResource, kGroupCell.first * exe::kWorldCell + 160,
                               kGroupCell.second * exe::kWorldCell + 160, ground(kGroupCell) - 4800});
    return l;
  }();
  return m;
}

std::vector<std::string> round_one_statements() {
  std::vector<std::string> s = {"# the effects' road: round 1"};
  const auto add = [&](const std::vector<std::string>& commands) {
    for (const std::string& t : at_round_start(1)) s.push_back(t);
    for (const std::string& c : commands) s.push_back(c);
  };
  add({words(kSaveCameraWord, ""),
       words(kSetEmitterWord, "0 1 " + n(kEmitterX) + " " + n(kEmitterY) + " 0 3 0 2"),
       words(kSetEmitterWord, "1 2 600 600 0 0 4 0"), words(kSetEmitterWord, "2 8 0 0 0 0 0 0"),
       words(kSetEmitterWord, "20 1 0 0 0 0 0 0")});
  const std::string at = cell(kSceneCell);
  add({words(kSequence1Word, at + " 2"), words(kSequence2Word, at), words(kSequence3Word, at),
       words(kSequence4Word, at), words(kCellSoundWord, at), words(kSequence7Word, at + " 0 0"),
       words(kSequence9Word, at)});
  add({words(kTagLossWord, cell(kTagLossCell) + " 0 5 6 " + n(kLossTag)),
       words(kPlaceUnitWord, cell(kPlacedCell) + " 2 1"),
       words(kSequence6Word, cell(kSceneSixCell) + " " + cell(kSceneSixUnitCell) + " 0"),
       words(kCrowdLossWord, cell(kCrowdLossCell) + " 10 0"),
       words({71, kSetTagKeyword}, cell(kGroupCell) + " " + n(kGroupTag)),
       words(kRoundLossWord, n(kGroupTag) + " 10 1")});
  const std::string drop = " 1 1 1 ";
  add({words(kRemoveDecorationWord, cell(kRaisedCell)),
       words(kScatterWord, cell(kScatterCell) + " 0 1 1 2"),
       words(kDropObjectsWord, cell(kDropCell) + drop + n(kDropTag) + " " + n(kDropHeight) + " \"sensed\""),
       words(kDropObjectsWord, cell(kEmergeCell) + drop + n(kEmergeTag) + " " + n(kDropHeight) + " \"sensed\""),
       words(kTagUnitWord, n(kEmergeTag) + " " + n(kEmergeTag) + " 0"),
       words({71, kSetTagKeyword}, cell(kSpreadCell) + " " + n(kSpreadTag)),
       words(kSpreadTagWord, n(kSpreadTag) + " \"sensed\""),
       words({71, kSetTagKeyword}, cell(kMovedCell) + " " + n(kMovedTag)),
       words(kMoveTagsWord, n(kMovedTag) + " " + n(kMovedTag)),
       words({71, kSetTagKeyword}, cell(kMovedLossCell) + " " + n(kMovedLossTag)),
       words(kMoveTagsLossWord, n(kMovedLossTag) + " " + n(kMovedLossTag)),
       words(kDecorateWord, cell(kDecoratedBlock) + " 2 2 5 0"),
       words(kRestoreCameraWord, "")});
  std::vector<std::string> lift_and_ride = {
      words(kDropObjectsWord, cell(kLiftCell) + drop + n(kLiftTag) + " " + n(kDropHeight) + " \"sensed\""),
      words(kPlaceUnitWord, cell(kLiftCell) + " 0 0"), words(kPlaceUnitWord, cell(kRiderCell) + " 0 0"),
      words(kSequence7Word, cell(kLiftCell) + " 0 " + n(kLiftFrames)),
      words(kShiftBlockWord, cell(kLiftCell) + " 1 1"), words(kRemoveDecorationWord, cell(kLiftCell)),
      words(kTagLossWord, cell(kSkippedLossCell) + " 0 5 6 5"), words(kTagLossWord, cell(kEmptyLossCell) + " 3 5 6 9")};
  for (int k = 0; k < kEmergeTries; ++k)
    lift_and_ride.push_back(words(kTagUnitWord, n(kEmergeTag) + " " + n(kEmergeTag) + " 0"));
  add(lift_and_ride);
  return s;
}

// ---- round 2's start: the camera ----

std::vector<std::string> round_two_statements() {
  std::vector<std::string> s = {"# the effects' road: round 2"};
  for (const std::string& t : at_round_start(2)) s.push_back(t);
  for (const std::string& c : {
           words(kCameraToObjectWord, "3 13 3 13 8"), words(kSaveCameraWord, ""), words(kCameraToCellWord, "5 5"),
           words(kCameraToCellAngleWord, "5 5 12"),
           words(kCameraSequenceWord, "200 800 2400 200 800 0 10 0 10 0"),
           words(kFlightEntryWord, "0 0 500 500 0"), words(kFlightEntryWord, "0 1 100 100 4000"),
           words(kFlightEntryWord, "0 1 900 900 4000"), words(kRecomputeVisibilityWord, "0"),
           words(kRestoreCameraWord, "")})
    s.push_back(c);
  return s;
}

// The first mission's script with the effects' road after its own
// statements.
std::vector<uint8_t> effects_script() {
  std::vector<uint8_t> script = first_mission_script();
  std::string road;
  for (const std::vector<std::string>& part : {round_one_statements(), round_two_statements()})
    for (const std::string& t : part) road += t + ";\r\n";
  const std::string end = ":end\r\n";
  script.insert(script.end() - static_cast<std::ptrdiff_t>(end.size()), road.begin(), road.end());
  return script;
}

GameRun run_effects(const recomp::testkit::TempFolder& folder, const std::string& script, const char* command) {
  const EngineCommandLine command_line(command);
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(effects_mission());
  files[std::string("Maps/") + kFirstMissionName + kScriptExtension] = effects_script();
  write_folder(files, folder / "game");
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
  EXPECT_EQ(run.code, 0) << command << run.output;
  EXPECT_EQ(run.output.find("Glide at ") == std::string::npos, *command != 0) << command << run.output;
  return run;
}

int32_t cell_height(const uint8_t* c) {
  return static_cast<int32_t>(c[exe::kCellGroundHeight] | c[exe::kCellGroundHeight + 1] << 8 |
                              c[exe::kCellGroundHeight + 2] << 16 |
                              static_cast<uint32_t>(c[exe::kCellGroundHeight + 3]) << 24);
}
uint16_t cell_unit(const uint8_t* c) {
  return static_cast<uint16_t>(c[exe::kCellOccupantId] | c[exe::kCellOccupantId + 1] << 8);
}

// The edge neighbours of `at` that took a moved or spread tag: the tag, the
// height given and terrain 2.
int tagged_neighbours(const std::vector<uint8_t>& saved, std::pair<int, int> at, int32_t tag, int32_t height) {
  int found = 0;
  for (const auto& [dx, dy] : {std::pair{0, 1}, {0, -1}, {-1, 0}, {1, 0}}) {
    const uint8_t* c = saved_cell(saved, first_mission(), {at.first + dx, at.second + dy});
    if (c && c[exe::kCellMarker] == tag && c[exe::kCellTerrainIndex] == 2 && cell_height(c) == height) ++found;
  }
  return found;
}

constexpr uint32_t kSavedCamera = 0x50c088u;  // the script's saved camera: eye x, y, z, target x, y, z
constexpr int32_t kCellWidth = 3200;

// Round 1's start plays the scenes, emitters, unit placements and losses and
// map effects of the script; the howitzer's attack then plays its effects,
// which live while it plays and are gone when it ends; round 2's start moves
// the camera and fills the camera flight. Checked in guest memory, in the
// routines the run entered and in the game saved in round 1.
// The run in the engine `command` names (as in kEngines); each engine's
// run is a test of its own, so that the two run side by side.
void play_the_effects(const char* command) {
  recomp::testkit::TempFolder folder;
  std::string emitters;
  for (uint32_t k = 0; k < 3 * exe::kEmitterSize / 4; ++k) emitters += peek(exe::kEmitterTable + 4 * k);
  std::string attack = "click:280,300 ";
  for (int f = 0; f < 16; ++f) attack += "scene " + peek(exe::kLiveEffectCount);
  std::string camera;
  for (uint32_t k = 0; k < 6; ++k) camera += peek(kSavedCamera + 4 * k);
  std::string flight;
  for (uint32_t k = 0; k < 9; ++k) flight += peek(exe::kCameraFlightTable + 4 * k);
  for (uint32_t k = 0; k < 3; ++k) flight += peek(exe::kCameraFlightTable + exe::kFlightLookAt + 4 * k);
  const std::string script =
      std::string(kToTheMap) + kToTheBriefing + kToTheGame + "profile " +
      peek(exe::kEffectPoolBlockIndex) + round_step(0) + " " + kEndTurn + expect_step(exe::kScreenState, 3) + " " +
      round_step(1) + " " + emitters +
      peek(exe::kEffectPoolBlockIndex) + kMoveTheTank + attack + "frame frame " + peek(exe::kLiveEffectCount) +
      kQuickSave + to_the_next_round(2) + camera + flight + "hits:400000 quit";
  const GameRun run = run_effects(folder, script, command);

  // The emitters: slots 0 and 1 as the script set them, slot 2 with a type
  // no emitter has (whose steps fail without stopping the effects: the
  // scenes after it still end), slot 20 refused: the word after the table,
  // the pool's block index, kept.
  const std::vector<int32_t> pool = peeked(run.output, exe::kEffectPoolBlockIndex);
  ASSERT_EQ(pool.size(), 2u) << command;
  EXPECT_EQ(pool[1], pool[0]) << command;
  const auto emitter = [&](uint32_t slot, uint32_t field) {
    const uint32_t at = exe::kEmitterTable + exe::kEmitterSize * slot + field;
    const std::vector<int32_t> word = peeked(run.output, at & ~3u);
    return word.empty() ? -1 : static_cast<int32_t>(static_cast<uint32_t>(word.front()) >> 8 * (at & 3u) & 0xff);
  };
  const auto emitter_word = [&](uint32_t slot, uint32_t field) {
    const std::vector<int32_t> word = peeked(run.output, exe::kEmitterTable + exe::kEmitterSize * slot + field);
    return word.empty() ? -1 : word.front();
  };
  EXPECT_EQ(emitter(0, exe::kEmitterType), 1) << command;
  EXPECT_EQ(emitter_word(0, exe::kEmitterX), 16 * kEmitterX) << command;
  EXPECT_EQ(emitter_word(0, exe::kEmitterY), 16 * kEmitterY) << command;
  EXPECT_EQ(emitter(0, exe::kEmitterBurst), 3) << command;
  EXPECT_EQ(emitter_word(0, exe::kEmitterFacing), 2) << command;
  EXPECT_EQ(emitter(1, exe::kEmitterType), 2) << command;
  EXPECT_EQ(emitter(1, exe::kEmitterChance), 4) << command;
  EXPECT_EQ(emitter_word(1, exe::kEmitterSound), -1) << command;
  EXPECT_EQ(emitter(2, exe::kEmitterType), 8) << command;

  // The attack's effects: live in its first frames, gone once it is over.
  const std::vector<int32_t> live = peeked(run.output, exe::kLiveEffectCount);
  ASSERT_EQ(live.size(), 17u) << command;
  EXPECT_GT(live.front(), 0) << command;
  EXPECT_EQ(live.back(), 0) << command;

  // Round 2: the eye went above the tank's old cell (3, 13) at 8 x 1600,
  // looking down at it; the save kept it there (the camera moves toward its
  // goal and stops close to it).
  const std::vector<int32_t> saved_camera = [&] {
    std::vector<int32_t> v;
    for (uint32_t k = 0; k < 6; ++k) {
      const std::vector<int32_t> w = peeked(run.output, kSavedCamera + 4 * k);
      v.push_back(w.empty() ? 0 : w.back());
    }
    return v;
  }();
  const int32_t wanted[6] = {3 * kCellWidth, 13 * kCellWidth, 8 * 1600, 3 * kCellWidth, 13 * kCellWidth, 0};
  for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(saved_camera[k], wanted[k], 200) << command << ", word " << k;
  // The flight's entry 0: two points and the point it looks at, each in
  // script units of 16.
  const int32_t points[] = {2, 0, 100 * 16, 100 * 16, 4000 * 16, 900 * 16, 900 * 16, 4000 * 16};
  for (uint32_t k = 0; k < 8; ++k) {
    if (k == 1) continue;  // the read cursor
    const std::vector<int32_t> w = peeked(run.output, exe::kCameraFlightTable + 4 * k);
    EXPECT_EQ(w.empty() ? -1 : w.front(), points[k]) << command << ", word " << k;
  }
  const std::vector<int32_t> look = peeked(run.output, exe::kCameraFlightTable + exe::kFlightLookAt);
  EXPECT_EQ(look.empty() ? -1 : look.front(), 500 * 16) << command;

  // The scenes and spawners the road reached.
  const std::vector<uint32_t> hits = entered(run.output);
  struct Reached {
    uint32_t address;
    const char* what;
  } reached[] = {
      {exe::PlayAttackEffect.address, "the attack"},
      {exe::SpawnEffect.address, "a spawn"},
      {exe::StepEffectEmitter.address, "an emitter's step"},
      {exe::SpawnEmitterModelKind42.address, "emitter type 1's model"},
      {exe::SpawnEmitterModelKind41.address, "emitter type 2's model"},
      {exe::SpawnEmitterParticleKind10.address, "emitter type 1's particles"},
      {exe::SpawnEmitterParticleKind58.address, "emitter type 2's particles"},
      {exe::PlayScriptSequence1.address, "scene 1"},
      {exe::PlayScriptSequence2.address, "scene 2"},
      {exe::PlayScriptSequence3.address, "scene 3"},
      {exe::PlayScriptSequence4.address, "scene 4"},
      {exe::PlayScriptSequence5.address, "scene 5"},
      {exe::PlayScriptSequence6.address, "scene 6"},
      {exe::PlayScriptSequence7.address, "scene 7"},
      {exe::PlayScriptSequence9.address, "scene 9"},
      {exe::PlayCellObjectSound.address, "the cell's sound"},
      {exe::PlayScriptCameraSequence.address, "the camera sequence"},
      {exe::PlayDecorationRemovalSequence.address, "the decoration removal"},
      {exe::PlayUnitLossSequence1.address, "the unit loss where a moved tag lands"},
      {exe::PlayUnitLossSequence2.address, "the tagged line's loss"},
      {exe::PlayUnitLossSequence5.address, "the crowd's loss"},
      {exe::PlayUnitLossSequence6.address, "the group's loss"},
      {exe::PlayObjectDropSequence.address, "the object drop"},
      {exe::PlayUnitEmergenceSequence.address, "the emergence"},
      {exe::SpawnParticlesKind68AtPoint.address, "the emerged unit's burst"},
      {exe::PlayScriptSequence8.address, "the ride"},
      {exe::SpawnParticleQuadKind10AtPoint.address, "the ride's dust"},
      {exe::PlayEffectFollowSequence.address, "the effect follow"},
      {exe::PlayEffectFollowSequence2.address, "the second effect follow"},
      {exe::PlayActionSequence6.address, "the tag's slide"},
      {exe::SpawnModelsKind0AtCell.address, "scene 5's models"},
      {exe::SpawnModelsKind1AndParticlesKind51InDirection.address, "the line's flight"},
      {exe::SpawnParticlesFromUnit.address, "the attack's launch"},
  };
  for (const Reached& r : reached)
    EXPECT_NE(std::find(hits.begin(), hits.end(), r.address), hits.end()) << command << ": " << r.what;

  // The game saved in round 1.
  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
  const auto at = [&](std::pair<int, int> c) {
    const uint8_t* b = saved_cell(saved, first_mission(), c);
    if (!b) ADD_FAILURE() << command << ": a saved game of " << saved.size() << " bytes";
    static const uint8_t none[exe::kMapCellSize] = {};
    return b ? b : none;
  };
  // The line struck south from (11, 0), whose tag the command set and the
  // scene switched to its first value, took the computer side's rifleman
  // (11, 3); the crowd's loss its tank (13, 3) and cleared the block
  // around it; the group's loss cleared (14, 10); the howitzer destroyed
  // the scout (6, 13).
  EXPECT_EQ(at(kTagLossCell)[exe::kCellMarker], 5) << command;
  // The second line only switched its tag: player 0's rifleman stands.
  EXPECT_EQ(at(kSkippedLossCell)[exe::kCellMarker], 6) << command;
  EXPECT_EQ(cell_unit(at(kSkippedLossUnitCell)), 0) << command;
  // The third, tagged 9, played: its tag switched to the first value.
  EXPECT_EQ(at(kEmptyLossCell)[exe::kCellMarker], 5) << command;
  for (std::pair<int, int> c : {std::pair{11, 3}, std::pair{13, 3}, std::pair{6, 13}})
    EXPECT_EQ(cell_unit(at(c)), 0xffff) << command << ", " << c.first << "," << c.second;
  for (int y = 2; y <= 4; ++y)
    for (int x = 12; x <= 14; ++x) EXPECT_EQ(at({x, y})[exe::kCellTerrainIndex], 4) << command << ", " << x << "," << y;
  EXPECT_EQ(at(kGroupCell)[exe::kCellTerrainIndex], 4) << command;
  // Both losses took their tower down with their units: the saved game holds
  // neither, but the objects the road dropped since.
  std::vector<std::pair<int32_t, int32_t>> objects;
  for (const uint8_t* o : saved_scene_objects(saved, effects_mission()))
    objects.emplace_back(record_word(o, exe::kObjectX), record_word(o, exe::kObjectY));
  EXPECT_FALSE(objects.empty()) << command;
  for (const SceneObjectPlacement& tower : effects_mission().scene_objects)
    EXPECT_EQ(std::count(objects.begin(), objects.end(), std::pair{tower.x, tower.y}), 0)
        << command << ", the tower at " << tower.x << "," << tower.y;
  // The placed tank and the rifleman of scene 6, the computer side's; the
  // scene's first cell terrain 4.
  for (const auto& [c, type] : {std::pair{kPlacedCell, 1}, std::pair{kSceneSixUnitCell, 0}}) {
    const uint16_t id = cell_unit(at(c));
    const uint8_t* u = id == 0xffff ? nullptr : saved_unit_record(saved, first_mission(), id);
    ASSERT_NE(u, nullptr) << command << ", " << c.first << "," << c.second;
    EXPECT_EQ(u[exe::kUnitTypeIndex], type) << command;
    EXPECT_EQ(u[exe::kUnitOwner], exe::kNoOwner) << command;
    EXPECT_EQ(std::make_pair(int{u[exe::kUnitCellX]}, int{u[exe::kUnitCellY]}), c) << command;
  }
  EXPECT_EQ(at(kSceneSixCell)[exe::kCellTerrainIndex], 4) << command;
  // The decoration removal raised its low cell: tag 1, terrain 2, 3200
  // higher.
  EXPECT_EQ(at(kRaisedCell)[exe::kCellMarker], 1) << command;
  EXPECT_EQ(at(kRaisedCell)[exe::kCellTerrainIndex], 2) << command;
  EXPECT_EQ(cell_height(at(kRaisedCell)), first_mission().cells[6 * 16 + 1].height + kCellWidth) << command;
  // The scattered decoration of the fourth kind, of group 2 (or 1, which
  // the decorations' step of a turn turns it into).
  EXPECT_EQ(at(kScatterCell)[exe::kCellOverlayKind], 4) << command;
  EXPECT_THAT(at(kScatterCell)[exe::kCellOverlayVariant], AnyOf(1, 2)) << command;
  // The dropped object's cell: terrain 2, its tag and height.
  EXPECT_EQ(at(kDropCell)[exe::kCellTerrainIndex], 2) << command;
  EXPECT_EQ(at(kDropCell)[exe::kCellMarker], kDropTag) << command;
  EXPECT_EQ(cell_height(at(kDropCell)), 16 * kDropHeight) << command;
  // One of the emergence's tries drew its 3 in 16: the tag and height are
  // gone and a rifleman of no side stands there in the object's place.
  const uint8_t* emerge = at(kEmergeCell);
  EXPECT_EQ(emerge[exe::kCellMarker], 0) << command;
  EXPECT_EQ(cell_height(emerge), 0) << command;
  const auto unit_at = [&](std::pair<int, int> c) {
    const uint16_t id = cell_unit(at(c));
    return id == 0xffff ? nullptr : saved_unit_record(saved, first_mission(), id);
  };
  if (const uint8_t* u = unit_at(kEmergeCell)) {
    EXPECT_EQ(u[exe::kUnitTypeIndex], 0) << command;
    EXPECT_EQ(u[exe::kUnitOwner], exe::kNoOwner) << command;
  } else {
    ADD_FAILURE() << command << ": no unit emerged";
  }
  // The lift raised the dropped object's cell kLiftFrames steps; the ride
  // carried the two riflemen a cell south, and the block's terrain with
  // them: the dropped cell's mark to (3, 6), the row it left cleared; tags
  // and heights stay.
  // Then the decoration removal raised the cell a cell's width more, its
  // tag counted up (even) and its terrain 2.
  EXPECT_EQ(at(kLiftCell)[exe::kCellMarker], kLiftTag + 1) << command;
  EXPECT_EQ(at(kLiftCell)[exe::kCellTerrainIndex], 2) << command;
  EXPECT_EQ(cell_height(at(kLiftCell)), 16 * kDropHeight + kLiftFrames * kLiftStep + kCellWidth) << command;
  const auto south = [](std::pair<int, int> c) { return std::pair{c.first, c.second + 1}; };
  for (std::pair<int, int> c : {kLiftCell, kRiderCell}) {
    EXPECT_EQ(cell_unit(at(c)), 0xffff) << command << ", " << c.first << "," << c.second;
    const uint8_t* u = unit_at(south(c));
    ASSERT_NE(u, nullptr) << command << ", " << c.first << "," << c.second;
    EXPECT_EQ(std::make_pair(int{u[exe::kUnitCellX]}, int{u[exe::kUnitCellY]}), south(c)) << command;
  }
  EXPECT_EQ(at(south(kLiftCell))[exe::kCellTerrainIndex], exe::kTerrainMarked) << command;
  for (int x = kLiftCell.first - 1; x <= kLiftCell.first + 1; ++x) {
    EXPECT_EQ(at({x, kLiftCell.second - 1})[exe::kCellTerrainIndex], exe::kTerrainCleared) << command << ", " << x;
    EXPECT_EQ(at({x, kLiftCell.second - 1})[exe::kCellDecorKind], exe::kDecorNone) << command << ", " << x;
  }
  // The spread tag: one neighbour of its cell took it, at height 1600;
  // the cell kept it.
  EXPECT_EQ(at(kSpreadCell)[exe::kCellMarker], kSpreadTag) << command;
  EXPECT_EQ(tagged_neighbours(saved, kSpreadCell, kSpreadTag, 1600), 1) << command;
  // The moved tags: gone from their cells (terrain 1, height 0), on one
  // neighbour each with the cell's height.
  for (const auto& [c, tag] : {std::pair{kMovedCell, kMovedTag}, std::pair{kMovedLossCell, kMovedLossTag}}) {
    EXPECT_EQ(at(c)[exe::kCellMarker], 0) << command << ", tag " << tag;
    EXPECT_EQ(at(c)[exe::kCellTerrainIndex], 1) << command << ", tag " << tag;
    EXPECT_EQ(cell_height(at(c)), 0) << command << ", tag " << tag;
    EXPECT_EQ(tagged_neighbours(saved, c, tag, first_mission().cells[13 * 16].height), 1) << command << ", tag " << tag;
  }
  // Sixty draws over the block of four cells decorated cells of it with
  // the second kind, and none beside it.
  int decorated = 0;
  for (int y = -1; y <= 2; ++y)
    for (int x = -1; x <= 2; ++x) {
      const uint8_t kind = at({kDecoratedBlock.first + x, kDecoratedBlock.second + y})[exe::kCellDecorKind];
      const bool inside = x >= 0 && x < 2 && y >= 0 && y < 2;
      EXPECT_EQ(kind, inside && kind == 2 ? 2 : 255) << command << ", " << x << "," << y;
      decorated += kind == 2 ? 1 : 0;
    }
  EXPECT_GE(decorated, 2) << command;
}

TEST(SyntheticEffects, TheMissionScriptsEffectsChangeTheMapUnderGlide) { play_the_effects(kEngines[0]); }
TEST(SyntheticEffects, TheMissionScriptsEffectsChangeTheMapInTheSoftwareEngine) { play_the_effects(kEngines[1]); }

}  // namespace
}  // namespace game::synthetic
