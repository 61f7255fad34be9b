// A small pool of worker threads that runs one job at a time: the caller
// posts a job, does its own share, and waits until every worker did its
// share. The job spreads its work items over the threads itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace recomp {

using PoolJobFn = void (*)(void* data);

struct PoolShared;

struct WorkerPool {
  std::shared_ptr<PoolShared> shared;
  uint32_t workers = 0;  // threads besides the caller
};

// RECOMP_THREADS when it reads as an unsigned decimal ("+" allowed, 0
// accepted), else the machine's parallelism, else 1.
uint32_t pool_size_from_environment();
// Starts max(size - 1, 0) workers; stops the run with "failed to spawn thread".
WorkerPool pool_new(uint32_t size);
// Runs the job on the caller and on every worker; returns when all are done.
void pool_run(WorkerPool& pool, void* data, PoolJobFn job);

// Runs job(i) once for every i below `count`, the items taken in turn by the
// caller and the workers; returns when all are done.
template <class Job>
void pool_for_each(WorkerPool& pool, uint32_t count, const Job& job) {
  struct Shared {
    std::atomic<uint32_t> next{0};
    uint32_t count = 0;
    const Job* job = nullptr;
  } shared;
  shared.count = count;
  shared.job = &job;
  pool_run(pool, &shared, [](void* data) {
    Shared& s = *static_cast<Shared*>(data);
    for (uint32_t i; (i = s.next.fetch_add(1)) < s.count;) (*s.job)(i);
  });
}

}  // namespace recomp
