// The random generators against the draw computed with the machine's own
// double arithmetic, for several sets of constants.
#include "exe/shell/random.h"

#include <bit>
#include <cmath>

#include "guest_test.h"

namespace game::exe::test {
namespace {

using recomp::trunc_to_i64;

struct Constants {
  const char* name;
  double multiplier, modulus, scale;
  double seed;
};

// Multipliers whose products are exact and inexact, products far above 2^53,
// fractional moduli, negative and zero states.
const Constants kConstantSets[] = {
    {"minimal standard", 16807.0, 2147483647.0, 1.0 / 2147483647.0, 1.0},
    {"inexact products", 48271.37, 2147483647.0, 4.656612873077393e-10, 12345.0},
    {"huge products", 6364136223846793005.0, 2147483647.0, 1.0 / 2147483647.0, 987654321.0},
    {"fractional modulus", 7.25, 1000003.5, 1.0 / 1000003.5, 3.0},
    {"negative state", 16807.0, 2147483647.0, 1.0 / 2147483647.0, -987654321.0},
    {"seeded with a tick count", 69069.0, 4294967296.0, 1.0 / 4294967296.0, 3735928559.0},
};

// One draw as the formulas give it, in the machine's doubles and the C
// library's fmod; the integer conversions as _ftol does them (the low half
// of a 64-bit truncation).
int32_t ftol32(double v) { return static_cast<int32_t>(static_cast<uint32_t>(trunc_to_i64(v))); }
double reference_draw(double& state, const Constants& k, int32_t low, int32_t range) {
  const double p = state * k.multiplier;
  const double r = std::fmod(p, k.modulus);
  const int32_t n = ftol32(r);
  state = n;
  const double fraction = static_cast<double>(n) * k.scale;
  return fraction * static_cast<double>(range) + static_cast<double>(low);
}

class RandomTest : public recomp::testkit::GuestTest {
 protected:
  void plant(const Constants& k) {
    plant_f64(kRandomMultiplier, k.multiplier);
    plant_f64(kRandomModulus, k.modulus);
    plant_f64(kRandomScale, k.scale);
  }
  uint64_t bits(uint32_t at) { return ctx.read64(at); }
};

TEST_F(RandomTest, GameGeneratorFollowsTheFormulasAndCountsItsDraws) {
  const std::pair<int32_t, int32_t> ranges[] = {{0, 100}, {-300, 600}, {5, 1}, {0, 0}, {-7, -13}, {1000, 123456}};
  for (const Constants& k : kConstantSets) {
    SCOPED_TRACE(k.name);
    plant(k);
    plant32(kGameRandomDraws, 77);
    plant32(kGameRandomSum, 99);
    call(SeedGameRandom, k.seed);
    EXPECT_EQ(bits(kGameRandomState), std::bit_cast<uint64_t>(k.seed));
    EXPECT_EQ(ctx.read32(kGameRandomDraws), 0u);
    EXPECT_EQ(ctx.read32(kGameRandomSum), 0u);

    double state = k.seed;
    uint32_t sum = 0;
    for (int i = 0; i < 600; ++i) {
      const auto [low, range] = ranges[i % 6];
      const int32_t expected = ftol32(reference_draw(state, k, low, range));
      ASSERT_EQ(call(GameRandomInt, low, range), expected) << "draw " << i;
      ASSERT_EQ(bits(kGameRandomState), std::bit_cast<uint64_t>(state)) << "draw " << i;
      sum += static_cast<uint32_t>(expected);
    }
    EXPECT_EQ(ctx.read32(kGameRandomDraws), 600u);
    EXPECT_EQ(ctx.read32(kGameRandomSum), sum);
  }
}

TEST_F(RandomTest, GeneralGeneratorGivesTheSameDoublesToTheLastBit) {
  for (const Constants& k : kConstantSets) {
    SCOPED_TRACE(k.name);
    plant(k);
    plant_f64(kGameRandomState, 42.0);
    plant32(kGameRandomDraws, 5);
    call(SeedRandom, k.seed);
    double state = k.seed;
    for (int i = 0; i < 300; ++i) {
      const int32_t low = i % 2 ? -300 : 0, range = 600 + i;
      const double expected = reference_draw(state, k, low, range);
      ASSERT_EQ(std::bit_cast<uint64_t>(call(RandomReal, low, range)), std::bit_cast<uint64_t>(expected))
          << "draw " << i;
    }
    // The game generator and its counts are another generator's.
    EXPECT_EQ(ctx.read_f64(kGameRandomState), 42.0);
    EXPECT_EQ(ctx.read32(kGameRandomDraws), 5u);
  }
}

TEST_F(RandomTest, EdgeCasesOfTheDraw) {
  plant(kConstantSets[0]);

  // Seeded with 1.0, the first draw is the multiplier's remainder.
  call(SeedGameRandom, 1.0);
  EXPECT_EQ(call(GameRandomInt, 0, 1000), ftol32(16807.0 * kConstantSets[0].scale * 1000.0));
  EXPECT_EQ(ctx.read_f64(kGameRandomState), 16807.0);

  // A range of 0 gives low and still moves the generator on.
  EXPECT_EQ(call(GameRandomInt, 17, 0), 17);
  EXPECT_EQ(ctx.read_f64(kGameRandomState), 16807.0 * 16807.0);
  call(SeedRandom, 1.0);
  EXPECT_EQ(call(RandomReal, -4, 0), -4.0);
  EXPECT_EQ(ctx.read_f64(kRandomState), 16807.0);

  // A state of 0 stays 0, and every draw gives low.
  call(SeedGameRandom, 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call(GameRandomInt, -300, 600), -300);
  EXPECT_EQ(ctx.read_f64(kGameRandomState), 0.0);
  EXPECT_EQ(ctx.read32(kGameRandomSum), static_cast<uint32_t>(-900));
}

TEST_F(RandomTest, NegativeLowTruncatesTowardZero) {
  // State 1 stays 1 (multiplier 1); the value is 1 x scale x 600 - 300 = -0.5.
  plant_f64(kRandomMultiplier, 1.0);
  plant_f64(kRandomModulus, 1000.0);
  plant_f64(kRandomScale, 299.5 / 600.0);
  call(SeedGameRandom, 1.0);
  EXPECT_EQ(call(GameRandomInt, -300, 600), 0);  // not -1
  plant_f64(kRandomScale, 300.5 / 600.0);
  EXPECT_EQ(call(GameRandomInt, -300, 600), 0);
  call(SeedRandom, 1.0);
  const double value = call(RandomReal, -300, 600);
  EXPECT_GT(value, 0.0);
  EXPECT_LT(value, 1.0);
}

}  // namespace
}  // namespace game::exe::test
