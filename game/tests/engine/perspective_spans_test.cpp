// The perspective-corrected textured span routines: affine when both ends lie
// at one depth, the ratio exact at every stretch end otherwise, hidden runs
// crossed by one delta, the colour key, and every registered entry.
#include <cmath>

#include "engine/geometry/clipping.h"
#include "engine/textures/texture_cache.h"
#include "software_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

class PerspectiveSpans : public SoftwareTest {
 protected:
  void SetUp() override {
    SoftwareTest::SetUp();
    for (uint32_t v = 0; v < 256; ++v)
      for (uint32_t u = 0; u < 256; ++u) plant16(kSpanTextureSlot + 512 * v + 2 * u, static_cast<uint16_t>(texel(u, v)));
    fake(TextureCache::kTouchTexture).does([](GuestContext& c) {
      c.ebx = kSpanTextureSlot;
      c.write32(Software::kSpanTexelBase, kSpanTextureSlot);
    });
  }
  static uint32_t texel(uint32_t u, uint32_t v) { return 0x100 * (v & 0xFF) + (u & 0xFF) + 1; }
  // One line of n pixels from xl, u from u0 to u0 + du_total texels, keys zl, zr.
  void one_line(uint32_t y, int32_t xl, int32_t n, int32_t u0, int32_t du_total, float zl = 0.5f, float zr = 0.5f) {
    plant32(Software::kEdgeFirstLine, y);
    plant32(Software::kEdgeEndLine, y + 1);
    plant_span(y, xl, xl + n - 1, zl, zr);
    plant32(row(y) + kRowLeftU, static_cast<uint32_t>(u0 << 16));
    plant32(row(y) + kRowRightU, static_cast<uint32_t>((u0 + du_total) << 16));
    plant32(row(y) + kRowLeftV, 7u << 16);
    plant32(row(y) + kRowRightV, 7u << 16);
  }
};

SOFTWARE_TEST_F(PerspectiveSpans, OneDepthStepsAffinelyOverEveryRun) {
  for (uint32_t head : {Software::kDrawSpansPerspectiveA, Software::kDrawSpansPerspectiveG}) {
    const uint32_t insert = head == Software::kDrawSpansPerspectiveA ? Software::kSpanBufferInsert6 : Software::kSpanBufferTestDepth;
    for (int32_t start : {8, 9}) {
      for (int32_t hidden : {0, 5, 20}) {
        for (int32_t n = 1; n <= 40; ++n) {
          fill_frame(0, 2);
          const int32_t width = hidden + n + 3;
          std::vector<int32_t> runs;
          if (hidden != 0) runs.push_back(hidden);
          runs.push_back(-n);
          answer(insert, runs);
          one_line(1, start, width, 250, width);
          run(head);
          for (int32_t k = -1; k <= width; ++k) {
            const bool drawn = k >= hidden && k < hidden + n;
            ASSERT_EQ(pixel(start + k, 1), drawn ? texel(250 + k, 7) : 0)
                << (head == Software::kDrawSpansPerspectiveA ? "A" : "G") << " start " << start << " hidden " << hidden
                << " n " << n << " k " << k;
          }
        }
      }
    }
  }
}

