// The processor back end of the Glide screen: triangles of a batch drawn
// into a 32-bit colour buffer and a float depth buffer at a whole multiple of
// 640 x 480, the frame cut into horizontal bands drawn on the worker pool.
#pragma once

#include <cstdint>

#include "host/glide_batch.h"
#include "host/pool.h"

namespace recomp {

// The buffers a flush draws into: width x height pixels 0x00RRGGBB and as
// many depth values (the w of the nearest pixel drawn).
struct GlideFrameTarget {
  uint32_t* color = nullptr;
  float* depth = nullptr;
  uint32_t width = 0, height = 0;
  uint32_t scale = 1;
};

// Draws every triangle of the batch, then empties it. Fewer than 64
// triangles are drawn on the calling thread alone.
void glide_raster_jobs(TriangleBatch& batch, const GlideFrameTarget& target, WorkerPool& pool);

}  // namespace recomp
