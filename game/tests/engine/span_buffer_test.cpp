// The span lists, the three inserts and the point query, on planted lists.
#include <array>
#include <bit>

#include "software_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

class SpanBuffer : public SoftwareTest {
 protected:
  // The key at x between (x0, k0) and (x1, k1), as the inserts interpolate it.
  static uint32_t key(float k0, float k1, int32_t x0, int32_t x1, int32_t x) {
    const double slope = static_cast<double>(x1 == x0 ? 1.0f : static_cast<float>(1.0 / (x1 - x0))) * (double{k1} - k0);
    return fbits(static_cast<float>(k1 - static_cast<double>(x1 - x) * slope));
  }
  uint32_t pool_next() { return ctx.read32(Software::kSpanPoolNext); }
};

SOFTWARE_TEST_F(SpanBuffer, EmptyLinesShowTheWholeSpan) {
  for (uint32_t routine : {Software::kSpanBufferTestCoverage, Software::kSpanBufferTestDepth, Software::kSpanBufferInsert6}) {
    run(Software::kResetSpanLists);
    plant_span(3, 10, 20);
    EXPECT_EQ(insert(routine, 3), (std::vector<int32_t>{-11}));
    plant_span(4, 12, 12);
    EXPECT_EQ(insert(routine, 4), (std::vector<int32_t>{-1}));
    plant_span(5, 12, 11);  // xr < xl: empty, nothing recorded
    const uint32_t next = pool_next();
    EXPECT_EQ(insert(routine, 5), (std::vector<int32_t>{}));
    EXPECT_EQ(pool_next(), next);
    EXPECT_TRUE(records(5).empty());
  }
}

SOFTWARE_TEST_F(SpanBuffer, CoverageIgnoresDepths) {
  const uint32_t far = fbits(0.001f);
  plant_records(2, {{10, 19, far, far, 1}, {30, 39, far, far, 1}});
  struct Case {
    int32_t xl, xr;
    std::vector<int32_t> runs;
  } cases[] = {
      {5, 45, {-5, 10, -10, 10, -6}},
      {12, 15, {}},
      {15, 25, {5, -6}},
      {0, 9, {-10}},
      {0, 10, {-10}},  // ends on the record's first column
      {19, 30, {1, -10}},
      {40, 50, {-11}},
  };
  for (const Case& c : cases) {
    plant_span(2, c.xl, c.xr, 0.9f, 0.9f);
    EXPECT_EQ(insert(Software::kSpanBufferTestCoverage, 2), c.runs) << c.xl << ".." << c.xr;
  }
}

SOFTWARE_TEST_F(SpanBuffer, DepthTestKeepsTheLists) {
  const uint32_t k = fbits(0.25f);
  plant_records(1, {{10, 20, k, k, 3}});
  const auto before = records(1);
  struct Case {
    float zl, zr;
    std::vector<int32_t> runs;
  } cases[] = {
      {0.5f, 0.5f, {-21}},   // nearer everywhere: the record hides nothing
      {0.25f, 0.25f, {-10}},  // equal keys: hidden
      {0.1f, 0.1f, {-10}},    // behind
      {0.1f, 0.5f, {-21}},   // pierces the record: drawn over the whole overlap
  };
  for (const Case& c : cases) {
    plant_span(1, 0, 20, c.zl, c.zr);
    EXPECT_EQ(insert(Software::kSpanBufferTestDepth, 1), c.runs) << c.zl << " " << c.zr;
  }
  plant32(Software::kSpanPassStamp, 3);  // a record of this pass hides even a nearer span
  plant_span(1, 0, 25, 0.9f, 0.9f);
  EXPECT_EQ(insert(Software::kSpanBufferTestDepth, 1), (std::vector<int32_t>{-10, 11, -5}));
  EXPECT_EQ(records(1), before);
  // Sloping spans and records, nearer than the record somewhere but not over
  // the overlap (hidden), or nearer at one end of the overlap only (drawn):
  // the keys compared are the span's at the overlap's ends, not its own ends.
  plant32(Software::kSpanPassStamp, 7);
  struct Slope {
    const char* what;
    int32_t xr;
    float zl, zr, k0, k1;
    std::vector<int32_t> runs;
  } slopes[] = {
      {"falling to behind a flat record", 20, 0.9f, 0.1f, 0.55f, 0.55f, {-10}},
      {"rising, behind over the record only", 30, 0.1f, 0.9f, 0.7f, 0.7f, {-10, 11, -10}},
      {"nearer at the record's far end only", 20, 0.1f, 0.3f, 0.25f, 0.25f, {-21}},
      {"a record rising above the span", 20, 0.5f, 0.5f, 0.1f, 0.9f, {-21}},
  };
  for (const Slope& c : slopes) {
    plant_records(1, {{10, 20, fbits(c.k0), fbits(c.k1), 3}});
    plant_span(1, 0, c.xr, c.zl, c.zr);
    EXPECT_EQ(insert(Software::kSpanBufferTestDepth, 1), c.runs) << c.what;
  }
  // A span hidden first by a nearer record, then nearer than the one after
  // it: the hidden count comes before the drawn one.
  plant_records(1, {{0, 9, fbits(0.9f), fbits(0.9f), 3}, {10, 30, fbits(0.1f), fbits(0.1f), 3}});
  plant_span(1, 5, 20, 0.5f, 0.5f);
  EXPECT_EQ(insert(Software::kSpanBufferTestDepth, 1), (std::vector<int32_t>{5, -11}));
}

