#include "exe/players/players.h"

#include <algorithm>
#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/shared_texts.h"
#include "exe/net/network_session.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/common/guest_text.h"
#include "exe/common/jump_cases.h"
#include "exe/map/map.h"
#include "exe/display/options.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

using StrncpyFn = uint32_t(uint32_t dst, uint32_t src, uint32_t count);

// wsprintfA writes at most 1023 characters and the terminator.
constexpr uint32_t kFormatScratch = 1024;

constexpr int32_t kBalanceOneSlot = 100;
constexpr int32_t kBalanceFourSlots = 2000;
constexpr uint8_t kCounterFourSlots = 3;
constexpr int32_t kSessionValue6FourSlots = 6;
constexpr uint8_t kStartSlotOneSlot = 1;
constexpr uint8_t kStartSlotFourSlots = 4;
constexpr int32_t kRewardBalanceValue = 10;  // mission value added to a one-slot player's balance
constexpr int32_t kRewardCounterValue = 11;  // mission value added to his counter

// The five status bonuses in the order their bodies stand in AwardMissionResults.
constexpr int32_t kStatusBonuses[] = {-100, 0, 100, 200, 300};

bool valid_player(int32_t n) { return n >= 0 && n < kPlayerCount; }

int32_t slot_state(GuestContext& ctx, int32_t n) { return ctx.read_i32(player_slot_state(n)); }

uint8_t slot_count(GuestContext& ctx) { return ctx.read8(kPlayerSlotCount); }

// The slots a pass over the per-slot arrays visits: the slot count, but no
// more than the four slots the block has room for (a damaged saved game can
// bring any count).
int32_t slots_to_visit(GuestContext& ctx) { return std::min<int32_t>(slot_count(ctx), kPlayerCount); }

// A slot takes turns while it is taken, not out of the game, and, in a
// multi-side game after the deployment round, still has units.
bool slot_in_game(GuestContext& ctx, int32_t n) {
  // The passes run to the slot count, which a saved game brings: a slot past
  // the four would have its state and statistics read beyond the block.
  if (n >= kPlayerCount) return false;
  if (slot_state(ctx, n) == 0) return false;
  if (ctx.read_i32(player_stats_record(n) + kStatsStatus) == kStatusOut) return false;
  return IsMultiSideGame(ctx) == 0 || ctx.read8(kTurnCounter) == 0 ||
         CountPlayerUnits(ctx, static_cast<uint32_t>(n)) != 0;
}

// Whether a slot after the current player is in the game.
bool later_slot_in_game(GuestContext& ctx) {
  const uint8_t current = ctx.read8(kCurrentPlayer);
  for (int32_t n = current + 1; n < slot_count(ctx); ++n) {
    if (slot_in_game(ctx, n)) return true;
  }
  return false;
}

// Whether second text n is the default one. A field without a terminator in
// its 25 bytes (a masked text) never is: the default fits the field, so the
// game's unbounded comparison gives the same answer, and the bound keeps the
// read inside the field instead of running on into the block's next fields.
bool is_default_text2(GuestContext& ctx, int32_t n) {
  const std::string text = read_guest_bytes_until_nul(ctx, player_text2(n), kPlayerText2Size);
  if (text.size() == kPlayerText2Size) return false;
  return text == read_guest_bytes_until_nul(ctx, kDefaultPlayerText2, kPlayerText2Size);
}

}  // namespace

// ---- set-up and turn order ----

