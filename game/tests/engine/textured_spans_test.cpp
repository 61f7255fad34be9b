// The affinely stepped textured span routines on a planted frame and a texture
// slot on its 128 KiB boundary: runs of every length from both alignments and
// after hidden runs, wrap at 256, colour key, the blends, the lazy texture
// touch, and every registered entry entered directly.
#include <tuple>

#include "engine/geometry/clipping.h"
#include "engine/software/span_keys.h"
#include "engine/textures/texture_cache.h"
#include "software_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

struct FamilyCase {
  const char* name;
  uint32_t head;
  uint32_t insert;  // the test the family calls (0: none)
  uint32_t draw_table, skip_table;
  const game::engine::Entries* draw, *skip;  // the software back end's tables
  uint32_t entries;
  uint32_t cursor;  // memory word of the run cursor (0: EDX)
};

const FamilyCase kFamilies[] = {
    {"B", Software::kDrawSpansTexturedB, Software::kSpanBufferInsert6, Software::kDrawRemainderB, Software::kSkipRemainderB,
     &Software::kDrawEntriesB, &Software::kSkipEntriesB, 16, 0},
    {"C", Software::kDrawSpansTexturedC, Software::kSpanBufferTestCoverage, Software::kDrawRemainderC,
     Software::kSkipRemainderC, &Software::kDrawEntriesC, &Software::kSkipEntriesC, 16, 0},
    {"D", Software::kDrawSpansTexturedD, 0, Software::kEntryTableD, 0, &Software::kDrawEntriesD, nullptr, 16, 0},
    {"F", Software::kDrawSpansTexturedF, Software::kSpanBufferTestDepth, Software::kDrawRemainderF,
     Software::kSkipRemainderF, &Software::kDrawEntriesF, &Software::kSkipEntriesF, 8, 0},
    {"H", Software::kDrawSpansBlendH, Software::kSpanBufferTestDepth, Software::kDrawRemainderH, Software::kSkipRemainderH,
     &Software::kDrawEntriesH, &Software::kSkipEntriesH, 8, Software::kRunCursorH},
    {"I", Software::kDrawSpansBlendI, Software::kSpanBufferTestDepth, Software::kDrawRemainderI, Software::kSkipRemainderI,
     &Software::kDrawEntriesI, &Software::kSkipEntriesI, 8, Software::kRunCursorI},
    {"J", Software::kDrawSpansBlendJ, Software::kSpanBufferTestDepth, Software::kDrawRemainderJ, Software::kSkipRemainderJ,
     &Software::kDrawEntriesJ, &Software::kSkipEntriesJ, 8, Software::kRunCursorJ},
    {"K", Software::kDrawSpansBlendK, Software::kSpanBufferTestDepth, Software::kDrawRemainderK, Software::kSkipRemainderK,
     &Software::kDrawEntriesK, &Software::kSkipEntriesK, 8, Software::kRunCursorK},
};
const FamilyCase& family(const char* name) {
  for (const FamilyCase& f : kFamilies)
    if (std::string_view(f.name) == name) return f;
  throw std::runtime_error("no such family");
}

class TexturedSpans : public SoftwareTest {
 protected:
  void SetUp() override {
    SoftwareTest::SetUp();
    // Texel (u, v) = 0x100 v + u + 1 (never 0), as 5-5-5 and 5-6-5 alike.
    for (uint32_t v = 0; v < 256; ++v)
      for (uint32_t u = 0; u < 256; ++u) plant16(kSpanTextureSlot + 512 * v + 2 * u, static_cast<uint16_t>(texel(u, v)));
    touch = &fake(TextureCache::kTouchTexture).does([this](GuestContext& c) {
      c.ebx = touch_answer;
      c.write32(Software::kSpanTexelBase, touch_answer);
    });
    plant_dwords(Software::kBlendParameters, {0x0002, 0x0001, 0x0800, 0x1000, 0x0020, 0x0040});
    plant_dwords(Software::kBlendParameters + 0x18, {0x001F, 0x07E0, 0xF800, 0x001F0000, 0x07E00000, 0xF8000000});
    plant_dwords(Software::kBlendParameters + 0x30, {0x0400, 0x0800, 0x0020, 0x0040, 0x0001, 0x0002});
    plant_dwords(Software::kBlendParameters + 0x48, {0x0400, 0x0020, 0x0001});
    plant_dwords(Software::kBlendParameters + 0x54, {0x001F, 0x03E0, 0x7C00, 0x001F0000, 0x03E00000, 0x7C000000});
  }
  static uint32_t texel(uint32_t u, uint32_t v) { return 0x100 * (v & 0xFF) + (u & 0xFF) + 1; }

