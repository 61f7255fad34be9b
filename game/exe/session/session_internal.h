// Helpers shared by the session screen's own files.
#pragma once

#include <cstdint>
#include "cpu/routine.h"
#include "exe/common/image_data.h"

namespace game::exe::lobby {

using namespace recomp;

// The value of a global word of the screen's table, and its update.
inline int32_t word(GuestContext& ctx, const uint32_t& global) { return ctx.read_i32(image_word(global)); }
inline void set(GuestContext& ctx, const uint32_t& global, int32_t value) {
  ctx.write32(image_word(global), static_cast<uint32_t>(value));
}

}  // namespace game::exe::lobby
