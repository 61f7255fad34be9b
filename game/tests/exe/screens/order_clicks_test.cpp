// Left and second-button clicks on the map and the choice of the next unit,
// with the order routines standing in.
#include <functional>

#include "controls_fixture.h"
#include "exe/dialogs/info_pages.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/unit_targets.h"

namespace game::exe::test {
namespace {

class OrderClicks : public InGameControlsTest {
 protected:
  OrderClicks() {
    auto order2 = [this](const char* name) {
      return [this, name](recomp::GuestContext&, int32_t x, int32_t y) {
        log.push_back(std::string(name) + " " + std::to_string(x) + "," + std::to_string(y));
        return 1;
      };
    };
    stand_in(IssueSelectOrder, [this](recomp::GuestContext&, int32_t x, int32_t y) {
      log.push_back("select " + std::to_string(x) + "," + std::to_string(y));
      const uint32_t c = cell(x, y);
      const uint16_t id = ctx.read16(c + kCellOccupantId);
      // The selection changes only if the cell holds a unit of player 0; otherwise the call is
      // logged and still returns 1. The coordinates come from the unit's record, so a click on a
      // second cell would select the cell the record names.
      if (id != 0xffff && ctx.read8(unit(id) + kUnitOwner) == 0) {
        select(id, ctx.read8(unit(id) + kUnitCellX), ctx.read8(unit(id) + kUnitCellY));
      }
      return 1;
    });
    stand_in(IssueDeselectOrder, order2("deselect"));
    stand_in(IssueAttackOrder, [this](recomp::GuestContext&, int32_t x, int32_t y, int32_t tx, int32_t ty) {
      log.push_back("attack " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(tx) + "," +
                    std::to_string(ty));
      // This clears the actions of unit 1, the attacker in these tests, before the handler looks
      // at the unit again after the attack.
      if (attack_finishes) ctx.write8(unit(1) + kUnitMovesLeft, 0);
      return 1;
    });
    stand_in(IssueFacingOrder, [this](recomp::GuestContext&, int32_t, int32_t, int32_t facing) {
      log.push_back("face " + std::to_string(facing));
      return 1;
    });
    stand_in(IssueMoveOrder, [this](recomp::GuestContext&, int32_t, int32_t, int32_t tx, int32_t ty, int32_t h) {
      log.push_back("move " + std::to_string(tx) + "," + std::to_string(ty) + " " + std::to_string(h));
      return 1;
    });
    stand_in(IssueOrder3, [this](recomp::GuestContext&, int32_t, int32_t, int32_t, int32_t) {
      log.push_back("third");
      return 1;
    });
    // A kind other than 0 means the pointer is on an available button, and the click then goes to
    // SelectOrderAtCursor instead of the map.
    stand_in(UpdateOrderPanel, [this](recomp::GuestContext&, int32_t, int32_t, uint32_t) { return panel_kind; });
    stand_in(SelectOrderAtCursor, [this](recomp::GuestContext&, int32_t kind) {
      log.push_back("panel order " + std::to_string(kind));
      return 1;
    });
    stand_in(ShowTargetCellFrame, [this](recomp::GuestContext&) { log.push_back("frame up"); });
    stand_in(SpawnSelectionMarker, [this](recomp::GuestContext&) { log.push_back("marker"); });
    log_view_calls();
    stand_in(GetGamePanelState, [this](recomp::GuestContext&) { return inspect; });
    stand_in(ShowCellUnitInfo, [this](recomp::GuestContext&, uint32_t x, uint32_t y) {
      log.push_back("inspect " + std::to_string(x) + "," + std::to_string(y));
      return 1;
    });
    stand_in(SaveCamera, [this](recomp::GuestContext&) { log.push_back("save camera"); });
    stand_in(RestoreCamera, [this](recomp::GuestContext&) {
      log.push_back("restore camera");
      return 1;
    });
    stand_in(FindNearestUnitDirection, [this](recomp::GuestContext&, uint32_t, uint32_t, uint32_t) {
      return nearest_direction;
    });
    stand_in(PlayUnitSound, [this](recomp::GuestContext&, uint32_t x, uint32_t y, uint32_t kind) {
      log.push_back("voice " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(kind));
      return 1;
    });
    // The view runs from x 60 to 580 and from y 34 to 374, as 60 + 520 and 34 + 340. Both far
    // edges count as inside, which the edge rows of the decision table depend on.
    plant32(selection::kViewLeft, 60);
    plant32(selection::kViewTop, 34);
    plant32(selection::kViewWidth, 520);
    plant32(selection::kViewHeight, 340);
    // This number is what appears as "play 13" whenever a target frame goes up.
    plant32(selection::kFrameSound, 13);
    set_mouse(300, 200);
    // Round 0 is the deployment round, in which clicks on the map give no orders.
    set_turn(1);
    add_unit(1, 1, 1, 0);      // own, selected below
    add_unit(2, 5, 5, 0);      // own
    add_unit(6, 6, 2, 1);      // another player's
    // The record of unit 6 names cell 6,2, while 6,3 merely carries its id. Clicks on 6,3
    // therefore test which of the two cells the handler takes the class from.
    plant16(cell(6, 3) + kCellOccupantId, 6);  // a second cell of that unit
    set_class(6, 2, 32);
    set_class(6, 3, 32);
  }

