/*
 * Feeds hand-built stream bytes to the object collection code and checks the node list, the tree
 * links, the bytes written back, the error reports and what stays allocated. The fixture plants
 * the class tables, type names and a fake cast in guest memory, then registers both classes, so
 * that ReadObject can turn a class name in the stream into an object. Most cases build a version-0
 * file, read it and look at the resulting collection; the others spell out version-1 or broken
 * bytes themselves, or call constructors and destructors directly.
 */
#include "exe/objects/collections.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "exe/common/toolkit_imports.h"
#include "exe/objects/factories.h"
#include "exe/objects/registry.h"
#include "exe/objects/streams.h"
#include "exe/shell/crt_entries.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// Guest address of the string "-", which as a parent name marks a node as a root.
constexpr uint32_t kMarker = 0x524080u;

// The two classes with their game tables planted, registered under the
// names "Collection" and "Node".
class CollectionsTest : public ObjectsTest {
 protected:
  CollectionsTest() {
    plant_dwords(kStreamObjectATable, {DeleteStreamObjectA.address, GetClassName.address,
                                       ReadObjectCollection.address, WriteObjectCollection.address,
                                       WriteObject.address});
    plant_dwords(kStreamObjectBTable, {DeleteStreamObjectB.address, GetClassName.address, ReadStreamObjectB.address,
                                       WriteStreamObjectB.address, WriteObject.address});
    // The type name carries the "class " prefix, but the name in the stream is the bare
    // "Collection".
    set_type_name(kStreamObjectATable, "class Collection");
    set_type_name(kStreamObjectBTable, "class Node");
    uint32_t cast = 0;
    // At entry +0 holds the return address, so the cast's arguments start at +4: object, offset,
    // source type, target type (+16), reference flag (+20). Only a node cast to the node type is
    // answered; a null or a collection gives 0, which is how a foreign element gets refused.
    fake_code(&cast).does([](GuestContext& c) {
      EXPECT_EQ(c.read32(c.esp + 8), 0u);  // a pointer cast from the object's start
      EXPECT_EQ(c.read32(c.esp + 20), 0u);
      const uint32_t object = c.read32(c.esp + 4);
      c.eax = object != 0 && c.read32(object) == kStreamObjectBTable && c.read32(c.esp + 16) == kStreamObjectBType
                  ? object
                  : 0;
    });
    plant32(kDynamicCastSlot, cast);
    plant_cstr(kUnknownClassText, "unknown ");
    plant_cstr(kUnknownClassTail, "");
    plant_cstr(kSecondRootText, "second root");
    make_string("-", kMarker);
    // Must come before the describe calls, which register the two classes.
    call(InitClassRegistry);
    describe("Collection", CreateStreamObjectA.address);
    describe("Node", CreateStreamObjectB.address);
  }

