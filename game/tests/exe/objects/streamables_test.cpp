/*
 * Exercises the guest routines that build, save, load, copy and destroy streamable objects, track
 * bases and list nodes, and those that bind a component to a value on another object. Objects live
 * in emulated guest memory and are reached by byte offset, so the tests plant words there, call a
 * routine and read the words back. Save and load routines take the address of the object's
 * Streamable part, not its start, and the deleting routines answer with the start. Leaks and early
 * frees show up by comparing live string and heap block counts before and after. The binding tests
 * go further and build fake guest vtables whose slots run host lambdas, so each lookup can be
 * counted and steered.
 */
#include "exe/objects/streamables.h"

#include <functional>

#include "exe/objects/component_base.h"
#include "tracks_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = toolkit;

// Builds guest objects and record bytes for the tests below; BindingTest derives from it to reuse
// the track base helpers.
class StreamablesTest : public TracksTest {
 protected:
  uint32_t make_object() {
    // The trailing 1 makes the constructor install its own table at +4, which places the
    // Streamable part at +52. The DeleteStreamObjectD test passes 0 instead because it plants a
    // table of its own there first.
    const uint32_t object = guest_alloc(ctx, kStreamableObjectSize);
    call(ConstructStreamableObject, object, 1u);
    return object;
  }
  uint32_t make_track_base() {
    const uint32_t object = guest_alloc(ctx, kKeyTrackBaseSize);
    call(ConstructKeyTrackBase, object, 1u);
    return object;
  }
  // Appends a pair to the track's circular list by hand, without the guest's own insert. A node is
  // 24 bytes: back link, forward link, then two 8-byte strings at +8 and +16. The object must
  // already be constructed, since the sentinel's links are followed here.
  void add_pair(uint32_t object, const std::string& first, const std::string& second) {
    const uint32_t node = guest_alloc(ctx, 24);
    make_string(first, node + 8);
    make_string(second, node + 16);
    // The sentinel sits inside the list at +4, so its back link is list + 4 and its forward link
    // list + 8. The last node must be read before the sentinel is relinked. On an empty list the
    // last node is the sentinel itself, and writing last + 4 then sets the head at list + 8.
    const uint32_t list = object + kTrackPairs, sentinel = list + 4, last = ctx.read32(sentinel);
    plant32(node, last);
    plant32(node + 4, sentinel);
    plant32(last + 4, node);
    plant32(sentinel, node);
  }
  // Walks forward links from the head at list + 8 until it is back at the sentinel, so an empty
  // list gives an empty vector. Strings come out in memory order, first then second, which is the
  // reverse of their order in a saved record.
  std::vector<std::pair<std::string, std::string>> pairs_of(uint32_t object) {
    std::vector<std::pair<std::string, std::string>> out;
    const uint32_t list = object + kTrackPairs;
    for (uint32_t c = ctx.read32(list + 8); c != list + 4; c = ctx.read32(c + 4))
      out.push_back({text_of(c + 8), text_of(c + 16)});
    return out;
  }
  // Runs a save routine by address on a fresh stream and returns the bytes it produced. The self
  // argument is the Streamable part, so callers add 52 for a StreamableObject and 88 for a
  // KeyTrackBase. The routine's own answer is dropped; tests judge it by the bytes.
  std::vector<uint8_t> write(uint32_t routine_address, uint32_t self) {
    const uint32_t stream = make_stream();
    call<Thiscall, uint32_t(uint32_t, uint32_t)>(routine_address, self, stream);
    return stream_bytes(stream);
  }
};

// Pins the default state other tests lean on: kind 7, class name "Unknown", object name "unnamed"
// and a reference count of 0.
TEST_F(StreamablesTest, AConstructedObject) {
  const uint32_t object = make_object();
  EXPECT_EQ(ctx.read32(object), kStreamableObjectTable);
  EXPECT_EQ(ctx.read32(object + 4), kStreamableObjectVbTable);
  EXPECT_EQ(ctx.read32(object + 52), kStreamableObjectStreamableTable);
  // The word just before the Streamable part is zero after construction. A KeyTrackBase has the
  // same word at +84, ahead of its part at +88.
  EXPECT_EQ(ctx.read32(object + 48), 0u);
  EXPECT_EQ(ctx.read32(object + kObjectKind), 7u);
  EXPECT_EQ(ctx.read32(object + kRefCount), 0u);
  EXPECT_EQ(text_of(object + kObjectClassName), "Unknown");
  // The getters answer with the address of the string inside the object, not with a copy, so the
  // result lasts no longer than the object does.
  EXPECT_EQ(call(StreamableGetObjectName, object), object + kObjectName);
  EXPECT_EQ(call(StreamableGetClassName, object), object + 12);
  EXPECT_EQ(text_of(call(StreamableGetClassName, object)), "Unknown");
  EXPECT_EQ(call(StreamableHasObjectName, object, make_string("unnamed")), 1u);
  EXPECT_EQ(call(StreamableHasObjectName, object, make_string("other")), 0u);
}

