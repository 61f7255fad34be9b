// Pixels, runs, outlines, the 2x enlargement and the dimming, on small
// bitmaps between guard bytes.
#include "exe/display/primitives.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "exe/display/display.h"
#include "guest_test.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kPrimitiveBitmap = 0x08000000u;
constexpr uint32_t kPrimitiveSource = 0x08100000u;
constexpr uint32_t kPrimitiveGuard = 64;

// A 16-bit bitmap of 24 x 24 pixels, pitch 64 bytes (32 pixels).
constexpr int32_t kSize = 24;
constexpr int32_t kPitch16 = 64;
constexpr uint32_t kBytes = kPitch16 * kSize;

using Points = std::set<std::pair<int32_t, int32_t>>;

class PrimitivesTest : public recomp::testkit::GuestTest {
 protected:
  PrimitivesTest() {
    stand_in(IsRgb565, [this](GuestContext&) { return layout; });
    stand_in(GetDisplayParam, [this](GuestContext&, int32_t n) { return n == 2 ? bytes_per_pixel : 0; });
    plant_dwords(kDrawLineJumpTable, {0x463d98, 0x463dd8, 0x463e17, 0x463e53});
    clear();
  }

  void clear() { recomp::guest_fill(ctx, kPrimitiveBitmap - kPrimitiveGuard, kUntouchedByte, kBytes + 2 * kPrimitiveGuard); }

  // The 16-bit pixels that differ from kUntouchedPixel16 in the 24 x 24 area, and
  // whether every byte outside it (guards, row ends) is untouched.
  Points drawn16() {
    Points p;
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x)
        if (ctx.read16(kPrimitiveBitmap + static_cast<uint32_t>(y * kPitch16 + 2 * x)) != kUntouchedPixel16) p.insert({x, y});
    return p;
  }
  bool outside_untouched(int32_t used_row_bytes) {
    for (uint32_t at = kPrimitiveBitmap - kPrimitiveGuard; at < kPrimitiveBitmap + kBytes + kPrimitiveGuard; ++at) {
      const int64_t off = int64_t{at} - kPrimitiveBitmap;
      if (off >= 0 && off < kBytes && off % kPitch16 < used_row_bytes) continue;
      if (ctx.read8(at) != kUntouchedByte) return false;
    }
    return true;
  }

  int32_t layout = kLayout565;
  int32_t bytes_per_pixel = 2;
};

TEST_F(PrimitivesTest, PutPixelByFormat) {
  call(PutPixel, kPrimitiveBitmap, 3, 2, 0xF81Fu, kPitch16, kLayout565);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + 2 * kPitch16 + 6), 0xF81F);
  call(PutPixel, kPrimitiveBitmap, 4, 2, 0x107E0u, kPitch16, kLayout555);  // green: 0x03E0
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + 2 * kPitch16 + 8), 0x03E0);
  call(PutPixel, kPrimitiveBitmap, 5, 2, 0xF800u, kPitch16, kLayout555);   // red: 0x7C00
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + 2 * kPitch16 + 10), 0x7C00);
  call(PutPixel, kPrimitiveBitmap, 7, 3, 0x1234u, kPitch16, 0);            // 8-bit: the low byte
  EXPECT_EQ(ctx.read8(kPrimitiveBitmap + 3 * kPitch16 + 7), 0x34);
  EXPECT_EQ(ctx.read8(kPrimitiveBitmap + 3 * kPitch16 + 8), kUntouchedByte);
  EXPECT_EQ((drawn16()), (Points{{3, 2}, {4, 2}, {5, 2}, {3, 3}}));  // (7,3) as a byte shows as pixel 3
}

