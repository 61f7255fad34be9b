#include "engine/visn/visn.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <vector>

namespace game::engine::ENGINE_NS {

namespace {

constexpr int kCoefficientSymbols = 129;
constexpr int kLengthSymbols = 17;
constexpr uint32_t kBranchBytes = 260;   // a coefficient code's branch tables
constexpr uint32_t kLengthBranchBytes = 36;
constexpr int kLowSample = -128, kHighSample = 383;

// Where a code table's four parts lie.
struct CodeAt {
  uint32_t lookup, zero, one, lengths;
};
constexpr CodeAt code_at(uint32_t lookup, uint32_t branches) {
  return {lookup, lookup + 256, lookup + 256 + branches, lookup + 256 + 2 * branches};
}

// A code table as the decoder reads it, with which of its lookup entries and
// branches some code word passes through: an incomplete code leaves the
// others at 0, which reads as symbol 0 though no word of the code is there.
struct Code {
  int n = 0;
  std::array<uint8_t, 256> lookup{}, zero{}, one{};
  std::array<uint8_t, 256> lengths{};
  std::bitset<256> covered, zero_covered, one_covered;
};

// The colour tables, each for indexes -128..383.
struct ColourTables {
  std::array<uint32_t, 512> red, green, blue, luma, red_v, green_u, green_v, blue_u;
};

// The decoder's working state for one image.
struct Decoder {
  GuestContext& ctx;
  uint32_t source_end;
  uint32_t window = 0, next = 0;
  int valid = 0;
  bool failed = false;
  Code luma_code, chroma_code, length_code;
  int32_t luma_mult[64], luma_step[64], chroma_mult[64], chroma_step[64];
  int32_t blocks[6][64];
  int32_t samples[6][64];
  int32_t previous_end[6];  // coding steps, 1..64
  ColourTables colours;
  std::vector<uint8_t> out;  // the destination's slot, written here first
  uint32_t written = 0;
  uint32_t destination = 0, pitch = 0, two_row_pitch = 0, pair_offset = 512;

  explicit Decoder(GuestContext& c) : ctx(c) {}

  void need(int n) {
    if (valid >= n) return;
    if (next + 2 > source_end) {  // the stream runs past its buffer
      failed = true;
      return;
    }
    const uint32_t w = ctx.read16(next);
    next += 2;
    window |= (w << 16) >> valid;
    valid += 16;
  }
  uint32_t take(int n) {
    if (n == 0) return 0;  // a shift by 32 is undefined here; no bits read as 0
    const uint32_t v = window >> (32 - n);
    window <<= n;
    valid -= n;
    return v;
  }
  int32_t take_signed(int k) {
    const int32_t v = static_cast<int32_t>(window) >> (32 - k);
    window <<= k;
    valid -= k;
    return v;
  }
  int symbol(const Code& c) {
    need(8);
    if (!c.covered[window >> 24]) {  // a prefix no code word starts with
      failed = true;
      return 0;
    }
    int e = c.lookup[window >> 24];
    if (e < c.n) {
      take(c.lengths[e]);
      return e;
    }
    take(8);
    need(8);
    for (int bits = 0; e >= c.n; ++bits) {
      if (bits == 7) {  // no code of at most 15 bits walks further
        failed = true;
        return 0;
      }
      const size_t branch = static_cast<size_t>(e - c.n);
      const bool one = take(1) != 0;
      if (!(one ? c.one_covered[branch] : c.zero_covered[branch])) {  // a branch no code word takes
        failed = true;
        return 0;
      }
      e = one ? c.one[branch] : c.zero[branch];
    }
    return e;
  }

