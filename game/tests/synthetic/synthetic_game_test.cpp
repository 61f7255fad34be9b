// The whole program run on the synthetic game: started as a program of its
// own on a folder made here, driven by a test script, its output read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sys/platform.h"
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include "exe/between_missions/prep_screen.h"
#include "exe/common/image_data.h"
#include "exe/display/display.h"
#include "exe/display/options.h"
#include "exe/display/text_windows.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/saves/display_preview.h"
#include "exe/screens/screens.h"
#include "exe/map/map.h"
#include "exe/units/units.h"
#include "exe/saves/saved_games.h"
#include "exe/shell/random.h"
#include "exe/turns/turns.h"
#include "synthetic_display.h"
#include "synthetic_files.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"
#include "synthetic_run.h"
#include "png_decode.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The start-up and the first screen: every module loaded and bound, every
// image-data entry in place, the start-up files read, the sound, network and
// engine libraries started, the Glide screen open, the object library and
// the scene tables started (the preload's data files read), and the network
// session screen's intro drawn: its second picture (the first shows while
// the intro waits), whose rows the synthetic file colours band by band. The
// copy is a fresh one, without the options file: the start writes one with
// the default options, which the start page's difficulty control steps
// round.
TEST(SyntheticGame, StartsUpToTheSessionScreensIntro) {
  const ProgramScale scale;  // a DirectDraw screen while Glide's scale is the program's own
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  ASSERT_EQ(files.erase(kOptionsFilePath), 1u);
  write_folder(files, folder / "game");
  std::filesystem::create_directory(folder / "game/Save");  // the copy's empty folder of saved games
  // On the start page, outside a mission, a right press on the options
  // strip's difficulty steps it back, round its three values to where it
  // was (each press a few pixels from the last: two quick presses on one
  // spot are a double click).
  std::string difficulty;
  for (const auto& [x, level] : {std::pair{262, 1}, {268, 2}, {274, 0}})
    difficulty += "down:right," + std::to_string(x) + ",460 frame up:right frame " +
                  expect_step(exe::option_word(exe::kOptionDifficulty), static_cast<uint32_t>(level)) + " ";
  const GameRun run = run_game(folder, "shot:intro click:320,430 frame " + difficulty + "quit");
  EXPECT_THAT(run.output, HasSubstr("7 modules loaded"));
  // The program's own image-data step finds every entry in the code; of
  // the gaps, those the scene module's statics give are served.
  unsigned found = 0, total = 0, not_found = 1, gaps = 0;
  const size_t at = run.output.find("image data: ");
  ASSERT_NE(at, std::string::npos) << run.output;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "image data: %u of %u entries found, %u not found, %u gaps", &found,
                        &total, &not_found, &gaps),
            4)
      << run.output;
  EXPECT_EQ(total, exe::image_entries().size());
  EXPECT_EQ(found, total);
  EXPECT_EQ(not_found, 0u);
  EXPECT_EQ(gaps, exe::image_gaps().size() - 3);
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("image data not found")));
  // Both engines' starts are served, each with the initializer table its
  // start-up code runs; the Glide engine's runs when the game binds it.
  for (const char* engine : {"kosvelt.dll's start at ", "kovra.dll's start at "}) {
    const size_t line = run.output.find(engine);
    ASSERT_NE(line, std::string::npos) << engine << run.output;
    EXPECT_THAT(run.output.substr(line, run.output.find('\n', line) - line), HasSubstr(": initializer table 0x"));
  }
  EXPECT_THAT(run.output, HasSubstr("Glide at "));
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;

  // The intro's second picture starts at colour 80.
  expect_bands(picture(folder, "intro"), 80, 40, "intro");

  // The options file the start wrote: the default words, then the player's
  // name.
  const std::vector<uint8_t> options = file_bytes(folder / (std::string("game/") + kOptionsFilePath));
  ASSERT_EQ(options.size(), exe::kOptionsRecordSize);
  const int32_t defaults[exe::kOptionWordCount] = {1, 25000, 0, -512, -512, -512, 0, 1, 2, 2, 3};
  for (int32_t k = 0; k < exe::kOptionWordCount; ++k)
    EXPECT_EQ(record_word(options.data() + 4 * k, 0), defaults[k]) << "word " << k;
}

// A new campaign from the start page: the intro's button leads to the
// start page, whose first choice sets up a one-player campaign and goes to
// the turn screen, which loads the campaign's first mission (whose start
// event the script marks) and, one player playing one side, passes itself
// on in the deployment round to the between-mission screen, opened on the
// campaign map's page for the mission's entry in the choice list, whose
// music plays.
TEST(SyntheticGame, StartsACampaignThroughTheTurnScreenOnTheMap) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string script =
      std::string(kToTheMap) + expect_step(exe::kScreenState, 2) + " " + expect_step(exe::kPreviousScreenState, 6) +
      " " + expect_step(exe::kGameMode, 1, 0xff) + " " + expect_step(exe::mission_value(kStartValueIndex), kStartValue) +
      " " + expect_step(exe::kPrepPage, exe::kPrepMapPage) + " " + expect_step(exe::kPrepMissionOption, 1) +
      " audio frame frame audio quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  // The between-mission screen's music plays: the mixer's music level over
  // its last frames (the report after the first "audio" step).
  const size_t last = run.output.rfind("music peak ");
  ASSERT_NE(last, std::string::npos) << run.output;
  EXPECT_GT(std::strtod(run.output.c_str() + last + 11, nullptr), 0.05) << run.output;
  // The start page's picture starts at colour 112, the between-mission
  // screen's background at 176 (left of the map's view).
  expect_bands(picture(folder, "start"), 112, 40, "start page");
  expect_bands(picture(folder, "prep"), 176, 20, "between-mission screen");
}

