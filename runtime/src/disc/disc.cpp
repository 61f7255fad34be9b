#include "disc/disc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

#include "host/heap.h"
#include "pe/pe_image.h"
#include "loader/game_files.h"
#include "sys/host_files.h"
#include "sys/platform.h"
#include "sys/sha256.h"
#include "sys/text.h"

namespace recomp {

namespace fs = std::filesystem;

namespace {

// A directory larger than this is taken as damaged: real discs hold a few
// kilobytes per folder, and a size the image declares must not decide how
// much memory is taken.
constexpr uint32_t kMaxDirectorySize = 16u << 20;
constexpr size_t kChunkSize = 1u << 20;
constexpr int kMaxDepth = 16;

struct SectorLayout {
  uint32_t sector_size;
  uint32_t data_offset;
};
// Plain ISO; raw mode 1; raw mode 2 form 1; mode 2 without sync and header.
constexpr SectorLayout kLayouts[] = {{2048, 0}, {2352, 16}, {2352, 24}, {2336, 8}};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

std::string system_error_text(int error) { return std::generic_category().message(error); }

// The text of a failed or short read: the system's when it gave one.
std::string read_error_text(std::FILE* file) {
  if (std::ferror(file) && errno != 0) return system_error_text(errno);
  return "unexpected end of file";
}

bool seek_to(std::FILE* file, uint64_t offset) {
  // fseeko takes a signed offset: a larger one, from a sector number on a
  // damaged disc, would wrap round to a place before the start.
  if (offset > uint64_t(INT64_MAX)) return false;
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// The file the image's sectors are in.
std::string data_file_of(const std::string& path) {
  const fs::path p = sys::to_path(path);
  const std::string extension = ascii_lower(sys::path_text(p.extension()));
  if (extension == ".cue") {
    std::ifstream sheet(p, std::ios::binary);
    std::string line;
    while (sheet && std::getline(sheet, line)) {
      const size_t first = line.find_first_not_of(" \t\r\n\v\f");
      if (first == std::string::npos) continue;
      const size_t last = line.find_last_not_of(" \t\r\n\v\f");
      const std::string_view trimmed = std::string_view(line).substr(first, last - first + 1);
      if (!trimmed.starts_with("FILE")) continue;
      const size_t quote = trimmed.find('"');
      if (quote == std::string_view::npos) continue;
      const size_t end = trimmed.find('"', quote + 1);
      const std::string_view name =
          trimmed.substr(quote + 1, end == std::string_view::npos ? std::string_view::npos : end - quote - 1);
      // The sheet's own path with its file name replaced, as text: a name
      // written as an absolute path doesn't replace the sheet's folder.
      const std::string folder = sys::path_text(p.parent_path());
      return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
    }
    return sys::path_text(fs::path(p).replace_extension("bin"));
  }
  if (extension == ".ccd") return sys::path_text(fs::path(p).replace_extension("img"));
  return path;
}

// Where in the image's data file `length` bytes of user data from
// `first_sector` on end (one past the last).
uint64_t extent_end(const DiscImage& image, uint32_t first_sector, uint32_t length) {
  if (length == 0) return 0;
  const uint64_t last_sector = uint64_t(first_sector) + (length - 1) / kDiscUserDataSize;
  return last_sector * image.sector_size + image.data_offset + (length - 1) % kDiscUserDataSize + 1;
}

// Whether those bytes lie inside the data file.
bool extent_inside(const DiscImage& image, uint32_t first_sector, uint32_t length) {
  return extent_end(image, first_sector, length) <= image.file_size;
}

// A name the directory record gives, as it is listed: without the version
// after ";" and without trailing dots; nothing when it must be skipped.
// Names never carry a path of their own: ".." and separators are refused,
// so what is unpacked stays inside its folder; so are control characters,
// which a file name should not hold (Windows refuses them).
std::optional<std::string> listed_name(std::string_view raw) {
  raw = raw.substr(0, raw.find(';'));
  while (!raw.empty() && raw.back() == '.') raw.remove_suffix(1);
  if (raw.empty() || raw == "..") return std::nullopt;
  for (char c : raw)
    if (c == '/' || c == '\\' || static_cast<uint8_t>(c) < 0x20) return std::nullopt;
  return latin1_to_utf8(raw);
}

class DirectoryWalker {
 public:
  DirectoryWalker(const DiscImage& image, std::vector<DiscFile>& list) : image_(image), list_(list) {}

  void walk(uint32_t first_sector, uint32_t length, const std::string& prefix, int depth) {
    // A well-formed disc has each folder once; a damaged one may point
    // folders at each other, which would otherwise be walked again and again.
    if (visited_.contains(first_sector) || length > kMaxDirectorySize) return;
    DiscResult<std::vector<uint8_t>> read = read_disc_data(image_, first_sector, length);
    if (!read) return;
    visited_.insert(first_sector);
    const std::vector<uint8_t>& dir = *read.value;
    const size_t size = dir.size();
    if (size <= 33) return;
    for (size_t pos = 0;;) {
      const uint8_t record_length = dir[pos];
      if (record_length == 0) {
        pos = (pos / kDiscUserDataSize + 1) * kDiscUserDataSize;  // padding to the block's end
      } else {
        take_record(dir.data() + pos, std::min<size_t>(record_length, size - pos), prefix, depth);
        pos += record_length;
      }
      if (pos >= size || size - pos < 34) break;
    }
  }

 private:
  void take_record(const uint8_t* record, size_t available, const std::string& prefix, int depth) {
    if (available <= 33) return;
    const size_t name_length = record[32];
    if (33 + name_length > available) return;
    const uint8_t* name = record + 33;
    if (name_length == 1 && (name[0] == 0 || name[0] == 1)) return;  // the folder itself and its parent
    const std::optional<std::string> listed =
        listed_name(std::string_view(reinterpret_cast<const char*>(name), name_length));
    if (!listed) return;
    const std::string path = prefix.empty() ? *listed : prefix + "/" + *listed;
    const uint64_t first = uint64_t(le32(record + 2)) + record[1];
    if (first > UINT32_MAX) return;  // beyond any image: the sector number would wrap round
    const uint32_t length = le32(record + 10);
    if (record[25] & 2) {
      if (depth < kMaxDepth) walk(static_cast<uint32_t>(first), length, path, depth + 1);
    } else {
      list_.push_back({path, static_cast<uint32_t>(first), length});
    }
  }

  const DiscImage& image_;
  std::vector<DiscFile>& list_;
  std::set<uint32_t> visited_;
};

// The listed file whose path equals `path` without regard to ASCII case.
const DiscFile* find_listed(const std::vector<DiscFile>& files, const std::string& path) {
  for (const DiscFile& f : files)
    if (equal_ignoring_ascii_case(f.path, path)) return &f;
  return nullptr;
}

bool something_at(const std::string& path) { return sys::entry_kind(path) != sys::EntryKind::missing; }

constexpr std::string_view kDiscExtensions[] = {".iso", ".bin", ".img", ".mdf", ".cue", ".ccd"};

}  // namespace

bool is_disc_image(const std::string& path) {
  if (!has_disc_image_extension(path)) return false;
  std::error_code ec;
  return fs::is_regular_file(sys::to_path(path), ec);
}

DiscResult<DiscImage> open_disc_image(const std::string& path) {
  DiscImage image;
  image.data_path = data_file_of(path);
  errno = 0;
  std::FILE* raw = sys::open_stdio_file(image.data_path, "rb");
  if (!raw) return DiscResult<DiscImage>::fail(image.data_path + " can't be opened: " + system_error_text(errno));
  image.file.reset(raw, std::fclose);
  std::error_code ec;
  image.file_size = fs::file_size(sys::to_path(image.data_path), ec);
  // The size bounds every read the image's own numbers ask for, so that a
  // damaged extent neither reads past the file nor decides how much memory is
  // taken. A data file whose size the system can't tell (no plain file)
  // counts as empty: nothing in it can be shown to lie inside it.
  if (ec) image.file_size = 0;
  for (const SectorLayout& layout : kLayouts) {
    char magic[5];
    if (!seek_to(raw, uint64_t(16) * layout.sector_size + layout.data_offset + 1)) continue;
    if (std::fread(magic, 1, sizeof magic, raw) != sizeof magic) continue;
    if (std::memcmp(magic, "CD001", 5) != 0) continue;
    image.sector_size = layout.sector_size;
    image.data_offset = layout.data_offset;
    return DiscResult<DiscImage>::ok(std::move(image));
  }
  return DiscResult<DiscImage>::fail(image.data_path + " isn't a CD image this can read");
}

std::optional<std::string> stream_disc_data(const DiscImage& image, uint32_t first_sector, uint32_t length,
                                            const std::function<bool(const uint8_t*, size_t)>& sink) {
  if (length == 0) return std::nullopt;
  // Said before any read: an image without its data file would be read
  // through a null stream, and a file that runs past the image's end is a
  // cut copy, which the callers tell apart from a damaged one by this.
  if (!image.file || !extent_inside(image, first_sector, length)) return "it lies beyond the end of the image";
  std::FILE* file = image.file.get();
  std::vector<uint8_t> chunk(std::min<size_t>(length, kChunkSize));
  const bool contiguous = image.sector_size == kDiscUserDataSize && image.data_offset == 0;
  uint64_t sector = first_sector;
  uint32_t remaining = length;
  while (remaining > 0) {
    size_t filled = 0;
    const size_t want = std::min<size_t>(remaining, chunk.size());
    errno = 0;
    if (contiguous) {
      // Plain sectors lie end to end: one seek for the whole piece reads the
      // same bytes as one per sector.
      if (!seek_to(file, sector * kDiscUserDataSize)) return system_error_text(errno);
      if (std::fread(chunk.data(), 1, want, file) != want) return read_error_text(file);
      filled = want;
      sector += want / kDiscUserDataSize;
    } else {
      // One seek per sector, past its sync, header and error-correction bytes.
      while (filled < want) {
        const size_t part = std::min<size_t>(want - filled, kDiscUserDataSize);
        if (!seek_to(file, sector * image.sector_size + image.data_offset)) return system_error_text(errno);
        if (std::fread(chunk.data() + filled, 1, part, file) != part) return read_error_text(file);
        filled += part;
        ++sector;
      }
    }
    remaining -= static_cast<uint32_t>(filled);
    // The receiver failed or asked to stop and says why itself: reading on
    // would only be thrown away.
    if (!sink(chunk.data(), filled)) return std::string();
  }
  return std::nullopt;
}

DiscResult<std::vector<uint8_t>> read_disc_data(const DiscImage& image, uint32_t first_sector, uint32_t length) {
  std::vector<uint8_t> bytes;
  std::optional<std::string> error = stream_disc_data(image, first_sector, length, [&](const uint8_t* p, size_t n) {
    bytes.insert(bytes.end(), p, p + n);
    return true;
  });
  if (error) return DiscResult<std::vector<uint8_t>>::fail(*error);
  return DiscResult<std::vector<uint8_t>>::ok(std::move(bytes));
}

void walk_disc_directory(const DiscImage& image, uint32_t first_sector, uint32_t length, const std::string& prefix,
                         int depth, std::vector<DiscFile>& list) {
  DirectoryWalker(image, list).walk(first_sector, length, prefix, depth);
}

std::vector<DiscFile> list_disc_files(const DiscImage& image) {
  std::vector<DiscFile> list;
  DiscResult<std::vector<uint8_t>> volume = read_disc_data(image, 16, kDiscUserDataSize);
  if (!volume) return list;
  const uint8_t* root = volume.value->data() + 156;
  const uint64_t first = uint64_t(le32(root + 2)) + root[1];
  if (first > UINT32_MAX) return list;  // beyond any image: the sector number would wrap round
  walk_disc_directory(image, static_cast<uint32_t>(first), le32(root + 10), "", 0, list);
  return list;
}

namespace {

// An image that ends before a file of its disc does, as the game files'
// "Cut short" says it: the short line, then where the data file ends, where
// the file runs to and how large the whole disc is. Told apart from a
// damaged image because the cure differs: a cut image is a copy that broke
// off, and the numbers show how much of it is missing.
std::string cut_short_text(const DiscImage& image, const DiscFile& file) {
  const std::string data = sys::path_text(sys::to_path(image.data_path).filename());
  std::string text = "The disc image is cut short\n" + data + " ends at byte " + std::to_string(image.file_size) +
                     ", but the disc's " + file.path + " runs to byte " +
                     std::to_string(extent_end(image, file.first_sector, file.length));
  // The volume's size in sectors, as its descriptor gives it.
  if (DiscResult<std::vector<uint8_t>> volume = read_disc_data(image, 16, kDiscUserDataSize)) {
    const uint64_t sectors = le32(volume.value->data() + 80);
    if (sectors * image.sector_size > image.file_size)
      text += ", and the whole disc to byte " + std::to_string(sectors * image.sector_size);
  }
  return text + ": the copy broke off. Make or copy the image again";
}

// A disc checked to hold the game: its open image, its files, the game's
// folder inside it and the digests of the game's modules there.
struct CheckedDisc {
  DiscImage image;
  std::vector<DiscFile> files;
  std::string prefix;                      // empty or ending with "/", in the disc's own case
  std::vector<std::string> module_digests;  // in the description's order
};

// Why the image at `path` doesn't open: its data file is missing or can't be
// opened, or holds no file system this reads. A first line for short
// status texts, then what the user should know. Each is told apart rather
// than all called "Not a disc image this can read": a cue sheet without its
// data file, or an image the user may not read, is a readable disc that
// only needs its file put back or opened up.
std::string open_failure(const std::string& path) {
  const std::string data = data_file_of(path);
  const bool companion = data != path;  // a cue sheet's or a ccd's data file
  const std::string name = sys::path_text(sys::to_path(data).filename());
  if (sys::entry_kind(data) == sys::EntryKind::missing) {
    if (!companion) return "There is no such file";
    return "Data file missing: " + name + "\nThe disc's sectors are in " + data + ", which isn't there";
  }
  if (sys::entry_kind(data) == sys::EntryKind::folder) {
    const std::string why = std::make_error_code(std::errc::is_a_directory).message();
    if (!companion) return "The image can't be opened\n" + path + ": " + why;
    return "Data file can't be opened: " + name + "\n" + data + ": " + why;
  }
  errno = 0;
  if (std::FILE* file = sys::open_stdio_file(data, "rb")) {
    std::fclose(file);
    if (!companion) return "Not a disc image this can read";
    return "Not a disc image this can read\nIts data file " + data + " holds no ISO 9660 file system this can read";
  }
  const std::string why = system_error_text(errno);
  if (!companion) return "The image can't be opened\n" + path + ": " + why;
  return "Data file can't be opened: " + name + "\n" + data + ": " + why;
}

// Whether the disc carries names beside its ISO 9660 ones: a Joliet volume
// descriptor, or Rock Ridge's marker in the root folder's first record.
bool has_long_names(const DiscImage& image) {
  for (uint32_t sector = 16; sector < 16 + 32; ++sector) {
    DiscResult<std::vector<uint8_t>> d = read_disc_data(image, sector, kDiscUserDataSize);
    if (!d || std::memcmp(d.value->data() + 1, "CD001", 5) != 0) break;
    const uint8_t type = (*d.value)[0];
    if (type == 255) break;  // the set's terminator
    const uint8_t* escape = d.value->data() + 88;
    if (type == 2 && escape[0] == '%' && escape[1] == '/' && (escape[2] == '@' || escape[2] == 'C' || escape[2] == 'E'))
      return true;
  }
  DiscResult<std::vector<uint8_t>> volume = read_disc_data(image, 16, kDiscUserDataSize);
  if (!volume) return false;
  const uint8_t* root = volume.value->data() + 156;
  const uint64_t first = uint64_t(le32(root + 2)) + root[1];
  if (first > UINT32_MAX) return false;  // beyond any image: the sector number would wrap round
  DiscResult<std::vector<uint8_t>> dir = read_disc_data(image, static_cast<uint32_t>(first), kDiscUserDataSize);
  if (!dir) return false;
  const std::vector<uint8_t>& d = *dir.value;
  const size_t length = d[0], name_length = d[32];
  // The system use field follows the name, padded to an even offset.
  size_t at = 33 + name_length + (name_length % 2 == 0 ? 1 : 0);
  return length >= at + 6 && length <= d.size() && d[at] == 'S' && d[at + 1] == 'P' && d[at + 4] == 0xBE &&
         d[at + 5] == 0xEF;
}

// A listed name that looks like the ISO 9660 short form of `name`: the
// same extension and a stem that begins as its stem does.
const DiscFile* short_form_of(const std::vector<DiscFile>& files, std::string_view name) {
  const std::string lower = ascii_lower(name);
  const size_t dot = lower.rfind('.');
  const std::string stem = lower.substr(0, dot), extension = dot == lower.npos ? "" : lower.substr(dot);
  const size_t kept = std::min<size_t>(stem.size(), 5);
  for (const DiscFile& f : files) {
    const std::string file = ascii_lower(f.path.substr(f.path.rfind('/') == std::string::npos ? 0 : f.path.rfind('/') + 1));
    const size_t file_dot = file.rfind('.');
    const std::string file_stem = file.substr(0, file_dot);
    const std::string file_extension = file_dot == file.npos ? "" : file.substr(file_dot);
    if (file_extension == extension && file_stem.size() <= 8 && file_stem.size() < stem.size() &&
        file_stem.compare(0, kept, stem, 0, kept) == 0)
      return &f;
  }
  return nullptr;
}

// What the disc says when it has no file of the executable's name. Only the
// ISO 9660 names are read: a disc whose long names are in Joliet or Rock
// Ridge records has shortened ones there, and "Not this game's disc" alone
// would turn away the game's own disc; so such a disc says what to do.
std::string no_executable(const DiscImage& image, const std::vector<DiscFile>& files, std::string_view executable) {
  const std::string count = std::to_string(files.size());
  if (!has_long_names(image)) return "Not this game's disc (" + count + " files)";
  if (const DiscFile* shortened = short_form_of(files, executable))
    return "The disc's long names can't be read\nOnly its ISO 9660 names are read, and they are shortened forms here (" +
           shortened->path + " for " + std::string(executable) + ", " + count +
           " files); its long names are in its Joliet or Rock Ridge records, which this doesn't read. Copy the "
           "disc's files into a folder and name that folder instead";
  return "Not this game's disc (" + count + " files)\nOnly its ISO 9660 names are read, not the long names of its "
         "Joliet or Rock Ridge records: if it is the game's disc, copy its files into a folder and name that folder "
         "instead";
}

// A module larger than this is no module of this game (see kMaxImageSize).
constexpr uint32_t kMaxModuleFile = kMaxImageSize;

DiscResult<CheckedDisc> check_disc(const GameDescription& description, const std::string& path) {
  using Result = DiscResult<CheckedDisc>;
  CheckedDisc disc;
  DiscResult<DiscImage> image = open_disc_image(path);
  if (!image) return Result::fail(open_failure(path));
  disc.image = std::move(*image.value);
  disc.files = list_disc_files(disc.image);
  const std::vector<DiscFile>& files = disc.files;
  // A description without modules names no executable to look for: its
  // first module would be read from an empty list.
  if (description.modules.empty()) return Result::fail("Not this game's disc (" + std::to_string(files.size()) + " files)");

  // Where the executable is: the root, or a folder holding it.
  const std::string executable = ascii_lower(description.modules.front().file_name);
  std::vector<std::string> prefixes;
  for (const DiscFile& f : files) {
    const std::string lower = ascii_lower(f.path);
    if (lower == executable)
      prefixes.emplace_back();
    else if (lower.size() > executable.size() && lower.ends_with("/" + executable))
      prefixes.push_back(lower.substr(0, lower.size() - executable.size()));
  }
  if (prefixes.empty()) return Result::fail(no_executable(disc.image, files, description.modules.front().file_name));
  std::stable_sort(prefixes.begin(), prefixes.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
  });
  std::string prefix = prefixes.front();
  for (const DiscFile& f : files) {
    if (ascii_lower(f.path).starts_with(prefix)) {
      prefix = f.path.substr(0, prefix.size());
      break;
    }
  }

