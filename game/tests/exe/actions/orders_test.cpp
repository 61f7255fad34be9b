// The reaction fire, the jump and the heal order.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/actions/actions.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/screens.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/turns/network.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_values.h"
#include "rules/rules_fixture.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::RulesWorldTest;
using Journal = std::vector<std::string>;

constexpr uint32_t kOrderClass = 6;

class RulesReactionTest : public RulesWorldTest {
 protected:
  RulesReactionTest() {
    make_map(10, 10);
    plant8(kGameMode, 1);
    plant8(unit_class_record(kOrderClass) + 58, 3);  // shot limit
    acting = add_unit(1, 5, 5, 1, 0);
    plant8(acting + kUnitInUse, 20);
    stand_in(UnitsWithinRange, [this](GuestContext&, uint32_t) { return support; });
    stand_in(IsInFacingArc, [this](GuestContext& c, uint32_t r, int32_t x, int32_t y) {
      EXPECT_EQ(x, 5);  // the acting unit's cell
      EXPECT_EQ(y, 5);
      return c.read8(r + kUnitId) == facing_id ? 1 : 0;
    });
    stand_in(CanUnitActOn, [this](GuestContext& c, uint32_t r, uint32_t target, uint32_t unit_class, uint32_t,
                                  uint32_t line, uint32_t chance_out, uint32_t) {
      EXPECT_EQ(target, acting);
      EXPECT_EQ(unit_class, kOrderClass);
      EXPECT_EQ(line, 1u);
      c.write32(chance_out, c.read8(r + kUnitTurnByte));  // the test's chance
      return 1u;
    });
    stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
    stand_in(ResolveAttack, [this](GuestContext& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t f) {
      const uint32_t r = unit(c.read16(cell(x1, y1) + kCellOccupantId));
      note("Fire", c.read8(r + kUnitId), x2, y2, f);
      c.write8(r + kUnitFacing, 6);
      c.write8(r + 62, c.read8(r + 62) + 1);
      if (--shots_to_kill == 0) c.write8(acting + kUnitInUse, 0);
      return attack_answer;
    });
    stand_in(PlayActionSequence5, [this](GuestContext& c, uint32_t r) { return note("Done", c.read8(r + kUnitId)), 1; });
    stand_in(SetUnitFacing, [this](GuestContext&, int32_t, int32_t, uint32_t f) { return note("Facing", f), 1; });
  }

  // A unit of player 1 ready to fire with the reaction number and chance.
  uint32_t ready(uint32_t id, int32_t x, int32_t y, uint8_t number, uint8_t chance = 50, uint8_t owner = 1) {
    const uint32_t r = add_unit(id, x, y, 1, owner);
    plant8(r + kUnitInUse, 10);
    plant8(r + kUnitClassIndex, kOrderClass);
    plant8(r + 65, 1);
    plant8(r + 89, number);
    plant8(r + 61, 5);
    plant8(r + kUnitTurnByte, chance);
    plant8(r + kUnitFacing, 2);
    return r;
  }
  int32_t react() { return call(ExecuteAttackOrder, acting); }

  uint32_t acting = 0;
  int32_t support = 1, multi_side = 0, shots_to_kill = 100, attack_answer = 1;
  uint32_t facing_id = 0xffff;
};

TEST_F(RulesReactionTest, OneSlotFiresByReactionNumber) {
  ready(2, 1, 1, 3);
  ready(3, 2, 1, 5);
  ready(4, 3, 1, 5);  // the same number as unit 3 and later in the table: never served
  EXPECT_EQ(react(), 1);
  EXPECT_EQ(journal_of("Fire"), (Journal{"Fire(2,5,5,1)", "Fire(3,5,5,1)"}));
  // Facing put back after each shot.
  EXPECT_EQ(journal_of("Facing"), (Journal{"Facing(2)", "Facing(2)"}));
  EXPECT_EQ(ctx.read8(unit(2) + kUnitFacing), 2);
}

TEST_F(RulesReactionTest, OneSlotStartsEachScanAgainAtTheFirstRecord) {
  // Numbers 2, 1, 2 in records 2, 3, 4: the scan for 1 finds record 3 and
  // stops there; the scan for 2 starts again at record 0 and finds record 2.
  ready(2, 1, 1, 2);
  ready(3, 2, 1, 1);
  ready(4, 3, 1, 2);
  EXPECT_EQ(react(), 1);
  EXPECT_EQ(journal_of("Fire"), (Journal{"Fire(3,5,5,1)", "Fire(2,5,5,1)"}));
}

