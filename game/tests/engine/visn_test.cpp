// VISN images: streams made by a small encoder here decode as a plain
// reference computes them (4:2:0, 4:4:4, half size), and malformed streams
// are rejected with the destination untouched.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/visn/visn.h"
#include "engine_fixture.h"
#include "visn_reference.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kImage = 0x08800000u;
constexpr uint32_t kVisnSlot = 0x08900000u;
constexpr int kWidth = 256;
using namespace visn_reference;

class VisnImages : public EngineTest {
 protected:
  VisnImages() {
    plant_image_tables<Visn>(ctx);
    call(VisnSetup, 0x565u);
  }
  // Whether the image decoded whole (the export's own result is not kept,
  // so a half-size decode answers true).
  bool decode(const std::vector<uint8_t>& image, bool half = false) {
    plant_bytes(kImage, image);
    if (half) {
      call(VisnDecodeFrameShared, kImage, kVisnSlot, kWidth);
      return true;
    }
    return visn_decode(ctx, kImage, kVisnSlot, kWidth, false);
  }
  uint16_t at(int x, int y) { return ctx.read16(kVisnSlot + 2u * static_cast<uint32_t>(y * kWidth + x)); }

  // The 4:2:0 macroblocks of `bs` as the reference computes them, side by side.
  void expect_macroblocks(const std::vector<Block>& bs) {
    for (size_t m = 0; m < bs.size() / 6; ++m) {
      std::array<int32_t, 64> s[6];
      for (int b = 0; b < 6; ++b) s[b] = ref_samples(bs[6 * m + b]);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const int block = 2 + (y / 8) * 2 + x / 8;
          const int chroma = (y / 2) * 8 + x / 2;
          ASSERT_EQ(at(16 * static_cast<int>(m) + x, y), ref_pixel(s[block][(y % 8) * 8 + x % 8], s[0][chroma], s[1][chroma]))
              << m << " " << x << " " << y;
        }
      }
    }
  }
};

ENGINE_TEST_F(VisnImages, MacroblocksDecodeAsTheReferenceDoes) {
  const std::vector<Block> bs = blocks(6 * 2, 7);  // 32 x 16: two macroblocks
  EXPECT_TRUE(decode(encode(bs, 32, 16, 0)));
  expect_macroblocks(bs);
  // Sizes count in whole 16-pixel units: 47 x 31 is the same two macroblocks.
  guest_fill(ctx, kVisnSlot, 0x5A, 0x20000);
  EXPECT_TRUE(decode(encode(bs, 47, 31, 0)));
  expect_macroblocks(bs);
  EXPECT_EQ(at(32, 0), 0x5A5Au);
  EXPECT_EQ(at(0, 16), 0x5A5Au);
}

// A zero run in a length section leaves the length before it as the base of
// the next delta: 8, three zeros, then deltas of 0 are 8 again.
ENGINE_TEST_F(VisnImages, AZeroRunKeepsThePreviousLength) {
  std::vector<int> l(129, 8);
  l[1] = l[2] = l[3] = 0;
  Encoder e;
  e.code = canonical(l);
  e.w.put(129, 12);
  e.symbol(e.length_code, 8);
  e.symbol(e.length_code, 16);
  e.w.put(3, 5);
  for (int s = 4; s < 129; ++s) e.symbol(e.length_code, 0);
  e.lengths(l);
  const std::vector<Block> bs(6, Block{100, {5, -3, 0, 70}});
  for (const Block& b : bs) e.block(b);
  EXPECT_TRUE(decode(e.image(16, 16, 50, 0)));
  const uint32_t chroma_lengths = Visn::kChromaCode + 256 + 2 * 260;
  EXPECT_EQ(ctx.read8(chroma_lengths + 0), 8);
  for (uint32_t s = 1; s <= 3; ++s) EXPECT_EQ(ctx.read8(chroma_lengths + s), 0) << s;
  EXPECT_EQ(ctx.read8(chroma_lengths + 4), 8);
  EXPECT_EQ(ctx.read8(chroma_lengths + 128), 8);
  expect_macroblocks(bs);
}

