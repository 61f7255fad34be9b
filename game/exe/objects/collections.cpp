/*
 * Builds, reads, writes and destroys a tree of named nodes that one collection owns, all in guest
 * memory reached through GuestContext. A read fills the collection's list with loose nodes, then
 * ResolveCollectionLinks turns the parent names into parent pointers and child lists. Ownership
 * sits in the collection's own list alone; the child lists and parent pointers just refer to nodes
 * held there. Each body keeps a guest exception frame whose state number tells which parts are
 * alive, so a state change has to stay next to the construction or destruction it stands for. The
 * routine table at the top supplies the handlers and cleanup entries which those frames and bodies
 * reach by address.
 */
#include "exe/objects/collections.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/list_parts.h"
#include "exe/objects/lists.h"
#include "exe/objects/maths.h"
#include "exe/objects/registry.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/streams.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

using toolkit::kDestroyErrorSlot;
using toolkit::kDestroyIteratorSlot;
using toolkit::kDestroyListSlot;
using toolkit::kDestroyStringSlot;

// ConstructStreamObjectB (the node at EBP-20).
constexpr uint32_t kConstructBHandler = 0x484158;
// Byte distance below EBP, so 0x14 is the slot at EBP-20. The body and the unwind entries share
// these constants, because an entry finds its object through the slot alone; a changed distance
// has to change for both.
constexpr uint32_t kConstructBNode = 0x14;
constexpr uint32_t kConstructBChildren = 0x10;
// ReadStreamObjectB.
constexpr uint32_t kReadBHandler = 0x484473;
// Unwind addresses get a name where a body also runs them on its normal path through call_unwind;
// those with a bare number in kEntries are not called by the bodies.
constexpr uint32_t kReadBNameUnwind = 0x484469, kReadBParentUnwind = 0x48445f;
constexpr uint32_t kReadBName = 0x20, kReadBParent = 0x28, kReadBNode = 0x30;
// ConstructStreamObjectA (the object at EBP-20).
constexpr uint32_t kConstructAHandler = 0x4845f1;
constexpr uint32_t kConstructAObject = 0x14, kConstructAList = 0x10;
// DestroyStreamObjectA (the object at EBP-24).
constexpr uint32_t kDestroyAHandler = 0x4846ca;
constexpr uint32_t kDestroyAObject = 0x18;
constexpr uint32_t kDestroyABaseUnwind = 0x4846c1, kDestroyAListUnwind = 0x4846b5;
// ReadObjectCollection.
constexpr uint32_t kReadAHandler = 0x4849a5;
constexpr uint32_t kReadAClassUnwind = 0x48499b;
constexpr uint32_t kReadAVersion0Cell = 0x38, kReadAClassName = 0x28, kReadAVersion1Cell = 0x44;
constexpr uint32_t kReadAFailure = 0x34, kReadACollection = 0x50;
// WriteObjectCollection.
constexpr uint32_t kWriteAHandler = 0x484aed;
constexpr uint32_t kWriteAIteratorUnwind = 0x484ae4;
constexpr uint32_t kWriteAIterator = 0x1c, kWriteAFirstWritten = 0x10, kWriteAResult = 0x20, kWriteACollection = 0x38;
// ResolveCollectionLinks.
constexpr uint32_t kLinkHandler = 0x4851ca;
// Two lists take part in linking: the pass list is the one being walked, the waiting list collects
// what the next pass has to try again. The progress flag lives in the guest frame too.
constexpr uint32_t kPassList = 0x1c, kWaitingList = 0x30, kProgress = 0x20;
constexpr uint32_t kPassIterator = 0x3c, kParentName = 0x44, kSearchIterator = 0x50;
constexpr uint32_t kReportText = 0x70, kReport = 0x68, kCandidateName = 0x88;
constexpr uint32_t kRootCell = 0xa4, kChildCell = 0xb4, kLinkedCell = 0xc8, kWaitingCell = 0xd8;
constexpr uint32_t kLinkErrorUnwind = 0x485191, kLinkReportTextUnwind = 0x48519b;
constexpr uint32_t kLinkParentNameUnwind = 0x4851a5, kLinkPassIteratorUnwind = 0x4851af;
constexpr uint32_t kLinkSearchIteratorUnwind = 0x485188;
constexpr uint32_t kLinkWaitingListUnwind = 0x4851b8, kLinkPassListUnwind = 0x4851c1;
// DeleteStreamObjectB (the node at EBP-16).
constexpr uint32_t kDeleteBHandler = 0x48549b;
constexpr uint32_t kDeleteBNode = 0x10;
constexpr uint32_t kDeleteBBase = 0x485474, kDeleteBName = 0x485467, kDeleteBParentName = 0x48545a;
constexpr uint32_t kDeleteBReference = 0x48544e, kDeleteBChildren = 0x485442;
// Node lists.
constexpr uint32_t kDestroyNodeListHandler = 0x4856ea, kDestroyNodeListUnwind = 0x4856e0;
constexpr uint32_t kCopyNodeCellHandler = 0x48579d;
constexpr uint32_t kDeleteNodeListHandler = 0x4858d8, kDeleteNodeListUnwind = 0x4858b0;

