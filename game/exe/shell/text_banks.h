// The six text banks: up to 400 numbered texts each, loaded from a text file
// named after the bank and the language. The file is a small script whose
// set-text command stores each text into the current bank; the bank's
// storage is a memory block as large as the file. Texts are stored into and
// read from the current bank only.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/format_imports.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kTextBankTable = 0x51432cu;
inline constexpr uint32_t kCurrentTextBank = 0x514328u;  // int32: 0..5, or -1 for none
inline constexpr int32_t kTextBankCount = 6;
inline constexpr int32_t kBankTextCount = 400;  // texts 0..399

// TextBank, 1620 bytes; fields by offset.
inline constexpr uint32_t kTextBankSize = 1620;
inline constexpr uint32_t kBankLoaded = 0;       // int32: 1 while loaded
inline constexpr uint32_t kBankStorageSize = 4;  // uint32: the bank file's size
inline constexpr uint32_t kBankStorage = 8;      // guest address: the storage's first byte
inline constexpr uint32_t kBankBlock = 12;       // int32: the storage's memory block
inline constexpr uint32_t kBankCursor = 16;      // guest address: next free byte of the storage
inline constexpr uint32_t kBankTexts = 20;       // 400 guest addresses, 0 for an empty slot

constexpr uint32_t text_bank(int32_t bank) { return kTextBankTable + kTextBankSize * static_cast<uint32_t>(bank); }
constexpr uint32_t bank_text_slot(int32_t bank, int32_t n) {
  return text_bank(bank) + kBankTexts + 4 * static_cast<uint32_t>(n);
}

// Texts of the game's file.
inline constexpr uint32_t kTextBankStorageName = 0x4cc8f8u;
inline constexpr uint32_t kTextBankFileFormat = 0x4cc914u;  // language name, bank name

// The data directory of the text files (BuildDataPath).
inline constexpr uint32_t kTextDirectory = 5;
// Size of the file-name buffer.
inline constexpr uint32_t kTextBankFileNameSize = 260;

// ---- import slots ----

// sprintf: kSprintfSlot (common/format_imports.h).

// ---- routines ----

// Loads bank `bank` from the file named after the language and `name`, and
// makes it current; 1, or 0.
GUEST_ROUTINE(LoadTextBank, 0x470b50, Cdecl, int32_t(int32_t bank, uint32_t name));
GUEST_ROUTINE(FreeTextBank, 0x470da0, Cdecl, int32_t(int32_t bank));
// Stores text `n` of the current bank; 1, or 0.
GUEST_ROUTINE(SetBankText, 0x470e60, Cdecl, int32_t(int32_t n, uint32_t text));
// Text `n` of the current bank, or 0.
GUEST_ROUTINE(GetBankText, 0x470fe0, Cdecl, uint32_t(int32_t n));
// 1 when the current bank holds text `n`.
GUEST_ROUTINE(HasBankText, 0x471050, Cdecl, int32_t(int32_t n));
// Makes `bank` (0..5) current; 1, or 0 with the current bank kept.
GUEST_ROUTINE(SelectTextBank, 0x471090, Cdecl, int32_t(int32_t bank));
GUEST_ROUTINE(GetTextBank, 0x4710d0, Cdecl, int32_t());

}  // namespace game::exe
