// The damage of one hit, and the blast without an attacker that the
// second-kind decorations set off. Damage is byte arithmetic throughout.
#include "exe/actions/actions.h"
#include "exe/actions/actions_common.h"
#include "exe/display/options.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/sequences/sequences.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace rules;
using namespace actions;

namespace {

// Rolls the damage of a hit, takes it off the unit's hit points and reports the amount through a
// guest address. The blast marks cells around a centre, puts each marked unit through that same
// roll, and turns the outcome into cell marks, event counts and cover changes. Units that explode
// spread the blast, so the map is walked again until a pass sets off none. The effect and the
// removal of destroyed units come last.
constexpr uint8_t kTypeUnharmed = 35;
constexpr uint8_t kFixedDamage = 254;  // takes exactly two hit points
constexpr uint8_t kCategoryExplodesWhenHit = 12;
constexpr uint32_t kBlastClass = 36;
constexpr int32_t kBlastDamage = 30;
// Cut to a byte this becomes 232 (1000 - 3 * 256), and the rolls work from that.
constexpr int32_t kExplosionDamage = 1000;

}  // namespace

GUEST_BODY(ApplyAttackDamage)(GuestContext& ctx, uint32_t unit, int32_t damage, uint32_t attacker_facing,
                              uint32_t dealt_out) {
  if (ctx.read8(unit + kUnitTypeIndex) == kTypeUnharmed) {
    ctx.write8(dealt_out, 0);
    return 1;
  }
  const auto d = static_cast<uint8_t>(damage);
  const uint8_t hit_points = ctx.read8(unit + kHitPoints);
  if (d == kFixedDamage) {
    ctx.write8(unit + kHitPoints, hit_points <= 2 ? 0 : static_cast<uint8_t>(hit_points - 2));
    ctx.write8(dealt_out, 2);
    return 1;
  }

  // The low end is half the damage rounded up: 30 gives 31 >> 1 = 15. The option word raises the
  // upper bound by 0, 1 or 2; an unknown word leaves v at d, unrolled.
  const int32_t first = static_cast<uint8_t>(d + 1) >> 1;
  uint8_t v = d;
  switch (GetOptionWord6(ctx)) {
    case 0: v = static_cast<uint8_t>(GameRandomInt(ctx, first, d)); break;
    case 1: v = static_cast<uint8_t>(GameRandomInt(ctx, first, d + 1)); break;
    case 2: v = static_cast<uint8_t>(GameRandomInt(ctx, first, d + 2)); break;
    default: debug_log(ctx, "ApplyAttackDamage: bad option word 6");
  }
  const uint8_t cover = ctx.read8(unit + kCover);
  // Less cover means more damage: cover 0 adds two further rolls, cover 1 adds one, and 2 or more
  // adds none.
  for (int portions = cover == 0 ? 2 : cover == 1 ? 1 : 0; portions > 0; --portions)
    v = static_cast<uint8_t>(v + GameRandomInt(ctx, 0, d + 1));

  // From behind: the unit's facing or the direction next to it either way.
  const uint32_t facing = ctx.read8(unit + kUnitFacing);
  const bool behind = attacker_facing == MapDirectionB(ctx, facing) || attacker_facing == facing ||
                      attacker_facing == MapDirectionA(ctx, facing);
  const uint8_t armour = ctx.read8(unit + (behind ? kRearArmour : kFrontArmour));
  uint8_t roll = 0;
  if (armour != 0) {
    const int32_t half = armour >> 1;
    roll = static_cast<uint8_t>(GameRandomInt(ctx, half, armour));
    if (roll < half) roll = static_cast<uint8_t>(GameRandomInt(ctx, half, armour));
  }
  // Tested before subtracting because a byte would wrap: 5 - 8 must give 0, not 253.
  v = v < roll ? 0 : static_cast<uint8_t>(v - roll);

  // Three quarters, rounded down: 30 becomes 90 >> 2 = 22. The product is an int, so it may pass
  // 255.
  if ((CountActivePlayers(ctx) >= 2 || ctx.read8(kGameMode) == 2) && IsMultiSideGame(ctx) == 0)
    v = static_cast<uint8_t>((v * 3) >> 2);
  ctx.write8(unit + kHitPoints, v < hit_points ? static_cast<uint8_t>(hit_points - v) : 0);
  // Not capped at the hit points: a unit with 5 left that takes 12 drops to 0 and reports 12.
  ctx.write8(dealt_out, v);
  return 1;
}

