#include "exe/shell/random.h"

#include <bit>

#include "exe/common/exact_double.h"

namespace game::exe {

namespace {

// Advances the generator whose state is at `state` and gives the value of the
// draw, ((n x scale) x range) + low, as a double's bits.
exact::Bits draw(GuestContext& ctx, uint32_t state, int32_t low, int32_t range) {
  const exact::Bits product = exact::multiply(ctx.read64(state), ctx.read64(kRandomMultiplier));
  const exact::Bits rest = exact::remainder(product, ctx.read64(kRandomModulus));
  // _ftol's 64-bit result, of which the low half is kept.
  const auto n = static_cast<int32_t>(static_cast<uint32_t>(exact::truncate(rest)));
  const exact::Bits drawn = exact::from_int32(n);
  ctx.write64(state, drawn);
  const exact::Bits fraction = exact::multiply(drawn, ctx.read64(kRandomScale));
  return exact::add(exact::multiply(fraction, exact::from_int32(range)), exact::from_int32(low));
}

}  // namespace

GUEST_BODY(SeedRandom)(GuestContext& ctx, double seed) { ctx.write64(kRandomState, std::bit_cast<uint64_t>(seed)); }

GUEST_BODY(SeedGameRandom)(GuestContext& ctx, double seed) {
  ctx.write64(kGameRandomState, std::bit_cast<uint64_t>(seed));
  ctx.write32(kGameRandomDraws, 0);
  ctx.write32(kGameRandomSum, 0);
}

GUEST_BODY(RandomReal)(GuestContext& ctx, int32_t low, int32_t range) {
  return std::bit_cast<double>(draw(ctx, kRandomState, low, range));
}

GUEST_BODY(GameRandomInt)(GuestContext& ctx, int32_t low, int32_t range) {
  const auto result =
      static_cast<uint32_t>(exact::truncate(draw(ctx, kGameRandomState, low, range)));  // _ftol, low half
  ctx.write32(kGameRandomDraws, ctx.read32(kGameRandomDraws) + 1);
  ctx.write32(kGameRandomSum, ctx.read32(kGameRandomSum) + result);
  return static_cast<int32_t>(result);
}

}  // namespace game::exe