// Fixes the callee, so that a table entry has to give just the distance of its iterator.
template <uint32_t Distance>
void destroy_list_iterator_at(GuestContext& ctx) {
  unwind_call_on_local<Distance, DestroyListIterator.address>(ctx);
}

// Ties guest addresses to the routines that answer for them. Lists and iterators often have two
// entries: the one through a toolkit slot suits an object whose base part alone is built, the one
// through DestroyNodeList or DestroyListIterator suits the finished object.
const RoutineRegistrar kEntries[] = {
    {kConstructBHandler, &frame_handler_entry<0x4b8800>, "ConstructStreamObjectB frame handler"},
    {0x48414f, &unwind_call_on_member<kConstructBNode, 0, DestroyStreamableBase.address>, "node unwind"},
    {0x484142, &unwind_slot_on_member<kConstructBNode, kNodeName, kDestroyStringSlot>, "node unwind"},
    {0x484135, &unwind_slot_on_member<kConstructBNode, kNodeParentName, kDestroyStringSlot>, "node unwind"},
    {0x484129, &unwind_call_on_member<kConstructBNode, kNodeReference, RefHandleRelease.address>, "node unwind"},
    {0x4840da, &unwind_slot_on_member<kConstructBNode, kNodeChildren, kDestroyListSlot>, "node unwind"},
    {0x48411d, &unwind_call_on_member<kConstructBNode, kNodeChildren, DestroyNodeList.address>, "node unwind"},

    {kReadBHandler, &frame_handler_entry<0x4b8880>, "ReadStreamObjectB frame handler"},
    {kReadBNameUnwind, &unwind_slot_on_local<kReadBName, kDestroyStringSlot>, "ReadStreamObjectB unwind"},
    {kReadBParentUnwind, &unwind_slot_on_local<kReadBParent, kDestroyStringSlot>, "ReadStreamObjectB unwind"},

    {kConstructAHandler, &frame_handler_entry<0x4b88b0>, "ConstructStreamObjectA frame handler"},
    {0x4845e8, &unwind_call_on_member<kConstructAObject, 0, DestroyStreamableBase.address>, "collection unwind"},
    {0x4845a4, &unwind_slot_on_member<kConstructAObject, kCollectionNodes, kDestroyListSlot>, "collection unwind"},
    {0x4845dc, &unwind_call_on_member<kConstructAObject, kCollectionNodes, DestroyNodeList.address>,
     "collection unwind"},

    {kDestroyAHandler, &frame_handler_entry<0x4b88e8>, "DestroyStreamObjectA frame handler"},
    {kDestroyABaseUnwind, &unwind_call_on_member<kDestroyAObject, 0, DestroyStreamableBase.address>,
     "DestroyStreamObjectA unwind"},
    {kDestroyAListUnwind, &unwind_call_on_member<kDestroyAObject, kCollectionNodes, DestroyNodeList.address>,
     "DestroyStreamObjectA unwind"},

    {kReadAHandler, &frame_handler_entry<0x4b8918>, "ReadObjectCollection frame handler"},
    {0x484828, &unwind_delete_kept<kReadAVersion0Cell>, "ReadObjectCollection unwind"},
    {kReadAClassUnwind, &unwind_slot_on_local<kReadAClassName, kDestroyStringSlot>, "ReadObjectCollection unwind"},
    {0x48493c, &unwind_delete_kept<kReadAVersion1Cell>, "ReadObjectCollection unwind"},

    {kWriteAHandler, &frame_handler_entry<0x4b8950>, "WriteObjectCollection frame handler"},
    {0x484a3d, &unwind_slot_on_local<kWriteAIterator, kDestroyIteratorSlot>, "WriteObjectCollection unwind"},
    {kWriteAIteratorUnwind, &destroy_list_iterator_at<kWriteAIterator>, "WriteObjectCollection unwind"},

    {kLinkHandler, &frame_handler_entry<0x4b8980>, "ResolveCollectionLinks frame handler"},
    {0x484b60, &unwind_slot_on_local<kPassList, kDestroyListSlot>, "ResolveCollectionLinks unwind"},
    {kLinkPassListUnwind, &unwind_call_on_local<kPassList, DestroyNodeList.address>, "ResolveCollectionLinks unwind"},
    {0x484b9c, &unwind_slot_on_local<kWaitingList, kDestroyListSlot>, "ResolveCollectionLinks unwind"},
    {kLinkWaitingListUnwind, &unwind_call_on_local<kWaitingList, DestroyNodeList.address>,
     "ResolveCollectionLinks unwind"},
    {0x484c1b, &unwind_slot_on_local<kPassIterator, kDestroyIteratorSlot>, "ResolveCollectionLinks unwind"},
    {kLinkPassIteratorUnwind, &destroy_list_iterator_at<kPassIterator>, "ResolveCollectionLinks unwind"},
    {kLinkParentNameUnwind, &unwind_slot_on_local<kParentName, kDestroyStringSlot>, "ResolveCollectionLinks unwind"},
    {kLinkReportTextUnwind, &unwind_slot_on_local<kReportText, kDestroyStringSlot>, "ResolveCollectionLinks unwind"},
    {kLinkErrorUnwind, &unwind_slot_on_local<kReport, kDestroyErrorSlot>, "ResolveCollectionLinks unwind"},
    {0x484dc1, &unwind_delete_kept<kRootCell>, "ResolveCollectionLinks unwind"},
    {0x484e14, &unwind_slot_on_local<kSearchIterator, kDestroyIteratorSlot>, "ResolveCollectionLinks unwind"},
    {kLinkSearchIteratorUnwind, &destroy_list_iterator_at<kSearchIterator>, "ResolveCollectionLinks unwind"},
    {0x484f28, &unwind_delete_kept<kChildCell>, "ResolveCollectionLinks unwind"},
    {0x484ff9, &unwind_delete_kept<kLinkedCell>, "ResolveCollectionLinks unwind"},
    {0x4850d1, &unwind_delete_kept<kWaitingCell>, "ResolveCollectionLinks unwind"},

    {kDeleteBHandler, &frame_handler_entry<0x4b8a70>, "DeleteStreamObjectB frame handler"},
    {kDeleteBBase, &unwind_call_on_member<kDeleteBNode, 0, DestroyStreamableBase.address>, "DeleteStreamObjectB unwind"},
    {kDeleteBName, &unwind_slot_on_member<kDeleteBNode, kNodeName, kDestroyStringSlot>, "DeleteStreamObjectB unwind"},
    {kDeleteBParentName, &unwind_slot_on_member<kDeleteBNode, kNodeParentName, kDestroyStringSlot>,
     "DeleteStreamObjectB unwind"},
    {kDeleteBReference, &unwind_call_on_member<kDeleteBNode, kNodeReference, RefHandleRelease.address>,
     "DeleteStreamObjectB unwind"},
    {kDeleteBChildren, &unwind_call_on_member<kDeleteBNode, kNodeChildren, DestroyNodeList.address>,
     "DeleteStreamObjectB unwind"},

    {kDestroyNodeListHandler, &frame_handler_entry<0x4b8b30>, "DestroyNodeList frame handler"},
    {kDestroyNodeListUnwind, &unwind_slot_on_kept<kDerivedListKept, kDestroyListSlot>, "DestroyNodeList unwind"},
    {kCopyNodeCellHandler, &frame_handler_entry<0x4b8b58>, "CopyNodeListCell frame handler"},
    {0x485790, &unwind_delete_kept<kCopiedCellBlock>, "CopyNodeListCell unwind"},
    {kDeleteNodeListHandler, &frame_handler_entry<0x4b8ba8>, "DeleteNodeList frame handler"},
    {kDeleteNodeListUnwind, &unwind_slot_on_kept<kDerivedListKept, kDestroyListSlot>, "DeleteNodeList unwind"},

    // Unwind entries of code without an entry of its own.
    {0x484200, &unwind_slot_on_local<0x18, kDestroyIteratorSlot>, "iterator unwind"},
    {0x48427e, &destroy_list_iterator_at<0x18>, "iterator unwind"},
};

