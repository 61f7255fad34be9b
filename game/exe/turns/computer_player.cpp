// The computer side's turn: two passes of six phases, each phase sweeping the
// unit table until no unit runs out of points in a sweep; each unit's
// behaviour body makes its fixed sequence of action calls.
#include "exe/common/shared_texts.h"
#include "exe/map/map.h"
#include "exe/shell/random.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_targets.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr int32_t kPhases = 6;
constexpr int32_t kLastBehaviour = 10;

// What behaviour does once a phase body has run, for a unit whose kUnitSpecialMark is set:
// nothing, a ComputerTurnUnit call, or setting its points to zero.
enum class Tail { kNone, kOrder, kHold };

// State of one computer turn, shared by all the steps. RunComputerPlayer drives pass and phase,
// sweep hands each eligible unit to behaviour, and off_map carries a failed cell lookup back out
// through both.
struct Turn {
  GuestContext& ctx;
  int32_t player;
  uint32_t callback;
  int32_t pass = 0;
  int32_t phase = 0;
  bool off_map = false;

  uint8_t points(uint32_t unit) const { return ctx.read8(unit + kUnitMovesLeft); }

  // A callback of 0 means that no redraw is wanted. Otherwise it is the guest address of a routine
  // without arguments, run twice per redraw.
  void redraw() {
    if (callback == 0) return;
    call_guest<Cdecl, void()>(ctx, callback);
    call_guest<Cdecl, void()>(ctx, callback);
  }

  // Attacks for as long as the attack routine reports one and spends points:
  // an attack that costs nothing would repeat for ever. A unit its own
  // attack destroyed stops too: its freed record has nothing left to attack
  // with, and its points need not have moved.
  void attack_repeatedly(uint32_t unit, int32_t kind = 8, int32_t group = 0) {
    for (;;) {
      // Taken before each attack so that the cost can be seen afterwards. From 6 points, attacks
      // costing 2 leave 4, 2 and 0, and the loop goes on until the routine returns 0.
      const uint8_t before = points(unit);
      if (ChooseAttackAction(ctx, unit, kind, group) == 0) return;
      if (ctx.read8(unit + kUnitInUse) == 0 || points(unit) >= before) return;
    }
  }

  // Below 2 points the target choice is skipped and only ComputerTurnUnit runs.
  void closing_step(uint32_t unit) {
    if (points(unit) >= 2) ChooseComputerTarget(ctx, unit);
    ComputerTurnUnit(ctx, unit);
  }

  // Move with 2 points held back, as the general behaviour does.
  void move_holding_two(uint32_t unit, int32_t mode, int32_t reach) {
    // Decided once, before the move, so that the 2 points are given back exactly when they were
    // taken. A unit with 5 points moves on 3; if the move spends all of them, it ends with 2. With
    // fewer than 2 points the move gets whatever there is.
    const bool held = points(unit) >= 2;
    if (held) ctx.write8(unit + kUnitMovesLeft, static_cast<uint8_t>(points(unit) - 2));
    ChooseMoveAction(ctx, unit, mode, 0, reach);
    if (held) ctx.write8(unit + kUnitMovesLeft, static_cast<uint8_t>(points(unit) + 2));
  }

