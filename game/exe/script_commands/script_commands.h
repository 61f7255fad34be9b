// The script commands: the dispatcher that finds a command word's handler
// through the keyword table and the letter table of the game's image, and the
// handlers. The conditions are the runner's (scripts/script_conditions.h).
// Handlers take no arguments (but the go-to-label command): they read the
// statement's operands from the runner's state (scripts/mission_scripts.h),
// numbers stored into byte fields keep their low byte. Below, "number k" is the
// statement's numeric argument k, "text k" its text argument k, "operand k"
// its variable operand k, and (x, y) the cell of numbers 0 and 1.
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

// ---- the dispatcher ----

// DispatchScriptCommand, which runs the command whose keyword equals a word,
// is declared with the runner that calls it (scripts/mission_scripts.h).

// ---- commands: unit types and unit classes ----

// Claims unit class number 0 and fills its name and seventeen values.
GUEST_ROUTINE(ScriptDefineUnitClassA, 0x4412a0, Cdecl, void());
// The rest of unit class number 0: sound name, next class, info-page letter
// and two values.
GUEST_ROUTINE(ScriptDefineUnitClassB, 0x4413f0, Cdecl, void());
// Unit type number 0 (of 101) from numbers 1..12 and texts 0..2.
GUEST_ROUTINE(ScriptDefineUnitType, 0x441590, Cdecl, void());

// ---- commands: order records, terrain, text sets, the mission text ----

// Terrain record number 0 (of 11) from numbers 1..3 and text 0.
GUEST_ROUTINE(ScriptDefineTerrain, 0x440f30, Cdecl, void());
// Text 0 into the mission record's first text.
GUEST_ROUTINE(ScriptSetMissionText, 0x441020, Cdecl, void());
// Order record number 0 (of 21) that the preparation screen and the
// unit-edit dialog show.
GUEST_ROUTINE(ScriptDefineOrderRecord, 0x441480, Cdecl, void());
// Record number 0 of the table of six 20-byte texts, from texts 0..5.
GUEST_ROUTINE(ScriptDefineTextSet, 0x441780, Cdecl, void());

// ---- commands: variables, mission values and flow ----

// Script variable of operand 0 := number 0.
GUEST_ROUTINE(ScriptSetVariable, 0x440730, Cdecl, void());
// Script variable of operand 0 := script variable number 1.
GUEST_ROUTINE(ScriptCopyVariable, 0x440750, Cdecl, void());
GUEST_ROUTINE(ScriptSetMissionValue, 0x440770, Cdecl, void());
GUEST_ROUTINE(ScriptAddMissionValue, 0x440790, Cdecl, void());
// Script variable of operand 0 := a random number 0 .. number 0 - 1.
GUEST_ROUTINE(ScriptSetRandom, 0x4407d0, Cdecl, void());
// Hand the script variables (LogText: text 0) to the debug logger: no effect.
GUEST_ROUTINE(ScriptLogVariables, 0x440800, Cdecl, void());
GUEST_ROUTINE(ScriptLogText, 0x440880, Cdecl, void());
GUEST_ROUTINE(ScriptSetOptionWord10, 0x440d50, Cdecl, void());
// Script variable of operand 0 += number 0 (Subtract...From: -=).
GUEST_ROUTINE(ScriptAddToVariable, 0x440d60, Cdecl, void());
// Script variable of operand 0 += that of operand 1 (SubtractVariable: -=).
GUEST_ROUTINE(ScriptAddVariable, 0x440d80, Cdecl, void());
GUEST_ROUTINE(ScriptSubtractFromVariable, 0x440db0, Cdecl, void());
GUEST_ROUTINE(ScriptSubtractVariable, 0x440dd0, Cdecl, void());
// Continues the run on the line after the label named by text argument 0;
// 1, or 0 when there is none.
GUEST_ROUTINE(ScriptGoToLabel, 0x440e00, Cdecl, int32_t(int32_t block, uint32_t position));
// Clears the event word and runs the event script.
GUEST_ROUTINE(ScriptRunEvent, 0x441290, Cdecl, int32_t());
// The mission's message number := number 0.
GUEST_ROUTINE(ScriptSetMissionMessage, 0x4418b0, Cdecl, void());
// Script variable of operand 0 := the number of player number 0's units.
GUEST_ROUTINE(ScriptCountPlayerUnits, 0x441a80, Cdecl, void());

