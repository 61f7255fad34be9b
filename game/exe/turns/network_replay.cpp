// The receiving end of a network game on the turn screen: one event per
// frame; remote orders are carried out again through the same order routines
// as local ones, with the camera following what the local player can see and
// the sound off for what he cannot.
#include <optional>

#include "exe/display/message_lines.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/map/map.h"
#include "exe/shell/sound.h"
#include "exe/turns/network.h"
#include "exe/turns/network_text.h"
#include "exe/screens/ingame_controls.h"
#include "exe/turns/turn_helpers.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_sounds.h"

namespace game::exe {

namespace {

constexpr uint32_t kMessage = 0;  // offsets in the replay's frame
constexpr uint32_t kLogLineSize = 256;  // the message lines format into 256 bytes
constexpr uint32_t kNameSize = 512;
constexpr uint32_t kSessionNameSize = 128;
constexpr uint16_t kFirstTableCode = 25;
constexpr uint16_t kLastTableCode = 43;
constexpr uint16_t kFirstGameCode = 20;

// Log formats of the game's image.
constexpr uint32_t kUnknownKindFormat = 0x4cd2b0u;
constexpr uint32_t kDefaultFormat = 0x4cd034u;
constexpr uint32_t kTurnEndFormat = 0x4cd250u;
constexpr uint32_t kPlayerNoticeFormat = 0x4cd28cu;
constexpr uint32_t kPlayerLeavesFormat = 0x4cd268u;
constexpr uint32_t kLogOnlyFormat = 0x4cd080u;
constexpr uint32_t kReplayAgainFormat = 0x4cd060u;
constexpr uint32_t kTurnFailedText = 0x4ccf0cu;
constexpr uint32_t kSoundFailedText = 0x4c446cu;

struct Replay {
  GuestContext& ctx;
  uint32_t msg;
  uint32_t hour;
  uint32_t minute;
  bool muted = false;
  bool camera_moved = false;

  uint32_t arg(uint32_t offset) const { return ctx.read32(msg + offset); }
  uint32_t sender() const { return ctx.read16(msg + kNetSender); }

  // Adds a line to the message lines, as plain text: the lines come from
  // other machines and a '%' in them must not be read as a format.
  void log_text(uint32_t text) {
    GuestFrame frame(ctx);
    const uint32_t copy = copy_field_text(ctx, frame, text, kLogLineSize - 1);
    call_guest<Cdecl, void(uint32_t, uint32_t)>(ctx, AddMessageLine.address, texts::kFormatOneText, copy);
  }
  void log(uint32_t format, std::initializer_list<uint32_t> values) {
    GuestFrame frame(ctx);
    const uint32_t line = frame.alloc(kLogLineSize);
    // The values are peers' names and bank texts; cut to the line, a long
    // one cannot run on into the frame.
    format_bounded_text(ctx, line, kLogLineSize, format, values);
    log_text(line);
  }

  void mute() {
    MuteReplaySound(ctx);
    muted = true;
  }
  void unmute() {
    RestoreReplaySound(ctx);
    muted = false;
  }
  void follow(uint32_t x, uint32_t y, bool twin) {
    if (twin) {
      FollowRemoteCamera2(ctx, x, y);
    } else {
      FollowRemoteCamera(ctx, x, y);
    }
    camera_moved = true;
  }
  void come_back() {
    RestoreNetCamera(ctx);
    camera_moved = false;
  }

  // The failure exit: reported. The game leaves the camera where this order
  // moved it and the sound switched off; the game goes on after a failed
  // replay, so that would keep it silent and looking elsewhere for the rest
  // of the session: both are put back.
  int32_t failed(int line, uint32_t text) {
    debug_log(ctx, text, line, kTurnSourceFile);
    if (camera_moved) come_back();
    if (muted) unmute();
    return GetNetModuleWordE(ctx) != 0 ? 1 : 0;
  }

  // The end shared by the order and notice bodies.
  int32_t common_end() {
    if (GetTurnCounter(ctx) != 0) FlagLocalPlayerWithoutUnits(ctx);
    return 1;
  }

  bool cell_has_unit(uint32_t x, uint32_t y) {
    const uint32_t cell = GetMapCell(ctx, x, y);
    return cell != 0 && ctx.read16(cell + kCellOccupantId) != 0xffff;
  }

  // An order watched from (x, y): the camera goes there when the local
  // player can see it, the sound goes off when he cannot.
  template <class Order>
  int32_t watched(Order order, int line, uint32_t text) {
    const bool seen = IsCellInLocalView(ctx, arg(kNetArg1), arg(kNetArg2)) != 0;
    if (seen) {
      follow(arg(kNetArg1), arg(kNetArg2), false);
    } else {
      mute();
    }
    if (order() == 0) return failed(line, text);
    if (seen) {
      come_back();
    } else {
      unmute();
    }
    return common_end();
  }

