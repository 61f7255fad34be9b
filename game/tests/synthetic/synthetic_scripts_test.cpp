// The mission script's commands played through the whole game: the first
// mission's statements that run once its script opens their gate, checked by
// what they change in guest memory and in the game saved after them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exe/display/event_messages.h"
#include "exe/display/menu_kit.h"
#include "exe/display/options.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/rules_common.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/screens/ingame_controls.h"
#include "exe/script_commands/script_commands.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/sound.h"
#include "exe/units/units.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"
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

std::string hex_word(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", address);
  return text;
}

// The guest words the road's second part changes, reported before round 1
// and after its start.
constexpr uint32_t kVolumeWord = exe::kSoundVolumeTable + 4 * kRoadVolumeIndex;
constexpr uint32_t kPastVolumes = exe::kSoundVolumeTable + 4 * exe::kSoundVolumeCount;
constexpr uint32_t kTerrainRecordAt = exe::kTerrainTable + exe::kTerrainRecordSize * kRoadTerrainRecord;
constexpr uint32_t kOrderRecordAt = exe::kOrderRecordTable + exe::kOrderRecordSize * kRoadOrderRecord;
constexpr uint32_t kTextSetAt = 0x518368u + 120u * kRoadTextSet, kTextSetSize = 120;
std::string second_part_peeks() {
  return peeks(exe::option_word(exe::kOptionWord10), 4) + peeks(exe::kEventNumber, 4) + peeks(kVolumeWord, 4) +
         peeks(kPastVolumes, 4) + peeks(kTerrainRecordAt, exe::kTerrainRecordSize) +
         peeks(kOrderRecordAt, exe::kOrderRecordSize) + peeks(kTextSetAt, kTextSetSize) + peeks(exe::kMenuArea, 16) +
         peeks(exe::menu_item(kRoadMenuItem), exe::kMenuItemSize) +
         peeks(exe::queued_event(kRoadQueueSlot), exe::kQueuedEventSize);
}


// The howitzer's attack opens the event message about player 0's first
// unit, shown over the in-game screen and revealed a word a frame; a click
// closes it, the mission script runs for its event (until the word no
// command has, which ends that run: the events' count stays as it was) and
// the message queued in round 1's start opens in its place (box style 0),
// until the next click.
constexpr uint32_t kMessageValueWord = exe::mission_value(kRoadMessageIndex);
std::string message_steps() {
  std::string frames;
  for (int k = 0; k < 12; ++k) frames += "frame ";
  return expect_step(exe::kEventMessageOpen, 1) + " " + expect_step(exe::kEventNumber, kRoadMessageEvent) + " " +
         peeks(exe::kEventTitle, 16) + peeks(exe::kEventTextHeight, 4) + frames + "shot:message " +
         expect_step(exe::kEventMessageOpen, 1) + " peek:" + hex_word(kMessageValueWord) +
         " click:320,15 frame frame " + expect_step(kMessageValueWord, kRoadMessageValue) + " " +
         road_values(kRoadTurnEvent + kRoadMoveEvent + kRoadAttackEvent) +
         expect_step(exe::kEventMessageOpen, 1) + " " + expect_step(exe::kEventStyle & ~3u, 0, 0xffu) + " " +
         expect_step(exe::queued_event(kRoadQueueSlot) + exe::kQueuedUsed, 0) + " frame frame click:330,15 frame frame " +
         expect_step(exe::kEventMessageOpen, 0) + " shot:closed ";
}

// The first mission with a tower on the strike cell's ground, which the
// strike turns toward and spins before its line plays.
const MissionLayout& scripts_road_mission() {
  static const MissionLayout m = [] {
    MissionLayout l = first_mission();
    const auto [x, y] = kRoadStrikeCell;
    l.scene_objects.push_back({kTowerResource, x * exe::kWorldCell, y * exe::kWorldCell,
                               l.cells.at(static_cast<size_t>(y * l.record.row_length + x)).height});
    return l;
  }();
  return m;
}
// The scene object's word the strike spins it by, a quarter turn in all.
constexpr uint32_t kSpinWord = exe::kObjectWords + 4;

