// The walk, the draw lists, the sort, the list drawing, the polygon trees
// and the child chains.
#include "engine/interface/interface.h"
#include "engine/objects/draw_lists.h"
#include "engine/state/render_state.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kObjects = 0x08400000u;    // object records, 256 bytes apart
constexpr uint32_t kInstances = 0x08500000u;  // instance records, 128 bytes apart
constexpr uint32_t kHandlers = 0x0E000000u;
constexpr uint32_t kDrivers = 0x08600000u;

class DrawLists : public EngineTest {
 protected:
  DrawLists() {
    const int32_t identity[9] = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};
    for (uint32_t i = 0; i < 9; ++i) plant32(Render::kCameraRotation + 4 * i, static_cast<uint32_t>(identity[i]));
    plant32(Render::kProjectionDistance, 100);
    plant32(Render::kDepthLimit, 1000000);
    plant32(Render::kSideSlopeX, 65536);  // 1.0: x out to the depth
    plant32(Render::kSideSlopeY, 49152);  // 0.75
    plant32(Render::kSideRadiusScaleX, 65536);
    plant32(Render::kSideRadiusScaleY, 65536);
    for (uint32_t i = 0; i < 3; ++i) {
      plant32(Render::kBoundsMin + 4 * i, static_cast<uint32_t>(-4194304));
      plant32(Render::kBoundsMax + 4 * i, 4194304);
    }
    call(ResetObjectLists);
  }
  // Makes kDrivers the current driver table, its polygon driver one that
  // records the polygons it is handed (their records' addresses, in EDX).
  std::vector<uint32_t>& record_drawn_polygons() {
    plant32(Objects::kCurrentDriverTable, kDrivers);
    install_function(0x0E000100u, [this](recomp::GuestContext& c) {
      drawn_.push_back(c.edx);
      c.esp += 4;
    });
    plant32(kDrivers + 4, 0x0E000100u);
    return drawn_;
  }
  uint32_t object(int handle, int32_t radius, uint16_t flags = 0) {
    const uint32_t o = kObjects + 256u * static_cast<uint32_t>(handle);
    plant32(Startup::kObjectHandleTable + 4u * handle, o);
    plant32(o + kObjectRadius, static_cast<uint32_t>(radius));
    plant16(o + kObjectFlags, flags);
    plant16(o + kObjectCommands, 0xFFFF);  // an empty command list
    return o;
  }
  uint32_t instance(int n, int handle, int32_t x, int32_t y, int32_t z) {
    const uint32_t at = kInstances + 128u * static_cast<uint32_t>(n);
    recomp::guest_fill(ctx, at, 0, 128);
    plant32(at + 8, static_cast<uint32_t>(handle));
    plant_dwords(at + 16, {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z)});
    return at;
  }
  int queued(const DrawList& list) { return static_cast<int>((ctx.read32(list.cursor) - ctx.read32(list.start)) / 4); }
  uint32_t record(const DrawList& list, int i) { return ctx.read32(ctx.read32(list.start) + 4u * i); }

 private:
  std::vector<uint32_t> drawn_;
};

ENGINE_TEST_F(DrawLists, CullingAndClipClasses) {
  object(1, 0);
  object(2, 10);
  struct Case {
    int handle;
    int32_t x, y, z;
    int clip;  // -1: culled
  } cases[] = {
      {1, 0, 0, 0, -1},        // at the camera: in front of nothing
      {2, 0, 500, 0, 0},       // straight ahead
      {2, 510, 500, 0, -1},    // ax - rx = hx: culled
      {2, 490, 500, 0, 1},     // ax + rx = hx: the side plane
      {2, 495, 500, 9000, 1},  // crosses a side plane: never tested against the top
      {2, 0, 500, 9000, -1},   // wholly above
      {2, 0, 95, 0, 2},        // crosses the near plane
      {2, 0, 89, 0, -1},       // wholly in front of it
      {2, 0, 500, 385, -1},    // ay - ry = hy (375): culled
      {2, 0, 500, 365, 1},     // ay + ry = hy: the top plane
      {2, 0, 500, 364, 0},     // just inside it
      {2, 0, 1000010, 0, 2},   // depth - r = the depth limit: kept, crossing the far plane
      {2, 0, 1000011, 0, -1},  // wholly beyond it
  };
  for (const Case& c : cases) {
    call(ResetObjectLists);
    call(DrawObjectTree, instance(0, c.handle, c.x, c.y, c.z));
    const DrawList list = sorted_list();
    ASSERT_EQ(queued(list), c.clip < 0 ? 0 : 1) << c.x << " " << c.y << " " << c.z;
    if (c.clip >= 0) {
      EXPECT_EQ(ctx.read8(record(list, 0) + kRecordClip), c.clip) << c.x << " " << c.y << " " << c.z;
      EXPECT_EQ(ctx.read32(record(list, 0) + kRecordInstance), kInstances);
    }
  }
}

