/*
 * Implements a linear congruential generator, an additive one that keeps a table of earlier
 * values, a shared additive generator and a chi-square test. Both kinds produce values modulo
 * 100000000, and their range calls draw the next value through the virtual table. The additive
 * table is filled from a temporary linear generator, which has to happen before the first draw.
 * RandomNumber creates the shared generator on first use and queues its destruction for the exit.
 */
#include "toolkit_random.h"

#include "sys/fatal.h"
#include "toolkit_list.h"
#include "toolkit_runtime.h"

namespace game::harvolink {

namespace {

constexpr uint32_t kModulus = 100000000u;
// The square root of the modulus, not half of it: 10000 * 10000 = 100000000. Dividing by it splits
// an eight-digit value into two four-digit halves.
constexpr uint32_t kHalfModulus = 10000u;
constexpr uint32_t kLinearMultiplier = 31415821u;
constexpr uint32_t kTableBytes = 4 * kRandomTableLength;

uint32_t table_of(const GuestContext& ctx, uint32_t self) { return ctx.read32(self + kRandomTable); }
uint32_t table_at(const GuestContext& ctx, uint32_t self, uint32_t i) { return ctx.read32(table_of(ctx, self) + 4 * i); }

// Both generators reduce a raw value to 0 .. n - 1 by its leading four digits.
uint32_t range_of(GuestContext& ctx, uint32_t self, uint32_t n) {
  const uint32_t raw = call_virtual<uint32_t(uint32_t)>(ctx, self, kRandomNextSlot);
  // raw / 10000 is at most 9999, so the result stays below n: raw 12345678 with n = 10 gives 1234
  // * 10 / 10000 = 1. Dividing first matters, as the largest raw times n would pass 32 bits from n
  // = 43 on.
  return raw / kHalfModulus * n / kHalfModulus;
}

}  // namespace

// ---- the base ----

GUEST_BODY(ConstructToolkitRandom)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ConstructToolkitRandom.address));
  ctx.write32(self, kToolkitObjectVtable);
  ctx.write32(self, kToolkitRandomVtable);
  return self;
}

GUEST_BODY(CopyConstructToolkitRandom)(GuestContext& ctx, uint32_t self, uint32_t other) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, CopyConstructToolkitRandom.address));
  ctx.write32(self, kToolkitObjectVtable);
  ctx.write32(self, kToolkitRandomVtable);
  return self;
}

// ---- the linear generator ----

GUEST_BODY(ConstructToolkitLinearRandom)(GuestContext& ctx, uint32_t self, uint32_t seed) {
  ConstructToolkitRandom(ctx, self);
  ctx.write32(self, kToolkitLinearRandomVtable);
  ctx.write32(self + kRandomSeed, seed);
  return self;
}

GUEST_BODY(ConstructDefaultToolkitLinearRandom)(GuestContext& ctx, uint32_t self) {
  return ConstructToolkitLinearRandom(ctx, self, 0u);
}

GUEST_BODY(NextToolkitLinearRandom)(GuestContext& ctx, uint32_t self) {
  // The new state is also the value returned. From seed 0 the sequence runs 1, 31415822, 40519863.
  const uint32_t seed = (ToolkitRandomMultiply(ctx, ctx.read32(self + kRandomSeed), kLinearMultiplier) + 1) % kModulus;
  ctx.write32(self + kRandomSeed, seed);
  return seed;
}

GUEST_BODY(ToolkitRandomMultiply)(GuestContext& ctx, uint32_t p, uint32_t q) {
  // Computes p * q modulo 100000000 within 32 bits. The p1 * q1 part is a multiple of the modulus
  // and is left out, and the cross terms count only modulo 10000 because they are scaled by 10000.
  // For factors below the modulus, intermediate sums stay under 200000000.
  const uint32_t p1 = p / kHalfModulus, p0 = p % kHalfModulus;
  const uint32_t q1 = q / kHalfModulus, q0 = q % kHalfModulus;
  return (((p0 * q1 + p1 * q0) % kHalfModulus) * kHalfModulus + p0 * q0) % kModulus;
}

