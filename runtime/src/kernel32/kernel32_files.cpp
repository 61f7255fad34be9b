// kernel32: files and folders. Every path goes through the game-folder view
// (host/paths.h); open files and folder listings live in the run's
// FileTables (kernel32/game_file.h).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "cpu/routine.h"
#include "kernel32/game_file.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "kernel32/kernel32.h"
#include "host/paths.h"
#include "sys/host_files.h"
#include "sys/text.h"

namespace recomp {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kInvalid = 0xFFFFFFFFu;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorNoMoreFiles = 18;

constexpr uint32_t kGenericWrite = 0x40000000u;
constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenAlways = 4, kTruncateExisting = 5;
constexpr uint32_t kOfExist = 0x4000;

constexpr uint32_t kAttributeFolder = 16;
constexpr uint32_t kAttributeFile = 32;

constexpr char kCurrentFolder[] = "C:\\GAME";
constexpr uint32_t kFindDataSize = 320;
constexpr uint32_t kFindNameOffset = 44;
constexpr uint32_t kFindNameSize = 260;  // cFileName, terminator included

OpenFileEntry* open_file(GuestContext& ctx, uint32_t handle) {
  auto& open = file_tables(*ctx.host).open;
  auto it = open.find(handle);
  return it == open.end() ? nullptr : &it->second;
}

// The guest range [address, address + length) as at most two host spans:
// a range that runs past 4 GiB wraps to 0, as the guest's addresses do.
template <class F>
void for_guest_spans(GuestContext& ctx, uint32_t address, uint32_t length, F&& f) {
  const uint64_t first = std::min<uint64_t>(length, 0x100000000ull - address);
  if (first != 0) f(ctx.memory + address, first);
  if (length > first) f(ctx.memory, length - first);
}

// ------------------------------------------------------------ opening

sys::FileHandle open_host_file(const std::string& host_path, uint32_t desired_access, uint32_t disposition,
                               std::error_code& error) {
  uint32_t flags = (desired_access & kGenericWrite) ? sys::kOpenReadWrite : sys::kOpenRead;
  switch (disposition) {
    case kCreateNew:
    case kOpenAlways: flags = sys::kOpenReadWrite | sys::kOpenCreate; break;
    case kCreateAlways: flags = sys::kOpenReadWrite | sys::kOpenCreate | sys::kOpenTruncate; break;
    case kTruncateExisting:
      if (!(desired_access & kGenericWrite)) {
        error = std::make_error_code(std::errc::permission_denied);
        return sys::kNoFile;
      }
      flags = sys::kOpenReadWrite | sys::kOpenTruncate;
      break;
    default: break;  // OPEN_EXISTING and anything else: the file must exist
  }
  if (host_path.empty()) {  // a path the game-folder view refused
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return sys::kNoFile;
  }
  // Only plain files: a folder, a pipe or a device in the game folder is no
  // file the game can open.
  return sys::open_file(host_path, flags, error);
}

}  // namespace

uint32_t open_guest_file(GuestContext& ctx, std::string_view guest_path, uint32_t desired_access,
                         uint32_t disposition) {
  const std::string host_path = guest_path_to_host(ctx, guest_path);
  if (ctx.trace_imports) {
    const bool existed = !host_path.empty() && sys::entry_kind(host_path) != sys::EntryKind::missing;
    std::printf("  opening %.*s as %s %s\n", static_cast<int>(guest_path.size()), guest_path.data(),
                host_path.c_str(), existed ? "true" : "false");
  }
  std::error_code error;
  const sys::FileHandle file = open_host_file(host_path, desired_access, disposition, error);
  if (file == sys::kNoFile) {
    ctx.host->last_error = kErrorFileNotFound;
    note_refusal(*ctx.host, error);
    // Asked for as a file that is there: a file of the game that is missing.
    const bool must_exist = disposition != kCreateNew && disposition != kCreateAlways && disposition != kOpenAlways;
    if (must_exist && (host_path.empty() || sys::entry_kind(host_path) == sys::EntryKind::missing))
      note_file_not_found(*ctx.host, guest_path, host_path);
    return kInvalid;
  }
  const uint32_t handle = ctx.host->next_handle();
  file_tables(*ctx.host).open.insert_or_assign(handle, OpenFileEntry{host_path, GameFile::host(file)});
  return handle;
}

