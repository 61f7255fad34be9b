#include "toolkit_list.h"

#include <unordered_set>

#include "toolkit_runtime.h"

namespace game::harvolink {

namespace {

uint32_t sentinel(uint32_t list) { return list + kListSentinel; }
uint32_t first_link(const GuestContext& ctx, uint32_t list) { return ctx.read32(list + kListFirst); }
uint32_t last_link(const GuestContext& ctx, uint32_t list) { return ctx.read32(list + kListLast); }
bool is_empty(const GuestContext& ctx, uint32_t list) { return first_link(ctx, list) == sentinel(list); }
uint32_t next_of(const GuestContext& ctx, uint32_t link) { return ctx.read32(link + kLinkNext); }
uint32_t prev_of(const GuestContext& ctx, uint32_t link) { return ctx.read32(link + kLinkPrev); }
uint32_t list_of(const GuestContext& ctx, uint32_t iterator) { return ctx.read32(iterator + kIteratorList); }
uint32_t current_of(const GuestContext& ctx, uint32_t iterator) { return ctx.read32(iterator + kIteratorCurrent); }
void set_current(GuestContext& ctx, uint32_t iterator, uint32_t link) {
  ctx.write32(iterator + kIteratorCurrent, link);
}

// An empty list: the sentinel's words cleared, then pointing at the sentinel.
uint32_t construct_empty_list(GuestContext& ctx, uint32_t self) {
  ctx.write32(self + kListLast, 0);
  ctx.write32(self + kListFirst, 0);
  ctx.write32(self, kToolkitListVtable);
  ctx.write32(self + kListLast, sentinel(self));
  ctx.write32(self + kListFirst, sentinel(self));
  ctx.write32(self + kListIterators, 0);
  return self;
}

// An iterator attached to `list`, standing on its first link.
uint32_t construct_iterator(GuestContext& ctx, uint32_t self, uint32_t list) {
  ctx.write32(self + kIteratorList, list);
  set_current(ctx, self, first_link(ctx, list));
  AttachToolkitIterator(ctx, list, self);
  return self;
}

uint32_t copy_iterator(GuestContext& ctx, uint32_t self, uint32_t other) {
  const uint32_t list = list_of(ctx, other);
  ctx.write32(self + kIteratorList, list);
  if (list != 0) AttachToolkitIterator(ctx, list, self);
  set_current(ctx, self, current_of(ctx, other));
  return self;
}

void destroy_iterator(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  if (list != 0) DetachToolkitIterator(ctx, list, self);
}

// Every attached iterator of `list`, in chain order.
template <class F>
void for_each_iterator(GuestContext& ctx, uint32_t list, F f) {
  for (uint32_t it = ctx.read32(list + kListIterators); it != 0; it = ctx.read32(it + kIteratorNext)) f(it);
}

}  // namespace

// ---- the root object ----

GUEST_BODY(ConstructToolkitObject)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kToolkitObjectVtable);
  return self;
}

GUEST_BODY(DestroyToolkitObject)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kToolkitObjectVtable); }

GUEST_BODY(DestroyToolkitListItem)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, DestroyToolkitListItem.address));
  ctx.write32(self, kToolkitObjectVtable);
}

GUEST_BODY(DeleteToolkitListItemVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, 4, DestroyToolkitListItem);
}

GUEST_BODY(DeleteToolkitObjectVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, 4, DestroyToolkitObject);
}

// ---- the list ----

GUEST_BODY(ConstructToolkitList)(GuestContext& ctx, uint32_t self) { return construct_empty_list(ctx, self); }

GUEST_BODY(CopyConstructToolkitList)(GuestContext& ctx, uint32_t self, uint32_t other) {
  return construct_empty_list(ctx, self);
}

