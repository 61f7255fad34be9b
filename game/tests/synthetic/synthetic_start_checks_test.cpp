// The program's start on copies of the synthetic game that can't play: a
// folder of the seven modules without the game's data, an executable cut
// short, modules of random bytes; and on disc images of it: two images, and
// a start that waits for another program's unpacking and is ended there.
// Each says what is wrong, naming the file, and ends with a code not 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "description.h"
#include "exe/between_missions/prep_screen.h"
#include "launcher/status.h"
#include "loader/game_description.h"
#include "sys/host_files.h"
#include "sys/platform.h"
#include "synthetic_game.h"
#include "synthetic_run.h"
#include "temp_folder.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace game::synthetic {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kModules[] = {"Morvanteth.exe", "Harvolink.dll", "MSVCRT.DLL", "msvcirt.dll",
                                    "KOSTRAB.DLL",    "KOSVELT.DLL",   "Kovra.dll"};

struct StartRun {
  int code = -1;
  std::string output;
};

// The program headless on `target` (a folder or a disc image), its
// settings and unpacked discs beside `home`'s AppImage.
StartRun run_program_on(const recomp::testkit::TempFolder& home, const std::string& target, const std::string& script) {
  const std::optional<std::string> program = recomp::sys::program_file();
  if (!program) return {};
  const std::string output_path = home / "output.txt";
  recomp::sys::set_env("RECOMP_HEADLESS", "1");
  recomp::sys::set_env("RECOMP_SCRIPT", script);
  recomp::sys::set_env("RECOMP_OUT", home.path());
  recomp::sys::set_env("APPIMAGE", home / "Morvanteth.AppImage");
  std::string command = "\"" + *program + "\" --run-game \"" + target + "\" --addon > \"" + output_path + "\" 2>&1";
#ifdef _WIN32
  command = "\"" + command + "\"";
#endif
  StartRun run;
  const int status = std::system(command.c_str());
  recomp::sys::unset_env("APPIMAGE");
#ifdef _WIN32
  run.code = status;
#else
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  std::ifstream in(output_path);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

Files modules_only() {
  Files all = game_files(), modules;
  for (const char* name : kModules) modules[name] = all.at(name);
  return modules;
}

// The game's own start fails when its data isn't there: it ends with its
// code for a failed start, without a word of its own. The program names the
// files it looked for and the data folder the game folder lacks.
TEST(SyntheticStartChecks, ModulesWithoutTheGamesDataSayWhatIsMissing) {
  recomp::testkit::TempFolder home;
  write_folder(modules_only(), home / "game");
  const recomp::GameStatus status = recomp::launcher_game_status(game::description(), home / "game");
  EXPECT_TRUE(status.ok) << status.text;  // the modules are whole: only the game knows its data

  const StartRun run = run_program_on(home, home / "game", "quit");
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("the game exited with code 0\n"));
  EXPECT_THAT(run.output, HasSubstr("Morvanteth's own start failed: the game ended with code 0 before its first "
                                    "screen, without saying why.\n\nIt looked for these files and didn't find them:\n"
                                    "  Sets\\font_0.LIB\n"));
  EXPECT_THAT(run.output, HasSubstr("The game folder, " + (home / "game") + ", has no folder Sets: it holds the game's "
                                    "modules but not its data."));
}

// A copy whose executable was cut short lays out as far as it goes; it is
// refused before the game starts, on the launcher's page and at the start.
TEST(SyntheticStartChecks, ACutExecutableIsNamedAndNotStarted) {
  recomp::testkit::TempFolder home;
  Files files = game_files();
  std::vector<uint8_t>& executable = files.at("Morvanteth.exe");
  const size_t whole = executable.size();
  executable.resize(whole / 3);
  write_folder(files, home / "game");

  const recomp::GameStatus status = recomp::launcher_game_status(game::description(), home / "game");
  EXPECT_EQ(status.text, "Cut short: Morvanteth.exe");
  EXPECT_FALSE(status.ok);

  const StartRun run = run_program_on(home, home / "game", "quit");
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("\nCut short: Morvanteth.exe\n\nMorvanteth.exe is cut short: it ends at byte " +
                                    std::to_string(whole / 3) + ", but its sections' data runs to byte " +
                                    std::to_string(whole) + ".\n"));
  EXPECT_THAT(run.output, Not(HasSubstr("modules loaded")));
}

