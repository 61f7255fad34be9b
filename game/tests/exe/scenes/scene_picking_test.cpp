// Picking cell objects, scene objects and hover markers from a view point,
// and the scene object nearest to a world point.
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/shell/memory_helpers.h"
#include "scenes/scene_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class ScenePickingTest : public PlantedScenesTest {
 protected:
  static constexpr uint32_t kMap = 0x09300000u;

  ScenePickingTest() {
    // The view shows world x, y divided by 100; points below height 0 are
    // behind the camera.
    stand_in(ProjectToScreen, [](GuestContext& c, uint32_t point, uint32_t out) -> int32_t {
      if (c.read_i32(point + 8) < 0) return 0;
      c.write32(out, static_cast<uint32_t>(c.read_i32(point) / 100));
      c.write32(out + 4, static_cast<uint32_t>(c.read_i32(point + 4) / 100));
      return 1;
    });
    // A 4 x 1 map of class-1 cells without units.
    stand_in(GetMapCell, [](GuestContext&, uint32_t x, uint32_t y) -> uint32_t {
      return (x & 0xff) < 4 && (y & 0xff) == 0 ? kMap + kMapCellSize * (x & 0xff) : 0u;
    });
    for (uint32_t x = 0; x < 4; ++x) {
      plant8(kMap + kMapCellSize * x + kCellClass, 1);
      plant16(kMap + kMapCellSize * x + kCellOccupantId, kNoUnit);
    }
  }
  void place(uint32_t record, int32_t x, int32_t y, int32_t z = 0) {
    plant32(record + kObjectX, static_cast<uint32_t>(x));
    plant32(record + kObjectY, static_cast<uint32_t>(y));
    plant32(record + kObjectZ, static_cast<uint32_t>(z));
  }
  void cell(uint32_t i, uint8_t cell_x, int32_t x, int32_t y, int32_t z = 0) {
    place(cell_object(i), x, y, z);
    plant8(cell_object(i) + kCellObjectCellX, cell_x);
    plant8(cell_object(i) + kCellObjectCellY, 0);
  }
  uint32_t pick(int32_t x, int32_t y, int32_t limit, int32_t occupied) {
    plant32(kWord, 0x5555);
    return call(PickCellAtScreenPoint, x, y, limit, limit, occupied, kWord);
  }
};

TEST_F(ScenePickingTest, TheNearestCellWithinTheLimitsWins) {
  plant32(kCellObjectCount, 0);
  EXPECT_EQ(pick(0, 0, 50, 0), 0u);
  EXPECT_EQ(ctx.read32(kWord), 0u);

  cell(0, 0, 1000, 1000, -1);  // behind the camera
  cell(1, 1, 1500, 1000);      // (15, 10)
  cell(2, 2, 1200, 1200);      // (12, 12): dx + dy 4 from (10, 10)
  cell(3, 3, 1000, 1400);      // (10, 14): 4 too, later
  plant32(kCellObjectCount, 4);
  EXPECT_EQ(pick(10, 10, 50, 0), cell_object(2));
  EXPECT_EQ(ctx.read32(kWord), 2u);
  EXPECT_EQ(pick(10, 10, 5, 0), cell_object(2));
  EXPECT_EQ(pick(10, 10, 2, 0), 0u);  // 2 away on an axis is not within 2
  EXPECT_EQ(pick(15, 10, 1, 0), cell_object(1));

  // Only cells of a higher class or with a unit on them count when asked.
  EXPECT_EQ(pick(10, 10, 50, 1), 0u);
  plant16(kMap + kMapCellSize * 3 + kCellOccupantId, 7);
  EXPECT_EQ(pick(10, 10, 50, 1), cell_object(3));
  plant8(kMap + kMapCellSize * 1 + kCellClass, 2);
  EXPECT_EQ(pick(15, 10, 50, 1), cell_object(1));
  cell(3, 9, 1000, 1500);  // off the map: not a candidate when occupied cells are asked for
  EXPECT_EQ(pick(10, 15, 3, 1), 0u);
  EXPECT_EQ(pick(10, 15, 3, 0), cell_object(3));
}

