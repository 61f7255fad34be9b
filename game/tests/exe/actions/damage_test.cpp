/*
 * Checks how damage reaches units in two steps: one hit worked out and taken off a unit, and a
 * blast carried over the cells of the map. The first fixture calls ApplyAttackDamage itself and
 * replaces the settings it reads with members that a test can change. The second calls
 * ResolveAttack2 with a fake damage routine, so its cases look at who is hit, in which order and
 * with what mark. Damage cases queue random results in `draws` and compare the bounds asked for in
 * `draws_asked`, so the order of the rolls is part of what they fix. The rest of the state lives
 * in guest memory, planted before a call and read back after it.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "exe/display/options.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/actions/actions.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/sequences/sequences.h"
#include "rules/rules_fixture.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::RulesWorldTest;

// Guest address handed to ApplyAttackDamage for the damage dealt; hit() reads one byte from it.
constexpr uint32_t kDealt = 0x09200040u;

class RulesDamageTest : public RulesWorldTest {
 protected:
  RulesDamageTest() {
    stand_in(GetOptionWord6, [this](GuestContext&) { return option6; });
    stand_in(CountActivePlayers, [this](GuestContext&) { return active_players; });
    stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
    plant8(kGameMode, 1);
  }

  // A unit of type 1 on (1, 1) with the hit points, cover, facing and armour.
  uint32_t target(uint8_t hit_points, uint8_t cover, uint8_t facing = 0, uint8_t front = 0, uint8_t rear = 0) {
    // The same id and cell serve every call, so a loop that calls target() again overwrites the
    // fields below on one unit.
    const uint32_t u = add_unit(3, 1, 1);
    // The in-use byte holds the hit points: damage is subtracted here, and 0 means the unit is
    // destroyed.
    plant8(u + kUnitInUse, hit_points);
    plant8(u + kUnitReadiness, cover);
    plant8(u + kUnitFacing, facing);
    // The two state codes hold the armour: the first for the front, the second for the rear.
    plant8(u + kUnitStateCode, front);
    plant8(u + kUnitStateCode2, rear);
    return u;
  }
  // Facing 255 stands for no attacker direction and meets the front armour.
  uint8_t hit(uint32_t unit, int32_t damage, uint32_t facing = 255) {
    // A nonzero filler, so that a dealt damage of 0 can be told from a byte that was never
    // written.
    plant8(kDealt, 0xcc);
    EXPECT_EQ(call(ApplyAttackDamage, unit, damage, facing, kDealt), 1);
    return ctx.read8(kDealt);
  }

  int32_t option6 = 0, active_players = 1, multi_side = 0;
};

TEST_F(RulesDamageTest, SpreadCoverAndByteArithmetic) {
  using Draws = std::vector<std::pair<int32_t, int32_t>>;
  // `values` are the results fed to the draws in order; `want_draws` are the pairs of bounds the
  // routine must ask for.
  struct Case {
    const char* what;
    int32_t option6, damage;
    uint8_t cover;
    std::vector<int32_t> values;
    Draws want_draws;
    uint8_t want_dealt;
  };
  // The spread is drawn first: option 0 asks for half the damage up to the damage, so 40 gives
  // (20, 40), and option 1 raises the upper bound by one. Cover below 2 then adds one portion for
  // each missing step, with bounds taken from the damage and not from the spread result: damage 10
  // with spread 7 asks for (0, 11), and 7 + 9 = 16. Sums are kept in a byte: 199 + 100 + 100 = 399
  // becomes 143.
  const Case cases[] = {
      {"spread 0", 0, 40, 2, {30}, {{20, 40}}, 30},
      {"spread 1", 1, 40, 2, {41}, {{20, 41}}, 41},
      {"spread 2 of nothing can give 1", 2, 0, 2, {1}, {{0, 2}}, 1},
      {"cover 0 adds two portions", 2, 0, 0, {0, 0, 0}, {{0, 2}, {0, 1}, {0, 1}}, 0},
      {"cover 1 adds one", 0, 10, 1, {7, 9}, {{5, 10}, {0, 11}}, 16},
      {"1000 is taken as 232", 0, 1000, 2, {200}, {{116, 232}}, 200},
      {"255 spreads from 0 and 256 is 0", 2, 255, 2, {256}, {{0, 257}}, 0},
      {"sums wrap at 256", 0, 200, 0, {199, 100, 100}, {{100, 200}, {0, 201}, {0, 201}}, 143},
      {"an unknown option keeps the damage", 5, 40, 2, {}, {}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    option6 = c.option6;
    draws.assign(c.values.begin(), c.values.end());
    draws_asked.clear();
    // 250 hit points exceed every damage in the table, so the subtraction checked below never
    // stops at 0.
    const uint32_t u = target(250, c.cover);
    EXPECT_EQ(hit(u, c.damage), c.want_dealt);
    EXPECT_EQ(draws_asked, c.want_draws);
    EXPECT_EQ(ctx.read8(u + kUnitInUse), 250 - c.want_dealt);
  }
}

TEST_F(RulesDamageTest, ImmuneTypeAndFixedDamageDrawNothing) {
  uint32_t u = target(9, 0);
  // Type 35 takes nothing, whatever the damage; the hit still returns 1 and writes 0 as dealt.
  plant8(u + kUnitTypeIndex, 35);
  EXPECT_EQ(hit(u, 200), 0);
  EXPECT_EQ(ctx.read8(u + kUnitInUse), 9);
  // The dealt value stays 2 even for a unit with 1 hit point, while the hit points stop at 0 and
  // do not wrap to 255.
  for (const auto& [before, after] : {std::pair<uint8_t, uint8_t>{5, 3}, {2, 0}, {1, 0}}) {
    u = target(before, 0);
    EXPECT_EQ(hit(u, 254 + 256), 2);  // only the low byte counts
    EXPECT_EQ(ctx.read8(u + kUnitInUse), after);
  }
  // Cover is 0 in all these hits, which would otherwise add two rolls; both special cases must
  // return before the first draw.
  EXPECT_TRUE(draws_asked.empty());
}

TEST_F(RulesDamageTest, ArmourOfTheSideHitAndItsRedraw) {
  // The unit faces 0: attackers facing 0 or a direction next to it hit the rear.
  const uint32_t next_a = call(MapDirectionA, 0u), next_b = call(MapDirectionB, 0u);
  struct Case {
    uint32_t attacker_facing;
    bool rear;
  };
  // The last case turns two steps from the unit's facing and is already a hit on the front, as is
  // 255.
  const Case cases[] = {{0, true}, {next_a, true}, {next_b, true}, {255, false}, {call(MapDirectionA, next_a), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attacker_facing);
    draws = {60, 10, 10};  // spread 60, armour roll 10 (and 10 again when drawn once more)
    draws_asked.clear();
    const uint32_t u = target(100, 2, 0, 20, 40);
    // Spread 60 less the armour roll of 10 leaves 50 on either side, so only the bounds of the
    // last draw show which armour was used.
    EXPECT_EQ(hit(u, 60, c.attacker_facing), 50);
    const int32_t armour = c.rear ? 40 : 20;
    // The rear roll 10 lies below half its armour: drawn once more, and that stands.
    ASSERT_EQ(draws_asked.size(), c.rear ? 3u : 2u);
    // The armour roll is asked between half and full: (10, 20) for the front and (20, 40) for the
    // rear.
    EXPECT_EQ(draws_asked.back(), std::make_pair(armour / 2, armour));
  }
  // A roll wrapping past 255 comes out low and is drawn once more; the redraw stands.
  draws = {100, 300, 90};
  draws_asked.clear();
  // 300 is 44 as a byte, below half of 200, so 90 is drawn. It is below 100 too but is not drawn
  // again: 100 - 90 = 10.
  EXPECT_EQ(hit(target(200, 2, 0, 200, 0), 100), 10);
  EXPECT_EQ(draws_asked.size(), 3u);
  // Armour 1: half is 0, the roll 0 takes nothing; more armour than damage leaves 0.
  draws = {30, 0};
  EXPECT_EQ(hit(target(100, 2, 0, 1, 0), 30), 30);
  draws = {30, 40};
  // 40 is above half of 50, so there is no redraw, and 30 - 40 is held at 0 instead of wrapping to
  // 246.
  EXPECT_EQ(hit(target(100, 2, 0, 50, 0), 30), 0);
}

TEST_F(RulesDamageTest, ThreeQuarterCutAndDestruction) {
  struct Case {
    int32_t players;
    uint8_t mode;
    int32_t multi;
    uint8_t want;
  };
  // The cut applies with a second active player or in game mode 2, unless the game is multi-side.
  // It rounds down after multiplying: 41 * 3 / 4 = 30, where 41 less a quarter of 10 would give
  // 31.
  const Case cases[] = {{1, 1, 0, 41}, {2, 1, 0, 30}, {1, 2, 0, 30}, {2, 2, 1, 41}};
  for (const Case& c : cases) {
    active_players = c.players;
    plant8(kGameMode, c.mode);
    multi_side = c.multi;
    draws = {41};
    EXPECT_EQ(hit(target(100, 2), 41), c.want) << c.players << " " << int{c.mode};
  }
  // Back to the uncut setting, so that the drawn 41 reaches the unit whole.
  active_players = 1;
  plant8(kGameMode, 1);
  draws = {41};
  const uint32_t u = target(41, 2);
  EXPECT_EQ(hit(u, 41), 41);
  EXPECT_EQ(ctx.read8(u + kUnitInUse), 0);  // exactly its hit points destroys it
}

// ---- the blast without an attacker ----

class RulesBlastTest : public RulesWorldTest {
 protected:
  RulesBlastTest() {
    make_map(6, 6);
    stand_in(FocusCameraOnUnit, [this](GuestContext&, uint32_t x, uint32_t y, int32_t a, int32_t b, int32_t c,
                                       int32_t d) {
      note("FocusCameraOnUnit", x, y, a, b, c, d);
      return 1;
    });
    stand_in(MarkAttackArea, [this](GuestContext& c, uint32_t cls, int32_t x, int32_t y, int32_t ax, int32_t ay,
                                    uint32_t facing) {
      note("MarkAttackArea", cls, x, y, ax, ay, facing);
      // Marks exactly the cells a test lists in `area`. ResolveAttack2 finds its victims by these
      // marks, so the test picks the blast's shape.
      for (auto [mx, my] : area) c.write8(cell(mx, my) + kCellClass, kMarkMain);
      return 1u;
    });
    // Any nonzero address counts as a found record; an answer of 0 makes the whole blast fail.
    stand_in(GetObjectRecord, [](GuestContext&, uint32_t) { return 0x09300000u; });
    stand_in(SetUnitDisplayState, [](GuestContext&, uint32_t, uint32_t) { return 1; });
    fake_damage("ApplyAttackDamage");
    stand_in(CountUnitEventB, [this](GuestContext& c, uint32_t u) { return note("LossB", c.read8(u + kUnitId)), 1; });
    stand_in(CountUnitEventC, [this](GuestContext& c, uint32_t u) { return note("LossC", c.read8(u + kUnitId)), 1; });
    stand_in(PlayAttackEffect, [this](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                      int32_t f) { return note("PlayAttackEffect", a, b, c, d, e, f), 1; });
    fake_removal();
  }

  std::vector<std::pair<int32_t, int32_t>> area;
};

TEST_F(RulesBlastTest, OffTheMapDoesNothing) {
  // Column 6 is the first one past a map of 6. The refusal comes before the camera moves, hence
  // the empty journal.
  EXPECT_EQ(call(ResolveAttack2, 6, 2), 0);
  EXPECT_TRUE(journal.empty());
}

TEST_F(RulesBlastTest, HitsEveryMarkedUnitAndChainsExplosions) {
  // Unit 1 on (2, 2) explodes; its spread reaches unit 2 on (1, 2), which
  // lies before it and is resolved in the next pass, and unit 3 on (3, 3)
  // after it, resolved in the same pass. Unit 4 on (4, 4) stands on a
  // shielded cell; (0, 0) is marked without a unit.
  plant8(type_record(7) + kTypeMovement, 12);
  add_unit(1, 2, 2, 7);
  plant8(unit(1) + kUnitInUse, 250);
  add_unit(2, 1, 2);
  plant8(unit(2) + kUnitInUse, 40);
  plant8(unit(2) + kUnitReadiness, 3);
  add_unit(3, 3, 3);
  plant8(unit(3) + kUnitInUse, 10);
  add_unit(4, 4, 4);
  plant8(unit(4) + kUnitInUse, 10);
  plant8(unit(4) + kUnitReadiness, 255);
  // Decoration kind 3 shields the cell: its unit is still hit, but with damage 0.
  plant8(cell(4, 4) + kCellDecorKind, 3);
  // Units 2 and 3 are left out on purpose; only the explosion of unit 1 can reach them.
  area = {{2, 2}, {4, 4}, {0, 0}};

  EXPECT_EQ(call(ResolveAttack2, 2, 2), 1);
  // The scan goes row by row, so unit 2 on row 2, left of the exploder, has to wait for another
  // pass and comes last. The exploder takes 1000, the others 30, and the shielded one 0.
  EXPECT_EQ(journal_of("ApplyAttackDamage"),
            (std::vector<std::string>{"ApplyAttackDamage(1,1000,255)", "ApplyAttackDamage(3,30,255)",
                                      "ApplyAttackDamage(4,0,255)", "ApplyAttackDamage(2,30,255)"}));
  EXPECT_EQ(journal.front(), "FocusCameraOnUnit(2,2,5,2,0,1)");
  EXPECT_EQ(journal[1], "MarkAttackArea(36,2,2,0,0,0)");
  EXPECT_EQ(ctx.read8(unit(1) + kUnitReadiness), 0);  // exploded in pass 0
  EXPECT_EQ(mark(2, 2), kMarkDamaged);
  EXPECT_EQ(mark(1, 2), kMarkDamaged);
  EXPECT_EQ(ctx.read8(unit(2) + kUnitReadiness), 1);  // damaged: cover - 2
  // 10 hit points against 30: the only unit lost, and so the only one counted and removed below.
  EXPECT_EQ(mark(3, 3), kMarkDestroyed);
  EXPECT_EQ(mark(4, 4), kMarkHitNoDamage);
  EXPECT_EQ(ctx.read8(unit(4) + kUnitReadiness), 255);
  EXPECT_EQ(mark(0, 0), kMarkMain);  // no unit: left as marked
  EXPECT_EQ(journal_of("Loss"), (std::vector<std::string>{"LossB(3)", "LossC(3)"}));
  EXPECT_EQ(journal_of("RemoveUnit"), (std::vector<std::string>{"RemoveUnit(3,3)"}));
  // One effect is played for the whole blast, however many units it chained to.
  EXPECT_EQ(journal_of("PlayAttackEffect"), (std::vector<std::string>{"PlayAttackEffect(2,2,2,2,0,-1)"}));
  EXPECT_EQ(occupant_of(3, 3), kNoUnit);
}

// The shield of a cell does not keep its unit from exploding, and a unit
// standing on two marked cells takes the blast on each of them.
TEST_F(RulesBlastTest, AnExploderOnAShieldedCellTakesTheFullBlastAndABigUnitIsHitOncePerCell) {
  plant8(type_record(7) + kTypeMovement, 12);
  add_unit(1, 2, 2, 7);
  plant8(unit(1) + kUnitInUse, 250);
  plant8(cell(2, 2) + kCellDecorKind, 3);
  add_unit(2, 4, 4);
  plant8(unit(2) + kUnitInUse, 100);
  // Enters unit 2 as the occupant of a second cell, as a unit covering several cells would be.
  plant16(cell(5, 4) + kCellOccupantId, 2);
  area = {{2, 2}, {4, 4}, {5, 4}};

  EXPECT_EQ(call(ResolveAttack2, 2, 2), 1);
  EXPECT_EQ(journal_of("ApplyAttackDamage"),
            (std::vector<std::string>{"ApplyAttackDamage(1,1000,255)", "ApplyAttackDamage(2,30,255)",
                                      "ApplyAttackDamage(2,30,255)"}));
  // 100 - 30 - 30: both marked cells took their share.
  EXPECT_EQ(ctx.read8(unit(2) + kUnitInUse), 40);
  EXPECT_EQ(mark(4, 4), kMarkDamaged);
  EXPECT_EQ(mark(5, 4), kMarkDamaged);
}

TEST_F(RulesBlastTest, AHitWithoutDamageTakesOneStepOfCoverDownToNone) {
  // Three units on shielded cells: cover 3, 1 and 0.
  const uint8_t covers[] = {3, 1, 0};
  for (uint32_t k = 0; k < 3; ++k) {
    add_unit(k + 1, static_cast<int32_t>(k + 1), 1);
    plant8(unit(k + 1) + kUnitInUse, 50);
    plant8(unit(k + 1) + kUnitReadiness, covers[k]);
    // The shields make each hit deal 0, which costs one step of cover where a damaging hit costs
    // two.
    plant8(cell(static_cast<int32_t>(k + 1), 1) + kCellDecorKind, 3);
  }
  area = {{1, 1}, {2, 1}, {3, 1}};
  EXPECT_EQ(call(ResolveAttack2, 2, 1), 1);
  EXPECT_EQ(ctx.read8(unit(1) + kUnitReadiness), 2);
  EXPECT_EQ(ctx.read8(unit(2) + kUnitReadiness), 0);
  // Cover 0 must stay 0; a plain decrement of the byte would wrap to 255.
  EXPECT_EQ(ctx.read8(unit(3) + kUnitReadiness), 0);
  for (int32_t x = 1; x <= 3; ++x) EXPECT_EQ(mark(x, 1), kMarkHitNoDamage) << x;
}

TEST_F(RulesBlastTest, AMarkedUnitWithoutAModelRecordFailsTheBlast) {
  add_unit(1, 2, 2);
  plant8(unit(1) + kUnitInUse, 50);
  plant8(unit(1) + kUnitInstance, 9);
  stand_in(GetObjectRecord, [](GuestContext&, uint32_t instance) { return instance == 9 ? 0u : 0x09300000u; });
  area = {{2, 2}};
  EXPECT_EQ(call(ResolveAttack2, 2, 2), 0);
  EXPECT_TRUE(journal_of("ApplyAttackDamage").empty());
  EXPECT_TRUE(journal_of("PlayAttackEffect").empty());
}

}  // namespace
}  // namespace game::exe
