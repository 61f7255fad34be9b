/*
 * Runs the direction and line-step routines on thresholds and tables planted in guest memory and
 * compares their answers with worked values. The fixture plants the geometry data and replaces
 * Distance with a counted version, so slopes rest on known lengths. Tests then overwrite single
 * thresholds or table words to show that the routines follow guest data. The codes are 0 for +y, 2
 * for -y, 3 for +x and 1 for -x; 6, 7, 4 and 5 are the diagonals (+,+), (-,-), (+,-) and (-,+);
 * 255 means no direction.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "exe/rules/unit_rules.h"
#include "exe/shell/memory_helpers.h"
#include "guest_test.h"
#include "rules/rules_world.h"

namespace game::exe {
namespace {

using recomp::GuestContext;

using test::kAStatements;
using test::kBStatements;

class DirectionsTest : public recomp::testkit::GuestTest {
 protected:
  static constexpr uint32_t kStepX = 0x09200000u, kStepY = 0x09200008u, kSlope = 0x09200010u;

  DirectionsTest() {
    test::plant_direction_data(ctx);
    // The root is cut to an integer, so the sloped lines use 3-4-5 triangles, whose length is
    // exactly 5.
    stand_in(Distance, [this](GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      ++distance_calls;
      last_distance_args[0] = x1, last_distance_args[1] = y1, last_distance_args[2] = x2, last_distance_args[3] = y2;
      return static_cast<int32_t>(std::sqrt(double(x1 - x2) * (x1 - x2) + double(y1 - y2) * (y1 - y2)));
    });
  }

  void line(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, int32_t eighths = 0) {
    // 0.1: both halves of each answer's word hold something before.
    plant_f64(kStepX, 0.1), plant_f64(kStepY, 0.1), plant_f64(kSlope, 0.1);
    call(GetLineStep, x1, y1, z1, x2, y2, z2, kStepX, kStepY, kSlope, eighths);
  }
  double f64(uint32_t at) { return ctx.read_f64(at); }

  int distance_calls = 0;
  int32_t last_distance_args[4] = {};
};

TEST_F(DirectionsTest, DirectionToFollowsTheAxesAndThresholds) {
  struct Case {
    int32_t x1, y1, x2, y2;
    uint32_t want;
  };
  // (5,5) to (6,9) has a dy/dx of 4, above the planted 2.414, so y dominates and the answer is 0.
  // (5,5) to (9,6) gives 0.25, below 0.414, so x dominates and the answer is 3.
  const Case cases[] = {
      {5, 5, 5, 5, 255}, {5, 5, 5, 9, 0}, {5, 5, 5, 1, 2}, {5, 5, 9, 5, 3}, {5, 5, 1, 5, 1},
      {5, 5, 6, 6, 6},   {5, 5, 4, 4, 7}, {5, 5, 6, 4, 4}, {5, 5, 4, 6, 5},  // diagonals
      {5, 5, 6, 9, 0},   {5, 5, 9, 6, 3}, {5, 5, 4, 1, 2}, {5, 5, 1, 4, 1},  // one axis dominates
      {0, 0, -2000000000, 2000000000, 5},                                    // large differences
  };
  for (const Case& c : cases)
    EXPECT_EQ(call(GetDirectionTo, c.x1, c.y1, c.x2, c.y2), c.want)
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST_F(DirectionsTest, DirectionToReadsThresholdsAndTakesEqualRatiosAsDiagonal) {
  // dx = -1, dy = -4: ratio 4.
  plant_f64(kDirectionUpperRatio, 3.0);
  plant_f64(kDirectionLowerRatio, 1.0);
  EXPECT_EQ(call(GetDirectionTo, 5, 5, 6, 9), 0u);
  plant_f64(kDirectionUpperRatio, 10.0);
  plant_f64(kDirectionLowerRatio, 5.0);
  EXPECT_EQ(call(GetDirectionTo, 5, 5, 6, 9), 3u);
  plant_f64(kDirectionLowerRatio, 2.0);
  EXPECT_EQ(call(GetDirectionTo, 5, 5, 6, 9), 6u);
  // A ratio equal to either threshold is a diagonal.
  plant_f64(kDirectionUpperRatio, 4.0);
  EXPECT_EQ(call(GetDirectionTo, 5, 5, 6, 9), 6u);
  plant_f64(kDirectionUpperRatio, 8.0);
  plant_f64(kDirectionLowerRatio, 4.0);
  EXPECT_EQ(call(GetDirectionTo, 5, 5, 6, 9), 6u);
  EXPECT_EQ(call(GetDirectionTo, 9, 9, 8, 5), 7u);  // dx = 1, dy = 4
}

TEST_F(DirectionsTest, NeighbourDirectionsGoRoundTheCircle) {
  // Neighbouring entries lie 45 degrees apart. MapDirectionA goes one entry on and MapDirectionB
  // one back; adding 7 modulo 8 steps back without a negative index, so B takes 0 to 5.
  const uint32_t round[8] = {0, 6, 3, 4, 2, 7, 1, 5};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(call(MapDirectionA, round[i]), round[(i + 1) % 8]) << round[i];
    EXPECT_EQ(call(MapDirectionB, round[i]), round[(i + 7) % 8]) << round[i];
  }
  for (uint32_t d = 0; d < 8; ++d) EXPECT_EQ(call(MapDirectionB, call(MapDirectionA, d)), d);
  // Values with the top bit set are included because a signed upper-bound check alone would let
  // them through to the table.
  for (uint32_t bad : {8u, 255u, 0xffffffffu, 0x80000000u}) {
    EXPECT_EQ(call(MapDirectionA, bad), 255u) << bad;
    EXPECT_EQ(call(MapDirectionB, bad), 255u) << bad;
  }
}

TEST_F(DirectionsTest, NeighbourDirectionsFollowThePlantedTable) {
  // Each entry names the statement: a table read backwards gives other answers.
  plant_dwords(kDirectionATable, {kAStatements[7], kAStatements[6], kAStatements[5], kAStatements[4],
                                  kAStatements[3], kAStatements[2], kAStatements[1], kAStatements[0]});
  // In address order the statements answer 6 3 4 2 7 1 5 0, so the reversed table gives that list
  // backwards.
  const uint32_t want[8] = {0, 5, 1, 7, 2, 4, 3, 6};
  for (uint32_t d = 0; d < 8; ++d) EXPECT_EQ(call(MapDirectionA, d), want[d]) << d;
  // One byte past a statement's start: a table word has to match a start exactly, or the run
  // stops.
  plant32(kDirectionBTable + 4 * 3, 0x46a9b1);
  EXPECT_FATAL(call(MapDirectionB, 3u), "");
  plant32(kDirectionATable + 4 * 5, 0x46a941);
  EXPECT_FATAL(call(MapDirectionA, 5u), "");
}

TEST_F(DirectionsTest, AngleComesFromTheTable) {
  const uint32_t statements[8] = {0x46a6f0, 0x46a6f6, 0x46a6fc, 0x46a702, 0x46a708, 0x46a70e, 0x46a714, 0x46a736};
  const int32_t angles[8] = {1024, 2048, 3072, 512, 1536, 2560, 3584, 0};
  // Direction d uses statement (d + 3) % 8.
  for (uint32_t d = 0; d < 8; ++d) plant32(kDirectionAngleTable + 4 * d, statements[(d + 3) % 8]);
  for (uint32_t d = 0; d < 8; ++d) EXPECT_EQ(call(DirectionToAngle, d), angles[(d + 3) % 8]) << d;
  EXPECT_EQ(call(DirectionToAngle, 8u), 0);
  EXPECT_EQ(call(DirectionToAngle, 0xffffffffu), 0);
  plant32(kDirectionAngleTable, 0x46a720);
  EXPECT_FATAL(call(DirectionToAngle, 0u), "");
}

TEST_F(DirectionsTest, LineStepMovesOneCellAlongTheMajorAxis) {
  struct Case {
    int32_t x1, y1, x2, y2;
    double sx, sy;
  };
  const Case cases[] = {
      {0, 0, 4, 2, 1.0, 0.5}, {0, 0, -2, -4, -0.5, -1.0}, {3, 0, 3, 5, 0.0, 1.0},
      {3, 5, 3, 0, 0.0, -1.0}, {0, 7, 6, 7, 1.0, 0.0},    {6, 7, 0, 7, -1.0, 0.0},
      // Neither point on an axis.
      {1, 2, 5, 4, 1.0, 0.5}, {2, 6, 6, 4, 1.0, -0.5},    {7, 3, 5, 9, -1.0 / 3.0, 1.0},
  };
  for (const Case& c : cases) {
    // The axis with the larger difference steps by exactly 1 or -1, the other by the quotient:
    // (7,3) to (5,9) differs by -2 and 6, so x steps by -1/3.
    line(c.x1, c.y1, 100, c.x2, c.y2, 100);
    EXPECT_EQ(f64(kStepX), c.sx) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    EXPECT_EQ(f64(kStepY), c.sy) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    // Comparing raw bits demands positive zero; a floating-point comparison would also accept
    // -0.0.
    EXPECT_EQ(ctx.read64(kSlope), 0u);
  }
  EXPECT_EQ(distance_calls, 0);  // equal heights never measure
}

TEST_F(DirectionsTest, LineSlopeIsHeightPerDistance) {
  line(0, 0, 1000, 3, 4, 3500);
  EXPECT_EQ(f64(kSlope), 500.0);
  EXPECT_EQ(distance_calls, 1);
  line(0, 0, 3500, 3, 4, 1000);
  EXPECT_EQ(f64(kSlope), -500.0);
  // Eighths: every coordinate shifted right by 3 (arithmetic) first.
  line(-8, 8, 1000, 16, 40, 1015, 1);
  EXPECT_EQ((std::vector<int32_t>(last_distance_args, last_distance_args + 4)), (std::vector<int32_t>{-1, 1, 2, 5}));
  // 1000 >> 3 is 125 and 1015 >> 3 is 126, over the shifted distance 5.
  EXPECT_EQ(f64(kSlope), (126.0 - 125.0) / 5.0);
  EXPECT_EQ(f64(kStepX), 24.0 / 32.0);  // the steps use the unshifted points
}

// Both steps are 0/0, while the slope divides 800 or -800 by distance 0. The heights must differ,
// because equal heights give slope 0 without measuring.
TEST_F(DirectionsTest, OnePointGivesNotANumberAndAnInfiniteSlope) {
  line(4, 4, 0, 4, 4, 800);
  EXPECT_TRUE(std::isnan(f64(kStepX)));
  EXPECT_TRUE(std::isnan(f64(kStepY)));
  EXPECT_EQ(f64(kSlope), std::numeric_limits<double>::infinity());
  line(4, 4, 800, 4, 4, 0);
  EXPECT_EQ(f64(kSlope), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace game::exe
