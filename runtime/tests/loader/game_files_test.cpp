/*
 * Drives the search for a game's module files and the report on what is wrong with them, against
 * real files in a temporary folder. The fixture builds small modules, takes their SHA-256 digests
 * and puts those in a description, so an installed folder matches until a test removes, cuts,
 * replaces or locks something. A check that passes yields no value; one that fails yields the text
 * for the player, which most tests compare whole. Tests that clear the digests change the
 * fixture's own description, so what follows in the same test runs without them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "loader/game_files.h"
#include "pe_builder.h"
#include "sys/host_files.h"
#include "sys/sha256.h"

namespace {
using namespace recomp;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Makes the missing parent folders and replaces a file that is already there, which lets a test
// install good modules first and then spoil one. The stream is a temporary, so the file is flushed
// and closed when the statement ends.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string digest_of(const std::string& bytes) {
  return sha256_hex(sha256_digest({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

// The advice is spelled out in full, so a change to the wording of the report has to be made here
// too.
const std::string kAdvice =
    "Put this program in the game's folder, or put the game's files in a folder named game beside it, or start it "
    "with the folder as its argument.";

// The descriptors the process has open (Linux; elsewhere 0, so the count
// is not compared).
size_t open_descriptors() {
  size_t n = 0;
#if defined(__linux__)
  std::error_code ec;
  // The iterator's own descriptor is counted as well, equally in each call, so two counts can
  // still be compared. Stepping with an error code ends the loop on a failure instead of throwing.
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++n;
#endif
  return n;
}

class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("game-files-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an interrupted run could otherwise add
    // files to this one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    description_.name = "Morvanteth";
    description_.expected_release = "the Plenn release of Quarrowmere: Morvanteth, version 1.52e";
    // Index i means the same module in contents_, digests_ and the description; install() and the
    // expected reports rely on that order.
    for (const char* name : {"Morvanteth.exe", "Harvolink.dll", "MSVCRT.DLL"}) {
      contents_.push_back(testkit::small_module(std::string("contents of ") + name));
      digests_.push_back(digest_of(contents_.back()));
    }
    description_.modules = {{"Morvanteth.exe", digests_[0], "Plenn release 1.52e", 0x400000},
                            {"Harvolink.dll", digests_[1], "", 0x11000000},
                            {"MSVCRT.DLL", digests_[2], "", 0x12000000}};
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The release's files, with the names spelled as given.
  void install(const fs::path& folder, std::vector<std::string> names = {"Morvanteth.exe", "Harvolink.dll", "MSVCRT.DLL"}) {
    // A name is matched to its contents by position, and an empty name leaves that file out: {"",
    // "Harvolink.dll", ""} writes contents_[1] alone. More than three names would read past
    // contents_.
    for (size_t i = 0; i < names.size(); ++i)
      if (!names[i].empty()) write_file(folder / names[i], contents_[i]);
  }

  // The report shows the folder's resolved path, so the expected text resolves it too. This throws
  // if dir_ doesn't exist.
  std::string heading() const { return "Morvanteth can't start, because of the files in this folder:\n" + fs::canonical(dir_).string() + "\n"; }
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
  write_file(dir_ / sys::to_path("Müsik") / "a.txt", "x");
  struct Case {
    std::string name;
    std::optional<fs::path> found;
  };
  // The path found has the spelling on disk, not the one asked for: "MORVANTETH.exe" gives
  // "morvanteth.EXE".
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
  // A folder that doesn't exist gives no match, the same answer as a missing file.
  EXPECT_EQ(find_game_file((dir_ / "nowhere").string(), "Morvanteth.exe"), std::nullopt);
}

TEST_F(GameFiles, TwoNamesDifferingOnlyInCaseGiveTheListingsFirst) {
  write_file(dir_ / "harvolink.dll", "a");
  write_file(dir_ / "HARVOLINK.DLL", "b");
  std::string first;
  // The order of a directory listing is unspecified, so the expected name is read from a listing
  // instead of being fixed as either spelling.
  for (const auto& e : fs::directory_iterator(dir_)) {
    first = e.path().string();
    break;
  }
  EXPECT_EQ(find_game_file(dir_.string(), "Harvolink.dll"), first);
}

TEST_F(GameFiles, AllRightGivesNothingWhateverElseTheFolderHolds) {
  install(dir_, {"MORVANTETH.EXE", "harvolink.dll", "msvcrt.dll"});
  for (int i = 0; i < 50; ++i) write_file(dir_ / ("extra" + std::to_string(i) + ".dat"), "extra");
  const size_t open_before = open_descriptors();
  EXPECT_EQ(check_game_files(description_, dir_.string()), std::nullopt);
  EXPECT_EQ(open_descriptors(), open_before) << "every module file read is closed again";
}

TEST(GameFileNames, CompareAsciiLettersWithoutCaseAndEveryOtherByteExactly) {
  // The pairs that must differ are chosen around the letters: "[" and "{" (0x5B, 0x7B), "@" and
  // "`" (0x40, 0x60) and 0xC9 and 0xE9 are each 0x20 apart, just like "A" and "a". Folding by that
  // bit alone, without a check of the range, would call them equal.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Game.EXE", "gAME.exe", true}, {"AZ", "az", true},   {"az", "AZ", true},     {"xb", "ab", false},
      {"ab", "abc", false},           {"[", "{", false},    {"@", "`", false},      {"\xC9", "\xE9", false},
      {"", "", true},
  };
  for (const auto& k : cases) EXPECT_EQ(equal_ignoring_ascii_case(k.a, k.b), k.equal) << k.a << " / " << k.b;
}

TEST_F(GameFiles, ReportNamesMissingAndDifferentFilesInTheDescriptionsOrder) {
  install(dir_, {"", "Harvolink.dll", ""});
  // The replacement is a whole module, so its digest is what gives it away, and it is listed as a
  // different version instead of as damaged.
  write_file(dir_ / "Harvolink.dll", testkit::small_module("another build"));
  EXPECT_EQ(check_game_files(description_, dir_.string()),
            heading() + "\nMissing: Morvanteth.exe, MSVCRT.DLL\n" + "\nFrom a different version: Harvolink.dll\n" +
                ending());

}

// Each file that is there but can't be the release is named with its own
// cause, whether this build knows the release's digests or not.
TEST_F(GameFiles, EachFileThatIsThereButUnusableIsNamedWithItsCause) {
  const std::string whole = testkit::small_module(std::string(5000, 'w'));
  // The false pass has to come last: it empties the digests in description_, and nothing puts them
  // back before the checks after the loop.
  for (const bool digests_known : {true, false}) {
    SCOPED_TRACE(digests_known ? "digests known" : "digests unknown");
    if (!digests_known)
      for (ModuleRecord& m : description_.modules) m.digest = "";
    fs::remove_all(dir_);
    write_file(dir_ / "Morvanteth.exe", "");                                // no bytes
    write_file(dir_ / "Harvolink.dll", whole.substr(0, 1500));              // cut in its section's data
    write_file(dir_ / "MSVCRT.DLL", std::string(3000, '\x5a'));             // no program at all
    // The empty file is listed without a sentence of its own, while the other two get one each.
    // The advice to copy again appears once for all three.
    EXPECT_EQ(check_game_files(description_, dir_.string()),
              heading() + "\nEmpty: Morvanteth.exe\n\nCut short: Harvolink.dll\n\nDamaged: MSVCRT.DLL\n\n" +
                  "Harvolink.dll is cut short: it ends at byte 1500, but its sections' data runs to byte " +
                  std::to_string(whole.size()) + ".\n" +
                  "MSVCRT.DLL isn't a 32-bit Windows program: it has no PE header.\n" +
                  "Copy them again from the game's disc or its installed folder.\n" + ending());
  }

  // A file cut inside its headers, and one for another processor.
  std::vector<uint8_t> wide = testkit::PeBuilder(0x400000, false).build();
  // The machine field is the two bytes after the four-byte PE signature, hence the + 4; 0x8664 is
  // x86-64. The finished image is patched, so everything else in it stays well formed.
  testkit::PeBuilder::put16(wide, testkit::PeBuilder::kHeader + 4, 0x8664);
  fs::remove_all(dir_);
  install(dir_);
  // 300 bytes keep the start of the headers but end inside the section table, so this is reported
  // as a cut file and not as one without a PE header.
  write_file(dir_ / "Morvanteth.exe", contents_[0].substr(0, 300));
  write_file(dir_ / "MSVCRT.DLL", std::string(wide.begin(), wide.end()));
  EXPECT_EQ(check_game_files(description_, dir_.string()),
            heading() + "\nCut short: Morvanteth.exe\n\nDamaged: MSVCRT.DLL\n\n" +
                "Morvanteth.exe is cut short: it ends at byte 300, inside its section table.\n" +
                "MSVCRT.DLL isn't a 32-bit Windows program: it is made for another processor (machine type 0x8664).\n" +
                "Copy them again from the game's disc or its installed folder.\n" + ending());
}

TEST_F(GameFiles, AFolderThatCantBeResolvedIsShownAsGiven) {
  // heading() can't serve here, because resolving a path that doesn't exist throws; the expected
  // text carries the folder just as it was passed.
  const std::string folder = (dir_ / "no" / "such").string();
  EXPECT_EQ(check_game_files(description_, folder),
            "Morvanteth can't start, because of the files in this folder:\n" + folder +
                "\n\nMissing: Morvanteth.exe, Harvolink.dll, MSVCRT.DLL\n" + ending());
}

TEST_F(GameFiles, UnknownDigestsAcceptWholeProgramsWithOneWarningLine) {
  for (ModuleRecord& m : description_.modules) m.digest = "";
  install(dir_);
  // One capture spans both checks, so a second warning would show up as a repeated line in the
  // comparison below.
  testing::internal::CaptureStderr();
  EXPECT_EQ(check_game_files(description_, dir_.string()), std::nullopt);
  // The same modules again (the launcher checks, then the start): told once.
  EXPECT_EQ(check_game_files(description_, dir_.string()), std::nullopt);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings, "warning: this build doesn't know the digests of " + std::string(description_.expected_release) +
                          ", so its modules are taken unchecked: Morvanteth.exe (SHA-256 " + digests_[0] +
                          "), Harvolink.dll (SHA-256 " + digests_[1] + "), MSVCRT.DLL (SHA-256 " + digests_[2] + ")\n");

  // A refused folder's modules aren't taken: no warning then.
  fs::remove(dir_ / "Morvanteth.exe");
  testing::internal::CaptureStderr();
  EXPECT_EQ(check_game_files(description_, dir_.string()), heading() + "\nMissing: Morvanteth.exe\n" + ending());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(GameFiles, AFileThatCantBeReadIsNamedWithTheSystemsReason) {
  // A folder under a module's name is found but can't be read as a file.
  install(dir_, {"Morvanteth.exe", "", "MSVCRT.DLL"});
  // The folder's name differs in case from the description's, so it is found by the search without
  // case, while the report keeps the description's spelling.
  fs::create_directories(dir_ / "HARVOLINK.dll");
  const std::optional<std::string> report = check_game_files(description_, dir_.string());
  ASSERT_TRUE(report);
  // The comparison stops before the system's own words, which differ between platforms.
  EXPECT_THAT(*report, HasSubstr("\nCan't be read: Harvolink.dll\n\nHarvolink.dll can't be read: "));
  EXPECT_THAT(*report, Not(HasSubstr("From a different version")));
}

TEST_F(GameFiles, AFolderThatIsThereButCantBeListedSaysSo) {
  // A file in the folder's place can't be listed, as a folder without the
  // right to read it can't.
  write_file(dir_ / "game", "not a folder");
  const std::optional<std::string> report = check_game_files(description_, (dir_ / "game").string());
  ASSERT_TRUE(report);
  EXPECT_THAT(*report, HasSubstr("\n\nThe folder can't be read: "));
  // Nothing is known about the files in a folder that can't be listed, so none of them may be
  // called missing.
  EXPECT_THAT(*report, Not(HasSubstr("Missing")));
#ifndef _WIN32
  if (::geteuid() != 0) {  // the superuser reads every folder
    // All three modules are put in place first, leaving the permissions as the one thing wrong.
    install(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::none);
    const std::optional<std::string> locked = check_game_files(description_, (dir_ / "locked").string());
    // The rights come back before the assertions: a failed ASSERT leaves the test at once, and
    // TearDown couldn't empty a folder it may not list.
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    ASSERT_TRUE(locked);
    EXPECT_THAT(*locked, HasSubstr("\nThe folder can't be read: Permission denied\n"));
  }
#endif
}

}  // namespace
