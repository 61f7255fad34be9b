// The unit rules' roads: missions whose cells, decorations, tags and unit
// types give the player's orders the rules' other turns (the special
// order's effects, teleports, decorations that go off), played in the whole
// program by clicks on the in-game screen.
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
#include "exe/actions/actions.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/screens/ingame_controls.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_rules_missions.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::AnyOf;
using ::testing::Eq;
using ::testing::HasSubstr;

// The road to the first round's turn in the add-on's campaign, whose first
// mission the run's --mission= replaces: the deployment round ended, the
// turn screen passed.
std::string to_the_rules_first_round() {
  return std::string(kToTheMap) + kToTheBriefing + kToTheGame + round_step(0) + " " + kEndTurn + round_step(1) +
         " " + expect_step(exe::kScreenState, 3) + " ";
}

// The in-game panel's next-unit button (left strip, fifth row), and its
// cell view (right strip, sixth row): the camera high over the chosen
// unit's cell, which then lies under (317, 272); the next column's cell
// under (389, 274), the column before's under (246, 270).
constexpr char kNextUnit[] = "click:30,205 frame frame ";
constexpr char kCellView[] = "click:613,236 frame frame frame ";
// The special order: the order panel's second column, second row.
constexpr char kSpecialOrder[] = "click:449,430 frame frame frame frame frame ";
// A step of the chosen unit to the next column (or the column before),
// ending turned that way: pressed on the cell, the pointer moved on to its
// side, where the facing's handle is, and let go there. Then the cell view
// over it again.
std::string step(int dx) {
  const int x = dx > 0 ? 389 : 246, y = dx > 0 ? 274 : 270, side = dx > 0 ? 23 : -23;
  const std::string to = std::to_string(x + side) + "," + std::to_string(y);
  return "down:left," + std::to_string(x) + "," + std::to_string(y) + " frame move:" + to + " frame up:left," + to +
         " frame frame frame frame frame frame " + kCellView;
}
// The order panel's button in `column` and `row` (three columns of two
// from (404, 382), 30 x 48 each), clicked in its middle, with the frames
// its order takes.
std::string order_button_click(int column, int row) {
  return "click:" + std::to_string(exe::kOrderButtonX + exe::kOrderButtonWidth * column + exe::kOrderButtonWidth / 2) +
         "," + std::to_string(exe::kOrderButtonY + exe::kOrderButtonHeight * row + exe::kOrderButtonHeight / 2) +
         " frame frame frame frame frame ";
}
std::string chosen(size_t id) { return expect_step(exe::selection::kSelectedId, static_cast<uint32_t>(id), 0xffff) + " "; }

// How often the run's "hits" step reported `routine` entered (0: not at
// all).
int times_entered(const std::string& output, uint32_t routine) {
  char line[48];
  std::snprintf(line, sizeof line, "\nhit %06x ", routine);
  const size_t at = output.find(line);
  return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + std::strlen(line));
}

// A run of the rules' game in the engine `command` names (as in kEngines),
// its mission `mission` in place of the campaign's first.
GameRun run_rules(const recomp::testkit::TempFolder& folder, const std::string& mission, const std::string& script,
                  const char* command) {
  const EngineCommandLine command_line(command);
  Files files = game_files();
  add_rules_missions(files);
  write_folder(files, folder / "game");
  const GameRun run = run_game(folder, script, "--addon --mission=" + mission);
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
  EXPECT_EQ(run.code, 0) << command << run.output;
  EXPECT_EQ(run.output.find("Glide at ") == std::string::npos, *command != 0) << command << run.output;
  return run;
}

const uint8_t* cell_of(const std::vector<uint8_t>& saved, const MissionLayout& mission, Cell at) {
  const uint8_t* c = saved_cell(saved, mission, {at.first, at.second});
  if (c == nullptr) {
    ADD_FAILURE() << "a saved game of " << saved.size() << " bytes";
    static const uint8_t kNone[exe::kMapCellSize] = {};
    return kNone;
  }
  return c;
}
uint16_t occupant_of(const std::vector<uint8_t>& saved, const MissionLayout& mission, Cell at) {
  const uint8_t* c = cell_of(saved, mission, at);
  return static_cast<uint16_t>(c[exe::kCellOccupantId] | c[exe::kCellOccupantId + 1] << 8);
}

// ---- the special orders' mission ----

