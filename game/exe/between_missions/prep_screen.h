// The between-mission screen (screen state 2): its shared state, the enter,
// leave and redraw routines, the frame routine, the message handler, the
// page-command dispatcher and the dimmed map backdrop that several of its
// windows draw under their texts.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data: the screen's globals ----

inline constexpr uint32_t kPrepBriefingSound = 0x5107ecu;    // int32: sound slot of the spoken briefing, -1 none
inline constexpr uint32_t kPrepOfferIds = 0x510a14u;         // five int32: catalogue entry of offer rows 0..4
inline constexpr uint32_t kPrepZoneCellCount = 0x510a30u;    // int32: deployment cells of the current player
inline constexpr uint32_t kPrepClassEntryKey = 0x510a34u;    // two bytes: lowest and highest listed level
inline constexpr uint32_t kPrepPage = 0x510a38u;             // int32: the page shown
inline constexpr uint32_t kPrepClassChoice = 0x510a3cu;      // int32: unit class 0..49
inline constexpr uint32_t kPrepOrderChoice = 0x510a40u;      // int32: order record 0..20
inline constexpr uint32_t kPrepUnitPageMode = 0x510a44u;     // int32: 1 unit classes, 2 order records
inline constexpr uint32_t kPrepRosterIndex = 0x510a48u;      // int32: roster entry 0..30, -1 none
inline constexpr uint32_t kPrepModelInstance = 0x510a4cu;    // int32: 3D instance of the preview model
inline constexpr uint32_t kPrepModelTurn = 0x510a50u;        // int32: rotation step of the preview model
inline constexpr uint32_t kPrepAnimationOff = 0x510a54u;     // int32: 1 shows the event message instead
inline constexpr uint32_t kPrepModelShown = 0x510a94u;       // int32: 1 while the preview model exists
inline constexpr uint32_t kPrepAnimationSet = 0x510a98u;     // int32: block of the picture set, -1 none
inline constexpr uint32_t kPrepAnimationTick = 0x510ba0u;    // int32: the frame shown is the tick / 2
inline constexpr uint32_t kPrepAnimationPalette = 0x510ba4u; // int32: block of its 16-bit colours
inline constexpr uint32_t kPrepPurchaseCategory = 0x510ba8u; // int32: offer category 0..4
inline constexpr uint32_t kPrepBriefingPart = 0x510bacu;     // int32: 0 or 1
inline constexpr uint32_t kPrepRosterTop = 0x510bb0u;        // int32: first roster entry in view
inline constexpr uint32_t kPrepDataBlock = 0x510bb4u;        // int32: block of the screen's data file
inline constexpr uint32_t kPrepCameraX = 0x510bb8u;          // int32 x3: the map camera's eye
inline constexpr uint32_t kPrepCameraY = 0x510bbcu;
inline constexpr uint32_t kPrepCameraZ = 0x510bc0u;
inline constexpr uint32_t kPrepCameraTargetX = 0x510bc4u;    // int32 x3: its target
inline constexpr uint32_t kPrepCameraTargetY = 0x510bc8u;
inline constexpr uint32_t kPrepCameraTargetZ = 0x510bccu;
inline constexpr uint32_t kPrepPickedObject = 0x510bd0u;     // scene object under the mouse, 0 none
inline constexpr uint32_t kPrepHoverCell = 0x510bd4u;        // map cell under the mouse, 0 none
inline constexpr uint32_t kPrepSelectedCellSet = 0x510c3cu;  // int32: mission of the chosen site, -1 none
inline constexpr uint32_t kPrepSelectedCellXY = 0x510c40u;   // the chosen cell: x low byte, y next byte
inline constexpr uint32_t kPrepMapViewArgA = 0x510c44u;      // int32: camera turn for one frame
inline constexpr uint32_t kPrepMapViewArgB = 0x510c48u;      // int32: camera rise for one frame
inline constexpr uint32_t kPrepMapRedraw = 0x510c4cu;        // int32: 1 move, 0 plain, other skip once
inline constexpr uint32_t kPrepCameraStep = 0x510c50u;       // int32: accumulated camera turn
inline constexpr uint32_t kPrepMissionOption = 0x510c58u;    // int32: the mission's option byte B
inline constexpr uint32_t kPrepMissionListKey = 0x510c5cu;   // two bytes: level range after a flyover
inline constexpr uint32_t kPrepMissionPreviewed = 0x510c5eu; // byte
inline constexpr uint32_t kPrepCameraDelta = 0x510d28u;      // int32: turn speed of the map camera
inline constexpr uint32_t kPrepSavedCamera = 0x510d2cu;      // six int32: eye x, y, z, target x, y, z
inline constexpr uint32_t kPrepMessagePage = 0x510d44u;      // int32: mission message page last asked for
inline constexpr uint32_t kPrepModelUnit = 0x510d4cu;        // 91-byte unit record
inline constexpr uint32_t kPrepEndingSound = 0x510da8u;      // int32: sound slot of the ending page
inline constexpr uint32_t kPrepSavedPlayer = 0x510dacu;      // int32: current player before the local one
inline constexpr uint32_t kPrepViewX = 0x510db0u;            // int32 x4: the display page's preview
inline constexpr uint32_t kPrepViewY = 0x510db4u;
inline constexpr uint32_t kPrepViewWidth = 0x510db8u;
inline constexpr uint32_t kPrepViewHeight = 0x510dbcu;
inline constexpr uint32_t kPrepViewKeep = 0x510dc0u;         // int32: 1 when the preview fills the screen
inline constexpr uint32_t kPrepRateLastTicks = 0x510dc8u;    // double: tick count of the last measurement
inline constexpr uint32_t kPrepRateFrames = 0x510dd0u;       // int32: frames since then
inline constexpr uint32_t kPrepFrameRate = 0x510dd8u;        // double
inline constexpr uint32_t kPrepShowStatistics = 0x510de0u;   // int32: nonzero draws the statistics line
inline constexpr uint32_t kPrepEditFlag = 0x510df0u;         // int32: 1 while a keyword is typed
inline constexpr uint32_t kPrepEditText = 0x510df4u;         // the keyword so far
inline constexpr uint32_t kPrepEditTextSize = 12;
inline constexpr uint32_t kPrepSavedRosterUnit = 0x510e00u;  // 91-byte unit record
inline constexpr uint32_t kPrepRosterBackup = 0x510e5bu;     // 2821-byte roster copy

