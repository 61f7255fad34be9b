// winmm's multimedia timers: ids, deadlines, catch-up after a stall, kills
// from inside a callback, and the guest state around the callbacks. The
// clock is ours; the timer thread is never started.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "guest_test.h"
#include "loader/imports.h"
#include "user32/messages.h"
#include "winmm/timers.h"
#include "sys/platform.h"

namespace {
using namespace recomp;

// Nanoseconds in a millisecond: the clock hook counts in nanoseconds, the timer calls in
// milliseconds.
constexpr uint64_t kMs = 1'000'000;
constexpr uint32_t kCallback = 0x00401000;
constexpr uint32_t kOtherCallback = 0x00402000;
// Flag value for a repeating timer; 0 sets a one-shot.
constexpr uint32_t kPeriodic = 1;

// Replaces the clock, the thread starter and the pump steps, so time moves only when a test calls
// at(), and the due flag rises only when a test calls timer_thread_check() itself.
class TimersTest : public testkit::GuestTest {
 protected:
  TimersTest() : saved_starter_(timer_thread_starter()), saved_steps_(pump_steps()) {
    sys::hooks().monotonic_ns = [this] { return now_; };
    // Records the epoch the thread would have been started with; the number of entries tells how
    // often a start was asked for.
    timer_thread_starter() = [this](uint64_t epoch) { started_.push_back(epoch); };
  }
  // The hooks outlive the fixture and two of them capture this, so they must be put back before
  // the object goes away.
  ~TimersTest() override {
    sys::hooks().monotonic_ns = nullptr;
    timer_thread_starter() = saved_starter_;
    pump_steps() = saved_steps_;
  }

  // Milliseconds since the test's start.
  void at(uint64_t ms) { now_ = kBase + ms * kMs; }
  // Takes a position in the timer list, not an id. The division drops fractions, so a deadline of
  // 1030 ms and 1 ns reads as 1030.
  uint64_t deadline_ms(size_t i) { return (timer_state(host()).list.at(i).deadline_ns - kBase) / kMs; }

  uint32_t set_event(uint32_t delay, uint32_t callback, uint32_t user, uint32_t flags) {
    return call<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
        plant_import("timeSetEvent", winmm_resolve("timeSetEvent")), delay, 1u, callback, user, flags);
  }
  uint32_t kill_event(uint32_t id) {
    return call<Stdcall, uint32_t(uint32_t)>(plant_import("timeKillEvent", winmm_resolve("timeKillEvent")), id);
  }
  // A guest callback that removes its five arguments.
  testkit::Fake& callback(uint32_t address = kCallback) { return fake(address).pops(20); }

  // A start far from zero, so code that mixes up absolute times and times since the start gives
  // visibly wrong deadlines.
  static constexpr uint64_t kBase = 7'000'000 * kMs;
  uint64_t now_ = kBase;
  std::vector<uint64_t> started_;

 private:
  std::function<void(uint64_t)> saved_starter_;
  PumpSteps saved_steps_;
};

// Ids aren't reused: after timer 1 is killed the next one is 2. Nor does an empty list in between
// make the thread start a second time.
TEST_F(TimersTest, IdsCountFromOneAndTheThreadStartsOnce) {
  callback();
  EXPECT_EQ(set_event(10, kCallback, 0, 0), 1u);
  EXPECT_EQ(kill_event(1), 0u);
  EXPECT_EQ(kill_event(99), 0u) << "an unknown id is no error";
  EXPECT_EQ(set_event(10, kCallback, 0, kPeriodic), 2u);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], timer_epoch_ns());
}

