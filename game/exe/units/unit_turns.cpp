// Per-turn bookkeeping of the units: the start of a player's turn, the units
// of absent sides at mission load, and the order marks of the special orders
// with their per-player sequence numbers.
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// The counters are dwords in a row, one per player. Nothing is checked here, so each caller keeps
// `player` below kPlayerCount before it reads or writes through the address.
constexpr uint32_t sequence_counter(uint32_t player) { return kOrderSequenceCounters + 4 * player; }

// Readiness recovers toward the strength level: one step while the moves are
// ended by order, then two with a unit within range, else one (a readiness of
// 0 stays without one in range). The level is asked again at each test.
void recover_readiness(GuestContext& ctx, uint32_t unit) {
  const uint32_t at = unit + kUnitReadiness;
  const uint8_t readiness = ctx.read8(at);
  // 0xff is left alone whatever the level is. A readiness above the level is not filtered out
  // here: it fails the "below the level" tests further down and is brought down to the level, so
  // 12 at level 10 becomes 10.
  if (readiness == 0xff || readiness == GetUnitStrengthLevel(ctx, unit)) return;
  // This step stops short of the level, the later ones may land on it. At level 10 with the moves
  // ended and a unit in range, 5 goes to 6 and then 8, while 8 goes to 9 and then 10.
  if (ctx.read8(unit + kUnitOrderCode) == kOrderMovesEnded &&
      ctx.read8(at) + 1 < static_cast<int32_t>(GetUnitStrengthLevel(ctx, unit)))
    ctx.write8(at, static_cast<uint8_t>(ctx.read8(at) + 1));
  if (UnitsWithinRange(ctx, unit) != 0) {
    if (ctx.read8(at) + 2 < static_cast<int32_t>(GetUnitStrengthLevel(ctx, unit)))
      ctx.write8(at, static_cast<uint8_t>(ctx.read8(at) + 2));
    else
      ctx.write8(at, GetUnitStrengthLevel(ctx, unit));
  } else if (ctx.read8(at) != 0) {
    if (ctx.read8(at) + 1 < static_cast<int32_t>(GetUnitStrengthLevel(ctx, unit)))
      ctx.write8(at, static_cast<uint8_t>(ctx.read8(at) + 1));
    else
      ctx.write8(at, GetUnitStrengthLevel(ctx, unit));
  }
}

// Each value steps once: 5, 4, 3, 0 and 2, 1, 0.
uint8_t next_status(uint8_t status) {
  // One byte holds two separate countdowns: 3 drops straight to 0 and does not run on into 2. A
  // status of 0 or above 5 stays as it is.
  switch (status) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 0;
    case 4: return 3;
    case 5: return 4;
    default: return status;
  }
}

}  // namespace

// Runs once over the slots for the units of `player`. The steps depend on each other: what last
// turn's order code tells must be read before the code is cleared, and a failed visibility pass
// returns 0 before any counter or unit is changed here.
GUEST_BODY(BeginPlayerUnitsTurn)(GuestContext& ctx, uint32_t player) {
  if (RecomputeUnitVisibility(ctx, player) == 0) {
    debug_log(ctx, "turn start: visibility failed");
    return 0;
  }
  // The counters of all players restart, not just this player's; numbering then begins again at 1
  // in SetUnitOrderBytes.
  for (uint32_t p = 0; p < static_cast<uint32_t>(kPlayerCount); ++p) ctx.write32(sequence_counter(p), 0);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    if (ctx.read8(unit + kUnitOwner) != player || ctx.read8(unit + kUnitInUse) == 0) continue;
    // Must come before the order code is reset below, since the extra step is given only to a unit
    // whose moves were ended by order.
    recover_readiness(ctx, unit);
    // Only a used-up mark is cleared. A bonus not yet taken by StepUnitFlag21 is carried into this
    // turn.
    if (ctx.read8(unit + kUnitBonusMoves) == kBonusUsed) ctx.write8(unit + kUnitBonusMoves, 0);
    ctx.write8(unit + kUnitTurnStartY, ctx.read8(unit + kUnitCellY));
    ctx.write8(unit + kUnitTurnStartX, ctx.read8(unit + kUnitCellX));
    ctx.write8(unit + kUnitTurnByte, 0);
    // Keeps the one fact about the old order that outlives the reset two lines on;
    // RefreshUnitState still runs with the old code in place.
    ctx.write8(unit + kUnitHeldOrder, ctx.read8(unit + kUnitOrderCode) == kOrderMovesEnded ? 1 : 0);
    RefreshUnitState(ctx, unit);
    ctx.write8(unit + kUnitOrderCode, kOrderNone);
    const uint8_t unit_class = ctx.read8(unit + kUnitClassIndex);
    // A class with 0xff in this field does not count its units' recovery down.
    if (ctx.read8(unit_class_record(unit_class) + kClassKeepsRecovery) != 0xff) {
      const int32_t step = (unit_class == 4 || unit_class == 6 || unit_class == 41) ? 2 : 1;
      // Worked out as a signed value so that passing zero shows: a counter of 1 with step 2 gives
      // -1 and is stored as 0, not 255.
      const int32_t counter = ctx.read8(unit + kUnitRecoveryCounter) - step;
      ctx.write8(unit + kUnitRecoveryCounter, static_cast<uint8_t>(counter < 0 ? 0 : counter));
    }
    ctx.write8(unit + kUnitOrderSequence, 0);
    const uint8_t current_class = ctx.read8(unit + kUnitClassIndex);
    // At most one class step per turn, and only from class 20 on. A class that names itself as its
    // next one is the end of its chain.
    if (ctx.read8(unit_class_record(current_class) + kClassAdvanceTo) != current_class && current_class >= 20)
      AdvanceUnitClass(ctx, unit);
    ctx.write8(unit + kUnitStatusCountdown, next_status(ctx.read8(unit + kUnitStatusCountdown)));
  }
  return 1;
}

