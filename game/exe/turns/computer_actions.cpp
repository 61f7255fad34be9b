// The computer player's actions for one unit and the cell ratings of its
// destination search. Everything they decide with lies in the unit records,
// the map cells and the marks the map searches leave in the cells.
#include <cmath>
#include <cstdlib>

#include <algorithm>

#include "exe/common/shared_texts.h"
#include "exe/map/map.h"
#include "exe/rules/unit_rules.h"
#include "exe/actions/actions.h"
#include "exe/shell/memory_helpers.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/rules/unit_rules.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_targets.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr uint8_t kRemovableDecoration = 31;
constexpr uint8_t kOrderGiven = 3;
// Reach marks are bytes, at most 255, so once the unit's own cell has set this score no cell rated
// by its mark can replace it.
constexpr int32_t kOwnCellScore = 10000;
constexpr int32_t kHeightStep = 1600;
constexpr uint8_t kTimedOwner = 252;
constexpr uint8_t kTimedType = 31;

// This byte holds the unit's points, and mark_reach also borrows it for a search budget, so it
// must be put back before anything is spent.
uint8_t points(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitMovesLeft); }
void set_points(GuestContext& ctx, uint32_t unit, uint8_t v) { ctx.write8(unit + kUnitMovesLeft, v); }
// Any value but 0 counts as in use, because ComputerAttack keeps a countdown in the same byte.
bool in_use(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitInUse) != 0; }
uint32_t ux(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitCellX); }
uint32_t uy(GuestContext& ctx, uint32_t unit) { return ctx.read8(unit + kUnitCellY); }
uint32_t unit_at(uint32_t table, uint32_t id) { return table + kUnitRecordSize * id; }

// Tells only that the cell names an occupant. The id may still lack a record, which goal_unit
// checks, and it may be the searching unit's own.
bool has_unit(GuestContext& ctx, uint32_t cell) { return ctx.read16(cell + kCellOccupantId) != kNoUnit; }

// Runs the search with the points the reach body gives; false when marking failed.
bool mark_reach(GuestContext& ctx, uint32_t unit, int32_t reach, uint8_t saved) {
  // Other values run no search and still count as success, so the caller goes on with the marks as
  // ClearCellMarks left them.
  if (reach < 0 || reach > 5) return true;
  uint8_t search = saved;
  int32_t flag = 0;
  int line = 0;  // each body reports its failure with its own line
  const uint32_t target = jump_table_target(ctx, kComputerReachTable, static_cast<uint32_t>(reach));
  switch (target) {
    case 0x40a7a7: search = saved, line = 1773; break;
    // The doubled value is kept in a byte: 60 points search with 120, but 130 points give 260 and
    // so 4.
    case 0x40a7e2: search = static_cast<uint8_t>(saved * 2), line = 1789; break;
    case 0x40a822: search = 30, flag = 1, line = 1805; break;
    case 0x40a861: search = 50, line = 1821; break;
    case 0x40a8a0: search = 100, line = 1837; break;
    case 0x40a8db: search = 250, line = 1853; break;
    default: bad_jump_target(ChooseMoveAction.address, target);
  }
  // The budget reaches MarkReachableCells through the unit record, as no argument carries it. On
  // failure the real points are put back here; on success the caller does it.
  set_points(ctx, unit, search);
  GuestFrame frame(ctx);
  const uint32_t scratch = frame.alloc(4);
  if (MarkReachableCells(ctx, unit, flag, scratch, 0) == 0) {
    set_points(ctx, unit, saved);
    debug_log(ctx, 0x4c0bacu, line, kComputerSourceFile);
    return false;
  }
  return true;
}

// The unit on a cell for a goal body; 0 (reported) when the record is missing.
uint32_t goal_unit(GuestContext& ctx, uint32_t cell, int line, bool& failed) {
  const uint32_t other = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
  if (other == 0) {
    debug_log(ctx, texts::kNoUnitText, line, kComputerSourceFile);
    failed = true;
  }
  return other;
}

