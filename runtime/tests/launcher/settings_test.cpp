/*
 * Tests how launcher settings become text, are read back from it and find their place on disk. The
 * early tests pass a made-up GameDescription and a LauncherSettings through settings_file_text and
 * apply_settings_text, and compare the resulting fields and reported problems. The later ones use
 * a fixture that puts a temporary folder, chosen environment values and a fake SDL underneath
 * load_launcher_settings and save_launcher_settings. The fake SDL shares two globals with the
 * tests, since its plain function pointers can't capture anything, and the fixture has to take its
 * hooks out again after each test.
 */
#include "launcher/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "video/sdl.h"
#include "sys/fatal.h"
#include "sys/host_files.h"
#include "sys/platform.h"
#include "temp_folder.h"
#include "launcher_game.h"

namespace {
using namespace recomp;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// This game's choices: two renderers, two languages, one add-on and two
// game-fix options.
GameDescription game() {
  GameDescription d;
  d.name = "Morvanteth";
  d.add_ons = {{"--addon", 0x500000, "Brakkenvald"}};
  // Either text of a pair names the choice when a file is read: "-directx" and "Software" both
  // give renderer 1. The settings hold the index, so the order of these rows is part of what the
  // tests expect.
  d.renderers = {{"-3dfx", "Glide"}, {"-directx", "Software"}};
  d.languages = {{"-english", "English"}, {"-german", "German"}};
  // The 1 after the labels is the option's default index: give_up with a value that can't be read
  // ends at 1, "On". The entries of mod_values follow the order of these rows.
  d.mod_options = {{"frame_limiter", "Frame rate", {"Original", "Smooth", "Fast"}, 1, false},
                   {"give_up", "Ask before giving up", {"Off", "On"}, 1, false}};
  return d;
}

// The settings as the program start makes them with no arguments.
LauncherSettings defaults(std::string folder = "game") {
  // Scale, renderer and language are not set here, so they keep the struct's own initial values;
  // the tests below expect 3, 0 and 0.
  LauncherSettings s;
  // The plain word "game" stands for the folder the search found. A test that still sees it
  // afterwards knows that no folder line was taken.
  s.folder = std::move(folder);
  // One flag for the one add-on and two values for the two options of game(). A test that changes
  // the list of add-ons has to resize the flags with it.
  s.add_on_flags = {false};
  s.mod_values = {1, 1};
  s.fullscreen = true;
  return s;
}

// The settings the start hands the launcher for these arguments.
LauncherSettings read_like_the_start(const std::vector<std::string>& arguments) {
  LauncherSettings s = defaults();
  // Compares without regard to letter case, so "--ADDON" counts as "--addon". The sizes are
  // compared first because std::equal reads as many characters of the name as the argument has.
  // The casts keep std::tolower from getting a negative value.
  const auto given = [&](std::string_view name) {
    return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& a) {
      return a.size() == name.size() && std::equal(a.begin(), a.end(), name.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
             });
    });
  };
  // The first scale that starts with a digit counts: for "--scale=x" and "--scale=5" the first is
  // passed over and 5 is taken. The digit check also keeps std::stoul from throwing on text that
  // is no number.
  for (const std::string& a : arguments)
    if (a.starts_with("--scale=") && a.size() > 8 && std::isdigit(static_cast<unsigned char>(a[8]))) {
      // "--scale=" is eight characters long, so the number begins at position 8.
      s.scale = static_cast<uint32_t>(std::stoul(a.substr(8)));
      break;
    }
  // Unlike the add-on, "--window" is matched in this exact spelling. "--FullScreen" needs no
  // handling here, since full screen is already what its absence leaves.
  s.fullscreen = std::find(arguments.begin(), arguments.end(), "--window") == arguments.end();
  s.add_on_flags = {given("--addon")};
  return s;
}

// Reads the text over a copy of the starting settings and drops the list of problems. Because the
// start is passed by value, a caller can use the same settings again for a second reading.
LauncherSettings applied(std::string_view text, const std::vector<std::string>& arguments = {},
                         LauncherSettings start = defaults()) {
  apply_settings_text(start, game(), text, arguments);
  return start;
}

// ---- the text of the file ----

