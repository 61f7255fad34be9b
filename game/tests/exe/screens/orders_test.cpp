// The order routines: the messages they send on the local network turn, the
// local view steps, action points, and a unit lost by its own order.
#include <functional>

#include "controls_fixture.h"
#include "exe/actions/actions.h"
#include "exe/map/map.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_values.h"
#include "little_endian.h"

namespace game::exe::test {
namespace {

class Orders : public InGameControlsTest {
 protected:
  Orders() {
    // The route search reports success and fills both outputs, since the order routine goes on to
    // use them. The first output is fixed at 0 and the second follows route_steps.
    stand_in(FindRouteTo, [this](recomp::GuestContext& c, int32_t, int32_t, int32_t, int32_t, uint32_t a, uint32_t s) {
      c.write32(a, 0);
      c.write32(s, static_cast<uint32_t>(route_steps));
      log.push_back("route");
      return 1;
    });
    stand_in(ExecuteMoveOrder, [this](recomp::GuestContext& c, int32_t, int32_t, int32_t, int32_t, uint32_t steps,
                                      int32_t, uint32_t handle, uint32_t distance) {
      log.push_back("move " + std::to_string(handle) + " " + std::to_string(distance));
      // The step count is written only when the rule accepts, so a refused move hands back no
      // count to charge against the unit's points.
      if (rule_result != 0) c.write32(steps, static_cast<uint32_t>(move_steps));
      // Freeing the unit's slot while still returning rule_result imitates a unit that dies during
      // its own successful order. The routine can learn of the loss only by looking at the unit
      // again after the rule returns.
      if (destroy) c.write8(unit(3) + kUnitInUse, 0);
      return rule_result;
    });
    stand_in(ResolveAttack, [this](recomp::GuestContext& c, int32_t, int32_t, int32_t, int32_t, int32_t) {
      log.push_back("attack");
      if (destroy) c.write8(unit(3) + kUnitInUse, 0);
      return rule_result;
    });
    stand_in(ExecuteUnitOrder3, [this](recomp::GuestContext&, int32_t, int32_t, int32_t, int32_t, int32_t) {
      log.push_back("third");
      return rule_result;
    });
    // Logged as "reaction", this runs after an accepted move in local play and in a replayed order
    // alike, so it belongs to the game's rules and not to the local view steps.
    stand_in(ExecuteAttackOrder, [this](recomp::GuestContext&, uint32_t) {
      log.push_back("reaction");
      return 1;
    });
    stand_in(ClearCellMarks, [this](recomp::GuestContext&) { log.push_back("clear marks"); });
    stand_in(MarkReachableCells, [](recomp::GuestContext&, uint32_t, int32_t, uint32_t, uint32_t) { return 1; });
    stand_in(ClassifyCells, [](recomp::GuestContext&, uint32_t) { return 1; });
    stand_in(SetUnitFacing, [this](recomp::GuestContext&, int32_t, int32_t, uint32_t facing) {
      log.push_back("facing " + std::to_string(facing));
      return 1;
    });
    stand_in(ApplyGameViewMode, [this](recomp::GuestContext&) {
      log.push_back("apply view");
      return 1;
    });
    stand_in(DrawPictureBlock, [this](recomp::GuestContext&, uint32_t, int32_t, int32_t block, int32_t x, int32_t y,
                                      int32_t) {
      log.push_back("strip " + std::to_string(block) + " " + std::to_string(x) + " " + std::to_string(y));
      return 1;
    });
    // Every test starts with unit 3 of player 1 at cell (2, 2), already selected, and with player
    // 1 to move. That is why most orders below are issued from (2, 2).
    add_unit(3, 2, 2, 1);
    select(3, 2, 2);
    set_player(1);
  }
  // Mode 2 is the network game. With the local player equal to the player to move, orders are sent
  // as messages; other tests set local_player to 0 in this mode to play the part of an order
  // arriving from a peer.
  void local_turn() {
    set_mode(2);
    local_player = 1;
  }

