// The player page of a network session: the host removes players, returns
// to the set-up or starts the game; everyone chats or leaves.
#include "exe/common/guest_text.h"
#include "exe/common/kernel_imports.h"
#include "exe/display/display.h"
#include "exe/display/options.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/session/page_internal.h"
#include "exe/turns/network.h"

namespace game::exe {

using namespace pages;

namespace {

constexpr int32_t kChatWindow = 4;
constexpr int32_t kChatWidth = 340;
constexpr int32_t kChatLength = 63;
constexpr int32_t kSetupWindow = 6;
constexpr uint32_t kStartPauseMs = 2000;

bool hosting(GuestContext& ctx) { return ctx.read_i32(kNetRole) == kNetRoleHost; }

void remove_player(GuestContext& ctx, int32_t slot) {
  SendLobbyNotice(ctx, static_cast<uint32_t>(slot), kNoticeHostLeaves);
  SendLobbyNotice(ctx, static_cast<uint32_t>(slot), kNoticeRefresh);
}

void back_to_setup(GuestContext& ctx) {
  if (SelectFirstPlayerInGame(ctx) == 0) debug_log(ctx, "RunPlayerPage: no player");
  LoadPendingSetup(ctx);
  ShowSetupPage(ctx);
  // Both texts are 261 bytes: the bound never cuts.
  copy_guest_text(ctx, image_word(lobby_image_data().mission_name),
                  GetMissionFileName(ctx), kLobbyMissionNameSize);
}

int32_t start_game(GuestContext& ctx, uint32_t screen_code) {
  SendLobbyNotice(ctx, kNetAllPlayers, kNoticeRefresh);
  call_guest<Stdcall, void(uint32_t)>(ctx, ctx.read32(kSleepSlot), kStartPauseMs);
  RefreshNetPlayers(ctx);
  const int32_t n = DrawStartNumber(ctx);
  SetStartNumber(ctx, n);
  SendLobbyNotice(ctx, kNetAllPlayers, kNoticeStart, n);
  BindNetPlayersToGamePlayers(ctx);
  set_screen_code(ctx, screen_code, kScreenGame);
  // The game starts all the same when the session can't be marked running.
  if (UpdateNetSessionDesc(ctx) == 0) debug_log(ctx, "RunPlayerPage: session description", GetNetErrorText(ctx));
  ResetNetworkChat(ctx);
  // The name this player took part under becomes the remembered one.
  // Room for a whole session name (the look-up copies up to 255
  // characters), then cut to the options record's field.
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNetNameField);
  if (GetGamePlayerNetName(ctx, GetLocalGamePlayer(ctx), name) == 0) debug_log(ctx, "RunPlayerPage: name");
  copy_guest_text(ctx, kOptionsName, name, kOptionsNameSize);
  if (SaveOptionsFile(ctx) == 0) debug_log(ctx, "RunPlayerPage: options");
  return 1;
}

void leave(GuestContext& ctx) {
  const bool host = hosting(ctx);
  SendLobbyNotice(ctx, kNetAllPlayers, host ? kNoticeHostLeaves : kNoticePlayerLeaves);
  if (host) SendLobbyNotice(ctx, kNetAllPlayers, kNoticeRefresh);
  ShowLobbyStartPage(ctx);
}

}  // namespace

int32_t RunPlayerPage(GuestContext& ctx, int32_t window, uint32_t screen_code) {
  switch (window) {
    case 1:
    case 2:
    case 3: remove_player(ctx, window); return 0;
    case kChatWindow: return StartTextWindowEdit(ctx, kChatWindow, kChatWidth, kChatLength, false);
    case kSetupWindow: back_to_setup(ctx); return 0;
    case kContinueWindow: return start_game(ctx, screen_code);
    case kPlayerLeaveWindow: leave(ctx); return 0;
    default: return 0;
  }
}

}  // namespace game::exe
