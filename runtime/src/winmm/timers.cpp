// Emulation of the multimedia functions of winmm.dll: the timers, and the
// MIDI functions the game calls but never hears (its music comes from the
// CD-audio tracks).
#include "winmm/timers.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "cpu/routine.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "sys/fatal.h"
#include "sys/platform.h"

namespace recomp {
namespace {

constexpr uint64_t kNsPerUs = 1'000;
constexpr uint64_t kNsPerMs = 1'000'000;
constexpr uint64_t kCatchUpLimitNs = 1'000'000'000;  // missed periods older than this are dropped
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kTimePeriodic = 1;
constexpr uint32_t kTimerNoError = 0;

// Shared with the timer thread: each value is read and written whole.
std::atomic<bool> g_epoch_set{false};
// Set once, by the first rearm_timers, and not moved afterwards: the thread works with the copy it
// was started with, so a later change would put the two sides on different scales.
std::atomic<uint64_t> g_epoch_ns{0};
std::atomic<uint64_t> g_due_deadline_us{kNever};
std::atomic<uint8_t> g_due{0};

// Polls about once a millisecond and touches nothing but the atomics above, never TimerState. That
// is why the timer list needs no lock: the game thread alone reads and changes it.
[[noreturn]] void timer_thread(uint64_t epoch_ns) {
  for (;;) {
    sys::sleep_ns(kNsPerMs);
    timer_thread_check(epoch_ns);
  }
}

void start_timer_thread(uint64_t epoch_ns) {
  std::string error;
  // The lambda holds its own copy of the epoch, since it outlives this call. The loop never
  // returns, so no one could join the thread and it is detached.
  sys::Thread* thread = sys::start_thread([epoch_ns] { timer_thread(epoch_ns); }, 0, &error);
  if (!thread) fatal("failed to start the timer thread: " + error);
  sys::detach_thread(thread);
}

// The guest state a timer callback must not disturb.
struct SavedGuestState {
  uint32_t eax, ecx, edx, ebx, esp, ebp, esi, edi;
  double fpu[8];
  uint32_t fpu_top;
  uint16_t fpu_control;
  uint8_t cf, zf, sf, of, df, c0, c1, c2, c3, parity_source;