TEST(LauncherSettingsText, DefaultsAreWrittenLineByLine) {
  testkit::TempFolder temp;
  // The folder is written in its resolved form, so the expected text needs the canonical path; a
  // temporary folder reached through a link would otherwise not match.
  const std::string folder = fs::canonical(temp.path()).string();
  EXPECT_EQ(settings_file_text(defaults(temp.path()), game()),
            "; Launcher settings for this recompiled game\n"
            "folder=" + folder + "\n" +
            "scale=3\n"
            "fullscreen=1\n"
            "drawing=card\n"
            "renderer=Glide\n"
            "language=English\n"
            "--addon=0\n"
            "mod.frame_limiter=1\n"
            "mod.give_up=1\n");
}

// Two renderers and two languages make 0 and 1 the valid indexes, so 2 and 7 have no name to write
// and their lines are left out. The folder doesn't exist and is still written, just as it was
// given.
TEST(LauncherSettingsText, IndexesPastTheListsWriteNoLine) {
  LauncherSettings s = defaults("/no/such/folder");
  s.renderer = 2;
  s.language = 7;
  s.add_on_flags = {true};
  s.drawing_by_processor = true;
  s.fullscreen = false;
  s.scale = 5;
  s.mod_values = {2};  // fewer values than options: only those are written
  EXPECT_EQ(settings_file_text(s, game()),
            "; Launcher settings for this recompiled game\n"
            "folder=/no/such/folder\n"
            "scale=5\n"
            "fullscreen=0\n"
            "drawing=processor\n"
            "--addon=1\n"
            "mod.frame_limiter=2\n");
}

// Written as it is, this folder would put a second line, "scale=6", into the file and change the
// scale at the next start. With the whole folder line left out, the scale reads back as 3.
TEST(LauncherSettingsText, AFolderWithALineBreakIsLeftOut) {
  const std::string text = settings_file_text(defaults("/games/x\nscale=6"), game());
  EXPECT_THAT(text, ::testing::Not(HasSubstr("folder=")));
  EXPECT_EQ(applied(text).scale, 3u);
}

// Each field gets a value other than its default, so one that is lost on the way shows up as a
// difference. The folder has to exist, since reading refuses one that doesn't, and it has to be
// canonical to come back letter for letter.
TEST(LauncherSettingsText, WrittenSettingsReadBackTheSame) {
  testkit::TempFolder temp;
  LauncherSettings s = defaults(fs::canonical(temp.path()).string());
  s.add_on_flags = {true};
  s.mod_values = {2, 0};
  s.renderer = 1;
  s.language = 1;
  s.scale = 6;
  s.fullscreen = false;
  s.drawing_by_processor = true;
  const LauncherSettings back = applied(settings_file_text(s, game()));
  EXPECT_EQ(back.folder, s.folder);
  EXPECT_EQ(back.add_on_flags, s.add_on_flags);
  EXPECT_EQ(back.mod_values, s.mod_values);
  EXPECT_EQ(back.renderer, 1u);
  EXPECT_EQ(back.language, 1u);
  EXPECT_EQ(back.scale, 6u);
  EXPECT_FALSE(back.fullscreen);
  EXPECT_TRUE(back.drawing_by_processor);
}

// ---- reading lines ----

