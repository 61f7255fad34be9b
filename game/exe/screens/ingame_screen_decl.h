// Orders of the in-game screen that other modules call; in a network game
// each is first sent to the other players.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Places a copy of the 91-byte unit record on cell (x, y) and turns it to
// `facing`; 1, or 0 when the cell is off the map or the placement fails.
GUEST_ROUTINE(IssueUnitArrival, 0x472780, Cdecl, int32_t(int32_t x, int32_t y, uint32_t unit, uint32_t facing));
// Removes the unit on cell (x, y); 1 when it was removed.
GUEST_ROUTINE(IssueRemoveOrder, 0x472920, Cdecl, int32_t(int32_t x, int32_t y));

// The hovered cell's x and y.
GUEST_ROUTINE(GetHoverCell, 0x472180, Cdecl, void(uint32_t x_out, uint32_t y_out));

}  // namespace game::exe
