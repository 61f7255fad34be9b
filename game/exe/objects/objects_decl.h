// Routines of the object library that other parts of the executable call.
// Those whose guest address is known are declared routines; the others are
// pending routines that the library's own code installs.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/pending_routine.h"
#include "exe/module.h"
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

// Translation of an object's matrix from world coordinates.
inline PendingRoutine<void(uint32_t object, int32_t x, int32_t y, int32_t z)> SetObjectTranslation{
    "SetObjectTranslation"};
// Rotation of an object's matrix from three engine angles: SetObjectTransform
// (objects/bridges.h).
// The object's translation in world coordinates into three int32 outs.
inline PendingRoutine<void(uint32_t object, uint32_t x_out, uint32_t y_out, uint32_t z_out)> GetObjectTranslation{
    "GetObjectTranslation"};
// Placing the object at point a, turned toward point b: BuildObjectRotation
// (objects/bridges.h).
// The engine object record that draws the library object as it stands now.
inline PendingRoutine<uint32_t(uint32_t object)> QueryObjectTransformA{"QueryObjectTransformA"};
// Sets a flag of the object's interface of that name (a ToolkitString).
inline PendingRoutine<void(uint32_t object, uint32_t name, int32_t value)> SetInterfaceFlag{"SetInterfaceFlag"};
// CastObjectPartA and GetObjectPartA: exe/objects/value_components.h.
// A part's second class-table operation: nonzero when its transform can be set.
inline constexpr uint32_t kPartQuerySlot = 4;
// Adds a playback handler of that name (a ToolkitString) to a model controller.
inline PendingRoutine<void(uint32_t controller, uint32_t name)> AddPlaybackHandler{"AddPlaybackHandler"};
// QueryObjectStatic: exe/objects/value_components.h.

// ---- the instance group (a library scene) ----

// Virtual operations, by byte offset in the group's class table.
inline constexpr uint32_t kGroupAddObjectSlot = 40;     // (handle by value) -> new object or 0
inline constexpr uint32_t kGroupRemoveObjectSlot = 44;  // (object)
inline constexpr uint32_t kGroupUpdateSlot = 56;        // ()
inline constexpr uint32_t kGroupAdvanceClockSlot = 64;  // (float step, flag)
// Takes every object out of the group.
inline PendingRoutine<void(uint32_t group)> RemoveAllObjects{"RemoveAllObjects"};

// ---- interfaces of model controllers and instance objects ----

// The controller's PlaybackControl, or the instance object's MotionControl:
// a counted reference to the interface (released with its Release), or 0
// when the object has none of that class.
inline PendingRoutine<uint32_t(uint32_t object)> GetPlaybackControl{"GetPlaybackControl"};
inline PendingRoutine<uint32_t(uint32_t object)> GetMotionControl{"GetMotionControl"};
// PlaybackControl operations.
inline PendingRoutine<void(uint32_t control)> PlaybackRelease{"PlaybackRelease"};
inline PendingRoutine<void(uint32_t control)> PlaybackRestart{"PlaybackRestart"};
inline PendingRoutine<void(uint32_t control)> PlaybackReset{"PlaybackReset"};
inline PendingRoutine<float(uint32_t control)> PlaybackGetLength{"PlaybackGetLength"};
inline PendingRoutine<void(uint32_t control, float rate)> PlaybackSetRate{"PlaybackSetRate"};
inline PendingRoutine<void(uint32_t control, float time)> PlaybackSetStartTime{"PlaybackSetStartTime"};
inline PendingRoutine<void(uint32_t control, int32_t count)> PlaybackSetRepeatCount{"PlaybackSetRepeatCount"};
// MotionControl operations.
inline PendingRoutine<void(uint32_t control)> MotionRelease{"MotionRelease"};
inline PendingRoutine<void(uint32_t control, int32_t flag)> MotionSetFlag{"MotionSetFlag"};
// An instance object's operations, by byte offset in its class table:
// AttachModel (model handle by value, 1, 0.0) -> controller or 0, and
// DetachModel (controller).
inline constexpr uint32_t kInstanceAttachModelSlot = 4;
inline constexpr uint32_t kInstanceDetachModelSlot = 8;

}  // namespace game::exe
