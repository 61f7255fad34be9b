// Small pieces the unit module's routines share: text comparison in guest
// memory.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/units/units.h"

namespace game::exe {

// 1 when the zero-terminated texts at `a` and `b` are equal byte for byte.
inline bool guest_texts_equal(const GuestContext& ctx, uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t x = ctx.read8(a + i);
    if (x != ctx.read8(b + i)) return false;
    if (x == 0) return true;
  }
}

}  // namespace game::exe