GUEST_BODY(RangeToolkitLinearRandom)(GuestContext& ctx, uint32_t self, uint32_t n) { return range_of(ctx, self, n); }

GUEST_BODY(DestroyToolkitLinearRandom)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, DestroyToolkitLinearRandom.address));
  DestroyToolkitObject(ctx, self);
}

GUEST_BODY(DeleteToolkitLinearRandomVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, kLinearRandomSize, DestroyToolkitLinearRandom);
}

// ---- the additive generator ----

GUEST_BODY(ConstructToolkitAdditiveRandom)(GuestContext& ctx, uint32_t self, uint32_t seed) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ConstructToolkitAdditiveRandom.address));
  ConstructToolkitRandom(ctx, self);
  frame.state(0);
  ctx.write32(self, kToolkitAdditiveRandomVtable);
  ctx.write32(self + kRandomTable, CrtOperatorNew(ctx, kTableBytes));
  SeedToolkitAdditiveRandom(ctx, self, seed);
  return self;
}

GUEST_BODY(ConstructDefaultToolkitAdditiveRandom)(GuestContext& ctx, uint32_t self) {
  return ConstructToolkitAdditiveRandom(ctx, self, 0u);
}

GUEST_BODY(SeedToolkitAdditiveRandom)(GuestContext& ctx, uint32_t self, uint32_t seed) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, SeedToolkitAdditiveRandom.address));
  const uint32_t linear = frame.alloc(kLinearRandomSize);
  ConstructToolkitLinearRandom(ctx, linear, seed);
  frame.state(0);
  const uint32_t table = table_of(ctx, self);
  // Entry 0 is the seed itself; the rest are successive linear values.
  ctx.write32(table, seed);
  for (uint32_t i = 1; i < kRandomTableLength; ++i) ctx.write32(table + 4 * i, NextToolkitLinearRandom(ctx, linear));
  // Standing on the last entry makes the next draw wrap to entry 0.
  ctx.write32(self + kRandomIndex, kRandomTableLength - 1);
  frame.state(-1);
  DestroyToolkitLinearRandom(ctx, linear);
}

GUEST_BODY(NextToolkitAdditiveRandom)(GuestContext& ctx, uint32_t self) {
  const uint32_t j = (ctx.read32(self + kRandomIndex) + 1) % kRandomTableLength;
  ctx.write32(self + kRandomIndex, j);
  // The sum of the entries 23 and 54 places on, wrapping round the table, replaces entry j. Two
  // values below the modulus add up to less than 200000000, so the sum fits 32 bits.
  const uint32_t value = (table_at(ctx, self, (j + 23) % kRandomTableLength) +
                          table_at(ctx, self, (j + 54) % kRandomTableLength)) %
                         kModulus;
  ctx.write32(table_of(ctx, self) + 4 * j, value);
  return table_at(ctx, self, ctx.read32(self + kRandomIndex));
}

GUEST_BODY(RangeToolkitAdditiveRandom)(GuestContext& ctx, uint32_t self, uint32_t n) {
  return range_of(ctx, self, n);
}

GUEST_BODY(CopyToolkitAdditiveRandom)(GuestContext& ctx, uint32_t self, uint32_t other) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, CopyToolkitAdditiveRandom.address));
  ConstructToolkitRandom(ctx, self);
  frame.state(0);
  ctx.write32(self, kToolkitAdditiveRandomVtable);
  CopyToolkitAdditiveRandomState(ctx, self, other);
  return self;
}

GUEST_BODY(CopyToolkitAdditiveRandomState)(GuestContext& ctx, uint32_t self, uint32_t other) {
  // Overwrites self's table pointer without freeing what it held, so an object that already owns a
  // table must delete it first, as AssignToolkitAdditiveRandom does. With the index copied too,
  // both generators go on with the same sequence, each in its own table.
  const uint32_t table = CrtOperatorNew(ctx, kTableBytes);
  guest_copy(ctx, table, table_of(ctx, other), kTableBytes);
  ctx.write32(self + kRandomTable, table);
  ctx.write32(self + kRandomIndex, ctx.read32(other + kRandomIndex));
}

