#include "exe/shell/files.h"

#include <limits>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/process.h"

namespace game::exe {

namespace {

using CreateFileAFn = uint32_t(uint32_t name, uint32_t access, uint32_t share_mode, uint32_t security,
                               uint32_t disposition, uint32_t attributes, uint32_t template_file);
using GetFileSizeFn = uint32_t(uint32_t handle, uint32_t size_high);
using LlseekFn = int32_t(uint32_t handle, int32_t distance, int32_t origin);
using ReadWriteFileFn = uint32_t(uint32_t handle, uint32_t buffer, uint32_t count, uint32_t done,
                                 uint32_t overlapped);
using GetDriveTypeAFn = uint32_t(uint32_t root);
using OpenFileFn = uint32_t(uint32_t name, uint32_t record, uint32_t mode);
using SetFilePointerFn = uint32_t(uint32_t handle, int32_t distance, uint32_t high, uint32_t method);
using ReadFileFn = uint32_t(uint32_t handle, uint32_t buffer, uint32_t count, uint32_t count_read, uint32_t overlapped);
using HandleFn = uint32_t(uint32_t handle);
using MallocFn = uint32_t(uint32_t size);

constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericReadWrite = 0xC0000000u;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;
constexpr uint32_t kFileAttributeNormal = 0x80;
constexpr int32_t kFileCurrent = 1;
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kDriveCount = 26;

// wsprintfA writes at most 1023 characters and the terminator; formatting
// into a scratch of that size lets the result be measured before it is
// copied into a smaller buffer.
constexpr uint32_t kFormatScratch = kFormatRoom;
// The game's buffers: the root text MakeDataRootPath formats, the path
// FindDataDrive builds, and the drive root.
constexpr uint32_t kRootTextSize = 512;
constexpr uint32_t kDrivePathSize = 264;
constexpr uint32_t kDriveRootSize = 4;
// The OFSTRUCT OpenFile fills.
constexpr uint32_t kOpenFileRecordSize = 136;

int32_t open_file(GuestContext& ctx, uint32_t handle_out, uint32_t path, uint32_t access, uint32_t disposition) {
  const uint32_t handle = call_guest<Stdcall, CreateFileAFn>(ctx, ctx.read32(kCreateFileASlot), path, access, 0u,
                                                             0u, disposition, kFileAttributeNormal, 0u);
  ctx.write32(handle_out, handle);
  return handle != kInvalidHandle ? 1 : 0;
}

int32_t read_or_write(GuestContext& ctx, uint32_t slot, uint32_t handle, uint32_t buffer, uint32_t count) {
  GuestFrame frame(ctx);
  const uint32_t done = frame.alloc(4);
  return static_cast<int32_t>(
      call_guest<Stdcall, ReadWriteFileFn>(ctx, ctx.read32(slot), handle, buffer, count, done, 0u));
}

}  // namespace

GUEST_BODY(OpenFileRead)(GuestContext& ctx, uint32_t handle_out, uint32_t path) {
  return open_file(ctx, handle_out, path, kGenericRead, kOpenExisting);
}

GUEST_BODY(OpenFileReadPlain)(GuestContext& ctx, uint32_t handle_out, uint32_t path) {
  return open_file(ctx, handle_out, path, kGenericRead, kOpenExisting);
}

GUEST_BODY(OpenFileReadWrite)(GuestContext& ctx, uint32_t handle_out, uint32_t path) {
  return open_file(ctx, handle_out, path, kGenericReadWrite, kOpenAlways);
}

GUEST_BODY(FileExists)(GuestContext& ctx, uint32_t path) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  if (OpenFileRead(ctx, handle, path) == 0) return 0;
  CloseFileHandle(ctx, ctx.read32(handle));
  return 1;
}

GUEST_BODY(FileExistsPlain)(GuestContext& ctx, uint32_t path) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  if (OpenFileReadPlain(ctx, handle, path) == 0) return 0;
  CloseFileHandle(ctx, ctx.read32(handle));
  return 1;
}