// Pages by the value of kPrepPage.
inline constexpr int32_t kPrepMainPage = 0;
inline constexpr int32_t kPrepBriefingPage = 1;
inline constexpr int32_t kPrepUnitPage = 2;
inline constexpr int32_t kPrepRosterPage = 4;
inline constexpr int32_t kPrepTrainingPage = 5;
inline constexpr int32_t kPrepMapPage = 6;
inline constexpr int32_t kPrepDisplayPage = 8;
inline constexpr int32_t kPrepPurchasePage = 9;
inline constexpr int32_t kPrepOverviewPage = 10;
inline constexpr int32_t kPrepEndingPage = 11;

// The map view on the screen, also the rectangle of the backdrop and of the
// sequence overlay.
inline constexpr int32_t kPrepViewLeft = 65;
inline constexpr int32_t kPrepViewTop = 57;
inline constexpr int32_t kPrepViewAcross = 518;
inline constexpr int32_t kPrepViewDown = 306;

// ---- data: texts and tables of the game's image ----

inline constexpr uint32_t kPrepBankName0 = 0x4ca7f8u;
inline constexpr uint32_t kPrepBankName1 = 0x4ca7a0u;
inline constexpr uint32_t kPrepMusicText = 0x4ca7b0u;        // eight bytes
inline constexpr uint32_t kPrepDataFileName = 0x4ca794u;     // directory 4
inline constexpr uint32_t kPrepBackgroundName = 0x4ca784u;
inline constexpr uint32_t kPrepTextWindowFile = 0x4ca1ecu;   // directory 4
inline constexpr uint32_t kPrepStatisticsFormat = 0x4ca814u;
inline constexpr uint32_t kPrepRateScale = 0x4b14c0u;        // double: ticks to the measured unit
inline constexpr uint32_t kPrepRateZero = 0x4b14c8u;         // double: an interval that gives 666
inline constexpr uint32_t kPrepRateNumerator = 0x4b14d0u;    // double
inline constexpr uint32_t kPrepKeywordStart = 0x4ca864u;
inline constexpr uint32_t kPrepKeywordAppend = 0x4ca860u;
inline constexpr uint32_t kPrepKeyword = 0x4ca85cu;
inline constexpr uint32_t kPrepMessageFile = 0x4cadc4u;
inline constexpr uint32_t kPrepMessageTitle = 0x4cadd0u;