// What one scan over the map carries from cell to cell. The score lives in guest memory because
// the rating routines take its address and raise it themselves, so each cell competes with the
// best one before it.
struct Search {
  GuestContext& ctx;
  uint32_t unit;
  uint32_t own_id;
  uint32_t score;  // guest word of the best score
  uint32_t best = 0;

  // The result is a cell beside the goal for the unit to stand on, not the goal cell. 0 means
  // nothing beat the score, and the earlier choice stays.
  void score_cell(uint32_t cell) {
    if (const uint32_t next = ScoreCellForUnit(ctx, cell, score, own_id); next != 0) best = next;
  }

  // False when the routine must end with 0.
  bool goal(uint32_t target, uint32_t cell, int32_t parameter) {
    // A true result only lets the scan go on, also for a rejected cell. A missing occupant record
    // is what ends the routine.
    bool failed = false;
    switch (target) {
      case 0x40a95f:
        if (has_unit(ctx, cell)) {
          const uint32_t other = goal_unit(ctx, cell, 1928, failed);
          if (failed) return false;
          if (RateCellByTypeA(ctx, unit, other) != 0) score_cell(cell);
        }
        return true;
      case 0x40a99a:
        if (has_unit(ctx, cell)) {
          const uint32_t other = goal_unit(ctx, cell, 1949, failed);
          if (failed) return false;
          if (RateCellByTypeB(ctx, unit, other) != 0) score_cell(cell);
        }
        return true;
      case 0x40a9cd:
        // Leads a single-cell unit to a cell next to the decoration, from where
        // ChooseSpecialAction can find it among the eight neighbours.
        if (ctx.read8(cell + kCellMarker) == kRemovableDecoration) score_cell(cell);
        return true;
      case 0x40a9e8:
        if (has_unit(ctx, cell)) {
          const uint32_t other = goal_unit(ctx, cell, 1982, failed);
          if (failed) return false;
          // The last argument is the most points the other unit may have left: 0 asks for a spent
          // one, 255 takes any.
          if (RateCellByTypeC(ctx, unit, other, 0) != 0 || RateCellByTypeC(ctx, unit, other, 255) != 0)
            score_cell(cell);
        }
        return true;
      case 0x40aa17:
        if (has_unit(ctx, cell)) {
          const uint32_t other = goal_unit(ctx, cell, 2013, failed);
          if (failed) return false;
          if (RateCellByTypeC(ctx, unit, other, 0) != 0 || RateCellByTypeC(ctx, unit, other, 2) != 0 ||
              RateCellByTypeC(ctx, unit, other, 255) != 0)
            score_cell(cell);
        }
        return true;
      case 0x40aa9b:
        if (ctx.read8(cell + kCellMarker) != static_cast<uint32_t>(parameter)) return true;
        if (has_unit(ctx, cell)) {
          // An occupied cell cannot be entered, so the unit heads for a place beside it. A free
          // one may itself be the destination.
          score_cell(cell);
        } else if (ctx.read8(cell + kCellReachMark) >= ctx.read_i32(score)) {
          // Twice the mark is stored, which favours the marked cell over places beside others:
          // after a mark of 40, a later cell needs a mark of at least 80.
          ctx.write32(score, 2u * ctx.read8(cell + kCellReachMark));
          best = cell;
        }
        return true;
      case 0x40aace:
        if (has_unit(ctx, cell)) {
          const uint32_t other = goal_unit(ctx, cell, 2073, failed);
          if (failed) return false;
          if (ctx.read8(other + kUnitGroupTag) == static_cast<uint32_t>(parameter)) score_cell(cell);
        }
        return true;
      case 0x40ab16:
        // Here the scanned cell itself is the candidate, and RateCellByDistance has already raised
        // the score when it returns the cell.
        if (RateCellByDistance(ctx, cell, unit, score) != 0) best = cell;
        return true;
      // The game's unused modes lead straight on to the scan's next cell, a
      // place that is none of the goal bodies and that only the table names:
      // every entry other than a body's is taken for it, so such a mode
      // selects no goal instead of stopping the run.
      default:
        return true;
    }
  }
};

}  // namespace

