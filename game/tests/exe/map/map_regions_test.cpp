// The mission-choice map: entries highlight their regions as class 3 after a
// clearing pass; a region number names one cell.
#include <algorithm>
#include <iterator>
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

TEST_F(MapRegions, EveryCaseBodyHighlightsItsOwnRegionsInOrder) {
  struct Case {
    uint32_t body;
    std::vector<int32_t> regions;  // as SetMarkerCellClass is asked
  } cases[] = {
      {0x43143a, {1, 51, 10}}, {0x431464, {1, 52}}, {0x431482, {1, 4, 53, 54, 11}}, {0x4314c4, {1, 4, 53, 54}},
      {0x4314fa, {1, 4, 58}}, {0x431524, {1, 4, 55}}, {0x43154e, {56}}, {0x431560, {57}},
      {0x431572, {8, 59, 60, 15}}, {0x4315a8, {8, 59, 60}}, {0x4315d2, {8, 61}}, {0x4315f0, {8, 62}},
      {0x43160e, {8, 63}}, {0x43162c, {8, 64}}, {0x43164a, {2, 65}}, {0x431668, {2, 66}}, {0x431686, {2, 67}},
      {0x4316a4, {2, 68}}, {0x4316c2, {69, 22}}, {0x4316e0, {70, 6, 23}}, {0x43170a, {71, 72, 6}},
      {0x431734, {73, 6}}, {0x431752, {74, 5, 6}}, {0x43177c, {75, 6}}, {0x43179a, {76, 6}}, {0x4317b8, {77}},
      {0x4317ca, {78}}, {0x4317dc, {79, 3}}, {0x4317fa, {80, 3}}, {0x431818, {81}}, {0x43182a, {82, 7}},
      {0x431848, {83, 7}}, {0x431866, {84}}, {0x431878, {90}}, {0x43188a, {91, 210}}, {0x4318ab, {92, 210}},
      {0x4318cc, {93, 94, 210}}, {0x4318f9, {95, 211}}, {0x43191a, {96, 211}}, {0x43193b, {97, 211}},
      {0x43195c, {98, 211}}, {0x43197d, {99, 211}}, {0x43199e, {100, 211}}, {0x4319bf, {101, 212}},
      {0x4319e0, {102, 212}}, {0x431a01, {103, 212}}, {0x431a22, {104, 105, 212}}, {0x431a4f, {106}},
      {0x431a61, {107}}, {0x431a73, {108}}, {0x431a85, {110, 109}}, {0x431aa3, {111, 214}},
      {0x431ac4, {112, 214}}, {0x431ae5, {113, 214}}, {0x431b06, {114, 214}}, {0x431b27, {115, 214}},
      {0x431b48, {116, 213}}, {0x431b69, {117, 213}}, {0x431b8a, {118}}, {0x431b9c, {119, 120}},
      {0x431bba, {121, 215}}, {0x431bdb, {122, 215}}, {0x431bfc, {123, 215}}, {0x431c1d, {124, 215}},
      {0x431c3e, {125, 215}}, {0x431c5f, {126, 216}}, {0x431c65, {127, 216}}, {0x431c6b, {128, 216}},
      {0x431c74, {129, 216}},
  };
  std::vector<int32_t> asked;
  stand_in(SetMarkerCellClass, [&](recomp::GuestContext& c, int32_t region, int32_t flag) {
    EXPECT_EQ(flag, 1);
    asked.push_back(region);
    return SetMarkerCellClass.call_original(c, region, flag);
  });
  // Entry 1 + i leads to body i; the last entries wrap round to the first bodies.
  const auto count = static_cast<int32_t>(std::size(cases));
  for (int32_t entry = 1; entry <= 79; ++entry) entry_body(entry, cases[(entry - 1) % count].body);
  for (int32_t entry = 1; entry <= 79; ++entry) {
    const Case& c = cases[(entry - 1) % count];
    asked.clear();
    EXPECT_EQ(call(HighlightMapChoiceEntry, entry), 1);
    EXPECT_EQ(asked, c.regions) << entry;
    std::vector<int> cells(c.regions.begin(), c.regions.end());
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(highlighted(), cells) << entry;  // the last entry's classes are cleared too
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
  // Past the last body and before the table is the routine's refusal; the
  // last body itself is a body and the table no body.
  entry_body(6, 0x431c75);
  EXPECT_EQ(call(HighlightMapChoiceEntry, 6), 0);
  entry_body(6, kRegionEntryJumpTable - 1);
  EXPECT_EQ(call(HighlightMapChoiceEntry, 6), 0);
  entry_body(6, kRegionEntryJumpTable);
  EXPECT_FATAL(call(HighlightMapChoiceEntry, 6), "");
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
