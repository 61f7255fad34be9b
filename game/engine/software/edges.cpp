// Edge scan conversion: a polygon's corner list into the EdgeTable rows of
// the lines it covers, one side per edge direction, and the polygon's line
// bounds.
#include <algorithm>
#include <bit>

#include "cpu/helpers.h"
#include "engine/software/software.h"

namespace game::engine::ENGINE_NS {

namespace {

// Corner record fields and the exponent steps that scale them in place.
constexpr uint32_t kSx = 0, kSy = 4, kRz = 20, kU = 24, kV = 28;
constexpr uint32_t kScaleX = 0x08000000u, kScaleUV = 0x04800000u, kScaleShade = 0x04000000u;
// Edge scratch words, by offset from 0x160457F4.
constexpr uint32_t kScrFirst = 0x00, kScrEnd = 0x04, kScrX = 0x08, kScrXStep = 0x0C, kScrU = 0x10, kScrV = 0x14,
                   kScrUStep = 0x18, kScrVStep = 0x1C, kScrDu = 0x20, kScrDv = 0x24, kScrSubLengthF = 0x40,
                   kScrSubLength = 0x44, kScrSubShift = 0x48, kScrOffset = 0x4C, kScrMinKey = 0x54,
                   kScrMaxKey = 0x58;

enum class Edges { kA, kB, kC, kD };

double f32(const GuestContext& ctx, uint32_t at) { return ctx.read_f32(at); }
void scale(GuestContext& ctx, uint32_t at, uint32_t step) { ctx.write32(at, ctx.read32(at) + step); }

class EdgeScan {
 public:
  EdgeScan(GuestContext& ctx, Edges kind) : ctx_(ctx), kind_(kind) {}

  void run() {
    const uint32_t list = ctx_.esi, n = ctx_.eax;
    ctx_.write32(list + 4 * n, ctx_.read32(list));
    scale_corners(list, n);
    ctx_.write32(Software::kEdgeFirstLine, 0x7FFF);
    ctx_.write32(Software::kEdgeEndLine, static_cast<uint32_t>(-0x7FFF));
    cs_ = f32(ctx_, Software::kLineSampleOffset);
    kn_ = f32(ctx_, Software::kEdgeNumerator);
    for (uint32_t i = 0; i < n; ++i) edge(ctx_.read32(list + 4 * i), ctx_.read32(list + 4 * i + 4));
    ctx_.eax = 0;
    ctx_.esi = list + 4 * n;
  }

 private:
  void scale_corners(uint32_t list, uint32_t n) {
    int32_t smallest = 0x7FFFFFFF, largest = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t c = ctx_.read32(list + 4 * i);
      scale(ctx_, c + kSx, kScaleX);
      if (kind_ == Edges::kB || kind_ == Edges::kC) {
        scale(ctx_, c + kU, kScaleUV);
        scale(ctx_, c + kV, kScaleUV);
      } else if (kind_ == Edges::kD) {
        scale(ctx_, c + kU, kScaleShade);
      }
      if (kind_ == Edges::kB) {
        const int32_t key = ctx_.read_i32(c + kRz);
        smallest = std::min(smallest, key);
        largest = std::max(largest, key);
      }
    }
    if (kind_ != Edges::kB) return;
    ctx_.write32(Software::kEdgeScratch + kScrMinKey, static_cast<uint32_t>(smallest));
    ctx_.write32(Software::kEdgeScratch + kScrMaxKey, static_cast<uint32_t>(largest));
    const double lo = std::bit_cast<float>(smallest), hi = std::bit_cast<float>(largest);
    ctx_.write8(Software::kStressFlag, hi - lo > lo * f32(ctx_, Software::kDepthRangeRatio) ? 1 : 0);
  }

