// The table of data directories: a directory number and a file name make the
// path of a game file, built in one shared work buffer.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/shell/files.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// 16 text buffers of 261 bytes: directories 0..14, then the work buffer.
inline constexpr uint32_t kPathTable = 0x512ff0u;
inline constexpr uint32_t kPathEntrySize = 261;
inline constexpr uint32_t kPathDirectoryCount = 15;
inline constexpr uint32_t kPathWorkBuffer = kPathTable + kPathEntrySize * kPathDirectoryCount;  // 0x513f3b

constexpr uint32_t path_entry(uint32_t directory) { return kPathTable + kPathEntrySize * directory; }

// The directory texts InitPathTable puts in, by directory (0 for none).
inline constexpr uint32_t kPathTexts[kPathDirectoryCount] = {
    0x4cb280u, 0x4cb28cu, 0x4cb29cu, 0x4cb294u, 0x4cb278u, 0x4cb270u, 0x4cb268u, 0u,
    0x4cb260u, 0x4cb2a4u, 0x4cb254u, 0x4cb248u, 0x4cb240u, 0x4cb238u, 0x4cb22cu};

// BuildDataPath joins with kPathJoinFormat through kWsprintfASlot (format_imports.h).

// ---- routines ----

// Fills directories 0..6 and 8..14 with their texts; 7 stays empty.
GUEST_ROUTINE(InitPathTable, 0x462ee0, Cdecl, void());
// Copies directory `directory`'s text into the work buffer; its address.
GUEST_ROUTINE(GetPathEntry, 0x463150, Cdecl, uint32_t(uint32_t directory));
// Joins directory `directory` and `name` in the work buffer; its address.
GUEST_ROUTINE(BuildDataPath, 0x4632b0, Cdecl, uint32_t(uint32_t directory, uint32_t name));

}  // namespace game::exe
