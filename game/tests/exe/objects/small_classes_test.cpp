/*
 * Runs the guest's small value, holder, list and callback routines through call() on hand-laid
 * guest memory, then checks the words, strings and heap blocks they leave. Virtual calls are
 * steered into fakes by writing a table address at an object's first word and the fake's address
 * into the matching slot, so tables must be planted before the routine under test runs. The fakes
 * record ECX and the stack arguments, which is how a test learns which object was deleted,
 * released or started. Deleting routines take a flags word: with bit 0 clear the block stays live
 * and can be inspected afterwards.
 */
#include "exe/objects/small_classes.h"

#include <bit>
#include <cmath>

#include "exe/objects/callbacks.h"
#include "exe/objects/scene_view.h"
#include "exe/shell/crt_entries.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

class SmallClassesTest : public ObjectsTest {
 protected:
  SmallClassesTest() {
    // Slot 0 takes one flags word that the callee removes, hence pops(4); without it the guest
    // stack would be off by 4 after each delete. It returns the object and frees nothing, so a
    // deleted object can still be read and reused.
    deleted_ = &fake_code(&delete_).pops(4).does([](GuestContext& c) { c.eax = c.ecx; });
    // The clone is just the source address plus 0x100, which lets a test recognise a clone without
    // building a second object.
    fake_code(&clone_).does([this](GuestContext& c) { c.eax = c.ecx + 0x100; });
    plant_dwords(kTables + 0xd00, {delete_, clone_});
  }
  // Makes the address a deletable, clonable object by planting the fake table at its first word.
  // Nothing else there is written.
  uint32_t owned(uint32_t at) {
    plant32(at, kTables + 0xd00);
    return at;
  }
  // The float travels as its raw 32 bits in an integer argument, so a NaN arrives unchanged.
  uint32_t named_value(uint32_t at, float value, const std::string& name) {
    return call(ConstructNamedValue, at, std::bit_cast<uint32_t>(value), make_string(name));
  }

  uint32_t delete_ = 0, clone_ = 0;
  testkit::Fake* deleted_ = nullptr;
};

// The source texts have to be in guest memory before the two initialisers run, because those build
// the strings from them.
TEST_F(SmallClassesTest, StaticTexts) {
  const char* texts[] = {"mesh", "light", "camera", "group", "track"};
  for (int k = 0; k < 5; ++k) plant_cstr(kObjectKindTexts[k], texts[k]);
  plant_cstr(kNoParentMarkerText, "none");
  const size_t strings = live_strings();
  call(InitNoParentMarker);
  call(InitObjectKindNames);
  EXPECT_EQ(text_of(kNoParentMarkerString), "none");
  for (int k = 0; k < 5; ++k) EXPECT_EQ(text_of(kObjectKindNames + 8 * k), texts[k]);
  // Names are 8 bytes apart, so offsets 40 and 48 are entries 5 and 6: two further strings that
  // exist but are empty.
  EXPECT_EQ(text_of(kObjectKindNames + 40), "");
  EXPECT_EQ(text_of(kObjectKindNames + 48), "");
  EXPECT_EQ(exit_routines, (std::vector<uint32_t>{DestroyNoParentMarker.address, DestroyObjectKindNames.address}));
  // Torn down in the reverse of the order in which the exit routines were queued; the live count
  // must then be back where it started, empty entries included.
  call(DestroyObjectKindNames);
  call(DestroyNoParentMarker);
  EXPECT_EQ(live_strings(), strings);
}

TEST_F(SmallClassesTest, OrderingsOfValuesAndKeys) {
  const float nan = NAN;
  struct Case {
    float a, b;
    // Strictly greater: equal values give 0, and so does a NaN on either side, since an ordered
    // comparison with NaN is false.
    uint32_t greater;
  } cases[] = {{2, 1, 1}, {1, 2, 0}, {1.5f, 1.5f, 0}, {nan, 1, 0}, {1, nan, 0}};
  for (const Case& c : cases) {
    named_value(kData, c.a, "a");
    named_value(kData + 16, c.b, "b");
    EXPECT_EQ(call(NamedValueGreater, 0u, kData, kData + 16), c.greater) << c.a << " " << c.b;
    // The second argument is the held value and the third the sort key. The values 7 and 8 stay
    // fixed while the keys vary, so a comparison of values instead of keys would fail the first
    // case.
    call(ConstructOwnedObjectHolder, kData + 32, 7u, std::bit_cast<uint32_t>(c.a));
    call(ConstructOwnedObjectHolder, kData + 48, 8u, std::bit_cast<uint32_t>(c.b));
    EXPECT_EQ(call(HolderKeyGreater, 0u, kData + 32, kData + 48), c.greater);
  }
  EXPECT_EQ(text_of(call(GetNameMember, kData)), "a");
  EXPECT_EQ(call(GetHolderValue, kData + 32), 7u);
}

