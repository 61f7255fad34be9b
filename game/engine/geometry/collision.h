// The model collision queries: a query sphere, or a segment enclosed in a
// sphere, against placed models. An instance that passes its bounds test has
// its model's collision command list run (which leaves the model's world
// vertices and its normals in the work areas) and its face tree walked; each
// face the query touches is a hit, and the first ten hits of a query are kept
// as contacts, read back as world-space planes.
//
// Every routine here is a register body (engine/module.h): its operands and
// results are the registers listed with it.
#pragma once

#include <cstdint>

#include "engine/module.h"

namespace game::engine {

template <class Library>
struct CollisionLayout;

template <>
struct CollisionLayout<Kovra> {
  // ---- the model walk and the face tests ----
  static constexpr uint32_t kWalkModelCore = 0x16006370u, kStartModelTreeWalk = 0x160067f8u;
  static constexpr uint32_t kWalkModelTree = 0x1600680eu, kTestModelFace = 0x1600685au;
  static constexpr uint32_t kFacePlaneDistance = 0x16006a84u, kIntersectFacePlane = 0x1600693fu;
  static constexpr uint32_t kTestPointInFace = 0x16006b0au, kPointInsideFacePolygon = 0x16006b91u;
  static constexpr uint32_t kGatherFaceVertices = 0x16006cadu;
  // ---- the queries ----
  static constexpr uint32_t kSetModelParamsCore = 0x16006410u, kSetModelSphereCore = 0x16006438u;
  static constexpr uint32_t kTestModelInstanceCore = 0x1600664cu, kTestModelInstanceEntry = 0x16006635u;
  static constexpr uint32_t kTestModelInstancesACore = 0x160064aau, kTestModelInstancesBCore = 0x160065beu;
  static constexpr uint32_t kGetContactPlanesCore = 0x16006d68u, kProjectPointOntoPlaneCore = 0x16006db9u;
  // ---- data ----
  static constexpr uint32_t kModelQueryState = 0x1603ad6cu;  // the record below
};

template <>
struct CollisionLayout<Kosvelt> {
  static constexpr uint32_t kWalkModelCore = 0x15009000u, kStartModelTreeWalk = 0x15009488u;
  static constexpr uint32_t kWalkModelTree = 0x1500949eu, kTestModelFace = 0x150094eau;
  static constexpr uint32_t kFacePlaneDistance = 0x15009714u, kIntersectFacePlane = 0x150095cfu;
  static constexpr uint32_t kTestPointInFace = 0x1500979au, kPointInsideFacePolygon = 0x15009821u;
  static constexpr uint32_t kGatherFaceVertices = 0x1500993du;
  static constexpr uint32_t kSetModelParamsCore = 0x150090a0u, kSetModelSphereCore = 0x150090c8u;
  static constexpr uint32_t kTestModelInstanceCore = 0x150092dcu, kTestModelInstanceEntry = 0x150092c5u;
  static constexpr uint32_t kTestModelInstancesACore = 0x1500913au, kTestModelInstancesBCore = 0x1500924eu;
  static constexpr uint32_t kGetContactPlanesCore = 0x150099f8u, kProjectPointOntoPlaneCore = 0x15009a49u;
  static constexpr uint32_t kModelQueryState = 0x150371dcu;
};

// ModelQueryState: the fields by byte offset (all 32-bit words).
inline constexpr uint32_t kQueryMode = 0x000;  // 0 bounds only, 2 segment, else sphere
inline constexpr uint32_t kQueryTreeRoot = 0x004;
inline constexpr uint32_t kQueryCentre = 0x00c;  // x, y, z
inline constexpr uint32_t kQueryRadius = 0x018;
inline constexpr uint32_t kQueryLowest = 0x01c;  // lowest accepted plane distance
inline constexpr uint32_t kQueryHalfVector = 0x020;  // x, y, z
inline constexpr uint32_t kQueryContactCount = 0x02c;
inline constexpr uint32_t kQueryPoint = 0x034;      // P, x, y, z
inline constexpr uint32_t kQueryInstancePos = 0x040;  // the contact being built: position,
inline constexpr uint32_t kQueryNormal = 0x04c;       // normal
inline constexpr uint32_t kQueryPlane = 0x058;        // and plane constant
inline constexpr uint32_t kQueryContacts = 0x05c;     // 10 ContactRecords
inline constexpr uint32_t kQueryARange = 0x174, kQueryAStride = 0x178, kQueryAMode = 0x17c, kQueryACount = 0x180;
inline constexpr uint32_t kQueryAStartRecord = 0x184, kQueryAStartIndex = 0x188, kQueryALastHit = 0x18c;
inline constexpr uint32_t kQueryBEnd = 0x190, kQueryBStride = 0x194, kQueryBMode = 0x198, kQueryBFirst = 0x19c;
inline constexpr uint32_t kQueryBLastHit = 0x1a0;
inline constexpr uint32_t kQueryHitFlag = 0x1a4;  // 0 none, 1 bounds hit, 2 face hit
inline constexpr uint32_t kQueryFacesLeft = 0x1a8;
inline constexpr uint32_t kQueryTreeResult = 0x1ac;
inline constexpr uint32_t kQueryCrossing = 0x1b0;  // offsets from P to the plane crossing
inline constexpr uint32_t kQueryScratch = 0x1bc;
inline constexpr uint32_t kQueryBoxMin = 0x1cc, kQueryBoxMax = 0x1d8;
inline constexpr uint32_t kQueryFaceBuffer = 0x1e4;  // vertex count, then n + 1 vertices

inline constexpr uint32_t kContactSize = 28;
inline constexpr uint32_t kMaxContacts = 10;
inline constexpr uint32_t kContactPlaneSize = 16;
// The face vertex buffer holds 25 vertices: faces of up to 24 corners and
// the closing copy of the first.
inline constexpr uint32_t kMaxFaceCorners = 24;
inline constexpr int32_t kSegmentMode = 2, kBoundsMode = 0;
inline constexpr int32_t kFaceHit = 2, kBoundsHit = 1;

// PackedModel fields the queries read.
inline constexpr uint32_t kModelBoxMin = 4;  // x min, x max, y min, y max, z min, z max
inline constexpr uint32_t kModelFlags = 32;  // bit 2: box bounds test
inline constexpr uint32_t kModelCollisionList = 42;
inline constexpr uint32_t kModelWalkList = 46;
// ModelInstanceRecord.
inline constexpr uint32_t kInstanceRadius = 12;
// ModelFace.
inline constexpr uint32_t kFaceNormal = 2, kFacePlane = 4, kFaceLength = 8, kFaceCorners = 12, kFaceVertices = 14;

// The face tree is data: a walk deeper than this, or visiting more nodes and
// faces than this, is cut off there.
inline constexpr int kMaxFaceTreeDepth = 64;
inline constexpr int32_t kMaxFaceTreeSteps = 1 << 20;

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Collision = CollisionLayout<Library>;

inline uint32_t query_field(uint32_t offset) { return Collision::kModelQueryState + offset; }

#define ENGINE_COLLISION(Name) GUEST_ROUTINE(Name, Collision::k##Name, Raw<0>, void())
// ESI instance, EDI a value every command of the walk list is given: the
// instance becomes current and its model's walk list runs. EBP, EDI kept.
ENGINE_COLLISION(WalkModelCore);
// The face tree from ModelQueryState -> EAX 2 when a face was hit, else 0.
ENGINE_COLLISION(StartModelTreeWalk);
// ESI node -> EAX the tree walk result so far; every leaf is walked.
ENGINE_COLLISION(WalkModelTree);
// ESI face -> EAX 2 when the query touches it (the contact kept while there
// is room), else 0; ESI kept.
ENGINE_COLLISION(TestModelFace);
// ESI face -> EAX the distance of P from its plane; the normal stored.
ENGINE_COLLISION(FacePlaneDistance);
// ESI face: the segment against its plane. Crossing: ZF clear, EDX -1, EAX,
// EBX, ECX the point; none: ZF set, EDX 0. The normal stored; ESI kept.
ENGINE_COLLISION(IntersectFacePlane);
// ESI face -> EAX -1 (ZF clear) when P, widened by r, lies in it, else 0.
ENGINE_COLLISION(TestPointInFace);
// The gathered face against P -> EAX -1 (ZF clear) inside, else 0.
ENGINE_COLLISION(PointInsideFacePolygon);
// ESI face, EDI buffer: its vertices and box.
ENGINE_COLLISION(GatherFaceVertices);
// EAX, EBX, ECX centre; EDX radius; EDI lowest accepted plane distance.
ENGINE_COLLISION(SetModelParamsCore);
// EAX diameter (below 2: from the segment), ESI start, EDI vector. EBP, ESI kept.
ENGINE_COLLISION(SetModelSphereCore);
// ESI instance, EBX mode -> EAX 0, 1 (bounds hit, mode 0) or 2 (face hit).
ENGINE_COLLISION(TestModelInstanceCore);
// The same with the hit flag cleared first -> EAX the hit flag. EBP kept.
ENGINE_COLLISION(TestModelInstanceEntry);
// ESI first record, EAX count, EDX stride, EBX mode, ECX y range, EDI the
// word for the last hit's index -> EAX the hit flag. EBP, EDI kept.
ENGINE_COLLISION(TestModelInstancesACore);
// As A without the y range, over every record. EBP, EDI kept.
ENGINE_COLLISION(TestModelInstancesBCore);
// EDI up to ten ContactPlanes -> EAX the contact count. EBP kept.
ENGINE_COLLISION(GetContactPlanesCore);
// ESI point, EBX plane, EDI output point (may be the input). EBP kept.
ENGINE_COLLISION(ProjectPointOntoPlaneCore);
#undef ENGINE_COLLISION

}  // namespace game::engine::ENGINE_NS