  // Stream bytes.
  void put(std::vector<uint8_t>& out, const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
  // A 32-bit little-endian length, then the characters without a terminator: "Node" is 4, 0, 0, 0,
  // N, o, d, e.
  void put_string(std::vector<uint8_t>& out, const std::string& s) {
    put(out, le32_bytes(static_cast<uint32_t>(s.size())));
    out.insert(out.end(), s.begin(), s.end());
  }
  void put_node(std::vector<uint8_t>& out, const std::string& name, const std::string& parent, float m03 = 0) {
    put(out, {0, 0});
    put_string(out, name);
    put_string(out, parent);
    for (int i = 0; i < 16; ++i) {
      // Places 0, 5, 10 and 15 are the diagonal, so this is an identity matrix apart from place 3,
      // where m03 tells one node's matrix from another's.
      const float v = i == 3 ? m03 : (i % 5 == 0 ? 1.0f : 0.0f);
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      put(out, le32_bytes(bits));
    }
  }
  // A version-0 collection file: the collection as one object.
  std::vector<uint8_t> version0(const std::vector<std::pair<std::string, std::string>>& nodes) {
    std::vector<uint8_t> out;
    put_string(out, "Collection");
    put(out, {0, 0});
    put(out, le32_bytes(static_cast<uint32_t>(nodes.size())));
    // Counts up per node, so the first gets 1 and the third 3; a matrix attached to the wrong node
    // would show in the written bytes.
    float x = 1;
    for (const auto& [name, parent] : nodes) {
      put_string(out, "Node");
      put_node(out, name, parent, x++);
    }
    return out;
  }
  // Gives 0 when the read fails.
  uint32_t read_collection(const std::vector<uint8_t>& bytes) { return call(ReadObject, make_stream(bytes)); }
  std::vector<std::string> node_names(uint32_t list) {
    std::vector<std::string> out;
    for (uint32_t node : elements_of(list)) out.push_back(text_of(node + kNodeName));
    return out;
  }
};

TEST_F(CollectionsTest, RoundTripThroughAMemoryStream) {
  const uint32_t collection = read_collection(version0({{"root", "-"}, {"arm", "root"}, {"hand", "arm"}}));
  ASSERT_NE(collection, 0u);
  EXPECT_EQ(node_names(collection + kCollectionNodes), (std::vector<std::string>{"root", "arm", "hand"}));

  // Written back: version 1, the first node's class name once.
  const uint32_t out = make_stream();
  EXPECT_EQ(call(WriteObject, collection, out), 1u);
  std::vector<uint8_t> expected;
  put_string(expected, "Collection");
  put(expected, {1, 0});
  put(expected, le32_bytes(3));
  put_string(expected, "Node");
  // The last arguments repeat the 1, 2, 3 that version0 handed out.
  put_node(expected, "root", "-", 1);
  put_node(expected, "arm", "root", 2);
  put_node(expected, "hand", "arm", 3);
  EXPECT_EQ(stream_bytes(out), expected);

  // And read and written again, byte for byte.
  const uint32_t again = read_collection(stream_bytes(out));
  ASSERT_NE(again, 0u);
  const uint32_t second = make_stream();
  call(WriteObject, again, second);
  EXPECT_EQ(stream_bytes(second), expected);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(live_iterators(), 0u);
}

TEST_F(CollectionsTest, EmptyCollections) {
  std::vector<uint8_t> bytes;
  put_string(bytes, "Collection");
  put(bytes, {1, 0});
  put(bytes, le32_bytes(0));
  const uint32_t collection = read_collection(bytes);
  ASSERT_NE(collection, 0u);
  EXPECT_EQ(ctx.read32(collection + kCollectionRoot), 0u);
  const uint32_t out = make_stream();
  call(WriteObjectCollection, collection, out);
  // Called directly rather than through WriteObject, so no class name comes first: two version
  // bytes, then a count of 0.
  EXPECT_EQ(stream_bytes(out), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(live_iterators(), 0u);
}

TEST_F(CollectionsTest, LinkingBuildsTheTreeParentsFirst) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> nodes;
    std::vector<std::string> linked;
    std::vector<std::ptrdiff_t> parents;  // of the linked nodes after the root, by their place in the list
    // Only a surplus root is reported. In "two roots" x is the one report, while y, which waits
    // for x, is dropped silently.
    size_t reports;
  } cases[] = {
      {"deepest first", {{"c", "b"}, {"b", "a"}, {"a", "-"}}, {"a", "b", "c"}, {0, 1}, 0},
      {"two roots", {{"a", "-"}, {"x", "-"}, {"y", "x"}, {"z", "a"}}, {"a", "z"}, {0}, 1},
      {"a cycle and a missing parent", {{"a", "-"}, {"p", "q"}, {"q", "p"}, {"s", "s"}, {"o", "none"}}, {"a"}, {}, 0},
      // The child of a name two nodes carry takes the earlier one.
      {"same-named parents", {{"a", "-"}, {"m", "a"}, {"m", "a"}, {"k", "m"}}, {"a", "m", "m", "k"}, {0, 0, 1}, 0},
      {"no root", {{"b", "a"}}, {}, {}, 0},
  };
  // The cells left waiting are taken off as the node list's (its table set
  // before the first is removed).
  std::vector<uint32_t> removed_from;
  uint32_t remove_first = 0;
  // Read before the slot is overwritten below; read later, it would give the fake itself, which
  // would then call itself without end.
  const uint32_t toolkit_remove = ctx.read32(toolkit::kRemoveFirstCellSlot);
  fake_code(&remove_first).does([&](GuestContext& c) {
    removed_from.push_back(c.read32(c.ecx));
    c.eax = call_guest<Thiscall, uint32_t(uint32_t)>(c, toolkit_remove, c.ecx);
  });
  plant32(toolkit::kRemoveFirstCellSlot, remove_first);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    removed_from.clear();
    const uint32_t collection = read_collection(version0(c.nodes));
    // Nodes that find no place do not fail the read: even "no root" gives a collection, with an
    // empty list and a root of 0.
    ASSERT_NE(collection, 0u);
    const uint32_t nodes = collection + kCollectionNodes;
    EXPECT_EQ(node_names(nodes), c.linked);
    EXPECT_EQ(errors.size(), c.reports);
    EXPECT_EQ(live_iterators(), 0u);
    // Neither linked nor reported nodes count as left waiting: "two roots" has 4 - 2 - 1 = 1
    // removal (y), the cycle case 5 - 1 - 0 = 4.
    EXPECT_EQ(removed_from, std::vector<uint32_t>(c.nodes.size() - c.linked.size() - c.reports, kNodeListTable));
    const std::vector<uint32_t> linked = elements_of(nodes);
    EXPECT_EQ(ctx.read32(collection + kCollectionRoot), linked.empty() ? 0u : linked[0]);
    // Every node after its parent, and in its parent's child list.
    ASSERT_EQ(c.parents.size() + 1, std::max<size_t>(linked.size(), 1));
    // Starts at 1 because the root has no entry in parents. A parent absent from the list would
    // give a place equal to the list's size, which matches no expected value.
    for (size_t i = 1; i < linked.size(); ++i) {
      const uint32_t parent = ctx.read32(linked[i] + kNodeParent);
      const auto at = std::find(linked.begin(), linked.end(), parent) - linked.begin();
      EXPECT_EQ(at, c.parents[i - 1]) << "node " << i;
      const std::vector<uint32_t> children = elements_of(parent + kNodeChildren);
      EXPECT_NE(std::find(children.begin(), children.end(), linked[i]), children.end());
    }
  }
}

