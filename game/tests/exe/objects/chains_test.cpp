#include "exe/objects/components.h"
#include "exe/objects/component_classes.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/lists.h"
#include "exe/objects/streamables.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// A ComponentCommon-shaped object: first base at +0, whose table answers
// the attached flag (slot 2) and detaches (slot 9) as a common component's
// does, ComponentBaseExt part at +8 (its name at +12, its list at +28), the
// binding's flags and target from +44 (not attached), the handle at +52,
// the InterfaceRoot at +72; 80 bytes in all.
constexpr uint32_t kCommonTable = kTables;
class ChainsTest : public ObjectsTest {
 protected:
  ChainsTest() {
    stand_in(RefHandleRelease, [this](GuestContext& c, uint32_t handle) {
      order.push_back(c.read32(handle) ? "handle" : "empty handle");
    });
    stand_in(DestroyComponentList, [this](GuestContext& c, uint32_t list) {
      order.push_back("list@" + std::to_string(list - object));
      DestroyComponentList.call_original(c, list);
    });
    stand_in(DoNothing, [this](GuestContext&, uint32_t part) { order.push_back("first@" + std::to_string(part - object)); });
  }
  uint32_t common(uint32_t handle) {
    object = guest_alloc(ctx, 80 + kFillGuard);
    for (uint32_t i = 0; i < 80 + kFillGuard; i += 4) ctx.write32(object + i, kFillPattern);
    plant_dwords(kCommonTable, {0, 0, GetAttachedFlag.address, 0, 0, 0, 0, 0, 0, DetachBinding.address});
    plant32(object, kCommonTable);
    make_string("Hull", object + 12);
    make_list(object + 28);
    plant_dwords(object + kBindResolved, {0, 0});
    plant32(object + 52, handle);
    plant_dwords(object + kBindTarget, {0, 0});
    return object;
  }
  bool guard_intact(uint32_t size) {
    for (uint32_t i = size; i < size + kFillGuard; i += 4)
      if (ctx.read32(object + i) != kFillPattern) return false;
    return true;
  }
  uint32_t object = 0;
  std::vector<std::string> order;
};

