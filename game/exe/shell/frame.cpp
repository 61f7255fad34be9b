#include "exe/shell/frame.h"

#include "exe/shell/cd_music.h"

namespace game::exe {

namespace {

using GetTickCountFn = uint32_t();

constexpr int32_t kMsPerSecond = 1000;

uint32_t tick_count(GuestContext& ctx) {
  return call_guest<Stdcall, GetTickCountFn>(ctx, ctx.read32(kGetTickCountSlot));
}

// One tick counter: steps when more than `period` ms have passed since its
// last step, once however long the gap.
void step_counter(GuestContext& ctx, uint32_t now, uint32_t time, uint32_t count, uint32_t period) {
  if (now - ctx.read32(time) <= period) return;
  ctx.write32(time, now);
  ctx.write8(count, static_cast<uint8_t>(ctx.read8(count) + 1));
}

}  // namespace

GUEST_BODY(MeasureFrameTime)(GuestContext& ctx) {
  const uint32_t now = tick_count(ctx);
  step_counter(ctx, now, kTick5msTime, kTick5msCount, 5);
  step_counter(ctx, now, kTick20msTime, kTick20msCount, 20);
  step_counter(ctx, now, kTick100msTime, kTick100msCount, 100);
  step_counter(ctx, now, kTick300msTime, kTick300msCount, 300);
}

GUEST_BODY(LimitFrameRate)(GuestContext& ctx, int32_t rate_a, int32_t rate_b) {
  ctx.write32(kFrameRateA, static_cast<uint32_t>(rate_a));
  ctx.write32(kFrameRateB, static_cast<uint32_t>(rate_b));
  const uint32_t now = tick_count(ctx);
  ctx.write32(kFrameLastTick, now);
  if (rate_a == 0) {
    debug_log(ctx, "frame rate 0");
    return;
  }
  // The second rate sets the wait: 0 would divide by zero, and a negative
  // one gives a period that, taken against the unsigned tick difference,
  // waits some 49 days. Such a call is refused as a first rate of 0 is;
  // every caller passes rates of 10 and more.
  if (rate_b < 1) {
    debug_log(ctx, "frame rate below 1");
    return;
  }
  const uint32_t start = ctx.read32(kFrameStart);
  // Compared unsigned, as the tick difference is: a first rate from -1 to
  // -1000 gives a period that is never reached, and the second rate decides.
  const uint32_t elapsed = now - start;
  const auto period_a = static_cast<uint32_t>(kMsPerSecond / rate_a);
  const auto period_b = static_cast<uint32_t>(kMsPerSecond / rate_b);
  if (elapsed < period_a && elapsed < period_b) {
    // The frame start stays where it was: the next call measures from it.
    uint32_t tick = now;
    while (tick - start < period_b) {
      tick = tick_count(ctx);
      ctx.write32(kFrameLastTick, tick);
    }
    ctx.write32(kFrameStatus, 0);
    ctx.write32(kFrameWaited, 1);
    return;
  }
  ctx.write32(kFrameStart, now);
  ctx.write32(kFrameStatus, 0);
  ctx.write32(kFrameWaited, 0);
}

GUEST_BODY(ResetFrameTimer)(GuestContext& ctx) {
  ctx.write32(kFrameTimerReset, 1);
  ctx.write32(kFrameStart, 0);
  ctx.write32(kFrameStatus, 0);
  ctx.write32(kFrameWaited, 0);
  return 0;
}

GUEST_BODY(GetFrameWaited)(GuestContext& ctx) { return ctx.read_i32(kFrameStatus); }

}  // namespace game::exe
