// The span buffer: per scanline a sorted list of the spans drawn in the frame,
// between two sentinels, and the inserts that test a new span against it and
// answer with the RunList of its hidden and visible pixel runs.
#include <algorithm>
#include <bit>

#include "engine/software/software.h"
#include "engine/software/span_keys.h"

namespace game::engine::ENGINE_NS {

namespace {

uint32_t left_sentinel(uint32_t y) { return Software::kSpanLeftSentinels + kSpanRecordSize * y; }
uint32_t right_sentinel(uint32_t y) { return Software::kSpanRightSentinels + kSpanRecordSize * y; }
uint32_t cursor_word(uint32_t y) { return Software::kSpanCursorTable + 4 * y; }

// A record of a line's list.
struct Record {
  GuestContext& ctx;
  uint32_t at;
  int32_t x0() const { return ctx.read_i32(at + kRecX0); }
  int32_t x1() const { return ctx.read_i32(at + kRecX1); }
  uint32_t key0() const { return ctx.read32(at + kRecKey0); }
  uint32_t key1() const { return ctx.read32(at + kRecKey1); }
  uint32_t next() const { return ctx.read32(at + kRecNext); }
  uint32_t prev() const { return ctx.read32(at + kRecPrev); }
  uint32_t stamp() const { return ctx.read32(at + kRecStamp); }
  // The record's key at column x, between its two end keys.
  uint32_t key_at(int32_t x) const { return interpolate_key(ctx, key0(), key1(), x0(), x1(), x); }
};

// The RunList being written. It never holds more than 199 counts, since the
// list ends where the pool's next-record word begins: a span whose runs would
// go past them ends with one visible run.
class RunWriter {
 public:
  explicit RunWriter(GuestContext& ctx) : ctx_(ctx) {}
  void hidden(int32_t pending) {
    if (pending != 0) put(pending);
  }
  void visible(int32_t pixels) { put(-pixels); }
  // Whether one more pair of runs still leaves room for a last pair and the
  // terminator.
  bool room_to_go_on() const { return count_ + 5 <= kRunListWords; }
  // The terminator; EDI at it, ZF set when the list is empty.
  void finish() {
    const uint32_t end = Software::kRunList + 4 * count_;
    ctx_.write32(end, 0);
    ctx_.edi = end;
    ctx_.zf = count_ == 0;
    ctx_.cf = 0;
    ctx_.sf = 0;
    ctx_.of = 0;
  }

 private:
  void put(int32_t v) { ctx_.write32(Software::kRunList + 4 * count_++, static_cast<uint32_t>(v)); }
  GuestContext& ctx_;
  uint32_t count_ = 0;
};

enum class Insert { kCoverage, kDepth, kRecord };

// The inserts' common frame, the searches and the case analysis, for the line
// whose edge row is in ESI.
class LineInsert {
 public:
  LineInsert(GuestContext& ctx, Insert kind) : ctx_(ctx), kind_(kind), out_(ctx) {}

