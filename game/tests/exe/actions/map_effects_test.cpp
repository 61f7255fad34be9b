#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exe/map/map.h"
#include "exe/rules/unit_rules.h"
#include "exe/actions/actions.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "rules/rules_fixture.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::RulesWorldTest;
using test::kRuleObjects;
using Journal = std::vector<std::string>;

// Draw r of the move table steps (x, y + 1), (x, y - 1), (x - 1, y), (x + 1, y) for r = 0..3.
constexpr uint32_t kMoveSteps[4] = {0x46fd24, 0x46fd27, 0x46fd2a, 0x46fd2d};
// Draw r of the spread table steps (x, y - 1), (x, y + 1), (x - 1, y), (x + 1, y).
constexpr uint32_t kSpreadSteps[4] = {0x46ffb0, 0x46ffb3, 0x46ffb6, 0x46ffb9};

// The helpers address cells by (x, y) and compute guest addresses on each call, so they stay valid
// after a test changes the map.
class RulesMapEffectTest : public RulesWorldTest {
 protected:
  RulesMapEffectTest() {
    make_map(6, 6);
    for (uint32_t r = 0; r < 4; ++r) {
      // The two tables order their steps differently: draw 0 goes to y + 1 in the move table but
      // to y - 1 in the spread table. Queued draws must be read against the table of the routine
      // under test.
      plant32(kTagMoveTable + 4 * r, kMoveSteps[r]);
      plant32(kTagSpreadTable + 4 * r, kSpreadSteps[r]);
    }
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        // A distinct id for each cell, y * 6 + x, so (3, 2) owns object 15. object() has to use
        // the same formula.
        plant16(cell(x, y) + kCellGroundObjectId, static_cast<uint16_t>(y * 6 + x));
        // 255 means no feature; a cell with any feature index planted here would be refused as a
        // place to move to.
        plant8(cell(x, y) + kCellFeatureIndex, 255);
      }
    // Object records lie 32 bytes apart, which object() relies on as well.
    stand_in(GetCellObject, [](GuestContext&, uint32_t id) { return kRuleObjects + 32 * id; });
    stand_in(RemoveMapDecoration, [this](GuestContext&, int32_t n) { return note("RemoveDecoration", n), 1; });
    // Notes the cell the tag leaves, read from the cell record passed in, and the draw that chose
    // the direction.
    stand_in(PlayActionSequence6, [this](GuestContext& c, uint32_t at, int32_t r) {
      return note("Slide", c.read8(at + kCellGridX), c.read8(at + kCellGridY), r), 1;
    });
    stand_in(PlayUnitLossSequence1, [this](GuestContext&, uint32_t x, uint32_t y) { return note("Loss", x, y), 1; });
    stand_in(PlayUnitEmergenceSequence, [this](GuestContext&, uint32_t x, uint32_t y, int32_t t) {
      return note("Relocate", x, y, t), 1;
    });
    stand_in(AddSceneObject, [this](GuestContext&, uint32_t name, int32_t, int32_t, int32_t z, uint32_t, uint32_t,
                                    uint32_t) { return note("SceneObject", name, z), 1; });
  }
  uint32_t object(int32_t x, int32_t y) const { return kRuleObjects + 32 * static_cast<uint32_t>(y * 6 + x); }
  uint8_t tag(int32_t x, int32_t y) { return ctx.read8(cell(x, y) + kCellMarker); }
  uint8_t terrain_of(int32_t x, int32_t y) { return ctx.read8(cell(x, y) + kCellTerrainIndex); }
  // Mostly used with 255, to show that no transient mark is left anywhere on the map.
  int32_t cells_with_terrain(uint8_t t) {
    int32_t n = 0;
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 6; ++x) n += terrain_of(x, y) == t;
    return n;
  }
};

TEST_F(RulesMapEffectTest, CountsUnitsAroundACellInsideTheMap) {
  add_unit(1, 2, 2);
  add_unit(2, 3, 3);
  add_unit(3, 4, 4);
  // The block is 3 x 3 and includes its centre: (2, 2), (3, 3) and (4, 4) all count.
  EXPECT_EQ(call(ForEachCellAround, 3u, 3u), 3);
  EXPECT_EQ(call(ForEachCellAround, 1u, 1u), 1);
  // A block that crosses the edge gives 0 as a whole; it is not clipped to the part inside.
  EXPECT_EQ(call(ForEachCellAround, 0u, 3u), 0);  // leaves the map, even with units inside
  EXPECT_EQ(call(ForEachCellAround, 5u, 3u), 0);
}

