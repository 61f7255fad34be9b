// The handlers of the objects' model-command lists (rotations, vertex and
// normal lists, the transform stack, chaining and detail choice, driver-table
// steps and the drawing-routine selectors), the polygon-tree command, and
// the detail thresholds' setter. Every handler is a register body reached
// through the command table (engine/module.h: ESI data, EBX command word,
// the list position above the return address).
#pragma once

#include <cstdint>

#include "engine/geometry/geometry.h"
#include "engine/module.h"

namespace game::engine {

// The primary template has no definition, so a library without its own specialisation fails to
// compile. The handlers are plain functions, where the untaken side of an if constexpr is still
// checked: both specialisations must name every constant used, with kNone where a library lacks
// the thing.
template <class Library>
struct ModelLayout;

template <>
struct ModelLayout<Kovra> {
  // ---- handlers ----
  static constexpr uint32_t kCmdRotationNone = 0x16005eb0u, kCmdRotationInstance = 0x16005ebbu;
  static constexpr uint32_t kCmdRotationCameraTurn = 0x16005ed6u, kCmdRotationFixed = 0x16005ee1u;
  static constexpr uint32_t kCmdRotateInverseOneAngle = 0x16005eecu, kCmdRotateInverse = 0x16005f1au;
  static constexpr uint32_t kCmdRotate = 0x16005f4cu, kCmdRotationCamera = 0x16005f7eu;
  static constexpr uint32_t kCmdInstanceOnCamera = 0x16005f89u, kCmdRotationCameraTurnB = 0x16005fb7u;
  static constexpr uint32_t kCmdRotationFixedB = 0x16005fc2u, kCmdTurnCamera = 0x16005fcdu;
  static constexpr uint32_t kCmdRotateInverseOnCamera = 0x16005ffcu, kCmdRotateOnCamera = 0x16006071u;
  static constexpr uint32_t kCmdTransformNormals = 0x160060e6u, kCmdTransformVertices = 0x160060ebu;
  static constexpr uint32_t kCmdPivotRotate = 0x160060f0u, kCmdStepDriverTable = 0x1600616eu;
  static constexpr uint32_t kCmdChainObject = 0x16006173u;
  static constexpr uint32_t kSelectRoutinesByDistance = 0x1600619fu, kSelectRoutinesXOnly = 0x160061d2u;
  static constexpr uint32_t kSelectRoutinesNoDepth = 0x160061d7u;
  // The index is the threshold row. With thresholds 100, 200, 300 and three handles, distance 150
  // takes index 1, the handle at data + 6; distance 300 or more passes them all and takes the
  // last.
  static constexpr uint32_t kCmdChooseDetail[4] = {0x1600621bu, 0x16006222u, 0x16006229u, 0x16006230u};
  // Each compares with the first threshold of its row only. A distance equal to the threshold
  // already steps the driver table.
  static constexpr uint32_t kCmdStepDriverTableBeyond[4] = {0x1600624eu, 0x16006255u, 0x1600625cu, 0x16006263u};
  static constexpr uint32_t kCmdStoreTransform = 0x16006287u, kCmdPushTransform = 0x160062adu;
  static constexpr uint32_t kCmdPopTransform = 0x16006313u;
  static constexpr uint32_t kSetModeTableEntry = 0x16002050u, kSetModeTableEntryCore = 0x1600626au;
  // ---- globals ----
  static constexpr uint32_t kCurrentRotation = 0x16014060u;
  // While this word is not 0, all five driver-table step commands leave the table where it is.
  static constexpr uint32_t kDriverStepInhibit = 0x16014088u;
  // The bases count records, not bytes: with a vertex base of 10 a list's first vertex lands 120
  // bytes into the buffer. CmdPushTransform loads the vertex, normal and shade bases, and
  // CmdPopTransform sets them to 0.
  static constexpr uint32_t kVertexBase = 0x16014040u, kShadeBase = 0x16014048u;
  static constexpr uint32_t kVertexListCount = 0x16014054u, kNormalListCount = 0x16014058u;
  static constexpr uint32_t kVertexBuffer = 0x160869acu, kNormalBuffer = 0x1608b7d4u;
  // The handlers read the thresholds directly at 16 bytes a row, while the setter goes through the
  // four row pointers. A stored value reaches the handlers only as long as pointer r holds
  // kDetailThresholds + 16 r.
  static constexpr uint32_t kDetailRowPointers = 0x160142a0u, kDetailThresholds = 0x160142b0u;
  // CmdPivotRotate turns the offset that the latest CmdPushTransform copied here, so the push has
  // to come first in the list. The stack pointer addresses the next free entry: a push writes
  // there and then advances, a pop steps back before it reads.
  static constexpr uint32_t kPivotOffset = 0x160142f0u, kTransformStackPointer = 0x160142fcu;
  // Each matrix is nine 32-bit words, 36 bytes. The angles' own matrix goes to the local one when
  // it still has to be multiplied; the result goes to the composed one, which the next composing
  // command overwrites.
  static constexpr uint32_t kLocalRotation = 0x1601a864u, kComposedRotation = 0x1601a888u;
  // CmdPivotRotate copies the current matrix here before multiplying, because after an earlier
  // rotation command the current matrix is kComposedRotation itself, the destination of the
  // product.
  static constexpr uint32_t kFixedRotation = 0x1601a8d0u, kRotationSaveArea = 0x1603ad48u;
  static constexpr uint32_t kSpanRoutineSlots = 0x16015064u;
  static constexpr uint32_t kPolygonClassWord = kNone;
  // ---- geometry bodies ----
  static constexpr uint32_t kBuildRotationCore = GeometryLayout<Kovra>::kBuildRotationCore;
  static constexpr uint32_t kBuildInverseRotationCore = GeometryLayout<Kovra>::kBuildInverseRotationCore;
  static constexpr uint32_t kBuildAxisRotation = GeometryLayout<Kovra>::kBuildAxisRotation;
  static constexpr uint32_t kMultiplyMatrix = GeometryLayout<Kovra>::kMultiplyMatrix;
  // Unlike kMultiplyMatrix, this takes an angle in EAX in place of a second matrix. CmdTurnCamera
  // uses it, and so do the camera rotations when their first two angles are 0.
  static constexpr uint32_t kMultiplyMatrixB = GeometryLayout<Kovra>::kMultiplyMatrixB;
  // The library's data, which the transform stack must stay inside.
  static constexpr uint32_t kDataBegin = 0x16014000u, kDataEnd = 0x16099000u;
};

// This library takes the Glide branches: its selectors write one class word where Kovra's fill
// slots with routine addresses.
template <>
struct ModelLayout<Kosvelt> {
  static constexpr uint32_t kCmdRotationNone = 0x15008b40u, kCmdRotationInstance = 0x15008b4bu;
  static constexpr uint32_t kCmdRotationCameraTurn = 0x15008b66u, kCmdRotationFixed = 0x15008b71u;
  static constexpr uint32_t kCmdRotateInverseOneAngle = 0x15008b7cu, kCmdRotateInverse = 0x15008baau;
  static constexpr uint32_t kCmdRotate = 0x15008bdcu, kCmdRotationCamera = 0x15008c0eu;
  static constexpr uint32_t kCmdInstanceOnCamera = 0x15008c19u, kCmdRotationCameraTurnB = 0x15008c47u;
  static constexpr uint32_t kCmdRotationFixedB = 0x15008c52u, kCmdTurnCamera = 0x15008c5du;
  static constexpr uint32_t kCmdRotateInverseOnCamera = 0x15008c8cu, kCmdRotateOnCamera = 0x15008d01u;
  static constexpr uint32_t kCmdTransformNormals = 0x15008d76u, kCmdTransformVertices = 0x15008d7bu;
  static constexpr uint32_t kCmdPivotRotate = 0x15008d80u, kCmdStepDriverTable = 0x15008dfeu;
  static constexpr uint32_t kCmdChainObject = 0x15008e03u;
  static constexpr uint32_t kSelectRoutinesByDistance = 0x15008e2fu, kSelectRoutinesXOnly = 0x15008e62u;
  // The command does nothing in this build but still needs its address, since a routine at kNone
  // is not registered.
  static constexpr uint32_t kSelectRoutinesNoDepth = 0x15008e67u;
  static constexpr uint32_t kCmdChooseDetail[4] = {0x15008eabu, 0x15008eb2u, 0x15008eb9u, 0x15008ec0u};
  static constexpr uint32_t kCmdStepDriverTableBeyond[4] = {0x15008edeu, 0x15008ee5u, 0x15008eecu, 0x15008ef3u};
  static constexpr uint32_t kCmdStoreTransform = 0x15008f17u, kCmdPushTransform = 0x15008f3du;
  static constexpr uint32_t kCmdPopTransform = 0x15008fa3u;
  static constexpr uint32_t kSetModeTableEntry = 0x15002a90u, kSetModeTableEntryCore = 0x15008efau;
  static constexpr uint32_t kCurrentRotation = 0x15010060u;
  static constexpr uint32_t kDriverStepInhibit = 0x15010088u;
  static constexpr uint32_t kVertexBase = 0x15010040u, kShadeBase = 0x15010048u;
  static constexpr uint32_t kVertexListCount = 0x15010054u, kNormalListCount = 0x15010058u;
  static constexpr uint32_t kVertexBuffer = 0x1508410cu, kNormalBuffer = 0x15088f34u;
  static constexpr uint32_t kDetailRowPointers = 0x150102a0u, kDetailThresholds = 0x150102b0u;
  static constexpr uint32_t kPivotOffset = 0x150102f0u, kTransformStackPointer = 0x150102fcu;
  static constexpr uint32_t kLocalRotation = 0x150166a0u, kComposedRotation = 0x150166c4u;
  static constexpr uint32_t kFixedRotation = 0x1501670cu, kRotationSaveArea = 0x150371b8u;
  static constexpr uint32_t kSpanRoutineSlots = kNone;
  // Selection by distance writes 0 here whatever the distance, and SelectRoutinesXOnly writes 6.
  static constexpr uint32_t kPolygonClassWord = 0x15011064u;
  static constexpr uint32_t kBuildRotationCore = GeometryLayout<Kosvelt>::kBuildRotationCore;
  static constexpr uint32_t kBuildInverseRotationCore = GeometryLayout<Kosvelt>::kBuildInverseRotationCore;
  static constexpr uint32_t kBuildAxisRotation = GeometryLayout<Kosvelt>::kBuildAxisRotation;
  static constexpr uint32_t kMultiplyMatrix = GeometryLayout<Kosvelt>::kMultiplyMatrix;
  static constexpr uint32_t kMultiplyMatrixB = GeometryLayout<Kosvelt>::kMultiplyMatrixB;
  // The end is exclusive: the last place a 52-byte stack entry fits is 0x15095fcc.
  static constexpr uint32_t kDataBegin = 0x15010000u, kDataEnd = 0x15096000u;
};

// The matrix pointer at 0, the nine matrix words at 4 and the position at 40. The words are saved
// along with the pointer because later commands may overwrite the matrix it addresses; a pop
// copies them back there.
inline constexpr uint32_t kTransformStackEntrySize = 52;
// Position first (12 bytes), then the matrix (36). The command's operand is the record index:
// operand 2 writes 96 bytes into the output array.
inline constexpr uint32_t kTransformRecordSize = 48;
// A polygon's kind is a byte offset into the current driver table, so one step makes the same kind
// pick the driver 44 words further on.
inline constexpr uint32_t kDriverTableStep = 176;
inline constexpr uint32_t kObjectListStart = 46;  // a chained object's list position: its draw list is 4 bytes on
// The vertex and normal buffers' records (their size in the image): lists
// that would write past them are cut off there.
inline constexpr uint32_t kVertexRecords = 0x3e80 / 12;  // up to the plane-value table
// That is 2002 records. The limit applies to base plus index, not to the list alone: from base
// 2000 a list of five normals writes two.
inline constexpr uint32_t kNormalRecords = 0x2eec / 6;   // up to the sine table
inline constexpr int32_t kMaxDetailChoices = 4;

// Kovra's drawing routines the selectors install (the rasteriser's span and edge loops).
inline constexpr uint32_t kScanEdgesB = 0x16007fb5u, kScanEdgesC = 0x160083aau;
// SelectRoutinesByDistance picks among these by depth against the object's first word s. For s =
// 1000, depths below 4000 get PerspectiveA, those below 5000 TexturedB with the same edge loops,
// and the rest TexturedB with kScanEdgesC.
inline constexpr uint32_t kDrawSpansPerspectiveA = 0x16008b38u, kDrawSpansTexturedB = 0x16009733u;
inline constexpr uint32_t kDrawSpansTexturedC = 0x16009e72u, kDrawSpansTexturedD = 0x1600a4e3u;
inline constexpr uint32_t kDrawSpansPerspectiveG = 0x1600b065u, kDrawSpansTexturedF = 0x1600ac8cu;
inline constexpr uint32_t kFillSpanSolid = 0x1600888fu, kFillSpanSolidB = 0x16009d97u;

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Model = ModelLayout<Library>;

// The name is pasted after k to find the address, so a handler and its layout constant must be
// spelled alike.
#define ENGINE_COMMAND(Name) GUEST_ROUTINE(Name, Model::k##Name, Raw<0>, void())
// A current rotation of 0 stands for no turning: vertices are only moved by the current position
// and normals are copied as they are.
ENGINE_COMMAND(CmdRotationNone);
ENGINE_COMMAND(CmdRotationInstance);
ENGINE_COMMAND(CmdRotationCameraTurn);
ENGINE_COMMAND(CmdRotationFixed);
ENGINE_COMMAND(CmdRotateInverseOneAngle);
ENGINE_COMMAND(CmdRotateInverse);
ENGINE_COMMAND(CmdRotate);
ENGINE_COMMAND(CmdRotationCamera);
ENGINE_COMMAND(CmdInstanceOnCamera);
ENGINE_COMMAND(CmdRotationCameraTurnB);
ENGINE_COMMAND(CmdRotationFixedB);
ENGINE_COMMAND(CmdTurnCamera);
ENGINE_COMMAND(CmdRotateInverseOnCamera);
ENGINE_COMMAND(CmdRotateOnCamera);
ENGINE_COMMAND(CmdTransformNormals);
// Uses the rotation and position in force when it runs, so the rotation command must precede it.
// Matrix words carry 14 fraction bits: a factor of 16384 leaves 100 at 100, and a position of 50
// makes it 150.
ENGINE_COMMAND(CmdTransformVertices);
ENGINE_COMMAND(CmdPivotRotate);
ENGINE_COMMAND(CmdStepDriverTable);
ENGINE_COMMAND(CmdChainObject);
ENGINE_COMMAND(SelectRoutinesByDistance);
ENGINE_COMMAND(SelectRoutinesXOnly);
ENGINE_COMMAND(SelectRoutinesNoDepth);
ENGINE_COMMAND(CmdStoreTransform);
// The pivot offset and the three bases are set even when no stack entry is written.
ENGINE_COMMAND(CmdPushTransform);
ENGINE_COMMAND(CmdPopTransform);
#undef ENGINE_COMMAND
// These are declared one by one because their addresses are array elements, which the name pasting
// above cannot form.
GUEST_ROUTINE(CmdChooseDetail0, Model::kCmdChooseDetail[0], Raw<0>, void());
GUEST_ROUTINE(CmdChooseDetail1, Model::kCmdChooseDetail[1], Raw<0>, void());
GUEST_ROUTINE(CmdChooseDetail2, Model::kCmdChooseDetail[2], Raw<0>, void());
GUEST_ROUTINE(CmdChooseDetail3, Model::kCmdChooseDetail[3], Raw<0>, void());
GUEST_ROUTINE(CmdStepDriverTableBeyond0, Model::kCmdStepDriverTableBeyond[0], Raw<0>, void());
GUEST_ROUTINE(CmdStepDriverTableBeyond1, Model::kCmdStepDriverTableBeyond[1], Raw<0>, void());
GUEST_ROUTINE(CmdStepDriverTableBeyond2, Model::kCmdStepDriverTableBeyond[2], Raw<0>, void());
GUEST_ROUTINE(CmdStepDriverTableBeyond3, Model::kCmdStepDriverTableBeyond[3], Raw<0>, void());

// Stores `value` as threshold `index` of detail row `row`: 0, or -1 (nothing
// stored) when either is not below 4. The entry and its body take the three
// on the stack.
GUEST_ROUTINE(SetModeTableEntry, Model::kSetModeTableEntry, Cdecl, int32_t(uint32_t row, uint32_t index, int32_t value));
// Row 1, index 2 writes 8 bytes past the address held in the second row pointer.
GUEST_ROUTINE(SetModeTableEntryCore, Model::kSetModeTableEntryCore, Cdecl,
              int32_t(uint32_t row, uint32_t index, int32_t value));

}  // namespace game::engine::ENGINE_NS
