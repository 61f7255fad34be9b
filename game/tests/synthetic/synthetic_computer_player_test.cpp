// The computer side's turns played through the whole game on its own
// mission, cp_turns: a unit of every behaviour over four computer turns,
// checked in the games saved at each round's start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "exe/map/map.h"
#include "exe/screens/screens.h"
#include "exe/units/units.h"
#include "synthetic_computer_player.h"
#include "synthetic_files.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_one_computer.h"
#include "synthetic_run.h"
#include "synthetic_saves.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;
using Cell = std::pair<int, int>;

// The in-game panel's save button, then row `row` of the overlay's list,
// named: the game saved in slot `row`.
std::string save_in_row(int row) {
  return std::string(kGameSaveButton) + click_row(row) + "type:R" + std::to_string(row) + " frame key:13 frame frame ";
}

std::string slot_file(int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "game/Save/Addn%02d.sav", slot);
  return name;
}

// One unit record of a saved game, the fields the road reads.
struct Unit {
  Cell at;
  int hit_points, points, owner, type, behaviour, value, order_state, order;
};
Unit unit_of(const std::vector<uint8_t>& saved, const MissionLayout& mission, size_t id) {
  const uint8_t* u = saved_unit_record(saved, mission, id);
  return {{u[exe::kUnitCellX], u[exe::kUnitCellY]}, u[exe::kUnitInUse], u[exe::kUnitMovesLeft], u[exe::kUnitOwner],
          u[exe::kUnitTypeIndex], u[exe::kUnitKind], u[exe::kUnitKindValue], u[exe::kUnitSpecialMark],
          u[exe::kUnitOrderCode]};
}

int cells_apart(Cell a, Cell b) { return std::max(std::abs(a.first - b.first), std::abs(a.second - b.second)); }
int squared_distance(Cell a, Cell b) {
  return (a.first - b.first) * (a.first - b.first) + (a.second - b.second) * (a.second - b.second);
}
Cell cell_of(size_t id) { return {cp::kCells[id].first, cp::kCells[id].second}; }

