#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exe/actions/actions.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/memory_helpers.h"
#include "rules/rules_fixture.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::RulesWorldTest;
using Journal = std::vector<std::string>;

// The four outcome blocks, in the order of the game's code.
constexpr uint32_t kJamByKind = 0x46d1fa, kHeavyJam = 0x46d29b, kBlowUp = 0x46d2d8, kNothing = 0x46d3b8;
constexpr uint32_t kTransitionClass = 4;

// The unit starts with its shot count (+62) already at the class limit of 6, so the first check
// draws a roll. The 9 planted at +64 is a marker: the outcomes tested below write 0, 2 or 5, so a
// 9 means nothing has been written yet.
class RulesMalfunctionTest : public RulesWorldTest {
 protected:
  RulesMalfunctionTest() {
    // Entry k of the jump table is block k; rolls 0..30 pick entries 0, 1, 2, 3, 0, 1, ...
    plant_dwords(kMalfunctionTable, {kJamByKind, kHeavyJam, kBlowUp, kNothing});
    // Only rolls 0..30 have a byte here, so a roll of 31..39 has to be settled without this table.
    for (uint32_t r = 0; r < 31; ++r) plant8(kMalfunctionBytes + r, static_cast<uint8_t>(r % 4));
    plant8(unit_class_record(kTransitionClass) + 58, 6);  // shot limit
    unit_ = add_unit(1, 2, 2);
    plant8(unit_ + kUnitClassIndex, kTransitionClass);
    plant8(unit_ + 62, 6);
    plant8(unit_ + 64, 9);
    // Notes the byte at +64 as it is during the scene, which is how a test tells a state written
    // before the scene from one written after it.
    stand_in(PlayActionSequence1, [this](GuestContext& c, uint32_t x, uint32_t y, uint32_t k) {
      note("Scene", x, y, k, c.read8(unit_ + 64));
      return 1;
    });
    stand_in(CountUnitEventB, [this](GuestContext&, uint32_t) { return note("LossB"), 1; });
    stand_in(RemoveUnit, [this](GuestContext&, uint32_t x, uint32_t y) { return note("RemoveUnit", x, y), 1; });
    stand_in(RemoveMapDecoration, [this](GuestContext&, int32_t n) { return note("RemoveDecoration", n), 1; });
  }
  // Queues exactly one roll and empties the journal. It leaves `draws_asked` and the byte at +64
  // as they are, so a caller that compares those resets them first.
  int32_t check(int32_t roll) {
    draws = {roll};
    journal.clear();
    return call(CheckWeaponMalfunction, unit_);
  }
  uint32_t unit_ = 0;
};

TEST_F(RulesMalfunctionTest, OnlyAtTheLimitAndByTheOutcomeTable) {
  // One shot short of the limit: no roll may be drawn and the marker must survive.
  plant8(unit_ + 62, 5);
  EXPECT_EQ(check(0), 1);
  EXPECT_TRUE(draws_asked.empty());
  EXPECT_EQ(ctx.read8(unit_ + 64), 9);
  plant8(unit_ + 62, 6);

  struct Case {
    int32_t roll;
    uint8_t weapon_kind;
    uint8_t state;
    const char* scene;  // scene kind and the weapon state it saw
  };
  const Case cases[] = {
      {31, 0, 0, ""}, {39, 0, 0, ""},                       // always cleared
      {0, 3, 5, "Scene(2,2,3,5)"}, {4, 1, 2, "Scene(2,2,2,9)"},  // jam by kind: set before or after the scene
      {1, 1, 5, "Scene(2,2,3,9)"},                            // heavy jam
      {3, 1, 0, ""},                                          // no malfunction
  };
  // Roll 4 traced: its byte is 4 % 4 = 0, so the jam-by-kind block runs. Weapon kind 1 then gives
  // state 2, while the scene still saw 9, so the write came after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    plant8(unit_ + 64, 9);
    plant8(unit_class_record(kTransitionClass) + 55, c.weapon_kind);
    draws_asked.clear();
    EXPECT_EQ(check(c.roll), 1);
    EXPECT_EQ(draws_asked, (std::vector<std::pair<int32_t, int32_t>>{{0, 40}}));
    EXPECT_EQ(ctx.read8(unit_ + 64), c.state);
    EXPECT_EQ(journal, c.scene[0] ? Journal{c.scene} : Journal{});
  }
}

