/*
 * Bodies for a set of small guest routines: static strings, float values with a name string,
 * holders that own one object, and a clonable holder wrapped around a toolkit list. Objects live
 * in guest memory, so a self is a guest address and fields are reached by byte offset. Static
 * strings are constructed once and their destructor is queued straight after. Copying a holder
 * asks the owned object for its own copy through a virtual call, and replacing or dropping that
 * object deletes it through its table. Routines that can be unwound keep addresses in frame
 * locals, where the unwind entries registered in the table below find them.
 */
#include "exe/objects/small_classes.h"

#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/list_parts.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

using toolkit::kDestroyListSlot;
using toolkit::kDestroyStringSlot;

constexpr uint32_t kNamedValueHandler = 0x4834c5;
// Frame-local offset shared with the unwind entry in the table: the body stores self here and the
// unwind reads it back, so both must use the same constant.
constexpr uint32_t kNamedValueSelf = 0x10;
constexpr uint32_t kCloneHandler = 0x483672;
constexpr uint32_t kCloneBlock = 0x14, kCloneResult = 0x18, kCloneList = 0x1c, kCloneBuilt = 0x20;
constexpr uint32_t kCloneSelf = 0x24, kCloneResultCopy = 0x10;
constexpr uint32_t kDeleteHolderHandler = 0x4852ce;
// Named because DeleteListHolder also calls these two unwinds directly on its normal path, besides
// their use during unwinding.
constexpr uint32_t kDeleteHolderBaseUnwind = 0x4852a7, kDeleteHolderMemberUnwind = 0x48529b;
constexpr uint32_t kHolderSelf = 0x10;
constexpr uint32_t kDestroyHolderListHandler = 0x4855ba, kDestroyHolderListUnwind = 0x4855b0;
constexpr uint32_t kCopyHolderCellHandler = 0x48566d;
constexpr uint32_t kDeleteHolderListHandler = 0x485838, kDeleteHolderListUnwind = 0x485810;

// The do-nothing operations: a plain return removing `Pops` bytes, with EAX
// as given (or left alone).
template <uint32_t Pops>
void keep_eax(GuestContext& ctx) {
  // The 4 removes the return address and Pops the stack arguments: keep_eax<8> moves ESP up by 12.
  ctx.esp += 4 + Pops;
}
template <uint32_t Pops, uint32_t Result>
void answer(GuestContext& ctx) {
  ctx.eax = Result;
  ctx.esp += 4 + Pops;
}
void answer_self(GuestContext& ctx) {
  // Thiscall passes self in ECX, so the caller gets its own object back.
  ctx.eax = ctx.ecx;
  ctx.esp += 4;
}

// Ties guest addresses to host functions. An unwind entry's template arguments name the frame
// local to read, the member offset to add and the destructor to run.
const RoutineRegistrar kEntries[] = {
    {0x4833fe, &answer<4, 0>, "do-nothing operation"},
    {0x483418, &answer<4, 0>, "do-nothing operation"},
    {0x483432, &answer<4, 0>, "do-nothing operation"},
    {0x48344c, &keep_eax<8>, "do-nothing operation"},
    {0x4836c8, &answer<0, 0>, "do-nothing operation"},
    {0x483ce9, &answer_self, "do-nothing operation"},
    {0x483fa8, &answer<0, 1>, "do-nothing operation"},
    {0x483fd9, &keep_eax<4>, "do-nothing operation"},
    {0x483fc3, &keep_eax<0>, "do-nothing operation"},
    {0x483ff1, &keep_eax<0>, "do-nothing operation"},
    {0x484007, &keep_eax<0>, "do-nothing operation"},
    {0x48401d, &keep_eax<0>, "do-nothing operation"},

    {kNamedValueHandler, &frame_handler_entry<0x4b86c8>, "ConstructNamedValue frame handler"},
    {0x4834b8, &unwind_slot_on_member<kNamedValueSelf, 4, kDestroyStringSlot>, "ConstructNamedValue unwind"},
    {kCloneHandler, &frame_handler_entry<0x4b86f0>, "CloneListHolder frame handler"},
    {0x483665, &unwind_delete_kept<kCloneBlock>, "CloneListHolder unwind"},
    {0x483623, &unwind_call_on_member<kCloneBuilt, 0, DestroyListHolderBase.address>, "CloneListHolder unwind"},
    {0x4835e9, &unwind_slot_on_member<kCloneBuilt, 4, kDestroyListSlot>, "CloneListHolder unwind"},
    {0x483617, &unwind_call_on_member<kCloneBuilt, 4, DestroyHolderList.address>, "CloneListHolder unwind"},

    {kDeleteHolderHandler, &frame_handler_entry<0x4b8a18>, "DeleteListHolder frame handler"},
    {kDeleteHolderBaseUnwind, &unwind_call_on_member<kHolderSelf, 0, DestroyListHolderBase.address>,
     "DeleteListHolder unwind"},
    {kDeleteHolderMemberUnwind, &unwind_call_on_member<kHolderSelf, 4, DestroyHolderList.address>,
     "DeleteListHolder unwind"},
    {kDestroyHolderListHandler, &frame_handler_entry<0x4b8ae0>, "DestroyHolderList frame handler"},
    {kDestroyHolderListUnwind, &unwind_slot_on_kept<kDerivedListKept, kDestroyListSlot>, "DestroyHolderList unwind"},
    {kCopyHolderCellHandler, &frame_handler_entry<0x4b8b08>, "CopyHolderListCell frame handler"},
    {0x485660, &unwind_delete_kept<kCopiedCellBlock>, "CopyHolderListCell unwind"},
    {kDeleteHolderListHandler, &frame_handler_entry<0x4b8b80>, "DeleteHolderList frame handler"},
    {kDeleteHolderListUnwind, &unwind_slot_on_kept<kDerivedListKept, kDestroyListSlot>, "DeleteHolderList unwind"},
};