TEST(LauncherSettingsRead, ValuesAreUnderstoodOrLeftAlone) {
  // The numbers are the settings expected after reading the text over the defaults 3, 0, 0, 1 and
  // full screen. A scale that reads but lies outside 1 to 6 is moved to the nearer end: 0 gives 1
  // and 9 gives 6. One that doesn't read keeps 3; so does 4294967296, which is one more than 32
  // bits hold and must neither wrap to 0 nor be moved to 6. Spaces, a tab and the bytes \xC2\xA0
  // around key and value are dropped.
  const struct {
    const char* text;
    uint32_t scale, renderer, language, give_up;
    bool fullscreen;
  } cases[] = {
      {"scale=0", 1, 0, 0, 1, true},
      {"scale=9", 6, 0, 0, 1, true},
      {"scale=+2", 2, 0, 0, 1, true},
      {"scale=-2", 3, 0, 0, 1, true},
      {"scale=two", 3, 0, 0, 1, true},
      {"scale=", 3, 0, 0, 1, true},
      {"scale=+", 3, 0, 0, 1, true},
      {"scale=4294967296", 3, 0, 0, 1, true},
      {"Scale=2", 3, 0, 0, 1, true},  // keys are case-sensitive
      {"  scale \t=\xC2\xA0 5 ", 5, 0, 0, 1, true},
      {"renderer=software", 3, 1, 0, 1, true},
      {"renderer=SOFTWARE", 3, 1, 0, 1, true},
      {"renderer=-directx", 3, 1, 0, 1, true},
      {"renderer=Vulkan", 3, 0, 0, 1, true},
      {"language=german", 3, 0, 1, 1, true},
      {"language=-GERMAN", 3, 0, 1, 1, true},
      {"language=Klingon", 3, 0, 0, 1, true},
      {"fullscreen=true", 3, 0, 0, 1, true},  // neither 1 nor 0: kept
      {"fullscreen=0", 3, 0, 0, 1, false},
      {"mod.give_up=off", 3, 0, 0, 0, true},
      {"mod.give_up=on", 3, 0, 0, 1, true},
      {"mod.give_up=0", 3, 0, 0, 0, true},
      {"mod.give_up=7", 3, 0, 0, 1, true},  // neither label nor index: the default
      {"mod.Give_Up=0", 3, 0, 0, 1, true},
      {"scale=2\nscale=5", 5, 0, 0, 1, true},  // the later line wins
      {"; a comment\nnonsense\nscale=4\n\n", 4, 0, 0, 1, true},
      {"scale=2\r\nrenderer=Software\r\n", 2, 1, 0, 1, true},
      {"scale=2\nrenderer=Software", 2, 1, 0, 1, true},  // the last line has no line feed
  };
  for (const auto& c : cases) {
    const LauncherSettings s = applied(c.text);
    EXPECT_EQ(s.scale, c.scale) << c.text;
    EXPECT_EQ(s.renderer, c.renderer) << c.text;
    EXPECT_EQ(s.language, c.language) << c.text;
    // Index 1 is give_up, the second option of game().
    EXPECT_EQ(s.mod_values[1], c.give_up) << c.text;
    EXPECT_EQ(s.fullscreen, c.fullscreen) << c.text;
  }
}

// Starts with full screen off so that "fullscreen=1" has something to change. Here letter case
// counts in the values too: "Processor" is refused although a renderer may be written "SOFTWARE".
TEST(LauncherSettingsRead, OnlyTheExactWordsTurnThingsOnOrOff) {
  LauncherSettings on = defaults();
  on.fullscreen = false;
  on = applied("fullscreen=1\ndrawing=processor\n--addon=1\n", {}, on);
  EXPECT_TRUE(on.fullscreen);
  EXPECT_TRUE(on.drawing_by_processor);
  EXPECT_THAT(on.add_on_flags, ElementsAre(true));
  // Other words change nothing.
  const LauncherSettings kept = applied("drawing=Processor\n--addon=yes\n--ADDON=0\nfullscreen=no\n", {}, on);
  EXPECT_TRUE(kept.drawing_by_processor);
  EXPECT_THAT(kept.add_on_flags, ElementsAre(true));
  EXPECT_TRUE(kept.fullscreen);
  // Begins again from the settings with everything turned on, so each of the three lines has to
  // turn something off.
  const LauncherSettings off = applied("drawing=card\n--addon=0\nfullscreen=0\n", {}, on);
  EXPECT_FALSE(off.drawing_by_processor);
  EXPECT_THAT(off.add_on_flags, ElementsAre(false));
  EXPECT_FALSE(off.fullscreen);
}