GUEST_BODY(DestroyToolkitList)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kToolkitListVtable);
  uint32_t it = ctx.read32(self + kListIterators);
  while (it != 0) {
    const uint32_t next = ctx.read32(it + kIteratorNext);
    ctx.write32(it + kIteratorList, 0);
    ctx.write32(it + kIteratorNext, 0);
    it = next;
  }
  ctx.write32(self + kListIterators, 0);
}

GUEST_BODY(DeleteToolkitList)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitList);
}

GUEST_BODY(DeleteToolkitListVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, kToolkitListSize, DestroyToolkitList);
}

GUEST_BODY(IsToolkitListEmpty)(GuestContext& ctx, uint32_t self) { return is_empty(ctx, self) ? 1u : 0u; }

GUEST_BODY(CountToolkitNodes)(GuestContext& ctx, uint32_t self) {
  uint32_t count = 0;
  for (uint32_t link = first_link(ctx, self); link != sentinel(self); link = next_of(ctx, link)) ++count;
  return count;
}

GUEST_BODY(InsertToolkitNodeBefore)(GuestContext& ctx, uint32_t self, uint32_t node, uint32_t position) {
  const uint32_t next = next_of(ctx, position);
  ctx.write32(node + kLinkNext, next);
  ctx.write32(next + kLinkPrev, node);
  ctx.write32(position + kLinkNext, node);
  ctx.write32(node + kLinkPrev, position);
  return position;
}

GUEST_BODY(InsertToolkitNodeAtFront)(GuestContext& ctx, uint32_t self, uint32_t node) {
  InsertToolkitNodeBefore(ctx, self, node, sentinel(self));
}

GUEST_BODY(InsertToolkitNodeAtBack)(GuestContext& ctx, uint32_t self, uint32_t node) {
  InsertToolkitNodeBefore(ctx, self, node, last_link(ctx, self));
}

GUEST_BODY(RemoveToolkitNode)(GuestContext& ctx, uint32_t self, uint32_t node) {
  // The sentinel belongs to the list object: unlinking it would join the
  // last link to the first, and slot 2 would be handed the list's own words.
  if (node == sentinel(self)) return;
  const uint32_t prev = prev_of(ctx, node);
  const uint32_t next = next_of(ctx, node);
  ctx.write32(prev + kLinkNext, next);
  ctx.write32(next + kLinkPrev, prev);
  RepositionToolkitIterators(ctx, self, node);
  call_virtual<void(uint32_t, uint32_t)>(ctx, self, kDisposeLinkSlot, node);
}

GUEST_BODY(RemoveAllToolkitNodes)(GuestContext& ctx, uint32_t self) {
  while (!is_empty(ctx, self)) RemoveToolkitNode(ctx, self, first_link(ctx, self));
}

GUEST_BODY(RemoveToolkitNodeAtBack)(GuestContext& ctx, uint32_t self) {
  RemoveToolkitNode(ctx, self, last_link(ctx, self));
}

GUEST_BODY(RemoveLastToolkitNode)(GuestContext& ctx, uint32_t self) {
  if (!is_empty(ctx, self)) RemoveToolkitNode(ctx, self, first_link(ctx, self));
}

GUEST_BODY(RepositionToolkitIterators)(GuestContext& ctx, uint32_t self, uint32_t removed) {
  if (ctx.read32(self + kListIterators) == 0) return;
  if (is_empty(ctx, self)) {
    for_each_iterator(ctx, self, [&](uint32_t it) { set_current(ctx, it, sentinel(self)); });
    return;
  }
  const uint32_t next = next_of(ctx, removed);
  const uint32_t target = next == sentinel(self) ? prev_of(ctx, removed) : next;
  for_each_iterator(ctx, self, [&](uint32_t it) {
    if (current_of(ctx, it) == removed) set_current(ctx, it, target);
  });
}

GUEST_BODY(SendToolkitIteratorsOff)(GuestContext& ctx, uint32_t self) {
  for_each_iterator(ctx, self, [&](uint32_t it) { set_current(ctx, it, sentinel(self)); });
}

