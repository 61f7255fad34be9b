// Files and streams: the game-folder view, text and binary modes, the
// descriptor functions, and the console streams of the stream library.
#include <stdlib.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crt_test.h"
#include "temp_folder.h"

namespace recomp::crt_test {
namespace {

namespace fs = std::filesystem;

// Gives each test a game folder three levels below a temporary root, so a path that climbs out of
// it would lead to places the test can look at. put_file and file work on the host's side and in
// binary, past the runtime, while fopen, fclose, fgets and fgetc call the guest's functions. A
// test thus prepares bytes on one side and checks them on the other.
class StdioTest : public CrtTest {
 protected:
  StdioTest() {
    root_ = temp_.path();
    game_ = root_ + "/a/b/game";
    fs::create_directories(game_);
    host().game_folder = game_;
  }

  void put_file(const std::string& path, std::string_view bytes) {
    // The stream is a temporary and closes at the end of the statement, so the guest can open the
    // file right afterwards.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string file(const std::string& path) {
    // A file that can't be opened gives an empty string, not a failure.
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
  // _iob is an array of 32-byte records: 0 is the input, 1 the output and 2 the error stream.
  uint32_t stream(int index) { return fn("_iob") + 32 * index; }

  testkit::TempFolder temp_;
  std::string root_, game_;
};

TEST_F(StdioTest, PathsNeverLeaveTheGameFolder) {
  // From root/a/b/game two steps up lead to root/a, so this is the very file the paths below would
  // reach if they were followed.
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
  // Both files are checked: the outer one keeps its text, and the inner one shows that the steps
  // upward were dropped from the path.
  EXPECT_EQ(file(root_ + "/a/secret.txt"), "outside");
  EXPECT_EQ(file(game_ + "/secret.txt"), "inside");

  // Three steps up and down into a would reach the outer file. The shorter path used above would
  // not do here, as it now names the file just written inside.
  for (const char* remove : {"remove", "_unlink"})
    EXPECT_EQ((c<int32_t(uint32_t)>(remove, text("..\\..\\..\\a\\secret.txt"))), -1) << remove;
  EXPECT_TRUE(fs::exists(root_ + "/a/secret.txt"));
}

TEST_F(StdioTest, TextModeWritesCrLfAndBinaryModeDoesNot) {
  for (const char* mode : {"w", "wt", "wb"}) {
    const uint32_t f = fopen("C:\\GAME\\Export.txt", mode);
    ASSERT_NE(f, 0u) << mode;
    // The count is taken before the translation: 7 characters for the first line and 4 for the
    // second make 11, though the text modes put 13 bytes into the file.
    EXPECT_EQ((c<int32_t(uint32_t, uint32_t, VarArgs)>("fprintf", f, text("line %d\n%s\n"), 1, text("two"))), 11);
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(file(game_ + "/Export.txt"), std::string(mode) == "wb" ? "line 1\ntwo\n" : "line 1\r\ntwo\r\n")
        << mode;
  }
  // The library's default mode is text, unless _fmode says binary.
  ctx.write32(fn("_fmode"), 0x8000);
  // "w" names neither t nor b, so _fmode decides. The name differs from the existing Export.txt
  // only in case and has to open that file, not make a second one.
  const uint32_t f = fopen("export.txt", "w");
  c<int32_t(uint32_t, uint32_t)>("fputs", text("x\n"), f);
  fclose(f);
  EXPECT_EQ(file(game_ + "/Export.txt"), "x\n") << "found again whatever the case";
}

TEST_F(StdioTest, TextModeReadsLinesUpToCtrlZ) {
  // The literal is split after \x1A because the a and f of "after" would otherwise be read as
  // further hex digits.
  put_file(game_ + "/script.txt", "ab\r\ncd\r\nlone\rcr\r\n\x1A" "after");
  const uint32_t f = fopen("SCRIPT.TXT", "r");
  ASSERT_NE(f, 0u);
  const uint32_t line = buffer(64);
  EXPECT_EQ(fgets(line, 64, f), line);
  EXPECT_EQ(read(line), "ab\n");
  // With n = 3 there is room for two characters and the NUL. The line's newline stays behind and
  // is what the next call gives.
  EXPECT_EQ(fgets(line, 3, f), line) << "n - 1 bytes at most";
  EXPECT_EQ(read(line), "cd");
  EXPECT_EQ(fgets(line, 64, f), line);
  EXPECT_EQ(read(line), "\n");
  EXPECT_EQ(fgets(line, 64, f), line);
  EXPECT_EQ(read(line), "lone\rcr\n") << "a CR alone stays";
  EXPECT_EQ(c<int32_t(uint32_t)>("feof", f), 0);
  // A text planted beforehand shows whether the failing call writes into the buffer.
  plant_cstr(line, "kept");
  EXPECT_EQ(fgets(line, 64, f), 0u) << "Ctrl-Z ends the text";
  EXPECT_EQ(read(line), "kept") << "the buffer is untouched";
  EXPECT_NE(c<int32_t(uint32_t)>("feof", f), 0);
  EXPECT_EQ(ctx.read32(f + 12) & 0x10, 0x10u) << "the record's _flag, as the game's inline feof reads it";
  fclose(f);

  // Binary mode gives every byte.
  const uint32_t b = fopen("script.txt", "rb");
  const uint32_t all = buffer(64);
  // The items are one byte long, so the answer is the number of bytes: 17 up to Ctrl-Z, Ctrl-Z
  // itself and the 5 of "after" make 23.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>("fread", all, 1u, 64u, b)), 23u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(all)), 23), "ab\r\ncd\r\nlone\rcr\r\n\x1A" "after");
  fclose(b);
}

TEST_F(StdioTest, ACrAtTheEndOfAReadIsDecidedByTheNextByte) {
  put_file(game_ + "/t.txt", "a\r\nb\rc");
  const uint32_t f = fopen("t.txt", "rt");
  std::string got;
  // The character is kept as an int32_t so that -1 stays apart from a byte 0xFF.
  for (int32_t ch; (ch = fgetc(f)) != -1;) got.push_back(static_cast<char>(ch));
  EXPECT_EQ(got, "a\nb\rc");
  fclose(f);

  const uint32_t g = fopen("t.txt", "r");
  const uint32_t two = buffer(4);
  // Two characters take three bytes of the file, a, CR and LF, and so the position below is 3.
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
  // Pushing back moves the position from 2 to 1, and the pushed character is read in place of the
  // file's own '1'.
  EXPECT_EQ((c<int32_t(int32_t, uint32_t)>("ungetc", 'x', f)), 'x');
  EXPECT_EQ(c<int32_t(uint32_t)>("ftell", f), 1);
  EXPECT_EQ(fgetc(f), 'x');
  // Origin 2 is the end: 10 - 3 = 7.
  EXPECT_EQ((c<int32_t(uint32_t, int32_t, int32_t)>("fseek", f, -3, 2)), 0);
  EXPECT_EQ(c<int32_t(uint32_t)>("ftell", f), 7);
  EXPECT_EQ(fgetc(f), '7');
  // Origin 1 is the current position, now 8, so the target would be -12.
  EXPECT_EQ((c<int32_t(uint32_t, int32_t, int32_t)>("fseek", f, -20, 1)), -1) << "before the start";
  EXPECT_EQ((c<int32_t(uint32_t, int32_t, int32_t)>("fseek", f, 0, 5)), -1) << "no such origin";
  EXPECT_EQ(errno_value(), 22);
  EXPECT_EQ((c<int32_t(uint32_t, int32_t, int32_t)>("fseek", f, 0, 2)), 0);
  // The seek to the end alone doesn't show the end of the file; the read that fails does, and
  // rewind takes the mark away again.
  EXPECT_EQ(fgetc(f), -1);
  EXPECT_NE(c<int32_t(uint32_t)>("feof", f), 0);
  c<void(uint32_t)>("rewind", f);
  EXPECT_EQ(c<int32_t(uint32_t)>("feof", f), 0);
  EXPECT_EQ(fgetc(f), '0');
  fclose(f);
}

TEST_F(StdioTest, DescriptorFunctionsReadAWholeFile) {
  // A CR LF pair and a Ctrl-Z in the middle: text mode would shorten the first and stop at the
  // second, while binary mode has to give the six bytes as they are.
  put_file(game_ + "/Objects.lib", std::string("\x01\x02\r\n\x1A\x03", 6));
  // _sopen(name, _O_RDONLY | _O_SEQUENTIAL | _O_BINARY, _SH_DENYWR)
  const int32_t fd = c<int32_t(uint32_t, uint32_t, uint32_t, VarArgs)>("_sopen", text("OBJECTS.LIB"), 0x8020u, 0x20u);
  // Descriptors 0 to 2 belong to the console streams.
  ASSERT_GE(fd, 3);
  EXPECT_EQ(c<int32_t(int32_t)>("_filelength", fd), 6);
  const uint32_t data = buffer(16);
  EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_read", fd, data, 16u)), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(data)), 6), std::string("\x01\x02\r\n\x1A\x03", 6));
  // A read at the end answers 0, which is not an error; -1 is kept for failures such as the closed
  // descriptor below.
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
  // The answer counts the 3 bytes passed in, not the 4 that reach the file once LF has become CR
  // LF.
  EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_write", w, text("a\nb"), 3u)), 3);
  c<int32_t(int32_t)>("_close", w);
  EXPECT_EQ(file(game_ + "/new.txt"), "a\r\nb");
}

TEST_F(StdioTest, RemoveRenameAndAccess) {
  put_file(game_ + "/one.txt", "1");
  put_file(game_ + "/two.txt", "2");
  // Mode 6 asks for reading and writing together, mode 0 further down only for existence.
  EXPECT_EQ((c<int32_t(uint32_t, int32_t)>("_access", text("ONE.TXT"), 6)), 0);
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t)>("rename", text("one.txt"), text("two.txt"))), -1)
      << "an existing file isn't replaced";
  EXPECT_EQ(errno_value(), 13);
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t)>("rename", text("one.txt"), text("three.txt"))), 0);
  EXPECT_EQ(file(game_ + "/three.txt"), "1");
  fs::create_directory(game_ + "/maps");
  for (const char* remove : {"remove", "_unlink"}) {
    SCOPED_TRACE(remove);
    // Written anew in each pass, since the pass before has removed it.
    put_file(game_ + "/three.txt", "3");
    EXPECT_EQ(c<int32_t(uint32_t)>(remove, text("three.txt")), 0);
    EXPECT_FALSE(fs::exists(game_ + "/three.txt"));
    EXPECT_EQ(c<int32_t(uint32_t)>(remove, text("three.txt")), -1);
    EXPECT_EQ((c<int32_t(uint32_t, int32_t)>("_access", text("three.txt"), 0)), -1);
    // A folder is refused by both functions and has to be there afterwards.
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
  // An empty text still gives the newline that puts adds.
  c<int32_t(uint32_t)>("puts", text(""));
  // cout << "Error" << ": " << 42 << endl, as the toolkit's report writes it.
  const uint32_t cout = fn("?cout@@3Vostream_withassign@@A");
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(fn("??6ostream@@QAEAAV0@PBD@Z"), cout, text("Error"))), cout);
  // The guest's text has one byte per character; \xE9 comes out on the console as the two UTF-8
  // bytes C3 A9.
  call<Thiscall, uint32_t(uint32_t, uint32_t)>(fn("??6ostream@@QAEAAV0@PBD@Z"), cout, text(": \xE9 "));
  call<Thiscall, uint32_t(uint32_t, int32_t)>(fn("??6ostream@@QAEAAV0@H@Z"), cout, 42);
  // Nothing is put between two outputs, so 42 and 0.5 appear as "420.5".
  call<Thiscall, uint32_t(uint32_t, double)>(fn("??6ostream@@QAEAAV0@N@Z"), cout, 0.5);
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t)>(fn("?endl@@YAAAVostream@@AAV1@@Z"), cout)), cout);
  EXPECT_EQ(out.text(), "std-1|fputs|!\nError: \xC3\xA9 420.5\n");

  EXPECT_EQ(fgetc(stream(0)), -1) << "the console gives no input";
  EXPECT_EQ(c<int32_t(uint32_t)>("_fileno", stream(2)), 2);
  // An object at any other address stops the run instead of being written to.
  EXPECT_FATAL((call<Thiscall, uint32_t(uint32_t, uint32_t)>(fn("??6ostream@@QAEAAV0@PBD@Z"), 0x690000u, text("x"))),
               "none of the console streams");
}

