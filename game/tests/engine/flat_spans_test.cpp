// The flat fills and the ramp-shaded spans on a planted frame: the polygon
// frame, the run walk, pixel pairing, the tails entered by the computed jumps,
// and every registered entry entered directly.
#include "software_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kRamp = 0x08600000u;  // a shade ramp: entry i holds 0x100 + i

class FlatSpans : public SoftwareTest {
 protected:
  void SetUp() override {
    SoftwareTest::SetUp();
    for (uint32_t i = 0; i < 64; ++i) plant16(kRamp + 2 * i, static_cast<uint16_t>(0x100 + i));
    plant32(Software::kCurrentShadeRamp, kRamp);
    plant32(Software::kPolygonCounter, 0);
  }
  void lines(int32_t first, int32_t end) {
    plant32(Software::kEdgeFirstLine, static_cast<uint32_t>(first));
    plant32(Software::kEdgeEndLine, static_cast<uint32_t>(end));
  }
  // A polygon of one line y from xl to xr.
  void one_line(uint32_t y, int32_t xl, int32_t xr, int32_t sl = 0, int32_t sr = 0) {
    lines(static_cast<int32_t>(y), static_cast<int32_t>(y) + 1);
    plant_span(y, xl, xr);
    plant32(row(y) + kRowLeftShade, static_cast<uint32_t>(sl));
    plant32(row(y) + kRowRightShade, static_cast<uint32_t>(sr));
  }
  // The insert at `address` answers every line with `runs`.
  uint32_t counter() { return ctx.read32(Software::kPolygonCounter); }
  std::vector<uint16_t> row_pixels(int32_t y, int32_t x0, int32_t x1) {
    std::vector<uint16_t> out;
    for (int32_t x = x0; x <= x1; ++x) out.push_back(pixel(x, y));
    return out;
  }
  // Enters a jumped-to entry with the line's words on the stack; the entry
  // returns to the driver.
  void enter(uint32_t entry, uint32_t y, uint32_t edi, uint32_t edx) {
    const uint32_t sp = ctx.esp;
    ctx.push32(0);
    ctx.push32(row(y));
    ctx.push32(pixel_at(0, static_cast<int32_t>(y)));
    ctx.edi = edi, ctx.edx = edx, ctx.esi = row(y);
    plant32(Software::kSpanLinesLeft, 1);
    recomp::call_guest_address(ctx, entry);
    EXPECT_EQ(ctx.esp, sp);
  }
};

SOFTWARE_TEST_F(FlatSpans, PolygonBoundsAgainstTheView) {
  fill_frame(0, kHeight);
  plant16(Software::kFlatColourWord, 0x1234);
  for (int32_t y = kHeight - 2; y < kHeight; ++y) plant_span(static_cast<uint32_t>(y), 4, 6);
  lines(kHeight - 2, kHeight + 1);  // one line below the view: nothing at all
  run(Software::kFillSpanSolid);
  EXPECT_EQ(pixel(5, kHeight - 1), 0);
  lines(kHeight - 2, kHeight);  // down to the last line
  run(Software::kFillSpanSolid);
  EXPECT_EQ(pixel(5, kHeight - 1), 0x1234);
  EXPECT_EQ(pixel(5, kHeight - 2), 0x1234);
  struct Case {
    int32_t first, end;
  } rejected[] = {{3, 3}, {4, 3}, {-1, 2}, {0x7FFF, -0x7FFF}};
  for (const Case& c : rejected) {
    lines(c.first, c.end);
    run(Software::kFillSpanSolid);
  }
  EXPECT_EQ(counter(), 6u);
}

