// Saved games as the overlay reads them: the slot list's name text, then
// LoadGameAndResume with LoadGame's check of the whole file and the real
// loaders of every block (name text, players, turn state, rosters, the
// mission record with the map cells, unit table and scene tables' section,
// the requested screen, script state and goals), the visibility pass after
// them and the request of the screen to go on with; the engine, the script
// run and the music are stood in for, and the mission's script and object
// file are fixed ones.
// Whatever the bytes, the load ends, nothing is written beside the scene
// tables, the map stays within its block and the size the record names,
// every file is closed, the mission it started ends with every memory
// block given back, a file the load refuses leaves the game as it was, a
// loaded one leaves the game on a screen it has, and the slot list shows a
// name of at most 127 characters, or an empty slot for a file too short to
// hold one.
#include <string>
#include <vector>

#include "exe/effects/effects.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/saves/saved_games.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/screens/screens.h"
#include "exe/net/network_session.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/text_banks.h"
#include "rules/rules_world.h"
#include "scene_world.h"

namespace recomp::fuzz {
namespace {

constexpr int32_t kSlot = 3;
constexpr uint32_t kSession = 150;
// The game's data and the heap blocks of a mission start again from the
// fixture's state at every run.
constexpr uint32_t kDataBegin = 0x4f0000u, kDataEnd = 0x530000u;
constexpr uint32_t kMapWidthAt = kSaveMissionRecordAt + 855;
constexpr uint32_t kEmptySlotText = 0x08004000u;
// The screen words a game saved from the overlay over the in-game screen
// holds: the code that opened the overlay, the overlay, the in-game screen.
constexpr uint32_t kSavedScreenWords[] = {11, 5, 3};
bool a_screen(int32_t state) { return state >= 1 && state <= 8 && state != 7; }

struct Games : SceneWorld {
  Games() {
    plant_cstr(kSavePrefixPlain, "game");
    plant_cstr(kSavePrefixAddon, "addon");
    plant_cstr(kSaveFileFormat, "%s%02d.sav");
    plant_cstr(kSaveFileFormatB, "%s%02dp.sav");
    plant_cstr(kSaveFileFormatC, "%s%02dn.sav");
    plant32(kVersionNumber, kSession);
    plant_cstr(kMissionPathFormat, "%s.scr");
    plant_dwords(kStartMissionModeTable, {kStartModeNothing, kStartModeNothing, kStartModeNothing, kStartModeNothing});
    stand_in(GetUnitTableBase, [](GuestContext& c) { return c.read32(kUnitTableBase); });
    stand_in(StartEngine, [](GuestContext&, uint32_t, uint32_t) { return 1; });
    stand_in(StopEngine, [](GuestContext&) { return 1; });
    stand_in(StopMusic, [](GuestContext&) { return 1; });
    stand_in(StopAllEmitters, [](GuestContext&) { return 1; });
    stand_in(ClearEffectPool, [](GuestContext&) { return 1; });
    stand_in(RunScript, [](GuestContext&, int32_t) { return 1; });
    plant_cstr(kSaveLabelFormat, "%d%c %s");
    plant_cstr(kEmptySlotText, "free");
    stand_in(GetBankText, [](GuestContext&, int32_t) { return kEmptySlotText; });
    stand_in(LoadScriptFile, [](GuestContext& c, uint32_t block_out, uint32_t) {
      return AllocMemBlock(c, block_out, 16, kText);
    });
    write_file("eng_set.txt", kSeedObjectFile);  // the mission's object file
    write_file("m07.scr", "the mission's script");
    plant_cstr(unit_type_record(0) + kTypeModelName, "tank");
    plant_direction_data(ctx);  // the sight lines of the visibility pass
    plant_f64(kFireLineMaxSlope, 4000.0);
    plant_f64(kFireLineMinSlope, -4000.0);
    resource("tank", kResourceBase + static_cast<int32_t>(resources.size()));
    data_ = guest_bytes(kDataBegin, kDataEnd - kDataBegin);
    world_ = guest_bytes(kInstances, kNames - kInstances);
    blocks_ = blocks_in_use();
  }

  // A file the size, map and session checks refuse.
  static bool fits(std::string_view file) {
    if (file.size() < kMapWidthAt + 8) return false;
    const int64_t width = read_le32(file, kMapWidthAt), height = read_le32(file, kMapWidthAt + 4);
    if (width <= 0 || height <= 0 || width * height > kMostMapCells) return false;
    if (file.size() < kSaveFixedBytes + kMapCellSize * static_cast<uint64_t>(width * height)) return false;
    const uint8_t mode = static_cast<uint8_t>(file[kSavePlayerBlockAt + 464]);
    const uint8_t network = static_cast<uint8_t>(file[kSavePlayerBlockAt + 466]);
    if (mode != 1 && network != kSession) return false;
    const size_t screen = screen_words_at(width * height);
    const int32_t state = read_le32(file, screen + 4), below = read_le32(file, screen + 8);
    return a_screen(state) && (a_screen(below) || (below == 0 && state != 5));
  }
  static size_t screen_words_at(int64_t cells) {
    return kSaveFixedBytes + kMapCellSize * static_cast<size_t>(cells) - 28 - 109 - 12;
  }

