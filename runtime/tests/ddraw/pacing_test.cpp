// Frame pacing under a fake clock: the display's period with and without
// vsync, the game's own frame limiter and its fading out, late frames, the
// trace line and the frame-time lists.
#include <memory>
#include <string>

#include "display_test.h"
#include "kernel32/kernel32.h"
#include "host/script.h"

namespace {
using namespace recomp;
using namespace recomp::display_test;
using ::testing::ElementsAre;
using ::testing::FloatNear;

constexpr uint64_t kDisplayNs = 16'667'000;

class PacingTest : public DisplayTest {
 protected:
  // A window-less video state: the display period is the default one.
  VideoState& video(bool vsync) {
    host().video = std::make_shared<VideoState>();
    host().video->vsync = vsync;
    return *host().video;
  }
  FramePacing& pacing() { return frame_pacing(host()); }
  DirectDrawState& ddraw() { return *host().ddraw; }
  uint64_t start() const { return host_start; }

  const uint64_t host_start = now;
};

TEST_F(PacingTest, HeadlessFlipsAreOneDisplayPeriodApart) {
  const uint32_t p = primary(true);
  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  EXPECT_EQ(now, start() + kDisplayNs);
  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  EXPECT_EQ(now, start() + 2 * kDisplayNs);
  now += 5 * kMs;  // the game's own work counts towards the period
  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  EXPECT_EQ(now, start() + 3 * kDisplayNs);
  EXPECT_THAT(sleeps, ElementsAre(kDisplayNs, kDisplayNs, kDisplayNs - 5 * kMs));
  EXPECT_NEAR(pacing().sleep_seconds, (3 * kDisplayNs - 5 * kMs) / 1e9, 1e-12);
  EXPECT_EQ(ddraw().last_frame_ns, now);
  EXPECT_EQ(screen_source(host()).last_frame_ns(), now);
}

TEST_F(PacingTest, AFrameAtItsDeadlineDoesNotSleep) {
  direct_draw();
  now += kDisplayNs;
  wait_next_frame(ctx);
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(ddraw().previous_deadline_ns, now);
}

// Under a script's clock every paced frame moves the game's time on by a
// frame at least.
TEST_F(PacingTest, APacedFrameMovesTheScriptsClockOnByAFrame) {
  direct_draw();
  start_scripted_clock(host(), 1000);
  wait_next_frame(ctx);
  EXPECT_EQ(host().clocks.scripted_ns, 16'666'667u);
  EXPECT_EQ(host().clocks.shown_ns, 16'666'667u);
  wait_next_frame(ctx);
  EXPECT_EQ(host().clocks.scripted_ns, 2u * 16'666'667u);
}

TEST_F(PacingTest, ALateFrameDoesNotSleep) {
  direct_draw();
  now += 40 * kMs;
  wait_next_frame(ctx);
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(pacing().sleep_seconds, 0.0);
  EXPECT_EQ(ddraw().last_frame_ns, now);
  EXPECT_EQ(ddraw().previous_deadline_ns, start() + kDisplayNs);
}

TEST_F(PacingTest, PacingBeforeDirectDrawCountsFromTheStartOfTheRun) {
  now += 5 * kMs;
  wait_next_frame(ctx);
  ASSERT_NE(host().ddraw, nullptr);
  EXPECT_THAT(sleeps, ElementsAre(kDisplayNs - 5 * kMs));
  EXPECT_EQ(screen_source(host()).ddraw_pictures(), 0u);
  EXPECT_FALSE(screen_source(host()).ddraw_picture().has_value());
}

TEST_F(PacingTest, WithVsyncTheDeadlineFollowsTheShownPictureButKeepsItsSpacing) {
  VideoState& v = video(true);
  direct_draw();
  // Shown just now: half a period after it would be 8.333 ms, but the
  // previous deadline (the start) plus 0.9 of a period is later.
  v.last_present_ns = now;
  wait_next_frame(ctx);
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_NEAR(static_cast<double>(sleeps[0]), 15'000'300.0, 1000.0);
  const uint64_t first_deadline = ddraw().previous_deadline_ns;
  EXPECT_EQ(first_deadline, now);

  // The game took long: now the shown picture decides.
  now += 100 * kMs;
  v.last_present_ns = now;
  wait_next_frame(ctx);
  ASSERT_EQ(sleeps.size(), 2u);
  EXPECT_EQ(sleeps[1], kDisplayNs - kDisplayNs / 2);
  EXPECT_EQ(ddraw().previous_deadline_ns, now);
  // Every paced frame lands in the window's ring.
  ASSERT_EQ(v.frame_times.size(), 2u);
  EXPECT_THAT(v.frame_times[1], FloatNear(108.3335f, 0.001f));
}

// A game pace of at most half the display's period waits for the shown
// picture itself, not a nanosecond after it.
TEST_F(PacingTest, WithVsyncAPaceOfHalfThePeriodOrLessWaitsForTheShownPicture) {
  for (const uint64_t pace : {kDisplayNs / 2, 5 * kMs}) {
    SCOPED_TRACE(pace);
    VideoState& v = video(true);
    direct_draw();
    pacing().game_pace = GamePace{pace, now};
    ddraw().previous_deadline_ns = 0;
    v.last_present_ns = now + 3 * kMs;
    sleeps.clear();
    wait_next_frame(ctx);
    EXPECT_THAT(sleeps, ElementsAre(3 * kMs));
  }
}

TEST_F(PacingTest, TheGamesFrameLimiterWinsWhileItKeepsPacing) {
  direct_draw();
  constexpr uint64_t kThirtyHz = 33'333'333;
  pacing().game_pace = GamePace{kThirtyHz, now};
  pacing().frame_paced = false;
  wait_next_frame(ctx);
  EXPECT_TRUE(pacing().frame_paced);
  EXPECT_EQ(now, start() + kThirtyHz);
  pacing().game_pace->last_frame_ns = now;  // the limiter ran again
  wait_next_frame(ctx);
  EXPECT_EQ(now, start() + 2 * kThirtyHz);

  // The limiter stops: under 250 ms after its last frame its rate still holds...
  now = pacing().game_pace->last_frame_ns + 249 * kMs;
  uint64_t last = ddraw().last_frame_ns;
  wait_next_frame(ctx);
  EXPECT_EQ(ddraw().previous_deadline_ns, last + kThirtyHz);
  // ...and from 250 ms on the display's period takes over.
  now = pacing().game_pace->last_frame_ns + 250 * kMs;
  last = ddraw().last_frame_ns;
  wait_next_frame(ctx);
  EXPECT_EQ(ddraw().previous_deadline_ns, last + kDisplayNs);
  EXPECT_TRUE(pacing().game_pace.has_value());  // kept, just no longer used
}

TEST_F(PacingTest, TraceLinePerFrameOnlyWithTheFramesFilter) {
  const uint32_t p = primary(false);
  ctx.trace_filter = "frames";
  testkit::CapturedOutput out;
  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  now += 30 * kMs;
  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  ctx.trace_filter = "Draw";
  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  EXPECT_EQ(out.text(), "frame took 16.7 ms\nframe took 30.0 ms\n");
}

TEST_F(PacingTest, FrameTimesAreKeptForTheScriptOnlyWhileItHasSteps) {
  direct_draw();
  host().script->pending.clear();
  wait_next_frame(ctx);
  EXPECT_TRUE(pacing().frame_times.empty());

  host().script->pending.push_back("wait:1");
  wait_next_frame(ctx);
  ASSERT_EQ(pacing().frame_times.size(), 1u);
  EXPECT_THAT(pacing().frame_times[0], FloatNear(16.667f, 0.0005f));

  pacing().frame_times.assign(kMaxRunFrameTimes - 1, 1.0f);
  wait_next_frame(ctx);
  EXPECT_EQ(pacing().frame_times.size(), kMaxRunFrameTimes);
  wait_next_frame(ctx);
  EXPECT_EQ(pacing().frame_times.size(), kMaxRunFrameTimes);
}

}  // namespace
