// The synthetic game's closing display: the first loader variant's texts
// and the object files of its sets; and those of the variants the campaign
// map's regions open.
#include "synthetic_closing_display.h"

#include "exe/common/guest_text.h"
#include "exe/common/toolkit_imports.h"
#include "exe/saves/display_preview.h"
#include "exe/shell/cd_music.h"
#include "synthetic_display.h"
#include "synthetic_library.h"
#include "synthetic_mission.h"
#include "synthetic_objects.h"

namespace game::synthetic {

namespace {

// The first variant's texts, as its phases take them: a set's four
// formats (its first file and object, its second file and object), the
// engine paths of a restart (data, textures, angle tables) and the music.
struct SetFormats {
  uint32_t first_file, first_object, second_file, second_object;
};
struct PhaseTexts {
  std::vector<SetFormats> sets;  // one group by number, or fixed sets
  int count;                     // the sets of a numbered group; 0: fixed
  std::vector<uint32_t> paths;   // none: no restart
  uint32_t music;                // 0: the reference text (the music kept)
  char letter;
  std::string tracks;
  // The set's texts take the number alone, no directory: the files' names
  // hold their folder in full.
  bool number_only = false;
};
const std::vector<PhaseTexts>& phases() {
  static const std::vector<PhaseTexts> p = {
      {{{0x4cbff8, 0x4cbfec, 0x4cbfd0, 0x4cbfc0}}, 15, {}, 0x4cbfb8, 'a', "2"},
      {{{0x4cbf68, 0x4cbf5c, 0x4cbf40, 0x4cbf30}}, 34, {0x4cbfa4, 0x4cbf90, 0x4cbf80}, 0x4cbf28, 'b', "3 2"},
      {{{0x4cbed8, 0x4cbecc, 0x4cbeb0, 0x4cbea0},
        {0x4cbe88, 0x4cbe7c, 0x4cbe60, 0x4cbe50},
        {0x4cbe38, 0x4cbe2c, 0x4cbe10, 0x4cbe00},
        {0x4cbde8, 0x4cbddc, 0x4cbdc0, 0x4cbdb0}},
       0, {0x4cbf14, 0x4cbf00, 0x4cbef0}, 0x4cbda8, 'c', "3"},
      {{{0x4cbd58, 0x4cbd4c, 0x4cbd30, 0x4cbd20},
        {0x4cbd08, 0x4cbcfc, 0x4cbce0, 0x4cbcd0},
        {0x4cbcb8, 0x4cbcac, 0x4cbc90, 0x4cbc80},
        {0x4cbc68, 0x4cbc5c, 0x4cbc40, 0x4cbc30},
        {0x4cbc18, 0x4cbc0c, 0x4cbbf0, 0x4cbbe0},
        {0x4cbbc8, 0x4cbbbc, 0x4cbba0, 0x4cbb90},
        {0x4cbb78, 0x4cbb6c, 0x4cbb50, 0x4cbb40}},
       0, {0x4cbd94, 0x4cbd80, 0x4cbd70}, 0, 'd', ""},
  };
  return p;
}

// The third, fifth, sixth and seventh variants', which display kinds 2, 3, 7
// and 15 run: numbered sets (their texts take the number alone), a fixed
// set, two phases of numbered sets with a restart before the second, and
// numbered sets again.
const std::vector<PhaseTexts>& region_phases(int kind) {
  static const std::vector<PhaseTexts> third = {
      {{{0x4cbabc, 0x4cbaac, 0x4cba84, 0x4cba70}}, 9, {}, 0x4cba68, 'g', "2", true}};
  static const std::vector<PhaseTexts> fifth = {{{{0x4cb940, 0x4cb934, 0x4cb914, 0x4cb904}}, 0, {}, 0x4cb8fc, 'h', "3"}};
  static const std::vector<PhaseTexts> sixth = {
      {{{0x4cb828, 0x4cb818, 0x4cb7f4, 0x4cb7e0}}, 11, {}, 0x4cb7d8, 'i', "2"},
      {{{0x4cb898, 0x4cb888, 0x4cb864, 0x4cb850}}, 21, {0x4cb8e4, 0x4cb8cc, 0x4cb8b8}, 0x4cb848, 'j', "3 2"}};
  static const std::vector<PhaseTexts> seventh = {
      {{{0x4cb7bc, 0x4cb7ac, 0x4cb78c, 0x4cb778}}, 8, {}, 0x4cb770, 'k', "3"}};
  static const std::vector<PhaseTexts> none;
  switch (kind) {
    case 2: return third;
    case 3: return fifth;
    case 7: return sixth;
    case 15: return seventh;
    default: return none;
  }
}

// The fourth variant's, which display kind 14 runs: a fixed set, then,
// after a restart, sets that keep the first file and object and number the
// second, the last of them shown twice.
constexpr SetFormats kMapFirstSet = {0x4cb9a0, 0x4cb994, 0x4cb974, 0x4cb964};
constexpr uint32_t kMapFirstMusic = 0x4cb95c, kMapSecondMusic = 0x4cb9bc;
constexpr uint32_t kMapPaths[] = {0x4cba50, 0x4cba38, 0x4cba24};
constexpr SetFormats kMapNumberedSets = {0x4cba08, 0x4cb9fc, 0x4cb9d8, 0x4cb9c4};
constexpr char kMapFirstTracks[] = "3", kMapSecondTracks[] = "2";

// The engine set's folder as the texts name it, after the data directory.
constexpr char kFolderFormat[] = "%sFly\\";

// Every object file's name (without its extension) of the sets' first
// objects and of their second.
std::vector<std::string> set_names() {
  std::vector<std::string> names = {"e1", "f"};
  std::vector<PhaseTexts> all = phases();
  for (int kind : kRegionDisplayKinds)
    for (const PhaseTexts& p : region_phases(kind)) all.push_back(p);
  for (const PhaseTexts& p : all) {
    const int count = p.count != 0 ? p.count : static_cast<int>(p.sets.size());
    for (int i = 1; i <= count; ++i) names.push_back(p.letter + std::to_string(i));
  }
  return names;
}

// The sets of a variant's phases, in the order it shows them.
std::vector<ClosingSet> sets_of(const std::vector<PhaseTexts>& phase_texts) {
  std::vector<ClosingSet> sets;
  int phase = 0;
  for (const PhaseTexts& p : phase_texts) {
    ++phase;
    const int count = p.count != 0 ? p.count : static_cast<int>(p.sets.size());
    for (int i = 1; i <= count; ++i) {
      const std::string name = p.letter + std::to_string(i), folder = "Screen\\Fly\\";
      sets.push_back({phase, folder + name + ".obj", name, folder + name + "p.obj", name + "p"});
    }
  }
  return sets;
}

// The music track list each of its phases leaves.
std::vector<std::vector<int>> music_of(const std::vector<PhaseTexts>& phase_texts) {
  std::vector<std::vector<int>> music;
  std::vector<int> tracks;
  for (const PhaseTexts& p : phase_texts) {
    if (p.music != 0) {
      tracks.clear();
      for (char c : p.tracks)
        if (c != ' ') tracks.push_back(c - '0');
    }
    music.push_back(tracks);
  }
  return music;
}

// The texts of a variant's phases.
void add_phase_texts(std::vector<std::pair<uint32_t, std::string>>& t, const std::vector<PhaseTexts>& phase_texts) {
  for (const PhaseTexts& p : phase_texts) {
    const std::string folder = p.number_only ? "Screen\\Fly\\" : kFolderFormat;
    for (size_t k = 0; k < p.sets.size(); ++k) {
      const SetFormats& f = p.sets[k];
      // A numbered group formats the number into each text; a fixed set's
      // texts are its own.
      const std::string name = p.count != 0 ? std::string(1, p.letter) + "%d" : p.letter + std::to_string(k + 1);
      t.emplace_back(f.first_file, folder + name + ".obj");
      t.emplace_back(f.first_object, name);
      t.emplace_back(f.second_file, folder + name + "p.obj");
      t.emplace_back(f.second_object, name + "p");
    }
    for (uint32_t path : p.paths) t.emplace_back(path, kFolderFormat);
    if (p.music != 0) t.emplace_back(p.music, p.tracks);
  }
}

std::vector<std::string> playback_names() {
  std::vector<std::string> names;
  for (const std::string& name : set_names())
    if (name != "f") names.push_back(name + "p");
  for (int i = 1; i <= kMapDisplayNumberedSets; ++i) names.push_back("f" + std::to_string(i) + "p");
  return names;
}

void add_set_files(Files& files) {
  // Each set's model instance (the display's) and the playback of its
  // turret, which holds the turret at rest for the playback's length.
  const std::vector<TreeNode> tree = {
      {kHullNode, kNoParentMarker, kDisplayModelX, kDisplayModelY, kDisplayModelZ},
      {kTurretNode, kHullNode, 0.0f, 0.0f, kTurretRestZ}};
  const std::vector<PositionKey> rest = {{0.0f, 0.0f, 0.0f, kTurretRestZ},
                                         {kClosingPlayLength, 0.0f, 0.0f, kTurretRestZ}};
  for (const std::string& name : set_names())
    files[std::string(kDisplayEngineSetFolder) + name + ".obj"] = object_data_file({model_source_record(
        name, kObjectKind, {{kHullNode, kHullResource}, {kTurretNode, kTurretResource}}, tree)});
  for (const std::string& name : playback_names())
    files[std::string(kDisplayEngineSetFolder) + name + ".obj"] =
        object_data_file({playback_model_record(name, kModelKind, kTurretNode, rest, {})});
}

}  // namespace

std::vector<ClosingSet> closing_sets() { return sets_of(phases()); }

std::vector<std::vector<int>> closing_music() { return music_of(phases()); }

std::vector<ClosingSet> region_display_sets(int kind) { return sets_of(region_phases(kind)); }

std::vector<std::vector<int>> region_display_music(int kind) { return music_of(region_phases(kind)); }

std::vector<ClosingSet> map_display_sets() {
  const std::string folder = "Screen\\Fly\\";
  std::vector<ClosingSet> sets = {{1, folder + "e1.obj", "e1", folder + "e1p.obj", "e1p"}};
  for (int i = 1; i <= kMapDisplayNumberedSets; ++i) {
    const std::string second = "f" + std::to_string(i) + "p";
    sets.push_back({2, folder + "f.obj", "f", folder + second + ".obj", second});
  }
  sets.push_back(sets.back());
  return sets;
}

std::vector<std::vector<int>> map_display_music() { return {{3}, {2}}; }

std::vector<std::pair<uint32_t, std::string>> closing_display_texts() {
  std::vector<std::pair<uint32_t, std::string>> t = {
      {kMapFirstSet.first_file, std::string(kFolderFormat) + "e1.obj"},
      {kMapFirstSet.first_object, "e1"},
      {kMapFirstSet.second_file, std::string(kFolderFormat) + "e1p.obj"},
      {kMapFirstSet.second_object, "e1p"},
      {kMapFirstMusic, kMapFirstTracks},
      {kMapNumberedSets.first_file, std::string(kFolderFormat) + "f.obj"},
      {kMapNumberedSets.first_object, "f"},
      {kMapNumberedSets.second_file, std::string(kFolderFormat) + "f%dp.obj"},
      {kMapNumberedSets.second_object, "f%dp"},
      {kMapSecondMusic, kMapSecondTracks},
  };
  for (uint32_t path : kMapPaths) t.emplace_back(path, kFolderFormat);
  add_phase_texts(t, phases());
  for (int kind : kRegionDisplayKinds) add_phase_texts(t, region_phases(kind));
  return t;
}

Files closing_display_game_files() {
  Files files = game_files({.display_time_factor = kClosingTimeFactor});
  MissionLayout first = first_mission();
  first.record.preview_camera = kClosingMissionEntry;
  files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(first);
  add_set_files(files);
  return files;
}

Files map_display_game_files() {
  Files files = game_files({.display_time_factor = kClosingTimeFactor});
  add_set_files(files);
  return files;
}

std::string display_set_line(recomp::GuestContext& ctx) {
  namespace tk = exe::toolkit;
  const uint32_t it = exe::kResourceSetIterator;
  if (ctx.read32(exe::kDisplaySetUp) == 0 || ctx.read32(exe::kDisplayLoading) == 0 || tk::iterator_cell(ctx, it) == 0 ||
      tk::iterator_at_end(ctx, it) != 0)
    return "set: none";
  std::string line = "set: phase " + std::to_string(ctx.read_i32(exe::kDisplayPhase)) + ":";
  const uint32_t record = tk::iterator_cell(ctx, it) + exe::kResourceSetRecord;
  for (uint32_t i = 0; i < 4; ++i)
    line += " " + recomp::read_guest_bytes_until_nul(ctx, tk::string_text(ctx, record + i * tk::kStringSize), 64);
  line += "; music";
  for (uint32_t k = 0; k < static_cast<uint32_t>(exe::kMusicTrackListSize); ++k) {
    const int32_t track = ctx.read_i32(exe::kMusicTrackList + 4 * k);
    if (track < 0) break;
    line += " " + std::to_string(track);
  }
  return line;
}

}  // namespace game::synthetic
