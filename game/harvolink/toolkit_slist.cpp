#include "toolkit_slist.h"

#include "toolkit_runtime.h"

namespace game::harvolink {

namespace {

// Virtual slot offsets of the single list.
constexpr uint32_t kCopyLinkSlot = 4;
constexpr uint32_t kDisposeLinkSlot = 8;

uint32_t sentinel(uint32_t list) { return list + kSingleFirst; }
uint32_t next_of(const GuestContext& ctx, uint32_t link) { return ctx.read32(link); }
uint32_t tail_of(const GuestContext& ctx, uint32_t list) { return ctx.read32(list + kSingleTail); }
bool is_empty(const GuestContext& ctx, uint32_t list) { return ctx.read32(list + kSingleFirst) == sentinel(list); }
uint32_t list_of(const GuestContext& ctx, uint32_t cursor) { return ctx.read32(cursor + kCursorList); }
uint32_t position_of(const GuestContext& ctx, uint32_t cursor) { return ctx.read32(cursor + kCursorPosition); }

uint32_t construct_empty(GuestContext& ctx, uint32_t self) {
  ctx.write32(self + kSingleFirst, 0);
  ctx.write32(self, kToolkitSingleListVtable);
  ctx.write32(self + kSingleFirst, sentinel(self));
  ctx.write32(self + kSingleTail, sentinel(self));
  ctx.write32(self + kSingleCursors, 0);
  return self;
}

// Every cursor of the ring, from its head round to it again.
template <class F>
void for_each_cursor(GuestContext& ctx, uint32_t list, F f) {
  const uint32_t head = ctx.read32(list + kSingleCursors);
  if (head == 0) return;
  uint32_t cursor = head;
  do {
    f(cursor);
    cursor = ctx.read32(cursor + kCursorNext);
  } while (cursor != head);
}

void advance(GuestContext& ctx, uint32_t self, uint32_t list) {
  const uint32_t position = position_of(ctx, self);
  if (position != tail_of(ctx, list)) ctx.write32(self + kCursorPosition, next_of(ctx, position));
}

}  // namespace

// ---- the list ----

GUEST_BODY(ConstructToolkitSingleList)(GuestContext& ctx, uint32_t self) { return construct_empty(ctx, self); }

GUEST_BODY(CopyConstructToolkitSingleList)(GuestContext& ctx, uint32_t self, uint32_t other) {
  return construct_empty(ctx, self);
}

GUEST_BODY(DestroyToolkitSingleList)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kToolkitSingleListVtable); }

GUEST_BODY(DeleteToolkitSingleList)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitSingleList);
}

GUEST_BODY(DeleteToolkitSingleListVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, kToolkitSingleListSize, DestroyToolkitSingleList);
}

GUEST_BODY(IsToolkitSingleListEmpty)(GuestContext& ctx, uint32_t self) { return is_empty(ctx, self) ? 1u : 0u; }

GUEST_BODY(CountToolkitSingleNodes)(GuestContext& ctx, uint32_t self) {
  uint32_t count = 0;
  for (uint32_t link = ctx.read32(self + kSingleFirst); link != sentinel(self); link = next_of(ctx, link)) ++count;
  return count;
}

GUEST_BODY(InsertToolkitNodeAfter)(GuestContext& ctx, uint32_t self, uint32_t node, uint32_t position) {
  const uint32_t next = next_of(ctx, position);
  ctx.write32(node, next);
  ctx.write32(position, node);
  if (next == sentinel(self)) ctx.write32(self + kSingleTail, node);
}

GUEST_BODY(InsertToolkitSingleNodeAtFront)(GuestContext& ctx, uint32_t self, uint32_t node) {
  InsertToolkitNodeAfter(ctx, self, node, sentinel(self));
}

GUEST_BODY(AppendToolkitSingleNode)(GuestContext& ctx, uint32_t self, uint32_t node) {
  InsertToolkitNodeAfter(ctx, self, node, tail_of(ctx, self));
}