// In the first round, one unit after another:
// - the first seeker gives the special order on each cell of the row ahead
//   of it, stepping on after each: the pick-ups raise its values, flags and
//   counter and mission value 10, the messages show, every tag is taken;
// - the second seeker clears the decoration ahead of it, then steps on,
//   turning the scene object's part one way and then the other from the
//   two cells before it, and places a decoration of the first kind on the
//   cell after them;
// - the pusher pushes the crate into the pond, where it sinks;
// - the first traveller steps onto its teleport's entrance and comes out at
//   the free exit;
// - the walker steps toward column 0, which brings the decoration of the
//   second kind beside it: it goes off, and its blast destroys the walker;
// - the second traveller steps onto the entrance whose exit is held: it is
//   lost on the entrance.
// That leaves player 0 no unit with moves: the computer side's turn follows
// and round 2 begins, where the decoration of the first kind counts one
// turn down. Then a quick save, a quick load of it (which places the
// decorations again) and the turn's end, to round 3, where it counts down
// once more. Checked in the routines the run entered, in the games saved in
// rounds 2 and 3, in memory and in the pictures of the cell view.
void play_the_special_orders(const char* command) {
  const MissionLayout mission = special_mission();
  recomp::testkit::TempFolder folder;
  std::string first_seeker = chosen(kFirstSeeker) + kCellView;
  for (size_t k = 0; k + 1 < std::size(kRowTags); ++k) first_seeker += kSpecialOrder + step(1);
  first_seeker += kSpecialOrder;
  const std::string second_seeker = kNextUnit + chosen(kSecondSeeker) + kCellView + kSpecialOrder + step(1) +
                                    kSpecialOrder + step(1) + kSpecialOrder + step(1) + kSpecialOrder;
  const std::string pusher = kNextUnit + chosen(kPusher) + kCellView + "shot:push0 " + kSpecialOrder + kCellView +
                             "shot:push1 ";
  const std::string free_traveller =
      kNextUnit + chosen(kFreeTraveller) + kCellView + "shot:travel0 " + step(1) + "shot:travel1 ";
  const std::string walker = kNextUnit + chosen(kRulesWalker) + kCellView + step(-1);
  const std::string lost_traveller = chosen(kLostTraveller) + kCellView + step(1);
  // The last unit's loss leaves player 0 no unit with moves: the turn ends
  // and the computer side's begins.
  const std::string script = to_the_rules_first_round() + "profile " + first_seeker + second_seeker + pusher +
                             free_traveller + walker + lost_traveller + "frame frame " +
                             expect_step(exe::kScreenState, 3) + " " + round_step(2) + " " + kQuickSave + kQuickLoad +
                             expect_step(exe::kScreenState, 3) + " " + round_step(2) + " " + to_the_next_round(3) +
                             peek(exe::mission_value(kSpecialEventsIndex)) + peek(exe::mission_value(kPickUpValueIndex)) +
                             peek(exe::player_stats_record(0) + exe::kStatsLossesMission) + "hits:400000 quit";
  const GameRun run = run_rules(folder, kSpecialMissionName, script, command);

  // The scenes the orders played, each as often as the orders met its cause.
  const struct {
    uint32_t routine;
    int times;
    const char* what;
  } reached[] = {
      {exe::PlayObjectEventSequence.address, 13, "the messages of the first seeker's row"},
      {exe::ClearDecorationAhead.address, 1, "the decoration ahead cleared"},
      {exe::PlayActionSequence10.address, 1, "its scene"},
      {exe::PlayActionSequence8.address, 2, "the toggles' scene"},
      {exe::PlayActionSequence9.address, 1, "the placed decoration's scene"},
      {exe::PlaySpecialOrderSequence.address, 1, "the push"},
      {exe::TeleportUnitFromCell.address, 2, "the teleports"},
      {exe::PlayEffectFollowSequence3.address, 1, "the free exit's scene"},
      {exe::PlayActionSequence7.address, 1, "the held exit's loss"},
      {exe::FindNeighbourCellOfKind2.address, 1, "the walker's step by the decoration"},
      {exe::ResolveAttack2.address, 1, "its blast"},
      // The special order's, round 2's and round 3's count down, and the
      // quick load's.
      {exe::PlaceCellDecoration1.address, 4, "the decoration of the first kind placed"},
  };
  for (const auto& r : reached) EXPECT_EQ(times_entered(run.output, r.routine), r.times) << command << ": " << r.what;

  // The game saved quickly in round 2, after the computer side's turn.
  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
  const std::vector<SavedUnit> units = saved_units(saved, mission);
  ASSERT_EQ(units.size(), mission.units.size()) << command;
  // The first seeker: on the row's last cell but one, every pick-up taken:
  // its three values and the fourth, the advancement points its class
  // gives (255), the flags and the counter of four.
  EXPECT_EQ(units[kFirstSeeker].at, std::make_pair(14, 15)) << command;
  const uint8_t* seeker = saved_unit_record(saved, mission, kFirstSeeker);
  for (uint32_t at = exe::kUnitStateBytes; at < exe::kUnitStateBytes + 4; ++at)
    EXPECT_EQ(seeker[at], 1) << command << ", value +" << at;
  EXPECT_EQ(seeker[exe::kUnitClassValue], 255) << command;
  for (uint32_t at : {exe::kUnitClassChangeAllowed, exe::kUnitAheadGate, exe::kUnitHasCounter,
                      exe::kUnitClassValue2Doubled})
    EXPECT_EQ(seeker[at], 1) << command << ", flag +" << at;
  EXPECT_EQ(seeker[exe::kUnitCounter], 4) << command;
  for (uint8_t x = 3; x <= 15; ++x) EXPECT_EQ(cell_of(saved, mission, {x, 15})[exe::kCellMarker], 0) << command << ", x " << int{x};
  // The second seeker: the decoration ahead of it gone; the toggles' tags
  // and the scene objects' parts turned one way (10 frames of -80) and the
  // other; the decoration of the first kind of six turns, one gone at
  // round 2's start.
  EXPECT_EQ(units[kSecondSeeker].at, std::make_pair(int{kToggleCells[1].first}, int{kToggleCells[1].second})) << command;
  EXPECT_EQ(cell_of(saved, mission, kClearedCell)[exe::kCellDecorKind], exe::kNoLink) << command;
  for (size_t k = 0; k < 2; ++k) EXPECT_EQ(cell_of(saved, mission, kToggleCells[k])[exe::kCellMarker], kToggledTags[k]) << command;
  const size_t objects_at = saved_unit_at(mission, exe::kUnitSlotCount) + exe::kSceneModuleBlockSize;
  // The scenes of the first two messages found the object on the first's
  // cell (the second's a cell on, within their reach) and each turned its
  // first part 20 frames of 20.
  ASSERT_GT(saved.size(), objects_at + 3 * exe::kSceneObjectSize) << command;
  constexpr int kFirstParts[3] = {-800, 800, 2 * 20 * 20};
  for (size_t k = 0; k < 3; ++k) {
    const size_t at = objects_at + exe::kSceneObjectSize * k + exe::kObjectWords;
    EXPECT_EQ(static_cast<int16_t>(saved[at] | saved[at + 1] << 8), kFirstParts[k]) << command << ", object " << k;
  }
  const uint8_t* marked = cell_of(saved, mission, kMarkCell);
  EXPECT_EQ(marked[exe::kCellMarker], kMarkedTag) << command;
  EXPECT_EQ(marked[exe::kCellDecorKind], 1) << command;
  EXPECT_EQ(marked[exe::kCellDecorCounter], 5) << command;
  // The crate sank in the pond; the free traveller stands on its exit; the
  // other is lost on its entrance, the exit's guard whole; the walker set
  // off the decoration beside it, whose blast destroyed it.
  EXPECT_EQ(units[kPusher].at, std::make_pair(int{kPusherCell.first}, int{kPusherCell.second})) << command;
  EXPECT_FALSE(units[kPondCrate].in_use) << command;
  for (const Cell& c : {kPondCrateCell, kPondCell}) EXPECT_EQ(occupant_of(saved, mission, c), exe::kNoUnitId) << command;
  EXPECT_EQ(units[kFreeTraveller].at, std::make_pair(int{kFreeExit.first}, int{kFreeExit.second})) << command;
  EXPECT_EQ(occupant_of(saved, mission, kFreeExit), kFreeTraveller) << command;
  EXPECT_EQ(occupant_of(saved, mission, kFreeEntrance), exe::kNoUnitId) << command;
  EXPECT_FALSE(units[kLostTraveller].in_use) << command;
  EXPECT_EQ(occupant_of(saved, mission, kGuardedEntrance), exe::kNoUnitId) << command;
  EXPECT_EQ(units[kExitGuard].hit_points, 10) << command;
  EXPECT_EQ(occupant_of(saved, mission, kGuardedExit), kExitGuard) << command;
  EXPECT_FALSE(units[kRulesWalker].in_use) << command;
  EXPECT_EQ(units[kRulesWalker].at, std::make_pair(kRulesWalkerCell.first - 1, int{kRulesWalkerCell.second})) << command;
  EXPECT_EQ(cell_of(saved, mission, kMineCell)[exe::kCellDecorKind], exe::kNoLink) << command;
  // Every special order on a tag raised the script's event; the pick-ups
  // raised mission value 10 by 20 and 10, and by 50 more when the drawn
  // tag was the third's. Player 0 lost the walker and the traveller.
  const std::vector<int32_t> events = peeked(run.output, exe::mission_value(kSpecialEventsIndex));
  const std::vector<int32_t> value = peeked(run.output, exe::mission_value(kPickUpValueIndex));
  const std::vector<int32_t> losses = peeked(run.output, exe::player_stats_record(0) + exe::kStatsLossesMission);
  ASSERT_EQ(events.size(), 1u) << command;
  EXPECT_EQ(events[0], 16) << command;
  ASSERT_EQ(value.size(), 1u) << command;
  EXPECT_THAT(value[0], AnyOf(Eq(30), Eq(80))) << command;
  ASSERT_EQ(losses.size(), 1u) << command;
  EXPECT_EQ(losses[0], 2) << command;
  // Round 3's start counted the decoration down once more.
  const std::vector<uint8_t> later = file_bytes(folder / "game/Save/Addn33.sav");
  EXPECT_EQ(later[exe::kSavePlayerBlockAt + exe::player_block::kTurnCounter], 3) << command;
  EXPECT_EQ(cell_of(later, mission, kMarkCell)[exe::kCellDecorCounter], 4) << command;

  // In the cell view over the pusher the crate's model stands on the next
  // column's cell before the push, and neither there nor on the pond after
  // it; over the free traveller, before its step nothing stands two rows
  // beyond it, after it the exit's guard does.
  const uint16_t orange = model_textures()[0].colours[0];
  const auto models = [&](const char* shot, Area box) { return count_colour(picture(folder, shot), box, orange).first; };
  constexpr Area kNextCell{370, 240, 410, 300}, kPondBox{440, 240, 480, 300}, kOwnCell{297, 240, 337, 300},
      kTwoRowsOn{297, 105, 337, 165};
  EXPECT_GT(models("push0", kNextCell), 10) << command;
  EXPECT_EQ(models("push1", kNextCell), 0) << command;
  EXPECT_EQ(models("push1", kPondBox), 0) << command;
  EXPECT_GT(models("travel0", kOwnCell), 10) << command;
  EXPECT_EQ(models("travel0", kTwoRowsOn), 0) << command;
  EXPECT_GT(models("travel1", kOwnCell), 10) << command;
  EXPECT_GT(models("travel1", kTwoRowsOn), 10) << command;
}

