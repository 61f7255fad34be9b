#include "exe/objects/wide_component.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/component_classes.h"
#include "exe/objects/component_group.h"
#include "exe/objects/components.h"
#include "exe/objects/interfaces.h"
#include "exe/objects/value_components.h"
#include "exe/shell/crt_entries.h"
#include "exe/objects/animation_helpers.h"
#include "exe/objects/collections.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/node_hierarchy.h"
#include "exe/objects/scene_nodes.h"

namespace game::exe {

namespace {

uint32_t owner_scene(GuestContext& ctx, uint32_t self) {
  return call_virtual<uint32_t(uint32_t)>(ctx, component_interface(ctx, self), kGetOwnerSceneSlot);
}

// BuildObjectTree with its depth. A null parent or tree node, or a
// component outside any scene, ends the build as a failure where the calls
// would otherwise go through guest address 0; so does a tree deeper than
// kMaxTreeDepth, whose depth comes from the file.
uint32_t build_tree(GuestContext& ctx, uint32_t self, uint32_t parent, uint32_t node, uint32_t depth) {
  if (depth > kMaxTreeDepth || parent == 0 || node == 0) return 0;
  HeldHandle held(ctx, ctx.read32(node + kNodeReference), false);
  if (held.object() == 0) return 0;
  const uint32_t interface = component_interface(ctx, self);
  const uint32_t scene = owner_scene(ctx, self);
  const uint32_t created =
      scene != 0 ? call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, scene, kSceneCreateFromSourceSlot,
                                                                         held.copy(), interface)
                 : 0;
  const uint32_t object = DynamicCast(ctx, created, 0, kComponentInterfaceType, kNodeInterfaceType, 0);
  if (object == 0) return 0;
  using Init = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  if (call_virtual<Init>(ctx, object, kNodeInitSlot, held.copy(), parent, self, node) == 0) {
    const uint32_t again = owner_scene(ctx, self);
    if (again != 0)
      call_virtual<void(uint32_t, uint32_t, uint32_t)>(ctx, again, kSceneRemoveObjectSlot,
                                                       component_interface(ctx, object), 0u);
    return 0;
  }
  call_virtual<void(uint32_t, uint32_t)>(ctx, parent, kNodeAddChildSlot, object);
  GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(toolkit::kIteratorSize);
  toolkit::construct_iterator(ctx, it, node + kNodeChildren);
  uint32_t result = 1;
  for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it)) {
    if (build_tree(ctx, self, object, toolkit::iterator_element(ctx, it), depth + 1) == 0) {
      result = 0;
      break;
    }
  }
  toolkit::destroy_iterator(ctx, it);
  return result;
}

}  // namespace

GUEST_BODY(FillFromDescription)(GuestContext& ctx, uint32_t self, uint32_t description) {
  HeldHandle held(ctx, description, true);
  ctx.write32(self + kWideListChanged, 0);
  ctx.write32(self + kWideParameterValue, 0);
  for (uint32_t i = 0; i < 3; ++i) ctx.write_f32(self + kWideParameterVector + 4 * i, 1.0f);
  // A null handle is a description without a tree: nothing to build (its
  // node tree would be read through guest address 0).
  const uint32_t group = held.object();
  const uint32_t tree = group != 0 ? ctx.read32(group + kGroupNodeTree) : 0;
  const uint32_t root = tree != 0 ? ctx.read32(tree + kCollectionRoot) : 0;
  if (root == 0) return 1;
  if (BuildObjectTree(ctx, self, ctx.read32(self + kWideDefaultParent), root) != 0) return 1;
  call_virtual<void(uint32_t)>(ctx, component_interface(ctx, self), 4);  // ReleaseChildren
  return 0;
}

GUEST_BODY(BuildObjectTree)(GuestContext& ctx, uint32_t self, uint32_t parent, uint32_t node) {
  // The recursion runs in one body so that its depth can be counted.
  return build_tree(ctx, self, parent, node, 1);
}

GUEST_BODY(WideVisitTree)(GuestContext& ctx, uint32_t self) {
  // No root node yet (see root_node below): nothing to visit.
  const uint32_t root = ctx.read32(self - (kWideTransformInterface - kWideDefaultParent));
  if (root != 0) call_virtual<void(uint32_t)>(ctx, root, kNodeVisitSlot);
}

}  // namespace game::exe

