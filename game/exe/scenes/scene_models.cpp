// Creating a unit's 3D instance, and the animated models units wear while they
// move, attack or are shown in the mission flyover.
#include "exe/common/guest_text.h"
#include "exe/common/image_data.h"
#include "exe/common/jump_cases.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/bridges.h"
#include "exe/objects/objects_decl.h"
#include "exe/scenes/scene_internal.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr uint32_t kEngineNameSize = 32;
constexpr uint32_t kObjectNameSize = 20;
constexpr int32_t kRaisedZ = 160;
constexpr int32_t kPartKind = 101;
constexpr uint32_t kUnitSideByte = 41;  // nonzero: the part's sign is +1

constexpr int32_t kModelKinds = 5;
constexpr int32_t kRepeatForever = 100000;

enum class NameSource { kListB, kListD, kListD2, kFixed, kNone };
enum class Setup { kLoopingMove, kTimed, kRandomPhase, kNone };

// The name source of a kind: its body is the one that asks for list B's
// name, one of the two that ask for list D's, or else the fixed name's
// body, which lies before the switch's default (no name) in the code.
NameSource name_source(GuestContext& ctx, uint32_t kind) {
  if (kind >= static_cast<uint32_t>(kModelKinds)) return NameSource::kNone;
  const SceneImageData& data = scene_image_data();
  const uint32_t table = image_word(data.model_name_table);
  jump_case_in_code_order<kModelKinds>(ctx, table, kind, CreateUnitModel.address, 1, 5);
  const uint32_t list_b = image_word(data.model_list_b_body);
  const uint32_t list_d[2] = {image_word(data.model_list_d_bodies[0]), image_word(data.model_list_d_bodies[1])};
  const auto named = [&](uint32_t body) { return body == list_b || body == list_d[0] || body == list_d[1]; };
  const uint32_t body = ctx.read32(table + 4 * kind);
  if (body == list_b) return NameSource::kListB;
  if (body == list_d[0]) return NameSource::kListD;
  if (body == list_d[1]) return NameSource::kListD2;
  uint32_t fixed = body;
  for (uint32_t k = 0; k < static_cast<uint32_t>(kModelKinds); ++k) {
    const uint32_t other = ctx.read32(table + 4 * k);
    if (!named(other)) fixed = std::min(fixed, other);
  }
  return body == fixed ? NameSource::kFixed : NameSource::kNone;
}

// The set-up of a kind: looping move, timed one-shot, looping random phase,
// then the end of the switch (no set-up).
Setup setup_of(GuestContext& ctx, uint32_t kind) {
  const uint32_t body = jump_case_in_code_order<kModelKinds>(ctx, image_word(scene_image_data().model_setup_table),
                                                             kind, CreateUnitModel.address, 1, 4);
  return body > 2 ? Setup::kNone : static_cast<Setup>(body);
}

}  // namespace

// ---- instances ----

