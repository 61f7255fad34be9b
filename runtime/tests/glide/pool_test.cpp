#include "glide/pool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "guest_test.h"
#include "sys/platform.h"

namespace {
using namespace recomp;

// Replaces the environment with one variable for as long as it lives.
class FakePoolEnvironment {
 public:
  explicit FakePoolEnvironment(std::optional<std::string> threads) : saved_(sys::hooks().get_env) {
    sys::hooks().get_env = [threads](const std::string& name) -> std::optional<std::string> {
      if (name == "RECOMP_THREADS") return threads;
      return std::nullopt;
    };
  }
  ~FakePoolEnvironment() { sys::hooks().get_env = saved_; }

 private:
  decltype(sys::Hooks::get_env) saved_;
};

TEST(WorkerPoolSize, ReadsRecompThreadsOrFallsBackToTheMachine) {
  const uint32_t machine = sys::available_parallelism();
  struct Case {
    std::optional<std::string> value;
    uint32_t size;
  };
  const Case cases[] = {
      {"1", 1},           {"0", 0},           {"+4", 4},          {"007", 7},
      {"4294967295", 0xFFFFFFFFu},
      {std::nullopt, machine},                 // not set
      {"", machine},      {"+", machine},     {"++4", machine},   {"-1", machine},
      {" 4", machine},    {"4 ", machine},    {"0x10", machine},  {"four", machine},
      {"1e3", machine},   {"4294967296", machine},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    FakePoolEnvironment env(c.value);
    EXPECT_EQ(pool_size_from_environment(), c.size) << "RECOMP_THREADS=" << c.value.value_or("(unset)");
  }
}

// Records which threads ran a share, and how often.
struct Tally {
  std::mutex lock;
  std::vector<std::thread::id> threads;

  static void job(void* data) {
    auto* t = static_cast<Tally*>(data);
    std::lock_guard l(t->lock);
    t->threads.push_back(std::this_thread::get_id());
  }
  size_t distinct() const { return std::set<std::thread::id>(threads.begin(), threads.end()).size(); }
  bool ran_on_caller() const {
    for (auto id : threads)
      if (id == std::this_thread::get_id()) return true;
    return false;
  }
};

TEST(WorkerPool, SizeOneOrZeroRunsOnTheCallerAlone) {
  for (uint32_t size : {0u, 1u}) {
    WorkerPool pool = pool_new(size);
    EXPECT_EQ(pool.workers, 0u) << "size " << size;
    Tally tally;
    pool_run(pool, &tally, &Tally::job);
    ASSERT_EQ(tally.threads.size(), 1u) << "size " << size;
    EXPECT_EQ(tally.threads[0], std::this_thread::get_id());
  }
}

TEST(WorkerPool, PlusFourFromTheEnvironmentGivesThreeWorkersAndFourShares) {
  FakePoolEnvironment env("+4");
  WorkerPool pool = pool_new(pool_size_from_environment());
  EXPECT_EQ(pool.workers, 3u);
  Tally tally;
  pool_run(pool, &tally, &Tally::job);
  EXPECT_EQ(tally.threads.size(), 4u);
  EXPECT_EQ(tally.distinct(), 4u);
  EXPECT_TRUE(tally.ran_on_caller());
}

TEST(WorkerPool, JobsInARowEachRunOncePerThread) {
  WorkerPool pool = pool_new(4);
  // Many short jobs back to back: a worker that ran a job twice, or missed
  // one, shows up as a wrong count in some round.
  for (int round = 0; round < 300; ++round) {
    Tally tally;
    pool_run(pool, &tally, &Tally::job);
    ASSERT_EQ(tally.threads.size(), 4u) << "round " << round;
    ASSERT_EQ(tally.distinct(), 4u) << "round " << round;
  }
}

// The way the rasteriser uses the pool: a shared counter hands out items.
struct Items {
  std::atomic<uint32_t> next{0};
  uint32_t count = 0;
  std::atomic<uint32_t> done[16] = {};
  std::atomic<uint32_t> calls{0};

  static void job(void* data) {
    auto* it = static_cast<Items*>(data);
    it->calls.fetch_add(1);
    for (uint32_t i; (i = it->next.fetch_add(1)) < it->count;) it->done[i].fetch_add(1);
  }
};

TEST(WorkerPool, SpreadsItemsEvenWhenThereAreFewerItemsThanThreads) {
  WorkerPool pool = pool_new(6);
  for (uint32_t count : {0u, 2u, 16u}) {
    Items items;
    items.count = count;
    pool_run(pool, &items, &Items::job);
    EXPECT_EQ(items.calls.load(), 6u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(items.done[i].load(), i < count ? 1u : 0u) << count << " items";
  }
}

struct Failing {
  std::thread::id caller = std::this_thread::get_id();
  std::atomic<uint32_t> finished{0};
  std::atomic<bool> caller_failed{false};
  static void worker_throws(void* data) {
    auto* f = static_cast<Failing*>(data);
    if (std::this_thread::get_id() != f->caller) throw std::runtime_error("the band was out of range");
    f->finished.fetch_add(1);
  }
  static void caller_throws(void* data) {
    auto* f = static_cast<Failing*>(data);
    if (std::this_thread::get_id() == f->caller) {
      f->caller_failed.store(true);
      throw std::runtime_error("the caller's band failed");
    }
    // The workers end only after the caller's share has failed, and then
    // slowly: the caller's error must not leave before they are done.
    while (!f->caller_failed.load()) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    f->finished.fetch_add(1);
  }
};

TEST(WorkerPool, AWorkerJobThatThrowsStopsTheRunInTheCaller) {
  WorkerPool pool = pool_new(3);
  Failing failing;
  EXPECT_FATAL(pool_run(pool, &failing, &Failing::worker_throws),
               "a worker thread stopped while running a job: the band was out of range");
  EXPECT_EQ(failing.finished.load(), 1u);  // the caller's share still ran

  // The pool stays stopped: a later job doesn't run on half the threads.
  Tally tally;
  EXPECT_FATAL(pool_run(pool, &tally, &Tally::job), "a worker thread stopped");
  EXPECT_TRUE(tally.threads.empty());
}

TEST(WorkerPool, TheCallersErrorLeavesOnlyAfterEveryWorkerIsDone) {
  WorkerPool pool = pool_new(4);
  Failing failing;
  EXPECT_THROW(pool_run(pool, &failing, &Failing::caller_throws), std::runtime_error);
  EXPECT_EQ(failing.finished.load(), 3u);

  // The workers were not harmed: the pool keeps working.
  Tally tally;
  pool_run(pool, &tally, &Tally::job);
  EXPECT_EQ(tally.distinct(), 4u);
}

}  // namespace
