// The exports whose work is a body of the geometry, the model queries or the
// rasteriser: each loads its stack arguments into the registers its body
// takes and calls it (call_body keeps EBX, ESI, EDI and EBP).
#pragma once

#include <cstdint>

#include "engine/geometry/collision.h"
#include "engine/geometry/geometry.h"
#include "engine/module.h"

namespace game::engine {

template <class Library>
struct BodyEntryLayout;

template <>
struct BodyEntryLayout<Kovra> {
  // ---- entries ----
  static constexpr uint32_t kRotateVector = 0x160020e4u, kProjectPoint = 0x160020fcu, kWalkModel = 0x1600211cu;
  static constexpr uint32_t kSetModelParams = 0x1600213cu, kDrawModelA = 0x1600215cu, kDrawModelB = 0x16002180u;
  static constexpr uint32_t kDrawModel = 0x160021a0u, kScaleModelList = 0x160021b4u, kDotProduct64 = 0x160021c4u;
  static constexpr uint32_t kBuildLookMatrix = 0x160021dcu, kBuildMatrixFromVectors = 0x160021f8u;
  static constexpr uint32_t kSinScaled = 0x1600223cu, kCosScaled = 0x1600224cu, kIntSqrt = 0x1600225cu;
  static constexpr uint32_t kFlushPolygons = 0x16002364u, kFlushPolygonList = 0x16002370u, kIntSqrt64 = 0x1600237cu;
  static constexpr uint32_t kSetModelSphere = 0x16002398u, kPointVisible = 0x160023c0u;
  static constexpr uint32_t kDrawPolygonA = 0x16002480u, kDrawPolygonB = 0x16002490u, kDrawPolygonC = 0x160024a0u;
  // ---- bodies (the model queries' and the vector length are the collision
  // and geometry layouts') ----
  static constexpr uint32_t kRotateVectorCore = GeometryLayout<Kovra>::kRotateVectorCore;
  static constexpr uint32_t kProjectPointCore = GeometryLayout<Kovra>::kProjectPointCore;
  static constexpr uint32_t kWalkModelCore = CollisionLayout<Kovra>::kWalkModelCore;
  static constexpr uint32_t kBuildLookMatrixCore = GeometryLayout<Kovra>::kBuildLookMatrixCore;
  static constexpr uint32_t kBuildMatrixFromVectorsCore = GeometryLayout<Kovra>::kBuildMatrixFromVectorsCore;
  static constexpr uint32_t kSinScaledCore = GeometryLayout<Kovra>::kSinScaledCore;
  static constexpr uint32_t kCosScaledCore = GeometryLayout<Kovra>::kCosScaledCore;
  static constexpr uint32_t kIntSqrtCore = GeometryLayout<Kovra>::kIntSqrtCore;
  static constexpr uint32_t kSetModelSphereCore = CollisionLayout<Kovra>::kSetModelSphereCore;
  static constexpr uint32_t kFlushPolygonsCore = 0x16010bacu, kFlushPolygonListCore = 0x16010bb9u;
  static constexpr uint32_t kPointVisibleCore = 0x1600edc7u;  // over the span lists
  static constexpr uint32_t kDrawPolygonACore = 0x16010c38u, kDrawPolygonBCore = 0x16010cf6u, kDrawPolygonCCore = 0x16010db4u;
  // ---- data ----
  static constexpr uint32_t kModelQuery = 0x1603ad78u, kModelQueryCount = 0x1603ad98u, kModelHit = 0x1603af10u;
};

template <>
struct BodyEntryLayout<Kosvelt> {
  static constexpr uint32_t kRotateVector = 0x15002b24u, kProjectPoint = 0x15002b3cu, kWalkModel = 0x15002b5cu;
  static constexpr uint32_t kSetModelParams = 0x15002b7cu, kDrawModelA = 0x15002b9cu, kDrawModelB = 0x15002bc0u;
  static constexpr uint32_t kDrawModel = 0x15002be0u, kScaleModelList = 0x15002bf4u, kDotProduct64 = 0x15002c04u;
  static constexpr uint32_t kBuildLookMatrix = 0x15002c1cu, kBuildMatrixFromVectors = 0x15002c38u;
  static constexpr uint32_t kSinScaled = 0x15002c7cu, kCosScaled = 0x15002c8cu, kIntSqrt = 0x15002c9cu;
  // The flushes are the Glide back end's (GlideFlushPolygons, GlideFlushPolygonList).
  static constexpr uint32_t kFlushPolygons = 0x15002da4u, kFlushPolygonList = 0x15002db0u, kIntSqrt64 = 0x15002dbcu;
  static constexpr uint32_t kSetModelSphere = 0x15002dd8u, kPointVisible = 0x15002e00u;
  static constexpr uint32_t kDrawPolygonA = 0x15002ec0u, kDrawPolygonB = 0x15002ed0u, kDrawPolygonC = 0x15002ee0u;
  static constexpr uint32_t kRotateVectorCore = GeometryLayout<Kosvelt>::kRotateVectorCore;
  static constexpr uint32_t kProjectPointCore = GeometryLayout<Kosvelt>::kProjectPointCore;
  static constexpr uint32_t kWalkModelCore = CollisionLayout<Kosvelt>::kWalkModelCore;
  static constexpr uint32_t kBuildLookMatrixCore = GeometryLayout<Kosvelt>::kBuildLookMatrixCore;
  static constexpr uint32_t kBuildMatrixFromVectorsCore = GeometryLayout<Kosvelt>::kBuildMatrixFromVectorsCore;
  static constexpr uint32_t kSinScaledCore = GeometryLayout<Kosvelt>::kSinScaledCore;
  static constexpr uint32_t kCosScaledCore = GeometryLayout<Kosvelt>::kCosScaledCore;
  static constexpr uint32_t kIntSqrtCore = GeometryLayout<Kosvelt>::kIntSqrtCore;
  static constexpr uint32_t kSetModelSphereCore = CollisionLayout<Kosvelt>::kSetModelSphereCore;
  static constexpr uint32_t kFlushPolygonsCore = 0x1500c648u, kFlushPolygonListCore = 0x1500c746u;
  static constexpr uint32_t kPointVisibleCore = 0x1500cc79u;  // the Glide back end's, over the depth buffer
  // The Glide bodies that queue one polygon.
  static constexpr uint32_t kDrawPolygonACore = 0x1500c940u, kDrawPolygonBCore = 0x1500c9ebu, kDrawPolygonCCore = 0x1500ca96u;
  static constexpr uint32_t kModelQuery = 0x150371e8u, kModelQueryCount = 0x15037208u, kModelHit = 0x15037380u;
};

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using BodyEntries = BodyEntryLayout<Library>;

GUEST_ROUTINE(RotateVector, BodyEntries::kRotateVector, Cdecl, void(uint32_t vector, uint32_t matrix, uint32_t result));
// 1 when the point lies in front of the projection plane.
GUEST_ROUTINE(ProjectPoint, BodyEntries::kProjectPoint, Cdecl,
              uint32_t(uint32_t point, uint32_t matrix, uint32_t origin, uint32_t offset, uint32_t result));
GUEST_ROUTINE(WalkModel, BodyEntries::kWalkModel, Cdecl, void(uint32_t instance, uint32_t output));
GUEST_ROUTINE(SetModelParams, BodyEntries::kSetModelParams, Cdecl,
              void(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t lowest));
GUEST_ROUTINE(DrawModelA, BodyEntries::kDrawModelA, Cdecl,
              uint32_t(uint32_t first, int32_t count, int32_t stride, int32_t mode, int32_t y_range, uint32_t index));
GUEST_ROUTINE(DrawModelB, BodyEntries::kDrawModelB, Cdecl,
              uint32_t(uint32_t first, int32_t count, int32_t stride, int32_t mode, uint32_t index));
// The model hit word (0 or 1).
GUEST_ROUTINE(DrawModel, BodyEntries::kDrawModel, Cdecl, uint32_t(uint32_t instance, int32_t mode));
// The number of contact planes written to `result`.
GUEST_ROUTINE(ScaleModelList, BodyEntries::kScaleModelList, Cdecl, uint32_t(uint32_t result));
GUEST_ROUTINE(DotProduct64, BodyEntries::kDotProduct64, Cdecl, void(uint32_t point, uint32_t plane, uint32_t result));
GUEST_ROUTINE(BuildLookMatrix, BodyEntries::kBuildLookMatrix, Cdecl, void(int32_t dx, int32_t dy, int32_t dz, uint32_t matrix));
GUEST_ROUTINE(BuildMatrixFromVectors, BodyEntries::kBuildMatrixFromVectors, Cdecl, void(uint32_t block));
GUEST_ROUTINE(SinScaled, BodyEntries::kSinScaled, Cdecl, int32_t(int32_t angle));
GUEST_ROUTINE(CosScaled, BodyEntries::kCosScaled, Cdecl, int32_t(int32_t angle));
GUEST_ROUTINE(IntSqrt, BodyEntries::kIntSqrt, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(IntSqrt64, BodyEntries::kIntSqrt64, Cdecl, int32_t(int32_t x, int32_t y, int32_t z));
GUEST_ROUTINE(FlushPolygons, BodyEntries::kFlushPolygons, Cdecl, void());
GUEST_ROUTINE(FlushPolygonList, BodyEntries::kFlushPolygonList, Cdecl, void());
// 1 when the point is seen over what the frame drew, 0 when hidden.
GUEST_ROUTINE(PointVisible, BodyEntries::kPointVisible, Cdecl, uint32_t(int32_t x, int32_t y, int32_t depth));
GUEST_ROUTINE(SetModelSphere, BodyEntries::kSetModelSphere, Cdecl, void(uint32_t start, uint32_t vector, int32_t diameter));
GUEST_ROUTINE(DrawPolygonA, BodyEntries::kDrawPolygonA, Cdecl, void(uint32_t polygon));
GUEST_ROUTINE(DrawPolygonB, BodyEntries::kDrawPolygonB, Cdecl, void(uint32_t polygon));
GUEST_ROUTINE(DrawPolygonC, BodyEntries::kDrawPolygonC, Cdecl, void(uint32_t polygon));
// The bodies behind them (ESI a polygon description). Each library has its
// own: Kovra draws the polygon through its software drivers, KOSVELT queues
// it for Glide.
GUEST_ROUTINE(DrawPolygonACore, BodyEntries::kDrawPolygonACore, Raw<0>, void());
GUEST_ROUTINE(DrawPolygonBCore, BodyEntries::kDrawPolygonBCore, Raw<0>, void());
GUEST_ROUTINE(DrawPolygonCCore, BodyEntries::kDrawPolygonCCore, Raw<0>, void());

}  // namespace game::engine::ENGINE_NS
