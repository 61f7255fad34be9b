/*
 * Exercises the program's start from the raw argument list to the moment the game thread receives
 * its orders. Small tests call the parsing, checking and folder-search functions directly. The
 * larger ones run runtime_main through the fixture Start, whose hooks put a map in place of the
 * environment, an exception in place of the process exit and a list in place of the message box.
 * The services passed in stand for the launcher and the game and store what they were given, which
 * the tests then compare. These stored values and the list of boxes last for a whole test, so a
 * test that starts twice resets what it checks again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <pthread.h>
#include <sys/resource.h>
#endif
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "guest_test.h"
#include "video/dialog.h"
#include "loader/game_files.h"
#include "start/runtime_main.h"
#include "pe_builder.h"
#include "sys/fatal.h"
#include "sys/platform.h"

namespace {

// The size of the running thread's stack (its reservation on Windows).
size_t current_stack_size() {
#ifdef _WIN32
  // Both bounds are addresses of the calling thread, so the function has to run on the thread
  // being measured.
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return high - low;
#else
  size_t size = 0;
  pthread_attr_t attr;
  // The attributes are filled in only on success, so they are read and destroyed only then. On
  // failure the size stays 0, which fails a test that expects a minimum stack instead of passing
  // it by accident.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
#endif
}
using namespace recomp;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Returns the same object on each call, built on the first one. One test compares its address with
// the pointer the game thread received, so this must keep returning a reference. Tests that need
// other values change a copy.
const GameDescription& description() {
  static const GameDescription d = [] {
    GameDescription g;
    g.name = "Morvanteth";
    g.runtime_version = "0.6-beta";
    g.expected_release = "the Plenn release of Quarrowmere: Morvanteth, version 1.52e";
    // The language stands before the renderer here, while the line built for the game ends with
    // renderer, then language. The expected lines therefore read "-3dfx -english" even when
    // nothing was chosen.
    g.default_command_line = "Morvanteth.exe -english -3dfx";
    // One add-on, so the tests expect exactly one element in add_on_flags.
    g.add_ons = {{"--addon", 0x400FF0, "Brakkenvald"}};
    g.renderers = {{"-3dfx", "Glide"}, {"-directx", "Software"}};
    g.languages = {{"-english", "English"}, {"-german", "German"}};
    // Mod values are positions in the choice list, and the number after the list is the default
    // position. For frame_limiter, 0 is Original, 1 is 30 and 2 is 60, so an untouched run has 1.
    g.mod_options = {{"frame_limiter", "Frame rate", {"Original", "30", "60"}, 1, false},
                     {"give_up", "Ask before giving up", {"Off", "On"}, 1, false}};
    // The report of missing files lists the modules in this order, and the test compares that text
    // exactly, so reordering the rows changes the expected message.
    g.modules = {{"Morvanteth.exe", "", "Plenn release 1.52e", 0x400000},
                 {"Harvolink.dll", "", "", 0x11000000},
                 {"MSVCRT.DLL", "", "", 0x12000000},
                 {"msvcirt.dll", "", "", 0x13000000},
                 {"KOSTRAB.DLL", "", "", 0x14000000},
                 {"KOSVELT.DLL", "", "", 0x15000000},
                 {"Kovra.dll", "", "", 0x16000000}};
    return g;
  }();
  return d;
}

// Creates the folders on the way and replaces a file that already exists. The stream is a
// temporary, so it is closed at the end of the statement and the bytes can be read by the next
// one.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every module file of the description, each a small program of its own.
void install_game(const fs::path& folder) {
  // The flag is false only for the module at 0x400000, which is Morvanteth.exe, and true for the
  // six libraries.
  for (const ModuleRecord& m : description().modules)
    write_file(folder / m.file_name, testkit::small_module(m.file_name, m.base != 0x400000, uint32_t(m.base)));
}

// Carries the exit code out of runtime_main by unwinding, so that the test process survives a
// start that ends the program. It doesn't derive from std::exception, so a handler for that type
// lets it pass.
struct ExitCalled {
  int code;
};

struct Box {
  std::string title, text;
};
// Holds the boxes shown since SetUp, or since a test last cleared it. It lives outside the fixture
// because record_box is a free function with no fixture to reach.
std::vector<Box> g_boxes;
void record_box(const std::string& title, const std::string& text) { g_boxes.push_back({title, text}); }

// Each test runs in an empty working folder, with the environment, the
// process exit and the message box replaced.
class Start : public ::testing::Test {
 protected:
  // The working folder and the hooks are saved before they are replaced, for TearDown to put back.
  // The folder's name holds the process id and the test's name, so tests running in parallel
  // processes don't share one, and whatever an earlier run left under the same name is removed
  // first.
  void SetUp() override {
    saved_dir_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("runtime-main-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    saved_hooks_ = sys::hooks();
    // An unset variable gives no value, while one set to "" gives an empty string. Several tests
    // depend on that difference. The function holds the fixture's address, so it must not stay
    // installed after the fixture is gone.
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    // A refusal returns false and leaves the map as it was. A call without a value removes the
    // variable.
    sys::hooks().set_env = [this](const std::string& name, const std::optional<std::string>& value) {
      if (refuse_set_env) return false;
      if (value)
        env[name] = *value;
      else
        env.erase(name);
      return true;
    };
    // An exception can be caught only on the thread that threw it, so start() sees the code only
    // when the exit is called on the thread that runs runtime_main.
    sys::hooks().exit_process = [](int code) { throw ExitCalled{code}; };
    g_boxes.clear();
    set_message_box_sink(record_box);
  }
  // The old working folder is restored before dir_ is deleted: some systems refuse to delete the
  // current folder, and others would leave the process in one that no longer exists.
  void TearDown() override {
    remove_panic_hook();
    set_message_box_sink(nullptr);
    sys::hooks() = saved_hooks_;
    fs::current_path(saved_dir_);
    fs::remove_all(dir_);
  }

  // Runs the start; the exit code, or nothing when runtime_main returned.
  std::optional<int> start(const std::vector<std::string>& arguments, const StartServices& services) {
    // No value means that runtime_main returned, as after a game that ran to its end. A value of 0
    // means the process was asked to exit, as after --help or a launcher that quit. Other
    // exceptions pass through and fail the test.
    try {
      runtime_main(description(), arguments, services);
    } catch (const ExitCalled& e) {
      return e.code;
    }
    return std::nullopt;
  }

  // Services that record what the game thread received.
  StartServices recording() {
    StartServices s;
    // With launcher_answer unset, the launcher hands back the settings it was given, like a user
    // who starts without changing anything. Quitting can't be expressed this way, so the test for
    // it supplies its own launcher_run.
    s.launcher_run = [this](const GameDescription&, const LauncherSettings& settings) {
      launcher_saw = settings;
      return launcher_answer ? launcher_answer : std::optional<LauncherSettings>(settings);
    };
    s.run_game = [this](const GameThreadStart& start) {
      // Recorded before the possible stop, so the start data is kept even when the game ends in
      // fatal().
      game_saw = start;
      // Measured here because this code runs on the thread that runtime_main made for the game.
      game_stack = current_stack_size();
      if (game_stops) fatal("the game stopped");
    };
    return s;
  }

  // The whole environment that the hooks show to the code under test. Reading it with [] adds an
  // empty entry, so checks for an unset variable use contains.
  std::map<std::string, std::string> env;
  // Makes each attempt to set a variable fail. Like the other fields it returns to its default for
  // the next test, as the framework builds a new fixture for each one.
  bool refuse_set_env = false;
  // An empty launcher_saw means that the launcher wasn't opened. It keeps its value over several
  // starts in one test, so it must be reset before it can prove anything about a later one.
  std::optional<LauncherSettings> launcher_saw, launcher_answer;
  // Empty until run_game is called, which is how the tests tell that a start stopped before the
  // game.
  std::optional<GameThreadStart> game_saw;
  size_t game_stack = 0;
  bool game_stops = false;
  fs::path dir_;

 private:
  fs::path saved_dir_;
  sys::Hooks saved_hooks_;
};

// ---- the run options ----

struct ScaleCase {
  std::vector<std::string> arguments;
  // No value leaves RECOMP_SCALE unset, which is a different case from setting it to "".
  std::optional<std::string> environment;
  uint32_t scale;
};

// Reading is lenient: a value that isn't a number is passed over, a number out of range is moved
// to the nearest end of 1 to 6, and 3 remains when nothing usable is found. So 4294967295 still
// fits 32 bits and becomes 6, while 4294967296 doesn't fit and leaves the choice to the next
// argument. A leading "+" is accepted, but a "-" or a blank isn't.
TEST_F(Start, ScaleFromArgumentsThenEnvironmentClamped) {
  const ScaleCase cases[] = {
      {{}, std::nullopt, 3},
      {{"--scale=0"}, std::nullopt, 1},
      {{"--scale=9"}, std::nullopt, 6},
      {{"--scale=2x", "--scale=2"}, std::nullopt, 2},   // unparsable: the next one counts
      {{"--scale="}, std::nullopt, 3},
      {{"--scale=+5"}, std::nullopt, 5},
      {{"--scale=-5"}, std::nullopt, 3},
      {{"--scale= 4"}, std::nullopt, 3},
      {{"--scale=4294967295"}, std::nullopt, 6},
      {{"--scale=4294967296", "--scale=1"}, std::nullopt, 1},  // beyond 32 bits: skipped
      {{"--SCALE=2"}, std::nullopt, 3},                // the prefix is exact
      {{}, "+4", 4},
      {{}, "", 3},
      {{}, "big", 3},
      {{}, "0", 1},
      {{"--scale=5"}, "2", 5},                          // the argument wins
      {{"--scale=x"}, "2", 2},
  };
  for (const ScaleCase& c : cases) {
    // Without this, a case with no environment value would still see the RECOMP_SCALE of the case
    // before it.
    env.clear();
    if (c.environment) env["RECOMP_SCALE"] = *c.environment;
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(read_run_options(description(), c.arguments).settings.scale, c.scale)
        << shown << "RECOMP_SCALE=" << c.environment.value_or("(unset)");
  }
}

struct RowCase {
  std::vector<std::string> arguments;
  // Positions in the description's tables: renderer 0 is Glide and 1 is Software, language 0 is
  // English and 1 is German.
  uint32_t renderer, language;
};

// A row can be named by its label or by its game switch, in either case of letters. Names that
// match no row are passed over: in Vulkan, software, glide the first is skipped, the second gives
// row 1 and the third no longer counts.
TEST_F(Start, RendererAndLanguageByLabelOrSwitch) {
  const RowCase cases[] = {
      {{}, 0, 0},
      {{"--renderer=sOfTwArE"}, 1, 0},
      {{"--renderer=-DIRECTX"}, 1, 0},
      {{"--renderer=Vulkan"}, 0, 0},
      {{"--renderer=Vulkan", "--renderer=software", "--renderer=glide"}, 1, 0},  // the first naming a row
      {{"--Renderer=software"}, 0, 0},                                          // the prefix is exact
      {{"--renderer="}, 0, 0},
      {{"--language=german"}, 0, 1},
      {{"--language=-GERMAN", "--renderer=Software"}, 1, 1},
      {{"--language=Deutsch"}, 0, 0},
  };
  for (const RowCase& c : cases) {
    const LauncherSettings s = read_run_options(description(), c.arguments).settings;
    // The message tests for an empty list first, because reading element 0 of an empty vector is
    // undefined.
    EXPECT_EQ(s.renderer, c.renderer) << c.arguments.size() << " arguments, first " << (c.arguments.empty() ? "" : c.arguments[0]);
    EXPECT_EQ(s.language, c.language) << c.arguments.size() << " arguments, first " << (c.arguments.empty() ? "" : c.arguments[0]);
  }
}

// read_run_options ignores what it doesn't recognise, so "--Window" and "--addon=1" simply leave
// their flags off here. Refusing them is the work of check_arguments, tested further down.
TEST_F(Start, SwitchesAndTheirCaseRules) {
  struct Case {
    std::vector<std::string> arguments;
    bool fullscreen, window, processor, add_on;
  };
  const Case cases[] = {
      {{}, false, false, false, false},
      {{"--fullscreen"}, true, false, false, false},
      {{"--Fullscreen"}, true, false, false, false},
      {{"--window"}, false, true, false, false},
      {{"--Window"}, false, false, false, false},  // compared exactly
      {{"--drawing=Processor"}, false, false, true, false},
      {{"--drawing=gpu"}, false, false, false, false},
      {{"--ADDON"}, false, false, false, true},
      {{"--addon=1"}, false, false, false, false},
  };
  for (const Case& c : cases) {
    const RunOptions o = read_run_options(description(), c.arguments);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(o.settings.fullscreen, c.fullscreen) << shown;
    EXPECT_EQ(o.window_switch, c.window) << shown;
    EXPECT_EQ(o.settings.drawing_by_processor, c.processor) << shown;
    // Also checks the length: there is one flag for the single add-on even when its switch isn't
    // given.
    EXPECT_THAT(o.settings.add_on_flags, ElementsAre(c.add_on)) << shown;
  }
}

TEST_F(Start, ModValuesFromTheCommandLineOrTheirDefaults) {
  // With no arguments both options take their default position, 1.
  EXPECT_THAT(read_run_options(description(), {}).settings.mod_values, ElementsAre(1u, 1u));
  EXPECT_THAT(read_run_options(description(), {"--mod=FRAME_LIMITER: original ", "--mod-off=give_up"}).settings.mod_values,
              ElementsAre(0u, 0u));
}

// An argument that begins with "--" is a switch, and the first one that doesn't is the folder.
// Since "" counts as a folder that was given, folder_given has to be read separately from an empty
// settings.folder.
TEST_F(Start, FolderArgumentRules) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"--fullscreen", "--scale=2"}, std::nullopt},
      {{"--fullscreen", "/games/Morvanteth"}, "/games/Morvanteth"},
      {{"-x"}, "-x"},           // two characters with a single "-"
      {{"a"}, "a"},
      {{"-"}, "-"},
      {{""}, ""},               // shorter than two characters
      {{"--"}, std::nullopt},
      {{"disc.iso", "other"}, "disc.iso"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    EXPECT_EQ(folder_argument(c.arguments), c.folder) << shown;
    RunOptions o = read_run_options(description(), c.arguments);
    EXPECT_EQ(o.folder_given, c.folder.has_value()) << shown;
    if (c.folder) {
      EXPECT_EQ(o.settings.folder, *c.folder) << shown;
    }
  }
}

TEST_F(Start, CandidateFolders) {
  // The order of the list is the order of preference. With a program folder, each relative folder
  // is followed by its counterpart there, so "game" beats the program's own "game", which beats
  // ".".
  EXPECT_THAT(folder_candidates(std::nullopt), ElementsAre("game", "."));
  // Joined by the system's own separator.
  const std::string slash(1, static_cast<char>(fs::path::preferred_separator));
  EXPECT_THAT(folder_candidates("/opt/m"), ElementsAre("game", "/opt/m" + slash + "game", ".", "/opt/m"));

  const std::string program = (dir_ / "bin").string();
  fs::create_directories(program);
  // "--play" isn't a folder, so the search decides. The files are looked up anew at each call,
  // which lets the test change them in between.
  const auto chosen = [&] { return choose_game_folder(description(), {"--play"}, program); };
  // A "game" folder that isn't the game (a source tree's), even one with a
  // folder of the executable's name: nowhere.
  write_file(dir_ / "game" / "exe" / "main.cpp", "x");
  fs::create_directories(dir_ / "game" / "Morvanteth.exe");
  EXPECT_EQ(chosen(), "");
  write_file(dir_ / "bin" / "MORVANTETH.EXE", "x");
  // From here each step adds the game to a folder one place higher in the list, and the answer
  // moves with it: the program's folder, ".", the program's "game" and at last "game". The file's
  // name matches in any case of letters, and its content, a single "x", plays no part.
  EXPECT_EQ(chosen(), program);
  write_file(dir_ / "MorVanTeth.exe", "x");
  EXPECT_EQ(chosen(), ".");
  write_file(dir_ / "bin" / "game" / "morvanteth.exe", "x");
  EXPECT_EQ(chosen(), program + slash + "game");
  // The folder that bears the executable's name has to go first, or no file could be written under
  // that name.
  fs::remove_all(dir_ / "game");
  write_file(dir_ / "game" / "Morvanteth.exe", "x");
  EXPECT_EQ(chosen(), "game");
  // A folder named by the user is returned as it stands, though it doesn't exist. Whether it holds
  // the game is checked later in the start.
  EXPECT_EQ(choose_game_folder(description(), {"elsewhere"}, program), "elsewhere");
  // Without the program's folder only "game" and "." are looked at.
  fs::remove_all(dir_ / "game");
  // The copy in "bin" is still there, so the empty answer shows that it isn't searched when no
  // program folder is passed.
  fs::remove(dir_ / "MorVanTeth.exe");
  EXPECT_EQ(choose_game_folder(description(), {}, std::nullopt), "");
}

// The default line is split at blanks, each word that is a renderer or language switch is dropped,
// and the chosen renderer and language are added at the end. In the third case "-ENGLISH" and
// "-DirectX" go, "-window" stays, and row 0 with row 1 add "-3dfx -german". The result has single
// spaces and none at either end.
TEST_F(Start, GameCommandLine) {
  struct Case {
    std::string_view default_line;
    uint32_t renderer, language;
    std::string line;
  };
  const Case cases[] = {
      {"Morvanteth.exe -english -3dfx", 0, 0, "Morvanteth.exe -3dfx -english"},
      {"Morvanteth.exe -english -3dfx", 1, 1, "Morvanteth.exe -directx -german"},
      {"  Morvanteth.exe\t-ENGLISH  -window -DirectX ", 0, 1, "Morvanteth.exe -window -3dfx -german"},
      {"Morvanteth.exe -english", 7, 9, "Morvanteth.exe"},  // indices outside the tables add nothing
      {"Morvanteth.exe -english", 2, 2, "Morvanteth.exe"},  // just outside
      {"", 0, 0, "-3dfx -english"},
      {"Morvanteth.exe\v-english\f-x\r\n-y\n", 0, 0, "Morvanteth.exe -x -y -3dfx -english"},  // every blank
  };
  for (const Case& c : cases) {
    // A copy, so that the new default line doesn't reach the shared description used by the other
    // tests.
    GameDescription d = description();
    d.default_command_line = c.default_line;
    LauncherSettings s;
    s.renderer = c.renderer;
    s.language = c.language;
    EXPECT_EQ(game_command_line(d, s), c.line) << "[" << c.default_line << "]";
  }
}

// The scale is written in each case and fullscreen only when it is on. Drawing by the processor
// writes "cpu" to RECOMP_GLIDE unless that variable is already set.
TEST_F(Start, ExportedOptions) {
  struct Case {
    bool fullscreen, processor;
    std::optional<std::string> glide_before;
    // No value here means that the variable must be absent after the export, not merely empty.
    std::optional<std::string> fullscreen_after, glide_after;
  };
  const Case cases[] = {
      {false, false, std::nullopt, std::nullopt, std::nullopt},
      {true, false, std::nullopt, "1", std::nullopt},
      {false, true, std::nullopt, std::nullopt, "cpu"},
      {false, true, "gpu", std::nullopt, "gpu"},  // the user's choice stays
      {false, true, "", std::nullopt, ""},        // set, even empty
  };
  for (const Case& c : cases) {
    env.clear();
    if (c.glide_before) env["RECOMP_GLIDE"] = *c.glide_before;
    LauncherSettings s;
    s.scale = 4;
    s.fullscreen = c.fullscreen;
    s.drawing_by_processor = c.processor;
    export_run_options(s);
    EXPECT_EQ(env["RECOMP_SCALE"], "4");
    // Looks before it reads, because env[name] alone would create the variable and turn an unset
    // one into an empty one.
    const auto value = [&](const char* name) -> std::optional<std::string> {
      return env.contains(name) ? std::optional<std::string>(env[name]) : std::nullopt;
    };
    EXPECT_EQ(value("RECOMP_FULLSCREEN"), c.fullscreen_after);
    EXPECT_EQ(value("RECOMP_GLIDE"), c.glide_after);
  }
  // The settings no longer matter from here: a single refused variable is enough for the export to
  // stop. This comes last because the flag would break further exports in the test.
  refuse_set_env = true;
  EXPECT_THROW(export_run_options(LauncherSettings{}), FatalStop);
}

// ---- what the command line may hold ----

TEST_F(Start, ArgumentsTheProgramDoesntKnowAreRefusedNamingThem) {
  // The list that ends each refusal of an unknown option. The texts are compared whole, so a new
  // switch in the program has to be added here too.
  const std::string knows =
      " It knows --play, --addon, --window, --fullscreen, --scale=N, --renderer=NAME, --language=NAME, "
      "--drawing=processor, --mod=ID:CHOICE, --mod-on=ID, --mod-off=ID and --help, and takes one game folder or disc "
      "image.";
  const struct {
    std::vector<std::string> arguments;
    std::string refusal;
  } cases[] = {
      {{"--bogus"}, "Morvanteth doesn't know the option \"--bogus\"." + knows},
      {{"game", "--Window"}, "Morvanteth doesn't know the option \"--Window\"." + knows},
      {{"--addon=1"}, "Morvanteth doesn't know the option \"--addon=1\"." + knows},
      {{"--"}, "Morvanteth doesn't know the option \"--\"." + knows},
      {{"--mission=_C_105"}, "Morvanteth doesn't know the option \"--mission=_C_105\"." + knows},  // no such fix here
      {{"-x"}, "Morvanteth doesn't know the option \"-x\", and no file or folder has that name." + knows},
      {{"--scale=abc"}, "Morvanteth can't use \"--scale=abc\": the 3D resolution is a number from 1 to 6."},
      {{"--scale="}, "Morvanteth can't use \"--scale=\": the 3D resolution is a number from 1 to 6."},
      {{"--scale=4294967296"}, "Morvanteth can't use \"--scale=4294967296\": the 3D resolution is a number from 1 to 6."},
      {{"--renderer=Foo"}, "Morvanteth can't use \"--renderer=Foo\": the renderer is Glide or Software."},
      {{"--language=French"}, "Morvanteth can't use \"--language=French\": the text language is English or German."},
      {{"--drawing=gpu"},
       "Morvanteth can't use \"--drawing=gpu\": the 3D is drawn by the processor or the graphics card "
       "(--drawing=processor, --drawing=card)."},
      {{"--mod=frame_limiter:99"},
       "Morvanteth can't use \"--mod=frame_limiter:99\": frame_limiter is Original, 30 or 60 (or 0 to 2)."},
      {{"--mod=fps:1"}, "Morvanteth can't use \"--mod=fps:1\": the game fixes are frame_limiter and give_up."},
      {{"--mod-on=fps"}, "Morvanteth can't use \"--mod-on=fps\": the game fixes are frame_limiter and give_up."},
      {{"--mod=give_up"},
       "Morvanteth can't use \"--mod=give_up\": a game fix is chosen as --mod=ID:CHOICE, such as "
       "--mod=frame_limiter:60."},
      {{"one", "two"}, "Morvanteth takes one game folder or disc image: \"two\" is a second one, after \"one\"."},
  };
  for (const auto& c : cases) {
    // Names the case by its last argument in failure messages, which in these cases is the one
    // refused.
    SCOPED_TRACE(c.arguments.back());
    const ArgumentCheck check = check_arguments(description(), c.arguments);
    EXPECT_EQ(check.verdict, ArgumentCheck::Verdict::refused);
    EXPECT_EQ(check.text, c.refusal);
  }
  // What it knows, written as it takes them.
  write_file(dir_ / "-x" / "Morvanteth.exe", "MZ");
  // "-x" was refused above because nothing had that name. It is accepted now that a folder "-x"
  // exists, so the refusals have to be checked before that folder is made. "a", "-" and
  // "/games/Morvanteth" pass without existing.
  for (const std::vector<std::string>& known :
       {std::vector<std::string>{}, {"--PLAY", "--ADDON", "--window", "--FullScreen", "--scale=+2"},
        {"--renderer=-directx", "--language=german", "--drawing=Processor", "--drawing=card"},
        {"--mod=FRAME_LIMITER: original ", "--mod=give_up:1", "--mod-on=give_up", "--mod-off=Frame_Limiter"},
        {"-x"}, {"a"}, {"-"}, {"/games/Morvanteth", "--play"}}) {
    const ArgumentCheck check = check_arguments(description(), known);
    EXPECT_EQ(check.verdict, ArgumentCheck::Verdict::run) << (known.empty() ? "" : known[0]) << ": " << check.text;
    EXPECT_TRUE(check.notes.empty());
  }
  // A game fix's own switch, with its rule.
  GameDescription with_fix = description();
  // A description can add switches of its own, each with a function that accepts or refuses the
  // value. "_C_105" has 6 characters, within the limit of 12, and passes. An empty value fails,
  // and the rule's sentence becomes the end of the refusal.
  with_fix.fix_switches = {{"--mission=", "NAME", "a mission", "a mission is a name such as _C_105",
                            [](std::string_view v) { return !v.empty() && v.size() <= 12; }}};
  EXPECT_EQ(check_arguments(with_fix, {"--mission=_C_105"}).verdict, ArgumentCheck::Verdict::run);
  EXPECT_EQ(check_arguments(with_fix, {"--mission="}).text,
            "Morvanteth can't use \"--mission=\": a mission is a name such as _C_105.");
  // The added switch also appears in the list of known options, just before --help.
  EXPECT_THAT(check_arguments(with_fix, {"--bogus"}).text, HasSubstr("--mod-off=ID, --mission=NAME and --help"));
  // A scale beyond 1 to 6 is taken, with a note.
  EXPECT_THAT(check_arguments(description(), {"--scale=9", "--scale=0"}).notes,
              ElementsAre("--scale=9: the 3D resolution goes from 1 to 6, so 6 is taken",
                          "--scale=0: the 3D resolution goes from 1 to 6, so 1 is taken"));
}

TEST_F(Start, HelpPrintsWhatEachSwitchDoesAndEndsWithCodeZero) {
  // With the game in place and "--bogus" on the line, only the help switch can explain an exit
  // with code 0. It therefore takes effect before unknown options are refused.
  install_game(dir_ / "game");
  env["RECOMP_HEADLESS"] = "1";
  for (const char* help : {"--help", "--HELP", "-h", "-?", "/?", "-help"}) {
    SCOPED_TRACE(help);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(start({"game", help, "--bogus"}, recording()), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, usage_text(description()));
    EXPECT_FALSE(game_saw);
    EXPECT_TRUE(g_boxes.empty());
  }
  const std::string usage = usage_text(description());
  EXPECT_THAT(usage, ::testing::StartsWith("Usage: morvanteth [GAME FOLDER or DISC IMAGE] [options]\n"));
  GameDescription named = description();
  // "@" and "[" are the ASCII neighbours of "A" and "Z", so they show that the lowering stops
  // exactly at the ends of the alphabet.
  named.name = "AZ@[ Zulu";
  EXPECT_THAT(usage_text(named), ::testing::StartsWith("Usage: az@[ zulu ")) << "the name in lower case, letters only";
  // The padding is part of the comparison, so these lines also fix the column where the
  // explanations begin.
  for (const char* line : {"\n  --scale=N                   the 3D resolution, 640 x 480 times N (1 to 6; 3 unless chosen)\n",
                           "\n  --renderer=NAME             the game's renderer: Glide or Software\n",
                           "\n  --mod=frame_limiter:CHOICE  Frame rate: Original, 30 or 60\n",
                           "F10 shows the frame statistics, F11 switches full screen"})
    EXPECT_THAT(usage, HasSubstr(line));
}

TEST(StartArguments, TheProgramsNameAndTheNullAfterTheLastAreLeftOut) {
  // Arrays rather than literals, since argv holds pointers to characters that may be changed.
  char program[] = "morvanteth", first[] = "game", second[] = "--play";
  char* argv[] = {program, first, nullptr, second, nullptr};
  // The count of 4 covers the program's name, "game", the null and "--play". The name is dropped
  // and the null becomes "", so the later arguments keep their places. The closing null at index 4
  // lies outside the count.
  EXPECT_EQ(command_line_arguments(4, argv), (std::vector<std::string>{"game", "", "--play"})) << "a null among them is empty";
  EXPECT_EQ(command_line_arguments(1, argv), std::vector<std::string>{});
}

TEST_F(Start, ARefusedArgumentStopsTheStartBeforeAnythingElse) {
  // The game is installed, so the argument is the only thing that can stop this start.
  install_game(dir_ / "game");
  env["RECOMP_HEADLESS"] = "1";
  EXPECT_EQ(start({"--renderer=Foo"}, recording()), 1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Morvanteth");
  EXPECT_EQ(g_boxes[0].text, "Morvanteth can't use \"--renderer=Foo\": the renderer is Glide or Software.");
  EXPECT_FALSE(game_saw);
  EXPECT_FALSE(env.contains("RECOMP_SCALE")) << "nothing exported";

  g_boxes.clear();
  ::testing::internal::CaptureStdout();
  // A scale out of range is only a note: the start goes on to the game and returns. The same
  // option with a value that isn't a number would be refused.
  EXPECT_EQ(start({"--scale=8", "--play"}, recording()), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "note: --scale=8: the 3D resolution goes from 1 to 6, so 6 is taken\n");
  EXPECT_TRUE(game_saw);
}

// ---- the whole start ----

// With no folder named and none holding the game, the start names every
// folder it looked in and takes none of them, not even a "game" folder that
// holds something else (a clone's source folder).
TEST_F(Start, WithoutAGameFolderTheFoldersLookedInAreNamed) {
  env["RECOMP_HEADLESS"] = "1";
  write_file(dir_ / "game" / "exe" / "main.cpp", "int main() {}");
  EXPECT_EQ(start({}, recording()), 1);
  EXPECT_FALSE(game_saw);
  // An ASSERT ends the test here if no box was shown, since the next line would otherwise read
  // past the end of an empty list. The tests below guard their boxes and optionals in the same
  // way.
  ASSERT_EQ(g_boxes.size(), 1u);
  const std::string& text = g_boxes[0].text;
  // The expected path comes from the current folder instead of dir_, because the temporary folder
  // may be reached through a link and then be spelled differently.
  EXPECT_THAT(text, StartsWith("Morvanteth can't start: no game folder was named, and none of the folders it looks "
                               "in holds Morvanteth.exe:\n  game (" +
                               (fs::current_path() / "game").string() + ")\n"));
  EXPECT_THAT(text, HasSubstr("\n  . (" + fs::current_path().string() + ")\n"));
  // The list of missing modules belongs to a folder that was chosen. Here none was, so only the
  // places searched are named.
  EXPECT_THAT(text, Not(HasSubstr("Missing:")));
  EXPECT_THAT(text, EndsWith("start it with the folder as its argument."));
}

// The launcher opens on the folder the search found, as a run without it
// does; its page never opens on a folder that doesn't hold the game.
TEST_F(Start, TheLauncherOpensOnTheFolderTheSearchFound) {
  write_file(dir_ / "game" / "exe" / "main.cpp", "int main() {}");
  // The game lies in the working folder itself, so the search has to pass over the "game" folder,
  // which holds only a source file.
  install_game(dir_);
  EXPECT_EQ(start({}, recording()), std::nullopt);
  ASSERT_TRUE(launcher_saw);
  EXPECT_EQ(launcher_saw->folder, ".");
  ASSERT_TRUE(game_saw);
  EXPECT_EQ(game_saw->folder, ".");
  // A scripted run, without the launcher, takes the same folder.
  env["RECOMP_SCRIPT"] = "wait:1";
  // Both values are left from the first start. Without the resets the launcher would seem to have
  // opened again, and the check of the game would pass on old data.
  launcher_saw.reset();
  game_saw.reset();
  EXPECT_EQ(start({}, recording()), std::nullopt);
  EXPECT_FALSE(launcher_saw);
  ASSERT_TRUE(game_saw);
  EXPECT_EQ(game_saw->folder, ".");
  env.erase("RECOMP_SCRIPT");

  // A launcher that hands back no folder runs the one the search found.
  LauncherSettings no_folder = read_run_options(description(), {}).settings;
  // Clears the folder in otherwise ordinary settings, to show that an empty answer falls back on
  // the result of the search instead of replacing it.
  no_folder.folder.clear();
  launcher_answer = no_folder;
  game_saw.reset();
  EXPECT_EQ(start({}, recording()), std::nullopt);
  ASSERT_TRUE(game_saw);
  EXPECT_EQ(game_saw->folder, ".");
  launcher_answer.reset();

  // Nothing found: the launcher gets no folder (its page says where it
  // looked), and a launcher that hands back none ends the start with the
  // folders named.
  fs::remove(dir_ / "Morvanteth.exe");
  launcher_saw.reset();
  game_saw.reset();
  // Only the executable was removed and the libraries are still there, yet the folder no longer
  // counts: the search goes by the executable alone.
  EXPECT_EQ(start({}, recording()), 1);
  ASSERT_TRUE(launcher_saw);
  EXPECT_EQ(launcher_saw->folder, "");
  EXPECT_FALSE(game_saw);
  // The list hasn't been cleared since the test began, so one box also proves that the three
  // earlier starts showed none.
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_THAT(g_boxes[0].text, HasSubstr("none of the folders it looks in holds Morvanteth.exe"));
}

TEST_F(Start, WithoutGameFilesEveryModuleIsReportedMissing) {
  env["RECOMP_HEADLESS"] = "1";
  // An empty folder named as an argument skips the search, so the check of the files runs on it
  // and reports each module of the description, in the order given there.
  fs::create_directories(dir_ / "empty");
  EXPECT_EQ(start({"empty"}, recording()), 1);
  EXPECT_FALSE(game_saw);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Morvanteth");
  EXPECT_EQ(g_boxes[0].text,
            "Morvanteth can't start, because of the files in this folder:\n" + (dir_ / "empty").string() + "\n\n"
            "Missing: Morvanteth.exe, Harvolink.dll, MSVCRT.DLL, msvcirt.dll, KOSTRAB.DLL, KOSVELT.DLL, Kovra.dll\n\n"
            "Morvanteth needs the Plenn release of Quarrowmere: Morvanteth, version 1.52e.\n\n"
            "Put this program in the game's folder, or put the game's files in a folder named game beside it, or "
            "start it with the folder as its argument.");
  EXPECT_EQ(env["RECOMP_SCALE"], "3");  // options are exported before the check
}

TEST_F(Start, TheGameRunsOnItsOwnThreadWithWhatTheStartChose) {
  install_game(dir_ / "game");
  // Set but empty is enough to keep the launcher closed, as the check of launcher_saw below
  // confirms.
  env["RECOMP_HEADLESS"] = "";
  // Each argument can be followed into the result: "software" is row 1 and gives -directx, "off"
  // is position 0 of give_up while frame_limiter keeps its default 1, and a scale of 8 is exported
  // as 6.
  EXPECT_EQ(start({"--renderer=software", "--ADDON", "--mod=give_up:off", "--scale=8"}, recording()), std::nullopt);
  EXPECT_FALSE(launcher_saw);
  ASSERT_TRUE(game_saw);
  // The game receives a pointer to the caller's own description, not to a copy, so that object
  // must live as long as the game runs.
  EXPECT_EQ(game_saw->description, &description());
  EXPECT_EQ(game_saw->folder, "game");
  EXPECT_EQ(game_saw->command_line, "Morvanteth.exe -directx -english");
  EXPECT_THAT(game_saw->add_on_flags, ElementsAre(true));
  EXPECT_THAT(game_saw->mod_values, ElementsAre(1u, 0u));
  // At least, not exactly, because a system may round the requested stack up.
  EXPECT_GE(game_stack, kGameThreadStackSize);
  EXPECT_EQ(env["RECOMP_SCALE"], "6");
  EXPECT_TRUE(g_boxes.empty());
}

// The crash report goes beside the launcher's settings (here the program's
// folder, as the settings file would), with what the run started with.
TEST_F(Start, AFatalStopOfTheGameEndsWithCodeOne) {
  install_game(dir_ / "game");
  fs::create_directories(dir_ / "program");
  // Only the folder part of this path matters to the test. The file itself is never created, and
  // the report is expected beside where it would be.
  env["APPIMAGE"] = (dir_ / "program" / "Morvanteth.AppImage").string();
  // A scripted run skips the launcher, so the start goes straight to the game that stops.
  env["RECOMP_SCRIPT"] = "wait:1";
  game_stops = true;
  EXPECT_EQ(start({"--addon", "--mod=give_up:off"}, recording()), 1);
  ASSERT_EQ(g_boxes.size(), 1u);  // the crash report's
  EXPECT_THAT(g_boxes[0].text, HasSubstr("the game stopped"));
  const fs::path log = dir_ / "program" / kCrashLogName;
  EXPECT_THAT(g_boxes[0].text, ::testing::EndsWith("\n\nThis report is saved in " + fs::absolute(log).string() + "."));
  // The working folder differs from the program's folder here, so this tells the two places apart.
  EXPECT_FALSE(fs::exists(dir_ / kCrashLogName));
  std::ifstream in(log, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // This file is named as the place because the fatal() call stands in run_game, in the fixture
  // above.
  EXPECT_THAT(text, HasSubstr("runtime/tests/start/runtime_main_test.cpp:")) << "the place, relative to the project";
  EXPECT_THAT(text, HasSubstr("\nMorvanteth 0.6-beta, stopped at "));
  EXPECT_THAT(text, HasSubstr("\nArguments: --addon --mod=give_up:off\nGame folder: game\n"
                              "The game's command line: Morvanteth.exe -3dfx -english\n"));
}

#if defined(__linux__)
// A system without room for the game thread's stack (here a limit on the
// process's address space) stops the start with the reason.
TEST_F(Start, NoRoomForTheGameThreadStopsTheStart) {
  install_game(dir_ / "game");
  std::ifstream status("/proc/self/status");
  uint64_t size_kib = 0;
  // The kernel gives VmSize in units of 1024 bytes. The text after the 7 characters of "VmSize:"
  // begins with blanks, which stoull skips, and it stops reading at the unit.
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) size_kib = std::stoull(line.substr(7));
  ASSERT_GT(size_kib, 0u);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  rlimit tight = before;
  // The limit leaves room for half of the game thread's stack above what the process already uses.
  // Small allocations still succeed, while reserving the full stack can't.
  tight.rlim_cur = size_kib * 1024 + kGameThreadStackSize / 2;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  // The result is only stored here, and the old limit is restored before anything is checked. A
  // failing check could leave the test early and keep the tight limit for all later tests in the
  // process.
  const std::optional<int> code = start({"game", "--play"}, recording());
  setrlimit(RLIMIT_AS, &before);
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(game_saw) << "no game without its thread";
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_THAT(g_boxes[0].text, HasSubstr("couldn't start the game's thread"));
}
#endif

TEST_F(Start, TheCrashReportQuotesAnArgumentWithABlank) {
  install_game(dir_ / "my game");
  fs::create_directories(dir_ / "program");
  env["APPIMAGE"] = (dir_ / "program" / "Morvanteth.AppImage").string();
  env["RECOMP_SCRIPT"] = "wait:1";
  game_stops = true;
  // The folder's name contains a blank and is quoted in the report, while "--addon" stays bare, so
  // the two arguments can be told apart.
  EXPECT_EQ(start({"my game", "--addon"}, recording()), 1);
  std::ifstream in(dir_ / "program" / kCrashLogName, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_THAT(text, HasSubstr("\nArguments: \"my game\" --addon\n"));
}

TEST_F(Start, TheLauncherChoosesOrQuits) {
  // "here" isn't among the folders the search looks in, so the launcher opens with none, and only
  // its answer can lead to the game.
  install_game(dir_ / "here");
  // The launcher gets an empty folder (no argument names one), fullscreen on
  // unless "--window", and its answer replaces the settings.
  LauncherSettings answer = read_run_options(description(), {}).settings;
  answer.folder = "here";
  // Row 1 is German. The renderer keeps row 0, which gives the line "-3dfx -german" checked below.
  answer.language = 1;
  launcher_answer = answer;
  EXPECT_EQ(start({"--scale=2"}, recording()), std::nullopt);
  ASSERT_TRUE(launcher_saw);
  EXPECT_EQ(launcher_saw->folder, "");  // none found
  EXPECT_TRUE(launcher_saw->fullscreen);
  EXPECT_EQ(launcher_saw->scale, 2u);
  ASSERT_TRUE(game_saw);
  EXPECT_EQ(game_saw->folder, "here");
  EXPECT_EQ(game_saw->command_line, "Morvanteth.exe -3dfx -german");

  launcher_saw.reset();
  // With the answer unset the launcher returns what it was given, so the folder now has to come
  // from the argument.
  launcher_answer.reset();
  game_saw.reset();
  EXPECT_EQ(start({"here", "--window"}, recording()), std::nullopt);
  ASSERT_TRUE(launcher_saw);
  EXPECT_EQ(launcher_saw->folder, "here");
  EXPECT_FALSE(launcher_saw->fullscreen);

  // Quit: code 0, and no game file is looked at.
  StartServices quitting = recording();
  // An empty result from the launcher means quit, which is different from settings with an empty
  // folder.
  quitting.launcher_run = [](const GameDescription&, const LauncherSettings&) { return std::nullopt; };
  game_saw.reset();
  // The folder "nowhere" doesn't exist and would be reported if the files were checked. Code 0
  // without a box shows that quitting ends the start before that.
  EXPECT_EQ(start({"nowhere"}, quitting), 0);
  EXPECT_FALSE(game_saw);
  EXPECT_TRUE(g_boxes.empty());
}

// A note on the arguments is out on the console before the launcher opens.
TEST_F(Start, ANoteIsOutBeforeTheLauncherOpens) {
  install_game(dir_ / "here");
  testkit::CapturedOutput out;
  std::string reached;
  StartServices services = recording();
  services.launcher_run = [&](const GameDescription&, const LauncherSettings& settings) {
    // Read inside the launcher's call, since reading after start() would also find a note that
    // came too late.
    reached = out.reached();
    return std::optional<LauncherSettings>(settings);
  };
  start({"here", "--scale=9"}, services);
  EXPECT_THAT(reached, HasSubstr("note: --scale=9: the 3D resolution goes from 1 to 6"));
  out.text();
}

TEST_F(Start, ADiscImageThatCantBeUsed) {
  env["RECOMP_HEADLESS"] = "1";
  // 40 sectors of one repeated letter: long enough to reach sector 16, where an ISO 9660 image has
  // its volume descriptor, but with no descriptor there.
  write_file(dir_ / "Morvanteth.iso", std::string(40 * 2048, 'j'));
  EXPECT_EQ(start({"Morvanteth.iso"}, recording()), 1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text,
            "Morvanteth can't use this disc image:\nMorvanteth.iso\n\nNot a disc image this can read.\n\n"
            "Morvanteth needs the Plenn release of Quarrowmere: Morvanteth, version 1.52e.");
  EXPECT_FALSE(game_saw);

  // An image named that isn't there: no folder of seven missing modules.
  g_boxes.clear();
  // No file has this name, yet the message speaks of a disc image, so the ending of the name is
  // enough for the start to treat it as one.
  EXPECT_EQ(start({"Gone.iso"}, recording()), 1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text,
            "Morvanteth can't use this disc image:\nGone.iso\n\nThere is no such file.\n\n"
            "Morvanteth needs the Plenn release of Quarrowmere: Morvanteth, version 1.52e.");
  EXPECT_FALSE(game_saw);
}

TEST_F(Start, AnEnvironmentThatCantBeSetStopsTheRun) {
  install_game(dir_ / "game");
  env["RECOMP_HEADLESS"] = "1";
  refuse_set_env = true;
  // The game is in place and the arguments are fine, so the refused variable alone stops the run.
  // The stop shows a box and exits with code 1, and the game isn't started with options it
  // couldn't see.
  EXPECT_EQ(start({}, recording()), 1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_THAT(g_boxes[0].text, HasSubstr("couldn't set the environment variable RECOMP_SCALE"));
  EXPECT_FALSE(game_saw);
}

}  // namespace
