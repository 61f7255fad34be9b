// The reach flood from a unit's cell, the special-range pass after it, and
// the route that climbs the reach marks back to the unit.
#include <cmath>
#include <string>
#include <vector>

#include "exe/shell/memory_helpers.h"
#include "exe/units/unit_occupancy.h"
#include "exe/rules/unit_rules.h"
#include "units/unit_world.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kFlag = 0x09200020u;
constexpr uint32_t kOtherUnits = 0x09200030u;
constexpr uint32_t kSteps = 0x09200040u;
constexpr uint32_t kUntouchedReach = 0x5A5A5A5Au;

class MapReach : public UnitWorldTest {
 protected:
  MapReach() {
    stand_in(GetUnitMoveRange, [this](GuestContext&, uint32_t) -> uint8_t { return move_range; });
    stand_in(GetUnitSpecialCode, [this](GuestContext&, uint32_t) -> uint32_t {
      ++special_questions;
      return special_code;
    });
    stand_in(Distance, [](GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      return static_cast<int32_t>(std::sqrt(double((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2))));
    });
    plant32(kFlag, kUntouchedReach);
  }

  // The moving unit 5 of player 0 on (x, y) with `moves` left.
  uint32_t mover(int32_t x, int32_t y, uint8_t moves, uint8_t type = 1) {
    const uint32_t u = add_unit(5, x, y, type);
    plant8(u + kUnitMovesLeft, moves);
    return u;
  }
  void set_cost(uint8_t terrain, uint8_t cost) {
    plant8(kTerrainTable + kTerrainRecordSize * terrain + kTerrainMoveCost, cost);
  }

  // The map row by row: a reached cell (class 10) shows its mark, a plain
  // cell '.', the special range 's', a route cell '#', anything else '?'.
  std::vector<std::string> picture() {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < height; ++y) {
      std::string row;
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t c = ctx.read8(cell(x, y) + kCellClass);
        const uint8_t mark = ctx.read8(cell(x, y) + kCellReachMark);
        if (c == kCellReached) row += static_cast<char>(mark < 10 ? '0' + mark : 'a' + mark - 10);
        else if (c == kCellPlain) row += mark == 0 ? '.' : '!';
        else if (c == kCellSpecialRange) row += 's';
        else if (c == kCellRoute) row += '#';
        else row += '?';
      }
      rows.push_back(row);
    }
    return rows;
  }
  using Rows = std::vector<std::string>;

  uint8_t move_range = 1;
  uint32_t special_code = 0;
  int special_questions = 0;
};

// ---- MarkReachableCells ----

TEST_F(MapReach, FloodsOverTheEdgeNeighboursCountingDownTheMoves) {
  const uint32_t u = mover(2, 2, 3);
  EXPECT_EQ(call(MarkReachableCells, u, 0, kFlag, 0u), 1);
  EXPECT_EQ(picture(), (Rows{".010.", "01210", "12321", "01210", ".010."}));
  EXPECT_EQ(ctx.read32(kFlag), 0u);
  EXPECT_EQ(special_questions, 0);
}

TEST_F(MapReach, AUnitWithoutMovesMarksOnlyItsCellAndStillGetsItsSpecialRange) {
  const uint32_t u = mover(2, 2, 0);
  plant8(u + 40, 1);
  special_code = 1;
  EXPECT_EQ(call(MarkReachableCells, u, 0, kFlag, 0u), 1);
  EXPECT_EQ(ctx.read32(kFlag), 1u);
  EXPECT_EQ(picture(), (Rows{".....", ".sss.", ".s0s.", ".sss.", "....."}));  // distance truncated
}

TEST_F(MapReach, UnitsThatNeverMoveLeaveTheMapAndTheFlagAlone) {
  for (uint8_t kind : {1, 14}) {
    make_map(5, 5);
    const uint32_t u = mover(2, 2, 3);
    plant8(unit_type_record(1) + kTypeMovement, kind);
    EXPECT_EQ(call(MarkReachableCells, u, 0, kFlag, 0u), 1) << int{kind};
    EXPECT_EQ(ctx.read32(kFlag), kUntouchedReach);
    EXPECT_EQ(picture(), (Rows{".....", ".....", ".....", ".....", "....."}));
  }
}

