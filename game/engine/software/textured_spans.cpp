// The affinely stepped textured span routines: one u and one v step a line,
// the texture walked a pixel at a time in the rotated form (fraction in the
// high half, the texel's integer byte in BL or BH), copied, colour-keyed or
// blended into the picture.
#include <bit>

#include "engine/software/span_frame.h"
#include "engine/software/span_keys.h"

namespace game::engine::ENGINE_NS {

namespace {

enum class Texels { kCopy, kKeyed, kAdd565, kAdd555, kSub565, kSub555 };

// What sets one routine of the group apart.
struct Affine {
  uint32_t insert;         // the span-buffer test; kNone: every span drawn whole (D)
  uint32_t block;          // pixels of a block of the run loops: 16 or 8
  uint32_t hidden_rotate;  // the rotation that makes a block's step of the single step
  bool pairs;              // pixel pairs as dwords on 4-aligned addresses, after one aligning pixel
  bool packed_steps;       // u step in ECX with CH the v byte, v step in SpanFixedStepV;
                           // else both in SpanBlendStepU and SpanBlendStepV
  bool pass_single;        // a visible run of one pixel is passed over (C)
  uint32_t cursor;         // memory word of the run cursor; kNone: EDX
  Texels texels;
  uint32_t draw_table, skip_table;
  const Entries* draw_entries;
  const Entries* skip_entries;
};

enum Family { kB, kC, kD, kF, kH, kI, kJ, kK };

constexpr Affine kFamilies[] = {
    {Software::kSpanBufferInsert6, 16, 4, true, true, false, kNone, Texels::kCopy, Software::kDrawRemainderB,
     Software::kSkipRemainderB, &Software::kDrawEntriesB, &Software::kSkipEntriesB},
    {Software::kSpanBufferTestCoverage, 16, 4, true, true, true, kNone, Texels::kCopy, Software::kDrawRemainderC,
     Software::kSkipRemainderC, &Software::kDrawEntriesC, &Software::kSkipEntriesC},
    {kNone, 16, 4, true, true, false, kNone, Texels::kCopy, Software::kEntryTableD, kNone, &Software::kDrawEntriesD,
     &Software::kDrawEntriesD},
    {Software::kSpanBufferTestDepth, 8, 3, false, true, false, kNone, Texels::kKeyed, Software::kDrawRemainderF,
     Software::kSkipRemainderF, &Software::kDrawEntriesF, &Software::kSkipEntriesF},
    {Software::kSpanBufferTestDepth, 8, 3, true, false, false, Software::kRunCursorH, Texels::kAdd565,
     Software::kDrawRemainderH, Software::kSkipRemainderH, &Software::kDrawEntriesH, &Software::kSkipEntriesH},
    {Software::kSpanBufferTestDepth, 8, 3, false, false, false, Software::kRunCursorI, Texels::kSub565,
     Software::kDrawRemainderI, Software::kSkipRemainderI, &Software::kDrawEntriesI, &Software::kSkipEntriesI},
    {Software::kSpanBufferTestDepth, 8, 3, true, false, false, Software::kRunCursorJ, Texels::kAdd555,
     Software::kDrawRemainderJ, Software::kSkipRemainderJ, &Software::kDrawEntriesJ, &Software::kSkipEntriesJ},
    {Software::kSpanBufferTestDepth, 8, 3, false, false, false, Software::kRunCursorK, Texels::kSub555,
     Software::kDrawRemainderK, Software::kSkipRemainderK, &Software::kDrawEntriesK, &Software::kSkipEntriesK},
};

constexpr uint32_t kMagicBits = 0x4B400000u;

// The float-to-fixed conversion of a step: difference x table entry + the
// magic addend, stored as a float in `cell`; the rounded integer rotated into
// the high half.
uint32_t rotated_step(GuestContext& ctx, uint32_t cell, int32_t difference, double reciprocal) {
  ctx.write32(cell, static_cast<uint32_t>(difference));
  const double sum = static_cast<double>(difference) * reciprocal + ctx.read_f32(Software::kFloatToFixedMagic);
  ctx.write_f32(cell, static_cast<float>(sum));
  return std::rotl(ctx.read32(cell) - kMagicBits, 16);
}

class AffineSpans {
 public:
  AffineSpans(GuestContext& ctx, const Affine& f) : ctx_(ctx), f_(f) {}

  void head() {
    if (!polygon_head(ctx_)) return;
    ctx_.write32(Software::kSpanTexelBase, 0);
    lines(false);
  }

