// The toolkit's growable array, ToolkitBlockArray: fixed-size elements kept in
// equal blocks that are allocated once, so an element never moves. The blocks
// sit in a ToolkitCursorList in block-number order from its first link on;
// the list's cursor remembers the block used last, and element access walks
// it from there.
//
// ToolkitBlockArray (24 bytes): +0 virtual table 0x110070cc, +4 count of
// elements, +8 number of blocks, +12 elements per block (not 0), +16 element
// size, +20 the block list (28 bytes on the heap, owned; 0 when its
// allocation failed).
//
// ToolkitBlock (12 bytes): +0 the owning array, +4 block number, +8 its
// storage, per-block × element-size bytes.
//
// Virtual slots 1 and 2 of the array are told which positions of a block come
// into use and go out of use: (storage, first position, last position), both
// inclusive.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::harvolink {

using namespace recomp;

inline constexpr uint32_t kToolkitBlockArrayVtable = 0x110070ccu;
inline constexpr uint32_t kToolkitBlockArraySize = 24;
inline constexpr uint32_t kArrayCount = 4;
inline constexpr uint32_t kArrayBlockCount = 8;
inline constexpr uint32_t kArrayPerBlock = 12;
inline constexpr uint32_t kArrayElementSize = 16;
inline constexpr uint32_t kArrayBlocks = 20;

inline constexpr uint32_t kToolkitBlockSize = 12;
inline constexpr uint32_t kBlockOwner = 0;
inline constexpr uint32_t kBlockNumber = 4;
inline constexpr uint32_t kBlockData = 8;

inline constexpr uint32_t kEnterBlockRangeSlot = 4;
inline constexpr uint32_t kLeaveBlockRangeSlot = 8;

GUEST_ROUTINE(ConstructToolkitBlockArray, 0x1100141f, Thiscall,
              uint32_t(uint32_t self, uint32_t count, uint32_t per_block, uint32_t element_size));
// The copy owns copies of the other's blocks.
GUEST_ROUTINE(CopyToolkitBlockArray, 0x110014a6, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(AssignToolkitBlockArray, 0x11001361, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(DestroyToolkitBlockArray, 0x11001456, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitBlockArray, 0x11001096, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteToolkitBlockArrayVector, 0x110011f9, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(ResizeToolkitBlockArray, 0x1100143d, Thiscall, void(uint32_t self, uint32_t count));
// The address of an element; an index at or past the end grows the array.
GUEST_ROUTINE(ToolkitBlockElement, 0x1100100a, Thiscall, uint32_t(uint32_t self, uint32_t index));
// Elements in a block: the block size, less in the last block, 0 past it.
GUEST_ROUTINE(ToolkitBlockLength, 0x1100114a, Thiscall, uint32_t(uint32_t self, uint32_t block));
GUEST_ROUTINE(ConstructToolkitBlock, 0x110010fa, Thiscall, uint32_t(uint32_t self, uint32_t owner, uint32_t number));

}  // namespace game::harvolink