TEST_F(MapReach, AStartCellOfDecorationKind3StopsTheFloodAndTheSpecialPass) {
  const uint32_t u = mover(2, 2, 3);
  plant8(u + 40, 1);
  special_code = 3;
  plant8(cell(2, 2) + kCellDecorKind, 3);
  EXPECT_EQ(call(MarkReachableCells, u, 0, kFlag, 0u), 1);
  EXPECT_EQ(ctx.read32(kFlag), 0u);
  EXPECT_EQ(picture(), (Rows{".....", ".....", "..3..", ".....", "....."}));
  EXPECT_EQ(special_questions, 0);
}

TEST_F(MapReach, StepCostsAndHeights) {
  // A 3 x 1 strip: the unit on (0, 0), the neighbour (1, 0) of terrain t at height h.
  struct Case {
    uint8_t moves, terrain, cost, start_terrain;
    int32_t height;
    const char* expected;
  } cases[] = {
      {1, 0, 0, 0, 0, "10."},        // cost 0 with 1 move: reached with mark 0
      {3, 0, 1, 0, 0, "31."},        // cost 1: 3 - 1 - 1 = 1, then 1 does not beat 1
      {3, 0, 255, 0, 0, "3.."},      // impassable
      {3, 0, 2, 0, 0, "30."},        // 3 beats cost 2 and leaves 0
      {3, 0, 0, 0, 3199, "321"},     // 3199 above: entered
      {3, 0, 0, 0, -3199, "321"},
      {3, 0, 0, 0, 3200, "3.."},     // 3200 above: refused
      {3, 0, 0, 0, -3200, "3.."},
      {5, 8, 1, 8, 3200, "51."},     // between two cells of terrain 8: cost 1 + M(3) - 1, no height test
      {5, 8, 1, 0, 3200, "5.."},     // only one of them of terrain 8: the height test stands
  };
  move_range = 3;
  for (const Case& c : cases) {
    make_map(3, 1);
    for (uint8_t t = 0; t < 11; ++t) set_cost(t, 0);
    set_cost(c.terrain, c.cost);
    plant8(cell(1, 0) + kCellTerrainIndex, c.terrain);
    plant8(cell(0, 0) + kCellTerrainIndex, c.start_terrain);
    plant8(cell(2, 0) + kCellTerrainIndex, c.terrain);
    plant32(cell(1, 0) + kCellGroundHeight, static_cast<uint32_t>(c.height));
    plant32(cell(2, 0) + kCellGroundHeight, static_cast<uint32_t>(c.height));
    const uint32_t u = mover(0, 0, c.moves);
    EXPECT_EQ(call(MarkReachableCells, u, 0, kFlag, 0u), 1);
    EXPECT_EQ(picture()[0], c.expected) << "terrain " << int{c.terrain} << " cost " << int{c.cost} << " height "
                                      << c.height;
  }
}

TEST_F(MapReach, OccupiedCells) {
  // A 3 x 1 strip: the unit 5 of player 0 on (0, 0); unit 9 on (1, 0).
  struct Case {
    uint8_t owner, display;
    int32_t allow_friendly;
    const char* expected;
  } cases[] = {
      {0, kDisplayShown, 0, "2.."},   // own side blocks without allowFriendly
      {0, kDisplayShown, 1, "210"},   // and is crossed with it
      {0, kDisplaySensed, 1, "210"},
      {1, kDisplayShown, 0, "2.."},   // another owner always blocks
      {1, kDisplayShown, 1, "2.."},
      {1, kDisplayHidden, 0, "210"},  // a hidden unit counts as absent
      {kNoOwner, kDisplayShown, 1, "2.."},
  };
  for (const Case& c : cases) {
    make_map(3, 1);
    const uint32_t u = mover(0, 0, 2);
    const uint32_t other = add_unit(9, 1, 0, 1, c.owner);
    plant8(other + kUnitDisplayState, c.display);
    EXPECT_EQ(call(MarkReachableCells, u, c.allow_friendly, kFlag, 0u), 1);
    EXPECT_EQ(picture()[0], c.expected) << "owner " << int{c.owner} << " display " << int{c.display}
                                        << " allowFriendly " << c.allow_friendly;
  }
}

TEST_F(MapReach, AUnitCrossesTheCellsItCoversItselfEvenWithoutAllowFriendly) {
  make_map(3, 1);
  const uint32_t u = mover(0, 0, 2);
  plant16(cell(1, 0) + kCellOccupantId, 5);
  EXPECT_EQ(call(MarkReachableCells, u, 0, kFlag, 0u), 1);
  EXPECT_EQ(picture()[0], "210");
  EXPECT_EQ(ctx.read32(kFlag), 0u);
}

