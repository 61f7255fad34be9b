// The synthetic engine set's models drawn by KOSVELT's own engine code over
// the image tables the synthetic KOSVELT.DLL brings: each object walked,
// culled, its commands run through the command table and its faces handed
// to the flat drivers, which queue them for Glide.
#define ENGINE_NS kosvelt
#define ENGINE_LIBRARY Kosvelt

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/geometry/clipping.h"
#include "engine/glide/glide.h"
#include "engine/interface/body_entries.h"
#include "engine/interface/interface.h"
#include "engine/model/model_commands.h"
#include "engine/objects/draw_lists.h"
#include "engine/startup/startup.h"
#include "engine/state/render_state.h"
#include "guest_test.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"

namespace game::synthetic {
namespace {

namespace eng = game::engine::kosvelt;
using Glide = engine::GlideLayout<engine::Kosvelt>;
using Startup = engine::StartupLayout<engine::Kosvelt>;

constexpr uint32_t kPlaced = 0x08600000u;    // what the image keeps behind its range
constexpr uint32_t kObject = 0x08000000u;
constexpr uint32_t kInstance = 0x08700000u;  // 128 bytes
constexpr uint32_t kCamera = 0x08710000u;    // position, then matrix
constexpr int32_t kHandle = 1;
constexpr int32_t kEyeHeight = 20000;
constexpr float kCentreX = 320, kCentreY = 240;

struct Polygon {
  uint16_t colour;
  std::vector<std::pair<float, float>> corners;  // on the screen
};
// A textured polygon as its driver is handed it.
struct TexturedPolygon {
  uint16_t kind, colour;
  int32_t texture;
  std::vector<std::pair<float, float>> corners;   // on the screen
  std::vector<std::pair<int16_t, int16_t>> uvs;  // texels
};
constexpr uint32_t kRecorder = 0x0E000100u;  // the textured families' driver here
constexpr int32_t kNearHandle = 2, kFarHandle = 3;

class SyntheticModelsTest : public recomp::testkit::GuestTest {
 protected:
  SyntheticModelsTest() {
    uint32_t next = kPlaced;
    auto place = [&](const std::vector<uint8_t>& bytes) {
      const uint32_t at = next;
      plant_bytes(at, bytes);
      next += (static_cast<uint32_t>(bytes.size()) + 15) & ~15u;
      return at;
    };
    for (const auto& [address, value] : glide_image_words(place)) plant32(address, value);
    plant_bytes(engine::GeometryLayout<engine::Kosvelt>::kSineTable, sine_table_file());
    // The textured families draw at once, through Glide: here a driver that
    // records what it is handed takes their place in every clip class.
    for (uint32_t variant = 0; variant < 4; ++variant) {
      const uint32_t table = ctx.read32(engine::ObjectLayout<engine::Kosvelt>::kClipDriverTables + 4 * variant);
      for (uint16_t kind : {kTexturedPolygon, kNearTexturedPolygon, kTexturedBPolygon}) {
        install_function(kRecorder + kind, [this, kind](recomp::GuestContext& c) {
          record_textured(c, kind);
          c.esp += 4;
        });
        plant32(table + kind, kRecorder + kind);
      }
    }
    constexpr int32_t kFar = 0x1000000;
    call(eng::SetWorldBounds, -kFar, -kFar, -kFar, kFar, kFar, kFar);
    call(eng::SetDepthLimit, 0x7fffffff);
    call(eng::SetRenderTarget, 0, 0, 640, 480, kGameProjectionDistance, 1280, 0u, 0u);
    // The eye above the origin, looking straight down: view x is world x,
    // the depth is down, view y (up on the screen) is world y.
    plant_dwords(kCamera, {0, 0, static_cast<uint32_t>(kEyeHeight),  //
                           0x4000, 0, 0, 0, 0, 0x4000, 0, 0xffffc000u, 0});
    call(eng::SetCameraMatrix, kCamera, kCamera + 12);
    call(eng::BeginFrame);
    call(eng::ResetObjectLists);
  }

  // The textured polygon at EDX: its corners, their texture coordinates,
  // the texture.
  void record_textured(recomp::GuestContext& c, uint16_t kind) {
    const uint32_t n = c.read16(c.edx), base = c.read32(engine::ModelLayout<engine::Kosvelt>::kVertexBase);
    TexturedPolygon p{kind, c.read16(c.edx - 2), c.read_i32(c.edx + 2 + 6 * n), {}, {}};
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t k = (base & 0xffff0000u) | ((base + c.read16(c.edx + 2 + 2 * i)) & 0xffffu);
      const uint32_t v = engine::GeometryLayout<engine::Kosvelt>::kScreenVertexTable + 8 * k;
      p.corners.emplace_back(c.read_f32(v), c.read_f32(v + 4));
      p.uvs.emplace_back(c.read_i16(c.edx + 2 + 2 * n + 4 * i), c.read_i16(c.edx + 4 + 2 * n + 4 * i));
    }
    textured.push_back(p);
  }
  std::vector<TexturedPolygon> textured;

