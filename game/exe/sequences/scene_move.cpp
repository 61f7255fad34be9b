// The walk of a unit: its move sound, replayed at the unit type's interval
// through three slots, and the steps the camera or the unit's instance take
// from cell to cell.
#include "exe/common/guest_text.h"
#include "exe/screens/ingame_controls.h"
#include "exe/sequences/scene_helpers.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace scenes_detail;

namespace {

constexpr uint32_t kLogNoUnitRecord = 0x4c01c0u;
constexpr uint32_t kLogUnitNotInUse = 0x4c01b0u;
constexpr uint32_t kLogBadUnitType = 0x4c11e0u;

constexpr int32_t kStepFrames = 6;

struct MoveSound {
  uint32_t name;
  int32_t interval, level;
};

uint32_t slot_var(int32_t k) { return kMoveSoundSlots + 4u * static_cast<uint32_t>(k); }

// The unit type's move sound, by the case its entry of the jump table names.
MoveSound move_sound_of(GuestContext& ctx, uint8_t type) {
  const uint32_t target = jump_table_target(ctx, kMoveSoundJumpTable, ctx.read8(kMoveSoundTypeBytes + type));
  switch (target) {
    case 0x40e683: return {0x4c1244u, 4, 62};
    case 0x40e6ca: return {0x4c1234u, 2, 45};
    case 0x40e711: return {0x4c1228u, 8, 90};
    case 0x40e758: return {0x4c1234u, 2, 91};
    case 0x40e79f: return {0x4c1218u, 5, 93};
    case 0x40e7cc: return {0x4c120cu, 7, 92};
    case 0x40e810: return {0x4c120cu, 5, 92};
    default: bad_jump_target(LoadMoveSounds.address, target);
  }
}

// Once a frame of a step: the move sound when the counter reaches the
// interval.
void sound_cadence(GuestContext& ctx) {
  const int32_t counter = ctx.read_i32(kMoveSoundCounter);
  if (counter == ctx.read_i32(kMoveSoundInterval)) {
    PlayMoveSound(ctx);
    ctx.write32(kMoveSoundCounter, 0);
  } else {
    ctx.write32(kMoveSoundCounter, static_cast<uint32_t>(counter + 1));
  }
}

Point step_toward(const Point& from, const Point& to) {
  return {wrap_sub(from.x, to.x) / kStepFrames, wrap_sub(from.y, to.y) / kStepFrames,
          wrap_sub(from.z, to.z) / kStepFrames};
}

Point minus(const Point& p, const Point& s) { return {wrap_sub(p.x, s.x), wrap_sub(p.y, s.y), wrap_sub(p.z, s.z)}; }

// The unit's instance position, or false.
bool instance_position(GuestContext& ctx, uint32_t unit, Point& out) {
  GuestFrame frame(ctx);
  const uint32_t words = frame.alloc(12);
  if (GetInstancePosition(ctx, ctx.read8(unit + kUnitInstance), words, words + 4, words + 8) == 0) return false;
  out = {ctx.read_i32(words), ctx.read_i32(words + 4), ctx.read_i32(words + 8)};
  return true;
}

// The callers pass cells on the map, but a cell off it (or one whose ground
// object id names nothing) would have its position read through null: the
// step is refused instead.
uint32_t step_ground_object(GuestContext& ctx, uint32_t x, uint32_t y) {
  const uint32_t object = ground_object_of(ctx, GetMapCell(ctx, x, y));
  if (object == 0) debug_log(ctx, "move step: no cell or ground object");
  return object;
}

}  // namespace

GUEST_BODY(LoadMoveSounds)(GuestContext& ctx, uint32_t unit, uint32_t interval_out) {
  // The variables still hold the slots of the last walk, which were freed
  // and may belong to another sound by now: a load that fails part-way (or
  // never starts) would leave them to be played and freed again.
  for (int32_t k = 0; k < kMoveSoundSlotCount; ++k) ctx.write32(slot_var(k), static_cast<uint32_t>(kNoSoundSlot));
  if (unit == 0) {
    log_line(ctx, kLogNoUnitRecord, 3510);
    return 0;
  }
  const uint8_t type = ctx.read8(unit + kUnitTypeIndex);
  if (type >= kMoveSoundTypeCount) {
    log_line(ctx, kLogBadUnitType, 3525);
    return 0;
  }
  const MoveSound sound = move_sound_of(ctx, type);
  GuestFrame frame(ctx);
  // The sound names are the game's own texts, which fit the 128 bytes.
  const uint32_t name = frame.alloc(kMoveSoundNameSize);
  copy_guest_text(ctx, name, sound.name, kMoveSoundNameSize);
  ctx.write32(kMoveSoundInterval, static_cast<uint32_t>(sound.interval));
  // A caller without a variable for it passes null: a store through guest
  // address 0 would fault the run, so the interval then goes only to the
  // global.
  if (interval_out != 0) ctx.write32(interval_out, static_cast<uint32_t>(sound.interval));
  for (int32_t k = 0; k < kMoveSoundSlotCount; ++k) {
    const uint32_t path = BuildDataPath(ctx, kSequenceSoundDirectory, name);
    if (LoadSoundChecked(ctx, slot_var(k), path, kSequenceSoundKind, GetOptionWord3(ctx), sound.level) == 0) {
      log_line(ctx, kLogSoundLoadB, 3624);
      return 0;
    }
  }
  ctx.write32(kMoveSoundNext, 0);
  ctx.write32(kMoveSoundCounter, 0);
  return 1;
}

