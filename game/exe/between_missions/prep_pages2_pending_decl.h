// Pages of the between-mission screen that the roster, purchase and preview
// pages open, until their own header declares them.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Nonzero opens the unit page, 0 refreshes it; 1, or 0 when the menu script fails.
GUEST_ROUTINE(OpenUnitClassPage, 0x45bf20, Cdecl, int32_t(int32_t open));
// The display page for a display kind (-1: by the mission's option byte,
// 16: the ending page); 1, or 0.
GUEST_ROUTINE(OpenPrepDisplayPage, 0x456fc0, Cdecl, int32_t(int32_t kind));

// The map overview window; 1, or 0.
GUEST_ROUTINE(OpenMapOverviewWindow, 0x4568d0, Cdecl, int32_t());
// The ending page's scrolling text.
GUEST_ROUTINE(DrawEndingText, 0x4571f0, Cdecl, int32_t(uint32_t pixels, int32_t pitch));
// The unit page's and the training list's commands below their window counts
// (22 and 28), reached from the page dispatch with the screen-code address.
GUEST_ROUTINE(RunUnitPageCommand, 0x45a951, Cdecl, int32_t(int32_t window, uint32_t code));
GUEST_ROUTINE(RunTrainingListCommand, 0x45b938, Cdecl, int32_t(int32_t window, uint32_t code));

}  // namespace game::exe
