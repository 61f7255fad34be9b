// What Kovra's image brings for the span routines, planted in a guest: the
// tables of entries of their unrolled code, each naming the routine's own
// entries, and the constants of the float-to-fixed conversion and the edge
// scan.
#pragma once

#include "cpu/guest_context.h"
#include "engine/software/software.h"

namespace game::engine::ENGINE_NS {

inline void plant_software_image(recomp::GuestContext& ctx) {
  auto table = [&ctx](uint32_t at, const auto& entries, uint32_t count) {
    for (uint32_t c = 0; c < count; ++c) ctx.write32(at + 4 * c, entries[c]);
  };
  table(Software::kHalfTails565, Software::kHalfTailEntries565, 8);
  table(Software::kHalfTails555, Software::kHalfTailEntries555, 8);
  table(Software::kDrawRemainderE, Software::kRampDrawEntries, 8);
  table(Software::kSkipRemainderE, Software::kRampSkipEntries, 8);
  table(Software::kDrawRemainderB, Software::kDrawEntriesB, 16);
  table(Software::kSkipRemainderB, Software::kSkipEntriesB, 16);
  table(Software::kDrawRemainderC, Software::kDrawEntriesC, 16);
  table(Software::kSkipRemainderC, Software::kSkipEntriesC, 16);
  table(Software::kEntryTableD, Software::kDrawEntriesD, 16);
  table(Software::kDrawRemainderF, Software::kDrawEntriesF, 8);
  table(Software::kSkipRemainderF, Software::kSkipEntriesF, 8);
  table(Software::kDrawRemainderH, Software::kDrawEntriesH, 8);
  table(Software::kSkipRemainderH, Software::kSkipEntriesH, 8);
  table(Software::kDrawRemainderI, Software::kDrawEntriesI, 8);
  table(Software::kSkipRemainderI, Software::kSkipEntriesI, 8);
  table(Software::kDrawRemainderJ, Software::kDrawEntriesJ, 8);
  table(Software::kSkipRemainderJ, Software::kSkipEntriesJ, 8);
  table(Software::kDrawRemainderK, Software::kDrawEntriesK, 8);
  table(Software::kSkipRemainderK, Software::kSkipEntriesK, 8);
  table(Software::kEntryTableA, Software::kEntriesA, 17);
  table(Software::kEntryTableG, Software::kEntriesG, 17);
  ctx.write_f32(Software::kFloatToFixedMagic, 12582912.0f);
  ctx.write_f32(Software::kFloatZero, 0.0f);
  ctx.write_f32(Software::kFloatOne, 1.0f);
  ctx.write_f32(Software::kLineSampleOffset, 0.5f);
}

}  // namespace game::engine::ENGINE_NS
