// The turn screen (screen state 6), which stands between the players' turns:
// its 1,100-byte state block (saved raw in every saved game), the turn
// sequencing with the mission script's round and turn events and the mission
// result, the message handler, the replay of remote players' orders in a
// network game, and the computer player's state.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data: TurnScreenState ----

inline constexpr uint32_t kTurnScreenState = 0x5229d0u;
inline constexpr uint32_t kTurnScreenStateSize = 1100;
inline constexpr uint32_t kTurnPhase = 0x5229d4u;  // 0..6
inline constexpr uint32_t kTurnSpareWord = 0x5229d8u;
inline constexpr uint32_t kTurnFullViewRect = 0x5229dcu;  // x, y, width, height
inline constexpr uint32_t kTurnViewRect = 0x5229ecu;      // 60, 34, 520, 340
inline constexpr uint32_t kTurnPictureBlock = 0x5229fcu;
inline constexpr uint32_t kTurnPictureColourBlock = 0x522a00u;
inline constexpr uint32_t kTurnGaugePictureBlock = 0x522a04u;
inline constexpr uint32_t kTurnGaugePalette = 0x522a08u;  // 1028-byte palette record
inline constexpr uint32_t kTurnGaugeColourBlock = 0x522e0cu;
inline constexpr uint32_t kTurnSoundSlot = 0x522e10u;
inline constexpr uint32_t kNextTurnSoundSlot = 0x522e14u;
inline constexpr uint32_t kTurnGaugeShown = 0x522e18u;

inline constexpr int32_t kTurnPhaseComputer = 2;
inline constexpr int32_t kTurnPhasePlayer = 3;

// The view area of the picture buffer and the background picture.
inline constexpr int32_t kTurnViewX = 60;
inline constexpr int32_t kTurnViewY = 34;
inline constexpr int32_t kTurnViewWidth = 520;
inline constexpr int32_t kTurnViewHeight = 340;
inline constexpr uint32_t kTurnBackgroundPixels = 640 * 480;

// Game data: the turn screen's source-file name, files, block names and tables.
inline constexpr uint32_t kTurnSourceFile = 0x4ccf88u;
inline constexpr uint32_t kTurnTextBankFile = 0x4ccfc4u;
inline constexpr uint32_t kTurnGaugeFile = 0x4ccf44u;
inline constexpr uint32_t kTurnGaugePaletteFile = 0x4ccf3cu;
inline constexpr uint32_t kTurnSoundFile = 0x4ccf2cu;
inline constexpr uint32_t kNextTurnSoundFile = 0x4ccf20u;
inline constexpr uint32_t kTurnPictureBlockName = 0x4ccf68u;
inline constexpr uint32_t kTurnTemporaryBlockName = 0x4ccf4cu;
inline constexpr uint32_t kTurnPhaseDrawTable = 0x47d064u;
inline constexpr uint32_t kTurnMessagePhaseTable = 0x47d5e4u;
inline constexpr uint32_t kTurnResultPhaseTable = 0x47de78u;
inline constexpr uint32_t kComputerViewTable = 0x47d9dcu;
inline constexpr uint32_t kMissionResultTable = 0x47d9ecu;
inline constexpr uint32_t kNetOrderCodeTable = 0x47ea38u;  // codes 25..43
inline constexpr uint32_t kShareScaleA = 0x4b1658u;        // double
inline constexpr uint32_t kShareScaleB = 0x4b1660u;        // double
inline constexpr uint32_t kPlayerColourTable = 0x47d080u;

// Import slots.
inline constexpr uint32_t kGetLocalTimeSlot = 0x525590u;

// ---- turn screen ----

