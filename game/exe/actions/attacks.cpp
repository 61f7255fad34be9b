// The attack of a unit on a cell: the area its class's pattern marks, the
// hit roll and damage rule of every marked unit, explosions that mark more
// cells, the attack's scene, the removal of the destroyed units and what the
// attack leaves on the attacker.
#include <cstdlib>

#include "exe/actions/actions.h"
#include "exe/actions/actions_common.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/objects/value_components.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/random.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace rules;
using namespace actions;

namespace actions {

void spread_explosion(GuestContext& ctx, uint32_t cell) {
  static constexpr int32_t kOrder[8][2] = {{-1, 0}, {-1, -1}, {-1, 1}, {0, -1}, {1, -1}, {1, 1}, {1, 0}, {0, 1}};
  const int32_t x = ctx.read8(cell + kCellGridX), y = ctx.read8(cell + kCellGridY);
  const int32_t z = ctx.read_i32(cell + kCellGroundHeight);
  for (const auto& d : kOrder) MarkCellNearHeight(ctx, x + d[0], y + d[1], z, kMarkSpread);
}

// Works from the class marks that Attack::resolve left, not from hit points, which are 255 again
// for a counted unit. The holds_unit test passes over a marked cell whose unit is already gone.
bool remove_destroyed_units(GuestContext& ctx) {
  return each_cell(ctx, [&](uint32_t cell) {
    if (ctx.read8(cell + kCellClass) != kMarkDestroyed || !holds_unit(ctx, cell)) return true;
    if (RemoveUnit(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY)) != 0) return true;
    debug_log(ctx, "remove_destroyed_units: removal failed");
    return false;
  });
}

void immobilise(GuestContext& ctx, uint32_t unit) {
  ctx.write8(unit + kMobility, kImmobilised);
  ctx.write8(unit + kUnitMovesLeft, 0);
}

}  // namespace actions

namespace {

constexpr uint8_t kTypeRaisedRules = 66;  // its own damage rule; no per-attack cost
constexpr uint8_t kCategoryShielded = 10;
constexpr uint8_t kCategoryArmoured = 13;
constexpr uint8_t kCategoryExplodesWhenHit = 12;
constexpr uint8_t kCategoryExplodesWhenDestroyed = 16;
constexpr uint8_t kTypeKindCountsNothing = 2;
constexpr uint8_t kCapturingClass = 47;
constexpr uint32_t kRankPerLevel = 12;
constexpr int32_t kHitBonus = 10;
// Also a signal: resolve writes 0 instead of the dealt damage to the cell's result byte when
// damage equals this value.
constexpr int32_t kExplodedDamage = 255;
// ApplyAttackDamage uses the low byte, so 1000 arrives there as 232.
constexpr int32_t kRaisedDamage = 1000;

// The damage rule of an area mark 80..85 sets the damage and may fix the
// roll and chance.
void apply_damage_rule(GuestContext& ctx, uint8_t mark, uint32_t cls, int32_t& damage, int32_t& roll,
                       int32_t& chance) {
  // The mark is used as an index without a check here. run_passes keeps out marks below kMarkMain
  // and resolve those above kMarkTarget9.
  const uint32_t target = jump_table_target(ctx, kDamageRuleTable, mark - kMarkMain);
  const int32_t class_damage = ctx.read8(cls + kClassDamage);
  switch (target) {
    case 0x46bacb: damage = class_damage; break;
    // Integer division drops the fraction: class damage 45 gives 31 here and 22 at 50 percent.
    case 0x46baeb: damage = class_damage * 70 / 100; break;
    case 0x46bb27: damage = class_damage * 50 / 100; break;
    case 0x46bb61: damage = 100; break;
    // This rule and the next fix the roll so that the cell counts as hit without damage: with the
    // later bonus of 10 the chance is 10 against a roll of 1, or 11 against 0.
    case 0x46bb6c: damage = 0, roll = 1, chance = 0; break;
    case 0x46bb80: damage = 0, chance = 1, roll = 0; break;
    default: bad_jump_target(ResolveAttack.address, target);
  }
}

// The state of one attack across its cells and passes. roll and chance are set anew for each cell,
// but damage has to stay a member: a mark above kMarkTarget9 skips the damage rule, and such a
// cell starts with the damage the previously resolved cell ended with. The *_at fields are guest
// addresses that ResolveAttack must allocate before run_passes, since the called routines write
// their answers there.
struct Attack {
  GuestContext& ctx;
  uint32_t attacker;
  int32_t damage = 0, chance = 0, roll = 0, score = 0;
  uint32_t pass = 0;
  bool rescan = false, killed = false;
  uint32_t chance_at = 0, distance_at = 0, dealt_at = 0, seen_at = 0;