  template <class Order>
  int32_t silent(Order order, int line, uint32_t text) {
    mute();
    if (order() == 0) return failed(line, text);
    unmute();
    return common_end();
  }

  template <class Order>
  int32_t plain(Order order, int line, uint32_t text) {
    if (order() == 0) return failed(line, text);
    return common_end();
  }

  int32_t attack() {
    const uint32_t ax = arg(kNetArg1), ay = arg(kNetArg2), tx = arg(kNetArg3), ty = arg(kNetArg4);
    const int32_t attacker_view = IsCellInLocalView(ctx, ax, ay);
    const int32_t target_view = IsCellInLocalView(ctx, tx, ty);
    if (attacker_view == 0 && target_view == 0) {
      mute();
    } else if (cell_has_unit(tx, ty)) {
      follow(tx, ty, true);
    } else if (target_view == 2) {
      GuestFrame frame(ctx);
      const uint32_t cell = frame.alloc(8);
      ctx.write32(cell, 0xffffffffu);
      ctx.write32(cell + 4, 0xffffffffu);
      FindLocalUnitNearCell(ctx, tx, ty, cell, cell + 4);
      // With no unit of ours next to the target nothing is written: the game
      // would send the camera to the stack's leftover x and a y of 2, so the
      // camera stays where it is instead.
      if (ctx.read32(cell) != 0xffffffffu) follow(ctx.read32(cell), ctx.read32(cell + 4), true);
    } else if (cell_has_unit(ax, ay)) {
      follow(ax, ay, true);
    } else {
      mute();
    }
    if (IssueAttackOrder(ctx, ax, ay, tx, ty) == 0) return failed(3163, 0x4cd13cu);
    if (camera_moved) come_back();
    if (muted) unmute();
    return common_end();
  }

  // The notice about the sender: its name, bank-3 text 128 and its number.
  void player_notice(uint32_t notice) {
    GuestFrame frame(ctx);
    const uint32_t name = frame.alloc(kNameSize);
    GetNetPlayerName(ctx, sender(), name);
    // The name is another machine's: it is cut to the buffer.
    ctx.write8(name + kNameSize - 1, 0);
    int32_t bank = -1;
    const uint32_t text = bank3_text(ctx, kEndNoticeText, bank);
    // With the bank's text (the user's files) the notice may outgrow its line.
    format_bounded_text(ctx, notice, kChatTextSize, kEndNoticeFormat, {name, text, sender() + 1});
    restore_bank(ctx, bank);
  }

  void set_phase_unless_waiting(int32_t phase) {
    const int32_t now = GetTurnPhase(ctx);
    if (now != 5 && now != 6 && now != 1) SetTurnPhase(ctx, phase);
  }

  int32_t notice(int32_t phase, bool leaves) {
    GuestFrame frame(ctx);
    const uint32_t text = frame.alloc(kChatTextSize);
    log(leaves ? kPlayerLeavesFormat : kPlayerNoticeFormat, {arg(kNetArg1), hour, minute});
    player_notice(text);
    FormatNetMessageB(ctx, text);
    if (leaves) {
      remove_units_of_slot(ctx, sender());
      if (IsMultiSideGame(ctx) == 0) run_status_pass(ctx);
    }
    LoadTurnPictures(ctx);
    set_phase_unless_waiting(phase);
    return common_end();
  }

  int32_t turn_end() {
    log(kTurnEndFormat, {hour, minute});
    if (BeginNextTurn(ctx) == 0) return failed(2794, kTurnFailedText);
    if (PlaySoundSlot(ctx, ctx.read_i32(kTurnSoundSlot), 0) == 0) debug_log(ctx, kSoundFailedText, 2804, kTurnSourceFile);
    return common_end();
  }

  int32_t default_body(uint16_t code) {
    if (code < kFirstGameCode && IsLobbyLaunched(ctx) == 0) SetSetupMessageFlag(ctx, 1);
    log(kDefaultFormat, {code, hour, minute});
    return common_end();
  }