TEST(SyntheticStartChecks, ModulesOfRandomBytesAreEachNamed) {
  recomp::testkit::TempFolder home;
  Files files;
  uint32_t state = 12345;
  for (const char* name : kModules) {
    std::vector<uint8_t>& bytes = files[name];
    for (int i = 0; i < 50000; ++i) bytes.push_back(static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24));
    bytes[0] = 'X';  // no "MZ" by chance
  }
  write_folder(files, home / "game");
  EXPECT_EQ(recomp::launcher_game_status(game::description(), home / "game").text, "Game files are damaged");

  const StartRun run = run_program_on(home, home / "game", "quit");
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("\nDamaged: Morvanteth.exe, Harvolink.dll, MSVCRT.DLL, msvcirt.dll, KOSTRAB.DLL, "
                                    "KOSVELT.DLL, Kovra.dll\n"));
  for (const char* name : kModules)
    EXPECT_THAT(run.output, HasSubstr(std::string("\n") + name + " isn't a 32-bit Windows program: it has no PE header.\n"));
  EXPECT_THAT(run.output, Not(HasSubstr("a game file isn't a 32-bit Windows program")));
}

// A resource list's record: its name's length, the name, a byte the engine
// skips and the object's offset in the object data.
std::vector<uint8_t> resource_record(uint32_t length, const std::string& name) {
  std::vector<uint8_t> record(4 + name.size() + 5, 0);
  for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(length >> (8 * i));
  std::copy(name.begin(), name.end(), record.begin() + 4);
  return record;
}

