// The game's whole-file loader and its one-call file removal, shared by the
// screens, panels and dialogs.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Reads the file `name` whole into a new memory block one byte longer than
// the file, that byte zero, and writes the block's index to *block_out; 1.
// On any failure 0, with the file closed, no block kept and *block_out
// untouched.
GUEST_ROUTINE(ReadFileToBlock, 0x4472f0, Cdecl, int32_t(uint32_t name, uint32_t block_out));
// Deletes the file at `path` (DeleteFileA); non-zero on success.
GUEST_ROUTINE(RemoveFile, 0x438970, Cdecl, uint32_t(uint32_t path));
// Copies the file at `source` to `target` (CopyFileA, asking it not to
// replace an existing target); non-zero on success.
uint32_t CopyFileNoReplace(GuestContext& ctx, uint32_t source, uint32_t target);

}  // namespace game::exe
