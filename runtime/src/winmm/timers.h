// The multimedia timers of winmm.dll. A host thread only watches the clock
// and raises the due flag; the callbacks themselves run on the game thread,
// in run_due_timers, between two pieces of guest code.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cpu/guest_context.h"

namespace recomp {

struct HostState;

// One timer of timeSetEvent.
struct MultimediaTimer {
  uint64_t period_ns = 0;    // whole milliseconds, at least 1 ms
  uint64_t deadline_ns = 0;  // host monotonic time of the next turn
  uint32_t id = 0;
  uint32_t callback = 0;     // guest address of lpTimeProc
  uint32_t user = 0;         // dwUser
  bool periodic = false;     // TIME_PERIODIC
};

struct TimerState {
  std::vector<MultimediaTimer> list;  // creation order
  uint32_t last_id = 0;
  bool running = false;         // run_due_timers is calling callbacks
  bool thread_started = false;
};

// The run's timer state, made on first use.
TimerState& timer_state(HostState& host);

// The bodies of timeSetEvent and timeKillEvent.
uint32_t set_timer_event(GuestContext& ctx, uint32_t delay_ms, uint32_t callback, uint32_t user, uint32_t flags);
uint32_t kill_timer_event(GuestContext& ctx, uint32_t id);

// Publishes the earliest deadline to the timer thread and starts the thread
// on first use.
void rearm_timers(HostState& host);

// Runs every due callback on the game thread; the guest's registers, flags
// and x87 state are the same afterwards. A second entry while callbacks run
// does nothing.
void run_due_timers(GuestContext& ctx);

// Whether the timer thread has seen a deadline pass since the last
// run_due_timers.
bool timers_due();

// Process-wide values shared with the timer thread.
uint64_t timer_epoch_ns();          // 0 until the first rearm_timers
uint64_t timer_due_deadline_us();   // microseconds since the epoch; max: never
// One look of the timer thread at the clock (without its sleep).
void timer_thread_check(uint64_t epoch_ns);

// How the timer thread is started; tests replace it to keep the thread out.
std::function<void(uint64_t epoch_ns)>& timer_thread_starter();

}  // namespace recomp
