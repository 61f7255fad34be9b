// The orders a player gives from the in-game panel, played in the whole
// program on the synthetic game's first mission with its units set for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "exe/effects/effects.h"
#include "exe/map/map.h"
#include "exe/actions/actions.h"
#include "exe/display/options.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/units/units.h"
#include "sys/platform.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

// The game folder with the orders' mission in place of the campaign's
// first.
void write_orders_game(const recomp::testkit::TempFolder& folder) {
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(orders_mission());
  write_folder(files, folder / "game");
}

// The road to the first round's turn in the add-on's campaign: the
// deployment round ended, the turn screen passed.
std::string to_the_first_round() {
  return std::string(kToTheMap) + kToTheBriefing + kToTheGame + round_step(0) + " " + kEndTurn +
         round_step(1) + " " + expect_step(exe::kScreenState, 3) + " ";
}

// The camera starts by player 0's units with the tank's cell under the
// view's middle: a click there chooses it.
constexpr char kChooseTheTank[] = "click:320,240 frame frame ";

// A click on the order panel's button in `column` and `row` (three columns
// of two from (404, 382), 30 x 48 each), in its middle, with the frames the
// order's scene takes.
std::string order_button(int column, int row) {
  return "click:" + std::to_string(exe::kOrderButtonX + exe::kOrderButtonWidth * column + exe::kOrderButtonWidth / 2) +
         "," + std::to_string(exe::kOrderButtonY + exe::kOrderButtonHeight * row + exe::kOrderButtonHeight / 2) +
         " frame frame frame frame frame ";
}

constexpr size_t kTank = 1, kHowitzer = 2, kScout = 5;


// A run of the orders' game in the engine `command` names (as in kEngines).
GameRun run_orders(const recomp::testkit::TempFolder& folder, const std::string& script, const char* command) {
  const EngineCommandLine command_line(command);
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
  EXPECT_EQ(run.code, 0) << command << run.output;
  EXPECT_EQ(run.output.find("Glide at ") == std::string::npos, *command != 0) << command << run.output;
  return run;
}

// The first round played by `orders` (after the tank is chosen), then a
// quick save: player 0's units as the orders left them.
std::vector<SavedUnit> units_after(const std::string& orders, const char* command) {
  recomp::testkit::TempFolder folder;
  write_orders_game(folder);
  const std::string script = to_the_first_round() + kChooseTheTank +
                             expect_step(exe::selection::kSelectedId, kTank, 0xffff) + " " + orders + kQuickSave +
                             "quit";
  run_orders(folder, script, command);
  return saved_units(file_bytes(folder / "game/Save/Addn32.sav"), orders_mission());
}

// The ready order (the first column's first button): the tank stands ready
// to fire at the other sides' units as they act, the first of its owner's
// to do so this mission, and ends its moves for the turn.
TEST(SyntheticOrders, TheReadyOrderSetsTheUnitReadyToFire) {
  for (const char* command : kEngines) {
    const std::vector<SavedUnit> units = units_after(order_button(0, 0), command);
    ASSERT_EQ(units.size(), orders_mission().units.size()) << command;
    EXPECT_EQ(units[kTank].order_code, 1) << command;
    EXPECT_EQ(units[kTank].order_sequence, 1) << command;
    EXPECT_EQ(units[kTank].points, 0) << command;
    EXPECT_NE(units[kTank].special_mark, 0) << command;
    EXPECT_EQ(units[kTank].at, std::make_pair(3, 13)) << command;
    for (size_t id : {size_t{0}, kHowitzer}) EXPECT_EQ(units[id].order_code, 0) << command << ", unit " << id;
  }
}

