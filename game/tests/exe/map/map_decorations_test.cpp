// Cell decorations: where each kind may stand, linking a cell to its record
// and unlinking it, aging once per turn, and the feature models the markers
// ask for.
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "exe/shell/random.h"
#include "map/map_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kDecorations = 0x09400000u;
constexpr uint32_t kDecorationSize = 66;
constexpr int32_t kUsable = 80;

struct Added {
  std::string model;
  int32_t x, y, z, kind, counter;
  uint32_t extra;  // the nine further words, or'ed
};

class MapDecorations : public MapTest {
 protected:
  MapDecorations() {
    for (uint32_t i = 0; i <= 80; ++i) plant8(record(i) + kMapDecorationKind, 0xff);
    plant_cstr(kDecor1ModelA, "markA");
    plant_cstr(kDecor1ModelB, "markB");
    plant_cstr(kDecor1ModelC, "markC");
    plant_cstr(kDecor2Model, "wreck");
    plant_cstr(kDecor3Model, "flash");
    plant_cstr(kDecor4Model1, "overlay1");
    plant_cstr(kDecor4Model2, "overlay2");
    for (uint32_t j = 0; j < 10; ++j)
      plant_cstr(kFeatureModelFirst + kFeatureModelStride * j, "feature" + std::to_string(j));
    // Counts 0..3 pick the bodies C, A, B, C of the three in code order.
    plant_dwords(kDecor1ModelJumpTable, {0x42fa20, 0x42fa00, 0x42fa10, 0x42fa20});
    // Marker 80 + m picks body 9 - m; the bodies name the models last to first.
    for (uint32_t m = 0; m < 10; ++m) plant32(kFeatureModelJumpTable + 4 * m, 0x431f00 + 0x10 * (9 - m));

    stand_in(AddMapDecoration, [this](recomp::GuestContext& c, uint32_t name, int32_t x, int32_t y, int32_t z,
                                      int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5,
                                      int32_t w6, int32_t w7, int32_t w8, int32_t kind, int32_t counter) {
      const std::string model = guest_text(name);
      // The request is logged before it can fail, so added also counts attempts that got no
      // record.
      added.push_back({model, x, y, z, kind, counter,
                       static_cast<uint32_t>(w0 | w1 | w2 | w3 | w4 | w5 | w6 | w7 | w8)});
      if (missing.count(model)) return -1;
      // The lowest free record is handed out. The tests use this to tell the order of steps: a
      // replacement that gets the same index again was added after the old record was freed.
      for (int32_t i = 0; i < kUsable; ++i) {
        if (c.read8(record(i) + kMapDecorationKind) != 0xff) continue;
        c.write8(record(i) + kMapDecorationKind, static_cast<uint8_t>(kind));
        c.write8(record(i) + kMapDecorationCounter, static_cast<uint8_t>(counter));
        return i;
      }
      return -1;
    });
    // Every index is logged, even one outside the table, so an empty removed list means that the
    // routine was not called at all.
    stand_in(RemoveMapDecoration, [this](recomp::GuestContext& c, int32_t index) {
      removed.push_back(index);
      if (index < 0 || index > 80) return 0;
      c.write8(record(static_cast<uint32_t>(index)) + kMapDecorationKind, 0xff);
      return 1;
    });
    stand_in(GetMapDecoration, [](recomp::GuestContext&, uint32_t index) {
      // A cell's empty link 0xff is 255, beyond the 81 records, and finds nothing.
      index &= 0xffff;
      return index < 81 ? record(index) : 0u;
    });
    stand_in(RandomReal, [this](recomp::GuestContext&, int32_t low, int32_t range) {
      EXPECT_EQ(low, -300);
      EXPECT_EQ(range, 600);
      // With no draws planted the offset is 0, so decorations stand exactly on their object. The
      // draw is counted either way.
      const double v = draws.empty() ? 0.0 : draws.front();
      if (!draws.empty()) draws.pop_front();
      ++draw_count;
      return v;
    });
  }