// Table entry 0 called with flag 1, which destroys the object and frees its memory. The object
// must not be null; callers here test first.
void delete_object(GuestContext& ctx, uint32_t object) {
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, object, 0, 1u);
}

}  // namespace

// ---- static texts ----

GUEST_BODY(InitNoParentMarker)(GuestContext& ctx) {
  ConstructNoParentMarker(ctx);
  QueueNoParentMarkerDestructor(ctx);
}

GUEST_BODY(ConstructNoParentMarker)(GuestContext& ctx) {
  toolkit::construct_string(ctx, kNoParentMarkerString, kNoParentMarkerText);
}

GUEST_BODY(QueueNoParentMarkerDestructor)(GuestContext& ctx) { return AtExit(ctx, DestroyNoParentMarker.address); }

GUEST_BODY(DestroyNoParentMarker)(GuestContext& ctx) { toolkit::destroy_string(ctx, kNoParentMarkerString); }

GUEST_BODY(InitObjectKindNames)(GuestContext& ctx) {
  // The destructor is queued only once the strings exist, so exit never destroys unbuilt ones.
  ConstructObjectKindNames(ctx);
  QueueObjectKindNamesDestructor(ctx);
}

GUEST_BODY(ConstructObjectKindNames)(GuestContext& ctx) {
  uint32_t entry = kObjectKindNames;
  for (uint32_t text : kObjectKindTexts) {
    toolkit::construct_string(ctx, entry, text);
    entry += toolkit::kStringSize;
  }
  // The loop has left entry just past the last text. Two more strings follow there, zeroed and
  // then built empty.
  guest_fill(ctx, entry, 0, 2 * toolkit::kStringSize);
  ConstructArray(ctx, entry, toolkit::kStringSize, 2, ctx.read32(toolkit::kConstructEmptyStringSlot),
                 ctx.read32(kDestroyStringSlot));
}

GUEST_BODY(QueueObjectKindNamesDestructor)(GuestContext& ctx) {
  return AtExit(ctx, DestroyObjectKindNames.address);
}

GUEST_BODY(DestroyObjectKindNames)(GuestContext& ctx) {
  // Seven covers the strings built from texts plus the two empty ones, so the text list must hold
  // five. Changing either part means changing this count.
  DestroyArray(ctx, kObjectKindNames, toolkit::kStringSize, 7, ctx.read32(kDestroyStringSlot));
}

// ---- named values ----

