// The frame limiter: the game's own routine, or frames paced by the runtime
// at the game's rate or at 60 where the game asks for 30; F9 cycles.
#include "ddraw/frame_pacing.h"
#include "host/host_state.h"
#include "mod_test.h"

namespace recomp {
namespace {

using namespace mods;

// Drives the frame limiter fix through call_fix, with a fake standing in for the game's routine,
// to check whether a frame is paced by the runtime or handed to that routine. The option value and
// the F9 presses counted in the host state choose the mode, and the second argument of the frame
// gives the rate. Tests read the outcome from the sleeps taken, the interval left in the frame
// pacing and the calls the fake received. Presses take effect at the next frame call, so they must
// come before it.
class FrameLimiter : public testkit::ModTest {
 protected:
  // The answer 0x777 marks a result that came from the game's routine; a frame the runtime paces
  // answers with the tick instead.
  FrameLimiter() : original(install(kLimitFrameRate, frame_limiter_hook)) {
    original.returns(0x777);
  }

  uint32_t frame(int32_t first, int32_t second) {
    return call_fix(kLimitFrameRate, {static_cast<uint32_t>(first), static_cast<uint32_t>(second)});
  }
  // The period the runtime paced the last frame to.
  uint64_t paced_period() {
    const FramePacing& pacing = frame_pacing(host());
    return pacing.game_pace ? pacing.game_pace->interval_ns : 0;
  }
  // Replaces the whole option list, not just one entry. Value 1 paces at the game's rate and 2
  // gives 60 for 30.
  void option(uint32_t value) { host().mod_values = {{"frame_limiter", value}, {"give_up", 1}}; }
  void press_f9(uint32_t times = 1) { host().frame_limiter_key_count += times; }

  testkit::Fake& original;
};

TEST_F(FrameLimiter, ThirtyPacesAtTheGamesRate) {
  testkit::CapturedOutput output;
  frame(10, 30);
  EXPECT_EQ(paced_period(), 33'333'333u);
  now += 3 * kMs;
  frame(10, 30);
  // The 3 ms already spent count towards the period, so the sleep is 33,333,333 - 3,000,000 =
  // 30,333,333 ns.
  EXPECT_EQ(sleeps, (std::vector<uint64_t>{33'333'333 - 3 * kMs}));
  frame(10, 20);
  EXPECT_EQ(paced_period(), 50'000'000u) << "the animated sequences";
  EXPECT_EQ(original.count(), 0u);
  EXPECT_EQ(output.text(), "") << "no notice before F9";
}

TEST_F(FrameLimiter, PacedFrameAnswersWithTheTickAndKeepsTheGamesWords) {
  // Nonzero values are planted first, so the zeros checked below show that the paced frame cleared
  // these words.
  plant32(kLimiterFrameWaited, 5);
  plant32(kLimiterWaited, 1);
  now += 1234 * kMs;
  EXPECT_EQ(frame(10, 30), 1234u);
  EXPECT_EQ(ctx.read32(kLimiterFirstRate), 10u);
  EXPECT_EQ(ctx.read32(kLimiterSecondRate), 30u);
  EXPECT_EQ(ctx.read32(kLimiterThisTick), 1234u);
  EXPECT_EQ(ctx.read32(kLimiterLastTick), 1234u);
  EXPECT_EQ(ctx.read32(kLimiterFrameWaited), 0u) << "GetFrameWaited gives 0";
  EXPECT_EQ(ctx.read32(kLimiterWaited), 0u);
}

TEST_F(FrameLimiter, F9FromThirtyGivesSixtyWhereTheGameAsksForThirty) {
  press_f9();
  testkit::CapturedOutput output;
  frame(10, 30);
  EXPECT_EQ(output.text(), "note: Frame rate: 60 FPS\n");
  EXPECT_EQ(paced_period(), 16'666'667u);
  frame(10, 25);
  EXPECT_EQ(paced_period(), 40'000'000u) << "other rates stay";
}

TEST_F(FrameLimiter, F9FromSixtyGivesTheGamesOwnLimiter) {
  option(2);
  press_f9();
  testkit::CapturedOutput output;
  EXPECT_EQ(frame(10, 30), 0x777u);
  EXPECT_EQ(output.text(), "note: Frame rate: Original\n");
  ASSERT_EQ(original.count(), 1u);
  EXPECT_EQ(original.last().arg(1), 10u);
  EXPECT_EQ(original.last().arg(2), 30u);
  EXPECT_EQ(original.last().return_address, kCaller);
  frame(10, 30);
  EXPECT_EQ(original.count(), 2u);
}

TEST_F(FrameLimiter, SeveralPressesBetweenFramesGiveOneNotice) {
  // Three steps lead from 30 through 60 and Original back to 30; the modes passed on the way are
  // not announced.
  press_f9(3);
  testkit::CapturedOutput output;
  frame(10, 30);
  frame(10, 30);
  EXPECT_EQ(output.text(), "note: Frame rate: 30 FPS\n");
  EXPECT_EQ(paced_period(), 33'333'333u) << "three presses come back to the same mode";
}

TEST_F(FrameLimiter, RatesOfZeroOrLessGoToTheGame) {
  for (uint32_t value : {1u, 2u}) {
    option(value);
    // One unusable rate of the two is enough. The arguments travel unsigned, -5 as 0xFFFFFFFB, so
    // the fix has to compare them as signed.
    for (auto [first, second] : {std::pair{10, 0}, std::pair{0, 30}, std::pair{-5, 30}, std::pair{10, -1}}) {
      const size_t calls = original.count();
      EXPECT_EQ(frame(first, second), 0x777u);
      EXPECT_EQ(original.count(), calls + 1) << first << " " << second;
    }
  }
  EXPECT_EQ(paced_period(), 0u);
}

TEST_F(FrameLimiter, OptionMissingCountsAsThirty) {
  host().mod_values.clear();
  frame(10, 30);
  EXPECT_EQ(paced_period(), 33'333'333u);
  EXPECT_EQ(original.count(), 0u);
}

TEST_F(FrameLimiter, TraceNamesEachNewPairOfRates) {
  ctx.trace_filter = "frames";
  testkit::CapturedOutput output;
  frame(10, 30);
  frame(10, 30);
  frame(10, 20);
  frame(10, 20);
  EXPECT_EQ(output.text(), "frame limits 10 to 30 a second\nframe limits 10 to 20 a second\n");
}

}  // namespace
}  // namespace recomp