// A copy whose engine set can't be read: as the campaign's map page starts
// the engine on it, the engine's start says what it could not read and in
// which file, and the between-mission screen opens no page. The angle
// tables are read once whatever came of it, so without the sine table the
// game's second start goes through and the map page opens.
TEST(SyntheticStartChecks, AnEngineSetThatCantBeReadIsNamedWhereTheEngineStarts) {
  const std::string set = "Objects/syn/";
  const std::string list = set + "obj.lst", directory = set + "tex.dir";
  auto cut = [](std::vector<uint8_t>& bytes, size_t size) { bytes.resize(size); };
  auto word = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  struct Case {
    const char* what;
    std::function<void(Files&)> damage;
    std::string box;
    int32_t page = 0;
  };
  const std::vector<Case> cases = {
      {"no sine table", [&](Files& f) { f.erase(set + "sin.tab"); }, "No sine table: Objects\\syn\\sin.tab.",
       exe::kPrepMapPage},
      {"no object data", [&](Files& f) { f.erase(set + "obj.dat"); }, "No object data: Objects\\syn\\obj.dat."},
      {"no resource list", [&](Files& f) { f.erase(list); }, "No resource list: Objects\\syn\\obj.lst."},
      {"a name too long", [&](Files& f) { f[list] = resource_record(0xffff, "x"); },
       "Resource list Objects\\syn\\obj.lst: a name too long."},
      // a read that meets the end of the file before a byte fails
      {"a list cut after a length", [&](Files& f) { cut(f[list], 4); },
       "Resource list cut in a name: Objects\\syn\\obj.lst."},
      {"a list cut after a name", [&](Files& f) { cut(f[list], 4 + f[list][0]); },
       "Resource list cut in a record: Objects\\syn\\obj.lst."},
      {"an offset past the object data",
       [&](Files& f) {
         std::vector<uint8_t> record = resource_record(1, "x");
         word(record, 6, 0x7fffffffu);
         f[list] = record;
       },
       "No object at an offset in Objects\\syn\\obj.lst."},
      {"a list of 2,500 records",
       [&](Files& f) {
         std::vector<uint8_t>& bytes = f[list];
         bytes.clear();
         for (int k = 0; k < 2500; ++k) {  // one more than the engine takes
           const std::vector<uint8_t> record = resource_record(0, "");
           bytes.insert(bytes.end(), record.begin(), record.end());
         }
       },
       "More resources than the tables hold."},
      {"no texture directory", [&](Files& f) { f.erase(directory); },
       "No texture directory: Objects\\syn\\tex.dir."},
      {"not a texture directory", [&](Files& f) { f[directory][0] ^= 0xff; },
       "Not a texture directory: Objects\\syn\\tex.dir."},
      // one more than the directory holds
      {"301 textures", [&](Files& f) { word(f[directory], 4, 301); },
       "More textures than the directory holds."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script = "click:320,430 frame click:326,430 frame frame " + expect_step(exe::kScreenState, 2) +
                               " " + expect_step(exe::kPrepPage, static_cast<uint32_t>(c.page)) + " quit";
    recomp::testkit::TempFolder folder;
    Files files = game_files();
    c.damage(files);
    write_folder(files, folder / "game");
    const GameRun run = run_game(folder, script, "--addon", {c.box});
    EXPECT_THAT(run.output, HasSubstr("message box: : " + c.box)) << run.output;
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
    EXPECT_EQ(run.code, 0) << run.output;
  }
}

// A copy whose Glide engine library's start-up table holds a word that is
// no routine of it: the library's start, as the game loads it, stops the
// program and names the word, its place and the table.
TEST(SyntheticStartChecks, AnEngineLibraryWhoseStartRunsAnUnknownWordIsStopped) {
  recomp::testkit::TempFolder home;
  Files files = game_files();
  write_folder(files, home / "game");
  const StartRun whole = run_program_on(home, home / "game", "quit");
  constexpr char kTable[] = "kosvelt.dll's start at ";
  const size_t line = whole.output.find(kTable);
  ASSERT_NE(line, std::string::npos) << whole.output;
  const size_t at = whole.output.find("initializer table 0x", line);
  ASSERT_NE(at, std::string::npos) << whole.output;
  const auto begin = static_cast<uint32_t>(std::strtoul(whole.output.c_str() + at + 18, nullptr, 16));
  const auto end = static_cast<uint32_t>(std::strtoul(whole.output.c_str() + whole.output.find("..", at) + 2, nullptr, 16));

  // The table's one routine (between two empty words) made the table's own address.
  std::vector<uint8_t>& library = files.at("KOSVELT.DLL");
  const size_t word = file_offset(library, begin + 4);
  ASSERT_NE(word, 0u);
  for (int i = 0; i < 4; ++i) library[word + i] = static_cast<uint8_t>(begin >> (8 * i));
  write_folder(files, home / "game");
  const StartRun run = run_program_on(home, home / "game", "quit");
  EXPECT_NE(run.code, 0) << run.output;
  char expected[160];
  std::snprintf(expected, sizeof expected,
                "KOSVELT.DLL's start: the initializer 0x%08x at 0x%08x of its table 0x%08x..0x%08x is not known to "
                "this build",
                begin, begin + 4, begin, end);
  EXPECT_THAT(run.output, HasSubstr("Morvanteth stopped with an error:"));
  EXPECT_THAT(run.output, HasSubstr(expected));
}

// A copy whose engine library lacks one of the entries the game binds by
// number (its export table's last function empty, as a library of another
// build may have it): the game gives the library back and its start ends.
// With the Glide library, the default, it says so first in its own box, the
// texts of its main bank; the software engine's library ends the start
// without a word.
TEST(SyntheticStartChecks, AnEngineLibraryWithoutAnEntryEndsTheStart) {
  const struct {
    const char* library;
    const char* command;  // the game's command line, null: the default
    bool box;
  } cases[] = {{"KOSVELT.DLL", nullptr, true}, {"Kovra.dll", "Morvanteth.exe -DIRECTX", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    recomp::testkit::TempFolder home;
    Files files = game_files();
    std::vector<uint8_t>& library = files.at(c.library);
    auto at32 = [&](size_t p) {
      return static_cast<uint32_t>(library[p] | library[p + 1] << 8 | library[p + 2] << 16 | library[p + 3] << 24);
    };
    const size_t pe = at32(0x3c);
    const uint32_t base = at32(pe + 24 + 28);
    const size_t exports = file_offset(library, base + at32(pe + 24 + 96));
    ASSERT_NE(exports, 0u);
    const uint32_t count = at32(exports + 20);
    ASSERT_GT(count, 1u);
    const size_t last = file_offset(library, base + at32(exports + 28) + 4 * (count - 1));
    ASSERT_NE(last, 0u);
    for (int i = 0; i < 4; ++i) library[last + i] = 0;
    write_folder(files, home / "game");
    if (c.command) recomp::sys::set_env("RECOMP_COMMAND", c.command);
    const StartRun run = run_program_on(home, home / "game", "quit");
    if (c.command) recomp::sys::unset_env("RECOMP_COMMAND");
    EXPECT_THAT(run.output, HasSubstr("the game exited with code 0\n")) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("frame 1 ")));
    if (c.box) {
      EXPECT_THAT(run.output, HasSubstr("message box: No 3D card: The 3D engine could not start.\n"));
    } else {
      EXPECT_THAT(run.output, Not(HasSubstr("message box:")));
    }
  }
}

