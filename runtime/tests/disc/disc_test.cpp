#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#endif

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../support/disc_builder.h"
#include "disc/disc.h"
#include "pe_builder.h"
#include "sys/host_files.h"
#include "sys/platform.h"
#include "sys/sha256.h"

namespace {
using namespace recomp;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr uint32_t kSector = testkit::kIsoSector;
using testkit::dir_record;
using testkit::HandImage;
using testkit::RawForm;
using testkit::to_raw;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string digest_of(const std::string& bytes) {
  return sha256_hex(sha256_digest({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

// The module files of a small release, and a description that expects them.
const std::string kExecutable = testkit::small_module("executable of the game " + std::string(3000, 'x'));
const std::string kLibrary = testkit::small_module("library " + std::string(5000, 'y'), true, 0x11000000);
const std::string kExecutableDigest = digest_of(kExecutable);
const std::string kLibraryDigest = digest_of(kLibrary);

GameDescription test_description(std::string_view executable_digest, std::string_view library_digest) {
  GameDescription d;
  d.name = "Morvanteth";
  d.expected_release = "the Plenn release of Quarrowmere: Morvanteth, version 1.52e";
  d.modules = {{"Morvanteth.exe", executable_digest, "Plenn release 1.52e", 0x400000},
               {"Harvolink.dll", library_digest, "", 0x11000000}};
  return d;
}
const GameDescription kDescription = test_description(kExecutableDigest, kLibraryDigest);

class Disc : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("disc-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The program's folder (where "game" is unpacked) is the test's folder.
    saved_env_ = sys::hooks().get_env;
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      if (name == "APPIMAGE") return (dir_ / "Morvanteth.AppImage").string();
      return std::nullopt;
    };
  }
  void TearDown() override {
    sys::hooks().get_env = saved_env_;
    fs::remove_all(dir_);
  }

  // An image as mkisofs makes it (here xorriso in its mkisofs form), with
  // its ISO 9660 names in their short forms and `options` ("-J" Joliet
  // names, "-R" Rock Ridge ones).
  fs::path make_mkisofs(const fs::path& tree, const std::string& options) {
    const fs::path iso = dir_ / ("mkisofs-" + std::to_string(++images_) + ".iso");
    const std::string command =
        "xorriso -as mkisofs -quiet " + options + " -o '" + iso.string() + "' '" + tree.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return iso;
  }
  int images_ = 0;

  static bool have_xorriso() { return std::system("xorriso -version >/dev/null 2>&1") == 0; }

  // An ISO 9660 image of the folder `tree` made by xorriso, with names kept
  // as written (mixed case, long) and their ";1" versions.
  fs::path make_iso(const fs::path& tree, const std::string& name = "disc.iso",
                    const std::string& options = "-compliance iso_9660_level=3:lowercase:full_ascii:deep_paths:"
                                                 "long_paths -rockridge off -joliet off") {
    const fs::path iso = dir_ / name;
    const std::string command =
        "xorriso -outdev '" + iso.string() + "' " + options + " -map '" + tree.string() + "' / >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return iso;
  }

  // The release on a disc, in a folder "Game" beside other files.
  fs::path release_iso() {
    const fs::path tree = dir_ / "tree";
    write_file(tree / "Game" / "Morvanteth.exe", kExecutable);
    write_file(tree / "Game" / "Harvolink.dll", kLibrary);
    write_file(tree / "Game" / "Music" / "Track01.ogg", "OggS music");
    write_file(tree / "Game" / "Maps" / "Level1" / "Cell.DAT", std::string(9000, 'c'));
    write_file(tree / "ReadMe.txt", "read me");
    return make_iso(tree);
  }

  fs::path write_image(const std::string& name, const std::string& bytes) {
    write_file(dir_ / name, bytes);
    return dir_ / name;
  }

  fs::path dir_;

 private:
  decltype(sys::Hooks::get_env) saved_env_;
};

#define REQUIRE_XORRISO() \
  if (!have_xorriso()) GTEST_SKIP() << "xorriso isn't installed: the ISO 9660 images of this test can't be made"

std::map<std::string, DiscFile> by_path(const std::vector<DiscFile>& files) {
  std::map<std::string, DiscFile> m;
  for (const DiscFile& f : files) m[f.path] = f;
  return m;
}

std::vector<std::string> paths_of(const std::vector<DiscFile>& files) {
  std::vector<std::string> paths;
  for (const DiscFile& f : files) paths.push_back(f.path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

// ---- recognising images ----

TEST_F(Disc, RecognisedByExtensionWhenAnExistingFile) {
  for (const char* name : {"a.iso", "b.BIN", "c.Img", "d.mdf", "e.CUE", "f.ccd"}) {
    write_file(dir_ / name, "x");
    EXPECT_TRUE(is_disc_image((dir_ / name).string())) << name;
  }
  write_file(dir_ / "g.txt", "x");
  write_file(dir_ / "iso", "x");
  fs::create_directories(dir_ / "folder.iso");
  for (const char* name : {"g.txt", "iso", "folder.iso", "missing.iso"})
    EXPECT_FALSE(is_disc_image((dir_ / name).string())) << name;
}

// ---- reading the file system ----

TEST_F(Disc, ListsNestedFoldersWithMixedCaseNamesAndReadsTheirData) {
  REQUIRE_XORRISO();
  const fs::path iso = release_iso();
  DiscResult<DiscImage> image = open_disc_image(iso.string());
  ASSERT_TRUE(image) << image.error;
  EXPECT_EQ(image.value->sector_size, 2048u);
  EXPECT_EQ(image.value->data_offset, 0u);
  const std::vector<DiscFile> files = list_disc_files(*image.value);
  EXPECT_THAT(paths_of(files), ElementsAre("Game/Harvolink.dll", "Game/Maps/Level1/Cell.DAT", "Game/Morvanteth.exe",
                                           "Game/Music/Track01.ogg", "ReadMe.txt"));
  const auto files_by_path = by_path(files);
  const DiscFile& exe = files_by_path.at("Game/Morvanteth.exe");
  EXPECT_EQ(exe.length, kExecutable.size());
  DiscResult<std::vector<uint8_t>> data = read_disc_data(*image.value, exe.first_sector, exe.length);
  ASSERT_TRUE(data) << data.error;
  EXPECT_EQ(std::string(data.value->begin(), data.value->end()), kExecutable);
  const DiscFile& cell = files_by_path.at("Game/Maps/Level1/Cell.DAT");
  data = read_disc_data(*image.value, cell.first_sector, cell.length);
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data.value->begin(), data.value->end()), std::string(9000, 'c'));
}

struct FormCase {
  const char* name;
  std::function<void(const fs::path& dir, const std::string& iso)> make;  // writes the image files
  const char* open;                                                        // the path handed to open
  uint32_t sector_size, data_offset;
};

TEST_F(Disc, EverySectorLayoutAndCompanionFile) {
  REQUIRE_XORRISO();
  const std::string iso = read_file(release_iso());
  const auto plain = [](const char* file) {
    return [file](const fs::path& d, const std::string& iso) { write_file(d / file, iso); };
  };
  const auto raw = [](const char* file, RawForm form) {
    return [file, form](const fs::path& d, const std::string& iso) { write_file(d / file, to_raw(iso, form)); };
  };
  const FormCase cases[] = {
      {"plain iso", plain("plain.iso"), "plain.iso", 2048, 0},
      {"raw mode 1 bin", raw("raw1.bin", RawForm::mode1), "raw1.bin", 2352, 16},
      {"raw mode 2 form 1 img", raw("raw2.img", RawForm::mode2_form1), "raw2.img", 2352, 24},
      {"2336-byte sectors", raw("m2.bin", RawForm::mode2_headerless), "m2.bin", 2336, 8},
      {"mdf (raw sectors)", raw("alc.mdf", RawForm::mode1), "alc.mdf", 2352, 16},
      {"ccd names the img beside it",
       [](const fs::path& d, const std::string& iso) {
         write_file(d / "clone.ccd", "[CloneCD]\nVersion=3\n");
         write_file(d / "clone.img", to_raw(iso, RawForm::mode1));
       },
       "clone.ccd", 2352, 16},
      {"cue sheet (capital extension) names a data file with blanks and parentheses",
       [](const fs::path& d, const std::string& iso) {
         write_file(d / "sheet.CUE",
                    "REM made by hand\r\n  FILE \"Morvanteth (Disc 1).bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                    "    INDEX 01 00:00:00\r\n");
         write_file(d / "Morvanteth (Disc 1).bin", to_raw(iso, RawForm::mode1));
       },
       "sheet.CUE", 2352, 16},
      {"cue sheet without a FILE line opens the sheet's name as bin",
       [](const fs::path& d, const std::string& iso) {
         write_file(d / "bare.cue", "TRACK 01 MODE1/2352\nFILE without quotes\n");
         write_file(d / "bare.bin", to_raw(iso, RawForm::mode1));
       },
       "bare.cue", 2352, 16},
  };
  for (const FormCase& c : cases) {
    const fs::path folder = dir_ / "forms" / c.name;
    fs::create_directories(folder);
    c.make(folder, iso);
    const std::string path = (folder / c.open).string();
    EXPECT_TRUE(is_disc_image(path)) << c.name;
    DiscResult<DiscImage> image = open_disc_image(path);
    ASSERT_TRUE(image) << c.name << ": " << image.error;
    EXPECT_EQ(image.value->sector_size, c.sector_size) << c.name;
    EXPECT_EQ(image.value->data_offset, c.data_offset) << c.name;
    const auto files = by_path(list_disc_files(*image.value));
    ASSERT_EQ(files.size(), 5u) << c.name;
    const DiscFile& cell = files.at("Game/Maps/Level1/Cell.DAT");
    DiscResult<std::vector<uint8_t>> data = read_disc_data(*image.value, cell.first_sector, cell.length);
    ASSERT_TRUE(data) << c.name << ": " << data.error;
    EXPECT_EQ(std::string(data.value->begin(), data.value->end()), std::string(9000, 'c')) << c.name;
    EXPECT_EQ(check_disc_image(kDescription, path).value, "Game/") << c.name;
  }
}

TEST_F(Disc, OpenErrors) {
  const fs::path junk = write_image("junk.iso", std::string(40 * kSector, 'j'));
  DiscResult<DiscImage> image = open_disc_image(junk.string());
  EXPECT_FALSE(image);
  EXPECT_EQ(image.error, junk.string() + " isn't a CD image this can read");
  // Shorter than the volume descriptor of any layout.
  const fs::path tiny = write_image("tiny.bin", "CD001");
  EXPECT_EQ(open_disc_image(tiny.string()).error, tiny.string() + " isn't a CD image this can read");
  // A cue sheet whose data file isn't there.
  const fs::path cue = write_image("lost.cue", "FILE \"gone.bin\" BINARY\n");
  // The sheet's folder as written, joined with the name it gives.
  EXPECT_EQ(open_disc_image(cue.string()).error,
            cue.parent_path().string() + "/gone.bin can't be opened: No such file or directory");
}

TEST_F(Disc, NamesLoseVersionsAndDotsAndNeverCarryAPath) {
  HandImage img(24);
  img.directory(18, {dir_record("README.;1", 20, 5, false), dir_record("FILE.TXT;1", 21, 4, false),
                     dir_record("..", 21, 4, false), dir_record("...;1", 21, 4, false),
                     dir_record("a/b", 21, 4, false), dir_record("..\\ESCAPE", 21, 4, false),
                     dir_record("/ETC", 21, 4, false), dir_record(std::string("NUL\0X", 5), 21, 4, false),
                     dir_record("UP", 19, kSector, true), dir_record("Caf\xE9", 21, 4, false)});
  img.directory(19, {dir_record("..", 21, 4, false), dir_record("IN.DAT", 22, 3, false)});
  img.data(20, "hello");
  img.data(21, "data");
  img.data(22, "abc");
  DiscResult<DiscImage> image = open_disc_image(write_image("names.iso", img.text()).string());
  ASSERT_TRUE(image) << image.error;
  EXPECT_THAT(paths_of(list_disc_files(*image.value)),
              ElementsAre("Caf\xC3\xA9", "FILE.TXT", "README", "UP/IN.DAT"));
}

TEST_F(Disc, ExtendedAttributesMoveTheDataStart) {
  HandImage img(24);
  img.directory(18, {dir_record("X.DAT", 20, 3, false, /*extended=*/2)});
  img.data(22, "xyz");
  DiscResult<DiscImage> image = open_disc_image(write_image("ext.iso", img.text()).string());
  ASSERT_TRUE(image);
  const std::vector<DiscFile> files = list_disc_files(*image.value);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].first_sector, 22u);
}

TEST_F(Disc, AtMostSixteenLevelsBelowTheRoot) {
  // Folder level k (1..18) at sector 18 + k, each holding a file and the next folder.
  HandImage img(40);
  img.directory(18, {dir_record("D1", 19, kSector, true)});
  for (uint32_t level = 1; level <= 18; ++level) {
    std::vector<std::vector<uint8_t>> records{dir_record("F" + std::to_string(level), 39, 1, false)};
    if (level < 18) records.push_back(dir_record("D" + std::to_string(level + 1), 19 + level, kSector, true));
    img.directory(18 + level, records, 17 + level);
  }
  DiscResult<DiscImage> image = open_disc_image(write_image("deep.iso", img.text()).string());
  ASSERT_TRUE(image);
  const std::vector<DiscFile> files = list_disc_files(*image.value);
  ASSERT_EQ(files.size(), 16u);
  size_t deepest = 0;
  for (const DiscFile& f : files) deepest = std::max<size_t>(deepest, std::count(f.path.begin(), f.path.end(), '/'));
  EXPECT_EQ(deepest, 16u);  // D1/.../D16/F16: sixteen folders entered
}

TEST_F(Disc, DamagedDirectoriesAddNothingAndDoNotLoop) {
  HandImage img(24);
  img.directory(18, {dir_record("OK.DAT", 21, 2, false),
                     dir_record("PAST", 5000, kSector, true),          // beyond the image
                     dir_record("HUGE", 19, 0xFFFFF000u, true),        // larger than any image
                     dir_record("SELF", 18, kSector, true),            // the root again
                     dir_record("LOOP", 20, kSector, true)});
  img.directory(20, {dir_record("BACK", 20, kSector, true), dir_record("ROOT", 18, kSector, true),
                     dir_record("IN.DAT", 21, 2, false)});
  img.data(21, "ok");
  DiscResult<DiscImage> image = open_disc_image(write_image("loops.iso", img.text()).string());
  ASSERT_TRUE(image);
  EXPECT_THAT(paths_of(list_disc_files(*image.value)), ElementsAre("LOOP/IN.DAT", "OK.DAT"));

  // Records that run past the directory's end: the name of the first still
  // lies within it, that of the second doesn't.
  for (const auto& [name, listed] : {std::pair<std::string, bool>{"A.B", true}, {"LONGNAME.DAT", false}}) {
    HandImage cut(24, 40);
    std::vector<uint8_t> record = dir_record(name, 20, 2, false);
    record[0] = 200;
    std::copy(record.begin(), record.end(), cut.bytes.begin() + 18 * kSector);
    DiscResult<DiscImage> cut_image = open_disc_image(write_image("cut.iso", cut.text()).string());
    ASSERT_TRUE(cut_image);
    EXPECT_EQ(list_disc_files(*cut_image.value).size(), listed ? 1u : 0u) << name;
  }
}

// A folder's records fill its blocks up to where the next no longer fits;
// the rest of a block is padding. Each is read, up to the folder's length.
TEST_F(Disc, AFolderOverSeveralBlocksAndARecordAtItsVeryEnd) {
  HandImage img(24, 2 * kSector);
  std::vector<std::vector<uint8_t>> records;
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.DAT", i);
    records.push_back(dir_record(name, 21, 2, false));
    names.push_back(name);
  }
  img.directory(18, records);
  img.data(21, "ok");
  DiscResult<DiscImage> image = open_disc_image(write_image("blocks.iso", img.text()).string());
  ASSERT_TRUE(image);
  EXPECT_EQ(paths_of(list_disc_files(*image.value)), names) << "the records of the second block too";

  // The last record (of 34 bytes, a name of one letter) ends where the
  // folder ends.
  const std::vector<uint8_t> ok = dir_record("OK.DAT", 21, 2, false), a = dir_record("A", 21, 2, false);
  ASSERT_EQ(a.size(), 34u);
  HandImage exact(24, static_cast<uint32_t>(34 + 34 + ok.size() + a.size()));
  exact.directory(18, {ok, a});
  exact.data(21, "ok");
  image = open_disc_image(write_image("exact.iso", exact.text()).string());
  ASSERT_TRUE(image);
  EXPECT_THAT(paths_of(list_disc_files(*image.value)), ElementsAre("A", "OK.DAT"));
}

TEST_F(Disc, ReadsStopAtTheImagesRealEnd) {
  HandImage img(22);
  img.directory(18, {dir_record("BIG.DAT", 20, 100u << 20, false)});  // 100 MiB declared, 2 sectors there
  DiscResult<DiscImage> image = open_disc_image(write_image("big.iso", img.text()).string());
  ASSERT_TRUE(image);
  const std::vector<DiscFile> files = list_disc_files(*image.value);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].length, 100u << 20) << "every byte of the length, the highest among them";
  DiscResult<std::vector<uint8_t>> data = read_disc_data(*image.value, files[0].first_sector, files[0].length);
  EXPECT_FALSE(data);
  EXPECT_FALSE(read_disc_data(*image.value, 0xFFFFFFFFu, 0xFFFFFFFFu));
  EXPECT_TRUE(read_disc_data(*image.value, 21, kSector));  // the last whole sector
  EXPECT_FALSE(read_disc_data(*image.value, 21, kSector + 1));
  EXPECT_TRUE(read_disc_data(*image.value, 5000, 0));      // nothing to read
}

