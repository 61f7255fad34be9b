#include "exe/objects/component_base.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/component_classes.h"
#include "exe/objects/components.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/lists.h"
#include "objects_test.h"
#include "exe/shell/crt_entries.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

// The test's own classes: children (a class table the cast accepts, and one
// it does not), their interfaces' tables, and the source objects' table.
constexpr uint32_t kChildTable = kTables + 0x1000, kForeignTable = kTables + 0x1020;
constexpr uint32_t kChildVbTable = kTables + 0x1040, kChildRootTable = kTables + 0x1060,
                   kChildInterfaceTable = kTables + 0x1080, kSourceTable = kTables + 0x10a0,
                   kBaseSceneTable = kTables + 0x10c0, kContextTable = kTables + 0x10e0;

// A ComponentBase built alone (56 bytes) whose ComponentInterface table (the
// game's 0x4b33cc) leads to the shared operations, a scene that creates and
// removes objects, and children shaped like component objects: +4 their
// virtual-base table (InterfaceRoot at +40, ComponentInterface at +48), +56
// their name, +64 their answer to QueryByName, +68 their answer to a bind.
class ComponentBaseTest : public ObjectsTest {
 protected:
  ComponentBaseTest() {
    plant_dwords(0x4b33b8, {0, 40, 48});
    plant_dwords(0x4b33b0, {0, static_cast<uint32_t>(-12)});
    plant_dwords(0x4b33cc, {InitComponent.address, RemoveAllChildren.address, GetNameString.address,
                            HasName.address, QueryContextA.address, QueryContextB.address, GetContext.address,
                            GetOwnerScene.address, AddChild.address, RemoveChild.address, SumChildResults.address});
    plant_dwords(0x4b33fc, {0, QueryByName.address});
    plant_dwords(kChildVbTable, {0, 36, 44});
    plant_dwords(kChildRootTable, {0, typed<uint32_t(uint32_t, uint32_t)>([this](GuestContext& c, uint32_t root, uint32_t) {
                                     asked.push_back(root - 40);
                                     return c.read32(root + 24);
                                   })});
    plant_dwords(kChildInterfaceTable,
                 {0, 0, typed<uint32_t(uint32_t)>([](GuestContext&, uint32_t interface) { return interface + 8; })});
    plant_dwords(kChildTable, {typed<uint32_t(uint32_t, uint32_t, uint32_t)>(
                                  [this](GuestContext& c, uint32_t child, uint32_t handle, uint32_t parent) {
                                    binds.push_back({child, handle, parent});
                                    RefHandleRelease(c, c.esp + 4);
                                    return c.read32(child + 68);
                                  })});
    plant32(kForeignTable, 0);
    // The scene: slot 7 makes the next prepared object, slot 8 notes removals.
    scene = guest_alloc(ctx, 8);
    plant32(scene, kBaseSceneTable);
    plant32(kBaseSceneTable + kSceneCreateObjectSlot,
            typed<uint32_t(uint32_t, uint32_t, uint32_t)>([this](GuestContext& c, uint32_t, uint32_t handle, uint32_t parent) {
              creations.push_back({handle, parent});
              RefHandleRelease(c, c.esp + 4);
              if (to_create.empty()) return 0u;
              const uint32_t made = to_create.front();
              to_create.erase(to_create.begin());
              return made;
            }));
    plant32(kBaseSceneTable + kSceneRemoveObjectSlot,
            typed<void(uint32_t, uint32_t, uint32_t)>([this](GuestContext&, uint32_t, uint32_t interface, uint32_t flag) {
              removals.push_back({interface, flag});
            }));
    // The cast answers objects of the child class.
    uint32_t cast = 0;
    fake_code(&cast).does([](GuestContext& c) {
      EXPECT_EQ(c.read32(c.esp + 8), 0u);  // a pointer cast from the object's start
      EXPECT_EQ(c.read32(c.esp + 20), 0u);
      const uint32_t object = c.read32(c.esp + 4);
      c.eax = object != 0 && c.read32(object) == kChildTable && c.read32(c.esp + 16) == 0x4f80d0 ? object : 0;
    });
    plant32(kDynamicCastSlot, cast);
    // Error records keep their code at +20: note it with the message.
    const uint32_t construct_error = ctx.read32(tk::kConstructErrorSlot);
    plant32(tk::kConstructErrorSlot, code([this, construct_error](GuestContext& c) {
              codes.push_back(c.read32(c.esp + 8));
              call_guest_address(c, construct_error);
            }));
    plant_cstr(0x4f7c14, "cannot bind ");
    plant_cstr(0x4f7c44, " of class ");
    plant_cstr(0x4f7c50, ".");
    plant_cstr(0x4f7c6c, "no child ");
    plant_cstr(0x4f7c98, " in ");
    plant_cstr(0x4f7cb8, "!");
  }