// The texts set here are the game's own (the empty text, the start mission
// names, the default second text) and fit their fields: the bounded copy is
// the one every text of the block takes, and never cuts them.
GUEST_BODY(SetUpPlayers)(GuestContext& ctx) {
  switch (ctx.read8(kGameMode)) {
    case 1:
      ctx.write8(kPlayerSlotCount, 1);
      ctx.write32(player_balance(0), kBalanceOneSlot);
      copy_guest_text(ctx, player_name(0), texts::kEmptyText, kPlayerNameSize);
      ctx.write8(kStartSlotValue, kStartSlotOneSlot);
      ctx.write8(player_counter(0), 0);
      ctx.write32(player_slot_state(0), 0);
      ResetPlayerStatsRecord(ctx, 0);
      ctx.write8(kCurrentPlayer, 0);
      ctx.write8(kPreviousPlayer, kComputerSide);
      ctx.write32(kSessionValue6, 0);
      ctx.write32(kSessionOption1, 1);
      ctx.write32(kSessionOption3, 0);
      ctx.write32(kSessionOption2, 0);
      if (ctx.read8(kSessionByte2) == 1) {
        copy_guest_text(ctx, kMissionFileName, kStartMissionName1, kMissionFileNameSize);
      } else if (ctx.read8(kSessionByte2) == 2) {
        copy_guest_text(ctx, kMissionFileName, kStartMissionName2, kMissionFileNameSize);
      }
      return;
    case 2:
    case 3:
    case 4:
      ctx.write8(kPlayerSlotCount, kPlayerCount);
      for (int32_t n = 0; n < kPlayerCount; ++n) {
        copy_guest_text(ctx, player_text2(n), kDefaultPlayerText2, kPlayerText2Size);
        copy_guest_text(ctx, player_name(n), texts::kEmptyText, kPlayerNameSize);
        ctx.write32(player_balance(n), kBalanceFourSlots);
        ctx.write8(kStartSlotValue, kStartSlotFourSlots);
        ctx.write8(kNetworkByte, 0);
        ctx.write8(player_counter(n), kCounterFourSlots);
        ctx.write32(player_slot_state(n), 0);
        ResetPlayerStatsRecord(ctx, n);
      }
      ctx.write8(kCurrentPlayer, 0);
      ctx.write32(kSessionValue6, kSessionValue6FourSlots);
      ctx.write32(kSessionOption1, 0);
      copy_guest_text(ctx, kMissionFileName, texts::kEmptyText, kMissionFileNameSize);
      ctx.write32(kSessionOption3, 0);
      ctx.write32(kSessionOption2, 1);
      return;
    default:
      debug_log(ctx, "SetUpPlayers: unknown game mode", ctx.read8(kGameMode));
      return;
  }
}

GUEST_BODY(SelectFirstPlayerInGame)(GuestContext& ctx) {
  ctx.write8(kCurrentPlayer, 0);
  const uint8_t count = slot_count(ctx);
  for (int32_t n = 0; n < count; ++n) {
    ctx.write8(kCurrentPlayer, static_cast<uint8_t>(n));
    if (slot_in_game(ctx, n)) return 1;
  }
  ctx.write8(kCurrentPlayer, count);
  return 0;
}

GUEST_BODY(AdvanceToNextPlayer)(GuestContext& ctx) {
  uint8_t current = ctx.read8(kCurrentPlayer);
  ctx.write8(kPreviousPlayer, current);
  if (current == kComputerSide) {
    if (SelectFirstPlayerInGame(ctx) == 0) ctx.write8(kCurrentPlayer, kComputerSide);
    return 1;
  }
  const int32_t last = slot_count(ctx) - 1;
  while (current < last) {
    ++current;
    ctx.write8(kCurrentPlayer, current);
    if (slot_in_game(ctx, current)) return 1;
  }
  // The round is over.
  if (ctx.read_i32(kSessionOption1) != 0) {
    ctx.write8(kCurrentPlayer, kComputerSide);
    return 1;
  }
  if (SelectFirstPlayerInGame(ctx) != 0) return 1;
  debug_log(ctx, "AdvanceToNextPlayer: no player left in the game");
  return 0;
}

GUEST_BODY(IsPlayerStillIn)(GuestContext& ctx) {
  if (ctx.read8(kCurrentPlayer) == kComputerSide) return 0;
  if (later_slot_in_game(ctx)) return 1;
  return ctx.read_i32(kSessionOption1) != 0 ? 1 : 0;
}

GUEST_BODY(HasLaterPlayerInRound)(GuestContext& ctx) {
  if (ctx.read8(kCurrentPlayer) == kComputerSide) return 0;
  return later_slot_in_game(ctx) ? 1 : 0;
}

GUEST_BODY(IsMultiSideGame)(GuestContext& ctx) {
  if (ctx.read_i32(kSessionOption1) == 0) return 0;
  const uint8_t mode = ctx.read8(kGameMode);
  if (mode == 2 || mode == 4) return 1;
  if (mode == 3) return CountActivePlayers(ctx) >= 2 ? 1 : 0;
  return 0;
}

GUEST_BODY(CountActivePlayers)(GuestContext& ctx) {
  int32_t active = 0;
  for (int32_t n = 0; n < slots_to_visit(ctx); ++n) active += slot_state(ctx, n) == 1;
  return active;
}

