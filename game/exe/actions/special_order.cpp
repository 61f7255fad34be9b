// The special order: what a unit does to the cell in front of it. A unit
// there is pushed away, a second-kind decoration is cleared, and otherwise
// the cell's tag picks one of the effects (pick-ups, toggles, a decoration,
// a scene) before the special-order event.
#include "exe/actions/actions.h"
#include "exe/actions/actions_common.h"
#include "exe/effects/effects.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/shell/random.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/unit_targets.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace rules;
using namespace actions;

namespace {

constexpr uint8_t kRandomTag = 10;  // becomes 11, 12 or 13
constexpr uint8_t kFirstEffectTag = 11, kLastEffectTag = 70;
constexpr uint32_t kActionSound = 9;
constexpr int32_t kMessageLetter = 69;  // E
constexpr uint32_t kPickupMission = 10;
constexpr uint8_t kCounterCap = 6;
constexpr uint32_t kPushOverlayMode = 4;
constexpr int32_t kMaxPushes = 4;
// Four frames show three equal parts of the way, as both ends are drawn: at 0, 1, 2 and 3 thirds.
constexpr int32_t kSlideFrames = 4, kSlideParts = 3;
// The last frame is drawn 49 steps, 15680 units, below the starting height.
constexpr int32_t kSinkFrames = 50, kSinkStep = 320;
constexpr uint8_t kSinkingKind1 = 3, kSinkingKind2 = 4;

// The seventeen effect bodies, in the order of the game's code.
constexpr uint32_t kEffectStarts[17] = {0x46dd67, 0x46dd88, 0x46ddc1, 0x46de06, 0x46de4b, 0x46de90,
                                        0x46ded9, 0x46df16, 0x46df51, 0x46df86, 0x46dfb7, 0x46dfe8,
                                        0x46e015, 0x46e046, 0x46e084, 0x46e0bf, 0x46e112};

int32_t fail(GuestContext& ctx, const char* why) {
  debug_log(ctx, why);
  return 0;
}

struct Point {
  int32_t x, y, z;
};
Point position_of(GuestContext& ctx, uint32_t object) {
  return {ctx.read_i32(object + kObjectX), ctx.read_i32(object + kObjectY), ctx.read_i32(object + kObjectZ)};
}

// The cell's ground object, or 0.
uint32_t ground_of(GuestContext& ctx, uint32_t cell) {
  return cell != 0 ? GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId)) : 0;
}

// The kind of the cell's terrain; a terrain index past the table's end has
// none. The index comes from the map file, and past the 11 records the kind
// byte would be read from whatever data follows the table.
int32_t terrain_kind(GuestContext& ctx, uint32_t cell) {
  if (ctx.read8(cell + kCellTerrainIndex) >= kTerrainRecordCount) return -1;
  return ctx.read8(cell_terrain(ctx, cell) + kTerrainKind);
}

void raise_counter(GuestContext& ctx, uint32_t unit, uint32_t field) {
  const uint8_t v = ctx.read8(unit + field);
  // Stops at the cap: 5 becomes 6, and 6 stays 6.
  if (v < kCounterCap) ctx.write8(unit + field, v + 1);
}

