#include "exe/objects/node_hierarchy.h"

#include "exe/common/toolkit_imports.h"
#include "exe/objects/animation_helpers.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/maths.h"
#include "exe/objects/small_classes.h"

namespace game::exe {

namespace {

// The node's interfaces, through its virtual-base table at node + 4.
uint32_t own_interface(const GuestContext& ctx, uint32_t self, uint32_t entry) {
  return virtual_base(ctx, self - kNodeVbTableFromPart, 0, entry);
}
uint32_t own_node_interface(const GuestContext& ctx, uint32_t self) { return own_interface(ctx, self, 4); }
uint32_t own_component_interface(const GuestContext& ctx, uint32_t self) { return own_interface(ctx, self, 2); }
uint32_t children(uint32_t self) { return self - kNodeChildrenFromPart; }

// The scene that releases a node's children (ComponentInterface slot 7).
uint32_t owner_scene(GuestContext& ctx, uint32_t component) {
  return call_virtual<uint32_t(uint32_t)>(ctx, component, kGetOwnerSceneSlot);
}
// A child given back to the scene, flag 1. A node outside any scene, or
// one not initialised with an owner, skips the call that would go through
// guest address 0.
void release_child(GuestContext& ctx, uint32_t component, uint32_t child) {
  const uint32_t scene = owner_scene(ctx, component);
  if (scene != 0)
    call_virtual<void(uint32_t, uint32_t, uint32_t)>(ctx, scene, kSceneRemoveObjectSlot, component_interface(ctx, child),
                                                     1u);
}
// A node whose Init was given no owner (or that is not initialised yet)
// has nobody to tell: the call would go through guest address 0.
void tell_owner(GuestContext& ctx, uint32_t self) {
  const uint32_t owner = ctx.read32(self - kNodeOwnerFromPart);
  if (owner != 0) call_virtual<void(uint32_t)>(ctx, owner, kTreeOwnerChangedSlot);
}

template <class F>
void for_each_child(GuestContext& ctx, uint32_t self, F&& f) {
  for_each_element(ctx, children(self), f);
}

uint32_t copy_matrix(GuestContext& ctx, uint32_t result, uint32_t from) {
  guest_copy(ctx, result, from, kMatrix4Size);
  return result;
}

}  // namespace

GUEST_BODY(InitNodeTransform)(GuestContext& ctx, uint32_t self, uint32_t source, uint32_t parent, uint32_t owner,
                              uint32_t description) {
  HeldHandle held(ctx, source, true);
  ctx.write32(self - kNodeParentFromPart, parent);
  ctx.write32(self - kNodeOwnerFromPart, owner);
  const bool root_named = toolkit::compare_string(ctx, self - kNodeNameFromPart, kNoParentMarkerString) == 0;
  if (root_named != (parent == 0)) {
    report_library_message(ctx, {text_part(root_named ? kRootWithParentText : kNoParentText)});
    return 0;
  }
  const uint32_t rest = self - kNodeRestFromPart;
  if (description != 0) copy_matrix(ctx, rest, description + kDescriptionMatrix);
  else MatrixSetIdentity(ctx, rest);
  call_virtual<void(uint32_t, uint32_t)>(ctx, own_node_interface(ctx, self), kNodeSetLocalSlot, rest);
  return 1;
}

GUEST_BODY(NodeIsRoot)(GuestContext& ctx, uint32_t self) {
  return ctx.read32(self - kNodeParentFromPart) == 0 ? 1u : 0u;
}
GUEST_BODY(GetParentNode)(GuestContext& ctx, uint32_t self) { return ctx.read32(self - kNodeParentFromPart); }
GUEST_BODY(GetNodeOwner)(GuestContext& ctx, uint32_t self) { return ctx.read32(self - kNodeOwnerFromPart); }
GUEST_BODY(GetNodeChildCount)(GuestContext& ctx, uint32_t self) { return toolkit::list_count(ctx, children(self)); }

GUEST_BODY(GetNodeChild)(GuestContext& ctx, uint32_t self, uint32_t index) {
  return element_at(ctx, children(self), index);
}

GUEST_BODY(AddNodeChild)(GuestContext& ctx, uint32_t self, uint32_t child) {
  append_new_cell(ctx, children(self), child);
  tell_owner(ctx, self);
}

GUEST_BODY(RemoveNodeChild)(GuestContext& ctx, uint32_t self, uint32_t child) {
  const uint32_t own = own_component_interface(ctx, self);
  if (remove_first_holding(ctx, children(self), child, [&](uint32_t c) { release_child(ctx, own, c); })) {
    tell_owner(ctx, self);
  } else if (child != 0) {
    // The report names the child: a null one has no name to read.
    report_not_held(ctx, component_interface(ctx, child), own);
  }
}

GUEST_BODY(FindNodeByName)(GuestContext& ctx, uint32_t self, uint32_t name) {
  DepthGuard depth;
  // The tree's shape comes from a file and may nest without end: see DepthGuard.
  if (depth.too_deep()) return 0;
  if (call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, own_component_interface(ctx, self), 12, name) != 0)
    return own_node_interface(ctx, self);
  uint32_t found = 0;
  for_each_child(ctx, self, [&](uint32_t child) {
    found = call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, child, kNodeFindSlot, name);
    return found != 0;
  });
  return found;
}