  void run(std::string_view file) {
    copy_to_guest(ctx, kDataBegin, data_.data(), static_cast<uint32_t>(data_.size()));
    copy_to_guest(ctx, kInstances, world_.data(), static_cast<uint32_t>(world_.size()));
    write_file("game03.sav", std::string(file));
    instances = 0;

    const int32_t loaded = call(LoadGameAndResume, kSlot);
    FUZZ_CHECK(open_handles().empty());
    check_gaps();
    check_tables(loaded != 0);
    if (!fits(file)) FUZZ_CHECK(loaded == 0);
    if (loaded == 0) {
      FUZZ_CHECK(guest_bytes(kDataBegin, kDataEnd - kDataBegin) == data_);
      FUZZ_CHECK(guest_bytes(kInstances, kNames - kInstances) == world_);
    }
    if (loaded != 0) {
      const int32_t rows = ctx.read_i32(kMapHeight), columns = ctx.read_i32(kMapWidth);
      FUZZ_CHECK(rows == read_le32(file, kMapWidthAt) && columns == read_le32(file, kMapWidthAt + 4));
      FUZZ_CHECK(ctx.read_i32(kMapCellCount) == rows * columns && rows * columns <= kMapMaxCells);
      FUZZ_CHECK(ctx.read32(kUnitTableBase) != 0);
      FUZZ_CHECK(a_screen(ctx.read_i32(kScreenState)));
    }
    // The mission the load started ends whole.
    call(EndMission);
    FUZZ_CHECK(ctx.read32(kMissionWorldActive) == 0);
    FUZZ_CHECK(blocks_in_use() == blocks_);

    // The slot list: the file's name text, cut to the label.
    FUZZ_CHECK(call(ReadSaveSlotList) == 1);
    FUZZ_CHECK(open_handles().empty());
    const uint32_t label = save_slot(kSlot) + kSaveSlotLabel;
    const std::string listed = guest_bytes(label, kSaveSlotLabelSize);
    FUZZ_CHECK(listed.find('\0') != std::string::npos);
    const bool named = file.size() >= kSaveNameSize;
    FUZZ_CHECK(ctx.read32(save_slot(kSlot) + kSaveSlotInUse) == (named ? 1u : 0u));
    if (named) FUZZ_CHECK(listed.substr(0, listed.find('\0')) == std::string(file.substr(0, file.find('\0'))).substr(0, 127));
  }

 private:
  std::string data_, world_;
  int blocks_ = 0;
};

// A saved game on a map of `rows` x `columns`: a name, the player block of a
// single game, three units of the current player and one of `other`, the
// scene tables' section and the object file's entries, the rest zero.
std::string saved_game(uint32_t rows, uint32_t columns, const std::string& scenes, uint8_t other = 0) {
  std::string name = "Near the ford";
  name.resize(kSaveNameSize, '\0');
  std::string blocks(kSaveMissionRecordAt - kSaveNameSize, '\0');
  blocks[464] = 1;  // a single game
  std::string record(kMissionRecordSize, '\0');
  record.replace(855, 4, le32(rows));
  record.replace(859, 4, le32(columns));
  record.replace(mission_record::kScriptName, 3, "m07");
  record.replace(mission_record::kObjectSetName, 3, "set");
  record.replace(mission_record::kEngineSetName, 3, "eng");
  std::string units(kUnitTableBytes, '\0');
  for (uint32_t id : {0u, 4u, 9u, 199u}) {
    char* u = &units[kUnitRecordSize * id];
    u[kUnitInUse] = 1;
    u[kUnitCellX] = static_cast<char>(id % columns);
    u[kUnitOwner] = static_cast<char>(id == 9 ? other : 0);
  }
  std::string screen;
  for (uint32_t word : kSavedScreenWords) screen += le32(word);
  return name + blocks + record + map_cells(rows, columns) + units + scenes + screen + std::string(109 + 28, '\0');
}

}  // namespace

std::vector<std::string> seeds() {
  const std::string scenes = scene_section(4, 5, 2, kSeedTags);
  std::string network = saved_game(4, 4, scenes);
  network[kSavePlayerBlockAt + 464] = 2;
  network[kSavePlayerBlockAt + 466] = static_cast<char>(kSession);
  std::string foreign = network;
  foreign[kSavePlayerBlockAt + 466] = 7;
  const std::string small = saved_game(3, 5, scenes);
  // Files that only the checks of the mission part refuse: a scene object
  // and a unit the engine has no resource for, a unit off the map, a cell
  // out of its place.
  const std::string good = saved_game(4, 4, scenes);
  const size_t cells = kSaveMissionRecordAt + kMissionRecordSize, units = cells + kMapCellSize * 16;
  auto with = [&](size_t at, uint8_t value) {
    std::string f = good;
    f[at] = static_cast<char>(value);
    return f;
  };
  return {good,
          saved_game(4, 4, scene_section(4, 5, 2, {0xFFFF, 'q' | 7 << 8})),
          with(units + kUnitRecordSize * 4 + kUnitTypeIndex, 1),
          with(units + kUnitRecordSize * 4 + kUnitCellX, 4),
          with(cells + kMapCellSize * 5 + kCellGridX, 3),
          saved_game(4, 4, scenes, 1),
          saved_game(42, 42, scene_section(2500, 150, 151, kSeedTags)),
          network,
          foreign,
          small.substr(0, small.size() - 1),
          // No screen to go on with, a name text cut short.
          [&] {
            std::string f = good;
            f.replace(Games::screen_words_at(16) + 4, 4, le32(0));
            return f;
          }(),
          good.substr(0, 100),
          saved_game(4, 4, scene_section(4, 151, 0, kSeedTags))};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static recomp::fuzz::Games games;  // one guest for the whole run
  if (size > game::exe::kSaveFixedBytes + game::exe::kMapCellSize * game::exe::kMostMapCells + 4096) return 0;
  games.run(recomp::fuzz::as_text(data, size));
  return 0;
}