  void edge(uint32_t p, uint32_t q) {
    const int32_t py = ctx_.read_i32(p + kSy), qy = ctx_.read_i32(q + kSy);
    if (py == qy) return;
    const bool down = qy > py;
    const uint32_t top = down ? p : q, bottom = down ? q : p;
    side_ = down ? Software::kEdgeRight : Software::kEdgeLeft;
    const double top_y = f32(ctx_, top + kSy), bottom_y = f32(ctx_, bottom + kSy);
    const int32_t y0 = fist32(ctx_, top_y + cs_), y1 = fist32(ctx_, bottom_y + cs_);
    if (y1 > ctx_.read_i32(Software::kEdgeEndLine)) ctx_.write32(Software::kEdgeEndLine, static_cast<uint32_t>(y1));
    if (y0 < ctx_.read_i32(Software::kEdgeFirstLine)) ctx_.write32(Software::kEdgeFirstLine, static_cast<uint32_t>(y0));
    // in 64 bits, so that the sign is the true one: a bottom corner beyond the
    // integer range stores 0x80000000, and the 32-bit difference to it would
    // wrap to a count of some 2^31 lines for an edge that covers none
    const int64_t lines = int64_t{y1} - y0;
    // A top corner beyond the range (0x80000000 as well) gives a true count
    // past 2^31 - 1, which the game's 32-bit count takes as negative and so
    // skips: it is skipped here too, rather than walked line by line for some
    // 2^31 lines outside the table.
    if (lines <= 0 || lines > INT32_MAX) return;
    y0_ = y0;
    lines_ = lines;
    ctx_.write32(Software::kEdgeScratch + kScrFirst, static_cast<uint32_t>(y0));
    ctx_.write32(Software::kEdgeScratch + kScrEnd, static_cast<uint32_t>(y1));
    ctx_.write32(Software::kEdgeRowScratch, side_ + 4u * static_cast<uint32_t>(y0));
    h_ = kn_ / (bottom_y - top_y);
    offset_ = (static_cast<double>(y0) + cs_) - top_y;
    a_ = offset_ * h_;
    top_ = top;
    bottom_ = bottom;
    switch (kind_) {
      case Edges::kA: x_pass(), depth_pass(); break;
      case Edges::kB: x_pass(), depth_pass(), perspective_pass(); break;
      case Edges::kC: linear_pass(kU, 1, kScrU, kScrUStep), linear_pass(kV, 2, kScrV, kScrVStep), x_pass(), depth_pass(); break;
      case Edges::kD: linear_pass(kU, 3, kScrU, kScrUStep), x_pass(), depth_pass(); break;
    }
  }

  // Writes `value` as line k's entry of array `array` on the edge's side.
  // Lines outside the table's 768 are not written: a polygon reaching past
  // them has escaped clipping, and its span routine rejects it by its bounds.
  void put(uint32_t array, int64_t k, uint32_t value) {
    const int64_t line = y0_ + k;
    if (line < 0 || line >= static_cast<int64_t>(kLines)) return;
    ctx_.write32(side_ + array * kEdgeArray + 4 * static_cast<uint32_t>(line), value);
  }
  // Whether line k is before the table's end. The passes stop there, since
  // the lines further on are not written and an edge from a corner far below
  // the view would otherwise be walked for as many lines as it spans.
  bool in_table(int64_t k) const { return y0_ + k < static_cast<int64_t>(kLines); }

  void x_pass() {
    const double sx0 = f32(ctx_, top_ + kSx), sx1 = f32(ctx_, bottom_ + kSx);
    const int32_t x0 = fist32(ctx_, sx0 + a_ * (sx1 - sx0)), step = fist32(ctx_, (sx1 - sx0) * h_);
    ctx_.write32(Software::kEdgeScratch + kScrX, static_cast<uint32_t>(x0));
    ctx_.write32(Software::kEdgeScratch + kScrXStep, static_cast<uint32_t>(step));
    x_step_ = step;
    const int64_t bias = side_ == Software::kEdgeLeft ? 0x8000 : -0x8000;
    for (int64_t k = 0; k < lines_ && in_table(k); ++k) {
      const int64_t sum = int64_t{x0} + bias + k * step;
      put(0, k, static_cast<uint32_t>(static_cast<uint64_t>(sum >> 16)));
    }
  }

  void depth_pass() {
    const double z0 = f32(ctx_, top_ + kRz), z1 = f32(ctx_, bottom_ + kRz);
    double key = z0 + a_ * (z1 - z0);
    const double step = (z1 - z0) * h_;
    for (int64_t k = 0; k < lines_ && in_table(k); ++k, key += step) put(5, k, std::bit_cast<uint32_t>(static_cast<float>(key)));
  }

  void linear_pass(uint32_t field, uint32_t array, uint32_t first_word, uint32_t step_word) {
    const double w0 = f32(ctx_, top_ + field), w1 = f32(ctx_, bottom_ + field);
    const int32_t first = fist32(ctx_, w0 + a_ * (w1 - w0)), step = fist32(ctx_, (w1 - w0) * h_);
    ctx_.write32(Software::kEdgeScratch + first_word, static_cast<uint32_t>(first));
    ctx_.write32(Software::kEdgeScratch + step_word, static_cast<uint32_t>(step));
    uint32_t value = static_cast<uint32_t>(first);
    for (int64_t k = 0; k < lines_ && in_table(k); ++k, value += static_cast<uint32_t>(step)) put(array, k, value);
  }

