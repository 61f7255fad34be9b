// Files and streams: the game-folder view, text and binary modes, the
// descriptor functions, and the console streams of the stream library.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "crt_test.h"
#include "temp_folder.h"

namespace recomp::crt_test {
namespace {

namespace fs = std::filesystem;

class StdioTest : public CrtTest {
 protected:
  StdioTest() {
    root_ = temp_.path();
    game_ = root_ + "/a/b/game";
    fs::create_directories(game_);
    host().game_folder = game_;
  }

  void put_file(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  uint32_t fopen(std::string_view path, std::string_view mode) {
    return c<uint32_t(uint32_t, uint32_t)>("fopen", text(path), text(mode));
  }
  int32_t fclose(uint32_t f) { return c<int32_t(uint32_t)>("fclose", f); }
  uint32_t fgets(uint32_t buf, int32_t n, uint32_t f) {
    return c<uint32_t(uint32_t, int32_t, uint32_t)>("fgets", buf, n, f);
  }
  int32_t fgetc(uint32_t f) { return c<int32_t(uint32_t)>("fgetc", f); }
  uint32_t stream(int index) { return fn("_iob") + 32 * index; }

  testkit::TempFolder temp_;
  std::string root_, game_;
};

TEST_F(StdioTest, PathsNeverLeaveTheGameFolder) {
  put_file(root_ + "/a/secret.txt", "outside");
  EXPECT_EQ(fopen("..\\..\\secret.txt", "r"), 0u);
  EXPECT_EQ(errno_value(), 2) << "ENOENT";
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("..\\..\\secret.txt"), 0u)), -1);
  EXPECT_EQ((c<int32_t(uint32_t, int32_t)>("_access", text("../../secret.txt"), 0)), -1);

  // Writing through such a path lands inside.
  const uint32_t f = fopen("..\\..\\secret.txt", "wb");
  ASSERT_NE(f, 0u);
  c<int32_t(uint32_t, uint32_t)>("fputs", text("inside"), f);
  EXPECT_EQ(fclose(f), 0);
  EXPECT_EQ(file(root_ + "/a/secret.txt"), "outside");
  EXPECT_EQ(file(game_ + "/secret.txt"), "inside");

  for (const char* remove : {"remove", "_unlink"})
    EXPECT_EQ((c<int32_t(uint32_t)>(remove, text("..\\..\\..\\a\\secret.txt"))), -1) << remove;
  EXPECT_TRUE(fs::exists(root_ + "/a/secret.txt"));
}

TEST_F(StdioTest, TextModeWritesCrLfAndBinaryModeDoesNot) {
  for (const char* mode : {"w", "wt", "wb"}) {
    const uint32_t f = fopen("C:\\GAME\\Export.txt", mode);
    ASSERT_NE(f, 0u) << mode;
    EXPECT_EQ((c<int32_t(uint32_t, uint32_t, VarArgs)>("fprintf", f, text("line %d\n%s\n"), 1, text("two"))), 11);
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(file(game_ + "/Export.txt"), std::string(mode) == "wb" ? "line 1\ntwo\n" : "line 1\r\ntwo\r\n")
        << mode;
  }
  // The library's default mode is text, unless _fmode says binary.
  ctx.write32(fn("_fmode"), 0x8000);
  const uint32_t f = fopen("export.txt", "w");
  c<int32_t(uint32_t, uint32_t)>("fputs", text("x\n"), f);
  fclose(f);
  EXPECT_EQ(file(game_ + "/Export.txt"), "x\n") << "found again whatever the case";
}

TEST_F(StdioTest, TextModeReadsLinesUpToCtrlZ) {
  put_file(game_ + "/script.txt", "ab\r\ncd\r\nlone\rcr\r\n\x1A" "after");
  const uint32_t f = fopen("SCRIPT.TXT", "r");
  ASSERT_NE(f, 0u);
  const uint32_t line = buffer(64);
  EXPECT_EQ(fgets(line, 64, f), line);
  EXPECT_EQ(read(line), "ab\n");
  EXPECT_EQ(fgets(line, 3, f), line) << "n - 1 bytes at most";
  EXPECT_EQ(read(line), "cd");
  EXPECT_EQ(fgets(line, 64, f), line);
  EXPECT_EQ(read(line), "\n");
  EXPECT_EQ(fgets(line, 64, f), line);
  EXPECT_EQ(read(line), "lone\rcr\n") << "a CR alone stays";
  EXPECT_EQ(c<int32_t(uint32_t)>("feof", f), 0);
  plant_cstr(line, "kept");
  EXPECT_EQ(fgets(line, 64, f), 0u) << "Ctrl-Z ends the text";
  EXPECT_EQ(read(line), "kept") << "the buffer is untouched";
  EXPECT_NE(c<int32_t(uint32_t)>("feof", f), 0);
  EXPECT_EQ(ctx.read32(f + 12) & 0x10, 0x10u) << "the record's _flag, as the game's inline feof reads it";
  fclose(f);

  // Binary mode gives every byte.
  const uint32_t b = fopen("script.txt", "rb");
  const uint32_t all = buffer(64);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>("fread", all, 1u, 64u, b)), 23u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(all)), 23), "ab\r\ncd\r\nlone\rcr\r\n\x1A" "after");
  fclose(b);
}