GUEST_BODY(ConstructNamedValue)(GuestContext& ctx, uint32_t self, uint32_t value, uint32_t name) {
  EhFrame frame(ctx, EhFrame::Inline{}, kNamedValueHandler);
  frame.reserve(4);
  ctx.write32(frame.local(kNamedValueSelf), self);
  toolkit::copy_string(ctx, self + 4, name);
  // From here the name at +4 is built, and an unwind must destroy it.
  frame.state(0);
  // Stored as raw bits and read back as a float: 0x3f800000 comes out of GetNamedValue as 1.0.
  ctx.write32(self, value);
  frame.state(-1);
  return self;
}

GUEST_BODY(GetNamedValue)(GuestContext& ctx, uint32_t self) { return ctx.read_f32(self); }

GUEST_BODY(GetNameMember)(GuestContext& ctx, uint32_t self) { return self + 4; }

GUEST_BODY(NamedValueGreater)(GuestContext& ctx, uint32_t self, uint32_t a, uint32_t b) {
  const float vb = static_cast<float>(GetNamedValue(ctx, b));
  const double va = GetNamedValue(ctx, a);
  // Strictly greater: 2.0 against 1.0 gives 1, while equal values or a NaN on either side give 0.
  return va > vb ? 1u : 0u;
}

// ---- owned-object holders ----

GUEST_BODY(ConstructOwnedObjectHolder)(GuestContext& ctx, uint32_t self, uint32_t value, uint32_t key) {
  ctx.write32(self, value);
  ctx.write32(self + 4, key);
  // Starts null, so a later SetOwnedObject or DeleteOwnedObject finds nothing to delete.
  ctx.write32(self + 8, 0);
  return self;
}

GUEST_BODY(DeleteOwnedObject)(GuestContext& ctx, uint32_t self) {
  const uint32_t owned = ctx.read32(self + 8);
  // The field keeps its old address afterwards, so this belongs at the end of the holder's life or
  // just before +8 is overwritten.
  if (owned != 0) delete_object(ctx, owned);
}

GUEST_BODY(CopyOwnedObject)(GuestContext& ctx, uint32_t self, uint32_t source) {
  // Overwrites self without looking at its old contents, so anything self owned must already be
  // deleted.
  ctx.write32(self, ctx.read32(source));
  ctx.write32(self + 4, ctx.read32(source + 4));
  const uint32_t owned = ctx.read32(source + 8);
  // The new holder owns what the virtual call returns rather than sharing the source's pointer; a
  // null source stays null.
  ctx.write32(self + 8, owned != 0 ? call_virtual<uint32_t(uint32_t)>(ctx, owned, 4) : 0);
  return self;
}

GUEST_BODY(AssignOwnedObjectHolder)(GuestContext& ctx, uint32_t self, uint32_t source) {
  // Without this test, self-assignment would delete the owned object and then try to copy it.
  if (source == self) return self;
  const uint32_t owned = ctx.read32(self + 8);
  if (owned != 0) delete_object(ctx, owned);
  return CopyOwnedObject(ctx, self, source);
}

GUEST_BODY(GetHolderValue)(GuestContext& ctx, uint32_t self) { return ctx.read32(self); }

GUEST_BODY(GetHolderKey)(GuestContext& ctx, uint32_t self) { return ctx.read_f32(self + 4); }

GUEST_BODY(GetOwnedObject)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + 8); }

GUEST_BODY(SetOwnedObject)(GuestContext& ctx, uint32_t self, uint32_t object) {
  const uint32_t owned = ctx.read32(self + 8);
  // Setting the object already held leaves it alive, and passing null deletes the old one and
  // empties the holder. The holder takes ownership, so one object must not be given to two
  // holders.
  if (owned != 0 && owned != object) delete_object(ctx, owned);
  ctx.write32(self + 8, object);
  return object;
}

GUEST_BODY(HolderKeyGreater)(GuestContext& ctx, uint32_t self, uint32_t a, uint32_t b) {
  const float kb = static_cast<float>(GetHolderKey(ctx, b));
  const double ka = GetHolderKey(ctx, a);
  // The same strict test as NamedValueGreater, on the float at +4.
  return ka > kb ? 1u : 0u;
}

// ---- list holders ----