  // From an entry of the unrolled code: the rest of the run, then the
  // routine on to its end.
  void from_entry(bool draw, uint32_t pixels) {
    load_steps();
    load();
    if (draw) {
      draw_tail(pixels);
    } else {
      skip_tail(pixels);
    }
    store();
    lines(true);
  }

 private:
  bool whole_spans() const { return f_.insert == kNone; }

  void lines(bool mid_line) {
    walk_lines(
        ctx_, mid_line, [&] { return whole_spans() || walk(cursor() + 4); },
        [&] {
          const bool visible = whole_spans() ? texture_ready(ctx_)
                                             : line_visible(ctx_, f_.insert) && texture_ready(ctx_);
          if (!visible || !set_up_line()) return true;
          return whole_spans() ? draw_whole_span() : walk(Software::kRunList);
        });
  }

  // The line's steps and start; false for a span with no pixel (D).
  bool set_up_line() {
    const uint32_t row = line_edge_row(ctx_);
    const int32_t left = ctx_.read_i32(row), right = ctx_.read_i32(row + kRowRightX);
    int32_t width = right - left;
    if (whole_spans()) {
      width += 1;
      if (width <= 0) return false;
      ctx_.write32(Software::kSpanLengthD, static_cast<uint32_t>(width));
    }
    const double reciprocal = reciprocal_entry(ctx_, static_cast<uint32_t>(width));
    ctx_.edi = line_row_address(ctx_) + 2 * static_cast<uint32_t>(left);
    const uint32_t u_left = ctx_.read32(row + kRowLeftU), v_left = ctx_.read32(row + kRowLeftV);
    const uint32_t du = rotated_step(ctx_, Software::kSpanStepU, static_cast<int32_t>(ctx_.read32(row + kRowRightU) - u_left), reciprocal);
    const uint32_t dv = rotated_step(ctx_, Software::kSpanStepV, static_cast<int32_t>(ctx_.read32(row + kRowRightV) - v_left), reciprocal);
    start_texture_walk(ctx_, u_left, v_left);
    if (f_.packed_steps) {
      ctx_.write32(Software::kSpanFixedStepV, dv);
      ctx_.ecx = (du & 0xFFFF00FFu) | ((dv & 0xFFu) << 8);
    } else {
      ctx_.write32(Software::kSpanBlendStepU, du);
      ctx_.write32(Software::kSpanBlendStepV, dv);
      ctx_.ecx = 0;
    }
    load_steps();
    return true;
  }

  uint32_t cursor() const { return f_.cursor == kNone ? ctx_.edx : ctx_.read32(f_.cursor); }
  void set_cursor(uint32_t at) {
    if (f_.cursor == kNone) {
      ctx_.edx = at;
    } else {
      ctx_.write32(f_.cursor, at);
    }
  }

  // The runs from the entry at `at` on; false when a jump left the routine.
  // The cursor moves onto every entry read, the closing 0 included. A line
  // whose first entry is 0 (the insert said it wrote a run and wrote none)
  // ends there: taken as a visible run of no pixel, as the game takes it, the
  // walk would read on past the list's end into what an earlier line left.
  bool walk(uint32_t at) {
    for (;;) {
      set_cursor(at);
      const int32_t entry = ctx_.read_i32(at);
      if (entry == 0) return true;
      if (!(entry < 0 ? draw_run(static_cast<uint32_t>(-entry)) : skip_run(static_cast<uint32_t>(entry)))) return false;
      at = cursor() + 4;
    }
  }

  // ---- the texture walk ----
  // The line's steps, as ECX and the step words hold them; they change only
  // at a line's set-up.
  void load_steps() {
    du_ = f_.packed_steps ? ctx_.ecx : ctx_.read32(Software::kSpanBlendStepU);
    dv_ = ctx_.read32(f_.packed_steps ? Software::kSpanFixedStepV : Software::kSpanBlendStepV);
  }
  uint32_t u_step() const { return du_; }
  uint32_t v_step() const { return dv_; }
  // While pixels are drawn or stepped over, EBX, EBP, ESI and EDI live in
  // `w_`; the guest registers hold them again at every jump and return.
  struct Walk {
    uint32_t ebx, ebp, esi, edi;
  };
  void load() { w_ = {ctx_.ebx, ctx_.ebp, ctx_.esi, ctx_.edi}; }
  void store() { ctx_.ebx = w_.ebx, ctx_.ebp = w_.ebp, ctx_.esi = w_.esi, ctx_.edi = w_.edi; }
  void step() { texture_step(w_.ebx, w_.ebp, w_.esi, du_, dv_); }
  uint16_t fetch() {
    const uint16_t t = ctx_.read16(2 * w_.ebx);
    step();
    return t;
  }