SOFTWARE_TEST_F(SpanBuffer, SearchFromAFarCursorFindsTheSameRecord) {
  const uint32_t k = fbits(0.9f);
  const auto at = plant_records(6, {{10, 19, k, k, 1}, {30, 39, k, k, 1}, {300, 310, k, k, 1}});
  plant_span(6, 5, 45, 0.1f, 0.1f);
  const auto from_left = insert(Software::kSpanBufferTestDepth, 6);
  plant32(Software::kSpanCursorTable + 4 * 6, at[2]);
  EXPECT_EQ(insert(Software::kSpanBufferTestDepth, 6), from_left);
  plant32(Software::kSpanCursorTable + 4 * 6, right_sentinel(6));
  EXPECT_EQ(insert(Software::kSpanBufferTestCoverage, 6), from_left);
}

SOFTWARE_TEST_F(SpanBuffer, RecordingInsertCases) {
  const float zl = 0.5f, zr = 0.5f;
  const uint32_t old_key = fbits(0.25f), near = fbits(0.5f);
  const uint32_t s = 7;  // the pass stamp
  using Recs = std::vector<Rec>;
  // A later-pass span [15, 30] nearer than [10, 20].
  plant_records(0, {{10, 20, old_key, old_key, 1}});
  plant_span(0, 15, 30, zl, zr);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 0), (std::vector<int32_t>{-16}));
  EXPECT_EQ(records(0), (Recs{{10, 14, old_key, key(0.25f, 0.25f, 10, 20, 15), 1},
                              {15, 30, key(zl, zr, 15, 30, 15), near, s}}));
  // The same span behind [10, 20]: its piece right of the record is recorded.
  plant_records(1, {{10, 20, near, near, 1}});
  plant_span(1, 15, 30, 0.25f, 0.25f);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 1), (std::vector<int32_t>{6, -10}));
  EXPECT_EQ(records(1), (Recs{{10, 20, near, near, 1}, {21, 30, key(0.25f, 0.25f, 15, 30, 21), old_key, s}}));
  // A nearer span inside [10, 20]: the record is split round it.
  plant_records(2, {{10, 20, old_key, old_key, 1}});
  plant_span(2, 12, 15, zl, zr);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 2), (std::vector<int32_t>{-4}));
  EXPECT_EQ(records(2), (Recs{{10, 11, old_key, key(0.25f, 0.25f, 10, 20, 12), 1},
                              {12, 15, near, near, s},
                              {16, 20, key(0.25f, 0.25f, 10, 20, 15), old_key, 1}}));
  EXPECT_EQ(ctx.read_i32(cursor(2)), 12);
  // A nearer span covering exactly [10, 20]: the record is taken over, no allocation.
  const auto taken = plant_records(3, {{10, 20, old_key, old_key, 1}});
  const uint32_t next = pool_next();
  plant_span(3, 10, 20, zl, zr);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 3), (std::vector<int32_t>{-11}));
  EXPECT_EQ(records(3), (Recs{{10, 20, near, near, 1}}));
  EXPECT_EQ(pool_next(), next);
  EXPECT_EQ(cursor(3), taken[0]);
  // A nearer span at the left end of [10, 20]: a new record before the rest,
  // the cursor on it.
  plant_records(5, {{10, 20, old_key, old_key, 1}});
  plant_span(5, 10, 15, zl, zr);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 5), (std::vector<int32_t>{-6}));
  EXPECT_EQ(records(5), (Recs{{10, 15, near, near, s}, {16, 20, key(0.25f, 0.25f, 10, 20, 15), old_key, 1}}));
  EXPECT_EQ(ctx.read_i32(cursor(5)), 10);
  // A nearer span at the right end of [10, 20]: the left remainder is new,
  // the record itself takes the span.
  const auto right_end = plant_records(6, {{10, 20, old_key, old_key, 1}});
  plant_span(6, 15, 20, zl, zr);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 6), (std::vector<int32_t>{-6}));
  EXPECT_EQ(records(6), (Recs{{10, 14, old_key, key(0.25f, 0.25f, 10, 20, 15), 1}, {15, 20, near, near, 1}}));
  EXPECT_EQ(cursor(6), right_end[0]);
  // Nearer spans from left of [10, 20] over its head: to its end, the record
  // goes; short of it, the record keeps its tail.
  plant_records(7, {{10, 20, old_key, old_key, 1}, {40, 50, old_key, old_key, 1}});
  plant_span(7, 5, 20, zl, zr);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 7), (std::vector<int32_t>{-16}));
  EXPECT_EQ(records(7), (Recs{{5, 20, near, near, s}, {40, 50, old_key, old_key, 1}}));
  EXPECT_EQ(ctx.read_i32(cursor(7)), 40);
  plant_records(8, {{10, 20, old_key, old_key, 1}});
  plant_span(8, 5, 15, zl, zr);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 8), (std::vector<int32_t>{-11}));
  EXPECT_EQ(records(8), (Recs{{5, 15, near, near, s}, {16, 20, key(0.25f, 0.25f, 10, 20, 15), old_key, 1}}));
  // A sloping span [5, 30] behind [10, 20]: its pieces on both sides are
  // recorded, each with its own end keys.
  plant_records(9, {{10, 20, near, near, 1}});
  plant_span(9, 5, 30, 0.2f, 0.3f);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 9), (std::vector<int32_t>{-5, 11, -10}));
  EXPECT_EQ(records(9), (Recs{{5, 9, key(0.2f, 0.3f, 5, 30, 5), key(0.2f, 0.3f, 5, 30, 9), s},
                              {10, 20, near, near, 1},
                              {21, 30, key(0.2f, 0.3f, 5, 30, 21), fbits(0.3f), s}}));
  // A nearer span [5, 25] over [8, 10] and [12, 20]: both give way to one record.
  plant_records(4, {{8, 10, old_key, old_key, 1}, {12, 20, old_key, old_key, 1}});
  plant_span(4, 5, 25, zl, zr);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 4), (std::vector<int32_t>{-21}));
  EXPECT_EQ(records(4), (Recs{{5, 25, key(zl, zr, 5, 25, 5), near, s}}));
}

