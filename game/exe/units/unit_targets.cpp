/*
 * Answers questions about a unit's surroundings for movement and targeting: what lies ahead of it,
 * which way the nearest target is, and which unit comes next in a ranking. Most routines follow
 * one path, from a position to its map cell, from the cell's occupant id to the unit record, and
 * from there to facing, owner or type. Results go back as return values, or through guest
 * addresses the caller supplies. TakeNextUnitByByte83 also changes a unit's display state, so its
 * answer depends on the calls before it.
 */
#include "exe/units/unit_targets.h"

#include "exe/common/jump_cases.h"
#include "exe/map/map.h"
#include "exe/shell/memory_helpers.h"
#include "exe/players/players.h"
#include "exe/units/unit_helpers.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

uint16_t occupant(GuestContext& ctx, uint32_t cell) { return ctx.read16(cell + kCellOccupantId); }

// The unit types that push into the cells ahead of them.
bool pushes_ahead(uint8_t type) { return type == 30 || (type >= 32 && type <= 35); }

// Kinds of unit type (UnitTypeRecord +121) that can be targets.
bool can_be_target(uint8_t kind) { return kind == 0 || kind == 1 || kind == 3; }

// Players are owners 0..3; FindNearestUnitDirection's side test takes 0..4.
constexpr uint8_t kPlayerOwnerEnd = 4;

// GetUnitFacingStep's case bodies, in code order.
constexpr int32_t kFacingSteps[8][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}};

}  // namespace

// ---- cells ahead of a unit ----

GUEST_BODY(GetFreeCellAheadMarker)(GuestContext& ctx, uint32_t id, uint32_t out_x, uint32_t out_y) {
  // Only the low 16 bits carry the id. The no-unit id returns before out_x is touched; after that,
  // -1 in out_x marks failure, and out_y is written only on success.
  const uint32_t unit_id = id & 0xFFFF;
  if (unit_id == kNoUnitId) return -1;
  ctx.write32(out_x, static_cast<uint32_t>(-1));
  const uint32_t unit = GetUnit(ctx, unit_id);
  // Callers pass units in use; a free slot's facing and cell would be read
  // through null.
  if (unit == 0) return -1;

  // GetNeighbourCell stores its results at guest addresses, so the coordinates need frame words
  // rather than C++ locals.
  GuestFrame frame(ctx);
  const uint32_t nx = frame.alloc(4);
  const uint32_t ny = frame.alloc(4);
  if (GetNeighbourCell(ctx, ctx.read8(unit + kUnitFacing), ctx.read8(unit + kUnitCellX),
                       ctx.read8(unit + kUnitCellY), nx, ny, 1) == 0)
    return -1;
  const uint32_t cell = GetMapCell(ctx, ctx.read32(nx), ctx.read32(ny));
  if (cell == 0 || occupant(ctx, cell) != kNoUnit) return -1;

  const uint8_t marker = ctx.read8(cell + kCellMarker);
  // The accepted markers form a half-open range, kAheadMarkerEnd itself being refused. Within it,
  // kAheadMarkerGated needs the unit's gate byte to be exactly 1, and kAheadMarkerNever is refused
  // for all units.
  if (marker < kAheadMarkerFirst || marker >= kAheadMarkerEnd) return -1;
  if (marker == kAheadMarkerGated && ctx.read8(unit + kUnitAheadGate) != 1) return -1;
  if (marker == kAheadMarkerNever) return -1;
  ctx.write32(out_x, ctx.read32(nx));
  ctx.write32(out_y, ctx.read32(ny));
  return marker;
}

