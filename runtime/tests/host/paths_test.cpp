// The game-folder view: guest path forms, letter case, and paths that try to
// leave the game folder.
#include "host/paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "guest_test.h"
#include "sys/host_files.h"
#include "temp_folder.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

using testkit::TempFolder;

void touch(const std::string& path) { std::ofstream(sys::to_path(path)) << "x"; }

class GamePaths : public testkit::GuestTest {
 protected:
  GamePaths() {
    fs::create_directories(game / "MAPS");
    touch(game / "MAPS/A.DAT");
    touch(game / "MAPS/AZ@[.DAT");
    touch(game / "Müll.txt");
    host().game_folder = game.path();
  }
  std::string host_path(std::string_view guest) { return guest_path_to_host(ctx, guest); }

  TempFolder game;
};

TEST_F(GamePaths, GuestFormsLandBelowTheGameFolder) {
  struct Case {
    const char* guest;
    const char* host;  // below the game folder; "" is the folder itself
    // Windows would take the name as something else than a plain entry of
    // its folder (a device, a stream of a file, a name it trims): refused.
    bool refused_on_windows = false;
  };
  const Case cases[] = {
      {"C:\\GAME", ""},
      {"C:\\GAME\\", ""},
      {"", ""},
      {"c:/game/maps/a.dat", "MAPS/A.DAT"},
      {"C:\\GAME\\MAPS\\A.DAT", "MAPS/A.DAT"},
      {"MAPS\\A.DAT", "MAPS/A.DAT"},
      {"Maps\\a.Dat", "MAPS/A.DAT"},
      {"C:\\GAMEMAPS\\A.DAT", "MAPS/A.DAT"},  // no separator needed after the prefix
      {"\\MAPS\\A.DAT", "MAPS/A.DAT"},
      {".\\MAPS\\A.DAT", "MAPS/A.DAT"},
      {"E:\\MAPS\\A.DAT", "MAPS/A.DAT"},
      {"C:\\WINDOWS\\X.INI", "WINDOWS/X.INI"},
      {"MAPS\\\\A.DAT", "MAPS/A.DAT"},
      {"MAPS\\.\\A.DAT", "MAPS/A.DAT"},
      {"maps\\New.dat", "MAPS/New.dat"},              // a new file keeps the guest's case
      {"Saves\\Slot1\\GAME.SAV", "Saves/Slot1/GAME.SAV"},  // so does everything below a missing folder
      {"MÜLL.TXT", "MÜLL.TXT"},                        // only A to Z are folded
      {"mÜll.txt", "mÜll.txt"},
      {"maps\\az@[.dat", "MAPS/AZ@[.DAT"},  // the ends of the range fold, what lies next to them doesn't
      {"maps\\AZ`{.DAT", "MAPS/AZ`{.DAT"},
      {"müll.TXT", "Müll.txt"},
      {"MAPS\\A.DAT.", "MAPS/A.DAT.", true},  // trailing dots and spaces are part of the name
      {"MAPS\\A.DAT ", "MAPS/A.DAT ", true},
      // Nothing climbs out of the game folder.
      {"C:\\GAME\\..", ""},
      {"..\\..\\etc\\passwd", "etc/passwd"},
      {"MAPS\\..\\..\\MAPS\\A.DAT", "MAPS/A.DAT"},
      {"MAPS\\NEW\\..\\A.DAT", "MAPS/A.DAT"},  // ".." goes back one name, not to the top
      {"\\0\\00.DAT", "0/00.DAT"},             // only separators are taken off the front
      {"00.DAT", "00.DAT"},
      {"/etc/passwd", "etc/passwd"},
      {"\\\\.\\PhysicalDrive0", "PhysicalDrive0"},
      {"\\\\server\\share\\x.dat", "server/share/x.dat"},
      {"\\\\?\\C:\\GAME\\MAPS\\A.DAT", "?/GAME/MAPS/A.DAT", true},
      {"CON", "CON", true},
      {"C:NUL", "C:NUL", true},
      {"MAPS\\nul.dat", "MAPS/nul.dat", true},
      {"Com1.txt", "Com1.txt", true},
      {"LPT9", "LPT9", true},
      {"CONIN$", "CONIN$", true},
      {"MAPS\\A.DAT:stream", "MAPS/A.DAT:stream", true},
      {"...\\x", ".../x", true},
      {"COM10", "COM10"},  // only COM0 to COM9 are devices
      {"console.dat", "console.dat"},
  };
#ifdef _WIN32
  constexpr bool kWindows = true;
#else
  constexpr bool kWindows = false;
#endif
  for (const Case& c : cases) {
    const std::string expected = kWindows && c.refused_on_windows ? "" : *c.host ? game / c.host : game.path();
    EXPECT_EQ(host_path(c.guest), expected) << c.guest;
  }
}

