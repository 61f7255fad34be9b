// The unit instances (one 3D instance per unit on the map) and the model
// slots that hold the animated models units wear for a while.
#include "exe/common/image_data.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/bridges.h"
#include "exe/objects/objects_decl.h"
#include "exe/scenes/scene_internal.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// The record of an id the setters accept (0..200), or 0.
uint32_t instance_of(GuestContext& ctx, int32_t id) {
  // The upper bound is inclusive, so 200 is a valid id here and 201 is not. A negative id must be
  // turned away before the cast, which would make it a huge offset.
  if (id < 0 || id > kInstanceLast) return 0;
  return ctx.read32(kInstanceTable) + kInstanceSize * static_cast<uint32_t>(id);
}

// The record of an id whose instance is in use, or 0.
uint32_t used_instance(GuestContext& ctx, int32_t id) {
  const uint32_t record = instance_of(ctx, id);
  return record != 0 && ctx.read8(record + kInstanceState) != kInstanceFree ? record : 0;
}

constexpr int32_t kCountdownRange = 200;

}  // namespace

// Does no range check of its own, so callers test n first: n = 20 would give the address just
// behind the last slot, where the loaded-object list lies.
uint32_t model_slot(int32_t n) {
  return image_word(scene_image_data().model_slots) + kModelSlotSize * static_cast<uint32_t>(n);
}

// ---- instances ----

GUEST_BODY(SetInstancePosition)(GuestContext& ctx, int32_t id, int32_t x, int32_t y, int32_t z) {
  // Takes z as given, whereas CreateInstance adds kRaisedZ: a z of 0 is stored there as 160 and
  // here as 0.
  const uint32_t record = used_instance(ctx, id);
  if (record == 0) return 0;
  ctx.write32(record + kObjectX, static_cast<uint32_t>(x));
  ctx.write32(record + kObjectY, static_cast<uint32_t>(y));
  ctx.write32(record + kObjectZ, static_cast<uint32_t>(z));
  // An engine-only instance has no library object. Its record alone carries the position, and the
  // call still succeeds.
  const uint32_t object = ctx.read32(record + kInstanceObject);
  if (object != 0) SetObjectPosition(ctx, object, x, y, z);
  return 1;
}

GUEST_BODY(GetInstancePosition)(GuestContext& ctx, int32_t id, uint32_t x_out, uint32_t y_out, uint32_t z_out) {
  const uint32_t record = used_instance(ctx, id);
  if (record == 0) return 0;
  const uint32_t object = ctx.read32(record + kInstanceObject);
  // The library object's own answer takes precedence; the record's coordinates serve just for an
  // instance without one.
  if (object != 0) {
    QueryObjectTransformB(ctx, object, x_out, y_out, z_out);
  } else {
    ctx.write32(x_out, ctx.read32(record + kObjectX));
    ctx.write32(y_out, ctx.read32(record + kObjectY));
    ctx.write32(z_out, ctx.read32(record + kObjectZ));
  }
  return 1;
}

GUEST_BODY(GetInstanceAngles)(GuestContext& ctx, int32_t id, uint32_t a1_out, uint32_t a2_out, uint32_t a3_out) {
  const uint32_t record = used_instance(ctx, id);
  if (record == 0) return 0;
  // Read from the record even when there is a library object. OrientInstanceToward stores no
  // angles in the record itself.
  ctx.write16(a1_out, ctx.read16(record + kObjectAngle1));
  ctx.write16(a2_out, ctx.read16(record + kObjectAngle2));
  ctx.write16(a3_out, ctx.read16(record + kObjectAngle3));
  return 1;
}

GUEST_BODY(SetInstanceAngles)(GuestContext& ctx, int32_t id, uint32_t a1, uint32_t a2, uint32_t a3) {
  const uint32_t record = used_instance(ctx, id);
  if (record == 0) return 0;
  // The angles keep their low 16 bits, and the library object gets the same bits as signed values:
  // 0xC000 is stored as 0xC000 and passed on as -16384.
  ctx.write16(record + kObjectAngle1, static_cast<uint16_t>(a1));
  ctx.write16(record + kObjectAngle2, static_cast<uint16_t>(a2));
  ctx.write16(record + kObjectAngle3, static_cast<uint16_t>(a3));
  const uint32_t object = ctx.read32(record + kInstanceObject);
  if (object != 0)
    SetObjectTransform(ctx, object, static_cast<int16_t>(a1), static_cast<int16_t>(a2), static_cast<int16_t>(a3));
  return 1;
}