  // ---- pixels ----
  void single() {
    const uint16_t t = fetch();
    switch (f_.texels) {
      case Texels::kCopy: ctx_.write16(w_.edi, t); break;
      case Texels::kKeyed:
        if (t != 0) ctx_.write16(w_.edi, t);
        break;
      case Texels::kAdd565:
      case Texels::kAdd555:
        if (t != 0) ctx_.write16(w_.edi, static_cast<uint16_t>(add_blend(ctx_.read16(w_.edi), t, false)));
        break;
      case Texels::kSub565:
      case Texels::kSub555:
        if (t != 0) ctx_.write16(w_.edi, subtract_blend(ctx_.read16(w_.edi), t));
        break;
    }
    w_.edi += 2;
  }
  void pair() {
    const uint32_t first = fetch(), second = fetch();
    const uint32_t t = first | (second << 16);
    if (f_.texels == Texels::kCopy) {
      ctx_.write32(w_.edi, t);
    } else if (t != 0) {
      ctx_.write32(w_.edi, add_blend(ctx_.read32(w_.edi), t, true));
    }
    w_.edi += 4;
  }
  // The texel added field by field; the fields that overflowed are repaired
  // through BlendTableH by the pattern of their carries.
  uint32_t add_blend(uint32_t under, uint32_t t, bool two) const {
    if (f_.texels == Texels::kAdd565) {
      uint32_t s = under + t;
      if (two && s < under) s += 1;  // the carry out of bit 31 comes back in at bit 0
      const uint32_t c = t ^ under ^ s;
      const uint32_t index = two ? ((c & 0x08210821u) >> 15) | (c & 0x821u) : ((c & 0x10820u) >> 15) | (c & 0x820u);
      return s | ctx_.read32(Software::kBlendTableH + 4 * index);
    }
    const uint32_t s = under + t;
    const uint32_t m = (t ^ under ^ s) & 0x84208420u;
    if (m == 0) return s;
    return s | ctx_.read32(Software::kBlendTableH + 4 * (((m >> 5) | (m >> 20)) & 0xC63u));
  }
  // The texel taken from the pixel field by field, the fields that went below
  // zero cleared through BlendTableI.
  uint16_t subtract_blend(uint32_t under, uint32_t t) const {
    const uint32_t n = 0xFFFFu - t;
    const uint32_t s = under + n;
    const uint32_t c = under ^ n ^ s;
    const uint32_t index = f_.texels == Texels::kSub565 ? (c & 0x10820u) >> 5 : (c & 0x8420u) >> 5;
    return static_cast<uint16_t>(s & ctx_.read16(Software::kBlendTableI + 2 * index));
  }

  // ---- runs ----
  bool fits(uint32_t end, uint32_t pixels) const {
    return static_cast<int32_t>(w_.edi + 2 * pixels) <= static_cast<int32_t>(end);
  }

  bool draw_run(uint32_t n) {
    load();
    if (f_.pass_single && n == 1) {
      step();
      w_.edi += 2;
      store();
      return true;
    }
    if (f_.pairs && (w_.edi & 2)) single(), --n;
    return draw_pixels(n);
  }
  bool draw_whole_span() {
    load();
    uint32_t n = ctx_.read32(Software::kSpanLengthD);
    if (w_.edi & 2) {
      single();
      if (static_cast<int32_t>(--n) <= 0) {
        store();
        return true;
      }
    }
    return draw_pixels(n);
  }
  // With the walk loaded: the blocks, then the remainder's entry.
  bool draw_pixels(uint32_t n) {
    const uint32_t end = w_.edi + 2 * n;
    ctx_.write32(Software::kSpanRunEnd, end);
    while (fits(end, f_.block)) {
      if (f_.pairs) {
        for (uint32_t k = 0; k < f_.block / 2; ++k) pair();
      } else {
        for (uint32_t k = 0; k < f_.block; ++k) single();
      }
    }
    store();
    const int own = jump(f_.draw_table, *f_.draw_entries, (end - w_.edi) / 2);
    if (own < 0) return false;
    load();
    draw_tail(static_cast<uint32_t>(own));
    store();
    return true;
  }
  void draw_tail(uint32_t pixels) {
    if (f_.pairs) {
      for (uint32_t k = pixels / 2; k != 0; --k) pair();
      if (pixels & 1) single();
    } else {
      for (uint32_t k = 0; k < pixels; ++k) single();
    }
  }