TEST_F(GamePaths, APathEndsAtItsFirstZeroByte) {
  // The host's file functions stop at a zero byte: "..\0x" must not reach
  // them as a name that then reads as "..".
  using namespace std::string_view_literals;
  EXPECT_EQ(host_path("..\0\0\\..\0.x"sv), game.path());
  EXPECT_EQ(host_path("MAPS\\A.DAT\0\\..\\..\\x"sv), game / "MAPS/A.DAT");
  EXPECT_EQ(lookup_case_insensitive(game.path(), "maps/a.dat\0/../x"sv), game / "MAPS/A.DAT");
}

TEST_F(GamePaths, NamesThatDifferOnlyInCaseWarnOncePerFolderAndName) {
  fs::create_directory(game / "Data");
  if (!fs::create_directory(game / "DATA")) GTEST_SKIP() << "this file system ignores letter case";
  testkit::CapturedOutput errors(stderr);
  EXPECT_EQ(host_path("DATA\\X"), game / "DATA/X");
  EXPECT_EQ(host_path("data\\X"), game / "DATA/X");  // the first in byte order
  EXPECT_EQ(host_path("Data\\X"), game / "Data/X");  // the exact name wins
  EXPECT_EQ(errors.text(), "warning: " + game.path() +
                               " has files that differ only in case: DATA, Data; keep one of them\n");
}

TEST_F(GamePaths, SymbolicLinksAreFollowedOnlyWhileTheyStayInside) {
  TempFolder outside;
  touch(outside / "secret");
  std::error_code no_links;
  fs::create_directory_symlink(outside.path(), game / "out", no_links);
  if (no_links) GTEST_SKIP() << "this system can't make symbolic links here: " << no_links.message();
  fs::create_directory_symlink(game / "MAPS", game / "Levels");
  fs::create_symlink(outside / "missing", game / "dangling");
  fs::create_symlink("MAPS/A.DAT", game / "alias.dat");

  EXPECT_EQ(host_path("OUT\\SECRET"), "");
  EXPECT_EQ(host_path("out"), "");
  EXPECT_EQ(host_path("DANGLING"), "");  // creating it would write outside
  EXPECT_EQ(host_path("levels\\a.dat"), game / "Levels/A.DAT");
  EXPECT_EQ(host_path("ALIAS.DAT"), game / "alias.dat");
  EXPECT_EQ(host_path("out\\..\\MAPS\\A.DAT"), game / "MAPS/A.DAT");  // ".." is taken by name

  // The game folder itself may be reached through a link.
  TempFolder elsewhere;
  fs::create_directory_symlink(game.path(), elsewhere / "game");
  host().game_folder = elsewhere / "game";
  EXPECT_EQ(host_path("maps\\a.dat"), elsewhere / "game/MAPS/A.DAT");
}

TEST_F(GamePaths, LookupStaysBelowAnyRoot) {
  EXPECT_EQ(lookup_case_insensitive(game / "MAPS", "../../x"), game / "MAPS/x");
  EXPECT_EQ(lookup_case_insensitive(game / "MAPS", "a.dat"), game / "MAPS/A.DAT");
  EXPECT_EQ(lookup_case_insensitive(game.path(), "e:/maps//./A.DAT"), game / "MAPS/A.DAT");
}

TEST(Utf8Lossy, ReplacesEachBrokenSequence) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"M\xC3\xBCll", "M\xC3\xBCll"},
      {"bad\xFF.dat", "bad\xEF\xBF\xBD.dat"},
      {"\xC3", "\xEF\xBF\xBD"},                             // cut short
      {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},                 // one mark for the broken start
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},             // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text);
}

}  // namespace
}  // namespace recomp
