// The script commands and conditions: the condition keywords with their
// tests, the dispatcher that finds a command word's handler through the
// keyword table and the letter table of the game's image, and the handlers.
// Handlers take no arguments (but the go-to-label command): they read the
// statement's operands from the runner's state (mission_scripts.h), numbers
// stored into byte fields keep their low byte.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- tables of the game's image ----

// Where the search for a command word with first letter 'A'..'V' begins: the
// address of a dispatcher entry (entry k at command_entry_address(k)).
inline constexpr uint32_t kScriptCommandLetterTable = 0x4447bcu;
inline constexpr uint32_t kScriptCommandLetterCount = 22;
inline constexpr int32_t kScriptCommandCount = 94;

// The place in the dispatcher of command entry k (1..94); the go-to-label
// entry, 19, takes eight bytes more than the others.
constexpr uint32_t command_entry_address(int32_t k) {
  return 0x442df9u + 70u * static_cast<uint32_t>(k - 1) + (k >= 20 ? 8u : 0u);
}

// The keyword (a text of the game's image) and the handler of command entry
// k, 1..94.
uint32_t script_command_keyword(int32_t k);
uint32_t script_command_handler(int32_t k);

// ---- conditions ----

// Finds `keyword` among the fourteen condition keywords and stores its test's
// value (0 or 1) in *value; 1, or 0 for an unknown keyword.
GUEST_ROUTINE(EvaluateScriptCondition, 0x444820, Cdecl, int32_t(uint32_t keyword, uint32_t value));

// The tests read operands 0 and 1 and numbers 0..2 of the statement. A test
// whose operand is absent or lies outside its table is false.
GUEST_ROUTINE(ScriptTestMissionValue, 0x4407b0, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestEventEquals, 0x4408b0, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestEventBelow, 0x4408d0, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestEventAbove, 0x4408f0, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestVariableEquals, 0x440910, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestVariableBelow, 0x440930, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestVariableAbove, 0x440950, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestVariablesEqual, 0x440970, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestTurnInRange, 0x4409a0, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestPlayerFlag, 0x4409e0, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestUnitAt, 0x440a00, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestCellUnitA, 0x440a20, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestCellUnitB, 0x440b40, Cdecl, int32_t());
GUEST_ROUTINE(ScriptTestCell, 0x440c70, Cdecl, int32_t());

// ---- the dispatcher ----

// Runs the command whose keyword equals `word`: 1 after a plain command, the
// go-to-label command's own result, 0 when no keyword matches.
GUEST_ROUTINE(DispatchScriptCommand, 0x442de0, Cdecl, int32_t(uint32_t word, int32_t block, uint32_t position));

// ---- commands: unit types and unit classes ----

GUEST_ROUTINE(ScriptDefineUnitClassA, 0x4412a0, Cdecl, void());
GUEST_ROUTINE(ScriptDefineUnitClassB, 0x4413f0, Cdecl, void());
GUEST_ROUTINE(ScriptDefineUnitType, 0x441590, Cdecl, void());

// ---- commands: order records, terrain, text sets, the mission text ----

GUEST_ROUTINE(ScriptDefineTerrain, 0x440f30, Cdecl, void());
GUEST_ROUTINE(ScriptSetMissionText, 0x441020, Cdecl, void());
GUEST_ROUTINE(ScriptDefineOrderRecord, 0x441480, Cdecl, void());
GUEST_ROUTINE(ScriptDefineTextSet, 0x441780, Cdecl, void());

// ---- commands: variables, mission values and flow ----

