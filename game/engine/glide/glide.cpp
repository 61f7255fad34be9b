/*
 * Runs a guest program's Glide output: routines take arguments from guest registers or the guest
 * stack, call Glide through glide_call and leave results in EAX. GlideOpenScreen leads the
 * start-up: it calls GlideStart, opens the window, then runs GlideSetDefaults, which cuts texture
 * memory into card slots and fills the driver table that call_driver reads. Drawing code then
 * switches render state through that table, and GlideEndFrame swaps and prepares the depth buffer
 * for the next frame. The routines share flags in guest memory for Glide started, fog enabled and
 * 2D lock held, so guest code sees the same state.
 */
#include "engine/glide/glide.h"

#include <algorithm>
#include <bit>

#include "cpu/helpers.h"

#include "engine/state/render_state.h"
#include "engine/textures/texture_directory.h"

namespace game::engine::ENGINE_NS {

namespace {

// glide_call casts its arguments to uint32_t, which would turn 1.5f into 1. Passing the bits sends
// 0x3FC00000, which the callee reads back as 1.5f.
uint32_t f32_bits(float f) { return std::bit_cast<uint32_t>(f); }

// As a w-buffer word this has the largest exponent and mantissa, so it decodes in
// GlidePointVisible to the greatest distance the format holds.
constexpr uint32_t kDepthFarthest = 0xFFFF;
constexpr uint32_t kFlashPasses = 30, kFlashSwapInterval = 2, kRed = 0xFF0000;
constexpr uint32_t kScreenWidth = 640, kScreenHeight = 480;
constexpr uint32_t kLargeTextureBytes = 0x20000;
constexpr uint32_t kFogBlended = 2, kNoFog = 0, kWBuffer = 2, kNoDepth = 0;

bool fog_enabled(GuestContext& ctx) { return ctx.read16(Glide::kGlideFogEnabled) == 1; }

// A Glide 2 lock-information record on the guest stack, filled by grLfbLock;
// its pixel address and stride, or nothing when the lock failed.
struct Lock {
  bool taken;
  uint32_t pixels, stride;
};
// The record lives only as long as the guest frame, so address and stride are copied out before
// returning. The caller must later call grLfbUnlock with the same type and buffer.
Lock lfb_lock(GuestContext& ctx, uint32_t type, uint32_t buffer, uint32_t pipeline) {
  GuestFrame frame(ctx);
  const uint32_t record = frame.alloc(20);
  if (glide_call(ctx, GlideSlot::grLfbLock, type, buffer, 0, 0, pipeline, record) == 0) return {false, 0, 0};
  return {true, ctx.read32(record + 4), ctx.read32(record + 8)};
}

}  // namespace

// The address is read from the table at call time, so GlideSetDefaults must have filled it first.
// The entry is not range-checked and must be below kGlideDriverEntries; entry 23, for example, is
// read 92 bytes into the table.
uint32_t call_driver(GuestContext& ctx, uint32_t entry, uint32_t eax, uint32_t edx) {
  return call_body(ctx, ctx.read32(Glide::kGlideDriverTable + 4 * entry), {.eax = eax, .edx = edx});
}

// ---- start-up, screen, shutdown ----

ENGINE_BODY(GlideStart)(GuestContext& ctx) {
  KeepAllButEax keep(ctx);
  if (ctx.read16(Glide::kGlideStartedFlag) == 1) {
    // Only AX carries the answer here, as the upper half is taken from EDX: with EDX 0x12345678
    // the result is 0x12340001. Callers must therefore test the low 16 bits, as GlideOpenScreen
    // does.
    ctx.eax = (ctx.edx & 0xFFFF0000u) | 1;
    return;
  }
  ctx.eax = 0;
  if (glide_call(ctx, GlideSlot::grSstQueryBoards, Glide::kGlideHwConfig) == 0) return;
  glide_call(ctx, GlideSlot::grGlideInit);
  if (glide_call(ctx, GlideSlot::grSstQueryHardware, Glide::kGlideHwConfig) == 0) {
    ctx.eax = 0;
    return;
  }
  glide_call(ctx, GlideSlot::grSstSelect, 0);
  // Set only after both queries have succeeded, so a failed start leaves the flag as it was and
  // the next call tries again from the beginning.
  ctx.write16(Glide::kGlideStartedFlag, 1);
  ctx.eax = 1;
}

ENGINE_BODY(GlideOpenScreen)(GuestContext& ctx, uint32_t window) {
  KeepAllButEax keep(ctx);
  const uint32_t started = call_body(ctx, Glide::kGlideStart);
  if ((started & 0xFFFF) == 0) return started;
  // The configuration was filled by GlideStart, in this call or an earlier one, so this read has
  // to come after it.
  const uint32_t handle = ctx.read32(Glide::kGlideHwConfig + 4) == 1 ? window : 0;
  if (glide_call(ctx, GlideSlot::grSstWinOpen, handle, 7, 0, 0, 0, 2, 1) == 0) {
    glide_call(ctx, GlideSlot::grGlideShutdown);
    // Glide is down: with the flag kept, the next start would report Glide
    // up without initialising it, and every later call would go to a Glide
    // that was shut down. Cleared, the next start brings it up again.
    ctx.write16(Glide::kGlideStartedFlag, 0);
    return 0;
  }
  const uint32_t defaults = call_body(ctx, Glide::kGlideSetDefaults);
  // No shutdown is needed on this path: GlideSetDefaults fails only through
  // GlideTextureMemoryInit, which has then already shut Glide down and cleared the started flag.
  if ((defaults & 0xFFFF) == 0) return defaults;
  return 1;
}

ENGINE_BODY(GlideShutdown)(GuestContext& ctx) {
  KeepAllButEax keep(ctx);
  const uint32_t result = glide_call(ctx, GlideSlot::grGlideShutdown);
  // Without this, GlideStart would take its early exit and never initialise Glide again.
  ctx.write16(Glide::kGlideStartedFlag, 0);
  return result;
}

ENGINE_BODY(GlideDeactivate)(GuestContext& ctx) {
  KeepAllButEax keep(ctx);
  return glide_call(ctx, GlideSlot::grSstControl, 2);
}
ENGINE_BODY(GlideActivate)(GuestContext& ctx) {
  KeepAllButEax keep(ctx);
  return glide_call(ctx, GlideSlot::grSstControl, 1);
}

ENGINE_BODY(GlideErrorFlash)(GuestContext& ctx) {
  KeepAllButEax keep(ctx);
  for (uint32_t pass = 0; pass < kFlashPasses; ++pass) {
    // The swap comes before the clear, so each pass shows what the previous one drew. Pass 0 shows
    // the old back buffer, and the red clear of pass 29 is left in the back buffer, not yet shown.
    glide_call(ctx, GlideSlot::grBufferSwap, kFlashSwapInterval);
    glide_call(ctx, GlideSlot::grColorMask, 1, 1);
    glide_call(ctx, GlideSlot::grBufferClear, pass % 2 ? kRed : 0u, 0, kDepthFarthest);
    ctx.eax = glide_call(ctx, GlideSlot::grColorMask, 1, 1);
  }
}

// ---- the driver table ----

ENGINE_BODY(GlideSetDefaults)(GuestContext& ctx) {
  KeepAllButEax keep(ctx);
  glide_call(ctx, GlideSlot::grDisableAllEffects);
  ctx.write32(Glide::kGlideActive, 1);
  // This runs before the table is written: on failure the driver entries stay as they were, and
  // the low 16 bits of the result tell the caller.
  const uint32_t memory = call_body(ctx, Glide::kGlideTextureMemoryInit);
  if ((memory & 0xFFFF) == 0) {
    ctx.eax = memory;
    return;
  }
  glide_call(ctx, GlideSlot::grRenderBuffer, 1);
  glide_call(ctx, GlideSlot::grDepthBufferMode, kWBuffer);
  glide_call(ctx, GlideSlot::grDepthBufferFunction, 1);
  glide_call(ctx, GlideSlot::grDepthMask, 1);
  glide_call(ctx, GlideSlot::grColorMask, 1, 1);
  glide_call(ctx, GlideSlot::grFogMode, kNoFog);
  // Mode and flag are set together. While the flag is 0, DriverFogOn and DriverFogOff do nothing;
  // GlideEndFrame is what sets it to 1.
  ctx.write16(Glide::kGlideFogEnabled, 0);
  glide_call(ctx, GlideSlot::guTexSource, 0);
  glide_call(ctx, GlideSlot::guColorCombineFunction, 4);
  glide_call(ctx, GlideSlot::grTexCombineFunction, 0, 1);
  // The order must match the GlideDriver enum, whose values index this table. The entries are
  // guest addresses, so guest code can call them as well as call_driver.
  const uint32_t table[kGlideDriverEntries] = {
      Glide::kDriverWaitIdle,       Glide::kDriverSwap,           Glide::kDriverClearBuffers,
      Glide::kDriverFogOn,          Glide::kDriverFogOff,         Glide::kDriverDepthOn,
      Glide::kDriverDepthOff,       Glide::kDriverTexDecal,       Glide::kDriverColourConstant,
      Glide::kDriverColourDecal,    Glide::kDriverColourIterated, Glide::kDriverColourDecalB,
      Glide::kDriverBlendPreset1,   Glide::kDriverBlendPreset2,   Glide::kDriverBlendAdditive,
      Glide::kDriverBlendOpaque,    Glide::kDriverBlendPreset3,   Glide::kDriverBlendPreset4,
      Glide::kDriverChromaKeyOn,    Glide::kDriverChromaKeyOff,   Glide::kDrawTriangleThunk,
      Glide::kDrawPolygonVertexListThunk, Glide::kDriverConstantColour, Glide::kDriverUseTexture,
      Glide::kDriverUploadTexture};
  for (uint32_t k = 0; k < kGlideDriverEntries; ++k) ctx.write32(Glide::kGlideDriverTable + 4 * k, table[k]);
  ctx.eax = 1;
}

namespace {

// The driver routines keep every register but EAX, which holds the last Glide call's result.
template <class F>
void driver(GuestContext& ctx, F&& calls) {
  KeepAllButEax keep(ctx);
  ctx.eax = calls();
}
// Glide takes the source and destination factors for colour first, then the same pair for alpha.
uint32_t alpha_blend(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return glide_call(ctx, GlideSlot::grAlphaBlendFunction, a, b, c, d);
}
// The arguments are Glide's combine function, scale factor, local colour, other colour and the
// invert flag, in that order.
uint32_t colour_combine(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
  return glide_call(ctx, GlideSlot::grColorCombine, a, b, c, d, e);
}
uint32_t depth_mask(GuestContext& ctx, uint32_t on) { return glide_call(ctx, GlideSlot::grDepthMask, on); }

}  // namespace

ENGINE_BODY(DriverWaitIdle)(GuestContext& ctx) {
  driver(ctx, [&] { return glide_call(ctx, GlideSlot::grSstIdle); });
}
ENGINE_BODY(DriverSwap)(GuestContext& ctx) {
  // The capture copies EAX when the lambda is built, before a Glide call can overwrite the
  // register. DriverConstantColour and DriverUseTexture take their argument the same way.
  driver(ctx, [&, interval = ctx.eax] { return glide_call(ctx, GlideSlot::grBufferSwap, interval); });
}
ENGINE_BODY(DriverClearBuffers)(GuestContext& ctx) {
  driver(ctx, [&] {
    // With colour writes masked off, the clear reaches depth but leaves the picture alone, so the
    // colour value passed does not matter. Glide clears depth only while depth writes are enabled,
    // and this routine does not enable them itself.
    glide_call(ctx, GlideSlot::grColorMask, 0, 1);
    glide_call(ctx, GlideSlot::grBufferClear, 0xFFFFFFFFu, 0, kDepthFarthest);
    return glide_call(ctx, GlideSlot::grColorMask, 1, 1);
  });
}
ENGINE_BODY(DriverFogOn)(GuestContext& ctx) {
  // With fog disabled for the frame nothing is called and EAX keeps its old value, unlike in the
  // unconditional driver routines.
  if (fog_enabled(ctx)) driver(ctx, [&] { return glide_call(ctx, GlideSlot::grFogMode, kFogBlended); });
}
ENGINE_BODY(DriverFogOff)(GuestContext& ctx) {
  // The flag stays set, so DriverFogOn can bring fog back later in the same frame.
  if (fog_enabled(ctx)) driver(ctx, [&] { return glide_call(ctx, GlideSlot::grFogMode, kNoFog); });
}
ENGINE_BODY(DriverDepthOn)(GuestContext& ctx) {
  driver(ctx, [&] { return glide_call(ctx, GlideSlot::grDepthBufferMode, kWBuffer); });
}
ENGINE_BODY(DriverDepthOff)(GuestContext& ctx) {
  driver(ctx, [&] { return glide_call(ctx, GlideSlot::grDepthBufferMode, kNoDepth); });
}
ENGINE_BODY(DriverTexDecal)(GuestContext& ctx) {
  driver(ctx, [&] { return glide_call(ctx, GlideSlot::grTexCombineFunction, 0, 1); });
}
ENGINE_BODY(DriverColourConstant)(GuestContext& ctx) {
  driver(ctx, [&] { return colour_combine(ctx, 3, 8, 1, 2, 0); });
}
ENGINE_BODY(DriverColourDecal)(GuestContext& ctx) {
  driver(ctx, [&] { return glide_call(ctx, GlideSlot::guColorCombineFunction, 4); });
}
ENGINE_BODY(DriverColourIterated)(GuestContext& ctx) {
  driver(ctx, [&] { return colour_combine(ctx, 1, 0, 0, 2, 0); });
}
ENGINE_BODY(DriverColourDecalB)(GuestContext& ctx) {
  driver(ctx, [&] { return glide_call(ctx, GlideSlot::guColorCombineFunction, 4); });
}
ENGINE_BODY(DriverBlendPreset1)(GuestContext& ctx) {
  driver(ctx, [&] {
    // This joins the combine of DriverColourConstant to the blend of DriverBlendAdditive. Glide
    // state persists: a later DriverBlendOpaque resets blend and depth writes but not this
    // combine, so a colour entry or another preset must follow to change it.
    colour_combine(ctx, 3, 8, 1, 2, 0);
    alpha_blend(ctx, 4, 4, 4, 0);
    return depth_mask(ctx, 0);
  });
}
namespace {
// Opaque blend with the texture's colour and depth writes (entries 13 and 17).
uint32_t opaque_texture_colour(GuestContext& ctx) {
  alpha_blend(ctx, 4, 0, 4, 0);
  colour_combine(ctx, 3, 8, 1, 1, 0);
  return depth_mask(ctx, 1);
}
}  // namespace
ENGINE_BODY(DriverBlendPreset2)(GuestContext& ctx) {
  driver(ctx, [&] { return opaque_texture_colour(ctx); });
}
ENGINE_BODY(DriverBlendAdditive)(GuestContext& ctx) {
  driver(ctx, [&] {
    alpha_blend(ctx, 4, 4, 4, 0);
    return depth_mask(ctx, 0);
  });
}
ENGINE_BODY(DriverBlendOpaque)(GuestContext& ctx) {
  driver(ctx, [&] {
    alpha_blend(ctx, 4, 0, 4, 0);
    return depth_mask(ctx, 1);
  });
}
ENGINE_BODY(DriverBlendPreset3)(GuestContext& ctx) {
  driver(ctx, [&] {
    alpha_blend(ctx, 0, 15, 4, 0);
    // The final 1 asks Glide to invert the combined colour; the other presets pass 0 there.
    colour_combine(ctx, 3, 8, 1, 1, 1);
    return depth_mask(ctx, 0);
  });
}
ENGINE_BODY(DriverBlendPreset4)(GuestContext& ctx) {
  driver(ctx, [&] { return opaque_texture_colour(ctx); });
}
ENGINE_BODY(DriverChromaKeyOn)(GuestContext& ctx) {
  driver(ctx, [&] {
    glide_call(ctx, GlideSlot::grChromakeyMode, 1);
    return glide_call(ctx, GlideSlot::grChromakeyValue, 0);
  });
}
ENGINE_BODY(DriverChromaKeyOff)(GuestContext& ctx) {
  driver(ctx, [&] { return glide_call(ctx, GlideSlot::grChromakeyMode, 0); });
}
ENGINE_BODY(DriverConstantColour)(GuestContext& ctx) {
  driver(ctx, [&, colour = ctx.eax] { return glide_call(ctx, GlideSlot::grConstantColorValue, colour); });
}

namespace {
// A card slot's address in texture memory. The slot index comes from the
// texture records; past the 64 the address would be read from the words after
// the table and handed to Glide as texture memory, so such a slot names none.
uint32_t card_address(GuestContext& ctx, uint32_t slot) {
  return slot < kMaxCardSlots ? ctx.read32(Glide::kGlideCardAddresses + 4 * slot) : 0;
}
}  // namespace

ENGINE_BODY(DriverUseTexture)(GuestContext& ctx) {
  driver(ctx, [&, slot = ctx.eax] {
    // One texture info serves all slots, because GlideTextureMemoryInit gives them the same size
    // and format; only the start address differs.
    return glide_call(ctx, GlideSlot::grTexSource, 0, card_address(ctx, slot), 3, Glide::kGlideTexInfo);
  });
}

ENGINE_BODY(DriverUploadTexture)(GuestContext& ctx) {
  const uint32_t slot = ctx.eax, texels = ctx.edx;
  uint32_t address = 0;
  driver(ctx, [&] {
    ctx.write32(Glide::kGlideTexInfo + 16, texels);
    address = card_address(ctx, slot);
    return glide_call(ctx, GlideSlot::grTexDownloadMipMap, 0, address, 3, Glide::kGlideTexInfo);
  });
  // This must come after driver(), whose KeepAllButEax puts the old EDX, the texel address, back
  // when it returns. Set inside the lambda, the card address would be lost.
  ctx.edx = address;
}

// The three arguments already lie on the guest stack above the return address, so control passes
// straight to Glide without building a new argument list.
ENGINE_BODY(DrawTriangleThunk)(GuestContext& ctx) { call_guest_address(ctx, ctx.read32(GlideSlot::grDrawTriangle)); }
ENGINE_BODY(DrawPolygonVertexListThunk)(GuestContext& ctx) {
  call_guest_address(ctx, ctx.read32(GlideSlot::grDrawPolygonVertexList));
}

// ---- frame end, fog, depth ----

ENGINE_BODY(GlideEndFrame)(GuestContext& ctx) {
  const uint32_t esi = ctx.esi, edi = ctx.edi, ebp = ctx.ebp;
  // All inputs are copied before the first Glide call, which may change the registers. The fog
  // flag lies just above the return address.
  const uint32_t interval = ctx.eax, colour = ctx.ecx, fog = ctx.read32(ctx.esp + 4);
  glide_call(ctx, GlideSlot::grBufferSwap, interval);
  const int32_t x = ctx.read_i32(Render::kViewX), y = ctx.read_i32(Render::kViewY);
  // Limits the clear to the view. The last two arguments are the far edges, not a size: a view at
  // 0, 40 of 640 x 400 gives 0, 40, 640, 440.
  glide_call(ctx, GlideSlot::grClipWindow, x, y, u32(x) + ctx.read32(Render::kViewWidth), u32(y) + ctx.read32(Render::kViewHeight));
  // Colour writes are off during the clear, so only depth is reset inside the view and the pixels
  // stay; the colour from ECX is passed on but changes no pixel.
  glide_call(ctx, GlideSlot::grColorMask, 0, 1);
  glide_call(ctx, GlideSlot::grDepthMask, 1);
  glide_call(ctx, GlideSlot::grBufferClear, colour, 0, kDepthFarthest);
  // The clip window also limits drawing, so it is opened to the whole screen again for anything
  // outside the view.
  glide_call(ctx, GlideSlot::grClipWindow, 0, 0, kScreenWidth, kScreenHeight);
  glide_call(ctx, GlideSlot::grDepthMask, 1);
  ctx.eax = glide_call(ctx, GlideSlot::grColorMask, 1, 1);
  // Only the low 16 bits count, so 0x10000 means no fog. The stored flag decides whether
  // DriverFogOn, DriverFogOff and the 2D lock routines touch the fog mode from here on.
  if ((fog & 0xFFFF) != 0) {
    ctx.write16(Glide::kGlideFogEnabled, 1);
    ctx.eax = glide_call(ctx, GlideSlot::grFogMode, kFogBlended);
  } else {
    ctx.write16(Glide::kGlideFogEnabled, 0);
  }
  ctx.esi = esi, ctx.edi = edi, ctx.ebp = ebp;
}

ENGINE_BODY(GlideSetFog)(GuestContext& ctx) {
  const uint32_t esi = ctx.esi, edi = ctx.edi, ebp = ctx.ebp;
  // Each part is cut to 8 bits so that it cannot spill into its neighbour when packed as 0xRRGGBB:
  // a red of 0x1FF counts as 0xFF.
  const uint32_t red = ctx.eax & 0xFF, green = ctx.edx & 0xFF, blue = ctx.ebx & 0xFF;
  const int32_t near = static_cast<int32_t>(ctx.ecx), far = ctx.read_i32(ctx.esp + 4);
  ctx.eax = glide_call(ctx, GlideSlot::grFogColorValue, (red << 16) | (green << 8) | blue);
  const double depth = ctx.read_i32(Render::kProjectionDistance), scale = ctx.read_f64(Glide::kFogDistanceScale);
  const float near_w = static_cast<float>(near * depth * scale), far_w = static_cast<float>(far * depth * scale);
  glide_call(ctx, GlideSlot::guFogGenerateLinear, Glide::kGlideFogTable, f32_bits(near_w), f32_bits(far_w));
  const uint32_t table = Glide::kGlideFogTable;
  // Finds the first non-zero entry and the first entry of 255 in the generated table; the entries
  // between them form the ramp that is rebuilt below.
  int32_t first = -1, full = -1;
  for (int32_t i = 0; i < 64 && first < 0; ++i)
    if (ctx.read8(table + u32(i)) != 0) first = i;
  for (int32_t i = 0; i < 64 && full < 0; ++i)
    if (ctx.read8(table + u32(i)) == 255) full = i;
  // A table that never becomes non-zero or never reaches 255 is not sent, and Glide keeps the fog
  // table it had.
  if (first >= 0 && full >= 0) {
    // A ramp that would begin before the table (first non-zero entry 0 or 1)
    // begins at entry 0: the bytes in front of the table are other data.
    const int32_t start = std::max(first - 2, 0), count = full - start;
    // With first 10 and full 20, start is 8 and count 12: entries 8 to 19 are rewritten in even
    // steps and entry 20 keeps its 255. If entry 0 is already 255, count is 0 and the step is not
    // finite, but the loop below then does not run and never uses it.
    const double step = ctx.read_f64(Glide::kRampTop) / count;
    double v = step * ctx.read_f64(Glide::kRampStartFraction);
    for (int32_t i = start; i < full; ++i, v += step) ctx.write8(table + u32(i), static_cast<uint8_t>(trunc_to_i32(v)));
    ctx.eax = glide_call(ctx, GlideSlot::grFogTable, table);
  }
  ctx.esi = esi, ctx.edi = edi, ctx.ebp = ebp;
}

ENGINE_BODY(GlideEndFrameExport)(GuestContext& ctx, uint32_t interval, uint32_t a2, uint32_t a3, uint32_t colour,
                                 uint32_t fog) {
  const uint32_t ebx = ctx.ebx;
  // Only the low 16 bits of the flag are passed, sign-extended, so 0x10001 arrives as 1.
  ctx.push32(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(fog))));
  ctx.eax = interval;
  ctx.ecx = colour;
  ctx.edx = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(a2)));
  ctx.ebx = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(a3)));
  // Fills the place of the return address, so GlideEndFrame finds the fog flag at ESP + 4.
  ctx.push32(0);
  call_guest_address(ctx, Glide::kGlideEndFrame);
  // A cdecl function must preserve EBX, which carried a3 into the call. ESI, EDI and EBP are
  // restored by GlideEndFrame itself.
  ctx.ebx = ebx;
}