GUEST_BODY(RemoveNextToolkitNode)(GuestContext& ctx, uint32_t self, uint32_t position) {
  const uint32_t victim = next_of(ctx, position);
  // The position is the tail: nothing follows it. Taking the sentinel out
  // would unlink the list's own word and hand it to slot 2 to be disposed of.
  if (victim == sentinel(self)) return;
  const uint32_t after = next_of(ctx, victim);
  ctx.write32(position, after);
  if (after == sentinel(self)) ctx.write32(self + kSingleTail, position);
  RepositionToolkitCursors(ctx, self, victim);
  call_virtual<void(uint32_t, uint32_t)>(ctx, self, kDisposeLinkSlot, victim);
}

GUEST_BODY(RemoveFirstToolkitSingleNode)(GuestContext& ctx, uint32_t self) {
  RemoveNextToolkitNode(ctx, self, sentinel(self));
}

GUEST_BODY(RemoveAllToolkitSingleNodes)(GuestContext& ctx, uint32_t self) {
  while (!is_empty(ctx, self)) RemoveFirstToolkitSingleNode(ctx, self);
}

GUEST_BODY(RepositionToolkitCursors)(GuestContext& ctx, uint32_t self, uint32_t removed) {
  if (is_empty(ctx, self)) {
    for_each_cursor(ctx, self, [&](uint32_t c) { ctx.write32(c + kCursorPosition, sentinel(self)); });
    return;
  }
  const uint32_t next = next_of(ctx, removed);
  for_each_cursor(ctx, self, [&](uint32_t c) {
    if (position_of(ctx, c) == removed) ctx.write32(c + kCursorPosition, next);
  });
}

GUEST_BODY(CopyToolkitSingleLinks)(GuestContext& ctx, uint32_t self, uint32_t other) {
  uint32_t previous = sentinel(self);
  for (uint32_t link = ctx.read32(other + kSingleFirst); link != sentinel(other); link = next_of(ctx, link)) {
    const uint32_t copy = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, self, kCopyLinkSlot, link);
    ctx.write32(previous, copy);
    previous = copy;
  }
  ctx.write32(previous, sentinel(self));
  ctx.write32(self + kSingleTail, previous);
}

GUEST_BODY(AssignToolkitSingleList)(GuestContext& ctx, uint32_t self, uint32_t other) {
  if (other == self) return self;
  RemoveAllToolkitSingleNodes(ctx, self);
  CopyToolkitSingleLinks(ctx, self, other);
  return self;
}

GUEST_BODY(AttachToolkitCursor)(GuestContext& ctx, uint32_t self, uint32_t cursor) {
  const uint32_t head = ctx.read32(self + kSingleCursors);
  if (head == 0) {
    ctx.write32(self + kSingleCursors, cursor);
    ctx.write32(cursor + kCursorNext, cursor);
    return;
  }
  ctx.write32(cursor + kCursorNext, ctx.read32(head + kCursorNext));
  ctx.write32(head + kCursorNext, cursor);
}

GUEST_BODY(DetachToolkitCursor)(GuestContext& ctx, uint32_t self, uint32_t cursor) {
  const uint32_t head = ctx.read32(self + kSingleCursors);
  // An empty ring has nobody to take out; walking it from entry 0 would
  // read the guest's first page as a ring of cursors.
  if (head == 0) return;
  // A ring of one empties only when its one member is the cursor leaving:
  // a cursor that isn't in the ring must leave the others attached.
  if (head == cursor && ctx.read32(head + kCursorNext) == head) {
    ctx.write32(self + kSingleCursors, 0);
    return;
  }
  uint32_t p = head;
  do {
    if (ctx.read32(p + kCursorNext) == cursor) {
      ctx.write32(p + kCursorNext, ctx.read32(cursor + kCursorNext));
      if (head == cursor) ctx.write32(self + kSingleCursors, p);
      return;
    }
    p = ctx.read32(p + kCursorNext);
  } while (p != head);
}

