// Scene nodes (ComponentC, 360 bytes): one node of a model's hierarchy,
// bound to one object record of the 3D engine. A node animates itself from
// up to three drivers (position, rotation, visibility), composes its matrix
// and writes it into its record in the engine's fixed point. Beside them:
// the node and model sources (StreamObjectD and E), the model instance
// (ComponentD) that draws a hierarchy, and the camera hand-over.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- the scene node ----

// Field offsets of the node that its methods use.
inline constexpr uint32_t kSceneNodeSize = 360;
inline constexpr uint32_t kSceneNodeParent = 40, kSceneNodeOwner = 44, kSceneNodeRest = 48, kSceneNodeCurrent = 112,
                          kSceneNodeChildren = 176, kSceneNodeDrivers = 192, kSceneNodeVisible = 204,
                          kSceneNodeRecord = 208;
// Its interfaces: InterfaceRoot, ComponentInterface, value interface, NodeInterface.
inline constexpr uint32_t kSceneNodeRoot = 328, kSceneNodeInterface = 336, kSceneNodeValues = 344,
                          kSceneNodeNodes = 352;
// Where the transform part's operations find the node: NodeInterface - 132.
inline constexpr uint32_t kTransformPartFromNodes = 132;

// EngineObjectRecord (116 bytes).
inline constexpr uint32_t kEngineRecordSize = 116;
inline constexpr uint32_t kRecordResource = 8, kRecordWorldPosition = 16, kRecordWorldRotation = 28,
                          kRecordLocalPosition = 64, kRecordLocalRotation = 76, kRecordFirstChild = 112;
inline constexpr uint32_t kNoResource = 0x8fffffffu;

// Codes of a node's values and its drivers' operations, by byte offset.
inline constexpr uint32_t kPositionCode = 0, kRotationCode = 1, kVisibilityCode = 2;
inline constexpr uint32_t kDriverOwnerSlot = 12, kDriverRankSlot = 20, kDriverReleaseSlot = 36,
                          kDriverEvaluateSlot = 40;
// Value interface operations, by byte offset.
inline constexpr uint32_t kValueFindSlot = 0, kValueAttachSlot = 4, kValueDetachSlot = 8, kValueDriverSlot = 12,
                          kValueAnimateSlot = 16;

// ---- data of the game ----

// f32 scales of the engine record: rotation (2.14 fixed point) and
// position. The visibility a driver must pass is the f32 kParameterZero.
inline constexpr uint32_t kRotationScale = 0x4b38e8u, kPositionScale = 0x4b38ecu;
// ChannelNames: three static ToolkitStrings (position, rotation, visibility).
inline constexpr uint32_t kChannelNames = 0x5242e0u;
inline constexpr uint32_t kChannelNameTexts[3] = {0x4f828cu, 0x4f8298u, 0x4f82a8u};
// InterfaceNameC and its guard byte; HiddenPropertyName.
inline constexpr uint32_t kInterfaceNameC = 0x5242c8u, kInterfaceNameCText = 0x4f82b4u,
                          kInterfaceNameCGuard = 0x5242d8u;
inline constexpr uint32_t kHiddenPropertyName = 0x5242d0u, kHiddenPropertyNameText = 0x4f827cu;
// Run-time types.
inline constexpr uint32_t kSceneNodeType = 0x4f74c8u;
inline constexpr uint32_t kNodeInterfaceType = 0x4f74f8u;
inline constexpr uint32_t kScaleInterfaceType = 0x4c0288u;  // cast from kInterfaceSourceType

// The value interface (this = node + 344). The code (position 0, rotation
// 1, visibility 2) of a channel name, or the unset code.
GUEST_ROUTINE(FindNodeValue, 0x4a6598, Thiscall, uint32_t(uint32_t self, uint32_t name));
// Attaches a driver to a code unless the one there ranks as high; 1, or 0
// (a root node takes none).
GUEST_ROUTINE(AttachNodeDriver, 0x4a6653, Thiscall, uint32_t(uint32_t self, uint32_t code, uint32_t component));
// Lets go of the driver of a code.
GUEST_ROUTINE(DetachNodeDriver, 0x4a675a, Thiscall, void(uint32_t self, uint32_t code));
// The driver of a code, or 0.
GUEST_ROUTINE(GetNodeDriver, 0x4a67c7, Thiscall, uint32_t(uint32_t self, uint32_t code));
// Sets the node's matrix and visible flag from its drivers (or its rest
// matrix) at `time`; a root node is not animated.
GUEST_ROUTINE(AnimateNode, 0x4a6807, Thiscall, void(uint32_t self, float time));
// RemoveAllChildren of the node (this = node + 336): detaches the three
// drivers first.
GUEST_ROUTINE(RemoveNodeChildren, 0x4a609f, Thiscall, void(uint32_t self));
// Start-up initialiser of ChannelNames: builds the three strings and
// registers their destruction at exit.
GUEST_ROUTINE(InitChannelNames, 0x4a5cd4, Cdecl, void());
GUEST_ROUTINE(ConstructChannelNames, 0x4a5cee, Cdecl, void());
GUEST_ROUTINE(RegisterChannelNamesExit, 0x4a5d36, Cdecl, void());
GUEST_ROUTINE(DestroyChannelNames, 0x4a5d53, Cdecl, void());