SOFTWARE_TEST_F(FlatSpans, SolidPatternsAndOnePixelRuns) {
  fill_frame(0);
  plant16(Software::kFlatColourWord, 0xF800);
  plant16(Software::kFlatColourWord + 2, 0);
  plant32(Software::kBitsPerPixel, 15);
  one_line(1, 3, 9);
  run(Software::kFillSpanSolid);
  EXPECT_EQ(row_pixels(1, 2, 10), (std::vector<uint16_t>{0, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0}));
  EXPECT_EQ(ctx.read32(Software::kFlatColourWord), 0x7C007C00u);
  // The x-only fill leaves a one-pixel run alone.
  plant32(Software::kBitsPerPixel, 16);
  plant32(Software::kFlatColourWord, 0x00005555);
  answer(Software::kSpanBufferTestCoverage, {-1, 2, -3, 1, -1});
  one_line(2, 10, 17);
  run(Software::kFillSpanSolidB);
  EXPECT_EQ(row_pixels(2, 10, 17), (std::vector<uint16_t>{0, 0, 0, 0x5555, 0x5555, 0x5555, 0, 0}));
  plant32(Software::kFlatColourWord, 0x00005555);
  answer(Software::kSpanBufferInsert6, {-1, 2, -3, 1, -1});
  one_line(3, 10, 17);
  run(Software::kFillSpanSolid);
  EXPECT_EQ(row_pixels(3, 10, 17), (std::vector<uint16_t>{0x5555, 0, 0, 0x5555, 0x5555, 0x5555, 0, 0x5555}));
  // A line whose runs start hidden begins drawing after them.
  plant32(Software::kFlatColourWord, 0x00005555);
  answer(Software::kSpanBufferInsert6, {2, -3});
  one_line(4, 10, 17);
  run(Software::kFillSpanSolid);
  EXPECT_EQ(row_pixels(4, 10, 17), (std::vector<uint16_t>{0, 0, 0x5555, 0x5555, 0x5555, 0, 0, 0}));
}

// Half of each channel of one pixel plus half of the other's, each channel
// apart: 5-6-5, or 5-5-5 with the top bit dropped.
uint16_t half_blend(uint16_t a, uint16_t b, bool rgb565) {
  const int green_bits = rgb565 ? 6 : 5, red_shift = 5 + green_bits;
  const auto channel = [](uint16_t p, int shift, int bits) { return (p >> shift) & ((1 << bits) - 1); };
  const int red = channel(a, red_shift, 5) / 2 + channel(b, red_shift, 5) / 2;
  const int green = channel(a, 5, green_bits) / 2 + channel(b, 5, green_bits) / 2;
  const int blue = channel(a, 0, 5) / 2 + channel(b, 0, 5) / 2;
  return static_cast<uint16_t>(red << red_shift | green << 5 | blue);
}

SOFTWARE_TEST_F(FlatSpans, HalfFillsBlendEachChannelApart) {
  struct Case {
    uint32_t routine, bits;
    uint16_t colour, under;
  } cases[] = {
      // Colours and pixels whose channels mix set and clear bits, with each
      // channel's lowest bit (dropped by the halving) set in one and not the
      // other, so that a mask or shift off by a bit shows.
      {Software::kFillSpanHalf565, 16, 0xA5E3, 0x5A1C},
      {Software::kFillSpanHalf565, 16, 0x3826, 0xC7B9},
      {Software::kFillSpanHalf565, 16, 0xFFFF, 0xFFFF},  // no carry from one channel into the next
      {Software::kFillSpanHalf555, 15, 0x52E3, 0x2D1C},  // the colour taken as 5-5-5, unconverted
      {Software::kFillSpanHalf555, 15, 0xD5AB, 0x7A55},  // the colour's top bit left out
      {Software::kFillSpanHalf555, 15, 0x7FFF, 0x7FFF},
  };
  for (const Case& c : cases) {
    const uint16_t result = half_blend(c.colour, c.under, c.bits == 16);
    // Runs of every length 1..19 from both alignments.
    for (int32_t start : {4, 5}) {
      for (int32_t n = 1; n < 20; ++n) {
        fill_frame(c.under, 2);
        plant32(Software::kFlatColourWord, c.colour);
        plant32(Software::kBitsPerPixel, c.bits);
        run(Software::kResetSpanLists);
        one_line(1, start, start + n - 1);
        run(c.routine);
        for (int32_t x = start - 1; x <= start + n; ++x)
          ASSERT_EQ(pixel(x, 1), x >= start && x < start + n ? result : c.under)
              << std::hex << c.colour << " over " << c.under << std::dec << ": " << n << " from " << start << " at " << x;
      }
    }
  }
}