// Fixes the record layout byte by byte: a 16-bit 0, class name, object name, the kind, a child
// count, then for each child a type text followed by the child's own record of the same form.
TEST_F(StreamablesTest, ObjectRecordRoundTripsWithItsChildren) {
  const uint32_t object = make_object();
  make_string("Group", object + kObjectClassName);
  make_string("root", object + kObjectName);
  plant32(object + kObjectKind, 0x12345);  // written as 16 bits
  const uint32_t a = make_object(), b = make_object();
  make_string("a", a + kObjectName);
  make_string("b", b + kObjectName);
  // The children start with a count of 0, so the list's reference is what keeps them alive.
  append_object_reference(ctx, object + kObjectChildren, a);
  append_object_reference(ctx, object + kObjectChildren, b);
  const std::vector<uint8_t> bytes = write(WriteStreamableObject.address, object + 52);
  EXPECT_EQ(bytes, Record()
                       .u16(0)
                       .str("Group")
                       .str("root")
                       .u16(0x2345)
                       .u32(2)
                       .str("Object")
                       .object("Unknown", "a", 7)
                       .str("Object")
                       .object("Unknown", "b", 7)
                       .bytes);
  const uint32_t copy = make_object();
  const uint32_t stream = make_stream(bytes);
  EXPECT_EQ(call(ReadStreamableObject, copy + 52, stream), 1u);
  // The cursor at the very end shows that the nested child records were consumed exactly, with no
  // byte skipped or left over.
  EXPECT_EQ(stream_cursor(stream), bytes.size());
  EXPECT_EQ(text_of(copy + kObjectName), "root");
  // The upper half of 0x12345 never reached the stream, so the kind comes back as 0x2345 and
  // differs from the source object's.
  EXPECT_EQ(ctx.read32(copy + kObjectKind), 0x2345u);
  const auto children = elements_of(copy + kObjectChildren);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(text_of(children[1] + kObjectName), "b");
  EXPECT_EQ(ctx.read32(children[0] + kRefCount), 1u);  // held by its node only
  // A second read appends.
  EXPECT_EQ(call(ReadStreamableObject, copy + 52, make_stream(bytes)), 1u);
  EXPECT_EQ(elements_of(copy + kObjectChildren).size(), 4u);
}

// Covers reads that must answer 0, and what the object looks like after each: fields read before
// the failure keep their new values, and nothing is rolled back.
TEST_F(StreamablesTest, ObjectRecordFailures) {
  const uint32_t object = make_object();
  // A leading 16-bit value of 1 is refused at once. The cursor stays at 2, and the name is still
  // "unnamed" although the record carries "y".
  uint32_t stream = make_stream(Record().u16(1).str("x").str("y").u16(1).u32(0).bytes);
  EXPECT_EQ(call(ReadStreamableObject, object + 52, stream), 0u);
  EXPECT_EQ(stream_cursor(stream), 2u);
  EXPECT_EQ(text_of(object + kObjectName), "unnamed");
  // A child that is no StreamableObject ends the read; the ones before stay.
  Record r;
  // The record promises three children but holds an Object and then a ScalarKey. The first is
  // appended, the second ends the read with 0, and the third is never reached.
  r.u16(0).str("c").str("n").u16(1).u32(3).str("Object").object("x", "first", 7).str("ScalarKey").u16(0).f32(0).f32(0);
  EXPECT_EQ(call(ReadStreamableObject, object + 52, make_stream(r.bytes)), 0u);
  EXPECT_EQ(elements_of(object + kObjectChildren).size(), 1u);
  // The child of another class is deleted, not left with nothing to hold it.
  {
    // The object already holds the names "c" and "n" from the read above, and this record brings
    // the same texts. Unchanged counts therefore mean that the rejected child took its memory with
    // it.
    const size_t blocks = host().heap.live_blocks.size(), strings = live_strings();
    Record other;
    other.u16(0).str("c").str("n").u16(1).u32(1).str("ScalarKey").u16(0).f32(0).f32(0);
    EXPECT_EQ(call(ReadStreamableObject, object + 52, make_stream(other.bytes)), 0u);
    EXPECT_EQ(host().heap.live_blocks.size(), blocks);
    EXPECT_EQ(live_strings(), strings);
  }
  // A huge child count on a dry stream ends at the first missing child.
  stream_calls.clear();
  // The count is 4294967295. The bound of 12 stream calls leaves room for the header and one
  // failed child, while a loop that trusted the count would run on far past it.
  EXPECT_EQ(call(ReadStreamableObject, object + 52, make_stream(Record().u16(0).str("").str("").u16(0).u32(~0u).bytes)),
            0u);
  EXPECT_LT(stream_calls.size(), 12u);
}

// Deletion is handed the part at +52 and must step back to the object's start, both for its answer
// and for the block it frees.
TEST_F(StreamablesTest, DeletingAnObjectReleasesItsChildrenAndNames) {
  const size_t strings = live_strings();
  const uint32_t object = make_object(), child = make_object();
  append_object_reference(ctx, object + kObjectChildren, child);
  // With flags 0 the contents are destroyed but the block stays, which is why the word at +52 can
  // still be read afterwards.
  EXPECT_EQ(DeleteStreamableObject(ctx, object + 52, 0), object);
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  EXPECT_FALSE(host().heap.live_blocks.count(child));  // its last reference went with the list
  EXPECT_EQ(live_strings(), strings);
  EXPECT_EQ(ctx.read32(object + 52), kStreamableTable);
  const uint32_t other = make_object();
  EXPECT_EQ(DeleteStreamableObject(ctx, other + 52, 1), other);
  EXPECT_FALSE(host().heap.live_blocks.count(other));
}