GUEST_BODY(ChooseMoveAction)(GuestContext& ctx, uint32_t unit, int32_t mode, int32_t parameter, int32_t reach) {
  // Nothing to do counts as success here, whereas ChooseAttackAction returns 0 for the same unit.
  if (!in_use(ctx, unit) || points(ctx, unit) == 0) return 1;
  const uint32_t own = GetMapCell(ctx, ux(ctx, unit), uy(ctx, unit));
  // A unit off the map has no cell to search from: the id the scoring passes
  // on would be read from guest address 0.
  if (own == 0) return 0;
  // Marks stay in the map cells between searches, so old ones must go before mark_reach or they
  // would be scored as this unit's.
  ClearCellMarks(ctx);
  const uint8_t saved = points(ctx, unit);
  if (!mark_reach(ctx, unit, reach, saved)) return 0;
  // The orders and the reckoning at the end work on the real points, not on a budget of up to 250.
  set_points(ctx, unit, saved);

  GuestFrame frame(ctx);
  const uint32_t score = frame.alloc(4);
  ctx.write32(score, 0);
  // The id is taken from the cell, so ScoreCellForUnit can recognise a cell this unit already
  // occupies by comparing occupants.
  Search search{ctx, unit, ctx.read16(own + kCellOccupantId), score};
  // Modes 1..12 use table entries 0..11. With another mode the scan is skipped, no cell is chosen
  // and the routine returns 0.
  if (mode >= 1 && mode <= 12) {
    const uint32_t target = jump_table_target(ctx, kComputerGoalTable, static_cast<uint32_t>(mode - 1));
    const uint32_t base = GetMapCellBase(ctx);
    const int32_t count = GetMapCellCount(ctx);
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t cell = base + kMapCellSize * static_cast<uint32_t>(i);
      if (ctx.read8(cell + kCellClass) == 0) continue;
      if (!search.goal(target, cell, parameter)) return 0;
    }
  }
  const uint32_t best = search.best;
  if (best == 0) return 0;

  const uint32_t x = ux(ctx, unit), y = uy(ctx, unit);
  const uint32_t bx = ctx.read8(best + kCellGridX), by = ctx.read8(best + kCellGridY);
  uint32_t spent = 0;
  if (ctx.read8(best + kCellClass) == kCellSpecialRange) {
    if (points(ctx, unit) == 0) return 1;
    if (ExecuteUnitOrder3(ctx, x, y, bx, by, 1) == 0) {
      debug_log(ctx, 0x4c0b9cu, 2168, kComputerSourceFile);
      return 0;
    }
    // Read after the order, so the subtraction below takes everything that is left and brings the
    // points to 0, unless the attack order adds some.
    spent = points(ctx, unit);
  } else {
    const uint32_t route = frame.alloc(8);
    if (FindRouteTo(ctx, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(bx),
                    static_cast<int32_t>(by), route, route + 4) == 0)
      return 0;
    // The move is made only when the first word is 0 and the second is not. Otherwise the routine
    // ends successfully with the points untouched.
    if (ctx.read32(route + 4) == 0 || ctx.read32(route) != 0) return 1;
    const uint32_t used = frame.alloc(4);
    // ExecuteMoveOrder gets the address of this word for the points used. If it stays 0, no points
    // are taken at the end.
    ctx.write32(used, 0);
    if (ExecuteMoveOrder(ctx, x, y, bx, by, used, 1, 255, 0) == 0) {
      debug_log(ctx, 0x4c0b8cu, 2179, kComputerSourceFile);
      return 0;
    }
    spent = ctx.read32(used);
  }
  ctx.write8(unit + kUnitSpecialMark, kOrderGiven);
  // Tested again after each order, since an order may leave the record free, and a free record
  // must get no further order or change of points.
  if (!in_use(ctx, unit)) return 1;
  ExecuteAttackOrder(ctx, unit);
  if (!in_use(ctx, unit) || spent == 0) return 1;
  // The guard keeps the byte from wrapping: 10 points less 4 gives 6, but 3 less 4 gives 0 instead
  // of 255.
  set_points(ctx, unit, spent <= points(ctx, unit) ? static_cast<uint8_t>(points(ctx, unit) - spent) : 0);
  return 1;
}

