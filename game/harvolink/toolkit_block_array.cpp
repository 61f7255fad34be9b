#include "toolkit_block_array.h"

#include "sys/fatal.h"
#include "toolkit_list.h"
#include "toolkit_runtime.h"
#include "toolkit_slist.h"

namespace game::harvolink {

namespace {

uint32_t blocks_of(const GuestContext& ctx, uint32_t array) { return ctx.read32(array + kArrayBlocks); }

// The block of the list's link at +4: the one with the highest number.
uint32_t front_block(const GuestContext& ctx, uint32_t list) {
  return ctx.read32(ctx.read32(list + kListLast) + kLinkItem);
}

void tell_range(GuestContext& ctx, uint32_t array, uint32_t slot, uint32_t block, uint32_t from, uint32_t to) {
  call_virtual<void(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, array, slot, ctx.read32(block + kBlockData), from,
                                                             to);
}

// A new block list for `self` holding copies of the blocks of `other_list`:
// each block is the copy's own, numbered as the original, with its storage
// copied byte for byte. Sharing the original's block records would give both
// arrays one storage and leave the copy's blocks owned by the other array.
uint32_t copy_block_list(GuestContext& ctx, uint32_t self, uint32_t other_list) {
  // An array whose own list could not be allocated has nothing to copy, and
  // its list's words would be read from the guest's first page.
  if (other_list == 0) return 0;
  const uint32_t list = CrtOperatorNew(ctx, kToolkitCursorListSize);
  if (list == 0) return 0;
  ConstructToolkitList(ctx, list);
  ctx.write32(list, kToolkitCursorListVtable);
  const uint32_t bytes = ctx.read32(self + kArrayPerBlock) * ctx.read32(self + kArrayElementSize);
  const uint32_t end = other_list + kListSentinel;
  for (uint32_t link = ctx.read32(other_list + kListFirst); link != end; link = ctx.read32(link + kLinkNext)) {
    const uint32_t original = ctx.read32(link + kLinkItem);
    const uint32_t block = CrtOperatorNew(ctx, kToolkitBlockSize);
    ConstructToolkitBlock(ctx, block, self, ctx.read32(original + kBlockNumber));
    guest_copy(ctx, ctx.read32(block + kBlockData), ctx.read32(original + kBlockData), bytes);
    const uint32_t node = CrtOperatorNew(ctx, kLinkSize);
    ctx.write32(node + kLinkPrev, 0);
    ctx.write32(node + kLinkNext, 0);
    ctx.write32(node + kLinkItem, block);
    InsertToolkitNodeAtBack(ctx, list, node);
  }
  ConstructToolkitCursorIterator(ctx, list + kCursorListCursor, list);
  return list;
}

void release_block_list(GuestContext& ctx, uint32_t self) {
  const uint32_t list = blocks_of(ctx, self);
  // An assignment whose allocation failed leaves no list: it would be
  // destroyed and deleted at guest address 0.
  if (list == 0) return;
  DestroyToolkitCursorList(ctx, list);
  CrtOperatorDelete(ctx, list);
}

}  // namespace

GUEST_BODY(ConstructToolkitBlock)(GuestContext& ctx, uint32_t self, uint32_t owner, uint32_t number) {
  ctx.write32(self + kBlockOwner, owner);
  ctx.write32(self + kBlockNumber, number);
  const uint64_t bytes = uint64_t{ctx.read32(owner + kArrayPerBlock)} * ctx.read32(owner + kArrayElementSize);
  // A size past 32 bits would wrap to a small block that the elements'
  // accesses then run past.
  if (bytes > 0xFFFFFFFFull) fatal("a block array's block can't hold " + std::to_string(bytes) + " bytes");
  ctx.write32(self + kBlockData, CrtOperatorNew(ctx, static_cast<uint32_t>(bytes)));
  return self;
}

GUEST_BODY(ConstructToolkitBlockArray)(GuestContext& ctx, uint32_t self, uint32_t count, uint32_t per_block,
                                       uint32_t element_size) {
  // Every element index is divided by the block size.
  if (per_block == 0) fatal("a block array needs at least one element per block");
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ConstructToolkitBlockArray.address));
  ctx.write32(self, kToolkitBlockArrayVtable);
  ctx.write32(self + kArrayPerBlock, per_block);
  ctx.write32(self + kArrayElementSize, element_size);
  ctx.write32(self + kArrayCount, 0);
  ctx.write32(self + kArrayBlockCount, 0);
  const uint32_t list = CrtOperatorNew(ctx, kToolkitCursorListSize);
  if (list != 0) {
    frame.state(0);
    ConstructToolkitCursorList(ctx, list);
    frame.state(-1);
  }
  ctx.write32(self + kArrayBlocks, list);
  ResizeToolkitBlockArray(ctx, self, count);
  return self;
}

GUEST_BODY(CopyToolkitBlockArray)(GuestContext& ctx, uint32_t self, uint32_t other) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, CopyToolkitBlockArray.address));
  ctx.write32(self, kToolkitBlockArrayVtable);
  for (uint32_t field : {kArrayCount, kArrayBlockCount, kArrayPerBlock, kArrayElementSize})
    ctx.write32(self + field, ctx.read32(other + field));
  ctx.write32(self + kArrayBlocks, copy_block_list(ctx, self, blocks_of(ctx, other)));
  return self;
}

