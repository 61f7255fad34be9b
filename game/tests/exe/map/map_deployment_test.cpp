// Deployment zones: the corner markers, their random exchange, the round-0
// display of a player's zone and the resets of later rounds and of a loaded
// mission.
#include <vector>

#include "exe/players/players.h"
#include "exe/shell/random.h"
#include "map/map_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kCornerFactor = 0x4b13d8u;

class MapDeployment : public MapTest {
 protected:
  void multi_side(bool yes) {
    stand_in(IsMultiSideGame, [this, yes](recomp::GuestContext&) {
      ++side_questions;
      return yes ? 1 : 0;
    });
  }
  // One field of every cell, row by row.
  std::vector<int> field(uint32_t offset) {
    std::vector<int> out;
    const int32_t count = ctx.read_i32(kMapCellCount);
    for (int32_t i = 0; i < count; ++i) out.push_back(ctx.read8(kCells + kMapCellSize * static_cast<uint32_t>(i) + offset));
    return out;
  }
  void set_field(uint32_t offset, std::initializer_list<uint8_t> values) {
    uint32_t i = 0;
    for (uint8_t v : values) plant8(kCells + kMapCellSize * i++ + offset, v);
  }
  int side_questions = 0;
};

TEST_F(MapDeployment, RoundZeroShowsThePlayersZoneAndLaterRoundsClearTheMarks) {
  multi_side(false);
  // No markers: every cell plain, whatever it held.
  plant_map(3, 2);
  plant8(kTurnCounter, 0);
  set_field(kCellClass, {0, 10, 70, 100, 3, 1});
  EXPECT_EQ(call(ResetCellsForRound, 2), 1);
  EXPECT_EQ(field(kCellClass), (std::vector<int>{1, 1, 1, 1, 1, 1}));

  set_field(kCellMarker, {3, 1, 3, 0, 4, 3});
  set_field(kCellReachMark, {5, 5, 5, 5, 5, 5});
  EXPECT_EQ(call(ResetCellsForRound, 2), 1);
  EXPECT_EQ(field(kCellClass), (std::vector<int>{72, 1, 72, 1, 1, 72}));
  EXPECT_EQ(field(kCellReachMark), (std::vector<int>{5, 5, 5, 5, 5, 5}));  // round 0 keeps the reach marks

  for (uint8_t round : {1, 199}) {
    plant8(kTurnCounter, round);
    set_field(kCellReachMark, {5, 5, 5, 5, 5, 5});
    EXPECT_EQ(call(ResetCellsForRound, 2), 1);
    EXPECT_EQ(field(kCellClass), (std::vector<int>{1, 1, 1, 1, 1, 1})) << int{round};
    EXPECT_EQ(field(kCellReachMark), (std::vector<int>{0, 0, 0, 0, 0, 0})) << int{round};
  }
}