GUEST_BODY(ChooseAttackAction)(GuestContext& ctx, uint32_t unit, int32_t kind, int32_t group) {
  if (!in_use(ctx, unit)) return 0;
  const uint8_t cost = ctx.read8(unit_class_of(ctx, unit) + kClassMoveCost);
  if (points(ctx, unit) < cost) return 0;
  // The three calls build on each other: old marks are cleared, then the cells are classified for
  // this unit, and only then can the loop below read their classes.
  ClearCellMarks(ctx);
  ClassifyCells(ctx, unit);
  CheckCellClassBand30(ctx, 0);
  const uint32_t base = GetMapCellBase(ctx);
  const int32_t count = GetMapCellCount(ctx);
  uint8_t best_class = 0;
  uint32_t target = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = base + kMapCellSize * static_cast<uint32_t>(i);
    const uint8_t cls = ctx.read8(cell + kCellClass);
    if (cls < kCellAttackFirst || cls > kCellAttackLast) continue;
    bool candidate = false;
    // Kind 8 takes any attackable cell and kind 9 only one whose occupant has the given group tag.
    // Any other kind finds no candidate, so the routine returns 0.
    if (kind == 8) {
      candidate = true;
    } else if (kind == 9) {
      const uint32_t other = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
      if (other == 0) {
        debug_log(ctx, texts::kNoUnitText, 911, kComputerSourceFile);
        return 0;
      }
      candidate = ctx.read8(other + kUnitGroupTag) == static_cast<uint32_t>(group);
    }
    // The highest class wins, and of several cells with that class the last in map order.
    if (candidate && cls >= best_class) {
      best_class = cls;
      target = cell;
    }
  }
  if (target == 0 || points(ctx, unit) == 0) return 0;
  // The attack itself depends on both values, but the cost and the order code below apply either
  // way.
  if (GetComputerPlayerFlag(ctx) != 0 && GetUnitClassValue2(ctx, unit) != 0) {
    ResolveAttack(ctx, ux(ctx, unit), uy(ctx, unit), ctx.read8(target + kCellGridX), ctx.read8(target + kCellGridY), 0);
    ctx.write8(unit + kUnitSpecialMark, kOrderGiven);
  }
  set_points(ctx, unit, points(ctx, unit) > cost ? static_cast<uint8_t>(points(ctx, unit) - cost) : 0);
  ctx.write8(unit + kUnitOrderCode, 4);
  // The attack may have cost the unit its own record, so the follow-up order needs a fresh test.
  if (in_use(ctx, unit)) ExecuteAttackOrder(ctx, unit);
  // The state codes are worked out last, after the points and the order code have changed.
  ctx.write8(unit + kUnitStateCode, static_cast<uint8_t>(GetUnitStateCode(ctx, unit)));
  ctx.write8(unit + kUnitStateCode2, static_cast<uint8_t>(GetUnitStateCode2(ctx, unit)));
  return 1;
}

GUEST_BODY(ChooseSpecialAction)(GuestContext& ctx, uint32_t unit) {
  // Two points are required although only one is taken below, so a unit that comes with 2 goes on
  // with 1.
  if (!in_use(ctx, unit) || points(ctx, unit) < 2) return 0;
  GuestFrame frame(ctx);
  const uint32_t n = frame.alloc(8);
  const int32_t x = static_cast<int32_t>(ux(ctx, unit)), y = static_cast<int32_t>(uy(ctx, unit));
  for (int32_t d = 0; d < 8; ++d) {
    // No neighbour in this direction just moves on to the next, while a neighbour without a map
    // cell is reported and ends the routine.
    if (GetNeighbourCell(ctx, d, x, y, n, n + 4, 1) == 0) continue;
    const int32_t nx = ctx.read_i32(n), ny = ctx.read_i32(n + 4);
    const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
    if (cell == 0) {
      debug_log(ctx, texts::kNoCellText, 1099, kComputerSourceFile);
      return 0;
    }
    // The first match in direction order is used, so one call removes at most one decoration.
    if (ctx.read8(cell + kCellMarker) != kRemovableDecoration) continue;
    // The unit is turned towards the decoration before the sequence starts.
    ctx.write8(unit + kUnitFacing, static_cast<uint8_t>(GetDirectionTo(ctx, x, y, nx, ny)));
    PlayDecorationRemovalSequence(ctx, static_cast<uint32_t>(nx), static_cast<uint32_t>(ny), x, y);
    set_points(ctx, unit, static_cast<uint8_t>(points(ctx, unit) - 1));
    ctx.write8(unit + kUnitSpecialMark, kOrderGiven);
    return 1;
  }
  return 0;
}

