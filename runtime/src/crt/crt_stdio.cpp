// The library's files: low-level descriptors (_open, _read, ...), FILE
// streams (fopen, fread, ...), the path functions and the printf family.
//
// Every path goes through the game-folder view, so no path leaves the game
// folder. Descriptors 0, 1 and 2 are the console (input gives nothing,
// output goes to standard output and standard error as UTF-8); others are
// host files. Text mode works as the library's: "\n" is written as "\r\n",
// "\r\n" reads as "\n", and Ctrl-Z ends what a read gives. FILE records are
// 32-byte guest blocks whose _flag (end of file, error) and _file the game's
// inline code may read; the layer keeps them up to date.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "crt/crt_format.h"
#include "crt/crt_internal.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "kernel32/kernel32.h"
#include "host/paths.h"
#include "sys/host_files.h"
#include "sys/text.h"

namespace recomp {

namespace {

constexpr uint32_t kORdWrMask = 3, kOWrOnly = 1, kORdWr = 2, kOAppend = 0x8, kOCreat = 0x100, kOTrunc = 0x200,
                   kOExcl = 0x400, kOText = 0x4000, kOBinary = 0x8000;
constexpr int kMaxDescriptors = 2048;
constexpr int32_t kEof = -1;

int32_t host_error_to_crt(std::error_code e) {
  if (e == std::errc::no_such_file_or_directory || e == std::errc::not_a_directory ||
      e == std::errc::filename_too_long)
    return kErrNoEnt;
  if (e == std::errc::file_exists) return kErrExist;
  if (e == std::errc::too_many_files_open || e == std::errc::too_many_files_open_in_system) return kErrMFile;
  if (e == std::errc::not_enough_memory) return kErrNoMem;
  if (e == std::errc::invalid_argument) return kErrInval;
  return kErrAccess;
}

std::map<int, CrtDescriptor>& descriptors(GuestContext& ctx) { return crt_state(ctx).descriptors; }

// The open descriptor fd, or null with EBADF: fd is the game's number.
CrtDescriptor* descriptor(GuestContext& ctx, int fd) {
  auto& table = descriptors(ctx);
  auto it = table.find(fd);
  if (it == table.end()) {
    crt_set_errno(ctx, kErrBadF);
    return nullptr;
  }
  return &it->second;
}

// Puts back a byte the text translation read ahead, so that the host
// position is the guest's again.
void settle(CrtDescriptor& d) {
  if (d.pending >= 0 && d.file) game_file_seek(*d.file, SeekOrigin::current, -1);
  d.pending = -1;
}

// Reads until `count` bytes or the end of the file.
int64_t read_fully(CrtDescriptor& d, uint8_t* out, uint64_t count) {
  uint64_t done = 0;
  while (done < count) {
    const FileResult r = game_file_read(*d.file, out + done, count - done);
    if (!r.ok()) return done > 0 ? static_cast<int64_t>(done) : -1;
    if (r.value == 0) break;
    done += r.value;
  }
  return static_cast<int64_t>(done);
}

// ---- FILE records ----

// The record of a FILE the layer opened, or null with EINVAL: any other
// pointer the game hands in holds no stream, and its fields would be taken
// for one. Callers answer their failure value then.
CrtStream* stream(GuestContext& ctx, uint32_t file) {
  CrtState& state = crt_state(ctx);
  auto it = state.streams.find(file);
  if (it == state.streams.end()) {
    crt_set_errno(ctx, kErrInval);
    return nullptr;
  }
  return &it->second;
}

void set_flag(GuestContext& ctx, uint32_t file, uint32_t bits) {
  ctx.write32(file + kFileFlag, ctx.read32(file + kFileFlag) | bits);
}
void clear_flag(GuestContext& ctx, uint32_t file, uint32_t bits) {
  ctx.write32(file + kFileFlag, ctx.read32(file + kFileFlag) & ~bits);
}

uint32_t open_stream(GuestContext& ctx, int fd, uint32_t flag) {
  const uint32_t file = crt_alloc_zeroed(ctx, kFileRecordSize);
  ctx.write32(file + kFileFlag, flag);
  ctx.write32(file + kFileFile, static_cast<uint32_t>(fd));
  crt_state(ctx).streams[file] = CrtStream{fd, -1, true};
  return file;
}

// One byte of the stream (the given-back one first), or -1 at the end (the
// end-of-file flag then set) or on an error (the error flag set).
int32_t stream_getc(GuestContext& ctx, uint32_t file, CrtStream& s) {
  if (s.unget >= 0) return std::exchange(s.unget, -1);
  uint8_t byte = 0;
  const int64_t n = crt_read_host(ctx, s.fd, &byte, 1);
  if (n == 1) return byte;
  set_flag(ctx, file, n == 0 ? kIoEof : kIoErr);
  return kEof;
}

bool stream_write(GuestContext& ctx, uint32_t file, CrtStream& s, const uint8_t* bytes, uint64_t count) {
  if (count == 0) return true;
  if (crt_write_host(ctx, s.fd, bytes, count) == static_cast<int64_t>(count)) return true;
  set_flag(ctx, file, kIoErr);
  return false;
}

// Formatted output buffered on its way to a descriptor.
class DescriptorSink : public FormatSink {
 public:
  DescriptorSink(GuestContext& ctx, int fd) : ctx_(ctx), fd_(fd) {}
  ~DescriptorSink() override { flush(); }
  bool flush() {
    if (!buffer_.empty() && crt_write_host(ctx_, fd_, reinterpret_cast<const uint8_t*>(buffer_.data()),
                                           buffer_.size()) != static_cast<int64_t>(buffer_.size()))
      failed_ = true;
    buffer_.clear();
    return !failed_;
  }

