// The tick counters and the frame limiter, on the emulated GetTickCount
// with an injected clock: a busy wait of the limiter reads the clock until
// the emulation's yield (a sleep) moves it on.
#include "exe/shell/frame.h"

#include "shell/frame_fixture.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// ---- the limiter ----

TEST_F(FrameTest, ASecondCallWithinTheFrameWaitsFromTheUnmovedStart) {
  call(ResetFrameTimer);
  at_tick(1000);
  limit(10, 30);  // measured from 0 after the reset: no wait
  EXPECT_EQ(ctx.read32(kFrameStart), 1000u);
  EXPECT_EQ(ctx.read32(kFrameWaited), 0u);
  EXPECT_EQ(slept, 0u);

  later(10);
  limit(10, 30);  // waits until 1000 / 30 = 33 ms since the frame start
  EXPECT_EQ(tick(), 1033u);
  EXPECT_EQ(ctx.read32(kFrameLastTick), 1033u);
  EXPECT_EQ(ctx.read32(kFrameWaited), 1u);
  EXPECT_EQ(ctx.read32(kFrameStatus), 0u);
  EXPECT_EQ(ctx.read32(kFrameStart), 1000u);  // not moved by the wait

  later(10);
  limit(10, 30);  // 43 ms since the unchanged start: no wait, the start moves
  EXPECT_EQ(tick(), 1043u);
  EXPECT_EQ(ctx.read32(kFrameStart), 1043u);
  EXPECT_EQ(ctx.read32(kFrameWaited), 0u);
  EXPECT_EQ(ctx.read32(kFrameRateA), 10u);
  EXPECT_EQ(ctx.read32(kFrameRateB), 30u);
}

TEST_F(FrameTest, TheSecondRateSetsThePeriod) {
  struct Case {
    int32_t a, b;
    uint32_t gap;      // ms since the frame start at the call
    uint32_t end;      // tick when the call returns
    uint32_t waited;
  } cases[] = {
      {10, 30, 32, 33, 1},  {10, 30, 33, 33, 0}, {10, 30, 50, 50, 0},  // a slow frame: no wait
      {10, 25, 1, 40, 1},   {20, 20, 0, 50, 1},  {10, 20, 49, 50, 1},
      {30, 10, 33, 33, 0},  // a larger first rate decides first
      {1000, 1000, 0, 1, 1}, {2000, 2000, 0, 0, 0},  // below a millisecond: no period
      {1, 1, 999, 1000, 1},  {10, 7, 0, 142, 1},     // rate 1: a whole second; 1000 / 7 truncated
      {1, 20, 0, 50, 1},     {-1, 30, 10, 33, 1}, {-1, 30, 40, 40, 0},  // a negative first rate: the second decides
  };
  for (const Case& c : cases) {
    plant32(kFrameStart, 2000);
    plant32(kFrameStatus, 0x55);
    at_tick(2000 + c.gap);
    limit(c.a, c.b);
    EXPECT_EQ(tick(), 2000 + c.end) << c.a << "/" << c.b << " after " << c.gap;
    EXPECT_EQ(ctx.read32(kFrameWaited), c.waited) << c.a << "/" << c.b << " after " << c.gap;
    EXPECT_EQ(ctx.read32(kFrameStart), c.waited ? 2000u : 2000 + c.gap);
    EXPECT_EQ(ctx.read32(kFrameStatus), 0u);
  }
}

TEST_F(FrameTest, TheWaitRunsAcrossTheWrapOfTheTickCount) {
  plant32(kFrameStart, 0xFFFFFFF0u);
  at_tick(0xFFFFFFFAu);
  limit(10, 30);
  EXPECT_EQ(ctx.read32(kFrameLastTick), 0x11u);  // 0xFFFFFFF0 + 33, wrapped
  EXPECT_EQ(ctx.read32(kFrameWaited), 1u);

  at_tick(0x20);  // 48 ms after the start, across the wrap
  limit(10, 30);
  EXPECT_EQ(ctx.read32(kFrameStart), 0x20u);
  EXPECT_EQ(ctx.read32(kFrameWaited), 0u);
}