// Every line not taken as written is named with its number and what was
// done instead; the other lines of the file still count.
TEST(LauncherSettingsRead, LinesNotTakenAreNamed) {
  testkit::TempFolder temp;
  // Lines are counted from 1 and the comment line counts as well, so the folder line is number 2.
  // The good language line comes last to show that the seven bad ones before it don't end the
  // reading.
  const std::string text = "; Launcher settings for this recompiled game\n"
                           "folder=" + (temp / "gone") + "\n"
                           "scale=abc\n"
                           "scale=9\n"
                           "renderer=Vulkan\n"
                           "fullscreen=yes\n"
                           "mod.give_up=maybe\n"
                           "colour=blue\n"
                           "language=German\n";
  LauncherSettings s = defaults();
  const std::vector<SettingsProblem> problems = apply_settings_text(s, game(), text, {});
  const struct {
    size_t line;
    std::string text, instead;
  } expected[] = {
      {2, "folder=" + (temp / "gone"), "there is no such file or folder: game is kept"},
      {3, "scale=abc", "the 3D resolution is a number from 1 to 6: 3 is kept"},
      {4, "scale=9", "the 3D resolution goes from 1 to 6: 6 is taken"},
      {5, "renderer=Vulkan", "the renderer is Glide or Software: Glide is kept"},
      {6, "fullscreen=yes", "it is 1 (on) or 0 (off): 1 is kept"},
      {7, "mod.give_up=maybe", "Ask before giving up is Off or On: On is taken"},
      {8, "colour=blue", "the launcher has no such setting: the line is skipped"},
  };
  // Stops the test if the counts differ, because the loop runs over the problems and would read
  // past the end of the expected rows.
  ASSERT_EQ(problems.size(), std::size(expected));
  for (size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].line, expected[i].line) << i;
    EXPECT_EQ(problems[i].text, expected[i].text) << i;
    EXPECT_EQ(problems[i].instead, expected[i].instead) << i;
  }
  EXPECT_EQ(s.folder, "game");  // the folder the search found
  EXPECT_EQ(s.scale, 6u);
  EXPECT_EQ(s.language, 1u);  // the good line after them

  EXPECT_EQ(settings_problem_note("/home/u/settings.ini", problems[1]),
            "/home/u/settings.ini, line 3: scale=abc: the 3D resolution is a number from 1 to 6: 3 is kept");
  // A single problem gives its line number in the title and its text below; several give their
  // count and the text of the first. Both name the file without its folder.
  const LauncherWarning one = settings_problems_warning("/home/u/settings.ini", {problems[0]});
  EXPECT_EQ(one.title, "Line 2 of settings.ini not taken:");
  EXPECT_LE(one.line.size(), 40u);
  EXPECT_TRUE(one.line.starts_with("folder=")) << one.line;
  const LauncherWarning all = settings_problems_warning("/home/u/settings.ini", problems);
  EXPECT_EQ(all.title, "7 lines of settings.ini not taken:");
  // The line holds 40 characters: 7 for "folder=" and 3 for the dots leave 30 for the beginning of
  // the path.
  EXPECT_EQ(all.line, "folder=" + (temp / "gone").substr(0, 40 - 3 - 7) + "...");
  // A file whose lines all read well gives nothing.
  LauncherSettings good = defaults();
  // "fast" matches the label "Fast" in spite of its letter case, so it is not a problem.
  EXPECT_TRUE(apply_settings_text(good, game(), "scale=2\nfullscreen=0\nmod.frame_limiter=fast\n", {}).empty());
}

TEST(LauncherSettingsRead, TheCommandLineWins) {
  // The system's temporary folder is used because it exists; the folder line would be refused
  // otherwise.
  const std::string folder = fs::temp_directory_path().string();
  const std::string text = "folder=" + folder +
                           "\nrenderer=Software\nlanguage=German\ndrawing=processor\nmod.give_up=0\n"
                           "mod.frame_limiter=2\n";
  // The only argument is a scale, and the text has no scale line, so each line of the file takes
  // effect.
  const LauncherSettings free = applied(text, {"--scale=2"});
  EXPECT_EQ(free.folder, folder);
  EXPECT_EQ(free.renderer, 1u);
  EXPECT_EQ(free.language, 1u);
  EXPECT_TRUE(free.drawing_by_processor);
  EXPECT_EQ(free.mod_values[1], 0u);

  // Each argument holds back one line of the file. The folder stays "game" and doesn't become
  // "/games/here", because reading the text leaves alone what the start has put there; taking the
  // path from the arguments isn't its work.
  const LauncherSettings bound =
      applied(text, {"/games/here", "--renderer=Glide", "--language=English", "--drawing=card", "--mod-on=give_up"});
  EXPECT_EQ(bound.folder, "game");
  EXPECT_EQ(bound.renderer, 0u);
  EXPECT_EQ(bound.language, 0u);
  EXPECT_FALSE(bound.drawing_by_processor);
  EXPECT_EQ(bound.mod_values[1], 1u);
  EXPECT_EQ(bound.mod_values[0], 2u);  // options the command line doesn't set still come from the file

  // A one-character argument counts as a path; "--renderer=" alone names one.
  EXPECT_EQ(applied(text, {"x"}).folder, "game");
  // The empty name is enough to hold the renderer at 0 against the file's "Software".
  EXPECT_EQ(applied(text, {"--renderer="}).renderer, 0u);
  EXPECT_EQ(applied("folder=\n").folder, "game");
}

