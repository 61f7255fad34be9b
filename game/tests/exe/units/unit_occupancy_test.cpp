// Multi-cell units and cell occupancy: SetUnitCells, MoveUnitToCell,
// AreUnitCellsFree and the two kind-2 decoration queries.
#include <set>
#include <utility>

#include "exe/scenes/scene_tables.h"
#include "exe/units/unit_occupancy.h"
#include "units/unit_world.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;
using Cells = std::set<std::pair<int32_t, int32_t>>;

// Fixture for units that cover one cell or a block of three by three, depending on a flag of their
// type. Expected results are sets of positions, so they compare regardless of the order in which
// cells were written.
class UnitOccupancyTest : public UnitWorldTest {
 protected:
  // The flag belongs to the type, so it changes every unit of that type: 0 is one cell, 1 is the
  // block around the unit's cell, and 2 is refused by SetUnitCells.
  void set_type_flag(uint8_t type, uint8_t flag) { plant8(unit_type_record(type) + kTypeMultiCell, flag); }

  // The positions whose occupant word is `id`.
  Cells cells_holding(uint16_t id) {
    Cells held;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (occupant_of(x, y) == id) held.emplace(x, y);
    return held;
  }
};

// ---- SetUnitCells ----

struct CoverCase {
  const char* name;
  int32_t x, y;
  uint8_t flag;
  Cells covered;
};

