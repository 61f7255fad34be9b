// One animated value per step: a track instance's FindKeys followed by its
// evaluation, for tracks A (scalar, linear), C (quaternion, spherical linear
// into a matrix) and F (quaternion, spherical quadrangle into a matrix), on
// 64 keys with the owner's time moving forward by a fifth of a key each step
// and starting over at the end. Beside them the same search and linear
// interpolation as a plain C++ loop over host floats, the floor of what the
// work costs. Figures are nanoseconds per evaluation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../guest_world.h"
#include "cpu/dispatch.h"
#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "exe/objects/key_evaluation.h"
#include "exe/objects/key_tracks.h"
#include "exe/objects/maths.h"
#include "exe/objects/streamables.h"
#include "exe/objects/track_keys.h"
#include "exe/shell/crt_entries.h"

namespace {
using namespace recomp;
using namespace game::exe;

constexpr uint32_t kKeyCount = 64;
constexpr float kStep = 0.2f;
constexpr uint32_t kTrack = 0x08000000u;
constexpr uint32_t kKeys = 0x08001000u;
constexpr uint32_t kInstance = 0x08100000u;
constexpr uint32_t kInstanceTable = 0x08100100u;
constexpr uint32_t kOwner = 0x08100200u;
constexpr uint32_t kOwnerTimeTable = 0x08100300u;
constexpr uint32_t kOut = 0x08100400u;
constexpr uint32_t kCode = 0x7e000000u;  // the host functions below

float g_now = 0.0f;

void owner(GuestContext& ctx) {
  detail::Shape<Thiscall, uint32_t(uint32_t)>::serve(ctx, [](GuestContext&, uint32_t) { return kOwner; });
}
void owner_time(GuestContext& ctx) {
  detail::Shape<Thiscall, double(uint32_t)>::serve(ctx, [](GuestContext&, uint32_t) { return double{g_now}; });
}
void cast(GuestContext& ctx) {
  detail::Shape<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>::serve(
      ctx, [](GuestContext&, uint32_t object, uint32_t, uint32_t, uint32_t, uint32_t) { return object; });
}
template <double (*F)(double)>
void maths(GuestContext& ctx) {
  detail::Shape<Cdecl, double(double)>::serve(ctx, [](GuestContext&, double x) { return F(x); });
}
double c_sin(double x) { return std::sin(x); }
double c_cos(double x) { return std::cos(x); }
double c_acos(double x) { return std::acos(x); }
double c_atan2(double y, double x) { return std::atan2(y, x); }
void atan2_fn(GuestContext& ctx) {
  detail::Shape<Cdecl, double(double, double)>::serve(ctx, [](GuestContext&, double y, double x) { return c_atan2(y, x); });
}

struct World : bench::GuestWorld {
  World() {
    ctx.functions.set(kCode, &owner);
    ctx.functions.set(kCode + 16, &owner_time);
    ctx.functions.set(kCode + 32, &cast);
    ctx.functions.set(kCode + 48, &maths<c_sin>);
    ctx.functions.set(kCode + 64, &maths<c_cos>);
    ctx.functions.set(kCode + 80, &maths<c_acos>);
    ctx.functions.set(kCode + 96, &atan2_fn);
    ctx.write32(kDynamicCastSlot, kCode + 32);
    ctx.write32(kSinSlot, kCode + 48);
    ctx.write32(kCosSlot, kCode + 64);
    ctx.write32(kAcosSlot, kCode + 80);
    ctx.write32(kAtan2Slot, kCode + 96);
    ctx.write_f32(kSmallestSpan, 1e-4f);
    ctx.write_f32(kParameterZero, 0.0f);
    ctx.write_f32(kSwitchPoint, 0.5f);
    ctx.write_f64(kOppositeAngleA, 3.14159265358979);
    ctx.write_f64(kOppositeAngleB, 0.5);
    ctx.write_f64(kBlendEpsilon, 1e-6);
    ctx.write_f64(kInverseZero, 0.0);
    ctx.write_f64(kBlendOne, 1.0);
    ctx.write_f32(kSquadC1, 1.0f);
    ctx.write_f32(kSquadC2, 2.0f);
    ctx.write_f32(kControlFactor, -0.25f);
    ctx.write_f64(kQuaternionScale, 2.0);
    ctx.write_f64(kQuaternionOne, 1.0);
    // The instance asks its owner (slot 3) for the time (interface +80, slot 7).
    ctx.write32(kInstanceTable + 12, kCode);
    ctx.write32(kInstance, kInstanceTable);
    ctx.write32(kOwner + kPlaybackTimeInterface, kOwnerTimeTable);
    ctx.write32(kOwnerTimeTable + kPlaybackTimeSlot, kCode + 16);
  }