// The walk fills the record at the cursor as it goes: an instance culled
// at the side planes has had its clip class cleared, one culled by its depth
// has not reached it.
ENGINE_TEST_F(DrawLists, ACulledInstanceLeavesTheRecordAsFarAsItGot) {
  object(2, 10);
  const DrawList list = sorted_list();
  const uint32_t rec = ctx.read32(ctx.read32(list.cursor));
  for (auto [y, clip] : {std::pair{89, 0xAA}, {500, 0}}) {
    plant8(rec + kRecordClip, 0xAA);
    call(DrawObjectTree, instance(0, 2, 510, y, 0));
    ASSERT_EQ(queued(list), 0) << y;
    EXPECT_EQ(ctx.read8(rec + kRecordClip), clip) << y;
  }
}

// A camera turned about every axis: the record's view x, y and depth are
// the position's dot products with the matrix's columns, and the sort key,
// beyond 32 bits here by the object's sort bias, is split into its words.
ENGINE_TEST_F(DrawLists, RecordsHoldTheViewPositionAndTheWholeKey) {
  const int32_t m[9] = {0x4000, 0x0100, 0x0200, 0x0300, 0x4000, 0x0400, 0x0500, 0x0600, 0x4000};
  for (uint32_t i = 0; i < 9; ++i) plant32(Render::kCameraRotation + 4 * i, static_cast<uint32_t>(m[i]));
  const uint32_t o = object(2, 10);
  plant32(o + kObjectSortBias, 100000);
  const int64_t x = 16, y = 500, z = 32;
  call(DrawObjectTree, instance(0, 2, 16, 500, 32));
  const DrawList list = sorted_list();
  ASSERT_EQ(queued(list), 1);
  const uint32_t rec = record(list, 0);
  const int64_t vx = (x * m[0] + y * m[3] + z * m[6]) >> 14, depth = (x * m[1] + y * m[4] + z * m[7]) >> 14,
                vy = (x * m[2] + y * m[5] + z * m[8]) >> 14;
  EXPECT_EQ((std::array{ctx.read_i32(rec + kRecordX), ctx.read_i32(rec + kRecordDepth), ctx.read_i32(rec + kRecordY)}),
            (std::array{static_cast<int32_t>(vx), static_cast<int32_t>(depth), static_cast<int32_t>(vy)}));
  const uint64_t key = static_cast<uint64_t>((depth + 100000) * (depth + 100000) + vx * vx + vy * vy);
  EXPECT_EQ((std::array{ctx.read32(rec + kRecordKeyHigh), ctx.read32(rec + kRecordKeyLow)}),
            (std::array{static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)}));
  EXPECT_NE(key >> 32, 0u);
}

// A cursor left past the list's slots (aligned, as a cursor walked too far
// would be) queues nothing: the slot word there is not taken as a record.
ENGINE_TEST_F(DrawLists, ACursorPastTheSlotsQueuesNothing) {
  object(2, 10);
  const DrawList list = sorted_list();
  constexpr uint32_t kStray = 0x08700000u;
  const uint32_t past = list.slots + 4 * kListSlots;
  plant32(list.cursor, past);
  plant32(past, kStray);
  recomp::guest_fill(ctx, kStray, 0x5A, 64);
  call(DrawObjectTree, instance(0, 2, 0, 500, 0));
  EXPECT_EQ(ctx.read32(list.cursor), past);
  for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(ctx.read32(kStray + i), 0x5A5A5A5Au) << i;
}