uint32_t read_guest_file(GuestContext& ctx, uint32_t handle, uint32_t buffer, uint32_t count) {
  commit_guest_range(ctx, buffer, count);
  OpenFileEntry* f = open_file(ctx, handle);
  if (f == nullptr) return 0;
  // The host read goes straight into guest memory, which ends at 4 GiB.
  const uint64_t limit = std::min<uint64_t>(count, 0x100000000ull - buffer);
  uint64_t total = 0;
  while (total < limit) {
    const FileResult r = game_file_read(f->file, ctx.memory + buffer + total, limit - total);
    if (!r.ok() || r.value == 0) break;
    total += r.value;
  }
  return static_cast<uint32_t>(total);
}

bool match_wildcard(std::string_view pattern, std::string_view name) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Walk both; on a mismatch go back to the last "*" and let it take one
  // more byte of the name (the same answer as trying every split in turn).
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// ------------------------------------------------------ open and close

uint32_t CreateFileA(GuestContext& ctx, uint32_t path, uint32_t access, uint32_t, uint32_t, uint32_t disposition,
                     uint32_t, uint32_t) {
  return open_guest_file(ctx, read_guest_cstr(ctx, path), access, disposition);
}

uint32_t CreateFileW(GuestContext& ctx, uint32_t path, uint32_t access, uint32_t, uint32_t, uint32_t disposition,
                     uint32_t, uint32_t) {
  return open_guest_file(ctx, read_guest_wstr(ctx, path), access, disposition);
}

uint32_t OpenFile(GuestContext& ctx, uint32_t path, uint32_t, uint32_t style) {
  const uint32_t handle = open_guest_file(ctx, read_guest_cstr(ctx, path), 0x80000000u, 3);
  if (handle == kInvalid || !(style & kOfExist)) return handle;
  file_tables(*ctx.host).open.erase(handle);
  return 1;
}

uint32_t CloseHandle(GuestContext& ctx, uint32_t handle) {
  file_tables(*ctx.host).open.erase(handle);
  return 1;
}

uint32_t _lclose(GuestContext& ctx, uint32_t handle) {
  file_tables(*ctx.host).open.erase(handle);
  return 0;
}

// ------------------------------------------------------ read and write

uint32_t ReadFile(GuestContext& ctx, uint32_t handle, uint32_t buffer, uint32_t count, uint32_t count_read,
                  uint32_t) {
  const uint32_t n = read_guest_file(ctx, handle, buffer, count);
  if (count_read != 0) ctx.write32(count_read, n);
  return 1;
}

uint32_t _lread(GuestContext& ctx, uint32_t handle, uint32_t buffer, uint32_t count) {
  return read_guest_file(ctx, handle, buffer, count);
}

