/*
 * Exercises the class registry, a guest list of descriptors that are told apart by the name each
 * one answers through its table. The fixture builds a fresh registry for each test; a test then
 * makes descriptors with recorded Create fakes, calls the guest routines and checks the list, the
 * streams, the reported errors and the count of live strings. The last tests look at exception
 * handling: the frame a routine keeps linked while it walks the list, and the small unwind entries
 * that destroy a single object.
 */
#include "exe/objects/registry.h"

#include "exe/common/toolkit_imports.h"
#include "exe/shell/memory_blocks.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

class RegistryTest : public ObjectsTest {
 protected:
  // The two texts enclose the class name in the report of an unknown class, as in "no class
  // <Ghost> here". The base constructor has already filled the import slots, which
  // InitClassRegistry needs for building its list and queuing its exit destructor.
  RegistryTest() {
    plant_cstr(kUnknownClassText, "no class <");
    plant_cstr(kUnknownClassTail, "> here");
    call(InitClassRegistry);
  }

  // A descriptor answering `name`, whose Create records its calls and
  // answers `creates`.
  struct Descriptor {
    uint32_t address;
    // Points at a fake the fixture made; the struct does not own it.
    testkit::Fake* create;
  };
  Descriptor descriptor(const std::string& name, uint32_t creates = 0) {
    const uint32_t object = guest_alloc(ctx, 8), table = guest_alloc(ctx, 12);
    const uint32_t name_string = make_string(name);
    uint32_t get_name = 0, create = 0;
    fake_code(&get_name).returns(name_string);
    // Create takes the stream on the stack and removes it itself, so the fake pops 4 bytes;
    // without that the guest stack pointer would be off after the call. The name function takes no
    // stack argument and needs no pop.
    testkit::Fake& created = fake_code(&create).returns(creates).pops(4);
    plant_dwords(table, {0, get_name, create});
    plant32(object, table);
    return {object, &created};
  }
  uint32_t registered_count() { return static_cast<uint32_t>(elements_of(kClassRegistry).size()); }
  // The name string is not released here, so a call adds to live_strings().
  uint32_t find(const std::string& name) { return call(FindClassByName, make_string(name)); }
};

TEST_F(RegistryTest, StartsEmptyWithItsExitDestructorQueued) {
  EXPECT_EQ(ctx.read32(0x524310), 0x4b3c8cu);  // the registry's own table
  EXPECT_EQ(registered_count(), 0u);
  // Comparing the whole vector also shows that nothing else was queued.
  EXPECT_EQ(exit_routines, std::vector<uint32_t>{DestroyClassRegistry.address});
  EXPECT_EQ(find("Mesh"), 0u);
  EXPECT_EQ(find(""), 0u);
}

// A second descriptor with a known name is left out of the list, so lookups keep answering the
// first one, and the list keeps the order of registration.
TEST_F(RegistryTest, FirstRegistrationOfANameWins) {
  const Descriptor mesh = descriptor("Mesh"), light = descriptor("Light"), other_mesh = descriptor("Mesh");
  call(RegisterClass, mesh.address);
  call(RegisterClass, light.address);
  call(RegisterClass, other_mesh.address);
  EXPECT_EQ(elements_of(kClassRegistry), (std::vector<uint32_t>{mesh.address, light.address}));
  EXPECT_EQ(find("Mesh"), mesh.address);
  EXPECT_EQ(find("Light"), light.address);
  EXPECT_EQ(find("mesh"), 0u);  // letter case counts
  EXPECT_EQ(find(""), 0u);
  // An empty name is a name like any other.
  const Descriptor nameless = descriptor("");
  call(RegisterClass, nameless.address);
  EXPECT_EQ(find(""), nameless.address);
}

