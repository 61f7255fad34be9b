// The software engine's span routines filling a whole 640 x 480 frame with one
// polygon, in nanoseconds per pixel: the two flat fills (solid, recorded in
// the span buffer; half-translucent) and the textured families A
// (perspective), B (affine), F (colour-keyed) and H (additive blend), each
// beside a plain C++ loop doing the same copy or blend over host arrays.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "cpu/dispatch.h"
#include "engine/geometry/clipping.h"
#include "engine/textures/texture_cache.h"
#include "engine/software/software.h"
#include "guest_world.h"
#include "software_image.h"

namespace {
using namespace recomp;
namespace engine = game::engine::ENGINE_NS;
using Software = engine::Software;

// Draws one polygon over the whole view with each guest span routine and times it per pixel,
// beside host loops of similar work. World plants the software image, has the guest code build its
// tables and writes the edge rows once; each frame then starts a new pass and calls the chosen
// routine by guest address. The host loops share the arrays in Plain and touch no guest memory.
constexpr int32_t kWidth = 640, kHeight = 480, kPitch = 2 * kWidth;
constexpr uint32_t kFrame = 0x04000000u, kPool = 0x05000000u, kSlot = 0x06000000u;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// Answers every texture request with the one planted slot, in EBX and in kSpanTexelBase, then
// drops the return address as RET would.
void touch_texture(GuestContext& ctx) {
  ctx.ebx = kSlot;
  ctx.write32(Software::kSpanTexelBase, kSlot);
  ctx.esp += 4;
}

// The pushed zero takes the place of a return address, which the callee's return removes, so ESP
// is back where it was after a routine without stack arguments.
void call_at(GuestContext& ctx, uint32_t address) {
  ctx.push32(0);
  call_guest_address(ctx, address);
}

struct World : bench::GuestWorld {
  World() {
    ctx.esp = 0x00800000u;
    ctx.fpu_control = 0x0C7F;
    ctx.functions.set(engine::TextureCache::kTouchTexture, &touch_texture);
    ctx.write32(Software::kFrameOrigin, kFrame);
    ctx.write32(Software::kFramePitch, kPitch);
    ctx.write32(Software::kViewHeight, kHeight);
    ctx.write32(Software::kLastColumn, kWidth - 1);
    ctx.write32(Software::kLastLine, kHeight - 1);
    ctx.write32(Software::kSpanPoolBase, kPool);
    ctx.write32(Software::kBitsPerPixel, 16);
    engine::plant_software_image(ctx);
    for (uint32_t i = 0; i < game::engine::kToleranceEntries; ++i) ctx.write32(Software::kToleranceTable2 + 4 * i, 0);
    ctx.write32(Software::kCurrentToleranceTable, Software::kToleranceTable2);
    call_at(ctx, Software::kInitSpanLists);
    call_at(ctx, Software::kBuildReciprocalTables);
    call_at(ctx, Software::kBuildBlendTables565);
    // The product is cut to 32 bits and its high half becomes the texel: index 2 gives 0x3C6EF362,
    // then 0x3C6E, and with the low bit set 0x3C6F. Plain fills its texture by the same formula,
    // so both sides read the same texels.
    for (uint32_t i = 0; i < 256 * 256; ++i) ctx.write16(kSlot + 2 * i, static_cast<uint16_t>(i * 2654435761u >> 16) | 1);
    // One polygon over the whole view: u across, v down, one depth.
    ctx.write32(Software::kEdgeFirstLine, 0);
    // The end line is exclusive, 480, whereas kLastLine above holds the last valid line, 479.
    ctx.write32(Software::kEdgeEndLine, kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
      const uint32_t row = Software::kEdgeLeft + 4 * y;
      ctx.write32(row, 0);
      ctx.write32(row + game::engine::kRowRightX, kWidth - 1);
      ctx.write_f32(row + game::engine::kRowLeftKey, 0.5f);
      ctx.write_f32(row + game::engine::kRowRightKey, 0.5f);
      ctx.write32(row + game::engine::kRowLeftU, 0);
      ctx.write32(row + game::engine::kRowRightU, 300u << 16);
      ctx.write32(row + game::engine::kRowLeftV, y << 15);
      ctx.write32(row + game::engine::kRowRightV, (y + 40) << 15);
    }
  }
  // One frame: the span lists emptied (a new pass), then the polygon.
  void frame(uint32_t routine) {
    ctx.write32(Software::kSpanPassStamp, ctx.read32(Software::kSpanPassStamp) + 1);
    // The reset is timed as part of the frame; the plain loops have no matching step.
    call_at(ctx, Software::kResetSpanLists);
    // The same colour that the plain solid fill writes.
    ctx.write32(Software::kFlatColourWord, 0x0000F81Fu);
    call_at(ctx, routine);
  }
};

World& world() {
  static World w;
  return w;
}

void run_frames(benchmark::State& state, uint32_t routine) {
  World& w = world();
  for (auto _ : state) w.frame(routine);
  state.SetItemsProcessed(state.iterations() * kPixels);
  // Rate and invert together turn the pixel total into seconds per pixel, which the console prints
  // with an SI suffix, such as 1.2n for 1.2 nanoseconds.
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPixels), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FillSpanSolid(benchmark::State& state) { run_frames(state, Software::kFillSpanSolid); }
void BM_FillSpanHalf565(benchmark::State& state) { run_frames(state, Software::kFillSpanHalf565); }
void BM_SpansPerspectiveA(benchmark::State& state) { run_frames(state, Software::kDrawSpansPerspectiveA); }
void BM_SpansTexturedB(benchmark::State& state) { run_frames(state, Software::kDrawSpansTexturedB); }
void BM_SpansKeyedF(benchmark::State& state) { run_frames(state, Software::kDrawSpansTexturedF); }
void BM_SpansBlendH(benchmark::State& state) { run_frames(state, Software::kDrawSpansBlendH); }
BENCHMARK(BM_FillSpanSolid);
BENCHMARK(BM_FillSpanHalf565);
BENCHMARK(BM_SpansPerspectiveA);
BENCHMARK(BM_SpansTexturedB);
BENCHMARK(BM_SpansKeyedF);
BENCHMARK(BM_SpansBlendH);

// ---- plain C++ loops over host arrays doing the same work ----
struct Plain {
  std::vector<uint16_t> frame = std::vector<uint16_t>(kPixels);
  std::vector<uint16_t> texture = std::vector<uint16_t>(256 * 256);
  // Stays all zero, so the additive loop pays for the lookup but its sum is left unchanged by the
  // OR.
  std::array<uint32_t, 8192> blend{};
  Plain() {
    // With the low bit set no texel is zero, so the keyed loop's test passes at every pixel and
    // each one is copied.
    for (uint32_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint16_t>(i * 2654435761u >> 16) | 1;
  }
};
Plain& plain() {
  static Plain p;
  return p;
}

// Walks the frame with the u and v of the guest polygon and lets pixel combine the old frame value
// with the texel. Being a template, it lets the compiler inline the lambda instead of calling it
// for each pixel.
template <class Pixel>
void plain_textured(benchmark::State& state, Pixel pixel) {
  Plain& p = plain();
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      uint32_t u = 0, v = static_cast<uint32_t>(y) << 15;
      // Dividing by 639 steps brings the last column to the right edge's values, bar the
      // truncation: du is 30768, and 639 steps give 19660752, just under 300 << 16.
      const uint32_t du = (300u << 16) / (kWidth - 1), dv = (40u << 15) / (kWidth - 1);
      uint16_t* line = &p.frame[static_cast<size_t>(y) * kWidth];
      // The masks wrap both coordinates at 256 and keep the index inside the texture. A v of
      // 0x38000, 3.5 texels, gives 0x300, the start of row 3.
      for (int32_t x = 0; x < kWidth; ++x, u += du, v += dv)
        line[x] = pixel(line[x], p.texture[((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF)]);
    }
    benchmark::DoNotOptimize(p.frame.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPixels), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainSpanSolidFill(benchmark::State& state) {
  Plain& p = plain();
  for (auto _ : state) {
    std::fill(p.frame.begin(), p.frame.end(), uint16_t{0xF81F});
    benchmark::DoNotOptimize(p.frame.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
void BM_PlainSpanHalfBlend(benchmark::State& state) {
  Plain& p = plain();
  for (auto _ : state) {
    // The mask clears the bit that the shift moves from one channel into the next: the lowest red
    // bit, 0x0800, would otherwise become the top green bit, 0x0400.
    for (uint16_t& d : p.frame) d = static_cast<uint16_t>(((d >> 1) & 0x7BEF) + 0x7C0F);
    benchmark::DoNotOptimize(p.frame.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
void BM_PlainSpanTexturedCopy(benchmark::State& state) {
  plain_textured(state, [](uint16_t, uint16_t t) { return t; });
}
void BM_PlainSpanKeyedCopy(benchmark::State& state) {
  plain_textured(state, [](uint16_t d, uint16_t t) { return t != 0 ? t : d; });
}
void BM_PlainSpanAddBlend(benchmark::State& state) {
  const auto& table = plain().blend;
  plain_textured(state, [&table](uint16_t d, uint16_t t) {
    // XOR of both inputs and their sum leaves the carry into each bit; bits 5, 11 and 16 are the
    // carries out of blue, green and red. Two texels of 0x001F add to 0x3E and give index 0x20.
    // The largest index is 0x822, inside the table.
    const uint32_t s = uint32_t{d} + t, c = d ^ t ^ s;
    return static_cast<uint16_t>(s | table[((c & 0x10820u) >> 15) | (c & 0x820u)]);
  });
}
BENCHMARK(BM_PlainSpanSolidFill);
BENCHMARK(BM_PlainSpanHalfBlend);
BENCHMARK(BM_PlainSpanTexturedCopy);
BENCHMARK(BM_PlainSpanKeyedCopy);
BENCHMARK(BM_PlainSpanAddBlend);

}  // namespace
