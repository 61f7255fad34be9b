// The polygon drivers, their tails and ends, the quad entries and the queue
// flush, with the clippers, the texture cache and the slot routines faked.
#include <bit>
#include <cmath>
#include <set>
#include <string>

#include "engine/geometry/geometry.h"
#include "engine/geometry/clipping.h"
#include "engine/textures/texture_cache.h"
#include "engine/textures/texture_directory.h"
#include "engine/queue/polygon_queue.h"
#include "software_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kLists = 0x08300000u;    // the corner lists CornerListTable names
constexpr uint32_t kRecord = 0x08310000u;   // a polygon record; EDX at its count
constexpr uint32_t kSlotFakes = 0x0C200000u;

class Drivers : public SoftwareTest {
 protected:
  void SetUp() override {
    SoftwareTest::SetUp();
    for (uint32_t n = 0; n <= kMaxCorners; ++n) {
      const uint32_t list = kLists + 128 * n;
      plant32(Software::kCornerListTable + 4 * n, list);
      for (uint32_t k = 0; k <= n; ++k) plant32(list + 4 * k, Software::kPolygonWorkVertices + 36 * k);
    }
    for (uint32_t s = 0; s < kSlotCount; ++s) {
      plant32(Software::kSpanRoutineSlots + 4 * s, kSlotFakes + 16 * s);
      fake(kSlotFakes + 16 * s).does([this, s](GuestContext& c) { slots.push_back({s, c.eax, c.esi}); });
    }
    // Vertices 0..39: screen x = 10 i, y = 10 i + 1; view words i + 0.25 .. .
    for (uint32_t i = 0; i < 40; ++i) plant_vertex(i, static_cast<float>(i));
    plant32(Software::kVertexBase, 10);
    plant32(Textures::kTextureCount, 20);
    plant32(Software::kQueuePointer, Software::kQueueBase);
    plant_f32(Software::kNearDepthThreshold, 50.0f);
    plant32(Software::kCurrentToleranceTable, Software::kToleranceTable1);
    for (uint32_t r = 0; r < kShadeRamps; ++r) plant32(Software::kShadeRampTable + 4 * r, 0x09000000u + 0x100 * r);
  }
  void plant_vertex(uint32_t index, float f) {
    plant_f32(Software::kScreenVertexTable + 8 * index, 10 * f);
    plant_f32(Software::kScreenVertexTable + 8 * index + 4, 10 * f + 1);
    for (uint32_t w = 0; w < 4; ++w) plant_f32(Software::kViewVertexTable + 16 * index + 4 * w, f + 0.25f * (w + 1));
  }
  // A polygon record: colour, count, vertex numbers, then `extra` halfwords.
  void plant_polygon(uint16_t colour, std::vector<uint16_t> numbers, std::vector<uint16_t> extra = {}) {
    plant16(kRecord - 2, colour);
    plant16(kRecord, static_cast<uint16_t>(numbers.size()));
    uint32_t at = kRecord + 2;
    for (uint16_t n : numbers) plant16(at, n), at += 2;
    for (uint16_t e : extra) plant16(at, e), at += 2;
  }
  void drive(int mode, int variant, uint32_t eax = 0) { run(Software::kDrivers[mode - 1][variant], {.eax = eax, .edx = kRecord}); }
  uint32_t corner(uint32_t k, uint32_t field) { return ctx.read32(Software::kPolygonWorkVertices + 36 * k + field); }
  uint32_t queued() { return (ctx.read32(Software::kQueuePointer) - Software::kQueueBase); }
  // A clipper stand-in that leaves the count as it is (or makes it 0).
  Fake& clipper(uint32_t address, bool removes = false) {
    return fake(address).does([removes](GuestContext& c) {
      if (removes) c.eax = 0;
      c.zf = c.eax == 0;
    });
  }
  struct SlotCall {
    uint32_t slot, eax, esi;
    bool operator==(const SlotCall&) const = default;
  };
  std::vector<SlotCall> slots;
};