TEST_F(TimersTest, TheDueDeadlineFollowsTheEarliestTimer) {
  set_event(30, kCallback, 0, 0);
  const uint32_t early = set_event(20, kCallback, 0, 0);
  const uint64_t epoch = timer_epoch_ns();
  // The due deadline is in microseconds since the epoch, while the clock and the list's deadlines
  // are absolute nanoseconds.
  EXPECT_EQ(timer_due_deadline_us(), (kBase + 20 * kMs - epoch) / 1000);

  at(19);
  timer_thread_check(epoch);
  EXPECT_FALSE(timers_due());
  at(20);
  timer_thread_check(epoch);
  EXPECT_TRUE(timers_due());

  kill_event(early);
  EXPECT_EQ(timer_due_deadline_us(), (kBase + 30 * kMs - epoch) / 1000);
  // Id 1 is the 30 ms timer, the first one set. With no timer left the deadline becomes
  // UINT64_MAX, which no clock value reaches.
  kill_event(1);
  EXPECT_EQ(timer_due_deadline_us(), UINT64_MAX);
  // The flag raised at 20 ms is still up although both timers are gone; a run with nothing to call
  // must lower it too.
  run_due_timers(ctx);
  EXPECT_FALSE(timers_due()) << "the game thread clears the flag";
}

TEST_F(TimersTest, ADelayOfZeroIsOneMillisecond) {
  testkit::Fake& cb = callback();
  set_event(0, kCallback, 0, 0);
  EXPECT_EQ(deadline_ms(0), 1u);
  run_due_timers(ctx);
  EXPECT_EQ(cb.count(), 0u);
  at(1);
  run_due_timers(ctx);
  EXPECT_EQ(cb.count(), 1u);
}

TEST_F(TimersTest, AOneShotTimerLeavesTheListBeforeItsOnlyCall) {
  // Starts at a value the list can't have here, so a callback that never ran isn't mistaken for an
  // empty list.
  size_t timers_during_call = 99;
  testkit::Fake& cb = callback().does([&](GuestContext&) { timers_during_call = timer_state(host()).list.size(); });
  const uint32_t id = set_event(10, kCallback, 0xC0FFEE, 0);
  at(100);
  run_due_timers(ctx);
  // The second run at the same time would call the timer again if it were still listed.
  run_due_timers(ctx);
  ASSERT_EQ(cb.count(), 1u);
  EXPECT_EQ(timers_during_call, 0u);
  const testkit::FakeCall& c = cb.last();
  // The callback is entered with a return address of 0. Its arguments are the timer's id, 0, the
  // user value given to timeSetEvent, 0 and 0.
  EXPECT_EQ(c.return_address, 0u);
  EXPECT_EQ(c.arg(1), id);
  EXPECT_EQ(c.arg(2), 0u);
  EXPECT_EQ(c.arg(3), 0xC0FFEEu);
  EXPECT_EQ(c.arg(4), 0u);
  EXPECT_EQ(c.arg(5), 0u);
  EXPECT_EQ(kill_event(id), 0u);
}

// After each run the deadline moves on by one period; if it is then more than a second behind, it
// jumps to now. At 1020 ms the first run leaves it at 20, exactly 1000 ms behind, so the runs for
// 10, 20 up to 1020 all happen: 102. At 3010 ms it is 2990 ms behind, so it jumps to 3010, runs
// once more and ends at 3020.
TEST_F(TimersTest, APeriodicTimerCatchesUpAtMostOneSecond) {
  struct Case {
    uint64_t noticed_ms;  // when the game thread looks, the timer set at 0 with 10 ms
    size_t runs;
    uint64_t next_ms;
    uint64_t extra_ns = 0;  // after noticed_ms
  } cases[] = {
      {9, 0, 10},        // not due yet
      {10, 1, 20},       // on time
      {59, 5, 60},       // held up: every missed period runs, in a row
      {1020, 102, 1030}, // exactly one second behind after the first run: still caught up
      {1020, 2, 1030, 1}, // a nanosecond more: one run, the jump, one more run
      {3010, 2, 3020},   // far behind: one run, the deadline jumps to now, one more run
  };
  for (const Case& c : cases) {
    // Empties the list so that deadline_ms(0) means this row's timer and not the last row's
    // periodic one.
    timer_state(host()).list.clear();
    at(0);
    // The counts are per row, so this relies on callback() giving a fake that counts from zero.
    testkit::Fake& cb = callback();
    set_event(10, kCallback, 0, kPeriodic);
    at(c.noticed_ms);
    now_ += c.extra_ns;
    run_due_timers(ctx);
    EXPECT_EQ(cb.count(), c.runs) << c.noticed_ms;
    EXPECT_EQ(deadline_ms(0), c.next_ms) << c.noticed_ms;
  }
  // After the jump the missed periods are not made up: one run per period.
  testkit::Fake& cb = callback();
  at(3020);
  run_due_timers(ctx);
  EXPECT_EQ(cb.count(), 1u);
  EXPECT_EQ(deadline_ms(0), 3030u);
}