TEST_F(Disc, TruncatedImageListsNothing) {
  HandImage img(24);
  img.directory(18, {dir_record("A.DAT", 20, 4, false)});
  std::string text = img.text();
  text.resize(17 * kSector);  // ends before the root directory
  DiscResult<DiscImage> image = open_disc_image(write_image("short.iso", text).string());
  ASSERT_TRUE(image);
  EXPECT_TRUE(list_disc_files(*image.value).empty());
}

// ---- checking the disc ----

TEST_F(Disc, CheckFindsTheGameFolderAndItsVersion) {
  REQUIRE_XORRISO();
  const std::string path = release_iso().string();
  EXPECT_EQ(check_disc_image(kDescription, path).value, "Game/");

  struct Case {
    GameDescription description;
    const char* error;
  };
  GameDescription missing_library = kDescription;
  missing_library.modules[1].file_name = "Absent.dll";
  GameDescription other_exe = kDescription;
  const std::string other_digest = digest_of("another build");
  other_exe.modules[0].file_name = "Other.exe";
  const Case cases[] = {
      {test_description(kExecutableDigest, other_digest), "This disc is a different version"},
      {missing_library, "Not on the disc: Absent.dll"},
      {other_exe, "Not this game's disc (5 files)"},
  };
  for (const Case& c : cases) EXPECT_EQ(check_disc_image(c.description, path).error, c.error);
  EXPECT_EQ(check_disc_image(kDescription, write_image("junk.iso", std::string(40 * kSector, 'j')).string()).error,
            "Not a disc image this can read");
#if !defined(_WIN32)
  // One that is there but doesn't open (a socket: opening it fails).
  const fs::path socket_path = dir_ / "socket.iso";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.string().size(), sizeof address.sun_path);
  std::copy_n(socket_path.string().c_str(), socket_path.string().size() + 1, address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(check_disc_image(kDescription, socket_path.string()).error,
            "The image can't be opened\n" + socket_path.string() + ": " +
                std::generic_category().message(ENXIO));
  ::close(sock);
#endif
}

