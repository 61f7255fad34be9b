// A screen picture made into a PNG file, as a test script's shot makes one:
// 640 x 480 pixels, and the program's own scale of 1920 x 1440.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "video/png.h"

namespace {

void BM_EncodePng(benchmark::State& state) {
  const uint32_t width = 640 * uint32_t(state.range(0)), height = 480 * uint32_t(state.range(0));
  std::vector<uint8_t> pixels(size_t{width} * height * 3);
  uint32_t x = 12345;
  for (uint8_t& b : pixels) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  for (auto _ : state) benchmark::DoNotOptimize(recomp::encode_png(width, height, pixels));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

BENCHMARK(BM_EncodePng)->ArgName("scale")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
