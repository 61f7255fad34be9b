// What the scene tables use of the object library: counted references, the
// toolkit strings the library's look-ups take, the loaded-object list and the
// attaching of models to instance objects.
#include "exe/common/toolkit_imports.h"
#include "exe/objects/objects_decl.h"
#include "exe/scenes/scene_internal.h"

namespace game::exe {

namespace {

// The size of the toolkit library's string class.
constexpr uint32_t kToolkitStringSize = 8;
constexpr uint32_t kReferenceCount = 8;

}  // namespace

uint32_t loaded_object_list() { return kLoadedObjectList; }

void add_reference(GuestContext& ctx, uint32_t object) {
  ctx.write32(object + kReferenceCount, ctx.read32(object + kReferenceCount) + 1);
}

void drop_reference(GuestContext& ctx, uint32_t object) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  ctx.write32(handle, object);
  RefHandleRelease(ctx, handle);
}

ScopedToolkitString::ScopedToolkitString(GuestContext& ctx, uint32_t text)
    : ctx_(ctx), frame_(ctx), string_(frame_.alloc(kToolkitStringSize)) {
  call_guest<Thiscall, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx_, ctx_.read32(toolkit::kConstructStringExSlot), string_,
                                                               text, 1u);
}

ScopedToolkitString::~ScopedToolkitString() {
  call_guest<Thiscall, void(uint32_t)>(ctx_, ctx_.read32(toolkit::kDestroyStringSlot), string_);
}

uint32_t find_loaded_model(GuestContext& ctx, uint32_t name) {
  GuestFrame frame(ctx);
  const uint32_t result = frame.alloc(4);  // the search builds the handle there, found or not
  {
    ScopedToolkitString text(ctx, name);
    FindObjectByKindAndName(ctx, loaded_object_list(), result, text.address());
  }
  return ctx.read32(result);
}

uint32_t attach_model(GuestContext& ctx, uint32_t object, uint32_t model) {
  add_reference(ctx, model);  // the handle handed over by value
  return call_virtual<uint32_t(uint32_t, uint32_t, int32_t, float)>(ctx, object, kInstanceAttachModelSlot, model, 1,
                                                                    0.0f);
}

}  // namespace game::exe
