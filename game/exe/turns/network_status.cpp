// The network status pump of the preparation and in-game screens, the
// module's status words, and the senders of the unit table and the
// your-turn notice.
#include <algorithm>
#include <vector>

#include "exe/display/message_lines.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/turns/network.h"
#include "exe/turns/network_text.h"
#include "exe/screens/ingame_controls.h"
#include "exe/turns/turn_helpers.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// Takes at most one received network message per call of PollNetworkStatus and acts on it
// according to its kind: chat, session event or game message. The message sits in the shared
// buffer at kNetStatusEvent, from which the handlers read their fields, so it has to be received
// before any of them runs. What they find out is left in status words and a notice text that other
// code reads through the getters at the end. The two senders build zeroed messages on a guest
// frame and go out through SendNetMessage.
constexpr uint16_t kCodeEndNotice = 25;
constexpr uint16_t kCodeStatusNotice = 32;
constexpr uint16_t kCodeUnitReply = 28;
constexpr uint16_t kCodeYourTurn = 27;
constexpr uint16_t kCodePlaceUnit = 42;
constexpr uint16_t kCodeNoOp = 35;  // an in-game order: nothing for the pump
constexpr uint16_t kFirstTableCode = 25;
constexpr uint16_t kLastTableCode = 42;
constexpr uint16_t kFirstGameCode = 20;
constexpr uint32_t kNoticeSize = 512;
constexpr uint32_t kMessageLineText = 255;  // the message lines format into 256 bytes
constexpr int kPlaceFailedLine = 578;
constexpr uint32_t kUnitSendPause = 200;

enum class PumpBody { kEndNotice, kUnitRequest, kPlayerQuit, kDeploymentSignal, kPlaceUnit, kNothing };

// Two-step lookup: a byte table turns the code into an entry number, and that entry of
// kPumpCodeTable gives the target address. Valid for codes 25 to 42 only, since the byte index is
// code - 25: 25 reads byte 0 and 42 reads byte 17. The caller checks the range.
uint32_t pump_target(GuestContext& ctx, uint16_t code) {
  return jump_table_target(ctx, kPumpCodeTable, ctx.read8(kPumpCodeBytes + (code - kFirstTableCode)));
}

// The table names the end-notice bodies by the codes 25 and 32, the placement
// by 42 and the empty body by an in-game order code; the three bodies left
// are the unit-table request, the player quit and the deployment signal, in
// this order in the code.
PumpBody pump_body(GuestContext& ctx, uint16_t code) {
  const uint32_t target = pump_target(ctx, code);
  if (target == pump_target(ctx, kCodeEndNotice) || target == pump_target(ctx, kCodeStatusNotice))
    return PumpBody::kEndNotice;
  if (target == pump_target(ctx, kCodePlaceUnit)) return PumpBody::kPlaceUnit;
  if (target == pump_target(ctx, kCodeNoOp)) return PumpBody::kNothing;
  // Collects each remaining target once, because several codes may share one body.
  std::vector<uint32_t> others;
  for (uint16_t c = kFirstTableCode; c <= kLastTableCode; ++c) {
    const uint32_t t = pump_target(ctx, c);
    if (t == pump_target(ctx, kCodeEndNotice) || t == pump_target(ctx, kCodeStatusNotice) ||
        t == pump_target(ctx, kCodePlaceUnit) || t == pump_target(ctx, kCodeNoOp))
      continue;
    if (std::find(others.begin(), others.end(), t) == others.end()) others.push_back(t);
  }
  // The targets were gathered in code order, but the choice below goes by address. After sorting,
  // the lowest is the unit request, the next the player quit and the highest the deployment
  // signal.
  std::sort(others.begin(), others.end());
  // With any other number of targets the positions would no longer identify the bodies, so the
  // lookup stops here instead of picking a wrong one.
  if (others.size() != 3) bad_jump_target(PollNetworkStatus.address, target);
  const auto place = std::find(others.begin(), others.end(), target) - others.begin();
  return place == 0 ? PumpBody::kUnitRequest : place == 1 ? PumpBody::kPlayerQuit : PumpBody::kDeploymentSignal;
}

// A session event's text into the message lines, as plain text.
void add_plain_message(GuestContext& ctx, uint32_t text) {
  GuestFrame frame(ctx);
  const uint32_t copy = copy_field_text(ctx, frame, text, kMessageLineText);
  call_guest<Cdecl, void(uint32_t, uint32_t)>(ctx, AddMessageLine.address, texts::kFormatOneText, copy);
}

