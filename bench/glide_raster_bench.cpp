// The processor back end of the Glide screen drawing one fixed frame, at
// scales 1, 4 and 6, on the calling thread alone and on the worker pool,
// with the best pixel loop the processor runs and, at scale 4 on one
// thread, with each of the others. Run under xvfb-run, the OpenGL back end
// draws the same batches at the same scales (glide_gl_bench.cpp), so the
// two can be read side by side.
#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

#include "glide_bench_batch.h"
#include "glide/glide_raster.h"
#include "glide/pool.h"

namespace {
using namespace recomp;

WorkerPool& pool_of(uint32_t size) {
  static WorkerPool single = pool_new(1);
  static WorkerPool all = pool_new(pool_size_from_environment());
  return size == 1 ? single : all;
}

// Arguments: scale; 1 for one thread or 0 for the whole pool; the pixel
// loop (GlideRasterPath), -1 for the best one.
void BM_GlideRaster(benchmark::State& state) {
  const uint32_t scale = uint32_t(state.range(0));
  WorkerPool& pool = pool_of(state.range(1) == 1 ? 1 : 0);
  const GlideRasterPath path =
      state.range(2) < 0 ? glide_raster_best_path() : static_cast<GlideRasterPath>(state.range(2));
  if (!glide_raster_use_path(path)) {
    state.SkipWithError("this processor can't run that pixel loop");
    return;
  }
  const uint32_t width = 640 * scale, height = 480 * scale;
  std::vector<uint32_t> color(size_t(width) * height);
  std::vector<float> depth(size_t(width) * height);
  const TriangleBatch frame = bench::glide_bench_batch();
  for (auto _ : state) {
    state.PauseTiming();
    TriangleBatch batch = frame;
    std::fill(depth.begin(), depth.end(), std::numeric_limits<float>::infinity());
    state.ResumeTiming();
    glide_raster_jobs(batch, GlideFrameTarget{color.data(), depth.data(), width, height, scale}, pool);
  }
  glide_raster_use_path(glide_raster_best_path());
  state.counters["threads"] = double(pool.workers + 1);
  state.counters["path"] = double(static_cast<int>(path));
  // Time per pixel of the frame (each is drawn about three times).
  state.counters["per_pixel"] = benchmark::Counter(double(width) * height * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frame.triangles.size()));
}

constexpr int64_t kBest = -1;
constexpr int64_t kPlain = int64_t(GlideRasterPath::scalar), kSse2 = int64_t(GlideRasterPath::sse2),
                  kAvx2 = int64_t(GlideRasterPath::avx2), kAvx512 = int64_t(GlideRasterPath::avx512);

BENCHMARK(BM_GlideRaster)
    ->ArgNames({"scale", "single", "path"})
    ->Args({1, 1, kBest})
    ->Args({1, 0, kBest})
    ->Args({4, 1, kBest})
    ->Args({4, 0, kBest})
    ->Args({6, 1, kBest})
    ->Args({6, 0, kBest})
    ->Args({4, 1, kPlain})
    ->Args({4, 1, kSse2})
    ->Args({4, 1, kAvx2})
    ->Args({4, 1, kAvx512})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
