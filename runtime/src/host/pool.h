// A small pool of worker threads that runs one job at a time: the caller
// posts a job, does its own share, and waits until every worker did its
// share. The job spreads its work items over the threads itself.
#pragma once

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

}  // namespace recomp