  template <class Sig, class F>
  uint32_t typed(F f) {
    return code([f](GuestContext& c) mutable { recomp::detail::Shape<Thiscall, Sig>::serve(c, f); });
  }

  // A ComponentBase built alone with its name, context and owner scene.
  uint32_t component(const std::string& name = "", uint32_t owner = 0) {
    const uint32_t part = guest_alloc(ctx, kComponentBaseSize);
    for (uint32_t i = 0; i < kComponentBaseSize; i += 4) plant32(part + i, kFillPattern);
    call(ConstructComponentBase, part, 1u);
    ctx.write32(part + kComponentBaseOwnerScene, owner);
    if (!name.empty()) tk::assign_string(ctx, part + 4, make_string(name));
    return part;
  }
  // A child component object of that name.
  uint32_t child(const std::string& name, uint32_t answer = 0, uint32_t bind = 1, uint32_t table = kChildTable) {
    const uint32_t object = guest_alloc(ctx, 72);
    plant32(object, table);
    plant32(object + 4, kChildVbTable);
    plant32(object + 40, kChildRootTable);
    plant32(object + 48, kChildInterfaceTable);
    make_string(name, object + 56);
    plant32(object + 64, answer);
    plant32(object + 68, bind);
    return object;
  }
  // A source object: its class and object names, a reference count and
  // the child ObjectList at +32 holding these objects.
  uint32_t source(std::vector<uint32_t> elements) {
    const uint32_t object = guest_alloc(ctx, 64);
    plant32(object, kSourceTable);
    plant32(object + kRefCount, 5);
    make_list(object + 32);
    for (uint32_t e : elements) append_element(object + 32, e);
    return object;
  }
  uint32_t element(const std::string& object_name, const std::string& class_name) {
    const uint32_t object = guest_alloc(ctx, 32);
    plant32(object, kSourceTable);
    plant32(object + kRefCount, 5);
    make_string(class_name, object + 12);
    make_string(object_name, object + 20);
    return object;
  }
  void source_slots() {
    plant_dwords(kSourceTable, {typed<uint32_t(uint32_t)>([](GuestContext&, uint32_t o) { return o + 12; }),
                                typed<uint32_t(uint32_t)>([](GuestContext&, uint32_t o) { return o + 20; })});
  }
  uint32_t init(uint32_t part, uint32_t handle, const std::string& name, uint32_t context) {
    const uint32_t text = make_string(name);
    return call(InitComponent, part + 48, handle, text, context, scene);
  }

  struct Bind {
    uint32_t child, handle, parent;
  };
  struct Pair {
    uint32_t a, b;
  };
  uint32_t scene = 0;
  std::vector<uint32_t> to_create, asked, codes;
  std::vector<Bind> binds;
  std::vector<Pair> creations, removals;
};

