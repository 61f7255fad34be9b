// What the session screen prepares before a game begins: a one-player
// campaign, and the start values of the mission chosen on the set-up page.
#include "exe/common/guest_format.h"
#include "exe/display/mouse.h"
#include "exe/display/menu_kit.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/screens/screens.h"
#include "exe/session/session_internal.h"
#include "exe/session/session_screen.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr uint32_t kMissionPathRoom = 260;

// The full name of a mission file of directory 9.
// The folder is the user's and the name may be a peer's or a saved game's;
// together they can pass the room, which the game's format would overrun.
void mission_path(GuestContext& ctx, uint32_t out, uint32_t name) {
  format_bounded_text(ctx, out, kMissionPathRoom, image_word(lobby_image_data().mission_path_format),
                      {GetPathEntry(ctx, 9), name});
}

}  // namespace

static int32_t PrepareCampaignGameBody(GuestContext& ctx) {
  const bool base = GetGameVariant(ctx) == 0;
  const uint32_t first = base ? image_word(lobby_image_data().base_first_mission)
                              : image_word(lobby_image_data().addon_first_mission);
  const int32_t argument = base ? 1 : 0;
  const uint8_t side = base ? 1 : 2;
  GuestFrame frame(ctx);
  const uint32_t path = frame.alloc(kMissionPathRoom);
  mission_path(ctx, path, first);
  if (FileExists(ctx, path) == 0) return 0;
  SetResultScreenArg(ctx, argument);
  SetGameMode(ctx, 1);
  SetSessionByte2(ctx, side);
  SetUpPlayers(ctx);
  ClearAllRosters(ctx);
  if (BuildStartingRoster(ctx, side) == 0) debug_log(ctx, "PrepareCampaignGame: starting roster");
  SetCurrentPlayer(ctx, 0);
  SetPlayerSlotState(ctx, 0, 1);
  return 1;
}

static void ApplyChosenMissionDefaultsBody(GuestContext& ctx) {
  const uint32_t chosen = image_word(lobby_image_data().mission_name);
  if (ctx.read8(chosen) != 0) {
    GuestFrame frame(ctx);
    const uint32_t path = frame.alloc(kMissionPathRoom);
    mission_path(ctx, path, chosen);
    if (ReadMissionRecord(ctx, path) == 0) debug_log(ctx, "ApplyChosenMissionDefaults: mission");
    if (CountActivePlayers(ctx) == 1 && GetGameMode(ctx) != 2) {
      const int32_t slots = static_cast<int32_t>(GetPlayerSlotCount(ctx));
      for (int32_t p = 0; p < slots; ++p) SetPlayerValue(ctx, p, GetMissionPlayerSetting(ctx, p));
      SetStartSlotValue(ctx, static_cast<uint8_t>(GetMissionValueB(ctx)));
      SetSessionValue6(ctx, GetMissionValueA(ctx));
    }
  }
  PressMenuItem(ctx, GetMouseX(ctx), GetMouseY(ctx));
}

// The session screen's routines without guest addresses, behind their hooks.
namespace {
const bool kPrepareCampaignGameProvided = (PrepareCampaignGame.provide(PrepareCampaignGameBody), true);
const bool kApplyChosenMissionDefaultsProvided = (ApplyChosenMissionDefaults.provide([](GuestContext& ctx) {
  ApplyChosenMissionDefaultsBody(ctx);
  return 0;
}), true);
}  // namespace

}  // namespace game::exe
