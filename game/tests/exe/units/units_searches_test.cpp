// Scans of the unit table: counts, the cyclic next-unit searches, units with
// moves left, shown units of the other sides, the nearest ready unit and the
// script's rectangle and cell questions.
#include "exe/rules/unit_rules.h"
#include "units/units_test.h"

namespace game::exe::test {
namespace {

class UnitSearches : public UnitsTest {
 protected:
  void moves(uint32_t id, uint8_t n) { plant8(unit(id) + kUnitMovesLeft, n); }
};

TEST_F(UnitSearches, NextUnitOfAPlayerWrapsAroundAndSkipsTheCurrentOne) {
  put_unit(5, 0, 0, 2);
  put_unit(9, 1, 0, 2);
  put_unit(7, 2, 0, 1);  // another player
  put_unit(3, 3, 0, 2);
  free_slot(3);  // a free record of the player
  struct Case {
    uint32_t current, next;
  } cases[] = {{9, 5}, {5, 9}, {7, 9}, {0, 5}, {199, 5}, {0xffff, 0xffff}};
  for (const Case& c : cases) EXPECT_EQ(call(FindNextUnitOfPlayer, 2u, c.current), c.next) << c.current;
  EXPECT_EQ(call(FindFirstUnitOfPlayer, 2u), 5u);
  EXPECT_EQ(call(CountPlayerUnits, 2u), 2);
  EXPECT_EQ(call(FindFirstUnitOfPlayer, 3u), 0xffffu);
  EXPECT_EQ(call(CountPlayerUnits, 3u), 0);

  free_slot(9);
  EXPECT_EQ(call(FindNextUnitOfPlayer, 2u, 5u), 0xffffu);  // a single unit has no next

  // Record 200 lies behind the table: no unit, however it reads.
  plant8(unit(200) + kUnitInUse, 1);
  plant8(unit(200) + kUnitOwner, 3);
  EXPECT_EQ(call(FindNextUnitOfPlayer, 3u, 300u), 0xffffu);
  EXPECT_EQ(call(CountPlayerUnits, 3u), 0);
  restore_heap_guard(ctx.read32(kUnitTableBase));
}

TEST_F(UnitSearches, UnitsWithMovesLeft) {
  put_unit(4, 0, 0, 1);
  put_unit(8, 1, 0, 1);
  put_unit(12, 2, 0, 1);
  // None has moves left: the first unit of the player, and the current one
  // as the next, even without moves of its own.
  EXPECT_EQ(call(FindFlaggedUnitOfPlayer, 1u), 4u);
  EXPECT_EQ(call(FindNextFlaggedUnitOfPlayer, 1u, 8u), 8u);
  EXPECT_EQ(call(CountReadyUnits, 1u), 0);

  moves(12, 2);
  EXPECT_EQ(call(FindFlaggedUnitOfPlayer, 1u), 12u);
  EXPECT_EQ(call(FindNextFlaggedUnitOfPlayer, 1u, 8u), 12u);
  EXPECT_EQ(call(FindNextFlaggedUnitOfPlayer, 1u, 12u), 12u);  // itself again, by the fallback
  moves(4, 1);
  EXPECT_EQ(call(FindNextFlaggedUnitOfPlayer, 1u, 12u), 4u);
  EXPECT_EQ(call(CountReadyUnits, 1u), 2);

  // A current unit no longer in use gives 0xffff when nothing else is ready.
  moves(4, 0);
  moves(12, 0);
  free_slot(8);
  EXPECT_EQ(call(FindNextFlaggedUnitOfPlayer, 1u, 8u), 0xffffu);
  EXPECT_EQ(call(FindNextFlaggedUnitOfPlayer, 1u, 0xffffu), 0xffffu);
  plant8(unit(200) + kUnitInUse, 1);  // behind the table: no fallback
  EXPECT_EQ(call(FindNextFlaggedUnitOfPlayer, 1u, 200u), 0xffffu);
  restore_heap_guard(ctx.read32(kUnitTableBase));
  EXPECT_EQ(call(FindFlaggedUnitOfPlayer, 0u), 0xffffu);
}

TEST_F(UnitSearches, ShownEnemiesAndTheUnitsOfNoPlayer) {
  put_unit(2, 0, 0, 0);
  put_unit(6, 1, 0, 1);
  put_unit(10, 2, 0, kNoOwner);
  put_unit(14, 3, 0, 1);
  for (uint32_t id : {2u, 6u, 10u}) plant8(unit(id) + kUnitDisplayState, kDisplayShown);
  plant8(unit(14) + kUnitDisplayState, kDisplaySensed);

  EXPECT_EQ(call(FindFirstShownEnemyUnit, 0u), 6u);
  EXPECT_EQ(call(FindNextShownEnemyUnit, 0u, 6u), 10u);
  EXPECT_EQ(call(FindNextShownEnemyUnit, 0u, 10u), 6u);
  EXPECT_EQ(call(FindNextShownEnemyUnit, 0u, 0xffffu), 0xffffu);
  // Player 0xff: its own units are those of no player; every player's unit is an enemy.
  EXPECT_EQ(call(FindFirstShownEnemyUnit, 0xffu), 2u);
  EXPECT_EQ(call(FindNextShownEnemyUnit, 0xffu, 6u), 2u);
  EXPECT_EQ(call(CountPlayerUnits, 0xffu), 1);
  EXPECT_EQ(call(FindFirstUnitOfPlayer, 0xffu), 10u);
  EXPECT_EQ(call(FindFirstShownEnemyUnit, 1u), 2u);
}

TEST_F(UnitSearches, NearestReadyUnit) {
  put_unit(20, 5, 2, 1);  // the given unit
  put_unit(30, 8, 2, 1);  // distance 3
  put_unit(10, 5, 5, 1);  // distance 3, the lower id
  put_unit(15, 6, 3, 0);  // another player
  put_unit(40, 4, 2, 1);  // no moves left
  moves(20, 1);
  moves(15, 4);
  EXPECT_EQ(call(FindNearestReadyUnitOfPlayer, 1u, 20u), 20u);  // nobody else ready
  moves(30, 1);
  EXPECT_EQ(call(FindNearestReadyUnitOfPlayer, 1u, 20u), 30u);
  moves(10, 3);
  EXPECT_EQ(call(FindNearestReadyUnitOfPlayer, 1u, 20u), 10u);  // a tie keeps the lower id
  put_unit(50, 6, 1, 1);
  moves(50, 1);
  EXPECT_EQ(call(FindNearestReadyUnitOfPlayer, 1u, 20u), 50u);  // distance 1.41 -> 1
  put_unit(0, 5, 3, 1);  // unit 0 counts too: distance 1, the lower id
  moves(0, 1);
  EXPECT_EQ(call(FindNearestReadyUnitOfPlayer, 1u, 20u), 0u);

  EXPECT_EQ(call(FindNearestReadyUnitOfPlayer, 1u, 0xffffu), 0xffffu);
  EXPECT_EQ(call(FindNearestReadyUnitOfPlayer, 1u, 21u), 0u);  // not in use
  EXPECT_EQ(call(FindNearestReadyUnitOfPlayer, 1u, 200u), 0u);
}

TEST_F(UnitSearches, UnitsThatMovedCompareWithTheirMoveRange) {
  stand_in(GetUnitMoveRange, [](recomp::GuestContext& c, uint32_t u) -> uint8_t {
    return static_cast<uint8_t>(c.read8(u + kUnitTypeIndex) + 2);
  });
  put_unit(1, 0, 0, 3, 1);  // range 3
  put_unit(2, 1, 0, 3, 2);  // range 4
  put_unit(3, 2, 0, 3, 4);  // range 6
  put_unit(4, 3, 0, 2, 0);  // another player
  moves(1, 3);
  moves(2, 1);
  moves(3, 0);
  EXPECT_EQ(call(CountUnitsThatMoved, 3u), 2);
  EXPECT_EQ(call(CountUnitsThatMoved, 2u), 1);
  EXPECT_EQ(call(CountUnitsThatMoved, 0u), 0);
}

TEST_F(UnitSearches, UnitsInARectangleCountByTheirOwnCell) {
  put_unit(0, 2, 2, 0);
  put_unit(1, 3, 2, 1);
  put_unit(2, 5, 4, 1);
  put_unit(3, 0, 0, kNoOwner);
  plant16(cell(2, 3) + kCellOccupantId, 0);  // a second cell of unit 0 (multi-cell)
  plant8(unit(0) + kUnitGroupTag, 7);
  plant8(unit(2) + kUnitGroupTag, 7);
  plant8(unit(3) + kUnitGroupTag, 8);
  struct Case {
    int32_t player, x0, y0, x1, y1, count;
  } cases[] = {
      {-1, 0, 0, 11, 5, 4}, {1, 0, 0, 11, 5, 2},   {0, 2, 2, 2, 2, 1},   {0, 2, 3, 2, 3, 0},  // only its own cell
      {-1, 3, 2, 5, 4, 2},  {-1, 5, 0, 3, 5, 0},   {1, 3, 2, 3, 2, 1},   {255, -5, -5, 0, 0, 1},
      {-1, 2, 2, 5, 3, 2},  {-1, -100, -100, 100, 100, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call(CountUnitsInRect, c.player, c.x0, c.y0, c.x1, c.y1), c.count)
        << c.player << " " << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  EXPECT_EQ(call(CountTaggedUnitsInRect, 7u, 0, 0, 11, 5), 2);
  EXPECT_EQ(call(CountTaggedUnitsInRect, 7u, 3, 0, 11, 5), 1);
  EXPECT_EQ(call(CountTaggedUnitsInRect, 8u, 0, 0, 0, 0), 1);
  EXPECT_EQ(call(CountTaggedUnitsInRect, 0x107u, 0, 0, 11, 5), 0);  // the whole tag dword counts
  free_slot(2);
  EXPECT_EQ(call(CountTaggedUnitsInRect, 7u, 0, 0, 11, 5), 1);
}

TEST_F(UnitSearches, TaggedUnitOnACell) {
  put_unit(6, 4, 4, 1);
  plant8(unit(6) + kUnitGroupTag, 5);
  plant16(cell(1, 1) + kCellOccupantId, 9);  // names a free slot
  struct Case {
    uint32_t tag, x, y;
    int32_t result;
  } cases[] = {{5, 4, 4, 1}, {0x105, 4, 4, 1}, {6, 4, 4, 0}, {5, 3, 4, 0}, {0, 1, 1, 0}, {5, 12, 4, 0}, {5, 4, 6, 0}};
  for (const Case& c : cases) EXPECT_EQ(call(IsTaggedUnitOnCell, c.tag, c.x, c.y), c.result) << c.tag << " " << c.x;
  // A free slot's cell names no unit, even with the lowest page reading as one.
  recomp::guest_fill(ctx, 0, 5, 0x200);
  EXPECT_EQ(call(IsTaggedUnitOnCell, 5u, 1u, 1u), 0);
  recomp::guest_fill(ctx, 0, 0, 0x200);
}

}  // namespace
}  // namespace game::exe::test
