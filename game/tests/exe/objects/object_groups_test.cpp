#include "exe/objects/object_groups.h"

#include <algorithm>
#include <set>
#include <vector>

#include "exe/objects/collections.h"
#include "exe/objects/library_binding.h"
#include "exe/objects/library_root.h"
#include "exe/objects/lists.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/startup.h"
#include "exe/objects/streamables.h"
#include "exe/objects/typed_lists.h"
#include "group_a_class_data.h"
#include "tracks_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// A node of a tree record: name, parent, the matrix with translation t.
Record& node(Record& r, const std::string& name, const std::string& parent, float x = 0, float y = 0, float z = 0) {
  r.u16(0).str(name).str(parent);
  for (int i = 0; i < 16; ++i) r.f32(i == 3 ? x : i == 7 ? y : i == 11 ? z : (i % 5 == 0 ? 1.0f : 0.0f));
  return r;
}
// A class-tagged tree of version 1 (one class name for all nodes).
Record tree(const std::vector<std::pair<std::string, std::string>>& nodes, float x = 0, float y = 0, float z = 0) {
  Record r;
  r.str("Collection").u16(1).u32(static_cast<uint32_t>(nodes.size()));
  if (!nodes.empty()) r.str("Node");
  bool first = true;
  for (auto& [name, parent] : nodes) {
    node(r, name, parent, first ? x : 0, first ? y : 0, first ? z : 0);
    first = false;
  }
  return r;
}
Record member(const std::string& name) { return Record().str("Object").object("Thing", name, 7); }

class ObjectGroupsTest : public TracksTest {
 protected:
  ObjectGroupsTest() {
    register_groups();
    plant_dwords(kGroupBVbTable, {0, 68});
  }
  uint32_t make_group_c() {
    const uint32_t group = guest_alloc(ctx, kObjectGroupCSize);
    call(ConstructObjectGroupC, group, 1u);
    return group;
  }
  // An ObjectGroupB as a derived class's constructor leaves its base part.
  uint32_t make_group_b() {
    const uint32_t group = guest_alloc(ctx, kObjectGroupBSize);
    plant32(group + 4, kGroupBVbTable);
    plant32(group + kObjectGroupBStreamable, kStreamableTable);
    call(ConstructObjectGroupB, group, 0u);
    plant32(group + kObjectGroupBStreamable - 4, 0);  // the displacement word of a complete object
    return group;
  }
  std::vector<std::pair<float, std::string>> values_of(uint32_t list) {
    std::vector<std::pair<float, std::string>> out;
    for (uint32_t c = ctx.read32(list + 8); c != list + 4; c = ctx.read32(c + 4))
      out.push_back({ctx.read_f32(c + 8), text_of(c + 12)});
    return out;
  }
  static constexpr uint32_t kGroupBVbTable = kTables + 0xf00;
};

using Values = std::vector<std::pair<float, std::string>>;

