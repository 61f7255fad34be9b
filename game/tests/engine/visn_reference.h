// A small VISN encoder and a plain reference of the decoder, for the tests
// and the benchmark: blocks of coefficients become a stream the engine
// decodes, and the reference computes the pixels the engine must give.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "cpu/guest_context.h"
#include "little_endian.h"

namespace visn_reference {

// Maps a coding step to its place in the 8 x 8 block, row * 8 + column: step 2 is index 8, the
// first column of the second row. Step 0 is the DC. The same array goes to the guest in
// plant_image_tables, so decoder and reference agree on the order.
inline constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// In order: red from v, green from u, green from v, blue from u. ref_pixel picks them by position.
inline constexpr double kCoefficients[4] = {1.402, -0.344, -0.714, 1.772};

// Writes 16-bit little-endian words, each filled from its top bit.
struct BitWriter {
  std::vector<uint16_t> words;
  // Starting at 16, a full word, makes the first put open a word; an empty writer holds none.
  // Putting 5 in 3 bits first gives 0xA000.
  int used = 16;
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used == 16) {
        words.push_back(0);
        used = 0;
      }
      if ((value >> i) & 1) words.back() |= static_cast<uint16_t>(1u << (15 - used));
      ++used;
    }
  }
};

// Canonical codes, assigned as the decoder builds its tables.
inline std::vector<std::pair<uint32_t, int>> canonical(const std::vector<int>& lengths) {
  // Lengths go up to 15. Unused symbols (length 0) are not counted, so count[0] stays 0 and the
  // first code starts at 0.
  int count[16] = {}, next[16] = {};
  for (int l : lengths)
    if (l) ++count[l];
  int c = 0;
  for (int l = 1; l <= 15; ++l) {
    // The first code of a length follows the last one of the length before, with a bit appended:
    // lengths 1, 2, 2 give 0, 10, 11.
    c = (c + count[l - 1]) * 2;
    next[l] = c;
  }
  std::vector<std::pair<uint32_t, int>> codes;
  // An unused symbol gets a code of no bits, so writing it adds nothing to the stream.
  for (int l : lengths) codes.push_back({l ? static_cast<uint32_t>(next[l]++) : 0u, l});
  return codes;
}

struct Block {
  int dc;                  // -2048..2047
  std::vector<int> coded;  // values of coding steps 1..n
};

// The coefficient code: symbols 0..119 eight bits, 120..128 ten bits.
inline std::vector<int> coefficient_lengths() {
  // Canonically these are the words 0..119 in eight bits and 480..488 in ten, so the code is
  // incomplete: the eight-bit prefixes 123..255 belong to no symbol.
  std::vector<int> l(129, 8);
  for (int s = 120; s < 129; ++s) l[s] = 10;
  return l;
}

struct Encoder {
  BitWriter w;
  std::vector<std::pair<uint32_t, int>> length_code = canonical(std::vector<int>(17, 5));
  std::vector<std::pair<uint32_t, int>> code = canonical(coefficient_lengths());
  void symbol(const std::vector<std::pair<uint32_t, int>>& c, int s) { w.put(c[s].first, c[s].second); }
  void lengths(const std::vector<int>& l) {
    w.put(static_cast<uint32_t>(l.size()), 12);
    int previous = 0;
    for (int v : l) {
      // Deltas are taken modulo 16, so a falling length still fits symbols 0..15: 10 to 8 is
      // symbol 14. A zero written here becomes the base of the next delta, unlike in a zero run.
      symbol(length_code, (v - previous) & 15);
      previous = v;
    }
  }
  // The same section with each stretch of unused symbols (length 0) as zero
  // runs of at most 31, which leave the running length as it was.
  void lengths_with_runs(const std::vector<int>& l) {
    w.put(static_cast<uint32_t>(l.size()), 12);
    int previous = 0;
    for (size_t i = 0; i < l.size();) {
      if (l[i] != 0) {
        symbol(length_code, (l[i] - previous) & 15);
        previous = l[i++];
        continue;
      }
      size_t run = 0;
      while (i + run < l.size() && l[i + run] == 0 && run < 31) ++run;
      // Symbol 16 announces a run, whose length follows in five bits. Lengths 8, 0, 0, 0, 8 become
      // symbol 8, symbol 16 with a run of 3, then symbol 0.
      symbol(length_code, 16);
      w.put(static_cast<uint32_t>(run), 5);
      i += run;
    }
  }
  void block(const Block& b) {
    // Six bits hold the count, so a block can carry at most the 63 steps after the DC.
    w.put(static_cast<uint32_t>(b.coded.size()), 6);
    w.put(static_cast<uint32_t>(b.dc + 2048), 12);
    for (int v : b.coded) {
      if (v >= -58 && v <= 58) {
        symbol(code, v + 58);
      } else {
        // Finds the fewest two's complement bits that hold v: 59 takes k = 7, so symbol 123 and
        // then 0111011. The last symbol, 128, is k = 12, so v must lie within -2048..2047.
        int k = 1;
        while (v < -(1 << (k - 1)) || v >= (1 << (k - 1))) ++k;
        symbol(code, 116 + k);
        w.put(static_cast<uint32_t>(v) & ((1u << k) - 1), k);
      }
    }
  }
  std::vector<uint8_t> image(int width, int height, int quality, int mode) {
    std::vector<uint8_t> out = {'V', 'I', 'S', 'N', static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8),
                                static_cast<uint8_t>(quality), static_cast<uint8_t>(mode)};
    for (uint16_t word : w.words) recomp::testkit::append_le16(out, word);
    for (int i = 0; i < 8; ++i) out.push_back(0);  // the reader may look ahead
    return out;
  }
};

