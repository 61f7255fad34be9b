// The scene's tagged objects and the mission's object file played through
// the whole game: the first mission's script drops a tagged mission object
// and a tagged shared object at the start of round 1; a quick save and a
// quick load of it bind both to the variants their tags name and read the
// mission's object file into the file-object table, whose objects stay
// hidden; at round 2's start the script's scene 9 lays the cell under the
// mission object onto it, sinks the object and takes it out of the table,
// and (in one engine's run) the scenes that turn the parts of the object
// nearest a cell turn the shared object's, a decoration removal lowers its
// cell and turns two parts back, and a tag move slides it a cell. Checked
// in guest memory, in the pictures and in the game saved after it, in both
// engines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exe/effects/effects.h"
#include "exe/map/map.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequence_scenes.h"
#include "synthetic_file_objects.h"
#include "synthetic_files.h"
#include "synthetic_front_end.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

std::string n(int32_t v) { return std::to_string(v); }

// The drops: the tagged mission object on (0, 9), the shared one on (0, 11),
// each marked and at a height of 2 script units.
constexpr std::pair<int, int> kTaggedCell{0, 9}, kSharedCell{0, 11};

// The scenes round 2 plays at the shared object after scene 9, in this
// order, and what each turns its parts 1 to 6 by over its frames: the cell
// sound 80 frames of 12 (its first part still unturned, so forward), scene 2
// 19 frames of 51, scenes 3 and 4 19 frames of 51 one way and the other;
// and last the decoration removal, which lowers the cell (its marker, the
// drop's tag 23, odd) and turns parts 3 and 6 10 frames of 100 the other
// way. Then the tag moves carry the cell's marker (now 22) to a cell beside
// it, and the object with it, a fifth of a cell a frame.
constexpr int kLoweredMarker = 22;
constexpr ScriptWord kPartScenes[] = {kCellSoundWord, kSequence2Word, kSequence3Word, kSequence4Word,
                                      kRemoveDecorationWord};
constexpr int32_t kPartTurns[6] = {80 * 12 + 19 * 51 + 19 * 51, 0, 19 * 51 - 10 * 100, -80 * 12 - 19 * 51, 0,
                                   -19 * 51 + 10 * 100};

// The first mission's script with the drops at round 1's start after its
// own statements (and the part scenes at round 2's, which one engine's run
// plays: they draw nothing of their own).
std::vector<uint8_t> drops_script(bool part_scenes) {
  constexpr int kTurnStartEvent = 5;
  std::string road = "# the file objects' road: round 1;\r\n";
  for (const auto& [at, name] : {std::pair{kTaggedCell, kTaggedDrop}, std::pair{kSharedCell, kSharedDrop}}) {
    road += ">" + std::string(kEventEqualsKeyword) + " _A " + n(kTurnStartEvent) + ";\r\n";
    road += "&" + std::string(kTurnInRangeKeyword) + " 1 1;\r\n";
    road += std::string(kDropObjectsWord.keyword) + " " + n(at.first) + " " + n(at.second) + " 1 1 1 23 2 \"" + name +
            "\";\r\n";
  }
  // Round 2's start: scene 9 at the tagged object's cell sinks it into the
  // ground and takes it away.
  road += ">" + std::string(kEventEqualsKeyword) + " _A " + n(kTurnStartEvent) + ";\r\n";
  road += "&" + std::string(kTurnInRangeKeyword) + " 2 2;\r\n";
  road += std::string(kSequence9Word.keyword) + " " + n(kTaggedCell.first) + " " + n(kTaggedCell.second) + ";\r\n";
  // Then the scenes that turn the parts of the object nearest a cell, at the
  // shared object's.
  if (part_scenes) {
    for (const ScriptWord& scene : kPartScenes)
      road += std::string(scene.keyword) + " " + n(kSharedCell.first) + " " + n(kSharedCell.second) + ";\r\n";
    road += std::string(kMoveTagsWord.keyword) + " " + n(kLoweredMarker) + " " + n(kLoweredMarker) + ";\r\n";
  }
  std::vector<uint8_t> script = first_mission_script();
  const std::string end = ":end\r\n";
  script.insert(script.end() - static_cast<std::ptrdiff_t>(end.size()), road.begin(), road.end());
  return script;
}