SOFTWARE_TEST_F(SpanBuffer, RecordingInsertOnOneLineAcrossPasses) {
  const uint32_t k = fbits(0.5f);
  plant_span(9, 10, 20, 0.5f, 0.5f);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 9), (std::vector<int32_t>{-11}));
  EXPECT_EQ(records(9), (std::vector<Rec>{{10, 20, k, k, 7}}));
  const uint32_t made = cursor(9), next = pool_next();
  EXPECT_EQ(next, kPool + kSpanRecordSize);
  // Again in the same pass: hidden, nothing changes.
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 9), (std::vector<int32_t>{}));
  EXPECT_EQ(cursor(9), made);
  // A later pass with the same keys: equal keys lose.
  plant32(Software::kSpanPassStamp, 8);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 9), (std::vector<int32_t>{}));
  EXPECT_EQ(records(9), (std::vector<Rec>{{10, 20, k, k, 7}}));
  EXPECT_EQ(pool_next(), next);
}

SOFTWARE_TEST_F(SpanBuffer, ToleranceKeepsANearlyEqualRecord) {
  const uint32_t k = fbits(0.25f);
  plant_records(0, {{10, 20, k, k, 1}});
  plant_span(0, 10, 20, std::bit_cast<float>(k + 100), std::bit_cast<float>(k + 100));
  // the entry of the span's nearest key's top 14 bits; every other entry 0
  const uint32_t entry = Software::kToleranceTable2 + 4 * ((k + 100) >> 18);
  plant_tolerance(0);
  plant32(entry, static_cast<uint32_t>(-200));  // the record counts as 200 units nearer
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 0), (std::vector<int32_t>{}));
  plant32(entry, static_cast<uint32_t>(-50));
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 0), (std::vector<int32_t>{-11}));
}

