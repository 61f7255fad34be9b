#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "exe/display/options.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/actions/actions.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_values.h"
#include "rules/rules_fixture.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::RulesWorldTest;
using test::kRuleObjects;
using Journal = std::vector<std::string>;

// Guest address where the routine stores the moves it spent.
constexpr uint32_t kSpent = 0x09200060u;
// Id of the walker; it is also the value found as occupant of the cell it stands on.
constexpr uint32_t kId = 1;

class RulesMoveTest : public RulesWorldTest {
 protected:
  RulesMoveTest() {
    // The script block that must be run once the event variables are set, hence RunScript(7) at
    // the end of a completed walk.
    plant32(kMissionScriptBlock, 7);
    plant32(kGameViewMode, 2);
    reset_walker();

    stand_in(GetCellObject, [](GuestContext&, uint32_t id) { return kRuleObjects + 32 * id; });
    // Answers by cell: one value at the start recorded by move(), another everywhere else. A test
    // can thus have the walker seen at either end alone.
    stand_in(UpdateUnitSight, [this](GuestContext& c, uint32_t, uint32_t x, uint32_t y, uint32_t seen) {
      note("Sight", x, y);
      const bool at_start = x == start_x && y == start_y;
      c.write32(seen, at_start ? seen_at_start : seen_at_target);
      return 1;
    });
    stand_in(GetOptionWord7, [this](GuestContext&) { return option7; });
    stand_in(SetViewFactor, [this](GuestContext&, uint32_t v) { return note("ViewFactor", v), v; });
    stand_in(MoveCameraToward, [this](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                      int32_t f) { return note("MoveCamera", a, b, c, d, e, f), 1; });
    // Ground objects lie at 100, and the walker is placed at 260: 160 higher, half of this size.
    stand_in(GetUnitSizeScaled, [](GuestContext&, uint32_t) { return 320; });
    stand_in(FollowMovingUnit, [this](GuestContext&, uint32_t) { return note("Follow"), 1; });
    stand_in(SetUnitDisplayState, [this](GuestContext&, uint32_t, uint32_t) { return note("Shown"), 1; });
    // A view from far up. With it, IsCellViewClear alone decides whether the unit is followed or
    // the camera is brought to it.
    stand_in(GetViewPosition, [](GuestContext& c, uint32_t x, uint32_t y, uint32_t z) {
      c.write32(x, 0), c.write32(y, 0), c.write32(z, 20000);
    });
    stand_in(IsCellViewClear, [](GuestContext&, uint32_t, uint32_t) { return 0; });
    stand_in(FocusCameraOnUnit, [this](GuestContext&, uint32_t x, uint32_t y, int32_t a, int32_t b, int32_t c,
                                       int32_t d) { return note("FocusUnit", x, y, a, b, c, d), 1; });
    stand_in(FocusCameraOnCell, [this](GuestContext&, uint32_t x, uint32_t y) { return note("FocusCell", x, y), 1; });
    stand_in(CreateUnitModel, [this](GuestContext&, int32_t slot, uint32_t, uint32_t) {
      return note("CreateModel", slot), 1;
    });
    stand_in(LoadMoveSounds, [this](GuestContext&, uint32_t, uint32_t) { return note("LoadSounds"), 1; });
    stand_in(ReleaseUnitModel, [this](GuestContext&, uint32_t) { return note("ReleaseModel"), 1; });
    stand_in(FreeMoveSounds, [this](GuestContext&) { return note("FreeSounds"), 1; });
    stand_in(IsDiagonalStepFree, [this](GuestContext&, int32_t, int32_t, int32_t, uint32_t) { return diagonal_free; });
    stand_in(AreUnitCellsFree, [](GuestContext&, int32_t, int32_t, uint32_t) { return 1; });
    // A single-cell unit covers its own cell.
    stand_in(SetUnitCells, [this](GuestContext& c, uint32_t id, uint32_t value, uint32_t at) {
      if (at == 0) at = cell(c.read8(unit(id) + kUnitCellX), c.read8(unit(id) + kUnitCellY));
      c.write16(at + kCellOccupantId, static_cast<uint16_t>(value));
      return 1;
    });
    stand_in(DirectionToAngle, [](GuestContext&, uint32_t d) { return static_cast<int32_t>(100 * d); });
    stand_in(SetInstanceAngles, [](GuestContext&, int32_t, uint32_t, uint32_t, uint32_t) { return 1; });
    stand_in(SetInstanceState, [this](GuestContext&, int32_t, uint32_t s) { return note("State", s), 1; });
    stand_in(PlayMoveCameraStep, [this](GuestContext&, uint32_t x, uint32_t y, uint32_t nx, uint32_t ny, uint32_t,
                                        uint32_t, int32_t) { return note("CameraStep", x, y, nx, ny), 1; });
    stand_in(PlayMoveInstanceStep, [this](GuestContext&, uint32_t, uint32_t nx, uint32_t ny) {
      return note("InstanceStep", nx, ny), 1;
    });
    // Notes the instance, the column and the height, then answers with place_answer, so that a
    // test can make the walk fail midway.
    stand_in(SetInstancePosition, [this](GuestContext&, int32_t id, int32_t x, int32_t, int32_t z) {
      note("Place", id, x / 32, z);
      return place_answer;
    });
    stand_in(PlaceCellDecorationSet, [this](GuestContext&) { note("TagDecorations"); });
    stand_in(RemoveMapDecoration, [this](GuestContext&, int32_t n) { return note("RemoveDecoration", n), 1; });
    stand_in(ResolveAttack2, [this](GuestContext& c, int32_t x, int32_t y) {
      note("Blast", x, y);
      // Stands for the blast's effect on the walker: 10 leaves it alive as before, and 0 destroys
      // it.
      c.write8(walker + kUnitInUse, blast_hit_points);
      return 1;
    });
    stand_in(PlayEffectFollowSequence3, [this](GuestContext&, uint32_t x, uint32_t y, uint32_t ex, uint32_t ey,
                                               uint32_t) { return note("Teleport", x, y, ex, ey), 1; });
    stand_in(CountUnitEventB, [this](GuestContext&, uint32_t) { return note("LossB"), 1; });
    stand_in(PlayActionSequence7, [this](GuestContext&, uint32_t x, uint32_t y) { return note("Lost", x, y), 1; });
    // Only notes the call. The walker's record stays in memory and can still be read after its
    // removal.
    stand_in(RemoveUnit, [this](GuestContext&, uint32_t x, uint32_t y) { return note("RemoveUnit", x, y), 1; });
    stand_in(ReplaceUnitOnCell, [this](GuestContext&, uint32_t, uint32_t, uint32_t s) {
      return note("TypeRule", s), 1u;
    });
    stand_in(SetScriptEventVar, [this](GuestContext&, uint32_t letter, int32_t v) {
      // Turns the letter into a number: Event(0,...) is variable A and Event(5,...) is variable F.
      return note("Event", letter - 'A', v), 1;
    });
    stand_in(RunScript, [this](GuestContext&, int32_t block) { return note("RunScript", block), 1; });
  }