GUEST_BODY(SetCurrentPlayer)(GuestContext& ctx, int32_t n) {
  if ((n < 0 || n > kPlayerCount) && n != kComputerSide) return 0;
  ctx.write8(kCurrentPlayer, static_cast<uint8_t>(n));
  return 1;
}

// The copy takes at most the field's 20 bytes; the last one is kept a
// terminator, so a longer name is cut to 19 characters: a bounded copy of 20
// characters or more leaves no terminator, and the name's readers would run
// on into the names and texts that follow it.
GUEST_BODY(SetPlayerName)(GuestContext& ctx, int32_t n, uint32_t text) {
  if (!valid_player(n)) return 0;
  call_guest<Cdecl, StrncpyFn>(ctx, ctx.read32(kStrncpySlot), player_name(n), text, kPlayerNameSize);
  ctx.write8(player_name(n) + kPlayerNameSize - 1, 0);
  return 1;
}

GUEST_BODY(GetPlayerName)(GuestContext& ctx, int32_t n) {
  if (n >= kPlayerCount) return 0;
  if (n < 0 || n > slot_count(ctx)) {
    debug_log(ctx, "GetPlayerName: no such player", n);
    return 0;
  }
  return player_name(n);
}

GUEST_BODY(GetPlayerText2)(GuestContext& ctx, int32_t n) {
  if (n >= kPlayerCount) return 0;
  if (n < 0 || n > slot_count(ctx)) {
    debug_log(ctx, "GetPlayerText2: no such player", n);
    return 0;
  }
  return player_text2(n);
}

// ---- balances and counters ----

GUEST_BODY(GetPlayerValue)(GuestContext& ctx, int32_t n) {
  if (!valid_player(n)) return -1;
  return ctx.read_i32(player_balance(n));
}

GUEST_BODY(SetPlayerValue)(GuestContext& ctx, int32_t n, int32_t value) {
  if (!valid_player(n)) return -1;
  ctx.write32(player_balance(n), static_cast<uint32_t>(value));
  return 1;
}

// A sum above the cap is held at the cap. The game compares the new
// balance unsigned, so a sum below zero (a negative amount from a mission
// script, or a balance already below zero) would jump to the full cap: a
// debt turned into the largest balance. The sum is taken whole instead, so
// a balance below zero stays below zero; a sum past the 32-bit range is held
// at the cap, as the game's wrap to a negative number also gives.
GUEST_BODY(AddPlayerValue)(GuestContext& ctx, int32_t n, int32_t amount) {
  if (!valid_player(n) || slot_state(ctx, n) == 0) return 0;
  const int64_t sum = int64_t{ctx.read_i32(player_balance(n))} + amount;
  const int64_t held = std::clamp<int64_t>(sum, INT32_MIN, kBalanceCap);
  ctx.write32(player_balance(n), static_cast<uint32_t>(static_cast<int32_t>(held)));
  return 1;
}

GUEST_BODY(SubtractPlayerValue)(GuestContext& ctx, int32_t n, int32_t amount) {
  if (!valid_player(n) || slot_state(ctx, n) == 0) return 0;
  const int32_t balance = ctx.read_i32(player_balance(n));
  if (balance < amount) return 0;
  ctx.write32(player_balance(n), static_cast<uint32_t>(balance) - static_cast<uint32_t>(amount));
  return 1;
}

GUEST_BODY(GetPlayerCounter)(GuestContext& ctx, int32_t n) {
  if (!valid_player(n) || slot_state(ctx, n) == 0) return 0;
  return ctx.read8(player_counter(n));
}

GUEST_BODY(UsePlayerCounter)(GuestContext& ctx, int32_t n) {
  if (!valid_player(n) || slot_state(ctx, n) == 0) return 0;
  ctx.write8(player_counter(n), static_cast<uint8_t>(ctx.read8(player_counter(n)) - 1));
  return 1;
}

// ---- the simple accessors ----

GUEST_BODY(GetTurnCounter)(GuestContext& ctx) { return ctx.read8(kTurnCounter); }

GUEST_BODY(SetTurnCounter)(GuestContext& ctx, uint8_t value) {
  ctx.write8(kTurnCounter, value);
  return value;
}

