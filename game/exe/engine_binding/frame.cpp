// The frame: the view target, drawing a frame, the statistics and span-pool
// accessors, the effect sprite, and the guarded call-through wrappers.
#include "exe/common/shared_texts.h"
#include "exe/display/display.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/engine_binding/fault_guard.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"

namespace game::exe {

namespace {

constexpr uint32_t kBadSpanPoolIndexText = 0x4bfcb0u;
constexpr uint32_t kSpanPoolFreeText = 0x4bfcc4u;
constexpr int kGlideDisplayMode = 3;

// Follows the block index kept in guest memory to the pool's data address. The index is used as it
// stands, without the range and in-use checks of GetSpanPoolBlock, so the pool's block must exist
// before this runs.
uint32_t span_pool_data(GuestContext& ctx) {
  return ctx.read32(memory_block_entry(static_cast<int32_t>(ctx.read32(kSpanPoolBlockIndex))) + kBlockData);
}

// One entry call inside a fault guard of its own; what the entry left in EAX.
template <class Sig, class... X>
uint32_t guarded(GuestContext& ctx, uint32_t scope_table, uint32_t slot, X... x) {
  // The record is linked here and unlinked when the function returns. EAX is read for the result
  // before the destructor runs, and the destructor changes only the stack registers and fs:[0].
  // With a void signature the caller gets whatever the engine left in EAX.
  FaultGuard guard(ctx, scope_table);
  guard.enter();
  call_engine<Sig>(ctx, slot, x...);
  guard.leave();
  return ctx.eax;
}

}  // namespace

GUEST_BODY(SetViewTarget)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, uint32_t width,
                          int32_t height, int32_t scale) {
  int32_t distance;
  // The first source that is non-zero gives the distance: a factor of 2 with a width of 640 gives
  // 320 and `scale` is ignored. With both at 0 the width is multiplied by the projection factor
  // and converted to an integer. The test also keeps the division from dividing by zero.
  if (const uint32_t factor = ctx.read32(kViewFactor); factor != 0) {
    distance = static_cast<int32_t>(width / factor);
  } else if (scale != 0) {
    distance = scale;
  } else {
    distance = crt_ftol(ctx, static_cast<double>(width) * ctx.read_f64(kProjectionFactor));
  }
  // The engine takes the rectangle and distance first and the memory last, with pitch before
  // pixels, unlike this routine's own parameters.
  call_engine<void(int32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t)>(
      ctx, kSetRenderTargetSlot, x, y, width, height, distance, pitch, pixels, span_pool_data(ctx));
  return 1;
}

// Zero turns the factor off, which hands the choice of distance in SetViewTarget back to `scale`
// or the projection factor.
GUEST_BODY(SetViewFactor)(GuestContext& ctx, uint32_t value) {
  ctx.write32(kViewFactor, value);
  return value;
}

GUEST_BODY(GetSpanPoolBlock)(GuestContext& ctx) {
  const auto index = static_cast<int32_t>(ctx.read32(kSpanPoolBlockIndex));
  // Tested as a signed number before an entry address is formed from it, so an index of -1 is
  // logged and answered with 0.
  if (index < 0 || index >= kMemoryBlockCount) {
    debug_log(ctx, texts::kLogFormat, kBadSpanPoolIndexText, 1108, kEngineSourceText);
    return 0;
  }
  if (ctx.read32(memory_block_entry(index) + kBlockInUse) == 0) {
    debug_log(ctx, texts::kLogFormat, kSpanPoolFreeText, 1114, kEngineSourceText);
    return 0;
  }
  return ctx.read32(memory_block_entry(index) + kBlockData);
}

GUEST_BODY(RenderScene)(GuestContext& ctx) {
  // The screen is unlocked for drawing only in display mode 3 and only if it was locked on entry.
  // The answer is kept because the same condition decides whether to lock it again at the end.
  const bool relock = GetDisplayMode(ctx) == kGlideDisplayMode && IsScreenLocked(ctx) != 0;
  if (relock) UnlockScreen(ctx);
  call_engine<void()>(ctx, kBeginFrameSlot);
  FaultGuard guard(ctx, 0x4b1050u);
  guard.enter();
  call_engine<void()>(ctx, kDrawSortedObjectsSlot);
  call_engine<void()>(ctx, kDrawObjectListSlot);
  // DrawEffects of the effect pool (no arguments, 1), called by its address.
  call_guest<Cdecl, int32_t()>(ctx, DrawEffects.address);
  call_engine<void()>(ctx, kFlushPolygonsSlot);
  call_engine<void()>(ctx, kFlushPolygonListSlot);
  call_engine<void()>(ctx, kEndFrameSlot);
  // Done after every drawn frame, so a camera lock must be set again for the next one.
  UnlockCamera(ctx);
  if (relock) LockScreen(ctx);
  guard.leave();
  return 1;
}

GUEST_BODY(GetRenderStatistics)(GuestContext& ctx, uint32_t first, uint32_t second, uint32_t third) {
  guarded<void(uint32_t, uint32_t, uint32_t)>(ctx, 0x4b1090u, kGetStatisticsSlot, first, second, third);
}

