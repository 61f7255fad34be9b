// The span routines of flat polygons (solid and half-translucent fills) and
// of ramp-shaded ones.
#include <algorithm>

#include "engine/software/span_frame.h"

namespace game::engine::ENGINE_NS {

namespace {

enum class Flat { kSolid, kSolidB, kHalf565, kHalf555 };

// The lines of a routine whose runs are walked from EDX: the line's test,
// then `set_up_line` and `runs` of the routine; an entry goes on with the run
// after EDX's.
template <class Routine>
void runs_by_line(GuestContext& ctx, bool mid_line, Routine& routine) {
  walk_lines(
      ctx, mid_line,
      [&] {
        ctx.edx += 4;
        return routine.runs();
      },
      [&] {
        if (!line_visible(ctx, routine.insert())) return true;
        routine.set_up_line();
        return routine.runs();
      });
}

// The flat fills. At a tail entry: EDI the next pixel, EDX the run's RunList
// entry, [ESP] the row address and [ESP+4] the edge row.
class FlatFill {
 public:
  FlatFill(GuestContext& ctx, Flat kind) : ctx_(ctx), kind_(kind) {}

  void head() {
    if (!polygon_head(ctx_)) return;
    pattern();
    lines(false);
  }

  // From a tail entry: the rest of its pixels, then the line's next runs.
  void from_tail(uint32_t pixels) {
    tail(pixels);
    lines(true);
  }

  uint32_t insert() const {
    switch (kind_) {
      case Flat::kSolid: return Software::kSpanBufferInsert6;
      case Flat::kSolidB: return Software::kSpanBufferTestCoverage;
      default: return Software::kSpanBufferTestDepth;
    }
  }
  void set_up_line() {
    ctx_.edi = line_row_address(ctx_) + 2 * ctx_.read32(ctx_.esi);
    ctx_.edx = Software::kRunList;
  }
  bool runs() {
    return walk_runs(
        ctx_, [&](uint32_t n) { return draw(n); },
        [&](uint32_t n) {
          ctx_.edi += 2 * n;
          return true;
        });
  }

 private:
  void lines(bool mid_line) { runs_by_line(ctx_, mid_line, *this); }
  bool half() const { return kind_ == Flat::kHalf565 || kind_ == Flat::kHalf555; }
  uint32_t tail_table() const { return kind_ == Flat::kHalf565 ? Software::kHalfTails565 : Software::kHalfTails555; }
  const std::array<uint32_t, 8>& tail_entries() const {
    return kind_ == Flat::kHalf565 ? Software::kHalfTailEntries565 : Software::kHalfTailEntries555;
  }
  uint32_t pattern_word() const { return ctx_.read32(Software::kFlatColourWord); }

  void pattern() {
    const uint32_t w = pattern_word();
    uint32_t p = 0;
    if (half()) {
      p = kind_ == Flat::kHalf565 ? (((w & 0xF7DE) | (w << 16)) >> 1) & 0x7BEF7BEF
                                  : (((w & 0x7BDE) | (w << 16)) >> 1) & 0x3DEF3DEF;
    } else {
      p = w | ((w << 16) | (w >> 16));
      if (ctx_.read32(Software::kBitsPerPixel) == 15) p = ((p >> 1) & 0x7FE07FE0u) | (p & 0x001F001Fu);
    }
    ctx_.write32(Software::kFlatColourWord, p);
  }

  bool draw(uint32_t n) {
    const uint32_t p = pattern_word();
    if (!half()) {
      if (kind_ == Flat::kSolidB && n == 1) {
        ctx_.edi += 2;
        return true;
      }
      if (ctx_.edi & 2) put16(static_cast<uint16_t>(p)), --n;
      for (uint32_t k = n >> 1; k != 0; --k) put32(p);
      if (n & 1) put16(static_cast<uint16_t>(p));
      return true;
    }
    if (ctx_.edi & 2) blend16(), --n;
    const uint32_t end = ctx_.edi + 2 * n;
    ctx_.write32(Software::kSpanRunEnd, end);
    while (static_cast<int32_t>(ctx_.edi + 16) <= static_cast<int32_t>(end))
      for (int k = 0; k < 4; ++k) blend32();
    const int own = computed_jump(ctx_, tail_table(), tail_entries(), (end - ctx_.edi) / 2);
    if (own < 0) return false;
    tail(static_cast<uint32_t>(own));
    return true;
  }

