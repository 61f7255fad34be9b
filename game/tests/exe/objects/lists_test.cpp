/*
 * Runs the object list code on guest memory with hand-planted elements, handles, lists and
 * streams, and checks the words it leaves behind. The fixture stands in for the program's virtual
 * calls and dynamic cast with fakes that look each element up by its guest address. Elements
 * therefore have to come from the element helper, and a class has to be registered before a stream
 * that names it is read. Reference counts are read straight from the objects, and deletions are
 * counted by a fake that frees nothing, so an object stays readable after its last release.
 */
#include "exe/objects/lists.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/collections.h"
#include "exe/objects/registry.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/memory_blocks.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

// A library element: +0 its table (name at slot 1, kind at slot 3), +4 its
// virtual-base table, +8 its count, and its Streamable part at +16.
class ListsTest : public ObjectsTest {
 protected:
  ListsTest() {
    fake_code(&name_fn_).does([this](GuestContext& c) { c.eax = names_[c.ecx]; });
    fake_code(&kind_fn_).does([this](GuestContext& c) { c.eax = kinds_[c.ecx]; });
    deleted_ = &fake_code(&delete_fn_).does([](GuestContext& c) { c.eax = c.ecx; }).pops(4);
    plant_dwords(kTables + 0x800, {0, name_fn_, 0, kind_fn_});
    // The second word is the distance from the table pointer at +4 to the virtual base: 4 + 12 =
    // 16, where the Streamable part lies.
    plant_dwords(kTables + 0x840, {0, 12});
    plant_dwords(kTables + 0x880, {delete_fn_});
    // The dynamic cast accepts the elements made here.
    uint32_t cast = 0;
    // Arguments start at esp + 4, above the return address: object, offset, source type, target
    // type, reference flag. An address that element did not make casts to null.
    fake_code(&cast).does([this](GuestContext& c) {
      EXPECT_EQ(c.read32(c.esp + 8), 0u);  // a pointer cast from the object's start
      EXPECT_EQ(c.read32(c.esp + 20), 0u);
      const uint32_t object = c.read32(c.esp + 4);
      c.eax = names_.count(object) && c.read32(c.esp + 12) == kStreamableType &&
                      c.read32(c.esp + 16) == kListElementType
                  ? object
                  : 0;
    });
    plant32(kDynamicCastSlot, cast);
    plant_cstr(kUnknownClassText, "?");
    plant_cstr(kUnknownClassTail, "?");
    call(InitClassRegistry);
  }