// The special order (the second column's second button) on the cell ahead
// of the tank, which holds a pick-up: the tank takes it, which raises
// mission value 10 by 50, and the order costs it a point and marks it as
// having acted; it stays on its cell.
TEST(SyntheticOrders, TheSpecialOrderTakesThePickUpAhead) {
  const MissionLayout mission = orders_mission();
  for (const char* command : kEngines) {
    recomp::testkit::TempFolder folder;
    write_orders_game(folder);
    const std::string script = to_the_first_round() + kChooseTheTank +
                               expect_step(exe::mission_value(kPickUpValueIndex), 0) + " " + order_button(1, 1) +
                               expect_step(exe::mission_value(kPickUpValueIndex), kPickUpValue) + " " + kQuickSave +
                               "quit";
    run_orders(folder, script, command);
    const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
    const std::vector<SavedUnit> units = saved_units(saved, mission);
    ASSERT_EQ(units.size(), mission.units.size()) << command;
    EXPECT_EQ(units[kTank].at, std::make_pair(3, 13)) << command;
    EXPECT_NE(units[kTank].special_mark, 0) << command;
    // The pick-up is gone from its cell.
    const size_t cell = exe::kSaveMissionRecordAt + exe::kMissionRecordSize +
                        exe::kMapCellSize * static_cast<size_t>(kPickUpCell.second * mission.record.row_length +
                                                                kPickUpCell.first);
    ASSERT_GT(saved.size(), cell + exe::kMapCellSize) << command;
    EXPECT_EQ(saved[cell + exe::kCellMarker], 0) << command;
  }
}

// The tank's special order on the raised cell in front of it, then the
// ready order, and the ready tank into the computer side's turn, in the
// mission where it faces the computer side's scout with nothing between
// them. The special order's unit sequence lowers the cell's level. The scout,
// which the first round leaves alone here, advances into the tank's arc and
// reach, and the tank's fire at it as it ends its move (which never misses,
// and whose least damage is more than the scout's hit points) destroys it
// before it can attack; the scenes of the fire and the loss play, the
// units' scene models too, without an error box; player 0 loses nothing.
// (A destroyed rifleman, its type's range byte 2, counts for nobody.) The
// second round begins.
TEST(SyntheticOrders, TheComputerSidesTurnPlaysOutAgainstAReadyUnit) {
  const MissionLayout mission = reaction_mission();
  for (const char* command : kEngines) {
    recomp::testkit::TempFolder folder;
    Files files = game_files();
    files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(mission);
    write_folder(files, folder / "game");
    const std::string script = to_the_first_round() + kChooseTheTank + order_button(1, 1) + order_button(0, 0) +
                               kEndTurn + expect_step(exe::kScreenState, 3) + " " + round_step(2) + " " +
                               expect_step(exe::player_stats_record(0) + exe::kStatsLossesMission, 0) + " quit";
    run_orders(folder, script, command);
    // The game the in-game screen saved on entering the second round's turn.
    const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn33.sav");
    const std::vector<SavedUnit> units = saved_units(saved, mission);
    ASSERT_EQ(units.size(), mission.units.size()) << command;
    EXPECT_EQ(units[kScout].at, std::make_pair(5, 13)) << command;
    EXPECT_FALSE(units[kScout].in_use) << command;
    // Its move ended it: it never attacked (which would have left its order
    // byte at 4), and player 0's units are whole.
    EXPECT_EQ(units[kScout].order_code, 0) << command;
    for (size_t id = 0; id < 3; ++id) {
      EXPECT_TRUE(units[id].in_use) << command << ", unit " << id;
      EXPECT_EQ(units[id].hit_points, id == 0 ? 10 : 15) << command << ", unit " << id;
    }
    const size_t cell = exe::kSaveMissionRecordAt + exe::kMissionRecordSize +
                        exe::kMapCellSize * static_cast<size_t>(kLevelCell.second * mission.record.row_length +
                                                                kLevelCell.first);
    ASSERT_GT(saved.size(), cell + exe::kMapCellSize) << command;
    // The lowered level: the tag's low variant, the low level's terrain 1 and
    // no height.
    EXPECT_EQ(saved[cell + exe::kCellMarker], kRaisedLevelTag - 1) << command;
    EXPECT_EQ(saved[cell + exe::kCellTerrainIndex], 1) << command;
    int32_t height = 0;
    std::memcpy(&height, &saved[cell + exe::kCellGroundHeight], sizeof height);
    EXPECT_EQ(height, 0) << command;
  }
}