// Answers 1 only for a unit of a pushing type whose cells ahead are unoccupied, no higher than its
// own cell and not of blocking terrain. The unit is looked up from the cell, so (x, y) must be
// where it stands now; direction is the way asked about and need not match its facing.
GUEST_BODY(IsWayAheadClear)(GuestContext& ctx, int32_t x, int32_t y, uint32_t direction) {
  const uint32_t start = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  if (start == 0) {
    debug_log(ctx, "IsWayAheadClear: no cell", 0);
    return 0;
  }
  const uint16_t id = occupant(ctx, start);
  if (id == kNoUnit) return 0;
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, "IsWayAheadClear: no unit", id);
    return 0;
  }
  if (!pushes_ahead(ctx.read8(unit + kUnitTypeIndex))) return 0;

  // The cell straight ahead and, for a diagonal, the two beside it.
  const uint8_t way = static_cast<uint8_t>(direction);
  const int32_t bx = static_cast<uint8_t>(x);
  const int32_t by = static_cast<uint8_t>(y);
  GuestFrame frame(ctx);
  struct Candidate {
    uint32_t x, y;
    int32_t inside;
  } candidates[3];
  // Slot 0 is the way itself, slots 1 and 2 the directions the two maps derive from it; the test
  // on way below relies on this order.
  const uint32_t directions[3] = {way, MapDirectionA(ctx, way) & 0xFF, MapDirectionB(ctx, way) & 0xFF};
  for (int i = 0; i < 3; ++i) {
    candidates[i].x = frame.alloc(4);
    candidates[i].y = frame.alloc(4);
    candidates[i].inside =
        GetNeighbourCell(ctx, static_cast<int32_t>(directions[i]), bx, by, candidates[i].x, candidates[i].y, 1);
  }
  // Ways 0..3 test just the cell ahead. From 4 up the move is diagonal and the side cells count
  // too, so one occupied side cell blocks it even when the diagonal cell is free.
  if (way < 4) candidates[1].inside = candidates[2].inside = 0;

  const int32_t height = ctx.read_i32(start + kCellGroundHeight);
  for (const Candidate& c : candidates) {
    // A neighbour GetNeighbourCell refused is skipped, not counted as blocked.
    if (c.inside == 0) continue;
    const uint32_t cell = GetMapCell(ctx, ctx.read32(c.x), ctx.read32(c.y));
    if (cell == 0) {
      debug_log(ctx, "IsWayAheadClear: no cell ahead", 0);
      return 0;
    }
    const uint32_t terrain = kTerrainTable + kTerrainRecordSize * ctx.read8(cell + kCellTerrainIndex);
    if (ctx.read8(terrain + kTerrainKind) == kTerrainBlocksWay) return 0;
    // Only a rise blocks: from ground height 10, a cell at 11 stops the unit, while 10 or 9 lets
    // it pass.
    if (ctx.read_i32(cell + kCellGroundHeight) > height) return 0;
    if (occupant(ctx, cell) != kNoUnit) return 0;
  }
  return 1;
}

// The unit's two bytes are read before any test of the address, so unit must be a valid record.
// Both must be nonzero before the cell is looked at.
GUEST_BODY(IsMarker70CellFreeForUnit)(GuestContext& ctx, uint32_t unit, uint32_t x, uint32_t y) {
  if (ctx.read8(unit + kUnitReadiness) == 0 || ctx.read8(unit + kUnitClassChangeAllowed) == 0) return 0;
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    debug_log(ctx, "IsMarker70CellFreeForUnit: no cell", 0);
    return 0;
  }
  if (occupant(ctx, cell) != kNoUnit) return 0;
  return ctx.read8(cell + kCellMarker) == kMarker70 ? 1 : 0;
}

// The in-use byte doubles as a count here, compared with the maximum from
// GetTypeValuePlusStrength. A friendly unit in front is tried first; if there is none, or it is at
// its maximum, the unit's own count decides.
GUEST_BODY(IsFrontOrOwnCountBelowMax)(GuestContext& ctx, uint32_t unit) {
  if (GetUnitModeCode(ctx, unit) == 0) return 0;

  GuestFrame frame(ctx);
  const uint32_t nx = frame.alloc(4);
  const uint32_t ny = frame.alloc(4);
  if (GetNeighbourCell(ctx, ctx.read8(unit + kUnitFacing), ctx.read8(unit + kUnitCellX),
                       ctx.read8(unit + kUnitCellY), nx, ny, 1) != 0) {
    const uint32_t cell = GetMapCell(ctx, ctx.read32(nx), ctx.read32(ny));
    if (cell == 0) {
      debug_log(ctx, "IsFrontOrOwnCountBelowMax: no cell", 0);
      return 0;
    }
    const uint16_t id = occupant(ctx, cell);
    if (id != kNoUnit) {
      const uint32_t front = GetUnit(ctx, id);
      if (front == 0) {
        debug_log(ctx, "IsFrontOrOwnCountBelowMax: no unit", id);
        return 0;
      }
      const uint8_t owner = ctx.read8(front + kUnitOwner);
      // In a multi-side game all player owners 0..3 count as friendly, whatever the unit's own
      // owner is.
      const bool friendly = owner == ctx.read8(unit + kUnitOwner) ||
                            (IsMultiSideGame(ctx) != 0 && owner < kPlayerOwnerEnd);
      // The front unit qualifies when its count differs from the maximum in either direction,
      // whereas the unit's own test at the end needs it to be lower.
      if (friendly &&
          ctx.read8(front + kUnitInUse) != static_cast<uint8_t>(GetTypeValuePlusStrength(ctx, front)))
        return 1;
    }
  }
  return ctx.read8(unit + kUnitInUse) < static_cast<uint8_t>(GetTypeValuePlusStrength(ctx, unit)) ? 1 : 0;
}