  int32_t route_steps = 0;
  // Steps the accepted move reports. From a unit's 5 points the default of 3 leaves 2, and -1
  // takes them all.
  int32_t move_steps = 3;
  int32_t rule_result = 1;
  bool destroy = false;
};

TEST_F(Orders, EachOrderSendsItsArgumentsFirstOnTheLocalTurn) {
  local_turn();
  set_turn(1);
  stand_in(RemoveUnit, [](recomp::GuestContext&, uint32_t, uint32_t) { return 1; });
  stand_in(PlaceUnit, [](recomp::GuestContext&, uint32_t, uint32_t, int32_t) { return 7; });
  plant_table(kSpecialOrderTable, {0x473433, 0x473433, 0x473433, 0x473433, 0x473433, 0x473433, 0x473433, 0x473433});
  constexpr uint32_t kRecord = 0x09500000u;
  // Consecutive non-zero values make a record copied to the wrong offset, or cut short, differ
  // from the expected message.
  for (uint32_t i = 0; i < kUnitRecordSize; ++i) plant8(kRecord + i, static_cast<uint8_t>(i + 1));
  // The fields are listed in message order. The move passes 0x103 as its last argument but expects
  // 3, because only the low byte of that argument is sent: 0x103 & 0xff = 3.
  struct Case {
    const char* name;
    std::function<void()> issue;
    int code;
    std::vector<int32_t> fields;
  } cases[] = {
      {"move", [&] { call(IssueMoveOrder, 2, 2, 4, 5, 0x103); }, kOrderMove, {2, 2, 4, 5, 3}},
      {"attack", [&] { call(IssueAttackOrder, 2, 2, 6, 1); }, kOrderAttack, {2, 2, 6, 1}},
      {"select", [&] { call(IssueSelectOrder, 2, 2); }, kOrderSelect, {2, 2}},
      {"deselect", [&] { call(IssueDeselectOrder, 2, 2); }, kOrderDeselect, {2, 2}},
      {"third", [&] { call(IssueOrder3, 2, 2, 3, 3); }, kOrderThird, {2, 2, 3, 3}},
      {"facing", [&] { call(IssueFacingOrder, 2, 2, 6); }, kOrderFacing, {2, 2, 6}},
      {"arrival", [&] { call(IssueUnitArrival, 5, 6, kRecord, 4u); }, kOrderArrival, {5, 6, 4}},
      {"remove", [&] { call(IssueRemoveOrder, 7, 1); }, kOrderRemove, {7, 1}},
  };
  // Selecting, deselecting and the other orders change the unit and the selection, so both are set
  // up afresh for each case.
  for (const Case& c : cases) {
    sent.clear();
    add_unit(3, 2, 2, 1);
    select(3, 2, 2);
    c.issue();
    ASSERT_FALSE(sent.empty()) << c.name;
    // The first message is the one checked, because an order may send others after it: a special
    // order can be followed by a select message.
    const auto& m = sent.front();
    // Both header values are 16-bit little-endian: 4 at offset 0 and the order code at offset 6.
    EXPECT_EQ(m[0] | m[1] << 8, 4) << c.name;
    EXPECT_EQ(m[6] | m[7] << 8, c.code) << c.name;
    // The expected message starts as all zeros and is compared whole, so stale bytes left in the
    // send buffer would fail the test.
    std::vector<uint8_t> expected(kNetMessageSize, 0);
    expected[0] = 4;
    expected[6] = static_cast<uint8_t>(c.code);
    // Fields are 32-bit little-endian words from offset 8, so the move's fifth field lies at 8 + 4
    // * 4 = 24.
    for (size_t i = 0; i < c.fields.size(); ++i) recomp::testkit::put_le32(expected, 8 + 4 * i, c.fields[i]);
    if (c.code == kOrderArrival) {
      // An arrival also carries the unit record, byte for byte, from offset 48. Its three fields
      // end at offset 20, and the gap between must stay zero.
      for (uint32_t i = 0; i < kUnitRecordSize; ++i) expected[48 + i] = static_cast<uint8_t>(i + 1);
    }
    EXPECT_EQ(m, expected) << c.name << ": every byte no field names is zero";
  }
}

TEST_F(Orders, NothingIsSentOffTheLocalTurn) {
  set_turn(1);
  // Modes 1 and 3 send nothing even though the local player is the one to move. Mode 2 is tried
  // with local_player 0, since there the turn decides.
  for (uint8_t mode : {1, 2, 3}) {
    set_mode(mode);
    local_player = mode == 2 ? 0 : 1;  // network game: another player's turn
    call(IssueFacingOrder, 2, 2, 1);
    call(IssueSelectOrder, 2, 2);
  }
  EXPECT_TRUE(sent.empty());
}

TEST_F(Orders, LocalViewStepsSurroundTheRuleOutsideTheReplay) {
  set_mode(1);
  EXPECT_EQ(call(IssueMoveOrder, 2, 2, 4, 4, 2), 1);
  // The whole sequence matters: the cursor is hidden before anything is drawn, stays hidden while
  // the rule runs, and comes back before the reaction.
  EXPECT_EQ(log, (std::vector<std::string>{"route", "cursor 0", "draw 0", "draw 0", "move 2 0", "cursor 1",
                                           "reaction"}));
  // A replayed order in a network game changes the game without them, and
  // with the panel drawing cleared selecting draws nothing.
  log.clear();
  set_mode(2);
  local_player = 0;
  call(DisableOrderPanel);
  EXPECT_EQ(call(IssueAttackOrder, 2, 2, 3, 3), 1);
  EXPECT_EQ(call(IssueSelectOrder, 2, 2), 1);
  EXPECT_EQ(call(IssueDeselectOrder, 2, 2), 1);
  // rfind with position 0 can match only at the start of the line, so a result of 0 means the line
  // begins with that word. The loop therefore rejects every cursor, draw and strip entry.
  for (const std::string& line : log) {
    EXPECT_NE(line.rfind("cursor", 0), 0u) << line;
    EXPECT_NE(line.rfind("draw", 0), 0u) << line;
    EXPECT_NE(line.rfind("strip", 0), 0u) << line;
  }
  EXPECT_TRUE(blits.empty());
  EXPECT_TRUE(sent.empty());
}

TEST_F(Orders, ActionPointsAfterMovesAndAttacks) {
  set_mode(1);
  // Each move starts with 5 points. A count of 3 leaves 5 - 3 = 2, a count of 0 leaves all 5, and
  // -1 is not subtracted but takes everything.
  struct Case {
    int32_t steps;
    uint8_t moves_after;
  } moves[] = {{-1, 0}, {3, 2}, {0, 5}};
  for (const Case& c : moves) {
    plant8(unit(3) + kUnitMovesLeft, 5);
    move_steps = c.steps;
    EXPECT_EQ(call(IssueMoveOrder, 2, 2, 4, 4, 0), 1);
    EXPECT_EQ(ctx.read8(unit(3) + kUnitMovesLeft), c.moves_after) << c.steps;
    EXPECT_EQ(ctx.read8(unit(3) + kUnitSpecialMark), 3);
  }
  // The target cell becomes the unit's new cell.
  plant8(unit(3) + kUnitCellX, 6);
  plant8(unit(3) + kUnitCellY, 7);
  call(IssueMoveOrder, 2, 2, 6, 7, 0);
  EXPECT_EQ(word(selection::kTargetX), 6);
  EXPECT_EQ(word(selection::kTargetY), 7);

  stand_in(ShowSelectedUnitInfo, [](recomp::GuestContext&) {});
  // The unit goes back to (2, 2), where the attacks are issued from, and gets class 4, so that the
  // cost planted in that class record applies to it.
  plant8(unit(3) + kUnitCellX, 2);
  plant8(unit(3) + kUnitCellY, 2);
  plant8(unit(3) + kUnitClassIndex, 4);
  // An attack costs byte 60 of the unit's class record, and the result stops at zero. With 5
  // points a cost of 2 leaves 3, while a cost of 7 leaves 0; plain byte subtraction would wrap to
  // 254.
  struct Attack {
    uint8_t cost, before, after;
  } attacks[] = {{2, 5, 3}, {5, 5, 0}, {7, 5, 0}};
  for (const Attack& a : attacks) {
    plant8(unit_class_record(4) + 60, a.cost);
    plant8(unit(3) + kUnitMovesLeft, a.before);
    EXPECT_EQ(call(IssueAttackOrder, 2, 2, 5, 5), 1);
    EXPECT_EQ(ctx.read8(unit(3) + kUnitMovesLeft), a.after) << int(a.cost);
  }
  // The third order takes every point and marks the unit apart.
  plant8(unit(3) + kUnitMovesLeft, 5);
  // Clearing the mark first shows that the 5 comes from this order and is not the 3 left by the
  // moves.
  plant8(unit(3) + kUnitSpecialMark, 0);
  EXPECT_EQ(call(IssueOrder3, 2, 2, 3, 3), 1);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitMovesLeft), 0);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitSpecialMark), 5);
}