SOFTWARE_TEST_F(SpanBuffer, RunListNeverPassesItsRoom) {
  // 150 one-pixel records two columns apart: the span over them would need
  // 300 counts.
  const uint32_t k = fbits(0.9f);
  for (uint32_t routine : {Software::kSpanBufferTestCoverage, Software::kSpanBufferTestDepth, Software::kSpanBufferInsert6}) {
    run(Software::kResetSpanLists);
    const uint32_t y = 11;
    std::vector<uint32_t> at;
    uint32_t prev = left_sentinel(y);
    for (int32_t i = 0; i < 150; ++i) {
      const uint32_t n = pool_next();
      plant32(Software::kSpanPoolNext, n + kSpanRecordSize);
      plant_dwords(n, {static_cast<uint32_t>(2 * i + 1), static_cast<uint32_t>(2 * i + 1), k, k, right_sentinel(y), prev, 1});
      plant32(prev + kRecNext, n);
      plant32(right_sentinel(y) + kRecPrev, n);
      prev = n;
    }
    const uint32_t next = pool_next();
    plant_span(y, 0, 300, 0.1f, 0.1f);
    const auto runs = insert(routine, y);
    ASSERT_LE(runs.size(), 199u);
    EXPECT_LT(runs.back(), 0);
    int32_t sum = 0;
    for (int32_t r : runs) sum += r < 0 ? -r : r;
    EXPECT_EQ(sum, 301);  // the rest of the span ends as one visible run
    // The word after the RunList's room is SpanPoolNext itself.
    EXPECT_GE(pool_next(), next);
    EXPECT_LT(pool_next(), next + 200 * kSpanRecordSize);
    EXPECT_GE(records(y).size(), 150u);
  }
}

SOFTWARE_TEST_F(SpanBuffer, FullPoolStopsRecordingAndLeavesSpansVisible) {
  plant32(Software::kSpanPoolNext, kPool + kSpanPoolBytes - 2 * kSpanRecordSize);
  for (uint32_t y = 20; y < 24; ++y) {
    plant_span(y, 10, 20);
    EXPECT_EQ(insert(Software::kSpanBufferInsert6, y), (std::vector<int32_t>{-11}));
  }
  EXPECT_EQ(pool_next(), kPool + kSpanPoolBytes);
  EXPECT_EQ(records(21).size(), 1u);
  EXPECT_TRUE(records(22).empty());
  EXPECT_EQ(cursor(22), right_sentinel(22));
  // A span inside a record that would need two records more is left whole.
  const uint32_t k = fbits(0.25f);
  plant32(Software::kSpanPoolNext, kPool);
  plant_records(30, {{10, 20, k, k, 1}});
  plant32(Software::kSpanPoolNext, kPool + kSpanPoolBytes - kSpanRecordSize);
  plant_span(30, 12, 15, 0.5f, 0.5f);
  EXPECT_EQ(insert(Software::kSpanBufferInsert6, 30), (std::vector<int32_t>{-4}));
  EXPECT_EQ(records(30), (std::vector<Rec>{{10, 20, k, k, 1}}));
}