ENGINE_TEST_F(DrawLists, AListHoldsNineteenNinetyNineEntries) {
  object(3, 10, 1);  // the unsorted list
  const uint32_t at = instance(0, 3, 0, 500, 0);
  for (int n = 0; n < 2005; ++n) call(DrawObjectTree, at);
  EXPECT_EQ(queued(unsorted_list()), 1999);
  EXPECT_EQ(queued(sorted_list()), 0);
}

ENGINE_TEST_F(DrawLists, TheSortPutsTheNearestFirstAndKeepsEqualKeysInOrderInShortLists) {
  object(2, 10);
  const int32_t depths[] = {700, 300, 500, 300, 900, 300};
  for (int i = 0; i < 6; ++i) call(DrawObjectTree, instance(i, 2, 0, depths[i], 0));
  Fake& none = fake(kHandlers);
  call(DrawSortedObjects);
  EXPECT_EQ(none.count(), 0u);
  const DrawList list = sorted_list();
  const uint32_t order[] = {1, 3, 5, 2, 0, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ctx.read32(record(list, i) + kRecordInstance), kInstances + 128 * order[i]) << i;
  EXPECT_EQ(ctx.read32(Objects::kCurrentInstance), kInstances + 128 * order[5]);  // drawn to the farthest

  // A long list: sorted by key.
  call(ResetObjectLists);
  for (int i = 0; i < 300; ++i) call(DrawObjectTree, instance(i, 2, 0, 100 + (i * 7919) % 2000, 0));
  call(DrawSortedObjects);
  for (int i = 1; i < 300; ++i)
    EXPECT_LE(ctx.read32(record(list, i - 1) + kRecordKeyLow), ctx.read32(record(list, i) + kRecordKeyLow));
}

ENGINE_TEST_F(DrawLists, ChildrenArePlacedAndWalkedOnlyWhenTheObjectAsksForIt) {
  object(2, 10, 2);  // walk the children
  object(4, 10, 0);
  Fake& turn = fake(Objects::kRotateVectorToRegisters).does([](recomp::GuestContext& c) {
    c.eax = 1;
    c.ebx = 2;
    c.ecx = 3;
  });
  Fake& product = fake(Objects::kMultiplyMatrix);
  const uint32_t root = instance(0, 2, 0, 500, 0);
  const uint32_t a = instance(1, 4, 0, 0, 0), b = instance(2, 4, 0, 0, 0);
  call(ObjectListInsert, root, a);
  EXPECT_EQ(call(ObjectListInsert, root, b), a);
  EXPECT_EQ(call(ObjectListCount, root), 2);
  call(DrawObjectTree, root);
  EXPECT_EQ(queued(sorted_list()), 3);
  EXPECT_EQ(ctx.read_i32(a + kInstancePosition + 4), 502);  // the parent's position plus the turned offset
  EXPECT_EQ(turn.calls()[0].esi, b + kInstanceLocalOffset);
  EXPECT_EQ(turn.calls()[0].ebx, root + kInstanceRotation);
  EXPECT_EQ(product.calls()[0].edi, b + kInstanceRotation);

  plant16(kObjects + 256 * 2 + kObjectFlags, 0);
  call(ResetObjectLists);
  call(DrawObjectTree, root);
  EXPECT_EQ(queued(sorted_list()), 1);
  // A hidden root is not queued, but its children are.
  plant16(kObjects + 256 * 2 + kObjectFlags, 0);
  call(SetObjectHighBit, root);
  call(ResetObjectLists);
  call(DrawObjectTree, root);
  EXPECT_EQ(queued(sorted_list()), 2);
}

ENGINE_TEST_F(DrawLists, LoopsAndBadHandlesEndTheWalk) {
  object(2, 10, 2);
  fake(Objects::kRotateVectorToRegisters).does([](recomp::GuestContext& c) { c.eax = c.ebx = c.ecx = 0; });
  fake(Objects::kMultiplyMatrix);
  const uint32_t root = instance(0, 2, 0, 500, 0);
  plant32(root + kInstanceFirstChild, root);  // its own child
  call(DrawObjectTree, root);
  EXPECT_EQ(queued(sorted_list()), kMaxTreeDepth + 1);  // cut off at the depth limit
  plant32(root + kInstanceFirstChild, 0);

  const uint32_t a = instance(1, 2, 0, 0, 0);
  plant32(root + kInstanceFirstChild, a);
  plant32(a + kInstanceNext, a);  // a chain that loops
  EXPECT_EQ(call(ObjectListCount, root), kMaxChainLength);
  call(ObjectListRemove, root, 0x12345678u);  // not in the chain: nothing, and no hang

  for (uint32_t handle : {2500u, 7u, 0x7FFFFFFFu}) {
    call(ResetObjectLists);
    call(DrawObjectTree, instance(3, static_cast<int>(handle), 0, 500, 0));
    EXPECT_EQ(queued(sorted_list()), 0) << std::hex << handle;
  }
}

