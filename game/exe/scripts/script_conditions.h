// The script conditions: the condition keywords with their tests, which the
// runner asks when a statement begins with a condition. The tests read the
// statement's operands from the runner's state (mission_scripts.h).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Finds `keyword` among the fourteen condition keywords and stores its test's
// value (0 or 1) in *value; 1, or 0 for an unknown keyword.
GUEST_ROUTINE(EvaluateScriptCondition, 0x444820, Cdecl, int32_t(uint32_t keyword, uint32_t value));

// The tests read operands 0 and 1 and numbers 0..2 of the statement. A test
// whose operand is absent or lies outside its table is false. The first:
// mission value number 0 equals number 1.
GUEST_ROUTINE(ScriptTestMissionValue, 0x4407b0, Cdecl, int32_t());
// The event variable of operand 0 equals number 0 (Below, Above: is less,
// greater); the Variable tests likewise on the script variables.
GUEST_ROUTINE(ScriptTestEventEquals, 0x4408b0, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestEventBelow, 0x4408d0, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestEventAbove, 0x4408f0, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestVariableEquals, 0x440910, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestVariableBelow, 0x440930, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestVariableAbove, 0x440950, Cdecl, int32_t());
// The script variables of operands 0 and 1 hold the same value.
GUEST_ROUTINE(ScriptTestVariablesEqual, 0x440970, Cdecl, int32_t());
// number 0 <= turn counter <= number 1; a missing number 0 sets no lower
// bound, a missing number 1 makes the test false.
GUEST_ROUTINE(ScriptTestTurnInRange, 0x4409a0, Cdecl, int32_t());
// Byte +36 of player number 0's statistics record is set.
GUEST_ROUTINE(ScriptTestPlayerFlag, 0x4409e0, Cdecl, int32_t());
// A unit in use stands on cell (number 1, number 2) and its group byte (+78)
// is number 0.
GUEST_ROUTINE(ScriptTestUnitAt, 0x440a00, Cdecl, int32_t());
// A unit stands on cell (number 1, number 2), its type's byte +121 neither 2
// nor 3 (B: that byte is 3), and its owner is number 0 (254: any).
GUEST_ROUTINE(ScriptTestCellUnitA, 0x440a20, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestCellUnitB, 0x440b40, Cdecl, int32_t());
// Cell (number 0, number 1) lies on the map and holds no unit.
GUEST_ROUTINE(ScriptTestCell, 0x440c70, Cdecl, int32_t());

}  // namespace game::exe
