// The program's image-data step on the whole synthetic executable, when the
// copy's code is not laid out as the rules expect: an entry whose routine's
// code moved, and two entries of one kind whose code gives one word. Each
// is named at the start, the game goes on, and its first read of such an
// entry stops it, naming the entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "description.h"
#include "loader/image_rules.h"
#include "fixes/text_file.h"
#include "exe/common/image_data.h"
#include "exe/objects/library_binding.h"
#include "exe/objects/object_groups.h"
#include "guest_test.h"
#include "loader/module_loader.h"
#include "exe/session/session_screen.h"
#include "loader/game_description.h"
#include "loader/game_files.h"
#include "pe/pe_image.h"
#include "synthetic_game.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

// The entry the run stopped on: the name in "the game's NAME was not found
// in this copy of the executable".
std::string stopped_on(const std::string& output) {
  constexpr char kStart[] = "the game's ";
  const size_t at = output.find(kStart);
  if (at == std::string::npos) return {};
  const size_t name = at + sizeof kStart - 1;
  const size_t end = output.find(" was not found in this copy of the executable", name);
  return end == std::string::npos ? std::string() : output.substr(name, end - name);
}

// The start's count of the image data, and the launcher's for the same
// folder: the launcher reads the modules and counts by the same rules, so
// it names as many entries not found as the start.
TEST(SyntheticImageRules, TheLauncherCountsWhatTheStartFinds) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const GameRun run = run_game(folder, "quit");
  EXPECT_EQ(stopped_on(run.output), "") << run.output;
  unsigned found = 0, total = 0, not_found = 0, gaps = 0;
  const size_t at = run.output.find("image data: ");
  ASSERT_NE(at, std::string::npos) << run.output;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "image data: %u of %u entries found, %u not found, %u gaps", &found,
                        &total, &not_found, &gaps),
            4);

  const recomp::GameDescription program = game::description();
  std::vector<recomp::ModuleImage> modules;
  for (const recomp::ModuleRecord& record : program.modules) {
    const std::optional<std::string> path = recomp::find_game_file(folder / "game", record.file_name);
    ASSERT_TRUE(path.has_value()) << record.file_name;
    std::optional<recomp::PeImage> image = recomp::read_module_image(*path, static_cast<uint32_t>(record.base));
    ASSERT_TRUE(image.has_value()) << record.file_name;
    modules.push_back({recomp::lower_module_name(record.file_name), std::move(*image)});
  }
  const recomp::ImageDataCount count = program.count_image_data(modules);
  EXPECT_EQ(not_found, 0u);
  EXPECT_EQ(count.not_found, not_found);
  EXPECT_EQ(count.found, found + (exe::image_gaps().size() - gaps));
  EXPECT_EQ(count.total, exe::image_entries().size() + exe::image_gaps().size());
  EXPECT_EQ(count.found + count.not_found + count.gaps, count.total);
  EXPECT_EQ(count.gaps, gaps);
}

// The start screen's handler's code lies elsewhere in this copy: its
// entry only returns. The rules that start there find nothing; the others
// are found, and the start goes on until the start page reads its picture.
TEST(SyntheticImageRules, ARoutineWhoseCodeMovedIsNamedAndStopsTheGameAtItsFirstRead) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files({.moved_routine = exe::LobbyScreenHandler.address}), folder / "game");
  const GameRun run = run_game(folder, "click:320,430 frame click:320,430 frame quit");
  const std::vector<std::string> lost = {"lobby.start_picture", "lobby.page_script", "lobby.closing_picture",
                                         "lobby.closing_music_track", "net.player_entry_format"};
  for (const std::string& name : lost)
    EXPECT_THAT(run.output, HasSubstr("image data not found: " + name + " (operand: routine 0x44b710")) << name;
  EXPECT_THAT(run.output, HasSubstr("routine 0x44b710 has 0 direct calls")) << run.output;
  // The entries of the routines around it are found.
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("image data not found: lobby.data_file")));
  EXPECT_THAT(run.output, HasSubstr("7 modules loaded"));
  const std::string stopped = stopped_on(run.output);
  EXPECT_THAT(lost, ::testing::Contains(stopped)) << run.output;
  EXPECT_NE(run.code, 0);
}

// The text windows' file is given the data file's word: both rules read
// the second argument of a call to one routine, so each names a word of
// its own, and neither can be trusted.
TEST(SyntheticImageRules, TwoEntriesOfOneKindWithOneWordAreBothNamedAndStopTheGame) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files({.entry = "lobby.text_window_file", .word_of = "lobby.data_file"}), folder / "game");
  const GameRun run = run_game(folder, "quit");
  for (const auto& [name, other] : {std::pair{"lobby.data_file", "lobby.text_window_file"},
                                    std::pair{"lobby.text_window_file", "lobby.data_file"}}) {
    const size_t line = run.output.find(std::string("image data not found: ") + name + " (");
    ASSERT_NE(line, std::string::npos) << name << "\n" << run.output;
    EXPECT_THAT(run.output.substr(line, run.output.find('\n', line) - line),
                HasSubstr(std::string(", which ") + other + " found too)"));
  }
  EXPECT_THAT(run.output, HasSubstr(" not found, "));
  const std::string stopped = stopped_on(run.output);
  EXPECT_TRUE(stopped == "lobby.data_file" || stopped == "lobby.text_window_file") << run.output;
  EXPECT_NE(run.code, 0);
}