SOFTWARE_TEST_F(Drivers, FlatTriangleAtOnce) {
  plant_polygon(0x1234, {0, 1, 2});
  for (uint32_t k = 0; k < 3; ++k) plant32(Software::kPolygonWorkVertices + 36 * k + 8, 0xAAAA), plant32(Software::kPolygonWorkVertices + 36 * k + 16, 0xBBBB);
  drive(1, 0, 0x00000321);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(corner(k, 0), fbits(10.0f * (10 + k)));
    EXPECT_EQ(corner(k, 4), fbits(10.0f * (10 + k) + 1));
    EXPECT_EQ(corner(k, 12), fbits((10 + k) + 0.5f));
    EXPECT_EQ(corner(k, 20), fbits((10 + k) + 1.0f));
    EXPECT_EQ(corner(k, 8), 0xAAAAu);  // the short copy leaves vx and vy
    EXPECT_EQ(corner(k, 16), 0xBBBBu);
  }
  EXPECT_EQ(ctx.read32(Software::kFlatColourWord), 0x1234u);
  const uint32_t list = kLists + 128 * 3;
  EXPECT_EQ(slots, (std::vector<SlotCall>{{0, 3, list}, {1, 3, list}}));
  // The full copy of a clipping variant.
  slots.clear();
  clipper(Clip::kClipPolygonStage1A);
  drive(1, 2);
  EXPECT_EQ(corner(1, 8), fbits(11.25f));
  EXPECT_EQ(corner(1, 16), fbits(11.75f));
  EXPECT_EQ(slots.size(), 2u);
}

SOFTWARE_TEST_F(Drivers, VertexIndexWrapsInItsLowHalf) {
  plant_vertex(0x00010001u, 77.0f);
  plant32(Software::kVertexBase, 0x0001FFFFu);
  plant_polygon(1, {2, 2, 2});
  drive(1, 0);
  EXPECT_EQ(corner(0, 0), fbits(770.0f));
}

SOFTWARE_TEST_F(Drivers, TexturedModeData) {
  plant_polygon(7, {0, 1, 2}, {static_cast<uint16_t>(-5), 300, 1, 2, 3, 4, 9, 0});
  drive(3, 0);
  EXPECT_EQ(corner(0, 24), fbits(-5.0f));
  EXPECT_EQ(corner(0, 28), fbits(300.0f));
  EXPECT_EQ(corner(2, 28), fbits(4.0f));
  EXPECT_EQ(ctx.read32(Software::kCurrentTexture), 9u);
  EXPECT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0].slot, 5u);
  // Mode 9: the object's routine set in slots 10 and 11.
  slots.clear();
  drive(9, 0);
  EXPECT_EQ(slots, (std::vector<SlotCall>{{10, 3, kLists + 384}, {11, 3, kLists + 384}}));
  // A texture index past the directory's records: dropped.
  slots.clear();
  plant_polygon(7, {0, 1, 2}, {1, 1, 1, 1, 1, 1, 20, 0});
  drive(3, 0);
  EXPECT_TRUE(slots.empty());
  EXPECT_EQ(ctx.read32(Software::kCurrentTexture), 9u);
}

SOFTWARE_TEST_F(Drivers, RampModeData) {
  plant_polygon(7, {0, 1, 2}, {static_cast<uint16_t>(-3), 4, 5, 6});
  drive(2, 0);
  EXPECT_EQ(corner(0, 24), fbits(-3.0f));
  EXPECT_EQ(ctx.read32(Software::kCurrentShadeRamp), 0x09000600u);
  EXPECT_EQ(slots, (std::vector<SlotCall>{{3, 3, kLists + 384}, {4, 3, kLists + 384}}));
  slots.clear();
  plant_polygon(7, {0, 1, 2}, {1, 1, 1, static_cast<uint16_t>(kShadeRamps)});  // past the ramp table: dropped
  drive(2, 0);
  EXPECT_TRUE(slots.empty());
}

