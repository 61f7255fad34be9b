// The processor back end of the Glide screen: triangles of a batch drawn
// into a 32-bit colour buffer and a float depth buffer at a whole multiple of
// 640 x 480, the frame cut into horizontal bands drawn on the worker pool.
#pragma once

#include <cstdint>

#include "glide/glide_batch.h"
#include "glide/pool.h"

namespace recomp {

// The buffers a flush draws into: width x height pixels 0x00RRGGBB and as
// many depth values (the w of the nearest pixel drawn).
struct GlideFrameTarget {
  uint32_t* color = nullptr;
  float* depth = nullptr;
  uint32_t width = 0, height = 0;
  uint32_t scale = 1;
  // Optional, one byte a row: the rows of `depth` a clear left unfilled.
  // Drawing fills such a row with `depth_clear` when a triangle first
  // reaches it and drops its flag; rows nothing reaches stay as they are.
  uint8_t* depth_unfilled = nullptr;
  float depth_clear = 0;
};

// The w that entry i (0..63) of a fog table stands for: 2^(3 + i / 4) / (8 - i % 4),
// so entries 0 to 4 are at 1, 8/7, 4/3, 8/5 and 2.
float glide_fog_w(uint32_t i);

// Draws every triangle of the batch, then empties it. Fewer than 64
// triangles are drawn on the calling thread alone.
void glide_raster_jobs(TriangleBatch& batch, const GlideFrameTarget& target, WorkerPool& pool);

// The pixel loops a flush can draw with: all of them draw the same pixels,
// the wider ones faster. The best one the processor runs is used unless
// another is picked (the tests and the benchmark compare them).
enum class GlideRasterPath { scalar, sse2, avx2, avx512 };
GlideRasterPath glide_raster_best_path();
bool glide_raster_path_available(GlideRasterPath path);
// Makes every later flush use `path`; false, changing nothing, when the
// processor can't run it.
bool glide_raster_use_path(GlideRasterPath path);

}  // namespace recomp