TEST_F(StdioTest, InlineGetcAndPutcGoThroughFilbufAndFlsbuf) {
  put_file(game_ + "/in.txt", "q");
  const uint32_t f = fopen("in.txt", "r");
  ctx.write32(f + 4, 0xFFFFFFFF);  // the macro's --_cnt
  // _filbuf gives the character itself and leaves the count at 0. The next inline getc counts down
  // to -1 again and comes back to this function, so the game's inline code takes nothing from a
  // buffer.
  EXPECT_EQ(c<int32_t(uint32_t)>("_filbuf", f), 'q');
  EXPECT_EQ(ctx.read32(f + 4), 0u);
  EXPECT_EQ(c<int32_t(uint32_t)>("_filbuf", f), -1);
  fclose(f);
  const uint32_t g = fopen("out.txt", "wb");
  ctx.write32(g + 4, 0xFFFFFFFF);
  // Only the low byte of the character counts: 0x141 is written and answered as 0x41, 'A'.
  EXPECT_EQ((c<int32_t(int32_t, uint32_t)>("_flsbuf", 0x141, g)), 0x41);
  EXPECT_EQ(ctx.read32(g + 4), 0u) << "the count left at 0";
  fclose(g);
  EXPECT_EQ(file(game_ + "/out.txt"), "A");
}

