// LibraryScene: the named 68-byte object under which the library keeps the
// live objects of one 3D scene. It creates them from their class descriptors,
// keeps the clocked ones in its attached-object list, removes them again, and
// carries the clock that advances them in steps, with subscriptions whose
// sources schedule timed events and whose listeners receive them.
//
// Layout: +0 table, +4 name (ToolkitString), +12 f32 clock time, +16 the
// active view object, +20 attached-object list, +36 subscription list, +52
// pending-event list (20-byte cells, each holding a ClockEvent at +8).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/objects/component_base.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kLibrarySceneSize = 68;
inline constexpr uint32_t kSceneName = 4;
inline constexpr uint32_t kSceneClockTime = 12;
inline constexpr uint32_t kSceneViewObject = 16;
inline constexpr uint32_t kSceneAttached = 20;
inline constexpr uint32_t kSceneSubscriptions = 36;
inline constexpr uint32_t kScenePending = 52;

// Tables: the scene's own, its base part's, and its three lists'.
inline constexpr uint32_t kLibrarySceneTable = 0x4b32a4u;
inline constexpr uint32_t kSceneBaseTable = 0x4b3214u;
inline constexpr uint32_t kAttachedListTable = 0x4b3284u;
inline constexpr uint32_t kSubscriptionListTable = 0x4b3274u;
inline constexpr uint32_t kPendingListTable = 0x4b3294u;

// The scene's virtual operations, by byte offset in its table.
inline constexpr uint32_t kSceneCreateByClassSlot = 24;
inline constexpr uint32_t kSceneCreateFromSourceSlot = 28;
inline constexpr uint32_t kSceneGetViewObjectSlot = 72;
inline constexpr uint32_t kSceneSetViewObjectSlot = 76;
inline constexpr uint32_t kSceneAddSubscriptionSlot = 80;
inline constexpr uint32_t kSceneRemoveSubscriptionSlot = 84;

// ClockSubscription (12 bytes): tag, source, listener.
inline constexpr uint32_t kSubscriptionSize = 12;
inline constexpr uint32_t kSubscriptionTag = 0, kSubscriptionSource = 4, kSubscriptionListener = 8;
// ClockEvent (12 bytes): subscription, f32 time in the step, owned payload.
inline constexpr uint32_t kClockEventSize = 12;
inline constexpr uint32_t kEventSubscription = 0, kEventTime = 4, kEventPayload = 8;
inline constexpr uint32_t kPendingCellSize = 20;

// ---- data of the game ----

// The clock's re-entry flag, shared by every scene.
inline constexpr uint32_t kClockReentryFlag = 0x4f78c4u;
// f32: the remaining delta, step lengths and pruned event times compare with it.
inline constexpr uint32_t kClockStepThreshold = 0x4b31c8u;
// The order object the step's sort builds: its base table and its own.
inline constexpr uint32_t kClockEventOrderBaseTable = 0x4b3304u;
inline constexpr uint32_t kClockEventOrderTable = 0x4b3314u;

// Run-time types of the casts.
inline constexpr uint32_t kClockedObjectType = 0x4f75b0u;
inline constexpr uint32_t kAttachedObjectType = 0x4f7568u;

// A component's ComponentInterface operations the scene's users call, by
// byte offset: its name (a ToolkitString), the name test, its scene.
inline constexpr uint32_t kComponentHasNameSlot = 12, kGetOwnerSceneSlot = 28;

// The library root's descriptor searches, by byte offset in its table.
inline constexpr uint32_t kRootFindDescriptorByNameSlot = 40;
inline constexpr uint32_t kRootFindDescriptorByKindSlot = 44;
// A component descriptor's create and take-back, by byte offset.
inline constexpr uint32_t kDescriptorCreateObjectSlot = 20;
inline constexpr uint32_t kDescriptorTakeBackSlot = 24;

// Texts of the reports.
inline constexpr uint32_t kBadKindText = 0x4f791cu, kBadKindNameText = 0x4f7954u, kBadKindTail = 0x4f7960u;
inline constexpr uint32_t kNoKindClassText = 0x4f7988u, kNoKindClassNameText = 0x4f79c0u,
                          kNoKindClassKindText = 0x4f79e8u, kNoKindClassTail = 0x4f79f4u;
inline constexpr uint32_t kNoClassText = 0x4f79f8u, kNoClassTail = 0x4f7a30u;
inline constexpr uint32_t kRefusedAttachText = 0x4f7a34u, kRefusedAttachClassText = 0x4f7a54u,
                          kRefusedAttachTail = 0x4f7a60u;
inline constexpr uint32_t kBadIndexText = 0x4f7a7cu, kBadIndexTail = 0x4f7a98u;
inline constexpr uint32_t kNoSubscriptionText = 0x4f7aacu;

// A report through the toolkit's error sink, code 0: the message is the
// concatenation of the parts, each a text of the game's data or a
// ToolkitString already built.
struct MessagePart {
  enum Kind { kText, kString } kind;
  uint32_t address;
};
void report_library_message(GuestContext& ctx, std::initializer_list<MessagePart> parts);
inline MessagePart text_part(uint32_t text) { return {MessagePart::kText, text}; }
inline MessagePart string_part(uint32_t string) { return {MessagePart::kString, string}; }