// In the first mission with the road's gate open (its script opens it as
// the mission starts): round 1's start runs the
// variables, queries, map changes, conditions (every one that holds, none
// that does not), the music and the two unit-loss scenes; player 0's turn,
// the tank's move and the howitzer's attack each count their event. The
// game saved in that turn holds the changed cells and the destroyed units.
TEST(SyntheticScripts, TheMissionScriptsCommandsChangeTheGame) {
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(scripts_road_mission());
  files[std::string("Maps/") + kFirstMissionName + kScriptExtension] = scripts_road_mission_script();
  write_folder(files, folder / "game");
  const std::string script =
      std::string(kToTheMap) + kToTheBriefing + kToTheGame + "profile " + round_step(0) + " " + second_part_peeks() +
      expect_step(exe::mission_value(kRoadGateIndex), kRoadGate) + " " + kEndTurn + expect_step(exe::kScreenState, 3) +
      " " + round_step(1) + " " + road_values(kRoadTurnEvent) + second_part_peeks() +
      // The music list: tracks 3 and 2, then its end.
      expect_step(exe::kMusicTrackList, 3) + " " + expect_step(exe::kMusicTrackList + 4, 2) + " " +
      expect_step(exe::kMusicTrackList + 8, 0xffffffffu) + " " + kMoveTheTank +
      road_values(kRoadTurnEvent + kRoadMoveEvent) + kAttackTheScout +
      road_values(kRoadTurnEvent + kRoadMoveEvent + kRoadAttackEvent) + message_steps() + kQuickSave +
      "hits:400000 quit";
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
  // The strike spun the tower by its cell: a quarter turn on, where it stands.
  const std::vector<const uint8_t*> objects = saved_scene_objects(saved, mission);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(record_word(objects[0], exe::kObjectX), scripts_road_mission().scene_objects[0].x);
  EXPECT_EQ(objects[0][kSpinWord] | objects[0][kSpinWord + 1] << 8, 1024);
  // The computer side's rifleman and tank destroyed by the script, its
  // scout by the howitzer, the two tanks the script made by the script
  // too; player 0's units all there.
  const size_t units = saved_unit_at(mission, 0);
  ASSERT_GE(saved.size(), units + exe::kUnitRecordSize * mission.units.size());
  for (size_t id : {0, 1, 2, 5})
    EXPECT_EQ(saved[units + exe::kUnitRecordSize * id + exe::kUnitInUse] != 0, id < 3) << "unit " << id;
  for (std::pair<uint8_t, uint8_t> at : {std::pair<uint8_t, uint8_t>{11, 3}, {13, 3}, {13, 4}, {3, 6}, {3, 9}, {6, 13}}) {
    const uint8_t* cell = saved_cell(saved, mission, at);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell[exe::kCellOccupantId] | cell[exe::kCellOccupantId + 1] << 8, 0xffff) << int{at.first} << "," << int{at.second};
  }
  // The second part's units took the free records from the first: the
  // kind's unit, the two tanks of groups 7 and 8, player 0's rifleman
  // (destroyed); none of the first part's destroyed units came back.
  const auto unit_on = [&](std::pair<uint8_t, uint8_t> at) -> const uint8_t* {
    const uint8_t* cell = saved_cell(saved, mission, at);
    if (!cell) return nullptr;
    const uint16_t id = static_cast<uint16_t>(cell[exe::kCellOccupantId] | cell[exe::kCellOccupantId + 1] << 8);
    return id < 200 && units + exe::kUnitRecordSize * (id + 1u) <= saved.size() ? &saved[units + exe::kUnitRecordSize * id]
                                                                                 : nullptr;
  };
  std::vector<const uint8_t*> second;
  for (std::pair<uint8_t, uint8_t> at : {kRoadKindCell, kRoadGroupCell, kRoadControlCell}) {
    second.push_back(unit_on(at));
    ASSERT_NE(second.back(), nullptr) << int{at.first} << "," << int{at.second};
    EXPECT_EQ(second.back()[exe::kUnitOwner], exe::kNoOwner);
    EXPECT_NE(second.back()[exe::kUnitInUse], 0);
  }
  EXPECT_EQ(second[0][exe::kUnitTypeIndex], kRoadKindType);
  // The group commands changed group 7's tank and not group 8's: its flags
  // byte, its behaviour pairs and its advance points cleared.
  const uint8_t* group = second[1];
  const uint8_t* control = second[2];
  EXPECT_EQ(group[exe::kUnitGroupTag], kRoadGroup);
  EXPECT_EQ(control[exe::kUnitGroupTag], kRoadControlGroup);
  EXPECT_EQ(group[exe::kUnitRosterValue], kRoadGroupFlags);
  EXPECT_NE(control[exe::kUnitRosterValue], kRoadGroupFlags);
  // The command's second number is not read: the last one goes into both
  // second bytes of the pairs.
  const uint8_t pairs[4] = {kRoadGroupBehaviour[0], kRoadGroupBehaviour[3], kRoadGroupBehaviour[2],
                            kRoadGroupBehaviour[3]};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(group[exe::kUnitKind + k], pairs[k]) << "byte " << exe::kUnitKind + k;
    EXPECT_NE(control[exe::kUnitKind + k], pairs[k]) << "byte " << exe::kUnitKind + k;
  }
  EXPECT_EQ(group[exe::kUnitClassValue], 0);
  EXPECT_NE(control[exe::kUnitClassValue], 0);
  // Player 0's rifleman of the second part is gone and counted as its loss.
  const uint8_t* lost = saved_cell(saved, mission, {1, 8});
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost[exe::kCellOccupantId] | lost[exe::kCellOccupantId + 1] << 8, 0xffff);
  // The moved tag: gone from its cell, on one neighbour, or a unit with no
  // side emerged there and took it.
  const uint8_t* from = saved_cell(saved, mission, kRoadMovedTagCell);
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(from[exe::kCellMarker], 0);
  int moved = 0, emerged = 0;
  for (const auto& [dx, dy] : {std::pair{0, 1}, {0, -1}, {-1, 0}, {1, 0}}) {
    const std::pair<uint8_t, uint8_t> at{static_cast<uint8_t>(kRoadMovedTagCell.first + dx),
                                         static_cast<uint8_t>(kRoadMovedTagCell.second + dy)};
    const uint8_t* c = saved_cell(saved, mission, at);
    ASSERT_NE(c, nullptr);
    const uint8_t* unit = unit_on(at);
    if (c[exe::kCellMarker] == kRoadMovedTag && !unit) ++moved;
    if (c[exe::kCellMarker] == 0 && unit && unit[exe::kUnitOwner] == exe::kNoOwner) ++emerged;
  }
  EXPECT_EQ(moved + emerged, 1);
  // Every unit in use: player 0's three, the second part's three and the
  // one that emerged.
  int in_use = 0;
  for (size_t id = 0; id < 200 && units + exe::kUnitRecordSize * (id + 1) <= saved.size(); ++id)
    in_use += saved[units + exe::kUnitRecordSize * id + exe::kUnitInUse] != 0 ? 1 : 0;
  EXPECT_EQ(in_use, 3 + 3 + emerged);
  // The mission record's first text, in the saved game.
  ASSERT_GT(saved.size(), exe::kSaveMissionRecordAt + sizeof kRoadMissionText);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&saved[exe::kSaveMissionRecordAt])), kRoadMissionText);

  // In memory: option word 10 set and the 4 after it refused, the event
  // word cleared, volume 96 set and 120 (past the table) refused.
  const auto before_after = [&](uint32_t address) {
    const std::vector<int32_t> v = peeked(run.output, address);
    EXPECT_EQ(v.size(), 2u) << std::hex << address;
    return v.size() == 2 ? std::pair{v[0], v[1]} : std::pair{-99, -99};
  };
  EXPECT_NE(before_after(exe::option_word(exe::kOptionWord10)).first, kRoadOptionWord10);
  EXPECT_EQ(before_after(exe::option_word(exe::kOptionWord10)).second, kRoadOptionWord10);
  EXPECT_EQ(before_after(exe::kEventNumber).second, -1);
  EXPECT_NE(before_after(kVolumeWord).first, kRoadVolume);
  EXPECT_EQ(before_after(kVolumeWord).second, kRoadVolume);
  EXPECT_EQ(before_after(kPastVolumes).second, before_after(kPastVolumes).first);
  // Terrain record 10.
  const std::vector<uint8_t> terrain = peeked_bytes(run.output, kTerrainRecordAt, exe::kTerrainRecordSize);
  EXPECT_EQ(std::vector<uint8_t>(terrain.begin(), terrain.begin() + 3),
            std::vector<uint8_t>(std::begin(kRoadTerrainValues), std::end(kRoadTerrainValues)));
  EXPECT_EQ(text_at(terrain, exe::kTerrainName), kRoadTerrainName);
  // Order record 20, as the first definition gave it.
  const std::vector<uint8_t> order = peeked_bytes(run.output, kOrderRecordAt, exe::kOrderRecordSize);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(text_at(order, 2), kRoadOrderName);
  EXPECT_EQ(order[32], kRoadOrderValues[0]);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(order[35 + k], kRoadOrderValues[1 + k]) << "byte " << 35 + k;
  EXPECT_EQ(order[33], kRoadOrderValues[7]);
  EXPECT_EQ(order[34], kRoadOrderValues[8]);
  EXPECT_EQ(order[41], kRoadOrderLetter);
  // Text set 100: its two texts and four empty ones.
  const std::vector<uint8_t> set = peeked_bytes(run.output, kTextSetAt, kTextSetSize);
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(text_at(set, 20 * k), k < 2 ? kRoadSetTexts[k] : "") << "text " << k;
  // The menu area and item 29, free before, as the first definition gave
  // it: colours 1 and 6 of the menu's eight, 9 and 0 white.
  const int32_t area[4] = {10, 20, 300, 400};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(before_after(exe::kMenuArea + 4 * k).second, area[k]) << "word " << k;
  const uint32_t item = exe::menu_item(kRoadMenuItem);
  EXPECT_EQ(before_after(item + exe::kMenuItemInUse).first, 0);
  const int32_t words[] = {1, 2, 17, 40, 50, 3};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(before_after(item + 4 * k).second, words[k]) << "item word " << k;
  EXPECT_EQ(before_after(item + exe::kMenuItemAlignment).second, 1);
  const std::vector<uint8_t> colours = peeked_bytes(run.output, item + exe::kMenuItemColour1, 8);
  const auto colour = [&](int k) { return static_cast<uint16_t>(colours[2 * k] | colours[2 * k + 1] << 8); };
  EXPECT_NE(colour(0), 0xffff);
  EXPECT_NE(colour(1), 0xffff);
  EXPECT_NE(colour(0), colour(1));
  EXPECT_EQ(colour(2), 0xffff);
  EXPECT_EQ(colour(3), 0xffff);
  // Event message slot 4, queued.
  const uint32_t queued = exe::queued_event(kRoadQueueSlot);
  EXPECT_EQ(before_after(queued + exe::kQueuedUsed).first, 0);
  EXPECT_EQ(before_after(queued + exe::kQueuedUsed).second, 1);
  const int32_t box[4] = {30, 40, 200, 100};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(before_after(queued + exe::kQueuedArea + 4 * k).second, box[k]);
  const std::vector<uint8_t> message = peeked_bytes(run.output, queued, exe::kQueuedEventSize);
  EXPECT_EQ(text_at(message, exe::kQueuedName), kRoadQueueName);
  EXPECT_EQ(message[exe::kQueuedKey1], 'K');
  EXPECT_EQ(message[exe::kQueuedKey2], 'L');
  // The log commands, which change nothing, ran.
  std::vector<uint32_t> hits;
  for (size_t at = run.output.find("\nhit "); at != std::string::npos; at = run.output.find("\nhit ", at + 1))
    hits.push_back(static_cast<uint32_t>(std::strtoul(run.output.c_str() + at + 5, nullptr, 16)));
  for (uint32_t routine : {exe::ScriptLogText.address, exe::ScriptRunEvent.address, exe::ScriptUnitRuleC.address})
    EXPECT_NE(std::find(hits.begin(), hits.end(), routine), hits.end()) << std::hex << routine;

  // The event message: about player 0's first unit, the rifleman; its text
  // laid out in the lines up to its entry and its entry's two; the
  // script's value only once it was closed.
  EXPECT_EQ(text_at(peeked_bytes(run.output, exe::kEventTitle, 16), 0), "Rifleman");
  const std::vector<int32_t> height = peeked(run.output, exe::kEventTextHeight);
  ASSERT_EQ(height.size(), 1u);
  ASSERT_GT(height[0], 0);
  ASSERT_EQ(height[0] % 3, 0);
  const int32_t line = height[0] / 3;
  const std::vector<int32_t> value = peeked(run.output, kMessageValueWord);
  ASSERT_EQ(value.size(), 1u);
  EXPECT_NE(value[0], kRoadMessageValue);
  // The box: its outline along its top edge and the view inside it tinted
  // red (only the red of each pixel kept); the text's white glyphs below
  // it, a line each, placed from the menu area the road set (10, 20) as
  // the menu screens place their pages; all gone once it is closed.
  const recomp::png_test::DecodedPng shown = picture(folder, "message"), closed = picture(folder, "closed");
  const auto at = [](int32_t v) { return static_cast<uint32_t>(v); };
  const auto [x, y, w, h] = kRoadMessageBox;
  (void)h;
  const Area top{at(x - 4), at(y - 4), at(x + w - 8), at(y - 3)};
  const Area inside{at(x - 2), at(y - 2), at(x + w - 8), at(y - 8 + height[0])};
  const auto [outline, along] = count_colour(shown, top, 0x6000, 2);
  EXPECT_GT(outline, along * 9 / 10) << outline << " of " << along;
  EXPECT_LT(count_colour(closed, top, 0x6000, 2).first, along / 10);
  const auto reddish = [&](const recomp::png_test::DecodedPng& shot) {
    return count_samples(shot, inside, [](const uint8_t* pixel) { return pixel[1] < 16 && pixel[2] < 16; });
  };
  const auto [tinted, pixels] = reddish(shown);
  EXPECT_GT(tinted, pixels * 7 / 10) << tinted << " of " << pixels;
  EXPECT_LT(reddish(closed).first, pixels / 10);
  for (int32_t k = 1; k <= 2; ++k) {
    const Area text{at(x + 10), at(y + 20 + k * line), at(x + w), at(y + 20 + k * line + 8)};
    EXPECT_GT(count_colour(shown, text, 0xffff, 1).first, 20) << "line " << k;
    EXPECT_EQ(count_colour(closed, text, 0xffff, 1).first, 0) << "line " << k;
  }
}

