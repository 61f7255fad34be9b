// The screen state machine and the in-game screen (state 3): the three
// screen words every saved game carries, the in-game screen's entry, exit,
// message handler, redraw, text overlays and developer-mode editor.
//
// A screen handler is called as (message, address of the next-code word,
// wParam, lParam) with the code word preset to 0; it answers 0 (pass on to
// DefWindowProcA), 1 (the window procedure answers 1) or 2 (it answers 0), and
// stores a screen code in the word when it wants another screen.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/players/players.h"

namespace game::exe {

using namespace recomp;

// ---- screen state words (one 12-byte block in saved games) ----

inline constexpr uint32_t kRequestedScreen = 0x4fea50u;  // int32: code of the next SwitchScreen
inline constexpr uint32_t kScreenState = 0x4fea54u;      // int32: 1..6 or 8
inline constexpr uint32_t kPreviousScreenState = 0x4fea58u;
inline constexpr uint32_t kScreenStateBlockSize = 12;
// Actions of the screen codes 4..17, entry code - 4.
inline constexpr uint32_t kScreenCodeTable = 0x42e868u;
inline constexpr uint32_t kScreenCodeCount = 14;

// ---- the in-game screen's words ----

inline constexpr uint32_t kEditorMode = 0x4fe270u;        // int32: 1 while the editor has the screen
inline constexpr uint32_t kEditorTool = 0x4fe274u;        // int32: 0 none, 1, 2, 4, 5, 6
inline constexpr uint32_t kEditorToolTitle = 0x4fe278u;   // text
inline constexpr uint32_t kEditorToolTitleSize = 68;
inline constexpr uint32_t kEditorValue = 0x4fe2bcu;       // uint8: terrain index 0..10
inline constexpr uint32_t kInfoPanelOff = 0x4fe2c0u;      // int32: no hovered-cell panel
inline constexpr uint32_t kEditorPick = 0x4fe2c4u;        // cell-object record under the mouse, 0 none
inline constexpr uint32_t kEditorCell = 0x4fe2c8u;        // the selected MapCell, 0 none
inline constexpr uint32_t kEditorCellX = 0x4fe2ccu;
inline constexpr uint32_t kEditorCellY = 0x4fe2d0u;
inline constexpr uint32_t kEditorPreview = 0x4fe2d4u;     // int32: a scene-object preview is shown
inline constexpr uint32_t kEditorPreviewName = 0x4fe2d8u; // text: its engine resource
inline constexpr uint32_t kEditorPreviewNameSize = 20;  // up to the preview's position at 0x4fe2ec
inline constexpr uint32_t kEditorPreviewPos = 0x4fe2ecu;  // three int32
inline constexpr uint32_t kEditorPreviewAngles = 0x4fe2f8u;  // three int16
inline constexpr uint32_t kEditorUnitReady = 0x4fe300u;   // int32: a unit is prepared for placing
inline constexpr uint32_t kEditorUnitModel = 0x4fe304u;   // text: its model's resource
inline constexpr uint32_t kEditorUnitModelSize = 20;  // up to the unit's position at 0x4fe318
inline constexpr uint32_t kEditorUnitPos = 0x4fe318u;     // three int32
inline constexpr uint32_t kEditorUnitAngles = 0x4fe324u;  // three int16
inline constexpr uint32_t kGameViewLeft = 0x4fe330u;          // the 3D view: 60, 34, 520 x 340
inline constexpr uint32_t kGameViewTop = 0x4fe334u;
inline constexpr uint32_t kGameViewWidth = 0x4fe338u;
inline constexpr uint32_t kGameViewHeight = 0x4fe33cu;
inline constexpr uint32_t kHoverSound = 0x4fe340u;        // four sound slots
inline constexpr uint32_t kClickSound = 0x4fe344u;
inline constexpr uint32_t kOrderSound = 0x4fe348u;
inline constexpr uint32_t kViewModeSound = 0x4fe34cu;
inline constexpr uint32_t kColourTableBlock = 0x4fe354u;  // int32 block indices, -1 none
inline constexpr uint32_t kPictureBlock = 0x4fe358u;      //   the off-screen 640 x 480 picture
inline constexpr uint32_t kStripBlock = 0x4fe35cu;        //   the bottom 100 rows of the background
inline constexpr uint32_t kViewChanged = 0x4fe360u;       // int32: render the view at the next redraw
inline constexpr uint32_t kCameraDrag = 0x4fe364u;
inline constexpr uint32_t kHoverCellX = 0x4fe368u;        // int32: -1 until the first pick
inline constexpr uint32_t kHoverCellY = 0x4fe36cu;
inline constexpr uint32_t kHoverUnused = 0x4fe370u;       // int16
inline constexpr uint32_t kHoverObjectIndex = 0x4fe374u;
inline constexpr uint32_t kHoverObject = 0x4fe378u;       // ground object under the cursor, 0 none
inline constexpr uint32_t kHoverCell = 0x4fe37cu;         // its MapCell
inline constexpr uint32_t kEntryUnitCount = 0x4fe380u;    // int32: -1 in round 0
inline constexpr uint32_t kReadyUnitCount = 0x4fe384u;
inline constexpr uint32_t kEntryTurn = 0x4fe388u;         // int32: -1 in round 0
inline constexpr uint32_t kPanelUnused = 0x4fe394u;       // int16
inline constexpr uint32_t kCursorOff = 0x4fe3a8u;         // int32: no software cursor
inline constexpr uint32_t kRateSampleTick = 0x4fe3b0u;    // double
inline constexpr uint32_t kRateFrameCount = 0x4fe3b8u;    // int32: 0..19
inline constexpr uint32_t kFrameRate = 0x4fe3c0u;         // double
inline constexpr uint32_t kStatisticsLine = 0x4fe3c8u;    // int32 switch
inline constexpr uint32_t kTimeLimitOn = 0x4fe3d8u;
inline constexpr uint32_t kTimeLimitStart = 0x4fe3dcu;    // tick
inline constexpr uint32_t kTimeLimitShown = 0x4fe3e0u;    // tick
inline constexpr uint32_t kTimeLimit = 0x4fe3e4u;         // milliseconds
inline constexpr uint32_t kTimeOver = 0x4fe3e8u;
inline constexpr uint32_t kTimeLimitUnits = 0x4fe3ecu;
inline constexpr uint32_t kTimeLimitSeconds = 0x4fe3f0u;


// ---- tables, names and texts of the game's image ----

inline constexpr uint32_t kGameBankName = 0x4c1b24u;
inline constexpr uint32_t kGameOrderSoundName = 0x4c1aa8u;
inline constexpr uint32_t kGameViewSoundName = 0x4c1a9cu;
inline constexpr uint32_t kPictureBlockName = 0x4c1a7cu;
inline constexpr uint32_t kPaletteFileName = 0x4c1a6cu;   // directory 0
inline constexpr uint32_t kBackgroundBlockName = 0x4c1a20u;
inline constexpr uint32_t kBackgroundFileName = 0x4c1a10u;  // directory 0
inline constexpr uint32_t kStripBlockName = 0x4c19e0u;
inline constexpr uint32_t kPasswordPlayerText = kDefaultPlayerText2;
inline constexpr uint32_t kButtonTable = 0x41bfecu;       // messages 0x201..0x206
inline constexpr uint32_t kRequestTable = 0x41de04u;      // request codes 0..9
inline constexpr uint32_t kEndTurnModeTable = 0x41de2cu;  // game modes 1..4
inline constexpr uint32_t kInfoModeTable = 0x41b6c4u;     // editor tools 0..6
// Overlay texts.
inline constexpr uint32_t kEditorLine1Format = 0x4c1d24u;
inline constexpr uint32_t kEditorLine2Format = 0x4c1cf8u;
inline constexpr uint32_t kTerrainFormat = 0x4c1ce0u;
inline constexpr uint32_t kNoTerrainText = 0x4c1cccu;
inline constexpr uint32_t kEditorLine3Format = 0x4c1c84u;
inline constexpr uint32_t kEditorHelpText1 = 0x4c1c54u;
inline constexpr uint32_t kEditorHelpText2 = 0x4c1c30u;
inline constexpr uint32_t kStatisticsFormat = 0x4c1c08u;
inline constexpr uint32_t kRoundMessageFormat = 0x4c1c00u;
inline constexpr uint32_t kTimePerTurnFormat = 0x4c1bf0u;
inline constexpr uint32_t kTimePerUnitFormat = 0x4c1be0u;
inline constexpr uint32_t kNetNoticeFormat = 0x4c1bd0u;
inline constexpr uint32_t kNoComputerText = 0x4c2070u;
inline constexpr uint32_t kRateScale = 0x4b1200u;         // doubles
inline constexpr uint32_t kRateNoTime = 0x4b1208u;
inline constexpr uint32_t kRateNumerator = 0x4b1210u;
// The editor's.
inline constexpr uint32_t kEditorCodeBytes = 0x41d598u;   // command codes 0..0x77
inline constexpr uint32_t kEditorCodeTable = 0x41d4fcu;   // 39 targets
inline constexpr uint32_t kEditorButtonTable = 0x41d680u; // messages 0x201..0x208
inline constexpr uint32_t kEditorToolTable = 0x41d610u;   // tools 1..6, the first dispatch
// The step tables of the editor's four step commands, by tool - 1.
inline constexpr uint32_t kEditorStepTableA = 0x41d628u;  // 5 tools
inline constexpr uint32_t kEditorStepTableB = 0x41d63cu;  // 5 tools
inline constexpr uint32_t kEditorStepTableC = 0x41d650u;  // 6 tools
inline constexpr uint32_t kEditorStepTableD = 0x41d668u;  // 6 tools
inline constexpr uint32_t kBmpPrefix = 0x4c2064u;
inline constexpr uint32_t kRemovedUnitFormat = 0x4c1d7cu;
inline constexpr uint32_t kBeginPaintSlot = 0x525830u;
inline constexpr uint32_t kEndPaintSlot = 0x525834u;
inline constexpr uint32_t kPaintDoneSlot = 0x525500u;     // the one-argument GDI function
inline constexpr uint32_t kChooserName = 0x514245u;
inline constexpr uint32_t kChooserFlag = 0x51425cu;
inline constexpr uint32_t kEditorTypeNames = 0x51c08cu;   // 126-byte records, the model name first
// The turn-end notice: a 538-byte order message, kind 4, order code 31, sent
// to every player.
inline constexpr uint32_t kOrderMessageSize = 538;
inline constexpr uint32_t kAllPlayers = 140270;
inline constexpr uint16_t kTurnEndOrder = 31;

// ---- screen state machine ----

// Performs the requested code's action (enter and first draw); 1 when done, 0
// for a code outside 4..17 or a failed enter.
GUEST_ROUTINE(SwitchScreen, 0x42e690, Cdecl, int32_t());
GUEST_ROUTINE(GetScreenState, 0x42e8a0, Cdecl, int32_t());
GUEST_ROUTINE(GetPreviousScreenState, 0x42e8b0, Cdecl, int32_t());
// previous = current, current = state; the old current state.
GUEST_ROUTINE(SetScreenState, 0x42e8c0, Cdecl, int32_t(int32_t state));
// current = previous; that state.
GUEST_ROUTINE(RestorePreviousScreenState, 0x42e8e0, Cdecl, int32_t());
// Stores the code for the next SwitchScreen; the code.
GUEST_ROUTINE(RequestScreen, 0x42e8f0, Cdecl, int32_t(int32_t code));
GUEST_ROUTINE(GetRequestedScreen, 0x42e900, Cdecl, int32_t());
// Writes / reads the three screen words of a saved game; 1, or 0.
GUEST_ROUTINE(SaveRequestedScreen, 0x42e910, Cdecl, int32_t(uint32_t handle));
GUEST_ROUTINE(LoadRequestedScreen, 0x42e950, Cdecl, int32_t(uint32_t handle));
// SwitchScreen's body and the modules' shutdown after the message loop are
// the game's entry's (entry/screen_switch.h).
// The arguments a screen opens with, set by whoever switches to it (their
// bodies are the screens' own, in between_missions/):
// stores and returns the mode the password prompt opens in (0 set, 2 check);
GUEST_ROUTINE(SetPasswordScreenMode, 0x462ed0, Cdecl, int32_t(int32_t mode));
// stores the result screen's argument; the value.
GUEST_ROUTINE(SetResultScreenArg, 0x45d3e0, Cdecl, int32_t(int32_t value));

// ---- the in-game screen ----

// Sets the screen up; 1, or 0 at the first failing step (what it took is
// released again).
GUEST_ROUTINE(EnterGameScreen, 0x419d90, Cdecl, int32_t());
// Releases what the entry took; 1.
GUEST_ROUTINE(LeaveGameScreen, 0x41a780, Cdecl, int32_t());
// DrawGamePanel, a full redraw, the mouse buttons reset; 1.
GUEST_ROUTINE(ShowGameScreen, 0x41a960, Cdecl, int32_t());
// One frame: 1 renders the 3D view, 0 only the 2D layer over the last one; 1.
GUEST_ROUTINE(DrawGameScreen, 0x41a980, Cdecl, int32_t(int32_t full));
// The status texts over the 3D view (font 0's target and the clip set by the
// caller).
GUEST_ROUTINE(DrawGameStatusBar, 0x41d6b0, Cdecl, void());
GUEST_ROUTINE(GameScreenHandler, 0x41b6e0, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
// A panel request 0..9: -1 nothing done, -2 done, else a screen code.
GUEST_ROUTINE(RunGameScreenRequest, 0x41da20, Cdecl, int32_t(uint32_t request));
// The ground object under the cursor (0 none); keeps the hovered cell.
GUEST_ROUTINE(PickCellAtCursor, 0x41d960, Cdecl, uint32_t());
// 1 when a one-player turn is to end now (no unit can act any more).
GUEST_ROUTINE(UpdateGameScreenWaitState, 0x41d9d0, Cdecl, int32_t());
// Stores the view-changed word; the value.
GUEST_ROUTINE(SetShowActionsFlag, 0x41d6a0, Cdecl, int32_t(int32_t value));
// The developer-mode editor's handler, same contract as a screen handler.
GUEST_ROUTINE(GameCommandHandler, 0x41c010, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
// A second entry just before GameCommandHandler that runs into it.
GUEST_ROUTINE(GameCommandHandlerEntry, 0x41c007, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
// The WM_PAINT path of GameCommandHandler from its BeginPaint on; 1.
GUEST_ROUTINE(GameCommandPaint, 0x41c043, Cdecl, int32_t());

}  // namespace game::exe