  void run() {
    const uint32_t row = ctx_.esi;
    xl0_ = ctx_.read_i32(row);
    xr_ = ctx_.read_i32(row + kRowRightX);
    if (xr_ < xl0_) return out_.finish();
    zl_ = ctx_.read32(row + kRowLeftKey);
    zr_ = ctx_.read32(row + kRowRightKey);
    cursor_ = row + kRowCursor;
    stamp_ = ctx_.read32(Software::kSpanPassStamp);
    uint32_t r = first_record_from(ctx_.read32(cursor_));
    if (xr_ < at(r).x0()) {
      if (recording()) set_cursor(new_record(r, xl0_, xr_, zl_, zr_), r);
      out_.visible(xr_ - xl0_ + 1);
      return out_.finish();
    }
    const uint32_t m = key_greater(zl_, zr_) ? zl_ : zr_;
    nearest_ = m;
    if (kind_ == Insert::kRecord) {
      tolerance_ = tolerance_for(m);
      nearest_ = m - tolerance_;
    }
    a_ = xl0_;
    pending_ = 0;
    while (at(r).x0() <= xr_) {
      const Record rec = at(r);
      const bool record_wins = wins(rec);
      const bool starts_inside = a_ >= rec.x0(), ends_inside = xr_ <= rec.x1();
      if (starts_inside && ends_inside) {
        if (record_wins) {
          if (recording()) set_cursor(r, r);
        } else {
          span_inside(rec);
        }
        return out_.finish();
      }
      if (starts_inside) {  // the tail of the record
        const uint32_t next = rec.next();
        if (record_wins) {
          pending_ += rec.x1() - a_ + 1;
          a_ = rec.x1() + 1;
        } else if (recording()) {
          if (a_ == rec.x0()) {
            unlink(r);
          } else {
            ctx_.write32(r + kRecKey1, rec.key_at(a_));
            ctx_.write32(r + kRecX1, static_cast<uint32_t>(a_ - 1));
          }
        }
        r = next;
        continue;
      }
      if (ends_inside) {  // the head of the record
        out_.hidden(pending_);
        if (record_wins) {
          if (recording()) set_cursor(new_record(r, a_, rec.x0() - 1, span_key(a_), span_key(rec.x0())), r);
          out_.visible(rec.x0() - a_);
        } else {
          if (recording()) span_over_head(r);
          out_.visible(xr_ - a_ + 1);
        }
        return out_.finish();
      }
      // The span covers the record.
      const uint32_t next = rec.next();
      if (record_wins) {
        if (!out_.room_to_go_on()) break;  // the rest becomes one visible run
        out_.hidden(pending_);
        if (recording()) new_record(r, a_, rec.x0() - 1, span_key(a_), span_key(rec.x0() - 1));
        out_.visible(rec.x0() - a_);
        pending_ = rec.x1() - rec.x0() + 1;
        a_ = rec.x1() + 1;
      } else if (recording()) {
        unlink(r);
      }
      r = next;
    }
    out_.hidden(pending_);
    if (recording() && out_done_normally(r)) set_cursor(new_record(r, a_, xr_, span_key(a_), zr_), r);
    out_.visible(xr_ - a_ + 1);
    out_.finish();
  }

 private:
  Record at(uint32_t r) const { return Record{ctx_, r}; }
  bool recording() const { return kind_ == Insert::kRecord; }
  // The loop ended because the next record starts beyond the span (not by
  // the RunList's limit, which records nothing more).
  bool out_done_normally(uint32_t r) const { return at(r).x0() > xr_; }

  // The first record of the line whose last column is at or right of xl.
  uint32_t first_record_from(uint32_t r) const {
    if (xl0_ >= at(r).x0()) {
      while (xl0_ > at(r).x1()) r = at(r).next();
    } else {
      while (xl0_ < at(r).x0()) r = at(r).prev();
      if (xl0_ > at(r).x1()) r = at(r).next();
    }
    return r;
  }

  uint32_t span_key(int32_t x) const { return interpolate_key(ctx_, zl_, zr_, xl0_, xr_, x); }

  uint32_t tolerance_for(uint32_t m) const {
    // Keys of the drawing path stay below 0x40040000; a larger one (a near
    // distance below 0.5) takes the table's last entry, since past the 4097
    // entries the read would land in the next table or the data after them.
    const uint32_t index = std::min<uint32_t>(m >> 18, kToleranceEntries - 1);
    return ctx_.read32(ctx_.read32(Software::kCurrentToleranceTable) + 4 * index);
  }

  // Whether the record hides the overlap of [a, xr] with it.
  bool wins(const Record& r) const {
    if (kind_ == Insert::kCoverage) return true;
    if (r.stamp() == stamp_) return true;
    if (!key_greater(nearest_, r.key0()) && !key_greater(nearest_, r.key1())) return true;
    const int32_t p = std::max(a_, r.x0()), q = std::min(xr_, r.x1());
    const uint32_t span_p = p == xl0_ ? zl_ : span_key(p);
    const uint32_t span_q = q == xr_ ? zr_ : span_key(q);
    const uint32_t rec_p = p == r.x0() ? r.key0() : r.key_at(p);
    const uint32_t rec_q = q == r.x1() ? r.key1() : r.key_at(q);
    return !key_greater(span_p, rec_p - tolerance_) && !key_greater(span_q, rec_q - tolerance_);
  }

