// The toolkit's doubly linked list: links and the release slot, iterators
// that follow removals, splicing, copies, the cursor list and the small
// entries on the first two words of an object.
#include "harvolink/toolkit_slist.h"
#include "toolkit_test.h"

namespace game::harvolink::test {
namespace {

using Items = std::vector<uint32_t>;

// Drives the toolkit's list, its iterators and the cursor list through their guest entries and
// compares items, ring links and iterator chains. A list is a ring closed by a sentinel inside the
// list object at +4, and an iterator standing on the sentinel is off. Iterators hang in a chain
// from their list, which is how removals, splices and destruction reach them. Some names run
// against the behaviour: RetreatToolkitIterator goes to the following link, AdvanceToolkitCursor
// to the preceding one, and MoveToolkitIteratorToFirst to the last.
class ToolkitListTest : public ToolkitTest {
 protected:
  // A list of items 1 .. n; its links in order.
  std::vector<uint32_t> fill(uint32_t list, uint32_t n) {
    std::vector<uint32_t> links;
    // Items count from 1 and the vector from 0, so links[0] holds item 1.
    for (uint32_t i = 1; i <= n; ++i) links.push_back(push_back(list, i));
    return links;
  }
  uint32_t current(uint32_t it) { return ctx.read32(it + kIteratorCurrent); }
};

TEST_F(ToolkitListTest, NewListIsItsOwnSentinel) {
  const uint32_t list = storage(kToolkitListSize);
  // Garbage in the iterator word shows that the constructor clears it and does not rely on zeroed
  // storage.
  plant32(list + 12, 0xDDDDDDDD);
  EXPECT_EQ(call(ConstructToolkitList, list), list);
  EXPECT_EQ(ctx.read32(list), kToolkitListVtable);
  EXPECT_EQ(ctx.read32(list + kListFirst), list + 4);
  EXPECT_EQ(ctx.read32(list + kListLast), list + 4);
  EXPECT_EQ(ctx.read32(list + kListIterators), 0u);
  EXPECT_EQ(call(IsToolkitListEmpty, list), 1u);
  EXPECT_EQ(call(CountToolkitNodes, list), 0u);

  const uint32_t copy = storage(kToolkitListSize);
  call(CopyConstructToolkitList, copy, list);
  // The copy must point at its own sentinel. Copying the words of the empty source would leave it
  // linked into the other list.
  EXPECT_EQ(ctx.read32(copy + kListFirst), copy + 4);
}

// The order of the calls builds 2, then 1 2, then 1 2 4, and the last insert puts 3 behind 2.
// Checking the ring as well catches a link that is joined in one direction only.
TEST_F(ToolkitListTest, InsertsKeepOneRing) {
  const uint32_t list = make_list();
  const uint32_t b = recomp::guest_alloc(ctx, kLinkSize), a = recomp::guest_alloc(ctx, kLinkSize);
  const uint32_t c = recomp::guest_alloc(ctx, kLinkSize), d = recomp::guest_alloc(ctx, kLinkSize);
  for (auto [link, item] : {std::pair{a, 1u}, {b, 2u}, {c, 3u}, {d, 4u}}) plant32(link + kLinkItem, item);
  call(InsertToolkitNodeAtBack, list, b);
  call(InsertToolkitNodeAtFront, list, a);
  call(InsertToolkitNodeAtBack, list, d);
  EXPECT_EQ(call(InsertToolkitNodeBefore, list, c, b), b);  // links c in after b
  EXPECT_EQ(items(list), (Items{1, 2, 3, 4}));
  expect_ring(list);
  EXPECT_EQ(call(CountToolkitNodes, list), 4u);
  EXPECT_EQ(call(IsToolkitListEmpty, list), 0u);
}

// Removal takes the link out of the ring and leaves its release to the third entry of the list's
// virtual table. The fake there releases nothing, so the link addresses stay usable for the
// comparisons.
TEST_F(ToolkitListTest, RemovalHandsTheLinkToSlotTwoAndMovesItsIterators) {
  // Where an iterator ends up when the link it stands on goes: on the link
  // that followed, on the new last link, or off an emptied list.
  struct Case {
    uint32_t count, removed, standing;  // 1-based link numbers
    // With three links, removing link 3 under the iterator sends it back to link 2, because no
    // link follows. The last row has the iterator on another link, where it must not move.
    uint32_t expected;                  // 0: off (the sentinel)
  } cases[] = {{3, 1, 1, 2}, {3, 2, 2, 3}, {3, 3, 3, 2}, {1, 1, 1, 0}, {3, 2, 1, 1}};
  for (const Case& c : cases) {
    const uint32_t list = make_list();
    const auto links = fill(list, c.count);
    const uint32_t it = make_iterator(list);
    plant32(it + kIteratorCurrent, links[c.standing - 1]);
    // The release entry takes the link as its one stack argument and the list in ecx, so the
    // callee pops 4 bytes.
    auto& dispose = fake(0x0E200000u).pops(4);
    plant_dwords(0x0E300000u, {0, 0, 0x0E200000u});
    plant32(list, 0x0E300000u);
    call(RemoveToolkitNode, list, links[c.removed - 1]);
    ASSERT_EQ(dispose.count(), 1u);
    EXPECT_EQ(dispose.last().arg(1), links[c.removed - 1]);
    EXPECT_EQ(dispose.last().ecx, list);
    // If the iterator were left on the removed link, its next step would read a link that the
    // release entry may already have freed.
    EXPECT_EQ(current(it), c.expected == 0 ? list + 4 : links[c.expected - 1])
        << c.count << " links, removed " << c.removed << ", standing on " << c.standing;
    expect_ring(list);
  }
}

// The sentinel is part of the list object, so handing it to the release entry would free memory
// that is no link. Each way of naming it has to be refused: directly, as the neighbour of an end
// link, and as either end of an empty list.
TEST_F(ToolkitListTest, TheSentinelIsNeverRemoved) {
  const uint32_t list = make_list();
  const auto links = fill(list, 2);
  auto& dispose = fake(0x0E200000u).pops(4);
  plant_dwords(0x0E300000u, {0, 0, 0x0E200000u});
  plant32(list, 0x0E300000u);
  call(RemoveToolkitNode, list, list + 4);
  EXPECT_EQ(dispose.count(), 0u);
  EXPECT_EQ(items(list), (Items{1, 2}));
  expect_ring(list);

  // Through an iterator: the link before the first one is the sentinel.
  const uint32_t it = make_iterator(list);
  call(RemoveToolkitNodeBeforeIterator, it);
  call(RewindToolkitIterator, it);
  call(MoveToolkitIteratorToFirst, it);  // the link at +4: the last one
  // The iterator is on the last link, whose following link is the sentinel again.
  call(RemoveToolkitNodeAfterIterator, it);
  EXPECT_EQ(dispose.count(), 0u);

  const uint32_t empty = make_list();
  plant32(empty, 0x0E300000u);
  // In an empty list both end words point at the sentinel, so neither removal may do anything.
  call(RemoveToolkitNodeAtBack, empty);
  call(RemoveLastToolkitNode, empty);
  EXPECT_EQ(dispose.count(), 0u);
  EXPECT_EQ(items(list), (Items{1, 2}));
}

TEST_F(ToolkitListTest, RemoveAllReleasesEveryLinkAndSendsIteratorsOff) {
  const uint32_t list = make_list();
  const auto links = fill(list, 3);
  const uint32_t it = make_iterator(list);
  // Moves the iterator off the first link, so that emptying the list has to bring it from the
  // middle to the sentinel.
  call(RetreatToolkitIterator, it);
  call(RemoveAllToolkitNodes, list);
  EXPECT_EQ(call(IsToolkitListEmpty, list), 1u);
  EXPECT_EQ(current(it), list + 4);
  for (uint32_t link : links) EXPECT_FALSE(is_live(link));
  EXPECT_TRUE(bad_deletes.empty());

  // The two one-link removals: the link at +8 and the link at +4.
  const auto more = fill(list, 3);
  // From 1 2 3 this call takes item 1, in spite of its name; the next one takes item 3.
  call(RemoveLastToolkitNode, list);
  EXPECT_EQ(items(list), (Items{2, 3}));
  call(RemoveToolkitNodeAtBack, list);
  EXPECT_EQ(items(list), (Items{2}));
  expect_ring(list);
}

// The two directions differ at the ends. Going forward, the iterator steps from the last link onto
// the sentinel and stays there; going back, it comes from the sentinel onto the last link but
// stops at the first.
TEST_F(ToolkitListTest, IteratorWalksAndStopsAtTheEnds) {
  const uint32_t list = make_list();
  const auto links = fill(list, 3);
  const uint32_t it = storage(kIteratorSize);
  EXPECT_EQ(call(ConstructToolkitListIterator, it, list), it);
  EXPECT_EQ(ctx.read32(list + kListIterators), it);
  EXPECT_EQ(current(it), links[0]);
  EXPECT_EQ(call(IsToolkitIteratorOff, it), 0u);
  EXPECT_EQ(call(IsToolkitIteratorAtFront, it), 1u);
  // On the first of three links this answers 1, just as IsToolkitIteratorAtFront does, so it is no
  // test for the last link.
  EXPECT_EQ(call(IsToolkitIteratorOnLast, it), 1u);
  call(RetreatToolkitIterator, it);
  call(RetreatToolkitIterator, it);
  EXPECT_EQ(current(it), links[2]);
  EXPECT_EQ(call(IsToolkitIteratorAtBack, it), 1u);
  call(RetreatToolkitIterator, it);
  EXPECT_EQ(call(IsToolkitIteratorOff, it), 1u);
  call(RetreatToolkitIterator, it);  // off stays off
  EXPECT_EQ(current(it), list + 4);
  call(AdvanceToolkitCursor, it);  // back along prev: from off onto the last link
  EXPECT_EQ(current(it), links[2]);
  call(RewindToolkitIterator, it);
  call(AdvanceToolkitCursor, it);  // never onto the sentinel from the first link
  EXPECT_EQ(current(it), links[0]);
  call(MoveToolkitIteratorToFirst, it);
  EXPECT_EQ(current(it), links[2]);
  call(MoveToolkitIteratorOff, it);
  EXPECT_EQ(current(it), list + 4);
  call(RewindToolkitIteratorUnchecked, it);
  EXPECT_EQ(current(it), links[0]);
  call(MoveToolkitIteratorOffUnchecked, it);
  EXPECT_EQ(current(it), list + 4);
}

// An iterator whose list word is 0 must be left alone by every call here. Guest address 0 can be
// read and written, so a missing check would not fault but would quietly work on low memory.
TEST_F(ToolkitListTest, DetachedIteratorsAndEmptyListsAnswerNo) {
  const uint32_t empty = make_list();
  const uint32_t on_empty = make_iterator(empty);
  const uint32_t detached = storage(kIteratorSize);
  call(ConstructDetachedToolkitIterator, detached);
  plant32(detached + kIteratorCurrent, 0x1234);
  // Were a list at address 0 read, it would hold one link, the one the
  // detached iterator names, and no iterators.
  const std::vector<uint32_t> low = {0, 0x1234, 0x1234, 0};
  // With these words in place, a position test that skipped the check would find the iterator's
  // link at both ends of the list at 0 and answer 1.
  plant_dwords(0, {low[0], low[1], low[2], low[3]});
  for (uint32_t it : {on_empty, detached}) {
    EXPECT_EQ(call(IsToolkitIteratorAtBack, it), 0u);
    EXPECT_EQ(call(IsToolkitIteratorAtFront, it), 0u);
  }
  // Detached and off are different states: off means standing on the sentinel of a list, and a
  // detached iterator has no list to be off.
  EXPECT_EQ(call(IsToolkitIteratorOff, detached), 0u);
  EXPECT_EQ(call(IsToolkitIteratorOff, on_empty), 1u);
  call(RetreatToolkitIterator, detached);
  call(RewindToolkitIterator, detached);
  call(MoveToolkitIteratorOff, detached);
  call(RemoveToolkitIteratorNode, detached);
  call(InsertAfterToolkitIterator, detached, 0x5678u);
  const uint32_t node = recomp::guest_alloc(ctx, kLinkSize);
  // Recognisable values in the link words show afterwards that the refused insert did not write to
  // the node either.
  plant_dwords(node, {0x11, 0x22, 0x33});
  call(InsertToolkitNodeAfterIterator, detached, node);
  EXPECT_EQ(current(detached), 0x1234u);
  // A copy of a detached iterator is detached too.
  const uint32_t copy = storage(kIteratorSize);
  call(CopyToolkitListIterator, copy, detached);
  EXPECT_EQ(ctx.read32(copy + kIteratorList), 0u);
  // The four low words must be as planted, which rules out an insert, a removal or an attachment
  // at address 0.
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ctx.read32(4 * k), low[k]) << k;
  EXPECT_EQ(ctx.read32(node), 0x11u);
  EXPECT_EQ(ctx.read32(node + 4), 0x22u);
}

// Iterators can outlive their list, so destroying the list clears their list and next words. Their
// own destructors then have nothing to detach from.
TEST_F(ToolkitListTest, DestroyingAListDetachesItsIterators) {
  const uint32_t list = make_list();
  fill(list, 2);
  const uint32_t a = make_iterator(list), b = make_iterator(list);
  call(DestroyToolkitList, list);
  EXPECT_EQ(ctx.read32(list + kListIterators), 0u);
  for (uint32_t it : {a, b}) {
    EXPECT_EQ(ctx.read32(it + kIteratorList), 0u);
    EXPECT_EQ(ctx.read32(it + kIteratorNext), 0u);
  }
  plant32(list + kListIterators, 0xBAD0BAD0);  // the dead list's memory reused
  call(DestroyToolkitListIterator, a);
  // Had the iterator kept its list, its destructor would have followed the planted word as the
  // head of a chain.
  EXPECT_EQ(ctx.read32(list + kListIterators), 0xBAD0BAD0u);
}

// The chain starts as c, b, a. Taking out b joins c to a, and taking out c makes a the head, which
// covers removal from the middle and from the head.
TEST_F(ToolkitListTest, IteratorChainAttachAndDetach) {
  const uint32_t list = make_list();
  const uint32_t a = make_iterator(list), b = make_iterator(list), c = make_iterator(list);
  EXPECT_EQ(ctx.read32(list + kListIterators), c);  // new ones go to the head
  call(DetachToolkitIterator, list, b);
  EXPECT_EQ(ctx.read32(c + kIteratorNext), a);
  EXPECT_EQ(ctx.read32(b + kIteratorNext), 0u);
  call(DetachToolkitIterator, list, c);
  EXPECT_EQ(ctx.read32(list + kListIterators), a);
  plant32(b + kIteratorNext, 0x777);
  // The next word of an iterator is cleared when it is found in the chain. Here b is not found, so
  // its 0x777 has to stay.
  call(DetachToolkitIterator, list, b);  // not in the chain: nothing
  EXPECT_EQ(ctx.read32(b + kIteratorNext), 0x777u);
  EXPECT_EQ(ctx.read32(list + kListIterators), a);
}

TEST_F(ToolkitListTest, IteratorCopiesAndAssignments) {
  const uint32_t one = make_list(), two = make_list();
  const auto links = fill(one, 2);
  const auto others = fill(two, 2);
  const uint32_t a = make_iterator(one);
  call(RetreatToolkitIterator, a);
  const uint32_t copy = storage(kIteratorSize);
  EXPECT_EQ(call(CopyToolkitListIterator, copy, a), copy);
  EXPECT_EQ(current(copy), links[1]);
  // The copy is attached to the list in its own right and becomes the head of the chain, so later
  // removals will move it as well.
  EXPECT_EQ(ctx.read32(one + kListIterators), copy);
  EXPECT_EQ(call(ToolkitIteratorsEqual, a, copy), 1u);
  EXPECT_EQ(call(ToolkitIteratorsDiffer, a, copy), 0u);
  // One list at another node, and another list at the same node, differ.
  plant32(copy + kIteratorCurrent, links[0]);
  EXPECT_EQ(call(ToolkitIteratorsEqual, a, copy), 0u);
  EXPECT_EQ(call(ToolkitIteratorsDiffer, a, copy), 1u);
  plant32(copy + kIteratorCurrent, links[1]);
  plant32(copy + kIteratorList, two);
  EXPECT_EQ(call(ToolkitIteratorsEqual, a, copy), 0u);
  EXPECT_EQ(call(ToolkitIteratorsDiffer, a, copy), 1u);
  // The copy still hangs in the first list's chain, so its list word is put back before the
  // assignment, which has to detach it from that chain.
  plant32(copy + kIteratorList, one);

  EXPECT_EQ(call(AssignToolkitListIterator, copy, copy), copy);
  const uint32_t b = make_iterator(two);
  call(AssignToolkitListIteratorAlt, copy, b);  // moves to the other list's chain
  // Assignment changes list, link and chain together: the first list is left with a, and the
  // second has the copy in front of b.
  EXPECT_EQ(ctx.read32(copy + kIteratorList), two);
  EXPECT_EQ(current(copy), others[0]);
  EXPECT_EQ(ctx.read32(one + kListIterators), a);
  EXPECT_EQ(ctx.read32(two + kListIterators), copy);
  EXPECT_EQ(call(ToolkitIteratorsDiffer, a, copy), 1u);

  call(AttachToolkitIteratorToList, copy, one);
  // Attaching puts the iterator on the first link of its new list, not on the link it held before.
  EXPECT_EQ(current(copy), links[0]);
  EXPECT_EQ(ctx.read32(two + kListIterators), b);
  EXPECT_EQ(ctx.read32(one + kListIterators), copy);

  // Attached to no list it is only detached: nothing is read or written at
  // the guest's first page as if a list lay there.
  plant_dwords(0, {0, 0x1234, 0x1234, 0});
  call(AttachToolkitIteratorToList, copy, 0u);
  EXPECT_EQ(ctx.read32(copy + kIteratorList), 0u);
  // Detaching keeps the old link in the iterator. The zero list word is what tells that it no
  // longer belongs anywhere.
  EXPECT_EQ(current(copy), links[0]);
  EXPECT_EQ(ctx.read32(one + kListIterators), a);
  EXPECT_EQ(ctx.read32(12), 0u) << "no chain at list 0";
}

// The iterator stays on link 1 while one node goes behind it and one in front. Once it is off,
// inserting in front of the sentinel means inserting at the back.
TEST_F(ToolkitListTest, InsertsAtAnIterator) {
  const uint32_t list = make_list();
  const auto links = fill(list, 2);
  const uint32_t it = make_iterator(list);
  const uint32_t x = recomp::guest_alloc(ctx, kLinkSize), y = recomp::guest_alloc(ctx, kLinkSize);
  plant32(x + kLinkItem, 10);
  plant32(y + kLinkItem, 20);
  call(InsertToolkitNodeAfterIterator, it, x);  // after link 1
  call(InsertAfterToolkitIterator, it, y);      // between link 1 and its prev: at the front
  EXPECT_EQ(items(list), (Items{20, 1, 10, 2}));
  const uint32_t z = recomp::guest_alloc(ctx, kLinkSize);
  plant32(z + kLinkItem, 30);
  call(MoveToolkitIteratorOff, it);
  call(InsertAfterToolkitIterator, it, z);  // off: at the back
  EXPECT_EQ(items(list), (Items{20, 1, 10, 2, 30}));
  expect_ring(list);

  call(RewindToolkitIterator, it);
  call(RetreatToolkitIterator, it);  // on link 1
  // From 20 1 10 2 30 with the iterator on 1, the three calls take 20, 10 and then 1 itself. The
  // last one moves the iterator on to the link of item 2.
  call(RemoveToolkitNodeBeforeIterator, it);
  call(RemoveToolkitNodeAfterIterator, it);
  call(RemoveToolkitIteratorNode, it);
  EXPECT_EQ(items(list), (Items{2, 30}));
  EXPECT_EQ(current(it), links[1]);
  expect_ring(list);
}

// The other list's links go in front of the link the iterator stands on, or to the back when it is
// off: standing on 2, the list 1 2 with 11 12 becomes 1 11 12 2.
TEST_F(ToolkitListTest, MovingAListInSplicesItsLinks) {
  struct Case {
    uint32_t standing;  // 0: off
    Items expected;
  } cases[] = {{1, {11, 12, 1, 2}}, {2, {1, 11, 12, 2}}, {0, {1, 2, 11, 12}}};
  for (const Case& c : cases) {
    const uint32_t list = make_list(), other = make_list();
    const auto links = fill(list, 2);
    push_back(other, 11);
    push_back(other, 12);
    const uint32_t it = make_iterator(list);
    const uint32_t watcher = make_iterator(other);
    plant32(it + kIteratorCurrent, c.standing == 0 ? list + 4 : links[c.standing - 1]);
    call(MoveToolkitListIn, list, it, other);
    EXPECT_EQ(items(list), c.expected);
    EXPECT_EQ(call(IsToolkitListEmpty, other), 1u);
    // The links now belong to another ring, so an iterator of the emptied list must be sent to its
    // own sentinel and not travel with them.
    EXPECT_EQ(current(watcher), other + 4);
    expect_ring(list);
    expect_ring(other);
  }
  const uint32_t list = make_list(), empty = make_list();
  fill(list, 2);
  // Splicing an empty list must not join its sentinel into the ring.
  call(MoveToolkitListToBack, list, empty);
  EXPECT_EQ(items(list), (Items{1, 2}));
  const uint32_t other = make_list();
  push_back(other, 7);
  call(MoveToolkitListToBack, list, other);
  EXPECT_EQ(items(list), (Items{1, 2, 7}));
  EXPECT_EQ(ctx.read32(list + kListIterators), 0u);  // the temporary iterator went
  // Into itself, at an iterator of either list: nothing moves.
  const uint32_t foreign = make_iterator(other);
  // Moving a list into itself would cut the ring at its own links, so it is refused whichever list
  // the iterator belongs to.
  call(MoveToolkitListIn, list, foreign, list);
  call(MoveToolkitListIn, list, make_iterator(list), list);
  EXPECT_EQ(items(list), (Items{1, 2, 7}));
  expect_ring(list);
  // At one of the moved list's own links, or through an iterator on no list
  // (its link may be gone), nothing moves; at a third list's link the links
  // go into that list.
  const uint32_t source = make_list(), third = make_list();
  push_back(source, 5);
  push_back(third, 8);
  // The insertion point would be one of the links being moved, which leaves no place in the target
  // ring to join them to.
  call(MoveToolkitListIn, list, make_iterator(source), source);
  const uint32_t loose = make_iterator(third);
  // Clearing the list word alone leaves the iterator naming a link of the third list. The call
  // must go by the missing list and not use that link.
  plant32(loose + kIteratorList, 0);
  call(MoveToolkitListIn, list, loose, source);
  EXPECT_EQ(items(source), (Items{5}));
  expect_ring(source);
  call(MoveToolkitListIn, list, make_iterator(third), source);
  // The iterator's link decides where the links go, not the list given as the first argument: 5
  // lands in front of 8, and the first list keeps 1 2 7.
  EXPECT_EQ(items(third), (Items{5, 8}));
  EXPECT_EQ(call(IsToolkitListEmpty, source), 1u);
  EXPECT_EQ(items(list), (Items{1, 2, 7}));
  expect_ring(third);
}

// In spite of the name, the copies go to the back and keep their order: 3 with 1 2 becomes 3 1 2.
// The source keeps its own links.
TEST_F(ToolkitListTest, CopiesGoBehindTheLastLinkInOrder) {
  const uint32_t list = make_list(), other = make_list();
  push_back(list, 3);
  push_back(other, 1);
  push_back(other, 2);
  call(PrependToolkitListCopies, list, other);
  EXPECT_EQ(items(list), (Items{3, 1, 2}));
  EXPECT_EQ(items(other), (Items{1, 2}));
  expect_ring(list);
  call(PrependToolkitListCopies, list, make_list());
  EXPECT_EQ(items(list), (Items{3, 1, 2}));
  // A list copied into itself is copied once.
  call(PrependToolkitListCopies, list, list);
  EXPECT_EQ(items(list), (Items{3, 1, 2, 3, 1, 2}));
  expect_ring(list);

  const uint32_t link = storage(kLinkSize);
  plant_dwords(link, {0x1111, 0x2222, 99});
  const uint32_t copy = call(CopyToolkitLink, list, link);
  // A copied link belongs to no ring, so it takes over the item but starts with both neighbours at
  // 0.
  EXPECT_EQ(ctx.read32(copy + kLinkPrev), 0u);
  EXPECT_EQ(ctx.read32(copy + kLinkNext), 0u);
  EXPECT_EQ(ctx.read32(copy + kLinkItem), 99u);
  EXPECT_EQ(block_size(copy), kLinkSize);
  call(DeleteToolkitNode, list, copy);
  EXPECT_FALSE(is_live(copy));
}

// The run goes from the second iterator's link to the end of its list: standing on 12 in 11 12 13,
// it moves 12 and 13 in front of 2 and leaves 11.
TEST_F(ToolkitListTest, RelinkMovesTheOtherListsRunInFrontOfTheFirstIterator) {
  const uint32_t list = make_list(), other = make_list();
  const auto links = fill(list, 3);
  const auto others = std::vector<uint32_t>{push_back(other, 11), push_back(other, 12), push_back(other, 13)};
  const uint32_t first = make_iterator(list);
  call(RetreatToolkitIterator, first);  // on 2
  const uint32_t second = make_iterator(other);
  call(RetreatToolkitIterator, second);  // on 12
  const uint32_t bystander = make_iterator(other);
  call(MoveToolkitIteratorToFirst, bystander);  // on 13
  call(RelinkToolkitListRange, list, first, second, other);
  EXPECT_EQ(items(list), (Items{1, 12, 13, 2, 3}));
  EXPECT_EQ(items(other), (Items{11}));
  expect_ring(list);
  expect_ring(other);
  // The first iterator now stands on the first moved link, 12. Iterators of the other list that
  // stood on moved links are sent off.
  EXPECT_EQ(current(first), others[1]);
  EXPECT_EQ(current(second), other + 4);
  EXPECT_EQ(current(bystander), other + 4);

  // Both iterators on this list would put one sentinel into the other's
  // ring: nothing happens. Nor with the second iterator off.
  const uint32_t third = make_iterator(list);
  call(RelinkToolkitListRange, list, first, third, other);
  // The earlier call has already sent the second iterator off, so it names no link at which a run
  // could begin.
  call(RelinkToolkitListRange, list, first, second, other);
  call(RelinkToolkitListRange, list, first, first, list);
  EXPECT_EQ(items(list), (Items{1, 12, 13, 2, 3}));
  EXPECT_EQ(items(other), (Items{11}));

  // The whole other list, to the back of this one.
  const uint32_t all = make_iterator(other);
  // With the first iterator off, the place in front of it is the back of the list.
  call(MoveToolkitIteratorOff, first);
  call(RelinkToolkitListRange, list, first, all, other);
  EXPECT_EQ(items(list), (Items{1, 12, 13, 2, 3, 11}));
  EXPECT_EQ(call(IsToolkitListEmpty, other), 1u);
  expect_ring(list);
  expect_ring(other);
}

// A cursor list is a list with an iterator of its own inside the object. That cursor sits in the
// iterator chain like others, so it follows removals and has to be detached when the list is
// destroyed.
TEST_F(ToolkitListTest, CursorListCopiesAssignsAndEmptiesItself) {
  const uint32_t cursor_list = storage(kToolkitCursorListSize);
  EXPECT_EQ(call(ConstructToolkitCursorList, cursor_list), cursor_list);
  EXPECT_EQ(ctx.read32(cursor_list), kToolkitCursorListVtable);
  const uint32_t cursor = cursor_list + kCursorListCursor;
  EXPECT_EQ(ctx.read32(cursor + kIteratorList), cursor_list);
  // The new list is empty, so its cursor can only stand on the sentinel.
  EXPECT_EQ(current(cursor), cursor_list + 4);
  EXPECT_EQ(ctx.read32(cursor_list + kListIterators), cursor);

  const uint32_t source = make_list();
  fill(source, 2);
  const uint32_t copy = storage(kToolkitCursorListSize);
  EXPECT_EQ(call(CopyToolkitCursorList, copy, source), copy);
  EXPECT_EQ(ctx.read32(copy), kToolkitCursorListVtable);
  EXPECT_EQ(items(copy), (Items{1, 2}));
  // The source is a plain list without a cursor, so the copy sets its own one on its own first
  // link.
  EXPECT_EQ(current(copy + kCursorListCursor), ctx.read32(copy + kListFirst));

  EXPECT_EQ(call(AssignToolkitList, cursor_list, copy), cursor_list);
  EXPECT_EQ(items(cursor_list), (Items{1, 2}));
  // Assignment begins by giving up the target's links. Without a check for the same list, this
  // call would leave nothing to copy.
  EXPECT_EQ(call(AssignToolkitList, cursor_list, cursor_list), cursor_list);
  EXPECT_EQ(items(cursor_list), (Items{1, 2}));
  // Assigned into, a list gives up its own links first.
  const uint32_t one = make_list();
  fill(one, 1);
  EXPECT_EQ(call(AssignToolkitList, cursor_list, one), cursor_list);
  EXPECT_EQ(items(cursor_list), (Items{1}));
  EXPECT_EQ(call(AssignToolkitList, cursor_list, copy), cursor_list);

  const uint32_t blocks = live_blocks();
  call(DestroyToolkitCursorList, copy);
  EXPECT_EQ(live_blocks(), blocks - 2);  // both links released through slot 2
  // Destruction ends in the plain list's part, which leaves that class's virtual table in the
  // object.
  EXPECT_EQ(ctx.read32(copy), kToolkitListVtable);
  EXPECT_EQ(ctx.read32(copy + kListIterators), 0u);

  EXPECT_EQ(call(DeleteToolkitCursorList, cursor_list, 1u), cursor_list);
  EXPECT_FALSE(is_live(cursor_list));
  // Counted from before both calls: two links of the copy, two links of the other list and that
  // list's own storage.
  EXPECT_EQ(live_blocks(), blocks - 5);
  // Flags without bit 0 destroy the list, its links too, but keep its storage.
  const uint32_t kept = storage(kToolkitCursorListSize);
  call(ConstructToolkitCursorList, kept);
  fill(kept, 2);
  const uint32_t with_links = live_blocks();
  EXPECT_EQ(call(DeleteToolkitCursorList, kept, 2u), kept);
  EXPECT_TRUE(is_live(kept));
  EXPECT_EQ(live_blocks(), with_links - 2);
  EXPECT_TRUE(bad_deletes.empty());
}

// These entries work on the first two words of whatever object they get. IsToolkitIteratorOnList,
// for one, just compares the first word with the given value, which in an iterator is its list.
TEST_F(ToolkitListTest, SmallEntriesActOnTheirWords) {
  const uint32_t o = storage(8), other = storage(8);
  plant_dwords(o, {5, 6});
  plant_dwords(other, {5, 9});
  for (auto entry : {ToolkitKeepSelfA.address, ToolkitKeepSelfB.address, ToolkitKeepSelfC.address,
                     ToolkitKeepSelfD.address})
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(entry, o, 77u)), o);
  EXPECT_EQ(call(GetToolkitSecondWord, o), 6u);
  EXPECT_EQ(call(SetToolkitSecondWord, o, 8u), 8u);
  EXPECT_EQ(call(CopyToolkitSecondWord, o, other), o);
  // The first words are equal at this point, so the 9 shows the copied second word and the next
  // comparisons still hold.
  EXPECT_EQ(ctx.read32(o + 4), 9u);
  EXPECT_EQ(call(ToolkitFirstWordsEqualA, o, other), 1u);
  EXPECT_EQ(call(ToolkitFirstWordsEqualB, o, other), 1u);
  EXPECT_EQ(call(IsToolkitIteratorOnList, o, 5u), 1u);
  EXPECT_EQ(call(IsToolkitFirstWord, o, 6u), 0u);
  plant32(other, 4);
  EXPECT_EQ(call(ToolkitFirstWordsEqualA, o, other), 0u);
  for (auto entry : {ClearToolkitWordPairA.address, ClearToolkitWordPairB.address}) {
    plant_dwords(o, {0x05050505, 0x06060606});  // every byte set
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(entry, o)), o);
    EXPECT_EQ(ctx.read64(o), 0u);
  }
}

