// The data of a memory block named by a block-index word, for the pictures
// and colour tables of this folder.
#pragma once

#include <cstdint>

#include "cpu/guest_context.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

inline uint32_t block_data_of(recomp::GuestContext& ctx, uint32_t block_word) {
  return ctx.read32(memory_block_entry(ctx.read_i32(block_word)) + kBlockData);
}

}  // namespace game::exe