GUEST_BODY(PlayMoveSound)(GuestContext& ctx) {
  // The index is a guest word anything may overwrite; out of 0..2 it would
  // play whatever word lies beside the three variables as a slot.
  int32_t next = ctx.read_i32(kMoveSoundNext);
  if (next < 0 || next >= kMoveSoundSlotCount) next = 0;
  if (PlaySoundChecked(ctx, ctx.read_i32(slot_var(next)), 0) == 0) {
    log_line(ctx, kLogSoundPlay, 3662);
    return 0;
  }
  ctx.write32(kMoveSoundNext, static_cast<uint32_t>((next + 1) % kMoveSoundSlotCount));
  return 1;
}

GUEST_BODY(FreeMoveSounds)(GuestContext& ctx) {
  // A failed free does not stop the others: stopping would leave the later
  // slots loaded for the rest of the run, and the slots are few. A freed slot
  // is forgotten, so a second free cannot release a slot that another sound
  // has taken since. A variable at -1 holds no slot (its load failed) and is
  // passed over: its free would fail, and that failure ends the move order
  // before its last rules (a decoration set off on the last cell) have run,
  // so a sound file that could not be loaded would change the game.
  int32_t result = 1;
  for (int32_t k = 0; k < kMoveSoundSlotCount; ++k) {
    const int32_t slot = ctx.read_i32(slot_var(k));
    if (slot == kNoSoundSlot) continue;
    ctx.write32(slot_var(k), static_cast<uint32_t>(kNoSoundSlot));
    if (FreeSoundChecked(ctx, slot) == 0) {
      log_line(ctx, kLogSoundFree, 3696);
      result = 0;
    }
  }
  return result;
}

GUEST_BODY(PlayMoveCameraStep)(GuestContext& ctx, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, uint32_t x3,
                               uint32_t y3, int32_t height) {
  const uint32_t a = step_ground_object(ctx, x1, y1);
  const uint32_t b = step_ground_object(ctx, x2, y2);
  const uint32_t c = step_ground_object(ctx, x3, y3);
  if (a == 0 || b == 0 || c == 0) return 0;
  const Point from = position_of(ctx, a), look = position_of(ctx, c);
  const Point step = step_toward(from, position_of(ctx, b));
  Point eye{from.x, from.y, wrap_add(from.z, height)};
  if (height < 0) eye.z = wrap_add(view_position(ctx).z, height);
  SetSequenceOverlayMode(ctx, kOverlayStepView);
  for (int32_t i = 0; i < kStepFrames; ++i) {
    SetCamera(ctx, eye.x, eye.y, eye.z, look.x, look.y, wrap_add(look.z, height));
    sound_cadence(ctx);
    eye = minus(eye, step);
    StepFrame(ctx);
  }
  return 1;
}

GUEST_BODY(PlayMoveInstanceStep)(GuestContext& ctx, uint32_t unit, uint32_t x, uint32_t y) {
  if (GetGameViewMode(ctx) == 0) return 1;
  const uint32_t cell_object = step_ground_object(ctx, x, y);
  if (cell_object == 0) return 0;
  // No unit has no instance to move; its record would be read through null.
  if (unit == 0) {
    log_line(ctx, kLogNoUnitRecord, 3888);
    return 0;
  }
  Point at;
  if (!instance_position(ctx, unit, at)) {
    log_line(ctx, kLogNoInstancePosition, 3888);
    return 0;
  }
  const Point step = step_toward(at, position_of(ctx, cell_object));
  Point target{at.x, at.y, wrap_add(at.z, GetUnitSizeScaled(ctx, unit))};
  const Point eye = view_position(ctx);
  const int32_t instance = ctx.read8(unit + kUnitInstance);
  SetSequenceOverlayMode(ctx, kOverlayStepView);
  for (int32_t i = 0; i < kStepFrames; ++i) {
    const int32_t mode = GetGameViewMode(ctx);
    if (mode != 4 && mode != 0) SetCamera(ctx, eye.x, eye.y, eye.z, target.x, target.y, target.z);
    SetInstancePosition(ctx, instance, at.x, at.y, wrap_add(at.z, kUnitInstanceLift));
    sound_cadence(ctx);
    at = minus(at, step);
    target = minus(target, step);
    StepFrame(ctx);
  }
  return 1;
}

GUEST_BODY(FollowMovingUnit)(GuestContext& ctx, uint32_t unit) {
  const int32_t mode = GetGameViewMode(ctx);
  if (mode == 0 || mode == 4 || mode == 1) return 1;
  if (unit == 0) {
    log_line(ctx, kLogNoUnitRecord, 4041);
    return 0;
  }
  if (ctx.read8(unit + kUnitInUse) == 0) {
    log_line(ctx, kLogUnitNotInUse, 4047);
    return 0;
  }
  const Camera camera = read_camera(ctx);
  Point at;
  if (!instance_position(ctx, unit, at)) {
    log_line(ctx, kLogNoInstancePosition, 4074);
    return 0;
  }
  MoveCameraToward(ctx, camera.v[0], camera.v[1], camera.v[2], at.x, at.y,
                   wrap_add(at.z, GetUnitSizeScaled(ctx, unit)));
  return 1;
}

}  // namespace game::exe
