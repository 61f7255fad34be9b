// A whole campaign played on the synthetic game: the first mission won, its
// survivors carried into the second, the second given up, and the way back
// to the session screen's start page; the second won from its saved game,
// and the campaign's ending page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/between_missions/result_screen.h"
#include "exe/display/text_windows.h"
#include "exe/players/players.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/shell/sound.h"
#include "exe/units/units.h"
#include "synthetic_files.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_run.h"
#include "synthetic_saves.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The first mission won, as the whole-mission road plays it: the first
// round's attack, the second round, and the third round's start, where the
// script gives player 0 its result and the result screen opens.
std::string to_the_won_result(const std::string& first_round) {
  return first_round + to_the_next_round(2) + kEndTurn + expect_step(exe::kScreenState, 4) + " " +
         expect_step(exe::player_stats_record(0) + exe::kStatsStatus, exe::kStatusOneGoal) + " ";
}

// The result screen's summary page: window 1 (the next mission, the one the
// won mission's record names) leads to the turn screen, with the mission
// file name the second mission's, which passes itself on to the campaign
// map (one player playing one side). The second mission's site on the
// campaign map (region 52, left of the middle of the view with entry 2's
// camera) chosen and confirmed opens its briefing.
constexpr char kNextMission[] = "click:260,430 frame frame ";

// A copy whose result screen's key table leads the edit codes of Tab (0)
// and Backspace (1) to the next and the previous open window, and Enter's
// (2) to the active window's choice; every other code does nothing.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> result_key_patches() {
  constexpr uint32_t kBodies[] = {0x45dae2, 0x45daf6, 0x45dafd, 0x45db24, 0x45da62, 0x45dc30};
  std::vector<uint8_t> table;
  for (uint32_t body : kBodies)
    for (int k = 0; k < 4; ++k) table.push_back(static_cast<uint8_t>(body >> 8 * k));
  return {{exe::kResultKeyTable, table}, {exe::kResultKeyBytes, {2, 1, 3, 5, 5, 5, 5, 5, 5, 5, 5, 5}}};
}
// The summary's next mission chosen by keys: from no active window Tab
// makes each next open window (0, 1 and 3 on the won summary) the active
// one, Backspace the one before, and Enter chooses window 1.
std::string next_mission_by_keys() {
  std::string steps;
  for (const auto& [key, active] : {std::pair{9, 0}, {9, 1}, {9, 3}, {8, 1}})
    steps += "key:" + std::to_string(key) + " frame " +
             expect_step(exe::kActiveTextWindow, static_cast<uint32_t>(active)) + " ";
  return steps + "key:13 frame frame ";
}
constexpr char kToTheSecondBriefing[] = "move:150,200 frame click:150,200 frame click:150,200 frame ";

// A click on the overlay list's row 7, in the middle of its width: slot 7
// saved into (its label typed next) or loaded.
const std::string kClickSlot7 = "move:" + std::to_string(kSavePanelX + 80) + "," +
                                std::to_string(kSavePanelY + 29 + 15 * 7 + 7) + " frame click:" +
                                std::to_string(kSavePanelX + 80) + "," + std::to_string(kSavePanelY + 29 + 15 * 7 + 7) +
                                " frame frame ";
const std::string kLoadSlot7 = kClickSlot7 + "frame ";

// The mission file name's first characters: "C2" and its end.
constexpr uint32_t kSecondMissionText = 0x3243;

// The first palette colour of the session screen's closing page.
constexpr int kClosingPictureColour = 24;

// Steps that report the sound slot of the ending page and whether each of
// the 21 sound slots holds a sound.
std::string sound_peeks() {
  std::string steps = peek(exe::kPrepEndingSound);
  for (int32_t slot = 0; slot < exe::kSoundSlotCount; ++slot) steps += peek(exe::sound_slot(slot) + exe::kSlotInUse);
  return steps;
}
std::string frames(int count) {
  std::string steps;
  for (int k = 0; k < count; ++k) steps += "frame ";
  return steps;
}

