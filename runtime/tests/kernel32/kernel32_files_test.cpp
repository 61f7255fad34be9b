// kernel32's file and folder functions, called through import slots as the
// game calls them, on a game folder built in a temporary folder.
#include <unistd.h>
#ifdef __linux__
#include <sys/mman.h>
#include <sys/resource.h>
#endif

#include <cerrno>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "guest_test.h"
#include "temp_folder.h"
#include "kernel32/game_file.h"
#include "host/heap.h"
#include "kernel32/kernel32.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// All bits set: what a failed open, seek, size or attribute query returns.
constexpr uint32_t kInvalid = 0xFFFFFFFFu;
constexpr uint32_t kRead = 0x80000000u, kWrite = 0x40000000u;
// CreateFile's creation dispositions. They start at 1, so the 0 in the tests below is no valid
// choice.
constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4, kTruncateExisting = 5;

// Guest addresses, not host pointers. They lie far enough apart that two paths, a data buffer, a
// count and a 320-byte find record can be in use at once.
constexpr uint32_t kPath = 0x10000, kPath2 = 0x11000;
constexpr uint32_t kBuffer = 0x20000, kCount = 0x30000, kFindData = 0x40000;

using testkit::TempFolder;

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line runs. Binary mode keeps them exactly as given.
void write_content(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}
// A file that can't be opened reads as "", the same as an empty one, so tests that care about the
// difference also ask whether it exists.
std::string file_content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Turns each type of an argument pack into uint32_t, so that k32 can build a signature with one
// dword for each argument.
template <class>
using U32 = uint32_t;

class Kernel32Files : public testkit::GuestTest {
 protected:
  // Every test starts with one folder and one ten-byte file whose digits equal their offsets,
  // which makes the result of a seek easy to read off.
  Kernel32Files() {
    fs::create_directories(game / "MAPS");
    write_content(game / "MAPS/A.DAT", "0123456789");
    host().game_folder = game.path();
  }

  // Calls kernel32's function `name` through its import slot; every
  // argument is a dword, and the call checks that the function removed
  // exactly that many.
  template <class... X>
  uint32_t k32(const std::string& name, X... x) {
    // The first call of a name resolves it and plants a slot; later calls in the same test find
    // the slot in the map and reuse it.
    auto [it, fresh] = slots_.try_emplace(name, 0);
    if (fresh) {
      GuestFn fn = kernel32_files_resolve(name);
      EXPECT_NE(fn, nullptr) << name;
      it->second = plant_import("kernel32.dll!" + name, fn);
    }
    // Negative arguments arrive as their two's complement dword: -3 becomes 0xFFFFFFFD.
    return call<Stdcall, uint32_t(U32<X>...)>(it->second, static_cast<uint32_t>(x)...);
  }

  // Shares reading and writing (3), asks for normal attributes (0x80) and passes null for the
  // security and template arguments. The path is planted at kPath, so whatever an earlier step
  // left there is gone after this call.
  uint32_t create(std::string_view path, uint32_t access, uint32_t disposition) {
    plant_cstr(kPath, path);
    return k32("CreateFileA", kPath, access, 3u, 0u, disposition, 0x80u, 0u);
  }
  // Returns the count the function stored, not its result, which has to be 1 even at the end of a
  // file or for an unknown handle. The 0xDEAD planted first would show up if no count were
  // written.
  uint32_t read(uint32_t handle, uint32_t count) {
    plant32(kCount, 0xDEAD);
    EXPECT_EQ(k32("ReadFile", handle, kBuffer, count, kCount, 0u), 1u);
    return ctx.read32(kCount);
  }
  std::string guest_text(uint32_t at) { return read_guest_cstr(ctx, at); }
  // Reads the host's field directly, so that looking at the error doesn't go through another
  // import call.
  uint32_t last_error() { return host().last_error; }

  TempFolder game;
  std::map<std::string, uint32_t> slots_;
};

TEST(Kernel32FilesResolve, KnowsItsNamesExactly) {
  const char* names[] = {"CreateFileA", "CreateFileW", "OpenFile", "ReadFile", "_lread", "_hread", "WriteFile",
                         "SetFilePointer", "_llseek", "GetFileSize", "GetFileInformationByHandle", "GetFileType",
                         "FlushFileBuffers", "SetEndOfFile", "CloseHandle", "_lclose", "GetFileAttributesA",
                         "SetFileAttributesA", "DeleteFileA", "CreateDirectoryA", "RemoveDirectoryA", "MoveFileA",
                         "CopyFileA", "FindFirstFileA", "FindNextFileA", "FindClose", "GetCurrentDirectoryA",
                         "SetCurrentDirectoryA", "GetFullPathNameA", "GetDiskFreeSpaceA", "GetDriveTypeA",
                         "GetVolumeInformationA", "GetLogicalDrives", "GetStdHandle", "SetStdHandle",
                         "SetHandleCount", "GetLastError", "SetLastError"};
  // Names must match to the letter: "createfilea" differs only in case, and "CreateFile" lacks the
  // suffix that tells the byte and wide versions apart.
  for (const char* name : names) EXPECT_NE(kernel32_files_resolve(name), nullptr) << name;
  for (const char* name : {"createfilea", "CreateFile", "FindFirstFileW", "GetTickCount", ""})
    EXPECT_EQ(kernel32_files_resolve(name), nullptr) << name;
}