// A line whose own setting the command line holds is not dropped: it is
// read as any other key, so an add-on of that name takes it.
TEST(LauncherSettingsRead, AnIgnoredLineStillReachesAnAddOnOfItsName) {
  GameDescription d = game();
  d.add_ons = {{"drawing", 0x500000, "Brakkenvald"}, {"folder", 0x500004, "Tessary"}};
  LauncherSettings s = defaults();
  // One flag for each of the two add-ons, in the order of the list.
  s.add_on_flags = {false, false};
  // With a path and "--drawing" on the command line, neither line can set the folder or the
  // drawing. Both then go to the add-ons of the same name, so there is no problem to report.
  const std::vector<SettingsProblem> problems =
      apply_settings_text(s, d, "drawing=1\nfolder=1\n", {"/games/here", "--drawing=card"});
  EXPECT_THAT(s.add_on_flags, ElementsAre(true, true));
  EXPECT_FALSE(s.drawing_by_processor);
  EXPECT_EQ(s.folder, "game");
  EXPECT_TRUE(problems.empty());
}

// The game's executable stands for the folder it lies in, while a disc image is itself the place
// to read from and stays as named.
TEST(LauncherSettingsRead, AFolderValueNamingAFileMeansItsFolder) {
  testkit::TempFolder temp;
  testkit::launcher_write(temp / "game/Morvanteth.exe", "MZ");
  testkit::launcher_write(temp / "disc.iso", "image");
  EXPECT_EQ(applied("folder=" + (temp / "game/Morvanteth.exe")).folder, temp / "game");
  EXPECT_EQ(applied("folder=" + (temp / "disc.iso")).folder, temp / "disc.iso");
  EXPECT_EQ(applied("folder=" + (temp / "game")).folder, temp / "game");
  EXPECT_EQ(applied("folder=" + (temp / "gone")).folder, "game");  // not there: the search's is kept
}

