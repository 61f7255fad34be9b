// The few operating-system services the runtime needs, behind one small
// interface of our own: the guest address-space reservation, shared libraries
// by name, threads with a chosen stack size, the processor feature query, a
// monotonic clock, sleeping, the environment and process exit. Clock, sleep,
// environment and exit can be replaced for tests.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace recomp::sys {

// ---- guest address space ----
// Size of the guard past the 4 GiB: a multi-byte or bulk access that starts
// near 0xFFFFFFFF stays inside the reservation.
inline constexpr uint64_t kGuestSpaceSize = 0x100000000ull;
inline constexpr uint64_t kGuestGuardSize = 0x10000ull;

// Reserves 4 GiB plus the guard. Every byte reads as zero until written and
// is backed by memory only when first touched. Null when it can't be had.
uint8_t* reserve_guest_space();
void release_guest_space(uint8_t* base);

// ---- shared libraries ----
using LibraryHandle = void*;
LibraryHandle load_library(const std::string& name);  // null when it can't be loaded
void* library_symbol(LibraryHandle library, const std::string& name);  // null when missing
void free_library(LibraryHandle library);
std::string last_library_error();

// ---- threads ----
// Starts `body` on a new thread with the given stack size; the thread is
// joinable through join_thread. Returns null and fills `error` on failure.
struct Thread;
Thread* start_thread(std::function<void()> body, uint64_t stack_size, std::string* error);
void join_thread(Thread* thread);   // waits for the end and releases the handle
void detach_thread(Thread* thread); // releases the handle; the thread goes on
unsigned available_parallelism();   // at least 1

// ---- processor features ----
struct CpuFeatures {
  bool sse2 = false, sse41 = false, ssse3 = false, avx2 = false;
  // AVX-512 F, DQ, BW and VL, with the system saving the ZMM and mask registers.
  bool avx512 = false;
  bool sha = false;  // the SHA-1/SHA-256 instruction extensions
};
CpuFeatures cpu_features();
// The words the features are read from: CPUID leaf 1's ECX and EDX, leaf
// 7's EBX (0 without leaf 7), and XCR0 (0 without OSXSAVE).
struct CpuWords {
  uint32_t leaf1_c = 0, leaf1_d = 0, leaf7_b = 0, xcr0 = 0;
};
CpuFeatures cpu_features_of(const CpuWords& words);

// ---- time, environment, exit ----
uint64_t monotonic_ns();
void sleep_ns(uint64_t ns);
std::optional<std::string> get_env(const std::string& name);
bool set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);
// Flushes standard output and standard error and ends the process.
[[noreturn]] void exit_process(int code);
// The processor time the process's threads have used in all, and how much
// of its memory is resident now, in bytes (0 where the system doesn't say).
uint64_t process_cpu_ns();
uint64_t process_resident_bytes();
// The path of the running program file, or nothing.
std::optional<std::string> program_file();
// The program's command-line arguments as UTF-8 texts, without its own name.
std::vector<std::string> program_arguments();

// ---- stop requests ----
// While a StopWatch lives, a request to end the program from outside (an
// interrupt from the terminal, SIGTERM or SIGHUP; on Windows Ctrl+C,
// Ctrl+Break or the console window closed) no longer ends the process at
// once: it is noted, stop_requested() tells it, and the work that watches
// ends itself. The handling before it is put back when the last watch ends.
// On Windows the close of the console waits for that, a few seconds at
// most, before the system ends the process.
class StopWatch {
 public:
  StopWatch();
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;
};
// Whether a stop was requested since the first watch of those alive began.
bool stop_requested();

// ---- helper programs ----
// Runs the program at `path` with `arguments` (the first one its own name),
// its standard input and error at the null device, and gives what it wrote
// on standard output when it ends with code 0 having written at most
// `max_output` bytes. Nothing when it can't be started (a system without
// such helpers has none) or fails.
std::optional<std::string> run_program_output(const std::string& path, const std::vector<std::string>& arguments,
                                              size_t max_output);
// Ends every program that run_program_output is waiting for, and whatever
// they started.
void stop_helper_programs();
// The separator of the folders in PATH.
char path_list_separator();

// ---- text and time without the user's locale ----
// strtod in the "C" locale, whatever the process's locale: the value and
// whether it was out of range (infinite or shrunk to zero).
struct ParsedDouble {
  double value = 0;
  bool out_of_range = false;
};
ParsedDouble parse_double_c(const char* text);
// A character's lower- and upper-case forms by the system's simple Unicode
// mapping; the character itself where there is none.
char32_t lower_case(char32_t c);
char32_t upper_case(char32_t c);
// The local calendar time of `t`.
std::tm local_time(std::time_t t);

// Test seams: each hook, when set, replaces the real service.
struct Hooks {
  std::function<uint64_t()> monotonic_ns;
  std::function<void(uint64_t)> sleep_ns;
  std::function<std::optional<std::string>(const std::string&)> get_env;
  std::function<bool(const std::string&, const std::optional<std::string>&)> set_env;
  std::function<void(int)> exit_process;  // may throw to stay in the process
};
Hooks& hooks();

}  // namespace recomp::sys

namespace recomp {

// The folder of APPIMAGE when set, else of the running program; or nothing.
std::optional<std::string> program_folder();

}  // namespace recomp