TEST_F(Kernel32Files, CreateWriteSeekReadSizeClose) {
  fs::create_directory(game / "save");
  // SAVE finds the existing folder "save", while the new file keeps the case given here. Handles
  // start at 0x104 and go up by 4, so the second open below gets 0x108.
  const uint32_t h = create("C:\\GAME\\SAVE\\Game.sav", kRead | kWrite, kCreateAlways);
  EXPECT_EQ(h, 0x104u);
  EXPECT_TRUE(fs::exists(game / "save/Game.sav"));  // the folder's case, the new name's case

  plant_cstr(kBuffer, "hello game");
  plant32(kCount, 0);
  EXPECT_EQ(k32("WriteFile", h, kBuffer, 10u, kCount, 0u), 1u);
  EXPECT_EQ(ctx.read32(kCount), 10u);
  EXPECT_EQ(k32("FlushFileBuffers", h), 1u);

  EXPECT_EQ(k32("SetFilePointer", h, 6u, 0u, 0u), 6u);
  EXPECT_EQ(read(h, 100), 4u);  // what remains
  // The dword is little-endian: its lowest byte 0x67 is "g", then 0x61 "a", 0x6D "m" and 0x65 "e".
  // The seek to 6 skipped "hello " and left 4 of the 10 bytes.
  EXPECT_EQ(ctx.read32(kBuffer), 0x656D6167u);  // "game"
  EXPECT_EQ(read(h, 100), 0u);  // at the end: nothing, and still success

  plant32(kCount, 0xDEAD);
  EXPECT_EQ(k32("GetFileSize", h, kCount), 10u);
  EXPECT_EQ(ctx.read32(kCount), 0u);
  EXPECT_EQ(k32("GetFileType", h), 1u);

  EXPECT_EQ(k32("_llseek", h, 0u, 0u), 0u);
  EXPECT_EQ(k32("_lread", h, kBuffer, 5u), 5u);
  // _lread took "hello" at offsets 0 to 4, so the next byte, read through the same position, is
  // the space at offset 5.
  EXPECT_EQ(k32("_hread", h, kBuffer, 1u), 1u);
  EXPECT_EQ(ctx.read8(kBuffer), ' ');

  EXPECT_EQ(k32("CloseHandle", h), 1u);
  // Type 1 is a disk file and 2 a character device. A closed handle is no longer in the table and
  // gets the same answer as the standard handles.
  EXPECT_EQ(k32("GetFileType", h), 2u);
  EXPECT_EQ(file_content(game / "save/Game.sav"), "hello game");

  // Handles are never reused.
  const uint32_t again = create("save\\game.sav", kRead, kOpenExisting);
  EXPECT_EQ(again, 0x108u);
  EXPECT_EQ(k32("_lclose", again), 0u);
}

TEST_F(Kernel32Files, CreationDispositions) {
  struct Case {
    bool exists;
    uint32_t access, disposition;
    bool opens;
    const char* content;  // afterwards
  };
  // A null content means that no file may exist afterwards. Truncating needs write access: with
  // kRead alone the open fails and "old" survives, while kCreateAlways empties the file even for a
  // reader.
  const Case cases[] = {
      {true, kRead | kWrite, kCreateNew, true, "old"},  // opened as it is
      {false, kRead | kWrite, kCreateNew, true, ""},
      {true, kRead, kOpenAlways, true, "old"},
      {false, kRead, kOpenAlways, true, ""},
      {true, kRead, kCreateAlways, true, ""},
      {true, kRead, kOpenExisting, true, "old"},
      {false, kRead, kOpenExisting, false, nullptr},
      {false, kRead, 0, false, nullptr},
      {true, kRead | kWrite, kTruncateExisting, true, ""},
      {true, kRead, kTruncateExisting, false, "old"},
      {false, kRead | kWrite, kTruncateExisting, false, nullptr},
  };
  for (const Case& c : cases) {
    fs::remove(game / "F.TXT");
    if (c.exists) write_content(game / "F.TXT", "old");
    // Reset for each row, because a successful open is expected to leave 0 here and an error from
    // the row before would hide that.
    host().last_error = 0;
    const uint32_t h = create("C:\\GAME\\F.TXT", c.access, c.disposition);
    EXPECT_EQ(h != kInvalid, c.opens) << c.disposition << " " << c.exists;
    // Error 2, file not found, stands for every refusal in the table, also for the truncation
    // refused for lack of write access.
    EXPECT_EQ(last_error(), c.opens ? 0u : 2u);
    // Only a file that had to be there and isn't counts as missing.
    EXPECT_EQ(host().files_not_found.size(), !c.opens && !c.exists && c.disposition != kCreateNew ? 1u : 0u)
        << c.disposition << " " << c.exists;
    host().files_not_found.clear();
    if (c.content) {
      EXPECT_EQ(file_content(game / "F.TXT"), c.content) << c.disposition;
    }
    else EXPECT_FALSE(fs::exists(game / "F.TXT")) << c.disposition;
    // Runs for failed rows too, with kInvalid as the handle; the result isn't checked. Closing the
    // opened ones keeps the next row's remove from meeting a file still in use.
    k32("CloseHandle", h);
  }
  // A folder is no file.
  EXPECT_EQ(create("MAPS", kRead, kOpenExisting), kInvalid);
  EXPECT_EQ(last_error(), 2u);
}

// A write the host refuses fails, with what was written, so that a file cut
// short isn't taken for a whole one; the last error stays.
TEST_F(Kernel32Files, ReadOnlyHandlesRefuseWrites) {
  const uint32_t h = create("maps\\a.dat", kRead, kOpenExisting);
  plant_cstr(kBuffer, "XY");
  // A value no step here produces, so that finding it again shows the refused write didn't touch
  // the error.
  host().last_error = 7;
  EXPECT_EQ(k32("WriteFile", h, kBuffer, 2u, kCount, 0u), 0u);
  EXPECT_EQ(ctx.read32(kCount), 0u);
  EXPECT_EQ(last_error(), 7u);
  EXPECT_FALSE(file_tables(host()).refusal.empty());
  EXPECT_EQ(file_content(game / "MAPS/A.DAT"), "0123456789");
}