GUEST_BODY(AttachToolkitIterator)(GuestContext& ctx, uint32_t self, uint32_t iterator) {
  ctx.write32(iterator + kIteratorNext, ctx.read32(self + kListIterators));
  ctx.write32(self + kListIterators, iterator);
}

GUEST_BODY(DetachToolkitIterator)(GuestContext& ctx, uint32_t self, uint32_t iterator) {
  uint32_t holder = self + kListIterators;  // the word that points at the one looked at
  for (uint32_t it = ctx.read32(holder); it != 0; it = ctx.read32(holder)) {
    if (it == iterator) {
      ctx.write32(holder, ctx.read32(iterator + kIteratorNext));
      ctx.write32(iterator + kIteratorNext, 0);
      return;
    }
    holder = it + kIteratorNext;
  }
}

GUEST_BODY(MoveToolkitListIn)(GuestContext& ctx, uint32_t self, uint32_t iterator, uint32_t other) {
  // Moving a list into itself, or in front of one of its own links, would cut
  // its ring apart; an iterator on no list may stand on a link that is gone.
  const uint32_t at_list = list_of(ctx, iterator);
  if (other == self || at_list == other || at_list == 0) return;
  if (is_empty(ctx, other)) return;
  const uint32_t at = current_of(ctx, iterator);
  const uint32_t before = prev_of(ctx, at);
  const uint32_t first = first_link(ctx, other);
  const uint32_t last = last_link(ctx, other);
  ctx.write32(before + kLinkNext, first);
  ctx.write32(first + kLinkPrev, before);
  ctx.write32(last + kLinkNext, at);
  ctx.write32(at + kLinkPrev, last);
  ctx.write32(other + kListLast, sentinel(other));
  ctx.write32(other + kListFirst, sentinel(other));
  SendToolkitIteratorsOff(ctx, other);
}

GUEST_BODY(MoveToolkitListToBack)(GuestContext& ctx, uint32_t self, uint32_t other) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, MoveToolkitListToBack.address));
  const uint32_t iterator = frame.alloc(kIteratorSize);
  ConstructToolkitListIterator(ctx, iterator, self);
  frame.state(0);
  MoveToolkitIteratorOff(ctx, iterator);
  MoveToolkitListIn(ctx, self, iterator, other);
  frame.state(-1);
  DestroyToolkitListIterator(ctx, iterator);
}

GUEST_BODY(PrependToolkitListCopies)(GuestContext& ctx, uint32_t self, uint32_t other) {
  if (is_empty(ctx, other)) return;
  // The walk ends at the link that was last when it began, so that copying a
  // list into itself copies it once instead of walking into its own copies.
  const uint32_t end = last_link(ctx, other);
  for (uint32_t link = first_link(ctx, other);; link = next_of(ctx, link)) {
    const uint32_t copy = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, self, kCopyLinkSlot, link);
    InsertToolkitNodeBefore(ctx, self, copy, last_link(ctx, self));
    if (link == end) break;
  }
}

GUEST_BODY(CopyToolkitLink)(GuestContext& ctx, uint32_t self, uint32_t link) {
  const uint32_t copy = CrtOperatorNew(ctx, kLinkSize);
  ctx.write32(copy + kLinkPrev, 0);
  ctx.write32(copy + kLinkNext, 0);
  ctx.write32(copy + kLinkItem, ctx.read32(link + kLinkItem));
  return copy;
}

GUEST_BODY(DeleteToolkitNode)(GuestContext& ctx, uint32_t self, uint32_t node) { CrtOperatorDelete(ctx, node); }

