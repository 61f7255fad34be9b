/*
 * Tests the library scene: creating, attaching and removing component objects, and advancing a
 * clock that steps them and fires listeners' events. SceneTest builds guest objects whose tables
 * lead to C++ callables, so calls made by the scene end up in `log` and the scene's lists can be
 * checked afterwards. ClockTest adds scripted sources, which supply events when a step asks for
 * them, and listeners, which record the clock time at which they fire. Each advance runs from
 * collecting events through stepping the attached objects to firing what is due, and both fixtures
 * depend on the tables being planted before the scene is used.
 */
#include "exe/objects/library_scene.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "animation_test.h"
#include "exe/objects/animation_calls_decl.h"
#include "exe/objects/lists.h"
#include "exe/objects/objects_decl.h"
#include "exe/objects/scene_view.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/objects/typed_lists.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

// The scene with a planted root, descriptors, sources and component objects
// whose calls go to `log`.
class SceneTest : public AnimationTest {
 protected:
  SceneTest() {
    auto destroy_list = [this](GuestContext& c, uint32_t list) {
      log.push_back("destroy list");
      tk::clear_list(c, list);
    };
    stand_in(DestroyAttachedObjectList, destroy_list);
    stand_in(DestroySubscriptionList, destroy_list);
    stand_in(DestroyPendingEventList, destroy_list);
    stand_in(DestroySceneBase, [this](GuestContext&, uint32_t) { log.push_back("destroy base"); });
    // Each report is assembled from these pieces around the names involved. With the name n and
    // the class C, the kind report reads "[kind:n/C]", which is what the tests compare.
    const std::pair<uint32_t, const char*> texts[] = {
        {kBadKindText, "[kind:"},       {kBadKindNameText, "/"},           {kBadKindTail, "]"},
        {kNoKindClassText, "[none:"},   {kNoKindClassNameText, "/"},       {kNoKindClassKindText, "/"},
        {kNoKindClassTail, "]"},        {kNoClassText, "[class:"},         {kNoClassTail, "]"},
        {kRefusedAttachText, "[bind:"}, {kRefusedAttachClassText, "/"},    {kRefusedAttachTail, "]"},
        {kBadIndexText, "[index:"},     {kBadIndexTail, "]"},              {kNoSubscriptionText, "[no subscription]"}};
    for (const auto& [at, text] : texts) plant_cstr(at, text);
    // The names form an array of 8-byte string objects indexed by kind, so kind 3 lies 24 bytes
    // from the start. Kinds 0 to 4 get the names "kind0" to "kind4" here.
    for (uint32_t kind = 0; kind < 7; ++kind)
      make_string(kind < 5 ? "kind" + std::to_string(kind) : "", kObjectKindNames + 8 * kind);
    // The default threshold is zero; the tests that need another one plant it before they advance.
    plant_f32(kClockStepThreshold, 0.0f);
    // Entry 1 of the order object's table is the comparison used when pending events are sorted by
    // time.
    plant32(kClockEventOrderTable + 4, HolderKeyGreater.address);
    // The scene's own table, as the game's data holds it.
    const std::pair<uint32_t, uint32_t> slots[] = {
        {5, LibrarySceneGetName.address},       {6, LibrarySceneCreateByClass.address},
        {7, LibrarySceneCreateFromSource.address}, {8, LibrarySceneRemoveObject.address},
        {9, DetachAllClockedObjects.address},   {10, AttachClockedObject.address},
        {11, DetachClockedObject.address},      {12, CountClockedObjects.address},
        {13, GetClockedObject.address},         {14, RunClockedObjectPasses.address},
        {15, GetClockTime.address},             {16, AdvanceObjectClock.address},
        {17, ResetClockTime.address},           {18, GetSceneViewObject.address},
        {19, SetSceneViewObject.address},       {20, AddClockSubscription.address},
        {21, RemoveClockSubscription.address}};
    for (const auto& [slot, address] : slots) plant32(kLibrarySceneTable + 4 * slot, address);

    root = block(16);
    // A minimal root with just the two lookups the scene uses. The answers come from `by_name` and
    // `by_kind` at the time of the call, so a test makes a lookup fail by setting one of them to
    // 0.
    ctx.write32(root, table({{10, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t,
                                                                                    uint32_t name) {
                                log.push_back("root.by name " + text_of(name));
                                return by_name;
                              })},
                             {11, this_method<uint32_t(uint32_t, int32_t, uint32_t)>(
                                      [this](GuestContext&, uint32_t, int32_t kind, uint32_t name) {
                                        log.push_back("root.by kind " + std::to_string(kind) + " " + text_of(name));
                                        return by_kind;
                                      })}}));
    plant32(kLibraryRootPointer, root);
    descriptor = block(16);
    // Slot 5 creates and slot 6 takes an object back. Creation hands out whatever `next_object`
    // holds, so a test must set it before the scene creates anything.
    ctx.write32(descriptor, table({{5, this_method<uint32_t(uint32_t)>([this](GuestContext&, uint32_t) {
                                      log.push_back("create");
                                      return next_object;
                                    })},
                                   {6, this_method<void(uint32_t, uint32_t)>([this](GuestContext&, uint32_t,
                                                                                    uint32_t object) {
                                      log.push_back("take back " + name_of(object));
                                    })}}));
    by_name = by_kind = descriptor;

    scene = block(kLibrarySceneSize);
    const uint32_t name = make_string("main");
    // Planted nonzero so that the constructor's clearing of the flag can be observed. Left set, it
    // would make AdvanceObjectClock return without doing anything.
    plant32(kClockReentryFlag, 1);
    EXPECT_EQ(call(ConstructLibraryScene, scene, name), scene);
  }

  // A component: +0 its clocked table, +4 its virtual-base table pointer,
  // +0x20 its ComponentInterface; +0x30 QueryContextB's answer, +0x34 its
  // descriptor, +0x38 its init answer, +0x3c its bind answer.
  struct Component {
    // The two addresses of one component: `object` is what the scene's attached list holds, while
    // `interface` is what creation returns and removal takes.
    uint32_t object, interface;
  };
  Component component(const std::string& name, bool clocked = true) {
    const uint32_t x = block(0x40);
    // Both addresses map to the same name, so a log entry reads the same whichever one the scene
    // passes.
    names[x] = names[x + 0x20] = name;
    ctx.write32(x + 0x34, descriptor);
    // The init and bind answers default to success; a test writes 0 over one of them to get a
    // refusal.
    ctx.write32(x + 0x38, 1);
    ctx.write32(x + 0x3c, 1);
    auto note = [this, name](const std::string& what) { log.push_back(name + "." + what); };
    ctx.write32(x, table({{0, this_method<uint32_t(uint32_t, uint32_t)>([this, note](GuestContext& c, uint32_t self,
                                                                                       uint32_t handle) {
                             note("bind");
                             handles_taken.push_back(handle);
                             // The handle arrives by value, so the callee gives up one reference.
                             // Without this the source counts checked by the attach test would end
                             // one too high.
                             if (handle != 0) c.write32(handle + kRefCount, c.read32(handle + kRefCount) - 1);
                             return c.read32(self + 0x3c);
                           })},
                          {2, this_method<void(uint32_t, float)>([this, note](GuestContext&, uint32_t, float step) {
                             note("step " + fmt(step));
                             steps.push_back(step);
                           })},
                          {3, this_method<void(uint32_t)>([note](GuestContext&, uint32_t) { note("pass3"); })},
                          {4, this_method<void(uint32_t)>([note](GuestContext&, uint32_t) { note("pass4"); })},
                          {5, this_method<void(uint32_t)>([note](GuestContext&, uint32_t) { note("pass5"); })}}));
    const uint32_t vb = block(12);
    // The offset counts from the place of the virtual-base pointer at x + 4, not from the start of
    // the object: x + 4 + 0x1c = x + 0x20, the interface.
    ctx.write32(vb + 8, 0x1c);
    ctx.write32(x + 4, vb);
    using Init = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    ctx.write32(x + 0x20,
                table({{0, this_method<Init>([this, note](GuestContext& c, uint32_t self, uint32_t handle, uint32_t nm,
                                                         uint32_t d, uint32_t s) {
                          // The entry shows the name and whether the descriptor and the scene were
                          // the expected ones. "a.init n d s" means both were, and "?" stands in
                          // for a wrong one.
                          note("init " + (nm ? text_of(nm) : std::string("-")) + (d == descriptor ? " d" : " ?") +
                               (s == scene ? " s" : " ?"));
                          handles_taken.push_back(handle);
                          // A by-value handle: the callee releases its copy.
                          if (handle != 0) c.write32(handle + kRefCount, c.read32(handle + kRefCount) - 1);
                          // `self` is the interface at x + 0x20 here, so +0x18 reads the init
                          // answer at x + 0x38. In the same way, +0x10 and +0x14 below read x +
                          // 0x30 and x + 0x34.
                          return c.read32(self + 0x18);
                        })},
                       {1, this_method<void(uint32_t)>([note](GuestContext&, uint32_t) { note("remove children"); })},
                       {5, this_method<uint32_t(uint32_t)>([](GuestContext& c, uint32_t self) {
                          return c.read32(self + 0x10);
                        })},
                       {6, this_method<uint32_t(uint32_t)>([](GuestContext& c, uint32_t self) {
                          return c.read32(self + 0x14);
                        })}}));
    // Entries are keyed by address and target type and hold the result of the cast. Leaving out
    // the clocked one gives a component that can be created and initialised but does not enter the
    // attached list.
    casts[{x + 0x20, kAttachedObjectType}] = x;
    casts[{x, kAttachedObjectType}] = x;
    if (clocked) casts[{x + 0x20, kClockedObjectType}] = x;
    return {x, x + 0x20};
  }
  // A source: class name, name and kind through its table; count at +8.
  uint32_t source(const std::string& name, const std::string& class_name, int32_t kind, uint32_t count = 5) {
    const uint32_t s = block(32);
    // The reference count starts at 5 by default. A call that takes the source by value and
    // balances its other references leaves 4, which the tests check.
    ctx.write32(s + 8, count);
    const uint32_t n = make_string(name), k = make_string(class_name);
    ctx.write32(s + 12, static_cast<uint32_t>(kind));
    ctx.write32(s, table({{0, this_method<uint32_t(uint32_t)>([k](GuestContext&, uint32_t) { return k; })},
                          {1, this_method<uint32_t(uint32_t)>([n](GuestContext&, uint32_t) { return n; })},
                          {3, this_method<int32_t(uint32_t)>([this](GuestContext& c, uint32_t self) {
                             ++kind_asked;
                             return static_cast<int32_t>(c.read32(self + 12));
                           })}}));
    return s;
  }
  std::vector<uint32_t> attached() { return elements_of(scene + kSceneAttached); }
  std::string name_of(uint32_t object) { return names.count(object) ? names[object] : "?"; }
  static std::string fmt(float v) {
    char buf[32];
    // %g drops trailing zeros, so 0.25 prints as "0.25" and 1.0 as "1". The expected "0@1" entries
    // depend on that form.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }

  uint32_t root = 0, descriptor = 0, scene = 0, by_name = 0, by_kind = 0, next_object = 0;
  int kind_asked = 0;
  std::vector<std::string> log;
  std::vector<float> steps;
  std::vector<uint32_t> handles_taken;
  std::map<uint32_t, std::string> names;
};

