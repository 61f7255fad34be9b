// Helpers of this folder: the data of a memory block named by a block-index
// word (pictures and colour tables), and the size of a format buffer.
#pragma once

#include <cstdint>

#include "cpu/guest_context.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

// wsprintfA writes at most 1024 characters and the terminator: a format
// buffer of this size can't be overrun, whatever the game's format expands to.
inline constexpr uint32_t kFormatBufferSize = 1025;

inline uint32_t block_data_of(recomp::GuestContext& ctx, uint32_t block_word) {
  return ctx.read32(memory_block_entry(ctx.read_i32(block_word)) + kBlockData);
}

}  // namespace game::exe