TEST_F(Disc, TheShallowestCopyInTheDiscsOwnCase) {
  REQUIRE_XORRISO();
  const fs::path tree = dir_ / "tree";
  write_file(tree / "Extra" / "MORVANTETH.EXE", "an older copy");
  write_file(tree / "morvanteth.exe", kExecutable);
  write_file(tree / "HARVOLINK.DLL", kLibrary);
  EXPECT_EQ(check_disc_image(kDescription, make_iso(tree, "root.iso").string()).value, "");

  const fs::path upper = dir_ / "upper";
  write_file(upper / "GAME" / "Morvanteth.exe", kExecutable);
  write_file(upper / "GAME" / "harvolink.DLL", kLibrary);
  EXPECT_EQ(check_disc_image(kDescription, make_iso(upper, "upper.iso").string()).value, "GAME/");
}

// An image that ends inside a module's data is cut short, as a copy that
// broke off leaves it: where it ends, where the module runs to and, where
// the volume tells it, how large the whole disc is.
TEST_F(Disc, ACutImageSaysWhereItEnds) {
  HandImage img(24);
  img.directory(18, {dir_record("Morvanteth.exe", 20, uint32_t(kExecutable.size()), false),
                     dir_record("Harvolink.dll", 22, uint32_t(kLibrary.size()), false)});
  img.data(20, kExecutable);
  std::string text = img.text();
  text.resize(22 * kSector + 100);  // the library's data is cut short
  const std::string runs_to = std::to_string(22 * kSector + kLibrary.size());
  const std::string cut = "The disc image is cut short\ncut.iso ends at byte " + std::to_string(22 * kSector + 100) +
                          ", but the disc's Harvolink.dll runs to byte " + runs_to;
  const std::string broke_off = ": the copy broke off. Make or copy the image again";
  EXPECT_EQ(check_disc_image(kDescription, write_image("cut.iso", text).string()).error, cut + broke_off);
  text[16 * kSector + 80] = 24;  // the volume's size in sectors
  EXPECT_EQ(check_disc_image(kDescription, write_image("cut.iso", text).string()).error,
            cut + ", and the whole disc to byte " + std::to_string(24 * kSector) + broke_off);
}