// From the map to the mission: the chosen site's mission loaded by name,
// its briefing, and its start, which leaves for the in-game screen with the
// mission loaded; the in-game screen draws its background around the view.
TEST(SyntheticGame, StartsTheCampaignsFirstMissionFromTheMap) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string script = std::string(kToTheMap) + kToTheBriefing +
                             expect_step(exe::kPrepPage, exe::kPrepBriefingPage) + " " +
                             expect_step(exe::kMissionFileName, 0x3143, 0xffffff) + " " + kToTheGame +
                             expect_step(exe::kScreenState, 3) + " " + expect_step(exe::kPreviousScreenState, 2) +
                             " quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  // Left of the 3D view, between the panel's buttons.
  const recomp::png_test::DecodedPng shot = picture(folder, "game");
  EXPECT_EQ(shot.width, 640u) << "a test run plays Glide's screen at scale 1";
  expect_bands(shot, 40, 50, "in-game screen", {8u, 200u}, true);
}

// A run repeats itself: the in-game screen seeds the game's generator with
// the tick count as it opens, and two runs of one script reach it at the
// same tick, with the same seed; a run whose clock starts a second later
// reaches it a second later. The clock's line says where it started.
TEST(SyntheticGame, TheInGameScreensSeedFollowsTheRunsClock) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string road = std::string(kToTheMap) + kToTheBriefing + kToTheGame;
  char peeks[64];
  std::snprintf(peeks, sizeof peeks, "peek:%x peek:%x quit", exe::kGameRandomState, exe::kGameRandomState + 4);
  const auto seed = [&](const std::string& clock) {
    const GameRun run = run_game(folder, clock + road + peeks, "--addon");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("clock: the tick count starts at " +
                                      std::to_string(clock.empty() ? kRunClockTick : kRunClockTick + 1000) + " ms"));
    uint32_t words[2] = {};
    for (uint32_t i = 0; i < 2; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "peek %x = 0x", exe::kGameRandomState + 4 * i);
      const size_t at = run.output.find(line);
      EXPECT_NE(at, std::string::npos) << run.output;
      if (at != std::string::npos) words[i] = static_cast<uint32_t>(std::strtoul(run.output.c_str() + at + std::strlen(line), nullptr, 16));
    }
    return std::bit_cast<double>(uint64_t{words[1]} << 32 | words[0]);
  };
  const double first = seed(""), second = seed(""), later = seed(clock_step(kRunClockTick + 1000));
  EXPECT_GT(first, kRunClockTick);
  EXPECT_EQ(first, std::floor(first));
  EXPECT_EQ(second, first);
  EXPECT_EQ(later, first + 1000);
}

// Player 0's units after the first round's turn: the tank (unit 1) where
// the move order took it, the scout (unit 5) destroyed by the howitzer's
// attack (the artillery never misses and its least damage is more than the
// scout's hit points), the others where the mission put them.
constexpr size_t kPlayerTank = 1, kComputerRifleman = 3, kComputerTank = 4, kPlayerScout = 5;
void expect_the_first_rounds_moves(const std::vector<SavedUnit>& units, const MissionLayout& mission,
                                   const char* what) {
  ASSERT_EQ(units.size(), mission.units.size()) << what;
  for (size_t id = 0; id <= kPlayerScout; ++id) {
    if (id == kComputerRifleman || id == kComputerTank) continue;
    const std::pair<int, int> placed{mission.units[id].x, mission.units[id].y};
    const std::pair<int, int> moved{5, 10};
    EXPECT_EQ(units[id].at, id == kPlayerTank ? moved : placed) << what << ", unit " << id;
    EXPECT_EQ(units[id].in_use, id != kPlayerScout) << what << ", unit " << id;
  }
}

