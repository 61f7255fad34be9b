// Saving as a player does: a name typed on the keyboard, through the
// window's key and text events, reaches the saved game as typed; a save
// the game folder can't take is told, naming the file and the system's
// reason, and the game saved there before is kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "exe/screens/screens.h"
#include "synthetic_game.h"
#include "synthetic_run.h"
#include "synthetic_saves.h"
#ifndef _WIN32
#include <unistd.h>
#endif

namespace game::synthetic {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string slot_file(const recomp::testkit::TempFolder& folder, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "game/Save/Addn%02d.sav", slot);
  return folder / name;
}

// The name the saved game's file starts with: the slot's label.
std::string saved_name(const recomp::testkit::TempFolder& folder, int slot) {
  const std::vector<uint8_t> bytes = file_bytes(slot_file(folder, slot));
  return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0}));
}

// The first round's game saved from the in-game panel into `slot` under
// the name typed by `typing` (a "type:" or "keyboard:" step).
std::string save_into(int slot, const std::string& typing) {
  return std::string(kGameSaveButton) + click_row(slot) + typing + " frame key:13 frame frame " +
         expect_step(exe::kScreenState, 3) + " ";
}
std::string first_round() { return std::string(kToTheMap) + kToTheBriefing + kToTheGame + kEndTurn; }

// Shift held for the capitals and the shifted symbols: the characters are
// the ones the keyboard gives, not its keys' unshifted symbols. The line
// editor takes no "_", its own cursor mark, from any keyboard.
TEST(SyntheticSaving, TypedNamesKeepTheirCapitalsAndSymbols) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const GameRun run = run_game(folder, first_round() + save_into(6, "keyboard:MyGame") +
                                           save_into(7, "keyboard:Ab_9x!") + "quit", "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(saved_name(folder, 6), "6_MyGame");
  EXPECT_EQ(saved_name(folder, 7), "7_Ab9x!");
}

// A first run saves slot 6; then the folder can't take the save into it,
// which is said with the file and the reason, and the first game stays.
TEST(SyntheticSaving, ASaveThatCantBeWrittenIsToldAndKeepsTheEarlierGame) {
  struct Case {
    const char* name;
    void (*block)(const fs::path& save_folder);
    void (*unblock)(const fs::path& save_folder);
    const char* reason;
  } cases[] = {
      {"a read-only folder",
       [](const fs::path& save) { fs::permissions(save, fs::perms::owner_read | fs::perms::owner_exec); },
       [](const fs::path& save) { fs::permissions(save, fs::perms::owner_all); }, "Permission denied"},
      // The temporary file's name taken by a folder.
      {"the temporary file's place taken",
       [](const fs::path& save) {
         fs::create_directories(save / "Addn06.sav.tmp");
         std::FILE* f = std::fopen((save / "Addn06.sav.tmp" / "kept").string().c_str(), "w");
         if (f) std::fclose(f);
       },
       [](const fs::path&) {}, nullptr},
  };
#ifdef _WIN32
  const char* no_read_only = "a Windows folder's read-only mark keeps no file out";
#else
  const char* no_read_only = ::geteuid() == 0 ? "the superuser writes into any folder" : nullptr;
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reason && no_read_only) {  // only the read-only folder has a reason to expect
      std::printf("skipped here: %s (%s)\n", c.name, no_read_only);
      continue;
    }
    recomp::testkit::TempFolder folder;
    write_folder(game_files(), folder / "game");
    const GameRun first = run_game(folder, first_round() + save_into(6, "type:Depot") + "quit", "--addon");
    ASSERT_EQ(first.code, 0) << first.output;
    const std::vector<uint8_t> earlier = file_bytes(slot_file(folder, 6));
    ASSERT_EQ(saved_name(folder, 6), "6_Depot");

    const fs::path save = fs::path(folder / "game/Save");
    c.block(save);
    const GameRun second = run_game(folder, first_round() + save_into(6, "type:Lost") + "quit", "--addon");
    c.unblock(save);
    EXPECT_EQ(second.code, 0) << second.output;
    const std::string said = "note: The game could not be saved in " + slot_file(folder, 6) + ": ";
    EXPECT_THAT(second.output, HasSubstr(said)) << second.output;
    if (c.reason) {
      EXPECT_THAT(second.output, HasSubstr(said + c.reason + ".")) << second.output;
    }
    EXPECT_THAT(second.output, HasSubstr("The game saved there before is kept.")) << second.output;
    EXPECT_EQ(file_bytes(slot_file(folder, 6)), earlier);
  }
}

}  // namespace
}  // namespace game::synthetic