// Bit 1 of the flags makes the vector forms work through the counted array, and bit 0 releases the
// block, which begins at the count word and not at the first object.
TEST_F(ToolkitListTest, DeletingDestructorsOfTheListClasses) {
  const uint32_t list = make_list();
  const uint32_t it = make_iterator(list);
  EXPECT_EQ(call(DeleteToolkitListIterator, it, 1u), it);
  EXPECT_FALSE(is_live(it));
  EXPECT_EQ(ctx.read32(list + kListIterators), 0u);
  EXPECT_EQ(call(DeleteToolkitList, list, 1u), list);
  EXPECT_FALSE(is_live(list));

  // Two lists in an array, destroyed from the last; the block is released
  // from its count.
  const uint32_t array = recomp::guest_alloc(ctx, 4 + 2 * kToolkitListSize);
  plant32(array, 2);
  const uint32_t first = array + 4, second = first + kToolkitListSize;
  ConstructToolkitList(ctx, first);
  ConstructToolkitList(ctx, second);
  // One iterator on each list tells whether that list's destructor ran, since destruction clears
  // the iterator's list word.
  const uint32_t a = make_iterator(first), b = make_iterator(second);
  EXPECT_EQ(call(DeleteToolkitListVector, first, 2u), first);
  EXPECT_EQ(ctx.read32(a + kIteratorList), 0u);
  EXPECT_EQ(ctx.read32(b + kIteratorList), 0u);
  EXPECT_TRUE(is_live(array));
  // The count is written again for a second pass over the same two lists, this time with bit 0
  // set.
  plant32(array, 2);
  EXPECT_EQ(call(DeleteToolkitListVector, first, 3u), first);
  EXPECT_FALSE(is_live(array));

  const uint32_t objects = recomp::guest_alloc(ctx, 4 + 8);
  // Both objects start with a zero first word, so the virtual table found there afterwards comes
  // from the destructor.
  plant_dwords(objects, {2, 0, 0});
  EXPECT_EQ(call(DeleteToolkitObjectVector, objects + 4, 2u), objects + 4);
  EXPECT_EQ(ctx.read32(objects + 4), kToolkitObjectVtable);
  EXPECT_EQ(ctx.read32(objects + 8), kToolkitObjectVtable);
  EXPECT_EQ(call(DeleteToolkitListItemVector, objects + 4, 3u), objects + 4);
  EXPECT_FALSE(is_live(objects));
  EXPECT_TRUE(bad_deletes.empty());
}