// Codes the stock one leaves untried: one whose long words all lie below the
// last prefix, 0xFF, and take the longest walk, seven branches (symbols 0..7
// of 1..8 bits, the other 121 of fifteen bits, so most coefficients are read
// through the branch tables), and a complete one, every word of the lookup
// taken.
ENGINE_TEST_F(VisnImages, DeepAndCompleteCodesDecode) {
  std::vector<int> deep(129, 15);
  for (int s = 0; s < 8; ++s) deep[static_cast<size_t>(s)] = s + 1;
  std::vector<int> complete(129, 7);  // 127 / 128 + 2 / 256 = 1
  complete[127] = complete[128] = 8;
  // The length code of the library's image the same way: 17 symbols, 0..7 of
  // 1..8 bits, 8..16 of fifteen.
  std::vector<int> deep_lengths(17, 15);
  for (int s = 0; s < 8; ++s) deep_lengths[static_cast<size_t>(s)] = s + 1;
  const struct {
    const char* what;
    std::vector<int> lengths, length_code;
  } cases[] = {{"fifteen bits below 0xFF", deep, std::vector<int>(17, 5)},
               {"complete", complete, std::vector<int>(17, 5)},
               {"a length code of fifteen bits below 0xFF", coefficient_lengths(), deep_lengths}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Block> bs = blocks(6 * 2, 5);
    Encoder e;
    e.code = canonical(c.lengths);
    e.length_code = canonical(c.length_code);
    e.lengths(c.lengths);
    e.lengths(c.lengths);
    for (const Block& b : bs) e.block(b);
    guest_fill(ctx, kVisnSlot, 0x5A, 0x20000);
    for (uint32_t i = 0; i < 17; ++i) ctx.write8(Visn::kLengthCodeLengths + i, static_cast<uint8_t>(c.length_code[i]));
    call(VisnSetup, 0x565u);
    EXPECT_TRUE(decode(e.image(32, 16, 50, 0)));
    expect_macroblocks(bs);
  }
}

ENGINE_TEST_F(VisnImages, FullAndHalfSizeBlocksDecodeAsTheReferenceDoes) {
  const std::vector<Block> bs = blocks(3 * 8, 11);  // 32 x 16 of 4:4:4: eight blocks
  const std::vector<uint8_t> image = encode(bs, 32, 16, 2);
  EXPECT_TRUE(decode(image));
  for (int k = 0; k < 8; ++k) {
    const auto u = ref_samples(bs[3 * k]), v = ref_samples(bs[3 * k + 1]), y = ref_samples(bs[3 * k + 2]);
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(at((k % 4) * 8 + i % 8, (k / 4) * 8 + i / 8), ref_pixel(y[i], u[i], v[i])) << k << " " << i;
  }
  guest_fill(ctx, kVisnSlot, 0, 0x20000);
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
    // Three codes of one bit, followed by a stream that would decode whole
    // with them: the code itself must be refused.
    Encoder e;
    std::vector<int> l(129, 0);
    l[0] = l[1] = l[2] = 1;
    e.lengths(l);
    e.lengths(coefficient_lengths());
    for (int b = 0; b < 6; ++b) e.block({0, {}});
    cases.push_back({"over-full", e.image(16, 16, 50, 0)});
  }
  {
    std::vector<uint8_t> big = encode(blocks(6, 3), 512, 512, 0);  // 1,024 macroblocks, the stream ends early
    cases.push_back({"past the slot and the stream", big});
  }
  for (const Case& c : cases) {
    guest_fill(ctx, kVisnSlot, 0x5A, 0x20000);
    EXPECT_FALSE(decode(c.image)) << c.what;
    bool untouched = true;
    for (uint32_t i = 0; i < 0x20000 && untouched; i += 4) untouched = ctx.read32(kVisnSlot + i) == 0x5A5A5A5Au;
    EXPECT_TRUE(untouched) << c.what;
  }
  // A stream that would be read past the texture-file buffer.
  std::vector<uint8_t> image = good;
  image.resize(kVisnMaxSource, 0);
  plant_bytes(kImage, image);
  guest_fill(ctx, kVisnSlot, 0x5A, 16);
  plant16(kImage + 6, 16 * 200);  // many more bands than the stream holds
  EXPECT_FALSE(visn_decode(ctx, kImage, kVisnSlot, kWidth, false));
  EXPECT_EQ(ctx.read32(kVisnSlot), 0x5A5A5A5Au);
}

