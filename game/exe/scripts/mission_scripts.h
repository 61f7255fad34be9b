// Routines of the mission-script module that other parts of the executable
// call: loading a script file into a memory block, running it, freeing it.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Reads the file at `path` (below 30000 bytes, unscrambled when it carries
// the marker) into a new memory block, whose index goes to `block_out`; 1, or 0.
GUEST_ROUTINE(LoadScriptFile, 0x43f540, Cdecl, int32_t(uint32_t block_out, uint32_t path));
// Frees the script's memory block; 1, or 0.
GUEST_ROUTINE(FreeScriptBlock, 0x43f6a0, Cdecl, int32_t(int32_t block));
// Runs the script held in memory block `block`; 1 when it ran to its end, 0
// after a failure.
GUEST_ROUTINE(RunScript, 0x43f6e0, Cdecl, int32_t(int32_t block));
// Sets event variable `letter` ('A'..'Z') for the next script run.
GUEST_ROUTINE(SetScriptEventVar, 0x4402a0, Cdecl, void(uint32_t letter, int32_t value));

// Writes the first 109 bytes of the script variables to the file; 1, or 0.
GUEST_ROUTINE(SaveScriptState, 0x4406b0, Cdecl, int32_t(uint32_t handle));
// Reads 109 bytes from the file over the first 109 bytes of the script
// variables; 1, or 0.
GUEST_ROUTINE(LoadScriptState, 0x4406f0, Cdecl, int32_t(uint32_t handle));

}  // namespace game::exe
