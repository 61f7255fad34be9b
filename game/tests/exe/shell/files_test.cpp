// File access over a temporary game folder through the kernel32 emulation:
// the open wrappers and their CreateFileA arguments, existence tests, size,
// relative seeks, reads and writes, joining two files, and the data drive.
#include <map>
#include <set>

#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "shell/shell_test.h"

namespace game::exe::test {
namespace {

class Files : public ShellTest {
 protected:
  // Returns the handle that OpenFileRead stored in kWord. The word is used again by the next open,
  // so a test keeps the returned value.
  uint32_t open(const std::string& name) {
    EXPECT_EQ(OpenFileRead(ctx, kWord, plant_cstr(kText, name)), 1) << name;
    return ctx.read32(kWord);
  }
};

TEST_F(Files, OpenWrappersAskCreateFileAAsTheGameDoes) {
  write_file("here.dat", "abc");
  using Opener = int32_t (*)(recomp::GuestContext&, uint32_t, uint32_t);
  struct Case {
    const char* what;
    // Captureless lambdas convert to this plain function pointer, which lets one table hold three
    // different wrappers.
    Opener open;
    const char* name;
    int32_t result;
    // The Win32 values: 0x80000000 is GENERIC_READ and 0xC0000000 adds GENERIC_WRITE; disposition
    // 3 is OPEN_EXISTING and 4 is OPEN_ALWAYS.
    uint32_t access, disposition;
  } cases[] = {
      {"read", [](recomp::GuestContext& c, uint32_t h, uint32_t p) { return OpenFileRead(c, h, p); }, "here.dat", 1,
       0x80000000u, 3},
      {"read", [](recomp::GuestContext& c, uint32_t h, uint32_t p) { return OpenFileRead(c, h, p); }, "gone.dat", 0,
       0x80000000u, 3},
      {"plain", [](recomp::GuestContext& c, uint32_t h, uint32_t p) { return OpenFileReadPlain(c, h, p); },
       "HERE.DAT", 1, 0x80000000u, 3},
      {"plain", [](recomp::GuestContext& c, uint32_t h, uint32_t p) { return OpenFileReadPlain(c, h, p); },
       "gone.dat", 0, 0x80000000u, 3},
      {"read-write", [](recomp::GuestContext& c, uint32_t h, uint32_t p) { return OpenFileReadWrite(c, h, p); },
       "here.dat", 1, 0xC0000000u, 4},
  };
  for (const Case& c : cases) {
    creates.clear();
    plant32(kWord, 0x5A5A5A5Au);
    // The wrappers are called directly here, so the guest stack pointer must come back unchanged,
    // on failure too.
    const uint32_t esp = ctx.esp;
    EXPECT_EQ(c.open(ctx, kWord, plant_cstr(kText, c.name)), c.result) << c.what << " " << c.name;
    EXPECT_EQ(ctx.esp, esp);
    ASSERT_EQ(creates.size(), 1u);
    const CreateCall& call = creates[0];
    // The name arrives as the caller spelled it; HERE.DAT still opens here.dat because the lookup
    // ignores case.
    EXPECT_EQ(call.name, c.name);
    EXPECT_EQ(call.access, c.access);
    EXPECT_EQ(call.disposition, c.disposition);
    // Share mode 0 shares the file with no other open, and attributes 0x80 is
    // FILE_ATTRIBUTE_NORMAL.
    EXPECT_EQ(call.share_mode, 0u);
    EXPECT_EQ(call.security, 0u);
    EXPECT_EQ(call.attributes, 0x80u);
    EXPECT_EQ(call.template_file, 0u);
    // The handle word gets the handle, the invalid one too.
    if (c.result == 0) {
      EXPECT_EQ(ctx.read32(kWord), kInvalidHandle);
    }
    else EXPECT_TRUE(open_handles().count(ctx.read32(kWord))) << c.what;
  }
}

TEST_F(Files, OpenForReadAndWriteMakesAMissingFileAndNeverCutsOne) {
  EXPECT_EQ(call(OpenFileReadWrite, kWord, plant_cstr(kText, "new.sav")), 1);
  uint32_t handle = ctx.read32(kWord);
  // A size of 0 shows that the file was newly made by the open.
  EXPECT_EQ(call(FileSize, handle, kOtherWord), 1);
  EXPECT_EQ(ctx.read32(kOtherWord), 0u);
  CloseFileHandle(ctx, handle);
  EXPECT_TRUE(file_exists("new.sav"));

  write_file("old.sav", "0123456789");
  EXPECT_EQ(call(OpenFileReadWrite, kWord, plant_cstr(kText, "old.sav")), 1);
  handle = ctx.read32(kWord);
  plant_cstr(kBuffer, "abc");
  // The write starts at position 0 and replaces three bytes; the other seven of the ten stay,
  // which gives abc3456789.
  EXPECT_NE(call(FileWrite, handle, kBuffer, 3u), 0);
  CloseFileHandle(ctx, handle);
  EXPECT_EQ(read_file("old.sav"), "abc3456789");
}

TEST_F(Files, ExistenceTestsLeaveNoHandleOpen) {
  write_file("there.dat", "x");
  struct Case {
    const char* name;
    int32_t result;
    // A failed open leaves no handle, so a missing file must cause no close at all.
    int closes;
  } cases[] = {{"there.dat", 1, 1}, {"missing.dat", 0, 0}};
  for (const Case& c : cases) {
    for (bool plain : {false, true}) {
      close_calls = 0;
      const uint32_t path = plant_cstr(kText, c.name);
      EXPECT_EQ(plain ? call(FileExistsPlain, path) : call(FileExists, path), c.result) << c.name;
      EXPECT_EQ(close_calls, c.closes) << c.name;
      EXPECT_TRUE(open_handles().empty()) << c.name;
    }
  }
}

TEST_F(Files, FileExistsGoesThroughWhateverServesOpenFileRead) {
  // The language fallback takes OpenFileRead's address; the plain test passes it by.
  auto& fallback = fake(OpenFileRead.address).returns(0);
  write_file("there.dat", "x");
  EXPECT_EQ(call(FileExists, plant_cstr(kText, "there.dat")), 0);
  EXPECT_EQ(fallback.count(), 1u);
  // Arguments count from 1: the first is the word for the handle, the second the path.
  EXPECT_EQ(guest_text(fallback.last().arg(2)), "there.dat");
  EXPECT_EQ(call(FileExistsPlain, plant_cstr(kText, "there.dat")), 1);
  EXPECT_EQ(fallback.count(), 1u);
}

TEST_F(Files, SizeSeekReadAndWrite) {
  write_file("empty.dat", "");
  write_file("data.dat", "0123456789");

  const uint32_t empty = open("empty.dat");
  // A value other than 0 beforehand, so that the 0 read below must have been written by the call.
  plant32(kOtherWord, 99);
  EXPECT_EQ(call(FileSize, empty, kOtherWord), 1);
  EXPECT_EQ(ctx.read32(kOtherWord), 0u);
  // An unknown handle: the size word gets 0xFFFFFFFF.
  EXPECT_EQ(call(FileSize, 0x7777u, kOtherWord), 0);
  EXPECT_EQ(ctx.read32(kOtherWord), 0xFFFFFFFFu);

  const uint32_t data = open("data.dat");
  EXPECT_NE(call(FileRead, data, kBuffer, 6u), 0);
  EXPECT_EQ(guest_bytes(kBuffer, 6), "012345");
  // The result is the new position: six bytes were read, and 6 - 4 = 2. The next read of three
  // ends at 5, and 5 + 2 = 7 further down.
  EXPECT_EQ(call(FileSeek, data, -4), 2);  // relative to the current position
  EXPECT_NE(call(FileRead, data, kBuffer, 3u), 0);
  EXPECT_EQ(guest_bytes(kBuffer, 3), "234");
  EXPECT_EQ(call(FileSeek, data, 2), 7);
  // A read across the end delivers what there is and still counts as success.
  plant_cstr(kBuffer, "#####");
  EXPECT_NE(call(FileRead, data, kBuffer, 5u), 0);
  // Only three bytes are left from position 7, so the last two marks planted in the buffer stay.
  EXPECT_EQ(guest_bytes(kBuffer, 5), "789##");
}

// Joins files by name through ConcatenateFiles and checks what is left behind. The three paths
// need a text buffer each, because all of them must be readable during the one call.
class Concatenate : public Files {
 protected:
  int32_t join(const char* out, const char* first, const char* second) {
    return call(ConcatenateFiles, plant_cstr(kText, out), plant_cstr(kOtherText, first),
                plant_cstr(kThirdText, second));
  }
  // Every way out closes what the call opened and frees its block.
  void expect_nothing_left() {
    EXPECT_TRUE(open_handles().empty());
    EXPECT_EQ(blocks_in_use(), 0);
  }
};

TEST_F(Concatenate, JoinsTwoFilesIntoAThird) {
  plant_cstr(kConcatBlockName, "concat");
  struct Case {
    std::string first, second;
  } cases[] = {{"0123456789", ""}, {"", "abc"}, {"head-", "tail"}, {"", ""}};
  for (const Case& c : cases) {
    write_file("a.bin", c.first);
    write_file("b.bin", c.second);
    recomp::guest_fill(ctx, 0, 0xEE, 64);  // the contents pass through the block, not elsewhere
    EXPECT_EQ(join("out.bin", "a.bin", "b.bin"), 1);
    EXPECT_EQ(read_file("out.bin"), c.first + c.second);
    // A copy through a null block address would land in these lowest guest bytes and change the
    // pattern.
    for (uint32_t at = 0; at < 64; ++at) ASSERT_EQ(ctx.read8(at), 0xEE) << at;
    expect_nothing_left();
  }
  // An output that cannot be made gives the block back.
  write_file("a.bin", "abc");
  EXPECT_EQ(join("no such folder/out.bin", "a.bin", "b.bin"), 0);
  expect_nothing_left();
}

// Unlike OpenFileReadWrite, which keeps what it does not overwrite, the join must cut the old
// output: 31 bytes become 5.
TEST_F(Concatenate, ALongerOldOutputKeepsNoTail) {
  write_file("a.bin", "abc");
  write_file("b.bin", "de");
  write_file("out.bin", "this old picture list is longer");
  EXPECT_EQ(join("out.bin", "a.bin", "b.bin"), 1);
  EXPECT_EQ(read_file("out.bin"), "abcde");
}

// Both inputs have to be open before the output is touched, or its old contents would be lost.
// With the second input missing, the first is already open and must be closed again.
TEST_F(Concatenate, AMissingInputLeavesTheOutputAlone) {
  write_file("a.bin", "abc");
  write_file("out.bin", "old");
  EXPECT_EQ(join("out.bin", "a.bin", "missing.bin"), 0);
  expect_nothing_left();
  EXPECT_EQ(join("out.bin", "missing.bin", "a.bin"), 0);
  expect_nothing_left();
  EXPECT_EQ(read_file("out.bin"), "old");
}

TEST_F(Concatenate, AFailedStepFreesTheBlockAndClosesTheFiles) {
  write_file("a.bin", "abc");
  write_file("b.bin", "de");
  write_file("out.bin", "old");
  int reads = 0;
  struct Case {
    const char* what;
    int failing_read;  // 1 or 2, or 0 for none
    bool block_fails, write_fails;
  } cases[] = {
      {"first read", 1, false, false},
      {"second read", 2, false, false},
      {"no block", 0, true, false},
      {"write", 0, false, true},
  };
  for (const Case& c : cases) {
    // The count starts afresh for each case, since failing_read is the number of the read within
    // one join.
    reads = 0;
    stand_in(FileRead, [&](recomp::GuestContext& g, uint32_t h, uint32_t b, uint32_t n) {
      // The count is raised before the comparison, so the first read is 1 and a failing_read of 0
      // matches none.
      return ++reads == c.failing_read ? 0 : FileRead.call_original(g, h, b, n);
    });
    stand_in(AllocMemBlock, [&](recomp::GuestContext& g, uint32_t out, uint32_t size, uint32_t name) {
      return c.block_fails ? 0 : AllocMemBlock.call_original(g, out, size, name);
    });
    stand_in(FileWrite, [&](recomp::GuestContext& g, uint32_t h, uint32_t b, uint32_t n) {
      return c.write_fails ? 0 : FileWrite.call_original(g, h, b, n);
    });
    EXPECT_EQ(join("out.bin", "a.bin", "b.bin"), 0) << c.what;
    expect_nothing_left();
  }
}

// The block must hold both files, so its size is the sum of two 32-bit sizes. 0xFFFFFFF0 + 0x20
// would wrap to 0x10, a block of 16 bytes for far more data. An unknown size of 0xFFFFFFFF wraps
// as well: with 2 added it becomes 1.
TEST_F(Concatenate, SizesThatWouldWrapTheBlockAreRefused) {
  write_file("a.bin", "abc");
  write_file("b.bin", "de");
  struct Case {
    const char* what;
    uint32_t first, second;
    int32_t first_ok, second_ok;
  } cases[] = {
      {"sum past 32 bits", 0xFFFFFFF0u, 0x20u, 1, 1},
      {"unknown first size", 0xFFFFFFFFu, 2, 0, 1},
      {"unknown second size", 3, 0xFFFFFFFFu, 1, 0},
  };
  for (const Case& c : cases) {
    int asked = 0;
    stand_in(FileSize, [&](recomp::GuestContext& g, uint32_t, uint32_t out) {
      // The first question is taken to be about the first file, so the join has to ask for the
      // sizes in input order.
      const bool first = asked++ == 0;
      g.write32(out, first ? c.first : c.second);
      return first ? c.first_ok : c.second_ok;
    });
    auto& alloc = fake(AllocMemBlock.address).returns(0);
    EXPECT_EQ(join("out.bin", "a.bin", "b.bin"), 0) << c.what;
    // The refusal must come before the allocation; a result of 0 alone would not tell, as the fake
    // allocator fails too.
    EXPECT_EQ(alloc.count(), 0u) << c.what;
    expect_nothing_left();
  }
  // A sum of exactly 32 bits' largest still fits: the block is asked for.
  int asked = 0;
  stand_in(FileSize, [&](recomp::GuestContext& g, uint32_t, uint32_t out) {
    // 0xFFFFFFF0 + 0x0F = 0xFFFFFFFF, one below the wrap.
    g.write32(out, asked++ == 0 ? 0xFFFFFFF0u : 0x0Fu);
    return 1;
  });
  // The fake records the request and refuses it, so no block of that size is ever needed and the
  // join ends with 0.
  auto& alloc = fake(AllocMemBlock.address).returns(0);
  EXPECT_EQ(join("out.bin", "a.bin", "b.bin"), 0);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.last().arg(2), 0xFFFFFFFFu);
  expect_nothing_left();
}

TEST_F(Files, TheDataRootTextAndItsDriveLetter) {
  plant_cstr(kDataRootFormat, "%s");
  plant_cstr(kDataRootPath, "D:\\");
  EXPECT_EQ(call(MakeDataRootPath, kBuffer), 1);
  EXPECT_EQ(guest_text(kBuffer), "D:\\");
  // The upper bytes are filled beforehand to show that they survive; the letter D is 0x44.
  ctx.eax = 0x12345600u;
  EXPECT_EQ(call(GetDataDriveLetter), 'D');
  EXPECT_EQ(ctx.eax, 0x12345644u);  // only the low byte is set
}

// Replaces the two questions of the drive search, the type of a drive and whether a file exists,
// with tables that a test fills. Each question is recorded, so that the order of the search and
// its end can be checked as well as its result.
class DataDrive : public Files {
 protected:
  static constexpr uint32_t kDriveType = 0x0E000100u;
  DataDrive() {
    plant_bytes(kDriveRootTemplate, {'?', ':', '\\', 0});
    plant_cstr(kPathJoinFormat, "%s%s");
    // A root that no case here finds, so a failed search is recognised by its staying in place.
    plant_cstr(kDataRootPath, "Q:\\");
    install_function(kDriveType, [this](recomp::GuestContext& c) {
      recomp::detail::Shape<recomp::Stdcall, uint32_t(uint32_t)>::serve(c, [this](recomp::GuestContext&, uint32_t root) {
        const std::string text = guest_text(root);
        asked_drives += text.substr(0, 1);
        auto it = drive_types.find(text[0]);
        // Drives not in the table get type 1. The cases use 3 for a fixed drive and 5 for a CD
        // drive.
        return it == drive_types.end() ? 1u : it->second;  // DRIVE_NO_ROOT_DIR
      });
    });
    stand_in(FileExists, [this](recomp::GuestContext&, uint32_t path) {
      const std::string text = guest_text(path);
      tested_paths.push_back(text);
      return static_cast<int32_t>(present.count(text));
    });
  }
  // Kept out of the constructor so that a test can leave the slot alone and ask the emulation's
  // own GetDriveTypeA.
  void synthetic_drives() { plant32(kGetDriveTypeASlot, kDriveType); }