TEST_F(PrimitivesTest, PixelsOutsideTheBitmapAreNotDrawn) {
  recomp::guest_fill(ctx, 0, kUntouchedByte, 64);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {32, 0}, {40, 1}, {-100, 5}}) {
    call(PutPixel, kPrimitiveBitmap, x, y, 0u, kPitch16, kLayout565);
    call(PutPixel, kPrimitiveBitmap, x * 2, y, 0u, kPitch16, 0);
  }
  call(PutPixel, 0u, 1, 1, 0u, kPitch16, kLayout565);  // a failed lock
  EXPECT_TRUE(outside_untouched(0));
  for (uint32_t at = 0; at < 64; ++at) ASSERT_EQ(ctx.read8(at), kUntouchedByte);
  // The last pixel of a row is still drawn.
  call(PutPixel, kPrimitiveBitmap, 31, 0, 0u, kPitch16, kLayout565);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + 62), 0);
  call(PutPixel, kPrimitiveBitmap, 63, 1, 0u, kPitch16, 0);
  EXPECT_EQ(ctx.read8(kPrimitiveBitmap + kPitch16 + 63), 0);
  // Rows going up (a negative pitch) may reach the address space's first
  // byte, and no further.
  call(PutPixel, 99u, 0, 1, 0x12u, -100, 0);
  EXPECT_EQ(ctx.read8(0), kUntouchedByte);
  call(PutPixel, 100u, 0, 1, 0x12u, -100, 0);
  EXPECT_EQ(ctx.read8(0), 0x12);
}

TEST_F(PrimitivesTest, LinesInFourDirections) {
  auto run = [](int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t n) {
    Points p;
    for (int32_t i = 0; i < n; ++i) p.insert({x0 + dx * i, y0 + dy * i});
    return p;
  };
  struct Case {
    int32_t x, y;
    uint32_t direction;
    int32_t length;
    Points want;
  } cases[] = {
      {5, 10, kRunLeft, 10, {}},                     // would pass 0: nothing
      {10, 10, kRunLeft, 10, run(10, 10, -1, 0, 10)},  // x = 10 down to 1
      {10, 10, kRunLeft, 11, {}},                     // to 0 the end wraps: nothing
      {3, 20, kRunUp, 5, run(3, 20, 0, -1, 5)},        // rows 20..16
      {3, 4, kRunUp, 6, {}},
      {2, 3, kRunRight, 7, run(2, 3, 1, 0, 7)},
      {2, 3, kRunDown, 7, run(2, 3, 0, 1, 7)},
      {2, 3, kRunRight, 0, {}},
      {10, 10, kRunLeft, 0, {}},  // no length, no pixel, in every direction
      {3, 20, kRunUp, 0, {}},
      {2, 3, kRunDown, 0, {}},
      {2, 3, kRunDown, -1, {}},  // a length that wraps the end below the start
      {2, 3, 4, 5, {}},           // no such direction
      {20, 3, kRunRight, 100000, run(20, 3, 1, 0, 12)},  // stops at the end of the row
  };
  for (const Case& c : cases) {
    clear();
    call(DrawLine, kPrimitiveBitmap, c.x, c.y, c.direction, c.length, 0x1234u, kPitch16, kLayout565);
    Points want;
    for (auto [x, y] : c.want)
      if (x < kSize) want.insert({x, y});
    EXPECT_EQ(drawn16(), want) << c.x << "," << c.y << " dir " << c.direction << " len " << c.length;
    EXPECT_TRUE(outside_untouched(kPitch16)) << c.x << "," << c.y << " dir " << c.direction;
  }
  // The colour goes through PutPixel's conversion.
  clear();
  call(DrawLine, kPrimitiveBitmap, 1, 1, kRunRight, 2, 0x07E0u, kPitch16, kLayout555);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + kPitch16 + 2), 0x03E0);
}

TEST_F(PrimitivesTest, LineThroughAnUnknownTableEntryStops) {
  plant32(kDrawLineJumpTable + 4, 0x463e00);
  EXPECT_FATAL(call(DrawLine, kPrimitiveBitmap, 1, 1, kRunRight, 2, 0u, kPitch16, kLayout565), "463e00");
}