inline constexpr uint32_t kPrepFrameBodyTable = 0x454f5cu;   // eight bodies, pages 1..8
inline constexpr uint32_t kPrepKeyBytes = 0x455854u;         // edit codes 0..120
inline constexpr uint32_t kPrepKeyTable = 0x455824u;         // twelve key cases
inline constexpr uint32_t kPrepButtonTable = 0x4558d0u;      // messages 0x201..0x205
inline constexpr uint32_t kPrepCameraBytes = 0x45d38cu;      // camera numbers 59..129
inline constexpr uint32_t kPrepCameraTable = 0x45d354u;      // fourteen eye positions
inline constexpr uint32_t kPrepPageTable = 0x45bdb0u;        // pages 0..11
inline constexpr uint32_t kPrepMainWindowTable = 0x45bde0u;  // windows 0..5
inline constexpr uint32_t kPrepModeTable = 0x45bdf8u;        // game modes 1..4
inline constexpr uint32_t kPrepBriefingTable = 0x45be08u;    // windows 0..3

// The one-shot exit that RunPrepScreenPage's tables name for "no command".
inline constexpr uint32_t kPrepCommonExit = 0x45bda3u;

// The network notice the main page sends when it leaves a network game.
inline constexpr uint16_t kPrepLeaveNoticeKind = 4;
inline constexpr uint16_t kPrepLeaveNoticeCode = 25;

// ---- routines: lifecycle ----

// Enter routine of state 2; 1, or 0 when a text bank, the data file or the
// menu resources could not be loaded.
GUEST_ROUTINE(EnterPrepScreen, 0x453f80, Cdecl, int32_t());
// Frees what the screen took; 1.
GUEST_ROUTINE(LeavePrepScreen, 0x4542d0, Cdecl, int32_t());
// RedrawMenuScreen, then DrawPrepScreen; 1.
GUEST_ROUTINE(RedrawPrepScreen, 0x454390, Cdecl, int32_t());

// ---- routines: frame ----

// Draws and presents one frame of the current page; 1.
GUEST_ROUTINE(DrawPrepScreen, 0x4543a0, Cdecl, int32_t());

// ---- routines: input ----

GUEST_ROUTINE(PrepScreenHandler, 0x454fb0, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
// Ends the display page: 1 when the map page was opened, 0 when the screen
// is to be left.
GUEST_ROUTINE(ClosePrepDisplayPage, 0x457180, Cdecl, int32_t());
// Marks cell set `set` chosen on the map page; 1, or 0 for -1.
GUEST_ROUTINE(SelectPrepCellSet, 0x45c6d0, Cdecl, int32_t(int32_t set));
// Starts the chosen cell set: 1 when the briefing window was opened.
GUEST_ROUTINE(ConfirmPrepCellSet, 0x45d0f0, Cdecl, int32_t());
// Writes the map camera's eye for camera number `n`; 1.
GUEST_ROUTINE(SelectMissionCamera, 0x45d130, Cdecl, int32_t(int32_t n, uint32_t x, uint32_t y, uint32_t z));

// ---- routines: page commands ----

// The command of text window `window` on the current page: 0 done, -1 (or 1)
// when *code holds a screen code for the window procedure.
GUEST_ROUTINE(RunPrepScreenPage, 0x45a770, Cdecl, int32_t(int32_t window, uint32_t code));
// Opens page `page` of mission `mission`'s message as the pending event
// message; 1, or 0 when there is none.
GUEST_ROUTINE(OpenMissionMessagePage, 0x45c680, Cdecl, int32_t(int32_t mission, int32_t page));
// Closes the mission message and moves on after its last page; 1, or 0 when
// the map page's choice failed.
GUEST_ROUTINE(FinishMissionMessage, 0x45c750, Cdecl, int32_t(int32_t mission));

// ---- routines: backdrop ----

// Renders the mission map into the view rectangle of the menu background and
// darkens it to a quarter; choice 0 uses the camera saved by the last
// preview, any other the overview camera. 1.
GUEST_ROUTINE(DrawDimmedMapView, 0x455a40, Cdecl, int32_t(int32_t choice));

}  // namespace game::exe