TEST_F(SmallClassesTest, OwnedObjectHolders) {
  const uint32_t a = kData, b = kData + 16, first = owned(kData + 0x100), second = owned(kData + 0x200);
  call(ConstructOwnedObjectHolder, a, 1u, 0u);
  call(ConstructOwnedObjectHolder, b, 2u, 0u);
  EXPECT_EQ(call(SetOwnedObject, a, first), first);
  call(SetOwnedObject, a, first);  // the same object stays alive
  EXPECT_EQ(deleted_->count(), 0u);
  // Replacing the object deletes the old one first owned; setting the same pointer above must skip
  // that, or the holder would keep a deleted object.
  call(SetOwnedObject, a, second);
  ASSERT_EQ(deleted_->count(), 1u);
  EXPECT_EQ(deleted_->last().ecx, first);

  call(AssignOwnedObjectHolder, a, a);  // itself: nothing
  EXPECT_EQ(deleted_->count(), 1u);
  // Assignment takes over b's null as well as its value 2, and the object a held is deleted on the
  // way.
  call(AssignOwnedObjectHolder, a, b);  // b owns nothing
  EXPECT_EQ(deleted_->last().ecx, second);
  EXPECT_EQ(call(GetOwnedObject, a), 0u);
  EXPECT_EQ(call(GetHolderValue, a), 2u);

  // Although first was deleted above, the fake left its memory and table intact, so it can be
  // owned again.
  call(SetOwnedObject, b, first);
  call(CopyOwnedObject, kData + 32, b);
  EXPECT_EQ(call(GetOwnedObject, kData + 32), first + 0x100);  // a clone
  call(DeleteOwnedObject, b);
  EXPECT_EQ(deleted_->last().ecx, first);
  EXPECT_EQ(call(GetOwnedObject, b), first);  // the word keeps the address
}