SOFTWARE_TEST_F(SpanBuffer, InitAndResetSpanLists) {
  // the sentinels made over a pattern: every word they have set
  recomp::guest_fill(ctx, left_sentinel(0), 0x5A, 2 * kLines * kSpanRecordSize);
  run(Software::kInitSpanLists);
  for (uint32_t y : {0u, 1u, 767u}) {
    const uint32_t l = left_sentinel(y), r = right_sentinel(y);
    EXPECT_EQ((std::array{ctx.read32(l + kRecKey0), ctx.read32(r + kRecKey1), ctx.read32(l + kRecPrev), ctx.read32(r + kRecNext)}),
              (std::array{0u, 0u, 0u, 0u}))
        << y;
    EXPECT_EQ((std::array{ctx.read32(l + kRecNext), ctx.read32(r + kRecPrev)}), (std::array{r, l})) << y;
  }
  for (uint32_t y : {0u, 4u, 5u, 767u}) {
    EXPECT_TRUE(records(y).empty());
    EXPECT_EQ(cursor(y), left_sentinel(y));
    EXPECT_EQ(ctx.read_i32(left_sentinel(y)), kLeftSentinelX);
    EXPECT_EQ(ctx.read_i32(right_sentinel(y) + 4), kRightSentinelX);
  }
  EXPECT_EQ(right_sentinel(0), left_sentinel(0) + kLines * kSpanRecordSize);
  EXPECT_EQ(pool_next(), kPool);
  struct Case {
    int32_t last_line;
    uint32_t emptied;  // lines 0 .. emptied - 1
  } cases[] = {{4, 5}, {479, 480}, {-1, 0}, {6, 7}, {2000, 768}, {INT32_MAX, 768}};
  for (const Case& c : cases) {
    for (uint32_t y : {0u, 4u, 5u, 6u, 479u, 480u, 767u}) plant_records(y, {{1, 2, 0, 0, 1}});
    plant32(Software::kSpanPoolNext, kPool + 280);
    plant32(Software::kLastLine, static_cast<uint32_t>(c.last_line));
    run(Software::kResetSpanLists);
    EXPECT_EQ(pool_next(), kPool);
    for (uint32_t y : {0u, 4u, 5u, 6u, 479u, 480u, 767u})
      EXPECT_EQ(records(y).empty(), y < c.emptied) << "height " << c.last_line + 1 << " line " << y;
  }
}

SOFTWARE_TEST_F(SpanBuffer, PointQuery) {
  plant32(Software::kNearDistance, 10);
  const uint32_t k = fbits(0.01f);
  plant_records(7, {{0, 99, k, k, 1}, {200, 300, fbits(0.01f), fbits(0.02f), 1}});
  plant_records(8, {{0, 10, fbits(0.5f), fbits(0.5f), 1}});
  auto visible = [&](int32_t x, int32_t y, int32_t depth) {
    const SpanRegs r = run(Software::kPointVisibleCore, {.eax = static_cast<uint32_t>(x), .ebx = static_cast<uint32_t>(y),
                                                        .ecx = static_cast<uint32_t>(depth), .esi = 0x1234, .ebp = 0x5678});
    EXPECT_EQ(r.edi, r.eax);
    EXPECT_EQ(r.esi, 0x1234u);
    EXPECT_EQ(r.ebp, 0x5678u);
    return r.eax;
  };
  struct Case {
    int32_t x, y, depth;
    uint32_t seen;
  } cases[] = {
      {-1, 7, 100, 1},     {kWidth, 7, 100, 1}, {5, -1, 100, 1},     {5, kHeight, 100, 1},  // off the view
      {5, 8, 10, 1},       {5, 8, 11, 0},                                                   // near distance
      {50, 7, 100, 0},     {50, 7, 99, 1},      {50, 7, 101, 0},                            // flat record
      {240, 7, 64, 1},     {260, 7, 64, 0},                                                 // sloping record
      {150, 7, 1000, 1},   {400, 7, 1000, 1},   {20, 8, 1000, 1},                           // uncovered columns
      {kWidth - 1, 9, 100, 0}, {5, kHeight - 1, 100, 0},                                    // the last column and line
  };
  plant_records(9, {{kWidth - 10, kWidth - 1, k, k, 1}});
  plant_records(kHeight - 1, {{0, 10, k, k, 1}});
  for (const Case& c : cases) EXPECT_EQ(visible(c.x, c.y, c.depth), c.seen) << c.x << "," << c.y << " at " << c.depth;
  // the scratch word keeps the last value the query worked with: the point's
  // key on a flat record, the record's key at the column on a sloping one
  EXPECT_EQ(visible(50, 7, 100), 0u);
  EXPECT_EQ(ctx.read32(Software::kPointScratch), fbits(0.01f));
  EXPECT_EQ(visible(240, 7, 64), 1u);
  EXPECT_EQ(ctx.read32(Software::kPointScratch), key(0.01f, 0.02f, 200, 300, 240));
  // a view said to be taller than the lists: the lines past them are seen
  plant32(Software::kLastLine, 2000);
  EXPECT_EQ(visible(5, static_cast<int32_t>(kLines), 100), 1u);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