TEST_F(CollectionsTest, ATruncatedCountStopsAtTheEndOfTheStream) {
  std::vector<uint8_t> bytes;
  put_string(bytes, "Collection");
  put(bytes, {1, 0});
  // Claims 4294967295 nodes where one follows. The read has to fail as a whole, not return the
  // part it got.
  put(bytes, le32_bytes(0xFFFFFFFFu));
  put_string(bytes, "Node");
  put_node(bytes, "a", "-");
  const size_t blocks = host().heap.live_blocks.size();
  const size_t strings = live_strings();
  EXPECT_EQ(read_collection(bytes), 0u);
  // The collection and its node are gone again.
  EXPECT_EQ(host().heap.live_blocks.size(), blocks);
  EXPECT_EQ(live_strings(), strings);
}

TEST_F(CollectionsTest, BadVersionsAndForeignObjectsFailTheRead) {
  for (uint8_t version : {2, 7}) {
    std::vector<uint8_t> bytes;
    put_string(bytes, "Collection");
    put(bytes, {version, 0});
    EXPECT_EQ(read_collection(bytes), 0u);
  }
  // A version-0 collection holding a collection instead of a node.
  std::vector<uint8_t> bytes;
  put_string(bytes, "Collection");
  put(bytes, {0, 0});
  put(bytes, le32_bytes(1));
  // The inner collection is complete and valid by itself, so only its class can be the reason for
  // the refusal.
  put_string(bytes, "Collection");
  put(bytes, {0, 0});
  put(bytes, le32_bytes(0));
  EXPECT_EQ(read_collection(bytes), 0u);
}

TEST_F(CollectionsTest, NodesAndListsDestroyTheirParts) {
  const uint32_t node = guest_alloc(ctx, kStreamObjectBSize);
  const size_t strings = live_strings();
  EXPECT_EQ(call(ConstructStreamObjectB, node), node);
  EXPECT_EQ(ctx.read32(node), 0x4b1834u);  // its own table
  // Offset 60 is place 15, the last on the diagonal.
  EXPECT_EQ(ctx.read_f32(node + kNodeMatrix + 60), 1.0f);
  // The two strings are the node's name and its parent's name.
  EXPECT_EQ(live_strings(), strings + 2);
  // With flags 0 the block stays allocated, so its table can still be read below.
  EXPECT_EQ(call(DeleteStreamObjectB, node, 0u), node);
  EXPECT_EQ(ctx.read32(node), 0x4b181cu);  // the Streamable base's table
  EXPECT_EQ(live_strings(), strings);
  EXPECT_TRUE(host().heap.live_blocks.count(node));

  // A collection's deleting destructor frees its block only with bit 0.
  for (const uint32_t flags : {0u, 2u, 1u}) {
    const uint32_t collection = guest_alloc(ctx, kStreamObjectASize);
    call(ConstructStreamObjectA, collection);
    EXPECT_EQ(call(DeleteStreamObjectA, collection, flags), collection);
    // Flags 2 is not zero yet keeps the block, which shows that bit 0 alone decides.
    EXPECT_EQ(host().heap.live_blocks.count(collection) != 0, (flags & 1) == 0) << flags;
  }

  const uint32_t list = make_list();
  append_element(list, 0x1234);
  const uint32_t copy = call(CopyNodeListCell, list, ctx.read32(list + 8));
  EXPECT_EQ(ctx.read32(copy + 8), 0x1234u);
  call(DeleteNodeList, list, 1u);
  EXPECT_FALSE(host().heap.live_blocks.count(list));
  // The head of the thread's exception handler chain; 0xFFFFFFFF marks its end, so no frame was
  // left linked.
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace game::exe::test