  // The subtractive blends (I and K) take a texel away from the frame, so
  // their runs are drawn over a frame that is not 0: each channel, from blue
  // up, loses the texel's and one more (blue) or the borrow from below
  // (green, red), down to 0, and K clears the spare bit 15. The others draw
  // their texel over 0.
  static bool subtractive(const FamilyCase& f) {
    return f.head == Software::kDrawSpansBlendI || f.head == Software::kDrawSpansBlendK;
  }
  static uint16_t frame_under(const FamilyCase& f) {
    if (f.head == Software::kDrawSpansBlendI) return 0xFFFF;
    return f.head == Software::kDrawSpansBlendK ? 0xFBDE : 0;
  }
  static uint16_t drawn_over(const FamilyCase& f, uint32_t t) {
    if (!subtractive(f)) return static_cast<uint16_t>(t);
    const bool k = f.head == Software::kDrawSpansBlendK;
    const uint32_t p = frame_under(f);
    const uint32_t widths[3] = {5, k ? 5u : 6u, 5};
    uint32_t out = 0, shift = 0, borrow = 1;
    for (uint32_t w : widths) {
      const uint32_t mask = (1u << w) - 1;
      const int32_t d = static_cast<int32_t>((p >> shift) & mask) - static_cast<int32_t>((t >> shift) & mask) -
                        static_cast<int32_t>(borrow);
      borrow = d < 0 ? 1 : 0;
      if (d > 0) out |= static_cast<uint32_t>(d) << shift;
      shift += w;
    }
    return static_cast<uint16_t>(out);
  }
  // The blend tables the family reads: 5-5-5 for J and K.
  void build_blend_tables(const FamilyCase& f) {
    const bool fifteen = f.head == Software::kDrawSpansBlendJ || f.head == Software::kDrawSpansBlendK;
    run(fifteen ? Software::kBuildBlendTables555 : Software::kBuildBlendTables565);
  }

  // One line y from xl to xr, u from u0 one texel a pixel, v fixed.
  // D divides by the pixel count, the others by the width: `whole` gives u
  // the step D needs for one texel a pixel.
  // With `diagonal` v steps as u does.
  void one_line(uint32_t y, int32_t xl, int32_t xr, int32_t u0 = 0, int32_t v0 = 5, bool whole = false,
                bool diagonal = false) {
    plant32(Software::kEdgeFirstLine, y);
    plant32(Software::kEdgeEndLine, y + 1);
    plant_span(y, xl, xr);
    const int32_t across = xr - xl + (whole ? 1 : 0);
    plant32(row(y) + kRowLeftU, static_cast<uint32_t>(u0 << 16));
    plant32(row(y) + kRowRightU, static_cast<uint32_t>((u0 + across) << 16));
    plant32(row(y) + kRowLeftV, static_cast<uint32_t>(v0 << 16));
    plant32(row(y) + kRowRightV, static_cast<uint32_t>((v0 + (diagonal ? across : 0)) << 16));
  }
  Fake* touch = nullptr;
  uint32_t touch_answer = kSpanTextureSlot;
};

SOFTWARE_TEST_F(TexturedSpans, RunsOfEveryLength) {
  for (const char* name : {"B", "C", "D", "F", "H", "I", "K"}) {
    const FamilyCase& f = family(name);
    build_blend_tables(f);
    for (int32_t start : {8, 9}) {
      for (int32_t hidden : {0, 3, 16, 17}) {
        for (int32_t n = 1; n <= 40; ++n) {
          if (f.insert == 0 && hidden != 0) continue;
          fill_frame(frame_under(f), 2);
          const int32_t width = hidden + n + 2;
          std::vector<int32_t> runs;
          if (hidden != 0) runs.push_back(hidden);
          runs.push_back(-n);
          if (f.insert != 0) answer(f.insert, runs);
          one_line(1, start, start + (f.insert == 0 ? n : width) - 1, 250, 5, f.insert == 0);
          run(f.head);
          const bool passed = std::string_view(name) == "C" && n == 1;  // a one-pixel run is passed over
          for (int32_t k = -1; k <= width; ++k) {
            const bool drawn = k >= hidden && k < hidden + n && !passed;
            ASSERT_EQ(pixel(start + k, 1), drawn ? drawn_over(f, texel(250 + k, 5)) : frame_under(f))
                << name << " start " << start << " hidden " << hidden << " n " << n << " k " << k;
          }
        }
      }
    }
  }
}

