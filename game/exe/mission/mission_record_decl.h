// Routines of the mission record that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The record's first text (261 bytes at its start), which a script command
// sets; the result screen copies it into the players' mission file name.
inline constexpr uint32_t kMissionRecordTextA = 0x4fced0u;
inline constexpr uint32_t kMissionRecordTextASize = 261;

// The record's two map-size dwords. The map grid takes the first as its
// number of rows and the second as the number of cells in a row.
inline constexpr uint32_t kMissionMapSizeA = 0x4fd227u;
inline constexpr uint32_t kMissionMapSizeB = 0x4fd22bu;

// The dword at kMissionMapSizeA.
GUEST_ROUTINE(GetMissionMapWidth, 0x419a50, Cdecl, int32_t());
// The dword at kMissionMapSizeB.
GUEST_ROUTINE(GetMissionMapHeight, 0x419a60, Cdecl, int32_t());
// The memory block of the loaded mission script.
GUEST_ROUTINE(GetMissionScriptBlock, 0x419a40, Cdecl, int32_t());

// Info-panel values of a unit: clears byte +57, MovesLeft = the move range,
// and applies the replacement rule of the unit rules.
GUEST_ROUTINE(RefreshUnitState, 0x4759b0, Cdecl, void(uint32_t unit));
// Recomputes the derived bytes of a unit record from its type and class
// (InUse, MovesLeft, Readiness, state codes, class value, ...).
GUEST_ROUTINE(ComputeUnitPanelValues, 0x4759e0, Cdecl, void(uint32_t unit));

}  // namespace game::exe
