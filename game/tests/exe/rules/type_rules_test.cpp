#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/sequences/sequence_scenes.h"
#include "rules/rules_fixture.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::RulesWorldTest;
using Journal = std::vector<std::string>;

// The rule bodies R1..R6 and the eight patterns of code 6, in code order.
constexpr uint32_t kTypeBodies[6] = {0x46f279, 0x46f3c5, 0x46f58e, 0x46f5a9, 0x46f76b, 0x46f78a};
constexpr uint32_t kTypePatterns[8] = {0x46f5d9, 0x46f5f1, 0x46f609, 0x46f621, 0x46f636, 0x46f64e, 0x46f666, 0x46f67a};
constexpr uint8_t kRuleType = 20;

class RulesTypeRuleTest : public RulesWorldTest {
 protected:
  RulesTypeRuleTest() {
    make_map(10, 10);
    // Situation s runs body s (and the sixth, R6, for situation 5).
    for (uint32_t s = 0; s < 6; ++s) plant32(kTypeRuleTable + 4 * s, kTypeBodies[s]);
    // Facing f picks pattern 7 - f.
    for (uint32_t f = 0; f < 8; ++f) plant32(kTrioTable + 4 * f, kTypePatterns[7 - f]);
    subject = add_unit(1, 4, 4, kRuleType, 2);
    // This byte serves as the hit points: 5 is low enough for the replacement rule, 6 is not.
    plant8(subject + kUnitInUse, 5);
    plant8(subject + kUnitGroupTag, 33);
    stand_in(RemoveUnit, [this](GuestContext&, uint32_t x, uint32_t y) { return note("RemoveUnit", x, y), 1; });
    // The name is noted as 1 when it points to the display name in the placed type's own record,
    // otherwise as the raw address. Unit 7 is really created and its id handed back, so the caller
    // can go on to change the new unit.
    stand_in(PlaceUnitNear, [this](GuestContext& c, uint32_t owner, uint32_t type, uint32_t name, uint32_t level,
                                   uint32_t mark, uint32_t x, uint32_t y, uint32_t force, uint32_t id_out) {
      note("Place", owner, type, name == unit_type_record(type) + kTypeDisplayName ? 1 : name, level, mark, x, y,
           force);
      add_unit(7, 0, 0, type, static_cast<uint8_t>(owner));
      c.write32(id_out, 7);
      return 1;
    });
    stand_in(RecomputeUnitVisibility, [this](GuestContext&, uint32_t p) { return note("Visibility", p), 1; });
    stand_in(GetCurrentPlayer, [](GuestContext&) -> uint8_t { return 3; });
    stand_in(InitUnitFromType, [this](GuestContext&, uint32_t, uint32_t t) { return note("Init", t), 1; });
    stand_in(GetTypeValuePlusStrength, [](GuestContext&, uint32_t) { return 11u; });
  }
  // The code goes into the record of type 20, so it takes effect only while the subject has that
  // type.
  uint32_t apply(uint8_t code, uint32_t situation, uint32_t other = 0) {
    plant8(unit_type_record(kRuleType) + kTypeMovement, code);
    journal.clear();
    return call(ReplaceUnitOnCell, subject, other, situation);
  }
  uint32_t subject = 0;
};

TEST_F(RulesTypeRuleTest, NoRuleForCategoryZeroOrLaterSituations) {
  EXPECT_EQ(apply(0, 0), 1u);
  EXPECT_EQ(apply(9, 6), 1u);
  EXPECT_EQ(apply(9, 1000), 1u);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(call(ReplaceUnitOnCell, 0u, 0u, 0u), 0u);
}