  std::vector<std::pair<std::string_view, std::string>> unverified;
  for (const ModuleRecord& module : description.modules) {
    const DiscFile* file = find_listed(files, prefix + std::string(module.file_name));
    if (!file) return Result::fail("Not on the disc: " + std::string(module.file_name));
    Sha256 sha;
    std::vector<uint8_t> bytes;  // for a look inside when the digest doesn't tell
    const std::optional<std::string> error =
        stream_disc_data(disc.image, file->first_sector, file->length, [&](const uint8_t* p, size_t n) {
          sha.update(p, n);
          if (file->length <= kMaxModuleFile) bytes.insert(bytes.end(), p, p + n);
          return true;
        });
    if (error && !extent_inside(disc.image, file->first_sector, file->length))
      return Result::fail(cut_short_text(disc.image, *file));
    // The short line first, as the other failures give it, then which file
    // and the system's reason: "damaged" alone leaves the user nothing to
    // look at.
    if (error) return Result::fail("The disc image is damaged\n" + file->path + " can't be read: " + *error);
    const std::string digest = sha256_hex(sha.final());
    disc.module_digests.push_back(digest);
    if (!module.digest.empty() && digest == module.digest) continue;
    // As the game files do: a module that is no whole program is damaged,
    // not another version, and another release would not mend it.
    const std::optional<std::string> problem =
        file->length > kMaxModuleFile ? std::optional<std::string>("is larger than any module of this game")
                                      : module_file_problem(bytes);
    if (problem)
      return Result::fail("Damaged on the disc: " + std::string(module.file_name) + "\n" + file->path + " " + *problem);
    if (!module.digest.empty()) return Result::fail("This disc is a different version");
    // A build that doesn't know this module's digest has nothing to compare
    // with: as the game folder's check does, a whole program is taken and
    // named with its digest on standard error, rather than every disc being
    // called another version.
    unverified.emplace_back(module.file_name, digest);
  }
  warn_unverified_modules(description, unverified);
  disc.prefix = prefix;
  return Result::ok(std::move(disc));
}

// What identifies a disc: its volume descriptor (names, dates, sizes) and
// every file's place and length, as 64 hexadecimal characters. Two images of
// one disc (an ISO and a cue sheet's raw sectors) give the same.
std::string disc_identity(const DiscImage& image, const std::vector<DiscFile>& files) {
  Sha256 sha;
  if (DiscResult<std::vector<uint8_t>> volume = read_disc_data(image, 16, kDiscUserDataSize)) sha.update(*volume.value);
  for (const DiscFile& f : files) {
    sha.update(reinterpret_cast<const uint8_t*>(f.path.data()), f.path.size() + 1);  // with its terminator
    const uint8_t place[8] = {uint8_t(f.first_sector), uint8_t(f.first_sector >> 8), uint8_t(f.first_sector >> 16),
                              uint8_t(f.first_sector >> 24), uint8_t(f.length), uint8_t(f.length >> 8),
                              uint8_t(f.length >> 16), uint8_t(f.length >> 24)};
    sha.update(place, sizeof place);
  }
  return sha256_hex(sha.final());
}

constexpr std::string_view kMarkerName = "recomp-disc.txt";

// The file an unpacked folder keeps at its top, telling the disc it holds.
std::string marker_text(const std::string& identity) {
  return "; Unpacked from a disc image by the recompiled game; delete the folder to unpack the disc again\n"
         "disc=" + identity + "\n";
}

// Whether the folder `target` holds the unpacking of the disc `identity`:
// its marker is exactly that disc's.
bool holds_disc(const std::string& target, const std::string& identity) {
  const std::string expected = marker_text(identity);
  const std::string path = sys::path_text(sys::to_path(target) / kMarkerName);
  std::error_code error;
  const sys::FileHandle file = sys::open_file(path, sys::kOpenRead, error);
  if (file == sys::kNoFile) return false;
  std::string bytes(expected.size() + 1, '\0');
  uint64_t have = 0;
  while (have < bytes.size()) {
    uint64_t done = 0;
    // A failed read ends it as the file's end does: at the end, reading on
    // would loop for ever.
    if (sys::read_file(file, bytes.data() + have, bytes.size() - have, done) || done == 0) break;
    have += done;
  }
  sys::close_file(file);
  return have == expected.size() && bytes.compare(0, have, expected) == 0;
}

// Whether the modules in `folder` are the disc's, byte for byte.
bool same_modules(const GameDescription& description, const CheckedDisc& disc, const std::string& folder) {
  for (size_t i = 0; i < description.modules.size() && i < disc.module_digests.size(); ++i) {
    const std::optional<std::string> path = find_game_file(folder, description.modules[i].file_name);
    if (!path || sha256_file_hex(*path) != disc.module_digests[i]) return false;
  }
  return true;
}

constexpr std::string_view kStopped = "The unpacking was stopped";

// Unpacks the disc's files into `target`, which must not exist yet, through
// a working folder beside it; its marker goes in with them. `stopped` tells
// that the progress callback asked to stop.
std::optional<std::string> unpack_into(const DiscImage& image, const std::vector<DiscFile>& files,
                                       const std::string& identity, const std::string& target,
                                       const DiscProgress& progress, bool& stopped) {
  stopped = false;
  uint64_t total = 0;
  for (const DiscFile& f : files) total += f.length;

  // Nothing of the user's is replaced: an existing target stays as it is.
  if (something_at(target)) return target + " is in the way: it holds other files. Move or delete it.";

  // Everything goes into a working folder beside the target, which becomes
  // the target only once it is complete; a failed or stopped unpack removes
  // it again, since a part of a disc is of no use and the next unpacking
  // would remove it first anyway; left in place it only takes up room.
  const fs::path working = sys::to_path(target + ".unpacking");
  std::error_code ec;
  fs::remove_all(working, ec);
  const auto fail = [&](std::string text) -> std::optional<std::string> {
    std::error_code ignored;
    fs::remove_all(working, ignored);
    return text;
  };
  const auto unpack_error = [&](const std::string& why) {
    return fail("The disc couldn't be unpacked into " + target + ": " + why);
  };
  if (!fs::create_directories(working, ec) && ec) return unpack_error(ec.message());

  uint64_t written = 0;
  // Told after every piece written (1 MiB at most), so that a stop is seen
  // at once, and after every empty file.
  const auto tell = [&]() {
    if (progress && !progress(written, total)) stopped = true;
    return !stopped;
  };
  for (const DiscFile& f : files) {
    // A name from the image is untrusted: no root or drive ("C:x" joined on
    // would replace the folder), no "..", and nothing the system would take
    // as other than a plain entry (a device such as "NUL" on Windows).
    const fs::path relative = sys::to_path(f.path).lexically_normal();
    bool plain = !relative.empty() && !relative.has_root_name() && !relative.has_root_directory();
    for (const fs::path& part : relative)
      if (plain) plain = sys::plain_entry_name(sys::path_text(part));
    if (!plain) return unpack_error(f.path + " would lie outside the folder");
    if (ascii_lower(f.path) == kMarkerName)
      return unpack_error("the disc's own " + f.path + " would be mixed up with the file that tells which disc the folder holds");
    const fs::path destination = working / relative;
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return unpack_error(ec.message());

    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(sys::open_stdio_file(sys::path_text(destination), "wb"), std::fclose);
    if (!out) return unpack_error(system_error_text(errno));
    int write_error = 0;
    const std::optional<std::string> read_error =
        stream_disc_data(image, f.first_sector, f.length, [&](const uint8_t* p, size_t n) {
          errno = 0;
          if (std::fwrite(p, 1, n, out.get()) != n) {
            write_error = errno ? errno : EIO;
            return false;
          }
          written += n;
          return tell();
        });
    // The file is closed before the working folder goes: a system that
    // keeps open files (Windows) would otherwise keep the folder too.
    if (write_error || read_error) out.reset();
    if (stopped) return fail(std::string(kStopped));
    if (write_error) return unpack_error(system_error_text(write_error));
    if (read_error && !extent_inside(image, f.first_sector, f.length)) return fail(cut_short_text(image, f));
    // An image that ends early has had its own text just above, with the
    // numbers that show how much is missing; what is left here is a read
    // that failed, so the text says only that.
    if (read_error) return fail("The image can't be read at " + f.path + ": " + *read_error);
    errno = 0;
    if (std::fclose(out.release()) != 0) return unpack_error(system_error_text(errno ? errno : EIO));
    if (f.length == 0 && !tell()) return fail(std::string(kStopped));
  }

  const std::string marker = marker_text(identity);
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(
        sys::open_stdio_file(sys::path_text(working / kMarkerName), "wb"), std::fclose);
    errno = 0;
    if (!out || std::fwrite(marker.data(), 1, marker.size(), out.get()) != marker.size() ||
        std::fclose(out.release()) != 0)
      return unpack_error(system_error_text(errno ? errno : EIO));
  }
  fs::rename(working, sys::to_path(target), ec);
  if (ec) return unpack_error(ec.message());
  return std::nullopt;
}

// One unpacking beside the program at a time: the lock of a file there,
// waited for while another program holds it. The progress callback is told
// (0, total) while waiting and may stop the wait. Without a lock file (a
// folder that can't be written) there is nothing to hold: the unpack itself
// says why it fails.
class UnpackLock {
 public:
  UnpackLock(const std::string& path, uint64_t total, const DiscProgress& progress) {
    bool told = false;
    for (;;) {
      bool busy = false;
      std::error_code error;
      file_ = sys::try_lock_file(path, busy, error);
      if (file_ != sys::kNoFile || !busy) return;
      if (!told) {
        std::printf("another start is unpacking a disc image beside the program: waiting for it to end\n");
        std::fflush(stdout);
        told = true;
      }
      if (progress && !progress(0, total)) {
        stopped_ = true;
        return;
      }
      sys::sleep_ns(50'000'000);
    }
  }
  ~UnpackLock() { sys::close_file(file_); }
  UnpackLock(const UnpackLock&) = delete;
  UnpackLock& operator=(const UnpackLock&) = delete;
  bool stopped() const { return stopped_; }

