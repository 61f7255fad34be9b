// Info pages: the page of the game's marked-up info file that belongs to a
// unit type, an order record or a unit class, opened in the event-message box.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The unit-type page of the unit on cell (x, y) (low bytes) when it belongs
// to no player and is shown; 1, or 0 for a cell off the map or a unit id the
// unit table refuses.
GUEST_ROUTINE(ShowCellUnitInfo, 0x432ab0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The page of order record `n` (none for the key '#' or a number outside
// 0..20) in the box (x, y,
// width, height), titled with the shared text or the record's name; 1.
GUEST_ROUTINE(ShowOrderInfo, 0x432b70, Cdecl,
              int32_t(int32_t n, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t use_shared_text));
// The same for unit class `n` (0..49).
GUEST_ROUTINE(ShowUnitClassInfo, 0x432bd0, Cdecl,
              int32_t(int32_t n, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t use_shared_text));

// The unit-type page of the unit record at `unit`, titled with its name; 1.
int32_t ShowUnitTypeInfo(GuestContext& ctx, uint32_t unit);

}  // namespace game::exe
