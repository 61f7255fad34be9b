// The turn screen's message handler: the chat first in a network game, the
// give-up key in the phase that shows the current player's turn, and on a
// click or key the decision of what comes next.
#include "exe/common/kernel_imports.h"
#include "exe/common/window_messages.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/mouse.h"
#include "exe/display/presentation.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/screens/screens.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/window_helpers.h"
#include "exe/turns/network.h"
#include "exe/turns/network_text.h"
#include "exe/turns/turn_helpers.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_sounds.h"
#include "exe/objects/callbacks.h"

namespace game::exe {

namespace {

// Turns window messages into the turn screen's next step, written as a number to the guest address
// `code`. Display, music and, in a network game, chat handling see a message first, and display or
// chat can consume it. Keys and clicks then meet in phase_dispatch, which picks a fixed number by
// turn phase or asks continue_decision, where a pending turn is started or the game mode and round
// decide. Some paths return without writing `code`, so the caller's value stays.
constexpr uint32_t kTurnScreenDraw = ReturnOne.address;
constexpr uint8_t kGiveUpCode = 5;
constexpr uint16_t kGiveUpInRound = 29;
constexpr uint16_t kGiveUpInDeployment = 32;
constexpr uint32_t kGiveUpWait = 1000;
constexpr int32_t kPasswordMode = 4;
constexpr uint32_t kTextCompareLimit = 4096;

// In a network game the other machines are told first, and a wait of 1000 ms follows before the
// local units are removed. The status pass comes after the removal, so it judges the player
// without those units.
void give_up(GuestContext& ctx, uint32_t code) {
  if (GetGameMode(ctx) == kNetworkMode) {
    GuestFrame frame(ctx);
    const uint32_t msg = new_net_message(ctx, frame);
    ctx.write16(msg + kNetKind, kNetKindGame);
    // Turn counter 0 sends 32, any other value 29.
    ctx.write16(msg + kNetCode, GetTurnCounter(ctx) != 0 ? kGiveUpInRound : kGiveUpInDeployment);
    ctx.write32(msg + kNetArg1, static_cast<uint32_t>(GetLocalNetSlot(ctx)));
    SendNetMessage(ctx, kNetEveryone, msg, kNetMessageSize);
    call_guest<Stdcall, void(uint32_t)>(ctx, ctx.read32(kSleepSlot), kGiveUpWait);
    RemoveAllUnitsOfPlayer(ctx, static_cast<uint32_t>(GetLocalGamePlayer(ctx)));
  }
  if (IsMultiSideGame(ctx) == 0) run_status_pass(ctx);
  ctx.write32(code, 9);
}

int32_t continue_decision(GuestContext& ctx, uint32_t code) {
  if (GetNextTurnPending(ctx) != 0) {
    // The flag is cleared before the turn begins, so nothing here retries a failed start: it is
    // logged, and the result is still 1 with `code` untouched.
    SetNextTurnPending(ctx, 0);
    if (BeginNextTurn(ctx) == 0) debug_log(ctx, 1678, kTurnSourceFile);
    return 1;
  }
  if (GetGameMode(ctx) == kNetworkMode && GetNetModuleWordA(ctx) != 0) return 1;
  if (GetGameMode(ctx) == kPasswordMode) {
    // The player's text comes with a saved game and need not end where its
    // field does: the comparison stops after 4096 bytes.
    const std::string text = read_guest_bytes_until_nul(ctx, GetPlayerText2(ctx, GetCurrentPlayer(ctx)), kTextCompareLimit);
    // A text equal to the default skips the password screen and goes on to 5 or 7 below. Any other
    // text gives 17 and the result 0.
    if (text != read_guest_bytes_until_nul(ctx, kDefaultPlayerText2, kTextCompareLimit)) {
      SetPasswordScreenMode(ctx, 2);
      ctx.write32(code, 17);
      return 0;
    }
  }
  ctx.write32(code, GetTurnCounter(ctx) == 0 ? 5 : 7);
  return 1;
}

int32_t phase_dispatch(GuestContext& ctx, uint32_t code) {
  const uint32_t phase = ctx.read32(kTurnPhase);
  if (phase > 6) return 1;
  // The table holds code addresses of the game's image, and the case labels are those addresses.
  // The test above keeps the index within 0..6.
  const uint32_t target = jump_table_target(ctx, kTurnMessagePhaseTable, phase);
  switch (target) {
    case 0x47d340:
      debug_log(ctx, 1460, kTurnSourceFile);
      return 0;
    case 0x47d48e:
      ctx.write32(code, 9);
      return 1;
    case 0x47d4a5:
      ctx.write32(code, 4);
      return 1;
    case 0x47d4bc:
      return continue_decision(ctx, code);
    default:
      // Control must not come back from here, as no return value follows.
      bad_jump_target(TurnScreenMessage.address, target);
  }
}

}  // namespace

GUEST_BODY(TurnScreenMessage)(GuestContext& ctx, uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam) {
  if (HandleDisplayMessage(ctx, message, wparam, kTurnScreenDraw) != 0) return 1;
  OnMusicNotify(ctx, message, wparam, lparam);
  if (GetGameMode(ctx) == kNetworkMode) {
    // Chat comes before the switch, so a key it consumes can neither give up nor move the screen
    // on.
    if (HandleChatKey(ctx, message, code, wparam, lparam) != 0) return 1;
    if (StartChatInput(ctx, message, code, wparam, lparam) != 0) return 1;
  }
  switch (message) {
    case wm::kWmActivateApp:
      return 1;
    case wm::kWmSetCursor:
      ApplySystemCursor(ctx, 0);
      return 1;
    case wm::kWmWindowPosChanged:
      if (ctx.read32(kFullScreenFlag) == 0) {
        UpdateWindowOrigin(ctx);
        call_guest<Cdecl, int32_t()>(ctx, kTurnScreenDraw);
      }
      return 0;
    case wm::kWmKeyDown:
    case wm::kWmChar: {
      // This stops the give-up key too. A click is not stopped here, so it can still start a
      // pending turn before continue_decision makes the same test.
      if (GetGameMode(ctx) == kNetworkMode && GetNetModuleWordA(ctx) != 0) return 1;
      GuestFrame frame(ctx);
      const uint32_t edit = frame.alloc(4);
      if (message == wm::kWmKeyDown) {
        MapKeyToEditCode(ctx, static_cast<int32_t>(wparam), lparam, edit);
      } else {
        MapCharToEditCode(ctx, static_cast<int32_t>(wparam), lparam, edit);
      }
      // In any other phase the give-up key acts like an ordinary key.
      if (ctx.read8(edit) == kGiveUpCode && ctx.read32(kTurnPhase) == static_cast<uint32_t>(kTurnPhasePlayer))
        give_up(ctx, code);
      return phase_dispatch(ctx, code);
    }
    case wm::kWmMouseMove:
      return 1;
    case wm::kWmLButtonDown:
      // The turn screen's drawing also sends this message to the main window through SendMessageA,
      // which waits for the result, so the decision can run while a frame is still being drawn.
      return phase_dispatch(ctx, code);
    default:
      return 0;
  }
}

}  // namespace game::exe