TEST_F(ObjectGroupsTest, GroupCRecordSortsItsValuesStably) {
  // The sort goes through the value list's own iterator and order classes.
  int orders = 0, iterators = 0, assigned = 0;
  stand_in(DestroyValueListOrder, [&](GuestContext& c, uint32_t o) {
    ++orders;
    DestroyValueListOrder.call_original(c, o);
  });
  stand_in(DestroyToolkitMemberB, [&](GuestContext& c, uint32_t it) {
    ++iterators;
    DestroyToolkitMemberB.call_original(c, it);
  });
  stand_in(AssignTypedIterator, [&](GuestContext& c, uint32_t it, uint32_t from) {
    ++assigned;
    return AssignTypedIterator.call_original(c, it, from);
  });
  const uint32_t group = make_group_c();
  EXPECT_EQ(ctx.read32(group), kObjectGroupCTable);
  EXPECT_EQ(ctx.read32(group + kObjectKind), 2u);
  EXPECT_EQ(ctx.read32(group + kObjectGroupCStreamable), kObjectGroupCStreamableTable);
  EXPECT_EQ(ctx.read32(group + 96), 0u);
  // Fresh: no values yet, and the label the object part starts with.
  EXPECT_TRUE(values_of(group + kObjectGroupValues).empty());
  EXPECT_EQ(text_of(group + kObjectClassName), "Unknown");
  const Record record = Record()
                            .u16(1)
                            .u32(4)
                            .f32(3)
                            .str("c")
                            .f32(2)
                            .str("b")
                            .f32(1)
                            .str("a")
                            .f32(2)
                            .str("b2")
                            .u16(0)
                            .u32(0)
                            .u16(0)
                            .object("Group", "g", 2);
  const uint32_t stream = make_stream(record.bytes);
  EXPECT_EQ(call(ReadObjectGroupCEntry, group + kObjectGroupCStreamable, stream), 1u);
  EXPECT_EQ(stream_cursor(stream), record.bytes.size());
  EXPECT_EQ(values_of(group + kObjectGroupValues), (Values{{1, "a"}, {2, "b"}, {2, "b2"}, {3, "c"}}));
  EXPECT_EQ(orders, 1);
  EXPECT_EQ(iterators, 6);
  EXPECT_EQ(assigned, 6);  // c and d for each of the three pairs moved
  const uint32_t out = make_stream();
  call(WriteObjectGroupCEntry, group + kObjectGroupCStreamable, out);
  EXPECT_EQ(stream_bytes(out), Record()
                                   .u16(1)
                                   .u32(4)
                                   .f32(1)
                                   .str("a")
                                   .f32(2)
                                   .str("b")
                                   .f32(2)
                                   .str("b2")
                                   .f32(3)
                                   .str("c")
                                   .u16(0)
                                   .u32(0)
                                   .u16(0)
                                   .object("Group", "g", 2)
                                   .bytes);
}

TEST_F(ObjectGroupsTest, GroupCGathersTheValuesOfItsTracks) {
  // A track A member whose KeyTrack record (layout B) carries two values.
  Record track;
  track.str("KeyTrackA").u16(0).u16(1).u32(0).u32(2).f32(2.5f).str("mid").f32(0.5f).str("early");
  track.track_base(0, "", "");
  Record record;
  record.u16(1).u32(1).f32(1).str("one").u16(0).u32(1).add(track).u16(0).object("Group", "g", 2);
  const uint32_t group = make_group_c();
  EXPECT_EQ(call(ReadObjectGroupC, group + kObjectGroupCStreamable, make_stream(record.bytes)), 1u);
  EXPECT_EQ(values_of(group + kObjectGroupValues), (Values{{0.5f, "early"}, {1, "one"}, {2.5f, "mid"}}));
  // Freed with the group: every value's name, all three before any string
  // of the group part.
  std::set<uint32_t> names;
  for (uint32_t c = ctx.read32(group + kObjectGroupValues + 8); c != group + kObjectGroupValues + 4;
       c = ctx.read32(c + 4))
    names.insert(c + 12);
  std::vector<uint32_t> destroyed;
  const uint32_t destroy = ctx.read32(toolkit::kDestroyStringSlot);
  uint32_t spy = 0;
  fake_code(&spy).does([&destroyed, destroy](GuestContext& c) {
    destroyed.push_back(c.ecx);
    call_guest<Thiscall, void(uint32_t)>(c, destroy, c.ecx);
  });
  plant32(toolkit::kDestroyStringSlot, spy);
  const size_t strings = live_strings();
  EXPECT_EQ(DeleteObjectGroupC(ctx, group + kObjectGroupCStreamable, 1), group);
  EXPECT_EQ(live_strings() + 9, strings);  // the three values' names and the group part's six
  EXPECT_FALSE(host().heap.live_blocks.count(group));
  const auto group_part = std::find_if(destroyed.begin(), destroyed.end(),
                                       [group](uint32_t at) { return at >= group && at < group + kObjectGroupCSize; });
  ASSERT_NE(group_part, destroyed.end());
  EXPECT_EQ(std::count_if(destroyed.begin(), group_part, [&names](uint32_t at) { return names.count(at) != 0; }), 3);

  // A version 0 record has no values of its own: only the gathered ones.
  Record bare;
  bare.u16(0).u16(0).u32(1).add(track).u16(0).object("Group", "g", 2);
  const uint32_t plain = make_group_c();
  EXPECT_EQ(call(ReadObjectGroupC, plain + kObjectGroupCStreamable, make_stream(bare.bytes)), 1u);
  EXPECT_EQ(values_of(plain + kObjectGroupValues), (Values{{0.5f, "early"}, {2.5f, "mid"}}));
  // So has a version 1 record that counts none.
  Record none;
  none.u16(1).u32(0).u16(0).u32(1).add(track).u16(0).object("Group", "g", 2);
  const uint32_t counted = make_group_c();
  const uint32_t stream = make_stream(none.bytes);
  EXPECT_EQ(call(ReadObjectGroupC, counted + kObjectGroupCStreamable, stream), 1u);
  EXPECT_EQ(stream_cursor(stream), none.bytes.size());
  EXPECT_EQ(values_of(counted + kObjectGroupValues), (Values{{0.5f, "early"}, {2.5f, "mid"}}));
}