  static uint32_t record(uint32_t index) { return kDecorations + kDecorationSize * index; }
  int records_in_use() {
    int n = 0;
    for (uint32_t i = 0; i < kUsable; ++i) n += ctx.read8(record(i) + kMapDecorationKind) != 0xff;
    return n;
  }
  void fill_table() {
    // Kind 9 is different from 0xff, which is enough for a record to count as taken.
    for (uint32_t i = 0; i < kUsable; ++i) plant8(record(i) + kMapDecorationKind, 9);
  }
  // DecorIndex, DecorKind, DecorCounter of a cell.
  std::vector<int> mark(int32_t x, int32_t y) {
    // A cell without a decoration reads 0xff, 0xff, 0 here.
    return {byte(x, y, kCellDecorIndex), byte(x, y, kCellDecorKind), byte(x, y, kCellDecorCounter)};
  }
  std::vector<int> overlay(int32_t x, int32_t y) {
    return {byte(x, y, kCellOverlayIndex), byte(x, y, kCellOverlayKind), byte(x, y, kCellOverlayVariant)};
  }

  std::vector<Added> added;
  std::vector<int32_t> removed;
  std::set<std::string> missing;
  std::deque<double> draws;
  int draw_count = 0;
};

TEST_F(MapDecorations, MarksStandOnlyWhereTerrainAndHeightAllow) {
  struct Case {
    const char* what;
    uint8_t terrain, marker, kind;
    // Distances up to 1599 either way are near enough and 1600 is not. With INT32_MIN the distance
    // does not fit into 32 bits, and the cell must still count as far away.
    int32_t height;  // the cell lies at 3200
    bool placed;
  } cases[] = {
      {"terrain 0", 0, 0, 0xff, 3200, true},
      {"terrain 1", 1, 0, 0xff, 3200, true},
      {"terrain 6", 6, 0, 0xff, 3200, true},
      {"terrain 8", 8, 0, 0xff, 3200, true},
      {"terrain 2", 2, 0, 0xff, 3200, false},
      {"terrain 7", 7, 0, 0xff, 3200, false},
      {"terrain 2, marker 71", 2, 71, 0xff, 3200, true},
      {"1,599 above", 0, 0, 0xff, 3200 + 1599, true},
      {"1,599 below", 0, 0, 0xff, 3200 - 1599, true},
      {"1,600 above", 0, 0, 0xff, 3200 + 1600, false},
      {"1,600 below", 0, 0, 0xff, 3200 - 1600, false},
      {"far below", 0, 0, 0xff, INT32_MIN, false},
      {"a flash there", 0, 0, 3, 3200, false},
  };
  for (const Case& c : cases) {
    plant_map(2, 2);
    added.clear();
    set_height(1, 1, 3200);
    set_byte(1, 1, kCellTerrainIndex, c.terrain);
    set_byte(1, 1, kCellMarker, c.marker);
    set_byte(1, 1, kCellDecorKind, c.kind);
    call(PlaceCellDecoration1, 1, 1, 2, c.height);
    EXPECT_EQ(added.size(), c.placed ? 1u : 0u) << c.what;
    // A refused mark leaves the kind as it was, so the flash of the last row is still kind 3
    // afterwards.
    EXPECT_EQ(byte(1, 1, kCellDecorKind), c.placed ? 1 : c.kind) << c.what;
  }

  // Kinds 2 and 3 know no marker 71.
  plant_map(1, 1);
  added.clear();
  set_byte(0, 0, kCellTerrainIndex, 2);
  set_byte(0, 0, kCellMarker, 71);
  call(PlaceCellDecoration2, 0, 0);
  call(PlaceCellDecoration3, 0, 0);
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(mark(0, 0), (std::vector<int>{0xff, 0xff, 0}));
}

TEST_F(MapDecorations, PlacementsOffTheMapChangeNothing) {
  plant_map(3, 2);
  const std::string before = guest_bytes(kCells, 6 * kMapCellSize);
  // 256 cut down to a byte would be 0 and hit the cell (0, 0), so it must be compared in full
  // width.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {256, 0}}) {
    call(PlaceCellDecoration1, x, y, 1, 0);
    call(PlaceCellDecoration2, x, y);
    call(PlaceCellDecoration3, x, y);
    call(PlaceCellDecoration4, x, y, 1);
  }
  EXPECT_TRUE(added.empty());
  // No random number may be drawn for a refused placement either, so the sequence does not move
  // on.
  EXPECT_EQ(draw_count, 0);
  EXPECT_EQ(guest_bytes(kCells, 6 * kMapCellSize), before);
}