TEST_F(SceneTest, ConstructionBuildsAnEmptySceneAndClearsTheReentryFlag) {
  EXPECT_EQ(ctx.read32(scene), kLibrarySceneTable);
  EXPECT_EQ(text_of(call(LibrarySceneGetName, scene)), "main");
  EXPECT_EQ(ctx.read32(kClockReentryFlag), 0u);
  EXPECT_EQ(ctx.read32(scene + kSceneViewObject), 0u);
  EXPECT_EQ(ctx.read_f32(scene + kSceneClockTime), 0.0f);
  for (auto [list, t] : {std::pair{kSceneAttached, kAttachedListTable}, {kSceneSubscriptions, kSubscriptionListTable},
                         {kScenePending, kPendingListTable}}) {
    EXPECT_EQ(ctx.read32(scene + list), t);
    EXPECT_TRUE(elements_of(scene + list).empty());
  }
}

TEST_F(SceneTest, CreateFromSourceReportsKindsOutOfRangeAndMissingDescriptors) {
  struct Case {
    int32_t kind;
    bool descriptor;
    std::string error;
    bool looked_up;
  } cases[] = {{7, true, "[kind:n/C]", false},
               {-1, true, "[kind:n/C]", false},
               {3, false, "[none:n/C/kind3]", true},
               {5, false, "[none:n/C/]", true},
               {6, false, "[none:n/C/kind6]", true}};  // the last kind with a name
  // Kind 6 gets a name only in this test, so that the last row can show that the highest index in
  // range is still read.
  make_string("kind6", kObjectKindNames + 8 * 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    errors.clear();
    log.clear();
    by_kind = c.descriptor ? descriptor : 0;
    const uint32_t s = source("n", "C", c.kind);
    EXPECT_EQ(call(LibrarySceneCreateFromSource, scene, s, 0u), 0u);
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
    // `rfind(text, 0) == 0` tests whether the entry starts with the text. The kinds 7 and -1 must
    // be turned away before the root is asked, while the others reach it and fail there.
    EXPECT_EQ(!log.empty() && log[0].rfind("root.by kind", 0) == 0, c.looked_up);
    EXPECT_EQ(ctx.read32(s + 8), 4u);  // the by-value handle released
  }
}

