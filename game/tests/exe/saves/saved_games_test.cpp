// Saved games over a temporary game folder: the file every module's block
// goes into, written through a temporary file and checked before it is read
// back; slot names, labels and the slot-32 file. The blocks of modules this
// build doesn't have yet are stood in for by fakes that write and read
// planted guest memory of their real sizes.
#include "exe/saves/saved_games.h"

#include <string>
#include <vector>

#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/screens_decl.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/session/session_screen.h"
#include "exe/session/network_session.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"
#include "shell/shell_test.h"
#include "little_endian.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Where the stood-in modules keep their blocks.
constexpr uint32_t kTurnBlock = 0x5229d0u;
constexpr uint32_t kTurnBytes = 1100;
constexpr uint32_t kMissionPart = 0x30000000u;  // record, cells, units and scene tables in a row
constexpr uint32_t kMissionRecordBytes = 864;
constexpr uint32_t kScreenWords = 0x4fea50u;
constexpr uint32_t kScriptVariables = 0x50b850u;
constexpr uint32_t kStatsBytes = 28;
constexpr uint32_t kRosterBytes = 5460;

uint32_t mission_bytes(uint32_t cells) { return kMissionRecordBytes + 23 * cells + 18200 + 724 + 9900 + 175000; }

class SavedGames : public ShellTest {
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
    plant32(kVersionNumber, 150);
    stand_in(ReleaseAllModelSlots, [this](GuestContext&) { ++model_releases; });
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

  // Every block's memory filled with a pattern of its own; a 20 x 20 map.
  void plant_game(uint8_t seed) {
    auto fill = [&](uint32_t at, uint32_t bytes, uint8_t salt) {
      for (uint32_t i = 0; i < bytes; ++i) ctx.write8(at + i, static_cast<uint8_t>(i * 7 + salt + seed));
    };
    fill(kPlayerBlock, kPlayerBlockSize, 1);
    plant8(kGameMode, 1);
    plant8(kSessionByte3, 150);
    fill(kTurnBlock, kTurnBytes, 2);
    fill(kRosterBlock, kRosterBytes, 3);
    fill(kMissionPart, mission_bytes(400), 4);
    plant32(kMissionPart + 855, 20);
    plant32(kMissionPart + 859, 20);
    fill(kScreenWords, 12, 5);
    fill(kScriptVariables, 109, 6);
    fill(kPlayerGoalBlock, kStatsBytes, 7);
  }
  std::vector<std::string> regions() {
    return {guest_bytes(kPlayerBlock, kPlayerBlockSize), guest_bytes(kTurnBlock, kTurnBytes),
            guest_bytes(kRosterBlock, kRosterBytes),     guest_bytes(kMissionPart, mission_bytes(400)),
            guest_bytes(kScreenWords, 12),               guest_bytes(kScriptVariables, 109),
            guest_bytes(kPlayerGoalBlock, kStatsBytes),  guest_bytes(kSaveNameBuffer, kSaveNameSize)};
  }

  int model_releases = 0;
  std::vector<std::string> steps;
};

