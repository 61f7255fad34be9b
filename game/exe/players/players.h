// The player module: the 720-byte player block (slots, names, game mode, turn
// order, balances, counters, session words, turn counter, mission file name,
// mission values and the four statistics records), the mission message, and
// the goal module beside it: the two goals of every player, the evaluation
// that turns them into a status, the goal block of saved games and the
// players' panel.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/pending_routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- the player block ----

// 720 bytes, packed; saved games hold it as it lies here, with the second
// texts masked (ScramblePlayerTexts).
inline constexpr uint32_t kPlayerBlock = 0x509d18u;
inline constexpr uint32_t kPlayerBlockSize = 720;

// Offsets inside the player block. Bytes +262..263, +463, +467, +493..495 and
// +509..511 are reserved: carried and saved, never read.
namespace player_block {
inline constexpr uint32_t kMissionFileName = 0;    // 261-byte text
inline constexpr uint32_t kTurnCounter = 261;      // byte: round 0..199, 0 the deployment round
inline constexpr uint32_t kSlotStates = 264;       // 4 int32: 0 empty, 1 active, else taken
inline constexpr uint32_t kSlotCount = 280;        // byte: 1 or 4
inline constexpr uint32_t kPreviousPlayer = 281;   // byte
inline constexpr uint32_t kCurrentPlayer = 282;    // byte: 0..3, 255 the computer side
inline constexpr uint32_t kNames = 283;            // 4 texts of 20 bytes
inline constexpr uint32_t kTexts2 = 363;           // 4 texts of 25 bytes
inline constexpr uint32_t kGameMode = 464;         // byte: 1 one slot; 2, 3, 4 four slots
inline constexpr uint32_t kSessionByte2 = 465;     // byte: a one-slot game's start choice
inline constexpr uint32_t kSessionByte3 = 466;     // byte: the session word's low byte at saving
inline constexpr uint32_t kBalances = 468;         // 4 int32
inline constexpr uint32_t kCounters = 484;         // 4 bytes
inline constexpr uint32_t kSessionValue6 = 488;    // int32
inline constexpr uint32_t kStartSlotValue = 492;   // byte
inline constexpr uint32_t kSessionOption1 = 496;   // int32: the computer side moves after each round
inline constexpr uint32_t kSessionOption3 = 500;   // int32
inline constexpr uint32_t kSessionOption2 = 504;   // int32
inline constexpr uint32_t kNetworkByte = 508;      // byte
inline constexpr uint32_t kMissionValues = 512;    // 12 int32
inline constexpr uint32_t kStatsTable = 560;       // 4 statistics records of 40 bytes
}  // namespace player_block

inline constexpr uint32_t kMissionFileName = kPlayerBlock + player_block::kMissionFileName;  // 0x509d18
inline constexpr uint32_t kTurnCounter = kPlayerBlock + player_block::kTurnCounter;          // 0x509e1d
inline constexpr uint32_t kPlayerSlotStates = kPlayerBlock + player_block::kSlotStates;     // 0x509e20
inline constexpr uint32_t kPlayerSlotCount = kPlayerBlock + player_block::kSlotCount;       // 0x509e30
inline constexpr uint32_t kPreviousPlayer = kPlayerBlock + player_block::kPreviousPlayer;   // 0x509e31
inline constexpr uint32_t kCurrentPlayer = kPlayerBlock + player_block::kCurrentPlayer;     // 0x509e32
inline constexpr uint32_t kPlayerNames = kPlayerBlock + player_block::kNames;               // 0x509e33
inline constexpr uint32_t kPlayerTexts2 = kPlayerBlock + player_block::kTexts2;             // 0x509e83
inline constexpr uint32_t kGameMode = kPlayerBlock + player_block::kGameMode;               // 0x509ee8
inline constexpr uint32_t kSessionByte2 = kPlayerBlock + player_block::kSessionByte2;       // 0x509ee9
inline constexpr uint32_t kSessionByte3 = kPlayerBlock + player_block::kSessionByte3;       // 0x509eea
inline constexpr uint32_t kPlayerBalances = kPlayerBlock + player_block::kBalances;         // 0x509eec
inline constexpr uint32_t kPlayerCounters = kPlayerBlock + player_block::kCounters;         // 0x509efc
inline constexpr uint32_t kSessionValue6 = kPlayerBlock + player_block::kSessionValue6;     // 0x509f00
inline constexpr uint32_t kStartSlotValue = kPlayerBlock + player_block::kStartSlotValue;   // 0x509f04
inline constexpr uint32_t kSessionOption1 = kPlayerBlock + player_block::kSessionOption1;   // 0x509f08
inline constexpr uint32_t kSessionOption3 = kPlayerBlock + player_block::kSessionOption3;   // 0x509f0c
inline constexpr uint32_t kSessionOption2 = kPlayerBlock + player_block::kSessionOption2;   // 0x509f10
inline constexpr uint32_t kNetworkByte = kPlayerBlock + player_block::kNetworkByte;         // 0x509f14
inline constexpr uint32_t kMissionValues = kPlayerBlock + player_block::kMissionValues;     // 0x509f18
inline constexpr uint32_t kPlayerStatsTable = kPlayerBlock + player_block::kStatsTable;     // 0x509f48