TEST_F(RulesMalfunctionTest, BlowingUpRemovesTheUnitAndAShieldingDecoration) {
  plant8(cell(2, 2) + kCellDecorKind, 3);
  plant8(cell(2, 2) + kCellDecorIndex, 17);
  plant8(cell(2, 2) + kCellDecorCounter, 4);
  EXPECT_EQ(check(2), 1);
  EXPECT_EQ(journal, (Journal{"Scene(2,2,1,9)", "LossB()", "RemoveUnit(2,2)", "RemoveDecoration(17)"}));
  EXPECT_EQ(ctx.read8(cell(2, 2) + kCellDecorKind), 255);
  EXPECT_EQ(ctx.read8(cell(2, 2) + kCellDecorCounter), 0);
  // RemoveUnit's failure must come back as the result of the whole check.
  stand_in(RemoveUnit, [](GuestContext&, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(check(2), 0);
}

TEST_F(RulesMalfunctionTest, AnOutcomeEntryNamingNoBlockStopsTheRun) {
  // Entry 3 now points one byte past the start of its block. Roll 3 picks it, and the run must
  // stop rather than carry on from an address that starts no block.
  plant32(kMalfunctionTable + 4 * 3, kNothing + 1);
  EXPECT_FATAL(check(3), "where no case begins");
}

class RulesTransitionTest : public RulesWorldTest {
 protected:
  RulesTransitionTest() {
    make_map(8, 8);
    // Counts a diagonal step as 1, so (3,3) and (2,2) are adjacent.
    stand_in(Distance, [](GuestContext&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      return std::max(std::abs(x1 - x2), std::abs(y1 - y2));
    });
    stand_in(AddUnitToRoster, [this](GuestContext& c, int32_t roster, uint32_t u) {
      note("Roster", roster, c.read8(u + kUnitInUse));
      return 1;
    });
    unit_ = add_unit(1, 3, 3, 5, 2);
    plant8(unit_ + kUnitClassIndex, kTransitionClass);
    plant8(unit_class_record(kTransitionClass) + 63, 9);  // the class to switch to
  }
  // Plants the class again on every call, because a switch leaves 9 in the unit and the next call
  // would then read the record of class 9.
  int32_t apply(uint8_t rule, uint32_t other, int32_t mode) {
    plant8(unit_class_record(kTransitionClass) + 59, rule);
    plant8(unit_ + kUnitClassIndex, kTransitionClass);
    return call(ApplyClassTransition, unit_, other, 0, mode);
  }
  uint8_t unit_class() { return ctx.read8(unit_ + kUnitClassIndex); }
  uint32_t unit_ = 0;
};

TEST_F(RulesTransitionTest, RuleOneBeforeAnAttackOnAnAdjacentUnitBelowSixteenSteps) {
  const uint32_t other = add_unit(2, 4, 3);
  // The limit is 2560, which is 16 steps of 160. 2559 still switches in either direction, 2560
  // does not.
  for (const auto& [height, switched] : {std::pair<int32_t, bool>{2559, true}, {2560, false}, {-2559, true}}) {
    plant32(cell(4, 3) + kCellGroundHeight, static_cast<uint32_t>(height));
    EXPECT_EQ(apply(1, other, 0), 1);
    EXPECT_EQ(unit_class(), switched ? 9 : kTransitionClass) << height;
  }
  plant32(cell(4, 3) + kCellGroundHeight, 0);
  const uint32_t far = add_unit(3, 5, 3);
  EXPECT_EQ(apply(1, far, 0), 1);
  EXPECT_EQ(unit_class(), kTransitionClass);
  // Type 5 is the acting unit's own. The cells (3,3) and (5,3) are 2 apart; one closer makes 1,
  // which is adjacent.
  plant8(unit_type_record(5) + kTypeMultiCell, 1);  // a multi-cell unit counts one closer
  EXPECT_EQ(apply(1, far, 0), 1);
  EXPECT_EQ(unit_class(), 9);
  EXPECT_EQ(apply(1, 0, 0), 1);
  EXPECT_EQ(unit_class(), kTransitionClass);
}

TEST_F(RulesTransitionTest, RuleOneAfterTheAttackSwitchesOnlyClassesThirtyToThirtyTwo) {
  // Calls the rule directly, since `apply` would put the unit back into class 4. Classes 29 and 33
  // mark the two edges of the range.
  for (const auto& [cls, switched] : {std::pair{29, false}, {30, true}, {31, true}, {32, true}, {33, false}}) {
    SCOPED_TRACE(cls);
    plant8(unit_class_record(static_cast<uint32_t>(cls)) + 59, 1);
    plant8(unit_class_record(static_cast<uint32_t>(cls)) + 63, 9);
    plant8(unit_ + kUnitClassIndex, static_cast<uint8_t>(cls));
    EXPECT_EQ(call(ApplyClassTransition, unit_, 0u, 0, 1), 1);
    EXPECT_EQ(unit_class(), switched ? 9 : cls);
  }
}

TEST_F(RulesTransitionTest, RulesByModeAndUnitHit) {
  // Rule 2 needs a friend with byte +42 set next to it.
  const uint32_t friend_unit = add_unit(2, 2, 2, 1, 2);
  EXPECT_EQ(apply(2, 0, 0), 1);
  EXPECT_EQ(unit_class(), kTransitionClass);
  plant8(friend_unit + 42, 1);
  EXPECT_EQ(apply(2, 0, 0), 1);
  EXPECT_EQ(unit_class(), 9);
  // Changing the owner alone ends the friendship; byte +42 is still set, yet the class stays.
  plant8(friend_unit + kUnitOwner, 1);
  EXPECT_EQ(apply(2, 0, 0), 1);
  EXPECT_EQ(unit_class(), kTransitionClass);
  // After the attack: rule 3 always, rule 1 from classes 30..32 only.
  EXPECT_EQ(apply(3, 0, 1), 1);
  EXPECT_EQ(unit_class(), 9);
  EXPECT_EQ(apply(1, 0, 1), 1);
  EXPECT_EQ(unit_class(), kTransitionClass);
  // After a damaging hit: capture, or back into the roster.
  const uint32_t hit = add_unit(3, 5, 5, 1, 1);
  plant8(hit + kUnitMovesLeft, 4);
  EXPECT_EQ(apply(4, hit, 2), 1);
  EXPECT_EQ(ctx.read8(hit + kUnitOwner), 2);
  EXPECT_EQ(ctx.read8(hit + kUnitMovesLeft), 0);
  plant8(hit + kUnitRosterMark, 1);
  EXPECT_EQ(apply(5, hit, 2), 1);
  // The 1 shows that the unit was still in use when it was copied to the roster, so clearing it
  // has to come afterwards.
  EXPECT_EQ(journal, Journal{"Roster(2,1)"});
  EXPECT_EQ(ctx.read8(hit + kUnitInUse), 0);
  plant8(hit + kUnitInUse, 1);
  plant8(hit + kUnitRosterMark, 0);
  EXPECT_EQ(apply(5, hit, 2), 1);
  EXPECT_EQ(journal.size(), 1u);  // destroyed without a roster copy
  EXPECT_EQ(ctx.read8(hit + kUnitInUse), 0);
  // The roster rule outside a hit leaves the other unit alone.
  plant8(hit + kUnitInUse, 7);
  // The 7 set in the in-use byte differs from both 0 and 1, so either value written there would
  // show.
  plant8(hit + kUnitRosterMark, 1);
  journal.clear();
  for (const int32_t mode : {0, 1}) {
    EXPECT_EQ(apply(5, hit, mode), 1);
    EXPECT_EQ(ctx.read8(hit + kUnitInUse), 7) << mode;
  }
  EXPECT_TRUE(journal.empty());
  // A hit naming no unit changes nothing; no unit at all fails.
  EXPECT_EQ(apply(4, 0, 2), 1);
  EXPECT_EQ(call(ApplyClassTransition, 0u, 0u, 0, 0), 0);
}

}  // namespace
}  // namespace game::exe
