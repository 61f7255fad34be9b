// The table of named memory blocks. Nearly every table the game builds at run
// time lives in a block known by its index here; many users read an entry's
// data word and owner words straight from the table, so its address and
// entry layout are fixed.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kMemoryBlockTable = 0x50de50u;
inline constexpr int32_t kMemoryBlockCount = 101;  // indices 0..100
inline constexpr uint32_t kMemoryBlockSize = 74;   // bytes per entry

// Fields of an entry, by offset.
inline constexpr uint32_t kBlockInUse = 0;    // int32: 1 while allocated
inline constexpr uint32_t kBlockData = 4;     // guest address from malloc
inline constexpr uint32_t kBlockBytes = 8;    // bytes asked for
inline constexpr uint32_t kBlockWidth = 12;   // owner words: width,
inline constexpr uint32_t kBlockHeight = 16;  //   rows,
inline constexpr uint32_t kBlockPitch = 20;   //   row length in pixels
inline constexpr uint32_t kBlockName = 24;    // zero-terminated name
inline constexpr uint32_t kBlockNameSize = 50;

// Guest address of entry `index` (0..100).
constexpr uint32_t memory_block_entry(int32_t index) {
  return kMemoryBlockTable + kMemoryBlockSize * static_cast<uint32_t>(index);
}

// Log texts of the allocator.
inline constexpr uint32_t kBlockTableFullText = 0x4ca194u;
inline constexpr uint32_t kBlockNoMemoryText = 0x4ca188u;
inline constexpr uint32_t kBlockSourceText = 0x4ca1acu;

// ---- import slots ----

inline constexpr uint32_t kMallocSlot = 0x5256c8u;
inline constexpr uint32_t kFreeSlot = 0x52563cu;

// ---- routines ----

// Takes the lowest free entry and `size` bytes of memory for it; writes the
// index to `index_out`. 1, or 0 (table full, no memory) with nothing changed.
GUEST_ROUTINE(AllocMemBlock, 0x44af30, Cdecl, int32_t(uint32_t index_out, uint32_t size, uint32_t name));
// 1 when a block was freed; 0 for an index outside 0..100 or a free entry.
GUEST_ROUTINE(FreeMemBlock, 0x44b070, Cdecl, int32_t(int32_t index));
// Frees every block still in use.
GUEST_ROUTINE(FreeAllMemBlocks, 0x44b0c0, Cdecl, void());
// The block's memory, or 0 for an index outside 0..100 or a free entry.
GUEST_ROUTINE(GetMemBlockPtr, 0x44b0e0, Cdecl, uint32_t(int32_t index));
// Stores the owner words that are not -1; 1, or 0 for a bad or free index.
GUEST_ROUTINE(SetMemBlockInfo, 0x44b110, Cdecl,
              int32_t(int32_t index, int32_t width, int32_t height, int32_t pitch));

// Screens keep their blocks' indices in words that hold -1 while a block
// isn't loaded. The data of the block the word at `index_word` names, or 0
// when it names none or a block not in use.
inline uint32_t block_data_of(GuestContext& ctx, uint32_t index_word) {
  const int32_t index = ctx.read_i32(index_word);
  return index == -1 ? 0u : GetMemBlockPtr(ctx, index);
}
// Frees the block the word names, if any, and marks the word none, so a
// second free can't reach a block the index has been given to since; false
// when the table refused the free.
inline bool free_block_of(GuestContext& ctx, uint32_t index_word) {
  const int32_t index = ctx.read_i32(index_word);
  ctx.write32(index_word, 0xFFFFFFFFu);
  return index == -1 || FreeMemBlock(ctx, index) != 0;
}

}  // namespace game::exe
