/*
 * Exercises the library root's routines on emulated guest memory: descriptors and scenes are
 * listed, looked up and taken out while the tests compare the list contents, the reported errors
 * and a log of calls. The fixture plants fake descriptor and scene tables, replaces the scene
 * constructor and the list destructors, and constructs the root last, so each test starts with two
 * empty lists. Descriptors are only borrowed by the root, which tells them of their release, while
 * scenes are created and deleted by it. The last test lets the program's static component
 * descriptors register themselves through the root's table.
 */
#include "exe/objects/library_root.h"
#include "exe/objects/library_scene.h"

#include "exe/objects/component_base.h"
#include "exe/objects/descriptors.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/library_classes_decl.h"
#include "exe/objects/startup.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// The two tables hold five and six dwords, 20 and 24 bytes, so at 0x100 bytes apart they cannot
// overlap.
constexpr uint32_t kDescriptorTable = kTables + 0x100, kSceneTable = kTables + 0x200;

// A root over fake descriptors (+4 kind, +8 name, +16 consent) and fake
// scenes (+4 name) that the stand-in scene constructor builds.
class LibraryRootTest : public ObjectsTest {
 protected:
  LibraryRootTest() {
    // Code that looks a name up through the root's table reaches the same routine the tests call
    // directly.
    plant32(kLibraryRootTable + kRootFindDescriptorSlot, FindDescriptorByName.address);
    // Slot n lies at byte 4 * n. Slot 1 answers the consent word, slot 2 logs the release, slot 3
    // returns the address of the name inside the descriptor and slot 4 returns the kind.
    // UnregisteringTakesOutTheFirstOfTheSameKindAndName replaces slot 3 at +12.
    plant_dwords(kDescriptorTable,
                 {0, typed<uint32_t(uint32_t)>([](GuestContext& c, uint32_t d) { return c.read32(d + 16); }),
                  typed<void(uint32_t)>([this](GuestContext&, uint32_t d) { log.push_back("release " + label(d)); }),
                  typed<uint32_t(uint32_t)>([](GuestContext&, uint32_t d) { return d + 8; }),
                  typed<uint32_t(uint32_t)>([](GuestContext& c, uint32_t d) { return c.read32(d + 4); })});
    // Slot 0 logs the deletion and its flags but frees nothing, so the name of a deleted scene can
    // still be read. The scene test depends on this when it deletes `main` a second time and
    // expects the report to name it. Slot 5 returns the address of the name at +4.
    plant_dwords(kSceneTable, {typed<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t s, uint32_t flags) {
                                 log.push_back("delete " + label(s) + " " + std::to_string(flags));
                                 return s;
                               }),
                               0, 0, 0, 0, typed<uint32_t(uint32_t)>([](GuestContext&, uint32_t s) { return s + 4; })});
    stand_in(ConstructLibraryScene, [this](GuestContext& c, uint32_t self, uint32_t name) {
      c.write32(self, kSceneTable);
      make_string(text_of(name), self + 4);
      labels[self] = "scene " + text_of(name);
      return self;
    });
    // Both iterator classes raise one counter, so a test can compare it with its number of walks
    // over either list.
    stand_in(DestroyDescriptorListIterator, [this](GuestContext&, uint32_t) { ++iterators_destroyed; });
    stand_in(DestroySceneListIterator, [this](GuestContext&, uint32_t) { ++iterators_destroyed; });
    // The address is checked here: a destructor called on anything but the root's own descriptor
    // list logs "?" and fails the expected order. The cells themselves are left alone.
    stand_in(DestroyDescriptorList, [this](GuestContext&, uint32_t list) {
      log.push_back(list == root + kRootDescriptors ? "descriptor list" : "?");
    });
    stand_in(DestroySceneList,
             [this](GuestContext&, uint32_t list) { log.push_back(list == root + kRootScenes ? "scene list" : "?"); });
    // These are the pieces the reports are put together from. The first one followed by the name
    // Hull gives the "name taken: Hull" that the registration test expects.
    plant_cstr(0x4f7ae4, "name taken: ");
    plant_cstr(0x4f7b24, "");
    plant_cstr(0x4f7b44, "not registered: ");
    plant_cstr(0x4f7b80, "");
    plant_cstr(0x4f7b90, "scene exists: ");
    plant_cstr(0x4f7bbc, "");
    plant_cstr(0x4f7bd0, "no such scene: ");
    plant_cstr(0x4f7bfc, "");
    root = guest_alloc(ctx, kLibraryRootSize);
    call(ConstructLibraryRoot, root);
  }
  // Turns a C++ callable into guest code and returns its address, for use as a table entry. Sig
  // gives the guest arguments, the object first; the callable is copied into the stub and gets the
  // context ahead of them.
  template <class Sig, class F>
  uint32_t typed(F f) {
    return code([f](GuestContext& c) mutable { recomp::detail::Shape<Thiscall, Sig>::serve(c, f); });
  }
  // The 20 bytes are the table at +0, the kind at +4, the name string at +8 and the consent word
  // at +16. The label joins name and kind, as in "Hull/3", so two descriptors alike in both share
  // one label.
  uint32_t descriptor(const std::string& name, uint32_t kind, uint32_t consent = 1) {
    const uint32_t d = guest_alloc(ctx, 20);
    plant_dwords(d, {kDescriptorTable, kind});
    make_string(name, d + 8);
    plant32(d + 16, consent);
    labels[d] = name + "/" + std::to_string(kind);
    return d;
  }
  std::string label(uint32_t object) { return labels.count(object) ? labels[object] : "?"; }

  uint32_t root = 0;
  std::map<uint32_t, std::string> labels;
  std::vector<std::string> log;
  int iterators_destroyed = 0;
};