// The descriptor passed in only supplies the name to look for; it need not be the one in the list.
// That is why other_mesh, which never got in, can take mesh out.
TEST_F(RegistryTest, UnregisteringGoesByNameAndRemovesOneRegistration) {
  const Descriptor mesh = descriptor("Mesh"), light = descriptor("Light"), other_mesh = descriptor("Mesh");
  call(RegisterClass, mesh.address);
  call(RegisterClass, light.address);
  call(RegisterClass, other_mesh.address);
  // The second descriptor of a name takes the first one's registration away.
  call(UnregisterClass, other_mesh.address);
  EXPECT_EQ(elements_of(kClassRegistry), std::vector<uint32_t>{light.address});
  EXPECT_EQ(find("Mesh"), 0u);
  call(UnregisterClass, mesh.address);  // not registered: nothing happens
  EXPECT_EQ(elements_of(kClassRegistry), std::vector<uint32_t>{light.address});
  call(UnregisterClass, light.address);
  EXPECT_EQ(registered_count(), 0u);
  call(UnregisterClass, light.address);  // an empty registry
  EXPECT_EQ(registered_count(), 0u);
}

TEST_F(RegistryTest, CreationByName) {
  // One Create answers a marker value that must come back unchanged, the other answers 0 as a
  // failed read does.
  const Descriptor mesh = descriptor("Mesh", 0x2468u), broken = descriptor("Broken", 0);
  call(RegisterClass, mesh.address);
  call(RegisterClass, broken.address);
  const uint32_t stream = make_stream();
  EXPECT_EQ(call(CreateObjectByName, stream, make_string("Mesh")), 0x2468u);
  ASSERT_EQ(mesh.create->count(), 1u);
  // The descriptor is the object Create is called on, and the stream is its one stack argument.
  EXPECT_EQ(mesh.create->last().ecx, mesh.address);
  EXPECT_EQ(mesh.create->last().arg(1), stream);
  // A failed read gives 0 without a report.
  EXPECT_EQ(call(CreateObjectByName, stream, make_string("Broken")), 0u);
  EXPECT_TRUE(errors.empty());

  // Counted before the name "Ghost" is built, so that string accounts for the one extra below. The
  // pieces of the message and both strings of the error record must be gone again.
  const size_t strings = live_strings();
  EXPECT_EQ(call(CreateObjectByName, stream, make_string("Ghost")), 0u);
  EXPECT_EQ(errors, std::vector<std::string>{"no class <Ghost> here"});
  // Only the name passed in is left of the strings.
  EXPECT_EQ(live_strings(), strings + 1);
}

TEST_F(RegistryTest, ReadObjectReadsTheNameAndLeavesTheDataOfAnUnknownClass) {
  const Descriptor mesh = descriptor("Mesh", 0x1357u);
  call(RegisterClass, mesh.address);
  std::vector<uint8_t> bytes = le32_bytes(4);
  for (char c : std::string("MeshGhost")) bytes.push_back(static_cast<uint8_t>(c));
  // Puts the second length between the names, giving 4, "Mesh", 5, "Ghost", 0xAA. The first object
  // ends at 4 + 4 = 8 and the second at 8 + 4 + 5 = 17.
  bytes.insert(bytes.begin() + 8, {5, 0, 0, 0});
  bytes.push_back(0xAA);
  const uint32_t stream = make_stream(bytes);
  EXPECT_EQ(call(ReadObject, stream), 0x1357u);
  // The Create fake reads nothing, so the cursor shows what ReadObject itself consumed: the length
  // and the name.
  EXPECT_EQ(stream_cursor(stream), 8u);
  EXPECT_EQ(call(ReadObject, stream), 0u);
  EXPECT_EQ(stream_cursor(stream), 17u);  // the 0xAA stays unread
  EXPECT_EQ(errors, std::vector<std::string>{"no class <Ghost> here"});
}