TEST_F(Orders, ARefusedRuleLeavesTheCursorHiddenAndThePointsAlone) {
  set_mode(1);
  rule_result = 0;
  EXPECT_EQ(call(IssueMoveOrder, 2, 2, 4, 4, 0), 0);
  // The move being the last entry means that neither "cursor 1" nor "reaction" followed the
  // refusal.
  EXPECT_EQ(log.back(), "move 0 0");
  EXPECT_EQ(ctx.read8(unit(3) + kUnitMovesLeft), 5);
  EXPECT_EQ(selected(), 3);
  // Nothing selected: the message and the route search, then the refusal.
  log.clear();
  local_turn();
  // Id 0xffff with cell (-1, -1) is the empty selection. The message still goes out, because
  // sending comes before the check for a selected unit.
  select(0xffff, -1, -1);
  EXPECT_EQ(call(IssueMoveOrder, 2, 2, 4, 4, 0), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"send 34", "route"}));
}

TEST_F(Orders, AUnitLostByItsOwnOrderResetsTheSelection) {
  set_mode(1);
  destroy = true;
  // With panel drawing on, the reset must also repaint the panel, which the strip and blit checks
  // below look for. A next id other than 0xffff shows that the reset clears that as well.
  plant32(selection::kPanelDrawing, 1);
  plant16(selection::kNextId, 5);
  // The order still returns 1: the rule accepted it, and losing the unit is not a refusal.
  EXPECT_EQ(call(IssueMoveOrder, 2, 2, 4, 4, 0), 1);
  EXPECT_EQ(selected(), 0xffff);
  for (uint32_t w : {selection::kSelectedX, selection::kSelectedY, selection::kNextX, selection::kNextY}) {
    EXPECT_EQ(word(w), -1);
  }
  EXPECT_EQ(ctx.read16(selection::kNextId), 0xffff);
  EXPECT_NE(std::find(log.begin(), log.end(), "strip 0 60 415"), log.end());
  // The blits repaint three columns 30 pixels apart and two rows 48 pixels apart, going down each
  // column before moving right.
  EXPECT_EQ(blits, (std::vector<PanelBlit>{{0, 404, 382}, {0, 404, 430}, {0, 434, 382}, {0, 434, 430}, {0, 464, 382},
                                      {0, 464, 430}}));
  // The move reported 3 steps, so a charge would have left 2. Finding 5 shows that the record of a
  // freed slot is not written to.
  EXPECT_EQ(ctx.read8(unit(3) + kUnitMovesLeft), 5) << "a lost unit's points are left";

  // The previous order freed the slot and emptied the selection, so both are restored before the
  // attack goes through the same reset.
  add_unit(3, 2, 2, 1);
  select(3, 2, 2);
  blits.clear();
  EXPECT_EQ(call(IssueAttackOrder, 2, 2, 3, 3), 1);
  EXPECT_EQ(selected(), 0xffff);
  EXPECT_EQ(blits.size(), 6u);
}