GUEST_BODY(AssignToolkitAdditiveRandom)(GuestContext& ctx, uint32_t self, uint32_t other) {
  // Needed because the next step frees self's table, which would then be the source of the copy.
  if (other == self) return self;
  CrtOperatorDelete(ctx, table_of(ctx, self));
  CopyToolkitAdditiveRandomState(ctx, self, other);
  return self;
}

GUEST_BODY(DestroyToolkitBufferItem)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kToolkitAdditiveRandomVtable);
  CrtOperatorDelete(ctx, table_of(ctx, self));
  DestroyToolkitListItem(ctx, self);
}

GUEST_BODY(DeleteToolkitAdditiveRandom)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitBufferItem);
}

// ---- statics ----

GUEST_BODY(RandomNumber)(GuestContext& ctx, uint32_t n) {
  // The shared generator starts from the fixed seed 0. An n of 0 asks for the raw value instead of
  // a range.
  const uint8_t guard = ctx.read8(kSharedRandomGuard);
  if (!(guard & 1)) {
    ctx.write8(kSharedRandomGuard, guard | 1);
    ConstructToolkitAdditiveRandom(ctx, kSharedRandom, 0u);
    ToolkitAtExit(ctx, DestroySharedToolkitRandom.address);
  }
  return n != 0 ? RangeToolkitAdditiveRandom(ctx, kSharedRandom, n) : NextToolkitAdditiveRandom(ctx, kSharedRandom);
}

GUEST_BODY(DestroySharedToolkitRandom)(GuestContext& ctx) { DestroyToolkitBufferItem(ctx, kSharedRandom); }

GUEST_BODY(TestRandomGenerator)(GuestContext& ctx, uint32_t generator, uint32_t a, uint32_t r) {
  double sum = 0.0;
  for (int trial = 0; trial < 10; ++trial) {
    call_virtual<void(uint32_t, uint32_t)>(ctx, generator, kRandomTrialSlot, a);
    // Each trial draws 10 * r values into r buckets, so an even spread would put 10 in each.
    sum += ToolkitChiSquare(ctx, generator, 10 * r, r);
  }
  const double distance = sum * ctx.read_f64(kChiSquareScale) - static_cast<double>(r);
  // The distance is cut to a whole number before the strict comparison, so 3.7 and -3.7 both count
  // as 3.
  const int32_t k = CrtAbs(ctx, crt_ftol(ctx, distance));
  const double bound = CrtSqrt(ctx, static_cast<double>(r)) * ctx.read_f64(kChiSquareBoundScale);
  return static_cast<double>(k) < bound ? 1u : 0u;
}

GUEST_BODY(ToolkitChiSquare)(GuestContext& ctx, uint32_t generator, uint32_t n, uint32_t k) {
  // With nothing drawn there is nothing to measure; the statistic would
  // divide by the count.
  if (n == 0) return 0.0;
  // More buckets than this have no block: their byte count wraps in 32
  // bits, and the tallies would then be kept in memory past a small one.
  if (k > 0x3FFFFFFFu) fatal("the chi-square statistic can't count " + std::to_string(k) + " buckets");
  const uint32_t counters = CrtOperatorNew(ctx, 4 * k);
  // Operator new does not clear memory, and the tallies have to start from 0.
  guest_fill(ctx, counters, 0, 4 * k);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t value = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, generator, kRandomRangeSlot, k);
    // A value outside the range has no counter: it is left out rather than
    // counted in memory past the counters.
    if (value < k) ctx.write32(counters + 4 * value, ctx.read32(counters + 4 * value) + 1);
  }
  uint32_t squares = 0;
  for (uint32_t b = 0; b < k; ++b) {
    const uint32_t count = ctx.read32(counters + 4 * b);
    squares += count * count;
  }
  CrtOperatorDelete(ctx, counters);
  // Equals the sum of (count - n/k)^2 / (n/k) when every draw was counted, in whole numbers. With
  // n = 100 and k = 10, ten in each bucket gives 10 * 1000 / 100 - 100 = 0, while all in one
  // bucket gives 10 * 10000 / 100 - 100 = 900.
  return static_cast<double>(k * squares / n - n);
}

}  // namespace game::harvolink
