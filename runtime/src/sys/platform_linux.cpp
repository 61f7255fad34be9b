// Linux implementation of the platform layer.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cpuid.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "sys/platform.h"

namespace recomp::sys {

Hooks& hooks() {
  static Hooks h;
  return h;
}

// ---- guest address space ----

uint8_t* reserve_guest_space() {
  // Anonymous, private and without a swap reservation: the kernel gives each
  // page zero-filled memory on its first touch, which is exactly the guest's
  // "committed on first touch, zero until written".
  void* p = mmap(nullptr, kGuestSpaceSize + kGuestGuardSize, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  return static_cast<uint8_t*>(p);
}

void release_guest_space(uint8_t* base) {
  if (base) munmap(base, kGuestSpaceSize + kGuestGuardSize);
}

// ---- shared libraries ----

LibraryHandle load_library(const std::string& name) { return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* library_symbol(LibraryHandle library, const std::string& name) {
  if (!library) return nullptr;
  return dlsym(library, name.c_str());
}

void free_library(LibraryHandle library) {
  if (library) dlclose(library);
}

std::string last_library_error() {
  const char* e = dlerror();
  return e ? e : "";
}

// ---- threads ----

struct Thread {
  pthread_t handle;
  std::function<void()> body;
  // A detached thread's record is freed by whichever of the two ends last:
  // the thread's own body or the detaching caller. Each adds 1 on the way.
  std::atomic<int> ends{0};
};

namespace {
void* thread_main(void* arg) {
  auto* t = static_cast<Thread*>(arg);
  t->body();
  // A joined thread never counts here beyond 1; its joiner frees the record.
  if (t->ends.fetch_add(1, std::memory_order_acq_rel) == 1) delete t;
  return nullptr;
}
}  // namespace

Thread* start_thread(std::function<void()> body, uint64_t stack_size, std::string* error) {
  auto* t = new Thread{{}, std::move(body)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = 0;
  if (stack_size) rc = pthread_attr_setstacksize(&attr, static_cast<size_t>(stack_size));
  if (rc == 0) rc = pthread_create(&t->handle, &attr, thread_main, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    if (error) *error = std::strerror(rc);
    delete t;
    return nullptr;
  }
  return t;
}

void join_thread(Thread* thread) {
  if (!thread) return;
  pthread_join(thread->handle, nullptr);
  delete thread;
}

void detach_thread(Thread* thread) {
  if (!thread) return;
  pthread_detach(thread->handle);
  // When the body has ended already, nobody else will free the record.
  if (thread->ends.fetch_add(1, std::memory_order_acq_rel) == 1) delete thread;
}

unsigned available_parallelism() {
  // The processors this process may run on, which a container or taskset may
  // have narrowed, rather than every processor of the machine.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

// ---- processor features ----

CpuFeatures cpu_features() {
  CpuFeatures f;
  unsigned a, b, c, d;
  bool ymm_enabled = false;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    f.sse2 = (d >> 26) & 1;
    f.ssse3 = (c >> 9) & 1;
    f.sse41 = (c >> 19) & 1;
    // AVX2 instructions fault unless the system saves the YMM registers
    // (XCR0 bits 1 and 2), whatever the processor itself supports.
    if ((c >> 27) & 1) {  // OSXSAVE
      unsigned lo, hi;
      __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
      ymm_enabled = (lo & 6u) == 6u;
    }
  }
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    f.avx2 = ymm_enabled && ((b >> 5) & 1);
    f.sha = (b >> 29) & 1;
  }
  return f;
}

// ---- time, environment, exit ----

uint64_t monotonic_ns() {
  if (hooks().monotonic_ns) return hooks().monotonic_ns();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

void sleep_ns(uint64_t ns) {
  if (hooks().sleep_ns) return hooks().sleep_ns(ns);
  timespec ts{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::optional<std::string> get_env(const std::string& name) {
  if (hooks().get_env) return hooks().get_env(name);
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

bool set_env(const std::string& name, const std::string& value) {
  if (hooks().set_env) return hooks().set_env(name, value);
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

void unset_env(const std::string& name) {
  if (hooks().set_env) {
    hooks().set_env(name, std::nullopt);
    return;
  }
  unsetenv(name.c_str());
}

void exit_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (hooks().exit_process) hooks().exit_process(code);
  std::_Exit(code);
}

std::optional<std::string> program_file() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::nullopt;
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace recomp::sys