GUEST_BODY(RelinkToolkitListRange)(GuestContext& ctx, uint32_t self, uint32_t first_iterator,
                                   uint32_t second_iterator, uint32_t other) {
  // The links move from the other list into this one: the first iterator
  // marks the place in this list, the second the start of the run in the
  // other list. Anything else (both iterators on this list, a list with
  // itself, an iterator standing off the other list) would leave the
  // sentinel of one list inside the ring of the other, so it does nothing.
  if (other == self || IsToolkitIteratorOnList(ctx, first_iterator, self) == 0 ||
      IsToolkitIteratorOnList(ctx, second_iterator, other) == 0)
    return;
  const uint32_t from = current_of(ctx, second_iterator);
  const uint32_t other_sentinel = sentinel(other);
  if (from == other_sentinel) return;

  std::unordered_set<uint32_t> moved;
  for (uint32_t link = from; link != other_sentinel; link = next_of(ctx, link)) moved.insert(link);

  const uint32_t at = current_of(ctx, first_iterator);
  const uint32_t before_at = prev_of(ctx, at);
  const uint32_t before_from = prev_of(ctx, from);
  const uint32_t last = last_link(ctx, other);
  ctx.write32(before_at + kLinkNext, from);
  ctx.write32(from + kLinkPrev, before_at);
  set_current(ctx, first_iterator, from);
  ctx.write32(last + kLinkNext, at);
  ctx.write32(at + kLinkPrev, last);
  ctx.write32(before_from + kLinkNext, other_sentinel);
  ctx.write32(other + kListLast, before_from);

  // The other list's iterators that stood on a moved link now stand off it.
  for_each_iterator(ctx, other, [&](uint32_t it) {
    if (moved.count(current_of(ctx, it))) set_current(ctx, it, other_sentinel);
  });
}

// ---- the iterator ----

GUEST_BODY(ConstructDetachedToolkitIterator)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self + kIteratorList, 0);
  return self;
}

GUEST_BODY(ConstructToolkitListIterator)(GuestContext& ctx, uint32_t self, uint32_t list) {
  return construct_iterator(ctx, self, list);
}

GUEST_BODY(CopyToolkitListIterator)(GuestContext& ctx, uint32_t self, uint32_t other) {
  return copy_iterator(ctx, self, other);
}

GUEST_BODY(AssignToolkitListIterator)(GuestContext& ctx, uint32_t self, uint32_t other) {
  if (other == self) return self;
  const uint32_t list = list_of(ctx, other);
  if (list_of(ctx, self) != list) {
    destroy_iterator(ctx, self);
    ctx.write32(self + kIteratorList, list);
    if (list != 0) AttachToolkitIterator(ctx, list, self);
  }
  set_current(ctx, self, current_of(ctx, other));
  return self;
}

GUEST_BODY(AssignToolkitListIteratorAlt)(GuestContext& ctx, uint32_t self, uint32_t other) {
  return AssignToolkitListIterator(ctx, self, other);
}

GUEST_BODY(AttachToolkitIteratorToList)(GuestContext& ctx, uint32_t self, uint32_t list) {
  destroy_iterator(ctx, self);
  ctx.write32(self + kIteratorList, list);
  // Attached to no list, the iterator is left detached: taking the first
  // link and pushing onto the chain of list 0 would read and write the
  // guest's first page as if a list lay there.
  if (list == 0) return;
  set_current(ctx, self, first_link(ctx, list));
  AttachToolkitIterator(ctx, list, self);
}

GUEST_BODY(DestroyToolkitListIterator)(GuestContext& ctx, uint32_t self) { destroy_iterator(ctx, self); }

GUEST_BODY(DeleteToolkitListIterator)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitListIterator);
}

GUEST_BODY(DeleteToolkitListIteratorVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, kIteratorSize, DestroyToolkitListIterator);
}

GUEST_BODY(RewindToolkitIterator)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  if (list != 0) set_current(ctx, self, first_link(ctx, list));
}

GUEST_BODY(RewindToolkitIteratorUnchecked)(GuestContext& ctx, uint32_t self) {
  set_current(ctx, self, first_link(ctx, list_of(ctx, self)));
}

GUEST_BODY(MoveToolkitIteratorToFirst)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  if (list != 0) set_current(ctx, self, last_link(ctx, list));
}

