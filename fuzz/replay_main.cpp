// Runs a fuzz target without libFuzzer: over its seeds and over every file
// of the folders or files named on the command line. "--write-seeds DIR"
// writes the seeds into DIR instead, as the start of a corpus.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz_target.h"

namespace fs = std::filesystem;

namespace {

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> seeds = recomp::fuzz::seeds();
  if (argc == 3 && std::string_view(argv[1]) == "--write-seeds") {
    const fs::path folder = argv[2];
    fs::create_directories(folder);
    for (size_t i = 0; i < seeds.size(); ++i)
      std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary) << seeds[i];
    std::printf("%zu seeds written to %s\n", seeds.size(), folder.c_str());
    return 0;
  }
  size_t inputs = 0;
  for (const std::string& seed : seeds) {
    run(seed);
    ++inputs;
  }
  for (int i = 1; i < argc; ++i) {
    const fs::path path = argv[i];
    if (fs::is_directory(path)) {
      std::vector<fs::path> files;
      for (const fs::directory_entry& entry : fs::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        run(read_file(file));
        ++inputs;
      }
    } else if (fs::is_regular_file(path)) {
      run(read_file(path));
      ++inputs;
    }
  }
  std::printf("%zu inputs ran\n", inputs);
  return inputs == 0 ? 1 : 0;
}