TEST_F(SmallClassesTest, ListHoldersShareTheirElements) {
  // The holder's own table is at +0 and its list is embedded at +4.
  const uint32_t holder = guest_alloc(ctx, kListHolderSize);
  plant32(holder, kListHolderTable);
  make_list(holder + 4);
  const uint32_t empty = call(CloneListHolder, holder);
  EXPECT_EQ(ctx.read32(empty), kListHolderTable);
  EXPECT_EQ(ctx.read32(empty + 4), kHolderListTable);  // the list copies its cells as the holder's
  EXPECT_TRUE(elements_of(empty + 4).empty());
  append_element(holder + 4, 0x1111);
  append_element(holder + 4, 0x2222);
  const uint32_t clone = call(CloneListHolder, holder);
  EXPECT_EQ(elements_of(clone + 4), (std::vector<uint32_t>{0x1111, 0x2222}));
  // Flags 0 destroys without freeing, so the tables and the emptied list can still be read.
  EXPECT_EQ(call(DeleteListHolder, clone, 0u), clone);
  EXPECT_EQ(ctx.read32(clone), kListHolderBaseTable);
  EXPECT_EQ(ctx.read32(clone + 4), kHolderListTable);
  EXPECT_TRUE(elements_of(clone + 4).empty());
  EXPECT_TRUE(host().heap.live_blocks.count(clone));
  // The clone had cells of its own, so emptying it leaves the source's two elements in place.
  EXPECT_EQ(elements_of(holder + 4).size(), 2u);
  call(DeleteListHolder, empty, 1u);
  EXPECT_FALSE(host().heap.live_blocks.count(empty));
  // The word at holder + 12 is the list's +8, its first cell; a cell keeps its element at +8, so
  // the copy must show 0x1111 there.
  const uint32_t cell = call(CopyHolderListCell, holder + 4, ctx.read32(holder + 12));
  EXPECT_EQ(ctx.read32(cell + 8), 0x1111u);
  // FS:[0] heads the exception handler chain and 0xFFFFFFFF marks its end: any frame a routine
  // linked in has been unlinked again.
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

// The deleting destructors that only put their base's table back: the
// base table at +0, nothing else of the object touched, the object freed
// when (and only when) bit 0 of the flags is set, and the object returned.
TEST_F(SmallClassesTest, PlainDeletingDestructorsPutTheBaseTableBackAndFreeOnBitZero) {
  const struct {
    const char* name;
    uint32_t deleter, size, base_table;
  } cases[] = {
      {"notification callback", DeleteNotificationCallback.address, 8, 0x4b13a4},
      {"plain notification callback", DeletePlainNotificationCallback.address, 8, 0x4b13a4},
      {"view callback", DeleteViewCallback.address, 12, 0x4b13a4},
      {"list holder base", DeleteListHolderBase.address, 16, 0x4b17f4},
  };
  for (const auto& c : cases) {
    // Flags 2 and 3 show that bit 1 has no say: 2 keeps the block, 3 frees it just as 1 does.
    for (const uint32_t flags : {0u, 1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags));
      const uint32_t object = guest_alloc(ctx, c.size);
      // Each word gets a value that encodes its offset, such as 0x7108 at +8, so a stray write
      // shows up and names its place.
      for (uint32_t at = 0; at < c.size; at += 4) ctx.write32(object + at, 0x7100u + at);
      EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(c.deleter, object, flags)), object);
      EXPECT_EQ(host().heap.live_blocks.count(object) == 0, (flags & 1) != 0);
      if (flags & 1) continue;
      EXPECT_EQ(ctx.read32(object), c.base_table);
      for (uint32_t at = 4; at < c.size; at += 4) EXPECT_EQ(ctx.read32(object + at), 0x7100u + at) << "+" << at;
      EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
    }
  }
}

TEST_F(SmallClassesTest, DeletingAHolderListEmptiesItThenFreesOnBitZero) {
  for (const uint32_t flags : {0u, 1u, 2u}) {
    SCOPED_TRACE(flags);
    const uint32_t list = make_list();
    plant32(list, kTables + 0x10);  // a derived class's table, replaced first
    append_element(list, 0x1111);
    append_element(list, 0x2222);
    EXPECT_EQ(call(DeleteHolderList, list, flags), list);
    EXPECT_EQ(host().heap.live_blocks.count(list) == 0, (flags & 1) != 0);
    if (!(flags & 1)) {
      EXPECT_EQ(ctx.read32(list), 0x4b17d4u);
      EXPECT_TRUE(elements_of(list).empty());
    }
    EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  }
}

TEST_F(SmallClassesTest, FunctionCallbacksAndDoNothingOperations) {
  uint32_t function = 0;
  auto& called = fake_code(&function).returns(77);
  // The callback keeps its function at +4 and its value at +8.
  plant_dwords(kData, {0, function, 0x55});
  EXPECT_EQ(call(InvokeFunctionCallback, kData, 3u, 4u), 77u);
  EXPECT_EQ(called.last().arg(1), 3u);
  EXPECT_EQ(called.last().arg(2), 4u);
  EXPECT_EQ(call(GetFunctionCallbackValue, kData), 0x55u);
  // A null pointer must be passed over; the count of 1 below comes from the second call alone.
  call(DeleteSelf, 0u);
  call(DeleteSelf, owned(kData + 0x40));
  EXPECT_EQ(deleted_->count(), 1u);

  // Seeding EAX shows that the first operation leaves the register alone: 0xAAAA comes back,
  // whereas the next one has to write its 0.
  ctx.eax = 0xAAAA;
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t, uint32_t)>(0x48344cu, kData, 1u, 2u)), 0xAAAAu);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(0x4833feu, kData, 1u)), 0u);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(0x483ce9u, kData)), kData);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t)>(0x483fa8u, kData)), 1u);
}