TEST_F(ScenePickingTest, SceneObjectsByViewPointAndByWorldPoint) {
  plant32(kSceneObjectCount, 3);
  place(scene_object(0), 2000, 2000);
  place(scene_object(1), 1100, 1000);
  place(scene_object(2), 1000, 1100);
  plant32(kWord, 0x5555);
  EXPECT_EQ(call(PickSceneObjectAtScreenPoint, 10, 10, 40, 40, kWord), scene_object(1));
  EXPECT_EQ(ctx.read32(kWord), 1u);
  plant32(kWord, 0x5555);
  EXPECT_EQ(call(PickSceneObjectAtScreenPoint, 50, 50, 5, 5, kWord), 0u);
  EXPECT_EQ(ctx.read32(kWord), 0x5555u);

  EXPECT_EQ(call(FindSceneObjectNear, 1000, 1000, 0, 5000, 5000, 5000, kWord), scene_object(1));
  EXPECT_EQ(call(FindSceneObjectNear, 2000, 2000, 100, 5000, 5000, 100, kWord), 0u);  // dz = 100 is not below it
  EXPECT_EQ(call(FindSceneObjectNear, 2000, 2000, 99, 5000, 5000, 100, kWord), scene_object(0));
  EXPECT_EQ(ctx.read32(kWord), 0u);
}

// A point as far as the limit on either axis is not within it, and only the
// table's records are looked at.
TEST_F(ScenePickingTest, TheLimitOnEachAxisAndTheTablesEnd) {
  plant32(kSceneObjectCount, 2);
  place(scene_object(0), 1200, 1000);  // (12, 10)
  place(scene_object(1), 1000, 1300);  // (10, 13)
  place(scene_object(2), 1000, 1000);  // past the table, on the point
  struct Case {
    int32_t max_dx, max_dy;
    uint32_t found;
  } cases[] = {{2, 10, scene_object(1)}, {10, 3, scene_object(0)}, {2, 3, 0}, {3, 4, scene_object(0)}};
  for (const Case& c : cases) {
    EXPECT_EQ(call(PickSceneObjectAtScreenPoint, 10, 10, c.max_dx, c.max_dy, kWord), c.found)
        << c.max_dx << " " << c.max_dy;
  }
  cell(0, 0, 1200, 1000);
  cell(1, 1, 1000, 1300);
  plant32(kCellObjectCount, 2);
  EXPECT_EQ(call(PickCellAtScreenPoint, 10, 10, 2, 10, 0, kWord), cell_object(1));
  EXPECT_EQ(call(PickCellAtScreenPoint, 10, 10, 10, 3, 0, kWord), cell_object(0));
  EXPECT_EQ(call(PickCellAtScreenPoint, 10, 10, 2, 3, 0, kWord), 0u);
}

// Of two markers as near, the first is taken; a marker as far as the limit
// on the vertical axis is not within it.
TEST_F(ScenePickingTest, HoverMarkersTies) {
  stand_in(Distance, [](GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::abs(x1 - x2) + std::abs(y1 - y2);
  });
  for (uint32_t k = 0; k < 9; ++k) place(kHoverMarkers + kObjectHeaderSize * k, 50000, 50000);
  place(kHoverMarkers + kObjectHeaderSize * 2, 1000, 1500);  // (10, 15)
  place(kHoverMarkers + kObjectHeaderSize * 5, 1500, 1000);  // (15, 10)
  EXPECT_EQ(call(FindListedObjectAt, 10, 10, 640, 480, kWord, kOtherWord), kHoverMarkers + 2 * kObjectHeaderSize);
  EXPECT_EQ(ctx.read32(kWord), 2u);
  EXPECT_EQ(call(FindListedObjectAt, 10, 10, 640, 5, kWord, kOtherWord), kHoverMarkers + 5 * kObjectHeaderSize);
  EXPECT_EQ(call(FindListedObjectAt, 10, 10, 5, 5, kWord, kOtherWord), 0u);
}

TEST_F(ScenePickingTest, HoverMarkersLeaveTheCentreOut) {
  stand_in(Distance, [](GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::abs(x1 - x2) + std::abs(y1 - y2);
  });
  for (uint32_t k = 0; k < 9; ++k) place(kHoverMarkers + kObjectHeaderSize * k, 3000 + 100 * static_cast<int32_t>(k), 0);
  place(kHoverMarkers + kObjectHeaderSize * 8, 0, 0);
  plant32(kWord, 9);
  plant32(kOtherWord, 9);
  EXPECT_EQ(call(FindListedObjectAt, 0, 0, 640, 480, kWord, kOtherWord), kHoverMarkers);
  EXPECT_EQ(ctx.read32(kWord), 0u);
  EXPECT_EQ(ctx.read32(kOtherWord), 30u);
  EXPECT_EQ(call(FindListedObjectAt, 33, 0, 640, 480, kWord, kOtherWord), kHoverMarkers + 3 * kObjectHeaderSize);
  EXPECT_EQ(ctx.read32(kWord), 3u);
  EXPECT_EQ(call(FindListedObjectAt, 0, 0, 30, 480, kWord, kOtherWord), 0u);
  EXPECT_EQ(ctx.read32(kWord), 0u);
  EXPECT_EQ(ctx.read32(kOtherWord), 0u);
}

}  // namespace
}  // namespace game::exe::test