GUEST_BODY(AdvanceTurnCounter)(GuestContext& ctx) {
  const auto next = static_cast<uint8_t>(ctx.read8(kTurnCounter) + 1);
  ctx.write8(kTurnCounter, next == kTurnCounterWrap ? 0 : next);
}

GUEST_BODY(GetCurrentPlayer)(GuestContext& ctx) { return ctx.read8(kCurrentPlayer); }

GUEST_BODY(GetPreviousPlayer)(GuestContext& ctx) { return ctx.read8(kPreviousPlayer); }

GUEST_BODY(GetPlayerSlotCount)(GuestContext& ctx) { return uint32_t{slot_count(ctx)}; }

GUEST_BODY(GetPlayerSlotState)(GuestContext& ctx, int32_t n) {
  if (!valid_player(n)) return 0;
  return slot_state(ctx, n);
}

GUEST_BODY(SetPlayerSlotState)(GuestContext& ctx, int32_t n, int32_t state) {
  if (!valid_player(n)) {
    debug_log(ctx, "SetPlayerSlotState: no such player", n);
    return 0;
  }
  ctx.write32(player_slot_state(n), static_cast<uint32_t>(state));
  return 1;
}

GUEST_BODY(SetGameMode)(GuestContext& ctx, uint8_t mode) {
  ctx.write8(kGameMode, mode);
  return mode;
}

GUEST_BODY(GetGameMode)(GuestContext& ctx) { return uint32_t{ctx.read8(kGameMode)}; }

GUEST_BODY(SetSessionByte2)(GuestContext& ctx, uint8_t value) {
  ctx.write8(kSessionByte2, value);
  return value;
}

GUEST_BODY(GetSessionByte2)(GuestContext& ctx) { return uint32_t{ctx.read8(kSessionByte2)}; }

GUEST_BODY(GetSessionByte3)(GuestContext& ctx) { return ctx.read8(kSessionByte3); }

GUEST_BODY(GetSessionValue6)(GuestContext& ctx) { return ctx.read_i32(kSessionValue6); }

GUEST_BODY(SetSessionValue6)(GuestContext& ctx, int32_t value) {
  ctx.write32(kSessionValue6, static_cast<uint32_t>(value));
  return 1;
}

GUEST_BODY(SetStartSlotValue)(GuestContext& ctx, uint8_t value) {
  ctx.write8(kStartSlotValue, value);
  return value;
}

GUEST_BODY(GetStartSlotValue)(GuestContext& ctx) { return ctx.read8(kStartSlotValue); }

GUEST_BODY(SetSessionOption1)(GuestContext& ctx, int32_t value) {
  ctx.write32(kSessionOption1, static_cast<uint32_t>(value));
  return value;
}

GUEST_BODY(GetSessionOption1)(GuestContext& ctx) { return ctx.read_i32(kSessionOption1); }

GUEST_BODY(SetSessionOption3)(GuestContext& ctx, int32_t value) {
  ctx.write32(kSessionOption3, static_cast<uint32_t>(value));
  return value;
}

GUEST_BODY(GetSessionOption3IfOff)(GuestContext& ctx) {
  return ctx.read_i32(kSessionOption1) == 0 ? ctx.read_i32(kSessionOption3) : 0;
}

GUEST_BODY(SetSessionOption2)(GuestContext& ctx, int32_t value) {
  ctx.write32(kSessionOption2, static_cast<uint32_t>(value));
  return value;
}

GUEST_BODY(GetSessionOption2)(GuestContext& ctx) { return ctx.read_i32(kSessionOption2); }

GUEST_BODY(SetNetworkByte)(GuestContext& ctx, uint8_t value) {
  ctx.write8(kNetworkByte, value);
  return value;
}

// With exactly one active player the byte counts only in game mode 2 or a
// multi-side game.
GUEST_BODY(GetNetworkByte)(GuestContext& ctx) {
  if (CountActivePlayers(ctx) != 1) return ctx.read8(kNetworkByte);
  if (ctx.read8(kGameMode) == 2 || IsMultiSideGame(ctx) == 1) return ctx.read8(kNetworkByte);
  return 0;
}

GUEST_BODY(SetGameVariant)(GuestContext& ctx, int32_t value) {
  ctx.write32(kGameVariant, static_cast<uint32_t>(value));
  return value;
}

GUEST_BODY(GetGameVariant)(GuestContext& ctx) { return ctx.read_i32(kGameVariant); }