// ---- commands: units and event messages ----

// Byte +85 of every unit of group number 0 := number 1.
GUEST_ROUTINE(ScriptSetGroupUnitsByte85, 0x440cc0, Cdecl, void());
// Opens an event message at once; QueueEventMessage opens one later.
GUEST_ROUTINE(ScriptShowMessageA, 0x441070, Cdecl, void());
// Bytes +71..+74 of every unit of group number 0 := numbers 1..4.
GUEST_ROUTINE(ScriptChangeUnit, 0x4410e0, Cdecl, void());
GUEST_ROUTINE(ScriptQueueEventMessage, 0x441110, Cdecl, void());
// An event message about one unit of a player; closing it runs the mission
// script.
GUEST_ROUTINE(ScriptShowMessageC, 0x441190, Cdecl, void());
// Selects the current player's next unit and refreshes the view.
GUEST_ROUTINE(ScriptSelectNextUnit, 0x441270, Cdecl, void());
// Clears byte +61 of the unit on a cell.
GUEST_ROUTINE(ScriptClearCellUnitByte61, 0x441710, Cdecl, void());
// 0 to number 6 units of a type for a player on or next to a cell, then
// the player's sight again.
GUEST_ROUTINE(ScriptCreateUnit, 0x4418c0, Cdecl, void());
// One unit on or next to cell (number 4, number 5), with a group byte.
GUEST_ROUTINE(ScriptCreateGroupUnit, 0x4419d0, Cdecl, void());

// ---- commands: camera, sequences, music and sound ----

// Selects the music track named by text 0.
GUEST_ROUTINE(ScriptPlayMusic, 0x4408a0, Cdecl, void());
// The scene object at cell (number 0, number 1) sinks while every marked
// cell bursts; 0 is logged.
GUEST_ROUTINE(ScriptPlaySequence9, 0x440d10, Cdecl, void());
// The script's scene at cell (number 0, number 1) with 160 x number 2.
GUEST_ROUTINE(ScriptPlaySequence1, 0x440fc0, Cdecl, void());
// Entry number 0 of the camera flight: its look-at point (number 1 = 0) or
// eye point (1), from numbers 2..4.
GUEST_ROUTINE(ScriptSetCameraFlightEntry, 0x440ff0, Cdecl, void());
// Sound volume entry number 0 := number 1.
GUEST_ROUTINE(ScriptSetSoundVolume, 0x441050, Cdecl, void());
// The eye above cell (number 0, number 1)'s ground object at 1600 x number
// 4, looking at cell (number 2, number 3)'s.
GUEST_ROUTINE(ScriptCameraToObject, 0x441aa0, Cdecl, void());
// Keeps the camera's eye and target for ScriptRestoreCamera, which moves
// the camera back to them.
GUEST_ROUTINE(ScriptSaveCamera, 0x441b90, Cdecl, void());
GUEST_ROUTINE(ScriptRestoreCamera, 0x441c00, Cdecl, void());
// Turns the camera, the eye staying, to cell (number 0, number 1)'s ground
// object.
GUEST_ROUTINE(ScriptCameraToCell, 0x441c40, Cdecl, void());

// ---- commands: camera flights, animated sequences and emitters ----