TEST_F(TimersTest, TimersDueTogetherRunInCreationOrder) {
  std::vector<uint32_t> order;
  callback(kCallback).does([&](GuestContext&) { order.push_back(1); });
  callback(kOtherCallback).does([&](GuestContext&) { order.push_back(2); });
  // The timer created first has the later deadline, so sorting by deadline would give 2, 1. Both
  // are due at 30 ms.
  set_event(20, kCallback, 0, 0);
  set_event(10, kOtherCallback, 0, 0);
  at(30);
  run_due_timers(ctx);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 2}));
}

TEST_F(TimersTest, ACallbackCanKillItsOwnTimerOrAnother) {
  // Its own: a periodic timer 50 ms late runs once.
  uint32_t own = 0;
  // Captures own by reference, because the id is known only after set_event returns, which is
  // after the callback is installed.
  testkit::Fake& first = callback().does([&](GuestContext&) { kill_event(own); });
  own = set_event(10, kCallback, 0, kPeriodic);
  // Without the kill the deadlines 10, 20 up to 60 would give six runs.
  at(60);
  run_due_timers(ctx);
  EXPECT_EQ(first.count(), 1u);
  EXPECT_TRUE(timer_state(host()).list.empty());

  // Another one that is due as well: it never runs.
  uint32_t victim = 0;
  testkit::Fake& killer = callback().does([&](GuestContext&) { kill_event(victim); });
  testkit::Fake& other = callback(kOtherCallback);
  // The killer has to be set before its victim: timers due together run in creation order.
  set_event(10, kCallback, 0, 0);
  victim = set_event(10, kOtherCallback, 0, kPeriodic);
  at(100);
  run_due_timers(ctx);
  EXPECT_EQ(killer.count(), 1u);
  EXPECT_EQ(other.count(), 0u);
}

TEST_F(TimersTest, ATimerSetDuringACallbackRunsWhenDue) {
  testkit::Fake& later = callback(kOtherCallback);
  // The delay of 0 counts as 1 ms, so the new timer is due at 11 and must not run in the pass at
  // 10 that created it.
  callback().does([&](GuestContext&) { set_event(0, kOtherCallback, 0, 0); });
  set_event(10, kCallback, 0, 0);
  at(10);
  run_due_timers(ctx);
  EXPECT_EQ(later.count(), 0u);
  at(11);
  run_due_timers(ctx);
  EXPECT_EQ(later.count(), 1u);
}

TEST_F(TimersTest, CallbacksNeverRunNested) {
  // The callback calls back into the runner while a timer is being run. The inner call must return
  // without losing or repeating either timer.
  testkit::Fake& cb = callback().does([&](GuestContext& c) { run_due_timers(c); });
  set_event(10, kCallback, 0, 0);
  set_event(10, kCallback, 0, 0);
  at(10);
  run_due_timers(ctx);
  EXPECT_EQ(cb.count(), 2u) << "both ran once, from the outer run";
}