TEST_F(ObjectGroupsTest, GroupCBadRecords) {
  const uint32_t group = make_group_c();
  uint32_t stream = make_stream(Record().u16(2).u32(0).bytes);
  EXPECT_EQ(call(ReadObjectGroupC, group + kObjectGroupCStreamable, stream), 0u);
  EXPECT_EQ(stream_cursor(stream), 2u);
  // A huge value count on a short stream stops at the first missing value.
  stream_calls.clear();
  stream = make_stream(Record().u16(1).u32(0xFFFFFFF0u).f32(1).str("x").f32(2).bytes);
  EXPECT_EQ(call(ReadObjectGroupC, group + kObjectGroupCStreamable, stream), 0u);
  EXPECT_LT(stream_calls.size(), 10u);
  EXPECT_EQ(values_of(group + kObjectGroupValues).size(), 1u);
  // Values read whole, then a group part of a version it does not know.
  const uint32_t other = make_group_c();
  stream = make_stream(Record().u16(1).u32(1).f32(1).str("one").u16(9).u32(0).u16(0).object("Group", "g", 2).bytes);
  EXPECT_EQ(call(ReadObjectGroupC, other + kObjectGroupCStreamable, stream), 0u);
  EXPECT_EQ(values_of(other + kObjectGroupValues), (Values{{1, "one"}}));
}

TEST_F(ObjectGroupsTest, GroupCLeavesOutAValueItHasNoMemoryFor) {
  const uint32_t group = make_group_c();
  int nodes = 0;
  stand_in(OperatorNew, [&nodes](GuestContext& c, uint32_t size) {
    if (size == 20 && nodes++ == 0) return 0u;  // a value node
    return OperatorNew.call_original(c, size);
  });
  const std::vector<uint8_t> low(32, 0x5a);
  plant_bytes(0, low);
  const Record record =
      Record().u16(1).u32(2).f32(1).str("a").f32(2).str("b").u16(0).u32(0).u16(0).object("Group", "g", 2);
  const uint32_t stream = make_stream(record.bytes);
  EXPECT_EQ(call(ReadObjectGroupC, group + kObjectGroupCStreamable, stream), 1u);
  EXPECT_EQ(stream_cursor(stream), record.bytes.size());
  EXPECT_EQ(values_of(group + kObjectGroupValues), (Values{{2, "b"}}));
  for (uint32_t at = 0; at < low.size(); ++at) ASSERT_EQ(ctx.read8(at), 0x5a) << at;
}