// ---- the reference ----

inline int32_t mul8(int32_t x, int32_t k) { return (x * k) >> 8; }
// One pass of the transform in fixed point with 8 fraction bits (362 is about 1.414). Each mul8
// rounds down, so regrouping the terms can change the last bit and break the exact comparison.
// With only in[0] set, all eight outputs equal it.
inline void ref_idct8(const int32_t* in, int32_t* out) {
  const int32_t t10 = in[0] + in[4], t11 = in[0] - in[4], t13 = in[2] + in[6];
  const int32_t t12 = mul8(in[2] - in[6], 362) - t13;
  const int32_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
  const int32_t z13 = in[5] + in[3], z10 = in[5] - in[3], z11 = in[1] + in[7], z12 = in[1] - in[7];
  const int32_t o7 = z11 + z13, o11 = mul8(z11 - z13, 362), z5 = mul8(z10 + z12, 473);
  const int32_t o6 = mul8(z10, -669) + z5 - o7, o5 = o11 - o6, o4 = mul8(z12, 277) - z5 + o5;
  const int32_t r[8] = {e0 + o7, e1 + o6, e2 + o5, e3 - o4, e3 + o4, e2 - o5, e1 - o6, e0 - o7};
  std::copy(r, r + 8, out);
}
// Samples of a block, dequantised by 16 (quality 50, base 16, factor 1.0).
inline std::array<int32_t, 64> ref_samples(const Block& b) {
  int32_t c[64] = {};
  // The DC is not multiplied by 16 as the coded values are. Alone it gives dc >> 3 at every
  // sample: 2047 becomes 255.
  c[0] = b.dc;
  for (size_t i = 0; i < b.coded.size(); ++i) c[kZigzag[i + 1]] = b.coded[i] * 16;
  int32_t t[64];
  for (int j = 0; j < 8; ++j) {
    int32_t col[8], r[8];
    for (int i = 0; i < 8; ++i) col[i] = c[i * 8 + j];
    // A shortcut only: ref_idct8 gives the same for such a column.
    if (std::all_of(col + 1, col + 8, [](int32_t v) { return v == 0; })) std::fill(r, r + 8, col[0]);
    else ref_idct8(col, r);
    for (int i = 0; i < 8; ++i) t[i * 8 + j] = r[i];
  }
  std::array<int32_t, 64> s;
  for (int i = 0; i < 8; ++i) {
    int32_t r[8];
    ref_idct8(t + i * 8, r);
    for (int j = 0; j < 8; ++j) s[i * 8 + j] = r[j] >> 3;
  }
  return s;
}
// The colour-difference term of index -128..383, accumulated as the tables are.
inline int32_t ref_term(double c, int32_t index) {
  // Repeated addition, not one multiplication, so the rounding errors of the doubles build up the
  // same way. Index 128 is the neutral middle, and indices outside 0..256 take the end values:
  // 1.402 gives -179 at 0 and 179 at 256.
  double a = -128 * c;
  const int32_t i = std::clamp(index, 0, 256);
  for (int k = 0; k < i; ++k) a += c;
  return static_cast<int32_t>(std::nearbyint(a));
}
// Each channel is scaled by integer division, which drops the fraction: 128 becomes 15 in five
// bits and 31 in six, so y = u = v = 128 gives 0x7BEF. The two green terms are rounded separately
// before they are added.
inline uint16_t ref_pixel(int32_t y, int32_t u, int32_t v) {
  auto channel = [](int32_t index, int bits, int shift) -> uint32_t {
    index = std::clamp(index, -128, 383);
    if (index < 0) return 0;
    return static_cast<uint32_t>((std::min(index, 255) * ((1 << bits) - 1)) / 255) << shift;
  };
  auto s = [](int32_t v) { return std::clamp(v, -128, 383); };
  const int32_t ly = std::clamp(s(y), 0, 256);
  return static_cast<uint16_t>(channel(ly + ref_term(kCoefficients[0], s(v)), 5, 11) |
                               channel(ly + ref_term(kCoefficients[1], s(u)) + ref_term(kCoefficients[2], s(v)), 6, 5) |
                               channel(ly + ref_term(kCoefficients[3], s(u)), 5, 0));
}