  int32_t game_message() {
    const uint16_t code = ctx.read16(msg + kNetCode);
    if (code < kFirstTableCode || code > kLastTableCode) return default_body(code);
    const uint32_t target = jump_table_target(ctx, kNetOrderCodeTable, code - kFirstTableCode);
    const uint32_t a1 = arg(kNetArg1), a2 = arg(kNetArg2), a3 = arg(kNetArg3), a4 = arg(kNetArg4);
    switch (target) {
      case 0x47e24b:
        log(0x4cd234u, {a1, a2, hour, minute});
        return plain([&] { return IssueRemoveOrder(ctx, static_cast<int32_t>(a1), static_cast<int32_t>(a2)); },
                     2842, 0x4ccc68u);
      case 0x47e2bb:
        log(0x4cd218u, {a1, a2, hour, minute});
        return plain([&] { return IssuePlaceOrder(ctx, a1, a2, msg + kNetUnitRecord, a3); }, 2886, 0x4cd208u);
      case 0x47e335:
        log(0x4cd1e0u, {a1, a2, a3, a4, hour, minute});
        return watched([&] { return IssueMoveOrder(ctx, a1, a2, a3, a4, ctx.read8(msg + 24)); }, 2946, 0x4cd1d0u);
      case 0x47e3f3:
        log(0x4cd1a8u, {a1, a2, a3, a4, hour, minute});
        return watched([&] { return IssueOrder3(ctx, a1, a2, a3, a4); }, 3011, 0x4cd1d0u);
      case 0x47e499:
        log(0x4cd184u, {a1, a2, a3, hour, minute});
        return silent([&] { return IssueSpecialOrder(ctx, a1, a2, a3); }, 3067, 0x4cd174u);
      case 0x47e516:
        log(0x4cd14cu, {a1, a2, a3, a4, hour, minute});
        return attack();
      case 0x47e63d:
        log(0x4cd11cu, {a1, a2, hour, minute});
        return silent([&] { return IssueSelectOrder(ctx, a1, a2); }, 3217, 0x4cd10cu);
      case 0x47e6b8:
        log(0x4cd0ecu, {a1, a2, hour, minute});
        return plain([&] { return IssueDeselectOrder(ctx, a1, a2); }, 3264, 0x4cd0d8u);
      case 0x47e728:
        log(0x4cd0b0u, {a1, a2, a3, hour, minute});
        return plain([&] { return IssueFacingOrder(ctx, a1, a2, a3); }, 3307, 0x4cd09cu);
      case 0x47e1a4:
        return turn_end();
      case 0x47df49:
        return notice(6, false);
      case 0x47e049:
        return notice(5, true);
      case 0x47e7a0:
        log(kLogOnlyFormat, {sender(), hour, minute});
        return common_end();
      case 0x47e7e6:
        log(kReplayAgainFormat, {sender(), hour, minute});
        SetNetModuleWordE(ctx, 0);
        return common_end();
      case 0x47e83b:
        ShowNetworkMessage2(ctx, sender());
        remove_units_of_slot(ctx, sender());
        return common_end();
      case 0x47e86e:
        return default_body(code);
      default:
        bad_jump_target(PlayNetworkOrders.address, target);
    }
  }

  int32_t session_notice() {
    const int32_t type = ctx.read_i32(msg + kNetEventType);
    const uint32_t slot = ctx.read32(msg + kNetEventSlot);
    log_text(msg + kNetEventText);
    if (type != kSessionPlayerDestroyed && type != kSessionPlayerLeftGroup) return 1;
    if (slot == kNetNoSlot || GetTurnCounter(ctx) == 0) return 1;
    GuestFrame frame(ctx);
    const uint32_t name = frame.alloc(kNameSize);
    // The game's buffer holds 128 bytes and a peer's name may be longer: the
    // name goes into a larger one and is cut to 128.
    const bool named = GetNetPlayerName(ctx, slot, name) != 0;
    ctx.write8(name + kSessionNameSize - 1, 0);
    // Slots beyond the four the session binds to players name nobody.
    if (!named || slot >= static_cast<uint32_t>(kChatSlots)) return 1;
    const int32_t player = GetPlayerOfNetSlot(ctx, slot);
    RemoveAllUnitsOfPlayer(ctx, static_cast<uint32_t>(player));
    if (static_cast<int32_t>(GetCurrentPlayer(ctx)) == player) {
      if (BeginNextTurn(ctx) == 0) return failed(3462, kTurnFailedText);
      if (PlaySoundSlot(ctx, ctx.read_i32(kTurnSoundSlot), 0) == 0)
        debug_log(ctx, kSoundFailedText, 3472, kTurnSourceFile);
    }
    return 1;
  }
};

}  // namespace

GUEST_BODY(PlayNetworkOrders)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t msg = frame.alloc(kNetMessageSize);
  // The receive copies only the bytes the sender sent: a short message would
  // leave its unsent fields as whatever this stack held before.
  guest_fill(ctx, msg, 0, kNetMessageSize);
  if (ReceiveNetMessages(ctx, msg + kMessage) == 0) return 1;
  DisableOrderPanel(ctx);
  const uint32_t time = frame.alloc(16);
  call_guest<Stdcall, void(uint32_t)>(ctx, ctx.read32(kGetLocalTimeSlot), time);
  Replay replay{ctx, msg, ctx.read16(time + 8), ctx.read16(time + 10)};
  switch (ctx.read16(msg + kNetKind)) {
    case kNetKindChat:
      ShowNetworkMessage(ctx, msg + kNetChatText, replay.sender(), ctx.read_i32(msg + kNetChatOut),
                         msg + kNetChatMarks);
      return 1;
    case kNetKindSession:
      return replay.session_notice();
    case kNetKindGame:
      return replay.game_message();
    default:
      replay.log(kUnknownKindFormat, {ctx.read16(msg + kNetKind), replay.hour, replay.minute});
      return 1;
  }
}

}  // namespace game::exe