// The eye above the cell's ground object at 3200 x number 2, the target
// kept.
GUEST_ROUTINE(ScriptCameraToCellAngle, 0x441d00, Cdecl, void());
// The scripted scenes 2, 3 and 4 (sequence_scenes.h) at the cell (numbers 0
// and 1).
GUEST_ROUTINE(ScriptPlaySequence2, 0x441dd0, Cdecl, void());
GUEST_ROUTINE(ScriptPlaySequence3, 0x441e10, Cdecl, void());
// A camera flight: numbers 0..5 and 7..9 in script units (x 16), number 6
// the frame count.
GUEST_ROUTINE(ScriptPlayCameraSequence, 0x441e50, Cdecl, void());
GUEST_ROUTINE(ScriptPlaySequence4, 0x441ec0, Cdecl, void());
// The sound of the 3D object nearest the cell, waited for.
GUEST_ROUTINE(ScriptPlayCellSound, 0x441f00, Cdecl, void());
// Carries the 3 x 3 block around the cell number 3 cells in direction
// number 2.
GUEST_ROUTINE(ScriptPlaySequence8, 0x4422b0, Cdecl, void());
// Lifts (number 2 = 0) or lowers (1) the cell with all it holds, for number 3
// frames.
GUEST_ROUTINE(ScriptPlaySequence7, 0x442590, Cdecl, void());
// Effect emitter slot number 0 of type number 1 from numbers 2..7.
GUEST_ROUTINE(ScriptSetEmitter, 0x4425f0, Cdecl, void());

// ---- commands: unit placement, unit loss and decoration removal ----

// Sight of side number 0, or of the current player when it is -1.
GUEST_ROUTINE(ScriptRecomputeVisibility, 0x441f40, Cdecl, void());
// A new unit of type number 3 sinks onto the free cell (x, y) from 1600 x
// number 2.
GUEST_ROUTINE(ScriptPlaceUnitSequence, 0x442030, Cdecl, void());
// Removes the decoration of cell (x, y) in a scene unless a unit stands
// there.
GUEST_ROUTINE(ScriptRemoveDecoration, 0x4420c0, Cdecl, void());
// A new unit of type number 4 rises at the free cell (x, y), whose terrain
// becomes 4, and glides to the free cell (number 2, number 3).
GUEST_ROUTINE(ScriptPlaySequence6, 0x442150, Cdecl, void());
// Unit losses. A: the first unit within 6 cells each side of (x, y) along
// the axis of the cell's tag.
GUEST_ROUTINE(ScriptDestroyUnitA, 0x442310, Cdecl, void());
// The first unit within 10 cells of (x, y) in direction number 2.
GUEST_ROUTINE(ScriptDestroyUnitB, 0x442370, Cdecl, void());
// Tags an untagged cell (x, y) with number 5, then every unit on the line
// in direction number 2 (numbers 3 and 4: the tag switch).
GUEST_ROUTINE(ScriptDestroyUnitC, 0x4423d0, Cdecl, void());
// ScriptDestroyUnitA on every cell tagged number 0..number 1.
GUEST_ROUTINE(ScriptDestroyUnitD, 0x4424b0, Cdecl, void());
// Every unit on the eight cells around (x, y) within 6400 of its height.
GUEST_ROUTINE(ScriptDestroyUnitE, 0x4424f0, Cdecl, void());
// The 3 x 3 block around (x, y) sinks when more than number 3 of its cells
// hold a unit.
GUEST_ROUTINE(ScriptDestroyUnitF, 0x442650, Cdecl, void());
// In round number 2, every cell tagged number 0 sinks as in F.
GUEST_ROUTINE(ScriptDestroyUnitG, 0x4426d0, Cdecl, void());

// ---- commands: map cells, units and game state ----

GUEST_ROUTINE(ScriptGetTurnCounter, 0x442830, Cdecl, void());
// Script variable := the ground height of cell (x, y) / 160; SetCellHeight
// sets it and the ground object's z to 160 x number 2.
GUEST_ROUTINE(ScriptGetCellValue, 0x442850, Cdecl, void());
GUEST_ROUTINE(ScriptSetCellHeight, 0x4428b0, Cdecl, void());
// Script variable := the units of player number 0 (-1: any) in the
// rectangle numbers 1..4, bounds included.
GUEST_ROUTINE(ScriptGetUnitValueA, 0x442930, Cdecl, void());
// Script variable := the units of group number 0 (byte +78) in the
// rectangle numbers 1..4; GetUnitCount: anywhere.
GUEST_ROUTINE(ScriptGetUnitValueB, 0x442970, Cdecl, void());
GUEST_ROUTINE(ScriptGetUnitCount, 0x4429b0, Cdecl, void());
GUEST_ROUTINE(ScriptGetCurrentPlayer, 0x4429d0, Cdecl, void());
// Script variable := the tag (byte +11) of cell (x, y); SetCellByteA sets
// it to number 2.
GUEST_ROUTINE(ScriptGetCellByteA, 0x4429f0, Cdecl, void());
GUEST_ROUTINE(ScriptSetCellByteA, 0x442a40, Cdecl, void());
// The terrain index of cell (x, y) := number 2; GetCellByteB reads it.
GUEST_ROUTINE(ScriptSetCellByteB, 0x442a80, Cdecl, void());
GUEST_ROUTINE(ScriptGetCellByteB, 0x442ac0, Cdecl, void());

