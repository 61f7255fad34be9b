// The rasteriser's start-up: the routine slots, the number and reciprocal
// tables, the depth-tolerance tables and the blend tables.
#include <bit>

#include "engine/software/software.h"

namespace game::engine::ENGINE_NS {

namespace {

// Puts every general register back when the routine leaves (pushad / popad).
class KeepRegisters {
 public:
  explicit KeepRegisters(GuestContext& ctx)
      : ctx_(ctx), eax_(ctx.eax), ebx_(ctx.ebx), ecx_(ctx.ecx), edx_(ctx.edx), esi_(ctx.esi), edi_(ctx.edi),
        ebp_(ctx.ebp) {}
  ~KeepRegisters() {
    ctx_.eax = eax_, ctx_.ebx = ebx_, ctx_.ecx = ecx_, ctx_.edx = edx_;
    ctx_.esi = esi_, ctx_.edi = edi_, ctx_.ebp = ebp_;
  }

 private:
  GuestContext& ctx_;
  uint32_t eax_, ebx_, ecx_, edx_, esi_, edi_, ebp_;
};

void call_here(GuestContext& ctx, uint32_t routine) {
  ctx.push32(0);
  call_guest_address(ctx, routine);
}

constexpr uint32_t kSlotHalf = 2, kSlotBlendA = 12, kSlotBlendB = 13;

// The blend builders' parameter words: per carry flag 0..5 an index word and a
// mask word, by offset from the first of them.
constexpr uint32_t kIndex565[6] = {0x10, 0x08, 0x00, 0x14, 0x0C, 0x04};
constexpr uint32_t kMask565[6] = {0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C};
constexpr uint32_t kIndex555[6] = {0x40, 0x38, 0x30, 0x44, 0x3C, 0x34};
constexpr uint32_t kIndexI555[3] = {0x50, 0x4C, 0x48};
constexpr uint32_t kMask555[6] = {0x54, 0x58, 0x5C, 0x60, 0x64, 0x68};

uint32_t parameter(const GuestContext& ctx, uint32_t offset) { return ctx.read32(Software::kBlendParameters + offset); }

// BlendTableH: under the key of each pattern of the six carry flags, the OR
// of the mask words of the flags set in it.
void build_carry_table(GuestContext& ctx, const uint32_t (&index)[6], const uint32_t (&mask)[6]) {
  for (uint32_t n = 0; n < 64; ++n) {
    uint32_t key = 0, value = 0;
    for (uint32_t k = 0; k < 6; ++k)
      if (n & (1u << k)) key |= parameter(ctx, index[k]), value |= parameter(ctx, mask[k]);
    // The index words come with the user's copy of the library: a key past
    // the table's 8192 entries would be written over BlendTableI and the data
    // after it, and no span routine reads such a key, so it is not written.
    if (key < 8192) ctx.write32(Software::kBlendTableH + 4 * key, value);
  }
}

void complement_masks(GuestContext& ctx) {
  for (uint32_t k : {2u, 1u, 0u}) {
    const uint32_t at = Software::kBlendParameters + kMask555[k];
    ctx.write32(at, ~ctx.read32(at));
  }
}

}  // namespace

ENGINE_BODY(InitRasteriser)(GuestContext& ctx) {
  KeepRegisters keep(ctx);
  call_here(ctx, Software::kInitSpanLists);
  call_here(ctx, Software::kBuildReciprocalTables);
  for (uint32_t k = 0; k < kSlotCount; ++k)
    ctx.write32(Software::kSpanRoutineSlots + 4 * k, ctx.read32(Software::kDefaultSpanRoutineSlots + 4 * k));
  const bool rgb555 = ctx.read32(Software::kBitsPerPixel) == 15;
  if (rgb555) {
    ctx.write32(Software::kSpanRoutineSlots + 4 * kSlotHalf, Software::kFillSpanHalf555);
    ctx.write32(Software::kSpanRoutineSlots + 4 * kSlotBlendA, Software::kDrawSpansBlendJ);
    ctx.write32(Software::kSpanRoutineSlots + 4 * kSlotBlendB, Software::kDrawSpansBlendK);
  }
  call_here(ctx, rgb555 ? Software::kBuildBlendTables555 : Software::kBuildBlendTables565);
}

ENGINE_BODY(BuildReciprocalTables)(GuestContext& ctx) {
  ctx.write32(Software::kReciprocalCounter, 0);
  for (uint32_t n = 0; n < kTableEntries; ++n) {
    ctx.write_f32(Software::kNumberTable + 4 * n, static_cast<float>(n));
    if (n != 0) ctx.write_f32(Software::kReciprocalTable + 4 * n, static_cast<float>(1.0 / static_cast<double>(n)));
    ctx.write32(Software::kReciprocalCounter, n + 1);
  }
}

ENGINE_BODY(RebuildToleranceTables)(GuestContext& ctx) {
  KeepRegisters keep(ctx);
  ctx.write32(Software::kToleranceParameters + 0, ctx.eax);
  ctx.write32(Software::kToleranceParameters + 4, ctx.ebx);
  ctx.write32(Software::kToleranceParameters + 8, ctx.ecx);
  call_here(ctx, Software::kBuildToleranceTables);
}

ENGINE_BODY(BuildToleranceTables)(GuestContext& ctx) {
  KeepRegisters keep(ctx);
  const uint32_t tables[3] = {Software::kToleranceTable0, Software::kToleranceTable1, Software::kToleranceTable2};
  for (uint32_t k = 0; k < 3; ++k) {
    ctx.eax = ctx.read32(Software::kToleranceParameters + 4 * k);
    ctx.edi = tables[k];
    call_here(ctx, Software::kFillToleranceTable);
  }
  ctx.write32(Software::kCurrentToleranceTable, Software::kToleranceTable2);
}

ENGINE_BODY(FillToleranceTable)(GuestContext& ctx) {
  // Entry i moves a key near the float F whose bit pattern is i << 18 to
  // F / (1 + cF): 1 / (1/F + c), with 1/0 infinite and 1/infinity 0.
  const float c = static_cast<float>(static_cast<int32_t>(ctx.eax << 2));
  ctx.write_f32(Software::kToleranceScratch, c);
  uint32_t entry = 0;
  for (uint32_t i = 0; i < kToleranceEntries; ++i) {
    const uint32_t pattern = i << 18;
    const double f = std::bit_cast<float>(pattern);
    const double r = 1.0 / (1.0 / f + static_cast<double>(c));
    const float rounded = static_cast<float>(r);
    ctx.write32(Software::kToleranceScratch + 4, pattern);
    ctx.write_f32(Software::kToleranceScratch + 8, rounded);
    entry = std::bit_cast<uint32_t>(rounded) - pattern;
    ctx.write32(ctx.edi + 4 * i, entry);
  }
  ctx.eax = kToleranceEntries;
  ctx.ebx = entry;
}

ENGINE_BODY(BuildBlendTables565)(GuestContext& ctx) {
  build_carry_table(ctx, kIndex565, kMask565);
  for (uint32_t n = 0; n < 4096; ++n) {
    const uint16_t mask = static_cast<uint16_t>((n & 0x001 ? 0x001F : 0) | (n & 0x040 ? 0x07E0 : 0) | (n & 0x800 ? 0xF800 : 0));
    ctx.write16(Software::kBlendTableI + 2 * n, mask);
  }
}

ENGINE_BODY(BuildBlendTables555)(GuestContext& ctx) {
  build_carry_table(ctx, kIndex555, kMask555);
  complement_masks(ctx);
  for (uint32_t n = 0; n < 8; ++n) {
    uint32_t value = 0x7FFF, key = 0;
    for (uint32_t k = 0; k < 3; ++k)
      if (!(n & (1u << k))) value &= parameter(ctx, kMask555[k]);
    for (uint32_t k = 0; k < 3; ++k)
      if (n & (1u << k)) key |= parameter(ctx, kIndexI555[k]);
    // Likewise a key past BlendTableI's 4096 entries, which would be written
    // over the span-buffer inserts' work words and run list.
    if (key < 4096) ctx.write16(Software::kBlendTableI + 2 * key, static_cast<uint16_t>(value));
  }
  complement_masks(ctx);
}

}  // namespace game::engine::ENGINE_NS