TEST_F(PrimitivesTest, RectangleOutlines) {
  auto outline = [](int32_t x, int32_t y, int32_t w, int32_t h) {
    Points p;
    for (int32_t i = 0; i <= w; ++i) p.insert({x + i, y}), p.insert({x + i, y + h});
    for (int32_t j = 0; j <= h; ++j) p.insert({x, y + j}), p.insert({x + w, y + j});
    return p;
  };
  struct Case {
    int32_t x, y, w, h;
    Points want;
  } cases[] = {
      {2, 3, 4, 2, outline(2, 3, 4, 2)},  // columns 2..6, rows 3..5
      {5, 1, 0, 3, Points{{5, 1}, {5, 2}, {5, 3}, {5, 4}}},  // width 0: one column
      {5, 1, 3, 0, Points{{5, 1}, {6, 1}, {7, 1}, {8, 1}}},  // height 0: one row
      {5, 5, -2, 2, Points{{5, 5}, {5, 6}, {5, 7}, {3, 5}, {3, 6}, {3, 7}}},  // no rows, two columns
      {5, 5, 2, -2, Points{{5, 5}, {6, 5}, {5, 3}, {6, 3}}},  // bottom above top: the two rows only
      // Left of the bitmap: x + width wraps under the unsigned test, so only
      // the right column is drawn; the left one falls outside.
      {-2, 4, 5, 2, Points{{3, 4}, {3, 5}, {3, 6}}},
  };
  for (const Case& c : cases) {
    clear();
    call(DrawRectOutline, kPrimitiveBitmap, c.x, c.y, c.w, c.h, 0x0001u, kPitch16, kLayout565);
    EXPECT_EQ(drawn16(), c.want) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_TRUE(outside_untouched(kPitch16)) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

TEST_F(PrimitivesTest, ScaleBlit2xDoublesPairsOfPixels) {
  // Two source rows of three pixels, rows 16 bytes apart.
  const uint16_t src[2][3] = {{0x0001, 0x0002, 0x0003}, {0x0011, 0x0012, 0x0013}};
  for (uint32_t r = 0; r < 2; ++r)
    for (uint32_t c = 0; c < 3; ++c) plant16(kPrimitiveSource + 16 * r + 2 * c, src[r][c]);

  // 6 bytes a row: one pair; the third pixel is not copied.
  call(ScaleBlit2x, kPrimitiveSource, kPrimitiveBitmap, 16, kPitch16, 6u, 2);
  auto pixel = [&](int32_t x, int32_t y) { return ctx.read16(kPrimitiveBitmap + static_cast<uint32_t>(y * kPitch16 + 2 * x)); };
  for (int32_t y = 0; y < 4; ++y) {
    const uint16_t* row = src[y / 2];
    EXPECT_EQ(pixel(0, y), row[0]);
    EXPECT_EQ(pixel(1, y), row[0]);
    EXPECT_EQ(pixel(2, y), row[1]);
    EXPECT_EQ(pixel(3, y), row[1]);
    EXPECT_EQ(pixel(4, y), kUntouchedPixel16) << y;
  }
  EXPECT_EQ(pixel(0, 4), kUntouchedPixel16);

  // Zero rows or a row of under four bytes copy nothing; nor does a null side.
  clear();
  call(ScaleBlit2x, kPrimitiveSource, kPrimitiveBitmap, 16, kPitch16, 8u, 0);
  call(ScaleBlit2x, kPrimitiveSource, kPrimitiveBitmap, 16, kPitch16, 3u, 2);
  call(ScaleBlit2x, 0u, kPrimitiveBitmap, 16, kPitch16, 8u, 2);
  call(ScaleBlit2x, kPrimitiveSource, 0u, 16, kPitch16, 8u, 2);
  EXPECT_TRUE(drawn16().empty());
}

TEST_F(PrimitivesTest, DimRectHalvesEachChannel) {
  auto fill16 = [&](uint16_t v) {
    for (uint32_t i = 0; i < kBytes / 2; ++i) ctx.write16(kPrimitiveBitmap + 2 * i, v);
  };
  auto pixel = [&](int32_t x, int32_t y) { return ctx.read16(kPrimitiveBitmap + static_cast<uint32_t>(y * kPitch16 + 2 * x)); };

  struct Case {
    int32_t layout;
    uint16_t before, after;
  } cases[] = {
      {kLayout565, 0xFFFF, 0x7BEF},
      {kLayout565, 0x0821, 0x0000},
      {kLayout565, 0xF800, 0x7800},
      {kLayout555, 0x7FFF, 0x3DEF},
      {kLayout555, 0x0421, 0x0000},
  };
  for (const Case& c : cases) {
    layout = c.layout;
    fill16(c.before);
    call(DimRect, kPrimitiveBitmap, kPitch16, 2, 3, 4, 2);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
        EXPECT_EQ(pixel(x, y), inside ? c.after : c.before) << c.layout << " " << x << "," << y;
      }
  }

  // Unknown format: nothing changes.
  layout = 0;
  fill16(0xFFFF);
  call(DimRect, kPrimitiveBitmap, kPitch16, 0, 0, 8, 8);
  EXPECT_EQ(pixel(0, 0), 0xFFFF);
}

TEST_F(PrimitivesTest, DimRectStaysInsideTheBitmap) {
  struct Case {
    int32_t x, y, w, h;
    int32_t left, top, right, bottom;  // the pixels that must change
  } cases[] = {
      {-2, 1, 5, 2, 0, 1, 3, 3},      // left of the bitmap
      {3, -4, 2, 6, 3, 0, 5, 2},      // above it
      {28, 2, 10, 1, 28, 2, 32, 3},   // past the end of the row (32 pixels)
      {40, 2, 3, 1, 0, 0, 0, 0},      // wholly right of it
      {3, 3, 0, 5, 0, 0, 0, 0},       // empty
      {3, 3, -4, 5, 0, 0, 0, 0},      // negative width
      {3, 3, 4, -5, 0, 0, 0, 0},      // negative height
  };
  for (const Case& c : cases) {
    recomp::guest_fill(ctx, kPrimitiveBitmap - kPrimitiveGuard, 0xFF, kBytes + 2 * kPrimitiveGuard);
    call(DimRect, kPrimitiveBitmap, kPitch16, c.x, c.y, c.w, c.h);
    for (uint32_t at = kPrimitiveBitmap - kPrimitiveGuard; at < kPrimitiveBitmap + kBytes + kPrimitiveGuard; at += 2) {
      const int64_t off = int64_t{at} - kPrimitiveBitmap;
      const int64_t x = off >= 0 ? (off % kPitch16) / 2 : -1, y = off >= 0 ? off / kPitch16 : -1;
      const bool inside = off >= 0 && off < kBytes && x >= c.left && x < c.right && y >= c.top && y < c.bottom;
      ASSERT_EQ(ctx.read16(at), inside ? 0x7BEF : 0xFFFF) << c.x << "," << c.y << " at " << x << "," << y;
    }
  }
  // On an 8-bit display the rectangle starts x bytes in, still 16-bit pixels.
  bytes_per_pixel = 1;
  recomp::guest_fill(ctx, kPrimitiveBitmap - kPrimitiveGuard, 0xFF, kBytes + 2 * kPrimitiveGuard);
  call(DimRect, kPrimitiveBitmap, kPitch16, 3, 0, 2, 1);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + 1), 0xFFFF);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + 3), 0x7BEF);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + 5), 0x7BEF);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + 7), 0xFFFF);
  // A pitch too short for one pixel dims nothing; a pitch of 0 bounds no row.
  bytes_per_pixel = 2;
  recomp::guest_fill(ctx, kPrimitiveBitmap - kPrimitiveGuard, 0xFF, kBytes + 2 * kPrimitiveGuard);
  call(DimRect, kPrimitiveBitmap, 1, 0, 0, 4, 1);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap), 0xFFFF);
  call(DimRect, kPrimitiveBitmap, 0, 0, 0, 4, 1);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap), 0x7BEF);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + 6), 0x7BEF);
  EXPECT_EQ(ctx.read16(kPrimitiveBitmap + 8), 0xFFFF);
  // A failed lock: nothing.
  recomp::guest_fill(ctx, 0, 0xFF, 64);
  call(DimRect, 0u, kPitch16, 0, 0, 4, 4);
  EXPECT_EQ(ctx.read32(0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace game::exe::test