// This and the four exports below call the driver routines by their own addresses, so they do not
// depend on the driver table being filled.
ENGINE_BODY(GlideSwap)(GuestContext& ctx, uint32_t interval) { return call_body(ctx, Glide::kDriverSwap, {.eax = interval}); }
ENGINE_BODY(GlideFogOn)(GuestContext& ctx) { call_body(ctx, Glide::kDriverFogOn); }
ENGINE_BODY(GlideFogOff)(GuestContext& ctx) { call_body(ctx, Glide::kDriverFogOff); }
ENGINE_BODY(GlideDepthOn)(GuestContext& ctx) { call_body(ctx, Glide::kDriverDepthOn); }
ENGINE_BODY(GlideDepthOff)(GuestContext& ctx) { call_body(ctx, Glide::kDriverDepthOff); }

ENGINE_BODY(GlideSetFogRange)(GuestContext& ctx, uint32_t red, uint32_t green, uint32_t blue, int32_t near,
                              int32_t far) {
  const uint32_t ebx = ctx.ebx;
  // GlideSetFog takes far from the stack and the rest in registers; the 0 pushed afterwards stands
  // where the return address would be, as in GlideEndFrameExport.
  ctx.push32(u32(far));
  ctx.eax = red, ctx.edx = green, ctx.ebx = blue, ctx.ecx = u32(near);
  ctx.push32(0);
  call_guest_address(ctx, Glide::kGlideSetFog);
  ctx.ebx = ebx;
}

