// The in-game panel's sixteen commands. The runtime's give-up question wraps
// the routine's address.
#include "exe/display/event_messages.h"
#include "exe/display/mouse.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/screens/ingame_controls.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/units.h"

namespace game::exe {

namespace p = game_panel;

namespace {

// Turns a panel command number from 1 to 16 into its effect. Some commands act at once on the
// view, selection or panel mode and return 0, while others hand back a nonzero request code and
// leave the rest to the caller. Four of these also move the hovered button into the lit words
// first. The give-up command does its whole work here, messages and unit removal included, before
// it returns 1.
constexpr int32_t kCrossCursor = 10;

// The hovered panel button becomes the highlighted one's memory, and none is
// hovered.
int32_t reset_panel(GuestContext& ctx, int32_t request) {
  // The hover words are copied before the loop below overwrites them with all ones; the other
  // order would lose the button.
  ctx.write32(p::kLitStrip, ctx.read32(p::kHoverStrip));
  ctx.write32(p::kLitRow, ctx.read32(p::kHoverRow));
  ctx.write32(p::kLitFrame, ctx.read32(p::kHoverFrame));
  for (uint32_t word : {p::kHoverStrip, p::kHoverRow, p::kHoverFrame}) ctx.write32(word, 0xffffffffu);
  return request;
}

void wait_a_second(GuestContext& ctx) {
  call_guest<Stdcall, void(uint32_t)>(ctx, ctx.read32(kSleepSlot), 1000u);
}

int32_t give_up(GuestContext& ctx) {
  // Outside a mode 2 game no unit is removed here; only the status notice goes out.
  if (GetGameMode(ctx) != 2) {
    SendPlayerStatusNotice(ctx);
    return 1;
  }
  const int32_t slot = GetLocalNetSlot(ctx);
  if (GetTurnCounter(ctx) == 0) {
    send_order_message(ctx, kNoticeGiveUpFirst, {slot});
  } else {
    send_order_message(ctx, kNoticeGiveUp, {slot});
    // Sleep blocks the calling thread for 1000 ms, so the turn-end notice follows about a second
    // later, and the removal of the units a second after that.
    wait_a_second(ctx);
    send_order_message(ctx, kNoticeTurnEnd, {slot});
    wait_a_second(ctx);
  }
  RemoveAllUnitsOfPlayer(ctx, static_cast<uint32_t>(GetLocalGamePlayer(ctx)));
  if (IsMultiSideGame(ctx) == 0) {
    for (int32_t player = 0; player < CountActivePlayers(ctx); ++player) {
      // Status 5 is written first, so the evaluation runs with that value in place, and its result
      // then replaces it.
      SetPlayerStatus(ctx, player, 5);
      SetPlayerStatus(ctx, player, EvaluatePlayerStatus(ctx, player));
    }
  }
  // This comes last because the notices above are sent while the local network player still
  // exists.
  DestroyLocalNetPlayer(ctx, GetLocalNetSlot(ctx));
  return 1;
}

}  // namespace

GUEST_BODY(GameMenuCommand)(GuestContext& ctx, int32_t command) {
  // The unsigned comparison catches both ends: command 0 wraps to 0xffffffff and 17 gives 16, so
  // both return 9, while 16 gives the last index, 15.
  if (static_cast<uint32_t>(command - 1) > 15) return 9;
  const uint32_t body = jump_table_target(ctx, kMenuCommandTable, static_cast<uint32_t>(command - 1));
  // The table yields a guest code address, so the cases are addresses and not command numbers.
  switch (body) {
    case 0x45391c:
      if (ctx.read32(p::kMode) != 0) {
        SetCursorKind(ctx, 0);
        ctx.write32(p::kMode, 0);
      } else {
        SetCursorKind(ctx, kCrossCursor);
        ctx.write32(p::kMode, 1);
      }
      return 0;
    case 0x453961:
      if (CountActivePlayers(ctx) == 1 && IsMultiSideGame(ctx) == 0) {
        if (OpenMessageFile(ctx, GetMissionFileName(ctx), 220, 100, 200, 300, 0, 66, 48) == 0) {
          debug_log(ctx, "mission message not opened");
        }
      } else {
        ctx.write32(view::kPlayerPanelRequest, 1);
      }
      return 0;
    case 0x4539d5: return reset_panel(ctx, 4);
    case 0x453a16: return reset_panel(ctx, 3);
    case 0x453a57: return reset_panel(ctx, 8);
    case 0x453a98: return reset_panel(ctx, 7);
    case 0x453ad9: return 6;
    case 0x453ae6: return 5;
    case 0x453af3: return 2;
    case 0x453b00:
      // The unit count guards only the step to the next unit; the view mode is applied either way.
      if (CountPlayerUnits(ctx, GetCurrentPlayer(ctx)) != 0) SelectNextUnit(ctx, 1);
      ApplyGameViewMode(ctx);
      return 0;
    case 0x453b30: FocusOnNextPlayerUnit(ctx); return 0;
    case 0x453b3f: return give_up(ctx);
    case 0x453c56:
      ctx.write32(view::kMode, view::kModeOverview);
      ShowMapOverview(ctx);
      return 0;
    case 0x453c65:
      if (GetTurnCounter(ctx) == 0) InitCameraPresets(ctx);
      SetCellView(ctx);
      return 0;
    case 0x453c82: SetUnitEyeView(ctx); return 0;
    case 0x453c91: SetViewMode2(ctx); return 0;
    default: bad_jump_target(0x453915u, body);
  }
}

}  // namespace game::exe