  int32_t panel_kind = 0;
  int32_t inspect = 0;
  bool attack_finishes = false;
  // 255 stands for no enemy found, so no facing order follows; a smaller value such as 3 gives
  // "face 3".
  uint32_t nearest_direction = 255;
};

// Every row starts from the same state, changes it through its set function, clicks once and
// compares the result, the calls in order and the cell action. Rows that share a cell differ in a
// single condition, so a failing row points at one branch of the handler.
TEST_F(OrderClicks, DecisionTable) {
  struct Case {
    const char* situation;
    std::function<void()> set;
    // The inspect row passes x as 0x104 and expects cell 4, so just the low byte of the coordinate
    // may reach the inspection.
    uint32_t x, y;
    int32_t result;
    std::vector<std::string> calls;
    // The action left for the second button: 1 after class 10, 2 after the selected unit itself, 3
    // after class 60, and 0 where no frame goes up.
    int32_t action;
  } cases[] = {
      {"deployment round", [&] { set_turn(0); }, 3, 3, 1, {}, 0},
      {"available order button", [&] { panel_kind = 5; }, 3, 3, 1, {"panel order 5"}, 0},
      {"right edge inside", [&] { set_mouse(580, 374); }, 4, 4, 1, {"deselect 1,1"}, 0},
      {"past the right edge", [&] { set_mouse(581, 200); }, 4, 4, 0, {}, 0},
      {"past the bottom edge", [&] { set_mouse(300, 375); }, 4, 4, 0, {}, 0},
      {"left and top edges inside", [&] { set_mouse(60, 34); }, 4, 4, 1, {"deselect 1,1"}, 0},
      {"past the left edge", [&] { set_mouse(59, 200); }, 4, 4, 0, {}, 0},
      {"past the top edge", [&] { set_mouse(300, 33); }, 4, 4, 0, {}, 0},
      {"inspect state", [&] { inspect = 1; }, 0x104, 3, 1, {"inspect 4,3"}, 0},
      {"off the map", [] {}, 9, 3, 1, {}, 0},
      {"class 60", [&] { set_class(3, 3, 60); }, 3, 3, 1, {"play 13", "frame up"}, 3},
      {"class 10", [&] { set_class(3, 3, 10); }, 3, 3, 1, {"play 13", "frame up"}, 1},
      {"attack through the unit's cell", [] {}, 6, 3, 1,
       {"save camera", "attack 1,1 6,3", "select 1,1", "restore camera"}, 0},
      {"class 37, the last of the attack classes", [&] { set_class(6, 2, 37); }, 6, 2, 1,
       {"save camera", "attack 1,1 6,2", "select 1,1", "restore camera"}, 0},
      {"class 30, the first of the attack classes", [&] { set_class(6, 2, 30); }, 6, 2, 1,
       {"save camera", "attack 1,1 6,2", "select 1,1", "restore camera"}, 0},
      {"class 38, no attack class", [&] { set_class(6, 2, 38); }, 6, 2, 1, {}, 0},
      {"class 29, no attack class", [&] { set_class(6, 2, 29); }, 6, 2, 1, {}, 0},
      {"attack, the unit finished", [&] { attack_finishes = true; }, 6, 2, 1,
       {"save camera", "attack 1,1 6,2", "next 0", "apply view"}, 0},
      {"class 35 takes the clicked cell", [&] {
         // The unit's own cell gets a class that allows no attack, so the attack on 6,3 can come
         // only from class 35 on the clicked cell.
         set_class(6, 2, 1);
         set_class(6, 3, 35);
       }, 6, 3, 1, {"save camera", "attack 1,1 6,3", "select 1,1", "restore camera"}, 0},
      {"other classes take the unit's cell", [&] {
         // Class 34 on the clicked cell lies within the attack range 30 to 37, yet no attack
         // follows, because for it the class is read at the unit's own cell 6,2, here 1.
         set_class(6, 2, 1);
         set_class(6, 3, 34);
       }, 6, 3, 1, {}, 0},
      {"empty cell, nothing selected", [&] { select(0xffff, -1, -1); }, 3, 3, 1, {}, 0},
      {"empty cell deselects", [] {}, 3, 3, 1, {"deselect 1,1"}, 0},
      {"a unit, nothing selected", [&] { select(0xffff, -1, -1); }, 5, 5, 1,
       {"select 5,5", "marker", "apply view"}, 0},
      {"the selected unit", [] {}, 1, 1, 1, {"play 13", "frame up"}, 2},
      {"another player's unit", [&] { set_class(6, 2, 1); }, 6, 2, 1, {}, 0},
      {"an own unit without actions", [&] { plant8(unit(2) + kUnitMovesLeft, 0); }, 5, 5, 1, {}, 0},
      {"another own unit", [] {}, 5, 5, 1,
       {"deselect 1,1", "select 5,5", "voice 5,5 0", "marker", "apply view"}, 0},
      {"another own unit, pending elsewhere", [&] {
         // In a rule-word session whose phase has started, a click on another own unit that is not
         // the pending cell is refused with 0 and leaves the selection alone.
         rule_word = 1;
         set_word(selection::kOrderPhase, 0);
       }, 5, 5, 0, {}, 0},
  };
  for (const Case& c : cases) {
    // Earlier rows take the actions away from unit 1 or unit 2, so both are put back before the
    // next row.
    add_unit(1, 1, 1, 0);
    add_unit(2, 5, 5, 0);
    set_class(6, 2, 32);
    set_class(6, 3, 32);
    set_class(3, 3, kCellPlain);
    select(1, 1, 1);
    set_turn(1);
    set_mouse(300, 200);
    // Cleared so that a nonzero action found after the click was set by this row. The order phase
    // is not reset here; the last row is the one that changes it, so a row added after that one
    // would inherit phase 0.
    set_word(selection::kCellAction, 0);
    panel_kind = 0;
    inspect = 0;
    rule_word = 0;
    attack_finishes = false;
    c.set();
    // Cleared after the row's own setup, so that the log holds nothing but the calls of the click.
    log.clear();
    EXPECT_EQ(call(HandleOrderClick, c.x, c.y), c.result) << c.situation;
    EXPECT_EQ(log, c.calls) << c.situation;
    EXPECT_EQ(word(selection::kCellAction), c.action) << c.situation;
    if (c.action != 0) {
      // Whenever a frame goes up, the current handle starts at 8, whichever of the three actions
      // it is for.
      EXPECT_EQ(word(selection::kHandle), 8) << c.situation;
    }
  }
}

TEST_F(OrderClicks, AFailedFrameSoundStillPutsTheFrameUp) {
  // PlaySound answers failure here, and the handler must not give up before setting the action and
  // showing the frame.
  sound_result = 0;
  select(1, 1, 1);
  const struct {
    uint32_t x, y;
    uint8_t cls;
    // The three expected actions differ, so no row can pass on the value left by the one before,
    // although the word is not cleared in between.
    int32_t action;
  } cases[] = {{3, 3, 60, 3}, {3, 3, 10, 1}, {1, 1, kCellPlain, 2}};  // the last: the selected unit
  for (const auto& c : cases) {
    set_class(c.x, c.y, c.cls);
    log.clear();
    EXPECT_EQ(call(HandleOrderClick, c.x, c.y), 1) << int{c.cls};
    EXPECT_EQ(log, (std::vector<std::string>{"play 13", "frame up"})) << int{c.cls};
    EXPECT_EQ(word(selection::kCellAction), c.action) << int{c.cls};
  }
}

TEST_F(OrderClicks, RuleWordSessions) {
  rule_word = 1;
  select(1, 1, 1);
  // Phase 1 is the state before the first action of the session, and phase 0 the state after it
  // has started.
  set_word(selection::kOrderPhase, 1);
  EXPECT_EQ(call(HandleOrderClick, 5u, 5u), 1);
  EXPECT_EQ(word(selection::kPendingX), 5) << "before the first action each click on an own unit is pending";
  // An attack class starts the phase before the class 60 and 10 rows.
  set_class(3, 3, 80);
  EXPECT_EQ(call(HandleOrderClick, 3u, 3u), 1);
  EXPECT_EQ(word(selection::kOrderPhase), 0);
  EXPECT_EQ(word(selection::kPendingX), 3);
  // With phase 0 and the pending cell equal to the clicked one, the click goes through to the
  // usual change of selection, which begins with the deselect order.
  select(1, 1, 1);
  set_word(selection::kPendingX, 5);
  set_word(selection::kPendingY, 5);
  log.clear();
  EXPECT_EQ(call(HandleOrderClick, 5u, 5u), 1) << "the pending cell itself";
  EXPECT_EQ(log.front(), "deselect 1,1");

  // After an attack that finishes the unit, the handler is told.
  attack_finishes = true;
  // The previous click moved the selection to unit 2, so the attacker is restored and selected
  // again.
  add_unit(1, 1, 1, 0);
  select(1, 1, 1);
  log.clear();
  EXPECT_EQ(call(HandleOrderClick, 6u, 2u), 1);
  EXPECT_EQ(word(selection::kUnitFinished), 1);
  // The sequence stops at the attack: without a rule word the same click goes on with "next 0" and
  // "apply view", while here kUnitFinished is set instead and choosing the next unit is left to
  // whoever reads it.
  EXPECT_EQ(log, (std::vector<std::string>{"save camera", "attack 1,1 6,2"}));
}

TEST_F(OrderClicks, TheClassesThatStartTheOrderPhaseInARuleWordSession) {
  rule_word = 1;
  struct Case {
    uint8_t cls;
    bool starts;
  } cases[] = {{29, false}, {30, true},  {33, true},  {37, true},  {38, false}, {79, false}, {80, true},
               {81, false}, {83, true},  {84, false}, {85, true},  {86, false}, {90, true},  {91, false}};
  for (const Case& c : cases) {
    // With nothing selected no order can follow, so the three words show the effect of the cell's
    // class by itself.
    select(0xffff, -1, -1);
    set_class(3, 3, c.cls);
    set_word(selection::kOrderPhase, 1);
    // 99 lies off the test map, so a pending cell that was not written cannot be mistaken for the
    // clicked cell 3,3.
    set_word(selection::kPendingX, 99);
    set_word(selection::kPendingY, 99);
    call(HandleOrderClick, 3u, 3u);
    EXPECT_EQ(word(selection::kOrderPhase), c.starts ? 0 : 1) << int{c.cls};
    EXPECT_EQ(word(selection::kPendingX), c.starts ? 3 : 99) << int{c.cls};
    EXPECT_EQ(word(selection::kPendingY), c.starts ? 3 : 99) << int{c.cls};
  }
}

TEST_F(OrderClicks, AttackerFacesTheNearestEnemyAfterwards) {
  select(1, 1, 1);
  nearest_direction = 3;
  EXPECT_EQ(call(HandleOrderClick, 6u, 2u), 1);
  // The unit is selected after the attack and once more after turning, and the camera comes back
  // last, so that neither selection leaves the view moved.
  EXPECT_EQ(log, (std::vector<std::string>{"save camera", "attack 1,1 6,2", "select 1,1", "face 3", "select 1,1",
                                           "restore camera"}));
}

TEST_F(OrderClicks, SecondButtonHandleDistance) {
  select(1, 1, 1);
  set_word(selection::kTargetX, 4);
  set_word(selection::kTargetY, 4);
  int32_t distance = 30;
  stand_in(FindListedObjectAt, [&](recomp::GuestContext& c, int32_t, int32_t, int32_t, int32_t, uint32_t h,
                                   uint32_t d) {
    c.write32(h, 6);
    c.write32(d, static_cast<uint32_t>(distance));
    return 1u;
  });
  stand_in(SetObjectModuleValue, [this](recomp::GuestContext&, int32_t v) {
    log.push_back("frame " + std::to_string(v));
    return v;
  });
  for (int32_t d : {0, 30, 31}) {
    distance = d;
    // The click clears the action at its end, so it has to be set again for each distance.
    set_word(selection::kCellAction, 1);
    log.clear();
    EXPECT_EQ(call(HandleOrderAltClick), 1);
    // The limit is inclusive: distances 0 and 30 give handle class 1, and 31 gives 2. The orders
    // are the same for both classes.
    EXPECT_EQ(ctx.read8(selection::kHandleClass), d <= 30 ? 1 : 2) << d;
    EXPECT_EQ(log, (std::vector<std::string>{"frame 0", "move 4,4 6", "face 6", "select 4,4", "voice 1,1 1",
                                             "apply view"}));
    EXPECT_EQ(word(selection::kCellAction), 0);
  }
  // Facing only: no order before the turn; nothing without a cell action.
  set_word(selection::kCellAction, 3);
  log.clear();
  call(HandleOrderAltClick);
  EXPECT_EQ(log.at(1), "face 6");
  log.clear();
  EXPECT_EQ(call(HandleOrderAltClick), 1);
  EXPECT_TRUE(log.empty());
  // Nor in the deployment round, whatever the frame's action.
  set_turn(0);
  set_word(selection::kCellAction, 1);
  EXPECT_EQ(call(HandleOrderAltClick), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(word(selection::kCellAction), 1);
  set_turn(1);
  // A finished unit in a rule-word session keeps the cell action.
  rule_word = 1;
  plant8(unit(1) + kUnitMovesLeft, 0);
  // The action survives here, in contrast to the ordinary click above, and the target cell 4,4
  // becomes the pending cell.
  set_word(selection::kCellAction, 2);
  EXPECT_EQ(call(HandleOrderAltClick), 1);
  EXPECT_EQ(word(selection::kUnitFinished), 1);
  EXPECT_EQ(word(selection::kCellAction), 2);
  EXPECT_EQ(word(selection::kPendingX), 4);
}

// Runs the real choice of the next unit, with the searches replaced by fixed answers. Each search
// logs its own word, so the log tells which one a mode used: unit 2 from the first and the nearest
// search, unit 6 from the search after an id.
class NextUnit : public OrderClicks {
 protected:
  NextUnit() {
    // In the other tests this routine is just logged as "next 0", so the original has to be put
    // back to be tested.
    stand_in(SelectNextUnit, [](recomp::GuestContext& c, int32_t mode) { return SelectNextUnit.call_original(c, mode); });
    stand_in(FindFlaggedUnitOfPlayer, [this](recomp::GuestContext&, uint32_t) {
      log.push_back("first");
      return 2u;
    });
    stand_in(FindNearestReadyUnitOfPlayer, [this](recomp::GuestContext&, uint32_t, uint32_t id) {
      log.push_back("nearest to " + std::to_string(id));
      // Without a starting unit the nearest search finds nothing, which is how the test reaches
      // the failure path.
      return id == 0xffff ? 0xffffu : 2u;
    });
    stand_in(FindNextFlaggedUnitOfPlayer, [this](recomp::GuestContext&, uint32_t, uint32_t id) {
      log.push_back("after " + std::to_string(id));
      return 6u;
    });
    stand_in(GetUnitMoveRange, [this](recomp::GuestContext&, uint32_t) { return move_range; });
  }
  // Compared with the unit's remaining actions: at 3 or more the selection comes with voice and
  // marker, below 3 without them.
  uint8_t move_range = 3;
};

TEST_F(NextUnit, Modes) {
  plant16(selection::kNextId, 0xffff);
  select(1, 1, 1);
  for (int32_t mode : {0, 1, 9}) {
    // A next id of 0xffff marks the state right after loading. The call replaces it with 2, so it
    // must be planted again for each mode.
    plant16(selection::kNextId, 0xffff);
    log.clear();
    EXPECT_EQ(call(SelectNextUnit, mode), 1) << mode;
    EXPECT_EQ(log.front(), "first") << "right after loading any mode takes the first unit with actions";
    EXPECT_EQ(ctx.read16(selection::kNextId), 2);
    select(1, 1, 1);
  }
  log.clear();
  // Now that a next id is known, mode 0 searches from the selected unit 1 instead of taking the
  // first.
  EXPECT_EQ(call(SelectNextUnit, 0), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"nearest to 1", "deselect 1,1", "select 5,5", "voice 5,5 0", "marker"}));
  select(1, 1, 1);
  log.clear();
  // FindNextOwnUnit fills the next-unit words without selecting: no order is logged, and kNextX is
  // 6 because unit 6 stands at 6,2.
  EXPECT_EQ(call(FindNextOwnUnit, 1), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"after 1"}));
  EXPECT_EQ(word(selection::kNextX), 6);
  EXPECT_EQ(call(FindNextOwnUnit, 2), 1) << "any other mode names the unit";
  EXPECT_EQ(ctx.read16(selection::kNextId), 2);
  EXPECT_EQ(call(FindNextOwnUnit, 7), 0) << "a unit id not in use";

  // Nothing selected with a known next unit: no unit found.
  select(0xffff, -1, -1);
  log.clear();
  EXPECT_EQ(call(SelectNextUnit, 0), 0);
  EXPECT_EQ(ctx.read16(selection::kNextId), 0xffff);
  EXPECT_EQ(word(selection::kNextX), -1);
  EXPECT_EQ(word(selection::kNextY), -1);
  // Valid values are planted again so that the failed search can be seen to clear all three words
  // itself.
  plant16(selection::kNextId, 2);
  set_word(selection::kNextX, 5);
  set_word(selection::kNextY, 5);
  EXPECT_EQ(call(FindNextOwnUnit, 0), 0);
  EXPECT_EQ(ctx.read16(selection::kNextId), 0xffff);
  EXPECT_EQ(word(selection::kNextX), -1);
  EXPECT_EQ(word(selection::kNextY), -1);

  // Fewer actions than the move range: selected, without voice or marker.
  select(1, 1, 1);
  plant8(unit(2) + kUnitMovesLeft, 2);
  log.clear();
  EXPECT_EQ(call(SelectNextUnit, 9), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "deselect 1,1", "select 5,5"}));
  // As many as the move range: voice and marker.
  select(1, 1, 1);
  plant8(unit(2) + kUnitMovesLeft, 3);
  plant16(selection::kNextId, 0xffff);
  log.clear();
  EXPECT_EQ(call(SelectNextUnit, 9), 1);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "marker");

  // The second voice for a unit whose readiness is below 3.
  select(1, 1, 1);
  // Five actions are enough for the voice; readiness 2 then changes its kind from 0 to 8.
  plant8(unit(2) + kUnitMovesLeft, 5);
  plant8(unit(2) + kUnitReadiness, 2);
  plant16(selection::kNextId, 0xffff);
  log.clear();
  EXPECT_EQ(call(SelectNextUnit, 9), 1);
  EXPECT_EQ(log.at(3), "voice 5,5 8");

  // The newly selected unit turns to the nearest enemy.
  select(1, 1, 1);
  plant8(unit(2) + kUnitReadiness, 3);
  plant16(selection::kNextId, 0xffff);
  nearest_direction = 3;
  log.clear();
  EXPECT_EQ(call(SelectNextUnit, 9), 1);
  // The turn is followed by a second selection of the same unit, and voice and marker come after
  // both.
  EXPECT_EQ(log, (std::vector<std::string>{"first", "deselect 1,1", "select 5,5", "face 3", "select 5,5",
                                           "voice 5,5 0", "marker"}));
  nearest_direction = 255;

  set_turn(0);
  log.clear();
  // In the deployment round the call reports success without searching or selecting.
  EXPECT_EQ(call(SelectNextUnit, 0), 1);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace game::exe::test