TEST_F(SmallClassesTest, AHeldObjectIsReleasedThroughItsThirdSlot) {
  constexpr uint32_t kHolder = 0x08000000, kObject = 0x08000100, kTable = 0x08000200, kRelease = 0x08000300;
  plant_object(kObject, kTable, {0, 0, kRelease});
  auto& release = fake(kRelease).returns(9);
  // The held pointer is at +4 of the holder; the third slot is at +8 of the held object's table.
  plant32(kHolder + 4, kObject);
  ctx.ecx = kHolder;
  call(ReleaseHeldObject, kHolder);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.last().ecx, kObject);
  EXPECT_EQ(ctx.eax, 9u);
  // With nothing held no call is made, so the count stays at 1.
  plant32(kHolder + 4, 0);
  call(ReleaseHeldObject, kHolder);
  EXPECT_EQ(release.count(), 1u);
}

// ---- notification callbacks ----

class MarkerCallbackTest : public ObjectsTest {
 protected:
  MarkerCallbackTest() {
    // The subject: virtual base 1 at +0x20 answers an interface; the casts
    // pass objects through unless told otherwise.
    fake_code(&query_).pops(4).does([this](GuestContext& c) { c.eax = interface_; });
    // Offsets in a virtual base table count from the word that points to it, at +4 here: 4 + 0x1c
    // gives the base at +0x20.
    plant_dwords(kTables + 0xf00, {0, 0x1c});
    plant_dwords(kTables + 0xf40, {0, query_});
    plant_dwords(kSubject, {0, kTables + 0xf00});
    plant32(kSubject + 0x20, kTables + 0xf40);
    uint32_t cast = 0;
    fake_code(&cast).does([this](GuestContext& c) {
      // A pointer cast from the object's start, as the game makes them all.
      EXPECT_EQ(c.read32(c.esp + 8), 0u);
      EXPECT_EQ(c.read32(c.esp + 20), 0u);
      // On entry ESP holds the return address, so the object is at +4 and the target type at +16.
      // The cast yields null just when the target is kSubjectType and subject_casts_ is off.
      c.eax = subject_casts_ || c.read32(c.esp + 16) != kSubjectType ? c.read32(c.esp + 4) : 0;
    });
    plant32(kDynamicCastSlot, cast);
    started_ = &fake_code(&start_);
    released_ = &fake_code(&release_);
    // Slot 2 releases the interface and slot 5 starts playback.
    plant_dwords(kTables + 0xf80, {0, 0, release_, 0, 0, start_});
    plant32(kInterface, kTables + 0xf80);
  }
  // Lays out what the callback scans: a list at +4 whose elements each point to a 12-byte value
  // with its name string at +4.
  uint32_t payload(std::initializer_list<const char*> names) {
    const uint32_t p = guest_alloc(ctx, 20);
    make_list(p + 4);
    for (const char* n : names) {
      const uint32_t value = guest_alloc(ctx, 12);
      make_string(n, value + 4);
      append_element(p + 4, value);
    }
    return p;
  }
  uint32_t marker(const std::string& name) { return call(ConstructMarkerCallback, guest_alloc(ctx, 12), make_string(name)); }

  static constexpr uint32_t kSubject = 0x08400000u, kInterface = 0x08401000u;
  uint32_t query_ = 0, start_ = 0, release_ = 0, interface_ = kInterface;
  bool subject_casts_ = true;
  testkit::Fake *started_ = nullptr, *released_ = nullptr;
};

