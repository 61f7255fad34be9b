/*
 * Creates, destroys and runs notification callbacks that live in guest memory, where the table
 * address at +0 says which class an object currently is. AttachMarkerCallback allocates a
 * callback, names it and registers it with the scene owning the object. InvokeMarkerCallback later
 * looks for that name in a payload's list and, on a match, drives the subject's playback
 * interface. Construction and destruction move the table address between the base and marker
 * values, and the registered unwind entries undo half-finished steps.
 */
#include "exe/objects/callbacks.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/component_base.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/small_classes.h"
#include "exe/objects/value_components.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

constexpr uint32_t kConstructHandler = 0x4afd28, kDestroyHandler = 0x4afd48;
constexpr uint32_t kInvokeHandler = 0x4afd68, kAttachHandler = 0x4afd8b;
constexpr uint32_t kInvokeIteratorUnwind = 0x4afd60;
constexpr uint32_t kPlainDeleteHandler = 0x485355, kPlainDeleteUnwind = 0x48532e;
// The frames' locals: the object (or the new block) at EBP-0x10, the
// iterator at EBP-0x1c.
constexpr uint32_t kKept = 0x10;
// The 16 bytes reserved by InvokeMarkerCallback end at this offset and hold the iterator; its
// unwind entry finds the iterator by the same constant.
constexpr uint32_t kIterator = 0x1c;

// Reads the import slot at each call and jumps on without setting a register, so the iterator that
// the caller put in ECX reaches the destructor.
void call_toolkit_import(GuestContext& ctx) { call_guest_address(ctx, ctx.read32(toolkit::kDestroyIteratorASlot)); }

const RoutineRegistrar kEntries[] = {
    {kCallToolkitImport, &call_toolkit_import, "CallToolkitImport"},
    {kConstructHandler, &frame_handler_in_image<kConstructHandler>, "ConstructMarkerCallback frame handler"},
    {0x4afd20, &unwind_call_on_member<kKept, 0, DestroyNotificationCallback.address>, "MarkerCallback unwind"},
    {kDestroyHandler, &frame_handler_in_image<kDestroyHandler>, "DestroyMarkerCallback frame handler"},
    {0x4afd40, &unwind_call_on_member<kKept, 0, DestroyNotificationCallback.address>, "MarkerCallback unwind"},
    {kInvokeHandler, &frame_handler_in_image<kInvokeHandler>, "InvokeMarkerCallback frame handler"},
    {kInvokeIteratorUnwind, &unwind_call_on_local<kIterator, kCallToolkitImport>, "InvokeMarkerCallback unwind"},
    {kAttachHandler, &frame_handler_in_image<kAttachHandler>, "AttachMarkerCallback frame handler"},
    {0x4afd80, &unwind_delete_kept<kKept>, "AttachMarkerCallback unwind"},
    {kPlainDeleteHandler, &frame_handler_entry<0x4b8a48>, "DeletePlainNotificationCallback frame handler"},
    {kPlainDeleteUnwind, &unwind_call_on_member<kKept, 0, DestroyNotificationCallback.address>,
     "DeletePlainNotificationCallback unwind"},
    {0x483745, &unwind_call_on_member<kKept, 0, DestroyNotificationCallback.address>, "callback constructor unwind"},
};

}  // namespace

// The base table goes in first and the marker table last. If copying the name throws in state 0,
// the unwind entry has just a base object to destroy, with no string in it.
GUEST_BODY(ConstructMarkerCallback)(GuestContext& ctx, uint32_t self, uint32_t name) {
  EhFrame frame(ctx, EhFrame::Inline{}, kConstructHandler);
  frame.reserve(4);
  ctx.write32(frame.local(kKept), self);
  ctx.write32(self, kNotificationCallbackTable);
  frame.state(0);
  toolkit::copy_string(ctx, self + 4, name);
  frame.state(-1);
  ctx.write32(self, kMarkerCallbackTable);
  return self;
}

// Only resets the table and frees nothing, so it can serve as an unwind step on an object whose
// memory belongs to someone else.
GUEST_BODY(DestroyNotificationCallback)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kNotificationCallbackTable);
}