TEST_F(ObjectGroupsTest, GroupATurnsItsTreeIntoAPosition) {
  const uint32_t group = make_group_c();
  const uint32_t a = group + kObjectGroupAStreamable;
  Record r;
  r.u16(0).u32(1).add(member("m")).u16(0xFFFF).add(tree({{"root", "-"}, {"arm", "root"}}, 2.5f, -1.0f, 40.0f));
  r.object("Group", "g", 2);
  const size_t blocks = host().heap.live_blocks.size();
  EXPECT_EQ(call(ReadObjectGroupA, a, make_stream(r.bytes)), 1u);
  EXPECT_EQ(ctx.read_f32(group + kObjectGroupPosition), 2.5f);
  EXPECT_EQ(ctx.read_f32(group + kObjectGroupPosition + 4), -1.0f);
  EXPECT_EQ(ctx.read_f32(group + kObjectGroupPosition + 8), 40.0f);
  EXPECT_EQ(ctx.read32(group + kObjectGroupTree), 0u);
  EXPECT_EQ(elements_of(group + kObjectGroupMembers).size(), 1u);
  EXPECT_LE(host().heap.live_blocks.size(), blocks + 8);  // the tree and its nodes are gone

  // Written: no tree, no position.
  const uint32_t out = make_stream();
  call(WriteObjectGroupA, a, out);
  EXPECT_EQ(stream_bytes(out), Record().u16(0).u32(1).add(member("m")).u16(0).object("Group", "g", 2).bytes);

  // A tree without a root fails the read; so does a member of another class,
  // after the members before it.
  const uint32_t other = make_group_c();
  EXPECT_EQ(call(ReadObjectGroupA, other + kObjectGroupAStreamable,
                 make_stream(Record().u16(0).u32(0).u16(1).add(tree({})).object("G", "g", 2).bytes)),
            0u);
  EXPECT_EQ(ctx.read_f32(other + kObjectGroupPosition), 0.0f);
  Record bad;
  bad.u16(0).u32(2).add(member("first")).str("ScalarKey").u16(0).f32(0).f32(0);
  EXPECT_EQ(call(ReadObjectGroupA, other + kObjectGroupAStreamable, make_stream(bad.bytes)), 0u);
  EXPECT_EQ(elements_of(other + kObjectGroupMembers).size(), 1u);
  uint32_t stream = make_stream(Record().u16(1).bytes);
  EXPECT_EQ(call(ReadObjectGroupA, other + kObjectGroupAStreamable, stream), 0u);
  // Version 1 before a record that would read whole: nothing of it is read.
  stream = make_stream(Record().u16(1).u32(1).add(member("late")).u16(0).object("G", "g", 2).bytes);
  EXPECT_EQ(call(ReadObjectGroupA, other + kObjectGroupAStreamable, stream), 0u);
  EXPECT_EQ(elements_of(other + kObjectGroupMembers).size(), 1u);
}

// The group class's descriptor: the class a group's source asks for by
// name (its table's name slot answers a string).
uint32_t group_class_name_string = 0;
uint32_t answer_group_class_name(GuestContext&, uint32_t) { return group_class_name_string; }

