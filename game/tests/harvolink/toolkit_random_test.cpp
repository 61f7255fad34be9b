// The toolkit's random-number generators: the linear and additive
// generators, their ranges through the virtual tables, the shared generator,
// and the chi-square statistic with the self-test built on it.
#include <cmath>

#include "harvolink/toolkit_lifetime.h"
#include "harvolink/toolkit_random.h"
#include "toolkit_test.h"

namespace game::harvolink::test {
namespace {

// Planting both virtual tables lets a test reach a generator the way its users do, through
// virtual_target and a slot number. The generators themselves are built by running the
// constructors directly on the test's context, while the routines under test mostly go through
// call().
class ToolkitRandomTest : public ToolkitTest {
 protected:
  ToolkitRandomTest() {
    // The generators' tables: slot 1 range, slot 2 next.
    plant_dwords(kToolkitLinearRandomVtable,
                 {0, RangeToolkitLinearRandom.address, NextToolkitLinearRandom.address, SetToolkitSecondWord.address});
    // Slot 3 stays 0 for the additive generator, so nothing here may take the trial slot through
    // its table. The self-test runs on scripted() objects, which fill that slot.
    plant_dwords(kToolkitAdditiveRandomVtable,
                 {0, RangeToolkitAdditiveRandom.address, NextToolkitAdditiveRandom.address, 0});
  }

  uint32_t linear(uint32_t seed) {
    const uint32_t g = storage(kLinearRandomSize);
    ConstructToolkitLinearRandom(ctx, g, seed);
    return g;
  }
  uint32_t additive(uint32_t seed) {
    const uint32_t g = storage(kAdditiveRandomSize);
    ConstructToolkitAdditiveRandom(ctx, g, seed);
    return g;
  }
  // Follows the object's table pointer, then indexes dwords. There is no bounds check, so i must
  // stay below 55.
  uint32_t table_value(uint32_t g, uint32_t i) { return ctx.read32(ctx.read32(g + kRandomTable) + 4 * i); }