// ---- frame-buffer locks ----

ENGINE_BODY(GlideBegin2D)(GuestContext& ctx, uint32_t pixels, uint32_t stride) {
  KeepAllButEax keep(ctx);
  if (ctx.read16(Glide::kGlide2DLocked) != 0) {
    call_body(ctx, Glide::kGlideErrorFlash);
    return 0;
  }
  ctx.write16(Glide::kGlide2DLocked, 1);
  // A lock through the pixel pipeline applies the current render state to the written pixels, so
  // depth test, fog and depth writes are turned off before locking.
  glide_call(ctx, GlideSlot::grDepthBufferMode, kNoDepth);
  if (fog_enabled(ctx)) glide_call(ctx, GlideSlot::grFogMode, kNoFog);
  glide_call(ctx, GlideSlot::grDepthMask, 0);
  // The pixel pipeline is tried first; if Glide refuses it, a plain lock of the same type and
  // buffer follows, so GlideEnd2D can unlock either with the same arguments.
  Lock lock = lfb_lock(ctx, 1, 1, 1);
  if (!lock.taken) lock = lfb_lock(ctx, 1, 1, 0);
  if (!lock.taken) return 0;
  ctx.write32(pixels, lock.pixels);
  ctx.write32(stride, lock.stride);
  return 1;
}

