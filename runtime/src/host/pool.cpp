// PLACEHOLDER: replaced by the worker pool implementation.
#include "host/pool.h"
namespace recomp {
uint32_t pool_size_from_environment() { return 1; }
WorkerPool pool_new(uint32_t) { return {}; }
void pool_run(WorkerPool&, void* data, PoolJobFn job) { job(data); }
}  // namespace recomp