  // A generator object whose range(k) answers from `answer` (trial slot too).
  static constexpr uint32_t kFakeTable = 0x0E300000u;
  // The callable is copied into the installed function, but what it captured by reference is not,
  // so a test's counter must outlive its use. Every call installs at the same two addresses: the
  // latest answer serves all scripted objects, and each test finishes with one before it makes the
  // next.
  uint32_t scripted(std::function<uint32_t(uint32_t k)> answer) {
    install_function(0x0E200000u, [answer](GuestContext& c) {
      recomp::detail::Shape<recomp::Thiscall, uint32_t(uint32_t, uint32_t)>::serve(
          c, [&answer](GuestContext&, uint32_t, uint32_t k) { return answer(k); });
    });
    // The trial slot takes one stack argument besides ECX, which the callee removes, hence the 4
    // bytes popped.
    trials = &fake(0x0E200010u).pops(4);
    plant_dwords(kFakeTable, {0, 0x0E200000u, 0, 0x0E200010u});
    const uint32_t g = storage(4);
    plant32(g, kFakeTable);
    return g;
  }
  recomp::testkit::Fake* trials = nullptr;
};

TEST_F(ToolkitRandomTest, LinearGeneratorFromSeedZero) {
  const uint32_t g = storage(kLinearRandomSize);
  EXPECT_EQ(call(ConstructDefaultToolkitLinearRandom, g), g);
  EXPECT_EQ(ctx.read32(g), kToolkitLinearRandomVtable);
  EXPECT_EQ(ctx.read32(g + kRandomSeed), 0u);
  // Each value is the seed times 31415821 plus 1, modulo 100000000, and becomes the new seed: 0
  // gives 1, 1 gives 31415822, and that gives 40519863.
  for (uint32_t expected : {1u, 31415822u, 40519863u, 62952524u}) EXPECT_EQ(call(NextToolkitLinearRandom, g), expected);
  EXPECT_EQ(ctx.read32(g + kRandomSeed), 62952524u);
}

TEST_F(ToolkitRandomTest, MultiplyIsTheProductModuloTenToTheEighth) {
  // The operands reach both ends of the eight-digit range and both sides of 10000. The largest
  // product is near 10 to the 16th, so the expected value is worked out in 64 bits; 99999999 times
  // itself leaves 1.
  for (uint32_t p : {0u, 1u, 9999u, 10000u, 31415821u, 99999999u})
    for (uint32_t q : {0u, 7u, 31415821u, 99999999u})
      EXPECT_EQ(call(ToolkitRandomMultiply, p, q), static_cast<uint32_t>(uint64_t{p} * q % 100000000u)) << p << " " << q;
}

TEST_F(ToolkitRandomTest, AdditiveGeneratorIsSeededThroughTheLinearOne) {
  const uint32_t g = additive(1234);
  EXPECT_EQ(ctx.read32(g), kToolkitAdditiveRandomVtable);
  // 55 entries of 4 bytes.
  EXPECT_EQ(block_size(ctx.read32(g + kRandomTable)), 220u);
  EXPECT_EQ(table_value(g, 0), 1234u);
  EXPECT_EQ(ctx.read32(g + kRandomIndex), 54u);
  const uint32_t reference = linear(1234);
  // Entry 0 is the seed itself, and entries 1 to 54 are the linear values that follow it. The
  // reference advances once per pass, so the entries must be compared in ascending order.
  for (uint32_t i = 1; i < 55; ++i) EXPECT_EQ(table_value(g, i), NextToolkitLinearRandom(ctx, reference)) << i;

  // The index wraps from 54 to 0 and the sum of entries 23 and 54 replaces entry 0. Both are below
  // 100000000, so the sum can't overflow 32 bits before the remainder is taken.
  const uint32_t expected = (table_value(g, 23) + table_value(g, 54)) % 100000000u;
  EXPECT_EQ(call(NextToolkitAdditiveRandom, g), expected);
  EXPECT_EQ(ctx.read32(g + kRandomIndex), 0u);
  EXPECT_EQ(table_value(g, 0), expected);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0u);  // the local generator's frame is gone
}

// The default constructor is the constructor with seed 0.
TEST_F(ToolkitRandomTest, TheDefaultAdditiveGeneratorIsSeededWithZero) {
  const uint32_t g = storage(kAdditiveRandomSize);
  EXPECT_EQ(call(ConstructDefaultToolkitAdditiveRandom, g), g);
  const uint32_t seeded = additive(0);
  EXPECT_EQ(ctx.read32(g), kToolkitAdditiveRandomVtable);
  EXPECT_EQ(ctx.read32(g + kRandomIndex), 54u);
  EXPECT_EQ(table_value(g, 0), 0u);
  EXPECT_EQ(table_value(g, 1), 1u);  // the linear generator's first value from 0
  for (uint32_t i = 0; i < 55; ++i) EXPECT_EQ(table_value(g, i), table_value(seeded, i)) << i;
  // Equal contents must still sit in separate blocks, or drawing from one generator would disturb
  // the other.
  EXPECT_NE(ctx.read32(g + kRandomTable), ctx.read32(seeded + kRandomTable));
}

TEST_F(ToolkitRandomTest, RangesStayBelowTheirBound) {
  for (uint32_t g : {linear(7), additive(7)}) {
    for (int i = 0; i < 200; ++i) {
      // The extra parentheses keep the commas of the template arguments from splitting the macro's
      // arguments. A bound of 1 leaves 0 as the only possible answer.
      EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(virtual_target(ctx, g, kRandomRangeSlot), g, 1u)), 0u);
      // With four leading digits of at most 9999, this is the largest bound whose product fits 32
      // bits: 9999 × 429539 is 4294960461, while 429540 would give 4294970460.
      EXPECT_LT((call<Thiscall, uint32_t(uint32_t, uint32_t)>(virtual_target(ctx, g, kRandomRangeSlot), g, 429539u)),
                429539u);
    }
  }
  // The range is the raw value's leading four digits scaled to n.
  const uint32_t g = linear(0);  // the next raw value is 1, then 31415822
  // 1 has the leading part 0, so the result is 0. The next raw value, 31415822, has 3141, and 3141
  // × 100 / 10000 is 31.
  EXPECT_EQ(call(RangeToolkitLinearRandom, g, 100u), 0u);
  EXPECT_EQ(call(RangeToolkitLinearRandom, g, 100u), 31u);
}

