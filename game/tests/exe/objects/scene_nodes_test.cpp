/*
 * Checks scene nodes and model instances by running the guest routines on hand-built objects in
 * guest memory, with recording stubs in place of the engine, the scene, drivers and owners. The
 * first fixture builds nodes whose tables hold the guest routines, so a call made through a table
 * goes from one routine to the next. The second adds a model instance and a scene that hands out
 * nodes prepared beforehand. The stubs append to shared vectors, which a test clears before the
 * step it measures and then compares, order included. Matrices are sixteen floats in row order,
 * with the translation in the fourth column.
 */
#include "exe/objects/scene_nodes.h"

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "animation_test.h"
#include "crt/crt.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/animation_calls_decl.h"
#include "exe/objects/component_base.h"
#include "exe/objects/engine_slots_decl.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/key_evaluation.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/maths.h"
#include "exe/objects/node_hierarchy.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/streams.h"
#include "exe/objects/value_components.h"
#include "exe/objects/wide_component.h"

namespace game::exe::test {
namespace {

using namespace recomp;
namespace tk = game::exe::toolkit;

constexpr float kRot = 16384.0f, kPos = 100.0f;

// Complete scene nodes in guest memory wired to the translated operations,
// fake engine slots and drivers.
class NodeTest : public AnimationTest {
 protected:
  // Plants the constants, names and slots the guest routines read, then the tables that node()
  // shares between nodes. It must finish before a test calls node(), because each node copies the
  // address of nodes_table and its interface answers with scene.
  NodeTest() {
    plant_f32(kRotationScale, kRot);
    plant_f32(kPositionScale, kPos);
    // Acts as the visibility limit in these tests: a driver value of 0.5 leaves the node hidden
    // and 0.75 shows it.
    plant_f32(kParameterZero, 0.5f);
    plant32(kUnsetCode, 0xffffffffu);
    make_string("root", kNoParentMarkerString);
    const char* channels[] = {"position", "rotation", "visibility"};
    // Names lie 8 bytes apart, and a name's index is its code: position 0, rotation 1, visibility
    // 2. The same code picks the driver word in a node.
    for (uint32_t i = 0; i < 3; ++i) make_string(channels[i], kChannelNames + 8 * i);
    make_string("engine object", kInterfaceNameC);
    make_string("hidden", kHiddenPropertyName);
    plant_cstr(kRootWithParentText, "[root with a parent]");
    plant_cstr(kNoParentText, "[no parent]");
    // Gives all five slots a handler of one argument, the engine record. Subtracting the record's
    // offset gives back the node address, so the log can use node names. The handlers for insert
    // and remove are replaced by the loop that follows.
    for (auto [slot, name] : {std::pair{kObjectListInsertSlot, "insert"}, {kObjectListRemoveSlot, "remove"},
                              {kSetObjectHighBitSlot, "hide"}, {kClearObjectHighBitSlot, "show"},
                              {kDrawObjectTreeSlot, "draw"}}) {
      const std::string n = name;
      plant32(slot, method<Cdecl, uint32_t(uint32_t)>([this, n](GuestContext& c, uint32_t record) {
        engine.push_back(n + " " + node_name(record - kSceneNodeRecord));
        (void)c;
        return 0u;
      }));
    }
    // The two-argument ones name the child.
    for (auto [slot, name] : {std::pair{kObjectListInsertSlot, "insert"}, {kObjectListRemoveSlot, "remove"}}) {
      // The copy gives the lambda a string of its own, so the handler does not depend on the loop
      // variable after the loop has ended.
      const std::string n = name;
      plant32(slot, method<Cdecl, uint32_t(uint32_t, uint32_t)>([this, n](GuestContext&, uint32_t parent,
                                                                          uint32_t child) {
        engine.push_back(n + " " + node_name(parent - kSceneNodeRecord) + "<" + node_name(child - kSceneNodeRecord));
        return 0u;
      }));
    }
    // Knows one resource, "tank" with index 7, and answers -1 for other names. The lookup is
    // logged before the answer, so a test can tell a failed search from one that was not made.
    plant32(kFindNamedResourceSlot, method<Cdecl, int32_t(uint32_t)>([this](GuestContext& c, uint32_t text) {
      const std::string name = read_guest_cstr(c, text);
      engine.push_back("find " + name);
      return name == "tank" ? 7 : -1;
    }));
    scene = block(16);
    // Slot 8 takes back an object and a flag. The object arrives as the node's interface at
    // kSceneNodeInterface, hence the subtraction before the name lookup. The stub frees nothing,
    // so nodes stay readable after their release.
    ctx.write32(scene, table({{8, this_method<void(uint32_t, uint32_t, uint32_t)>(
                                      [this](GuestContext&, uint32_t, uint32_t object, uint32_t flag) {
                                        released.push_back(node_name(object - kSceneNodeInterface) + " " +
                                                           std::to_string(flag));
                                      })}}));
    nodes_table = build_nodes_table();
    // The square root and absolute value are called through import slots, so these have to lead to
    // the C runtime functions before a matrix is inverted.
    for (auto [slot, name] : {std::pair{kSqrtSlot, "sqrt"}, {kFabsSlot, "fabs"}})
      plant32(slot, plant_import(std::string("msvcrt.dll!") + name, crt_function("msvcrt.dll", name)));
    plant_f64(kMathsZero, 0.0);
    plant_f64(kInverseLimit, 1e-7);
    // The base routine receives the address 52 bytes into the node. Logging it with the prefix
    // "base" in the same vector as the scene's releases makes the order between the two visible.
    stand_in(RemoveAllChildren, [this](GuestContext&, uint32_t at) { released.push_back("base " + node_name(at - 52)); });
    // The held-interface release of the screen code: slot 2 of the
    // interface at the holder's +4, when there is one.
    stand_in(ReleaseHeldObject, [](GuestContext& c, uint32_t holder) {
      const uint32_t interface = c.read32(holder + 4);
      if (interface != 0) call_virtual<void(uint32_t)>(c, interface, 8);
    });
  }

  // A forwarding entry: ECX minus `by`, then the target.
  uint32_t thunk(uint32_t target, uint32_t by) {
    // Only ECX, the object pointer, is changed; the stack arguments stay where they are, so one
    // thunk serves targets with any number of arguments.
    return code([target, by](GuestContext& c) {
      c.ecx -= by;
      call_guest_address(c, target);
    });
  }
  // Builds the table behind a node's NodeInterface pointer. Entries 0, 6, 7, 10 and 13 take that
  // pointer as it is; the others work on the transform part and go through a thunk that subtracts
  // its distance. Tests calling a routine directly must make the same choice, with ni() for the
  // first group and part() for the second. A routine moved between the groups would read its
  // fields at shifted addresses.
  uint32_t build_nodes_table() {
    const uint32_t part = kTransformPartFromNodes;
    return table({{0, InitSceneNode.address},
                  {1, thunk(NodeIsRoot.address, part)},
                  {2, thunk(GetParentNode.address, part)},
                  {3, thunk(GetNodeOwner.address, part)},
                  {4, thunk(GetNodeChildCount.address, part)},
                  {5, thunk(GetNodeChild.address, part)},
                  {6, AddChildNode.address},
                  {7, RemoveChildNode.address},
                  {8, thunk(FindNodeByName.address, part)},
                  {9, thunk(BroadcastNodeValue.address, part)},
                  {10, UpdateNodeVisibility.address},
                  {11, thunk(GetRestTransform.address, part)},
                  {12, thunk(GetLocalTransform.address, part)},
                  {13, SetNodeMatrix.address},
                  {14, thunk(GetWorldTransform.address, part)},
                  {15, thunk(GetParentWorldTransform.address, part)}});
  }

