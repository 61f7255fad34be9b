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

}  // namespace game::exe