TEST_F(ChainsTest, ReleaseComponentChildrenGoesHandleBaseThenFirstBase) {
  for (uint32_t handle : {0u, 0x4444u}) {
    SCOPED_TRACE(handle);
    order.clear();
    common(handle);
    const size_t strings = live_strings();
    call(ReleaseComponentChildren, object + 72);
    EXPECT_EQ(order, (std::vector<std::string>{handle ? "handle" : "empty handle", "list@28", "first@8"}));
    EXPECT_EQ(live_strings(), strings - 1);
    EXPECT_EQ(ctx.read32(object + 72), kFillPattern);  // a base destructor leaves the root alone
    EXPECT_TRUE(guard_intact(80));
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
}

// A component still attached to the node it drives lets the node go first
// when it is deleted (the node forgets its driver, then tells it, which
// finds nothing left to tell); one that is not attached, or whose flags a
// binding never wrote, leaves its target alone. Either way the parts go as
// before. The base destructor, which the factories' clean-up also runs on
// unbound objects, tells nobody.
TEST_F(ChainsTest, AnAttachedComponentDetachesFromItsTargetBeforeItIsDeleted) {
  constexpr uint32_t kTarget = kData + 0x100, kTargetTable = kTables + 0x100, kCode = 1;
  plant32(kTarget, kTargetTable);
  std::vector<uint32_t> let_go;
  recomp::testkit::Fake& detach = fake(kTables + 0x200).pops(4).does([&](GuestContext& c) {
    let_go.push_back(c.read32(c.esp + 4));
    order.push_back("target lets go");
  });
  plant_dwords(kTargetTable, {0, 0, kTables + 0x200});
  struct Case {
    const char* name;
    uint32_t attached;
    bool deleting, told;
  };
  const Case cases[] = {{"attached, deleted", 1, true, true},
                        {"not attached, deleted", 0, true, false},
                        {"never bound, deleted", kFillPattern, true, false},
                        {"attached, base destructor", 1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.clear();
    let_go.clear();
    common(0x4444);
    plant32(object + 68, 0);
    plant_dwords(object + kBindResolved, {1, c.attached});
    plant_dwords(object + kBindTarget, {kTarget, kCode});
    if (c.deleting) {
      EXPECT_EQ(call(DeleteComponentCommon, object + 72, 0u), object);
    } else {
      call(ReleaseComponentChildren, object + 72);
    }
    std::vector<std::string> expected = {"handle", "list@28", "first@8"};
    if (c.told) expected.insert(expected.begin(), "target lets go");
    EXPECT_EQ(order, expected);
    EXPECT_EQ(let_go, c.told ? std::vector<uint32_t>{kCode} : std::vector<uint32_t>{});
    if (c.told) {
      EXPECT_EQ(ctx.read32(object + kBindAttached), 0u);
    }
    EXPECT_TRUE(guard_intact(80));
  }
  EXPECT_EQ(detach.count(), 1u);
}

TEST_F(ChainsTest, CompleteObjectDestructorsResetOnlyTheirRoot) {
  struct Case {
    const char* name;
    uint32_t address;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"common", DestroyWholeComponentCommon.address, {"handle", "list@28", "first@8"}},
      {"sibling", DestroyWholeSiblingComponentBase.address, {"handle", "list@28", "first@8"}},
      {"data", DestroyWholeDataComponentBase.address, {"handle", "list@28", "first@8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.clear();
    common(0x4444);
    call<Thiscall, void(uint32_t)>(c.address, object);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(ctx.read32(object + 72), kInterfaceRootTable);
    EXPECT_EQ(ctx.read32(object + 76), kFillPattern);
    EXPECT_TRUE(guard_intact(80));
  }
  // The ComponentBaseExt and ComponentTransformBase shapes: the base at +0.
  for (uint32_t address : {DestroyWholeComponentBaseExt.address, DestroyWholeComponentTransformBase.address}) {
    order.clear();
    object = guest_alloc(ctx, 112 + kFillGuard);
    for (uint32_t i = 0; i < 112 + kFillGuard; i += 4) ctx.write32(object + i, kFillPattern);
    make_string("x", object + 4);
    make_list(object + 20);
    call<Thiscall, void(uint32_t)>(address, object);
    EXPECT_EQ(order, std::vector<std::string>{"list@20"});
    const uint32_t root = address == DestroyWholeComponentBaseExt.address ? 40 : 108;
    EXPECT_EQ(ctx.read32(object + root), kInterfaceRootTable);
    EXPECT_TRUE(guard_intact(112));
  }
}

// The large class as a complete object: its list, then its base part, then
// its InterfaceRoot at +192; the transformed interface base has nothing to
// destroy and only resets its root at +8.
TEST_F(ChainsTest, TheLargeAndTransformedInterfaceWholeDestructors) {
  constexpr uint32_t kLarge = 224;
  object = guest_alloc(ctx, kLarge + kFillGuard);
  for (uint32_t i = 0; i < kLarge + kFillGuard; i += 4) ctx.write32(object + i, kFillPattern);
  make_string("Turret", object + 4);
  make_list(object + 20);
  stand_in(DestroyComponentCPart, [this](GuestContext&, uint32_t list) {
    order.push_back("large@" + std::to_string(list - object));
  });
  const size_t strings = live_strings();
  call(DestroyWholeComponentLarge, object);
  EXPECT_EQ(order, (std::vector<std::string>{"large@172", "list@20"}));
  EXPECT_EQ(live_strings(), strings - 1);
  EXPECT_EQ(ctx.read32(object + 192), kInterfaceRootTable);
  for (const uint32_t at : {188u, 196u, 200u, 204u, 208u, 212u, 216u, 220u}) EXPECT_EQ(ctx.read32(object + at), kFillPattern) << at;
  EXPECT_TRUE(guard_intact(kLarge));
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);

  order.clear();
  object = guest_alloc(ctx, 16 + kFillGuard);
  for (uint32_t i = 0; i < 16 + kFillGuard; i += 4) ctx.write32(object + i, kFillPattern);
  call(DestroyWholeTransformedInterfaceBase, object);
  EXPECT_TRUE(order.empty());
  for (uint32_t at = 0; at < 16; at += 4)
    EXPECT_EQ(ctx.read32(object + at), at == 8 ? kInterfaceRootTable : kFillPattern) << at;
  EXPECT_TRUE(guard_intact(16));
}

TEST_F(ChainsTest, DeletingDestructors) {
  for (uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    // ComponentCommon through its InterfaceRoot, past a displacement word.
    order.clear();
    common(0);
    plant32(object + 68, 0);
    EXPECT_EQ(call(DeleteComponentCommon, object + 72, flags), object);
    EXPECT_EQ(order, (std::vector<std::string>{"empty handle", "list@28", "first@8"}));
    EXPECT_EQ(host().heap.live_blocks.count(object) == 0, flags == 1);
    if (!flags) {
      EXPECT_EQ(ctx.read32(object + 72), kInterfaceRootTable);
    }

    // Interface-shaped objects built alone, through their InterfaceRoot.
    for (uint32_t address : {DeleteInterfaceRootAt8.address, DeleteInterfaceRootB.address, DeleteInterfaceRootC.address}) {
      const uint32_t shaped = guest_alloc(ctx, 12);
      EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(address, shaped + 8, flags)), shaped);
      EXPECT_EQ(host().heap.live_blocks.count(shaped) == 0, flags == 1);
      if (!flags) {
        EXPECT_EQ(ctx.read32(shaped + 8), kInterfaceRootTable);
      }
    }
    // Classes over ComponentPartA, at their start.
    for (uint32_t address : {DeletePartADerivedA.address, DeletePartADerivedB.address}) {
      const uint32_t part = guest_alloc(ctx, 4);
      EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(address, part, flags)), part);
      EXPECT_EQ(host().heap.live_blocks.count(part) == 0, flags == 1);
      if (!flags) {
        EXPECT_EQ(ctx.read32(part), kComponentPartATable);
      }
    }
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
}

