// A fixture for the frame timing: the emulated GetTickCount, reached through
// the game's import slot, on an injected clock that only the emulation's
// yield (a sleep) moves on, so that a busy wait of the limiter ends.
#pragma once

#include <cstdint>

#include "exe/shell/cd_music.h"
#include "exe/shell/frame.h"
#include "guest_test.h"
#include "loader/imports.h"
#include "sys/platform.h"

namespace game::exe::test {

class FrameTest : public recomp::testkit::GuestTest {
 protected:
  using GuestContext = recomp::GuestContext;
  static constexpr uint64_t kMs = 1'000'000;

  FrameTest() {
    recomp::sys::hooks().monotonic_ns = [this] { return now; };
    recomp::sys::hooks().sleep_ns = [this](uint64_t ns) {
      now += ns;
      slept += ns;
    };
    host().clocks.start_ns = now;
    const uint32_t tick = plant_import("kernel32.dll!GetTickCount", recomp::kernel32_resolve("GetTickCount"));
    install_function(kCountingTick, [this, tick](GuestContext& c) {
      ++tick_reads;
      recomp::call_guest_address(c, tick);
    });
    plant32(kGetTickCountSlot, kCountingTick);
  }
  ~FrameTest() override { recomp::sys::hooks() = recomp::sys::Hooks{}; }

  // Sets the clock to GetTickCount value `ms` (32 bits, so it can stand
  // just before the wrap).
  void at_tick(uint32_t ms) { now = host().clocks.start_ns + uint64_t{ms} * kMs; }
  uint32_t tick() { return static_cast<uint32_t>((now - host().clocks.start_ns) / kMs); }
  void later(uint32_t ms) { now += uint64_t{ms} * kMs; }

  void limit(int32_t a, int32_t b) { call(LimitFrameRate, a, b); }

  static constexpr uint32_t kCountingTick = 0x0E000000u;
  uint64_t now = 5'000'000'000'000;
  uint64_t slept = 0;
  int tick_reads = 0;
};

}  // namespace game::exe::test
