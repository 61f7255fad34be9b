// The textured span routines corrected for perspective: the ratio of the
// texture change reached at a pixel is evaluated exactly at the end of every
// stretch of 16 pixels (one division), and u and v step linearly between.
// Six values live on the x87 stack for a visible line, from the top: k (pixels
// from the span's left end to the last evaluation), r (the ratio there), Dk
// (its denominator), 1 - q, du and dv (the end differences in quarter units).
#include <bit>

#include "engine/software/span_frame.h"
#include "engine/software/span_keys.h"

namespace game::engine::ENGINE_NS {

namespace {

constexpr uint32_t kMagicBits = 0x4B400000u;
constexpr uint32_t kStretch = 16;
enum StackSlot { kK = 0, kR = 1, kDk = 2, kOneMinusQ = 3, kDu = 4, kDv = 5 };

struct Perspective {
  uint32_t insert;
  bool keyed;  // a texel of 0 is not stored (G); else pairs, and the 2 mod 4 remainder rule (A)
  uint32_t cursor, table;
  const PerspectiveEntries* entries;
};
enum Family { kA, kG };
constexpr Perspective kFamilies[] = {
    {Software::kSpanBufferInsert6, false, Software::kRunCursorA, Software::kEntryTableA, &Software::kEntriesA},
    {Software::kSpanBufferTestDepth, true, Software::kRunCursorG, Software::kEntryTableG, &Software::kEntriesG},
};

class PerspectiveSpans {
 public:
  PerspectiveSpans(GuestContext& ctx, const Perspective& f) : ctx_(ctx), f_(f) {}

  void head() {
    if (!polygon_head(ctx_)) return;
    ctx_.write32(Software::kSpanTexelBase, 0);
    lines(false);
  }
  // From an entry: `pixels` drawn at EDI, then the post-run code.
  void from_entry(uint32_t pixels) {
    draw_pixels(pixels);
    lines(true);
  }

 private:
  // A visible line's six x87 values are dropped at its end.
  void lines(bool mid_line) {
    walk_lines(
        ctx_, mid_line, [&] { return after_run() && drop_line_values(); },
        [&] {
          if (!line_visible(ctx_, f_.insert) || !texture_ready(ctx_)) return true;
          return first_run() && drop_line_values();
        });
  }

  bool drop_line_values() {
    ctx_.fpu_top = (ctx_.fpu_top + 6) & 7;
    return true;
  }

  // ---- the ratio ----
  double number(uint32_t i) const { return number_entry(ctx_, i); }
  // k += m, Dk += m (1 - q); the new ratio k / Dk pushed on top.
  void evaluate(uint32_t m) {
    const double n = number(m);
    ctx_.st(kK) += n;
    ctx_.st(kDk) += n * ctx_.st(kOneMinusQ);
    const double ratio = ctx_.st(kK) / ctx_.st(kDk);
    ctx_.fpu_push(ratio);
  }
  // With the new ratio on top: r takes it, and its change (per pixel over a
  // stretch of `m`, or whole across a hidden run) is stored in SpanStepU and
  // SpanStepV as floats biased by the magic addend.
  void store_change(bool per_pixel, uint32_t m) {
    const double r_new = ctx_.fpu_pop();
    double change = r_new - ctx_.st(kR);
    ctx_.st(kR) = r_new;
    if (per_pixel) change *= reciprocal_entry(ctx_, m);
    const double magic = ctx_.read_f32(Software::kFloatToFixedMagic);
    ctx_.write_f32(Software::kSpanStepU, static_cast<float>(change * ctx_.st(kDu) + magic));
    ctx_.write_f32(Software::kSpanStepV, static_cast<float>(change * ctx_.st(kDv) + magic));
  }
  // ECX and EDX from the stored steps: quarter units rotated into place.
  void load_steps() {
    ctx_.ecx = std::rotl(ctx_.read32(Software::kSpanStepU) - kMagicBits, 18);
    ctx_.edx = std::rotl(ctx_.read32(Software::kSpanStepV) - kMagicBits, 18);
  }

  // ---- the texture walk ----
  void pixel() {
    const uint16_t t = texel(ctx_);
    texture_step(ctx_, ctx_.ecx, ctx_.edx);
    if (!f_.keyed || t != 0) ctx_.write16(ctx_.edi, t);
    ctx_.edi += 2;
  }
  void draw_pixels(uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) pixel();
  }

  // ---- the line ----
  uint32_t cursor() const { return ctx_.read32(f_.cursor); }
  int32_t entry_after_cursor() const { return ctx_.read_i32(cursor() + 4); }

