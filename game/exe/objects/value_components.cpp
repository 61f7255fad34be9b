#include "exe/objects/value_components.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/animation_calls_decl.h"
#include "exe/objects/animation_helpers.h"
#include "exe/objects/components.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/maths.h"
#include "exe/objects/streamables.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

// The owner's child of the group name, or 0.
uint32_t find_group(GuestContext& ctx, uint32_t owner) {
  return call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, owner, kOwnerFindChildSlot, kComponentGroupName);
}

// CastObjectPartA and B: the value component for the class named by the
// text, cast to the class wanted.
uint32_t cast_object_part(GuestContext& ctx, uint32_t owner, uint32_t first, uint32_t second, uint32_t code,
                          uint32_t class_text, uint32_t type) {
  GuestFrame frame(ctx);
  const uint32_t class_name = frame.alloc(toolkit::kStringSize);
  toolkit::construct_string(ctx, class_name, class_text);
  const uint32_t found = FindOrCreateValueComponent(ctx, owner, first, second, code, class_name);
  const uint32_t result = DynamicCast(ctx, found, 0, kValueComponentType, type, 0);
  toolkit::destroy_string(ctx, class_name);
  return result;
}

// The bind of both components: the common binding, then `reset` on success.
template <class Reset>
uint32_t bind_value_component(GuestContext& ctx, uint32_t self, uint32_t source, uint32_t group, Reset&& reset) {
  HeldHandle held(ctx, source, true);
  if (ComponentBind(ctx, self, held.copy(), group) == 0) return 0;
  reset();
  return 1;
}

void copy_value(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i) ctx.write32(out + 4 * i, ctx.read32(self + kValueComponentValue + 4 * i));
}

}  // namespace

// ---- the game's entries ----

// Kept without the game's unwind frames: the strings, blocks and handle
// copies they would take down after a throw never need it, since a throw
// ends the run (see DeleteStreamableObject).

GUEST_BODY(CastObjectPartA)(GuestContext& ctx, uint32_t owner, uint32_t first, uint32_t second, uint32_t code) {
  return cast_object_part(ctx, owner, first, second, code, kScalarComponentClassText, kScalarComponentType);
}

GUEST_BODY(CastObjectPartB)(GuestContext& ctx, uint32_t owner, uint32_t first, uint32_t second, uint32_t code) {
  return cast_object_part(ctx, owner, first, second, code, kMatrixComponentClassText, kMatrixComponentType);
}

GUEST_BODY(FindOrCreateValueComponent)(GuestContext& ctx, uint32_t owner, uint32_t first, uint32_t second,
                                       uint32_t code, uint32_t class_name) {
  const uint32_t group = FindOrCreateComponentGroup(ctx, owner);
  // The owner's add-child may answer 0 (it took no group); the game's code
  // then calls the group's find through a null table. With no group there
  // is nowhere to find or keep a component: none is made.
  if (group == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(toolkit::kStringSize), separator = frame.alloc(toolkit::kStringSize);
  toolkit::copy_string(ctx, name, first);
  toolkit::construct_string(ctx, separator, kValueNameSeparatorText);
  toolkit::append_string(ctx, name, separator);
  toolkit::destroy_string(ctx, separator);
  toolkit::append_string(ctx, name, second);

  uint32_t component = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, group, kGroupFindSlot, name);
  if (component == 0) {
    const uint32_t block = OperatorNew(ctx, kValueSourceSize);
    // A heap that can answer 0 leaves no source to build at guest address 0;
    // nothing is made and 0 answered, as when the scene makes nothing.
    if (block != 0) {
      ConstructKeyTrackBase(ctx, block, 1u);
      HeldHandle source(ctx, block, false);
      toolkit::assign_string(ctx, block + kValueSourceName, name);
      toolkit::assign_string(ctx, block + kValueSourceClassName, class_name);
      toolkit::assign_string(ctx, block + kValueSourceFirst, first);
      toolkit::assign_string(ctx, block + kValueSourceSecond, second);
      ctx.write32(block + kValueSourceCode, code);
      const uint32_t scene = call_virtual<uint32_t(uint32_t)>(ctx, component_interface(ctx, owner), kGetOwnerSceneSlot);
      // An owner that is in no scene has nowhere to create the component;
      // the game's call would go through a null table. The source is
      // released and 0 answered, as when the scene fails to create it.
      const uint32_t created =
          scene != 0 ? call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, scene, 28, source.copy(), 0u) : 0;
      component = DynamicCast(ctx, created, 0, kComponentInterfaceType, kValueComponentType, 0);
      if (component != 0 &&
          call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, component, 0, source.copy(), group) != 0)
        call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, group, kGroupAddSlot, component);
    }
  }
  toolkit::destroy_string(ctx, name);
  return component;
}

GUEST_BODY(FindOrCreateComponentGroup)(GuestContext& ctx, uint32_t owner) {
  const uint32_t found = find_group(ctx, owner);
  if (found != 0) return found;
  const uint32_t block = OperatorNew(ctx, kComponentGroupSize);
  // No memory: the group would be built at guest address 0, so there is
  // no group to answer.
  if (block == 0) return 0;
  ConstructObjectGroupA(ctx, block, 1u);
  toolkit::assign_string(ctx, block + kComponentGroupNameMember, kComponentGroupName);
  HeldHandle group(ctx, block, false);
  return call_virtual<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, owner, kOwnerAddChildSlot, group.copy(),
                                                                        1u, 0u);
}