TEST(SyntheticRules, TheSpecialOrdersTeleportsAndMinesGlide) { play_the_special_orders(kEngines[0]); }
TEST(SyntheticRules, TheSpecialOrdersTeleportsAndMinesSoftwareEngine) { play_the_special_orders(kEngines[1]); }

// ---- the type rules' and transitions' mission ----

// The text of the `nth` peeks of the words covering [at, at + size), up to
// its terminator.
std::string peeked_text(const std::string& output, uint32_t at, uint32_t size, size_t nth) {
  std::string text;
  for (uint32_t a = at; a < at + size; ++a) {
    const std::vector<int32_t> word = peeked(output, a & ~3u);
    if (word.size() <= nth) return text + "?";
    const char c = static_cast<char>(static_cast<uint32_t>(word[nth]) >> 8 * (a & 3u));
    if (c == 0) return text;
    text += c;
  }
  return text;
}

// The record of the unit on cell `at` of a saved game, or nullptr when the
// cell holds none.
const uint8_t* unit_on(const std::vector<uint8_t>& saved, const MissionLayout& mission, Cell at) {
  const uint16_t id = occupant_of(saved, mission, at);
  return id == exe::kNoUnitId ? nullptr : saved_unit_record(saved, mission, id);
}

// The words of the scene caption in a picture, each its number of glyphs:
// the glyphs' top edges along the caption's first row (y 84), runs of
// `colour` a glyph apart, wider gaps between words.
std::vector<int> caption_words(const recomp::png_test::DecodedPng& shot, uint16_t colour) {
  std::vector<int> words;
  const uint32_t scale = shot.width / 640;
  if (scale == 0 || shot.pixels.size() < size_t{3} * shot.width * shot.height) return words;
  const int want[3] = {(colour >> 11 & 31) * 255 / 31, (colour >> 5 & 63) * 255 / 63, (colour & 31) * 255 / 31};
  constexpr uint32_t kRow = 84;
  int run = 0, gap = 0, glyphs = 0;
  for (uint32_t x = 60; x < 580; ++x) {
    const uint8_t* pixel = &shot.pixels[3 * (kRow * scale * shot.width + x * scale)];
    bool on = true;
    for (int c = 0; c < 3; ++c) on = on && std::abs(pixel[c] - want[c]) <= 24;
    if (on) {
      if (run == 0 && glyphs > 0 && gap > 3) words.push_back(glyphs), glyphs = 0;
      ++run, gap = 0;
    } else {
      if (run > 0) ++glyphs;
      run = 0, ++gap;
    }
  }
  if (glyphs > 0) words.push_back(glyphs);
  return words;
}

