// The players of a session: enumeration into the player table (each player's
// long name begins with its network slot), the local player's creation with
// its version data, the version exchange, and the player's removal.
#include <algorithm>
#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/net/net_internal.h"
#include "exe/net/network_session.h"

namespace game::exe {

using namespace net;

namespace {

constexpr uint32_t kEnumSession = 0x80;  // DPENUMPLAYERS_SESSION
constexpr uint32_t kEnumLocal = 8;
constexpr uint32_t kEnumRemote = 16;
constexpr uint32_t kEnumGroup = 32;
constexpr uint32_t kPlayerType = 1;
constexpr uint32_t kServerPlayer = 0x100;
constexpr uint32_t kPlayerDataRoom = 30;

uint32_t version_text() { return image_word(net_image_data().version_text); }

int32_t enumerate_players(GuestContext& ctx, uint32_t guid, uint32_t flags) {
  const uint32_t dp = session(ctx);
  if (dp == 0) return 0;
  // All five records, as the callback stores five: a fifth player who has
  // left would otherwise stay in the table as though still there.
  for (int32_t s = 0; s < kNetPlayerSlots; ++s) ctx.write32(player_record(s) + kNetPlayerInUse, 0);
  ctx.write32(kNetPlayerCount, 0);
  const uint32_t callback_address = callback(ctx, net_image_data().players_callback,
                                             &emulated<Stdcall, EnumNetPlayersCallback>);
  using EnumFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  const uint32_t result = call_virtual<EnumFn, Stdcall>(ctx, dp, kEnumPlayers, guid, callback_address, 0, flags);
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  return 1;
}

// The record's version fields from a player's data: the first byte, then the
// text from byte 4 cut to its field.
void take_version(GuestContext& ctx, uint32_t record, uint32_t data, uint32_t size) {
  // A peer sets its own data: shorter than 4 bytes, the text would be read
  // from past what it sent, so the record keeps its version fields.
  if (size < 4) return;
  ctx.write32(record + kNetPlayerVersionNumber, ctx.read8(data));
  const std::string text =
      read_guest_bytes_until_nul(ctx, data + 4, std::min(size - 4, kNetVersionField - 1));
  copy_to_guest(ctx, record + kNetPlayerVersionText, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(record + kNetPlayerVersionText + static_cast<uint32_t>(text.size()), 0);
}

}  // namespace

int32_t RefreshNetPlayers(GuestContext& ctx) { return enumerate_players(ctx, 0, 0); }

int32_t EnumSessionPlayers(GuestContext& ctx, const NetGuid& instance) {
  if (session(ctx) == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t guid = frame.alloc(16);
  for (uint32_t i = 0; i < 4; ++i) ctx.write32(guid + 4 * i, instance[i]);
  return enumerate_players(ctx, guid, kEnumSession);
}

uint32_t EnumNetPlayersCallback(GuestContext& ctx, uint32_t id, uint32_t type, uint32_t name, uint32_t flags,
                                uint32_t) {
  if (id == 0) return 1;
  const int32_t count = ctx.read_i32(kNetPlayerCount);
  if (count >= kNetPlayerSlots) return 0;
  if (type != kPlayerType) return 1;
  const uint32_t long_name = name != 0 ? ctx.read32(name + kNameLong) : 0;
  // A player without a long name has no slot number to be stored under,
  // and its names would be read from guest address 0.
  if (long_name == 0) return 1;
  const int32_t slot = read_guest_number(ctx, long_name, kNetNameField - 1);
  // The number is a peer's text: outside 0..4 it would index past the table.
  if (slot < 0 || slot >= kNetPlayerSlots) return 1;
  const uint32_t record = player_record(slot);
  copy_text(ctx, record + kNetPlayerShortName, ctx.read32(name + kNameShort), kNetNameField);
  copy_text(ctx, record + kNetPlayerLongName, long_name, kNetNameField);
  ctx.write32(record + kNetPlayerId, id);
  ctx.write32(record + kNetPlayerFlags, flags);
  ctx.write32(record + kNetPlayerInUse, 1);
  ctx.write8(record + kNetPlayerKindText, 0);
  const NetImageData& data = net_image_data();
  const uint32_t* kind = nullptr;
  if (flags == kEnumLocal) kind = &data.kind_local_text;
  if (flags == kEnumRemote) kind = &data.kind_remote_text;
  if (flags == kEnumGroup) kind = &data.kind_group_text;
  if (kind != nullptr) copy_text(ctx, record + kNetPlayerKindText, image_word(*kind), kNetNameField);
  ctx.write32(kNetPlayerCount, static_cast<uint32_t>(count + 1));
  return 1;
}

GUEST_BODY(GetSessionPlayerCount)(GuestContext& ctx, uint32_t guid0, uint32_t guid1, uint32_t guid2,
                                  uint32_t guid3) {
  if (ctx.read_i32(kNetRole) == 0) return -1;
  const NetGuid guid{guid0, guid1, guid2, guid3};
  bool application = true;
  for (uint32_t i = 0; i < 4; ++i) application = application && ctx.read32(kApplicationGuid + 4 * i) == guid[i];
  if (!application && EnumSessionPlayers(ctx, guid) == 0) return -1;
  return ctx.read_i32(kNetPlayerCount);
}

int32_t CreateLocalNetPlayer(GuestContext& ctx, uint32_t name) {
  const uint32_t dp = session(ctx);
  if (dp == 0) return 0;
  RefreshNetPlayers(ctx);
  const int32_t role = ctx.read_i32(kNetRole);
  GuestFrame frame(ctx);
  const uint32_t long_name = frame.alloc(kNetNameField);
  // The game's format with one number always fits: the bounded format is the
  // one every name field of the module takes.
  format_bounded_text(ctx, long_name, kNetNameField,
                      role == kNetRoleHost ? image_word(net_image_data().host_long_name_format)
                                           : image_word(net_image_data().join_long_name_format),
                      {ctx.read32(kNetPlayerCount)});
  const uint32_t name_record = frame.alloc(kNameRecordSize);
  guest_fill(ctx, name_record, 0, kNameRecordSize);
  ctx.write32(name_record, kNameRecordSize);
  ctx.write32(name_record + kNameShort, name);
  ctx.write32(name_record + kNameLong, long_name);

  const std::string version = read_guest_bytes_until_nul(ctx, version_text(), kNetNameField - 1);
  const auto data_size = static_cast<uint32_t>(4 + version.size() + 1);
  const uint32_t data = frame.alloc(data_size);
  guest_fill(ctx, data, 0, data_size);
  ctx.write32(data, ctx.read32(kVersionNumber));
  copy_to_guest(ctx, data + 4, version.data(), static_cast<uint32_t>(version.size()));

  const uint32_t id = frame.alloc(4);
  using CreateFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  const uint32_t result = call_virtual<CreateFn, Stdcall>(ctx, dp, kCreatePlayer, id, name_record, 0, data, data_size,
                                                          role == kNetRoleHost ? kServerPlayer : 0);
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  RefreshNetPlayers(ctx);
  const uint32_t local_id = ctx.read32(id);
  ctx.write32(image_word(net_image_data().local_player_id), local_id);
  int32_t local = -1;
  for (int32_t s = 0; s < kNetBindings; ++s)
    if (slot_in_use(ctx, s) && ctx.read32(player_record(s) + kNetPlayerId) == local_id) local = s;
  if (local < 0) {
    report_text(ctx, net_image_data().local_player_missing_text);
    return 0;
  }
  ctx.write32(kLocalNetSlot, static_cast<uint32_t>(local));
  const uint32_t record = player_record(local);
  copy_text(ctx, record + kNetPlayerVersionText, version_text(), kNetVersionField);
  ctx.write32(record + kNetPlayerVersionNumber, ctx.read32(kVersionNumber));

  const uint32_t room = frame.alloc(kPlayerDataRoom);
  const uint32_t size = frame.alloc(4);
  using GetDataFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  for (int32_t s = 0; s < kNetBindings; ++s) {
    const uint32_t other = player_record(s);
    // A size the provider gives beyond the bytes it wrote would otherwise
    // read the stack's old bytes as the peer's version text.
    guest_fill(ctx, room, 0, kPlayerDataRoom);
    ctx.write32(size, kPlayerDataRoom);
    const uint32_t got =
        call_virtual<GetDataFn, Stdcall>(ctx, dp, kGetPlayerData, ctx.read32(other + kNetPlayerId), room, size, 0);
    // The size comes back from the provider; held to the buffer, a wrong one
    // cannot make the text be read past what was filled.
    if (!failed(got)) take_version(ctx, other, room, std::min(ctx.read32(size), kPlayerDataRoom));
  }
  return 1;
}

GUEST_BODY(DestroyLocalNetPlayer)(GuestContext& ctx, int32_t slot) {
  const uint32_t dp = session(ctx);
  if (dp == 0) return 0;
  // A slot outside the table (-1 outside a network game) has no record: the
  // player id would be read from before or past the table.
  if (slot < 0 || slot >= kNetPlayerSlots) return 0;
  const uint32_t result = call_virtual<uint32_t(uint32_t, uint32_t), Stdcall>(
      ctx, dp, kDestroyPlayer, ctx.read32(player_record(slot) + kNetPlayerId));
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  return 1;
}

}  // namespace game::exe
