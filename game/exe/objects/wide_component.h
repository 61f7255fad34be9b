// The wide component (ComponentWide, under the model instance ComponentD):
// the tree of node objects it builds from a description's node tree, hung
// under its root node (defaultParent), and the operations that forward to
// that root node.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/objects/component_classes.h"

namespace game::exe {

using namespace recomp;
using recomp::GuestContext;

// The ComponentInterfaceD position the forwarders run at, in a ComponentD.
inline constexpr uint32_t kWideTransformInterface = 188;
// An ObjectGroupB's node tree (a StreamObjectA, or 0).
inline constexpr uint32_t kGroupNodeTree = 64;
// A build deeper than this many levels fails: the tree's depth comes from
// an object file, and each level is one more nested call on the host's
// stack, which a damaged file must not be able to exhaust.
inline constexpr uint32_t kMaxTreeDepth = 64;

// FillFromDescription (this = the component): the tree of the group behind
// the handle (by value) built under defaultParent; 1, or 0 after giving back
// what was built.
GUEST_ROUTINE(FillFromDescription, 0x49ed2c, Thiscall, uint32_t(uint32_t self, uint32_t description));
// One description node's object and its subtree under `parent`; 1 or 0.
GUEST_ROUTINE(BuildObjectTree, 0x49fccf, Thiscall, uint32_t(uint32_t self, uint32_t parent, uint32_t node));
// VisitTree of the root node (this = the ComponentInterfaceD position).
GUEST_ROUTINE(WideVisitTree, 0x49fa68, Thiscall, void(uint32_t self));

// ---- operations reached only through the game's tables ----
// (typed routines; `self` is the component's start unless said)

// Created objects: made by the owner from a library object (a handle by
// value), initialised against `parent` (defaultParent when 0) and kept in
// createdObjects until removed; the new object, or 0.
uint32_t AddCreatedObject(GuestContext& ctx, uint32_t self, uint32_t handle, uint32_t start_flag, uint32_t parent);
void RemoveCreatedObject(GuestContext& ctx, uint32_t self, uint32_t object);
void RemoveAllCreatedObjects(GuestContext& ctx, uint32_t self);
uint32_t GetCreatedObjectCount(GuestContext& ctx, uint32_t self);
// The object at the index, from the oldest; 0 past the newest, where the
// game's walk would read the object of a cell that is not there.
uint32_t GetCreatedObject(GuestContext& ctx, uint32_t self, uint32_t index);
uint32_t FindCreatedObject(GuestContext& ctx, uint32_t self, uint32_t key);
void RefreshCreatedObjects(GuestContext& ctx, uint32_t self);
uint32_t SumCreatedObjectQueries(GuestContext& ctx, uint32_t self, uint32_t a, uint32_t b, uint32_t c);
// The operation without arguments that does nothing.
void WideNoOp(GuestContext& ctx, uint32_t self);
// Gives back the created objects (newest first), then the root node, whose
// word is cleared; then ComponentBase's own version.
void ReleaseWideChildren(GuestContext& ctx, uint32_t self);

// The update pass: every created object's slot 14, then the root node's
// BroadcastValue, once more after a removal.
void UpdateCreatedObjects(GuestContext& ctx, uint32_t self, uint32_t value);
// The root node's local transform, then the component's own.
void WideSetTransform(GuestContext& ctx, uint32_t self, uint32_t matrix);
uint32_t FindTreeNode(GuestContext& ctx, uint32_t self, uint32_t key);
// The ComponentInterfaceX part (+112) under InterfaceNameB, else ComponentBase's answer.
uint32_t WideFindInterface(GuestContext& ctx, uint32_t self, uint32_t name);
// ComponentInterfaceX accessors (self = the component).
uint32_t GetParameterValue(GuestContext& ctx, uint32_t self);
void SetParameterValue(GuestContext& ctx, uint32_t self, uint32_t value);
uint32_t GetParameterVector(GuestContext& ctx, uint32_t self, uint32_t result);
void SetParameterVector(GuestContext& ctx, uint32_t self, float x, float y, float z);

// The ComponentTransformBase part's matrix, and the interface positions its
// ComponentBase part's operations are reached with.
inline constexpr uint32_t kWideTransform = kWideTransformPart + 40, kWideBaseRoot = kWideTransformPart + 40,
                          kWideBaseInterface = kWideTransformPart + 48;
// Deleting destructors: the whole ComponentWide entered at its ComponentWideX
// part, a ComponentInterfaceB built alone entered at its ComponentInterfaceA
// part, and a data-less class over ComponentInterfaceX entered at its start;
// each answers the object's start.
uint32_t DeleteComponentWide(GuestContext& ctx, uint32_t self, uint32_t flags);
uint32_t DeleteComponentInterfaceB(GuestContext& ctx, uint32_t self, uint32_t flags);
uint32_t DeleteComponentXInterface(GuestContext& ctx, uint32_t self, uint32_t flags);

}  // namespace game::exe
