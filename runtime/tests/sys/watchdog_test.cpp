#include "watchdog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sys/platform.h"

namespace {
using namespace recomp;

constexpr uint64_t kMegabyte = 1024 * 1024;

// The watchdog watches the test running in the death test's own process
// (started again, with its watchdog, in the thread-safe style).
TEST(TestWatchdog, ATestThatLoopsEndsPastItsProcessorTimeWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testkit::set_watchdog_bounds({0.25, 0});
        volatile uint64_t turns = 0;
        for (;;) turns = turns + 1;
      },
      ::testing::ExitedWithCode(testkit::kWatchdogExitCode),
      "^the test watchdog ends the test TestWatchdog\\.ATestThatLoopsEndsPastItsProcessorTimeWithAMessage: it has "
      "used more than 0\\.25 s of processor time \\(a loop that doesn't end\\?\\); RECOMP_TEST_SECONDS sets the "
      "bound\n$");
}

// It ends the test before the memory has grown much past the bound: the
// loop gives up a quarter of a gigabyte past it, which fails the death test.
TEST(TestWatchdog, ATestThatGrowsEndsNearItsMemoryBoundWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const uint64_t bound = sys::process_resident_bytes() / kMegabyte + 64;
        testkit::set_watchdog_bounds({0, bound});
        std::vector<std::unique_ptr<char[]>> blocks;
        while (sys::process_resident_bytes() / kMegabyte < bound + 256) {
          blocks.emplace_back(new char[kMegabyte]);
          std::memset(blocks.back().get(), 1, kMegabyte);
        }
        std::fprintf(stderr, "grew to %llu MB unseen\n",
                     static_cast<unsigned long long>(sys::process_resident_bytes() / kMegabyte));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(testkit::kWatchdogExitCode),
      "^the test watchdog ends the test TestWatchdog\\.ATestThatGrowsEndsNearItsMemoryBoundWithAMessage: it holds "
      ".+ MB of memory, more than .+ MB \\(a loop that doesn't end\\?\\); RECOMP_TEST_MEMORY_MB sets the "
      "bound\n$");
}

// Every test program is watched, with the bounds of the environment or the
// defaults (the suite runs with the defaults).
TEST(TestWatchdog, EveryTestProgramHasBounds) {
  const testkit::WatchdogBounds bounds = testkit::watchdog_bounds();
  if (!sys::get_env("RECOMP_TEST_SECONDS")) {
    EXPECT_EQ(bounds.cpu_seconds, testkit::kWatchdogDefaultSeconds);
  }
  if (!sys::get_env("RECOMP_TEST_MEMORY_MB")) {
    EXPECT_EQ(bounds.memory_megabytes, testkit::kWatchdogDefaultMegabytes);
  }
}

}  // namespace