  explicit SavedGuestState(const GuestContext& c)
      : eax(c.eax), ecx(c.ecx), edx(c.edx), ebx(c.ebx), esp(c.esp), ebp(c.ebp), esi(c.esi), edi(c.edi),
        fpu_top(c.fpu_top), fpu_control(c.fpu_control), cf(c.cf), zf(c.zf), sf(c.sf), of(c.of), df(c.df),
        c0(c.c0), c1(c.c1), c2(c.c2), c3(c.c3), parity_source(c.parity_source) {
    std::copy(std::begin(c.fpu), std::end(c.fpu), fpu);
  }
  void restore(GuestContext& c) const {
    c.eax = eax, c.ecx = ecx, c.edx = edx, c.ebx = ebx, c.esp = esp, c.ebp = ebp, c.esi = esi, c.edi = edi;
    std::copy(std::begin(fpu), std::end(fpu), c.fpu);
    c.fpu_top = fpu_top, c.fpu_control = fpu_control;
    c.cf = cf, c.zf = zf, c.sf = sf, c.of = of, c.df = df;
    c.c0 = c0, c.c1 = c1, c.c2 = c2, c.c3 = c3, c.parity_source = parity_source;
  }
};

// ------------------------------------------------------------ timers

uint32_t timeSetEvent(GuestContext& ctx, uint32_t uDelay, uint32_t /*uResolution*/, uint32_t lpTimeProc,
                      uint32_t dwUser, uint32_t fuEvent) {
  // The requested resolution is dropped; the thread's 1 ms poll decides how finely timers are
  // noticed.
  return set_timer_event(ctx, uDelay, lpTimeProc, dwUser, fuEvent);
}

uint32_t timeKillEvent(GuestContext& ctx, uint32_t uTimerID) { return kill_timer_event(ctx, uTimerID); }

// ------------------------------------------------------------ MIDI

constexpr uint32_t kMidiHeaderFlags = 16;  // MIDIHDR.dwFlags
constexpr uint32_t kMidiHeaderPrepared = 2;  // MHDR_PREPARED

uint32_t midiOutGetDevCapsA(GuestContext& ctx, uint32_t /*uDeviceID*/, uint32_t pmoc, uint32_t cbmoc) {
  guest_fill(ctx, pmoc, 0, cbmoc);
  return 0;
}

uint32_t midiStreamOpen(GuestContext& ctx, uint32_t phms, uint32_t /*puDeviceID*/, uint32_t /*cMidi*/,
                        uint32_t /*dwCallback*/, uint32_t /*dwInstance*/, uint32_t /*fdwOpen*/) {
  // The new handle is all that opening leaves behind: no stream object is recorded, and the other
  // stream functions answer without looking at theirs.
  ctx.write32(phms, ctx.host->next_handle());
  return 0;
}

uint32_t midiOutPrepareHeader(GuestContext& ctx, uint32_t /*hmo*/, uint32_t pmh, uint32_t /*cbmh*/) {
  // Only the prepared bit changes; the guest's other flag bits are kept, here and in
  // midiOutUnprepareHeader.
  ctx.write32(pmh + kMidiHeaderFlags, ctx.read32(pmh + kMidiHeaderFlags) | kMidiHeaderPrepared);
  return 0;
}

uint32_t midiOutUnprepareHeader(GuestContext& ctx, uint32_t /*hmo*/, uint32_t pmh, uint32_t /*cbmh*/) {
  ctx.write32(pmh + kMidiHeaderFlags, ctx.read32(pmh + kMidiHeaderFlags) & ~kMidiHeaderPrepared);
  return 0;
}

}  // namespace

TimerState& timer_state(HostState& host) {
  if (!host.timers) host.timers = std::make_shared<TimerState>();
  return *host.timers;
}

uint32_t set_timer_event(GuestContext& ctx, uint32_t delay_ms, uint32_t callback, uint32_t user, uint32_t flags) {
  TimerState& state = timer_state(*ctx.host);
  // Counts before use, so the first id is 1; timeSetEvent reports failure with 0.
  const uint32_t id = ++state.last_id;
  MultimediaTimer timer;
  // A delay of 0 becomes 1 ms, because a periodic timer with no period would stay due forever in
  // run_due_timers. Widening comes before the multiplication: 5000 ms is 5,000,000,000 ns, more
  // than 32 bits hold.
  timer.period_ns = uint64_t{std::max(delay_ms, 1u)} * kNsPerMs;
  timer.deadline_ns = sys::monotonic_ns() + timer.period_ns;
  timer.id = id;
  timer.callback = callback;
  timer.user = user;
  timer.periodic = (flags & kTimePeriodic) != 0;
  state.list.push_back(timer);
  rearm_timers(*ctx.host);
  return id;
}

uint32_t kill_timer_event(GuestContext& ctx, uint32_t id) {
  TimerState& state = timer_state(*ctx.host);
  // An id that isn't in the list gets the same answer. This happens when a one-shot timer's
  // callback kills its own timer, which has already been erased.
  std::erase_if(state.list, [id](const MultimediaTimer& t) { return t.id == id; });
  rearm_timers(*ctx.host);
  return kTimerNoError;
}

void rearm_timers(HostState& host) {
  TimerState& state = timer_state(host);
  if (!g_epoch_set.load()) {
    // The value goes in before the flag, so whoever sees the flag set also finds the epoch.
    g_epoch_ns.store(sys::monotonic_ns());
    g_epoch_set.store(true);
  }
  const uint64_t epoch = g_epoch_ns.load();
  if (state.list.empty()) {
    g_due_deadline_us.store(kNever);
  } else {
    uint64_t earliest = kNever;
    for (const MultimediaTimer& t : state.list) earliest = std::min(earliest, t.deadline_ns);
    // Rounds down: a deadline 4,000,900 ns after the epoch is published as 4000 us, so the flag
    // can rise a fraction of a microsecond early. run_due_timers compares whole nanoseconds, finds
    // nothing due and publishes the deadline again. A deadline at or before the epoch becomes 0,
    // which is due at once.
    g_due_deadline_us.store(earliest > epoch ? (earliest - epoch) / kNsPerUs : 0);
  }
  if (!state.thread_started) {
    state.thread_started = true;
    timer_thread_starter()(epoch);
  }
}

void run_due_timers(GuestContext& ctx) {
  TimerState& state = timer_state(*ctx.host);
  // A callback is guest code and may lead back here; the nested call leaves before it touches the
  // flag or the list.
  if (state.running) return;
  // Cleared before the scan, so a later raise is kept for the next call. The old deadline stays
  // published while callbacks run unless one of them rearms, so the thread may raise the flag
  // again; that costs one pass that finds nothing.
  g_due.store(0);
  state.running = true;
  const SavedGuestState saved(ctx);

  uint64_t now = sys::monotonic_ns();
  for (;;) {
    // Searches from the start every time, since a callback may add or kill timers. List order
    // decides, not the deadline: a 10 ms timer that is 35 ms late takes its four turns before a
    // later entry gets one.
    auto due = std::find_if(state.list.begin(), state.list.end(),
                            [now](const MultimediaTimer& t) { return t.deadline_ns <= now; });
    if (due == state.list.end()) break;
    // Copied out because the erase below, or a change to the list by the callback, invalidates the
    // iterator.
    const uint32_t id = due->id, callback = due->callback, user = due->user;
    if (due->periodic) {
      due->deadline_ns += due->period_ns;
      // The first test keeps the unsigned subtraction from wrapping. After a 3 s stall a 16 ms
      // timer is still 2.984 s behind, so its deadline becomes now and one more turn follows
      // instead of some 186. A backlog of up to 1 s is played out in full.
      if (due->deadline_ns < now && now - due->deadline_ns > kCatchUpLimitNs) due->deadline_ns = now;
    } else {
      state.list.erase(due);  // gone before its only call
    }
    // The interrupted code may have set the direction flag, while Windows calling conventions
    // promise a function that it is clear on entry.
    ctx.df = 0;
    // LPTIMECALLBACK(uTimerID, uMsg, dwUser, dw1, dw2)
    call_from_host<Stdcall, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, callback, id, 0u, user,
                                                                                       0u, 0u);
    // Reading the clock again lets timers that fell due during the callback run in this same pass.
    now = sys::monotonic_ns();
  }

