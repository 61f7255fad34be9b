// The two name pages: the player's name, then hosting a new session (with
// the set-up page next) or joining the chosen one (with the player page
// next).
#include "exe/common/guest_format.h"
#include "exe/display/text_windows.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/session/page_internal.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/turns.h"

namespace game::exe {

using namespace pages;

namespace {

constexpr int32_t kNameWindow = 0;
constexpr int32_t kNameWidth = 100;
constexpr int32_t kNameLength = 20;
constexpr int32_t kFirstDefaultText = 50;
constexpr int32_t kPositions = 4;
constexpr uint32_t kSystemTimeSize = 16;
constexpr uint32_t kSystemTimeHour = 8;
constexpr uint32_t kSystemTimeMinute = 10;
// The format is the game's, with one digit put in; the text is cut to the
// room should a changed format run longer.
constexpr uint32_t kDefaultTextSize = 64;

// Bank texts 50..53: the default texts of the four player positions.
void store_default_player_texts(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(kDefaultTextSize);
  const uint32_t format = image_word(session_page_data().default_player_format);
  for (int32_t i = 1; i <= kPositions; ++i) {
    format_bounded_text(ctx, text, kDefaultTextSize, format, {static_cast<uint32_t>(i)});
    SetBankText(ctx, kFirstDefaultText + i - 1, text);  // 0 is only reported
  }
}

int32_t edit_name(GuestContext& ctx) { return StartTextWindowEdit(ctx, kNameWindow, kNameWidth, kNameLength, true); }

void host(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t time = frame.alloc(kSystemTimeSize);
  call_guest<Stdcall, void(uint32_t)>(ctx, ctx.read32(kGetLocalTimeSlot), time);
  // Cut to the session name's field: the name window may hold a longer
  // text than an edit allows (a remembered name), and the format is data.
  const uint32_t name = frame.alloc(kNetNameField);
  const uint32_t player_name = GetTextWindowText(ctx, kNameWindow);
  format_bounded_text(ctx, name, kNetNameField,
                      image_word(session_page_data().session_name_format),
                      {player_name, ctx.read16(time + kSystemTimeHour), ctx.read16(time + kSystemTimeMinute)});
  HandDisplayToWindows(ctx);
  if (HostNetSession(ctx, static_cast<int32_t>(GetPlayerSlotCount(ctx)), name) == 0) {
    TakeDisplayBack(ctx);
    ShowLobbyStartPage(ctx);
    return;
  }
  TakeDisplayBack(ctx);
  // Without the local player the page stays with the session open.
  if (CreateLocalNetPlayer(ctx, player_name) == 0) return;
  SetPlayerSlotState(ctx, 0, 1);
  SelectFirstPlayerInGame(ctx);  // 0 is only reported
  LoadPendingSetup(ctx);
  store_default_player_texts(ctx);
  ShowSetupPage(ctx);
}

void join(GuestContext& ctx) {
  if (CreateLocalNetPlayer(ctx, GetTextWindowText(ctx, kNameWindow)) == 0) {
    debug_log(ctx, "RunJoinNamePage: no local player");
    ShowLobbyStartPage(ctx);
    return;
  }
  store_default_player_texts(ctx);
  ShowPlayerPage(ctx);
}

}  // namespace

int32_t RunHostNamePage(GuestContext& ctx, int32_t window) {
  switch (window) {
    case 0: return edit_name(ctx);
    case 1: host(ctx); return 0;
    case 2: ShowLobbyStartPage(ctx); return 0;
    default: return 0;
  }
}

int32_t RunJoinNamePage(GuestContext& ctx, int32_t window) {
  switch (window) {
    case 0: return edit_name(ctx);
    case 1: join(ctx); return 0;
    case 2: ShowLobbyStartPage(ctx); return 0;
    default: return 0;
  }
}

}  // namespace game::exe