TEST_F(SceneTest, CreateFromSourceAttachesClockedObjectsBeforeInitialisingThem) {
  const Component a = component("a"), plain = component("plain", false), refused = component("refused");
  ctx.write32(refused.object + 0x38, 0);  // its init answers 0
  struct Case {
    Component c;
    uint32_t result;
    std::vector<uint32_t> attached;
    std::vector<std::string> log;
  } cases[] = {
      {a, a.interface, {a.object}, {"root.by kind 2 C", "create", "a.init n d s"}},
      {plain, plain.interface, {a.object}, {"root.by kind 2 C", "create", "plain.init n d s"}},
      {refused, 0, {a.object},
       {"root.by kind 2 C", "create", "refused.init n d s", "take back refused"}},
  };
  // The rows share one scene, so `a` from the first row stays listed. For `refused`, an unchanged
  // list means that the attached object was taken out again when its init answered 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(name_of(c.c.object));
    log.clear();
    next_object = c.c.interface;
    const uint32_t s = source("n", "C", 2);
    EXPECT_EQ(call(LibrarySceneCreateFromSource, scene, s, 0u), c.result);
    EXPECT_EQ(attached(), c.attached);
    EXPECT_EQ(log, c.log);
    // The count goes from 5 to 6 for init's copy, back to 5 when init releases it and to 4 when
    // the argument is released. The refused row must balance in the same way.
    EXPECT_EQ(ctx.read32(s + 8), 4u);  // both the argument and the copy given to init released
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(SceneTest, CreateByClassReportsAnUnknownClassAndPassesANullHandle) {
  const uint32_t name = make_string("obj"), class_name = make_string("Cls");
  by_name = 0;
  EXPECT_EQ(call(LibrarySceneCreateByClass, scene, name, class_name, 0u), 0u);
  EXPECT_EQ(errors, std::vector<std::string>{"[class:Cls]"});
  by_name = descriptor;
  const Component a = component("a");
  next_object = a.interface;
  handles_taken.clear();
  int null_handles = 0;
  // The wrapper counts and then runs the real constructor, so the scene still gets a properly
  // built handle.
  stand_in(ConstructNullRefHandle, [&](GuestContext& c, uint32_t self) {
    ++null_handles;
    return ConstructNullRefHandle.call_original(c, self);
  });
  EXPECT_EQ(call(LibrarySceneCreateByClass, scene, name, class_name, 0u), a.interface);
  EXPECT_EQ(handles_taken, std::vector<uint32_t>{0});
  EXPECT_EQ(null_handles, 1);  // the null handle is built by its own constructor
  EXPECT_EQ(attached(), std::vector<uint32_t>{a.object});
}

TEST_F(SceneTest, RemovalClearsTheViewUnlinksOnceAndHandsTheObjectBack) {
  const Component a = component("a"), b = component("b");
  append_element(scene + kSceneAttached, a.object);
  append_element(scene + kSceneAttached, b.object);
  // `a` is listed twice so that removing it once can be seen to take out a single link.
  append_element(scene + kSceneAttached, a.object);
  // The view is stored as the object's camera address, not as its interface. Removal has to cast
  // the object before it can tell whether it is the current view; here the cast gives a.object +
  // 0x100.
  casts[{a.interface, kCameraType}] = a.object + 0x100;
  ctx.write32(scene + kSceneViewObject, a.object + 0x100);

  // `b` has no camera cast, so the view must survive. The last argument is 0 in this call and 1 in
  // the next, where the children are removed as well.
  call(LibrarySceneRemoveObject, scene, b.interface, 0u);
  EXPECT_EQ(ctx.read32(scene + kSceneViewObject), a.object + 0x100);
  EXPECT_EQ(attached(), (std::vector<uint32_t>{a.object, a.object}));

  log.clear();
  call(LibrarySceneRemoveObject, scene, a.interface, 1u);
  EXPECT_EQ(ctx.read32(scene + kSceneViewObject), 0u);
  EXPECT_EQ(attached(), std::vector<uint32_t>{a.object});
  EXPECT_EQ(log, (std::vector<std::string>{"a.remove children", "take back a"}));

  log.clear();
  call(LibrarySceneRemoveObject, scene, 0u, 1u);  // nothing to remove
  EXPECT_TRUE(log.empty());
}

// What the scene cannot do without crashing: describe an empty source,
// find a descriptor with no root, or hand back an object never initialised.
TEST_F(SceneTest, AnEmptySourceNoRootOrNoContextEndsQuietly) {
  EXPECT_EQ(call(LibrarySceneCreateFromSource, scene, 0u, 0u), 0u);
  EXPECT_TRUE(errors.empty());

  // With no root both lookups end as if nothing had been found, giving the same reports as an
  // unknown class. The source's reference is released on this path too, from 5 to 4.
  plant32(kLibraryRootPointer, 0);
  const uint32_t s = source("n", "C", 3);
  EXPECT_EQ(call(LibrarySceneCreateFromSource, scene, s, 0u), 0u);
  const uint32_t name = make_string("obj"), class_name = make_string("Cls");
  EXPECT_EQ(call(LibrarySceneCreateByClass, scene, name, class_name, 0u), 0u);
  EXPECT_EQ(errors, (std::vector<std::string>{"[none:n/C/kind3]", "[class:Cls]"}));
  EXPECT_EQ(ctx.read32(s + 8), 4u);

  const Component a = component("a");
  // The object's context is the descriptor it would be handed back to. With none there is nobody
  // to call, so the log stays empty.
  ctx.write32(a.object + 0x34, 0);  // no descriptor as its context
  log.clear();
  call(LibrarySceneRemoveObject, scene, a.interface, 0u);
  EXPECT_TRUE(log.empty());
}

TEST_F(SceneTest, CountAndIndexSkipObjectsThatQueryContextBMarks) {
  const Component a = component("a"), b = component("b"), c = component("c");
  for (const Component& x : {a, b, c}) append_element(scene + kSceneAttached, x.object);
  // Interface +0x10 is QueryContextB's answer. Once `b` is marked it takes up no index: 0 is `a`,
  // 1 is already `c`, and 2 is out of range and reported.
  ctx.write32(b.interface + 0x10, 1);
  EXPECT_EQ(call(CountClockedObjects, scene), 2u);
  EXPECT_EQ(call(GetClockedObject, scene, 0u), a.object);
  EXPECT_EQ(call(GetClockedObject, scene, 1u), c.object);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(call(GetClockedObject, scene, 2u), 0u);
  EXPECT_EQ(errors, std::vector<std::string>{"[index:2]"});
}

TEST_F(SceneTest, ANullElementIsCountedAndIndexedWithoutAReport) {
  const Component a = component("a");
  append_element(scene + kSceneAttached, 0);
  append_element(scene + kSceneAttached, a.object);
  EXPECT_EQ(call(CountClockedObjects, scene), 2u);
  // This 0 is the stored element itself. An index out of range also answers 0 but is reported, so
  // the empty error list is what tells the two apart.
  EXPECT_EQ(call(GetClockedObject, scene, 0u), 0u);
  EXPECT_EQ(call(GetClockedObject, scene, 1u), a.object);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SceneTest, AttachBindsTheObjectOrTakesItOutAndReports) {
  const Component a = component("a"), refused = component("refused");
  ctx.write32(refused.object + 0x3c, 0);
  next_object = a.interface;
  uint32_t s = source("n", "C", 2, 1);  // the caller's copy is the only reference
  // The count of 2 stands for the caller's reference and the one passed by value. The call uses up
  // the latter, so 1 must remain whether or not the bind succeeds.
  ctx.write32(s + 8, 2);
  EXPECT_EQ(call(AttachClockedObject, scene, s), a.object);
  EXPECT_EQ(ctx.read32(s + 8), 1u);
  EXPECT_TRUE(errors.empty());

  next_object = refused.interface;
  s = source("n", "C", 2, 1);
  ctx.write32(s + 8, 2);
  log.clear();
  EXPECT_EQ(call(AttachClockedObject, scene, s), 0u);
  EXPECT_EQ(errors, std::vector<std::string>{"[bind:n/C]"});
  EXPECT_EQ(ctx.read32(s + 8), 1u);
  // Handing the object back is the last step, after the refused bind. The list check that follows
  // shows it is no longer attached by then.
  EXPECT_EQ(log.back(), "take back refused");
  EXPECT_EQ(attached(), std::vector<uint32_t>{a.object});

  next_object = 0;  // nothing created: no report
  errors.clear();
  // The previous call left the count at 1, so it is raised again for the reference this call will
  // use up.
  ctx.write32(s + 8, 2);
  EXPECT_EQ(call(AttachClockedObject, scene, s), 0u);
  EXPECT_TRUE(errors.empty());
}

// Detaching one object goes through the scene's slot 8 with the object's
// ComponentInterface (0 for no object) and its children removed too.
TEST_F(SceneTest, DetachingOneObjectRemovesItThroughSlotEight) {
  const Component a = component("a");
  uint32_t remove = 0;
  // The fake pops 8 bytes because the routine takes two dwords on the stack besides the scene in
  // ecx, and under this convention the callee removes them.
  auto& removed = fake_code(&remove).pops(8);
  plant32(kLibrarySceneTable + 4 * 8, remove);
  call(DetachClockedObject, scene, a.object);
  call(DetachClockedObject, scene, 0u);
  ASSERT_EQ(removed.count(), 2u);
  EXPECT_EQ(removed.calls()[0].ecx, scene);
  EXPECT_EQ(removed.calls()[0].arg(1), a.interface);
  EXPECT_EQ(removed.calls()[0].arg(2), 1u);
  // A null object still makes the call through the slot, with 0 for its interface and not an
  // address computed from null.
  EXPECT_EQ(removed.calls()[1].arg(1), 0u);
  EXPECT_EQ(removed.calls()[1].arg(2), 1u);
}

TEST_F(SceneTest, DetachAllEndsEvenWithANullElement) {
  const Component a = component("a");
  append_element(scene + kSceneAttached, 0);
  append_element(scene + kSceneAttached, a.object);
  // The null at the front has no object to hand back, yet it has to leave the list: a loop that
  // runs until the list is empty would otherwise not end.
  call(DetachAllClockedObjects, scene);
  EXPECT_TRUE(attached().empty());
  EXPECT_EQ(log.back(), "take back a");
}

TEST_F(SceneTest, TheGameEmptiesItsInstanceGroupThroughTheTable) {
  const Component a = component("a"), b = component("b");
  for (const Component& x : {a, b}) append_element(scene + kSceneAttached, x.object);
  log.clear();
  RemoveAllObjects(ctx, scene);
  EXPECT_TRUE(attached().empty());
  EXPECT_EQ(log, (std::vector<std::string>{"a.remove children", "take back a", "b.remove children", "take back b"}));
}

TEST_F(SceneTest, PassesRunEachListThenTheViewInOrder) {
  const Component a = component("a"), b = component("b");
  for (const Component& x : {a, b}) append_element(scene + kSceneAttached, x.object);
  const uint32_t view = block(8);
  // The view needs no more than slot 2, as that is the one call the passes make on it.
  ctx.write32(view, table({{2, this_method<void(uint32_t)>([this](GuestContext&, uint32_t) { log.push_back("view"); })}}));
  ctx.write32(scene + kSceneViewObject, view);
  call(RunClockedObjectPasses, scene);
  // Each pass covers the whole list before the next begins, and the view runs between the first
  // and second. Finishing `a` completely before `b` would give another order.
  EXPECT_EQ(log, (std::vector<std::string>{"a.pass3", "b.pass3", "view", "a.pass4", "b.pass4", "a.pass5",
                                           "b.pass5"}));
}

TEST_F(SceneTest, DestructionDetachesEverythingFirst) {
  const Component a = component("a");
  append_element(scene + kSceneAttached, a.object);
  log.clear();
  call(DestroyLibraryScene, scene);
  // The objects must be handed back while the attached list still exists, so the detaching comes
  // before the three list destructors and the base destructor comes last.
  EXPECT_EQ(log, (std::vector<std::string>{"a.remove children", "take back a", "destroy list", "destroy list",
                                           "destroy list", "destroy base"}));
}

// ---- subscriptions and the clock ----

// Sources that append scripted events and listeners that record them.
class ClockTest : public SceneTest {
 public:
  struct Event {
    // Time from the start of the step to the event; a negative value is allowed and is used by the
    // advance table.
    float delay;
    // Index into `listeners`, so listeners must be added in the order the scripts number them.
    int listener;
  };

 protected:
  // `routine` (a destructor of one object) still runs, and notes `what` in
  // `destroyed` first.
  template <typename Routine>
  void note_destroyed(std::vector<std::string>& destroyed, const char* what, Routine& routine) {
    stand_in(routine, [&destroyed, what, &routine](GuestContext& c, uint32_t it) {
      destroyed.push_back(what);
      routine.call_original(c, it);
    });
  }

  // Source i appends, on its n-th collection, the events of script[i][n]
  // (the last entry again once the script runs out when `repeat` is set).
  struct Source {
    std::vector<std::vector<Event>> script;
    bool repeat = false;
    int calls = 0;
    // Turns a call count into a step number. With two subscriptions, calls 0 and 1 read script
    // entry 0, and calls 2 and 3 read entry 1.
    int per_step = 1;  // subscriptions asking it each step
  };
  struct Listener {
    // `stops` says whether the listener's events cut a step short. `keeps` is its answer to a
    // firing, where 0 cancels the subscription.
    uint32_t stops = 0, keeps = 1;
    int removed = 0;
    std::function<void()> on_fire;
  };

  uint32_t add_source(Source s) {
    sources.push_back(std::move(s));
    const size_t i = sources.size() - 1;
    const uint32_t object = block(16);
    using Collect = uint32_t(uint32_t, float, uint32_t, uint32_t);
    // The callable captures the index and not a reference, because `sources` may move its elements
    // when another source is added.
    ctx.write32(object, table({{10, this_method<Collect>([this, i](GuestContext& c, uint32_t, float remaining,
                                                                   uint32_t subscription, uint32_t list) {
                                  Source& s = sources[i];
                                  asked.push_back(remaining);
                                  const size_t n = static_cast<size_t>(s.calls++ / s.per_step);
                                  if (s.script.empty() || (n >= s.script.size() && !s.repeat)) return 0u;
                                  const auto& events = s.script[std::min(n, s.script.size() - 1)];
                                  uint32_t added = 0;
                                  for (const Event& e : events) {
                                    // A source is asked once per subscription, so it hands out
                                    // only the events of the listener asking. `at` throws for a
                                    // subscription not made through `subscribe`, which alone fills
                                    // the map.
                                    if (listener_of.at(subscription) != e.listener) continue;
                                    const uint32_t cell = guest_alloc(c, kPendingCellSize);
                                    tk::construct_cell(c, cell);
                                    // The payload follows the list links: the subscription at +8,
                                    // the delay at +12 and a zero word at +16.
                                    c.write32(cell + 8, subscription);
                                    c.write_f32(cell + 12, e.delay);
                                    c.write32(cell + 16, 0);
                                    tk::append_cell(c, list, cell);
                                    ++added;
                                  }
                                  return added;
                                })}}));
    source_objects.push_back(object);
    return object;
  }
  uint32_t add_listener(Listener l) {
    listeners.push_back(std::move(l));
    const size_t i = listeners.size() - 1;
    const uint32_t object = block(16);
    ctx.write32(object,
                table({{1, this_method<void(uint32_t)>([this, i](GuestContext&, uint32_t) { ++listeners[i].removed; })},
                       {2, this_method<uint32_t(uint32_t)>([this, i](GuestContext&, uint32_t) {
                          return listeners[i].stops;
                        })},
                       {3, this_method<uint32_t(uint32_t, uint32_t, uint32_t)>(
                               [this, i](GuestContext& c, uint32_t, uint32_t source, uint32_t) {
                                 fired.push_back(std::to_string(i) + "@" + fmt(c.read_f32(scene + kSceneClockTime)));
                                 (void)source;
                                 // Runs before the answer is read, so a callback can change the
                                 // scene or the listener's own `keeps` first.
                                 if (listeners[i].on_fire) listeners[i].on_fire();
                                 return listeners[i].keeps;
                               })}}));
    listener_objects.push_back(object);
    return object;
  }
  // Subscribes listener l to source s (tag t).
  void subscribe(uint32_t s, int l, uint32_t tag = 0) {
    call(AddClockSubscription, scene, tag, source_objects[s], listener_objects[l]);
    // New subscriptions go to the end of the list, so the last element is the one just made.
    listener_of[elements_of(scene + kSceneSubscriptions).back()] = l;
  }
  void attach_stepper() {
    stepper = component("x");
    // Appended directly, without the creation path, so `log` holds no init entry for it.
    append_element(scene + kSceneAttached, stepper.object);
  }

  std::vector<Source> sources;
  std::vector<Listener> listeners;
  std::vector<uint32_t> source_objects, listener_objects;
  std::map<uint32_t, int> listener_of;
  std::vector<float> asked;
  std::vector<std::string> fired;
  Component stepper{};
};

TEST_F(ClockTest, SubscriptionsAreRemovedByTripleOrBySource) {
  add_source({});
  add_source({});
  add_listener({});
  subscribe(0, 0, 7);
  subscribe(0, 0, 7);
  subscribe(1, 0, 7);
  // The tag is part of the match: 8 finds nothing although source and listener are right. The same
  // call with 7 then removes both equal subscriptions, and the listener is told twice.
  call(RemoveClockSubscription, scene, 8u, source_objects[0], listener_objects[0]);  // another tag
  EXPECT_EQ(errors, std::vector<std::string>{"[no subscription]"});
  EXPECT_EQ(elements_of(scene + kSceneSubscriptions).size(), 3u);
  errors.clear();
  call(RemoveClockSubscription, scene, 7u, source_objects[0], listener_objects[0]);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(listeners[0].removed, 2);
  EXPECT_EQ(elements_of(scene + kSceneSubscriptions).size(), 1u);
  // No subscription has this source. Unlike a triple that matches nothing, that is not reported.
  call(RemoveSubscriptionsOfSource, scene, 0x1234u);
  EXPECT_EQ(elements_of(scene + kSceneSubscriptions).size(), 1u);
  EXPECT_TRUE(errors.empty());
  call(RemoveSubscriptionsOfSource, scene, source_objects[1]);
  EXPECT_TRUE(elements_of(scene + kSceneSubscriptions).empty());
  EXPECT_EQ(listeners[0].removed, 3);
}

// One advance per row, with the threshold planted and scripted sources:
// the steps the attached object is given, the listeners' firings (with the
// clock time then) and the clock time after.
struct AdvanceCase {
  const char* name;
  float threshold, delta;
  uint32_t force;
  std::vector<std::vector<ClockTest::Event>> script;  // source 0 (listeners 0 and 1)
  bool repeat;
  std::vector<float> steps;
  std::vector<std::string> fired;
  float time;
  // Number of steps in which sources are asked. With two subscriptions per row, the table test
  // expects twice as many requests.
  size_t collections;
};

// In "stopping events cut the steps" the first step ends at 0.25 and leaves 0.75. Listener 1's
// event at 0.75 does not fire, because events are collected anew for each step. The next script
// entry stops after 0.5, at time 0.75, and the last 0.25 runs free. A stop beyond the delta
// stretches the step, so a delta of 1 moves the clock to 2. In the row with tiny steps, 1e6 -
// 0.001 rounds back to 1e6 as a float, so the remaining time does not shrink and the advance ends
// after two steps.
TEST_F(ClockTest, AdvanceTable) {
  // Listener 0 marks its events as stopping points, listener 1 does not.
  const AdvanceCase cases[] = {
      {"no subscriptions", 0.0f, 1.0f, 0, {}, false, {1.0f}, {}, 1.0f, 1},
      {"delta at the threshold, force 0", 0.25f, 0.25f, 0, {{{0.0f, 0}}}, false, {0.0f}, {}, 0.0f, 0},
      {"delta at the threshold, force 1", 0.25f, 0.25f, 1, {{{0.0f, 0}, {0.1f, 1}}}, false, {0.0f}, {"0@0"}, 0.0f, 1},
      {"NaN delta", 0.0f, std::numeric_limits<float>::quiet_NaN(), 0, {}, false, {0.0f}, {}, 0.0f, 0},
      {"stopping events cut the steps", 0.0f, 1.0f, 0,
       {{{0.25f, 0}, {0.75f, 1}}, {{0.5f, 0}}, {}}, false, {0.25f, 0.5f, 0.25f}, {"0@0.25", "0@0.75"}, 1.0f, 3},
      {"non-stopping events fire within one step", 0.0f, 1.0f, 0,
       {{{0.5f, 1}, {0.25f, 1}, {2.0f, 1}}}, false, {1.0f}, {"1@1", "1@1"}, 1.0f, 1},
      {"a zero step, then its events pruned", 0.0f, 1.0f, 0,
       {{{0.0f, 0}, {0.0f, 1}}, {{0.0f, 0}, {0.5f, 0}}, {}}, false, {0.0f, 0.5f, 0.5f}, {"0@0", "1@0", "0@0.5"}, 1.0f,
       3},
      // A threshold above zero: the first step stops at it and keeps its
      // event; the next one drops the events at the threshold, not at zero.
      {"a step at a threshold above zero, then its events pruned", 0.25f, 1.0f, 0,
       {{{0.25f, 0}}, {{0.25f, 0}, {0.25f, 1}, {0.75f, 0}}}, false, {0.25f, 0.75f}, {"0@0.25", "0@1"}, 1.0f, 2},
      {"a stopping event beyond the delta", 0.0f, 1.0f, 0, {{{2.0f, 0}}}, false, {2.0f}, {"0@2"}, 2.0f, 1},
      {"negative delays end the advance", 0.0f, 1.0f, 0, {{{-0.5f, 0}}}, true, {-0.5f, -0.5f}, {"0@-0.5", "0@-1"},
       -1.0f, 2},
      {"steps too small to count end it", 0.0f, 1.0e6f, 0, {{{1.0e-3f, 0}}}, true, {1.0e-3f, 1.0e-3f},
       {"0@0.001", "0@0.002"}, 0.002f, 2},
  };
  for (const AdvanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This must run before `listeners` is cleared, since each removal calls a listener that counts
    // it there. Word +4 of a subscription is its source; removing by the first one's source
    // shortens the list on every turn.
    while (!elements_of(scene + kSceneSubscriptions).empty())
      call(RemoveSubscriptionsOfSource, scene, ctx.read32(elements_of(scene + kSceneSubscriptions)[0] + 4));
    sources.clear();
    listeners.clear();
    source_objects.clear();
    listener_objects.clear();
    listener_of.clear();
    asked.clear();
    fired.clear();
    steps.clear();
    // Drops the previous row's stepper, which would otherwise record each step a second time.
    tk::clear_list(ctx, scene + kSceneAttached);
    call(ResetClockTime, scene);
    plant_f32(kClockStepThreshold, c.threshold);
    attach_stepper();
    Source s;
    s.script = c.script;
    s.repeat = c.repeat;
    s.per_step = 2;
    add_source(s);
    add_listener({.stops = 1});
    add_listener({.stops = 0});
    // An empty script means no subscriptions at all, so the source must not be asked even though
    // the row lists one collection.
    if (!c.script.empty()) {
      subscribe(0, 0);
      subscribe(0, 1);
    }
    call(AdvanceObjectClock, scene, c.delta, c.force);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(fired, c.fired);
    EXPECT_FLOAT_EQ(ctx.read_f32(scene + kSceneClockTime), c.time);
    EXPECT_EQ(asked.size(), c.script.empty() ? 0u : 2 * c.collections);
    // Whatever way the advance ended, no event may be left waiting, the reentry flag must be clear
    // for the next row and each iterator must be gone.
    EXPECT_TRUE(elements_of(scene + kScenePending).empty());
    EXPECT_EQ(ctx.read32(kClockReentryFlag), 0u);
    EXPECT_EQ(live_iterators(), 0u);
  }
}

TEST_F(ClockTest, AnAdvanceEndsAfterItsMostSteps) {
  plant_f32(kClockStepThreshold, 0.0f);
  attach_stepper();
  // Taking 1e-5 from 1.0 does change the float, so the remaining time shrinks at every step and
  // only the limit on the number of steps can end the advance.
  add_source({.script = {{{1.0e-5f, 0}}}, .repeat = true});
  add_listener({.stops = 1});
  subscribe(0, 0);
  call(AdvanceObjectClock, scene, 1.0f, 0u);
  EXPECT_EQ(steps.size(), kMaxClockSteps) << "stopping points 1e-5 apart would cut it into 100000";
  EXPECT_EQ(ctx.read32(kClockReentryFlag), 0u);
}

TEST_F(ClockTest, EqualTimesFireInTheOrderTheyWereAppended) {
  attach_stepper();
  // Sorted by time, both 0.25 events come before both 0.5 events, and within each pair listener 0
  // was appended first. That gives 0, 1, 0, 1. All show time 1 because none of them stops the
  // step.
  add_source({.script = {{{0.5f, 0}, {0.25f, 0}}}});
  add_source({.script = {{{0.25f, 1}, {0.5f, 1}}}});
  add_listener({.stops = 0});
  add_listener({.stops = 0});
  subscribe(0, 0);
  subscribe(1, 1);
  call(AdvanceObjectClock, scene, 1.0f, 0u);
  EXPECT_EQ(fired, (std::vector<std::string>{"0@1", "1@1", "0@1", "1@1"}));
}

TEST_F(ClockTest, ACancellingListenerLosesItsLaterEventsOfTheStep) {
  attach_stepper();
  add_source({.script = {{{0.25f, 0}, {0.5f, 0}}}});
  // The first firing answers 0, so the event at 0.5, already collected for the same step, must be
  // dropped together with the subscription.
  add_listener({.stops = 0, .keeps = 0});
  subscribe(0, 0);
  call(AdvanceObjectClock, scene, 1.0f, 0u);
  EXPECT_EQ(fired, std::vector<std::string>{"0@1"});
  EXPECT_EQ(listeners[0].removed, 1);
  EXPECT_TRUE(elements_of(scene + kSceneSubscriptions).empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(ClockTest, AListenerRemovingItsOwnSubscriptionIsNotReadAgain) {
  attach_stepper();
  add_source({.script = {{{0.25f, 0}, {0.5f, 0}}}});
  add_listener({.stops = 0, .keeps = 0});
  subscribe(0, 0);
  // The callback removes the subscription and the listener then answers 0 as well, which asks for
  // the same removal again. The scene must notice that the record is gone before it reads it.
  listeners[0].on_fire = [this] { call(RemoveSubscriptionsOfSource, scene, source_objects[0]); };
  call(AdvanceObjectClock, scene, 1.0f, 0u);
  EXPECT_EQ(fired, std::vector<std::string>{"0@1"});
  EXPECT_EQ(listeners[0].removed, 1);
  EXPECT_TRUE(errors.empty());  // no second removal of a subscription already gone
}

// The record the event points to is still listed, with the same tag and
// listener, but now for another source (as a record freed and taken again at
// once for a new subscription would be): it is not the one the event came
// from, so it stays.
TEST_F(ClockTest, ARecordNowForAnotherSourceIsNotRemoved) {
  attach_stepper();
  add_source({.script = {{{0.25f, 0}}}});
  add_source({});
  add_listener({.stops = 0, .keeps = 0});
  subscribe(0, 0, 7);
  const uint32_t record = elements_of(scene + kSceneSubscriptions).back();
  // Word +4 is the source, so the record changes owner while its own event is firing. The
  // cancelling answer that follows must then leave it alone.
  listeners[0].on_fire = [this, record] { ctx.write32(record + 4, source_objects[1]); };
  call(AdvanceObjectClock, scene, 1.0f, 0u);
  EXPECT_EQ(fired, std::vector<std::string>{"0@1"});
  EXPECT_EQ(elements_of(scene + kSceneSubscriptions), std::vector<uint32_t>{record});
  EXPECT_EQ(listeners[0].removed, 0);
  EXPECT_TRUE(errors.empty());

  // With the same three words it is the event's own, and goes.
  listeners[0].on_fire = nullptr;
  ctx.write32(record + 4, source_objects[0]);
  // Puts the script back to its first entry; otherwise the source would have no events left. The
  // clock is not reset, so the event now fires at 2.
  sources[0].calls = 0;
  fired.clear();
  call(AdvanceObjectClock, scene, 1.0f, 0u);
  EXPECT_EQ(fired, std::vector<std::string>{"0@2"});
  EXPECT_TRUE(elements_of(scene + kSceneSubscriptions).empty());
  EXPECT_EQ(listeners[0].removed, 1);
}

TEST_F(ClockTest, ANestedAdvanceDoesNothing) {
  attach_stepper();
  add_source({.script = {{{0.25f, 0}}}});
  add_listener({.stops = 1});
  subscribe(0, 0);
  // The inner call has a larger delta and force 1, yet the flag set by the outer advance must stop
  // it. Otherwise extra steps would appear and the clock would pass 1.
  listeners[0].on_fire = [this] { call(AdvanceObjectClock, scene, 5.0f, 1u); };
  call(AdvanceObjectClock, scene, 1.0f, 0u);
  EXPECT_EQ(steps, (std::vector<float>{0.25f, 0.75f}));
  EXPECT_FLOAT_EQ(ctx.read_f32(scene + kSceneClockTime), 1.0f);
  EXPECT_EQ(ctx.read32(kClockReentryFlag), 0u);
}

// Each walk ends with the iterator destructor of its list's class, which a
// fix of that class reaches.
TEST_F(ClockTest, WalksDestroyTheirIteratorsThroughTheirListClasses) {
  std::vector<std::string> destroyed;
  note_destroyed(destroyed, "attached", DestroyAttachedListIterator);
  note_destroyed(destroyed, "events", DestroyEventListIterator);
  note_destroyed(destroyed, "subscriptions", DestroySubscriptionListIterator);
  attach_stepper();
  add_source({.script = {{{0.25f, 0}}}});
  add_listener({.stops = 0});
  subscribe(0, 0, 7);
  // Two tags give each of the two removal calls below a subscription of its own to take out.
  subscribe(0, 0, 8);
  destroyed.clear();
  call(AdvanceClockedObjects, scene, 0.5f);
  call(FireDueClockEvents, scene, 0.5f);
  call(RemoveClockSubscription, scene, 7u, source_objects[0], listener_objects[0]);
  call(RemoveSubscriptionsOfSource, scene, source_objects[0]);
  EXPECT_EQ(call(CountClockedObjects, scene), 1u);
  EXPECT_EQ(call(GetClockedObject, scene, 0u), stepper.object);
  call(RunClockedObjectPasses, scene);
  call(LibrarySceneRemoveObject, scene, stepper.interface, 0u);
  // The entries follow the calls in order, one for each until the last. Removing the object leaves
  // two, since it walks the attached list and then the subscriptions, where the object might be a
  // source.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"attached", "events", "subscriptions", "subscriptions", "attached",
                                                 "attached", "attached", "attached", "subscriptions"}));
  EXPECT_EQ(call(CountClockedObjects, scene), 0u);
  EXPECT_EQ(live_iterators(), 0u);
}