 private:
  sys::FileHandle file_ = sys::kNoFile;
  bool stopped_ = false;
};

std::string joined_path(const std::string& base, std::string_view name) {
  return base.empty() ? std::string(name) : sys::path_text(sys::to_path(base) / sys::to_path(name));
}

}  // namespace

DiscResult<std::string> check_disc_image(const GameDescription& description, const std::string& path) {
  DiscResult<CheckedDisc> checked = check_disc(description, path);
  if (!checked) return DiscResult<std::string>::fail(checked.error);
  return DiscResult<std::string>::ok(checked.value->prefix);
}

bool has_disc_image_extension(const std::string& path) {
  const std::string extension = ascii_lower(sys::path_text(sys::to_path(path).extension()));
  return std::find(std::begin(kDiscExtensions), std::end(kDiscExtensions), extension) != std::end(kDiscExtensions);
}

DiscResult<std::string> prepare_game_folder(const GameDescription& description, const std::string& path,
                                            const DiscProgress& progress) {
  using Result = DiscResult<std::string>;
  DiscResult<CheckedDisc> checked = check_disc(description, path);
  if (!checked) return Result::fail(checked.error);
  const CheckedDisc& disc = *checked.value;
  const std::string identity = disc_identity(disc.image, disc.files);
  uint64_t total = 0;
  for (const DiscFile& f : disc.files) total += f.length;

  // Each disc has its own folder beside the program: "game" for the first,
  // "game-" and the start of its identity for one whose "game" holds
  // something else (another disc's files, the user's own). Refusing the
  // start because "game" is taken would leave the player to move a folder
  // that may be their own copy; touching it is out of the question.
  const std::optional<std::string> base = program_folder();
  const std::string first = joined_path(base.value_or(""), "game");
  const std::string own = joined_path(base.value_or(""), "game-" + identity.substr(0, 12));
  std::string inside = disc.prefix;
  while (!inside.empty() && inside.back() == '/') inside.pop_back();
  const auto game_in = [&](const std::string& target) {
    return inside.empty() ? target : sys::path_text(sys::to_path(target) / sys::to_path(inside));
  };
  const auto complete = [&](const std::string& target) { return !check_game_files(description, game_in(target)); };
  const auto reused = [&](const std::string& target) {
    std::printf("the disc image's files, unpacked before, are in %s\n", target.c_str());
    std::fflush(stdout);
    return Result::ok(game_in(target));
  };

  // A request to end the program (an interrupt, SIGTERM, the console
  // closed) ends the unpacking there, as the caller's stop does.
  const sys::StopWatch watch;
  const DiscProgress watched = [&progress](uint64_t written, uint64_t all) {
    return !sys::stop_requested() && (!progress || progress(written, all));
  };
  const UnpackLock lock(joined_path(base.value_or(""), "game.lock"), total, watched);
  if (lock.stopped()) return Result::stop(std::string(kStopped));
  std::string target = first;
  if (something_at(own)) {
    if (holds_disc(own, identity) && complete(own)) return reused(own);
    return Result::fail(own + " is in the way: it holds other files. Move or delete it.");
  }
  if (something_at(first)) {
    // A folder unpacked before folders told their disc holds this disc's
    // when its modules are the disc's.
    const bool ours = holds_disc(first, identity) ||
                      (!something_at(joined_path(first, kMarkerName)) && same_modules(description, disc, game_in(first)));
    if (ours && complete(first)) return reused(first);
    target = own;
    std::printf("%s holds no complete unpacking of this disc: the disc image is unpacked into %s\n", first.c_str(),
                own.c_str());
    std::fflush(stdout);
  }
  bool stopped = false;
  if (std::optional<std::string> error = unpack_into(disc.image, disc.files, identity, target, watched, stopped))
    return stopped ? Result::stop(*error) : Result::fail(*error);
  return Result::ok(game_in(target));
}

std::optional<std::string> unpack_disc(const std::string& path, const std::string& target,
                                       const DiscProgress& progress) {
  DiscResult<DiscImage> image = open_disc_image(path);
  if (!image) return image.error;
  const std::vector<DiscFile> files = list_disc_files(*image.value);
  bool stopped = false;
  return unpack_into(*image.value, files, disc_identity(*image.value, files), target, progress, stopped);
}

}  // namespace recomp