TEST_F(RegistryTest, WriteObjectWritesTheNameEvenWhenTheDataFails) {
  const uint32_t object = guest_alloc(ctx, 8), table = guest_alloc(ctx, 20);
  uint32_t name = 0, write = 0;
  fake_code(&name).returns(make_string("Mesh"));
  // The object's own write at +12 fails. WriteObject passes the 0 on, but the length and name it
  // wrote before stay in the stream.
  fake_code(&write).returns(0).pops(4);
  plant_dwords(table, {0, name, 0, write, WriteObject.address});
  plant32(object, table);
  const uint32_t stream = make_stream();
  EXPECT_EQ(call(WriteObject, object, stream), 0u);
  EXPECT_EQ(stream_bytes(stream), (std::vector<uint8_t>{4, 0, 0, 0, 'M', 'e', 's', 'h'}));
}

TEST_F(RegistryTest, GetClassNameAnswersTheSharedCache) {
  // The objects are nothing but a table pointer, which the faked type functions use as the key to
  // the name.
  const uint32_t a = kData, b = kData + 8;
  plant32(a, 0x4b7000u);
  plant32(b, 0x4b7100u);
  set_type_name(0x4b7000u, "class MeshObject");
  set_type_name(0x4b7100u, "class Light");
  const size_t strings = live_strings();
  // The answer is one shared string without the "class " prefix. The second call overwrites the
  // first answer, so a caller that needs to keep a name must copy it.
  EXPECT_EQ(call(GetClassName, a), kClassNameCache);
  EXPECT_EQ(text_of(kClassNameCache), "MeshObject");
  EXPECT_EQ(call(GetClassName, b), kClassNameCache);
  EXPECT_EQ(text_of(kClassNameCache), "Light");
  EXPECT_EQ(live_strings(), strings + 1);  // the cache only
  // The cache's exit destructor is queued once, after the registry's.
  EXPECT_EQ(exit_routines, (std::vector<uint32_t>{DestroyClassRegistry.address, 0x4af273u}));
  // Runs the cache's exit destructor by its address, which must release the one string the cache
  // holds.
  call<Cdecl, void()>(0x4af273u);
  EXPECT_EQ(live_strings(), strings);
}

TEST_F(RegistryTest, ExitDestructorRunsOnce) {
  call(RegisterClass, descriptor("Mesh").address);
  uint32_t clear = 0;
  auto& cleared = fake_code(&clear);
  // Replaces the working clear function after the registration is done, so that only the calls
  // made by the destructor are counted.
  plant32(tk::kClearListSlot, clear);
  call(DestroyClassRegistry);
  // The first call sets bit 0 of the destroyed flag, and the second must find it and leave the
  // list alone.
  call(DestroyClassRegistry);
  EXPECT_EQ(cleared.count(), 1u);
  EXPECT_EQ(cleared.last().ecx, kClassRegistry);
  EXPECT_EQ(ctx.read8(kClassRegistryDestroyed) & 1, 1);
}

TEST_F(RegistryTest, CellOperationsAndDeletingDestructor) {
  const uint32_t cell = guest_alloc(ctx, 12);
  plant32(cell + 8, 0x5555u);
  // The copy is a new heap block with the same element, so it can be deleted on its own.
  const uint32_t copy = call(CopyRegistryCell, kClassRegistry, cell);
  EXPECT_EQ(ctx.read32(copy + 8), 0x5555u);
  call(DeleteRegistryCell, kClassRegistry, copy);
  EXPECT_FALSE(host().heap.live_blocks.count(copy));

  const uint32_t list = make_list();
  append_element(list, 1);
  // With flag 0 the list is emptied and gets the registry's table, but its block stays. That lets
  // the same address be passed again with flag 1, which also frees the block.
  EXPECT_EQ(call(DeleteClassRegistry, list, 0u), list);
  EXPECT_EQ(ctx.read32(list), 0x4b3c8cu);
  EXPECT_TRUE(elements_of(list).empty());
  EXPECT_TRUE(host().heap.live_blocks.count(list));
  EXPECT_EQ(call(DeleteClassRegistry, list, 1u), list);
  EXPECT_FALSE(host().heap.live_blocks.count(list));
}