// The in-game panel's button of the cell view (right strip, sixth row): the
// camera high over the chosen unit's cell, which then lies under (320, 240);
// its neighbours along x under (200, 240) (x - 1) and (420, 240) (x + 1),
// the cell three further on under (500, 240).
constexpr char kOrdersCellView[] = "click:613,236 frame frame frame ";
constexpr char kTheChosenUnit[] = "click:320,240 frame frame frame frame frame ";
constexpr char kTheCellBehind[] = "click:200,240 frame frame frame ";
constexpr char kThreeCellsOn[] = "click:500,240 frame frame frame frame frame ";
// The cell next to it toward row 0 lies under (320, 330): a click there
// moves the chosen unit onto it.
constexpr char kMoveTowardRow0[] = "click:320,330 frame frame frame frame frame frame ";

// Whether the run's "hits" step reported `routine` entered `count` times
// (0: not at all).
bool entered(const std::string& output, uint32_t routine, int count) {
  char line[48];
  std::snprintf(line, sizeof line, "hit %06x ", routine);
  const size_t at = output.find(line);
  if (at == std::string::npos) return count == 0;
  return std::atoi(output.c_str() + at + std::strlen(line)) == count;
}

// The mortar's mission (player 0's rifleman a healer facing the mortar) in
// place of the campaign's first.
void write_area_orders_game(const recomp::testkit::TempFolder& folder) {
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(area_orders_mission());
  write_folder(files, folder / "game");
}

// The unit id on cell (x, y) of a saved game's map.
uint16_t saved_occupant(const std::vector<uint8_t>& saved, const MissionLayout& mission, std::pair<int, int> at) {
  const uint8_t* cell = saved_cell(saved, mission, at);
  if (!cell) {
    ADD_FAILURE() << "a saved game of " << saved.size() << " bytes";
    return 0;
  }
  return static_cast<uint16_t>(cell[exe::kCellOccupantId] | cell[exe::kCellOccupantId + 1] << 8);
}