// Goes through the node's own table, with flag 1 so that the memory is freed along with the
// contents. An address of 0 is skipped, which lets callers pass a list element without testing it.
void delete_node(GuestContext& ctx, uint32_t node) {
  if (node != 0) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, node, kStreamableDelete, 1u);
}

// A new cell holding `element` (0 when no block was given), its block kept
// at EBP - `kept` while it is built under `state`.
uint32_t new_cell(GuestContext& ctx, EhFrame& frame, uint32_t kept, int32_t state, int32_t after,
                  uint32_t element) {
  // The address has to be in the frame before the state is raised, since the unwind entry for
  // `state` deletes whatever block that slot names.
  const uint32_t block = OperatorNew(ctx, toolkit::kCellSize);
  ctx.write32(frame.local(kept), block);
  frame.state(state);
  if (block != 0) {
    toolkit::construct_cell(ctx, block);
    ctx.write32(block + toolkit::kCellElement, element);
  }
  // From here the frame no longer answers for the block. `after` must be the state the caller was
  // in, so that its own live locals stay covered: 1 in the version 1 read, where the class name is
  // alive, but -1 in version 0, where nothing is.
  frame.state(after);
  return block;
}

// The final 0 asks for a pointer cast, which answers 0 for an object of another class instead of
// throwing. A null object gives 0 as well, so callers need a single test for both cases.
uint32_t as_node(GuestContext& ctx, uint32_t object) {
  return DynamicCast(ctx, object, 0, kStreamableType, kStreamObjectBType, 0);
}

}  // namespace