uint32_t WriteFile(GuestContext& ctx, uint32_t handle, uint32_t buffer, uint32_t count, uint32_t count_written,
                   uint32_t) {
  if (OpenFileEntry* f = open_file(ctx, handle)) {
    // Everything, in as many host writes as it takes. A write the host
    // refuses (a full disk, a file too long) fails with what was written:
    // taken for a whole one, a saved game cut short would be put in the
    // place of the good one before it.
    uint64_t written = 0;
    std::error_code refused;
    for_guest_spans(ctx, buffer, count, [&](const uint8_t* p, uint64_t n) {
      while (n != 0 && !refused) {
        const FileResult r = game_file_write(f->file, p, n);
        if (!r.ok() || r.value == 0) {
          refused = r.ok() ? std::make_error_code(std::errc::no_space_on_device) : r.error;
          return;
        }
        p += r.value;
        n -= r.value;
        written += r.value;
      }
    });
    if (refused) {
      note_refusal(*ctx.host, refused);
      if (count_written != 0) ctx.write32(count_written, static_cast<uint32_t>(written));
      return 0;
    }
  } else {
    std::string bytes(count, '\0');
    copy_from_guest(ctx, bytes.data(), buffer, count);
    const std::string text = utf8_lossy(bytes);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  if (count_written != 0) ctx.write32(count_written, count);
  return 1;
}

// ------------------------------------------------- position and length

uint32_t seek(GuestContext& ctx, uint32_t handle, int32_t distance, uint32_t method) {
  OpenFileEntry* f = open_file(ctx, handle);
  if (f == nullptr) return kInvalid;
  // A negative position from the start fails for both kinds of file, as
  // it does on the host, and leaves the position.
  if (method == 0 && distance < 0) return kInvalid;
  const SeekOrigin origin = method == 0 ? SeekOrigin::start : method == 1 ? SeekOrigin::current : SeekOrigin::end;
  const FileResult r = game_file_seek(f->file, origin, distance);
  return r.ok() ? static_cast<uint32_t>(r.value) : kInvalid;
}

uint32_t SetFilePointer(GuestContext& ctx, uint32_t handle, int32_t distance, uint32_t, uint32_t method) {
  return seek(ctx, handle, distance, method);
}

uint32_t _llseek(GuestContext& ctx, uint32_t handle, int32_t offset, uint32_t origin) {
  return seek(ctx, handle, offset, origin);
}

uint32_t GetFileSize(GuestContext& ctx, uint32_t handle, uint32_t size_high) {
  if (size_high != 0) ctx.write32(size_high, 0);
  OpenFileEntry* f = open_file(ctx, handle);
  return f ? static_cast<uint32_t>(game_file_len(f->file)) : kInvalid;
}

uint32_t GetFileInformationByHandle(GuestContext& ctx, uint32_t handle, uint32_t info) {
  OpenFileEntry* f = open_file(ctx, handle);
  const uint64_t length = f ? game_file_len(f->file) : 0;
  guest_fill(ctx, info, 0, 52);
  ctx.write32(info + 0, kAttributeFile);
  ctx.write32(info + 32, static_cast<uint32_t>(length >> 32));
  ctx.write32(info + 36, static_cast<uint32_t>(length));
  return 1;
}

uint32_t GetFileType(GuestContext& ctx, uint32_t handle) { return open_file(ctx, handle) ? 1 : 2; }

uint32_t SetEndOfFile(GuestContext& ctx, uint32_t handle) {
  if (OpenFileEntry* f = open_file(ctx, handle)) {
    const FileResult at = game_file_seek(f->file, SeekOrigin::current, 0);
    if (at.ok()) game_file_set_len(f->file, at.value);
  }
  return 1;
}

// ----------------------------------------------------- files and folders

// An empty host path is one the game-folder view refused, as it would lead
// out of the game folder through a link: the calls below fail on it as on a
// missing entry, and the host is never asked about it, so nothing outside
// the folder is examined, changed or copied.

uint32_t GetFileAttributesA(GuestContext& ctx, uint32_t path) {
  const std::string host_path = guest_path_to_host(ctx, read_guest_cstr(ctx, path));
  const sys::EntryKind kind = host_path.empty() ? sys::EntryKind::missing : sys::entry_kind(host_path);
  if (kind == sys::EntryKind::missing) {
    ctx.host->last_error = kErrorFileNotFound;
    return kInvalid;
  }
  return kind == sys::EntryKind::folder ? kAttributeFolder : kAttributeFile;
}

uint32_t DeleteFileA(GuestContext& ctx, uint32_t path) {
  const std::string host_path = guest_path_to_host(ctx, read_guest_cstr(ctx, path));
  return !host_path.empty() && !sys::remove_file(host_path) ? 1 : 0;
}

uint32_t CreateDirectoryA(GuestContext& ctx, uint32_t path, uint32_t) {
  const std::string host_path = guest_path_to_host(ctx, read_guest_cstr(ctx, path));
  return !host_path.empty() && !sys::make_folder(host_path) ? 1 : 0;
}

uint32_t RemoveDirectoryA(GuestContext& ctx, uint32_t path) {
  const std::string host_path = guest_path_to_host(ctx, read_guest_cstr(ctx, path));
  return !host_path.empty() && !sys::remove_folder(host_path) ? 1 : 0;
}

uint32_t MoveFileA(GuestContext& ctx, uint32_t from, uint32_t to) {
  const std::string host_from = guest_path_to_host(ctx, read_guest_cstr(ctx, from));
  const std::string host_to = guest_path_to_host(ctx, read_guest_cstr(ctx, to));
  if (host_from.empty() || host_to.empty()) return 0;  // a link out of the game folder: refused
  const std::error_code error = sys::rename_entry(host_from, host_to);
  if (error) note_refusal(*ctx.host, error);
  return !error ? 1 : 0;
}

uint32_t CopyFileA(GuestContext& ctx, uint32_t from, uint32_t to, uint32_t fail_if_exists) {
  const std::string host_from = guest_path_to_host(ctx, read_guest_cstr(ctx, from));
  const std::string host_to = guest_path_to_host(ctx, read_guest_cstr(ctx, to));
  if (host_from.empty() || host_to.empty()) return 0;  // a link out of the game folder: refused
  // bFailIfExists is honoured, as Windows does: a caller that passes it means
  // to keep a file already there, and overwriting it would lose that file.
  return !sys::copy_file(host_from, host_to, !fail_if_exists) ? 1 : 0;
}

// ------------------------------------------------------ folder listings

// The entries of a host folder whose names match the pattern; false when
// the folder can't be listed.
bool list_matching_entries(const std::string& folder, std::string_view pattern, std::vector<FindEntry>& out) {
  std::error_code ec;
  fs::directory_iterator it(sys::to_path(folder), ec);
  if (ec) return false;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string raw = sys::path_text(it->path().filename());
    std::string name = utf8_lossy(raw);
    if (!match_wildcard(pattern, name)) continue;
    FindEntry entry{std::move(name), false, 0};
    // The entry itself, a link not followed. Only a plain file has a length
    // for the game: a folder or a link counts 0, as Windows lists them, where
    // the host would give a block size or the length of the link's text.
    const fs::file_status status = it->symlink_status(ec);
    if (!ec) {
      entry.is_folder = fs::is_directory(status);
      if (fs::is_regular_file(status)) entry.size = it->file_size(ec);
      if (ec) entry.size = 0;
    }
    ec.clear();
    out.push_back(std::move(entry));
  }
  return true;
}

