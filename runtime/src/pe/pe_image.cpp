#include "pe/pe_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "host/heap.h"
#include "sys/fatal.h"
#include "sys/text.h"
#include "sys/host_files.h"

namespace recomp {

namespace {

// ---- little-endian reads with bounds ----

// A bounded view: every read is checked against the bytes there are.
struct Bytes {
  std::span<const uint8_t> data;

  bool holds(uint64_t offset, uint64_t length) const {
    return offset <= data.size() && length <= data.size() - offset;
  }
  uint16_t u16(uint64_t offset) const { return static_cast<uint16_t>(data[offset] | data[offset + 1] << 8); }
  uint32_t u32(uint64_t offset) const {
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
           static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
  }
  // A dword of the image, or `otherwise` when it doesn't lie wholly inside.
  uint32_t u32_or(uint64_t offset, uint32_t otherwise) const { return holds(offset, 4) ? u32(offset) : otherwise; }
  // The bytes from `offset` up to the first zero byte or the end.
  std::string_view text(uint64_t offset) const {
    if (offset >= data.size()) return {};
    const auto* start = reinterpret_cast<const char*>(data.data() + offset);
    const size_t room = data.size() - offset;
    const void* nul = std::memchr(start, 0, room);
    return {start, nul ? static_cast<size_t>(static_cast<const char*>(nul) - start) : room};
  }
};

// Header fields, relative to the PE header offset H.
constexpr uint64_t kMachine = 4, kSectionCount = 6, kOptionalSize = 20, kCharacteristics = 22;
constexpr uint64_t kEntryPoint = 40, kImageBase = 52, kSizeOfImage = 80, kSizeOfHeaders = 84;
constexpr uint64_t kExportDir = 120, kImportDir = 128, kRelocDir = 160;
constexpr uint64_t kHeaderFields = 88;     // the fields up to SizeOfHeaders
constexpr uint64_t kDirectoryFields = 168;  // through the relocation directory
constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kFileIsLibrary = 0x2000;
constexpr uint32_t kSectionExecutable = 0x20000000;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kImportDescriptorSize = 20;
constexpr uint16_t kRelocHighLow = 3;

// ---- text ----

char32_t lower_code_point(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return c | 1;  // pairs: upper even, lower odd
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;  // upper odd
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  return c;
}

// ---- the three directories ----

void read_exports(const Bytes& img, uint32_t base, uint32_t dir, uint32_t dir_size, std::vector<PeExport>& out) {
  const uint64_t d = dir;
  const uint32_t ordinal_base = img.u32_or(d + 16, 1);
  const uint32_t function_count = img.u32_or(d + 20, 0);
  const uint32_t name_count = img.u32_or(d + 24, 0);
  const uint64_t functions = img.u32_or(d + 28, 0);
  const uint64_t names = img.u32_or(d + 32, 0);
  const uint64_t name_ordinals = img.u32_or(d + 36, 0);

  // The first name position of each function index. Built in one pass over
  // the names rather than a search per function, so a table of any size
  // costs time in proportion to the image.
  std::unordered_map<uint32_t, uint32_t> first_name;
  for (uint32_t p = 0; p < name_count; ++p) {
    const uint64_t at = name_ordinals + 2ull * p;
    // An entry past the image's end can't be read, and every later one lies
    // further out.
    if (!img.holds(at, 2)) break;
    first_name.try_emplace(img.u16(at), p);
  }

  for (uint32_t i = 0; i < function_count; ++i) {
    const uint64_t at = functions + 4ull * i;
    if (!img.holds(at, 4)) break;  // and so is every later entry
    const uint32_t rva = img.u32(at);
    if (rva == 0) continue;
    if (rva >= dir && uint64_t{rva} < d + dir_size) continue;  // a forwarder to another library
    PeExport e;
    if (auto found = first_name.find(i); found != first_name.end()) {
      const uint64_t name_at = names + 4ull * found->second;
      if (img.holds(name_at, 4)) e.name = utf8_lossy(img.text(img.u32(name_at)));
    }
    e.address = base + rva;
    e.ordinal = ordinal_base + i;
    out.push_back(std::move(e));
  }
}

// False when the tables name more imports than the image has words: only
// tables shared between descriptors can do that, and no linker makes them;
// a damaged file could name one table for every descriptor and so ask for
// millions of imports, each bound and filled at the start.
bool read_imports(const Bytes& img, uint32_t base, uint32_t dir, std::vector<PeImport>& out) {
  const uint64_t limit = img.data.size() / 4;
  for (uint64_t at = dir;; at += kImportDescriptorSize) {
    if (!img.holds(at, kImportDescriptorSize)) break;
    const uint32_t iat = img.u32(at + 16);
    if (iat == 0) break;
    std::string library = lower_module_name(img.text(img.u32(at + 12)));
    const uint32_t lookup = img.u32(at) != 0 ? img.u32(at) : iat;
    for (uint64_t k = 0;; ++k) {
      const uint64_t entry_at = lookup + 4 * k;
      const uint64_t slot_at = iat + 4 * k;
      if (!img.holds(entry_at, 4)) break;
      // The word we fill must be the image's own: a slot outside it would
      // land in whatever guest memory follows the module.
      if (!img.holds(slot_at, 4)) break;
      const uint32_t entry = img.u32(entry_at);
      if (entry == 0) break;
      if (out.size() >= limit) return false;
      PeImport imp;
      imp.library = library;
      if (entry & 0x80000000u) imp.ordinal = static_cast<uint16_t>(entry);
      else imp.function = std::string(img.text(uint64_t{entry} + 2));
      imp.slot_address = base + static_cast<uint32_t>(slot_at);
      out.push_back(std::move(imp));
    }
  }
  return true;
}

void read_relocations(const Bytes& img, uint32_t base, uint32_t dir, uint32_t dir_size, std::vector<uint32_t>& out) {
  const uint64_t end = uint64_t{dir} + dir_size;
  // Addresses only grow (no 32-bit wrap), so a block size can't lead back
  // to an earlier block.
  for (uint64_t block = dir; block + 8 <= end;) {
    if (!img.holds(block, 8)) break;
    const uint32_t page = img.u32(block);
    const uint32_t size = img.u32(block + 4);
    if (size < 8) break;
    const uint64_t count = (uint64_t{size} - 8 + 1) / 2;
    for (uint64_t k = 0; k < count; ++k) {
      const uint64_t at = block + 8 + 2 * k;
      if (at >= img.data.size()) break;  // every later entry is outside too
      // A final odd byte counts as an entry, read as 16 bits from there like
      // the others; only at the very end of the image is its missing half 0.
      const uint16_t entry = img.holds(at, 2) ? img.u16(at) : img.data[at];
      if ((entry >> 12) != kRelocHighLow) continue;
      const uint64_t target = uint64_t{page} + (entry & 0xFFF);
      if (target >= img.data.size()) continue;
      out.push_back(base + static_cast<uint32_t>(target));
    }
    block += size;
  }
}

}  // namespace

std::string lower_module_name(std::string_view name) {
  if (!is_valid_utf8(name)) {
    std::string out(name);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    return out;
  }
  std::u32string cps = utf8_to_code_points(std::string(name));
  for (char32_t& c : cps) c = lower_code_point(c);
  return code_points_to_utf8(cps);
}

namespace {

// Lays the file out, or says why it can't: `problem` tells whether the file
// ends before what its headers describe, and what is wrong.
std::optional<PeImage> lay_out(std::span<const uint8_t> file, PeFileProblem& problem) {
  const Bytes f{file};
  const auto fail = [&](bool cut_short, std::string why) -> std::optional<PeImage> {
    problem = {cut_short, std::move(why)};
    return std::nullopt;
  };
  const auto ends_inside = [&](std::string_view what) {
    return "it ends at byte " + std::to_string(file.size()) + ", inside its " + std::string(what);
  };
  // A file that begins as a program's does ("MZ") and ends before its
  // headers do was cut short; anything else without them is no program.
  const bool program_start = f.holds(0, 2) && file[0] == 'M' && file[1] == 'Z';
  if (!f.holds(0, 64)) {
    if (program_start) return fail(true, ends_inside("first header"));
    return fail(false, "it holds only " + std::to_string(file.size()) + " bytes");
  }
  const uint64_t h = f.u32(60);
  if (!f.holds(h, kDirectoryFields)) {
    // A PE header that would begin within the first 64 KiB of a longer file
    // is where a linker puts it.
    if (program_start && h < 0x10000) return fail(true, ends_inside("headers"));
    return fail(false, "it has no PE header");
  }
  if (f.u32(h) != 0x00004550u) return fail(false, "it has no PE header");  // "PE\0\0"
  if (const uint16_t machine = f.u16(h + kMachine); machine != kMachineI386) {
    char text[80];
    std::snprintf(text, sizeof text, "it is made for another processor (machine type 0x%04X)", machine);
    return fail(false, text);
  }

  const uint32_t section_count = f.u16(h + kSectionCount);
  const uint64_t section_table = h + 24 + f.u16(h + kOptionalSize);
  const uint16_t characteristics = f.u16(h + kCharacteristics);
  const uint32_t entry_rva = f.u32(h + kEntryPoint);
  const uint32_t base = f.u32(h + kImageBase);
  const uint32_t image_size = f.u32(h + kSizeOfImage);
  const uint32_t headers_size = f.u32(h + kSizeOfHeaders);

  // The image must fit the guest's 32-bit space where the file wants it,
  // and stay a size a module of this game can have: the size comes from the
  // file, and a damaged one would have us allocate and copy up to 4 GiB.
  if (image_size > kMaxImageSize || uint64_t{base} + image_size > 0x100000000ull)
    return fail(false, "its headers are damaged (they ask for an image that no module of this game has)");
  if (headers_size > image_size) return fail(false, "its headers are damaged (they are larger than its image)");
  if (!f.holds(section_table, uint64_t{section_count} * kSectionHeaderSize)) return fail(true, ends_inside("section table"));
  if (headers_size > file.size()) return fail(true, ends_inside("headers"));
  // The image holds the headers it is described by, whatever part of them
  // the file's header size says to copy: a module finds its own section
  // table at its base, so a table outside the image marks a damaged file
  // rather than one to lay out in part.
  if (section_table + uint64_t{section_count} * kSectionHeaderSize > image_size)
    return fail(false, "its headers are damaged (its section table lies outside its image)");

  PeImage pe;
  pe.base = base;
  pe.image.assign(image_size, 0);
  std::memcpy(pe.image.data(), file.data(), headers_size);

  uint64_t raw_end = 0;  // where the sections' data in the file ends
  for (uint32_t s = 0; s < section_count; ++s) {
    const uint64_t at = section_table + uint64_t{s} * kSectionHeaderSize;
    const uint32_t virtual_size = f.u32(at + 8);
    const uint32_t rva = f.u32(at + 12);
    const uint32_t raw_size = f.u32(at + 16);
    const uint32_t raw_offset = f.u32(at + 20);
    const uint32_t flags = f.u32(at + 36);

    const uint64_t room = rva < image_size ? image_size - rva : 0;
    const uint64_t length = std::min<uint64_t>(raw_size, room);
    if (length != 0 && raw_offset != 0 && raw_offset < file.size()) {
      const uint64_t available = std::min<uint64_t>(length, file.size() - raw_offset);
      std::memcpy(pe.image.data() + rva, file.data() + raw_offset, available);
    }
    if (length != 0 && raw_offset != 0) raw_end = std::max<uint64_t>(raw_end, uint64_t{raw_offset} + length);
    const uint32_t start = base + rva;
    pe.sections.push_back({start, start + std::max(virtual_size, raw_size), (flags & kSectionExecutable) != 0});
  }

  pe.entry = entry_rva != 0 ? base + entry_rva : 0;
  pe.is_library = (characteristics & kFileIsLibrary) != 0;

  const Bytes img{pe.image};
  if (uint32_t size = f.u32(h + kExportDir + 4); size != 0)
    read_exports(img, base, f.u32(h + kExportDir), size, pe.exports);
  if (f.u32(h + kImportDir + 4) != 0 && !read_imports(img, base, f.u32(h + kImportDir), pe.imports))
    return fail(false, "its import tables are damaged");
  if (uint32_t size = f.u32(h + kRelocDir + 4); size != 0)
    read_relocations(img, base, f.u32(h + kRelocDir), size, pe.relocations);
  // Laid out as far as the file goes; a whole file holds all of its
  // sections' data.
  if (raw_end > file.size())
    problem = {true, "it ends at byte " + std::to_string(file.size()) + ", but its sections' data runs to byte " +
                         std::to_string(raw_end)};
  return pe;
}

}  // namespace

std::optional<PeImage> parse_pe_image(std::span<const uint8_t> file) {
  PeFileProblem problem;
  return lay_out(file, problem);
}

std::optional<PeFileProblem> pe_file_problem(std::span<const uint8_t> file) {
  PeFileProblem problem;
  const std::optional<PeImage> pe = lay_out(file, problem);
  if (pe && problem.why.empty()) return std::nullopt;
  return problem;
}

void rebase_image(PeImage& pe, uint32_t new_base) {
  const uint32_t old_base = pe.base;
  const uint32_t delta = new_base - old_base;
  if (delta == 0) return;
  const Bytes img{pe.image};
  for (uint32_t address : pe.relocations) {
    const uint32_t at = address - old_base;
    if (!img.holds(at, 4)) continue;
    const uint32_t word = img.u32(at) + delta;
    std::memcpy(pe.image.data() + at, &word, 4);  // the host is little-endian, as the guest
  }
  pe.base = new_base;
  if (pe.entry != 0) pe.entry += delta;
  for (uint32_t& address : pe.relocations) address += delta;
  for (PeImport& imp : pe.imports) imp.slot_address += delta;
  for (PeExport& e : pe.exports) e.address += delta;
  for (PeSection& s : pe.sections) s.start += delta, s.end += delta;
}

namespace {

// The whole file, or nothing with the system's error number.
std::optional<std::vector<uint8_t>> read_whole_file(const std::string& path, int& error) {
  std::vector<uint8_t> bytes;
  std::FILE* file = sys::open_stdio_file(path, "rb");
  if (!file) {
    error = errno;
    return std::nullopt;
  }
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool failed = std::ferror(file);
  error = errno;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace

ModuleImage load_module_image(const std::string& path, uint32_t base) {
  // Both messages go on to name the file and what is wrong with it: the run
  // loads seven modules, and the bare message wouldn't tell the user which
  // file to copy again, nor whether it was cut short or is another file.
  int error = 0;
  std::optional<std::vector<uint8_t>> bytes = read_whole_file(path, error);
  if (!bytes) fatal("a game file can't be read: " + path + ": " + std::strerror(error));
  PeFileProblem problem;
  std::optional<PeImage> pe = lay_out(*bytes, problem);
  if (!pe) fatal("a game file isn't a 32-bit Windows program: " + path + ": " + problem.why);
  rebase_image(*pe, base);
  return {lower_module_name(sys::path_text(sys::to_path(path).filename())), std::move(*pe)};
}

std::optional<PeImage> read_module_image(const std::string& path, uint32_t base) {
  int error = 0;
  std::optional<std::vector<uint8_t>> bytes = read_whole_file(path, error);
  if (!bytes) return std::nullopt;
  std::optional<PeImage> pe = parse_pe_image(*bytes);
  if (pe) rebase_image(*pe, base);
  return pe;
}

}  // namespace recomp