// ---- nodes ----

GUEST_BODY(ConstructStreamObjectB)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, kConstructBHandler);
  frame.reserve(8);
  ctx.write32(frame.local(kConstructBNode), self);
  // The base table comes first and the node's own table only after the members, the usual order of
  // C++ construction: a virtual call or cleanup in between sees a plain base object.
  ctx.write32(self, kStreamableTable);
  frame.state(0);
  toolkit::construct_empty_string(ctx, self + kNodeName);
  frame.state(1);
  toolkit::construct_empty_string(ctx, self + kNodeParentName);
  frame.state(2);
  MatrixInit(ctx, self + kNodeMatrix, 0);
  // Must be 0 before state 3 begins, because from then on a cleanup releases this reference and
  // would otherwise act on leftover memory.
  ctx.write32(self + kNodeReference, 0);
  frame.state(3);
  toolkit::construct_list(ctx, self + kNodeChildren);
  // State 4 covers the short span in which the list is built but still has the toolkit's table.
  // Once kNodeListTable is in place, state 5 covers it as a NodeList.
  frame.state(4);
  ctx.write32(self + kNodeChildren, kNodeListTable);
  frame.state(3);
  ctx.write32(frame.local(kConstructBChildren), self + kNodeChildren);
  frame.state(5);
  ctx.write32(self, kStreamObjectBTable);
  // A node that is never read from a stream keeps this identity matrix and no parent.
  MatrixSetIdentity(ctx, self + kNodeMatrix);
  ctx.write32(self + kNodeParent, 0);
  frame.state(-1);
  return self;
}