TEST_F(FrameTest, RatesBelowOneChangeNothingButTheRecordedCall) {
  // A first rate of 0 is what the game itself refuses; a second rate below
  // 1 would divide by zero or wait for ever, and is refused the same way.
  struct Case {
    int32_t a, b;
  } cases[] = {{0, 30}, {0, 0}, {10, 0}, {10, -5}, {-1, 0}, {-10, -10}};
  for (const Case& c : cases) {
    plant32(kFrameStart, 3000);
    plant32(kFrameStatus, 0x55);
    plant32(kFrameWaited, 0x66);
    at_tick(3001);
    const int reads = tick_reads;
    limit(c.a, c.b);
    EXPECT_EQ(tick_reads, reads + 1);
    EXPECT_EQ(ctx.read_i32(kFrameRateA), c.a);
    EXPECT_EQ(ctx.read_i32(kFrameRateB), c.b);
    EXPECT_EQ(ctx.read32(kFrameLastTick), 3001u);
    EXPECT_EQ(tick(), 3001u) << c.a << "/" << c.b;  // no wait
    EXPECT_EQ(ctx.read32(kFrameStart), 3000u);
    EXPECT_EQ(ctx.read32(kFrameStatus), 0x55u);
    EXPECT_EQ(ctx.read32(kFrameWaited), 0x66u);
  }
}

TEST_F(FrameTest, ResetAndTheStatusWord) {
  plant32(kFrameTimerReset, 0);
  plant32(kFrameStart, 1234);
  plant32(kFrameStatus, 9);
  plant32(kFrameWaited, 1);
  plant32(kFrameRateB, 30);
  EXPECT_EQ(call(GetFrameWaited), 9);
  EXPECT_EQ(call(ResetFrameTimer), 0);
  EXPECT_EQ(ctx.read32(kFrameTimerReset), 1u);
  EXPECT_EQ(ctx.read32(kFrameStart), 0u);
  EXPECT_EQ(ctx.read32(kFrameWaited), 0u);
  EXPECT_EQ(ctx.read32(kFrameRateB), 30u);
  EXPECT_EQ(call(GetFrameWaited), 0);
  // The status word stays 0 through a wait; only the waited flag tells.
  at_tick(1000);
  limit(10, 30);
  later(1);
  limit(10, 30);
  EXPECT_EQ(ctx.read32(kFrameWaited), 1u);
  EXPECT_EQ(call(GetFrameWaited), 0);
}

// ---- the tick counters ----

TEST_F(FrameTest, EachCounterStepsOncePerPeriodPassed) {
  struct Counter {
    uint32_t time, count, period;
  };
  const Counter counters[] = {{kTick5msTime, kTick5msCount, 5},
                              {kTick20msTime, kTick20msCount, 20},
                              {kTick100msTime, kTick100msCount, 100},
                              {kTick300msTime, kTick300msCount, 300}};
  for (const Counter& k : counters) {
    struct Case {
      uint32_t gap;
      uint8_t steps;
    } cases[] = {{k.period, 0}, {k.period + 1, 1}, {k.period * 3 + 50, 1}};
    for (const Case& c : cases) {
      plant32(k.time, 10'000);
      plant8(k.count, 255);
      at_tick(10'000 + c.gap);
      call(MeasureFrameTime);
      EXPECT_EQ(ctx.read8(k.count), static_cast<uint8_t>(255 + c.steps)) << k.period << " after " << c.gap;
      EXPECT_EQ(ctx.read32(k.time), c.steps ? 10'000 + c.gap : 10'000u) << k.period << " after " << c.gap;
    }
  }
}

TEST_F(FrameTest, CountersStepFromTheirOwnLastStep) {
  // A call 5 ms after the last step does not step the 5-ms counter, the
  // next one 5 ms later does: calls 5 ms apart step it every other time,
  // calls 6 ms apart every time.
  for (uint32_t gap : {5u, 6u}) {
    plant32(kTick5msTime, 100);
    plant8(kTick5msCount, 0);
    for (uint32_t i = 1; i <= 10; ++i) {
      at_tick(100 + i * gap);
      call(MeasureFrameTime);
    }
    EXPECT_EQ(ctx.read8(kTick5msCount), gap == 5 ? 5 : 10) << gap;
  }
}

}  // namespace
}  // namespace game::exe::test
