// Ground heights and the passes over picked cells: the model probe, laying
// cells onto a scene object, copying object heights into the cells, and the
// marker, terrain and height changes of picked cells.
#include <map>
#include <vector>

#include "exe/engine_binding/engine_binding.h"
#include "exe/shell/memory_helpers.h"
#include "map/map_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kSceneObjects = 0x09300000u;

// A plane of the engine's list, in its 2.14 fixed point: the surface
// z = slope_x * x / 4 + height.
struct Plane {
  int32_t height;
  int32_t quarter_slope_x = 0;
};

class MapHeights : public MapTest {
 protected:
  MapHeights() {
    plant_f64(kPlaneScale, 1.0 / 16384);
    stand_in(GetSceneObjectCount, [this](recomp::GuestContext&) { return scene_objects; });
    stand_in(GetSceneObject, [this](recomp::GuestContext&, int32_t index) {
      return index >= 0 && index < scene_objects ? kSceneObjects + kSceneObjectSize * static_cast<uint32_t>(index)
                                                 : 0u;
    });
    stand_in(SetEngineModelSphere, [this](recomp::GuestContext& c, uint32_t start, uint32_t direction, int32_t flags) {
      probes.push_back({c.read_i32(start), c.read_i32(start + 4), c.read_i32(start + 8), c.read_i32(direction),
                        c.read_i32(direction + 4), c.read_i32(direction + 8), flags});
      return 1;
    });
  }

  // The engine lists `planes` after drawing object `k` (no entry: not met).
  void model_meets(std::map<int32_t, std::vector<Plane>> by_object) {
    stand_in(RenderModel, [this, by_object](recomp::GuestContext&, uint32_t object, int32_t mode) {
      EXPECT_EQ(mode, 2);
      drawn = static_cast<int32_t>((object - kSceneObjects) / kSceneObjectSize);
      return by_object.count(drawn) ? 1 : 0;
    });
    stand_in(ScaleEngineModelList, [this, by_object](recomp::GuestContext& c, uint32_t list) {
      const auto& planes = by_object.at(drawn);
      for (size_t i = 0; i < planes.size(); ++i) {
        const uint32_t at = list + kContactPlaneSize * static_cast<uint32_t>(i);
        c.write32(at + 0, static_cast<uint32_t>(-planes[i].quarter_slope_x * 4096));
        c.write32(at + 4, 0);
        c.write32(at + 8, 16384);
        c.write32(at + 12, static_cast<uint32_t>(-planes[i].height));
      }
      return static_cast<int32_t>(planes.size());
    });
  }

  void pick(int32_t x, int32_t y) { set_byte(x, y, kCellClass, kCellPicked); }

  struct Probe {
    int32_t x, y, z, dx, dy, dz, flags;
  };
  std::vector<Probe> probes;
  int32_t scene_objects = 0;
  int32_t drawn = -1;
};

TEST_F(MapHeights, TheProbeGivesTheHighestPlaneUnderThePoint) {
  scene_objects = 1;
  const uint32_t object = kSceneObjects;
  plant32(kWord, 77);

  model_meets({});
  EXPECT_EQ(call(ProbeModelHeight, object, 0, 0, kWord), -3000000);
  EXPECT_EQ(ctx.read32(kWord), 0u);

  model_meets({{0, {{500}, {2500}, {-100}}}});
  EXPECT_EQ(call(ProbeModelHeight, object, 1000, 2000, kWord), 2500);
  EXPECT_EQ(ctx.read32(kWord), 1u);

  // The point's x counts: on z = x / 4 + 100 the probe at x = 4000 meets 1100.
  model_meets({{0, {{100, 1}}}});
  EXPECT_EQ(call(ProbeModelHeight, object, 4000, 0, kWord), 1100);

  // Met, but no plane listed.
  model_meets({{0, {}}});
  EXPECT_EQ(call(ProbeModelHeight, object, 0, 0, kWord), -3000000);
  EXPECT_EQ(ctx.read32(kWord), 1u);
}

