// Depth keys of the span buffer: the float reciprocal depth's bit pattern,
// compared as a signed 32-bit integer (larger is nearer), and the key at a
// column between two end keys, without a division.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/software/software.h"

namespace game::engine::ENGINE_NS {

inline bool key_greater(uint32_t a, uint32_t b) { return static_cast<int32_t>(a) > static_cast<int32_t>(b); }

// Entry i of NumberTable (i) or ReciprocalTable (1/i); an index past the
// tables' 1024 entries reads their last one. A span is cut to 1024 pixels
// before it is drawn, but a width or column taken from damaged edges (or a
// right end left of the left one, as an unsigned index) would otherwise take
// a step from whatever lies after the tables, anywhere in guest memory.
inline double number_entry(const GuestContext& ctx, uint32_t i) {
  return ctx.read_f32(Software::kNumberTable + 4 * std::min(i, kTableEntries - 1));
}
inline double reciprocal_entry(const GuestContext& ctx, uint32_t i) {
  return ctx.read_f32(Software::kReciprocalTable + 4 * std::min(i, kTableEntries - 1));
}

// k1 - N[x1 - x] * (Rcp[x1 - x0] * (k1 - k0)), in double precision and
// rounded to single precision: the key at column x of [x0, x1].
inline uint32_t interpolate_key(const GuestContext& ctx, uint32_t k0, uint32_t k1, int32_t x0, int32_t x1, int32_t x) {
  const double f0 = std::bit_cast<float>(k0), f1 = std::bit_cast<float>(k1);
  const double slope = reciprocal_entry(ctx, static_cast<uint32_t>(x1 - x0)) * (f1 - f0);
  const double key = f1 - number_entry(ctx, static_cast<uint32_t>(x1 - x)) * slope;
  return std::bit_cast<uint32_t>(static_cast<float>(key));
}

}  // namespace game::engine::ENGINE_NS