SOFTWARE_TEST_F(Drivers, CornerCountsOutsideTheListsAreDropped) {
  for (size_t count : {size_t{0}, size_t{25}, size_t{300}}) {
    plant32(Software::kPolygonWorkVertices, 0x5EED);
    plant_polygon(1, std::vector<uint16_t>(count, 1));
    drive(1, 0);
    EXPECT_TRUE(slots.empty()) << count;
    EXPECT_EQ(corner(0, 0), 0x5EEDu) << count;
  }
  plant_polygon(1, std::vector<uint16_t>(24, 1));
  drive(1, 0);
  EXPECT_EQ(slots.size(), 2u);
}

SOFTWARE_TEST_F(Drivers, ClippingVariants) {
  Fake& stage1 = clipper(Clip::kClipPolygonStage1C, true);
  Fake& stage2 = clipper(Clip::kClipPolygonStage2C);
  plant_polygon(7, {0, 1, 2}, {0, 0, 0, 0, 0, 0, 1, 0});
  drive(3, 3);  // V12, Stage 1 removes it
  EXPECT_EQ(stage1.count(), 1u);
  EXPECT_EQ(stage2.count(), 0u);
  EXPECT_TRUE(slots.empty());
  drive(3, 1);  // V2
  EXPECT_EQ(stage2.count(), 1u);
  EXPECT_EQ(slots.size(), 2u);
}

SOFTWARE_TEST_F(Drivers, NearPolygonsOfModesFiveAndEight) {
  for (uint32_t i = 10; i < 13; ++i) plant_f32(Software::kViewVertexTable + 16 * i + 4, 50.0f);
  clipper(Clip::kClipPolygonStage1C);
  clipper(Clip::kClipPolygonStage2C);
  plant_polygon(7, {0, 1, 2}, {0, 0, 0, 0, 0, 0, 1, 0});
  drive(5, 0);  // every vz at the threshold: drawn at once
  EXPECT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[1].slot, 6u);
  EXPECT_EQ(queued(), 0u);
  for (int variant = 0; variant < 4; ++variant) {
    slots.clear();
    drive(8, variant);
    EXPECT_EQ(slots[0].slot, 0u) << variant;
    EXPECT_EQ(slots[1].slot, 1u);
  }
  plant_f32(Software::kViewVertexTable + 16 * 11 + 4, 49.5f);  // one corner nearer
  slots.clear();
  drive(5, 0);
  EXPECT_TRUE(slots.empty());
  EXPECT_EQ(queued(), 36u * 4);
  EXPECT_EQ(ctx.read32(Software::kQueueBase + 36 * 3 + 24), Software::kDrawPolygonCTail);
  for (int variant = 0; variant < 4; ++variant) {
    slots.clear();
    drive(8, variant);
    EXPECT_EQ(slots[0].slot, 5u) << variant;
    EXPECT_EQ(slots[1].slot, 9u);
  }
  // The far ones finish through the shared ends the drivers jump to.
  plant_f32(Software::kViewVertexTable + 16 * 11 + 4, 50.0f);
  Fake& flat_end = fake(Software::kDrawFlatEnd);
  Fake& textured_end = fake(Software::kDrawTexturedEnd);
  slots.clear();
  drive(8, 0);
  EXPECT_EQ(flat_end.count(), 1u);
  drive(5, 0);
  EXPECT_EQ(textured_end.count(), 1u);
  EXPECT_TRUE(slots.empty());
}

