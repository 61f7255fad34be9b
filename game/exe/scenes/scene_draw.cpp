// Queueing the scene tables into the engine's draw lists every frame, and the
// idle animations of the units that stand on the map.
#include <string>

#include "exe/common/image_data.h"
#include "exe/common/jump_cases.h"
#include "exe/display/options.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/objects_decl.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_internal.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr int32_t kCameraHeightCut = 96000;
constexpr int32_t kBackdropDepth = -1600000;
constexpr int16_t kSensedSpin = 50;
constexpr int32_t kAngleRange = 4096;
constexpr int32_t kIdleUnitType = 61;
constexpr int32_t kIdleSlots[] = {1, 2, 4, 5};
constexpr int32_t kDecorationKinds = 5;
constexpr uint32_t kDecorationWordA = 42;
constexpr uint32_t kDecorationWordB = 48;
constexpr uint32_t kIdleNameSize = 20;
constexpr float kIdleRate = 1.5f;

int32_t random_angle(GuestContext& ctx) { return trunc_to_i32(RandomReal(ctx, 0, kAngleRange)); }

// The heading wraps at 16 bits: 65500 plus a step of 51 becomes 15, so a record can turn for ever
// without a range check.
void add_to_heading(GuestContext& ctx, uint32_t record, int32_t step) {
  ctx.write16(record + kObjectAngle3, static_cast<uint16_t>(ctx.read16(record + kObjectAngle3) + step));
}

// The kind behaviours of the decorations, in the order of their bodies. A
// table may also send a kind past the four bodies, to the queueing that
// follows them: that kind is drawn without animation.
void animate_decoration(GuestContext& ctx, uint32_t record, uint8_t kind) {
  // Kinds 1..5 become table indexes 0..4. The result is the body's place in the code, not the
  // kind, so case 0 need not belong to kind 1.
  const uint32_t body = jump_case_in_code_order<kDecorationKinds>(
      ctx, image_word(scene_image_data().decoration_kind_table), kind - 1u, DrawSceneObjects.address, 4, 5);
  switch (body) {
    case 0:  // spin
      add_to_heading(ctx, record, 51);
      break;
    case 1:  // random words
      // Both words are overwritten, not added to, so nothing of the previous frame's values
      // carries over.
      ctx.write16(record + kDecorationWordA, static_cast<uint16_t>(random_angle(ctx)));
      ctx.write16(record + kDecorationWordB, static_cast<uint16_t>(random_angle(ctx)));
      break;
    case 2:  // random turn
      add_to_heading(ctx, record, random_angle(ctx));
      break;
    case 3: {  // spin by sub-kind
      const uint8_t sub_kind = ctx.read8(record + kMapDecorationCounter);
      add_to_heading(ctx, record, sub_kind == 1 ? 25 : sub_kind == 2 ? 51 : 102);
      break;
    }
    default:  // no animation
      break;
  }
}

void advance_group(GuestContext& ctx) {
  // Moves the group's clock by a fixed 1.0 per call, so its pace follows the number of calls and
  // not real time. It is kept apart from update_group so that a frame can be updated with the
  // clock standing still.
  call_virtual<void(uint32_t, float, int32_t)>(ctx, ctx.read32(kInstanceGroup), kGroupAdvanceClockSlot, 1.0f, 0);
}

void update_group(GuestContext& ctx) {
  call_virtual<void(uint32_t)>(ctx, ctx.read32(kInstanceGroup), kGroupUpdateSlot);
}

}  // namespace

// ---- the frame's queue ----

