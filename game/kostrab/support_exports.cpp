#include "support_exports.h"

#include <string>

#include "host/heap.h"
#include "host/host_state.h"

namespace game::kostrab {

namespace {

// The system functions behind the library's import slots.
using CloseHandleFn = uint32_t(uint32_t handle);
using ReadFileFn = uint32_t(uint32_t handle, uint32_t buffer, uint32_t bytes, uint32_t bytes_read,
                            uint32_t overlapped);
using GetFileInformationByHandleFn = uint32_t(uint32_t handle, uint32_t info);
using CreateFileAFn = uint32_t(uint32_t name, uint32_t access, uint32_t share_mode, uint32_t security,
                               uint32_t disposition, uint32_t flags, uint32_t template_file);
using SetFilePointerFn = uint32_t(uint32_t handle, int32_t distance, uint32_t distance_high, uint32_t method);
using OwnerWindowFn = uint32_t();
using MessageBoxAFn = uint32_t(uint32_t owner, uint32_t text, uint32_t caption, uint32_t style);

constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kFileShareRead = 1;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kFileBegin = 0;
constexpr uint32_t kMbOk = 0;

// BY_HANDLE_FILE_INFORMATION: 52 bytes, nFileSizeLow at +36.
constexpr uint32_t kFileInfoSize = 52;
constexpr uint32_t kFileSizeLow = 36;

}  // namespace

GUEST_BODY(LibMessage)(GuestContext& ctx, uint32_t text, int32_t quiet) {
  if (quiet != 0) return 0;
  const uint32_t owner = call_guest<Stdcall, OwnerWindowFn>(ctx, ctx.read32(kOwnerWindowSlot));
  return call_guest<Stdcall, MessageBoxAFn>(ctx, ctx.read32(kMessageBoxASlot), owner, text, kMessageCaption, kMbOk);
}

GUEST_BODY(LibFileSeek)(GuestContext& ctx, uint32_t file, int32_t offset) {
  const uint32_t position =
      call_guest<Stdcall, SetFilePointerFn>(ctx, ctx.read32(kSetFilePointerSlot), file, offset, 0u, kFileBegin);
  return position == 0xFFFFFFFFu ? 0u : 1u;
}

GUEST_BODY(LibFileResult)(GuestContext& ctx, uint32_t file) { return ctx.read32(kLibLastReadEmpty); }

GUEST_BODY(LibFileClose)(GuestContext& ctx, uint32_t file) {
  return call_guest<Stdcall, CloseHandleFn>(ctx, ctx.read32(kCloseHandleSlot), file);
}

GUEST_BODY(LibFileRead)(GuestContext& ctx, uint32_t file, uint32_t buffer, uint32_t bytes) {
  ctx.write32(kLibLastReadEmpty, 0);
  GuestFrame frame(ctx);
  const uint32_t bytes_read = frame.alloc(4);
  ctx.write32(bytes_read, 0);
  const uint32_t ok =
      call_guest<Stdcall, ReadFileFn>(ctx, ctx.read32(kReadFileSlot), file, buffer, bytes, bytes_read, 0u);
  // Nothing delivered marks the end of the file, whatever ReadFile answered.
  ctx.write32(kLibLastReadEmpty, ctx.read32(bytes_read) == 0 ? 1u : 0u);
  return ok;
}

GUEST_BODY(LibFileLoad)(GuestContext& ctx, uint32_t name, uint32_t buffer) {
  const uint32_t file = LibFileOpen(ctx, name);
  // A file that didn't open is a failure here: the file information call
  // can't be trusted to refuse the invalid handle, and answering it with
  // size 0 would load a missing file as an empty buffer.
  if (file == kInvalidHandle) return 0;

  GuestFrame frame(ctx);
  const uint32_t info = frame.alloc(kFileInfoSize);
  guest_fill(ctx, info, 0, kFileInfoSize);
  if (call_guest<Stdcall, GetFileInformationByHandleFn>(ctx, ctx.read32(kGetFileInformationByHandleSlot), file,
                                                        info) == 0) {
    LibFileClose(ctx, file);
    return 0;
  }
  const uint32_t length = ctx.read32(info + kFileSizeLow);  // the high word is not looked at

  // A caller's buffer must hold the whole file.
  uint32_t block = buffer;
  if (buffer == 0) {
    block = LibAlloc(ctx, length);
    if (block == 0) {
      LibFileClose(ctx, file);
      return 0;
    }
  }
  if (LibFileRead(ctx, file, block, length) == 0) {
    LibFileClose(ctx, file);
    if (buffer == 0) LibFree(ctx, block);
    return 0;
  }
  LibFileClose(ctx, file);
  return block;
}

GUEST_BODY(LibFileOpen)(GuestContext& ctx, uint32_t name) {
  return call_guest<Stdcall, CreateFileAFn>(ctx, ctx.read32(kCreateFileASlot), name, kGenericRead, kFileShareRead,
                                            0u, kOpenExisting, 0u, 0u);
}

GUEST_BODY(LibAlloc)(GuestContext& ctx, uint32_t bytes) {
  // malloc of the library's C runtime: answers 0 when no memory is left.
  return guest_try_alloc(ctx, bytes);
}

GUEST_BODY(LibFree)(GuestContext& ctx, uint32_t block) { guest_free(ctx, block); }

GUEST_BODY(LibMultiply)(GuestContext& ctx, int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

GUEST_BODY(LibFill)(GuestContext& ctx, uint32_t dest, int32_t value, uint32_t bytes) {
  // Whole words of the byte repeated four times, then the rest byte by byte:
  // the same bytes as a plain fill.
  guest_fill(ctx, dest, static_cast<uint8_t>(value), bytes);
  return dest;
}

GUEST_BODY(LibStrCompare)(GuestContext& ctx, uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t ca = ctx.read8(a + i);
    const uint8_t cb = ctx.read8(b + i);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

GUEST_BODY(LibStrCopy)(GuestContext& ctx, uint32_t dest, uint32_t src) {
  const std::string text = read_guest_bytes_until_nul(ctx, src, 0xFFFFFFFFu);
  copy_to_guest(ctx, dest, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(dest + static_cast<uint32_t>(text.size()), 0);
  return dest;
}

GUEST_BODY(LibStrAppend)(GuestContext& ctx, uint32_t dest, uint32_t src) {
  const uint32_t end = dest + static_cast<uint32_t>(read_guest_bytes_until_nul(ctx, dest, 0xFFFFFFFFu).size());
  const std::string text = read_guest_bytes_until_nul(ctx, src, 0xFFFFFFFFu);
  copy_to_guest(ctx, end, text.data(), static_cast<uint32_t>(text.size()));
  ctx.write8(end + static_cast<uint32_t>(text.size()), 0);
  return dest;
}

GUEST_BODY(LibMakePath)(GuestContext& ctx, uint32_t path, uint32_t drive, uint32_t dir, uint32_t name,
                        uint32_t ext) {
  auto part = [&](uint32_t at) {
    return at == 0 ? std::string() : read_guest_bytes_until_nul(ctx, at, kPathBufferSize);
  };
  std::string out;
  if (const std::string d = part(drive); !d.empty()) {
    out += d[0];
    out += ':';
  }
  if (const std::string d = part(dir); !d.empty()) {
    out += d;
    // The code page has no lead bytes, so the last character is the last byte.
    if (d.back() != '/' && d.back() != '\\') out += '\\';
  }
  out += part(name);
  if (const std::string e = part(ext); !e.empty()) {
    if (e[0] != '.') out += '.';
    out += e;
  }
  // The callers' buffers hold kPathBufferSize bytes: a longer path is cut
  // there, with its terminating zero, rather than written past the end.
  if (out.size() > kPathBufferSize - 1) out.resize(kPathBufferSize - 1);
  copy_to_guest(ctx, path, out.data(), static_cast<uint32_t>(out.size()));
  ctx.write8(path + static_cast<uint32_t>(out.size()), 0);
}

}  // namespace game::kostrab
