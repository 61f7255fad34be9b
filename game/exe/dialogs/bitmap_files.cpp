#include "exe/dialogs/bitmap_files.h"

#include <algorithm>

#include "exe/display/bitmaps.h"
#include "exe/display/display.h"
#include "exe/display/palette.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

namespace {

constexpr char kPixelBlockName[] = "bitmap";
// The drawn area ends before column 639 and row 479, as the game has it.
constexpr int64_t kRightLimit = 639;
constexpr int64_t kBottomLimit = 479;

uint32_t block_data(GuestContext& ctx, int32_t index) {
  return ctx.read32(memory_block_entry(index) + kBlockData);
}

}  // namespace

GUEST_BODY(DrawBitmapFile)(GuestContext& ctx, uint32_t name, uint32_t pixels, int32_t pitch, int32_t x, int32_t y,
                          int32_t key) {
  GuestFrame frame(ctx);
  const uint32_t handle_word = frame.alloc(4);
  const uint32_t size_word = frame.alloc(4);
  const uint32_t pixel_word = frame.alloc(4);
  const uint32_t table_word = frame.alloc(4);
  const uint32_t file_header = frame.alloc(kBitmapFileHeaderSize);
  const uint32_t info_header = frame.alloc(kBitmapInfoHeaderSize);
  const uint32_t palette = frame.alloc(kPaletteRecordSize);
  const uint32_t block_name = frame.alloc(sizeof kPixelBlockName);
  copy_to_guest(ctx, block_name, kPixelBlockName, sizeof kPixelBlockName);

  if (OpenFileRead(ctx, handle_word, name) == 0) {
    debug_log(ctx, "bitmap_files", "open");
    return 0;
  }
  const uint32_t handle = ctx.read32(handle_word);
  if (FileSize(ctx, handle, size_word) == 0) {
    debug_log(ctx, "bitmap_files", "size");
    // Closed all the same: left open, each picture whose size can't be
    // learnt would keep a file handle for the rest of the run.
    CloseFileHandle(ctx, handle);
    return 0;
  }
  if (CloseFileHandle(ctx, handle) == 0) {
    debug_log(ctx, "bitmap_files", "close");
    return 0;
  }
  // A file too short for its info header leaves the words it lacks 0, not
  // what the stack held, so the size check below refuses it.
  guest_fill(ctx, info_header, 0, kBitmapInfoHeaderSize);
  if (ReadBitmapHeaders(ctx, name, file_header, info_header) == 0) {
    debug_log(ctx, "bitmap_files", "headers");
    return 0;
  }
  const int32_t width = ctx.read_i32(info_header + kBitmapWidth);
  const int32_t height = ctx.read_i32(info_header + kBitmapHeight);
  // The pixel reader writes width x height bytes, whatever the file's size,
  // so a block of the file's size would overflow for a file that holds fewer
  // (a compressed or cut one): the headers are read first and the block holds
  // exactly that many, and a size without pixels or past 4 GiB has no block.
  const uint64_t pixel_bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (width <= 0 || height <= 0 || pixel_bytes > 0xFFFFFFFFu ||
      AllocMemBlock(ctx, pixel_word, static_cast<uint32_t>(pixel_bytes), block_name) == 0) {
    debug_log(ctx, "bitmap_files", "pixel block");
    return 0;
  }
  const int32_t pixel_block = ctx.read_i32(pixel_word);
  const uint32_t source = block_data(ctx, pixel_block);
  if (LoadBitmapPixels(ctx, name, source) == 0) {
    debug_log(ctx, "bitmap_files", "pixels");
    // Every failure from here frees the blocks it took: left taken, each
    // picture that fails would keep one of the table's hundred blocks until
    // the table runs out.
    FreeMemBlock(ctx, pixel_block);
    return 0;
  }
  SetMemBlockInfo(ctx, pixel_block, width, height, width);
  // Remembered only once the pixels are in, as the game does: a file whose
  // pixels can't be read leaves the last picture's size to the caller's
  // layout.
  ctx.write32(kLastBitmapWidth, static_cast<uint32_t>(width));
  ctx.write32(kLastBitmapHeight, static_cast<uint32_t>(height));
  if (LoadBitmapPalette(ctx, name, palette, 0, 255) == 0) {
    debug_log(ctx, "bitmap_files", "palette");
    FreeMemBlock(ctx, pixel_block);
    return 0;
  }
  // No block until the builder names one: a builder that fails before its
  // block leaves -1 here, so that no block of the stack's old bytes is freed.
  ctx.write32(table_word, 0xFFFFFFFFu);
  if (BuildPalette16(ctx, palette, table_word, IsRgb565(ctx)) == 0) {
    debug_log(ctx, "bitmap_files", "colour table");
    FreeMemBlock(ctx, pixel_block);
    if (ctx.read_i32(table_word) != -1) FreeMemBlock(ctx, ctx.read_i32(table_word));
    return 0;
  }
  const int32_t table_block = ctx.read_i32(table_word);
  const uint8_t key_index = key == kBitmapKeyFirstPixel ? ctx.read8(source) : static_cast<uint8_t>(key);

  // Only the part of the bitmap inside the drawn area is converted, wherever
  // (x, y) lies: briefing files give any position, and a negative one taken
  // as it stands would start the rows before the target's first pixel and
  // write over the memory in front of the buffer. The ends are summed in 64
  // bits, where a position near the integer limit cannot wrap below its start.
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + width, kRightLimit);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + height, kBottomLimit);
  if (right > left && bottom > top) {
    const uint32_t from =
        source + static_cast<uint32_t>((top - y) * width + (left - x));
    const uint32_t to = pixels + static_cast<uint32_t>(left) * static_cast<uint32_t>(GetDisplayParam(ctx, 2)) +
                        static_cast<uint32_t>(top) * static_cast<uint32_t>(pitch);
    const uint32_t table = block_data(ctx, table_block);
    const auto drawn_width = static_cast<int32_t>(right - left);
    const auto drawn_height = static_cast<int32_t>(bottom - top);
    if (key == kBitmapKeyOpaque)
      ExpandPixelRect8To16(ctx, from, to, table, width, pitch, drawn_width, drawn_height);
    else
      ExpandPixelRect8To16Keyed(ctx, from, to, table, width, pitch, drawn_width, drawn_height, key_index);
  }

  if (FreeMemBlock(ctx, pixel_block) == 0) {
    debug_log(ctx, "bitmap_files", "free pixels");
    FreeMemBlock(ctx, table_block);
    return 0;
  }
  if (FreeMemBlock(ctx, table_block) == 0) {
    debug_log(ctx, "bitmap_files", "free colour table");
    return 0;
  }
  return 1;
}

GUEST_BODY(GetLastBitmapWidth)(GuestContext& ctx) { return ctx.read_i32(kLastBitmapWidth); }
GUEST_BODY(GetLastBitmapHeight)(GuestContext& ctx) { return ctx.read_i32(kLastBitmapHeight); }

}  // namespace game::exe