GUEST_ROUTINE(ScriptSetVariable, 0x440730, Cdecl, void());
GUEST_ROUTINE(ScriptCopyVariable, 0x440750, Cdecl, void());
GUEST_ROUTINE(ScriptSetMissionValue, 0x440770, Cdecl, void());
GUEST_ROUTINE(ScriptAddMissionValue, 0x440790, Cdecl, void());
GUEST_ROUTINE(ScriptSetRandom, 0x4407d0, Cdecl, void());
GUEST_ROUTINE(ScriptLogVariables, 0x440800, Cdecl, void());
GUEST_ROUTINE(ScriptLogText, 0x440880, Cdecl, void());
GUEST_ROUTINE(ScriptSetOptionWord10, 0x440d50, Cdecl, void());
GUEST_ROUTINE(ScriptAddToVariable, 0x440d60, Cdecl, void());
GUEST_ROUTINE(ScriptAddVariable, 0x440d80, Cdecl, void());
GUEST_ROUTINE(ScriptSubtractFromVariable, 0x440db0, Cdecl, void());
GUEST_ROUTINE(ScriptSubtractVariable, 0x440dd0, Cdecl, void());
// Continues the run on the line after the label named by text argument 0;
// 1, or 0 when there is none.
GUEST_ROUTINE(ScriptGoToLabel, 0x440e00, Cdecl, int32_t(int32_t block, uint32_t position));
GUEST_ROUTINE(ScriptRunEvent, 0x441290, Cdecl, int32_t());
GUEST_ROUTINE(ScriptSetMissionMessage, 0x4418b0, Cdecl, void());
GUEST_ROUTINE(ScriptCountPlayerUnits, 0x441a80, Cdecl, void());

// ---- commands: units and event messages ----

GUEST_ROUTINE(ScriptSetGroupUnitsByte85, 0x440cc0, Cdecl, void());
GUEST_ROUTINE(ScriptShowMessageA, 0x441070, Cdecl, void());
GUEST_ROUTINE(ScriptChangeUnit, 0x4410e0, Cdecl, void());
GUEST_ROUTINE(ScriptQueueEventMessage, 0x441110, Cdecl, void());
GUEST_ROUTINE(ScriptShowMessageC, 0x441190, Cdecl, void());
GUEST_ROUTINE(ScriptSelectNextUnit, 0x441270, Cdecl, void());
GUEST_ROUTINE(ScriptClearCellUnitByte61, 0x441710, Cdecl, void());
GUEST_ROUTINE(ScriptCreateUnit, 0x4418c0, Cdecl, void());
GUEST_ROUTINE(ScriptCreateGroupUnit, 0x4419d0, Cdecl, void());

// ---- commands: camera, sequences, music and sound ----

GUEST_ROUTINE(ScriptPlayMusic, 0x4408a0, Cdecl, void());
GUEST_ROUTINE(ScriptPlaySequence9, 0x440d10, Cdecl, void());
GUEST_ROUTINE(ScriptPlaySequence1, 0x440fc0, Cdecl, void());
GUEST_ROUTINE(ScriptSetCameraFlightEntry, 0x440ff0, Cdecl, void());
GUEST_ROUTINE(ScriptSetSoundVolume, 0x441050, Cdecl, void());
GUEST_ROUTINE(ScriptCameraToObject, 0x441aa0, Cdecl, void());
GUEST_ROUTINE(ScriptSaveCamera, 0x441b90, Cdecl, void());
GUEST_ROUTINE(ScriptRestoreCamera, 0x441c00, Cdecl, void());
GUEST_ROUTINE(ScriptCameraToCell, 0x441c40, Cdecl, void());

// ---- commands: camera flights, animated sequences and emitters ----

GUEST_ROUTINE(ScriptCameraToCellAngle, 0x441d00, Cdecl, void());
GUEST_ROUTINE(ScriptPlaySequence2, 0x441dd0, Cdecl, void());
GUEST_ROUTINE(ScriptPlaySequence3, 0x441e10, Cdecl, void());
GUEST_ROUTINE(ScriptPlayCameraSequence, 0x441e50, Cdecl, void());
GUEST_ROUTINE(ScriptPlaySequence4, 0x441ec0, Cdecl, void());
GUEST_ROUTINE(ScriptPlayCellSound, 0x441f00, Cdecl, void());
GUEST_ROUTINE(ScriptPlaySequence8, 0x4422b0, Cdecl, void());
GUEST_ROUTINE(ScriptPlaySequence7, 0x442590, Cdecl, void());
GUEST_ROUTINE(ScriptSetEmitter, 0x4425f0, Cdecl, void());

// ---- commands: unit placement, unit loss and decoration removal ----