// ---- the whole block ----

// Memory holds the plain texts again whether or not the write went through.
GUEST_BODY(SavePlayerState)(GuestContext& ctx, uint32_t handle) {
  ScramblePlayerTexts(ctx);
  ctx.write8(kSessionByte3, ctx.read8(kVersionNumber));
  const int32_t written = FileWrite(ctx, handle, kPlayerBlock, kPlayerBlockSize);
  ScramblePlayerTexts(ctx);
  if (written == 0) {
    debug_log(ctx, "SavePlayerState: write failed", 2134);
    return 0;
  }
  return 1;
}

GUEST_BODY(LoadPlayerState)(GuestContext& ctx, uint32_t handle) {
  if (FileRead(ctx, handle, kPlayerBlock, kPlayerBlockSize) == 0) {
    debug_log(ctx, "LoadPlayerState: read failed", 2159);
    return 0;
  }
  ScramblePlayerTexts(ctx);
  return 1;
}

GUEST_BODY(BackupPlayerState)(GuestContext& ctx) { guest_copy(ctx, kPlayerBlockBackup, kPlayerBlock, kPlayerBlockSize); }

GUEST_BODY(RestorePlayerState)(GuestContext& ctx) { guest_copy(ctx, kPlayerBlock, kPlayerBlockBackup, kPlayerBlockSize); }

GUEST_BODY(ScramblePlayerTexts)(GuestContext& ctx) {
  for (int32_t n = 0; n < kPlayerCount; ++n) {
    if (is_default_text2(ctx, n)) continue;
    for (uint32_t i = 0; i < kPlayerText2Size; ++i) {
      const uint32_t at = player_text2(n) + i;
      ctx.write8(at, ctx.read8(at) ^ kPlayerTextMask);
    }
  }
}

// ---- mission values, message and file name ----

GUEST_BODY(GetMissionValue)(GuestContext& ctx, uint32_t n) {
  if (n >= static_cast<uint32_t>(kMissionValueCount)) return 0;
  return ctx.read_i32(mission_value(static_cast<int32_t>(n)));
}

GUEST_BODY(SetMissionValue)(GuestContext& ctx, uint32_t n, int32_t value) {
  if (n >= static_cast<uint32_t>(kMissionValueCount)) return 0;
  ctx.write32(mission_value(static_cast<int32_t>(n)), static_cast<uint32_t>(value));
  return 1;
}

GUEST_BODY(AddMissionValue)(GuestContext& ctx, uint32_t n, int32_t amount) {
  if (n >= static_cast<uint32_t>(kMissionValueCount)) return 0;
  const uint32_t at = mission_value(static_cast<int32_t>(n));
  ctx.write32(at, ctx.read32(at) + static_cast<uint32_t>(amount));
  return 1;
}

// The text has room for 7 characters: a longer number keeps its first 7.
GUEST_BODY(SetMissionMessage)(GuestContext& ctx, int32_t value) {
  ctx.write32(kMissionMessageFlag, 1);
  ctx.write32(kMissionMessageValue, static_cast<uint32_t>(value));
  GuestFrame frame(ctx);
  const uint32_t scratch = frame.alloc(kFormatScratch);
  guest_wsprintf(ctx, scratch, texts::kFormatOneNumber, static_cast<uint32_t>(value));
  copy_guest_text(ctx, kMissionMessageText, scratch, kMissionMessageTextSize);
}

GUEST_BODY(ClearMissionMessage)(GuestContext& ctx) {
  ctx.write32(kMissionMessageFlag, 0);
  ctx.write32(kMissionMessageValue, 0);
  // The empty text fits; the same bounded copy as SetMissionMessage's.
  copy_guest_text(ctx, kMissionMessageText, texts::kEmptyText, kMissionMessageTextSize);
}

GUEST_BODY(HasMissionMessage)(GuestContext& ctx) { return ctx.read_i32(kMissionMessageFlag); }

GUEST_BODY(GetMissionMessage)(GuestContext& ctx) {
  return ctx.read_i32(kMissionMessageFlag) != 0 ? kMissionMessageText : 0u;
}

GUEST_BODY(GetMissionMessageValue)(GuestContext& ctx) {
  return ctx.read_i32(kMissionMessageFlag) != 0 ? ctx.read_i32(kMissionMessageValue) : 0;
}

