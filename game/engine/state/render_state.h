// The engine's render state: where the 3D view lies and the projection and
// culling constants derived from it, the depth limit and world box, the x87
// control words of a frame, the frame statistics, and the entries that set
// and read them.
#pragma once

#include <cstdint>

#include "engine/module.h"

namespace game::engine {

// The render state lies from 0x16014000 to 0x16015043 in Kovra; KOSVELT
// keeps every word of it 0x1004000 lower.
constexpr uint32_t render_word(uint32_t kovra, bool glide) { return glide ? kovra - 0x1004000u : kovra; }

template <class Library>
struct RenderLayout {
  static constexpr bool kGlide = Library::kGlide;
  static constexpr uint32_t at(uint32_t kovra) { return render_word(kovra, kGlide); }
  // ---- constants of the image ----
  static constexpr uint32_t kSlopeScale = at(0x16014004u);           // double
  static constexpr uint32_t kDepthScaleNumerator = at(0x1601400cu);  // double
  static constexpr uint32_t kWindowOffset = at(0x16015038u);         // float
  // ---- the render target ----
  static constexpr uint32_t kDefaultControlWord = at(0x16014014u);  // uint16
  static constexpr uint32_t kFrameControlWord = at(0x16014016u);    // uint16
  static constexpr uint32_t kSpanResetInhibit = at(0x16014b20u);
  static constexpr uint32_t kViewX = at(0x16014fa0u);
  static constexpr uint32_t kViewY = at(0x16014fa4u);
  static constexpr uint32_t kFrameBuffer = at(0x16014fa8u);
  static constexpr uint32_t kViewOrigin = at(0x16014facu);
  static constexpr uint32_t kSpanPoolBase = at(0x16014fb4u);
  static constexpr uint32_t kPitch = at(0x16014fbcu);
  static constexpr uint32_t kLastColumn = at(0x16014fc0u);
  static constexpr uint32_t kLastLine = at(0x16014fc4u);
  static constexpr uint32_t kHalfWidth = at(0x16014fc8u);
  static constexpr uint32_t kHalfHeight = at(0x16014fccu);
  static constexpr uint32_t kHalfWidthF = at(0x16014fd0u);
  static constexpr uint32_t kHalfHeightF = at(0x16014fd4u);
  static constexpr uint32_t kViewWidth = at(0x16014fd8u);
  static constexpr uint32_t kViewHeight = at(0x16014fdcu);
  static constexpr uint32_t kViewWidthF = at(0x16014fe0u);
  static constexpr uint32_t kViewHeightF = at(0x16014fe4u);
  static constexpr uint32_t kProjectionDistance = at(0x16014fe8u);
  static constexpr uint32_t kProjectionDistanceF = at(0x16014fecu);
  static constexpr uint32_t kInverseDistance = at(0x16014ff0u);
  static constexpr uint32_t kDistanceOverLimit = at(0x16014ff4u);
  static constexpr uint32_t kDepthLimit = at(0x16014ff8u);
  static constexpr uint32_t kDepthLimitF = at(0x16014ffcu);
  static constexpr uint32_t kInverseDepthLimit = at(0x16015000u);
  static constexpr uint32_t kDepthScale = at(0x16015004u);
  static constexpr uint32_t kBoundsMax = at(0x16015008u);  // x, y, z
  static constexpr uint32_t kBoundsMin = at(0x16015014u);  // x, y, z
  static constexpr uint32_t kSideRadiusScaleX = at(0x16015020u);
  static constexpr uint32_t kSideRadiusScaleY = at(0x16015024u);
  static constexpr uint32_t kSideSlopeX = at(0x16015028u);
  static constexpr uint32_t kSideSlopeY = at(0x1601502cu);
  static constexpr uint32_t kWindowXF = at(0x1601503cu);
  static constexpr uint32_t kWindowYF = at(0x16015040u);
  // ---- frame state ----
  static constexpr uint32_t kLeafPolygonCount = kGlide ? 0x150414e8u : 0x16045078u;
  static constexpr uint32_t kDrawnPolygonCount = kGlide ? 0x150414ecu : 0x1604507cu;
  static constexpr uint32_t kSpanPolygonCount = kGlide ? 0x150414f0u : 0x16045080u;
  static constexpr uint32_t kPolygonQueuePointerA = kGlide ? 0x15042214u : 0x160683e8u;
  static constexpr uint32_t kPolygonQueueA = kGlide ? 0x15042218u : 0x160683ecu;
  static constexpr uint32_t kPolygonQueuePointerB = kGlide ? kNone : 0x1607ea3cu;
  static constexpr uint32_t kPolygonQueueB = kGlide ? kNone : 0x1607ea40u;
  // Kovra's span pool pointer; KOSVELT's GetSpanPoolUse reads a word that is no pool pointer.
  static constexpr uint32_t kSpanPoolPointer = kGlide ? 0x15041c64u : 0x1604fbb8u;
  static constexpr uint32_t kCameraRotation = kGlide ? 0x15016634u : 0x1601a7f8u;
  static constexpr uint32_t kCameraRotationFloat = kGlide ? 0x15016658u : 0x1601a81cu;
  static constexpr uint32_t kCameraFloatScale = kGlide ? 0x15011968u : 0x16015b2cu;
  static constexpr uint32_t kCameraTurnRotation = kGlide ? 0x150166e8u : 0x1601a8acu;
  // ---- entries ----
  static constexpr uint32_t kSetRenderTarget = kGlide ? 0x15002a38u : 0x16001ff8u;
  static constexpr uint32_t kBeginFrame = kGlide ? 0x15002a78u : 0x16002038u;
  static constexpr uint32_t kEndFrame = kGlide ? 0x15002a84u : 0x16002044u;
  static constexpr uint32_t kGetStatistics = kGlide ? 0x15002d34u : 0x160022f4u;
  static constexpr uint32_t kSetWorldBounds = kGlide ? 0x15002d58u : 0x16002318u;
  static constexpr uint32_t kSetDepthLimit = kGlide ? 0x15002d7cu : 0x1600233cu;
  static constexpr uint32_t kGetSpanPoolUse = kGlide ? 0x15002df0u : 0x160023b0u;
  static constexpr uint32_t kConvertColour = kGlide ? 0x15002fe0u : 0x160024d0u;
  // ---- routines of the rasteriser and the geometry the frame calls ----
  static constexpr uint32_t kInitRasteriser = kGlide ? kNone : 0x1600eea3u;
  static constexpr uint32_t kBuildFogTables = kGlide ? kNone : 0x1600ef7eu;
  static constexpr uint32_t kResetSpanLists = kGlide ? kNone : 0x1600da20u;
  static constexpr uint32_t kComposeViewMatrix = kGlide ? 0x1500e2abu : 0x1601244bu;
  static constexpr uint32_t kAngleOfVectorCore = kGlide ? 0x1500e09fu : 0x1601223fu;
  static constexpr uint32_t kMultiplyMatrixB = kGlide ? 0x1500deafu : 0x1601204fu;
};

inline constexpr uint16_t kStartControlWord = 0x037F;  // what FNINIT leaves

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Render = RenderLayout<Library>;

// FNINIT: an empty register stack and the control word 0x037F.
inline void fpu_reset(GuestContext& ctx) {
  ctx.fpu_top = 0;
  ctx.fpu_control = kStartControlWord;
}

// The last step of EngineInit: the rasteriser (Kovra), the frame's control
// words, and the depth limit 0x7FFFFFFF.
void init_fpu_control(GuestContext& ctx);
// Stores the far limit and the float values the clippers derive from it.
void set_depth_limit(GuestContext& ctx, int32_t limit);

GUEST_ROUTINE(SetRenderTarget, Render::kSetRenderTarget, Cdecl,
              void(int32_t x, int32_t y, int32_t width, int32_t height, int32_t distance, int32_t pitch,
                   uint32_t frame_buffer, uint32_t span_pool));
// The frame's x87 control word, queues and statistics, and the camera's float and turned matrices.
GUEST_ROUTINE(BeginFrame, Render::kBeginFrame, Cdecl, void());
// Back to the default control word.
GUEST_ROUTINE(EndFrame, Render::kEndFrame, Cdecl, void());
GUEST_ROUTINE(GetStatistics, Render::kGetStatistics, Cdecl, void(uint32_t leaves, uint32_t drawn, uint32_t spans));
GUEST_ROUTINE(SetWorldBounds, Render::kSetWorldBounds, Cdecl,
              void(int32_t min_x, int32_t min_y, int32_t min_z, int32_t max_x, int32_t max_y, int32_t max_z));
GUEST_ROUTINE(SetDepthLimit, Render::kSetDepthLimit, Cdecl, void(int32_t limit));
// Bytes of span records taken since `base`, through `result`.
GUEST_ROUTINE(GetSpanPoolUse, Render::kGetSpanPoolUse, Cdecl, void(uint32_t base, uint32_t result));
// 5-6-5 pixels to 5-5-5, two a dword; counts below 2 convert nothing.
GUEST_ROUTINE(ConvertColour, Render::kConvertColour, Cdecl, void(uint32_t source, uint32_t destination, int32_t count));

}  // namespace game::engine::ENGINE_NS