// Enter / leave routines of screen state 6; the enter routine is 1, or 0 after a failed step.
GUEST_ROUTINE(EnterTurnScreen, 0x47bcf0, Cdecl, int32_t());
GUEST_ROUTINE(LeaveTurnScreen, 0x47c190, Cdecl, int32_t());
// Writes / reads the 1,100-byte turn-screen block of a saved game; 1, or 0.
GUEST_ROUTINE(SaveTurnScreenState, 0x47dbe0, Cdecl, int32_t(uint32_t handle));
GUEST_ROUTINE(LoadTurnScreenState, 0x47dc20, Cdecl, int32_t(uint32_t handle));
// The active flag: 1 / 0.
GUEST_ROUTINE(SetTurnScreenActive, 0x47bce0, Cdecl, void());
GUEST_ROUTINE(ClearTurnScreenActive, 0x47bcd0, Cdecl, void());
GUEST_ROUTINE(SetTurnPhase, 0x47dbc0, Cdecl, int32_t(int32_t phase));
GUEST_ROUTINE(GetTurnPhase, 0x47dbd0, Cdecl, int32_t());
// Restores the view area of the picture buffer from the background picture; 1, or 0.
GUEST_ROUTINE(LoadTurnPictures, 0x47ea90, Cdecl, int32_t());