// In the first round, one unit after another (the next-unit button
// choosing each in id order):
// - the seeker takes the class switch flag and, a step on, the counter;
// - the partner, beside the seeker, switches to the fusiliers (rule 2) and
//   attacks, after which the fusiliers' rule 3 makes it a surveyor;
// - the mortar's shell wounds every unit within reach but the seeker,
//   whose counter takes the hit;
// - the medic, wounded, steps toward column 0, which gives it back its hit
//   points (category 2);
// - the column's attackers: the husk, left with five hit points by a hit
//   of weapon kind 2, gives way to a wreck of no side (category 9); the
//   recruit becomes a medic (category 7), its armour from its own values;
//   the caller brings forth scouts around it (category 3, one draw a side);
//   the berserker drops its armour (category 1); the lancer, beside its
//   target, switches to the fusiliers before its attack (rule 1); the
//   captor takes its target (rule 4); the banisher's target leaves the map
//   (rule 5); the promoter, a champion since the round's start, destroys
//   the hulk, which promotes it by two levels, the scene of which shows
//   its caption;
// - the stalker (category 4), the scout (category 15) and the herald
//   (the units acted on) are chosen; the herald steps toward column 0,
//   which places three pickets two cells from it (category 6);
// - the sentry is set ready.
// In the computer side's turn the raider's attack on the sentry has the
// sentry fire back, its one shot, and round 2 begins, the camp refreshing
// the rifleman on it; the game saved quickly then holds it all. Round 3's
// start takes the overlay the first round's statements strewed, and the
// rifleman beside it, off the map.
// The attack's and the promotion's scene frames the road steps through,
// and the first of the four it takes a picture of (one every ten).
constexpr int kPromotionFrames = 100, kFirstCaptionShot = 70;
void play_the_type_rules(const char* command) {
  const MissionLayout mission = types_mission();
  recomp::testkit::TempFolder folder;
  const auto attack = [](int x, int y) {
    return "click:" + std::to_string(x) + "," + std::to_string(y) + " frame frame frame frame frame ";
  };
  // In the cell view over the chosen unit, the cell two columns on, and
  // three columns and two rows on.
  const std::string two_on = attack(460, 276), mortar_target = attack(525, 135);
  std::string script = "profile " + to_the_rules_first_round() + chosen(kTypesSeeker) + kCellView + kSpecialOrder + step(1) +
                       kSpecialOrder;
  script += kNextUnit + chosen(kPartner) + kCellView + two_on;
  script += kNextUnit + chosen(kTypesMortar) + kCellView + mortar_target;
  script += kNextUnit + chosen(kMedic) + kCellView + step(-1);
  for (const ColumnAttack& a : kColumnAttacks) {
    script += kNextUnit + chosen(a.id) + kCellView;
    if (a.id == kLancer) {
      script += attack(389, 274);
    } else if (a.id == kPromoter) {
      // The promotion's scene follows the attack's (whose shot flies to the
      // hulk and ends there): the two take 108 frames, and the caption shows
      // while the promotion circles the promoter, from about the 75th on.
      script += "click:460,276 ";
      for (int f = 1; f <= kPromotionFrames; ++f) {
        script += "scene ";
        if (f >= kFirstCaptionShot && f % 10 == 0) script += peek(exe::kSequenceOverlayMode) + "shot:promotion" + std::to_string(f) + " ";
      }
      script += "frame frame frame " + peeks(exe::kSequenceCaptionText, 16) + peek(exe::kSequenceCaptionColourA);
    } else {
      script += two_on;
    }
  }
  for (size_t id : {kStalker, kTypesScout}) script += kNextUnit + chosen(id) + kCellView;
  script += kNextUnit + chosen(kHerald) + kCellView + step(-1);
  script += kNextUnit + chosen(kSentry) + kCellView + order_button_click(0, 0);
  script += to_the_next_round(2) + peeks(exe::kSequenceCaptionText, 8) + kQuickSave + to_the_next_round(3) +
            "hits:400000 quit";
  const GameRun run = run_rules(folder, kTypesMissionName, script, command);

  const struct {
    uint32_t routine;
    int least;
    const char* what;
  } reached[] = {
      {exe::InitUnitFromType.address, 1, "the recruit's new type"},
      {exe::AdvanceUnitClass.address, 1, "the duelist's advance"},
      {exe::DecrementUnitCounter.address, 1, "the counter taking the shell's hit"},
      {exe::MarkSpecialRangeCells.address, 1, "the scout's special range"},
      {exe::GetUnitSpecialCode.address, 1, "its code"},
      {exe::CanUnitReachCell.address, 1, "the open and reachable cells' classes"},
      {exe::PlayActionSequence4.address, 1, "the promotion's scene"},
      {exe::PlayActionSequence5.address, 1, "the sentry's last shot"},
      {exe::PlayActionSequence2.address, 2, "the camp's rest at rounds 2 and 3"},
      {exe::PlayUnitRemovalSequence.address, 1, "the strewn overlay's removal"},
      {exe::FindNextFlaggedUnitOfPlayer.address, 1, "the next unit"},
  };
  for (const auto& r : reached) EXPECT_GE(times_entered(run.output, r.routine), r.least) << command << ": " << r.what;

  // Round 2's game, saved quickly after the computer side's turn.
  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
  ASSERT_EQ(saved[exe::kSavePlayerBlockAt + exe::player_block::kTurnCounter], 2) << command;
  const auto unit = [&](size_t id) { return saved_unit_record(saved, mission, id); };
  const auto at = [](const uint8_t* u) { return std::make_pair(int{u[exe::kUnitCellX]}, int{u[exe::kUnitCellY]}); };
  // The seeker's flag and counter, one hit taken.
  EXPECT_EQ(unit(kTypesSeeker)[exe::kUnitClassChangeAllowed], 1) << command;
  EXPECT_EQ(unit(kTypesSeeker)[exe::kUnitHasCounter], 1) << command;
  EXPECT_EQ(unit(kTypesSeeker)[exe::kUnitCounter], 3) << command;
  EXPECT_EQ(unit(kTypesSeeker)[exe::kUnitInUse], 10) << command;
  // The shell's two hit points: the partner, the mortar, the herald, the
  // rifleman on the edge of its reach and its target (which the partner
  // hit first); the medic's, given back by its step.
  for (const auto& [id, hit_points] : {std::pair{kPartner, 8}, {kTypesMortar, 10}, {kHerald, 8}, {kStrewnVictim, 8},
                                       {kMortarTarget, 6}, {kMedic, 12}})
    EXPECT_EQ(unit(id)[exe::kUnitInUse], hit_points) << command << ", unit " << id;
  EXPECT_EQ(at(unit(kMedic)), std::make_pair(kMedicCell.first - 1, int{kMedicCell.second})) << command;
  // The classes: the rules 1 and 2 switched to the fusiliers, whose rule 3
  // then made surveyors of them, as of every fusilier that attacked; the
  // captor and the banisher kept theirs; the duelist advanced.
  for (size_t id : {kPartner, kHuskHunter, kCaller, kBerserker, kLancer, kCharger})
    EXPECT_EQ(unit(id)[exe::kUnitClassIndex], kSurveyorClass) << command << ", unit " << id;
  EXPECT_EQ(unit(kCaptor)[exe::kUnitClassIndex], kCaptorClass) << command;
  EXPECT_EQ(unit(kBanisher)[exe::kUnitClassIndex], kBanisherClass) << command;
  EXPECT_EQ(unit(kPromoter)[exe::kUnitClassIndex], kChampionClass) << command;
  // The husk's cell holds a wreck of no side; the recruit is a medic, of
  // the medic's class and hit points, no armour by its own values; the
  // berserker dropped its armour.
  const Cell husk{3, 11};
  const uint8_t* wreck = unit_on(saved, mission, husk);
  ASSERT_NE(wreck, nullptr) << command;
  EXPECT_EQ(wreck[exe::kUnitTypeIndex], kWreckType) << command;
  EXPECT_EQ(wreck[exe::kUnitOwner], exe::kNoOwner) << command;
  EXPECT_EQ(unit(kRecruit)[exe::kUnitTypeIndex], kMedicType) << command;
  EXPECT_EQ(unit(kRecruit)[exe::kUnitClassIndex], kOrderlyClass) << command;
  EXPECT_EQ(unit(kRecruit)[exe::kUnitInUse], 12) << command;
  for (size_t id : {kRecruit, kBerserker}) {
    EXPECT_EQ(unit(id)[exe::kUnitStateCode], 0) << command << ", unit " << id;
    EXPECT_EQ(unit(id)[exe::kUnitStateCode2], 0) << command << ", unit " << id;
  }
  // The caller's scouts: none to four, each on a cell beside it or a free
  // one next to that, of player 0 (a draw each).
  int scouts = 0;
  for (size_t id = mission.units.size(); id < exe::kUnitSlotCount; ++id) {
    const uint8_t* u = unit(id);
    if (u[exe::kUnitInUse] == 0 || u[exe::kUnitTypeIndex] != kRulesScoutType) continue;
    ++scouts;
    EXPECT_EQ(u[exe::kUnitOwner], 0) << command;
    EXPECT_LE(std::abs(u[exe::kUnitCellX] - 1) + std::abs(u[exe::kUnitCellY] - kColumnAttacks[2].row), 3) << command;
  }
  EXPECT_LE(scouts, 4) << command;
  // The targets: two hit points each; the captor's taken by player 0; the
  // banisher's and the hulk gone; the stalker's untouched.
  for (size_t k = 0; k < std::size(kColumnAttacks); ++k) {
    const ColumnAttack& a = kColumnAttacks[k];
    const uint8_t* target = unit_on(saved, mission, {a.target_x, a.row});
    if (a.id == kBanisher || a.id == kPromoter) {
      EXPECT_EQ(target, nullptr) << command << ", target of " << a.id;
      continue;
    }
    ASSERT_NE(target, nullptr) << command << ", target of " << a.id;
    if (a.id == kHuskHunter) continue;
    EXPECT_EQ(target[exe::kUnitInUse], 8) << command << ", target of " << a.id;
    EXPECT_EQ(target[exe::kUnitOwner], a.id == kCaptor ? 0 : exe::kNoOwner) << command << ", target of " << a.id;
  }
  EXPECT_EQ(unit(kStalkersTarget)[exe::kUnitInUse], 10) << command;
  // The promoter: the hulk's 8, doubled in the campaign, as rank points:
  // two levels.
  EXPECT_EQ(unit(kPromoter)[exe::kUnitSecondStrength], 24) << command;
  // The pickets, two cells from the herald's new cell by its facing
  // (toward column 0: the cells behind its left).
  const Cell herald{static_cast<uint8_t>(kHeraldCell.first - 1), kHeraldCell.second};
  EXPECT_EQ(at(unit(kHerald)), std::make_pair(int{herald.first}, int{herald.second})) << command;
  for (const Cell& c : {Cell{10, 9}, Cell{11, 8}, Cell{12, 8}}) {
    const uint8_t* picket = unit_on(saved, mission, c);
    ASSERT_NE(picket, nullptr) << command << ", " << int{c.first} << "," << int{c.second};
    EXPECT_EQ(picket[exe::kUnitTypeIndex], kPicketType) << command;
    EXPECT_EQ(picket[exe::kUnitOwner], 0) << command;
  }
  // The raider's attack and the sentry's one shot back.
  EXPECT_EQ(unit(kSentry)[exe::kUnitInUse], 8) << command;
  EXPECT_EQ(unit(kRaider)[exe::kUnitInUse], 8) << command;

  // Round 3's start took the strewn overlay and the rifleman beside it.
  const std::vector<uint8_t> later = file_bytes(folder / "game/Save/Addn33.sav");
  EXPECT_EQ(later[exe::kSavePlayerBlockAt + exe::player_block::kTurnCounter], 3) << command;
  EXPECT_EQ(cell_of(later, mission, kStrewnCell)[exe::kCellOverlayKind], exe::kNoLink) << command;
  EXPECT_EQ(cell_of(saved, mission, kStrewnCell)[exe::kCellOverlayKind], 4) << command;
  EXPECT_EQ(occupant_of(later, mission, kStrewnVictimCell), exe::kNoUnitId) << command;

  // The scenes' captions, in the game's caption buffer after them: the
  // promotion's, and the camp's rest as round 2 began.
  EXPECT_EQ(peeked_text(run.output, exe::kSequenceCaptionText, 16, 0), "Promoted by 2") << command;
  EXPECT_EQ(peeked_text(run.output, exe::kSequenceCaptionText, 8, 1), "Rested") << command;
  const std::vector<int32_t> colours = peeked(run.output, exe::kSequenceCaptionColourA);
  ASSERT_EQ(colours.size(), 1u) << command;
  EXPECT_EQ(static_cast<uint32_t>(colours[0]), 0x632cffffu) << command;  // white on grey
  // While the promotion's scene circled the promoter its caption showed in
  // white over the view: three words of 8, 2 and 1 glyphs.
  const std::vector<int32_t> modes = peeked(run.output, exe::kSequenceOverlayMode);
  ASSERT_EQ(modes.size(), 4u) << command;
  int captions = 0;
  for (size_t k = 0; k < modes.size(); ++k) {
    if (modes[k] != 3) continue;
    ++captions;
    EXPECT_EQ(caption_words(picture(folder, "promotion" + std::to_string(kFirstCaptionShot + 10 * k)), 0xffff),
              (std::vector<int>{8, 2, 1}))
        << command << ", frame " << kFirstCaptionShot + 10 * k;
  }
  EXPECT_GT(captions, 0) << command;
}

