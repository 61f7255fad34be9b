// The main page of the between-mission screen: the current player's name,
// capacity, balance and squad size, and over the dimmed map either the
// mission's message page or the players' panel.
#include "exe/between_missions/prep_page_common.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/display/blitter.h"
#include "exe/display/event_messages.h"
#include "exe/display/text_windows.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace prep;

namespace {

// One player against the computer in a game of one side: the mission's page.
bool single_player_game(GuestContext& ctx) { return CountActivePlayers(ctx) == 1 && IsMultiSideGame(ctx) == 0; }

}  // namespace

GUEST_BODY(OpenPrepMainPage)(GuestContext& ctx) {
  if (!run_page_script(ctx, DrawPrepMainPage.address, 0, "OpenPrepMainPage: menu script")) return 0;
  ClearExtraObject(ctx);
  const int32_t player = GetCurrentPlayer(ctx);
  RecomputeUnitVisibility(ctx, static_cast<uint32_t>(player));
  if (single_player_game(ctx)) OpenTextWindow(ctx, 3);
  else CloseTextWindow(ctx, 3);

  bool squad_window = true;
  if (CountPlayerUnits(ctx, static_cast<uint32_t>(player)) == 0) {
    if (CountRosterUnits(ctx, player) == 0) squad_window = false;
    else if (GetGameMode(ctx) == 2) squad_window = word(ctx, kPrepSavedPlayer) == GetLocalGamePlayer(ctx);
  }
  if (squad_window) OpenTextWindow(ctx, 2);
  else CloseTextWindow(ctx, 2);

  if (SetBankText(ctx, 14, GetPlayerName(ctx, player)) == 0) debug_log(ctx, "OpenPrepMainPage: text 14");
  GuestFrame frame(ctx);
  // The number format is a text of the game's data, not known to print a
  // plain number: the buffer has wsprintfA's 1024 bytes, the most it writes,
  // not only the 12 a number and its sign need.
  const uint32_t buffer = frame.alloc(kFormatRoom);
  set_number_text(ctx, 21, buffer, word(ctx, kPrepZoneCellCount), false, "OpenPrepMainPage: text 21");
  set_number_text(ctx, 84, buffer, GetPlayerValue(ctx, player), true, "OpenPrepMainPage: text 84");
  set_number_text(ctx, 90, buffer, CountRosterUnits(ctx, player), false, "OpenPrepMainPage: text 90");
  RedrawPrepScreen(ctx);
  press_under_mouse(ctx);
  return 1;
}

GUEST_BODY(DrawPrepMainPage)(GuestContext& ctx) {
  if (DrawDimmedMapView(ctx, 1) == 0) debug_log(ctx, "DrawPrepMainPage: backdrop");
  SetClipRectEdges(ctx, 0, 0, 640, 480);
  const uint32_t pixels = GetMenuBackgroundPixels(ctx);
  const auto pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  if (single_player_game(ctx) || GetSessionOption1(ctx) != 0) {
    if (OpenMessageFile(ctx, kMissionFileName, 190, 107, 387, 199, 1, 'A', '0') == 0)
      debug_log(ctx, "DrawPrepMainPage: message file");
    DrawEventMessage(ctx, pixels, pitch, 0);
    DismissEventMessage(ctx);
  } else if (DrawPlayerPanel(ctx, pixels, pitch, 190, 119) == 0) {
    debug_log(ctx, "DrawPrepMainPage: player panel");
  }
}

}  // namespace game::exe