// The selection's small accessors: each reads or writes the words of its
// own and nothing around them.
TEST_F(Orders, SelectionAccessorsTouchOnlyTheirWords) {
  // The checked range is 0x38 = 56 bytes, with kEnd exclusive.
  constexpr uint32_t kFirst = 0x5162e0, kEnd = 0x516318;
  const auto fill = [&] { guest_fill(ctx, kFirst, 0x6b, kEnd - kFirst); };
  // Takes start and size pairs and requires every other byte in the range to keep the fill value.
  // An ASSERT in a lambda leaves only the lambda, so the test itself continues after a failure
  // here.
  const auto others_kept = [&](std::initializer_list<std::pair<uint32_t, uint32_t>> written) {
    for (uint32_t at = kFirst; at < kEnd; ++at) {
      bool inside = false;
      for (const auto& [start, size] : written) inside |= at >= start && at < start + size;
      if (!inside) { ASSERT_EQ(ctx.read8(at), 0x6b) << std::hex << at; }
    }
  };

  fill();
  // The id is stored as 16 bits, so 0x12345 becomes 0x2345 and the two bytes after it keep their
  // fill. The coordinates are full signed words.
  call(SetSelection, 0x12345u, -2, 7);
  EXPECT_EQ(ctx.read16(0x5162f8), 0x2345);
  EXPECT_EQ(word(0x5162fc), -2);
  EXPECT_EQ(word(0x516300), 7);
  others_kept({{0x5162f8, 2}, {0x5162fc, 8}});

  fill();
  plant32(0x5162e0, 9);
  plant32(0x5162e4, static_cast<uint32_t>(-1));
  const uint32_t out = guest_alloc(ctx, 8);
  // The outputs start at a value that neither coordinate has, so an output left unwritten is
  // noticed.
  plant32(out, 0x55), plant32(out + 4, 0x55);
  call(GetHoverCell, out, out + 4);
  EXPECT_EQ(ctx.read_i32(out), 9);
  EXPECT_EQ(ctx.read_i32(out + 4), -1);
  others_kept({{0x5162e0, 8}});

  // Any non-zero word must answer exactly 1, including one with only its top bit set, which a
  // signed or narrowed test would get wrong.
  for (const uint32_t action : {0u, 1u, 3u, 0x80000000u}) {
    plant32(0x516310, action);
    EXPECT_EQ(call(HasCellAction), action != 0 ? 1 : 0) << action;
  }

  // Three words are filled so that the neighbours on both sides of the cleared middle word can be
  // checked.
  guest_fill(ctx, 0x5106d0, 0x6b, 12);
  call(ClearGameViewModeWord);
  EXPECT_EQ(ctx.read32(0x5106d4), 0u);
  EXPECT_EQ(ctx.read32(0x5106d0), 0x6b6b6b6bu);
  EXPECT_EQ(ctx.read32(0x5106d8), 0x6b6b6b6bu);
}