GUEST_BODY(QueryObjectStatic)(GuestContext& ctx, uint32_t owner, uint32_t component) {
  const uint32_t group = find_group(ctx, owner);
  if (group == 0) return;
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, group, kGroupRemoveSlot, component);
  if (call_virtual<uint32_t(uint32_t)>(ctx, group, kGroupIsEmptySlot) == 0)
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, owner, kOwnerRemoveChildSlot, group);
}

// ---- the components ----

GUEST_BODY(GetObjectPartA)(GuestContext&, uint32_t part) { return part + kValueComponentValue; }
GUEST_BODY(GetObjectPartB)(GuestContext&, uint32_t self) { return self + kValueComponentValue; }

GUEST_BODY(BindScalarComponentTrack)(GuestContext& ctx, uint32_t self, uint32_t source, uint32_t group) {
  return bind_value_component(ctx, self, source, group,
                              [&] { ctx.write_f32(self + kValueComponentValue, 0.0f); });
}

GUEST_BODY(BindMatrixComponentTrack)(GuestContext& ctx, uint32_t self, uint32_t source, uint32_t group) {
  return bind_value_component(ctx, self, source, group,
                              [&] { MatrixSetIdentity(ctx, self + kValueComponentValue); });
}

GUEST_BODY(EvaluateScalarComponent)(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t, uint32_t) {
  copy_value(ctx, self, out, 1);
}
GUEST_BODY(EvaluateVector3Component)(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t, uint32_t) {
  copy_value(ctx, self, out, 3);
}
GUEST_BODY(EvaluateMatrixComponent)(GuestContext& ctx, uint32_t self, uint32_t out, uint32_t, uint32_t) {
  guest_copy(ctx, out, self + kValueComponentValue, kMatrix4Size);
}

GUEST_BODY(DeleteCommonComponentAlt)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  const uint32_t root = self - ctx.read32(self - 4);
  const uint32_t object = root - 72;
  // Not a step of the game's: a component deleted while a scene node still
  // holds it as its driver would be evaluated after it is freed, so it is
  // detached (its target told) first.
  DetachBeforeDeleting(ctx, object);
  ReleaseComponentChildren(ctx, root);
  ctx.write32(root, kInterfaceRootTable);
  if (flags & 1) OperatorDelete(ctx, object);
  return object;
}

// ---- static names and small accessors ----

GUEST_BODY(InitComponentGroupName)(GuestContext& ctx) {
  ConstructComponentGroupName(ctx);
  RegisterComponentGroupNameExit(ctx);
}
GUEST_BODY(ConstructComponentGroupName)(GuestContext& ctx) {
  toolkit::construct_string(ctx, kComponentGroupName, kComponentGroupNameText);
}
GUEST_BODY(RegisterComponentGroupNameExit)(GuestContext& ctx) { AtExit(ctx, DestroyComponentGroupName.address); }
GUEST_BODY(DestroyComponentGroupName)(GuestContext& ctx) { toolkit::destroy_string(ctx, kComponentGroupName); }

GUEST_BODY(InitInterfaceNameA)(GuestContext& ctx) {
  ConstructInterfaceNameA(ctx);
  RegisterInterfaceNameAExit(ctx);
}
GUEST_BODY(ConstructInterfaceNameA)(GuestContext& ctx) {
  toolkit::construct_string(ctx, kInterfaceNameA, kInterfaceNameAText);
}
GUEST_BODY(RegisterInterfaceNameAExit)(GuestContext& ctx) { AtExit(ctx, DestroyInterfaceNameA.address); }
GUEST_BODY(DestroyInterfaceNameA)(GuestContext& ctx) { destroy_guarded_string(ctx, kInterfaceNameA, kInterfaceNameAGuard); }
GUEST_BODY(GetInterfaceNameA)(GuestContext&, uint32_t) { return kInterfaceNameA; }

GUEST_BODY(InitInterfaceNameB)(GuestContext& ctx) {
  ConstructInterfaceNameB(ctx);
  RegisterInterfaceNameBExit(ctx);
}
GUEST_BODY(ConstructInterfaceNameB)(GuestContext& ctx) {
  toolkit::construct_string(ctx, kInterfaceNameB, kInterfaceNameBText);
}
GUEST_BODY(RegisterInterfaceNameBExit)(GuestContext& ctx) { AtExit(ctx, DestroyInterfaceNameB.address); }
GUEST_BODY(DestroyInterfaceNameB)(GuestContext& ctx) { destroy_guarded_string(ctx, kInterfaceNameB, kInterfaceNameBGuard); }
GUEST_BODY(GetInterfaceNameB)(GuestContext&, uint32_t) { return kInterfaceNameB; }

GUEST_BODY(InvokeStoredFunction)(GuestContext& ctx, uint32_t self, uint32_t a, uint32_t b) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(self + 4), a, b);
}
GUEST_BODY(GetWordAt4)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + 4); }
GUEST_BODY(GetWordAt8)(GuestContext& ctx, uint32_t self) { return ctx.read32(self + 8); }
GUEST_BODY(GetMemberAt12)(GuestContext&, uint32_t self) { return self + 12; }

}  // namespace game::exe
