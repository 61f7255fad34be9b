// The picture command's file writer: files read back byte for byte and
// through a small bitmap reader of the test's own, the reduction, the
// counter, and every failure giving its work block back.
#include "exe/display/picture_writer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exe/display/display.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/process.h"
#include "shell/shell_test.h"
#include "little_endian.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kWrittenScreen = 0x09000000u;  // 640 x 480 16-bit pixels
constexpr uint32_t kInGamePicturePrefix = 0x4c2064u;  // the text the in-game screen passes
constexpr int32_t kWriterPitchPixels = 640;
constexpr uint32_t kCloseRecorder = 0x0F100000u;
constexpr uint32_t kFailingWrite = 0x0F100100u;

using recomp::testkit::le16;
using recomp::testkit::le32;

// ---- an independent reader of 24-bit bitmap files ----

struct Bgr {
  uint8_t b, g, r;
  bool operator==(const Bgr&) const = default;
};

struct Bitmap {
  std::string error;  // empty when the file is a sound 24-bit bitmap
  int32_t width = 0, height = 0;
  std::vector<std::vector<Bgr>> rows;  // top row first
};

uint32_t u32(const std::string& f, size_t at) {
  return static_cast<uint8_t>(f[at]) | static_cast<uint8_t>(f[at + 1]) << 8 | static_cast<uint8_t>(f[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(f[at + 3])) << 24;
}
uint16_t u16(const std::string& f, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(f[at]) | static_cast<uint8_t>(f[at + 1]) << 8);
}

Bitmap read_bitmap(const std::string& f) {
  Bitmap bmp;
  if (f.size() < 54) return {"shorter than its headers"};
  if (f.compare(0, 2, "BM") != 0) return {"no BM signature"};
  if (u32(f, 2) != f.size()) return {"size field " + std::to_string(u32(f, 2)) + " for " + std::to_string(f.size())};
  const uint32_t offset = u32(f, 10);
  if (u32(f, 14) != 40) return {"info header size"};
  bmp.width = static_cast<int32_t>(u32(f, 18));
  const auto height = static_cast<int32_t>(u32(f, 22));
  if (u16(f, 26) != 1 || u16(f, 28) != 24 || u32(f, 30) != 0) return {"not plain 24-bit"};
  if (u32(f, 46) != 0 || bmp.width < 0) return {"colour table or negative width"};
  bmp.height = height < 0 ? -height : height;
  const size_t stride = (static_cast<size_t>(bmp.width) * 3 + 3) / 4 * 4;
  if (offset + stride * bmp.height > f.size()) return {"pixel data cut short"};
  bmp.rows.resize(static_cast<size_t>(bmp.height));
  for (int32_t i = 0; i < bmp.height; ++i) {
    const size_t at = offset + stride * static_cast<size_t>(i);
    auto& row = bmp.rows[static_cast<size_t>(height > 0 ? bmp.height - 1 - i : i)];
    for (int32_t x = 0; x < bmp.width; ++x)
      row.push_back({static_cast<uint8_t>(f[at + 3 * x]), static_cast<uint8_t>(f[at + 3 * x + 1]),
                     static_cast<uint8_t>(f[at + 3 * x + 2])});
    for (size_t pad = static_cast<size_t>(bmp.width) * 3; pad < stride; ++pad)
      if (f[at + pad] != 0) return {"non-zero padding"};
  }
  return bmp;
}

// 5-6-5 and 5-5-5 as the picture shows them, 8 bits a channel.
Bgr from565(uint16_t p) {
  return {static_cast<uint8_t>((p & 0x1F) << 3), static_cast<uint8_t>(((p >> 5) & 0x3F) << 2),
          static_cast<uint8_t>(((p >> 11) & 0x1F) << 3)};
}