  // Classifies cells for the other owners' units first, then acts according to the unit's greatest
  // distance, the class of its cell and a random draw. It returns without a Tail, so behaviour's
  // closing step does not apply to it.
  void general(uint32_t unit) {
    const uint32_t table = GetUnitTableBase(ctx);
    for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
      const uint32_t other = table + kUnitRecordSize * id;
      if (ctx.read8(other + kUnitInUse) == 0 || ctx.read8(other + kUnitOwner) == ctx.read8(unit + kUnitOwner)) continue;
      if (IsUnitTypeInSet(ctx, ctx.read8(other + kUnitClassIndex)) != 0) continue;
      // ClassifyCells runs while the record holds 10 extra points, so a unit with 3 left shows 13
      // during the call. The 10 must come off again, or the other side would keep them.
      ctx.write8(other + kUnitMovesLeft, static_cast<uint8_t>(points(other) + 10));
      ClassifyCells(ctx, other);
      ctx.write8(other + kUnitMovesLeft, static_cast<uint8_t>(points(other) - 10));
    }
    // True for a greatest distance of exactly 1. takes_part keeps such units out of pass 0, so k
    // can hold only in pass 1.
    const bool k = ctx.read8(unit_class_of(ctx, unit) + kClassGreatestDistance) == 1;
    // Phases 4 and 5 end here, after the classification above has already run.
    if (phase > 3) return;
    const uint32_t cell = GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
    if (cell == 0) {
      debug_log(ctx, texts::kNoCellText, 296, kComputerSourceFile);
      off_map = true;
      return;
    }
    // This block does not return: the unit goes on to the steps below with the points it has left.
    // The 2 held back from the move are there for the attacks that follow it.
    if (k && points(unit) >= 2) {
      move_holding_two(unit, 2, 0);
      attack_repeatedly(unit);
      ComputerTurnUnit(ctx, unit);
    }
    // The cell was looked up before the move above, so this is the class of the cell where the
    // unit started.
    const uint8_t cls = ctx.read8(cell + kCellClass);
    if (cls >= 30 && cls <= 34) {
      // The field is more than a used flag: 0 marks a free record, while values of 3 and up attack
      // before moving and move with reach 3 instead of 2.
      if (ctx.read8(unit + kUnitInUse) < 3) {
        ChooseMoveAction(ctx, unit, 10, 0, 2);
      } else {
        attack_repeatedly(unit);
        ChooseMoveAction(ctx, unit, 10, 0, 3);
      }
      attack_repeatedly(unit);
      closing_step(unit);
      return;
    }
    ChooseMoveAction(ctx, unit, 11, 0, 0);
    ChooseSpecialAction(ctx, unit);
    attack_repeatedly(unit);
    ChooseSpecialAction(ctx, unit);
    const int32_t r = GameRandomInt(ctx, 0, 20);
    // A draw of 11 or more goes straight to the last steps; 10 or less adds one attack, a move and
    // repeated attacks before them.
    if (r > 10) {
      finish_general(unit, k);
      return;
    }
    ChooseAttackAction(ctx, unit, 8, 0);
    if (k) {
      ChooseMoveAction(ctx, unit, 10, 0, 2);
    } else {
      move_holding_two(unit, 2, 3);
    }
    attack_repeatedly(unit);
    finish_general(unit, k);
  }

  // The general behaviour's last steps: an advancing unit moves on, attacks
  // and turns; the others close.
  void finish_general(uint32_t unit, bool k) {
    if (!k) {
      closing_step(unit);
      return;
    }
    ChooseMoveAction(ctx, unit, 10, 0, 2);
    attack_repeatedly(unit);
    ComputerTurnUnit(ctx, unit);
  }

  // Looks up the table entry for the current phase and runs the matching calls; p is the unit's
  // kind value. The comma operator keeps the calls in written order. In phase 2, body 0x40a1a3
  // attacks with kind 9 and group p, moves with mode 7 and reach 2, then attacks again.
  Tail phase_body(uint32_t unit, uint32_t table, int32_t p) {
    const uint32_t body = jump_table_target(ctx, table, static_cast<uint32_t>(phase));
    const auto move = [&](int32_t mode, int32_t param, int32_t reach) { ChooseMoveAction(ctx, unit, mode, param, reach); };
    const auto group_attack = [&] { attack_repeatedly(unit, 9, p); };
    switch (body) {
      case 0x409e2a: attack_repeatedly(unit), move(2, 0, phase), attack_repeatedly(unit); return Tail::kOrder;
      case 0x409e80: attack_repeatedly(unit), move(3, 0, 3); return Tail::kOrder;
      case 0x409eaa: attack_repeatedly(unit), move(2, 0, 4); return Tail::kOrder;
      case 0x409ed5: attack_repeatedly(unit), move(1, 0, 5); return Tail::kOrder;
      case 0x40a00e: move(6, p, phase), attack_repeatedly(unit); return Tail::kOrder;
      case 0x40a044: move(6, p, 4), attack_repeatedly(unit); return Tail::kOrder;
      case 0x40a09d: attack_repeatedly(unit), move(7, p, phase); return Tail::kOrder;
      case 0x40a0c0: attack_repeatedly(unit), move(7, p, 4); return Tail::kOrder;
      case 0x40a0e4: move(7, p, 5); return Tail::kOrder;
      case 0x40a117:
      case 0x40a139: attack_repeatedly(unit); return Tail::kHold;
      case 0x40a15b: ChooseComputerTarget(ctx, unit); return Tail::kHold;
      case 0x40a1a3: group_attack(), move(7, p, phase), group_attack(); return Tail::kOrder;
      case 0x40a1f6: group_attack(), move(7, p, 4), group_attack(); return Tail::kOrder;
      case 0x40a246: attack_repeatedly(unit), move(1, p, 5); return Tail::kOrder;
      case 0x40a29b: attack_repeatedly(unit), move(2, 0, phase), attack_repeatedly(unit); return Tail::kOrder;
      case 0x40a2ee: attack_repeatedly(unit), move(2, 0, 3); return Tail::kOrder;
      case 0x40a312: attack_repeatedly(unit), move(2, 0, 4); return Tail::kOrder;
      case 0x40a336: attack_repeatedly(unit), move(2, 0, 5); return Tail::kOrder;
      default: return Tail::kNone;  // the phase has nothing for this behaviour
    }
  }

  void behaviour(uint32_t unit) {
    const uint8_t b = ctx.read8(unit + kUnitKind);
    const int32_t p = ctx.read8(unit + kUnitKindValue);
    // Also bounds the table index below to 0..10.
    if (b > kLastBehaviour) return;
    const uint32_t body = jump_table_target(ctx, kComputerBehaviourTable, b);
    Tail tail = Tail::kNone;
    switch (body) {
      case 0x409a1b:
        general(unit);
        return;
      // These two bodies share phase 0 and differ only in phase 1; in later phases they do
      // nothing.
      case 0x409f1c:
      case 0x409f8d:
        if (phase == 0) {
          attack_repeatedly(unit);
          ChooseMoveAction(ctx, unit, 2, p, 0);
          attack_repeatedly(unit);
        } else if (phase == 1) {
          if (body == 0x409f1c) {
            WaitOrSwitchBehaviour(ctx, unit);
          } else {
            MarkUnitsNearComputer(ctx, unit);
          }
        }
        return;
      case 0x40a175:
        // With a count of zero for this value, the unit gets its saved kind and value back and
        // does nothing more in this visit. The restored kind applies from the next sweep that
        // takes the unit.
        if (CountComputerUnits(ctx, static_cast<uint32_t>(p)) == 0) {
          ctx.write8(unit + kUnitKind, ctx.read8(unit + kUnitSavedKind));
          ctx.write8(unit + kUnitKindValue, ctx.read8(unit + kUnitSavedKindValue));
          return;
        }
        tail = phase_body(unit, kComputerPhaseTableE, p);
        break;
      case 0x409e1a: tail = phase_body(unit, kComputerPhaseTableA, p); break;
      case 0x409ffe: tail = phase_body(unit, kComputerPhaseTableB, p); break;
      case 0x40a08d: tail = phase_body(unit, kComputerPhaseTableC, p); break;
      case 0x40a10b: tail = phase_body(unit, kComputerPhaseTableD, p); break;
      case 0x40a28b: tail = phase_body(unit, kComputerPhaseTableF, p); break;
      default: bad_jump_target(RunComputerPlayer.address, body);
    }
    if (tail == Tail::kNone || ctx.read8(unit + kUnitSpecialMark) == 0) return;
    if (tail == Tail::kOrder) {
      ComputerTurnUnit(ctx, unit);
    } else {
      // With no points left, the unit counts as finished in this sweep and takes_part rejects it
      // from then on.
      ctx.write8(unit + kUnitMovesLeft, 0);
    }
  }

  bool takes_part(uint32_t unit) const {
    if (ctx.read8(unit + kUnitInUse) == 0 || ctx.read8(unit + kUnitOwner) != static_cast<uint32_t>(player & 0xff) ||
        points(unit) == 0)
      return false;
    // Pass 0 takes only units with a greatest distance above 1; pass 1 takes every unit that still
    // has points.
    return pass != 0 || ctx.read8(unit_class_of(ctx, unit) + kClassGreatestDistance) > 1;
  }

  // One sweep; true when a unit finished in it. Stops early when a unit is off the map.
  bool sweep() {
    bool finished = false;
    for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
      const uint32_t unit = GetUnitTableBase(ctx) + kUnitRecordSize * id;
      if (!takes_part(unit)) continue;
      behaviour(unit);
      if (off_map) return false;
      // takes_part let the unit in with points above zero, so zero here means that it ran out
      // during this visit.
      if (points(unit) == 0) {
        finished = true;
        redraw();
      }
    }
    return finished;
  }
};

}  // namespace

