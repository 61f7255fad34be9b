// Saved games over a temporary game folder: the file every module's block
// goes into, written through a temporary file and checked whole before any
// of it is read back; slot names, labels and the slot-32 file. The blocks of
// modules this build doesn't have yet are stood in for by fakes that write
// and read planted guest memory of their real sizes; the checks of the
// mission part are the real ones, over a mission part that a mission start
// could take.
#include "exe/saves/saved_games.h"

#include <filesystem>
#include <string>
#include <vector>

#include "exe/common/guest_text.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"
#include "guest_test.h"
#include "host/paths.h"
#include "little_endian.h"
#include "scenes/scene_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Where the stood-in modules keep their blocks.
constexpr uint32_t kTurnBlock = 0x5229d0u;
constexpr uint32_t kTurnBytes = 1100;
constexpr uint32_t kMissionPart = 0x5a000000u;  // record, cells, units and scene tables in a row
constexpr uint32_t kMissionRecordBytes = 864;
constexpr uint32_t kScreenWords = 0x4fea50u;
constexpr uint32_t kStatsBytes = 28;
constexpr uint32_t kRosterBytes = 5460;
// The game's data, every block of it compared after a refused load.
constexpr uint32_t kDataBegin = 0x4f0000u, kDataEnd = 0x530000u;

// The planted game's 20 x 20 map and where its blocks lie, in memory and in
// its file.
constexpr uint32_t kSavedMapRows = 20, kRowLength = 20, kMapCells = kSavedMapRows * kRowLength;
constexpr uint32_t kCellsAt = kMissionRecordBytes;
constexpr uint32_t kUnitsAt = kCellsAt + 23 * kMapCells;
constexpr uint32_t kSectionAt = kUnitsAt + 18200;
constexpr uint32_t kFileBytes = 221578;
constexpr uint32_t kScreenInFile = kFileBytes - 28 - 109 - 12;
constexpr uint32_t kInFile = kSaveMissionRecordAt;  // the mission part's offset in the file
constexpr uint32_t kUnitType = 3;
constexpr uint32_t kPlacedUnits[] = {0, 7, 150};

uint32_t mission_bytes(uint32_t cells) { return kMissionRecordBytes + 23 * cells + 18200 + 724 + 9900 + 175000; }
constexpr uint32_t section_count(uint32_t global) { return kSectionAt + (global - kSceneModuleBlock); }
constexpr uint32_t scene_tag(uint32_t n) { return kSectionAt + 724 + kSceneObjectSize * n + kSceneObjectTagChar; }

class SavedGames : public PlantedScenesTest {
 protected:
  SavedGames() {
    stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
    plant_cstr(kSavePrefixPlain, "game");
    plant_cstr(kSavePrefixAddon, "addon");
    plant_cstr(kSaveFileFormat, "%s%02d.sav");
    plant_cstr(kSaveFileFormatB, "%s%02dp.sav");
    plant_cstr(kSaveFileFormatC, "%s%02dn.sav");
    plant_cstr(texts::kFormatOneText, "%s");
    plant_cstr(kSaveLabelFormat, "%d%c %s");
    plant_cstr(kDefaultPlayerText2, "none");
    plant_cstr(kMissionPathFormat, "%s.scr");
    plant_cstr(kFileObjectNameFormat, "%s_%s.txt");
    plant32(kVersionNumber, 150);
    write_file("m01.scr", "the mission's script");
    write_file("eng_set.txt", "x OBJECT hut 0 0 0 1 2 3 0 4 5 6\nENDOFFILE");  // the mission's object file
    write_file("eng_cut.txt", "x OBJECT hut 0 0 0 1 2 3\n");
    resource("tank", 61);
    resource("S100.obj", 62);
    stand_in(ReleaseAllModelSlots, [this](GuestContext&) { ++model_releases; });
    // The engine keeps the names it was started with, and starts no set
    // named "bad".
    stand_in(StartEngine, [this](GuestContext& c, uint32_t scenery, uint32_t path) {
      engine_starts.push_back(guest_text(scenery));
      if (guest_text(scenery) == "bad") return 0;
      copy_guest_text(c, kLastSceneryName, scenery, kLastSceneryNameSize);
      copy_guest_text(c, kLastMissionPath, path, kLastMissionPathSize);
      c.write32(kEngineStartedFlag, 1);
      return 1;
    });
    stand_in(StopEngine, [](GuestContext& c) {
      c.write32(kEngineStartedFlag, 0);
      c.write8(kLastSceneryName, 0);
      c.write8(kLastMissionPath, 0);
      return 1;
    });
    block(SaveTurnScreenState, LoadTurnScreenState, kTurnBlock, [] { return kTurnBytes; });
    block(SaveMissionState, [this] { return mission_bytes(cells()); });
    block(SaveRequestedScreen, LoadRequestedScreen, kScreenWords, [] { return 12u; });
    block(SaveScriptState, LoadScriptState, kScriptVariables, [] { return 109u; });
    stand_in(StartMission, [this](GuestContext& c, uint32_t handle, int32_t mode) {
      EXPECT_EQ(mode, 4);
      steps.push_back("StartMission");
      // The record comes first and names the map size of the rest.
      if (FileRead(c, handle, kMissionPart, kMissionRecordBytes) == 0) return 0;
      return FileRead(c, handle, kMissionPart + kMissionRecordBytes, mission_bytes(cells()) - kMissionRecordBytes);
    });
    stand_in(EndMission, [this](GuestContext&) {
      steps.push_back("EndMission");
      return 1;
    });
    stand_in(RecomputeUnitVisibility, [this](GuestContext&, uint32_t) {
      steps.push_back("visibility");
      return 1;
    });
  }

