// The toolkit's singly linked list and its cursors: the tail, removal after a
// position with the cursors that follow it, the cursor ring, copies.
#include "harvolink/toolkit_slist.h"
#include "toolkit_test.h"

namespace game::harvolink::test {
namespace {

using Items = std::vector<uint32_t>;

class ToolkitSingleListTest : public ToolkitTest {
 protected:
  // Links: 8 bytes, +0 next, +4 a value. Slot 1 copies one, slot 2 releases it.
  static constexpr uint32_t kTable = 0x0E300000u;
  static constexpr uint32_t kCopy = 0x0E200000u;

  ToolkitSingleListTest() {
    install_function(kCopy, [](GuestContext& c) {
      recomp::detail::Shape<recomp::Thiscall, uint32_t(uint32_t, uint32_t)>::serve(
          c, [](GuestContext& g, uint32_t, uint32_t link) {
            const uint32_t copy = recomp::guest_alloc(g, 8);
            g.write32(copy, 0);
            g.write32(copy + 4, g.read32(link + 4));
            return copy;
          });
    });
    plant_dwords(kTable, {0, kCopy, DeleteToolkitNode.address});
  }

  uint32_t make_single() {
    const uint32_t list = storage(kToolkitSingleListSize);
    ConstructToolkitSingleList(ctx, list);
    plant32(list, kTable);
    return list;
  }
  uint32_t append(uint32_t list, uint32_t value) {
    const uint32_t link = recomp::guest_alloc(ctx, 8);
    plant_dwords(link, {0, value});
    AppendToolkitSingleNode(ctx, list, link);
    return link;
  }
  Items values(uint32_t list) {
    Items out;
    for (uint32_t l = ctx.read32(list + kSingleFirst); l != list + 4 && out.size() < 100; l = ctx.read32(l))
      out.push_back(ctx.read32(l + 4));
    return out;
  }
  uint32_t tail(uint32_t list) { return ctx.read32(list + kSingleTail); }
  uint32_t make_cursor(uint32_t list) {
    const uint32_t c = storage(kCursorSize);
    ConstructToolkitCursor(ctx, c, list);
    return c;
  }
  uint32_t position(uint32_t cursor) { return ctx.read32(cursor + kCursorPosition); }
  // The ring of cursors from the list's head.
  Items ring(uint32_t list) {
    Items out;
    const uint32_t head = ctx.read32(list + kSingleCursors);
    if (head == 0) return out;
    uint32_t c = head;
    do {
      out.push_back(c);
      c = ctx.read32(c + kCursorNext);
    } while (c != head && out.size() < 100);
    return out;
  }
};

TEST_F(ToolkitSingleListTest, NewListAndInserts) {
  const uint32_t list = storage(kToolkitSingleListSize);
  EXPECT_EQ(call(ConstructToolkitSingleList, list), list);
  EXPECT_EQ(ctx.read32(list), kToolkitSingleListVtable);
  EXPECT_EQ(ctx.read32(list + kSingleFirst), list + 4);
  EXPECT_EQ(tail(list), list + 4);
  EXPECT_EQ(call(IsToolkitSingleListEmpty, list), 1u);

  const uint32_t b = recomp::guest_alloc(ctx, 8), a = recomp::guest_alloc(ctx, 8), c = recomp::guest_alloc(ctx, 8);
  plant_dwords(a, {0, 1}), plant_dwords(b, {0, 2}), plant_dwords(c, {0, 3});
  call(AppendToolkitSingleNode, list, b);
  call(InsertToolkitSingleNodeAtFront, list, a);
  EXPECT_EQ(tail(list), b);
  call(InsertToolkitNodeAfter, list, c, b);
  EXPECT_EQ(values(list), (Items{1, 2, 3}));
  EXPECT_EQ(tail(list), c);
  EXPECT_EQ(ctx.read32(c), list + 4);
  EXPECT_EQ(call(CountToolkitSingleNodes, list), 3u);
  EXPECT_EQ(call(IsToolkitSingleListEmpty, list), 0u);
}

TEST_F(ToolkitSingleListTest, RemovalAfterAPosition) {
  const uint32_t list = make_single();
  const uint32_t a = append(list, 1), b = append(list, 2), c = append(list, 3);
  call(RemoveNextToolkitNode, list, b);  // the tail goes: b is the tail now
  EXPECT_EQ(values(list), (Items{1, 2}));
  EXPECT_EQ(tail(list), b);
  EXPECT_FALSE(is_live(c));
  const size_t deletes = deleted.size();
  call(RemoveNextToolkitNode, list, b);  // nothing follows the tail
  EXPECT_EQ(deleted.size(), deletes);
  EXPECT_EQ(values(list), (Items{1, 2}));
  call(RemoveFirstToolkitSingleNode, list);
  call(RemoveFirstToolkitSingleNode, list);
  EXPECT_EQ(call(IsToolkitSingleListEmpty, list), 1u);
  EXPECT_EQ(tail(list), list + 4);
  EXPECT_FALSE(is_live(a));
  call(RemoveFirstToolkitSingleNode, list);  // empty: nothing, the sentinel stays
  EXPECT_EQ(deleted.size(), deletes + 2);
  EXPECT_TRUE(bad_deletes.empty());

  append(list, 4), append(list, 5);
  call(RemoveAllToolkitSingleNodes, list);
  EXPECT_EQ(call(IsToolkitSingleListEmpty, list), 1u);
}

TEST_F(ToolkitSingleListTest, CursorWalksToTheTailAndStays) {
  const uint32_t empty = make_single();
  const uint32_t idle = make_cursor(empty);
  EXPECT_EQ(position(idle), empty + 4);
  call(AdvanceToolkitCursor, idle);
  EXPECT_EQ(position(idle), empty + 4);
  EXPECT_EQ(call(IsToolkitCursorAtStart, idle), 0u);  // an empty list has no first element

  const uint32_t list = make_single();
  const uint32_t a = append(list, 1), b = append(list, 2), c = append(list, 3);
  const uint32_t cursor = storage(kCursorSize);
  EXPECT_EQ(call(ConstructToolkitCursor, cursor, list), cursor);
  EXPECT_EQ(call(IsToolkitCursorAtStart, cursor), 1u);
  for (uint32_t expected : {a, b, c, c}) {
    call(AdvanceToolkitCursor, cursor);
    EXPECT_EQ(position(cursor), expected);
  }
  call(MoveToolkitIteratorOffUnchecked, cursor);  // to the first element
  EXPECT_EQ(position(cursor), list + 4);
  call(AdvanceToolkitCursorFast, cursor);
  EXPECT_EQ(position(cursor), a);
  call(RewindToolkitIteratorUnchecked, cursor);  // to the end
  EXPECT_EQ(position(cursor), c);

  const uint32_t detached = storage(kCursorSize);
  plant32(detached + kCursorList, 0);  // on no list
  plant32(detached + kCursorPosition, a);
  call(AdvanceToolkitCursor, detached);
  EXPECT_EQ(position(detached), a);
}

TEST_F(ToolkitSingleListTest, RemovingThroughACursor) {
  const uint32_t list = make_single();
  const uint32_t a = append(list, 1), b = append(list, 2), c = append(list, 3);
  const uint32_t cursor = make_cursor(list);
  call(RemoveAfterToolkitCursor, cursor);  // at the start: the first element
  EXPECT_EQ(values(list), (Items{2, 3}));
  EXPECT_FALSE(is_live(a));
  call(AdvanceToolkitCursor, cursor);  // on b
  call(RemoveAfterToolkitCursor, cursor);
  EXPECT_EQ(values(list), (Items{2}));
  EXPECT_EQ(tail(list), b);
  EXPECT_FALSE(is_live(c));
  const size_t deletes = deleted.size();
  call(RemoveAfterToolkitCursor, cursor);  // on the tail: nothing after it
  // The element after the designated one: at the tail the designated one is
  // the end, and the first element must not go in its place.
  call(RemoveSecondAfterToolkitCursor, cursor);
  EXPECT_EQ(deleted.size(), deletes);
  EXPECT_EQ(values(list), (Items{2}));

  const uint32_t d = append(list, 4), e = append(list, 5);
  const uint32_t front = make_cursor(list);
  call(RemoveSecondAfterToolkitCursor, front);  // designates b, removes d
  EXPECT_EQ(values(list), (Items{2, 5}));
  EXPECT_FALSE(is_live(d));
  EXPECT_TRUE(is_live(e));

  // A cursor on no list removes nothing.
  const uint32_t none = storage(kCursorSize);
  plant_dwords(none, {0, e, 0});
  const size_t before = deleted.size();
  call(RemoveAfterToolkitCursor, none);
  EXPECT_EQ(deleted.size(), before);
  EXPECT_EQ(values(list), (Items{2, 5}));
}

TEST_F(ToolkitSingleListTest, RemovalsMoveEveryCursorOfTheRing) {
  const uint32_t list = make_single();
  const uint32_t a = append(list, 1), b = append(list, 2), c = append(list, 3);
  const uint32_t x = make_cursor(list), y = make_cursor(list), z = make_cursor(list);
  EXPECT_EQ(ring(list), (Items{x, z, y}));  // each new one right after the head
  for (uint32_t k : {x, y}) plant32(k + kCursorPosition, b);
  plant32(z + kCursorPosition, a);
  call(RemoveNextToolkitNode, list, a);  // removes b
  EXPECT_EQ(position(x), c);
  EXPECT_EQ(position(y), c);
  EXPECT_EQ(position(z), a);  // stood before b: now designates c

  call(RemoveAllToolkitSingleNodes, list);
  for (uint32_t k : {x, y, z}) EXPECT_EQ(position(k), list + 4);

  call(DestroyToolkitCursor, x);  // the head leaves: its predecessor heads
  EXPECT_EQ(ring(list), (Items{y, z}));
  call(DetachToolkitCursor, list, storage(kCursorSize));  // not in the ring
  EXPECT_EQ(ring(list), (Items{y, z}));
  call(DetachToolkitCursor, list, z);
  EXPECT_EQ(ring(list), (Items{y}));
  EXPECT_EQ(ctx.read32(y + kCursorNext), y);
  call(DestroyToolkitCursor, y);
  EXPECT_EQ(ctx.read32(list + kSingleCursors), 0u);
  call(DetachToolkitCursor, list, y);  // an empty ring: nothing
  EXPECT_EQ(ctx.read32(list + kSingleCursors), 0u);
}

TEST_F(ToolkitSingleListTest, CursorCopiesAndAssignments) {
  const uint32_t one = make_single(), two = make_single();
  const uint32_t a = append(one, 1);
  const uint32_t b = append(two, 2);
  const uint32_t x = make_cursor(one);
  call(AdvanceToolkitCursor, x);
  const uint32_t copy = storage(kCursorSize);
  EXPECT_EQ(call(CopyToolkitCursor, copy, x), copy);
  EXPECT_EQ(position(copy), a);
  EXPECT_EQ(ring(one), (Items{x, copy}));
  EXPECT_EQ(call(ToolkitCursorsEqual, x, copy), 1u);

  EXPECT_EQ(call(AssignToolkitCursor, copy, copy), copy);
  EXPECT_EQ(ring(one), (Items{x, copy}));
  const uint32_t y = make_cursor(two);
  call(AdvanceToolkitCursor, y);
  call(AssignToolkitCursor, copy, y);
  EXPECT_EQ(ring(one), (Items{x}));
  EXPECT_EQ(ring(two), (Items{y, copy}));
  EXPECT_EQ(position(copy), b);
  EXPECT_EQ(call(ToolkitCursorsDiffer, x, copy), 1u);

  const uint32_t loose = storage(kCursorSize), detached = storage(kCursorSize);
  plant_dwords(detached, {0, 0, 0});  // on no list
  EXPECT_EQ(call(CopyToolkitCursor, loose, detached), loose);
  EXPECT_EQ(ctx.read32(loose + kCursorList), 0u);
  call(DestroyToolkitCursor, loose);

  // Cursors of one list differ by position.
  const uint32_t start = make_cursor(one);
  EXPECT_EQ(call(ToolkitCursorsEqual, x, start), 0u);
  // Assigned a cursor on no list, a cursor leaves its ring and joins none:
  // nothing is written where a list at address 0 would keep its ring (its
  // ring's head at 12, empty) nor along a ring walked from address 0 (whose
  // next word at 8 names the cursor).
  const std::vector<uint32_t> low = {0x11111111, 0x22222222, x, 0};
  plant_dwords(0, {low[0], low[1], low[2], low[3]});
  EXPECT_EQ(call(AssignToolkitCursor, x, detached), x);
  EXPECT_EQ(ctx.read32(x + kCursorList), 0u);
  EXPECT_EQ(ring(one), (Items{start}));
  // Taking a cursor out of a list with none leaves the list alone.
  const uint32_t empty = make_single();
  call(DetachToolkitCursor, empty, x);
  EXPECT_EQ(ctx.read32(empty + kSingleCursors), 0u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ctx.read32(4 * k), low[k]) << k;
}

TEST_F(ToolkitSingleListTest, InsertsAroundTheDesignatedElement) {
  const uint32_t list = make_single();
  append(list, 1);
  append(list, 3);
  const uint32_t cursor = make_cursor(list);
  const uint32_t zero = recomp::guest_alloc(ctx, 8), two = recomp::guest_alloc(ctx, 8);
  plant_dwords(zero, {0, 0}), plant_dwords(two, {0, 2});
  call(InsertAfterToolkitCursorElement, cursor, two);  // after 1
  call(InsertBeforeToolkitCursorElement, cursor, zero);
  EXPECT_EQ(values(list), (Items{0, 1, 2, 3}));
}

TEST_F(ToolkitSingleListTest, CopiesAndAssignment) {
  const uint32_t source = make_single();
  append(source, 1), append(source, 2);
  const uint32_t list = make_single();
  append(list, 9);
  EXPECT_EQ(call(AssignToolkitSingleList, list, source), list);
  EXPECT_EQ(values(list), (Items{1, 2}));
  EXPECT_EQ(ctx.read32(tail(list)), list + 4);
  EXPECT_EQ(values(source), (Items{1, 2}));
  EXPECT_NE(ctx.read32(list + 4), ctx.read32(source + 4));
  EXPECT_EQ(call(AssignToolkitSingleList, list, list), list);
  EXPECT_EQ(values(list), (Items{1, 2}));

  const uint32_t empty = make_single();
  call(AssignToolkitSingleList, list, empty);
  EXPECT_EQ(call(IsToolkitSingleListEmpty, list), 1u);
  EXPECT_EQ(tail(list), list + 4);

  const uint32_t copy = storage(kToolkitSingleListSize);
  call(CopyConstructToolkitSingleList, copy, source);
  EXPECT_EQ(call(IsToolkitSingleListEmpty, copy), 1u);
}

TEST_F(ToolkitSingleListTest, DestructionLeavesLinksAndCursors) {
  const uint32_t list = make_single();
  const uint32_t a = append(list, 1);
  const uint32_t cursor = make_cursor(list);
  call(DestroyToolkitSingleList, list);
  EXPECT_EQ(ctx.read32(list), kToolkitSingleListVtable);
  EXPECT_TRUE(is_live(a));
  EXPECT_EQ(ctx.read32(list + kSingleCursors), cursor);
  EXPECT_EQ(ctx.read32(cursor + kCursorList), list);

  call(DeleteToolkitCursor, cursor, 1u);
  EXPECT_FALSE(is_live(cursor));
  EXPECT_EQ(ctx.read32(list + kSingleCursors), 0u);
  EXPECT_EQ(call(DeleteToolkitSingleList, list, 1u), list);
  EXPECT_FALSE(is_live(list));
}

// The vector forms: lists of 16 bytes that keep their links and cursors
// (the destructor stores the virtual table only), cursors of 12 bytes that
// leave their list's ring.
TEST_F(ToolkitSingleListTest, VectorFormsDestroyEveryElementFromTheCount) {
  const uint32_t lists = recomp::guest_alloc(ctx, 4 + 2 * kToolkitSingleListSize);
  plant32(lists, 2);
  const uint32_t first = lists + 4, second = first + kToolkitSingleListSize;
  for (uint32_t l : {first, second}) ConstructToolkitSingleList(ctx, l), plant32(l, 0x0E400000u);
  const uint32_t link = append(second, 7);
  EXPECT_EQ(call(DeleteToolkitSingleListVector, first, 2u), first);
  EXPECT_EQ(ctx.read32(first), kToolkitSingleListVtable);
  EXPECT_EQ(ctx.read32(second), kToolkitSingleListVtable);
  EXPECT_EQ(ctx.read32(second + kSingleFirst), link);
  EXPECT_TRUE(is_live(lists));
  EXPECT_EQ(call(DeleteToolkitSingleListVector, first, 3u), first);
  EXPECT_FALSE(is_live(lists));

  const uint32_t list = make_single();
  append(list, 1);
  const uint32_t kept = make_cursor(list);
  const uint32_t cursors = recomp::guest_alloc(ctx, 4 + 2 * kCursorSize);
  plant32(cursors, 2);
  const uint32_t a = cursors + 4, b = a + kCursorSize;
  ConstructToolkitCursor(ctx, a, list);
  ConstructToolkitCursor(ctx, b, list);
  ASSERT_EQ(ring(list).size(), 3u);
  EXPECT_EQ(call(DeleteToolkitCursorVector, a, 3u), a);
  EXPECT_EQ(ring(list), (Items{kept}));
  EXPECT_FALSE(is_live(cursors));
  EXPECT_EQ(call(DeleteToolkitCursorVector, kept, 1u), kept);  // the scalar form
  EXPECT_TRUE(ring(list).empty());
  EXPECT_FALSE(is_live(kept));
}

}  // namespace
}  // namespace game::harvolink::test