// Incomplete codes: a stream that reads a prefix or a branch no code word
// covers is refused (it would read as symbol 0, whatever that symbol's
// length), while words the code does have still decode.
ENGINE_TEST_F(VisnImages, PrefixesAnIncompleteCodeLeavesOutAreRefused) {
  // Symbol 58 (a zero) is "0"; symbol 0 is "1000000000" (length 10), or
  // length 15 where the case says so. Every other prefix is left out.
  auto sparse = [](int zero_length) {
    std::vector<int> l(129, 0);
    l[58] = 1;
    l[0] = zero_length;
    return l;
  };
  auto empty_block = [](Encoder& e) {
    e.w.put(0, 6);
    e.w.put(2048, 12);
  };
  struct Case {
    const char* what;
    bool accepted;
    std::vector<int> chroma, luma;
    uint32_t bits;  // the first coded step's bits, read with the sparse code
    int count;
    bool in_chroma = false, in_lengths = false;
  };
  const std::vector<Case> cases = {
      {"the code's own words", true, coefficient_lengths(), sparse(10), 0b1000000000, 10},
      {"an uncovered luma prefix, symbol 0 of 15 bits", false, coefficient_lengths(), sparse(15), 0xFFFF, 16},
      {"an uncovered luma prefix, symbol 0 of 10 bits", false, coefficient_lengths(), sparse(10), 0xC000, 16},
      {"an uncovered branch below a covered prefix", false, coefficient_lengths(), sparse(10), 0b1000000001, 10},
      {"an uncovered chroma prefix", false, sparse(12), coefficient_lengths(), 0xFFFF, 16, true},
      {"an uncovered length-code prefix", false, {}, {}, 0xFFFF, 16, false, true},
  };
  for (const Case& c : cases) {
    Encoder e;
    if (c.in_lengths) {
      e.w.put(129, 12);
      e.w.put(c.bits, c.count);  // 17 five-bit words: "11111" is none of them
    } else {
      e.lengths(c.chroma);
      e.lengths(c.luma);
      if (!c.in_chroma) {
        empty_block(e);
        empty_block(e);
      }
      e.w.put(1, 6);  // one coded step
      e.w.put(2048, 12);
      e.w.put(c.bits, c.count);
      for (int b = c.in_chroma ? 1 : 3; b < 6; ++b) empty_block(e);
    }
    guest_fill(ctx, kVisnSlot, 0x5A, 0x20000);
    EXPECT_EQ(decode(e.image(16, 16, 50, 0)), c.accepted) << c.what;
    bool untouched = true;
    for (uint32_t i = 0; i < 0x20000 && untouched; i += 4) untouched = ctx.read32(kVisnSlot + i) == 0x5A5A5A5Au;
    EXPECT_EQ(untouched, !c.accepted) << c.what;
  }
}

// The quality byte scales the base matrix (16 here, factor 1.0): 5000 / q up
// to 50 (0 taken as 1), 200 - 2q above, each multiplier kept within 1..255;
// an image of the last quality keeps the multipliers as they are.
ENGINE_TEST_F(VisnImages, TheQualityScalesTheQuantMultipliersOnceAQuality) {
  const std::vector<Block> bs = blocks(6, 3);
  const struct {
    int quality;
    uint32_t multiplier;
  } cases[] = {{0, 255}, {1, 255}, {10, 80}, {50, 16}, {75, 8}, {99, 1}, {100, 1}, {200, 1}};
  for (const auto& c : cases) {
    Encoder e;
    e.lengths(coefficient_lengths());
    e.lengths(coefficient_lengths());
    for (const Block& b : bs) e.block(b);
    EXPECT_TRUE(decode(e.image(16, 16, c.quality, 0))) << c.quality;
    for (uint32_t table : {Visn::kQuantLuma, Visn::kQuantChroma}) {
      EXPECT_EQ(ctx.read32(table), c.multiplier << 14) << c.quality;
      EXPECT_EQ(ctx.read32(table + 8 * 63), c.multiplier << 14) << c.quality;
      EXPECT_EQ(ctx.read_i32(table + 8 + 4), 4) << "the step words stay";
    }
  }
  // The same quality again: nothing is scaled anew.
  plant32(Visn::kQuantLuma, 0x1234);
  EXPECT_TRUE(decode(encode(bs, 16, 16, 0)));  // quality 50
  EXPECT_EQ(ctx.read32(Visn::kQuantLuma), 16u << 14);
  plant32(Visn::kQuantLuma, 0x1234);
  EXPECT_TRUE(decode(encode(bs, 16, 16, 0)));
  EXPECT_EQ(ctx.read32(Visn::kQuantLuma), 0x1234u);
}

// The DC alone is the block's level: a coded 4095 gives 255 at every sample,
// a coded 1024 gives -128, the lowest the colour tables hold.
ENGINE_TEST_F(VisnImages, ABlockOfItsDcAloneIsFlat) {
  for (const auto& [dc, sample] : {std::pair<int, int32_t>{2047, 255}, {-1024, -128}}) {
    EXPECT_TRUE(decode(encode(std::vector<Block>(6, Block{dc, {}}), 16, 16, 0))) << dc;
    for (uint32_t b = 0; b < 6; ++b)
      for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(ctx.read_i32(Visn::kCoefficientBlocks + kVisnSampleOffset + 256 * b + 4 * i), sample)
            << dc << " block " << b << " sample " << i;
  }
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