GUEST_BODY(ResolveAttack2)(GuestContext& ctx, int32_t x, int32_t y) {
  if (GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) == 0) {
    debug_log(ctx, "ResolveAttack2: centre off the map");
    return 0;
  }
  FocusCameraOnUnit(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y), 5, 2, 0, 1);
  MarkAttackArea(ctx, kBlastClass, x, y, 0, 0, 0);

  GuestFrame frame(ctx);
  const uint32_t dealt_at = frame.alloc(4);
  uint32_t pass = 0;
  bool rescan = false;
  const auto resolve = [&](uint32_t cell) {
    const uint32_t c = GetMapCell(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY));
    if (c == 0) return false;
    const uint32_t unit = GetUnit(ctx, ctx.read16(c + kCellOccupantId));
    if (unit == 0 || GetObjectRecord(ctx, ctx.read8(unit + kUnitInstance)) == 0) return false;
    if (SetUnitDisplayState(ctx, unit, kDisplayShown) == 0) debug_log(ctx, "ResolveAttack2: unit not shown");

    int32_t damage = ctx.read8(cell + kCellDecorKind) == kDecorShields ? 0 : kBlastDamage;
    if (ctx.read8(unit_type_of(ctx, unit) + kTypeCategory) == kCategoryExplodesWhenHit) {
      // The pass number becomes the cover, so a unit exploding in pass 0 takes two extra rolls, in
      // pass 1 one, later none. This must precede the damage call, which reads the cover.
      ctx.write8(unit + kCover, static_cast<uint8_t>(pass));
      spread_explosion(ctx, cell);
      // The spread may reach cells this walk has already passed, hence another pass.
      rescan = true;
      damage = kExplosionDamage;
    }
    ctx.write8(cell + kCellClass, kMarkHitNoDamage);
    // 255 fills the attacker's facing, as a blast has no attacker.
    if (ApplyAttackDamage(ctx, unit, damage, 255, dealt_at) == 0) return false;
    const uint8_t dealt = ctx.read8(dealt_at);
    ctx.write8(cell + kCellResult, dealt);
    // Must run before the hit points are set to 255 below, which would make a destroyed unit look
    // merely damaged.
    if (dealt != 0) ctx.write8(cell + kCellClass, ctx.read8(unit + kHitPoints) != 0 ? kMarkDamaged : kMarkDestroyed);

    const uint8_t cover = ctx.read8(unit + kCover);
    if (ctx.read8(unit + kHitPoints) == 0) {
      ctx.write8(unit + kHitPoints, 255);
      CountUnitEventB(ctx, unit);
      CountUnitEventC(ctx, unit);
    } else if (cover != 255) {
      // A damaging hit costs two cover, stopping at 0, and a harmless one costs one: 3 drops to 1
      // or to 2. Cover 255 is left as it is.
      if (ctx.read8(cell + kCellClass) == kMarkDamaged) ctx.write8(unit + kCover, cover < 2 ? 0 : cover - 2);
      else if (cover != 0) ctx.write8(unit + kCover, cover - 1);
    }
    return true;
  };
  do {
    rescan = false;
    const bool done = each_cell(ctx, [&](uint32_t cell) {
      if (!in_band(ctx.read8(cell + kCellClass), kMarkMain, kMarkMain + 9) || !holds_unit(ctx, cell)) return true;
      return resolve(cell);
    });
    // One failed cell ends the blast before the effect and the removal, while hits already dealt
    // stand.
    if (!done) {
      debug_log(ctx, "ResolveAttack2: a marked cell failed");
      return 0;
    }
    ++pass;
  } while (rescan);

  if (PlayAttackEffect(ctx, x, y, x, y, 0, -1) == 0) debug_log(ctx, "ResolveAttack2: effect");
  return remove_destroyed_units(ctx) ? 1 : 0;
}

}  // namespace game::exe