// C passes over a visible run of one pixel and goes on with the runs after it.
SOFTWARE_TEST_F(TexturedSpans, AOnePixelRunPassedOverLeavesTheRestOfTheLine) {
  const FamilyCase& f = family("C");
  fill_frame(0, 2);
  answer(f.insert, {-1, 2, -5});
  one_line(1, 8, 15, 250, 5);
  run(f.head);
  for (int32_t k = -1; k <= 8; ++k) EXPECT_EQ(pixel(8 + k, 1), k >= 3 && k < 8 ? texel(250 + k, 5) : 0) << k;
  // A one-pixel span takes its steps from the table's entry 0, which nothing
  // fills: whatever it holds, the span's only pixel is passed over.
  plant_f32(Software::kReciprocalTable, std::numeric_limits<float>::quiet_NaN());
  fill_frame(0, 2);
  answer(f.insert, {-1});
  one_line(1, 8, 8, 250, 5);
  run(f.head);
  for (int32_t k = -1; k <= 1; ++k) EXPECT_EQ(pixel(8 + k, 1), 0) << k;
}

// The step tables read past their end give their last entry, not what lies
// after them.
SOFTWARE_TEST_F(TexturedSpans, StepTablesPastTheirEndGiveTheirLastEntry) {
  plant_f32(Software::kReciprocalTable + 4 * kTableEntries, 7.0f);
  plant_f32(Software::kReciprocalTable, 7.0f);  // just past the number table
  for (uint32_t i : {kTableEntries - 1, kTableEntries, 5000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(reciprocal_entry(ctx, i), static_cast<double>(static_cast<float>(1.0 / 1023))) << i;
    EXPECT_EQ(number_entry(ctx, i), 1023.0) << i;
  }
}

// A drawn run of whole blocks, no remainder, goes on to the runs after it.
SOFTWARE_TEST_F(TexturedSpans, ARunOfWholeBlocksLeavesTheRestOfTheLine) {
  for (const char* name : {"B", "F"}) {
    const FamilyCase& f = family(name);
    const int32_t block = static_cast<int32_t>(f.entries);  // 16 or 8 pixels
    fill_frame(0, 2);
    answer(f.insert, {-block, 2, -3});
    one_line(1, 8, 8 + block + 5 - 1, 200, 5);
    run(f.head);
    for (int32_t k = 0; k < block + 5; ++k) {
      const bool drawn = k < block || k >= block + 2;
      EXPECT_EQ(pixel(8 + k, 1), drawn ? texel(200 + k, 5) : 0) << name << " " << k;
    }
  }
}

// u and v stepping together, one texel each a pixel: the families that
// carry the v step's whole part in CH of the u step, and one that keeps
// both steps in memory.
SOFTWARE_TEST_F(TexturedSpans, UAndVStepTogether) {
  run(Software::kBuildBlendTables565);
  for (const char* name : {"B", "C", "D", "F", "H"}) {
    const FamilyCase& f = family(name);
    for (int32_t start : {8, 9}) {
      constexpr int32_t n = 20;
      fill_frame(0, 2);
      if (f.insert != 0) answer(f.insert, {-n});
      one_line(1, start, start + n - 1, 30, 40, f.insert == 0, true);
      run(f.head);
      for (int32_t k = 0; k < n; ++k)
        ASSERT_EQ(pixel(start + k, 1), texel(30 + k, 40 + k)) << name << " start " << start << " k " << k;
      // The u walk's whole part sits below its fraction in one register, so
      // its overflow past 16 bits carries into the fraction: from u 0xFFF0
      // and a fraction of 0xFFFF, the packed step (v's byte above u's) wraps
      // at once and u gains a texel at the first step; a step of u alone
      // wraps after 16 pixels.
      fill_frame(0, 2);
      if (f.insert != 0) answer(f.insert, {-n});
      one_line(1, start, start + n - 1, 30, 40, f.insert == 0, true);
      const uint32_t across = static_cast<uint32_t>(n - (f.insert == 0 ? 0 : 1)) << 16;
      plant32(row(1) + kRowLeftU, 0xFFF0FFFFu);
      plant32(row(1) + kRowRightU, 0xFFF0FFFFu + across);
      run(f.head);
      const int32_t jump = std::string_view(name) == "H" ? 16 : 1;
      for (int32_t k = 0; k < n; ++k)
        ASSERT_EQ(pixel(start + k, 1), texel(0xF0 + k + (k >= jump ? 1 : 0), 40 + k))
            << name << " start " << start << " k " << k << " (the carry)";
    }
  }
}

SOFTWARE_TEST_F(TexturedSpans, RejectionAndTheTextureTouch) {
  for (const FamilyCase& f : kFamilies) {
    touch_answer = kSpanTextureSlot;
    const size_t touched = touch->count();
    plant32(Software::kPolygonCounter, 0);
    plant32(Software::kEdgeFirstLine, 3);
    plant32(Software::kEdgeEndLine, kHeight + 1);
    run(f.head);
    plant32(Software::kEdgeEndLine, 3);
    run(f.head);
    EXPECT_EQ(ctx.read32(Software::kPolygonCounter), 2u) << f.name;
    EXPECT_EQ(touch->count(), touched) << f.name;
    if (f.insert != 0) {
      // Nothing visible: no touch.
      answer(f.insert, {});
      one_line(2, 10, 20);
      run(f.head);
      EXPECT_EQ(touch->count(), touched) << f.name;
      EXPECT_EQ(ctx.read32(Software::kSpanTexelBase), 0u);
      answer(f.insert, {-4});
    }
    // A touch that fails skips its line and is tried again on the next.
    plant32(Software::kEdgeFirstLine, 2);
    plant32(Software::kEdgeEndLine, 4);
    for (uint32_t y : {2u, 3u}) {
      plant_span(y, 10, 13);
      plant32(row(y) + kRowLeftU, 0), plant32(row(y) + kRowRightU, 3 << 16);
      plant32(row(y) + kRowLeftV, 0), plant32(row(y) + kRowRightV, 0);
    }
    const bool subtracts = std::string_view(f.name) == "I" || std::string_view(f.name) == "K";
    const uint16_t under = subtracts ? 0xFFFF : 0;
    fill_frame(under, 4);
    int calls = 0;
    touch->does([&](GuestContext& c) {
      c.ebx = ++calls == 1 ? 0 : kSpanTextureSlot;
      c.write32(Software::kSpanTexelBase, c.ebx);
    });
    run(f.head);
    EXPECT_EQ(calls, 2) << f.name;
    EXPECT_EQ(pixel(10, 2), under) << f.name;
    EXPECT_NE(pixel(10, 3), under) << f.name;
    touch->does([this](GuestContext& c) {
      c.ebx = touch_answer;
      c.write32(Software::kSpanTexelBase, touch_answer);
    });
  }
}

SOFTWARE_TEST_F(TexturedSpans, WrapAndSlotBoundary) {
  // v and u past 255 wrap inside the slot; a base off the boundary reads from it.
  answer(Software::kSpanBufferInsert6, {-6});
  touch_answer = kSpanTextureSlot + 0x1234;
  fill_frame(0, 2);
  one_line(1, 8, 13, 253, 255);
  plant32(row(1) + kRowRightV, static_cast<uint32_t>(260 << 16));
  run(Software::kDrawSpansTexturedB);
  // v steps 5/5 = 1 a pixel: rows 255, 0, 1, ...
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(pixel(8 + k, 1), texel(253 + k, 255 + k)) << k;
}

// Steps below zero walk the texture backwards, through 0 to 255, in u and v
// alike: the step's whole part is the byte 0xFF added with the fraction's
// carry.
SOFTWARE_TEST_F(TexturedSpans, NegativeStepsWalkBackwardsThroughTheWrap) {
  for (const char* name : {"B", "D"}) {
    const FamilyCase& f = family(name);
    constexpr int32_t n = 20, u0 = 5, v0 = 3;
    fill_frame(0, 2);
    if (f.insert != 0) answer(f.insert, {-n});
    one_line(1, 8, 8 + n - 1, u0, v0, f.insert == 0);
    const int32_t across = n - (f.insert == 0 ? 0 : 1);
    plant32(row(1) + kRowRightU, static_cast<uint32_t>((u0 - across) * 65536));
    plant32(row(1) + kRowRightV, static_cast<uint32_t>((v0 - across) * 65536));
    run(f.head);
    for (int32_t k = 0; k < n; ++k)
      ASSERT_EQ(pixel(8 + k, 1), texel(static_cast<uint32_t>(u0 - k), static_cast<uint32_t>(v0 - k)))
          << name << " k " << k;
  }
}

SOFTWARE_TEST_F(TexturedSpans, ColourKey) {
  plant16(kSpanTextureSlot + 512 * 5 + 2 * 3, 0);  // texel (3, 5) transparent
  answer(Software::kSpanBufferTestDepth, {-6});
  fill_frame(0x7777, 2);
  one_line(1, 8, 13, 0, 5);
  run(Software::kDrawSpansTexturedF);
  EXPECT_EQ(pixel(8 + 2, 1), texel(2, 5));
  EXPECT_EQ(pixel(8 + 3, 1), 0x7777);
  EXPECT_EQ(pixel(8 + 4, 1), texel(4, 5));
}

SOFTWARE_TEST_F(TexturedSpans, Blends) {
  struct Case {
    const char* family;
    uint16_t under, texel, result;
  };
  // A texel of (1, 0) in column 0 of row 0, under one pixel.
  auto blend_one = [&](const char* name, uint16_t under, uint16_t t, int32_t x) {
    const FamilyCase& f = family(name);
    plant16(kSpanTextureSlot, t);
    answer(f.insert, {-1});
    fill_frame(under, 2);
    one_line(1, x, x, 0, 0);
    run(f.head);
    return pixel(x, 1);
  };
  run(Software::kBuildBlendTables565);
  const Case add565[] = {
      {"H", 0xF800, 0x0800, static_cast<uint16_t>(ctx.read32(Software::kBlendTableH + 8))},  // red overflows alone
      {"H", 0x001F, 0x0001, 0x003F},  // blue carries into green, blue filled
      {"H", 0x1234, 0x0000, 0x1234},  // transparent
      {"I", 0xFFFF, 0x0001, 0xFFFD}, {"I", 0x07E0, 0x0800, 0x07C0}, {"I", 0x0040, 0x0001, 0x0020},
      {"I", 0x0021, 0x0020, 0x0000}, {"I", 0x1234, 0xFFFF, 0x0000}, {"I", 0x0000, 0x1234, 0x0000},
      {"I", 0x4321, 0x0000, 0x4321},
  };
  for (const Case& c : add565)
    for (int32_t x : {8, 9}) EXPECT_EQ(blend_one(c.family, c.under, c.texel, x), c.result) << c.family << " " << c.under;
  run(Software::kBuildBlendTables555);
  const Case add555[] = {
      {"J", 0x7C00, 0x0400, static_cast<uint16_t>(0x8000 | ctx.read32(Software::kBlendTableH + 4 * 0x400))},
      {"K", 0x7FFF, 0x0001, 0x7FFD}, {"K", 0xFFFF, 0x0001, 0x7FFD}, {"K", 0x03E0, 0x0400, 0x03C0},
      {"K", 0x1234, 0x7FFF, 0x0000},
      {"K", 0x8123, 0x0000, 0x8123},  // transparent: the spare bit stays too
  };
  for (const Case& c : add555)
    for (int32_t x : {8, 9}) EXPECT_EQ(blend_one(c.family, c.under, c.texel, x), c.result) << c.family << " " << c.under;
}

SOFTWARE_TEST_F(TexturedSpans, PairBlendCarriesAcrossPixels) {
  run(Software::kBuildBlendTables565);
  // Two pixels drawn as one pair at an aligned address: a red overflow of the
  // second pixel comes back into the first pixel's blue (end-around carry).
  plant16(kSpanTextureSlot, 0x0000);
  plant16(kSpanTextureSlot + 2, 0x0800);
  answer(Software::kSpanBufferTestDepth, {-2});
  fill_frame(0, 2);
  ctx.write16(pixel_at(8, 1), 0x0000);
  ctx.write16(pixel_at(9, 1), 0xF800);
  one_line(1, 8, 9, 0, 0);
  run(Software::kDrawSpansBlendH);
  const uint32_t expected = 0x00000001u | ctx.read32(Software::kBlendTableH + 4 * 1);
  EXPECT_EQ(ctx.read32(pixel_at(8, 1)), expected);
  // J keeps the overflow inside the pixel's spare bit.
  run(Software::kBuildBlendTables555);
  plant16(kSpanTextureSlot + 2, 0x0400);
  ctx.write16(pixel_at(8, 1), 0x0000);
  ctx.write16(pixel_at(9, 1), 0x7C00);
  run(Software::kDrawSpansBlendJ);
  EXPECT_EQ(pixel(8, 1), static_cast<uint16_t>(ctx.read32(Software::kBlendTableH + 4 * 0x800)));
  EXPECT_EQ(pixel(9, 1), static_cast<uint16_t>(0x8000 | (ctx.read32(Software::kBlendTableH + 4 * 0x800) >> 16)));
  // A pair without an overflow: J stores the sum as it is, H ORs in its
  // table's entry 0 all the same (a marked entry shows which read it).
  plant32(Software::kBlendTableH, 0x00400040u);
  plant16(kSpanTextureSlot, 0x0001);
  plant16(kSpanTextureSlot + 2, 0x0001);
  for (const auto& [head, first, second] : {std::tuple{Software::kDrawSpansBlendJ, 0x0002, 0x0003},
                                            std::tuple{Software::kDrawSpansBlendH, 0x0042, 0x0043}}) {
    ctx.write16(pixel_at(8, 1), 0x0001);
    ctx.write16(pixel_at(9, 1), 0x0002);
    run(head);
    EXPECT_EQ(pixel(8, 1), first) << std::hex << head;
    EXPECT_EQ(pixel(9, 1), second) << std::hex << head;
  }
}

SOFTWARE_TEST_F(TexturedSpans, NoTestDrawsOverEverythingAndRecordsNothing) {
  plant_records(1, {{0, 100, fbits(0.9f), fbits(0.9f), 1}});
  const auto before = records(1);
  fill_frame(0, 2);
  one_line(1, 8, 27, 0, 5, true);
  run(Software::kDrawSpansTexturedD);
  EXPECT_EQ(records(1), before);
  for (int32_t k = 0; k < 20; ++k) ASSERT_EQ(pixel(8 + k, 1), texel(k, 5)) << k;
}

SOFTWARE_TEST_F(TexturedSpans, EveryEntryContinuesTheRoutine) {
  // Each entry entered as a jump with the state the head leaves: c pixels of a
  // run left, then a hidden run of 2 and a visible run of 3 (D: the line ends).
  for (const FamilyCase& f : kFamilies) {
    build_blend_tables(f);
    for (bool draw : {true, false}) {
      if (!draw && f.skip == nullptr) continue;
      for (uint32_t c = 0; c < f.entries; ++c) {
        fill_frame(frame_under(f), 2);
        plant32(Software::kSpanTexelBase, kSpanTextureSlot);
        plant_dwords(Software::kRunList, {draw ? static_cast<uint32_t>(-40) : 40u, 2, static_cast<uint32_t>(-3), 0});
        if (f.cursor != 0) plant32(f.cursor, Software::kRunList);
        // u at texel 10, one texel a pixel; v at row 5.
        ctx.ebp = 0x0000000A, ctx.esi = 0x00000005;
        ctx.ebx = (kSpanTextureSlot >> 1) | (5u << 8) | 10u;
        if (f.cursor == 0) {
          ctx.ecx = 0x00000001;
          plant32(Software::kSpanFixedStepV, 0);
        } else {
          plant32(Software::kSpanBlendStepU, 1);
          plant32(Software::kSpanBlendStepV, 0);
          ctx.ecx = 0;
        }
        const uint32_t at = pixel_at(8, 1);
        plant32(Software::kSpanRunEnd, at + 2 * c);
        const uint32_t sp = ctx.esp;
        ctx.push32(0), ctx.push32(row(1)), ctx.push32(pixel_at(0, 1));
        ctx.edi = at, ctx.edx = Software::kRunList, ctx.eax = 2 * c;
        plant32(Software::kSpanLinesLeft, 1);
        recomp::call_guest_address(ctx, draw ? (*f.draw)[c] : (*f.skip)[c]);
        ASSERT_EQ(ctx.esp, sp) << f.name;
        const int32_t n = static_cast<int32_t>(c);
        for (int32_t k = -1; k < n + 6; ++k) {
          bool drawn = draw && k >= 0 && k < n;
          if (f.skip != nullptr) drawn = drawn || (k >= n + 2 && k < n + 5);
          ASSERT_EQ(pixel(8 + k, 1), drawn ? drawn_over(f, texel(10 + k, 5)) : frame_under(f))
              << f.name << (draw ? " draw " : " skip ") << c << " k " << k;
        }
      }
    }
  }
}

// The run cursor in memory ends on the line's closing 0, which the last run
// advance loaded.
SOFTWARE_TEST_F(TexturedSpans, TheRunCursorEndsOnTheClosingEntry) {
  for (const char* name : {"H", "I", "J", "K"}) {
    const FamilyCase& f = family(name);
    build_blend_tables(f);
    fill_frame(frame_under(f), 2);
    answer(f.insert, {-3, 2, -4});
    one_line(1, 8, 16, 0, 5);
    run(f.head);
    EXPECT_EQ(ctx.read32(f.cursor), Software::kRunList + 12) << name;
  }
}

SOFTWARE_TEST_F(TexturedSpans, RemainderEntryChosen) {
  struct Case {
    const char* family;
    int32_t start, n;     // a visible run of n pixels at column `start` (8: a multiple of 4)
    uint32_t count;       // the draw entry the remainder jump takes
  } cases[] = {
      {"B", 9, 1, 0}, {"B", 8, 1, 1}, {"B", 8, 16, 0}, {"B", 9, 17, 0}, {"B", 8, 15, 15},
      {"C", 9, 2, 1}, {"C", 8, 2, 2}, {"C", 8, 16, 0}, {"C", 9, 17, 0},
      {"D", 9, 2, 1}, {"D", 8, 1, 1}, {"D", 8, 16, 0}, {"D", 9, 17, 0},
      {"D", 8, 31, 15},  // D at 2 mod 4 with one pixel makes no jump
      {"F", 8, 8, 0}, {"F", 9, 7, 7},
      {"H", 9, 1, 0}, {"H", 8, 9, 1}, {"I", 8, 15, 7}, {"J", 9, 2, 1}, {"K", 9, 7, 7},
  };
  Fake& elsewhere = fake(0x0C500000u);
  for (const Case& c : cases) {
    const FamilyCase& f = family(c.family);
    if (f.insert != 0) answer(f.insert, {-c.n});
    const uint32_t entry = ctx.read32(f.draw_table + 4 * c.count);
    plant32(f.draw_table + 4 * c.count, 0x0C500000u);
    one_line(1, c.start, c.start + c.n - 1, 0, 5, f.insert == 0);
    const size_t before = elsewhere.count();
    run(f.head);
    ASSERT_EQ(elsewhere.count(), before + 1) << c.family << " " << c.start << " " << c.n;
    EXPECT_EQ(elsewhere.last().eax, 2 * c.count);
    EXPECT_EQ(elsewhere.last().edi, pixel_at(c.start + c.n - static_cast<int32_t>(c.count), 1));
    plant32(f.draw_table + 4 * c.count, entry);
  }
  // Hidden runs: B and C cross 16 pixels a step, F and the blends 8.
  struct Skip {
    const char* family;
    int32_t hidden;
    uint32_t count;  // the skip entry taken
  } skips[] = {{"B", 15, 15}, {"B", 16, 0}, {"C", 33, 1}, {"F", 5, 5}, {"F", 20, 4}, {"H", 20, 4}, {"K", 8, 0}};
  for (const Skip& c : skips) {
    const FamilyCase& f = family(c.family);
    answer(f.insert, {c.hidden, -2});
    const uint32_t entry = ctx.read32(f.skip_table + 4 * c.count);
    plant32(f.skip_table + 4 * c.count, 0x0C500000u);
    one_line(1, 8, 8 + c.hidden + 1);
    const size_t before = elsewhere.count();
    run(f.head);
    ASSERT_EQ(elsewhere.count(), before + 1) << c.family << " " << c.hidden;
    EXPECT_EQ(elsewhere.last().edi, pixel_at(8 + c.hidden - static_cast<int32_t>(c.count), 1));
    plant32(f.skip_table + 4 * c.count, entry);
  }
}

SOFTWARE_TEST_F(TexturedSpans, ATableNamingAnotherAddressHandsOverThePolygon) {
  Fake& elsewhere = fake(0x0C100000u);
  plant32(Software::kDrawRemainderB + 4 * 5, 0x0C100000u);
  answer(Software::kSpanBufferInsert6, {-21});
  one_line(1, 8, 28);
  run(Software::kDrawSpansTexturedB);
  ASSERT_EQ(elsewhere.count(), 1u);
  EXPECT_EQ(elsewhere.last().edi, pixel_at(8 + 16, 1));
  EXPECT_EQ(elsewhere.last().eax, 10u);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