void write_find_data(GuestContext& ctx, uint32_t data, const FindEntry& entry) {
  guest_fill(ctx, data, 0, kFindDataSize);
  ctx.write32(data + 0, entry.is_folder ? kAttributeFolder : kAttributeFile);
  ctx.write32(data + 32, static_cast<uint32_t>(entry.size));
  // One byte per character; a name longer than the field holds is cut to
  // fit with its terminator.
  const std::u32string name = utf8_to_code_points(entry.name);
  const size_t n = std::min<size_t>(name.size(), kFindNameSize - 1);
  for (size_t i = 0; i < n; ++i)
    ctx.write8(data + kFindNameOffset + static_cast<uint32_t>(i), static_cast<uint8_t>(name[i]));
}

uint32_t FindFirstFileA(GuestContext& ctx, uint32_t path, uint32_t data) {
  std::string text = read_guest_cstr(ctx, path);
  std::replace(text.begin(), text.end(), '\\', '/');
  const size_t slash = text.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : text.substr(0, slash);
  std::string pattern = slash == std::string::npos ? text : text.substr(slash + 1);
  if (pattern == "*.*") pattern = "*";

  const std::string host_folder = guest_path_to_host(ctx, folder);
  std::vector<FindEntry> entries;
  if (host_folder.empty() || !list_matching_entries(host_folder, pattern, entries) || entries.empty()) {
    ctx.host->last_error = kErrorFileNotFound;
    return kInvalid;
  }
  std::sort(entries.begin(), entries.end(), [](const FindEntry& a, const FindEntry& b) {
    return std::tie(a.name, a.is_folder, a.size) < std::tie(b.name, b.is_folder, b.size);
  });
  write_find_data(ctx, data, entries.front());
  const uint32_t handle = ctx.host->next_handle();
  file_tables(*ctx.host).finds.insert_or_assign(handle, FindListing{std::move(entries), 1});
  return handle;
}