GUEST_BODY(GetMissionFileName)(GuestContext& ctx) { return kMissionFileName; }

GUEST_BODY(ClearMissionFileName)(GuestContext& ctx) {
  // The empty text fits: the bounded copy every text of the block takes.
  copy_guest_text(ctx, kMissionFileName, texts::kEmptyText, kMissionFileNameSize);
}

GUEST_BODY(MissionFileExists)(GuestContext& ctx) {
  const uint32_t path = BuildDataPath(ctx, kMissionDirectory, kMissionFileName);
  GuestFrame frame(ctx);
  // The game's buffer holds 264 bytes, which a long data path joined with a
  // long file name from the session would overrun; this one holds whatever
  // the formatting can write.
  const uint32_t full = frame.alloc(kFormatScratch);
  guest_wsprintf(ctx, full, kMissionPathFormat, path);
  return FileExists(ctx, full) != 0 ? 1 : 0;
}

GUEST_BODY(ResetMissionState)(GuestContext& ctx) {
  for (int32_t n = 0; n < kPlayerCount; ++n) {
    const uint32_t record = player_stats_record(n);
    for (uint32_t count : {kStatsKillsMission, kStatsLossesMission, kStatsLostToEnemyMission, kStatsScoreMission})
      ctx.write32(record + count, 0);
    ctx.write32(record + kStatsStatus, kStatusNoGoal);
    ctx.write8(record + kStatsLossCount, 0);
  }
  ctx.write8(kTurnCounter, 0);
  SetMissionValue(ctx, kRewardBalanceValue, 0);
  SetMissionValue(ctx, kRewardCounterValue, 0);
  const int32_t active = CountActivePlayers(ctx);
  if (active <= 1) {
    ctx.write32(kSessionOption1, 1);  // the computer side plays
    return;
  }
  if (IsMultiSideGame(ctx) == 1) return;
  if (AssignPlayerGoals(ctx, active) == 0) debug_log(ctx, "ResetMissionState: goals not assigned");
  PickCellMarkerSet(ctx);
}

// ---- statistics ----

GUEST_BODY(ResetPlayerStatsRecord)(GuestContext& ctx, int32_t n) {
  if (!valid_player(n)) {
    debug_log(ctx, "ResetPlayerStatsRecord: no such player", n);
    return;
  }
  const uint32_t record = player_stats_record(n);
  guest_fill(ctx, record, 0, kStatsStatus);
  ctx.write32(record + kStatsStatus, kStatusNoGoal);
}

GUEST_BODY(GetPlayerStatsRecord)(GuestContext& ctx, int32_t n) { return player_stats_record(n); }

GUEST_BODY(GetPlayerStatus)(GuestContext& ctx, int32_t n) {
  if (!valid_player(n) || slot_state(ctx, n) == 0) return 0;
  return ctx.read_i32(player_stats_record(n) + kStatsStatus);
}

GUEST_BODY(SetPlayerStatus)(GuestContext& ctx, int32_t n, int32_t status) {
  if (!valid_player(n) || slot_state(ctx, n) == 0) return 0;
  ctx.write32(player_stats_record(n) + kStatsStatus, static_cast<uint32_t>(status));
  return 1;
}

namespace {

void raise_pair(GuestContext& ctx, uint32_t record, uint32_t mission_field) {
  ctx.write32(record + mission_field, ctx.read32(record + mission_field) + 1);
  ctx.write32(record + mission_field + 4, ctx.read32(record + mission_field + 4) + 1);
}

// Events B and C count only the units of a player, of types up to 30 other than 24.
bool counts_as_loss(GuestContext& ctx, uint32_t unit) {
  const uint8_t type = ctx.read8(unit + kUnitTypeIndex);
  return type <= 30 && type != 24 && ctx.read8(unit + kUnitOwner) < kPlayerCount;
}

}  // namespace

GUEST_BODY(CountUnitEventA)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0) {
    debug_log(ctx, "CountUnitEventA: no unit");
    return 0;
  }
  const uint8_t owner = ctx.read8(unit + kUnitOwner);
  if (owner < kPlayerCount) raise_pair(ctx, player_stats_record(owner), kStatsKillsMission);
  return 1;
}