  // The span falls inside what is left of r and wins it.
  void span_inside(const Record& rec) {
    const uint32_t r = rec.at;
    if (recording()) {
      if (a_ == rec.x0()) {
        out_.hidden(pending_);
        if (xr_ == rec.x1()) {
          take_over(r);
        } else if (uint32_t n = new_record(r, a_, xr_, span_key(a_), zr_); n != 0) {
          set_cursor(n, r);
          trim_left_end(rec, xr_);
        }
      } else if (pool_room() >= (xr_ == rec.x1() ? 1u : 2u)) {
        // r is split: its left remainder, the span, and (unless the span
        // reaches r's end) its right remainder. The pool must hold every new
        // record of the split before the first is made: a split made by half
        // would leave r's columns in the line twice (a left remainder and r
        // whole) or lose its left remainder (r taken over without it).
        const uint32_t left = new_record(r, rec.x0(), a_ - 1, rec.key0(), rec.key_at(a_));
        ctx_.write32(left + kRecStamp, rec.stamp());
        if (xr_ == rec.x1()) {
          take_over(r);
        } else {
          set_cursor(new_record(r, a_, xr_, zl_, zr_), r);
          trim_left_end(rec, xr_);
        }
      }
    } else {
      out_.hidden(pending_);
    }
    out_.visible(xr_ - a_ + 1);
  }

  // The span [a, xr] wins the head of r, which reaches at least to xr.
  void span_over_head(uint32_t r) {
    const Record rec = at(r);
    const uint32_t n = new_record(r, a_, xr_, span_key(a_), zr_);
    if (n == 0) return;
    set_cursor(n, r);
    if (xr_ == rec.x1()) {
      unlink(r);
      set_cursor(rec.next(), r);
    } else {
      trim_left_end(rec, xr_);
    }
  }

  // r holds the span [a, xr] from now on, with its old stamp.
  void take_over(uint32_t r) {
    ctx_.write32(r + kRecX0, static_cast<uint32_t>(a_));
    ctx_.write32(r + kRecX1, static_cast<uint32_t>(xr_));
    ctx_.write32(r + kRecKey0, a_ == xl0_ ? zl_ : span_key(a_));
    ctx_.write32(r + kRecKey1, zr_);
    set_cursor(r, r);
  }

  // r gives up its columns up to x.
  void trim_left_end(const Record& rec, int32_t x) {
    ctx_.write32(rec.at + kRecKey0, rec.key_at(x));
    ctx_.write32(rec.at + kRecX0, static_cast<uint32_t>(x + 1));
  }

  // Records the pool still has room for; the pool the game hands ends 600,000
  // bytes after its base, and a frame that would need more records draws its
  // later spans without recording them.
  uint32_t pool_room() const {
    const uint32_t used = ctx_.read32(Software::kSpanPoolNext) - ctx_.read32(Software::kSpanPoolBase);
    return used > kSpanPoolBytes ? 0 : (kSpanPoolBytes - used) / kSpanRecordSize;
  }

  // A new record [u, v] with the current stamp, linked in before r; 0 when
  // the pool is full. The pool is a fixed block and a frame of many spans can
  // fill it: records past its end would be written over whatever follows, so
  // the span is left out of the line instead.
  uint32_t new_record(uint32_t r, int32_t u, int32_t v, uint32_t k0, uint32_t k1) {
    if (pool_room() == 0) return 0;
    const uint32_t n = ctx_.read32(Software::kSpanPoolNext);
    ctx_.write32(Software::kSpanPoolNext, n + kSpanRecordSize);
    const uint32_t prev = at(r).prev();
    ctx_.write32(n + kRecX0, static_cast<uint32_t>(u));
    ctx_.write32(n + kRecX1, static_cast<uint32_t>(v));
    ctx_.write32(n + kRecKey0, k0);
    ctx_.write32(n + kRecKey1, k1);
    ctx_.write32(n + kRecStamp, stamp_);
    ctx_.write32(n + kRecPrev, prev);
    ctx_.write32(prev + kRecNext, n);
    ctx_.write32(n + kRecNext, r);
    ctx_.write32(r + kRecPrev, n);
    return n;
  }

  void unlink(uint32_t r) {
    const Record rec = at(r);
    ctx_.write32(rec.prev() + kRecNext, rec.next());
    ctx_.write32(rec.next() + kRecPrev, rec.prev());
  }

  // The line's cursor on `record`, or on `fallback` (a record of the list)
  // when no record could be made.
  void set_cursor(uint32_t record, uint32_t fallback) { ctx_.write32(cursor_, record != 0 ? record : fallback); }