inline constexpr int32_t kPlayerCount = 4;           // player indexes 0..3
inline constexpr uint8_t kComputerSide = 255;        // CurrentPlayer during the computer side's turn
inline constexpr int32_t kNetworkMode = 2;           // GameMode of a network game
inline constexpr uint32_t kMissionFileNameSize = 261;
inline constexpr uint32_t kPlayerNameSize = 20;
inline constexpr uint32_t kPlayerText2Size = 25;
inline constexpr int32_t kMissionValueCount = 12;    // values 0..11
inline constexpr uint8_t kTurnCounterWrap = 200;     // AdvanceTurnCounter: 199 is followed by 0
inline constexpr int32_t kBalanceCap = 10000;        // AddPlayerValue's ceiling
inline constexpr uint8_t kPlayerTextMask = 0xFF;     // ScramblePlayerTexts: every byte complemented

constexpr uint32_t player_slot_state(int32_t n) { return kPlayerSlotStates + 4 * static_cast<uint32_t>(n); }
constexpr uint32_t player_name(int32_t n) { return kPlayerNames + kPlayerNameSize * static_cast<uint32_t>(n); }
constexpr uint32_t player_text2(int32_t n) { return kPlayerTexts2 + kPlayerText2Size * static_cast<uint32_t>(n); }
constexpr uint32_t player_balance(int32_t n) { return kPlayerBalances + 4 * static_cast<uint32_t>(n); }
constexpr uint32_t player_counter(int32_t n) { return kPlayerCounters + static_cast<uint32_t>(n); }
constexpr uint32_t mission_value(int32_t n) { return kMissionValues + 4 * static_cast<uint32_t>(n); }

// PlayerStatsRecord, 40 bytes; record n at player_stats_record(n).
inline constexpr uint32_t kPlayerStatsRecordSize = 40;
inline constexpr uint32_t kStatsKillsMission = 0;          // int32: event A of this mission
inline constexpr uint32_t kStatsKillsTotal = 4;            // int32
inline constexpr uint32_t kStatsLossesMission = 8;         // int32: event B of this mission
inline constexpr uint32_t kStatsLossesTotal = 12;          // int32
inline constexpr uint32_t kStatsLostToEnemyMission = 16;   // int32: event C of this mission
inline constexpr uint32_t kStatsLostToEnemyTotal = 20;     // int32
inline constexpr uint32_t kStatsScoreMission = 24;         // int32
inline constexpr uint32_t kStatsScoreTotal = 28;           // int32
inline constexpr uint32_t kStatsStatus = 32;               // int32: 1..5 (below)
inline constexpr uint32_t kStatsLossCount = 36;            // byte: units lost in this mission
// bytes +37..39 reserved