uint32_t FindNextFileA(GuestContext& ctx, uint32_t handle, uint32_t data) {
  auto& finds = file_tables(*ctx.host).finds;
  auto it = finds.find(handle);
  if (it != finds.end()) {
    FindListing& listing = it->second;
    const size_t index = listing.next++;
    if (index < listing.entries.size()) {
      write_find_data(ctx, data, listing.entries[index]);
      return 1;
    }
  }
  ctx.host->last_error = kErrorNoMoreFiles;
  return 0;
}

uint32_t FindClose(GuestContext& ctx, uint32_t handle) {
  file_tables(*ctx.host).finds.erase(handle);
  return 1;
}

// ------------------------------------------------- the current folder

uint32_t GetCurrentDirectoryA(GuestContext& ctx, uint32_t size, uint32_t buffer) {
  constexpr uint32_t length = sizeof kCurrentFolder - 1;
  // Too small a buffer (or none) gets nothing, as on Windows, and learns the
  // size it needs: the folder and its zero would be written past its end.
  if (size < length + 1 || buffer == 0) return length + 1;
  copy_to_guest(ctx, buffer, kCurrentFolder, length + 1);
  return length;
}

uint32_t GetFullPathNameA(GuestContext& ctx, uint32_t name, uint32_t size, uint32_t buffer, uint32_t file_part) {
  const std::string path = read_guest_bytes_until_nul(ctx, name, 0xFFFFFFFFu);
  const std::string full = path.find(':') != std::string::npos ? path : std::string(kCurrentFolder) + "\\" + path;
  const auto length = static_cast<uint32_t>(full.size());
  const bool fits = length < size;
  if (fits) copy_to_guest(ctx, buffer, full.c_str(), length + 1);
  if (file_part != 0) {
    const size_t slash = full.rfind('\\');
    ctx.write32(file_part, buffer + (slash == std::string::npos ? 0 : static_cast<uint32_t>(slash) + 1));
  }
  // The full path's length, written or not; a caller whose buffer was too
  // small asks again with more than that.
  return length;
}

// ---------------------------------------------------- drives and volumes

bool is_drive_c(const GuestContext& ctx, uint32_t root) {
  if (root == 0) return false;  // a null root is no root; its letter would be read at address 0
  const uint8_t c = ctx.read8(root);
  return c == 'C' || c == 'c';
}

uint32_t GetDiskFreeSpaceA(GuestContext& ctx, uint32_t, uint32_t sectors_per_cluster, uint32_t bytes_per_sector,
                           uint32_t free_clusters, uint32_t total_clusters) {
  const std::pair<uint32_t, uint32_t> answers[] = {
      {sectors_per_cluster, 8}, {bytes_per_sector, 512}, {free_clusters, 0x40000}, {total_clusters, 0x80000}};
  // A null pointer asks for nothing: written through, the answer would land
  // on whatever the guest keeps at address 0.
  for (auto [at, value] : answers)
    if (at != 0) ctx.write32(at, value);
  return 1;
}

uint32_t GetDriveTypeA(GuestContext& ctx, uint32_t root) { return is_drive_c(ctx, root) ? 3 : 1; }