// What the file stands over of the command line: its scale, fullscreen and
// add-on lines, each named with the argument as given.
TEST(LauncherSettingsRead, TheFileReplacingTheCommandLineIsNamed) {
  // A row lists the arguments, the file's text and the replacements expected. An argument is named
  // when the file changed what it asked for: "--scale=2" against "scale=3" is, "--scale=3" against
  // the same line is not. An add-on that the file turns on unasked has no argument to name.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* text;
    std::vector<std::string> replaced;  // "argument: now"
  } cases[] = {
      {"scale", {"--scale=2"}, "scale=3\n", {"--scale=2: scale 3"}},
      {"the scale the file repeats", {"--scale=3"}, "scale=3\n", {}},
      {"the first scale that reads", {"--scale=x", "--scale=5"}, "scale=4\n", {"--scale=5: scale 4"}},
      {"a scale that doesn't read asked nothing", {"--scale=x"}, "scale=4\n", {}},
      {"--window", {"--window"}, "fullscreen=1\n", {"--window: full screen"}},
      {"--fullscreen", {"--FullScreen"}, "fullscreen=0\n", {"--FullScreen: a window"}},
      {"the add-on", {"--ADDON"}, "--addon=0\n", {"--ADDON: Brakkenvald off"}},
      {"the add-on not asked for", {}, "--addon=1\n", {}},
      {"what the command line keeps", {"--renderer=Glide", "--language=English"},
       "renderer=Software\nlanguage=German\n", {}},
      {"all three", {"--addon", "--window", "--scale=1"}, "scale=6\nfullscreen=1\n--addon=0\n",
       {"--scale=1: scale 6", "--window: full screen", "--addon: Brakkenvald off"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherSettings asked = read_like_the_start(c.arguments);
    // The settings asked for are copied into the call, so they remain as they were for the
    // comparison that follows.
    const LauncherSettings loaded = applied(c.text, c.arguments, asked);
    std::vector<std::string> got;
    for (const ReplacedArgument& r : replaced_arguments(asked, loaded, game(), c.arguments))
      got.push_back(r.argument + ": " + r.now);
    EXPECT_EQ(got, c.replaced);
  }
  EXPECT_EQ(replaced_arguments_note("/home/u/settings.ini", {{"--scale=2", "scale 3"}, {"--addon", "Brakkenvald off"}}),
            "the settings saved in /home/u/settings.ini replace --scale=2 with scale 3 and --addon with Brakkenvald "
            "off; the launcher's page shows what starts");
}

// ---- where the file is ----

std::string g_pref_folder;
// The two names from the latest call, kept so that a test can check what the launcher asked SDL
// for.
std::vector<std::string> g_pref_asked;

// SDL hands its caller a string to be released with SDL_free. The copy is therefore made with
// strdup, which goes with the std::free in fake_free. An empty folder plays an SDL that finds none
// and returns null.
char* fake_get_pref_path(const char* org, const char* app) {
  g_pref_asked = {org, app};
  if (g_pref_folder.empty()) return nullptr;
  return strdup(g_pref_folder.c_str());
}
void fake_free(void* p) { std::free(p); }

// Offers the two functions the settings need and null for any other name, so no real SDL is
// loaded.
const SdlLibrary* sdl_with_pref_path() {
  return sdl_library_for_tests([](std::string_view name) -> void* {
    if (name == "SDL_GetPrefPath") return reinterpret_cast<void*>(&fake_get_pref_path);
    if (name == "SDL_free") return reinterpret_cast<void*>(&fake_free);
    return nullptr;
  });
}

// Gives each test its own program folder and preference folder, and leads the launcher to them
// through the environment hook and the SDL loader. The real user's files stay out of it.
class LauncherSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = temp_ / "program";
    fs::create_directories(program_);
    // SDL's preference path ends in a separator, so the fake one does too; preference() adds the
    // file name straight to it.
    g_pref_folder = temp_ / "pref/";
    fs::create_directories(g_pref_folder);
    // The portable file is looked for beside the program, and this variable decides which folder
    // that is.
    set_env("APPIMAGE", program_ + "/Morvanteth.AppImage");
    set_env("XDG_DATA_HOME", temp_ / "data");
    set_env("APPDATA", temp_ / "data");
    set_sdl_loader_for_tests(sdl_with_pref_path);
    // The hook keeps a pointer to the fixture. A name stored without a value is reported as unset
    // and doesn't fall through to the real environment.
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      if (auto it = env_.find(name); it != env_.end()) return it->second;
      const char* v = std::getenv(name.c_str());
      return v ? std::optional<std::string>(v) : std::nullopt;
    };
  }
  // The hook would point to a destroyed fixture if it stayed for the next test.
  void TearDown() override {
    sys::hooks().get_env = nullptr;
    set_sdl_loader_for_tests(nullptr);
  }
  void set_env(const std::string& name, std::optional<std::string> value) { env_[name] = std::move(value); }
  std::string portable() const { return program_ + "/settings.ini"; }
  std::string preference() const { return g_pref_folder + "launcher.ini"; }
  LauncherSettings loaded(const std::vector<std::string>& arguments = {}) {
    LauncherSettings s = defaults();
    load_launcher_settings(s, game(), arguments);
    return s;
  }
  // Paths compared by their parts, whichever separators they were written
  // with.
  static std::optional<fs::path> as_path(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return sys::to_path(*text);
  }
  // Sorted because a directory is listed in no particular order.
  std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testkit::TempFolder temp_;
  std::string program_;
  std::map<std::string, std::optional<std::string>> env_;
};

TEST_F(LauncherSettingsFile, FirstStartWritesBesideTheProgramAndLaterRunsReadIt) {
  // The path is offered before the file exists; otherwise a first save could not go there.
  EXPECT_EQ(as_path(portable_settings_path()), as_path(portable()));
  LauncherSettings s = defaults();
  s.scale = 5;
  ASSERT_TRUE(save_launcher_settings(s, game()));
  EXPECT_THAT(testkit::launcher_read(portable()), ::testing::StartsWith("; Launcher settings for this recompiled game\n"));
  EXPECT_THAT(files_in(program_), ElementsAre("settings.ini"));  // no temporary file left
  EXPECT_FALSE(fs::exists(preference()));
  EXPECT_EQ(as_path(portable_settings_path()), as_path(portable()));
  EXPECT_EQ(loaded().scale, 5u);

  // The next save replaces the file.
  s.scale = 2;
  ASSERT_TRUE(save_launcher_settings(s, game()));
  EXPECT_EQ(loaded().scale, 2u);
  EXPECT_THAT(files_in(program_), ElementsAre("settings.ini"));
}

