// The VISN decoder against the plain reference of the tests: a 256 x 256
// texture of 4:2:0 macroblocks, in nanoseconds per pixel.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/visn/visn.h"
#include "guest_world.h"
#include "visn_reference.h"

namespace {
using namespace recomp;
namespace engine = game::engine::ENGINE_NS;

// Decodes one encoded image over and over with the engine, then computes the same pixels with the
// reference. VisnWorld creates the blocks, plants the tables, runs the decoder's setup and copies
// the encoded image into guest memory once. Both benchmarks start from that block list, so they
// work on the same picture.
constexpr uint32_t kImage = 0x08800000u;
constexpr uint32_t kSlot = 0x08900000u;
constexpr int kSide = 256;
constexpr int kMacroblocks = (kSide / 16) * (kSide / 16);

struct VisnWorld : bench::GuestWorld {
  // Six blocks for each macroblock, 1536 in all. The initialiser runs before the constructor body,
  // which encodes them.
  std::vector<visn_reference::Block> blocks = visn_reference::blocks(6 * kMacroblocks, 5);
  VisnWorld() {
    visn_reference::plant_image_tables<engine::Visn>(ctx);
    engine::visn_setup(ctx, 0x565);
    const std::vector<uint8_t> image = visn_reference::encode(blocks, kSide, kSide, 0);
    copy_to_guest(ctx, kImage, image.data(), static_cast<uint32_t>(image.size()));
  }
};

VisnWorld& world() {
  static VisnWorld w;
  return w;
}

void BM_VisnDecode(benchmark::State& state) {
  GuestContext& ctx = world().ctx;
  for (auto _ : state) benchmark::DoNotOptimize(engine::visn_decode(ctx, kImage, kSlot, kSide, false));
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_VisnDecode);

void BM_VisnReference(benchmark::State& state) {
  const auto& blocks = world().blocks;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int m = 0; m < kMacroblocks; ++m) {
      std::array<int32_t, 64> s[6];
      for (int b = 0; b < 6; ++b) s[b] = visn_reference::ref_samples(blocks[6 * m + b]);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          // One chroma sample serves 2 x 2 pixels: x = 5, y = 9 takes sample 34.
          const int chroma = (y / 2) * 8 + x / 2;
          // Blocks 0 and 1 hold chroma, 2 to 5 the luma quarters; that same pixel reads block 4,
          // sample 13.
          sum += visn_reference::ref_pixel(s[2 + (y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8], s[0][chroma], s[1][chroma]);
        }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_VisnReference);

}  // namespace