  saved.restore(ctx);
  state.running = false;
  rearm_timers(*ctx.host);
}

bool timers_due() { return g_due.load() != 0; }

uint64_t timer_epoch_ns() { return g_epoch_ns.load(); }

uint64_t timer_due_deadline_us() { return g_due_deadline_us.load(); }

void timer_thread_check(uint64_t epoch_ns) {
  const uint64_t now = sys::monotonic_ns();
  // The epoch is process-wide while the clock can be a host's own (a test's
  // hook): a clock behind the epoch has seen no time pass, where the unsigned
  // difference would wrap and call every timer due.
  const uint64_t elapsed_us = now > epoch_ns ? (now - epoch_ns) / kNsPerUs : 0;
  // With no timers the deadline is the largest 64-bit value, which nanoseconds divided by 1000
  // can't reach, so the flag stays down.
  if (elapsed_us >= g_due_deadline_us.load()) g_due.store(1);
}

// A replacement must be in place before a host's first rearm_timers, the one call that uses it for
// that host.
std::function<void(uint64_t)>& timer_thread_starter() {
  static std::function<void(uint64_t)> starter = start_timer_thread;
  return starter;
}

GuestFn winmm_resolve(std::string_view name) {
  // In constant_answer the first number is the count of argument dwords taken off the guest stack,
  // the second the result. A wrong count would leave the guest's esp off after the call.
  static const ExportTable table = {
      {"midiOutGetDevCapsA", emulated<Stdcall, midiOutGetDevCapsA>},
      {"midiStreamOpen", emulated<Stdcall, midiStreamOpen>},
      {"midiStreamProperty", constant_answer<3, 0>},
      {"midiStreamOut", constant_answer<3, 0>},  // nothing plays; the header is never marked done
      {"midiStreamRestart", constant_answer<1, 0>},
      {"midiStreamPause", constant_answer<1, 0>},
      {"midiStreamStop", constant_answer<1, 0>},
      {"midiStreamClose", constant_answer<1, 0>},
      {"midiOutPrepareHeader", emulated<Stdcall, midiOutPrepareHeader>},
      {"midiOutUnprepareHeader", emulated<Stdcall, midiOutUnprepareHeader>},
      {"midiOutReset", constant_answer<1, 0>},
      {"midiOutSetVolume", constant_answer<2, 0>},
      {"timeSetEvent", emulated<Stdcall, timeSetEvent>},
      {"timeKillEvent", emulated<Stdcall, timeKillEvent>},
  };
  return find_export(table, name);
}

}  // namespace recomp