SOFTWARE_TEST_F(Drivers, QueuedModesAndTheQueueLimit) {
  plant_polygon(0x4321, {0, 1, 2});
  plant32(Software::kSpanRoutineSlots + 28, 0x77);
  plant32(Software::kSpanRoutineSlots + 32, 0x88);
  drive(10, 0, 0x00050000);
  const uint32_t header = Software::kQueueBase + 36 * 3;
  EXPECT_EQ(ctx.read32(header), 3u);
  EXPECT_EQ(ctx.read32(header + 4), 0x00054321u);
  EXPECT_EQ(ctx.read32(header + 8), 0xFFFFFFFFu);
  EXPECT_EQ(ctx.read32(header + 12), Software::kToleranceTable1);
  EXPECT_EQ(ctx.read32(header + 16), 0x77u);
  EXPECT_EQ(ctx.read32(header + 20), 0x88u);
  EXPECT_EQ(ctx.read32(header + 24), Software::kDrawHalfFlatTail);
  EXPECT_EQ(ctx.read32(Software::kQueueBase + 36 + 4), corner(1, 4));
  plant32(Software::kQueuePointer, Software::kQueueBase + 36 * 2499);
  plant_polygon(1, std::vector<uint16_t>(24, 1), std::vector<uint16_t>(48, 0));
  plant16(kRecord + 2 + 48 + 96, 1);  // texture 1
  drive(6, 0);
  EXPECT_EQ(ctx.read32(Software::kQueuePointer), Software::kQueueBase + 36 * (2499 + 25));
  EXPECT_EQ(ctx.read32(Software::kQueueBase + 36 * (2499 + 24) + 24), Software::kDrawPolygonATail);
  plant32(Software::kQueuePointer, Software::kQueueBase + 36 * 2500);
  drive(7, 0);
  EXPECT_EQ(ctx.read32(Software::kQueuePointer), Software::kQueueBase + 36 * 2500);
  // mode 7 queues with its own tail
  plant32(Software::kQueuePointer, Software::kQueueBase);
  drive(7, 0);
  EXPECT_EQ(ctx.read32(Software::kQueuePointer), Software::kQueueBase + 36 * 25);
  EXPECT_EQ(ctx.read32(Software::kQueueBase + 36 * 24 + 24), Software::kDrawPolygonBTail);
}

SOFTWARE_TEST_F(Drivers, AngleCoordinatesMadeConsistent) {
  // Angle coordinates (u, v) per vertex; the second's u lies across the wrap.
  plant32(Software::kAngleCoordTable + 4 * 10, 0x00200010u);
  plant32(Software::kAngleCoordTable + 4 * 11, 0x00203000u);
  plant32(Software::kAngleCoordTable + 4 * 12, 0x00300020u);
  plant_polygon(7, {0, 1, 2}, {3, 0});  // texture 3
  const uint32_t list = kLists + 128 * 3;
  std::vector<uint32_t> list_before;
  for (uint32_t k = 0; k < 4; ++k) list_before.push_back(ctx.read32(list + 4 * k));
  drive(4, 0);
  EXPECT_EQ(ctx.read32(Software::kCurrentTexture), 3u);
  // Wrapped as integers (some raised by 0x4000), then made floats.
  const float u[3] = {16, 0x3000, 32}, v[3] = {32, 32, 48};
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(std::fmod(std::bit_cast<float>(corner(k, 24)), 16384.0f), u[k]) << k;
    EXPECT_EQ(std::fmod(std::bit_cast<float>(corner(k, 28)), 16384.0f), v[k]) << k;
  }
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ctx.read32(list + 4 * k), list_before[k]);
  EXPECT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0].esi, list);
}

SOFTWARE_TEST_F(Drivers, TailsAndEnds) {
  struct Case {
    uint32_t routine, edge, span;
  } cases[] = {{Software::kDrawPolygonCTail, 7, 8}, {Software::kDrawPolygonATail, 5, 12}, {Software::kDrawPolygonBTail, 5, 13},
               {Software::kDrawHalfFlatTail, 0, 2},  {Software::kDrawFlatEnd, 0, 1},       {Software::kDrawTexturedEnd, 5, 6}};
  for (const Case& c : cases) {
    slots.clear();
    run(c.routine, {.eax = 4, .esi = 0x1234});
    EXPECT_EQ(slots, (std::vector<SlotCall>{{c.edge, 4, 0x1234}, {c.span, 4, 0x1234}}));
  }
}