  std::map<char, uint32_t> drive_types;
  std::set<std::string> present;
  std::string asked_drives;
  std::vector<std::string> tested_paths;
};

TEST_F(DataDrive, TheFirstFixedDriveHoldingTheFileWins) {
  synthetic_drives();
  struct Case {
    const char* what;
    std::map<char, uint32_t> types;
    std::set<std::string> present;
    int32_t result;
    std::string root;  // DataRootPath afterwards
    // The paths tested for the file, in order. E: is missing from the CD case because a drive that
    // is not fixed is passed over before its files are looked at.
    std::vector<std::string> tested;
  } cases[] = {
      {"on C and D", {{'C', 3}, {'D', 3}}, {"C:\\GAME.ID", "D:\\GAME.ID"}, 1, "C:\\", {"C:\\GAME.ID"}},
      {"only on D", {{'C', 3}, {'D', 3}}, {"D:\\GAME.ID"}, 1, "D:\\", {"C:\\GAME.ID", "D:\\GAME.ID"}},
      {"on a CD drive only", {{'C', 3}, {'E', 5}}, {"E:\\GAME.ID"}, 0, "Q:\\", {"C:\\GAME.ID"}},
      {"nowhere", {{'A', 3}, {'Z', 3}}, {}, 0, "Q:\\", {"A:\\GAME.ID", "Z:\\GAME.ID"}},
  };
  for (const Case& c : cases) {
    drive_types = c.types;
    present = c.present;
    asked_drives.clear();
    tested_paths.clear();
    plant_cstr(kBuffer, "unchanged");
    // A successful case overwrites the root, so it is set again for each one.
    plant_cstr(kDataRootPath, "Q:\\");
    EXPECT_EQ(call(FindDataDrive, kBuffer, plant_cstr(kText, "GAME.ID")), c.result) << c.what;
    EXPECT_EQ(guest_text(kDataRootPath), c.root) << c.what;
    EXPECT_EQ(guest_text(kBuffer), c.result ? c.root : "unchanged") << c.what;
    EXPECT_EQ(tested_paths, c.tested) << c.what;
    // Drives are asked in alphabetical order, up to the one found.
    const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // For a find on D: the length is 'D' - 'A' + 1 = 4, so exactly ABCD was asked; a failed search
    // goes through all 26 letters.
    EXPECT_EQ(asked_drives, c.result ? all.substr(0, c.root[0] - 'A' + 1) : all) << c.what;
  }
}

TEST_F(DataDrive, AFileNameTooLongForThePathIsNotLookedFor) {
  synthetic_drives();
  drive_types = {{'C', 3}};
  // The path buffer holds 263 characters and the terminator.
  for (size_t length : {300u, 261u}) {
    const std::string name(length, 'x');
    // The file counts as present, so only the length can be the reason for the refusal.
    present = {"C:\\" + name};
    plant_cstr(kBuffer, "unchanged");
    EXPECT_EQ(call(FindDataDrive, kBuffer, plant_cstr(kText, name)), 0) << length;
    EXPECT_TRUE(tested_paths.empty()) << length;
    EXPECT_EQ(guest_text(kBuffer), "unchanged");
    EXPECT_EQ(guest_text(kDataRootPath), "Q:\\");
  }
  // The root takes three characters: 3 + 260 = 263 just fits, while 261 above makes 264 and is one
  // too many.
  const std::string name(260, 'x');
  present = {"C:\\" + name};
  EXPECT_EQ(call(FindDataDrive, kBuffer, plant_cstr(kText, name)), 1);
  EXPECT_EQ(tested_paths.size(), 1u);
}

TEST_F(DataDrive, FindsTheGameFolderThroughTheEmulation) {
  // The emulation's only fixed drive is C:, which holds the game folder.
  stand_in(FileExists, [](recomp::GuestContext& g, uint32_t path) { return FileExists.call_original(g, path); });
  // Neither the drive types nor the existence test is made up here, so the file has to be there on
  // disk.
  write_file("data.id", "");
  EXPECT_EQ(call(FindDataDrive, kBuffer, plant_cstr(kText, "DATA.ID")), 1);
  EXPECT_EQ(guest_text(kBuffer), "C:\\");
  EXPECT_EQ(guest_text(kDataRootPath), "C:\\");
  EXPECT_TRUE(open_handles().empty());
}

}  // namespace
}  // namespace game::exe::test