#ifdef __linux__
// A disk that takes only part of a write: the longest file this process may
// write stands for it.
TEST_F(Kernel32Files, AWriteCutShortSaysHowMuchWentIn) {
  const uint32_t h = create("full.dat", kWrite, kCreateAlways);
  ASSERT_NE(h, kInvalid);
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it leaves
  // the write to fail with EFBIG, the error this test wants to see.
  const auto was = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // again without special rights.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept in a variable so that the limit and the signal handling are back in place
  // before any check can fail and print.
  const uint32_t result = k32("WriteFile", h, kBuffer, 300u, kCount, 0u);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, was);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(ctx.read32(kCount), 100u);
  // Of 300 bytes 100 fit, and the host reports that as a short write without an error. The reason
  // only appears when the remaining 200 are tried at the limit.
  EXPECT_EQ(file_tables(host()).refusal, std::error_code(EFBIG, std::generic_category()).message());
  k32("CloseHandle", h);
  EXPECT_EQ(fs::file_size(game / "full.dat"), 100u);
}
#endif

// The system's words for a refused open or move are kept for the game's
// messages; a call that goes through leaves them.
TEST_F(Kernel32Files, RefusedOpensAndMovesKeepTheSystemsReason) {
  const std::string missing = std::error_code(ENOENT, std::generic_category()).message();
  // kOpenAlways creates a missing file but not a missing folder, so the host answers ENOENT.
  EXPECT_EQ(create("nowhere\\new.dat", kRead | kWrite, kOpenAlways), kInvalid);
  EXPECT_EQ(file_tables(host()).refusal, missing);
  // Planted so that the successful open below can be seen to leave the text alone instead of
  // clearing it.
  file_tables(host()).refusal = "earlier";
  EXPECT_NE(create("maps\\a.dat", kRead, kOpenExisting), kInvalid);
  EXPECT_EQ(file_tables(host()).refusal, "earlier");
  plant_cstr(kPath, "maps\\none.dat");
  plant_cstr(kPath2, "maps\\b.dat");
  EXPECT_EQ(k32("MoveFileA", kPath, kPath2), 0u);
  EXPECT_EQ(file_tables(host()).refusal, missing);
}

TEST_F(Kernel32Files, CreateFileWReadsUtf16) {
  plant_wstr(kPath, {'m', 'a', 'p', 's', '/', 'A', '.', 'd', 'a', 't'});
  const uint32_t h = k32("CreateFileW", kPath, kRead, 0u, 0u, kOpenExisting, 0u, 0u);
  ASSERT_NE(h, kInvalid);
  EXPECT_EQ(read(h, 3), 3u);
  // The read stores three bytes and no terminating zero, so only those three may be compared.
  EXPECT_EQ(guest_text(kBuffer).substr(0, 3), "012");
}

TEST_F(Kernel32Files, OpenFileExistLeavesNothingOpen) {
  plant_cstr(kPath, "C:\\GAME\\MAPS\\A.DAT");
  // 0x4000 is OF_EXIST: the call only tells whether the file can be opened. It returns 1, which is
  // no handle, and the table has to be empty afterwards.
  EXPECT_EQ(k32("OpenFile", kPath, kBuffer, 0x4000u), 1u);
  EXPECT_TRUE(file_tables(host()).open.empty());

  plant_cstr(kPath, "C:\\GAME\\MAPS\\NONE.DAT");
  EXPECT_EQ(k32("OpenFile", kPath, kBuffer, 0x4000u), kInvalid);
  EXPECT_EQ(last_error(), 2u);

  // Without OF_EXIST: a handle, opened for reading whatever the style asks.
  plant_cstr(kPath, "maps\\a.dat");
  // 0x1001 is OF_CREATE with OF_WRITE. Neither changes anything: an existing file opens, and the
  // missing one below is not created.
  const uint32_t h = k32("OpenFile", kPath, kBuffer, 0x1001u);
  EXPECT_EQ(k32("GetFileType", h), 1u);
  plant_cstr(kPath, "maps\\new.dat");
  EXPECT_EQ(k32("OpenFile", kPath, kBuffer, 0x1000u /* OF_CREATE */), kInvalid);
}

TEST_F(Kernel32Files, UnknownHandles) {
  const uint32_t h = 0x777;
  EXPECT_EQ(read(h, 10), 0u);
  EXPECT_EQ(k32("_lread", h, kBuffer, 10u), 0u);
  EXPECT_EQ(k32("GetFileSize", h, 0u), kInvalid);
  EXPECT_EQ(k32("SetFilePointer", h, 0u, 0u, 0u), kInvalid);
  EXPECT_EQ(k32("_llseek", h, 0u, 0u), kInvalid);
  // The record is 52 bytes long. Filling it with 0xAA first shows that the call writes all 13
  // dwords: an attribute of 32, then zeros, even though the handle is unknown.
  guest_fill(ctx, kBuffer, 0xAA, 52);
  EXPECT_EQ(k32("GetFileInformationByHandle", h, kBuffer), 1u);
  EXPECT_EQ(ctx.read32(kBuffer), 32u);
  for (uint32_t off = 4; off < 52; off += 4) EXPECT_EQ(ctx.read32(kBuffer + off), 0u) << off;
  EXPECT_EQ(k32("SetEndOfFile", h), 1u);
  // Closing an unknown handle reports success in both forms, which is 1 for CloseHandle and 0 for
  // _lclose.
  EXPECT_EQ(k32("CloseHandle", h), 1u);
  EXPECT_EQ(k32("_lclose", h), 0u);
  EXPECT_EQ(last_error(), 0u);
}

