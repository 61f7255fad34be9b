// The move order: a unit walks the route marked in the map cell by cell,
// shown in the 3D view, and takes what the cells it enters do to it.
#include <cstdlib>

#include "exe/actions/actions.h"
#include "exe/actions/actions_common.h"
#include "exe/display/options.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace rules;
using namespace actions;

namespace {

constexpr uint8_t kSeenMarkLimit = 7;  // a target this far into the reach is not shown from
// The height the eye must be above, in the third value from GetViewPosition, for a brought-to-unit
// walk to leave the view where it is and simply follow.
constexpr int32_t kHighEye = 12800;
constexpr uint32_t kCameraViewFactor = 4;
// Written over the route mark of each cell the unit steps out of, so the search for the next route
// cell cannot turn back to it.
constexpr uint8_t kLeftCell = 1;
constexpr uint8_t kInstanceWalking = 5, kInstanceStanding = 1;

// How the walk is shown. The caller's value counts for player units; for a unit of the computer
// side the order picks the mode itself from what can be seen.
enum CameraMode : uint32_t { kNoAnimation = 0, kFollow = 1, kCameraSteps = 2, kBroughtToUnit = 3 };

// Gives the 0 that the callers return as their own failure answer, so a failed check stays one
// statement.
int32_t fail(GuestContext& ctx, const char* why) {
  debug_log(ctx, why);
  return 0;
}

// The unit's model slot and move sounds are held for the walk; they go back
// on every way out. The game's failure paths return with both still held:
// the model slot then stays taken for the rest of the mission (there are 19)
// and the next walk's sound loading forgets the loaded sounds without freeing
// them, so each failed order would leak a slot and three sounds.
class WalkResources {
 public:
  WalkResources(GuestContext& ctx, uint32_t unit) : ctx_(ctx), unit_(unit) {}
  // Covers the early returns in the middle of the walk. The result is dropped here; the normal end
  // calls release() itself so that it can report a failure.
  ~WalkResources() {
    if (held_) release();
  }
  void hold(uint32_t word_at) {
    // Set before the two calls, so the release also runs when loading the sounds failed. That
    // failure is only logged, and the unit walks on without them.
    held_ = true;
    CreateUnitModel(ctx_, 3, unit_, 0);
    if (LoadMoveSounds(ctx_, unit_, word_at) == 0) debug_log(ctx_, "ExecuteMoveOrder: no move sounds");
  }
  // false when one of them could not be given back.
  bool release() {
    // Cleared first, so the destructor does not give the same things back a second time after an
    // explicit release, even one that answered false.
    held_ = false;
    // Both answers are stored before they are combined. Joining the calls directly with && would
    // skip freeing the sounds whenever the model release failed.
    const bool model = ReleaseUnitModel(ctx_, unit_) != 0;
    const bool sounds = FreeMoveSounds(ctx_) != 0;
    return model && sounds;
  }

 private:
  GuestContext& ctx_;
  uint32_t unit_;
  bool held_ = false;
};

// The extra cost of entering a cell. The terrain index comes from the map
// file, and the table has 11 records: for a larger index the lookup gives no
// record, whose cost would be read from guest address 1, so it costs nothing
// extra.
int32_t terrain_cost(GuestContext& ctx, uint32_t cell) {
  const uint32_t terrain = GetTerrainRecord(ctx, ctx.read8(cell + kCellTerrainIndex));
  return terrain != 0 ? ctx.read8(terrain + kTerrainMoveCost) : 0;
}

// Sets off the second-kind decoration of the cell and its blast. -1 when a
// step failed, else whether the unit is destroyed.
int32_t set_off_decoration(GuestContext& ctx, uint32_t cell, uint32_t unit) {
  // The index has to be used while the cell still refers to the decoration. The cell is then
  // unlinked before the blast, so code that reads it during the blast finds no second-kind
  // decoration there.
  if (RemoveMapDecoration(ctx, ctx.read8(cell + kCellDecorIndex)) == 0) return -1;
  ctx.write8(cell + kCellDecorKind, kNoLink);
  ctx.write8(cell + kCellDecorCounter, 0);
  if (ResolveAttack2(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY)) == 0) return -1;
  // The answer of ResolveAttack2 tells only whether the blast could be worked out; the loss of the
  // unit shows in its hit points.
  return ctx.read8(unit + kHitPoints) == 0 ? 1 : 0;
}

}  // namespace