  void put(uint32_t offset, uint16_t pixel) {
    if (offset + 2 > out.size()) {  // the image is larger than the slot
      failed = true;
      return;
    }
    out[offset] = static_cast<uint8_t>(pixel);
    out[offset + 1] = static_cast<uint8_t>(pixel >> 8);
    written = std::max(written, offset + 2);
  }
};

int32_t clamp_sample(int32_t v) { return std::clamp(v, kLowSample, kHighSample); }
uint32_t at_index(const std::array<uint32_t, 512>& t, int32_t i) { return t[static_cast<size_t>(clamp_sample(i) + 128)]; }

// Marks which lookup entries and which of the first `branches` branches the
// code words of `code` pass through, walking its tables by the canonical
// codes of its lengths; a word whose tables say otherwise (a code built from
// other lengths) marks nothing, so reading it fails instead.
void mark_coverage(Code& code, uint32_t branches) {
  code.covered.reset();
  code.zero_covered.reset();
  code.one_covered.reset();
  int count[16] = {}, next_code[16] = {};
  for (int s = 0; s < code.n; ++s) {
    if (code.lengths[s] > 15) return;  // counted, it would write past the sixteen counts
    if (code.lengths[s] > 0) ++count[code.lengths[s]];
  }
  int c = 0;
  for (int l = 1; l <= 15; ++l) {
    c = (c + count[l - 1]) * 2;
    next_code[l] = c;
  }
  for (int s = 0; s < code.n; ++s) {
    const int l = code.lengths[s];
    if (l == 0) continue;
    const uint32_t code_bits = static_cast<uint32_t>(next_code[l]++);
    if (l <= 8) {
      const uint32_t first = code_bits << (8 - l), span = 1u << (8 - l);
      for (uint32_t p = first; p < first + span && p < 256; ++p) code.covered[p] = code.lookup[p] == s;
      continue;
    }
    const uint32_t prefix = code_bits >> (l - 8);
    if (prefix > 255 || code.lookup[prefix] < code.n) continue;
    std::bitset<256> zero = code.zero_covered, one = code.one_covered;
    int e = code.lookup[prefix];
    for (int bit = l - 9; bit >= 0 && e >= code.n; --bit) {
      const uint32_t branch = static_cast<uint32_t>(e - code.n);
      if (branch >= branches) break;
      const bool take_one = (code_bits >> bit) & 1;
      (take_one ? one : zero)[branch] = true;
      e = take_one ? code.one[branch] : code.zero[branch];
    }
    if (e != s) continue;  // the tables do not lead to this word's symbol
    code.covered[prefix] = true;
    code.zero_covered = zero;
    code.one_covered = one;
  }
}

// Builds the code of `n` symbols whose lengths stand at `at.lengths`, in
// guest memory as the decoder's tables lie there, and into `code`; false for
// lengths above 15, codes more than full, or more nodes than a byte numbers.
bool build_code(GuestContext& ctx, int n, const CodeAt& at, Code& code) {
  int count[16] = {};
  uint32_t kraft = 0;
  for (int s = 0; s < n; ++s) {
    const int l = ctx.read8(at.lengths + static_cast<uint32_t>(s));
    if (l > 15) return false;
    if (l > 0) {
      ++count[l];
      kraft += 1u << (15 - l);
    }
  }
  if (kraft > (1u << 15)) return false;  // over-full: codes would overlap
  int next_code[16] = {};
  int c = 0;
  for (int l = 1; l <= 15; ++l) {
    c = (c + count[l - 1]) * 2;
    next_code[l] = c;
  }
  const uint32_t un = static_cast<uint32_t>(n);
  // The whole lookup is cleared too: a complete code rewrites every entry
  // anyway, and an incomplete one must not meet node numbers of an earlier
  // build in the prefixes it leaves out.
  guest_fill(ctx, at.lookup, 0, 256);
  guest_fill(ctx, at.zero - un, 0, 2 * un + 1);
  guest_fill(ctx, at.one - un, 0, 2 * un + 1);
  int node = n;
  for (int s = 0; s < n; ++s) {
    const int l = ctx.read8(at.lengths + static_cast<uint32_t>(s));
    if (l == 0) continue;
    const int code_bits = next_code[l]++;
    if (l <= 8) {
      const uint32_t first = static_cast<uint32_t>(code_bits) << (8 - l);
      guest_fill(ctx, at.lookup + first, static_cast<uint8_t>(s), 1u << (8 - l));
      continue;
    }
    uint32_t slot = at.lookup + static_cast<uint32_t>(code_bits >> (l - 8));
    for (int bit = l - 9; bit >= 0; --bit) {
      int e = ctx.read8(slot);
      if (e == 0) {
        if (node > 255) return false;  // the tables number nodes in a byte: node 256 would wrap onto a symbol
        e = node++;
        ctx.write8(slot, static_cast<uint8_t>(e));
        ctx.write8(at.zero + static_cast<uint32_t>(e - n), 0);
        ctx.write8(at.one + static_cast<uint32_t>(e - n), 0);
      }
      if (e < n) return false;  // a shorter code's symbol stands in the way
      slot = ((code_bits >> bit) & 1 ? at.one : at.zero) + static_cast<uint32_t>(e - n);
    }
    ctx.write8(slot, static_cast<uint8_t>(s));
  }
  code.n = n;
  copy_from_guest(ctx, code.lookup.data(), at.lookup, 256);
  const uint32_t branches = static_cast<uint32_t>(256 - n);
  copy_from_guest(ctx, code.zero.data(), at.zero, branches);
  copy_from_guest(ctx, code.one.data(), at.one, branches);
  copy_from_guest(ctx, code.lengths.data(), at.lengths, un);
  mark_coverage(code, branches);
  return true;
}

// Reads a code-length section into the lengths at `lengths`; false for a
// count other than 129, a zero run that is empty or longer than what is left.
// The block decoders take every entry from 129 on as a branch, so a code of
// another size would turn the blocks into noise; a run longer than what is
// left would wrap the 8-bit count and write lengths on past the 129-byte
// field, over the tables behind it; and no encoder writes an empty run, so
// one marks a damaged stream.
bool read_code_lengths(Decoder& d, uint32_t lengths) {
  d.need(12);
  const int n = static_cast<int>(d.take(12));
  if (n != kCoefficientSymbols) return false;
  int left = n & 255, previous = 0;
  uint32_t at = lengths;
  while (left > 0 && !d.failed) {
    const int s = d.symbol(d.length_code);
    if (s < 16) {
      previous = (previous + s) & 15;
      d.ctx.write8(at++, static_cast<uint8_t>(previous));
      --left;
    } else {
      d.need(5);
      const int r = static_cast<int>(d.take(5));
      if (r == 0 || r > left) return false;
      guest_fill(d.ctx, at, 0, static_cast<uint32_t>(r));
      at += static_cast<uint32_t>(r);
      left -= r;
    }
  }
  return !d.failed;
}

// One coded block into `block`; its new end (in coding steps).
int32_t decode_block(Decoder& d, int32_t* block, int32_t previous, const Code& code, const int32_t* mult,
                     const int32_t* step) {
  d.need(6);
  const int32_t end = static_cast<int32_t>(d.take(6)) + 1;
  d.need(12);
  block[0] = static_cast<int32_t>(d.take(12)) - 2048;
  int32_t pos = 0;
  auto advance = [&](int32_t i) {
    pos += step[i] / 4;
    if (pos < 0 || pos > 63) {  // an order table that is no permutation
      d.failed = true;
      pos = 0;
    }
  };
  for (int32_t i = 1; i < end && !d.failed; ++i) {
    const int s = d.symbol(code);
    int32_t v;
    if (s <= 116) {
      v = s - 58;
    } else {
      const int k = s - 116;
      d.need(k);
      v = d.take_signed(k);
    }
    advance(i);
    block[pos] = v == 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(mult[i])) >> 14;
  }
  for (int32_t i = end; i < previous && !d.failed; ++i) {
    advance(i);
    block[pos] = 0;
  }
  return end;
}

int32_t mul8(int32_t x, int32_t k) { return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(k)) >> 8; }

