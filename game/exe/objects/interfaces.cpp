/*
 * Builds, takes apart and copies the small parts that component objects contain. Destroying a part
 * means storing its class's table again and, for the two list classes, also emptying the list
 * through a shared helper. The deleting forms do the same work and then free the memory if bit 0
 * of the flags is set. Routines that can be interrupted by an exception pass their own handler
 * address, and the entries registered below finish the clean-up from the object pointer kept in
 * the frame.
 */
#include "exe/objects/interfaces.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/shell/crt_entries.h"
#include "exe/objects/components.h"
#include "exe/objects/list_parts.h"

namespace game::exe {

namespace {

using toolkit::kDestroyListSlot;
using toolkit::kDestroyStringSlot;

// Every framed routine here keeps its object at EBP-16 (the element copies
// their new block at EBP-20), and a constructor its construction flags at
// EBP-20.
constexpr uint32_t kKept = 16, kBuilt = 20;

// The frames' handlers and unwind entries.
constexpr uint32_t kChildListHandler = 0x489bca, kChildListUnwind = 0x489bc0;
constexpr uint32_t kBaseListHandler = 0x490dda, kBaseListUnwind = 0x490dd0;
// The deleting destructors own separate handlers because they run the list clean-up in their own
// frame instead of calling the plain destructor.
constexpr uint32_t kDeleteBaseListHandler = 0x490f28, kDeleteBaseListUnwind = 0x490f00;
constexpr uint32_t kDeleteChildListHandler = 0x48f348, kDeleteChildListUnwind = 0x48f320;
// Two entries, one for each member: the list at +20 and the name at +4.
constexpr uint32_t kWholeBaseHandler = 0x490d5d, kWholeBaseListUnwind = 0x490d30, kWholeBaseNameUnwind = 0x490d3c;
// Covers the InterfaceRoot at +8, which needs undoing only if this constructor built it.
constexpr uint32_t kPartsHandler = 0x490b1d, kPartsRootUnwind = 0x490b07;
// For an element copy, the unwind gives back the new block and not the list.
constexpr uint32_t kCopyChildHandler = 0x489c7d, kCopyChildUnwind = 0x489c70;
constexpr uint32_t kCopyBaseHandler = 0x490e8d, kCopyBaseUnwind = 0x490e80;

// Each handler and unwind address must be listed here with the body that serves it. The template
// arguments repeat the frame layout, so a change to kKept, kBuilt or a member offset has to hold
// for both the routine and its entry.
const RoutineRegistrar kEntries[] = {
    {kChildListHandler, &frame_handler_entry<0x4b9838>, "DestroyComponentChildList frame handler"},
    {kChildListUnwind, &unwind_slot_on_kept<kKept, kDestroyListSlot>, "DestroyComponentChildList unwind"},
    {kBaseListHandler, &frame_handler_entry<0x4ba9a8>, "DestroyComponentList frame handler"},
    {kBaseListUnwind, &unwind_slot_on_kept<kKept, kDestroyListSlot>, "DestroyComponentList unwind"},
    {kDeleteBaseListHandler, &frame_handler_entry<0x4ba9f8>, "DeleteComponentBaseList frame handler"},
    {kDeleteBaseListUnwind, &unwind_slot_on_kept<kKept, kDestroyListSlot>, "DeleteComponentBaseList unwind"},
    {kDeleteChildListHandler, &frame_handler_entry<0x4ba320>, "DeleteComponentChildList frame handler"},
    {kDeleteChildListUnwind, &unwind_slot_on_kept<kKept, kDestroyListSlot>, "DeleteComponentChildList unwind"},
    {kWholeBaseHandler, &frame_handler_entry<0x4ba978>, "DestroyWholeComponentBase frame handler"},
    {kWholeBaseListUnwind, &unwind_call_on_member<kKept, kComponentBaseList, DestroyComponentList.address>,
     "DestroyWholeComponentBase unwind"},
    {kWholeBaseNameUnwind, &unwind_slot_on_member<kKept, kComponentBaseName, kDestroyStringSlot>,
     "DestroyWholeComponentBase unwind"},
    {kPartsHandler, &frame_handler_entry<0x4ba918>, "ConstructComponentBaseParts frame handler"},
    {kPartsRootUnwind, &unwind_if_built<kBuilt, 1, kKept, 8, DestroyInterfaceRoot.address>, "ConstructComponentBaseParts unwind"},
    {kCopyChildHandler, &frame_handler_entry<0x4b9860>, "CopyChildListElement frame handler"},
    {kCopyChildUnwind, &unwind_delete_kept<kCopiedCellBlock>, "CopyChildListElement unwind"},
    {kCopyBaseHandler, &frame_handler_entry<0x4ba9d0>, "CopyBaseListElement frame handler"},
    {kCopyBaseUnwind, &unwind_delete_kept<kCopiedCellBlock>, "CopyBaseListElement unwind"},
};

}  // namespace

// Releases no memory; DeleteInterfaceRoot does the same store and can free the object.
GUEST_BODY(DestroyInterfaceRoot)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kInterfaceRootTable); }