TEST_F(RulesReactionTest, OneSlotCountsUnitsThatCannotFire) {
  // Unit 2 (number 1) has no points left: it counts as found and raises the
  // number without firing; unit 3 (number 2) fires; unit 4 of the acting
  // unit's own side is never considered.
  plant8(ready(2, 1, 1, 1) + 61, 0);
  ready(3, 2, 1, 2);
  ready(4, 3, 1, 3, 50, 0);
  EXPECT_EQ(react(), 1);
  EXPECT_EQ(journal_of("Fire"), Journal{"Fire(3,5,5,1)"});
}

TEST_F(RulesReactionTest, LastShotEndsReadinessAndADeadTargetEndsTheFire) {
  const uint32_t r = ready(2, 1, 1, 1);
  plant8(r + 62, 2);  // one shot left before the limit of 3
  ready(3, 2, 1, 2);
  shots_to_kill = 1;
  EXPECT_EQ(react(), 1);
  EXPECT_EQ(journal_of("Fire"), Journal{"Fire(2,5,5,1)"});
  EXPECT_EQ(journal_of("Done"), Journal{"Done(2)"});
  EXPECT_EQ(ctx.read8(r + 89), 0);
  // A failing attack fails the reaction fire.
  plant8(acting + kUnitInUse, 20);
  ready(2, 1, 1, 1);
  attack_answer = 0;
  EXPECT_EQ(react(), 0);
}

TEST_F(RulesReactionTest, OtherModesScanTheTableWithFacingAndSides) {
  plant8(kGameMode, 2);
  support = 0;
  facing_id = 3;
  ready(2, 1, 1, 0);          // not facing the acting unit, no support near
  ready(3, 2, 1, 0);          // facing it
  ready(4, 3, 1, 0, 0);       // chance 0
  ready(5, 4, 1, 0, 50, 255);  // the computer side
  facing_id = 0xffff;
  EXPECT_EQ(react(), 1);
  EXPECT_TRUE(journal_of("Fire").empty());
  facing_id = 3;
  support = 0;
  EXPECT_EQ(react(), 1);
  EXPECT_EQ(journal_of("Fire"), Journal{"Fire(3,5,5,1)"});

  // Multi-side: players 0..4 never fire at each other; player 5 and the computer side do.
  journal.clear();
  support = 1;
  multi_side = 1;
  ready(6, 5, 1, 0, 50, 5);
  EXPECT_EQ(react(), 1);
  EXPECT_EQ(journal_of("Fire"), (Journal{"Fire(5,5,5,1)", "Fire(6,5,5,1)"}));
}

TEST_F(RulesReactionTest, AUnitThatCannotActOnTheTargetOrHasNoChanceHoldsItsFire) {
  stand_in(CanUnitActOn, [](GuestContext& c, uint32_t r, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t chance_out,
                            uint32_t) {
    c.write32(chance_out, c.read8(r + kUnitTurnByte));
    return c.read8(r + kUnitId) == 3 ? 0u : 1u;
  });
  for (const uint8_t mode : {1, 2}) {
    SCOPED_TRACE(int{mode});
    plant8(kGameMode, mode);
    journal.clear();
    ready(2, 1, 1, 1, 0);   // no chance
    ready(3, 2, 1, 2, 50);  // cannot act on it
    ready(4, 3, 1, 3, 1);
    EXPECT_EQ(react(), 1);
    EXPECT_EQ(journal_of("Fire"), Journal{"Fire(4,5,5,1)"});
  }
  // A failing attack fails the scan of the whole table too.
  plant8(kGameMode, 2);
  attack_answer = 0;
  EXPECT_EQ(react(), 0);
}

TEST_F(RulesReactionTest, NoSideFiresOnItsOwnUnit) {
  plant8(acting + kUnitOwner, 3);
  for (const uint8_t mode : {1, 2}) {
    SCOPED_TRACE(int{mode});
    plant8(kGameMode, mode);
    journal.clear();
    ready(2, 1, 1, 1, 50, 3);
    ready(3, 2, 1, 2, 50, 0);
    EXPECT_EQ(react(), 1);
    EXPECT_EQ(journal_of("Fire"), Journal{"Fire(3,5,5,1)"});
  }
}

