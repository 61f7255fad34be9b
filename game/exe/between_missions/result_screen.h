// The mission result screen (screen state 4): takes the finished mission's
// outcome into the players' records, ends the mission and shows the result
// on three pages (summary, second page, animated picture), from which the
// player goes on to the next mission, plays the same one again or saves.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/module.h"
#include "exe/screens/screens.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kResultRowPicture = 0x511960u;       // block of the statistics-row pictures
inline constexpr uint32_t kResultAnimationSet = 0x511964u;     // block of page 2's pictures, -1 none
inline constexpr uint32_t kResultAnimationPalette = 0x511968u; // block of their 16-bit colour table
inline constexpr uint32_t kResultAnimationTick = 0x51196cu;    // the frame shown is the tick / 2
inline constexpr uint32_t kResultPage = 0x511978u;             // 0 summary, 1 second, 2 picture
inline constexpr uint32_t kResultTopUnitIds = 0x511980u;       // two 16-bit ids, 0xffff none
// The between-mission screen's word the session screen sets through this
// screen's setter.
inline constexpr uint32_t kResultScreenArg = 0x510d48u;
// Script event variable A, which tells the menu script the page to build.

// Texts and tables of the game's image.
inline constexpr uint32_t kResultBankName = 0x4caeb4u;
inline constexpr uint32_t kResultMenuResources = 0x4ca210u;
inline constexpr uint32_t kResultRowPictureName = 0x4cae4cu;   // directory 4
inline constexpr uint32_t kResultSetFormat = 0x4cae40u;        // page 2's pictures, with directory 4
inline constexpr uint32_t kResultPaletteFormat = 0x4cae34u;    // their BMP palette, with directory 0
inline constexpr uint32_t kResultMusicText = 0x4cae2cu;        // six bytes
inline constexpr uint32_t kResultBackgroundName = 0x4caef8u;
inline constexpr uint32_t kResultMenuScript = 0x4caee8u;       // directory 5
inline constexpr uint32_t kResultKeyBytes = 0x45dc54u;         // edit codes 0..11 to the key table
inline constexpr uint32_t kResultKeyTable = 0x45dc3cu;
inline constexpr uint32_t kResultModeTable = 0x45ddf4u;        // game modes 1..4
inline constexpr uint32_t kResultStatusTable = 0x45de04u;      // player 0's status 0..5
inline constexpr uint32_t kResultWindowTable = 0x45ea50u;      // page 0's windows 0..3
inline constexpr uint32_t kResultTextTable = 0x45eafcu;        // statuses 1..5
// wsprintfA formats of the summary page.
using texts::kFormatOneText;
using texts::kFormatOneNumber;
inline constexpr uint32_t kFormatTwoNumbers = 0x4caf08u;
using texts::kFormatTextAndNumber;
inline constexpr uint32_t kFormatMissionName = 0x4caf10u;

// ---- routines ----

// SetResultScreenArg is declared with the screen state machine
// (screens/screens.h), where the screens that switch to this one look.
// Enter routine of state 4; 1, or 0 when the screen can't be set up.
GUEST_ROUTINE(EnterResultScreen, 0x45d3f0, Cdecl, int32_t());
// Frees what the screen took; 1.
GUEST_ROUTINE(LeaveResultScreen, 0x45d690, Cdecl, int32_t());
// RedrawMenuScreen, then DrawResultScreen; 1.
GUEST_ROUTINE(RedrawResultScreen, 0x45d7a0, Cdecl, int32_t());
// Draws and presents one frame; 1.
GUEST_ROUTINE(DrawResultScreen, 0x45d7b0, Cdecl, int32_t());
GUEST_ROUTINE(ResultScreenHandler, 0x45d9d0, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
// The page openers; 1, or 0 when the menu script fails.
GUEST_ROUTINE(OpenResultSummaryPage, 0x45dc60, Cdecl, int32_t());
GUEST_ROUTINE(OpenResultSecondPage, 0x45e5a0, Cdecl, int32_t());
GUEST_ROUTINE(OpenResultPicturePage, 0x45e620, Cdecl, int32_t());
// The choice of text window `window`: -1 when it stored a screen code in
// *code, 1 when it changed the page or the screen itself, 0 for no action.
GUEST_ROUTINE(FinishResultScreen, 0x45e900, Cdecl, int32_t(int32_t window, uint32_t code));
// Copies the two top units of the finished mission.
GUEST_ROUTINE(CollectTopUnits, 0x45eb10, Cdecl, void());

// The summary page, drawn into the menu background as the menu's draw hook.
GUEST_ROUTINE(DrawResultText, 0x45de20, Cdecl, void());
// One statistics row with its label at (x, y); 1.
GUEST_ROUTINE(DrawResultStatsRow, 0x45e690, Cdecl,
              int32_t(int32_t x, int32_t y, uint32_t label, int32_t a, int32_t b, int32_t c, int32_t d));
// The player's result text, or 0.
GUEST_ROUTINE(GetPlayerResultText, 0x45ea60, Cdecl, uint32_t(int32_t player));

}  // namespace game::exe