// Blocks of random DC and a few coefficients, some beyond the direct symbols.
inline std::vector<Block> blocks(int n, int seed) {
  std::vector<Block> out;
  uint32_t r = static_cast<uint32_t>(seed);
  for (int i = 0; i < n; ++i) {
    r = r * 1103515245u + 12345u;
    // DC values run from -1200 to 1199, and the lowest give samples under -128, which exercises
    // the clamps. The same seed gives the same blocks on each run.
    Block b{static_cast<int>((r >> 8) % 2400) - 1200, {}};
    const int coded = static_cast<int>((r >> 4) % 12);
    for (int k = 0; k < coded; ++k) {
      r = r * 1103515245u + 12345u;
      b.coded.push_back(static_cast<int>((r >> 10) % 300) - 150);
    }
    out.push_back(b);
  }
  return out;
}

// The quality is fixed at 50 because ref_samples assumes a multiplier of 16. The block count is
// not checked against the size: mode 0 takes six blocks for each 16 x 16 pixels (u, v, four y),
// mode 2 three for each 8 x 8.
inline std::vector<uint8_t> encode(const std::vector<Block>& bs, int width, int height, int mode) {
  Encoder e;
  e.lengths(coefficient_lengths());
  e.lengths(coefficient_lengths());
  for (const Block& b : bs) e.block(b);
  return e.image(width, height, 50, mode);
}

// The library image's tables the encoder and the reference assume.
template <class Visn>
void plant_image_tables(recomp::GuestContext& ctx) {
  // Must match the five-bit length_code an Encoder starts with.
  for (uint32_t i = 0; i < 17; ++i) ctx.write8(Visn::kLengthCodeLengths + i, 5);
  for (uint32_t k = 0; k < 64; ++k) {
    ctx.write8(Visn::kQuantOrder + k, static_cast<uint8_t>(k));
    ctx.write8(Visn::kZigzag + k, kZigzag[k]);
    ctx.write8(Visn::kBaseQuantLuma + k, 16);
    ctx.write8(Visn::kBaseQuantChroma + k, 16);
    ctx.write32(Visn::kQuantScale + 4 * k, 1u << 14);
  }
  for (uint32_t i = 0; i < 256; ++i) ctx.write8(Visn::kChannelCurve + i, static_cast<uint8_t>(i));
  for (uint32_t i = 0; i < 4; ++i) ctx.write_f64(Visn::kColourCoefficients + 8 * i, kCoefficients[i]);
  ctx.write32(Visn::kModeRoutines, Visn::kMacroblockRows);
  ctx.write32(Visn::kModeRoutines + 4, Visn::kRows);
  // No quality byte can equal this, so the first image has its multipliers scaled.
  ctx.write32(Visn::kLastQuality, 0xFFFFFFFFu);
  ctx.write32(Visn::kLastWidth, 0xFFFFFFFFu);
  if constexpr (Visn::kPairOffset != 0) ctx.write32(Visn::kPairOffset, 512);
}

}  // namespace visn_reference
