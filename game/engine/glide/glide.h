// KOSVELT's Glide back end: Glide start-up and the 640 x 480 screen, the
// 25-entry driver table of render-state presets, frame end with swap, depth
// clear and fog, the frame-buffer locks of the game's 2D drawing, texture
// memory cut into card slots with a least-recently-used cache on them, the
// vertex emitters and polygon drivers, and the polygon queue drawn pass by
// pass at the end of the frame. Glide is reached through KOSVELT's import
// slots (stdcall).
//
// KOSVELT only: every address below is kNone in the software library's
// build, whose code never reaches this folder.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/module.h"

namespace game::engine {

template <class Library>
struct GlideLayout {
  static constexpr uint32_t at(uint32_t kosvelt) { return Library::kGlide ? kosvelt : kNone; }
  // ---- start-up, screen, shutdown ----
  static constexpr uint32_t kGlideStart = at(0x150021d8u), kGlideOpenScreen = at(0x15002efcu);
  static constexpr uint32_t kGlideShutdown = at(0x15003004u), kGlideDeactivate = at(0x15002fc4u);
  static constexpr uint32_t kGlideActivate = at(0x15002fccu), kGlideErrorFlash = at(0x15002000u);
  static constexpr uint32_t kGlideSetDefaults = at(0x1500204cu);
  // ---- the driver routines (table entries 0-19, 22-24) and the two drawing thunks ----
  static constexpr uint32_t kDriverWaitIdle = at(0x15002608u), kDriverSwap = at(0x150026e0u);
  static constexpr uint32_t kDriverClearBuffers = at(0x15002614u), kDriverFogOn = at(0x15002718u);
  static constexpr uint32_t kDriverFogOff = at(0x15002730u), kDriverDepthOn = at(0x15002748u);
  static constexpr uint32_t kDriverDepthOff = at(0x15002754u), kDriverTexDecal = at(0x15002898u);
  static constexpr uint32_t kDriverColourConstant = at(0x150028a8u), kDriverColourDecal = at(0x150028bcu);
  static constexpr uint32_t kDriverColourIterated = at(0x150028c8u), kDriverColourDecalB = at(0x150028dcu);
  static constexpr uint32_t kDriverBlendPreset1 = at(0x150028e8u), kDriverBlendPreset2 = at(0x15002910u);
  static constexpr uint32_t kDriverBlendAdditive = at(0x15002938u), kDriverBlendOpaque = at(0x15002954u);
  static constexpr uint32_t kDriverBlendPreset3 = at(0x15002970u), kDriverBlendPreset4 = at(0x15002998u);
  static constexpr uint32_t kDriverChromaKeyOn = at(0x150029c0u), kDriverChromaKeyOff = at(0x150029d4u);
  static constexpr uint32_t kDriverConstantColour = at(0x150029e0u), kDriverUseTexture = at(0x150029ecu);
  static constexpr uint32_t kDriverUploadTexture = at(0x15002878u);
  static constexpr uint32_t kDrawTriangleThunk = at(0x1500ff48u), kDrawPolygonVertexListThunk = at(0x1500ff42u);
  // ---- frame end, fog, depth ----
  static constexpr uint32_t kGlideEndFrame = at(0x1500263cu), kGlideSetFog = at(0x15002760u);
  static constexpr uint32_t kGlideEndFrameExport = at(0x15002f08u), kGlideSwap = at(0x15002f30u);
  static constexpr uint32_t kGlideFogOn = at(0x15002f3cu), kGlideFogOff = at(0x15002f44u);
  static constexpr uint32_t kGlideSetFogRange = at(0x15002f4cu);
  static constexpr uint32_t kGlideDepthOn = at(0x15002f6cu), kGlideDepthOff = at(0x15002f74u);
  // ---- frame-buffer locks ----
  static constexpr uint32_t kGlideBegin2D = at(0x15002f7cu), kGlideEnd2D = at(0x15002f8cu);
  static constexpr uint32_t kGlideLockBackBuffer = at(0x15002f94u), kGlideUnlockBackBuffer = at(0x15002fa4u);
  static constexpr uint32_t kGlideLockDepthBuffer = at(0x15002facu), kGlideUnlockDepthBuffer = at(0x15002fbcu);
  static constexpr uint32_t kGlidePointVisible = at(0x1500cc79u);
  // ---- textures ----
  static constexpr uint32_t kGlideTextureMemoryInit = at(0x150025c0u), kGlideSetTextureMode = at(0x1500300cu);
  static constexpr uint32_t kGlideSelectTexture = at(0x1500cb4eu), kGlideDecodeVisn = at(0x1500e49cu);
  // ---- emitters, drivers, queue, flush ----
  static constexpr uint32_t kGlideEmitTextured = at(0x1500c7abu), kGlideEmitFlat = at(0x1500c82eu);
  static constexpr uint32_t kGlideEmitShaded = at(0x1500c8b0u);
  static constexpr uint32_t kGlideFrameStartStub = at(0x1500a9a8u), kGlideReturnStub = at(0x1500a9a9u);
  static constexpr uint32_t kGlideRasteriserStub = at(0x1500a9aau);
  static constexpr uint32_t kGlideFlushPolygons = at(0x1500c648u), kGlideDrawQueueMode = at(0x1500c747u);
  static constexpr uint32_t kGlideFlushPolygonList = at(0x1500c746u);
  static constexpr uint32_t kDrawPolygonACore = at(0x1500c940u), kDrawPolygonBCore = at(0x1500c9ebu);
  static constexpr uint32_t kDrawPolygonCCore = at(0x1500ca96u);
  // The forty drivers: ten families of four (no clipping, screen, depth, both).
  static constexpr uint32_t kDrivers[10][4] = {
      {at(0x1500a9acu), at(0x1500aa4bu), at(0x1500aaf1u), at(0x1500ab8eu)},  // flat
      {at(0x1500ac32u), at(0x1500acf6u), at(0x1500adc1u), at(0x1500ae83u)},  // shaded
      {at(0x1500af4cu), at(0x1500afceu), at(0x1500b057u), at(0x1500b0d7u)},  // textured
      {at(0x1500b15eu), at(0x1500b1deu), at(0x1500b265u), at(0x1500b2ecu)},  // mapped
      {at(0x1500b37au), at(0x1500b457u), at(0x1500b53bu), at(0x1500b61fu)},  // near textured
      {at(0x1500b70au), at(0x1500b7d4u), at(0x1500b8a5u), at(0x1500b96du)},  // additive
      {at(0x1500ba3cu), at(0x1500bb06u), at(0x1500bbd7u), at(0x1500bc9fu)},  // darkening
      {at(0x1500bd6eu), at(0x1500be5au), at(0x1500bf4du), at(0x1500c037u)},  // disabled
      {at(0x1500c128u), at(0x1500c1a1u), at(0x1500c221u), at(0x1500c2a1u)},  // textured B
      {at(0x1500c328u), at(0x1500c3cdu), at(0x1500c479u), at(0x1500c51cu)},  // half flat
  };
  // ---- data ----
  static constexpr uint32_t kGlideStartedFlag = at(0x1501194cu);  // 16-bit
  static constexpr uint32_t kGlideFogEnabled = at(0x1501194eu);   // 16-bit
  static constexpr uint32_t kGlide2DLocked = at(0x15011950u);     // 16-bit
  static constexpr uint32_t kGlideHwConfig = at(0x15082064u);
  static constexpr uint32_t kGlideDriverTable = at(0x15010f3cu);
  static constexpr uint32_t kGlideActive = at(0x15010b20u);
  static constexpr uint32_t kGlideFogTable = at(0x15081fd0u);
  static constexpr uint32_t kFogDistanceScale = at(0x15017498u), kRampTop = at(0x150174a0u);
  static constexpr uint32_t kRampStartFraction = at(0x150174a8u);  // doubles of the image
  static constexpr uint32_t kDepthBufferStride = at(0x15010fb8u);
  static constexpr uint32_t kGlideTextureBytes = at(0x15010b24u), kGlideCardSlotCount = at(0x15010b28u);
  static constexpr uint32_t kGlideCardSlots = at(0x15010b2cu), kGlideCardAddresses = at(0x15081ed0u);
  static constexpr uint32_t kGlideMipMapIds = at(0x15081830u);
  static constexpr uint32_t kGlideTexMinAddress = at(0x150820f8u), kGlideTexMaxAddress = at(0x15082060u);
  static constexpr uint32_t kGlideTexInfo = at(0x150820fcu);
  static constexpr uint32_t kGlideCurrentCardSlot = at(0x1501106cu), kFrameStartStamp = at(0x15011980u);
  static constexpr uint32_t kTextureUploadCount = at(0x15011984u);
  static constexpr uint32_t kGlideVertexBuffer = at(0x15041c70u);
  static constexpr uint32_t kShadeLevels = at(0x15011074u), kFlatRedParts = at(0x15011174u);
  static constexpr uint32_t kFlatGreenParts = at(0x150111f4u), kFlatBlueParts = at(0x150112f4u);
  static constexpr uint32_t kVertexOffsetX = at(0x1501103cu), kVertexOffsetY = at(0x15011040u);
  static constexpr uint32_t kOowScale = at(0x15011004u), kTexCoordScale = at(0x15010f2cu);
  static constexpr uint32_t kCurrentColourWord = at(0x150414f8u), kCurrentShadeRamp = at(0x15041504u);
  static constexpr uint32_t kLastEmittedTexture = at(0x15011068u), kShadeScratch = at(0x15011070u);
  static constexpr uint32_t kScratchVertices = at(0x15080da0u), kVertexListTable = at(0x15011888u);
  static constexpr uint32_t kShadeRampTable = at(0x150374f8u);
  static constexpr uint32_t kMappedCoords = at(0x1508ae7cu);
  static constexpr uint32_t kFlatQueueMode = at(0x15011064u), kNearDetailLimit = at(0x15011034u);
  static constexpr uint32_t kQueueWritePos = at(0x15042214u), kPolygonQueue = at(0x15042218u);
  static constexpr uint32_t kQueueLimit = at(0x15080a17u);  // a write position above this: full
  static constexpr uint32_t kFlushMode = at(0x15041c68u), kFlushEmitter = at(0x15041c6cu);
  static constexpr uint32_t kQueueDrawList = at(0x150118ecu);
};

// KOSVELT's Glide import slots (each a dword holding the function's address).
template <class Library>
struct GlideSlots {
  static constexpr uint32_t at(uint32_t kosvelt) { return Library::kGlide ? kosvelt : kNone; }
  static constexpr uint32_t grAlphaBlendFunction = at(0x150963f8u), grBufferClear = at(0x1509640cu);
  static constexpr uint32_t grBufferSwap = at(0x15096414u), grChromakeyMode = at(0x1509641cu);
  static constexpr uint32_t grChromakeyValue = at(0x15096420u), grClipWindow = at(0x15096424u);
  static constexpr uint32_t grColorCombine = at(0x15096428u), grColorMask = at(0x1509642cu);
  static constexpr uint32_t grConstantColorValue = at(0x15096434u), grDepthBufferFunction = at(0x15096440u);
  static constexpr uint32_t grDepthBufferMode = at(0x15096444u), grDepthMask = at(0x15096448u);
  static constexpr uint32_t grDisableAllEffects = at(0x1509644cu), grDrawPolygonVertexList = at(0x15096468u);
  static constexpr uint32_t grDrawTriangle = at(0x1509646cu), grFogColorValue = at(0x15096474u);
  static constexpr uint32_t grFogMode = at(0x15096478u), grFogTable = at(0x1509647cu);
  static constexpr uint32_t grGlideInit = at(0x1509648cu), grGlideShutdown = at(0x15096498u);
  static constexpr uint32_t grLfbLock = at(0x150964a8u), grLfbUnlock = at(0x150964b0u);
  static constexpr uint32_t grRenderBuffer = at(0x150964c0u), grSstControl = at(0x150964d0u);
  static constexpr uint32_t grSstIdle = at(0x150964d4u), grSstQueryBoards = at(0x150964e4u);
  static constexpr uint32_t grSstQueryHardware = at(0x150964e8u), grSstSelect = at(0x150964f8u);
  static constexpr uint32_t grSstWinOpen = at(0x15096510u), grTexCombineFunction = at(0x15096520u);
  static constexpr uint32_t grTexDownloadMipMap = at(0x15096528u), grTexMaxAddress = at(0x15096544u);
  static constexpr uint32_t grTexMinAddress = at(0x15096548u), grTexSource = at(0x1509655cu);
  static constexpr uint32_t grTexTextureMemRequired = at(0x15096560u), guColorCombineFunction = at(0x15096578u);
  static constexpr uint32_t guFogGenerateLinear = at(0x15096598u), guTexAllocateMemory = at(0x150965bcu);
  static constexpr uint32_t guTexMemReset = at(0x150965e0u), guTexSource = at(0x150965e4u);
};

inline constexpr uint32_t kGlideDriverEntries = 25;
// The driver-table entries the back end calls.
enum GlideDriver : uint32_t {
  kWaitIdle = 0, kSwap, kClearBuffers, kFogOn, kFogOff, kDepthOn, kDepthOff, kTexDecal, kColourConstant,
  kColourDecal, kColourIterated, kColourDecalB, kBlendPreset1, kBlendPreset2, kBlendAdditive, kBlendOpaque,
  kBlendPreset3, kBlendPreset4, kChromaKeyOn, kChromaKeyOff, kDrawTriangle, kDrawPolygonVertexList,
  kConstantColour, kUseTexture, kUploadTexture
};
inline constexpr uint32_t kCardSlotSize = 16;  // +0 stamp, +4 texture, +8 cleared
inline constexpr uint32_t kMaxCardSlots = 64;
inline constexpr uint32_t kGlideVertexSize = 60;
inline constexpr int32_t kMaxGlideVertices = 24;
// The corners a polygon of 24 may have after clipping: the two stages add at
// most 12 each, the records of their pools (a convex one gains at most 6).
inline constexpr int32_t kMaxClippedGlideCorners = 48;
inline constexpr uint32_t kQueueTrailerMode = 16, kQueueTrailerRamp = 12;
inline constexpr uint32_t kNoCardSlot = 0xFFFF;

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Glide = GlideLayout<Library>;
using GlideSlot = GlideSlots<Library>;

// A Glide call through its import slot: stdcall, every argument a dword (a
// float goes as its bit pattern); the function's EAX.
template <class... A>
uint32_t glide_call(GuestContext& ctx, uint32_t slot, A... args) {
  return call_guest<Stdcall, uint32_t(std::conditional_t<true, uint32_t, A>...)>(ctx, ctx.read32(slot),
                                                                                 static_cast<uint32_t>(args)...);
}
// Puts back every register but EAX when it goes out of scope, for the
// routines that change only EAX.
class KeepAllButEax {
 public:
  explicit KeepAllButEax(GuestContext& ctx)
      : ctx_(ctx), ebx_(ctx.ebx), ecx_(ctx.ecx), edx_(ctx.edx), esi_(ctx.esi), edi_(ctx.edi), ebp_(ctx.ebp) {}
  ~KeepAllButEax() {
    ctx_.ebx = ebx_, ctx_.ecx = ecx_, ctx_.edx = edx_, ctx_.esi = esi_, ctx_.edi = edi_, ctx_.ebp = ebp_;
  }
  KeepAllButEax(const KeepAllButEax&) = delete;
  KeepAllButEax& operator=(const KeepAllButEax&) = delete;