  // A scene node named `name` (its NodeInterface is node + 352).
  uint32_t node(const std::string& name) {
    const uint32_t n = block(kSceneNodeSize);
    names[n] = name;
    // Base offsets count from the word that holds the table pointer, here node + 4. Entry 4 is
    // therefore 4 + 348 = 352, the NodeInterface, and entry 1 is 4 + 324 = 328.
    const uint32_t vb = block(20);
    ctx.write32(vb + 4, 324);
    ctx.write32(vb + 8, 332);
    ctx.write32(vb + 12, 340);
    ctx.write32(vb + 16, 348);
    ctx.write32(n + 4, vb);
    make_string(name, n + 8);
    make_list(n + kSceneNodeChildren);
    ctx.write32(n + kSceneNodeRoot, table({{1, QueryNodeByName.address}}));
    // Slot 2 hands out the address of the node's name, slot 3 compares a name by its text, and
    // slot 7 answers with the scene to which removed children go back.
    ctx.write32(n + kSceneNodeInterface,
                table({{1, RemoveNodeChildren.address},
                       {2, this_method<uint32_t(uint32_t)>([](GuestContext&, uint32_t self) {
                          return self - kSceneNodeInterface + 8;
                        })},
                       {3, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t self,
                                                                            uint32_t name) {
                          return text_of(self - kSceneNodeInterface + 8) == text_of(name) ? 1u : 0u;
                        })},
                       {7, this_method<uint32_t(uint32_t)>([this](GuestContext&, uint32_t) { return scene; })}}));
    ctx.write32(n + kSceneNodeValues, table({{0, FindNodeValue.address},
                                             {1, AttachNodeDriver.address},
                                             {2, DetachNodeDriver.address},
                                             {3, GetNodeDriver.address},
                                             {4, AnimateNode.address}}));
    ctx.write32(n + kSceneNodeNodes, nodes_table);
    const uint32_t own_vb = block(20);
    // The same four bases seen from the NodeInterface, whose table pointer sits at node + 356.
    // Entry 1 is 8 - 36 = -28, giving 328, and entry 4 is 32 - 36 = -4, giving 352. Both tables
    // must lead to the same addresses, or a conversion would depend on the pointer it started
    // from.
    for (uint32_t i = 1; i <= 4; ++i) ctx.write32(own_vb + 4 * i, static_cast<uint32_t>(8 * int32_t(i) - 36));
    ctx.write32(n + kSceneNodeNodes + 4, own_vb);
    // Answers for the runtime casts the guest code makes, keyed by source address and wanted type:
    // from the NodeInterface to the whole node, and from the interface the scene returns to the
    // NodeInterface.
    casts[{n + kSceneNodeNodes, kSceneNodeType}] = n;
    casts[{n + kSceneNodeInterface, kNodeInterfaceType}] = n + kSceneNodeNodes;
    // Any index other than kNoResource would do. With kNoResource the visibility update makes no
    // engine call for the node.
    ctx.write32(n + kSceneNodeRecord + kRecordResource, 3);
    return n;
  }
  // Address of the NodeInterface, the form in which nodes refer to each other as parents and
  // children and in which GetNodeChild and FindNodeByName answer.
  static uint32_t ni(uint32_t n) { return n + kSceneNodeNodes; }
  // Address of the transform part, as the thunks in the table would compute it. Routines reached
  // through a thunk need this address when a test calls them directly.
  static uint32_t part(uint32_t n) { return n + kSceneNodeNodes - kTransformPartFromNodes; }
  std::string node_name(uint32_t n) { return names.count(n) ? names[n] : "?"; }
  // Links `child` under `parent` as the library does: its parent word, then AddChildNode.
  void link(uint32_t parent, uint32_t child) {
    // Tests that need a parent but no child list write this word alone. The parent then does not
    // know the child, and no insertion is logged.
    ctx.write32(child + kSceneNodeParent, ni(parent));
    call(AddChildNode, ni(parent), ni(child));
  }
  // Writes as many floats as it is given and leaves the rest alone, so it also fills vectors of
  // three.
  void set_matrix(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) ctx.write_f32(at + 4 * i++, f);
  }
  // Starts from the identity and sets elements 3, 7 and 11, the fourth column of the first three
  // rows, at byte offsets 12, 28 and 44.
  void translation(uint32_t at, float x, float y, float z) {
    MatrixSetIdentity(ctx, at);
    ctx.write_f32(at + 12, x);
    ctx.write_f32(at + 28, y);
    ctx.write_f32(at + 44, z);
  }
  // Reads signed words, so that negative positions and rotations compare directly with the
  // expected integers.
  std::vector<int32_t> words(uint32_t at, uint32_t n) {
    std::vector<int32_t> w;
    for (uint32_t i = 0; i < n; ++i) w.push_back(ctx.read_i32(at + 4 * i));
    return w;
  }

  // A driver: rank (slot 5), release (slot 9), evaluation (slot 10) writing
  // `value` words; its value interface (entry 3) records the times.
  struct Driver {
    uint32_t object;
    std::vector<uint32_t> value;
  };
  // Makes a driver object with its rank at +16, its owner at +20 and its value interface at +24.
  // An owner of 0 means that nothing moves the position it gives. A driver is inactive until
  // AttachNodeDriver accepts it or a test writes its address into a driver word.
  uint32_t driver(uint32_t rank, std::vector<float> value, uint32_t owner = 0) {
    const uint32_t d = block(32);
    ctx.write32(d + 16, rank);
    ctx.write32(d + 20, owner);
    // Kept outside guest memory and looked up at each evaluation, so a test can change what an
    // attached driver gives by assigning to values[driver].
    values[d] = std::move(value);
    ctx.write32(d, table({{3, this_method<uint32_t(uint32_t)>([](GuestContext& c, uint32_t self) {
                             return c.read32(self + 20);
                           })},
                          {5, this_method<uint32_t(uint32_t)>([](GuestContext& c, uint32_t self) {
                             return c.read32(self + 16);
                           })},
                          {9, this_method<void(uint32_t, uint32_t)>([this](GuestContext&, uint32_t self, uint32_t a) {
                             let_go.push_back({self, a});
                           })},
                          {10, this_method<void(uint32_t, uint32_t, uint32_t, uint32_t)>(
                                   [this](GuestContext& c, uint32_t self, uint32_t out, uint32_t, uint32_t channel) {
                                     channels_asked.push_back(text_of(channel));
                                     for (size_t i = 0; i < values[self].size(); ++i)
                                       c.write_f32(out + 4 * static_cast<uint32_t>(i), values[self][i]);
                                   })}}));
    const uint32_t vb = block(16);
    // Offset from the word at +4 to the value interface: 4 + 20 = 24, where the table taking the
    // time is placed.
    ctx.write32(vb + 12, 20);
    ctx.write32(d + 4, vb);
    ctx.write32(d + 24, table({{4, this_method<void(uint32_t, float)>([this](GuestContext&, uint32_t, float t) {
                                  times.push_back(t);
                                })}}));
    return d;
  }

  uint32_t scene = 0, nodes_table = 0;
  // Names by node address, used by the stubs to turn a pointer into readable text; an unknown
  // address shows as "?".
  std::map<uint32_t, std::string> names;
  std::map<uint32_t, std::vector<float>> values;
  std::vector<std::string> engine, released, channels_asked;
  // Drivers told to go, each with the argument passed to its slot 9, in the order of the calls.
  std::vector<std::pair<uint32_t, uint32_t>> let_go;
  // Times received by the value interfaces of all drivers together, so one animation of a node
  // with three drivers adds three entries.
  std::vector<float> times;
};

// A code is the index of the name among the planted three, so "rotation" gives 1. An unknown name
// gives the unset code, and the root gives it even for a name that other nodes accept.
TEST_F(NodeTest, ValueNamesMapToCodesExceptOnTheRoot) {
  const uint32_t r = node("root"), a = node("a");
  ctx.write32(a + kSceneNodeParent, ni(r));
  const uint32_t rotation = make_string("rotation"), other = make_string("scale");
  EXPECT_EQ(call(FindNodeValue, a + kSceneNodeValues, rotation), 1u);
  EXPECT_EQ(call(FindNodeValue, a + kSceneNodeValues, other), 0xffffffffu);
  EXPECT_EQ(call(FindNodeValue, r + kSceneNodeValues, rotation), 0xffffffffu);
}

TEST_F(NodeTest, AHigherRankDisplacesTheDriverAndCodesOutOfRangeHoldNothing) {
  const uint32_t r = node("root"), a = node("a");
  ctx.write32(a + kSceneNodeParent, ni(r));
  const uint32_t values_a = a + kSceneNodeValues;
  // Ranks 5, 5 and 6 cover the rule that a newcomer must rank strictly higher: the second 5 is
  // refused and the holder stays, while the 6 takes the place.
  const uint32_t first = driver(5, {}), same = driver(5, {}), higher = driver(6, {});
  EXPECT_EQ(call(AttachNodeDriver, values_a, 0u, first), 1u);
  EXPECT_EQ(call(AttachNodeDriver, values_a, 0u, same), 0u);
  EXPECT_EQ(call(GetNodeDriver, values_a, 0u), first);
  EXPECT_EQ(call(AttachNodeDriver, values_a, 0u, higher), 1u);
  // The displaced driver is told once, with 1. The refused driver of equal rank does not appear
  // here, since it was never attached.
  EXPECT_EQ(let_go, (std::vector<std::pair<uint32_t, uint32_t>>{{first, 1}}));
  EXPECT_EQ(call(GetNodeDriver, values_a, 0u), higher);
  // The root takes none; codes past 2 and the unset code reach no word.
  EXPECT_EQ(call(AttachNodeDriver, r + kSceneNodeValues, 0u, first), 0u);
  // A node has three driver words, so 3 is the first code past them and 0xffffffff the code given
  // for an unknown name. Both must be refused before being used as an index.
  EXPECT_EQ(call(AttachNodeDriver, values_a, 3u, first), 0u);
  EXPECT_EQ(call(AttachNodeDriver, values_a, 0xffffffffu, first), 0u);
  EXPECT_EQ(call(GetNodeDriver, values_a, 3u), 0u);
  call(DetachNodeDriver, values_a, 7u);
  EXPECT_EQ(ctx.read32(a + kSceneNodeVisible), 0u);  // the word past the drivers untouched
  // Removing the children lets every driver go.
  call(RemoveNodeChildren, a + kSceneNodeInterface);
  EXPECT_EQ(let_go.back(), (std::pair<uint32_t, uint32_t>{higher, 1}));
  EXPECT_EQ(call(GetNodeDriver, values_a, 0u), 0u);
}

