// Formatting game texts through the game's wsprintfA and the C library's
// sprintf into guest buffers, bounded by the destination's size.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "cpu/routine.h"
#include "exe/common/format_imports.h"
#include "exe/common/guest_text.h"

namespace game::exe {

// wsprintfA writes at most 1023 characters and the terminator.
inline constexpr uint32_t kFormatRoom = 1024;

// The game's wsprintfA through its import slot: formats `format` with
// `values` (one dword each) into `out`, which must hold kFormatRoom bytes
// unless the format bounds its output; the length written.
template <class... X>
uint32_t guest_wsprintf(recomp::GuestContext& ctx, uint32_t out, uint32_t format, X... values) {
  static_assert(((std::is_integral_v<X> && sizeof(X) <= 4) && ...), "wsprintfA takes dword arguments");
  using Fn = uint32_t(uint32_t, uint32_t, std::conditional_t<true, uint32_t, X>...);
  return recomp::call_guest<recomp::Cdecl, Fn>(ctx, ctx.read32(kWsprintfASlot), out, format,
                                               static_cast<uint32_t>(values)...);
}

// Formats `format` with up to six dword values into a room of wsprintfA's
// full output size, then keeps what fits `capacity` bytes with the terminator.
// The game formats straight into its fixed buffers; its formats are data and
// the values often names from files, so output formatted in place could run
// past the buffer into whatever lies after it.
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
  // Extra dwords past the format's own are never read.
  guest_wsprintf(ctx, room, format, v[0], v[1], v[2], v[3], v[4], v[5]);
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

// The C library's sprintf through its import slot: formats `format` with
// `values` into `out`; integers go as one dword, floating-point values as a
// double (two dwords), as the C convention passes them. The length written.
template <class X>
using SprintfArg = std::conditional_t<std::is_floating_point_v<X>, double, uint32_t>;
template <class... X>
uint32_t guest_sprintf(recomp::GuestContext& ctx, uint32_t out, uint32_t format, X... values) {
  static_assert(((std::is_same_v<X, float> || std::is_same_v<X, double> ||
                  (std::is_integral_v<X> && sizeof(X) <= 4)) &&
                 ...),
                "sprintf takes dwords and doubles");
  using Fn = uint32_t(uint32_t, uint32_t, SprintfArg<X>...);
  return recomp::call_guest<recomp::Cdecl, Fn>(ctx, ctx.read32(kSprintfSlot), out, format,
                                               static_cast<SprintfArg<X>>(values)...);
}

// As format_bounded_text, through sprintf.
template <class... X>
void sprintf_bounded_text(recomp::GuestContext& ctx, uint32_t dst, uint32_t capacity, uint32_t format,
                          X... values) {
  recomp::GuestFrame frame(ctx);
  const uint32_t room = frame.alloc(kFormatRoom);
  ctx.write8(room, 0);
  guest_sprintf(ctx, room, format, values...);
  ctx.write8(room + kFormatRoom - 1, 0);
  copy_guest_text(ctx, dst, room, capacity);
}

}  // namespace game::exe
