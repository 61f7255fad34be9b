// The compiled corpus of the machine-code tests: small 32-bit libraries the
// build compiles from pe/corpus/ with the i686 MinGW compiler, and from
// pe/corpus/msvc/ with clang for the MSVC target, each with the list of its
// symbols beside it ("<library>.symbols", as nm -n writes it).
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pe/pe_image.h"

namespace recomp::testkit {

#ifdef RECOMP_TEST_CORPUS
inline constexpr const char* kCorpus = RECOMP_TEST_CORPUS;
#else
inline constexpr const char* kCorpus = "";
#endif
#ifdef RECOMP_TEST_MSVC_CORPUS
inline constexpr const char* kMsvcCorpus = RECOMP_TEST_MSVC_CORPUS;
#else
inline constexpr const char* kMsvcCorpus = "";
#endif

// The libraries' paths; empty where the build had no compiler for them.
inline std::vector<std::string> corpus_paths(const char* libraries = kCorpus) {
  std::vector<std::string> paths;
  std::istringstream list(libraries);
  std::string path;
  while (std::getline(list, path, '|'))
    if (!path.empty()) paths.push_back(path);
  return paths;
}

inline std::vector<uint8_t> read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CorpusFunction {
  uint32_t start = 0, end = 0;  // up to the next symbol or the end of the section
  std::string name;             // as the symbol table names it: "_pushes_address"
};

// The functions of a library: its code symbols, each up to the next symbol.
// The constructor lists the linker leaves in the code section are data.
inline std::vector<CorpusFunction> corpus_functions(const std::string& path, const PeImage& image) {
  std::ifstream in(path + ".symbols");
  std::vector<std::pair<uint32_t, std::string>> symbols;  // (address, "type name")
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string address, type, name;
    if (words >> address >> type >> name)
      symbols.push_back({static_cast<uint32_t>(std::stoul(address, nullptr, 16)), type + " " + name});
  }
  std::vector<CorpusFunction> list;
  for (size_t i = 0; i < symbols.size(); ++i) {
    const auto& [address, label] = symbols[i];
    if (label[0] != 't' && label[0] != 'T') continue;
    if (label.find("CTOR_LIST") != std::string::npos || label.find("DTOR_LIST") != std::string::npos) continue;
    for (const PeSection& s : image.sections) {
      if (!s.executable || address < s.start || address >= s.end) continue;
      uint32_t end = s.end;
      for (size_t j = i + 1; j < symbols.size(); ++j)
        if (symbols[j].first > address) {
          end = std::min(end, symbols[j].first);
          break;
        }
      list.push_back({address, end, label.substr(2)});
    }
  }
  return list;
}

// A library of the corpus, laid out, with its functions.
struct CorpusLibrary {
  std::string path;
  PeImage image;
  std::vector<CorpusFunction> functions;

  std::optional<uint32_t> address_of(const std::string& symbol) const {
    for (const CorpusFunction& f : functions)
      if (f.name == symbol) return f.start;
    return std::nullopt;
  }
};

inline std::optional<CorpusLibrary> load_corpus_library(const std::string& path) {
  std::optional<PeImage> image = parse_pe_image(read_file_bytes(path));
  if (!image) return std::nullopt;
  CorpusLibrary library{path, std::move(*image), {}};
  library.functions = corpus_functions(path, library.image);
  return library;
}

}  // namespace recomp::testkit