// Units that stay get their panel values computed; removed ones are skipped, as are those whose
// removal failed, which is only logged.
GUEST_BODY(RemoveUnitsOfAbsentPlayers)(GuestContext& ctx) {
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    if (ctx.read8(unit + kUnitInUse) == 0) continue;
    const uint8_t owner = ctx.read8(unit + kUnitOwner);
    bool remove = false;
    // An owned unit goes when its player's slot state is 0, unless its type is of the kind that
    // stays. An ownerless one goes only with more than one active player in a game that is not
    // multi-side.
    if (owner != kNoOwner) {
      remove = GetPlayerSlotState(ctx, owner) == 0 &&
               ctx.read8(unit_type_of(ctx, unit) + kTypeKind) != kTypeKindStays;
    } else {
      remove = CountActivePlayers(ctx) > 1 && IsMultiSideGame(ctx) == 0;
    }
    if (remove) {
      // RemoveUnit works by position, so it takes the unit the map cell names as its occupant, not
      // this record directly.
      if (RemoveUnit(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY)) == 0)
        debug_log(ctx, "absent players: unit not removed");
      continue;
    }
    ComputeUnitPanelValues(ctx, unit);
  }
}

// Rebuilds the counters from the sequence numbers stored in the units: each ends at the highest
// one found for its owner. Units numbered 3, 1 and 5 bring a counter of 0 to 5, and the next order
// gets 6. Counters are only raised, not zeroed first.
GUEST_BODY(RestoreOrderCounters)(GuestContext& ctx) {
  if (ctx.read32(kUnitTableBase) == 0) return 0;
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    if (ctx.read8(unit + kUnitInUse) == 0 || ctx.read8(unit + kUnitOrderCode) != kOrderSequenced) continue;
    // Only players 0..3 have a counter: an ownerless unit's (owner 255) would
    // be read and raised far past the four.
    const uint8_t owner = ctx.read8(unit + kUnitOwner);
    if (owner >= kPlayerCount) continue;
    const int32_t sequence = ctx.read8(unit + kUnitOrderSequence);
    if (sequence >= ctx.read_i32(sequence_counter(owner)))
      ctx.write32(sequence_counter(owner), static_cast<uint32_t>(sequence));
  }
  return 1;
}

GUEST_BODY(SetUnitOrderBytes)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0) {
    debug_log(ctx, "order bytes: no unit");
    return 0;
  }
  // A unit without the class flag is refused without a log line, and neither its bytes nor the
  // counter change.
  if (GetUnitClassFlag(ctx, unit) == 0) return 0;
  const uint8_t owner = ctx.read8(unit + kUnitOwner);
  // The counters are kept for players 0..3 only: an ownerless unit's would be
  // written far past the four.
  if (owner >= kPlayerCount) {
    debug_log(ctx, "order bytes: no player's unit");
    return 0;
  }
  // Raised before use, so the first order of a turn is number 1 and differs from the 0 written at
  // the turn start. Marking the same unit again gives it a new, later number.
  const uint32_t counter = ctx.read32(sequence_counter(owner)) + 1;
  ctx.write8(unit + kUnitOrderCode, kOrderSequenced);
  ctx.write32(sequence_counter(owner), counter);
  ctx.write8(unit + kUnitOrderSequence, static_cast<uint8_t>(counter));
  return 1;
}

GUEST_BODY(SetUnitFlag21)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0) {
    debug_log(ctx, "end moves: no unit");
    return 0;
  }
  // This code is what BeginPlayerUnitsTurn looks for at the next turn start, for the extra
  // readiness step and the held-order byte.
  ctx.write8(unit + kUnitOrderCode, kOrderMovesEnded);
  ctx.write8(unit + kUnitMovesLeft, 0);
  return 1;
}

GUEST_BODY(StepUnitFlag21)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0) {
    debug_log(ctx, "bonus moves: no unit");
    return 0;
  }
  const uint8_t bonus = ctx.read8(unit + kUnitBonusMoves);
  // The used mark makes the bonus a one-time gain: a second call returns 0 until the owner's next
  // turn start clears the mark.
  if (bonus == 0 || bonus == kBonusUsed) return 0;
  ctx.write8(unit + kUnitMovesLeft, static_cast<uint8_t>(ctx.read8(unit + kUnitMovesLeft) + bonus));
  ctx.write8(unit + kUnitBonusMoves, kBonusUsed);
  return 1;
}

}  // namespace game::exe
