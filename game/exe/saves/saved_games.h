// Saved games: one file per slot in data directory 6, the concatenation of
// every module's state block, and the slot table the save and load overlay
// lists.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// The name text at the head of every saved game (the slot label as saved).
inline constexpr uint32_t kSaveNameBuffer = 0x50c240u;
inline constexpr uint32_t kSaveNameSize = 261;
// Which screen opened the overlay (0 result or in-game, 1 between missions or
// in-game, 3 password prompt or in-game, 4 session screen).
inline constexpr uint32_t kSaveKind = 0x50c76cu;
// 40 slot records of 132 bytes: in-use word, 128-byte label.
inline constexpr uint32_t kSaveSlotTable = 0x50c778u;
inline constexpr int32_t kSaveSlotCount = 40;
inline constexpr uint32_t kSaveSlotSize = 132;
inline constexpr uint32_t kSaveSlotInUse = 0;
inline constexpr uint32_t kSaveSlotLabel = 4;
inline constexpr uint32_t kSaveSlotLabelSize = 128;
inline constexpr int32_t kListedSaveSlots = 30;  // slots 0..29 are the overlay's list

constexpr uint32_t save_slot(int32_t slot) { return kSaveSlotTable + kSaveSlotSize * static_cast<uint32_t>(slot); }

// Texts of the game's image.
inline constexpr uint32_t kSaveSourceText = 0x4c5c44u;
inline constexpr uint32_t kSaveLabelFormat = 0x4c5e1cu;    // number, 95, text
inline constexpr uint32_t kSavePrefixAddon = 0x4c5e60u;    // file-name prefix with the add-on missions
inline constexpr uint32_t kSavePrefixPlain = 0x4c5e58u;
inline constexpr uint32_t kSaveFileFormat = 0x4c5e24u;     // prefix, slot; kinds 0, 1 and others
inline constexpr uint32_t kSaveFileFormatB = 0x4c5e30u;    // kinds 2 and 3
inline constexpr uint32_t kSaveFileFormatC = 0x4c5e40u;    // kind 4

inline constexpr int32_t kSaveDirectory = 6;
// Offsets and sizes of the file's blocks that loading checks before it
// replaces anything: the player block (its game mode and network byte), the
// mission record (its map size and texts), and the size of all blocks but
// the map cells.
inline constexpr uint32_t kSavePlayerBlockAt = 261;
inline constexpr uint32_t kSaveMissionRecordAt = 7541;
inline constexpr uint32_t kSaveFixedBytes = 212378;
inline constexpr uint32_t kMostMapCells = 42 * 42;

// ---- routines ----

// Writes the saved game of `slot`; 1, or 0 (the slot's earlier file, if
// any, is left as it was).
GUEST_ROUTINE(SaveGame, 0x448ad0, Cdecl, int32_t(int32_t slot));
// Reads the saved game of `slot` over the running game and restarts its
// mission; 1, or 0. The whole file is checked first: a missing file, or one
// whose blocks, counts, texts, names or screen states don't hold, or a
// network game's of another session, changes nothing, and the player is
// told so.
GUEST_ROUTINE(LoadGame, 0x448e60, Cdecl, int32_t(int32_t slot));
// LoadGame for the overlay, then requests the screen to go on with; 1, or 0
// when the load failed.
GUEST_ROUTINE(LoadGameAndResume, 0x448d50, Cdecl, int32_t(int32_t slot));
// Write / read the 261-byte name text; 1, or 0.
GUEST_ROUTINE(WriteSaveHeader, 0x448d10, Cdecl, int32_t(uint32_t handle));
GUEST_ROUTINE(ReadSaveHeader, 0x4489f0, Cdecl, int32_t(uint32_t handle));
// Stores and returns the save kind.
GUEST_ROUTINE(SetSaveKind, 0x448770, Cdecl, int32_t(int32_t kind));
// The address of slot 0..39's label, else 0.
GUEST_ROUTINE(GetSaveSlotLabel, 0x448a30, Cdecl, uint32_t(int32_t slot));
// Writes the slot's file name (no folder) into the 260-byte buffer `dest`.
GUEST_ROUTINE(BuildSaveFileName, 0x449340, Cdecl, void(int32_t slot, uint32_t dest));
// wsprintfA(dest, label format, number, 95, text).
GUEST_ROUTINE(FormatSaveSlotLabel, 0x449320, Cdecl, void(int32_t number, uint32_t text, uint32_t dest));
// Refills the labels and in-use words of slots 0..29 from their files (a
// file too short for its name text is an empty slot); 1, or 0 when a file
// could not be read (later slots keep their records).
GUEST_ROUTINE(ReadSaveSlotList, 0x4488b0, Cdecl, int32_t());
// Removes the file of slot 32 and marks the slot unused when it exists; 1.
GUEST_ROUTINE(CheckAutoSaveFile, 0x448a50, Cdecl, int32_t());
// The in-use word of slot n (the in-game panel asks for 31..33).
GUEST_ROUTINE(GetSaveSlotInUse, 0x449400, Cdecl, uint32_t(int32_t n));

}  // namespace game::exe
