// The game's calls into library objects that its code makes in line, through
// the objects' own class tables: a property of an instance object, the
// emptying of the instance group, and the playback and motion interfaces of
// model controllers and instance objects. The interfaces are found by name
// through the object's InterfaceRoot (virtual base 1) and cast to their class.

#include "exe/objects/objects_decl.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/value_components.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

uint32_t interface_root(const GuestContext& ctx, uint32_t object) { return virtual_base(ctx, object, 4, 1); }

uint32_t find_interface(GuestContext& ctx, uint32_t object, uint32_t key, uint32_t type) {
  const uint32_t found = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, interface_root(ctx, object), 4, key);
  return DynamicCast(ctx, found, 0, kInterfaceSourceType, type, 0);
}

void call_slot(GuestContext& ctx, uint32_t control, uint32_t slot) {
  call_virtual<uint32_t(uint32_t)>(ctx, control, slot);
}

const bool kProvided = [] {
  SetInterfaceFlag.provide([](GuestContext& ctx, uint32_t object, uint32_t name, int32_t value) {
    call_virtual<uint32_t(uint32_t, uint32_t, int32_t)>(ctx, interface_root(ctx, object), kRootSetPropertySlot, name,
                                                        value);
  });
  RemoveAllObjects.provide(
      [](GuestContext& ctx, uint32_t group) { call_virtual<uint32_t(uint32_t)>(ctx, group, kGroupRemoveAllSlot); });

  GetPlaybackControl.provide([](GuestContext& ctx, uint32_t object) {
    return find_interface(ctx, object, kInterfaceNameA, kPlaybackInterfaceType);
  });
  // The motion interface is the one whose scale the scene nodes read.
  GetMotionControl.provide([](GuestContext& ctx, uint32_t object) {
    return find_interface(ctx, object, kInterfaceNameB, kScaleInterfaceType);
  });

  PlaybackRelease.provide([](GuestContext& ctx, uint32_t control) { call_slot(ctx, control, kPlaybackReleaseSlot); });
  PlaybackRestart.provide([](GuestContext& ctx, uint32_t control) { call_slot(ctx, control, kPlaybackRestartSlot); });
  PlaybackReset.provide([](GuestContext& ctx, uint32_t control) { call_slot(ctx, control, kPlaybackResetSlot); });
  PlaybackGetLength.provide([](GuestContext& ctx, uint32_t control) {
    return call_virtual<float(uint32_t)>(ctx, control, kPlaybackGetLengthSlot);
  });
  PlaybackSetRate.provide([](GuestContext& ctx, uint32_t control, float rate) {
    call_virtual<uint32_t(uint32_t, float)>(ctx, control, kPlaybackSetRateSlot, rate);
  });
  PlaybackSetStartTime.provide([](GuestContext& ctx, uint32_t control, float time) {
    call_virtual<uint32_t(uint32_t, float)>(ctx, control, kPlaybackSetStartTimeSlot, time);
  });
  PlaybackSetRepeatCount.provide([](GuestContext& ctx, uint32_t control, int32_t count) {
    call_virtual<uint32_t(uint32_t, int32_t)>(ctx, control, kPlaybackSetRepeatCountSlot, count);
  });

  MotionRelease.provide([](GuestContext& ctx, uint32_t control) { call_slot(ctx, control, kMotionReleaseSlot); });
  MotionSetFlag.provide([](GuestContext& ctx, uint32_t control, int32_t flag) {
    call_virtual<uint32_t(uint32_t, int32_t)>(ctx, control, kMotionSetFlagSlot, flag);
  });
  return true;
}();

}  // namespace

}  // namespace game::exe