// The game's code stores the InterfaceRoot's table 8 bytes into the part;
// every caller passes a part of a larger object, where that word belongs to
// another part or lies past the object's end, so nothing is written.
GUEST_BODY(DestroyInterfaceRootAt8)(GuestContext&, uint32_t) {}
GUEST_BODY(DestroyInterfaceRootB)(GuestContext&, uint32_t) {}
GUEST_BODY(DestroyInterfaceRootC)(GuestContext&, uint32_t) {}

GUEST_BODY(DestroyComponentPartA)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kComponentPartATable); }

// Differs from DestroyComponentList only in the table and the frame addresses. If emptying the
// list raises an exception, the unwind entry still destroys the toolkit list underneath.
GUEST_BODY(DestroyComponentChildList)(GuestContext& ctx, uint32_t self) {
  destroy_derived_list(ctx, self, kComponentChildListTable, kChildListHandler, kChildListUnwind);
}

GUEST_BODY(DestroyComponentList)(GuestContext& ctx, uint32_t self) {
  destroy_derived_list(ctx, self, kComponentBaseListTable, kBaseListHandler, kBaseListUnwind);
}

// The entries are given in the order of destruction, list before name, and the InterfaceRoot goes
// last, as a base does after the members. The root is taken at +40, which holds only for an object
// built alone; inside a larger class the virtual base lies elsewhere.
GUEST_BODY(DestroyWholeComponentBase)(GuestContext& ctx, uint32_t self) {
  destroy_in_pieces(ctx, self, kKept, kWholeBaseHandler, {kWholeBaseListUnwind, kWholeBaseNameUnwind});
  ctx.write32(self + kComponentBaseRoot, kInterfaceRootTable);
}

GUEST_BODY(ConstructComponentBaseParts)(GuestContext& ctx, uint32_t self, uint32_t most_derived) {
  EhFrame frame(ctx, EhFrame::Inline{}, kPartsHandler);
  frame.reserve(8);
  ctx.write32(frame.local(kKept), self);
  // Cleared before anything is built, so an unwind does not touch a root that belongs to the most
  // derived class.
  ctx.write32(frame.local(kBuilt), 0);
  // Only the most derived constructor sets up the virtual base. With the flag at 0, the larger
  // class must already have stored a virtual-base table at +4, because the lookup below reads it.
  if (most_derived != 0) {
    ctx.write32(self + 4, kComponentInterfaceBaseTable);
    ctx.write32(self + 8, kInterfaceRootTable);
    // The flag and state 0 are set after the root's table is in place; together they make the
    // unwind entry destroy it.
    ctx.write32(frame.local(kBuilt), 1);
    frame.state(0);
  }
  ctx.write32(self, kComponentInterfaceTable);
  // The root's position comes from entry 1 of the virtual-base table at +4, not from a fixed
  // offset, so the same line serves both cases. It replaces the plain InterfaceRoot table stored
  // above.
  ctx.write32(virtual_base(ctx, self, 4, 1), kComponentInterfaceRootTable);
  frame.state(-1);
  return self;
}

// The address is answered even when the object has been freed, and then serves only as a value.
GUEST_BODY(DeleteInterfaceRoot)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, kInterfaceRootTable);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DeleteComponentPartA)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, kComponentPartATable);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

// Puts the list class's own table back before emptying, then frees the object if bit 0 is set; the
// list's cells go in either case.
GUEST_BODY(DeleteComponentBaseList)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  destroy_derived_list(ctx, self, kComponentBaseListTable, kDeleteBaseListHandler, kDeleteBaseListUnwind);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DeleteComponentChildList)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  destroy_derived_list(ctx, self, kComponentChildListTable, kDeleteChildListHandler, kDeleteChildListUnwind);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

// The two copies share one helper and differ in the handler alone, which leads an unwind to the
// entry for this routine's frame.
GUEST_BODY(CopyChildListElement)(GuestContext& ctx, uint32_t self, uint32_t element) {
  return copy_derived_list_cell(ctx, self, element, kCopyChildHandler);
}

GUEST_BODY(CopyBaseListElement)(GuestContext& ctx, uint32_t self, uint32_t element) {
  return copy_derived_list_cell(ctx, self, element, kCopyBaseHandler);
}

}  // namespace game::exe