// Five orders of the first round, in the cell view over the chosen unit:
// - the mortar (chosen as the tank is) fires at the computer side's scout
//   three cells on: its shell strikes every unit closer than four cells to
//   the scout's cell, friend or foe, each losing exactly two hit points:
//   the scout, player 0's howitzer, the crate, the mortar itself and player
//   0's walker beside the scout, not the rifleman four cells off; since the
//   walker's cells are the last the shell marks, each wound's result flies
//   as a wide unit's does;
// - the rifleman, chosen by a click beside the mortar, gives the heal order
//   (the first column's second button): it heals the wounded mortar in
//   front of it by its one point, which costs it a point and marks it as
//   having acted;
// - the rifleman moves a cell toward row 0, onto the site there, which it
//   takes for player 0;
// - a click on the chosen rifleman itself gives the jump order, in place:
//   it ends the rifleman's moves and marks its jump; the game chooses the
//   nearest unit with moves left, the howitzer;
// - the howitzer's special order (the second column's second button) on
//   the crate in front of it pushes the crate toward row 0 as far as a push
//   goes, four cells, down the slope of the ground.
TEST(SyntheticOrders, TheMortarsShellWoundsAroundItsAimThenTheHealTheCaptureTheJumpAndThePush) {
  const MissionLayout mission = area_orders_mission();
  for (const char* command : kEngines) {
    recomp::testkit::TempFolder folder;
    write_area_orders_game(folder);
    const std::string script = to_the_first_round() + kChooseTheTank +
                               expect_step(exe::selection::kSelectedId, kMortar, 0xffff) + " " + kOrdersCellView +
                               "profile effects " + kThreeCellsOn + "noeffects hits:400000 " +
                               expect_step(exe::selection::kSelectedId, kMortar, 0xffff) + " " +
                               kTheCellBehind + expect_step(exe::selection::kSelectedId, kHealer, 0xffff) + " " +
                               order_button(0, 1) + kMoveTowardRow0 +
                               expect_step(exe::selection::kSelectedId, kHealer, 0xffff) + " " + kTheChosenUnit +
                               expect_step(exe::selection::kSelectedId, kHowitzer, 0xffff) + " " + order_button(1, 1) +
                               kQuickSave + "quit";
    const GameRun run = run_orders(folder, script, command);
    const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
    const std::vector<SavedUnit> units = saved_units(saved, mission);
    ASSERT_EQ(units.size(), mission.units.size()) << command;
    EXPECT_EQ(units[kScout].hit_points, 10 - 2) << command;
    EXPECT_EQ(units[kHowitzer].hit_points, 15 - 2) << command;  // its type's 20, at most 15 for a player's unit
    EXPECT_EQ(units[kCrate].hit_points, 10 - 2) << command;
    EXPECT_EQ(units[kMortar].hit_points, 12 - 2 + 1) << command;
    EXPECT_EQ(units[kAreaWalker].hit_points, 15 - 2) << command;
    // The walker's cells come last of the shell's: every wounded unit's
    // result flies as smoke (kind 50, four records each, beside the shell's
    // own nine a frame), none as the sparks (kind 60) of a last unit that
    // covers one cell.
    EXPECT_TRUE(entered(run.output, exe::SpawnParticlesKind50TowardCell.address, 4)) << command;
    EXPECT_TRUE(entered(run.output, exe::SpawnParticlesKind60TowardCell.address, 0)) << command;
    const std::vector<std::vector<LiveEffects>> listings = listed_effects(run.output);
    ASSERT_EQ(listings.size(), 1u) << command;
    EXPECT_FALSE(lives(listings[0], "60/2")) << command;
    int smoke = 0;
    for (const LiveEffects& frame : listings[0]) smoke = std::max(smoke, frame.contains("50/2") ? frame.at("50/2") : 0);
    EXPECT_EQ(smoke, 9 + 4 * 4) << command;
    EXPECT_EQ(units[kHealer].hit_points, 10) << command;
    // The heal order's mark (3) gave way to the jump's (5), which ended the
    // rifleman's moves where it stood, on the site, now player 0's (tag
    // 0x51: the free site's 0x50 taken by owner 0).
    EXPECT_EQ(units[kHealer].special_mark, 5) << command;
    EXPECT_EQ(units[kHealer].points, 0) << command;
    EXPECT_EQ(units[kHealer].at, std::make_pair(int{kCaptureCell.first}, int{kCaptureCell.second})) << command;
    EXPECT_EQ(saved_occupant(saved, mission, kCaptureCell), kHealer) << command;
    const size_t site = exe::kSaveMissionRecordAt + exe::kMissionRecordSize +
                        exe::kMapCellSize * static_cast<size_t>(kCaptureCell.second * mission.record.row_length +
                                                                kCaptureCell.first);
    ASSERT_GT(saved.size(), site + exe::kMapCellSize) << command;
    EXPECT_EQ(saved[site + exe::kCellMarker], exe::kCaptureTagFirst + 1) << command;
    // The push cost the howitzer one of its two points.
    EXPECT_EQ(units[kHowitzer].special_mark, 3) << command;
    EXPECT_EQ(units[kHowitzer].points, 1) << command;
    const std::pair<int, int> pushed{kCrateCell.first, kCrateCell.second - 4};
    EXPECT_EQ(units[kCrate].at, pushed) << command;
    EXPECT_EQ(saved_occupant(saved, mission, pushed), kCrate) << command;
    EXPECT_EQ(saved_occupant(saved, mission, kCrateCell), exe::kNoUnitId) << command;
    for (size_t id = 0; id < units.size(); ++id) {
      EXPECT_TRUE(units[id].in_use) << command << ", unit " << id;
      if (id == kCrate || id == kHealer) continue;
      EXPECT_EQ(units[id].at, std::make_pair(int{mission.units[id].x}, int{mission.units[id].y})) << command << ", unit " << id;
    }
  }
}

// In the deployment round the camera starts by player 0's deployment zone,
// its free cell (1, 12) under the view's middle; the roster panel's right
// half (x 221..393, y 386..458) browses forward.
constexpr char kOnTheFreeZoneCell[] = "click:320,240 frame frame frame ";
// The next click on the same cell comes after the double-click time, as a
// player's second and third clicks there would.
constexpr char kAgain[] = "wait:0.6 ";
constexpr char kBrowseForward[] = "click:300,420 frame frame ";


