/*
 * Runs the guest constructors and deleting destructors of static descriptors and checks what they
 * leave in guest memory. Two layouts are covered: a class descriptor holds its table and then its
 * name at +4 and goes into the class registry, while a component descriptor holds a number at +4
 * and its name at +8 and is handed to the root behind kLibraryRootPointer. The fixture plants the
 * tables and type names that the guest code reads, so it has to run before a constructor is
 * called. Several tests look into the exception frame during a call or enter the unwind code
 * directly with a planted EBP.
 */
#include "exe/objects/descriptors.h"

#include "exe/objects/registry.h"
#include "exe/objects/startup.h"
#include "exe/shell/crt_entries.h"
#include "objects_test.h"
#include "exe/common/toolkit_imports.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// The 20 described classes are rows 12 to 31 of the start-up table.
constexpr int kFirstDescribed = 11;
// The order follows the table rows, and the tests rely on the split: indexes 0 to 5 are class
// descriptors for the registry, 6 to 19 are component descriptors for the root.
const char* const kClassNames[20] = {
    "KeyTrackD",  "Vector3KeyB", "KeyTrackE",  "Matrix3Key", "KeyTrackF",  "QuaternionKeyB", "ComponentA",
    "ComponentB", "ComponentC",  "ComponentD", "ComponentE", "ComponentF", "ComponentG",     "ComponentH",
    "ComponentI", "ComponentJ",  "ComponentK", "ComponentL", "ComponentM", "ComponentN"};
constexpr uint32_t kRootTable = kTables + 0xe00, kDescriptorRoot = kData + 0x100;

class DescriptorsTest : public ObjectsTest {
 protected:
  DescriptorsTest() {
    call(InitClassRegistry);
    // Both root methods take the descriptor as their one stack argument and clean it up
    // themselves, hence the 4 bytes popped.
    added_ = &fake_code(&root_add_).pops(4);
    removed_ = &fake_code(&root_remove_).pops(4);
    // Guest code goes from the root pointer to the root, then to its table, and calls add at slot
    // 5 (byte 20) or remove at slot 6 (byte 24).
    plant_dwords(kRootTable, {0, 0, 0, 0, 0, root_add_, root_remove_});
    plant32(kDescriptorRoot, kRootTable);
    plant32(kLibraryRootPointer, kDescriptorRoot);
    for (int i = 0; i < 20; ++i) {
      // The index is zero-based: i = 0 reads element 11, which is row 12, and i = 19 reads element
      // 30, which is row 31.
      const StaticDescriptor& d = kStaticDescriptors[kFirstDescribed + i];
      // The planted type name has the "class " prefix that the constructor has to drop: "class
      // KeyTrackD" ends up as the name "KeyTrackD".
      set_type_name(d.type, std::string("class ") + kClassNames[i]);
      // A class descriptor's table answers its name from slot 1.
      if (!d.component) plant_dwords(d.table, {0, GetName.address});
    }
  }
  // Runs one constructor on its static object. A component constructor takes its number on the
  // stack as well, and a thiscall callee pops its own arguments, so the wrong signature would
  // leave ESP unbalanced.
  uint32_t describe(int i) {
    const StaticDescriptor& d = kStaticDescriptors[kFirstDescribed + i];
    if (!d.component) return call<Thiscall, uint32_t(uint32_t)>(d.constructor, d.object);
    return call<Thiscall, uint32_t(uint32_t, uint32_t)>(d.constructor, d.object, d.number);
  }
  // Reads the names directly from memory at +4, which fits only class descriptors; in a component
  // descriptor that offset holds the number.
  std::vector<std::string> registered() {
    std::vector<std::string> out;
    for (uint32_t d : elements_of(kClassRegistry)) out.push_back(text_of(d + 4));
    return out;
  }
  testkit::Fake& added() { return *added_; }
  testkit::Fake& removed() { return *removed_; }

  uint32_t root_add_ = 0, root_remove_ = 0;
  testkit::Fake *added_ = nullptr, *removed_ = nullptr;
};

