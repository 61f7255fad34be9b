// Edge scan conversion into the EdgeTable: the fill rule, the bounds, the
// scaling of the corners and the u and v passes.
#include <set>
#include <utility>

#include "software_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kCorners = 0x08100000u, kList = 0x08101000u;

class Edges : public SoftwareTest {
 protected:
  struct Corner {
    float sx, sy, rz = 0.5f, u = 0, v = 0;
  };
  // Corners from kCorners on, listed from kList; EAX and ESI for the call.
  SpanRegs plant_polygon(std::initializer_list<Corner> corners) {
    uint32_t i = 0;
    for (const Corner& c : corners) {
      const uint32_t at = kCorners + 36 * i;
      plant_f32(at + 0, c.sx);
      plant_f32(at + 4, c.sy);
      plant_f32(at + 20, c.rz);
      plant_f32(at + 24, c.u);
      plant_f32(at + 28, c.v);
      plant32(kList + 4 * i, at);
      ++i;
    }
    plant32(kList + 4 * i, 0xDEADBEEF);
    return {.eax = i, .esi = kList};
  }
  int32_t first() { return ctx.read_i32(Software::kEdgeFirstLine); }
  int32_t end() { return ctx.read_i32(Software::kEdgeEndLine); }
  int32_t left(int32_t y, uint32_t array = 0) { return ctx.read_i32(Software::kEdgeLeft + array * kEdgeArray + 4 * y); }
  int32_t right(int32_t y, uint32_t array = 0) { return ctx.read_i32(Software::kEdgeRight + array * kEdgeArray + 4 * y); }
  // The pixels the scanned polygon covers.
  std::set<std::pair<int32_t, int32_t>> covered() {
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t y = first(); y < end(); ++y)
      for (int32_t x = left(y); x <= right(y); ++x) out.insert({x, y});
    return out;
  }
};

SOFTWARE_TEST_F(Edges, SharedEdgeIsDrawnOnce) {
  // A quad split along its diagonal, corners off the pixel centres.
  const Corner a{1.3f, 0.2f}, b{11.7f, 0.2f}, c{11.7f, 10.6f}, d{1.3f, 10.6f};
  run(Software::kScanEdgesA, plant_polygon({a, b, c}));
  const auto upper = covered();
  run(Software::kScanEdgesA, plant_polygon({a, c, d}));
  const auto lower = covered();
  run(Software::kScanEdgesA, plant_polygon({a, b, c, d}));
  const auto whole = covered();
  size_t shared = 0;
  for (const auto& p : upper) shared += lower.count(p);
  EXPECT_EQ(shared, 0u);
  EXPECT_EQ(upper.size() + lower.size(), whole.size());
  EXPECT_EQ(first(), 0);
  EXPECT_EQ(end(), 11);
}

SOFTWARE_TEST_F(Edges, PixelCentresOnTheEdges) {
  // Left edge at x = 2.5 (a pixel centre: not covered), right edge at 6.5
  // (covered).
  run(Software::kScanEdgesA, plant_polygon({{2.5f, 0}, {6.5f, 0}, {6.5f, 4}, {2.5f, 4}}));
  for (int32_t y = 0; y < 4; ++y) {
    EXPECT_EQ(left(y), 3);
    EXPECT_EQ(right(y), 6);
  }
}

SOFTWARE_TEST_F(Edges, BoundsAndDegenerateEdges) {
  const SpanRegs in = plant_polygon({{3, 5}});
  const SpanRegs out = run(Software::kScanEdgesA, in);
  EXPECT_EQ(first(), 0x7FFF);
  EXPECT_EQ(end(), -0x7FFF);
  EXPECT_EQ(out.eax, 0u);
  EXPECT_EQ(out.esi, kList + 4);
  EXPECT_EQ(ctx.read32(kList + 4), kCorners);  // slot n = slot 0
  EXPECT_EQ(ctx.read32(kCorners), 0x08000000u + fbits(3.0f));
  // A corner at sx = 0 becomes the tiny value 0x08000000.
  run(Software::kScanEdgesA, plant_polygon({{0, 5}, {4, 5}}));
  EXPECT_EQ(ctx.read32(kCorners), 0x08000000u);
  EXPECT_EQ(first(), 0x7FFF);  // horizontal edges only
  // Lines that round to the same one: nothing written, but the bounds widen.
  run(Software::kScanEdgesA, plant_polygon({{0, 5.1f}, {4, 5.2f}, {2, 5.3f}}));
  EXPECT_EQ(first(), 5);
  EXPECT_EQ(end(), 5);
}

