// The picture-set accessors, the clip rectangle and the three blitters, pixel
// by pixel on small synthetic picture sets drawn into 8- and 16-bit
// destinations through clip rectangles.
#include "exe/display/blitter.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "exe/display/display.h"
#include "guest_test.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kBlitterSet = 0x08000000u;
constexpr uint32_t kBlitterDest = 0x08100000u;
constexpr uint32_t kBlitterPalette = 0x08200000u;
constexpr uint32_t kBlitterOut = 0x08300000u;

// The destination: 16 x 12 pixels, rows `pitch` bytes apart (more than a
// row needs, so a wrong pitch shows), between guard bytes.
constexpr int32_t kDestWidth = 16;
constexpr int32_t kDestHeight = 12;
constexpr uint32_t kBlitterGuard = 64;

struct Frame {
  int32_t width, height;
  std::vector<uint8_t> pixels;  // rows top to bottom
  int32_t origin_x = 0, origin_y = 0;
};

// Writes a picture set: 20-byte header, frame table at +32, pixel area after
// it with the frames' pixels in order.
void plant_set(GuestContext& ctx, const std::vector<Frame>& frames) {
  const uint32_t table = 32;
  const uint32_t area = table + kPictureFrameSize * static_cast<uint32_t>(frames.size()) + 12;
  recomp::guest_fill(ctx, kBlitterSet, 0x5A, area);
  ctx.write32(kBlitterSet + kPictureWord0, 0x1234);
  ctx.write32(kBlitterSet + kPictureFrameCount, static_cast<uint32_t>(frames.size()));
  ctx.write32(kBlitterSet + 8, 0);
  ctx.write32(kBlitterSet + kPictureFrameTable, table);
  ctx.write32(kBlitterSet + kPicturePixelArea, area);
  uint32_t offset = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint32_t record = kBlitterSet + table + kPictureFrameSize * static_cast<uint32_t>(i);
    ctx.write32(record + kFrameRecordWidth, static_cast<uint32_t>(frames[i].width));
    ctx.write32(record + kFrameRecordHeight, static_cast<uint32_t>(frames[i].height));
    ctx.write32(record + kFrameRecordPixels, offset);
    ctx.write32(record + kFrameRecordOriginX, static_cast<uint32_t>(frames[i].origin_x));
    ctx.write32(record + kFrameRecordOriginY, static_cast<uint32_t>(frames[i].origin_y));
    recomp::copy_to_guest(ctx, kBlitterSet + area + offset, frames[i].pixels.data(),
                          static_cast<uint32_t>(frames[i].pixels.size()));
    offset += static_cast<uint32_t>(frames[i].pixels.size()) + 3;  // frames need not be packed
  }
}

// A 4 x 3 frame with holes (0) and every other value distinct.
const Frame kHoled{4, 3, {1, 2, 0, 4, 5, 0, 7, 8, 0, 10, 11, 12}};
// A 10 x 2 frame without holes.
const Frame kWide{10, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}};

struct Clip {
  int32_t left, top, right, bottom;
};

// The destination as a grid of pixel values (8- or 16-bit), row by row.
using Grid = std::vector<std::vector<uint32_t>>;

Grid untouched_grid(uint32_t value) {
  return Grid(kDestHeight, std::vector<uint32_t>(kDestWidth, value));
}

// What drawing `frame` at (x, y) must leave: each frame pixel on its own,
// drawn when it lands inside the clip rectangle and the rule maps it to a
// value (`rule` answers -1 to leave the pixel alone).
template <class Rule>
Grid expected_grid(const Frame& frame, int64_t x, int64_t y, const Clip& clip, uint32_t untouched, Rule rule) {
  Grid g = untouched_grid(untouched);
  for (int32_t fy = 0; fy < frame.height; ++fy)
    for (int32_t fx = 0; fx < frame.width; ++fx) {
      const int64_t px = x + fx, py = y + fy;
      if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
      const int64_t v = rule(frame.pixels[static_cast<size_t>(fy * frame.width + fx)]);
      if (v >= 0) g[static_cast<size_t>(py)][static_cast<size_t>(px)] = static_cast<uint32_t>(v);
    }
  return g;
}