TEST_F(LibraryRootTest, ConstructionLeavesTwoEmptyListsOfItsOwnClasses) {
  EXPECT_EQ(ctx.read32(root), kLibraryRootTable);
  EXPECT_EQ(ctx.read32(root + kRootDescriptors), kDescriptorListTable);
  EXPECT_EQ(ctx.read32(root + kRootScenes), kSceneListTable);
  EXPECT_TRUE(elements_of(root + kRootDescriptors).empty());
  EXPECT_TRUE(elements_of(root + kRootScenes).empty());
}

TEST_F(LibraryRootTest, RegistrationKeepsTheFirstOfANameAndAsksForConsent) {
  // `again` differs from `hull` in kind, so its refusal shows that the name alone decides. `shy`
  // has a free name and a consent word of 0, so only its own refusal can keep it out.
  const uint32_t hull = descriptor("Hull", 3), again = descriptor("Hull", 4), shy = descriptor("Wheel", 3, 0);
  EXPECT_EQ(call(RegisterDescriptor, root, hull), 1u);
  EXPECT_EQ(call(RegisterDescriptor, root, again), 0u);
  EXPECT_EQ(errors, (std::vector<std::string>{"name taken: Hull"}));
  EXPECT_EQ(call(RegisterDescriptor, root, shy), 0u);
  EXPECT_EQ(errors.size(), 1u);  // a refusal is not reported
  EXPECT_EQ(call(RegisterDescriptor, root, 0u), 0u);
  EXPECT_EQ(elements_of(root + kRootDescriptors), (std::vector<uint32_t>{hull}));

  const uint32_t name = make_string("Hull");
  EXPECT_EQ(call(FindDescriptorByName, root, name), hull);
  EXPECT_EQ(call(FindDescriptorByKindAndName, root, 3u, name), hull);
  EXPECT_EQ(call(FindDescriptorByKindAndName, root, 4u, name), 0u);
  EXPECT_EQ(call(FindDescriptorByName, root, make_string("Turret")), 0u);
  // The total fits one walk for each of the three registrations that were given a descriptor and
  // one for each of the four lookups: 3 + 4 = 7, with none for the null registration.
  EXPECT_EQ(iterators_destroyed, 7);  // every walk, found or not, destroys its iterator
}