void end_notice(GuestContext& ctx, uint16_t code, uint32_t sender) {
  // The first notice wins: once either word is set, later notices change neither the text nor the
  // units.
  if (ctx.read32(kEndNoticeReceived) != 0 || ctx.read32(kStatusNoticeReceived) != 0) return;
  // Code 25 sets the end word; any other code that reaches this body, such as 32, sets the status
  // word.
  ctx.write32(code == kCodeEndNotice ? kEndNoticeReceived : kStatusNoticeReceived, 1);
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNoticeSize);
  GetNetPlayerName(ctx, sender, name);
  // The name is another machine's: it is cut to the buffer.
  ctx.write8(name + kNoticeSize - 1, 0);
  int32_t bank = -1;
  // Bank 3 stays current until the line is formatted, then the earlier bank is selected again.
  // Slots count from 0 and the notice shows them from 1, so sender 0 appears as 1.
  const uint32_t text = bank3_text(ctx, kEndNoticeText, bank);
  // With the bank's text (the user's files) the notice may outgrow its line.
  format_bounded_text(ctx, kNetNoticeText, kChatTextSize, kEndNoticeFormat, {name, text, sender + 1});
  restore_bank(ctx, bank);
  remove_units_of_slot(ctx, sender);
  if (IsMultiSideGame(ctx) == 0) run_status_pass(ctx);
}

void session_event(GuestContext& ctx) {
  const int32_t type = ctx.read_i32(kNetStatusEvent + kNetEventType);
  const uint32_t slot = ctx.read32(kNetStatusEvent + kNetEventSlot);
  const uint32_t text = kNetStatusEvent + kNetEventText;
  // A departure is logged in every case, but units are removed only when the event names a slot,
  // the turn counter is not 0, no notice word is set and the slot still yields a name. This path
  // sets no notice word itself.
  if (type == kSessionPlayerDestroyed || type == kSessionPlayerLeftGroup) {
    add_plain_message(ctx, text);
    if (slot == kNetNoSlot || GetTurnCounter(ctx) == 0) return;
    if (ctx.read32(kEndNoticeReceived) != 0 || ctx.read32(kStatusNoticeReceived) != 0) return;
    GuestFrame frame(ctx);
    const uint32_t name = frame.alloc(kNoticeSize);
    if (GetNetPlayerName(ctx, slot, name) == 0) return;
    remove_units_of_slot(ctx, slot);
  } else if (type == kSessionLost) {
    // Unlike end_notice, a lost session does not look at the notice words first: it replaces a
    // notice text already there.
    ctx.write32(kEndNoticeReceived, 1);
    int32_t bank = -1;
    const uint32_t lost = bank3_text(ctx, kSessionLostText, bank);
    // The bank's text comes with the user's files and may outgrow the line.
    format_bounded_text(ctx, kNetNoticeText, kChatTextSize, kSessionLostFormat,
                        {lost, static_cast<uint32_t>(kSessionLost)});
    restore_bank(ctx, bank);
    add_plain_message(ctx, text);
  } else {
    add_plain_message(ctx, text);
  }
}

void game_message(GuestContext& ctx) {
  const uint16_t code = ctx.read16(kNetStatusEvent + kNetCode);
  const uint32_t sender = ctx.read16(kNetStatusEvent + kNetSender);
  // Codes 0 to 19 only raise the setup flag. Codes 20 to 24 and those above 42 are dropped, which
  // also keeps the table lookup within its range.
  if (code < kFirstGameCode) {
    ctx.write32(kSetupMessageSeen, 1);
    return;
  }
  if (code < kFirstTableCode || code > kLastTableCode) return;
  switch (pump_body(ctx, code)) {
    case PumpBody::kEndNotice:
      end_notice(ctx, code, sender);
      break;
    case PumpBody::kUnitRequest:
      // The unit messages go out first, to everyone; the closing reply, code 28, goes to the
      // requester alone. It reuses the receive buffer, so apart from kind and code its fields
      // return as they arrived.
      SendUnitTableToPeers(ctx, sender);
      ctx.write16(kNetStatusEvent + kNetKind, kNetKindGame);
      ctx.write16(kNetStatusEvent + kNetCode, kCodeUnitReply);
      SendNetMessage(ctx, sender, kNetStatusEvent, kNetMessageSize);
      break;
    case PumpBody::kPlayerQuit:
      ShowNetworkMessage2(ctx, sender);
      remove_units_of_slot(ctx, sender);
      break;
    case PumpBody::kDeploymentSignal:
      // The signal counts only while the turn counter is 0; later ones are ignored.
      if (GetTurnCounter(ctx) == 0) ctx.write32(kDeploymentSignal, 1);
      break;
    case PumpBody::kPlaceUnit:
      // The arguments are cell x, cell y and facing, as SendUnitTableToPeers packs them. A refused
      // placement is only logged, and the pump carries on.
      if (IssuePlaceOrder(ctx, ctx.read32(kNetStatusEvent + kNetArg1), ctx.read32(kNetStatusEvent + kNetArg2),
                          kNetStatusEvent + kNetUnitRecord, ctx.read32(kNetStatusEvent + kNetArg3)) == 0) {
        debug_log(ctx, kPlaceFailedText, kPlaceFailedLine, kNetSourceFile);
      }
      break;
    case PumpBody::kNothing:
      break;
  }
}

}  // namespace

