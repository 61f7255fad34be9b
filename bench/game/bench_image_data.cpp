// The image-data step: every entry of the executable's image data resolved
// over a copy of the executable, as the launcher's count and the game's
// start do it, in milliseconds for the whole table.
//
// Two executables: the synthetic game's (game_synthetic_tests --write-game
// writes it; RECOMP_BENCH_GAME names another game folder, e.g. a real copy),
// and the same executable with its empty code filled with compiled-code-
// shaped routines, one starting at each routine a rule reads, so that the
// rules walk code of the game's size (0x401000 to 0x4b0000) as they would
// in a real copy.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exe/common/image_data.h"
#include "game_sized_code.h"
#include "loader/image_rules.h"
#include "pe/code_probe.h"
#include "pe/pe_image.h"

namespace {

namespace fs = std::filesystem;

// The synthetic game's executable, written once by its test program.
std::optional<recomp::PeImage> synthetic_executable() {
  fs::path folder;
  if (const char* given = std::getenv("RECOMP_BENCH_GAME")) {
    folder = given;
  } else {
    std::string made = (fs::temp_directory_path() / "recomp-bench-image-data-XXXXXX").string();
    if (!::mkdtemp(made.data())) return std::nullopt;
    folder = made;
    const std::string command = std::string("\"") + RECOMP_SYNTHETIC_GAME + "\" --write-game \"" + folder.string() + "\"";
    if (std::system(command.c_str()) != 0) return std::nullopt;
  }
  std::optional<recomp::PeImage> image;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "morvanteth.exe") image = recomp::read_module_image(entry.path().string(), 0x400000);
  }
  if (!std::getenv("RECOMP_BENCH_GAME")) fs::remove_all(folder);
  return image;
}

const std::optional<recomp::PeImage>& synthetic() {
  static const std::optional<recomp::PeImage> image = synthetic_executable();
  return image;
}

const std::optional<recomp::PeImage>& game_sized() {
  static const std::optional<recomp::PeImage> image = [] {
    const std::optional<recomp::PeImage>& plain = synthetic();
    return plain ? std::optional<recomp::PeImage>(game::synthetic::game_sized(*plain)) : std::nullopt;
  }();
  return image;
}

void resolve_all(benchmark::State& state, const std::optional<recomp::PeImage>& image) {
  if (!image) {
    state.SkipWithError("no synthetic executable (build game_synthetic_tests, or set RECOMP_BENCH_GAME)");
    return;
  }
  size_t found = 0, read = 0;
  for (auto _ : state) {
    found = read = 0;
    recomp::CodeReader reader(*image);
    for (const game::exe::ImageEntry& entry : game::exe::image_entries()) {
      const std::optional<recomp::ImageResolution> r = recomp::resolve_image_rule_in_image(reader, entry.rule);
      if (!r) continue;
      ++read;
      found += r->ok;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["read"] = static_cast<double>(read);
  state.counters["found"] = static_cast<double>(found);
}

void BM_ImageDataSynthetic(benchmark::State& state) { resolve_all(state, synthetic()); }
void BM_ImageDataGameSized(benchmark::State& state) { resolve_all(state, game_sized()); }

BENCHMARK(BM_ImageDataSynthetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageDataGameSized)->Unit(benchmark::kMillisecond);

}  // namespace
