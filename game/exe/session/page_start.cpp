// The intro page, the start page (new campaign game, network game, a game
// of several players at one computer, the two loads, the closing page) and
// the closing page (quit, or back to the menu with its music).
#include "exe/display/mouse.h"
#include "exe/display/text_windows.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/session/page_internal.h"
#include "exe/shell/cd_music.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace pages;

namespace {

constexpr int32_t kCursorKindSystem = 255;
constexpr int32_t kLoadKindSaved = 0;
constexpr int32_t kLoadKindOther = 2;

// Opens the save and load overlay of `kind` over the session screen.
void open_save_overlay(GuestContext& ctx, int32_t kind, bool hide_cursor) {
  SetCursorKind(ctx, kCursorKindSystem);
  if (hide_cursor) SetCursorVisible(ctx, 0);
  ResetTextWindowFocus(ctx);
  redraw(ctx);
  if (hide_cursor) redraw(ctx);
  SetSaveKind(ctx, kind);
  RequestScreen(ctx, kScreenSaveOverlay);
  SwitchScreen(ctx);
}

// The game mode and its player slots, chosen before the next page shows.
void choose_game_mode(GuestContext& ctx, uint8_t mode) {
  SetGameMode(ctx, mode);
  SetUpPlayers(ctx);
  ClearAllRosters(ctx);
}

}  // namespace

int32_t RunIntroPage(GuestContext& ctx, int32_t window) {
  if (window == 0) ShowLobbyStartPage(ctx);
  return 0;
}

int32_t RunStartPage(GuestContext& ctx, int32_t window, uint32_t screen_code) {
  switch (window) {
    case 0:
      PrepareCampaignGame(ctx);
      set_screen_code(ctx, screen_code, kScreenGame);
      return 1;
    case 1:
      choose_game_mode(ctx, 2);
      // 0: a DirectPlay interface still exists; the providers are shown all the same.
      if (ResetNetSession(ctx) == 0) debug_log(ctx, "RunStartPage: reset session");
      ShowProviderPage(ctx);
      return 0;
    case 2:
      choose_game_mode(ctx, 3);
      ShowOneComputerSetupPage(ctx);
      return 0;
    case 3:
      open_save_overlay(ctx, kLoadKindSaved, false);
      return 0;
    case 4:
      open_save_overlay(ctx, kLoadKindOther, true);
      return 0;
    case 5:
      ShowScrollingTextPage(ctx);
      return 1;
    default:
      return 0;
  }
}

int32_t RunClosingPage(GuestContext& ctx, int32_t window, uint32_t screen_code) {
  switch (window) {
    case 0:
      StopMusic(ctx);
      set_screen_code(ctx, screen_code, kScreenQuit);
      return 1;
    case 1: {
      const int32_t music = GetMusicState(ctx);
      if (music == kMusicPlaying || music == kMusicOpen) StopMusic(ctx);
      if (OpenCdDevice(ctx) != 0) {
        SelectMusicTrack(ctx, image_word(session_page_data().menu_track_text));
        StartMusic(ctx);
      }
      ShowLobbyStartPage(ctx);
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace game::exe
