/*
 * Checks how value components are found or made for an owner, how they are bound and evaluated,
 * and how the static names around them live and die. A lookup asks the owner for its group of
 * components, looks there for the joined name, and otherwise builds a source, lets the scene
 * create a component from it, binds it and adds it to the group. The fixture plays owner, scene,
 * group and component with small host functions that record each step. Reference counts are real,
 * so a test can see when a source loses its last holder.
 */
#include "exe/objects/value_components.h"

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "animation_test.h"
#include "exe/objects/animation_calls_decl.h"
#include "exe/objects/components.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/lists.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

// An owner whose children are held by name, a scene that creates value
// components, groups and sources built by stand-ins.
class ValueComponentsTest : public AnimationTest {
 protected:
  // Tables are built from pairs of slot number and function, holding just the slots these tests go
  // through. The functions capture the fixture, so their records can be read after a call.
  ValueComponentsTest() {
    make_string("values", kComponentGroupName);
    // The scene's fake passes this text on to component(), which uses it to decide the type the
    // new object can be cast to.
    plant_cstr(kScalarComponentClassText, "ComponentL");
    plant_cstr(kMatrixComponentClassText, "ComponentN");
    plant_cstr(kValueNameSeparatorText, ":");
    // Every streamable here: count +8, virtual-base table at +4 whose entry 1
    // leads to its Streamable part (the last word), whose delete records the
    // object.
    streamable_table = table({{0, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t part,
                                                                                  uint32_t) {
                                 // Deletion is only recorded and the block is left in place, so a
                                 // test can still look at an object after its last reference is
                                 // gone.
                                 deleted.push_back(part_owner[part]);
                                 return part_owner[part];
                               })}});
    stand_in(ConstructKeyTrackBase, [this](GuestContext& c, uint32_t self, uint32_t) {
      streamable(self, 88);
      // The strings must exist before the code under test assigns to them. Here +12 takes the
      // class text, +20 the joined name, and +52 and +60 its two halves.
      for (uint32_t at : {12u, 20u, 52u, 60u}) make_string("", self + at);
      sources.push_back(self);
      return self;
    });
    stand_in(ConstructObjectGroupA, [this](GuestContext& c, uint32_t self, uint32_t most_derived) {
      EXPECT_EQ(most_derived, 1u);  // the group is a whole object, its virtual bases its own
      streamable(self, 84);
      make_string("", self + 20);
      // Written by the fake constructor, so later calls on the group reach the functions in
      // group_table.
      c.write32(self, group_table());
      return self;
    });

    owner = block(0x40);
    // Slot 1 adds a child, 2 removes one and 6 finds one by the name at child + 20. The find
    // answers the child itself or 0.
    ctx.write32(owner, table({{1, this_method<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
                                      [this](GuestContext& c, uint32_t, uint32_t handle, uint32_t, uint32_t) {
                                        owner_children.push_back(handle);  // keeps the by-value reference
                                        (void)c;
                                        return handle;
                                      })},
                              {2, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t,
                                                                                   uint32_t child) {
                                 std::erase(owner_children, child);
                                 return 0u;
                               })},
                              {6, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t,
                                                                                   uint32_t name) {
                                 for (uint32_t child : owner_children)
                                   if (text_of(child + 20) == text_of(name)) return child;
                                 return 0u;
                               })}}));
    const uint32_t vb = block(12);
    // Entry 2 of the virtual-base table. Counted from the pointer at +4, 0x1c leads to 4 + 0x1c =
    // 0x20, where the part that knows the scene gets its table below.
    ctx.write32(vb + 8, 0x1c);
    ctx.write32(owner + 4, vb);
    scene = block(16);
    ctx.write32(owner + 0x20, table({{7, this_method<uint32_t(uint32_t)>([this](GuestContext&, uint32_t) {
                                        return scene;
                                      })}}));
    using Create = uint32_t(uint32_t, uint32_t, uint32_t);
    ctx.write32(scene, table({{7, this_method<Create>([this](GuestContext& c, uint32_t, uint32_t source, uint32_t) {
                                 // Recorded as class, joined name and the number at +48, for
                                 // example "ComponentL unit:turn 101".
                                 created_from.push_back(text_of(source + 12) + " " + text_of(source + 20) + " " +
                                                        std::to_string(c.read32(source + 48)));
                                 const uint32_t x = component(text_of(source + 12));
                                 // The source came in as a counted handle by value, so the scene
                                 // gives back that one reference before it returns.
                                 drop(c, source);
                                 return x + 0x20;  // its ComponentInterface
                               })}}));
  }

  void streamable(uint32_t self, uint32_t part) {
    const uint32_t vb = block(8);
    // The displacement is measured from the pointer at +4, hence the minus 4: a part at 88 is
    // stored as 84.
    ctx.write32(vb + 4, part - 4);
    ctx.write32(self + 4, vb);
    // The count starts at 0; the first handle that takes the object raises it to 1.
    ctx.write32(self + 8, 0);
    ctx.write32(self + part, streamable_table);
    part_owner[self + part] = self;
  }
  void drop(GuestContext& c, uint32_t object) {
    // The release works on a guest word that holds the pointer, so a temporary one is taken from
    // the guest stack and returned when the frame ends.
    GuestFrame frame(c);
    const uint32_t word = frame.alloc(4);
    c.write32(word, object);
    RefHandleRelease(c, word);
  }
  uint32_t group_table() {
    // One table serves all groups, built on first use. Members are kept per group address, so two
    // groups do not mix.
    if (group_table_) return group_table_;
    group_table_ = table({{2, this_method<uint32_t(uint32_t)>([this](GuestContext&, uint32_t g) {
                             return group_members[g].empty() ? 0u : 1u;
                           })},
                          {4, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t g,
                                                                               uint32_t x) {
                             group_members[g].push_back(x);
                             return 0u;
                           })},
                          {5, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t g,
                                                                               uint32_t x) {
                             std::erase(group_members[g], x);
                             return 0u;
                           })},
                          {6, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t g,
                                                                               uint32_t name) {
                             // Names are compared in the order of adding, so of two equal names
                             // the earlier component wins.
                             for (uint32_t x : group_members[g])
                               if (component_names[x] == text_of(name)) return x;
                             return 0u;
                           })}});
    return group_table_;
  }
  // A value component of the class: its ValueComponent part is the object
  // itself, whose slot 0 binds (keeping the source, named from it).
  uint32_t component(const std::string& class_name) {
    const uint32_t x = block(0x80);
    ctx.write32(x, table({{0, this_method<uint32_t(uint32_t, uint32_t, uint32_t)>(
                                  [this](GuestContext& c, uint32_t self, uint32_t source, uint32_t) {
                                    // The name is taken from the source at binding time; until
                                    // then the component has an empty name and no lookup by name
                                    // finds it.
                                    component_names[self] = text_of(source + 20);
                                    if (bind_answer == 0) drop(c, source);  // a failed bind keeps nothing
                                    return bind_answer;
                                  })}}));
    // The scene hands out x + 0x20, and this entry leads from there back to x. The next one then
    // admits x as just one of the two component types, by its class text.
    casts[{x + 0x20, kValueComponentType}] = x;
    casts[{x, class_name == "ComponentL" ? kScalarComponentType : kMatrixComponentType}] = x;
    components.push_back(x);
    return x;
  }
  // The tests give the owner no other children, so the first one is the group, or 0 when there is
  // none.
  uint32_t group() { return owner_children.empty() ? 0 : owner_children[0]; }

  // bind_answer is what the next bind returns; 0 makes it fail and drop its source.
  uint32_t owner = 0, scene = 0, streamable_table = 0, group_table_ = 0, bind_answer = 1;
  std::vector<uint32_t> owner_children, sources, components, deleted;
  std::vector<std::string> created_from;
  std::map<uint32_t, std::vector<uint32_t>> group_members;
  std::map<uint32_t, std::string> component_names;
  // Leads from a Streamable part back to its object, since the delete call receives only the
  // part's address.
  std::map<uint32_t, uint32_t> part_owner;
};