TEST_F(LibraryRootTest, UnregisteringTakesOutTheFirstOfTheSameKindAndName) {
  const uint32_t a = descriptor("Hull", 3), b = descriptor("Gun", 3);
  for (uint32_t d : {a, b}) call(RegisterDescriptor, root, d);
  // Another descriptor object of the same kind and name finds `a`.
  call(UnregisterDescriptor, root, descriptor("Hull", 3));
  // The argument and `a` both carry the label "Hull/3", so the log cannot tell them apart. The
  // list check that follows shows that the registered one was taken out.
  EXPECT_EQ(log, (std::vector<std::string>{"release Hull/3"}));
  EXPECT_EQ(elements_of(root + kRootDescriptors), (std::vector<uint32_t>{b}));
  // The same name with another kind is not registered.
  call(UnregisterDescriptor, root, descriptor("Gun", 5));
  EXPECT_EQ(errors, (std::vector<std::string>{"not registered: Gun"}));
  EXPECT_EQ(elements_of(root + kRootDescriptors), (std::vector<uint32_t>{b}));

  // Of two descriptors of one kind, the listed one is asked for its name
  // first, then the argument.
  const uint32_t other = descriptor("Gun", 3);
  // Replaces the name slot for every descriptor at once, since they share the table. The order of
  // the two calls then shows up in the log.
  plant32(kDescriptorTable + 12, typed<uint32_t(uint32_t)>([this, b](GuestContext&, uint32_t d) {
            log.push_back("name of " + std::string(d == b ? "listed" : "argument"));
            return d + 8;
          }));
  log.clear();
  call(UnregisterDescriptor, root, other);
  EXPECT_EQ(log, (std::vector<std::string>{"name of listed", "name of argument", "release Gun/3"}));
}

// An empty cell among the descriptors is passed over by every walk, and no
// cell is added when no memory is left for one.
TEST_F(LibraryRootTest, EmptyCellsArePassedOverAndARefusedCellRegistersNothing) {
  // The null goes straight into the list because RegisterDescriptor refuses one.
  append_element(root + kRootDescriptors, 0);
  const uint32_t hull = descriptor("Hull", 3);
  EXPECT_EQ(call(RegisterDescriptor, root, hull), 1u);
  const uint32_t name = make_string("Hull");
  EXPECT_EQ(call(FindDescriptorByName, root, name), hull);
  EXPECT_EQ(call(FindDescriptorByKindAndName, root, 3u, name), hull);
  call(UnregisterDescriptor, root, descriptor("Hull", 3));
  EXPECT_EQ(log, (std::vector<std::string>{"release Hull/3"}));
  EXPECT_EQ(elements_of(root + kRootDescriptors), (std::vector<uint32_t>{0}));

  // From here on each allocation through OperatorNew fails, so the list can get no new cell and
  // the registration has to answer 0.
  stand_in(OperatorNew, [](GuestContext&, uint32_t) { return 0u; });
  EXPECT_EQ(call(RegisterDescriptor, root, descriptor("Gun", 3)), 0u);
  EXPECT_EQ(elements_of(root + kRootDescriptors), (std::vector<uint32_t>{0}));
  log.clear();
  call(DestroyLibraryRoot, root);
  // The list still holds its null cell when the root is destroyed, and no release is logged for
  // it.
  EXPECT_EQ(log, (std::vector<std::string>{"scene list", "descriptor list"}));
}

TEST_F(LibraryRootTest, ScenesAreCreatedUnderFreeNamesAndDeletedByAddress) {
  const uint32_t main = call(CreateSceneByName, root, make_string("main"));
  ASSERT_NE(main, 0u);
  EXPECT_EQ(call(CreateSceneByName, root, make_string("main")), 0u);
  EXPECT_EQ(errors, (std::vector<std::string>{"scene exists: main"}));
  const uint32_t other = call(CreateSceneByName, root, make_string("other"));
  EXPECT_EQ(elements_of(root + kRootScenes), (std::vector<uint32_t>{main, other}));

  call(DeleteScene, root, main);
  EXPECT_EQ(log, (std::vector<std::string>{"delete scene main 1"}));
  EXPECT_EQ(elements_of(root + kRootScenes), (std::vector<uint32_t>{other}));
  // A scene that is not listed is reported by its name, and nothing deleted.
  call(DeleteScene, root, main);
  call(DeleteScene, root, 0u);
  EXPECT_EQ(errors, (std::vector<std::string>{"scene exists: main", "no such scene: main", "no such scene: "}));
  EXPECT_EQ(log.size(), 1u);
  // Three creations and three deletions make the six. The refused second `main` and the null
  // deletion are among them, so neither skips its walk.
  EXPECT_EQ(iterators_destroyed, 6);  // each of the six walks destroys its iterator

  // No memory for the scene's cell: the scene, which could never be found
  // to be deleted again, goes at once, and nothing is listed.
  log.clear();
  // Requests of exactly the scene's size still succeed and all others get 0. The scene is
  // therefore built, and the failure comes only when it is to be listed.
  stand_in(OperatorNew, [](GuestContext& c, uint32_t size) {
    return size == kLibrarySceneSize ? OperatorNew.call_original(c, size) : 0u;
  });
  EXPECT_EQ(call(CreateSceneByName, root, make_string("third")), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"delete scene third 1"}));
  EXPECT_EQ(elements_of(root + kRootScenes), (std::vector<uint32_t>{other}));
}