// The queue takes a polygon only at a record boundary inside it, below its
// limit, of 1 to 48 corners, and says so; the header's last two words, which
// it has no field for, are left as they were.
SOFTWARE_TEST_F(Drivers, TheQueueTakesWholeRecordsInsideItAndSaysSo) {
  constexpr uint32_t kCornerList = 0x08700000u, kCornerRecords = 0x08710000u;
  for (uint32_t k = 0; k < 49; ++k) {
    plant32(kCornerList + 4 * k, kCornerRecords + kQueueUnit * k);
    recomp::guest_fill(ctx, kCornerRecords + kQueueUnit * k, static_cast<uint8_t>(k + 1), kQueueUnit);
  }
  const uint32_t base = Queue::kMainQueue;
  const struct {
    uint32_t at;
    int32_t n;
    bool queued;
  } cases[] = {{base, 3, true},        {base + 4, 3, false},          {base - kQueueUnit, 3, false},
               {base, 0, false},       {base, 49, false},             {base, 48, true},
               {base + kQueueUnit * 2499, 48, true}, {base + kQueueUnit * 2500, 3, false}};
  for (auto c : cases) {
    plant32(Queue::kMainQueueWritePos, c.at);
    const uint32_t header = c.at + kQueueUnit * static_cast<uint32_t>(std::max(c.n, 0));
    plant_dwords(header + 28, {0x5A5A5A5Au, 0x5A5A5A5Au});
    EXPECT_EQ(queue_polygon(ctx, kCornerList, c.n, 0x1234u), c.queued) << std::hex << c.at << " " << c.n;
    EXPECT_EQ(ctx.read32(Queue::kMainQueueWritePos), c.queued ? header + kQueueUnit : c.at) << std::hex << c.at;
    if (c.queued) {
      EXPECT_EQ(ctx.read32(header + kQueuedCount), static_cast<uint32_t>(c.n));
      EXPECT_EQ(ctx.read32(header + kQueuedTail), 0x1234u);
      EXPECT_EQ((std::array{ctx.read32(header + 28), ctx.read32(header + 32)}), (std::array{0x5A5A5A5Au, 0x5A5A5A5Au}));
      EXPECT_EQ(ctx.read8(c.at + kQueueUnit * static_cast<uint32_t>(c.n) - 1), static_cast<uint8_t>(c.n));  // the last corner
    }
  }
}