GUEST_BODY(BroadcastNodeValue)(GuestContext& ctx, uint32_t self, uint32_t value) {
  DepthGuard depth;
  // The tree's shape comes from a file and may nest without end: see DepthGuard.
  if (depth.too_deep()) return;
  call_virtual<void(uint32_t, uint32_t)>(ctx, own_interface(ctx, self, 3), 16, value);
  for_each_child(ctx, self, [&](uint32_t child) {
    call_virtual<void(uint32_t, uint32_t)>(ctx, child, kNodeBroadcastSlot, value);
    return false;
  });
}

GUEST_BODY(UpdateChildNodes)(GuestContext& ctx, uint32_t self) {
  DepthGuard depth;
  // The tree's shape comes from a file and may nest without end: see DepthGuard.
  if (depth.too_deep()) return;
  for_each_child(ctx, self, [&](uint32_t child) {
    call_virtual<void(uint32_t)>(ctx, child, kNodeVisitSlot);
    return false;
  });
}

GUEST_BODY(GetRestTransform)(GuestContext& ctx, uint32_t self, uint32_t result) {
  return copy_matrix(ctx, result, self - kNodeRestFromPart);
}
GUEST_BODY(GetLocalTransform)(GuestContext& ctx, uint32_t self, uint32_t result) {
  return copy_matrix(ctx, result, self - kNodeLocalFromPart);
}
GUEST_BODY(StoreNodeMatrix)(GuestContext& ctx, uint32_t self, uint32_t matrix) {
  copy_matrix(ctx, self - kNodeLocalFromPart, matrix);
}

GUEST_BODY(GetWorldTransform)(GuestContext& ctx, uint32_t self, uint32_t result) {
  DepthGuard depth;
  // The chain of parents comes from a file and may loop or nest without end
  // (see DepthGuard): a node that deep is placed at the identity, as a root.
  const uint32_t node = own_node_interface(ctx, self);
  if (depth.too_deep() || call_virtual<uint32_t(uint32_t)>(ctx, node, kNodeIsRootSlot) != 0) {
    MatrixSetIdentity(ctx, result);
    return result;
  }
  GuestFrame frame(ctx);
  const uint32_t a = frame.alloc(kMatrix4Size), b = frame.alloc(kMatrix4Size);
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, node, kNodeParentWorldSlot, a);
  call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, node, kNodeLocalSlot, b);
  MatrixMultiply(ctx, result, a, b);
  return result;
}

GUEST_BODY(GetParentWorldTransform)(GuestContext& ctx, uint32_t self, uint32_t result) {
  const uint32_t node = own_node_interface(ctx, self);
  const uint32_t parent = ctx.read32(self - kNodeParentFromPart);
  // A replaced IsRoot may answer 0 for a node without a parent: that node,
  // too, is placed at the identity rather than asking through address 0.
  if (call_virtual<uint32_t(uint32_t)>(ctx, node, kNodeIsRootSlot) != 0 || parent == 0) {
    MatrixSetIdentity(ctx, result);
    return result;
  }
  return call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, parent, kNodeWorldSlot, result);
}

GUEST_BODY(RemoveNodeTransformChildren)(GuestContext& ctx, uint32_t self) {
  const uint32_t own = own_component_interface(ctx, self + kNodeInterfaceFromPart);
  remove_from_last(ctx, self - (kNodeChildrenFromPart - kNodeInterfaceFromPart),
                   [&](uint32_t child) { release_child(ctx, own, child); });
  // ComponentBase's own version, at that part's interface position.
  RemoveAllChildren(ctx, self - kBaseInterfaceFromNodeInterface);
}

}  // namespace game::exe
