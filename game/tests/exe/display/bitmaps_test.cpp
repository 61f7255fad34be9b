// The bitmap loaders over real files of a temporary game folder: plain and
// run-length encoded pictures, malformed headers and codes, palettes; and
// the text scrambling both ways.
#include "exe/display/bitmaps.h"

#include <string>
#include <vector>

#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "loader/imports.h"
#include "shell/file_builders.h"
#include "shell/shell_test.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kBitmapPath = kText;
constexpr uint32_t kCanary = 64;  // bytes watched on each side of a destination

// Numbers instead of a string literal, because the codes contain zeros, at which a literal turned
// into a string would end.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Writes a picture file, loads it into guest memory with a watched border on both sides, and
// afterwards checks that no file or memory block is left. The tests differ mainly in the picture
// they describe.
class BitmapTest : public ShellTest {
 protected:
  BitmapTest() {
    // The loader reaches SetFilePointer through an import slot in guest memory, so the slot must
    // hold a callable entry before the first load.
    plant32(kSetFilePointerSlot,
            plant_import("kernel32.dll!SetFilePointer", recomp::kernel32_resolve("SetFilePointer")));
    plant_cstr(kBitmapWorkBlockName, "bitmap work");
    plant_cstr(kBitmapPath, "pic.bmp");
  }

  // Loads the picture into a destination of width x height bytes (at least
  // one) filled with kUntouchedByte, between canaries; its result.
  int32_t load(const Picture& p, uint32_t dst_bytes) {
    // The size is remembered for dst() and for the upper canary. For 8 bytes the fill covers 64 +
    // 8 + 64 = 136, starting 64 below the buffer.
    write_file("pic.bmp", bitmap_file(p));
    dst_bytes_ = dst_bytes;
    recomp::guest_fill(ctx, kBuffer - kCanary, kUntouchedByte, dst_bytes + 2 * kCanary);
    return call(LoadBitmapPixels, kBitmapPath, kBuffer);
  }
  // Only for sizes whose product is a sensible number. Pictures with broken headers must use the
  // form above with a size of their own, as the product could overflow or be negative.
  int32_t load(const Picture& p) { return load(p, static_cast<uint32_t>(p.width * p.height)); }
  std::string dst() { return guest_bytes(kBuffer, dst_bytes_); }
  bool canaries_intact() {
    const std::string untouched(kCanary, static_cast<char>(kUntouchedByte));
    return guest_bytes(kBuffer - kCanary, kCanary) == untouched &&
           guest_bytes(kBuffer + dst_bytes_, kCanary) == untouched;
  }
  // Every file closed and every block given back.
  void expect_clean() {
    // Needed after failures as much as after successes: a loader leaving early must still give
    // back what it took.
    EXPECT_TRUE(open_handles().empty());
    EXPECT_EQ(blocks_in_use(), 0);
  }

  uint32_t dst_bytes_ = 0;
};

TEST_F(BitmapTest, PlainRowsAreTurnedTopDownWithoutPadding) {
  struct Case {
    int32_t width, height;
  } cases[] = {{640, 480}, {3, 2}, {4, 3}, {5, 1}, {1, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    // Rows in the file are padded to a multiple of four: width 3 takes 4 bytes, width 5 takes 8,
    // and 640 needs none.
    const int32_t stride = (c.width + 3) & ~3;
    Picture p{c.width, c.height};
    std::string expected;
    // File row f (bottom first) holds bytes f * 7 + x; padding bytes 0xAB.
    for (int32_t f = 0; f < c.height; ++f)
      for (int32_t x = 0; x < stride; ++x) p.data += static_cast<char>(x < c.width ? f * 7 + x : 0xAB);
    // For 3 x 2 the file holds 0 1 2 and then 7 8 9, each with one padding byte. The destination
    // must read 7 8 9 0 1 2. In the large picture the values wrap to their low byte, the same on
    // both sides.
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) expected += static_cast<char>((c.height - 1 - y) * 7 + x);
    ASSERT_EQ(load(p), 1);
    EXPECT_EQ(dst(), expected);
    EXPECT_TRUE(canaries_intact());
    expect_clean();
  }
}