class BlitterTest : public recomp::testkit::GuestTest {
 protected:
  BlitterTest() {
    stand_in(GetDisplayParam, [this](GuestContext&, int32_t n) {
      ++display_param_calls;
      return n == 2 ? bytes_per_pixel : 0;
    });
    stand_in(IsRgb565, [this](GuestContext&) { return layout; });
    // The 16-bit palette: index v becomes 0x1000 + v * 0x11.
    for (uint32_t v = 0; v < 256; ++v) plant16(kBlitterPalette + 2 * v, static_cast<uint16_t>(0x1000 + v * 0x11));
    plant32(kBlitPalette, kBlitterPalette);
    set_clip({0, 0, kDestWidth, kDestHeight});
  }

  void set_clip(const Clip& c) { call(SetClipRectEdges, c.left, c.top, c.right, c.bottom); }

  int32_t pitch() const { return bytes_per_pixel == 1 ? 20 : 40; }
  uint32_t dest_bytes() const { return static_cast<uint32_t>(pitch() * kDestHeight); }

  // Fills the destination and its guards with kUntouchedByte.
  void clear_dest() { recomp::guest_fill(ctx, kBlitterDest - kBlitterGuard, kUntouchedByte, dest_bytes() + 2 * kBlitterGuard); }

  Grid dest_grid() {
    Grid g = untouched_grid(0);
    for (int32_t y = 0; y < kDestHeight; ++y)
      for (int32_t x = 0; x < kDestWidth; ++x) {
        const uint32_t at = kBlitterDest + static_cast<uint32_t>(y * pitch() + x * bytes_per_pixel);
        g[static_cast<size_t>(y)][static_cast<size_t>(x)] = bytes_per_pixel == 1 ? ctx.read8(at) : ctx.read16(at);
      }
    return g;
  }

  // Every byte outside the grid's pixels (guards and row padding) untouched.
  bool only_grid_written() {
    for (uint32_t at = kBlitterDest - kBlitterGuard; at < kBlitterDest + dest_bytes() + kBlitterGuard; ++at) {
      const int64_t off = int64_t{at} - kBlitterDest;
      const bool in_grid = off >= 0 && off < dest_bytes() && (off % pitch()) < kDestWidth * bytes_per_pixel;
      if (!in_grid && ctx.read8(at) != kUntouchedByte) return false;
    }
    return true;
  }

  uint32_t untouched() const { return bytes_per_pixel == 1 ? kUntouchedByte : kUntouchedPixel16; }

  int32_t bytes_per_pixel = 1;
  int32_t layout = kLayout565;
  int display_param_calls = 0;
};

// Index 0 transparent; the rest as bytes or through the palette.
int64_t clipped_rule_8(uint8_t v) { return v == 0 ? -1 : v; }
int64_t clipped_rule_16(uint8_t v) { return v == 0 ? -1 : 0x1000 + v * 0x11; }

TEST_F(BlitterTest, AccessorsReadTheSetInPlace) {
  plant_set(ctx, {kHoled, Frame{2, 5, std::vector<uint8_t>(10, 3), -7, 9}});
  const uint32_t record1 = kBlitterSet + 32 + kPictureFrameSize;
  EXPECT_EQ(call(GetPictureWord0, kBlitterSet), 0x1234u);
  EXPECT_EQ(call(GetPictureWord1, kBlitterSet), 2u);
  EXPECT_EQ(call(GetPictureFrame, 1, kBlitterSet), record1);
  EXPECT_EQ(call(GetPictureFrameWidth, 1, kBlitterSet), 2);
  EXPECT_EQ(call(GetPictureFrameHeight, 1, kBlitterSet), 5);
  EXPECT_EQ(call(GetPictureFrameWord28, 1, kBlitterSet), -7);
  EXPECT_EQ(call(GetPictureFrameWord32, 1, kBlitterSet), 9);
  const uint32_t area = ctx.read32(kBlitterSet + kPicturePixelArea);
  EXPECT_EQ(call(GetPictureFramePixels, 0, kBlitterSet), kBlitterSet + area);
  EXPECT_EQ(call(GetPictureFramePixels, 1, kBlitterSet), kBlitterSet + area + 15);
}