TEST_F(Disc, UnknownDigestsAcceptWholeProgramsAndNameADamagedOne) {
  REQUIRE_XORRISO();
  const std::string program = testkit::small_module(std::string(4000, 'p'));
  const std::string library = testkit::small_module("library", true, 0x11000000);
  const fs::path tree = dir_ / "whole";
  write_file(tree / "Game" / "Morvanteth.exe", program);
  write_file(tree / "Game" / "Harvolink.dll", library);
  testing::internal::CaptureStderr();
  EXPECT_EQ(check_disc_image(test_description("", ""), make_iso(tree, "whole.iso").string()).value, "Game/");
  // One line names the modules taken unchecked, with their digests.
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_THAT(warning, HasSubstr("so its modules are taken unchecked: Morvanteth.exe (SHA-256 " + digest_of(program) +
                                 "), Harvolink.dll (SHA-256 " + digest_of(library) + ")\n"));
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);

  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"empty", "", "Damaged on the disc: Harvolink.dll\nGame/Harvolink.dll is empty"},
      {"cut", program.substr(0, 1000),
       "Damaged on the disc: Harvolink.dll\nGame/Harvolink.dll is cut short: it ends at byte 1000, but its sections' "
       "data runs to byte " + std::to_string(program.size())},
      {"noise", std::string(3000, 'n'),
       "Damaged on the disc: Harvolink.dll\nGame/Harvolink.dll isn't a 32-bit Windows program: it has no PE header"},
  };
  const std::string library_digest = digest_of(library);  // the description only views it
  for (const auto& c : cases) {
    write_file(tree / "Game" / "Harvolink.dll", c.bytes);
    const std::string iso = make_iso(tree, std::string(c.name) + ".iso").string();
    for (const GameDescription& d : {test_description("", ""), test_description("", library_digest)})
      EXPECT_EQ(check_disc_image(d, iso).error, c.error) << c.name;
  }
}

