// The game's modules as 32-bit Windows PE files: one file laid out as the
// system's loader would (headers and sections at their relative addresses),
// moved to another base through its relocations, and what binding the
// modules together needs: exports, imports, the entry point and whether it
// is a library.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_state.h"  // PeExport

namespace recomp {

struct PeSection {
  uint32_t start = 0;  // guest addresses
  uint32_t end = 0;
  bool executable = false;
};

struct PeImport {
  std::string library;                  // lower case
  std::optional<std::string> function;  // none: imported by ordinal
  uint32_t slot_address = 0;            // the import address table word to fill
  uint16_t ordinal = 0;                 // 0 for imports by name
};

struct PeImage {
  std::vector<uint8_t> image;  // exactly SizeOfImage bytes
  std::vector<PeSection> sections;
  std::vector<PeExport> exports;
  std::vector<PeImport> imports;
  std::vector<uint32_t> relocations;  // guest addresses of 32-bit words to adjust on a move
  uint32_t base = 0;
  uint32_t entry = 0;  // 0: none
  bool is_library = false;
};

struct ModuleImage {
  std::string name;  // the file name as found, lower case
  PeImage image;
};

// The largest image we lay out. The game's modules are a few MiB; a header
// asking for more is not a file of this game.
inline constexpr uint32_t kMaxImageSize = 256u << 20;

// Lays a file out, or nothing when it isn't a 32-bit Windows program or any
// of its headers, tables or sizes don't fit the file or the image.
std::optional<PeImage> parse_pe_image(std::span<const uint8_t> file);

// What keeps a file from being a whole 32-bit Windows program, for the
// user: whether it ends before what its headers describe (a file cut short,
// by a copy that stopped or a download that broke off) and what is wrong,
// as a clause ("it has no PE header"). A file cut short in its sections'
// data still lays out (parse_pe_image copies what there is).
struct PeFileProblem {
  bool cut_short = false;
  std::string why;
};
// Nothing for a file that lays out and holds all of its sections' data.
std::optional<PeFileProblem> pe_file_problem(std::span<const uint8_t> file);

// Moves a laid-out image to `new_base`: every relocated word, the entry,
// exports, import slots and sections move by the difference.
void rebase_image(PeImage& image, uint32_t new_base);

// Reads the module file at `path` (the caller found it in the game folder),
// lays it out and moves it to `base`. A failure stops the run, naming the
// file and what is wrong with it.
ModuleImage load_module_image(const std::string& path, uint32_t base);
// The same without stopping: nothing when the file can't be read or isn't a
// 32-bit Windows program.
std::optional<PeImage> read_module_image(const std::string& path, uint32_t base);

// Lower case as module and library names are compared: the whole of Latin-1
// and the Latin, Greek and Cyrillic letters beyond it; other characters stay
// as they are. Text that isn't UTF-8 is lowered byte by byte in ASCII only.
// Wider than ASCII because the system finds a module whatever the case of
// such letters in its name: a name spelt in another case must still bind.
std::string lower_module_name(std::string_view name);

}  // namespace recomp