TEST_F(Orders, SelectionOfOwnAndOtherUnits) {
  local_turn();
  add_unit(9, 5, 5, 2);
  // The message is sent and the marks are cleared before ownership is checked, so a refusal undoes
  // neither; only the current selection is kept.
  EXPECT_EQ(call(IssueSelectOrder, 5, 5), 0) << "another player's unit";
  EXPECT_EQ(sent_codes(), (std::vector<int>{kOrderSelect}));
  EXPECT_EQ(log.front(), "send 36");
  EXPECT_EQ(log.at(1), "clear marks") << "marks are cleared also for a refused selection";
  EXPECT_EQ(selected(), 3);
  EXPECT_EQ(call(IssueSelectOrder, 4, 4), 0) << "a cell without a unit";
  EXPECT_EQ(selected(), 3);

  // A click on one cell of a unit covering several marks the unit's own cell.
  plant16(cell(3, 2) + kCellOccupantId, 3);
  // Emptying the selection first proves that the click on (3, 2) selected unit 3 through the
  // occupant id of that cell.
  select(0xffff, -1, -1);
  EXPECT_EQ(call(IssueSelectOrder, 3, 2), 1);
  EXPECT_EQ(selected(), 3);
  EXPECT_EQ(word(selection::kSelectedX), 2);
  // Class 50 marks the selected unit's own cell (2, 2), while the clicked cell (3, 2) stays plain.
  EXPECT_EQ(ctx.read8(cell(2, 2) + kCellClass), 50);
  EXPECT_EQ(ctx.read8(cell(3, 2) + kCellClass), kCellPlain);
}