// The eight-point transform of x[0..7] (stride apart) into out[0..7].
void idct8(const int32_t* x, int stride, int32_t* out) {
  auto at = [&](int i) { return x[i * stride]; };
  const int32_t t10 = at(0) + at(4), t11 = at(0) - at(4), t13 = at(2) + at(6);
  const int32_t t12 = mul8(at(2) - at(6), 362) - t13;
  const int32_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
  const int32_t z13 = at(5) + at(3), z10 = at(5) - at(3), z11 = at(1) + at(7), z12 = at(1) - at(7);
  const int32_t o7 = z11 + z13, o11 = mul8(z11 - z13, 362), z5 = mul8(z10 + z12, 473);
  const int32_t o10 = mul8(z12, 277) - z5, o12 = mul8(z10, -669) + z5;
  const int32_t o6 = o12 - o7, o5 = o11 - o6, o4 = o10 + o5;
  const int32_t r[8] = {e0 + o7, e1 + o6, e2 + o5, e3 - o4, e3 + o4, e2 - o5, e1 - o6, e0 - o7};
  for (int i = 0; i < 8; ++i) out[i] = r[i];
}

void inverse_dct(const int32_t* b, int32_t* s) {
  for (int j = 0; j < 8; ++j) {
    const int32_t* col = b + j;
    bool flat = true;
    for (int i = 1; i < 8; ++i) flat = flat && col[i * 8] == 0;
    int32_t r[8];
    if (flat) {
      std::fill(r, r + 8, col[0]);
    } else {
      idct8(col, 8, r);
    }
    for (int i = 0; i < 8; ++i) s[i * 8 + j] = r[i];
  }
  for (int i = 0; i < 8; ++i) {
    int32_t r[8];
    idct8(s + i * 8, 1, r);
    for (int j = 0; j < 8; ++j) s[i * 8 + j] = r[j] >> 3;
  }
}

