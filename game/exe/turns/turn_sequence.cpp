// Turn sequencing: who plays next, the mission script's round and turn
// events, the mission result, and the computer side's turn.
#include "exe/actions/actions.h"
#include "exe/common/jump_cases.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/sound.h"
#include "exe/turns/network.h"
#include "exe/turns/turn_helpers.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr uint32_t kLetterA = 65;
constexpr uint32_t kLetterB = 66;
constexpr uint32_t kLetterC = 67;
constexpr int32_t kEventNewRound = 5;
constexpr int32_t kEventEndOfTurn = 1;
constexpr int32_t kStatusOut = 5;
constexpr int32_t kMinimumShare = 500;
constexpr uint8_t kFirstChangingClass = 20;
constexpr int32_t kComputerValue = 254;

void refresh_unit_classes(GuestContext& ctx) {
  const uint32_t table = GetUnitTableBase(ctx);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = table + kUnitRecordSize * id;
    if (ctx.read8(unit + kUnitInUse) == 0) continue;
    const uint8_t cls = ctx.read8(unit + kUnitClassIndex);
    if (ctx.read8(unit_class_record(cls) + kClassAdvanceTo) != cls && cls >= kFirstChangingClass)
      AdvanceUnitClass(ctx, unit);
  }
}

// Player 0's balance shared among the active players, at least 500 each.
void split_balance(GuestContext& ctx) {
  const int32_t balance = GetPlayerValue(ctx, 0);
  const int32_t n = CountActivePlayers(ctx);
  int32_t share;
  if (GetSessionOption2(ctx) == 0) {
    // The game's integer division faults without an active player and ends
    // the program; the balances are left as they are instead.
    if (n == 0) return;
    // n counts players (1 or more), so the quotient is the game's; the 64-bit
    // width only keeps the division clear of overflow
    share = static_cast<int32_t>(static_cast<int64_t>(balance) / n);
  } else {
    // A floating-point division by zero does not fault: the share becomes the
    // conversion's out-of-range value and so 500, as in the game.
    const double scaled = balance * (ctx.read_f64(kShareScaleB) - n * ctx.read_f64(kShareScaleA));
    share = trunc_to_i32(scaled / CountActivePlayers(ctx));
  }
  if (share < kMinimumShare) share = kMinimumShare;
  const int32_t slots = static_cast<int32_t>(GetPlayerSlotCount(ctx));
  for (int32_t p = 0; p < slots; ++p) SetPlayerValue(ctx, p, share);
}

bool run_event(GuestContext& ctx, int32_t a, int32_t round, const int32_t* player) {
  SetScriptEventVar(ctx, kLetterA, a);
  SetScriptEventVar(ctx, kLetterB, round);
  if (player != nullptr) SetScriptEventVar(ctx, kLetterC, *player);
  return RunScript(ctx, GetMissionScriptBlock(ctx)) != 0;
}

void everybody_out(GuestContext& ctx) {
  for (int32_t p = 0; p < 4; ++p) SetPlayerStatus(ctx, p, kStatusOut);
}

// The mission's result after a turn; true when the mission is over.
bool mission_over(GuestContext& ctx) {
  bool over = false;
  if (CountActivePlayers(ctx) != 1 && IsMultiSideGame(ctx) == 0) {
    run_status_pass(ctx);
    for (int32_t i = 0; i < CountActivePlayers(ctx); ++i) {
      const int32_t status = GetPlayerStatus(ctx, i);
      if (status == 3 || status == 4) over = true;
    }
    return over;
  }
  for (uint32_t i = 0; i <= 4; ++i) {
    if (GetMissionValue(ctx, i) != 0) {
      everybody_out(ctx);
      break;
    }
  }
  for (int32_t i = 0; i <= 4; ++i) {
    const int32_t slot = i < 4 ? i : kComputerSide;
    if (slot != kComputerSide && GetPlayerSlotState(ctx, slot) == 0) continue;
    const int32_t v = GetMissionValue(ctx, static_cast<uint32_t>(i));
    // The game's bound test before the table is unsigned: a negative value
    // the script set lies beyond the table like one above 3.
    if (v < 0 || v > 3) {
      debug_log(ctx, 1944, kTurnSourceFile);
      over = true;
      continue;
    }
    // Bodies in the code: results 2, 3, 4, then the next value.
    const uint32_t body = jump_case_in_code_order<4>(ctx, kMissionResultTable, static_cast<uint32_t>(v),
                                                     AdvanceTurn.address, 4, 4);
    if (body < 3) {
      SetPlayerStatus(ctx, i, static_cast<int32_t>(body) + 2);
      over = true;
    }
  }
  return over;
}