TEST_F(MarkerCallbackTest, ActsOnTheFirstEntryOfItsNameThatStartsPlayback) {
  const uint32_t callback = marker("fire");
  EXPECT_EQ(ctx.read32(callback), kMarkerCallbackTable);
  EXPECT_EQ(call(InvokeMarkerCallback, callback, kSubject, payload({})), 1u);
  // Names are matched by case, so "Fire" does not answer to "fire". A result of 1 means nothing
  // was started.
  EXPECT_EQ(call(InvokeMarkerCallback, callback, kSubject, payload({"Fire", "smoke"})), 1u);
  EXPECT_EQ(started_->count(), 0u);
  interface_ = 0;  // no interface: the scan goes on, and finds nothing more
  EXPECT_EQ(call(InvokeMarkerCallback, callback, kSubject, payload({"fire", "fire"})), 1u);
  interface_ = kInterface;
  // The scan passes "smoke", starts at the first "fire" and returns 0 without reaching the second,
  // so there is one start and one matching release.
  EXPECT_EQ(call(InvokeMarkerCallback, callback, kSubject, payload({"smoke", "fire", "fire"})), 0u);
  EXPECT_EQ(started_->count(), 1u);
  EXPECT_EQ(released_->count(), 1u);
  EXPECT_EQ(started_->last().ecx, kInterface);
  subject_casts_ = false;
  EXPECT_EQ(call(InvokeMarkerCallback, callback, kSubject, payload({"fire"})), 1u);
  EXPECT_EQ(started_->count(), 1u);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(MarkerCallbackTest, AttachRegistersForKindOne) {
  // The object's virtual base 2 (+0x30 from +4), its component interface,
  // answers its owner scene (slot 7); the scene registers (slot 20) the
  // callback for kind 1 with the interface as the subject.
  const uint32_t object = 0x08402000u, scene = 0x08403000u;
  uint32_t owner = 0, add = 0;
  auto& asked = fake_code(&owner).returns(scene);
  // Registration takes three stack words, the kind, subject and callback, which the callee
  // removes: 12 bytes.
  auto& added = fake_code(&add).returns(0x99).pops(12);
  // Entry 2 is 0x30, counted from +4, which puts the component interface at +0x34.
  plant_dwords(kTables + 0xfc0, {0, 0, 0x30});
  const uint32_t base_table = guest_alloc(ctx, 44), scene_table = guest_alloc(ctx, 88);
  // Slot 7 is at byte 28 and slot 20 at byte 80; the tables are allocated just large enough to
  // hold them.
  plant32(base_table + 28, owner);
  plant32(scene_table + 80, add);
  plant32(scene, scene_table);
  plant_dwords(object, {0, kTables + 0xfc0});
  plant32(object + 0x34, base_table);
  EXPECT_EQ(call(AttachMarkerCallback, object, make_string("hit")), 0x99u);
  EXPECT_EQ(asked.last().ecx, object + 0x34);
  EXPECT_EQ(added.last().ecx, scene);
  EXPECT_EQ(added.last().arg(1), 1u);
  EXPECT_EQ(added.last().arg(2), object + 0x34);
  const uint32_t callback = added.last().arg(3);
  EXPECT_EQ(text_of(callback + 4), "hit");

  const size_t strings = live_strings();
  // Flags 0 destroys the name and puts the base table back but keeps the block, which the base's
  // deleter then frees with flags 1.
  EXPECT_EQ(call(DeleteMarkerCallback, callback, 0u), callback);
  EXPECT_EQ(ctx.read32(callback), kNotificationCallbackTable);
  EXPECT_EQ(live_strings(), strings - 1);
  EXPECT_TRUE(host().heap.live_blocks.count(callback));
  EXPECT_EQ(call(DeletePlainNotificationCallback, callback, 1u), callback);
  EXPECT_FALSE(host().heap.live_blocks.count(callback));
  EXPECT_EQ(call(ReturnOne), 1u);

  // Without memory for the callback the subject registers none, and no name
  // is built at address 0.
  stand_in(OperatorNew, [](GuestContext&, uint32_t) { return 0u; });
  const uint32_t name = make_string("miss");
  // Counted after "miss" is made, so a string left over from the failed attach would raise the
  // number.
  const size_t before = live_strings();
  // Snapshots guest addresses 0 to 15, which cover a 12-byte callback built at null; its name
  // would land at address 4.
  auto low_words = [this] {
    std::vector<uint32_t> words;
    for (uint32_t at = 0; at < 16; at += 4) words.push_back(ctx.read32(at));
    return words;
  };
  const std::vector<uint32_t> low = low_words();
  EXPECT_EQ(call(AttachMarkerCallback, object, name), 0x99u);
  EXPECT_EQ(added.last().arg(3), 0u);
  EXPECT_EQ(live_strings(), before);
  EXPECT_EQ(low_words(), low);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
  // An object without an owner registers nowhere.
  asked.returns(0);
  const size_t registrations = added.count();
  EXPECT_EQ(call(AttachMarkerCallback, object, name), 0u);
  EXPECT_EQ(added.count(), registrations);
}

}  // namespace
}  // namespace game::exe::test