constexpr uint32_t player_stats_record(int32_t n) {
  return kPlayerStatsTable + kPlayerStatsRecordSize * static_cast<uint32_t>(n);
}

// Player statuses (Status of the statistics record, EvaluatePlayerStatus).
inline constexpr int32_t kStatusNone = 0;          // no status: a bad player index
inline constexpr int32_t kStatusNoGoal = 1;        // also the status after a reset
inline constexpr int32_t kStatusOneGoal = 2;
inline constexpr int32_t kStatusBothGoals = 3;
inline constexpr int32_t kStatusLastWithUnits = 4;
inline constexpr int32_t kStatusOut = 5;           // all start units lost: out of the turn order

// ---- data beside the block ----

inline constexpr uint32_t kGameVariant = 0x509a40u;        // int32: 1 with the add-on missions
inline constexpr uint32_t kPlayerBlockBackup = 0x509a48u;  // 720 bytes

// The mission message (not saved).
inline constexpr uint32_t kMissionMessageFlag = 0x509fe8u;   // int32: 1 while pending
inline constexpr uint32_t kMissionMessageValue = 0x509fecu;  // int32
inline constexpr uint32_t kMissionMessageText = 0x509ff0u;   // 8-byte text
inline constexpr uint32_t kMissionMessageTextSize = 8;

// Texts of the game's file.
inline constexpr uint32_t kDefaultPlayerText2 = 0x4c208cu;  // four-slot set-up's second text
inline constexpr uint32_t kStartMissionName1 = 0x4c4280u;   // a one-slot game's start choice 1
inline constexpr uint32_t kStartMissionName2 = 0x4c4288u;   //   and 2
inline constexpr uint32_t kMissionPathFormat = 0x4c18e0u;     // the mission file's path

// The data directory of the mission files (BuildDataPath).
inline constexpr uint32_t kMissionDirectory = 9;

// The status bonuses of AwardMissionResults: jump table of five entries,
// indexed by status - 1.
inline constexpr uint32_t kStatusBonusTable = 0x43bbb8u;

// The word the runtime sets before the game starts: 1 with the add-on option.
inline constexpr uint32_t kAddOnOptionWord = 0x400ff0u;

// ---- import slots ----

inline constexpr uint32_t kStrncpySlot = 0x52561cu;

// ---- the goal block ----

// PlayerGoalBlock, 28 bytes; saved games hold it as it lies here. It begins
// with the goal values: 4 x 2 bytes, 0..9.
inline constexpr uint32_t kPlayerGoalBlock = 0x512590u;
inline constexpr uint32_t kPlayerGoalBlockSize = 28;
inline constexpr uint32_t kPlayerGoals = kPlayerGoalBlock;
inline constexpr uint32_t kStartUnitCounts = 0x512598u;  // 4 int32
inline constexpr uint32_t kSavedTextBank = 0x5125a8u;    // int32: DrawPlayerPanel's restored bank
// After the block, not saved: draws AssignPlayerGoals discards first.
inline constexpr uint32_t kGoalDrawSkipCount = 0x5125acu;

constexpr uint32_t player_goal(int32_t p, int32_t k) { return kPlayerGoals + 2 * static_cast<uint32_t>(p) + k; }
constexpr uint32_t start_unit_count(int32_t p) { return kStartUnitCounts + 4 * static_cast<uint32_t>(p); }

inline constexpr uint8_t kNoGoalValue = 9;  // stored when no value could be given

// Jump tables of the game's file that choose the goal bodies.
inline constexpr uint32_t kGoalRuleTable = 0x45f9e0u;     // 8 entries, by goal value - 1
inline constexpr uint32_t kGoalTestTable = 0x45fec8u;     // 8 entries, by goal value
inline constexpr uint32_t kRoundGoalTable = 0x45fee8u;    // 4 entries, by player
inline constexpr uint32_t kMarkerKindBodies = 0x45fd8cu;  // routine addresses of the marker kinds
inline constexpr uint32_t kMarkerKindIndex = 0x45fd98u;   // 9 bytes, by kind value - 81