// The vector forms of both iterator kinds: every element of the counted
// array detached from its list, the block released only with bit 0; without
// bit 1 the scalar form on the one iterator.
TEST_F(ToolkitListTest, VectorFormsOfBothIteratorKindsDetachEveryElement) {
  const struct {
    const char* kind;
    // A plain function pointer gives both constructors one form, which lets the same checks run
    // for either kind.
    uint32_t (*construct)(GuestContext&, uint32_t, uint32_t);
    uint32_t vector;
  } kinds[] = {
      {"first kind", [](GuestContext& c, uint32_t it, uint32_t list) { return ConstructToolkitListIterator(c, it, list); },
       DeleteToolkitListIteratorVector.address},
      {"second kind", [](GuestContext& c, uint32_t it, uint32_t list) { return ConstructToolkitCursorIterator(c, it, list); },
       DeleteToolkitCursorIteratorVector.address},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    const uint32_t list = make_list();
    fill(list, 2);
    const uint32_t array = recomp::guest_alloc(ctx, 4 + 3 * kIteratorSize);
    plant32(array, 3);
    const uint32_t it[3] = {array + 4, array + 4 + kIteratorSize, array + 4 + 2 * kIteratorSize};
    for (uint32_t e : it) k.construct(ctx, e, list);
    // In the first round this iterator is attached after the array's elements and in the second
    // round before them, so detaching has to join the chain correctly around it both times.
    const uint32_t outside = make_iterator(list);  // not in the array: stays attached
    for (uint32_t flags : {2u, 3u}) {
      EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(k.vector, it[0], flags)), it[0]);
      for (uint32_t e : it) EXPECT_EQ(ctx.read32(e + kIteratorNext), 0u) << flags;
      EXPECT_EQ(ctx.read32(list + kListIterators), outside) << flags;
      EXPECT_EQ(ctx.read32(outside + kIteratorNext), 0u) << flags;
      EXPECT_EQ(is_live(array), flags == 2);
      // The round with flags 2 leaves the block in place but its iterators detached. They are
      // built again so that the round with flags 3 has something to detach.
      if (flags == 2)
        for (uint32_t e : it) k.construct(ctx, e, list);
    }
    // the scalar form through the vector entry
    const uint32_t one = recomp::guest_alloc(ctx, kIteratorSize);
    k.construct(ctx, one, list);
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(k.vector, one, 1u)), one);
    EXPECT_FALSE(is_live(one));
    EXPECT_EQ(ctx.read32(list + kListIterators), outside);
  }
  EXPECT_TRUE(bad_deletes.empty());
}

