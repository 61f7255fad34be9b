// The mission-script interpreter: script texts held whole in memory blocks,
// read word by word, run statement by statement under a condition flag. The
// same runner serves the start-up script, the unit definitions, the text
// banks, the menu scripts, the script list and the mission script, which runs
// again at every game event with the event told in its event variables.
//
// The runner's state lies at fixed places of the game's data area and is read
// and written there by the runner, the tokenizer, the conditions
// (script_conditions.h) and every command handler
// (script_commands/script_commands.h).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- the runner's state ----

inline constexpr uint32_t kScriptVariables = 0x50b850u;  // 28 int32, _A.._Z, _[ and _\ ; -1 at every run
inline constexpr int32_t kScriptVariableCount = 28;
inline constexpr uint32_t kScriptTextArgs = 0x50b8c0u;   // 10 texts of 100 bytes
inline constexpr int32_t kScriptTextArgCount = 10;
inline constexpr uint32_t kScriptTextArgSize = 100;
inline constexpr uint32_t kScriptTable = 0x50bd10u;      // 100 dwords, cleared by ClearScriptTable
inline constexpr int32_t kScriptTableCount = 100;
inline constexpr uint32_t kScriptVarOperands = 0x50bea0u;  // 21 int32: variable indices, -1 absent
inline constexpr uint32_t kScriptNumArgs = 0x50bef8u;      // 21 int32: numbers, -1 absent
inline constexpr int32_t kScriptOperandSlots = 21;         // a list holds at most 20 of a kind
inline constexpr uint32_t kScriptEventVars = 0x50bf70u;    // 27 int32 for 'A'..'['
inline constexpr int32_t kScriptEventVarCount = 27;
// The script list (RunChosenScript): its list box, and the filter of the
// list-line command, which shares its bytes with the event variables F.. (up
// to '[').
inline constexpr uint32_t kScriptListBox = 0x50bf58u;
inline constexpr uint32_t kScriptListFilter = 0x50bf84u;

// A saved game holds the first 109 bytes of the variables: 0..26 and the low
// byte of 27.
inline constexpr uint32_t kScriptStateBytes = 109;

inline constexpr uint32_t kScriptWordSize = 100;  // a word of at most 99 characters and its zero
inline constexpr uint32_t kScriptFileLimit = 30000;  // a script file is shorter than this

constexpr uint32_t script_variable(int32_t i) { return kScriptVariables + 4 * static_cast<uint32_t>(i); }
constexpr uint32_t script_text_arg(int32_t t) {
  return kScriptTextArgs + kScriptTextArgSize * static_cast<uint32_t>(t);
}
constexpr uint32_t script_var_operand(int32_t k) { return kScriptVarOperands + 4 * static_cast<uint32_t>(k); }
constexpr uint32_t script_num_arg(int32_t k) { return kScriptNumArgs + 4 * static_cast<uint32_t>(k); }
constexpr uint32_t script_event_var(int32_t i) { return kScriptEventVars + 4 * static_cast<uint32_t>(i); }

// ---- tables and texts of the game's image ----

// The runner's statement kinds: class bytes for the first characters
// '#'..'|', each selecting one of nine places in RunScript.
inline constexpr uint32_t kScriptStatementClasses = 0x43fbb4u;
inline constexpr uint32_t kScriptStatementHandlers = 0x43fb90u;
inline constexpr uint8_t kScriptStatementFirst = '#';
inline constexpr uint8_t kScriptStatementLast = '|';
// The reader's word classes for the characters 9..93, each selecting one of
// ten places in ReadScriptWord.
inline constexpr uint32_t kScriptWordClasses = 0x4400ccu;
inline constexpr uint32_t kScriptWordHandlers = 0x4400a4u;
inline constexpr uint8_t kScriptWordClassFirst = 9;
inline constexpr uint32_t kScriptWordClassSpan = 84;  // characters 9..93
// The blank classes for the characters 9..32, each selecting one of four
// places in SkipScriptBlanks.
inline constexpr uint32_t kScriptBlankClasses = 0x440284u;
inline constexpr uint32_t kScriptBlankHandlers = 0x440274u;
inline constexpr uint8_t kScriptBlankFirst = 9;
inline constexpr uint8_t kScriptBlankLast = 32;
// The owner-test switches of the two cell-unit tests: players 0..3.
inline constexpr uint32_t kCellUnitAOwnerTable = 0x440b28u;
inline constexpr uint32_t kCellUnitBOwnerTable = 0x440c54u;

