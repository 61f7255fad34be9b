// The toolkit's doubly linked list, its iterators, the list with a built-in
// cursor, and the library's root object.
//
// ToolkitList (16 bytes): +0 virtual table, +4 last link, +8 first link,
// +12 head of the chain of attached iterators (0 when none). The words at
// +4/+8 are the list's sentinel seen as a link, so the sentinel's address is
// list + 4 and an empty list has first = last = list + 4.
//
// Link (12 bytes, operator new): +0 prev, +4 next, +8 the item, a pointer the
// list never looks behind. Walking from the first link along next reaches the
// sentinel after the last link.
//
// Several entries carry names that read the ring from its other end, the way
// the executable's own walks see it (they start at the word at +8 and step
// with RetreatToolkitIterator): RetreatToolkitIterator steps along next,
// RemoveLastToolkitNode and RemoveAllToolkitNodes take the link at +8,
// MoveToolkitIteratorToFirst goes to the link at +4, PrependToolkitListCopies
// adds copies behind the last link, InsertToolkitNodeBefore links a node in
// after its position, and IsToolkitIteratorOnLast tests the link at +8.
//
// ToolkitListIterator (12 bytes): +0 the list (0 once detached), +4 the link
// it stands on (the sentinel: off, past the end), +8 the next iterator of the
// list's chain. The chain is null-terminated and new iterators go to its head.
//
// Virtual slots of a list: 0 deleting destructor, 1 copy a link of another
// list for this one (returns the new link), 2 dispose of a link just unlinked.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::harvolink {

using namespace recomp;

// ---- layouts ----

inline constexpr uint32_t kToolkitListVtable = 0x110070e4u;
inline constexpr uint32_t kToolkitCursorListVtable = 0x110070b4u;
inline constexpr uint32_t kToolkitObjectVtable = 0x1100716cu;

inline constexpr uint32_t kToolkitListSize = 16;
inline constexpr uint32_t kListSentinel = 4;  // the sentinel link is list + 4
inline constexpr uint32_t kListLast = 4;
inline constexpr uint32_t kListFirst = 8;
inline constexpr uint32_t kListIterators = 12;

inline constexpr uint32_t kLinkSize = 12;
inline constexpr uint32_t kLinkPrev = 0;
inline constexpr uint32_t kLinkNext = 4;
inline constexpr uint32_t kLinkItem = 8;

inline constexpr uint32_t kIteratorSize = 12;
inline constexpr uint32_t kIteratorList = 0;
inline constexpr uint32_t kIteratorCurrent = 4;
inline constexpr uint32_t kIteratorNext = 8;

// The cursor list: a list (virtual table 0x110070b4) followed at +16 by an
// iterator attached to the list itself.
inline constexpr uint32_t kToolkitCursorListSize = 28;
inline constexpr uint32_t kCursorListCursor = 16;

// Virtual slot offsets of a list.
inline constexpr uint32_t kCopyLinkSlot = 4;
inline constexpr uint32_t kDisposeLinkSlot = 8;

// ---- the root object (virtual table 0x1100716c) ----