// An "objects" line's records.
struct ObjectRecord {
  int32_t handle = 0, x = 0, y = 0, z = 0, angles[3] = {};
  int tag_char = -1, tag_number = -1;
  std::vector<int32_t> parts;
};
struct ObjectTables {
  std::vector<ObjectRecord> scene, files;
  int shown = -1;
};
std::vector<ObjectTables> objects_lines(const std::string& output) {
  std::vector<ObjectTables> found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("objects: scene ")) continue;
    ObjectTables t;
    std::istringstream parts(line.substr(std::strlen("objects: ")));
    std::vector<ObjectRecord>* into = &t.scene;
    for (std::string part; std::getline(parts, part, ';');) {
      std::istringstream words(part);
      std::string word;
      words >> word;
      if (word == "scene") continue;
      if (word == "files") {
        int count = 0;
        words >> count >> word >> t.shown;
        into = &t.files;
        continue;
      }
      ObjectRecord r;
      r.handle = std::atoi(word.c_str());
      words >> word >> r.x >> r.y >> r.z >> word >> r.angles[0] >> r.angles[1] >> r.angles[2];
      if (words >> word) words >> r.tag_char >> r.tag_number;
      if (words >> word)
        for (int32_t part; words >> part;) r.parts.push_back(part);
      into->push_back(r);
    }
    found.push_back(t);
  }
  return found;
}

int32_t handle_of(const std::string& name) {
  const std::vector<std::string> names = engine_resource_names();
  const auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? -1 : static_cast<int32_t>(at - names.begin());
}

uint16_t colour_of(const std::string& name) {
  for (const FileObjectModel& m : file_object_models())
    if (name == m.name) return m.colour;
  return 0;
}

// The in-game view's pixels of a model's colour (every second pixel).
int shown_pixels(const recomp::png_test::DecodedPng& shot, const char* name) {
  return count_colour(shot, {60, 34, 580, 374}, colour_of(name), 2).first;
}

