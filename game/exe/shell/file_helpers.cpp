#include "exe/shell/file_helpers.h"

#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "loader/imports.h"

namespace game::exe {

namespace {

constexpr char kReadBlockName[] = "file";

}  // namespace

GUEST_BODY(ReadFileToBlock)(GuestContext& ctx, uint32_t name, uint32_t block_out) {
  GuestFrame frame(ctx);
  const uint32_t handle_word = frame.alloc(4);
  const uint32_t size_word = frame.alloc(4);
  const uint32_t index_word = frame.alloc(4);
  const uint32_t block_name = frame.alloc(sizeof kReadBlockName);
  copy_to_guest(ctx, block_name, kReadBlockName, sizeof kReadBlockName);

  if (OpenFileRead(ctx, handle_word, name) == 0) {
    debug_log(ctx, "file_helpers", 1870);
    return 0;
  }
  const uint32_t handle = ctx.read32(handle_word);
  // Whatever fails after the open gives the file back, and the block too:
  // the caller never gets the file's handle, so a file left open could never
  // be closed, and a caller told of a failure has no reason to free a block,
  // so repeated failed loads would use up the handles and the block table.
  // The caller's word is written only on success, so that it never names a
  // block given back here, which may since belong to another owner.
  if (FileSize(ctx, handle, size_word) == 0) {
    debug_log(ctx, "file_helpers", 1882);
    CloseFileHandle(ctx, handle);
    return 0;
  }
  const uint32_t size = ctx.read32(size_word);
  // The largest size would wrap the block's size + 1 round to 0, and the
  // whole file would then be read into a block of nothing.
  if (size == 0xFFFFFFFFu || AllocMemBlock(ctx, index_word, size + 1, block_name) == 0) {
    debug_log(ctx, "file_helpers", 1892);
    CloseFileHandle(ctx, handle);
    return 0;
  }
  const int32_t index = ctx.read_i32(index_word);
  const uint32_t data = ctx.read32(memory_block_entry(index) + kBlockData);
  if (FileRead(ctx, handle, data, size) == 0) {
    debug_log(ctx, "file_helpers", 1902);
    CloseFileHandle(ctx, handle);
    FreeMemBlock(ctx, index);
    return 0;
  }
  // Callers may read the block as one zero-terminated text.
  ctx.write8(data + size, 0);
  if (CloseFileHandle(ctx, handle) == 0) {
    debug_log(ctx, "file_helpers", 1912);
    FreeMemBlock(ctx, index);
    return 0;
  }
  ctx.write32(block_out, static_cast<uint32_t>(index));
  return 1;
}

GUEST_BODY(RemoveFile)(GuestContext& ctx, uint32_t path) {
  return call_guest<Stdcall, uint32_t(uint32_t)>(ctx, import_slot_address(ctx, "kernel32.dll", "DeleteFileA"), path);
}

uint32_t CopyFileNoReplace(GuestContext& ctx, uint32_t source, uint32_t target) {
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(
      ctx, import_slot_address(ctx, "kernel32.dll", "CopyFileA"), source, target, 1u);
}

}  // namespace game::exe