TEST_F(MapHeights, UpdateCellHeightWithoutAnObjectDoesNothing) {
  plant_map(2, 2);
  model_meets({{0, {{900}}}});
  call(UpdateCellHeight, 0u, 3u, 1, 1);
  EXPECT_TRUE(probes.empty());
  EXPECT_EQ(byte(0, 0, kCellClass), kCellPlain);
}

TEST_F(MapHeights, UpdateCellHeightLaysCellsOntoTheLastSceneObject) {
  plant_map(3, 1);
  scene_objects = 3;
  // Which of the four probes around each cell meet the object, and where.
  std::map<std::pair<int32_t, int32_t>, int32_t> surface = {
      {{3200 + 200, 0}, 5000},      // cell 1: the second probe
      {{3200, 200}, 9000},          // (never reached after the second)
      {{6400 - 200, 0}, 1000},      // cell 2: the first probe
      {{6400 + 200, 0}, 8000},
  };
  stand_in(ProbeModelHeight, [&](recomp::GuestContext& c, uint32_t object, int32_t px, int32_t py, uint32_t hit) {
    EXPECT_EQ(object, kSceneObjects + 2 * kSceneObjectSize);
    auto it = surface.find({px, py});
    c.write32(hit, it != surface.end());
    return it != surface.end() ? it->second : -3000000;
  });
  set_height(0, 0, 777);
  call(UpdateCellHeight, 0u, 0x105u, 1, 1);

  // Cell 0: no probe met; untouched.
  EXPECT_EQ(height(0, 0), 777);
  EXPECT_EQ(byte(0, 0, kCellClass), kCellPlain);
  EXPECT_EQ(byte(0, 0, kCellTerrainIndex), 0);
  // Cell 1 stops at its second probe.
  EXPECT_EQ(height(1, 0), 5000);
  EXPECT_EQ(object_z(1, 0), 5000);
  EXPECT_EQ(byte(1, 0, kCellTerrainIndex), 5);
  EXPECT_EQ(byte(1, 0, kCellClass), kCellPicked);
  // Cell 2 stops at its first probe and takes no height left over from cell 1.
  EXPECT_EQ(height(2, 0), 1000);

  ASSERT_EQ(probes.size(), 4u + 2u + 1u);
  const int32_t expected[][2] = {{-200, 0}, {200, 0}, {0, -200}, {0, 200}, {3000, 0}, {3400, 0}, {6200, 0}};
  for (size_t i = 0; i < probes.size(); ++i) {
    EXPECT_EQ(probes[i].x, expected[i][0]) << i;
    EXPECT_EQ(probes[i].y, expected[i][1]) << i;
    EXPECT_EQ(probes[i].z, 100000);
    EXPECT_EQ(probes[i].dx, 0);
    EXPECT_EQ(probes[i].dy, 0);
    EXPECT_EQ(probes[i].dz, -200000);
    EXPECT_EQ(probes[i].flags, 0);
  }
}

TEST_F(MapHeights, UpdateCellHeightFlags) {
  struct Case {
    int32_t probed, use_height, pick;
    int32_t height;
    uint8_t cell_class;
  } cases[] = {
      {4200, 1, 0, 4200, kCellPlain},
      {4200, 0, 1, 0, kCellPicked},            // met, laid at 0
      {-3000000, 1, 0, -300000, kCellPlain},   // met without a plane: the start value stays
  };
  for (const Case& c : cases) {
    plant_map(1, 1);
    plant32(object(0, 0) + kCellObjectZ, 123);
    stand_in(ProbeModelHeight, [&](recomp::GuestContext& g, uint32_t, int32_t, int32_t, uint32_t hit) {
      g.write32(hit, 1);
      return c.probed;
    });
    call(UpdateCellHeight, kSceneObjects, 4u, c.use_height, c.pick);
    EXPECT_EQ(height(0, 0), c.height) << c.probed;
    EXPECT_EQ(object_z(0, 0), c.height);
    EXPECT_EQ(byte(0, 0, kCellTerrainIndex), 4);
    EXPECT_EQ(byte(0, 0, kCellClass), c.cell_class);
  }
}