void play_the_file_objects(const char* command, bool part_scenes) {
  recomp::testkit::TempFolder folder;
  const EngineCommandLine command_line(command);
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kScriptExtension] = drops_script(part_scenes);
  const std::string text = object_file_text();
  files[kFirstObjectFile] = std::vector<uint8_t>(text.begin(), text.end());
  write_folder(files, folder / "game");
  const std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame + round_step(0) + " " + kEndTurn +
                             expect_step(exe::kScreenState, 3) + " " + round_step(1) +
                             " frame objects shot:dropped " + kQuickSave + kQuickLoad +
                             "objects shot:loaded frame shot:still profile " + to_the_next_round(2) +
                             "frame objects shot:sunk " + kQuickSave + "hits:400000 quit";
  const GameRun run = run_game(folder, script, "--addon");
  ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
  ASSERT_EQ(run.code, 0) << command << run.output;
  EXPECT_EQ(run.output.find("Glide at ") == std::string::npos, *command != 0) << command << run.output;

  const std::vector<ObjectTables> tables = objects_lines(run.output);
  ASSERT_EQ(tables.size(), 3u) << command << run.output;
  const ObjectTables &dropped = tables[0], &loaded = tables[1];
  // The drops: two scene objects where the script dropped them (the
  // middle of each cell's ground, 3200 world units a cell), each with the
  // tag its name carries and the handle of the dropped name.
  ASSERT_EQ(dropped.scene.size(), 2u) << command << run.output;
  const struct {
    std::pair<int, int> cell;
    const char *dropped, *variant;
    int tag_char, tag_number;
  } drops[] = {{kTaggedCell, kTaggedDrop, kTaggedVariant, 'A', 7}, {kSharedCell, kSharedDrop, kSharedVariant, 'B', 105}};
  for (size_t k = 0; k < 2; ++k) {
    const ObjectRecord& r = dropped.scene[k];
    EXPECT_EQ(r.handle, handle_of(drops[k].dropped)) << command << ", drop " << k;
    EXPECT_EQ(r.x, 3200 * drops[k].cell.first) << command << ", drop " << k;
    EXPECT_EQ(r.y, 3200 * drops[k].cell.second) << command << ", drop " << k;
    EXPECT_EQ(r.tag_char, drops[k].tag_char) << command << ", drop " << k;
    EXPECT_EQ(r.tag_number, drops[k].tag_number) << command << ", drop " << k;
  }
  // The load keeps each where it was, turned as it was, with its tag, and
  // binds it to the resource its tag names: the mission object to the
  // engine set's variant, the shared object to the shared one.
  ASSERT_EQ(loaded.scene.size(), 2u) << command << run.output;
  for (size_t k = 0; k < 2; ++k) {
    const ObjectRecord &before = dropped.scene[k], &after = loaded.scene[k];
    EXPECT_EQ(after.handle, handle_of(drops[k].variant)) << command << ", drop " << k;
    EXPECT_EQ(std::vector({after.x, after.y, after.z, after.angles[0], after.angles[1], after.angles[2], after.tag_char,
                           after.tag_number}),
              std::vector({before.x, before.y, before.z, before.angles[0], before.angles[1], before.angles[2],
                           before.tag_char, before.tag_number}))
        << command << ", drop " << k;
  }
  // The object file's entries, read at the mission's start and again by the
  // load: the two the engine set has, in the file's order, at 16 times the
  // file's position (its second and third numbers swapped, the second
  // negated) and angles; the refused one and the one after the end keyword
  // are not there. Hidden after either.
  std::vector<std::vector<int32_t>> wanted;
  for (const FileObjectEntry& e : object_file_entries())
    if (e.added)
      wanted.push_back({handle_of(e.name), 16 * e.d, 16 * e.f, -16 * e.e, (16 * e.a) & 0xffff, (16 * e.b) & 0xffff,
                        (16 * e.c) & 0xffff});
  for (const ObjectTables* t : {&dropped, &loaded}) {
    std::vector<std::vector<int32_t>> files;
    for (const ObjectRecord& r : t->files) files.push_back({r.handle, r.x, r.y, r.z, r.angles[0], r.angles[1], r.angles[2]});
    EXPECT_EQ(files, wanted) << command << run.output;
    EXPECT_EQ(t->shown, 0) << command;
  }

  // The pictures: the dropped objects before the save, their variants
  // after the load and in the frame after it; the file objects' posts,
  // which stand between the drops, in none.
  for (const char* shot : {"dropped", "loaded", "still"}) {
    const recomp::png_test::DecodedPng picture_taken = picture(folder, shot);
    const bool before = std::string(shot) == "dropped";
    for (const auto& d : drops) {
      EXPECT_GT(shown_pixels(picture_taken, before ? d.dropped : d.variant), 50) << command << ", " << shot;
      EXPECT_EQ(shown_pixels(picture_taken, before ? d.variant : d.dropped), 0) << command << ", " << shot;
    }
    EXPECT_EQ(shown_pixels(picture_taken, kFilePost), 0) << command << ", " << shot;
  }

  // Round 2: scene 9 found the mission object by its cell, probed the
  // cells' ground through its model (the one cell under it picked, its
  // terrain 1), burst at the picked cell and sank the object; it is out of
  // the table, the shared object left as it was, and the pictures show the
  // one and not the other.
  const ObjectTables& sunk = tables[2];
  ASSERT_EQ(sunk.scene.size(), 1u) << command << run.output;
  EXPECT_EQ(sunk.scene[0].handle, handle_of(kSharedVariant)) << command;
  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
  // The tag moves took the lowered marker from the shared drop's cell to
  // one cell beside it, and slid the object there.
  std::pair<int, int> moved{0, 0};
  if (part_scenes) {
    const uint8_t* from = saved_cell(saved, first_mission(), kSharedCell);
    ASSERT_NE(from, nullptr) << command;
    EXPECT_EQ(from[exe::kCellMarker], 0) << command;
    int found = 0;
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const uint8_t* c = saved_cell(saved, first_mission(), {kSharedCell.first + dx, kSharedCell.second + dy});
      if (c == nullptr || c[exe::kCellMarker] != kLoweredMarker) continue;
      moved = {dx, dy};
      ++found;
    }
    EXPECT_EQ(found, 1) << command;
  }
  EXPECT_EQ(std::vector({sunk.scene[0].x, sunk.scene[0].y, sunk.scene[0].z}),
            std::vector({loaded.scene[1].x + 3200 * moved.first, loaded.scene[1].y + 3200 * moved.second,
                         loaded.scene[1].z}))
      << command;
  // The part scenes found the shared object by its cell and turned its
  // parts, frame by frame, by what each scene turns them by.
  ASSERT_EQ(sunk.scene[0].parts.size(), 6u) << command << run.output;
  ASSERT_EQ(loaded.scene[1].parts.size(), 6u) << command << run.output;
  for (size_t part = 0; part < 6; ++part)
    EXPECT_EQ(sunk.scene[0].parts[part], (loaded.scene[1].parts[part] + (part_scenes ? kPartTurns[part] : 0)) & 0xffff)
        << command << ", part " << part + 1;
  const recomp::png_test::DecodedPng after = picture(folder, "sunk");
  EXPECT_EQ(shown_pixels(after, kTaggedVariant), 0) << command;
  EXPECT_GT(shown_pixels(after, kSharedVariant), 50) << command;
  for (int y = 7; y <= 11; ++y)
    for (int x = 0; x <= 1; ++x) {
      const uint8_t* c = saved_cell(saved, first_mission(), {x, y});
      ASSERT_NE(c, nullptr) << command << ", cell " << x << ", " << y;
      // No cell is left picked; the shared drop's cell keeps the drop's
      // marking (where no tag move took it), the one under the sunk object
      // has its new terrain.
      EXPECT_NE(c[exe::kCellClass], exe::kCellPicked) << command << ", cell " << x << ", " << y;
      if (x == kTaggedCell.first && y == kTaggedCell.second) {
        EXPECT_EQ(c[exe::kCellTerrainIndex], 1) << command;
      }
      if (x == kSharedCell.first && y == kSharedCell.second && !part_scenes) {
        EXPECT_EQ(c[exe::kCellTerrainIndex], 2) << command;
      }
    }
  const std::vector<uint32_t> hits = entered(run.output);
  for (const auto& [address, what] : {std::pair{exe::PlayScriptSequence9.address, "scene 9"},
                                      {exe::UpdateCellHeight.address, "the cells laid onto the object"},
                                      {exe::ProbeModelHeight.address, "the model probe"},
                                      {exe::SpawnModelKind5AndParticlesKind10AtCell.address, "the burst"},
                                      {exe::RemoveSceneObject.address, "the removal"}})
    EXPECT_NE(std::find(hits.begin(), hits.end(), address), hits.end()) << command << ": " << what;
}

// The object file this road writes is read by the delimiters and keywords
// the front end's image texts give the executable.
TEST(SyntheticFileObjects, TheObjectFileIsWrittenInTheExecutablesWords) {
  const auto sorted = [](std::string t) {
    std::sort(t.begin(), t.end());
    return t;
  };
  std::map<std::string, std::string> texts;
  for (const auto& [name, text] : front_end_image_texts()) texts[name] = text;
  EXPECT_EQ(sorted(texts["scenes.file_object_delimiters"]), sorted(kObjectFileDelimiters));
  EXPECT_EQ(texts["scenes.file_object_end"], kObjectFileEnd);
  EXPECT_EQ(texts["scenes.file_object_entry"], kObjectFileEntry);
}

TEST(SyntheticFileObjects, ALoadBindsTheTaggedObjectsAndReadsTheObjectFileGlide) {
  play_the_file_objects(kEngines[0], true);
}
TEST(SyntheticFileObjects, ALoadBindsTheTaggedObjectsAndReadsTheObjectFileSoftwareEngine) {
  play_the_file_objects(kEngines[1], false);
}

}  // namespace
}  // namespace game::synthetic