class PictureWriterTest : public ShellTest {
 protected:
  PictureWriterTest() {
    stand_in(IsRgb565, [this](GuestContext&) { return layout; });
    plant_cstr(kPictureNameFormat, "%s%d.bmp");
    plant_cstr(kInGamePicturePrefix, "shot");
    plant_cstr(kPictureWorkBlockName, "picture work");
    // CloseHandle, counted.
    const uint32_t close = ctx.read32(kCloseHandleSlot);
    install_function(kCloseRecorder, [this, close](GuestContext& c) {
      recomp::detail::Shape<recomp::Stdcall, uint32_t(uint32_t)>::serve(c, [this, close](GuestContext& g, uint32_t h) {
        ++closed;
        return recomp::call_guest<recomp::Stdcall, uint32_t(uint32_t)>(g, close, h);
      });
    });
    plant32(kCloseHandleSlot, kCloseRecorder);
    plant32(kScreenshotCounter, 0);
  }

  void plant_pixel(int32_t x, int32_t y, uint16_t p) {
    plant16(kWrittenScreen + 2u * static_cast<uint32_t>(y * kWriterPitchPixels + x), p);
  }
  uint16_t pattern(int32_t x, int32_t y) { return static_cast<uint16_t>(x * 37 + y * 1013 + 5); }
  void plant_pattern() {
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x) plant_pixel(x, y, pattern(x, y));
  }

  int32_t write(int32_t x, int32_t y, int32_t w, int32_t h, double scale, uint32_t pixels = kWrittenScreen) {
    return call(WriteBmpFile, kInGamePicturePrefix, x, y, w, h, kWriterPitchPixels, pixels, -1, scale);
  }

  int32_t layout = kLayout565;
  int closed = 0;
};

TEST_F(PictureWriterTest, SmallPictureByteForByte) {
  const uint16_t top[3] = {0xFFFF, 0xF800, 0x07E0}, bottom[3] = {0x001F, 0x0000, 0x8410};
  for (int32_t i = 0; i < 3; ++i) plant_pixel(10 + i, 20, top[i]), plant_pixel(10 + i, 21, bottom[i]);

  ASSERT_EQ(write(10, 20, 3, 2, 1.0), 1);
  const std::string header = "BM" + le32(78) + le32(0) + le32(54) + le32(40) + le32(3) + le32(2) + le16(1) +
                             le16(24) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0);
  const std::string rows = std::string("\xF8\x00\x00" "\x00\x00\x00" "\x80\x80\x80" "\x00\x00\x00", 12) +
                           std::string("\xF8\xFC\xF8" "\x00\x00\xF8" "\x00\xFC\x00" "\x00\x00\x00", 12);
  EXPECT_EQ(read_file("shot1.bmp"), header + rows);

  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].name, "shot1.bmp");
  EXPECT_EQ(creates[0].access, 0xC0000000u);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_EQ(ctx.read_i32(kScreenshotCounter), 1);
}

TEST_F(PictureWriterTest, HalfSizeKeepsTheLastPixelOfEachCell) {
  plant_pattern();
  ASSERT_EQ(write(60, 34, 520, 340, 0.5), 1);
  const std::string file = read_file("shot1.bmp");
  EXPECT_EQ(file.size(), 132654u);
  const Bitmap bmp = read_bitmap(file);
  ASSERT_EQ(bmp.error, "");
  ASSERT_EQ(bmp.width, 260);
  ASSERT_EQ(bmp.height, 170);
  // Each 2 x 2 cell keeps its right column and its top row.
  for (int32_t t = 0; t < 170; ++t)
    for (int32_t x = 0; x < 260; ++x)
      ASSERT_EQ(bmp.rows[t][x], from565(pattern(60 + 2 * x + 1, 34 + 2 * t))) << x << "," << t;
}