GUEST_BODY(MoveToolkitIteratorOff)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  if (list != 0) set_current(ctx, self, sentinel(list));
}

GUEST_BODY(MoveToolkitIteratorOffUnchecked)(GuestContext& ctx, uint32_t self) {
  set_current(ctx, self, sentinel(list_of(ctx, self)));
}

GUEST_BODY(IsToolkitIteratorOff)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  return list != 0 && current_of(ctx, self) == sentinel(list) ? 1u : 0u;
}

GUEST_BODY(RetreatToolkitIterator)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  const uint32_t at = current_of(ctx, self);
  if (list != 0 && at != sentinel(list)) set_current(ctx, self, next_of(ctx, at));
}

GUEST_BODY(IsToolkitIteratorAtBack)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  if (list == 0 || is_empty(ctx, list)) return 0;
  return current_of(ctx, self) == last_link(ctx, list) ? 1u : 0u;
}

GUEST_BODY(IsToolkitIteratorAtFront)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  if (list == 0 || is_empty(ctx, list)) return 0;
  return current_of(ctx, self) == first_link(ctx, list) ? 1u : 0u;
}

GUEST_BODY(IsToolkitIteratorOnLast)(GuestContext& ctx, uint32_t self) {
  return current_of(ctx, self) == first_link(ctx, list_of(ctx, self)) ? 1u : 0u;
}

GUEST_BODY(InsertToolkitNodeAfterIterator)(GuestContext& ctx, uint32_t self, uint32_t node) {
  const uint32_t list = list_of(ctx, self);
  if (list != 0) InsertToolkitNodeBefore(ctx, list, node, current_of(ctx, self));
}

GUEST_BODY(InsertAfterToolkitIterator)(GuestContext& ctx, uint32_t self, uint32_t node) {
  const uint32_t list = list_of(ctx, self);
  if (list != 0) InsertToolkitNodeBefore(ctx, list, node, prev_of(ctx, current_of(ctx, self)));
}

GUEST_BODY(RemoveToolkitNodeBeforeIterator)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  if (list != 0) RemoveToolkitNode(ctx, list, prev_of(ctx, current_of(ctx, self)));
}

GUEST_BODY(RemoveToolkitNodeAfterIterator)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  if (list != 0) RemoveToolkitNode(ctx, list, next_of(ctx, current_of(ctx, self)));
}

GUEST_BODY(RemoveToolkitIteratorNode)(GuestContext& ctx, uint32_t self) {
  const uint32_t list = list_of(ctx, self);
  const uint32_t at = current_of(ctx, self);
  if (list != 0 && at != sentinel(list)) RemoveToolkitNode(ctx, list, at);
}

GUEST_BODY(ToolkitIteratorsEqual)(GuestContext& ctx, uint32_t a, uint32_t b) {
  return list_of(ctx, a) == list_of(ctx, b) && current_of(ctx, a) == current_of(ctx, b) ? 1u : 0u;
}

GUEST_BODY(ToolkitIteratorsDiffer)(GuestContext& ctx, uint32_t a, uint32_t b) {
  return 1u - ToolkitIteratorsEqual(ctx, a, b);
}

GUEST_BODY(ConstructToolkitCursorIterator)(GuestContext& ctx, uint32_t self, uint32_t list) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ConstructToolkitCursorIterator.address));
  return construct_iterator(ctx, self, list);
}

GUEST_BODY(CopyToolkitCursorIterator)(GuestContext& ctx, uint32_t self, uint32_t other) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, CopyToolkitCursorIterator.address));
  return copy_iterator(ctx, self, other);
}

GUEST_BODY(DestroyToolkitCursorIterator)(GuestContext& ctx, uint32_t self) { destroy_iterator(ctx, self); }

GUEST_BODY(DeleteToolkitCursorIteratorVector)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_vector(ctx, self, flags, kIteratorSize, DestroyToolkitCursorIterator);
}

// ---- small entries ----