TEST_F(Kernel32Files, SeekingAndLengths) {
  const uint32_t h = create("maps\\a.dat", kRead | kWrite, kOpenExisting);
  // The last argument is the origin: 0 the start, 1 the current position, 2 the end. In the
  // ten-byte file the steps are 4, then 4 + 2 = 6, then 10 - 3 = 7; going back 8 from there would
  // give -1 and is refused.
  EXPECT_EQ(k32("SetFilePointer", h, 4u, 0u, 0u), 4u);
  EXPECT_EQ(k32("SetFilePointer", h, 2u, 0u, 1u), 6u);
  EXPECT_EQ(k32("SetFilePointer", h, static_cast<uint32_t>(-3), 0u, 2u), 7u);
  EXPECT_EQ(k32("SetFilePointer", h, static_cast<uint32_t>(-8), 0u, 1u), kInvalid);  // before the start
  EXPECT_EQ(k32("SetFilePointer", h, 0u, 0u, 1u), 7u);                               // stayed
  EXPECT_EQ(k32("SetFilePointer", h, static_cast<uint32_t>(-1), 0u, 0u), kInvalid);
  EXPECT_EQ(last_error(), 0u);

  EXPECT_EQ(k32("SetFilePointer", h, 3u, 0u, 0u), 3u);
  // The file ends where the position is, so it is cut to 3 bytes here. With the position at 5 the
  // same call grows it, and the two new bytes are zeros.
  EXPECT_EQ(k32("SetEndOfFile", h), 1u);
  EXPECT_EQ(k32("GetFileSize", h, 0u), 3u);
  EXPECT_EQ(k32("SetFilePointer", h, 5u, 0u, 0u), 5u);
  EXPECT_EQ(k32("SetEndOfFile", h), 1u);
  EXPECT_EQ(file_content(game / "MAPS/A.DAT"), std::string("012\0\0", 5));

  guest_fill(ctx, kBuffer, 0xAA, 52);
  EXPECT_EQ(k32("GetFileInformationByHandle", h, kBuffer), 1u);
  EXPECT_EQ(ctx.read32(kBuffer + 0), 32u);
  // The size is stored high dword first, at offset 32, with the low dword at 36.
  EXPECT_EQ(ctx.read32(kBuffer + 32), 0u);
  EXPECT_EQ(ctx.read32(kBuffer + 36), 5u);
}

TEST_F(Kernel32Files, LargeFilesGiveTheLowDword) {
  write_content(game / "BIG.DAT", "");
  // 0x100000010 is 4 GiB and 16 bytes: the high dword is 1 and the low one 0x10, as the record
  // below gives them at offsets 32 and 36.
  fs::resize_file(game / "BIG.DAT", 0x100000010ull);  // sparse
  const uint32_t h = create("big.dat", kRead, kOpenExisting);
  plant32(kCount, 0xDEAD);
  EXPECT_EQ(k32("GetFileSize", h, kCount), 0x10u);
  EXPECT_EQ(ctx.read32(kCount), 0u);
  EXPECT_EQ(k32("GetFileInformationByHandle", h, kBuffer), 1u);
  EXPECT_EQ(ctx.read32(kBuffer + 32), 1u);
  EXPECT_EQ(ctx.read32(kBuffer + 36), 0x10u);
}

TEST_F(Kernel32Files, InMemoryFilesAreServedLikeHostFiles) {
  // Nothing is written to disk under this name; the bytes live in the open-file table and are
  // served through the same functions as a host file.
  const uint32_t h = register_file_handle(ctx, game / "TEXT.TXT", {'a', 'b', 'c'});
  EXPECT_EQ(k32("GetFileType", h), 1u);
  EXPECT_EQ(k32("GetFileSize", h, 0u), 3u);
  EXPECT_EQ(read(h, 10), 3u);
  EXPECT_EQ(guest_text(kBuffer), "abc");
  EXPECT_EQ(k32("SetFilePointer", h, 5u, 0u, 0u), 5u);
  plant_cstr(kBuffer, "Z");
  // The count pointer is null, which the call accepts. Writing at 5 in a 3-byte file fills offsets
  // 3 and 4 with zeros and makes it 6 bytes long.
  EXPECT_EQ(k32("WriteFile", h, kBuffer, 1u, 0u, 0u), 1u);
  EXPECT_EQ(file_tables(host()).open.at(h).file.bytes(), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 'Z'}));
  EXPECT_EQ(k32("SetFilePointer", h, static_cast<uint32_t>(-7), 0u, 2u), kInvalid);
  EXPECT_EQ(k32("SetFilePointer", h, static_cast<uint32_t>(-1), 0u, 0u), kInvalid);
  // Still 6, where the write ended: neither of the two refused seeks moved the position. The first
  // would have gone to 6 - 7 = -1.
  EXPECT_EQ(k32("SetFilePointer", h, 0u, 0u, 1u), 6u);
  EXPECT_EQ(k32("CloseHandle", h), 1u);
  EXPECT_TRUE(file_tables(host()).open.empty());
}

TEST_F(Kernel32Files, ReadsStopAtTheTopOfGuestMemory) {
  const uint32_t h = register_file_handle(ctx, "x", std::vector<uint8_t>(0x3000, 0x5A));
  // From 0xFFFFF000 only 0x1000 bytes remain below 2^32, so the request for 0x3000 is cut to that,
  // though the file has enough to fill it.
  EXPECT_EQ(k32("_lread", h, 0xFFFFF000u, 0x3000u), 0x1000u);
  EXPECT_EQ(ctx.read8(0xFFFFFFFFu), 0x5A);
  EXPECT_EQ(ctx.read8(0), 0);  // nothing wrapped round either
}