TEST_F(PictureWriterTest, FifthSizeCoversTheWholePicture) {
  // The rectangle one colour, the screen around it another.
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x)
      plant_pixel(x, y, x >= 60 && x < 580 && y >= 34 && y < 374 ? 0x8410 : 0xFFFF);
  ASSERT_EQ(write(60, 34, 520, 340, 0.2), 1);
  const std::string file = read_file("shot1.bmp");
  EXPECT_EQ(file.size(), 21270u);
  const Bitmap bmp = read_bitmap(file);
  ASSERT_EQ(bmp.error, "");
  ASSERT_EQ(bmp.width, 104);
  ASSERT_EQ(bmp.height, 68);
  for (const auto& row : bmp.rows)
    for (const Bgr& p : row) ASSERT_EQ(p, (Bgr{0x80, 0x80, 0x80}));
}

TEST_F(PictureWriterTest, FormatsAndTheCornerClamp) {
  struct Case {
    int32_t layout, x, y;
    uint16_t pixel;  // planted at the clamped corner
    Bgr want;
  } cases[] = {
      {kLayout565, 5, 6, 0xFFFF, {0xF8, 0xFC, 0xF8}},
      {kLayout555, 5, 6, 0x7FFF, {0xF8, 0xF8, 0xF8}},
      {kLayout555, 5, 6, 0x7C1F, {0xF8, 0x00, 0xF8}},
      {kLayout555, 5, 6, 0x03E0, {0x00, 0xF8, 0x00}},
      {kLayout565, -5, 500, 0x07E0, {0x00, 0xFC, 0x00}},  // taken as (0, 479)
      {kLayout565, 900, -1, 0x001F, {0xF8, 0x00, 0x00}},  // taken as (639, 0)
  };
  int number = 0;
  for (const Case& c : cases) {
    layout = c.layout;
    plant_pixel(std::clamp(c.x, 0, 639), std::clamp(c.y, 0, 479), c.pixel);
    ASSERT_EQ(write(c.x, c.y, 1, 1, 1.0), 1);
    const Bitmap bmp = read_bitmap(read_file("shot" + std::to_string(++number) + ".bmp"));
    ASSERT_EQ(bmp.error, "");
    ASSERT_EQ(bmp.width, 1);
    ASSERT_EQ(bmp.height, 1);
    EXPECT_EQ(bmp.rows[0][0], c.want) << c.layout << " " << c.x << "," << c.y;
  }
}

TEST_F(PictureWriterTest, CounterFormOnlySetsTheNumber) {
  plant32(kScreenshotCounter, 41);
  EXPECT_EQ(call(WriteBmpFile, 0x4fa524u, 0, 0, 0, 0, 0, 0u, 0, 0.0), 1);
  EXPECT_EQ(ctx.read_i32(kScreenshotCounter), 0);
  EXPECT_TRUE(creates.empty());
  EXPECT_EQ(blocks_in_use(), 0);

  ASSERT_EQ(write(0, 0, 2, 2, 1.0), 1);
  EXPECT_TRUE(file_exists("shot1.bmp"));
  EXPECT_EQ(call(WriteBmpFile, kInGamePicturePrefix, 0, 0, 0, 0, 0, 0u, 7, 0.0), 1);
  ASSERT_EQ(write(0, 0, 2, 2, 1.0), 1);
  EXPECT_TRUE(file_exists("shot8.bmp"));
}

TEST_F(PictureWriterTest, AnOlderLongerFileIsReplacedWhole) {
  write_file("shot1.bmp", std::string(500, 'x'));
  ASSERT_EQ(write(0, 0, 3, 2, 1.0), 1);
  const std::string file = read_file("shot1.bmp");
  EXPECT_EQ(file.size(), 78u);
  EXPECT_EQ(read_bitmap(file).error, "");
}

// A rectangle without rows or without columns is a picture of 0 x 0: the
// column sum is taken only inside a row, and the row sum only for a row of
// pixels.
TEST_F(PictureWriterTest, ARectangleWithoutRowsOrColumnsIsAnEmptyPicture) {
  const struct {
    int32_t width, height;
  } cases[] = {{4, 0}, {0, 4}, {-3, 4}, {4, -1}};
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    ASSERT_EQ(write(0, 0, c.width, c.height, 1.0), 1);
    const std::string file = read_file("shot" + std::to_string(++number) + ".bmp");
    ASSERT_EQ(file.size(), 54u);
    EXPECT_EQ(u32(file, 2), 54u);
    EXPECT_EQ(u32(file, 18), 0u);  // width
    EXPECT_EQ(u32(file, 22), 0u);  // height
    EXPECT_EQ(blocks_in_use(), 0);
  }
}