TEST_F(LibraryRootTest, DestructionDeletesScenesAndReleasesDescriptorsInOrder) {
  const uint32_t a = descriptor("Hull", 3), b = descriptor("Gun", 3);
  for (uint32_t d : {a, b}) call(RegisterDescriptor, root, d);
  call(CreateSceneByName, root, make_string("main"));
  call(CreateSceneByName, root, make_string("other"));
  call(DestroyLibraryRoot, root);
  // Both lists are emptied front to back, scenes before descriptors, and only then are the list
  // objects destroyed.
  EXPECT_EQ(log, (std::vector<std::string>{"delete scene main 1", "delete scene other 1", "release Hull/3",
                                           "release Gun/3", "scene list", "descriptor list"}));
  // The base class's table is in place at the end, as usual when a C++ destructor chain has passed
  // from the derived class to its base.
  EXPECT_EQ(ctx.read32(root), kInterfaceRootTable);
  EXPECT_EQ(ctx.read32(a), kDescriptorTable);  // descriptors are left alive
}

TEST_F(LibraryRootTest, ComponentDescriptorsJoinTheRootAndLeaveItAtExit) {
  // The component constructors are not handed a root. They find it through this global pointer and
  // join or leave by its add and remove slots, so all three must be planted before the first one
  // runs.
  plant32(kLibraryRootPointer, root);
  plant32(kLibraryRootTable + kRootAddDescriptorSlot, RegisterDescriptor.address);
  plant32(kLibraryRootTable + kRootRemoveDescriptorSlot, UnregisterDescriptor.address);
  uint32_t consent = 0, release = 0;
  fake_code(&consent).returns(1);
  testkit::Fake& released = fake_code(&release);
  std::vector<const StaticDescriptor*> built;
  std::vector<uint32_t> objects;
  for (const StaticDescriptor& d : kStaticDescriptors) {
    if (!d.component || d.constructor == 0) continue;
    set_type_name(d.type, "class Component" + std::to_string(d.object));
    // Registration asks a descriptor for its consent, name and kind, so the table must be complete
    // before the constructor is called. The type name set above feeds GetComponentClassName; the
    // lookup further down expects it without the "class " prefix.
    plant_dwords(d.table, {0, consent, release, GetComponentClassName.address, GetComponentClassKind.address});
    call<Thiscall, uint32_t(uint32_t, uint32_t)>(d.constructor, d.object, d.number);
    built.push_back(&d);
    objects.push_back(d.object);
  }
  ASSERT_EQ(objects.size(), 14u);
  EXPECT_EQ(elements_of(root + kRootDescriptors), objects);
  const StaticDescriptor& e = *built[4];
  const uint32_t name = make_string("Component" + std::to_string(e.object));
  EXPECT_EQ(call(FindDescriptorByKindAndName, root, e.number, name), e.object);
  // The kind must match as well: with the right name but the number one higher, nothing is found.
  EXPECT_EQ(call(FindDescriptorByKindAndName, root, e.number + 1, name), 0u);
  // At exit, last built first, each leaves the root with its release notice.
  for (auto d = built.rbegin(); d != built.rend(); ++d) call<Cdecl, void()>((*d)->destructor);
  EXPECT_TRUE(elements_of(root + kRootDescriptors).empty());
  EXPECT_EQ(released.count(), 14u);
  // The release slot receives the descriptor in ecx, so the first call recorded belongs to the
  // descriptor built last.
  EXPECT_EQ(released.calls().front().ecx, objects.back());
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace game::exe::test