TEST_F(SavedGames, AGameRoundTripsThroughItsFileByteForByte) {
  plant_game(0);
  plant_cstr(save_slot(3) + kSaveSlotLabel, "Before the bridge");
  ASSERT_EQ(call(SaveGame, 3), 1);
  EXPECT_EQ(ctx.read32(save_slot(3) + kSaveSlotInUse), 1u);
  EXPECT_EQ(model_releases, 1);
  const std::string file = read_file("game03.sav");
  EXPECT_EQ(file.size(), 221578u);
  EXPECT_EQ(file.substr(0, 18), std::string("Before the bridge") + '\0');
  EXPECT_FALSE(file_exists("game03.sav.tmp"));
  EXPECT_TRUE(open_handles().empty());
  const std::vector<std::string> saved = regions();

  plant_game(99);
  plant32(kMissionPart + 855, 20);
  plant32(kMissionPart + 859, 20);
  ASSERT_EQ(call(LoadGame, 3), 1);
  EXPECT_EQ(regions(), saved);
  EXPECT_EQ(steps, (std::vector<std::string>{"load", "EndMission", "StartMission", "load", "load", "visibility"}));
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(SavedGames, AFileThatDoesntFitChangesNothing) {
  plant_game(0);
  ASSERT_EQ(call(SaveGame, 5), 1);
  const std::string good = read_file("game05.sav");
  auto with = [&](uint32_t at, uint32_t value) {
    std::string f = good;
    recomp::testkit::put_le32(f, at, value);
    return f;
  };
  struct Case {
    const char* what;
    std::string file;
    uint32_t network;
  };
  const uint32_t width_at = kSaveMissionRecordAt + 855, height_at = width_at + 4;
  // A map over 42 x 42 cells, with the 23 bytes of each cell past the 20 x 20
  // saved there.
  std::string too_many_cells = with(width_at, 43);
  recomp::testkit::put_le32(too_many_cells, height_at, 42);
  too_many_cells += std::string(23 * (43 * 42 - 20 * 20), '\0');
  std::string foreign = good;
  foreign[kSavePlayerBlockAt + 464] = 2;  // a network game's file saved by another session
  foreign[kSavePlayerBlockAt + 466] = 0;
  for (const Case& c : {Case{"one byte short", good.substr(0, good.size() - 1), 150},
                        Case{"43 x 20 cells without room for them", with(width_at, 43), 150},
                        Case{"43 x 42 cells with room for them", too_many_cells, 150},
                        Case{"no cells", with(height_at, 0), 150},
                        Case{"negative width", with(width_at, 0xFFFFFFECu), 150},
                        Case{"wrapping size", with(height_at, 0x0C000000u), 150},
                        Case{"network byte", foreign, 150}, Case{"name text only", good.substr(0, 261), 150}}) {
    write_file("game05.sav", c.file);
    plant_game(42);
    plant32(kVersionNumber, c.network);
    const std::vector<std::string> before = regions();
    steps.clear();
    EXPECT_EQ(call(LoadGame, 5), 0) << c.what;
    EXPECT_EQ(regions(), before) << c.what;
    EXPECT_TRUE(steps.empty()) << c.what;
    EXPECT_TRUE(open_handles().empty()) << c.what;
  }
  // Outside a network session any game mode loads.
  write_file("game05.sav", foreign);
  plant32(kVersionNumber, 0);
  EXPECT_EQ(call(LoadGame, 5), 1);
  EXPECT_EQ(call(LoadGame, 6), 0);  // no file
}

TEST_F(SavedGames, AFailedSaveKeepsTheEarlierFile) {
  plant_game(0);
  write_file("game07.sav", "the earlier game");
  stand_in(SaveScriptState, [](GuestContext&, uint32_t) { return 0; });
  EXPECT_EQ(call(SaveGame, 7), 0);
  EXPECT_EQ(read_file("game07.sav"), "the earlier game");
  EXPECT_FALSE(file_exists("game07.sav.tmp"));
  EXPECT_EQ(ctx.read32(save_slot(7) + kSaveSlotInUse), 0u);
  EXPECT_TRUE(open_handles().empty());
  EXPECT_EQ(call(SaveGame, 40), 0);
  EXPECT_EQ(call(SaveGame, -1), 0);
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
    SetSaveKind(ctx, c.kind);
    SetGameVariant(ctx, c.variant);
    call(BuildSaveFileName, c.slot, kBuffer);
    EXPECT_EQ(guest_text(kBuffer), c.name) << c.kind << " " << c.variant;
  }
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
  plant32(save_slot(1) + kSaveSlotInUse, 1);
  ASSERT_EQ(call(ReadSaveSlotList), 1);
  EXPECT_EQ(guest_text(save_slot(0) + kSaveSlotLabel), "Near the ford");
  EXPECT_EQ(ctx.read32(save_slot(0) + kSaveSlotInUse), 1u);
  EXPECT_EQ(guest_text(save_slot(1) + kSaveSlotLabel), "1_ free");
  EXPECT_EQ(ctx.read32(save_slot(1) + kSaveSlotInUse), 0u);
  EXPECT_EQ(guest_text(save_slot(2) + kSaveSlotLabel), std::string(127, 'x'));
  EXPECT_EQ(ctx.read8(save_slot(2) + kSaveSlotLabel + 127), 0u);
  EXPECT_EQ(guest_text(save_slot(29) + kSaveSlotLabel), "29_ free");
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(SavedGames, TheSlot32FileGoesAtTheMissionsStart) {
  plant32(save_slot(32) + kSaveSlotInUse, 1);
  call(CheckAutoSaveFile);
  EXPECT_EQ(ctx.read32(save_slot(32) + kSaveSlotInUse), 1u);  // no file: as it was
  write_file("game32.sav", "x");
  EXPECT_EQ(call(CheckAutoSaveFile), 1);
  EXPECT_FALSE(file_exists("game32.sav"));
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
  EXPECT_EQ(call(LoadGameAndResume, 2), 0);
}

}  // namespace
}  // namespace game::exe::test