TEST_F(MapHeights, PickedGroundObjectsTakeTheLastSceneObjectTheProbeMeets) {
  plant_map(3, 1);
  pick(1, 0);
  pick(2, 0);
  set_height(1, 0, 50);
  // A cell behind the last, picked and standing on cell 0's object, is no
  // cell of the map.
  const uint32_t past = cell(0, 1);
  for (uint32_t k = 0; k < kMapCellSize; ++k) ctx.write8(past + k, ctx.read8(cell(0, 0) + k));
  ctx.write8(past + kCellClass, kCellPicked);
  scene_objects = 3;
  // Object 0 and 2 lie under the cells; object 2 comes last and decides.
  model_meets({{0, {{700}}}, {2, {{1600, 1}, {99999}}}});
  call(ApplyToMarkedCellObjects);
  EXPECT_EQ(object_z(0, 0), 0);                   // not picked
  EXPECT_EQ(object_z(1, 0), 3200 / 4 + 1600);     // the first plane of object 2's list
  EXPECT_EQ(object_z(2, 0), 6400 / 4 + 1600);
  EXPECT_EQ(height(1, 0), 50);                    // the cell itself waits for SyncCellHeights
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].x, 3200);
  EXPECT_EQ(probes[1].x, 6400);

  // A drawing that lists no plane leaves the height, whatever the list's
  // room holds from before.
  model_meets({{1, {}}});
  for (uint32_t at = ctx.esp - recomp::testkit::kUnsetStackBytes; at < ctx.esp; at += 4) ctx.write32(at, 0x5a5a5a5au);
  call(ApplyToMarkedCellObjects);
  EXPECT_EQ(object_z(1, 0), 3200 / 4 + 1600);

  // SyncCellHeights copies every object height but those of class-0 cells.
  set_byte(2, 0, kCellClass, kCellCleared);
  plant32(object(0, 0) + kCellObjectZ, 12);
  call(SyncCellHeights);
  EXPECT_EQ(height(0, 0), 12);
  EXPECT_EQ(height(1, 0), 3200 / 4 + 1600);
  EXPECT_EQ(height(2, 0), 0);
}

TEST_F(MapHeights, MarkerStepsStopAtZeroAndCountOnlyPickedCells) {
  plant_map(4, 1);
  EXPECT_EQ(call(StepMarkedCellsByte11, 5), 0);
  EXPECT_EQ(call(UpdateMarkedCellObjects, 100), 0);
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(byte(x, 0, kCellMarker), 0);
    EXPECT_EQ(object_z(x, 0), 0);
  }

  const uint8_t markers[] = {3, 7, 250, 9};
  for (int32_t x = 0; x < 4; ++x) set_byte(x, 0, kCellMarker, markers[x]);
  for (int32_t x = 0; x < 3; ++x) pick(x, 0);
  EXPECT_EQ(call(StepMarkedCellsByte11, -5), 1);  // a picked cell counts even when it stays
  EXPECT_EQ(byte(0, 0, kCellMarker), 3);
  EXPECT_EQ(byte(1, 0, kCellMarker), 2);
  EXPECT_EQ(byte(2, 0, kCellMarker), 245);
  EXPECT_EQ(call(StepMarkedCellsByte11, 15), 1);
  EXPECT_EQ(byte(2, 0, kCellMarker), 4);          // 260, no upper bound
  EXPECT_EQ(byte(3, 0, kCellMarker), 9);

  set_height(1, 0, 40);
  EXPECT_EQ(call(UpdateMarkedCellObjects, -700), 1);
  EXPECT_EQ(object_z(1, 0), -700);
  EXPECT_EQ(object_z(3, 0), 0);
  EXPECT_EQ(height(1, 0), 40);

  call(SetMarkedCellsTerrain, 0x309u);
  EXPECT_EQ(byte(0, 0, kCellTerrainIndex), 9);
  EXPECT_EQ(byte(3, 0, kCellTerrainIndex), 0);
}