SOFTWARE_TEST_F(Edges, CounterClockwiseGivesEmptySpans) {
  run(Software::kScanEdgesA, plant_polygon({{2, 0}, {2, 8}, {9, 8}, {9, 0}}));
  ASSERT_LT(first(), end());
  for (int32_t y = first(); y < end(); ++y) EXPECT_GT(left(y), right(y));
}

SOFTWARE_TEST_F(Edges, LinesOutsideTheTableAreNotWritten) {
  // The words after the left x array and after the right side's depth keys.
  const uint32_t after_left = Software::kEdgeLeft + kEdgeArray, after_right = Software::kEdgeRight + 5 * kEdgeArray + 4 * kLines;
  plant32(after_left, 0x5EED);
  plant32(after_right, 0x5EED);
  run(Software::kScanEdgesA, plant_polygon({{10, -20}, {50, -20}, {50, 900}, {10, 900}}));
  EXPECT_EQ(ctx.read32(after_left), 0x5EEDu);
  EXPECT_EQ(ctx.read32(after_right), 0x5EEDu);
  EXPECT_EQ(left(0), 10);
  EXPECT_EQ(right(767), 49);
  EXPECT_EQ(first(), -19);  // the span routines reject such bounds

  // Edges from a top corner beyond the integer range: its line is 0x80000000,
  // the true count past 2^31 - 1; the 32-bit count is negative, and nothing is
  // written, though the bounds still widen.
  plant32(Software::kEdgeLeft, 0x5EED);
  plant32(Software::kEdgeRight + 4 * 100, 0x5EED);
  run(Software::kScanEdgesA, plant_polygon({{10, -3e9f}, {50, -3e9f}, {50, 900}, {10, 900}}));
  EXPECT_EQ(left(0), 0x5EED);
  EXPECT_EQ(right(100), 0x5EED);
  EXPECT_EQ(first(), INT32_MIN);
  EXPECT_EQ(end(), 900);
  // Edges reaching far below the view write the table's lines and stop there.
  run(Software::kScanEdgesB, plant_polygon({{10, 0}, {50, 0}, {50, 2e9f}, {10, 2e9f}}));
  EXPECT_EQ(left(0), 10);
  EXPECT_EQ(right(767), 49);
  EXPECT_EQ(end(), 2000000000);
}

SOFTWARE_TEST_F(Edges, LinearAndShadePasses) {
  // A left edge from (0, 0) to (0, 8), u 0 .. 8 and shade 0 .. 8.
  for (uint32_t routine : {Software::kScanEdgesC, Software::kScanEdgesD}) {
    run(routine, plant_polygon({{0, 8, 0.5f, 8, 8}, {0, 0, 0.5f, 0, 0}, {9, 4}}));
    const uint32_t array = routine == Software::kScanEdgesC ? 1 : 3;
    const int32_t unit = routine == Software::kScanEdgesC ? 512 : 256;
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(left(y, array), unit * (2 * y + 1) / 2) << y;
    EXPECT_EQ(ctx.read32(kCorners + 24), fbits(8.0f * unit));
  }
}

// The scratch words an edge leaves, for the left edge scanned last (lines 2
// to 9 at x = 2, u 0 .. 8 and v 0 .. 4), over a pattern so a word of 0 is
// seen written; and no line past the edge's last.
SOFTWARE_TEST_F(Edges, TheLastEdgeLeavesItsScratchWords) {
  plant_f32(Software::kEdgeNumerator, 1.0f);
  for (uint32_t routine : {Software::kScanEdgesC, Software::kScanEdgesD}) {
    SCOPED_TRACE(routine == Software::kScanEdgesC ? "C" : "D");
    recomp::guest_fill(ctx, Software::kEdgeScratch, 0x5A, 0x60);
    for (uint32_t array : {1u, 2u, 3u}) plant32(Software::kEdgeLeft + array * kEdgeArray + 4 * 10, 0x5A5A5A5Au);
    run(routine, plant_polygon({{2, 2, 0.5f, 0, 0}, {9, 6}, {2, 10, 0.5f, 8, 4}}));
    const bool c = routine == Software::kScanEdgesC;
    const int32_t unit = c ? 512 : 256;
    auto scratch = [&](uint32_t offset) { return ctx.read_i32(Software::kEdgeScratch + offset); };
    EXPECT_EQ((std::array{scratch(0x00), scratch(0x04), scratch(0x08), scratch(0x0C)}), (std::array{2, 10, 0x20000, 0}));
    EXPECT_EQ(ctx.read32(Software::kEdgeRowScratch), Software::kEdgeLeft + 4 * 2);
    EXPECT_EQ((std::array{scratch(0x10), scratch(0x18)}), (std::array{unit / 2, unit}));
    const uint32_t u_array = c ? 1 : 3;
    for (int32_t k = 0; k < 8; ++k) {
      EXPECT_EQ(left(2 + k), 2) << k;
      EXPECT_EQ(left(2 + k, u_array), unit / 2 + unit * k) << k;
      if (c) { EXPECT_EQ(left(2 + k, 2), unit / 4 + unit / 2 * k) << k; }
    }
    if (c) { EXPECT_EQ((std::array{scratch(0x14), scratch(0x1C)}), (std::array{unit / 4, unit / 2})); }
    for (uint32_t array : {1u, 2u, 3u}) EXPECT_EQ(ctx.read32(Software::kEdgeLeft + array * kEdgeArray + 4 * 10), 0x5A5A5A5Au) << array;
  }
}