TEST_F(RulesMapEffectTest, TaggedCellsBecomeUnits) {
  plant8(cell(1, 0) + kCellMarker, 20);
  plant8(cell(4, 2) + kCellMarker, 22);
  plant8(cell(5, 5) + kCellMarker, 23);
  // The first bound is taken as a byte, so 20 + 256 is 20. The band 20 to 22 includes both ends,
  // and the tag 23 on (5, 5) stays out of it.
  EXPECT_EQ(call(ForEachCellOfClass, 20u + 256, 22u, 44), 1);
  EXPECT_EQ(journal, (Journal{"Relocate(1,0,44)", "Relocate(4,2,44)"}));
}

TEST_F(RulesMapEffectTest, MoveTagsToFreeNeighbours) {
  // The tag on (2, 2) tries (2, 3) taken, (2, 1) impassable, (1, 2) with a
  // feature, then moves to (3, 2), whose decoration goes. The tag on (5, 5)
  // finds no neighbour in 20 draws.
  plant8(cell(2, 2) + kCellMarker, 30);
  // The height is stored in the cell and in its ground object; both must travel with the tag and
  // fall to 0 where it left.
  plant32(cell(2, 2) + kCellGroundHeight, 4800);
  plant32(object(2, 2) + kObjectZ, 4800);
  add_unit(1, 2, 3);
  plant8(cell(2, 1) + kCellTerrainIndex, 5);
  // Terrain 5 is made impassable here, so the draw that leads to (2, 1) is refused.
  plant8(kTerrainTable + kTerrainRecordSize * 5 + kTerrainMoveCost, kImpassable);
  plant8(cell(1, 2) + kCellFeatureIndex, 3);
  plant8(cell(3, 2) + kCellDecorKind, 2);
  plant8(cell(3, 2) + kCellDecorIndex, 9);
  plant8(cell(5, 5) + kCellMarker, 31);
  add_unit(2, 5, 4);
  add_unit(3, 4, 5);
  // The routine gives cells entered by a tag index 255 while it runs, and rewrites every 255 to 2
  // at the end, including this one.
  plant8(cell(0, 0) + kCellTerrainIndex, 255);  // left from an earlier failed call
  draws = {0, 1, 2, 3};
  for (int i = 0; i < 20; ++i) draws.push_back(i % 2 == 0 ? 1 : 2);  // (5, 4), (4, 5): taken
  EXPECT_EQ(call(ScriptCellEffectA, 30u, 31u, 2), 1);
  // Four draws for the first tag and the full 20 for the one that is shut in. Giving up on a tag
  // is no failure: the call still returns 1.
  EXPECT_EQ(draws_asked.size(), 24u);
  EXPECT_EQ(tag(3, 2), 30);
  EXPECT_EQ(tag(2, 2), 0);
  EXPECT_EQ(tag(5, 5), 31);
  EXPECT_EQ(ctx.read_i32(cell(3, 2) + kCellGroundHeight), 4800);
  EXPECT_EQ(ctx.read_i32(object(3, 2) + kObjectZ), 4800);
  EXPECT_EQ(ctx.read_i32(cell(2, 2) + kCellGroundHeight), 0);
  EXPECT_EQ(ctx.read_i32(object(2, 2) + kObjectZ), 0);
  // The cell left behind gets terrain 1, and the cell entered ends with terrain 2.
  EXPECT_EQ(terrain_of(2, 2), 1);
  EXPECT_EQ(terrain_of(3, 2), 2);
  EXPECT_EQ(cells_with_terrain(255), 0);
  EXPECT_EQ(terrain_of(0, 0), 2);
  EXPECT_EQ(ctx.read8(cell(3, 2) + kCellDecorKind), 255);
  // The decoration goes before the tag slides onto its cell, and the mode 2 sequence follows on
  // the new cell.
  EXPECT_EQ(journal, (Journal{"RemoveDecoration(9)", "Slide(2,2,3)", "Relocate(3,2,50)"}));
}

TEST_F(RulesMapEffectTest, ATagMovesOntoTheLastTerrainRecordButNotPastTheTable) {
  // (2, 3), south of the tag, has terrain 10 (the last record) or 11 (none);
  // the draws try south first, then east.
  for (const auto& [terrain, south] : {std::pair{10, true}, {11, false}}) {
    SCOPED_TRACE(terrain);
    // Each round needs a fresh map, or the tag moved onto (2, 3) in the first would still be there
    // in the second. The feature indexes are then set to none again.
    make_map(6, 6);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 6; ++x) plant8(cell(x, y) + kCellFeatureIndex, 255);
    plant8(cell(2, 2) + kCellMarker, 30);
    plant8(cell(2, 3) + kCellTerrainIndex, static_cast<uint8_t>(terrain));
    // The second draw is used only if south is refused, so the cell holding the tag tells whether
    // the terrain index was accepted.
    draws = {0, 3};
    journal.clear();
    EXPECT_EQ(call(ScriptCellEffectA, 30u, 31u, 2), 1);
    EXPECT_EQ(tag(2, 3), south ? 30 : 0);
    EXPECT_EQ(tag(3, 2), south ? 0 : 30);
  }
}

