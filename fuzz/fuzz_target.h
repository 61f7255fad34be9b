// A fuzz target: the one entry libFuzzer drives, and the inputs its corpus
// starts from, made with the tests' own builders. The same target builds as
// a replay program (replay_main.cpp) that the test suite runs over its seeds
// and over the inputs kept in fuzz/corpus/<target>/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace recomp::fuzz {

// The seeds of the target's corpus.
std::vector<std::string> seeds();

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Every file and folder below `root`, as paths relative to it: what a run
// may have written.
inline std::set<std::string> everything_below(const std::filesystem::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    out.insert(std::filesystem::relative(it->path(), root).string());
  return out;
}

// A property of the parser that the input broke: a finding, reported as a
// crash so that libFuzzer keeps the input and the replay fails.
[[noreturn]] inline void finding(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: fuzz finding: %s\n", file, line, what);
  std::abort();
}

}  // namespace recomp::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::recomp::fuzz::finding(#condition, __FILE__, __LINE__))