// ---- the cursor ----

GUEST_BODY(ConstructToolkitCursor)(GuestContext& ctx, uint32_t self, uint32_t list) {
  ctx.write32(self + kCursorList, list);
  ctx.write32(self + kCursorPosition, sentinel(list));
  // Made on no list, the cursor stays detached: joining the ring of list 0
  // would write a ring entry into the guest's first page.
  if (list != 0) AttachToolkitCursor(ctx, list, self);
  return self;
}

GUEST_BODY(CopyToolkitCursor)(GuestContext& ctx, uint32_t self, uint32_t other) {
  const uint32_t list = list_of(ctx, other);
  ctx.write32(self + kCursorList, list);
  // A copy of a detached cursor stays detached: attaching to list 0 would
  // write a ring entry into the guest's first page.
  if (list != 0) AttachToolkitCursor(ctx, list, self);
  ctx.write32(self + kCursorPosition, position_of(ctx, other));
  return self;
}

GUEST_BODY(AssignToolkitCursor)(GuestContext& ctx, uint32_t self, uint32_t other) {
  if (other == self) return self;
  const uint32_t list = list_of(ctx, other);
  const uint32_t old = list_of(ctx, self);
  if (old != list) {
    if (old != 0) DetachToolkitCursor(ctx, old, self);
    ctx.write32(self + kCursorList, list);
    if (list != 0) AttachToolkitCursor(ctx, list, self);
  }
  ctx.write32(self + kCursorPosition, position_of(ctx, other));
  return self;
}

GUEST_BODY(DestroyToolkitCursor)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  // A detached cursor has no ring to leave (as for the copy above).
  if (list != 0) DetachToolkitCursor(ctx, list, self);
}

GUEST_BODY(DeleteToolkitCursor)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitCursor);
}

GUEST_BODY(DeleteToolkitCursorVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, kCursorSize, DestroyToolkitCursor);
}

GUEST_BODY(AdvanceToolkitCursor)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  if (list != 0) advance(ctx, self, list);
}

GUEST_BODY(AdvanceToolkitCursorFast)(GuestContext& ctx, uint32_t self) { advance(ctx, self, list_of(ctx, self)); }

GUEST_BODY(IsToolkitCursorAtStart)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  return !is_empty(ctx, list) && position_of(ctx, self) == sentinel(list) ? 1u : 0u;
}

GUEST_BODY(InsertBeforeToolkitCursorElement)(GuestContext& ctx, uint32_t self, uint32_t node) {
  InsertToolkitNodeAfter(ctx, list_of(ctx, self), node, position_of(ctx, self));
}

GUEST_BODY(InsertAfterToolkitCursorElement)(GuestContext& ctx, uint32_t self, uint32_t node) {
  InsertToolkitNodeAfter(ctx, list_of(ctx, self), node, next_of(ctx, position_of(ctx, self)));
}

GUEST_BODY(RemoveAfterToolkitCursor)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  if (list != 0 && position_of(ctx, self) != tail_of(ctx, list))
    RemoveNextToolkitNode(ctx, list, position_of(ctx, self));
}

GUEST_BODY(RemoveSecondAfterToolkitCursor)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  const uint32_t designated = next_of(ctx, position_of(ctx, self));
  // A cursor at the tail designates the end, after which nothing follows;
  // the sentinel's next would be the first link, and removing it would take
  // an element the call never named.
  if (designated == sentinel(list)) return;
  RemoveNextToolkitNode(ctx, list, designated);
}

GUEST_BODY(ToolkitCursorsEqual)(GuestContext& ctx, uint32_t a, uint32_t b) {
  return list_of(ctx, a) == list_of(ctx, b) && position_of(ctx, a) == position_of(ctx, b) ? 1u : 0u;
}

GUEST_BODY(ToolkitCursorsDiffer)(GuestContext& ctx, uint32_t a, uint32_t b) {
  return 1u - ToolkitCursorsEqual(ctx, a, b);
}

}  // namespace game::harvolink