// A driver told to go with 1 detaches itself telling its node, which lets
// go of the driver of that code again: the node has forgotten it by then,
// so it is told once and the node holds no driver of the code.
TEST_F(NodeTest, ADriverThatTellsItsNodeWhenLetGoIsToldOnce) {
  const uint32_t r = node("root"), a = node("a");
  ctx.write32(a + kSceneNodeParent, ni(r));
  const uint32_t values_a = a + kSceneNodeValues;
  const uint32_t d = driver(5, {});
  int told = 0;
  // The new table has just the slots needed here: the rank for attaching and the release, which
  // calls DetachNodeDriver again from inside the first detach.
  ctx.write32(d, table({{5, this_method<uint32_t(uint32_t)>([](GuestContext&, uint32_t) { return 5u; })},
                        {9, this_method<void(uint32_t, uint32_t)>([&, values_a](GuestContext& c, uint32_t, uint32_t tell) {
                           // (At most three times round, should the node keep it.)
                           if (++told < 3 && tell != 0) DetachNodeDriver(c, values_a, 0u);
                         })}}));
  EXPECT_EQ(call(AttachNodeDriver, values_a, 0u, d), 1u);
  call(DetachNodeDriver, values_a, 0u);
  // One call shows that the driver word is cleared before slot 9 runs. Were it cleared afterwards,
  // the nested detach would find the driver again and the count would reach 3, where the stub
  // stops.
  EXPECT_EQ(told, 1);
  EXPECT_EQ(call(GetNodeDriver, values_a, 0u), 0u);
}

TEST_F(NodeTest, AnimatingWithoutDriversRestoresTheRestTransform) {
  // The node sits two levels below the root on purpose. Directly below it the position takes
  // another path, with scaling by the owner and no rest translation.
  const uint32_t r = node("root"), p = node("p"), a = node("a");
  ctx.write32(p + kSceneNodeParent, ni(r));
  ctx.write32(a + kSceneNodeParent, ni(p));
  // A quarter turn with fractional translations of both signs. Transposing moves the -1 from the
  // second element to the fourth, and the positions are 1.5, -2.25 and 3 times 100.
  set_matrix(a + kSceneNodeRest, {0, -1, 0, 1.5f, 1, 0, 0, -2.25f, 0, 0, 1, 3, 0, 0, 0, 1});
  call(AnimateNode, a + kSceneNodeValues, 4.0f);
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 4 * i), ctx.read_f32(a + kSceneNodeRest + 4 * i)) << i;
  EXPECT_EQ(ctx.read32(a + kSceneNodeVisible), 1u);
  // Under a parent the local words: rotation transposed, position truncated.
  EXPECT_EQ(words(a + kSceneNodeRecord + kRecordLocalRotation, 9),
            (std::vector<int32_t>{0, 16384, 0, -16384, 0, 0, 0, 0, 16384}));
  EXPECT_EQ(words(a + kSceneNodeRecord + kRecordLocalPosition, 3), (std::vector<int32_t>{150, -225, 300}));
  // The world words stay zero, since a node under a parent is handed to the engine by its local
  // part.
  EXPECT_EQ(words(a + kSceneNodeRecord + kRecordWorldRotation, 9), std::vector<int32_t>(9, 0));
  // The root itself is not animated.
  call(AnimateNode, r + kSceneNodeValues, 4.0f);
  EXPECT_EQ(ctx.read32(r + kSceneNodeVisible), 0u);
}

TEST_F(NodeTest, DriversGivePositionRotationAndVisibility) {
  // The rest translation 1, 2, 3 counts here because the parent is not the root. The driver's
  // position is added to it: 10 + 1, 20 + 2 and 30 + 3.
  const uint32_t r = node("root"), p = node("p"), a = node("a");
  ctx.write32(p + kSceneNodeParent, ni(r));
  ctx.write32(a + kSceneNodeParent, ni(p));
  translation(a + kSceneNodeRest, 1, 2, 3);
  const uint32_t position = driver(1, {10, 20, 30});
  // The 9s in the fourth column are not rotation. They show that the rotation driver's whole
  // matrix is taken over first and the position then added, which gives 9 + 11 = 20 for x.
  const uint32_t rotation = driver(1, {0, 1, 0, 9, -1, 0, 0, 9, 0, 0, 1, 9, 0, 0, 0, 1});
  const uint32_t visibility = driver(1, {0.5f});  // exactly the limit: hidden
  // Written straight into the three words, ordered by code, because ranks and attaching are not
  // the subject here.
  ctx.write32(a + kSceneNodeDrivers, position);
  ctx.write32(a + kSceneNodeDrivers + 4, rotation);
  ctx.write32(a + kSceneNodeDrivers + 8, visibility);
  call(AnimateNode, a + kSceneNodeValues, 2.5f);
  EXPECT_EQ(times, (std::vector<float>{2.5f, 2.5f, 2.5f}));
  EXPECT_EQ(channels_asked, (std::vector<std::string>{"position", "rotation", "visibility"}));
  // Rotation from driver 1 with its own translation kept, then P added.
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 12), 9.0f + 11.0f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 28), 9.0f + 22.0f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 44), 9.0f + 33.0f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 4), 1.0f);
  EXPECT_EQ(ctx.read32(a + kSceneNodeVisible), 0u);
  // Changes what the attached driver answers. 0.75 lies above the limit of 0.5, so the next
  // animation makes the node visible again.
  values[visibility] = {0.75f};
  call(AnimateNode, a + kSceneNodeValues, 3.0f);
  EXPECT_EQ(ctx.read32(a + kSceneNodeVisible), 1u);
}

// Traces the position of a node directly below the root: the driver's 1, 2, 3 is scaled by 2, 3, 4
// and then moved by 0.5, 0.25, -1. That gives 2.5, 6.25 and 11, with the scale coming from the
// node's owner and the move from the driver's owner.
TEST_F(NodeTest, PositionUnderTheRootIsScaledAndMovedByTheOwners) {
  const uint32_t r = node("root"), a = node("a");
  ctx.write32(a + kSceneNodeParent, ni(r));
  translation(a + kSceneNodeRest, 100, 100, 100);  // not used under the root
  // The owner answers InterfaceNameB with S: slot 3 zeroes x and y, slot 5 scales.
  const uint32_t s = block(16), owner = block(32), driver_owner = block(16);
  bool released_s = false;
  uint32_t zero_xy = 0;
  ctx.write32(s, table({{2, this_method<void(uint32_t)>([&](GuestContext&, uint32_t) { released_s = true; })},
                        {3, this_method<uint32_t(uint32_t)>([&](GuestContext&, uint32_t) { return zero_xy; })},
                        {5, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext& c, uint32_t, uint32_t v) {
                           set_matrix(v, {2, 3, 4});
                           (void)c;
                           return v;
                         })}}));
  const uint32_t owner_vb = block(8);
  // The owner's queried interface lies at 4 + 12 = 16 bytes, where the table answering the name is
  // placed.
  ctx.write32(owner_vb + 4, 12);
  ctx.write32(owner + 4, owner_vb);
  ctx.write32(owner + 16, table({{1, this_method<uint32_t(uint32_t, uint32_t)>([&](GuestContext&, uint32_t,
                                                                                   uint32_t name) {
                                   // Compares the address of the name, not its text. The answer is
                                   // deliberately not s itself, so the scale interface is reached
                                   // only through the cast registered after this.
                                   return name == kInterfaceNameB ? s + 0x100 : 0u;
                                 })}}));
  casts[{s + 0x100, kScaleInterfaceType}] = s;
  ctx.write32(driver_owner, table({{9, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t,
                                                                                      uint32_t buffer) {
                                     set_matrix(buffer, {0.5f, 0.25f, -1});
                                     return buffer;
                                   })}}));
  ctx.write32(a + kSceneNodeOwner, owner);
  ctx.write32(a + kSceneNodeDrivers, driver(1, {1, 2, 3}, driver_owner));
  call(AnimateNode, a + kSceneNodeValues, 0.0f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 12), 2.5f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 28), 6.25f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 44), 11.0f);
  // The interface obtained by name is a reference that the animation has to give back through slot
  // 2.
  EXPECT_TRUE(released_s);
  // S's slot 3 answering non-zero clears x and y before the scaling.
  zero_xy = 1;
  call(AnimateNode, a + kSceneNodeValues, 0.0f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 12), 0.5f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 28), 0.25f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 44), 11.0f);

  // No owner to scale it and a driver with no owner to move it: the
  // position stays as the driver gave it.
  ctx.write32(a + kSceneNodeOwner, 0);
  ctx.write32(a + kSceneNodeDrivers, driver(1, {1, 2, 3}));
  call(AnimateNode, a + kSceneNodeValues, 0.0f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 12), 1.0f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 28), 2.0f);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 44), 3.0f);
}

