// The mission-choice map: entries highlight their regions as class 3 after a
// clearing pass; a region number names one cell.
#include <algorithm>
#include <vector>

#include "map/map_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kEntryTable = 0x431cb8u;
constexpr uint32_t kReportPath = 0x431c9au;  // past the last case body

class MapRegions : public MapTest {
 protected:
  // A 20 x 12 map whose cell i carries region i (cell 0 none), every cell of
  // class 7; entries 1..79 lead to the body of regions 56 unless set.
  MapRegions() {
    plant_map(20, 12);
    for (uint32_t i = 0; i < 240; ++i) {
      plant8(kCells + kMapCellSize * i + kCellMarker, static_cast<uint8_t>(i));
      plant8(kCells + kMapCellSize * i + kCellClass, 7);
    }
    for (uint32_t e = 0; e < 79; ++e) plant32(kEntryTable + 4 * e, 0x43154e);
  }
  void entry_body(int32_t entry, uint32_t body) { plant32(kEntryTable + 4 * static_cast<uint32_t>(entry - 1), body); }
  // Cells of class 3, in array order, and whether all others are of `rest`.
  std::vector<int> highlighted(uint8_t rest = 0) {
    std::vector<int> out;
    for (uint32_t i = 0; i < 240; ++i) {
      const uint8_t c = ctx.read8(kCells + kMapCellSize * i + kCellClass);
      if (c == kCellMarked)
        out.push_back(static_cast<int>(i));
      else
        EXPECT_EQ(c, rest) << "cell " << i;
    }
    return out;
  }
};

TEST_F(MapRegions, EntryHighlightsItsRegionsInOrder) {
  entry_body(1, 0x43143a);
  entry_body(2, 0x431482);
  entry_body(40, 0x431a85);
  entry_body(78, 0x431c74);
  entry_body(79, 0x431c5f);
  struct Case {
    int32_t entry;
    std::vector<int32_t> regions;  // as SetMarkerCellClass is asked
  } cases[] = {
      {1, {1, 51, 10}}, {2, {1, 4, 53, 54, 11}}, {40, {110, 109}}, {78, {129, 216}},
      {79, {126, 216}}, {3, {56}},
  };
  std::vector<int32_t> asked;
  stand_in(SetMarkerCellClass, [&](recomp::GuestContext& c, int32_t region, int32_t flag) {
    EXPECT_EQ(flag, 1);
    asked.push_back(region);
    return SetMarkerCellClass.call_original(c, region, flag);
  });
  for (const Case& c : cases) {
    asked.clear();
    EXPECT_EQ(call(HighlightMapChoiceEntry, c.entry), 1);
    EXPECT_EQ(asked, c.regions) << c.entry;
    std::vector<int> cells(c.regions.begin(), c.regions.end());
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(highlighted(), cells) << c.entry;  // the last entry's classes are cleared too
  }
}

TEST_F(MapRegions, EntriesOutsideTheListClearAndAnswerZero) {
  entry_body(5, kReportPath);
  for (int32_t entry : {0, 80, -1, 5}) {
    for (uint32_t i = 0; i < 240; ++i) plant8(kCells + kMapCellSize * i + kCellClass, 7);
    EXPECT_EQ(call(HighlightMapChoiceEntry, entry), 0) << entry;
    EXPECT_EQ(highlighted(), std::vector<int>{}) << entry;
  }
  // A table entry naming no body of the routine stops the run.
  entry_body(6, 0x431000);
  EXPECT_FATAL(call(HighlightMapChoiceEntry, 6), "431000");
}

TEST_F(MapRegions, RegionCellFoundOnceAtMost) {
  // Unknown region: nothing changes, answer 1; regions compare the whole word.
  for (int32_t region : {240, 255, 256 + 56, -200}) {
    EXPECT_EQ(call(SetMarkerCellClass, region, 1), 1) << region;
    EXPECT_EQ(highlighted(7), std::vector<int>{}) << region;
  }
  struct Case {
    int32_t flag;
    uint8_t cell_class;
  } flags[] = {{1, 3}, {-1, 3}, {0, 1}};
  for (const Case& f : flags) {
    EXPECT_EQ(call(SetMarkerCellClass, 17, f.flag), 1);
    EXPECT_EQ(ctx.read8(kCells + kMapCellSize * 17 + kCellClass), f.cell_class) << f.flag;
  }

  // Region 56 on cells 56, 90 and 120: the first is set, the walk stops at the second.
  plant8(kCells + kMapCellSize * 90 + kCellMarker, 56);
  plant8(kCells + kMapCellSize * 120 + kCellMarker, 56);
  EXPECT_EQ(call(SetMarkerCellClass, 56, 1), 0);
  EXPECT_EQ(ctx.read8(kCells + kMapCellSize * 56 + kCellClass), 3);
  EXPECT_EQ(ctx.read8(kCells + kMapCellSize * 90 + kCellClass), 7);
  EXPECT_EQ(ctx.read8(kCells + kMapCellSize * 120 + kCellClass), 7);

  // An entry goes on past a doubled region.
  plant8(kCells + kMapCellSize * 200 + kCellMarker, 51);
  entry_body(1, 0x43143a);
  EXPECT_EQ(call(HighlightMapChoiceEntry, 1), 1);
  EXPECT_EQ(highlighted(), (std::vector<int>{1, 10, 51}));
}

TEST_F(MapRegions, EmptyMapHasNothingToClearOrFind) {
  plant32(kMapCellCount, 0);
  call(ClearCellClasses);
  EXPECT_EQ(call(SetMarkerCellClass, 5, 1), 1);
  plant32(kMapCellCount, static_cast<uint32_t>(-4));
  call(ClearCellClasses);
  EXPECT_EQ(call(SetMarkerCellClass, 5, 1), 1);
  plant32(kMapCellCount, 240);
  EXPECT_EQ(highlighted(7), std::vector<int>{});
}

}  // namespace
}  // namespace game::exe::test