GUEST_BODY(CloneListHolder)(GuestContext& ctx, uint32_t self) {
  EhFrame frame(ctx, EhFrame::Inline{}, kCloneHandler);
  // Six four-byte locals, at offsets 0x10 to 0x24, take 0x18 bytes.
  frame.reserve(0x18);
  ctx.write32(frame.local(kCloneSelf), self);
  const uint32_t block = OperatorNew(ctx, kListHolderSize);
  ctx.write32(frame.local(kCloneBlock), block);
  // The states follow how much has been built, so that an unwind undoes just that much, starting
  // with the bare block.
  frame.state(0);
  // Stays 0 when the allocation gives no block, and the caller then receives 0.
  uint32_t result = 0;
  if (block != 0) {
    ctx.write32(frame.local(kCloneBuilt), block);
    ctx.write32(block, kListHolderBaseTable);
    frame.state(1);
    toolkit::construct_list(ctx, block + 4);
    frame.state(2);
    // The derived table goes in after the toolkit constructor has built the base list.
    ctx.write32(block + 4, kHolderListTable);
    frame.state(1);
    ctx.write32(frame.local(kCloneList), block + 4);
    frame.state(3);
    // Set last, once the list member at +4 is complete; until then the block counts as a base
    // object.
    ctx.write32(block, kListHolderTable);
    frame.state(0);
    result = block;
  }
  ctx.write32(frame.local(kCloneResult), result);
  ctx.write32(frame.local(kCloneResultCopy), result);
  frame.state(-1);
  // Without a block there is no list to copy into: the toolkit would be
  // handed address 4 as the list and write its cells over low memory.
  if (result != 0) toolkit::copy_cells(ctx, result + 4, self + 4);
  return result;
}

// The base has nothing to release, so only the table is reset. The list at +4 is destroyed
// separately, before this.
GUEST_BODY(DestroyListHolderBase)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kListHolderBaseTable); }

GUEST_BODY(DeleteListHolderBase)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  ctx.write32(self, kListHolderBaseTable);
  // Bit 0 of flags asks for the memory to be freed as well; the returned self is then only an
  // address.
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DeleteListHolder)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  {
    EhFrame frame(ctx, EhFrame::Inline{}, kDeleteHolderHandler);
    frame.reserve(4);
    // Both unwinds called below take the object from this local, so it must be written before
    // them.
    ctx.write32(frame.local(kHolderSelf), self);
    frame.state(0);
    frame.state(1);
    // The state drops before the member is destroyed, so an unwind from inside that call does not
    // destroy the list again.
    frame.state(0);
    call_unwind(ctx, kDeleteHolderMemberUnwind);
    frame.state(-1);
    call_unwind(ctx, kDeleteHolderBaseUnwind);
  }
  // Runs after the inner scope has closed the frame, when both parts of the object are already
  // destroyed.
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DestroyHolderList)(GuestContext& ctx, uint32_t self) {
  destroy_derived_list(ctx, self, kHolderListTable, kDestroyHolderListHandler, kDestroyHolderListUnwind);
}

GUEST_BODY(CopyHolderListCell)(GuestContext& ctx, uint32_t self, uint32_t cell) {
  return copy_derived_list_cell(ctx, self, cell, kCopyHolderCellHandler);
}

GUEST_BODY(DeleteHolderList)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  // The same teardown as DestroyHolderList, but under this routine's own handler and unwind
  // addresses.
  destroy_derived_list(ctx, self, kHolderListTable, kDeleteHolderListHandler, kDeleteHolderListUnwind);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

// ---- other operations ----

GUEST_BODY(DeleteSelf)(GuestContext& ctx, uint32_t self) {
  // Null is accepted and ignored, as with a C++ delete.
  if (self != 0) delete_object(ctx, self);
}

GUEST_BODY(GetFunctionCallbackValue)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + 8); }

GUEST_BODY(InvokeFunctionCallback)(GuestContext& ctx, uint32_t self, uint32_t a, uint32_t b) {
  // The target at +4 is a plain cdecl function: it receives a and b but not self, nor the value at
  // +8.
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(self + 4), a, b);
}

GUEST_BODY(ReleaseHeldObject)(GuestContext& ctx, uint32_t holder) {
  const uint32_t object = ctx.read32(holder + 4);
  // An empty holder is left alone. Otherwise the pointer at +4 stays in place after the call.
  if (object == 0) return;
  // Slot 2 of the object's table returns straight to our caller.
  call_guest<Thiscall, void(uint32_t)>(ctx, ctx.read32(ctx.read32(object) + 8), object);
}

}  // namespace game::exe
