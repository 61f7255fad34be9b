// The word and byte movers, the row movers with their pitches, the integer
// distance and the line's meeting point with a plane.
#include <cmath>
#include <limits>

#include "exe/shell/memory_helpers.h"
#include "shell/shell_test.h"

namespace game::exe::test {
namespace {

class MemoryHelpers : public ShellTest {
 protected:
  // kBuffer holds 0, 1, 2, ... 63.
  void count_bytes() {
    for (uint32_t i = 0; i < 64; ++i) plant8(kBuffer + i, static_cast<uint8_t>(i));
  }
  std::vector<uint8_t> bytes(uint32_t at, uint32_t n) {
    std::vector<uint8_t> out(n);
    recomp::copy_from_guest(ctx, out.data(), at, n);
    return out;
  }
};

TEST_F(MemoryHelpers, MoversCopyUpwardsAndRepeatWhatTheyOverlap) {
  enum Mover { kWords, kBytes };
  struct Case {
    Mover mover;
    uint32_t src, dst, count;
    std::vector<uint8_t> expected;  // bytes 0..9 of the buffer afterwards
  } cases[] = {
      // Apart: only whole words; the 2-byte tail stays.
      {kWords, 20, 0, 10, {20, 21, 22, 23, 24, 25, 26, 27, 8, 9}},
      {kWords, 20, 0, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {kBytes, 20, 0, 10, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {kBytes, 20, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      // Destination one byte above the source: the first byte runs on.
      {kBytes, 1, 2, 4, {0, 1, 1, 1, 1, 1, 6, 7, 8, 9}},
      // Words four bytes above: the first word repeats.
      {kWords, 0, 4, 8, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
      // Words two bytes above: the second word reads half of the first one written.
      {kWords, 0, 2, 8, {0, 1, 0, 1, 2, 3, 2, 3, 6, 7}},
      // One byte above: the second word reads the first one's last byte.
      {kWords, 0, 1, 8, {0, 0, 1, 2, 3, 3, 5, 6, 7, 9}},
      // Destination below the source: a plain move down.
      {kWords, 2, 0, 8, {2, 3, 4, 5, 6, 7, 8, 9, 8, 9}},
      {kBytes, 3, 1, 5, {0, 3, 4, 5, 6, 7, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    count_bytes();
    if (c.mover == kWords) call(CopyDwords, kBuffer + c.src, kBuffer + c.dst, c.count);
    else call(CopyBytes, kBuffer + c.src, kBuffer + c.dst, c.count);
    EXPECT_EQ(bytes(kBuffer, 10), c.expected) << (c.mover == kWords ? "words " : "bytes ") << c.src << " -> "
                                               << c.dst << ", " << c.count;
    // Nothing past the count.
    const uint32_t end = c.dst + (c.mover == kWords ? c.count / 4 * 4 : c.count);
    for (uint32_t at = std::max(end, 10u); at < 32; ++at) EXPECT_EQ(bytes(kBuffer + at, 1)[0], at) << at;
  }
}

TEST_F(MemoryHelpers, CopyBytesExampleOfTheGame) {
  plant_bytes(kBuffer, {1, 2, 3, 4, 5});
  call(CopyBytes, kBuffer, kBuffer + 1, 4u);
  EXPECT_EQ(bytes(kBuffer, 5), (std::vector<uint8_t>{1, 1, 1, 1, 1}));
}

TEST_F(MemoryHelpers, RowMoversStepByTheirPitches) {
  constexpr uint32_t kSrc = 0x08100000u, kDst = 0x08200000u;
  for (uint32_t i = 0; i < 4 * 1280; ++i) plant8(kSrc + i, static_cast<uint8_t>(i * 7 + 1));

  // Three 64-byte strips 1280 bytes apart; what lies between stays.
  call(CopyRows32, kSrc, kDst, 1280, 1280, 64u, 3u);
  for (uint32_t row = 0; row < 3; ++row) {
    EXPECT_EQ(bytes(kDst + row * 1280, 64), bytes(kSrc + row * 1280, 64)) << row;
    EXPECT_EQ(ctx.read8(kDst + row * 1280 + 64), 0) << row;
  }
  EXPECT_EQ(bytes(kDst + 3 * 1280, 64), std::vector<uint8_t>(64, 0));

  // A negative destination pitch walks upwards; a 6-byte row moves one word.
  constexpr uint32_t kUp = 0x08300000u + 3 * 100;
  call(CopyRows32, kSrc, kUp, 1280, -100, 6u, 3u);
  for (uint32_t row = 0; row < 3; ++row) {
    EXPECT_EQ(bytes(kUp - row * 100, 4), bytes(kSrc + row * 1280, 4)) << row;
    EXPECT_EQ(bytes(kUp - row * 100 + 4, 2), (std::vector<uint8_t>{0, 0})) << row;
  }

  // No rows, nothing moved.
  call(CopyRows32, kSrc, 0x08400000u, 1280, 1280, 64u, 0u);
  EXPECT_EQ(bytes(0x08400000u, 64), std::vector<uint8_t>(64, 0));
}

TEST_F(MemoryHelpers, FillRowsStoresWholeWords) {
  constexpr uint32_t kDst = 0x08500000u;
  call(FillRows32, kDst, 0x11223344u, 16, 6u, 3u);  // 6 bytes: one word a row
  for (uint32_t row = 0; row < 3; ++row) {
    EXPECT_EQ(ctx.read32(kDst + row * 16), 0x11223344u) << row;
    EXPECT_EQ(ctx.read16(kDst + row * 16 + 4), 0) << row;
  }
  EXPECT_EQ(ctx.read32(kDst + 3 * 16), 0u);
  call(FillRows32, kDst + 0x100, 0xFFFFFFFFu, -8, 8u, 2u);
  EXPECT_EQ(ctx.read64(kDst + 0x100), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(ctx.read64(kDst + 0x100 - 8), 0xFFFFFFFFFFFFFFFFull);
  call(FillRows32, kDst + 0x200, 0xFFFFFFFFu, 4, 16u, 0u);
  EXPECT_EQ(ctx.read32(kDst + 0x200), 0u);
}

TEST_F(MemoryHelpers, DistanceIsTheTruncatedRoot) {
  struct Case {
    int32_t x1, y1, x2, y2, expected;
  } cases[] = {
      {0, 0, 3, 4, 5},
      {0, 0, 1, 1, 1},  // 1.414...
      {5, 5, 5, 5, 0},
      {-3, -4, 0, 0, 5},
      {10, 0, 0, 0, 10},
      {0, 0, 2, 3, 3},             // 3.605...
      {0, 0, 46340, 0, 46340},     // the largest square below 2^31
      {0, 0, 46341, 0, 0},         // wraps to a negative sum: no root, and _ftol's indefinite gives 0
  };
  for (const Case& c : cases) {
    ctx.eax = 0xDEADBEEF;
    EXPECT_EQ(call(Distance, c.x1, c.y1, c.x2, c.y2), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << ","
                                                                   << c.y2;
  }
}

TEST_F(MemoryHelpers, IntersectLinePlaneFindsTheHeightUnderAPoint) {
  constexpr uint32_t kOut = 0x08600000u;
  plant_f64(kPlaneScale, 1.0 / 64.0);
  struct Case {
    double p[3], q[3], plane[4];
    int32_t expected[3];
  } cases[] = {
      // Horizontal plane at height 300 (c x scale = 1).
      {{10, 20, 100000}, {10, 20, -100000}, {0, 0, 64, -300}, {10, 20, 300}},
      // A slope: z = x / 2 + 7, through the point (40, 5).
      {{40, 5, 100000}, {40, 5, -100000}, {-32, 0, 64, -7}, {40, 5, 27}},
      // Truncation toward zero of a height below zero.
      {{3, 3, 100000}, {3, 3, -100000}, {0, 0, 128, 5}, {3, 3, -2}},  // -2.5
      // A slanted line through z = (x + y) / 2: t = 97 / 215.
      {{2, 4, 100}, {12, 24, -100}, {-32, -32, 64, 0}, {6, 13, 9}},
  };
  for (const Case& c : cases) {
    call(IntersectLinePlane, c.p[0], c.p[1], c.p[2], c.q[0], c.q[1], c.q[2], c.plane[0], c.plane[1], c.plane[2],
         c.plane[3], kOut, kOut + 4, kOut + 8);
    EXPECT_EQ(ctx.read_i32(kOut), c.expected[0]);
    EXPECT_EQ(ctx.read_i32(kOut + 4), c.expected[1]);
    EXPECT_EQ(ctx.read_i32(kOut + 8), c.expected[2]);
  }
  // The scale comes from the game's file: another scale, another plane.
  plant_f64(kPlaneScale, 0.5);
  call(IntersectLinePlane, 1.0, 2.0, 100000.0, 1.0, 2.0, -100000.0, 0.0, 0.0, 2.0, -300.0, kOut, kOut + 4,
       kOut + 8);
  EXPECT_EQ(ctx.read_i32(kOut + 8), 300);
}

}  // namespace
}  // namespace game::exe::test
