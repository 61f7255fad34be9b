// The between-mission screen's pages as its lifecycle, frame, handler and
// command dispatcher reach them, while the pages' own code is not written
// yet.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- page openers: 1, or 0 when the page's menu script failed ----

GUEST_ROUTINE(OpenPrepMainPage, 0x4578c0, Cdecl, int32_t());
GUEST_ROUTINE(OpenPrepMapPage, 0x457590, Cdecl, int32_t());
GUEST_ROUTINE(OpenBriefingWindow, 0x456cf0, Cdecl, int32_t());
GUEST_ROUTINE(OpenRosterPage, 0x45c0c0, Cdecl, int32_t());
GUEST_ROUTINE(OpenPurchaseWindow, 0x456640, Cdecl, int32_t());
GUEST_ROUTINE(OpenMapOverviewWindow, 0x4568d0, Cdecl, int32_t());
// Kind -1 chooses the first page of game mode 1 by the mission option.
GUEST_ROUTINE(OpenPrepDisplayPage, 0x456fc0, Cdecl, int32_t(int32_t kind));

// ---- drawing ----

// The map page's 3D view into `pixels`, turning the camera by `turn` and
// raising it by `rise`.
GUEST_ROUTINE(DrawMapView, 0x4558f0, Cdecl, int32_t(uint32_t pixels, int32_t pitch, int32_t turn, int32_t rise));
// The ending page's text over the locked screen; 1.
GUEST_ROUTINE(DrawEndingText, 0x4571f0, Cdecl, int32_t(uint32_t pixels, int32_t pitch));

// ---- missions ----

// 1 when nothing was loaded (flyover done, display page opened, no case); 0
// when a mission was loaded, and after a failure.
GUEST_ROUTINE(PreviewMission, 0x45c7d0, Cdecl, int32_t(int32_t mission));

// ---- the commands of the pages with two-level window tables ----

// RunPrepScreenPage hands these the window, already below the page's window
// count, and the address of the handler's screen-code word; their results are
// RunPrepScreenPage's.
GUEST_ROUTINE(RunUnitPageCommand, 0x45a951, Cdecl, int32_t(int32_t window, uint32_t code));        // below 22
GUEST_ROUTINE(RunRosterPageCommand, 0x45b663, Cdecl, int32_t(int32_t window, uint32_t code));      // below 30
GUEST_ROUTINE(RunTrainingListCommand, 0x45b938, Cdecl, int32_t(int32_t window, uint32_t code));    // below 28
GUEST_ROUTINE(RunPurchaseWindowCommand, 0x45bb20, Cdecl, int32_t(int32_t window, uint32_t code));  // below 30

}  // namespace game::exe
