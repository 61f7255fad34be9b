// The effect pool's frame: StepEffects (count, queue the models, update every
// record) and DrawEffects (one square per particle) over a full pool of 450
// live records, the engine's calls standing in as functions that return at
// once. The floor is the same work as a plain C++ loop over host records.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "cpu/dispatch.h"
#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/shell/memory_blocks.h"
#include "guest_world.h"
#include "host/host_state.h"
#include "sys/platform.h"

namespace {
using namespace recomp;
using namespace game::exe;

constexpr uint32_t kPool = 0x08000000u;
constexpr int32_t kBlock = 3;
constexpr uint32_t kDriftEntry = 0x41f495u;  // the update's plain move

void returns_at_once(GuestContext& ctx) { ctx.esp += 4; }

struct World : bench::GuestWorld {
  World() {
    ctx.functions.set(RenderObjectTree.address, &returns_at_once);
    ctx.functions.set(RenderPolygon.address, &returns_at_once);
    ctx.write32(memory_block_entry(kBlock) + kBlockData, kPool);
    ctx.write32(kEffectPoolBlockIndex, kBlock);
    for (uint32_t k = 0; k < kEffectKindCount; ++k) ctx.write32(kEffectKindTable + 4 * k, kDriftEntry);
  }
  // Every record live and still (no velocity), forever (life 255).
  void fill(uint8_t effect_class) {
    for (int32_t i = 0; i < kEffectCount; ++i) {
      const uint32_t r = kPool + kEffectRecordSize * static_cast<uint32_t>(i);
      ctx.write32(r + kEffectInUse, 1);
      ctx.write32(r + kEffectZ, 1000);
      ctx.write8(r + kEffectLife, 255);
      ctx.write8(r + kEffectDelay, 0);
      ctx.write8(r + kEffectClass, effect_class);
    }
  }
};

World& world() {
  static World w;
  return w;
}

void BM_StepEffects(benchmark::State& state) {
  World& w = world();
  w.fill(kEffectActionModel);
  for (auto _ : state) benchmark::DoNotOptimize(StepEffects(w.ctx));
  state.SetItemsProcessed(state.iterations() * kEffectCount);
}
BENCHMARK(BM_StepEffects);

void BM_DrawEffects(benchmark::State& state) {
  World& w = world();
  w.fill(kEffectActionParticle);
  for (auto _ : state) benchmark::DoNotOptimize(DrawEffects(w.ctx));
  state.SetItemsProcessed(state.iterations() * kEffectCount);
}
BENCHMARK(BM_DrawEffects);

// The floor: the same records in host memory, the engine's call an indirect
// call that returns at once.
struct HostEffect {
  int32_t in_use, x, y, z, vx, vy, vz;
  uint8_t life, delay, effect_class;
};

__attribute__((noinline)) void host_draw(const HostEffect*) { benchmark::ClobberMemory(); }

void BM_PlainLoop(benchmark::State& state) {
  static std::array<HostEffect, kEffectCount> pool{};
  for (HostEffect& e : pool) e = {1, 0, 0, 1000, 0, 0, 0, 255, 0, kEffectActionModel};
  void (*volatile draw)(const HostEffect*) = &host_draw;
  for (auto _ : state) {
    int32_t live = 0;
    for (HostEffect& e : pool) {
      if (e.in_use == 0) continue;
      if (e.effect_class == 0 || e.effect_class == 2) ++live;
      if (e.delay == 0 && e.effect_class != 2 && e.effect_class != 3) draw(&e);
      if (e.life != 255) --e.life;
      e.x += e.vx, e.y += e.vy, e.z += e.vz;
    }
    benchmark::DoNotOptimize(live);
  }
  state.SetItemsProcessed(state.iterations() * kEffectCount);
}
BENCHMARK(BM_PlainLoop);

}  // namespace
