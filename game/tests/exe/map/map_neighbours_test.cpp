// Neighbour cells: the eight steps as the game's jump table assigns them, the
// diagonal permission, clamping at the edges and corners, and the corner test
// of diagonal steps.
#include <set>
#include <vector>

#include "exe/units/units.h"
#include "map/map_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kNeighbourOutX = 0x08030000u;
constexpr uint32_t kNeighbourOutY = 0x08030004u;
constexpr uint32_t kUntouchedAnswer = 0x5a5a5a5au;

// GetNeighbourCell's result and what it left in the two out words.
struct Answer {
  int32_t result, x, y;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Answer& a) {
  return o << a.result << " (" << a.x << ", " << a.y << ")";
}

class MapNeighbours : public MapTest {
 protected:
  MapNeighbours() { plant_map(5, 4); }

  Answer neighbour(int32_t direction, int32_t x, int32_t y, int32_t allow = 1) {
    plant32(kNeighbourOutX, kUntouchedAnswer);
    plant32(kNeighbourOutY, kUntouchedAnswer);
    const int32_t r = call(GetNeighbourCell, direction, x, y, kNeighbourOutX, kNeighbourOutY, allow);
    return {r, ctx.read_i32(kNeighbourOutX), ctx.read_i32(kNeighbourOutY)};
  }
};

constexpr int32_t kU = static_cast<int32_t>(kUntouchedAnswer);

TEST_F(MapNeighbours, EachDirectionStepsAsTheTableSays) {
  const Answer expected[] = {
      {1, 2, 3}, {1, 1, 2}, {1, 2, 1}, {1, 3, 2},  // +y, -x, -y, +x
      {1, 3, 1}, {1, 1, 3}, {1, 3, 3}, {1, 1, 1},  // the diagonals
  };
  for (int32_t d = 0; d < 8; ++d) EXPECT_EQ(neighbour(d, 2, 2), expected[d]) << "direction " << d;

  // Diagonals need the permission; the edge steps do not.
  for (int32_t d = 0; d < 4; ++d) EXPECT_EQ(neighbour(d, 2, 2, 0), expected[d]) << "direction " << d;
  for (int32_t d = 4; d < 8; ++d) EXPECT_EQ(neighbour(d, 2, 2, 0), (Answer{0, kU, kU})) << "direction " << d;

  // Another table, another assignment: entry d names body d.
  plant_neighbour_tables({0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3});
  EXPECT_EQ(neighbour(0, 2, 2), (Answer{1, 1, 2}));
  EXPECT_EQ(neighbour(5, 2, 2), (Answer{1, 1, 1}));
}