TEST(SyntheticRules, TheTypeRulesAndTransitionsGlide) { play_the_type_rules(kEngines[0]); }
TEST(SyntheticRules, TheTypeRulesAndTransitionsSoftwareEngine) { play_the_type_rules(kEngines[1]); }

// ---- the malfunctions' mission ----

// The step that empties the scene caption (its first word set to 0).
std::string clear_caption() {
  char step[40];
  std::snprintf(step, sizeof step, "poke:%x,0 ", exe::kSequenceCaptionText & ~3u);
  return step;
}

// How many pixels of the box (640 x 480 coordinates, each pixel of it)
// differ between two pictures of one size.
int pixels_changed(const recomp::png_test::DecodedPng& a, const recomp::png_test::DecodedPng& b, Area box) {
  const uint32_t scale = a.width / 640;
  if (scale == 0 || a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() ||
      a.pixels.size() < size_t{3} * a.width * a.height)
    return -1;
  int changed = 0;
  for (uint32_t y = box.y0; y < box.y1; ++y)
    for (uint32_t x = box.x0; x < box.x1; ++x) {
      const size_t at = 3 * (size_t{y} * scale * a.width + size_t{x} * scale);
      changed += std::memcmp(&a.pixels[at], &b.pixels[at], 3) != 0 ? 1 : 0;
    }
  return changed;
}

