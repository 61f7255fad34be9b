// The node hierarchy (ComponentLarge): the transform part of a scene node.
// Each node knows its parent node, the component that owns its tree, a rest
// transform from its description node, its current local transform and its
// child nodes; its world transform is the product of its ancestors' local
// transforms and its own. These are the NodeInterface operations as the part
// implements them; the scene node (exe/objects/scene_nodes.h) replaces five.
//
// Every operation runs with `this` = the part's NodeInterface position
// (node + 220 in a scene node) and reaches the node's fields below it; the
// node's own interfaces are found through the virtual-base table at node + 4.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Fields, from the part's position N.
inline constexpr uint32_t kNodeVbTableFromPart = 216;  // node + 4
inline constexpr uint32_t kNodeNameFromPart = 212;     // node + 8
inline constexpr uint32_t kNodeParentFromPart = 180;   // node + 40
inline constexpr uint32_t kNodeOwnerFromPart = 176;    // node + 44
inline constexpr uint32_t kNodeRestFromPart = 172;     // node + 48
inline constexpr uint32_t kNodeLocalFromPart = 108;    // node + 112
inline constexpr uint32_t kNodeChildrenFromPart = 44;  // node + 176
// ReleaseChildren runs at the part's ComponentInterface position, N - 16,
// and hands on to ComponentBase's at that part's position (node + 52).
inline constexpr uint32_t kNodeInterfaceFromPart = 16;
inline constexpr uint32_t kBaseInterfaceFromNodeInterface = 152;
// A description node's transform.
inline constexpr uint32_t kDescriptionMatrix = 20;

// NodeInterface operations, by byte offset in its table.
inline constexpr uint32_t kNodeInitSlot = 0, kNodeIsRootSlot = 4, kNodeParentSlot = 8, kNodeOwnerSlot = 12,
                          kNodeChildCountSlot = 16, kNodeChildSlot = 20, kNodeAddChildSlot = 24,
                          kNodeRemoveChildSlot = 28, kNodeFindSlot = 32, kNodeBroadcastSlot = 36, kNodeVisitSlot = 40,
                          kNodeRestSlot = 44, kNodeLocalSlot = 48, kNodeSetLocalSlot = 52, kNodeWorldSlot = 56,
                          kNodeParentWorldSlot = 60;
// The tree's owner is told of added and removed children through its slot 8.
inline constexpr uint32_t kTreeOwnerChangedSlot = 32;

// ---- data of the game ----

// The reports of a broken root-name rule: a root-named node with a parent,
// another node without one.
inline constexpr uint32_t kRootWithParentText = 0x4f7d30u;
inline constexpr uint32_t kNoParentText = 0x4f7d74u;
// The name exactly the root node of a tree carries is kNoParentMarkerString.

// ---- the operations ----

GUEST_ROUTINE(InitNodeTransform, 0x49cfb4, Thiscall,
              uint32_t(uint32_t self, uint32_t source, uint32_t parent, uint32_t owner, uint32_t description));
GUEST_ROUTINE(NodeIsRoot, 0x49d2ad, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetParentNode, 0x49d2df, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetNodeOwner, 0x49d2fe, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetNodeChildCount, 0x49d31d, Thiscall, uint32_t(uint32_t self));
// The child at the index in order of attachment; 0 past the last.
GUEST_ROUTINE(GetNodeChild, 0x49d33f, Thiscall, uint32_t(uint32_t self, uint32_t index));
GUEST_ROUTINE(AddNodeChild, 0x49d426, Thiscall, void(uint32_t self, uint32_t child));
GUEST_ROUTINE(RemoveNodeChild, 0x49d4f3, Thiscall, void(uint32_t self, uint32_t child));
// The first node of the subtree bearing the name, pre-order, or 0.
GUEST_ROUTINE(FindNodeByName, 0x49d825, Thiscall, uint32_t(uint32_t self, uint32_t name));
// The value to the node's ComponentInterfaceC slot 4, then to every child.
GUEST_ROUTINE(BroadcastNodeValue, 0x49d92a, Thiscall, void(uint32_t self, uint32_t value));
// VisitTree: every child's slot 10.
GUEST_ROUTINE(UpdateChildNodes, 0x49da33, Thiscall, void(uint32_t self));
GUEST_ROUTINE(GetRestTransform, 0x49db03, Thiscall, uint32_t(uint32_t self, uint32_t result));
GUEST_ROUTINE(GetLocalTransform, 0x49db31, Thiscall, uint32_t(uint32_t self, uint32_t result));
GUEST_ROUTINE(StoreNodeMatrix, 0x49db5c, Thiscall, void(uint32_t self, uint32_t matrix));
GUEST_ROUTINE(GetWorldTransform, 0x49db84, Thiscall, uint32_t(uint32_t self, uint32_t result));
GUEST_ROUTINE(GetParentWorldTransform, 0x49dc8b, Thiscall, uint32_t(uint32_t self, uint32_t result));
// ReleaseChildren (this = the part's ComponentInterface position): the
// children released through the scene from the last one, then the
// ComponentBase version.
GUEST_ROUTINE(RemoveNodeTransformChildren, 0x49d1e2, Thiscall, void(uint32_t self));

}  // namespace game::exe