TEST_F(RulesReactionTest, TheScansCoverTheTableToItsLastRecordAndNoFurther) {
  // Records 3 and 6 (each after an empty one) with numbers 1 and 4, record
  // 199 with 5; past the table's end lies what looks like a ready unit.
  for (const uint8_t mode : {1, 2}) {
    SCOPED_TRACE(int{mode});
    plant8(kGameMode, mode);
    journal.clear();
    ready(3, 1, 1, 1);
    ready(6, 2, 1, 4);
    ready(199, 3, 1, 5);
    ready(200, 4, 1, 6);
    EXPECT_EQ(react(), 1);
    EXPECT_EQ(journal_of("Fire"), (Journal{"Fire(3,5,5,1)", "Fire(6,5,5,1)", "Fire(199,5,5,1)"}));
  }
}

TEST_F(RulesReactionTest, AUnitSequencePlaysTheRemovalScene) {
  int32_t answer = 1;
  stand_in(PlayDecorationRemovalSequence, [&](GuestContext&, uint32_t x, uint32_t y, int32_t a, int32_t b) {
    note("Removal", x, y, a, b);
    return answer;
  });
  EXPECT_EQ(call(RunUnitSequence, 7, 8, 3, 4), 1);
  EXPECT_EQ(journal, Journal{"Removal(3,4,7,8)"});
  answer = 0;
  EXPECT_EQ(call(RunUnitSequence, 7, 8, 3, 4), 0);
}

