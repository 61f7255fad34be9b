// The wide component (ComponentWide, under the model instance ComponentD):
// the tree of node objects it builds from a description's node tree, hung
// under its root node (defaultParent), and the operations that forward to
// that root node.
//
// Layout: +116 listChanged, +120 parameterValue, +124 parameterVector (3
// floats), +136 createdObjects (a toolkit list of created objects), +152
// defaultParent (the root node's NodeInterface).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kWideListChanged = 116, kWideParameterValue = 120, kWideParameterVector = 124,
                          kWideCreatedObjects = 136, kWideDefaultParent = 152;
// The ComponentInterfaceD position the forwarders run at, in a ComponentD.
inline constexpr uint32_t kWideTransformInterface = 188;
// An ObjectGroupB's node tree (a StreamObjectA, or 0).
inline constexpr uint32_t kGroupNodeTree = 64;
// A build deeper than this many levels fails.
inline constexpr uint32_t kMaxTreeDepth = 64;

// FillFromDescription (this = the component): the tree of the group behind
// the handle (by value) built under defaultParent; 1, or 0 after giving back
// what was built.
GUEST_ROUTINE(BindWideComponent, 0x49ed2c, Thiscall, uint32_t(uint32_t self, uint32_t description));
// One description node's object and its subtree under `parent`; 1 or 0.
GUEST_ROUTINE(BuildObjectTree, 0x49fccf, Thiscall, uint32_t(uint32_t self, uint32_t parent, uint32_t node));
// VisitTree of the root node (this = the ComponentInterfaceD position).
GUEST_ROUTINE(WideVisitTree, 0x49fa68, Thiscall, void(uint32_t self));

}  // namespace game::exe