// ---- nearest target, facing step, unit choices ----

GUEST_BODY(FindNearestUnitDirection)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t mode) {
  const uint32_t start = GetMapCell(ctx, x, y);
  if (start == 0) {
    debug_log(ctx, "FindNearestUnitDirection: no cell", 0);
    return kNoDirection;
  }
  const uint32_t self = GetUnit(ctx, occupant(ctx, start));
  if (self == 0) {
    debug_log(ctx, "FindNearestUnitDirection: no unit", 0);
    return kNoDirection;
  }
  const uint8_t own_owner = ctx.read8(self + kUnitOwner);
  const uint8_t how = static_cast<uint8_t>(mode);

  // A best of 0 means no candidate yet, and the distance starts at the largest value so that the
  // first candidate is accepted.
  uint32_t best = 0;
  uint8_t best_class = 0;
  uint32_t best_distance = 0xFFFFFFFFu;
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    const uint8_t cell_class = ctx.read8(cell + kCellClass);
    bool taken = false;
    if (how == kNearestGradedCell) {
      taken = cell_class >= kCellAttackFirst && cell_class <= kCellAttackLast;
    } else if (how == kNearestShownEnemy || how == kNearestEnemy) {
      const uint16_t id = occupant(ctx, cell);
      if (id != kNoUnit) {
        const uint32_t other = GetUnit(ctx, id);
        if (other == 0) {
          debug_log(ctx, "FindNearestUnitDirection: no unit", id);
          return kNoDirection;
        }
        const uint8_t owner = ctx.read8(other + kUnitOwner);
        // In a multi-side game two owners below kSideOwnerEnd are on one side and never target
        // each other. Units without an owner remain targets for a player's unit.
        taken = owner != own_owner &&
                (IsMultiSideGame(ctx) == 0 || !(owner < kSideOwnerEnd && own_owner < kSideOwnerEnd));
        if (how == kNearestShownEnemy) taken = taken && ctx.read8(other + kUnitDisplayState) == kDisplayShown;
      }
    } else {
      debug_log(ctx, "FindNearestUnitDirection: bad mode", how);
      return 0;
    }
    if (!taken) continue;

    const uint16_t id = occupant(ctx, cell);
    // A graded cell is expected to hold a unit: an empty one ends the whole search instead of
    // being passed over.
    if (id == kNoUnit) return kNoDirection;
    const uint32_t target = GetUnit(ctx, id);
    if (target == 0) {
      debug_log(ctx, "FindNearestUnitDirection: no unit", id);
      return kNoDirection;
    }
    if (!can_be_target(ctx.read8(unit_type_of(ctx, target) + kTypeKind))) continue;
    const uint32_t distance = static_cast<uint32_t>(Distance(ctx, ctx.read8(cell + kCellGridX),
                                                             ctx.read8(cell + kCellGridY), x & 0xFF, y & 0xFF));
    // A candidate must have at least the best cell's class and also be strictly nearer. With class
    // 3 at distance 5 held, class 4 at distance 4 replaces it, but class 4 at distance 6 or class
    // 2 at distance 1 does not. On equal distance the earlier cell in map order stays.
    if (cell_class < best_class) continue;
    if (distance < best_distance) {
      best = cell;
      best_class = cell_class;
      best_distance = distance;
    }
  }
  if (best == 0) return kNoDirection;
  return GetDirectionTo(ctx, ctx.read8(self + kUnitCellX), ctx.read8(self + kUnitCellY),
                        ctx.read8(best + kCellGridX), ctx.read8(best + kCellGridY));
}

