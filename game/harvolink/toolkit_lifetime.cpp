#include "toolkit_lifetime.h"

#include "toolkit_list.h"
#include "toolkit_message.h"
#include "toolkit_random.h"
#include "toolkit_runtime.h"

namespace game::harvolink {

namespace {

// Deletion of an object whose destruction is only its table pointer going
// back to `table`.
uint32_t delete_resetting(GuestContext& ctx, uint32_t self, uint32_t flags, uint32_t table) {
  ctx.write32(self, table);
  if (flags & 1) CrtOperatorDelete(ctx, self);
  return self;
}

}  // namespace

// ---- deleting destructors ----

GUEST_BODY(DeleteToolkitBufferItem)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_array_releasing(ctx, self, flags, 12, DestroyToolkitBufferItem);
}

GUEST_BODY(DeleteToolkitBareObject)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_array_releasing(ctx, self, flags, 4, DestroyToolkitHandlerBase);
}

GUEST_BODY(DeleteToolkitListItem)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitListItem);
}

GUEST_BODY(DeleteToolkitItemA)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_resetting(ctx, self, flags, kToolkitObjectVtable);
}

GUEST_BODY(DeleteToolkitItemB)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_resetting(ctx, self, flags, kToolkitObjectVtable);
}

GUEST_BODY(DeleteToolkitIteratorScalar)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitListIterator);
}

GUEST_BODY(DeleteToolkitEmptyObject)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  if (flags & 1) CrtOperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DeleteToolkitHandlerObject)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return delete_scalar(ctx, self, flags, DestroyToolkitPlainObject);
}

// ---- constructors ----

GUEST_BODY(CopyToolkitListItem)(GuestContext& ctx, uint32_t self, uint32_t other) {
  ctx.write32(self, kToolkitObjectVtable);
  return self;
}

GUEST_BODY(CopyToolkitValueItem)(GuestContext& ctx, uint32_t self, uint32_t other) {
  ctx.write32(self, kToolkitObjectVtable);
  ctx.write32(self, kToolkitRandomVtable);
  ctx.write32(self + 4, ctx.read32(other + 4));
  ctx.write32(self, kToolkitLinearRandomVtable);
  return self;
}

GUEST_BODY(ConstructToolkitPair)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, 0);
  ctx.write32(self + 4, 0);
  return self;
}

// ---- one-line members ----

GUEST_BODY(GetToolkitWordAt4)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + 4); }

GUEST_BODY(GetToolkitWordAt0)(GuestContext& ctx, uint32_t self) { return ctx.read32(self); }

GUEST_BODY(SetToolkitClampedWord)(GuestContext& ctx, uint32_t self, int32_t value) {
  ctx.write32(self, static_cast<uint32_t>(value >= 3 ? 3 : value));
}

GUEST_BODY(ToolkitKeepSelfE)(GuestContext& ctx, uint32_t self, uint32_t ignored) { return self; }

}  // namespace game::harvolink