TEST_F(Kernel32Files, WritesWrapAtTheTopOfGuestMemory) {
  const uint32_t h = create("wrap.dat", kWrite, kCreateAlways);
  // The four bytes lie across the top: "AB" at 0xFFFFFFFE and 0xFFFFFFFF, "CD" at 0 and 1. Unlike
  // a read, which stops there, a write goes on at address 0.
  ctx.write16(0xFFFFFFFEu, 0x4241);  // "AB"
  ctx.write16(0, 0x4443);            // "CD"
  EXPECT_EQ(k32("WriteFile", h, 0xFFFFFFFEu, 4u, kCount, 0u), 1u);
  EXPECT_EQ(ctx.read32(kCount), 4u);
  EXPECT_EQ(k32("CloseHandle", h), 1u);
  EXPECT_EQ(file_content(game / "wrap.dat"), "ABCD");
}

#ifdef __linux__
// A read commits the whole buffer first, as the game's own memory is only
// reserved on some hosts: even a read that finds nothing leaves the pages
// usable.
TEST_F(Kernel32Files, ReadsCommitTheirWholeBuffer) {
  if (sysconf(_SC_PAGESIZE) != 0x1000) GTEST_SKIP() << "needs 4 KiB host pages";
  // Tells whether the host page behind a guest address is in memory. mincore only takes
  // page-aligned addresses, so the host address is rounded down to 4 KiB; bit 0 of its answer is
  // the one that counts.
  auto resident = [&](uint32_t address) {
    auto at = reinterpret_cast<uintptr_t>(ctx.memory + address) & ~uintptr_t{0xFFF};
    unsigned char in_core = 0;
    EXPECT_EQ(mincore(reinterpret_cast<void*>(at), 1, &in_core), 0);
    return (in_core & 1) != 0;
  };
  // Starts in the middle of a page nothing else in this test touches. 0x61000800 + 0x1900 ends at
  // 0x61002100, so the buffer covers parts of three pages.
  constexpr uint32_t kFresh = 0x61000800;
  const uint32_t h = create("maps\\a.dat", kRead, kOpenExisting);
  EXPECT_EQ(k32("SetFilePointer", h, 0u, 0u, 2u), 10u);  // at the end: nothing to read
  plant32(kCount, 0xDEAD);
  EXPECT_EQ(k32("ReadFile", h, kFresh, 0x1900u, kCount, 0u), 1u);
  EXPECT_EQ(ctx.read32(kCount), 0u);
  EXPECT_TRUE(resident(0x61000000));
  EXPECT_TRUE(resident(0x61002000));  // the buffer's last byte is 0x610020FF
  // The page after the buffer stays untouched, which also shows that the two checks above don't
  // pass for just any address.
  EXPECT_FALSE(resident(0x61003000));
}
#endif

TEST_F(Kernel32Files, WritesToOtherHandlesPrint) {
  // The standard handles are their own request numbers: asking for -11, standard output, gives -11
  // back, a value that is not in the table of open files.
  const uint32_t out = k32("GetStdHandle", static_cast<uint32_t>(-11));
  EXPECT_EQ(out, static_cast<uint32_t>(-11));
  EXPECT_EQ(k32("GetFileType", out), 2u);
  // Eight bytes: "score " is six, then 0xFF and the line feed. The broken byte prints as the
  // three-byte replacement mark, yet the count stays at the 8 bytes the game passed.
  plant_cstr(kBuffer, "score \xFF\n");
  testkit::CapturedOutput printed;
  EXPECT_EQ(k32("WriteFile", out, kBuffer, 8u, kCount, 0u), 1u);
  EXPECT_EQ(printed.text(), "score \xEF\xBF\xBD\n");
  EXPECT_EQ(ctx.read32(kCount), 8u);
}

TEST_F(Kernel32Files, TracedOpensSayWhereTheyLead) {
  // Opens print where they lead only while imports are traced.
  ctx.trace_imports = 1;
  testkit::CapturedOutput printed;
  create("maps\\a.dat", kRead, kOpenExisting);
  create("maps\\b.dat", kRead, kOpenExisting);
  std::string opens;  // the import trace prints its own lines too
  std::istringstream lines(printed.text());
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("  opening")) opens += line + "\n";
  // The last word says whether the open worked. For the missing file the folder takes its real
  // case, MAPS, while the name stays as the game wrote it.
  EXPECT_EQ(opens, "  opening maps\\a.dat as " + game / "MAPS/A.DAT" + " true\n" +
                                "  opening maps\\b.dat as " + game / "MAPS/b.dat" + " false\n");
}

TEST_F(Kernel32Files, PathsNeverLeaveTheGameFolder) {
  TempFolder outside;
  write_content(outside / "secret.txt", "secret");
  std::error_code no_links;
  // The error_code form doesn't throw where links aren't allowed. The checks that need no link run
  // first, and the rest is skipped further down.
  fs::create_directory_symlink(outside.path(), game / "link", no_links);

  EXPECT_NE(create("..\\..\\escape.txt", kRead | kWrite, kCreateAlways), kInvalid);
  EXPECT_TRUE(fs::exists(game / "escape.txt"));
  // An absolute host path is just a path below the game folder.
  create(outside / "made.txt", kRead | kWrite, kCreateAlways);
  EXPECT_FALSE(fs::exists(outside / "made.txt"));
  // Without this folder the open below would fail for lack of a parent, and nothing would show
  // where the path leads.
  fs::create_directory(game / "etc");
  EXPECT_NE(create("/etc/passwd", kRead | kWrite, kOpenAlways), kInvalid);
  EXPECT_TRUE(fs::exists(game / "etc/passwd"));

  if (no_links) GTEST_SKIP() << "this system can't make symbolic links here: " << no_links.message();
  EXPECT_EQ(create("LINK\\secret.txt", kRead | kWrite, kCreateAlways), kInvalid);
  EXPECT_EQ(last_error(), 2u);
  EXPECT_EQ(create("link\\new.txt", kRead | kWrite, kCreateAlways), kInvalid);
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
  // The path stays planted at kPath, so the delete, the attribute query and the copy all use it.
  plant_cstr(kPath, "link\\secret.txt");
  EXPECT_EQ(k32("DeleteFileA", kPath), 0u);
  EXPECT_EQ(k32("GetFileAttributesA", kPath), kInvalid);
  plant_cstr(kPath2, "stolen.txt");
  EXPECT_EQ(k32("CopyFileA", kPath, kPath2, 0u), 0u);
  plant_cstr(kPath, "link\\*");
  EXPECT_EQ(k32("FindFirstFileA", kPath, kFindData), kInvalid);
  // kCreateAlways would have emptied the file, and the delete would have removed it, so its
  // content shows that no call got through the link.
  EXPECT_EQ(file_content(outside / "secret.txt"), "secret");
}