// The effect of tag 11..70 on the cell (nx, ny) in front of the unit on (x, y).
void run_effect(GuestContext& ctx, uint32_t unit, uint32_t cell, uint32_t effect) {
  const uint32_t x = ctx.read8(unit + kUnitCellX), y = ctx.read8(unit + kUnitCellY);
  const uint32_t nx = ctx.read8(cell + kCellGridX), ny = ctx.read8(cell + kCellGridY);
  const auto sound = [&] { PlayUnitSound(ctx, x, y, kActionSound); };
  // The marker is cleared after the scene, which uses the effect up: the next order finds no tag
  // here.
  const auto message = [&](int32_t c) {
    PlayObjectEventSequence(ctx, x, y, nx, ny, kMessageLetter, c);
    ctx.write8(cell + kCellMarker, 0);
  };
  const auto pickup = [&](int32_t c) {
    sound();
    message(c);
  };
  const auto raise_mission_value = [&](int32_t k) {
    SetMissionValue(ctx, kPickupMission, GetMissionValue(ctx, kPickupMission) + k);
  };
  const auto logged = [&](int32_t answer) {
    if (answer == 0) debug_log(ctx, "ExecuteSpecialOrder: scene failed");
  };
  // The cases are positions in kEffectStarts and not tags; the byte table lets several tags share
  // one effect.
  switch (effect) {
    case 0: message('0'); break;
    case 1:
      pickup('1');
      // Sets the points to the class value instead of adding to them, so whatever was left does
      // not count.
      ctx.write8(unit + kAdvancePoints, static_cast<uint8_t>(GetUnitClassValue(ctx, unit)));
      break;
    case 2: pickup('2'), raise_mission_value(50); break;
    case 3: pickup('6'), raise_mission_value(20); break;
    case 4: pickup('7'), raise_mission_value(10); break;
    case 5:
      pickup('3');
      raise_counter(ctx, unit, 27);
      raise_counter(ctx, unit, 28);
      break;
    case 6: pickup('4'), raise_counter(ctx, unit, 26); break;
    case 7: pickup('5'), raise_counter(ctx, unit, 29); break;
    case 8:
      pickup('8');
      // The flag and the count belong together: the count starts again at 4 even if the unit
      // already had one.
      ctx.write8(unit + kUnitHasCounter, 1);
      ctx.write8(unit + kUnitCounter, 4);
      break;
    case 9: pickup('A'), ctx.write8(unit + 52, 1); break;
    case 10: pickup('9'), ctx.write8(unit + 50, 1); break;
    case 11: pickup('B'); break;
    case 12: pickup('C'), ctx.write8(unit + kUnitClassChangeAllowed, 1); break;
    case 13:
      // This effect and the next change the tag instead of clearing it. Both new values lie
      // between 11 and 70, so the cell still has an effect for a later order.
      ctx.write8(cell + kCellMarker, 37);
      logged(PlayActionSequence8(ctx, nx, ny, 0, x, y));
      break;
    case 14:
      ctx.write8(cell + kCellMarker, 36);
      logged(PlayActionSequence8(ctx, nx, ny, 1, x, y));
      break;
    case 15:
      ctx.write8(cell + kCellMarker, kAnyTerrainMarker);
      // The decoration is placed one script height step below the cell's ground.
      PlaceCellDecoration1(ctx, static_cast<int32_t>(nx), static_cast<int32_t>(ny), 6,
                           ctx.read_i32(cell + kCellGroundHeight) - kScriptHeightStep);
      logged(PlayActionSequence9(ctx, nx, ny, x, y));
      break;
    case 16:
      RunUnitSequence(ctx, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(nx),
                      static_cast<int32_t>(ny));
      break;
  }
}

// The push sound. A blast or a sinking unit stops it whether or not it still
// plays; the end of the push stops it only when it does.
class PushSound {
 public:
  explicit PushSound(GuestContext& ctx) : ctx_(ctx) { PlayUnitSoundStart(ctx_); }
  void stop() {
    // Remembered so that stop_if_playing() at the end of the push does not stop the sound again
    // after a blast or a sinking.
    playing_ = false;
    PlayUnitSoundStop(ctx_);
  }
  void stop_if_playing() {
    if (playing_) stop();
  }

 private:
  GuestContext& ctx_;
  bool playing_ = true;
};

}  // namespace

// The order of the tests matters: a unit in front comes before a decoration, and a decoration
// before the tag. The first two return at once, without an effect or the script event, and answer
// 1 whatever their scene answers. A 0 means that there is no cell in front.
GUEST_BODY(ExecuteSpecialOrder)(GuestContext& ctx, uint32_t unit) {
  GuestFrame frame(ctx);
  const uint32_t nx_at = frame.alloc(4), ny_at = frame.alloc(4);
  if (GetNeighbourCell(ctx, ctx.read8(unit + kUnitFacing), ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY),
                       nx_at, ny_at, 1) == 0)
    return fail(ctx, "ExecuteSpecialOrder: facing off the map");
  const int32_t nx = ctx.read_i32(nx_at), ny = ctx.read_i32(ny_at);
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
  if (cell == 0) return fail(ctx, "ExecuteSpecialOrder: no cell in front");
  if (holds_unit(ctx, cell)) {
    PlaySpecialOrderSequence(ctx, unit);
    return 1;
  }
  if (ctx.read8(cell + kCellDecorKind) == kDecorBlocksOwned) {
    ClearDecorationAhead(ctx, unit);
    return 1;
  }
  // The drawn tag is stored in the cell and read back below, so the choice is lasting and is
  // handled like a tag set by the map.
  if (ctx.read8(cell + kCellMarker) == kRandomTag)
    ctx.write8(cell + kCellMarker, static_cast<uint8_t>(GameRandomInt(ctx, kFirstEffectTag, 3)));
  const uint8_t tag = ctx.read8(cell + kCellMarker);
  if (in_band(tag, kFirstEffectTag, kLastEffectTag)) {
    // Two lookups: the tag minus 11 selects a byte, and the byte selects the jump table entry. Tag
    // 11 reads byte 0 and tag 70 byte 59. The address found is then matched with kEffectStarts to
    // get the case number.
    const uint32_t start =
        jump_table_target(ctx, kSpecialEffectTable, ctx.read8(kSpecialTagBytes + tag - kFirstEffectTag));
    uint32_t effect = 0;
    while (effect < 17 && kEffectStarts[effect] != start) ++effect;
    // An address outside the seventeen has no body here and is reported instead of being passed
    // over.
    if (effect == 17) bad_jump_target(ExecuteSpecialOrder.address, start);
    run_effect(ctx, unit, cell, effect);
  }

  SetScriptEventVar(ctx, 'A', 4);
  SetScriptEventVar(ctx, 'B', nx);
  SetScriptEventVar(ctx, 'C', ny);
  // Read again after the effect, so the script sees the tag as it is now: 0 after a pick-up.
  SetScriptEventVar(ctx, 'D', ctx.read8(cell + kCellMarker));
  // Unlike in the move order, a failed script is only logged and the order still counts as done.
  if (RunScript(ctx, ctx.read_i32(kMissionScriptBlock)) == 0) debug_log(ctx, "ExecuteSpecialOrder: event");
  return 1;
}

