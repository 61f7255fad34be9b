/*
 * Tests what the launcher tells about a game folder or disc image, how a path gets chosen, and
 * what the unpacking screen shows. Small modules with known digests are written to a temporary
 * folder and damaged, removed or renamed, and the short status or warning is compared. Chosen
 * paths pass through one pending slot shared by the whole process, filled by SDL's callback or by
 * a dialog program and emptied by taking it, so tests clear it before relying on it. The
 * environment and the SDL loader are replaced through hooks that have to be reset afterwards.
 */
#include "launcher/status.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "pe_builder.h"
#include "video/sdl.h"
#include "pe/pe_image.h"
#include "sys/platform.h"
#include "sys/sha256.h"
#include "temp_folder.h"
#include "launcher_game.h"

namespace {
using namespace recomp;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives the digest as hexadecimal text, the form in which a ModuleRecord holds it.
std::string digest_of(const std::string& bytes) {
  return sha256_hex(sha256_digest({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

// Each module carries its own text, so no two share a digest. The bases of the three libraries are
// the ones description_with lists for them; the two places have to be changed together.
const std::string kExecutable = testkit::small_module("executable " + std::string(3000, 'x'));
const std::string kHarvolink = testkit::small_module("Harvolink " + std::string(2000, 'h'), true, 0x10000000);
const std::string kKostrab = testkit::small_module("Kostrab " + std::string(2000, 'k'), true, 0x11000000);
const std::string kEngine = testkit::small_module("engine " + std::string(2000, 'e'), true, 0x12000000);

// Declared ahead because the function below starts from this description and is defined before it.
GameDescription description_with(std::string_view version);

// The same four modules, this build knowing none of their digests.
GameDescription description_with_unknown_digests() {
  GameDescription d = description_with("Plenn release 1.52e");
  for (ModuleRecord& m : d.modules) m.digest = "";
  return d;
}

GameDescription description_with(std::string_view version) {
  // Static, so the modules are hashed once and the digests outlive each description that is
  // returned.
  static const std::string exe = digest_of(kExecutable), harvo = digest_of(kHarvolink), kos = digest_of(kKostrab),
                           engine = digest_of(kEngine);
  GameDescription d;
  d.name = "Morvanteth";
  d.expected_release = "the Plenn release, version 1.52e";
  d.modules = {{"Morvanteth.exe", exe, version, 0x400000},
               {"Harvolink.dll", harvo, "", 0x10000000},
               {"KOSTRAB.DLL", kos, "", 0x11000000},
               {"Engine.dll", engine, "", 0x12000000}};
  return d;
}

// Sets selected environment variables for the test through the platform
// layer's hook; the rest come from the real environment.
class Environment {
 public:
  // The hook points to this object, so it must stay in place while it is set, and two of them
  // can't work at the same time. A name stored without a value is reported as unset instead of
  // being looked up in the real environment.
  Environment() {
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      if (auto it = values_.find(name); it != values_.end()) return it->second;
      const char* v = std::getenv(name.c_str());
      return v ? std::optional<std::string>(v) : std::nullopt;
    };
  }
  // Takes the hook out before the map it reads is gone.
  ~Environment() { sys::hooks().get_env = nullptr; }
  void set(const std::string& name, std::optional<std::string> value) { values_[name] = std::move(value); }

 private:
  std::map<std::string, std::optional<std::string>> values_;
};

// ---- game-file status ----

TEST(LauncherStatus, ReportLinesBecomeShortTexts) {
  // A row has a loader's report and the short status made from it. Up to two names are shown as
  // they stand, and three or more become a general sentence: "A.dll, B.dll" stays, "A.dll, B.dll,
  // C.dll" turns into "Game files are missing". Names are counted by the pieces between the
  // separators, and a carriage return at the end of a line is dropped.
  const struct {
    const char* report;
    const char* text;
  } cases[] = {
      {"Morvanteth can't start:\n/x\n\nMissing: Harvolink.dll, KOSTRAB.DLL\n\nneeds it.",
       "Missing: Harvolink.dll, KOSTRAB.DLL"},
      {"head\n\nMissing: A.dll, B.dll, C.dll\n", "Game files are missing"},
      // The "Missing" line comes first, so three missing and one different
      // read as missing.
      {"head\n\nMissing: A.dll, B.dll, C.dll\n\nFrom a different version: Morvanteth.exe\n", "Game files are missing"},
      {"head\n\nFrom a different version: Morvanteth.exe\n", "From a different version: Morvanteth.exe"},
      {"head\nFrom a different version: A, B, C, D\n", "Game files are from a different version"},
      {"head\r\nMissing: A.dll\r\nmore\r\n", "Missing: A.dll"},
      {"Missing: A.dll, ", "Missing: A.dll, "},               // two pieces, the empty last one counted
      {"Missing: A.dll, B.dll, ", "Game files are missing"},  // three pieces
      {"Missing files without a colon", "Missing files without a colon"},
      {"head\n\nEmpty: Morvanteth.exe\n\nMorvanteth.exe is empty.\n", "Empty: Morvanteth.exe"},
      {"head\n\nCan't be read: Morvanteth.exe, Kovra.dll\n", "Can't be read: Morvanteth.exe, Kovra.dll"},
      {"head\n\nCut short: Morvanteth.exe\n\nMorvanteth.exe is cut short: it ends at byte 4.\n",
       "Cut short: Morvanteth.exe"},
      {"head\n\nDamaged: A.dll, B.dll, C.dll\n", "Game files are damaged"},
      {"head\n\nEmpty: A, B, C\n", "Game files are empty"},
      {"head\n\nCan't be read: A, B, C\n", "Game files can't be read"},
      {"head\n\nCut short: A, B, C\n", "Game files are cut short"},
      // The first line that names files wins, whatever its kind.
      {"head\n\nEmpty: A\n\nFrom a different version: B\n", "Empty: A"},
      {"head\n/x\n\nThe folder can't be read: Permission denied\n", "The folder can't be read"},
      {"Something else went wrong\n", "Game files not found"},
      {"", "Game files not found"},
  };
  for (const auto& c : cases) {
    const GameStatus status = status_from_report(c.report);
    EXPECT_EQ(status.text, c.text) << c.report;
    // A report tells why a copy can't start, so the status is not ok in any row, including the
    // ones whose text isn't recognised.
    EXPECT_FALSE(status.ok);
  }
}

// Shared ground for the tests that need files: a temporary folder, a complete copy of the game to
// spoil, and disc images made from a folder tree.
class LauncherFolders : public ::testing::Test {
 protected:
  // The contents are the modules whose digests description_with lists, so this copy passes as the
  // expected release until a test changes it.
  void good_folder(const fs::path& folder) {
    testkit::launcher_write(folder / "Morvanteth.exe", kExecutable);
    testkit::launcher_write(folder / "Harvolink.dll", kHarvolink);
    testkit::launcher_write(folder / "KOSTRAB.DLL", kKostrab);
    testkit::launcher_write(folder / "Engine.dll", kEngine);
  }
  static bool have_xorriso() { return std::system("xorriso -version >/dev/null 2>&1") == 0; }
  // Rock Ridge and Joliet are off, so the names can come only from the plain ISO 9660 directories;
  // the relaxed rules let those keep lower case and long names. A failed command is reported, but
  // the path is returned all the same.
  fs::path make_iso(const fs::path& tree, const std::string& name) {
    const fs::path iso = fs::path(temp_.path()) / name;
    const std::string command = "xorriso -outdev '" + iso.string() +
                                "' -compliance iso_9660_level=3:lowercase:full_ascii:deep_paths:long_paths"
                                " -rockridge off -joliet off -map '" +
                                tree.string() + "' / >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return iso;
  }
  // dir() gives a path to build on, at() the same place as a string for the functions that take
  // one.
  fs::path dir(const std::string& name) const { return fs::path(temp_.path()) / name; }
  std::string at(const std::string& name) const { return temp_ / name; }

  testkit::TempFolder temp_;
};

TEST_F(LauncherFolders, StatusOfGameFolders) {
  const GameDescription game = description_with("Plenn release 1.52e");
  good_folder(dir("good"));
  EXPECT_EQ(launcher_game_status(game, at("good")).text, "Found: Plenn release 1.52e");
  EXPECT_TRUE(launcher_game_status(game, at("good")).ok);
  EXPECT_EQ(launcher_game_status(description_with(""), dir("good").string()).text, "Game files found");
  // Digests this build doesn't know: the copy is found, its release not
  // claimed.
  const GameStatus trusted = launcher_game_status(description_with_unknown_digests(), at("good"));
  EXPECT_EQ(trusted.text, "Game files found, release unchecked");
  EXPECT_TRUE(trusted.ok);
  // No folder at all (none named, none found).
  EXPECT_EQ(launcher_game_status(game, "").text, "No game folder found");
  EXPECT_FALSE(launcher_game_status(game, "").ok);

  // Two missing files are few enough to be named.
  good_folder(dir("two"));
  fs::remove(dir("two") / "Harvolink.dll");
  fs::remove(dir("two") / "KOSTRAB.DLL");
  const GameStatus two = launcher_game_status(game, dir("two").string());
  EXPECT_EQ(two.text, "Missing: Harvolink.dll, KOSTRAB.DLL");
  EXPECT_FALSE(two.ok);

  good_folder(dir("old"));
  // The module is sound but has another digest, so it is called a different version and not
  // damaged.
  testkit::launcher_write(dir("old") / "Morvanteth.exe", testkit::small_module("an older release"));
  EXPECT_EQ(launcher_game_status(game, dir("old").string()).text, "From a different version: Morvanteth.exe");

  // A copy that can't start is shown as such, naming the file and its cause.
  const std::string whole = testkit::small_module(std::string(9000, 'x'));
  const struct {
    std::string bytes;
    const char* text;
  } spoilt[] = {{"", "Empty: Morvanteth.exe"},
                {whole.substr(0, whole.size() / 2), "Cut short: Morvanteth.exe"},
                {std::string(4000, 'r'), "Damaged: Morvanteth.exe"}};
  // The executable is overwritten in each round while the three libraries stay good, so the status
  // has to come from the executable.
  for (const auto& c : spoilt) {
    testkit::launcher_write(dir("old") / "Morvanteth.exe", c.bytes);
    // The damage has to show with unknown digests as well; it must not pass as "release
    // unchecked".
    for (const GameDescription& d : {game, description_with_unknown_digests()}) {
      const GameStatus status = launcher_game_status(d, dir("old").string());
      EXPECT_EQ(status.text, c.text);
      EXPECT_FALSE(status.ok) << c.text;
    }
  }

  // Three files are missing and the executable is of another version; the missing ones decide the
  // text.
  good_folder(dir("mixed"));
  testkit::launcher_write(dir("mixed") / "Morvanteth.exe", testkit::small_module("an older release"));
  for (const char* name : {"Harvolink.dll", "KOSTRAB.DLL", "Engine.dll"}) fs::remove(dir("mixed") / name);
  EXPECT_EQ(launcher_game_status(game, dir("mixed").string()).text, "Game files are missing");

  // A folder that doesn't exist reads like one with all four files missing.
  const GameStatus nothing = launcher_game_status(game, dir("nowhere").string());
  EXPECT_EQ(nothing.text, "Game files are missing");
  EXPECT_FALSE(nothing.ok);

  // A disc image named that isn't there is no folder of missing files.
  const GameStatus no_image = launcher_game_status(game, dir("gone.iso").string());
  EXPECT_EQ(no_image.text, "There is no such file");
  EXPECT_FALSE(no_image.ok);
}

// The image data: the status says how many of the words the game reads a
// copy gives (its entries and its gaps), read from the executable and the
// libraries beside it. A copy that lacks some still starts: a word it does
// not give stops the run only where it is read.
TEST_F(LauncherFolders, StatusCountsTheImageData) {
  GameDescription game = description_with("Plenn release 1.52e");
  // The bases match those given to PeBuilder below, and the callback is expected to see the same
  // ones.
  game.modules = {{"Morvanteth.exe", "", "Plenn release 1.52e", 0x400000},
                  {"Harvolink.dll", "", "", 0x11000000},
                  {"Engine.dll", "", "", 0x15000000}};
  fs::create_directories(dir("counted"));
  testkit::PeBuilder::write_file(at("counted") + "/Morvanteth.exe", testkit::PeBuilder(0x400000, false).build());
  testkit::PeBuilder::write_file(at("counted") + "/Harvolink.dll", testkit::PeBuilder(0x11000000, true).build());
  testkit::PeBuilder::write_file(at("counted") + "/Engine.dll", testkit::PeBuilder(0x15000000, true).build());

  // The callback returns this variable by reference to the test, so assigning to it changes the
  // reply of later calls. Five of five is complete and adds nothing to the status.
  ImageDataCount count{5, 5, ""};
  std::vector<std::pair<std::string, uint32_t>> seen;
  game.count_image_data = [&](std::span<const ModuleImage> modules) {
    // The status is asked for twice before the list is checked; without clearing, the three
    // modules would be in it more than once.
    seen.clear();
    for (const ModuleImage& m : modules) seen.emplace_back(m.name, m.image.base);
    return count;
  };
  EXPECT_EQ(launcher_game_status(game, at("counted")).text, "Game files found, release unchecked");
  EXPECT_TRUE(launcher_game_status(game, at("counted")).ok);
  // The executable first, then the libraries.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"morvanteth.exe", 0x400000u}, {"harvolink.dll", 0x11000000u}, {"engine.dll", 0x15000000u}};
  // The names arrive in lower case although both the files and the description use capitals.
  EXPECT_EQ(seen, expected);

  // Three of the seven words are there. The text gives the count, and the copy still counts as one
  // that can start.
  count = {3, 7, "lobby.text_bank_file", 1, 3};
  const GameStatus partly = launcher_game_status(game, at("counted"));
  EXPECT_EQ(partly.text, "Image data: 3 of 7 found");
  EXPECT_TRUE(partly.ok);

  // An executable cut short lays out as far as it goes, but it is no copy
  // that can start: it isn't counted as one.
  std::vector<uint8_t> cut = testkit::PeBuilder(0x400000, false).build();
  // Takes the last 100 bytes off the file, so its headers are whole and its data ends early.
  cut.resize(cut.size() - 100);
  testkit::PeBuilder::write_file(at("counted") + "/Morvanteth.exe", cut);
  const GameStatus unreadable = launcher_game_status(game, at("counted"));
  EXPECT_EQ(unreadable.text, "Cut short: Morvanteth.exe");
  EXPECT_FALSE(unreadable.ok);
}

TEST_F(LauncherFolders, StatusOfDiscImages) {
  if (!have_xorriso()) GTEST_SKIP() << "xorriso isn't installed: the disc images can't be made";
  // The files lie in a folder below the root of the disc, so the game has to be searched for and
  // not just looked up at the top.
  good_folder(dir("tree") / "Game");
  testkit::launcher_write(dir("tree") / "ReadMe.txt", "read me");
  const fs::path iso = make_iso(dir("tree"), "disc.iso");

  const GameStatus good = launcher_game_status(description_with("Plenn release 1.52e"), iso.string());
  EXPECT_EQ(good.text, "Found: Plenn release 1.52e, disc image");
  EXPECT_TRUE(good.ok);
  EXPECT_EQ(launcher_game_status(description_with(""), iso.string()).text, "Disc image found, unpacked at start");
  EXPECT_EQ(launcher_game_status(description_with_unknown_digests(), iso.string()).text,
            "Disc image found, release unchecked");

  // The directories are intact, the files' data is cut off.
  const std::string bytes = testkit::launcher_read(iso);
  size_t data = bytes.size();
  // Finds where the first file's data begins in the image. A search without a result gives npos,
  // the largest value, which std::min passes over; the check below fails if none of the four was
  // found.
  for (const std::string* file : {&kExecutable, &kHarvolink, &kKostrab, &kEngine})
    data = std::min(data, bytes.find(file->substr(0, 20)));
  ASSERT_LT(data, bytes.size());
  // Keeps ten bytes of the first file's data. What lies before it, the directories included, is
  // unchanged, so the image opens and the lack is noticed in the files.
  testkit::launcher_write(dir("cut.iso"), bytes.substr(0, data + 10));
  const GameStatus damaged = launcher_game_status(description_with("Plenn release 1.52e"), dir("cut.iso").string());
  EXPECT_EQ(damaged.text, "The disc image is cut short");
  EXPECT_FALSE(damaged.ok);

  // At 100 bytes the file is shorter than a single 2048-byte sector, so it can't hold the volume
  // descriptor an ISO image needs.
  testkit::launcher_write(dir("noise.iso"), std::string(100, 'n'));
  const GameStatus noise = launcher_game_status(description_with("Plenn release 1.52e"), dir("noise.iso").string());
  EXPECT_EQ(noise.text, "Not a disc image this can read");
  EXPECT_FALSE(noise.ok);
}

// ---- patch check ----

TEST_F(LauncherFolders, PatchTwinsAreCountedPerFolder) {
  // On such a file system the two spellings would be one file, and there would be nothing to
  // count.
  if (testkit::ignores_letter_case(at(""))) GTEST_SKIP() << "this file system ignores letter case";
  // What counts are the surplus names: three spellings of data.lib are one file and two extra
  // copies, hence "2 files". Each row uses a folder with its own letter, so the rows don't see
  // each other's files.
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::optional<LauncherWarning> warning;
  } cases[] = {
      {{"a/Morvanteth.exe", "a/Harvolink.dll"}, {}, std::nullopt},
      {{"b/Harvolink.dll", "b/HARVOLINK.DLL"},
       {},
       LauncherWarning{"Warning: 1 file is there twice", "Patch not copied over the old one?"}},
      {{"c/data.lib", "c/Data.lib", "c/DATA.LIB"},
       {},
       LauncherWarning{"Warning: 2 files are there twice", "Patch not copied over the old ones?"}},
      // A folder and a file count too; equal names in two folders do not.
      {{"d/maps", "d/x/one.dat", "d/y/one.dat"},
       {"d/Maps"},
       LauncherWarning{"Warning: 1 file is there twice", "Patch not copied over the old one?"}},
      // Twins deep below the folder, and beyond ASCII.
      {{"e/1/2/3/Ärger.txt", "e/1/2/3/äRGER.txt", "e/1/ok.txt"},
       {},
       LauncherWarning{"Warning: 1 file is there twice", "Patch not copied over the old one?"}},
      // Two-byte letters past the first few hundred (omega), and three-byte
      // letters that differ only in their lead byte (the euro and a kana).
      {{"f/\xCE\xA9mega.txt", "f/\xCF\x89mega.txt"},
       {},
       LauncherWarning{"Warning: 1 file is there twice", "Patch not copied over the old one?"}},
      {{"g/\xE2\x82\xAC.txt", "g/\xE3\x82\xAC.txt"}, {}, std::nullopt},
      {{"h/\xF0\x9F\x98\x80.txt", "h/\xF1\x9F\x98\x80.txt"}, {}, std::nullopt},  // and four-byte ones
  };
  for (const auto& c : cases) {
    for (const std::string& f : c.files) testkit::launcher_write(dir(f), "x");
    for (const std::string& f : c.folders) fs::create_directories(dir(f));
    // The first letter of the first file is the name of the row's folder.
    const std::string folder = dir(c.files.front().substr(0, 1)).string();
    const std::optional<LauncherWarning> warning = check_patch_twins(folder);
    // Ends the test on a mismatch, because the expected warning is read below whenever one was
    // returned.
    ASSERT_EQ(warning.has_value(), c.warning.has_value()) << folder;
    if (warning) {
      EXPECT_EQ(warning->title, c.warning->title) << folder;
      EXPECT_EQ(warning->line, c.warning->line) << folder;
    }
  }
}

TEST_F(LauncherFolders, PatchCheckNamesEachAffectedFolder) {
  if (testkit::ignores_letter_case(at(""))) GTEST_SKIP() << "this file system ignores letter case";
  testkit::launcher_write(dir("game/A.txt"), "x");
  testkit::launcher_write(dir("game/a.txt"), "x");
  testkit::launcher_write(dir("game/sub/B"), "x");
  testkit::launcher_write(dir("game/sub/b"), "x");
  testkit::launcher_write(dir("game/clean/c"), "x");
  ::testing::internal::CaptureStderr();
  // The warning has the total, one pair in each of two folders, while the folders themselves are
  // named on stderr. That output is captured here to be compared.
  const std::optional<LauncherWarning> warning = check_patch_twins(dir("game").string());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->title, "Warning: 2 files are there twice");
  EXPECT_THAT(err, HasSubstr("launcher: " + dir("game").string() + " has names that differ only in case\n"));
  EXPECT_THAT(err, HasSubstr("launcher: " + dir("game/sub").string() + " has names that differ only in case\n"));
  EXPECT_THAT(err, ::testing::Not(HasSubstr("clean")));
}

// The link's name is compared with its neighbours like any other entry, which makes one pair; the
// two files inside "data" make the second. Following "DATA" would bring the count to 3.
TEST_F(LauncherFolders, LinksToFoldersAreComparedButNotEntered) {
  if (testkit::ignores_letter_case(at(""))) GTEST_SKIP() << "this file system ignores letter case";
  testkit::launcher_write(dir("game/data/a"), "x");
  testkit::launcher_write(dir("game/data/A"), "x");
  fs::create_directory_symlink(dir("game/data"), dir("game/DATA"));  // a twin of "data"
  fs::create_directory_symlink(dir("game"), dir("game/loop"));       // would never end if entered
  ::testing::internal::CaptureStderr();
  const std::optional<LauncherWarning> warning = check_patch_twins(dir("game").string());
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(warning);
  // "data"/"DATA" and "a"/"A" once each; entering the link would count "a"/"A" again.
  EXPECT_EQ(warning->title, "Warning: 2 files are there twice");
}

// A file, a missing path and an empty one are ordinary input here: the answer is no warning, not
// an exception.
TEST_F(LauncherFolders, NothingToListGivesNoWarning) {
  testkit::launcher_write(dir("disc.iso"), "not a folder");
  EXPECT_FALSE(check_patch_twins(dir("disc.iso").string()));
  EXPECT_FALSE(check_patch_twins(dir("missing").string()));
  EXPECT_FALSE(check_patch_twins(""));
}

// ---- shown paths and the dialogs' start ----

TEST_F(LauncherFolders, ShownPathIsCanonicalWhenItExists) {
  testkit::launcher_write(dir("game/Morvanteth.exe"), "x");
  std::error_code no_links;
  // Uses the form that reports through an error code, so a system that refuses links skips the
  // test and doesn't end it with an exception.
  fs::create_directory_symlink(dir("game"), dir("link"), no_links);
  if (no_links) GTEST_SKIP() << "this system can't make symbolic links here: " << no_links.message();
  // The temporary folder may itself be reached through a link, so the expected paths are built
  // from its canonical form.
  const std::string canonical = fs::canonical(dir("game")).string();
  EXPECT_EQ(shown_path(at("game")), canonical);
  EXPECT_EQ(shown_path(at("link")), canonical);
  EXPECT_EQ(shown_path(at("game/../game/Morvanteth.exe")), canonical + "/Morvanteth.exe");
  // A path that doesn't exist can't be resolved and is shown as it was given. The Windows prefix
  // for long paths is cut off without asking whether the folder exists.
  EXPECT_EQ(shown_path(at("missing/x")), at("missing/x"));
  EXPECT_EQ(shown_path("\\\\?\\C:\\Games\\Morvanteth"), "C:\\Games\\Morvanteth");
  EXPECT_EQ(shown_path(""), "");
}

TEST_F(LauncherFolders, DialogsStartInTheFolderOrBesideTheFile) {
  Environment environment;
  // Sets the program's folder, which is where the dialogs start when the given path is missing or
  // empty.
  environment.set("APPIMAGE", at("apps/Morvanteth.AppImage"));
  fs::create_directories(dir("apps"));
  testkit::launcher_write(dir("game/Morvanteth.exe"), "x");
  const std::string game = fs::canonical(dir("game")).string();
  // The separator at the end marks the start as a folder to open, not as an entry of its parent. A
  // path that already ends in one doesn't get a second.
  const char slash = static_cast<char>(fs::path::preferred_separator);
  EXPECT_EQ(dialog_start_folder(at("game")), game + slash);
  EXPECT_EQ(dialog_start_folder(at("game") + "/"), game + slash);
  EXPECT_EQ(dialog_start_folder(at("game/Morvanteth.exe")), game + slash);
  EXPECT_EQ(dialog_start_folder(at("nowhere")), at("apps") + slash);
  EXPECT_EQ(dialog_start_folder(""), at("apps") + slash);
}

// ---- the pending path ----

TEST(LauncherPendingPath, TheLastChoiceWaitsUntilTaken) {
  // The slot belongs to the process, so an earlier test may have left a path in it.
  take_pending_path();
  const char* const none[] = {nullptr};
  // A null list means failure; a list whose first entry is null means that nothing was chosen.
  // Neither puts a path into the slot.
  store_chosen_path(nullptr, nullptr, -1);  // the dialog failed
  store_chosen_path(nullptr, none, -1);     // the user cancelled
  EXPECT_FALSE(take_pending_path());

  // The first path of a list is the one stored, and a later choice replaces it if it hasn't been
  // taken yet. Taking empties the slot.
  const char* const first[] = {"/games/one", "/games/two", nullptr};
  store_chosen_path(nullptr, first, 0);
  const char* const later[] = {"/games/three", nullptr};
  store_chosen_path(nullptr, later, 0);
  EXPECT_EQ(take_pending_path(), "/games/three");
  EXPECT_FALSE(take_pending_path());

  store_chosen_path(nullptr, first, 0);
  store_chosen_path(nullptr, none, 0);  // a cancelled dialog leaves the earlier choice
  EXPECT_EQ(take_pending_path(), "/games/one");

  const char* const broken[] = {"/games/\xFF", nullptr};
  store_chosen_path(nullptr, broken, 0);
  // The byte that isn't valid UTF-8 is replaced by the three bytes of the Unicode replacement
  // character, so what is taken can be shown as text.
  EXPECT_EQ(take_pending_path(), "/games/\xEF\xBF\xBD");
}

TEST(LauncherPendingPath, ChoicesFromAnotherThreadArriveWhole) {
  take_pending_path();
  std::atomic<bool> done{false};
  std::thread chooser([&done] {
    // Each path repeats a single letter at least 100 times; for i = 8 it is 101 times "i". A path
    // read while it is being replaced would be too short or have two letters in it, which is what
    // the checks in the loop look for.
    for (int i = 0; i < 5000; ++i) store_pending_path(std::string(100 + i % 7, static_cast<char>('a' + i % 26)));
    done = true;
  });
  int taken = 0;
  while (!done) {
    if (std::optional<std::string> path = take_pending_path()) {
      ASSERT_GE(path->size(), 100u);
      ASSERT_EQ(path->find_first_not_of(path->front()), std::string::npos);
      ++taken;
    }
  }
  chooser.join();
  // The last path may still be waiting when the loop ends, or it was taken inside the loop; one of
  // the two must hold.
  EXPECT_TRUE(take_pending_path() || taken > 0);
}

// ---- dialog programs ----

class DialogPrograms : public LauncherFolders {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the desktop's dialog programs are helpers of Linux systems; Windows has SDL's dialogs";
#endif
    // Without SDL the launcher has to turn to a dialog program on PATH, which is what these tests
    // are about.
    set_sdl_loader_for_tests([]() -> const SdlLibrary* { return nullptr; });
    // Points PATH at a folder of the test's own, so a dialog program installed on the machine is
    // neither found nor opened.
    environment_.set("PATH", at("bin"));
    environment_.set("XDG_CURRENT_DESKTOP", "GNOME");
    fs::create_directories(dir("bin"));
    take_pending_path();
  }
  // Ends a dialog that a test left open before its temporary folder is removed and the next test
  // wants to open one.
  void TearDown() override {
    close_path_dialog();
    set_sdl_loader_for_tests(nullptr);
  }
  // A stand-in dialog program: writes its arguments, one a line, into
  // "<name>.args", then runs `body`.
  void fake(const std::string& name, const std::string& body, const std::string& folder = "bin") {
    // A second call with the same name replaces the script, which lets a test change the program's
    // behaviour midway. The argument file lies in the temporary folder's root, not beside the
    // script.
    const fs::path path = dir(folder) / name;
    testkit::launcher_write(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + at(name + ".args") + "'\n" +
                         body + "\n");
    // The script must be executable to be run as a program.
    fs::permissions(path, fs::perms::owner_all);
  }
  std::vector<std::string> arguments_of(const std::string& name) {
    std::vector<std::string> lines;
    std::ifstream in(dir(name + ".args"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Asks up to 500 times with 10 ms between, so a dialog that doesn't answer costs about five
  // seconds and then gives nothing.
  static std::optional<std::string> wait_for_choice() {
    for (int i = 0; i < 500; ++i) {
      if (std::optional<std::string> path = take_pending_path()) return path;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  Environment environment_;
};

TEST_F(DialogPrograms, ZenityIsRunWithAnArgumentList) {
  fake("zenity", "echo '/home/user/My Games/Morvanteth'");
  // Finding yields the program's path and its arguments without running it; run_dialog_program
  // starts it and gives back the line it wrote, without the line feed.
  std::optional<DialogProgram> program = find_dialog_program(PathChoice::Folder, "/start/it's here/");
  ASSERT_TRUE(program);
  EXPECT_EQ(program->path, at("bin/zenity"));
  EXPECT_EQ(run_dialog_program(*program), "/home/user/My Games/Morvanteth");
  // The quote in the start folder reaches the program as it is: no shell
  // stands between.
  EXPECT_THAT(arguments_of("zenity"), ElementsAre("--file-selection", "--title=Choose the game folder",
                                                  "--filename=/start/it's here/", "--directory"));

  // Choosing a file differs from choosing a folder by its title and by the lack of "--directory".
  program = find_dialog_program(PathChoice::File, "/start/");
  ASSERT_TRUE(program);
  run_dialog_program(*program);
  EXPECT_THAT(arguments_of("zenity"),
              ElementsAre("--file-selection", "--title=Choose a disc image or game file", "--filename=/start/"));
}

TEST_F(DialogPrograms, KdialogFirstOnKdeAndAStartThatLooksLikeAnOption) {
  fake("zenity", "echo zenity");
  fake("kdialog", "echo /chosen/disc.iso");
  // Both programs are there, and the desktop's name decides: zenity under GNOME, kdialog once the
  // variable says KDE.
  EXPECT_EQ(find_dialog_program(PathChoice::File, "/s/")->path, at("bin/zenity"));
  environment_.set("XDG_CURRENT_DESKTOP", "KDE");
  // kdialog gets the start folder as an argument of its own, so "-rf/" would be read as an option.
  // With "./" in front it means the same folder and can't be mistaken.
  std::optional<DialogProgram> program = find_dialog_program(PathChoice::File, "-rf/");
  ASSERT_TRUE(program);
  EXPECT_EQ(run_dialog_program(*program), "/chosen/disc.iso");
  EXPECT_THAT(arguments_of("kdialog"),
              ElementsAre("--title", "Choose a disc image or game file", "--getopenfilename", "./-rf/"));
  program = find_dialog_program(PathChoice::Folder, "/s/");
  run_dialog_program(*program);
  EXPECT_THAT(arguments_of("kdialog"),
              ElementsAre("--title", "Choose the game folder", "--getexistingdirectory", "/s/"));
}

TEST_F(DialogPrograms, CancelFailureAndStrangePathsGiveNothing) {
  fake("zenity", "exit 1");  // cancelled
  EXPECT_FALSE(run_dialog_program(*find_dialog_program(PathChoice::Folder, "/")));
  // The exit status decides, not the output: a path written before a failure is dropped.
  fake("zenity", "echo /half/chosen; exit 5");
  EXPECT_FALSE(run_dialog_program(*find_dialog_program(PathChoice::Folder, "/")));
  fake("zenity", "true");  // nothing written
  EXPECT_FALSE(run_dialog_program(*find_dialog_program(PathChoice::Folder, "/")));
  // The script kills itself, so the program ends by a signal and has no exit status at all.
  fake("zenity", "kill -9 $$");
  EXPECT_FALSE(run_dialog_program(*find_dialog_program(PathChoice::Folder, "/")));
  EXPECT_FALSE(run_dialog_program(DialogProgram{at("bin/none"), {"none"}}));

  // Programs in relative PATH entries (the current folder) aren't used.
  fs::remove(dir("bin/zenity"));
  fake("zenity", "echo /x", "here");
  // Three of the entries are relative: "here", an empty one and ".". The last entry is absolute,
  // but its zenity was just removed, so a program found now would have to come from a relative
  // one.
  environment_.set("PATH", "here::.:" + at("bin"));
  const fs::path before = fs::current_path();
  // The current folder is one that has a zenity, so the empty entry and "." would lead to it if
  // they were used.
  fs::current_path(dir("here"));
  EXPECT_FALSE(find_dialog_program(PathChoice::Folder, "/"));
  // The current folder belongs to the whole process and would otherwise remain inside a folder
  // that is about to be removed.
  fs::current_path(before);
  environment_.set("PATH", std::nullopt);
  EXPECT_FALSE(find_dialog_program(PathChoice::Folder, "/"));
}

TEST_F(DialogPrograms, ADialogThatCannotOpenIsTold) {
  // Clears a failure that an earlier test may have left, since the flag outlives a single test.
  take_dialog_failure();
  // Neither zenity nor kdialog on PATH.
  EXPECT_FALSE(open_path_dialog(PathChoice::Folder, nullptr, ""));
  EXPECT_TRUE(take_dialog_failure());
  EXPECT_FALSE(take_dialog_failure()) << "taking it clears it";
  environment_.set("PATH", std::nullopt);
  EXPECT_FALSE(open_path_dialog(PathChoice::File, nullptr, ""));
  EXPECT_TRUE(take_dialog_failure());

  // SDL's dialog fails with a null list; a cancelled one is no failure.
  const char* const none[] = {nullptr};
  store_chosen_path(nullptr, none, -1);
  EXPECT_FALSE(take_dialog_failure());
  store_chosen_path(nullptr, nullptr, -1);
  EXPECT_TRUE(take_dialog_failure());
}

TEST_F(DialogPrograms, TheChoiceArrivesInThePendingPathLater) {
  // The script waits for input first. It gets to its answer because its input is at its end; if it
  // inherited an open terminal, it would hang.
  fake("zenity", "read nothing; echo /games/Morvanteth");  // stdin is empty
  // The call returns as soon as the program is started, so the path has to be waited for.
  ASSERT_TRUE(open_path_dialog(PathChoice::Folder, nullptr, at("missing")));
  EXPECT_EQ(wait_for_choice(), "/games/Morvanteth");
}

TEST_F(DialogPrograms, OneDialogAtATimeAndClosingDropsItsAnswer) {
  // Twenty seconds is longer than the ten allowed at the end, so the test passes only if closing
  // doesn't wait for the program to finish by itself.
  fake("zenity", "sleep 20; echo /late");
  take_dialog_failure();
  ASSERT_TRUE(open_path_dialog(PathChoice::File, nullptr, ""));
  EXPECT_FALSE(open_path_dialog(PathChoice::File, nullptr, ""));
  EXPECT_FALSE(take_dialog_failure()) << "a dialog refused while another is open is no failure";
  // Give the program time to start before closing it.
  for (int i = 0; i < 200 && !fs::exists(dir("zenity.args")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto started = std::chrono::steady_clock::now();
  close_path_dialog();
  // Once it has ended, a new dialog may open.
  fake("zenity", "echo /next");
  bool opened = false;
  // Closing may return before the old program is gone, and until then a new dialog is refused;
  // hence the repeated attempts for up to about five seconds.
  for (int i = 0; i < 500 && !opened; ++i) {
    opened = open_path_dialog(PathChoice::File, nullptr, "");
    if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(opened);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // "/next" and not "/late" shows that the closed dialog's answer didn't reach the slot.
  EXPECT_EQ(wait_for_choice(), "/next");
}

TEST_F(DialogPrograms, NoDialogProgramMeansNoDialog) {
  EXPECT_FALSE(open_path_dialog(PathChoice::Folder, nullptr, ""));
}

// SDL3's own dialogs, where the library has them.
struct SdlDialogCall {
  // Records one call to a fake dialog. The initial values of "many" and "filters" are ones the
  // tests don't accept, so a call that was not made can't pass for a right one.
  std::string function, start;
  sdl3::Window* window = nullptr;
  bool many = true;
  int filters = -1;
  bool called = false;
};
// Global because SDL's functions are plain pointers and the fakes have no other place to leave
// what they were given.
SdlDialogCall g_sdl_call;

// Answers with a path before it returns, so the test can take it from the slot without waiting.
// The list ends in null, as SDL's does.
void fake_folder_dialog(sdl3::DialogFileCallback callback, void* userdata, sdl3::Window* window, const char* start,
                        bool many) {
  g_sdl_call = {"folder", start ? start : "", window, many, 0, true};
  const char* const chosen[] = {"/from/sdl", nullptr};
  callback(userdata, chosen, -1);
}
void fake_file_dialog(sdl3::DialogFileCallback callback, void* userdata, sdl3::Window* window,
                      const sdl3::DialogFileFilter* filters, int count, const char* start, bool many) {
  // A list of filters that isn't null adds 100 to the count, so the 0 the test expects shows both
  // that the pointer was null and that the count was zero.
  g_sdl_call = {"file", start ? start : "", window, many, filters ? count + 100 : count, true};
  const char* const none[] = {nullptr};
  callback(userdata, none, -1);
}

TEST_F(DialogPrograms, Sdl3DialogsAreUsedWhereOffered) {
  // A working dialog program is at hand too; its path would turn up in the slot if it were
  // preferred to SDL's dialog.
  fake("zenity", "echo /from/zenity");
  set_sdl_loader_for_tests([]() -> const SdlLibrary* {
    return sdl_library_for_tests([](std::string_view name) -> void* {
      if (name == "SDL_ShowOpenFolderDialog") return reinterpret_cast<void*>(&fake_folder_dialog);
      if (name == "SDL_ShowOpenFileDialog") return reinterpret_cast<void*>(&fake_file_dialog);
      return nullptr;
    });
  });
  testkit::launcher_write(dir("game/x"), "x");
  // An arbitrary address that is passed through and compared but not read, so no window is needed.
  auto* window = reinterpret_cast<sdl3::Window*>(0x1234);
  ASSERT_TRUE(open_path_dialog(PathChoice::Folder, window, at("game")));
  EXPECT_EQ(g_sdl_call.function, "folder");
  EXPECT_EQ(g_sdl_call.start, fs::canonical(dir("game")).string() + "/");
  EXPECT_EQ(g_sdl_call.window, window);
  EXPECT_FALSE(g_sdl_call.many);
  EXPECT_EQ(take_pending_path(), "/from/sdl");

  ASSERT_TRUE(open_path_dialog(PathChoice::File, window, at("game/x")));
  EXPECT_EQ(g_sdl_call.function, "file");
  EXPECT_EQ(g_sdl_call.filters, 0);
  EXPECT_FALSE(g_sdl_call.many);
  // The fake file dialog answers as if it had been cancelled, so the slot stays empty although the
  // dialog did open.
  EXPECT_FALSE(take_pending_path());
}

// ---- unpacking screen ----

TEST(LauncherUnpacking, PercentIsToldOnlyWhenItChanges) {
  // Remembers the percentage it told last, so each unpacking needs an object of its own. The
  // result is rounded down: 9 of 1000 is still 0 and tells nothing, 10 of 1000 is 1.
  UnpackPercent percent;
  EXPECT_EQ(percent.next(0, 1000), 0u);  // the first call always tells
  EXPECT_FALSE(percent.next(9, 1000));
  EXPECT_EQ(percent.next(10, 1000), 1u);
  EXPECT_FALSE(percent.next(19, 1000));
  EXPECT_EQ(percent.next(999, 1000), 99u);
  EXPECT_EQ(percent.next(1000, 1000), 100u);

  UnpackPercent empty;
  // A total of zero must not lead to a division by zero. The results are those of a total of one,
  // so 3 gives 300.
  EXPECT_EQ(empty.next(0, 0), 0u);
  EXPECT_EQ(empty.next(3, 0), 300u);

  UnpackPercent huge;
  // The amount times 100 doesn't fit into 64 bits here; a plain multiplication would wrap and give
  // a wrong percentage.
  EXPECT_EQ(huge.next(UINT64_MAX, UINT64_MAX), 100u);
}

TEST(LauncherUnpacking, FramesAreDrawnAfterTheEventsAreDrained) {
  std::vector<std::string> calls;
  std::vector<UnpackFrame> frames;
  bool quit = false;
  // Both functions hold the test's variables by reference, so setting "quit" later changes the
  // answer of the next drain.
  DiscProgress progress = unpack_progress(
      [&] {
        calls.push_back("drain");
        return !quit;
      },
      [&](const UnpackFrame& f) {
        calls.push_back("draw");
        frames.push_back(f);
      });
  // Of 200 parts, 0 and 1 both make 0 percent and 84 makes 42. Four calls therefore drain four
  // times but draw just twice, for the first 0 and the first 42.
  EXPECT_TRUE(progress(0, 200));
  EXPECT_TRUE(progress(1, 200));
  EXPECT_TRUE(progress(84, 200));
  EXPECT_TRUE(progress(84, 200));
  // The events are drained at every call: a quit among them stops the
  // unpacking whether the percentage changed or not.
  EXPECT_THAT(calls, ElementsAre("drain", "draw", "drain", "drain", "draw", "drain"));
  quit = true;
  // The percentage is still 42, so nothing would be drawn; the false return comes from the drained
  // events alone and tells the unpacker to stop.
  EXPECT_FALSE(progress(84, 200));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].text, "Unpacking the disc: 42%");
  // The text has 23 characters of 8 units each, 184 in all. Centred on a width of 320 it begins at
  // 68.
  EXPECT_FLOAT_EQ(frames[1].text_x, (320 - 8 * 23) / 2.0f);
  EXPECT_FLOAT_EQ(frames[1].text_y, 108);
  // The track leaves 12 units free on either side: 12 + 296 + 12 is 320. The bar is the same share
  // of it as the percentage, about 124 at 42 percent and the full 296 at 100.
  EXPECT_FLOAT_EQ(frames[1].track.x, 12);
  EXPECT_FLOAT_EQ(frames[1].track.y, 124);
  EXPECT_FLOAT_EQ(frames[1].track.w, 296);
  EXPECT_FLOAT_EQ(frames[1].track.h, 10);
  EXPECT_FLOAT_EQ(frames[1].bar.w, 296 * 0.42f);
  EXPECT_FLOAT_EQ(frames[0].bar.w, 0);
  EXPECT_FLOAT_EQ(unpack_frame(100).bar.w, 296);
}

}  // namespace