TEST_F(Kernel32Files, FilesAndFolders) {
  const auto attributes = [&](const char* path) {
    plant_cstr(kPath, path);
    return k32("GetFileAttributesA", kPath);
  };
  // 16 marks a folder and 32 an ordinary file.
  EXPECT_EQ(attributes("C:\\GAME\\maps"), 16u);
  EXPECT_EQ(attributes("maps\\A.dat"), 32u);
  EXPECT_EQ(attributes("C:\\GAME"), 16u);
  EXPECT_EQ(attributes("maps\\none"), kInvalid);
  EXPECT_EQ(last_error(), 2u);

  host().last_error = 1234;  // failures below leave it alone
  plant_cstr(kPath, "Saves");
  EXPECT_EQ(k32("CreateDirectoryA", kPath, 0u), 1u);
  EXPECT_EQ(k32("CreateDirectoryA", kPath, 0u), 0u);  // exists
  EXPECT_TRUE(fs::is_directory(game / "Saves"));
  plant_cstr(kPath, "a\\b");
  EXPECT_EQ(k32("CreateDirectoryA", kPath, 0u), 0u);  // no parent

  plant_cstr(kPath, "maps\\a.dat");
  plant_cstr(kPath2, "saves\\copy.dat");
  EXPECT_EQ(k32("CopyFileA", kPath, kPath2, 0u), 1u);
  EXPECT_EQ(file_content(game / "Saves/copy.dat"), "0123456789");
  write_content(game / "Saves/copy.dat", "mine");
  // The last argument asks the copy to fail if the target exists. The file was changed to "mine"
  // first, as a copy over equal content couldn't be seen.
  EXPECT_EQ(k32("CopyFileA", kPath, kPath2, 1u), 0u);  // fail if it exists: the file is kept
  EXPECT_EQ(file_content(game / "Saves/copy.dat"), "mine");
  EXPECT_EQ(k32("CopyFileA", kPath, kPath2, 0u), 1u);
  EXPECT_EQ(file_content(game / "Saves/copy.dat"), "0123456789");

  plant_cstr(kPath, "saves\\copy.dat");
  plant_cstr(kPath2, "saves\\moved.dat");
  write_content(game / "Saves/moved.dat", "old");
  EXPECT_EQ(k32("MoveFileA", kPath, kPath2), 1u);  // replaces the old one
  EXPECT_EQ(file_content(game / "Saves/moved.dat"), "0123456789");
  // The first move took the source away, so the same call again finds nothing to move.
  EXPECT_EQ(k32("MoveFileA", kPath, kPath2), 0u);

  plant_cstr(kPath, "saves");
  // The order matters from here: the folder can only be removed once moved.dat, the last file in
  // it, has been deleted.
  EXPECT_EQ(k32("RemoveDirectoryA", kPath), 0u);  // not empty
  EXPECT_EQ(k32("DeleteFileA", kPath), 0u);       // a folder
  plant_cstr(kPath2, "SAVES\\MOVED.DAT");
  EXPECT_EQ(k32("DeleteFileA", kPath2), 1u);
  EXPECT_EQ(k32("DeleteFileA", kPath2), 0u);
  EXPECT_EQ(k32("RemoveDirectoryA", kPath), 1u);
  EXPECT_FALSE(fs::exists(game / "Saves"));

  // kPath still names the folder removed just above: setting attributes reports success without
  // needing the file to exist.
  EXPECT_EQ(k32("SetFileAttributesA", kPath, 1u), 1u);
  EXPECT_EQ(last_error(), 1234u);
}