  // A fresh 8 x 8 map whose cells have ground objects at height 100, and the
  // walker of the owner on (1, 1) with 6 moves.
  void reset_walker(uint8_t owner = 0) {
    // Drops route marks, decorations and units of the previous case, as far as they lie in the
    // map.
    make_map(8, 8);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        plant16(cell(x, y) + kCellGroundObjectId, static_cast<uint16_t>(y * 8 + x));
        plant32(kRuleObjects + 32 * (y * 8 + x) + kObjectZ, 100);
      }
    walker = add_unit(kId, 1, 1, 1, owner);
    plant8(walker + kUnitMovesLeft, 6);
    plant8(walker + kUnitInUse, 10);
    plant8(walker + kUnitInstance, 12);
    // Clears what earlier walks noted, so that the next check sees one walk only.
    journal.clear();
  }
  // Marks the cells of a route.
  void route(std::initializer_list<std::pair<int32_t, int32_t>> cells) {
    // The tests mark the start cell as well as the target.
    for (auto [x, y] : cells) set_mark(x, y, kCellRoute);
  }
  // Sets byte 1 of the terrain record, the extra cost of entering a cell of that terrain.
  void terrain(uint8_t index, uint8_t cost) { plant8(kTerrainTable + kTerrainRecordSize * index + 1, cost); }
  int32_t move(int32_t tx, int32_t ty, uint32_t mode = 0, int32_t x0 = 1, int32_t y0 = 1) {
    start_x = static_cast<uint32_t>(x0), start_y = static_cast<uint32_t>(y0);
    // Filler that no walk here would spend, so a result left unwritten shows up.
    plant32(kSpent, 0xdead);
    return call(ExecuteMoveOrder, x0, y0, tx, ty, kSpent, 1, 0, mode);
  }
  std::pair<int, int> position() { return {ctx.read8(walker + kUnitCellX), ctx.read8(walker + kUnitCellY)}; }
  int32_t spent() { return ctx.read_i32(kSpent); }
  Journal events() { return journal_of("Event"); }

  uint32_t walker = 0;
  uint32_t start_x = 1, start_y = 1;
  // A blocked diagonal, a failed placement or being seen is switched on here by one test; the
  // fixture is built anew for the next.
  int32_t seen_at_start = 0, seen_at_target = 0, option7 = 1, diagonal_free = 1, place_answer = 1;
  uint8_t blast_hit_points = 10;
};