TEST_F(PictureWriterTest, FailuresTakeTheNumberAndGiveTheBlockBack) {
  // The file cannot be made.
  plant_cstr(kInGamePicturePrefix, "no such folder/shot");
  EXPECT_EQ(write(0, 0, 4, 4, 0.5), 0);
  EXPECT_EQ(ctx.read_i32(kScreenshotCounter), 1);
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_EQ(closed, 0);

  // A write fails: the file is closed too.
  plant_cstr(kInGamePicturePrefix, "shot");
  auto& failing = fake(kFailingWrite).returns(0).pops(20);
  const uint32_t real_write = ctx.read32(kWriteFileSlot);
  plant32(kWriteFileSlot, kFailingWrite);
  EXPECT_EQ(write(0, 0, 4, 4, 0.5), 0);
  EXPECT_EQ(failing.count(), 1u);
  EXPECT_EQ(ctx.read_i32(kScreenshotCounter), 2);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(blocks_in_use(), 0);
  plant32(kWriteFileSlot, real_write);

  // A failed screen lock hands over no pixels: nothing is read or written.
  EXPECT_EQ(write(0, 0, 4, 4, 0.5, 0u), 0);
  EXPECT_EQ(ctx.read_i32(kScreenshotCounter), 3);
  EXPECT_FALSE(file_exists("shot3.bmp"));
  EXPECT_EQ(blocks_in_use(), 0);

  // A work block that is not given back fails the picture, written as it is.
  stand_in(FreeMemBlock, [](GuestContext&, int32_t) { return 0; });
  EXPECT_EQ(write(0, 0, 4, 4, 0.5), 0);
  EXPECT_TRUE(file_exists("shot4.bmp"));

  // No work block.
  stand_in(AllocMemBlock, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(write(0, 0, 4, 4, 0.5), 0);
  EXPECT_EQ(ctx.read_i32(kScreenshotCounter), 5);
  EXPECT_FALSE(file_exists("shot5.bmp"));
}

// Half size of an odd width: the last column's sum truncates onto the
// picture's width, past its last pixel, and lands nowhere; the row's padding
// stays zero.
TEST_F(PictureWriterTest, ASumPastTheLastColumnLandsNowhere) {
  plant_pattern();
  ASSERT_EQ(write(10, 20, 3, 3, 0.5), 1);
  const std::string file = read_file("shot1.bmp");
  ASSERT_EQ(file.size(), 54u + 4u);
  const Bgr kept = from565(pattern(11, 21));
  EXPECT_EQ(file.substr(54), std::string({char(kept.b), char(kept.g), char(kept.r), '\0'}));
}

TEST_F(PictureWriterTest, FactorsAboveOneStayInsideTheirBlock) {
  plant_pattern();
  ASSERT_EQ(write(100, 100, 3, 2, 2.0), 1);
  const Bitmap bmp = read_bitmap(read_file("shot1.bmp"));
  ASSERT_EQ(bmp.error, "");
  ASSERT_EQ(bmp.width, 6);
  ASSERT_EQ(bmp.height, 4);
  // Every other pixel holds a source pixel; the ones between stay black.
  EXPECT_EQ(bmp.rows[3][0], from565(pattern(100, 101)));
  EXPECT_EQ(bmp.rows[1][4], from565(pattern(102, 100)));
  EXPECT_EQ(bmp.rows[0][0], (Bgr{0, 0, 0}));
  EXPECT_EQ(blocks_in_use(), 0);
}

}  // namespace
}  // namespace game::exe::test