uint32_t GetVolumeInformationA(GuestContext& ctx, uint32_t root, uint32_t volume_name, uint32_t volume_name_size,
                               uint32_t serial, uint32_t max_component, uint32_t flags, uint32_t system_name,
                               uint32_t system_name_size) {
  if (!is_drive_c(ctx, root)) return 0;
  if (volume_name != 0 && volume_name_size != 0) ctx.write8(volume_name, 0);
  if (system_name != 0 && system_name_size > 3) copy_to_guest(ctx, system_name, "FAT", 4);
  if (serial != 0) ctx.write32(serial, 0x12345678);
  if (max_component != 0) ctx.write32(max_component, 255);
  if (flags != 0) ctx.write32(flags, 0);
  return 1;
}

// ------------------------------------------- standard handles, last error

uint32_t GetStdHandle(GuestContext&, uint32_t which) { return which; }
uint32_t SetHandleCount(GuestContext&, uint32_t count) { return count; }
uint32_t GetLastError(GuestContext& ctx) { return ctx.host->last_error; }
uint32_t SetLastError(GuestContext& ctx, uint32_t value) {
  ctx.host->last_error = value;
  return 0;
}

const ExportTable& file_functions() {
  static const ExportTable table = {
      {"CreateFileA", emulated<Stdcall, CreateFileA>},
      {"CreateFileW", emulated<Stdcall, CreateFileW>},
      {"OpenFile", emulated<Stdcall, OpenFile>},
      {"ReadFile", emulated<Stdcall, ReadFile>},
      {"_lread", emulated<Stdcall, _lread>},
      {"_hread", emulated<Stdcall, _lread>},
      {"WriteFile", emulated<Stdcall, WriteFile>},
      {"SetFilePointer", emulated<Stdcall, SetFilePointer>},
      {"_llseek", emulated<Stdcall, _llseek>},
      {"GetFileSize", emulated<Stdcall, GetFileSize>},
      {"GetFileInformationByHandle", emulated<Stdcall, GetFileInformationByHandle>},
      {"GetFileType", emulated<Stdcall, GetFileType>},
      {"FlushFileBuffers", constant_answer<1, 1>},
      {"SetEndOfFile", emulated<Stdcall, SetEndOfFile>},
      {"CloseHandle", emulated<Stdcall, CloseHandle>},
      {"_lclose", emulated<Stdcall, _lclose>},
      {"GetFileAttributesA", emulated<Stdcall, GetFileAttributesA>},
      {"SetFileAttributesA", constant_answer<2, 1>},
      {"DeleteFileA", emulated<Stdcall, DeleteFileA>},
      {"CreateDirectoryA", emulated<Stdcall, CreateDirectoryA>},
      {"RemoveDirectoryA", emulated<Stdcall, RemoveDirectoryA>},
      {"MoveFileA", emulated<Stdcall, MoveFileA>},
      {"CopyFileA", emulated<Stdcall, CopyFileA>},
      {"FindFirstFileA", emulated<Stdcall, FindFirstFileA>},
      {"FindNextFileA", emulated<Stdcall, FindNextFileA>},
      {"FindClose", emulated<Stdcall, FindClose>},
      {"GetCurrentDirectoryA", emulated<Stdcall, GetCurrentDirectoryA>},
      {"SetCurrentDirectoryA", constant_answer<1, 1>},
      {"GetFullPathNameA", emulated<Stdcall, GetFullPathNameA>},
      {"GetDiskFreeSpaceA", emulated<Stdcall, GetDiskFreeSpaceA>},
      {"GetDriveTypeA", emulated<Stdcall, GetDriveTypeA>},
      {"GetVolumeInformationA", emulated<Stdcall, GetVolumeInformationA>},
      {"GetLogicalDrives", constant_answer<0, 4>},
      {"GetStdHandle", emulated<Stdcall, GetStdHandle>},
      {"SetStdHandle", constant_answer<2, 1>},
      {"SetHandleCount", emulated<Stdcall, SetHandleCount>},
      {"GetLastError", emulated<Stdcall, GetLastError>},
      {"SetLastError", emulated<Stdcall, SetLastError>},
  };
  return table;
}

}  // namespace

GuestFn kernel32_files_resolve(std::string_view name) {
  const auto& table = file_functions();
  return find_export(table, name);
}

}  // namespace recomp