// Reads and writes of more than the megabyte the layer moves at a time:
// each chunk from and to its own place.
TEST_F(StdioTest, ReadsAndWritesLongerThanAChunk) {
  // One chunk of 1,048,576 bytes and a second of just 3.
  constexpr uint32_t kSize = (1u << 20) + 3;
  const uint32_t data = buffer(kSize);
  // The pattern repeats every 23 bytes, which doesn't divide the chunk: the second chunk starts
  // with 'g', so one taken from or put to the wrong place would show. With lower-case letters
  // alone, text mode has nothing to translate or to stop at.
  for (uint32_t i = 0; i < kSize; ++i) ctx.write8(data + i, static_cast<uint8_t>('a' + i % 23));
  const std::string expected(reinterpret_cast<const char*>(ctx.ptr(data)), kSize);

  // _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY
  const int32_t w = c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("big.bin"), 0x8301u, 0x180u);
  ASSERT_GE(w, 3);
  EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_write", w, data, kSize)), static_cast<int32_t>(kSize));
  c<int32_t(int32_t)>("_close", w);
  EXPECT_EQ(file(game_ + "/big.bin"), expected) << "_write";

  const uint32_t f = fopen("big2.bin", "wb");
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>("fwrite", data, 1u, kSize, f)), kSize);
  fclose(f);
  EXPECT_EQ(file(game_ + "/big2.bin"), expected) << "fwrite";

  // Read back with room to spare: binary mode reads to the end; text mode
  // gives what one read of the raw bytes (a chunk) leaves.
  for (const auto& [mode, size] : {std::pair{0x8000u, kSize}, std::pair{0x4000u, 1u << 20}}) {
    SCOPED_TRACE(mode == 0x8000u ? "binary" : "text");
    // Room for 16 bytes more than the file holds, so a read ends because of the file or the chunk
    // and not because of the size asked for.
    const uint32_t back = buffer(kSize + 16);
    const int32_t r = c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("big.bin"), mode);
    EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_read", r, back, kSize + 16)), static_cast<int32_t>(size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(back)), size), expected.substr(0, size));
    c<int32_t(int32_t)>("_close", r);
  }
}

