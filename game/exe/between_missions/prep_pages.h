// Pages of the between-mission screen: the main page, the map page with its
// 3D view, the mission preview (camera flights, display pages and missions
// loaded by name) with the mission names, the briefing window, the roster
// page and the purchase window, with the commands of the last two.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Five 91-byte unit records of the purchase rows, refilled on every draw.
inline constexpr uint32_t kPrepOfferUnits = 0x5107f0u;
// One entry of the briefing's marked-up file (199 characters and the zero).
inline constexpr uint32_t kPrepMarkupText = 0x510c5fu;
inline constexpr uint32_t kPrepMarkupTextSize = 200;

// Texts and tables of the game's image.
inline constexpr uint32_t kPrepMenuScript = 0x4ca894u;        // directory 5
inline constexpr uint32_t kPrepMapMission1 = 0x4ca948u;       // the map's mission by session byte 1
inline constexpr uint32_t kPrepMapMission2 = 0x4ca950u;       //   and 2
inline constexpr uint32_t kPrepPictureFormat = 0x4ca8a4u;     // briefing picture: directory, name
inline constexpr uint32_t kPrepSpeechFormat = 0x4ca8d8u;      // spoken briefing: directory, number
inline constexpr uint32_t kPrepOfferLabelFormat = 0x4ca868u;
inline constexpr uint32_t kPrepListSuffix = 0x4caa68u;        // after a starting unit's name
inline constexpr uint32_t kPrepFixedCapacity = 0x4caa9cu;     // bank text 88 in game mode 1
inline constexpr uint32_t kPreviewCaseBytes = 0x45cf8cu;      // 216 bytes, codes 1..216
inline constexpr uint32_t kPreviewCaseTable = 0x45cf2cu;      // 24 case addresses
inline constexpr uint32_t kMissionNameTable = 0x45c538u;      // 79 case addresses, codes 51..129
inline constexpr uint32_t kRosterPageBytes = 0x45be88u;       // 30 bytes, windows 0..29
inline constexpr uint32_t kRosterPageTable = 0x45be68u;       // 8 case addresses
inline constexpr uint32_t kPurchasePageBytes = 0x45befcu;     // 30 bytes, windows 0..29
inline constexpr uint32_t kPurchasePageTable = 0x45bedcu;     // 8 case addresses
inline constexpr uint32_t kPurchaseTabTable = 0x456610u;      // 5 case addresses, categories 0..4
inline constexpr uint32_t kPurchaseRowTable = 0x456624u;      // 5 case addresses, categories 0..4

// The 3D view of the between-mission screen.
inline constexpr int32_t kPrepMapViewX = 65;
inline constexpr int32_t kPrepMapViewY = 57;
inline constexpr int32_t kPrepMapViewWidth = 518;
inline constexpr int32_t kPrepMapViewHeight = 306;

// ---- routines ----

// Main page (page 0): 1, or 0 when the menu script fails.
GUEST_ROUTINE(OpenPrepMainPage, 0x4578c0, Cdecl, int32_t());
GUEST_ROUTINE(DrawPrepMainPage, 0x457770, Cdecl, void());

// Map page (page 6): reloads the map's mission; 1, or 0 on any failure.
GUEST_ROUTINE(OpenPrepMapPage, 0x457590, Cdecl, int32_t());
GUEST_ROUTINE(DrawPrepMapPage, 0x457570, Cdecl, void());
// The map's 3D view: the camera turns by `turn` (its speed halves when turn
// is smaller) and rises by `rise`, within its limits.
GUEST_ROUTINE(DrawMapView, 0x4558f0, Cdecl, void(uint32_t pixels, int32_t pitch, int32_t turn, int32_t rise));

// The chosen mission code: a camera flight, a display page or a mission
// loaded by name. 1 when nothing was loaded, 0 when a mission was loaded by
// name and after a failure.
GUEST_ROUTINE(PreviewMission, 0x45c7d0, Cdecl, int32_t(int32_t code));
GUEST_ROUTINE(SelectPreviewChoices, 0x45d070, Cdecl, void());
// The name of mission code 51..129 into `buffer`; other codes leave it. 1.
GUEST_ROUTINE(GetMissionName, 0x45c200, Cdecl, int32_t(int32_t code, uint32_t buffer));

// Briefing window (page 1): 1, or 0 when the menu script or the spoken
// briefing failed.
GUEST_ROUTINE(OpenBriefingWindow, 0x456cf0, Cdecl, int32_t());
GUEST_ROUTINE(DrawBriefingWindow, 0x456950, Cdecl, void());

// Roster page (page 4): 1, or 0 when the menu script fails.
GUEST_ROUTINE(OpenRosterPage, 0x45c0c0, Cdecl, int32_t());
GUEST_ROUTINE(DrawRosterPage, 0x4595f0, Cdecl, void());
// Menu list box 1 from the current player's roster; 1.
GUEST_ROUTINE(FillRosterListBox, 0x459500, Cdecl, int32_t());
// Bank texts, recruit button and the nine rows from list item `first`; 1.
GUEST_ROUTINE(RefreshRosterPage, 0x459a10, Cdecl, int32_t(int32_t first));

// Purchase window (page 9): 1, or 0 when the menu script fails.
GUEST_ROUTINE(OpenPurchaseWindow, 0x456640, Cdecl, int32_t());
GUEST_ROUTINE(DrawPurchaseWindow, 0x455fd0, Cdecl, void());
// One offer row; the unit record is passed by value (91 bytes in 92).
GUEST_ROUTINE(DrawPurchaseOffer, 0x455c00, Cdecl, void(int32_t x, int32_t y, VarArgs rest));

// ---- page commands ----

// The commands of the roster page and the purchase window, for the clicked
// text window; `code` is the address of the handler's screen-code word,
// which they leave alone. 1 tells the handler to hand that word on, 0 not.
// They are the page dispatch's case bodies for these pages, entered at those
// places.
GUEST_ROUTINE(RunRosterPageCommand, 0x45b663, Cdecl, int32_t(int32_t window, uint32_t code));
GUEST_ROUTINE(RunPurchaseWindowCommand, 0x45bb20, Cdecl, int32_t(int32_t window, uint32_t code));

}  // namespace game::exe