  // An engine object of the synthetic set, the tank's detail levels under
  // their handles here.
  std::vector<uint8_t> object_of(const std::string& name) {
    auto handle_of = [](const std::string& n) {
      return n == kTankNearResource ? kNearHandle : n == kTankFarResource ? kFarHandle : -1;
    };
    plant_bytes(kObject + 0x10000, engine_object(kTankNearResource, handle_of));
    plant32(Startup::kObjectHandleTable + 4 * kNearHandle, kObject + 0x10000);
    plant_bytes(kObject + 0x20000, engine_object(kTankFarResource, handle_of));
    plant32(Startup::kObjectHandleTable + 4 * kFarHandle, kObject + 0x20000);
    return engine_object(name, handle_of);
  }

  // The polygons the object queues, drawn at (x, y, z), in queue order;
  // those of the textured families in `textured`.
  std::vector<Polygon> draw(const std::vector<uint8_t>& object, int32_t x, int32_t y, int32_t z) {
    textured.clear();
    plant_bytes(kObject, object);
    plant32(Startup::kObjectHandleTable + 4 * kHandle, kObject);
    plant_bytes(kInstance, std::vector<uint8_t>(128, 0));
    plant_dwords(kInstance + engine::kInstancePosition, {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z)});
    plant32(kInstance + 8, kHandle);
    call(eng::DrawObjectTree, kInstance);
    call(eng::DrawSortedObjects);
    // Each entry: its corners, then a trailer that counts them.
    std::vector<Polygon> polygons;
    uint32_t end = ctx.read32(Glide::kQueueWritePos);
    while (end > Glide::kPolygonQueue && polygons.size() < 10000) {
      const uint32_t trailer = end - engine::kPolygonVertexSize;
      const uint32_t n = ctx.read32(trailer);
      if (n == 0 || n > 24) {
        ADD_FAILURE() << "a queue entry of " << n << " corners";
        break;
      }
      Polygon p{static_cast<uint16_t>(ctx.read32(trailer + 4)), {}};
      const uint32_t corners = trailer - engine::kPolygonVertexSize * n;
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = corners + engine::kPolygonVertexSize * i;
        p.corners.emplace_back(ctx.read_f32(v + engine::kVertexSx), ctx.read_f32(v + engine::kVertexSy));
      }
      polygons.insert(polygons.begin(), p);
      end = corners;
    }
    return polygons;
  }
};

// The screen distance of a world distance on the ground below the eye.
float on_screen(int32_t world, int32_t height = 0, int32_t eye = kEyeHeight) {
  return static_cast<float>(world) * static_cast<float>(kGameProjectionDistance) / static_cast<float>(eye - height);
}

