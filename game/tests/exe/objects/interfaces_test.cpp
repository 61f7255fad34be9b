#include "exe/objects/interfaces.h"

#include "exe/common/toolkit_imports.h"
#include "exe/shell/crt_entries.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

class InterfacesTest : public ObjectsTest {
 protected:
  // A block of `size` bytes with `guard` more past it, all patterned.
  uint32_t patterned(uint32_t size, uint32_t guard = 16) {
    // Both sizes should be multiples of 4: the loop fills whole words, so a total of 10 would be
    // patterned through byte 12.
    const uint32_t block = guest_alloc(ctx, size + guard);
    for (uint32_t i = 0; i < size + guard; i += 4) ctx.write32(block + i, kFillPattern);
    return block;
  }
  // The words of [from, to) that lost the pattern.
  std::vector<uint32_t> written(uint32_t block, uint32_t from, uint32_t to) {
    // Offsets count from the block's start, not from `from`. A store of the pattern value itself
    // would go unseen.
    std::vector<uint32_t> out;
    for (uint32_t i = from; i < to; i += 4)
      if (ctx.read32(block + i) != kFillPattern) out.push_back(i);
    return out;
  }
  // A list of the given class holding two elements, at a fresh block.
  uint32_t filled_list() {
    // The list starts its own heap block, so a deleting destructor can free it by the address the
    // tests look up.
    const uint32_t list = make_list(guest_alloc(ctx, 16));
    append_element(list, 0x1111);
    append_element(list, 0x2222);
    return list;
  }
};

TEST_F(InterfacesTest, TableResetsTouchOnlyTheirOwnWord) {
  struct Case {
    const char* name;
    uint32_t address;
    std::vector<uint32_t> words;  // written, from the part
    uint32_t table;
  };
  const Case cases[] = {
      {"DestroyInterfaceRoot", DestroyInterfaceRoot.address, {0}, kInterfaceRootTable},
      {"DestroyComponentPartA", DestroyComponentPartA.address, {0}, kComponentPartATable},
      // The last interface part of an object: nothing, least of all past its end.
      {"DestroyInterfaceRootAt8", DestroyInterfaceRootAt8.address, {}, 0},
      {"DestroyInterfaceRootB", DestroyInterfaceRootB.address, {}, 0},
      {"DestroyInterfaceRootC", DestroyInterfaceRootC.address, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The part at +92 leaves 8 bytes of the object (92 to 99) and then 16 guard bytes, so a store
    // beyond the part's own word is caught on either side of the object's end.
    const uint32_t object = patterned(100);
    call<Thiscall, void(uint32_t)>(c.address, object + 92);
    EXPECT_EQ(written(object, 0, 116), [&] {
      std::vector<uint32_t> at;
      for (uint32_t w : c.words) at.push_back(92 + w);
      return at;
    }());
    // Cases that write nothing carry table 0 as a filler, which must not be compared.
    if (!c.words.empty()) {
      EXPECT_EQ(ctx.read32(object + 92), c.table);
    }
  }
}

// Bit 0 of the flags alone decides the free: 1 and 3 release the block, 0 and 2 leave it with its
// table reset. The object's address comes back either way.
TEST_F(InterfacesTest, SmallDeletingDestructors) {
  struct Case {
    uint32_t address, table, flags;
  };
  for (const Case& c : {Case{DeleteInterfaceRoot.address, kInterfaceRootTable, 0},
                        Case{DeleteInterfaceRoot.address, kInterfaceRootTable, 3},
                        Case{DeleteComponentPartA.address, kComponentPartATable, 0},
                        Case{DeleteComponentPartA.address, kComponentPartATable, 1},
                        Case{DeleteComponentPartA.address, kComponentPartATable, 2}}) {
    SCOPED_TRACE(c.flags);
    const uint32_t object = patterned(4, 0);
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.address, object, c.flags)), object);
    const bool freed = (c.flags & 1) != 0;
    EXPECT_EQ(host().heap.live_blocks.count(object) == 0, freed);
    if (!freed) {
      EXPECT_EQ(ctx.read32(object), c.table);
    }
  }
}

TEST_F(InterfacesTest, ListPartsAreEmptiedBeforeTheToolkitListGoes) {
  struct Case {
    const char* name;
    uint32_t address, table;
    bool deleting;
  };
  const Case cases[] = {
      {"DestroyComponentChildList", DestroyComponentChildList.address, kComponentChildListTable, false},
      {"DestroyComponentList", DestroyComponentList.address, kComponentBaseListTable, false},
      {"DeleteComponentChildList", DeleteComponentChildList.address, kComponentChildListTable, true},
      {"DeleteComponentBaseList", DeleteComponentBaseList.address, kComponentBaseListTable, true},
  };
  for (const Case& c : cases) {
    for (uint32_t flags : {0u, 1u}) {
      // The plain destructors take no flags, so one pass covers them.
      if (!c.deleting && flags) continue;
      SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags));
      const uint32_t list = filled_list();
      uint32_t destroy = 0, table_then = 0;
      // Starts non-empty, and `table_then` at 0, so that a destructor which never reaches the
      // toolkit fails both checks below.
      std::vector<uint32_t> left{1};
      // Stands in for the toolkit's list destructor, with the list in ecx. It frees nothing, so
      // the elements must already be gone when it is entered.
      fake_code(&destroy).does([&](GuestContext& g) {
        left = elements_of(g.ecx);
        table_then = g.read32(g.ecx);
      });
      const uint32_t real_destroy = ctx.read32(tk::kDestroyListSlot);
      plant32(tk::kDestroyListSlot, destroy);
      if (c.deleting) {
        EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.address, list, flags)), list);
      } else {
        call<Thiscall, void(uint32_t)>(c.address, list);
      }
      // The slot must be put back before this pass ends, because the fake writes to locals of the
      // pass.
      plant32(tk::kDestroyListSlot, real_destroy);
      EXPECT_TRUE(left.empty());
      EXPECT_EQ(table_then, c.table);
      EXPECT_EQ(host().heap.live_blocks.count(list) == 0, flags == 1);
      // The head of the exception chain is back at its end mark, so the routine unlinked its
      // frame.
      EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
    }
  }
}

