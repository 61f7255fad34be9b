// The part of the platform layer that is the same on every system: the test
// seams in front of each system's services, the processor feature query, the
// process exit and the program's folder.
#include <cpuid.h>

#include <cstdio>
#include <cstdlib>

#include "sys/platform.h"
#include "sys/host_files.h"
#include "sys/platform_native.h"

#if RECOMP_COVERAGE
extern "C" void __gcov_dump(void);
#endif

namespace recomp::sys {

Hooks& hooks() {
  static Hooks h;
  return h;
}

// ---- processor features ----

CpuFeatures cpu_features_of(const CpuWords& w) {
  CpuFeatures f;
  f.sse2 = (w.leaf1_d >> 26) & 1;
  f.ssse3 = (w.leaf1_c >> 9) & 1;
  f.sse41 = (w.leaf1_c >> 19) & 1;
  // AVX2 instructions fault unless the system saves the YMM registers
  // (XCR0 bits 1 and 2), whatever the processor itself supports; OSXSAVE
  // (leaf 1 ECX bit 27) says whether XCR0 can be read at all.
  const bool xcr0_known = (w.leaf1_c >> 27) & 1;
  const bool ymm_enabled = xcr0_known && (w.xcr0 & 6u) == 6u;
  // AVX-512 also needs the mask and both halves of the ZMM registers (bits 5 to 7).
  const bool zmm_enabled = xcr0_known && (w.xcr0 & 0xE6u) == 0xE6u;
  f.avx2 = ymm_enabled && ((w.leaf7_b >> 5) & 1);
  // F (bit 16), DQ (17), BW (30), VL (31).
  f.avx512 = f.avx2 && zmm_enabled && (w.leaf7_b & 0xC0030000u) == 0xC0030000u;
  f.sha = (w.leaf7_b >> 29) & 1;
  return f;
}

CpuFeatures cpu_features() {
  CpuWords w;
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    w.leaf1_c = c, w.leaf1_d = d;
    if ((c >> 27) & 1) {  // OSXSAVE
      unsigned lo, hi;
      __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
      w.xcr0 = lo;
    }
  }
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) w.leaf7_b = b;
  return cpu_features_of(w);
}

// ---- time, environment, exit ----

uint64_t monotonic_ns() {
  if (hooks().monotonic_ns) return hooks().monotonic_ns();
  return native::monotonic_ns();
}

void sleep_ns(uint64_t ns) {
  if (hooks().sleep_ns) return hooks().sleep_ns(ns);
  native::sleep_ns(ns);
}

std::optional<std::string> get_env(const std::string& name) {
  if (hooks().get_env) return hooks().get_env(name);
  return native::get_env(name);
}

bool set_env(const std::string& name, const std::string& value) {
  if (hooks().set_env) return hooks().set_env(name, value);
  // A name with "=" (or none at all) would set some other variable.
  if (name.empty() || name.find('=') != std::string::npos) return false;
  return native::set_env(name, value);
}

void unset_env(const std::string& name) {
  if (hooks().set_env) {
    hooks().set_env(name, std::nullopt);
    return;
  }
  // As in set_env: such a name would remove some other variable.
  if (name.empty() || name.find('=') != std::string::npos) return;
  native::unset_env(name);
}

void exit_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (hooks().exit_process) hooks().exit_process(code);
#if RECOMP_COVERAGE
  // _Exit skips the exit handlers that would write the coverage counters.
  __gcov_dump();
#endif
  std::_Exit(code);
}

}  // namespace recomp::sys

namespace recomp {

namespace {

// The folder that holds a path: "." for a bare file name, nothing for an
// empty path or a root.
std::optional<std::string> folder_of(const std::string& path) {
  const std::filesystem::path p = sys::to_path(path);
  if (!p.has_relative_path()) return std::nullopt;
  std::string folder = sys::path_text(p.parent_path());
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

std::optional<std::string> program_folder() {
  // Inside an AppImage the running program lies in a temporary mount; the
  // user's files sit next to the image itself.
  if (std::optional<std::string> image = sys::get_env("APPIMAGE")) return folder_of(*image);
  if (std::optional<std::string> program = sys::program_file()) return folder_of(*program);
  return std::nullopt;
}

}  // namespace recomp