TEST_F(SyntheticModelsTest, EachModelSeenFromAboveDrawsItsUpperFacesInItsColourOrTexture) {
  // Every face comes in both windings; from straight above a box shows its
  // top, the pyramid its four sides, the ground its one square. The tank
  // near by is its textured hull and turret, far off its flat hull.
  const std::vector<ModelTexture> textures = model_textures();
  struct Case {
    const char* name;
    int32_t z;         // the instance's height
    uint16_t colour;
    size_t flat;       // queued flat polygons
    std::vector<std::pair<uint16_t, int32_t>> textured;  // kind and texture of each textured one
    int32_t half_width, top;  // the upper faces' extent around the eye's foot
  } cases[] = {
      {kGroundModelResource, 0, kGroundColour, 2, {}, 1600, 0},
      {"rifle.3do", 0, kRifleColour, 0, std::vector(8, std::pair{kTexturedPolygon, textures[0].index}), 700, 0},
      {"tank.3do", 0, kTankColour, 0,
       {{kTexturedBPolygon, textures[1].index}, {kTexturedBPolygon, textures[1].index},
        {kNearTexturedPolygon, textures[2].index}, {kNearTexturedPolygon, textures[2].index}},
       1100, 1000},
      {"tank.3do", -kDetailDistance, kTankColour, 2, {}, 1100, 1000 - kDetailDistance},
      {"gun.3do", 0, kGunColour, 0, std::vector(2, std::pair{kTexturedPolygon, textures[3].index}), 600, 2200},
  };
  for (const Case& c : cases) {
    call(eng::BeginFrame);
    call(eng::ResetObjectLists);
    const std::vector<Polygon> polygons = draw(object_of(c.name), 0, 0, c.z);
    const std::string what = std::string(c.name) + " at " + std::to_string(c.z);
    ASSERT_EQ(polygons.size(), c.flat) << what;
    ASSERT_EQ(textured.size(), c.textured.size()) << what;
    const float reach = on_screen(c.half_width, c.top) + 1;
    auto expect_on_screen = [&](const std::vector<std::pair<float, float>>& corners) {
      float left = 1e9f, right = -1e9f;
      for (const auto& [x, y] : corners) {
        EXPECT_LE(std::fabs(x - kCentreX), reach) << what;
        EXPECT_LE(std::fabs(y - kCentreY), reach) << what;
        left = std::min(left, x), right = std::max(right, x);
      }
      EXPECT_GT(right - left, 3) << what << ": large enough to be seen";
    };
    for (const Polygon& p : polygons) {
      EXPECT_EQ(p.colour, c.colour) << what;
      expect_on_screen(p.corners);
    }
    for (size_t k = 0; k < textured.size(); ++k) {
      const TexturedPolygon& p = textured[k];
      EXPECT_EQ(std::pair(p.kind, p.texture), c.textured[k]) << what << ", polygon " << k;
      expect_on_screen(p.corners);
      // The texture's square over the face: its corners, no two the same.
      std::set<std::pair<int16_t, int16_t>> uvs(p.uvs.begin(), p.uvs.end());
      EXPECT_EQ(uvs.size(), p.uvs.size()) << what;
      for (const auto& [u, v] : p.uvs) {
        EXPECT_TRUE(u == kTextureNear || u == kTextureFar || u == (kTextureNear + kTextureFar) / 2) << what << ": u " << u;
        EXPECT_TRUE(v == kTextureNear || v == kTextureFar) << what << ": v " << v;
      }
    }
  }
  // Any other name is the minimal object, which draws nothing.
  call(eng::BeginFrame);
  call(eng::ResetObjectLists);
  EXPECT_TRUE(draw(object_of("marker"), 0, 0, 0).empty());
  EXPECT_TRUE(textured.empty());
}

TEST_F(SyntheticModelsTest, TheTanksTurretStaysWorldAlignedWhileTheHullTurnsWithTheInstance) {
  // The instance turned by an eighth of a turn (its heading, the third of
  // its angles at +32): the hull's top turns with it, its corners now on
  // the axes; the turret's stays square to them. The transform stack gives
  // the hull's rotation back afterwards.
  plant_bytes(kInstance, std::vector<uint8_t>(128, 0));
  const std::vector<uint8_t> tank = object_of("tank.3do");
  plant_bytes(kObject, tank);
  plant32(Startup::kObjectHandleTable + 4 * kHandle, kObject);
  plant32(kInstance + 8, kHandle);
  plant16(kInstance + 36, 512);
  textured.clear();
  call(eng::DrawObjectTree, kInstance);
  call(eng::DrawSortedObjects);
  ASSERT_EQ(textured.size(), 4u);
  auto extent = [](const TexturedPolygon& p) {
    float x = 0, y = 0;
    for (const auto& [cx, cy] : p.corners)
      x = std::max(x, std::fabs(cx - kCentreX)), y = std::max(y, std::fabs(cy - kCentreY));
    return std::pair{x, y};
  };
  const float hull = on_screen(1100, 1000), turret = on_screen(500, 1600);
  for (size_t k = 0; k < 2; ++k) {
    const auto [x, y] = extent(textured[k]);
    EXPECT_NEAR(x, hull * std::sqrt(2.0f), 2) << "hull";
    EXPECT_NEAR(y, hull * std::sqrt(2.0f), 2) << "hull";
  }
  for (size_t k = 2; k < 4; ++k) {
    const auto [x, y] = extent(textured[k]);
    EXPECT_NEAR(x, turret, 2) << "turret";
    EXPECT_NEAR(y, turret, 2) << "turret";
  }
  EXPECT_EQ(ctx.read32(engine::ModelLayout<engine::Kosvelt>::kCurrentRotation),
            engine::ModelLayout<engine::Kosvelt>::kComposedRotation);
  EXPECT_EQ(ctx.read32(engine::ModelLayout<engine::Kosvelt>::kVertexBase), 0u);
}