TEST_F(InterfacesTest, WholeComponentBaseGoesListFirstThenName) {
  const uint32_t base = patterned(44);
  make_string("Turret", base + kComponentBaseName);
  make_list(base + kComponentBaseList);
  append_element(base + kComponentBaseList, 0x3333);
  const size_t strings = live_strings();
  std::vector<std::string> order;
  // Recording the name and then running the real routine keeps the teardown intact. The single
  // entry in `order` also proves that the list went exactly once.
  stand_in(DestroyComponentList, [&](GuestContext& g, uint32_t list) {
    EXPECT_EQ(list, base + kComponentBaseList);
    order.push_back(text_of(base + kComponentBaseName));  // the name still alive
    DestroyComponentList.call_original(g, list);
  });
  call(DestroyWholeComponentBase, base);
  EXPECT_EQ(order, std::vector<std::string>{"Turret"});
  EXPECT_EQ(live_strings(), strings - 1);
  EXPECT_EQ(ctx.read32(base + kComponentBaseRoot), kInterfaceRootTable);
  EXPECT_EQ(written(base, 44, 60), std::vector<uint32_t>{});
}

TEST_F(InterfacesTest, ComponentInterfaceConstructor) {
  // Built alone: its virtual-base table, then its InterfaceRoot at +8.
  plant_dwords(kComponentInterfaceBaseTable, {0, 4});
  // The flag 1 asks for the virtual-base table to be stored too. Its second entry is counted from
  // +4, so 4 puts the root at 4 + 4 = 8.
  const uint32_t alone = patterned(12);
  EXPECT_EQ(call(ConstructComponentBaseParts, alone, 1u), alone);
  EXPECT_EQ(ctx.read32(alone), kComponentInterfaceTable);
  EXPECT_EQ(ctx.read32(alone + 4), kComponentInterfaceBaseTable);
  EXPECT_EQ(ctx.read32(alone + 8), kComponentInterfaceRootTable);
  EXPECT_EQ(written(alone, 12, 28), std::vector<uint32_t>{});

  // As a part: only +0 and the root found through its own table.
  const uint32_t part = patterned(24), table = kTables + 0x40;
  // Here the entry 12 puts the root at 4 + 12 = 16.
  plant_dwords(table, {0, 12});
  plant32(part + 4, table);
  call(ConstructComponentBaseParts, part, 0u);
  // Offset 4 is listed only because the test planted the table there; the check that it is still
  // `table` is left to the root's place.
  EXPECT_EQ(written(part, 0, 40), (std::vector<uint32_t>{0, 4, 16}));
  EXPECT_EQ(ctx.read32(part + 16), kComponentInterfaceRootTable);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

// Unwind entries take no arguments and find everything through ebp: the object at ebp-16, and at
// ebp-20 either a built flag or the block to free.
TEST_F(InterfacesTest, UnwindEntriesOnAPlantedFrame) {
  const uint32_t ebp = 0x09000400u, object = patterned(12);
  ctx.ebp = ebp;
  plant32(ebp - 16, object);
  // The constructor's InterfaceRoot: only once built.
  plant32(ebp - 20, 0);
  call<Cdecl, void()>(0x490b07u);
  EXPECT_EQ(ctx.read32(object + 8), kFillPattern);
  plant32(ebp - 20, 1);
  call<Cdecl, void()>(0x490b07u);
  EXPECT_EQ(ctx.read32(object + 8), kInterfaceRootTable);

  // The copies' unwind entries return their block.
  for (uint32_t entry : {0x489c70u, 0x490e80u}) {
    const uint32_t block = guest_alloc(ctx, 12);
    plant32(ebp - 20, block);
    call<Cdecl, void()>(entry);
    EXPECT_FALSE(host().heap.live_blocks.count(block));
  }
  EXPECT_EQ(ctx.ebp, ebp);
}

TEST_F(InterfacesTest, ElementCopiesCarryThePayload) {
  for (uint32_t address : {CopyChildListElement.address, CopyBaseListElement.address}) {
    const uint32_t element = patterned(12, 0);
    plant32(element + 8, 0x5555);
    const uint32_t copy = call<Thiscall, uint32_t(uint32_t, uint32_t)>(address, 0u, element);
    // Stops here on null, since the next reads go through the copy.
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, element);
    EXPECT_EQ(ctx.read32(copy + 8), 0x5555u);
    EXPECT_TRUE(host().heap.live_blocks.count(copy));

    // With the allocation refused, the copy must return null.
    stand_in(OperatorNew, [](GuestContext&, uint32_t) { return 0u; });
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(address, 0u, element)), 0u);
    // Puts the real allocator back, which the loop's second routine needs for its own copy.
    install_function(OperatorNew.address, [](GuestContext& g) {
      OperatorNew_routine::Shape::serve(g, [](GuestContext& c, uint32_t size) { return OperatorNew.call_original(c, size); });
    });
  }
}

}  // namespace
}  // namespace game::exe::test
