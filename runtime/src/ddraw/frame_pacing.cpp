// Frame pacing after a Flip or a buffer swap.
#include "ddraw/frame_pacing.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "ddraw/ddraw.h"
#include "host/host_state.h"
#include "kernel32/kernel32.h"
#include "host/script.h"
#include "video/video.h"
#include "sys/platform.h"

namespace recomp {

namespace {

constexpr uint64_t kHeadlessFrameNs = 16'667'000;

// The time from `then` to `now`, 0 when `then` lies ahead: the frame
// limiter sets its last paced frame to the frame it is due to begin, which
// can be later than now, and an unsigned difference would wrap to centuries.
uint64_t since(uint64_t now, uint64_t then) { return now > then ? now - then : 0; }

// The interval to pace to: the game's own while it keeps pacing, else the
// display's.
uint64_t frame_interval(const FramePacing& pacing, uint64_t display_ns, uint64_t now) {
  if (pacing.game_pace && since(now, pacing.game_pace->last_frame_ns) < kGamePaceHoldNs)
    return pacing.game_pace->interval_ns;
  return display_ns;
}

// 0.9 x the interval, formed in single-precision seconds.
uint64_t nine_tenths(uint64_t interval_ns) {
  const float seconds = 0.9f * static_cast<float>(static_cast<double>(interval_ns) / 1e9);
  return static_cast<uint64_t>(static_cast<double>(seconds) * 1e9);
}

}  // namespace

FramePacing& frame_pacing(HostState& host) {
  if (!host.pacing) host.pacing = std::make_shared<FramePacing>();
  return *host.pacing;
}

void wait_next_frame(GuestContext& ctx) {
  HostState& host = *ctx.host;
  FramePacing& pacing = frame_pacing(host);
  DirectDrawState& ddraw = ddraw_state(ctx);
  VideoState* video = host.video.get();

  const uint64_t display_ns = video ? display_frame_interval(*video) : kHeadlessFrameNs;
  const bool vsync = video && video->vsync;
  uint64_t now = sys::monotonic_ns();
  const uint64_t interval = frame_interval(pacing, display_ns, now);
  pacing.frame_paced = true;

  uint64_t deadline;
  if (vsync) {
    const uint64_t half = display_ns / 2;
    const uint64_t after_shown = video->last_present_ns + (interval > half ? interval - half : 0);
    deadline = std::max(after_shown, ddraw.previous_deadline_ns + nine_tenths(interval));
  } else {
    deadline = ddraw.last_frame_ns + interval;
  }

  if (deadline > now) {
    sys::sleep_ns(deadline - now);
    const uint64_t woke = sys::monotonic_ns();
    pacing.sleep_seconds += static_cast<double>(since(woke, now)) / 1e9;
    now = woke;
  }

  ddraw.previous_deadline_ns = deadline;
  // A test script that fixes the game's clock (its "clock:" step) moves that
  // clock on by one frame for every picture, so a scripted run sees the same
  // time at the same frame whatever the host's speed; the host's own clock,
  // which the pacing above reads, is not touched.
  guest_frame_shown(host);
  const float frame_ms = static_cast<float>(static_cast<double>(since(now, ddraw.last_frame_ns)) / 1e6);
  ddraw.last_frame_ns = now;

  if (ctx.trace_filter && *ctx.trace_filter == "frames") std::printf("frame took %.1f ms\n", frame_ms);
  if (host.script && !host.script->pending.empty() && pacing.frame_times.size() < kMaxRunFrameTimes)
    pacing.frame_times.push_back(frame_ms);
  if (video) video->frame_times.add(frame_ms);
}

}  // namespace recomp