TEST_F(NodeTest, SetNodeMatrixWritesTheWorldPartOfARootNode) {
  const uint32_t r = node("root");
  const uint32_t m = block(64);
  // The rotation is asymmetric, so a transposition left out would show. The translation has
  // fractions to cut: 123.45 gives 123, and 0.019 gives 1.9 and then 1.
  set_matrix(m, {1, 0.5f, 0, 1.2345f, -0.25f, 1, 0, -2.5f, 0, 0, 1, 0.019f, 0, 0, 0, 1});
  // Seeds the local part, so the zero expected for the position is known to be written and the
  // unchanged rotation is known not to be.
  ctx.write32(r + kSceneNodeRecord + kRecordLocalPosition, 77);
  for (uint32_t i = 0; i < 9; ++i) ctx.write32(r + kSceneNodeRecord + kRecordLocalRotation + 4 * i, 1000 + i);
  call(SetNodeMatrix, ni(r), m);
  EXPECT_EQ(words(r + kSceneNodeRecord + kRecordWorldRotation, 9),
            (std::vector<int32_t>{16384, -4096, 0, 8192, 16384, 0, 0, 0, 16384}));
  EXPECT_EQ(words(r + kSceneNodeRecord + kRecordWorldPosition, 3), (std::vector<int32_t>{123, -250, 1}));
  EXPECT_EQ(words(r + kSceneNodeRecord + kRecordLocalPosition, 3), (std::vector<int32_t>{0, 0, 0}));
  // The local rotation is left as it was.
  EXPECT_EQ(words(r + kSceneNodeRecord + kRecordLocalRotation, 9),
            (std::vector<int32_t>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008}));
  // Compares words rather than floats, so the matrix stored in the node must match the argument
  // bit for bit.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ctx.read32(r + kSceneNodeCurrent + 4 * i), ctx.read32(m + 4 * i));

  // A node under a parent: the local part, transposed, the translation cut
  // toward zero (-1.9 gives -1); the world part stays as it was.
  const uint32_t c = node("c");
  link(r, c);
  for (uint32_t i = 0; i < 12; ++i) ctx.write32(c + kSceneNodeRecord + kRecordWorldPosition + 4 * i, 500 + i);
  // Truncation makes float rounding matter: 0.2f and 0.3f lie slightly above their decimal values,
  // so the products cut to 20 and 30 and not to 19 and 29.
  set_matrix(m, {1, 0.5f, 0, -0.019f, -0.25f, 1, 0, 0.2f, 0, 0, 1, 0.3f, 0, 0, 0, 1});
  call(SetNodeMatrix, ni(c), m);
  EXPECT_EQ(words(c + kSceneNodeRecord + kRecordLocalRotation, 9),
            (std::vector<int32_t>{16384, -4096, 0, 8192, 16384, 0, 0, 0, 16384}));
  EXPECT_EQ(words(c + kSceneNodeRecord + kRecordLocalPosition, 3), (std::vector<int32_t>{-1, 20, 30}));
  for (uint32_t i = 0; i < 12; ++i)
    EXPECT_EQ(ctx.read_i32(c + kSceneNodeRecord + kRecordWorldPosition + 4 * i), static_cast<int32_t>(500 + i)) << i;
}

TEST_F(NodeTest, InitialisationNamesTheEngineResourceOfANodeSource) {
  // The base constructor is reduced to returning the object, so the fields set up by the test are
  // the ones InitSceneNode works with.
  stand_in(ConstructStreamableObject, [](GuestContext&, uint32_t self, uint32_t) { return self; });
  const uint32_t r = node("root"), a = node("a");
  struct Case {
    const char* resource;
    bool node_source;
    uint32_t index;
    std::vector<std::string> engine;
  } cases[] = {{"", true, kNoResource, {}},
               {"tank", true, 7, {"find tank"}},
               {"ghost", true, kNoResource, {"find ghost"}},
               {"tank", false, kNoResource, {}}};
  // Runs the same node through each case. A search takes place when the source has the node
  // source's table and a non-empty resource name; in the other cases the record ends up with
  // kNoResource.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resource);
    engine.clear();
    const uint32_t source = block(kStreamObjectDSize);
    plant_dwords(kStreamObjectDVbTable, {0, 56});
    make_string("", source + 12);
    make_string(c.resource, source + kStreamObjectDResource);
    // The first word of the source tells its class. 0x1234 is merely another value, so the
    // resource name "tank" is ignored in that case.
    ctx.write32(source, c.node_source ? kStreamObjectDTable : 0x1234u);
    // The count starts at 3, rises by one for the copy handed to the transform part and falls by
    // two as both are released, leaving 2.
    ctx.write32(source + 8, 3);
    // A leftover that is not a driver. Initialisation has to overwrite the word with zero without
    // treating the old content as an object.
    ctx.write32(a + kSceneNodeDrivers, 0x55);
    EXPECT_EQ(call(InitSceneNode, ni(a), source, ni(r), 0x900u, 0u), 1u);
    EXPECT_EQ(ctx.read32(a + kSceneNodeRecord + kRecordResource), c.index);
    EXPECT_EQ(engine, c.engine);
    EXPECT_EQ(ctx.read32(a + kSceneNodeDrivers), 0u);
    EXPECT_EQ(ctx.read32(a + kSceneNodeVisible), 1u);
    EXPECT_EQ(ctx.read32(a + kSceneNodeOwner), 0x900u);
    EXPECT_EQ(ctx.read32(source + 8), 2u);  // both the argument and the transform's copy released
  }
  // A node named otherwise without a parent fails in its transform part.
  const uint32_t source = block(kStreamObjectDSize);
  // The resource step is not what fails here: the parent argument is 0 and the node is called "a",
  // which the transform part refuses with a single message.
  ctx.write32(source + 8, 3);
  EXPECT_EQ(call(InitSceneNode, ni(a), source, 0u, 0u, 0u), 0u);
  EXPECT_EQ(errors, std::vector<std::string>{"[no parent]"});
}

TEST_F(NodeTest, VisibilityRunsDownTheHierarchyEachNodeFromItsOwnFlag) {
  const uint32_t r = node("root"), a = node("a"), b = node("b"), none = node("none");
  link(r, a);
  link(a, b);
  link(a, none);
  EXPECT_EQ(engine, (std::vector<std::string>{"insert root<a", "insert a<b", "insert a<none"}));
  engine.clear();
  ctx.write32(r + kSceneNodeVisible, 1);
  ctx.write32(a + kSceneNodeVisible, 0);
  ctx.write32(b + kSceneNodeVisible, 1);
  // Set after linking, so the insertion of this node was still logged. Its flag is 0, and without
  // the exception the update would add "hide none".
  ctx.write32(none + kSceneNodeRecord + kRecordResource, kNoResource);
  call(UpdateNodeVisibility, ni(r));
  // The child b is shown although its parent a is hidden: flags are not combined down the tree,
  // and a hidden node does not stop the walk.
  EXPECT_EQ(engine, (std::vector<std::string>{"show root", "hide a", "show b"}));
}