// ---- operations reached only through the game's tables ----


namespace game::exe {

namespace {

uint32_t created(uint32_t self) { return self + kWideCreatedObjects; }
// A component outside any scene has no owner to give the object to: the
// call would go through guest address 0, so the object is only let go.
void give_back(GuestContext& ctx, uint32_t self, uint32_t object, uint32_t flag) {
  const uint32_t scene = owner_scene(ctx, self);
  if (scene != 0)
    call_virtual<void(uint32_t, uint32_t, uint32_t)>(ctx, scene, kSceneRemoveObjectSlot,
                                                     component_interface(ctx, object), flag);
}
template <class F>
void each_created(GuestContext& ctx, uint32_t self, F&& f) {
  for_each_element(ctx, created(self), f);
}
void release_all_created(GuestContext& ctx, uint32_t self) {
  remove_from_last(ctx, created(self), [&](uint32_t object) { give_back(ctx, self, object, 1); });
}
// The root node, or 0 while the component's load has not made one (a load
// that fails early leaves none): the operations that forward to it then
// skip the call, which would go through guest address 0.
uint32_t root_node(const GuestContext& ctx, uint32_t self) { return ctx.read32(self + kWideDefaultParent); }

}  // namespace

uint32_t AddCreatedObject(GuestContext& ctx, uint32_t self, uint32_t handle, uint32_t start_flag, uint32_t parent) {
  HeldHandle held(ctx, handle, true);
  if (parent == 0) parent = root_node(ctx, self);
  // Outside any scene there is no owner to create the object: nothing is
  // made, where the call would go through guest address 0.
  const uint32_t scene = owner_scene(ctx, self);
  const uint32_t made = scene != 0 ? call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(
                                         ctx, scene, kSceneCreateFromSourceSlot, held.copy(), component_interface(ctx, self))
                                   : 0;
  const uint32_t object = DynamicCast(ctx, made, 0, kComponentInterfaceType, component_group_types.component_object, 0);
  if (object == 0) return 0;
  if (call_virtual<uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, object, kObjectInitSlot, held.copy(), parent) == 0) {
    give_back(ctx, self, object, 0);
    return 0;
  }
  append_new_cell(ctx, created(self), object);
  if (start_flag != 0) call_virtual<uint32_t(uint32_t)>(ctx, object, kObjectStartedSlot);
  return object;
}

void RemoveCreatedObject(GuestContext& ctx, uint32_t self, uint32_t object) {
  if (remove_first_holding(ctx, created(self), object, [&](uint32_t o) { give_back(ctx, self, o, 1); })) {
    ctx.write32(self + kWideListChanged, 1);
  } else if (object != 0) {
    // A null object has no name for the message: it would be read through
    // guest address 0, so nothing is reported for it.
    report_not_held(ctx, component_interface(ctx, object), component_interface(ctx, self));
  }
}

void RemoveAllCreatedObjects(GuestContext& ctx, uint32_t self) {
  release_all_created(ctx, self);
  ctx.write32(self + kWideListChanged, 1);
}

uint32_t GetCreatedObjectCount(GuestContext& ctx, uint32_t self) { return toolkit::list_count(ctx, created(self)); }

uint32_t GetCreatedObject(GuestContext& ctx, uint32_t self, uint32_t index) {
  return element_at(ctx, created(self), index);
}

uint32_t FindCreatedObject(GuestContext& ctx, uint32_t self, uint32_t key) {
  uint32_t found = 0;
  each_created(ctx, self, [&](uint32_t object) {
    if (call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, component_interface(ctx, object), kComponentHasNameSlot, key) ==
        0)
      return false;
    found = object;
    return true;
  });
  return found;
}

void RefreshCreatedObjects(GuestContext& ctx, uint32_t self) {
  each_created(ctx, self, [&](uint32_t object) {
    call_virtual<void(uint32_t)>(ctx, object, kObjectChangedSlot);
    if (call_virtual<uint32_t(uint32_t)>(ctx, object, kObjectRunningSlot) != 0)
      call_virtual<uint32_t(uint32_t)>(ctx, object, kObjectStartedSlot);
    return false;
  });
}