TEST_F(TimersTest, TheInterruptedCodeSeesItsStateUnchanged) {
  // Starts at 1, so only a callback that really saw a clear flag can make the check below pass.
  uint8_t df_in_callback = 1;
  uint32_t esp_in_callback = 0;
  callback().does([&](GuestContext& c) {
    df_in_callback = c.df;
    esp_in_callback = c.esp;
    // Overwrites everything the interrupted code could rely on, with values that differ from those
    // set up below. At 30 ms this happens three times, for the deadlines 10, 20 and 30.
    c.eax = c.ecx = c.edx = c.ebx = c.ebp = c.esi = c.edi = 0xBAD;
    c.fpu_push(99.0);
    c.fpu_control = 0x0C7F;
    c.cf = c.zf = c.sf = c.of = c.df = 0;
    c.c0 = c.c1 = c.c2 = c.c3 = 0;
    c.parity_source = 0;
  });
  set_event(10, kCallback, 0, kPeriodic);

  ctx.eax = 1, ctx.ecx = 2, ctx.edx = 3, ctx.ebx = 4, ctx.ebp = 5, ctx.esi = 6, ctx.edi = 7;
  ctx.fpu_push(1.5);
  ctx.fpu_push(-2.25);
  ctx.fpu_control = 0x037F;
  ctx.cf = ctx.zf = ctx.sf = ctx.of = ctx.df = 1;
  ctx.c0 = ctx.c1 = ctx.c2 = ctx.c3 = 1;
  ctx.parity_source = 0x7;
  const uint32_t esp = ctx.esp, top = ctx.fpu_top;
  // Keeps all eight x87 registers, not just the two pushed, since the callback's own push lands in
  // a slot that was free.
  double fpu[8];
  std::copy(std::begin(ctx.fpu), std::end(ctx.fpu), fpu);

  at(30);
  run_due_timers(ctx);

  EXPECT_EQ(df_in_callback, 0u) << "callbacks start with the direction flag clear";
  // 24 is five dword arguments, 20 bytes, plus 4 for the return address.
  EXPECT_EQ(esp_in_callback, esp - 24) << "five arguments and the return address";
  EXPECT_EQ(ctx.eax, 1u);
  EXPECT_EQ(ctx.ecx, 2u);
  EXPECT_EQ(ctx.edx, 3u);
  EXPECT_EQ(ctx.ebx, 4u);
  EXPECT_EQ(ctx.ebp, 5u);
  EXPECT_EQ(ctx.esi, 6u);
  EXPECT_EQ(ctx.edi, 7u);
  EXPECT_EQ(ctx.esp, esp);
  EXPECT_EQ(ctx.fpu_top, top);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ctx.fpu[i], fpu[i]) << i;
  EXPECT_EQ(ctx.fpu_control, 0x037F);
  for (uint8_t flag : {ctx.cf, ctx.zf, ctx.sf, ctx.of, ctx.df, ctx.c0, ctx.c1, ctx.c2, ctx.c3}) EXPECT_EQ(flag, 1u);
  EXPECT_EQ(ctx.parity_source, 0x7u);
}

TEST_F(TimersTest, TheMessagePumpRunsDueTimers) {
  // Empty steps leave the pump without the other work it would do, so only the timers are seen.
  pump_steps() = PumpSteps{};
  testkit::Fake& cb = callback();
  set_event(10, kCallback, 0, 0);
  at(10);
  // The timer is already due by the clock, but the pump goes by the flag, which only the check
  // below raises.
  message_pump(ctx, 0x00500000, true);
  EXPECT_EQ(cb.count(), 0u) << "not before the timer thread raised the flag";
  timer_thread_check(timer_epoch_ns());
  message_pump(ctx, 0x00500000, true);
  EXPECT_EQ(cb.count(), 1u);
  EXPECT_FALSE(timers_due());
}

TEST_F(TimersTest, ACallbackWithoutCodeStopsTheRun) {
  // No fake is planted at this address, so the runner finds nothing to call and has to stop with
  // the address in its message.
  set_event(10, 0x00777000, 0, 0);
  at(10);
  EXPECT_FATAL(run_due_timers(ctx), "no recompiled code at 0x00777000");
}

}  // namespace