TEST_F(MapDecorations, AMarkLiesBesideTheGroundObjectAndReplacesTheOldOne) {
  plant_map(3, 3);
  plant32(object(2, 1) + kCellObjectZ, 450);
  // The draws are used in pairs, the first for y and the second for x. They are cut towards zero:
  // -45.9 becomes -45, and 299.99 becomes 299.
  draws = {12.7, -45.9, 299.99, -300.0};
  // The low byte of 0x102 chooses the model and is what the cell stores, while the record is asked
  // for with the whole number.
  call(PlaceCellDecoration1, 2, 1, 0x102, 0);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].model, "markB");       // count byte 2
  EXPECT_EQ(added[0].x, 6400 - 45);         // the second draw, truncated
  EXPECT_EQ(added[0].y, 3200 + 12);         // the first
  EXPECT_EQ(added[0].z, 450);
  EXPECT_EQ(added[0].kind, 1);
  EXPECT_EQ(added[0].counter, 0x102);
  EXPECT_EQ(added[0].extra, 0u);
  EXPECT_EQ(mark(2, 1), (std::vector<int>{0, 1, 2}));

  // Again on the same cell: the old record goes first.
  call(PlaceCellDecoration1, 2, 1, 7, 0);
  EXPECT_EQ(removed, (std::vector<int32_t>{0}));
  EXPECT_EQ(added[1].model, "markC");       // counts above 3
  EXPECT_EQ(added[1].x, 6400 - 300);
  EXPECT_EQ(added[1].y, 3200 + 299);
  // Index 0 comes back because the old record was freed before the new one was added. In the other
  // order the link would read 1.
  EXPECT_EQ(mark(2, 1), (std::vector<int>{0, 1, 7}));
  EXPECT_EQ(records_in_use(), 1);

  // A model the engine does not have: the old mark is gone and no new one
  // stands.
  missing = {"markA"};
  // The old record is already gone when adding fails, so the cell has to be cleared as well.
  // Otherwise it would name a record that is free for others.
  call(PlaceCellDecoration1, 2, 1, 1, 0);
  EXPECT_EQ(byte(2, 1, kCellDecorKind), 0xff);
  EXPECT_EQ(byte(2, 1, kCellDecorCounter), 0);
  EXPECT_EQ(records_in_use(), 0);

  // A cell whose ground object is missing takes nothing.
  object_count = 0;
  added.clear();
  call(PlaceCellDecoration1, 0, 0, 1, 0);
  call(PlaceCellDecoration2, 0, 0);
  call(PlaceCellDecoration3, 0, 0);
  call(PlaceCellDecoration4, 0, 0, 1);
  EXPECT_TRUE(added.empty());
}

TEST_F(MapDecorations, AMarkCountsDownOnceATurnAndIsGoneAfterCountOne) {
  plant_map(2, 1);
  // The cell lies high on purpose. A mark set anew with height 0 would be 6400 away and refused,
  // so aging has to work with the cell's own height.
  set_height(1, 0, 6400);
  call(PlaceCellDecoration1, 1, 0, 3, 6400);
  const char* models[] = {"markC", "markB", "markA"};
  for (int turn = 0; turn < 3; ++turn) {
    ASSERT_EQ(added.size(), static_cast<size_t>(turn + 1));
    EXPECT_EQ(added[turn].model, models[turn]);
    EXPECT_EQ(byte(1, 0, kCellDecorCounter), 3 - turn);
    EXPECT_EQ(records_in_use(), 1);
    // Each pass removes the mark and sets it again with a count one lower, so the model changes
    // from C to B to A. The third pass finds count 1 and adds nothing.
    call(ScatterCellDecorations);
  }
  EXPECT_EQ(added.size(), 3u);
  EXPECT_EQ(byte(1, 0, kCellDecorKind), 0xff);
  EXPECT_EQ(byte(1, 0, kCellDecorCounter), 0);
  EXPECT_EQ(records_in_use(), 0);
}

// A loaded cell keeps its kind and counter while its record failed to come
// back: the mark still counts down and the flash's counter still falls.
TEST_F(MapDecorations, MarksAndFlashesWithoutARecordStillAge) {
  plant_map(2, 1);
  plant8(cell(0, 0) + kCellDecorKind, 1);
  plant8(cell(0, 0) + kCellDecorCounter, 2);
  plant8(cell(1, 0) + kCellDecorKind, 3);
  plant8(cell(1, 0) + kCellDecorCounter, 2);
  call(ScatterCellDecorations);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].model, "markA");
  // The mark is placed anew with count 1 and so gets a record again. The flash merely counts down
  // and keeps its empty link.
  EXPECT_EQ(mark(0, 0), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(mark(1, 0), (std::vector<int>{0xff, 3, 1}));
  // The empty link 0xff must not be handed to the removal as if it were a record.
  EXPECT_TRUE(removed.empty());
}