TEST_F(StdioTest, ACrAtTheEndOfAReadIsDecidedByTheNextByte) {
  put_file(game_ + "/t.txt", "a\r\nb\rc");
  const uint32_t f = fopen("t.txt", "rt");
  std::string got;
  for (int32_t ch; (ch = fgetc(f)) != -1;) got.push_back(static_cast<char>(ch));
  EXPECT_EQ(got, "a\nb\rc");
  fclose(f);

  const uint32_t g = fopen("t.txt", "r");
  const uint32_t two = buffer(4);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>("fread", two, 1u, 2u, g)), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(two)), 2), "a\n");
  EXPECT_EQ(c<int32_t(uint32_t)>("ftell", g), 3) << "the position counts the file's bytes";
  EXPECT_EQ(fgetc(g), 'b');
  fclose(g);
}

TEST_F(StdioTest, SeekTellAndUngetc) {
  put_file(game_ + "/data.bin", "0123456789");
  const uint32_t f = fopen("data.bin", "rb");
  EXPECT_EQ(fgetc(f), '0');
  EXPECT_EQ(fgetc(f), '1');
  EXPECT_EQ(c<int32_t(uint32_t)>("ftell", f), 2);
  EXPECT_EQ((c<int32_t(int32_t, uint32_t)>("ungetc", 'x', f)), 'x');
  EXPECT_EQ(c<int32_t(uint32_t)>("ftell", f), 1);
  EXPECT_EQ(fgetc(f), 'x');
  EXPECT_EQ((c<int32_t(uint32_t, int32_t, int32_t)>("fseek", f, -3, 2)), 0);
  EXPECT_EQ(c<int32_t(uint32_t)>("ftell", f), 7);
  EXPECT_EQ(fgetc(f), '7');
  EXPECT_EQ((c<int32_t(uint32_t, int32_t, int32_t)>("fseek", f, -20, 1)), -1) << "before the start";
  EXPECT_EQ((c<int32_t(uint32_t, int32_t, int32_t)>("fseek", f, 0, 5)), -1) << "no such origin";
  EXPECT_EQ(errno_value(), 22);
  EXPECT_EQ((c<int32_t(uint32_t, int32_t, int32_t)>("fseek", f, 0, 2)), 0);
  EXPECT_EQ(fgetc(f), -1);
  EXPECT_NE(c<int32_t(uint32_t)>("feof", f), 0);
  c<void(uint32_t)>("rewind", f);
  EXPECT_EQ(c<int32_t(uint32_t)>("feof", f), 0);
  EXPECT_EQ(fgetc(f), '0');
  fclose(f);
}

TEST_F(StdioTest, DescriptorFunctionsReadAWholeFile) {
  put_file(game_ + "/Objects.lib", std::string("\x01\x02\r\n\x1A\x03", 6));
  // _sopen(name, _O_RDONLY | _O_SEQUENTIAL | _O_BINARY, _SH_DENYWR)
  const int32_t fd = c<int32_t(uint32_t, uint32_t, uint32_t, VarArgs)>("_sopen", text("OBJECTS.LIB"), 0x8020u, 0x20u);
  ASSERT_GE(fd, 3);
  EXPECT_EQ(c<int32_t(int32_t)>("_filelength", fd), 6);
  const uint32_t data = buffer(16);
  EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_read", fd, data, 16u)), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(data)), 6), std::string("\x01\x02\r\n\x1A\x03", 6));
  EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_read", fd, data, 16u)), 0);
  EXPECT_EQ(c<int32_t(int32_t)>("_eof", fd), 1);
  EXPECT_EQ((c<int32_t(int32_t, int32_t, int32_t)>("_lseek", fd, 2, 0)), 2);
  EXPECT_EQ(c<int32_t(int32_t)>("_close", fd), 0);
  EXPECT_EQ(c<int32_t(int32_t)>("_close", fd), -1);
  EXPECT_EQ(errno_value(), 9) << "EBADF";
  EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_read", fd, data, 1u)), -1);

  const int32_t again = c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("objects.lib"), 0x8000u);
  EXPECT_EQ(again, fd) << "the lowest free descriptor";
  c<int32_t(int32_t)>("_close", again);

  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("missing.lib"), 0u)), -1);
  EXPECT_EQ(errno_value(), 2);
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("."), 0u)), -1) << "a folder isn't a file";
  // _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT
  const int32_t w = c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("new.txt"), 0x4301u, 0x180u);
  ASSERT_GE(w, 3);
  EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_write", w, text("a\nb"), 3u)), 3);
  c<int32_t(int32_t)>("_close", w);
  EXPECT_EQ(file(game_ + "/new.txt"), "a\r\nb");
}