// The mission played: the first round's turn, then its end: the computer
// side plays its turn (the rifleman holds its ground, the tank advances as
// far as its points take it toward player 0's units), the second round
// begins (its script event runs) and its turn ends too; the computer side
// plays again (its tank destroys one of player 0's units: the armour never
// misses and its least damage is more than their hit points), the third
// round begins, the script gives player 0 its result there and the mission
// ends on the result screen, whose summary is the won mission's. From there back to the session screen's menu, to the closing
// page and out of the game, which ends with its own result.
TEST(SyntheticGame, PlaysTheMissionToItsEndAndQuits) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string script =
      to_the_first_rounds_attack() + to_the_next_round(2) +
      expect_step(exe::mission_value(kSecondRoundValueIndex), kSecondRoundValue) + " " + kEndTurn +
      round_step(kLastRound) + " " + expect_step(exe::mission_value(0), kPlayerResult) + " " +
      expect_step(exe::kScreenState, 4) + " " +
      // One unit of player 0's lost in the mission, to the computer side.
      expect_step(exe::player_stats_record(0) + exe::kStatsLossesMission, 1) + " " +
      expect_step(exe::player_stats_record(0) + exe::kStatsLostToEnemyMission, 1) + " " +
      // Won: player 0's status, and the summary's window of the next
      // mission open, the one of playing it again closed.
      expect_step(exe::player_stats_record(0) + exe::kStatsStatus, exe::kStatusOneGoal) + " " +
      expect_step(exe::text_window(1) + exe::kWindowOpen, 1) + " " +
      expect_step(exe::text_window(2) + exe::kWindowOpen, 0) + " shot:result " + kResultSecondPage +
      kResultLeave + expect_step(exe::kScreenState, 1) + " " + kClosingPage + "shot:closing " + kQuit + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  // The game ends by itself, before the script's last step.
  EXPECT_THAT(run.output, Not(HasSubstr("the script ended the run"))) << run.output;
  EXPECT_THAT(run.output, HasSubstr("the game exited with code 1")) << run.output;
  EXPECT_EQ(run.code, 1) << run.output;

  // The game the in-game screen saved on entering the second round (slot
  // 33): player 0's moves of the first round, and the computer side's turn:
  // the rifleman on its cell, the tank three cells west and two south of
  // its own, neither with points left.
  const MissionLayout mission = first_mission();
  const std::vector<SavedUnit> units = saved_units(file_bytes(folder / "game/Save/Addn33.sav"), mission);
  expect_the_first_rounds_moves(units, mission, "the second round");
  ASSERT_EQ(units.size(), mission.units.size());
  const std::pair<int, int> held{mission.units[kComputerRifleman].x, mission.units[kComputerRifleman].y};
  const std::pair<int, int> advanced{mission.units[kComputerTank].x - 3, mission.units[kComputerTank].y + 2};
  EXPECT_EQ(units[kComputerRifleman].at, held);
  EXPECT_EQ(units[kComputerTank].at, advanced);
  for (size_t id : {kComputerRifleman, kComputerTank}) {
    EXPECT_TRUE(units[id].in_use) << "unit " << id;
    EXPECT_EQ(units[id].points, 0) << "unit " << id;
  }
  // The first round's picture: the in-game background around the view;
  // the result screen's (left of its summary) and the closing page's.
  expect_bands(picture(folder, "round1"), 40, 50, "in-game screen, round 1", {8u, 200u}, true);
  expect_bands(picture(folder, "result"), 200, 20, "result screen", {8u, 200u});
  expect_bands(picture(folder, "closing"), 24, 20, "closing page", {200u, 440u});
}

// Script steps that spoil the `size` bytes from `address` on, a dword at a
// time, with mixed bits no block of a saved game holds.
std::string spoil_steps(uint32_t address, uint32_t size) {
  std::string steps;
  char step[48];
  for (uint32_t at = 0; at + 4 <= size; at += 4) {
    std::snprintf(step, sizeof step, "poke:%x,%x ", address + at, 0xa55ac33cu ^ (at * 0x01030507u));
    steps += step;
  }
  return steps;
}

// The same for the rosters' part of a saved game: the first entries and the
// last ones it holds of each roster, whole (every field of a record, and the
// ends of the part); spoiling it all would make the script longer than a
// Windows program's environment takes.
std::string spoil_roster_steps() {
  std::string steps;
  for (const auto& [roster, entry] : {std::pair{0, 0}, {0, 1}, {0, 2}, {0, 29}, {0, 30}, {1, 0}, {1, 1}, {1, 27}, {1, 28}})
    steps += spoil_steps(exe::roster_entry(roster, entry), exe::kUnitRecordSize);
  return steps;
}

// The base game's campaign (which starts with a roster of three units): a
// quick save after the first round's moves, then the round's end: the
// computer side moves, the round counter goes on, the script sets a mission
// value. The blocks a one-player mission's turn leaves as they were, the
// turn screen's, the rosters' and the goal block, are spoiled just before
// the quick load. The game the in-game screen saves once it is loaded (slot
// 33) holds the quick save's bytes (slot 32) but for the previous screen
// state, which names the turn screen in the first and the in-game screen
// left for the load in the second: the load put back every block.
TEST(SyntheticGame, AQuickLoadPutsBackWhatChangedSinceTheQuickSave) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string script =
      to_the_first_rounds_attack(true) + kQuickSave + to_the_next_round(2) +
      expect_step(exe::mission_value(kSecondRoundValueIndex), kSecondRoundValue) + " " +
      spoil_steps(exe::kTurnScreenState, exe::kTurnScreenStateSize) +
      spoil_roster_steps() +
      spoil_steps(exe::kPlayerGoalBlock, exe::kPlayerGoalBlockSize) + kQuickLoad +
      expect_step(exe::kScreenState, 3) + " " + expect_step(exe::kPreviousScreenState, 3) + " " + round_step(1) +
      " " + expect_step(exe::mission_value(kSecondRoundValueIndex), 0) + " quit";
  const GameRun run = run_game(folder, script);
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;

  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Game32.sav");
  const std::vector<uint8_t> loaded = file_bytes(folder / "game/Save/Game33.sav");
  ASSERT_GT(saved.size(), 100000u);
  ASSERT_EQ(saved.size(), loaded.size());
  std::vector<size_t> differing;
  for (size_t i = 0; i < saved.size(); ++i)
    if (saved[i] != loaded[i]) differing.push_back(i);
  ASSERT_EQ(differing.size(), 1u);
  EXPECT_EQ(saved[differing[0]], 6);
  EXPECT_EQ(loaded[differing[0]], 3);
  // What the quick save holds: the first round; the starting roster's
  // three units; the first round's moves with the computer side's units
  // where the mission put them.
  EXPECT_EQ(saved[exe::kSavePlayerBlockAt + exe::player_block::kTurnCounter], 1);
  constexpr size_t kRosterAt = exe::kSavePlayerBlockAt + exe::kPlayerBlockSize + exe::kTurnScreenStateSize;
  for (size_t entry = 0; entry < 4; ++entry)
    EXPECT_EQ(saved[kRosterAt + exe::kUnitRecordSize * entry + exe::kUnitInUse] != 0, entry < 3) << "entry " << entry;
  const MissionLayout mission = first_mission();
  const std::vector<SavedUnit> units = saved_units(saved, mission);
  expect_the_first_rounds_moves(units, mission, "the quick save");
  ASSERT_EQ(units.size(), mission.units.size());
  for (size_t id : {kComputerRifleman, kComputerTank})
    EXPECT_EQ(units[id].at, (std::pair<int, int>{mission.units[id].x, mission.units[id].y})) << "unit " << id;
}

