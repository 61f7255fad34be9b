// Copying zero-terminated texts of the game between guest buffers, bounded by
// the destination's size.
#pragma once

#include <cstdint>
#include <string>

#include "cpu/guest_context.h"

namespace game::exe {

// Copies the text at `src` into the `capacity`-byte buffer at `dst` (at most
// capacity - 1 bytes and the terminating zero); the bytes copied, without the
// terminator. A capacity of 0 writes nothing.
inline uint32_t copy_guest_text(recomp::GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t capacity) {
  if (capacity == 0) return 0;
  const std::string text = recomp::read_guest_bytes_until_nul(ctx, src, capacity - 1);
  const auto length = static_cast<uint32_t>(text.size());
  recomp::copy_to_guest(ctx, dst, text.data(), length);
  ctx.write8(dst + length, 0);
  return length;
}

}  // namespace game::exe