GUEST_BODY(DrawSceneObjects)(GuestContext& ctx, int32_t animate) {
  LockCamera(ctx);
  // A whole-text compare; the bound, far past any file name, only keeps a
  // name without its terminator from running on through memory.
  const bool idle_mission =
      guest_texts_equal(ctx, GetMissionFileName(ctx), image_word(scene_image_data().idle_mission_name), 0x10000);
  const int32_t first_type = idle_mission ? kIdleUnitType : -1;
  // Only slot 1 looks for the special unit type, and only in the idle mission; -1 lets the other
  // slots pick at random. The step runs before the marker lookup below, so it happens even in a
  // frame that then gives up.
  for (int32_t slot : kIdleSlots) StepIdleModel(ctx, slot, slot == 1 ? first_type : -1);

  GuestFrame frame(ctx);
  const uint32_t eye = frame.alloc(12);
  GetViewPosition(ctx, eye, eye + 4, eye + 8);
  const int32_t sensed_model = FindEngineResource(ctx, image_word(scene_image_data().sensed_marker_name));
  // Checked before the lists are reset, so a missing marker model leaves the engine's lists as
  // they were.
  if (sensed_model == -1) {
    debug_log(ctx, "draw: no marker model");
    return 0;
  }
  // Has to come before the first object is queued; a reset further down would throw away what was
  // already added.
  ResetEngineLists(ctx);
  if (ctx.read_i32(kExtraObjectFlag) != 0) RenderObjectTree(ctx, kExtraObject);

  // Position, angles and model are written anew each frame, so the backdrop does not depend on
  // what its record held before.
  ctx.write32(kBackdrop + kObjectX, 0);
  ctx.write32(kBackdrop + kObjectY, 0);
  ctx.write32(kBackdrop + kObjectZ, static_cast<uint32_t>(kBackdropDepth));
  ctx.write16(kBackdrop + kObjectAngle1, 0);
  ctx.write16(kBackdrop + kObjectAngle2, 0);
  ctx.write16(kBackdrop + kObjectAngle3, 0);
  ctx.write32(kBackdrop + kObjectHandle,
              static_cast<uint32_t>(FindEngineResource(ctx, image_word(scene_image_data().backdrop_name))));
  RenderObjectTree(ctx, kBackdrop);

  // The third view coordinate decides: at 96000 or more, instances and decorations are skipped and
  // the group's clock stands still, while the scene and file objects below are still queued.
  if (ctx.read_i32(eye + 8) < kCameraHeightCut) {
    if (animate != 0) advance_group(ctx);
    update_group(ctx);
    const uint32_t instances = ctx.read32(kInstanceTable);
    for (int32_t i = 0; i < kInstanceLast; ++i) {
      const uint32_t record = instances + kInstanceSize * static_cast<uint32_t>(i);
      const uint8_t state = ctx.read8(record + kInstanceState);
      const uint32_t object = ctx.read32(record + kInstanceObject);
      if (state == kInstanceShown && object != 0) {
        RenderObjectTreeB(ctx, GetObjectDrawHandle(ctx, object));
      } else if (state == kInstanceShown) {
        // The handle is restored each time because the sensed branch overwrites it with the marker
        // model; without this, a record that turns from sensed to shown would go on being drawn as
        // the marker.
        ctx.write32(record + kObjectHandle, ctx.read32(record + kInstanceOwnModel));
        RenderObjectTree(ctx, record);
      } else if (state == kInstanceSensed) {
        add_to_heading(ctx, record, kSensedSpin);
        ctx.write32(record + kObjectHandle, static_cast<uint32_t>(sensed_model));
        RenderObjectTree(ctx, record);
      }
    }
    const uint32_t decorations = ctx.read32(kDecorationTable);
    for (int32_t i = 0; i < kMapDecorationMax; ++i) {
      const uint32_t record = decorations + kMapDecorationSize * static_cast<uint32_t>(i);
      const uint8_t kind = ctx.read8(record + kMapDecorationKind);
      // Kind 0 and kinds above 5 are passed over, which also keeps kind - 1 inside the five-entry
      // table that animate_decoration reads.
      if (kind < 1 || kind > kDecorationKinds) continue;
      if (animate != 0) animate_decoration(ctx, record, kind);
      RenderObjectTree(ctx, record);
    }
  }
  RenderObjectTreeRange(ctx, ctx.read32(kSceneObjectTable), ctx.read_i32(kSceneObjectCount), kSceneObjectSize);
  if (ctx.read_i32(kFileObjectsShown) != 0)
    RenderObjectTreeRange(ctx, ctx.read32(kFileObjectTable), ctx.read_i32(kFileObjectCount), kFileObjectSize);
  // With animate at 0 the effects are not stepped at all. A failed step is logged but the frame
  // still counts as drawn.
  if (animate != 0 && StepEffects(ctx) == 0) debug_log(ctx, "draw: effects not stepped");
  return 1;
}

GUEST_BODY(DrawMapPreviewObjects)(GuestContext& ctx) {
  LockCamera(ctx);
  ResetEngineLists(ctx);
  RenderObjectTreeRange(ctx, ctx.read32(kFileObjectTable), ctx.read_i32(kFileObjectCount), kFileObjectSize);
  const uint32_t instances = ctx.read32(kInstanceTable);
  for (int32_t i = 0; i < kInstanceLast; ++i) {
    const uint32_t record = instances + kInstanceSize * static_cast<uint32_t>(i);
    // Every record that is not free is queued with the handle it already holds; the preview does
    // not tell shown from sensed and does not touch the instance group.
    if (ctx.read8(record + kInstanceState) != kInstanceFree) RenderObjectTree(ctx, record);
  }
  RenderObjectTreeRange(ctx, ctx.read32(kSceneObjectTable), ctx.read_i32(kSceneObjectCount), kSceneObjectSize);
  if (StepEffects(ctx) == 0) debug_log(ctx, "preview: effects not stepped");
  return 1;
}

