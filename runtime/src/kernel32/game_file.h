// The files the game holds open through kernel32: a GameFile is either an
// open file of the host or a byte buffer in memory that behaves like one,
// and the tables of open files and folder listings kept in HostState.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <variant>
#include <vector>

#include "sys/host_files.h"

namespace recomp {

struct GuestContext;
struct HostState;

// A count or position, or the host's error.
struct FileResult {
  uint64_t value = 0;
  std::error_code error;
  bool ok() const { return !error; }
};

enum class SeekOrigin { start, current, end };

class GameFile {
 public:
  // An open host file, owned from now on.
  static GameFile host(sys::FileHandle file);
  // A file in memory holding `bytes`, position 0.
  static GameFile memory(std::vector<uint8_t> bytes);

  GameFile(GameFile&& other) noexcept;
  GameFile& operator=(GameFile&& other) noexcept;
  GameFile(const GameFile&) = delete;
  GameFile& operator=(const GameFile&) = delete;
  ~GameFile();

  bool in_memory() const { return std::holds_alternative<Memory>(kind_); }
  // The in-memory bytes and position (for an in-memory file only).
  const std::vector<uint8_t>& bytes() const { return std::get<Memory>(kind_).bytes; }
  uint64_t position() const { return std::get<Memory>(kind_).position; }

 private:
  struct Host {
    sys::FileHandle file = sys::kNoFile;
  };
  struct Memory {
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
  };
  explicit GameFile(std::variant<Host, Memory> kind) : kind_(std::move(kind)) {}
  std::variant<Host, Memory> kind_;

  friend uint64_t game_file_len(const GameFile& file);
  friend FileResult game_file_read(GameFile& file, void* destination, uint64_t count);
  friend FileResult game_file_write(GameFile& file, const void* source, uint64_t count);
  friend FileResult game_file_seek(GameFile& file, SeekOrigin origin, int64_t offset);
  friend FileResult game_file_set_len(GameFile& file, uint64_t length);
};

// The file's length; 0 when the host can't tell.
uint64_t game_file_len(const GameFile& file);
// Reads up to count bytes at the position (one host read); bytes read.
FileResult game_file_read(GameFile& file, void* destination, uint64_t count);
// Writes count bytes at the position (an in-memory file grows, a gap before
// the position filling with zero bytes); bytes written.
FileResult game_file_write(GameFile& file, const void* source, uint64_t count);
// Moves the position; the new position. A position before the start or past
// 2^64 - 1 is an error and leaves the position where it was.
FileResult game_file_seek(GameFile& file, SeekOrigin origin, int64_t offset);
// Shortens the file, or lengthens it with zero bytes; the position stays.
FileResult game_file_set_len(GameFile& file, uint64_t length);

// An entry of the open-file table.
struct OpenFileEntry {
  std::string host_path;
  GameFile file;
};

// One entry of a folder listing behind a FindFirstFileA handle.
struct FindEntry {
  std::string name;  // UTF-8
  bool is_folder = false;
  uint64_t size = 0;
};

struct FindListing {
  std::vector<FindEntry> entries;
  size_t next = 0;  // index of the entry FindNextFileA gives next
};

// The open files and folder listings of a run (HostState::files).
struct FileTables {
  std::unordered_map<uint32_t, OpenFileEntry> open;
  std::unordered_map<uint32_t, FindListing> finds;
  // Why the host last refused an open, a write or a move of the game's, in
  // the system's words (the game sees only that it failed); empty when
  // nothing was refused since it was last emptied.
  std::string refusal;
};

// The run's tables, created on first use.
FileTables& file_tables(HostState& host);
// Keeps the system's words for a refused file call in the tables' refusal.
void note_refusal(HostState& host, const std::error_code& error);

// Enters an in-memory file holding `bytes` (position 0) under a new handle
// and the given host path in the open-file table; returns the handle.
uint32_t register_file_handle(GuestContext& ctx, const std::string& host_path, std::vector<uint8_t> bytes);

// kernel32's shared file routines (kernel32_files.cpp).
// Opens a guest path as CreateFileA does: a new handle, or 0xFFFFFFFF with
// the last error 2.
uint32_t open_guest_file(GuestContext& ctx, std::string_view guest_path, uint32_t desired_access,
                         uint32_t disposition);
// Reads from an open file into guest memory as ReadFile does; bytes read.
uint32_t read_guest_file(GuestContext& ctx, uint32_t handle, uint32_t buffer, uint32_t count);
// Whether a name matches a pattern of "*" and "?" ("A"-"Z" matching "a"-"z").
bool match_wildcard(std::string_view pattern, std::string_view name);

}  // namespace recomp