TEST_F(ObjectGroupsTest, AWholeGroupAStandsOnTheCopysClassData) {
  // The copy's class data, where its constructor's code stores it from.
  const GroupAClassPlaces places{0x4bc104u, 0x4bc120u, 0x4bc134u, 0x4bc160u, 0x4bc200u, 0x4afe80u};
  put_group_a_class([&](uint32_t at, const std::vector<uint8_t>& bytes) { plant_bytes(at, bytes); }, places);
  const auto is_code = [](uint32_t address) { return address >= 0x401000u && address < 0x4b0000u; };
  BindObjectGroupAClass(ctx, {[](uint32_t) { return true; }, is_code, [&](uint32_t address) {
                                return is_code(address) ? std::span<const uint8_t>(ctx.ptr(address), 0x4b0000u - address)
                                                        : std::span<const uint8_t>();
                              }});
  const ObjectGroupAClass& made = object_group_a_class();
  EXPECT_EQ(made.table, places.table);
  EXPECT_EQ(made.type, places.type);
  const StaticDescriptor& descriptor = kStaticDescriptors[17];
  group_class_name_string = make_string("GroupClass");
  plant32(descriptor.object, descriptor.table);
  plant32(descriptor.table + kDescriptorNameSlot, code_for(&answer_group_class_name));

  const uint32_t group = guest_alloc(ctx, kObjectGroupASize);
  for (uint32_t at = 0; at < kObjectGroupASize; at += 4) plant32(group + at, 0xe0e0e0e0u);
  EXPECT_EQ(call(ConstructObjectGroupA, group, 1u), group);
  EXPECT_EQ(ctx.read32(group), made.table);
  EXPECT_EQ(ctx.read32(group + 4), made.vb_table);
  const uint32_t streamable = group + kObjectGroupAStreamable;
  EXPECT_EQ(streamable_part(ctx, group), streamable);
  EXPECT_EQ(ctx.read32(streamable), made.streamable_table);
  EXPECT_EQ(ctx.read32(streamable - 4), 0u);  // a complete object's displacement word
  EXPECT_EQ(ctx.read32(group + kRefCount), 0u);
  EXPECT_TRUE(elements_of(group + kObjectGroupMembers).empty());
  EXPECT_EQ(ctx.read32(group + kObjectGroupTree), 0u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ctx.read_f32(group + kObjectGroupPosition + 4 * i), 0.0f);
  // The operations a scene reads off a source, through its own table: the
  // class name (the group class's), its name and its kind.
  EXPECT_EQ(text_of(call_virtual<uint32_t(uint32_t)>(ctx, group, 0)), "GroupClass");
  EXPECT_EQ(call_virtual<uint32_t(uint32_t)>(ctx, group, 4), group + kObjectName);
  EXPECT_EQ(call_virtual<uint32_t(uint32_t)>(ctx, group, 12), kObjectGroupAKind);

  // Its record through its Streamable table: written, and read into a
  // second whole group.
  const uint32_t out = make_stream();
  EXPECT_EQ(call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, streamable, 12, out), 1u);
  const uint32_t other = guest_alloc(ctx, kObjectGroupASize);
  call(ConstructObjectGroupA, other, 1u);
  EXPECT_EQ(call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, other + kObjectGroupAStreamable, 8,
                                                         make_stream(stream_bytes(out))),
            1u);
  EXPECT_EQ(ctx.read32(other + kObjectKind), kObjectGroupAKind);

  // Its type records: the run-time cast finds its StreamableObject part from
  // its Streamable part, and typeid names the class.
  plant_cstr(kStreamableType + 8, ".?AVStreamable@@");
  plant_cstr(kListElementType + 8, ".?AVStreamableObject@@");
  const uint32_t dynamic_cast_entry =
      plant_import("msvcrt.dll!__RTDynamicCast", crt_function("msvcrt.dll", "__RTDynamicCast"));
  const auto cast = [&](uint32_t object, uint32_t from, uint32_t to) {
    using Cast = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    return call<Cdecl, Cast>(dynamic_cast_entry, object, 0u, from, to, 0u);
  };
  EXPECT_EQ(cast(streamable, kStreamableType, kListElementType), group);
  EXPECT_EQ(cast(group, kListElementType, kStreamableType), streamable);
  EXPECT_EQ(cast(group, kListElementType, made.type), group);
  const uint32_t type_of = plant_import("msvcrt.dll!__RTtypeid", crt_function("msvcrt.dll", "__RTtypeid"));
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t)>(type_of, streamable)), made.type);

  // Its deleting destructor, where a handle's last release reaches it.
  const uint32_t source = guest_alloc(ctx, 4), handle = guest_alloc(ctx, 4);
  plant32(source, other);
  call(RefHandleAssign, handle, source);
  EXPECT_EQ(ctx.read32(other + kRefCount), 1u);
  call(RefHandleRelease, handle);
  EXPECT_FALSE(host().heap.live_blocks.contains(other));
}

