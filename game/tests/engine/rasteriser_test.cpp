// The rasteriser's start-up: routine slots, number tables, depth-tolerance
// tables and blend tables.
#include <bit>

#include "software_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

class Rasteriser : public SoftwareTest {
 protected:
  void plant_defaults() {
    for (uint32_t k = 0; k < kSlotCount; ++k) plant32(Software::kDefaultSpanRoutineSlots + 4 * k, 0x1600A000u + k);
  }
  // The blend parameters as the routines' keys need them.
  void plant_blend_parameters() {
    // 5-6-5 index words (flags 2, 5, 1, 4, 0, 3 by address) and masks.
    plant_dwords(Software::kBlendParameters, {0x0002, 0x0001, 0x0800, 0x1000, 0x0020, 0x0040});
    plant_dwords(Software::kBlendParameters + 0x18, {0x001F, 0x07E0, 0xF800, 0x001F0000, 0x07E00000, 0xF8000000});
    // 5-5-5 index words (H), (I) and masks.
    plant_dwords(Software::kBlendParameters + 0x30, {0x0400, 0x0800, 0x0020, 0x0040, 0x0001, 0x0002});
    plant_dwords(Software::kBlendParameters + 0x48, {0x0400, 0x0020, 0x0001});
    plant_dwords(Software::kBlendParameters + 0x54, {0x001F, 0x03E0, 0x7C00, 0x001F0000, 0x03E00000, 0x7C000000});
  }
  uint16_t blend_i(uint32_t key) { return ctx.read16(Software::kBlendTableI + 2 * key); }
  uint32_t blend_h(uint32_t key) { return ctx.read32(Software::kBlendTableH + 4 * key); }
  SpanRegs marked() { return {.eax = 0x11, .ebx = 0x22, .ecx = 0x33, .edx = 0x44, .esi = 0x55, .edi = 0x66, .ebp = 0x77}; }
};

SOFTWARE_TEST_F(Rasteriser, InitRasteriserBySlotFormat) {
  plant_defaults();
  plant_blend_parameters();
  for (uint32_t bits : {16u, 15u, 24u}) {
    plant32(Software::kBitsPerPixel, bits);
    guest_fill(ctx, Software::kBlendTableI, 0xEE, 8192);
    const SpanRegs in = marked();
    const SpanRegs out = run(Software::kInitRasteriser, in);
    EXPECT_EQ(out.eax, in.eax);
    EXPECT_EQ(out.ebx, in.ebx);
    EXPECT_EQ(out.ecx, in.ecx);
    EXPECT_EQ(out.edx, in.edx);
    EXPECT_EQ(out.esi, in.esi);
    EXPECT_EQ(out.edi, in.edi);
    EXPECT_EQ(out.ebp, in.ebp);
    for (uint32_t k = 0; k < kSlotCount; ++k) {
      uint32_t expected = 0x1600A000u + k;
      if (bits == 15 && k == 2) expected = Software::kFillSpanHalf555;
      if (bits == 15 && k == 12) expected = Software::kDrawSpansBlendJ;
      if (bits == 15 && k == 13) expected = Software::kDrawSpansBlendK;
      EXPECT_EQ(ctx.read32(Software::kSpanRoutineSlots + 4 * k), expected) << bits << " slot " << k;
    }
    // Only the 5-5-5 build leaves the rest of BlendTableI alone.
    EXPECT_EQ(blend_i(2), bits == 15 ? 0xEEEE : 0x0000);
  }
}

SOFTWARE_TEST_F(Rasteriser, NumberTables) {
  plant_f32(Software::kReciprocalTable, 123.0f);
  recomp::guest_fill(ctx, Software::kNumberTable, 0x5A, 4 * 1024);  // not the values the fixture planted
  run(Software::kBuildReciprocalTables);
  for (uint32_t n = 0; n < 1024; ++n) ASSERT_EQ(ctx.read_f32(Software::kNumberTable + 4 * n), static_cast<float>(n)) << n;
  EXPECT_EQ(ctx.read_f32(Software::kReciprocalTable), 123.0f);
  EXPECT_EQ(ctx.read_f32(Software::kReciprocalTable + 4), 1.0f);
  EXPECT_EQ(ctx.read_f32(Software::kReciprocalTable + 12), static_cast<float>(1.0 / 3));
  EXPECT_EQ(ctx.read_f32(Software::kNumberTable + 4 * 1023), 1023.0f);
  EXPECT_EQ(ctx.read32(Software::kReciprocalCounter), 1024u);
}