uint16_t pixel(const ColourTables& t, int32_t y, int32_t u, int32_t v) {
  const uint32_t a = at_index(t.luma, y);
  const uint32_t red_base = Visn::kRedTable, green_base = red_base + kVisnColourTableStride;
  const uint32_t blue_base = green_base + kVisnColourTableStride;
  // The three word addresses, as indexes of their channel tables, clamped to
  // the tables' -128..383.
  const int32_t r = static_cast<int32_t>(at_index(t.red_v, v) + a - red_base) / 4;
  const int32_t g = static_cast<int32_t>(at_index(t.green_u, u) + at_index(t.green_v, v) + a - green_base) / 4;
  const int32_t b = static_cast<int32_t>(at_index(t.blue_u, u) + a - blue_base) / 4;
  return static_cast<uint16_t>(at_index(t.red, r) | at_index(t.green, g) | at_index(t.blue, b));
}

void convert_quarter(Decoder& d, const int32_t* y, const int32_t* chroma, uint32_t dst) {
  for (int step = 0; step < 4; ++step) {
    for (int j = 0; j < 4; ++j) {
      const int32_t u = chroma[j], v = chroma[j + 64];
      for (int row = 0; row < 2; ++row) {
        const uint32_t at = dst + (row ? d.pair_offset : 0) + 4u * static_cast<uint32_t>(j);
        d.put(at, pixel(d.colours, y[row * 8 + 2 * j], u, v));
        d.put(at + 2, pixel(d.colours, y[row * 8 + 2 * j + 1], u, v));
      }
    }
    y += 16;
    chroma += 8;
    dst += d.two_row_pitch;
  }
}

// The sample blocks lie one after another, so U's V is 64 words on.
void convert_macroblock(Decoder& d, uint32_t dst) {
  const int32_t* s = &d.samples[0][0];
  const uint32_t down = 8 * d.pitch;
  convert_quarter(d, d.samples[2], s + 0, dst);
  convert_quarter(d, d.samples[4], s + 32, dst + down);
  convert_quarter(d, d.samples[3], s + 4, dst + 16);
  convert_quarter(d, d.samples[5], s + 36, dst + 16 + down);
}

