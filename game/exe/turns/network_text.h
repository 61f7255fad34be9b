// Text helpers shared by the turn screen's and the network module's files:
// bounded copies of the texts of received messages, and the bank-3 lookups
// that put the current bank back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "cpu/routine.h"
#include "exe/common/guest_format.h"
#include "exe/net/network_session.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

// A copy on `frame` of a text field of a received message, read within
// `field` bytes and ended.
inline uint32_t copy_field_text(recomp::GuestContext& ctx, recomp::GuestFrame& frame, uint32_t src, uint32_t field) {
  const uint32_t copy = frame.alloc(field + 1);
  const std::string text = recomp::read_guest_bytes_until_nul(ctx, src, field);
  recomp::copy_to_guest(ctx, copy, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(copy + static_cast<uint32_t>(text.size()), 0);
  return copy;
}

// A message to send, on `frame`, all zeros. The game builds its messages on
// the stack and leaves the bytes it does not write as they were, so other
// machines receive whatever its stack held; here those bytes go as zeros.
inline uint32_t new_net_message(recomp::GuestContext& ctx, recomp::GuestFrame& frame) {
  const uint32_t msg = frame.alloc(kNetMessageSize);
  recomp::guest_fill(ctx, msg, 0, kNetMessageSize);
  return msg;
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