GUEST_BODY(OrientInstanceToward)(GuestContext& ctx, int32_t id, int32_t ax, int32_t ay, int32_t az, int32_t bx,
                                 int32_t by, int32_t bz) {
  const uint32_t record = used_instance(ctx, id);
  if (record == 0) return 0;
  const uint32_t object = ctx.read32(record + kInstanceObject);
  if (object != 0) BuildObjectRotation(ctx, object, ax, ay, az, bx, by, bz);
  return 1;
}

GUEST_BODY(SetInstanceModel)(GuestContext& ctx, int32_t id, uint32_t name) {
  const uint32_t record = used_instance(ctx, id);
  if (record == 0) return 0;
  const int32_t handle = FindEngineResource(ctx, name);
  // An unknown name is logged but does not end the call: -1 goes into both handle fields and the
  // answer is 1. CreateInstance, by contrast, gives up on such a name.
  if (handle == -1) debug_log(ctx, "instance: unknown model", name);
  ctx.write32(record + kObjectHandle, static_cast<uint32_t>(handle));
  ctx.write32(record + kInstanceOwnModel, static_cast<uint32_t>(handle));
  return 1;
}

GUEST_BODY(SetInstanceState)(GuestContext& ctx, int32_t id, uint32_t state) {
  // Uses instance_of and not used_instance, so a free record can be given a state as well. Writing
  // kInstanceFree this way changes the state byte alone; library object, part and model slot are
  // left to RemoveUnitInstance.
  const uint32_t record = instance_of(ctx, id);
  if (record == 0) return 0;
  ctx.write8(record + kInstanceState, static_cast<uint8_t>(state));
  return 1;
}

GUEST_BODY(RemoveUnitInstance)(GuestContext& ctx, uint32_t unit) {
  if (unit == 0 || ctx.read8(unit + kUnitInUse) == 0) {
    debug_log(ctx, "remove instance: no unit");
    return 0;
  }
  const uint32_t record = GetObjectRecord(ctx, ctx.read8(unit + kUnitInstance));
  if (record == 0) {
    debug_log(ctx, "remove instance: no instance");
    return 0;
  }
  // The model slot goes first, because ReleaseModelSlot finds the library object through this
  // record to detach the controller. With the object field cleared earlier, the detaching would be
  // skipped. If the release fails, the record is still untouched.
  const int32_t slot = GetUnitModelSlot(ctx, unit);
  if (slot != 0 && ReleaseModelSlot(ctx, slot) == 0) {
    debug_log(ctx, "remove instance: model slot not released", slot);
    return 0;
  }
  const uint32_t object = ctx.read32(record + kInstanceObject);
  if (object != 0) {
    // CreateInstance got the part from this object, so the part is dealt with before the object
    // leaves the group.
    const uint32_t part = ctx.read32(record + kInstancePart);
    if (part != 0) {
      QueryObjectStatic(ctx, object, part);
      ctx.write32(record + kInstancePart, 0);
    }
    call_virtual<void(uint32_t, uint32_t)>(ctx, ctx.read32(kInstanceGroup), kGroupRemoveObjectSlot, object);
  }
  // Cleared so that the next CreateInstance on this record finds no left-over object to remove
  // from the group a second time.
  ctx.write32(record + kInstanceObject, 0);
  ctx.write8(record + kInstanceState, kInstanceFree);
  return 1;
}

GUEST_BODY(ClearInstances)(GuestContext& ctx) {
  // Must come before the objects are removed and their fields zeroed, since each release detaches
  // its controller through the instance's object.
  ReleaseAllModelSlots(ctx);
  RemoveAllObjects(ctx, ctx.read32(kInstanceGroup));
  const uint32_t table = ctx.read32(kInstanceTable);
  // Covers ids 0 to 199, the same range CreateInstance searches for a free record.
  for (int32_t i = 0; i < kInstanceLast; ++i) {
    const uint32_t record = table + kInstanceSize * static_cast<uint32_t>(i);
    ctx.write8(record + kInstanceState, kInstanceFree);
    ctx.write32(record + kInstanceObject, 0);
    ctx.write32(record + kInstancePart, 0);
  }
  return 1;
}

// ---- model slots ----