TEST_F(StdioTest, FwriteWritesWholeItemsUpToTheTopOfTheSpace) {
  const uint32_t f = fopen("items.bin", "wb");
  // The answer counts items, here 3 of 2 bytes each. Items of size 0 give 0 and write nothing.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>("fwrite", text("abcdef"), 2u, 3u, f)), 3u);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>("fwrite", text("x"), 0u, 3u, f)), 0u);
  // 15 characters and their NUL fill 0xFFFFFFF0 to 0xFFFFFFFF exactly.
  plant_cstr(0xFFFFFFF0u, "top of the spac");
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>("fwrite", 0xFFFFFFF0u, 4u, 4u, f)), 4u)
      << "the last 16 bytes of the space";
  set_errno(0);
  // The 17th byte would lie beyond the 32-bit space, so the whole write is refused; the file below
  // holds 6 + 16 bytes and no part of this call.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>("fwrite", 0xFFFFFFF0u, 1u, 17u, f)), 0u)
      << "past the top";
  EXPECT_EQ(errno_value(), 22) << "EINVAL";
  fclose(f);
  EXPECT_EQ(file(game_ + "/items.bin"), std::string("abcdef") + std::string("top of the spac\0", 16));
}

TEST_F(StdioTest, TextReadsTranslateWithinOneReadAndStopBeforeCtrlZ) {
  put_file(game_ + "/t.txt", "a\rb\r\nc\x1A" "de");
  const int32_t fd = c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("t.txt"), 0x4000u);
  const uint32_t out = buffer(16);
  // Nine raw bytes become five: the lone CR stays, CR LF turns into LF, and Ctrl-Z and what
  // follows are left out. The file's position is then 6, the raw bytes up to and including c.
  EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_read", fd, out, 9u)), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(out)), 5), "a\rb\nc");
  EXPECT_EQ(c<int32_t(int32_t)>("_eof", fd), 1) << "at Ctrl-Z";
  EXPECT_EQ((c<int32_t(int32_t, int32_t, int32_t)>("_lseek", fd, 0, 1)), 6) << "the file left just before Ctrl-Z";
  c<int32_t(int32_t)>("_close", fd);

  // A CR at the end of a read with a NUL after it: the NUL waits for the
  // next read, and the file is not at its end.
  put_file(game_ + "/n.txt", std::string("a\r\0", 3));
  const int32_t nul = c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("n.txt"), 0x4000u);
  // The two bytes asked for are a and CR. Whether the CR stays depends on the byte behind it,
  // which is therefore read ahead; it is no LF, so both are given.
  EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_read", nul, out, 2u)), 2);
  EXPECT_EQ(c<int32_t(int32_t)>("_eof", nul), 0) << "the NUL read ahead is still to come";
  // A value other than 0 is put there first, so the NUL in the next check can only come from the
  // read.
  ctx.write8(out, 0x55);
  EXPECT_EQ((c<int32_t(int32_t, uint32_t, uint32_t)>("_read", nul, out, 2u)), 1);
  EXPECT_EQ(ctx.read8(out), 0);
  EXPECT_EQ(c<int32_t(int32_t)>("_eof", nul), 1);
  c<int32_t(int32_t)>("_close", nul);
}