// The message handler: 1 handled, 0 not; writes a next-screen code.
GUEST_ROUTINE(TurnScreenMessage, 0x47d270, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
// The per-frame routine; 1.
GUEST_ROUTINE(UpdateTurnScreen, 0x47c2c0, Cdecl, int32_t());

// Copies the frame around the view area from the picture buffer to the
// locked screen, then draws the gauge; 1.
GUEST_ROUTINE(DrawTurnScreenPanels, 0x47d090, Cdecl, int32_t(uint32_t pixels));
// The gauge of the share of the player's units that acted this turn; 1.
GUEST_ROUTINE(DrawTurnBanner, 0x47da00, Cdecl, int32_t(int32_t player, uint32_t pixels, int32_t pitch));

// ---- turn sequencing ----

// Starts the next turn; 1, or 0 when the first turn's visibility failed.
GUEST_ROUTINE(BeginNextTurn, 0x47dc60, Cdecl, int32_t());
// Passes the turn on: 0 game over, 1 next player, 2 a remote player, 3 a network deployment round.
GUEST_ROUTINE(AdvanceTurn, 0x47d600, Cdecl, int32_t(int32_t first));

// ---- network order replay ----

// Replays at most one network event; 0 only after a failure while the
// replay-failure flag was 0.
GUEST_ROUTINE(PlayNetworkOrders, 0x47de90, Cdecl, int32_t());

// ---- computer player ----

inline constexpr uint32_t kComputerRedrawCallback = 0x4fae38u;
inline constexpr uint32_t kComputerTurnValue = 0x4fae3cu;
inline constexpr uint32_t kComputerPlayerFlag = 0x4fae40u;
inline constexpr uint32_t kComputerPlayerBusy = 0x4fae5cu;
inline constexpr uint32_t kComputerSoundSlots = 0x4fae60u;  // five int32, -1 empty
inline constexpr int32_t kComputerSoundSlotCount = 5;
inline constexpr uint32_t kComputerSourceFile = 0x4c0b38u;
inline constexpr uint32_t kComputerSoundsSourceFile = 0x4c0ce4u;
inline constexpr uint32_t kComputerSoundNotFreedText = 0x4c0d1cu;
inline constexpr uint32_t kComputerBehaviourTable = 0x40a37cu;  // 11 bodies by behaviour byte
inline constexpr uint32_t kComputerReachTable = 0x40ad70u;      // 6 bodies by reach
inline constexpr uint32_t kComputerGoalTable = 0x40ad88u;       // 12 bodies by mode - 1
// The phase tables of the behaviours that go through phases: 6 bodies by
// phase each, in the order of the behaviours' bodies 0x409e1a, 0x409ffe,
// 0x40a08d, 0x40a10b, 0x40a175 and 0x40a28b.
inline constexpr uint32_t kComputerPhaseTableA = 0x40a3a8u;
inline constexpr uint32_t kComputerPhaseTableB = 0x40a3c0u;
inline constexpr uint32_t kComputerPhaseTableC = 0x40a3d8u;
inline constexpr uint32_t kComputerPhaseTableD = 0x40a3f0u;
inline constexpr uint32_t kComputerPhaseTableE = 0x40a408u;
inline constexpr uint32_t kComputerPhaseTableF = 0x40a420u;
inline constexpr uint32_t kDistanceWeight = 0x4b11a0u;          // double
// Fields the computer player reads beside the unit and class tables' own.

// Plays the computer side's whole turn; 0 after a failure.
GUEST_ROUTINE(RunComputerPlayer, 0x409940, Cdecl, int32_t(int32_t player, int32_t value, uint32_t redraw));
// The computer player's actions for one unit: 1 when it acted or had nothing
// left to do, 0 when nothing was done.
GUEST_ROUTINE(ChooseMoveAction, 0x40a750, Cdecl, int32_t(uint32_t unit, int32_t mode, int32_t parameter, int32_t reach));
GUEST_ROUTINE(ChooseAttackAction, 0x40a440, Cdecl, int32_t(uint32_t unit, int32_t kind, int32_t group));
GUEST_ROUTINE(ChooseSpecialAction, 0x40a600, Cdecl, int32_t(uint32_t unit));
GUEST_ROUTINE(WaitOrSwitchBehaviour, 0x40a6e0, Cdecl, int32_t(uint32_t unit));
GUEST_ROUTINE(ChooseComputerTarget, 0x40a710, Cdecl, int32_t(uint32_t unit));
GUEST_ROUTINE(ComputerTurnUnit, 0x40b380, Cdecl, int32_t(uint32_t unit));
// Counts the timed units down and sets off those whose time has come; 1, or 0.
GUEST_ROUTINE(ComputerAttack, 0x40b2d0, Cdecl, int32_t());

// Cell ratings of the destination search.
// The best free cell next to `cell` for the unit `id`, raising *score; 0 when none.
GUEST_ROUTINE(ScoreCellForUnit, 0x40adc0, Cdecl, uint32_t(uint32_t cell, uint32_t score, uint32_t id));
GUEST_ROUTINE(RateCellByTypeA, 0x40b000, Cdecl, int32_t(uint32_t a, uint32_t b));
GUEST_ROUTINE(RateCellByTypeB, 0x40b040, Cdecl, int32_t(uint32_t a, uint32_t b));
GUEST_ROUTINE(RateCellByTypeC, 0x40b080, Cdecl, int32_t(uint32_t a, uint32_t b, uint32_t limit));
// `cell` when its rating beats *best (which it then raises), else 0.
GUEST_ROUTINE(RateCellByDistance, 0x40b0d0, Cdecl, uint32_t(uint32_t cell, uint32_t unit, uint32_t best));
GUEST_ROUTINE(CountComputerUnits, 0x40b210, Cdecl, int32_t(uint32_t group));
GUEST_ROUTINE(MarkUnitsNearComputer, 0x40b250, Cdecl, int32_t(uint32_t unit));

// Stores `value` as the computer player's flag; the value.
GUEST_ROUTINE(InitComputerPlayer, 0x40b360, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(GetComputerPlayerFlag, 0x40b370, Cdecl, int32_t());
GUEST_ROUTINE(SetComputerPlayerBusy, 0x40b4c0, Cdecl, int32_t(int32_t value));
// Empties the computer player's sound slots; 1.
GUEST_ROUTINE(ResetComputerPlayer, 0x40b3f0, Cdecl, int32_t());
// Frees the computer player's sounds; 1.
GUEST_ROUTINE(FreeComputerPlayerSounds, 0x40b470, Cdecl, int32_t());
GUEST_ROUTINE(ShutdownComputerPlayer, 0x40b430, Cdecl, int32_t());

}  // namespace game::exe