TEST_F(Disc, AnImageThatDoesNotOpenNamesItsFile) {
  // A cue sheet whose data file isn't there, or can't be read as one.
  const fs::path lost = write_image("lost.cue", "FILE \"Game (Track 1).bin\" BINARY\n");
  const std::string data = dir_.string() + "/Game (Track 1).bin";  // the sheet's folder as written, and its name
  EXPECT_EQ(check_disc_image(kDescription, lost.string()).error,
            "Data file missing: Game (Track 1).bin\nThe disc's sectors are in " + data + ", which isn't there");
  fs::create_directories(dir_ / "Game (Track 1).bin");
  const std::string folder_error = std::make_error_code(std::errc::is_a_directory).message();
  EXPECT_EQ(check_disc_image(kDescription, lost.string()).error,
            "Data file can't be opened: Game (Track 1).bin\n" + data + ": " + folder_error);
  // A plain image: missing, a folder, or no file system.
  EXPECT_EQ(check_disc_image(kDescription, (dir_ / "gone.iso").string()).error, "There is no such file");
  fs::create_directories(dir_ / "folder.iso");
  EXPECT_EQ(check_disc_image(kDescription, (dir_ / "folder.iso").string()).error,
            "The image can't be opened\n" + (dir_ / "folder.iso").string() + ": " + folder_error);
  EXPECT_EQ(check_disc_image(kDescription, write_image("junk.iso", std::string(40 * kSector, 'j')).string()).error,
            "Not a disc image this can read");
  // A ccd's img that holds no file system.
  write_image("clone.ccd", "[CloneCD]\n");
  write_image("clone.img", std::string(40 * kSector, 'j'));
  EXPECT_EQ(check_disc_image(kDescription, (dir_ / "clone.ccd").string()).error,
            "Not a disc image this can read\nIts data file " + (dir_ / "clone.img").string() +
                " holds no ISO 9660 file system this can read");
}

// An image made by the usual tools keeps its long names in its Joliet and
// Rock Ridge records, and shortened ones in its ISO 9660 records.
TEST_F(Disc, ShortenedNamesAreToldAsSuch) {
  REQUIRE_XORRISO();
  const fs::path tree = dir_ / "tree";
  write_file(tree / "Game" / "Morvanteth.exe", kExecutable);
  write_file(tree / "Game" / "Harvolink.dll", kLibrary);
  for (const char* options : {"-J", "-R", "-J -R"}) {
    const std::string error = check_disc_image(kDescription, make_mkisofs(tree, options).string()).error;
    EXPECT_THAT(error, StartsWith("The disc's long names can't be read\nOnly its ISO 9660 names are read, and they are "
                                  "shortened forms here (GAME/MORVANTE.EXE for Morvanteth.exe, 2 files)"))
        << options;
    EXPECT_THAT(error, HasSubstr("Copy the disc's files into a folder and name that folder instead")) << options;
  }
  // Another disc with long names: not the game's, and why it may still be.
  const fs::path other = dir_ / "other";
  write_file(other / "Setup.exe", "x");
  EXPECT_THAT(check_disc_image(kDescription, make_mkisofs(other, "-J -R").string()).error,
              StartsWith("Not this game's disc (1 files)\nOnly its ISO 9660 names are read, not the long names"));
  // Without such records, the refusal's plain text alone.
  EXPECT_EQ(check_disc_image(kDescription, make_iso(other, "plain.iso").string()).error, "Not this game's disc (1 files)");
}