// Pushes the unit in front up to four cells along the facing. The words at nx_at and ny_at hold
// the pushed unit's cell at the start of every round and are moved one cell on in the middle of
// it.
GUEST_BODY(PlaySpecialOrderSequence)(GuestContext& ctx, uint32_t unit) {
  GuestFrame frame(ctx);
  const uint32_t nx_at = frame.alloc(4), ny_at = frame.alloc(4);
  const uint32_t facing = ctx.read8(unit + kUnitFacing);
  GetNeighbourCell(ctx, facing, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY), nx_at, ny_at, 1);
  const uint32_t own_object =
      ground_of(ctx, GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY)));
  const uint32_t front_object = ground_of(ctx, GetMapCell(ctx, ctx.read32(nx_at), ctx.read32(ny_at)));
  // ground_of answers 0 for a missing cell as well as for a missing object, so one test covers
  // both. It comes before the sound and the overlay are started.
  if (own_object == 0 || front_object == 0) return fail(ctx, "PlaySpecialOrderSequence: no cell or object");

  // The pushing unit's size lifts both ends of the camera's path.
  const int32_t h = GetUnitSizeScaled(ctx, unit);
  const Point u = position_of(ctx, own_object), f = position_of(ctx, front_object);
  MoveCameraToward(ctx, u.x, u.y, u.z + h, f.x, f.y, f.z + h);
  PushSound sound(ctx);
  SetSequenceOverlayMode(ctx, kPushOverlayMode);

  for (int32_t pushes = kMaxPushes; pushes > 0; --pushes) {
    const int32_t fx = ctx.read_i32(nx_at), fy = ctx.read_i32(ny_at);
    // The way is tested from the pushed unit's cell. A blocked way ends the push normally, even
    // before the first cell.
    if (IsWayAheadClear(ctx, fx, fy, facing) == 0) break;
    const uint32_t front = GetMapCell(ctx, static_cast<uint32_t>(fx), static_cast<uint32_t>(fy));
    const uint32_t from_object = ground_of(ctx, front);
    if (from_object == 0) return fail(ctx, "PlaySpecialOrderSequence: no front object");
    Point p = position_of(ctx, from_object);
    // The id must be read before the cells are cleared, as it is the only link to the pushed unit.
    const uint16_t id = ctx.read16(front + kCellOccupantId);
    if (SetUnitCells(ctx, id, kNoUnit, 0) == 0) return fail(ctx, "PlaySpecialOrderSequence: cells not cleared");

    GetNeighbourCell(ctx, facing, fx, fy, nx_at, ny_at, 1);
    const uint32_t tx = ctx.read32(nx_at), ty = ctx.read32(ny_at);
    const uint32_t target = GetMapCell(ctx, tx, ty);
    if (target == 0) return fail(ctx, "PlaySpecialOrderSequence: no target cell");
    if (SetUnitCells(ctx, id, id, target) == 0) return fail(ctx, "PlaySpecialOrderSequence: cells not taken");
    const uint32_t pushed = GetUnit(ctx, id);
    if (pushed == 0) return fail(ctx, "PlaySpecialOrderSequence: no pushed unit");
    // Cells and record are both moved before the slide is drawn, so the picture follows a move
    // that is already complete.
    ctx.write8(pushed + kUnitCellX, static_cast<uint8_t>(tx));
    ctx.write8(pushed + kUnitCellY, static_cast<uint8_t>(ty));
    const uint32_t to_object = ground_of(ctx, target);
    if (to_object == 0) return fail(ctx, "PlaySpecialOrderSequence: no target object");
    const Point t = position_of(ctx, to_object);

    const int32_t instance = ctx.read8(pushed + kUnitInstance);
    // The division drops the remainder: a distance of 100 gives steps of 33, drawn at 0, 33, 66
    // and 99. The placement after the loop puts the model exactly on the target.
    const Point step{(t.x - p.x) / kSlideParts, (t.y - p.y) / kSlideParts, (t.z - p.z) / kSlideParts};
    for (int32_t i = 0; i < kSlideFrames; ++i) {
      if (SetInstancePosition(ctx, instance, p.x, p.y, p.z + kUnitInstanceLift) == 0)
        return fail(ctx, "PlaySpecialOrderSequence: instance not placed");
      // Moved on after the model is placed, so the particle appears one step ahead of the model
      // just drawn.
      p = {p.x + step.x, p.y + step.y, p.z + step.z};
      StepFrame(ctx);
      SpawnParticleKind10AtPoint(ctx, p.x, p.y, p.z);
    }
    if (SetInstancePosition(ctx, instance, t.x, t.y, t.z + kUnitInstanceLift) == 0)
      return fail(ctx, "PlaySpecialOrderSequence: instance not placed");

    bool stop = false;
    // The target cell has a second-kind decoration: it is taken off the cell first and then goes
    // off under the pushed unit, which ends the push.
    if (ctx.read8(target + kCellDecorKind) == kDecorBlocksOwned) {
      if (RemoveMapDecoration(ctx, ctx.read8(target + kCellDecorIndex)) == 0)
        return fail(ctx, "PlaySpecialOrderSequence: decoration not removed");
      ctx.write8(target + kCellDecorKind, kNoLink);
      ctx.write8(target + kCellDecorCounter, 0);
      sound.stop();
      if (ResolveAttack2(ctx, ctx.read8(target + kCellGridX), ctx.read8(target + kCellGridY)) == 0)
        return fail(ctx, "PlaySpecialOrderSequence: blast failed");
      // Set again because the blast comes in between; the rest of the push then runs in its own
      // mode whatever the blast left.
      SetSequenceOverlayMode(ctx, kPushOverlayMode);
      stop = true;
    }
    // Tested after a blast as well, so one push can end with both. The terrain kind -1, for an
    // index past the table, matches neither sinking kind.
    if (const int32_t kind = terrain_kind(ctx, target); kind == kSinkingKind1 || kind == kSinkingKind2) {
      sound.stop();
      int32_t z = t.z + kUnitInstanceLift;
      for (int32_t i = 0; i < kSinkFrames; ++i, z -= kSinkStep) {
        if (SetInstancePosition(ctx, instance, t.x, t.y, z) == 0)
          return fail(ctx, "PlaySpecialOrderSequence: instance not placed");
        StepFrame(ctx);
      }
      // The unit is taken off the map only after it has sunk, since its model is still being moved
      // until then.
      if (RemoveUnit(ctx, ctx.read8(pushed + kUnitCellX), ctx.read8(pushed + kUnitCellY)) == 0)
        return fail(ctx, "PlaySpecialOrderSequence: removal failed");
      stop = true;
    }
    if (stop) break;
  }

  sound.stop_if_playing();
  // At least one frame is always drawn. The loop then waits until the last effect has ended, so
  // the particles do not run on into what follows the order.
  do StepFrame(ctx);
  while (GetLiveEffectCount(ctx) != 0);
  return 1;
}