// Returns 0 when nothing was received and 1 otherwise, even for a kind it does not handle.
GUEST_BODY(PollNetworkStatus)(GuestContext& ctx) {
  if (ReceiveNetMessages(ctx, kNetStatusEvent) == 0) return 0;
  switch (ctx.read16(kNetStatusEvent + kNetKind)) {
    case kNetKindChat:
      ShowNetworkMessage(ctx, kNetStatusEvent + kNetChatText, ctx.read16(kNetStatusEvent + kNetSender),
                         ctx.read_i32(kNetStatusEvent + kNetChatOut), kNetStatusEvent + kNetChatMarks);
      break;
    case kNetKindSession:
      session_event(ctx);
      break;
    case kNetKindGame:
      game_message(ctx);
      break;
    default:
      break;
  }
  return 1;
}

// Sends one code 42 message for each slot in use. The second parameter is unused: every peer gets
// the table, whoever asked for it.
GUEST_BODY(SendUnitTableToPeers)(GuestContext& ctx, uint32_t) {
  const uint32_t table = GetUnitTableBase(ctx);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = table + kUnitRecordSize * id;
    if (ctx.read8(unit + kUnitInUse) == 0) continue;
    // Declared inside the loop so that each message's stack space is released before the next
    // slot.
    GuestFrame frame(ctx);
    const uint32_t msg = new_net_message(ctx, frame);
    ctx.write16(msg + kNetKind, kNetKindGame);
    ctx.write16(msg + kNetCode, kCodePlaceUnit);
    ctx.write32(msg + kNetArg1, ctx.read8(unit + kUnitCellX));
    ctx.write32(msg + kNetArg2, ctx.read8(unit + kUnitCellY));
    ctx.write32(msg + kNetArg3, ctx.read8(unit + kUnitFacing));
    guest_copy(ctx, msg + kNetUnitRecord, unit, kUnitRecordSize);
    SendNetMessage(ctx, kNetEveryone, msg, kNetMessageSize);
    // Sleep blocks the caller for 200 milliseconds after each unit, so 10 units take at least
    // about 2 seconds.
    call_guest<Stdcall, void(uint32_t)>(ctx, ctx.read32(kSleepSlot), kUnitSendPause);
  }
}

// Only the machine holding the current player's slot is told; all fields but kind and code stay
// zero.
GUEST_BODY(SendCurrentPlayerNotice)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t msg = new_net_message(ctx, frame);
  ctx.write16(msg + kNetKind, kNetKindGame);
  ctx.write16(msg + kNetCode, kCodeYourTurn);
  const int32_t slot = GetNetSlotOfPlayer(ctx, GetCurrentPlayer(ctx));
  SendNetMessage(ctx, static_cast<uint32_t>(slot), msg, kNetMessageSize);
}

GUEST_BODY(GetNetModuleWordA)(GuestContext& ctx) { return ctx.read32(kChatInputActive); }
GUEST_BODY(GetNetModuleWordB)(GuestContext& ctx) { return ctx.read32(kEndNoticeReceived); }
GUEST_BODY(GetNetModuleWordC)(GuestContext& ctx) { return ctx.read32(kStatusNoticeReceived); }
GUEST_BODY(GetNetModuleWordD)(GuestContext& ctx) { return ctx.read32(kReplaySoundMuted); }
GUEST_BODY(IsLocalPlayerOut)(GuestContext& ctx) { return ctx.read32(kLocalPlayerOut); }
// A failed replay on the turn screen returns 1 when this word is nonzero and 0 otherwise.
GUEST_BODY(GetNetModuleWordE)(GuestContext& ctx) { return ctx.read32(kNetGameEnded); }
GUEST_BODY(GetSetupMessageFlag)(GuestContext& ctx) { return ctx.read32(kSetupMessageSeen); }
GUEST_BODY(GetDeploymentSignal)(GuestContext& ctx) { return ctx.read32(kDeploymentSignal); }
GUEST_BODY(GetNextTurnPending)(GuestContext& ctx) { return ctx.read32(kNextTurnPending); }

GUEST_BODY(SetLocalPlayerOut)(GuestContext& ctx, uint32_t value) {
  ctx.write32(kLocalPlayerOut, value);
  return value;
}
GUEST_BODY(SetNetModuleWordE)(GuestContext& ctx, uint32_t value) {
  ctx.write32(kNetGameEnded, value);
  return value;
}
// The turn screen's replay sets this flag through here; the pump writes the same word directly.
GUEST_BODY(SetSetupMessageFlag)(GuestContext& ctx, uint32_t value) {
  ctx.write32(kSetupMessageSeen, value);
  return value;
}
// The pump only ever writes 1 to this word, so clearing it is left to callers of this setter.
GUEST_BODY(SetDeploymentSignal)(GuestContext& ctx, uint32_t value) {
  ctx.write32(kDeploymentSignal, value);
  return value;
}
GUEST_BODY(SetNextTurnPending)(GuestContext& ctx, uint32_t value) {
  ctx.write32(kNextTurnPending, value);
  return value;
}

}  // namespace game::exe