GUEST_BODY(WaitOrSwitchBehaviour)(GuestContext& ctx, uint32_t unit) {
  const uint8_t left = ctx.read8(unit + kUnitKindValue);
  // While waiting, this byte counts calls: from 3 it goes to 2 and the unit loses its points for
  // the turn. At 0 the saved kind and value come back and the points are kept, so the unit can
  // still act.
  if (left != 0) {
    ctx.write8(unit + kUnitKindValue, static_cast<uint8_t>(left - 1));
    set_points(ctx, unit, 0);
  } else {
    ctx.write8(unit + kUnitKind, ctx.read8(unit + kUnitSavedKind));
    ctx.write8(unit + kUnitKindValue, ctx.read8(unit + kUnitSavedKindValue));
  }
  return 1;
}

GUEST_BODY(ChooseComputerTarget)(GuestContext& ctx, uint32_t unit) {
  const uint8_t kind = ctx.read8(unit_class_of(ctx, unit) + kClassKind);
  if (kind != 1 && kind != 4) return 1;
  SetUnitOrderBytes(ctx, unit);
  // Read only after SetUnitOrderBytes has run, so the test below sees the order as that call
  // leaves it.
  const uint8_t order = ctx.read8(unit + kUnitOrderCode);
  ctx.write8(unit + kUnitSpecialMark, kOrderGiven);
  if (order == 1) set_points(ctx, unit, 0);
  return 1;
}

GUEST_BODY(ComputerTurnUnit)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0 || !in_use(ctx, unit)) return 0;
  const uint32_t dir = FindNearestUnitDirection(ctx, ux(ctx, unit), uy(ctx, unit), 2);
  // 255 means no direction was found. A failed turn is only logged, and the unit's points are used
  // up in either case.
  if (dir != 255 && call_guest<Cdecl, int32_t(int32_t, int32_t, uint32_t, int32_t)>(
                        ctx, SetUnitFacing.address, static_cast<int32_t>(ux(ctx, unit)),
                        static_cast<int32_t>(uy(ctx, unit)), dir, 1) == 0) {
    debug_log(ctx, 0x4c0bd0u, 2514, kComputerSourceFile);
  }
  set_points(ctx, unit, 0);
  return 1;
}

GUEST_BODY(ComputerAttack)(GuestContext& ctx) {
  const uint32_t table = GetUnitTableBase(ctx);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_at(table, id);
    // For these records the in-use byte is a countdown: 3 becomes 2, then 1, and the call that
    // finds 1 sets off the attack on the unit's own cell.
    const uint8_t count = ctx.read8(unit + kUnitInUse);
    if (count == 0 || ctx.read8(unit + kUnitOwner) != kTimedOwner || ctx.read8(unit + kUnitTypeIndex) != kTimedType)
      continue;
    if (count > 1) {
      ctx.write8(unit + kUnitInUse, static_cast<uint8_t>(count - 1));
      continue;
    }
    ResolveAttack2(ctx, ux(ctx, unit), uy(ctx, unit));
    // ResolveAttack2 may already have freed the record, so it is removed only if still in use. A
    // failed removal ends the pass, leaving later records for another call.
    if (in_use(ctx, unit) && RemoveUnit(ctx, ux(ctx, unit), uy(ctx, unit)) == 0) {
      debug_log(ctx, 0x4c0bbcu, 2424, kComputerSourceFile);
      return 0;
    }
  }
  return 1;
}

