// The engines' fixed-point geometry: 12-bit angles (4096 steps per turn),
// 2.14 values (0x4000 is 1.0) and 3 x 3 matrices of them stored row by row,
// with vectors as rows multiplied on the left. The sine table of the image
// (a turn and a quarter; the cosine of a is sine entry a + 1024) gives the
// rotations; the arctangent table right after it gives the angle of a vector.
//
// Every routine here is a register body (engine/module.h): its operands and
// results are the registers listed with it, the others it keeps as listed.
#pragma once

#include <cstdint>

#include "engine/module.h"

namespace game::engine {

template <class Library>
struct GeometryLayout;

template <>
struct GeometryLayout<Kovra> {
  // ---- angles and rotations ----
  static constexpr uint32_t kSinLookupCore = 0x1601249au, kCosLookupCore = 0x160124e5u;
  static constexpr uint32_t kSinScaledCore = 0x160124a8u, kCosScaledCore = 0x160124f3u;
  static constexpr uint32_t kBuildAxisRotation = 0x16011a59u;
  static constexpr uint32_t kBuildRotationCore = 0x16011a93u, kBuildInverseRotationCore = 0x16011bf6u;
  // ---- products, bases, lengths and angles ----
  static constexpr uint32_t kMultiplyMatrix = 0x16011d5fu, kMultiplyMatrixB = 0x1601204fu;
  static constexpr uint32_t kMultiplyMatrixC = 0x16011f74u, kScaleMatrixToFloat = 0x1601244bu;
  static constexpr uint32_t kBuildLookMatrixCore = 0x16012124u, kNormaliseVector = 0x1601217du;
  static constexpr uint32_t kIntSqrtCore = 0x1601221cu, kVectorLengthCore = 0x160121e5u;
  static constexpr uint32_t kAngleOfVectorCore = 0x1601223fu, kBuildMatrixFromVectorsCore = 0x16012292u;
  // ---- tables of the image ----
  static constexpr uint32_t kSineTable = 0x1608e6c0u, kCosineTable = 0x1608eec0u;
  static constexpr uint32_t kArcTanTable = 0x16090ec0u;
  static constexpr uint32_t kViewMatrixScale = 0x16015b2cu;  // float
  // ---- work words ----
  static constexpr uint32_t kRotationTerms = 0x16084a14u;  // sin A, B, C, cos A, B, C
  static constexpr uint32_t kBasisTerms = 0x16084a30u;     // U0..U2, V0..V2, W0..W2
  // ---- camera, vertex transform and projection ----
  static constexpr uint32_t kSetCameraMatrixCore = 0x16010e90u, kRotateVectorToRegisters = 0x1601116au;
  static constexpr uint32_t kRotateVectorCore = 0x1601123cu, kProjectPointCore = 0x160112a9u;
  static constexpr uint32_t kTransformModelVertices = 0x1601139eu, kDotNormalsWithPosition = 0x16010ea7u;
  static constexpr uint32_t kComputeAngleTexCoords = 0x16010ffau, kEmptyRoutine3 = 0x160110eau;
  static constexpr uint32_t kScreenVertexTable = 0x16084a68u, kNormalTermTable = 0x1608a830u;
  static constexpr uint32_t kAngleCoordTable = 0x1608d71cu;
  static constexpr uint32_t kNormalBase = 0x16014044u, kAngleBase = 0x1601404cu, kAngleCount = 0x1601405cu;
  static constexpr uint32_t kRunEndPointer = 0x16084a2cu, kProjectScratch = 0x160849b0u;
  static constexpr uint32_t kTransformPosition = 0x160849ccu, kTransformMatrix = 0x160849d8u;
  static constexpr uint32_t kTransformOffset = 0x160849fcu, kAngleScratch = 0x16015b18u;
  // ---- vertex lighting ----
  static constexpr uint32_t kLightVertices = 0x16010f7bu, kRotateNormalsForLighting = 0x160115dbu;
  static constexpr uint32_t kLightVector = 0x1601a960u, kShadeTable = 0x1608cf48u, kShadeCount = 0x16014050u;
  // ---- corner texture coordinates ----
  static constexpr uint32_t kWrapTextureCoords = 0x16010b14u;
};

template <>
struct GeometryLayout<Kosvelt> {
  static constexpr uint32_t kSinLookupCore = 0x1500e2fau, kCosLookupCore = 0x1500e345u;
  static constexpr uint32_t kSinScaledCore = 0x1500e308u, kCosScaledCore = 0x1500e353u;
  static constexpr uint32_t kBuildAxisRotation = 0x1500d8b9u;
  static constexpr uint32_t kBuildRotationCore = 0x1500d8f3u, kBuildInverseRotationCore = 0x1500da56u;
  static constexpr uint32_t kMultiplyMatrix = 0x1500dbbfu, kMultiplyMatrixB = 0x1500deafu;
  static constexpr uint32_t kMultiplyMatrixC = 0x1500ddd4u, kScaleMatrixToFloat = 0x1500e2abu;
  static constexpr uint32_t kBuildLookMatrixCore = 0x1500df84u, kNormaliseVector = 0x1500dfddu;
  static constexpr uint32_t kIntSqrtCore = 0x1500e07cu, kVectorLengthCore = 0x1500e045u;
  static constexpr uint32_t kAngleOfVectorCore = 0x1500e09fu, kBuildMatrixFromVectorsCore = 0x1500e0f2u;
  static constexpr uint32_t kSineTable = 0x1508be20u, kCosineTable = 0x1508c620u;
  static constexpr uint32_t kArcTanTable = 0x1508e620u;
  static constexpr uint32_t kViewMatrixScale = 0x15011968u;
  static constexpr uint32_t kRotationTerms = 0x15082174u;
  static constexpr uint32_t kBasisTerms = 0x15082190u;
  static constexpr uint32_t kSetCameraMatrixCore = 0x1500ccf0u, kRotateVectorToRegisters = 0x1500cfcau;
  static constexpr uint32_t kRotateVectorCore = 0x1500d09cu, kProjectPointCore = 0x1500d109u;
  static constexpr uint32_t kTransformModelVertices = 0x1500d1feu, kDotNormalsWithPosition = 0x1500cd07u;
  static constexpr uint32_t kComputeAngleTexCoords = 0x1500ce5au, kEmptyRoutine3 = 0x1500cf4au;
  static constexpr uint32_t kScreenVertexTable = 0x150821c8u, kNormalTermTable = 0x15087f90u;
  static constexpr uint32_t kAngleCoordTable = 0x1508ae7cu;
  static constexpr uint32_t kNormalBase = 0x15010044u, kAngleBase = 0x1501004cu, kAngleCount = 0x1501005cu;
  static constexpr uint32_t kRunEndPointer = 0x1508218cu, kProjectScratch = 0x15082110u;
  static constexpr uint32_t kTransformPosition = 0x1508212cu, kTransformMatrix = 0x15082138u;
  static constexpr uint32_t kTransformOffset = 0x1508215cu, kAngleScratch = 0x15011954u;
  static constexpr uint32_t kLightVertices = 0x1500cddbu, kRotateNormalsForLighting = 0x1500d43bu;
  static constexpr uint32_t kLightVector = 0x1501679cu, kShadeTable = 0x1508a6a8u, kShadeCount = 0x15010050u;
  static constexpr uint32_t kWrapTextureCoords = 0x1500c5c8u;
};

// The RotationTerms words, by byte offset.
inline constexpr uint32_t kTermSinA = 0, kTermSinB = 4, kTermSinC = 8;
inline constexpr uint32_t kTermCosA = 12, kTermCosB = 16, kTermCosC = 20;
inline constexpr uint32_t kMatrixBytes = 36;
inline constexpr uint32_t kAngleMask = 0xFFF;
// The per-vertex work tables hold vertices 0 to 999; a command's run from its
// base index is cut off at their end.
inline constexpr uint32_t kWorkTableEntries = 1000;
inline constexpr uint32_t kViewVertexSize = 16, kScreenVertexSize = 8;
// A normal turned for lighting: three 16-bit components and two bytes left
// alone.
inline constexpr uint32_t kLitNormalSize = 8;
inline constexpr int32_t kDarkestShade = 0x300, kBrightestShade = 0x3FFF;
// A polygon corner record and where its texture coordinates lie in it.
inline constexpr uint32_t kCornerSize = 36, kCornerU = 24, kCornerV = 28;
// Neighbouring texture coordinates further apart than this are taken to have
// wrapped round the texture, which is 0x4000 across.
inline constexpr int32_t kWrapDistance = 8192, kWrapStep = 0x4000;

// floor(x * y / 2^14) over the full 64-bit product, low 32 bits.
constexpr int32_t mul14(int32_t x, int32_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>((int64_t{x} * y) >> 14)));
}
// A 64-bit sum of products shifted once, low 32 bits.
constexpr int32_t shift14(int64_t sum) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum >> 14)));
}

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Geometry = GeometryLayout<Library>;