TEST_F(MapReach, AnOccupantWithoutARecordFailsKeepingTheMarks) {
  make_map(3, 1);
  const uint32_t u = mover(0, 0, 2);
  plant16(cell(1, 0) + kCellOccupantId, 42);  // not in use
  EXPECT_EQ(call(MarkReachableCells, u, 1, kFlag, 0u), 0);
  EXPECT_EQ(picture()[0], "2..");
}

TEST_F(MapReach, DecorationsBlockByKindAndOwner) {
  struct Case {
    uint8_t decor, owner;
    const char* expected;
  } cases[] = {
      {1, 0, "2.."}, {1, kNoOwner, "2.."}, {2, 0, "2.."}, {2, kNoOwner, "210"}, {3, 0, "210"}, {255, 0, "210"},
  };
  for (const Case& c : cases) {
    make_map(3, 1);
    const uint32_t u = mover(0, 0, 2);
    plant8(u + kUnitOwner, c.owner);
    plant8(cell(1, 0) + kCellDecorKind, c.decor);
    EXPECT_EQ(call(MarkReachableCells, u, 0, kFlag, 0u), 1);
    EXPECT_EQ(picture()[0], c.expected) << "decor " << int{c.decor} << " owner " << int{c.owner};
  }
}

TEST_F(MapReach, TheFirstEntryOfALevelWinsACell) {
  // From (1, 1): direction 0 reaches (0, 1) first, direction 1 then (1, 2).
  // Both reach (0, 2) in the next level; (0, 1) was queued first and wins
  // although (1, 2) would leave more moves.
  make_map(3, 3);
  set_cost(2, 2);
  plant8(cell(0, 1) + kCellTerrainIndex, 2);
  const uint32_t u = mover(1, 1, 5);
  EXPECT_EQ(call(MarkReachableCells, u, 0, kFlag, 0u), 1);
  EXPECT_EQ(ctx.read8(cell(0, 1) + kCellReachMark), 2);
  EXPECT_EQ(ctx.read8(cell(1, 2) + kCellReachMark), 4);
  EXPECT_EQ(ctx.read8(cell(0, 2) + kCellReachMark), 1);
}

TEST_F(MapReach, AMultiCellUnitNeedsRoomAroundEachCellItEnters) {
  make_map(5, 1);
  plant8(unit_type_record(1) + kTypeMultiCell, 1);
  std::vector<std::pair<int32_t, uint32_t>> asked;
  stand_in(AreUnitCellsFree, [&](GuestContext&, int32_t x, int32_t, uint32_t id) {
    asked.emplace_back(x, id);
    return x == 3 ? 0 : 1;
  });
  const uint32_t u = mover(1, 0, 4);
  EXPECT_EQ(call(MarkReachableCells, u, 0, kFlag, 0u), 1);
  EXPECT_EQ(picture()[0], "343..");  // (3, 0) has no room: closed, and (4, 0) beyond it
  ASSERT_FALSE(asked.empty());
  for (const auto& [x, id] : asked) EXPECT_EQ(id, 5u);
  // Asked for every direction of every expanded entry, the closed ones too.
  EXPECT_EQ(asked.size(), 8u * 3u);
}

// ---- MarkSpecialRangeCells ----

TEST_F(MapReach, TheSpecialRangeTakesOnlyFreePlainCellsWithinTheRange) {
  make_map(5, 1);
  const uint32_t u = add_unit(5, 0, 0);
  special_code = 3;
  plant8(cell(1, 0) + kCellTerrainIndex, 8);
  plant8(cell(2, 0) + kCellMarker, 85);
  plant8(cell(3, 0) + kCellTerrainIndex, 6);
  // Past the map's cells lies a free plain cell in range: not one of the map's.
  const uint32_t past = kCells + 5 * kMapCellSize;
  guest_fill(ctx, past, 0, kMapCellSize);
  plant8(past + kCellClass, kCellPlain);
  plant16(past + kCellOccupantId, kNoUnit);
  plant8(past + kCellGridX, 1);
  plant8(past + kCellDecorKind, 255);
  EXPECT_EQ(call(MarkSpecialRangeCells, u, 0u), 1);
  EXPECT_EQ(picture()[0], ".s...");
  EXPECT_EQ(ctx.read8(past + kCellClass), kCellPlain);

  struct Case {
    uint32_t field;
    uint8_t value;
    bool taken;
  } cases[] = {{kCellTerrainIndex, 1, true}, {kCellTerrainIndex, 2, false}, {kCellMarker, 79, true},
               {kCellMarker, 80, false},     {kCellMarker, 89, false},      {kCellMarker, 90, true},
               {kCellDecorKind, 1, false},   {kCellDecorKind, 2, false},    {kCellDecorKind, 3, true},
               {kCellClass, 10, false}};
  for (const Case& c : cases) {
    make_map(2, 1);
    add_unit(5, 0, 0);
    plant8(cell(1, 0) + c.field, c.value);
    call(MarkSpecialRangeCells, u, 0u);
    EXPECT_EQ(ctx.read8(cell(1, 0) + kCellClass) == kCellSpecialRange, c.taken) << c.field << "=" << int{c.value};
  }

  special_code = 0;
  make_map(2, 1);
  EXPECT_EQ(call(MarkSpecialRangeCells, u, 0u), 0);
  EXPECT_EQ(picture()[0], "..");
}