// The start-up entries build the names from their texts and queue their
// destruction for the program's end.
TEST_F(NodeTest, TheStartUpEntriesBuildTheNamesAndQueueTheirExits) {
  std::vector<uint32_t> exits;
  // Collects the routines to be run at exit instead of registering them, so their order can be
  // compared with the order of the two start-up calls.
  stand_in(AtExit, [&](GuestContext&, uint32_t routine) {
    exits.push_back(routine);
    return 0;
  });
  // The third text differs from the "visibility" planted by the fixture, as "engine" does from
  // "engine object", so finding them afterwards shows that the strings were rebuilt.
  const char* const texts[3] = {"position", "rotation", "scale"};
  for (uint32_t i = 0; i < 3; ++i) plant_cstr(kChannelNameTexts[i], texts[i]);
  plant_cstr(kInterfaceNameCText, "engine");
  call(InitChannelNames);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(text_of(kChannelNames + 8 * i), texts[i]) << i;
  call(InitInterfaceNameC);
  EXPECT_EQ(text_of(kInterfaceNameC), "engine");
  EXPECT_EQ(exits, (std::vector<uint32_t>{DestroyChannelNames.address, DestroyInterfaceNameC.address}));
}

TEST_F(NodeTest, TheEngineRecordIsHandedOutUnderInterfaceNameC) {
  const uint32_t a = node("a");
  const uint32_t name = make_string("engine object");
  EXPECT_EQ(call(QueryNodeByName, a + kSceneNodeRoot, name), a);
  EXPECT_EQ(call(GetNodeEngineObject, a), a + kSceneNodeRecord);
  // The argument is arbitrary, since the answer is a fixed address that does not depend on the
  // object.
  EXPECT_EQ(call(GetInterfaceNameC, 0x1234u), 0x5242c8u);
  // Releasing the handed-out interface does nothing to the node.
  std::vector<uint8_t> before(kSceneNodeRecord + 64), after(before.size());
  copy_from_guest(ctx, before.data(), a, before.size());
  ctx.eax = 0x5a5a;
  call(ReleaseNodeInterface, a);
  copy_from_guest(ctx, after.data(), a, after.size());
  EXPECT_EQ(after, before);
  // The general lookup is replaced by one that returns the object it was called on. The answer a +
  // 44 thus shows both that an unknown name is passed on and with which address.
  stand_in(QueryByName, [](GuestContext&, uint32_t self, uint32_t) { return self; });
  const uint32_t other = make_string("other");
  EXPECT_EQ(call(QueryNodeByName, a + kSceneNodeRoot, other), a + 44);
}

// ---- the transform part's hierarchy ----

TEST_F(NodeTest, WorldTransformsComposeTheLocalOnesBelowTheRoot) {
  const uint32_t r = node("root"), c = node("c"), g = node("g");
  link(r, c);
  link(c, g);
  // The root's 100 must not appear in any result. The chain stops below the root: g gives 10 + 1 =
  // 11 for x, c gives its own translation, and the root itself gives the identity.
  translation(r + kSceneNodeCurrent, 100, 0, 0);
  translation(c + kSceneNodeCurrent, 1, 2, 3);
  translation(g + kSceneNodeCurrent, 10, 0, 0);
  const uint32_t out = block(64);
  for (auto [n, x, y, z] : {std::tuple{g, 11.0f, 2.0f, 3.0f}, {c, 1.0f, 2.0f, 3.0f}, {r, 0.0f, 0.0f, 0.0f}}) {
    call(GetWorldTransform, part(n), out);
    EXPECT_EQ(ctx.read_f32(out + 12), x);
    EXPECT_EQ(ctx.read_f32(out + 28), y);
    EXPECT_EQ(ctx.read_f32(out + 44), z);
    EXPECT_EQ(ctx.read_f32(out + 0), 1.0f);
  }
}

// A broadcast hands the value to each node's value interface (operation 4)
// depth first, a node before its children, children in order of
// attachment; the rest transform is handed out as a bit-exact copy.
TEST_F(NodeTest, BroadcastGoesPreOrderAndTheRestTransformIsCopied) {
  const uint32_t r = node("root"), x = node("x"), y = node("y"), d = node("d");
  link(r, x);
  link(r, y);
  link(x, d);
  std::vector<std::string> got;
  // Replaces the routine behind entry 4 of the value interface, so the walk is recorded without
  // animating anything.
  stand_in(AnimateNode, [&](GuestContext&, uint32_t self, float value) {
    got.push_back(node_name(self - kSceneNodeValues) + " " + std::to_string(std::bit_cast<uint32_t>(value)));
  });
  // The value travels as a word and arrives as a float with the same bits: 0x40490fdb is
  // 1078530011. A numeric conversion on the way would change the logged number.
  call(BroadcastNodeValue, part(r), 0x40490fdbu);
  EXPECT_EQ(got, (std::vector<std::string>{"root 1078530011", "x 1078530011", "d 1078530011", "y 1078530011"}));
  got.clear();
  call(BroadcastNodeValue, part(y), 7u);  // a leaf: itself only
  EXPECT_EQ(got, (std::vector<std::string>{"y 7"}));

  // Word 5 is a NaN with an extra payload bit, and the rest are distinct patterns. Comparing words
  // is needed, since a NaN compared as a float differs even from itself.
  for (uint32_t i = 0; i < 16; ++i) ctx.write32(x + kSceneNodeRest + 4 * i, i == 5 ? 0x7fc00001u : 0x3f000000u + i);
  const uint32_t out = block(68);
  // Sits directly behind the 64 bytes of the matrix and must survive, which shows that the copy
  // stops after sixteen words.
  ctx.write32(out + 64, 0xabcdef01u);
  EXPECT_EQ(call(GetRestTransform, part(x), out), out);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ctx.read32(out + 4 * i), ctx.read32(x + kSceneNodeRest + 4 * i)) << i;
  EXPECT_EQ(ctx.read32(out + 64), 0xabcdef01u);
}

TEST_F(NodeTest, ChildrenAreFoundInOrderAndRemovedOnce) {
  // Two names occur twice: x and y are both called "x", and deep, a child of x, shares "z" with a
  // direct child of the root. This makes the search order decide the answers.
  const uint32_t r = node("root"), x = node("x"), y = node("x"), z = node("z"), deep = node("z");
  for (uint32_t n : {x, y, z}) link(r, n);
  link(x, deep);
  EXPECT_EQ(call(GetNodeChildCount, part(r)), 3u);
  EXPECT_EQ(call(GetNodeChild, part(r), 0u), ni(x));
  EXPECT_EQ(call(GetNodeChild, part(r), 2u), ni(z));
  EXPECT_EQ(call(GetNodeChild, part(r), 3u), 0u);  // past the last
  // Pre-order: the first x, and z's search reaches x's subtree first.
  EXPECT_EQ(call(FindNodeByName, part(r), make_string("x")), ni(x));
  EXPECT_EQ(call(FindNodeByName, part(r), make_string("z")), ni(deep));
  EXPECT_EQ(call(FindNodeByName, part(r), make_string("w")), 0u);

  call(RemoveChildNode, ni(r), ni(y));
  EXPECT_EQ(released, std::vector<std::string>{"x 1"});
  EXPECT_EQ(engine.back(), "remove root<x");
  // The child is no longer in the list, so the second removal reports an error and reaches neither
  // the scene nor the engine.
  call(RemoveChildNode, ni(r), ni(y));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(released.size(), 1u);

  released.clear();
  call(RemoveNodeChildren, r + kSceneNodeInterface);
  // The remaining children go back from last to first, each with flag 1, and the base routine runs
  // after them. The grandchild is not listed, because the scene stub does not take released nodes
  // apart.
  EXPECT_EQ(released, (std::vector<std::string>{"z 1", "x 1", "base root"}));
  EXPECT_EQ(call(GetNodeChildCount, part(r)), 0u);
}

// The tree's owner hears of each child added or removed, and of nothing
// else: not of a child that was not there, nor of a release of them all.
TEST_F(NodeTest, TheOwnerIsToldOfEachChildAddedOrRemoved) {
  const uint32_t r = node("root"), x = node("x"), owner = block(8);
  int told = 0;
  ctx.write32(owner, table({{8, this_method<void(uint32_t)>([&](GuestContext&, uint32_t) { ++told; })}}));
  // Has to be set before the first link, because the parent's owner is looked up when the child is
  // added.
  ctx.write32(r + kSceneNodeOwner, owner);
  link(r, x);
  EXPECT_EQ(told, 1);
  call(RemoveChildNode, ni(r), ni(x));
  EXPECT_EQ(told, 2);
  call(RemoveChildNode, ni(r), ni(x));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(told, 2);
  link(r, x);
  call(RemoveNodeChildren, r + kSceneNodeInterface);
  // Three in total: one for the first link, one for the removal and one for the second link.
  // Releasing the children together adds none.
  EXPECT_EQ(told, 3);
}