// Fills an already constructed node and leaves its links alone: the parent is known only by name
// until ResolveCollectionLinks runs. On a result of 0 the name, parent name and matrix are still
// as they were, since both refusals come before the first assignment.
GUEST_BODY(ReadStreamObjectB)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  EhFrame frame(ctx, EhFrame::Inline{}, kReadBHandler);
  frame.reserve(40);
  ctx.write32(frame.local(kReadBNode), self);
  // The version is read as ReadU16 reads it, but a stream that refuses it has
  // run dry: nothing of a node is left, and a count of nodes read from a
  // truncated file must not go on making empty ones.
  const uint32_t version = frame.local(0x10);
  if (stream_read(ctx, stream, version, 2) == 0) return 0;
  if (ctx.read16(version) != 0) return 0;
  const uint32_t name = frame.local(kReadBName), parent = frame.local(kReadBParent);
  ReadString(ctx, name, stream);
  frame.state(0);
  toolkit::assign_string(ctx, self + kNodeName, name);
  // The state drops before the destructor runs, so an exception from that point on cannot destroy
  // the same string twice. The same order is used for the other locals in these routines.
  frame.state(-1);
  call_unwind(ctx, kReadBNameUnwind);
  ReadString(ctx, parent, stream);
  frame.state(1);
  toolkit::assign_string(ctx, self + kNodeParentName, parent);
  frame.state(-1);
  call_unwind(ctx, kReadBParentUnwind);
  // Row by row, in step with WriteStreamObjectB: the element at row 1, column 2 is the seventh
  // float in the stream (1 * 4 + 2 = 6, counted from 0).
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t column = 0; column < 4; ++column) {
      const uint32_t element = MatrixElementRef(ctx, self + kNodeMatrix, row, column);
      ctx.write_f32(element, static_cast<float>(ReadFloat(ctx, stream)));
    }
  return 1;
}

// Mirrors ReadStreamObjectB field by field, so a change to either layout needs the same change in
// the other. The matrix goes out as raw 32-bit patterns, 64 bytes in all, without passing through
// a float conversion. Parent pointer, children and reference are not stored; the parent name is
// enough to rebuild the links.
GUEST_BODY(WriteStreamObjectB)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  WriteU16(ctx, stream, 0);
  WriteString(ctx, stream, self + kNodeName);
  WriteString(ctx, stream, self + kNodeParentName);
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t column = 0; column < 4; ++column)
      WriteU32(ctx, stream, ctx.read32(MatrixElementRef(ctx, self + kNodeMatrix, row, column)));
  return 1;
}

// Tears the members down in the reverse of their construction order, using the same entries that
// an exception would use. Child nodes survive this, because destroying the child list drops its
// cells and not the nodes they name.
GUEST_BODY(DeleteStreamObjectB)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  {
    EhFrame frame(ctx, EhFrame::Inline{}, kDeleteBHandler);
    frame.reserve(4);
    ctx.write32(frame.local(kDeleteBNode), self);
    // Climbs to the state of a fully built node, then steps down one state ahead of each
    // destructor, so that the part being destroyed is no longer covered by the frame.
    for (int32_t s = 0; s <= 4; ++s) frame.state(s);
    frame.state(3);
    call_unwind(ctx, kDeleteBChildren);
    frame.state(2);
    call_unwind(ctx, kDeleteBReference);
    frame.state(1);
    call_unwind(ctx, kDeleteBParentName);
    frame.state(0);
    call_unwind(ctx, kDeleteBName);
    frame.state(-1);
    call_unwind(ctx, kDeleteBBase);
  }
  // Bit 0 decides whether the memory goes too. With flags 0 the node is only destroyed in place,
  // and the returned address is then storage without an object.
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

// ---- collections ----

GUEST_BODY(ConstructStreamObjectA)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, kConstructAHandler);
  frame.reserve(8);
  ctx.write32(frame.local(kConstructAObject), self);
  ctx.write32(self, kStreamableTable);
  frame.state(0);
  toolkit::construct_list(ctx, self + kCollectionNodes);
  frame.state(1);
  ctx.write32(self + kCollectionNodes, kNodeListTable);
  frame.state(0);
  ctx.write32(frame.local(kConstructAList), self + kCollectionNodes);
  frame.state(2);
  ctx.write32(self, kStreamObjectATable);
  ctx.write32(self + kCollectionRoot, 0);
  frame.state(-1);
  return self;
}