GUEST_BODY(CountUnitEventB)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0) {
    debug_log(ctx, "CountUnitEventB: no unit");
    return 0;
  }
  if (counts_as_loss(ctx, unit)) raise_pair(ctx, player_stats_record(ctx.read8(unit + kUnitOwner)), kStatsLossesMission);
  return 1;
}

GUEST_BODY(CountUnitEventC)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0) {
    debug_log(ctx, "CountUnitEventC: no unit");
    return 0;
  }
  if (counts_as_loss(ctx, unit)) {
    const uint8_t owner = ctx.read8(unit + kUnitOwner);
    raise_pair(ctx, player_stats_record(owner), kStatsLostToEnemyMission);
    ctx.write8(player_counter(owner), static_cast<uint8_t>(ctx.read8(player_counter(owner)) + 1));
  }
  return 1;
}

GUEST_BODY(AwardMissionResults)(GuestContext& ctx) {
  for (int32_t n = 0; n < slots_to_visit(ctx); ++n) {
    if (slot_state(ctx, n) == 0) continue;
    const uint8_t mode = ctx.read8(kGameMode);
    if (mode == 0 || mode > 4) {
      debug_log(ctx, "AwardMissionResults: unknown game mode", mode);
      return -1;
    }
    const int32_t status = GetPlayerStatus(ctx, n);
    int32_t bonus = 0;
    if (status >= kStatusNoGoal && status <= kStatusOut) {
      const uint32_t body = jump_case_in_code_order<5>(ctx, kStatusBonusTable, static_cast<uint32_t>(status - 1),
                                                       AwardMissionResults.address, 5, 5);
      bonus = kStatusBonuses[body];
    } else {
      // The game's switch has no value of its own for a status outside 1..5
      // (its default only reports); such a status earns no bonus.
      debug_log(ctx, "AwardMissionResults: unknown status", status);
    }
    if (IsMultiSideGame(ctx) == 1) bonus = 0;
    uint32_t factor = 1;
    if (mode == 1) {
      const int32_t word6 = GetOptionWord6(ctx);
      if (word6 == 1) factor = 2;
      else if (word6 == 2) factor = 3;
    }
    const uint32_t record = player_stats_record(n);
    const uint32_t score = ctx.read32(record + kStatsKillsMission) * factor -
                           2 * ctx.read32(record + kStatsLossesMission) + static_cast<uint32_t>(bonus);
    ctx.write32(record + kStatsScoreMission, score);
    ctx.write32(record + kStatsScoreTotal, ctx.read32(record + kStatsScoreTotal) + score);
    if (mode == 1 && GetPlayerStatus(ctx, n) != kStatusOut) {
      const int32_t reward = GetMissionValue(ctx, kRewardBalanceValue);
      if (reward != 0) ctx.write32(player_balance(n), ctx.read32(player_balance(n)) + static_cast<uint32_t>(reward));
      const int32_t counter_reward = GetMissionValue(ctx, kRewardCounterValue);
      if (counter_reward != 0) {
        ctx.write8(player_counter(n), static_cast<uint8_t>(ctx.read8(player_counter(n)) + counter_reward));
      }
    }
  }
  return 1;
}

GUEST_BODY(SubtractStatsPairs)(GuestContext& ctx) {
  const uint32_t record = player_stats_record(0);
  for (uint32_t mission : {kStatsScoreMission, kStatsKillsMission, kStatsLossesMission, kStatsLostToEnemyMission})
    ctx.write32(record + mission + 4, ctx.read32(record + mission + 4) - ctx.read32(record + mission));
  ctx.write8(player_counter(0),
             static_cast<uint8_t>(ctx.read8(player_counter(0)) - ctx.read8(record + kStatsLostToEnemyMission)));
}

GUEST_BODY(GetPlayerRank)(GuestContext& ctx, int32_t n) {
  int32_t rank = slots_to_visit(ctx);
  const int32_t mine = ctx.read_i32(player_stats_record(n) + kStatsScoreTotal);
  for (int32_t i = 0; i < slots_to_visit(ctx); ++i) {
    const int32_t total = ctx.read_i32(player_stats_record(i) + kStatsScoreTotal);
    if (slot_state(ctx, i) == 0 || total < mine || (total == mine && i < n)) --rank;
  }
  return rank;
}

namespace {

const bool kStartNumberProvided = (SetStartNumber.provide([](GuestContext&, int32_t n) { return n; }), true);

}  // namespace

}  // namespace game::exe
