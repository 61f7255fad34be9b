// The start of a player's units' turn, the removal of absent sides at
// mission load, the order marks with their sequence numbers and the counters
// rebuilt after a load.
#include "exe/mission/mission_record_decl.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_values.h"
#include "units/units_test.h"

namespace game::exe::test {
namespace {

class UnitTurns : public UnitsTest {
 protected:
  UnitTurns() {
    // Answers 1 by default because a 0 from this pass makes BeginPlayerUnitsTurn return 0 before
    // it changes a unit or a counter. The pointer is kept so that a test can switch the answer and
    // read the arguments.
    visibility = &fake(RecomputeUnitVisibility.address).returns(1);
    stand_in(GetUnitStrengthLevel, [this](recomp::GuestContext&, uint32_t) -> uint8_t { return level; });
    stand_in(UnitsWithinRange, [this](recomp::GuestContext&, uint32_t) -> uint32_t { return within_range ? 1 : 0; });
    // The fixed 4 is what later shows that a unit was refreshed.
    stand_in(RefreshUnitState, [](recomp::GuestContext& c, uint32_t u) { c.write8(u + kUnitMovesLeft, 4); });
    // Notes which unit was advanced and moves its class one step along kClassAdvanceTo, so a test
    // can check both the decision to advance and the class that results.
    stand_in(AdvanceUnitClass, [this](recomp::GuestContext& c, uint32_t u) -> int32_t {
      advanced.push_back(c.read8(u + kUnitId));
      c.write8(u + kUnitClassIndex, c.read8(unit_class_record(c.read8(u + kUnitClassIndex)) + kClassAdvanceTo));
      return 1;
    });
    panel_values = &fake(ComputeUnitPanelValues.address);
  }
  // The counters are 32-bit words, 4 bytes apart, for players 0 to 3. The index is not checked
  // here: 4 would read the word behind the last counter.
  uint32_t counter(uint32_t p) { return ctx.read32(kOrderSequenceCounters + 4 * p); }