SOFTWARE_TEST_F(FlatSpans, HalfFillTailIsTheTablesEntry) {
  // A run of 8k + r pixels on an aligned address: k passes, then entry r.
  Fake& tail = fake(0x0C000000u);
  for (uint32_t r : {0u, 3u, 7u}) {
    fill_frame(0, 2);
    plant32(Software::kHalfTails565 + 4 * r, 0x0C000000u);
    plant32(Software::kFlatColourWord, 0xFFFF);
    one_line(1, 8, 8 + 16 + static_cast<int32_t>(r) - 1);
    run(Software::kResetSpanLists);
    const size_t before = tail.count();
    run(Software::kFillSpanHalf565);
    ASSERT_EQ(tail.count(), before + 1);
    EXPECT_EQ(tail.last().edi, pixel_at(8 + 16, 1)) << r;
    EXPECT_EQ(pixel(8 + 15, 1), 0x7BEF);
    EXPECT_EQ(pixel(8 + 16, 1), 0);  // left to the entry
    plant32(Software::kHalfTails565 + 4 * r, Software::kHalfTailEntries565[r]);
  }
}

SOFTWARE_TEST_F(FlatSpans, HalfFillTailEntries) {
  // Each tail entered with r pixels left, the run list going on after it.
  for (const auto& entries : {Software::kHalfTailEntries565, Software::kHalfTailEntries555}) {
    for (uint32_t r = 0; r < 8; ++r) {
      fill_frame(0x7FFF, 2);
      plant32(Software::kFlatColourWord, entries == Software::kHalfTailEntries565 ? 0x3DEF3DEFu : 0x1DEF1DEFu);
      plant_dwords(Software::kRunList, {static_cast<uint32_t>(-1), 3, static_cast<uint32_t>(-2), 0});
      // traced, each entry counts under its own address, not the other format's
      const auto& other = entries == Software::kHalfTailEntries565 ? Software::kHalfTailEntries555 : Software::kHalfTailEntries565;
      ctx.trace_entries = true;
      ctx.hit_counts.clear();
      enter(entries[r], 1, pixel_at(10, 1), Software::kRunList);
      ctx.trace_entries = false;
      EXPECT_GT(ctx.hit_counts[entries[r]], 0u) << r;
      EXPECT_EQ(ctx.hit_counts[other[r]], 0u) << r;
      const uint16_t blended = entries == Software::kHalfTailEntries565 ? ((0x7FFF >> 1) & 0x7BEF) + 0x3DEF
                                                                        : ((0x7FFF >> 1) & 0x3DEF) + 0x1DEF;
      for (int32_t x = 9; x < 10 + static_cast<int32_t>(r) + 6; ++x) {
        const bool drawn = (x >= 10 && x < 10 + static_cast<int32_t>(r)) ||
                           (x >= 10 + static_cast<int32_t>(r) + 3 && x < 10 + static_cast<int32_t>(r) + 5);
        ASSERT_EQ(pixel(x, 1), drawn ? blended : 0x7FFF) << r << " at " << x;
      }
    }
  }
}

SOFTWARE_TEST_F(FlatSpans, RampShades) {
  fill_frame(0);
  // A falling shade over three pixels: entries 3, 2, 1.
  one_line(1, 4, 6, 0x30000, 0x10000);
  run(Software::kDrawSpansE);
  EXPECT_EQ(row_pixels(1, 3, 7), (std::vector<uint16_t>{0, 0x103, 0x102, 0x101, 0}));
  // A one-pixel span: the left shade.
  one_line(2, 9, 9, 0x50000, 0x90000);
  run(Software::kDrawSpansE);
  EXPECT_EQ(row_pixels(2, 8, 10), (std::vector<uint16_t>{0, 0x105, 0}));
  // Hidden pixels are stepped over.
  answer(Software::kSpanBufferInsert6, {3, -5});
  one_line(3, 4, 11, 0, 0x80000);
  run(Software::kDrawSpansE);
  EXPECT_EQ(row_pixels(3, 4, 11), (std::vector<uint16_t>{0, 0, 0, 0x103, 0x104, 0x105, 0x106, 0x107}));
  // A run of whole blocks, no remainder, goes on to the runs after it; the
  // run's end is left in SpanRunEnd.
  answer(Software::kSpanBufferInsert6, {-8, 2, -3});
  one_line(4, 4, 16, 0, 13 << 16);
  run(Software::kDrawSpansE);
  EXPECT_EQ(row_pixels(4, 4, 16), (std::vector<uint16_t>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0, 0,
                                                          0x10A, 0x10B, 0x10C}));
  EXPECT_EQ(ctx.read32(Software::kSpanRunEnd), pixel_at(17, 4));
  // A step of one and a half entries a pixel, drawn and after a hidden run
  // of a whole block: the fraction carries.
  for (int32_t hidden : {0, 8}) {
    fill_frame(0, 2);
    if (hidden != 0) {
      answer(Software::kSpanBufferInsert6, {hidden, -10});
    } else {
      answer(Software::kSpanBufferInsert6, {-10});
    }
    const int32_t width = hidden + 10;
    one_line(5, 4, 4 + width - 1, 0, width * 0x18000);
    run(Software::kDrawSpansE);
    for (int32_t k = hidden; k < width; ++k) EXPECT_EQ(pixel(4 + k, 5), 0x100 + 3 * k / 2) << hidden << " " << k;
  }
}

