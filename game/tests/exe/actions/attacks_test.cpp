/*
 * Plays whole attacks through ResolveAttack on a small map and compares the result with outcomes
 * worked out by hand. The fixture plants one attacker, one target and the tables the attack reads,
 * then replaces the routines around it with fakes that give fixed answers or write their arguments
 * into a journal. A test changes a few record bytes, names the cells to mark and the dice rolls,
 * attacks, and then reads the unit bytes, the cell marks and the journal. Fakes and records keep
 * their state within a test, so later steps often depend on what earlier ones left behind.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exe/common/toolkit_imports.h"
#include "exe/mission/mission.h"
#include "exe/objects/objects_decl.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/actions/actions.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/unit_values.h"
#include "rules/rules_fixture.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::RulesWorldTest;
using test::kRuleObjects;
using Journal = std::vector<std::string>;

// Address that the GetObjectRecord fake hands out whatever instance is asked for; a test needing a
// failed lookup replaces that fake.
constexpr uint32_t kAttackRecord = 0x09300000u;
constexpr uint32_t kAttackClass = 5, kAttackerType = 2, kTargetType = 3;
// The six damage-rule blocks, in the order of the game's code.
constexpr uint32_t kRuleBlocks[6] = {0x46bacb, 0x46baeb, 0x46bb27, 0x46bb61, 0x46bb6c, 0x46bb80};

// Common ground for the attack tests: unit 1 of side 0 stands on (1,1) with strength 10, unit 2 of
// side 1 on (4,1) with strength 100. Several fakes capture the fixture and read its members when
// they are called, so a test can change the area, chance or support without installing them again.
class RulesAttackTest : public RulesWorldTest {
 protected:
  RulesAttackTest() {
    make_map(8, 8);
    // The block number that comes back as RunScript(7) at the end of a completed attack.
    plant32(kMissionScriptBlock, 7);
    // Mark 80 + k selects block k; every type shows with the level aim.
    for (uint32_t k = 0; k < 6; ++k) plant32(kDamageRuleTable + 4 * k, kRuleBlocks[k]);
    // This entry aims level at near and far targets alike, as the height test below shows for its
    // kind 3, so the other tests need not care about heights.
    plant32(kVisualKindTable, 0x46b771);
    const uint32_t cls = class_record(kAttackClass);
    plant8(cls + 48, 30);   // base hit chance
    plant8(cls + 49, 40);   // damage
    // 255 switches the cost off and, in the next line, the shot limit; a test that wants either
    // plants a smaller number.
    plant8(cls + 57, 255);  // no per-attack cost
    plant8(cls + 58, 255);  // no shot limit
    attacker = add_unit(1, 1, 1, kAttackerType, 0);
    plant8(attacker + kUnitInUse, 10);
    plant8(attacker + kUnitClassIndex, kAttackClass);
    target = add_unit(2, 4, 1, kTargetType, 1);
    plant8(target + kUnitInUse, 100);
    // With 255 the target's readiness is never lowered, which keeps Cover entries out of tests
    // that do not look for them.
    plant8(target + kUnitReadiness, 255);

    stand_in(GetObjectRecord, [](GuestContext&, uint32_t) { return kAttackRecord; });
    // Ground objects lie 32 bytes apart, so id 0 gives kRuleObjects itself, the object placed just
    // below.
    stand_in(GetCellObject, [](GuestContext&, uint32_t id) { return kRuleObjects + 32 * id; });
    stand_in(GetInstancePosition, [](GuestContext& c, int32_t, uint32_t x, uint32_t y, uint32_t z) {
      c.write32(x, 1300), c.write32(y, 2700), c.write32(z, 40);
      return 1;
    });
    // The target's ground object.
    plant32(kRuleObjects + kObjectX, 4400);
    // The object's height is not planted here; the height tests set kObjectZ themselves.
    plant32(kRuleObjects + kObjectY, 1500);
    stand_in(OrientInstanceToward, [this](GuestContext&, int32_t id, int32_t ax, int32_t ay, int32_t az, int32_t bx,
                                          int32_t by, int32_t bz) {
      return note("Aim", id, ax, ay, az, bx, by, bz), 1;
    });
    stand_in(SetUnitDisplayState, [](GuestContext&, uint32_t, uint32_t) { return 1; });
    stand_in(SetUnitFacing, [this](GuestContext&, int32_t x, int32_t y, uint32_t f) {
      return note("SetUnitFacing", x, y, f), 1;
    });
    // Writes the marks the test listed in `area` instead of working out a shape, so a test decides
    // exactly which cells the attack resolves. The arguments are noted first, which lets a test
    // check the aimed cell separately.
    stand_in(MarkAttackArea, [this](GuestContext& c, uint32_t cls, int32_t x, int32_t y, int32_t ax, int32_t ay,
                                    uint32_t facing) {
      note("MarkAttackArea", cls, x, y, ax, ay, facing);
      for (auto [mx, my, m] : area) c.write8(cell(mx, my) + kCellClass, m);
      return 1u;
    });
    // The distance is written even when the answer is 0, but the chance only when in range. An
    // out-of-range attack must therefore take its chance from the class record, 30 here.
    stand_in(CanUnitActOn, [this](GuestContext& c, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                  uint32_t chance_out, uint32_t distance_out) {
      c.write32(distance_out, 3);
      if (!in_range) return 0u;
      c.write32(chance_out, static_cast<uint32_t>(chance));
      return 1u;
    });
    stand_in(UnitsWithinRange, [this](GuestContext&, uint32_t) { return support; });
    fake_damage("Damage");
    stand_in(UpdateUnitSight, [this](GuestContext& c, uint32_t u, uint32_t, uint32_t, uint32_t) {
      return note("Sight", c.read8(u + kUnitId)), 1;
    });
    stand_in(GetUnitMoveRange, [](GuestContext&, uint32_t) -> uint8_t { return 4; });
    // Builds a fake that notes its name and the unit's id. The inner lambda keeps only the pointer
    // to the name, so callers must pass text that outlives the fixture's fakes, such as the
    // literals below.
    const auto count = [this](const char* name) {
      return [this, name](GuestContext& c, uint32_t u) { return note(name, c.read8(u + kUnitId)), 1; };
    };
    stand_in(CountUnitEventA, count("KillA"));
    stand_in(CountUnitEventB, count("LossB"));
    stand_in(CountUnitEventC, count("LossC"));
    // A gain of 8 becomes 14, the last number of the Effect entry for an enemy kill.
    stand_in(ScaleStrengthGain, [](GuestContext&, uint32_t, uint32_t v) { return v * 1.75; });
    const auto gain = [this](const char* name) {
      return [this, name](GuestContext& c, uint32_t u, uint32_t v) { return note(name, c.read8(u + kUnitId), v), 1; };
    };
    stand_in(AddSecondStrengthGain, gain("Rank"));
    stand_in(AddStrengthGain, gain("Experience"));
    stand_in(RaiseUnitByte83, gain("Kills"));
    stand_in(LowerUnitReadiness, gain("Cover"));
    stand_in(PlayUnitSound, [this](GuestContext&, uint32_t x, uint32_t y, uint32_t k) {
      return note("Sound", x, y, k), 1;
    });
    stand_in(PlayAttackEffect, [this](GuestContext&, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                      int32_t f) { return note("Effect", a, b, c, d, e, f), 1; });
    stand_in(QueryObjectStatic, [this](GuestContext&, uint32_t o, uint32_t p) { note("Query", o, p); });
    fake_removal();
    stand_in(PlayActionSequence4, [this](GuestContext&, uint32_t x, uint32_t y, int32_t n) {
      return note("Promotion", x, y, n), 1;
    });
    stand_in(ReplaceUnitOnCell, [this](GuestContext& c, uint32_t u, uint32_t, uint32_t s) {
      return note("TypeRule", c.read8(u + kUnitId), s), 1u;
    });
    // Letters are noted as offsets from 'A', so A, B and C appear as 0, 1 and 2.
    stand_in(SetScriptEventVar, [this](GuestContext&, uint32_t letter, int32_t v) {
      return note("Event", letter - 'A', v), 1;
    });
    stand_in(RunScript, [this](GuestContext&, int32_t block) { return note("RunScript", block), 1; });
  }

  // Attacks from (1,1), by default at the target on (4,1). The result is 1 for an attack carried
  // through or properly ended and 0 for a failed one.
  int32_t attack(int32_t x2 = 4, int32_t y2 = 1, int32_t follow_up = 0) {
    return call(ResolveAttack, 1, 1, x2, y2, follow_up);
  }
  // Marks the target's cell with `m` and attacks it with the roll.
  int32_t attack_with(uint8_t m, int32_t roll) {
    // Both lists are replaced, not extended: one marked cell needs one roll, so nothing is left
    // over from an earlier attack in the same test.
    area = {{4, 1, m}};
    draws = {roll};
    return attack();
  }

  struct Mark {
    int32_t x, y;
    uint8_t m;
  };
  // Cells the MarkAttackArea fake will mark, in map coordinates.
  std::vector<Mark> area;
  uint32_t attacker = 0, target = 0;
  bool in_range = true;
  // Answers of the CanUnitActOn and UnitsWithinRange fakes.
  int32_t chance = 50, support = 0;
  // Filled only by the explosion test, with the real generator's results.
  std::vector<int32_t> rolls;
};

// Immobilising a unit: mobility state 5, no moves left this turn, and
// nothing else of the record.
TEST_F(RulesAttackTest, ImmobilisingSetsTheMobilityStateAndTheMoveAllowance) {
  const uint32_t unit = recomp::guest_alloc(ctx, 91);
  // Fills the record with 1 to 91, so a stray write shows up unless it happens to store the same
  // value. Offset 21 must go from 22 to 0 and offset 65 from 66 to 5.
  for (uint32_t at = 0; at < 91; ++at) ctx.write8(unit + at, static_cast<uint8_t>(at + 1));
  EXPECT_EQ(call(ImmobiliseUnit, unit), 1);
  for (uint32_t at = 0; at < 91; ++at)
    EXPECT_EQ(ctx.read8(unit + at), at == 65 ? 5 : at == 21 ? 0 : static_cast<uint8_t>(at + 1)) << at;
}

// A roll hits when it is at most the chance plus 10: chance 50 hits on 60 and misses on 61. Out of
// range the class's 30 counts, so 40 hits and 41 misses although the fake's chance is 99. With
// chance -20 the limit is -10 and even roll 0 misses. One supporting unit lifts chance 45 far
// enough for roll 99 to hit.
TEST_F(RulesAttackTest, HitsUpToTheChancePlusTen) {
  struct Case {
    bool in_range;
    int32_t chance, support, roll;
    bool hit;
  };
  const Case cases[] = {
      {true, 0, 0, 10, true},    {true, 0, 0, 11, false},  {true, 50, 0, 60, true},
      {true, 50, 0, 61, false},  {true, 45, 1, 99, true},  {false, 99, 0, 40, true},  // base chance 30
      {false, 99, 0, 41, false}, {true, -20, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chance << " " << c.roll);
    // Strength is restored for each case, since a hit takes 40 and the expected 60 assumes a start
    // of 100.
    plant8(target + kUnitInUse, 100);
    in_range = c.in_range, chance = c.chance, support = c.support;
    EXPECT_EQ(attack_with(kMarkMain, c.roll), 1);
    EXPECT_EQ(mark(4, 1), c.hit ? kMarkDamaged : kMarkMissed);
    EXPECT_EQ(ctx.read8(target + kUnitInUse), c.hit ? 60 : 100);
    // On a hit the cell also keeps the damage dealt, 40; a miss leaves 0 there.
    EXPECT_EQ(ctx.read8(cell(4, 1) + kCellReachMark), c.hit ? 40 : 0);
  }
  // The pair is the lowest value and the range asked of the generator.
  EXPECT_EQ(draws_asked.front(), std::make_pair(0, 100));
}

// Class damage is 40 throughout. Mark 80 deals it in full, 81 deals 28 (seven tenths) and 82 deals
// 20 (half). Marks 84 and 85 count as hits at roll 99 with chance 0, where the usual limit would
// be 10, but deal no damage.
TEST_F(RulesAttackTest, DamageRuleByMark) {
  struct Case {
    uint8_t mark;
    int32_t roll;
    const char* damage;  // the Damage journal entry, or "" when none is dealt
    uint8_t result;
  };
  const Case cases[] = {
      {80, 0, "Damage(2,40,1)", kMarkDamaged}, {81, 0, "Damage(2,28,1)", kMarkDamaged},
      {82, 0, "Damage(2,20,1)", kMarkDamaged}, {83, 0, "Damage(2,100,1)", kMarkDamaged},
      {84, 99, "", kMarkHitNoDamage},          {85, 99, "", kMarkHitNoDamage},
      {86, 0, "", kMarkHitNoDamage},  // no rule: the damage keeps its start value 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.mark});
    journal.clear();
    // 200 leaves the target alive after the largest damage in the table, 100, so the result stays
    // kMarkDamaged and not kMarkDestroyed.
    plant8(target + kUnitInUse, 200);
    chance = 0;
    // The attacker's facing reaches the damage routine and shows as the 1 ending each Damage
    // entry; tests that leave it alone see 0.
    plant8(attacker + kUnitFacing, 1);
    EXPECT_EQ(attack_with(c.mark, c.roll), 1);
    EXPECT_EQ(journal_of("Damage"), c.damage[0] ? Journal{c.damage} : Journal{});
    EXPECT_EQ(mark(4, 1), c.result);
  }
  // The hit of mark 85 takes one counter step, or immobilises without a counter.
  EXPECT_EQ(ctx.read8(target + 65), 5);
  EXPECT_EQ(ctx.read8(target + kUnitMovesLeft), 0);
  // A nonzero byte 51 gives the target a counter with its remaining steps in byte 58. The same hit
  // now lowers 2 to 1 and leaves the mobility byte at 0.
  plant8(target + 51, 1);
  plant8(target + 58, 2);
  plant8(target + 65, 0);
  attack_with(85, 99);
  EXPECT_EQ(ctx.read8(target + 58), 1);
  EXPECT_EQ(ctx.read8(target + 65), 0);
  // A mark of no rule keeps the damage the cell before it was given.
  const uint32_t second = add_unit(3, 6, 1, kTargetType, 1);
  plant8(second + kUnitInUse, 100);
  plant8(second + kUnitReadiness, 255);
  plant8(target + kUnitInUse, 200);
  plant8(target + 51, 0);  // no counter to take the hit
  journal.clear();
  // The cell at x 4 is resolved first and sets the damage to 40. Mark 87 selects no rule, so the
  // unit at x 6 is dealt that same 40, whereas mark 86 alone above dealt nothing.
  area = {{4, 1, 80}, {6, 1, 87}};
  draws = {0, 0};
  EXPECT_EQ(attack(), 1);
  EXPECT_EQ(journal_of("Damage"), (Journal{"Damage(2,40,1)", "Damage(3,40,1)"}));
}

// The target's movement category, the class's weapon byte and the cell's decoration can each
// override the plain damage of 40, down to none or up to 255 or 1000.
TEST_F(RulesAttackTest, TypeRulesAndCounterAbsorption) {
  struct Case {
    const char* what;
    uint8_t category, weapon, target_type, decoration;
    int32_t roll;
    const char* damage;
    uint8_t reach_mark;
  };
  const Case cases[] = {
      {"shielded category, weapon 1", 10, 1, kTargetType, 255, 0, "", 0},
      {"shielded category, weapon 2", 10, 2, kTargetType, 255, 0, "Damage(2,40,0)", 40},
      {"type 66 against weapon 2", 0, 2, 66, 255, 0, "Damage(2,1000,0)", 232},
      {"shielding decoration", 0, 2, 66, 3, 0, "", 0},
      {"armoured: always hit, 255", 13, 0, kTargetType, 255, 99, "Damage(2,255,0)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    journal.clear();
    // Map and units are set up again for each case, because the target's type changes and
    // strength, marks and decoration must not carry over.
    make_map(8, 8);
    attacker = add_unit(1, 1, 1, kAttackerType, 0);
    plant8(attacker + kUnitInUse, 10);
    plant8(attacker + kUnitClassIndex, kAttackClass);
    target = add_unit(2, 4, 1, c.target_type, 1);
    plant8(target + kUnitInUse, 250);
    plant8(type_record(c.target_type) + kTypeMovement, c.category);
    plant8(class_record(kAttackClass) + 55, c.weapon);
    plant8(cell(4, 1) + kCellDecorKind, c.decoration);
    chance = 0;
    EXPECT_EQ(attack_with(kMarkMain, c.roll), 1);
    EXPECT_EQ(journal_of("Damage"), c.damage[0] ? Journal{c.damage} : Journal{});
    EXPECT_EQ(ctx.read8(cell(4, 1) + kCellReachMark), c.reach_mark);
  }
  // A counter takes the hit: one step off, and damage 0 goes on to the damage routine.
  plant8(type_record(kTargetType) + kTypeMovement, 0);
  target = add_unit(2, 4, 1, kTargetType, 1);
  plant8(target + kUnitInUse, 250);
  plant8(target + 51, 1);
  plant8(target + 58, 2);
  journal.clear();
  attack_with(kMarkMain, 0);
  EXPECT_EQ(journal_of("Damage"), Journal{"Damage(2,0,0)"});
  EXPECT_EQ(ctx.read8(target + 58), 1);
  EXPECT_EQ(mark(4, 1), kMarkHitNoDamage);
}

// With strength 30 against damage 40 the target dies in each of the three attacks. What differs is
// who gets credit: an enemy kill counts for both sides, a friendly one only as a loss, and a type
// of kind 2 not at all, though the kill sound still plays.
TEST_F(RulesAttackTest, KillsFriendlyFireAndUncountedTypes) {
  plant8(type_record(kTargetType) + kTypeGainAmount, 8);
  plant8(target + kUnitInUse, 30);
  plant8(attacker + kUnitInstance, 6);
  EXPECT_EQ(attack_with(kMarkMain, 0), 1);
  // The lookup goes by the start of the entry, so "Loss" gathers LossB and LossC together in call
  // order.
  EXPECT_EQ(journal_of("Loss"), (Journal{"LossB(2)", "LossC(2)"}));
  EXPECT_EQ(journal_of("KillA"), Journal{"KillA(1)"});
  // The unscaled 8 is passed on here; only the effect below shows the scaled 14.
  EXPECT_EQ(journal_of("Rank"), Journal{"Rank(1,8)"});
  EXPECT_EQ(journal_of("Experience"), Journal{"Experience(1,8)"});
  EXPECT_EQ(journal_of("Kills"), Journal{"Kills(1,1)"});
  EXPECT_EQ(journal_of("Sound"), Journal{"Sound(1,1,2)"});
  EXPECT_EQ(journal_of("Effect"), Journal{"Effect(1,1,4,1,0,14)"});  // 8 x 1.75
  EXPECT_EQ(journal_of("RemoveUnit"), Journal{"RemoveUnit(4,1)"});
  EXPECT_EQ(mark(4, 1), kMarkDestroyed);
  // The level aim: from the attacker's place toward the target's ground object at the attacker's height.
  EXPECT_EQ(journal_of("Aim"), Journal{"Aim(6,1300,2700,40,4400,1500,40)"});

  // Friendly fire: a loss and the kill sound, nothing for the attacker.
  journal.clear();
  // The new unit 2 belongs to side 0, the attacker's own side, and replaces the one just removed.
  target = add_unit(2, 4, 1, kTargetType, 0);
  plant8(target + kUnitInUse, 30);
  attack_with(kMarkMain, 0);
  EXPECT_EQ(journal_of("Loss"), Journal{"LossB(2)"});
  EXPECT_TRUE(journal_of("KillA").empty());
  EXPECT_EQ(journal_of("Sound"), Journal{"Sound(1,1,2)"});
  // The effect still plays for a friendly kill, but with a gain of 0.
  EXPECT_EQ(journal_of("Effect"), Journal{"Effect(1,1,4,1,0,0)"});

  // A type whose byte +121 is 2 counts nothing at all.
  journal.clear();
  plant8(type_record(kTargetType) + kTypeKind, 2);
  target = add_unit(2, 4, 1, kTargetType, 1);
  plant8(target + kUnitInUse, 30);
  attack_with(kMarkMain, 0);
  EXPECT_TRUE(journal_of("Loss").empty());
  EXPECT_EQ(journal_of("Sound"), Journal{"Sound(1,1,2)"});
}

TEST_F(RulesAttackTest, ExplosionChainRunsMorePassesWithTheRealGenerator) {
  // Units of category 12 in a row; only the first is marked. Each one hit
  // spreads to its neighbours; the one before it in the row is reached in
  // the next pass.
  // The real generator from here on, its results noted.
  install_function(GameRandomInt.address, [this](GuestContext& c) {
    GameRandomInt_routine::Shape::serve(c, [this](GuestContext& cc, int32_t low, int32_t range) {
      const int32_t v = GameRandomInt.call_original(cc, low, range);
      rolls.push_back(v);
      return v;
    });
  });
  // Multiplier 16807 with modulus 2^31 - 1 is the well-known Lehmer generator. The routine reads
  // its constants from memory, so they must be in place before seeding.
  plant_f64(kRandomMultiplier, 16807.0);
  plant_f64(kRandomModulus, 2147483647.0);
  plant_f64(kRandomScale, 1.0 / 2147483647.0);
  call(SeedGameRandom, 12345.0);

  constexpr uint8_t kExploding = 9;
  plant8(type_record(kExploding) + kTypeMovement, 12);
  for (uint32_t id = 2; id <= 4; ++id) {
    // Ids 2, 3 and 4 land on x 4, 5 and 6 of row 3.
    const uint32_t u = add_unit(id, static_cast<int32_t>(id + 2), 3, kExploding, 1);
    plant8(u + kUnitInUse, 250);
  }
  area = {{5, 3, kMarkMain}};  // unit 3; unit 2 on (4, 3) lies before it, unit 4 on (6, 3) after
  chance = 0;
  EXPECT_EQ(attack(5, 3), 1);
  // The order shows the scan: unit 3 explodes and marks both neighbours, unit 4 lies ahead and is
  // resolved in the same pass, and unit 2 lies behind and waits for the next. Damage 255 against
  // strength 250 destroys each of them.
  EXPECT_EQ(journal_of("Damage"), (Journal{"Damage(3,255,0)", "Damage(4,255,0)", "Damage(2,255,0)"}));
  // An exploded unit's readiness byte holds the number of the pass in which it went off.
  EXPECT_EQ(ctx.read8(unit(3) + kUnitReadiness), 0);  // exploded in pass 0
  EXPECT_EQ(ctx.read8(unit(4) + kUnitReadiness), 0);
  EXPECT_EQ(ctx.read8(unit(2) + kUnitReadiness), 1);  // in pass 1
  EXPECT_EQ(mark(3, 3), kMarkSpread);                 // spread onto a cell without a unit: never resolved
  // One draw per resolved cell, all counted by the generator.
  ASSERT_EQ(rolls.size(), 3u);
  EXPECT_EQ(ctx.read32(kGameRandomDraws), 3u);
  EXPECT_EQ(ctx.read32(kGameRandomSum), static_cast<uint32_t>(rolls[0] + rolls[1] + rolls[2]));
}

// The malfunction check runs before any cell is marked. Here it answers 1 and leaves 2 in byte 64:
// the attack reports success but marks nothing and raises no event. An answer of 0 makes the
// attack itself return 0.
TEST_F(RulesAttackTest, AttackerAtItsShotLimitMayNotFire) {
  plant8(class_record(kAttackClass) + 58, 3);  // shot limit 3
  int malfunctions = 0;
  stand_in(CheckWeaponMalfunction, [&](GuestContext& c, uint32_t u) {
    ++malfunctions;
    EXPECT_EQ(c.read8(u + 62), 3);  // class 47 is put at its limit first
    c.write8(u + 64, 2);
    return 1;
  });
  plant8(attacker + kUnitClassIndex, 47);
  // The limit that counts is that of class 47, which the attacker now has; the fake expects to
  // find this 3 in the unit's byte 62.
  plant8(class_record(47) + 58, 3);
  plant8(class_record(47) + 57, 255);
  area = {{4, 1, kMarkMain}};
  EXPECT_EQ(attack(), 1);
  EXPECT_EQ(malfunctions, 1);
  EXPECT_TRUE(journal_of("MarkAttackArea").empty());
  EXPECT_TRUE(journal_of("Event").empty());
  // A failing check fails the attack.
  stand_in(CheckWeaponMalfunction, [](GuestContext&, uint32_t) { return 0; });
  EXPECT_EQ(attack(), 0);
}

TEST_F(RulesAttackTest, AftermathOnTheAttackerAndTheAttackEvent) {
  // The attack aims at the main cell of a multi-cell target hit on a side cell.
  plant8(type_record(kTargetType) + kTypeMultiCell, 1);
  // Cell (5,1) names unit 2 as occupant while the unit itself stands on (4,1). Aiming at (5,1)
  // must therefore mark the area around (4,1).
  plant16(cell(5, 1) + kCellOccupantId, 2);
  plant8(class_record(kAttackClass) + 58, 5);
  plant8(class_record(kAttackClass) + 57, 1);
  plant8(class_record(kAttackClass) + 65, 7);
  plant8(attacker + 62, 4);
  plant8(attacker + 61, 3);
  plant8(attacker + kUnitSecondStrength, 11);
  stand_in(CheckWeaponMalfunction, [](GuestContext&, uint32_t) { return 1; });
  // Sets the value outright instead of adding a gain, so the kill lifts it from 11 to 25 and
  // crosses two levels in one attack.
  stand_in(AddSecondStrengthGain, [this](GuestContext& c, uint32_t u, uint32_t) {
    c.write8(u + kUnitSecondStrength, 25);
    return 1;
  });
  // Strength 30 makes the hit of 40 a kill, without which there would be no gain and no promotion.
  plant8(target + kUnitInUse, 30);
  area = {{4, 1, kMarkMain}};
  EXPECT_EQ(attack(5, 1), 1);
  EXPECT_EQ(journal_of("MarkAttackArea"), Journal{"MarkAttackArea(5,4,1,1,1,0)"});
  EXPECT_EQ(journal_of("Promotion"), Journal{"Promotion(1,1,2)"});  // rank 11 -> 25: level 0 -> 2
  // One more shot brings the count from 4 to the limit of 5.
  EXPECT_EQ(ctx.read8(attacker + 62), 5);
  EXPECT_EQ(ctx.read8(attacker + 61), 252);  // 3 - 7 as a byte
  EXPECT_EQ(journal_of("TypeRule"), (Journal{"TypeRule(1,0)", "TypeRule(1,1)"}));
  EXPECT_EQ(journal_of("Event"), (Journal{"Event(0,3)", "Event(1,4)", "Event(2,1)"}));
  // The script must come last, after the three event variables it may read have been set.
  EXPECT_EQ(journal.back(), "RunScript(7)");
  EXPECT_TRUE(journal_of("Query").empty());  // no part aim made
}

// Chance 99 also hits the attacker's own cell, and 40 damage destroys its strength of 10. The
// attack still returns 1 but stops short of the event, since there is no attacker left to report.
TEST_F(RulesAttackTest, AttackerCaughtInItsOwnAreaEndsWithoutEvent) {
  plant8(attacker + kUnitInUse, 10);
  area = {{1, 1, kMarkMain}, {4, 1, kMarkMain}};
  chance = 99;
  EXPECT_EQ(attack(), 1);
  EXPECT_EQ(journal_of("RemoveUnit"), Journal{"RemoveUnit(1,1)"});
  EXPECT_EQ(journal_of("Loss"), Journal{"LossB(1)"});  // friendly fire on itself
  EXPECT_TRUE(journal_of("Event").empty());
  // A missing attacker fails at once.
  EXPECT_EQ(attack(), 0);
}

// The byte at kVisualKindBytes plus the type picks a table entry, and the entry picks the way of
// aiming. Kind 3 aims level at either height, kind 4 makes no aim, and kind 2 switches from level
// to raised when the target lies far below. Kind 1 does the same but makes exceptions for certain
// classes.
TEST_F(RulesAttackTest, EachVisualKindAimsByTheHeightDifference) {
  plant_dwords(kVisualKindTable, {0x46b76a, 0x46b771, 0x46b778, 0x46b77f});  // kinds 1, 3, 4, 2
  constexpr uint32_t kConstruct = 0x08f00000u, kDestroy = 0x08f00010u;
  plant32(toolkit::kConstructStringExSlot, kConstruct);
  plant32(toolkit::kDestroyStringSlot, kDestroy);
  // This routine clears its own two 4-byte arguments off the stack, so the fake has to do likewise
  // or the caller's stack would be out of place afterwards.
  fake(kConstruct).pops(8);
  fake(kDestroy);
  auto& compose = fake(0x42cd80).returns(0);  // ComposeObjectMatrix
  plant8(attacker + kUnitInstance, 6);
  // The attacker stands at z 40; h = 240.
  const std::string level = "Aim(6,1300,2700,40,4400,1500,40)";
  // A raised aim points 240 above the target: at height -3161 it goes to -2921.
  const auto raised = [](int32_t tz) { return "Aim(6,1300,2700,40,4400,1500," + std::to_string(tz + 240) + ")"; };
  // The attacker stands at 40, so these lie 3200 and 3201 below it. Exactly 3200 still counts as
  // near.
  constexpr int32_t kNear = 40 - 3200, kFar = 40 - 3201;
  struct Case {
    uint8_t type, entry, cls;
    int32_t tz;
    std::string aim;     // empty: no aim
    int32_t part_z = 0;  // nonzero: a part aim at this height
  } cases[] = {
      {2, 0, 5, kNear, level},        {2, 0, 5, kFar, raised(kFar)},   {2, 0, 3, kFar, raised(kFar)},
      {2, 0, 47, kFar, raised(kFar)}, {2, 0, 46, kFar, ""},            {2, 0, 13, kFar, "", kFar + 9600},
      {2, 0, 42, kFar, "", kFar + 9600},
      {2, 1, 5, kNear, level},        {2, 1, 5, kFar, level},          // kind 3
      {2, 2, 5, kNear, ""},           {2, 2, 5, kFar, ""},             // kind 4
      {2, 3, 5, kNear, level},        {2, 3, 5, kFar, raised(kFar)},   // kind 2
      // The last type of the table, and the first after it (kind 2 whatever its byte).
      {66, 2, 5, kFar, ""},           {67, 2, 5, kFar, raised(kFar)},
  };
  for (const Case& c : cases) {
    plant8(attacker + kUnitTypeIndex, c.type);
    // Size class 3 gives the height 240 used in the expected aims; it is planted per case because
    // the attacker's type changes.
    plant8(type_record(c.type) + kTypeSizeClass, 3);
    plant8(kVisualKindBytes + c.type, c.entry);
    plant8(attacker + kUnitClassIndex, c.cls);
    plant8(class_record(c.cls) + 57, 255);
    plant8(class_record(c.cls) + 58, 255);
    plant32(kRuleObjects + kObjectZ, static_cast<uint32_t>(c.tz));
    plant8(target + kUnitInUse, 100);
    journal.clear();
    // The fake's call count runs on over the cases, so only the difference belongs to this attack.
    const size_t composed = compose.count();
    area = {{4, 1, kMarkMain}};
    EXPECT_EQ(attack(), 1) << "type " << int{c.type} << " entry " << int{c.entry} << " class " << int{c.cls};
    EXPECT_EQ(journal_of("Aim"), c.aim.empty() ? Journal{} : Journal{c.aim})
        << "type " << int{c.type} << " entry " << int{c.entry} << " class " << int{c.cls} << " tz " << c.tz;
    // Stops the test on a mismatch, because last() below needs a call to have been made.
    ASSERT_EQ(compose.count() - composed, c.part_z != 0 ? 1u : 0u) << "class " << int{c.cls};
    if (c.part_z != 0) { EXPECT_EQ(static_cast<int32_t>(compose.last().arg(5)), c.part_z) << "class " << int{c.cls}; }
  }
}

// A hit of 40 leaves 60 of 100, so the unit changes to side 0, gets a fresh move allowance of 4
// from the fake, loses its order and has its sight updated. Strength 30 would not survive, and
// then owner and order stay as they were.
TEST_F(RulesAttackTest, CapturingClassTakesOverAUnitItHitsWithoutDestroyingIt) {
  plant8(attacker + kUnitClassIndex, 47);
  plant8(class_record(47) + 49, 40);
  plant8(class_record(47) + 57, 255);
  plant8(class_record(47) + 58, 255);
  plant8(target + kUnitOrderCode, 1);
  plant8(target + kUnitMovesLeft, 0);
  plant8(target + kUnitInUse, 100);
  EXPECT_EQ(attack_with(kMarkMain, 0), 1);
  EXPECT_EQ(ctx.read8(target + kUnitInUse), 60);
  EXPECT_EQ(ctx.read8(target + kUnitOwner), 0);  // the attacker's side
  EXPECT_EQ(ctx.read8(target + kUnitMovesLeft), 4);
  EXPECT_EQ(ctx.read8(target + kUnitOrderCode), 0);
  EXPECT_EQ(journal_of("Sight"), Journal{"Sight(2)"});
  // A destroyed unit is not taken.
  journal.clear();
  // Unit 2 now belongs to side 0 after the capture, so an enemy has to be put back on its cell.
  target = add_unit(2, 4, 1, kTargetType, 1);
  plant8(target + kUnitInUse, 30);
  plant8(target + kUnitOrderCode, 1);
  plant8(target + kUnitReadiness, 255);
  EXPECT_EQ(attack_with(kMarkMain, 0), 1);
  EXPECT_EQ(ctx.read8(target + kUnitOwner), 1);
  EXPECT_EQ(ctx.read8(target + kUnitOrderCode), 1);
  EXPECT_TRUE(journal_of("Sight").empty());
}

// A damaging hit lowers readiness by 2 and a miss by 1, while a hit by mark 84, which deals
// nothing, leaves it alone. The value 255 means it is not lowered in either case.
TEST_F(RulesAttackTest, CoverFallsOnlyOnATargetThatHasSome) {
  struct Case {
    const char* what;
    uint8_t cover, mark;
    int32_t roll;
    Journal lowered;
  };
  const Case cases[] = {
      {"damaged", 3, kMarkMain, 0, {"Cover(2,2)"}},
      {"missed with damage", 3, kMarkMain, 99, {"Cover(2,1)"}},
      {"hit without damage", 3, 84, 99, {}},
      {"damaged, cover never lowered", 255, kMarkMain, 0, {}},
      {"missed, cover never lowered", 255, kMarkMain, 99, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    journal.clear();
    plant8(target + kUnitInUse, 100);
    plant8(target + kUnitReadiness, c.cover);
    chance = 0;
    EXPECT_EQ(attack_with(c.mark, c.roll), 1);
    EXPECT_EQ(journal_of("Cover"), c.lowered);
  }
}

// Credit for a kill depends on damage having been dealt, not on the strength found afterwards. The
// counter reduces the damage to 0, so neither loss, kill nor sound is noted although the unit is
// gone.
TEST_F(RulesAttackTest, AUnitDestroyedWithoutDamageCountsNoKill) {
  // A counter takes the hit, yet the damage routine leaves the unit destroyed.
  plant8(type_record(kTargetType) + kTypeGainAmount, 8);
  plant8(target + 51, 1);
  plant8(target + 58, 2);
  stand_in(ApplyAttackDamage, [this](GuestContext& c, uint32_t unit, int32_t damage, uint32_t, uint32_t dealt) {
    note("Damage", c.read8(unit + kUnitId), damage);
    c.write8(unit + kUnitInUse, 0);
    // Reports back that nothing was dealt, which is what the attack goes by when it counts.
    c.write8(dealt, 0);
    return 1;
  });
  EXPECT_EQ(attack_with(kMarkMain, 0), 1);
  EXPECT_EQ(journal_of("Damage"), Journal{"Damage(2,0)"});
  EXPECT_EQ(ctx.read8(target + kUnitInUse), 255);
  EXPECT_TRUE(journal_of("Loss").empty());
  EXPECT_TRUE(journal_of("KillA").empty());
  EXPECT_TRUE(journal_of("Sound").empty());
}

// Roll 99 misses at chance 50, so the count rises for a shot that hits nothing. It goes from 4 to
// 5 and from 0 to 1, but stays at 5 once there.
TEST_F(RulesAttackTest, ShotsStopAtTheClassLimit) {
  plant8(class_record(kAttackClass) + 58, 5);
  stand_in(CheckWeaponMalfunction, [](GuestContext&, uint32_t) { return 1; });
  for (const auto& [before, after] : {std::pair{4, 5}, {5, 5}, {0, 1}}) {
    SCOPED_TRACE(before);
    plant8(attacker + 62, static_cast<uint8_t>(before));
    plant8(target + kUnitInUse, 200);
    EXPECT_EQ(attack_with(kMarkMain, 99), 1);
    EXPECT_EQ(ctx.read8(attacker + 62), after);
  }
}

TEST_F(RulesAttackTest, AFailedLookupOfAMarkedUnitOrAFailedRemovalFailsTheAttack) {
  // The target's model has no record.
  plant8(target + kUnitInstance, 9);
  // Only the target's instance 9 fails; the attacker's lookup still succeeds, so the failure comes
  // from the marked cell.
  stand_in(GetObjectRecord, [](GuestContext&, uint32_t instance) { return instance == 9 ? 0u : kAttackRecord; });
  EXPECT_EQ(attack_with(kMarkMain, 0), 0);
  EXPECT_TRUE(journal_of("Damage").empty());
  EXPECT_TRUE(journal_of("Event").empty());
  // The destroyed target cannot be removed.
  stand_in(GetObjectRecord, [](GuestContext&, uint32_t) { return kAttackRecord; });
  // The removal is noted before it fails, which proves the attack got that far: it returns 0 after
  // the damage but before the event.
  stand_in(RemoveUnit, [this](GuestContext&, uint32_t x, uint32_t y) { return note("RemoveUnit", x, y), 0; });
  journal.clear();
  plant8(target + kUnitInUse, 30);
  EXPECT_EQ(attack_with(kMarkMain, 0), 0);
  EXPECT_EQ(journal_of("RemoveUnit"), Journal{"RemoveUnit(4,1)"});
  EXPECT_TRUE(journal_of("Event").empty());
}

// Aiming comes before the cells are resolved, so a missing position or ground object ends the
// attack with 0 while the target is still unharmed.
TEST_F(RulesAttackTest, AnAimWithoutItsLookupsFailsTheAttackBeforeAnyDamage) {
  // The attacker's model has no position.
  stand_in(GetInstancePosition, [](GuestContext&, int32_t, uint32_t, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(attack_with(kMarkMain, 0), 0);
  EXPECT_TRUE(journal_of("Aim").empty());
  EXPECT_TRUE(journal_of("Damage").empty());
  EXPECT_TRUE(journal_of("Event").empty());
  // The target's cell has no ground object.
  stand_in(GetInstancePosition, [](GuestContext& c, int32_t, uint32_t x, uint32_t y, uint32_t z) {
    c.write32(x, 1300), c.write32(y, 2700), c.write32(z, 40);
    return 1;
  });
  stand_in(GetCellObject, [](GuestContext&, uint32_t) { return 0u; });
  journal.clear();
  EXPECT_EQ(attack_with(kMarkMain, 0), 0);
  EXPECT_TRUE(journal_of("Aim").empty());
  EXPECT_TRUE(journal_of("Damage").empty());
}

TEST_F(RulesAttackTest, AVisualKindEntryNamingNoCaseStopsTheRun) {
  plant32(kVisualKindTable, 0x46b775);  // between two cases
  area = {{4, 1, kMarkMain}};
  EXPECT_FATAL(attack(), "where no case begins");
}

// From 40 down to -3201 is 3241, beyond the 3200 that still counts as near, so a part of the model
// is turned instead of the whole instance and no Aim entry appears.
TEST_F(RulesAttackTest, VisualKindOneAimsAPartOfTheModelAtAFarTarget) {
  // Kind 1 for the attacker's type; the target's ground object stands 3201 below.
  plant32(kVisualKindTable, 0x46b76a);
  plant32(kRuleObjects + 32 * 0 + kObjectZ, static_cast<uint32_t>(-3201));
  // The dword at offset 69 of the record is passed to the matrix routine and to the query; 0x5000
  // reappears as 20480 in the journal.
  plant32(kAttackRecord + 69, 0x5000);
  constexpr uint32_t kConstruct = 0x08f00000u, kDestroy = 0x08f00010u;
  plant32(toolkit::kConstructStringExSlot, kConstruct);
  plant32(toolkit::kDestroyStringSlot, kDestroy);
  auto& construct = fake(kConstruct).pops(8);
  auto& destroy = fake(kDestroy);
  // ComposeObjectMatrix (its header cannot stand beside the library's pending routines).
  auto& compose = fake(0x42cd80).returns(0x777);
  plant8(type_record(kAttackerType) + kTypeSizeClass, 3);
  for (const uint8_t cls : {8, 9}) {
    plant8(attacker + kUnitClassIndex, cls);
    plant8(class_record(cls) + 57, 255);
    plant8(class_record(cls) + 58, 255);
    plant8(target + kUnitInUse, 100);
    journal.clear();
    area = {{4, 1, kMarkMain}};
    EXPECT_EQ(attack(), 1);
    EXPECT_EQ(journal_of("Query"), Journal{"Query(20480,1911)"});
  }
  // Class 8 aims 9600 above the target; any other class half the attacker's size.
  ASSERT_EQ(compose.count(), 2u);
  EXPECT_EQ(compose.calls()[0].arg(1), 0x5000u);
  EXPECT_EQ(static_cast<int32_t>(compose.calls()[0].arg(5)), -3201 + 9600);
  EXPECT_EQ(static_cast<int32_t>(compose.calls()[1].arg(5)), -3201 + 240);
  EXPECT_EQ(construct.count(), 2u);
  EXPECT_EQ(construct.last().arg(1), kAimPartName);
  // Each string constructed for the part's name is destroyed again, once per attack.
  EXPECT_EQ(destroy.count(), 2u);
  EXPECT_TRUE(journal_of("Aim").empty());
  // A replacement during the attack leaves the part alone.
  stand_in(ReplaceUnitOnCell, [](GuestContext& c, uint32_t, uint32_t, uint32_t) {
    // The flag is raised while the attack is running, and the query that closed both attacks above
    // is then left out.
    c.write32(kReplacementFlag, 1);
    return 1u;
  });
  journal.clear();
  attack_with(kMarkMain, 0);
  EXPECT_TRUE(journal_of("Query").empty());
}

}  // namespace
}  // namespace game::exe