// The outcomes of an attack at a malfunction's risk, by its scene's
// caption.
enum Outcome { kClear, kBlownUp, kJammed, kBadlyJammed };
// The clock of a malfunctions' run in each engine (whose frames take the
// game's clock on by different waits): from it the five rolls give every
// outcome, in the order the next-unit button chooses the grenadiers (0, 2,
// 3, 4, then 1: the first one's loss chooses the next unit, which the
// button then passes by).
struct MisfireRun {
  uint32_t clock;
  Outcome outcomes[5];
};
constexpr MisfireRun kMisfireRuns[] = {{69000, {kBlownUp, kBadlyJammed, kJammed, kJammed, kClear}},
                                       {68000, {kBlownUp, kClear, kBadlyJammed, kJammed, kBadlyJammed}}};
constexpr size_t kMisfireOrder[5] = {0, 2, 3, 4, 1};

// In the first round each grenadier in turn attacks the bystander two
// cells on. Its class's shot limit is 0, so each attack first rolls for a
// malfunction: a grenadier blown up leaves the map, with its scene; one
// jammed (its class's weapon kind, 1, jams it lightly) or badly jammed
// keeps its weapon state, 2 or 5, with its scene and the class block's
// badge on the panel, and its target is untouched; one whose weapon stays
// clear hits its target for two hit points. Checked in the scenes'
// captions (the game's caption buffer after each attack), the routines
// entered, the game saved quickly after them and the panel's pictures
// before and after each attack.
void play_the_misfires(const char* command, const MisfireRun& expected) {
  const MissionLayout mission = misfire_mission();
  recomp::testkit::TempFolder folder;
  std::string script = "clock:" + std::to_string(expected.clock) + " profile " + to_the_rules_first_round();
  for (size_t k = 0; k < std::size(kMisfireOrder); ++k) {
    const std::string n = std::to_string(k);
    script += (k == 0 ? std::string() : std::string(kNextUnit)) + chosen(kMisfireOrder[k]) + kCellView + "shot:before" +
              n + " " + clear_caption() + "click:460,276 frame frame frame frame frame shot:after" + n + " " +
              peeks(exe::kSequenceCaptionText, 16) + peek(exe::kSequenceCaptionColourA);
  }
  script += kQuickSave + expect_step(exe::kScreenState, 3) + " " + round_step(1) + " hits:400000 quit";
  const GameRun run = run_rules(folder, kMisfireMissionName, script, command);

  // The outcome of each attack, by its scene's caption.
  const struct {
    const char* caption;
    Outcome outcome;
    int weapon_state;
  } kOutcomes[] = {{"", kClear, 0}, {"Blown up", kBlownUp, 0}, {"Jammed", kJammed, 2}, {"Badly jammed", kBadlyJammed, 5}};
  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
  ASSERT_EQ(saved[exe::kSavePlayerBlockAt + exe::player_block::kTurnCounter], 1) << command;
  const std::vector<int32_t> colours = peeked(run.output, exe::kSequenceCaptionColourA);
  ASSERT_EQ(colours.size(), std::size(kMisfireOrder)) << command;
  int scenes = 0;
  for (size_t k = 0; k < std::size(kMisfireOrder); ++k) {
    const size_t id = kMisfireOrder[k];
    const std::string caption = peeked_text(run.output, exe::kSequenceCaptionText, 16, k);
    const auto* found = std::find_if(std::begin(kOutcomes), std::end(kOutcomes),
                                     [&](const auto& o) { return caption == o.caption; });
    ASSERT_NE(found, std::end(kOutcomes)) << command << ", grenadier " << id << ": " << caption;
    EXPECT_EQ(found->outcome, expected.outcomes[k]) << command << ", grenadier " << id << ": " << caption;
    const Cell cell{1, kGrenadierRows[id]}, target_cell{3, kGrenadierRows[id]};
    const uint8_t* grenadier = saved_unit_record(saved, mission, id);
    const uint8_t* target = saved_unit_record(saved, mission, kFirstBystander + id);
    EXPECT_EQ(target[exe::kUnitInUse], found->outcome == kClear ? 8 : 10) << command << ", grenadier " << id;
    EXPECT_EQ(occupant_of(saved, mission, target_cell), kFirstBystander + id) << command << ", grenadier " << id;
    // The scene draws in red on dark red.
    if (found->outcome != kClear) {
      ++scenes;
      EXPECT_EQ(static_cast<uint32_t>(colours[k]), 0x6000f800u) << command << ", grenadier " << id;
    }
    if (found->outcome == kBlownUp) {
      EXPECT_EQ(grenadier[exe::kUnitInUse], 0) << command << ", grenadier " << id;
      EXPECT_EQ(occupant_of(saved, mission, cell), exe::kNoUnitId) << command << ", grenadier " << id;
      continue;
    }
    EXPECT_EQ(grenadier[exe::kUnitInUse], 10) << command << ", grenadier " << id;
    EXPECT_EQ(grenadier[exe::kUnitStatusCountdown], found->weapon_state) << command << ", grenadier " << id;
    EXPECT_EQ(occupant_of(saved, mission, cell), id) << command << ", grenadier " << id;
    // The panel, which shows the chosen grenadier before and after its
    // attack, gains the class block's badge where its weapon jammed, and
    // nothing changes there where it stayed clear.
    const int changed =
        pixels_changed(picture(folder, "before" + std::to_string(k)), picture(folder, "after" + std::to_string(k)),
                       Area{228, 436, 252, 460});
    if (found->outcome == kClear) EXPECT_EQ(changed, 0) << command << ", grenadier " << id;
    else EXPECT_GT(changed, 40) << command << ", grenadier " << id;
  }
  EXPECT_EQ(times_entered(run.output, exe::CheckWeaponMalfunction.address), 5) << command;
  EXPECT_EQ(times_entered(run.output, exe::PlayActionSequence1.address), scenes) << command;
  EXPECT_EQ(scenes, 4) << command;
  // Each scene's effect at the grenadier's cell; the blown one's particles
  // of kinds 50 and 60 (which the attacks themselves do not spawn).
  EXPECT_GE(times_entered(run.output, exe::SpawnEffectKind14AtCell.address), scenes) << command;
  EXPECT_EQ(times_entered(run.output, exe::SpawnParticlesKind50AtCell.address), 1) << command;
  EXPECT_EQ(times_entered(run.output, exe::SpawnParticlesKind60TowardCell.address), 1) << command;
}