GUEST_BODY(DestroyStreamObjectA)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, kDestroyAHandler);
  frame.reserve(12);
  ctx.write32(frame.local(kDestroyAObject), self);
  // Puts this class's table back, so that virtual calls made during destruction resolve to this
  // class even if the object was built as something derived from it.
  ctx.write32(self, kStreamObjectATable);
  frame.state(0);
  frame.state(1);
  const uint32_t nodes = self + kCollectionNodes;
  // Each node is deleted while its cell is still first, then the cell is dropped, until the list
  // is empty. This has to happen before the list itself is destroyed, because destroying a
  // NodeList would leave the nodes behind. Deletion starts with the root once linked, which is
  // harmless to the rest as deleting a node does not follow its links.
  while (toolkit::list_is_empty(ctx, nodes) == 0) {
    const uint32_t node = toolkit::first_element(ctx, nodes);
    ctx.write32(frame.local(0x14), node);
    ctx.write32(frame.local(0x10), node);
    delete_node(ctx, node);
    toolkit::remove_first_cell(ctx, nodes);
  }
  frame.state(0);
  // By now the list is empty, so this just ends the list object; the base part follows last.
  call_unwind(ctx, kDestroyAListUnwind);
  frame.state(-1);
  call_unwind(ctx, kDestroyABaseUnwind);
}

GUEST_BODY(DeleteStreamObjectA)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroyStreamObjectA(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

// Nodes read before a failure stay in the collection, unlinked and with the root unset, and go
// when the collection is destroyed. A caller that gets 0 therefore still has to destroy the
// collection, but must not treat it as a tree.
GUEST_BODY(ReadObjectCollection)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  EhFrame frame(ctx, EhFrame::Inline{}, kReadAHandler);
  frame.reserve(72);
  ctx.write32(frame.local(kReadACollection), self);
  const uint32_t nodes = self + kCollectionNodes;
  const uint16_t version = static_cast<uint16_t>(ReadU16(ctx, stream));
  if (version == 0) {
    const uint32_t count = ReadU32(ctx, stream);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t node = as_node(ctx, ReadObject(ctx, stream));
      if (node == 0) return 0;
      toolkit::append_cell(ctx, nodes, new_cell(ctx, frame, kReadAVersion0Cell, 0, -1, node));
    }
  } else if (version == 1) {
    const uint32_t count = ReadU32(ctx, stream);
    // An empty collection has no class name after its count, since WriteObjectCollection emits the
    // name with the first node. Reading one here regardless would swallow bytes that belong to
    // whatever follows in the stream.
    if (count != 0) {
      const uint32_t class_name = frame.local(kReadAClassName);
      ReadString(ctx, class_name, stream);
      frame.state(1);
      for (uint32_t i = 0; i < count; ++i) {
        // The one name read above serves for all `count` nodes; the stream carries just their
        // contents from here on.
        const uint32_t node = as_node(ctx, CreateObjectByName(ctx, stream, class_name));
        if (node == 0) {
          ctx.write32(frame.local(kReadAFailure), 0);
          // The class name is still alive on this early way out, so it has to be destroyed here as
          // well as after the loop.
          frame.state(-1);
          call_unwind(ctx, kReadAClassUnwind);
          return 0;
        }
        // State 2 guards the new cell's block and 1 restores the cover of the class name, which
        // later turns of the loop still need.
        toolkit::append_cell(ctx, nodes, new_cell(ctx, frame, kReadAVersion1Cell, 2, 1, node));
      }
      frame.state(-1);
      call_unwind(ctx, kReadAClassUnwind);
    }
  } else {
    return 0;
  }
  // Linking waits until the whole list is in, because a child may stand in the stream ahead of its
  // parent.
  ResolveCollectionLinks(ctx, self);
  return 1;
}

// Nodes go out in list order. After linking, that order has parents ahead of their children, so a
// later read can link them in a single pass. The nodes must share one class, as the stream names
// only the first one's.
GUEST_BODY(WriteObjectCollection)(GuestContext& ctx, uint32_t self, uint32_t stream) {
  EhFrame frame(ctx, EhFrame::Inline{}, kWriteAHandler);
  frame.reserve(44);
  ctx.write32(frame.local(kWriteACollection), self);
  const uint32_t nodes = self + kCollectionNodes;
  WriteU16(ctx, stream, 1);
  WriteU32(ctx, stream, toolkit::list_count(ctx, nodes));
  ctx.write32(frame.local(kWriteAFirstWritten), 0);
  const uint32_t iterator = frame.local(kWriteAIterator);
  toolkit::construct_iterator(ctx, iterator, nodes);
  frame.state(0);
  frame.state(-1);
  frame.state(1);
  while (toolkit::iterator_at_end(ctx, iterator) == 0) {
    const uint32_t node = toolkit::iterator_element(ctx, iterator);
    // With three nodes the stream holds version 1, count 3, the first node through
    // kStreamableWriteObject, which brings the class name, and the other two through
    // kStreamableWrite, contents only. With no nodes it ends after count 0.
    if (ctx.read32(frame.local(kWriteAFirstWritten)) == 0) {
      call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, node, kStreamableWriteObject, stream);
      ctx.write32(frame.local(kWriteAFirstWritten), 1);
    } else {
      call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, node, kStreamableWrite, stream);
    }
    toolkit::iterator_next(ctx, iterator);
  }
  ctx.write32(frame.local(kWriteAResult), 1);
  frame.state(-1);
  call_unwind(ctx, kWriteAIteratorUnwind);
  return 1;
}

