#include "engine/state/render_state.h"

namespace game::engine::ENGINE_NS {

void set_depth_limit(GuestContext& ctx, int32_t limit) {
  ctx.write32(Render::kDepthLimit, static_cast<uint32_t>(limit));
  // Single precision, rounded to nearest: 0x7FFFFFFF becomes 2^31.
  const float limit_f = static_cast<float>(limit);
  ctx.write_f32(Render::kDepthLimitF, limit_f);
  ctx.write_f32(Render::kInverseDepthLimit, 1.0f / limit_f);
  ctx.write_f32(Render::kDistanceOverLimit, ctx.read_f32(Render::kProjectionDistanceF) / limit_f);
}

void init_fpu_control(GuestContext& ctx) {
  if constexpr (!Library::kGlide) {
    call_guest<Cdecl, void()>(ctx, Render::kInitRasteriser);
    call_guest<Cdecl, void()>(ctx, Render::kBuildFogTables);
  }
  fpu_reset(ctx);
  const uint16_t word = ctx.fpu_control;
  ctx.write16(Render::kDefaultControlWord, word);
  ctx.write16(Render::kFrameControlWord, static_cast<uint16_t>((word & 0xF0C0) | 0x0C3F));
  set_depth_limit(ctx, 0x7FFFFFFF);
}

}  // namespace game::engine::ENGINE_NS