// Removes the decoration without a blast, unlike a push or a walk into it. It does not test the
// decoration's kind itself; ExecuteSpecialOrder does so before the call.
GUEST_BODY(ClearDecorationAhead)(GuestContext& ctx, uint32_t unit) {
  GuestFrame frame(ctx);
  const uint32_t nx_at = frame.alloc(4), ny_at = frame.alloc(4);
  if (GetNeighbourCell(ctx, ctx.read8(unit + kUnitFacing), ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY),
                       nx_at, ny_at, 1) == 0)
    return 1;
  const uint32_t nx = ctx.read32(nx_at), ny = ctx.read32(ny_at);
  const uint32_t cell = GetMapCell(ctx, nx, ny);
  if (cell == 0) return fail(ctx, "ClearDecorationAhead: no cell");
  // The index is read from the cell before the link is reset, and the scene plays once the cell is
  // already free.
  if (RemoveMapDecoration(ctx, ctx.read8(cell + kCellDecorIndex)) == 0)
    return fail(ctx, "ClearDecorationAhead: decoration not removed");
  ctx.write8(cell + kCellDecorKind, kNoLink);
  ctx.write8(cell + kCellDecorCounter, 0);
  if (PlayActionSequence10(ctx, nx, ny) == 0) return fail(ctx, "ClearDecorationAhead: scene failed");
  return 1;
}

}  // namespace game::exe