TEST_F(RulesMoveTest, WalksTheMarkedRouteAndRaisesTheMoveEvent) {
  route({{1, 1}, {2, 1}, {3, 1}, {4, 1}});
  // Below the limit for a step, so the walk goes on, but high enough to show in event variable D.
  plant32(cell(4, 1) + kCellGroundHeight, 480);
  plant8(cell(4, 1) + kCellMarker, 9);
  EXPECT_EQ(move(4, 1), 1);
  EXPECT_EQ(position(), std::make_pair(4, 1));
  EXPECT_EQ(occupant_of(4, 1), kId);
  EXPECT_EQ(occupant_of(1, 1), kNoUnit);
  // Three steps on plain ground at one point each; the start cell is not charged.
  EXPECT_EQ(spent(), 3);
  EXPECT_EQ(ctx.read8(walker + kUnitTurnByte), 30);
  EXPECT_EQ(ctx.read8(walker + kUnitFacing), 2);
  // Marks are erased as the walker leaves the cells, while the one on the target stays.
  for (int32_t x = 1; x <= 3; ++x) EXPECT_EQ(mark(x, 1), kCellPlain) << x;
  EXPECT_EQ(mark(4, 1), kCellRoute);
  // B and C hold the final cell, D is 3 for ground at 480 and would be 0 at height 0, E is the
  // cell's marker and F its occupant.
  EXPECT_EQ(events(), (Journal{"Event(0,2)", "Event(1,4)", "Event(2,1)", "Event(3,3)", "Event(4,9)", "Event(5,1)"}));
  EXPECT_EQ(journal_of("TypeRule"), Journal{"TypeRule(3)"});
  // The script comes last, when it can read the variables set before it.
  EXPECT_EQ(journal.back(), "RunScript(7)");
  // Mode 0: the instance is set on every cell; the model and sounds come back.
  EXPECT_EQ(journal_of("Place"), (Journal{"Place(12,0,260)", "Place(12,0,260)", "Place(12,0,260)"}));
  EXPECT_EQ(journal_of("ReleaseModel").size(), 1u);
  EXPECT_EQ(journal_of("FreeSounds").size(), 1u);
}