// The ending page's lines as the page lays them out: the text's top row,
// its style, and how far its text reaches to the right (6 pixels a
// character from x = 30).
struct EndingLine {
  uint32_t y;
  char style;
  uint32_t right;
};
std::vector<EndingLine> ending_layout() {
  std::vector<EndingLine> lines;
  uint32_t y = 30;
  for (const auto& [n, text] : ending_lines()) {
    if (text == "end") break;
    lines.push_back({y, text[0], 30 + 6 * static_cast<uint32_t>(text.size() - 1)});
    y += text[0] == '2' ? 30 : 22;
  }
  return lines;
}
// The colour a line's text is drawn in, by its style; 0 for a line the
// page draws nothing of.
uint16_t ending_colour(char style) {
  switch (style) {
    case '0': return 0xfff9;
    case '1': case '2': case '4': return 0x94b2;
    case '3': return 0xd69a;
    default: return 0;
  }
}
constexpr uint16_t kEndingRuleColour = 0x632c;

// The campaign's road in the add-on: the first mission won, the next
// mission chosen on the result screen by keys (in a copy whose key table
// leads them there): past the turn screen, which passes
// itself on, the campaign map opens on the second mission's entry (whose
// site is the second region), its briefing and start load it. After its
// deployment round player 0 gives up: every player is out, and the summary
// offers neither the next mission nor the same one again (window 0 leaves,
// window 3 saves). From its second page the campaign leaves for the
// session screen's start page, with no mission named any more; its picture
// is the start page's. A second run loads the second mission's game from
// the start page, and a third plays it from there to its win and the
// campaign's ending page.
TEST(SyntheticCampaign, WinsTheFirstMissionGivesUpTheSecondAndWinsItFromItsSaveToTheEnding) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files({.patches = result_key_patches()}), folder / "game");
  const std::string script =
      to_the_won_result(to_the_first_rounds_attack()) + next_mission_by_keys() + expect_step(exe::kScreenState, 2) +
      " " +
      expect_step(exe::kPreviousScreenState, 6) + " " + expect_step(exe::kPrepPage, exe::kPrepMapPage) + " " +
      expect_step(exe::kPrepMissionOption, 2) + " " + kToTheSecondBriefing +
      expect_step(exe::kPrepPage, exe::kPrepBriefingPage) + " " + kToTheGame + expect_step(exe::kScreenState, 3) +
      " " + expect_step(exe::kMissionFileName, kSecondMissionText, 0xffffff) + " " +
      // The mission's start cleared the first one's result; its deployment
      // round ends as the first mission's did.
      expect_step(exe::mission_value(0), 0) + " " + expect_step(exe::mission_value(kStartValueIndex), kStartValue) +
      " " + round_step(0) + " " + kEndTurn + expect_step(exe::kScreenState, 3) + " " + round_step(1) + " " +
      expect_step(exe::player_stats_record(0) + exe::kStatsStatus, exe::kStatusNoGoal) + " " +
      // The round saved into the overlay's slot 7 from the panel, its name
      // typed with the line's keys: a first word cleared (Ctrl+X) back to
      // the slot's "7_", a backspace there refused, a typo taken back.
      kGameSaveButton + expect_step(exe::kScreenState, 5) + " " + kClickSlot7 +
      "type:Zz type:\x18 type:\x08 type:Twx type:\x08 type:o key:13 frame frame " +
      expect_step(exe::kScreenState, 3) + " " + kGiveUp +
      expect_step(exe::kScreenState, 4) + " " +
      expect_step(exe::player_stats_record(0) + exe::kStatsStatus, exe::kStatusOut) + " " +
      expect_step(exe::text_window(0) + exe::kWindowOpen, 1) + " " +
      expect_step(exe::text_window(1) + exe::kWindowOpen, 0) + " " +
      expect_step(exe::text_window(2) + exe::kWindowOpen, 0) + " " +
      expect_step(exe::text_window(3) + exe::kWindowOpen, 1) + " shot:given_up " + kResultSecondPage +
      kResultLeave + expect_step(exe::kScreenState, 1) + " " + expect_step(exe::kMissionFileName, 0, 0xff) +
      " shot:start_again quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("question: Give up? Give up")) << run.output;
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  expect_bands(picture(folder, "given_up"), 200, 20, "result screen", {8u, 200u});
  expect_bands(picture(folder, "start_again"), 112, 40, "start page");

  // The game saved into slot 7 in the second mission's first round, loaded
  // from the start page: the second mission's first round resumes on the
  // in-game screen, and the in-game screen saves the loaded game again on
  // entry (slot 33) with the same units, player 0's where the second
  // mission put them.
  const std::vector<uint8_t> second = file_bytes(folder / "game/Save/Addn07.sav");
  ASSERT_GT(second.size(), 100000u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.data())), "7_Two");
  const std::string from_start = std::string(kStartPageLoad) + expect_step(exe::kScreenState, 5) + " " +
                                 kLoadSlot7 + expect_step(exe::kScreenState, 3) + " " + round_step(1) + " " +
                                 expect_step(exe::kMissionFileName, kSecondMissionText, 0xffffff) + " quit";
  const GameRun again = run_game(folder, from_start, "--addon");
  EXPECT_THAT(again.output, HasSubstr("the script ended the run")) << again.output;
  EXPECT_EQ(again.code, 0) << again.output;
  const MissionLayout mission = second_mission();
  const std::vector<SavedUnit> before = saved_units(second, mission),
                               after = saved_units(file_bytes(folder / "game/Save/Addn33.sav"), mission);
  ASSERT_EQ(before.size(), mission.units.size());
  ASSERT_EQ(after.size(), mission.units.size());
  for (size_t id = 0; id < mission.units.size(); ++id) {
    EXPECT_EQ(after[id].at, before[id].at) << "unit " << id;
    EXPECT_EQ(after[id].in_use, before[id].in_use) << "unit " << id;
    EXPECT_EQ(after[id].points, before[id].points) << "unit " << id;
    if (mission.units[id].owner != 0) continue;
    EXPECT_TRUE(after[id].in_use) << "unit " << id;
    EXPECT_EQ(after[id].at, (std::pair<int, int>{mission.units[id].x, mission.units[id].y})) << "unit " << id;
  }

  // The same game loaded once more and the second mission won: the result
  // screen's next mission is the one the second names, the campaign's end,
  // whose option byte (180) opens the between-mission screen on the ending
  // page: its background, its sound in a slot of its own and its column of
  // texts uncovered from the top. Its window 0 frees the sound and leaves
  // for the session screen, which opens on its closing page.
  const uint32_t reveal_at = exe::kPrepEndingReveal;
  // Player 0's counter (the low byte of its word) with its units lost to
  // the enemy in this mission, and the picture page's tick.
  const uint32_t counter_at = exe::player_counter(0) & ~3u;
  static_assert((exe::player_counter(0) & 3u) == 0);
  const uint32_t lost_at = exe::player_stats_record(0) + exe::kStatsLostToEnemyMission;
  const std::string counter_peek = peek(counter_at) + peek(lost_at), tick_peek = peek(exe::kResultAnimationTick);
  const std::string reveal = peek(reveal_at);
  const std::string to_the_end =
      to_the_won_result(std::string(kStartPageLoad) + kLoadSlot7 + expect_step(exe::kScreenState, 3) + " " +
                        round_step(1) + " " + counter_peek) +
      // The counter reward opens the picture page; its window 0 goes on to
      // the summary.
      expect_step(exe::kResultPage, 2) + " " + counter_peek + tick_peek + frames(3) + tick_peek + "shot:picture_page click:120,430 frame frame " +
      expect_step(exe::kResultPage, 0) + " shot:summary_page " + kNextMission + expect_step(exe::kScreenState, 2) + " " +
      expect_step(exe::kPrepPage, exe::kPrepEndingPage) + " " +
      expect_step(exe::kPrepMissionOption, kEndingMissionEntry) + " " + sound_peeks() + frames(30) +
      "shot:ending_early " + reveal + frames(140) + "shot:ending " + reveal +
      "move:120,430 frame click:120,430 frame frame " + expect_step(exe::kScreenState, 1) + " " +
      sound_peeks() +
      expect_step(exe::text_window(1) + exe::kWindowOpen, 0) + " shot:after_ending " + kQuit + "quit";
  const GameRun ending = run_game(folder, to_the_end, "--addon");
  // The closing page offers only the way out: the game ends by itself,
  // before the script's last step.
  EXPECT_THAT(ending.output, Not(HasSubstr("the script ended the run"))) << ending.output;
  EXPECT_THAT(ending.output, HasSubstr("the game exited with code 1")) << ending.output;
  EXPECT_EQ(ending.code, 1) << ending.output;
  // The sound: loaded into a slot on the page, freed when it is left.
  const std::vector<int32_t> slot = peeked(ending.output, exe::kPrepEndingSound);
  ASSERT_EQ(slot.size(), 2u) << ending.output;
  ASSERT_GE(slot[0], 0);
  ASSERT_LT(slot[0], exe::kSoundSlotCount);
  // The word keeps the slot's number after the free; the slot itself is
  // empty again (below).
  EXPECT_EQ(slot[1], slot[0]);
  // The result screen of the won second mission: its counter reward went
  // to the counter, besides a count for each unit lost to the enemy since
  // the first peek, and opened the picture page, whose tick rises by one a
  // frame; the frame drawn (the tick's half before its last rise) fills
  // the inside of its square, centred on (320, 180), and no other frame
  // shows. The summary page shows none of it.
  const std::vector<int32_t> counter = peeked(ending.output, counter_at), lost = peeked(ending.output, lost_at);
  ASSERT_EQ(counter.size(), 2u);
  ASSERT_EQ(lost.size(), 2u);
  EXPECT_EQ((counter[1] & 0xff) - (counter[0] & 0xff), kCounterReward + lost[1] - lost[0]);
  const std::vector<int32_t> tick = peeked(ending.output, exe::kResultAnimationTick);
  ASSERT_EQ(tick.size(), 2u);
  EXPECT_EQ(tick[1], tick[0] + 3);
  const auto frame_colour = [](int f) {
    const int grey = kAnimationStep * (f + 1);
    return static_cast<uint16_t>((grey >> 3) << 11 | (grey >> 2) << 5 | grey >> 3);
  };
  const uint32_t half = kResultAnimationSize / 2 - 1;
  const Area inside{320 - half, 180 - half, 320 + half, 180 + half};
  const recomp::png_test::DecodedPng picture_page = picture(folder, "picture_page"),
                                     summary_page = picture(folder, "summary_page");
  for (int f = 0; f < kResultAnimationFrames; ++f) {
    const int drawn = count_colour(picture_page, {0, 0, 640, 400}, frame_colour(f), 1).first;
    EXPECT_EQ(drawn, f == (tick[1] - 1) / 2 ? static_cast<int>(4 * half * half) : 0) << "frame " << f;
    if (f != (tick[1] - 1) / 2) continue;
    EXPECT_EQ(count_colour(picture_page, inside, frame_colour(f), 1).first, static_cast<int>(4 * half * half));
    EXPECT_EQ(count_colour(summary_page, inside, frame_colour(f), 1).first, 0);
  }
  const std::vector<int32_t> in_use = peeked(ending.output, exe::sound_slot(slot[0]) + exe::kSlotInUse);
  ASSERT_EQ(in_use.size(), 2u);
  EXPECT_NE(in_use[0], 0);
  EXPECT_EQ(in_use[1], 0);
  // The column: uncovered down to the reveal's rows, each line in its
  // style's colour, the underlined line's rule beneath it, the line of no
  // style empty; nothing below the uncovered rows.
  const std::vector<int32_t> rows = peeked(ending.output, reveal_at);
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<EndingLine> lines = ending_layout();
  ASSERT_FALSE(lines.empty());
  EXPECT_GT(rows[0], static_cast<int32_t>(lines[0].y) + 8);
  EXPECT_LT(rows[0], static_cast<int32_t>(lines[1].y) - 1);
  EXPECT_GT(rows[1], static_cast<int32_t>(lines.back().y) + 8);
  const recomp::png_test::DecodedPng early = picture(folder, "ending_early"), shown = picture(folder, "ending");
  expect_bands(shown, kEndingPictureColour, 600, "ending page");
  for (const EndingLine& line : lines) {
    const Area text{30, line.y, line.right, line.y + 8};
    const uint16_t colour = ending_colour(line.style);
    for (const uint16_t c : {uint16_t{0xfff9}, uint16_t{0x94b2}, uint16_t{0xd69a}}) {
      const int found = count_colour(shown, text, c, 1).first;
      if (c == colour) EXPECT_GT(found, 0) << "line at " << line.y;
      else EXPECT_EQ(found, 0) << "line at " << line.y << ", colour " << c;
      const int early_found = count_colour(early, text, c, 1).first;
      if (c == colour && static_cast<int32_t>(line.y) + 8 < rows[0]) {
        EXPECT_GT(early_found, 0) << "line at " << line.y;
      }
      if (static_cast<int32_t>(line.y) > rows[0] + 1) {
        EXPECT_EQ(early_found, 0) << "line at " << line.y;
      }
    }
    // The rule a row below the line's top, under its text, where the
    // glyphs' sides do not cover it.
    const int rule = count_colour(shown, {30, line.y + 1, line.right + 12, line.y + 2}, kEndingRuleColour, 1).first;
    if (line.style == '1') {
      EXPECT_GE(rule, static_cast<int>(line.right - 30) / 2) << "line at " << line.y;
      // It is as long as the text is wide (glyphs and their spacing), no more.
      EXPECT_EQ(count_colour(shown, {line.right + 12, line.y + 1, 640, line.y + 2}, kEndingRuleColour, 1).first, 0);
    } else {
      EXPECT_EQ(rule, 0) << "line at " << line.y;
    }
  }
  for (const uint16_t c : {uint16_t{0xfff9}, uint16_t{0x94b2}, uint16_t{0xd69a}})
    EXPECT_EQ(count_colour(shown, {0, lines.back().y + 10, 640, 410}, c, 1).first, 0) << c;
  expect_bands(picture(folder, "after_ending"), kClosingPictureColour, 40, "closing page");
}