TEST_F(BlitterTest, ClipRectangleAndPaletteAreStoredAsGiven) {
  call(SetClipRect, 10, 20, 100, 50);
  call(GetClipRect, kBlitterOut);
  EXPECT_EQ(ctx.read_i32(kBlitterOut + 0), 10);
  EXPECT_EQ(ctx.read_i32(kBlitterOut + 4), 20);
  EXPECT_EQ(ctx.read_i32(kBlitterOut + 8), 110);
  EXPECT_EQ(ctx.read_i32(kBlitterOut + 12), 70);

  call(SetClipRectEdges, -5, -6, 7, 8);
  EXPECT_EQ(ctx.read_i32(kClipLeft), -5);
  EXPECT_EQ(ctx.read_i32(kClipTop), -6);
  EXPECT_EQ(ctx.read_i32(kClipRight), 7);
  EXPECT_EQ(ctx.read_i32(kClipBottom), 8);

  EXPECT_EQ(call(SetBlitPalette, 0x1234568u), 0x1234568u);
  EXPECT_EQ(ctx.read32(kBlitPalette), 0x1234568u);
}

// Positions and clip rectangles of both frames, on 8- and 16-bit displays.
TEST_F(BlitterTest, BlitClippedDrawsExactlyTheVisiblePixels) {
  const Clip full{0, 0, kDestWidth, kDestHeight};
  const Clip box{3, 2, 13, 9};  // 10 x 7
  struct Case {
    const char* what;
    const Frame* frame;
    int32_t x, y;
    Clip clip;
  } cases[] = {
      {"inside", &kHoled, 5, 4, full},
      {"left - 3: columns 3..9 from the left edge", &kWide, box.left - 3, 4, box},
      {"left - 10: x + w == left", &kWide, box.left - 10, 4, box},
      {"x + w == right keeps its width", &kWide, box.right - 10, 4, box},
      {"x + w beyond right", &kWide, box.right - 4, 4, box},
      {"x == right", &kWide, box.right, 4, box},
      {"cut at the top", &kHoled, 5, box.top - 2, box},
      {"y + h == top", &kHoled, 5, box.top - 3, box},
      {"y + h == bottom", &kHoled, 5, box.bottom - 3, box},
      {"y + h beyond bottom", &kHoled, 5, box.bottom - 1, box},
      {"y == bottom", &kHoled, 5, box.bottom, box},
      {"negative position", &kHoled, -2, -1, full},
      {"empty clip rectangle", &kHoled, 5, 4, Clip{6, 2, 6, 9}},
      {"inverted clip rectangle", &kHoled, 5, 4, Clip{9, 9, 3, 2}},
  };
  for (int32_t bpp : {1, 2}) {
    bytes_per_pixel = bpp;
    for (const Case& c : cases) {
      plant_set(ctx, {*c.frame});
      set_clip(c.clip);
      clear_dest();
      EXPECT_EQ(call(BlitClipped, kBlitterSet, 0u, kBlitterDest, pitch(), c.x, c.y), 1);
      const Grid want = bpp == 1 ? expected_grid(*c.frame, c.x, c.y, c.clip, untouched(), clipped_rule_8)
                                 : expected_grid(*c.frame, c.x, c.y, c.clip, untouched(), clipped_rule_16);
      EXPECT_EQ(dest_grid(), want) << bpp << " bytes, " << c.what;
      EXPECT_TRUE(only_grid_written()) << bpp << " bytes, " << c.what;
    }
  }
}