TEST_F(ToolkitRandomTest, SharedGeneratorIsMadeOnFirstUse) {
  // A bound of 0 asks for the raw value instead of a scaled one, which is what makes the
  // comparison with a reference generator possible.
  const uint32_t first = call(RandomNumber, 0u);
  ASSERT_EQ(at_exit->count(), 1u);
  EXPECT_EQ(at_exit->last().arg(1), DestroySharedToolkitRandom.address);
  EXPECT_EQ(ctx.read8(kSharedRandomGuard) & 1, 1);
  const uint32_t reference = additive(0);
  EXPECT_EQ(first, NextToolkitAdditiveRandom(ctx, reference));
  EXPECT_LT(call(RandomNumber, 10u), 10u);
  // The bounded call above used up one value, so the reference skips one to stay in step.
  NextToolkitAdditiveRandom(ctx, reference);
  EXPECT_EQ(call(RandomNumber, 0u), NextToolkitAdditiveRandom(ctx, reference));
  // Later calls find the guard bit set and must not register the destructor again.
  EXPECT_EQ(at_exit->count(), 1u);

  // The table's address is read before the destruction, so that its release can be checked
  // afterwards.
  const uint32_t table = ctx.read32(kSharedRandom + kRandomTable);
  call(DestroySharedToolkitRandom);
  EXPECT_FALSE(is_live(table));
  EXPECT_EQ(ctx.read32(kSharedRandom), kToolkitObjectVtable);
}

TEST_F(ToolkitRandomTest, AdditiveCopiesOwnTheirTables) {
  const uint32_t g = additive(5);
  // One draw moves the index from 54 to 0. A copy that shows 0 therefore took the index from its
  // source and not from a fresh construction.
  NextToolkitAdditiveRandom(ctx, g);
  const uint32_t copy = storage(kAdditiveRandomSize);
  EXPECT_EQ(call(CopyToolkitAdditiveRandom, copy, g), copy);
  EXPECT_EQ(ctx.read32(copy), kToolkitAdditiveRandomVtable);
  EXPECT_NE(ctx.read32(copy + kRandomTable), ctx.read32(g + kRandomTable));
  EXPECT_EQ(ctx.read32(copy + kRandomIndex), 0u);
  EXPECT_EQ(NextToolkitAdditiveRandom(ctx, copy), NextToolkitAdditiveRandom(ctx, g));

  const uint32_t other = additive(6);
  const uint32_t old = ctx.read32(other + kRandomTable);
  // Cleared so that the list holds only what the assignment itself deletes.
  deleted.clear();
  EXPECT_EQ(call(AssignToolkitAdditiveRandom, other, g), other);
  EXPECT_EQ(deleted, std::vector<uint32_t>{old});  // the old table goes (its block may come back as the new one)
  EXPECT_EQ(NextToolkitAdditiveRandom(ctx, other), NextToolkitAdditiveRandom(ctx, g));
  const uint32_t kept = ctx.read32(other + kRandomTable);
  // Self-assignment must keep the table: releasing it first would destroy the very values to be
  // copied.
  EXPECT_EQ(call(AssignToolkitAdditiveRandom, other, other), other);
  EXPECT_EQ(ctx.read32(other + kRandomTable), kept);

  // Flag 1 releases the object's own block after the destructor has released the table.
  EXPECT_EQ(call(DeleteToolkitAdditiveRandom, other, 1u), other);
  EXPECT_FALSE(is_live(kept));
  EXPECT_FALSE(is_live(other));
  EXPECT_TRUE(bad_deletes.empty());

  const uint32_t lin = storage(kLinearRandomSize);
  call(CopyToolkitValueItem, lin, linear(42));
  EXPECT_EQ(ctx.read32(lin), kToolkitLinearRandomVtable);
  EXPECT_EQ(ctx.read32(lin + kRandomSeed), 42u);
}

TEST_F(ToolkitRandomTest, ChiSquareOfEvenAndOfSkewedGenerators) {
  struct Case {
    const char* name;
    uint32_t n, k;
    std::function<uint32_t(uint32_t)> answer;
    double expected;
  };
  uint32_t turn = 0;
  // The statistic is k times the sum of the squared counts, divided by n, less n. Even: five
  // counts of 10 give 5 × 500 / 50 - 50 = 0. All in one bucket: 5 × 2500 / 50 - 50 = 200.
  const Case cases[] = {
      {"even", 50, 5, [&](uint32_t k) { return turn++ % k; }, 0.0},
      {"always 0", 50, 5, [](uint32_t) { return 0u; }, 200.0},  // n (k - 1)
      // Values outside the range have no counter and are left out: nothing
      // is counted, so (k × 0) / n - n wraps.
      {"out of range", 50, 5, [](uint32_t k) { return k + 1000; }, 4294967296.0 - 50},
  };
  for (const Case& c : cases) {
    const uint32_t g = scripted(c.answer);
    // Counted after scripted() has made its object, so the comparison covers the routine's own
    // blocks alone.
    const uint32_t blocks = live_blocks();
    new_sizes.clear();
    EXPECT_EQ(call(ToolkitChiSquare, g, c.n, c.k), c.expected) << c.name;
    EXPECT_EQ(live_blocks(), blocks) << c.name;  // the counters went
    EXPECT_EQ(new_sizes, std::vector<uint32_t>{4 * c.k}) << c.name;
  }
}