 protected:
  void write(std::string_view bytes) override {
    buffer_.append(bytes);
    if (buffer_.size() >= 4096) flush();
  }

 private:
  GuestContext& ctx_;
  int fd_;
  std::string buffer_;
  bool failed_ = false;
};

int32_t as_count(uint64_t total) { return total > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(total); }

// ---- low-level functions ----

int32_t crt_open_export(GuestContext& ctx, uint32_t path, uint32_t oflag, VarArgs pmode) {
  return crt_open(ctx, path, oflag);
}
int32_t crt_sopen(GuestContext& ctx, uint32_t path, uint32_t oflag, uint32_t share, VarArgs pmode) {
  return crt_open(ctx, path, oflag);
}

// Transfers between guest memory and a descriptor go in pieces of at most
// this many bytes, whatever count the game names.
constexpr uint64_t kChunk = 1u << 20;

// _read: binary mode reads up to the count or the end of the file; text
// mode gives what one read of the raw bytes leaves after translation, which
// may be less.
int32_t crt_read(GuestContext& ctx, int32_t fd, uint32_t buffer, uint32_t count) {
  // The count returned is a signed int, and bytes past the top of the
  // 32-bit space have no guest address to go to.
  const uint64_t want = std::min<uint64_t>({count, room_to_top(buffer), 0x7FFFFFFFu});
  CrtDescriptor* d = descriptor(ctx, fd);
  if (!d) return -1;
  const bool text = d->text && d->file;
  std::vector<uint8_t> chunk;
  uint64_t done = 0;
  while (done < want) {
    chunk.resize(static_cast<size_t>(std::min(want - done, kChunk)));
    const int64_t n = crt_read_host(ctx, fd, chunk.data(), chunk.size());
    if (n < 0) return done > 0 ? static_cast<int32_t>(done) : -1;
    copy_to_guest(ctx, static_cast<uint32_t>(buffer + done), chunk.data(), static_cast<uint32_t>(n));
    done += static_cast<uint64_t>(n);
    if (n == 0 || text || static_cast<uint64_t>(n) < chunk.size()) break;
  }
  return static_cast<int32_t>(done);
}

int32_t crt_write(GuestContext& ctx, int32_t fd, uint32_t buffer, uint32_t count) {
  // Bound as for _read.
  const uint64_t want = std::min<uint64_t>({count, room_to_top(buffer), 0x7FFFFFFFu});
  if (!descriptor(ctx, fd)) return -1;
  std::vector<uint8_t> chunk;
  uint64_t done = 0;
  do {
    chunk.resize(static_cast<size_t>(std::min(want - done, kChunk)));
    copy_from_guest(ctx, chunk.data(), static_cast<uint32_t>(buffer + done), static_cast<uint32_t>(chunk.size()));
    if (crt_write_host(ctx, fd, chunk.data(), chunk.size()) < 0) return done > 0 ? static_cast<int32_t>(done) : -1;
    done += chunk.size();
  } while (done < want);
  return static_cast<int32_t>(done);
}

int32_t crt_lseek(GuestContext& ctx, int32_t fd, int32_t offset, int32_t origin) {
  CrtDescriptor* d = descriptor(ctx, fd);
  if (!d) return -1;
  if (!d->file || origin < 0 || origin > 2) {
    crt_set_errno(ctx, d->file ? kErrInval : kErrBadF);
    return -1;
  }
  settle(*d);
  d->at_ctrl_z = false;
  const SeekOrigin from = origin == 0 ? SeekOrigin::start : origin == 1 ? SeekOrigin::current : SeekOrigin::end;
  const FileResult r = game_file_seek(*d->file, from, offset);
  if (!r.ok() || r.value > 0x7FFFFFFFu) {
    crt_set_errno(ctx, kErrInval);
    return -1;
  }
  return static_cast<int32_t>(r.value);
}

int32_t crt_tell(GuestContext& ctx, int32_t fd) { return crt_lseek(ctx, fd, 0, 1); }

int32_t crt_filelength(GuestContext& ctx, int32_t fd) {
  CrtDescriptor* d = descriptor(ctx, fd);
  if (!d || !d->file) {
    if (d) crt_set_errno(ctx, kErrBadF);
    return -1;
  }
  // A host file past 2 GiB would come out negative, which reads as failure.
  return static_cast<int32_t>(std::min<uint64_t>(game_file_len(*d->file), 0x7FFFFFFFu));
}

int32_t crt_eof(GuestContext& ctx, int32_t fd) {
  CrtDescriptor* d = descriptor(ctx, fd);
  if (!d) return -1;
  if (!d->file) return 0;
  if (d->at_ctrl_z) return 1;
  if (d->pending >= 0) return 0;
  const FileResult here = game_file_seek(*d->file, SeekOrigin::current, 0);
  return here.ok() && here.value >= game_file_len(*d->file) ? 1 : 0;
}

int32_t crt_setmode(GuestContext& ctx, int32_t fd, int32_t mode) {
  CrtDescriptor* d = descriptor(ctx, fd);
  if (!d) return -1;
  if (mode != static_cast<int32_t>(kOText) && mode != static_cast<int32_t>(kOBinary)) {
    crt_set_errno(ctx, kErrInval);
    return -1;
  }
  const int32_t old = d->text ? kOText : kOBinary;
  d->text = mode == static_cast<int32_t>(kOText);
  return old;
}

int32_t crt_close_export(GuestContext& ctx, int32_t fd) { return crt_close(ctx, fd); }
int32_t crt_commit(GuestContext& ctx, int32_t fd) { return descriptor(ctx, fd) ? 0 : -1; }

// ---- paths ----

// The host path of a guest path, or empty (errno set) when the view refuses
// it.
std::string host_path(GuestContext& ctx, uint32_t path) {
  std::string host = guest_path_to_host(ctx, read_guest_cstr(ctx, path));
  if (host.empty()) crt_set_errno(ctx, kErrNoEnt);
  return host;
}

int32_t crt_remove(GuestContext& ctx, uint32_t path) {
  const std::string host = host_path(ctx, path);
  if (host.empty()) return -1;
  if (sys::entry_kind(host) == sys::EntryKind::folder) {
    crt_set_errno(ctx, kErrAccess);
    return -1;
  }
  if (const std::error_code error = sys::remove_file(host)) {
    crt_set_errno(ctx, host_error_to_crt(error));
    return -1;
  }
  return 0;
}

// rename doesn't replace an existing file, as the library's doesn't.
int32_t crt_rename(GuestContext& ctx, uint32_t from, uint32_t to) {
  const std::string old_path = host_path(ctx, from);
  const std::string new_path = old_path.empty() ? std::string() : host_path(ctx, to);
  if (old_path.empty() || new_path.empty()) return -1;
  if (sys::entry_kind(new_path) != sys::EntryKind::missing) {
    crt_set_errno(ctx, kErrAccess);
    return -1;
  }
  if (const std::error_code error = sys::rename_entry(old_path, new_path)) {
    crt_set_errno(ctx, host_error_to_crt(error));
    return -1;
  }
  return 0;
}

// _access: mode 0 existence, 2 write, 4 read, 6 both.
int32_t crt_access(GuestContext& ctx, uint32_t path, int32_t mode) {
  const std::string host = host_path(ctx, path);
  if (host.empty()) return -1;
  if (const std::error_code error = sys::check_access(host, mode & 4, mode & 2)) {
    crt_set_errno(ctx, error == std::errc::no_such_file_or_directory ? kErrNoEnt : kErrAccess);
    return -1;
  }
  return 0;
}

// ---- streams ----

uint32_t crt_fopen(GuestContext& ctx, uint32_t path, uint32_t mode_text) {
  const std::string mode = guest_bytes(ctx, mode_text, 64);
  uint32_t oflag = 0, flag = 0;
  if (mode.empty()) {
    crt_set_errno(ctx, kErrInval);
    return 0;
  }
  switch (mode[0]) {
    case 'r': oflag = 0, flag = kIoRead; break;
    case 'w': oflag = kOWrOnly | kOCreat | kOTrunc, flag = kIoWrite; break;
    case 'a': oflag = kOWrOnly | kOCreat | kOAppend, flag = kIoWrite; break;
    default: crt_set_errno(ctx, kErrInval); return 0;
  }
  // The rest of the mode until a character that doesn't belong (or comes a
  // second time) ends it.
  bool plus = false, kind = false;
  for (size_t i = 1; i < mode.size(); ++i) {
    const char c = mode[i];
    if (c == '+' && !plus) plus = true, oflag = (oflag & ~kORdWrMask) | kORdWr, flag = kIoRw;
    else if ((c == 't' || c == 'b') && !kind) kind = true, oflag |= c == 't' ? kOText : kOBinary;
    else if (c == 'c' || c == 'n' || c == 'S' || c == 'R' || c == 'T' || c == 'D') continue;
    else break;
  }
  const int fd = crt_open(ctx, path, oflag);
  if (fd < 0) return 0;
  return open_stream(ctx, fd, flag);
}

int32_t crt_fclose(GuestContext& ctx, uint32_t file) {
  CrtStream* s = stream(ctx, file);
  if (!s) return kEof;
  const CrtStream closing = *s;
  crt_state(ctx).streams.erase(file);
  const int32_t r = crt_close(ctx, closing.fd);
  if (closing.owned) guest_free(ctx, file);
  else ctx.write32(file + kFileFlag, 0);
  return r == 0 ? 0 : kEof;
}

uint32_t crt_fread(GuestContext& ctx, uint32_t buffer, uint32_t size, uint32_t count, uint32_t file) {
  CrtStream* s = stream(ctx, file);
  const uint64_t total = uint64_t{size} * count;
  if (!s || total == 0) return 0;
  if (total > room_to_top(buffer)) {
    crt_set_errno(ctx, kErrInval);
    return 0;
  }
  uint64_t done = 0;
  if (s->unget >= 0) ctx.write8(buffer, static_cast<uint8_t>(std::exchange(s->unget, -1))), done = 1;
  std::vector<uint8_t> chunk;
  while (done < total) {
    chunk.resize(static_cast<size_t>(std::min(total - done, kChunk)));
    const int64_t n = crt_read_host(ctx, s->fd, chunk.data(), chunk.size());
    if (n <= 0) {
      set_flag(ctx, file, n == 0 ? kIoEof : kIoErr);
      break;
    }
    copy_to_guest(ctx, static_cast<uint32_t>(buffer + done), chunk.data(), static_cast<uint32_t>(n));
    done += static_cast<uint64_t>(n);
  }
  return static_cast<uint32_t>(done / size);
}

uint32_t crt_fwrite(GuestContext& ctx, uint32_t buffer, uint32_t size, uint32_t count, uint32_t file) {
  CrtStream* s = stream(ctx, file);
  const uint64_t total = uint64_t{size} * count;
  if (!s || total == 0) return 0;
  if (total > room_to_top(buffer)) {
    crt_set_errno(ctx, kErrInval);
    return 0;
  }
  std::vector<uint8_t> chunk;
  for (uint64_t done = 0; done < total;) {
    chunk.resize(static_cast<size_t>(std::min(total - done, kChunk)));
    copy_from_guest(ctx, chunk.data(), static_cast<uint32_t>(buffer + done), static_cast<uint32_t>(chunk.size()));
    if (!stream_write(ctx, file, *s, chunk.data(), chunk.size())) return static_cast<uint32_t>(done / size);
    done += chunk.size();
  }
  return count;
}

int32_t crt_fgetc(GuestContext& ctx, uint32_t file) {
  CrtStream* s = stream(ctx, file);
  return s ? stream_getc(ctx, file, *s) : kEof;
}

int32_t crt_ungetc(GuestContext& ctx, int32_t c, uint32_t file) {
  CrtStream* s = stream(ctx, file);
  if (!s || c == kEof) return kEof;
  s->unget = c & 0xFF;
  clear_flag(ctx, file, kIoEof);
  return c & 0xFF;
}

// At most n - 1 bytes, up to and with the first line end; NUL after them.
// Nothing read at the end of the file: null, the buffer untouched.
uint32_t crt_fgets(GuestContext& ctx, uint32_t buffer, int32_t n, uint32_t file) {
  CrtStream* s = stream(ctx, file);
  if (!s || n <= 0) return 0;
  uint32_t p = buffer;
  for (int32_t left = n - 1; left > 0; --left) {
    const int32_t c = stream_getc(ctx, file, *s);
    if (c == kEof) {
      if (p == buffer) return 0;
      break;
    }
    ctx.write8(p++, static_cast<uint8_t>(c));
    if (c == '\n') break;
  }
  ctx.write8(p, 0);
  return buffer;
}

int32_t crt_fputc(GuestContext& ctx, int32_t c, uint32_t file) {
  CrtStream* s = stream(ctx, file);
  const uint8_t byte = static_cast<uint8_t>(c);
  return s && stream_write(ctx, file, *s, &byte, 1) ? byte : kEof;
}

int32_t crt_fputs(GuestContext& ctx, uint32_t text, uint32_t file) {
  CrtStream* s = stream(ctx, file);
  if (!s) return kEof;
  const std::string bytes = guest_bytes(ctx, text);
  return stream_write(ctx, file, *s, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) ? 0 : kEof;
}

int32_t crt_fseek(GuestContext& ctx, uint32_t file, int32_t offset, int32_t origin) {
  CrtStream* s = stream(ctx, file);
  if (!s) return -1;
  if (origin < 0 || origin > 2) {
    crt_set_errno(ctx, kErrInval);
    return -1;
  }
  if (origin == 1 && s->unget >= 0) --offset;  // the given-back byte counts as not read
  s->unget = -1;
  clear_flag(ctx, file, kIoEof);
  return crt_lseek(ctx, s->fd, offset, origin) < 0 ? -1 : 0;
}

int32_t crt_ftell(GuestContext& ctx, uint32_t file) {
  CrtStream* s = stream(ctx, file);
  if (!s) return -1;
  CrtDescriptor* d = descriptor(ctx, s->fd);
  if (!d || !d->file) return -1;
  const FileResult here = game_file_seek(*d->file, SeekOrigin::current, 0);
  if (!here.ok()) return -1;
  const uint64_t position = here.value - (d->pending >= 0 ? 1 : 0) - (s->unget >= 0 ? 1 : 0);
  // As in _filelength: a position past 2 GiB would come out negative.
  return static_cast<int32_t>(std::min<uint64_t>(position, 0x7FFFFFFFu));
}

void crt_rewind(GuestContext& ctx, uint32_t file) {
  if (crt_fseek(ctx, file, 0, 0) == 0) clear_flag(ctx, file, kIoErr);
}

int32_t crt_feof(GuestContext& ctx, uint32_t file) { return ctx.read32(file + kFileFlag) & kIoEof; }
int32_t crt_ferror(GuestContext& ctx, uint32_t file) { return ctx.read32(file + kFileFlag) & kIoErr; }
void crt_clearerr(GuestContext& ctx, uint32_t file) { clear_flag(ctx, file, kIoEof | kIoErr); }
int32_t crt_fileno(GuestContext& ctx, uint32_t file) { return static_cast<int32_t>(ctx.read32(file + kFileFile)); }

int32_t crt_fflush(GuestContext& ctx, uint32_t file) {
  std::fflush(stdout);
  std::fflush(stderr);
  return 0;
}

// The refill and flush behind the game's inline getc and putc: one byte at
// a time, the record's count left at 0 so the next use calls again.
int32_t crt_filbuf(GuestContext& ctx, uint32_t file) {
  ctx.write32(file + kFileCnt, 0);
  return crt_fgetc(ctx, file);
}
int32_t crt_flsbuf(GuestContext& ctx, int32_t c, uint32_t file) {
  ctx.write32(file + kFileCnt, 0);
  return crt_fputc(ctx, c, file);
}

uint32_t crt_p_iob(GuestContext& ctx) { return crt_state(ctx).iob; }

uint32_t standard_stream(GuestContext& ctx, int index) { return crt_state(ctx).iob + kFileRecordSize * index; }

int32_t crt_puts(GuestContext& ctx, uint32_t text) {
  std::string bytes = guest_bytes(ctx, text);
  bytes.push_back('\n');
  return crt_write_host(ctx, 1, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) < 0 ? kEof : 0;
}

int32_t crt_putchar(GuestContext& ctx, int32_t c) { return crt_fputc(ctx, c, standard_stream(ctx, 1)); }
int32_t crt_getchar(GuestContext& ctx) { return crt_fgetc(ctx, standard_stream(ctx, 0)); }

// ---- formatted output ----

int32_t print_to(GuestContext& ctx, int fd, uint32_t format, VarArgs& args) {
  DescriptorSink sink(ctx, fd);
  crt_format(ctx, sink, format, args);
  return sink.flush() ? as_count(sink.total()) : -1;
}

int32_t print_to_stream(GuestContext& ctx, uint32_t file, uint32_t format, VarArgs& args) {
  CrtStream* s = stream(ctx, file);
  if (!s) return -1;
  const int32_t r = print_to(ctx, s->fd, format, args);
  if (r < 0) set_flag(ctx, file, kIoErr);
  return r;
}

int32_t crt_printf(GuestContext& ctx, uint32_t format, VarArgs args) { return print_to(ctx, 1, format, args); }
int32_t crt_vprintf(GuestContext& ctx, uint32_t format, uint32_t list) {
  VarArgs args(ctx, list);
  return print_to(ctx, 1, format, args);
}
int32_t crt_fprintf(GuestContext& ctx, uint32_t file, uint32_t format, VarArgs args) {
  return print_to_stream(ctx, file, format, args);
}
int32_t crt_vfprintf(GuestContext& ctx, uint32_t file, uint32_t format, uint32_t list) {
  VarArgs args(ctx, list);
  return print_to_stream(ctx, file, format, args);
}

// sprintf has no bound but the top of the 32-bit space.
int32_t print_into(GuestContext& ctx, uint32_t buffer, uint32_t format, VarArgs& args) {
  GuestSink sink(ctx, buffer, UINT64_MAX);
  crt_format(ctx, sink, format, args);
  if (sink.written() < sink.limit()) ctx.write8(static_cast<uint32_t>(buffer + sink.written()), 0);
  return as_count(sink.total());
}

// _snprintf: at most `count` bytes; the NUL only when there is room for
// it; -1 when the text didn't fit.
int32_t print_into_bounded(GuestContext& ctx, uint32_t buffer, uint32_t count, uint32_t format, VarArgs& args) {
  GuestSink sink(ctx, buffer, count);
  crt_format(ctx, sink, format, args);
  if (sink.total() > count) return -1;
  if (sink.total() < count && sink.written() < sink.limit())
    ctx.write8(static_cast<uint32_t>(buffer + sink.written()), 0);
  return as_count(sink.total());
}

int32_t crt_sprintf(GuestContext& ctx, uint32_t buffer, uint32_t format, VarArgs args) {
  return print_into(ctx, buffer, format, args);
}
int32_t crt_vsprintf(GuestContext& ctx, uint32_t buffer, uint32_t format, uint32_t list) {
  VarArgs args(ctx, list);
  return print_into(ctx, buffer, format, args);
}
int32_t crt_snprintf(GuestContext& ctx, uint32_t buffer, uint32_t count, uint32_t format, VarArgs args) {
  return print_into_bounded(ctx, buffer, count, format, args);
}
int32_t crt_vsnprintf(GuestContext& ctx, uint32_t buffer, uint32_t count, uint32_t format, uint32_t list) {
  VarArgs args(ctx, list);
  return print_into_bounded(ctx, buffer, count, format, args);
}

constexpr CrtExport kExports[] = {
    {"_open", emulated<Cdecl, crt_open_export>},
    {"_sopen", emulated<Cdecl, crt_sopen>},
    {"_read", emulated<Cdecl, crt_read>},
    {"_write", emulated<Cdecl, crt_write>},
    {"_lseek", emulated<Cdecl, crt_lseek>},
    {"_tell", emulated<Cdecl, crt_tell>},
    {"_close", emulated<Cdecl, crt_close_export>},
    {"_filelength", emulated<Cdecl, crt_filelength>},
    {"_eof", emulated<Cdecl, crt_eof>},
    {"_setmode", emulated<Cdecl, crt_setmode>},
    {"_commit", emulated<Cdecl, crt_commit>},
    {"remove", emulated<Cdecl, crt_remove>},
    {"_unlink", emulated<Cdecl, crt_remove>},
    {"rename", emulated<Cdecl, crt_rename>},
    {"_access", emulated<Cdecl, crt_access>},
    {"fopen", emulated<Cdecl, crt_fopen>},
    {"fclose", emulated<Cdecl, crt_fclose>},
    {"fread", emulated<Cdecl, crt_fread>},
    {"fwrite", emulated<Cdecl, crt_fwrite>},
    {"fgetc", emulated<Cdecl, crt_fgetc>},
    {"getc", emulated<Cdecl, crt_fgetc>},
    {"ungetc", emulated<Cdecl, crt_ungetc>},
    {"fgets", emulated<Cdecl, crt_fgets>},
    {"fputc", emulated<Cdecl, crt_fputc>},
    {"putc", emulated<Cdecl, crt_fputc>},
    {"fputs", emulated<Cdecl, crt_fputs>},
    {"fseek", emulated<Cdecl, crt_fseek>},
    {"ftell", emulated<Cdecl, crt_ftell>},
    {"rewind", emulated<Cdecl, crt_rewind>},
    {"feof", emulated<Cdecl, crt_feof>},
    {"ferror", emulated<Cdecl, crt_ferror>},
    {"clearerr", emulated<Cdecl, crt_clearerr>},
    {"_fileno", emulated<Cdecl, crt_fileno>},
    {"fflush", emulated<Cdecl, crt_fflush>},
    {"_filbuf", emulated<Cdecl, crt_filbuf>},
    {"_flsbuf", emulated<Cdecl, crt_flsbuf>},
    {"__p__iob", emulated<Cdecl, crt_p_iob>},
    {"puts", emulated<Cdecl, crt_puts>},
    {"putchar", emulated<Cdecl, crt_putchar>},
    {"getchar", emulated<Cdecl, crt_getchar>},
    {"printf", emulated<Cdecl, crt_printf>},
    {"vprintf", emulated<Cdecl, crt_vprintf>},
    {"fprintf", emulated<Cdecl, crt_fprintf>},
    {"vfprintf", emulated<Cdecl, crt_vfprintf>},
    {"sprintf", emulated<Cdecl, crt_sprintf>},
    {"vsprintf", emulated<Cdecl, crt_vsprintf>},
    {"_snprintf", emulated<Cdecl, crt_snprintf>},
    {"_vsnprintf", emulated<Cdecl, crt_vsnprintf>},
};

}  // namespace

// ---- the descriptor layer ----

int crt_open(GuestContext& ctx, uint32_t path, uint32_t oflag) {
  const std::string host = host_path(ctx, path);
  if (ctx.trace_imports) {
    std::printf("  opening %s as %s %s\n", read_guest_cstr(ctx, path).c_str(), host.c_str(),
                !host.empty() && sys::entry_kind(host) != sys::EntryKind::missing ? "true" : "false");
  }
  if (host.empty()) {
    if (ctx.host) note_file_not_found(*ctx.host, read_guest_cstr(ctx, path), host);
    return -1;
  }
  auto& table = descriptors(ctx);
  int fd = 3;
  while (fd < kMaxDescriptors && table.count(fd)) ++fd;
  if (fd == kMaxDescriptors) {
    crt_set_errno(ctx, kErrMFile);
    return -1;
  }
  const uint32_t access = oflag & kORdWrMask;
  uint32_t flags = access == kOWrOnly ? sys::kOpenWriteOnly : access == kORdWr ? sys::kOpenReadWrite : sys::kOpenRead;
  if (oflag & kOCreat) flags |= sys::kOpenCreate;
  if (oflag & kOTrunc) flags |= sys::kOpenTruncate;
  if (oflag & kOExcl) flags |= sys::kOpenExclusive;
  std::error_code error;
  const sys::FileHandle host_file = sys::open_file(host, flags, error);
  if (host_file == sys::kNoFile) {
    if (ctx.host && !(oflag & kOCreat) && sys::entry_kind(host) == sys::EntryKind::missing)
      note_file_not_found(*ctx.host, read_guest_cstr(ctx, path), host);
    // A folder (or anything else that isn't a plain file) can't be opened.
    crt_set_errno(ctx, error == std::errc::is_a_directory ? kErrAccess : host_error_to_crt(error));
    return -1;
  }
  CrtDescriptor d;
  d.file.emplace(GameFile::host(host_file));
  d.readable = access != kOWrOnly;
  d.writable = access != 0;
  d.append = oflag & kOAppend;
  const CrtState& state = crt_state(ctx);
  const uint32_t default_mode = state.fmode_cell ? ctx.read32(state.fmode_cell) : 0;
  d.text = !(oflag & kOBinary) && ((oflag & kOText) || !(default_mode & kOBinary));
  table.emplace(fd, std::move(d));
  return fd;
}

int64_t crt_read_host(GuestContext& ctx, int fd, uint8_t* out, uint64_t count) {
  CrtDescriptor* d = descriptor(ctx, fd);
  if (!d) return -1;
  if (!d->readable) {
    crt_set_errno(ctx, kErrBadF);
    return -1;
  }
  if (!d->file || count == 0) return 0;  // console input gives nothing
  if (!d->text) {
    const int64_t n = read_fully(*d, out, count);
    if (n < 0) crt_set_errno(ctx, kErrBadF);
    return n;
  }
  if (d->at_ctrl_z) return 0;

  // The raw bytes: the one read ahead before (if any), then the file's.
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(count));
  if (d->pending >= 0) raw.push_back(static_cast<uint8_t>(std::exchange(d->pending, -1)));
  const size_t kept = raw.size();
  raw.resize(static_cast<size_t>(count));
  const int64_t n = read_fully(*d, raw.data() + kept, count - kept);
  if (n < 0 && kept == 0) {
    crt_set_errno(ctx, kErrBadF);
    return -1;
  }
  raw.resize(kept + static_cast<size_t>(std::max<int64_t>(n, 0)));