TEST_F(StdioTest, RemoveRenameAndAccess) {
  put_file(game_ + "/one.txt", "1");
  put_file(game_ + "/two.txt", "2");
  EXPECT_EQ((c<int32_t(uint32_t, int32_t)>("_access", text("ONE.TXT"), 6)), 0);
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t)>("rename", text("one.txt"), text("two.txt"))), -1)
      << "an existing file isn't replaced";
  EXPECT_EQ(errno_value(), 13);
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t)>("rename", text("one.txt"), text("three.txt"))), 0);
  EXPECT_EQ(file(game_ + "/three.txt"), "1");
  fs::create_directory(game_ + "/maps");
  for (const char* remove : {"remove", "_unlink"}) {
    SCOPED_TRACE(remove);
    put_file(game_ + "/three.txt", "3");
    EXPECT_EQ(c<int32_t(uint32_t)>(remove, text("three.txt")), 0);
    EXPECT_FALSE(fs::exists(game_ + "/three.txt"));
    EXPECT_EQ(c<int32_t(uint32_t)>(remove, text("three.txt")), -1);
    EXPECT_EQ((c<int32_t(uint32_t, int32_t)>("_access", text("three.txt"), 0)), -1);
    EXPECT_EQ(c<int32_t(uint32_t)>(remove, text("maps")), -1) << "files only";
    EXPECT_TRUE(fs::exists(game_ + "/maps"));
  }
  EXPECT_EQ(fopen("x.txt", "q"), 0u) << "no such mode";
  EXPECT_EQ(errno_value(), 22);
}

TEST_F(StdioTest, StandardStreamsAndTheConsoleObjects) {
  testkit::CapturedOutput out;
  c<int32_t(uint32_t, uint32_t, VarArgs)>("fprintf", stream(1), text("%s-%d|"), text("std"), 1);
  c<int32_t(uint32_t, uint32_t)>("fputs", text("fputs|"), stream(1));
  c<int32_t(int32_t)>("putchar", '!');
  c<int32_t(uint32_t)>("puts", text(""));
  // cout << "Error" << ": " << 42 << endl, as the toolkit's report writes it.
  const uint32_t cout = fn("?cout@@3Vostream_withassign@@A");
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(fn("??6ostream@@QAEAAV0@PBD@Z"), cout, text("Error"))), cout);
  call<Thiscall, uint32_t(uint32_t, uint32_t)>(fn("??6ostream@@QAEAAV0@PBD@Z"), cout, text(": \xE9 "));
  call<Thiscall, uint32_t(uint32_t, int32_t)>(fn("??6ostream@@QAEAAV0@H@Z"), cout, 42);
  call<Thiscall, uint32_t(uint32_t, double)>(fn("??6ostream@@QAEAAV0@N@Z"), cout, 0.5);
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t)>(fn("?endl@@YAAAVostream@@AAV1@@Z"), cout)), cout);
  EXPECT_EQ(out.text(), "std-1|fputs|!\nError: \xC3\xA9 420.5\n");

  EXPECT_EQ(fgetc(stream(0)), -1) << "the console gives no input";
  EXPECT_EQ(c<int32_t(uint32_t)>("_fileno", stream(2)), 2);
  EXPECT_FATAL((call<Thiscall, uint32_t(uint32_t, uint32_t)>(fn("??6ostream@@QAEAAV0@PBD@Z"), 0x690000u, text("x"))),
               "none of the console streams");
}

TEST_F(StdioTest, InlineGetcAndPutcGoThroughFilbufAndFlsbuf) {
  put_file(game_ + "/in.txt", "q");
  const uint32_t f = fopen("in.txt", "r");
  ctx.write32(f + 4, 0xFFFFFFFF);  // the macro's --_cnt
  EXPECT_EQ(c<int32_t(uint32_t)>("_filbuf", f), 'q');
  EXPECT_EQ(ctx.read32(f + 4), 0u);
  EXPECT_EQ(c<int32_t(uint32_t)>("_filbuf", f), -1);
  fclose(f);
  const uint32_t g = fopen("out.txt", "wb");
  EXPECT_EQ((c<int32_t(int32_t, uint32_t)>("_flsbuf", 0x141, g)), 0x41);
  fclose(g);
  EXPECT_EQ(file(game_ + "/out.txt"), "A");
}

}  // namespace
}  // namespace recomp::crt_test