TEST_F(ToolkitRandomTest, ChiSquareOfNoValuesIsZero) {
  int calls = 0;
  // The product is 0 whatever the count, so the answer stays in range while calls records each
  // draw.
  const uint32_t g = scripted([&](uint32_t) { return static_cast<uint32_t>(++calls * 0); });
  EXPECT_EQ(call(ToolkitChiSquare, g, 0u, 5u), 0.0);
  EXPECT_EQ(calls, 0);
  // 0x40000000 counters of 4 bytes need 4294967296 bytes, which wraps to 0 in 32 bits, so the
  // count is refused before anything is drawn.
  EXPECT_FATAL(call(ToolkitChiSquare, g, 1u, 0x40000000u), "can't count 1073741824 buckets");
}

TEST_F(ToolkitRandomTest, SelfTestComparesTheDistanceWithItsBound) {
  plant_f64(kChiSquareScale, 0.1);
  plant_f64(kChiSquareBoundScale, 2.0);
  struct Case {
    const char* name;
    uint32_t r;
    double scale;
    std::function<uint32_t(uint32_t)> answer;
    uint32_t passes;
  };
  uint32_t turn = 0;
  // Ten statistics are summed, scaled and compared with r, and only a distance strictly below the
  // bound passes. For r = 16 the distance is 16 against 2 × 4 = 8. In the last case ten times 20
  // is 200, and 200 × 0.01 equals r.
  const Case cases[] = {
      // Every statistic 0: the distance is r, the bound 2 sqrt(r): 4 = 4 fails.
      {"equal to the bound", 4, 0.1, [&](uint32_t k) { return turn++ % k; }, 0},
      {"far above it", 16, 0.1, [&](uint32_t k) { return turn++ % k; }, 0},
      // Always 0 with r = 2: each statistic is 20, sum × 0.01 - 2 = 0.
      {"on the mean", 2, 0.01, [](uint32_t) { return 0u; }, 1},
  };
  for (const Case& c : cases) {
    plant_f64(kChiSquareScale, c.scale);
    const uint32_t g = scripted(c.answer);
    EXPECT_EQ(call(TestRandomGenerator, g, 0x55u, c.r), c.passes) << c.name;
    // scripted() makes a fresh fake for each case, so the count is that of one self-test: one
    // trial call for each of the ten statistics.
    ASSERT_EQ(trials->count(), 10u);
    EXPECT_EQ(trials->last().arg(1), 0x55u);
    EXPECT_EQ(trials->last().ecx, g);
  }
}

TEST_F(ToolkitRandomTest, DestructorsAndVectorForms) {
  const uint32_t array = recomp::guest_alloc(ctx, 4 + 2 * kLinearRandomSize);
  // The element count sits in the dword before the first element, and the 8-byte elements follow
  // at 4 and 12.
  plant32(array, 2);
  ConstructToolkitLinearRandom(ctx, array + 4, 1);
  ConstructToolkitLinearRandom(ctx, array + 12, 2);
  // Bit 2 of the flag selects the vector form and bit 1 releases the block, which starts at the
  // count and not at the first element. The words of the released block can still be read below.
  EXPECT_EQ(call(DeleteToolkitLinearRandomVector, array + 4, 3u), array + 4);
  EXPECT_FALSE(is_live(array));
  EXPECT_EQ(ctx.read32(array + 4), kToolkitObjectVtable);
  EXPECT_EQ(ctx.read32(array + 12), kToolkitObjectVtable);

  const uint32_t base = storage(4);
  EXPECT_EQ(call(ConstructToolkitRandom, base), base);
  EXPECT_EQ(ctx.read32(base), kToolkitRandomVtable);
  EXPECT_EQ(call(CopyConstructToolkitRandom, base, 0u), base);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0u);
}

}  // namespace
}  // namespace game::harvolink::test