  // A module's block written and read whole by a fake of its two routines.
  template <class Save, class Load, class Size>
  void block(const Save& save, const Load& load, uint32_t at, Size size) {
    stand_in(save, [=](GuestContext& c, uint32_t handle) { return FileWrite(c, handle, at, size()); });
    stand_in(load, [=, this](GuestContext& c, uint32_t handle) {
      steps.push_back("load");
      return FileRead(c, handle, at, size());
    });
  }
  template <class Save, class Size>
  void block(const Save& save, Size size) {
    stand_in(save, [=](GuestContext& c, uint32_t handle) { return FileWrite(c, handle, kMissionPart, size()); });
  }
  uint32_t cells() {
    return ctx.read32(kMissionPart + 855) * ctx.read32(kMissionPart + 859);
  }

  // Every block's memory filled with a pattern of its own, over which the
  // mission part a start takes: its texts, a 20 x 20 map whose cells lie at
  // their places with some units on them and cell objects 0..3 as their
  // ground, three units of a type the engine has the
  // model of, and scene tables of 4 cell objects, an untagged and a tagged
  // scene object and a file object. The running engine is the one of this
  // mission.
  void plant_game(uint8_t seed) {
    auto fill = [&](uint32_t at, uint32_t bytes, uint8_t salt) {
      for (uint32_t i = 0; i < bytes; ++i) ctx.write8(at + i, static_cast<uint8_t>(i * 7 + salt + seed));
    };
    fill(kPlayerBlock, kPlayerBlockSize, 1);
    plant8(kGameMode, 1);
    plant8(kSessionByte3, 150);
    fill(kTurnBlock, kTurnBytes, 2);
    fill(kRosterBlock, kRosterBytes, 3);
    fill(kMissionPart, mission_bytes(kMapCells), 4);
    plant_cstr(kMissionPart + mission_record::kScriptName, "m01");
    plant_cstr(kMissionPart + mission_record::kObjectSetName, "set");
    plant_cstr(kMissionPart + mission_record::kEngineSetName, "eng");
    plant32(kMissionPart + 855, kSavedMapRows);
    plant32(kMissionPart + 859, kRowLength);
    for (uint32_t i = 0; i < kMapCells; ++i) {
      const uint32_t cell = kMissionPart + kCellsAt + 23 * i;
      ctx.write16(cell + kCellGroundObjectId, i % 4);
      ctx.write16(cell + kCellOccupantId, i % 3 == 0 ? kNoUnit : i % 200);
      plant8(cell + kCellGridX, i % kRowLength);
      plant8(cell + kCellGridY, i / kRowLength);
    }
    for (uint32_t id = 0; id < 200; ++id) plant8(kMissionPart + kUnitsAt + kUnitRecordSize * id + kUnitInUse, 0);
    for (uint32_t id : kPlacedUnits) {
      const uint32_t unit = kMissionPart + kUnitsAt + kUnitRecordSize * id;
      plant8(unit + kUnitInUse, 1);
      plant8(unit + kUnitCellX, id % kRowLength);
      plant8(unit + kUnitCellY, id % kSavedMapRows);
      plant8(unit + kUnitTypeIndex, kUnitType);
      plant8(unit + kUnitClassIndex, kUnitClassCount - 1);
    }
    plant_cstr(unit_type_record(kUnitType) + kTypeModelName, "tank");
    // What lies just past the type table names a model the engine has too,
    // so that only the table's bound refuses a unit of type 101.
    plant_cstr(unit_type_record(kUnitTypeCount) + kTypeModelName, "tank");
    plant32(kMissionPart + section_count(kCellObjectCount), 4);
    plant32(kMissionPart + section_count(kSceneObjectCount), 2);
    plant32(kMissionPart + section_count(kFileObjectCount), 1);
    ctx.write16(kMissionPart + scene_tag(0), 0xFFFF);
    ctx.write16(kMissionPart + scene_tag(1), 'a' | 100 << 8);
    // Saved from the overlay over the in-game screen.
    plant32(kScreenWords, 11u + seed);
    plant32(kScreenWords + 4, 5);
    plant32(kScreenWords + 8, 3);
    fill(kScriptVariables, 109, 6);
    fill(kPlayerGoalBlock, kStatsBytes, 7);
    plant32(kEngineStartedFlag, 1);
    plant_cstr(kLastSceneryName, "eng");
    plant_cstr(kLastMissionPath, "m01");
  }
  std::vector<std::string> regions() {
    return {guest_bytes(kPlayerBlock, kPlayerBlockSize), guest_bytes(kTurnBlock, kTurnBytes),
            guest_bytes(kRosterBlock, kRosterBytes),     guest_bytes(kMissionPart, mission_bytes(kMapCells)),
            guest_bytes(kScreenWords, 12),               guest_bytes(kScriptVariables, 109),
            guest_bytes(kPlayerGoalBlock, kStatsBytes),  guest_bytes(kSaveNameBuffer, kSaveNameSize)};
  }
  // The whole game: its data and the stood-in mission part.
  std::vector<std::string> game() {
    return {guest_bytes(kDataBegin, kDataEnd - kDataBegin), guest_bytes(kMissionPart, mission_bytes(kMapCells))};
  }