TEST_F(StdioTest, OpenModesAppendExclusiveAndTheIgnoredLetters) {
  put_file(game_ + "/log.txt", "one\n");
  uint32_t f = fopen("log.txt", "ab");
  ASSERT_NE(f, 0u);
  c<int32_t(uint32_t, uint32_t)>("fputs", text("two\n"), f);
  fclose(f);
  EXPECT_EQ(file(game_ + "/log.txt"), "one\ntwo\n") << "a appends";

  put_file(game_ + "/crlf.txt", "x\r\ny");
  // The file has 4 bytes in binary and would give 3 characters in text mode, so an answer of 4
  // proves that the b was still seen behind the other letters.
  for (const char* mode : {"rDb", "rcb", "rnSb", "rRTb"}) {
    SCOPED_TRACE(mode);
    f = fopen("crlf.txt", mode);
    ASSERT_NE(f, 0u);
    const uint32_t out = buffer(8);
    EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>("fread", out, 1u, 8u, f)), 4u)
        << "the letters before b are skipped, and b holds";
    fclose(f);
  }

  // _O_WRONLY | _O_CREAT | _O_EXCL: not over a file that is there.
  set_errno(0);
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("log.txt"), 0x501u, 0x180u)), -1);
  EXPECT_EQ(errno_value(), 17) << "EEXIST";
  // The same flags on a name that is still free create the file.
  const int32_t fresh = c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("fresh.txt"), 0x501u, 0x180u);
  EXPECT_GE(fresh, 3);
  c<int32_t(int32_t)>("_close", fresh);
}