SOFTWARE_TEST_F(Rasteriser, ToleranceTables) {
  const SpanRegs in = {.eax = 0, .ebx = 80, .ecx = 80, .esi = 5, .edi = 6, .ebp = 7};
  const SpanRegs out = run(Software::kRebuildToleranceTables, in);
  EXPECT_EQ(out.eax, 0u);
  EXPECT_EQ(out.ebx, 80u);
  EXPECT_EQ(out.ecx, 80u);
  EXPECT_EQ(out.edi, 6u);
  // the build alone keeps them too
  const SpanRegs built = run(Software::kBuildToleranceTables, {.eax = 1, .ebx = 2, .ecx = 3, .esi = 5, .edi = 6});
  EXPECT_EQ(built.eax, 1u);
  EXPECT_EQ(built.ebx, 2u);
  EXPECT_EQ(built.edi, 6u);
  EXPECT_EQ(ctx.read32(Software::kCurrentToleranceTable), Software::kToleranceTable2);
  EXPECT_EQ(Software::kToleranceTable1, Software::kToleranceTable0 + 16388);
  for (uint32_t i = 0; i < kToleranceEntries; ++i) {
    ASSERT_EQ(ctx.read32(Software::kToleranceTable0 + 4 * i), 0u) << i;  // a = 0: all zeros
    ASSERT_EQ(ctx.read32(Software::kToleranceTable1 + 4 * i), ctx.read32(Software::kToleranceTable2 + 4 * i)) << i;
  }
  EXPECT_EQ(ctx.read32(Software::kToleranceTable1), 0u);
  // Entry i moves the key of 1.0 (i = 4064) to 1 / (1 + 320).
  const uint32_t one = 4064u << 18;
  EXPECT_EQ(one, fbits(1.0f));
  EXPECT_EQ(ctx.read32(Software::kToleranceTable1 + 4 * 4064), fbits(static_cast<float>(1.0 / 321.0)) - one);
  // The body alone answers EAX 4097 and EBX its last entry, EDI kept.
  const SpanRegs fill = run(Software::kFillToleranceTable, {.eax = 80, .edi = Software::kToleranceTable0});
  EXPECT_EQ(fill.eax, 4097u);
  EXPECT_EQ(fill.ebx, ctx.read32(Software::kToleranceTable0 + 4 * 4096));
  EXPECT_EQ(fill.edi, Software::kToleranceTable0);
  // the scratch words hold the last entry's pattern and its moved float
  EXPECT_EQ(ctx.read32(Software::kToleranceScratch + 4), 4096u << 18);
  EXPECT_EQ(ctx.read32(Software::kToleranceScratch + 8), fill.ebx + (4096u << 18));
}

SOFTWARE_TEST_F(Rasteriser, BlendTables565) {
  plant_blend_parameters();
  const SpanRegs in = marked();
  const SpanRegs out = run(Software::kBuildBlendTables565, in);
  EXPECT_EQ(out.ebx, in.ebx);
  EXPECT_EQ(out.esi, in.esi);
  struct Case {
    uint32_t key;
    uint16_t mask;
  } cases[] = {{0, 0}, {1, 0x001F}, {0x40, 0x07E0}, {0x800, 0xF800}, {0x841, 0xFFFF}, {2, 0}, {4095, 0xFFFF}};
  for (const Case& c : cases) EXPECT_EQ(blend_i(c.key), c.mask) << c.key;
  // Each carry under the key bit the span routines put it at.
  const struct {
    uint32_t key, value;
  } carries[] = {{0, 0},
                 {0x0020, 0x001F},      // low blue
                 {0x0800, 0x07E0},      // low green
                 {0x0002, 0xF800},      // low red
                 {0x0040, 0x001F0000},  // high blue
                 {0x1000, 0x07E00000},  // high green
                 {0x0001, 0xF8000000},  // high red
                 {0x0822, 0xFFFF},      // every channel of the low pixel
                 {0x1863, 0xFFFFFFFF}}; // of both
  for (const auto& c : carries) EXPECT_EQ(blend_h(c.key), c.value) << std::hex << c.key;
}

SOFTWARE_TEST_F(Rasteriser, BlendTables555) {
  plant_blend_parameters();
  std::vector<uint32_t> masks;
  for (uint32_t k = 0; k < 6; ++k) masks.push_back(ctx.read32(Software::kBlendParameters + 0x54 + 4 * k));
  run(Software::kBuildBlendTables555);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(ctx.read32(Software::kBlendParameters + 0x54 + 4 * k), masks[k]);
  const struct {
    uint32_t key;
    uint16_t mask;
  } channels[] = {{0, 0},                                              // no channel carried
                  {0x001, 0x001F}, {0x020, 0x03E0}, {0x400, 0x7C00},  // blue, green, red
                  {0x021, 0x03FF}, {0x420, 0x7FE0},                   // two of them
                  {0x421, 0x7FFF}};                                   // all three
  for (const auto& c : channels) EXPECT_EQ(blend_i(c.key), c.mask) << std::hex << c.key;
  const struct {
    uint32_t key, value;
  } carries[] = {{0x001, 0x001F},     {0x020, 0x03E0},     {0x400, 0x7C00},      // low blue, green, red
                 {0x002, 0x001F0000}, {0x040, 0x03E00000}, {0x800, 0x7C000000},  // high blue, green, red
                 {0xC63, 0x7FFF7FFF}};                                            // every channel of both
  for (const auto& c : carries) EXPECT_EQ(blend_h(c.key), c.value) << std::hex << c.key;
}

// Index words that name no key the span routines form (a damaged library)
// write nothing past the ends of the two tables.
SOFTWARE_TEST_F(Rasteriser, BlendKeysPastTheTablesAreNotWritten) {
  plant_blend_parameters();
  plant32(Software::kBlendParameters + 0x34, 0x4000);  // 5-5-5 (H) flag 5
  plant32(Software::kBlendParameters + 0x48, 0x1000);  // 5-5-5 (I) flag 2
  const uint32_t after_h = Software::kBlendTableH + 4 * 0x4000, after_i = Software::kBlendTableI + 2 * 0x1000;
  plant32(after_h, 0x5A5A5A5Au);
  plant32(after_i, 0x5A5A5A5Au);
  run(Software::kBuildBlendTables555);
  EXPECT_EQ(ctx.read32(after_h), 0x5A5A5A5Au);
  EXPECT_EQ(ctx.read32(after_i), 0x5A5A5A5Au);
  EXPECT_EQ(blend_h(0x001), 0x001Fu) << "the keys in range are still written";
  EXPECT_EQ(blend_i(0x001), 0x001Fu);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
