// Routines of the unit rules (unit actions, line of fire, accessors, map
// effects) that other modules call and that have no body yet. The built ones
// are in unit_rules.h. "unit" is the address of a unit record.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/rules/unit_rules.h"

namespace game::exe {

using namespace recomp;

GUEST_ROUTINE(ReplaceUnitOnCell, 0x46f210, Cdecl, uint32_t(uint32_t unit, uint32_t target, uint32_t mode));

// Map effects the scripts trigger. The units on the 3 x 3 block around the
// cell; 0 when the block leaves the map.
GUEST_ROUTINE(ForEachCellAround, 0x46fba0, Cdecl, int32_t(uint32_t x, uint32_t y));
// Turns every cell tagged lowest..highest into a unit of the type.
GUEST_ROUTINE(ForEachCellOfClass, 0x46fc30, Cdecl, int32_t(uint32_t lowest, uint32_t highest, int32_t type));
// Moves the tags lowest..highest to random free neighbours; mode 1 and 2 then
// play a scene at the new cell.
GUEST_ROUTINE(ScriptCellEffectA, 0x46fc90, Cdecl, int32_t(uint32_t lowest, uint32_t highest, int32_t mode));
// Spreads the tag to random free neighbours, with a scene object of the model.
GUEST_ROUTINE(ScriptCellEffectB, 0x46ff20, Cdecl, int32_t(uint32_t tag, uint32_t model));
// Two scenes, then second-kind decorations on free cells drawn in the rectangle.
GUEST_ROUTINE(ScriptCellEffectC, 0x470790, Cdecl,
              int32_t(int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t a5, int32_t a6));

// Refreshes the turn state of the player's units; 0 on failure.
GUEST_ROUTINE(RefreshUnitsForTurn, 0x4706a0, Cdecl, int32_t(int32_t player));
// Runs one animated unit sequence for the cell (the editor passes 0, 0, x, y).
GUEST_ROUTINE(RunUnitSequence, 0x46d170, Cdecl, int32_t(int32_t a, int32_t b, int32_t x, int32_t y));

// ---- the unit orders the in-game screen carries out ----

// Moves the unit on (x, y) along the route to (dx, dy), ending with facing
// `handle`; `steps` is the step word of FindRouteTo, which the move may
// change; `distance_class` 1 or 2. 0 when refused.
GUEST_ROUTINE(ExecuteMoveOrder, 0x46e220, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t steps, int32_t one, uint32_t handle,
                      uint32_t distance_class));
// The attack of the unit on (x, y) on cell (tx, ty); 0 when refused.
GUEST_ROUTINE(ResolveAttack, 0x46b450, Cdecl, int32_t(int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t zero));
// The attacks the acting unit's position starts.
GUEST_ROUTINE(ExecuteAttackOrder, 0x46cca0, Cdecl, int32_t(uint32_t unit));
// The third kind of order of the unit on (x, y) on cell (tx, ty); 0 when refused.
GUEST_ROUTINE(ExecuteUnitOrder3, 0x46ef50, Cdecl, int32_t(int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t one));
// The compound special order of the unit standing on (x, y); 0 when refused.
GUEST_ROUTINE(ExecuteSpecialOrder, 0x46dc60, Cdecl, int32_t(uint32_t unit, int32_t x, int32_t y));
// The order on a neighbouring cell; 0 when nothing was done.
GUEST_ROUTINE(ExecuteNeighbourOrder, 0x470890, Cdecl, int32_t(uint32_t unit));


}  // namespace game::exe
