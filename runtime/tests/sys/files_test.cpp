// The platform layer's files and folders, the same on every system.
#include "sys/host_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {
using namespace recomp;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

// Reads in binary mode so that line ends come back byte for byte. A file that can't be opened
// gives an empty string, the same as an empty file.
std::string read_all(const std::string& path) {
  std::ifstream in(sys::to_path(path), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line can read the file back.
void write_all(const std::string& path, const std::string& text) {
  std::ofstream(sys::to_path(path), std::ios::binary) << text;
}

// Sorted because a directory iterator gives no fixed order, while ElementsAre compares position by
// position.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(sys::to_path(folder))) names.push_back(sys::path_text(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostFiles, ReplacingAFileIsWholeOrNotAtAll) {
  testkit::TempFolder temp;
  write_all(temp / "settings.ini", "old");
  ASSERT_TRUE(sys::replace_file(temp / "settings.ini", "new text\n"));
  EXPECT_EQ(read_all(temp / "settings.ini"), "new text\n");
  ASSERT_TRUE(sys::replace_file(temp / "fresh.ini", ""));
  // read_all would give "" for a missing file too, so the kind of the entry is what proves that
  // empty text still makes a file.
  EXPECT_EQ(sys::entry_kind(temp / "fresh.ini"), sys::EntryKind::file);
  EXPECT_FALSE(sys::replace_file(temp / "missing/settings.ini", "x"));
  // A folder in the way: the replacement fails and the temporary file goes.
  fs::create_directories(sys::to_path(temp / "taken/settings.ini/inner"));
  EXPECT_FALSE(sys::replace_file(temp / "taken/settings.ini", "x"));
  EXPECT_THAT(names_in(temp / "taken"), ElementsAre("settings.ini"));
  // The full listing also shows that the failed write into "missing" made no such folder and that
  // no temporary file stayed behind.
  EXPECT_THAT(names_in(temp.path()), ElementsAre("fresh.ini", "settings.ini", "taken"));
}

#ifndef _WIN32
TEST(HostFiles, ReplacingAFileKeepsItsPermissions) {
  testkit::TempFolder temp;
  write_all(temp / "settings.ini", "old");
  // 0640 differs from the 0644 a new file gets under the common umask of 022, so a replacement
  // that just took the defaults would be noticed.
  fs::permissions(temp / "settings.ini", fs::perms(0640));
  ASSERT_TRUE(sys::replace_file(temp / "settings.ini", "new"));
  EXPECT_EQ(fs::status(temp / "settings.ini").permissions() & fs::perms::all, fs::perms(0640));
}
#endif

TEST(HostFiles, NamesOutsideAsciiKeepTheirUtf8Text) {
  testkit::TempFolder temp;
  // The name mixes a two-byte and a three-byte UTF-8 sequence. The euro sign is outside Latin-1,
  // so a detour through that encoding would lose it.
  const std::string name = "M\xC3\xBCnze \xE2\x82\xAC.dat";  // "Münze €.dat"
  ASSERT_TRUE(sys::replace_file(temp / name, "coin"));
  EXPECT_THAT(names_in(temp.path()), ElementsAre(name));
  EXPECT_EQ(read_all(temp / name), "coin");
  std::FILE* f = sys::open_stdio_file(temp / name, "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const std::optional<std::string> resolved = sys::resolved_path(temp / name);
  ASSERT_TRUE(resolved);
  // Compares the end alone, because resolving links may change the folders in front of the name.
  EXPECT_TRUE(resolved->ends_with(name)) << *resolved;
}

TEST(HostFiles, OpenReadWriteSeekAndSize) {
  testkit::TempFolder temp;
  std::error_code error;
  EXPECT_EQ(sys::open_file(temp / "none", sys::kOpenRead, error), sys::kNoFile);
  // Comparing with std::errc goes through the portable error condition, so one line fits the error
  // codes of different systems.
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);

  sys::FileHandle f = sys::open_file(temp / "a.bin", sys::kOpenReadWrite | sys::kOpenCreate, error);
  ASSERT_NE(f, sys::kNoFile) << error.message();
  uint64_t done = 0, at = 0, size = 0;
  // These calls return their error, so EXPECT_FALSE means success, and the count or position comes
  // back through the last argument.
  EXPECT_FALSE(sys::write_file(f, "abcdef", 6, done));
  EXPECT_EQ(done, 6u);
  EXPECT_FALSE(sys::seek_file(f, sys::FileOrigin::start, 2, at));
  EXPECT_EQ(at, 2u);
  char buffer[8] = {};
  // Asks for 8 bytes with 4 left after position 2. A short read is a success, and done tells how
  // much of the buffer counts.
  EXPECT_FALSE(sys::read_file(f, buffer, sizeof buffer, done));
  EXPECT_EQ(std::string(buffer, done), "cdef");
  EXPECT_FALSE(sys::set_file_size(f, 10));
  EXPECT_FALSE(sys::file_size(f, size));
  EXPECT_EQ(size, 10u);
  // Four back from the end of the grown file: 10 - 4 = 6, just past the written "abcdef". The read
  // below gets the bytes the growth added, which must be zero.
  EXPECT_FALSE(sys::seek_file(f, sys::FileOrigin::end, -4, at));
  EXPECT_EQ(at, 6u);
  EXPECT_FALSE(sys::read_file(f, buffer, sizeof buffer, done));
  EXPECT_EQ(std::string(buffer, done), std::string(4, '\0'));
  sys::close_file(f);

  // Exclusive creation refuses an existing file; a folder is no file.
  EXPECT_EQ(sys::open_file(temp / "a.bin", sys::kOpenReadWrite | sys::kOpenCreate | sys::kOpenExclusive, error),
            sys::kNoFile);
  EXPECT_EQ(error, std::errc::file_exists);
  ASSERT_FALSE(sys::make_folder(temp / "sub"));
  EXPECT_EQ(sys::open_file(temp / "sub", sys::kOpenRead, error), sys::kNoFile);
  EXPECT_EQ(sys::entry_kind(temp / "sub"), sys::EntryKind::folder);
  EXPECT_EQ(sys::make_folder(temp / "sub"), std::errc::file_exists);

  // Renaming replaces a plain file; removing.
  ASSERT_TRUE(sys::replace_file(temp / "b.bin", "b"));
  EXPECT_FALSE(sys::rename_entry(temp / "b.bin", temp / "a.bin"));
  // a.bin held ten bytes before, so "b" alone shows that the old content was replaced, not partly
  // overwritten.
  EXPECT_EQ(read_all(temp / "a.bin"), "b");
  EXPECT_EQ(sys::entry_kind(temp / "b.bin"), sys::EntryKind::missing);
  EXPECT_FALSE(sys::check_access(temp / "a.bin", true, true));
  EXPECT_EQ(sys::check_access(temp / "b.bin", true, false), std::errc::no_such_file_or_directory);
  // Copying: over a file that is there only when asked to replace it.
  ASSERT_TRUE(sys::replace_file(temp / "c.bin", "c"));
  EXPECT_EQ(sys::copy_file(temp / "a.bin", temp / "c.bin", false), std::errc::file_exists);
  EXPECT_EQ(read_all(temp / "c.bin"), "c");
  EXPECT_FALSE(sys::copy_file(temp / "a.bin", temp / "c.bin", true));
  EXPECT_EQ(read_all(temp / "c.bin"), "b");
  EXPECT_FALSE(sys::copy_file(temp / "a.bin", temp / "d.bin", false));
  EXPECT_EQ(read_all(temp / "d.bin"), "b");
  EXPECT_FALSE(sys::remove_file(temp / "a.bin"));
  EXPECT_EQ(sys::remove_file(temp / "a.bin"), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(sys::remove_folder(temp / "sub"));
  EXPECT_EQ(sys::entry_kind(temp / "sub"), sys::EntryKind::missing);
}

// One holder of a file's lock at a time, another open in this process as
// much as another program; the lock goes with the file's close.
TEST(HostFiles, AFileLockHasOneHolderUntilItIsClosed) {
  testkit::TempFolder temp;
  const std::string path = temp / "game.lock";
  // Starts as true so that the check after the first lock proves the call sets it to false.
  bool busy = true;
  std::error_code error;
  const sys::FileHandle first = sys::try_lock_file(path, busy, error);
  ASSERT_NE(first, sys::kNoFile) << error.message();
  EXPECT_FALSE(busy);
  // A lock owned by the process, as POSIX fcntl record locks are, would let this second attempt
  // through. This one belongs to the open file.
  EXPECT_EQ(sys::try_lock_file(path, busy, error), sys::kNoFile);
  EXPECT_TRUE(busy);
  EXPECT_TRUE(error) << "the reason it is busy";
  sys::close_file(first);
  // The lock file may still be on disk from the first holder. Its being there doesn't make it
  // busy.
  const sys::FileHandle second = sys::try_lock_file(path, busy, error);
  EXPECT_NE(second, sys::kNoFile) << error.message();
  EXPECT_FALSE(busy);
  sys::close_file(second);
  // A lock file that can't be made is no busy one.
  EXPECT_EQ(sys::try_lock_file(temp / "no/such/folder/game.lock", busy, error), sys::kNoFile);
  // Both failures give kNoFile and an error, so busy is what tells a caller that another holder
  // exists.
  EXPECT_FALSE(busy);
  EXPECT_TRUE(error);
}

}  // namespace