// ---- construction, creation and removal ----

GUEST_ROUTINE(ConstructLibraryScene, 0x4965df, Thiscall, uint32_t(uint32_t self, uint32_t name));
GUEST_ROUTINE(DestroyLibraryScene, 0x4967ad, Thiscall, void(uint32_t self));
// Slot 0: DestroyLibraryScene, the 68 bytes freed with bit 0 of the flags; the scene.
GUEST_ROUTINE(DeleteLibraryScene, 0x4a31d0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// Slot 5: the name's address.
GUEST_ROUTINE(LibrarySceneGetName, 0x496882, Thiscall, uint32_t(uint32_t self));
// Slot 6: an object of the named class under the name; its ComponentInterface or 0.
GUEST_ROUTINE(LibrarySceneCreateByClass, 0x496fa1, Thiscall,
              uint32_t(uint32_t self, uint32_t name, uint32_t class_name, uint32_t ignored));
// Slot 7: the object the source (a handle by value) describes, or 0.
GUEST_ROUTINE(LibrarySceneCreateFromSource, 0x49689e, Thiscall,
              uint32_t(uint32_t self, uint32_t source, uint32_t ignored));
// Slot 8: takes an object (its ComponentInterface) out of the scene.
GUEST_ROUTINE(LibrarySceneRemoveObject, 0x4971e6, Thiscall,
              void(uint32_t self, uint32_t object, uint32_t remove_children));

// ---- the clock ----

// Slot 16: advances by `delta` in steps; nothing while an advance runs.
GUEST_ROUTINE(AdvanceObjectClock, 0x497ba2, Thiscall, void(uint32_t self, float delta, uint32_t force));
// One step: slot 2 (the step) on every attached object.
GUEST_ROUTINE(AdvanceClockedObjects, 0x497ff1, Thiscall, void(uint32_t self, float step));
// Hands the events within the step to their listeners, then empties the
// pending list.
GUEST_ROUTINE(FireDueClockEvents, 0x4986a7, Thiscall, void(uint32_t self, float step));
// Collects, orders and prunes the step's events; the step's length.
GUEST_ROUTINE(StepObjectClock, 0x4980c7, Thiscall, float(uint32_t self, float remaining, uint32_t first));
GUEST_ROUTINE(GetClockTime, 0x497b86, Thiscall, float(uint32_t self));
GUEST_ROUTINE(ResetClockTime, 0x497cbd, Thiscall, void(uint32_t self));
// The active view object, whose slot 2 the per-frame passes run.
GUEST_ROUTINE(GetSceneViewObject, 0x497cdd, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(SetSceneViewObject, 0x497cf9, Thiscall, void(uint32_t self, uint32_t object));

// An advance takes at most this many steps, and ends early once two steps
// in a row leave the remaining delta where it was. The stopping points come
// from the game's files: a track whose points lie very close together would
// otherwise cut one advance into millions of steps and hold the frame that
// long, and one whose steps no longer shorten the delta would never end.
inline constexpr uint32_t kMaxClockSteps = 10000;

// ---- subscriptions ----

// Ties an event source to a listener on the clock; `tag` only tells
// subscriptions apart on removal. Duplicates are kept.
GUEST_ROUTINE(AddClockSubscription, 0x497d1a, Thiscall,
              void(uint32_t self, uint32_t tag, uint32_t source, uint32_t listener));
// Removes every subscription equal to (tag, source, listener); reports when
// there was none.
GUEST_ROUTINE(RemoveClockSubscription, 0x497e39, Thiscall,
              void(uint32_t self, uint32_t tag, uint32_t source, uint32_t listener));
// Removes every subscription of the source, silently.
GUEST_ROUTINE(RemoveSubscriptionsOfSource, 0x4987f7, Thiscall, void(uint32_t self, uint32_t source));

// ---- attached objects and passes ----

// Creates the object the handle names through slot 7 and lets it bind to
// the handle; the object, or 0 (undone and reported) when it refuses.
GUEST_ROUTINE(AttachClockedObject, 0x497364, Thiscall, uint32_t(uint32_t self, uint32_t handle));
GUEST_ROUTINE(DetachClockedObject, 0x49761d, Thiscall, void(uint32_t self, uint32_t object));
// Count and indexed access skip objects whose ComponentInterface answers
// nonzero to QueryContextB.
GUEST_ROUTINE(CountClockedObjects, 0x49766e, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetClockedObject, 0x49776c, Thiscall, uint32_t(uint32_t self, uint32_t index));
GUEST_ROUTINE(DetachAllClockedObjects, 0x497991, Thiscall, void(uint32_t self));
// After an advance and before drawing: slot 3 on every attached object,
// slot 2 on the view object, then slots 4 and 5 on every attached object.
GUEST_ROUTINE(RunClockedObjectPasses, 0x497a0a, Thiscall, void(uint32_t self));

}  // namespace game::exe
