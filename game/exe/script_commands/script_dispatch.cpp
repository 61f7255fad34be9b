// The command dispatcher: a command word's first letter picks, through the
// game's letter table, the entry at which the search starts; from there the
// keywords of the game's image are compared in their fixed order, and the
// first equal one runs its handler.
#include <array>

#include "exe/script_commands/script_commands.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/units/unit_helpers.h"

namespace game::exe {

namespace {

// Finds the handler for a script command word in a fixed list of 94 pairs and calls it. Both
// halves of a pair are guest addresses: the keyword's text in the game's image and the routine
// that call_guest enters. The guest's letter table holds code addresses, not entry numbers, so
// entry_at translates them before the search can start. From that entry the search runs to the end
// of the list, so the row order here and the guest table have to agree. The two accessors give
// other code the same pairs by entry number.
struct Command {
  uint32_t keyword;
  uint32_t handler;
};

// Entry number counted from 1, so it stands for kCommands[18]. It has to move together with the
// ScriptGoToLabel row, because the dispatcher recognises that command by this number and not by
// its handler.
constexpr int32_t kGoToLabelEntry = 19;

// In the order of trial; entry k is kCommands[k - 1].
constexpr std::array<Command, kScriptCommandCount> kCommands = {{
    {0x4c57f8u, ScriptSetBankText.address},           // 1
    {0x4c57e8u, ScriptShowMessageA.address},          // 2
    {0x4c57d0u, ScriptQueueEventMessage.address},     // 3
    {0x4c57c8u, ScriptPlayCellSound.address},         // 4
    {0x4c57c0u, ScriptDestroyUnitC.address},          // 5
    {0x4c57b0u, ScriptRecomputeVisibility.address},   // 6
    {0x4c57a4u, ScriptSetEmitter.address},            // 7
    {0x4c5798u, ScriptPlaySequence9.address},         // 8
    {0x4c5788u, ScriptPlayMusic.address},             // 9
    {0x4c5774u, ScriptSetCameraFlightEntry.address},  // 10
    {0x4c576cu, ScriptShowMessageC.address},          // 11
    {0x4c5760u, ScriptPlaySequence7.address},         // 12
    {0x4c5754u, ScriptRunEvent.address},              // 13
    {0x4c5740u, ScriptSetMissionText.address},        // 14
    {0x4c5734u, ScriptDestroyUnitG.address},          // 15
    {0x4c5728u, ScriptDestroyUnitF.address},          // 16
    {0x4c571cu, ScriptDestroyUnitE.address},          // 17
    {0x4c5710u, ScriptDestroyUnitB.address},          // 18
    {0x4c5708u, ScriptGoToLabel.address},             // 19
    {0x4c56fcu, ScriptCountPlayerUnits.address},      // 20
    {0x4c56ecu, ScriptGetUnitValueA.address},         // 21
    {0x4c56dcu, ScriptGetUnitCount.address},          // 22
    {0x4c56d4u, ScriptGetTurnCounter.address},        // 23
    {0x4c56c8u, ScriptGetCurrentPlayer.address},      // 24
    {0x4c56bcu, ScriptGetCellByteA.address},          // 25
    {0x4c56acu, ScriptGetCellByteB.address},          // 26
    {0x4c56a0u, ScriptGetCellValue.address},          // 27
    {0x4c5694u, ScriptPlaySequence6.address},         // 28
    {0x4c5684u, ScriptGetUnitValueB.address},         // 29
    {0x4c5678u, ScriptUnitActionB.address},           // 30
    {0x4c5668u, ScriptSetMenuArea.address},           // 31
    {0x4c565cu, ScriptDefineMenuItem.address},        // 32
    {0x4c5648u, ScriptLoadMenuPicture.address},       // 33
    {0x4c5634u, ScriptClearMenuBackground.address},   // 34
    {0x4c5628u, ScriptShowMenuBackground.address},    // 35
    {0x4c5618u, ScriptMenuKitCommandA.address},       // 36
    {0x4c5604u, ScriptMenuKitCommandC.address},       // 37
    {0x4c55f8u, ScriptMenuKitCommandD.address},       // 38
    {0x4c55e8u, ScriptMenuKitCommandE.address},       // 39
    {0x4c55d8u, ScriptMenuKitCommandB.address},       // 40
    {0x4c55c8u, ScriptMenuKitCommandF.address},       // 41
    {0x4c55b4u, ScriptMenuKitCommandG.address},       // 42
    {0x4c55a8u, ScriptCreateUnit.address},            // 43
    {0x4c5598u, ScriptAddMissionValue.address},       // 44
    {0x4c5584u, ScriptCreateGroupUnit.address},       // 45
    {0x4c5578u, ScriptRestoreCamera.address},         // 46
    {0x4c5564u, ScriptSetGroupUnitsByte85.address},   // 47
    {0x4c3ff8u, ScriptLogText.address},               // 48
    {0x4c5558u, ScriptCameraToObject.address},        // 49
    {0x4c554cu, ScriptCameraToCell.address},          // 50
    {0x4c553cu, ScriptCameraToCellAngle.address},     // 51
    {0x4c5530u, ScriptPlayCameraSequence.address},    // 52
    {0x4c5524u, ScriptUnitRuleA.address},             // 53
    {0x4c5514u, ScriptUnitRuleB.address},             // 54
    {0x4c5508u, ScriptUnitRuleC.address},             // 55
    {0x4c54fcu, ScriptChangeUnit.address},            // 56
    {0x4c54f0u, ScriptPlaySequence2.address},         // 57
    {0x4c54e0u, ScriptPlaySequence3.address},         // 58
    {0x4c54d4u, ScriptRemoveDecoration.address},      // 59
    {0x4c54d0u, ScriptAddListLine.address},           // 60
    {0x4c54c0u, ScriptPlaySequence4.address},         // 61
    {0x4c54b0u, ScriptLogVariables.address},          // 62
    {0x4c54a4u, ScriptPlaySequence8.address},         // 63
    {0x4c5498u, ScriptUnitActionC.address},           // 64
    {0x4c5488u, ScriptDropObjectsRandomly.address},   // 65
    {0x4c547cu, ScriptPlaceUnitSequence.address},     // 66
    {0x4c546cu, ScriptPlaySequence1.address},         // 67
    {0x4c545cu, ScriptSetMissionValue.address},       // 68
    {0x4c5450u, ScriptSetVariable.address},           // 69
    {0x4c5444u, ScriptCopyVariable.address},          // 70
    {0x4c5438u, ScriptSetCellByteA.address},          // 71
    {0x4c5428u, ScriptSetRandom.address},             // 72
    {0x4c5418u, ScriptDefineTerrain.address},         // 73
    {0x4c5408u, ScriptDefineUnitClassA.address},      // 74
    {0x4c53f8u, ScriptDefineUnitClassB.address},      // 75
    {0x4c53e8u, ScriptDefineOrderRecord.address},     // 76
    {0x4c53dcu, ScriptDefineUnitType.address},        // 77
    {0x4c53d0u, ScriptSaveCamera.address},            // 78
    {0x4c53c0u, ScriptSelectNextUnit.address},        // 79
    {0x4c53b0u, ScriptScatterOnMap.address},          // 80
    {0x4c53a0u, ScriptSetCellByteB.address},          // 81
    {0x4c5390u, ScriptSetSoundVolume.address},        // 82
    {0x4c5380u, ScriptDefineTextSet.address},         // 83
    {0x4c5370u, ScriptSetMissionMessage.address},     // 84
    {0x4c536cu, ScriptSetOptionWord10.address},       // 85
    {0x4c5360u, ScriptSetCellHeight.address},         // 86
    {0x4c5358u, ScriptDestroyUnitA.address},          // 87
    {0x4c5350u, ScriptDestroyUnitD.address},          // 88
    {0x4c5348u, ScriptUnitActionA.address},           // 89
    {0x4c5338u, ScriptClearCellUnitByte61.address},   // 90
    {0x4c532cu, ScriptAddToVariable.address},         // 91
    {0x4c5320u, ScriptAddVariable.address},           // 92
    {0x4c5314u, ScriptSubtractFromVariable.address},  // 93
    {0x4c5308u, ScriptSubtractVariable.address},      // 94
}};

// The entry (1..94) whose place in the dispatcher is `address`, or 0.
int32_t entry_at(uint32_t address) {
  // Reverse lookup of command_entry_address by trying the entries in turn. Numbering from 1 leaves
  // 0 free to mean that no entry has this address; if two entries shared one, the lower would be
  // returned.
  for (int32_t k = 1; k <= kScriptCommandCount; ++k)
    if (command_entry_address(k) == address) return k;
  return 0;
}

}  // namespace

// k has to be in 1..kScriptCommandCount, as nothing checks it here: 19 reads kCommands[18], while
// 0 would turn into a huge index after the cast to size_t.
uint32_t script_command_keyword(int32_t k) { return kCommands[static_cast<size_t>(k - 1)].keyword; }
// Same range of k as for the keyword. The address alone does not tell how to call it: entry 19
// needs a block and a position, the others are called without arguments.
uint32_t script_command_handler(int32_t k) { return kCommands[static_cast<size_t>(k - 1)].handler; }

// Returns 1 once an ordinary handler has run, even if that handler only logged a problem and gave
// up, since those handlers report nothing back. Returns 0 when no keyword from the starting entry
// on equals the word.
GUEST_BODY(DispatchScriptCommand)(GuestContext& ctx, uint32_t word, int32_t block, uint32_t position) {
  // The subtraction is done signed and then read as unsigned, so one comparison covers both ends
  // of the table. 'C' gives 2; '1' (49) gives -16, which becomes 4294967280 and fails the test
  // below, as do an empty word and bytes from 128 up.
  const uint32_t letter = static_cast<uint32_t>(static_cast<int8_t>(ctx.read8(word)) - 'A');
  // A word whose first character has no place in the letter table is still compared with the whole
  // list, from entry 1 on.
  int32_t first = 1;
  if (letter < kScriptCommandLetterCount) {
    // Must stay behind the range check, because the letter is used as an index into a table in
    // guest memory.
    const uint32_t target = jump_table_target(ctx, kScriptCommandLetterTable, letter);
    first = entry_at(target);
    // A value that is no entry's place goes where the game's jump would.
    if (first == 0) return call_guest<Cdecl, int32_t()>(ctx, target);
  }
  // Entries before the starting one are not tried: if a letter leads to entry 20, keywords 1..19
  // are skipped even if one of them equals the word. The loop does not stop where the first letter
  // changes but goes on to the last entry.
  for (int32_t k = first; k <= kScriptCommandCount; ++k) {
    const Command& command = kCommands[static_cast<size_t>(k - 1)];
    if (!guest_texts_equal(ctx, word, command.keyword)) continue;
    // The only command that needs to know where its statement stands. It is called directly with
    // block and position, and its own result replaces the fixed 1.
    if (k == kGoToLabelEntry) return ScriptGoToLabel(ctx, block, position);
    // Handlers get nothing passed here; they fetch their values through script_num and
    // script_text_arg, so the statement's arguments must be in place before the dispatcher is
    // called.
    call_guest<Cdecl, void()>(ctx, command.handler);
    return 1;
  }
  return 0;
}

}  // namespace game::exe