int32_t computer_view_value(GuestContext& ctx, int32_t first) {
  const uint32_t mode = GetGameMode(ctx);
  if (mode < 1 || mode > 4) return first;
  // Bodies in the code: the computer's own view, then the local player's.
  const uint32_t body = jump_case_in_code_order<4>(ctx, kComputerViewTable, mode - 1, AdvanceTurn.address, 2, 2);
  return body == 0 ? kComputerValue : GetLocalGamePlayer(ctx);
}

int32_t next_players_turn(GuestContext& ctx, int32_t result, int32_t first) {
  RefreshPlayerMapState(ctx);
  const int32_t current = GetCurrentPlayer(ctx);
  if (current == kComputerSide) {
    SetTurnPhase(ctx, kTurnPhaseComputer);
    const int32_t value = computer_view_value(ctx, first);
    if (GetTurnCounter(ctx) != 0 &&
        RunComputerPlayer(ctx, kComputerSide, value, UpdateTurnScreen.address) == 0) {
      debug_log(ctx, 2080, kTurnSourceFile);
    }
    return result;
  }
  if (GetGameMode(ctx) == kNetworkMode && current != GetLocalGamePlayer(ctx) && result != 3) return 2;
  return result;
}

}  // namespace

GUEST_BODY(AdvanceTurn)(GuestContext& ctx, int32_t first) {
  int32_t result = 1;
  if (first != 0) {
    if (SelectFirstPlayerInGame(ctx) == 0) {
      everybody_out(ctx);
      return 0;
    }
    if (GetGameMode(ctx) == kNetworkMode && GetTurnCounter(ctx) == 0) result = 3;
    return next_players_turn(ctx, result, first);
  }
  if (IsPlayerStillIn(ctx) == 0) {
    if (GetTurnCounter(ctx) == 0) RecordStartUnitCounts(ctx, CountActivePlayers(ctx));
    AdvanceTurnCounter(ctx);
    ClearDecorationsInClassRange(ctx);  // the game passes the current player, unread
    ScatterCellDecorations(ctx);
    if (!run_event(ctx, kEventNewRound, GetTurnCounter(ctx), nullptr)) {
      debug_log(ctx, 1844, kTurnSourceFile);
      return 0;
    }
  }
  if (GetTurnCounter(ctx) != 0) {
    FlagLocalPlayerWithoutUnits(ctx);
    const int32_t player = GetCurrentPlayer(ctx);
    if (!run_event(ctx, kEventEndOfTurn, GetTurnCounter(ctx), &player)) {
      debug_log(ctx, 1871, kTurnSourceFile);
      return 0;
    }
    if (mission_over(ctx)) return 0;
  }
  if (AdvanceToNextPlayer(ctx) == 0) {
    everybody_out(ctx);
    return 0;
  }
  return next_players_turn(ctx, result, first);
}

GUEST_BODY(BeginNextTurn)(GuestContext& ctx) {
  refresh_unit_classes(ctx);
  int32_t first = 0;
  if (ctx.read32(kTurnScreenState) == 0) {
    first = 1;
    ctx.write32(kTurnScreenState, 1);
    ResetMissionState(ctx);
    if (GetGameMode(ctx) == 1 && RecomputeUnitVisibility(ctx, 0) == 0) {
      debug_log(ctx, 2406, kTurnSourceFile);
      return 0;
    }
    ClearChatLines(ctx);
    if (IsMultiSideGame(ctx) != 0) split_balance(ctx);
  }
  int32_t result = AdvanceTurn(ctx, first);
  while (GetCurrentPlayer(ctx) == kComputerSide && result == 1) result = AdvanceTurn(ctx, 0);
  // A negative result counts as above 3 too: it would index before the table.
  if (result < 0 || result > 3) return 1;
  const uint32_t target = jump_table_target(ctx, kTurnResultPhaseTable, static_cast<uint32_t>(result));
  switch (target) {
    case 0x47ddd2:
      SetTurnPhase(ctx, kTurnPhasePlayer);
      return 1;
    case 0x47dde5:
      SetTurnPhase(ctx, 0);
      if (GetGameMode(ctx) == kNetworkMode && GetTurnCounter(ctx) != 0 &&
          PlaySoundSlot(ctx, ctx.read_i32(kNextTurnSoundSlot), 0) == 0) {
        debug_log(ctx, 2494, kTurnSourceFile);
      }
      LoadTurnPictures(ctx);
      return 1;
    case 0x47de3c:
      SetTurnPhase(ctx, 1);
      LoadTurnPictures(ctx);
      if (GetGameMode(ctx) == kNetworkMode) ResetChatInput(ctx);
      if (GetNextTurnPending(ctx) != 0) SetNextTurnPending(ctx, 0);
      return 1;
    default:
      bad_jump_target(BeginNextTurn.address, target);
  }
}

}  // namespace game::exe
