// The object lists' elements: each holds one counted reference.
#include <string>
#include <vector>

#include "exe/objects/lists.h"
#include "scenes/scene_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Checks that each list node accounts for one counted reference to its object, from copying a node
// to destroying a whole list. The fixture plants objects and nodes in guest memory and installs
// recording fakes for allocation, freeing, destruction and link set-up, so a test runs a list
// routine and then compares counts with the recorded addresses. Objects carry their count at +8
// and nodes their object address at +8. The fakes release no memory, so a node or object can still
// be read after its deletion was recorded.
class ObjectListTest : public PlantedScenesTest {
 protected:
  static constexpr uint32_t kObjects = 0x09400000u;
  static constexpr uint32_t kBaseTable = 0x09410000u;   // virtual-base table: entry 1 = 12
  static constexpr uint32_t kStreamable = 0x09410100u;  // class table of the Streamable base
  static constexpr uint32_t kHeap = 0x09420000u;

  ObjectListTest() {
    plant_dwords(kBaseTable, {0, 12});
    // The destructor is entered with the address of the base 16 bytes into the object, so
    // subtracting 16 recovers the address object() returned. It pops 8 bytes: the return address
    // and the flags argument.
    install_function(0x09430000, [this](GuestContext& c) {  // the deleting destructor
      destroyed.push_back({c.ecx - 16, c.read32(c.esp + 4)});
      c.esp += 8;
    });
    plant32(kStreamable, 0x09430000);
    // Blocks are handed out 16 bytes apart, the first at kHeap and the second at kHeap + 0x10. The
    // caller removes the size argument, so only the return address is popped here. A refused
    // allocation does not advance the counter.
    install_function(0x09430010, [this](GuestContext& c) {  // operator new
      c.eax = out_of_memory ? 0 : kHeap + 0x10 * allocations++;
      c.esp += 4;
    });
    plant32(0x525680, 0x09430010);
    install_function(0x09430020, [this](GuestContext& c) {  // the cell's link words
      cells.push_back(c.ecx);
      c.esp += 4;
    });
    plant32(0x525704, 0x09430020);
    install_function(0x4ae7a0, [this](GuestContext& c) {  // operator delete
      freed.push_back(c.read32(c.esp + 4));
      c.esp += 4;
    });
  }
  // An object with `count` references; its Streamable base 16 bytes in.
  uint32_t object(uint32_t n, int32_t count) {
    const uint32_t o = kObjects + 0x100 * n;
    // The table pointer sits at +4 and entry 1 is 12, so the base is found at 4 + 12 = 16, where
    // the class table is planted. These offsets must change together, along with the 16 subtracted
    // in the destructor fake.
    plant32(o + 4, kBaseTable);
    plant32(o + 8, static_cast<uint32_t>(count));
    plant32(o + 16, kStreamable);
    return o;
  }
  // Only the object word is written, so whatever lies in the two words before it stays. The tests
  // place nodes 16 bytes apart, which keeps them from overlapping.
  uint32_t node(uint32_t at, uint32_t object_address) {
    plant32(at + 8, object_address);
    return at;
  }

  struct Destroyed {
    uint32_t object, flags;
    bool operator==(const Destroyed&) const = default;
  };
  std::vector<Destroyed> destroyed;
  std::vector<uint32_t> cells, freed;
  uint32_t allocations = 0;
  bool out_of_memory = false;
};

TEST_F(ObjectListTest, ACopiedNodeHoldsItsOwnReference) {
  const uint32_t o = object(0, 1);
  const uint32_t copy = CopyObjectListNode(ctx, 0, node(kBuffer, o));
  EXPECT_EQ(copy, kHeap);
  EXPECT_EQ(cells, (std::vector<uint32_t>{kHeap}));
  EXPECT_EQ(ctx.read32(copy + 8), o);
  EXPECT_EQ(ctx.read32(o + 8), 2u);

  // A null object plus the count offset 8 gives address 8, so a missing null check would show up
  // as 0x78 here.
  plant32(8, 0x77);  // where a reference count of "no object" would lie
  const uint32_t empty = CopyObjectListNode(ctx, 0, node(kBuffer + 16, 0));
  EXPECT_EQ(ctx.read32(empty + 8), 0u);
  EXPECT_EQ(ctx.read32(8), 0x77u);
  out_of_memory = true;
  EXPECT_EQ(CopyObjectListNode(ctx, 0, node(kBuffer, o)), 0u);
  // Still 2 from the first copy: when no node can be allocated, no reference may be taken, since
  // nothing would exist to give it back.
  EXPECT_EQ(ctx.read32(o + 8), 2u);
}