TEST_F(ValueComponentsTest, EqualNamesFindTheComponentMadeFirst) {
  const uint32_t first = make_string("unit"), second = make_string("turn");
  const uint32_t a = call(CastObjectPartA, owner, first, second, 101u);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(created_from, std::vector<std::string>{"ComponentL unit:turn 101"});
  // The second call with equal names must answer the same object, and the record of created
  // components must not grow.
  EXPECT_EQ(call(CastObjectPartA, owner, first, second, 101u), a);
  EXPECT_EQ(created_from.size(), 1u);
  EXPECT_EQ(owner_children.size(), 1u);
  EXPECT_EQ(group_members[group()], std::vector<uint32_t>{a});
  EXPECT_EQ(text_of(group() + 20), "values");
  // The source lives on through the component's reference only.
  ASSERT_EQ(sources.size(), 1u);
  // The local handle and the scene's copy are gone by now, which leaves the one reference kept by
  // bind.
  EXPECT_EQ(ctx.read32(sources[0] + 8), 1u);
  EXPECT_EQ(text_of(sources[0] + 52), "unit");
  EXPECT_EQ(text_of(sources[0] + 60), "turn");

  // The same names asked as a ComponentN: the ComponentL does not cast.
  EXPECT_EQ(call(CastObjectPartB, owner, first, second, 101u), 0u);
  EXPECT_EQ(created_from.size(), 1u);
}