TEST_F(ChainsTest, UnwindActionsOfAPartDoTheirOneStep) {
  // The frame handler runs the pieces left by state: state 1 of
  // ReleaseComponentChildren leaves the ComponentBaseExt part and the first base.
  common(0x4444);
  const uint32_t ebp = 0x09000400u;
  ctx.ebp = ebp;
  plant32(ebp - 20, object + 72);
  call<Cdecl, void()>(0x493e64u);
  call<Cdecl, void()>(0x493e91u);
  EXPECT_EQ(order, (std::vector<std::string>{"list@28", "first@8"}));
  EXPECT_TRUE(guard_intact(80));
  EXPECT_EQ(ctx.ebp, ebp);
}

// The empty destructor of the parts with nothing to destroy, as its 31
// callers reach it: the accumulator, the stack and the part all as they were.
using EmptyDestructorTest = ObjectsTest;
TEST_F(EmptyDestructorTest, DoNothingLeavesMemoryAndTheAccumulatorAlone) {
  const uint32_t part = guest_alloc(ctx, 16);
  for (uint32_t i = 0; i < 16; i += 4) ctx.write32(part + i, kFillPattern);
  ctx.eax = 0x1234abcdu;
  const uint32_t esp = ctx.esp;
  call(DoNothing, part + 8);
  EXPECT_EQ(ctx.eax, 0x1234abcdu);
  EXPECT_EQ(ctx.esp, esp);
  for (uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(ctx.read32(part + i), kFillPattern) << i;
}

}  // namespace
}  // namespace game::exe::test
