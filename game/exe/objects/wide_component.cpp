#include "exe/objects/wide_component.h"

#include "exe/common/toolkit_imports.h"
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

// BuildObjectTree with its depth.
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

GUEST_BODY(BindWideComponent)(GuestContext& ctx, uint32_t self, uint32_t description) {
  HeldHandle held(ctx, description, true);
  ctx.write32(self + kWideListChanged, 0);
  ctx.write32(self + kWideParameterValue, 0);
  for (uint32_t i = 0; i < 3; ++i) ctx.write_f32(self + kWideParameterVector + 4 * i, 1.0f);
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
  const uint32_t root = ctx.read32(self - (kWideTransformInterface - kWideDefaultParent));
  if (root != 0) call_virtual<void(uint32_t)>(ctx, root, kNodeVisitSlot);
}

}  // namespace game::exe