TEST_F(BlitterTest, BlitClippedSpotChecks) {
  plant_set(ctx, {kHoled});
  clear_dest();
  call(BlitClipped, kBlitterSet, 0u, kBlitterDest, pitch(), 1, 1);
  // Row 1 gets 1 2 _ 4 at x = 1..4; the hole keeps the old byte.
  EXPECT_EQ(ctx.read8(kBlitterDest + 20 + 1), 1);
  EXPECT_EQ(ctx.read8(kBlitterDest + 20 + 3), kUntouchedByte);
  EXPECT_EQ(ctx.read8(kBlitterDest + 3 * 20 + 4), 12);

  bytes_per_pixel = 2;
  clear_dest();
  call(BlitClipped, kBlitterSet, 0u, kBlitterDest, pitch(), 1, 1);
  EXPECT_EQ(ctx.read16(kBlitterDest + 40 + 2), 0x1011);                     // index 1
  EXPECT_EQ(ctx.read16(kBlitterDest + 3 * 40 + 8), 0x1000 + 12 * 0x11);     // index 12
}

TEST_F(BlitterTest, OnlyTheLowByteOfTheFrameIndexCounts) {
  const Frame second{2, 1, {9, 8}};
  plant_set(ctx, {kHoled, second});
  clear_dest();
  call(BlitClipped, kBlitterSet, 257u, kBlitterDest, pitch(), 0, 0);
  EXPECT_EQ(dest_grid(), expected_grid(second, 0, 0, {0, 0, kDestWidth, kDestHeight}, kUntouchedByte, clipped_rule_8));
}

TEST_F(BlitterTest, EmptyUnknownFramesAndFailedLocksDrawNothing) {
  plant_set(ctx, {Frame{0, 3, {}}, Frame{3, 0, {}}, Frame{-4, 2, {}}, kHoled});
  for (uint32_t frame : {0u, 1u, 2u, 4u, 200u}) {
    clear_dest();
    call(BlitClipped, kBlitterSet, frame, kBlitterDest, pitch(), 2, 2);
    call(BlitClippedVariant, kBlitterSet, frame, kBlitterDest, pitch(), 2, 2, 0u);
    call(BlitGlyph, kBlitterSet, frame, kBlitterDest, pitch(), 2, 2, 1u, 2u, 3u, 4u);
    EXPECT_EQ(dest_grid(), untouched_grid(kUntouchedByte)) << "frame " << frame;
  }
  // A screen lock that failed hands the blitters 0.
  recomp::guest_fill(ctx, 0, kUntouchedByte, 256);
  EXPECT_EQ(call(BlitClipped, kBlitterSet, 3u, 0u, 16, 0, 0), 1);
  EXPECT_EQ(call(BlitClippedVariant, kBlitterSet, 3u, 0u, 16, 0, 0, 0u), 1);
  EXPECT_EQ(call(BlitGlyph, kBlitterSet, 3u, 0u, 16, 0, 0, 1u, 2u, 3u, 4u), 1);
  for (uint32_t at = 0; at < 256; ++at) ASSERT_EQ(ctx.read8(at), kUntouchedByte) << at;
  EXPECT_EQ(display_param_calls, 0);
}

// Near the top of the int32 range x + w wraps below the right edge; the
// frame must still stop at that edge.
TEST_F(BlitterTest, FarPositionsStopAtTheClipEdge) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  plant_set(ctx, {kWide});
  set_clip({kMax - 6, 0, kMax, kDestHeight});
  clear_dest();
  // The first drawn pixel lands on kBlitterDest.
  const uint32_t dest = kBlitterDest - static_cast<uint32_t>(kMax - 2);
  call(BlitClipped, kBlitterSet, 0u, dest, pitch(), kMax - 2, 0);
  EXPECT_EQ(ctx.read8(kBlitterDest + 0), 1);
  EXPECT_EQ(ctx.read8(kBlitterDest + 1), 2);
  EXPECT_EQ(ctx.read8(kBlitterDest + 2), kUntouchedByte);
  EXPECT_EQ(ctx.read8(kBlitterDest + 20 + 1), 12);
  EXPECT_EQ(ctx.read8(kBlitterDest + 20 + 2), kUntouchedByte);
}