#define ENGINE_GEOMETRY(Name) GUEST_ROUTINE(Name, Geometry::k##Name, Raw<0>, void())
// EAX angle -> EAX its table sine (cosine); nothing else changes.
ENGINE_GEOMETRY(SinLookupCore);
ENGINE_GEOMETRY(CosLookupCore);
// EAX angle with four fraction bits -> EAX the sine (cosine) between two
// table entries; EBX, ECX, EDX kept.
ENGINE_GEOMETRY(SinScaledCore);
ENGINE_GEOMETRY(CosScaledCore);
// EAX angle, EDI matrix: the turn about the third axis, corner 0x3FFF;
// leaves EAX the sine, EBX the cosine, ECX 0.
ENGINE_GEOMETRY(BuildAxisRotation);
// EBX, ECX, EDX angles A, B, C; EDI matrix (advanced by 36). Y(B) X(A) Z(C),
// and its reversed-order counterpart Z(C) X(A) Y(B).
ENGINE_GEOMETRY(BuildRotationCore);
ENGINE_GEOMETRY(BuildInverseRotationCore);
// ESI A, EBX B, EDI destination (advanced by 36): A x B.
ENGINE_GEOMETRY(MultiplyMatrix);
// EAX angle, EBX M, EDI destination (advanced by 36): Z(angle) x M, and
// M x Y(angle).
ENGINE_GEOMETRY(MultiplyMatrixB);
ENGINE_GEOMETRY(MultiplyMatrixC);
// EAX fixed matrix, EBX float matrix: each element times ViewMatrixScale.
ENGINE_GEOMETRY(ScaleMatrixToFloat);
// EAX, EBX, ECX direction, EDI matrix: the direction as column 1.
ENGINE_GEOMETRY(BuildLookMatrixCore);
// EAX, EBX, ECX vector -> the same scaled to 0x4000, ESI its length (>= 1).
ENGINE_GEOMETRY(NormaliseVector);
// EAX -> EAX its integer square root; EBX, ECX, EDX kept.
ENGINE_GEOMETRY(IntSqrtCore);
// EAX, EBX, ECX vector -> EAX its length, ECX the 2-bit reductions.
ENGINE_GEOMETRY(VectorLengthCore);
// EAX x, EBX y -> EAX the angle from +y toward +x.
ENGINE_GEOMETRY(AngleOfVectorCore);
// ESI: U then V (three words each), overwritten by the basis U, V, U x V.
ENGINE_GEOMETRY(BuildMatrixFromVectorsCore);
// ESI position, EBX matrix: the camera (its float copy follows at the next
// frame).
ENGINE_GEOMETRY(SetCameraMatrixCore);
// ESI vector, EBX matrix -> EAX, EBX, ECX the vector times the matrix.
ENGINE_GEOMETRY(RotateVectorToRegisters);
// ESI vector, EBX matrix, EDI output words, each stored as it is formed.
ENGINE_GEOMETRY(RotateVectorCore);
// ESI point, ECX eye, EBX matrix, EDX view offset, EDI screen x and y:
// EAX 1 for a point beyond the near distance, else 0 with nothing written.
ENGINE_GEOMETRY(ProjectPointCore);
// Model commands (ESI at the count and its entries): the object's vertices
// into view space and onto the screen; its normals dotted with its position;
// its directions turned into two angles each.
ENGINE_GEOMETRY(TransformModelVertices);
ENGINE_GEOMETRY(DotNormalsWithPosition);
ENGINE_GEOMETRY(ComputeAngleTexCoords);
ENGINE_GEOMETRY(EmptyRoutine3);
// Model command (ESI at the count and the 2.14 normals): a shade per vertex
// from its turned normal and the light vector, 0x300 to 0x3FFF.
ENGINE_GEOMETRY(LightVertices);
// EAX count, ESI normals, EBX matrix, EDI output: the normals turned by the
// matrix's low 16-bit halves, eight bytes each; RunEndPointer at their end.
ENGINE_GEOMETRY(RotateNormalsForLighting);
// ESI first corner, ECX corner count: each corner's u and v raised by 0x4000
// where they lie more than 8192 from the previous corner's (corner 0 against
// the last). EAX, ECX and ESI kept.
ENGINE_GEOMETRY(WrapTextureCoords);
#undef ENGINE_GEOMETRY

}  // namespace game::engine::ENGINE_NS