// The long names are known by a Joliet descriptor among the volume
// descriptors, or by Rock Ridge's "SP" marker (SP, its length and version,
// then BE EF) in the system use field of the root's first record; a set of
// descriptors without a terminator ends where the image does.
TEST_F(Disc, AJolietDescriptorOrTheRockRidgeMarkerAloneTellsOfLongNames) {
  struct Case {
    const char* what;
    bool joliet;
    std::vector<uint8_t> system_use;  // of the root's first record
    bool long_names;
  } cases[] = {
      {"plain", false, {}, false},
      {"Joliet", true, {}, true},
      {"Rock Ridge", false, {'S', 'P', 7, 1, 0xBE, 0xEF, 0}, true},
      {"SP without BE EF", false, {'S', 'P', 7, 1, 0xBE, 0x00, 0}, false},
      {"BE EF without SP", false, {'S', 'Q', 7, 1, 0xBE, 0xEF, 0}, false},
  };
  for (const Case& c : cases) {
    HandImage img(24);
    img.directory(18, {dir_record("SETUP.EXE", 21, 2, false)});
    img.data(21, "MZ");
    if (c.joliet) {
      uint8_t* d = &img.bytes[17 * kSector];
      d[0] = 2;
      std::copy_n("CD001", 5, d + 1);
      d[6] = 1;
      std::copy_n("%/E", 3, d + 88);
    }
    if (!c.system_use.empty()) {
      // The root's own record, longer by its system use field; the others
      // follow it.
      std::vector<uint8_t> self = dir_record(std::string(1, '\0'), 18, kSector, true);
      self.insert(self.end(), c.system_use.begin(), c.system_use.end());
      if (self.size() % 2) self.push_back(0);
      self[0] = static_cast<uint8_t>(self.size());
      std::vector<uint8_t> rest(img.bytes.begin() + 18 * kSector + 34, img.bytes.begin() + 19 * kSector - self.size() + 34);
      std::copy(self.begin(), self.end(), img.bytes.begin() + 18 * kSector);
      std::copy(rest.begin(), rest.end(), img.bytes.begin() + 18 * kSector + self.size());
    }
    const std::string error = check_disc_image(kDescription, write_image("hand.iso", img.text()).string()).error;
    if (c.long_names) {
      EXPECT_THAT(error, StartsWith("Not this game's disc (1 files)\nOnly its ISO 9660 names are read, not the long names"))
          << c.what;
    } else {
      EXPECT_EQ(error, "Not this game's disc (1 files)") << c.what;
    }
  }
}

// ---- unpacking ----

TEST_F(Disc, UnpacksOnceBesideTheProgram) {
  REQUIRE_XORRISO();
  const std::string path = release_iso().string();
  std::vector<std::pair<uint64_t, uint64_t>> progress;
  const auto record = [&](uint64_t done, uint64_t total) {
    progress.emplace_back(done, total);
    return true;
  };

  DiscResult<std::string> folder = prepare_game_folder(kDescription, path, record);
  ASSERT_TRUE(folder) << folder.error;
  EXPECT_EQ(*folder.value, (dir_ / "game" / "Game").string());
  EXPECT_EQ(read_file(dir_ / "game" / "Game" / "Morvanteth.exe"), kExecutable);
  EXPECT_EQ(read_file(dir_ / "game" / "Game" / "Maps" / "Level1" / "Cell.DAT"), std::string(9000, 'c'));
  EXPECT_EQ(read_file(dir_ / "game" / "ReadMe.txt"), "read me");
  EXPECT_THAT(read_file(dir_ / "game" / "recomp-disc.txt"), HasSubstr("\ndisc="));
  EXPECT_FALSE(fs::exists(dir_ / "game.unpacking"));
  const uint64_t total = kExecutable.size() + kLibrary.size() + 10 + 9000 + 7;
  ASSERT_EQ(progress.size(), 5u);
  EXPECT_EQ(progress.back(), std::make_pair(total, total));
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);

  // A second start finds the complete copy and leaves it as it is.
  write_file(dir_ / "game" / "Game" / "saved.sav", "the user's game");
  progress.clear();
  folder = prepare_game_folder(kDescription, path, record);
  ASSERT_TRUE(folder) << folder.error;
  EXPECT_EQ(*folder.value, (dir_ / "game" / "Game").string());
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(read_file(dir_ / "game" / "Game" / "saved.sav"), "the user's game");
}

// The names of the folders beside the program, but the image files.
std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() != ".iso" && e.path().filename() != "tree" && e.path().filename() != "tree2")
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The volume descriptor is part of a disc's identity: the same files under
// another volume name are another disc.
TEST_F(Disc, TheSameFilesUnderAnotherVolumeNameAreAnotherDisc) {
  REQUIRE_XORRISO();
  const std::string first = release_iso().string();
  const std::string second =
      make_iso(dir_ / "tree", "renamed.iso",
               "-compliance iso_9660_level=3:lowercase:full_ascii:deep_paths:long_paths -rockridge off -joliet off "
               "-volid RENAMED")
          .string();
  testing::internal::CaptureStdout();
  DiscResult<std::string> one = prepare_game_folder(kDescription, first, nullptr);
  DiscResult<std::string> two = prepare_game_folder(kDescription, second, nullptr);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(one) << one.error;
  ASSERT_TRUE(two) << two.error;
  EXPECT_EQ(*one.value, (dir_ / "game" / "Game").string());
  EXPECT_THAT(*two.value, StartsWith((dir_ / "game-").string()));
}