  // u and v down the edge by the fraction of the edge's texture change that
  // perspective gives, evaluated every 1, 2 or 4 lines.
  void perspective_pass() {
    const double u0 = f32(ctx_, top_ + kU), v0 = f32(ctx_, top_ + kV);
    const double du = static_cast<float>(f32(ctx_, bottom_ + kU) - u0);
    const double dv = static_cast<float>(f32(ctx_, bottom_ + kV) - v0);
    ctx_.write_f32(Software::kEdgeScratch + kScrDu, static_cast<float>(du));
    ctx_.write_f32(Software::kEdgeScratch + kScrDv, static_cast<float>(dv));
    ctx_.write_f32(Software::kEdgeScratch + kScrOffset, static_cast<float>(offset_));
    uint32_t u = static_cast<uint32_t>(fist32(ctx_, u0)), v = static_cast<uint32_t>(fist32(ctx_, v0));
    ctx_.write32(Software::kEdgeScratch + kScrU, u);
    ctx_.write32(Software::kEdgeScratch + kScrV, v);
    int64_t length = 4;
    uint32_t shift = 2;
    const uint32_t slope = x_step_ == INT32_MIN ? 0x80000000u : static_cast<uint32_t>(x_step_ < 0 ? -x_step_ : x_step_);
    if (ctx_.read8(Software::kStressFlag) != 0 || slope >= 0x30000u) {
      length = 1, shift = 0;
    } else if (slope >= 0x10000u) {
      length = 2, shift = 1;
    }
    if (length >= lines_) length = lines_;
    ctx_.write32(Software::kEdgeScratch + kScrSubLength, static_cast<uint32_t>(length));
    ctx_.write32(Software::kEdgeScratch + kScrSubShift, shift);
    const double length_f = ctx_.read_f32(Software::kNumberTable + 4 * static_cast<uint32_t>(length));
    ctx_.write_f32(Software::kEdgeScratch + kScrSubLengthF, static_cast<float>(length_f));
    const double ratio = f32(ctx_, top_ + kRz) / f32(ctx_, bottom_ + kRz);
    const double dy = f32(ctx_, bottom_ + kSy) - f32(ctx_, top_ + kSy);
    const double growth = kn_ - ratio;
    double distance = offset_, denominator = ratio * dy + growth * offset_;
    double previous = f32(ctx_, Software::kStartFraction);
    double fraction = distance / denominator;
    u += static_cast<uint32_t>(fist32(ctx_, (fraction - previous) * du));
    v += static_cast<uint32_t>(fist32(ctx_, (fraction - previous) * dv));
    previous = fraction;
    for (int64_t k = 0; k < lines_ && in_table(k);) {
      distance += length_f;
      denominator += length_f * growth;
      fraction = distance / denominator;
      const int32_t change_u = fist32(ctx_, (fraction - previous) * du);
      const int32_t change_v = fist32(ctx_, (fraction - previous) * dv);
      previous = fraction;
      ctx_.write32(Software::kEdgeScratch + kScrUStep, static_cast<uint32_t>(change_u));
      ctx_.write32(Software::kEdgeScratch + kScrVStep, static_cast<uint32_t>(change_v));
      const uint32_t su = static_cast<uint32_t>(change_u >> shift), sv = static_cast<uint32_t>(change_v >> shift);
      for (int64_t j = 0; j < length && k < lines_; ++j, ++k) {
        put(1, k, u);
        put(2, k, v);
        u += su;
        v += sv;
      }
    }
  }

  GuestContext& ctx_;
  Edges kind_;
  double cs_ = 0, kn_ = 0, h_ = 0, offset_ = 0, a_ = 0;
  uint32_t side_ = 0, top_ = 0, bottom_ = 0;
  int64_t y0_ = 0, lines_ = 0;
  int32_t x_step_ = 0;
};

}  // namespace

ENGINE_BODY(ScanEdgesA)(GuestContext& ctx) { EdgeScan(ctx, Edges::kA).run(); }
ENGINE_BODY(ScanEdgesB)(GuestContext& ctx) { EdgeScan(ctx, Edges::kB).run(); }
ENGINE_BODY(ScanEdgesC)(GuestContext& ctx) { EdgeScan(ctx, Edges::kC).run(); }
ENGINE_BODY(ScanEdgesD)(GuestContext& ctx) { EdgeScan(ctx, Edges::kD).run(); }

}  // namespace game::engine::ENGINE_NS
