// Game messages: sending a stamped 538-byte record to one player or to all,
// and taking one waiting message or DirectPlay system event.
#include <algorithm>
#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/net/net_internal.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"

namespace game::exe {

using namespace net;

namespace {

constexpr uint32_t kSendGuaranteedHighPriority = 3;
constexpr uint32_t kReceiveAll = 1;
constexpr uint32_t kPlayerType = 1;      // DPPLAYERTYPE_PLAYER
constexpr uint32_t kPlayerDataLimit = 30;  // player data of this size or more is ignored
// An oversized message is taken out of the queue and dropped up to this size.
// The room for it is made on the guest stack, and the size is the peer's to
// claim: past this the stack would be overrun, so a larger one is not read.
constexpr uint32_t kOversizeLimit = 0x10000;

// DirectPlay system message types.
constexpr uint32_t kSysCreatePlayer = 3;
constexpr uint32_t kSysDestroyPlayer = 5;
constexpr uint32_t kSysAddPlayerToGroup = 7;
constexpr uint32_t kSysDeletePlayerFromGroup = 33;
constexpr uint32_t kSysSessionLost = 49;
constexpr uint32_t kSysHost = 257;
constexpr uint32_t kSysSetData = 258;
constexpr uint32_t kSysSetName = 259;
constexpr uint32_t kSysSetSessionDesc = 260;
constexpr uint32_t kSysAddGroupToGroup = 261;
constexpr uint32_t kSysDeleteGroupFromGroup = 262;
constexpr uint32_t kSysSecureMessage = 263;
constexpr uint32_t kSysStartSession = 264;
constexpr uint32_t kSysChat = 265;

// Fields of the system messages.
constexpr uint32_t kMsgPlayerType = 4;
constexpr uint32_t kMsgId = 8;
constexpr uint32_t kCreateData = 16;
constexpr uint32_t kCreateDataSize = 20;
constexpr uint32_t kDestroyShortName = 36;
constexpr uint32_t kGroupId = 4;   // add to / delete from group: the group, then the player
constexpr uint32_t kGroupPlayer = 8;

// A received system message: its dwords are read only within the size
// DirectPlay reported, so a short message's missing fields read as 0 rather
// than as what an earlier use left in the receive block.
struct SystemMessage {
  GuestContext& ctx;
  uint32_t block;
  uint32_t size;
  uint32_t word(uint32_t at) const { return at + 4 <= size ? ctx.read32(block + at) : 0; }
};

uint32_t send_message(GuestContext& ctx, uint32_t session, uint32_t from, uint32_t to, uint32_t message) {
  using SendFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  return call_virtual<SendFn, Stdcall>(ctx, session, kSend, from, to, kSendGuaranteedHighPriority, message,
                                       kNetMessageSize);
}

uint32_t receive(GuestContext& ctx, uint32_t session, uint32_t from, uint32_t to, uint32_t block, uint32_t size) {
  using ReceiveFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  return call_virtual<ReceiveFn, Stdcall>(ctx, session, kReceive, from, to, kReceiveAll, block, size);
}

// A message too long for the record stays at the head of DirectPlay's queue;
// take it out so that the messages behind it still arrive.
void drop_oversized(GuestContext& ctx, uint32_t session, uint32_t needed) {
  if (needed <= kNetMessageSize || needed > kOversizeLimit) return;
  GuestFrame frame(ctx);
  const uint32_t from = frame.alloc(4);
  const uint32_t to = frame.alloc(4);
  const uint32_t size = frame.alloc(4);
  const uint32_t room = frame.alloc(needed);
  ctx.write32(size, needed);
  receive(ctx, session, from, to, room, size);
}

// The copy of a name of a system message, cut to 255 characters; the empty
// text for none.
uint32_t name_copy(GuestContext& ctx, GuestFrame& frame, uint32_t name) {
  const uint32_t copy = frame.alloc(kNetNameField);
  copy_text(ctx, copy, name, kNetNameField);
  return copy;
}

void event_text(GuestContext& ctx, uint32_t record, const uint32_t& text) {
  copy_text(ctx, record + kNetMessageEventText, image_word(text), kNetMessageEventTextSize);
}

// The values include the names a peer's message carries: cut to the event's
// text field, a long one cannot run into the record's following fields.
void event_format(GuestContext& ctx, uint32_t record, const uint32_t& format, std::initializer_list<uint32_t> values) {
  format_bounded_text(ctx, record + kNetMessageEventText, kNetMessageEventTextSize, image_word(format), values);
}

// The version fields of the record whose player created itself, from the
// player data DirectPlay passed along.
void take_created_version(GuestContext& ctx, const SystemMessage& m) {
  const uint32_t data = m.word(kCreateData);
  const uint32_t data_size = m.word(kCreateDataSize);
  if (data == 0) return;
  if (RefreshNetPlayers(ctx) == 0) return;
  // The size is the peer's: under 4 bytes the text would be read from past
  // the data it sent.
  if (data_size >= kPlayerDataLimit || data_size < 4) return;
  const uint32_t id = m.word(kMsgId);
  for (int32_t s = 0; s < kNetBindings; ++s) {
    const uint32_t record = player_record(s);
    if (ctx.read32(record + kNetPlayerId) != id) continue;
    ctx.write32(record + kNetPlayerVersionNumber, ctx.read8(data));
    const std::string text = read_guest_bytes_until_nul(ctx, data + 4, std::min(data_size - 4, kNetVersionField - 1));
    copy_to_guest(ctx, record + kNetPlayerVersionText, text.data(), static_cast<uint32_t>(text.size()));
    ctx.write8(record + kNetPlayerVersionText + static_cast<uint32_t>(text.size()), 0);
  }
}

// The departed player's slot: by id, failing that by short name; the last
// match wins; 99 when none.
int32_t departed_slot(GuestContext& ctx, uint32_t id, uint32_t name) {
  int32_t slot = kNetUnbound;
  for (int32_t s = 0; s < kNetBindings; ++s)
    if (slot_in_use(ctx, s) && ctx.read32(player_record(s) + kNetPlayerId) == id) slot = s;
  // Without a name record there is no short name to compare: it would be
  // read from guest address 0.
  if (slot != kNetUnbound || name == 0) return slot;
  const std::string wanted = read_guest_bytes_until_nul(ctx, name, kNetNameField - 1);
  for (int32_t s = 0; s < kNetBindings; ++s)
    if (slot_in_use(ctx, s) &&
        read_guest_bytes_until_nul(ctx, player_record(s) + kNetPlayerShortName, kNetNameField - 1) == wanted)
      slot = s;
  return slot;
}

void system_event(GuestContext& ctx, uint32_t record, const SystemMessage& m) {
  const uint32_t type = m.word(0);
  const bool player = m.word(kMsgPlayerType) == kPlayerType;
  ctx.write16(record + kNetMessageKind, kNetSystemEvent);
  ctx.write32(record + kNetMessageCode, type);
  ctx.write32(record + kNetMessageEventSlot, static_cast<uint32_t>(kNetUnbound));
  ctx.write32(record + kNetMessageReceived, m.size);
  const NetImageData& f = net_image_data();
  switch (type) {
    case kSysCreatePlayer:
      event_text(ctx, record, player ? f.created_player_text : f.created_group_text);
      take_created_version(ctx, m);
      break;
    case kSysDestroyPlayer: {
      GuestFrame frame(ctx);
      const uint32_t name = m.word(kDestroyShortName);
      const uint32_t name_text = name_copy(ctx, frame, name);
      const uint32_t kind_type = m.word(kMsgPlayerType);
      uint32_t kind = 0;
      if (kind_type == kPlayerType) {
        kind = image_word(f.destroyed_player_kind);
      } else if (kind_type == 0) {
        kind = image_word(f.destroyed_group_kind);
      } else {
        kind = frame.alloc(kNetNameField);
        // The game's format with one number always fits the name field.
        format_bounded_text(ctx, kind, kNetNameField, image_word(f.destroyed_other_kind_format),
                            {kind_type});
      }
      const uint32_t id = m.word(kMsgId);
      event_format(ctx, record, f.destroyed_format, {kind, id, name_text});
      const int32_t slot = departed_slot(ctx, id, name);
      ctx.write32(record + kNetMessageEventSlot, static_cast<uint32_t>(slot));
      if (slot != kNetUnbound) {
        copy_text(ctx, player_record(slot) + kNetPlayerVersionText,
                  image_word(f.default_version_text), kNetVersionField);
        ctx.write32(player_record(slot) + kNetPlayerVersionNumber, 0);
      }
      break;
    }
    case kSysAddPlayerToGroup:
      event_format(ctx, record, f.added_to_group_format,
                   {m.word(kGroupPlayer), m.word(kGroupId)});
      break;
    case kSysDeletePlayerFromGroup: {
      const uint32_t id = m.word(kGroupPlayer);
      event_format(ctx, record, f.deleted_from_group_format, {id, m.word(kGroupId)});
      int32_t slot = kNetUnbound;
      for (int32_t s = 0; s < kNetBindings; ++s)
        if (slot_in_use(ctx, s) && ctx.read32(player_record(s) + kNetPlayerId) == id) slot = s;
      ctx.write32(record + kNetMessageEventSlot, static_cast<uint32_t>(slot));
      break;
    }
    case kSysSessionLost:
      event_text(ctx, record, f.session_lost_text);
      break;
    case kSysHost:
      event_text(ctx, record, f.host_text);
      break;
    case kSysSetData:
      event_text(ctx, record, player ? f.player_data_text : f.group_data_text);
      break;
    case kSysSetName:
      event_text(ctx, record, player ? f.player_name_text : f.group_name_text);
      break;
    case kSysSetSessionDesc:
      event_text(ctx, record, f.session_desc_text);
      break;
    case kSysAddGroupToGroup:
      event_text(ctx, record, f.group_added_text);
      break;
    case kSysDeleteGroupFromGroup:
      event_text(ctx, record, f.group_deleted_text);
      break;
    case kSysSecureMessage:
      event_text(ctx, record, f.secure_message_text);
      break;
    case kSysStartSession:
      event_text(ctx, record, f.start_session_text);
      break;
    case kSysChat:
      event_text(ctx, record, f.chat_text);
      break;
    default:
      event_format(ctx, record, f.other_system_format, {type});
      break;
  }
}

// A game message is kept only whole, and only when its sender word names the
// slot of the player DirectPlay reports as its sender. Peers are not to be
// trusted: a message claiming another player's slot would have its orders
// played as that player's. And every game sends all 538 bytes, so a shorter
// message is none of the game's; it would also leave the caller's earlier
// record standing behind its end, to be read as part of it.
bool trusted_game_message(GuestContext& ctx, uint32_t block, uint32_t size, uint32_t from) {
  if (size != kNetMessageSize) return false;
  const int32_t sender = ctx.read16(block + kNetMessageSender);
  return slot_in_use(ctx, sender) && ctx.read32(player_record(sender) + kNetPlayerId) == from;
}

}  // namespace

GUEST_BODY(SendNetMessage)(GuestContext& ctx, uint32_t destination, uint32_t message, uint32_t) {
  const uint32_t dp = session(ctx);
  if (dp == 0) return 0;
  const int32_t local = ctx.read_i32(kLocalNetSlot);
  ctx.write16(message + kNetMessageDestination, static_cast<uint16_t>(destination));
  ctx.write16(message + kNetMessageSender, static_cast<uint16_t>(local));
  if (static_cast<uint16_t>(destination) == static_cast<uint16_t>(local)) return 1;
  uint32_t to = 0;
  if (destination != kNetAllPlayers) {
    // A slot without a player has no id to send to (id 0 would reach everyone).
    const auto slot = static_cast<int32_t>(destination);
    if (!slot_in_use(ctx, slot)) return 0;
    to = ctx.read32(player_record(slot) + kNetPlayerId);
  }
  // A local slot outside the five records (this game not bound yet) has no
  // record to take the id from: the word read would lie outside the table.
  const uint32_t from =
      local >= 0 && local < kNetPlayerSlots ? ctx.read32(player_record(local) + kNetPlayerId) : 0;
  const uint32_t result = send_message(ctx, dp, from, to, message);
  if (failed(result)) {
    report(ctx, result);
    return 0;
  }
  return 1;
}

GUEST_BODY(ReceiveNetMessages)(GuestContext& ctx, uint32_t record) {
  const uint32_t dp = session(ctx);
  if (dp == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t index = frame.alloc(4);
  const uint32_t from = frame.alloc(4);
  const uint32_t to = frame.alloc(4);
  const uint32_t size = frame.alloc(4);
  if (AllocMemBlock(ctx, index, kNetMessageSize, image_word(net_image_data().receive_block_name)) ==
      0) {
    debug_log(ctx, "receive block not allocated");
    return 0;
  }
  const auto block_index = ctx.read_i32(index);
  const uint32_t block = GetMemBlockPtr(ctx, block_index);
  ctx.write32(from, 0);
  ctx.write32(to, 0);
  ctx.write32(size, kNetMessageSize);
  const uint32_t result = receive(ctx, dp, from, to, block, size);
  int32_t taken = 0;
  if (result == kDpErrBufferTooSmall) {
    drop_oversized(ctx, dp, ctx.read32(size));
  } else if (!failed(result)) {
    // The size word is DirectPlay's answer: whatever it says, no copy or read
    // goes past the 538-byte block.
    const uint32_t received = std::min(ctx.read32(size), kNetMessageSize);
    const uint32_t sender = ctx.read32(from);
    if (sender != 0) {
      if (trusted_game_message(ctx, block, received, sender)) {
        CopyBytes(ctx, block, record, received);
        ctx.write32(record + kNetMessageReceived, received);
        taken = 1;
      }
    } else {
      system_event(ctx, record, SystemMessage{ctx, block, received});
      taken = 1;
    }
  }
  if (FreeMemBlock(ctx, block_index) == 0) debug_log(ctx, "receive block not freed");
  return taken;
}

}  // namespace game::exe