// The base game's campaign starts with a roster of three units; its second
// holds a healing skill, its third a raised attribute (byte +28). In the
// deployment round player 0 browses to the second, places it on a free cell
// of its zone (the cells the round shows as player 0's), takes it back with
// a click on it (it goes to the roster's end) and places what the chosen
// entry then names, the third. The placed unit takes the first free slot of
// the unit table with its roster record's values (hit points 10 and one
// for its strength of 12), turned by the map's quarter (the south-west's
// facing, 4); the healer is back in the roster, after the first entry. In
// the software engine the round is played with the display choice that
// renders the view into the screen's picture once a change asks for it.
TEST(SyntheticOrders, TheRosterDeploymentPlacesTakesBackAndPlacesAgain) {
  const MissionLayout mission = first_mission();
  for (const char* command : kEngines) {
    recomp::testkit::TempFolder folder;
    write_folder(game_files(), folder / "game");
    // In the software engine the options strip's display control, stepped
    // back twice (two right clicks), chooses the view drawn into the
    // screen's picture, which each full frame after a change renders again.
    const bool software = *command != 0;
    const std::string display = software ? "down:right,163,460 frame up:right frame down:right,163,462 frame up:right "
                                           "frame " + expect_step(exe::option_word(8), 1) + " "
                                         : std::string();
    const std::string script = std::string(kToTheMap) + kPastTheDisplay + kToTheBriefing +
                               kToTheGame + round_step(0) + " " + display + expect_step(exe::deployment::kChosen, 0) + " " +
                               kBrowseForward + expect_step(exe::deployment::kChosen, 1) + " " + kOnTheFreeZoneCell +
                               expect_step(exe::kViewChanged, software ? 0 : 1) + " " +
                               kAgain + kOnTheFreeZoneCell + kAgain + kOnTheFreeZoneCell + expect_step(exe::deployment::kChosen, 1) +
                               " " + kEndTurn + round_step(1) + " " + expect_step(exe::kScreenState, 3) + " " +
                               kQuickSave + "quit";
    const EngineCommandLine command_line(command);
    const GameRun run = run_game(folder, script);
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
    EXPECT_EQ(run.code, 0) << command << run.output;

    const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Game32.sav");
    const size_t placed = mission.units.size();
    const uint8_t* unit = saved_unit_record(saved, mission, placed);
    EXPECT_EQ(std::make_pair(int{unit[exe::kUnitCellX]}, int{unit[exe::kUnitCellY]}), std::make_pair(1, 12)) << command;
    EXPECT_EQ(unit[exe::kUnitOwner], 0) << command;
    EXPECT_EQ(unit[exe::kUnitInUse], 11) << command;
    EXPECT_EQ(unit[exe::kUnitStateBytes + 2], 1) << command;  // the third entry's
    EXPECT_EQ(unit[exe::kUnitMode1], 0) << command;
    EXPECT_NE(unit[exe::kUnitRosterMark], 0) << command;
    EXPECT_EQ(unit[exe::kUnitFacing], 4) << command;
    EXPECT_EQ(saved_occupant(saved, mission, {1, 12}), placed) << command;
    EXPECT_EQ(saved_unit_record(saved, mission, placed + 1)[exe::kUnitInUse], 0) << command;
    // The roster: the first entry, then the healer; nothing after it.
    EXPECT_NE(saved_roster_entry(saved, 0)[exe::kUnitInUse], 0) << command;
    EXPECT_NE(saved_roster_entry(saved, 1)[exe::kUnitInUse], 0) << command;
    EXPECT_EQ(saved_roster_entry(saved, 1)[exe::kUnitMode1], 1) << command;
    EXPECT_EQ(saved_roster_entry(saved, 2)[exe::kUnitInUse], 0) << command;
  }
}

// The mission of the marksmen and the walker in place of the campaign's
// first.
void write_ready_line_game(const recomp::testkit::TempFolder& folder) {
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(ready_line_mission());
  write_folder(files, folder / "game");
}

// In the cell view over the walker, its cell toward row 0: one of the
// eight it covers besides its own. The walker cannot walk there (its cells
// toward row 0 would stand a height step lower), so a click on it is the
// jump order onto it.
constexpr char kTheWalkersCellTowardRow0[] = "click:320,330 frame frame frame frame frame frame ";