TEST_F(RegistryTest, WalksKeepTheirFrameLinked) {
  // A descriptor's name is asked while FindClassByName's iterator lives:
  // state 1, its own handler, its record the head of fs:[0].
  const uint32_t object = guest_alloc(ctx, 8), table = guest_alloc(ctx, 12);
  const uint32_t name = make_string("Mesh");
  uint32_t get_name = 0;
  uint32_t record = 0, handler = 0, state = 0, ebp = 0;
  // The frame exists only while the routine runs, so its values are captured inside the call. The
  // record holds the handler at +4 and the state at +8.
  fake_code(&get_name).returns(name).does([&](GuestContext& c) {
    record = c.read32(c.fs_base);
    handler = c.read32(record + 4);
    state = c.read32(record + 8);
    ebp = c.ebp;
  });
  plant_dwords(table, {0, get_name, 0});
  plant32(object, table);
  call(RegisterClass, object);  // asks the name once, on an empty registry
  EXPECT_EQ(handler, 0x4af3e5u);
  // A state of -1 means that no object needs destroying at this point: the name is asked before a
  // walk has begun.
  EXPECT_EQ(state, 0xFFFFFFFFu);
  find("Mesh");
  EXPECT_EQ(handler, 0x4af6d3u);
  EXPECT_EQ(state, 1u);
  // The record lies in the caller's frame, 12 bytes below its EBP.
  EXPECT_EQ(record, ebp - 12);
  // After the return the head of the chain is the end marker again, so the frame was unlinked.
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

// Each entry is run alone on a made-up frame. Entries for locals pass an address inside the frame,
// such as ebp - 0x14 = 0x090000ec; others pass a fixed global or the pointer stored at ebp - 0x10.
TEST_F(RegistryTest, UnwindEntriesDestroyTheirObject) {
  const uint32_t ebp = 0x09000100u;
  const uint32_t kept = 0x09000800u;
  struct Case {
    uint32_t entry;
    uint32_t slot;      // the toolkit function it ends in (0: operator delete)
    uint32_t expected;  // ECX it passes, or the block it deletes
  } cases[] = {
      {0x4af257, tk::kDestroyStringSlot, ebp - 0x14},  {0x4af26a, tk::kDestroyStringSlot, ebp - 0x14},
      {0x4af273, tk::kDestroyStringSlot, kClassNameCache}, {0x4af2f0, tk::kDestroyListSlot, kClassRegistry},
      {0x4af362, tk::kDestroyListSlot, kClassRegistry}, {0x4af3ef, 0, kept},
      {0x4af496, tk::kDestroyIteratorSlot, ebp - 0x18}, {0x4af4a9, tk::kDestroyIteratorSlot, ebp - 0x18},
      {0x4af6dd, tk::kDestroyIteratorSlot, ebp - 0x18}, {0x4af6ca, tk::kDestroyIteratorSlot, ebp - 0x18},
      {0x4af4e4, tk::kDestroyIteratorSlot, kept},       {0x4af53f, tk::kDestroyStringSlot, ebp - 0x18},
      {0x4af631, tk::kDestroyStringSlot, ebp - 0x14},  {0x4af61e, tk::kDestroyStringSlot, ebp - 0x1c},
      {0x4af615, tk::kDestroyErrorSlot, ebp - 0x2c},   {0x4af747, 0, kept},
      {0x4af7bf, tk::kDestroyListSlot, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.entry);
    uint32_t target = 0;
    testkit::Fake& done = fake_code(&target);
    // Operator delete ends in free, so for slot 0 the fake goes behind the free slot.
    plant32(c.slot != 0 ? c.slot : kFreeSlot, target);
    // The entries that expect kept load it from this frame slot.
    plant32(ebp - 0x10, kept);
    // An unwind entry works on the frame of the routine it belongs to, so EBP has to be set before
    // the call.
    ctx.ebp = ebp;
    call<Cdecl, void()>(c.entry);
    ASSERT_EQ(done.count(), 1u);
    // Toolkit destructors get their object in ECX, while free takes the block as a stack argument.
    EXPECT_EQ(c.slot != 0 ? done.last().ecx : done.last().arg(1), c.expected);
  }
}

}  // namespace
}  // namespace game::exe::test
