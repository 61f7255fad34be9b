// The engine's render state: the x87 control words of the frame and the depth
// limit. (The render target itself and the frame entries come with the frame
// state's own code.)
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
  static constexpr uint32_t kDefaultControlWord = render_word(0x16014014u, kGlide);  // uint16
  static constexpr uint32_t kFrameControlWord = render_word(0x16014016u, kGlide);    // uint16
  static constexpr uint32_t kProjectionDistanceF = render_word(0x16014fecu, kGlide);
  static constexpr uint32_t kDistanceOverLimit = render_word(0x16014ff4u, kGlide);
  static constexpr uint32_t kDepthLimit = render_word(0x16014ff8u, kGlide);
  static constexpr uint32_t kDepthLimitF = render_word(0x16014ffcu, kGlide);
  static constexpr uint32_t kInverseDepthLimit = render_word(0x16015000u, kGlide);
  // Kovra's rasteriser set-up and fog tables, which the start-up ends with.
  static constexpr uint32_t kInitRasteriser = kGlide ? kNone : 0x1600eea3u;
  static constexpr uint32_t kBuildFogTables = kGlide ? kNone : 0x1600ef7eu;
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

}  // namespace game::engine::ENGINE_NS