 private:
  GuestContext& ctx_;
  uint32_t ebx_, ecx_, edx_, esi_, edi_, ebp_;
};

// Runs driver-table entry `entry` with EAX and EDX as given; EAX after it.
uint32_t call_driver(GuestContext& ctx, uint32_t entry, uint32_t eax = 0, uint32_t edx = 0);
// Appends the polygon of `n` corners the list names to the Glide queue with
// the current colour, ramp and the given texture word and mode; false (and
// nothing written) when the queue is full, when n is outside 1 to 48, or
// when an entry of more than 24 corners would run past the margin.
bool glide_queue_polygon(GuestContext& ctx, uint32_t list, int32_t n, uint32_t texture, uint32_t mode);

#define GLIDE_BODY_ROUTINE(Name) GUEST_ROUTINE(Name, Glide::k##Name, Raw<0>, void())
// ---- start-up, screen, shutdown ----
// AX non-zero when Glide is up (started once); changes only EAX.
GLIDE_BODY_ROUTINE(GlideStart);
// 30 swaps of a red and a black clear.
GLIDE_BODY_ROUTINE(GlideErrorFlash);
// Default state, texture memory and the driver table; AX 0 on failure.
GLIDE_BODY_ROUTINE(GlideSetDefaults);
GUEST_ROUTINE(GlideOpenScreen, Glide::kGlideOpenScreen, Cdecl, uint32_t(uint32_t window));
GUEST_ROUTINE(GlideShutdown, Glide::kGlideShutdown, Cdecl, uint32_t());
GUEST_ROUTINE(GlideDeactivate, Glide::kGlideDeactivate, Cdecl, uint32_t());
GUEST_ROUTINE(GlideActivate, Glide::kGlideActivate, Cdecl, uint32_t());
// ---- the driver routines: each sets one piece of Glide state ----
GLIDE_BODY_ROUTINE(DriverWaitIdle);
GLIDE_BODY_ROUTINE(DriverSwap);  // EAX interval
GLIDE_BODY_ROUTINE(DriverClearBuffers);
GLIDE_BODY_ROUTINE(DriverFogOn);
GLIDE_BODY_ROUTINE(DriverFogOff);
GLIDE_BODY_ROUTINE(DriverDepthOn);
GLIDE_BODY_ROUTINE(DriverDepthOff);
GLIDE_BODY_ROUTINE(DriverTexDecal);
GLIDE_BODY_ROUTINE(DriverColourConstant);
GLIDE_BODY_ROUTINE(DriverColourDecal);
GLIDE_BODY_ROUTINE(DriverColourIterated);
GLIDE_BODY_ROUTINE(DriverColourDecalB);
GLIDE_BODY_ROUTINE(DriverBlendPreset1);
GLIDE_BODY_ROUTINE(DriverBlendPreset2);
GLIDE_BODY_ROUTINE(DriverBlendAdditive);
GLIDE_BODY_ROUTINE(DriverBlendOpaque);
GLIDE_BODY_ROUTINE(DriverBlendPreset3);
GLIDE_BODY_ROUTINE(DriverBlendPreset4);
GLIDE_BODY_ROUTINE(DriverChromaKeyOn);
GLIDE_BODY_ROUTINE(DriverChromaKeyOff);
GLIDE_BODY_ROUTINE(DriverConstantColour);  // EAX 0xAARRGGBB
GLIDE_BODY_ROUTINE(DriverUseTexture);      // EAX card slot
GLIDE_BODY_ROUTINE(DriverUploadTexture);   // EAX card slot, EDX texels -> EDX the slot's card address
// The import thunks of table entries 20 and 21: Glide's own, arguments on the stack.
GUEST_ROUTINE(DrawTriangleThunk, Glide::kDrawTriangleThunk, Raw<12>, void());
GUEST_ROUTINE(DrawPolygonVertexListThunk, Glide::kDrawPolygonVertexListThunk, Raw<8>, void());
// ---- frame end, fog, depth ----
// EAX interval, ECX clear colour, stack: fog flag (low 16 bits).
GUEST_ROUTINE(GlideEndFrame, Glide::kGlideEndFrame, Raw<4>, void());
// EAX red, EDX green, EBX blue, ECX near, stack: far.
GUEST_ROUTINE(GlideSetFog, Glide::kGlideSetFog, Raw<4>, void());
GUEST_ROUTINE(GlideEndFrameExport, Glide::kGlideEndFrameExport, Cdecl,
              void(uint32_t interval, uint32_t a2, uint32_t a3, uint32_t colour, uint32_t fog));
GUEST_ROUTINE(GlideSwap, Glide::kGlideSwap, Cdecl, uint32_t(uint32_t interval));
GUEST_ROUTINE(GlideFogOn, Glide::kGlideFogOn, Cdecl, void());
GUEST_ROUTINE(GlideFogOff, Glide::kGlideFogOff, Cdecl, void());
GUEST_ROUTINE(GlideSetFogRange, Glide::kGlideSetFogRange, Cdecl,
              void(uint32_t red, uint32_t green, uint32_t blue, int32_t near, int32_t far));
GUEST_ROUTINE(GlideDepthOn, Glide::kGlideDepthOn, Cdecl, void());
GUEST_ROUTINE(GlideDepthOff, Glide::kGlideDepthOff, Cdecl, void());
// ---- frame-buffer locks: 1, or 0 ----
GUEST_ROUTINE(GlideBegin2D, Glide::kGlideBegin2D, Cdecl, uint32_t(uint32_t pixels, uint32_t stride));
GUEST_ROUTINE(GlideEnd2D, Glide::kGlideEnd2D, Cdecl, void());
GUEST_ROUTINE(GlideLockBackBuffer, Glide::kGlideLockBackBuffer, Cdecl, uint32_t(uint32_t pixels, uint32_t stride));
GUEST_ROUTINE(GlideUnlockBackBuffer, Glide::kGlideUnlockBackBuffer, Cdecl, uint32_t());
GUEST_ROUTINE(GlideLockDepthBuffer, Glide::kGlideLockDepthBuffer, Cdecl, uint32_t(uint32_t pixels, uint32_t stride));
GUEST_ROUTINE(GlideUnlockDepthBuffer, Glide::kGlideUnlockDepthBuffer, Cdecl, uint32_t());
// EAX x, EBX y, ECX depth -> EAX 1 when the point lies before the depth buffer's value.
GLIDE_BODY_ROUTINE(GlidePointVisible);
// ---- textures ----
// Card slots over texture unit 0's memory; 1, or 0 (Glide shut down).
GLIDE_BODY_ROUTINE(GlideTextureMemoryInit);
GUEST_ROUTINE(GlideSetTextureMode, Glide::kGlideSetTextureMode, Cdecl, uint32_t(uint32_t bytes));
// The current texture made resident in a card slot (GlideCurrentCardSlot).
GLIDE_BODY_ROUTINE(GlideSelectTexture);
// ESI image, EDI destination, EAX width: the VISN decoder; all registers kept.
GLIDE_BODY_ROUTINE(GlideDecodeVisn);
// ---- emitters: EAX n (1 to 24), ESI a list of n corner addresses ----
GLIDE_BODY_ROUTINE(GlideEmitTextured);
GLIDE_BODY_ROUTINE(GlideEmitFlat);
GLIDE_BODY_ROUTINE(GlideEmitShaded);
// ---- stand-ins for steps of the software library ----
GLIDE_BODY_ROUTINE(GlideFrameStartStub);
GLIDE_BODY_ROUTINE(GlideReturnStub);
GLIDE_BODY_ROUTINE(GlideRasteriserStub);
// ---- the queue's flush and the polygon entries (ESI a polygon description) ----
GLIDE_BODY_ROUTINE(GlideFlushPolygons);
GLIDE_BODY_ROUTINE(GlideDrawQueueMode);
GLIDE_BODY_ROUTINE(GlideFlushPolygonList);
#undef GLIDE_BODY_ROUTINE

// The polygon entries' work in this library (ESI a polygon description):
// carried into view space, clipped and queued in queue mode `mode`.
void glide_draw_polygon_core(GuestContext& ctx, int mode);

// The polygon drivers (EDX at the polygon's vertex count), by family and
// clipping variant: none, screen, depth, depth then screen.
#define GLIDE_DRIVERS(Name, f)                                                      \
  GUEST_ROUTINE(GlideDriver##Name, Glide::kDrivers[f][0], Raw<0>, void());          \
  GUEST_ROUTINE(GlideDriver##Name##ClipScreen, Glide::kDrivers[f][1], Raw<0>, void()); \
  GUEST_ROUTINE(GlideDriver##Name##ClipDepth, Glide::kDrivers[f][2], Raw<0>, void()); \
  GUEST_ROUTINE(GlideDriver##Name##ClipBoth, Glide::kDrivers[f][3], Raw<0>, void())
GLIDE_DRIVERS(Flat, 0);
GLIDE_DRIVERS(Shaded, 1);
GLIDE_DRIVERS(Textured, 2);
GLIDE_DRIVERS(Mapped, 3);
GLIDE_DRIVERS(NearTextured, 4);
GLIDE_DRIVERS(Additive, 5);
GLIDE_DRIVERS(Darkening, 6);
GLIDE_DRIVERS(Off, 7);
GLIDE_DRIVERS(TexturedB, 8);
GLIDE_DRIVERS(HalfFlat, 9);
#undef GLIDE_DRIVERS

}  // namespace game::engine::ENGINE_NS
