// The network state: role, local slot, the player table and the bindings
// between network slots and game players, the error text and the result
// texts of DirectPlay.
#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/net/net_internal.h"
#include "exe/shell/system_probe.h"
#include "cpu/dispatch.h"
#include "sys/fatal.h"

namespace game::exe {

using namespace net;

NetImageData& net_image_data() {
  static NetImageData data;
  return data;
}

namespace net {

uint32_t session(GuestContext& ctx) {
  // A copy in which the interface's word was not found has no interface:
  // every session routine then answers as without one (0, no text) rather
  // than stopping the run, the shutdown on the way out of the game too.
  const uint32_t global = net_image_data().direct_play_session;
  return global == 0 ? 0 : ctx.read32(global);
}

void report(GuestContext& ctx, uint32_t result) {
  DPlayErrorText(ctx, image_word(net_image_data().error_text), result);
}

void report_text(GuestContext& ctx, const uint32_t& text) {
  copy_text(ctx, image_word(net_image_data().error_text), image_word(text), kNetErrorTextSize);
}

uint32_t player_record(int32_t slot) {
  return image_word(net_image_data().player_table) +
         kNetPlayerRecordSize * static_cast<uint32_t>(slot);
}

bool slot_in_use(GuestContext& ctx, int32_t slot) {
  // Only an enumeration through the session interface fills the table: where
  // the table's address is not known, no slot can hold a player, and asking
  // for a record's address would stop the run on the unresolved word.
  if (net_image_data().player_table == 0) return false;
  return slot >= 0 && slot < kNetPlayerSlots && ctx.read_i32(player_record(slot) + kNetPlayerInUse) != 0;
}

uint32_t callback(GuestContext& ctx, const uint32_t& field, GuestFn body) {
  const uint32_t address = image_word(field);
  if (address < kImportSlotBase && !ctx.functions.find(address)) replace_function(ctx, address, body);
  return address;
}

void write_running_flag(GuestContext& ctx, uint32_t value) {
  using OpenFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  using SetFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  using CloseFn = uint32_t(uint32_t);
  GuestFrame frame(ctx);
  const uint32_t key = frame.alloc(4);
  const uint32_t data = frame.alloc(4);
  ctx.write32(data, value);
  if (call_guest<Stdcall, OpenFn>(ctx, ctx.read32(kRegOpenKeyExASlot), kHkeyLocalMachine,
                                  image_word(net_image_data().registry_key), 0, kKeyAllAccess,
                                  key) != 0)
    return;
  call_guest<Stdcall, SetFn>(ctx, ctx.read32(image_word(net_image_data().reg_set_value_slot)),
                             ctx.read32(key), image_word(net_image_data().registry_value), 0,
                             kRegDword, data, 4);
  call_guest<Stdcall, CloseFn>(ctx, ctx.read32(kRegCloseKeySlot), ctx.read32(key));
}

void copy_text(GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t capacity) {
  if (src == 0) {
    if (capacity != 0) ctx.write8(dst, 0);
    return;
  }
  copy_guest_text(ctx, dst, src, capacity);
}

}  // namespace net

namespace {

uint32_t bound_slot_word(int32_t slot) { return kGamePlayerOfSlot + 4u * static_cast<uint32_t>(slot); }
uint32_t bound_player_word(int32_t player) { return kSlotOfGamePlayer + 4u * static_cast<uint32_t>(player); }
// Slots and players index the two binding tables; 99 (unbound) or a slot a
// peer reported would reach past them, so such an index reads as unbound.
bool bindable(int32_t n) { return n >= 0 && n < kNetBindings; }

}  // namespace

GUEST_BODY(IsNetworkGame)(GuestContext& ctx) { return ctx.read_i32(kNetRole); }

GUEST_BODY(GetLocalNetSlot)(GuestContext& ctx) {
  return ctx.read_i32(kNetRole) != 0 ? ctx.read_i32(kLocalNetSlot) : -1;
}

GUEST_BODY(GetLocalGamePlayer)(GuestContext& ctx) {
  if (ctx.read_i32(kNetRole) == 0) return -1;
  const int32_t slot = ctx.read_i32(kLocalNetSlot);
  return bindable(slot) ? ctx.read_i32(bound_slot_word(slot)) : kNetUnbound;
}

GUEST_BODY(GetPlayerOfNetSlot)(GuestContext& ctx, uint32_t slot) {
  const auto s = static_cast<int32_t>(slot);
  return bindable(s) ? ctx.read_i32(bound_slot_word(s)) : kNetUnbound;
}

GUEST_BODY(GetNetSlotOfPlayer)(GuestContext& ctx, uint32_t player) {
  const auto p = static_cast<int32_t>(player);
  return bindable(p) ? ctx.read_i32(bound_player_word(p)) : kNetUnbound;
}

void BindNetSlotToPlayer(GuestContext& ctx, int32_t slot, int32_t player) {
  // Either index outside its table would write past it.
  if (!bindable(slot) || !bindable(player)) return;
  ctx.write32(bound_slot_word(slot), static_cast<uint32_t>(player));
  ctx.write32(bound_player_word(player), static_cast<uint32_t>(slot));
}

uint32_t GetNetErrorText(GuestContext&) { return image_word(net_image_data().error_text); }

GUEST_BODY(IsLobbyLaunched)(GuestContext& ctx) { return ctx.read_i32(kLobbyLaunched); }

GUEST_BODY(GetNetPlayerName)(GuestContext& ctx, uint32_t slot, uint32_t buffer) {
  ctx.write8(buffer, 0);
  const auto s = static_cast<int32_t>(slot);
  if (!slot_in_use(ctx, s)) return 0;
  copy_text(ctx, buffer, player_record(s) + kNetPlayerShortName, kNetNameField);
  return 1;
}

int32_t GetGamePlayerNetName(GuestContext& ctx, int32_t player, uint32_t buffer) {
  ctx.write8(buffer, 0);
  if (!bindable(player)) return 0;
  const int32_t slot = ctx.read_i32(bound_player_word(player));
  if (!slot_in_use(ctx, slot)) return 0;
  copy_text(ctx, buffer, player_record(slot) + kNetPlayerShortName, kNetNameField);
  return 1;
}

int32_t FormatNetPlayerEntry(GuestContext& ctx, int32_t slot, uint32_t buffer) {
  if (!slot_in_use(ctx, slot)) return 0;
  // The short name may fill its whole field; with the number in front the
  // entry would run past the caller's buffer of the same size.
  format_bounded_text(ctx, buffer, kNetNameField, image_word(net_image_data().player_entry_format),
                      {static_cast<uint32_t>(slot + 1), player_record(slot) + kNetPlayerShortName});
  return 1;
}

int32_t SetNetPlayerVersion(GuestContext& ctx, int32_t slot, int32_t value, uint32_t text) {
  if (!slot_in_use(ctx, slot)) return 0;
  if (read_guest_bytes_until_nul(ctx, text, 10).size() >= 10) return 0;
  const uint32_t record = player_record(slot);
  copy_text(ctx, record + kNetPlayerVersionText, text, kNetVersionField);
  ctx.write32(record + kNetPlayerVersionNumber, static_cast<uint32_t>(value));
  return 1;
}

int32_t GetNetPlayerVersion(GuestContext& ctx, int32_t slot, uint32_t value_out, uint32_t text_out) {
  ctx.write32(value_out, 0);
  ctx.write8(text_out, 0);
  if (!slot_in_use(ctx, slot)) return 0;
  const uint32_t record = player_record(slot);
  ctx.write32(value_out, ctx.read32(record + kNetPlayerVersionNumber));
  copy_text(ctx, text_out, record + kNetPlayerVersionText, kNetVersionField);
  return 1;
}

GUEST_BODY(ResetNetSession)(GuestContext& ctx) {
  if (session(ctx) != 0) return 0;
  ctx.write32(kNetRole, 0);
  ctx.write32(image_word(net_image_data().provider_count), static_cast<uint32_t>(-1));
  ctx.write32(image_word(net_image_data().session_count), static_cast<uint32_t>(-1));
  ctx.write32(kNetPlayerCount, static_cast<uint32_t>(-1));
  const uint32_t version = image_word(net_image_data().default_version_text);
  // All five records, the fifth player's too: the enumeration stores five,
  // and a fifth player's version left from an earlier session would be taken
  // for the next session's.
  for (int32_t s = 0; s < kNetPlayerSlots; ++s) {
    copy_text(ctx, player_record(s) + kNetPlayerVersionText, version, kNetVersionField);
    ctx.write32(player_record(s) + kNetPlayerVersionNumber, 0);
  }
  for (int32_t s = 0; s < kNetBindings; ++s) {
    ctx.write32(bound_slot_word(s), static_cast<uint32_t>(kNetUnbound));
    ctx.write32(bound_player_word(s), static_cast<uint32_t>(kNetUnbound));
  }
  return 1;
}

// ---- result texts ----

int32_t DPlayErrorText(GuestContext& ctx, uint32_t buffer, uint32_t result) {
  const auto& texts = net_image_data().result_texts;
  size_t n = 0;
  while (n < kDPlayResultCodes.size() && kDPlayResultCodes[n] != result) ++n;
  // The texts come with the user's copy of the game: one longer than the
  // buffer is cut at its end rather than run on over the globals behind it.
  copy_text(ctx, buffer, image_word(texts[n]), kNetErrorTextSize);
  return n < kDPlayResultCodes.size() ? 1 : 0;
}

}  // namespace game::exe
