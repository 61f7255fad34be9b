// Game files: the in-memory kind's position rules, the host kind through a
// real file, and handles for files the runtime builds itself.
#include "kernel32/game_file.h"

#ifndef _WIN32
#include <fcntl.h>
#endif

#include <cstdlib>
#include <filesystem>

#include "guest_test.h"
#include "sys/host_files.h"
#include "temp_folder.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytes_0_to(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
  return v;
}

TEST(MemoryGameFile, ReadsStopAtTheEnd) {
  GameFile f = GameFile::memory(bytes_0_to(100));
  ASSERT_EQ(game_file_seek(f, SeekOrigin::start, 95).value, 95u);
  uint8_t buf[10] = {};
  FileResult r = game_file_read(f, buf, 10);
  EXPECT_EQ(r.value, 5u);
  EXPECT_EQ(buf[0], 95);
  EXPECT_EQ(buf[4], 99);
  EXPECT_EQ(f.position(), 100u);
  EXPECT_EQ(game_file_read(f, buf, 10).value, 0u);

  // Beyond the end reads give nothing and leave the position.
  ASSERT_TRUE(game_file_seek(f, SeekOrigin::current, 50).ok());
  EXPECT_EQ(game_file_read(f, buf, 10).value, 0u);
  EXPECT_EQ(f.position(), 150u);
}

TEST(MemoryGameFile, WritesPastTheEndFillTheGapWithZeros) {
  GameFile f = GameFile::memory({1, 2, 3, 4});
  ASSERT_TRUE(game_file_seek(f, SeekOrigin::start, 10).ok());
  const uint8_t two[] = {0xAA, 0xBB};
  EXPECT_EQ(game_file_write(f, two, 2).value, 2u);
  EXPECT_EQ(f.bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB}));
  EXPECT_EQ(f.position(), 12u);
  EXPECT_EQ(game_file_len(f), 12u);

  // A write inside overwrites without growing.
  ASSERT_TRUE(game_file_seek(f, SeekOrigin::start, 1).ok());
  EXPECT_EQ(game_file_write(f, two, 2).value, 2u);
  EXPECT_EQ(f.bytes()[1], 0xAA);
  EXPECT_EQ(game_file_len(f), 12u);

  // Past the end, a write of nothing grows nothing; one of a single byte
  // fills the gap and adds it.
  ASSERT_TRUE(game_file_seek(f, SeekOrigin::start, 14).ok());
  EXPECT_EQ(game_file_write(f, two, 0).value, 0u);
  EXPECT_EQ(game_file_len(f), 12u);
  EXPECT_EQ(f.position(), 14u);
  EXPECT_EQ(game_file_write(f, two + 1, 1).value, 1u);
  EXPECT_EQ(f.bytes(), (std::vector<uint8_t>{1, 0xAA, 0xBB, 4, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0, 0, 0xBB}));
}

TEST(MemoryGameFile, FailedSeeksLeaveThePosition) {
  struct Case {
    SeekOrigin origin;
    int64_t offset;
    bool ok;
    uint64_t position;  // afterwards, from 40 in a 100-byte file
  };
  const Case cases[] = {
      {SeekOrigin::end, -200, false, 40},
      {SeekOrigin::current, -41, false, 40},
      {SeekOrigin::current, -40, true, 0},
      {SeekOrigin::end, -100, true, 0},
      {SeekOrigin::end, 20, true, 120},
      {SeekOrigin::start, 7, true, 7},
      {SeekOrigin::start, -1, true, UINT64_MAX},  // the offset taken as unsigned
  };
  for (const Case& c : cases) {
    GameFile f = GameFile::memory(bytes_0_to(100));
    ASSERT_TRUE(game_file_seek(f, SeekOrigin::start, 40).ok());
    const FileResult r = game_file_seek(f, c.origin, c.offset);
    EXPECT_EQ(r.ok(), c.ok) << c.offset;
    if (!c.ok) {
      EXPECT_EQ(r.error, std::errc::invalid_argument);
    }
    EXPECT_EQ(f.position(), c.position) << c.offset;
  }
  // Past 2^64 - 1.
  GameFile f = GameFile::memory({});
  ASSERT_TRUE(game_file_seek(f, SeekOrigin::start, -1).ok());
  EXPECT_FALSE(game_file_seek(f, SeekOrigin::current, 1).ok());
  EXPECT_EQ(f.position(), UINT64_MAX);
  // and a write there can't grow the buffer: it fails, nothing changes.
  const uint8_t b = 1;
  EXPECT_FALSE(game_file_write(f, &b, 1).ok());
  EXPECT_EQ(game_file_len(f), 0u);
}

