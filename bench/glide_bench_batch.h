// One fixed Glide frame for comparing the back ends: a few thousand
// textured, Gouraud-shaded, depth-tested triangles in three overlapping
// layers of a perspective grid over the whole 640 x 480 screen.
#pragma once

#include <cstdint>
#include <memory>

#include "glide/glide_batch.h"

namespace recomp::bench {

// A 256 x 256 texture with its whole chain of levels, each a checker of
// its own tint, so that every level shows when sampled.
inline std::shared_ptr<const GlideTexture> glide_bench_texture() {
  auto texture = std::make_shared<GlideTexture>();
  for (uint32_t side = 256, level = 0; side >= 1; side /= 2, ++level) {
    GlideTexture::Level l{side, side, {}};
    l.texels.reserve(size_t(side) * side);
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x) {
        const uint32_t checker = ((x ^ y) >> 2 & 1) ? 0xE0u : 0x60u;
        l.texels.push_back(0xFF000000u | checker << 16 | (checker ^ (level * 24)) << 8 | ((x * 7 + y * 3) & 255));
      }
    texture->levels.push_back(std::move(l));
  }
  return texture;
}

// Triangles per layer: cells x cells quads of two triangles each.
inline constexpr uint32_t kGlideBenchCellsX = 32, kGlideBenchCellsY = 24, kGlideBenchLayers = 3;

// The batch: 3 layers x 32 x 24 quads = 4,608 triangles. Every call builds
// the same batch (drawing one empties it).
inline TriangleBatch glide_bench_batch() {
  static const std::shared_ptr<const GlideTexture> texture = glide_bench_texture();
  GlideRenderState state;
  state.color_combine = {3, 1, 0, 1, false};  // texture modulated by the iterated colour
  state.depth_mode = 1;
  state.depth_function = 1;  // less
  state.depth_mask = true;
  state.bilinear = true;

  TriangleBatch batch;
  const float cell_w = 640.0f / kGlideBenchCellsX, cell_h = 480.0f / kGlideBenchCellsY;
  for (uint32_t layer = 0; layer < kGlideBenchLayers; ++layer) {
    // Later layers lie nearer, so most of their pixels pass the depth test
    // and are drawn over the earlier ones.
    const float base_w = 12.0f - 4.0f * float(layer);
    auto vertex = [&](uint32_t cx, uint32_t cy) {
      const float x = float(cx) * cell_w + float(layer) * 3.0f, y = float(cy) * cell_h + float(layer) * 2.0f;
      const float w = base_w + 2.0f * float(cy) / kGlideBenchCellsY;  // the top of the screen is farther
      const float oow = 1.0f / w;
      const float s = float(cx) * 32.0f, t = float(cy) * 32.0f;  // 8 cells a texture repeat
      BatchVertex v;
      v.x = x, v.y = y;
      v.r = float((cx * 37 + layer * 80) % 256), v.g = float((cy * 53 + 40) % 256), v.b = float((cx * cy) % 256);
      v.a = 255;
      v.oow = oow, v.sow = s * oow, v.tow = t * oow;
      return v;
    };
    for (uint32_t cy = 0; cy < kGlideBenchCellsY; ++cy)
      for (uint32_t cx = 0; cx < kGlideBenchCellsX; ++cx) {
        const BatchVertex a = vertex(cx, cy), b = vertex(cx + 1, cy), c = vertex(cx + 1, cy + 1),
                          d = vertex(cx, cy + 1);
        queue_triangle(batch, state, texture, a, b, c);
        queue_triangle(batch, state, texture, a, c, d);
      }
  }
  return batch;
}

}  // namespace recomp::bench