ENGINE_TEST_F(DrawLists, ChainOperations) {
  const uint32_t owner = instance(0, 1, 0, 0, 0), a = instance(1, 1, 0, 0, 0), b = instance(2, 1, 0, 0, 0),
                 c = instance(3, 1, 0, 0, 0);
  EXPECT_EQ(call(ObjectListInsert, owner, a), 0u);
  EXPECT_EQ(ctx.read32(a + kInstanceNext), 0u);
  call(ObjectListInsert, owner, b);  // b, a
  call(ObjectListReplace, owner, a, c);  // b, c
  EXPECT_EQ(ctx.read32(b + kInstanceNext), c);
  call(ObjectListRemove, owner, b);  // c
  EXPECT_EQ(ctx.read32(owner + kInstanceFirstChild), c);
  EXPECT_EQ(call(ObjectListCount, owner), 1);
  // b is no longer in the chain (its own link still leads to c): nothing changes
  call(ObjectListRemove, owner, b);
  EXPECT_EQ(ctx.read32(owner + kInstanceFirstChild), c);
  EXPECT_EQ(ctx.read32(c + kInstanceNext), 0u);
  EXPECT_EQ(call(ObjectListCount, owner), 1);
}

ENGINE_TEST_F(DrawLists, RangesWalkCountTreesStrideApart) {
  object(2, 10);
  for (int i = 0; i < 3; ++i) instance(i, 2, 0, 500, 0);
  struct Case {
    int32_t count, stride;
    int queued;
  } cases[] = {{3, 128, 3}, {0, 128, 0}, {-1, 128, 0}, {3, 0, 1}};
  for (const Case& c : cases) {
    call(ResetObjectLists);
    plant32(Objects::kTreeRangeEnd, 0x5A5A5A5Au);
    call(DrawObjectTreeRange, kInstances, c.count, c.stride);
    EXPECT_EQ(queued(sorted_list()), c.queued) << c.count << " " << c.stride;
    // the range's end and stride are left for the walk (none for no records)
    EXPECT_EQ(ctx.read32(Objects::kTreeRangeEnd), c.count > 0 ? kInstances + c.count * c.stride : 0x5A5A5A5Au);
    if (c.count > 0) { EXPECT_EQ(ctx.read_i32(Objects::kTreeRangeStride), c.stride); }
  }
}

ENGINE_TEST_F(DrawLists, DrawingRunsEachObjectsCommandsWithItsTables) {
  plant_dwords(Objects::kClipDriverTables, {kDrivers, kDrivers + 0x100, kDrivers + 0x200, kDrivers + 0x300});
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> seen;  // object, driver table, depth table
  install_function(kHandlers, [&](recomp::GuestContext& c) {
    seen.push_back({c.read32(Objects::kCurrentObject), c.read32(Objects::kCurrentDriverTable),
                    c.read32(Objects::kCurrentToleranceTable)});
    c.esp += 4;
  });
  plant32(Objects::kModelCommandTable + 8, kHandlers);
  const int32_t radii[] = {24000, 24001, 80001};
  for (int h = 0; h < 3; ++h) {
    const uint32_t o = object(h + 1, radii[h], 1);
    // The second word ends the list: past the 40-entry table, or (second
    // object) between two entries.
    const uint8_t end = h == 1 ? 10 : 160;
    plant_bytes(o + kObjectCommands, {8, 0, 0, 0, 0, 0,  // the command of table entry 2
                                      end, 0, 0, 0, 0, 0,
                                      8, 0, 0, 0, 0, 0});
    call(DrawObjectTree, instance(h, h + 1, 400, 500, 0));  // large spheres: clip class 3
  }
  call(DrawObjectList);
  ASSERT_EQ(seen.size(), 3u);
  for (int h = 0; h < 3; ++h) {
    EXPECT_EQ(std::get<0>(seen[h]), kObjects + 256u * (h + 1));
    EXPECT_EQ(std::get<1>(seen[h]), kDrivers + 0x300);  // the side and the near plane
    if constexpr (!Library::kGlide) {
      EXPECT_EQ(std::get<2>(seen[h]), Objects::kDepthTables[h]);
    }
  }
}