  // A track of `keys` keys of the class, at time i for key i, and the
  // instance on its first two keys.
  void track(const TrackClass& t, uint32_t key_time_routine) {
    ctx.write32(t.key.table + kKeyTimeSlot, key_time_routine);
    ctx.write32(kKeys - 4, kKeyCount);
    for (uint32_t i = 0; i < kKeyCount; ++i) {
      const uint32_t key = kKeys + i * t.key.size;
      call_guest<Thiscall, uint32_t(uint32_t)>(ctx, t.key.constructor, key);
      ctx.write_f32(key + kKeyTime, static_cast<float>(i));
      const double a = 0.1 * i;
      const float q[4] = {0.0f, static_cast<float>(std::sin(a)), 0.0f, static_cast<float>(std::cos(a))};
      for (uint32_t v = 0; v < t.key.streamed_floats; ++v)
        ctx.write_f32(key + kKeyValue + 4 * v, t.key.streamed_floats == 1 ? static_cast<float>(i * i) : q[v]);
    }
    ctx.write32(kTrack + kTrackKeyCount, kKeyCount);
    ctx.write32(kTrack + kTrackKeys, kKeys);
    if (t.squad) ComputeTrackFControlQuaternions(ctx, kTrack);
    ctx.write32(kInstance + kBindSource, kTrack);
    ctx.write32(kInstance + kInstancePrevKey, kKeys);
    ctx.write32(kInstance + kInstanceNextKey, kKeys + t.key.size);
  }
};

template <class Find, class Evaluate>
void run(benchmark::State& state, const TrackClass& t, uint32_t key_time, const Find& find, const Evaluate& evaluate) {
  World world;
  world.track(t, key_time);
  GuestContext& ctx = world.ctx;
  // A check first: track A at 2.5 lies halfway between 4 and 9.
  g_now = 2.5f;
  find(ctx, kInstance + kInstanceValueInterface, g_now);
  evaluate(ctx, kInstance, kOut, 0u, 0u);
  if (t.key.streamed_floats == 1 && ctx.read_f32(kOut) != 6.5f) {
    state.SkipWithError("the track evaluated to an unexpected value");
    return;
  }
  g_now = 0.0f;
  for (auto _ : state) {
    g_now += kStep;
    if (g_now >= kKeyCount - 1) g_now = 0.0f;
    find(ctx, kInstance + kInstanceValueInterface, g_now);
    evaluate(ctx, kInstance, kOut, 0u, 0u);
    benchmark::DoNotOptimize(ctx.read32(kOut));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_TrackA(benchmark::State& state) {
  run(state, kTrackA, GetScalarKeyTime.address, FindKeysA, EvaluateScalarTrack);
}
void BM_TrackC(benchmark::State& state) {
  run(state, kTrackC, GetQuaternionKeyTime.address, FindKeysC, EvaluateQuaternionTrack);
}
void BM_TrackF(benchmark::State& state) {
  run(state, kTrackF, GetQuaternionKeyBTime.address, FindKeysF, EvaluateQuaternionSquadTrack);
}

// The same key search and linear interpolation over host floats.
void BM_TrackPlainLoop(benchmark::State& state) {
  std::vector<float> times(kKeyCount), values(kKeyCount);
  for (uint32_t i = 0; i < kKeyCount; ++i) times[i] = static_cast<float>(i), values[i] = static_cast<float>(i * i);
  size_t prev = 0, next = 1;
  float now = 0.0f, out = 0.0f;
  for (auto _ : state) {
    now += kStep;
    if (now >= kKeyCount - 1) now = 0.0f;
    if (times[prev] > now) {
      while (prev > 0 && times[prev] > now) --prev;
      next = prev + 1;
    } else if (!(times[next] >= now)) {
      while (next < kKeyCount - 1 && !(times[next] >= now)) ++next;
      prev = next - 1;
    }
    const double u = static_cast<float>((double{now} - times[prev]) / (double{times[next]} - times[prev]));
    out = static_cast<float>((double{values[next]} - values[prev]) * u + values[prev]);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TrackA)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TrackC)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TrackF)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TrackPlainLoop)->Unit(benchmark::kNanosecond);

}  // namespace
