// Text helpers shared by the turn screen's and the network module's files:
// formatting through wsprintfA cut to a field, bounded copies of the texts of
// received messages, and the bank-3 lookups that put the current bank back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "cpu/routine.h"
#include "exe/common/guest_text.h"
#include "exe/shell/files.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

// wsprintfA writes at most 1023 characters and the terminator.
inline constexpr uint32_t kFormatRoom = 1024;

// Formats `format` with up to six dword values into a room of wsprintfA's
// full output size, then keeps what fits `capacity` bytes with the terminator.
inline void format_bounded_text(recomp::GuestContext& ctx, uint32_t dst, uint32_t capacity, uint32_t format,
                                std::initializer_list<uint32_t> values) {
  using namespace recomp;
  GuestFrame frame(ctx);
  const uint32_t room = frame.alloc(kFormatRoom);
  ctx.write8(room, 0);
  uint32_t v[6] = {};
  uint32_t n = 0;
  for (uint32_t value : values) {
    if (n < 6) v[n++] = value;
  }
  using Fn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  // Extra dwords past the format's own are never read.
  call_guest<Cdecl, Fn>(ctx, ctx.read32(kWsprintfASlot), room, format, v[0], v[1], v[2], v[3], v[4], v[5]);
  ctx.write8(room + kFormatRoom - 1, 0);
  copy_guest_text(ctx, dst, room, capacity);
}

// Appends the text at `src` to the text in the `capacity`-byte buffer at
// `dst`, keeping what fits with the terminator.
inline void append_guest_text(recomp::GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t capacity) {
  const auto length = static_cast<uint32_t>(recomp::read_guest_bytes_until_nul(ctx, dst, capacity).size());
  if (length + 1 >= capacity) return;
  copy_guest_text(ctx, dst + length, src, capacity - length);
}

// A copy on `frame` of a text field of a received message, read within
// `field` bytes and ended.
inline uint32_t copy_field_text(recomp::GuestContext& ctx, recomp::GuestFrame& frame, uint32_t src, uint32_t field) {
  const uint32_t copy = frame.alloc(field + 1);
  const std::string text = recomp::read_guest_bytes_until_nul(ctx, src, field);
  recomp::copy_to_guest(ctx, copy, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(copy + static_cast<uint32_t>(text.size()), 0);
  return copy;
}

// Text `n` of bank 3; `remembered` receives the bank that was current.
inline uint32_t bank3_text(recomp::GuestContext& ctx, int32_t n, int32_t& remembered) {
  remembered = GetTextBank(ctx);
  SelectTextBank(ctx, 3);
  return GetBankText(ctx, n);
}

inline void restore_bank(recomp::GuestContext& ctx, int32_t remembered) {
  if (remembered != -1) SelectTextBank(ctx, remembered);
}

}  // namespace game::exe
