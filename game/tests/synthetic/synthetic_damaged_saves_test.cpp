// Damaged saved games, loaded as a player would: a game the program saved
// itself, copied into the other slots cut short, emptied, zeroed or with a
// count, a size, an index or a state word the game doesn't have, then
// chosen one after the other in the load overlay from the start page and
// from the in-game panel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "exe/saves/save_menu.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_run.h"
#include "synthetic_saves.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A press in the overlay list's scroll bar at y: 119 lists slots 0 to 9,
// 200 slots 10 to 19.
std::string scroll_list(int y) { return "click:425," + std::to_string(y) + " frame "; }
std::string slot_file(const recomp::testkit::TempFolder& folder, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "game/Save/Addn%02d.sav", slot);
  return folder / name;
}
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

constexpr char kRefused[] = "note: The saved game could not be loaded; the game goes on as it was.";

// The campaign's first round saved into slot 6 from the in-game panel; its
// damaged copies fill slots 0 to 5 and 7 on. Loaded from the start page's
// overlay, each is refused with the game's message and the overlay stays
// open over the start page, its list where it was; slot 6, followed by the
// tail of a longer file, then loads and resumes the round. There the panel's load overlay refuses damaged copies
// again, its back button returns to the round, and a quick save holds the
// very game slot 6 loaded (the in-game screen saved it into slot 33 when
// the load entered it).
TEST(SyntheticDamagedSaves, AreRefusedFromTheStartPageAndInTheGame) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string save = std::string(kToTheMap) + kToTheBriefing + kToTheGame + kEndTurn +
                           "click:30,174 frame frame " + click_row(6) +
                           "type:Depot frame key:13 frame frame " + expect_step(exe::kScreenState, 3) + " quit";
  const GameRun saved = run_game(folder, save, "--addon");
  ASSERT_EQ(saved.code, 0) << saved.output;
  const std::vector<uint8_t> good = file_bytes(slot_file(folder, 6));
  const MissionLayout mission = first_mission();
  const std::vector<DamagedSave> damaged = damaged_saves(good, mission);
  ASSERT_EQ(damaged.size(), 14u);
  std::vector<int> slots;
  for (int slot = 0; slots.size() < damaged.size(); ++slot)
    if (slot != 6) slots.push_back(slot);
  for (size_t i = 0; i < damaged.size(); ++i) write_bytes(slot_file(folder, slots[i]), damaged[i].bytes);
  // Slot 6 keeps the tail of a longer file written before it, which no load
  // reads.
  std::vector<uint8_t> with_tail = good;
  with_tail.resize(good.size() + 4096, 0xEE);
  write_bytes(slot_file(folder, 6), with_tail);

  // Still the overlay over the start page (or over the round), the list
  // scrolled to `first`.
  auto still_open = [](int below, int first) {
    return expect_step(exe::kScreenState, 5) + " " + expect_step(exe::kPreviousScreenState, below) + " " +
           expect_step(exe::kSaveMenuFirstSlot, first) + " ";
  };
  std::string script = std::string(kStartPageLoad) + still_open(1, 0) + expect_step(exe::kSaveKind, 0) + " ";
  int refusals = 0;
  for (size_t i = 0; i < damaged.size(); ++i) {
    if (slots[i] == 10) script += scroll_list(200);
    script += click_row(slots[i] % 10) + still_open(1, slots[i] < 10 ? 0 : 10);
  }
  // The empty file and the one cut inside its name text have no name to
  // list: their slots are empty ones, which a click doesn't load; the
  // others are listed under their names.
  refusals += static_cast<int>(damaged.size()) - 2;
  script += expect_step(exe::save_slot(0) + exe::kSaveSlotInUse, 0) + " " +
            expect_step(exe::save_slot(2) + exe::kSaveSlotInUse, 0) + " " +
            expect_step(exe::save_slot(3) + exe::kSaveSlotInUse, 1) + " ";
  script += scroll_list(119) + click_row(6) + "frame " + expect_step(exe::kScreenState, 3) + " " + round_step(1) + " ";
  // In the round: the zeroed copy, the one cut in its cell objects, the one
  // of 1,000 rows, then 151 scene objects and the screen states.
  script += std::string("click:613,112 frame frame ") + still_open(3, 0);
  for (int slot : {1, 5, 8}) script += click_row(slot) + still_open(3, 0);
  script += scroll_list(200);
  for (int slot : {10, 14}) script += click_row(slot - 10) + still_open(3, 10);
  refusals += 5;
  script += click_row(11) + expect_step(exe::kScreenState, 3) + " " + round_step(1) + " " + kQuickSave +
            expect_step(exe::kScreenState, 3) + " quit";

  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(count_of(run.output, kRefused), refusals) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("could not be loaded to its end"))) << run.output;
  // The damaged files are as they were, and the game the refused loads
  // left running is the one slot 6 loaded: its mission part, from the
  // record to the cell objects, is byte for byte the same.
  for (size_t i = 0; i < damaged.size(); ++i)
    EXPECT_EQ(file_bytes(slot_file(folder, slots[i])), damaged[i].bytes) << damaged[i].what;
  const std::vector<uint8_t> loaded = file_bytes(slot_file(folder, 33));
  const std::vector<uint8_t> quick = file_bytes(slot_file(folder, 32));
  ASSERT_EQ(loaded.size(), good.size());
  ASSERT_EQ(quick.size(), good.size());
  const size_t mission_part_end = good.size() - 28 - 109 - 12;
  EXPECT_TRUE(std::equal(loaded.begin() + exe::kSaveMissionRecordAt, loaded.begin() + mission_part_end,
                         quick.begin() + exe::kSaveMissionRecordAt));
}

}  // namespace
}  // namespace game::synthetic
