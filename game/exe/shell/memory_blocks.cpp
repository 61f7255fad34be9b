/*
 * Hands out malloc memory through a fixed table in guest memory, where an entry's in-use word
 * alone decides whether it is taken. Allocation fills the first entry whose word is zero. Freeing,
 * lookup and the owner-word update share one liveness check, so a bad or freed index gives 0 and
 * changes nothing.
 */
#include "exe/shell/memory_blocks.h"

#include "exe/common/guest_text.h"

namespace game::exe {

namespace {

using MallocFn = uint32_t(uint32_t size);
using FreeFn = void(uint32_t block);

constexpr int32_t kLeaveUnchanged = -1;

// The range tests come first, so -1 or 101 never becomes an address outside the table.
bool is_live(GuestContext& ctx, int32_t index) {
  return index >= 0 && index < kMemoryBlockCount && ctx.read32(memory_block_entry(index) + kBlockInUse) != 0;
}

}  // namespace

GUEST_BODY(AllocMemBlock)(GuestContext& ctx, uint32_t index_out, uint32_t size, uint32_t name) {
  int32_t index = 0;
  while (index < kMemoryBlockCount && ctx.read32(memory_block_entry(index) + kBlockInUse) != 0) ++index;
  if (index == kMemoryBlockCount) {
    debug_log(ctx, kBlockTableFullText, 84, kBlockSourceText);
    return 0;
  }
  // Memory is obtained before any word is written, so a failed malloc leaves the entry free.
  const uint32_t data = call_guest<Cdecl, MallocFn>(ctx, ctx.read32(kMallocSlot), size);
  if (data == 0) {
    debug_log(ctx, kBlockNoMemoryText, 106, kBlockSourceText);
    return 0;
  }
  ctx.write32(index_out, static_cast<uint32_t>(index));
  const uint32_t entry = memory_block_entry(index);
  ctx.write32(entry + kBlockInUse, 1);
  ctx.write32(entry + kBlockBytes, size);
  ctx.write32(entry + kBlockData, data);
  // Names longer than the field are cut to 49 characters. A caller that
  // gives no name (0) gets an empty one: copying would read from address 0.
  if (name != 0) copy_guest_text(ctx, entry + kBlockName, name, kBlockNameSize);
  else ctx.write8(entry + kBlockName, 0);
  // A reused entry still holds its last owner's values, since freeing clears just the in-use word.
  ctx.write32(entry + kBlockWidth, 0);
  ctx.write32(entry + kBlockHeight, 0);
  ctx.write32(entry + kBlockPitch, 0);
  return 1;
}

GUEST_BODY(FreeMemBlock)(GuestContext& ctx, int32_t index) {
  if (!is_live(ctx, index)) return 0;
  const uint32_t entry = memory_block_entry(index);
  call_guest<Cdecl, FreeFn>(ctx, ctx.read32(kFreeSlot), ctx.read32(entry + kBlockData));
  // The data word keeps the old address; this zero is what makes an immediate second free return
  // 0.
  ctx.write32(entry + kBlockInUse, 0);
  return 1;
}

GUEST_BODY(FreeAllMemBlocks)(GuestContext& ctx) {
  for (int32_t index = 0; index < kMemoryBlockCount; ++index) FreeMemBlock(ctx, index);
}

GUEST_BODY(GetMemBlockPtr)(GuestContext& ctx, int32_t index) {
  if (!is_live(ctx, index)) return 0;
  return ctx.read32(memory_block_entry(index) + kBlockData);
}

GUEST_BODY(SetMemBlockInfo)(GuestContext& ctx, int32_t index, int32_t width, int32_t height, int32_t pitch) {
  if (!is_live(ctx, index)) return 0;
  const uint32_t entry = memory_block_entry(index);
  // Width 64, height -1, pitch 0 keeps the old height but does store the zero pitch.
  if (width != kLeaveUnchanged) ctx.write32(entry + kBlockWidth, static_cast<uint32_t>(width));
  if (height != kLeaveUnchanged) ctx.write32(entry + kBlockHeight, static_cast<uint32_t>(height));
  if (pitch != kLeaveUnchanged) ctx.write32(entry + kBlockPitch, static_cast<uint32_t>(pitch));
  return 1;
}

}  // namespace game::exe