// The perspective pass leaves the upper corner's u and v and the change over
// its last sub-step (lines 6 to 9 of the left edge, scanned last).
SOFTWARE_TEST_F(Edges, ThePerspectivePassLeavesItsScratchWords) {
  plant_f32(Software::kEdgeNumerator, 1.0f);
  recomp::guest_fill(ctx, Software::kEdgeScratch, 0x5A, 0x60);
  run(Software::kScanEdgesB, plant_polygon({{2, 2, 0.5f, 0, 0}, {9, 6}, {2, 10, 0.5f, 8, 4}}));
  auto scratch = [&](uint32_t offset) { return ctx.read_i32(Software::kEdgeScratch + offset); };
  EXPECT_EQ(scratch(0x10), 0);
  EXPECT_EQ(scratch(0x14), 0);
  EXPECT_NE(scratch(0x18), 0);
  EXPECT_EQ(scratch(0x18) >> 2, left(9, 1) - left(8, 1));
  EXPECT_EQ(scratch(0x1C) >> 2, left(9, 2) - left(8, 2));
  EXPECT_EQ(scratch(0x44), 4);  // sub-steps of four lines
}

// How often the perspective fraction is evaluated follows the edge's x step:
// every line from 3 pixels a line, every two lines from 1, else every four.
SOFTWARE_TEST_F(Edges, PerspectiveSubStepsFollowTheSlope) {
  plant_f32(Software::kEdgeNumerator, 1.0f);
  const struct {
    float dx;
    uint32_t length, shift;
  } cases[] = {{4, 4, 2}, {7.9f, 4, 2}, {8, 2, 1}, {23, 2, 1}, {24, 1, 0}, {40, 1, 0}};
  for (auto c : cases) {
    // the left edge (2, 0) .. (2 + dx, 8), scanned last
    run(Software::kScanEdgesB, plant_polygon({{2, 0}, {40 + c.dx, 4}, {2 + c.dx, 8}}));
    EXPECT_EQ(ctx.read8(Software::kStressFlag), 0);
    EXPECT_EQ((std::array{ctx.read32(Software::kEdgeScratch + 0x44), ctx.read32(Software::kEdgeScratch + 0x48)}),
              (std::array{c.length, c.shift}))
        << c.dx;
  }
}

SOFTWARE_TEST_F(Edges, PerspectivePassSubSteps) {
  plant_f32(Software::kEdgeNumerator, 1.0f);
  plant_f32(Software::kStartFraction, 0.0f);
  // Equal depths: the fractions are linear, evaluated every four lines.
  run(Software::kScanEdgesB, plant_polygon({{0, 8, 0.5f, 8, 4}, {0, 0, 0.5f, 0, 0}, {9, 4}}));
  EXPECT_EQ(ctx.read8(Software::kStressFlag), 0);
  for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(left(y, 1), 256 + 512 * y) << y;
  for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(left(y, 2), 128 + 256 * y) << y;
  // A deep polygon: a fraction every line, nearer lines moving faster. The
  // top corner is four times as near as the bottom one, so at d lines below
  // the top (sampled at line centres, d = k + 0.5) u has gone the fraction
  // d / (4 x 8 - 3 d) of its change, 8 texels (4096 scaled); each line adds
  // its rounded change, so the sum may stray by half a unit a line.
  run(Software::kScanEdgesB, plant_polygon({{0, 8, 0.25f, 8, 0}, {0, 0, 1.0f, 0, 0}, {9, 4, 0.5f}}));
  EXPECT_EQ(ctx.read8(Software::kStressFlag), 1);
  EXPECT_EQ(ctx.read32(Software::kEdgeScratch + 0x44), 1u);
  for (int32_t k = 0; k < 8; ++k) {
    const double d = k + 0.5;
    EXPECT_NEAR(left(k, 1), 4096 * d / (32 - 3 * d), 0.5 * (k + 1)) << k;
  }
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