// Follows the kCellRoute marks instead of a list of steps: from the current cell it tries the
// directions in order and enters the first marked neighbour that passes the tests. `spent` is a
// guest address that receives the cost. The answer is 0 for a failure and 1 otherwise, which
// includes a walk that stopped early and a unit destroyed on the way.
GUEST_BODY(ExecuteMoveOrder)(GuestContext& ctx, int32_t x0, int32_t y0, int32_t tx, int32_t ty, uint32_t spent,
                             int32_t diagonals, int32_t, uint32_t camera_mode) {
  // Replayed orders come from other machines: a start off the map is refused.
  const uint32_t start = GetMapCell(ctx, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0));
  if (start == 0) return fail(ctx, "ExecuteMoveOrder: start off the map");
  // The moving unit is whichever one stands on the start cell; the order itself carries no unit
  // id.
  const uint16_t id = ctx.read16(start + kCellOccupantId);
  if (id == kNoUnit) return fail(ctx, "ExecuteMoveOrder: no unit on the start");
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) return fail(ctx, "ExecuteMoveOrder: no unit record");
  const uint32_t target = GetMapCell(ctx, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty));
  if (target == 0) return fail(ctx, "ExecuteMoveOrder: target off the map");
  const uint32_t target_object = GetCellObject(ctx, ctx.read16(target + kCellGroundObjectId));
  if (target_object == 0) return fail(ctx, "ExecuteMoveOrder: no target object");

  GuestFrame frame(ctx);
  const uint32_t seen_at_target = frame.alloc(4), seen_at_start = frame.alloc(4);
  const uint32_t nx_at = frame.alloc(4), ny_at = frame.alloc(4), word_at = frame.alloc(4);
  const uint32_t eye_at = frame.alloc(12);
  // Zeroed beforehand so that the word has a defined value, not seen, if the sight call fails
  // without writing it.
  ctx.write32(seen_at_target, 0);
  if (UpdateUnitSight(ctx, unit, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), seen_at_target) == 0)
    debug_log(ctx, "ExecuteMoveOrder: sight from the target");
  if (ctx.read8(target + kCellReachMark) >= kSeenMarkLimit) ctx.write32(seen_at_target, 0);

  uint32_t mode = camera_mode & 0xff;
  // The camera argument is dropped for the computer's units. Being seen at the start wins over
  // being seen at the target, and with neither, or with the option off, the walk runs without any
  // scene.
  if (ctx.read8(unit + kUnitOwner) == kComputerSide) {
    ctx.write32(seen_at_start, 0);
    if (UpdateUnitSight(ctx, unit, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), seen_at_start) == 0)
      debug_log(ctx, "ExecuteMoveOrder: sight from the start");
    if (ctx.read32(seen_at_start) != 0 && GetOptionWord7(ctx) != 0) {
      mode = kBroughtToUnit;
    } else if (ctx.read32(seen_at_target) != 0 && GetOptionWord7(ctx) != 0) {
      mode = kCameraSteps;
      const uint32_t start_object = GetCellObject(ctx, ctx.read16(start + kCellGroundObjectId));
      if (start_object == 0) return fail(ctx, "ExecuteMoveOrder: no start object");
      // Added to the height of both ends, so the camera is aimed by the unit's size above the
      // ground and not at the ground itself.
      const int32_t s = GetUnitSizeScaled(ctx, unit);
      SetViewFactor(ctx, kCameraViewFactor);
      MoveCameraToward(ctx, ctx.read_i32(start_object + kObjectX), ctx.read_i32(start_object + kObjectY),
                       ctx.read_i32(start_object + kObjectZ) + s, ctx.read_i32(target_object + kObjectX),
                       ctx.read_i32(target_object + kObjectY),
                       ctx.read_i32(target_object + kObjectZ) + s - kScriptHeightStep);
      SetViewFactor(ctx, 0);
    } else {
      mode = kNoAnimation;
    }
  }

  // Both helpers read the unit record on every call, so after a step, or after a teleport, they
  // give the new position and not the start.
  const auto ux = [&] { return static_cast<uint32_t>(ctx.read8(unit + kUnitCellX)); };
  const auto uy = [&] { return static_cast<uint32_t>(ctx.read8(unit + kUnitCellY)); };
  // A signed working copy: the extra terrain cost can take it below zero. The steps do not lower
  // the unit's own field; the caller learns the cost through `spent`.
  int32_t left = ctx.read8(unit + kUnitMovesLeft);
  uint32_t current = start;
  uint32_t previous_occupant = kNoUnit;

  if (mode == kFollow) {
    if (FollowMovingUnit(ctx, unit) == 0) debug_log(ctx, "ExecuteMoveOrder: camera does not follow");
  } else if (mode == kBroughtToUnit) {
    if (SetUnitDisplayState(ctx, unit, kDisplayShown) == 0) debug_log(ctx, "ExecuteMoveOrder: unit not shown");
    GetViewPosition(ctx, eye_at, eye_at + 4, eye_at + 8);
    // With a clear view of the cell from high enough, the camera just follows. Otherwise it is
    // first focused on the unit, in one of two ways depending on the view mode.
    if (IsCellViewClear(ctx, ux(), uy()) != 0 && ctx.read_i32(eye_at + 8) > kHighEye) {
      if (FollowMovingUnit(ctx, unit) == 0) debug_log(ctx, "ExecuteMoveOrder: camera does not follow");
    } else if (ctx.read_i32(kGameViewMode) == 4) {
      FocusCameraOnCell(ctx, ux(), uy());
    } else {
      FocusCameraOnUnit(ctx, ux(), uy(), 6, 4, 0, 1);
    }
  }

  // From here on the total is valid even if the walk fails halfway. The failures above return
  // without touching the caller's word.
  ctx.write32(spent, 0);
  WalkResources held(ctx, unit);
  held.hold(word_at);
  const uint32_t type = unit_type_of(ctx, unit);
  const int32_t instance = ctx.read8(unit + kUnitInstance);
  bool done = false, decoration_hit = false, teleport = false;
  // Stays 0 when no step was made, and the placement after the loop is then skipped.
  uint32_t last_object = 0;
  uint32_t hit_x = 0, hit_y = 0;
  while (!done) {
    bool moved = false;
    // The loop does not restart after a step: it goes on with the next direction, now from the new
    // cell, which is why the coordinates are read again each time round. The outer loop then
    // begins again at direction 0.
    for (int32_t d = 0; d < kDirectionCount && !done; ++d) {
      const int32_t cx = ctx.read8(current + kCellGridX), cy = ctx.read8(current + kCellGridY);
      if (GetNeighbourCell(ctx, d, cx, cy, nx_at, ny_at, diagonals) == 0) continue;
      const uint32_t next = GetMapCell(ctx, ctx.read32(nx_at), ctx.read32(ny_at));
      if (next == 0) return fail(ctx, "ExecuteMoveOrder: no neighbour cell");
      const bool diagonal = d >= 4;
      // Directions from 4 up are the diagonals. A straight step costs 1 and a diagonal 2, before
      // the terrain's extra cost.
      const int32_t cost = diagonal ? 2 : 1;
      const int64_t climb = ground_height_apart(ctx, next, ctx.read_i32(current + kCellGroundHeight));
      // Whole levels are compared, as the division drops the rest: a difference of one and a half
      // levels counts as 1 and passes, while two full levels bar the step.
      if (climb / kHeightLevel >= 2) continue;
      if (diagonal && IsDiagonalStepFree(ctx, d, cx, cy, id) == 0) continue;
      // Only the base cost has to be covered. With 1 move left the unit may still enter a
      // neighbouring cell whose terrain costs 3 more.
      if (left < cost || ctx.read8(next + kCellClass) != kCellRoute) continue;

      const uint16_t occupant = ctx.read16(next + kCellOccupantId);
      // The route can be blocked by the time the unit gets there: another unit stands on the cell,
      // or a multi-cell body does not fit. The unit stays where it is and loses its remaining
      // moves, which also brings `spent` down to 0 at the end.
      if ((occupant != kNoUnit && occupant != id) ||
          (ctx.read8(type + kTypeMultiCell) == 1 &&
           AreUnitCellsFree(ctx, ctx.read8(next + kCellGridX), ctx.read8(next + kCellGridY), occupant) == 0)) {
        ctx.write8(unit + kUnitMovesLeft, 0);
        done = true;
        break;
      }

      // The old cells are given up before the new ones are taken, since a multi-cell body can
      // overlap itself from one step to the next.
      if (SetUnitCells(ctx, id, previous_occupant, 0) == 0) debug_log(ctx, "ExecuteMoveOrder: cells not cleared");
      ctx.write8(current + kCellClass, kLeftCell);
      ctx.write8(unit + kUnitFacing, static_cast<uint8_t>(d));
      ctx.write8(unit + kUnitCellX, ctx.read8(next + kCellGridX));
      ctx.write8(unit + kUnitCellY, ctx.read8(next + kCellGridY));
      // Has to be read between the two SetUnitCells calls: after the unit has left its old cells
      // and before its own id is written here. The next step hands it back as the value to leave
      // behind.
      previous_occupant = ctx.read16(next + kCellOccupantId);
      if (SetUnitCells(ctx, id, id, next) == 0) debug_log(ctx, "ExecuteMoveOrder: cells not taken");
      // A distance count apart from the move cost: 10 for a straight step and 15 for a diagonal,
      // with nothing added for terrain. Two straight steps and one diagonal add 35.
      ctx.write8(unit + kWalked, static_cast<uint8_t>(ctx.read8(unit + kWalked) + (diagonal ? 15 : 10)));
      const uint32_t object = GetCellObject(ctx, ctx.read16(next + kCellGroundObjectId));
      if (object == 0) return fail(ctx, "ExecuteMoveOrder: no ground object");
      last_object = object;
      SetInstanceAngles(ctx, instance, 0, 0, static_cast<uint32_t>(DirectionToAngle(ctx, static_cast<uint32_t>(d))));

      const uint32_t nx = ctx.read8(next + kCellGridX), ny = ctx.read8(next + kCellGridY);
      const int32_t s = GetUnitSizeScaled(ctx, unit);
      // The walking state lasts just for the scene, so the model stands again between steps and
      // when the walk ends.
      const auto camera_step = [&] {
        if (SetInstanceState(ctx, instance, kInstanceWalking) == 0) debug_log(ctx, "ExecuteMoveOrder: state");
        PlayMoveCameraStep(ctx, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), nx, ny,
                           ctx.read8(target + kCellGridX), ctx.read8(target + kCellGridY), s);
        if (SetInstanceState(ctx, instance, kInstanceStanding) == 0) debug_log(ctx, "ExecuteMoveOrder: state");
      };
      if (mode == kCameraSteps) {
        SetViewFactor(ctx, kCameraViewFactor);
        camera_step();
        SetViewFactor(ctx, 0);
      } else if (mode == kFollow || mode == kBroughtToUnit) {
        // Here the view mode decides between the camera scene and moving the model alone. With
        // kNoAnimation neither runs, and the unit is simply put on the next cell.
        if (ctx.read_i32(kGameViewMode) == 1) camera_step();
        else PlayMoveInstanceStep(ctx, unit, nx, ny);
      }
      // In the camera-step mode the model is not placed after each step; that happens once, on the
      // last cell, after the loop.
      if (mode != kCameraSteps &&
          SetInstancePosition(ctx, instance, ctx.read_i32(object + kObjectX), ctx.read_i32(object + kObjectY),
                              ctx.read_i32(object + kObjectZ) + kUnitInstanceLift) == 0)
        return fail(ctx, "ExecuteMoveOrder: instance not placed");
      current = next;

      const uint8_t owner = ctx.read8(unit + kUnitOwner);
      // A unit that is not the computer's marks the cell for its owner. Each of the two tag bands
      // keeps its own base, and the new tag is that base plus 1 plus the owner, so owner 2 gives
      // the base plus 3.
      if (in_band(ctx.read8(current + kCellMarker), kCaptureTagFirst, kCaptureTagLast) && owner != kComputerSide) {
        if (ctx.read8(current + kCellMarker) < kCaptureTagSecond)
          ctx.write8(current + kCellMarker, static_cast<uint8_t>(owner + kCaptureTagFirst + 1));
        if (in_band(ctx.read8(current + kCellMarker), kCaptureTagSecond, kCaptureTagLast))
          ctx.write8(current + kCellMarker, static_cast<uint8_t>(owner + kCaptureTagSecond + 1));
        PlaceCellDecorationSet(ctx);
      }

      // A multi-cell unit sets off a decoration next to it, a single-cell unit one on the cell it
      // has entered.
      if (ctx.read8(type + kTypeMultiCell) != 0) {
        if (FindNeighbourCellOfKind2(ctx, static_cast<int32_t>(ux()), static_cast<int32_t>(uy()), nx_at, ny_at) !=
            0) {
          hit_x = ctx.read8(nx_at), hit_y = ctx.read8(ny_at);
          decoration_hit = done = true;
        }
      } else if (ctx.read8(current + kCellDecorKind) == kDecorBlocksOwned) {
        hit_x = ux(), hit_y = uy();
        decoration_hit = done = true;
      }
      if (decoration_hit) {
        // The walk ends before the cost is counted, so this step is not added to `spent`; the
        // remaining moves are lost instead.
        ctx.write8(unit + kUnitMovesLeft, 0);
        break;
      }

      // A diagonal step into terrain with an extra cost of 2 takes 4. With 3 moves left, `left`
      // becomes -1, the walk ends, and `spent` is cut back to the allowance further down.
      const int32_t k = terrain_cost(ctx, current) + cost;
      left -= k;
      ctx.write32(spent, ctx.read32(spent) + static_cast<uint32_t>(k));
      // An entrance ends the walk even when moves remain. The jump itself waits until the model
      // and the sounds have been given back.
      if (ctx.read8(current + kCellTerrainIndex) == kTeleportEntrance) {
        teleport = done = true;
      } else if (left > 0) {
        moved = true;
      } else {
        done = true;
      }
    }
    // A whole round of directions without a step means the route has ended or nothing more can be
    // entered.
    if (!moved) done = true;
  }

  if (mode == kCameraSteps && last_object != 0 &&
      SetInstancePosition(ctx, instance, ctx.read_i32(last_object + kObjectX), ctx.read_i32(last_object + kObjectY),
                          ctx.read_i32(last_object + kObjectZ) + kUnitInstanceLift) == 0)
    return fail(ctx, "ExecuteMoveOrder: instance not placed");
  // Given back before the blast, the teleport and the script run, and by hand, so that a failure
  // makes the order fail.
  if (!held.release()) return fail(ctx, "ExecuteMoveOrder: model or sounds not released");

  if (decoration_hit) {
    if (ctx.read8(type + kTypeMultiCell) == 1) {
      // Each second-kind decoration around the body goes off, not just the one that ended the
      // walk. The hit points are checked after every direction, so a destroyed unit sets off no
      // more.
      for (int32_t d = 0; d < kDirectionCount; ++d) {
        if (GetNeighbourCell(ctx, d, static_cast<int32_t>(ux()), static_cast<int32_t>(uy()), nx_at, ny_at, 1) != 0) {
          const uint32_t c = GetMapCell(ctx, ctx.read32(nx_at), ctx.read32(ny_at));
          if (c == 0) return fail(ctx, "ExecuteMoveOrder: no decoration cell");
          if (ctx.read8(c + kCellDecorKind) == kDecorBlocksOwned) {
            const int32_t destroyed = set_off_decoration(ctx, c, unit);
            if (destroyed < 0) return fail(ctx, "ExecuteMoveOrder: decoration failed");
          }
        }
        // Losing the unit is a completed order. The return skips the sight update and the move
        // event, which need a living unit.
        if (ctx.read8(unit + kHitPoints) == 0) return 1;
      }
    } else {
      // The coordinates saved during the walk are used, because here exactly one decoration goes
      // off.
      const uint32_t c = GetMapCell(ctx, hit_x, hit_y);
      if (c == 0) return fail(ctx, "ExecuteMoveOrder: no decoration cell");
      const int32_t destroyed = set_off_decoration(ctx, c, unit);
      if (destroyed < 0) return fail(ctx, "ExecuteMoveOrder: decoration failed");
      if (destroyed != 0) return 1;
    }
  }
  if (teleport) {
    if (TeleportUnitFromCell(ctx, ctx.read8(current + kCellGridX), ctx.read8(current + kCellGridY), unit) == 0)
      return fail(ctx, "ExecuteMoveOrder: teleport failed");
    // TeleportUnitFromCell answers 1 for a lost unit too, so the loss has to be read from the hit
    // points.
    if (ctx.read8(unit + kHitPoints) == 0) return 1;
  }

  ReplaceUnitOnCell(ctx, unit, 0, 3);
  // The sight is worked out again from where the unit ended. The word for the answer is merely
  // reused and not read afterwards.
  if (UpdateUnitSight(ctx, unit, ux(), uy(), seen_at_target) == 0) debug_log(ctx, "ExecuteMoveOrder: sight");
  // Keeps the reported cost within the unit's moves: 3 moves and a cost of 4 report 3. After a
  // blocked route or a decoration the allowance is 0, and so is the report.
  const int32_t allowance = ctx.read8(unit + kUnitMovesLeft);
  if (ctx.read_i32(spent) > allowance) ctx.write32(spent, static_cast<uint32_t>(allowance));

  // The variables must be set before RunScript, which reads the event from them. 'A' tells the
  // kind of event, 2 for a move; the special order uses 4.
  SetScriptEventVar(ctx, 'A', 2);
  SetScriptEventVar(ctx, 'B', static_cast<int32_t>(ux()));
  SetScriptEventVar(ctx, 'C', static_cast<int32_t>(uy()));
  SetScriptEventVar(ctx, 'D', ctx.read_i32(current + kCellGroundHeight) / kScriptHeightStep);
  SetScriptEventVar(ctx, 'E', ctx.read8(current + kCellMarker));
  SetScriptEventVar(ctx, 'F', ctx.read16(current + kCellOccupantId));
  // A failed script makes the whole order fail, although the unit has already moved.
  if (RunScript(ctx, ctx.read_i32(kMissionScriptBlock)) == 0) return fail(ctx, "ExecuteMoveOrder: move event");
  return 1;
}