// The loop has to go in table order, because the expected count of root calls and the expected
// registry order both follow from i.
TEST_F(DescriptorsTest, EachConstructorNamesItsClassAndRegistersIt) {
  const size_t strings = live_strings();
  for (int i = 0; i < 20; ++i) {
    const StaticDescriptor& d = kStaticDescriptors[kFirstDescribed + i];
    SCOPED_TRACE(kClassNames[i]);
    EXPECT_EQ(describe(i), d.object);
    EXPECT_EQ(ctx.read32(d.object), d.table);
    if (d.component) {
      EXPECT_EQ(ctx.read32(d.object + 4), d.number);
      EXPECT_EQ(text_of(d.object + 8), kClassNames[i]);
      EXPECT_EQ(call(GetComponentClassName, d.object), d.object + 8);
      EXPECT_EQ(call(GetComponentClassKind, d.object), d.number);
      // The first component, i = 6, makes the count 1 and the last, i = 19, makes it 14. This also
      // shows that the six class descriptors before them never reached the root.
      ASSERT_EQ(added().count(), static_cast<size_t>(i - 5));
      EXPECT_EQ(added().last().ecx, kDescriptorRoot);
      EXPECT_EQ(added().last().arg(1), d.object);
    } else {
      EXPECT_EQ(text_of(d.object + 4), kClassNames[i]);
      EXPECT_EQ(call(GetName, d.object), d.object + 4);
    }
    // 0xFFFFFFFF ends the Win32 exception chain, so finding it at the head shows that the
    // constructor unlinked its own frame.
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
  // Only the six key and track classes are in the registry; the temporaries are gone.
  EXPECT_EQ(registered(), (std::vector<std::string>(kClassNames, kClassNames + 6)));
  EXPECT_NE(call(FindClassByName, make_string("QuaternionKeyB")), 0u);
  EXPECT_EQ(call(FindClassByName, make_string("ComponentA")), 0u);
  // Twenty names live on in the static descriptors and the two search strings made just above are
  // still alive. A temporary left behind by a constructor would raise the sum.
  EXPECT_EQ(live_strings(), strings + 20 + 2);
  // These fixed addresses are the static objects themselves: KeyTrackD's name is at 0x5241e0 + 4,
  // ComponentA's at 0x524158 + 8.
  EXPECT_EQ(call(GetName, 0x5241e0u), 0x5241e4u);
  EXPECT_EQ(call(GetComponentClassName, 0x524158u), 0x524160u);
  EXPECT_EQ(call(GetComponentClassKind, 0x524268u), 5u);
}

// A null root must skip the add call without cutting construction short, so the name at 0x524268 +
// 8 is still checked.
TEST_F(DescriptorsTest, WithoutARootAComponentDescriptorIsBuiltButHandedNowhere) {
  plant32(kLibraryRootPointer, 0);
  EXPECT_EQ(call(DescribeComponentE, 0x524268u, 5u), 0x524268u);
  EXPECT_EQ(added().count(), 0u);
  EXPECT_EQ(text_of(0x524270u), "ComponentE");
}

TEST_F(DescriptorsTest, ConstructorRegistersWhileItsTemporariesAreAlive) {
  // At the registration the frame says "type name alive" (state 2), the
  // descriptor is kept at EBP-16 and the full type name at EBP-24.
  int32_t state = 0;
  uint32_t kept = 0;
  std::string type_name;
  stand_in(RegisterClass, [&](GuestContext& c, uint32_t descriptor) {
    state = static_cast<int32_t>(c.read32(c.ebp - 4));
    kept = c.read32(c.ebp - 16);
    type_name = text_of(c.ebp - 24);
    (void)descriptor;
  });
  call(DescribeKeyTrackD, 0x5241e0u);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(kept, 0x5241e0u);
  EXPECT_EQ(type_name, "class KeyTrackD");
}

// The entries are called one at a time by their offset from the constructor's start, without an
// exception being raised. They find everything through EBP, so a planted frame with the descriptor
// at EBP-16 is enough.
TEST_F(DescriptorsTest, ConstructorUnwindEntriesEachUndoOneStep) {
  uint32_t destroy = 0;
  auto& destroyed = fake_code(&destroy);
  // The fake destructor only records ECX, so the string slots of the planted frame need no real
  // strings in them.
  plant32(toolkit::kDestroyStringSlot, destroy);
  const uint32_t ebp = 0x09000400u;
  ctx.ebp = ebp;
  plant32(ebp - 16, 0x524158u);  // ComponentA's descriptor
  const uint32_t c = DescribeComponentA.address;
  call<Cdecl, void()>(c + 0xda);
  EXPECT_EQ(destroyed.last().ecx, ebp - 32);
  call<Cdecl, void()>(c + 0xe4);
  EXPECT_EQ(destroyed.last().ecx, ebp - 24);
  call<Cdecl, void()>(c + 0xee);
  // The name is reached through the descriptor kept at EBP-16: 0x524158 + 8 = 0x524160.
  EXPECT_EQ(destroyed.last().ecx, 0x524160u);
  call<Cdecl, void()>(c + 0xfb);
  EXPECT_EQ(ctx.read32(0x524158u), kDescriptorBaseBTable);

  plant32(ebp - 16, 0x5241e0u);  // KeyTrackD's
  const uint32_t k = DescribeKeyTrackD.address;
  call<Cdecl, void()>(k + 0xbc);
  EXPECT_EQ(destroyed.last().ecx, ebp - 32);
  call<Cdecl, void()>(k + 0xc6);
  EXPECT_EQ(destroyed.last().ecx, ebp - 24);
  call<Cdecl, void()>(k + 0xd0);
  EXPECT_EQ(destroyed.last().ecx, 0x5241e4u);
  call<Cdecl, void()>(k + 0xdd);
  EXPECT_EQ(ctx.read32(0x5241e0u), kDescriptorBaseATable);
  // Three string entries per constructor make 6; the fourth entry of each only puts the base table
  // back and destroys no string.
  EXPECT_EQ(destroyed.count(), 6u);
  EXPECT_EQ(ctx.ebp, ebp);
}

TEST_F(DescriptorsTest, FrameHandlersHandOnTheirRecords) {
  std::vector<uint32_t> records;
  // The handler entry loads its record into EAX before going on to the runtime's handler. The
  // replacement notes EAX and adds 4 to ESP to drop the return address, as a plain return would.
  install_function(CxxFrameHandler.address, [&](GuestContext& c) {
    records.push_back(c.eax);
    c.esp += 4;
  });
  call<Cdecl, void()>(DescribeKeyTrackD.address + 0xe6);
  call<Cdecl, void()>(DescribeComponentN.address + 0x104);
  call<Cdecl, void()>(kClassDescriptorDeleters[0].address + kClassDeleterHandler);
  call<Cdecl, void()>(kComponentDescriptorDeleters[13].address + kComponentDeleterHandler);
  EXPECT_EQ(records, (std::vector<uint32_t>{0x4b9510, 0x4ba250, 0x4ba348, 0x4ba8e8}));
}

// Bit 0 of the flags alone decides whether the block is freed: 0 and 2 keep it, 1 and 3 release
// it. Unregistering and destroying the name happen in all four cases.
TEST_F(DescriptorsTest, DeletingAClassDescriptorUnregistersItByName) {
  struct Case {
    uint32_t flags;
    bool freed;
  };
  for (const Case& k : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(k.flags);
    for (const DescriptorDeleter& d : {kClassDescriptorDeleters[0], kClassDescriptorDeleters[16]}) {
      const uint32_t object = guest_alloc(ctx, 12);
      // Slot 1 must answer the name, because registration and removal both go by the name and not
      // by the address.
      plant_dwords(d.table, {d.address, GetName.address});
      plant32(object, d.table);
      make_string("Mesh", object + 4);
      call(RegisterClass, object);
      ASSERT_EQ(registered(), std::vector<std::string>{"Mesh"});
      const size_t strings = live_strings();
      EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(d.address, object, k.flags)), object);
      EXPECT_TRUE(registered().empty());
      EXPECT_EQ(live_strings(), strings - 1);
      EXPECT_EQ(host().heap.live_blocks.count(object) == 0, k.freed);
      // The table is read only while the block is still allocated; after a free its contents mean
      // nothing.
      if (!k.freed) {
        EXPECT_EQ(ctx.read32(object), kDescriptorBaseATable);
      }
      EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
    }
  }
}