// A block is cut off at the map's edge: around (0, 0) only 4 of its 9 cells exist, around (0, 2) 6
// of them.
TEST_F(UnitOccupancyTest, WritesAndClearsTheCellsAUnitCovers) {
  const CoverCase cases[] = {
      {"one-cell unit", 2, 2, 0, {{2, 2}}},
      {"block in the middle", 2, 2, 1, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
      {"block at the first corner", 0, 0, 1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"block at the last row and column", 4, 4, 1, {{4, 4}, {3, 4}, {3, 3}, {4, 3}}},
      {"block at the first column", 0, 2, 1, {{0, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new map for each case, so no occupant is left over from the one before.
    make_map(5, 5);
    set_type_flag(7, c.flag);
    add_unit(12, c.x, c.y, 7);

    // A cell argument of 0 means the unit's own cell.
    EXPECT_EQ(call(SetUnitCells, 12u, 12u, 0u), 1);
    EXPECT_EQ(cells_holding(12), c.covered);

    // Clearing is the same call with 0xFFFF as the value. All 25 cells must then be free, which
    // also rules out a stray write outside the block.
    EXPECT_EQ(call(SetUnitCells, 12u, 0xFFFFu, 0u), 1);
    EXPECT_TRUE(cells_holding(12).empty());
    EXPECT_EQ(cells_holding(kNoUnit).size(), 25u);
  }
}

TEST_F(UnitOccupancyTest, WritesTheBlockAroundTheGivenCellInTheGameOrder) {
  set_type_flag(7, 1);
  add_unit(3, 4, 4, 7);  // its own cell is not the one passed
  // From here on the list holds only the lookups of the call under test.
  map_asks.clear();

  EXPECT_EQ(call(SetUnitCells, 3u, 0x10003u, cell(0, 0)), 1);  // only the low word is written
  // Steps below 0 wrap to 255 as bytes; those positions name no cell.
  const std::vector<std::pair<uint32_t, uint32_t>> asked = {{255, 255}, {0, 255}, {1, 255}, {1, 0},
                                                            {1, 1},     {0, 1},   {255, 1}, {255, 0}};
  // The neighbours are asked for clockwise from the upper left. The centre is missing because its
  // cell was passed in. Position (4, 4) keeps its occupant, since writing at a new place does not
  // clear the old one.
  EXPECT_EQ(map_asks, asked);
  EXPECT_EQ(cells_holding(3), (Cells{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {4, 4}}));
}

// Clearing goes by position and does not compare the occupant. The block around (2, 2) reaches
// from (1, 1) to (3, 3), so unit 4 loses its entry there.
TEST_F(UnitOccupancyTest, ClearingABlockAlsoClearsANeighbourOfAnotherUnit) {
  set_type_flag(7, 1);
  add_unit(3, 2, 2, 7);
  add_unit(4, 3, 3);  // a one-cell unit inside the block's corner
  EXPECT_EQ(call(SetUnitCells, 3u, 0xFFFFu, 0u), 1);
  EXPECT_EQ(occupant_of(3, 3), kNoUnit);
}

TEST_F(UnitOccupancyTest, RefusesNoUnitAndUnknownFlags) {
  set_type_flag(7, 2);
  add_unit(5, 2, 2, 7);
  // This value is neither the unit's number nor kNoUnit, so both a write and a clear would show.
  plant16(cell(2, 2) + kCellOccupantId, 0x0777);

  EXPECT_EQ(call(SetUnitCells, 5u, 5u, 0u), 0);
  EXPECT_EQ(occupant_of(2, 2), 0x0777);  // not even its own cell
  EXPECT_EQ(cells_holding(5).size(), 0u);

  // Only the low word of the number counts, so 0x2FFFF also means no unit. Both are refused before
  // the map is asked for a neighbour.
  for (uint32_t id : {0xFFFFu, 0x2FFFFu}) {
    map_asks.clear();
    EXPECT_EQ(call(SetUnitCells, id, 1u, cell(1, 1)), 0);
    EXPECT_TRUE(map_asks.empty());
  }
  EXPECT_EQ(occupant_of(1, 1), kNoUnit);
}

// The in-use check applies even when a cell is passed and the unit's own position is not needed.
TEST_F(UnitOccupancyTest, AUnitNotInUseHasNoCellsToWrite) {
  add_unit(6, 2, 2);
  plant8(unit(6) + kUnitInUse, 0);
  EXPECT_EQ(call(SetUnitCells, 6u, 6u, 0u), 0);
  EXPECT_EQ(call(SetUnitCells, 6u, 6u, cell(1, 1)), 0);
  EXPECT_EQ(occupant_of(1, 1), kNoUnit);
}

// ---- MoveUnitToCell ----

class UnitMoveTest : public UnitOccupancyTest {
 protected:
  static constexpr uint32_t kObject = 0x09300000u;

  UnitMoveTest() {
    set_type_flag(1, 0);
    mover = add_unit(9, 1, 1);
    plant8(mover + kUnitInstance, 17);
    plant16(cell(3, 2) + kCellGroundObjectId, 42);
    plant32(kObject + kCellObjectX, 9600);
    plant32(kObject + kCellObjectY, 6400);
    plant32(kObject + kCellObjectZ, static_cast<uint32_t>(-200));
    stand_in(GetCellObject, [this](GuestContext&, uint32_t id) -> uint32_t {
      object_asks.push_back(id);
      return id == 42 && object_exists ? kObject : 0u;
    });
    stand_in(UpdateUnitSight, [this](GuestContext&, uint32_t u, uint32_t x, uint32_t y, uint32_t flag_out) {
      sights.push_back({u, x, y});
      EXPECT_NE(flag_out, 0u);
      return sight_answer;
    });
  }

  uint32_t mover = 0;
  bool object_exists = true;
  int32_t sight_answer = 1;
  std::vector<uint32_t> object_asks;
  std::vector<std::vector<uint32_t>> sights;
  recomp::testkit::Fake& position = fake(SetInstancePosition.address).returns(1);
};

TEST_F(UnitMoveTest, MovesTheUnitItsCellsInstanceAndSight) {
  EXPECT_EQ(call(MoveUnitToCell, 1u, 1u, 3u, 2u), 1);

  EXPECT_EQ(occupant_of(1, 1), kNoUnit);
  EXPECT_EQ(occupant_of(3, 2), 9);
  EXPECT_EQ(ctx.read8(mover + kUnitCellX), 3);
  EXPECT_EQ(ctx.read8(mover + kUnitCellY), 2);
  EXPECT_EQ(object_asks, std::vector<uint32_t>{42});
  ASSERT_EQ(position.count(), 1u);
  EXPECT_EQ(position.last().arg(1), 17u);
  EXPECT_EQ(position.last().arg(2), 9600u);
  EXPECT_EQ(position.last().arg(3), 6400u);
  // The object's height of -200 plus 160 gives -40, passed as its unsigned bit pattern.
  EXPECT_EQ(position.last().arg(4), static_cast<uint32_t>(-40));  // 160 above the ground object
  EXPECT_EQ(sights, (std::vector<std::vector<uint32_t>>{{mover, 3, 2}}));
}

// The old block covers columns and rows 0 to 2, the new one columns 2 to 4 and rows 1 to 3. They
// share (2, 1) and (2, 2), so the old cells must be cleared before the new ones are written, or
// those two would end up free.
TEST_F(UnitMoveTest, AMultiCellUnitTakesItsBlockAlong) {
  set_type_flag(1, 1);
  plant32(kObject + kCellObjectZ, 0);
  // Writes the whole block around (1, 1) first, so the move has old cells to clear.
  call(SetUnitCells, 9u, 9u, 0u);
  EXPECT_EQ(call(MoveUnitToCell, 1u, 1u, 3u, 2u), 1);
  EXPECT_EQ(cells_holding(9), (Cells{{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}));
}

// These checks come before the first write, so on each of these refusals cells, coordinates,
// instance and sight are as they were.
TEST_F(UnitMoveTest, RefusesBeforeChangingAnything) {
  add_unit(2, 4, 4);
  struct Case {
    const char* name;
    uint32_t fx, fy, tx, ty;
  } cases[] = {
      {"source off the map", 5, 1, 3, 2},
      {"no unit on the source", 0, 0, 3, 2},
      {"target off the map", 1, 1, 3, 7},
      {"target taken", 1, 1, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call(MoveUnitToCell, c.fx, c.fy, c.tx, c.ty), 0);
    EXPECT_EQ(occupant_of(1, 1), 9);
    EXPECT_EQ(occupant_of(4, 4), 2);
    EXPECT_EQ(ctx.read8(mover + kUnitCellX), 1);
    EXPECT_EQ(position.count(), 0u);
    EXPECT_TRUE(sights.empty());
  }
}

// A result of 0 does not mean that nothing happened. Occupancy and coordinates change before the
// ground object is looked up, and they are not rolled back when that lookup or the sight update
// fails.
TEST_F(UnitMoveTest, LateFailuresLeaveTheUnitMoved) {
  object_exists = false;
  EXPECT_EQ(call(MoveUnitToCell, 1u, 1u, 3u, 2u), 0);
  EXPECT_EQ(occupant_of(3, 2), 9);
  EXPECT_EQ(ctx.read8(mover + kUnitCellX), 3);
  EXPECT_EQ(position.count(), 0u);
  EXPECT_TRUE(sights.empty());

  object_exists = true;
  sight_answer = 0;
  // The way back needs a ground object on (1, 1) as well; without it the move would stop at the
  // lookup and never reach the failing sight update. The one position call shows that the instance
  // is placed before sight is updated.
  plant16(cell(1, 1) + kCellGroundObjectId, 42);
  EXPECT_EQ(call(MoveUnitToCell, 3u, 2u, 1u, 1u), 0);
  EXPECT_EQ(occupant_of(1, 1), 9);
  EXPECT_EQ(occupant_of(3, 2), kNoUnit);
  EXPECT_EQ(position.count(), 1u);
}

// ---- AreUnitCellsFree ----

// One field of one cell set before the test: width 1, 2 or 4 bytes.
struct CellChange {
  int32_t x, y;
  uint32_t offset;
  int width;
  uint32_t value;
};

TEST_F(UnitOccupancyTest, TestsTheEightNeighboursOfTheCentre) {
  // Stands for no mover at all: no occupant is then excused, not even one that is about to move.
  constexpr uint32_t kAnyUnit = 0xFFFF;
  const struct Case {
    const char* name;
    std::vector<CellChange> changes;
    uint32_t id;
    int32_t expected;
  } cases[] = {
      {"all free", {}, kAnyUnit, 1},
      {"the centre itself is not tested",
       {{2, 2, kCellOccupantId, 2, 4}, {2, 2, kCellTerrainIndex, 1, 5}, {2, 2, kCellDecorKind, 1, 1}}, kAnyUnit, 1},
      {"another unit blocks", {{1, 3, kCellOccupantId, 2, 4}}, kAnyUnit, 0},
      {"another unit blocks a mover", {{1, 3, kCellOccupantId, 2, 4}}, 8, 0},
      {"no unit given: the mover's own cells block", {{1, 3, kCellOccupantId, 2, 8}}, kAnyUnit, 0},
      {"the mover's own cells pass (low word of the id)", {{1, 3, kCellOccupantId, 2, 8}}, 0x10008, 1},
      {"terrain 1 passes", {{3, 3, kCellTerrainIndex, 1, 1}}, kAnyUnit, 1},
      {"terrain 2 blocks", {{3, 3, kCellTerrainIndex, 1, 2}}, kAnyUnit, 0},
      {"a step higher blocks", {{2, 1, kCellGroundHeight, 4, 3200}}, kAnyUnit, 0},
      {"a step lower blocks", {{2, 1, kCellGroundHeight, 4, static_cast<uint32_t>(-3200)}}, kAnyUnit, 0},
      {"any difference in height blocks", {{1, 1, kCellGroundHeight, 4, 1}}, kAnyUnit, 0},
      {"decoration kind 1 blocks", {{3, 1, kCellDecorKind, 1, 1}}, kAnyUnit, 0},
      {"decoration kinds 2, 3 and 255 pass",
       {{3, 1, kCellDecorKind, 1, 2}, {1, 1, kCellDecorKind, 1, 3}, {1, 2, kCellDecorKind, 1, 255}}, kAnyUnit, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes must not add up from case to case, so each starts on a new map.
    make_map(5, 5);
    for (const auto& change : c.changes) {
      const uint32_t at = cell(change.x, change.y) + change.offset;
      if (change.width == 1) plant8(at, static_cast<uint8_t>(change.value));
      else if (change.width == 2) plant16(at, static_cast<uint16_t>(change.value));
      else plant32(at, change.value);
    }
    // The number 0x10008 is compared by its low word, 8, and so matches the mover's own cells.
    EXPECT_EQ(call(AreUnitCellsFree, 2, 2, c.id), c.expected);
  }
}

// A centre in the first or last row or column lacks a neighbour, which counts as blocked. On a map
// of 3 x 3 only (1, 1) has all eight.
TEST_F(UnitOccupancyTest, ACentreOnTheEdgeNeverFits) {
  for (auto [x, y] : {std::pair{0, 2}, {2, 0}, {4, 2}, {2, 4}, {0, 0}}) EXPECT_EQ(call(AreUnitCellsFree, x, y, 0xFFFFu), 0);
  make_map(3, 3);
  EXPECT_EQ(call(AreUnitCellsFree, 1, 1, 0xFFFFu), 1);
}

TEST_F(UnitOccupancyTest, AllNeighboursMustShareTheCentresHeight) {
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) plant32(cell(x, y) + kCellGroundHeight, 6400);
  EXPECT_EQ(call(AreUnitCellsFree, 2, 2, 0xFFFFu), 1);
  // Raising the centre by 1 is enough. Heights are compared with the centre and not with 0, as the
  // level map at 6400 passes.
  plant32(cell(2, 2) + kCellGroundHeight, 6401);
  EXPECT_EQ(call(AreUnitCellsFree, 2, 2, 0xFFFFu), 0);
}

// ---- the kind-2 queries ----

TEST_F(UnitOccupancyTest, FindsTheFirstNeighbourOfKind2ByDirection) {
  // Without a match the outputs keep their old values, so a caller has to look at the result
  // before using them.
  plant8(kOutX, 0xAA);
  plant8(kOutY, 0xBB);
  EXPECT_EQ(call(FindNeighbourCellOfKind2, 2, 2, kOutX, kOutY), 0);
  EXPECT_EQ(ctx.read8(kOutX), 0xAA);
  EXPECT_EQ(ctx.read8(kOutY), 0xBB);

  plant8(cell(1, 1) + kCellDecorKind, 2);  // direction 5
  plant8(cell(3, 2) + kCellDecorKind, 2);  // direction 2
  plant8(cell(2, 2) + kCellDecorKind, 2);  // the centre is not a neighbour
  // These four bytes directly follow the x output; storing x as a word or longer would change
  // them.
  plant32(kOutX + 1, 0x11111111);
  EXPECT_EQ(call(FindNeighbourCellOfKind2, 2, 2, kOutX, kOutY), 1);
  EXPECT_EQ(ctx.read8(kOutX), 3);
  EXPECT_EQ(ctx.read8(kOutY), 2);
  EXPECT_EQ(ctx.read32(kOutX + 1), 0x11111111u);  // bytes only
}

// Coordinates inside the map do not prove that a neighbour exists, because a clamped position
// looks just as valid.
TEST_F(UnitOccupancyTest, SkipsNeighboursOutsideTheMap) {
  // From the corner, direction 0 lies outside and comes back clamped onto
  // (0, 0), which has kind 2; only the diagonal (1, 1) is a real neighbour.
  plant8(cell(0, 0) + kCellDecorKind, 2);
  plant8(cell(1, 1) + kCellDecorKind, 2);
  EXPECT_EQ(call(FindNeighbourCellOfKind2, 0, 0, kOutX, kOutY), 1);
  EXPECT_EQ(ctx.read8(kOutX), 1);
  EXPECT_EQ(ctx.read8(kOutY), 1);
}

// The first argument has no effect on the answer. A position off the map, such as column 5, gives
// 0, the same as a cell of another kind.
TEST_F(UnitOccupancyTest, TellsWhetherACellIsOfKind2) {
  plant8(cell(1, 1) + kCellDecorKind, 2);
  plant8(cell(2, 1) + kCellDecorKind, 1);
  EXPECT_EQ(call(IsCellOfKind2, 0xDEADu, 1u, 1u), 1);
  EXPECT_EQ(call(IsCellOfKind2, 0u, 2u, 1u), 0);
  EXPECT_EQ(call(IsCellOfKind2, 0u, 3u, 3u), 0);
  EXPECT_EQ(call(IsCellOfKind2, 0u, 5u, 1u), 0);
}

}  // namespace
}  // namespace game::exe::test
