// SHA-256 over a large buffer: the portable routine and the SHA instructions.
#include <benchmark/benchmark.h>

#include <vector>

#include "sys/sha256.h"

namespace {

// Hashes one shared 64 MiB buffer with each block routine and reports the bytes per second. Both
// benchmarks go through hash_with, which takes the routine as an argument, and the buffer is
// filled once from a fixed seed, so both hash the same bytes.
const std::vector<uint8_t>& buffer() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(64u << 20);  // 64 MiB, about the size of the game's modules together
    uint32_t x = 12345;
    // Takes the top byte of each step, because the low bits of a generator modulo a power of two
    // repeat after short periods.
    for (uint8_t& b : d) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    return d;
  }();
  return data;
}

void hash_with(benchmark::State& state, recomp::Sha256Blocks routine) {
  const std::vector<uint8_t>& data = buffer();
  for (auto _ : state) {
    recomp::Sha256 sha(routine);
    sha.update(data.data(), data.size());
    benchmark::DoNotOptimize(sha.final());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_Sha256Portable(benchmark::State& state) { hash_with(state, recomp::sha256_blocks_portable); }
void BM_Sha256Instructions(benchmark::State& state) {
  // Tested before hash_with, so the instruction routine is not entered on a processor that lacks
  // it.
  if (!recomp::sha256_instructions_available()) {
    state.SkipWithError("this processor has no SHA instructions");
    return;
  }
  hash_with(state, recomp::sha256_blocks_instructions);
}

BENCHMARK(BM_Sha256Portable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256Instructions)->Unit(benchmark::kMillisecond);

}  // namespace