GUEST_ROUTINE(ConstructToolkitObject, 0x11001208, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DestroyToolkitObject, 0x110010aa, Thiscall, void(uint32_t self));
// The same with an unwinding frame.
GUEST_ROUTINE(DestroyToolkitListItem, 0x110010c8, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitListItemVector, 0x11001109, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteToolkitObjectVector, 0x110013b6, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- the list ----

GUEST_ROUTINE(ConstructToolkitList, 0x110014d3, Thiscall, uint32_t(uint32_t self));
// The copy constructor makes an empty list; the other list is not looked at.
GUEST_ROUTINE(CopyConstructToolkitList, 0x11001334, Thiscall, uint32_t(uint32_t self, uint32_t other));
// Detaches every iterator; links and items are left alone.
GUEST_ROUTINE(DestroyToolkitList, 0x1100132a, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitList, 0x110013de, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteToolkitListVector, 0x11001168, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(IsToolkitListEmpty, 0x1100110e, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(CountToolkitNodes, 0x110011b3, Thiscall, uint32_t(uint32_t self));
// Links `node` in after `position` (along next); returns the position.
GUEST_ROUTINE(InsertToolkitNodeBefore, 0x11001262, Thiscall, uint32_t(uint32_t self, uint32_t node, uint32_t position));
GUEST_ROUTINE(InsertToolkitNodeAtFront, 0x11001154, Thiscall, void(uint32_t self, uint32_t node));
GUEST_ROUTINE(InsertToolkitNodeAtBack, 0x110011ae, Thiscall, void(uint32_t self, uint32_t node));
// Unlinks a link, moves the iterators that stood on it and hands it to slot 2.
GUEST_ROUTINE(RemoveToolkitNode, 0x1100128a, Thiscall, void(uint32_t self, uint32_t node));
GUEST_ROUTINE(RemoveAllToolkitNodes, 0x11001172, Thiscall, void(uint32_t self));
GUEST_ROUTINE(RemoveToolkitNodeAtBack, 0x11001050, Thiscall, void(uint32_t self));
GUEST_ROUTINE(RemoveLastToolkitNode, 0x11001424, Thiscall, void(uint32_t self));
GUEST_ROUTINE(RepositionToolkitIterators, 0x110010a0, Thiscall, void(uint32_t self, uint32_t removed));
GUEST_ROUTINE(SendToolkitIteratorsOff, 0x11001217, Thiscall, void(uint32_t self));
GUEST_ROUTINE(AttachToolkitIterator, 0x110011ef, Thiscall, void(uint32_t self, uint32_t iterator));
GUEST_ROUTINE(DetachToolkitIterator, 0x11001064, Thiscall, void(uint32_t self, uint32_t iterator));
// Splices all of another list's links in front of the iterator's link.
GUEST_ROUTINE(MoveToolkitListIn, 0x1100116d, Thiscall, void(uint32_t self, uint32_t iterator, uint32_t other));
GUEST_ROUTINE(MoveToolkitListToBack, 0x110013ca, Thiscall, void(uint32_t self, uint32_t other));
// Adds a copy (slot 1) of every link of another list behind the last link, in order.
GUEST_ROUTINE(PrependToolkitListCopies, 0x1100148d, Thiscall, void(uint32_t self, uint32_t other));
// The slot-1 form: a new link holding the same item.
GUEST_ROUTINE(CopyToolkitLink, 0x1100133e, Thiscall, uint32_t(uint32_t self, uint32_t link));
// The slot-2 form: releases the link, not its item.
GUEST_ROUTINE(DeleteToolkitNode, 0x11001497, Thiscall, void(uint32_t self, uint32_t node));
// Moves the other list's links from the second iterator's link to its end in
// front of the first iterator's link of this list.
GUEST_ROUTINE(RelinkToolkitListRange, 0x1100141a, Thiscall,
              void(uint32_t self, uint32_t first_iterator, uint32_t second_iterator, uint32_t other));

// ---- the iterator ----

GUEST_ROUTINE(ConstructDetachedToolkitIterator, 0x1100103c, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(ConstructToolkitListIterator, 0x11001271, Thiscall, uint32_t(uint32_t self, uint32_t list));
GUEST_ROUTINE(CopyToolkitListIterator, 0x1100139d, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(AssignToolkitListIterator, 0x110013a7, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(AssignToolkitListIteratorAlt, 0x110010e6, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(AttachToolkitIteratorToList, 0x1100126c, Thiscall, void(uint32_t self, uint32_t list));
GUEST_ROUTINE(DestroyToolkitListIterator, 0x11001221, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitListIterator, 0x110012a3, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteToolkitListIteratorVector, 0x11001190, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// To the first link (the word at +8).
GUEST_ROUTINE(RewindToolkitIterator, 0x110010b9, Thiscall, void(uint32_t self));
// The same without the test for a list. It serves the single list's cursors
// too, where the word at +8 is the tail.
GUEST_ROUTINE(RewindToolkitIteratorUnchecked, 0x1100122b, Thiscall, void(uint32_t self));
// To the link at +4.
GUEST_ROUTINE(MoveToolkitIteratorToFirst, 0x1100144c, Thiscall, void(uint32_t self));
GUEST_ROUTINE(MoveToolkitIteratorOff, 0x1100145b, Thiscall, void(uint32_t self));
// cur = list + 4 without the test for a list (the single list's start too).
GUEST_ROUTINE(MoveToolkitIteratorOffUnchecked, 0x110012f8, Thiscall, void(uint32_t self));
GUEST_ROUTINE(IsToolkitIteratorOff, 0x110014b5, Thiscall, uint32_t(uint32_t self));
// One link along next, never past the sentinel.
GUEST_ROUTINE(RetreatToolkitIterator, 0x110011f4, Thiscall, void(uint32_t self));
GUEST_ROUTINE(IsToolkitIteratorAtBack, 0x11001037, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(IsToolkitIteratorAtFront, 0x11001320, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(IsToolkitIteratorOnLast, 0x110013e3, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(InsertToolkitNodeAfterIterator, 0x11001041, Thiscall, void(uint32_t self, uint32_t node));
// Links the node in between the current link and its prev.
GUEST_ROUTINE(InsertAfterToolkitIterator, 0x11001465, Thiscall, void(uint32_t self, uint32_t node));
GUEST_ROUTINE(RemoveToolkitNodeBeforeIterator, 0x1100137a, Thiscall, void(uint32_t self));
GUEST_ROUTINE(RemoveToolkitNodeAfterIterator, 0x110013d9, Thiscall, void(uint32_t self));
GUEST_ROUTINE(RemoveToolkitIteratorNode, 0x11001483, Thiscall, void(uint32_t self));
GUEST_ROUTINE(ToolkitIteratorsEqual, 0x1100105f, Cdecl, uint32_t(uint32_t a, uint32_t b));
GUEST_ROUTINE(ToolkitIteratorsDiffer, 0x11001131, Cdecl, uint32_t(uint32_t a, uint32_t b));
// The cursor list's iterator kind: the same operations, with an unwinding
// frame in the constructors.
GUEST_ROUTINE(ConstructToolkitCursorIterator, 0x110011a9, Thiscall, uint32_t(uint32_t self, uint32_t list));
GUEST_ROUTINE(CopyToolkitCursorIterator, 0x1100129e, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(DestroyToolkitCursorIterator, 0x11001276, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitCursorIteratorVector, 0x110013ed, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- small entries on the first two words of `this` ----

// Return `this` and change nothing (the argument is not looked at).
GUEST_ROUTINE(ToolkitKeepSelfA, 0x11001005, Thiscall, uint32_t(uint32_t self, uint32_t ignored));
GUEST_ROUTINE(ToolkitKeepSelfB, 0x1100127b, Thiscall, uint32_t(uint32_t self, uint32_t ignored));
GUEST_ROUTINE(ToolkitKeepSelfC, 0x110012ee, Thiscall, uint32_t(uint32_t self, uint32_t ignored));
GUEST_ROUTINE(ToolkitKeepSelfD, 0x110013c5, Thiscall, uint32_t(uint32_t self, uint32_t ignored));
// Both words 0.
GUEST_ROUTINE(ClearToolkitWordPairA, 0x11001177, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(ClearToolkitWordPairB, 0x110011d1, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetToolkitSecondWord, 0x110010f5, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(SetToolkitSecondWord, 0x11001195, Thiscall, uint32_t(uint32_t self, uint32_t value));
GUEST_ROUTINE(CopyToolkitSecondWord, 0x110011e0, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(ToolkitFirstWordsEqualA, 0x11001212, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(ToolkitFirstWordsEqualB, 0x1100136b, Thiscall, uint32_t(uint32_t self, uint32_t other));
// 1 when the first word (an iterator's list) is `value`.
GUEST_ROUTINE(IsToolkitIteratorOnList, 0x1100125d, Thiscall, uint32_t(uint32_t self, uint32_t value));
GUEST_ROUTINE(IsToolkitFirstWord, 0x110013bb, Thiscall, uint32_t(uint32_t self, uint32_t value));

// ---- the cursor list ----

GUEST_ROUTINE(ConstructToolkitCursorList, 0x110014ce, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(CopyToolkitCursorList, 0x11001352, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(DestroyToolkitCursorList, 0x11001370, Thiscall, void(uint32_t self));
// Empties the list and adds copies of another's links (nothing for itself).
GUEST_ROUTINE(AssignToolkitList, 0x110010f0, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(DeleteToolkitCursorList, 0x110010d7, Thiscall, uint32_t(uint32_t self, uint32_t flags));

}  // namespace game::harvolink