// The walker, chosen at the first round's start, jumps onto its cell
// toward row 0: its jump sequence plays, it then stands on that cell and
// covers the eight around it (a row further toward row 0 than before) and
// its moves are over. The game chooses the nearest unit with moves left,
// the marksman on (8, 15), which player 0 sets ready; then the marksman on
// (4, 13), then the tank on (5, 11): their reaction numbers are 1, 2 and 3,
// against their table order (the tank first). That ends player 0's turn.
// The computer side's runner (four hit points) waits and so walks toward
// the nearest unit that is not ready, the walker, to (8, 13), within reach
// and arc of all three. They fire by their numbers: the first marksman's
// hit takes two hit points, the second marksman's the last two, and the
// tank, whose hit would destroy the runner on its own, never fires. In
// table order the tank would destroy it, in reverse order the first
// marksman; only the second marksman's kill and nobody else's shows the
// order 1, 2.
TEST(SyntheticOrders, TheWalkerJumpsThenTheReadyUnitsFireByTheirNumbersAtTheRunner) {
  const MissionLayout mission = ready_line_mission();
  constexpr size_t kReadyTank = 1, kFirstMarksman = 2, kSecondMarksman = 3, kRunner = 5;
  // The rules' road, in the game's default engine only: the orders above
  // show the attacks' and the losses' scenes in both.
  recomp::testkit::TempFolder folder;
  write_ready_line_game(folder);
  const auto chosen = [](size_t id) { return expect_step(exe::selection::kSelectedId, id, 0xffff) + " "; };
  const std::string script = to_the_first_round() + chosen(kWalker) + kOrdersCellView + "profile " +
                             kTheWalkersCellTowardRow0 + "hits:400000 " + chosen(kFirstMarksman) + kQuickSave +
                             order_button(0, 0) + chosen(kSecondMarksman) + order_button(0, 0) +
                             chosen(kReadyTank) + order_button(0, 0) + expect_step(exe::kScreenState, 3) + " " +
                             round_step(2) + " quit";
  const GameRun run = run_orders(folder, script, kEngines[0]);
  EXPECT_TRUE(entered(run.output, exe::PlayUnitJumpSequence.address, 1)) << run.output;
  EXPECT_TRUE(entered(run.output, exe::ExecuteUnitOrder3.address, 1));
  EXPECT_TRUE(entered(run.output, exe::ExecuteMoveOrder.address, 0));

  // The jump, in the game saved just after it.
  const std::vector<uint8_t> jumped = file_bytes(folder / "game/Save/Addn32.sav");
  const std::vector<SavedUnit> after_jump = saved_units(jumped, mission);
  ASSERT_EQ(after_jump.size(), mission.units.size());
  const std::pair<int, int> landed{kWalkerCell.first, kWalkerCell.second - 1};
  EXPECT_EQ(after_jump[kWalker].at, landed);
  EXPECT_EQ(after_jump[kWalker].points, 0);
  EXPECT_EQ(after_jump[kWalker].special_mark, 5);
  for (int y = landed.second - 2; y <= landed.second + 2; ++y) {
    for (int x = landed.first - 2; x <= landed.first + 2; ++x) {
      const bool covered = std::abs(x - landed.first) <= 1 && std::abs(y - landed.second) <= 1;
      EXPECT_EQ(saved_occupant(jumped, mission, {x, y}), covered ? kWalker : exe::kNoUnitId)
          << "cell " << x << "," << y;
    }
  }
  for (size_t id = 1; id < after_jump.size(); ++id)
    EXPECT_EQ(after_jump[id].at, std::make_pair(int{mission.units[id].x}, int{mission.units[id].y}))
        << "unit " << id;

  // The reaction fire, in the game saved on entering the second round.
  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn33.sav");
  const std::vector<SavedUnit> units = saved_units(saved, mission);
  ASSERT_EQ(units.size(), mission.units.size());
  EXPECT_FALSE(units[kRunner].in_use);
  EXPECT_EQ(units[kRunner].at, std::make_pair(8, 13));
  EXPECT_EQ(saved_occupant(saved, mission, {8, 13}), exe::kNoUnitId);
  for (size_t id : {kWalker, kReadyTank, kFirstMarksman, kSecondMarksman}) {
    const uint8_t* unit = saved_unit_record(saved, mission, id);
    EXPECT_EQ(int{unit[exe::kUnitCounter83]}, id == kSecondMarksman ? 1 : 0) << "unit " << id;
    EXPECT_EQ(units[id].hit_points, id == kWalker || id == kReadyTank ? 15 : 10) << "unit " << id;
  }
  EXPECT_EQ(units[kWalker].at, landed);
}

}  // namespace
}  // namespace game::synthetic