TEST_F(ObjectListTest, TheLastReferenceDestroysTheObject) {
  const uint32_t shared = object(0, 2);
  const uint32_t alone = object(1, 1);
  DeleteObjectListNode(ctx, 0, node(kBuffer, shared));
  DeleteObjectListNode(ctx, 0, node(kBuffer + 16, alone));
  DeleteObjectListNode(ctx, 0, 0);
  plant32(8, 0x77);  // a node without an object touches no count
  DeleteObjectListNode(ctx, 0, node(kBuffer + 32, 0));
  EXPECT_EQ(ctx.read32(8), 0x77u);
  EXPECT_EQ(ctx.read32(shared + 8), 1u);
  // The shared object only drops from 2 to 1, while the other goes from 1 to 0 and is destroyed
  // once, with flags 1.
  EXPECT_EQ(destroyed, (std::vector<Destroyed>{{alone, 1}}));
  // A node is freed whether or not its object survives or exists, but the null node adds no entry.
  EXPECT_EQ(freed, (std::vector<uint32_t>{kBuffer, kBuffer + 16, kBuffer + 32}));
}

TEST_F(ObjectListTest, DeletingAListFreesItsStorageOnlyWhenAsked) {
  std::vector<std::string> calls;
  install_function(0x09430030, [&](GuestContext& c) {
    calls.push_back("clear");
    c.esp += 4;
  });
  install_function(0x09430040, [&](GuestContext& c) {
    calls.push_back("~list");
    c.esp += 4;
  });
  plant32(0x525750, 0x09430030);
  plant32(0x525754, 0x09430040);
  EXPECT_EQ(DeleteObjectList(ctx, kBuffer, 0), kBuffer);
  EXPECT_EQ(ctx.read32(kBuffer), kObjectListTable);
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(DeleteObjectList(ctx, kBuffer, 1), kBuffer);
  EXPECT_EQ(freed, (std::vector<uint32_t>{kBuffer}));
  // Both calls tear the list down in the same order, elements first; the flag decides only whether
  // the storage is freed afterwards.
  EXPECT_EQ(calls, (std::vector<std::string>{"clear", "~list", "clear", "~list"}));
}

TEST_F(ObjectListTest, TheClassTableReachesTheElementRoutines) {
  // The game's class table names code of its own; a routine already served
  // at one of them stays.
  plant_dwords(kObjectListTable, {0x0944a000, 0x0944a010, 0x0944a020});
  std::vector<std::string> calls;
  install_function(0x0944a000, [&](GuestContext& c) {
    calls.push_back("served");
    c.eax = c.ecx;
    c.esp += 8;
  });
  install_function(0x09430030, [&](GuestContext& c) {
    calls.push_back("list " + std::to_string(c.ecx));
    c.esp += 4;
  });
  plant32(0x52574c, 0x09430030);
  ConstructLoadedObjectList(ctx);
  EXPECT_EQ(calls, (std::vector<std::string>{"list " + std::to_string(kLoadedObjectList)}));
  EXPECT_EQ(ctx.read32(kLoadedObjectList), kObjectListTable);

  // The toolkit copies and deletes elements through the table.
  const uint32_t o = object(0, 1);
  const uint32_t copy =
      call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, kLoadedObjectList, 4, node(kBuffer, o));
  EXPECT_EQ(copy, kHeap);
  EXPECT_EQ(ctx.read32(o + 8), 2u);
  // The copy goes first and takes the count from 2 to 1; deleting the original node then takes it
  // to 0, which gives the single destruction expected below.
  call_virtual<void(uint32_t, uint32_t)>(ctx, kLoadedObjectList, 8, copy);
  call_virtual<void(uint32_t, uint32_t)>(ctx, kLoadedObjectList, 8, kBuffer);
  EXPECT_EQ(freed, (std::vector<uint32_t>{kHeap, kBuffer}));
  EXPECT_EQ(destroyed, (std::vector<Destroyed>{{o, 1}}));
  // Offset 0 held a routine before construction, so the call must still reach that one and return
  // the list address it puts in eax.
  EXPECT_EQ(call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, kLoadedObjectList, 0, 1u), kLoadedObjectList);
  EXPECT_EQ(calls.back(), "served");
}

TEST_F(ObjectListTest, TheLoadedListIsDestroyedWithItsElements) {
  std::vector<std::string> calls;
  install_function(0x09430030, [&](GuestContext& c) {
    // Records the table word as it stands during the call, which shows whether the list's own
    // table was restored before its elements are cleared.
    calls.push_back("clear " + std::to_string(c.ecx) + " " + std::to_string(c.read32(c.ecx)));
    c.esp += 4;
  });
  install_function(0x09430040, [&](GuestContext& c) {
    calls.push_back("~list");
    c.esp += 4;
  });
  plant32(0x525750, 0x09430030);
  plant32(0x525754, 0x09430040);
  plant32(kLoadedObjectList, 0x1234);  // whatever an enclosing destructor left
  DestroyLoadedObjectList(ctx);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "clear " + std::to_string(kLoadedObjectList) + " " + std::to_string(kObjectListTable),
                       "~list"}));
  // The list lives at a fixed address and did not come from the allocator, so its storage must not
  // be passed to operator delete.
  EXPECT_TRUE(freed.empty());
}

}  // namespace
}  // namespace game::exe::test