GUEST_BODY(FileSize)(GuestContext& ctx, uint32_t handle, uint32_t size_out) {
  const uint32_t size = call_guest<Stdcall, GetFileSizeFn>(ctx, ctx.read32(kGetFileSizeSlot), handle, 0u);
  ctx.write32(size_out, size);
  return size != 0xFFFFFFFFu ? 1 : 0;
}

GUEST_BODY(FileSeek)(GuestContext& ctx, uint32_t handle, int32_t distance) {
  return call_guest<Stdcall, LlseekFn>(ctx, ctx.read32(kLlseekSlot), handle, distance, kFileCurrent);
}

GUEST_BODY(FileRead)(GuestContext& ctx, uint32_t handle, uint32_t buffer, uint32_t count) {
  return read_or_write(ctx, kReadFileSlot, handle, buffer, count);
}

GUEST_BODY(FileWrite)(GuestContext& ctx, uint32_t handle, uint32_t buffer, uint32_t count) {
  return read_or_write(ctx, kWriteFileSlot, handle, buffer, count);
}

// Every way out closes the files this call opened and frees its block.
GUEST_BODY(ConcatenateFiles)(GuestContext& ctx, uint32_t out_path, uint32_t first_path, uint32_t second_path) {
  GuestFrame frame(ctx);
  const uint32_t first = frame.alloc(4);
  const uint32_t second = frame.alloc(4);
  const uint32_t output = frame.alloc(4);
  const uint32_t first_size = frame.alloc(4);
  const uint32_t second_size = frame.alloc(4);
  const uint32_t block = frame.alloc(4);

  if (OpenFileRead(ctx, first, first_path) == 0) {
    debug_log(ctx, kFilesSourceText, 547);
    return 0;
  }
  if (OpenFileRead(ctx, second, second_path) == 0) {
    debug_log(ctx, kFilesSourceText, 552);
    CloseFileHandle(ctx, ctx.read32(first));
    return 0;
  }
  auto close_inputs = [&] {
    CloseFileHandle(ctx, ctx.read32(first));
    CloseFileHandle(ctx, ctx.read32(second));
  };

  // Both sizes must be known and their sum must fit 32 bits: a block sized by
  // a wrapped sum would be read past its end.
  const bool sized = FileSize(ctx, ctx.read32(first), first_size) != 0 &&
                     FileSize(ctx, ctx.read32(second), second_size) != 0 &&
                     ctx.read32(first_size) <= std::numeric_limits<uint32_t>::max() - ctx.read32(second_size);
  if (!sized) {
    debug_log(ctx, kFilesSourceText, 574);
    close_inputs();
    return 0;
  }
  const uint32_t first_bytes = ctx.read32(first_size);
  const uint32_t total = first_bytes + ctx.read32(second_size);
  if (AllocMemBlock(ctx, block, total, kConcatBlockName) == 0) {
    debug_log(ctx, kFilesSourceText, 574);
    close_inputs();
    return 0;
  }
  const int32_t index = ctx.read_i32(block);
  const uint32_t data = ctx.read32(memory_block_entry(index) + kBlockData);

  if (FileRead(ctx, ctx.read32(first), data, first_bytes) == 0) {
    debug_log(ctx, kFilesSourceText, 584);
    close_inputs();
    FreeMemBlock(ctx, index);
    return 0;
  }
  if (FileRead(ctx, ctx.read32(second), data + first_bytes, ctx.read32(second_size)) == 0) {
    debug_log(ctx, kFilesSourceText, 589);
    close_inputs();
    FreeMemBlock(ctx, index);
    return 0;
  }
  close_inputs();

  // The output is emptied on opening, so an older, longer file leaves no tail
  // behind the joined contents.
  if (open_file(ctx, output, out_path, kGenericReadWrite, kCreateAlways) == 0) {
    debug_log(ctx, kFilesSourceText, 608);
    FreeMemBlock(ctx, index);
    return 0;
  }
  if (FileWrite(ctx, ctx.read32(output), data, total) == 0) {
    debug_log(ctx, kFilesSourceText, 618);
    FreeMemBlock(ctx, index);
    CloseFileHandle(ctx, ctx.read32(output));
    return 0;
  }
  FreeMemBlock(ctx, index);
  CloseFileHandle(ctx, ctx.read32(output));
  return 1;
}

