// Game files: host files through the platform layer, in-memory files as a
// buffer and a position, and the run's open-file and listing tables.
#include "kernel32/game_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "cpu/guest_context.h"
#include "host/host_state.h"

namespace recomp {

namespace {

FileResult failure(std::errc e) { return {0, std::make_error_code(e)}; }

}  // namespace

GameFile GameFile::host(sys::FileHandle file) { return GameFile(Host{file}); }

GameFile GameFile::memory(std::vector<uint8_t> bytes) { return GameFile(Memory{std::move(bytes), 0}); }

GameFile::GameFile(GameFile&& other) noexcept : kind_(std::move(other.kind_)) {
  if (auto* h = std::get_if<Host>(&other.kind_)) h->file = sys::kNoFile;
}

GameFile& GameFile::operator=(GameFile&& other) noexcept {
  if (this != &other) {
    if (auto* h = std::get_if<Host>(&kind_)) sys::close_file(h->file);
    kind_ = std::move(other.kind_);
    if (auto* h = std::get_if<Host>(&other.kind_)) h->file = sys::kNoFile;
  }
  return *this;
}

GameFile::~GameFile() {
  if (auto* h = std::get_if<Host>(&kind_)) sys::close_file(h->file);
}

uint64_t game_file_len(const GameFile& file) {
  if (const auto* m = std::get_if<GameFile::Memory>(&file.kind_)) return m->bytes.size();
  uint64_t size = 0;
  if (sys::file_size(std::get<GameFile::Host>(file.kind_).file, size)) return 0;
  return size;
}

FileResult game_file_read(GameFile& file, void* destination, uint64_t count) {
  if (auto* m = std::get_if<GameFile::Memory>(&file.kind_)) {
    const uint64_t length = m->bytes.size();
    const uint64_t n = m->position >= length ? 0 : std::min(count, length - m->position);
    if (n != 0) std::memcpy(destination, m->bytes.data() + m->position, n);
    m->position += n;
    return {n, {}};
  }
  uint64_t done = 0;
  const std::error_code error = sys::read_file(std::get<GameFile::Host>(file.kind_).file, destination, count, done);
  return {done, error};
}

FileResult game_file_write(GameFile& file, const void* source, uint64_t count) {
  if (auto* m = std::get_if<GameFile::Memory>(&file.kind_)) {
    // A write of nothing changes nothing, as on the system's own files: a gap
    // past the end is filled only for bytes that come after it.
    if (count == 0) return {0, {}};
    // The buffer can't be larger than the host's memory; a write that would
    // need more fails instead of stopping the run.
    if (m->position > m->bytes.max_size() || count > m->bytes.max_size() - m->position)
      return failure(std::errc::file_too_large);
    const uint64_t end = m->position + count;
    try {
      if (end > m->bytes.size()) m->bytes.resize(end, 0);
    } catch (const std::bad_alloc&) {
      return failure(std::errc::not_enough_memory);
    }
    std::memcpy(m->bytes.data() + m->position, source, count);
    m->position = end;
    return {count, {}};
  }
  uint64_t done = 0;
  const std::error_code error = sys::write_file(std::get<GameFile::Host>(file.kind_).file, source, count, done);
  return {done, error};
}

FileResult game_file_seek(GameFile& file, SeekOrigin origin, int64_t offset) {
  if (auto* m = std::get_if<GameFile::Memory>(&file.kind_)) {
    uint64_t base = 0;
    if (origin == SeekOrigin::start) {
      m->position = static_cast<uint64_t>(offset);
      return {m->position, {}};
    }
    base = origin == SeekOrigin::end ? m->bytes.size() : m->position;
    uint64_t target = 0;
    if (offset >= 0) {
      target = base + static_cast<uint64_t>(offset);
      if (target < base) return failure(std::errc::invalid_argument);  // past 2^64 - 1
    } else {
      const uint64_t back = uint64_t{0} - static_cast<uint64_t>(offset);
      if (back > base) return failure(std::errc::invalid_argument);  // before the start
      target = base - back;
    }
    m->position = target;
    return {target, {}};
  }
  const sys::FileOrigin how = origin == SeekOrigin::start ? sys::FileOrigin::start
                             : origin == SeekOrigin::end  ? sys::FileOrigin::end
                                                          : sys::FileOrigin::current;
  uint64_t position = 0;
  if (std::error_code error = sys::seek_file(std::get<GameFile::Host>(file.kind_).file, how, offset, position))
    return {0, error};
  return {position, {}};
}

FileResult game_file_set_len(GameFile& file, uint64_t length) {
  if (auto* m = std::get_if<GameFile::Memory>(&file.kind_)) {
    // The length comes from the game's file position, which may lie near
    // 2^64: no buffer can hold that, and resize would throw.
    if (length > m->bytes.max_size()) return failure(std::errc::file_too_large);
    try {
      m->bytes.resize(length, 0);
    } catch (const std::bad_alloc&) {
      return failure(std::errc::not_enough_memory);
    }
    return {length, {}};
  }
  if (std::error_code error = sys::set_file_size(std::get<GameFile::Host>(file.kind_).file, length)) return {0, error};
  return {length, {}};
}

FileTables& file_tables(HostState& host) {
  if (!host.files) host.files = std::make_shared<FileTables>();
  return *host.files;
}

void note_refusal(HostState& host, const std::error_code& error) {
  std::string words = error ? error.message() : "the system gave no reason";
  // Windows' messages end in a full stop and a line end; the words go
  // inside a sentence.
  while (!words.empty() && (words.back() == '.' || std::isspace(static_cast<unsigned char>(words.back()))))
    words.pop_back();
  file_tables(host).refusal = std::move(words);
}

uint32_t register_file_handle(GuestContext& ctx, const std::string& host_path, std::vector<uint8_t> bytes) {
  const uint32_t handle = ctx.host->next_handle();
  file_tables(*ctx.host).open.insert_or_assign(handle, OpenFileEntry{host_path, GameFile::memory(std::move(bytes))});
  return handle;
}

}  // namespace recomp
