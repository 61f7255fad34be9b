/*
 * Checks how a game's files are found in a folder without regard to case and how they are verified
 * against known digests. Each test gets its own temporary folder and a description of three
 * modules whose digests are computed from made-up contents. A test writes right, changed or no
 * files there, then calls find_game_file or check_game_files. The second gives nothing when the
 * files are accepted and otherwise a full report, which is compared word for word with text built
 * from heading(), the file lists and ending().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sys/files.h"
#include "loader/game_files.h"
#include "sys/sha256.h"

namespace {
using namespace recomp;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Makes the parent folders first, since opening a stream doesn't. An existing file is replaced,
// which tests use to spoil an installed module. The temporary stream closes at the end of its
// statement, so the bytes are written out before the function returns.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives the hex text in the form that the module records hold, so digests of made-up contents can
// serve as the expected ones.
std::string digest_of(const std::string& bytes) {
  return sha256_hex(sha256_digest({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

// The report's closing paragraph, kept apart from the code under test so that a change of wording
// there shows as a failure.
const std::string kAdvice =
    "Put this program in the game's folder, or put the game's files in a folder named game beside it, or start it "
    "with the folder as its argument.";

class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and test name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("game-files-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a stopped run with the same process number may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    description_.name = "Morvanteth";
    description_.expected_release = "the Plenn release of Quarrowmere: Morvanteth, version 1.52e";
    // contents_ and digests_ are filled in the order of the modules below, so one index serves all
    // three lists.
    for (const char* name : {"Morvanteth.exe", "Harvolink.dll", "MSVCRT.DLL"}) {
      contents_.push_back(std::string("contents of ") + name);
      digests_.push_back(digest_of(contents_.back()));
    }
    // Reports list files in this order and with these spellings, whatever the names on disk look
    // like.
    description_.modules = {{"Morvanteth.exe", digests_[0], "Plenn release 1.52e", 0x400000},
                            {"Harvolink.dll", digests_[1], "", 0x11000000},
                            {"MSVCRT.DLL", digests_[2], "", 0x12000000}};
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The release's files, with the names spelled as given.
  void install(const fs::path& folder, std::vector<std::string> names = {"Morvanteth.exe", "Harvolink.dll", "MSVCRT.DLL"}) {
    // Position decides the contents: names[i] gets the bytes of module i however it is spelled,
    // and an empty name leaves that module out. More than three names would run past contents_.
    for (size_t i = 0; i < names.size(); ++i)
      if (!names[i].empty()) write_file(folder / names[i], contents_[i]);
  }

  // The report shows the resolved path. fs::canonical throws for a folder that doesn't exist, so
  // the test for that case writes out its own heading.
  std::string heading() const { return "Morvanteth can't start, because of the files in this folder:\n" + fs::canonical(dir_).string() + "\n"; }
  // The leading line break makes the blank line after the last file list.
  std::string ending() const {
    return "\nMorvanteth needs the Plenn release of Quarrowmere: Morvanteth, version 1.52e.\n\n" + kAdvice;
  }

  fs::path dir_;
  GameDescription description_;
  std::vector<std::string> contents_, digests_;
};

TEST_F(GameFiles, FindsNamesWithoutRegardToCasePartByPart) {
  write_file(dir_ / "morvanteth.EXE", "x");
  write_file(dir_ / "Music" / "TRACK01.ogg", "x");
  // to_path turns the UTF-8 text into a path, so the name isn't read in some other encoding.
  write_file(dir_ / sys::to_path("Müsik") / "a.txt", "x");
  struct Case {
    std::string name;
    std::optional<fs::path> found;
  };
  // Names are compared whole and one path part at a time, so "Morvanteth" doesn't find
  // "morvanteth.EXE", and a folder's case is as free as a file's.
  const Case cases[] = {
      {"Morvanteth.exe", dir_ / "morvanteth.EXE"},
      {"MORVANTETH.exe", dir_ / "morvanteth.EXE"},
      {"music/track01.OGG", dir_ / "Music" / "TRACK01.ogg"},
      {"Müsik/A.TXT", dir_ / sys::to_path("Müsik") / "a.txt"},
      {"MÜSIK/a.txt", std::nullopt},  // only ASCII letters fold
      {"music/", std::nullopt},       // the empty last part matches nothing
      {"", std::nullopt},
      {"Morvanteth", std::nullopt},
      {"../" + dir_.filename().string() + "/Morvanteth.exe", std::nullopt},  // no way out of the folder
      {"music//track01.ogg", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> found = find_game_file(sys::path_text(dir_), c.name);
    if (c.found) {
      EXPECT_EQ(found, sys::path_text(*c.found)) << c.name;
    } else {
      EXPECT_EQ(found, std::nullopt) << c.name;
    }
  }
  // A folder that doesn't exist gives nothing and must not throw.
  EXPECT_EQ(find_game_file((dir_ / "nowhere").string(), "Morvanteth.exe"), std::nullopt);
}

TEST_F(GameFiles, TwoNamesDifferingOnlyInCaseGiveTheListingsFirst) {
  write_file(dir_ / "harvolink.dll", "a");
  write_file(dir_ / "HARVOLINK.DLL", "b");
  std::string first;
  // The order of a directory listing is unspecified, so the expected name is read from a listing
  // of the same folder. Where the file system ignores case there is just one file, and the check
  // still holds.
  for (const auto& e : fs::directory_iterator(dir_)) {
    first = e.path().string();
    break;
  }
  EXPECT_EQ(find_game_file(dir_.string(), "Harvolink.dll"), first);
}

TEST_F(GameFiles, AllRightGivesNothingWhateverElseTheFolderHolds) {
  install(dir_, {"MORVANTETH.EXE", "harvolink.dll", "msvcrt.dll"});
  for (int i = 0; i < 50; ++i) write_file(dir_ / ("extra" + std::to_string(i) + ".dat"), "extra");
  EXPECT_EQ(check_game_files(description_, dir_.string()), std::nullopt);
}

TEST_F(GameFiles, ReportNamesMissingAndDifferentFilesInTheDescriptionsOrder) {
  install(dir_, {"", "Harvolink.dll", ""});
  // Overwrites the right file: the name is still found, but the digest no longer matches.
  write_file(dir_ / "Harvolink.dll", "another build");
  EXPECT_EQ(check_game_files(description_, dir_.string()),
            heading() + "\nMissing: Morvanteth.exe, MSVCRT.DLL\n" + "\nFrom a different version: Harvolink.dll\n" +
                ending());

  // Second round: no module is missing now, so the report must leave out the whole "Missing"
  // paragraph and not print an empty one.
  fs::remove(dir_ / "Harvolink.dll");
  install(dir_, {"", "", "msvcrt.DLL"});
  write_file(dir_ / "Morvanteth.exe", "");  // zero bytes: there, but not the release
  write_file(dir_ / "Harvolink.dll", "another build");
  EXPECT_EQ(check_game_files(description_, dir_.string()),
            heading() + "\nFrom a different version: Morvanteth.exe, Harvolink.dll\n" + ending());
}

TEST_F(GameFiles, AFolderThatCantBeResolvedIsShownAsGiven) {
  // Neither part is created, so the path can't be resolved and the modules all count as missing.
  const std::string folder = (dir_ / "no" / "such").string();
  EXPECT_EQ(check_game_files(description_, folder),
            "Morvanteth can't start, because of the files in this folder:\n" + folder +
                "\n\nMissing: Morvanteth.exe, Harvolink.dll, MSVCRT.DLL\n" + ending());
}

TEST_F(GameFiles, UnknownDigestsAcceptPresentFilesWithAWarning) {
  // With no expected digest there is nothing to compare a file with.
  for (ModuleRecord& m : description_.modules) m.digest = "";
  install(dir_);
  testing::internal::CaptureStderr();
  EXPECT_EQ(check_game_files(description_, dir_.string()), std::nullopt);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_THAT(warnings, HasSubstr("couldn't verify " + (dir_ / "Harvolink.dll").string()));
  // The warning also carries the digest worked out from the file found.
  EXPECT_THAT(warnings, HasSubstr(digests_[1]));

  // A missing file is still missing; a file of no bytes is no module at all.
  fs::remove(dir_ / "Morvanteth.exe");
  // Rejected even without an expected digest. As it is reported as different, it must not get the
  // "couldn't verify" warning too, which the last check makes sure of.
  write_file(dir_ / "MSVCRT.DLL", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(check_game_files(description_, dir_.string()),
            heading() + "\nMissing: Morvanteth.exe\n\nFrom a different version: MSVCRT.DLL\n" + ending());
  EXPECT_THAT(testing::internal::GetCapturedStderr(), Not(HasSubstr("MSVCRT.DLL")));
}

TEST_F(GameFiles, AnUnreadableFileCountsAsEmpty) {
  // A folder under a module's name is found but can't be read as a file.
  install(dir_, {"Morvanteth.exe", "", "MSVCRT.DLL"});
  // The name matches but for its case, so the module isn't missing. It goes in the list of
  // different files, under the description's spelling.
  fs::create_directories(dir_ / "HARVOLINK.dll");
  EXPECT_EQ(check_game_files(description_, dir_.string()),
            heading() + "\nFrom a different version: Harvolink.dll\n" + ending());
}

}  // namespace