TEST_F(MapNeighbours, OnlyTheFirstCoordinateOffTheMapIsPulledBack) {
  struct Case {
    int32_t direction, x, y;
    Answer expected;
  } cases[] = {
      {1, 0, 0, {0, 0, 0}},     // (-1, 0): x back to 0
      {2, 0, 0, {0, 0, 0}},     // (0, -1)
      {7, 0, 0, {0, 0, -1}},    // (-1, -1): only x is pulled back
      {6, 4, 3, {0, 4, 4}},     // (5, 4) on a 5 x 4 map: only x
      {3, 4, 3, {0, 4, 3}},
      {0, 4, 3, {0, 4, 3}},     // y = height: back to height - 1
      {4, 4, 0, {0, 5, 0}},     // (5, -1): y < 0 is tested before x >= width
      {5, 0, 3, {0, 0, 4}},     // (-1, 4)
      {0, 1, 2, {1, 1, 3}},
      {3, 3, 0, {1, 4, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(neighbour(c.direction, c.x, c.y), c.expected) << c.direction << " from " << c.x << ", " << c.y;
}

TEST_F(MapNeighbours, DirectionsOutsideZeroToSevenWriteNothing) {
  for (int32_t d : {8, -1, 255, INT32_MIN}) EXPECT_EQ(neighbour(d, 2, 2), (Answer{0, kU, kU})) << d;
}

TEST_F(MapNeighbours, ATableNamingTooFewBodiesStopsTheRun) {
  plant_neighbour_tables({0, 1, 2, 3, 4, 5, 6, 6}, {0, 1, 2, 3});
  EXPECT_FATAL(neighbour(0, 2, 2), "where no case begins");
}

class DiagonalSteps : public MapNeighbours {
 protected:
  DiagonalSteps() {
    stand_in(IsCellFreeForUnit, [this](recomp::GuestContext&, uint32_t x, uint32_t y, uint32_t id) {
      asked.push_back({static_cast<int>(x), static_cast<int>(y)});
      ids.push_back(id);
      return blocked.count({static_cast<int>(x), static_cast<int>(y)}) ? 0 : 1;
    });
  }
  std::vector<std::pair<int, int>> asked;
  std::vector<uint32_t> ids;
  std::set<std::pair<int, int>> blocked;
};

TEST_F(DiagonalSteps, BothFlankingCellsMustBeFree) {
  struct Case {
    int32_t direction;
    std::vector<std::pair<int, int>> flanks;  // asked in this order
  } cases[] = {
      {4, {{2, 1}, {3, 2}}},  // (+1, -1) between -y and +x
      {5, {{2, 3}, {1, 2}}},  // (-1, +1) between +y and -x
      {6, {{2, 3}, {3, 2}}},
      {7, {{2, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    for (int blocked_flank = -1; blocked_flank < 2; ++blocked_flank) {
      asked.clear();
      ids.clear();
      blocked.clear();
      if (blocked_flank >= 0) blocked.insert(c.flanks[blocked_flank]);
      EXPECT_EQ(call(IsDiagonalStepFree, c.direction, 2, 2, 17u), blocked_flank < 0 ? 1 : 0) << c.direction;
      EXPECT_EQ(asked, c.flanks) << c.direction;  // both are always asked
      EXPECT_EQ(ids, (std::vector<uint32_t>{17, 17}));
    }
  }
}

TEST_F(DiagonalSteps, FlanksOffTheMapDoNotBlock) {
  EXPECT_EQ(call(IsDiagonalStepFree, 7, 0, 0, 0xffffu), 1);  // both flanks off the map
  EXPECT_TRUE(asked.empty());

  blocked = {{0, 3}};
  EXPECT_EQ(call(IsDiagonalStepFree, 5, 0, 2, 0xffffu), 0);  // (-1, 3): only (0, 3) is on the map
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 3}}));
  blocked.clear();
  EXPECT_EQ(call(IsDiagonalStepFree, 5, 0, 2, 0xffffu), 1);

  asked.clear();
  EXPECT_EQ(call(IsDiagonalStepFree, 6, 4, 3, 0xffffu), 1);  // the far corner
  EXPECT_TRUE(asked.empty());
}

TEST_F(DiagonalSteps, EdgeDirectionsAndMissingCellsAnswerZero) {
  for (int32_t d : {0, 1, 2, 3, 8, -4}) EXPECT_EQ(call(IsDiagonalStepFree, d, 2, 2, 1u), 0) << d;
  EXPECT_TRUE(asked.empty());

  stand_in(GetMapCell, [](recomp::GuestContext&, uint32_t, uint32_t) { return 0u; });
  EXPECT_EQ(call(IsDiagonalStepFree, 4, 2, 2, 1u), 0);
  EXPECT_TRUE(asked.empty());
}

// With the unit module's own cell test: what blocks a corner.
TEST_F(MapNeighbours, UnitsImpassableTerrainAndBlockingDecorationsBlockACorner) {
  plant8(kTerrainTable + 3 * kTerrainRecordSize + kTerrainMoveCost, 255);
  struct Case {
    const char* what;
    uint32_t field;
    uint32_t value;  // written to the flank (2, 1)
    uint32_t mover;
    int32_t free;
  } cases[] = {
      {"nothing", kCellMarker, 0, 5, 1},
      {"another unit", kCellOccupantId, 4, 5, 0},
      {"the moving unit", kCellOccupantId, 5, 5, 1},
      {"any unit, for no unit", kCellOccupantId, 5, 0xffff, 0},
      {"impassable terrain", kCellTerrainIndex, 3, 5, 0},
      {"a mark", kCellDecorKind, 1, 5, 0},
      {"a wreck", kCellDecorKind, 2, 5, 0},
      {"a flash", kCellDecorKind, 3, 5, 1},
  };
  for (const Case& c : cases) {
    plant_map(5, 4);
    if (c.field == kCellOccupantId) plant16(cell(2, 1) + c.field, static_cast<uint16_t>(c.value));
    else set_byte(2, 1, c.field, static_cast<uint8_t>(c.value));
    EXPECT_EQ(call(IsDiagonalStepFree, 4, 2, 2, c.mover), c.free) << c.what;
  }
}

}  // namespace
}  // namespace game::exe::test