TEST_F(SyntheticModelsTest, SeenFromBelowOnlyTheFacesTurnedToTheEyeAreDrawn) {
  // The eye 3000 below the tank's floor, looking straight up: it sees the
  // bottoms of the hull and of the turret (which the hull hides) only.
  // Under the ground it sees nothing.
  plant_dwords(kCamera, {0, 0, static_cast<uint32_t>(-3000),  //
                         0x4000, 0, 0, 0, 0, 0x4000, 0, 0x4000, 0});
  call(eng::SetCameraMatrix, kCamera, kCamera + 12);
  call(eng::BeginFrame);
  call(eng::ResetObjectLists);
  EXPECT_TRUE(draw(object_of("tank.3do"), 0, 0, 0).empty());
  ASSERT_EQ(textured.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(textured[k].kind, k < 2 ? kTexturedBPolygon : kNearTexturedPolygon) << k;
  call(eng::BeginFrame);
  call(eng::ResetObjectLists);
  EXPECT_TRUE(draw(object_of(kGroundModelResource), 0, 0, 0).empty());
}

TEST_F(SyntheticModelsTest, TheLandscapeIsACellSquareAtEachCellsHeightWithAMarginAndRisers) {
  // Four cells, the two of row 1 raised; the backdrop's place far below
  // makes up for the rise of its model. Seen from 60000 above the origin
  // the whole landscape lies in the view: the map's four cells and the
  // margin around them, each in the colour of its place in the chequer,
  // the margin's rows at the height of the map's row beside them. Row 1
  // and the margin beyond it stand above row 0 and its margin, so each
  // column has a riser on the boundary, turned toward the lower row and so
  // toward the eye; none of the other sides has one.
  constexpr int32_t kHigh = 60000, kRaised = 160;
  plant_dwords(kCamera, {0, 0, static_cast<uint32_t>(kHigh),  //
                         0x4000, 0, 0, 0, 0, 0x4000, 0, 0xffffc000u, 0});
  call(eng::SetCameraMatrix, kCamera, kCamera + 12);
  call(eng::BeginFrame);
  call(eng::ResetObjectLists);
  const std::vector<GroundCell> cells = {{0, 0, 0}, {1, 0, 0}, {0, 1, kRaised}, {1, 1, kRaised}};
  const std::vector<GroundCell> ground = landscape_cells(cells);
  constexpr int32_t kSide = 2 + 2 * kLandscapeMargin;
  ASSERT_EQ(ground.size(), static_cast<size_t>(kSide * kSide));
  const std::vector<Polygon> polygons = draw(landscape_object(cells), 0, 0, -kBackdropRise);
  // The margin's faces first, then those of the skirt the view holds.
  ASSERT_GT(polygons.size(), 2u * (ground.size() + kSide));

  auto middle = [](const Polygon& p) {
    float x = 0, y = 0;
    for (const auto& [cx, cy] : p.corners) x += cx / 4, y += cy / 4;
    return std::pair{x, y};
  };
  size_t at = 0, risers = 0;
  for (const GroundCell& c : ground) {
    EXPECT_EQ(c.height, c.y >= 1 ? kRaised : 0) << c.x << ", " << c.y;
    const uint16_t colour = (c.x + c.y) % 2 == 0 ? kGroundColour : kGroundColourB;
    for (int winding = 0; winding < 2; ++winding) {
      const Polygon& p = polygons.at(at++);
      EXPECT_EQ(p.colour, colour) << c.x << ", " << c.y;
      const auto [x, y] = middle(p);
      EXPECT_NEAR(x, kCentreX + on_screen(kCellSize * c.x, c.height, kHigh), 1) << c.x << ", " << c.y;
      EXPECT_NEAR(y, kCentreY - on_screen(kCellSize * c.y, c.height, kHigh), 1) << c.x << ", " << c.y;
    }
    if (c.y != 1) continue;
    // The riser toward row 0, in the raised cell's colour: a thin strip
    // along the boundary between the rows, as wide as the cell.
    ++risers;
    for (int winding = 0; winding < 2; ++winding) {
      const Polygon& p = polygons.at(at++);
      EXPECT_EQ(p.colour, colour) << "riser of " << c.x;
      float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
      for (const auto& [x, y] : p.corners)
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
      EXPECT_NEAR(bottom, kCentreY - on_screen(kCellSize / 2, 0, kHigh), 1) << "riser of " << c.x;
      EXPECT_NEAR(top, kCentreY - on_screen(kCellSize / 2, kRaised, kHigh), 1) << "riser of " << c.x;
      EXPECT_NEAR(right - left, on_screen(kCellSize, kRaised, kHigh), 2) << "riser of " << c.x;
    }
  }
  EXPECT_EQ(risers, static_cast<size_t>(kSide));
  // The skirt lies outside the margin, in the chequer's colours.
  const float inner = on_screen(kCellSize * kLandscapeMargin + kCellSize / 2, kRaised, kHigh) - 1;
  for (; at < polygons.size(); ++at) {
    const Polygon& p = polygons[at];
    EXPECT_TRUE(p.colour == kGroundColour || p.colour == kGroundColourB) << at;
    bool outside = false;
    for (const auto& [x, y] : p.corners)
      outside = outside || std::fabs(x - kCentreX) > inner || std::fabs(y - kCentreY) > inner;
    EXPECT_TRUE(outside) << at;
  }
}

TEST_F(SyntheticModelsTest, TheMissionsLandscapeFitsTheEnginesVertexTable) {
  // The engine's per-object vertex tables hold 1000 vertices.
  std::vector<GroundCell> cells;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) cells.push_back({x, y, (y / 4) * 160});
  const std::vector<uint8_t> object = landscape_object(cells);
  // The vertex list: the second command's data, a count first.
  const size_t operand = engine::kObjectCommands + 6 + 2;
  const size_t data = operand + (object[operand] | object[operand + 1] << 8 | object[operand + 2] << 16);
  const int count = object.at(data) | object.at(data + 1) << 8;
  EXPECT_GT(count, 24 * 24);
  EXPECT_LE(count, 1000);
}

}  // namespace
}  // namespace game::synthetic