// ---- FindRouteTo ----

class MapRoute : public MapReach {
 protected:
  MapRoute() {
    // IsDiagonalStepFree's bodies in code order flank with (0, 1), (0, 3),
    // (2, 1), (2, 3); with the world's steps direction 4 (-1, +1) is
    // flanked by 0 and 1, 5 by 0 and 3, 6 by 2 and 3, 7 by 2 and 1.
    constexpr uint32_t kBodies = 0x430500u;
    plant_dwords(kDiagonalJumpTable, {kBodies, kBodies + 0x10, kBodies + 0x30, kBodies + 0x20});
    plant32(kOtherUnits, kUntouchedReach);
    plant32(kSteps, kUntouchedReach);
  }
  // Marks row by row, one digit (or letter) a cell.
  void plant_marks(const Rows& rows) {
    make_map(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const char m = rows[y][x];
        plant8(cell(x, y) + kCellReachMark, static_cast<uint8_t>(m <= '9' ? m - '0' : m - 'a' + 10));
        plant8(cell(x, y) + kCellClass, kCellReached);
      }
  }
  int32_t route(int32_t ux, int32_t uy, int32_t dx, int32_t dy) {
    return call(FindRouteTo, ux, uy, dx, dy, kOtherUnits, kSteps);
  }
};

TEST_F(MapRoute, ADestinationOnTheUnitsCellIsARouteOfNoSteps) {
  plant_marks({"123", "456", "789"});
  EXPECT_EQ(route(1, 1, 1, 1), 1);
  EXPECT_EQ(ctx.read32(kSteps), 0u);
  EXPECT_EQ(ctx.read32(kOtherUnits), 0u);
  EXPECT_EQ(picture(), (Rows{"...", ".#.", "..."}));
}

TEST_F(MapRoute, ClimbsTheMarksAndResetsEverythingElse) {
  plant_marks({"54321", "43210", "32100"});
  // A cell behind the last is no cell of the map: nothing resets it.
  const uint32_t past = cell(0, 3);
  plant8(past + kCellClass, kCellReached);
  plant8(past + kCellReachMark, 7);
  EXPECT_EQ(route(0, 0, 4, 0), 1);
  EXPECT_EQ(ctx.read8(past + kCellClass), kCellReached);
  EXPECT_EQ(ctx.read8(past + kCellReachMark), 7);
  // From (4, 0): (3, 0) of mark 2 and (4, 1) of 0; then along the top row.
  EXPECT_EQ(picture(), (Rows{"#####", ".....", "....."}));
  EXPECT_EQ(ctx.read32(kSteps), 4u);
  EXPECT_EQ(ctx.read32(kOtherUnits), 0u);
  for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(ctx.read8(cell(x, 0) + kCellReachMark), "54321"[x] - '0');
}