TEST_F(RulesMapEffectTest, AnEmptyBandOnlyRewritesTheMarks) {
  plant8(cell(2, 2) + kCellMarker, 30);
  plant8(cell(0, 0) + kCellTerrainIndex, 255);
  // With the first bound above the last no tag can match, not even 30, yet the closing pass over
  // the marks still runs.
  EXPECT_EQ(call(ScriptCellEffectA, 31u, 30u, 2), 1);
  EXPECT_TRUE(draws_asked.empty());
  EXPECT_EQ(tag(2, 2), 30);
  EXPECT_EQ(terrain_of(0, 0), 2);
  EXPECT_TRUE(journal.empty());
}

TEST_F(RulesMapEffectTest, AMovedTagMovesOnceAndFailuresLeaveNoMark) {
  plant8(cell(1, 1) + kCellMarker, 30);
  draws = {3, 3};  // (1, 1) -> (2, 1); the walk then reaches (2, 1), already moved
  EXPECT_EQ(call(ScriptCellEffectA, 30u, 30u, 1), 1);
  EXPECT_EQ(tag(2, 1), 30);
  // (2, 1) comes after (1, 1) in the scan. The transient mark on it is what stops a second move,
  // and the second queued 3 stays unused.
  EXPECT_EQ(draws_asked.size(), 1u);
  EXPECT_EQ(journal_of("Loss"), Journal{"Loss(2,1)"});

  // A failing decoration removal stops the routine, and still no cell keeps
  // the transient terrain index.
  plant8(cell(4, 4) + kCellMarker, 30);
  plant8(cell(4, 3) + kCellDecorKind, 2);
  stand_in(RemoveMapDecoration, [](GuestContext&, int32_t) { return 0; });
  // The tag from the first call may move again, because its mark was rewritten to an ordinary
  // terrain index when that call ended.
  draws = {1, 1};  // (2, 1) -> (2, 0); (4, 4) -> (4, 3), whose decoration stays
  EXPECT_EQ(call(ScriptCellEffectA, 30u, 30u, 0), 0);
  // The move made before the failure is kept; nothing is rolled back.
  EXPECT_EQ(tag(2, 0), 30);
  EXPECT_EQ(terrain_of(2, 0), 2);
  EXPECT_EQ(cells_with_terrain(255), 0);
}

