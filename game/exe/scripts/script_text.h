// What the script module's files share about a script text in its memory
// block.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

// The bytes of a script and their count (the block's size word); the text has
// no terminating zero.
struct ScriptText {
  uint32_t bytes;
  uint32_t size;
};

// True for a block index 0..100 whose entry is in use.
bool script_block_in_use(GuestContext& ctx, int32_t block);
// The text of block `block` (0..100).
ScriptText script_text(GuestContext& ctx, int32_t block);

}  // namespace game::exe