TEST_F(NodeTest, RootNameRuleAndRestTransformOfInit) {
  const uint32_t r = node("root"), a = node("a");
  const uint32_t description = block(84);
  translation(description + kDescriptionMatrix, 5, 6, 7);
  // The owner is stored before the name rule is checked, so it remains after a failure, while the
  // transforms are not written until the check has passed.
  EXPECT_EQ(call(InitNodeTransform, part(r), 0u, ni(a), 0x77u, 0u), 0u);
  EXPECT_EQ(errors, std::vector<std::string>{"[root with a parent]"});
  EXPECT_EQ(ctx.read32(r + kSceneNodeOwner), 0x77u);
  EXPECT_EQ(ctx.read32(r + kSceneNodeRest), 0u);  // untouched
  // Another name without a parent: the second message; the parent stays
  // null, the owner is stored and both transforms are still zero.
  EXPECT_EQ(call(InitNodeTransform, part(a), 0u, 0u, 0x66u, 0u), 0u);
  EXPECT_EQ(errors, (std::vector<std::string>{"[root with a parent]", "[no parent]"}));
  EXPECT_EQ(ctx.read32(a + kSceneNodeParent), 0u);
  EXPECT_EQ(ctx.read32(a + kSceneNodeOwner), 0x66u);
  EXPECT_EQ(ctx.read32(a + kSceneNodeRest), 0u);
  EXPECT_EQ(ctx.read32(a + kSceneNodeCurrent), 0u);
  // Without a description the rest transform becomes the identity, so its first element is 1.
  EXPECT_EQ(call(InitNodeTransform, part(r), 0u, 0u, 0u, 0u), 1u);
  EXPECT_EQ(ctx.read_f32(r + kSceneNodeRest), 1.0f);
  // With a description the matrix becomes both the rest and the current transform and is sent to
  // the record at once, scaled by 100.
  EXPECT_EQ(call(InitNodeTransform, part(a), 0u, ni(r), 0u, description), 1u);
  EXPECT_EQ(ctx.read_f32(a + kSceneNodeCurrent + 12), 5.0f);
  EXPECT_EQ(words(a + kSceneNodeRecord + kRecordLocalPosition, 3), (std::vector<int32_t>{500, 600, 700}));
}

// ---- the camera ----

TEST_F(NodeTest, CameraWordsAreTheTransposedInverseAndTheScaledTranslation) {
  std::vector<std::vector<int32_t>> sent;
  // Flattens each call into twelve words, the three of the position followed by the nine of the
  // rotation, so one comparison covers both.
  plant32(kSetCameraMatrixSlot, method<Cdecl, uint32_t(uint32_t, uint32_t)>([&](GuestContext&, uint32_t p,
                                                                               uint32_t r) {
    std::vector<int32_t> w = words(p, 3);
    for (int32_t v : words(r, 9)) w.push_back(v);
    sent.push_back(w);
    return 0u;
  }));
  // Answer of the object's slot 1, which decides whether the camera is sent. It is read at each
  // call, so the test can switch it off at the end.
  uint32_t allowed = 1;
  const uint32_t object = block(112);
  ctx.write32(object, table({{1, this_method<uint32_t(uint32_t)>([&](GuestContext&, uint32_t) { return allowed; })}}));
  // The camera matrix lies 48 bytes into the object. -3.339 times 100 is cut toward zero and gives
  // -333.
  translation(object + 48, 1, 2, -3.339f);
  call(SendCameraToEngine, object);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<int32_t>{100, 200, -333, 16384, 0, 0, 0, 16384, 0, 0, 0, 16384}));
  // A quarter turn about z: the engine gets the object's own rotation.
  set_matrix(object + 48, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  call(SendCameraToEngine, object);
  EXPECT_EQ(std::vector<int32_t>(sent[1].begin() + 3, sent[1].end()),
            (std::vector<int32_t>{0, -16384, 0, 16384, 0, 0, 0, 0, 16384}));
  // A rotation part with no inverse: all-zero rotation words, the position
  // still the object's own translation.
  set_matrix(object + 48, {2, 4, 0, 4, 1, 2, 0, 5, 0, 0, 0, 6, 0, 0, 0, 1});
  call(SendCameraToEngine, object);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2], (std::vector<int32_t>{400, 500, 600, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A product past the 32-bit range: the conversion's low dword, unchecked.
  set_matrix(object + 48, {1, 0, 0, 3.0e7f, 0, 1, 0, -3.0e7f, 0, 0, 1, 0, 0, 0, 0, 1});
  call(SendCameraToEngine, object);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3][0], static_cast<int32_t>(static_cast<uint32_t>(int64_t{3000000000})));
  EXPECT_EQ(sent[3][1], static_cast<int32_t>(static_cast<uint32_t>(int64_t{-3000000000})));
  allowed = 0;
  call(SendCameraToEngine, object);
  EXPECT_EQ(sent.size(), 4u);
}


// ---- sources and the model instance ----

class ModelTest : public NodeTest {
 protected:
  // Extends the node fixture with a model instance, a scene that creates nodes and what is needed
  // to build node sources. The stubs share one log, so creation, giving back and deletion can be
  // compared in sequence.
  ModelTest() {
    // From the table pointer at +4 the offset 56 leads to +60, where the Streamable part of a node
    // source begins. The stream routines are called with that address.
    plant_dwords(kStreamObjectDVbTable, {0, 56});
    plant_cstr(kStreamObjectDClassText, "SceneNode");
    // The node source's Streamable table: its deleting destructor records.
    plant32(kStreamObjectDStreamableTable, this_method<uint32_t(uint32_t, uint32_t)>([this](GuestContext&, uint32_t part,
                                                                                        uint32_t) {
      log.push_back("delete node source");
      return part - 60;
    }));
    // Sets the fields a fresh base object needs: count 0, two empty strings and a word at +28. The
    // 7 there differs from the 1 that ConstructStreamObjectD has to leave.
    stand_in(ConstructStreamableObject, [this](GuestContext& c, uint32_t self, uint32_t) {
      c.write32(self + 8, 0);
      make_string("", self + 12);
      make_string("", self + 20);
      c.write32(self + 28, 7);
      return self;
    });
    // The model instance: InterfaceRoot at +164, ComponentInterface at +176.
    model = block(200);
    const uint32_t vb = block(12);
    ctx.write32(vb + 4, 160);
    ctx.write32(vb + 8, 172);
    ctx.write32(model + 4, vb);
    // Its primary table: slot 8 hears of every child added or removed.
    ctx.write32(model, table({{8, this_method<void(uint32_t)>([this](GuestContext&, uint32_t) { ++tree_changes; })}}));
    ctx.write32(model + kModelRoot, table({{3, GetModelProperty.address}, {4, SetModelProperty.address}}));
    ctx.write32(model + 176, table({{1, this_method<void(uint32_t)>([this](GuestContext&, uint32_t) {
                                       log.push_back("release children");
                                     })},
                                    {7, this_method<uint32_t(uint32_t)>([this](GuestContext&, uint32_t) {
                                       return model_scene;
                                     })}}));
    // The scene creates the node prepared for each source.
    model_scene = block(16);
    // Slot 7 makes a node from a source, slot 8 takes one back. A requester other than the
    // ComponentInterface at +176 marks the log entry with " ?" and so fails the comparison.
    ctx.write32(model_scene,
                table({{7, this_method<uint32_t(uint32_t, uint32_t, uint32_t)>(
                               [this](GuestContext& c, uint32_t, uint32_t source, uint32_t requester) {
                                 log.push_back("create " + text_of(source + 20) +
                                               (requester == model + 176 ? "" : " ?"));
                                 // The source is passed by value, so the callee uses up one
                                 // reference. The caller must have added one beforehand for the
                                 // count to come out even.
                                 c.write32(source + 8, c.read32(source + 8) - 1);
                                 // A source listed in made gets its own node and others get
                                 // next_node. If that is 0 the answer is null, which plays a scene
                                 // that could not create the node.
                                 auto it = made.find(source);
                                 const uint32_t n = it != made.end() ? it->second : next_node;
                                 return n != 0 ? n + kSceneNodeInterface : 0u;
                               })},
                       {8, this_method<void(uint32_t, uint32_t, uint32_t)>(
                               [this](GuestContext&, uint32_t, uint32_t object, uint32_t flag) {
                                 log.push_back("give back " + node_name(object - kSceneNodeInterface) + " " +
                                               std::to_string(flag));
                               })}}));
  }
  // A library object behind a description node, with a count.
  uint32_t library_object(const std::string& name) {
    const uint32_t o = block(32);
    ctx.write32(o + 8, 5);
    make_string(name, o + 20);
    return o;
  }
  // A description node (StreamObjectB) for `object` (0: none), with children.
  uint32_t description(uint32_t object, std::vector<uint32_t> children = {}) {
    const uint32_t d = block(108);
    translation(d + kDescriptionMatrix, 1, 0, 0);
    ctx.write32(d + 84, object);
    make_list(d + 92);
    for (uint32_t c : children) append_element(d + 92, c);
    return d;
  }

