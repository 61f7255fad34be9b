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

// The moves the unit gets for a turn (AL).
GUEST_ROUTINE(GetUnitMoveRange, 0x475160, Cdecl, uint8_t(uint32_t unit));
// 5 with byte +40 set and moves left, else 7 for movement kind 15, else 0.
GUEST_ROUTINE(GetUnitSpecialCode, 0x475380, Cdecl, uint32_t(uint32_t unit));
// 255 when the type's byte +3 is 255, else the larger of 3 and experience
// (unit +23) / 12 (AL).
GUEST_ROUTINE(GetUnitStrengthLevel, 0x475120, Cdecl, uint8_t(uint32_t unit));
// Maximum hit points: the type's byte +2 for an ownerless unit, else that plus
// experience (unit +23) / 12, at most 15.
GUEST_ROUTINE(GetTypeValuePlusStrength, 0x475240, Cdecl, uint32_t(uint32_t unit));
// 3 when byte +49 is 1, 1 when byte +48 is 1, else 0.
GUEST_ROUTINE(GetUnitModeCode, 0x4753c0, Cdecl, uint32_t(uint32_t unit));
// Non-zero when the unit's class and state allow a sequenced order.
GUEST_ROUTINE(GetUnitClassFlag, 0x4753e0, Cdecl, uint32_t(uint32_t unit));
// State codes from the unit's state bytes (callers keep the low byte).
GUEST_ROUTINE(GetUnitStateCode, 0x475490, Cdecl, uint32_t(uint32_t unit));
GUEST_ROUTINE(GetUnitStateCode2, 0x4754f0, Cdecl, uint32_t(uint32_t unit));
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

}  // namespace game::exe