// The campaign map's hovered cell follows the mouse: over two lit cells of
// the view (regions 10 and 1, left and right of region 51's by the camera's
// target) the map page takes two different cells.
TEST(SyntheticGame, TheMapsHoveredCellFollowsTheMouse) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  char peek[32];
  std::snprintf(peek, sizeof peek, "peek:%x", exe::kPrepHoverCell);
  const std::string script = std::string(kToTheMap) + "move:100,100 frame " + peek +
                             " move:500,300 frame " + peek + " quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  std::vector<uint32_t> hovered;
  std::snprintf(peek, sizeof peek, "peek %x = ", exe::kPrepHoverCell);
  for (size_t at = run.output.find(peek); at != std::string::npos; at = run.output.find(peek, at + 1))
    hovered.push_back(static_cast<uint32_t>(std::strtoul(run.output.c_str() + at + std::strlen(peek), nullptr, 16)));
  ASSERT_EQ(hovered.size(), 2u) << run.output;
  EXPECT_NE(hovered[0], 0u);
  EXPECT_NE(hovered[1], 0u);
  EXPECT_NE(hovered[0], hovered[1]);
}

// The 8-bit channels of a 5-6-5 colour.
std::array<double, 3> rgb_of(uint16_t c) {
  return {(c >> 11 & 31) * 255.0 / 31, (c >> 5 & 63) * 255.0 / 63, (c & 31) * 255.0 / 31};
}
// Whether the pixel is the colour, within 8 a channel; whether it is one
// of the dark marks the game draws over the in-game view.
bool near_colour(const uint8_t* pixel, uint16_t c) {
  const std::array<double, 3> want = rgb_of(c);
  for (int i = 0; i < 3; ++i)
    if (std::fabs(pixel[i] - want[i]) > 8) return false;
  return true;
}
bool is_mark(const uint8_t* pixel) { return pixel[0] < 32 && pixel[1] < 32 && pixel[2] < 32; }

// The sampled pixels (every 2 pixels of 640 x 480 coordinates) of the
// in-game view that show none of the scene's colours: the landscape's, the
// models' and the dark marks the game draws over the view (within 8 a
// channel), or a texture's, where a filter may mix its two (within 24). A
// part of the view that no polygon covers keeps what earlier frames left
// there: the in-game background, or what an earlier camera saw.
std::vector<std::pair<uint32_t, uint32_t>> foreign_pixels(const recomp::png_test::DecodedPng& shot) {
  // The colours from a to b, and how near to them.
  struct Mix {
    std::array<double, 3> a, b;
    double within;
  };
  std::vector<Mix> known;
  for (uint16_t c : {kGroundColour, kGroundColourB}) known.push_back({rgb_of(c), rgb_of(c), 8});
  for (const ModelName& m : model_names()) known.push_back({rgb_of(m.colour), rgb_of(m.colour), 8});
  for (const ModelTexture& t : model_textures()) known.push_back({rgb_of(t.colours[0]), rgb_of(t.colours[1]), 24});
  const uint32_t scale = shot.width / 640;
  std::vector<std::pair<uint32_t, uint32_t>> foreign;
  for (uint32_t y = 34; y < 374; y += 2) {
    for (uint32_t x = 60; x < 580; x += 2) {
      const uint8_t* pixel = &shot.pixels[3 * (y * scale * shot.width + x * scale)];
      bool near = is_mark(pixel);
      for (const Mix& m : known) {
        double along = 0, length = 0;
        for (int c = 0; c < 3; ++c) {
          along += (pixel[c] - m.a[c]) * (m.b[c] - m.a[c]);
          length += (m.b[c] - m.a[c]) * (m.b[c] - m.a[c]);
        }
        const double t = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0;
        double off = 0;
        for (int c = 0; c < 3; ++c) off = std::max(off, std::fabs(pixel[c] - (m.a[c] + t * (m.b[c] - m.a[c]))));
        near = near || off <= m.within;
      }
      if (!near) foreign.emplace_back(x, y);
    }
  }
  return foreign;
}