// The second descriptor is refused because its name is already registered, yet its deleter still
// removes by name, so the entry that disappears is the first one's.
TEST_F(DescriptorsTest, ADescriptorTurnedAwayTakesOutTheFirstOfItsName) {
  const uint32_t first = guest_alloc(ctx, 12), second = guest_alloc(ctx, 12);
  const DescriptorDeleter& d = kClassDescriptorDeleters[11];
  plant_dwords(d.table, {d.address, GetName.address});
  for (uint32_t object : {first, second}) {
    plant32(object, d.table);
    make_string("KeyTrackD", object + 4);
    call(RegisterClass, object);
  }
  ASSERT_EQ(elements_of(kClassRegistry), std::vector<uint32_t>{first});
  call<Thiscall, uint32_t(uint32_t, uint32_t)>(d.address, second, 0u);
  EXPECT_TRUE(elements_of(kClassRegistry).empty());
}

TEST_F(DescriptorsTest, DeletingAComponentDescriptorLeavesTheRootWhileThereIsOne) {
  for (uint32_t root : {kDescriptorRoot, 0u}) {
    SCOPED_TRACE(root);
    plant32(kLibraryRootPointer, root);
    const DescriptorDeleter& d = kComponentDescriptorDeleters[4];
    const uint32_t object = guest_alloc(ctx, 16);
    plant_dwords(object, {d.table, 5});
    make_string("ComponentE", object + 8);
    // The fake keeps counting across both rounds of the loop, so the removal is measured against
    // the count taken here.
    const size_t strings = live_strings(), removes = removed().count();
    EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(d.address, object, 0u)), object);
    if (root != 0) {
      ASSERT_EQ(removed().count(), removes + 1);
      EXPECT_EQ(removed().last().ecx, kDescriptorRoot);
      EXPECT_EQ(removed().last().arg(1), object);
    } else {
      EXPECT_EQ(removed().count(), removes);
    }
    EXPECT_EQ(ctx.read32(object), kDescriptorBaseBTable);
    EXPECT_EQ(ctx.read32(object + 4), 5u);  // the kind stays
    EXPECT_EQ(live_strings(), strings - 1);
    EXPECT_TRUE(host().heap.live_blocks.count(object));
  }
}