TEST_F(ObjectGroupsTest, GroupBIsBuiltAsABasePartOnly) {
  // As the base of a model source: an empty group without a tree, of kind 0
  // (the StreamableObject part's 7 replaced), the derived class's
  // virtual-base table kept.
  const uint32_t group = guest_alloc(ctx, kObjectGroupBSize);
  for (uint32_t at = 0; at < kObjectGroupBSize; at += 4) plant32(group + at, 0xe0e0e0e0u);
  plant32(group + 4, kGroupBVbTable);
  EXPECT_EQ(call(ConstructObjectGroupB, group, 0u), group);
  EXPECT_EQ(ctx.read32(group + 4), kGroupBVbTable);
  EXPECT_EQ(ctx.read32(group + kObjectKind), 0u);
  EXPECT_EQ(ctx.read32(group + kRefCount), 0u);
  EXPECT_EQ(ctx.read32(group + kObjectGroupMembers), kObjectListTable);
  EXPECT_TRUE(elements_of(group + kObjectGroupMembers).empty());
  EXPECT_EQ(ctx.read32(group + kObjectGroupTree), 0u);
  // A whole group would need the group's own tables: the run stops.
  EXPECT_FATAL(call(ConstructObjectGroupB, guest_alloc(ctx, kObjectGroupBSize), 1u), "whole ObjectGroupB");
}

TEST_F(ObjectGroupsTest, GroupBBindsItsTreeNodesToItsMembers) {
  const uint32_t group = make_group_b();
  Record r;
  r.u16(0).u32(3).add(member("B")).add(member("A")).add(member("A"));
  r.u16(1).add(tree({{"A", "-"}, {"B", "A"}, {"C", "A"}})).object("Group", "g", 0);
  EXPECT_EQ(call(ReadObjectGroupB, group + kObjectGroupBStreamable, make_stream(r.bytes)), 1u);
  const uint32_t t = ctx.read32(group + kObjectGroupTree);
  ASSERT_NE(t, 0u);
  const auto members = elements_of(group + kObjectGroupMembers);
  const auto nodes = elements_of(t + kCollectionNodes);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(ctx.read32(nodes[0] + kNodeReference), members[1]);  // the first "A"
  EXPECT_EQ(ctx.read32(nodes[1] + kNodeReference), members[0]);
  EXPECT_EQ(ctx.read32(nodes[2] + kNodeReference), 0u);
  EXPECT_EQ(ctx.read32(members[1] + kRefCount), 2u);
  EXPECT_EQ(ctx.read32(members[2] + kRefCount), 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"C\""), std::string::npos);

  // Binding again rebinds harmlessly.
  EXPECT_EQ(BindTreeNodes(ctx, group), 0u);
  EXPECT_EQ(ctx.read32(members[1] + kRefCount), 2u);

  // Written and read back: the same members, a tree, the same bindings.
  const uint32_t out = make_stream();
  call(WriteObjectGroupB, group + kObjectGroupBStreamable, out);
  const uint32_t copy = make_group_b();
  EXPECT_EQ(call(ReadObjectGroupB, copy + kObjectGroupBStreamable, make_stream(stream_bytes(out))), 1u);
  EXPECT_EQ(elements_of(copy + kObjectGroupMembers).size(), 3u);
  EXPECT_EQ(elements_of(ctx.read32(copy + kObjectGroupTree) + kCollectionNodes).size(), 3u);

  // Deleting the group deletes every member once.
  EXPECT_EQ(DeleteObjectGroupB(ctx, group + kObjectGroupBStreamable, 1), group);
  for (uint32_t m : members) EXPECT_FALSE(host().heap.live_blocks.count(m));
  EXPECT_FALSE(host().heap.live_blocks.count(group));
}

