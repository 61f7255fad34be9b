// The session screen's network pump: chat lines, joins and leaves, and the
// session notices before a game starts (set-up, start, leaving, a missing
// mission, versions); the host's set-up message; the binding of the network
// slots to game players; the host's version check.
#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/window_messages.h"
#include "exe/display/display.h"
#include "exe/display/list_boxes.h"
#include "exe/display/options.h"
#include "exe/display/text_windows.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/session/session_internal.h"
#include "exe/session/session_screen.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_state.h"
#include "exe/turns/network.h"

namespace game::exe {

using lobby::set;

namespace {

constexpr uint32_t kPlayerNameField = 256;

void draw(GuestContext& ctx) {
  if (DrawLobbyScreen(ctx) == 0) debug_log(ctx, "PollLobbyNetwork: draw");
}

void refresh_and_draw(GuestContext& ctx) {
  RefreshNetPlayers(ctx);
  RefreshPlayerPageTexts(ctx);
  draw(ctx);
}

// Hands the pending action to the session screen's handler at once.
void wake_handler(GuestContext& ctx, int32_t action) {
  set(ctx, lobby_image_data().pending_action, action);
  call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, ctx.read32(kSendMessageASlot), ctx.read32(kMainWindow), wm::kWmMouseMove, 0, 0);
}

// A mission name a set-up may name: a bare file name of the mission
// directory, at most 260 characters. The name comes from a peer and becomes
// part of a file path: a drive, a folder or ".." in it would have this game
// read files outside the mission directory, and a longer one would overrun
// the mission name's buffer.
bool bare_file_name(const std::string& name) {
  if (name.size() > kMissionNameLongest) return false;
  if (name.find_first_of(":\\/") != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

int32_t apply_setup(GuestContext& ctx, uint32_t m) {
  if (IsNetworkGame(ctx) != kNetRoleJoined) return 1;
  // Only the host sends the set-up (the receive has matched the sender's
  // slot with the player the network names): a set-up from another player
  // is none of this session's, and would rewrite the options, balances and
  // mission the host chose.
  if (ctx.read_i16(m + kNetMessageSender) != kHostNetSlot) return 0;
  const std::string name = recomp::read_guest_bytes_until_nul(ctx, m + kSetupMissionName, kMissionNameLongest + 1);
  const bool usable = bare_file_name(name);
  const uint32_t mission = GetMissionFileName(ctx);
  if (usable) {
    recomp::copy_to_guest(ctx, mission, name.data(), static_cast<uint32_t>(name.size()));
    ctx.write8(mission + static_cast<uint32_t>(name.size()), 0);
  } else {
    ctx.write8(mission, 0);
  }
  SetSessionOption3(ctx, ctx.read_i32(m + kSetupOption3));
  SetSessionOption2(ctx, ctx.read_i32(m + kSetupOption2));
  for (int32_t p = 0; p < 4; ++p)
    SetPlayerValue(ctx, p, ctx.read_i32(m + kSetupBalances + 4 * static_cast<uint32_t>(p)));
  SetSessionValue6(ctx, ctx.read_i32(m + kSetupSessionValue6));
  SetStartSlotValue(ctx, ctx.read8(m + kSetupStartSlot));
  SetNetworkByte(ctx, ctx.read8(m + kSetupNetworkByte));
  SetSessionOption1(ctx, ctx.read_i32(m + kSetupOption1));
  set(ctx, lobby_image_data().setup_valid, 1);
  // A name refused above is answered as a missing mission file: this game
  // cannot load it, and the host then shows the set-up as not usable.
  if (!usable || (!name.empty() && MissionFileExists(ctx) == 0)) {
    GuestFrame frame(ctx);
    const uint32_t reply = frame.alloc(kNetMessageSize);
    // The reply names only its kind and code; the rest of the message would
    // go to every player as whatever this stack held before.
    guest_fill(ctx, reply, 0, kNetMessageSize);
    ctx.write16(reply + kNetMessageKind, kNetSessionNotice);
    ctx.write16(reply + kNetMessageCode, kNoticeMissionMissing);
    SendNetMessage(ctx, kNetAllPlayers, reply, kNetMessageSize);
    set(ctx, lobby_image_data().setup_valid, 0);
  }
  refresh_and_draw(ctx);
  return 1;
}

int32_t start_game(GuestContext& ctx, uint32_t m) {
  // Only the host starts the game: a start from another player would take
  // this game out of the session while the host still waits on its page.
  if (IsNetworkGame(ctx) != kNetRoleJoined || ctx.read_i16(m + kNetMessageSender) != kHostNetSlot) return 0;
  // The host draws the number from 1 to 20 and keeps it as its own start
  // number, which the players' set-up reads when the game begins; any other
  // number is no host's of this game, and this game would begin otherwise
  // than the host's.
  const int32_t number = ctx.read_i32(m + kNoticeNumber);
  if (number < kStartNumberLow || number > kStartNumberHigh) return 0;
  SetStartNumber(ctx, number);
  wake_handler(ctx, kLobbyActionStart);
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kPlayerNameField);
  if (GetGamePlayerNetName(ctx, GetLocalGamePlayer(ctx), name) == 0) debug_log(ctx, "PollLobbyNetwork: name");
  // The session's name may run to 255 characters: it is cut to the options
  // record's 64-byte field, which a whole copy would run past.
  copy_guest_text(ctx, kOptionsName, name, kOptionsNameSize);
  if (SaveOptionsFile(ctx) == 0) debug_log(ctx, "PollLobbyNetwork: options");
  ResetNetworkChat(ctx);
  return 1;
}

int32_t session_notice(GuestContext& ctx, uint32_t m) {
  const uint16_t code = ctx.read16(m + kNetMessageCode);
  const int32_t sender = ctx.read_i16(m + kNetMessageSender);
  if (code < 3 || code > 30) {
    // A notice no game of this version sends: someone of another version.
    if (code < 20 && IsLobbyLaunched(ctx) == 0) SetSetupMessageFlag(ctx, 1);
    RefreshPlayerPageTexts(ctx);
    draw(ctx);
    return 1;
  }
  switch (code) {
    case kNoticeRefresh:
    case kNoticePlayerLeaves:
      set(ctx, lobby_image_data().setup_valid, 1);
      SendGameSetupMessage(ctx);
      refresh_and_draw(ctx);
      return 1;
    case kNoticeHostLeaves:
      // Only the host closes the session or removes a player; from anyone
      // else the notice would send this game back to the start page.
      if (sender != kHostNetSlot) return 0;
      wake_handler(ctx, kLobbyActionStartPage);
      return 1;
    case kNoticeStart: return start_game(ctx, m);
    case kNoticeGameSetup: return apply_setup(ctx, m);
    case kNoticeMissionMissing:
      if (IsNetworkGame(ctx) != kNetRoleHost) return 1;
      set(ctx, lobby_image_data().setup_valid, 0);
      refresh_and_draw(ctx);
      return 1;
    case kNoticeVersion:
      SetNetPlayerVersion(ctx, sender, ctx.read_i32(m + kNoticeNumber), m + kNoticeText);
      RefreshPlayerPageTexts(ctx);
      draw(ctx);
      return 1;
    case kNoticeVersionCheck: {
      GuestFrame frame(ctx);
      const uint32_t number = frame.alloc(4);
      const uint32_t text = frame.alloc(kNetVersionField);
      if (GetNetPlayerVersion(ctx, sender, number, text) == 0) return 0;
      if (ctx.read_i32(number) >= ctx.read_i32(kVersionNumber)) return 0;
      wake_handler(ctx, kLobbyActionStartPage);
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

int32_t PollLobbyNetwork(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t m = frame.alloc(kNetMessageSize);
  // The receive copies only the bytes the sender sent: a short message would
  // leave its unsent fields as whatever this stack held before.
  guest_fill(ctx, m, 0, kNetMessageSize);
  if (ReceiveNetMessages(ctx, m) == 0) return 0;
  switch (ctx.read16(m + kNetMessageKind)) {
    case kNetChatLine: {
      const int32_t slot = ctx.read_i16(m + kNetMessageSender);
      // The slot chooses the bank text the line replaces, one of the five
      // player lines of the page (texts 50 to 54); a slot outside them
      // would overwrite another of the bank's texts.
      if (slot < 0 || slot >= kNetPlayerSlots) return 0;
      // The line ends within the message, whatever the sender put there.
      constexpr uint32_t kRoom = kNetMessageReceived - kChatText;
      const uint32_t line = frame.alloc(kRoom);
      copy_guest_text(ctx, line, m + kChatText, kRoom);
      if (SetBankText(ctx, kChatBankText + slot, line) == 0) return 0;
      RefreshPlayerPageTexts(ctx);
      draw(ctx);
      return 1;
    }
    case kNetSystemEvent:
      SendGameSetupMessage(ctx);
      refresh_and_draw(ctx);
      return 1;
    case kNetSessionNotice: return session_notice(ctx, m);
    default: return 0;
  }
}

static void SendGameSetupMessageBody(GuestContext& ctx) {
  if (IsNetworkGame(ctx) != kNetRoleHost) return;
  GuestFrame frame(ctx);
  const uint32_t m = frame.alloc(kNetMessageSize);
  // The fields the set-up does not use would otherwise go to every player
  // as whatever this stack held before.
  guest_fill(ctx, m, 0, kNetMessageSize);
  copy_guest_text(ctx, m + kSetupMissionName, GetMissionFileName(ctx), kMissionNameLongest + 1);
  for (int32_t p = 0; p < 4; ++p)
    ctx.write32(m + kSetupBalances + 4 * static_cast<uint32_t>(p), static_cast<uint32_t>(GetPlayerValue(ctx, p)));
  ctx.write32(m + kSetupSessionValue6, static_cast<uint32_t>(GetSessionValue6(ctx)));
  ctx.write32(m + kSetupStartSlot, GetStartSlotValue(ctx));
  ctx.write32(m + kSetupOption3, static_cast<uint32_t>(GetSessionOption3IfOff(ctx)));
  ctx.write32(m + kSetupOption2, static_cast<uint32_t>(GetSessionOption2(ctx)));
  ctx.write32(m + kSetupNetworkByte, GetNetworkByte(ctx));
  ctx.write32(m + kSetupOption1, static_cast<uint32_t>(GetSessionOption1(ctx)));
  ctx.write16(m + kNetMessageKind, kNetSessionNotice);
  ctx.write16(m + kNetMessageCode, kNoticeGameSetup);
  SendNetMessage(ctx, kNetAllPlayers, m, kNetMessageSize);
}

static int32_t BindNetPlayersToGamePlayersBody(GuestContext& ctx) {
  for (int32_t p = 0; p < 4; ++p) SetPlayerSlotState(ctx, p, 0);
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kPlayerNameField);
  int32_t player = 0;
  for (int32_t slot = 0; slot < kNetBindings; ++slot) {
    if (GetNetPlayerName(ctx, static_cast<uint32_t>(slot), name) == 0) continue;
    SetPlayerName(ctx, player, name);
    SetPlayerSlotState(ctx, player, 1);
    BindNetSlotToPlayer(ctx, slot, player);
    ++player;
  }
  return 1;
}

int32_t CheckPlayerVersions(GuestContext& ctx) {
  if (IsNetworkGame(ctx) != kNetRoleHost) return 1;
  if (IsLobbyLaunched(ctx) != 0) return 1;
  GuestFrame frame(ctx);
  const uint32_t number = frame.alloc(4);
  const uint32_t text = frame.alloc(kNetVersionField);
  for (int32_t slot = 0; slot < kNetBindings; ++slot) {
    if (GetNetPlayerVersion(ctx, slot, number, text) != 0 && ctx.read_i32(number) != ctx.read_i32(kVersionNumber))
      return 0;
  }
  SetSetupMessageFlag(ctx, 0);
  return 1;
}

void SendLobbyChatLine(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t m = frame.alloc(kNetMessageSize);
  // The bytes past the line would otherwise go to every player as whatever
  // this stack held before.
  guest_fill(ctx, m, 0, kNetMessageSize);
  ctx.write16(m + kNetMessageKind, kNetChatLine);
  // The typed line is the chat window's 64-byte text and the entry format
  // the game's, so the line fits the message: the bounds never cut it.
  const uint32_t typed = frame.alloc(kWindowTextSize);
  copy_guest_text(ctx, typed, GetTextWindowText(ctx, 4), kWindowTextSize);
  format_bounded_text(ctx, m + kChatText, kNetMessageReceived - kChatText,
                      image_word(net_image_data().player_entry_format),
                      {static_cast<uint32_t>(GetLocalNetSlot(ctx) + 1), typed});
  SendNetMessage(ctx, kNetAllPlayers, m, kNetMessageSize);
}

// The session screen's routines without guest addresses, behind their hooks.
namespace {
const bool kSendGameSetupMessageProvided = (SendGameSetupMessage.provide([](GuestContext& ctx) {
  SendGameSetupMessageBody(ctx);
  return 0;
}), true);
const bool kBindNetPlayersToGamePlayersProvided = (BindNetPlayersToGamePlayers.provide(BindNetPlayersToGamePlayersBody), true);
}  // namespace

}  // namespace game::exe