TEST_F(ComponentBaseTest, ConstructorBuildsAloneOrAsAPartWithDisplacements) {
  const uint32_t part = guest_alloc(ctx, 64);
  for (uint32_t i = 0; i < 64; i += 4) plant32(part + i, kFillPattern);
  EXPECT_EQ(call(ConstructComponentBase, part, 1u), part);
  EXPECT_EQ(ctx.read32(part), 0x4b33b8u);
  EXPECT_EQ(text_of(part + 4), "");
  EXPECT_EQ(ctx.read32(part + 12), kFillPattern);  // the owner scene is not written
  EXPECT_EQ(ctx.read32(part + 16), 0u);
  EXPECT_EQ(ctx.read32(part + 20), kComponentBaseListTable);
  EXPECT_TRUE(elements_of(part + 20).empty());
  EXPECT_EQ(ctx.read32(part + 36), 0u);
  EXPECT_EQ(ctx.read32(part + 40), 0x4b33fcu);
  EXPECT_EQ(ctx.read32(part + 44), 0u);
  EXPECT_EQ(ctx.read32(part + 48), 0x4b33ccu);
  EXPECT_EQ(ctx.read32(part + 52), 0x4b33b0u);
  EXPECT_EQ(ctx.read32(part + 56), kFillPattern);

  // As a part at +8 of an object whose interfaces lie 20 bytes further out.
  const uint32_t object = guest_alloc(ctx, 100), table = kTables + 0x2000;
  for (uint32_t i = 0; i < 100; i += 4) plant32(object + i, kFillPattern);
  plant_dwords(table, {0, 60, 68});
  plant32(object + 8, table);
  call(ConstructComponentBase, object + 8, 0u);
  EXPECT_EQ(ctx.read32(object + 68), 0x4b33fcu);
  EXPECT_EQ(ctx.read32(object + 76), 0x4b33ccu);
  EXPECT_EQ(ctx.read32(object + 64), 20u);
  EXPECT_EQ(ctx.read32(object + 72), 20u);
  EXPECT_EQ(ctx.read32(object + 80), kFillPattern);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(ComponentBaseTest, InitComponentWithAnEmptyHandleOnlyTakesItsSettings) {
  const uint32_t part = component();
  EXPECT_EQ(init(part, 0, "Turret", 0x777), 1u);
  EXPECT_EQ(text_of(part + 4), "Turret");
  EXPECT_EQ(ctx.read32(part + 16), 0x777u);
  EXPECT_EQ(ctx.read32(part + 12), scene);
  EXPECT_TRUE(creations.empty());
  EXPECT_TRUE(elements_of(part + 20).empty());
}

TEST_F(ComponentBaseTest, InitComponentMakesBindsAndAddsEachChild) {
  source_slots();
  const uint32_t a = element("Barrel", "Node"), b = element("Hatch", "Node");
  const uint32_t src = source({a, b});
  const uint32_t barrel = child("Barrel"), hatch = child("Hatch");
  to_create = {barrel, hatch};
  const uint32_t part = component();
  EXPECT_EQ(init(part, src, "Turret", 0), 1u);
  ASSERT_EQ(creations.size(), 2u);
  EXPECT_EQ(creations[0].a, a);
  EXPECT_EQ(creations[0].b, part + 48);
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[1].child, hatch);
  EXPECT_EQ(binds[1].handle, b);
  EXPECT_EQ(elements_of(part + 20), (std::vector<uint32_t>{barrel, hatch}));
  // Every copy the callees took was released, and the source handle too.
  EXPECT_EQ(ctx.read32(a + kRefCount), 5u);
  EXPECT_EQ(ctx.read32(src + kRefCount), 4u);
  EXPECT_TRUE(removals.empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(ComponentBaseTest, InitComponentFailsOnARefusedOrMissingChild) {
  source_slots();
  struct Case {
    const char* name;
    uint32_t second;  // what the scene makes for the second element (0: nothing)
    bool bound;       // whether the second object is asked to bind
  };
  const uint32_t refused = child("Hatch", 0, 0), foreign = child("Hatch", 0, 1, kForeignTable);
  const Case cases[] = {{"refused bind", refused, true}, {"no object", 0, false}, {"foreign class", foreign, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    creations.clear();
    binds.clear();
    removals.clear();
    errors.clear();
    codes.clear();
    const uint32_t barrel = child("Barrel");
    to_create = {barrel};
    if (c.second) to_create.push_back(c.second);
    const uint32_t src = source({element("Barrel", "Node"), element("Hatch", "Hinge"), element("Lid", "Node")});
    const uint32_t part = component("", scene);
    EXPECT_EQ(init(part, src, "Turret", 0), 0u);
    EXPECT_EQ(creations.size(), 2u);  // the walk stops at the failure
    EXPECT_EQ(binds.size(), c.bound ? 2u : 1u);
    // The failed object goes back (flag 0), then the children made so far (flag 1).
    ASSERT_EQ(removals.size(), 2u);
    EXPECT_EQ(removals[0].a, c.second == refused ? refused + 48 : 0u);
    EXPECT_EQ(removals[0].b, 0u);
    EXPECT_EQ(removals[1].a, barrel + 48);
    EXPECT_EQ(removals[1].b, 1u);
    EXPECT_TRUE(elements_of(part + 20).empty());
    EXPECT_EQ(errors, (std::vector<std::string>{"cannot bind Hatch of class Hinge."}));
    EXPECT_EQ(codes, (std::vector<uint32_t>{0}));
    EXPECT_EQ(text_of(part + 4), "Turret");
    EXPECT_EQ(ctx.read32(src + kRefCount), 4u);
  }
}

TEST_F(ComponentBaseTest, AddChildRefusesADuplicateNameAndNothing) {
  const uint32_t part = component();
  const uint32_t a = child("Gun"), b = child("Gun"), c = child("Sight");
  EXPECT_EQ(call(AddChild, part + 48, a), 1u);
  EXPECT_EQ(call(AddChild, part + 48, b), 0u);
  EXPECT_EQ(call(AddChild, part + 48, 0u), 0u);
  EXPECT_EQ(call(AddChild, part + 48, c), 1u);
  EXPECT_EQ(elements_of(part + 20), (std::vector<uint32_t>{a, c}));
  EXPECT_EQ(ctx.read32(b), kChildTable);  // the refused object is left alone
}

TEST_F(ComponentBaseTest, RemoveChildTakesTheFirstOfThatNameOrReports) {
  const uint32_t part = component("Turret", scene);
  const uint32_t a = child("Gun"), b = child("Sight"), c = child("Gun");
  for (uint32_t x : {a, b}) call(AddChild, part + 48, x);
  append_element(part + 20, c);  // a second "Gun" the list took some other way
  call(RemoveChild, part + 48, make_string("Gun"));
  EXPECT_EQ(elements_of(part + 20), (std::vector<uint32_t>{b, c}));
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].a, a + 48);
  EXPECT_EQ(removals[0].b, 1u);

  call(RemoveChild, part + 48, make_string("Wheel"));
  EXPECT_EQ(elements_of(part + 20), (std::vector<uint32_t>{b, c}));
  EXPECT_EQ(errors, (std::vector<std::string>{"no child Wheel in Turret!"}));
  EXPECT_EQ(codes, (std::vector<uint32_t>{1}));
  EXPECT_EQ(removals.size(), 1u);
}

TEST_F(ComponentBaseTest, RemoveAllChildrenHandsEveryChildToTheScene) {
  const uint32_t part = component("", scene);
  const uint32_t a = child("Gun"), b = child("Sight");
  for (uint32_t x : {a, b}) call(AddChild, part + 48, x);
  call(RemoveAllChildren, part + 48);
  EXPECT_TRUE(elements_of(part + 20).empty());
  ASSERT_EQ(removals.size(), 2u);
  EXPECT_EQ(removals[0].a, a + 48);
  EXPECT_EQ(removals[1].a, b + 48);
}

TEST_F(ComponentBaseTest, QueryByNameAsksChildrenInOrderUntilOneAnswers) {
  const uint32_t part = component();
  const uint32_t name = make_string("Hull");
  EXPECT_EQ(call(QueryByName, part + 40, name), 0u);
  const uint32_t a = child("A", 0), b = child("B", 0x1234), c = child("C", 0x5678);
  for (uint32_t x : {a, b, c}) call(AddChild, part + 48, x);
  EXPECT_EQ(call(QueryByName, part + 40, name), 0x1234u);
  EXPECT_EQ(asked, (std::vector<uint32_t>{a, b}));
}

TEST_F(ComponentBaseTest, SmallOperations) {
  const uint32_t part = component("Hull", scene);
  EXPECT_EQ(call(GetNameString, part + 48), part + 4);
  EXPECT_EQ(call(HasName, part + 48, make_string("Hull")), 1u);
  EXPECT_EQ(call(HasName, part + 48, make_string("hull")), 0u);
  EXPECT_EQ(call(GetOwnerScene, part + 48), scene);
  EXPECT_EQ(call(SumChildResults, part + 48, 1u, 2u, 3u), 0u);
  // The context through slot 6: none gives 0, one answers its slots 3 and 4.
  EXPECT_EQ(call(QueryContextA, part + 48), 0u);
  const uint32_t context = guest_alloc(ctx, 4);
  plant32(context, kContextTable);
  plant_dwords(kContextTable, {0, 0, 0, typed<uint32_t(uint32_t)>([](GuestContext&, uint32_t) { return 33u; }),
                               typed<uint32_t(uint32_t)>([](GuestContext&, uint32_t) { return 44u; })});
  plant32(part + 16, context);
  EXPECT_EQ(call(GetContext, part + 48), context);
  EXPECT_EQ(call(QueryContextA, part + 48), 33u);
  EXPECT_EQ(call(QueryContextB, part + 48), 44u);
  // The value interface's defaults.
  plant32(kUnsetCode, 0xbadc0de);
  EXPECT_EQ(call(GetUnsetCode, part, 0u), 0xbadc0deu);
  EXPECT_EQ(call(RejectPair, part, 1u, 2u), 0u);
  EXPECT_EQ(call(ReturnFalse, part, 1u), 0u);
  call(IgnoreNoticeA, part, 1u);
  call(IgnoreNoticeB, part, 1.5f);
}

// Inside a larger class the base part's operations still run at part + 48,
// but the component's ComponentInterface lies where the part's virtual-base
// table puts it: the operations' calls on the component go there, not to
// whatever the larger class keeps at part + 48.
TEST_F(ComponentBaseTest, TheBasePartOfALargerClassCallsTheComponentThroughItsInterface) {
  const uint32_t object = guest_alloc(ctx, 0x100), part = object + 8, interface = object + 0xc0;
  for (uint32_t i = 0; i < 0x100; i += 4) plant32(object + i, kFillPattern);
  const uint32_t vb_table = guest_alloc(ctx, 12);
  plant_dwords(vb_table, {0, 0xb0, interface - part});
  plant32(part, vb_table);
  call(ConstructComponentBase, part, 0u);
  tk::assign_string(ctx, part + 4, make_string("Turret"));
  // The larger class's own member at part + 48: a table that answers
  // nothing the base part asks.
  const uint32_t decoy = guest_alloc(ctx, 64);
  for (uint32_t i = 0; i < 64; i += 4) plant32(decoy + i, 0);
  plant32(part + 48, decoy);
  // The interface's own name and context slots, as a class over the base
  // part lays them (through entries back to the part's operations).
  const uint32_t table = guest_alloc(ctx, 44);
  for (uint32_t i = 0; i < 44; i += 4) plant32(table + i, 0);
  plant32(table + kComponentNameSlot,
          typed<uint32_t(uint32_t)>([part](GuestContext&, uint32_t) { return part + 4; }));
  plant32(table + kComponentContextSlot, typed<uint32_t(uint32_t)>([part](GuestContext& c, uint32_t) {
            return c.read32(part + 16);
          }));
  plant32(interface, table);
  EXPECT_EQ(call(HasName, part + 48, make_string("Turret")), 1u);
  EXPECT_EQ(call(HasName, part + 48, make_string("Hull")), 0u);
  const uint32_t context = guest_alloc(ctx, 4);
  plant32(context, kContextTable);
  plant_dwords(kContextTable, {0, 0, 0, typed<uint32_t(uint32_t)>([](GuestContext&, uint32_t) { return 33u; }),
                               typed<uint32_t(uint32_t)>([](GuestContext&, uint32_t) { return 44u; })});
  plant32(part + 16, context);
  EXPECT_EQ(call(QueryContextA, part + 48), 33u);
  EXPECT_EQ(call(QueryContextB, part + 48), 44u);
}

}  // namespace
}  // namespace game::exe::test
