// Bitmap files drawn into a 16-bit buffer: real BMP files in a temporary game
// folder, read by the game's bitmap readers, clipped to columns 0..638 and
// rows 0..478 wherever they are placed.
#include "exe/dialogs/bitmap_files.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "exe/display/bitmaps.h"
#include "exe/display/display.h"
#include "exe/display/palette.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "loader/imports.h"
#include "shell/shell_test.h"
#include "little_endian.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kBitmapTarget = 0x0A000000u;

using recomp::testkit::le16;
using recomp::testkit::le32;

// Pixel (x, y) has index (x + 3y) mod 200 + 1, except index 7 where x = y;
// colour i is (i, 255 - i, i / 2). Rows bottom-up, padded to four bytes.
uint8_t index_at(int32_t x, int32_t y) { return x == y ? 7 : static_cast<uint8_t>((x + 3 * y) % 200 + 1); }
std::string plain_bitmap_file(int32_t width, int32_t height) {
  std::string data;
  const int32_t stride = (width + 3) & ~3;
  for (int32_t row = height - 1; row >= 0; --row)
    for (int32_t x = 0; x < stride; ++x) data += static_cast<char>(x < width ? index_at(x, row) : 0);
  constexpr uint32_t kOffBits = 14 + 40 + 1024;
  std::string f = "BM" + le32(kOffBits + static_cast<uint32_t>(data.size())) + le32(0) + le32(kOffBits);
  f += le32(40) + le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(height)) + le16(1) + le16(8) +
       le32(0) + le32(static_cast<uint32_t>(data.size())) + le32(0) + le32(0) + le32(0) + le32(0);
  for (uint32_t i = 0; i < 256; ++i) f += le32((i << 16) | ((255 - i) << 8) | (i / 2));
  return f + data;
}
uint16_t colour(uint8_t i) {
  if (i == 255) return 0;  // the converter's table has no entry 255
  const uint32_t r = i, g = 255 - i, b = i / 2;
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

class BitmapFiles : public ShellTest {
 protected:
  BitmapFiles() {
    plant32(kSetFilePointerSlot,
            plant_import("kernel32.dll!SetFilePointer", recomp::kernel32_resolve("SetFilePointer")));
    plant_cstr(kBitmapWorkBlockName, "bitmap work");
    plant_cstr(kPalette16BlockName, "palette16");
    stand_in(IsRgb565, [](GuestContext&) { return 1; });
    stand_in(GetDisplayParam, [](GuestContext&, int32_t n) { return n == 2 ? 2 : 0; });
    recomp::guest_fill(ctx, kBitmapTarget, 0xEE, kScreenPitch * 481);
  }
  int32_t draw(int32_t width, int32_t height, int32_t x, int32_t y, int32_t key) {
    write_file("pic.bmp", plain_bitmap_file(width, height));
    return call(DrawBitmapFile, plant_cstr(kText, "pic.bmp"), kBitmapTarget, kScreenPitch, x, y, key);
  }
  uint16_t target(int32_t x, int32_t y) {
    return ctx.read16(kBitmapTarget + static_cast<uint32_t>(y * kScreenPitch + 2 * x));
  }
  // Every pixel of the buffer is the bitmap's, at (x, y), where drawn, and
  // untouched elsewhere.
  void expect_drawn(int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t right, int32_t bottom) {
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x) {
        const bool inside = x >= std::max(x0, 0) && x < right && y >= std::max(y0, 0) && y < bottom;
        const uint16_t want = inside ? colour(index_at(x - x0, y - y0)) : kUntouchedPixel16;
        if (target(x, y) != want) {
          ADD_FAILURE() << "pixel " << x << ", " << y << " of a " << width << " x " << height << " bitmap at " << x0
                        << ", " << y0;
          return;
        }
      }
  }
};

TEST_F(BitmapFiles, ClipsToTheDrawnAreaWhereverTheBitmapLies) {
  struct Case {
    int32_t width, height, x, y, right, bottom;
  };
  for (const Case& c : {Case{640, 480, 0, 0, 639, 479}, Case{100, 50, 600, 20, 639, 70}, Case{30, 20, -10, 5, 20, 25},
                        Case{30, 20, 5, -15, 35, 5}, Case{30, 20, 700, 10, 639, 30}, Case{30, 20, -40, 10, 0, 30},
                        Case{30, 20, 10, 2000000000, 40, 479}}) {
    recomp::guest_fill(ctx, kBitmapTarget, 0xEE, kScreenPitch * 481);
    EXPECT_EQ(draw(c.width, c.height, c.x, c.y, kBitmapKeyOpaque), 1) << c.x << ", " << c.y;
    expect_drawn(c.x, c.y, c.width, c.height, c.right, c.bottom);
    EXPECT_EQ(call(GetLastBitmapWidth), c.width);
    EXPECT_EQ(call(GetLastBitmapHeight), c.height);
    EXPECT_EQ(blocks_in_use(), 0);
    EXPECT_TRUE(open_handles().empty());
  }
}

