// The reaction fire: after a unit has acted, the ready units of other sides
// that can reach it fire on it one after another; and the wrapper that plays
// the decoration-removal scene for other unit actions.
#include <algorithm>

#include "exe/actions/actions.h"
#include "exe/players/players.h"
#include "exe/rules/rules_common.h"
#include "exe/rules/unit_rules.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/turns/network.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace rules;

namespace {

constexpr uint8_t kOneSlotMode = 1;
constexpr int32_t kTurnScreen = 6;

// What one shot means for the loop: kFailed ends the order with 0, kTargetDown ends it with 1, and
// after kFired the next unit gets its turn.
enum class Fired { kNotFired, kFired, kFailed, kTargetDown };

// What the shots at one acting unit share. The two addresses are scratch words into which
// CanUnitActOn writes the chance and the distance.
struct ReactionFire {
  GuestContext& ctx;
  uint32_t acting;
  bool one_slot;
  uint32_t chance_at, distance_at;

  uint32_t ax() { return ctx.read8(acting + kUnitCellX); }
  uint32_t ay() { return ctx.read8(acting + kUnitCellY); }

  // The tests after readiness (steps 8 to 11); `near` from UnitsWithinRange.
  bool can_fire(uint32_t r, bool near) {
    if (ctx.read8(r + kAdvancePoints) == 0) return false;
    // The class value is the limit of shots: with a limit of 2, a unit that has fired twice is
    // refused.
    if (static_cast<int32_t>(ctx.read8(r + kShots)) >= static_cast<int32_t>(GetUnitClassValue2(ctx, r))) return false;
    // Permission alone is not enough; the chance written by the call must also be above zero.
    if (CanUnitActOn(ctx, r, acting, ctx.read8(r + kUnitClassIndex), 0, 1, chance_at, distance_at) != 1 ||
        ctx.read_i32(chance_at) <= 0)
      return false;
    // A target within range can be fired on in any direction, one further off only inside the
    // facing arc.
    return near || IsInFacingArc(ctx, r, static_cast<int32_t>(ax()), static_cast<int32_t>(ay())) != 0;
  }

  // A remote player's camera follows the shot when the screen waits for the net.
  void follow_remote_camera(uint32_t rx, uint32_t ry) {
    // The flag tells fire() whether the net camera has to be restored after the shot, so it is
    // cleared before every way out.
    ctx.write32(kCameraRestoreFlag, 0);
    if (GetGameMode(ctx) != 2 || ctx.read_i32(kScreenState) != kTurnScreen) return;
    const bool waiting = ctx.read32(kReplaySoundMuted) != 0;
    ctx.write32(kCameraRestoreFlag, waiting ? 0 : 1);
    if (!waiting) return;
    // The shooter's cell is tried before the target's, and the first one in the local view gets
    // the camera. With neither in view the flag stays 0.
    for (const auto& [x, y] : {std::pair{rx, ry}, std::pair{ax(), ay()}}) {
      if (IsCellInLocalView(ctx, x, y) != 1) continue;
      RestoreReplaySound(ctx);
      FollowRemoteCamera2(ctx, x, y);
      ctx.write32(kCameraRestoreFlag, 1);
      return;
    }
  }

  Fired fire(uint32_t r) {
    // Facing and position are copied before the attack, because the facing is put back afterwards.
    const uint8_t saved = ctx.read8(r + kUnitFacing);
    const uint32_t rx = ctx.read8(r + kUnitCellX), ry = ctx.read8(r + kUnitCellY);
    if (!one_slot) follow_remote_camera(rx, ry);
    if (ResolveAttack(ctx, static_cast<int32_t>(rx), static_cast<int32_t>(ry), static_cast<int32_t>(ax()),
                      static_cast<int32_t>(ay()), 1) == 0) {
      debug_log(ctx, "ExecuteAttackOrder: attack failed");
      return Fired::kFailed;
    }
    // A unit that has used up its points or its shots drops out of the reaction order: the numbers
    // are counted from 1, so 0 is not picked again.
    if (ctx.read8(r + kAdvancePoints) == 0 || ctx.read8(r + kShots) == GetUnitClassValue2(ctx, r)) {
      PlayActionSequence5(ctx, r);
      ctx.write8(r + kReactionNumber, 0);
    }
    if (!one_slot && ctx.read32(kCameraRestoreFlag) != 0) RestoreNetCamera(ctx);
    // A shooter that did not survive the attack is left alone.
    if (ctx.read8(r + kHitPoints) != 0) {
      ctx.write8(r + kUnitFacing, saved);
      if (SetUnitFacing(ctx, static_cast<int32_t>(rx), static_cast<int32_t>(ry), saved) == 0)
        debug_log(ctx, "ExecuteAttackOrder: facing not restored");
    }
    return ctx.read8(acting + kHitPoints) == 0 ? Fired::kTargetDown : Fired::kFired;
  }

