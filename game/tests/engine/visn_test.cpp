// VISN images: streams made by a small encoder here decode as a plain
// reference computes them (4:2:0, 4:4:4, half size), and malformed streams
// are rejected with the destination untouched.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/visn/visn.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kImage = 0x08800000u;
constexpr uint32_t kSlot = 0x08900000u;
constexpr int kWidth = 256;
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
constexpr double kCoefficients[4] = {1.402, -0.344, -0.714, 1.772};

// Writes 16-bit little-endian words, each filled from its top bit.
struct BitWriter {
  std::vector<uint16_t> words;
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
std::vector<std::pair<uint32_t, int>> canonical(const std::vector<int>& lengths) {
  int count[16] = {}, next[16] = {};
  for (int l : lengths)
    if (l) ++count[l];
  int c = 0;
  for (int l = 1; l <= 15; ++l) {
    c = (c + count[l - 1]) * 2;
    next[l] = c;
  }
  std::vector<std::pair<uint32_t, int>> codes;
  for (int l : lengths) codes.push_back({l ? static_cast<uint32_t>(next[l]++) : 0u, l});
  return codes;
}

struct Block {
  int dc;                  // -2048..2047
  std::vector<int> coded;  // values of coding steps 1..n
};

// The coefficient code: symbols 0..119 eight bits, 120..128 ten bits.
std::vector<int> coefficient_lengths() {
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
      symbol(length_code, (v - previous) & 15);
      previous = v;
    }
  }
  void block(const Block& b) {
    w.put(static_cast<uint32_t>(b.coded.size()), 6);
    w.put(static_cast<uint32_t>(b.dc + 2048), 12);
    for (int v : b.coded) {
      if (v >= -58 && v <= 58) {
        symbol(code, v + 58);
      } else {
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
    for (uint16_t word : w.words) {
      out.push_back(static_cast<uint8_t>(word));
      out.push_back(static_cast<uint8_t>(word >> 8));
    }
    for (int i = 0; i < 8; ++i) out.push_back(0);  // the reader may look ahead
    return out;
  }
};

// ---- the reference ----

int32_t mul8(int32_t x, int32_t k) { return (x * k) >> 8; }
void ref_idct8(const int32_t* in, int32_t* out) {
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
std::array<int32_t, 64> ref_samples(const Block& b) {
  int32_t c[64] = {};
  c[0] = b.dc;
  for (size_t i = 0; i < b.coded.size(); ++i) c[kZigzag[i + 1]] = b.coded[i] * 16;
  int32_t t[64];
  for (int j = 0; j < 8; ++j) {
    int32_t col[8], r[8];
    for (int i = 0; i < 8; ++i) col[i] = c[i * 8 + j];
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
int32_t ref_term(double c, int32_t index) {
  double a = -128 * c;
  const int32_t i = std::clamp(index, 0, 256);
  for (int k = 0; k < i; ++k) a += c;
  return static_cast<int32_t>(std::nearbyint(a));
}
uint16_t ref_pixel(int32_t y, int32_t u, int32_t v) {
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

class VisnImages : public EngineTest {
 protected:
  VisnImages() {
    std::vector<uint8_t> lengths(17, 5);
    plant_bytes(Visn::kLengthCodeLengths, lengths);
    for (uint32_t k = 0; k < 64; ++k) {
      plant8(Visn::kQuantOrder + k, static_cast<uint8_t>(k));
      plant8(Visn::kZigzag + k, kZigzag[k]);
      plant8(Visn::kBaseQuantLuma + k, 16);
      plant8(Visn::kBaseQuantChroma + k, 16);
      plant32(Visn::kQuantScale + 4 * k, 1u << 14);
    }
    for (uint32_t i = 0; i < 256; ++i) plant8(Visn::kChannelCurve + i, static_cast<uint8_t>(i));
    for (uint32_t i = 0; i < 4; ++i) plant_f64(Visn::kColourCoefficients + 8 * i, kCoefficients[i]);
    plant_dwords(Visn::kModeRoutines, {Visn::kMacroblockRows, Visn::kRows, 0});
    plant32(Visn::kLastQuality, 0xFFFFFFFFu);
    plant32(Visn::kLastWidth, 0xFFFFFFFFu);
    if constexpr (!Library::kGlide) plant32(Visn::kPairOffset, 512);
    call(VisnSetup, 0x565u);
  }
  std::vector<Block> blocks(int n, int seed) {
    std::vector<Block> out;
    uint32_t r = static_cast<uint32_t>(seed);
    for (int i = 0; i < n; ++i) {
      r = r * 1103515245u + 12345u;
      Block b{static_cast<int>((r >> 8) % 2400) - 1200, {}};
      const int coded = static_cast<int>((r >> 4) % 12);
      for (int k = 0; k < coded; ++k) {
        r = r * 1103515245u + 12345u;
        b.coded.push_back(static_cast<int>((r >> 10) % 300) - 150);  // some beyond the direct symbols
      }
      out.push_back(b);
    }
    return out;
  }
  std::vector<uint8_t> encode(const std::vector<Block>& bs, int width, int height, int mode) {
    Encoder e;
    e.lengths(coefficient_lengths());
    e.lengths(coefficient_lengths());
    for (const Block& b : bs) e.block(b);
    return e.image(width, height, 50, mode);
  }
  void decode(const std::vector<uint8_t>& image, bool half = false) {
    plant_bytes(kImage, image);
    if (half) {
      call(VisnDecodeFrameShared, kImage, kSlot, kWidth);
    } else {
      visn_decode(ctx, kImage, kSlot, kWidth, false);
    }
  }
  uint16_t at(int x, int y) { return ctx.read16(kSlot + 2u * static_cast<uint32_t>(y * kWidth + x)); }
};

ENGINE_TEST_F(VisnImages, MacroblocksDecodeAsTheReferenceDoes) {
  const std::vector<Block> bs = blocks(6 * 2, 7);  // 32 x 16: two macroblocks
  decode(encode(bs, 32, 16, 0));
  for (int m = 0; m < 2; ++m) {
    std::array<int32_t, 64> s[6];
    for (int b = 0; b < 6; ++b) s[b] = ref_samples(bs[6 * m + b]);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int block = 2 + (y / 8) * 2 + x / 8;
        const int chroma = (y / 2) * 8 + x / 2;
        ASSERT_EQ(at(16 * m + x, y), ref_pixel(s[block][(y % 8) * 8 + x % 8], s[0][chroma], s[1][chroma]))
            << m << " " << x << " " << y;
      }
    }
  }
}

ENGINE_TEST_F(VisnImages, FullAndHalfSizeBlocksDecodeAsTheReferenceDoes) {
  const std::vector<Block> bs = blocks(3 * 8, 11);  // 32 x 16 of 4:4:4: eight blocks
  const std::vector<uint8_t> image = encode(bs, 32, 16, 2);
  decode(image);
  for (int k = 0; k < 8; ++k) {
    const auto u = ref_samples(bs[3 * k]), v = ref_samples(bs[3 * k + 1]), y = ref_samples(bs[3 * k + 2]);
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(at((k % 4) * 8 + i % 8, (k / 4) * 8 + i / 8), ref_pixel(y[i], u[i], v[i])) << k << " " << i;
  }
  guest_fill(ctx, kSlot, 0, 0x20000);
  // The same stream at half size: 16 x 8 pixels, each the average of four samples.
  call(VisnSetup, 0x565u);  // fresh coefficient blocks, as for the first decode
  decode(image, true);
  EXPECT_EQ(ctx.read32(Visn::kCurrentRoutine), Visn::kRowsHalf);
  for (int k = 0; k < 8; ++k) {
    const auto u = ref_samples(bs[3 * k]), v = ref_samples(bs[3 * k + 1]), y = ref_samples(bs[3 * k + 2]);
    auto avg = [](const std::array<int32_t, 64>& s, int r, int c) {
      return (s[2 * r * 8 + 2 * c] + s[2 * r * 8 + 2 * c + 1] + s[(2 * r + 1) * 8 + 2 * c] + s[(2 * r + 1) * 8 + 2 * c + 1]) >> 2;
    };
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(at((k % 4) * 4 + c, (k / 4) * 4 + r), ref_pixel(avg(y, r, c), avg(u, r, c), avg(v, r, c)))
            << k << " " << r << " " << c;
  }
  EXPECT_EQ(at(16, 0), 0u);  // nothing past 16 pixels
}

ENGINE_TEST_F(VisnImages, MalformedImagesLeaveTheSlotUntouched) {
  const std::vector<uint8_t> good = encode(blocks(6, 3), 16, 16, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  auto changed = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> i = good;
    i[at] = v;
    return i;
  };
  cases.push_back({"tag", changed(0, 'X')});
  cases.push_back({"mode 3", changed(9, 3)});
  cases.push_back({"no width units", changed(4, 15)});
  {
    Encoder e;
    std::vector<int> l = coefficient_lengths();
    l.pop_back();  // 128 symbols
    e.lengths(l);
    cases.push_back({"count 128", e.image(16, 16, 50, 0)});
  }
  {
    Encoder e;
    e.w.put(129, 12);
    e.symbol(e.length_code, 16);
    e.w.put(31, 5);  // fine
    e.symbol(e.length_code, 16);
    e.w.put(0, 5);   // an empty run
    cases.push_back({"empty run", e.image(16, 16, 50, 0)});
  }
  {
    Encoder e;
    e.w.put(129, 12);
    for (int i = 0; i < 4; ++i) {
      e.symbol(e.length_code, 16);
      e.w.put(31, 5);
    }
    e.symbol(e.length_code, 16);
    e.w.put(6, 5);  // 124 + 6 > 129
    cases.push_back({"long run", e.image(16, 16, 50, 0)});
  }
  {
    Encoder e;
    e.lengths(std::vector<int>(129, 1));  // 129 codes of one bit
    cases.push_back({"over-full", e.image(16, 16, 50, 0)});
  }
  {
    std::vector<uint8_t> big = encode(blocks(6, 3), 512, 512, 0);  // 1,024 macroblocks, the stream ends early
    cases.push_back({"past the slot and the stream", big});
  }
  for (const Case& c : cases) {
    guest_fill(ctx, kSlot, 0x5A, 0x20000);
    decode(c.image);
    bool untouched = true;
    for (uint32_t i = 0; i < 0x20000 && untouched; i += 4) untouched = ctx.read32(kSlot + i) == 0x5A5A5A5Au;
    EXPECT_TRUE(untouched) << c.what;
  }
  // A stream that would be read past the texture-file buffer.
  std::vector<uint8_t> image = good;
  image.resize(kVisnMaxSource, 0);
  plant_bytes(kImage, image);
  guest_fill(ctx, kSlot, 0x5A, 16);
  plant16(kImage + 6, 16 * 200);  // many more bands than the stream holds
  visn_decode(ctx, kImage, kSlot, kWidth, false);
  EXPECT_EQ(ctx.read32(kSlot), 0x5A5A5A5Au);
}

ENGINE_TEST_F(VisnImages, SetupBuildsTheColourTablesOfTheFormat) {
  // 0x555: five bits each; red on top.
  call(VisnSetup, 0x555u);
  const uint32_t red = Visn::kRedTable, green = red + kVisnColourTableStride, blue = green + kVisnColourTableStride;
  EXPECT_EQ(ctx.read32(red + 4 * 255), 31u << 10);
  EXPECT_EQ(ctx.read32(green + 4 * 255), 31u << 5);
  EXPECT_EQ(ctx.read32(blue + 4 * 383), 31u);
  EXPECT_EQ(ctx.read32(blue - 4), 0u);
  const uint32_t luma = blue + kVisnColourTableStride;
  EXPECT_EQ(ctx.read32(luma + 4 * 300), 1024u);
  EXPECT_EQ(ctx.read32(Visn::kPreviousEnds), Visn::kQuantChroma);
  EXPECT_EQ(ctx.read32(Visn::kPreviousEnds + 8), Visn::kQuantLuma);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