GUEST_BODY(MakeDataRootPath)(GuestContext& ctx, uint32_t dst) {
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(kFormatScratch);
  guest_wsprintf(ctx, text, kDataRootFormat, kDataRootPath);
  // A drive root in the game's format ends well within the 512 bytes the
  // game formats it into: the bound never cuts it.
  copy_guest_text(ctx, dst, text, kRootTextSize);
  return 1;
}

GUEST_BODY(GetDataDriveLetter)(GuestContext& ctx) { return ctx.read8(kDataRootPath); }

GUEST_BODY(FindDataDrive)(GuestContext& ctx, uint32_t root_out, uint32_t file_name) {
  GuestFrame frame(ctx);
  // The root template with a terminator of our own behind its four bytes:
  // the game's copy takes four bytes and no more, so a template whose
  // fourth byte is no zero would let GetDriveTypeA and the path read on
  // into the frame's other bytes.
  const uint32_t root = frame.alloc(kDriveRootSize + 4);
  const uint32_t path = frame.alloc(kFormatScratch);
  guest_fill(ctx, root, 0, kDriveRootSize + 4);
  guest_copy(ctx, root, kDriveRootTemplate, kDriveRootSize);

  for (uint32_t n = 0; n < kDriveCount; ++n) {
    ctx.write8(root, static_cast<uint8_t>('A' + n));
    if (call_guest<Stdcall, GetDriveTypeAFn>(ctx, ctx.read32(kGetDriveTypeASlot), root) != kDriveFixed) continue;
    const uint32_t length = guest_wsprintf(ctx, path, kPathJoinFormat, root, file_name);
    // The game builds the path in a 264-byte buffer, which a longer file
    // name would overrun; such a path names no file it could open, so the
    // drive is passed over.
    if (length >= kDrivePathSize) continue;
    if (FileExists(ctx, path) == 1) {
      // The root is the game's four-byte template with the drive letter: it fits.
      copy_guest_text(ctx, root_out, root, kDriveRootSize);
      copy_guest_text(ctx, kDataRootPath, root, kDriveRootSize);
      return 1;
    }
  }
  return 0;
}

GUEST_BODY(OpenFileForRead)(GuestContext& ctx, uint32_t name) {
  GuestFrame frame(ctx);
  const uint32_t record = frame.alloc(kOpenFileRecordSize);
  return call_guest<Stdcall, OpenFileFn>(ctx, ctx.read32(kOpenFileSlot), name, record, 0u);
}

GUEST_BODY(ReadFileChunk)(GuestContext& ctx, uint32_t handle, uint32_t destination, uint32_t length, uint32_t offset) {
  GuestFrame frame(ctx);
  const uint32_t high = frame.alloc(4);
  const uint32_t count = frame.alloc(4);
  ctx.write32(high, 0);
  ctx.write32(count, 0);
  call_guest<Stdcall, SetFilePointerFn>(ctx, ctx.read32(kSetFilePointerSlot), handle, static_cast<int32_t>(offset), high, 0u);
  return call_guest<Stdcall, ReadFileFn>(ctx, ctx.read32(kReadFileSlot), handle, destination, length, count, 0u);
}

GUEST_BODY(CloseFileHandle)(GuestContext& ctx, uint32_t handle) {
  return call_guest<Stdcall, HandleFn>(ctx, ctx.read32(kCloseHandleSlot), handle);
}

GUEST_BODY(AllocateBuffer)(GuestContext& ctx, uint32_t size) {
  return call_guest<Cdecl, MallocFn>(ctx, ctx.read32(kMallocSlot), size);
}

}  // namespace game::exe