TEST_F(MapDecorations, AFlashLastsTwoTurnsAndAFreshOneOnlyRestartsIt) {
  plant_map(1, 1);
  call(PlaceCellDecoration3, 0, 0);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].model, "flash");
  EXPECT_EQ(added[0].counter, 2);
  EXPECT_EQ(mark(0, 0), (std::vector<int>{0, 3, 2}));

  call(ScatterCellDecorations);
  EXPECT_EQ(mark(0, 0), (std::vector<int>{0, 3, 1}));
  // The flash's count is kept twice, in the cell and in its record, and aging lowers both.
  EXPECT_EQ(ctx.read8(record(0) + kMapDecorationCounter), 1);

  call(PlaceCellDecoration3, 0, 0);  // the same flash, two turns again
  EXPECT_EQ(added.size(), 1u);
  EXPECT_EQ(mark(0, 0), (std::vector<int>{0, 3, 2}));

  call(ScatterCellDecorations);
  call(ScatterCellDecorations);
  EXPECT_EQ(byte(0, 0, kCellDecorKind), 0xff);
  EXPECT_EQ(byte(0, 0, kCellDecorCounter), 0);
  EXPECT_EQ(records_in_use(), 0);
}

TEST_F(MapDecorations, AWreckStaysAndReleasesTheMarkItReplaces) {
  plant_map(2, 1);
  call(PlaceCellDecoration1, 0, 0, 2, 0);
  call(PlaceCellDecoration2, 0, 0);
  EXPECT_EQ(added.back().model, "wreck");
  EXPECT_EQ(added.back().counter, 0);
  EXPECT_EQ(added.back().x, 0);
  EXPECT_EQ(removed, (std::vector<int32_t>{0}));  // the mark's record
  EXPECT_EQ(mark(0, 0), (std::vector<int>{0, 2, 0}));
  EXPECT_EQ(records_in_use(), 1);

  // The wreck's counter is 0 from the start, and aging must neither lower it below that nor remove
  // the wreck.
  for (int turn = 0; turn < 3; ++turn) call(ScatterCellDecorations);
  EXPECT_EQ(mark(0, 0), (std::vector<int>{0, 2, 0}));

  // A flash replaces it the same way.
  call(PlaceCellDecoration3, 0, 0);
  EXPECT_EQ(mark(0, 0), (std::vector<int>{0, 3, 2}));
  EXPECT_EQ(records_in_use(), 1);

  // No record free: no mark left.
  fill_table();
  call(PlaceCellDecoration2, 1, 0);
  // The table is full, so adding fails and the cell must read as empty instead of keeping a kind
  // without a record.
  EXPECT_EQ(mark(1, 0), (std::vector<int>{0xff, 0xff, 0}));
}

TEST_F(MapDecorations, OverlaysOfVariantTwoTurnIntoVariantOne) {
  plant_map(2, 1);
  // Variant 3 has no model, so the call ends before it draws a random number or asks for a record.
  call(PlaceCellDecoration4, 1, 0, 3);
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(draw_count, 0);
  EXPECT_EQ(overlay(1, 0), (std::vector<int>{0xff, 0xff, 0}));

  draws = {5.5, -7.5};
  call(PlaceCellDecoration4, 1, 0, 2);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].model, "overlay2");
  EXPECT_EQ(added[0].x, 3200 - 7);
  EXPECT_EQ(added[0].y, 5);
  EXPECT_EQ(added[0].kind, 4);
  EXPECT_EQ(added[0].counter, 2);
  EXPECT_EQ(overlay(1, 0), (std::vector<int>{0, 4, 2}));

  call(ScatterCellDecorations);
  EXPECT_EQ(added.back().model, "overlay1");
  // Index 0 again shows that aging frees the old overlay before it adds the new one. Placing over
  // an existing overlay works the other way round, which is why the link further down is 1.
  EXPECT_EQ(overlay(1, 0), (std::vector<int>{0, 4, 1}));
  EXPECT_EQ(records_in_use(), 1);
  call(ScatterCellDecorations);
  EXPECT_EQ(added.size(), 2u);  // variant 1 stays

  // Another overlay on the cell: the old record goes once the new one stands.
  call(PlaceCellDecoration4, 1, 0, 2);
  EXPECT_EQ(overlay(1, 0), (std::vector<int>{1, 4, 2}));
  EXPECT_EQ(records_in_use(), 1);

  // No record free: the cell keeps what it had.
  fill_table();
  call(PlaceCellDecoration4, 1, 0, 1);
  // Since the new overlay is added first, a failure there costs the cell nothing. A wreck or mark
  // that fails has already given up its old record.
  EXPECT_EQ(overlay(1, 0), (std::vector<int>{1, 4, 2}));
}