  // next_node is what the scene creates for a source not found in made. BindModelInstance needs
  // it, since it makes its own source whose address a test cannot know.
  uint32_t model = 0, model_scene = 0, next_node = 0;
  int tree_changes = 0;
  // Prepared node for each source, keyed by the library object's address.
  std::map<uint32_t, uint32_t> made;
  std::vector<std::string> log;
};

TEST_F(ModelTest, AFreshNodeSourceAndItsStreamRecord) {
  const uint32_t d = block(kStreamObjectDSize);
  EXPECT_EQ(call(ConstructStreamObjectD, d, 1u), d);
  EXPECT_EQ(words(d, 2), (std::vector<int32_t>{int32_t(kStreamObjectDTable), int32_t(kStreamObjectDVbTable)}));
  EXPECT_EQ(ctx.read32(d + 60), kStreamObjectDStreamableTable);
  EXPECT_EQ(ctx.read32(d + 56), 0u);
  // The base stub wrote 7 here, so the 1 comes from the constructor of the node source itself.
  EXPECT_EQ(ctx.read32(d + 28), 1u);
  EXPECT_EQ(text_of(d + 48), "");
  EXPECT_EQ(text_of(d + 12), "SceneNode");

  // Version 1: nothing read past the version.
  const uint32_t refused = make_stream({1, 0, 4, 0, 0, 0, 't', 'a', 'n', 'k'});
  EXPECT_EQ(call(ReadStreamObjectD, d + 60, refused), 0u);
  EXPECT_EQ(stream_cursor(refused), 2u);

  // Written and read back: the resource name, then the base record.
  stand_in(WriteStreamableObject, [](GuestContext& c, uint32_t, uint32_t stream) {
    return WriteU16(c, stream, 0xbeef), 1u;
  });
  stand_in(ReadStreamableObject, [](GuestContext& c, uint32_t, uint32_t stream) {
    return (ReadU16(c, stream) & 0xffff) == 0xbeef ? 1u : 0u;
  });
  make_string("tank", d + 48);
  const uint32_t out = make_stream();
  EXPECT_EQ(call(WriteStreamObjectD, d + 60, out), 1u);
  // Two bytes of version 0, the length 4 in four bytes, the text, then the marker with its low
  // byte first.
  EXPECT_EQ(stream_bytes(out), (std::vector<uint8_t>{0, 0, 4, 0, 0, 0, 't', 'a', 'n', 'k', 0xef, 0xbe}));
  const uint32_t back = block(kStreamObjectDSize);
  call(ConstructStreamObjectD, back, 1u);
  EXPECT_EQ(call(ReadStreamObjectD, back + 60, make_stream(stream_bytes(out))), 1u);
  EXPECT_EQ(text_of(back + 48), "tank");
}

// The model source: an ObjectGroupB with its own tables and class name,
// whose record is a version word 0 before the group's.
TEST_F(ModelTest, AFreshModelSourceAndItsStreamRecord) {
  // Offset 68 from the table pointer at +4 leads to +72, the part whose address the stream
  // routines are given.
  plant_dwords(0x4b3938, {0, 68});
  plant_cstr(0x4f8310, "ModelInstance");
  std::vector<std::pair<uint32_t, uint32_t>> bases;
  stand_in(ConstructObjectGroupB, [&](GuestContext& c, uint32_t self, uint32_t most_derived) {
    bases.push_back({self, most_derived});
    make_string("", self + 12);
    return self;
  });
  // Covers both ways the constructor is entered. With 1 it has to store the base table pointer
  // itself; with 0 it relies on the derived class having done so. The group constructor is called
  // with 0 both times.
  for (const uint32_t most_derived : {1u, 0u}) {
    SCOPED_TRACE(most_derived);
    bases.clear();
    const uint32_t e = block(76);
    // Fills the object with a pattern, so the zero at +68 and the table pointers are known to have
    // been written by the constructor.
    for (uint32_t at = 0; at < 76; at += 4) ctx.write32(e + at, 0xe0e0e0e0u);
    if (most_derived == 0) ctx.write32(e + 4, 0x4b3938);  // a derived class's constructor put it there
    EXPECT_EQ(call(ConstructStreamObjectE, e, most_derived), e);
    EXPECT_EQ(bases, (std::vector<std::pair<uint32_t, uint32_t>>{{e, 0}}));
    EXPECT_EQ(words(e, 2), (std::vector<int32_t>{int32_t(0x4b395c), int32_t(0x4b3938)}));
    EXPECT_EQ(ctx.read32(e + 72), 0x4b3944u);
    EXPECT_EQ(ctx.read32(e + 68), 0u);
    EXPECT_EQ(text_of(e + 12), "ModelInstance");
  }

  const uint32_t e = block(76);
  call(ConstructStreamObjectE, e, 1u);
  std::vector<uint32_t> group_selves;
  stand_in(WriteObjectGroupB, [&](GuestContext& c, uint32_t self, uint32_t stream) {
    group_selves.push_back(self);
    return WriteU16(c, stream, 0xbeef), 1u;
  });
  stand_in(ReadObjectGroupB, [&](GuestContext& c, uint32_t self, uint32_t stream) {
    group_selves.push_back(self);
    // A success value other than 1, used to show that the reader turns a nonzero answer into
    // exactly 1.
    return (ReadU16(c, stream) & 0xffff) == 0xbeef ? 7u : 0u;
  });
  // Version 1: nothing read past the version, the group not asked.
  const uint32_t refused = make_stream({1, 0, 0xef, 0xbe});
  EXPECT_EQ(call(ReadStreamObjectE, e + 72, refused), 0u);
  EXPECT_EQ(stream_cursor(refused), 2u);
  EXPECT_TRUE(group_selves.empty());
  const uint32_t out = make_stream();
  EXPECT_EQ(call(WriteStreamObjectE, e + 72, out), 1u);
  EXPECT_EQ(stream_bytes(out), (std::vector<uint8_t>{0, 0, 0xef, 0xbe}));
  EXPECT_EQ(call(ReadStreamObjectE, e + 72, make_stream(stream_bytes(out))), 1u);  // any nonzero answer is 1
  EXPECT_EQ(call(ReadStreamObjectE, e + 72, make_stream({0, 0, 0, 0})), 0u);
  // Three calls: one write, one successful read and one failed read. The group routines get the
  // same address as the outer ones, and the refused version is not among them.
  EXPECT_EQ(group_selves, (std::vector<uint32_t>{e + 72, e + 72, e + 72}));
}

TEST_F(ModelTest, BindingCreatesTheRootNodeOrGivesItBack) {
  const uint32_t source = library_object("model");
  ctx.write32(source + 64, 0);  // a group without a node tree
  next_node = node("root");
  // Set beforehand, so the zero found afterwards shows that binding a model makes it visible
  // again.
  ctx.write32(model + kModelHidden, 1);
  EXPECT_EQ(call(BindModelInstance, model, source), 1u);
  EXPECT_EQ(ctx.read32(model + kModelRootNode), ni(next_node));
  EXPECT_EQ(ctx.read32(model + kModelHidden), 0u);
  // The node came with resource 3. Its source is a fresh one with an empty resource name, so the
  // initialisation replaces the index with kNoResource.
  EXPECT_EQ(ctx.read32(next_node + kSceneNodeRecord + kRecordResource), kNoResource);
  EXPECT_EQ(ctx.read32(source + 8), 4u);  // the by-value source released
  EXPECT_EQ(log, (std::vector<std::string>{"create root", "delete node source"}));

  // A root node whose initialisation fails goes back, and the instance keeps none.
  log.clear();
  // The scene is still asked for "root", but the node it returns has another name and no parent,
  // so its initialisation fails. The log shows both names, the source's and the node's.
  next_node = node("not root");
  EXPECT_EQ(call(BindModelInstance, model, source), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"create root", "give back not root 0", "delete node source"}));
  // The pointer from the first successful binding must not remain, and the source is released on
  // this path too, from 4 to 3.
  EXPECT_EQ(ctx.read32(model + kModelRootNode), 0u);
  EXPECT_EQ(ctx.read32(source + 8), 3u);
}