TEST_F(BitmapFiles, KeysLeaveTheirIndexTransparent) {
  // The first pixel (0, 0) has index 7, as every pixel with x = y.
  EXPECT_EQ(draw(20, 10, 0, 0, kBitmapKeyFirstPixel), 1);
  EXPECT_EQ(target(3, 3), kUntouchedPixel16);
  EXPECT_EQ(target(4, 3), colour(index_at(4, 3)));
  EXPECT_EQ(draw(20, 10, 100, 100, index_at(5, 0)), 1);
  EXPECT_EQ(target(105, 100), kUntouchedPixel16);
  EXPECT_EQ(target(103, 103), colour(7));
}

TEST_F(BitmapFiles, AFailureKeepsNothingAndLeavesTheBufferAlone) {
  EXPECT_EQ(call(DrawBitmapFile, plant_cstr(kText, "gone.bmp"), kBitmapTarget, kScreenPitch, 0, 0, kBitmapKeyOpaque), 0);
  std::string deep = plain_bitmap_file(8, 8);
  deep[28] = 24;  // bits per pixel: the readers take 8-bit pictures only
  write_file("deep.bmp", deep);
  EXPECT_EQ(call(DrawBitmapFile, plant_cstr(kText, "deep.bmp"), kBitmapTarget, kScreenPitch, 0, 0, kBitmapKeyOpaque), 0);
  EXPECT_EQ(target(0, 0), kUntouchedPixel16);
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(BitmapFiles, ABitmapWithoutPixelsIsRefusedBeforeItsBlock) {
  for (auto [width, height] : {std::pair{0, 8}, std::pair{8, 0}}) {
    std::string empty = plain_bitmap_file(8, 8);
    empty.replace(18, 4, le32(static_cast<uint32_t>(width)));
    empty.replace(22, 4, le32(static_cast<uint32_t>(height)));
    write_file("empty.bmp", empty);
    EXPECT_EQ(call(DrawBitmapFile, plant_cstr(kText, "empty.bmp"), kBitmapTarget, kScreenPitch, 0, 0, kBitmapKeyOpaque), 0)
        << width << " x " << height;
    EXPECT_EQ(blocks_in_use(), 0);
    EXPECT_EQ(target(0, 0), kUntouchedPixel16);
  }
}

TEST_F(BitmapFiles, TheSizeIsRememberedOnlyOnceThePixelsAreIn) {
  // A short file: the width is there, the height is not (it reads 0, not the
  // stack's word). It is refused before its pixels and keeps the size of the
  // last picture drawn.
  ASSERT_EQ(draw(12, 9, 0, 0, kBitmapKeyOpaque), 1);
  // The size lies in the game's two words, which its getters read.
  EXPECT_EQ(ctx.read_i32(kLastBitmapWidth), 12);
  EXPECT_EQ(ctx.read_i32(kLastBitmapHeight), 9);
  plant32(kLastBitmapHeight, 77);
  EXPECT_EQ(call(GetLastBitmapHeight), 77);
  plant32(kLastBitmapHeight, 9);
  write_file("short.bmp", plain_bitmap_file(8, 8).substr(0, 14 + 8));
  for (uint32_t at = ctx.esp - recomp::testkit::kUnsetStackBytes; at < ctx.esp; at += 4) ctx.write32(at, 2);
  EXPECT_EQ(call(DrawBitmapFile, plant_cstr(kText, "short.bmp"), kBitmapTarget, kScreenPitch, 0, 0, kBitmapKeyOpaque), 0);
  EXPECT_EQ(call(GetLastBitmapWidth), 12);
  EXPECT_EQ(call(GetLastBitmapHeight), 9);
  EXPECT_EQ(blocks_in_use(), 0);

  // Pixels that won't read keep the old size; a palette that won't read
  // comes after them and takes the new one.
  std::string failing;
  stand_in(LoadBitmapPixels, [&](GuestContext& g, uint32_t path, uint32_t to) {
    return failing == "pixels" ? 0 : LoadBitmapPixels.call_original(g, path, to);
  });
  stand_in(LoadBitmapPalette, [&](GuestContext& g, uint32_t path, uint32_t palette, int32_t first, int32_t last) {
    return failing == "palette" ? 0 : LoadBitmapPalette.call_original(g, path, palette, first, last);
  });
  struct Case {
    const char* failing;
    int32_t width, height;
  };
  for (const Case& c : {Case{"pixels", 12, 9}, Case{"palette", 20, 15}}) {
    failing.clear();
    ASSERT_EQ(draw(12, 9, 0, 0, kBitmapKeyOpaque), 1);
    failing = c.failing;
    EXPECT_EQ(draw(20, 15, 0, 0, kBitmapKeyOpaque), 0) << c.failing;
    EXPECT_EQ(call(GetLastBitmapWidth), c.width) << c.failing;
    EXPECT_EQ(call(GetLastBitmapHeight), c.height) << c.failing;
    EXPECT_EQ(blocks_in_use(), 0) << c.failing;
  }
}

TEST_F(BitmapFiles, AFailedStepFreesWhatItTookAndNothingElse) {
  // Two blocks of the caller's stay taken throughout.
  const uint32_t word = kText + 0x100;
  ASSERT_EQ(call(AllocMemBlock, word, 16u, plant_cstr(kText + 0x200, "mine")), 1);
  const int32_t mine = ctx.read_i32(word);
  ASSERT_EQ(call(AllocMemBlock, word, 16u, kText + 0x200), 1);
  const int32_t other = ctx.read_i32(word);
  std::vector<int32_t> freed;
  stand_in(FreeMemBlock, [&](GuestContext& c, int32_t index) {
    freed.push_back(index);
    return FreeMemBlock.call_original(c, index);
  });

  stand_in(CloseFileHandle, [](GuestContext&, uint32_t) { return 0u; });
  EXPECT_EQ(draw(8, 8, 0, 0, kBitmapKeyOpaque), 0) << "the size's handle would not close";
  EXPECT_TRUE(freed.empty());
  // A size that can't be learnt still closes the file it was asked of.
  int closes = 0;
  stand_in(CloseFileHandle, [&](GuestContext& c, uint32_t h) {
    ++closes;
    return CloseFileHandle.call_original(c, h);
  });
  stand_in(FileSize, [](GuestContext&, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(draw(8, 8, 0, 0, kBitmapKeyOpaque), 0) << "no size";
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(freed.empty());
  stand_in(FileSize, [](GuestContext& c, uint32_t h, uint32_t out) { return FileSize.call_original(c, h, out); });
  stand_in(CloseFileHandle, [](GuestContext& c, uint32_t h) { return CloseFileHandle.call_original(c, h); });

  stand_in(LoadBitmapPalette, [](GuestContext&, uint32_t, uint32_t, int32_t, int32_t) { return 0; });
  EXPECT_EQ(draw(8, 8, 0, 0, kBitmapKeyOpaque), 0) << "no palette";
  EXPECT_EQ(blocks_in_use(), 2);
  stand_in(LoadBitmapPalette, [](GuestContext& c, uint32_t path, uint32_t palette, int32_t first, int32_t last) {
    return LoadBitmapPalette.call_original(c, path, palette, first, last);
  });

  // A colour table that was never made is not freed, whatever the stack
  // held where its index goes: here the index of one of the caller's blocks.
  stand_in(BuildPalette16, [](GuestContext&, uint32_t, uint32_t, int32_t) { return 0; });
  for (uint32_t at = ctx.esp - recomp::testkit::kUnsetStackBytes; at < ctx.esp; at += 4)
    ctx.write32(at, static_cast<uint32_t>(other));
  freed.clear();
  EXPECT_EQ(draw(8, 8, 0, 0, kBitmapKeyOpaque), 0) << "no colour table";
  EXPECT_EQ(std::count(freed.begin(), freed.end(), other), 0);
  EXPECT_FALSE(block_freed(other));
  EXPECT_FALSE(block_freed(mine));
  EXPECT_EQ(blocks_in_use(), 2);
  EXPECT_EQ(target(0, 0), kUntouchedPixel16);
}

TEST_F(BitmapFiles, AColourTableThatWillNotFreeFailsTheDrawing) {
  // The colour table is the last block a drawing frees.
  int frees = 0, failing = 0;
  stand_in(FreeMemBlock, [&](GuestContext& c, int32_t index) {
    const int32_t r = FreeMemBlock.call_original(c, index);
    return ++frees == failing ? 0 : r;
  });
  EXPECT_EQ(draw(8, 8, 0, 0, kBitmapKeyOpaque), 1);
  failing = frees + frees;
  EXPECT_EQ(draw(8, 8, 0, 0, kBitmapKeyOpaque), 0);
  EXPECT_EQ(frees, failing);
  EXPECT_EQ(target(1, 0), colour(index_at(1, 0))) << "drawn before the blocks went";
}

TEST_F(BitmapFiles, ABitmapOutsideTheDrawnAreaConvertsNothing) {
  int conversions = 0;
  stand_in(ExpandPixelRect8To16, [&](GuestContext&, uint32_t, uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t) {
    return ++conversions, 1;
  });
  stand_in(ExpandPixelRect8To16Keyed, [&](GuestContext&, uint32_t, uint32_t, uint32_t, int32_t, int32_t, int32_t,
                                          int32_t, uint32_t) { return ++conversions, 1; });
  struct Case {
    int32_t x, y;
  };
  // Beside each edge, touching it, and outside two at once.
  for (const Case& c : {Case{-30, 10}, Case{639, 10}, Case{10, -20}, Case{10, 479}, Case{-40, 10}, Case{10, 500},
                        Case{-40, 600}, Case{700, -30}}) {
    for (int32_t key : {kBitmapKeyOpaque, kBitmapKeyFirstPixel}) {
      EXPECT_EQ(draw(30, 20, c.x, c.y, key), 1) << c.x << ", " << c.y;
      EXPECT_EQ(conversions, 0) << c.x << ", " << c.y << " key " << key;
    }
  }
  EXPECT_EQ(draw(30, 20, 638, 478, kBitmapKeyOpaque), 1);
  EXPECT_EQ(conversions, 1) << "one pixel inside";
}

}  // namespace
}  // namespace game::exe::test