SOFTWARE_TEST_F(Drivers, FlushDrawsNewestFirst) {
  // Three polygons queued P1, P2, P3 by three tails that record their order.
  std::vector<uint32_t> drawn;
  for (uint32_t p = 1; p <= 3; ++p) {
    fake(0x0C300000u + 16 * p).does([&drawn, p, this](GuestContext& c) {
      drawn.push_back(p);
      EXPECT_EQ(c.esi, Software::kVertexPointerList);
      EXPECT_EQ(c.eax, p + 2);
      EXPECT_EQ(c.read32(Software::kFlatColourWord), 0x100 + p);
      EXPECT_EQ(c.read32(Software::kCurrentTexture), 0x200 + p);
      // the tolerance table, then slots 7 and 8, each from its own header word
      EXPECT_EQ(c.read32(Software::kCurrentToleranceTable), 0x300 + p);
      EXPECT_EQ(c.read32(Software::kSpanRoutineSlots + 4 * 7), 0x400 + p);
      EXPECT_EQ(c.read32(Software::kSpanRoutineSlots + 4 * 8), 0x500 + p);
      EXPECT_EQ(c.read32(Software::kVertexPointerList), c.ebp - 36 * (p + 2));
    });
    plant_polygon(static_cast<uint16_t>(0x100 + p), std::vector<uint16_t>(p + 2, 1));
    const uint32_t before = ctx.read32(Software::kQueuePointer);
    drive(10, 0);
    plant32(ctx.read32(Software::kQueuePointer) - 12, 0x0C300000u + 16 * p);
    plant32(ctx.read32(Software::kQueuePointer) - 28, 0x200 + p);  // the header's texture word
    plant32(ctx.read32(Software::kQueuePointer) - 24, 0x300 + p);
    plant32(ctx.read32(Software::kQueuePointer) - 20, 0x400 + p);
    plant32(ctx.read32(Software::kQueuePointer) - 16, 0x500 + p);
    ASSERT_GT(ctx.read32(Software::kQueuePointer), before);
  }
  const uint32_t stamp = ctx.read32(Software::kSpanPassStamp), end = ctx.read32(Software::kQueuePointer);
  run(Software::kFlushPolygonsCore, {.ebp = 0x4444});
  EXPECT_EQ(drawn, (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(ctx.ebp, 0x4444u);
  EXPECT_EQ(ctx.read32(Software::kSpanPassStamp), stamp + 1);
  EXPECT_EQ(ctx.read32(Software::kQueuePointer), end);  // a second flush draws them again
  EXPECT_EQ(ctx.read32(Software::kFlatColourWord), 0x101u);
  EXPECT_EQ(ctx.read32(Software::kFlushBase), Software::kQueueBase);
  // The second queue, empty: only FlushBase and the stamp change.
  plant32(Software::kQueuePointerB, Software::kQueueBaseB);
  run(Software::kFlushPolygonListCore);
  EXPECT_EQ(ctx.read32(Software::kFlushBase), Software::kQueueBaseB);
  EXPECT_EQ(ctx.read32(Software::kSpanPassStamp), stamp + 2);
  EXPECT_EQ(drawn.size(), 3u);
}

SOFTWARE_TEST_F(Drivers, FlushDrawsPolygonsLargerThanTheList) {
  // Clipping leaves polygons of up to 30 corners; VertexPointerList holds 28
  // and the closing slot. Polygons of 3, 29, 30 and 4 corners queued: each is
  // drawn, newest first, from a list naming its corners in order with a free
  // slot after them, and nothing is written past VertexPointerList's room.
  struct Drawn {
    uint32_t count;
    bool in_vertex_list, corners_in_order;
  };
  std::vector<Drawn> drawn;
  uint32_t sp = 0;  // the flush's caller's stack pointer: a list on the stack lies wholly below the return address
  Fake& tail = fake(0x0C400000u).does([&drawn, &sp](GuestContext& c) {
    bool in_order = true;
    for (uint32_t k = 0; k < c.eax; ++k) in_order = in_order && c.read32(c.esi + 4 * k) == c.ebp - 36 * (c.eax - k);
    if (c.esi != Software::kVertexPointerList) { EXPECT_LE(c.esi + 4 * (c.eax + 1), sp - 4) << c.eax << " corners"; }
    // The edge routine closes the list with its first corner.
    c.write32(c.esi + 4 * c.eax, c.read32(c.esi));
    drawn.push_back({c.eax, c.esi == Software::kVertexPointerList, in_order});
  });
  uint32_t at = Software::kQueueBase;
  for (uint32_t n : {3u, 29u, 30u, 4u}) {
    at += 36 * n;
    plant_dwords(at, {n, 0, 0, 0, 0, 0, 0x0C400000u});
    at += 36;
  }
  plant32(Software::kQueuePointer, at);
  const uint32_t after_list = Software::kVertexPointerList + 4 * kVertexPointerSlots;
  plant32(after_list, 0x5EED);
  sp = ctx.esp;
  run(Software::kFlushPolygonsCore);
  ASSERT_EQ(drawn.size(), 4u);
  const Drawn want[] = {{4, true, true}, {30, false, true}, {29, false, true}, {3, true, true}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(drawn[i].count, want[i].count) << i;
    EXPECT_EQ(drawn[i].in_vertex_list, want[i].in_vertex_list) << i;
    EXPECT_TRUE(drawn[i].corners_in_order) << i;
  }
  EXPECT_EQ(ctx.read32(after_list), 0x5EEDu);
  // A header whose count reaches below the queue's start ends the flush; one
  // of more corners than the queue takes is passed over.
  plant_dwords(Software::kQueueBase + 36 * 2, {9, 0, 0, 0, 0, 0, 0x0C400000u});
  plant32(Software::kQueuePointer, Software::kQueueBase + 36 * 3);
  run(Software::kFlushPolygonsCore);
  EXPECT_EQ(tail.count(), 4u);
  plant_dwords(Software::kQueueBase + 36 * 49, {49, 0, 0, 0, 0, 0, 0x0C400000u});
  plant_dwords(Software::kQueueBase + 36 * 53, {3, 0, 0, 0, 0, 0, 0x0C400000u});
  plant32(Software::kQueuePointer, Software::kQueueBase + 36 * 54);
  run(Software::kFlushPolygonsCore);
  EXPECT_EQ(tail.count(), 5u);
  EXPECT_EQ(drawn.back().count, 3u);
}

SOFTWARE_TEST_F(Drivers, QuadEntries) {
  plant_dwords(Software::kCameraPosition, {100, 200, 300});
  auto& rotate = fake(Geometry::kRotateVectorToRegisters).does([](GuestContext& c) {
    c.eax = c.read32(c.esi), c.ebx = c.read32(c.esi + 4), c.ecx = c.read32(c.esi + 8);
  });
  Fake& full = fake(Clip::kClipPolygonFull).does([](GuestContext& c) {
    c.eax = 4;
    c.esi = kLists + 128 * 4;
  });
  plant32(Software::kNearDistance, 10);
  constexpr uint32_t kQuad = 0x08320000u;
  plant_dwords(kQuad, {110, 210, 305});
  plant32(kQuad + 36, 6);
  run(Software::kDrawPolygonBCore, {.esi = kQuad, .ebp = 0x3333});
  EXPECT_EQ(ctx.ebp, 0x3333u);
  EXPECT_EQ(rotate.last().ebx, Software::kCameraMatrix);
  EXPECT_EQ(ctx.read32(kQuad), 110u);  // depth 10 = D: dropped, untouched
  EXPECT_EQ(full.count(), 0u);
  plant_dwords(kQuad, {110, 211, 305});
  run(Software::kDrawPolygonBCore, {.esi = kQuad});
  EXPECT_EQ(ctx.read32(kQuad + 4), 11u);
  EXPECT_EQ(ctx.read32(Software::kCurrentTexture), 6u);
  EXPECT_EQ(ctx.read32(Software::kQueueBase + 36 * 4 + 24), Software::kDrawPolygonBTail);
  EXPECT_EQ(ctx.read32(Software::kQueueBase + 36 * 4 + 8), 6u);
  // each entry queues with its own tail, the next record after the last
  const std::pair<uint32_t, uint32_t> entries[] = {{Software::kDrawPolygonACore, Software::kDrawPolygonATail},
                                                   {Software::kDrawPolygonCCore, Software::kDrawPolygonCTail}};
  for (uint32_t k = 0; k < 2; ++k) {
    plant_dwords(kQuad, {110, 211 + k, 305});
    plant32(kQuad + 36, 7 + k);
    run(entries[k].first, {.esi = kQuad});
    EXPECT_EQ(ctx.read32(kQuad + 4), 11u + k);
    const uint32_t header = Software::kQueueBase + 36 * (4 + 5 * (k + 1));
    EXPECT_EQ(ctx.read32(header + 24), entries[k].second) << k;
    EXPECT_EQ(ctx.read32(header + 8), 7u + k) << k;
  }
}

}  // namespace

// Both builds: the do-nothing bodies return at once, and no other routine of
// the software back end is registered at a KOSVELT address.
class SoftwareRegistration : public EngineTest {
 protected:
  static bool name_is_polygon_entry(const std::string& name) {
    return name == "DrawPolygonACore" || name == "DrawPolygonBCore" || name == "DrawPolygonCCore";
  }
};

ENGINE_TEST_F(SoftwareRegistration, OnlyTheDoNothingBodiesInBothLibraries) {
  for (uint32_t body : {Software::kNoOperationBody, Software::kNoOperationBody2, Software::kNoOperationBody3,
                        Software::kNoOperationBody4, Software::kNoOperationBody5, Software::kNoOperationBody6,
                        Software::kNoOperationBody7, Software::kEmptyRoutine1, Software::kEmptyRoutine2}) {
    ctx.eax = 0x1111, ctx.ebx = 0x2222;
    const uint32_t sp = ctx.esp;
    ctx.push32(0);
    recomp::call_guest_address(ctx, body);
    EXPECT_EQ(ctx.esp, sp);
    EXPECT_EQ(ctx.eax, 0x1111u);
  }
  if constexpr (Library::kGlide) return;
  // The names registered at Kovra's software addresses must not appear at a
  // KOSVELT address, but for the do-nothing bodies.
#define ENGINE_SOFTWARE_ADDRESS(name, address) address,
  const std::set<uint32_t> software = {KOVRA_SOFTWARE_ROUTINES(ENGINE_SOFTWARE_ADDRESS)};
#undef ENGINE_SOFTWARE_ADDRESS
  const std::set<std::string> both = {"NoOperationBody",  "NoOperationBody2", "NoOperationBody3", "NoOperationBody4",
                                      "NoOperationBody5", "NoOperationBody6", "NoOperationBody7", "EmptyRoutine1",
                                      "EmptyRoutine2"};
  std::set<std::string> names;
  for (const recomp::RoutineInfo& r : recomp::registered_routines()) {
    const std::string name = r.name;
    if (software.count(r.address) != 0 || name.starts_with("DrawSpans") || name.starts_with("FillSpan") ||
        name == "PolygonDriver")
      names.insert(name);
  }
  ASSERT_GT(names.size(), 30u);
  for (const recomp::RoutineInfo& r : recomp::registered_routines()) {
    // The polygon entries are in both libraries too, each with its own body
    // (KOSVELT's queues for Glide).
    const bool polygon_entry = name_is_polygon_entry(r.name);
    if (r.address >> 24 == 0x15 && names.count(r.name) != 0 && !polygon_entry) {
      EXPECT_TRUE(both.count(r.name) != 0) << r.name;
    }
  }
}

}  // namespace game::engine::ENGINE_NS::test

