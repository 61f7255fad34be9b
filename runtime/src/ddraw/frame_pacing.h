// Pacing after every finished picture (a DirectDraw Flip or a Glide buffer
// swap): holds the game to the display's period, or to the rate its own frame
// limiter asked for, and measures every frame's time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cpu/guest_context.h"

namespace recomp {

struct HostState;

inline constexpr size_t kMaxRunFrameTimes = 65536;
inline constexpr uint64_t kGamePaceHoldNs = 250'000'000;  // a game pace counts this long after its last frame

// The rate the game's frame limiter paces to.
struct GamePace {
  uint64_t interval_ns = 0;
  uint64_t last_frame_ns = 0;  // when it last paced a frame
};

struct FramePacing {
  std::optional<GamePace> game_pace;
  bool frame_paced = false;        // a flip or swap paced since the limiter last ran
  double sleep_seconds = 0;        // slept by pacing and sleeping calls
  std::vector<float> frame_times;  // ms, for the test script's report; at most kMaxRunFrameTimes
};

// The run's pacing record, made on first use.
FramePacing& frame_pacing(HostState& host);

// Waits for the next frame's deadline and records the frame's time.
void wait_next_frame(GuestContext& ctx);

}  // namespace recomp