TEST_F(RulesMoveTest, CostsBlockingUnitsAndSteepSteps) {
  terrain(3, 2);
  route({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
  // Terrain cost is added to the one point of a straight step, so entering (2, 1) takes 1 + 2 = 3
  // of the 4 points. The step to (3, 1) takes the last one and the walk stops there, two cells
  // short of the target.
  plant8(cell(2, 1) + kCellTerrainIndex, 3);
  plant8(walker + kUnitMovesLeft, 4);
  EXPECT_EQ(move(5, 1), 1);
  EXPECT_EQ(position(), std::make_pair(3, 1));  // 3 + 1: the step that empties the points is made
  EXPECT_EQ(spent(), 4);

  // A unit on the route: the walk stops in front of it, with no moves left.
  reset_walker();
  add_unit(2, 3, 1);
  route({{1, 1}, {2, 1}, {3, 1}, {4, 1}});
  EXPECT_EQ(move(4, 1), 1);
  EXPECT_EQ(position(), std::make_pair(2, 1));
  // Meeting a unit takes all remaining moves, even though only one step was made.
  EXPECT_EQ(ctx.read8(walker + kUnitMovesLeft), 0);
  EXPECT_EQ(spent(), 0);  // lowered to what is left

  // Heights: a step of 3200 is never taken, 3199 is.
  for (const auto& [height, want_x] : {std::pair<int32_t, int>{3200, 1}, {3199, 2}, {-3199, 2}}) {
    reset_walker();
    route({{1, 1}, {2, 1}});
    plant32(cell(2, 1) + kCellGroundHeight, static_cast<uint32_t>(height));
    EXPECT_EQ(move(2, 1), 1);
    EXPECT_EQ(position().first, want_x) << height;
  }
  // Heights at the two ends of their range are far apart, not one level.
  reset_walker();
  route({{1, 1}, {2, 1}});
  // In 32 bits INT32_MAX - INT32_MIN wraps to -1, which would pass as nearly level. The comparison
  // has to be made in a wider type or without subtracting.
  plant32(cell(1, 1) + kCellGroundHeight, static_cast<uint32_t>(INT32_MIN));
  plant32(cell(2, 1) + kCellGroundHeight, static_cast<uint32_t>(INT32_MAX));
  EXPECT_EQ(move(2, 1), 1);
  EXPECT_EQ(position().first, 1);
  plant32(cell(1, 1) + kCellGroundHeight, 0);

  // No moves: no step, yet the rules, sight and event follow.
  reset_walker();
  plant8(walker + kUnitMovesLeft, 0);
  route({{1, 1}, {2, 1}});
  EXPECT_EQ(move(2, 1), 1);
  EXPECT_EQ(position(), std::make_pair(1, 1));
  EXPECT_EQ(spent(), 0);
  EXPECT_EQ(journal_of("TypeRule"), Journal{"TypeRule(3)"});
  EXPECT_EQ(journal.back(), "RunScript(7)");
}

TEST_F(RulesMoveTest, DiagonalsNeedTheFlankingCells) {
  route({{1, 1}, {2, 2}});
  // The answer for the two cells beside the diagonal: when it is 0 the walker stays put and the
  // call still succeeds.
  diagonal_free = 0;
  EXPECT_EQ(move(2, 2), 1);
  EXPECT_EQ(position(), std::make_pair(1, 1));
  diagonal_free = 1;
  // The same route serves again, since a walk that took no step erased none of its marks.
  EXPECT_EQ(move(2, 2), 1);
  EXPECT_EQ(position(), std::make_pair(2, 2));
  // A diagonal step costs 2 on ground where a straight one costs 1.
  EXPECT_EQ(spent(), 2);
  EXPECT_EQ(ctx.read8(walker + kUnitTurnByte), 15);
}

TEST_F(RulesMoveTest, CaptureTags) {
  struct Case {
    uint8_t owner, tag, want;
  };
  // The results fit groups of five tags from 0x50 on: the group's first tag plus the owner plus 1.
  // For owner 2, 0x57 lies in the group starting at 0x55 and becomes 0x58; for owner 0, 0x54 goes
  // back to 0x51. Owner 255 captures nothing, and 0x4f lies below the first group.
  const Case cases[] = {{2, 0x50, 0x53}, {2, 0x57, 0x58}, {0, 0x54, 0x51}, {255, 0x50, 0x50}, {2, 0x4f, 0x4f}};
  for (const Case& c : cases) {
    reset_walker(c.owner);
    route({{1, 1}, {2, 1}});
    plant8(cell(2, 1) + kCellMarker, c.tag);
    // At 0, word 7 keeps the walk of owner 255 undisplayed, so that all cases take the same simple
    // path.
    option7 = 0;
    EXPECT_EQ(move(2, 1), 1);
    EXPECT_EQ(ctx.read8(cell(2, 1) + kCellMarker), c.want) << int{c.owner} << " " << int{c.tag};
  }
}

TEST_F(RulesMoveTest, DecorationGoesOffAndEndsTheWalk) {
  route({{1, 1}, {2, 1}, {3, 1}});
  plant8(cell(2, 1) + kCellDecorKind, 2);
  plant8(cell(2, 1) + kCellDecorIndex, 5);
  plant8(cell(2, 1) + kCellDecorCounter, 7);
  EXPECT_EQ(move(3, 1), 1);
  // The walker does enter the decorated cell, but never reaches (3, 1).
  EXPECT_EQ(position(), std::make_pair(2, 1));
  EXPECT_EQ(spent(), 0);  // not charged
  // The rest of the moves is lost, although the step itself was not charged.
  EXPECT_EQ(ctx.read8(walker + kUnitMovesLeft), 0);
  EXPECT_EQ(journal_of("RemoveDecoration"), Journal{"RemoveDecoration(5)"});
  EXPECT_EQ(journal_of("Blast"), Journal{"Blast(2,1)"});
  // 255 marks the cell as having no decoration, so a later walk will not set it off again.
  EXPECT_EQ(ctx.read8(cell(2, 1) + kCellDecorKind), 255);
  EXPECT_EQ(ctx.read8(cell(2, 1) + kCellDecorCounter), 0);
  EXPECT_FALSE(events().empty());

  // Destroyed by it: 1 and no event.
  reset_walker();
  route({{1, 1}, {2, 1}});
  plant8(cell(2, 1) + kCellDecorKind, 2);
  // The blast now leaves no hit points. The walk must notice this after the blast and stop before
  // it raises events for a lost unit.
  blast_hit_points = 0;
  journal.clear();
  EXPECT_EQ(move(2, 1), 1);
  EXPECT_TRUE(events().empty());
}

TEST_F(RulesMoveTest, TeleportExitFreeTakenOrMissing) {
  // Entrance and exit belong together by their equal marker, here 4. The route continues to (3, 1)
  // to show that the teleport ends the walk.
  const auto prepare = [&] {
    reset_walker();
    plant8(walker + kUnitInUse, 10);
    route({{1, 1}, {2, 1}, {3, 1}});
    plant8(cell(2, 1) + kCellTerrainIndex, kTeleportEntrance);
    plant8(cell(2, 1) + kCellMarker, 4);
    plant8(cell(6, 6) + kCellTerrainIndex, kTeleportExit);
    plant8(cell(6, 6) + kCellMarker, 4);
    journal.clear();
  };
  prepare();
  EXPECT_EQ(move(3, 1), 1);
  EXPECT_EQ(position(), std::make_pair(6, 6));
  EXPECT_EQ(occupant_of(6, 6), kId);
  EXPECT_EQ(occupant_of(2, 1), kNoUnit);
  EXPECT_EQ(journal_of("Teleport"), Journal{"Teleport(2,1,6,6)"});
  // B and C give the exit; D, E and F still the entrance, now empty.
  EXPECT_EQ(events(), (Journal{"Event(0,2)", "Event(1,6)", "Event(2,6)", "Event(3,0)", "Event(4,4)", "Event(5,65535)"}));

  prepare();
  // Unit 3 stands on the exit. The walker is not held back at the entrance but lost there.
  add_unit(3, 6, 6);
  EXPECT_EQ(move(3, 1), 1);
  EXPECT_EQ(journal_of("RemoveUnit"), Journal{"RemoveUnit(2,1)"});
  EXPECT_EQ(journal_of("LossB").size(), 1u);
  EXPECT_EQ(journal_of("Lost"), Journal{"Lost(2,1)"});
  EXPECT_EQ(ctx.read8(walker + kUnitInUse), 0);
  EXPECT_TRUE(events().empty());

  prepare();
  // With marker 5 the exit no longer matches. The walker simply stops on the entrance, and the
  // event is raised as after any walk.
  plant8(cell(6, 6) + kCellMarker, 5);
  EXPECT_EQ(move(3, 1), 1);
  EXPECT_EQ(position(), std::make_pair(2, 1));
  EXPECT_FALSE(events().empty());
}

TEST_F(RulesMoveTest, UnsafeInputAndFailuresGiveBackWhatTheWalkHeld) {
  // A start off the map (a replayed order) is refused before anything is read.
  EXPECT_EQ(move(2, 1, 0, 200, 1), 0);
  EXPECT_TRUE(journal.empty());

  // A terrain index past the table's end costs nothing extra.
  route({{1, 1}, {2, 1}});
  plant8(cell(2, 1) + kCellTerrainIndex, 200);
  // Plants a cost where record 200 would lie. If the index were not checked, the step would cost
  // 100, more than the walker's 6 moves, and not be charged as 1.
  plant8(kTerrainTable + kTerrainRecordSize * 200 + 1, 99);
  EXPECT_EQ(move(2, 1), 1);
  EXPECT_EQ(spent(), 1);

  // A failure after the model and sounds were taken still gives them back.
  reset_walker();
  route({{1, 1}, {2, 1}});
  // Placing the instance fails on the first step, when the model and sounds have already been
  // taken.
  place_answer = 0;
  journal.clear();
  EXPECT_EQ(move(2, 1), 0);
  // Given back once, not twice: the failing path and the normal end must not both release them.
  EXPECT_EQ(journal_of("ReleaseModel").size(), 1u);
  EXPECT_EQ(journal_of("FreeSounds").size(), 1u);
  EXPECT_TRUE(events().empty());
}

TEST_F(RulesMoveTest, ComputerSideChoosesHowTheWalkIsShown) {
  const auto prepare = [&] {
    // Owner 255 is the computer side, for which the routine picks the display mode itself.
    reset_walker(255);
    route({{1, 1}, {2, 1}});
    journal.clear();
  };
  // Seen from the start: mode 3 whatever the caller passed.
  prepare();
  seen_at_start = 1;
  // Mode 1 is passed in each of these cases, so a different display can only come from the
  // routine's own choice.
  EXPECT_EQ(move(2, 1, 1), 1);
  EXPECT_EQ(journal_of("FocusUnit"), Journal{"FocusUnit(1,1,6,4,0,1)"});
  EXPECT_EQ(journal_of("InstanceStep"), Journal{"InstanceStep(2,1)"});
  // Seen at the target: mode 2, the camera alone; the instance placed at the end only.
  prepare();
  seen_at_start = 0, seen_at_target = 1;
  EXPECT_EQ(move(2, 1, 1), 1);
  EXPECT_EQ(journal_of("MoveCamera").size(), 1u);
  // The camera follows the step while the instance does not, which is why the walker has to be
  // placed once at the end.
  EXPECT_EQ(journal_of("CameraStep"), Journal{"CameraStep(1,1,2,1)"});
  EXPECT_EQ(journal_of("Place").size(), 1u);
  // The view factor is raised for the camera's moves and put back after each.
  EXPECT_EQ(journal_of("ViewFactor"), (Journal{"ViewFactor(4)", "ViewFactor(0)", "ViewFactor(4)", "ViewFactor(0)"}));
  // Options word 7 at 0: mode 0.
  prepare();
  option7 = 0;
  EXPECT_EQ(move(2, 1, 1), 1);
  EXPECT_TRUE(journal_of("CameraStep").empty());
  EXPECT_TRUE(journal_of("Follow").empty());
  EXPECT_EQ(journal_of("Place").size(), 1u);
  // Seen at a target this far into the reach: not shown from there.
  for (const auto& [reach, steps] : {std::pair{6, 1u}, {7, 0u}, {8, 0u}}) {
    SCOPED_TRACE(reach);
    prepare();
    option7 = 1, seen_at_start = 0, seen_at_target = 1;
    plant8(cell(2, 1) + kCellReachMark, static_cast<uint8_t>(reach));
    EXPECT_EQ(move(2, 1, 1), 1);
    EXPECT_EQ(journal_of("CameraStep").size(), steps);
  }
  // Brought to the unit: the view mode 4 focuses on the cell, a clear view from high up follows.
  for (const auto& [view, clear, focus] : {std::tuple{4, 0, "FocusCell(1,1)"}, {3, 0, "FocusUnit(1,1,6,4,0,1)"},
                                         {2, 1, "Follow()"}}) {
    SCOPED_TRACE(view);
    prepare();
    seen_at_start = 1, seen_at_target = 0;
    plant32(kGameViewMode, static_cast<uint32_t>(view));
    stand_in(IsCellViewClear, [clear](GuestContext&, uint32_t, uint32_t) { return clear; });
    EXPECT_EQ(move(2, 1, 1), 1);
    // Collects both kinds of entries in order, so the comparison also fails if the camera is
    // focused and the unit followed in the same walk.
    Journal shown;
    for (const auto& e : journal)
      if (e.rfind("Focus", 0) == 0 || e.rfind("Follow", 0) == 0) shown.push_back(e);
    EXPECT_EQ(shown, Journal{focus});
  }
}

TEST_F(RulesMoveTest, APlayersWalkIsShownAsTheCallerAsksByTheModeByte) {
  // Only the low byte of the mode counts: 0x101 shows the walk like 1, and 0x100 is mode 0.
  for (const auto& [mode, follows] : {std::pair{1u, true}, {0x101u, true}, {0u, false}, {0x100u, false}}) {
    SCOPED_TRACE(mode);
    reset_walker();
    route({{1, 1}, {2, 1}});
    EXPECT_EQ(move(2, 1, mode), 1);
    EXPECT_EQ(journal_of("Follow").size(), follows ? 1u : 0u);
    EXPECT_EQ(journal_of("InstanceStep").size(), follows ? 1u : 0u);
  }
}

TEST_F(RulesMoveTest, AUnitOfSeveralCellsSetsOffEveryDecorationBesideIt) {
  // Makes type 1, the walker's, a type of several cells. Such a unit also sets off decorations
  // next to where it stops, not just the one it enters.
  plant8(type_record(1) + kTypeMultiCell, 1);
  route({{1, 1}, {2, 1}});
  // Neither this cell nor (1, 2) is on the route; both touch (2, 1), one straight and one
  // diagonally.
  plant8(cell(3, 1) + kCellDecorKind, 2);
  plant8(cell(3, 1) + kCellDecorIndex, 5);
  plant8(cell(1, 2) + kCellDecorKind, 2);
  plant8(cell(1, 2) + kCellDecorIndex, 6);
  EXPECT_EQ(move(2, 1), 1);
  EXPECT_EQ(position(), std::make_pair(2, 1));
  // The first explosion does not end the search: both decorations are removed, and each has its
  // own blast.
  EXPECT_EQ(journal_of("RemoveDecoration").size(), 2u);
  EXPECT_EQ(journal_of("Blast").size(), 2u);
  EXPECT_EQ(ctx.read8(cell(3, 1) + kCellDecorKind), 255);
  EXPECT_EQ(ctx.read8(cell(1, 2) + kCellDecorKind), 255);
  // The blasts leave the walker its 10 hit points, so the walk closes with its event as usual.
  EXPECT_FALSE(events().empty());
}

}  // namespace
}  // namespace game::exe
