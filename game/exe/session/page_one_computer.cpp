// The set-up page of a game at one computer: how many players, their names,
// game mode 3 or 4, then on to the game set-up or to a saved game.
#include "exe/common/guest_text.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/text_windows.h"
#include "exe/players/players.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/session/page_internal.h"

namespace game::exe {

using namespace pages;

namespace {

constexpr int32_t kNameWindows = 4;
constexpr int32_t kNameWidth = 160;
constexpr int32_t kNameLength = 20;
constexpr int32_t kPlayerCountItem = 7;
constexpr int32_t kSeveralPlayersItem = 5;
constexpr int32_t kOnePlayerItem = 6;
constexpr int32_t kCursorKindSystem = 255;
constexpr int32_t kLoadKind = 4;

void choose_player_count(GuestContext& ctx, int32_t k) {
  for (int32_t w = 0; w < kNameWindows; ++w) {
    if (w < k) OpenTextWindow(ctx, w);
    else CloseTextWindow(ctx, w);
  }
  int32_t count = 0;
  for (int32_t w = 0; w < kNameWindows; ++w)
    if (IsTextWindowOpen(ctx, w) != 0) ++count;
  SetMenuItemValue(ctx, kPlayerCountItem, count == 1 ? kOnePlayerText : kPlayersText);
  if (count < 2) {
    CloseTextWindow(ctx, kGameModeWindow);
    show_bank_text(ctx, kGameModeWindow, kModeThreeText);
    SetGameMode(ctx, 3);
    SetMenuItemFlag(ctx, kOnePlayerItem);
    ClearMenuItemFlag(ctx, kSeveralPlayersItem);
  } else {
    OpenTextWindow(ctx, kGameModeWindow);
    SetMenuItemFlag(ctx, kSeveralPlayersItem);
    ClearMenuItemFlag(ctx, kOnePlayerItem);
  }
  if (count == 0) CloseTextWindow(ctx, kContinueWindow);
  else OpenTextWindow(ctx, kContinueWindow);
  redraw(ctx);
}

void switch_game_mode(GuestContext& ctx) {
  if (GetGameMode(ctx) == 3) {
    show_bank_text(ctx, kGameModeWindow, kModeFourText);
    SetGameMode(ctx, 4);
  } else {
    show_bank_text(ctx, kGameModeWindow, kModeThreeText);
    SetGameMode(ctx, 3);
  }
  redraw(ctx);
}

int32_t continue_to_setup(GuestContext& ctx) {
  for (uint32_t p = 0; p < GetPlayerSlotCount(ctx); ++p) {
    const auto player = static_cast<int32_t>(p);
    // Only the four name windows stand for players: the slot count is game
    // state, and a window past them is one of the page's buttons, open, whose
    // caption would become a fifth player's name.
    if (player < kNameWindows && IsTextWindowOpen(ctx, player) != 0) {
      uint32_t text = GetTextWindowText(ctx, player);
      if (ctx.read8(text) == 0) text = image_word(session_page_data().default_player_name);
      // The name field holds the name and its terminator.
      GuestFrame frame(ctx);
      const uint32_t name = frame.alloc(kPlayerNameSize);
      copy_guest_text(ctx, name, text, kPlayerNameSize);
      SetPlayerName(ctx, player, name);
      SetPlayerSlotState(ctx, player, 1);
    } else {
      SetPlayerSlotState(ctx, player, 0);
    }
  }
  if (GetGameMode(ctx) == 4) SetSessionOption3(ctx, 0);
  if (CountActivePlayers(ctx) == 1 && GetGameMode(ctx) != 2) SetSessionOption2(ctx, 0);
  if (SelectFirstPlayerInGame(ctx) == 0) debug_log(ctx, "RunOneComputerPage: no player");
  LoadPendingSetup(ctx);
  ShowSetupPage(ctx);
  return 1;
}

void load_saved_game(GuestContext& ctx) {
  SetCursorKind(ctx, kCursorKindSystem);
  ResetTextWindowFocus(ctx);
  redraw(ctx);
  SetSaveKind(ctx, kLoadKind);
  RequestScreen(ctx, kScreenSaveOverlay);
  SwitchScreen(ctx);
}

}  // namespace

int32_t RunOneComputerPage(GuestContext& ctx, int32_t window) {
  if (window >= 0 && window < kNameWindows) return StartTextWindowEdit(ctx, window, kNameWidth, kNameLength, true);
  if (window >= 4 && window <= 7) {
    choose_player_count(ctx, window - 3);
    return 0;
  }
  switch (window) {
    case kGameModeWindow: switch_game_mode(ctx); return 0;
    case kContinueWindow: return continue_to_setup(ctx);
    case kOneComputerLoadWindow: load_saved_game(ctx); return 0;
    case kOneComputerBackWindow: ShowLobbyStartPage(ctx); return 0;
    default: return 0;
  }
}

}  // namespace game::exe
