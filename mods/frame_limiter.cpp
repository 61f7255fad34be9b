// The game's frame limiter waits on the tick count; this fix lets the
// runtime sleep until the next frame instead, at the game's rate or at 60
// frames a second where the game asks for 30. F9 cycles the three modes.
#include <cstdio>
#include <string>
#include <utility>

#include "host/host_state.h"
#include "kernel32/kernel32.h"
#include "host/script.h"
#include "mods.h"

namespace recomp::mods {

namespace {

constexpr uint64_t kModeCount = 3;
constexpr uint64_t kOriginal = 0, kDouble = 2;
const char* const kModeLabels[kModeCount] = {"Original", "30 FPS", "60 FPS"};

}  // namespace

void frame_limiter_hook(GuestContext& ctx) {
  const int32_t first = ctx.read_i32(ctx.esp + 4);
  const int32_t second = ctx.read_i32(ctx.esp + 8);
  const uint32_t presses = ctx.host->frame_limiter_key_count;
  const uint64_t option = mod_value(ctx, "frame_limiter").value_or(1);
  const uint64_t mode = (option + presses) % kModeCount;

  // F9's choice isn't kept: the launcher's own row is what the next run
  // starts with. Both counts live in the run's state, so every run starts
  // without a notice; they change only on the game thread (F9's key event
  // and the script's "f9" step run there), so a plain exchange is atomic.
  if (std::exchange(ctx.host->frame_limiter_keys_seen, presses) != presses)
    show_notice(std::string("Frame rate: ") + kModeLabels[mode]);

  if (first <= 0 || second <= 0 || mode == kOriginal) return call_replaced(ctx, kLimitFrameRate);

  if (ctx.trace_filter && *ctx.trace_filter == "frames" &&
      (ctx.read_i32(kLimiterFirstRate) != first || ctx.read_i32(kLimiterSecondRate) != second)) {
    std::printf("frame limits %d to %d a second\n", first, second);
    std::fflush(stdout);
  }
  ctx.write32(kLimiterFirstRate, static_cast<uint32_t>(first));
  ctx.write32(kLimiterSecondRate, static_cast<uint32_t>(second));

  pace_frame(ctx, second == 30 && mode == kDouble ? 60.0 : static_cast<double>(second));

  const uint32_t tick = guest_clock_ms(ctx);
  ctx.write32(kLimiterThisTick, tick);
  ctx.write32(kLimiterLastTick, tick);
  ctx.write32(kLimiterFrameWaited, 0);
  ctx.write32(kLimiterWaited, 0);
  answer_call(ctx, tick);
}

}  // namespace recomp::mods
