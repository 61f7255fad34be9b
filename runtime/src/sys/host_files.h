// Host files and folders behind one interface of our own. Host paths are
// UTF-8 texts everywhere in the runtime; each system's implementation turns
// them into what its file calls take (on Windows, UTF-16 paths that the
// system takes literally: no device names, no trimming of trailing dots).
// Errors that every system knows come as std::errc values (generic
// category), the others as the system's own codes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace recomp::sys {

// A host path text as the standard library's path, and back. Use these
// rather than the path's own narrow-text constructor and string(), which on
// Windows mean the local code page rather than UTF-8.
std::filesystem::path to_path(std::string_view utf8);
std::string path_text(const std::filesystem::path& path);

// std::fopen for a UTF-8 path.
std::FILE* open_stdio_file(const std::string& path, const char* mode);

// ---- open files ----
using FileHandle = intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum FileOpenFlags : uint32_t {
  kOpenRead = 0,         // reading only
  kOpenReadWrite = 1,    // reading and writing
  kOpenCreate = 2,       // made when missing
  kOpenTruncate = 4,     // emptied when there
  kOpenExclusive = 8,    // with kOpenCreate: fails when there
  kOpenWriteOnly = 16,   // writing only (in place of kOpenReadWrite)
};
enum class FileOrigin { start, current, end };

// Opens a plain file: a folder, a pipe or a device is refused (without
// blocking on a pipe). kNoFile and the system's error on failure.
FileHandle open_file(const std::string& path, uint32_t flags, std::error_code& error);
void close_file(FileHandle file);
// One read or write of at most `count` bytes at the position; `done` is what
// moved.
std::error_code read_file(FileHandle file, void* destination, uint64_t count, uint64_t& done);
std::error_code write_file(FileHandle file, const void* source, uint64_t count, uint64_t& done);
std::error_code seek_file(FileHandle file, FileOrigin origin, int64_t offset, uint64_t& position);
std::error_code file_size(FileHandle file, uint64_t& size);
// Shortens the file, or lengthens it with zero bytes; the position stays.
std::error_code set_file_size(FileHandle file, uint64_t size);

// ---- a lock between programs ----
// Takes the exclusive lock of the file at `path` (made when missing) without
// waiting. The open file holds it: close_file, or the end of the process
// however it ends, gives it back. kNoFile with `busy` set when another
// program (or another open of the file in this one) holds it; kNoFile with
// the system's error when the file can't be made or locked.
FileHandle try_lock_file(const std::string& path, bool& busy, std::error_code& error);

// ---- entries of folders ----
enum class EntryKind { missing, file, folder, link, other };
// What is at `path`, a symbolic link (on Windows any reparse point, such as
// a junction) not followed.
EntryKind entry_kind(const std::string& path);
std::error_code remove_file(const std::string& path);
std::error_code make_folder(const std::string& path);
std::error_code remove_folder(const std::string& path);
// Renames a file or folder; an existing plain file at `to` is replaced.
std::error_code rename_entry(const std::string& from, const std::string& to);
// Copies a plain file; an existing one at `to` is replaced only when
// `replace` is set.
std::error_code copy_file(const std::string& from, const std::string& to, bool replace);
// Whether `path` exists and this process may read it (`read`) and write it
// (`write`); the system's error when not.
std::error_code check_access(const std::string& path, bool read, bool write);
// Whether `path` is a plain file this process may run.
bool is_runnable_file(const std::string& path);
// The absolute path with every link resolved, or nothing when `path`
// doesn't exist.
std::optional<std::string> resolved_path(const std::string& path);
// Whether the system takes `name` as a plain entry of the folder it is
// joined to. Windows doesn't for device names ("NUL", "com1.txt"), names
// ending in a dot or a space, and names with characters such as ":" (a
// stream of a file) or "?"; other systems take every name but "." and "..".
bool plain_entry_name(std::string_view name);

// Replaces the file at `path` with `bytes` in one step: a temporary file in
// the same folder, written and flushed to the disc, takes the old one's
// place, so a stop half-way leaves the old file whole. The old file's
// permissions stay.
bool replace_file(const std::string& path, std::string_view bytes);

}  // namespace recomp::sys
