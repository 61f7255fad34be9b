// Class passes: one class for all cells, the line-of-fire marks near a
// height, the marked cells, and the deployment and attack class passes.
#include <vector>

#include "exe/players/players.h"
#include "exe/units/units.h"
#include "map/map_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kClassUnits = 0x09500000u;

// The helpers address cells by running index, row after row, and read or write the first byte of
// each cell as its class. They depend on the class byte standing at offset 0.
class MapClasses : public MapTest {
 protected:
  void set_classes(std::initializer_list<uint8_t> classes) {
    int32_t i = 0;
    for (uint8_t c : classes) plant8(kCells + kMapCellSize * static_cast<uint32_t>(i++), c);
  }
  std::vector<int> classes(int32_t count) {
    std::vector<int> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(ctx.read8(kCells + kMapCellSize * static_cast<uint32_t>(i)));
    return out;
  }
  void occupy(int32_t index, uint16_t unit) { plant16(kCells + kMapCellSize * index + kCellOccupantId, unit); }
  // Each answer is counted until a test resets side_questions, and calling this again changes the
  // answer for the rest of the test.
  void multi_side(bool yes) {
    stand_in(IsMultiSideGame, [this, yes](recomp::GuestContext&) {
      ++side_questions;
      return yes ? 1 : 0;
    });
  }
  int side_questions = 0;
};

