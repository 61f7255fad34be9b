/*
 * Keeps reference counts for handles and runs object lists whose cells each hold one such handle.
 * Reading a list builds objects from a stream and gives each cell its own counted reference, and
 * the searches return another counted reference that their caller must release. The bodies mirror
 * their working values into an exception frame addressed from EBP, because the unwind entries find
 * what to clean up only through those slots. Two further helpers give derived lists a common
 * destructor and cell copy.
 */
#include "exe/objects/lists.h"

#include "exe/objects/callbacks.h"
#include "exe/objects/collections.h"
#include "exe/objects/list_parts.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/registry.h"
#include "exe/objects/streams.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

using toolkit::kDestroyIteratorSlot;

// Guest code addresses: each handler goes to an EhFrame, and each unwind address is also called by
// a body on its normal path to do the same cleanup.
constexpr uint32_t kReadListHandler = 0x483cb0;
constexpr uint32_t kReadListHandleUnwind = 0x483ca7;
constexpr uint32_t kFindByNameHandler = 0x483955;
constexpr uint32_t kFindByNameIteratorUnwind = 0x48394c;
constexpr uint32_t kFindByKindHandler = 0x483af9;
constexpr uint32_t kFindByKindIteratorUnwind = 0x483af0;

// ReadObjectList's locals.
constexpr uint32_t kCount = 0x10;
constexpr uint32_t kIndex = 0x14;
constexpr uint32_t kCast = 0x18;
// The handle word itself lives in this slot, so its cleanup passes the slot's address, whereas
// kCellBeingBuilt holds a pointer that must be read first.
constexpr uint32_t kHandle = 0x1c;
constexpr uint32_t kBlock = 0x20;
constexpr uint32_t kCellToAppend = 0x24;
constexpr uint32_t kCellBeingBuilt = 0x30;
constexpr uint32_t kReadList = 0x38;
// The searches' locals.
constexpr uint32_t kIterator = 0x18;
// Cleared at entry and set once the result word is written; until then unwinding must not release
// the caller's storage, which may hold anything.
constexpr uint32_t kResultBuilt = 0x2c;  // bit 0
constexpr uint32_t kIteratorAddress = 0x3c;
constexpr uint32_t kSearchedList = 0x40;

void release_local_handle(GuestContext& ctx) {
  unwind_tail_call(ctx, ctx.ebp - kHandle, RefHandleRelease.address);
}
void release_built_cell(GuestContext& ctx) {
  unwind_tail_call(ctx, ctx.read32(ctx.ebp - kCellBeingBuilt) + toolkit::kCellElement, RefHandleRelease.address);
}
// EBP+8 is the first stack argument, the caller's result address.
void release_search_result(GuestContext& ctx) {
  if (!(ctx.read8(ctx.ebp - kResultBuilt) & 1)) return unwind_return(ctx);
  unwind_tail_call(ctx, ctx.read32(ctx.ebp + 8), RefHandleRelease.address);
}
void destroy_search_iterator(GuestContext& ctx) { unwind_tail_call(ctx, ctx.ebp - kIterator, kCallToolkitImport); }

// Binds the guest addresses to their native bodies; the locals these entries use must match the
// slots the routines below fill.
const RoutineRegistrar kEntries[] = {
    {kReadListHandler, &frame_handler_entry<0x4b87c8>, "ReadObjectList frame handler"},
    {kReadListHandleUnwind, &release_local_handle, "ReadObjectList unwind"},
    {0x483c84, &unwind_delete_kept<kBlock>, "ReadObjectList unwind"},
    {0x483c50, &release_built_cell, "ReadObjectList unwind"},
    {kFindByNameHandler, &frame_handler_entry<0x4b8758>, "FindObjectByName frame handler"},
    {0x48381d, &unwind_slot_on_local<kIterator, kDestroyIteratorSlot>, "FindObjectByName unwind"},
    {0x483939, &release_search_result, "FindObjectByName unwind"},
    {kFindByNameIteratorUnwind, &destroy_search_iterator, "FindObjectByName unwind"},
    {kFindByKindHandler, &frame_handler_entry<0x4b8790>, "FindObjectByKindAndName frame handler"},
    {0x4839c0, &unwind_slot_on_local<kIterator, kDestroyIteratorSlot>, "FindObjectByKindAndName unwind"},
    {0x483add, &release_search_result, "FindObjectByKindAndName unwind"},
    {kFindByKindIteratorUnwind, &destroy_search_iterator, "FindObjectByKindAndName unwind"},
};