  // Overwrites the unit's cover with the pass number, 0 in the first pass, and asks run_passes for
  // another round over the newly marked neighbours.
  void explode(uint32_t cell, uint32_t target) {
    ctx.write8(target + kCover, static_cast<uint8_t>(pass));
    spread_explosion(ctx, cell);
    rescan = true;
  }

  // One marked cell holding a unit; false when a lookup failed.
  bool resolve(uint32_t cell) {
    const uint32_t c = GetMapCell(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY));
    if (c == 0) return false;
    const uint32_t target = GetUnit(ctx, ctx.read16(c + kCellOccupantId));
    if (target == 0 || GetObjectRecord(ctx, ctx.read8(target + kUnitInstance)) == 0) return false;
    if (SetUnitDisplayState(ctx, target, kDisplayShown) == 0) debug_log(ctx, "ResolveAttack: target not shown");

    const uint32_t cls = unit_class_of(ctx, attacker);
    roll = GameRandomInt(ctx, 0, 100);
    // The chance comes back through chance_at. When the routine answers 0, the class's base hit
    // value takes its place.
    if (CanUnitActOn(ctx, attacker, target, ctx.read8(attacker + kUnitClassIndex), 0, 0, chance_at, distance_at) ==
        0)
      ctx.write32(chance_at, ctx.read8(cls + kClassBaseHitValue));
    chance = ctx.read_i32(chance_at);
    // Doubling comes before the damage rule, so a rule that fixes roll and chance overrides it.
    if (UnitsWithinRange(ctx, attacker) != 0) chance *= 2;
    const uint8_t mark = ctx.read8(cell + kCellClass);
    if (mark <= kMarkTarget9) apply_damage_rule(ctx, mark, cls, damage, roll, chance);

    const uint32_t type = unit_type_of(ctx, target);
    const uint8_t category = ctx.read8(type + kTypeCategory);
    const uint8_t weapon = ctx.read8(cls + kClassWeaponKind);
    // The order of these overrides matters. Both zeroing tests come before the armoured and
    // exploding cases, which need non-zero damage, so a protected unit neither takes 255 nor
    // explodes. The decoration shield follows the raised damage and cancels that too.
    if (category == kCategoryShielded && weapon != 3 && weapon != 2) damage = 0;
    if (ctx.read8(target + kUnitTypeIndex) == kTypeRaisedRules && weapon == 2) damage = kRaisedDamage;
    if (ctx.read8(cell + kCellDecorKind) == kDecorShields) damage = 0;
    // A chance of roll + 1 makes the hit certain whatever was drawn: a roll of 87 gives 88, and 98
    // after the bonus.
    if (category == kCategoryArmoured && damage != 0) damage = kExplodedDamage, chance = roll + 1;
    if (category == kCategoryExplodesWhenHit && damage != 0) {
      chance = roll + 1;
      // The blast spreads before the counter is looked at, so the neighbours are marked even when
      // the counter then absorbs this unit's own damage.
      explode(cell, target);
      damage = kExplodedDamage;
    }