TEST_F(StdioTest, ConsoleDescriptorsHaveNoLengthAndPrintfCountsItsText) {
  set_errno(0);
  EXPECT_EQ(c<int32_t(int32_t)>("_filelength", 1), -1);
  EXPECT_EQ(errno_value(), 9) << "EBADF";
  testkit::CapturedOutput out;
  EXPECT_EQ((c<int32_t(uint32_t, VarArgs)>("printf", text("%d-%s"), 12, text("ab"))), 5);
  // vprintf from a guest va_list, answering its count as well.
  const uint32_t list = buffer(8);
  // A guest va_list is just the address of the arguments, 4 bytes each and one after the other.
  // "345+cde" makes 7 characters.
  ctx.write32(list, 345);
  ctx.write32(list + 4, text("cde"));
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t)>("vprintf", text("%d+%s"), list)), 7);
  EXPECT_EQ(out.text(), "12-ab345+cde");
}

TEST_F(StdioTest, ClearerrClearsBothTheEndAndTheError) {
  put_file(game_ + "/e.txt", "");
  const uint32_t f = fopen("e.txt", "r");
  // The file is empty, so this one read sets the end mark, while the error mark is set by hand in
  // the record's _flag.
  EXPECT_EQ(fgetc(f), -1);
  ctx.write32(f + 12, ctx.read32(f + 12) | 0x20);  // _IOERR
  c<void(uint32_t)>("clearerr", f);
  EXPECT_EQ(c<int32_t(uint32_t)>("feof", f), 0);
  EXPECT_EQ(c<int32_t(uint32_t)>("ferror", f), 0);
  fclose(f);
}

#if !defined(_WIN32)
// A write the system refuses part of the way (here the process's limit on
// a file's size) answers -1 and sets errno.
TEST_F(StdioTest, AWriteTheSystemRefusesAnswersMinusOne) {
  // Opened before the limit is set, and in binary mode, so 8 bytes passed in are 8 bytes for the
  // file.
  const int32_t fd = c<int32_t(uint32_t, uint32_t, VarArgs)>("_open", text("limited.bin"), 0x8301u, 0x180u);
  ASSERT_GE(fd, 3);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  // Only the soft limit is lowered; with the hard limit kept, the process may raise it again.
  small.rlim_cur = 4;
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails instead.
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  set_errno(0);
  const int32_t written = c<int32_t(int32_t, uint32_t, uint32_t)>("_write", fd, text("12345678"), 8u);
  // Both settings hold for the whole process and are put back before the first check, as a failing
  // check may write output of its own. The limit goes first, so the signal is ignored for as long
  // as the limit is low.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, handler);
  // The first 4 bytes fit and are in the file, yet the answer is -1 and not 4.
  EXPECT_EQ(written, -1);
  EXPECT_EQ(errno_value(), 9) << "EBADF";
  c<int32_t(int32_t)>("_close", fd);
  EXPECT_EQ(file(game_ + "/limited.bin"), "1234") << "what the system took";
}
#endif

}  // namespace
}  // namespace recomp::crt_test