// ---- commands: menu kit, text banks and the script list ----

// A line of texts 0 and 2 onto the script list's list box.
GUEST_ROUTINE(ScriptAddListLine, 0x442b10, Cdecl, void());
GUEST_ROUTINE(ScriptSetMenuArea, 0x442b80, Cdecl, void());
GUEST_ROUTINE(ScriptDefineMenuItem, 0x442bb0, Cdecl, void());
GUEST_ROUTINE(ScriptLoadMenuPicture, 0x442c10, Cdecl, void());
GUEST_ROUTINE(ScriptClearMenuBackground, 0x442c20, Cdecl, void());
GUEST_ROUTINE(ScriptShowMenuBackground, 0x442c30, Cdecl, void());
// Bank text number 0 := text 0.
GUEST_ROUTINE(ScriptSetBankText, 0x442c40, Cdecl, void());
// Text windows of the menu kit, window number 0, placed relative to the
// menu area. A: framed button with a bank text.
GUEST_ROUTINE(ScriptMenuKitCommandA, 0x442c60, Cdecl, void());
// Framed button in green with a centred bank text.
GUEST_ROUTINE(ScriptMenuKitCommandC, 0x442ca0, Cdecl, void());
// Picture button of one frame.
GUEST_ROUTINE(ScriptMenuKitCommandD, 0x442ce0, Cdecl, void());
// Framed button in green with its bank text at the left.
GUEST_ROUTINE(ScriptMenuKitCommandE, 0x442d10, Cdecl, void());
// Text-only label of a bank text, green; G: grey.
GUEST_ROUTINE(ScriptMenuKitCommandF, 0x442d50, Cdecl, void());
GUEST_ROUTINE(ScriptMenuKitCommandG, 0x442d90, Cdecl, void());
// Shows loaded markup section number 0.
GUEST_ROUTINE(ScriptMenuKitCommandB, 0x442dd0, Cdecl, void());

// ---- commands: random placement and map effects ----

// Number 4 scene objects of model text 0 dropped from the sky onto random
// cells of the rectangle numbers 0..3, tagged number 5; waits for the
// effects to die away.
GUEST_ROUTINE(ScriptDropObjectsRandomly, 0x441f60, Cdecl, void());
// Turns every cell tagged number 0..number 1 into a unit of type number 2.
GUEST_ROUTINE(ScriptUnitActionA, 0x441ff0, Cdecl, void());
// Spreads tag number 0 to random free neighbours with scene objects of model
// text 0.
GUEST_ROUTINE(ScriptUnitActionB, 0x442010, Cdecl, void());
// Two scenes, then second-kind decorations on free cells drawn in the
// rectangle numbers 0..3.
GUEST_ROUTINE(ScriptUnitActionC, 0x442270, Cdecl, void());
// Moves the tags number 0..number 1 to random free neighbours; B and C then
// play a scene at the new cell.
GUEST_ROUTINE(ScriptUnitRuleA, 0x442530, Cdecl, void());
GUEST_ROUTINE(ScriptUnitRuleB, 0x442550, Cdecl, void());
GUEST_ROUTINE(ScriptUnitRuleC, 0x442570, Cdecl, void());
// Fourth-kind decorations on random cells of the rectangle (numbers 0, 1,
// 3, 4) whose height is 160 x number 2, in number 5 tries.
GUEST_ROUTINE(ScriptScatterOnMap, 0x442730, Cdecl, void());

}  // namespace game::exe
