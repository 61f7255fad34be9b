// Routines of the unit rules (unit actions, reach, line of fire, directions)
// that the map and unit modules call. "unit" is the address of a unit record.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The moves the unit gets for a turn (AL).
GUEST_ROUTINE(GetUnitMoveRange, 0x475160, Cdecl, uint8_t(uint32_t unit));
// 5 with byte +40 set and moves left, else 7 for movement kind 15, else 0.
GUEST_ROUTINE(GetUnitSpecialCode, 0x475380, Cdecl, uint32_t(uint32_t unit));
// 255 when the type has no strength level, else strength / 12, at most 3 (AL).
GUEST_ROUTINE(GetUnitStrengthLevel, 0x475120, Cdecl, uint8_t(uint32_t unit));
// The type's value plus strength / 12, at most 15; 0 for an ownerless unit.
GUEST_ROUTINE(GetTypeValuePlusStrength, 0x475240, Cdecl, uint32_t(uint32_t unit));
// 3 when byte +49 is 1, 1 when byte +48 is 1, else 0.
GUEST_ROUTINE(GetUnitModeCode, 0x4753c0, Cdecl, uint32_t(uint32_t unit));
// Non-zero when the unit's class and state allow a sequenced order.
GUEST_ROUTINE(GetUnitClassFlag, 0x4753e0, Cdecl, uint32_t(uint32_t unit));
// 1 when byte +36 is 1, else 2 when byte +37 is 1, else 0.
GUEST_ROUTINE(GetUnitPostureCode, 0x475320, Cdecl, uint32_t(uint32_t unit));
// Byte +57 of the unit's class, doubled when byte +39 is 1.
GUEST_ROUTINE(GetUnitClassValue, 0x4752a0, Cdecl, uint32_t(uint32_t unit));
// The second value of the unit's class, doubled when byte +52 is set.
GUEST_ROUTINE(GetUnitClassValue2, 0x475340, Cdecl, uint32_t(uint32_t unit));
// Byte +58 when byte +51 is set, else 0.
GUEST_ROUTINE(GetUnitCounter, 0x475590, Cdecl, uint32_t(uint32_t unit));
// 0 below strength 40, 1 to 59, 2 to 99, else 3.
GUEST_ROUTINE(GetUnitHealthClass, 0x475550, Cdecl, uint32_t(uint32_t unit));
// State codes from the unit's state bytes (callers keep the low byte).
GUEST_ROUTINE(GetUnitStateCode, 0x475490, Cdecl, uint32_t(uint32_t unit));
GUEST_ROUTINE(GetUnitStateCode2, 0x4754f0, Cdecl, uint32_t(uint32_t unit));
// Non-zero when a qualifying unit stands near the given one.
GUEST_ROUTINE(UnitsWithinRange, 0x46fad0, Cdecl, uint32_t(uint32_t unit));
// Non-zero when the unit can reach or act on the cell with class `unit_class`.
GUEST_ROUTINE(CanUnitReachCell, 0x46a4e0, Cdecl, uint32_t(uint32_t unit, uint32_t cell, uint32_t unit_class));
// Non-zero when `unit` can act on `target` with the class; writes the grade.
GUEST_ROUTINE(CanUnitActOn, 0x46a270, Cdecl,
              uint32_t(uint32_t unit, uint32_t target, uint32_t unit_class, uint32_t flag1, uint32_t flag2,
                       uint32_t value_out, uint32_t result_out));
GUEST_ROUTINE(ReplaceUnitOnCell, 0x46f210, Cdecl, uint32_t(uint32_t unit, uint32_t target, uint32_t mode));
// Smallest line measure between the two points into *measure_out (255: no
// clear line); 1, or 0 when a line computation fails.
GUEST_ROUTINE(CheckAttackRange, 0x46c460, Cdecl,
              int32_t(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, int32_t mode,
                      uint32_t measure_out));
// Direction 0..7 from point 1 to point 2; 255 when they coincide.
GUEST_ROUTINE(GetDirectionTo, 0x46a760, Cdecl, uint32_t(int32_t x1, int32_t y1, int32_t x2, int32_t y2));
// The two directions beside `direction` (through the game's tables); 255 otherwise.
GUEST_ROUTINE(MapDirectionA, 0x46a930, Cdecl, uint32_t(uint32_t direction));
GUEST_ROUTINE(MapDirectionB, 0x46a9a0, Cdecl, uint32_t(uint32_t direction));
// Engine angle of direction 0..7; 0 for another value.
GUEST_ROUTINE(GetTypeModelIndex, 0x46a6e0, Cdecl, int32_t(uint32_t direction));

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

// The direction from the first point to the second as three doubles: the
// horizontal x and y parts over the larger of their magnitudes, and the
// height difference over the horizontal distance (0.0 for equal heights);
// a non-zero scale shifts the coordinates right by 3 first.
GUEST_ROUTINE(GetHeadingAndDistance, 0x46d400, Cdecl,
              void(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, uint32_t dir_x_out,
                   uint32_t dir_y_out, uint32_t slope_out, int32_t scale));

}  // namespace game::exe