TEST_F(RulesReactionTest, RemoteCameraFollowsInTheTurnScreen) {
  plant8(kGameMode, 2);
  plant32(kScreenState, 6);
  plant32(kReplaySoundMuted, 1);
  ready(2, 1, 1, 0);
  stand_in(IsCellInLocalView, [this](GuestContext&, uint32_t x, uint32_t y) {
    note("View", x, y);
    return x == 5 ? 1 : 0;  // only the acting unit is shown
  });
  stand_in(RestoreReplaySound, [this](GuestContext&) { note("ClearWait"); });
  stand_in(FollowRemoteCamera2, [this](GuestContext&, uint32_t x, uint32_t y) { return note("Follow", x, y), 1; });
  stand_in(RestoreNetCamera, [this](GuestContext&) { note("Restore"); });
  EXPECT_EQ(react(), 1);
  EXPECT_EQ(journal, (Journal{"View(1,1)", "View(5,5)", "ClearWait()", "Follow(5,5)", "Fire(2,5,5,1)", "Restore()",
                              "Facing(2)"}));

  // Without the wait word the camera is restored with no view test; with it
  // and neither cell in view, or outside the turn screen, it is left alone.
  struct Case {
    uint8_t mode;
    int32_t screen;
    uint32_t waiting;
    uint32_t shown_x;
    Journal expected;
  };
  const Case cases[] = {
      {2, 6, 0, 5, {"Fire(2,5,5,1)", "Restore()", "Facing(2)"}},
      {2, 6, 1, 99, {"View(1,1)", "View(5,5)", "Fire(2,5,5,1)", "Facing(2)"}},
      {2, 5, 0, 5, {"Fire(2,5,5,1)", "Facing(2)"}},
      {3, 6, 0, 5, {"Fire(2,5,5,1)", "Facing(2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " " << c.screen << " " << c.waiting);
    plant8(kGameMode, c.mode);
    plant32(kScreenState, static_cast<uint32_t>(c.screen));
    plant32(kReplaySoundMuted, c.waiting);
    plant32(kCameraRestoreFlag, 7);
    plant8(unit(2) + 62, 0);  // shots left
    stand_in(IsCellInLocalView, [this, &c](GuestContext&, uint32_t x, uint32_t y) {
      note("View", x, y);
      return x == c.shown_x ? 1 : 0;
    });
    journal.clear();
    EXPECT_EQ(react(), 1);
    EXPECT_EQ(journal, c.expected);
  }
}

// ---- the jump and the heal order ----

class RulesJumpHealTest : public RulesWorldTest {
 protected:
  RulesJumpHealTest() {
    make_map(8, 8);
    plant32(kMissionScriptBlock, 7);
    jumper = add_unit(1, 1, 1, 1, 2);
    plant8(jumper + kUnitInUse, 10);
    stand_in(SetUnitCells, [this](GuestContext& c, uint32_t id, uint32_t value, uint32_t at) {
      if (at == 0) at = cell(c.read8(unit(id) + kUnitCellX), c.read8(unit(id) + kUnitCellY));
      c.write16(at + kCellOccupantId, static_cast<uint16_t>(value));
      return 1;
    });
    stand_in(PlayUnitJumpSequence, [this](GuestContext&, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
      return note("Turn", a, b, c, d), 1;
    });
    stand_in(RemoveMapDecoration, [this](GuestContext&, int32_t n) { return note("RemoveDecoration", n), 1; });
    stand_in(ResolveAttack2, [this](GuestContext& c, int32_t x, int32_t y) {
      note("Blast", x, y);
      c.write8(jumper + kUnitInUse, blast_hit_points);
      return 1;
    });
    stand_in(RecomputeUnitVisibility, [this](GuestContext&, uint32_t p) { return note("Visibility", p), 1; });
    // Ground object 5 is the only one; any other id finds none.
    stand_in(GetCellObject, [](GuestContext&, uint32_t id) { return id == 5 ? test::kRuleObjects : 0u; });
    stand_in(SetInstancePosition, [this](GuestContext&, int32_t id, int32_t x, int32_t y, int32_t z) {
      return note("Place", id, x, y, z), 1;
    });
    stand_in(SetScriptEventVar, [this](GuestContext&, uint32_t letter, int32_t v) {
      return note("Event", letter - 'A', v), 1;
    });
    stand_in(RunScript, [this](GuestContext&, int32_t block) { return note("RunScript", block), 1; });
    stand_in(PlayActionSequence3, [this](GuestContext&, uint32_t x, uint32_t y, int32_t n) {
      return note("Heal", x, y, n), 1;
    });
    stand_in(GetTypeValuePlusStrength, [](GuestContext&, uint32_t) { return 10u; });
    stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
  }
  int32_t jump(int32_t tx, int32_t ty, int32_t animate = 1, int32_t x0 = 1, int32_t y0 = 1) {
    return call(ExecuteUnitOrder3, x0, y0, tx, ty, animate);
  }

  uint32_t jumper = 0;
  uint8_t blast_hit_points = 10;
  int32_t multi_side = 0;
};

TEST_F(RulesJumpHealTest, JumpMovesTheUnitAndRaisesTheMoveEvent) {
  set_mark(1, 1, 60);
  plant8(cell(5, 4) + kCellMarker, 12);
  plant8(jumper + kUnitFacing, 3);
  EXPECT_EQ(jump(5, 4), 1);
  EXPECT_EQ(occupant_of(5, 4), 1);
  EXPECT_EQ(occupant_of(1, 1), kNoUnit);
  EXPECT_EQ(mark(1, 1), 1);
  EXPECT_EQ(ctx.read8(jumper + kUnitFacing), 3);
  EXPECT_EQ(journal, (Journal{"Turn(1,1,5,4)", "Visibility(2)", "Event(0,2)", "Event(1,5)", "Event(2,4)",
                              "Event(3,12)", "RunScript(7)"}));
  journal.clear();
  EXPECT_EQ(jump(6, 4, 0, 5, 4), 1);
  EXPECT_TRUE(journal_of("Turn").empty());
  EXPECT_TRUE(journal_of("Place").empty());  // no ground object on (6, 4)
  // Onto a cell with a ground object: the model stands on it, lifted.
  plant16(cell(2, 6) + kCellGroundObjectId, 5);
  plant32(test::kRuleObjects + kObjectX, 2200);
  plant32(test::kRuleObjects + kObjectY, 6300);
  plant32(test::kRuleObjects + kObjectZ, static_cast<uint32_t>(-40));
  plant8(jumper + kUnitInstance, 4);
  journal.clear();
  EXPECT_EQ(jump(2, 6, 0, 6, 4), 1);
  EXPECT_EQ(journal_of("Place"), Journal{"Place(4,2200,6300,120)"});
}

TEST_F(RulesJumpHealTest, JumpOntoADecorationAndCellsOffTheMap) {
  plant8(cell(3, 3) + kCellDecorKind, 2);
  plant8(cell(3, 3) + kCellDecorIndex, 8);
  plant8(cell(3, 3) + kCellDecorCounter, 3);
  blast_hit_points = 0;
  EXPECT_EQ(jump(3, 3), 1);
  EXPECT_EQ(journal_of("RemoveDecoration"), Journal{"RemoveDecoration(8)"});
  EXPECT_EQ(journal_of("Blast"), Journal{"Blast(3,3)"});
  EXPECT_EQ(occupant_of(3, 3), 1);  // the unit stood on the target when the blast went off
  EXPECT_EQ(ctx.read8(cell(3, 3) + kCellDecorKind), 255);
  EXPECT_EQ(ctx.read8(cell(3, 3) + kCellDecorCounter), 0);
  EXPECT_TRUE(journal_of("Event").empty());
  // Replayed orders with a cell off the map answer 0 and change nothing.
  journal.clear();
  jumper = add_unit(1, 1, 1, 1, 2);
  EXPECT_EQ(jump(3, 3, 1, 1, 99), 0);
  EXPECT_EQ(jump(99, 3), 0);
  EXPECT_EQ(occupant_of(1, 1), 1);
  EXPECT_TRUE(journal.empty());
}

TEST_F(RulesJumpHealTest, HealTheUnitInFrontOrElseItself) {
  const uint32_t healer = jumper;
  plant8(healer + kUnitMovesLeft, 2);
  plant8(healer + 49, 1);             // heals 3
  plant8(healer + kUnitFacing, 2);    // looks at (2, 1)
  const uint32_t other = add_unit(2, 2, 1, 1, 2);
  plant8(other + kUnitInUse, 9);
  EXPECT_EQ(call(ExecuteNeighbourOrder, healer), 1);
  EXPECT_EQ(ctx.read8(other + kUnitInUse), 10);  // at most the maximum
  EXPECT_EQ(journal, Journal{"Heal(2,1,1)"});

  // Front unit full: the healer heals itself; both full: 0.
  journal.clear();
  plant8(healer + kUnitInUse, 5);
  EXPECT_EQ(call(ExecuteNeighbourOrder, healer), 1);
  EXPECT_EQ(ctx.read8(healer + kUnitInUse), 8);
  EXPECT_EQ(journal, Journal{"Heal(1,1,3)"});
  plant8(healer + kUnitInUse, 10);
  EXPECT_EQ(call(ExecuteNeighbourOrder, healer), 0);

  // Sides: another owner only in a multi-side game, and only players 0..3.
  struct Case {
    int32_t multi;
    uint8_t owner;
    bool healed;
  };
  for (const Case& c : {Case{0, 3, false}, Case{1, 3, true}, Case{1, 4, false}, Case{1, 255, false}}) {
    plant8(other + kUnitOwner, c.owner);
    plant8(other + kUnitInUse, 5);
    multi_side = c.multi;
    call(ExecuteNeighbourOrder, healer);
    EXPECT_EQ(ctx.read8(other + kUnitInUse), c.healed ? 8 : 5) << c.multi << " " << int{c.owner};
  }
  // No moves left: nothing.
  plant8(healer + kUnitMovesLeft, 0);
  plant8(healer + kUnitInUse, 5);
  EXPECT_EQ(call(ExecuteNeighbourOrder, healer), 0);
  EXPECT_EQ(ctx.read8(healer + kUnitInUse), 5);
}

TEST_F(RulesJumpHealTest, NobodyInFrontHealsTheHealerAndNoSkillHealsByZero) {
  // An empty cell in front, then the map's edge in front: the healer heals itself.
  plant8(jumper + kUnitMovesLeft, 2);
  plant8(jumper + 49, 1);
  plant8(jumper + kUnitFacing, 2);  // looks at (2, 1), empty
  plant8(jumper + kUnitInUse, 5);
  EXPECT_EQ(call(ExecuteNeighbourOrder, jumper), 1);
  EXPECT_EQ(ctx.read8(jumper + kUnitInUse), 8);
  const uint32_t edge = add_unit(3, 7, 1, 1, 2);  // looks past the east edge
  plant8(edge + kUnitMovesLeft, 1);
  plant8(edge + 48, 1);
  plant8(edge + kUnitFacing, 2);
  plant8(edge + kUnitInUse, 4);
  journal.clear();
  EXPECT_EQ(call(ExecuteNeighbourOrder, edge), 1);
  EXPECT_EQ(ctx.read8(edge + kUnitInUse), 5);
  EXPECT_EQ(journal, Journal{"Heal(7,1,1)"});

  // Neither skill flag: the scene plays with 0 and the order still answers 1.
  plant8(edge + 48, 0);
  journal.clear();
  EXPECT_EQ(call(ExecuteNeighbourOrder, edge), 1);
  EXPECT_EQ(ctx.read8(edge + kUnitInUse), 5);
  EXPECT_EQ(journal, Journal{"Heal(7,1,0)"});
}

}  // namespace
}  // namespace game::exe