// The panel: text bank 3 holds the player labels (80 + slot) and the goal
// texts (100 + value); the format joins label and name.
inline constexpr int32_t kPanelTextBank = 3;
inline constexpr int32_t kPlayerLabelText = 80;
inline constexpr int32_t kGoalText = 100;
inline constexpr uint32_t kPanelLineFormat = 0x4cb054u;

// ---- routines: slots, session and turn order ----

// By GameMode: one slot (1) or four slots (2..4); every slot left empty.
GUEST_ROUTINE(SetUpPlayers, 0x43ad20, Cdecl, void());
// 1 with CurrentPlayer the first slot in the game; else 0 with CurrentPlayer
// the slot count.
GUEST_ROUTINE(SelectFirstPlayerInGame, 0x43b410, Cdecl, int32_t());
// The next slot in the game, or the computer side at a round's end; 0 when
// nobody can move.
GUEST_ROUTINE(AdvanceToNextPlayer, 0x43b320, Cdecl, int32_t());
// 1 when another turn follows in this round (the computer side's counts).
GUEST_ROUTINE(IsPlayerStillIn, 0x43b490, Cdecl, int32_t());
// 1 when a later slot is in the game.
GUEST_ROUTINE(HasLaterPlayerInRound, 0x43b530, Cdecl, int32_t());
GUEST_ROUTINE(IsMultiSideGame, 0x43b1f0, Cdecl, int32_t());
// Slots below the slot count whose state is exactly 1.
GUEST_ROUTINE(CountActivePlayers, 0x43b700, Cdecl, int32_t());
// n in 0..4 or 255: stored, 1; else 0.
GUEST_ROUTINE(SetCurrentPlayer, 0x43b2e0, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(SetPlayerName, 0x43b5c0, Cdecl, int32_t(int32_t n, uint32_t text));
// The name's / second text's address; 0 for n outside 0..3 or above the slot count.
GUEST_ROUTINE(GetPlayerName, 0x43b600, Cdecl, uint32_t(int32_t n));
GUEST_ROUTINE(GetPlayerText2, 0x43b650, Cdecl, uint32_t(int32_t n));

// ---- routines: balances and counters ----

// Balance n; -1 for n outside 0..3.
GUEST_ROUTINE(GetPlayerValue, 0x43aff0, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(SetPlayerValue, 0x43b0a0, Cdecl, int32_t(int32_t n, int32_t value));
// 1, or 0 for a bad index or an empty slot (or, subtracting, too low a balance).
GUEST_ROUTINE(AddPlayerValue, 0x43b010, Cdecl, int32_t(int32_t n, int32_t amount));
GUEST_ROUTINE(SubtractPlayerValue, 0x43b060, Cdecl, int32_t(int32_t n, int32_t amount));
GUEST_ROUTINE(GetPlayerCounter, 0x43b0f0, Cdecl, uint8_t(int32_t n));
GUEST_ROUTINE(UsePlayerCounter, 0x43b120, Cdecl, int32_t(int32_t n));

// ---- routines: the simple accessors ----

GUEST_ROUTINE(GetTurnCounter, 0x43b280, Cdecl, uint8_t());
GUEST_ROUTINE(SetTurnCounter, 0x43b290, Cdecl, uint8_t(uint8_t value));
GUEST_ROUTINE(AdvanceTurnCounter, 0x43b2a0, Cdecl, void());
GUEST_ROUTINE(GetCurrentPlayer, 0x43b2c0, Cdecl, uint8_t());
GUEST_ROUTINE(GetPreviousPlayer, 0x43b2d0, Cdecl, uint8_t());
GUEST_ROUTINE(GetPlayerSlotCount, 0x43b310, Cdecl, uint32_t());
GUEST_ROUTINE(GetPlayerSlotState, 0x43b6e0, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(SetPlayerSlotState, 0x43b6a0, Cdecl, int32_t(int32_t n, int32_t state));
GUEST_ROUTINE(SetGameMode, 0x43b730, Cdecl, uint8_t(uint8_t mode));
GUEST_ROUTINE(GetGameMode, 0x43b740, Cdecl, uint32_t());
GUEST_ROUTINE(SetSessionByte2, 0x43b750, Cdecl, uint8_t(uint8_t value));
GUEST_ROUTINE(GetSessionByte2, 0x43b760, Cdecl, uint32_t());
GUEST_ROUTINE(GetSessionByte3, 0x43bef0, Cdecl, uint8_t());
GUEST_ROUTINE(GetSessionValue6, 0x43b0d0, Cdecl, int32_t());
GUEST_ROUTINE(SetSessionValue6, 0x43b0e0, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(SetStartSlotValue, 0x43af90, Cdecl, uint8_t(uint8_t value));
GUEST_ROUTINE(GetStartSlotValue, 0x43afa0, Cdecl, uint8_t());
GUEST_ROUTINE(SetSessionOption1, 0x43b1d0, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(GetSessionOption1, 0x43b1e0, Cdecl, int32_t());
GUEST_ROUTINE(SetSessionOption3, 0x43b230, Cdecl, int32_t(int32_t value));
// SessionOption3 while SessionOption1 is 0, else 0.
GUEST_ROUTINE(GetSessionOption3IfOff, 0x43b240, Cdecl, int32_t());
GUEST_ROUTINE(SetSessionOption2, 0x43b260, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(GetSessionOption2, 0x43b270, Cdecl, int32_t());
GUEST_ROUTINE(SetNetworkByte, 0x43afb0, Cdecl, uint8_t(uint8_t value));
GUEST_ROUTINE(GetNetworkByte, 0x43afc0, Cdecl, uint8_t());
GUEST_ROUTINE(SetGameVariant, 0x43bed0, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(GetGameVariant, 0x43bee0, Cdecl, int32_t());

// ---- routines: the whole block ----

// The block in a saved game: 1, or 0 when the write / read failed.
GUEST_ROUTINE(SavePlayerState, 0x43bc30, Cdecl, int32_t(uint32_t handle));
GUEST_ROUTINE(LoadPlayerState, 0x43bc80, Cdecl, int32_t(uint32_t handle));
GUEST_ROUTINE(BackupPlayerState, 0x43bd20, Cdecl, void());
GUEST_ROUTINE(RestorePlayerState, 0x43bd40, Cdecl, void());
// Masks every second text that differs from DefaultPlayerText2; its own inverse.
GUEST_ROUTINE(ScramblePlayerTexts, 0x43bcc0, Cdecl, void());

// ---- routines: mission values, message and file name ----

// Value n (0..11, unsigned test); 0 for another n.
GUEST_ROUTINE(GetMissionValue, 0x43b160, Cdecl, int32_t(uint32_t n));
GUEST_ROUTINE(SetMissionValue, 0x43b180, Cdecl, int32_t(uint32_t n, int32_t value));
GUEST_ROUTINE(AddMissionValue, 0x43b1a0, Cdecl, int32_t(uint32_t n, int32_t amount));
GUEST_ROUTINE(SetMissionMessage, 0x43be00, Cdecl, void(int32_t value));
GUEST_ROUTINE(ClearMissionMessage, 0x43be30, Cdecl, void());
GUEST_ROUTINE(HasMissionMessage, 0x43be70, Cdecl, int32_t());
// The message text's address / its number while one is pending, else 0.
GUEST_ROUTINE(GetMissionMessage, 0x43bdd0, Cdecl, uint32_t());
GUEST_ROUTINE(GetMissionMessageValue, 0x43bde0, Cdecl, int32_t());
GUEST_ROUTINE(GetMissionFileName, 0x43b150, Cdecl, uint32_t());
GUEST_ROUTINE(ClearMissionFileName, 0x43bf00, Cdecl, void());
// 1 when the mission's file opens.
GUEST_ROUTINE(MissionFileExists, 0x43be80, Cdecl, int32_t());
// A mission's first turn: statistics, turn counter, rewards, and the goals of
// a game of several players.
GUEST_ROUTINE(ResetMissionState, 0x43b770, Cdecl, void());

// ---- routines: statistics ----

GUEST_ROUTINE(ResetPlayerStatsRecord, 0x43b990, Cdecl, void(int32_t n));
// The record's address, for any n.
GUEST_ROUTINE(GetPlayerStatsRecord, 0x43ba00, Cdecl, uint32_t(int32_t n));
GUEST_ROUTINE(GetPlayerStatus, 0x43b930, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(SetPlayerStatus, 0x43b960, Cdecl, int32_t(int32_t n, int32_t status));
// A kill by the unit's owner / a loss of the unit / a loss to another player.
GUEST_ROUTINE(CountUnitEventA, 0x43b810, Cdecl, int32_t(uint32_t unit));
GUEST_ROUTINE(CountUnitEventB, 0x43b8d0, Cdecl, int32_t(uint32_t unit));
GUEST_ROUTINE(CountUnitEventC, 0x43b860, Cdecl, int32_t(uint32_t unit));
// The mission scores; 1, or -1 for a game mode outside 1..4.
GUEST_ROUTINE(AwardMissionResults, 0x43ba10, Cdecl, int32_t());
// Takes player 0's last mission back out of his totals and counter.
GUEST_ROUTINE(SubtractStatsPairs, 0x43bbd0, Cdecl, void());
// 1 = best; equal totals rank the higher slot first.
GUEST_ROUTINE(GetPlayerRank, 0x43bd60, Cdecl, int32_t(int32_t n));

// ---- routines: goals and the players' panel ----

// Draws two goals for each of players 0..n-1; 1, or 0.
GUEST_ROUTINE(AssignPlayerGoals, 0x45f830, Cdecl, int32_t(int32_t n));
GUEST_ROUTINE(SetGoalDrawSkipCount, 0x460010, Cdecl, int32_t(int32_t count));
// A second way in, a few bytes before it, with the same effect.
GUEST_ROUTINE(SetGoalDrawSkipCountEntry, 0x460009, Cdecl, int32_t(int32_t count));
// Status 0..5 of player p.
GUEST_ROUTINE(EvaluatePlayerStatus, 0x45fdb0, Cdecl, int32_t(int32_t p));
// (start - now) x 100 / start; 0 for a start count of 0.
GUEST_ROUTINE(GetUnitLossPercent, 0x45fc80, Cdecl, int32_t(int32_t p));
// 1 when every feature cell of the kind chosen by `kind` (81..89) carries p's marker.
GUEST_ROUTINE(HoldsAllMarkedCells, 0x45fce0, Cdecl, int32_t(int32_t p, int32_t kind));
GUEST_ROUTINE(RecordStartUnitCounts, 0x45ff00, Cdecl, void(int32_t n));
GUEST_ROUTINE(FlagLocalPlayerWithoutUnits, 0x45ff60, Cdecl, void());
GUEST_ROUTINE(SaveGoalBlock, 0x45ff90, Cdecl, int32_t(uint32_t handle));
GUEST_ROUTINE(LoadGoalBlock, 0x45ffd0, Cdecl, int32_t(uint32_t handle));
// Copies goal text v (0..7) of the current bank into `buffer`; 1, or 0.
GUEST_ROUTINE(CopyGoalText, 0x45fc10, Cdecl, int32_t(int32_t v, int32_t player, uint32_t buffer));
// Every active player's name and goals into the target; 1, or 0 at a goal
// without a text.
GUEST_ROUTINE(DrawPlayerPanel, 0x45fa00, Cdecl, int32_t(uint32_t target, int32_t pitch, int32_t x, int32_t y));

// Stores the start number of the game (1..20) and returns it; its guest
// address and the word it stores into are not known to this build, and
// nothing this build runs reads the number back, so it is only returned.
inline PendingRoutine<int32_t(int32_t n)> SetStartNumber{"SetStartNumber"};

}  // namespace game::exe