GUEST_BODY(RunComputerPlayer)(GuestContext& ctx, int32_t player, int32_t value, uint32_t redraw) {
  ctx.write32(kComputerTurnValue, static_cast<uint32_t>(value));
  ctx.write32(kComputerRedrawCallback, redraw);
  SetComputerPlayerBusy(ctx, 1);
  Turn turn{ctx, player, redraw};
  turn.redraw();
  if (ComputerAttack(ctx) == 0) debug_log(ctx, 0x4c0b1cu, 181, kComputerSourceFile);
  for (turn.pass = 0; turn.pass < 2; ++turn.pass) {
    // The header has no increment because a phase repeats until a sweep finishes no unit. If the
    // first sweep finishes two units and the second none, phase 0 takes two sweeps.
    for (turn.phase = 0; turn.phase < kPhases;) {
      const bool finished = turn.sweep();
      if (turn.off_map) return 0;
      if (!finished) ++turn.phase;
    }
  }
  ClearCellMarks(ctx);
  const uint32_t table = GetUnitTableBase(ctx);
  // Units of this player that still have points after both passes get one last ComputerTurnUnit
  // call, whatever their greatest distance.
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = table + kUnitRecordSize * id;
    if (ctx.read8(unit + kUnitInUse) == 0 || ctx.read8(unit + kUnitOwner) != static_cast<uint32_t>(player & 0xff) ||
        ctx.read8(unit + kUnitMovesLeft) == 0)
      continue;
    ComputerTurnUnit(ctx, unit);
    turn.redraw();
  }
  SetComputerPlayerBusy(ctx, 0);
  return 1;
}

}  // namespace game::exe