TEST_F(MapDeployment, ZoneCellsPerPlayerOrFreeCornerCellsInAMultiSideGame) {
  // Markers 0..5 on the top row; the bottom row repeats 1..4 with units on them.
  struct Case {
    bool multi;
    uint32_t player;
    std::vector<int> classes;
  } cases[] = {
      {false, 0, {1, 70, 1, 1, 1, 1, 70, 1, 1, 1, 1, 1}},
      {false, 1, {1, 1, 71, 1, 1, 1, 1, 71, 1, 1, 1, 1}},
      {false, 3, {1, 1, 1, 1, 73, 1, 1, 1, 1, 73, 1, 1}},  // occupied cells count too
      {false, 0x103, {1, 1, 1, 1, 73, 1, 1, 1, 1, 73, 1, 1}},  // low byte of the player
      {false, 4, {1, 1, 1, 1, 1, 74, 1, 1, 1, 1, 74, 1}},  // marker 5 for a fifth player
      {true, 0, {1, 70, 70, 70, 70, 1, 1, 1, 1, 1, 1, 1}},  // any free corner cell
      {true, 3, {1, 73, 73, 73, 73, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    plant_map(6, 2);
    set_field(kCellMarker, {0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 0});
    for (int32_t x = 0; x < 6; ++x) plant16(cell(x, 1) + kCellOccupantId, static_cast<uint16_t>(x));
    set_byte(5, 1, kCellClass, 70);
    multi_side(c.multi);
    side_questions = 0;
    EXPECT_EQ(call(MarkDeploymentCells, c.player), 1);
    EXPECT_EQ(field(kCellClass), c.classes) << c.multi << " player " << c.player;
    EXPECT_EQ(side_questions, 12);  // asked again for every cell
  }

  plant_map(0, 0);
  side_questions = 0;
  EXPECT_EQ(call(MarkDeploymentCells, 0u), 1);
  EXPECT_EQ(side_questions, 0);
}

TEST_F(MapDeployment, CornerTrianglesOnlyOnOpenTerrain) {
  plant_map(10, 6);
  plant_f64(kCornerFactor, 0.55);  // 6 x 0.55 = 3.3, so i + j < 3
  set_byte(0, 5, kCellTerrainIndex, 1);
  set_byte(9, 5, kCellTerrainIndex, 2);  // keeps its marker
  set_byte(9, 5, kCellMarker, 9);
  set_byte(5, 3, kCellMarker, 7);  // outside every triangle
  EXPECT_EQ(call(MarkDeploymentCorners), 1);
  struct Case {
    int32_t x, y, marker;
  } cases[] = {
      {0, 0, 1}, {2, 0, 1}, {0, 2, 1}, {1, 1, 1}, {3, 0, 0}, {1, 2, 0}, {2, 1, 0},
      {9, 5, 9}, {8, 5, 2}, {9, 3, 2}, {7, 4, 0}, {6, 5, 0},
      {9, 0, 3}, {7, 0, 3}, {8, 1, 3}, {6, 0, 0}, {9, 2, 3},
      {0, 5, 4}, {0, 3, 4}, {2, 5, 4}, {1, 3, 0}, {3, 5, 0},
      {5, 3, 7}, {4, 2, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(byte(c.x, c.y, kCellMarker), c.marker) << c.x << "," << c.y;

  // The reach is truncated: 6 x 0.4999 = 2.9994 leaves i + j < 2.
  plant_map(10, 6);
  plant_f64(kCornerFactor, 0.4999);
  call(MarkDeploymentCorners);
  EXPECT_EQ(byte(1, 0, kCellMarker), 1);
  EXPECT_EQ(byte(1, 1, kCellMarker), 0);
  EXPECT_EQ(byte(2, 0, kCellMarker), 0);
}

TEST_F(MapDeployment, OverlappingTrianglesKeepTheLaterWrite) {
  // 3 x 2 with the reach 2: column 0 writes 1, 2, 3, 4 for (0, 0), then again
  // for (0, 1), then column 1 for (1, 0).
  plant_map(3, 2);
  plant_f64(kCornerFactor, 1.0);
  call(MarkDeploymentCorners);
  EXPECT_EQ(field(kCellMarker), (std::vector<int>{4, 3, 2, 1, 4, 3}));

  plant_map(0, 4);
  EXPECT_EQ(call(MarkDeploymentCorners), 1);
}

TEST_F(MapDeployment, MarkerReplacedOnlyInPlainCells) {
  plant_map(3, 2);
  set_field(kCellMarker, {3, 3, 3, 1, 3, 0});
  set_field(kCellClass, {1, 70, 0, 1, 1, 3});
  call(ReplaceCellMarker, 3, 0x1ffu);  // the low byte of the new marker
  EXPECT_EQ(field(kCellMarker), (std::vector<int>{255, 3, 3, 1, 255, 0}));
  call(ReplaceCellMarker, 0x100 + 255, 5u);  // no marker byte equals 0x1ff
  EXPECT_EQ(field(kCellMarker), (std::vector<int>{255, 3, 3, 1, 255, 0}));
  call(ReplaceCellMarker, 0, 2u);
  EXPECT_EQ(field(kCellMarker), (std::vector<int>{255, 3, 3, 1, 255, 0}));  // the marked cell is class 3

  // Negative extents are an empty map.
  plant32(kMapWidth, static_cast<uint32_t>(-3));
  call(ReplaceCellMarker, 255, 4u);
  EXPECT_EQ(field(kCellMarker), (std::vector<int>{255, 3, 3, 1, 255, 0}));
}

TEST_F(MapDeployment, MarkerSetsExchangeTheCornersByTheDraw) {
  struct Case {
    int32_t draw;
    std::vector<int> markers;  // of the cells that held 1, 2, 3, 4, then a deployment cell's 1 and an empty cell
  } cases[] = {
      {0, {1, 2, 3, 4, 1, 0}}, {1, {2, 1, 4, 3, 1, 0}}, {2, {3, 4, 1, 2, 1, 0}},
      {3, {2, 4, 3, 1, 1, 0}}, {4, {1, 2, 3, 4, 1, 0}}, {-1, {1, 2, 3, 4, 1, 0}},
  };
  for (const Case& c : cases) {
    plant_map(3, 2);
    set_field(kCellMarker, {1, 2, 3, 4, 1, 0});
    set_byte(1, 1, kCellClass, 71);
    std::vector<std::pair<int32_t, int32_t>> draws;
    stand_in(GameRandomInt, [&](recomp::GuestContext&, int32_t low, int32_t range) {
      draws.emplace_back(low, range);
      return c.draw;
    });
    call(PickCellMarkerSet);
    EXPECT_EQ(field(kCellMarker), c.markers) << c.draw;
    EXPECT_EQ(draws, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}}));
  }
}

TEST_F(MapDeployment, LoadedMissionGetsPlainCellsAndNoDecorationKinds) {
  plant_map(2, 2);
  set_field(kCellClass, {70, 3, 0, 100});
  set_field(kCellReachMark, {1, 2, 3, 4});
  set_field(kCellDecorKind, {1, 2, 3, 1});
  set_field(kCellOverlayKind, {4, 4, 255, 4});
  set_field(kCellDecorIndex, {7, 8, 9, 10});
  call(ResetCellLinkBytes);
  EXPECT_EQ(field(kCellClass), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(field(kCellReachMark), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(field(kCellDecorKind), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(field(kCellOverlayKind), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(field(kCellDecorIndex), (std::vector<int>{7, 8, 9, 10}));  // the links stay

  // A negative count touches no cell.
  set_field(kCellDecorKind, {1, 2, 3, 1});
  plant32(kMapCellCount, static_cast<uint32_t>(-1));
  call(ResetCellLinkBytes);
  plant32(kMapCellCount, 4);
  EXPECT_EQ(field(kCellDecorKind), (std::vector<int>{1, 2, 3, 1}));
}

}  // namespace
}  // namespace game::exe::test
