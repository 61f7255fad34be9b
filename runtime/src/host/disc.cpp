#include "host/disc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

#include "host/heap.h"
#include "host/launcher.h"
#include "loader/game_files.h"
#include "sys/files.h"
#include "sys/sha256.h"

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

// Whether `length` bytes of user data from `first_sector` on lie inside the
// image's data file.
bool extent_inside(const DiscImage& image, uint32_t first_sector, uint32_t length) {
  if (length == 0) return true;
  const uint64_t last_sector = uint64_t(first_sector) + (length - 1) / kDiscUserDataSize;
  const uint64_t end = last_sector * image.sector_size + image.data_offset + (length - 1) % kDiscUserDataSize + 1;
  return end <= image.file_size;
}

// A name the directory record gives, as it is listed: without the version
// after ";" and without trailing dots; nothing when it must be skipped.
// Names never carry a path of their own: "..", separators and control
// characters are refused, so what is unpacked stays inside its folder.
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
    if (first > UINT32_MAX) return;  // beyond any image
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

std::string target_folder() {
  if (std::optional<std::string> folder = program_folder()) return sys::path_text(sys::to_path(*folder) / "game");
  return "game";
}

bool something_at(const std::string& path) { return sys::entry_kind(path) != sys::EntryKind::missing; }

}  // namespace

bool is_disc_image(const std::string& path) {
  static constexpr std::string_view kExtensions[] = {".iso", ".bin", ".img", ".mdf", ".cue", ".ccd"};
  const std::string extension = ascii_lower(sys::path_text(sys::to_path(path).extension()));
  if (std::find(std::begin(kExtensions), std::end(kExtensions), extension) == std::end(kExtensions)) return false;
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
  if (first > UINT32_MAX) return list;
  walk_disc_directory(image, static_cast<uint32_t>(first), le32(root + 10), "", 0, list);
  return list;
}

DiscResult<std::string> check_disc_image(const GameDescription& description, const std::string& path) {
  using Result = DiscResult<std::string>;
  DiscResult<DiscImage> image = open_disc_image(path);
  if (!image) return Result::fail("Not a disc image this can read");
  const std::vector<DiscFile> files = list_disc_files(*image.value);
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
  if (prefixes.empty()) return Result::fail("Not this game's disc (" + std::to_string(files.size()) + " files)");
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

  const std::string no_bytes = sha256_hex(sha256_digest({}));
  for (const ModuleRecord& module : description.modules) {
    const DiscFile* file = find_listed(files, prefix + std::string(module.file_name));
    if (!file) return Result::fail("Not on the disc: " + std::string(module.file_name));
    Sha256 sha;
    const std::optional<std::string> error =
        stream_disc_data(*image.value, file->first_sector, file->length, [&](const uint8_t* p, size_t n) {
          sha.update(p, n);
          return true;
        });
    if (error) return Result::fail("The disc image is damaged");
    const std::string digest = sha256_hex(sha.final());
    if (!module.digest.empty()) {
      if (digest != module.digest) return Result::fail("This disc is a different version");
      continue;
    }
    // The release's digest isn't known to this build: see game_files.
    if (digest == no_bytes) return Result::fail("This disc is a different version");
    std::fprintf(stderr, "warning: couldn't verify %s on the disc: its SHA-256 is %s, and this build doesn't know the digest of %.*s\n",
                 file->path.c_str(), digest.c_str(), int(description.expected_release.size()),
                 description.expected_release.data());
  }
  return Result::ok(prefix);
}

DiscResult<std::string> prepare_game_folder(const GameDescription& description, const std::string& path,
                                            const DiscProgress& progress) {
  using Result = DiscResult<std::string>;
  Result checked = check_disc_image(description, path);
  if (!checked) return checked;
  const std::string target = target_folder();
  std::string inside = *checked.value;
  while (!inside.empty() && inside.back() == '/') inside.pop_back();
  const std::string game_folder = inside.empty() ? target : sys::path_text(sys::to_path(target) / sys::to_path(inside));

  // Unpacked by an earlier start.
  if (!check_game_files(description, game_folder)) return Result::ok(game_folder);
  if (something_at(target)) return Result::fail(target + " is in the way: it holds other files. Move or delete it.");
  if (std::optional<std::string> error = unpack_disc(path, target, progress)) return Result::fail(*error);
  return Result::ok(game_folder);
}

std::optional<std::string> unpack_disc(const std::string& path, const std::string& target,
                                       const DiscProgress& progress) {
  DiscResult<DiscImage> image = open_disc_image(path);
  if (!image) return image.error;
  const std::vector<DiscFile> files = list_disc_files(*image.value);
  uint64_t total = 0;
  for (const DiscFile& f : files) total += f.length;

  // Nothing of the user's is replaced: an existing target stays as it is.
  if (something_at(target)) return target + " is in the way: it holds other files. Move or delete it.";

  // Everything goes into a working folder beside the target, which becomes
  // the target only once it is complete; a failed unpack removes it again.
  const fs::path working = sys::to_path(target).replace_extension("unpacking");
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
  for (const DiscFile& f : files) {
    // A name from the image is untrusted: no root or drive ("C:x" joined on
    // would replace the folder), no "..", and nothing the system would take
    // as other than a plain entry (a device such as "NUL" on Windows).
    const fs::path relative = sys::to_path(f.path).lexically_normal();
    bool plain = !relative.empty() && !relative.has_root_name() && !relative.has_root_directory();
    for (const fs::path& part : relative)
      if (plain) plain = sys::plain_entry_name(sys::path_text(part));
    if (!plain) return unpack_error(f.path + " would lie outside the folder");
    const fs::path destination = working / relative;
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return unpack_error(ec.message());

    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(sys::open_stdio_file(sys::path_text(destination), "wb"), std::fclose);
    if (!out) return unpack_error(system_error_text(errno));
    int write_error = 0;
    const std::optional<std::string> read_error =
        stream_disc_data(*image.value, f.first_sector, f.length, [&](const uint8_t* p, size_t n) {
          errno = 0;
          if (std::fwrite(p, 1, n, out.get()) == n) return true;
          write_error = errno ? errno : EIO;
          return false;
        });
    // The file is closed before the working folder goes: a system that
    // keeps open files (Windows) would otherwise keep the folder too.
    if (write_error || read_error) out.reset();
    if (write_error) return unpack_error(system_error_text(write_error));
    if (read_error) return fail("The image ends early or can't be read at " + f.path + ": " + *read_error);
    errno = 0;
    if (std::fclose(out.release()) != 0) return unpack_error(system_error_text(errno ? errno : EIO));

    written += f.length;
    if (progress) progress(written, total);
  }

  fs::rename(working, target, ec);
  if (ec) return unpack_error(ec.message());
  return std::nullopt;
}

}  // namespace recomp
