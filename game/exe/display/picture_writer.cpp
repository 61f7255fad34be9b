#include "exe/display/picture_writer.h"

#include <algorithm>

#include "exe/common/guest_format.h"
#include "exe/display/display.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/process.h"

namespace game::exe {

namespace {

using CreateFileAFn = uint32_t(uint32_t name, uint32_t access, uint32_t share, uint32_t security,
                               uint32_t disposition, uint32_t attributes, uint32_t template_file);
using WriteFileFn = uint32_t(uint32_t handle, uint32_t buffer, uint32_t count, uint32_t written, uint32_t overlapped);
using CloseHandleFn = uint32_t(uint32_t handle);

constexpr uint32_t kGenericReadWrite = 0xC0000000u;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kFileAttributeNormal = 0x80;

// The screen the picture is taken from.
constexpr int32_t kLastColumn = 639;
constexpr int32_t kLastRow = 479;

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPixelDataOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr uint16_t kBitmapTag = 0x4D42;  // "BM"
// wsprintfA writes at most this many bytes, so the name always fits.
constexpr uint32_t kNameBufferSize = 1024;

// trunc() of `steps` additions of `scale` to 0.0, rounded to double after
// each addition as the picture loop sums them; never below 0, since a
// negative factor from a stray caller would give a negative row size and a
// file header and buffer that do not match the rows written.
int32_t stepped_size(GuestContext& ctx, int32_t steps, double scale) {
  double sum = 0.0;
  for (int32_t i = 0; i < steps; ++i) sum += scale;
  return std::max(0, crt_ftol(ctx, sum));
}

void write_file_header(GuestContext& ctx, uint32_t at, uint32_t file_size) {
  guest_fill(ctx, at, 0, kFileHeaderSize);
  ctx.write16(at + 0, kBitmapTag);
  ctx.write32(at + 2, file_size);
  ctx.write32(at + 10, kPixelDataOffset);
}

void write_info_header(GuestContext& ctx, uint32_t at, int32_t width, int32_t height) {
  guest_fill(ctx, at, 0, kInfoHeaderSize);
  ctx.write32(at + 0, kInfoHeaderSize);
  ctx.write32(at + 4, static_cast<uint32_t>(width));
  ctx.write32(at + 8, static_cast<uint32_t>(height));  // positive: the bottom row first
  ctx.write16(at + 12, 1);                             // planes
  ctx.write16(at + 14, 24);                            // bits per pixel
}

}  // namespace

GUEST_BODY(WriteBmpFile)(GuestContext& ctx, uint32_t prefix, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t pitch, uint32_t pixels, int32_t counter, double scale) {
  if (counter != -1) {
    ctx.write32(kScreenshotCounter, static_cast<uint32_t>(counter));
    return 1;
  }
  // The number is taken even when the picture then fails.
  ctx.write32(kScreenshotCounter, ctx.read32(kScreenshotCounter) + 1);
  x = std::clamp(x, 0, kLastColumn);
  y = std::clamp(y, 0, kLastRow);
  // A source of 0 is a screen lock that failed: there is no picture, and
  // its rows would be read from guest address 0 on.
  if (pixels == 0) {
    debug_log(ctx, "no picture to write", 763);
    return 0;
  }

  // Where each source column and row lands in the reduced picture, and its
  // size: W x H pixels, rows of R bytes padded to a multiple of 4. The byte
  // counts are worked in 64 bits and refused past the 32-bit range below: a
  // wrapped count would ask for a block smaller than the rows written to it.
  // A rectangle without rows or without columns gives 0 x 0: the column sum
  // is taken only inside a row, the row sum only for a row of pixels.
  const bool empty = width <= 0 || height <= 0;
  const int32_t w = empty ? 0 : stepped_size(ctx, width, scale);
  const int32_t h = empty ? 0 : stepped_size(ctx, height, scale);
  const int64_t row_bytes = (int64_t{w} * 3 + 3) & ~int64_t{3};
  const int64_t data_bytes = row_bytes * h;

  // The work buffer holds the file's pixel rows as they are written. It is
  // at least the rectangle's size, and always large enough for the reduced
  // picture, whatever the factor. It has one byte at least: an empty
  // rectangle asks malloc for 0 bytes, which a C library may answer with a
  // null block, and an empty picture would then fail instead of being
  // written without pixels.
  const int64_t area_bytes = width > 0 && height > 0 ? int64_t{width} * height * 3 : 0;
  const int64_t buffer_bytes = std::max({area_bytes, data_bytes, int64_t{1}});
  GuestFrame frame(ctx);
  const uint32_t index_word = frame.alloc(4);
  if (buffer_bytes > 0x7FFFFFFF || int64_t{kPixelDataOffset} + data_bytes > 0xFFFFFFFF ||
      AllocMemBlock(ctx, index_word, static_cast<uint32_t>(buffer_bytes), kPictureWorkBlockName) == 0) {
    debug_log(ctx, "no block for the picture", 763);
    return 0;
  }
  const int32_t block = ctx.read_i32(index_word);
  const uint32_t buffer = ctx.read32(memory_block_entry(block) + kBlockData);
  // Padding bytes are zero, and so is a pixel no source pixel reaches.
  guest_fill(ctx, buffer, 0, static_cast<uint32_t>(buffer_bytes));

  // Bottom source row first; the destination pixel is the truncated sum of
  // the steps so far, and a later source pixel of the same destination pixel
  // replaces the earlier one.
  double y_sum = 0.0;
  for (int32_t r = 0; r < height; ++r, y_sum += scale) {
    const int32_t sy = y + height - 1 - r;
    const int32_t dy = crt_ftol(ctx, y_sum);
    double x_sum = 0.0;
    const uint32_t source_row = pixels + 2u * static_cast<uint32_t>(sy) * static_cast<uint32_t>(pitch);
    for (int32_t c = 0; c < width; ++c, x_sum += scale) {
      const uint16_t p = ctx.read16(source_row + 2u * static_cast<uint32_t>(x + c));
      uint8_t blue, green, red;
      switch (IsRgb565(ctx)) {
        case kLayout565:
          blue = static_cast<uint8_t>((p & 0x1F) << 3);
          green = static_cast<uint8_t>((p >> 3) & 0xFC);
          red = static_cast<uint8_t>(((p >> 11) & 0x1F) << 3);
          break;
        case kLayout555:
          blue = static_cast<uint8_t>((p & 0x1F) << 3);
          green = static_cast<uint8_t>((p >> 2) & 0xF8);
          red = static_cast<uint8_t>(((p >> 10) & 0x1F) << 3);
          break;
        default:  // no conversion for other layouts
          continue;
      }
      const int32_t dx = crt_ftol(ctx, x_sum);
      // A sum that truncates past the picture's last column or row has no
      // pixel to land on: it would be written outside the work buffer.
      if (dx < 0 || dx >= w || dy < 0 || dy >= h) continue;
      const uint32_t at = buffer + static_cast<uint32_t>(dy * row_bytes + dx * 3);
      ctx.write8(at + 0, blue);
      ctx.write8(at + 1, green);
      ctx.write8(at + 2, red);
    }
  }

  const uint32_t name = frame.alloc(kNameBufferSize);
  guest_wsprintf(ctx, name, kPictureNameFormat, prefix, ctx.read_i32(kScreenshotCounter));
  // Created afresh: a longer picture of the same name would otherwise leave
  // its tail behind this one.
  const uint32_t file = call_guest<Stdcall, CreateFileAFn>(ctx, ctx.read32(kCreateFileASlot), name,
                                                            kGenericReadWrite, 0u, 0u, kCreateAlways,
                                                            kFileAttributeNormal, 0u);
  auto give_up = [&](int line, bool close) {
    debug_log(ctx, "picture not written", line);
    if (close) call_guest<Stdcall, CloseHandleFn>(ctx, ctx.read32(kCloseHandleSlot), file);
    FreeMemBlock(ctx, block);
    return 0;
  };
  if (file == kInvalidHandle) return give_up(909, false);

  const uint32_t headers = frame.alloc(kPixelDataOffset);
  const uint32_t written = frame.alloc(4);
  write_file_header(ctx, headers, kPixelDataOffset + static_cast<uint32_t>(data_bytes));
  write_info_header(ctx, headers + kFileHeaderSize, w, h);
  auto write = [&](uint32_t from, uint32_t count) {
    return call_guest<Stdcall, WriteFileFn>(ctx, ctx.read32(kWriteFileSlot), file, from, count, written, 0u) != 0;
  };
  if (!write(headers, kFileHeaderSize)) return give_up(929, true);
  if (!write(headers + kFileHeaderSize, kInfoHeaderSize)) return give_up(947, true);
  if (!write(buffer, static_cast<uint32_t>(data_bytes))) return give_up(965, true);

  if (call_guest<Stdcall, CloseHandleFn>(ctx, ctx.read32(kCloseHandleSlot), file) == 0) return give_up(975, false);
  if (FreeMemBlock(ctx, block) == 0) {
    debug_log(ctx, "picture block not freed", 985);
    return 0;
  }
  return 1;
}

}  // namespace game::exe