// The mode is read from its low byte: 0x101 is mode 1, 0x102 mode 2.
TEST_F(RulesMapEffectTest, TheModeOfAMovedTagIsItsLowByte) {
  const struct {
    int32_t mode;
    Journal after;
  } cases[] = {{0, {}},
               {1, {"Loss(3,2)"}},
               {2, {"Relocate(3,2,50)"}},
               {3, {}},
               {0x101, {"Loss(3,2)"}},
               {0x102, {"Relocate(3,2,50)"}},
               {0x200, {}}};
  // Only modes 1 and 2 start a sequence after the move. 0x200 has low byte 0 and behaves as mode
  // 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    // The previous round left a tag of 30 here, which is inside the band and would be moved too.
    plant8(cell(3, 2) + kCellMarker, 0);
    plant8(cell(2, 2) + kCellMarker, 30);
    journal.clear();
    draws = {3};  // (2, 2) -> (3, 2)
    EXPECT_EQ(call(ScriptCellEffectA, 30u, 30u, c.mode), 1);
    EXPECT_EQ(tag(3, 2), 30);
    // journal_of picks entries by their prefix, so the two lists are joined to show that exactly
    // one sequence, or none, was played.
    Journal after = journal_of("Loss"), relocated = journal_of("Relocate");
    after.insert(after.end(), relocated.begin(), relocated.end());
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(RulesMapEffectTest, SpreadTagsWithSceneObjects) {
  plant8(cell(2, 2) + kCellMarker, 40);
  plant8(cell(4, 4) + kCellMarker, 40);
  draws = {0, 3};  // (2, 2) -> (2, 1); (4, 4) -> (5, 4)
  EXPECT_EQ(call(ScriptCellEffectB, 40u, 0x4c0000u), 1);
  EXPECT_EQ(tag(2, 1), 40);
  EXPECT_EQ(tag(5, 4), 40);
  EXPECT_EQ(tag(2, 2), 40);  // the source keeps its tag
  // A newly tagged cell is raised to 1600, again both in the cell and in its ground object.
  EXPECT_EQ(ctx.read_i32(cell(2, 1) + kCellGroundHeight), 1600);
  EXPECT_EQ(ctx.read_i32(object(5, 4) + kObjectZ), 1600);
  // The object name is passed on as it came; 4980736 is 0x4c0000 in decimal.
  EXPECT_EQ(journal, (Journal{"SceneObject(4980736,0)", "SceneObject(4980736,0)"}));
  EXPECT_EQ(cells_with_terrain(255), 0);
  // A full scene-object table: nothing at all changes.
  plant32(kSceneObjectCount, 141);
  plant8(cell(0, 0) + kCellTerrainIndex, 255);
  journal.clear();
  EXPECT_EQ(call(ScriptCellEffectB, 40u, 0x4c0000u), 1);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(terrain_of(0, 0), 255);
}

TEST_F(RulesMapEffectTest, ASpreadTagTriesEightNeighboursAtMost) {
  // From the corner (0, 0) draws 0 and 2 lead off the map; the ninth draw
  // would reach (0, 1), but the cell has given up by then.
  plant8(cell(0, 0) + kCellMarker, 40);
  draws = {0, 2, 0, 2, 0, 2, 0, 2, 1};
  EXPECT_EQ(call(ScriptCellEffectB, 40u, 0x4c0000u), 1);
  // Steps off the map use up tries like any other refusal.
  EXPECT_EQ(draws_asked.size(), 8u);
  EXPECT_EQ(tag(0, 1), 0);
  EXPECT_TRUE(journal.empty());
}

TEST_F(RulesMapEffectTest, ScatterDecorationsInARectangle) {
  stand_in(PlayEffectFollowSequence, [this](GuestContext&, int32_t v) { return note("FollowA", v), 1; });
  stand_in(PlayEffectFollowSequence2, [this](GuestContext&, int32_t x, int32_t y, int32_t w, int32_t h, int32_t v) {
    return note("FollowB", x, y, w, h, v), 1;
  });
  // Sets the decoration kind as well, so that the second draw of (2, 2) finds the cell taken and
  // passes over it.
  stand_in(PlaceCellDecoration2, [this](GuestContext& c, int32_t x, int32_t y) {
    note("Decorate", x, y);
    c.write8(cell(x, y) + kCellDecorKind, 2);
  });
  add_unit(1, 3, 2);
  draws = {2, 2, 2, 2, 3};  // (2, 2) twice, then (3, 2) with its unit, as every later draw
  EXPECT_EQ(call(ScriptCellEffectC, 3, 2, 0, 2, 5, 6), 1);
  // Two numbers make a cell, so 120 draws are 60 tries; refused cells are not made up for.
  EXPECT_EQ(draws_asked.size(), 120u);
  // The first pair of bounds is for x and the second for y, passed in the caller's order: 3 to 0
  // is not sorted.
  EXPECT_EQ(draws_asked[0], std::make_pair(3, 0));
  EXPECT_EQ(draws_asked[1], std::make_pair(2, 2));
  EXPECT_EQ(journal, (Journal{"FollowA(6)", "FollowB(3,2,0,2,5)", "Decorate(2,2)"}));
  draws = {9};
  // Unlike a taken cell, a cell off the map ends the routine with 0.
  EXPECT_EQ(call(ScriptCellEffectC, 3, 2, 0, 2, 5, 6), 0);  // a cell off the map
}

TEST_F(RulesMapEffectTest, ClearFourthKindDecorationsOfGroupOne) {
  stand_in(PlayUnitRemovalSequence, [this](GuestContext&, uint32_t x, uint32_t y, int32_t first) {
    return note("Removal", x, y, first), 1;
  });
  // Finding nothing to clear still counts as success.
  EXPECT_EQ(call(ClearDecorationsInClassRange), 1);
  EXPECT_TRUE(journal.empty());
  // All three cells hold overlay kind 4, but only (1, 3) and (4, 3) are of group 1. The index 10 +
  // x lets the journal show which cell a removal belongs to.
  for (const auto& [x, group] : {std::pair<int32_t, uint8_t>{1, 1}, {2, 2}, {4, 1}}) {
    plant8(cell(x, 3) + kCellOverlayKind, 4);
    plant8(cell(x, 3) + kCellOverlayVariant, group);
    plant8(cell(x, 3) + kCellOverlayIndex, static_cast<uint8_t>(10 + x));
  }
  EXPECT_EQ(call(ClearDecorationsInClassRange), 1);
  // The last argument is 1 for the first cell cleared and 0 for the next.
  EXPECT_EQ(journal, (Journal{"RemoveDecoration(11)", "Removal(1,3,1)", "RemoveDecoration(14)", "Removal(4,3,0)"}));
  EXPECT_EQ(ctx.read8(cell(1, 3) + kCellOverlayKind), 255);
  EXPECT_EQ(ctx.read8(cell(2, 3) + kCellOverlayKind), 4);
}

}  // namespace
}  // namespace game::exe
