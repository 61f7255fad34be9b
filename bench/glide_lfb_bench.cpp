// The Glide screen's frame-buffer lock on the processor, as the game uses it
// every frame: a write lock of the back buffer, its 2D layer drawn into the
// lock buffer (a panel along the bottom, a strip down the right and a few
// lines of text-like runs over the view), and the unlock that lays it onto
// the frame, at scales 1 and 3. Each frame's panel changes colour, so that
// every drawn tile is converted and copied again, as over a moving 3D view.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "glide/glide.h"
#include "guest_world.h"
#include "sys/platform.h"

namespace {
using namespace recomp;

constexpr uint32_t kInfo = 0x00580000;
constexpr uint32_t kWrite = 1, kBack = 1;

uint32_t glide(GuestContext& ctx, std::string_view name, const std::vector<uint32_t>& args) {
  for (auto it = args.rbegin(); it != args.rend(); ++it) ctx.push32(*it);
  ctx.push32(0);  // the return address
  resolve_glide(name)(ctx);
  return ctx.eax;
}

// The 2D layer of one frame in colour `colour`.
void draw_layer(GuestContext& ctx, uint32_t lfb, uint16_t colour) {
  std::vector<uint16_t> row(kGlideScreenWidth);
  for (uint32_t y = 0; y < kGlideScreenHeight; ++y) {
    copy_from_guest(ctx, row.data(), lfb + y * kLfbPitch, kLfbPitch);
    if (y >= 380) std::fill(row.begin(), row.end(), colour);
    std::fill(row.begin() + 580, row.end(), static_cast<uint16_t>(colour ^ 0x0841));
    if (y % 16 < 8 && y < 120)
      for (uint32_t x = 40; x < 400; x += 6) row[x] = row[x + 1] = row[x + 2] = 0xFFFF;
    copy_to_guest(ctx, lfb + y * kLfbPitch, row.data(), kLfbPitch);
  }
}

void BM_GlideLfbFrame(benchmark::State& state) {
  sys::set_env("RECOMP_SCALE", std::to_string(state.range(0)));
  bench::GuestWorld world;
  GuestContext& ctx = world.ctx;
  if (glide(ctx, "_grSstWinOpen@28", {0, 7, 0, 2, 0, 2, 1}) != 1) {
    state.SkipWithError("Glide didn't open");
    return;
  }
  uint16_t colour = 0x2945;
  for (auto _ : state) {
    glide(ctx, "_grLfbLock@24", {kWrite, kBack, 0, 0, 1, kInfo});
    draw_layer(ctx, ctx.read32(kInfo + 4), colour);
    glide(ctx, "_grLfbUnlock@8", {kWrite, kBack});
    colour = static_cast<uint16_t>(colour + 0x0821);
  }
  sys::unset_env("RECOMP_SCALE");
}

BENCHMARK(BM_GlideLfbFrame)->ArgName("scale")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