  int model_releases = 0;
  std::vector<std::string> steps;
  std::vector<std::string> engine_starts;
};

TEST_F(SavedGames, AGameRoundTripsThroughItsFileByteForByte) {
  plant_game(0);
  plant_cstr(save_slot(3) + kSaveSlotLabel, "Before the bridge");
  ASSERT_EQ(call(SaveGame, 3), 1);
  EXPECT_EQ(ctx.read32(save_slot(3) + kSaveSlotInUse), 1u);
  EXPECT_EQ(model_releases, 1);
  const std::string file = read_file("game03.sav");
  EXPECT_EQ(file.size(), kFileBytes);
  EXPECT_EQ(file.substr(0, 18), std::string("Before the bridge") + '\0');
  EXPECT_FALSE(file_exists("game03.sav.tmp"));
  EXPECT_TRUE(open_handles().empty());
  const std::vector<std::string> saved = regions();

  plant_game(99);
  ASSERT_EQ(call(LoadGame, 3), 1);
  EXPECT_EQ(regions(), saved);
  EXPECT_EQ(steps, (std::vector<std::string>{"load", "EndMission", "StartMission", "load", "load", "visibility"}));
  EXPECT_TRUE(open_handles().empty());
  // The file's mission runs on the engine already started for it.
  EXPECT_EQ(engine_starts, std::vector<std::string>{"eng"});
}