// The first element of the kind with the name, as a counted handle at
// `result` (0 when none).
uint32_t find_object(GuestContext& ctx, uint32_t list, uint32_t result, uint32_t name, uint32_t kind,
                     uint32_t handler, uint32_t iterator_unwind) {
  EhFrame frame(ctx, EhFrame::Inline{}, handler);
  // The 12 bytes nearest EBP belong to the frame itself, so a deepest slot of 0x40 (64) needs 52
  // more.
  frame.reserve(kSearchedList - 12);
  ctx.write32(frame.local(kSearchedList), list);
  ctx.write32(frame.local(kResultBuilt), 0);
  const uint32_t iterator = frame.local(kIterator);
  toolkit::construct_iterator(ctx, iterator, list);
  frame.state(1);
  frame.state(0);
  ctx.write32(frame.local(kIteratorAddress), iterator);
  frame.state(2);
  bool found = false;
  while (!toolkit::iterator_at_end(ctx, iterator)) {
    const uint32_t cell = ctx.read32(iterator + toolkit::kIteratorCell);
    // The kind is asked first, so names are compared only for elements of the wanted kind; with
    // duplicates, the first in list order wins.
    if (call_virtual<uint32_t(uint32_t)>(ctx, ctx.read32(cell + toolkit::kCellElement), kElementKind) == kind) {
      const uint32_t element = ctx.read32(cell + toolkit::kCellElement);
      const uint32_t element_name = call_virtual<uint32_t(uint32_t)>(ctx, element, kElementName);
      if (toolkit::compare_string(ctx, element_name, name) == 0) {
        RefHandleAssign(ctx, result, cell + toolkit::kCellElement);
        found = true;
        break;
      }
    }
    toolkit::iterator_next(ctx, iterator);
  }
  if (!found) ctx.write32(result, 0);
  // Set before the iterator is destroyed, so an unwind from that point on releases the finished
  // result.
  ctx.write8(frame.local(kResultBuilt), ctx.read8(frame.local(kResultBuilt)) | 1);
  // State 2 becomes 0, taking the iterator out of the frame's care before the call below destroys
  // it.
  ctx.write8(frame.local(4), 0);  // the state's low byte
  call_unwind(ctx, iterator_unwind);
  return result;
}

}  // namespace

void destroy_derived_list(GuestContext& ctx, uint32_t list, uint32_t table, uint32_t handler, uint32_t unwind) {
  EhFrame frame(ctx, EhFrame::Inline{}, handler);
  frame.reserve(4);
  ctx.write32(frame.local(kDerivedListKept), list);
  // Restores this class's table first, so a virtual call during clearing finds this class's
  // entries.
  ctx.write32(list, table);
  frame.state(0);
  toolkit::clear_list(ctx, list);
  // Leaves the guarded state before the base destructor runs, so an unwind out of it does not
  // start it a second time.
  frame.state(-1);
  call_unwind(ctx, unwind);
}

uint32_t copy_derived_list_cell(GuestContext& ctx, uint32_t list, uint32_t cell, uint32_t handler) {
  EhFrame frame(ctx, EhFrame::Inline{}, handler);
  frame.reserve(16);
  ctx.write32(frame.local(0x1c), list);
  const uint32_t block = OperatorNew(ctx, toolkit::kCellSize);
  ctx.write32(frame.local(kCopiedCellBlock), block);
  frame.state(0);
  uint32_t kept = 0;
  if (block != 0) {
    toolkit::construct_cell(ctx, block);
    // Copies the element word as it is, with no reference counted here, unlike the cells
    // ReadObjectList builds.
    ctx.write32(block + toolkit::kCellElement, ctx.read32(cell + toolkit::kCellElement));
    kept = block;
  }
  ctx.write32(frame.local(0x18), kept);
  frame.state(-1);
  ctx.write32(frame.local(0x10), kept);
  return kept;
}