GUEST_BODY(CreateInstance)(GuestContext& ctx, uint32_t unit, int32_t x, int32_t y, int32_t z, uint32_t angle1,
                           uint32_t angle2, uint32_t angle3, uint32_t state) {
  GuestFrame frame(ctx);
  const uint32_t engine_name = frame.alloc(kEngineNameSize);
  // Read within the type's 13-byte field, which holds the name and its
  // terminator: the bound never cuts it.
  copy_guest_text(ctx, engine_name, unit_type_of(ctx, unit) + kTypeModelName,
                  kTypeModelNameSize);
  const uint32_t table = ctx.read32(kInstanceTable);
  int32_t id = -1;
  for (int32_t i = 0; i < kInstanceLast && id < 0; ++i)
    if (ctx.read8(table + kInstanceSize * static_cast<uint32_t>(i) + kInstanceState) == kInstanceFree) id = i;
  if (id < 0) return -1;
  const int32_t handle = FindEngineResource(ctx, engine_name);
  if (handle == -1) {
    debug_log(ctx, "instance: unknown model", engine_name);
    return -1;
  }
  const uint32_t record = table + kInstanceSize * static_cast<uint32_t>(id);
  ctx.write32(record + kObjectY, static_cast<uint32_t>(y));
  ctx.write32(record + kObjectZ, static_cast<uint32_t>(z) + kRaisedZ);
  ctx.write16(record + kObjectAngle1, static_cast<uint16_t>(angle1));
  ctx.write16(record + kObjectAngle2, static_cast<uint16_t>(angle2));
  ctx.write32(record + kObjectWord28, 0);
  ctx.write32(record + kObjectValueB, 0);
  ctx.write16(record + kObjectAngle3, static_cast<uint16_t>(angle3));
  ctx.write32(record + kObjectHandle, static_cast<uint32_t>(handle));
  ctx.write32(record + kInstanceOwnModel, static_cast<uint32_t>(handle));
  ctx.write32(record + kObjectX, static_cast<uint32_t>(x));
  ctx.write8(record + kInstanceState, static_cast<uint8_t>(state));

  const uint32_t object_name = frame.alloc(kObjectNameSize);
  if (GetTypeDataNameA(ctx, unit, object_name) == 0) {
    ctx.write32(record + kInstanceObject, 0);
    return id;
  }
  const uint32_t group = ctx.read32(kInstanceGroup);
  const uint32_t left_over = ctx.read32(record + kInstanceObject);
  if (left_over != 0) {
    call_virtual<void(uint32_t, uint32_t)>(ctx, group, kGroupRemoveObjectSlot, left_over);
    debug_log(ctx, "instance: left-over library object removed", id);
    ctx.write32(record + kInstanceObject, 0);
  }
  ClearUnitModelSlot(ctx, unit);

  const uint32_t found = frame.alloc(4);
  ctx.write32(found, 0);
  {
    ScopedToolkitString name(ctx, object_name);
    FindObjectByName(ctx, loaded_object_list(), found, name.address());
  }
  const uint32_t template_object = ctx.read32(found);
  if (template_object == 0) {
    // The record is filled and carries the caller's state, and the callers
    // keep any answer but -1 as the unit's instance id: it stays an
    // engine-only instance under its own id, as for a type without a library
    // object, rather than a shown record that no unit refers to.
    debug_log(ctx, "instance: library object not loaded", object_name);
    return id;
  }
  add_reference(ctx, template_object);  // the handle handed over by value
  const uint32_t object = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, group, kGroupAddObjectSlot, template_object);
  if (object == 0) {
    // Likewise an engine-only instance under its own id.
    debug_log(ctx, "instance: group refused the object");
    ctx.write32(record + kInstanceObject, 0);
    drop_reference(ctx, template_object);
    return id;
  }
  SetInterfaceFlag(ctx, object, image_word(scene_image_data().instance_interface_name), 1);
  ctx.write32(record + kInstanceObject, object);
  SetObjectPosition(ctx, object, x, y, static_cast<int32_t>(static_cast<uint32_t>(z) + kRaisedZ));
  SetObjectTransform(ctx, object, static_cast<int16_t>(angle1), static_cast<int16_t>(angle2),
                     static_cast<int16_t>(angle3));
  if (ctx.read32(record + kInstancePart) != 0) debug_log(ctx, "instance: part left over", id);
  ctx.write32(record + kInstancePart, 0);
  uint32_t part;
  {
    ScopedToolkitString p(ctx, image_word(scene_image_data().part_text_p));
    ScopedToolkitString q(ctx, image_word(scene_image_data().part_text_q));
    part = CastObjectPartA(ctx, object, q.address(), p.address(), kPartKind);
  }
  ctx.write32(record + kInstancePart, part);
  if (part != 0 && call_virtual<uint32_t(uint32_t)>(ctx, part, kPartQuerySlot) != 0)
    ctx.write_f32(GetObjectPartA(ctx, part), ctx.read8(unit + kUnitSideByte) != 0 ? 1.0f : -1.0f);
  drop_reference(ctx, template_object);
  return id;
}

// ---- unit models ----