TEST_F(Orders, DeselectingTakesThePointsOfAUnitThatActed) {
  set_mode(1);
  // A unit that acted (mark 3) loses its remaining points. A bonus of 255 also ends its points and
  // is itself reset to 0, while an ordinary bonus such as 2 is kept along with the points.
  struct Case {
    uint8_t state, bonus, moves_after, bonus_after;
  } cases[] = {{0, 0, 5, 0}, {3, 0, 0, 0}, {0, 255, 0, 0}, {0, 2, 5, 2}};
  for (const Case& c : cases) {
    add_unit(3, 2, 2, 1);
    select(3, 2, 2);
    plant8(unit(3) + kUnitSpecialMark, c.state);
    plant8(unit(3) + kUnitBonusMoves, c.bonus);
    EXPECT_EQ(call(IssueDeselectOrder, 2, 2), 1);
    EXPECT_EQ(ctx.read8(unit(3) + kUnitMovesLeft), c.moves_after) << int(c.state) << " " << int(c.bonus);
    EXPECT_EQ(ctx.read8(unit(3) + kUnitBonusMoves), c.bonus_after);
    EXPECT_EQ(selected(), 0xffff);
  }
}

TEST_F(Orders, SpecialOrdersByTheirTable) {
  local_turn();
  // The table holds eight entries for kinds 1 to 8, so kind k uses entry k - 1. Kinds 5 and 8
  // share the entry that carries nothing out yet still reports success.
  plant_table(kSpecialOrderTable, {0x473331, 0x47334e, 0x47338a, 0x473426, 0x473433, 0x47347a, 0x4734b6, 0x473433});
  stand_in(SetUnitOrderBytes, [](recomp::GuestContext& c, uint32_t u) {
    c.write8(u + kUnitOrderCode, 1);
    return 1;
  });
  stand_in(ExecuteSpecialOrder, [this](recomp::GuestContext&, uint32_t) { return rule_result; });
  // These are the kinds just outside the table at either end. The message goes out before the
  // range check, so it is sent even though the order is refused.
  for (int32_t kind : {0, 9}) {
    sent.clear();
    EXPECT_EQ(call(IssueSpecialOrder, 2, 2, kind), 0);
    EXPECT_EQ(sent_codes(), (std::vector<int>{kOrderSpecial})) << kind;
  }
  EXPECT_EQ(call(IssueSpecialOrder, 2, 2, 8), 1) << "the table's last kind";
  sent.clear();
  EXPECT_EQ(call(IssueSpecialOrder, 2, 2, 5), 1);
  EXPECT_EQ(sent_codes(), (std::vector<int>{kOrderSpecial, kOrderSelect})) << "the refreshed selection follows";
  EXPECT_EQ(ctx.read8(unit(3) + kUnitSpecialMark), 0) << "the kind not carried out changes nothing";

  EXPECT_EQ(call(IssueSpecialOrder, 2, 2, 1), 1);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitMovesLeft), 0);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitSpecialMark), 3);

  // Kind 1 took every point, so they are restored here. Kind 7 costs a single point, 4 to 3, and
  // the cleared mark shows that it sets mark 3 itself.
  plant8(unit(3) + kUnitMovesLeft, 4);
  plant8(unit(3) + kUnitSpecialMark, 0);
  EXPECT_EQ(call(IssueSpecialOrder, 2, 2, 7), 1);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitMovesLeft), 3);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitSpecialMark), 3);
  EXPECT_EQ(log.back(), "view changed");
  EXPECT_NE(std::find(log.begin(), log.end(), "apply view"), log.end());
  // A refused kind 7 must not charge again: the points stay at 3 instead of falling to 2.
  rule_result = 0;
  EXPECT_EQ(call(IssueSpecialOrder, 2, 2, 7), 0);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitMovesLeft), 3);
}

TEST_F(Orders, ASpecialOrderEntryLeadingToNoBodyStops) {
  set_mode(1);
  // The last entry is one past 0x473433, an address where no order body starts. Kind 8 reads that
  // entry and must stop fatally instead of being treated as a refusal.
  plant_table(kSpecialOrderTable, {0x473331, 0x47334e, 0x47338a, 0x473426, 0x473433, 0x47347a, 0x4734b6, 0x473434});
  EXPECT_FATAL(call(IssueSpecialOrder, 2, 2, 8), "");
}