void InitModelSlots(GuestContext& ctx) {
  // Overwrites the fields without detaching anything, so it suits slots that hold no model; slots
  // in use go through ReleaseAllModelSlots.
  for (int32_t n = 0; n < kModelSlotCount; ++n) {
    const uint32_t slot = model_slot(n);
    ctx.write32(slot + kModelSlotInUse, 0);
    ctx.write32(slot + kModelSlotController, 0);
    ctx.write32(slot + kModelSlotInstance, 0);
    // Each slot draws its own starting countdown, cut to a whole number: 57.9 becomes 57.
    ctx.write32(slot + kModelSlotCountdown, static_cast<uint32_t>(trunc_to_i32(RandomReal(ctx, 0, kCountdownRange))));
    ctx.write32(slot + kModelSlotUnit, 0);
    ctx.write_f32(slot + kModelSlotLength, 0.0f);
  }
}

int32_t GetModelSlotValue(GuestContext& ctx, int32_t n) {
  if (n < 0 || n >= kModelSlotCount) {
    debug_log(ctx, "model slot out of range", n);
    return 0;
  }
  const uint32_t slot = model_slot(n);
  if (ctx.read32(slot + kModelSlotInUse) == 0) {
    debug_log(ctx, "model slot free", n);
    return 0;
  }
  // Cuts the fraction, so 2.9 gives 2. A result of 0 can also mean a bad number or a free slot. Of
  // CreateUnitModel's set-ups, just the timed one writes this length.
  return trunc_to_i32(ctx.read_f32(slot + kModelSlotLength));
}

int32_t UpdateModelSlot(GuestContext& ctx, int32_t n) {
  // Only a unit's slot is played again: 1..19.
  if (n <= 0 || n >= kModelSlotCount) {
    debug_log(ctx, "model slot out of range", n);
    return 0;
  }
  const uint32_t slot = model_slot(n);
  // A free slot counts as success, with nothing to restart, while GetModelSlotValue and
  // ReleaseModelSlot log it and return 0.
  if (ctx.read32(slot + kModelSlotInUse) == 0) return 1;
  const uint32_t controller = ctx.read32(slot + kModelSlotController);
  const uint32_t playback = controller != 0 ? GetPlaybackControl(ctx, controller) : 0;
  if (playback == 0) {
    debug_log(ctx, "model slot: no playback", n);
    return 0;
  }
  PlaybackRestart(ctx, playback);
  // The playback control obtained above is given back after use, as CreateUnitModel does with its
  // own.
  PlaybackRelease(ctx, playback);
  return 1;
}

int32_t ReleaseModelSlot(GuestContext& ctx, int32_t n) {
  if (n < 0 || n >= kModelSlotCount) {
    debug_log(ctx, "model slot out of range", n);
    return 0;
  }
  const uint32_t slot = model_slot(n);
  if (ctx.read32(slot + kModelSlotInUse) == 0) {
    debug_log(ctx, "model slot free", n);
    return 0;
  }
  // The slot holds the address of the instance record, not its id. CreateUnitModel sets the in-use
  // flag after instance and unit are written, so both can be read once the flag has been tested.
  const uint32_t object = ctx.read32(ctx.read32(slot + kModelSlotInstance) + kInstanceObject);
  if (object != 0)
    call_virtual<void(uint32_t, uint32_t)>(ctx, object, kInstanceDetachModelSlot, ctx.read32(slot + kModelSlotController));
  // The owner's slot number is cleared while the slot still names the unit; the fields are wiped
  // afterwards.
  ClearUnitModelSlot(ctx, ctx.read32(slot + kModelSlotUnit));
  ctx.write32(slot + kModelSlotInUse, 0);
  ctx.write32(slot + kModelSlotController, 0);
  ctx.write32(slot + kModelSlotInstance, 0);
  ctx.write32(slot + kModelSlotUnit, 0);
  return 1;
}

GUEST_BODY(ReleaseAllModelSlots)(GuestContext& ctx) {
  for (int32_t n = 0; n < kModelSlotCount; ++n) {
    // Free slots have to be skipped here: ReleaseModelSlot returns 0 for them, which would end the
    // loop at the first one.
    if (ctx.read32(model_slot(n) + kModelSlotInUse) == 0) continue;
    if (ReleaseModelSlot(ctx, n) == 0) {
      debug_log(ctx, "model slots: release failed", n);
      return;
    }
  }
}

GUEST_BODY(ReleaseAllUnitModels)(GuestContext& ctx) {
  ReleaseAllModelSlots(ctx);
  const uint32_t units = GetUnitTableBase(ctx);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = units + kUnitRecordSize * id;
    // ReleaseModelSlot has already cleared the owners of released slots. This pass also reaches
    // units whose slot was not released because the sweep stopped early.
    if (ctx.read8(unit + kUnitInUse) != 0) ClearUnitModelSlot(ctx, unit);
  }
  return 1;
}

}  // namespace game::exe