  uint64_t o = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    const uint8_t b = raw[i];
    if (b == 0x1A) {
      // Ctrl-Z: the end of the text. The file is left just before it.
      d->at_ctrl_z = true;
      game_file_seek(*d->file, SeekOrigin::current, -static_cast<int64_t>(raw.size() - i));
      break;
    }
    if (b != '\r') {
      out[o++] = b;
    } else if (i + 1 < raw.size()) {
      if (raw[i + 1] == '\n') ++i;
      out[o++] = raw[i];
    } else {
      // A CR at the end: one byte more decides.
      uint8_t next = 0;
      const int64_t m = read_fully(*d, &next, 1);
      if (m == 1 && next == '\n') {
        out[o++] = '\n';
      } else {
        out[o++] = '\r';
        if (m == 1) d->pending = next;
      }
    }
  }
  return static_cast<int64_t>(o);
}

int64_t crt_write_host(GuestContext& ctx, int fd, const uint8_t* bytes, uint64_t count) {
  CrtDescriptor* d = descriptor(ctx, fd);
  if (!d) return -1;
  if (!d->writable) {
    crt_set_errno(ctx, kErrBadF);
    return -1;
  }
  if (!d->file) {
    crt_console_write(d->kind == CrtDescriptor::Kind::error ? 2 : 1,
                      std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)));
    return static_cast<int64_t>(count);
  }
  settle(*d);
  if (d->append) game_file_seek(*d->file, SeekOrigin::end, 0);
  std::vector<uint8_t> translated;
  const uint8_t* data = bytes;
  uint64_t size = count;
  if (d->text) {
    translated.reserve(static_cast<size_t>(count + count / 8));
    for (uint64_t i = 0; i < count; ++i) {
      if (bytes[i] == '\n') translated.push_back('\r');
      translated.push_back(bytes[i]);
    }
    data = translated.data();
    size = translated.size();
  }
  for (uint64_t done = 0; done < size;) {
    const FileResult r = game_file_write(*d->file, data + done, size - done);
    if (!r.ok() || r.value == 0) {
      crt_set_errno(ctx, r.error == std::errc::no_space_on_device ? 28 : kErrBadF);
      return -1;
    }
    done += r.value;
  }
  return static_cast<int64_t>(count);
}

int crt_close(GuestContext& ctx, int fd) {
  auto& table = descriptors(ctx);
  if (table.erase(fd) == 0) {
    crt_set_errno(ctx, kErrBadF);
    return -1;
  }
  return 0;
}

void crt_console_write(int fd, std::string_view bytes) {
  const std::string text = latin1_to_utf8(bytes);
  std::fwrite(text.data(), 1, text.size(), fd == 2 ? stderr : stdout);
}

std::span<const CrtExport> crt_stdio_exports() { return kExports; }

}  // namespace recomp