// Entrance and exit belong together when their cell markers are equal. The answer is 1 also when
// there is no exit, and the unit then stays, or when the exit is taken and the unit is lost.
GUEST_BODY(TeleportUnitFromCell)(GuestContext& ctx, int32_t x, int32_t y, uint32_t unit) {
  const uint32_t entrance = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  if (entrance == 0) return fail(ctx, "TeleportUnitFromCell: off the map");
  if (!holds_unit(ctx, entrance)) return 0;
  const uint8_t tag = ctx.read8(entrance + kCellMarker);
  uint32_t exit = 0;
  each_cell(ctx, [&](uint32_t cell) {
    if (ctx.read8(cell + kCellTerrainIndex) == kTeleportExit && ctx.read8(cell + kCellMarker) == tag) exit = cell;
    // The search goes on only until an exit is set, so the first matching cell in map order is
    // used.
    return exit == 0;
  });
  if (exit == 0) return 1;

  const uint32_t ex = ctx.read8(exit + kCellGridX), ey = ctx.read8(exit + kCellGridY);
  const uint32_t cx = ctx.read8(entrance + kCellGridX), cy = ctx.read8(entrance + kCellGridY);
  if (!holds_unit(ctx, exit)) {
    // Comes before the position is changed, so the camera goes to the unit at the entrance.
    FocusCameraOnUnit(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY), 5, 5, 0, 1);
    // The id is copied before the entrance is cleared; the other way round it would be lost. Cells
    // and unit record already agree when the scene starts.
    ctx.write16(exit + kCellOccupantId, ctx.read16(entrance + kCellOccupantId));
    ctx.write16(entrance + kCellOccupantId, kNoUnit);
    ctx.write8(unit + kUnitCellX, static_cast<uint8_t>(ex));
    ctx.write8(unit + kUnitCellY, static_cast<uint8_t>(ey));
    if (PlayEffectFollowSequence3(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y), ex, ey, unit) == 0)
      return fail(ctx, "TeleportUnitFromCell: scene failed");
    return 1;
  }
  CountUnitEventB(ctx, unit);
  PlayActionSequence7(ctx, cx, cy);
  if (RemoveUnit(ctx, cx, cy) == 0) return fail(ctx, "TeleportUnitFromCell: removal failed");
  // The zero is the sign for ExecuteMoveOrder that the unit is gone and that nothing more may be
  // done with it.
  ctx.write8(unit + kHitPoints, 0);
  return 1;
}

}  // namespace game::exe