  // Steps 1 and 2: a unit of another side in play.
  bool opposes(uint32_t r) {
    return ctx.read8(r + kHitPoints) != 0 && ctx.read8(r + kUnitOwner) != ctx.read8(acting + kUnitOwner);
  }
};

}  // namespace

// Answers 0 only when an attack could not be resolved. The fire stops as soon as the acting unit
// is down.
GUEST_BODY(ExecuteAttackOrder)(GuestContext& ctx, uint32_t unit) {
  GuestFrame frame(ctx);
  ReactionFire fire{ctx, unit, GetGameMode(ctx) == kOneSlotMode, frame.alloc(4), frame.alloc(4)};

  if (!fire.one_slot) {
    for (uint32_t i = 0; i < static_cast<uint32_t>(kUnitSlotCount); ++i) {
      const uint32_t r = unit_record(ctx, i);
      if (!fire.opposes(r)) continue;
      // In a game with several sides, units of the player sides do not react to each other; a
      // reaction is left where at least one owner lies outside that range.
      if (IsMultiSideGame(ctx) != 0 && ctx.read8(r + kUnitOwner) < kSideOwnerEnd &&
          ctx.read8(unit + kUnitOwner) < kSideOwnerEnd)
        continue;
      if (ctx.read8(r + kMobility) != kReadyToFire) continue;
      const bool near = UnitsWithinRange(ctx, r) != 0;
      if (!fire.can_fire(r, near)) continue;
      switch (fire.fire(r)) {
        case Fired::kFailed: return 0;
        case Fired::kTargetDown: return 1;
        default: break;
      }
    }
    return 1;
  }

  // One player slot: the ready units fire in the order of their reaction numbers.
  int32_t highest = 0;
  for (uint32_t i = 0; i < static_cast<uint32_t>(kUnitSlotCount); ++i) {
    const uint32_t r = unit_record(ctx, i);
    if (ctx.read8(r + kHitPoints) != 0 && ctx.read8(r + kMobility) == kReadyToFire)
      highest = std::max<int32_t>(highest, ctx.read8(r + kReactionNumber));
  }
  int32_t n = 1;
  // Gaps are counted over. With the numbers 2 and 5, n = 1 finds nothing, 2 fires, 3 and 4 find
  // nothing, 5 fires, and at 6 the loop ends.
  for (;;) {
    bool found = false;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kUnitSlotCount) && !found; ++i) {
      const uint32_t r = unit_record(ctx, i);
      if (!fire.opposes(r) || ctx.read8(r + kMobility) != kReadyToFire || ctx.read8(r + kReactionNumber) != n)
        continue;
      const bool near = UnitsWithinRange(ctx, r) != 0;
      // The number is used up before can_fire is asked, so a unit that cannot fire does not hold
      // up the others. If two units share a number, the one in the lower slot takes it.
      found = true;
      ++n;
      if (!fire.can_fire(r, near)) continue;
      switch (fire.fire(r)) {
        case Fired::kFailed: return 0;
        case Fired::kTargetDown: return 1;
        default: break;
      }
    }
    if (found) continue;
    if (n >= highest) return 1;
    ++n;
  }
}

// The scene takes the pair x, y first and a, b after it, the reverse of the order here. The
// special order passes the unit's cell as a, b and the cell in front as x, y.
GUEST_BODY(RunUnitSequence)(GuestContext& ctx, int32_t a, int32_t b, int32_t x, int32_t y) {
  if (PlayDecorationRemovalSequence(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y), a, b) != 0) return 1;
  debug_log(ctx, "RunUnitSequence: scene failed");
  return 0;
}

}  // namespace game::exe