TEST_F(BitmapTest, RunLengthCodesStayInsideThePictureAndTheData) {
  // A pixel no code has written. The loader does not clear the destination, so skipped pixels keep
  // this value.
  const char E = static_cast<char>(kUntouchedByte);
  struct Case {
    const char* name;
    int32_t width, height;
    // Pairs of bytes: a count and a colour, or a zero and a command. Command 0 ends the line, 1
    // ends the picture, 2 is followed by a step right and up, and 3 or more announces that many
    // single pixels.
    std::string codes;
    // The codes start with the bottom row, so what they write first stands last here. In the delta
    // case the step of 2 right and 1 up puts the 9 at the third place of the upper row.
    std::string expected;  // the destination afterwards, top row first
  } cases[] = {
      {"a run, then the end of a line and of the picture", 4, 2, bytes({3, 7, 0, 0, 0, 1}),
       std::string(4, E) + bytes({7, 7, 7}) + E},
      {"an odd absolute run skips its padding byte", 4, 2, bytes({0, 3, 1, 2, 3, 0x55, 1, 9, 0, 1}),
       std::string(4, E) + bytes({1, 2, 3, 9})},
      {"an even absolute run has none", 4, 2, bytes({0, 4, 1, 2, 3, 4, 0, 0, 1, 9, 0, 1}),
       bytes({9, E, E, E, 1, 2, 3, 4})},
      {"a delta moves right and up", 4, 2, bytes({0, 2, 2, 1, 1, 9, 0, 1}), bytes({E, E, 9, E}) + std::string(4, E)},
      {"an end of line on the top row ends the picture", 4, 1, bytes({1, 5, 0, 0, 1, 6, 0, 1}), bytes({5, E, E, E})},
      {"a run past the row's end does not reach the next row", 4, 2, bytes({6, 7, 0, 1}),
       std::string(4, E) + std::string(4, 7)},
      {"an absolute run past the row's end neither", 4, 2, bytes({0, 6, 1, 2, 3, 4, 5, 6, 0, 1}),
       std::string(4, E) + bytes({1, 2, 3, 4})},
      {"a delta past the row's end drops the pixels behind it", 4, 2, bytes({0, 2, 9, 0, 2, 8, 0, 0, 1, 6, 0, 1}),
       bytes({6, E, E, E}) + std::string(4, E)},
      {"a delta above the top row ends the picture", 4, 2, bytes({0, 2, 0, 5, 1, 9, 0, 0, 1, 9}), std::string(8, E)},
      {"a line without an end of picture reads zeros to the top", 4, 2, bytes({2, 3}),
       std::string(4, E) + bytes({3, 3, E, E})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Eight bits with encoding 1, the run-length one; the codes take the place of the pixel rows.
    Picture p{c.width, c.height, 8, 1, c.codes};
    ASSERT_EQ(load(p), 1);
    EXPECT_EQ(dst(), c.expected);
    EXPECT_TRUE(canaries_intact());
    expect_clean();
  }
}

// Three runs set 5, 6 and 7, then 0, 5 announces five more pixels. The fourth pixel must stay
// untouched; 0x44 there would mean that the loader had read on.
TEST_F(BitmapTest, CodesRunningOffTheEndOfTheDataReadNoFurther) {
  // A 4 x 1 picture has a work block of 8 bytes, which these codes fill: the
  // absolute run announced last has no bytes left, and the bytes behind the
  // block (whatever the heap holds there) are not taken as pixels.
  Picture p{4, 1, 8, 1, bytes({1, 5, 1, 6, 1, 7, 0, 5}) + std::string(16, 0x44)};
  ASSERT_EQ(load(p), 1);
  EXPECT_EQ(dst(), bytes({5, 6, 7, static_cast<char>(kUntouchedByte)}));
  EXPECT_TRUE(canaries_intact());
  expect_clean();
}

TEST_F(BitmapTest, PicturesItCannotLoadAreRefusedWithEverythingGivenBack) {
  struct Case {
    const char* name;
    // Width, height, bits, encoding, data and the two signature letters; what a case leaves out
    // keeps its default. The huge width times 3 is 6442450941, more than 32 bits can hold.
    Picture picture;
  } cases[] = {
      {"4 bits", {4, 2, 4}},
      {"24 bits", {4, 2, 24}},
      {"not a bitmap", {4, 2, 8, 0, std::string(8, 1), "MB"}},
      {"no width", {0, 2}},
      {"no rows", {4, 0}},
      {"rows top-down", {4, -2}},
      {"a work block past 32 bits", {0x7FFFFFFF, 3}},
      {"a negative width", {-8, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fixed size, since the products of these widths and heights are zero, negative or too
    // large.
    EXPECT_EQ(load(c.picture, 8), 0);
    EXPECT_EQ(dst(), std::string(8, static_cast<char>(kUntouchedByte)));
    expect_clean();
  }

  plant_cstr(kBitmapPath, "missing.bmp");
  EXPECT_EQ(call(LoadBitmapPixels, kBitmapPath, kBuffer), 0);

  // An encoding it doesn't know leaves the picture alone but is no failure.
  plant_cstr(kBitmapPath, "pic.bmp");
  // Success here only means that the file could be read: the untouched destination shows that no
  // pixel was set.
  EXPECT_EQ(load(Picture{4, 2, 8, 2, std::string(8, 3)}), 1);
  EXPECT_EQ(dst(), std::string(8, static_cast<char>(kUntouchedByte)));
  expect_clean();
}

TEST_F(BitmapTest, FailedStepsCloseTheFileAndFreeTheBlock) {
  const Picture p{4, 2, 8, 0, std::string(8, 1)};

  // The headers have been read by then, so the file is open when the block is refused and must
  // still be closed.
  stand_in(AllocMemBlock, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(load(p), 0);
  expect_clean();

  // Puts the real allocation back, so that the next failure happens with a block in hand.
  stand_in(AllocMemBlock, [](GuestContext& c, uint32_t index_out, uint32_t size, uint32_t name) {
    return AllocMemBlock.call_original(c, index_out, size, name);
  });
  // The pixel read fails (the headers still read).
  stand_in(FileRead, [](GuestContext& c, uint32_t handle, uint32_t buffer, uint32_t count) {
    // The reads are told apart by their byte count alone. The picture must therefore be of a size
    // whose pixel read matches neither header.
    const bool header = count == kBitmapFileHeaderSize || count == kBitmapInfoHeaderSize;
    return header ? FileRead.call_original(c, handle, buffer, count) : 0;
  });
  EXPECT_EQ(load(p), 0);
  EXPECT_EQ(dst(), std::string(8, static_cast<char>(kUntouchedByte)));
  expect_clean();
}

TEST_F(BitmapTest, HeadersAreReadIntoTheCallersBuffers) {
  write_file("pic.bmp", bitmap_file(Picture{33, 17}));
  EXPECT_EQ(call(ReadBitmapHeaders, kBitmapPath, kBuffer, kBuffer + 0x100), 1);
  EXPECT_EQ(guest_bytes(kBuffer, 2), "BM");
  // File header, info header and 256 colours of four bytes: the pixels start at 1078.
  EXPECT_EQ(ctx.read32(kBuffer + kBitmapPixelOffset), 14u + 40 + 1024);
  EXPECT_EQ(ctx.read_i32(kBuffer + 0x100 + kBitmapWidth), 33);
  EXPECT_EQ(ctx.read_i32(kBuffer + 0x100 + kBitmapHeight), 17);
  expect_clean();

  plant_cstr(kBitmapPath, "missing.bmp");
  EXPECT_EQ(call(ReadBitmapHeaders, kBitmapPath, kBuffer, kBuffer + 0x100), 0);
  expect_clean();
}

TEST_F(BitmapTest, PaletteEntriesAreTurnedToRedGreenBlueWithinTheRecord) {
  Picture p{4, 2, 8, 0, std::string(8, 0)};
  // Red in the third byte, green in the second and blue in the lowest, all different for nearly
  // every entry, so that swapped channels or shifted entries are noticed.
  for (uint32_t i = 0; i < 256; ++i) p.colours.push_back(i << 16 | (255 - i) << 8 | (i ^ 0x5A));
  write_file("pic.bmp", bitmap_file(p));
  // The entries follow a head of two 16-bit words, hence the 4.
  auto entry = [&](uint32_t i) { return ctx.read32(kBuffer + 4 + 4 * i); };
  // Red and blue change places and the top byte becomes 4. Entry 10 is 0x0AF550 in the file and
  // 0x0450F50A in the record.
  auto expected = [](uint32_t i) { return i | (255 - i) << 8 | (i ^ 0x5A) << 16 | 4u << 24; };
  const uint32_t kOld = 0x11223344;

  struct Case {
    int32_t first, last;
    uint32_t from, to;  // the entries that change
  } cases[] = {{0, 255, 0, 255}, {10, 12, 10, 12}, {10, 9, 1, 0}, {-5, 300, 0, 255}, {250, 1000, 250, 255}};
  // The range is cut to the table: -5 to 300 becomes 0 to 255, and 250 to 1000 ends at 255. For 10
  // to 9 no entry may change, written here as from 1 to 0, which no index satisfies.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last);
    // The head and 256 entries are 257 words, and the last of the 258 shows whether a write ran
    // past the record.
    for (uint32_t i = 0; i < 258; ++i) plant32(kBuffer + 4 * i, kOld);  // the record and one word behind it
    ASSERT_EQ(call(LoadBitmapPalette, kBitmapPath, kBuffer, c.first, c.last), 1);
    // The head is written whatever the range, even when no entry changes.
    EXPECT_EQ(ctx.read16(kBuffer), 0x300);
    EXPECT_EQ(ctx.read16(kBuffer + 2), 256);
    for (uint32_t i = 0; i < 256; ++i)
      ASSERT_EQ(entry(i), i >= c.from && i <= c.to ? expected(i) : kOld) << "entry " << i;
    EXPECT_EQ(ctx.read32(kBuffer + kPaletteRecordSize), kOld);
    expect_clean();
  }

  // A file cut short inside its colour table: the entries it lacks are black,
  // not the table the last call read.
  ASSERT_EQ(call(LoadBitmapPalette, kBitmapPath, kBuffer, 0, 255), 1);
  // Ten whole colours and two bytes of the eleventh. The file gives them as blue, green, red, so
  // only the red of entry 10 is missing.
  write_file("pic.bmp", bitmap_file(p).substr(0, 14 + 40 + 4 * 10 + 2));
  // A short colour table still counts as success.
  ASSERT_EQ(call(LoadBitmapPalette, kBitmapPath, kBuffer, 0, 255), 1);
  for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(entry(i), expected(i)) << "entry " << i;
  EXPECT_EQ(entry(10), (255u - 10) << 8 | (10u ^ 0x5A) << 16 | 4u << 24);  // its blue and green came
  for (uint32_t i = 11; i < 256; ++i) ASSERT_EQ(entry(i), 4u << 24) << "entry " << i;
  expect_clean();

  // A colour table the file refuses to give: nothing changes.
  write_file("pic.bmp", bitmap_file(p));
  // Picks out the colour table by its size of 1024 bytes and fails only that read.
  stand_in(FileRead, [](GuestContext& c, uint32_t handle, uint32_t buffer, uint32_t count) {
    return count == 1024 ? 0 : FileRead.call_original(c, handle, buffer, count);
  });
  for (uint32_t i = 0; i < 256; ++i) plant32(kBuffer + 4 * i, kOld);
  EXPECT_EQ(call(LoadBitmapPalette, kBitmapPath, kBuffer, 0, 255), 0);
  // Starts at the head, not at the first entry: the record may not be touched before the table has
  // been read.
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(ctx.read32(kBuffer + 4 * i), kOld) << "word " << i;
  expect_clean();
  // Passes every read through again, so that the refusal below comes from the picture's 24 bits
  // alone.
  stand_in(FileRead, [](GuestContext& c, uint32_t handle, uint32_t buffer, uint32_t count) {
    return FileRead.call_original(c, handle, buffer, count);
  });

  p.bits = 24;
  write_file("pic.bmp", bitmap_file(p));
  plant32(kBuffer, kOld);
  EXPECT_EQ(call(LoadBitmapPalette, kBitmapPath, kBuffer, 0, 255), 0);
  EXPECT_EQ(ctx.read32(kBuffer), kOld);
  expect_clean();
}

TEST_F(BitmapTest, ScramblingBothWays) {
  const std::string marker(1, static_cast<char>(kScrambleMarker));
  struct Case {
    const char* name;
    std::string buffer;
    // The length goes in through a word in memory and comes back changed. For unscrambling it
    // includes the marker, for scrambling it does not.
    uint32_t length, mode, key;
    std::string after;
    uint32_t length_after;
  } cases[] = {
      {"unscrambled and moved down; the last byte stays", marker + bytes({0x61 ^ 0x2C, 0x62 ^ 0x2C}), 3, 1, 0x2C,
       bytes({0x61, 0x62, 0x62 ^ 0x2C}), 2},
      {"only the marker", marker, 1, 1, 0x2C, marker, 0},
      {"an empty buffer", marker, 0, 1, 0x2C, marker, 0},
      {"plain text passes", "plain", 5, 1, 0x2C, "plain", 5},
      {"the low bytes of mode and key", marker + bytes({0x41 ^ 0xAB}), 2, 0x301, 0x7AB, bytes({0x41, 0x41 ^ 0xAB}), 1},
      // Scrambling counts the payload, which the caller put from buffer[1] on.
      {"scrambled behind the marker", bytes({0, 0x61, 0x62}), 2, 0, 0x2C, marker + bytes({0x61 ^ 0x2C, 0x62 ^ 0x2C}),
       3},
      {"other modes change nothing", marker + "xy", 3, 2, 0x2C, marker + "xy", 3},
  };
  // Mode 1 undoes the key and drops the marker, so length 3 becomes 2; mode 0 adds it, so 2
  // becomes 3. Only the low bytes count: 0x301 acts as mode 1 and 0x7AB as key 0xAB.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plant_bytes(kBuffer, std::vector<uint8_t>(c.buffer.begin(), c.buffer.end()));
    plant32(kWord, c.length);
    call(UnscrambleBuffer, kBuffer, c.mode, c.key, kWord);
    // Compares the whole buffer, not just the new length, so that the byte left behind the moved
    // text is checked too.
    EXPECT_EQ(guest_bytes(kBuffer, static_cast<uint32_t>(c.buffer.size())), c.after);
    EXPECT_EQ(ctx.read32(kWord), c.length_after);
  }

  // Scrambling then unscrambling with one key gives the payload back at the start.
  const std::string payload = "Some text\r\nof a script";
  // Written one byte in, because scrambling puts its marker at the start of the buffer.
  plant_bytes(kBuffer + 1, std::vector<uint8_t>(payload.begin(), payload.end()));
  plant32(kWord, static_cast<uint32_t>(payload.size()));
  // Both calls share the length word: 22 characters become 23 with the marker, and the second call
  // needs exactly that number to return to 22.
  call(UnscrambleBuffer, kBuffer, 0u, 0x93u, kWord);
  call(UnscrambleBuffer, kBuffer, 1u, 0x93u, kWord);
  EXPECT_EQ(ctx.read32(kWord), payload.size());
  EXPECT_EQ(guest_bytes(kBuffer, static_cast<uint32_t>(payload.size())), payload);
}

}  // namespace
}  // namespace game::exe::test