  void tail(uint32_t pixels) {
    for (uint32_t k = pixels >> 1; k != 0; --k) blend32();
    if (pixels & 1) blend16();
  }

  uint32_t mask() const { return kind_ == Flat::kHalf565 ? 0x7BEF7BEFu : 0x3DEF3DEFu; }
  void blend16() {
    const uint32_t d = ctx_.read16(ctx_.edi);
    put16(static_cast<uint16_t>(((d >> 1) & mask()) + (pattern_word() & 0xFFFF)));
  }
  void blend32() { put32(((ctx_.read32(ctx_.edi) >> 1) & mask()) + pattern_word()); }
  void put16(uint16_t v) {
    ctx_.write16(ctx_.edi, v);
    ctx_.edi += 2;
  }
  void put32(uint32_t v) {
    ctx_.write32(ctx_.edi, v);
    ctx_.edi += 4;
  }

  GuestContext& ctx_;
  Flat kind_;
};

template <Flat Kind, uint32_t Pixels>
void half_tail(GuestContext& ctx) {
  FlatFill(ctx, Kind).from_tail(Pixels);
}
template <Flat Kind, size_t... P>
std::array<GuestFn, 8> half_tail_functions(std::index_sequence<P...>) {
  constexpr auto& addresses = Kind == Flat::kHalf565 ? Software::kHalfTailEntries565 : Software::kHalfTailEntries555;
  return {&jumped_entry<addresses[P], &half_tail<Kind, P>>...};
}

// The ramp-shaded spans. Registers while a line is drawn: EBX half the ramp's
// address plus the shade's integer part, ESI the shade's fraction (high half),
// EBP the step's integer part, ECX its fraction (high half), EDI the next
// pixel, EDX the run's RunList entry.
class RampSpans {
 public:
  explicit RampSpans(GuestContext& ctx) : ctx_(ctx) {}

  void head() {
    if (!polygon_head(ctx_)) return;
    lines(false);
  }
  void from_draw_entry(uint32_t pixels) {
    draw_tail(pixels);
    lines(true);
  }
  void from_skip_entry(uint32_t pixels) {
    skip_tail(pixels);
    lines(true);
  }

  static uint32_t insert() { return Software::kSpanBufferInsert6; }
  void set_up_line() {
    const uint32_t row = line_edge_row(ctx_);
    const int32_t left = ctx_.read_i32(row), right = ctx_.read_i32(row + kRowRightX);
    // The insert leaves a run only where right x is not left of left x; a
    // span routine standing in for it elsewhere is not to divide by zero.
    const int32_t width = std::max(right - left + 1, 1);
    const int32_t sl = ctx_.read_i32(row + kRowLeftShade), sr = ctx_.read_i32(row + kRowRightShade);
    // The difference modulo 2^32, divided toward zero by a width of at least 1.
    const int32_t step = static_cast<int32_t>(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(sr) - static_cast<uint32_t>(sl))) / width);
    ctx_.edi = line_row_address(ctx_) + 2 * static_cast<uint32_t>(left);
    ctx_.ebp = static_cast<uint32_t>(step >> 16);
    ctx_.ecx = static_cast<uint32_t>(step) << 16;
    ctx_.ebx = static_cast<uint32_t>(ctx_.read_i32(Software::kCurrentShadeRamp) >> 1) + static_cast<uint32_t>(sl >> 16);
    ctx_.esi = static_cast<uint32_t>(sl) << 16;
    ctx_.edx = Software::kRunList;
  }

  bool runs() {
    return walk_runs(ctx_, [&](uint32_t n) { return draw(n); }, [&](uint32_t n) { return skip(n); });
  }

 private:
  void lines(bool mid_line) { runs_by_line(ctx_, mid_line, *this); }

  void step() {
    const uint32_t before = ctx_.esi;
    ctx_.esi += ctx_.ecx;
    ctx_.ebx += ctx_.ebp + (ctx_.esi < before ? 1 : 0);
  }
  uint16_t texel() { return ctx_.read16(2 * ctx_.ebx); }
  uint16_t next_pixel() {
    const uint16_t v = texel();
    step();
    return v;
  }
  void single() {
    ctx_.write16(ctx_.edi, next_pixel());
    ctx_.edi += 2;
  }
  void pair() {
    const uint32_t lo = next_pixel(), hi = next_pixel();
    ctx_.write32(ctx_.edi, lo | (hi << 16));
    ctx_.edi += 4;
  }