TEST_F(MapDecorations, AnOverlayThatCannotTurnLeavesItsOwnCellWithoutOneAndItsNeighboursAlone) {
  plant_map(3, 1);
  draws = {0.0, 0.0};
  call(PlaceCellDecoration4, 1, 0, 2);
  const int index = byte(1, 0, kCellOverlayIndex);
  ASSERT_EQ(overlay(1, 0), (std::vector<int>{index, 4, 2}));
  // The neighbours get links that no placement here would produce, so a write that lands one cell
  // off is noticed.
  set_byte(0, 0, kCellOverlayIndex, 0x33);
  set_byte(2, 0, kCellOverlayIndex, 0x44);
  // Variant 1 needs this model, so the turn from 2 to 1 fails after the old record has been freed.
  missing.insert("overlay1");
  removed.clear();
  call(ScatterCellDecorations);
  EXPECT_EQ(removed, (std::vector<int32_t>{index}));
  EXPECT_EQ(byte(1, 0, kCellOverlayIndex), 0xff) << "never left naming the freed record";
  EXPECT_EQ(byte(0, 0, kCellOverlayIndex), 0x33);
  EXPECT_EQ(byte(2, 0, kCellOverlayIndex), 0x44);
}

TEST_F(MapDecorations, FeaturesFollowTheMarkers) {
  plant_map(5, 1);
  // 79 and 90 stand just outside the feature markers 80 to 89, and the three between them ask for
  // models 0, 5 and 9.
  const uint8_t markers[] = {79, 80, 85, 89, 90};
  for (int32_t x = 0; x < 5; ++x) {
    set_byte(x, 0, kCellMarker, markers[x]);
    // Even cells without a feature marker lose an old link, as the checks on the first and last
    // cell show.
    set_byte(x, 0, kCellFeatureIndex, 60);  // links left from before
    set_byte(x, 0, kCellDecorCounter, static_cast<uint8_t>(x));
  }
  plant8(record(60) + kMapDecorationKind, 5);
  call(PlaceCellDecorationSet);
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0].model, "feature0");
  EXPECT_EQ(added[1].model, "feature5");
  EXPECT_EQ(added[2].model, "feature9");
  EXPECT_EQ(added[1].x, 2 * 3200);
  EXPECT_EQ(added[1].kind, 5);
  EXPECT_EQ(added[1].counter, 2);  // the cell's DecorCounter
  EXPECT_EQ(byte(0, 0, kCellFeatureIndex), 0xff);
  EXPECT_EQ(byte(4, 0, kCellFeatureIndex), 0xff);  // 90 is no feature
  for (int32_t x = 1; x < 4; ++x) EXPECT_NE(byte(x, 0, kCellFeatureIndex), 0xff);

  // Run again: each feature's record is given back before it is placed anew.
  const int in_use = records_in_use();
  removed.clear();
  call(PlaceCellDecorationSet);
  // Three features mean three removals. The outer cells lost their links in the first run and have
  // nothing to give back.
  EXPECT_EQ(removed.size(), 3u);
  EXPECT_EQ(records_in_use(), in_use);

  // A model that cannot be placed stops the pass; the cell is left unlinked
  // and the later cells keep their links.
  missing = {"feature5"};
  const uint8_t last = byte(3, 0, kCellFeatureIndex);
  call(PlaceCellDecorationSet);
  EXPECT_EQ(byte(2, 0, kCellFeatureIndex), 0xff);
  // The features hold records 0, 1 and 2. Had the pass gone on, this cell would have freed 2 and
  // taken the lower 1 released by the failed feature, so an unchanged link shows that it stopped.
  EXPECT_EQ(byte(3, 0, kCellFeatureIndex), last);
}

TEST_F(MapDecorations, ATableThatIsNotTheSwitchStopsTheRun) {
  plant_map(1, 1);
  set_byte(0, 0, kCellMarker, 83);
  // All ten entries lead to one body, so the target no longer tells which of the ten models a
  // marker asks for. The run must end instead of placing some feature.
  for (uint32_t m = 0; m < 10; ++m) plant32(kFeatureModelJumpTable + 4 * m, 0x431f00);
  EXPECT_FATAL(call(PlaceCellDecorationSet), "0x00431f00");
}

}  // namespace
}  // namespace game::exe::test
