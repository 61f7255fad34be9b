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

// The number at the start of the text at `text`, read within `limit` bytes
// as the C runtime's atoi reads it: leading blanks, an optional sign, decimal
// digits up to the first other character; 32-bit wrap-around.
inline int32_t read_guest_number(recomp::GuestContext& ctx, uint32_t text, uint32_t limit) {
  const std::string s = recomp::read_guest_bytes_until_nul(ctx, text, limit);
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint32_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = value * 10 + static_cast<uint32_t>(s[i] - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace game::exe