namespace game::synthetic {
namespace {

// The road's towers are solid: a sight line through one, as the in-game
// camera tests it (a segment query, the engine's collision walk over the
// faces its collision list turns into the world), hits it, whichever way
// the list turns them; one that passes beside or above it does not, nor
// one through where the tower would stand unturned but does not.
TEST_F(SyntheticModelsTest, TheRoadsTowersStopTheSightLinesThroughThemWhicheverWayTheirListsTurnThem) {
  constexpr uint32_t kStart = 0x08720000u, kVector = 0x08720010u;
  constexpr int32_t kTowerHandle = 4;
  plant_bytes(kObject + 0x30000, engine_object(kTowerResource, [](const std::string&) { return -1; }));
  plant32(Startup::kObjectHandleTable + 4 * kTowerHandle, kObject + 0x30000);
  auto hits = [&](const char* name, uint16_t heading, std::array<int32_t, 3> from, std::array<int32_t, 3> to) {
    plant_bytes(kObject, engine_object(name, [](const std::string& n) { return n == kTowerResource ? kTowerHandle : -1; }));
    plant32(Startup::kObjectHandleTable + 4 * kHandle, kObject);
    plant_bytes(kInstance, std::vector<uint8_t>(128, 0));
    plant_dwords(kInstance + engine::kInstancePosition, {10000, 20000, 500});
    plant32(kInstance + 8, kHandle);
    plant16(kInstance + 36, heading);  // the third angle, the heading
    for (uint32_t i = 0; i < 3; ++i) {
      plant32(kStart + 4 * i, static_cast<uint32_t>(from[i]));
      plant32(kVector + 4 * i, static_cast<uint32_t>(to[i] - from[i]));
    }
    call(eng::SetModelSphere, kStart, kVector, 0);
    return call(eng::DrawModel, kInstance, 2);
  };
  // An eighth of a turn: the square's corners lie along the axes, 0.707 of
  // its side from its middle; its unturned corners lie beyond its sides.
  constexpr uint16_t kEighth = 0x200;
  constexpr int32_t kAlongAxis = kTowerSide * 66 / 100, kOffAxis = kTowerSide * 46 / 100;
  const struct {
    const char* what;
    std::array<int32_t, 3> from, to;
    bool turned, unturned;  // whether it meets the turned tower, the unturned one
  } lines[] = {
      {"straight through", {0, 20000, 5000}, {20000, 20000, 5000}, true, true},
      {"through the turned corner", {10000 + kAlongAxis, 0, 5000}, {10000 + kAlongAxis, 40000, 5000}, true, false},
      {"down through the unturned corner", {10000 + kOffAxis, 20000 + kOffAxis, 30000}, {10000 + kOffAxis, 20000 + kOffAxis, 0},
       false, true},
      {"above", {0, 20000, kTowerHeight + 1000}, {20000, 20000, kTowerHeight + 1000}, false, false},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.what);
    for (const char* name : {kTowerResource, "en_tower2.3do", "en_tower3.3do"})
      EXPECT_EQ(hits(name, kEighth, line.from, line.to), line.turned ? 2u : 0u) << name;
    EXPECT_EQ(hits("en_tower4.3do", 0, line.from, line.to), line.unturned ? 2u : 0u) << "en_tower4.3do";
  }
}

}  // namespace
}  // namespace game::synthetic