GUEST_BODY(ToolkitKeepSelfA)(GuestContext& ctx, uint32_t self, uint32_t ignored) { return self; }
GUEST_BODY(ToolkitKeepSelfB)(GuestContext& ctx, uint32_t self, uint32_t ignored) { return self; }
GUEST_BODY(ToolkitKeepSelfC)(GuestContext& ctx, uint32_t self, uint32_t ignored) { return self; }
GUEST_BODY(ToolkitKeepSelfD)(GuestContext& ctx, uint32_t self, uint32_t ignored) { return self; }

GUEST_BODY(ClearToolkitWordPairA)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, 0);
  ctx.write32(self + 4, 0);
  return self;
}

GUEST_BODY(ClearToolkitWordPairB)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, 0);
  ctx.write32(self + 4, 0);
  return self;
}

GUEST_BODY(GetToolkitSecondWord)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + 4); }

GUEST_BODY(SetToolkitSecondWord)(GuestContext& ctx, uint32_t self, uint32_t value) {
  ctx.write32(self + 4, value);
  return value;
}

GUEST_BODY(CopyToolkitSecondWord)(GuestContext& ctx, uint32_t self, uint32_t other) {
  ctx.write32(self + 4, ctx.read32(other + 4));
  return self;
}

GUEST_BODY(ToolkitFirstWordsEqualA)(GuestContext& ctx, uint32_t self, uint32_t other) {
  return ctx.read32(self) == ctx.read32(other) ? 1u : 0u;
}

GUEST_BODY(ToolkitFirstWordsEqualB)(GuestContext& ctx, uint32_t self, uint32_t other) {
  return ctx.read32(self) == ctx.read32(other) ? 1u : 0u;
}

GUEST_BODY(IsToolkitIteratorOnList)(GuestContext& ctx, uint32_t self, uint32_t value) {
  return ctx.read32(self) == value ? 1u : 0u;
}

GUEST_BODY(IsToolkitFirstWord)(GuestContext& ctx, uint32_t self, uint32_t value) {
  return ctx.read32(self) == value ? 1u : 0u;
}

// ---- the cursor list ----

GUEST_BODY(ConstructToolkitCursorList)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, ConstructToolkitCursorList.address));
  ConstructToolkitList(ctx, self);
  frame.state(0);
  ctx.write32(self, kToolkitCursorListVtable);
  ConstructToolkitListIterator(ctx, self + kCursorListCursor, self);
  return self;
}

GUEST_BODY(CopyToolkitCursorList)(GuestContext& ctx, uint32_t self, uint32_t other) {
  EhFrame frame(ctx, EhFrame::Inline{}, unwind_table_of(ctx, CopyToolkitCursorList.address));
  ConstructToolkitList(ctx, self);
  frame.state(0);
  ctx.write32(self, kToolkitCursorListVtable);
  PrependToolkitListCopies(ctx, self, other);
  ConstructToolkitCursorIterator(ctx, self + kCursorListCursor, self);
  return self;
}

GUEST_BODY(DestroyToolkitCursorList)(GuestContext& ctx, uint32_t self) {
  DestroyToolkitListIterator(ctx, self + kCursorListCursor);
  ctx.write32(self, kToolkitCursorListVtable);
  RemoveAllToolkitNodes(ctx, self);
  DestroyToolkitList(ctx, self);
}

GUEST_BODY(AssignToolkitList)(GuestContext& ctx, uint32_t self, uint32_t other) {
  if (other == self) return self;
  RemoveAllToolkitNodes(ctx, self);
  PrependToolkitListCopies(ctx, self, other);
  return self;
}

GUEST_BODY(DeleteToolkitCursorList)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, kToolkitCursorListVtable);
  RemoveAllToolkitNodes(ctx, self);
  DestroyToolkitList(ctx, self);
  if (flags & 1) CrtOperatorDelete(ctx, self);
  return self;
}

}  // namespace game::harvolink