// The copy of the second kind: the same list and link, attached at the
// chain's head; a copy of a detached iterator stays detached.
TEST_F(ToolkitListTest, CursorIteratorCopiesJoinTheOriginalsList) {
  const uint32_t list = make_list();
  const auto links = fill(list, 3);
  const uint32_t original = storage(kIteratorSize);
  ConstructToolkitCursorIterator(ctx, original, list);
  // The last link, not the first, shows that the copy takes over the position and does not start
  // afresh.
  plant32(original + kIteratorCurrent, links[2]);
  const uint32_t copy = storage(kIteratorSize);
  EXPECT_EQ(call(CopyToolkitCursorIterator, copy, original), copy);
  EXPECT_EQ(ctx.read32(copy + kIteratorList), list);
  EXPECT_EQ(current(copy), links[2]);
  EXPECT_EQ(ctx.read32(list + kListIterators), copy);
  EXPECT_EQ(ctx.read32(copy + kIteratorNext), original);
  // removing the link it stands on moves the copy too
  plant_dwords(0x0E300000u, {0, 0, 0x0E200000u});
  fake(0x0E200000u).pops(4);
  plant32(list, 0x0E300000u);
  call(RemoveToolkitNode, list, links[2]);
  // Nothing follows the removed last link, so the copy goes back to the link before it, which it
  // can do because it is in the chain.
  EXPECT_EQ(current(copy), links[1]);

  const uint32_t detached = storage(kIteratorSize);
  plant_dwords(detached, {0, 0x1234, 0});
  const uint32_t other = storage(kIteratorSize);
  plant32(other + kIteratorNext, 0x5555);
  call(CopyToolkitCursorIterator, other, detached);
  EXPECT_EQ(ctx.read32(other + kIteratorList), 0u);
  // The link word is copied even though there is no list, and the chain of the other list keeps
  // its head.
  EXPECT_EQ(current(other), 0x1234u);
  EXPECT_EQ(ctx.read32(list + kListIterators), copy);
}

TEST_F(ToolkitListTest, TheRootObjectIsItsVirtualTable) {
  const uint32_t object = storage(8);
  plant_dwords(object, {0xAAAA, 0xBBBB});
  EXPECT_EQ(call(ConstructToolkitObject, object), object);
  EXPECT_EQ(ctx.read32(object), kToolkitObjectVtable);
  // The constructor writes one word, so data that follows the virtual table keeps its value.
  EXPECT_EQ(ctx.read32(object + 4), 0xBBBBu);
}

}  // namespace
}  // namespace game::harvolink::test