// The whole-object destructor of the StreamableObject level takes its part
// apart (children, names) and leaves the Streamable table at +52; the block
// stays its owner's. The counted base's part only puts that table back.
TEST_F(StreamablesTest, WholeObjectAndCountedBaseDestructorsLeaveTheStreamableTable) {
  const size_t strings = live_strings();
  const uint32_t object = make_object(), child = make_object();
  append_object_reference(ctx, object + kObjectChildren, child);
  const uint32_t kind = ctx.read32(object + kObjectKind);
  call(DestroyStreamableObjectComplete, object);
  EXPECT_EQ(ctx.read32(object + 52), 0x4b181cu);
  EXPECT_EQ(live_strings(), strings);  // its names and the child with its own
  EXPECT_FALSE(host().heap.live_blocks.count(child));
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  // The destructor takes apart what owns memory and leaves plain fields as they were, so the kind
  // survives.
  EXPECT_EQ(ctx.read32(object + kObjectKind), kind);

  // Five marker words, with the Streamable part at +12. The loop below expects 0x11 * (at / 4 +
  // 1), so 0x55 at +16, which proves that the word at +12 is the one replaced among them.
  const uint32_t part = guest_alloc(ctx, 20);
  plant_dwords(part, {0x11, 0x22, 0x33, 0x44, 0x55});
  call(DestroyRefCountedBase, part);
  EXPECT_EQ(ctx.read32(part + 12), 0x4b181cu);
  for (const uint32_t at : {0u, 4u, 8u, 16u}) EXPECT_EQ(ctx.read32(part + at), 0x11u * (at / 4 + 1)) << at;

  // The counted base deleted through its Streamable part: the object's
  // start either way, freed only with bit 0.
  for (const uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    // The block is never constructed: deletion must find the start purely by stepping back 12
    // bytes from the address it is given.
    const uint32_t counted = guest_alloc(ctx, 16);
    EXPECT_EQ(DeleteRefCounted(ctx, counted + 12, flags), counted);
    EXPECT_EQ(host().heap.live_blocks.count(counted) != 0, flags == 0);
    if (flags == 0) {
      EXPECT_EQ(ctx.read32(counted + 12), 0x4b181cu);
    }
  }
}

// Checks deletion of a larger object in which a StreamableObject is followed by a string at +48
// and the Streamable part has moved from +52 to +60.
TEST_F(StreamablesTest, DeleteStreamObjectDFreesTheWholeObject) {
  const uint32_t object = guest_alloc(ctx, 64), vb = guest_alloc(ctx, 8);
  // The second entry is the distance from +4 to the Streamable part: 4 + 56 = 60. Deletion from
  // object + 60 has to land back on the object's start.
  plant_dwords(vb, {0, 56});
  plant32(object + 4, vb);
  plant32(object + 60, kStreamableTable);
  // Counted before construction, so returning to this number means that the class name, the object
  // name and "model" are all gone.
  const size_t strings = live_strings();
  // The 0 tells the constructor to keep the planted table at +4. With 1 it would install its own,
  // and the Streamable part would be looked for at +52.
  call(ConstructStreamableObject, object, 0u);
  make_string("model", object + 48);
  plant32(object + 56, 0);
  EXPECT_EQ(call(DeleteStreamObjectD, object + 60, 1u), object);
  EXPECT_EQ(live_strings(), strings);
  EXPECT_FALSE(host().heap.live_blocks.count(object));

  // Without bit 0 the parts are destroyed and the block stays.
  const uint32_t kept = guest_alloc(ctx, 64), kept_vb = guest_alloc(ctx, 8);
  plant_dwords(kept_vb, {0, 56});
  plant32(kept + 4, kept_vb);
  plant32(kept + 60, kStreamableTable);
  call(ConstructStreamableObject, kept, 0u);
  make_string("model", kept + 48);
  plant32(kept + 56, 0);
  // Flags of 2 are nonzero with bit 0 clear, so this tells a test of that bit apart from a test
  // for any nonzero value.
  EXPECT_EQ(call(DeleteStreamObjectD, kept + 60, 2u), kept);
  EXPECT_EQ(live_strings(), strings);
  EXPECT_TRUE(host().heap.live_blocks.count(kept));
  EXPECT_EQ(ctx.read32(kept + 60), kStreamableTable);
}