namespace game::engine::ENGINE_NS::test {
namespace {

// Whole polygons through the real edge and span routines: the drivers' slots
// hold ScanEdgesA with the solid and the half-translucent fills.
class PolygonFrame : public Drivers {
 protected:
  void SetUp() override {
    Drivers::SetUp();
    plant32(Software::kSpanRoutineSlots + 4 * 0, Software::kScanEdgesA);
    plant32(Software::kSpanRoutineSlots + 4 * 1, Software::kFillSpanSolid);
    plant32(Software::kSpanRoutineSlots + 4 * 2, Software::kFillSpanHalf565);
    // Four screen vertices of a quad, corners off the pixel centres.
    const float xy[4][2] = {{3.3f, 1.2f}, {29.6f, 1.2f}, {29.6f, 14.7f}, {3.3f, 14.7f}};
    for (uint32_t i = 0; i < 4; ++i) {
      plant_f32(Software::kScreenVertexTable + 8 * (10 + i), xy[i][0]);
      plant_f32(Software::kScreenVertexTable + 8 * (10 + i) + 4, xy[i][1]);
      plant_f32(Software::kViewVertexTable + 16 * (10 + i) + 12, 0.5f);
    }
  }
};

SOFTWARE_TEST_F(PolygonFrame, SharedEdgeIsBlendedOnce) {
  // Two half-translucent triangles over the quad's diagonal, queued and
  // flushed: a pixel drawn twice would be blended twice.
  fill_frame(0, 16);
  plant_polygon(0xFFFF, {0, 1, 2});
  drive(10, 0);
  plant_polygon(0xFFFF, {0, 2, 3});
  drive(10, 0);
  run(Software::kFlushPolygonsCore);
  int once = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const uint16_t p = pixel(x, y);
      ASSERT_TRUE(p == 0 || p == 0x7BEF) << x << "," << y << " " << p;
      once += p == 0x7BEF;
    }
  EXPECT_EQ(once, 27 * 14);  // columns 3..29 (centres right of 3.3, not right of 29.6), lines 1..14
}

SOFTWARE_TEST_F(PolygonFrame, SolidQuadRecordedAndHidingLaterPasses) {
  fill_frame(0, 16);
  plant_polygon(0x1234, {0, 1, 2, 3});
  drive(1, 0);
  EXPECT_EQ(pixel(3, 1), 0x1234);
  EXPECT_EQ(pixel(29, 14), 0x1234);
  EXPECT_EQ(pixel(2, 1), 0);
  EXPECT_EQ(pixel(30, 14), 0);
  EXPECT_EQ(pixel(10, 15), 0);
  EXPECT_EQ(records(5).size(), 1u);
  // The same quad again in the same pass is hidden by its own records.
  plant_polygon(0x4321, {0, 1, 2, 3});
  drive(1, 0);
  EXPECT_EQ(pixel(10, 5), 0x1234);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
