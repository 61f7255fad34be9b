/*
 * Exercises the platform layer against the running system: guest memory, shared libraries,
 * threads, process figures, child programs, processor features, replaceable hooks and stop
 * requests. GuestSpace gives its tests a reservation of their own, and PlatformHooks restores the
 * process-wide hooks after each of its tests. Several tests change other state of the whole
 * process, such as environment variables, processor affinity or signal handling, and must put it
 * back before the next test runs. Windows and Linux each have tests of their own where the
 * mechanism differs, such as page commits by an exception handler or the counts in /proc.
 */
#include "sys/platform.h"

#include "guest_test.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
using namespace recomp;

// ---- guest address space ----

class GuestSpace : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body but not TearDown, which then hands a null base to
  // release_guest_space.
  void SetUp() override {
    base = sys::reserve_guest_space();
    ASSERT_NE(base, nullptr);
  }
  void TearDown() override { sys::release_guest_space(base); }

  // Copies the bytes because the tests read at addresses that aren't aligned for the type. The
  // 64-bit offset lets a read run past 4 GiB without wrapping to 0.
  uint32_t read32(uint64_t at) const {
    uint32_t v;
    std::memcpy(&v, base + at, 4);
    return v;
  }
  uint64_t read64(uint64_t at) const {
    uint64_t v;
    std::memcpy(&v, base + at, 8);
    return v;
  }
  uint8_t* base = nullptr;
};

TEST_F(GuestSpace, ReadsZeroAnywhereUntilWrittenAndKeepsWhatIsWritten) {
  // The last place, 0xFFFFFFF8, is the highest qword that still lies wholly inside the 32-bit
  // space.
  const uint64_t places[] = {0x0, 0x400000, 0x20000000, 0x6FFFFF00, 0x7FFD0000, 0xF0000000, 0xFFFF0000, 0xFFFFFFF8};
  for (uint64_t at : places) EXPECT_EQ(read64(at), 0u) << std::hex << at;
  // Each place stores its own address, so two places backed by the same memory would show up as a
  // wrong value. All writes come before the first read back for that reason.
  for (uint64_t at : places) std::memcpy(base + at, &at, 8);
  for (uint64_t at : places) EXPECT_EQ(read64(at), at) << std::hex << at;
  // Neighbours of a write stay zero.
  EXPECT_EQ(read32(0x400008), 0u);
  // The write at 0x400000 covers 8 bytes. This dword ends just before it, in the granule below,
  // and the one above starts just after it.
  EXPECT_EQ(read32(0x3FFFFC), 0u);
}

TEST_F(GuestSpace, AnAccessAtTheTopStaysInsideTheReservation) {
  // A dword at 0xFFFFFFFC read as a qword reaches 4 bytes past the 32-bit
  // space; the guard past the 4 GiB has to hold them.
  const uint32_t top = 0xA1B2C3D4;
  std::memcpy(base + 0xFFFFFFFCull, &top, 4);
  // On a little-endian machine the dword is the low half of the qword. The high half comes from
  // the guard and must be zero.
  EXPECT_EQ(read64(0xFFFFFFFC), uint64_t{top});
  // 0xFFFFFFF0 + 16 is exactly 4 GiB, so the fill covers the last 16 bytes of the space and then
  // the whole guard.
  std::memset(base + 0xFFFFFFF0ull, 0x5A, 16 + sys::kGuestGuardSize);
  EXPECT_EQ(base[sys::kGuestSpaceSize + sys::kGuestGuardSize - 1], 0x5A);
}