ENGINE_BODY(GlideEnd2D)(GuestContext& ctx) {
  KeepAllButEax keep(ctx);
  if (ctx.read16(Glide::kGlide2DLocked) == 0) {
    call_body(ctx, Glide::kGlideErrorFlash);
    return;
  }
  ctx.write16(Glide::kGlide2DLocked, 0);
  ctx.eax = glide_call(ctx, GlideSlot::grLfbUnlock, 1, 1);
  // Sets depth writes and w-buffering on whatever they were before GlideBegin2D; a caller that had
  // them off must turn them off again. Fog returns only when the frame has it enabled.
  ctx.eax = glide_call(ctx, GlideSlot::grDepthMask, 1);
  ctx.eax = glide_call(ctx, GlideSlot::grDepthBufferMode, kWBuffer);
  if (fog_enabled(ctx)) ctx.eax = glide_call(ctx, GlideSlot::grFogMode, kFogBlended);
}

ENGINE_BODY(GlideLockBackBuffer)(GuestContext& ctx, uint32_t pixels, uint32_t stride) {
  KeepAllButEax keep(ctx);
  const Lock lock = lfb_lock(ctx, 0, 1, 0);
  // On failure the caller's two output words are left untouched, so they are valid only when the
  // result is 1.
  if (!lock.taken) return 0;
  ctx.write32(pixels, lock.pixels);
  ctx.write32(stride, lock.stride);
  return 1;
}
ENGINE_BODY(GlideUnlockBackBuffer)(GuestContext& ctx) {
  KeepAllButEax keep(ctx);
  return glide_call(ctx, GlideSlot::grLfbUnlock, 0, 1);
}