  GuestContext& ctx_;
  Insert kind_;
  RunWriter out_;
  int32_t xl0_ = 0, xr_ = 0, a_ = 0, pending_ = 0;
  uint32_t zl_ = 0, zr_ = 0, nearest_ = 0, tolerance_ = 0, stamp_ = 0, cursor_ = 0;
};

}  // namespace

ENGINE_BODY(InitSpanLists)(GuestContext& ctx) {
  ctx.write32(Software::kSpanPoolNext, ctx.read32(Software::kSpanPoolBase));
  for (uint32_t y = 0; y < kLines; ++y) {
    const uint32_t l = left_sentinel(y), r = right_sentinel(y);
    ctx.write32(l + kRecX0, static_cast<uint32_t>(kLeftSentinelX));
    ctx.write32(l + kRecX1, static_cast<uint32_t>(kLeftSentinelX));
    ctx.write32(r + kRecX0, static_cast<uint32_t>(kRightSentinelX));
    ctx.write32(r + kRecX1, static_cast<uint32_t>(kRightSentinelX));
    ctx.write32(l + kRecKey0, 0);
    ctx.write32(r + kRecKey1, 0);
    ctx.write32(l + kRecNext, r);
    ctx.write32(l + kRecPrev, 0);
    ctx.write32(r + kRecNext, 0);
    ctx.write32(r + kRecPrev, l);
    ctx.write32(cursor_word(y), l);
  }
}

ENGINE_BODY(ResetSpanLists)(GuestContext& ctx) {
  ctx.write32(Software::kSpanPoolNext, ctx.read32(Software::kSpanPoolBase));
  // The view is at most 768 lines high; a larger height empties the 768,
  // since the sentinel arrays and the cursor table end there and further
  // lines would be written over the data after them. The last line plus one is
  // formed in 64 bits, where a last line of 2^31 - 1 would overflow.
  const auto count =
      static_cast<int32_t>(std::min<int64_t>(int64_t{ctx.read_i32(Software::kLastLine)} + 1, kLines));
  for (int32_t y = 0; y < count; ++y) {
    const uint32_t l = left_sentinel(static_cast<uint32_t>(y)), r = right_sentinel(static_cast<uint32_t>(y));
    ctx.write32(l + kRecNext, r);
    ctx.write32(r + kRecPrev, l);
    ctx.write32(cursor_word(static_cast<uint32_t>(y)), l);
  }
}

ENGINE_BODY(SpanBufferTestCoverage)(GuestContext& ctx) { LineInsert(ctx, Insert::kCoverage).run(); }
ENGINE_BODY(SpanBufferTestDepth)(GuestContext& ctx) { LineInsert(ctx, Insert::kDepth).run(); }
ENGINE_BODY(SpanBufferInsert6)(GuestContext& ctx) { LineInsert(ctx, Insert::kRecord).run(); }

ENGINE_BODY(PointVisibleCore)(GuestContext& ctx) {
  const uint32_t x = ctx.eax, y = ctx.ebx;
  const int32_t depth = static_cast<int32_t>(ctx.ecx);
  auto answer = [&](uint32_t visible) { ctx.eax = ctx.edi = visible; };
  // Off the view (negative coordinates included), or at or before the near
  // distance: seen. A line past the span buffer's 768 (a view set taller than
  // the buffer) has no list to search: its cursor would be read after the
  // cursor table.
  if (x > ctx.read32(Software::kLastColumn) || y > ctx.read32(Software::kLastLine) || y >= kLines) return answer(1);
  if (depth <= ctx.read_i32(Software::kNearDistance)) return answer(1);
  // The word before the number table is the query's scratch: the depth,
  // then the point's key, then the record's key at the column.
  ctx.write32(Software::kPointScratch, static_cast<uint32_t>(depth));
  const double one = ctx.read_f32(Software::kNumberTable + 4);
  const uint32_t v = std::bit_cast<uint32_t>(static_cast<float>(one / static_cast<double>(depth)));
  ctx.write32(Software::kPointScratch, v);
  const int32_t column = static_cast<int32_t>(x);
  Record r{ctx, ctx.read32(cursor_word(y))};
  while (column > r.x1()) r.at = r.next();
  while (column < r.x0()) r.at = r.prev();
  // A column no record covers: nothing was drawn there, so the point is seen.
  if (column < r.x0() || column > r.x1()) return answer(1);
  const bool over0 = key_greater(v, r.key0()), over1 = key_greater(v, r.key1());
  if (over0 && over1) return answer(1);
  if (!over0 && !over1) return answer(0);
  const uint32_t key = r.key_at(column);
  ctx.write32(Software::kPointScratch, key);
  answer(key_greater(v, key) ? 1 : 0);
}

}  // namespace game::engine::ENGINE_NS
