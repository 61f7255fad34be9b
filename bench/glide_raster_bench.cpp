// The processor back end of the Glide screen drawing one fixed frame, at
// scale 1 and 4, on the calling thread alone and on the worker pool.
#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

#include "glide_bench_batch.h"
#include "host/glide_raster.h"
#include "host/pool.h"

namespace {
using namespace recomp;

WorkerPool& pool_of(uint32_t size) {
  static WorkerPool single = pool_new(1);
  static WorkerPool all = pool_new(pool_size_from_environment());
  return size == 1 ? single : all;
}

// Arguments: scale, and 1 for one thread or 0 for the whole pool.
void BM_GlideRaster(benchmark::State& state) {
  const uint32_t scale = uint32_t(state.range(0));
  WorkerPool& pool = pool_of(state.range(1) == 1 ? 1 : 0);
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
  state.counters["threads"] = double(pool.workers + 1);
  state.counters["triangles"] = double(frame.triangles.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frame.triangles.size()));
}

BENCHMARK(BM_GlideRaster)
    ->ArgNames({"scale", "single"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