TEST_F(ValueComponentsTest, AComponentWhoseBindFailsIsReturnedButNotKept) {
  const uint32_t first = make_string("a"), second = make_string("b");
  bind_answer = 0;
  const uint32_t n = call(CastObjectPartB, owner, first, second, 101u);
  EXPECT_NE(n, 0u);
  EXPECT_TRUE(group_members[group()].empty());
  EXPECT_EQ(deleted, sources);  // the source went with the last reference
  bind_answer = 1;
  const uint32_t again = call(CastObjectPartB, owner, first, second, 101u);
  // Since the first component was not added to the group, the second lookup cannot find it and has
  // to create another.
  EXPECT_NE(again, n);
  EXPECT_EQ(created_from.size(), 2u);
}

// A scene that makes nothing, or an owner in no scene: 0, the source gone
// and nothing added, but the group stays with the owner.
TEST_F(ValueComponentsTest, NoComponentFromTheSceneAnswersZeroAndKeepsTheGroup) {
  using Create = uint32_t(uint32_t, uint32_t, uint32_t);
  ctx.write32(scene, table({{7, this_method<Create>([this](GuestContext& c, uint32_t, uint32_t source, uint32_t) {
                               // Even when it makes nothing, the scene must release the source it
                               // was passed, or the check on deleted sources below would fail.
                               drop(c, source);
                               return 0u;
                             })}}));
  const uint32_t first = make_string("a"), second = make_string("b");
  EXPECT_EQ(call(CastObjectPartA, owner, first, second, 101u), 0u);
  ASSERT_EQ(owner_children.size(), 1u);
  EXPECT_TRUE(group_members[group()].empty());
  EXPECT_EQ(deleted, sources);

  // Now the owner has no scene at all. The source is still built first and must be released by the
  // lookup itself, as no one else receives it.
  ctx.write32(owner + 0x20, table({{7, this_method<uint32_t(uint32_t)>([](GuestContext&, uint32_t) { return 0u; })}}));
  EXPECT_EQ(call(CastObjectPartB, owner, first, second, 101u), 0u);
  EXPECT_EQ(owner_children.size(), 1u);
  EXPECT_TRUE(group_members[group()].empty());
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(deleted, sources);
}

// An owner that takes no group gives nowhere to find or keep a component:
// nothing is made.
TEST_F(ValueComponentsTest, AnOwnerThatTakesNoGroupGetsNoComponent) {
  using Add = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t);
  // Slot 6 is at 6 * 4 = 24. The find function is saved so that the new table can refuse the group
  // yet still answer lookups.
  const uint32_t find = ctx.read32(ctx.read32(owner) + 24);
  ctx.write32(owner, table({{1, this_method<Add>([](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; })},
                            {6, find}}));
  EXPECT_EQ(call(CastObjectPartA, owner, make_string("a"), make_string("b"), 101u), 0u);
  EXPECT_TRUE(sources.empty());
  EXPECT_TRUE(created_from.empty());
}