void convert_block(Decoder& d, uint32_t dst) {
  for (int row = 0; row < 8; ++row, dst += d.pitch)
    for (int x = 0; x < 8; ++x)
      d.put(dst + 2u * static_cast<uint32_t>(x),
            pixel(d.colours, d.samples[2][row * 8 + x], d.samples[0][row * 8 + x], d.samples[1][row * 8 + x]));
}

void convert_block_half(Decoder& d, uint32_t dst) {
  auto average = [&](int b, int row, int x) {
    const int32_t* s = d.samples[b];
    return (s[2 * row * 8 + 2 * x] + s[2 * row * 8 + 2 * x + 1] + s[(2 * row + 1) * 8 + 2 * x] +
            s[(2 * row + 1) * 8 + 2 * x + 1]) >> 2;
  };
  for (int row = 0; row < 4; ++row, dst += d.pitch)
    for (int x = 0; x < 4; ++x)
      d.put(dst + 2u * static_cast<uint32_t>(x), pixel(d.colours, average(2, row, x), average(0, row, x), average(1, row, x)));
}

enum class Layout { Macroblocks, Blocks, BlocksHalf };

void run_mode(Decoder& d, Layout layout, int32_t width_units, int32_t height_units) {
  uint32_t dst = 0;
  if (layout == Layout::Macroblocks) {
    const uint32_t skip = 16 * d.pitch - 32u * static_cast<uint32_t>(width_units);
    for (int32_t band = 0; band < height_units && !d.failed; ++band, dst += skip) {
      for (int32_t m = 0; m < width_units && !d.failed; ++m, dst += 32) {
        for (int b = 0; b < 6; ++b) {
          const bool chroma = b < 2;
          d.previous_end[b] = decode_block(d, d.blocks[b], d.previous_end[b], chroma ? d.chroma_code : d.luma_code,
                                           chroma ? d.chroma_mult : d.luma_mult, chroma ? d.chroma_step : d.luma_step);
        }
        for (int b = 0; b < 6; ++b) inverse_dct(d.blocks[b], d.samples[b]);
        convert_macroblock(d, dst);
      }
    }
    return;
  }
  const bool half = layout == Layout::BlocksHalf;
  const uint32_t units = 2u * static_cast<uint32_t>(width_units);
  const uint32_t skip = half ? 4 * d.pitch - 8 * units : 8 * d.pitch - 16 * units;
  for (int32_t band = 0; band < 2 * height_units && !d.failed; ++band, dst += skip) {
    for (uint32_t m = 0; m < units && !d.failed; ++m, dst += half ? 8 : 16) {
      for (int b = 0; b < 3; ++b) {
        const bool chroma = b < 2;
        d.previous_end[b] = decode_block(d, d.blocks[b], d.previous_end[b], chroma ? d.chroma_code : d.luma_code,
                                         chroma ? d.chroma_mult : d.luma_mult, chroma ? d.chroma_step : d.luma_step);
      }
      for (int b = 0; b < 3; ++b) inverse_dct(d.blocks[b], d.samples[b]);
      half ? convert_block_half(d, dst) : convert_block(d, dst);
    }
  }
}

void scale_quant_table(GuestContext& ctx, uint32_t quality, uint32_t base, uint32_t table) {
  const int32_t q = static_cast<int32_t>(quality);
  const int32_t scale = q <= 50 ? 5000 / std::max(q, 1) : 200 - 2 * q;
  for (uint32_t k = 0; k < 64; ++k) {
    const int32_t m = std::clamp((static_cast<int32_t>(ctx.read8(base + k)) * scale + 50) / 100, 1, 255);
    // The order and the factors come with the user's copy of the library: an
    // entry past the 64 would write beyond the table, and the product wraps
    // in 32 bits as the multiply of the decoder does.
    const uint32_t entry = ctx.read8(Visn::kQuantOrder + k) & 63u;
    ctx.write32(table + 8 * entry, static_cast<uint32_t>(m) * ctx.read32(Visn::kQuantScale + 4 * k));
  }
}