// The computer side's mission played from the campaign's start page: the
// deployment round ended, then in each of rounds 1 to 4 the game saved in
// the overlay's row of the round and player 0's turn ended, after which the
// computer side plays; at round 5's start the script ends the mission. The
// saved games, round by round, hold what the computer side's units did:
// - the timed unit counts down at the start of each computer turn and goes
//   off in the second, destroying player 0's rifleman beside it;
// - the waiting howitzer ends its first turn where it stands, its count
//   down to 0, and in the second takes table A's behaviour and goes next to
//   the removable decoration in its reach;
// - the ambush is alerted in the first turn (player 0's units lie within
//   its alert distance): it and the tank of its group take their alternate
//   behaviours, while the ambush in the far corner, alerted by nothing,
//   keeps its own and its cell;
// - the hunter of player 0's tank's group destroys it from its cell in the
//   first turn and takes table F's behaviour in the second, that group gone;
//   the hunter of a group no unit is in takes table B's behaviour at once
//   and reaches the cell of its marker in the second turn;
// - the far general tank goes to the supply unit and lowers the level
//   (marker 31) beside it: the cell's marker 30, terrain 1, ground 0;
// - the two general units under the howitzer's fire fall back, each farther
//   from it than before; the general rifleman, whose class reaches one cell,
//   advances one cell next to a unit of player 0's and attacks;
// - the jumper, whose own move reaches one cell, jumps next to a unit of
//   player 0's;
// - the holding howitzer attacks from its cell;
// - the gun pits, the supply unit and the walker never move; the gun pits
//   keep their behaviours and are given no order, but the holding ones,
//   whose behaviour gives them the order of their class kind;
// - after each computer turn every unit of the computer side has no points
//   left.
TEST(SyntheticTurns, TheComputerSidesBehavioursPlayTheirTurns) {
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  add_computer_player_mission(files);
  // The camera does not follow the computer side's moves: the road sees
  // them in the saved games.
  files[kOptionsFilePath] = options_file("Tester", false);
  write_folder(files, folder / "game");
  const MissionLayout mission = computer_player_mission();
  ASSERT_EQ(mission.units.size(), cp::kUnits);
  constexpr int kSaves = kComputerTurns + 1;
  std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame + round_step(0) + " " + kEndTurn +
                       round_step(1) + " " + save_in_row(1);
  for (int r = 2; r <= kSaves; ++r) script += to_the_next_round(static_cast<uint32_t>(r)) + save_in_row(r);
  script += std::string(kEndTurn) + expect_step(exe::kScreenState, 4) + " quit";
  const GameRun run = run_game(folder, script, std::string("--addon --mission=") + kComputerMissionName);
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  ASSERT_EQ(run.code, 0) << run.output;

  std::vector<std::vector<uint8_t>> saved(kSaves + 1);
  for (int r = 1; r <= kSaves; ++r) {
    saved[r] = file_bytes(folder / slot_file(r));
    ASSERT_GT(saved[r].size(), 100000u) << "round " << r;
  }
  const auto unit = [&](int round, size_t id) { return unit_of(saved[round], mission, id); };

  // The timed unit the script placed at round 1's start (the first free
  // record), its countdown in its hit points.
  const size_t timed = cp::kUnits;
  const Unit mine = unit(1, timed);
  EXPECT_EQ(mine.at, (Cell{kTimedCell.first, kTimedCell.second}));
  EXPECT_EQ(mine.owner, kTimedOwner);
  EXPECT_EQ(mine.type, kTimedType);
  EXPECT_EQ(mine.hit_points, kTimedCountdown);
  EXPECT_EQ(unit(2, timed).hit_points, kTimedCountdown - 1);
  EXPECT_EQ(unit(2, cp::kRifleman).hit_points, 10) << "player 0's rifleman before the timed unit goes off";
  EXPECT_EQ(unit(3, timed).hit_points, 0) << "gone off and removed";
  EXPECT_EQ(unit(3, cp::kRifleman).hit_points, 0) << "player 0's rifleman beside it";
  EXPECT_GT(unit(kSaves, cp::kLookout).hit_points, 0) << "player 0's rifleman in the far corner";

  // After each computer turn its units have no points left.
  for (int r = 2; r <= kSaves; ++r) {
    for (size_t id = cp::kAdvancer; id < cp::kUnits; ++id) {
      if (unit(r, id).hit_points == 0) continue;
      EXPECT_EQ(unit(r, id).points, 0) << "round " << r << ", unit " << id;
    }
  }

  // Waiting: a turn where it stands, then table A, next to the removable
  // decoration in reach.
  const Unit waited = unit(2, cp::kWaiter), switched = unit(3, cp::kWaiter);
  EXPECT_EQ(waited.at, cell_of(cp::kWaiter));
  EXPECT_EQ(waited.behaviour, kWaitBehaviour);
  EXPECT_EQ(waited.value, 0);
  EXPECT_EQ(switched.behaviour, kTableABehaviour);
  EXPECT_EQ(cells_apart(switched.at, {kRemovableCells[1].first, kRemovableCells[1].second}), 1)
      << switched.at.first << ", " << switched.at.second;

  // The ambush alerted, its group switched; the quiet one not.
  EXPECT_EQ(unit(2, cp::kAmbusher).behaviour, kGeneralBehaviour);
  const Unit sleeper = unit(2, cp::kSleeper);
  EXPECT_EQ(sleeper.behaviour, kTableCBehaviour);
  EXPECT_EQ(sleeper.value, kLookoutGroup);
  EXPECT_EQ(sleeper.at, cell_of(cp::kSleeper));
  for (int r = 2; r <= kSaves; ++r) {
    const Unit quiet = unit(r, cp::kQuietAmbusher);
    EXPECT_EQ(quiet.behaviour, kAmbushBehaviour) << "round " << r;
    EXPECT_EQ(quiet.value, 1) << "round " << r;
    EXPECT_EQ(quiet.at, cell_of(cp::kQuietAmbusher)) << "round " << r;
  }

  // The hunters.
  const Unit hunted = unit(2, cp::kHunter);
  EXPECT_EQ(unit(2, cp::kHuntedTank).hit_points, 0) << "the hunted tank";
  EXPECT_EQ(hunted.at, cell_of(cp::kHunter)) << "it fired from its cell";
  EXPECT_EQ(hunted.order, 4) << "its attack";
  EXPECT_EQ(hunted.behaviour, kGroupBehaviour);
  EXPECT_EQ(unit(3, cp::kHunter).behaviour, kTableFBehaviour) << "its group gone";
  EXPECT_EQ(unit(2, cp::kLostHunter).behaviour, kTableBBehaviour);
  EXPECT_EQ(unit(2, cp::kLostHunter).value, kGoalMarker);
  EXPECT_EQ(unit(3, cp::kLostHunter).at, (Cell{kGoalMarkerCell.first, kGoalMarkerCell.second}));

  // The decoration beside the supply unit, lowered in the first turn.
  for (const auto& [round, marker] : {std::pair{1, kRemovableMarker}, {2, uint8_t{kRemovableMarker - 1}}}) {
    const uint8_t* c = saved_cell(saved[round], mission, {kRemovableCells[0].first, kRemovableCells[0].second});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[exe::kCellMarker], marker) << "round " << round;
    if (round == 2) {
      EXPECT_EQ(c[exe::kCellTerrainIndex], 1);
      EXPECT_EQ(c[exe::kCellGroundHeight] | c[exe::kCellGroundHeight + 1] << 8, 0);
    }
  }
  EXPECT_NE(unit(2, cp::kFarTank).at, cell_of(cp::kFarTank));

  // Falling back from the howitzer's fire.
  const Cell howitzer = cell_of(cp::kHowitzer);
  for (size_t id : {cp::kUnderFire, cp::kWounded}) {
    const Unit fell_back = unit(2, id);
    EXPECT_GT(squared_distance(fell_back.at, howitzer), squared_distance(cell_of(id), howitzer)) << "unit " << id;
    EXPECT_GT(fell_back.at.first, cell_of(id).first) << "unit " << id << " goes east";
  }
  EXPECT_EQ(unit(1, cp::kWounded).hit_points, 2);

  // The advance and the jump, next to player 0's units as the round began.
  const auto next_to_player0 = [&](Cell at) {
    for (size_t id = 0; id < cp::kAdvancer; ++id)
      if (unit(1, id).hit_points != 0 && cells_apart(at, unit(1, id).at) == 1) return true;
    return false;
  };
  const Unit advanced = unit(2, cp::kAdvancer);
  EXPECT_EQ(cells_apart(advanced.at, cell_of(cp::kAdvancer)), 1);
  EXPECT_TRUE(next_to_player0(advanced.at)) << advanced.at.first << ", " << advanced.at.second;
  EXPECT_EQ(advanced.order, 4) << "its attack";
  const Unit jumped = unit(2, cp::kJumper);
  EXPECT_GE(cells_apart(jumped.at, cell_of(cp::kJumper)), 2);
  EXPECT_TRUE(next_to_player0(jumped.at)) << jumped.at.first << ", " << jumped.at.second;

  // Holding: it fired from its cell.
  EXPECT_EQ(unit(2, cp::kHolder).at, cell_of(cp::kHolder));
  EXPECT_EQ(unit(2, cp::kHolder).order, 4);

  // What never moves.
  for (int r = 2; r <= kSaves; ++r) {
    for (size_t k = 0; k < cp::kGunPits; ++k) {
      const Unit pit = unit(r, cp::kFirstGunPit + k);
      EXPECT_EQ(pit.at, cell_of(cp::kFirstGunPit + k)) << "round " << r << ", gun pit " << k;
      EXPECT_EQ(pit.behaviour, cp::kGunPitBehaviours[k]) << "round " << r << ", gun pit " << k;
      // The holding ones were given the order of their class kind, which
      // ends their turn; the others none.
      const bool holds = cp::kGunPitBehaviours[k] == kHoldBehaviour9 || cp::kGunPitBehaviours[k] == kHoldBehaviour10;
      EXPECT_EQ(pit.order_state, holds ? 3 : 0) << "round " << r << ", gun pit " << k;
    }
    EXPECT_EQ(unit(r, cp::kSupply).at, cell_of(cp::kSupply)) << "round " << r;
    EXPECT_EQ(unit(r, cp::kWalker).at, cell_of(cp::kWalker)) << "round " << r;
  }
}

// Between the turns of a game of two players at one computer the turn
// screen goes on at a key as at a click: Enter on player 0's page of the
// deployment round, Escape on player 1's, each opening the player's
// between-mission screen.
TEST(SyntheticTurns, TheTurnScreenGoesOnAtAKey) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string script = two_players_in_the_duel() + "key:13 frame frame " + expect_word(exe::kScreenState, 2) +
                             expect_word(exe::kPreviousScreenState, 6) + kLeavePrep +
                             expect_word(exe::kScreenState, 3) + kEndTurn + turn_of(1, 0) + "key:27 frame frame " +
                             expect_word(exe::kScreenState, 2) + expect_word(exe::kPreviousScreenState, 6) + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
}

}  // namespace
}  // namespace game::synthetic