TEST_F(SavedGames, ADamagedFileChangesNothingOfTheGameInPlay) {
  plant_game(0);
  ASSERT_EQ(call(SaveGame, 5), 1);
  const std::string good = read_file("game05.sav");
  ASSERT_EQ(good.size(), kFileBytes);
  auto with = [&](std::initializer_list<std::pair<uint32_t, uint32_t>> words) {
    std::string f = good;
    for (auto [at, value] : words) recomp::testkit::put_le32(f, at, value);
    return f;
  };
  auto with_text = [&](uint32_t at, const std::string& text) {
    std::string f = good;
    f.replace(at, text.size() + 1, text + '\0');
    return f;
  };
  auto with_tag = [&](uint32_t n, uint16_t tag) {
    std::string f = good;
    f[kInFile + scene_tag(n)] = static_cast<char>(tag & 0xFF);
    f[kInFile + scene_tag(n) + 1] = static_cast<char>(tag >> 8);
    return f;
  };
  auto with_unit = [&](uint32_t id, uint32_t field, uint8_t value) {
    std::string f = good;
    f[kInFile + kUnitsAt + kUnitRecordSize * id + field] = static_cast<char>(value);
    return f;
  };
  auto with_cell = [&](uint32_t n, uint32_t field, uint8_t value) {
    std::string f = good;
    f[kInFile + kCellsAt + 23 * n + field] = static_cast<char>(value);
    return f;
  };
  const uint32_t rows_at = kSaveMissionRecordAt + 855, row_length_at = rows_at + 4;
  const uint32_t record = kSaveMissionRecordAt;
  struct Case {
    std::string what;
    std::string file;
  };
  std::vector<Case> cases;
  // Each block one byte short: the file ends within it.
  const std::pair<const char*, uint32_t> block_ends[] = {
      {"name text", 261},      {"player block", 981},      {"turn screen", 2081},     {"rosters", 7541},
      {"mission record", 8405}, {"map cells", 17605},      {"unit table", 35805},     {"object state", 36529},
      {"scene objects", 46429}, {"cell objects", kScreenInFile}, {"screen words", kScreenInFile + 12},
      {"script variables", kScreenInFile + 121}, {"statistics", kFileBytes}};
  for (auto [block, end] : block_ends) cases.push_back({std::string(block) + " short", good.substr(0, end - 1)});
  // A map over 42 x 42 cells, with the 23 bytes of each cell past the 20 x 20
  // saved there.
  std::string too_many_cells = with({{rows_at, 43}, {row_length_at, 42}});
  too_many_cells += std::string(23 * (43 * 42 - kMapCells), '\0');
  std::string foreign = good;
  foreign[kSavePlayerBlockAt + 464] = 2;  // a network game's file saved by another session
  foreign[kSavePlayerBlockAt + 466] = 0;
  std::string full_script_name = good, full_engine_name = good;
  full_script_name.replace(record + mission_record::kScriptName, 261, std::string(261, 'm'));
  full_engine_name.replace(record + mission_record::kEngineSetName, 10, std::string(10, 'e'));
  const std::vector<Case> more = {
      {"43 x 20 cells without room for them", with({{rows_at, 43}})},
      {"43 x 42 cells with room for them", too_many_cells},
      {"no cells", with({{row_length_at, 0}})},
      {"no rows", with({{rows_at, 0}})},
      {"no rows, no units and no cells in the file",
       [&] {
         std::string f = with({{rows_at, 0}});
         for (uint32_t id = 0; id < 200; ++id) f[kInFile + kUnitsAt + kUnitRecordSize * id + kUnitInUse] = 0;
         f.erase(kInFile + kCellsAt, 23 * kMapCells);
         return f;
       }()},
      {"negative rows", with({{rows_at, 0xFFFFFFECu}})},
      {"wrapping size", with({{row_length_at, 0x0C000000u}})},
      {"network byte", foreign},
      {"no current screen", with({{kScreenInFile + 4, 0}})},
      {"a current screen of 99", with({{kScreenInFile + 4, 99}})},
      {"the return code 7 for the current screen", with({{kScreenInFile + 4, 7}})},
      {"a screen of 9 below", with({{kScreenInFile + 8, 9}})},
      {"no screen below the overlay", with({{kScreenInFile + 8, 0}})},
      {"script name without its end", full_script_name},
      {"engine set name without its end", full_engine_name},
      {"a mission script that isn't there", with_text(record + mission_record::kScriptName, "m02")},
      {"an engine set that doesn't start", with_text(record + mission_record::kEngineSetName, "bad")},
      {"an object file name too long", with_text(record + mission_record::kObjectSetName, std::string(259, 'o'))},
      {"an object file cut short", with_text(record + mission_record::kObjectSetName, "cut")},
      {"2,501 cell objects", with({{kInFile + section_count(kCellObjectCount), 2501}})},
      {"151 scene objects", with({{kInFile + section_count(kSceneObjectCount), 151}})},
      {"152 file objects", with({{kInFile + section_count(kFileObjectCount), 152}})},
      {"a negative scene-object count", with({{kInFile + section_count(kSceneObjectCount), 0xFFFFFFFFu}})},
      {"a shared scene object the engine lacks", with_tag(1, 'a' | 101 << 8)},
      {"a mission scene object the engine lacks", with_tag(0, 'x' | 12 << 8)},
      {"a unit past the row's end", with_unit(7, kUnitCellX, kRowLength)},
      {"a unit below the last row", with_unit(150, kUnitCellY, kSavedMapRows)},
      {"a unit of a model the engine lacks", with_unit(0, kUnitTypeIndex, kUnitType + 1)},
      {"a unit of type 101, past the type table", with_unit(7, kUnitTypeIndex, kUnitTypeCount)},
      {"a unit of class 50, past the class table", with_unit(7, kUnitClassIndex, kUnitClassCount)},
      {"a cell out of its row", with_cell(45, kCellGridX, 6)},
      {"a cell out of its column", with_cell(45, kCellGridY, 3)},
      {"a cell occupied by unit 200", with_cell(46, kCellOccupantId, 200)},
      {"a unit on a cell past the cell objects",
       [&] {
         std::string f = good;
         f[kInFile + kCellsAt + 23 * 7 * (kRowLength + 1) + kCellGroundObjectId] = 5;  // unit 7's cell
         return f;
       }()}};
  cases.insert(cases.end(), more.begin(), more.end());
  for (const Case& c : cases) {
    write_file("game05.sav", c.file);
    plant_game(42);
    const std::vector<std::string> before = game();
    steps.clear();
    engine_starts.clear();
    recomp::testkit::CapturedOutput out;
    EXPECT_EQ(call(LoadGame, 5), 0) << c.what;
    EXPECT_EQ(out.text(), "note: The saved game could not be loaded; the game goes on as it was.\n") << c.what;
    EXPECT_TRUE(game() == before) << c.what;  // the screen words among the game's data
    EXPECT_TRUE(steps.empty()) << c.what;
    EXPECT_TRUE(open_handles().empty()) << c.what;
  }
  // The mission that would run on another engine set is checked with that
  // set; refused, the game's own engine is started again.
  resources.erase("S100.obj");
  write_file("game05.sav", with_text(record + mission_record::kEngineSetName, "alt"));
  plant_game(42);
  std::vector<std::string> before = game();
  engine_starts.clear();
  EXPECT_EQ(call(LoadGame, 5), 0);
  EXPECT_EQ(engine_starts, (std::vector<std::string>{"alt", "eng"}));
  EXPECT_TRUE(game() == before);
  // A network game's file saved in this session loads.
  resource("S100.obj", 62);
  std::string own = foreign;
  own[kSavePlayerBlockAt + 466] = static_cast<char>(150);
  write_file("game05.sav", own);
  plant_game(42);
  EXPECT_EQ(call(LoadGame, 5), 1);
  // Outside a network session any game mode loads.
  write_file("game05.sav", foreign);
  plant32(kVersionNumber, 0);
  EXPECT_EQ(call(LoadGame, 5), 1);
  // A game saved on a screen with none below it (the in-game screen's
  // own saves) loads.
  write_file("game05.sav", with({{kScreenInFile + 4, 3}, {kScreenInFile + 8, 0}}));
  plant_game(42);
  EXPECT_EQ(call(LoadGame, 5), 1);
  // Screen 8, the last there is, stands as the current screen or below it.
  for (const uint32_t at : {kScreenInFile + 4, kScreenInFile + 8}) {
    write_file("game05.sav", with({{at, 8}}));
    plant_game(42);
    EXPECT_EQ(call(LoadGame, 5), 1) << at;
  }
  // A slot without a file: nothing to say.
  {
    recomp::testkit::CapturedOutput out;
    EXPECT_EQ(call(LoadGame, 6), 0);
    EXPECT_EQ(out.text(), "");
  }
  // A mission start that fails past the checks (the machine's, not the
  // file's) is said to have cut the load short.
  stand_in(StartMission, [](GuestContext&, uint32_t, int32_t) { return 0; });
  recomp::testkit::CapturedOutput out;
  EXPECT_EQ(call(LoadGame, 5), 0);
  EXPECT_EQ(out.text(), "note: The saved game could not be loaded to its end.\n");
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(SavedGames, AFailedSaveKeepsTheEarlierFile) {
  plant_game(0);
  write_file("game07.sav", "the earlier game");
  stand_in(SaveScriptState, [](GuestContext&, uint32_t) { return 0; });
  {
    // A block that isn't written: the file is named, with no reason of the
    // system's.
    recomp::testkit::CapturedOutput out;
    EXPECT_EQ(call(SaveGame, 7), 0);
    EXPECT_EQ(out.text(), "note: The game could not be saved in " + recomp::guest_path_to_host(ctx, "game07.sav") +
                              ". The game saved there before is kept.\n");
  }
  EXPECT_EQ(read_file("game07.sav"), "the earlier game");
  EXPECT_FALSE(file_exists("game07.sav.tmp"));
  EXPECT_EQ(ctx.read32(save_slot(7) + kSaveSlotInUse), 0u);
  EXPECT_TRUE(open_handles().empty());
  EXPECT_EQ(call(SaveGame, 40), 0);
  EXPECT_EQ(call(SaveGame, -1), 0);
}

// The temporary file can't be made (its name is a folder's): the file and
// the system's reason are said, and no earlier game is claimed kept.
TEST_F(SavedGames, ASaveTheFolderRefusesSaysWhy) {
  plant_game(0);
  const std::filesystem::path taken = recomp::guest_path_to_host(ctx, "game08.sav.tmp");
  std::filesystem::create_directories(taken);
  write_file("game08.sav.tmp/kept", "");
  recomp::testkit::CapturedOutput out;
  EXPECT_EQ(call(SaveGame, 8), 0);
  const std::string said = "note: The game could not be saved in " + recomp::guest_path_to_host(ctx, "game08.sav") + ": ";
  EXPECT_EQ(out.text().substr(0, said.size()), said);
  EXPECT_GT(out.text().size(), said.size() + 2);
  EXPECT_EQ(out.text().substr(out.text().size() - 2), ".\n");
  EXPECT_EQ(out.text().find("kept"), std::string::npos);
  EXPECT_FALSE(file_exists("game08.sav"));
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(SavedGames, FileNamesFollowSlotKindAndVariant) {
  struct Case {
    int32_t kind, variant, slot;
    const char* name;
  };
  for (const Case& c : {Case{0, 0, 4, "game04.sav"}, Case{1, 0, 4, "game04.sav"}, Case{2, 0, 4, "game04p.sav"},
                        Case{3, 0, 31, "game31p.sav"}, Case{4, 0, 4, "game04n.sav"}, Case{5, 0, 4, "game04.sav"},
                        Case{-1, 0, 4, "game04.sav"}, Case{0, 1, 4, "addon04.sav"}, Case{4, 1, 9, "addon09n.sav"},
                        Case{0, 2, 4, "game04.sav"}}) {
    EXPECT_EQ(call(SetSaveKind, c.kind), c.kind);
    SetGameVariant(ctx, c.variant);
    call(BuildSaveFileName, c.slot, kBuffer);
    EXPECT_EQ(guest_text(kBuffer), c.name) << c.kind << " " << c.variant;
  }
  // A prefix text of the copy longer than the name's 260 bytes is cut at
  // their end rather than written past them.
  SetGameVariant(ctx, 0);
  plant_cstr(kSavePrefixPlain, std::string(300, 'p'));
  const uint32_t name = guest_alloc(ctx, 260);
  call(BuildSaveFileName, 4, name);
  EXPECT_EQ(guest_text(name), std::string(259, 'p'));
  EXPECT_EQ(call(GetSaveSlotLabel, 39), 0x50db98u);
  EXPECT_EQ(call(GetSaveSlotLabel, 40), 0u);
  EXPECT_EQ(call(GetSaveSlotLabel, -1), 0u);
  plant32(0x50d7f8u, 1);
  EXPECT_EQ(call(GetSaveSlotInUse, 32), 1u);
}

TEST_F(SavedGames, TheSlotListShowsFileNamesCutToTheLabelAndEmptySlots) {
  stand_in(GetBankText, [](GuestContext& c, int32_t n) {
    EXPECT_EQ(n, 1);
    return 0x08004000u;
  });
  plant_cstr(0x08004000u, "free");
  write_file("game00.sav", "Near the ford" + std::string(300, '\0'));
  write_file("game02.sav", std::string(261, 'x'));  // no zero within the name text
  // Files too short for their name text are listed as empty slots, not
  // under the name the slot before left in the buffer.
  write_file("game03.sav", "");
  write_file("game04.sav", "Cut");
  plant32(save_slot(1) + kSaveSlotInUse, 1);
  ASSERT_EQ(call(ReadSaveSlotList), 1);
  EXPECT_EQ(guest_text(save_slot(3) + kSaveSlotLabel), "3_ free");
  EXPECT_EQ(ctx.read32(save_slot(3) + kSaveSlotInUse), 0u);
  EXPECT_EQ(guest_text(save_slot(4) + kSaveSlotLabel), "4_ free");
  EXPECT_EQ(ctx.read32(save_slot(4) + kSaveSlotInUse), 0u);
  EXPECT_EQ(guest_text(save_slot(0) + kSaveSlotLabel), "Near the ford");
  EXPECT_EQ(ctx.read32(save_slot(0) + kSaveSlotInUse), 1u);
  EXPECT_EQ(guest_text(save_slot(1) + kSaveSlotLabel), "1_ free");
  EXPECT_EQ(ctx.read32(save_slot(1) + kSaveSlotInUse), 0u);
  EXPECT_EQ(guest_text(save_slot(2) + kSaveSlotLabel), std::string(127, 'x'));
  EXPECT_EQ(ctx.read8(save_slot(2) + kSaveSlotLabel + 127), 0u);
  EXPECT_EQ(guest_text(save_slot(29) + kSaveSlotLabel), "29_ free");
  EXPECT_TRUE(open_handles().empty());
}

// A file whose name text cannot be read, or that will not close, ends the
// list: that slot and the later ones keep their records, the file is closed.
TEST_F(SavedGames, AnUnreadableSlotFileEndsTheList) {
  stand_in(GetBankText, [](GuestContext&, int32_t) { return 0x08004000u; });
  plant_cstr(0x08004000u, "free");
  write_file("game00.sav", "First" + std::string(300, '\0'));
  write_file("game01.sav", "Second" + std::string(300, '\0'));
  write_file("game02.sav", "Third" + std::string(300, '\0'));
  struct Case {
    const char* name;
    bool read_fails;
  };
  for_each_case(std::vector<Case>{{"read fails", true}, {"close fails", false}}, [&](const Case& c) {
    for (int32_t slot = 0; slot < 3; ++slot) {
      plant32(save_slot(slot) + kSaveSlotInUse, 7);
      plant_cstr(save_slot(slot) + kSaveSlotLabel, "old");
    }
    int reads = 0;
    stand_in(ReadSaveHeader, [&](GuestContext& g, uint32_t handle) {
      return c.read_fails && ++reads == 2 ? 0 : ReadSaveHeader.call_original(g, handle);
    });
    int closes = 0;
    stand_in(CloseFileHandle, [&](GuestContext& g, uint32_t handle) {
      const uint32_t closed = CloseFileHandle.call_original(g, handle);
      return !c.read_fails && ++closes == 2 ? 0u : closed;
    });
    EXPECT_EQ(call(ReadSaveSlotList), 0);
    EXPECT_EQ(guest_text(save_slot(0) + kSaveSlotLabel), "First");
    EXPECT_EQ(ctx.read32(save_slot(0) + kSaveSlotInUse), 1u);
    for (int32_t slot = 1; slot < 3; ++slot) {
      EXPECT_EQ(guest_text(save_slot(slot) + kSaveSlotLabel), "old") << slot;
      EXPECT_EQ(ctx.read32(save_slot(slot) + kSaveSlotInUse), 7u) << slot;
    }
    EXPECT_TRUE(open_handles().empty());
  });
}

TEST_F(SavedGames, TheSlot32FileGoesAtTheMissionsStart) {
  plant32(save_slot(32) + kSaveSlotInUse, 1);
  call(CheckAutoSaveFile);
  EXPECT_EQ(ctx.read32(save_slot(32) + kSaveSlotInUse), 1u);  // no file: as it was
  write_file("game32.sav", "x");
  EXPECT_EQ(call(CheckAutoSaveFile), 1);
  EXPECT_FALSE(file_exists("game32.sav"));
  EXPECT_EQ(ctx.read32(save_slot(32) + kSaveSlotInUse), 0u);
  // A deletion that fails leaves the file, and the slot is free all the same.
  write_file("game32.sav", "x");
  plant32(save_slot(32) + kSaveSlotInUse, 1);
  stand_in(RemoveFile, [](GuestContext&, uint32_t) { return 0u; });
  EXPECT_EQ(call(CheckAutoSaveFile), 1);
  EXPECT_TRUE(file_exists("game32.sav"));
  EXPECT_EQ(ctx.read32(save_slot(32) + kSaveSlotInUse), 0u);
}

TEST_F(SavedGames, LoadingFromTheOverlayPicksTheWayBack) {
  plant_game(0);
  ASSERT_EQ(call(SaveGame, 1), 1);
  std::vector<int32_t> requested;
  stand_in(RequestScreen, [&](GuestContext&, int32_t code) {
    requested.push_back(code);
    return code;
  });
  stand_in(SetGameViewModeTwo, [](GuestContext&) {});
  struct Case {
    int32_t before, after, code;
  };
  for (const Case& c : {Case{1, 3, 12}, Case{3, 3, 13}, Case{4, 3, 21}, Case{1, 2, 14}, Case{3, 2, 15},
                        Case{4, 2, 20}, Case{2, 3, 0}, Case{2, 2, 0}, Case{1, 5, 0}}) {
    requested.clear();
    int calls = 0;
    stand_in(GetPreviousScreenState, [&](GuestContext&) { return calls++ == 0 ? c.before : c.after; });
    EXPECT_EQ(call(LoadGameAndResume, 1), 1);
    EXPECT_EQ(requested, c.code ? std::vector<int32_t>{c.code} : std::vector<int32_t>{}) << c.before << " " << c.after;
  }
  // No file, or a refused one: no request, and the model slots of the game
  // in play are kept.
  stand_in(GetPreviousScreenState, [](GuestContext&) { return 1; });
  model_releases = 0;
  requested.clear();
  EXPECT_EQ(call(LoadGameAndResume, 2), 0);
  write_file("game02.sav", "a damaged game");
  EXPECT_EQ(call(LoadGameAndResume, 2), 0);
  EXPECT_EQ(model_releases, 0);
  EXPECT_TRUE(requested.empty());
}

TEST_F(SavedGames, TheDialogsSceneObjectFileIsTakenWholeOrNotAtAll) {
  std::string records(kSavedSceneObjectBytes, '\0');
  for (uint32_t i = 0; i < kSavedSceneObjectBytes; ++i) records[i] = static_cast<char>(i * 13 + 5);
  guest_fill(ctx, kScenes, 0x5C, kSavedSceneObjectBytes + kSceneObjectSize);
  const std::string before = guest_bytes(kScenes, kSavedSceneObjectBytes + kSceneObjectSize);
  auto load = [&](const std::string& bytes) {
    write_file("objects.dat", bytes);
    GuestFrame frame(ctx);
    const uint32_t word = frame.alloc(4);
    const uint32_t name = frame.alloc(16);
    copy_to_guest(ctx, name, "objects.dat", 12);
    EXPECT_NE(OpenFileReadPlain(ctx, word, name), 0);
    const int32_t loaded = LoadSceneObjects(ctx, ctx.read32(word));
    CloseFileHandle(ctx, ctx.read32(word));
    return loaded;
  };
  EXPECT_EQ(load(records.substr(0, kSavedSceneObjectBytes - 1)), 0);
  EXPECT_EQ(guest_bytes(kScenes, kSavedSceneObjectBytes + kSceneObjectSize), before);
  EXPECT_EQ(load(records + "tail"), 1);
  EXPECT_EQ(guest_bytes(kScenes, kSavedSceneObjectBytes), records);
  EXPECT_EQ(guest_bytes(kScenes + kSavedSceneObjectBytes, kSceneObjectSize),
            before.substr(kSavedSceneObjectBytes));  // record 150 is not in the file
  EXPECT_TRUE(open_handles().empty());
}

}  // namespace
}  // namespace game::exe::test
