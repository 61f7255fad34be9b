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

// Selects the current player's next unit and shows it; 1, or 0 when there is
// none. `mode` is 0 from the scripts.
GUEST_ROUTINE(SelectNextUnit, 0x471e00, Cdecl, int32_t(int32_t mode));
// Applies the current view mode 1..4 to the camera.
GUEST_ROUTINE(ApplyGameViewMode, 0x4533d0, Cdecl, int32_t());
// Stores the flag the action sequences and view modes test before animating;
// returns it.
GUEST_ROUTINE(SetShowActionsFlag, 0x41d6a0, Cdecl, int32_t(int32_t value));
// View mode 1: the camera to the selected unit's cell, with its sound.
GUEST_ROUTINE(SetViewMode1, 0x450f60, Cdecl, int32_t());

// The in-game view mode 1..4 (dword; GetGameViewMode reads it).
inline constexpr uint32_t kGameViewMode = 0x5106d8u;
// Moves the camera smoothly onto the unit or object of cell (x, y); the four
// values shape the flight. 1, or 0.
GUEST_ROUTINE(FocusCameraOnUnit, 0x4529d0, Cdecl,
              int32_t(uint32_t x, uint32_t y, int32_t a, int32_t b, int32_t c, int32_t d));
// A preset view over the cell; 0 outside the map.
GUEST_ROUTINE(FocusCameraOnCell, 0x453150, Cdecl, int32_t(uint32_t x, uint32_t y));
// 1 when the cell's ground object is hidden from the current camera.
GUEST_ROUTINE(RenderCellObjectModel, 0x453050, Cdecl, int32_t(uint32_t x, uint32_t y));

}  // namespace game::exe