    chance += kHitBonus;
    uint8_t dealt = 0;
    // Equality hits: a chance of 60 becomes 70 with the bonus, so a roll of 70 hits and 71 misses.
    if (chance < roll) {
      ctx.write8(cell + kCellClass, kMarkMissed);
    } else if (damage == 0) {
      ctx.write8(cell + kCellClass, kMarkHitNoDamage);
      // This mark immobilises instead of wounding; a unit with a counter left loses one from it
      // and keeps its mobility.
      if (mark == kMarkTarget9) {
        if (GetUnitCounter(ctx, target) == 0) immobilise(ctx, target);
        else DecrementUnitCounter(ctx, target);
      }
    } else {
      // Provisional: once damage has really been dealt, the mark becomes damaged or destroyed
      // below.
      ctx.write8(cell + kCellClass, kMarkHitNoDamage);
      if (GetUnitCounter(ctx, target) != 0) {
        damage = 0;  // the counter takes the hit
        DecrementUnitCounter(ctx, target);
      }
      if (ApplyAttackDamage(ctx, target, damage, ctx.read8(attacker + kUnitFacing), dealt_at) == 0) return false;
      dealt = ctx.read8(dealt_at);
      // Capture needs a surviving target, not dealt damage. The counter is read again after the
      // possible decrement above, so a hit that used up the last one can still capture. The new
      // owner is written before the move range and sight are worked out.
      if (ctx.read8(attacker + kUnitClassIndex) == kCapturingClass && GetUnitCounter(ctx, target) == 0 &&
          ctx.read8(target + kHitPoints) != 0) {
        ctx.write8(target + kUnitOwner, ctx.read8(attacker + kUnitOwner));
        ctx.write8(target + kUnitMovesLeft, GetUnitMoveRange(ctx, target));
        ctx.write8(target + kMobility, 0);
        if (UpdateUnitSight(ctx, target, ctx.read8(target + kUnitCellX), ctx.read8(target + kUnitCellY), seen_at) ==
            0)
          debug_log(ctx, "ResolveAttack: sight of the captured unit");
      }
      if (dealt != 0) ApplyClassTransition(ctx, attacker, target, 0, 2);
    }
    ctx.write8(cell + kCellResult, damage == kExplodedDamage ? 0 : dealt);

    if (dealt != 0) {
      if (ctx.read8(target + kHitPoints) != 0) {
        ctx.write8(cell + kCellClass, kMarkDamaged);
      } else {
        ctx.write8(cell + kCellClass, kMarkDestroyed);
        if (category == kCategoryExplodesWhenDestroyed) explode(cell, target);
      }
    }

    // Counting happens while hit points are 0, then 255 replaces them, so this death isn't found
    // again through a zero. Removal relies on the cell's destroyed mark instead.
    if (ctx.read8(target + kHitPoints) == 0) {
      ctx.write8(target + kHitPoints, 255);
      count_destroyed(target, type);
    } else if (ctx.read8(target + kCover) != 255) {
      // A wounded unit loses 2 readiness. The other branch also covers a miss, because damage
      // still holds what the shot would have dealt, so being shot at costs 1. A cover of 255
      // exempts the unit from both.
      if (ctx.read8(cell + kCellClass) == kMarkDamaged) LowerUnitReadiness(ctx, target, 2);
      else if (damage != 0) LowerUnitReadiness(ctx, target, 1);
    }
    return true;
  }

  // Losses, kills and experience of a destroyed target.
  void count_destroyed(uint32_t target, uint32_t type) {
    if (damage <= 0) return;
    killed = true;
    if (ctx.read8(type + kTypeKind) == kTypeKindCountsNothing) return;
    CountUnitEventB(ctx, target);
    if (ctx.read8(target + kUnitOwner) == ctx.read8(attacker + kUnitOwner)) return;
    CountUnitEventC(ctx, target);
    CountUnitEventA(ctx, attacker);
    const uint32_t value = ctx.read8(type + kTypeGainAmount);
    score += trunc_to_i32(ScaleStrengthGain(ctx, attacker, value));
    AddSecondStrengthGain(ctx, attacker, value);
    AddStrengthGain(ctx, attacker, value);
    RaiseUnitByte83(ctx, attacker, 1);
  }