  bool first_run() {
    const uint32_t row = line_edge_row(ctx_);
    const double q = static_cast<double>(ctx_.read_f32(row + kRowLeftKey)) / ctx_.read_f32(row + kRowRightKey);
    const int32_t du = static_cast<int32_t>(ctx_.read32(row + kRowRightU) - ctx_.read32(row + kRowLeftU)) >> 2;
    const int32_t dv = static_cast<int32_t>(ctx_.read32(row + kRowRightV) - ctx_.read32(row + kRowLeftV)) >> 2;
    ctx_.write32(Software::kSpanStepU, static_cast<uint32_t>(du));
    ctx_.write32(Software::kSpanStepV, static_cast<uint32_t>(dv));
    const int32_t left = ctx_.read_i32(row);
    const uint32_t n = static_cast<uint32_t>(ctx_.read_i32(row + kRowRightX) - left + 1);
    ctx_.ebp = n;
    ctx_.fpu_push(dv);
    ctx_.fpu_push(du);
    ctx_.fpu_push(ctx_.read_f32(Software::kFloatOne) - q);
    ctx_.fpu_push(q * number(n));
    ctx_.fpu_push(ctx_.read_f32(Software::kFloatZero));
    ctx_.fpu_push(ctx_.read_f32(Software::kFloatZero));
    const int32_t first = ctx_.read_i32(Software::kRunList);
    const bool draws = first <= 0;
    const uint32_t m = draws ? std::min<uint32_t>(static_cast<uint32_t>(-first), kStretch) : static_cast<uint32_t>(first);
    evaluate(m);
    // The common set-up: the span's first pixel and the texture walk's start.
    ctx_.edi = line_row_address(ctx_) + 2 * static_cast<uint32_t>(left);
    start_texture_walk(ctx_, ctx_.read32(row + kRowLeftU), ctx_.read32(row + kRowLeftV));
    ctx_.write32(f_.cursor, Software::kRunList);
    store_change(draws, m);
    return draws ? draw_run(static_cast<uint32_t>(-first)) : hidden_run();
  }

  // A draw run of n pixels at EDI, the step of its first stretch stored.
  bool draw_run(uint32_t n) {
    const uint32_t end = ctx_.edi + 2 * n;
    ctx_.write32(Software::kSpanRunEnd, end);
    const bool unaligned = !f_.keyed && (ctx_.edi & 2);
    auto fits = [&](uint32_t bytes) { return static_cast<int32_t>(ctx_.edi + bytes) <= static_cast<int32_t>(end); };
    while (fits(4 * kStretch)) {
      evaluate(kStretch);
      load_steps();
      draw_pixels(kStretch);
      store_change(true, kStretch);
    }
    if (fits(2 * kStretch)) {
      const uint32_t after = (end - ctx_.edi) / 2 - kStretch;
      evaluate(after);
      load_steps();
      draw_pixels(kStretch);
      store_change(true, after);
    }
    load_steps();
    const int32_t next = entry_after_cursor();
    if (next != 0) {
      evaluate(static_cast<uint32_t>(next));
      store_change(false, 0);
    }
    uint32_t left = (end - ctx_.edi) / 2;
    if (unaligned && next == 0) {
      if (left == 0) return after_run();
      pixel(), --left;
    }
    const int own = computed_jump(ctx_, f_.table, *f_.entries, left);
    if (own < 0) return false;
    draw_pixels(static_cast<uint32_t>(own));
    return after_run();
  }

  // The post-run code: the line ends, or the hidden run after the draw run.
  bool after_run() {
    if (entry_after_cursor() == 0) return true;
    ctx_.write32(f_.cursor, cursor() + 4);
    return hidden_run();
  }

  // The cursor on a hidden run of s pixels; the change across it stored, k
  // and r at its end.
  bool hidden_run() {
    const uint32_t s = ctx_.read32(cursor());
    const int32_t next = entry_after_cursor();
    const uint32_t m = std::min<uint32_t>(static_cast<uint32_t>(-next), kStretch);
    evaluate(m);
    load_steps();
    ctx_.edi += 2 * s;
    texture_step(ctx_, ctx_.ecx, ctx_.edx);
    store_change(true, m);
    if (next == 0) return true;
    ctx_.write32(f_.cursor, cursor() + 4);
    return draw_run(static_cast<uint32_t>(-next));
  }

  GuestContext& ctx_;
  const Perspective& f_;
};

template <Family F, uint32_t Pixels>
void perspective_entry(GuestContext& ctx) {
  PerspectiveSpans(ctx, kFamilies[F]).from_entry(Pixels);
}
template <Family F, size_t... P>
std::array<GuestFn, 17> perspective_entries(std::index_sequence<P...>) {
  return {&jumped_entry<(*kFamilies[F].entries)[P], &perspective_entry<F, P>>...};
}

[[maybe_unused]] const bool kEntriesRegistered =
    register_entries(Software::kEntriesA, perspective_entries<kA>(std::make_index_sequence<17>{}), "DrawSpansPerspectiveAEntry") &&
    register_entries(Software::kEntriesG, perspective_entries<kG>(std::make_index_sequence<17>{}), "DrawSpansPerspectiveGEntry");

}  // namespace

ENGINE_BODY(DrawSpansPerspectiveA)(GuestContext& ctx) { PerspectiveSpans(ctx, kFamilies[kA]).head(); }
ENGINE_BODY(DrawSpansPerspectiveG)(GuestContext& ctx) { PerspectiveSpans(ctx, kFamilies[kG]).head(); }

}  // namespace game::engine::ENGINE_NS