TEST_F(MapRoute, TiesGoToTheEdgeNeighbourAndThenToTheHigherDirection) {
  // From (1, 1) of mark 1: (0, 1) by direction 0 and (1, 2) by direction 1
  // both have mark 2, and the diagonal (0, 2) too; direction 1 wins.
  plant_marks({"000", "212", "222"});
  plant8(cell(2, 1) + kCellReachMark, 1);
  plant8(cell(1, 0) + kCellReachMark, 0);
  EXPECT_EQ(route(1, 2, 1, 1), 1);
  EXPECT_EQ(picture(), (Rows{"...", ".#.", ".#."}));

  // An edge neighbour beats a diagonal neighbour of the same mark.
  // (The diagonals (0, 2) and (2, 2) come later in direction order.)
  plant_marks({"000", "010", "222"});
  EXPECT_EQ(route(1, 2, 1, 1), 1);
  EXPECT_EQ(picture(), (Rows{"...", ".#.", ".#."}));

  // A diagonal neighbour needs a higher mark than the current cell.
  plant_marks({"000", "010", "200"});
  EXPECT_EQ(route(0, 2, 1, 1), 1);
  EXPECT_EQ(picture(), (Rows{"...", ".#.", "#.."}));
  EXPECT_EQ(ctx.read32(kSteps), 1u);
  plant_marks({"000", "010", "100"});
  EXPECT_EQ(route(0, 2, 1, 1), 0);
}

TEST_F(MapRoute, NeverStepsAcrossAHeightDifferenceOf3200) {
  for (int32_t h : {3199, 3200, -3200}) {
    plant_marks({"0110", "9002"});
    plant32(cell(0, 1) + kCellGroundHeight, static_cast<uint32_t>(h));
    // The unit stands on (3, 1); from (0, 0) the mark-9 cell below is the best unless it is too high.
    const int32_t result = route(0, 1, 0, 0);
    if (h == 3199) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(ctx.read32(kSteps), 1u);
    } else {
      // It wanders off along the top row and never reaches (0, 1).
      EXPECT_EQ(ctx.read8(cell(0, 1) + kCellClass), kCellReached) << h;
      EXPECT_EQ(result, 0);
    }
  }
}

TEST_F(MapRoute, DiagonalStepsNeedBothFlanksFreeWhileStraightStepsMayEnterUnits) {
  // The unit 5 on (0, 0) of mark 3; the destination (1, 1) of mark 1.
  plant_marks({"32", "01"});
  add_unit(5, 0, 0);
  add_unit(9, 1, 0, 1, 1);  // beside the diagonal step
  EXPECT_EQ(route(0, 0, 1, 1), 1);
  // Not diagonally to (0, 0), but up onto the other unit first.
  EXPECT_EQ(ctx.read32(kSteps), 2u);
  EXPECT_EQ(ctx.read32(kOtherUnits), 1u);
  EXPECT_EQ(picture(), (Rows{"##", ".#"}));

  // A step onto a cell of the unit on the unit's cell is not counted.
  plant_marks({"32", "01"});
  add_unit(5, 0, 0);
  plant16(cell(1, 0) + kCellOccupantId, 5);
  EXPECT_EQ(route(0, 0, 1, 1), 1);
  EXPECT_EQ(ctx.read32(kSteps), 2u);
  EXPECT_EQ(ctx.read32(kOtherUnits), 0u);

  // With both flanks free the diagonal is taken.
  plant_marks({"32", "01"});
  add_unit(5, 0, 0);
  EXPECT_EQ(route(0, 0, 1, 1), 1);
  EXPECT_EQ(ctx.read32(kSteps), 1u);
}

TEST_F(MapRoute, APlateauThatNeverLeadsHomeEndsAfter300Steps) {
  plant_marks({"2222", "0000", "0009"});
  EXPECT_EQ(route(3, 2, 0, 0), 0);
  EXPECT_EQ(ctx.read32(kSteps), 300u);
  EXPECT_EQ(picture(), (Rows{"####", "0000", "0009"}));
}

TEST_F(MapRoute, ADeadEndFailsAndKeepsWhatWasWritten) {
  plant_marks({"1111", "1511", "1111", "1119"});
  EXPECT_EQ(route(3, 3, 1, 1), 0);
  EXPECT_EQ(ctx.read32(kSteps), 0u);
  EXPECT_EQ(ctx.read32(kOtherUnits), 0u);
  EXPECT_EQ(picture(), (Rows{"1111", "1#11", "1111", "1119"}));

  EXPECT_EQ(route(3, 3, 7, 7), 0);  // no destination cell
  EXPECT_EQ(ctx.read32(kSteps), 0u);

  // A unit position off the map has no occupant to compare a step onto a
  // held cell with: the walk ends there, counting no other unit.
  plant_marks({"12", "00"});
  add_unit(9, 1, 0);
  EXPECT_EQ(route(5, 0, 0, 0), 0);
  EXPECT_EQ(ctx.read32(kSteps), 1u);
  EXPECT_EQ(ctx.read32(kOtherUnits), 0u);
}

}  // namespace
}  // namespace game::exe::test