TEST_F(Disc, EachDiscHasItsOwnFolderAndTheUsersStayAlone) {
  REQUIRE_XORRISO();
  const std::string first = release_iso().string();
  // A second disc: the same release, another file beside it.
  const fs::path tree = dir_ / "tree2";
  write_file(tree / "Game" / "Morvanteth.exe", kExecutable);
  write_file(tree / "Game" / "Harvolink.dll", kLibrary);
  write_file(tree / "Game" / "Second.txt", "the second disc");
  const std::string second = make_iso(tree, "second.iso").string();

  testing::internal::CaptureStdout();
  DiscResult<std::string> one = prepare_game_folder(kDescription, first, nullptr);
  DiscResult<std::string> two = prepare_game_folder(kDescription, second, nullptr);
  ASSERT_TRUE(one) << one.error;
  ASSERT_TRUE(two) << two.error;
  EXPECT_EQ(*one.value, (dir_ / "game" / "Game").string());
  ASSERT_THAT(*two.value, StartsWith((dir_ / "game-").string()));
  EXPECT_EQ(read_file(fs::path(*two.value) / "Second.txt"), "the second disc");
  EXPECT_FALSE(fs::exists(dir_ / "game" / "Game" / "Second.txt"));
  // Each later start finds its own disc's folder, whichever came first.
  EXPECT_EQ(prepare_game_folder(kDescription, second, nullptr).value, two.value);
  EXPECT_EQ(prepare_game_folder(kDescription, first, nullptr).value, one.value);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_THAT(said, HasSubstr((dir_ / "game").string() + " holds no complete unpacking of this disc: the disc image is "
                              "unpacked into " + fs::path(*two.value).parent_path().string() + "\n"));
  EXPECT_THAT(said, HasSubstr("the disc image's files, unpacked before, are in " + (dir_ / "game").string() + "\n"));
  const std::string own = fs::path(*two.value).parent_path().filename().string();
  EXPECT_THAT(entries_of(dir_), ElementsAre("game", own, "game.lock"));

  // A folder unpacked before folders told their disc is this disc's when
  // its modules are the disc's.
  fs::remove(dir_ / "game" / "recomp-disc.txt");
  EXPECT_EQ(prepare_game_folder(kDescription, first, nullptr).value, one.value);

  // The user's own folder "game" stays as it is; the disc goes to its own.
  fs::remove_all(dir_ / "game");
  fs::remove_all(fs::path(*two.value).parent_path());
  write_file(dir_ / "game" / "notes.txt", "mine");
  testing::internal::CaptureStdout();
  one = prepare_game_folder(kDescription, first, nullptr);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(one) << one.error;
  EXPECT_THAT(*one.value, StartsWith((dir_ / "game-").string()));
  EXPECT_EQ(read_file(dir_ / "game" / "notes.txt"), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "game"), fs::directory_iterator()), 1);

  // The disc's own folder holding anything else is in the way.
  const fs::path taken = fs::path(*one.value).parent_path();
  fs::remove_all(taken);
  write_file(taken / "notes.txt", "also mine");
  DiscResult<std::string> refused = prepare_game_folder(kDescription, first, nullptr);
  EXPECT_EQ(refused.error, taken.string() + " is in the way: it holds other files. Move or delete it.");
  EXPECT_EQ(read_file(taken / "notes.txt"), "also mine");
  EXPECT_FALSE(fs::exists(taken.string() + ".unpacking"));
}

// A stop asked for while the disc unpacks (the window closed, SIGTERM)
// ends it at once and leaves nothing of it behind.
TEST_F(Disc, AStoppedUnpackLeavesNothingBehind) {
  REQUIRE_XORRISO();
  const fs::path tree = dir_ / "tree";
  write_file(tree / "Game" / "Morvanteth.exe", kExecutable);
  write_file(tree / "Game" / "Harvolink.dll", kLibrary);
  write_file(tree / "Game" / "Big.dat", std::string(5u << 20, 'b'));  // five pieces of 1 MiB
  const std::string path = make_iso(tree).string();
  int calls = 0;
  uint64_t seen = 0;
  DiscResult<std::string> folder = prepare_game_folder(kDescription, path, [&](uint64_t done, uint64_t) {
    seen = done;
    return ++calls < 3;
  });
  EXPECT_FALSE(folder);
  EXPECT_TRUE(folder.stopped);
  EXPECT_EQ(folder.error, "The unpacking was stopped");
  EXPECT_EQ(calls, 3);
  EXPECT_LT(seen, 5u << 20);  // inside the big file
  EXPECT_THAT(entries_of(dir_), ElementsAre("game.lock"));
}

// One program unpacks at a time: another that holds the lock is waited
// for, and a stop ends the wait.
TEST_F(Disc, AnotherProgramsUnpackingIsWaitedFor) {
  REQUIRE_XORRISO();
  const std::string path = release_iso().string();
  bool busy = false;
  std::error_code error;
  sys::FileHandle held = sys::try_lock_file((dir_ / "game.lock").string(), busy, error);
  ASSERT_NE(held, sys::kNoFile) << error.message();

  testing::internal::CaptureStdout();
  int waits = 0;
  // The wait tells of nothing written yet of all the disc's bytes.
  const uint64_t all = kExecutable.size() + kLibrary.size() + 10 + 9000 + 7;
  DiscResult<std::string> stopped = prepare_game_folder(kDescription, path, [&](uint64_t done, uint64_t total) {
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(total, all);
    return ++waits < 2;
  });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(waits, 2);
  EXPECT_FALSE(fs::exists(dir_ / "game"));

  // The other program ends its unpacking while this one waits.
  DiscResult<std::string> folder = prepare_game_folder(kDescription, path, [&](uint64_t done, uint64_t) {
    if (held != sys::kNoFile) {
      sys::close_file(held);
      held = sys::kNoFile;
    }
    return true;
  });
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              HasSubstr("another start is unpacking a disc image beside the program: waiting for it to end\n"));
  ASSERT_TRUE(folder) << folder.error;
  EXPECT_EQ(read_file(fs::path(*folder.value) / "Morvanteth.exe"), kExecutable);
}

