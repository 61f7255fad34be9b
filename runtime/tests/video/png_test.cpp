#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "guest_test.h"
#include "video/png.h"
#include "png_decode.h"
#include "temp_folder.h"

namespace recomp {
namespace {

using png_test::be32;
using png_test::decode_png;
using png_test::read_file;

// Pixels whose every byte depends on its position, so a shifted or dropped
// byte shows.
std::vector<uint8_t> pattern(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(size_t{width} * height * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return pixels;
}

struct Blocks {
  std::vector<uint8_t> headers;  // BFINAL/BTYPE byte of each stored block
  std::vector<size_t> lengths;
};
// Walks the stored blocks of an IDAT's zlib stream.
Blocks stored_blocks(const std::vector<uint8_t>& idat) {
  Blocks blocks;
  size_t at = 2;
  while (at + 5 <= idat.size()) {
    const size_t n = idat[at + 1] | idat[at + 2] << 8;
    EXPECT_EQ((idat[at + 3] | idat[at + 4] << 8), (~n & 0xFFFF));
    blocks.headers.push_back(idat[at]);
    blocks.lengths.push_back(n);
    at += 5 + n;
    if (blocks.headers.back() & 1) break;
  }
  EXPECT_EQ(at + 4, idat.size()) << "the Adler-32 follows the last block";
  return blocks;
}

TEST(PngWriter, FilesDecodeToTheSamePixels) {
  struct Case {
    uint32_t width, height;
    std::vector<size_t> blocks;  // lengths of the stored blocks
  };
  const Case cases[] = {
      {1, 1, {4}},
      {2, 1, {7}},
      {3, 5, {50}},
      {1456, 15, {65535}},           // exactly one full block, final
      {21845, 1, {65535, 1}},        // one byte more: a second block of one byte
      {640, 480, {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535,
                  65535, 4590}},
  };
  testkit::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::vector<uint8_t> pixels = pattern(c.width, c.height);
    const std::string path = folder / "p.png";
    ASSERT_TRUE(write_png(path, c.width, c.height, pixels));
    const std::vector<uint8_t> file = read_file(path);
    EXPECT_EQ(file, encode_png(c.width, c.height, pixels));
    std::string why;
    const auto png = decode_png(file, why);
    ASSERT_TRUE(png) << why;
    EXPECT_EQ(png->chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(png->width, c.width);
    EXPECT_EQ(png->height, c.height);
    EXPECT_TRUE(png->pixels == pixels);
    EXPECT_EQ(png->idat[0], 0x78);
    EXPECT_EQ(png->idat[1], 0x01);
    const Blocks blocks = stored_blocks(png->idat);
    EXPECT_EQ(blocks.lengths, c.blocks);
    std::vector<uint8_t> headers(c.blocks.size(), 0);
    headers.back() = 1;
    EXPECT_EQ(blocks.headers, headers);
  }
}

TEST(PngWriter, FullScreenPictureHasTheExpectedImageDataLength) {
  const std::vector<uint8_t> file = encode_png(640, 480, pattern(640, 480));
  EXPECT_EQ(be32(file, 33), 922161u);
  EXPECT_EQ(file.size(), 8u + 25 + 12 + 922161 + 12);
}

// White pixels make the image data's sums as large as they get: the
// Adler-32 must still be reduced in time, and every chunk's CRC match
// (the decoder checks both with zlib's own).
TEST(PngWriter, WhiteAndOddSizedPicturesCarryTheirChecksums) {
  for (const auto& [width, height] : {std::pair{640u, 480u}, std::pair{37u, 3u}, std::pair{5u, 1u}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const std::vector<uint8_t> white(size_t{width} * height * 3, 0xFF);
    std::string why;
    const auto png = decode_png(encode_png(width, height, white), why);
    ASSERT_TRUE(png) << why;
    EXPECT_TRUE(png->pixels == white);
  }
}

TEST(PngWriter, SmallPictureHeaderAndEndAreByteExact) {
  const std::vector<uint8_t> file = encode_png(2, 1, std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
            (std::vector<uint8_t>{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}));
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 16, file.begin() + 29),
            (std::vector<uint8_t>{0, 0, 0, 2, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(file.end() - 12, file.end()),
            (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

TEST(PngWriter, BytesPastThePictureAreLeftOut) {
  std::vector<uint8_t> pixels = pattern(2, 2);
  const std::vector<uint8_t> picture = pixels;
  pixels.insert(pixels.end(), {9, 9, 9, 9});
  std::string why;
  const auto png = decode_png(encode_png(2, 2, pixels), why);
  ASSERT_TRUE(png) << why;
  EXPECT_TRUE(png->pixels == picture);
}

TEST(PngWriter, RefusedPicturesAreReportedAndWriteNothing) {
  struct Case {
    uint32_t width, height;
    size_t bytes;
    const char* reason;
  };
  const Case cases[] = {
      {2, 2, 11, "only 11 pixel bytes for a picture of 2 x 2"},
      {640, 480, 640 * 479 * 3, "only 919680 pixel bytes for a picture of 640 x 480"},
      {0, 4, 12, "a picture of 0 x 4 pixels holds nothing"},
      {4, 0, 12, "a picture of 4 x 0 pixels holds nothing"},
      {0, 0, 0, "a picture of 0 x 0 pixels holds nothing"},
  };
  testkit::TempFolder folder;
  const std::string path = folder / "refused.png";
  for (const Case& c : cases) {
    testkit::CapturedOutput out;
    EXPECT_FALSE(write_png(path, c.width, c.height, std::vector<uint8_t>(c.bytes, 1)));
    EXPECT_EQ(out.text(), "couldn't write " + path + ": " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(encode_png(c.width, c.height, std::vector<uint8_t>(c.bytes, 1)).empty());
  }
  // More image data than one chunk holds: refused before anything is made.
  EXPECT_EQ(png_refusal(0x7FFFFFFF, 1, SIZE_MAX), "the picture is too large for a PNG file");
  EXPECT_EQ(png_refusal(20000, 40000, SIZE_MAX), "the picture is too large for a PNG file");
  EXPECT_FALSE(png_refusal(640, 480, 640 * 480 * 3).has_value());
}

TEST(PngWriter, UnwritablePlaceIsReportedAndLeavesNoFile) {
  testkit::TempFolder folder;
  const std::string missing = folder / "no-such-folder/p.png";
  {
    testkit::CapturedOutput out;
    EXPECT_FALSE(write_png(missing, 1, 1, std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(out.text(), "couldn't write " + missing + ": No such file or directory\n");
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A folder in the way of the file.
  std::filesystem::create_directory(folder / "taken.png");
  testkit::CapturedOutput out;
  EXPECT_FALSE(write_png(folder / "taken.png", 1, 1, std::vector<uint8_t>{1, 2, 3}));
  EXPECT_THAT(out.text(), ::testing::StartsWith("couldn't write " + (folder / "taken.png") + ": "));
}

// A disc that fills up: a small file fails only when it is closed, a large
// one while it is written. Either is reported, and the cut-off file is not
// left to pass for a saved picture. The file is a link to /dev/full, which
// the writer removes, never the device.
TEST(PngWriter, AFullDiscIsReportedAndLeavesNoFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  testkit::TempFolder folder;
  const std::string path = folder / "full.png";
  for (const uint32_t side : {1u, 600u}) {
    std::filesystem::create_symlink("/dev/full", path);
    testkit::CapturedOutput out;
    EXPECT_FALSE(write_png(path, side, side, pattern(side, side))) << side;
    EXPECT_EQ(out.text(), "couldn't write " + path + ": No space left on device\n") << side;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << side;
  }
}

TEST(PngWriter, ExistingFileIsReplaced) {
  testkit::TempFolder folder;
  const std::string path = folder / "p.png";
  ASSERT_TRUE(write_png(path, 3, 3, pattern(3, 3)));
  ASSERT_TRUE(write_png(path, 1, 1, std::vector<uint8_t>{7, 8, 9}));
  std::string why;
  const auto png = decode_png(read_file(path), why);
  ASSERT_TRUE(png) << why;
  EXPECT_EQ(png->pixels, (std::vector<uint8_t>{7, 8, 9}));
}

}  // namespace
}  // namespace recomp