TEST_F(ValueComponentsTest, QueryObjectStaticDropsTheGroupWhenItEmpties) {
  call(QueryObjectStatic, owner, 0x1234u);  // no group: nothing
  EXPECT_TRUE(owner_children.empty());
  const uint32_t x = make_string("x"), y = make_string("y"), z = make_string("z");
  const uint32_t a = call(CastObjectPartA, owner, x, y, 101u), b = call(CastObjectPartA, owner, x, z, 101u);
  call(QueryObjectStatic, owner, a);
  EXPECT_EQ(owner_children.size(), 1u);
  EXPECT_EQ(group_members[group()], std::vector<uint32_t>{b});
  // Saved because group() answers 0 once the owner has let the group go.
  const uint32_t g = group();
  // Removing the last member leaves the group empty, and only then is it taken from the owner as
  // well.
  call(QueryObjectStatic, owner, b);
  EXPECT_TRUE(owner_children.empty());
  EXPECT_TRUE(group_members[g].empty());
}

TEST_F(ValueComponentsTest, BindingResetsTheValueOnlyWhenTheCommonBindingSucceeds) {
  uint32_t answer = 1;
  std::vector<uint32_t> bound;
  stand_in(ComponentBind, [&](GuestContext& c, uint32_t, uint32_t source, uint32_t) {
    bound.push_back(source);
    drop(c, source);  // the binding consumes its copy
    return answer;
  });
  const uint32_t source = block(0x48);
  streamable(source, 0x40);
  ctx.write32(source + 8, 2);  // the caller's and the argument's reference
  // The value lies at +68; the sixteen floats of the matrix end at 68 + 64 = 132, within the 160
  // bytes.
  const uint32_t l = block(100), n = block(160);
  ctx.write_f32(l + 68, 7.0f);
  for (uint32_t i = 0; i < 16; ++i) ctx.write_f32(n + 68 + 4 * i, 9.0f);

  answer = 0;
  // A failed binding must leave the 7.0 alone. The source's count still falls from 2 to 1, because
  // the argument is consumed either way.
  EXPECT_EQ(call(BindScalarComponentTrack, l, source, 0u), 0u);
  EXPECT_EQ(ctx.read_f32(l + 68), 7.0f);
  EXPECT_EQ(ctx.read32(source + 8), 1u);

  answer = 1;
  ctx.write32(source + 8, 2);
  EXPECT_EQ(call(BindScalarComponentTrack, l, source, 0u), 1u);
  EXPECT_EQ(ctx.read32(l + 68), 0u);  // +0.0
  ctx.write32(source + 8, 2);
  EXPECT_EQ(call(BindMatrixComponentTrack, n, source, 0u), 1u);
  // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so the value is reset to the
  // identity.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ctx.read_f32(n + 68 + 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << i;
  EXPECT_EQ(ctx.read32(source + 8), 1u);
  EXPECT_EQ(bound.size(), 3u);
}

TEST_F(ValueComponentsTest, EvaluateCopiesTheValueBitwiseAndGetterPointsAtIt) {
  const uint32_t x = block(160), out = block(64);
  // Sixteen different patterns show a swapped or skipped word. They are compared as integers
  // because a NaN is not equal even to itself.
  for (uint32_t i = 0; i < 16; ++i) ctx.write32(x + 68 + 4 * i, 0x7fc00001u + i);  // NaN patterns
  call(EvaluateScalarComponent, x, out, 1u, 2u);
  EXPECT_EQ(ctx.read32(out), 0x7fc00001u);
  // The scalar writes one word only, so the next one keeps its zero; the vector is checked in the
  // same way after its third word.
  EXPECT_EQ(ctx.read32(out + 4), 0u);
  call(EvaluateVector3Component, x, out, 1u, 2u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ctx.read32(out + 4 * i), 0x7fc00001u + i);
  EXPECT_EQ(ctx.read32(out + 12), 0u);
  call(EvaluateMatrixComponent, x, out, 1u, 2u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ctx.read32(out + 4 * i), 0x7fc00001u + i);
  // The getters answer the address of the value inside the component, not a copy.
  EXPECT_EQ(call(GetObjectPartA, x), x + 68);
  EXPECT_EQ(call(GetObjectPartB, x), x + 68);
}