ENGINE_TEST_F(DrawLists, PolygonTreesOrderLeavesByPlanes) {
  plant32(Objects::kNormalBase, 10);
  plant32(Objects::kPlaneValueTable + 4 * 11, 50);  // plane 1
  plant32(Objects::kPlaneValueTable + 4 * 9, 50);   // plane -1 reads entry 9, negated
  std::vector<uint32_t>& drawn = record_drawn_polygons();
  const uint32_t tree = 0x08700000u;
  // node(plane 1, threshold 50): first child leaf A, second child leaf B
  auto polygon = [](uint16_t kind, int16_t plane, int32_t threshold) {
    std::vector<uint8_t> r = {static_cast<uint8_t>(kind), 0, static_cast<uint8_t>(plane), static_cast<uint8_t>(plane >> 8),
                              static_cast<uint8_t>(threshold), static_cast<uint8_t>(threshold >> 8), 0, 0, 16, 0, 0, 0,
                              0, 0, 0, 0};
    return r;
  };
  std::vector<uint8_t> bytes = {0xFF, 0xFF, 1, 0, 50, 0, 0, 0, 28, 0};  // second child 28 bytes from +2
  std::vector<uint8_t> leaf_a = {1, 0};
  auto pa = polygon(4, 0, 0);
  leaf_a.insert(leaf_a.end(), pa.begin(), pa.end());  // 18 bytes
  bytes.insert(bytes.end(), leaf_a.begin(), leaf_a.end());
  bytes.insert(bytes.end(), {0, 0});  // padding to +30
  std::vector<uint8_t> leaf_b = {2, 0};
  auto pb1 = polygon(4, 1, 60), pb2 = polygon(4, -1, 0);  // 50 < 60 drawn; -50 < 0 drawn
  leaf_b.insert(leaf_b.end(), pb1.begin(), pb1.end());
  leaf_b.insert(leaf_b.end(), pb2.begin(), pb2.end());
  bytes.insert(bytes.end(), leaf_b.begin(), leaf_b.end());
  plant_bytes(tree, bytes);
  draw_polygon_tree(ctx, tree);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{tree + 10 + 2 + 12, tree + 30 + 2 + 12, tree + 30 + 18 + 12}));
  EXPECT_EQ(ctx.read32(Render::kLeafPolygonCount), 3u);
  EXPECT_EQ(ctx.read32(Render::kDrawnPolygonCount), 3u);

  plant32(Objects::kPlaneValueTable + 4 * 11, 49);  // below the threshold: the second child first
  drawn.clear();
  draw_polygon_tree(ctx, tree);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{tree + 30 + 2 + 12, tree + 30 + 18 + 12, tree + 10 + 2 + 12}));

  plant_bytes(tree, {0, 0});  // an empty leaf
  draw_polygon_tree(ctx, tree);
  plant_bytes(tree, {0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0xFE, 0xFF});  // a node whose second child is itself
  draw_polygon_tree(ctx, tree);
}

ENGINE_TEST_F(DrawLists, ThePolygonTreeCommandDrawsItsDataThroughTheTable) {
  std::vector<uint32_t>& drawn = record_drawn_polygons();
  plant32(Objects::kModelCommandTable + 12, Objects::kCmdDrawPolygonTree);
  // The list: the tree command, its data 4 bytes past the operand, the end.
  const uint32_t list = 0x08700000u;
  plant_bytes(list, {12, 0, 8, 0, 0, 0, 0xFF, 0xFF});
  // A leaf of one polygon of kind 4, no plane test, 16 bytes long.
  const uint32_t tree = list + 2 + 8;
  plant_bytes(tree, {1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0});
  const uint32_t group = ctx.read32(Objects::kSpanGroupNumber);
  run_command_list(ctx, list);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{tree + 2 + 12}));
  EXPECT_EQ(ctx.read32(Objects::kSpanGroupNumber), group + 1);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