ENGINE_BODY(GlideLockDepthBuffer)(GuestContext& ctx, uint32_t pixels, uint32_t stride) {
  KeepAllButEax keep(ctx);
  const Lock lock = lfb_lock(ctx, 0, 2, 0);
  if (!lock.taken) return 0;
  // These two words are what GlidePointVisible reads, so the depth buffer must be locked through
  // this routine before points are tested. The output pointers are optional, and 0 skips them.
  ctx.write32(Render::kSpanPoolBase, lock.pixels);  // the render target's pixel memory
  ctx.write32(Glide::kDepthBufferStride, lock.stride);
  if (pixels != 0) ctx.write32(pixels, lock.pixels);
  if (stride != 0) ctx.write32(stride, lock.stride);
  return 1;
}
ENGINE_BODY(GlideUnlockDepthBuffer)(GuestContext& ctx) {
  KeepAllButEax keep(ctx);
  // The stored address and stride are not cleared, but the memory is Glide's again; point tests
  // belong between lock and unlock.
  return glide_call(ctx, GlideSlot::grLfbUnlock, 0, 2);
}

ENGINE_BODY(GlidePointVisible)(GuestContext& ctx) {
  const uint32_t x = ctx.eax, y = ctx.ebx;
  const int32_t depth = static_cast<int32_t>(ctx.ecx), limit = ctx.read_i32(Render::kProjectionDistance);
  ctx.eax = 0;
  // The comparison is unsigned, so a negative coordinate such as -1 becomes 0xFFFFFFFF and is
  // rejected along with those past the right or bottom edge.
  if (x > ctx.read32(Render::kLastColumn) || y > ctx.read32(Render::kLastLine)) return;
  if (depth <= limit) return;
  // The row offset is the low 32 bits of the signed product: a stride from
  // Glide large enough to leave that range wraps as the multiply does.
  const uint32_t row = y * ctx.read32(Glide::kDepthBufferStride);
  const uint32_t w = ctx.read16(ctx.read32(Render::kSpanPoolBase) + row + 2 * x);
  // The w-buffer word is a small float: 4 bits of exponent over 12 of mantissa with a hidden
  // leading one. 0x3800 gives 0x1800 << 3 = 49152, which is 12.0 in units of 1/4096.
  const uint32_t v = (0x1000u + (w & 0xFFF)) << ((w >> 12) & 15);
  // Scales w back to the unit of the depth argument. With w 12.0 and a limit of 256, 49152 * 256
  // >> 12 is 3072, and >> 2 gives 768: depth 767 is visible, 768 is not. The product needs 64
  // bits, since the largest w times 256 is already beyond 32.
  const int64_t product = static_cast<int64_t>(v) * limit;
  const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(product) >> 12)) >> 2;
  ctx.eax = depth < d ? 1 : 0;
}