TEST_F(MapHeights, VariantsRaiseOrLevelPickedCells) {
  struct Case {
    int32_t variant;
    int32_t height;  // from 3200
    uint8_t terrain;  // from 5
  } cases[] = {
      {31, 6400, 2}, {33, 6400, 2}, {51, 6400, 2}, {59, 6400, 2},
      {30, 0, 1},    {32, 0, 1},    {50, 0, 1},    {58, 0, 1},
      {34, 3200, 5}, {49, 3200, 5}, {60, 3200, 5}, {40, 3200, 5},
      {0x11f, 3200, 5},  // marker 31, but the variant is not 31
  };
  for (const Case& c : cases) {
    plant_map(2, 1);
    pick(0, 0);
    for (int32_t x = 0; x < 2; ++x) {
      set_height(x, 0, 3200);
      plant32(object(x, 0) + kCellObjectZ, 3200);
      set_byte(x, 0, kCellTerrainIndex, 5);
    }
    call(CycleMarkedCellsVariant, c.variant);
    EXPECT_EQ(byte(0, 0, kCellMarker), static_cast<uint8_t>(c.variant)) << c.variant;
    EXPECT_EQ(height(0, 0), c.height) << c.variant;
    EXPECT_EQ(object_z(0, 0), c.height) << c.variant;
    EXPECT_EQ(byte(0, 0, kCellTerrainIndex), c.terrain) << c.variant;
    EXPECT_EQ(byte(1, 0, kCellMarker), 0);  // not picked
    EXPECT_EQ(height(1, 0), 3200);
  }

  // Raising is relative: two odd variants in turn, two steps up.
  plant_map(1, 1);
  pick(0, 0);
  call(CycleMarkedCellsVariant, 31);
  call(CycleMarkedCellsVariant, 53);
  EXPECT_EQ(height(0, 0), 6400);
  EXPECT_EQ(object_z(0, 0), 6400);

  // Every picked cell once, row by row: a row's first cell is no cell past
  // the row before, and nothing behind the last row is one.
  plant_map(2, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) set_height(x, y, 3200), plant32(object(x, y) + kCellObjectZ, 3200);
  pick(0, 1);
  const uint32_t past = cell(0, 0) + 4 * kMapCellSize;
  ctx.write8(past + kCellClass, kCellPicked);
  call(CycleMarkedCellsVariant, 31);
  EXPECT_EQ(height(0, 1), 6400);
  EXPECT_EQ(height(0, 0), 3200);
  EXPECT_EQ(ctx.read8(past + kCellMarker), 0);
}

// A loaded map's object id that names no object: the passes go past that
// cell's object rather than write a height through null.
TEST_F(MapHeights, ACellWithoutItsGroundObjectIsPassedOver) {
  plant_map(2, 1);
  pick(0, 0);
  pick(1, 0);
  plant16(cell(0, 0) + kCellGroundObjectId, 0xffff);
  const uint32_t low[] = {ctx.read32(kCellObjectZ), ctx.read32(kCellObjectX)};
  EXPECT_EQ(call(UpdateMarkedCellObjects, 100), 1);
  call(CycleMarkedCellsVariant, 31);
  call(SyncCellHeights);
  EXPECT_EQ(object_z(1, 0), 100 + 3200);
  EXPECT_EQ(height(1, 0), 100 + 3200);
  EXPECT_EQ(height(0, 0), 3200);  // the cell itself still rises
  EXPECT_EQ(ctx.read32(kCellObjectZ), low[0]);
  EXPECT_EQ(ctx.read32(kCellObjectX), low[1]);
}

}  // namespace
}  // namespace game::exe::test