uint32_t SumCreatedObjectQueries(GuestContext& ctx, uint32_t self, uint32_t a, uint32_t b, uint32_t c) {
  uint32_t sum = 0;
  each_created(ctx, self, [&](uint32_t object) {
    sum += call_virtual<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, component_interface(ctx, object), 40,
                                                                          a, b, c);
    return false;
  });
  return sum;
}

void WideNoOp(GuestContext&, uint32_t) {}

void ReleaseWideChildren(GuestContext& ctx, uint32_t self) {
  release_all_created(ctx, self);
  // The owner is told of the root node also when there is none (it is then
  // handed null), as the game's own release does. The word is cleared so
  // that the forwarders, which test it, no longer reach a node given back.
  give_back(ctx, self, root_node(ctx, self), 1);
  ctx.write32(self + kWideDefaultParent, 0);
  RemoveAllChildren(ctx, self + kWideBaseInterface);
}

void UpdateCreatedObjects(GuestContext& ctx, uint32_t self, uint32_t value) {
  if (toolkit::list_is_empty(ctx, created(self)) != 0 && ctx.read32(self + kWideListChanged) == 0) return;
  each_created(ctx, self, [&](uint32_t object) {
    call_virtual<void(uint32_t, uint32_t)>(ctx, object, kObjectUpdateSlot, value);
    return false;
  });
  const uint32_t root = root_node(ctx, self);
  if (root != 0) call_virtual<void(uint32_t, uint32_t)>(ctx, root, kNodeBroadcastSlot, value);
  ctx.write32(self + kWideListChanged, 0);
}

void WideSetTransform(GuestContext& ctx, uint32_t self, uint32_t matrix) {
  const uint32_t root = root_node(ctx, self);
  if (root != 0) call_virtual<void(uint32_t, uint32_t)>(ctx, root, kNodeSetLocalSlot, matrix);
  SetTransform(ctx, self + kWideTransformPart, matrix);
}

uint32_t FindTreeNode(GuestContext& ctx, uint32_t self, uint32_t key) {
  const uint32_t root = root_node(ctx, self);
  return root != 0 ? call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, root, kNodeFindSlot, key) : 0;
}

uint32_t WideFindInterface(GuestContext& ctx, uint32_t self, uint32_t name) {
  if (toolkit::compare_string(ctx, name, kInterfaceNameB) == 0) return self + kWideX;
  return QueryByName(ctx, self + kWideBaseRoot, name);
}

uint32_t GetParameterValue(GuestContext& ctx, uint32_t self) { return ctx.read32(self + kWideParameterValue); }
void SetParameterValue(GuestContext& ctx, uint32_t self, uint32_t value) {
  ctx.write32(self + kWideParameterValue, value);
}
uint32_t GetParameterVector(GuestContext& ctx, uint32_t self, uint32_t result) {
  guest_copy(ctx, result, self + kWideParameterVector, 12);
  return result;
}
void SetParameterVector(GuestContext& ctx, uint32_t self, float x, float y, float z) {
  ctx.write_f32(self + kWideParameterVector, x);
  ctx.write_f32(self + kWideParameterVector + 4, y);
  ctx.write_f32(self + kWideParameterVector + 8, z);
}

// Its parts are destroyed straight through, with no unwind frame, as
// DeleteStreamableObject says why: a throw ends the run, so the game's way of
// still destroying the later parts when one of them throws can never be taken.
uint32_t DeleteComponentWide(GuestContext& ctx, uint32_t self, uint32_t flags) {
  const uint32_t object = self - kWideX;
  DestroyComponentDPart(ctx, created(object));
  DestroyComponentPartA(ctx, self);
  DestroyComponentPartC(ctx, object + kWideTransformPart + 108);
  DoNothing(ctx, object);
  if (flags & 1) OperatorDelete(ctx, object);
  return object;
}

// Entered at its ComponentInterfaceA part, which a ComponentInterfaceB built
// alone keeps at +8, after its own two table pointers: the block to free and
// the address to answer are 8 bytes below it, as the shaped interface's own
// deleting destructor has them.
uint32_t DeleteComponentInterfaceB(GuestContext& ctx, uint32_t self, uint32_t flags) {
  return DeleteInterfaceRootAt8(ctx, self, flags);
}

uint32_t DeleteComponentXInterface(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroyComponentPartA(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

}  // namespace game::exe
