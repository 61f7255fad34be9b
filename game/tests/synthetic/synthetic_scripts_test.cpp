// The mission script's commands played through the whole game: the first
// mission's statements that run once its script opens their gate, checked by
// what they change in guest memory and in the game saved after them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/rules_common.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/shell/cd_music.h"
#include "exe/units/units.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

// The road's mission values checked: the conditions that hold and those
// that do not, and the events counted so far.
std::string road_values(int32_t events) {
  return expect_step(exe::mission_value(kRoadTakenIndex), kRoadTakenBits) + " " +
         expect_step(exe::mission_value(kRoadMissedIndex), 0) + " " +
         expect_step(exe::mission_value(kRoadEventsIndex), static_cast<uint32_t>(events)) + " ";
}

// The bytes of cell (x, y) of a saved game's mission block.
const uint8_t* saved_cell(const std::vector<uint8_t>& saved, const MissionLayout& mission, std::pair<int, int> at) {
  const size_t cell = exe::kSaveMissionRecordAt + exe::kMissionRecordSize +
                      exe::kMapCellSize * static_cast<size_t>(at.second * mission.record.row_length + at.first);
  return cell + exe::kMapCellSize <= saved.size() ? &saved[cell] : nullptr;
}

// In the first mission with the road's gate open (its script opens it as
// the mission starts): round 1's start runs the
// variables, queries, map changes, conditions (every one that holds, none
// that does not), the music and the two unit-loss scenes; player 0's turn,
// the tank's move and the howitzer's attack each count their event. The
// game saved in that turn holds the changed cells and the destroyed units.
TEST(SyntheticScripts, TheMissionScriptsCommandsChangeTheGame) {
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kScriptExtension] = scripts_road_mission_script();
  write_folder(files, folder / "game");
  const std::string script =
      std::string(kToTheTurnScreen) + kToTheMap + kToTheBriefing + kToTheGame + round_step(0) + " " +
      expect_step(exe::mission_value(kRoadGateIndex), kRoadGate) + " " + kEndTurn + expect_step(exe::kScreenState, 6) +
      " " + round_step(1) + " " + road_values(kRoadTurnEvent) +
      // The music list: tracks 3 and 2, then its end.
      expect_step(exe::kMusicTrackList, 3) + " " + expect_step(exe::kMusicTrackList + 4, 2) + " " +
      expect_step(exe::kMusicTrackList + 8, 0xffffffffu) + " " + kGoOn + kMoveTheTank +
      road_values(kRoadTurnEvent + kRoadMoveEvent) + kAttackTheScout +
      road_values(kRoadTurnEvent + kRoadMoveEvent + kRoadAttackEvent) + kQuickSave + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;

  const MissionLayout mission = first_mission();
  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
  // The cells the script changed, each from what the mission gave it.
  struct CellCase {
    std::pair<int, int> at;
    uint32_t field;
    int32_t before, after;
  } cells[] = {
      {kRoadTerrainCell, exe::kCellTerrainIndex, 0, kRoadTerrain},
      {kRoadTagCell, exe::kCellMarker, 0, kRoadTag},
      {kRoadHeightCell, exe::kCellGroundHeight, 0, kRoadHeightSteps * exe::rules::kScriptHeightStep},
      // The unit-loss scenes' cells, their tags' lowest bit flipped.
      {kRoadStrikeCell, exe::kCellMarker, 0, 1},
      {kRoadTaggedStrikeCell, exe::kCellMarker, 0, kRoadStrikeTag ^ 1},
  };
  for (const CellCase& c : cells) {
    const MapCellFields& placed = mission.cells[static_cast<size_t>(c.at.second * mission.record.row_length + c.at.first)];
    const int32_t given = c.field == exe::kCellTerrainIndex ? placed.terrain
                          : c.field == exe::kCellMarker      ? placed.marker
                                                             : placed.height;
    EXPECT_EQ(given, c.before) << c.at.first << "," << c.at.second;
    const uint8_t* cell = saved_cell(saved, mission, c.at);
    ASSERT_NE(cell, nullptr) << "a saved game of " << saved.size() << " bytes";
    const int32_t now = c.field == exe::kCellGroundHeight
                            ? static_cast<int32_t>(cell[c.field] | cell[c.field + 1] << 8 | cell[c.field + 2] << 16 |
                                                   static_cast<uint32_t>(cell[c.field + 3]) << 24)
                            : cell[c.field];
    EXPECT_EQ(now, c.after) << c.at.first << "," << c.at.second;
  }
  // The computer side's rifleman and tank destroyed by the script, its
  // scout by the howitzer, the two tanks the script made by the script
  // too; player 0's units all there.
  const size_t units = exe::kSaveMissionRecordAt + exe::kMissionRecordSize +
                       exe::kMapCellSize * static_cast<size_t>(mission.record.rows * mission.record.row_length);
  const size_t made = mission.units.size() + 2;
  ASSERT_GE(saved.size(), units + exe::kUnitRecordSize * made);
  for (size_t id = 0; id < made; ++id)
    EXPECT_EQ(saved[units + exe::kUnitRecordSize * id + exe::kUnitInUse] != 0, id < 3) << "unit " << id;
}

}  // namespace
}  // namespace game::synthetic