#ifndef _WIN32
// A request to end the program while the disc unpacks stops the unpacking.
TEST_F(Disc, SigtermWhileUnpackingStopsIt) {
  REQUIRE_XORRISO();
  const std::string path = release_iso().string();
  int calls = 0;
  DiscResult<std::string> folder = prepare_game_folder(kDescription, path, [&](uint64_t, uint64_t) {
    if (++calls == 1) ::raise(SIGTERM);  // the process lives on: the unpacking watches for it
    return true;
  });
  EXPECT_TRUE(folder.stopped);
  EXPECT_EQ(calls, 1);
  EXPECT_THAT(entries_of(dir_), ElementsAre("game.lock"));
}
#endif

#if !defined(_WIN32)
// Writes the system refuses (here the process's limit on a file's size): a
// game file's, then the marker's; each is told with the system's reason and
// leaves nothing.
TEST_F(Disc, AWriteTheSystemRefusesIsToldWithItsReason) {
  HandImage big(24), small(24);
  big.directory(18, {dir_record("BIG.DAT", 20, 3 * kSector, false)});
  small.directory(18, {dir_record("A.DAT", 20, 5, false)});
  small.data(20, "first");
  const std::string too_large = std::make_error_code(std::errc::file_too_large).message();
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  for (const auto& [name, image] : {std::pair<std::string, HandImage*>{"big.iso", &big}, {"small.iso", &small}}) {
    const fs::path path = write_image(name, image->text());
    const std::string target = (dir_ / ("game-" + name)).string();
    rlimit limited = before;
    limited.rlim_cur = 10;  // more than A.DAT, less than the marker
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::optional<std::string> error = unpack_disc(path.string(), target, nullptr);
    setrlimit(RLIMIT_FSIZE, &before);
    ASSERT_TRUE(error) << name;
    EXPECT_EQ(*error, "The disc couldn't be unpacked into " + target + ": " + too_large) << name;
    EXPECT_FALSE(fs::exists(target)) << name;
    EXPECT_FALSE(fs::exists(target + ".unpacking")) << name;
  }
  std::signal(SIGXFSZ, handler);
}
#endif

TEST_F(Disc, AFailedUnpackLeavesNothingBehind) {
  // The second file's data lies beyond the end of the image.
  HandImage img(24);
  img.directory(18, {dir_record("SUB", 19, kSector, true), dir_record("LOST.DAT", 23, 3 * kSector, false)});
  img.directory(19, {dir_record("A.DAT", 20, 5, false)});
  img.data(20, "first");
  const fs::path path = write_image("lost.iso", img.text());
  // A leftover working folder from an earlier attempt is cleared first.
  write_file(dir_ / "game.unpacking" / "stale", "old");
  std::optional<std::string> error = unpack_disc(path.string(), (dir_ / "game").string(), nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "The disc image is cut short\nlost.iso ends at byte " + std::to_string(24 * kSector) +
                        ", but the disc's LOST.DAT runs to byte " + std::to_string(26 * kSector) +
                        ": the copy broke off. Make or copy the image again");
  EXPECT_FALSE(fs::exists(dir_ / "game"));
  EXPECT_FALSE(fs::exists(dir_ / "game.unpacking"));

  // A target that can't be made (its parent is a file) is reported as such.
  HandImage good(24);
  good.directory(18, {dir_record("A.DAT", 20, 5, false)});
  good.data(20, "first");
  write_file(dir_ / "blocker", "file");
  error = unpack_disc(write_image("good.iso", good.text()).string(), (dir_ / "blocker" / "game").string(), nullptr);
  ASSERT_TRUE(error);
  EXPECT_THAT(*error, StartsWith("The disc couldn't be unpacked into " + (dir_ / "blocker" / "game").string() + ": "));
}

TEST_F(Disc, NamesFromTheImageStayInsideTheTarget) {
  HandImage img(24);
  img.directory(18, {dir_record("..", 20, 4, false), dir_record("..\\..\\EVIL", 20, 4, false),
                     dir_record("x/../../EVIL", 20, 4, false), dir_record("SAFE", 20, 4, false)});
  img.data(20, "evil");
  const fs::path inner = dir_ / "inner";
  fs::create_directories(inner);
  std::optional<std::string> error = unpack_disc(write_image("evil.iso", img.text()).string(), (inner / "game").string(), nullptr);
  ASSERT_FALSE(error) << *error;
  std::vector<std::string> everything;
  for (const auto& e : fs::recursive_directory_iterator(dir_))
    if (e.is_regular_file() && e.path().extension() != ".iso") everything.push_back(fs::relative(e.path(), dir_).generic_string());
  std::sort(everything.begin(), everything.end());
  EXPECT_THAT(everything, ElementsAre("inner/game/SAFE", "inner/game/recomp-disc.txt"));
}

}  // namespace
