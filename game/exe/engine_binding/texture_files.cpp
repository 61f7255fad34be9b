// The engine's texture-load callback and the texture file reader under it.
#include "exe/common/guest_text.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

namespace {

using GetFileInformationFn = uint32_t(uint32_t handle, uint32_t info);
using FreeFn = void(uint32_t block);

constexpr uint32_t kTextureReadFailedText = 0x4bfe5cu;
constexpr uint32_t kFileInformationFailedText = 0x4bfe78u;
constexpr uint32_t kFileInformationSize = 52;
constexpr uint32_t kNameSize = 264;
constexpr uint32_t kVisnRowPixels = 256;

}  // namespace

GUEST_BODY(LoadTextureSlot)(GuestContext& ctx, uint32_t offset, uint32_t length, uint32_t slot) {
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNameSize);
  // The directory text may fill its whole 260-byte field, leaving no room
  // for the file name after it in this buffer: both copies stop at the
  // buffer's end (the file is then looked up under the cut name) rather
  // than write past it.
  const uint32_t used = copy_guest_text(ctx, name, kEngineParams + kParamsTextureDirectory, kParamsDirectorySize);
  copy_guest_text(ctx, name + used, kTextureDataFileName, kNameSize - used);

  if (length == kTextureSlotBytes) {
    if (ReadTextureFile(ctx, name, slot, offset, length) == 0) debug_log(ctx, kTextureReadFailedText, 2821, kEngineSourceText);
  } else {
    const int32_t index = static_cast<int32_t>(ctx.read32(kTextureFileBlockIndex));
    const uint32_t buffer = ctx.read32(memory_block_entry(index) + kBlockData);
    // The length comes from the texture directory file: a compressed image
    // longer than the buffer would be read past its end, so it is not read
    // and the decoder sees what the buffer held, as after a failed read.
    if (length > kTextureFileBytes || ReadTextureFile(ctx, name, buffer, offset, length) == 0)
      debug_log(ctx, kTextureReadFailedText, 2802, kEngineSourceText);
    call_engine<void(uint32_t, uint32_t, uint32_t)>(ctx, kVisnDecodeFrameSlot, buffer, slot, kVisnRowPixels);
  }
  ctx.write32(kTextureLoadCount, ctx.read32(kTextureLoadCount) + 1);
  return 1;
}

GUEST_BODY(ReadTextureFile)(GuestContext& ctx, uint32_t name, uint32_t destination, uint32_t offset, uint32_t length) {
  GuestFrame frame(ctx);
  const uint32_t info = frame.alloc(kFileInformationSize);
  guest_fill(ctx, info, 0, kFileInformationSize);
  const uint32_t handle = OpenFileForRead(ctx, name);
  if (call_guest<Stdcall, GetFileInformationFn>(ctx, ctx.read32(kGetFileInformationByHandleSlot), handle, info) == 0) {
    CloseFileHandle(ctx, handle);
    debug_log(ctx, kFileInformationFailedText, 2739, kEngineSourceText);
    return 0;
  }
  const bool allocated = destination == 0;
  if (allocated) {
    destination = AllocateBuffer(ctx, length);
    if (destination == 0) {
      CloseFileHandle(ctx, handle);
      return 0;
    }
  }
  const uint32_t read = ReadFileChunk(ctx, handle, destination, length, offset);
  CloseFileHandle(ctx, handle);
  if (read != 0) return destination;
  // Nobody else knows the buffer this call made.
  if (allocated) call_guest<Cdecl, FreeFn>(ctx, ctx.read32(kFreeSlot), destination);
  return 0;
}

GUEST_BODY(GetTextureLoadCount)(GuestContext& ctx) { return ctx.read32(kTextureLoadCount); }

}  // namespace game::exe