// The fields of player 0's roster entries 0..3 that the steps of
// `roster_peeks` report, in the order of the reports.
constexpr uint32_t kRosterFields[] = {exe::kUnitInUse & ~3u, exe::kUnitCellX & ~3u, exe::kUnitTypeIndex & ~3u};
constexpr size_t kFields = std::size(kRosterFields);
std::string roster_peeks() {
  std::string steps;
  for (int32_t entry = 0; entry < 4; ++entry) {
    for (uint32_t field : kRosterFields) {
      char step[24];
      std::snprintf(step, sizeof step, "peek:%x ", exe::roster_entry(0, entry) + field);
      steps += step;
    }
  }
  return steps;
}

// A roster entry as the peeks saw it.
struct RosterEntry {
  bool in_use;
  uint8_t hit_points, x, y, type, mark;
};
// The `report`th report (0, 1, ...) of every entry.
std::vector<RosterEntry> roster_at(const std::string& output, size_t report) {
  std::vector<RosterEntry> entries;
  for (int32_t entry = 0; entry < 4; ++entry) {
    uint32_t words[kFields] = {};
    for (size_t f = 0; f < kFields; ++f) {
      const std::vector<int32_t> v = peeked(output, exe::roster_entry(0, entry) + kRosterFields[f]);
      if (v.size() <= report) {
        ADD_FAILURE() << "entry " << entry << ": " << v.size() << " reports";
        return entries;
      }
      words[f] = static_cast<uint32_t>(v[report]);
    }
    const auto byte = [&](size_t f, uint32_t offset) { return static_cast<uint8_t>(words[f] >> 8 * (offset & 3u)); };
    entries.push_back({byte(0, exe::kUnitInUse) != 0, byte(0, exe::kUnitInUse), byte(1, exe::kUnitCellX),
                       byte(1, exe::kUnitCellY), byte(2, exe::kUnitTypeIndex), byte(2, exe::kUnitRosterMark)});
  }
  return entries;
}