// A read stops at an object of the wrong class, keeping what it read
// before; any nonzero tree flag means a tree follows.
TEST_F(ObjectGroupsTest, GroupBReadTakesOnlyObjectsOfTheirClass) {
  const uint32_t group = make_group_b();
  Record r;
  r.u16(0).u32(2).add(member("A")).add(tree({}));
  EXPECT_EQ(call(ReadObjectGroupB, group + kObjectGroupBStreamable, make_stream(r.bytes)), 0u);
  EXPECT_EQ(elements_of(group + kObjectGroupMembers).size(), 1u);

  // A member where the tree belongs: no tree, and the object not left behind.
  const uint32_t other = make_group_b();
  const size_t blocks = host().heap.live_blocks.size();
  Record t;
  t.u16(0).u32(0).u16(1).add(member("A"));
  EXPECT_EQ(call(ReadObjectGroupB, other + kObjectGroupBStreamable, make_stream(t.bytes)), 0u);
  EXPECT_EQ(ctx.read32(other + kObjectGroupTree), 0u);
  EXPECT_LE(host().heap.live_blocks.size(), blocks + 1);  // the stream's own block at most

  const uint32_t third = make_group_b();
  Record f;
  f.u16(0).u32(0).u16(0xFFFF).add(tree({})).object("Group", "g", 0);
  EXPECT_EQ(call(ReadObjectGroupB, third + kObjectGroupBStreamable, make_stream(f.bytes)), 1u);
  EXPECT_NE(ctx.read32(third + kObjectGroupTree), 0u);
  EXPECT_EQ(BindTreeNodes(ctx, third), 1u);  // a tree without nodes
}

// A node no member answers to is reported and the walk goes on: the nodes
// after it are still bound.
TEST_F(ObjectGroupsTest, AnUnboundNodeDoesNotEndTheBinding) {
  const uint32_t group = make_group_b();
  Record r;
  r.u16(0).u32(1).add(member("A")).u16(1).add(tree({{"X", "-"}, {"A", "X"}})).object("Group", "g", 0);
  EXPECT_EQ(call(ReadObjectGroupB, group + kObjectGroupBStreamable, make_stream(r.bytes)), 1u);
  const auto nodes = elements_of(ctx.read32(group + kObjectGroupTree) + kCollectionNodes);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(ctx.read32(nodes[0] + kNodeReference), 0u);
  EXPECT_EQ(ctx.read32(nodes[1] + kNodeReference), elements_of(group + kObjectGroupMembers).at(0));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"X\""), std::string::npos);
}

TEST_F(ObjectGroupsTest, AMemberOfTwoGroupsOutlivesTheFirst) {
  const uint32_t first = make_group_b();
  const Record r = Record().u16(0).u32(1).add(member("A")).u16(0).object("Group", "g", 0);
  EXPECT_EQ(call(ReadObjectGroupB, first + kObjectGroupBStreamable, make_stream(r.bytes)), 1u);
  const uint32_t m = elements_of(first + kObjectGroupMembers).at(0);
  const uint32_t second = make_group_b();
  append_object_reference(ctx, second + kObjectGroupMembers, m);
  EXPECT_EQ(ctx.read32(m + kRefCount), 2u);
  DeleteObjectGroupB(ctx, first + kObjectGroupBStreamable, 1);
  EXPECT_TRUE(host().heap.live_blocks.count(m));
  EXPECT_EQ(ctx.read32(m + kRefCount), 1u);
  DeleteObjectGroupB(ctx, second + kObjectGroupBStreamable, 1);
  EXPECT_FALSE(host().heap.live_blocks.count(m));
}

TEST_F(ObjectGroupsTest, GroupBWithoutATree) {
  const uint32_t group = make_group_b();
  EXPECT_EQ(BindTreeNodes(ctx, group), 1u);
  uint32_t stream = make_stream(Record().u16(0).u32(0).u16(0).object("G", "g", 0).bytes);
  EXPECT_EQ(call(ReadObjectGroupB, group + kObjectGroupBStreamable, stream), 1u);
  EXPECT_TRUE(errors.empty());
  stream = make_stream(Record().u16(1).bytes);
  EXPECT_EQ(call(ReadObjectGroupB, group + kObjectGroupBStreamable, stream), 0u);
  EXPECT_EQ(stream_cursor(stream), 2u);
  call(DestroyObjectGroupBWhole, group);
  EXPECT_EQ(ctx.read32(group + kObjectGroupBStreamable), kStreamableTable);
}

}  // namespace
}  // namespace game::exe::test
