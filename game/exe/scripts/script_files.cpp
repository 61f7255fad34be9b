// Script files: loading one whole into a memory block (unscrambled when it
// carries the marker), freeing it, the script table, the script variables of
// a saved game, and the reference file of the script words.
#include <array>

#include "exe/display/bitmaps.h"
#include "exe/display/event_messages.h"
#include "exe/display/markup.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

namespace {

using FopenFn = uint32_t(uint32_t name, uint32_t mode);
using StampFn = uint32_t(uint32_t buffer);
using FprintfFn = int32_t(uint32_t file, uint32_t format);
using Fprintf1Fn = int32_t(uint32_t file, uint32_t format, uint32_t argument);
using FcloseFn = int32_t(uint32_t file);

constexpr uint32_t kExportStampSize = 128;  // room for the text the stamp routine writes

// The reference file: the game's texts at 0x4c4000 + offset, in this order.
// The fourth takes the file name, the sixth the stamp text.
constexpr std::array<uint16_t, 75> kExportTexts = {
    0xfd8, 0xf7c, 0xf78, 0xf60, 0xf48, 0xf30, 0xf18, 0xf78, 0xf7c, 0xf78, 0xe88, 0xf78, 0xe50, 0xe18, 0xde0,
    0xda8, 0xd70, 0xd38, 0xd00, 0xf78, 0xca4, 0xf78, 0xc98, 0xc88, 0xf78, 0xc80, 0xc78, 0xc6c, 0xf78, 0xc34,
    0xf78, 0xc80, 0xc28, 0xc18, 0xf78, 0xbe8, 0xc80, 0xbdc, 0xbcc, 0xf78, 0xb58, 0xf78, 0xc80, 0xb4c, 0xb38,
    0xf78, 0xb18, 0xf78, 0xc80, 0xb08, 0xaf4, 0xf78, 0xac8, 0xf78, 0xa60, 0xa48, 0xa30, 0xa2c, 0x9ec, 0x9d4,
    0x9bc, 0xa2c, 0x994, 0x984, 0xa2c, 0x970, 0x958, 0x93c, 0x938, 0xf78, 0xc80, 0x92c, 0x91c, 0xf78, 0x914};
constexpr size_t kExportNameText = 3;
constexpr size_t kExportStampText = 5;
constexpr uint32_t kExportTextBase = kMessageFileFormat;  // the first of them

}  // namespace

ScriptImageData& script_image_data() {
  static ScriptImageData data;
  return data;
}

GUEST_BODY(LoadScriptFile)(GuestContext& ctx, uint32_t block_out, uint32_t path) {
  GuestFrame frame(ctx);
  const uint32_t file = frame.alloc(4);
  const uint32_t length = frame.alloc(4);
  if (OpenFileRead(ctx, file, path) == 0) {
    debug_log(ctx, "script not opened");
    return 0;
  }
  const uint32_t handle = ctx.read32(file);
  if (FileSize(ctx, handle, length) == 0 || ctx.read32(length) >= kScriptFileLimit ||
      AllocMemBlock(ctx, block_out, ctx.read32(length) + 1, kScriptBlockName) == 0) {
    CloseFileHandle(ctx, handle);
    debug_log(ctx, "script not loaded");
    return 0;
  }
  const uint32_t text = ctx.read32(memory_block_entry(ctx.read_i32(block_out)) + kBlockData);
  if (FileRead(ctx, handle, text, ctx.read32(length)) == 0) {
    CloseFileHandle(ctx, handle);
    debug_log(ctx, "script not read");
    return 0;
  }
  // The block's last byte is read as text too: a zero there, so that what the
  // memory held before cannot change how a script without a last line end
  // ends (its last word then fails, as at the end of any text).
  ctx.write8(text + ctx.read32(length), 0);
  // The block's size word keeps the file's length + 1; only the local length
  // loses the marker.
  UnscrambleBuffer(ctx, text, 1, descrambling_key(ctx, text, ctx.read32(length), script_image_data().text_key),
                   length);
  if (CloseFileHandle(ctx, handle) == 0) {
    debug_log(ctx, "script not closed");
    return 0;
  }
  return 1;
}

GUEST_BODY(FreeScriptBlock)(GuestContext& ctx, int32_t block) { return FreeMemBlock(ctx, block) != 0 ? 1 : 0; }

GUEST_BODY(ClearScriptTable)(GuestContext& ctx) { guest_fill(ctx, kScriptTable, 0, 4 * kScriptTableCount); }

GUEST_BODY(SaveScriptState)(GuestContext& ctx, uint32_t file) {
  return FileWrite(ctx, file, kScriptVariables, kScriptStateBytes) != 0 ? 1 : 0;
}

GUEST_BODY(LoadScriptState)(GuestContext& ctx, uint32_t file) {
  return FileRead(ctx, file, kScriptVariables, kScriptStateBytes) != 0 ? 1 : 0;
}

GUEST_BODY(ExportScriptFile)(GuestContext& ctx, uint32_t path) {
  const uint32_t file = call_guest<Cdecl, FopenFn>(ctx, ctx.read32(kFopenSlot), path, kExportModeText);
  if (file == 0) {
    debug_log(ctx, "reference file not opened");
    return 0;
  }
  GuestFrame frame(ctx);
  const uint32_t stamp = frame.alloc(kExportStampSize);
  call_guest<Cdecl, StampFn>(ctx, ctx.read32(kExportStampSlot), stamp);
  const uint32_t fprintf = ctx.read32(kFprintfSlot);
  for (size_t i = 0; i < kExportTexts.size(); ++i) {
    const uint32_t format = kExportTextBase + kExportTexts[i];
    if (i == kExportNameText)
      call_guest<Cdecl, Fprintf1Fn>(ctx, fprintf, file, format, path);
    else if (i == kExportStampText)
      call_guest<Cdecl, Fprintf1Fn>(ctx, fprintf, file, format, stamp);
    else
      call_guest<Cdecl, FprintfFn>(ctx, fprintf, file, format);
  }
  call_guest<Cdecl, FcloseFn>(ctx, ctx.read32(kFcloseSlot), file);
  return 1;
}

}  // namespace game::exe