TEST_F(MapClasses, LineOfFireMarksNeedTheHeightAndNeverOverwriteAMark) {
  // The cell lies at 3200, and a distance of 1599 still marks while 1600 does not. Classes 80 to
  // 94 are marks that stay, 79 and 95 are overwritten, and of 0x151 the low byte 0x51 (81) is
  // written.
  struct Case {
    int32_t z;
    uint8_t before;
    uint32_t mark;
    uint8_t after;
  } cases[] = {
      {4799, 1, 80, 80},  {4800, 1, 80, 1},  {1601, 1, 80, 80}, {1600, 1, 80, 1},
      {-1, 1, 80, 80},    // any height
      {3200, 80, 81, 80}, {3200, 94, 81, 94}, {3200, 95, 81, 81}, {3200, 79, 81, 81},
      {3200, 1, 0x151, 0x51},
  };
  for (const Case& c : cases) {
    plant_map(2, 2);
    set_height(1, 1, 3200);
    set_byte(1, 1, kCellClass, c.before);
    call(MarkCellNearHeight, 1, 1, c.z, c.mark);
    EXPECT_EQ(byte(1, 1, kCellClass), c.after) << c.z << " on class " << int{c.before};
  }
  // z = -1 also marks a cell far from it.
  set_height(0, 1, 90000);
  call(MarkCellNearHeight, 0, 1, -1, 81u);
  EXPECT_EQ(byte(0, 1, kCellClass), 81);

  plant_map(2, 2);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) call(MarkCellNearHeight, x, y, 0, 80u);
  // On a map 2 cells wide, (2, 0) taken as a running index would be the cell (0, 1). All four
  // cells must therefore still be plain.
  EXPECT_EQ(classes(4), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(MapClasses, WholeMapPassesOverTheClassByte) {
  plant_map(3, 2);
  // 79 and 95 stand just outside the band 80 to 94 and keep their class, while the band falls back
  // to 1.
  set_classes({79, 80, 87, 94, 95, 255});
  call(ResetCellClassBand80);
  EXPECT_EQ(classes(6), (std::vector<int>{79, 1, 1, 1, 95, 255}));

  // The low byte of 0x102 is 2, and every cell takes it whatever it held before.
  call(SetClassInAllCells, 0x102u);
  EXPECT_EQ(classes(6), (std::vector<int>{2, 2, 2, 2, 2, 2}));

  set_classes({70, 70, 1, 80, 0, 2});
  // A marker other than 0 gives its cell class 3 whatever the class was, as with 80 under marker
  // 255. Marker 0 leaves the class alone, as with 70 and 0.
  const uint8_t markers[] = {5, 0, 1, 255, 0, 3};
  for (int32_t i = 0; i < 6; ++i) set_byte(i % 3, i / 3, kCellMarker, markers[i]);
  EXPECT_EQ(call(MarkCellsByByte11), 1);
  EXPECT_EQ(classes(6), (std::vector<int>{3, 70, 3, 3, 0, 3}));
}

TEST_F(MapClasses, DeploymentCellsAreCountedPerPlayerOrFreePerSide) {
  plant_map(3, 2);
  set_classes({71, 71, 70, 73, 72, 74});
  occupy(1, 4);
  occupy(3, 9);

  multi_side(false);
  EXPECT_EQ(call(CheckCellClassBand70, 1), 2);  // occupied cells count too
  EXPECT_EQ(call(CheckCellClassBand70, 0), 1);
  EXPECT_EQ(call(CheckCellClassBand70, 3), 1);
  EXPECT_EQ(call(CheckCellClassBand70, 4), 1);  // exactly 70 + p, whatever p is
  EXPECT_EQ(call(CheckCellClassBand70, -1), 0);

  // In this mode the player number no longer matters. Free cells of classes 70 to 73 count, so the
  // occupied 71 and 73 drop out.
  multi_side(true);
  side_questions = 0;
  EXPECT_EQ(call(CheckCellClassBand70, 1), 3);  // 71, 70, 72 free; 74 is out of the range
  EXPECT_EQ(call(CheckCellClassBand70, 3), 3);
  EXPECT_EQ(side_questions, 12);                // once per cell

  plant_map(0, 0);
  EXPECT_EQ(call(CheckCellClassBand70, 0), 0);
}

TEST_F(MapClasses, AttackClassesDropUnitsOfTypeKindTwo) {
  plant_map(4, 2);
  // Units 0..3 of types 10 (kind 2) and 11 (kind 0).
  plant8(unit_type_record(10) + kTypeKind, 2);
  plant8(unit_type_record(11) + kTypeKind, 0);
  const uint8_t types[] = {10, 11, 10, 10};
  // Units 0, 2 and 3 are of the kind to be dropped, and unit 1 is not.
  for (uint32_t u = 0; u < 4; ++u) plant8(kClassUnits + kUnitRecordSize * u + kUnitTypeIndex, types[u]);
  std::vector<uint32_t> asked;
  stand_in(GetUnit, [&](recomp::GuestContext&, uint32_t id) {
    asked.push_back(id);
    return id < 4 ? kClassUnits + kUnitRecordSize * id : 0u;
  });
  set_classes({30, 34, 35, 29, 32, 31, 33, 30});
  occupy(0, 0);
  occupy(1, 1);
  occupy(2, 2);  // class 35: not looked at
  occupy(3, 3);  // class 29: not looked at
  occupy(4, 3);
  // cell 5: no unit
  occupy(6, 0);

  // A low byte other than 0 returns 1 at once, without a look at any unit or class.
  EXPECT_EQ(call(CheckCellClassBand30, 1u), 1);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(classes(8), (std::vector<int>{30, 34, 35, 29, 32, 31, 33, 30}));

  EXPECT_EQ(call(CheckCellClassBand30, 0x100u), 1);  // the low byte counts
  EXPECT_EQ(classes(8), (std::vector<int>{1, 34, 35, 29, 1, 31, 1, 30}));
  // The order follows the cells 0, 1, 4 and 6. Cells 5 and 7 are in the band 30 to 34 too, but
  // have no occupant to ask about.
  EXPECT_EQ(asked, (std::vector<uint32_t>{0, 1, 3, 0}));

  // An occupant the table refuses ends the pass; later cells stay.
  set_classes({30, 34, 35, 29, 32, 31, 33, 30});
  occupy(1, 7);
  // Cell 0 was already set to 1 when unit 7 could not be found on cell 1, and a failed pass does
  // not take that back.
  EXPECT_EQ(call(CheckCellClassBand30, 0u), 0);
  EXPECT_EQ(classes(8), (std::vector<int>{1, 34, 35, 29, 32, 31, 33, 30}));
}

}  // namespace
}  // namespace game::exe::test