TEST_F(Orders, FacingsUpToSevenTurnTheUnit) {
  set_mode(1);
  int32_t answer = 1;
  // Replaces the fixture's version, which cannot refuse. The answer is captured by reference, so
  // the test can change it between orders.
  stand_in(SetUnitFacing, [&](recomp::GuestContext&, int32_t, int32_t, uint32_t facing) {
    log.push_back("facing " + std::to_string(facing));
    return answer;
  });
  log.clear();
  EXPECT_EQ(call(IssueFacingOrder, 2, 2, 7), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"facing 7", "view changed"}));
  answer = 0;
  log.clear();
  EXPECT_EQ(call(IssueFacingOrder, 2, 2, 0), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"facing 0"})) << "a refused facing changes no view";
}

TEST_F(Orders, EachSpecialOrderBodyRunsItsRule) {
  local_turn();
  plant_table(kSpecialOrderTable, {0x473331, 0x47334e, 0x47338a, 0x473426, 0x473433, 0x47347a, 0x4734b6, 0x473433});
  std::vector<std::string> rules;
  int32_t neighbour_done = 1;
  // The comma expression records the call and then returns 1, so these rules accept every time.
  stand_in(StepUnitFlag21, [&](recomp::GuestContext&, uint32_t) { return rules.push_back("step flag"), 1; });
  stand_in(SetUnitFlag21, [&](recomp::GuestContext&, uint32_t) { return rules.push_back("set flag"), 1; });
  stand_in(ExecuteNeighbourOrder, [&](recomp::GuestContext&, uint32_t) {
    rules.push_back("neighbour");
    return neighbour_done;
  });
  stand_in(AdvanceUnitClass, [&](recomp::GuestContext&, uint32_t) { return rules.push_back("advance"), 1; });
  // Every case starts from 4 points and mark 0. The neighbour order costs a point only when its
  // rule reports 1, but it sets mark 3 and succeeds either way. Advancing the class changes
  // neither points nor mark.
  struct Case {
    int32_t kind, neighbour;
    std::string rule;
    uint8_t moves, mark;
  } cases[] = {
      {2, 1, "step flag", 4, 3}, {3, 1, "neighbour", 3, 3}, {3, 0, "neighbour", 4, 3},
      {4, 1, "advance", 4, 0},   {6, 1, "set flag", 4, 3},
  };
  for (const Case& c : cases) {
    plant8(unit(3) + kUnitMovesLeft, 4);
    plant8(unit(3) + kUnitSpecialMark, 0);
    neighbour_done = c.neighbour;
    rules.clear();
    EXPECT_EQ(call(IssueSpecialOrder, 2, 2, c.kind), 1) << c.kind;
    EXPECT_EQ(rules, std::vector<std::string>{c.rule}) << c.kind;
    EXPECT_EQ(ctx.read8(unit(3) + kUnitMovesLeft), c.moves) << c.kind << " " << c.neighbour;
    EXPECT_EQ(ctx.read8(unit(3) + kUnitSpecialMark), c.mark) << c.kind;
  }
}

