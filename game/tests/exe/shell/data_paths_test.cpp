// The directory table: its start-up filling, directory copies in the work
// buffer, joined paths, and paths or numbers the work buffer can't take.
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "shell/shell_test.h"

namespace game::exe::test {
namespace {

class DataPaths : public ShellTest {
 protected:
  DataPaths() {
    for (uint32_t d = 0; d < kPathDirectoryCount; ++d)
      if (kPathTexts[d] != 0) plant_cstr(kPathTexts[d], "DIR" + std::to_string(d) + "\\");
    plant_cstr(kPathJoinFormat, "%s%s");
  }
};

TEST_F(DataPaths, InitFillsEveryDirectoryButSeven) {
  EXPECT_EQ(path_entry(15), 0x513f3bu);
  EXPECT_EQ(kPathWorkBuffer, 0x513f3bu);
  plant_cstr(path_entry(3), "X:");  // appended to, not overwritten
  call(InitPathTable);
  for (uint32_t d = 0; d < kPathDirectoryCount; ++d) {
    const std::string expected = d == 7 ? "" : d == 3 ? "X:DIR3\\" : "DIR" + std::to_string(d) + "\\";
    EXPECT_EQ(guest_text(path_entry(d)), expected) << d;
  }
}

TEST_F(DataPaths, BuildJoinsDirectoryAndNameInTheWorkBuffer) {
  call(InitPathTable);
  struct Case {
    uint32_t directory;
    const char* name;
    const char* path;
  } cases[] = {
      {5, "english.txt", "DIR5\\english.txt"},
      {0, "PANEL.BMP", "DIR0\\PANEL.BMP"},
      {14, "", "DIR14\\"},
      {7, "loose.dat", "loose.dat"},  // the empty directory
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(BuildDataPath, c.directory, plant_cstr(kText, c.name)), kPathWorkBuffer);
    EXPECT_EQ(guest_text(kPathWorkBuffer), c.path) << c.directory;
  }
  // The second of two calls in a row is all the buffer holds.
  const uint32_t first = BuildDataPath(ctx, 9, plant_cstr(kText, "a-rather-long-mission-name.dat"));
  const uint32_t second = BuildDataPath(ctx, 6, plant_cstr(kOtherText, "o.cfg"));
  EXPECT_EQ(first, second);
  EXPECT_EQ(guest_text(second), "DIR6\\o.cfg");
}

TEST_F(DataPaths, GetPathEntryGivesACopy) {
  call(InitPathTable);
  const uint32_t copy = call(GetPathEntry, 14u);
  EXPECT_EQ(copy, kPathWorkBuffer);
  EXPECT_EQ(guest_text(copy), "DIR14\\");
  plant_cstr(copy, "changed");
  EXPECT_EQ(guest_text(path_entry(14)), "DIR14\\");
}

TEST_F(DataPaths, PathsBeyondTheWorkBufferAndUnknownDirectoriesAreRefused) {
  plant_cstr(kPathTexts[4], std::string(200, 'd'));
  call(InitPathTable);
  constexpr uint32_t kAfter = kPathWorkBuffer + kPathEntrySize;
  plant32(kAfter, 0x11223344u);
  struct Case {
    uint32_t directory;
    std::string name;
    std::string path;  // "" when refused
  } cases[] = {
      {4, std::string(60, 'n'), std::string(200, 'd') + std::string(60, 'n')},  // 260: just fits
      {4, std::string(61, 'n'), ""},
      {4, std::string(900, 'n'), ""},
      {15, "x.dat", ""},
      {0xFFFFFFFFu, "x.dat", ""},
  };
  for (const Case& c : cases) {
    plant_cstr(kPathWorkBuffer, "stale");
    EXPECT_EQ(call(BuildDataPath, c.directory, plant_cstr(kText, c.name)), kPathWorkBuffer);
    EXPECT_EQ(guest_text(kPathWorkBuffer), c.path) << c.directory << " " << c.name.size();
    EXPECT_EQ(ctx.read32(kAfter), 0x11223344u);
  }
  plant_cstr(kPathWorkBuffer, "stale");
  EXPECT_EQ(call(GetPathEntry, 15u), kPathWorkBuffer);
  EXPECT_EQ(guest_text(kPathWorkBuffer), "");
}

TEST_F(DataPaths, AnOverlongDirectoryTextIsCutToItsBuffer) {
  plant_cstr(kPathTexts[9], std::string(300, 'L'));  // the last of the texts in the file
  call(InitPathTable);
  EXPECT_EQ(guest_text(path_entry(9)), std::string(260, 'L'));
  EXPECT_EQ(guest_text(path_entry(10)), "DIR10\\");
}

// Appended behind the drive, the text is cut to what is left of the buffer.
TEST_F(DataPaths, AnOverlongTextBehindTheDriveIsCutToWhatIsLeft) {
  plant_cstr(path_entry(3), "X:");
  plant_cstr(kPathTexts[3], std::string(300, 'L'));
  call(InitPathTable);
  EXPECT_EQ(guest_text(path_entry(3)), "X:" + std::string(258, 'L'));
  EXPECT_EQ(guest_text(path_entry(4)), "DIR4\\");
}

}  // namespace
}  // namespace game::exe::test