  // Passes over the map until no explosion asks for another; false when a
  // lookup failed.
  bool run_passes() {
    do {
      rescan = false;
      const bool done = each_cell(ctx, [&](uint32_t cell) {
        if (!in_band(ctx.read8(cell + kCellClass), kMarkMain, kMarkMain + 9) || !holds_unit(ctx, cell)) return true;
        return resolve(cell);
      });
      if (!done) return false;
      ++pass;
    } while (rescan);
    return true;
  }
};

// Undoes nothing: marks, damage and facing set before the failure stay.
int32_t fail(GuestContext& ctx, const char* why) {
  debug_log(ctx, why);
  return 0;
}

}  // namespace

GUEST_BODY(ImmobiliseUnit)(GuestContext& ctx, uint32_t unit) {
  immobilise(ctx, unit);
  return 1;
}

// Damage and marks are settled first, then the scene is played from them, and the destroyed units
// are removed after that, so they still exist while it plays. Rank, shots, points and the script
// event follow for a surviving attacker.
GUEST_BODY(ResolveAttack)(GuestContext& ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t follow_up) {
  const uint32_t from = GetMapCell(ctx, static_cast<uint32_t>(x1), static_cast<uint32_t>(y1));
  if (from == 0) return fail(ctx, "ResolveAttack: no attacker cell");
  const uint32_t attacker = GetUnit(ctx, ctx.read16(from + kCellOccupantId));
  if (attacker == 0) return fail(ctx, "ResolveAttack: no attacker");
  const uint32_t record = GetObjectRecord(ctx, ctx.read8(attacker + kUnitInstance));
  if (record == 0) return fail(ctx, "ResolveAttack: no attacker instance");

  // An attack on any cell of a unit aims at the unit's own cell.
  uint32_t target = 0;
  if (const uint32_t to = GetMapCell(ctx, static_cast<uint32_t>(x2), static_cast<uint32_t>(y2));
      to != 0 && holds_unit(ctx, to)) {
    target = GetUnit(ctx, ctx.read16(to + kCellOccupantId));
    // Facing, area, aim, effect and the event's coordinates all use the redirected cell from here
    // on.
    if (target != 0) x2 = ctx.read8(target + kUnitCellX), y2 = ctx.read8(target + kUnitCellY);
  }

  // Taken before the passes, because kills raise the rank points and the level gain is measured
  // against this value.
  const uint8_t rank_before = ctx.read8(attacker + kRankPoints);
  if (follow_up == 0) ApplyClassTransition(ctx, attacker, target, -1, 0);
  if (const uint32_t limit = GetUnitClassValue2(ctx, attacker); limit != kNoLimit) {
    // Puts the capturing class at its shot limit, the condition for CheckWeaponMalfunction to act,
    // so each of its attacks risks a malfunction.
    if (ctx.read8(attacker + kUnitClassIndex) == kCapturingClass) ctx.write8(attacker + kShots, static_cast<uint8_t>(limit));
    if (CheckWeaponMalfunction(ctx, attacker) == 0) return fail(ctx, "ResolveAttack: malfunction failed");
    // A jammed or destroyed attacker is a finished attack, not a failure. The area isn't marked
    // yet, so no marks are left behind.
    if (ctx.read8(attacker + kHitPoints) == 0 || ctx.read8(attacker + kWeaponState) != 0) return 1;
  }
  if (SetUnitDisplayState(ctx, attacker, kDisplayShown) == 0) debug_log(ctx, "ResolveAttack: attacker not shown");
  // Must come before MarkAttackArea, which is given the facing read back from the unit; the armour
  // side in ApplyAttackDamage depends on it too.
  SetUnitFacing(ctx, x1, y1, GetDirectionTo(ctx, x1, y1, x2, y2));
  MarkAttackArea(ctx, ctx.read8(attacker + kUnitClassIndex), x2, y2, ctx.read8(attacker + kUnitCellX),
                 ctx.read8(attacker + kUnitCellY), ctx.read8(attacker + kUnitFacing));
  const int64_t part = aim_attack(ctx, attacker, record, x2, y2);
  if (part < 0) return fail(ctx, "ResolveAttack: aim failed");

  // Cleared here and tested after the scene: if it was set in between, the aimed part is not used
  // again.
  ctx.write32(kReplacementFlag, 0);
  ReplaceUnitOnCell(ctx, attacker, 0, 0);
  GuestFrame frame(ctx);
  Attack attack{ctx, attacker};
  attack.chance_at = frame.alloc(4);
  attack.distance_at = frame.alloc(4);
  attack.dealt_at = frame.alloc(4);
  attack.seen_at = frame.alloc(4);
  ctx.write32(attack.chance_at, 0);
  ctx.write32(attack.distance_at, 0);
  ctx.write32(attack.dealt_at, 0);
  if (!attack.run_passes()) return fail(ctx, "ResolveAttack: a marked cell failed");

  if (attack.killed) PlayUnitSound(ctx, static_cast<uint32_t>(x1), static_cast<uint32_t>(y1), 2);
  if (PlayAttackEffect(ctx, x1, y1, x2, y2, follow_up, attack.score) == 0) debug_log(ctx, "ResolveAttack: effect");
  if (ctx.read32(kReplacementFlag) == 0 && ctx.read32(record + kInstanceObject) != 0 && part != 0)
    QueryObjectStatic(ctx, ctx.read32(record + kInstanceObject), static_cast<uint32_t>(part));
  if (!remove_destroyed_units(ctx)) return 0;
  // An attacker lost in its own attack ends here, without costs, transition or script event.
  if (ctx.read8(attacker + kHitPoints) == 0) return 1;

  const uint32_t type = unit_type_of(ctx, attacker);
  // Twelve points make a level: going from 23 to 24 raises it from 1 to 2, and the sequence gets
  // the difference of 1.
  const uint32_t new_level = ctx.read8(attacker + kRankPoints) / kRankPerLevel;
  const uint32_t old_level = rank_before / kRankPerLevel;
  if (old_level < new_level && ctx.read8(type + kTypeKind) == 0)
    PlayActionSequence4(ctx, ctx.read8(attacker + kUnitCellX), ctx.read8(attacker + kUnitCellY),
                        static_cast<int32_t>(new_level - old_level));
  SetUnitFacing(ctx, x1, y1, GetDirectionTo(ctx, x1, y1, x2, y2));
  // The limit is fetched again because the transition after a damaging hit may have changed the
  // attacker's class. The count stops at the limit.
  if (const uint32_t limit = GetUnitClassValue2(ctx, attacker);
      limit != kNoLimit && ctx.read8(attacker + kShots) < limit)
    ctx.write8(attacker + kShots, static_cast<uint8_t>(ctx.read8(attacker + kShots) + 1));
  const uint32_t cls = unit_class_of(ctx, attacker);
  if (ctx.read8(cls + kClassRequirementKind) != kNoLimit && ctx.read8(attacker + kUnitTypeIndex) != kTypeRaisedRules)
    ctx.write8(attacker + kAdvancePoints,
               static_cast<uint8_t>(ctx.read8(attacker + kAdvancePoints) - ctx.read8(cls + kClassAttackCost)));
  // Runs after the cost is taken, so the class that made the attack pays for it and not the one it
  // turns into.
  if (follow_up == 0) ApplyClassTransition(ctx, attacker, 0, ctx.read_i32(attack.distance_at), 1);
  ReplaceUnitOnCell(ctx, attacker, 0, 1);

  // The variables must be set before RunScript, which reads the event from them. A failing script
  // is logged and the attack still counts as resolved.
  SetScriptEventVar(ctx, 'A', 3);
  SetScriptEventVar(ctx, 'B', x2);
  SetScriptEventVar(ctx, 'C', y2);
  if (RunScript(ctx, ctx.read_i32(kMissionScriptBlock)) == 0) debug_log(ctx, "ResolveAttack: attack event");
  return 1;
}

}  // namespace game::exe