TEST_F(Kernel32Files, FolderListings) {
  fs::create_directories(game / "LIST/sub");
  write_content(game / "LIST/a.dat", "aa");
  write_content(game / "LIST/B.DAT", "bbbb");
  write_content(game / "LIST/NOEXT", "");
  fs::create_directory(game / "EMPTY");

  // The name starts at offset 44 of the find record, after the attributes, three 8-byte times, the
  // size in two dwords and two reserved dwords.
  const auto name = [&] { return guest_text(kFindData + 44); };
  guest_fill(ctx, kFindData, 0xAA, 320);
  plant_cstr(kPath, "C:\\GAME\\list\\*.*");
  const uint32_t h = k32("FindFirstFileA", kPath, kFindData);
  EXPECT_EQ(h, 0x104u);
  EXPECT_EQ(name(), "B.DAT");  // byte order: upper case first
  EXPECT_EQ(ctx.read32(kFindData + 0), 32u);
  EXPECT_EQ(ctx.read32(kFindData + 32), 4u);
  for (uint32_t off = 4; off < 32; ++off) EXPECT_EQ(ctx.read8(kFindData + off), 0) << off;
  for (uint32_t off = 36; off < 44; ++off) EXPECT_EQ(ctx.read8(kFindData + off), 0) << off;
  // "B.DAT" and its terminating zero take 6 bytes. Everything from offset 50 to the end of the
  // 320-byte record must be cleared, or the 0xAA filled in before would show.
  for (uint32_t off = 44 + 6; off < 320; ++off) EXPECT_EQ(ctx.read8(kFindData + off), 0) << off;

  EXPECT_EQ(k32("CloseHandle", h), 1u);  // not a file: the listing stays
  EXPECT_EQ(k32("FindNextFileA", h, kFindData), 1u);
  EXPECT_EQ(name(), "NOEXT");  // "*.*" matches names without a dot
  EXPECT_EQ(k32("FindNextFileA", h, kFindData), 1u);
  EXPECT_EQ(name(), "a.dat");
  EXPECT_EQ(ctx.read32(kFindData + 32), 2u);
  EXPECT_EQ(k32("FindNextFileA", h, kFindData), 1u);
  EXPECT_EQ(name(), "sub");
  EXPECT_EQ(ctx.read32(kFindData), 16u);
  EXPECT_EQ(ctx.read32(kFindData + 32), 0u);  // a folder has no length
  // Asking again past the end keeps giving error 18, no more files; the listing neither starts
  // over nor goes away.
  for (int i = 0; i < 3; ++i) {
    host().last_error = 0;
    EXPECT_EQ(k32("FindNextFileA", h, kFindData), 0u);
    EXPECT_EQ(last_error(), 18u);
  }
  EXPECT_EQ(k32("FindClose", h), 1u);
  host().last_error = 0;
  // A closed listing answers like one at its end, with 0 and error 18, and closing it a second
  // time still succeeds.
  EXPECT_EQ(k32("FindNextFileA", h, kFindData), 0u);
  EXPECT_EQ(last_error(), 18u);
  EXPECT_EQ(k32("FindClose", h), 1u);

  // Forward slashes work too, and the pattern ignores letter case: "*.DAT" finds both B.DAT and
  // a.dat, still in byte order.
  plant_cstr(kPath, "list/*.DAT");
  const uint32_t dats = k32("FindFirstFileA", kPath, kFindData);
  EXPECT_EQ(name(), "B.DAT");
  EXPECT_EQ(k32("FindNextFileA", dats, kFindData), 1u);
  EXPECT_EQ(name(), "a.dat");
  EXPECT_EQ(k32("FindNextFileA", dats, kFindData), 0u);

  // A pattern without a folder lists the game folder.
  plant_cstr(kPath, "MAP?");
  EXPECT_NE(k32("FindFirstFileA", kPath, kFindData), kInvalid);
  EXPECT_EQ(name(), "MAPS");

  // An empty folder, a missing one and a pattern without a match all give error 2. The first also
  // shows that "." and ".." are not listed, as "*.*" would have found them.
  for (const char* pattern : {"EMPTY\\*.*", "NONE\\*", "LIST\\*.TXT"}) {
    host().last_error = 0;
    plant_cstr(kPath, pattern);
    EXPECT_EQ(k32("FindFirstFileA", kPath, kFindData), kInvalid) << pattern;
    EXPECT_EQ(last_error(), 2u) << pattern;
  }
}

