// Lifetime members of the toolkit's small classes: the deleting destructors
// of both array forms, the copy constructors and the one-line members; and
// the array-destruction routine behind them.
#include "harvolink/toolkit_lifetime.h"
#include "harvolink/toolkit_message.h"
#include "harvolink/toolkit_random.h"
#include "toolkit_test.h"

namespace game::harvolink::test {
namespace {

// Calls the deleting destructors, copy constructors and small members at their guest entries and
// checks the returned address, the virtual table left behind and which blocks were released. Array
// tests depend on a count word directly in front of the first object: the destructors get the
// first object's address and find the count 4 bytes before it. Bit 1 of the flags selects the
// array form, and bit 0 decides on releasing storage except where a test shows otherwise.
class ToolkitLifetimeTest : public ToolkitTest {
 protected:
  // An array of `count` objects of `size` bytes after its count word; the
  // address of the first object.
  uint32_t array_of(uint32_t count, uint32_t size) {
    const uint32_t block = recomp::guest_alloc(ctx, 4 + count * size);
    recomp::guest_fill(ctx, block, 0, 4 + count * size);
    plant32(block, count);
    return block + 4;
  }
};

TEST_F(ToolkitLifetimeTest, ArrayDestructionRunsFromTheLastElement) {
  std::vector<uint32_t> order;
  install_function(0x0E200000u, [&](GuestContext& c) {
    order.push_back(c.ecx);
    c.esp += 4;
  });
  call(DestroyToolkitArray, 0x1000u, 12u, 3u, 0x0E200000u);
  // Three elements of 12 bytes from 0x1000: the last lies at 0x1000 + 2 * 12 = 0x1018.
  EXPECT_EQ(order, (std::vector<uint32_t>{0x1018, 0x100C, 0x1000}));
  order.clear();
  call(DestroyToolkitArray, 0x1000u, 12u, 0u, 0x0E200000u);
  EXPECT_TRUE(order.empty());
}

TEST_F(ToolkitLifetimeTest, ScalarFormsFreeOnlyWithBitZero) {
  struct Case {
    uint32_t entry;
    uint32_t vtable_after;  // 0: not touched
  } cases[] = {
      {DeleteToolkitListItem.address, kToolkitObjectVtable},
      {DeleteToolkitItemA.address, kToolkitObjectVtable},
      {DeleteToolkitItemB.address, kToolkitObjectVtable},
      {DeleteToolkitEmptyObject.address, 0},
      {DeleteToolkitHandlerObject.address, kToolkitHandlerBaseVtable},
      {DeleteToolkitBareObject.address, kToolkitHandlerBaseVtable},
  };
  for (const Case& c : cases) {
    for (uint32_t flags : {0u, 1u}) {
      // Fresh storage for both flag values, because the round with bit 0 set releases the object.
      const uint32_t o = storage(8);
      plant32(o, 0xABCD);
      EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.entry, o, flags)), o);
      EXPECT_EQ(ctx.read32(o), c.vtable_after == 0 ? 0xABCDu : c.vtable_after) << std::hex << c.entry;
      EXPECT_EQ(is_live(o), flags == 0) << std::hex << c.entry << " flags " << flags;
    }
  }
  const uint32_t list = make_list();
  const uint32_t it = make_iterator(list);
  EXPECT_EQ(call(DeleteToolkitIteratorScalar, it, 1u), it);
  // The iterator's destructor has to take it out of the list's chain before the storage goes, or
  // the chain would lead into released memory.
  EXPECT_EQ(ctx.read32(list + kListIterators), 0u);
  EXPECT_FALSE(is_live(it));
  EXPECT_TRUE(bad_deletes.empty());
}

// For these classes bit 1 alone is enough to release the block: flags 2 and 3 act alike. The
// answer is the address of the count word, 4 bytes before the first object.
TEST_F(ToolkitLifetimeTest, ArrayFormsReleaseTheBlockAndReturnTheCount) {
  for (uint32_t flags : {2u, 3u}) {
    const uint32_t first = array_of(3, 12);
    std::vector<uint32_t> tables;
    for (uint32_t i = 0; i < 3; ++i) {
      ConstructToolkitAdditiveRandom(ctx, first + 12 * i, i);
      tables.push_back(ctx.read32(first + 12 * i + kRandomTable));
    }
    deleted.clear();
    EXPECT_EQ(call(DeleteToolkitBufferItem, first, flags), first - 4);
    // Elements are destroyed from the last to the first, each giving up its table, and the block
    // that holds them goes last.
    EXPECT_EQ(deleted, (std::vector<uint32_t>{tables[2], tables[1], tables[0], first - 4}));
  }
  const uint32_t bare = array_of(2, 4);
  plant_dwords(bare, {1, 2});
  EXPECT_EQ(call(DeleteToolkitBareObject, bare, 2u), bare - 4);
  EXPECT_EQ(ctx.read32(bare), kToolkitHandlerBaseVtable);
  EXPECT_EQ(ctx.read32(bare + 4), kToolkitHandlerBaseVtable);
  EXPECT_FALSE(is_live(bare - 4));

  // The class families' own vector forms free only with bit 0 and return
  // the object.
  const uint32_t strings = array_of(1, 8);
  ConstructEmptyToolkitString(ctx, strings);
  EXPECT_EQ(call(DeleteToolkitStringVector, strings, 2u), strings);
  EXPECT_TRUE(is_live(strings - 4));
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitLifetimeTest, CopyConstructorsAndOneLineMembers) {
  const uint32_t o = storage(8), other = storage(8);
  plant_dwords(other, {0x11111111, 0x22222222});
  EXPECT_EQ(call(CopyToolkitListItem, o, other), o);
  EXPECT_EQ(ctx.read32(o), kToolkitObjectVtable);
  EXPECT_EQ(call(CopyToolkitValueItem, o, other), o);
  EXPECT_EQ(ctx.read32(o), kToolkitLinearRandomVtable);
  EXPECT_EQ(ctx.read32(o + 4), 0x22222222u);
  EXPECT_EQ(call(GetToolkitWordAt4, other), 0x22222222u);
  EXPECT_EQ(call(GetToolkitWordAt0, other), 0x11111111u);
  EXPECT_EQ(call(ToolkitKeepSelfE, o, 5u), o);
  EXPECT_EQ(call(ConstructToolkitPair, other), other);
  EXPECT_EQ(ctx.read64(other), 0u);

  // The clamp has an upper bound of 3 and no lower one: 7 is stored as 3, while INT32_MIN passes
  // unchanged.
  struct Case {
    int32_t value, stored;
  } cases[] = {{2, 2}, {3, 3}, {7, 3}, {-5, -5}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 3}};
  for (const Case& c : cases) {
    call(SetToolkitClampedWord, o, c.value);
    EXPECT_EQ(ctx.read_i32(o), c.stored) << c.value;
  }
  const uint32_t anything = storage(4);
  plant32(anything, 0x12345678);
  // The planted word must survive, as this destructor writes nothing to its object.
  call(EmptyToolkitDestructor, anything);
  EXPECT_EQ(ctx.read32(anything), 0x12345678u);
}

}  // namespace
}  // namespace game::harvolink::test