// The step's sort and walks end their iterators, and the order object,
// through their classes' destructors too.
TEST_F(ClockTest, AStepDestroysItsIteratorsAndOrderThroughTheirClasses) {
  std::vector<std::string> destroyed;
  note_destroyed(destroyed, "events", DestroyEventListIterator);
  note_destroyed(destroyed, "subscriptions", DestroySubscriptionListIterator);
  note_destroyed(destroyed, "order", DestroyClockEventOrder);
  add_source({.script = {{{0.25f, 0}}}});
  add_listener({.stops = 0});
  subscribe(0, 0, 7);
  // Setting up the subscription may already have destroyed iterators, and only those of the step
  // are to be counted.
  destroyed.clear();
  call(StepObjectClock, scene, 0.5f, 1u);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"events", "events", "events", "events", "events", "events", "order",
                                                 "events", "subscriptions"}));
  // The step is run on its own here, so the test empties the pending list itself. After a full
  // AdvanceObjectClock the table test finds it already empty.
  tk::clear_list(ctx, scene + kScenePending);
}

TEST_F(ClockTest, AccessorsOfTimeAndView) {
  ctx.write_f32(scene + kSceneClockTime, 2.5f);
  EXPECT_EQ(call(GetClockTime, scene), 2.5f);
  call(ResetClockTime, scene);
  EXPECT_EQ(ctx.read_f32(scene + kSceneClockTime), 0.0f);
  // The value is no object's address, so the pair must store and return it as a plain word without
  // following it.
  call(SetSceneViewObject, scene, 0x1234u);
  EXPECT_EQ(call(GetSceneViewObject, scene), 0x1234u);
}

}  // namespace
}  // namespace game::exe::test