void load_quant(GuestContext& ctx, uint32_t table, int32_t* mult, int32_t* step) {
  for (uint32_t i = 0; i < 64; ++i) {
    mult[i] = ctx.read_i32(table + 8 * i);
    step[i] = ctx.read_i32(table + 8 * i + 4);
  }
}

void load_colours(GuestContext& ctx, ColourTables& t) {
  std::array<uint32_t, 512>* tables[8] = {&t.red, &t.green, &t.blue, &t.luma, &t.red_v, &t.green_u, &t.green_v, &t.blue_u};
  for (uint32_t i = 0; i < 8; ++i)
    copy_from_guest(ctx, tables[i]->data(), Visn::kRedTable + kVisnColourTableStride * i - 512, 2048);
}

void fill_channel_table(GuestContext& ctx, uint32_t bits, uint32_t shift, uint32_t table) {
  const int32_t mask = static_cast<int32_t>((1u << bits) - 1);
  for (int32_t i = -128; i < 0; ++i) ctx.write32(table + 4u * static_cast<uint32_t>(i), 0);
  uint32_t last = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    last = static_cast<uint32_t>((ctx.read8(Visn::kChannelCurve + i) * mask) / 255) << shift;
    ctx.write32(table + 4 * i, last);
  }
  for (uint32_t i = 256; i < 384; ++i) ctx.write32(table + 4 * i, last);
}

void fill_chroma_table(GuestContext& ctx, double c, double start, uint32_t channel, uint32_t table) {
  const double x = c * 256.0 / 256.0;
  double a = start * x;
  auto value = [&] { return static_cast<uint32_t>(4 * static_cast<int64_t>(std::nearbyint(a))) + channel; };
  for (int32_t i = -1; i >= -128; --i) ctx.write32(table + 4u * static_cast<uint32_t>(i), value());
  for (uint32_t i = 0; i < 256; ++i) {
    ctx.write32(table + 4 * i, value());
    a += x;
  }
  for (uint32_t i = 256; i < 384; ++i) ctx.write32(table + 4 * i, value());
}

void set_coefficient_order(GuestContext& ctx, uint32_t table) {
  int32_t previous = 0;
  for (uint32_t i = 0; i < 64; ++i) {
    const int32_t z = ctx.read8(Visn::kZigzag + i);
    ctx.write32(table + 8 * i + 4, static_cast<uint32_t>(4 * z - 4 * previous));
    previous = z;
  }
}

uint32_t previous_end_address(int b, int32_t end) {
  return (b < 2 ? Visn::kQuantChroma : Visn::kQuantLuma) + 8u * static_cast<uint32_t>(end);
}

}  // namespace