GUEST_BODY(CheckSpanPoolUse)(GuestContext& ctx) {
  FaultGuard guard(ctx, 0x4b10a0u);
  // The word lies just below the guard's stack area. Moving ESP down to it keeps the engine call's
  // pushes from overwriting it, and the guard's destructor restores ESP from its saved EBP.
  const uint32_t used = ctx.esp - 4;  // the routine's local word
  ctx.esp = used;
  guard.enter();
  call_engine<void(uint32_t, uint32_t)>(ctx, kGetSpanPoolUseSlot, span_pool_data(ctx), used);
  guard.leave();
  return ctx.read32(used);
}

GUEST_BODY(FindEngineResource)(GuestContext& ctx, uint32_t name) {
  return static_cast<int32_t>(guarded<int32_t(uint32_t)>(ctx, 0x4b1080u, kFindNamedResourceSlot, name));
}

GUEST_BODY(ResetEngineLists)(GuestContext& ctx) { return guarded<void()>(ctx, 0x4b10b0u, kResetObjectListsSlot); }

GUEST_BODY(RenderObjectTree)(GuestContext& ctx, uint32_t root) {
  return guarded<void(uint32_t)>(ctx, 0x4b10c0u, kDrawObjectTreeSlot, root);
}

// Calls the same engine slot as RenderObjectTree; only the scope table differs.
GUEST_BODY(RenderObjectTreeB)(GuestContext& ctx, uint32_t root) {
  return guarded<void(uint32_t)>(ctx, 0x4b10d0u, kDrawObjectTreeSlot, root);
}

GUEST_BODY(RenderObjectTreeRange)(GuestContext& ctx, uint32_t first, int32_t count, int32_t stride) {
  return guarded<void(uint32_t, int32_t, int32_t)>(ctx, 0x4b10e0u, kDrawObjectTreeRangeSlot, first, count, stride);
}

GUEST_BODY(ScaleEngineModelList)(GuestContext& ctx, uint32_t list) {
  return static_cast<int32_t>(guarded<void(uint32_t)>(ctx, 0x4b10f0u, kScaleModelListSlot, list));
}

GUEST_BODY(SetEngineModelSphere)(GuestContext& ctx, uint32_t start, uint32_t direction, int32_t radius) {
  return static_cast<int32_t>(
      guarded<void(uint32_t, uint32_t, int32_t)>(ctx, 0x4b1100u, kSetModelSphereSlot, start, direction, radius));
}

GUEST_BODY(CallNoOperation8)(GuestContext& ctx) { return guarded<void()>(ctx, 0x4b1110u, kNoOperation8Slot); }

GUEST_BODY(SelectEngineTexture)(GuestContext& ctx, uint32_t name) {
  return static_cast<int32_t>(guarded<void(uint32_t)>(ctx, 0x4b1120u, kSelectTextureSlot, name));
}

// For a probe, SetEngineModelSphere comes first, then this with mode 2, then ScaleEngineModelList
// to fetch the planes met.
GUEST_BODY(RenderModel)(GuestContext& ctx, uint32_t object, int32_t mode) {
  return static_cast<int32_t>(guarded<void(uint32_t, int32_t)>(ctx, 0x4b1130u, kDrawModelSlot, object, mode));
}

GUEST_BODY(RenderPolygon)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, uint32_t cell_a, uint32_t cell_b,
                          uint32_t sixth, uint32_t size) {
  FaultGuard guard(ctx, 0x4b1140u);
  guard.enter();
  // Only the low byte of the size and of both cells counts: size 3 gives a side of 480, and cell 2
  // gives the coordinate 64.0.
  const int32_t side = 160 * static_cast<int32_t>(size & 0xFF);
  const double a = 32.0 * static_cast<double>(cell_a & 0xFF);
  const double b = 32.0 * static_cast<double>(cell_b & 0xFF);
  const double offset = ctx.read_f64(kSpriteCoordinateOffset);
  ctx.write32(kSpriteRecord + 0, static_cast<uint32_t>(x));
  ctx.write32(kSpriteRecord + 4, static_cast<uint32_t>(y));
  ctx.write32(kSpriteRecord + 8, static_cast<uint32_t>(z));
  ctx.write32(kSpriteRecord + 12, static_cast<uint32_t>(side));
  ctx.write32(kSpriteRecord + 16, static_cast<uint32_t>(side));
  // The `b` pair goes to offsets 20 and 28 and the `a` pair to 24 and 32, so the two interleave.
  // The subtraction is done in double and narrowed on storing.
  ctx.write_f32(kSpriteRecord + 24, static_cast<float>(a));
  ctx.write_f32(kSpriteRecord + 32, static_cast<float>(a - offset));
  ctx.write_f32(kSpriteRecord + 20, static_cast<float>(b));
  ctx.write_f32(kSpriteRecord + 28, static_cast<float>(b - offset));
  ctx.write32(kSpriteRecord + 36, ctx.read32(kSpriteTextureIndex));
  call_engine<void(uint32_t)>(ctx, kDrawPolygonASlot, kSpriteRecord);
  guard.leave();
}

}  // namespace game::exe