// Lines of several runs, drawn and hidden in turn, at one depth: each drawn
// pixel shows its own texel, u and v stepping together.
SOFTWARE_TEST_F(PerspectiveSpans, LinesOfSeveralRunsStepOverTheHiddenOnes) {
  // (The last list ends with a hidden run: stepped over, a stretch of 0
  // evaluated, and the line ends.)
  const std::vector<int32_t> lists[] = {{-5, 3, -6}, {4, -5, 3, -6}, {-20, 2, -3, 1, -4}, {-21, 3}};
  for (uint32_t head : {Software::kDrawSpansPerspectiveA, Software::kDrawSpansPerspectiveG}) {
    const uint32_t insert = head == Software::kDrawSpansPerspectiveA ? Software::kSpanBufferInsert6 : Software::kSpanBufferTestDepth;
    for (const auto& runs : lists) {
      std::vector<bool> drawn;
      for (int32_t r : runs) drawn.insert(drawn.end(), static_cast<size_t>(r < 0 ? -r : r), r < 0);
      const int32_t width = static_cast<int32_t>(drawn.size());
      fill_frame(0, 2);
      answer(insert, runs);
      one_line(1, 8, width, 30, width);
      plant32(row(1) + kRowRightV, static_cast<uint32_t>((7 + width) << 16));
      run(head);
      for (int32_t k = -1; k <= width; ++k) {
        const bool shown = k >= 0 && k < width && drawn[static_cast<size_t>(k)];
        ASSERT_EQ(pixel(8 + k, 1), shown ? texel(30 + k, 7 + k) : 0) << runs.size() << " runs, k " << k;
      }
    }
  }
}

SOFTWARE_TEST_F(PerspectiveSpans, RatioIsExactAtStretchEnds) {
  // Left end four times nearer: the texture moves slowly at the left, fast at
  // the right; at every 16th pixel the column is the exact one, rounded.
  answer(Software::kSpanBufferInsert6, {-48});
  fill_frame(0, 2);
  const int32_t n = 48;
  one_line(1, 8, n, 0, 192, 1.0f, 0.25f);
  run(Software::kDrawSpansPerspectiveA);
  const double q = 4.0;
  auto column = [&](int32_t k) { return 192.0 * k / (q * n + k * (1 - q)); };
  for (int32_t k : {0, 16, 32}) {
    const int32_t shown = static_cast<int32_t>(pixel(8 + k, 1) & 0xFF) - 1;
    EXPECT_NEAR(shown, column(k), 1.0) << k;
  }
  for (int32_t k = 1; k < n; ++k) EXPECT_GE(pixel(8 + k, 1) & 0xFF, pixel(8 + k - 1, 1) & 0xFF) << k;
  // The same line drawn, hidden and drawn again: exact at the first pixel
  // after the hidden run too, and at the stretch ends after it.
  answer(Software::kSpanBufferInsert6, {-20, 10, -18});
  fill_frame(0, 2);
  one_line(1, 8, n, 0, 192, 1.0f, 0.25f);
  run(Software::kDrawSpansPerspectiveA);
  for (int32_t k : {0, 16, 30, 46}) {
    const int32_t shown = static_cast<int32_t>(pixel(8 + k, 1) & 0xFF) - 1;
    EXPECT_NEAR(shown, column(k), 1.0) << "after a hidden run, " << k;
  }
}

SOFTWARE_TEST_F(PerspectiveSpans, ColourKeyAndRecording) {
  plant16(kSpanTextureSlot + 512 * 7 + 2 * 3, 0);
  fill_frame(0x7777, 2);
  answer(Software::kSpanBufferTestDepth, {-6});
  one_line(1, 8, 6, 0, 6);
  run(Software::kDrawSpansPerspectiveG);
  EXPECT_EQ(pixel(8 + 2, 1), texel(2, 7));
  EXPECT_EQ(pixel(8 + 3, 1), 0x7777);
  EXPECT_EQ(pixel(8 + 4, 1), texel(4, 7));
  // A records its spans through the recording insert.
  one_line(2, 8, 6, 0, 6);
  run(Software::kDrawSpansPerspectiveA);
  EXPECT_EQ(records(2).size(), 1u);
  EXPECT_EQ(pixel(8 + 3, 2), 0);  // texel 0 copied as it is
}