  bool draw(uint32_t m) {
    if (ctx_.edi & 2) single(), --m;
    const uint32_t end = ctx_.edi + 2 * m;
    ctx_.write32(Software::kSpanRunEnd, end);
    while (end - ctx_.edi >= 16)
      for (int k = 0; k < 4; ++k) pair();
    const int own = computed_jump(ctx_, Software::kDrawRemainderE, Software::kRampDrawEntries, (end - ctx_.edi) / 2);
    if (own < 0) return false;
    draw_tail(static_cast<uint32_t>(own));
    return true;
  }
  void draw_tail(uint32_t pixels) {
    for (uint32_t k = pixels >> 1; k != 0; --k) pair();
    if (pixels & 1) single();
  }

  bool skip(uint32_t n) {
    const uint32_t end = ctx_.edi + 2 * n;
    ctx_.write32(Software::kSpanRunEnd, end);
    if (end - ctx_.edi >= 16) {
      // Eight steps a pass: the fraction word rotated left by 3, the integer
      // step times 8 with the fraction's top bits shifted in.
      const uint32_t fraction = ctx_.ecx;
      ctx_.ecx = (fraction << 3) | (fraction >> 29);
      ctx_.eax = (ctx_.ebp << 3) | (fraction >> 29);
      while (end - ctx_.edi >= 16) {
        const uint32_t before = ctx_.esi;
        ctx_.esi += ctx_.ecx;
        ctx_.ebx += ctx_.eax + (ctx_.esi < before ? 1 : 0);
        ctx_.edi += 16;
      }
      ctx_.ecx = fraction;
    }
    const int own = computed_jump(ctx_, Software::kSkipRemainderE, Software::kRampSkipEntries, (end - ctx_.edi) / 2);
    if (own < 0) return false;
    skip_tail(static_cast<uint32_t>(own));
    return true;
  }
  void skip_tail(uint32_t pixels) {
    for (uint32_t k = 0; k < pixels; ++k) step();
    ctx_.edi = ctx_.read32(Software::kSpanRunEnd);
  }

  GuestContext& ctx_;
};

template <uint32_t Pixels>
void ramp_draw_entry(GuestContext& ctx) {
  RampSpans(ctx).from_draw_entry(Pixels);
}
template <uint32_t Pixels>
void ramp_skip_entry(GuestContext& ctx) {
  RampSpans(ctx).from_skip_entry(Pixels);
}
template <size_t... P>
std::array<GuestFn, 8> ramp_draw_functions(std::index_sequence<P...>) {
  return {&jumped_entry<Software::kRampDrawEntries[P], &ramp_draw_entry<P>>...};
}
template <size_t... P>
std::array<GuestFn, 8> ramp_skip_functions(std::index_sequence<P...>) {
  return {&jumped_entry<Software::kRampSkipEntries[P], &ramp_skip_entry<P>>...};
}

[[maybe_unused]] const bool kEntriesRegistered =
    register_entries(Software::kHalfTailEntries565, half_tail_functions<Flat::kHalf565>(std::make_index_sequence<8>{}),
                     "FillSpanHalf565Tail") &&
    register_entries(Software::kHalfTailEntries555, half_tail_functions<Flat::kHalf555>(std::make_index_sequence<8>{}),
                     "FillSpanHalf555Tail") &&
    register_entries(Software::kRampDrawEntries, ramp_draw_functions(std::make_index_sequence<8>{}), "DrawSpansEDraw") &&
    register_entries(Software::kRampSkipEntries, ramp_skip_functions(std::make_index_sequence<8>{}), "DrawSpansESkip");

}  // namespace

ENGINE_BODY(FillSpanSolid)(GuestContext& ctx) { FlatFill(ctx, Flat::kSolid).head(); }
ENGINE_BODY(FillSpanSolidB)(GuestContext& ctx) { FlatFill(ctx, Flat::kSolidB).head(); }
ENGINE_BODY(FillSpanHalf565)(GuestContext& ctx) { FlatFill(ctx, Flat::kHalf565).head(); }
ENGINE_BODY(FillSpanHalf555)(GuestContext& ctx) { FlatFill(ctx, Flat::kHalf555).head(); }
ENGINE_BODY(DrawSpansE)(GuestContext& ctx) { RampSpans(ctx).head(); }

}  // namespace game::engine::ENGINE_NS