TEST_F(ValueComponentsTest, DeleteCommonComponentAltReleasesItsPartsFromTheRoot) {
  std::vector<uint32_t> released;
  stand_in(ReleaseComponentChildren, [&](GuestContext&, uint32_t root) { released.push_back(root); });
  std::vector<uint32_t> freed;
  stand_in(OperatorDelete, [&](GuestContext&, uint32_t b) { freed.push_back(b); });
  const uint32_t object = block(104);
  // The call comes in through the root part at +72 and has to return the start of the whole
  // object, the address that is also freed when flag 1 is given.
  EXPECT_EQ(call(DeleteCommonComponentAlt, object + 72, 0u), object);
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(call(DeleteCommonComponentAlt, object + 72, 1u), object);
  // One entry per call: the children are released whether or not the block is freed.
  EXPECT_EQ(released, (std::vector<uint32_t>{object + 72, object + 72}));
  EXPECT_EQ(ctx.read32(object + 72), kInterfaceRootTable);
  EXPECT_EQ(freed, std::vector<uint32_t>{object});
}

TEST_F(ValueComponentsTest, StaticNamesAreBuiltRegisteredAndDestroyedOnce) {
  plant_cstr(kInterfaceNameAText, "PlaybackControl");
  // Bit 0 starts clear and the other bits are set, so the 0xf1 expected later proves that the
  // destructor sets just that bit.
  plant8(kInterfaceNameAGuard, 0xf0);
  call(InitInterfaceNameA);
  EXPECT_EQ(text_of(kInterfaceNameA), "PlaybackControl");
  EXPECT_EQ(exit_routines, std::vector<uint32_t>{DestroyInterfaceNameA.address});
  EXPECT_EQ(call(GetInterfaceNameA, 0u), kInterfaceNameA);
  EXPECT_EQ(call(GetInterfaceNameB, 0x1234u), 0x5242b8u);  // this is not read
  const size_t live = live_strings();
  call(DestroyInterfaceNameA);
  // The second call finds bit 0 set and does nothing, so the number of live strings falls by one
  // and not by two.
  call(DestroyInterfaceNameA);
  EXPECT_EQ(live_strings(), live - 1);
  EXPECT_EQ(ctx.read8(kInterfaceNameAGuard), 0xf1);

  // The second name alike.
  exit_routines.clear();
  plant_cstr(kInterfaceNameBText, "ScaleControl");
  call(InitInterfaceNameB);
  EXPECT_EQ(text_of(kInterfaceNameB), "ScaleControl");
  EXPECT_EQ(exit_routines, std::vector<uint32_t>{DestroyInterfaceNameB.address});
  // The first name's string is gone and the second one's has taken its place in the count, which
  // brings it back to the earlier number.
  EXPECT_EQ(live_strings(), live);
  plant8(kInterfaceNameBGuard, 0x80);
  call(DestroyInterfaceNameB);
  call(DestroyInterfaceNameB);
  EXPECT_EQ(live_strings(), live - 1);
  EXPECT_EQ(ctx.read8(kInterfaceNameBGuard), 0x81);
  EXPECT_EQ(ctx.read8(kInterfaceNameAGuard), 0xf1);

  // The group name has no guard of its own: its destructor destroys the
  // string even with both names' guard bits set.
  exit_routines.clear();
  plant8(kInterfaceNameAGuard, 0xff);
  plant8(kInterfaceNameBGuard, 0xff);
  plant_cstr(kComponentGroupNameText, "Components");
  call(InitComponentGroupName);
  EXPECT_EQ(text_of(kComponentGroupName), "Components");
  EXPECT_EQ(exit_routines, std::vector<uint32_t>{DestroyComponentGroupName.address});
  const size_t with_group = live_strings();
  call(DestroyComponentGroupName);
  EXPECT_EQ(live_strings(), with_group - 1);
}

TEST_F(ValueComponentsTest, SmallAccessors) {
  const uint32_t object = block(16);
  ctx.write32(object + 4, method<Cdecl, uint32_t(uint32_t, uint32_t)>([](GuestContext&, uint32_t a, uint32_t b) {
                return a * 10 + b;
              }));
  ctx.write32(object + 8, 0x55u);
  // 4 * 10 + 2 = 42; with the two arguments swapped it would be 24, so the order is checked too.
  EXPECT_EQ(call(InvokeStoredFunction, object, 4u, 2u), 42u);
  EXPECT_EQ(call(GetWordAt4, object), ctx.read32(object + 4));
  EXPECT_EQ(call(GetWordAt8, object), 0x55u);
  // Unlike the two getters before it, this one returns the address of the member and not its
  // contents.
  EXPECT_EQ(call(GetMemberAt12, object), object + 12);
}

}  // namespace
}  // namespace game::exe::test
