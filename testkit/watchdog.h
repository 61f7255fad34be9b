// Bounds what a test program may take, so that a test that loops on a fault
// fails with a message instead of running on or growing until the system
// ends it: the processor time of each test (of the whole process where no
// test runs, as in a program a test starts) and the process's resident
// memory. Past either bound the process prints which bound and which test
// and ends with kWatchdogExitCode.
//
// Every test program has one (the test kit's library links it in), watching
// from the start. RECOMP_TEST_SECONDS and RECOMP_TEST_MEMORY_MB set the
// bounds (0: none); programs a test starts inherit them.
#pragma once

#include <cstdint>

namespace recomp::testkit {

inline constexpr int kWatchdogExitCode = 86;
inline constexpr double kWatchdogDefaultSeconds = 60;
inline constexpr uint64_t kWatchdogDefaultMegabytes = 3072;

struct WatchdogBounds {
  double cpu_seconds = 0;  // of the test running, or of the process where none runs; 0: none
  uint64_t memory_megabytes = 0;  // resident; 0: none
};

// The bounds in force, and the watchdog's own test's way to set others.
WatchdogBounds watchdog_bounds();
void set_watchdog_bounds(const WatchdogBounds& bounds);

}  // namespace recomp::testkit