void expect_only_scene_colours(const recomp::png_test::DecodedPng& shot, const char* what) {
  ASSERT_GE(shot.width / 640, 1u) << what;
  const auto foreign = foreign_pixels(shot);
  EXPECT_TRUE(foreign.empty()) << what << ": " << foreign.size() << " pixels of the view show none of the scene's colours, "
                               << "the first at " << foreign[0].first << ", " << foreign[0].second;
}

// Checks the in-game view's picture (below).
void expect_cells_and_units(const recomp::png_test::DecodedPng& shot);

// The cell view seen through the engine's camera: for each sampled pixel of
// the view, the landscape's cell that its ray meets first (the cells of the
// map and its margin, flat squares at their heights), and the colour that
// cell has; each pixel that does not show a model, a texture or a mark must
// show it. Pixels within 3 of a cell's edge (where risers stand) are left
// out. A part of the view that no polygon covers keeps what the frames of
// the camera's approach drew there: cells of other places.
void expect_the_landscape_where_the_camera_looks(const recomp::png_test::DecodedPng& shot, const std::string& output,
                                                 const EngineCamera& camera) {
  const std::optional<CameraView> view = camera.read(output);
  ASSERT_TRUE(view) << "the camera's words not peeked";
  const double* eye = view->eye;
  const double* m = view->m;
  std::vector<GroundCell> map;
  for (const MapCellFields& c : first_mission().cells) map.push_back({c.x, c.y, c.height});
  std::map<std::pair<int32_t, int32_t>, int32_t> heights;
  std::set<int32_t> levels;
  for (const GroundCell& c : landscape_cells(map)) heights[{c.x, c.y}] = c.height, levels.insert(c.height);
  // The cell a pixel (640 x 480 coordinates, the view at 60, 34, 520 x 340
  // wide, its projection distance 520) sees; none: (-1000, -1000).
  auto cell_at = [&](double px, double py) {
    const double v[3] = {(px + 0.5 - 60 - 260) / kGameProjectionDistance, 1,
                         (170 - (py + 0.5 - 34)) / kGameProjectionDistance};
    double d[3];
    for (int r = 0; r < 3; ++r) d[r] = v[0] * m[3 * r] + v[1] * m[3 * r + 1] + v[2] * m[3 * r + 2];
    std::pair<int32_t, int32_t> seen{-1000, -1000};
    double nearest = 1e30;
    for (int32_t h : levels) {
      const double t = (h - eye[2]) / d[2];
      if (!(t > 0) || t >= nearest) continue;
      const std::pair<int32_t, int32_t> cell{static_cast<int32_t>(std::lround((eye[0] + t * d[0]) / kCellSize)),
                                             static_cast<int32_t>(std::lround((eye[1] + t * d[1]) / kCellSize))};
      const auto at = heights.find(cell);
      if (at != heights.end() && at->second == h) seen = cell, nearest = t;
    }
    return seen;
  };
  std::vector<uint16_t> others;
  for (const ModelName& n : model_names())
    if (n.colour != kGroundColour) others.push_back(n.colour);
  for (const ModelTexture& t : model_textures()) others.insert(others.end(), std::begin(t.colours), std::end(t.colours));
  const uint32_t scale = shot.width / 640;
  int checked = 0, wrong = 0;
  std::pair<uint32_t, uint32_t> first_wrong;
  for (uint32_t y = 34 + 3; y < 374 - 3; y += 2) {
    for (uint32_t x = 60 + 3; x < 580 - 3; x += 2) {
      const auto cell = cell_at(x, y);
      if (cell != cell_at(x - 3, y) || cell != cell_at(x + 3, y) || cell != cell_at(x, y - 3) || cell != cell_at(x, y + 3))
        continue;
      const uint8_t* pixel = &shot.pixels[3 * (y * scale * shot.width + x * scale)];
      if (is_mark(pixel) || std::any_of(others.begin(), others.end(), [&](uint16_t c) { return near_colour(pixel, c); }))
        continue;  // a model, or the game's marks
      ++checked;
      if (cell.first != -1000 && near_colour(pixel, landscape_colour(cell.first, cell.second))) continue;
      if (wrong++ == 0) first_wrong = {x, y};
    }
  }
  EXPECT_GT(checked, 30000);
  // A few pixels where Glide's filter mixes a texture's colours.
  EXPECT_LT(wrong, checked / 200) << wrong << " of " << checked << " pixels do not show the cell the camera looks at there, "
                                  << "the first at " << first_wrong.first << ", " << first_wrong.second;
}

// The campaign's first mission on the in-game screen: its 3D view (60, 34,
// 520 x 340 of the 640 x 480 screen) looks down on player 0's deployment
// zone. The map's landscape covers most of it, its cells green and lighter
// green by turns, and player 0's three units stand on it in their models'
// colours (the rifleman red, the tank blue, the howitzer yellow); none of
// those colours shows on the panels around the view.
TEST(SyntheticGame, TheInGameViewShowsTheMapsCellsAndTheUnits) {
  const ProgramScale scale;  // Glide's processor rasteriser at 1920 x 1440
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame +
                             expect_step(exe::kScreenState, 3) + " " + kGlideCamera.peeks() + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  const recomp::png_test::DecodedPng shot = picture(folder, "game");
  EXPECT_EQ(shot.width, 640 * recomp::kDefaultScale) << "the run plays at the program's own scale";
  expect_cells_and_units(shot);
  expect_the_landscape_where_the_camera_looks(shot, run.output, kGlideCamera);
}