// Works in passes: a node is linked as soon as its parent is in the collection's list, otherwise
// it waits for the next pass. Nodes stored as C (parent B), B (parent A), A (root) take three
// passes: the first places A, the second B, the third C, which leaves the list as A, B, C. The
// root field must be 0 on entry, or the first root met counts as a second one.
GUEST_BODY(ResolveCollectionLinks)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, kLinkHandler);
  frame.reserve(220);
  const uint32_t nodes = self + kCollectionNodes;
  const uint32_t pass = frame.local(kPassList), waiting = frame.local(kWaitingList);
  toolkit::construct_list(ctx, pass);
  frame.state(0);
  ctx.write32(pass, kNodeListTable);
  frame.state(-1);
  ctx.write32(frame.local(0x94), pass);
  frame.state(1);
  toolkit::construct_list(ctx, waiting);
  frame.state(2);
  ctx.write32(waiting, kNodeListTable);
  frame.state(1);
  ctx.write32(frame.local(0x98), waiting);
  frame.state(3);

  // The collection's list is emptied first, so that from here on it holds placed nodes only; the
  // parent search depends on that.
  toolkit::take_all_cells(ctx, waiting, nodes);
  ctx.write32(frame.local(kProgress), 1);
  // Another pass is worth making only if the last one placed a node, since nothing else can make a
  // missing parent appear. Each further pass thus needs a node placed before it, which bounds the
  // loop even when names form a cycle.
  while (ctx.read32(frame.local(kProgress)) != 0 && toolkit::list_is_empty(ctx, waiting) == 0) {
    ctx.write32(frame.local(kProgress), 0);
    // Moving the cells over leaves the waiting list empty to collect this pass's leftovers, so a
    // node put back is not met again in the same walk.
    toolkit::take_all_cells(ctx, pass, waiting);
    const uint32_t walk = frame.local(kPassIterator);
    toolkit::construct_iterator(ctx, walk, pass);
    frame.state(4);
    frame.state(3);
    ctx.write32(frame.local(0x9c), walk);
    frame.state(5);
    // There is no iterator_next here: every branch takes the current cell out, and the walk counts
    // on iterator_remove to move on to the following one. A new branch that kept its cell would
    // have to advance by itself.
    while (toolkit::iterator_at_end(ctx, walk) == 0) {
      const uint32_t node = toolkit::iterator_element(ctx, walk);
      const uint32_t parent_name = frame.local(kParentName);
      // A copy in the frame, so that its cleanup at the end of the turn does not depend on the
      // node, which the second root branch deletes.
      toolkit::copy_string(ctx, parent_name, node + kNodeParentName);
      frame.state(6);
      // A result of 0 means equal: a parent name that matches the marker string makes the node a
      // root.
      if (toolkit::compare_string(ctx, parent_name, kNoParentMarkerString) == 0) {
        if (ctx.read32(self + kCollectionRoot) != 0) {
          const uint32_t text = frame.local(kReportText), report = frame.local(kReport);
          toolkit::construct_string(ctx, text, kSecondRootText);
          frame.state(7);
          toolkit::construct_error(ctx, report, text);
          frame.state(8);
          toolkit::send_error(ctx, report);
          frame.state(7);
          call_unwind(ctx, kLinkErrorUnwind);
          frame.state(6);
          call_unwind(ctx, kLinkReportTextUnwind);
          // The rejected root has not been placed or linked, so no list but the pass list names
          // it, and that cell is removed below. Nodes that hoped for it as parent stay waiting
          // unless a placed node has the same name.
          delete_node(ctx, node);
        } else {
          ctx.write32(self + kCollectionRoot, node);
          toolkit::append_cell(ctx, nodes, new_cell(ctx, frame, kRootCell, 9, 6, node));
          // Counts as progress because nodes already put back in this pass may be children of this
          // root.
          ctx.write32(frame.local(kProgress), 1);
        }
        toolkit::iterator_remove(ctx, walk);
      } else {
        const uint32_t search = frame.local(kSearchIterator);
        toolkit::construct_iterator(ctx, search, nodes);
        frame.state(10);
        frame.state(6);
        ctx.write32(frame.local(0xa0), search);
        frame.state(11);
        uint32_t parent = 0;
        // Takes the first placed node with the wanted name, so among duplicates the one placed
        // earlier gets the child. A node that names itself as parent finds nothing through its own
        // entry, as it is not in this list yet.
        while (toolkit::iterator_at_end(ctx, search) == 0) {
          const uint32_t candidate = toolkit::iterator_element(ctx, search);
          ctx.write32(frame.local(kCandidateName), candidate + kNodeName);
          if (toolkit::compare_string(ctx, candidate + kNodeName, parent_name) == 0) {
            parent = candidate;
            break;
          }
          toolkit::iterator_next(ctx, search);
        }
        if (parent != 0) {
          // The node gets two cells: one in the parent's child list, a mere link, and one in the
          // collection's list, which owns it. The second also makes it a candidate parent for the
          // nodes that follow in this same pass.
          toolkit::append_cell(ctx, parent + kNodeChildren, new_cell(ctx, frame, kChildCell, 12, 11, node));
          ctx.write32(node + kNodeParent, parent);
          toolkit::append_cell(ctx, nodes, new_cell(ctx, frame, kLinkedCell, 13, 11, node));
          toolkit::iterator_remove(ctx, walk);
          ctx.write32(frame.local(kProgress), 1);
        } else {
          toolkit::append_cell(ctx, waiting, new_cell(ctx, frame, kWaitingCell, 14, 11, node));
          toolkit::iterator_remove(ctx, walk);
        }
        // Back to state 6, where the parent name alone of this turn's locals is covered, before
        // the search iterator is destroyed.
        frame.state(6);
        call_unwind(ctx, kLinkSearchIteratorUnwind);
      }
      frame.state(5);
      call_unwind(ctx, kLinkParentNameUnwind);
    }
    frame.state(3);
    call_unwind(ctx, kLinkPassIteratorUnwind);
  }
  // What is still waiting has no parent that could be linked.
  while (toolkit::list_is_empty(ctx, waiting) == 0) {
    // Ends up here: a node whose parent name matches nothing, one in a cycle such as A under B and
    // B under A, every descendant of these, and all nodes if there is no root. None of them was
    // put into a child list, so deleting them leaves no link behind.
    delete_node(ctx, toolkit::first_element(ctx, waiting));
    toolkit::remove_first_cell(ctx, waiting);
  }
  // Last built, first destroyed: the waiting list goes before the pass list, with the state
  // lowered ahead of each.
  frame.state(1);
  call_unwind(ctx, kLinkWaitingListUnwind);
  frame.state(-1);
  call_unwind(ctx, kLinkPassListUnwind);
}

// ---- node lists ----

GUEST_BODY(DestroyNodeList)(GuestContext& ctx, uint32_t self) {
  // Hands the shared helper this list's table and its own handler and unwind addresses. The
  // elements are not deleted, which is what allows child lists to name nodes owned elsewhere.
  destroy_derived_list(ctx, self, kNodeListTable, kDestroyNodeListHandler, kDestroyNodeListUnwind);
}

// Should the copy be interrupted, the unwind entry at 0x485790 deletes the block kept at
// kCopiedCellBlock.
GUEST_BODY(CopyNodeListCell)(GuestContext& ctx, uint32_t self, uint32_t cell) {
  return copy_derived_list_cell(ctx, self, cell, kCopyNodeCellHandler);
}

GUEST_BODY(DeleteNodeList)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  // Same teardown as DestroyNodeList, but under this routine's own handler and unwind addresses,
  // which is why it does not simply call that routine. Bit 0 of flags then frees the list object,
  // not the nodes it named.
  destroy_derived_list(ctx, self, kNodeListTable, kDeleteNodeListHandler, kDeleteNodeListUnwind);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

}  // namespace game::exe