bool have_xorriso() { return std::system("xorriso -version >/dev/null 2>&1") == 0; }

// The synthetic game on a disc image, its names kept as written; `extra`
// adds a file that tells the discs apart.
std::string make_disc(const recomp::testkit::TempFolder& home, const std::string& name, const std::string& extra) {
  const std::string tree = home / (name + "-tree");
  write_folder(game_files(), tree);
  std::ofstream(fs::path(tree) / "Disc.txt") << extra;
  const std::string iso = home / (name + ".iso");
  const std::string command = "xorriso -outdev '" + iso +
                              "' -compliance iso_9660_level=3:lowercase:full_ascii:deep_paths:long_paths"
                              " -rockridge off -joliet off -map '" + tree + "' / >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  fs::remove_all(tree);
  return iso;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A second disc image starts its own game, not the one unpacked from the
// first.
TEST(SyntheticStartChecks, EachDiscImageStartsItsOwnGame) {
  if (!have_xorriso()) GTEST_SKIP() << "xorriso isn't installed: the disc images can't be made";
  recomp::testkit::TempFolder home;
  const std::string first = make_disc(home, "first", "the first disc");
  const std::string second = make_disc(home, "second", "the second disc");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());

  const StartRun one = run_program_on(home, first, "quit");
  ASSERT_EQ(one.code, 0) << one.output;
  EXPECT_EQ(read_text(fs::path(home.path()) / "game" / "Disc.txt"), "the first disc");

  const StartRun two = run_program_on(home, second, "quit");
  ASSERT_EQ(two.code, 0) << two.output;
  const std::string said = " holds no complete unpacking of this disc: the disc image is unpacked into ";
  const size_t at = two.output.find(said);
  ASSERT_NE(at, std::string::npos) << two.output;
  const std::string own = two.output.substr(at + said.size(), two.output.find('\n', at) - at - said.size());
  EXPECT_EQ(read_text(fs::path(own) / "Disc.txt"), "the second disc");
  EXPECT_EQ(read_text(fs::path(home.path()) / "game" / "Disc.txt"), "the first disc");

  const StartRun again = run_program_on(home, first, "quit");
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_THAT(again.output, HasSubstr("the disc image's files, unpacked before, are in " + (home / "game") + "\n"));
}

#ifndef _WIN32
// Another program unpacking beside this one is waited for; SIGTERM while
// waiting (or unpacking) ends the program there, leaving nothing unpacked.
TEST(SyntheticStartChecks, SigtermWhileWaitingToUnpackEndsTheStart) {
  if (!have_xorriso()) GTEST_SKIP() << "xorriso isn't installed: the disc image can't be made";
  recomp::testkit::TempFolder home;
  const std::string disc = make_disc(home, "disc", "a disc");
  ASSERT_FALSE(disc.empty());
  const std::optional<std::string> program = recomp::sys::program_file();
  ASSERT_TRUE(program);
  // This test is the other program.
  bool busy = false;
  std::error_code error;
  const recomp::sys::FileHandle lock = recomp::sys::try_lock_file(home / "game.lock", busy, error);
  ASSERT_NE(lock, recomp::sys::kNoFile) << error.message();

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    setenv("RECOMP_HEADLESS", "1", 1);
    setenv("RECOMP_SCRIPT", "quit", 1);
    setenv("APPIMAGE", (home / "Morvanteth.AppImage").c_str(), 1);
    execl(program->c_str(), program->c_str(), "--run-game", disc.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* from = fdopen(out[0], "r");
  std::string output;
  char line[4096];
  bool waiting = false;
  while (!waiting && std::fgets(line, sizeof line, from)) {
    output += line;
    waiting = std::string_view(line).starts_with("another start is unpacking a disc image beside the program");
  }
  kill(child, SIGTERM);
  while (std::fgets(line, sizeof line, from)) output += line;
  int status = 0;
  waitpid(child, &status, 0);
  std::fclose(from);
  recomp::sys::close_file(lock);
  ASSERT_TRUE(waiting) << output;
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself:\n" << output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_THAT(output, HasSubstr("The unpacking was stopped: nothing of it is kept\n"));
  EXPECT_THAT(output, Not(HasSubstr("modules loaded")));
  for (const auto& entry : fs::directory_iterator(home.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "disc.iso" || name == "game.lock") << "left behind: " << name;
  }
}
#endif

}  // namespace
}  // namespace game::synthetic
