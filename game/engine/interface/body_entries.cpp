/*
 * Bridges calls that pass arguments on the stack to engine routines that expect them in registers,
 * choosing a register set for each routine and passing back its result where there is one. Signed
 * arguments travel as their unsigned bit patterns and signed results are cast back. Two entries
 * also touch guest memory themselves: one stores the model query words, the other clears and then
 * reads the hit word. The polygon entries reach their bodies by address, and those bodies pick the
 * Glide or software path at compile time.
 */
#include "engine/interface/body_entries.h"

#include "engine/glide/glide.h"
#include "engine/software/software.h"

namespace game::engine::ENGINE_NS {

ENGINE_BODY(RotateVector)(GuestContext& ctx, uint32_t vector, uint32_t matrix, uint32_t result) {
  call_body(ctx, BodyEntries::kRotateVectorCore, {.ebx = matrix, .esi = vector, .edi = result});
}

ENGINE_BODY(ProjectPoint)(GuestContext& ctx, uint32_t point, uint32_t matrix, uint32_t origin, uint32_t offset,
                          uint32_t result) {
  return call_body(ctx, BodyEntries::kProjectPointCore,
                   {.ebx = matrix, .ecx = origin, .edx = offset, .esi = point, .edi = result});
}

ENGINE_BODY(WalkModel)(GuestContext& ctx, uint32_t instance, uint32_t output) {
  call_body(ctx, BodyEntries::kWalkModelCore, {.esi = instance, .edi = output});
}

ENGINE_BODY(SetModelParams)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, int32_t radius, int32_t lowest) {
  // The order here fixes the layout in guest memory: x lands at kModelQuery + 0 and lowest, at i =
  // 4, at kModelQuery + 16. Reordering the list would move the fields.
  const int32_t values[5] = {x, y, z, radius, lowest};
  for (uint32_t i = 0; i < 5; ++i) ctx.write32(BodyEntries::kModelQuery + 4 * i, u32(values[i]));
  // A new query starts with a count of zero, so entries counted under earlier parameters do not
  // carry over. The count lies beyond the five words written above, so the loop does not touch it.
  ctx.write32(BodyEntries::kModelQueryCount, 0);
}

ENGINE_BODY(DrawModelA)(GuestContext& ctx, uint32_t first, int32_t count, int32_t stride, int32_t mode,
                        int32_t y_range, uint32_t index) {
  // Six arguments fill all six registers. DrawModelB has no y_range and therefore leaves ECX out,
  // but the others keep the same places.
  return call_body(
      ctx, Collision::kTestModelInstancesACore,
      {.eax = u32(count), .ebx = u32(mode), .ecx = u32(y_range), .edx = u32(stride), .esi = first, .edi = index});
}

ENGINE_BODY(DrawModelB)
(GuestContext& ctx, uint32_t first, int32_t count, int32_t stride, int32_t mode, uint32_t index) {
  return call_body(ctx, Collision::kTestModelInstancesBCore,
                   {.eax = u32(count), .ebx = u32(mode), .edx = u32(stride), .esi = first, .edi = index});
}

ENGINE_BODY(DrawModel)(GuestContext& ctx, uint32_t instance, int32_t mode) {
  // The answer is read from this word, not from the body's return value, so it must be cleared
  // first; otherwise a hit left by an earlier call could be reported for this instance.
  ctx.write32(BodyEntries::kModelHit, 0);
  call_body(ctx, Collision::kTestModelInstanceCore, {.ebx = u32(mode), .esi = instance});
  return ctx.read32(BodyEntries::kModelHit);
}

ENGINE_BODY(ScaleModelList)(GuestContext& ctx, uint32_t result) {
  return call_body(ctx, Collision::kGetContactPlanesCore, {.edi = result});
}

ENGINE_BODY(DotProduct64)(GuestContext& ctx, uint32_t point, uint32_t plane, uint32_t result) {
  call_body(ctx, Collision::kProjectPointOntoPlaneCore, {.ebx = plane, .esi = point, .edi = result});
}