// NodeInterface operations of the node (this = node + 352).
GUEST_ROUTINE(InitSceneNode, 0x4a5e23, Thiscall,
              uint32_t(uint32_t self, uint32_t source, uint32_t parent, uint32_t owner, uint32_t matrix_source));
GUEST_ROUTINE(AddChildNode, 0x4a6114, Thiscall, void(uint32_t self, uint32_t child));
GUEST_ROUTINE(RemoveChildNode, 0x4a6180, Thiscall, void(uint32_t self, uint32_t child));
GUEST_ROUTINE(UpdateNodeVisibility, 0x4a61ec, Thiscall, void(uint32_t self));
GUEST_ROUTINE(SetNodeMatrix, 0x4a625c, Thiscall, void(uint32_t self, uint32_t matrix));
// InterfaceRoot slot 1 (this = node + 328).
GUEST_ROUTINE(QueryNodeByName, 0x4a6f37, Thiscall, uint32_t(uint32_t self, uint32_t name));
GUEST_ROUTINE(ReleaseNodeInterface, 0x4a6fa4, Thiscall, void(uint32_t self));
GUEST_ROUTINE(GetNodeEngineObject, 0x4a6fba, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetInterfaceNameC, 0x4a5e08, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(InitInterfaceNameC, 0x4a5d77, Cdecl, void());
GUEST_ROUTINE(ConstructInterfaceNameC, 0x4a5d91, Cdecl, void());
GUEST_ROUTINE(RegisterInterfaceNameCExit, 0x4a5db3, Cdecl, void());
GUEST_ROUTINE(DestroyInterfaceNameC, 0x4a5dd0, Cdecl, void());

// ---- node and model sources ----

// StreamObjectD is the source of one node, StreamObjectE of a model.
inline constexpr uint32_t kStreamObjectDSize = 64, kStreamObjectESize = 76;
inline constexpr uint32_t kStreamObjectDTable = 0x4b3924u, kStreamObjectDVbTable = 0x4b3900u,
                          kStreamObjectDStreamableTable = 0x4b390cu, kStreamObjectDClassText = 0x4f8304u;
inline constexpr uint32_t kStreamObjectETable = 0x4b395cu, kStreamObjectEVbTable = 0x4b3938u,
                          kStreamObjectEStreamableTable = 0x4b3944u, kStreamObjectEClassText = 0x4f8310u;
// The node's engine resource name.
inline constexpr uint32_t kStreamObjectDResource = 48;

// Constructors; `most_derived` 1 builds the virtual bases too.
GUEST_ROUTINE(ConstructStreamObjectD, 0x4a6fd8, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructStreamObjectE, 0x4a76bf, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
// Read and Write at the Streamable part (+60, +72).
GUEST_ROUTINE(ReadStreamObjectD, 0x4a70fd, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteStreamObjectD, 0x4a71e0, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(ReadStreamObjectE, 0x4a77bd, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteStreamObjectE, 0x4a783a, Thiscall, uint32_t(uint32_t self, uint32_t stream));

// ---- the model instance (ComponentD, 200 bytes) ----

// The root node's NodeInterface (0 until bound), the hidden word, the
// InterfaceRoot and the draw entry.
inline constexpr uint32_t kModelRootNode = 152, kModelHidden = 156, kModelRoot = 164, kModelDrawEntry = 192;

// Has the scene create the model's root node from the source; 1, or 0.
GUEST_ROUTINE(BindModelInstance, 0x4a7228, Thiscall, uint32_t(uint32_t self, uint32_t source));
// Brings the hierarchy's hidden bits up to date and hands the root node's
// record to the engine, unless the instance is hidden.
GUEST_ROUTINE(DrawModelInstance, 0x4a753e, Thiscall, void(uint32_t self));
// The hidden word under HiddenPropertyName; 0 for any other name (Set: no
// effect).
GUEST_ROUTINE(GetModelProperty, 0x4a75cd, Thiscall, uint32_t(uint32_t self, uint32_t name));
GUEST_ROUTINE(SetModelProperty, 0x4a7645, Thiscall, void(uint32_t self, uint32_t name, uint32_t value));
// Start-up initialiser of HiddenPropertyName, as InitChannelNames.
GUEST_ROUTINE(InitHiddenPropertyName, 0x4a5c60, Cdecl, void());
GUEST_ROUTINE(ConstructHiddenPropertyName, 0x4a5c7a, Cdecl, void());
GUEST_ROUTINE(RegisterHiddenPropertyNameExit, 0x4a5c9c, Cdecl, void());
GUEST_ROUTINE(DestroyHiddenPropertyName, 0x4a5cb9, Cdecl, void());

// ---- the camera ----

// The engine's camera set from the object's Matrix4 at +48, unless its
// slot 1 answers 0.
GUEST_ROUTINE(SendCameraToEngine, 0x4a786c, Thiscall, void(uint32_t self));
inline constexpr uint32_t kCameraObjectMatrix = 48;

}  // namespace game::exe