TEST_F(RulesTypeRuleTest, ReplacementByTheOtherUnitsWeapon) {
  const uint32_t other = add_unit(2, 6, 6);
  plant8(other + kUnitClassIndex, 3);
  for (const uint8_t weapon : {0, 3, 5}) {
    plant8(unit_class_record(3) + 55, weapon);
    EXPECT_EQ(apply(9, 0, other), 1u);
    EXPECT_TRUE(journal.empty()) << int{weapon};
  }
  plant8(unit_class_record(3) + 55, 2);
  plant8(subject + kUnitInUse, 6);
  EXPECT_EQ(apply(9, 0, other), 1u);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(apply(9, 0, 0), 1u);  // no other unit named: no rule
  plant8(subject + kUnitInUse, 5);
  plant32(kReplacementFlag, 0);
  EXPECT_EQ(apply(9, 0, other), 1u);
  // Removal comes first because the new unit goes on the same cell. That unit gets owner 255, type
  // 54, a name from elsewhere than its type record and force 1; visibility is then recomputed for
  // the current player, 3.
  EXPECT_EQ(journal, (Journal{"RemoveUnit(4,4)", "Place(255,54,5219620,0,0,4,4,1)", "Visibility(3)"}));
  // The old unit's tag reaches the new one through the id that placement handed back.
  EXPECT_EQ(ctx.read8(unit(7) + kUnitGroupTag), 33);
  EXPECT_EQ(ctx.read32(kReplacementFlag), 1u);
  stand_in(RemoveUnit, [](GuestContext&, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(apply(9, 0, other), 0u);
}

TEST_F(RulesTypeRuleTest, NextTypeUnitsTypeChangesAndHitPoints) {
  // A draw of 0 places a unit of the next type, a 1 skips that neighbour: here the first and third
  // draws place at (3, 4) and (4, 3). All four values are scripted because an empty script answers
  // 0, which would place.
  draws = {0, 1, 0, 1};
  EXPECT_EQ(apply(3, 1), 1u);
  EXPECT_EQ(draws_asked, (std::vector<std::pair<int32_t, int32_t>>(4, {0, 2})));
  EXPECT_EQ(journal, (Journal{"Place(2,21,1,0,0,3,4,0)", "Place(2,21,1,0,0,4,3,0)"}));
  // At the edge the coordinates wrap as bytes.
  plant8(subject + kUnitCellX, 0);
  draws = {0, 1, 1, 1};
  apply(3, 1);
  EXPECT_EQ(journal, Journal{"Place(2,21,1,0,0,255,4,0)"});
  // The type after 255 is 0, as the unit's type byte holds it.
  plant8(subject + kUnitTypeIndex, 255);
  plant8(unit_type_record(255) + kTypeMovement, 3);
  draws = {0, 1, 1, 1};
  journal.clear();
  // Called directly, since apply() would set the code for type 20 while the subject now has type
  // 255.
  call(ReplaceUnitOnCell, subject, 0u, 1u);
  EXPECT_EQ(journal, Journal{"Place(2,0,1,0,0,255,4,0)"});
  plant8(subject + kUnitTypeIndex, kRuleType);
  EXPECT_EQ(apply(7, 1), 1u);
  EXPECT_EQ(journal, Journal{"Init(21)"});
  EXPECT_EQ(apply(8, 1), 1u);
  EXPECT_EQ(journal, Journal{"Init(19)"});
  EXPECT_EQ(apply(2, 3), 1u);
  EXPECT_EQ(ctx.read8(subject + kUnitInUse), 11);
  plant8(subject + 54, 4);
  plant8(subject + 55, 5);
  EXPECT_EQ(apply(1, 4), 1u);
  EXPECT_EQ(ctx.read8(subject + 54), 0);
  EXPECT_EQ(ctx.read8(subject + 55), 0);
  // A code the body does not handle, and the empty body.
  EXPECT_EQ(apply(3, 4), 1u);
  EXPECT_EQ(apply(2, 5), 1u);
  EXPECT_TRUE(journal.empty());
}

TEST_F(RulesTypeRuleTest, OtherUnitMayActByItsByte80) {
  const uint32_t other = add_unit(2, 6, 6);
  // 2 is still allowed and 3 is not. 200 would be negative as a signed byte, so its refusal shows
  // an unsigned comparison.
  for (const auto& [value, answer] : {std::pair<uint8_t, uint32_t>{2, 1}, {3, 0}, {200, 0}}) {
    plant8(other + kUnitTurnByte, value);
    EXPECT_EQ(apply(4, 2, other), answer) << int{value};
  }
  EXPECT_EQ(apply(3, 2, other), 1u);  // another code in that body
}

TEST_F(RulesTypeRuleTest, ThreeUnitsTwoCellsAwayByFacing) {
  struct Case {
    uint8_t facing;
    Journal placed;
  };
  // Facing f runs pattern P(8 - f): facing 7 runs P1, which fills (3, 2), (4, 2) and (5, 2), two
  // rows from the subject. The units take the subject's owner, 2, and are of type 52.
  const Case cases[] = {
      {7, {"Place(2,52,1,0,0,3,2,0)", "Place(2,52,1,0,0,4,2,0)", "Place(2,52,1,0,0,5,2,0)"}},   // P1
      {0, {"Place(2,52,1,0,0,6,5,0)", "Place(2,52,1,0,0,5,6,0)", "Place(2,52,1,0,0,4,6,0)"}},   // P8
      {3, {"Place(2,52,1,0,0,2,5,0)", "Place(2,52,1,0,0,3,6,0)", "Place(2,52,1,0,0,4,6,0)"}},   // P5
      {6, {"Place(2,52,1,0,0,2,5,0)", "Place(2,52,1,0,0,2,4,0)", "Place(2,52,1,0,0,2,3,0)"}},   // P2
      {5, {"Place(2,52,1,0,0,3,6,0)", "Place(2,52,1,0,0,4,6,0)", "Place(2,52,1,0,0,5,6,0)"}},   // P3
      {4, {"Place(2,52,1,0,0,6,5,0)", "Place(2,52,1,0,0,6,4,0)", "Place(2,52,1,0,0,6,3,0)"}},   // P4
      {2, {"Place(2,52,1,0,0,6,3,0)", "Place(2,52,1,0,0,5,2,0)", "Place(2,52,1,0,0,4,2,0)"}},   // P6
      {1, {"Place(2,52,1,0,0,2,3,0)", "Place(2,52,1,0,0,3,2,0)", "Place(2,52,1,0,0,4,2,0)"}},   // P7
      {9, {}},  // no pattern: nobody is placed
  };
  for (const Case& c : cases) {
    plant8(subject + kUnitFacing, c.facing);
    EXPECT_EQ(apply(6, 3), 1u);
    EXPECT_EQ(journal, c.placed) << int{c.facing};
  }
  // A table word that starts no pattern stops the run.
  plant32(kTrioTable + 4 * 2, 0x46f5da);
  plant8(subject + kUnitFacing, 2);
  EXPECT_FATAL(apply(6, 3), "jumped to 0x0046f5da");
}

TEST_F(RulesTypeRuleTest, TurnRefreshOnTerrainOfKindSix) {
  plant8(kTerrainTable + kTerrainRecordSize * 4, 6);  // terrain 4 is of kind 6
  stand_in(GetUnitMoveRange, [](GuestContext&, uint32_t) -> uint8_t { return 3; });
  stand_in(PlayActionSequence2, [this](GuestContext&, uint32_t x, uint32_t y) { return note("Scene", x, y), 1; });
  struct Unit {
    uint32_t id;
    int32_t x;
    uint8_t owner, cover, terrain, want_cover;
  };
  // A refresh takes 2 off the readiness byte but stops at 0: 1 and 2 become 0, 3 becomes 1, 255
  // becomes 253. The units holding 9 must stay unchanged, because their owner is not player 1 or
  // their terrain does not qualify; index 200 lies past the table.
  const Unit units[] = {{2, 1, 1, 1, 4, 0}, {3, 2, 1, 2, 4, 0}, {4, 3, 1, 3, 4, 1}, {5, 5, 1, 255, 4, 253},
                        {6, 6, 2, 9, 4, 9}, {8, 7, 255, 9, 4, 9}, {9, 8, 1, 9, 3, 9}, {10, 9, 1, 9, 200, 9}};
  for (const Unit& u : units) {
    add_unit(u.id, u.x, 0, 1, u.owner);
    plant8(unit(u.id) + kUnitReadiness, u.cover);
    plant8(cell(u.x, 0) + kCellTerrainIndex, u.terrain);
  }
  EXPECT_EQ(call(RefreshUnitsForTurn, 1u), 1);
  for (const Unit& u : units) {
    EXPECT_EQ(ctx.read8(unit(u.id) + kUnitReadiness), u.want_cover) << u.id;
    // Here 9 marks the untouched units, whose moves stay 0; the others get the 3 that
    // GetUnitMoveRange answers.
    EXPECT_EQ(ctx.read8(unit(u.id) + kUnitMovesLeft), u.want_cover != 9 ? 3 : 0) << u.id;
  }
  EXPECT_EQ(journal, (Journal{"Scene(1,0)", "Scene(2,0)", "Scene(3,0)", "Scene(5,0)"}));
  // The table's last terrain, 10, has a kind; 11 lies past the table,
  // whatever the byte there holds.
  plant8(kTerrainTable + kTerrainRecordSize * 10 + kTerrainKind, 6);
  plant8(kTerrainTable + kTerrainRecordSize * 11 + kTerrainKind, 6);
  add_unit(11, 1, 2, 1, 1);
  add_unit(12, 3, 2, 1, 1);
  plant8(unit(11) + kUnitReadiness, 9);
  plant8(unit(12) + kUnitReadiness, 9);
  plant8(cell(1, 2) + kCellTerrainIndex, 10);
  plant8(cell(3, 2) + kCellTerrainIndex, 11);
  journal.clear();
  EXPECT_EQ(call(RefreshUnitsForTurn, 1u), 1);
  EXPECT_EQ(ctx.read8(unit(11) + kUnitReadiness), 7);
  EXPECT_EQ(ctx.read8(unit(12) + kUnitReadiness), 9);
  // The first units are refreshed a second time, and those already at 0 still get a scene.
  EXPECT_EQ(journal, (Journal{"Scene(1,0)", "Scene(2,0)", "Scene(3,0)", "Scene(5,0)", "Scene(1,2)"}));
  // A cell naming a unit without a record stops the refresh.
  // The cells before it stay refreshed, the ones after it are not reached.
  plant16(cell(0, 1) + kCellOccupantId, 150);
  plant8(cell(0, 1) + kCellTerrainIndex, 4);
  EXPECT_EQ(call(RefreshUnitsForTurn, 1u), 0);
  // Row 0 is scanned before row 1, so unit 5 has lost 2 for the third time (253, 251, 249), while
  // unit 11 in row 2 keeps its 7.
  EXPECT_EQ(ctx.read8(unit(5) + kUnitReadiness), 249);
  EXPECT_EQ(ctx.read8(unit(11) + kUnitReadiness), 7);
}

}  // namespace
}  // namespace game::exe