  uint32_t element(const std::string& name, uint32_t kind = 0) {
    const uint32_t object = guest_alloc(ctx, 24);
    // The count at +8 starts at 0, so the first counted handle brings it to 1. The last word gives
    // the Streamable part its own table, whose first slot is the deleting function.
    plant_dwords(object, {kTables + 0x800, kTables + 0x840, 0, 0, kTables + 0x880});
    names_[object] = make_string(name);
    kinds_[object] = kind;
    return object;
  }
  uint32_t count_of(uint32_t object) { return ctx.read32(object + kRefCount); }
  // A class whose descriptor creates the given objects in turn.
  void register_class(const std::string& name, std::vector<uint32_t> objects) {
    const uint32_t descriptor = guest_alloc(ctx, 8), table = guest_alloc(ctx, 12);
    uint32_t get_name = 0, create = 0;
    fake_code(&get_name).returns(make_string(name));
    // The lambda owns its copy of the list and its position, so successive creations, even across
    // several reads, continue where the last stopped. Once the objects run out it returns null.
    fake_code(&create).pops(4).does([this, objects, n = size_t(0)](GuestContext& c) mutable {
      c.eax = n < objects.size() ? objects[n++] : 0;
    });
    plant_dwords(table, {0, get_name, create});
    plant32(descriptor, table);
    call(RegisterClass, descriptor);
  }
  // A 32-bit little-endian length, then the characters with no terminator: "Mesh" takes 4 + 4 = 8
  // bytes.
  std::vector<uint8_t> name_bytes(const std::string& name) {
    std::vector<uint8_t> out = le32_bytes(static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    return out;
  }
  // The count is written as given and need not match the number of names, which lets a test
  // announce more or fewer objects than follow.
  std::vector<uint8_t> file(uint32_t count, std::initializer_list<std::string> names) {
    std::vector<uint8_t> out = le32_bytes(count);
    for (const std::string& n : names) {
      auto b = name_bytes(n);
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }

  std::map<uint32_t, uint32_t> names_, kinds_;
  uint32_t name_fn_ = 0, kind_fn_ = 0, delete_fn_ = 0;
  testkit::Fake* deleted_ = nullptr;
};

TEST_F(ListsTest, HandlesCountTheirReferences) {
  const uint32_t object = element("a");
  const uint32_t handle = kData, copy = kData + 4, null_handle = kData + 8;
  plant32(handle, object);
  plant32(null_handle, 0);
  EXPECT_EQ(call(RefHandleAssign, copy, handle), copy);
  EXPECT_EQ(ctx.read32(copy), object);
  EXPECT_EQ(count_of(object), 1u);
  call(RefHandleAssign, copy, null_handle);
  EXPECT_EQ(ctx.read32(copy), 0u);
  call(RefHandleRelease, null_handle);
  // The overwritten copy held the only counted reference, yet nothing was deleted: assignment does
  // not release what the handle held before.
  EXPECT_EQ(deleted_->count(), 0u);

  // The handle was planted without being counted, so the count is set by hand: the first release
  // takes 2 to 1, the second 1 to 0 and deletes.
  plant32(object + kRefCount, 2);
  call(RefHandleRelease, handle);
  EXPECT_EQ(count_of(object), 1u);
  EXPECT_EQ(deleted_->count(), 0u);
  call(RefHandleRelease, handle);
  ASSERT_EQ(deleted_->count(), 1u);
  EXPECT_EQ(deleted_->last().ecx, object + 16);  // through the Streamable part
  // The flag that tells an MSVC deleting destructor to free the memory as well.
  EXPECT_EQ(deleted_->last().arg(1), 1u);
  EXPECT_EQ(ctx.read32(handle), object);  // the word keeps the address
}

TEST_F(ListsTest, ReadObjectListAppendsInStreamOrder) {
  const uint32_t earlier = element("earlier"), first = element("first"), second = element("second");
  register_class("Mesh", {first, second});
  const uint32_t list = make_list();
  append_element(list, earlier);
  call(ReadObjectList, list, make_stream(file(2, {"Mesh", "Mesh"})));
  EXPECT_EQ(elements_of(list), (std::vector<uint32_t>{earlier, first, second}));
  EXPECT_EQ(count_of(first), 1u);
  EXPECT_EQ(count_of(second), 1u);
  // The head of the exception handler chain is back at its end marker, so the call unlinked the
  // frame it had registered.
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(ListsTest, ReadObjectListStopsAtTheFirstObjectItCannotTake) {
  const uint32_t a = element("a");
  register_class("Mesh", {a});
  // The cursor shows how far reading went: 4 is the count alone, 4 + 4 + 5 = 13 includes the name
  // "Ghost", and 4 + 4 + 4 = 12 includes one "Mesh". The class can create its object only once, so
  // just one case may reach a creation.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t appended;
    uint32_t cursor;
  } cases[] = {
      {"no objects", file(0, {"Mesh"}), 0, 4},
      {"an unknown class first", file(2, {"Ghost", "Mesh"}), 0, 13},
      {"a count beyond the objects", file(1000000, {"Mesh"}), 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t list = make_list();
    const uint32_t stream = make_stream(c.bytes);
    call(ReadObjectList, list, stream);
    EXPECT_EQ(elements_of(list).size(), c.appended);
    EXPECT_EQ(stream_cursor(stream), c.cursor);
  }
}

TEST_F(ListsTest, SearchesTakeTheFirstElementOfTheirKind) {
  const uint32_t mesh_kind2 = element("mesh", 2), mesh = element("mesh", 0), mesh_again = element("mesh", 0);
  const uint32_t other_kind2 = element("mesh", 2);
  const uint32_t list = make_list();
  for (uint32_t e : {mesh_kind2, mesh, mesh_again, other_kind2}) append_element(list, e);
  const uint32_t name = make_string("mesh"), missing = make_string("none");

  // The result handle is written through the second argument, whose address is also returned. The
  // kind-2 element comes first under the same name, but this search passes over it to the first of
  // kind 0.
  EXPECT_EQ(call(FindObjectByName, list, kData, name), kData);
  EXPECT_EQ(ctx.read32(kData), mesh);
  EXPECT_EQ(count_of(mesh), 1u);
  EXPECT_EQ(call(FindObjectByKindAndName, list, kData + 4, name), kData + 4);
  EXPECT_EQ(ctx.read32(kData + 4), mesh_kind2);

  // A non-zero filler proves that a failed search writes a null handle rather than leaving the
  // word alone.
  plant32(kData + 8, 0xDEADu);
  call(FindObjectByName, list, kData + 8, missing);
  EXPECT_EQ(ctx.read32(kData + 8), 0u);
  call(FindObjectByKindAndName, make_list(), kData + 8, name);
  EXPECT_EQ(ctx.read32(kData + 8), 0u);
  // With a kind-0 element of the name first, the kind-2 search passes it by.
  const uint32_t kind0_first = make_list();
  for (uint32_t e : {mesh_again, other_kind2}) append_element(kind0_first, e);
  call(FindObjectByKindAndName, kind0_first, kData + 8, name);
  EXPECT_EQ(ctx.read32(kData + 8), other_kind2);

  plant32(mesh + kRefCount, 2);
  call(RefHandleRelease, kData);
  EXPECT_EQ(count_of(mesh), 1u);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(ListsTest, ListForwarders) {
  const uint32_t target = make_list(), source = make_list();
  EXPECT_NE(call(ObjectListIsEmpty, target), 0u);
  // Plain numbers serve as elements here, as only their order and presence are checked.
  append_element(target, 1);
  append_element(source, 2);
  append_element(source, 3);
  EXPECT_EQ(call(ObjectListIsEmpty, target), 0u);
  call(ObjectListAppendAll, target, source);
  EXPECT_EQ(elements_of(target), (std::vector<uint32_t>{1, 2, 3}));
  // The elements are moved, not copied: the source ends up empty.
  EXPECT_TRUE(elements_of(source).empty());
  call(ObjectListClear, target);
  EXPECT_TRUE(elements_of(target).empty());
}

TEST_F(ListsTest, UnwindEntriesDestroyTheirObject) {
  const uint32_t ebp = 0x09000100u, block = 0x09000800u, result = 0x09000900u;
  plant32(ebp - 0x20, block);
  plant32(ebp - 0x30, block);
  plant32(ebp + 8, result);
  uint32_t release = 0, destroy = 0, destroy_a = 0, free_fn = 0;
  testkit::Fake& released = fake_code(&release);
  testkit::Fake& destroyed = fake_code(&destroy);
  testkit::Fake& destroyed_a = fake_code(&destroy_a);
  testkit::Fake& freed = fake_code(&free_fn);
  // Replaces the real release with a recorder, so the handle addresses passed to it need no
  // objects behind them.
  install_function(RefHandleRelease.address, [&](GuestContext& c) { released.serve(c); });
  plant32(tk::kDestroyIteratorSlot, destroy);
  plant32(tk::kDestroyIteratorASlot, destroy_a);
  plant32(kFreeSlot, free_fn);
  // An entry finds its locals through ebp alone, so ebp is set before each call. The byte at ebp -
  // 0x2c says whether the result handle was already built.
  auto run = [&](uint32_t entry, uint8_t built = 0) {
    plant8(ebp - 0x2c, built);
    ctx.ebp = ebp;
    call<Cdecl, void()>(entry);
  };
  run(0x483ca7);
  EXPECT_EQ(released.last().ecx, ebp - 0x1c);
  run(0x483c50);
  EXPECT_EQ(released.last().ecx, block + 8);
  run(0x483c84);
  EXPECT_EQ(freed.last().arg(1), block);
  for (uint32_t entry : {0x48381du, 0x4839c0u}) {
    run(entry);
    EXPECT_EQ(destroyed.last().ecx, ebp - 0x18);
  }
  for (uint32_t entry : {0x48394cu, 0x483af0u}) {
    run(entry);
    EXPECT_EQ(destroyed_a.last().ecx, ebp - 0x18);
  }
  const size_t releases = released.count();
  for (uint32_t entry : {0x483939u, 0x483addu}) {
    // With the byte at 0 the result does not exist yet and must not be released.
    run(entry, 0);
    EXPECT_EQ(released.count(), releases);
  }
  for (uint32_t entry : {0x483939u, 0x483addu}) {
    run(entry, 1);
    // The address comes from the word at ebp + 8, so it is the caller's result handle, not a
    // local.
    EXPECT_EQ(released.last().ecx, result);
  }
  // One release for each of the two entries, both from the runs with the byte set.
  EXPECT_EQ(released.count(), releases + 2);
  EXPECT_EQ(destroyed.count(), 2u);
  EXPECT_EQ(destroyed_a.count(), 2u);
}

}  // namespace
}  // namespace game::exe::test