  bool skip_run(uint32_t n) {
    load();
    const uint32_t end = w_.edi + 2 * n;
    ctx_.write32(Software::kSpanRunEnd, end);
    if (fits(end, f_.block)) {
      const uint32_t du = std::rotl(u_step(), static_cast<int>(f_.hidden_rotate));
      const uint32_t dv = std::rotl(v_step(), static_cast<int>(f_.hidden_rotate));
      while (fits(end, f_.block)) {
        texture_step(w_.ebx, w_.ebp, w_.esi, du, dv);
        w_.edi += 2 * f_.block;
      }
    }
    store();
    const int own = jump(f_.skip_table, *f_.skip_entries, (end - w_.edi) / 2);
    if (own < 0) return false;
    load();
    skip_tail(static_cast<uint32_t>(own));
    store();
    return true;
  }
  void skip_tail(uint32_t pixels) {
    for (uint32_t k = 0; k < pixels; ++k) step();
    w_.edi = ctx_.read32(Software::kSpanRunEnd);
  }

  // The computed jump for `count` pixels left of a block.
  int jump(uint32_t table, const Entries& entries, uint32_t count) {
    return computed_jump(ctx_, table, entries, count, f_.block);
  }

  GuestContext& ctx_;
  const Affine& f_;
  uint32_t du_ = 0, dv_ = 0;
  Walk w_{};
};

template <Family F, bool Draw, uint32_t Pixels>
void affine_entry(GuestContext& ctx) {
  AffineSpans(ctx, kFamilies[F]).from_entry(Draw, Pixels);
}
template <Family F, bool Draw, size_t... P>
std::array<GuestFn, sizeof...(P)> affine_entries(std::index_sequence<P...>) {
  constexpr const Entries& addresses = Draw ? *kFamilies[F].draw_entries : *kFamilies[F].skip_entries;
  return {&jumped_entry<addresses[P], &affine_entry<F, Draw, P>>...};
}
template <Family F, size_t N>
bool register_family(const char* draw, const char* skip) {
  std::array<uint32_t, N> draws{}, skips{};
  for (size_t c = 0; c < N; ++c) draws[c] = (*kFamilies[F].draw_entries)[c], skips[c] = (*kFamilies[F].skip_entries)[c];
  register_entries(draws, affine_entries<F, true>(std::make_index_sequence<N>{}), draw);
  if (F != kD) register_entries(skips, affine_entries<F, false>(std::make_index_sequence<N>{}), skip);
  return true;
}

[[maybe_unused]] const bool kEntriesRegistered =
    register_family<kB, 16>("DrawSpansTexturedBDraw", "DrawSpansTexturedBSkip") &&
    register_family<kC, 16>("DrawSpansTexturedCDraw", "DrawSpansTexturedCSkip") &&
    register_family<kD, 16>("DrawSpansTexturedDDraw", "") &&
    register_family<kF, 8>("DrawSpansTexturedFDraw", "DrawSpansTexturedFSkip") &&
    register_family<kH, 8>("DrawSpansBlendHDraw", "DrawSpansBlendHSkip") &&
    register_family<kI, 8>("DrawSpansBlendIDraw", "DrawSpansBlendISkip") &&
    register_family<kJ, 8>("DrawSpansBlendJDraw", "DrawSpansBlendJSkip") &&
    register_family<kK, 8>("DrawSpansBlendKDraw", "DrawSpansBlendKSkip");

}  // namespace

ENGINE_BODY(DrawSpansTexturedB)(GuestContext& ctx) { AffineSpans(ctx, kFamilies[kB]).head(); }
ENGINE_BODY(DrawSpansTexturedC)(GuestContext& ctx) { AffineSpans(ctx, kFamilies[kC]).head(); }
ENGINE_BODY(DrawSpansTexturedD)(GuestContext& ctx) { AffineSpans(ctx, kFamilies[kD]).head(); }
ENGINE_BODY(DrawSpansTexturedF)(GuestContext& ctx) { AffineSpans(ctx, kFamilies[kF]).head(); }
ENGINE_BODY(DrawSpansBlendH)(GuestContext& ctx) { AffineSpans(ctx, kFamilies[kH]).head(); }
ENGINE_BODY(DrawSpansBlendI)(GuestContext& ctx) { AffineSpans(ctx, kFamilies[kI]).head(); }
ENGINE_BODY(DrawSpansBlendJ)(GuestContext& ctx) { AffineSpans(ctx, kFamilies[kJ]).head(); }
ENGINE_BODY(DrawSpansBlendK)(GuestContext& ctx) { AffineSpans(ctx, kFamilies[kK]).head(); }

}  // namespace game::engine::ENGINE_NS
