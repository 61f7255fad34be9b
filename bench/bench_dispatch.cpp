// The cost of the calls every translated function makes: dispatch by guest
// address (virtual calls, import calls, cross-module calls), typed routine
// calls through the guest stack, and the guest heap's allocate/free pair.
// A plain indirect call through a host function pointer is the floor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "cpu/dispatch.h"
#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "guest_world.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "sys/platform.h"

namespace {
using namespace recomp;

// About as many translated functions as the game has.
constexpr uint32_t kFunctions = 9000;
constexpr uint32_t kFirstFunction = 0x401000;
constexpr uint32_t kFunctionStride = 0x30;

// A translated function that does next to nothing: bumps EAX and returns
// (RET removes the return address).
void trivial(GuestContext& ctx) {
  ctx.eax += 1;
  ctx.esp += 4;
}

// An emulated function taking no arguments, like GetTickCount.
void emulated_tick(GuestContext& ctx) {
  ctx.eax += 1;
  ctx.esp += 4;
}

GUEST_ROUTINE(BenchAdd, 0x00600000, Stdcall, uint32_t(uint32_t a, uint32_t b));
GUEST_BODY(BenchAdd)(GuestContext& ctx, uint32_t a, uint32_t b) { return a + b; }

// One guest world for the whole program, set up as the game thread does.
struct World : bench::GuestWorld {
  uint32_t tick_slot = 0;

  World() {
    for (uint32_t i = 0; i < kFunctions; ++i) ctx.functions.set(kFirstFunction + i * kFunctionStride, &trivial);
    // A realistic slot table: a few hundred imports, the one called in the middle.
    for (int i = 0; i < 200; ++i) register_import_slot(ctx.import_slots, "filler", &emulated_tick);
    tick_slot = register_import_slot(ctx.import_slots, "kernel32.dll!GetTickCount", &emulated_tick);
    for (int i = 0; i < 200; ++i) register_import_slot(ctx.import_slots, "filler", &emulated_tick);
  }
};

World& world() {
  static World w;
  return w;
}

void BM_CallGuestAddress_OneTarget(benchmark::State& state) {
  GuestContext& ctx = world().ctx;
  const uint32_t target = kFirstFunction + (kFunctions / 2) * kFunctionStride;
  for (auto _ : state) {
    ctx.push32(0);
    call_guest_address(ctx, target);
  }
  benchmark::DoNotOptimize(ctx.eax);
}
BENCHMARK(BM_CallGuestAddress_OneTarget);

// Targets spread over the whole map, as the game's virtual calls are.
void BM_CallGuestAddress_SpreadTargets(benchmark::State& state) {
  GuestContext& ctx = world().ctx;
  uint32_t i = 0;
  for (auto _ : state) {
    // A stride coprime to the count walks every function in a scattered order.
    i += 4327;
    if (i >= kFunctions) i -= kFunctions;
    ctx.push32(0);
    call_guest_address(ctx, kFirstFunction + i * kFunctionStride);
  }
  benchmark::DoNotOptimize(ctx.eax);
}
BENCHMARK(BM_CallGuestAddress_SpreadTargets);

void BM_CallGuestAddress_ImportSlot(benchmark::State& state) {
  GuestContext& ctx = world().ctx;
  const uint32_t target = world().tick_slot;
  for (auto _ : state) {
    ctx.push32(0);
    call_guest_address(ctx, target);
  }
  benchmark::DoNotOptimize(ctx.eax);
}
BENCHMARK(BM_CallGuestAddress_ImportSlot);

void BM_PlainIndirectCall(benchmark::State& state) {
  GuestContext& ctx = world().ctx;
  GuestFn fn = &trivial;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn);  // keeps the call indirect
    ctx.push32(0);
    fn(ctx);
  }
  benchmark::DoNotOptimize(ctx.eax);
}
BENCHMARK(BM_PlainIndirectCall);

// A typed call: arguments onto the guest stack, the map probe of a direct
// call, the adapter reading them back and removing them.
void BM_TypedRoutineCall(benchmark::State& state) {
  GuestContext& ctx = world().ctx;
  uint32_t a = 1;
  for (auto _ : state) {
    a = BenchAdd(ctx, a, 3u);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_TypedRoutineCall);

void BM_GuestAllocFree(benchmark::State& state) {
  GuestContext& ctx = world().ctx;
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    uint32_t block = guest_alloc(ctx, size);
    benchmark::DoNotOptimize(block);
    guest_free(ctx, block);
  }
}
BENCHMARK(BM_GuestAllocFree)->Arg(24)->Arg(1000);

}  // namespace
