#include "glide/pool.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>

#include "sys/fatal.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace recomp {

// Shared between the pool and every worker; the workers hold it for as long
// as they live, which is until the process ends.
struct PoolShared {
  std::mutex lock;
  // Announces a new job to the workers and the last worker's end to the
  // caller; everyone waiting re-checks their own condition.
  std::condition_variable wake;
  // The current job: set for the whole of a run, cleared once every worker
  // is done with it.
  void* job_data = nullptr;
  PoolJobFn job = nullptr;
  uint64_t generation = 0;  // jobs posted so far
  uint32_t pending = 0;     // workers not yet done with the current job
  // A worker's share ended with an error. The run can't go on from here:
  // the frame that job was drawing is incomplete.
  bool poisoned = false;
  std::string poison_reason;
};

namespace {

// Waits until every worker is done with the current job and clears it.
// Tells whether a worker's share failed (this job or an earlier one).
bool wait_for_workers(PoolShared& s) {
  std::unique_lock l(s.lock);
  s.wake.wait(l, [&] { return s.pending == 0; });
  s.job_data = nullptr;
  s.job = nullptr;
  return s.poisoned;
}

[[noreturn]] void stop_for_failed_worker(const PoolShared& s) {
  fatal("a worker thread stopped while running a job: " + s.poison_reason);
}

void pool_worker(const std::shared_ptr<PoolShared>& shared) {
  PoolShared& s = *shared;
  uint64_t seen = 0;
  for (;;) {
    void* data;
    PoolJobFn job;
    uint64_t generation;
    {
      std::unique_lock l(s.lock);
      // The generation, not the wake-up itself, says there is new work: a
      // worker woken by another worker's end (or spuriously) goes back to
      // sleep, and no job runs twice on one worker.
      s.wake.wait(l, [&] { return s.generation != seen; });
      data = s.job_data;
      job = s.job;
      generation = s.generation;
    }

    // An error must not end this thread: the caller would wait for it for
    // ever. Keep the reason, count the share as done and let the caller stop
    // the run where it can.
    bool failed = false;
    std::string reason;
    try {
      job(data);
    } catch (const std::exception& e) {
      failed = true;
      reason = e.what();
    } catch (...) {
      failed = true;
      reason = "an unknown error";
    }

    {
      std::lock_guard l(s.lock);
      if (failed && !s.poisoned) {
        s.poisoned = true;
        s.poison_reason = reason.empty() ? std::string("an error without a message") : std::move(reason);
      }
      if (--s.pending == 0) s.wake.notify_all();
    }
    seen = generation;
  }
}

}  // namespace

uint32_t pool_size_from_environment() {
  if (auto value = sys::get_env("RECOMP_THREADS"))
    if (std::optional<uint32_t> n = parse_unsigned_32(*value)) return *n;
  return sys::available_parallelism();
}

WorkerPool pool_new(uint32_t size) {
  WorkerPool pool;
  pool.shared = std::make_shared<PoolShared>();
  pool.workers = size > 0 ? size - 1 : 0;
  for (uint32_t i = 0; i < pool.workers; ++i) {
    std::string error;
    sys::Thread* t = sys::start_thread([shared = pool.shared] { pool_worker(shared); }, 0, &error);
    if (!t) fatal("failed to spawn thread: " + error);
    sys::detach_thread(t);
  }
  return pool;
}

void pool_run(WorkerPool& pool, void* data, PoolJobFn job) {
  if (pool.workers == 0) {
    job(data);
    return;
  }
  PoolShared& s = *pool.shared;
  bool poisoned;
  {
    std::lock_guard l(s.lock);
    poisoned = s.poisoned;
    if (!poisoned) {
      s.job_data = data;
      s.job = job;
      ++s.generation;
      s.pending = pool.workers;
      s.wake.notify_all();
    }
  }
  // Once a worker's share has failed the pool stays stopped. The reason is
  // written once, under the lock, before `poisoned` is seen set, and never
  // changes afterwards.
  if (poisoned) stop_for_failed_worker(s);

  // The job data lives in the caller's frame, so even when the caller's own
  // share fails, nobody leaves here before every worker is done with it.
  try {
    job(data);
  } catch (...) {
    wait_for_workers(s);
    throw;
  }
  if (wait_for_workers(s)) stop_for_failed_worker(s);
}

}  // namespace recomp
