// The toolkit's singly linked list, ToolkitSingleList, and its cursor,
// ToolkitListCursor.
//
// ToolkitSingleList (16 bytes): +0 virtual table 0x1100705c, +4 first link
// (the sentinel's next; the sentinel is the word at +4, address list + 4),
// +8 tail, the last link (the sentinel when empty), +12 one member of the
// ring of attached cursors (0 when none). A link's first dword is its next;
// the tail's next is the sentinel. The list allocates no links: slot 1 of its
// virtual table copies a link of another list, slot 2 disposes of a link just
// unlinked.
//
// ToolkitListCursor (12 bytes): +0 the list, +4 the link it stands on (the
// link before the element it designates; the sentinel at the start), +8 the
// next cursor of the ring. The ring is circular: a lone cursor is its own
// next.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::harvolink {

using namespace recomp;

inline constexpr uint32_t kToolkitSingleListVtable = 0x1100705cu;
inline constexpr uint32_t kToolkitSingleListSize = 16;
inline constexpr uint32_t kSingleFirst = 4;  // also the sentinel: list + 4
inline constexpr uint32_t kSingleTail = 8;
inline constexpr uint32_t kSingleCursors = 12;
inline constexpr uint32_t kCursorSize = 12;
inline constexpr uint32_t kCursorList = 0;
inline constexpr uint32_t kCursorPosition = 4;
inline constexpr uint32_t kCursorNext = 8;

// ---- the list ----

GUEST_ROUTINE(ConstructToolkitSingleList, 0x11001384, Thiscall, uint32_t(uint32_t self));
// An empty list; the other one is not looked at.
GUEST_ROUTINE(CopyConstructToolkitSingleList, 0x11001122, Thiscall, uint32_t(uint32_t self, uint32_t other));
// Only the virtual table: links and cursors are left as they are.
GUEST_ROUTINE(DestroyToolkitSingleList, 0x1100119f, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitSingleList, 0x110012c1, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteToolkitSingleListVector, 0x1100100f, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(IsToolkitSingleListEmpty, 0x110010af, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(CountToolkitSingleNodes, 0x110011cc, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(InsertToolkitNodeAfter, 0x11001091, Thiscall, void(uint32_t self, uint32_t node, uint32_t position));
GUEST_ROUTINE(InsertToolkitSingleNodeAtFront, 0x110012da, Thiscall, void(uint32_t self, uint32_t node));
GUEST_ROUTINE(AppendToolkitSingleNode, 0x11001474, Thiscall, void(uint32_t self, uint32_t node));
// Unlinks the link after `position` (nothing when that is the sentinel),
// moves the cursors and hands it to slot 2.
GUEST_ROUTINE(RemoveNextToolkitNode, 0x11001442, Thiscall, void(uint32_t self, uint32_t position));
GUEST_ROUTINE(RemoveFirstToolkitSingleNode, 0x110010d2, Thiscall, void(uint32_t self));
GUEST_ROUTINE(RemoveAllToolkitSingleNodes, 0x110010b4, Thiscall, void(uint32_t self));
GUEST_ROUTINE(RepositionToolkitCursors, 0x11001249, Thiscall, void(uint32_t self, uint32_t removed));
// Appends a copy (slot 1) of every link of another list; for an empty list.
GUEST_ROUTINE(CopyToolkitSingleLinks, 0x11001226, Thiscall, void(uint32_t self, uint32_t other));
GUEST_ROUTINE(AssignToolkitSingleList, 0x110012e9, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(AttachToolkitCursor, 0x1100137f, Thiscall, void(uint32_t self, uint32_t cursor));
GUEST_ROUTINE(DetachToolkitCursor, 0x1100102d, Thiscall, void(uint32_t self, uint32_t cursor));

// ---- the cursor ----

GUEST_ROUTINE(ConstructToolkitCursor, 0x11001415, Thiscall, uint32_t(uint32_t self, uint32_t list));
GUEST_ROUTINE(CopyToolkitCursor, 0x11001299, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(AssignToolkitCursor, 0x11001488, Thiscall, uint32_t(uint32_t self, uint32_t other));
GUEST_ROUTINE(DestroyToolkitCursor, 0x11001325, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteToolkitCursor, 0x11001316, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteToolkitCursorVector, 0x11001339, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// One link on, but never beyond the link at +8 (the tail). On a doubly
// linked list's iterator the same code steps back along prev, never beyond
// the first link.
GUEST_ROUTINE(AdvanceToolkitCursor, 0x11001406, Thiscall, void(uint32_t self));
GUEST_ROUTINE(AdvanceToolkitCursorFast, 0x1100146f, Thiscall, void(uint32_t self));
GUEST_ROUTINE(IsToolkitCursorAtStart, 0x11001302, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(InsertBeforeToolkitCursorElement, 0x110013d4, Thiscall, void(uint32_t self, uint32_t node));
GUEST_ROUTINE(InsertAfterToolkitCursorElement, 0x11001357, Thiscall, void(uint32_t self, uint32_t node));
GUEST_ROUTINE(RemoveAfterToolkitCursor, 0x11001479, Thiscall, void(uint32_t self));
GUEST_ROUTINE(RemoveSecondAfterToolkitCursor, 0x11001389, Thiscall, void(uint32_t self));
GUEST_ROUTINE(ToolkitCursorsEqual, 0x11001294, Cdecl, uint32_t(uint32_t a, uint32_t b));
GUEST_ROUTINE(ToolkitCursorsDiffer, 0x110013c0, Cdecl, uint32_t(uint32_t a, uint32_t b));

}  // namespace game::harvolink