// Pins the track record: a 16-bit 0, the track code, first and second names, the pair count, each
// pair with its second text ahead of its first, and last a complete StreamableObject record with
// its own leading 0.
TEST_F(StreamablesTest, TrackBaseRecordWritesPairsSecondFirst) {
  const uint32_t fresh = make_track_base();
  EXPECT_EQ(ctx.read32(fresh + kObjectKind), 3u);
  EXPECT_EQ(ctx.read32(fresh + kKeyTrackBaseStreamable), kKeyTrackBaseStreamableTable);
  EXPECT_EQ(ctx.read32(fresh + 84), 0u);
  EXPECT_EQ(write(WriteKeyTrackBase.address, fresh + 88),
            Record().u16(0).u32(0).str("").str("").u32(0).object("Unknown", "unnamed", 3).bytes);
  // A pair count of 0 goes straight on to the StreamableObject data.
  {
    const std::vector<uint8_t> empty = write(WriteKeyTrackBase.address, fresh + 88);
    const uint32_t into = make_track_base(), stream = make_stream(empty);
    EXPECT_EQ(call(ReadKeyTrackBase, into + 88, stream), 1u);
    EXPECT_EQ(stream_cursor(stream), empty.size());
    EXPECT_TRUE(pairs_of(into).empty());
  }

  const uint32_t object = make_track_base();
  plant32(object + kTrackCode, 9);
  add_pair(object, "a", "b");
  add_pair(object, "c", "d");
  const std::vector<uint8_t> bytes = write(WriteKeyTrackBase.address, object + 88);
  EXPECT_EQ(bytes, Record()
                       .u16(0)
                       .u32(9)
                       .str("")
                       .str("")
                       .u32(2)
                       .str("b")
                       .str("a")
                       .str("d")
                       .str("c")
                       .object("Unknown", "unnamed", 3)
                       .bytes);
  const uint32_t copy = make_track_base();
  // The copy starts with a pair of its own to show that reading appends to the list instead of
  // replacing it.
  add_pair(copy, "old", "pair");
  EXPECT_EQ(call(ReadKeyTrackBase, copy + 88, make_stream(bytes)), 1u);
  EXPECT_EQ(ctx.read32(copy + kTrackCode), 9u);
  using P = std::pair<std::string, std::string>;
  // The pair saved as "b", "a" is back as first "a", second "b", so reading undoes the swap made
  // by writing.
  EXPECT_EQ(pairs_of(copy), (std::vector<P>{{"old", "pair"}, {"a", "b"}, {"c", "d"}}));

  uint32_t stream = make_stream(Record().u16(1).u32(5).bytes);
  EXPECT_EQ(call(ReadKeyTrackBase, copy + 88, stream), 0u);
  EXPECT_EQ(stream_cursor(stream), 2u);
  // A pair count on a stream that runs dry ends at the missing text.
  stream_calls.clear();
  // The count claims 0x40000000 pairs but the stream ends after one text. That half pair must not
  // be appended, so the list stays at three.
  stream = make_stream(Record().u16(0).u32(1).str("").str("").u32(0x40000000).str("x").bytes);
  EXPECT_EQ(call(ReadKeyTrackBase, copy + 88, stream), 0u);
  EXPECT_LT(stream_calls.size(), 16u);
  EXPECT_EQ(pairs_of(copy).size(), 3u);

  // Taken after the failed read. Three pairs of two strings plus four names make the 10 strings
  // that deletion must release.
  const size_t strings = live_strings();
  EXPECT_EQ(DeleteKeyTrackBase(ctx, copy + 88, 1), copy);
  EXPECT_EQ(live_strings(), strings - 10);  // three pairs, two names, two object names
  EXPECT_FALSE(host().heap.live_blocks.count(copy));
  // Without bit 0 every member goes just the same, and the memory stays.
  const size_t before = live_strings();
  EXPECT_EQ(DeleteKeyTrackBase(ctx, object + 88, 0), object);
  EXPECT_EQ(live_strings(), before - 8);  // two pairs, two names, two object names
  EXPECT_TRUE(host().heap.live_blocks.count(object));
  EXPECT_EQ(ctx.read32(object + kKeyTrackBaseStreamable), kStreamableTable);
}