TEST(Wildcards, MatchAsWindowsPatternsDo) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The match must reach the end of the name: "a*b*c" fails on "aXbYc." because of the last dot.
  // "*a" on "bbbba" needs the star to take more than the shortest run. Only A to Z fold, so 0xFC
  // and 0xDC differ.
  const Case cases[] = {
      {"*", "", true},           {"*", "ANY.DAT", true},     {"*.DAT", "a.dat", true},
      {"*.DAT", "a.dat.bak", false}, {"?", "", false},        {"?.dat", "x.dat", true},
      {"??", "x", false},        {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYc.", false},
      {"*a", "bbbba", true},     {"**", "x", true},          {"SAVE?.*", "save1.sav", true},
      {"x", "X", true},          {"\xFC", "\xDC", false},    {"", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(match_wildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(Kernel32Files, CurrentFolderAndFullPaths) {
  guest_fill(ctx, kBuffer, 0xAA, 16);
  // On success the result is the length without the terminating zero, 7. When the buffer is too
  // small it is the size needed with the zero, 8, and nothing is written.
  EXPECT_EQ(k32("GetCurrentDirectoryA", 260u, kBuffer), 7u);
  EXPECT_EQ(guest_text(kBuffer), "C:\\GAME");
  guest_fill(ctx, kBuffer, 0xAA, 16);
  EXPECT_EQ(k32("GetCurrentDirectoryA", 7u, kBuffer), 8u);  // too small: the size it needs
  EXPECT_EQ(ctx.read8(kBuffer), 0xAA);
  EXPECT_EQ(k32("GetCurrentDirectoryA", 0u, 0u), 8u);
  plant_cstr(kPath, "C:\\ELSEWHERE");
  EXPECT_EQ(k32("SetCurrentDirectoryA", kPath), 1u);
  // Setting another folder reported success, but the answer still has the length of "C:\GAME". A
  // size of 8 is the smallest that holds it.
  EXPECT_EQ(k32("GetCurrentDirectoryA", 8u, kBuffer), 7u);

  struct Case {
    const char* name;
    uint32_t size;
    const char* full;  // nullptr: not written
    uint32_t result, file_part;
  };
  // For "MAPS\A.DAT" the prefix "C:\GAME\" adds 8 characters to 10, giving 18, and the file part
  // starts after the last backslash, at 13. "D:y" has no backslash, so its file part is the whole
  // text, at 0. "A.DAT" needs 14 bytes with its zero, so 13 is one too few.
  const Case cases[] = {
      {"MAPS\\A.DAT", 260, "C:\\GAME\\MAPS\\A.DAT", 18, 13},
      {"A.DAT", 260, "C:\\GAME\\A.DAT", 13, 8},
      {"D:\\x\\..\\y.txt", 260, "D:\\x\\..\\y.txt", 13, 8},  // unchanged
      {"D:y", 260, "D:y", 3, 0},
      {"A.DAT", 14, "C:\\GAME\\A.DAT", 13, 8},
      {"A.DAT", 13, nullptr, 13, 8},  // too small: nothing written, the same length
      {"A.DAT", 0, nullptr, 13, 8},
  };
  for (const Case& c : cases) {
    guest_fill(ctx, kBuffer, 0xAA, 64);
    plant_cstr(kPath, c.name);
    plant32(kCount, 0);
    EXPECT_EQ(k32("GetFullPathNameA", kPath, c.size, kBuffer, kCount), c.result) << c.name;
    if (c.full) {
      EXPECT_EQ(guest_text(kBuffer), c.full) << c.name;
    }
    else EXPECT_EQ(ctx.read8(kBuffer), 0xAA) << c.name;
    // The file-part pointer is stored even when the path itself isn't, and points to where the
    // name would have been in the buffer.
    EXPECT_EQ(ctx.read32(kCount), kBuffer + c.file_part) << c.name;
  }
  EXPECT_EQ(k32("GetFullPathNameA", kPath, 260u, kBuffer, 0u), 13u);  // no file part wanted
}

TEST_F(Kernel32Files, DrivesAndVolumes) {
  // One bit for each drive, with A as bit 0: 4 is bit 2, so C is the only drive.
  EXPECT_EQ(k32("GetLogicalDrives"), 4u);
  // 3 is a fixed disk and 1 means there is no such root. The first pair spells out its type so
  // that the braced ones after it can take it over.
  for (auto [root, type] : {std::pair{"C:\\", 3u}, {"c:", 3u}, {"D:\\", 1u}, {"", 1u}}) {
    plant_cstr(kPath, root);
    EXPECT_EQ(k32("GetDriveTypeA", kPath), type) << root;
  }
  EXPECT_EQ(k32("GetDriveTypeA", 0u), 1u);

  const uint32_t out = 0x50000;
  // 8 sectors of 512 bytes make a 4096-byte cluster. 0x40000 free clusters are then 1 GiB, out of
  // 0x80000, or 2 GiB, in all.
  EXPECT_EQ(k32("GetDiskFreeSpaceA", 0u, out, out + 4, out + 8, out + 12), 1u);
  EXPECT_EQ(ctx.read32(out), 8u);
  EXPECT_EQ(ctx.read32(out + 4), 512u);
  EXPECT_EQ(ctx.read32(out + 8), 0x40000u);
  EXPECT_EQ(ctx.read32(out + 12), 0x80000u);
  // Guest address 0 is ordinary memory here, so a write through a null pointer wouldn't crash but
  // change this pattern.
  plant32(0, 0xA5A5A5A5u);
  EXPECT_EQ(k32("GetDiskFreeSpaceA", 0u, 0u, 0u, 0u, 0u), 1u);
  EXPECT_EQ(ctx.read32(0), 0xA5A5A5A5u) << "nothing written through the null pointers";

  guest_fill(ctx, out, 0xAA, 64);
  plant_cstr(kPath, "C:\\");
  // The volume has an empty name, so a single zero goes to the name buffer and the byte after it
  // stays 0xAA. The last argument, 4, is just enough for "FAT" and its zero.
  EXPECT_EQ(k32("GetVolumeInformationA", kPath, out, 16u, out + 16, out + 20, out + 24, out + 32, 4u), 1u);
  EXPECT_EQ(ctx.read8(out), 0);
  EXPECT_EQ(ctx.read8(out + 1), 0xAA);
  EXPECT_EQ(ctx.read32(out + 16), 0x12345678u);
  EXPECT_EQ(ctx.read32(out + 20), 255u);
  EXPECT_EQ(ctx.read32(out + 24), 0u);
  EXPECT_EQ(guest_text(out + 32), "FAT");

  guest_fill(ctx, out, 0xAA, 64);
  // Null pointers and buffers that are too small are passed over one by one, and the call as a
  // whole still succeeds.
  EXPECT_EQ(k32("GetVolumeInformationA", kPath, out, 0u, 0u, 0u, 0u, out + 32, 3u), 1u);
  EXPECT_EQ(ctx.read8(out), 0xAA);       // no size, no name
  EXPECT_EQ(ctx.read8(out + 32), 0xAA);  // "FAT" doesn't fit
  plant_cstr(kPath, "D:\\");
  EXPECT_EQ(k32("GetVolumeInformationA", kPath, out, 16u, out + 16, 0u, 0u, 0u, 0u), 0u);
  EXPECT_EQ(ctx.read8(out), 0xAA);
}

TEST_F(Kernel32Files, StandardHandlesAndLastError) {
  EXPECT_EQ(k32("SetLastError", 87u), 0u);
  EXPECT_EQ(k32("GetLastError"), 87u);
  // 0xFFFFFFF5 is -11, standard output. The call reports success, and SetHandleCount simply
  // returns the number it is given.
  EXPECT_EQ(k32("SetStdHandle", 0xFFFFFFF5u, 0x104u), 1u);
  EXPECT_EQ(k32("SetHandleCount", 40u), 40u);
  EXPECT_EQ(k32("GetStdHandle", 0xFFFFFFF6u), 0xFFFFFFF6u);
}

}  // namespace
}  // namespace recomp