// ---- texture memory ----

ENGINE_BODY(GlideTextureMemoryInit)(GuestContext& ctx) {
  KeepAllButEax keep(ctx);
  // Drops all earlier allocations, so the routine can run again after a change of slot size.
  glide_call(ctx, GlideSlot::guTexMemReset);
  const uint32_t info = Glide::kGlideTexInfo;
  const uint32_t bytes = ctx.read32(Glide::kGlideTextureBytes);
  const bool large = bytes == kLargeTextureBytes;
  const uint32_t level = large ? 0 : 1, side = large ? 256 : 128;
  // Smallest and largest level of detail are the same, so a slot holds a single mip level.
  ctx.write32(info + 0, level);
  ctx.write32(info + 4, level);
  ctx.write32(info + 8, 3);
  ctx.write32(info + 12, 10);
  const uint32_t low = glide_call(ctx, GlideSlot::grTexMinAddress, 0);
  ctx.write32(Glide::kGlideTexMinAddress, low);
  const uint32_t high = glide_call(ctx, GlideSlot::grTexMaxAddress, 0);
  ctx.write32(Glide::kGlideTexMaxAddress, high);
  // a size of 0 would divide by zero: no slot at all, which the cache refuses
  uint32_t n = bytes == 0 ? 0 : (high + 8 - low) / bytes;
  // With low 0 and high 0x1FFFF8, slots of 0x8000 bytes give 0x200000 / 0x8000 = 64 and slots of
  // 0x20000 give 16. More memory than that is left unused, because the address and slot tables
  // have room for 64.
  if (n > kMaxCardSlots) n = kMaxCardSlots;
  ctx.write32(Glide::kGlideCardSlotCount, n);
  uint32_t address = low;
  for (uint32_t i = 0; i < n; ++i) {
    ctx.write32(Glide::kGlideCardAddresses + 4 * i, address);
    const uint32_t need = glide_call(ctx, GlideSlot::grTexTextureMemRequired, 3, info);
    const uint32_t id = glide_call(ctx, GlideSlot::guTexAllocateMemory, 0, 3, side, side, 10, 1, ctx.read32(info),
                                   ctx.read32(info + 4), 3, 1, 1, 1, 1, 0, 0);
    ctx.write32(Glide::kGlideMipMapIds + 4 * i, id);
    // Glide's null handle means the allocation failed. The remaining setup is skipped and the
    // caller sees AX 0.
    if (id == 0xFFFFFFFFu) {
      glide_call(ctx, GlideSlot::grGlideShutdown);
      // Glide is down: with the flag kept, a later start would report it up
      // without initialising it. Cleared, that start brings it up again.
      ctx.write16(Glide::kGlideStartedFlag, 0);
      ctx.eax = 0;
      return;
    }
    // Advances by what Glide says a texture needs, not by the configured byte size. Uploads go to
    // these addresses, so they must keep step with the memory guTexAllocateMemory hands out in
    // order.
    address += need;
  }
  // Marks the slots in use as empty, with all ones in the texture word for no texture.
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t slot = Glide::kGlideCardSlots + kCardSlotSize * i;
    ctx.write32(slot + 0, 0xFFFFFFFFu);
    ctx.write32(slot + 4, 0xFFFFFFFFu);
    ctx.write32(slot + 8, 0);
  }
  // The texture records must forget their slots too, or a texture would still count as resident in
  // a slot that no longer holds it. kNoCardSlot lies above 63, so card_address answers 0 for it.
  for (int32_t i = 0; i < kTextureRecordCount; ++i) {
    ctx.write32(texture_record(i) + kTextureSlotAddress, 0);
    ctx.write16(texture_record(i) + kTextureCardSlot, kNoCardSlot);
  }
  ctx.eax = 1;
}

ENGINE_BODY(GlideSetTextureMode)(GuestContext& ctx, uint32_t bytes) {
  // An unchanged size keeps the resident textures and returns the size itself, so a caller should
  // test for non-zero rather than for 1.
  if (bytes == ctx.read32(Glide::kGlideTextureBytes)) return bytes;
  // No size would divide the texture memory by zero, and one beyond a
  // 256 x 256 texture (the largest slot the game's texture memory has) could
  // leave no card slot for the cache: either is refused, the slots stay.
  if (bytes == 0 || bytes > kLargeTextureBytes) return 0;
  // Stored before the call because GlideTextureMemoryInit reads the size from here.
  ctx.write32(Glide::kGlideTextureBytes, bytes);
  return call_body(ctx, Glide::kGlideTextureMemoryInit);
}

}  // namespace game::engine::ENGINE_NS