// Checks the whole-object destructor by what it leaves behind: base tables in place of the derived
// ones, and no strings.
TEST_F(StreamablesTest, WholeTrackBaseDestructorTakesEveryPartThroughItsFrame) {
  const size_t strings = live_strings();
  const uint32_t object = make_track_base();
  add_pair(object, "a", "b");
  call(DestroyKeyTrackBaseWhole, object);
  EXPECT_EQ(live_strings(), strings);
  EXPECT_EQ(ctx.read32(object + kKeyTrackBaseStreamable), kStreamableTable);
  EXPECT_EQ(ctx.read32(object + kTrackPairs), kStringPairListTable);
  // fs_base holds the head of the exception frame chain, and 0xFFFFFFFF marks its end. The
  // destructor links a frame while it works and must unlink it before returning.
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

// Both ways of taking a KeyTrackBase level apart destroy its strings in one
// order: each pair's second before its first, the level's second and first
// names, then the StreamableObject level's object name and class name.
TEST_F(StreamablesTest, TrackBaseLevelDestroysItsStringsInOrder) {
  std::vector<std::string> destroyed;
  // The original routine has to be read before the slot is overwritten; otherwise the hook would
  // forward to itself without end.
  const uint32_t destroy_string = ctx.read32(tk::kDestroyStringSlot);
  // The hook notes each string's text while it can still be read, then passes on to the real
  // routine so the string is released as usual. The string arrives in ecx, the this register.
  plant32(tk::kDestroyStringSlot, code([this, &destroyed, destroy_string](GuestContext& c) {
            destroyed.push_back(text_of(c.ecx));
            call_guest_address(c, destroy_string);
          }));
  // One way is a direct host call and the other goes through the guest calling convention; both
  // must give the same list.
  const std::pair<const char*, std::function<void(uint32_t)>> ways[] = {
      {"members", [this](uint32_t object) { DestroyKeyTrackBaseMembers(ctx, object); }},
      {"whole", [this](uint32_t object) { call(DestroyKeyTrackBaseWhole, object); }},
  };
  for (const auto& [name, destroy] : ways) {
    SCOPED_TRACE(name);
    // Drops what the previous way recorded. From here until destroy runs, no string may be
    // destroyed through the slot, or its text would head the list and fail the comparison.
    destroyed.clear();
    const uint32_t object = make_track_base();
    tk::assign_string(ctx, object + kTrackFirstName, make_string("first name"));
    tk::assign_string(ctx, object + kTrackSecondName, make_string("second name"));
    tk::assign_string(ctx, object + kObjectClassName, make_string("class"));
    tk::assign_string(ctx, object + kObjectName, make_string("object"));
    add_pair(object, "a", "b");
    add_pair(object, "c", "d");
    destroy(object);
    // Pairs are taken from the head of the list, so "b", "a" precede "d", "c".
    EXPECT_EQ(destroyed, (std::vector<std::string>{"b", "a", "d", "c", "second name", "first name", "object", "class"}));
  }
}

// A named value is 12 bytes: a float at +0 and an 8-byte string at +4. Copying builds one in raw
// memory, while assigning replaces the contents of one that already exists.
TEST_F(StreamablesTest, NamedValuesAndTypedListNodes) {
  const uint32_t value = guest_alloc(ctx, 12), copy = guest_alloc(ctx, 12);
  plant_f32(value, 2.5f);
  make_string("speed", value + 4);
  EXPECT_EQ(call(CopyNamedValue, copy, value), copy);
  EXPECT_EQ(ctx.read_f32(copy), 2.5f);
  make_string("other", value + 4);
  EXPECT_EQ(text_of(copy + 4), "speed");  // its own name
  plant_f32(value, -1.0f);
  EXPECT_EQ(call(AssignNamedValue, copy, value), copy);
  EXPECT_EQ(text_of(copy + 4), "other");
  EXPECT_EQ(ctx.read_f32(copy), -1.0f);
  // Node deletion tolerates a null node; the word list's nodes only free.
  DeleteStringPairNode(ctx, 0, 0);
  DeleteNamedValueNode(ctx, 0, 0);
  const uint32_t word = guest_alloc(ctx, 12);
  // The element of a word node is a bare address, here that of the named value. Copying repeats
  // the address and deleting frees the node alone, so the value outlives it.
  plant32(word + 8, value);
  const uint32_t node = CopyWordNode(ctx, 0, word);
  EXPECT_EQ(ctx.read32(node + 8), value);
  DeleteWordNode(ctx, 0, node);
  EXPECT_FALSE(host().heap.live_blocks.count(node));
  EXPECT_TRUE(host().heap.live_blocks.count(value));
}

// A node: two links, then its element at +8.
TEST_F(StreamablesTest, StringPairAndNamedValueNodesCopyBothParts) {
  // The source node's links are left unset, because the copy is judged by its element alone.
  const uint32_t pair = guest_alloc(ctx, 24);
  make_string("first", pair + 8);
  make_string("second", pair + 16);
  // Counted once the source has its two strings, so + 2 covers just the copy's, and deleting the
  // copy must bring the count back here.
  const size_t strings = live_strings();
  const uint32_t copy = CopyStringPairNode(ctx, 0, pair);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(text_of(copy + 8), "first");
  EXPECT_EQ(text_of(copy + 16), "second");
  EXPECT_EQ(live_strings(), strings + 2);  // texts of its own
  DeleteStringPairNode(ctx, 0, copy);
  EXPECT_EQ(live_strings(), strings);
  EXPECT_FALSE(host().heap.live_blocks.count(copy));

  // Twenty bytes: two links, the float at +8 and the string at +12.
  const uint32_t named = guest_alloc(ctx, 20);
  plant_f32(named + 8, 0.75f);
  make_string("weight", named + 12);
  const uint32_t value = CopyNamedValueNode(ctx, 0, named);
  ASSERT_NE(value, 0u);
  EXPECT_EQ(ctx.read_f32(value + 8), 0.75f);
  EXPECT_EQ(text_of(value + 12), "weight");
  DeleteNamedValueNode(ctx, 0, value);
  EXPECT_FALSE(host().heap.live_blocks.count(value));
}

// A holder's element is two plain words and, at +16, an object it owns. Copying the node clones
// that object through its vtable, and deleting the node deletes it the same way.
TEST_F(StreamablesTest, HolderNodesCloneAndDeleteTheirObject) {
  uint32_t clone_fn = 0, delete_fn = 0;
  const uint32_t clone = guest_alloc(ctx, 8), owned = guest_alloc(ctx, 8), table = guest_alloc(ctx, 8);
  auto& deleted = fake_code(&delete_fn).pops(4);
  fake_code(&clone_fn).returns(clone);
  // Slot 0 deletes and slot 1 clones. Both objects share the table, so the recorded ecx is what
  // tells which of them was deleted.
  plant_dwords(table, {delete_fn, clone_fn});
  plant32(owned, table);
  plant32(clone, table);
  const uint32_t source = guest_alloc(ctx, 20);
  plant_dwords(source + 8, {5, float_bits(1.5f), owned});
  const uint32_t node = CopyHolderNode(ctx, 0, source);
  EXPECT_EQ(ctx.read32(node + 8), 5u);
  EXPECT_EQ(ctx.read32(node + 12), float_bits(1.5f));  // both words bit for bit
  EXPECT_EQ(ctx.read32(node + 16), clone);
  DeleteHolderNode(ctx, 0, node);
  // The node must delete the clone it owns; the source's object belongs to the source node still.
  EXPECT_EQ(deleted.last().ecx, clone);
  EXPECT_FALSE(host().heap.live_blocks.count(node));
  // A holder without an object copies without a clone.
  plant32(source + 16, 0);
  const uint32_t empty = CopyHolderNode(ctx, 0, source);
  EXPECT_EQ(ctx.read32(empty + 16), 0u);
  DeleteHolderNode(ctx, 0, empty);
  DeleteHolderNode(ctx, 0, 0);
  // The count is still 1: neither the empty holder nor the null node led to a delete call.
  EXPECT_EQ(deleted.count(), 1u);
}

// ---- binding ----

// An object with a value interface (its virtual-base entry 3) whose lookup
// knows some names, whose parts are other objects, and whose component
// interface answers to a name.
struct Valued {
  // Guest addresses: the object's start, and its value interface 16 bytes further on. A successful
  // binding's target is the second of these.
  uint32_t object = 0, value = 0;
  // Maps a name to the code that the value interface answers with. The same table serves members
  // on the path and the final value.
  std::map<std::string, uint32_t> codes;
  // Maps a member's code to the start of the sub-object behind it. A code without an entry stands
  // for a member that has none.
  std::map<uint32_t, uint32_t> parts;
  std::string name;
};

// Supplies fake objects, groups and components so that a binding can be resolved, attached and
// cleared while each guest call is observed.
class BindingTest : public StreamablesTest {
 protected:
  Valued& valued(const std::string& name) {
    // The lambdas below keep the raw pointer. The Valued is heap-allocated and later moved into
    // owned_ so that its address holds for as long as the fixture lives.
    auto v = std::make_unique<Valued>();
    Valued* p = v.get();
    p->name = name;
    p->object = guest_alloc(ctx, 48);
    const uint32_t vb = guest_alloc(ctx, 16);
    // Entry 3 is counted from +4, so 4 + 12 = 16 gives the value interface. From there entry 2 of
    // its own table works alike: 4 + 8 = 12 leads to the component interface that answers to a
    // name.
    plant_dwords(vb, {0, 0, 0, 12});
    plant32(p->object + 4, vb);
    p->value = p->object + 16;
    const uint32_t table = guest_alloc(ctx, 20), value_vb = guest_alloc(ctx, 12), named_table = guest_alloc(ctx, 16);
    using Sig1 = uint32_t(uint32_t, uint32_t);
    // Wraps a host function as guest code taking this and one argument, so it can sit in a vtable
    // slot.
    auto typed = [this](std::function<uint32_t(uint32_t, uint32_t)> fn) {
      return code([fn](GuestContext& c) {
        detail::Shape<Thiscall, Sig1>::serve(c, [fn](GuestContext&, uint32_t self, uint32_t a) { return fn(self, a); });
      });
    };
    // An unknown name answers 0xFFFFFFFF. The open iterator count is noted here and not in the
    // part lookup, so walks_open gets one entry per name asked.
    const uint32_t lookup = typed([this, p](uint32_t, uint32_t name) {
      ++calls;
      walks_open.push_back(live_iterators());
      auto it = p->codes.find(text_of(name));
      return it == p->codes.end() ? 0xFFFFFFFFu : it->second;
    });
    const uint32_t part = typed([this, p](uint32_t, uint32_t code) {
      ++calls;
      auto it = p->parts.find(code);
      return it == p->parts.end() ? 0u : it->second;
    });
    // Each call replaces attach_ and detach_, so they watch the object built last. A test that
    // reads them should build one object, or build the one it watches last.
    attach_ = &fake_code(&attach_fn_).pops(8).returns(1);
    detach_ = &fake_code(&detach_fn_).pops(4);
    // Slot order matters to the routines under test: lookup by name, attach, detach, then part by
    // code.
    plant_dwords(table, {lookup, attach_fn_, detach_fn_, part});
    plant32(p->value, table);
    plant_dwords(value_vb, {0, 0, 8});
    plant32(p->value + 4, value_vb);
    const uint32_t has_name = typed([this, p](uint32_t, uint32_t name) { return text_of(name) == p->name ? 1u : 0u; });
    plant_dwords(named_table, {0, 0, 0, has_name});
    plant32(p->value + 12, named_table);
    owned_.push_back(std::move(v));
    return *p;
  }
  // A group whose finder answers `first` for its name.
  uint32_t group_finding(const std::string& name, uint32_t first) {
    // The group's slot 1 hands out a finder, and the finder's slot 8, at byte 32, looks up a name.
    // Any name but the given one answers 0.
    const uint32_t group = guest_alloc(ctx, 8), table = guest_alloc(ctx, 8);
    const uint32_t finder = guest_alloc(ctx, 8), finder_table = guest_alloc(ctx, 40);
    plant32(group, table);
    plant32(finder, finder_table);
    uint32_t get_finder = 0;
    fake_code(&get_finder).returns(finder);
    plant32(table + 4, get_finder);
    plant32(finder_table + 32, code([this, name, first](GuestContext& c) {
              detail::Shape<Thiscall, uint32_t(uint32_t, uint32_t)>::serve(
                  c, [this, name, first](GuestContext&, uint32_t, uint32_t asked) {
                    ++group_calls;
                    return text_of(asked) == name ? first : 0u;
                  });
            }));
    return group;
  }
  // A component bound to a KeyTrackBase naming `first`, the path and `value`.
  uint32_t component(const std::string& first, const std::vector<std::pair<std::string, std::string>>& path,
                     const std::string& value, uint32_t group) {
    const uint32_t source = make_track_base();
    make_string(first, source + kTrackFirstName);
    make_string(value, source + kTrackSecondName);
    for (auto& [member, child] : path) add_pair(source, member, child);
    const uint32_t c = guest_alloc(ctx, 104), table = guest_alloc(ctx, 40);
    recomp::guest_fill(ctx, c, 0, 104);  // as constructed: bound to nothing yet
    // The component's own slot 1 is the real ResolveBinding, so a routine that resolves through
    // the vtable reaches the code under test.
    plant_dwords(table, {0, ResolveBinding.address});
    plant32(c, table);
    plant32(c + kBindCode, 0xFFFFFFFFu);
    // This count of 1 is the handle that ComponentBind takes over. It must be in place before the
    // call, as a later release counts down from it.
    plant32(source + kRefCount, 1);
    call(ComponentBind, c, source, group);
    return c;
  }

  int calls = 0, group_calls = 0;
  std::vector<size_t> walks_open;  // the iterators alive at each member or value lookup
  uint32_t attach_fn_ = 0, detach_fn_ = 0;
  recomp::testkit::Fake* attach_ = nullptr;
  recomp::testkit::Fake* detach_ = nullptr;
  std::vector<std::unique_ptr<Valued>> owned_;
};

// Follows bindings from the first object along the path to a value. For path "arm" and value
// "angle", body answers code 3 for "arm", part 3 is the arm object, its name matches, and its
// lookup gives code 7.
TEST_F(BindingTest, ResolveBindingPaths) {
  Valued& arm = valued("arm");
  arm.codes = {{"angle", 7}};
  Valued& body = valued("body");
  body.codes = {{"arm", 3}, {"size", 9}};
  body.parts = {{3, arm.object}};
  const uint32_t group = group_finding("body", body.object);
  // A target of 0 stands for a binding that must fail; the code is then not compared.
  struct Case {
    std::vector<std::pair<std::string, std::string>> path;
    std::string value;
    uint32_t target, code;
  };
  const Case cases[] = {
      {{}, "size", body.value, 9},                          // no path: the first object's value
      {{{"arm", "arm"}}, "angle", arm.value, 7},             // one step down
      {{{"leg", "leg"}, {"arm", "arm"}}, "angle", arm.value, 7},  // an unknown member is skipped
      {{{"arm", "hand"}}, "angle", 0, 0},                    // the part bears another name
      {{{"size", "size"}}, "size", 0, 0},                    // a member with no sub-object
      {{}, "colour", 0, 0},                                  // an unknown value
  };
  for (const Case& c : cases) {
    // Each case needs a new component, because one that has resolved does not look anything up
    // again. In the "size" path case body does know the value "size", so failure there shows that
    // a missing sub-object ends the walk instead of being skipped.
    const uint32_t comp = component("body", c.path, c.value, group);
    EXPECT_EQ(call(ResolveBinding, comp), c.target != 0 ? 1u : 0u) << c.value;
    EXPECT_EQ(call(GetBoundTarget, comp), c.target);
    if (c.target != 0) {
      EXPECT_EQ(ctx.read32(comp + kBindCode), c.code);
    }
  }
  // Resolved already: nothing is asked again.
  const uint32_t comp = component("body", {}, "size", group);
  call(ResolveBinding, comp);
  // Zeroed after the first resolve, so the sum below counts just the calls made by the second.
  group_calls = calls = 0;
  EXPECT_EQ(call(ResolveBinding, comp), 1u);
  EXPECT_EQ(group_calls + calls, 0);
  // No first object.
  EXPECT_EQ(call(ResolveBinding, component("nobody", {}, "size", group)), 0u);
  // No group, or a group whose slot 1 gives no finder: nothing to look in.
  EXPECT_EQ(call(ResolveBinding, component("body", {}, "size", 0u)), 0u);
  const uint32_t lost = guest_alloc(ctx, 8), lost_table = guest_alloc(ctx, 8);
  uint32_t no_finder = 0;
  fake_code(&no_finder).returns(0u);
  plant32(lost, lost_table);
  plant32(lost_table + 4, no_finder);
  EXPECT_EQ(call(ResolveBinding, component("body", {}, "size", lost)), 0u);

  // The value is looked up while the path's walk still has its iterator.
  walks_open.clear();
  EXPECT_EQ(call(ResolveBinding, component("body", {{"arm", "arm"}}, "angle", group)), 1u);
  // Two names are asked, "arm" on body and "angle" on arm, each with one iterator alive. The
  // iterator must be gone once the routine returns.
  EXPECT_EQ(walks_open, (std::vector<size_t>{1, 1}));
  EXPECT_EQ(live_iterators(), 0u);
}

// Clearing a binding: target, code and resolved flag back to unbound, the
// attached flag left; the own slot 2 asked, and only a nonzero answer makes
// the own slot 9 run, with 0 (detach without telling the target).
TEST_F(BindingTest, ClearingForgetsTheTargetAndDetachesOnlyWhenAttached) {
  // Planting a value other than 0xFFFFFFFF shows that the cleared code is read from this address
  // and is not a constant in the routine.
  plant32(kUnsetCode, 0xfffffffeu);
  // The 5 checks that any nonzero answer counts as attached, not just 1.
  for (const uint32_t attached : {0u, 1u, 5u}) {
    SCOPED_TRACE(attached);
    uint32_t slot2 = 0, slot9 = 0;
    fake_code(&slot2).returns(attached);
    auto& detached = fake_code(&slot9).pops(4);
    const uint32_t comp = guest_alloc(ctx, 72), table = guest_alloc(ctx, 40);
    plant_dwords(table, {0, 0, slot2, 0, 0, 0, 0, 0, 0, slot9});
    plant32(comp, table);
    plant32(comp + kBindResolved, 1);
    // Recognisable markers: the one at +48 must survive clearing, while the target's must become
    // 0.
    plant32(comp + 48, 0x4848);
    plant32(comp + kBindTarget, 0x6060);
    plant32(comp + kBindCode, 9);
    call(ClearBinding, comp);
    EXPECT_EQ(ctx.read32(comp + kBindTarget), 0u);
    EXPECT_EQ(ctx.read32(comp + kBindCode), 0xfffffffeu);
    EXPECT_EQ(ctx.read32(comp + kBindResolved), 0u);
    EXPECT_EQ(ctx.read32(comp + 48), 0x4848u);
    ASSERT_EQ(detached.count(), attached != 0 ? 1u : 0u);
    if (attached != 0) {
      EXPECT_EQ(detached.last().ecx, comp);
      EXPECT_EQ(detached.last().arg(1), 0u);
    }
  }
}

// Follows one component through attach, detach, rebinding and release, watching the source's
// reference count and the calls that reach the target.
TEST_F(BindingTest, BindAttachDetachAndClear) {
  Valued& body = valued("body");
  body.codes = {{"size", 9}};
  const uint32_t group = group_finding("body", body.object);
  const uint32_t comp = component("body", {}, "size", group);
  const uint32_t source = ctx.read32(comp + kBindSource);
  EXPECT_EQ(ctx.read32(source + kRefCount), 1u);  // the caller's handle went to the component
  EXPECT_EQ(call(GetSourceTag, comp), 0u);
  EXPECT_EQ(call(GetBindGroup, comp), group);

  // Nothing has resolved the component yet, so attaching has to do that first; code 9 in the
  // target's call is the proof.
  EXPECT_EQ(call(AttachBinding, comp), 1u);
  EXPECT_EQ(attach_->count(), 1u);
  EXPECT_EQ(attach_->last().arg(1), 9u);
  EXPECT_EQ(attach_->last().arg(2), comp);
  // A second attach still answers 1 but must not tell the target again.
  EXPECT_EQ(call(AttachBinding, comp), 1u);
  EXPECT_EQ(attach_->count(), 1u);
  call(DetachBinding, comp, 1u);
  EXPECT_EQ(detach_->last().arg(1), 9u);
  EXPECT_EQ(call(GetAttachedFlag, comp), 0u);

  // Rebinding to the same source keeps it alive, to no source releases it.
  plant32(source + kRefCount, ctx.read32(source + kRefCount) + 1);
  call(ComponentBind, comp, source, group);
  EXPECT_EQ(ctx.read32(source + kRefCount), 1u);
  EXPECT_EQ(call(GetResolvedFlag, comp), 0u);
  // With no new source the old one's last reference goes, and its block is freed.
  call(ComponentBind, comp, 0u, group);
  EXPECT_FALSE(host().heap.live_blocks.count(source));
  EXPECT_EQ(call(GetSourceTag, comp), 0u);  // no source, no tag
  EXPECT_EQ(call(ResolveBinding, comp), 0u);
  call(DetachBinding, comp, 1u);  // no target to tell
  EXPECT_EQ(detach_->count(), 1u);
}

}  // namespace
}  // namespace game::exe::test