inline constexpr uint32_t kScriptEndWord = 0x4c4868u;    // ends the run at an end check
inline constexpr uint32_t kScriptResetText = 0x4c4884u;  // a text argument's value before the list fills it
inline constexpr uint32_t kScriptBlockName = 0x4c46f4u;  // name of a script's memory block
inline constexpr uint32_t kExportModeText = 0x4c4fe8u;   // fopen mode of the reference file

// ---- import slots ----

inline constexpr uint32_t kFopenSlot = 0x525600u;
inline constexpr uint32_t kExportStampSlot = 0x525604u;  // fills a text buffer; its result is not read
inline constexpr uint32_t kFprintfSlot = 0x525608u;
inline constexpr uint32_t kFcloseSlot = 0x5256b8u;

// ---- reading a script text ----

// Moves *position past a run of blanks; 1 when it then stands on a character,
// 0 at the end of the text or for a block not in use (0..100).
GUEST_ROUTINE(SkipScriptBlanks, 0x440200, Cdecl, int32_t(int32_t block, uint32_t position));
// Cuts one word (at most 99 characters) out of the text into `word` (100
// bytes) as the word classes say; *quoted is 1 when a quote opened in it.
// 1, or 0 (too long, end of text inside the word, a refused character).
GUEST_ROUTINE(ReadScriptWord, 0x43ff00, Cdecl,
              int32_t(int32_t block, uint32_t position, uint32_t word, uint32_t quoted));
// Moves *position just past the next CR LF; 1, or 0 when the text ends first.
GUEST_ROUTINE(SkipScriptLine, 0x440130, Cdecl, int32_t(int32_t block, uint32_t position));
// The 1-based line of `position` into *line (every CR counts); 1, or 0 when
// the position lies past the text.
GUEST_ROUTINE(GetScriptLineNumber, 0x4401a0, Cdecl, int32_t(int32_t block, uint32_t position, uint32_t line));
// Reads the argument list of one statement, up to its ';', into the operand,
// number and text tables; 1 with *position past the ';', or 0 with *position
// unchanged.
GUEST_ROUTINE(TokenizeScript, 0x43fc90, Cdecl, int32_t(int32_t block, uint32_t position));

// ---- running a script ----

// Runs the script held in memory block `block` (0..99) from its top; 1 when
// it reached its end word, 0 when it ran out or a statement failed.
GUEST_ROUTINE(RunScript, 0x43f6e0, Cdecl, int32_t(int32_t block));
// Every operand and number -1, every text argument the reset text.
GUEST_ROUTINE(ResetScriptArguments, 0x43fc10, Cdecl, void());
// Every script variable -1.
GUEST_ROUTINE(ResetScriptVariables, 0x43fc70, Cdecl, void());
// Sets event variable `letter` ('A'..'[') for the next runs; 1, or 0 for any
// other letter (the low byte counts).
GUEST_ROUTINE(SetScriptEventVar, 0x4402a0, Cdecl, int32_t(uint32_t letter, int32_t value));
// Runs the command whose keyword equals `word`: 1 after a plain command, the
// go-to-label command's own result, 0 when no keyword matches. The dispatcher
// and the command handlers are script_commands/'s.
GUEST_ROUTINE(DispatchScriptCommand, 0x442de0, Cdecl, int32_t(uint32_t word, int32_t block, uint32_t position));

// ---- script files and the saved state ----

// The executable's image data of the script files: the one-byte key the
// script loader hands the descrambler for a scrambled file, found in the
// copy's code.
struct ScriptImageData {
  uint32_t text_key = 0;
};
ScriptImageData& script_image_data();

// Reads the file at `path` (below 30000 bytes, unscrambled when it carries
// the marker) into a new memory block, whose index goes to `block_out`; 1, or 0.
GUEST_ROUTINE(LoadScriptFile, 0x43f540, Cdecl, int32_t(uint32_t block_out, uint32_t path));
// Frees the script's memory block; 1, or 0.
GUEST_ROUTINE(FreeScriptBlock, 0x43f6a0, Cdecl, int32_t(int32_t block));
// Zeroes the 100 dwords of the script table.
GUEST_ROUTINE(ClearScriptTable, 0x4402e0, Cdecl, void());
// Writes / reads the saved script state (109 bytes of the variables); 1, or 0.
GUEST_ROUTINE(SaveScriptState, 0x4406b0, Cdecl, int32_t(uint32_t file));
GUEST_ROUTINE(LoadScriptState, 0x4406f0, Cdecl, int32_t(uint32_t file));
// Writes the reference file of script words made of the game's own texts; 1,
// or 0 when the file cannot be opened.
GUEST_ROUTINE(ExportScriptFile, 0x440300, Cdecl, int32_t(uint32_t path));


}  // namespace game::exe