TEST_F(GuestSpace, ThreadsTouchingFreshMemoryAtOnceAllSeeZeroAndTheirOwnWrites) {
  // The first touch of each 64 KiB granule may come from any thread, and two
  // threads may touch one granule at once.
  std::vector<std::thread> threads;
  // The threads count mismatches here, and the result is judged once after they are joined.
  std::atomic<int> wrong{0};
  for (uint64_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (uint64_t g = 0; g < 64; ++g) {
        // g picks the granule and t the slot in it: thread 3 in round 2 uses 0x30020018. The
        // threads share granules but never bytes, so a wrong value can't come from the test's own
        // writes.
        const uint64_t at = 0x30000000 + g * 0x10000 + t * 8;
        if (read64(at) != 0) ++wrong;
        std::memcpy(base + at, &at, 8);
        if (read64(at) != at) ++wrong;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

#ifdef _WIN32
// A handler behind the guest memory's own: it sees the faults that one
// passes on, and commits the page itself so the test goes on.
std::atomic<uintptr_t> g_passed_on{0};
// Returning EXCEPTION_CONTINUE_SEARCH leaves a fault to the next handler, which is the answer for
// anything but an access violation that carries an address.
LONG CALLBACK catch_passed_on(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD* r = e->ExceptionRecord;
  if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || r->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  // Element 0 tells the kind of access and element 1 the address, hence the check for at least two
  // parameters above.
  const uintptr_t address = r->ExceptionInformation[1];
  g_passed_on = address;
  // Rounds down to the 64 KiB granule, as 0x12345678 to 0x12340000. MEM_COMMIT alone fails on
  // memory nobody reserved, and then the fault is passed on.
  if (!VirtualAlloc(reinterpret_cast<void*>(address & ~uintptr_t{0xFFFF}), 0x10000, MEM_COMMIT, PAGE_READWRITE))
    return EXCEPTION_CONTINUE_SEARCH;
  // The processor runs the faulting instruction again, which now finds the page committed.
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST_F(GuestSpace, AFaultOutsideTheReservationIsPassedOnUncommitted) {
  // The 0 puts this handler at the end of the list, behind the one for guest memory. At the front
  // it would see the faults inside the reservation too.
  void* handler = AddVectoredExceptionHandler(0, catch_passed_on);
  ASSERT_NE(handler, nullptr);
  // Reserved but not committed, so the first touch faults at an address outside the guest
  // reservation.
  auto* other = static_cast<uint8_t*>(VirtualAlloc(nullptr, 0x10000, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(other, nullptr);

  g_passed_on = 0;
  base[0x12345678] = 1;  // inside: committed by the guest memory's handler
  EXPECT_EQ(g_passed_on.load(), 0u);
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_EQ(VirtualQuery(base + 0x12340000, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
  // RegionSize counts the following pages in the same state, so a larger commit would give a
  // larger number.
  EXPECT_EQ(info.RegionSize, 0x10000u);  // one granule, nothing more

  // volatile keeps the read, and with it the fault, from being optimised away.
  volatile uint8_t* outside = other + 0x20;
  EXPECT_EQ(*outside, 0);  // only the test's own handler made this readable
  EXPECT_EQ(g_passed_on.load(), reinterpret_cast<uintptr_t>(other + 0x20));

  RemoveVectoredExceptionHandler(handler);
  VirtualFree(other, 0, MEM_RELEASE);
}

TEST_F(GuestSpace, TheGuardPastTheTopIsInsideAndNothingBeyondIt) {
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_EQ(VirtualQuery(base + sys::kGuestSpaceSize + sys::kGuestGuardSize - 1, &info, sizeof info), sizeof info);
  // AllocationBase names the start of the reservation an address belongs to: the last guard byte
  // still has this one, the byte after it must not.
  EXPECT_EQ(info.AllocationBase, base);
  ASSERT_EQ(VirtualQuery(base + sys::kGuestSpaceSize + sys::kGuestGuardSize, &info, sizeof info), sizeof info);
  EXPECT_NE(info.AllocationBase, base);
}

TEST(GuestSpaces, SeveralReservationsAreServedAtOnceAndAReleasedOneIsNot) {
  uint8_t* a = sys::reserve_guest_space();
  uint8_t* b = sys::reserve_guest_space();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a[0x400000] = 7;
  // The same offset in both spaces with different values: if they shared memory, the 7 would read
  // back as 9.
  b[0x400000] = 9;
  EXPECT_EQ(a[0x400000], 7);
  EXPECT_EQ(b[0x400000], 9);
  sys::release_guest_space(a);
  sys::release_guest_space(b);
}
#endif

// ---- shared libraries ----

#ifdef _WIN32
constexpr const char* kSystemLibrary = "msvcrt.dll";
#else
// The name with its version is the one the dynamic loader uses. A plain libm.so usually comes with
// development packages and may be a linker script.
constexpr const char* kSystemLibrary = "libm.so.6";
#endif

TEST(Platform, LoadsASystemLibraryAndFindsItsSymbols) {
  sys::LibraryHandle libm = sys::load_library(kSystemLibrary);
  ASSERT_NE(libm, nullptr) << sys::last_library_error();
  // The symbol comes back without a type, so this cast has to match the real signature of cos.
  auto cos_fn = reinterpret_cast<double (*)(double)>(sys::library_symbol(libm, "cos"));
  ASSERT_NE(cos_fn, nullptr);
  EXPECT_DOUBLE_EQ(cos_fn(0.0), 1.0);
  EXPECT_EQ(sys::library_symbol(libm, "no_such_function_anywhere"), nullptr);
  sys::free_library(libm);
}

TEST(Platform, AMissingLibraryGivesNullAndAReason) {
  EXPECT_EQ(sys::load_library("libno-such-library.so.99"), nullptr);
  // Read straight after the failed load, because it tells of the last library error.
  EXPECT_THAT(sys::last_library_error(), ::testing::HasSubstr("libno-such-library.so.99"));
  // With glibc, dlsym takes a null handle as a search through the loaded libraries and could well
  // find cos, so null has to be turned away before that.
  EXPECT_EQ(sys::library_symbol(nullptr, "cos"), nullptr);
}

// ---- threads ----

TEST(Platform, AThreadWithAChosenStackCanUseMostOfIt) {
  // The default stack is far smaller than this; touching 32 MiB on it would
  // crash the test.
  constexpr size_t kUse = 32u << 20;
  std::atomic<uint64_t> sum{0};
  std::string error;
  sys::Thread* t = sys::start_thread(
      [&] {
        // The array lies on the new thread's stack, and volatile keeps its writes from being
        // dropped.
        volatile uint8_t big[kUse];
        // One byte per 4 KiB page is enough to touch the page. The value is the page number cut to
        // 8 bits, so page 257 stores 1.
        for (size_t i = 0; i < kUse; i += 4096) big[i] = static_cast<uint8_t>(i >> 12);
        uint64_t s = 0;
        for (size_t i = 0; i < kUse; i += 4096) s += big[i];
        sum = s;
      },
      64u << 20, &error);
  ASSERT_NE(t, nullptr) << error;
  sys::join_thread(t);
  // Repeats the cut to 8 bits: 8192 pages are 32 rounds of 0 to 255, so the sum is 32 * 32640 =
  // 1044480.
  uint64_t expected = 0;
  for (size_t i = 0; i < kUse; i += 4096) expected += static_cast<uint8_t>(i >> 12);
  EXPECT_EQ(sum.load(), expected);
}

TEST(Platform, AThreadThatCannotStartSaysWhy) {
  std::string error;
  bool ran = false;
  EXPECT_EQ(sys::start_thread([&] { ran = true; }, 16, &error), nullptr);  // below any usable stack
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ran);
}

TEST(Platform, ADetachedThreadRunsOnWhetherItEndsBeforeOrAfterTheDetach) {
  // In the first round the thread ends before the detach. In the second it spins until go is set,
  // so it surely still runs when detached.
  for (bool end_first : {true, false}) {
    std::atomic<bool> go{false}, done{false};
    std::string error;
    sys::Thread* t = sys::start_thread(
        [&] {
          while (!end_first && !go) std::this_thread::yield();
          done = true;
        },
        0, &error);
    ASSERT_NE(t, nullptr) << error;
    if (end_first) {
      while (!done) std::this_thread::yield();
      // done is set inside the thread's function, so the thread itself may need a moment more to
      // finish.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // let the thread end
    }
    sys::detach_thread(t);
    // The record t must not be used after the detach. Waiting for done below keeps go and done
    // alive until the thread has made its last use of them.
    go = true;
    while (!done) std::this_thread::yield();
  }
}

TEST(Platform, AvailableParallelismIsAtLeastOne) { EXPECT_GE(sys::available_parallelism(), 1u); }

// What the test watchdog reads: the process's processor time grows with
// work, and its resident memory with memory touched.
TEST(Platform, TheProcessorTimeAndResidentMemoryOfTheProcessGrowWithUse) {
  const uint64_t cpu = sys::process_cpu_ns();
  EXPECT_GT(cpu, 0u);
  // volatile keeps the loop's work in place while it waits for the processor time to move on.
  volatile uint64_t turns = 0;
  while (sys::process_cpu_ns() == cpu) turns = turns + 1;
  EXPECT_GT(sys::process_cpu_ns(), cpu);

  const uint64_t before = sys::process_resident_bytes();
  EXPECT_GT(before, 0u);
  constexpr size_t kSize = 64 * 1024 * 1024;
  std::unique_ptr<char[]> block(new char[kSize]);
  // Fresh memory from new need not be resident until it is written, so the fill is what raises the
  // figure.
  std::memset(block.get(), 1, kSize);
  // Asks for 32 of the 64 MiB, which leaves room for other pages of the process going out
  // meanwhile.
  EXPECT_GE(sys::process_resident_bytes(), before + kSize / 2);
  EXPECT_EQ(block[kSize - 1], 1);
}

#if defined(__linux__)
// What the process may run on, not the machine's processors.
TEST(Platform, AvailableParallelismIsWhatTheProcessMayRunOn) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  // Takes the first processor the process is allowed, since processor 0 may not be among them.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned narrowed = sys::available_parallelism();
  // Put back before the checks: the second one needs the full set, and threads started later would
  // inherit the narrow one.
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(narrowed, 1u);
  EXPECT_EQ(sys::available_parallelism(), static_cast<unsigned>(CPU_COUNT(&before)));
}

// The thread's record lets go of the thread: it runs on detached.
TEST(Platform, ADetachedThreadIsDetached) {
  std::promise<void> detached;
  std::promise<int> state;
  std::string error;
  sys::Thread* t = sys::start_thread(
      [&] {
        // Waits until the detach has happened. A look before that could find the thread still
        // joinable.
        detached.get_future().wait();
        pthread_attr_t attr;
        // Stays -1 when the attributes can't be read, which then fails the comparison instead of
        // passing by chance.
        int detach_state = -1;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
          pthread_attr_getdetachstate(&attr, &detach_state);
          pthread_attr_destroy(&attr);
        }
        state.set_value(detach_state);
      },
      0, &error);
  ASSERT_NE(t, nullptr) << error;
  std::future<int> seen = state.get_future();
  sys::detach_thread(t);
  detached.set_value();
  EXPECT_EQ(seen.get(), PTHREAD_CREATE_DETACHED);
}

// The size of the process's address space, from the system's own count.
uint64_t address_space_kib() {
  std::ifstream status("/proc/self/status");
  // The line looks like "VmSize:  12345 kB". The label is 7 characters long, and stoull skips the
  // blanks and stops at the unit.
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7));
  return 0;
}

TEST(GuestSpaces, ReleasingAReservationGivesItsAddressesBack) {
  const uint64_t before = address_space_kib();
  uint8_t* space = sys::reserve_guest_space();
  ASSERT_NE(space, nullptr);
  // The count is in KiB, so 4 GiB is 4194304. Reserved addresses count here even while untouched.
  EXPECT_GE(address_space_kib(), before + sys::kGuestSpaceSize / 1024);
  sys::release_guest_space(space);
  // Not compared for equality with before, as other allocations may have moved the total a little.
  EXPECT_LT(address_space_kib(), before + sys::kGuestSpaceSize / 1024);
  sys::release_guest_space(nullptr);  // nothing to give back
}

TEST(Platform, FreeingALibraryUnloadsIt) {
  for (const char* name : {"libbz2.so.1.0", "libz.so.1", "libogg.so.0", "libvorbis.so.0", "libSDL2-2.0.so.0"}) {
    // RTLD_NOLOAD gives a handle only when the library is already loaded, but it takes a reference
    // that has to be closed again.
    if (void* held = dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(held);
      continue;  // loaded by something else: it would stay
    }
    sys::LibraryHandle library = sys::load_library(name);
    if (!library) continue;
    EXPECT_NE(dlopen(name, RTLD_NOW | RTLD_NOLOAD), nullptr) << name;
    // dlopen gives the same handle for a library that is already loaded, so closing it through
    // library drops one reference and leaves the one from load_library.
    dlclose(library);  // the reference the check took
    sys::free_library(library);
    void* after = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(after, nullptr) << name << " is still loaded";
    if (after) dlclose(after);
    return;
  }
  GTEST_SKIP() << "no library here that nothing else has loaded";
}

// A sleep after a call that left errno at EINTR still ends.
TEST(Platform, ASleepEndsWhateverErrnoHeldBefore) {
  // A sleep that judges by errno without looking at the call's own result would take this stale
  // EINTR for an interruption and start over again and again.
  errno = EINTR;
  sys::sleep_ns(1000);
  SUCCEED();
}

// Run as a helper by the test below: prints its own arguments.
TEST(Platform, PrintsItsArgumentsWhenAsked) {
  if (!sys::get_env("RECOMP_TEST_PRINT_ARGUMENTS")) return;
  std::string text;
  // The brackets make an empty argument visible as [] and keep "two words" apart from two
  // arguments.
  for (const std::string& a : sys::program_arguments()) text += "[" + a + "]";
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  // _Exit doesn't flush standard output, hence the fflush before it. It also skips GoogleTest's
  // closing lines, so the arguments stay the last thing printed.
  std::_Exit(0);
}

TEST(Platform, ProgramArgumentsAndTheOutputOfAProgramRun) {
  const std::optional<std::string> self = sys::program_file();
  ASSERT_TRUE(self);
  // The child inherits the variable, which is what turns the test above into the helper.
  ASSERT_TRUE(sys::set_env("RECOMP_TEST_PRINT_ARGUMENTS", "1"));
  errno = EINTR;  // left over from before: the read of the output is no interrupted one
  const std::optional<std::string> printed = sys::run_program_output(
      *self, {*self, "--gtest_filter=Platform.PrintsItsArgumentsWhenAsked", "", "two words", "odd"}, 4096);
  sys::unset_env("RECOMP_TEST_PRINT_ARGUMENTS");
  ASSERT_TRUE(printed);
  EXPECT_THAT(*printed, ::testing::EndsWith("[--gtest_filter=Platform.PrintsItsArgumentsWhenAsked][][two words][odd]"));

  // No test matches, but GoogleTest still prints its summary, which is already more than a limit
  // of 0 allows.
  EXPECT_EQ(sys::run_program_output(*self, {*self, "--gtest_filter=NoSuchTest"}, 0), std::nullopt) << "too much output";
  // open gives the lowest free descriptor. A pipe end left open by the failed run would take this
  // number and push the second open to a higher one.
  const int descriptors_before = ::open("/dev/null", O_RDONLY);
  ::close(descriptors_before);
  EXPECT_EQ(sys::run_program_output("/no/such/program", {"x"}, 4096), std::nullopt);
  const int descriptors_after = ::open("/dev/null", O_RDONLY);
  ::close(descriptors_after);
  EXPECT_EQ(descriptors_after, descriptors_before) << "the pipe is closed again";
  EXPECT_NE(::fcntl(1, F_GETFD), -1) << "standard output is still open";
}
#endif

// ---- processor features ----

TEST(Platform, CpuFeaturesAgreeWithTheCompilersOwnQuery) {
  sys::CpuFeatures f = sys::cpu_features();
  EXPECT_TRUE(f.sse2);  // every x86-64 processor has it
  __builtin_cpu_init();
  EXPECT_EQ(f.ssse3, bool(__builtin_cpu_supports("ssse3")));
  EXPECT_EQ(f.sse41, bool(__builtin_cpu_supports("sse4.1")));
  EXPECT_EQ(f.avx2, bool(__builtin_cpu_supports("avx2")));
  // One flag stands for four extensions together; a processor with just some of them must report
  // false.
  EXPECT_EQ(f.avx512, __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"));
  // "Not A, or B" reads as "A implies B": SSE4.1 comes with SSSE3, and AVX2 with SSE4.1.
  EXPECT_TRUE(!f.sse41 || f.ssse3);
  EXPECT_TRUE(!f.avx2 || f.sse41);
}

// Each feature from its bit, and the vector registers' features only where
// the system saves those registers.
TEST(Platform, CpuFeaturesFromTheProcessorsWords) {
  constexpr uint32_t kOsxsave = 1u << 27, kSse2 = 1u << 26, kSsse3 = 1u << 9, kSse41 = 1u << 19;
  // kAvx512 holds four bits, 31, 30, 17 and 16. The case without VL clears bit 31 alone, and that
  // has to turn the feature off.
  constexpr uint32_t kAvx2 = 1u << 5, kAvx512 = 0xC0030000u, kSha = 1u << 29;
  // The fourth word is the mask of registers the system saves. 0x7 allows AVX2 and 0x3 doesn't,
  // the difference being bit 2. AVX-512 needs 0xE0 as well: 0xC7 and 0x67 each lack one of those
  // bits, while 0x2E7 has a bit more that must not matter. Without kOsxsave the mask counts for
  // nothing.
  const struct {
    const char* what;
    sys::CpuWords words;
    bool sse2, ssse3, sse41, avx2, avx512, sha;
  } cases[] = {
      {"nothing", {}, false, false, false, false, false, false},
      {"SSE2 only", {0, kSse2, 0, 0}, true, false, false, false, false, false},
      {"SSSE3 and SSE4.1", {kSsse3 | kSse41, kSse2, 0, 0}, true, true, true, false, false, false},
      {"AVX2, YMM saved", {kOsxsave, 0, kAvx2, 0x7}, false, false, false, true, false, false},
      {"AVX2 without YMM saved", {kOsxsave, 0, kAvx2, 0x3}, false, false, false, false, false, false},
      {"AVX2 with XCR0 unreadable", {0, 0, kAvx2, 0xE7}, false, false, false, false, false, false},
      {"AVX2 bit off", {kOsxsave, 0, 0xFFFFFFFFu & ~kAvx2, 0xE7}, false, false, false, false, false, true},
      {"AVX-512, ZMM saved", {kOsxsave, 0, kAvx2 | kAvx512, 0xE7}, false, false, false, true, true, false},
      {"AVX-512 and PKRU", {kOsxsave, 0, kAvx2 | kAvx512, 0x2E7}, false, false, false, true, true, false},
      {"AVX-512 without the mask saved", {kOsxsave, 0, kAvx2 | kAvx512, 0xC7}, false, false, false, true, false,
       false},
      {"AVX-512 without the upper ZMM", {kOsxsave, 0, kAvx2 | kAvx512, 0x67}, false, false, false, true, false,
       false},
      {"AVX-512 without VL", {kOsxsave, 0, kAvx2 | (kAvx512 & ~0x80000000u), 0xE7}, false, false, false, true,
       false, false},
      {"AVX-512 without AVX2", {kOsxsave, 0, kAvx512, 0xE7}, false, false, false, false, false, false},
      {"SHA", {0, 0, kSha, 0}, false, false, false, false, false, true},
  };
  for (const auto& k : cases) {
    // Works from the given words alone, so these cases give the same result on any processor.
    const sys::CpuFeatures f = sys::cpu_features_of(k.words);
    EXPECT_EQ(f.sse2, k.sse2) << k.what;
    EXPECT_EQ(f.ssse3, k.ssse3) << k.what;
    EXPECT_EQ(f.sse41, k.sse41) << k.what;
    EXPECT_EQ(f.avx2, k.avx2) << k.what;
    EXPECT_EQ(f.avx512, k.avx512) << k.what;
    EXPECT_EQ(f.sha, k.sha) << k.what;
  }
}

// ---- time, environment, exit ----

// Puts the hooks back as they were, whatever a test did to them.
class PlatformHooks : public ::testing::Test {
 protected:
  void TearDown() override { sys::hooks() = saved_; }

 private:
  // Copied when the fixture is built, before the test body can change a hook. TearDown runs after
  // a failed ASSERT too, so the copy goes back then as well.
  sys::Hooks saved_ = sys::hooks();
};

TEST_F(PlatformHooks, TheRealServicesWorkWithoutHooks) {
  // With empty hooks the calls reach the real clock and environment.
  sys::hooks() = {};
  const uint64_t start = sys::monotonic_ns();
  sys::sleep_ns(2'000'000);
  // Just a lower bound, since a sleep may last longer than asked on a busy machine.
  EXPECT_GE(sys::monotonic_ns() - start, 2'000'000u);

  const std::string name = "RECOMP_PLATFORM_TEST_VARIABLE";
  EXPECT_EQ(sys::get_env(name), std::nullopt);
  ASSERT_TRUE(sys::set_env(name, "a=b c"));
  EXPECT_EQ(sys::get_env(name), "a=b c");
  ASSERT_TRUE(sys::set_env(name, ""));
  EXPECT_EQ(sys::get_env(name), "");  // set but empty is not unset
  sys::unset_env(name);
  EXPECT_EQ(sys::get_env(name), std::nullopt);
  EXPECT_FALSE(sys::set_env("BAD=NAME", "x"));
  EXPECT_EQ(sys::get_env("BAD"), std::nullopt) << "no other variable set instead";
  EXPECT_FALSE(sys::set_env("", "x"));
  ASSERT_TRUE(sys::set_env(name, "kept"));
  sys::unset_env(name + "=kept");
  EXPECT_EQ(sys::get_env(name), "kept") << "a name with = unsets nothing";
  sys::unset_env(name);

  auto exe = sys::program_file();
  ASSERT_TRUE(exe.has_value());
  // Tied to the name of the test program: renaming that program means changing this text.
  EXPECT_THAT(*exe, ::testing::HasSubstr("runtime_sys_tests"));
}

TEST_F(PlatformHooks, HooksReplaceTheClockSleepAndEnvironment) {
  std::vector<uint64_t> slept;
  // The value is optional because setting and unsetting go through one hook, and an empty optional
  // stands for the unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> sets;
  sys::hooks().monotonic_ns = [] { return uint64_t{42}; };
  // Refers to this test's vector, so the hook must be gone before the next test. The reset further
  // down or, after an early failure, TearDown sees to that.
  sys::hooks().sleep_ns = [&](uint64_t ns) { slept.push_back(ns); };
  sys::hooks().get_env = [](const std::string& name) -> std::optional<std::string> {
    if (name == "PATH") return "fake";
    return std::nullopt;
  };
  sys::hooks().set_env = [&](const std::string& name, const std::optional<std::string>& value) {
    sets.emplace_back(name, value);
    return true;
  };

  EXPECT_EQ(sys::monotonic_ns(), 42u);
  // Uses the standard clock, because sys::monotonic_ns is fixed at 42 here and would show no time
  // passing.
  const auto before = std::chrono::steady_clock::now();
  sys::sleep_ns(5'000'000'000ull);  // would be five real seconds
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_THAT(slept, ::testing::ElementsAre(5'000'000'000ull));
  EXPECT_EQ(sys::get_env("PATH"), "fake");
  // The hook's "not set" is final: the real HOME is not looked up instead.
  EXPECT_EQ(sys::get_env("HOME"), std::nullopt);

  EXPECT_TRUE(sys::set_env("RECOMP_PLATFORM_TEST_VARIABLE", "1"));
  sys::unset_env("RECOMP_PLATFORM_TEST_VARIABLE");
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].second, "1");
  EXPECT_EQ(sets[1].second, std::nullopt);
  // The real environment was not touched.
  sys::hooks() = {};
  EXPECT_EQ(sys::get_env("RECOMP_PLATFORM_TEST_VARIABLE"), std::nullopt);
}

TEST_F(PlatformHooks, ExitWithAThrowingHookStaysInTheProcess) {
  struct Exited {
    int code;
  };
  // Throwing is how the hook gets control back to the test, as a real exit would end the whole
  // test program.
  sys::hooks().exit_process = [](int code) { throw Exited{code}; };
  testkit::CapturedOutput out;
  // Nothing in the test flushes this text, so the capture below gets it through exit_process.
  std::fputs("last words", stdout);
  try {
    sys::exit_process(3);
    FAIL() << "exit_process returned";
  } catch (const Exited& e) {
    EXPECT_EQ(e.code, 3);
  }
  EXPECT_EQ(out.reached(), "last words") << "standard output is flushed first";
}


// ---- stop requests ----

#ifndef _WIN32
// A stop asked for from outside while a watch lives is noted, and the
// process lives on; the handling before it comes back after the last one.
TEST(StopRequests, ASignalUnderAWatchIsNotedAndTheOldHandlingComesBack) {
  struct sigaction ignore {}, before {};
  // Ignoring the signal serves as a handling that is easy to recognise afterwards. The one the
  // test program had is kept in before.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &ignore, &before);
  {
    const sys::StopWatch watch;
    EXPECT_FALSE(sys::stop_requested());
    {
      const sys::StopWatch inner;  // nested: the outer one still watches after it
    }
    ::raise(SIGTERM);
    // raise returns after the signal has been handled in this thread, so the request can be
    // checked without waiting.
    EXPECT_TRUE(sys::stop_requested());
    ::raise(SIGINT);
    // The request was already noted, so what this step adds is that SIGINT doesn't end the process
    // under the watch either.
    EXPECT_TRUE(sys::stop_requested());
  }
  struct sigaction now {};
  // A null new action makes sigaction report the current handling without changing it.
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGTERM, &before, nullptr);
  // A new watch starts without the old request.
  const sys::StopWatch again;
  EXPECT_FALSE(sys::stop_requested());
}
#endif

}  // namespace