void visn_setup(GuestContext& ctx, uint32_t format) {
  const uint32_t r = (format >> 8) & 7, g = (format >> 4) & 7, b = format & 7;
  const uint32_t red = Visn::kRedTable, green = red + kVisnColourTableStride, blue = green + kVisnColourTableStride;
  fill_channel_table(ctx, r, 0, blue);
  fill_channel_table(ctx, g, r, green);
  fill_channel_table(ctx, b, r + g, red);
  auto coefficient = [&](uint32_t i) { return ctx.read_f64(Visn::kColourCoefficients + 8 * i); };
  const uint32_t luma = blue + kVisnColourTableStride;
  fill_chroma_table(ctx, 1.0, 0, 0, luma);
  fill_chroma_table(ctx, coefficient(0), -128, red, luma + kVisnColourTableStride);
  fill_chroma_table(ctx, coefficient(1), -128, green, luma + 2 * kVisnColourTableStride);
  fill_chroma_table(ctx, coefficient(2), -128, 0, luma + 3 * kVisnColourTableStride);
  fill_chroma_table(ctx, coefficient(3), -128, blue, luma + 4 * kVisnColourTableStride);
  set_coefficient_order(ctx, Visn::kQuantLuma);
  set_coefficient_order(ctx, Visn::kQuantChroma);
  for (uint32_t i = 0; i < 6; ++i) ctx.write32(Visn::kPreviousEnds + 4 * i, i < 2 ? Visn::kQuantChroma : Visn::kQuantLuma);
  const CodeAt length = code_at(Visn::kLengthCode, kLengthBranchBytes);
  guest_copy(ctx, length.lengths, Visn::kLengthCodeLengths, kLengthSymbols);
  Code ignored;
  build_code(ctx, kLengthSymbols, length, ignored);
  guest_fill(ctx, Visn::kCoefficientBlocks, 0, kVisnSampleOffset);
}