SOFTWARE_TEST_F(PerspectiveSpans, RemainderEntryChosen) {
  // Which entry the remainder jump takes: A's last run starting 2 mod 4 draws
  // one pixel first and jumps with one pixel less; G never realigns.
  struct Case {
    uint32_t head, table;
    int32_t start, n;
    uint32_t count;  // the entry jumped to
  } cases[] = {
      {Software::kDrawSpansPerspectiveA, Software::kEntryTableA, 8, 15, 15},
      {Software::kDrawSpansPerspectiveA, Software::kEntryTableA, 9, 15, 14},
      {Software::kDrawSpansPerspectiveA, Software::kEntryTableA, 8, 17, 1},
      {Software::kDrawSpansPerspectiveA, Software::kEntryTableA, 8, 32, 0},
      {Software::kDrawSpansPerspectiveG, Software::kEntryTableG, 9, 15, 15},
      {Software::kDrawSpansPerspectiveG, Software::kEntryTableG, 8, 17, 1},
  };
  Fake& elsewhere = fake(0x0C500000u);
  for (const Case& c : cases) {
    answer(c.head == Software::kDrawSpansPerspectiveA ? Software::kSpanBufferInsert6 : Software::kSpanBufferTestDepth, {-c.n});
    run(Software::kResetSpanLists);
    const uint32_t entry = ctx.read32(c.table + 4 * c.count);
    plant32(c.table + 4 * c.count, 0x0C500000u);
    one_line(1, c.start, c.n, 0, c.n);
    const size_t before = elsewhere.count();
    const uint32_t top = ctx.fpu_top, sp = ctx.esp;
    ctx.push32(0);
    recomp::call_guest_address(ctx, c.head);
    EXPECT_EQ(ctx.esp, sp);
    ASSERT_EQ(elsewhere.count(), before + 1) << c.start << " " << c.n;
    EXPECT_EQ(elsewhere.last().eax, 2 * c.count);
    EXPECT_EQ(elsewhere.last().edi, pixel_at(c.start + c.n - static_cast<int32_t>(c.count), 1));
    plant32(c.table + 4 * c.count, entry);
    EXPECT_EQ(ctx.fpu_top, (top - 6) & 7u) << "the line's six values are the stand-in's to drop";
    ctx.fpu_top = top;  // the stand-in left the line's six values
  }
}

SOFTWARE_TEST_F(PerspectiveSpans, EveryEntryContinuesTheRoutine) {
  for (uint32_t family = 0; family < 2; ++family) {
    const auto& entries = family == 0 ? Software::kEntriesA : Software::kEntriesG;
    const uint32_t cursor = family == 0 ? Software::kRunCursorA : Software::kRunCursorG;
    for (uint32_t c = 0; c <= 16; ++c) {
      fill_frame(0, 2);
      plant32(Software::kSpanTexelBase, kSpanTextureSlot);
      plant_dwords(Software::kRunList, {static_cast<uint32_t>(-40), 0});
      plant32(cursor, Software::kRunList);
      const uint32_t top = ctx.fpu_top;
      for (int i = 0; i < 6; ++i) ctx.fpu_push(1.0);
      ctx.ebp = 0x0000000A, ctx.esi = 7;
      ctx.ebx = (kSpanTextureSlot >> 1) | (7u << 8) | 10u;
      ctx.ecx = 1, ctx.edx = 0;
      const uint32_t at = pixel_at(8, 1);
      plant32(Software::kSpanRunEnd, at + 2 * c);
      const uint32_t sp = ctx.esp;
      ctx.push32(0), ctx.push32(row(1)), ctx.push32(pixel_at(0, 1));
      ctx.edi = at, ctx.eax = 2 * c;
      plant32(Software::kSpanLinesLeft, 1);
      recomp::call_guest_address(ctx, entries[c]);
      ASSERT_EQ(ctx.esp, sp);
      ASSERT_EQ(ctx.fpu_top, top);
      for (int32_t k = -1; k <= static_cast<int32_t>(c); ++k)
        ASSERT_EQ(pixel(8 + k, 1), k >= 0 && k < static_cast<int32_t>(c) ? texel(10 + k, 7) : 0) << family << " " << c << " " << k;
    }
  }
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