// ---- ratings ----

GUEST_BODY(ScoreCellForUnit)(GuestContext& ctx, uint32_t cell, uint32_t score, uint32_t id) {
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, texts::kNoUnitText, 1182, kComputerSourceFile);
    return 0;
  }
  const bool large = ctx.read8(unit_type_of(ctx, unit) + kTypeMultiCell) == 1;
  // Starts from the caller's score, so a cell must match or beat the best of all goals scanned so
  // far.
  int32_t best = ctx.read_i32(score);
  uint32_t best_cell = 0;
  const int32_t height = ctx.read_i32(cell + kCellGroundHeight);
  GuestFrame frame(ctx);
  const uint32_t n = frame.alloc(16);
  // Returns true when the unit already stands on the candidate.
  auto consider = [&](uint32_t c) {
    // Must come before the occupant test, which would reject the unit's own cell as taken.
    if (ctx.read16(c + kCellOccupantId) == id) return true;
    if (has_unit(ctx, c)) return false;
    // Heights are compared with the goal cell in whole steps: 4799 apart gives 2 and passes, 4800
    // gives 3 and is refused.
    if (ground_height_apart(ctx, c, height) / kHeightStep > 2) return false;
    const uint8_t cls = ctx.read8(c + kCellClass);
    if (cls != kCellReached && cls != kCellSpecialRange) return false;
    const int32_t mark = ctx.read8(c + kCellReachMark);
    // On equal marks a single-cell unit takes the later cell, while a large one keeps the earlier.
    if (large ? mark > best : mark >= best) {
      best = mark;
      best_cell = c;
    }
    return false;
  };
  const int32_t x = ctx.read8(cell + kCellGridX), y = ctx.read8(cell + kCellGridY);
  for (int32_t d = 0; d < 8; ++d) {
    if (GetNeighbourCell(ctx, d, x, y, n, n + 4, 1) == 0) continue;
    const int32_t nx = ctx.read_i32(n), ny = ctx.read_i32(n + 4);
    if (!large) {
      const uint32_t c = GetMapCell(ctx, static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
      if (c == 0) continue;  // a missing cell's fields would be read from guest address 0
      if (consider(c)) {
        ctx.write32(score, kOwnCellScore);
        return c;
      }
      continue;
    }
    // A large unit needs more room, so its candidates are the neighbours of the goal's neighbours.
    // The same cell can come up several times, which changes nothing because its mark must be
    // strictly higher.
    for (int32_t e = 0; e < 8; ++e) {
      if (GetNeighbourCell(ctx, e, nx, ny, n + 8, n + 12, 1) == 0) continue;
      const uint32_t c = GetMapCell(ctx, ctx.read32(n + 8), ctx.read32(n + 12));
      if (c == 0) continue;  // a missing cell's fields would be read from guest address 0
      if (consider(c)) {
        ctx.write32(score, kOwnCellScore);
        return c;
      }
    }
  }
  // Written even when nothing was found, then with its old value. The returned 0 is what tells the
  // caller to keep its choice.
  ctx.write32(score, static_cast<uint32_t>(best));
  return best_cell;
}

GUEST_BODY(RateCellByTypeA)(GuestContext& ctx, uint32_t a, uint32_t b) {
  // Accepts a unit of another owner, unless its type is of kind 2.
  if (ctx.read8(a + kUnitOwner) == ctx.read8(b + kUnitOwner)) return 0;
  return ctx.read8(unit_type_of(ctx, b) + kTypeKind) == 2 ? 0 : 1;
}

GUEST_BODY(RateCellByTypeB)(GuestContext& ctx, uint32_t a, uint32_t b) {
  // Adds one condition to RateCellByTypeA: units whose order code is 1 are refused.
  if (ctx.read8(b + kUnitOrderCode) == 1) return 0;
  return RateCellByTypeA(ctx, a, b);
}