TEST(MemoryGameFile, SetLengthKeepsThePosition) {
  GameFile f = GameFile::memory(bytes_0_to(100));
  ASSERT_TRUE(game_file_seek(f, SeekOrigin::start, 50).ok());
  EXPECT_TRUE(game_file_set_len(f, 0).ok());
  EXPECT_EQ(f.position(), 50u);
  uint8_t buf[4];
  EXPECT_EQ(game_file_read(f, buf, 4).value, 0u);

  EXPECT_TRUE(game_file_set_len(f, 3).ok());
  EXPECT_EQ(f.bytes(), (std::vector<uint8_t>{0, 0, 0}));

  // The largest buffer there can be is tried (and finds no memory); one
  // larger can't be.
  const uint64_t largest = std::vector<uint8_t>().max_size();
  EXPECT_EQ(game_file_set_len(f, largest).error, std::errc::not_enough_memory);
  EXPECT_EQ(game_file_set_len(f, largest + 1).error, std::errc::file_too_large);
  EXPECT_EQ(f.bytes(), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(HostGameFile, WorksOnTheHostFileAndClosesItOnce) {
  testkit::TempFolder temp;
  const std::string path = temp / "game-file";
  std::error_code error;
  const sys::FileHandle fd = sys::open_file(path, sys::kOpenReadWrite | sys::kOpenCreate, error);
  ASSERT_NE(fd, sys::kNoFile) << error.message();
  {
    GameFile moved = GameFile::host(fd);
    GameFile f = std::move(moved);  // the moved-from file no longer owns the descriptor
    EXPECT_EQ(game_file_write(f, "abcdef", 6).value, 6u);
    EXPECT_EQ(game_file_len(f), 6u);
    EXPECT_EQ(game_file_seek(f, SeekOrigin::end, -2).value, 4u);
    char buf[8] = {};
    EXPECT_EQ(game_file_read(f, buf, 8).value, 2u);
    EXPECT_STREQ(buf, "ef");

    const FileResult bad = game_file_seek(f, SeekOrigin::current, -100);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(game_file_seek(f, SeekOrigin::current, 0).value, 6u);

    ASSERT_TRUE(game_file_seek(f, SeekOrigin::start, 1).ok());
    EXPECT_TRUE(game_file_set_len(f, 10).ok());
    EXPECT_EQ(game_file_len(f), 10u);
    EXPECT_EQ(game_file_seek(f, SeekOrigin::current, 0).value, 1u);
  }
#ifndef _WIN32
  EXPECT_EQ(::fcntl(static_cast<int>(fd), F_GETFD), -1);  // closed with its GameFile
#endif
  EXPECT_EQ(fs::file_size(sys::to_path(path)), 10u);
}

// Assigning over a host file closes it, and the file assigned takes its
// place; the one it came from owns nothing after.
TEST(HostGameFile, AssigningOverAFileClosesItAndTakesTheOther) {
  testkit::TempFolder temp;
  std::error_code error;
  const sys::FileHandle first = sys::open_file(temp / "first", sys::kOpenReadWrite | sys::kOpenCreate, error);
  const sys::FileHandle second = sys::open_file(temp / "second", sys::kOpenReadWrite | sys::kOpenCreate, error);
  ASSERT_NE(first, sys::kNoFile);
  ASSERT_NE(second, sys::kNoFile);
  {
    GameFile f = GameFile::host(first);
    {
      GameFile other = GameFile::host(second);
      EXPECT_EQ(game_file_write(other, "xyz", 3).value, 3u);
      f = std::move(other);
    }  // the moved-from file closes nothing as it goes
#ifndef _WIN32
    EXPECT_EQ(::fcntl(static_cast<int>(first), F_GETFD), -1) << "the file assigned over is closed";
    EXPECT_NE(::fcntl(static_cast<int>(second), F_GETFD), -1) << "the file assigned stays open";
#endif
    EXPECT_EQ(game_file_len(f), 3u) << "the file assigned is the second";
    f = GameFile::memory(bytes_0_to(5));
    EXPECT_EQ(game_file_len(f), 5u);
#ifndef _WIN32
    EXPECT_EQ(::fcntl(static_cast<int>(second), F_GETFD), -1);
#endif
  }
}

class RegisteredFiles : public testkit::GuestTest {};

TEST_F(RegisteredFiles, GetTheNextHandlesAndTheirBytes) {
  EXPECT_EQ(register_file_handle(ctx, "game/TEXT/A.TXT", {'h', 'i'}), 0x104u);
  EXPECT_EQ(register_file_handle(ctx, "game/TEXT/B.TXT", {}), 0x108u);
  FileTables& tables = file_tables(host());
  ASSERT_EQ(tables.open.size(), 2u);
  const OpenFileEntry& a = tables.open.at(0x104);
  EXPECT_EQ(a.host_path, "game/TEXT/A.TXT");
  ASSERT_TRUE(a.file.in_memory());
  EXPECT_EQ(a.file.bytes(), (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(a.file.position(), 0u);
  EXPECT_EQ(&file_tables(host()), &tables);  // made once
}

}  // namespace
}  // namespace recomp
