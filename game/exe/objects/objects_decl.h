// Routines of the object library that other parts of the executable call.
// Those whose guest address is known are declared routines; the others are
// pending routines that the library's own code installs.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/pending_routine.h"
#include "exe/module.h"
#include "exe/objects/bridges.h"
#include "exe/objects/callbacks.h"
#include "exe/objects/file_image.h"
#include "exe/objects/lists.h"
#include "exe/objects/startup.h"
#include "exe/objects/unit_model_names.h"
#include "exe/objects/value_components.h"

namespace game::exe {

using namespace recomp;

// ---- start-up and shutdown ----

// Library root slot 7 (byte offset): the object of a name (a ToolkitString address).
inline constexpr uint32_t kRootFindObjectSlot = 28;


// ---- the unit instances' library objects ----

// Placing, turning and querying them in game units: SetObjectPosition,
// QueryObjectTransformB, SetObjectTransform, BuildObjectRotation and
// GetObjectDrawHandle (exe/objects/bridges.h).
// Sets a property of the object (through slot 4 of its InterfaceRoot) under
// that name (a ToolkitString) to the value.
inline PendingRoutine<void(uint32_t object, uint32_t name, int32_t value)> SetInterfaceFlag{"SetInterfaceFlag"};
inline constexpr uint32_t kRootSetPropertySlot = 16;
// CastObjectPartA and GetObjectPartA: exe/objects/value_components.h.
// A part's second class-table operation: nonzero when its transform can be set.
inline constexpr uint32_t kPartQuerySlot = 4;
// A marker handler of that name for a model controller: AttachMarkerCallback
// (exe/objects/callbacks.h).
// QueryObjectStatic: exe/objects/value_components.h.

// ---- the instance group (a library scene) ----

// Virtual operations, by byte offset in the group's class table.
inline constexpr uint32_t kGroupAddObjectSlot = 40;     // (handle by value) -> new object or 0
inline constexpr uint32_t kGroupRemoveObjectSlot = 44;  // (object)
inline constexpr uint32_t kGroupUpdateSlot = 56;        // ()
inline constexpr uint32_t kGroupAdvanceClockSlot = 64;  // (float step, flag)
inline constexpr uint32_t kGroupRemoveAllSlot = 36;     // ()
// Takes every object out of the group.
inline PendingRoutine<void(uint32_t group)> RemoveAllObjects{"RemoveAllObjects"};

// ---- interfaces of model controllers and instance objects ----

// The controller's PlaybackControl, or the instance object's MotionControl:
// what slot 1 of the object's InterfaceRoot answers for the interface's name
// (InterfaceNameA, InterfaceNameB), cast to the interface's class
// (kPlaybackInterfaceType, kScaleInterfaceType), released with its Release;
// 0 when the object has none of that class.
inline PendingRoutine<uint32_t(uint32_t object)> GetPlaybackControl{"GetPlaybackControl"};
inline PendingRoutine<uint32_t(uint32_t object)> GetMotionControl{"GetMotionControl"};
// PlaybackControl operations, by byte offset in the interface's class table.
inline constexpr uint32_t kPlaybackReleaseSlot = 8, kPlaybackRestartSlot = 16, kPlaybackResetSlot = 24,
                          kPlaybackGetLengthSlot = 36, kPlaybackSetRateSlot = 44, kPlaybackSetStartTimeSlot = 52,
                          kPlaybackSetRepeatCountSlot = 68;
inline PendingRoutine<void(uint32_t control)> PlaybackRelease{"PlaybackRelease"};
inline PendingRoutine<void(uint32_t control)> PlaybackRestart{"PlaybackRestart"};
inline PendingRoutine<void(uint32_t control)> PlaybackReset{"PlaybackReset"};
inline PendingRoutine<float(uint32_t control)> PlaybackGetLength{"PlaybackGetLength"};
inline PendingRoutine<void(uint32_t control, float rate)> PlaybackSetRate{"PlaybackSetRate"};
inline PendingRoutine<void(uint32_t control, float time)> PlaybackSetStartTime{"PlaybackSetStartTime"};
inline PendingRoutine<void(uint32_t control, int32_t count)> PlaybackSetRepeatCount{"PlaybackSetRepeatCount"};
// MotionControl operations, by byte offset in the interface's class table.
inline constexpr uint32_t kMotionReleaseSlot = 8, kMotionSetFlagSlot = 16;
inline PendingRoutine<void(uint32_t control)> MotionRelease{"MotionRelease"};
inline PendingRoutine<void(uint32_t control, int32_t flag)> MotionSetFlag{"MotionSetFlag"};
// An instance object's operations, by byte offset in its class table:
// AttachModel (model handle by value, 1, 0.0) -> controller or 0, and
// DetachModel (controller).
inline constexpr uint32_t kInstanceAttachModelSlot = 4;
inline constexpr uint32_t kInstanceDetachModelSlot = 8;

}  // namespace game::exe