GUEST_BODY(RateCellByTypeC)(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t limit) {
  // The limit is compared as a byte and is inclusive: with limit 2, a unit with 2 points passes
  // and one with 3 does not.
  if (!in_use(ctx, b) || a == b || points(ctx, b) > static_cast<uint8_t>(limit)) return 0;
  if (ctx.read8(a + kUnitOwner) != ctx.read8(b + kUnitOwner)) return 0;
  return ctx.read8(unit_type_of(ctx, b) + kTypeKind) == 1 ? 1 : 0;
}

GUEST_BODY(RateCellByDistance)(GuestContext& ctx, uint32_t cell, uint32_t unit, uint32_t best) {
  const uint32_t table = GetUnitTableBase(ctx);
  const int32_t cx = ctx.read8(cell + kCellGridX), cy = ctx.read8(cell + kCellGridY);
  int32_t far = 0;
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t other = unit_at(table, id);
    if (!in_use(ctx, other) || ctx.read8(other + kUnitOwner) == ctx.read8(unit + kUnitOwner)) continue;
    const int32_t dx = static_cast<int32_t>(ux(ctx, other)) - cx, dy = static_cast<int32_t>(uy(ctx, other)) - cy;
    // Keeps the greatest distance to a unit of another owner, not the nearest, with fractions
    // dropped: 3 across and 5 down is 5.83 and counts as 5. Without such units it stays 0.
    far = std::max(far, trunc_to_i32(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
  }
  // The points are added in 32 bits that wrap, as the game's adds do: the
  // weight is the game's data, and a distance part near the top of the range
  // must not overflow a signed sum.
  uint32_t rating = static_cast<uint32_t>(trunc_to_i32(far * ctx.read_f64(kDistanceWeight)));
  GuestFrame frame(ctx);
  const uint32_t n = frame.alloc(8);
  for (int32_t d = 0; d < 8; ++d) {
    if (GetNeighbourCell(ctx, d, cx, cy, n, n + 4, 1) == 0) continue;
    const uint32_t c = GetMapCell(ctx, ctx.read32(n), ctx.read32(n + 4));
    // A missing cell's terrain would be read from guest address 0.
    if (c != 0 && ctx.read8(c + kCellTerrainIndex) == 2) ++rating;
  }
  // The position bonus, with the rated unit's own cell as the reference.
  if (static_cast<uint32_t>(cx) != ux(ctx, unit)) rating += 5;
  // Each axis counts separately: a cell in the unit's column but another row gets 5, one that
  // differs in both gets 10.
  if (static_cast<uint32_t>(cy) != uy(ctx, unit)) rating += 5;
  // Ties keep the earlier cell, and with the score starting at 0 a cell rated 0 is not chosen.
  if (static_cast<int32_t>(rating) <= ctx.read_i32(best)) return 0;
  ctx.write32(best, rating);
  return cell;
}

GUEST_BODY(CountComputerUnits)(GuestContext& ctx, uint32_t group) {
  const uint32_t table = GetUnitTableBase(ctx);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_at(table, id);
    // Stops at the first match, so the result says whether the group has a unit left, not how
    // many.
    if (in_use(ctx, unit) && ctx.read8(unit + kUnitGroupTag) == group) return 1;
  }
  return 0;
}

GUEST_BODY(MarkUnitsNearComputer)(GuestContext& ctx, uint32_t unit) {
  const uint32_t table = GetUnitTableBase(ctx);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t other = unit_at(table, id);
    if (!in_use(ctx, other) || ctx.read8(other + kUnitOwner) == ctx.read8(unit + kUnitOwner)) continue;
    const int32_t d = Distance(ctx, static_cast<int32_t>(ux(ctx, other)), static_cast<int32_t>(uy(ctx, other)),
                               static_cast<int32_t>(ux(ctx, unit)), static_cast<int32_t>(uy(ctx, unit)));
    // The value serves as a radius here, with its edge included. One unit of another owner inside
    // it is enough, and the call is given the whole group's tag, not just this unit.
    if (d <= ctx.read8(unit + kUnitKindValue)) {
      RestoreTaggedUnitKinds(ctx, ctx.read8(unit + kUnitGroupTag));
      return 1;
    }
  }
  return 0;
}

}  // namespace game::exe