TEST(SyntheticRules, TheMalfunctionsGlide) { play_the_misfires(kEngines[0], kMisfireRuns[0]); }
TEST(SyntheticRules, TheMalfunctionsSoftwareEngine) { play_the_misfires(kEngines[1], kMisfireRuns[1]); }

// ---- the attack areas' mission ----

// In the first round each bombard in turn attacks its target, two cells on,
// and its class's pattern chooses the cells the attack strikes: a main
// strike (the class's damage, which takes two hit points) or a strike
// beside it (seven tenths of it, which destroys a rifleman):
// - around the attacker (class 4): the bombard's own cell takes the main
//   strike and the unit beside it the other; its target and the units by
//   the target are untouched;
// - the immobilising strike (class 3): the target alone, struck for no
//   damage and, having no counter to take the strike, immobilised (no
//   moves left);
// - the target and its ring (class 7): the target the main strike, the
//   units beside and behind it the other; the unit by the bombard, two
//   cells from the target, untouched;
// - the cone and the spread (classes 5 and 8): the target and the unit
//   behind it, on the attacker's line, each a main strike; the unit beside
//   the target, off the attacker's arc, and the one by the bombard
//   untouched (the synthetic game's direction thresholds are zero, so a
//   cell off the attacker's row lies toward a row, off an arc that faces
//   along it).
// Checked in the game saved quickly after the five attacks and in the cell
// view over the bombards after the first, the third and the fourth.
void play_the_attack_areas(const char* command) {
  const MissionLayout mission = areas_mission();
  recomp::testkit::TempFolder folder;
  std::string script = "profile " + to_the_rules_first_round();
  for (size_t k = 0; k < std::size(kAreaSlots); ++k)
    script += (k == 0 ? std::string() : std::string(kNextUnit)) + chosen(k) + kCellView +
              "click:460,276 frame frame frame frame frame shot:area" + std::to_string(k) + " ";
  script += kQuickSave + expect_step(exe::kScreenState, 3) + " " + round_step(1) + " hits:400000 quit";
  const GameRun run = run_rules(folder, kAreasMissionName, script, command);
  EXPECT_EQ(times_entered(run.output, exe::MarkAttackArea.address), 5) << command;

  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
  ASSERT_EQ(saved[exe::kSavePlayerBlockAt + exe::player_block::kTurnCounter], 1) << command;
  const auto hit_points = [&](size_t id) { return int{saved_unit_record(saved, mission, id)[exe::kUnitInUse]}; };
  constexpr int kWhole = 10, kStruck = 8, kDestroyed = 0;
  // Each slot's bombard, target, the unit beside the target, by the bombard
  // and behind the target.
  const struct {
    int bombard, target, beside_target, beside_bombard, behind;
  } kAfter[std::size(kAreaSlots)] = {
      {kStruck, kWhole, kWhole, kDestroyed, kWhole},      // around the attacker
      {kWhole, kWhole, kWhole, kWhole, kWhole},           // the immobilising strike
      {kWhole, kStruck, kDestroyed, kWhole, kDestroyed},  // the target and its ring
      {kWhole, kStruck, kWhole, kWhole, kStruck},         // the cone
      {kWhole, kStruck, kWhole, kWhole, kStruck},         // the spread
  };
  for (size_t k = 0; k < std::size(kAfter); ++k) {
    const std::string slot = std::string(command) + ", class " + std::to_string(kAreaSlots[k].unit_class);
    EXPECT_EQ(hit_points(k), kAfter[k].bombard) << slot;
    EXPECT_EQ(hit_points(area_unit(k, kAreaTarget)), kAfter[k].target) << slot;
    EXPECT_EQ(hit_points(area_unit(k, kBesideTarget)), kAfter[k].beside_target) << slot;
    EXPECT_EQ(hit_points(area_unit(k, kBesideBombard)), kAfter[k].beside_bombard) << slot;
    EXPECT_EQ(hit_points(area_unit(k, kBehindTarget)), kAfter[k].behind) << slot;
    for (AreaUnit which : {kAreaTarget, kBesideTarget, kBesideBombard, kBehindTarget})
      EXPECT_EQ(occupant_of(saved, mission, area_cell(k, which)),
                hit_points(area_unit(k, which)) == kDestroyed ? exe::kNoUnitId : area_unit(k, which))
          << slot << ", unit " << which;
  }
  // The immobilising strike's target, and no other unit of the slot.
  constexpr uint8_t kImmobilised = 5;  // the unit's order byte
  for (AreaUnit which : {kAreaTarget, kBesideTarget, kBesideBombard, kBehindTarget}) {
    const uint8_t* unit = saved_unit_record(saved, mission, area_unit(1, which));
    EXPECT_EQ(unit[exe::kUnitOrderCode] == kImmobilised, which == kAreaTarget) << command << ", unit " << which;
    if (which == kAreaTarget) {
      EXPECT_EQ(unit[exe::kUnitMovesLeft], 0) << command;
    }
  }
  // In the cell view over the bombard after its attack, the models of the
  // units still standing and none where a unit was destroyed: the own
  // cell, the target's two columns on, the cell behind it, and the cells a
  // row lower (below them on the screen).
  const uint16_t orange = model_textures()[0].colours[0];
  constexpr Area kOwn{297, 240, 337, 300}, kTarget{440, 240, 480, 300}, kBehind{510, 245, 550, 305},
      kBelowOwn{300, 325, 340, 370}, kBelowTarget{440, 325, 480, 370};
  for (size_t k : {size_t{0}, size_t{2}, size_t{3}}) {
    const recomp::png_test::DecodedPng shot = picture(folder, "area" + std::to_string(k));
    const auto shows = [&](Area box) { return count_colour(shot, box, orange).first > 10; };
    const std::string slot = std::string(command) + ", class " + std::to_string(kAreaSlots[k].unit_class);
    EXPECT_EQ(shows(kOwn), kAfter[k].bombard != kDestroyed) << slot;
    EXPECT_EQ(shows(kTarget), kAfter[k].target != kDestroyed) << slot;
    EXPECT_EQ(shows(kBehind), kAfter[k].behind != kDestroyed) << slot;
    EXPECT_EQ(shows(kBelowOwn), kAfter[k].beside_bombard != kDestroyed) << slot;
    EXPECT_EQ(shows(kBelowTarget), kAfter[k].beside_target != kDestroyed) << slot;
  }
}

TEST(SyntheticRules, TheAttackAreasGlide) { play_the_attack_areas(kEngines[0]); }
TEST(SyntheticRules, TheAttackAreasSoftwareEngine) { play_the_attack_areas(kEngines[1]); }

}  // namespace
}  // namespace game::synthetic