TEST_F(ModelTest, DrawingUpdatesTheHierarchyAndDrawsUnlessHidden) {
  const uint32_t r = node("root"), a = node("a");
  link(r, a);
  ctx.write32(r + kSceneNodeVisible, 1);
  ctx.write32(model + kModelRootNode, ni(r));
  // Drops the insertion logged by link, so that only the calls made by drawing are compared.
  engine.clear();
  call(DrawModelInstance, model + kModelDrawEntry);
  EXPECT_EQ(engine, (std::vector<std::string>{"show root", "hide a", "draw root"}));
  const uint32_t hidden = make_string("hidden"), other = make_string("other");
  call(SetModelProperty, model + kModelRoot, hidden, 1u);
  // A property name the model does not know is ignored: the hidden flag keeps its 1, and reading
  // that name gives 0.
  call(SetModelProperty, model + kModelRoot, other, 5u);
  EXPECT_EQ(call(GetModelProperty, model + kModelRoot, hidden), 1u);
  EXPECT_EQ(call(GetModelProperty, model + kModelRoot, other), 0u);
  engine.clear();
  call(DrawModelInstance, model + kModelDrawEntry);
  // Hiding the model suppresses the draw call alone; the visibility of the nodes is still brought
  // up to date.
  EXPECT_EQ(engine, (std::vector<std::string>{"show root", "hide a"}));
  // No root node: nothing to update or draw.
  ctx.write32(model + kModelRootNode, 0);
  // The hidden flag is cleared so that the silence which follows can be put down to the null root
  // node.
  call(SetModelProperty, model + kModelRoot, hidden, 0u);
  engine.clear();
  call(DrawModelInstance, model + kModelDrawEntry);
  EXPECT_TRUE(engine.empty());
}

// ---- the tree built from a description ----

TEST_F(ModelTest, TheTreeIsBuiltDepthFirstUnderTheRootNode) {
  const uint32_t root = node("root"), top = node("top"), first = node("first"), leaf = node("leaf");
  ctx.write32(model + kWideDefaultParent, ni(root));
  const uint32_t o_top = library_object("top"), o_first = library_object("first"), o_leaf = library_object("leaf");
  made = {{o_top, top}, {o_first, first}, {o_leaf, leaf}};
  const uint32_t tree = block(24), group = library_object("group");
  // Three levels, one node each. The word at +4 of the tree is the top description, whose node is
  // attached to the model's default parent.
  ctx.write32(tree + 4, description(o_top, {description(o_first, {description(o_leaf)})}));
  ctx.write32(group + kGroupNodeTree, tree);
  const uint32_t created_table = ctx.read32(model + kWideCreatedObjects);
  EXPECT_EQ(call(FillFromDescription, model, group), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"create top", "create first", "create leaf"}));
  EXPECT_EQ(ctx.read32(model + kWideCreatedObjects), created_table);  // past the parameter vector
  EXPECT_EQ(call(GetNodeChild, part(root), 0u), ni(top));
  EXPECT_EQ(call(GetNodeChild, part(first), 0u), ni(leaf));
  EXPECT_EQ(ctx.read_f32(leaf + kSceneNodeRest + 12), 1.0f);  // from its description
  // The node objects end where they started: one reference is added for each creation and used up
  // by the scene. The group was passed by value, so its count falls from 5 to 4.
  for (uint32_t o : {o_top, o_first, o_leaf, group}) EXPECT_EQ(ctx.read32(o + 8), o == group ? 4u : 5u);
  EXPECT_EQ(ctx.read_f32(model + kWideParameterVector + 8), 1.0f);
  // Three children are attached, but the prepared root has no owner to tell. The remaining two,
  // first under top and leaf under first, reach the model.
  EXPECT_EQ(tree_changes, 2);  // the nodes it made tell it of their children
}

TEST_F(ModelTest, AFailingNodeStopsTheBuildAndGivesBackWhatWasBuilt) {
  const uint32_t root = node("root"), top = node("top"), one = node("one"), three = node("three");
  ctx.write32(model + kWideDefaultParent, ni(root));
  const uint32_t o_top = library_object("top"), o_one = library_object("one"), o_three = library_object("three");
  made = {{o_top, top}, {o_one, one}, {o_three, three}};
  const uint32_t tree = block(24), group = library_object("group");
  // The second child has no object, so the build ends there before the scene is asked for a node.
  // "create three" is thus absent from the log, while child one is already attached.
  ctx.write32(tree + 4, description(o_top, {description(o_one), description(0), description(o_three)}));
  ctx.write32(group + kGroupNodeTree, tree);
  ctx.write32(model + kWideListChanged, 9);
  EXPECT_EQ(call(FillFromDescription, model, group), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"create top", "create one", "release children"}));
  EXPECT_EQ(call(GetNodeChildCount, part(top)), 1u);
  // The marker 9 is reset and the group is released even though the build failed.
  EXPECT_EQ(ctx.read32(model + kWideListChanged), 0u);
  EXPECT_EQ(ctx.read32(group + 8), 4u);

  // A group without a tree, or a tree without a root, builds nothing and
  // succeeds, the parameters reset all the same.
  const uint32_t rootless = block(24);
  for (const uint32_t t : {0u, rootless}) {
    SCOPED_TRACE(t);
    log.clear();
    ctx.write32(group + kGroupNodeTree, t);
    ctx.write32(model + kWideListChanged, 9);
    // Each field gets a value other than its reset state, so the checks show that the reset takes
    // place without a tree to build.
    ctx.write32(model + kWideParameterValue, 5);
    for (uint32_t i = 0; i < 3; ++i) ctx.write_f32(model + kWideParameterVector + 4 * i, 0.0f);
    EXPECT_EQ(call(FillFromDescription, model, group), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ctx.read32(model + kWideListChanged), 0u);
    EXPECT_EQ(ctx.read32(model + kWideParameterValue), 0u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ctx.read_f32(model + kWideParameterVector + 4 * i), 1.0f) << i;
  }
}

// A node whose Init fails is given back to the scene with flag 0; one the
// scene did not make is given back by no one. Either ends the build.
TEST_F(ModelTest, ANodeThatFailsItsInitIsGivenBackAndOneNotMadeIsNot) {
  const uint32_t root = node("root"), top = node("top"), bad = node("bad");
  ctx.write32(model + kWideDefaultParent, ni(root));
  const uint32_t o_top = library_object("top"), o_bad = library_object("bad"), o_none = library_object("none");
  made = {{o_top, top}, {o_bad, bad}};
  // Runs the real initialisation for each node and then reports failure for one of them, so the
  // giving back is tested on a node that is otherwise complete.
  stand_in(InitSceneNode, [bad](GuestContext& c, uint32_t self, uint32_t source, uint32_t parent, uint32_t owner,
                                uint32_t matrix) {
    const uint32_t done = InitSceneNode.call_original(c, self, source, parent, owner, matrix);
    return self == ni(bad) ? 0u : done;
  });
  const uint32_t tree = block(24), group = library_object("group");
  ctx.write32(group + kGroupNodeTree, tree);
  // The third child reuses o_top. If the build went on after the failure, a second "create top"
  // would appear in the log.
  ctx.write32(tree + 4, description(o_top, {description(o_bad), description(o_top)}));
  EXPECT_EQ(call(FillFromDescription, model, group), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"create top", "create bad", "give back bad 0", "release children"}));
  EXPECT_EQ(call(GetNodeChildCount, part(top)), 0u);

  log.clear();
  // o_none has no entry in made and next_node is 0, so the scene answers null. No node exists, and
  // the log therefore holds no "give back" line.
  ctx.write32(tree + 4, description(o_top, {description(o_none), description(o_top)}));
  EXPECT_EQ(call(FillFromDescription, model, group), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"create top", "create none", "release children"}));
}

TEST_F(ModelTest, ATreeDeeperThanTheBoundFails) {
  const uint32_t root = node("root");
  ctx.write32(model + kWideDefaultParent, ni(root));
  const uint32_t o = library_object("n");
  made = {{o, node("n")}};
  // A description that is its own child: the build would never end.
  const uint32_t d = description(o);
  // Makes the description its own child, an endless tree from a single object. The depth bound
  // alone can end the descent.
  append_element(d + 92, d);
  const uint32_t tree = block(24), group = library_object("group");
  ctx.write32(tree + 4, d);
  ctx.write32(group + kGroupNodeTree, tree);
  EXPECT_EQ(call(FillFromDescription, model, group), 0u);
  EXPECT_EQ(log.back(), "release children");
  // One creation for each permitted level, kMaxTreeDepth in all, plus the closing "release
  // children". The level past the bound is refused before the scene is asked.
  EXPECT_EQ(log.size(), kMaxTreeDepth + 1);
}

}  // namespace
}  // namespace game::exe::test