  recomp::testkit::Fake* visibility = nullptr;
  recomp::testkit::Fake* panel_values = nullptr;
  uint8_t level = 3;
  bool within_range = false;
  std::vector<uint8_t> advanced;
};

// With level 3 and order 0, a unit out of range goes from 1 to 2 but stays at 0, while one in
// range goes from 0 to 2. Order 7 lifts even a 0 out of range to 2. The level caps the result, so
// 5 falls to 3, and 1 falls to 0 at level 0; yet 0xff is left as it is.
TEST_F(UnitTurns, ReadinessRecoversTowardTheStrengthLevel) {
  struct Case {
    uint8_t readiness, level;
    bool in_range;
    uint8_t order;
    uint8_t after;
  } cases[] = {
      {0, 3, false, 0, 0},  {0, 3, true, 0, 2},    {1, 3, true, 0, 3},      {1, 3, false, 0, 2},
      {2, 3, false, 0, 3},  {0, 3, true, 7, 3},    {0, 3, false, 7, 2},     {2, 3, false, 7, 3},
      {5, 3, false, 0, 3},  {5, 3, true, 0, 3},    {0xff, 3, true, 7, 0xff}, {3, 3, true, 7, 3},
      {0, 255, true, 0, 2}, {1, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    // The unit is set up again for every row, since the turn start of the row before has already
    // rewritten its readiness.
    put_unit(3, 1, 1, 2);
    plant8(unit(3) + kUnitReadiness, c.readiness);
    plant8(unit(3) + kUnitOrderCode, c.order);
    level = c.level;
    within_range = c.in_range;
    EXPECT_EQ(call(BeginPlayerUnitsTurn, 2u), 1);
    EXPECT_EQ(field(3, kUnitReadiness), c.after)
        << int(c.readiness) << " level " << int(c.level) << " range " << c.in_range << " order " << int(c.order);
  }
}

// Units 5 and 6 belong to the player whose turn starts, unit 7 to another player, and unit 8 sits
// in a freed slot. Both orders are cleared, but the held-order byte ends as 1 after
// kOrderMovesEnded and as 0 after kOrderSequenced.
TEST_F(UnitTurns, TheTurnStartOpensEveryUnitOfThePlayer) {
  for (uint32_t p = 0; p < 5; ++p) plant32(kOrderSequenceCounters + 4 * p, 9);  // the fifth word is no counter
  put_unit(5, 4, 3, 1);
  const uint32_t u = unit(5);
  // The unit stands at 4, 3, so zeros here make it visible that the turn start copies the
  // position.
  plant8(u + kUnitTurnStartX, 0);
  plant8(u + kUnitTurnStartY, 0);
  plant8(u + kUnitTurnByte, 6);
  plant8(u + kUnitOrderCode, kOrderMovesEnded);
  plant8(u + kUnitOrderSequence, 4);
  plant8(u + kUnitBonusMoves, kBonusUsed);
  put_unit(6, 5, 3, 1);
  plant8(unit(6) + kUnitOrderCode, kOrderSequenced);
  plant8(unit(6) + kUnitBonusMoves, 3);
  // Planted as 1 so that the 0 expected later must have been written by the turn start.
  plant8(unit(6) + kUnitHeldOrder, 1);
  put_unit(7, 6, 3, 2);  // another player
  plant8(unit(7) + kUnitOrderCode, kOrderMovesEnded);
  put_unit(8, 7, 3, 1);
  plant8(unit(8) + kUnitOrderCode, kOrderMovesEnded);
  free_slot(8);
  // Both snapshots come after the last planting and after free_slot, whose own writes would
  // otherwise count as a change.
  const std::string other = guest_bytes(unit(7), kUnitRecordSize);
  const std::string freed = guest_bytes(unit(8), kUnitRecordSize);

  EXPECT_EQ(call(BeginPlayerUnitsTurn, 1u), 1);
  EXPECT_EQ(visibility->last().arg(1), 1u);
  for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(counter(p), 0u);
  // Clearing stops after four words: the word at offset 16 keeps its 9.
  EXPECT_EQ(ctx.read32(kOrderSequenceCounters + 16), 9u);
  EXPECT_EQ(field(5, kUnitTurnStartX), 4);
  EXPECT_EQ(field(5, kUnitTurnStartY), 3);
  EXPECT_EQ(field(5, kUnitTurnByte), 0);
  EXPECT_EQ(field(5, kUnitHeldOrder), 1);
  EXPECT_EQ(field(5, kUnitOrderCode), 0);
  EXPECT_EQ(field(5, kUnitOrderSequence), 0);
  // The used mark is reset to 0, which is the state of a unit without a grant.
  EXPECT_EQ(field(5, kUnitBonusMoves), 0);
  EXPECT_EQ(field(5, kUnitMovesLeft), 4);  // refreshed
  EXPECT_EQ(field(6, kUnitHeldOrder), 0);
  EXPECT_EQ(field(6, kUnitOrderCode), 0);
  EXPECT_EQ(field(6, kUnitBonusMoves), 3);  // an unused bonus stays
  EXPECT_EQ(guest_bytes(unit(7), kUnitRecordSize), other);
  EXPECT_EQ(guest_bytes(unit(8), kUnitRecordSize), freed);
}

// The visibility pass has to succeed before anything is written. If the counters were cleared
// first, a failed start would lose the numbering of the running turn.
TEST_F(UnitTurns, AFailedVisibilityPassChangesNoUnit) {
  put_unit(5, 4, 3, 1);
  plant8(unit(5) + kUnitOrderCode, kOrderMovesEnded);
  plant32(kOrderSequenceCounters, 3);
  const std::string before = table_bytes();
  visibility->returns(0);
  EXPECT_EQ(call(BeginPlayerUnitsTurn, 1u), 0);
  EXPECT_EQ(table_bytes(), before);
  EXPECT_EQ(counter(0), 3u);
}

// The recovery counter falls by 2 for classes 4, 6 and 41 and by 1 for classes 9 and 20, and stops
// at 0: 5 becomes 3, 1 becomes 0. Class 12, with kClassKeepsRecovery set, keeps its 5.
TEST_F(UnitTurns, RecoveryCounterClassAdvanceAndStatusCountdown) {
  // A class that names itself as its next class has nowhere to advance, which keeps
  // AdvanceUnitClass out of the rows that test the counter alone.
  set_class(4, kClassAdvanceTo, 4);
  set_class(9, kClassAdvanceTo, 9);
  set_class(12, kClassAdvanceTo, 12);
  set_class(12, kClassKeepsRecovery, 0xff);
  set_class(19, kClassAdvanceTo, 30);
  set_class(20, kClassAdvanceTo, 31);
  set_class(41, kClassAdvanceTo, 41);
  struct Case {
    uint8_t cls, counter, counter_after, class_after;
  } cases[] = {
      {4, 5, 3, 4},  {4, 1, 0, 4},    {41, 2, 0, 41}, {9, 5, 4, 9},  {9, 0, 0, 9},
      {12, 5, 5, 12}, {19, 0, 0, 19},  {20, 200, 199, 31},
  };
  for (const Case& c : cases) {
    put_unit(2, 0, 0, 0);
    plant8(unit(2) + kUnitClassIndex, c.cls);
    plant8(unit(2) + kUnitRecoveryCounter, c.counter);
    call(BeginPlayerUnitsTurn, 0u);
    EXPECT_EQ(field(2, kUnitRecoveryCounter), c.counter_after) << int(c.cls);
    EXPECT_EQ(field(2, kUnitClassIndex), c.class_after) << int(c.cls);
  }
  // The list gathers over all eight rows, so a single entry also shows that class 19 with counter
  // 0 was not advanced, though its next class is 30.
  EXPECT_EQ(advanced, (std::vector<uint8_t>{2}));  // class 20 only
  set_class(6, kClassAdvanceTo, 6);
  put_unit(2, 0, 0, 0);
  plant8(unit(2) + kUnitClassIndex, 6);
  plant8(unit(2) + kUnitRecoveryCounter, 3);
  call(BeginPlayerUnitsTurn, 0u);
  EXPECT_EQ(field(2, kUnitRecoveryCounter), 1);

  // The countdown has two separate runs, 5, 4, 3, 0 and 2, 1, 0. A 3 therefore goes straight to 0
  // and not to 2, and values from the rows above 5 stay unchanged.
  const uint8_t steps[][2] = {{5, 4}, {4, 3}, {3, 0}, {2, 1}, {1, 0}, {0, 0}, {6, 6}, {200, 200}};
  for (const auto& s : steps) {
    plant8(unit(2) + kUnitStatusCountdown, s[0]);
    call(BeginPlayerUnitsTurn, 0u);
    EXPECT_EQ(field(2, kUnitStatusCountdown), s[1]) << int(s[0]);
  }
}

// StepUnitFlag21 adds the granted bonus to the moves left and marks it used: 2 + 3 gives 5, and a
// second call answers 0 and leaves the 5 alone.
TEST_F(UnitTurns, BonusMovesAreAddedOncePerGrant) {
  put_unit(3, 0, 0, 1);
  plant8(unit(3) + kUnitMovesLeft, 2);
  EXPECT_EQ(call(StepUnitFlag21, unit(3)), 0);  // none granted
  plant8(unit(3) + kUnitBonusMoves, 3);
  EXPECT_EQ(call(StepUnitFlag21, unit(3)), 1);
  EXPECT_EQ(field(3, kUnitMovesLeft), 5);
  EXPECT_EQ(call(StepUnitFlag21, unit(3)), 0);
  EXPECT_EQ(field(3, kUnitMovesLeft), 5);
  // The turn start turns the used mark into 0, not back into the old grant, so the next call again
  // finds nothing to add.
  call(BeginPlayerUnitsTurn, 1u);
  EXPECT_EQ(field(3, kUnitBonusMoves), 0);
  EXPECT_EQ(call(StepUnitFlag21, unit(3)), 0);
  // The moves wrap as a byte.
  plant8(unit(3) + kUnitMovesLeft, 250);
  plant8(unit(3) + kUnitBonusMoves, 10);
  // 250 + 10 is 260, which leaves 4 in the byte; the call still answers 1.
  EXPECT_EQ(call(StepUnitFlag21, unit(3)), 1);
  EXPECT_EQ(field(3, kUnitMovesLeft), 4);
  EXPECT_EQ(call(StepUnitFlag21, 0u), 0);

  // Ending the moves sets the order code and also zeroes the moves left, which were 4 before the
  // call.
  EXPECT_EQ(call(SetUnitFlag21, unit(3)), 1);
  EXPECT_EQ(field(3, kUnitOrderCode), kOrderMovesEnded);
  EXPECT_EQ(field(3, kUnitMovesLeft), 0);
  EXPECT_EQ(call(SetUnitFlag21, 0u), 0);
}

// Marking raises the owner's counter and stores the new value in the unit, so player 2's units get
// 1 and 2 while player 0's unit starts at 1 on its own.
TEST_F(UnitTurns, SequencedOrdersNumberThePlayersUnitsWithinATurn) {
  auto& class_flag = fake(GetUnitClassFlag.address).returns(1);
  put_unit(1, 0, 0, 2);
  put_unit(2, 1, 0, 2);
  put_unit(3, 2, 0, 0);
  EXPECT_EQ(call(SetUnitOrderBytes, unit(1)), 1);
  EXPECT_EQ(call(SetUnitOrderBytes, unit(2)), 1);
  EXPECT_EQ(call(SetUnitOrderBytes, unit(3)), 1);
  EXPECT_EQ(field(1, kUnitOrderSequence), 1);
  EXPECT_EQ(field(2, kUnitOrderSequence), 2);
  EXPECT_EQ(field(3, kUnitOrderSequence), 1);
  EXPECT_EQ(field(2, kUnitOrderCode), kOrderSequenced);
  EXPECT_EQ(counter(2), 2u);
  call(BeginPlayerUnitsTurn, 0u);  // any player's turn start clears them all
  // Unit 2 still carries its earlier mark, since the turn start was player 0's, yet it can be
  // marked again and gets number 1 from the cleared counter.
  EXPECT_EQ(call(SetUnitOrderBytes, unit(2)), 1);
  EXPECT_EQ(field(2, kUnitOrderSequence), 1);
  // The sequence byte is the counter's low byte.
  plant32(kOrderSequenceCounters + 8, 0x1ff);
  // The counter goes from 0x1ff to 0x200, and the low byte of that is 0.
  EXPECT_EQ(call(SetUnitOrderBytes, unit(1)), 1);
  EXPECT_EQ(field(1, kUnitOrderSequence), 0);
  EXPECT_EQ(counter(2), 0x200u);

  class_flag.returns(0);
  // The code is cleared by hand because the earlier mark would hide whether the refused call wrote
  // one.
  plant8(unit(1) + kUnitOrderCode, 0);
  EXPECT_EQ(call(SetUnitOrderBytes, unit(1)), 0);
  EXPECT_EQ(field(1, kUnitOrderCode), 0);
  EXPECT_EQ(call(SetUnitOrderBytes, 0u), 0);

  // A unit of no player has no counter: nothing is marked or written.
  class_flag.returns(1);
  put_unit(4, 3, 0, kNoOwner);
  put_unit(5, 4, 0, 4);
  // An owner is a byte, so a counter word indexed by it would end at most 4 * 255 + 4 = 1024 bytes
  // in. The 1100 bytes compared would show such a stray write.
  const std::string around = guest_bytes(kOrderSequenceCounters, 1100);
  for (uint32_t id : {4u, 5u}) {
    EXPECT_EQ(call(SetUnitOrderBytes, unit(id)), 0) << id;
    EXPECT_EQ(guest_bytes(kOrderSequenceCounters, 1100), around) << id;
    EXPECT_EQ(field(id, kUnitOrderCode), 0) << id;
  }
}

// A counter rises to the highest sequence among its owner's sequenced units in use: player 0 goes
// from 2 to 5. It is not lowered, so player 1 keeps 9 against a loaded 4. Player 3 stays at 0, as
// one unit has another order and the other's slot is free.
TEST_F(UnitTurns, RestoredCountersRiseToTheHighestLoadedSequence) {
  plant32(kOrderSequenceCounters + 0, 2);
  plant32(kOrderSequenceCounters + 4, 9);
  plant32(kOrderSequenceCounters + 12, 0);
  struct Unit {
    uint32_t id;
    uint8_t owner, order, sequence;
    bool used;
  } units[] = {
      {1, 0, kOrderSequenced, 5, true}, {2, 0, kOrderSequenced, 3, true}, {3, 1, kOrderSequenced, 4, true},
      {4, 3, kOrderMovesEnded, 8, true}, {5, 3, kOrderSequenced, 6, false}, {6, kNoOwner, kOrderSequenced, 7, true},
      {7, 4, kOrderSequenced, 7, true},  // owner 4, the first without a counter
  };
  for (const Unit& u : units) {
    // The id doubles as the x position, which gives every unit a cell of its own.
    put_unit(u.id, static_cast<int32_t>(u.id), 0, u.owner);
    plant8(unit(u.id) + kUnitOrderCode, u.order);
    plant8(unit(u.id) + kUnitOrderSequence, u.sequence);
    if (!u.used) free_slot(u.id);
  }
  const std::string around = guest_bytes(kOrderSequenceCounters + 16, 1100);
  EXPECT_EQ(call(RestoreOrderCounters), 1);
  EXPECT_EQ(counter(0), 5u);
  EXPECT_EQ(counter(1), 9u);  // kept: larger than any loaded
  EXPECT_EQ(counter(2), 0u);
  EXPECT_EQ(counter(3), 0u);
  EXPECT_EQ(guest_bytes(kOrderSequenceCounters + 16, 1100), around);

  FreeUnitTable(ctx);
  // Without a unit table there is nothing to walk, and the call answers 0.
  EXPECT_EQ(call(RestoreOrderCounters), 0);
}

// A unit whose owner's slot state is 1 or 2 stays. With an empty slot it leaves unless its type
// has kTypeKindStays, and owner 4 has no slot at all. Units without an owner stay with one player
// or in a multi-side mission; with two players they leave, even with the kind that spares an owned
// unit.
TEST_F(UnitTurns, AtMissionLoadTheUnitsOfAbsentSidesLeave) {
  set_type(1, kTypeKind, kTypeKindStays);
  set_type(2, kTypeKind, 3);
  struct Case {
    const char* what;
    uint8_t slot_count;
    std::vector<int32_t> states;
    bool multi;
    uint8_t owner, type;
    bool stays;
  } cases[] = {
      {"active owner", 4, {1, 1, 0, 0}, false, 1, 0, true},
      {"empty slot", 4, {1, 1, 0, 0}, false, 2, 0, false},
      {"empty slot, kind 2", 4, {1, 1, 0, 0}, false, 2, 1, true},
      {"empty slot, kind 3", 4, {1, 1, 0, 0}, false, 3, 2, false},
      {"taken slot", 4, {1, 2, 0, 0}, false, 1, 0, true},
      {"owner 4", 4, {1, 1, 1, 1}, false, 4, 0, false},
      {"no owner, two players", 4, {1, 1, 0, 0}, false, kNoOwner, 0, false},
      {"no owner, multi-side", 4, {1, 1, 0, 0}, true, kNoOwner, 0, true},
      {"no owner, one player", 4, {1, 0, 0, 0}, false, kNoOwner, 0, true},
      {"no owner, kind 2, two players", 4, {1, 1, 0, 0}, false, kNoOwner, 1, false},
  };
  for (const Case& c : cases) {
    set_slots(c.slot_count, c.states);
    multi_side = c.multi;
    put_unit(12, 3, 3, c.owner, c.type);
    // The fake counts over the whole test, so the difference gives the calls of this row: one for
    // a unit that stays, none for one that leaves.
    const size_t panels = panel_values->count();
    call(RemoveUnitsOfAbsentPlayers);
    EXPECT_EQ(field(12, kUnitInUse) != 0, c.stays) << c.what;
    EXPECT_EQ(occupant(3, 3), c.stays ? 12 : kNoUnit) << c.what;
    EXPECT_EQ(panel_values->count() - panels, c.stays ? 1u : 0u) << c.what;
    if (c.stays) {
      EXPECT_EQ(panel_values->last().arg(1), unit(12)) << c.what;
    }
    // A unit that stayed must be cleared from both the table and the map cell, or the next row
    // would start with it still in place.
    free_slot(12);
    plant16(cell(3, 3) + kCellOccupantId, kNoUnit);
  }
}

// Unit 1's side is absent, but its removal fails. It remains in use and is passed over for panel
// values, while the walk goes on to unit 2, whose side is active.
TEST_F(UnitTurns, AFailedRemovalAtMissionLoadGoesOnWithTheNextUnit) {
  set_slots(4, {1, 0, 0, 0});
  put_unit(1, 0, 0, 1);
  put_unit(2, 1, 0, 0);
  remove_instance->returns(0);
  call(RemoveUnitsOfAbsentPlayers);
  EXPECT_EQ(field(1, kUnitInUse), 1);  // stays, without panel values
  ASSERT_EQ(panel_values->count(), 1u);
  EXPECT_EQ(panel_values->last().arg(1), unit(2));
}

}  // namespace
}  // namespace game::exe::test
