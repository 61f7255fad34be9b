// The wider component classes: ComponentC (over ComponentLarge),
// ComponentD (over ComponentWide), ComponentE (over ComponentTransformed)
// and the nine classes over ComponentCommon (F to K through
// SiblingComponentBase, L to N through DataComponentBase), with the
// constructors of those shared parts, their list members and the
// destructors on their way back. Each factory is a descriptor's create
// operation: it builds the interfaces that are the object's virtual bases,
// calls the shared part's constructor with the most-derived flag 0, stores
// its own tables and hands out the ComponentInterface part (or 0).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- ComponentC (360 bytes: ComponentLarge at +4, InterfaceRoot at +328) ----
inline constexpr uint32_t kComponentCSize = 360;
GUEST_ROUTINE(CreateComponentC, 0x48a400, Thiscall, uint32_t(uint32_t descriptor));
// Entered at the start; the start.
GUEST_ROUTINE(DeleteComponentC, 0x491170, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// DeleteComponentC as its InterfaceRoot's table reaches it (object + 328).
GUEST_ROUTINE(DeleteComponentCFromRoot, 0x494870, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DestroyComponentCBase, 0x491e50, Thiscall, void(uint32_t self));
// Deletes a component object handed out by a factory (its ComponentInterface
// part, or 0) through its InterfaceRoot's deleting destructor.
GUEST_ROUTINE(DeleteComponentObject, 0x48a9c0, Thiscall, void(uint32_t receiver, uint32_t object));

// ---- ComponentLarge (188-byte part; 224 bytes built alone) ----
GUEST_ROUTINE(ConstructComponentLarge, 0x491440, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(DestroyWholeComponentLarge, 0x491da0, Thiscall, void(uint32_t self));
// Its list member (table kComponentLargeListTable at part + 172).
inline constexpr uint32_t kComponentLargeListTable = 0x4b2e4cu;
GUEST_ROUTINE(DestroyComponentCPart, 0x491bd0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteComponentLargeList, 0x491d00, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(CopyLargeListElement, 0x491c50, Thiscall, uint32_t(uint32_t self, uint32_t element));

// ---- ComponentD (200 bytes over ComponentWide; InterfaceRoot at +164) ----
inline constexpr uint32_t kComponentDSize = 200;
GUEST_ROUTINE(CreateComponentD, 0x48ab40, Thiscall, uint32_t(uint32_t descriptor));
// Entered with object + 8; the start.
GUEST_ROUTINE(DeleteComponentD, 0x491eb0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// DeleteComponentD as its InterfaceRoot's table reaches it (object + 164).
GUEST_ROUTINE(DeleteComponentDFromRoot, 0x494a30, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// A ComponentWide entered at its start, its InterfaceRoot at +160.
GUEST_ROUTINE(DestroyWholeComponentWide, 0x491f60, Thiscall, void(uint32_t self));

// ---- ComponentWide (156-byte part; 196 bytes built alone) ----
GUEST_ROUTINE(ConstructComponentWide, 0x49e50b, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
// Its bases after the primary one: the ComponentWideX part (+8, the
// sub-object over ComponentPartA) and the ComponentTransformBase part (+12).
inline constexpr uint32_t kWideX = 8, kWideTransformPart = 12;
// Its members: +116 listChanged, +120 parameterValue, +124 parameterVector
// (3 floats), +136 createdObjects (a ComponentWideList of the created
// objects), +152 defaultParent (the root node's NodeInterface).
inline constexpr uint32_t kWideListChanged = 116, kWideParameterValue = 120, kWideParameterVector = 124,
                          kWideCreatedObjects = 136, kWideDefaultParent = 152;
inline constexpr uint32_t kComponentWideListTable = 0x4b2e5cu;
GUEST_ROUTINE(DestroyComponentDPart, 0x492080, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteComponentWideList, 0x4921b0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(CopyWideListElement, 0x492100, Thiscall, uint32_t(uint32_t self, uint32_t element));

// ---- ComponentTransformBase (104-byte part; 144 bytes built alone) ----
// Its word at +36 (1) and its 4 x 4 matrix at +40 (identity).
inline constexpr uint32_t kTransformFlag = 36, kTransformMatrix = 40;
GUEST_ROUTINE(ConstructComponentTransformBase, 0x49dd0f, Thiscall,
              uint32_t(uint32_t self, uint32_t most_derived));
// The part's matrix copied to `result` (which is returned), and replaced by
// the 16 values at `matrix`, bit for bit.
uint32_t GetTransform(GuestContext& ctx, uint32_t part, uint32_t result);
void SetTransform(GuestContext& ctx, uint32_t part, uint32_t matrix);

// ---- ComponentE (152 bytes over ComponentTransformed; InterfaceRoot at +116) ----
inline constexpr uint32_t kComponentESize = 152;
GUEST_ROUTINE(CreateComponentE, 0x48b280, Thiscall, uint32_t(uint32_t descriptor));
GUEST_ROUTINE(ConstructComponentTransformed, 0x492250, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(DestroyWholeComponentTransformed, 0x492d20, Thiscall, void(uint32_t self));

// ---- ComponentCommon (68-byte part; 96 bytes built alone) ----
inline constexpr uint32_t kComponentCommonHandle = 52;
GUEST_ROUTINE(ConstructComponentCommon, 0x493510, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));

// ---- F to K (104 bytes each) and L, M, N (100, 108, 160 bytes) ----
GUEST_ROUTINE(CreateComponentF, 0x48b930, Thiscall, uint32_t(uint32_t descriptor));
GUEST_ROUTINE(CreateComponentG, 0x48bfa0, Thiscall, uint32_t(uint32_t descriptor));
GUEST_ROUTINE(CreateComponentH, 0x48c610, Thiscall, uint32_t(uint32_t descriptor));
GUEST_ROUTINE(CreateComponentI, 0x48cca0, Thiscall, uint32_t(uint32_t descriptor));
GUEST_ROUTINE(CreateComponentJ, 0x48d310, Thiscall, uint32_t(uint32_t descriptor));
GUEST_ROUTINE(CreateComponentK, 0x48d980, Thiscall, uint32_t(uint32_t descriptor));
GUEST_ROUTINE(CreateComponentL, 0x48e010, Thiscall, uint32_t(uint32_t descriptor));
GUEST_ROUTINE(CreateComponentM, 0x48e680, Thiscall, uint32_t(uint32_t descriptor));
GUEST_ROUTINE(CreateComponentN, 0x48ed10, Thiscall, uint32_t(uint32_t descriptor));

}  // namespace game::exe