TEST_F(DescriptorsTest, DeleterUnregistersWithTheNameAliveAndUnwindsInOrder) {
  const DescriptorDeleter& d = kComponentDescriptorDeleters[0];
  const uint32_t object = guest_alloc(ctx, 16);
  plant_dwords(object, {d.table, 2});
  make_string("ComponentA", object + 8);
  int32_t state = 0;
  uint32_t kept = 0, handler = 0;
  std::string name;
  // Replaces the fixture's fake for this test, so it must do the callee's cleanup itself: 4 bytes
  // of return address and 4 of argument make the 8 added to ESP.
  install_function(root_remove_, [&](GuestContext& c) {
    state = static_cast<int32_t>(c.read32(c.ebp - 4));
    handler = c.read32(c.ebp - 8);
    kept = c.read32(c.ebp - 16);
    name = text_of(c.ecx == kDescriptorRoot ? kept + 8 : 0);
    c.esp += 8;
  });
  call<Thiscall, uint32_t(uint32_t, uint32_t)>(d.address, object, 1u);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(handler, d.address + kComponentDeleterHandler);
  EXPECT_EQ(kept, object);
  EXPECT_EQ(name, "ComponentA");
  EXPECT_FALSE(host().heap.live_blocks.count(object));

  // The deleter's own unwind entries read the object from EBP-16.
  const uint32_t other = guest_alloc(ctx, 16), ebp = 0x09000400u;
  plant_dwords(other, {d.table, 2});
  make_string("x", other + 8);
  const size_t strings = live_strings();
  ctx.ebp = ebp;
  plant32(ebp - 16, other);
  // The name goes first and the base table second, the reverse of construction; the live string
  // count and the table show one step each.
  call<Cdecl, void()>(d.address + kComponentDeleterNameUnwind);
  EXPECT_EQ(live_strings(), strings - 1);
  call<Cdecl, void()>(d.address + kComponentDeleterBaseUnwind);
  EXPECT_EQ(ctx.read32(other), kDescriptorBaseBTable);
}

}  // namespace
}  // namespace game::exe::test
