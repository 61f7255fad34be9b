#include "watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "sys/platform.h"

namespace recomp::testkit {

namespace {

struct Watch {
  std::mutex lock;
  WatchdogBounds bounds;
  std::string test = "the program";  // what runs outside the tests
  uint64_t cpu_start_ns = 0;          // the process's processor time when it began
};

// Never destroyed: the watching thread reads it until the process is gone.
Watch& watch() {
  static Watch* const w = new Watch;
  return *w;
}

// A bound from the environment: a number, 0 for none; the default where it
// is missing or not a number.
double bound_from_environment(const char* name, double fallback) {
  const std::optional<std::string> text = sys::get_env(name);
  if (!text || text->empty()) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  if (*end != 0 || !(value >= 0) || value > 1e9) {
    std::fprintf(stderr, "the test watchdog: %s=%s is not a number of 0 or more; %g it is\n", name, text->c_str(),
                 fallback);
    return fallback;
  }
  return value;
}

[[noreturn]] void stop(const std::string& test, const std::string& why) {
  std::fprintf(stderr, "the test watchdog ends %s: %s\n", test.c_str(), why.c_str());
  std::fflush(stderr);
  std::fflush(stdout);
  std::_Exit(kWatchdogExitCode);
}

void watch_the_process() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WatchdogBounds bounds;
    std::string test;
    uint64_t start = 0;
    {
      std::lock_guard hold(watch().lock);
      bounds = watch().bounds;
      start = watch().cpu_start_ns;
    }
    const uint64_t cpu = sys::process_cpu_ns();
    const uint64_t resident = sys::process_resident_bytes();
    const bool too_long = bounds.cpu_seconds > 0 && cpu > start && double(cpu - start) / 1e9 > bounds.cpu_seconds;
    const bool too_large = bounds.memory_megabytes > 0 && resident / (1024 * 1024) > bounds.memory_megabytes;
    if (!too_long && !too_large) continue;
    // The test running, read when the bound is passed: its start is long
    // past (and a death test's own process tells its listeners nothing).
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
      test = std::string("the test ") + info->test_suite_name() + "." + info->name();
    } else {
      std::lock_guard hold(watch().lock);
      test = watch().test;
    }
    char why[256];
    if (too_long)
      std::snprintf(why, sizeof why,
                    "it has used more than %g s of processor time (a loop that doesn't end?); "
                    "RECOMP_TEST_SECONDS sets the bound",
                    bounds.cpu_seconds);
    else
      std::snprintf(why, sizeof why,
                    "it holds %llu MB of memory, more than %llu MB (a loop that doesn't end?); "
                    "RECOMP_TEST_MEMORY_MB sets the bound",
                    static_cast<unsigned long long>(resident / (1024 * 1024)),
                    static_cast<unsigned long long>(bounds.memory_megabytes));
    stop(test, why);
  }
}

// Each test's processor time counts from its start.
class TestWatch : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    std::lock_guard hold(watch().lock);
    watch().cpu_start_ns = sys::process_cpu_ns();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard hold(watch().lock);
    watch().test = "the program after its tests";
    watch().cpu_start_ns = sys::process_cpu_ns();
  }
};

struct StartWatching {
  StartWatching() {
    // A test program's output goes to a pipe, where it would be held until
    // the program ends: unheld, what a program prints before it dies is seen,
    // and one that printed nothing never began (scripts/wine-test tells that
    // case under Wine).
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    {
      std::lock_guard hold(watch().lock);
      watch().bounds.cpu_seconds = bound_from_environment("RECOMP_TEST_SECONDS", kWatchdogDefaultSeconds);
      watch().bounds.memory_megabytes =
          static_cast<uint64_t>(bound_from_environment("RECOMP_TEST_MEMORY_MB", double(kWatchdogDefaultMegabytes)));
      watch().cpu_start_ns = sys::process_cpu_ns();
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestWatch);
    std::thread(watch_the_process).detach();
  }
};
const StartWatching g_start_watching;

}  // namespace

WatchdogBounds watchdog_bounds() {
  std::lock_guard hold(watch().lock);
  return watch().bounds;
}

void set_watchdog_bounds(const WatchdogBounds& bounds) {
  std::lock_guard hold(watch().lock);
  watch().bounds = bounds;
}

}  // namespace recomp::testkit

// Named by the test kit's library on every test program's link line, so that
// the watchdog is linked into programs that use nothing else of this file.
extern "C" void recomp_testkit_watchdog() {}