bool visn_decode(GuestContext& ctx, uint32_t image, uint32_t destination, int32_t width, bool half) {
  ctx.write32(Visn::kModeRoutines + 8, half ? Visn::kRowsHalf : Visn::kRows);
  if (ctx.read32(image) != kVisnTag) return false;
  ctx.write32(Visn::kDestination, destination);
  if (width != ctx.read_i32(Visn::kLastWidth)) {
    ctx.write32(Visn::kLastWidth, static_cast<uint32_t>(width));
    if constexpr (!Library::kGlide) {
      for (uint32_t i = 0; i < 4; ++i) ctx.write32(Visn::kPairOffset + 0x86 * i, 2u * static_cast<uint32_t>(width) + 4 * i);
    }
  }
  Decoder d(ctx);
  d.pitch = 2u * static_cast<uint32_t>(width);
  d.two_row_pitch = 4u * static_cast<uint32_t>(width);
  if constexpr (!Library::kGlide) d.pair_offset = ctx.read32(Visn::kPairOffset);
  ctx.write32(Visn::kPitch, d.pitch);
  ctx.write32(Visn::kTwoRowPitch, d.two_row_pitch);
  const int32_t width_units = ctx.read16(image + 4) >> 4, height_units = ctx.read16(image + 6) >> 4;
  ctx.write32(Visn::kWidthUnits, static_cast<uint32_t>(width_units));
  ctx.write32(Visn::kHeightUnits, static_cast<uint32_t>(height_units));
  const uint32_t quality = ctx.read8(image + 8);
  if (quality != ctx.read32(Visn::kLastQuality)) {
    ctx.write32(Visn::kLastQuality, quality);
    scale_quant_table(ctx, quality, Visn::kBaseQuantLuma, Visn::kQuantLuma);
    scale_quant_table(ctx, quality, Visn::kBaseQuantChroma, Visn::kQuantChroma);
  }
  const uint32_t mode = ctx.read8(image + 9);
  // The mode comes from the image: above 2 it would take a routine from past
  // the three-entry table.
  if (mode > 2) return false;
  const uint32_t routine = ctx.read32(Visn::kModeRoutines + 4 * mode);
  ctx.write32(Visn::kCurrentRoutine, routine);
  Layout layout;
  if (routine == Visn::kMacroblockRows) layout = Layout::Macroblocks;
  else if (routine == Visn::kRows) layout = Layout::Blocks;
  else if (routine == Visn::kRowsHalf) layout = Layout::BlocksHalf;
  else return false;  // entries 0 and 1 come with the user's library: one naming none of the three has no body here
  // An image without whole units has no block to decode, and a destination
  // width of 0 or less gives no row to write the blocks into.
  if (width_units == 0 || height_units == 0 || width <= 0) return false;

  d.source_end = image + kVisnMaxSource;
  d.window = (static_cast<uint32_t>(ctx.read16(image + 10)) << 16) | ctx.read16(image + 12);
  d.valid = 32;
  d.next = image + 14;
  const CodeAt length = code_at(Visn::kLengthCode, kLengthBranchBytes);
  d.length_code.n = kLengthSymbols;
  copy_from_guest(ctx, d.length_code.lookup.data(), length.lookup, 256);
  copy_from_guest(ctx, d.length_code.zero.data(), length.zero, kLengthBranchBytes);
  copy_from_guest(ctx, d.length_code.one.data(), length.one, kLengthBranchBytes);
  copy_from_guest(ctx, d.length_code.lengths.data(), length.lengths, kLengthSymbols);
  mark_coverage(d.length_code, kLengthBranchBytes);
  const CodeAt chroma = code_at(Visn::kChromaCode, kBranchBytes), luma = code_at(Visn::kLumaCode, kBranchBytes);
  if (!read_code_lengths(d, chroma.lengths) || !build_code(ctx, kCoefficientSymbols, chroma, d.chroma_code)) return false;
  if (!read_code_lengths(d, luma.lengths) || !build_code(ctx, kCoefficientSymbols, luma, d.luma_code)) return false;

  load_quant(ctx, Visn::kQuantLuma, d.luma_mult, d.luma_step);
  load_quant(ctx, Visn::kQuantChroma, d.chroma_mult, d.chroma_step);
  copy_from_guest(ctx, d.blocks, Visn::kCoefficientBlocks, sizeof d.blocks);
  // The previous ends are words of the library's data, set by the set-up and
  // by every decode; one that names no entry of its quant table (before the
  // set-up, or after a stray store) would zero coefficients outside its block.
  for (int b = 0; b < 6; ++b) {
    const uint32_t table = b < 2 ? Visn::kQuantChroma : Visn::kQuantLuma;
    d.previous_end[b] = std::clamp(static_cast<int32_t>((ctx.read32(Visn::kPreviousEnds + 4u * b) - table) / 8), 1, 64);
  }
  load_colours(ctx, d.colours);
  d.out.resize(kVisnMaxDestination);
  copy_from_guest(ctx, d.out.data(), destination, kVisnMaxDestination);
  run_mode(d, layout, width_units, height_units);
  if (d.failed) return false;

  // The image decoded whole: the pixels go out, the blocks are kept.
  copy_to_guest(ctx, destination, d.out.data(), d.written);
  copy_to_guest(ctx, Visn::kCoefficientBlocks, d.blocks, sizeof d.blocks);
  copy_to_guest(ctx, Visn::kCoefficientBlocks + kVisnSampleOffset, d.samples, sizeof d.samples);
  for (int b = 0; b < 6; ++b) ctx.write32(Visn::kPreviousEnds + 4u * b, previous_end_address(b, d.previous_end[b]));
  if (layout != Layout::Macroblocks) {
    ctx.write32(Visn::kWidthUnits, 2u * static_cast<uint32_t>(width_units));
    ctx.write32(Visn::kHeightUnits, 2u * static_cast<uint32_t>(height_units));
  }
  return true;
}

ENGINE_BODY(VisnSetup)(GuestContext& ctx, uint32_t format) { visn_setup(ctx, format); }

ENGINE_BODY(VisnDecodeFrame)(GuestContext& ctx, uint32_t image, uint32_t destination, int32_t width) {
  if constexpr (Library::kGlide) {
    // KOSVELT's export runs the Glide back end's entry of the decoder, which
    // takes the image in ESI, the destination in EDI and the width in EAX.
    call_body(ctx, Visn::kDecodeFrameCore, {.eax = u32(width), .esi = image, .edi = destination});
  } else {
    visn_decode(ctx, image, destination, width, false);
  }
}

ENGINE_BODY(VisnDecodeFrameShared)(GuestContext& ctx, uint32_t image, uint32_t destination, int32_t width) {
  visn_decode(ctx, image, destination, width, true);
}

}  // namespace game::engine::ENGINE_NS