// Overwrites the destination without releasing what it held, so it must be fresh or already
// released storage. A null source gives a null handle and counts nothing.
GUEST_BODY(RefHandleAssign)(GuestContext& ctx, uint32_t self, uint32_t source) {
  const uint32_t object = ctx.read32(source);
  ctx.write32(self, object);
  if (object != 0) ctx.write32(object + kRefCount, ctx.read32(object + kRefCount) + 1);
  return self;
}

GUEST_BODY(RefHandleRelease)(GuestContext& ctx, uint32_t self) {
  uint32_t object = ctx.read32(self);
  if (object == 0) return;
  ctx.write32(object + kRefCount, ctx.read32(object + kRefCount) - 1);
  object = ctx.read32(self);
  // Signed test after the decrement: a count of 2 drops to 1 and the object lives, 1 drops to 0
  // and it is deleted, and so is one that goes from 0 to -1.
  if (ctx.read_i32(object + kRefCount) > 0) return;
  if (object != 0) {
    const uint32_t streamable = streamable_part(ctx, object);
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, streamable, kStreamableDelete, 1u);
  }
}

GUEST_BODY(ReadObjectList)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  EhFrame frame(ctx, EhFrame::Inline{}, kReadListHandler);
  frame.reserve(kReadList - 12);
  ctx.write32(frame.local(kReadList), self);
  const uint32_t count = ReadU32(ctx, stream);
  ctx.write32(frame.local(kCount), count);
  for (uint32_t i = 0; i < count; ++i) {
    ctx.write32(frame.local(kIndex), i);
    const uint32_t object = ReadObject(ctx, stream);
    // The cast may yield a different address from the object's, so the count and the cell use the
    // cast one.
    const uint32_t element = DynamicCast(ctx, object, 0, kStreamableType, kListElementType, 0);
    ctx.write32(frame.local(kCast), element);
    // Elements appended earlier stay in the list: if the third of five fails the cast, two remain
    // and the last two are not read.
    if (element == 0) return;
    const uint32_t handle = frame.local(kHandle);
    ctx.write32(handle, element);
    // This reference belongs to the local handle and keeps the element alive while its cell is
    // built. A count of 0 goes to 1 here, to 2 with the cell's handle, and back to 1 when the
    // local one is released, leaving the list's reference.
    ctx.write32(element + kRefCount, ctx.read32(element + kRefCount) + 1);
    frame.state(0);
    const uint32_t block = OperatorNew(ctx, toolkit::kCellSize);
    ctx.write32(frame.local(kBlock), block);
    frame.state(1);
    if (block != 0) {
      ctx.write32(frame.local(kCellBeingBuilt), block);
      toolkit::construct_cell(ctx, block);
      RefHandleAssign(ctx, block + toolkit::kCellElement, handle);
      frame.state(2);
      frame.state(1);
    }
    ctx.write32(frame.local(kCellToAppend), block);
    // Returns to the state held before the block was allocated, as the cell is about to pass to
    // the list.
    frame.state(0);
    toolkit::append_cell(ctx, self, block);
    frame.state(-1);
    call_unwind(ctx, kReadListHandleUnwind);
  }
}

GUEST_BODY(FindObjectByName)(GuestContext& ctx, uint32_t self, uint32_t result, uint32_t name) {
  return find_object(ctx, self, result, name, 0, kFindByNameHandler, kFindByNameIteratorUnwind);
}

// Takes no kind argument despite the name: the kind is fixed at 2, and the separate handler and
// unwind addresses keep its frame distinct from FindObjectByName's.
GUEST_BODY(FindObjectByKindAndName)(GuestContext& ctx, uint32_t self, uint32_t result, uint32_t name) {
  return find_object(ctx, self, result, name, 2, kFindByKindHandler, kFindByKindIteratorUnwind);
}

GUEST_BODY(ObjectListIsEmpty)(GuestContext& ctx, uint32_t self) { return toolkit::list_is_empty(ctx, self); }

GUEST_BODY(ObjectListAppendAll)(GuestContext& ctx, uint32_t self, uint32_t source) {
  return toolkit::take_all_cells(ctx, self, source);
}

GUEST_BODY(ObjectListClear)(GuestContext& ctx, uint32_t self) { toolkit::clear_list(ctx, self); }

}  // namespace game::exe