// The first mission with the selection's script (selection_road_mission_script):
// after the howitzer's attack the script selects player 0's next unit, the
// ready unit nearest the howitzer, the rifleman; at round 2's start no
// unit of player 0's is ready yet, so the script's selection finds none and
// the view goes to the cell view; the script then opens its message about
// player 0's first unit and in its place the same text by its own message
// command in the dialog's look, under the first one's title.
TEST(SyntheticScripts, TheScriptSelectsTheNextUnit) {
  namespace sel = exe::selection;
  namespace vw = exe::view;
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kScriptExtension] = selection_road_mission_script();
  write_folder(files, folder / "game");
  const std::string chosen = peek(sel::kSelectedId) + peek(sel::kSelectedX) + peek(sel::kSelectedY) +
                             peek(exe::kGameViewMode) + kGlideCamera.peeks();
  const std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame + kEndTurn +
                             expect_step(exe::kScreenState, 3) + " " + round_step(1) + " " + chosen + kMoveTheTank +
                             chosen + kAttackTheScout + chosen + kEndTurn + round_step(2) + " " + chosen +
                             expect_step(exe::kEventMessageOpen, 1) + " " +
                             expect_step(exe::kEventStyle & ~3u, kRoadDialogStyle, 0xffu) + " frame frame shot:dialog " +
                             peeks(exe::kEventTextHeight, 4) + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  ASSERT_EQ(run.code, 0) << run.output;

  // At each report: round 1's start, after the move, after the attack,
  // round 2's start.
  struct Chosen {
    int32_t id, x, y, mode;
  } expected[] = {
      {0, 2, 13, vw::kModeChase},  // the game's own choice
      {2, 4, 13, vw::kModeChase},  // the game's choice after the move: the howitzer
      {0, 2, 13, vw::kModeChase},  // the script's: the rifleman
      {0, 2, 13, vw::kModeCell},  // none ready: the cell view
  };
  const std::vector<int32_t> ids = peeked(run.output, sel::kSelectedId), xs = peeked(run.output, sel::kSelectedX),
                             ys = peeked(run.output, sel::kSelectedY), modes = peeked(run.output, exe::kGameViewMode);
  ASSERT_EQ(ids.size(), std::size(expected));
  ASSERT_EQ(modes.size(), std::size(expected));
  for (size_t k = 0; k < std::size(expected); ++k) {
    EXPECT_EQ(ids[k] & 0xffff, expected[k].id) << "report " << k;
    EXPECT_EQ(xs[k], expected[k].x) << "report " << k;
    EXPECT_EQ(ys[k], expected[k].y) << "report " << k;
    EXPECT_EQ(modes[k], expected[k].mode) << "report " << k;
  }
  // The cell view's eye away from the chase view's of the same unit. (The
  // selection after the attack comes while the attack's scene holds the
  // camera, which stays behind the howitzer once the scene ends.)
  const std::optional<CameraView> start = kGlideCamera.read(run.output, 0), cell = kGlideCamera.read(run.output, 3);
  ASSERT_TRUE(start && cell);
  EXPECT_GT(std::abs(cell->eye[0] - start->eye[0]) + std::abs(cell->eye[1] - start->eye[1]), 3000);

  // Round 2's message under the unit's title: the dialog's blue box (only
  // the blue of each pixel kept) with its dark blue outline, the title in
  // white at its top left.
  const std::vector<int32_t> height = peeked(run.output, exe::kEventTextHeight);
  ASSERT_EQ(height.size(), 1u);
  const auto at = [](int32_t v) { return static_cast<uint32_t>(v); };
  const auto [x, y, w, h] = kRoadMessageBox;
  (void)h;
  const recomp::png_test::DecodedPng dialog = picture(folder, "dialog");
  ASSERT_GT(dialog.width, 0u);
  const auto bluish = [&](Area area) {
    return count_samples(dialog, area, [](const uint8_t* pixel) { return pixel[0] < 16 && pixel[1] < 16; });
  };
  const auto [blue, sampled] = bluish(Area{at(x - 2), at(y + 12), at(x + w - 8), at(y - 12 + height[0])});
  EXPECT_GT(blue, sampled * 7 / 10) << blue << " of " << sampled;
  const auto [edge, along] = count_colour(dialog, Area{at(x + 120), at(y - 2), at(x + w - 8), at(y - 1)}, 0x0013, 2);
  EXPECT_GT(edge, along * 9 / 10) << edge << " of " << along;
  EXPECT_GT(count_colour(dialog, Area{at(x - 5), at(y - 5), at(x + 100), at(y + 10)}, 0xffff, 1).first, 10);
}

}  // namespace
}  // namespace game::synthetic