TEST_F(BlitterTest, VariantKeyIsTheFirstVisiblePixel) {
  // Top-left 6, value 0 drawn like any other; 6 is transparent.
  const Frame keyed{3, 3, {6, 0, 6, 5, 6, 7, 6, 6, 3}};
  const Clip full{0, 0, kDestWidth, kDestHeight};
  for (int32_t bpp : {1, 2}) {
    bytes_per_pixel = bpp;
    auto rule = [&](uint8_t key) {
      return [key, bpp](uint8_t v) -> int64_t {
        if (v == key) return -1;
        return bpp == 1 ? v : 0x1000 + v * 0x11;
      };
    };
    plant_set(ctx, {keyed});
    set_clip(full);
    clear_dest();
    EXPECT_EQ(call(BlitClippedVariant, kBlitterSet, 0u, kBlitterDest, pitch(), 2, 2, 0xFFu), 1);
    EXPECT_EQ(dest_grid(), expected_grid(keyed, 2, 2, full, untouched(), rule(6))) << bpp;

    // Clipped at the top by one row and at the left by one column: the key
    // is the pixel of row 1, column 1 (6 again), so 5 and 7 stay visible...
    const Clip cut{3, 3, kDestWidth, kDestHeight};
    set_clip(cut);
    clear_dest();
    call(BlitClippedVariant, kBlitterSet, 0u, kBlitterDest, pitch(), 2, 2, 0u);
    EXPECT_EQ(dest_grid(), expected_grid(keyed, 2, 2, cut, untouched(), rule(6))) << bpp;
    // ...and clipped by two columns the key is row 1, column 2: 7.
    const Clip cut2{4, 3, kDestWidth, kDestHeight};
    set_clip(cut2);
    clear_dest();
    call(BlitClippedVariant, kBlitterSet, 0u, kBlitterDest, pitch(), 2, 2, 0u);
    EXPECT_EQ(dest_grid(), expected_grid(keyed, 2, 2, cut2, untouched(), rule(7))) << bpp;
    EXPECT_TRUE(only_grid_written());
  }
}

TEST_F(BlitterTest, GlyphColoursByMaskValue) {
  const Frame mask{7, 2, {0, 1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1, 0}};
  const Clip clip{1, 0, kDestWidth, kDestHeight};  // cuts the first column
  plant_set(ctx, {mask});

  // 8-bit: 1..3 their colours, 4 and above colour 4; low bytes only.
  set_clip(clip);
  clear_dest();
  EXPECT_EQ(call(BlitGlyph, kBlitterSet, 0u, kBlitterDest, pitch(), 0, 3, 0x111u, 0x222u, 0x333u, 0x344u), 1);
  EXPECT_EQ(dest_grid(), expected_grid(mask, 0, 3, clip, kUntouchedByte, [](uint8_t v) -> int64_t {
              const int64_t colours[] = {-1, 0x11, 0x22, 0x33, 0x44};
              return colours[v < 4 ? v : 4];
            }));
  EXPECT_TRUE(only_grid_written());

  // 16-bit 5-6-5: 1 and 2 their colours, 3 and 4 skipped, 5 and above colour 2.
  bytes_per_pixel = 2;
  plant8(kDisplayBytesPerPixel, 2);
  auto rule16 = [](uint16_t c1, uint16_t c2) {
    return [c1, c2](uint8_t v) -> int64_t {
      if (v == 1) return c1;
      if (v == 2 || v >= 5) return c2;
      return -1;
    };
  };
  clear_dest();
  call(BlitGlyph, kBlitterSet, 0u, kBlitterDest, pitch(), 0, 3, 0x1F7E0u, 0x0821u, 0x3333u, 0x4444u);
  EXPECT_EQ(dest_grid(), expected_grid(mask, 0, 3, clip, kUntouchedPixel16, rule16(0xF7E0, 0x0821)));
  EXPECT_TRUE(only_grid_written());

  // 5-5-5: red 0xF800 becomes 0x7C00, 0x07E0 (green) 0x03E0, 0x001F stays.
  layout = kLayout555;
  clear_dest();
  call(BlitGlyph, kBlitterSet, 0u, kBlitterDest, pitch(), 0, 3, 0xF800u, 0x07FFu, 0u, 0u);
  EXPECT_EQ(dest_grid(), expected_grid(mask, 0, 3, clip, kUntouchedPixel16, rule16(0x7C00, 0x03FF)));
}

}  // namespace
}  // namespace game::exe::test