// The local reference to the model object is dropped on every return, with
// no unwind frame to drop it when the object library throws: no guest
// exception is ever dispatched in this runtime, a throw ends the run (see
// DeleteStreamableObject), so that way out can never be taken.
GUEST_BODY(CreateUnitModel)(GuestContext& ctx, int32_t slot_number, uint32_t unit, uint32_t kind) {
  // Slot 0 is no unit's and the loaded-object list lies behind slot 19.
  if (slot_number < 1 || slot_number >= kModelSlotCount) {
    debug_log(ctx, "unit model: not a slot", slot_number);
    return 0;
  }
  const int32_t owned = GetUnitModelSlot(ctx, unit);
  if (owned != 0 && ReleaseModelSlot(ctx, owned) == 0) {
    debug_log(ctx, "unit model: old slot not released", owned);
    return 0;
  }
  const uint32_t slot = model_slot(slot_number);
  if (ctx.read32(slot + kModelSlotInUse) != 0 && ReleaseModelSlot(ctx, slot_number) == 0) {
    debug_log(ctx, "unit model: slot not released", slot_number);
    return 0;
  }
  kind &= 0xff;
  GuestFrame frame(ctx);
  // The name is built in a buffer the size of the slot's field: the copies
  // into it (the fixed name is the game's own) and on into the slot never
  // cut a name the slot can hold.
  const uint32_t name = frame.alloc(kModelSlotNameSize);
  int32_t named = 0;
  switch (name_source(ctx, kind)) {
    case NameSource::kListB:
      named = GetTypeDataNameB(ctx, unit, name);
      break;
    case NameSource::kListD:
    case NameSource::kListD2:
      named = GetTypeDataNameD(ctx, unit, name);
      break;
    case NameSource::kFixed:
      copy_guest_text(ctx, name, image_word(scene_image_data().fixed_model_name), kModelSlotNameSize);
      named = 1;
      break;
    case NameSource::kNone:
      break;
  }
  if (named == 0 || ctx.read8(name) == 0) return 0;
  copy_guest_text(ctx, slot + kModelSlotName, name, kModelSlotNameSize);
  if (LoadModelDataFile(ctx, name) == 0) {
    debug_log(ctx, "unit model: data file empty", name);
    return 0;
  }
  const uint32_t record = GetObjectRecord(ctx, ctx.read8(unit + kUnitInstance));
  if (record == 0) {
    debug_log(ctx, "unit model: no instance");
    return 0;
  }
  const uint32_t model = find_loaded_model(ctx, name);
  if (model == 0) {
    debug_log(ctx, "unit model: no model object", name);
    return 0;
  }
  const uint32_t object = ctx.read32(record + kInstanceObject);
  if (object == 0) {
    // An engine-only instance (CreateInstance makes one when no library
    // object could be made for it) has no table to call AttachModel
    // through: refuse rather than call through a null object.
    debug_log(ctx, "unit model: instance without library object");
    drop_reference(ctx, model);
    return 0;
  }
  const uint32_t controller = attach_model(ctx, object, model);
  ctx.write32(slot + kModelSlotController, controller);
  if (controller == 0) {
    debug_log(ctx, "unit model: not attached");
    drop_reference(ctx, model);
    return 0;
  }
  ctx.write32(slot + kModelSlotInstance, record);
  ctx.write32(slot + kModelSlotUnit, unit);
  ctx.write32(slot + kModelSlotInUse, 1);
  SetUnitModelSlot(ctx, unit, static_cast<uint32_t>(slot_number));

  const Setup setup = setup_of(ctx, kind);
  if (setup != Setup::kNone) {
    const uint32_t playback = GetPlaybackControl(ctx, controller);
    if (playback == 0) {
      debug_log(ctx, "unit model: no playback");
      drop_reference(ctx, model);
      return 0;
    }
    switch (setup) {
      case Setup::kLoopingMove: {
        PlaybackSetRepeatCount(ctx, playback, kRepeatForever);
        PlaybackSetRate(ctx, playback, 2.0f);
        const uint32_t motion = GetMotionControl(ctx, object);
        if (motion != 0) {
          MotionSetFlag(ctx, motion, 1);
          MotionRelease(ctx, motion);
        }
        break;
      }
      case Setup::kTimed: {
        PlaybackSetRate(ctx, playback, 6.0f);
        const double scale = ctx.read_f32(image_word(scene_image_data().play_length_scale));
        ctx.write_f32(slot + kModelSlotLength, static_cast<float>(PlaybackGetLength(ctx, playback) * scale));
        ScopedToolkitString handler(ctx, image_word(scene_image_data().playback_handler_name));
        AttachMarkerCallback(ctx, controller, handler.address());
        break;
      }
      case Setup::kRandomPhase:
        PlaybackSetRepeatCount(ctx, playback, kRepeatForever);
        PlaybackSetRate(ctx, playback, 1.0f);
        PlaybackSetStartTime(ctx, playback, static_cast<float>(RandomReal(ctx, 0, 10)));
        break;
      case Setup::kNone:
        break;
    }
    PlaybackRelease(ctx, playback);
  }
  drop_reference(ctx, model);
  return 1;
}

}  // namespace game::exe
