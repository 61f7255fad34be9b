// The game's native dialog boxes: the map editor's unit-record editor
// (dialog 112) over the one unit copy it edits, its cell-variant list
// (dialog 138), and the optional start-up dialog (dialog 101) whose result
// word chooses the display and the start.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// The unit record the unit dialog edits (the layout of a unit-table record).
inline constexpr uint32_t kUnitEditCopy = 0x5142c8u;
inline constexpr uint32_t kUnitEditCopySize = 91;
inline constexpr uint32_t kUnitEditNameSize = 21;  // +0..+20, +21 is the next field


// ---- switch tables ----

// The unit editor's list choices and buttons: a byte table by control
// identifier, then a jump table of the cases.
inline constexpr uint32_t kSetupListCaseBytes = 0x468d70u;    // identifiers 1234..1470
inline constexpr uint32_t kSetupListCaseTable = 0x468d54u;    // 7 entries
inline constexpr uint32_t kSetupButtonCaseBytes = 0x468e9cu;  // identifiers 1209..1365
inline constexpr uint32_t kSetupButtonCaseTable = 0x468e60u;  // 15 entries
// The start-up dialog's commands: 1000..1003 through the first table,
// 1325..1339 through the byte table and the second.
inline constexpr uint32_t kSetupStartFirstTable = 0x46a234u;
inline constexpr uint32_t kSetupStartSecondTable = 0x46a244u;
inline constexpr uint32_t kSetupStartSecondBytes = 0x46a260u;

// ---- import slots (user32) ----

inline constexpr uint32_t kDialogEndSlot = 0x525824u;          // EndDialog
inline constexpr uint32_t kGetDlgItemSlot = 0x52581cu;         // GetDlgItem
inline constexpr uint32_t kCheckDlgButtonSlot = 0x5257fcu;     // CheckDlgButton
inline constexpr uint32_t kIsDlgButtonCheckedSlot = 0x525810u; // IsDlgButtonChecked
inline constexpr uint32_t kSetFocusSlot = 0x5257b4u;           // SetFocus
// DialogBoxParamA: kDialogBoxParamASlot (game_main.h); SendMessageA:
// kSendMessageASlot (list_boxes.h); BeginPaint, EndPaint: screens.h.

// ---- the unit-record editor (dialog 112) ----

// The dialog procedure; 1 for WM_PAINT, else 0.
GUEST_ROUTINE(UnitEditDialogProc, 0x4687b0, Stdcall,
              uint32_t(uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t lparam));
// kUnitEditCopy.
GUEST_ROUTINE(GetUnitEditCopy, 0x469c00, Cdecl, uint32_t());
// The copy made ready for a new unit: its fields cleared and type 0 given.
GUEST_ROUTINE(InitUnitEditCopy, 0x4697b0, Cdecl, void());
// Owner, class, the derived values and the display name of unit type `type`;
// the copy's type byte (+76) is already `type`.
GUEST_ROUTINE(SetUnitEditCopyType, 0x469700, Cdecl, void(int32_t type));
// Every control from the copy; 1.
GUEST_ROUTINE(ShowUnitEditCopy, 0x468f40, Cdecl, int32_t(uint32_t dialog));
// The typed fields, two lists and the check boxes into the copy; 1.
GUEST_ROUTINE(TakeUnitEditControls, 0x469400, Cdecl, int32_t(uint32_t dialog));
GUEST_ROUTINE(FillUnitClassControl, 0x469890, Cdecl, void(uint32_t dialog));
GUEST_ROUTINE(FillUnitStateList, 0x469990, Cdecl, void(uint32_t dialog));
GUEST_ROUTINE(FillUnitOrderControl, 0x469c10, Cdecl, void(uint32_t dialog));
GUEST_ROUTINE(FillUnitTypeControl, 0x469ce0, Cdecl, void(uint32_t dialog));
GUEST_ROUTINE(FillUnitFlagsControl, 0x469de0, Cdecl, void(uint32_t dialog));

// ---- the cell-variant list (dialog 138) ----

// The dialog procedure; ends with the number a double-clicked line starts
// with, or -1; 1 for WM_PAINT, else 0.
GUEST_ROUTINE(CellVariantDialogProc, 0x468260, Stdcall,
              uint32_t(uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t lparam));
// The 45 variant lines into list 1415, and the dialog centred.
GUEST_ROUTINE(FillCellVariantList, 0x468380, Cdecl, void(uint32_t dialog));

// ---- the start-up dialog (dialog 101) ----

// The dialog procedure; always 0. Ends it with the packed choice: bits 0-3
// the radio choice 1..3, bit 4 from the second start button, bits 8-11
// 0x100 or 0x200, bits 12-15 0x1000; -1 to end the game.
GUEST_ROUTINE(StartUpDialogProc, 0x469f80, Stdcall,
              uint32_t(uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t lparam));

}  // namespace game::exe