// Bit 0 of flags decides whether the memory is freed too: 1 destroys and frees, 0 only destroys.
// The address is returned either way and is dangling after a free.
GUEST_BODY(DeleteNotificationCallback)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, kNotificationCallbackTable);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DeleteMarkerCallback)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroyMarkerCallback(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

// Undoes the constructor backwards: the name goes first, then the table drops to the base value.
// State 0 makes sure the base step still runs if destroying the string throws.
GUEST_BODY(DestroyMarkerCallback)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, kDestroyHandler);
  frame.reserve(4);
  ctx.write32(frame.local(kKept), self);
  frame.state(0);
  toolkit::destroy_string(ctx, self + 4);
  frame.state(-1);
  ctx.write32(self, kNotificationCallbackTable);
}

GUEST_BODY(ReturnOne)(GuestContext& ctx) { return 1; }

// Walks the named values until one equals the callback's name and the subject yields a playback
// interface; a match without such an interface lets the search go on.
GUEST_BODY(InvokeMarkerCallback)(GuestContext& ctx, uint32_t self, uint32_t subject, uint32_t payload) {
  EhFrame frame(ctx, EhFrame::Inline{}, kInvokeHandler);
  frame.reserve(0x10);
  const uint32_t iterator = frame.local(kIterator);
  toolkit::construct_iterator(ctx, iterator, payload + 4);
  frame.state(0);
  uint32_t answer = 1;
  while (toolkit::iterator_at_end(ctx, iterator) == 0) {
    const uint32_t entry = toolkit::iterator_element(ctx, iterator);
    if (toolkit::compare_string(ctx, GetNameMember(ctx, entry), self + 4) == 0) {
      const uint32_t cast = DynamicCast(ctx, subject, 0, kComponentInterfaceType, kSubjectType, 0);
      // The subject is the same for every entry, so a failed cast ends the search at once with the
      // answer 1.
      if (cast == 0) break;
      const uint32_t base = virtual_base(ctx, cast, 4, 1);
      const uint32_t found = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, base, 4, kInterfaceNameA);
      const uint32_t playback = DynamicCast(ctx, found, 0, kInterfaceSourceType, kPlaybackInterfaceType, 0);
      if (playback != 0) {
        call_virtual<uint32_t(uint32_t)>(ctx, playback, 20);
        call_virtual<uint32_t(uint32_t)>(ctx, playback, 8);
        answer = 0;
        break;
      }
    }
    toolkit::iterator_next(ctx, iterator);
  }
  // Cleared before the iterator is destroyed by hand, so the unwind entry cannot destroy it a
  // second time.
  frame.state(-1);
  toolkit::slot_call<void>(ctx, toolkit::kDestroyIteratorASlot, iterator);
  return answer;
}

GUEST_BODY(AttachMarkerCallback)(GuestContext& ctx, uint32_t object, uint32_t name) {
  uint32_t callback = 0;
  {
    EhFrame frame(ctx, EhFrame::Inline{}, kAttachHandler);
    frame.reserve(4);
    const uint32_t block = OperatorNew(ctx, kMarkerCallbackSize);
    ctx.write32(frame.local(kKept), block);
    // While the constructor runs, the unwind entry deletes the kept block, so a throw while the
    // name is copied does not leak it.
    frame.state(0);
    callback = block != 0 ? ConstructMarkerCallback(ctx, block, name) : 0;
    frame.state(-1);
  }
  // The object's component interface (its second virtual base) gives its
  // owner, the scene whose clock runs the object; the scene registers the
  // callback for the object's notifications of kind 1, the interface being
  // their subject (the clock asks it for its timed events, and hands the
  // notifications to the callback with it).
  const uint32_t base = virtual_base(ctx, object, 4, 2);
  const uint32_t owner = call_virtual<uint32_t(uint32_t)>(ctx, base, kGetOwnerSceneSlot);
  // An object no scene made has no owner: the registration would be called
  // through a table read from guest address 0.
  if (owner == 0) return 0;
  return call_virtual<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, owner, kSceneAddSubscriptionSlot, 1u,
                                                                       base, callback);
}

GUEST_BODY(DeletePlainNotificationCallback)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  {
    EhFrame frame(ctx, EhFrame::Inline{}, kPlainDeleteHandler);
    frame.reserve(4);
    ctx.write32(frame.local(kKept), self);
    frame.state(0);
    frame.state(-1);
    // The destructor body is the unwind entry itself, run directly: it reads self from the kept
    // slot and resets the table, so normal and exceptional destruction share one path.
    call_unwind(ctx, kPlainDeleteUnwind);
  }
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

}  // namespace game::exe
