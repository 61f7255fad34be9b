/*
 * Supplies the small lifetime routines of the library's typed lists, iterators, order objects,
 * root and scene. Most bodies only pass the guest object on: the list destructors differ in the
 * table they give destroy_typed_list, and the iterator routines go to the toolkit. The base-part
 * destructors store their own table and then run DestroyInterfaceRoot, while the deleting forms
 * run the full destructor before freeing.
 */
#include "exe/objects/typed_lists.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/library_root.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/streamables.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace tk = toolkit;

GUEST_BODY(DestroyDescriptorList)(GuestContext& ctx, uint32_t self) {
  destroy_typed_list(ctx, self, kDescriptorListTable);
}
GUEST_BODY(DestroySceneList)(GuestContext& ctx, uint32_t self) { destroy_typed_list(ctx, self, kSceneListTable); }
GUEST_BODY(DestroyAttachedObjectList)(GuestContext& ctx, uint32_t self) {
  destroy_typed_list(ctx, self, kAttachedListTable);
}
GUEST_BODY(DestroySubscriptionList)(GuestContext& ctx, uint32_t self) {
  destroy_typed_list(ctx, self, kSubscriptionListTable);
}
GUEST_BODY(DestroyPendingEventList)(GuestContext& ctx, uint32_t self) {
  destroy_typed_list(ctx, self, kPendingListTable);
}

// The bodies are identical, but each name is bound to its own guest address, so they can't be
// merged into one routine.
#define ITERATOR_DESTRUCTOR(Name) \
  GUEST_BODY(Name)(GuestContext & ctx, uint32_t self) { tk::destroy_iterator(ctx, self); }
ITERATOR_DESTRUCTOR(DestroyAttachedListIterator)
ITERATOR_DESTRUCTOR(DestroySubscriptionListIterator)
ITERATOR_DESTRUCTOR(DestroyEventListIterator)
ITERATOR_DESTRUCTOR(DestroyDescriptorListIterator)
ITERATOR_DESTRUCTOR(DestroySceneListIterator)
ITERATOR_DESTRUCTOR(DestroyToolkitMemberA)
ITERATOR_DESTRUCTOR(DestroyPathListIterator)
ITERATOR_DESTRUCTOR(DestroyToolkitMemberB)
#undef ITERATOR_DESTRUCTOR

GUEST_BODY(CopyTypedIteratorA)(GuestContext& ctx, uint32_t self, uint32_t source) {
  // The toolkit call's own result is dropped; the caller gets the address of the new iterator.
  tk::slot_call<uint32_t>(ctx, tk::kCopyIteratorSlot, self, source);
  return self;
}
GUEST_BODY(CopyTypedIteratorB)(GuestContext& ctx, uint32_t self, uint32_t source) {
  tk::slot_call<uint32_t>(ctx, tk::kCopyIteratorSlot, self, source);
  return self;
}
GUEST_BODY(AssignTypedIterator)(GuestContext& ctx, uint32_t self, uint32_t source) {
  tk::slot_call<uint32_t>(ctx, tk::kAssignIteratorSlot, self, source);
  return self;
}

// An order object has no data, so putting the base table back is its whole destruction.
GUEST_BODY(DestroyClockEventOrder)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kClockEventOrderBaseTable); }
GUEST_BODY(DestroyValueListOrder)(GuestContext& ctx, uint32_t self) { ctx.write32(self, kValueOrderBaseTable); }

GUEST_BODY(ConstructNullRefHandle)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, 0);
  return self;
}

GUEST_BODY(DestroyLibraryRootBase)(GuestContext& ctx, uint32_t self) {
  // The table is set back before the root's destructor runs, so a virtual call made from there
  // finds this base's entries and not those of a derived part already destroyed.
  ctx.write32(self, kLibraryRootBaseTable);
  DestroyInterfaceRoot(ctx, self);
}

GUEST_BODY(DeleteLibraryRoot)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroyLibraryRoot(ctx, self);
  // With bit 0 clear the memory is left to its owner. The returned address is not valid for use
  // once bit 0 has freed it.
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DeleteLibraryScene)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroyLibraryScene(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DestroySceneBase)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kSceneBaseTable);
  DestroyInterfaceRoot(ctx, self);
}

}  // namespace game::exe