GUEST_BODY(DrawSingleInstance)(GuestContext& ctx, int32_t id) {
  // The lists are emptied before the record is looked up, so when this returns 0 nothing from an
  // earlier view is left queued.
  ResetEngineLists(ctx);
  advance_group(ctx);
  update_group(ctx);
  const uint32_t record = GetObjectRecord(ctx, static_cast<uint32_t>(id));
  if (record == 0) {
    debug_log(ctx, "single instance: no record", id);
    return 0;
  }
  const uint32_t object = ctx.read32(record + kInstanceObject);
  // Unlike the full scene there is no fallback to the record's own model: without a library object
  // nothing is queued.
  if (object == 0) {
    debug_log(ctx, "single instance: no library object", id);
    return 0;
  }
  RenderObjectTreeB(ctx, GetObjectDrawHandle(ctx, object));
  return 1;
}

// ---- idle animations ----

int32_t StepIdleModel(GuestContext& ctx, int32_t slot_number, int32_t unit_type) {
  if (GetOptionWord8(ctx) == 1) return 1;
  const uint32_t slot = model_slot(slot_number);
  // While the countdown runs, a call only takes one off. A countdown of 37 passes 37 calls, and
  // the next one releases the slot and looks for a new unit.
  const int32_t countdown = ctx.read_i32(slot + kModelSlotCountdown);
  if (countdown > 0) {
    ctx.write32(slot + kModelSlotCountdown, static_cast<uint32_t>(countdown - 1));
    return 1;
  }
  if (ctx.read32(slot + kModelSlotInUse) != 0 && ReleaseModelSlot(ctx, slot_number) == 0) {
    debug_log(ctx, "idle: slot not released", slot_number);
    return 0;
  }
  const uint32_t units = GetUnitTableBase(ctx);
  int32_t pick = -1;
  if (unit_type != -1) {
    // Takes the lowest-numbered record of the wanted type. If there is none, pick stays negative
    // and the random choice below steps in.
    for (int32_t id = 0; id < kUnitSlotCount && pick < 0; ++id)
      if (ctx.read8(units + kUnitRecordSize * static_cast<uint32_t>(id) + kUnitTypeIndex) ==
          static_cast<uint32_t>(unit_type))
        pick = id;
  }
  if (pick < 0) pick = trunc_to_i32(RandomReal(ctx, 0, kUnitSlotCount));
  const uint32_t unit = units + kUnitRecordSize * static_cast<uint32_t>(pick);
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kIdleNameSize);
  // The name is asked for last and can be relied on only when that call succeeds. An unsuitable
  // pick is no error: the countdown is still not above 0, so the next call simply tries another
  // unit.
  if (ctx.read8(unit + kUnitInUse) == 0 || ctx.read8(unit + kUnitDisplayState) != 0 ||
      GetUnitModelSlot(ctx, unit) != 0 || GetTypeDataNameC(ctx, unit, name) == 0)
    return 1;
  const uint32_t record = GetObjectRecord(ctx, ctx.read8(unit + kUnitInstance));
  if (record == 0) {
    debug_log(ctx, "idle: no instance");
    return 0;
  }
  const uint32_t object = ctx.read32(record + kInstanceObject);
  if (object == 0) return 1;
  // From here on each way out with a model found gives its reference back through drop_reference;
  // a new early return has to do the same.
  const uint32_t model = find_loaded_model(ctx, name);
  if (model == 0) {
    debug_log(ctx, "idle: model not loaded", name);
    return 0;
  }
  const uint32_t controller = attach_model(ctx, object, model);
  ctx.write32(slot + kModelSlotController, controller);
  if (controller == 0) {
    debug_log(ctx, "idle: model not attached");
    drop_reference(ctx, model);
    return 0;
  }
  const uint32_t playback = GetPlaybackControl(ctx, controller);
  if (playback == 0) {
    debug_log(ctx, "idle: no playback");
    drop_reference(ctx, model);
    return 0;
  }
  PlaybackReset(ctx, playback);
  PlaybackSetRate(ctx, playback, kIdleRate);
  const float length = PlaybackGetLength(ctx, playback);
  ctx.write_f32(slot + kModelSlotLength, length);
  ctx.write32(slot + kModelSlotInstance, record);
  ctx.write32(slot + kModelSlotUnit, unit);
  // The fraction is cut off: a length of 37.8 gives a countdown of 37.
  ctx.write32(slot + kModelSlotCountdown, static_cast<uint32_t>(trunc_to_i32(length)));
  // Marks the unit as taken, so the GetUnitModelSlot test above keeps the other slots off it. Slot
  // numbers start at 1, which leaves 0 free to mean none.
  SetUnitModelSlot(ctx, unit, static_cast<uint32_t>(slot_number));
  // Set only after the slot's fields are filled, because the next round releases a slot on the
  // strength of this flag.
  ctx.write32(slot + kModelSlotInUse, 1);
  PlaybackRelease(ctx, playback);
  drop_reference(ctx, model);
  return 1;
}

}  // namespace game::exe