// A settings.ini counts as the launcher's own when its first line is the exact heading with a
// plain line feed. Without the line feed, or with a carriage return before it, the file is
// foreign: it is neither read nor overwritten, and the settings go to the preference folder.
TEST_F(LauncherSettingsFile, SomeoneElsesSettingsIniIsNeverTouched) {
  for (const std::string foreign : {"[video]\nscale=6\n", "", "; Launcher settings for this recompiled game",
                                    "; Launcher settings for this recompiled game\r\nscale=6\n", "scale=\xFF\n"}) {
    testkit::launcher_write(portable(), foreign);
    // Removes what the previous round saved; its scale of 4 would otherwise be loaded where 3 is
    // expected.
    fs::remove(preference());
    EXPECT_FALSE(portable_settings_path()) << foreign;
    EXPECT_EQ(loaded().scale, 3u) << foreign;
    LauncherSettings s = defaults();
    s.scale = 4;
    ASSERT_TRUE(save_launcher_settings(s, game()));
    EXPECT_EQ(testkit::launcher_read(portable()), foreign);
    EXPECT_EQ(loaded().scale, 4u) << foreign;  // from launcher.ini
  }
  EXPECT_THAT(g_pref_asked, ElementsAre("Ostrevane", "Morvanteth"));
  fs::remove(portable());
  // A folder that has the file's name is no place for the settings either.
  fs::create_directories(portable());
  EXPECT_FALSE(portable_settings_path());
}

TEST_F(LauncherSettingsFile, AFailedWriteBesideTheProgramFallsBack) {
  // The program's folder can't take the file (here: it isn't there at all,
  // which fails for every user, root too).
  set_env("APPIMAGE", temp_ / "gone/Morvanteth.AppImage");
  EXPECT_EQ(as_path(portable_settings_path()), as_path(temp_ / "gone/settings.ini"));
  LauncherSettings s = defaults();
  s.scale = 1;
  // Saving succeeds as long as one of the two places takes the file. The missing program folder is
  // not created for it.
  ASSERT_TRUE(save_launcher_settings(s, game()));
  EXPECT_FALSE(fs::exists(temp_ / "gone"));
  EXPECT_THAT(testkit::launcher_read(preference()), HasSubstr("scale=1\n"));
  // The next run finds no portable file and reads the preference folder's.
  EXPECT_EQ(loaded().scale, 1u);
}

TEST_F(LauncherSettingsFile, NoFileLeavesTheSettingsAsTheyWere) {
  const LauncherSettings s = loaded();
  EXPECT_EQ(s.scale, 3u);
  EXPECT_EQ(s.folder, "game");
  testkit::launcher_write(preference(), "scale=\xC0\x80\n");  // not UTF-8: unreadable
  EXPECT_EQ(loaded().scale, 3u);
}

// The lack of a preference folder is an ordinary result, whether SDL gives none or there is no SDL
// at all. Saving still works because the portable file is tried first.
TEST_F(LauncherSettingsFile, PreferenceFolder) {
  EXPECT_EQ(launcher_settings_path("Morvanteth"), preference());
  g_pref_folder.clear();  // SDL gives no folder
  EXPECT_FALSE(launcher_settings_path("Morvanteth"));
  set_sdl_loader_for_tests([]() -> const SdlLibrary* { return nullptr; });
  EXPECT_FALSE(launcher_settings_path("Morvanteth"));
  // The portable file still works without SDL.
  EXPECT_TRUE(save_launcher_settings(defaults(), game()));
  EXPECT_TRUE(fs::exists(portable()));
}

// An SDL that is there but lacks the function is treated differently from no SDL: it ends the run
// with a message. The last check makes sure no preference folder was created from the environment
// values instead.
TEST_F(LauncherSettingsFile, AnSdlWithoutPrefPathStopsTheRun) {
  set_sdl_loader_for_tests(
      []() -> const SdlLibrary* { return sdl_library_for_tests([](std::string_view) -> void* { return nullptr; }); });
  try {
    launcher_settings_path("Morvanteth");
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message, "this SDL3 has no SDL_GetPrefPath");
  }
  EXPECT_FALSE(fs::exists(temp_ / "data/Ostrevane"));
}

}  // namespace