TEST_F(Orders, ArrivalsTellARefusalFromSlotZero) {
  constexpr uint32_t kRecord = 0x09500000u;
  int32_t answer = 0;
  stand_in(PlaceUnit, [&](recomp::GuestContext& c, uint32_t, uint32_t at, int32_t slot) {
    EXPECT_EQ(slot, -1);
    // An answer of 0 can mean slot 0 or a refusal, and only the cell tells them apart. A free cell
    // (0xffff) receives id 0, as at (5, 5); the cell at (2, 2) keeps unit 3, so there the same
    // answer must be read as a refusal.
    if (answer >= 0 && c.read16(at + kCellOccupantId) == 0xffff) c.write16(at + kCellOccupantId, 0);
    return answer;
  });
  set_mode(1);
  EXPECT_EQ(call(IssueUnitArrival, 5, 5, kRecord, 3u), 1) << "slot 0 used";
  EXPECT_EQ(log.back(), "facing 3");
  log.clear();
  EXPECT_EQ(call(IssueUnitArrival, 2, 2, kRecord, 3u), 0) << "the cell holds a unit";
  EXPECT_TRUE(log.empty()) << "no facing after a refusal";
  answer = -1;
  EXPECT_EQ(call(IssuePlaceOrder, 6, 6, kRecord, 3u), 0);
  EXPECT_EQ(call(IssueUnitArrival, 9, 9, kRecord, 3u), 0) << "off the map";

  // Round 0 of a multi-side game uses the deployment cell up.
  answer = 4;
  stand_in(IsMultiSideGame, [&](recomp::GuestContext&) { return 1; });
  for (uint8_t round : {0, 1}) {
    set_turn(round);
    // The class is set again each time because round 0 turns 71 into 1. In round 1 it must stay
    // 71.
    set_class(1, 6, 71);
    EXPECT_EQ(call(IssuePlaceOrder, 1, 6, kRecord, 0u), 1);
    EXPECT_EQ(ctx.read8(cell(1, 6) + kCellClass), round == 0 ? 1 : 71);
  }
  // Only the deployment classes 70..73 are used up.
  set_turn(0);
  // The values sit on both sides of each limit: 70 and 73 become 1, while 69 and 74 are left as
  // they are.
  for (const auto& [cls, after] : {std::pair{69, 69}, std::pair{70, 1}, std::pair{73, 1}, std::pair{74, 74}}) {
    plant16(cell(1, 6) + kCellOccupantId, 0xffff);
    set_class(1, 6, static_cast<uint8_t>(cls));
    EXPECT_EQ(call(IssuePlaceOrder, 1, 6, kRecord, 0u), 1);
    EXPECT_EQ(ctx.read8(cell(1, 6) + kCellClass), after) << cls;
  }
}

TEST_F(Orders, ReplayedMessagesOutsideTheGameAreRefused) {
  set_mode(2);
  local_player = 0;  // another player's turn: these come from a peer
  call(DisableOrderPanel);
  constexpr uint32_t kRecord = 0x09500000u;
  // Placing reports success here, so the refusal of the cell off the map must come from the order
  // routine's own check.
  stand_in(PlaceUnit, [](recomp::GuestContext&, uint32_t, uint32_t, int32_t) { return 5; });
  stand_in(RemoveUnit, [](recomp::GuestContext&, uint32_t, uint32_t) { return 0; });
  struct Case {
    const char* what;
    std::function<int32_t()> replay;
  } cases[] = {
      {"attack from off the map", [&] { return call(IssueAttackOrder, 300, 2, 2, 2); }},
      {"special kind 0", [&] { return call(IssueSpecialOrder, 2, 2, 0); }},
      {"special kind 200", [&] { return call(IssueSpecialOrder, 2, 2, 200); }},
      {"special off the map", [&] { return call(IssueSpecialOrder, -1, 2, 1); }},
      {"select off the map", [&] { return call(IssueSelectOrder, 2, 60); }},
      {"deselect off the map", [&] { return call(IssueDeselectOrder, 8, 2); }},
      {"place off the map", [&] { return call(IssuePlaceOrder, 2, 99, kRecord, 1u); }},
      {"remove nothing", [&] { return call(IssueRemoveOrder, 5, 5); }},
  };
  for (const Case& c : cases) {
    log.clear();
    EXPECT_EQ(c.replay(), 0) << c.what;
    for (const std::string& line : log) {
      // Selecting clears the marks before it can refuse, so that entry is allowed; any other would
      // mean that a refused message had reached a rule or the view.
      EXPECT_TRUE(line == "clear marks") << c.what << ": " << line;
    }
    EXPECT_EQ(selected(), 3) << c.what;
  }
  // Facings and handles past 7 are passed on as they came: the rules that
  // read a unit's facing bound it themselves, and the move rule does not
  // read the handle.
  log.clear();
  EXPECT_EQ(call(IssuePlaceOrder, 5, 5, kRecord, 12u), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"facing 12"}));
  log.clear();
  EXPECT_EQ(call(IssueFacingOrder, 2, 2, 8), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"facing 8", "view changed"}));
  log.clear();
  EXPECT_EQ(call(IssueMoveOrder, 2, 2, 3, 3, 9), 1);
  // Handle 9 reaches the move rule unchanged. There are no cursor or draw entries, because this is
  // a peer's order, but the reaction still runs.
  EXPECT_EQ(log, (std::vector<std::string>{"route", "move 9 0", "reaction"}));
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace game::exe::test