// The in-game view's picture, in whichever engine drew it: the ground over
// most of the view and the three units in their textures' colours (the
// tank's near detail level, hull and turret), none of those colours
// outside it.
void expect_cells_and_units(const recomp::png_test::DecodedPng& shot) {
  ASSERT_EQ(shot.width * 3, shot.height * 4);
  ASSERT_GE(shot.width / 640, 1u);

  const Area view = {60, 34, 580, 374};
  const auto [green, samples] = count_colour(shot, view, kGroundColour);
  const int lighter = count_colour(shot, view, kGroundColourB).first;
  EXPECT_GT(green, samples / 5) << "green cells";
  EXPECT_GT(lighter, samples / 5) << "lighter green cells";
  EXPECT_GT(green + lighter, samples * 3 / 5) << "the ground over most of the view";
  for (const ModelTexture& t : model_textures()) {
    for (uint16_t colour : t.colours) {
      EXPECT_GT(count_colour(shot, view, colour, 2).first, 10) << t.name << " texture's colour " << colour;
      // The panels left, right and below the view.
      for (const Area panel : {Area{0, 0, 56, 480}, Area{584, 0, 640, 480}, Area{0, 380, 640, 480}})
        EXPECT_EQ(count_colour(shot, panel, colour, 2).first, 0) << t.name << " texture's colour outside the view";
    }
  }
  // The models' flat colours are not drawn: their faces are textured.
  for (const ModelName& m : model_names()) {
    if (m.colour != kGroundColour) {
      EXPECT_EQ(count_colour(shot, view, m.colour, 2).first, 0) << m.name;
    }
  }
  expect_only_scene_colours(shot, "the cell view");
}

// Where a unit of the mission stands on the screen: the projection of the
// box around its model (its `half` width to each side of the cell's
// middle, `height` up from the ground), with a pixel of slack, clipped to
// the in-game view; nothing when the box lies behind the eye or its part in
// the view is too thin to count colours in.
std::optional<Area> unit_area(const CameraView& camera, const MissionLayout& mission, size_t unit, double half,
                              double height) {
  const UnitPlacement& u = mission.units.at(unit);
  const auto cell = std::find_if(mission.cells.begin(), mission.cells.end(),
                                 [&](const MapCellFields& c) { return c.x == u.x && c.y == u.y; });
  if (cell == mission.cells.end()) return std::nullopt;
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (int corner = 0; corner < 8; ++corner) {
    const auto at = camera.project(u.x * kCellSize + (corner & 1 ? half : -half),
                                   u.y * kCellSize + (corner & 2 ? half : -half), cell->height + (corner & 4 ? height : 0));
    if (!at) return std::nullopt;
    x0 = std::min(x0, at->first - 1), y0 = std::min(y0, at->second - 1);
    x1 = std::max(x1, at->first + 1), y1 = std::max(y1, at->second + 1);
  }
  const Area area{static_cast<uint32_t>(std::clamp(x0, 60.0, 580.0)), static_cast<uint32_t>(std::clamp(y0, 34.0, 374.0)),
                  static_cast<uint32_t>(std::clamp(x1, 60.0, 580.0)), static_cast<uint32_t>(std::clamp(y1, 34.0, 374.0))};
  if (area.x1 - area.x0 < 6 || area.y1 - area.y0 < 6) return std::nullopt;
  return area;
}

ModelTexture texture_named(const std::string& name) {
  for (const ModelTexture& t : model_textures())
    if (t.name == name) return t;
  throw std::out_of_range(name);
}

// Player 0's three units of the first mission as the first round's view
// shows them: all three in the view, each model's textures inside its
// projected box (the tank's near detail level, hull and turret, or its far
// one, flat blue).
void expect_player_units_in_their_boxes(const recomp::png_test::DecodedPng& shot, const CameraView& camera,
                                        const char* what) {
  const MissionLayout mission = first_mission();
  struct Model {
    size_t unit;
    double half, height;
    std::vector<uint16_t> colours;  // all of them, or (the tank) the near ones or the far one
  };
  const ModelTexture rifle = texture_named("rifle"), tank = texture_named("tank"), turret = texture_named("turret"),
                     gun = texture_named("gun");
  const Model models[] = {
      {0, 700, 2000, {rifle.colours[0], rifle.colours[1]}},
      {1, 1100, 1600, {tank.colours[0], tank.colours[1], turret.colours[0], turret.colours[1]}},
      {2, 600, 2200, {gun.colours[0], gun.colours[1]}},
  };
  int seen = 0;
  for (const Model& m : models) {
    const std::optional<Area> area = unit_area(camera, mission, m.unit, m.half, m.height);
    if (!area) continue;
    ++seen;
    bool near = true;
    for (uint16_t colour : m.colours) near = near && count_colour(shot, *area, colour, 1).first > 3;
    const bool far = m.unit == 1 && count_colour(shot, *area, kTankColour, 1).first > 3;
    EXPECT_TRUE(near || far) << what << ": unit " << m.unit << " not drawn in " << area->x0 << ", " << area->y0
                             << " to " << area->x1 << ", " << area->y1;
  }
  EXPECT_EQ(seen, 3) << what << ": units outside the view";
}