GUEST_ROUTINE(ScriptRecomputeVisibility, 0x441f40, Cdecl, void());
GUEST_ROUTINE(ScriptPlaceUnitSequence, 0x442030, Cdecl, void());
GUEST_ROUTINE(ScriptRemoveDecoration, 0x4420c0, Cdecl, void());
GUEST_ROUTINE(ScriptPlaySequence6, 0x442150, Cdecl, void());
GUEST_ROUTINE(ScriptDestroyUnitA, 0x442310, Cdecl, void());
GUEST_ROUTINE(ScriptDestroyUnitB, 0x442370, Cdecl, void());
GUEST_ROUTINE(ScriptDestroyUnitC, 0x4423d0, Cdecl, void());
GUEST_ROUTINE(ScriptDestroyUnitD, 0x4424b0, Cdecl, void());
GUEST_ROUTINE(ScriptDestroyUnitE, 0x4424f0, Cdecl, void());
GUEST_ROUTINE(ScriptDestroyUnitF, 0x442650, Cdecl, void());
GUEST_ROUTINE(ScriptDestroyUnitG, 0x4426d0, Cdecl, void());

// ---- commands: map cells, units and game state ----

GUEST_ROUTINE(ScriptGetTurnCounter, 0x442830, Cdecl, void());
GUEST_ROUTINE(ScriptGetCellValue, 0x442850, Cdecl, void());
GUEST_ROUTINE(ScriptSetCellHeight, 0x4428b0, Cdecl, void());
GUEST_ROUTINE(ScriptGetUnitValueA, 0x442930, Cdecl, void());
GUEST_ROUTINE(ScriptGetUnitValueB, 0x442970, Cdecl, void());
GUEST_ROUTINE(ScriptGetUnitCount, 0x4429b0, Cdecl, void());
GUEST_ROUTINE(ScriptGetCurrentPlayer, 0x4429d0, Cdecl, void());
GUEST_ROUTINE(ScriptGetCellByteA, 0x4429f0, Cdecl, void());
GUEST_ROUTINE(ScriptSetCellByteA, 0x442a40, Cdecl, void());
GUEST_ROUTINE(ScriptSetCellByteB, 0x442a80, Cdecl, void());
GUEST_ROUTINE(ScriptGetCellByteB, 0x442ac0, Cdecl, void());

// ---- commands: menu kit, text banks and the script list ----

GUEST_ROUTINE(ScriptAddListLine, 0x442b10, Cdecl, void());
GUEST_ROUTINE(ScriptSetMenuArea, 0x442b80, Cdecl, void());
GUEST_ROUTINE(ScriptDefineMenuItem, 0x442bb0, Cdecl, void());
GUEST_ROUTINE(ScriptLoadMenuPicture, 0x442c10, Cdecl, void());
GUEST_ROUTINE(ScriptClearMenuBackground, 0x442c20, Cdecl, void());
GUEST_ROUTINE(ScriptShowMenuBackground, 0x442c30, Cdecl, void());
GUEST_ROUTINE(ScriptSetBankText, 0x442c40, Cdecl, void());
GUEST_ROUTINE(ScriptMenuKitCommandA, 0x442c60, Cdecl, void());
GUEST_ROUTINE(ScriptMenuKitCommandC, 0x442ca0, Cdecl, void());
GUEST_ROUTINE(ScriptMenuKitCommandD, 0x442ce0, Cdecl, void());
GUEST_ROUTINE(ScriptMenuKitCommandE, 0x442d10, Cdecl, void());
GUEST_ROUTINE(ScriptMenuKitCommandF, 0x442d50, Cdecl, void());
GUEST_ROUTINE(ScriptMenuKitCommandG, 0x442d90, Cdecl, void());
GUEST_ROUTINE(ScriptMenuKitCommandB, 0x442dd0, Cdecl, void());

// ---- commands: random placement and map effects ----

GUEST_ROUTINE(ScriptDropObjectsRandomly, 0x441f60, Cdecl, void());
GUEST_ROUTINE(ScriptUnitActionA, 0x441ff0, Cdecl, void());
GUEST_ROUTINE(ScriptUnitActionB, 0x442010, Cdecl, void());
GUEST_ROUTINE(ScriptUnitActionC, 0x442270, Cdecl, void());
GUEST_ROUTINE(ScriptUnitRuleA, 0x442530, Cdecl, void());
GUEST_ROUTINE(ScriptUnitRuleB, 0x442550, Cdecl, void());
GUEST_ROUTINE(ScriptUnitRuleC, 0x442570, Cdecl, void());
GUEST_ROUTINE(ScriptScatterOnMap, 0x442730, Cdecl, void());

}  // namespace game::exe