SOFTWARE_TEST_F(FlatSpans, RampRunsOfEveryLength) {
  // One pixel of shade a step, so pixel k of the span shows entry k; runs of
  // 1..20 pixels after hidden runs of 0..14, from both alignments.
  for (int32_t start : {4, 5}) {
    for (int32_t hidden = 0; hidden < 15; hidden += 7) {
      for (int32_t n = 1; n <= 20; ++n) {
        fill_frame(0, 2);
        const int32_t width = hidden + n + 1;
        if (hidden != 0) {
          answer(Software::kSpanBufferInsert6, {hidden, -n});
        } else {
          answer(Software::kSpanBufferInsert6, {-n});
        }
        one_line(1, start, start + width - 1, 0, width << 16);
        run(Software::kDrawSpansE);
        for (int32_t k = -1; k <= width; ++k) {
          const bool drawn = k >= hidden && k < hidden + n;
          ASSERT_EQ(pixel(start + k, 1), drawn ? 0x100 + k : 0) << start << " " << hidden << " " << n << " " << k;
        }
      }
    }
  }
}

SOFTWARE_TEST_F(FlatSpans, RampEntries) {
  auto ramp_state = [&](uint32_t shade) {
    ctx.ebx = (kRamp >> 1) + shade;
    ctx.esi = 0, ctx.ebp = 1, ctx.ecx = 0;
  };
  for (uint32_t n = 0; n < 8; ++n) {
    // A draw entry with n pixels left, then a hidden run of 2 and a visible one of 3.
    fill_frame(0, 2);
    plant_dwords(Software::kRunList, {static_cast<uint32_t>(-9), 2, static_cast<uint32_t>(-3), 0});
    ramp_state(4);
    plant32(Software::kSpanRunEnd, pixel_at(8 + static_cast<int32_t>(n), 1));
    const uint32_t sp = ctx.esp;
    ctx.push32(0), ctx.push32(row(1)), ctx.push32(pixel_at(0, 1));
    ctx.edi = pixel_at(8, 1), ctx.edx = Software::kRunList;
    plant32(Software::kSpanLinesLeft, 1);
    recomp::call_guest_address(ctx, Software::kRampDrawEntries[n]);
    EXPECT_EQ(ctx.esp, sp);
    for (int32_t k = 0; k < static_cast<int32_t>(n) + 5; ++k) {
      const bool drawn = k < static_cast<int32_t>(n) || k >= static_cast<int32_t>(n) + 2;
      ASSERT_EQ(pixel(8 + k, 1), drawn ? 0x104 + k : 0) << n << " " << k;
    }
    // A skip entry with n steps left, then the visible run of 3.
    fill_frame(0, 2);
    plant_dwords(Software::kRunList, {9, static_cast<uint32_t>(-3), 0});
    ramp_state(4);
    plant32(Software::kSpanRunEnd, pixel_at(8 + static_cast<int32_t>(n), 1));
    ctx.push32(0), ctx.push32(row(1)), ctx.push32(pixel_at(0, 1));
    ctx.edi = pixel_at(8, 1), ctx.edx = Software::kRunList;
    plant32(Software::kSpanLinesLeft, 1);
    recomp::call_guest_address(ctx, Software::kRampSkipEntries[n]);
    EXPECT_EQ(ctx.esp, sp);
    EXPECT_EQ(row_pixels(1, 7 + static_cast<int32_t>(n), 11 + static_cast<int32_t>(n)),
              (std::vector<uint16_t>{0, static_cast<uint16_t>(0x104 + n), static_cast<uint16_t>(0x105 + n),
                                     static_cast<uint16_t>(0x106 + n), 0}));
  }
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