// In the deployment round, with the base game's starting roster chosen
// from its first entry, two clicks on free cells of player 0's zone, left
// of its rifleman: the first deploys the roster's first unit on (1, 13),
// the second the next one on (1, 12).
constexpr char kDeployTwo[] = "click:320,200 frame frame click:320,290 frame frame ";
// Before them, the roster panel's left half browses back from the first
// entry to the last, its right half on again, round to the first.
std::string browse_back_and_on() {
  return "click:130,420 frame frame " + expect_step(exe::deployment::kChosen, 2) + " click:300,420 frame frame " +
         expect_step(exe::deployment::kChosen, 0) + " ";
}

// The base game's campaign, whose roster starts with three units, browsed
// both ways round its ends: two of them deployed in the first mission's
// deployment round leave the roster,
// the third stays. The mission is won with them on the map (the computer
// side's tank destroys one of the mission's own units, which are no
// roster's); on the result screen both go back into the roster, in the
// map's order, with the cells they stood on, and past the next mission's
// turn screen, the second mission's between-mission screen has the three
// of them in player 0's roster: the one never deployed first and unchanged.
TEST(SyntheticCampaign, TheFirstMissionsSurvivorsGoBackIntoTheRosterForTheSecond) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string deployment = roster_peeks() + browse_back_and_on() + kDeployTwo + roster_peeks();
  const std::string script = to_the_won_result(to_the_first_rounds_attack(true, deployment)) + kNextMission +
                             expect_step(exe::kScreenState, 2) + " " + roster_peeks() + "quit";
  const GameRun run = run_game(folder, script);
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;

  const std::vector<RosterEntry> start = roster_at(run.output, 0), deployed = roster_at(run.output, 1),
                                 next = roster_at(run.output, 2);
  ASSERT_EQ(start.size(), 4u);
  ASSERT_EQ(deployed.size(), 4u);
  ASSERT_EQ(next.size(), 4u);
  // The starting roster: three units, two kinds of them (a starting unit
  // and generated ones), so that an entry taken for another shows.
  for (size_t entry = 0; entry < 4; ++entry) EXPECT_EQ(start[entry].in_use, entry < 3) << "entry " << entry;
  EXPECT_NE(start[0].type * 256 + start[0].mark, start[1].type * 256 + start[1].mark);
  // Deployed: the third unit moved up to the first entry, nothing else.
  EXPECT_TRUE(deployed[0].in_use);
  EXPECT_EQ(deployed[0].type, start[2].type);
  EXPECT_EQ(deployed[0].mark, start[2].mark);
  EXPECT_EQ(deployed[0].hit_points, start[2].hit_points);
  for (size_t entry = 1; entry < 4; ++entry) EXPECT_FALSE(deployed[entry].in_use) << "entry " << entry;
  // The second mission's roster: the unit kept, then the deployed units by
  // the map's order: the second one's cell (1, 12) comes before the
  // first's (1, 13).
  EXPECT_TRUE(next[0].in_use);
  EXPECT_EQ(next[0].type, start[2].type);
  EXPECT_EQ(next[0].mark, start[2].mark);
  EXPECT_EQ(next[0].hit_points, start[2].hit_points);
  struct Back {
    size_t entry, from;
    uint8_t x, y;
  } backs[] = {{1, 1, 1, 12}, {2, 0, 1, 13}};
  for (const Back& b : backs) {
    EXPECT_TRUE(next[b.entry].in_use) << "entry " << b.entry;
    EXPECT_EQ(next[b.entry].type, start[b.from].type) << "entry " << b.entry;
    EXPECT_EQ(next[b.entry].mark, start[b.from].mark) << "entry " << b.entry;
    EXPECT_EQ(next[b.entry].x, b.x) << "entry " << b.entry;
    EXPECT_EQ(next[b.entry].y, b.y) << "entry " << b.entry;
  }
  EXPECT_FALSE(next[3].in_use);
}

}  // namespace
}  // namespace game::synthetic