// The first round's chase view, which looks far across the map and past
// its edges: in both engines the landscape fills the view to its edges,
// and player 0's three units stand in it, each model inside the box its
// placement projects to.
TEST(SyntheticGame, TheChaseViewShowsLandscapeToTheViewsEdgesInBothEngines) {
  const ProgramScale scale;  // the models' boxes in both engines at the program's own scale
  for (const char* command : kEngines) {
    recomp::testkit::TempFolder folder;
    write_folder(game_files(), folder / "game");
    const EngineCamera& camera = *command == 0 ? kGlideCamera : kSoftwareCamera;
    const std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame + kEndTurn +
                               expect_step(exe::kScreenState, 3) + " shot:chase " + camera.peeks() + "quit";
    const GameRun run = [&] {
      const EngineCommandLine command_line(command);
      return run_game(folder, script, "--addon");
    }();
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
    EXPECT_EQ(run.code, 0) << run.output;
    const char* what = *command ? "the software engine's chase view" : "the chase view";
    const recomp::png_test::DecodedPng chase = picture(folder, "chase");
    expect_only_scene_colours(chase, what);
    const std::optional<CameraView> view = camera.read(run.output);
    ASSERT_TRUE(view) << what << run.output;
    expect_player_units_in_their_boxes(chase, *view, what);
  }
}

// The display's mast in a picture of the display seen by `camera`: its
// model turns it by its node's world rotation alone, so it stands where
// that rotation puts it only because the display's camera is unturned.
// Every pixel of its colour lies in the box its turned bar projects to, and
// the pixels follow the bar's axis from its foot to its top, leaning
// toward the hull.
void expect_the_mast_along_its_turn(const recomp::png_test::DecodedPng& shot, const CameraView& camera,
                                    const ViewRect& view, const std::string& what) {
  const std::array<float, 9> turn = display_mast_turn();
  const double foot[3] = {kDisplayModelX + kDisplayMastX, kDisplayModelY, kDisplayModelZ};
  // The point `along` the bar's axis (its y axis, the turn's column 1),
  // moved by `across` along its x axis and `out` along its z axis.
  auto at = [&](double along, double across, double out) {
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = foot[i] + across * turn[3 * i] + along * turn[3 * i + 1] + out * turn[3 * i + 2];
    return camera.project(p[0], p[1], p[2], view);
  };
  const double half = kBarrelWidth / 2.0;
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (int corner = 0; corner < 8; ++corner) {
    const auto p = at(corner & 1 ? kBarrelLength : 0, corner & 2 ? half : -half, corner & 4 ? half : -half);
    ASSERT_TRUE(p) << what;
    x0 = std::min(x0, p->first), y0 = std::min(y0, p->second);
    x1 = std::max(x1, p->first), y1 = std::max(y1, p->second);
  }
  ASSERT_TRUE(x0 >= 2 && y0 >= 2 && x1 < 638 && y1 < 478) << what << ": " << x0 << ", " << y0;
  const Area box{static_cast<uint32_t>(x0) - 2, static_cast<uint32_t>(y0) - 2, static_cast<uint32_t>(x1) + 3,
                 static_cast<uint32_t>(y1) + 3};
  const auto [inside, sampled] = count_colour(shot, box, kMastColour, 1);
  EXPECT_GT(inside, 400) << what << ": the mast's pixels in its box of " << sampled;
  EXPECT_EQ(count_colour(shot, {0, 0, 640, 480}, kMastColour, 1).first, inside) << what << ": mast pixels beside its box";
  for (int k = 1; k < 8; ++k) {
    const auto p = at(kBarrelLength * k / 8.0, 0, 0);
    ASSERT_TRUE(p) << what;
    const Area around{static_cast<uint32_t>(p->first) - 2, static_cast<uint32_t>(p->second) - 2,
                      static_cast<uint32_t>(p->first) + 3, static_cast<uint32_t>(p->second) + 3};
    EXPECT_GT(count_colour(shot, around, kMastColour, 1).first, 10) << what << ": the mast at " << k << "/8 of its axis";
  }
}