ENGINE_BODY(BuildLookMatrix)(GuestContext& ctx, int32_t dx, int32_t dy, int32_t dz, uint32_t matrix) {
  call_body(ctx, BodyEntries::kBuildLookMatrixCore, {.eax = u32(dx), .ebx = u32(dy), .ecx = u32(dz), .edi = matrix});
}

ENGINE_BODY(BuildMatrixFromVectors)(GuestContext& ctx, uint32_t block) {
  call_body(ctx, BodyEntries::kBuildMatrixFromVectorsCore, {.esi = block});
}

// The angle keeps its bits on the way in, so -1 arrives in EAX as 0xFFFFFFFF, and the cast on the
// way out restores negative results.
ENGINE_BODY(SinScaled)(GuestContext& ctx, int32_t angle) {
  return static_cast<int32_t>(call_body(ctx, BodyEntries::kSinScaledCore, {.eax = u32(angle)}));
}
ENGINE_BODY(CosScaled)(GuestContext& ctx, int32_t angle) {
  return static_cast<int32_t>(call_body(ctx, BodyEntries::kCosScaledCore, {.eax = u32(angle)}));
}
ENGINE_BODY(IntSqrt)(GuestContext& ctx, int32_t value) {
  return static_cast<int32_t>(call_body(ctx, BodyEntries::kIntSqrtCore, {.eax = u32(value)}));
}
// The three components go to the vector length body separately; nothing is squared or summed here.
ENGINE_BODY(IntSqrt64)(GuestContext& ctx, int32_t x, int32_t y, int32_t z) {
  return static_cast<int32_t>(
      call_body(ctx, Geometry::kVectorLengthCore, {.eax = u32(x), .ebx = u32(y), .ecx = u32(z)}));
}

ENGINE_BODY(FlushPolygons)(GuestContext& ctx) { call_body(ctx, BodyEntries::kFlushPolygonsCore); }

ENGINE_BODY(FlushPolygonList)(GuestContext& ctx) { call_body(ctx, BodyEntries::kFlushPolygonListCore); }

ENGINE_BODY(SetModelSphere)(GuestContext& ctx, uint32_t start, uint32_t vector, int32_t diameter) {
  call_body(ctx, BodyEntries::kSetModelSphereCore, {.eax = u32(diameter), .esi = start, .edi = vector});
}

ENGINE_BODY(PointVisible)(GuestContext& ctx, int32_t x, int32_t y, int32_t depth) {
  return call_body(ctx, BodyEntries::kPointVisibleCore, {.eax = u32(x), .ebx = u32(y), .ecx = u32(depth)});
}

ENGINE_BODY(DrawPolygonA)(GuestContext& ctx, uint32_t polygon) {
  call_body(ctx, BodyEntries::kDrawPolygonACore, {.esi = polygon});
}
ENGINE_BODY(DrawPolygonB)(GuestContext& ctx, uint32_t polygon) {
  call_body(ctx, BodyEntries::kDrawPolygonBCore, {.esi = polygon});
}
ENGINE_BODY(DrawPolygonC)(GuestContext& ctx, uint32_t polygon) {
  call_body(ctx, BodyEntries::kDrawPolygonCCore, {.esi = polygon});
}

// Takes no stack arguments: the polygon address is already in ESI from the caller. The A, B and C
// bodies differ only in the number given to Glide (2, 3, 4) or the software tail address.
ENGINE_BODY(DrawPolygonACore)(GuestContext& ctx) {
  if constexpr (Library::kGlide) glide_draw_polygon_core(ctx, 2);
  else software_draw_polygon_core(ctx, Software::kDrawPolygonATail);
}
ENGINE_BODY(DrawPolygonBCore)(GuestContext& ctx) {
  if constexpr (Library::kGlide) glide_draw_polygon_core(ctx, 3);
  else software_draw_polygon_core(ctx, Software::kDrawPolygonBTail);
}
ENGINE_BODY(DrawPolygonCCore)(GuestContext& ctx) {
  if constexpr (Library::kGlide) glide_draw_polygon_core(ctx, 4);
  else software_draw_polygon_core(ctx, Software::kDrawPolygonCTail);
}

}  // namespace game::engine::ENGINE_NS
