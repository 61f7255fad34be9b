// Game files: host files through the POSIX calls, in-memory files as a
// buffer and a position, and the run's open-file and listing tables.
#include "host/game_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "cpu/guest_context.h"
#include "host/host_state.h"

namespace recomp {

namespace {

// Reads errno, so it must run straight after the failed call, before another library call can
// overwrite the value.
std::error_code last_errno() { return {errno, std::generic_category()}; }
FileResult failure(std::errc e) { return {0, std::make_error_code(e)}; }

// One host read or write of at most this many bytes (Linux moves no more
// than about 2 GiB per call anyway).
constexpr uint64_t kMaxTransfer = 0x40000000u;

}  // namespace

// The GameFile takes ownership of fd: its destructor closes it, so the caller must not.
GameFile GameFile::host(int fd) { return GameFile(Host{fd}); }

GameFile GameFile::memory(std::vector<uint8_t> bytes) { return GameFile(Memory{std::move(bytes), 0}); }

GameFile::GameFile(GameFile&& other) noexcept : kind_(std::move(other.kind_)) {
  // Moving the variant only copies the integer, and the source still holds a Host. Without the -1
  // both objects would close the same descriptor.
  if (auto* h = std::get_if<Host>(&other.kind_)) h->fd = -1;
}

GameFile& GameFile::operator=(GameFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, since the assignment below overwrites its only
    // record here. The self-assignment test keeps a file from closing its own descriptor.
    if (auto* h = std::get_if<Host>(&kind_); h && h->fd >= 0) ::close(h->fd);
    kind_ = std::move(other.kind_);
    if (auto* h = std::get_if<Host>(&other.kind_)) h->fd = -1;
  }
  return *this;
}

GameFile::~GameFile() {
  if (auto* h = std::get_if<Host>(&kind_); h && h->fd >= 0) ::close(h->fd);
}

uint64_t game_file_len(const GameFile& file) {
  if (const auto* m = std::get_if<GameFile::Memory>(&file.kind_)) return m->bytes.size();
  struct stat st {};
  // A failed fstat is reported as length 0, which a caller can't tell from an empty file.
  if (::fstat(std::get<GameFile::Host>(file.kind_).fd, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

FileResult game_file_read(GameFile& file, void* destination, uint64_t count) {
  if (auto* m = std::get_if<GameFile::Memory>(&file.kind_)) {
    const uint64_t length = m->bytes.size();
    // The position may lie past the end after a seek or a shrink; testing that first keeps the
    // unsigned subtraction from wrapping. With 10 bytes, position 8 and count 5, n is 2.
    const uint64_t n = m->position >= length ? 0 : std::min(count, length - m->position);
    if (n != 0) std::memcpy(destination, m->bytes.data() + m->position, n);
    m->position += n;
    return {n, {}};
  }
  const int fd = std::get<GameFile::Host>(file.kind_).fd;
  for (;;) {
    // One call may move fewer bytes than asked, so the caller has to go by the returned count.
    // Only an interrupted call is repeated.
    const ssize_t n = ::read(fd, destination, std::min(count, kMaxTransfer));
    if (n >= 0) return {static_cast<uint64_t>(n), {}};
    if (errno != EINTR) return {0, last_errno()};
  }
}

FileResult game_file_write(GameFile& file, const void* source, uint64_t count) {
  if (auto* m = std::get_if<GameFile::Memory>(&file.kind_)) {
    // Returning here keeps an empty write at a position past the end from growing the buffer.
    if (count == 0) return {0, {}};
    // The buffer can't be larger than the host's memory; a write that would
    // need more fails instead of stopping the run.
    if (m->position > m->bytes.max_size() || count > m->bytes.max_size() - m->position)
      return failure(std::errc::file_too_large);
    const uint64_t end = m->position + count;
    try {
      // A gap between the old end and the position is filled with zeros: 4 bytes, position 10 and
      // count 2 give 12 bytes, of which 4 to 9 are zero.
      if (end > m->bytes.size()) m->bytes.resize(end, 0);
    } catch (const std::bad_alloc&) {
      return failure(std::errc::not_enough_memory);
    }
    std::memcpy(m->bytes.data() + m->position, source, count);
    m->position = end;
    return {count, {}};
  }
  const int fd = std::get<GameFile::Host>(file.kind_).fd;
  for (;;) {
    const ssize_t n = ::write(fd, source, std::min(count, kMaxTransfer));
    if (n >= 0) return {static_cast<uint64_t>(n), {}};
    if (errno != EINTR) return {0, last_errno()};
  }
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
      // Negating in unsigned arithmetic also works for INT64_MIN, whose positive value doesn't fit
      // int64_t. From base 10, offset -3 gives back 3 and target 7.
      const uint64_t back = uint64_t{0} - static_cast<uint64_t>(offset);
      if (back > base) return failure(std::errc::invalid_argument);  // before the start
      target = base - back;
    }
    // The target may lie past the end; the buffer keeps its size until a write there.
    m->position = target;
    return {target, {}};
  }
  const int fd = std::get<GameFile::Host>(file.kind_).fd;
  const int whence = origin == SeekOrigin::start ? SEEK_SET : origin == SeekOrigin::end ? SEEK_END : SEEK_CUR;
  const off_t result = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (result < 0) return {0, last_errno()};
  return {static_cast<uint64_t>(result), {}};
}

FileResult game_file_set_len(GameFile& file, uint64_t length) {
  if (auto* m = std::get_if<GameFile::Memory>(&file.kind_)) {
    if (length > m->bytes.max_size()) return failure(std::errc::file_too_large);
    try {
      // The position isn't moved, so after a shrink it can lie past the end, where reads return 0
      // bytes.
      m->bytes.resize(length, 0);
    } catch (const std::bad_alloc&) {
      return failure(std::errc::not_enough_memory);
    }
    return {length, {}};
  }
  // off_t is signed, so a larger length couldn't be represented in the cast below.
  if (length > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return failure(std::errc::file_too_large);
  if (::ftruncate(std::get<GameFile::Host>(file.kind_).fd, static_cast<off_t>(length)) != 0) return {0, last_errno()};
  return {length, {}};
}

FileTables& file_tables(HostState& host) {
  if (!host.files) host.files = std::make_shared<FileTables>();
  return *host.files;
}

uint32_t register_file_handle(GuestContext& ctx, const std::string& host_path, std::vector<uint8_t> bytes) {
  const uint32_t handle = ctx.host->next_handle();
  // The file starts at position 0 over the given bytes; host_path is only recorded in the entry,
  // not opened here. An entry already under this handle would be replaced.
  file_tables(*ctx.host).open.insert_or_assign(handle, OpenFileEntry{host_path, GameFile::memory(std::move(bytes))});
  return handle;
}

}  // namespace recomp