// The game's scripts, text banks and marked-up texts are scrambled, and
// the key they were scrambled with is what the start reads from the copy's
// code: the argument the script loader and the marked-up pages' loader
// hand the descrambler.
TEST(SyntheticImageRules, TheTextKeyIsTheLoadersArgumentToTheDescrambler) {
  const Files files = game_files();
  int scrambled = 0;
  for (const auto& [name, bytes] : files) {
    if (!(name.starts_with("Text/") && name.ends_with(".txt")) && !(name.starts_with("Maps/") && name.ends_with(".scr")))
      continue;
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes[0], 254) << name;
    ++scrambled;
  }
  EXPECT_GT(scrambled, 20);
  const std::optional<recomp::PeImage> image = recomp::parse_pe_image(files.at("Morvanteth.exe"));
  ASSERT_TRUE(image.has_value());
  for (const char* name : {"scripts.text_key", "display.markup_text_key"}) {
    const exe::ImageEntry* entry = nullptr;
    for (const exe::ImageEntry& e : exe::image_entries())
      if (std::string(e.name) == name) entry = &e;
    ASSERT_NE(entry, nullptr) << name;
    const std::optional<recomp::ImageResolution> found = recomp::resolve_image_rule_in_image(*image, entry->rule);
    ASSERT_TRUE(found && found->ok) << name << ": " << (found ? found->found : std::string());
    EXPECT_EQ(found->value, kSyntheticTextKey) << name;
  }
}

// The synthetic copy keeps a whole ObjectGroupA's class data where no
// fixed address says, under a type name of its own: the start reads it
// from the stores of the copy's constructor code, and the run-time casts
// find the group's parts through the type records its locators give.
class SyntheticGroupAClass : public recomp::testkit::GuestTest {};

TEST_F(SyntheticGroupAClass, TheStartReadsItFromTheConstructorsCode) {
  const std::optional<recomp::PeImage> image = recomp::parse_pe_image(game_files().at("Morvanteth.exe"));
  ASSERT_TRUE(image.has_value());
  recomp::copy_module_image(ctx, *image);
  exe::UseObjectGroupAClass({});
  exe::BindObjectGroupAClass(
      ctx, {[&](uint32_t address) { return !recomp::section_bytes(*image, address).empty(); },
            [&](uint32_t address) { return !recomp::section_bytes(*image, address, true).empty(); },
            [&](uint32_t address) { return recomp::section_bytes(*image, address, true); }});
  const exe::ObjectGroupAClass& read = exe::object_group_a_class();
  EXPECT_EQ(recomp::read_guest_cstr(ctx, read.type + 8), ".?AVTemplateGroup@@");
  for (uint32_t table : {read.table, read.vb_table, read.streamable_table}) {
    EXPECT_FALSE(recomp::section_bytes(*image, table).empty()) << std::hex << table;
    EXPECT_TRUE(recomp::section_bytes(*image, table, true).empty()) << std::hex << table << " is code";
  }
  EXPECT_EQ(ctx.read32(read.streamable_table + 8), exe::ReadObjectGroupA.address);
}

// The launcher's check of the English texts reads a scrambled file with
// the key the copy's script loader passes, also where the file's letters
// tell another (its first line reads as three entries under the key one
// bit off).
TEST(SyntheticImageRules, TheEnglishTextsCheckReadsWithTheCopysKey) {
  const recomp::testkit::TempFolder folder;
  const auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
  };
  put("Morvanteth.exe", game_files().at("Morvanteth.exe"));
  std::string text = "%:7 x\n%:8 y\n%:9 z";
  for (char& c : text) c = static_cast<char>(c ^ 1);
  text += "\n%:1 Sprache: Deutsch\r\n[END]\r\n";
  std::vector<uint8_t> file = {254};
  for (char c : text) file.push_back(static_cast<uint8_t>(c) ^ kSyntheticTextKey);
  ASSERT_NE(recomp::find_text_key(file), kSyntheticTextKey) << "the letters mislead";
  put("DATA/TXT/English/GUI/Txtmod_a.lcl", file);
  const std::optional<recomp::CheckReport> report = description().checks.front()(folder.path(), "English");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->finding, "English texts are German here");
}

}  // namespace
}  // namespace game::synthetic