// The base game's new campaign: past the turn screen, the between-mission
// screen opens on the engine's display page over the whole screen (the
// display set up for kind 0), in each engine. Its scene view makes its
// camera in the library's scene, the transformed component: the camera
// accepts the view's null handle, takes the view's placement, and every
// drawn frame the scene's pass on its view object sends it to the engine,
// which then has its eye where the view put it and its matrix the
// identity. The display's one resource set is loaded and bound: the
// library's model instance stands ahead of the camera, its hull's and
// turret's texture colours in the box the camera projects the model to,
// the mast beside the hull along the axis its node's turn gives it.
// A click closes the display (its view, its camera's scene and the objects
// it loaded let go) and leads to the campaign map's page; no run shows an
// error box.
TEST(SyntheticGame, StartsTheBaseGamesCampaignOnTheDisplayThenTheMap) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const ViewRect display = {0, 0, 640, 480, 640 * kDisplayDepthFactor};
  for (const char* command : kEngines) {
    const EngineCamera& engine = *command == 0 ? kGlideCamera : kSoftwareCamera;
    const std::string script = std::string(kToTheMap) + expect_step(exe::kScreenState, 2) + " " +
                               expect_step(exe::kPrepPage, exe::kPrepDisplayPage) + " " +
                               expect_step(exe::kDisplaySetUp, 1) + " " + expect_step(exe::kDisplayKind, 0) +
                               " frame shot:display " + engine.peeks() + kPastTheDisplay +
                               expect_step(exe::kPrepPage, exe::kPrepMapPage) + " " + expect_step(exe::kDisplaySetUp, 0) +
                               " shot:map quit";
    const GameRun run = [&] {
      const EngineCommandLine command_line(command);
      return run_game(folder, script);
    }();
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
    EXPECT_EQ(run.code, 0) << command << run.output;
    expect_bands(picture(folder, "map"), 176, 20, "between-mission screen");

    const std::optional<CameraView> camera = engine.read(run.output);
    ASSERT_TRUE(camera) << command << run.output;
    EXPECT_EQ(std::vector(std::begin(camera->eye), std::end(camera->eye)),
              (std::vector<double>{kDisplayCameraX, kDisplayCameraY, kDisplayCameraZ}))
        << command;
    EXPECT_EQ(std::vector(std::begin(camera->m), std::end(camera->m)),
              (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}))
        << command;
    // The model's box (the hull 2200 wide and the turret on it, 2240 high
    // in all), with some room, as the camera projects it.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int corner = 0; corner < 8; ++corner) {
      const auto at = camera->project(kDisplayModelX + (corner & 1 ? 1300 : -1300),
                                      kDisplayModelY + (corner & 2 ? 1300 : -1300),
                                      kDisplayModelZ + (corner & 4 ? 2400 : -100), display);
      ASSERT_TRUE(at) << command;
      x0 = std::min(x0, at->first), y0 = std::min(y0, at->second);
      x1 = std::max(x1, at->first), y1 = std::max(y1, at->second);
    }
    ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 < 640 && y1 < 480) << command << ": " << x0 << ", " << y0;
    const Area box{static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(x1),
                   static_cast<uint32_t>(y1)};
    const recomp::png_test::DecodedPng shot = picture(folder, "display");
    for (const char* texture : {"tank", "gun"})
      for (uint16_t colour : texture_named(texture).colours) {
        EXPECT_GT(count_colour(shot, box, colour, 1).first, 400) << command << ", " << texture << " " << colour;
        // The box holds all of them: none lies beside it.
        const Area beside[] = {{0, 0, 640, box.y0}, {0, box.y1 + 1, 640, 480}, {0, box.y0, box.x0, box.y1 + 1},
                               {box.x1 + 1, box.y0, 640, box.y1 + 1}};
        for (const Area& a : beside)
          if (a.x1 > a.x0 && a.y1 > a.y0) {
            EXPECT_EQ(count_colour(shot, a, colour, 1).first, 0) << command << ", " << texture << " " << colour;
          }
      }
    expect_the_mast_along_its_turn(shot, *camera, display, command);
  }
}

// The same road with the software engine (-DIRECTX on the game's command
// line): Kovra.dll draws the in-game view from its own tables into the
// 16-bit DirectDraw display, and the view shows the same cells and units.
TEST(SyntheticGame, TheSoftwareEngineDrawsTheInGameView) {
  const ProgramScale scale;  // the software engine's display whatever Glide's scale
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame +
                             expect_step(exe::kScreenState, 3) + " " + kSoftwareCamera.peeks() + "quit";
  const EngineCommandLine command_line(kEngines[1]);
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("Glide at"))) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  expect_cells_and_units(picture(folder, "game"));
  expect_the_landscape_where_the_camera_looks(picture(folder, "game"), run.output, kSoftwareCamera);
}

// A copy whose display kinds 3 and 7 (the software engine's, -DIRECTX) take
// the 8-bit DirectDraw set-up: the display is the emulation's 8-bit back
// surface (mode 1, a byte a pixel, no 16-bit layout) and the 2D screens
// draw into it by colour index, shown through the palette the screens set
// from their pictures: the start page and the between-mission screen show
// the backgrounds' bands as in 16 bits.
TEST(SyntheticGame, TheEightBitDisplaySetUpShowsTheScreensThroughThePalette) {
  recomp::testkit::TempFolder folder;
  // Set-up C is the third of the set-ups' table.
  write_folder(game_files({.patches = {{exe::kDisplayKindTable, {0, 1, 2, 2, 4, 5, 0, 2, 1, 3, 4, 4}}}}),
               folder / "game");
  const std::string script = expect_step(exe::kDisplayMode, 1) + " " +
                             expect_step(exe::kDisplayBytesPerPixel, 1, 0xff) + " " +
                             expect_step(exe::kDisplayPixelLayout, 0) + " " + kToTheMap +
                             expect_step(exe::kScreenState, 2) + " " + expect_step(exe::kDisplayPitch, 640) + " quit";
  const EngineCommandLine command_line(kEngines[1]);
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, Not(HasSubstr("message box:"))) << run.output;
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  ASSERT_EQ(run.code, 0) << run.output;
  expect_bands(picture(folder, "start"), 112, 40, "start page");
  expect_bands(picture(folder, "prep"), 176, 20, "between-mission screen");
}

}  // namespace
}  // namespace game::synthetic