GUEST_BODY(AssignToolkitBlockArray)(GuestContext& ctx, uint32_t self, uint32_t other) {
  if (other == self) return self;
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, AssignToolkitBlockArray.address));
  for (uint32_t field : {kArrayCount, kArrayBlockCount, kArrayPerBlock, kArrayElementSize})
    ctx.write32(self + field, ctx.read32(other + field));
  release_block_list(ctx, self);
  ctx.write32(self + kArrayBlocks, copy_block_list(ctx, self, blocks_of(ctx, other)));
  return self;
}

GUEST_BODY(DestroyToolkitBlockArray)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kToolkitBlockArrayVtable);
  release_block_list(ctx, self);
}

GUEST_BODY(DeleteToolkitBlockArray)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitBlockArray);
}

GUEST_BODY(DeleteToolkitBlockArrayVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, kToolkitBlockArraySize, DestroyToolkitBlockArray);
}

GUEST_BODY(ResizeToolkitBlockArray)(GuestContext& ctx, uint32_t self, uint32_t count) {
  const uint32_t old = ctx.read32(self + kArrayCount);
  if (count == old) return;
  const uint32_t per = ctx.read32(self + kArrayPerBlock);
  const uint32_t list = blocks_of(ctx, self);
  uint32_t blocks = ctx.read32(self + kArrayBlockCount);
  // The blocks `count` elements occupy, rounded up without letting the sum
  // wrap past 2^32 (which would make a huge count look like a few blocks).
  const uint64_t needed = (uint64_t{per} + count - 1) / per;
  auto set_blocks = [&](uint32_t b) {
    blocks = b;
    ctx.write32(self + kArrayBlockCount, b);
  };

  if (needed == blocks) {
    if (old < count)
      tell_range(ctx, self, kEnterBlockRangeSlot, front_block(ctx, list), old % per, (count - 1) % per);
    else if (count < old && blocks != 0)
      tell_range(ctx, self, kLeaveBlockRangeSlot, front_block(ctx, list), count % per, (old - 1) % per);
    ctx.write32(self + kArrayCount, count);
    return;
  }

  if (needed < blocks) {
    for (bool first = true; blocks > needed; first = false) {
      tell_range(ctx, self, kLeaveBlockRangeSlot, front_block(ctx, list), 0, first ? (old - 1) % per : per - 1);
      RemoveToolkitNode(ctx, list, ctx.read32(list + kListLast));
      set_blocks(blocks - 1);
    }
    if (needed != 0 && count % per != 0)
      tell_range(ctx, self, kLeaveBlockRangeSlot, front_block(ctx, list), count % per, per - 1);
  } else {
    if (old % per != 0) tell_range(ctx, self, kEnterBlockRangeSlot, front_block(ctx, list), old % per, per - 1);
    while (blocks < needed) {
      const uint32_t block = CrtOperatorNew(ctx, kToolkitBlockSize);
      ConstructToolkitBlock(ctx, block, self, blocks);
      const uint32_t node = CrtOperatorNew(ctx, kLinkSize);
      ctx.write32(node + kLinkPrev, 0);
      ctx.write32(node + kLinkNext, 0);
      ctx.write32(node + kLinkItem, block);
      InsertToolkitNodeBefore(ctx, list, node, ctx.read32(list + kListLast));
      set_blocks(blocks + 1);
      tell_range(ctx, self, kEnterBlockRangeSlot, block, 0, blocks < needed ? per - 1 : (count - 1) % per);
    }
  }
  MoveToolkitIteratorToFirst(ctx, list + kCursorListCursor);
  ctx.write32(self + kArrayCount, count);
}

GUEST_BODY(ToolkitBlockElement)(GuestContext& ctx, uint32_t self, uint32_t index) {
  // The array would have to grow to index + 1 elements, which wraps to 0.
  if (index == 0xFFFFFFFFu) fatal("a block array can't reach element 4294967295");
  if (index >= ctx.read32(self + kArrayCount)) ResizeToolkitBlockArray(ctx, self, index + 1);
  const uint32_t per = ctx.read32(self + kArrayPerBlock);
  const uint32_t list = blocks_of(ctx, self);
  const uint32_t cursor = list + kCursorListCursor;
  // A cursor standing off the list has no block to start from: the
  // sentinel's item word is the list's own iterator chain, not a block.
  if (ctx.read32(cursor + kIteratorCurrent) == list + kListSentinel) RewindToolkitIterator(ctx, cursor);
  auto current_block = [&] { return ctx.read32(ctx.read32(cursor + kIteratorCurrent) + kLinkItem); };
  const uint32_t wanted = index / per;
  const uint32_t at = ctx.read32(current_block() + kBlockNumber);
  if (wanted > at) {
    for (uint32_t i = at; i < wanted; ++i) RetreatToolkitIterator(ctx, cursor);
  } else {
    for (uint32_t i = wanted; i < at; ++i) AdvanceToolkitCursor(ctx, cursor);
  }
  return ctx.read32(current_block() + kBlockData) + index % per * ctx.read32(self + kArrayElementSize);
}

GUEST_BODY(ToolkitBlockLength)(GuestContext& ctx, uint32_t self, uint32_t block) {
  const uint32_t blocks = ctx.read32(self + kArrayBlockCount);
  if (block >= blocks) return 0;
  const uint32_t per = ctx.read32(self + kArrayPerBlock);
  if (block == blocks - 1) return ctx.read32(self + kArrayCount) - (blocks - 1) * per;
  return per;
}

}  // namespace game::harvolink