GUEST_BODY(GetUnitFacingStep)(GuestContext& ctx, uint32_t unit, uint32_t out_x, uint32_t out_y) {
  if (unit == 0) {
    debug_log(ctx, "GetUnitFacingStep: no unit", 0);
    return 0;
  }
  if (ctx.read8(unit + kUnitInUse) == 0) {
    debug_log(ctx, "GetUnitFacingStep: unit not in use", 0);
    return 0;
  }
  // Cleared before the facing is checked, so a bad facing leaves a zero step; the two failures
  // above leave the outputs untouched.
  ctx.write32(out_x, 0);
  ctx.write32(out_y, 0);
  const uint8_t facing = ctx.read8(unit + kUnitFacing);
  if (facing >= kDirectionCount) {
    debug_log(ctx, "GetUnitFacingStep: bad facing", facing);
    return 0;
  }
  // The jump table turns the facing into a case body, and kFacingSteps is indexed by that body,
  // not by the facing. Sorting the array by direction would give wrong steps.
  const uint32_t body = jump_case_in_code_order<kDirectionCount>(ctx, kFacingStepJumpTable, facing,
                                                                 GetUnitFacingStep.address, kDirectionCount,
                                                                 kDirectionCount);
  ctx.write32(out_x, static_cast<uint32_t>(kFacingSteps[body][0]));
  ctx.write32(out_y, static_cast<uint32_t>(kFacingSteps[body][1]));
  return 1;
}

GUEST_BODY(IsUnitTypeInSet)(GuestContext& ctx, uint32_t type) {
  // The subtraction is unsigned, so a type below kTypeSetFirst wraps to a huge value and this one
  // comparison rejects both ends.
  if (type - kTypeSetFirst >= kTypeSetCount) return 0;
  // The byte table picks one of the two entries: the first body answers 1,
  // the second 0. A byte past them would jump through whatever word follows
  // the table, no case of this switch: the run stops as at any unknown jump.
  const uint8_t entry = ctx.read8(kTypeSetByteTable + type - kTypeSetFirst);
  if (entry >= kTypeSetBodies)
    bad_jump_target(IsUnitTypeInSet.address, jump_table_target(ctx, kTypeSetJumpTable, entry));
  return jump_case_in_code_order<kTypeSetBodies>(ctx, kTypeSetJumpTable, entry, IsUnitTypeInSet.address,
                                                 kTypeSetBodies, kTypeSetBodies) == 0
             ? 1
             : 0;
}

// Hands out shown units from the highest byte 83 down, one per call. bound is the address of a
// byte that limits the value on entry and receives the chosen value. With values 40, 70 and 70 and
// a bound of 255, successive calls give the lower id at 70, the other 70, then 40, then kNoUnit
// with the bound at 0.
GUEST_BODY(TakeNextUnitByByte83)(GuestContext& ctx, uint32_t bound) {
  uint8_t best = 0;
  uint16_t chosen = kNoUnit;
  // Without a unit table (the screen between missions may ask before one is
  // made) the game would rank 200 records read from address 0.
  if (ctx.read32(kUnitTableBase) != 0) {
    for (int32_t id = 0; id < kUnitSlotCount; ++id) {
      const uint32_t unit = unit_record(ctx, static_cast<uint32_t>(id));
      if (ctx.read8(unit + kUnitInUse) == 0 || ctx.read8(unit + kUnitDisplayState) != kDisplayShown) continue;
      const uint8_t value = ctx.read8(unit + kUnitCounter83);
      if (value > ctx.read8(bound)) continue;
      // Being strict, this keeps the lowest id among equals and never picks a unit whose value is
      // 0.
      if (value > best) {
        best = value;
        chosen = static_cast<uint16_t>(id);
      }
    }
  }
  ctx.write8(bound, best);
  if (chosen != kNoUnit) {
    const uint32_t unit = GetUnit(ctx, chosen);
    // Marking the unit sensed keeps the next call from choosing it again, which the bound alone
    // cannot do for equal values. Only the record changes, not the 3D instance;
    // SaveUnitDisplayStates and RestoreUnitDisplayStates can preserve the record states around
    // such a run.
    if (unit != 0) ctx.write8(unit + kUnitDisplayState, kDisplaySensed);
  }
  return chosen;
}

}  // namespace game::exe
