#include "exe/display/bitmaps.h"

#include "exe/common/image_data.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

namespace {

using SetFilePointerFn = uint32_t(uint32_t handle, int32_t distance, uint32_t distance_high, uint32_t method);

constexpr uint32_t kFileBegin = 0;
constexpr uint16_t kBitmapTag = 0x4D42;  // "BM", read little-endian
constexpr uint8_t kPcNoCollapse = 4;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;

// The log lines of each loader's shared first steps.
struct HeaderLines {
  int open, file_header, signature, info_header;
};

// Opens `path` into the handle word and reads both headers. The signature
// must be "BM": a file that is no bitmap is refused before its headers are
// trusted. On failure the file is closed again.
bool read_headers(GuestContext& ctx, uint32_t handle, uint32_t path, uint32_t file_header, uint32_t info_header,
                  const HeaderLines& lines) {
  if (OpenFileRead(ctx, handle, path) == 0) {
    debug_log(ctx, kBitmapsSourceText, lines.open);
    return false;
  }
  const uint32_t file = ctx.read32(handle);
  int failed_line = 0;
  if (FileRead(ctx, file, file_header, kBitmapFileHeaderSize) == 0)
    failed_line = lines.file_header;
  else if (ctx.read16(file_header + kBitmapSignature) != kBitmapTag)
    failed_line = lines.signature;
  else if (FileRead(ctx, file, info_header, kBitmapInfoHeaderSize) == 0)
    failed_line = lines.info_header;
  if (failed_line == 0) return true;
  debug_log(ctx, kBitmapsSourceText, failed_line);
  CloseFileHandle(ctx, file);
  return false;
}

// Run-length decoding of 8-bit pixels from `size` bytes at `data` into the
// width x height picture at `dst`, whose row r starts at dst + r x width; the
// data's first line is the picture's bottom row. Pixels that fall outside the
// picture are dropped, and the decoding ends where the data ends, so nothing
// is written outside the picture or read outside the data.
void decode_rle8(GuestContext& ctx, uint32_t data, uint32_t size, uint32_t dst, int32_t width, int32_t height) {
  uint32_t at = 0;
  auto next = [&](uint8_t& byte) {
    if (at >= size) return false;
    byte = ctx.read8(data + at++);
    return true;
  };
  // counted in 64 bits: the file's runs and skips could carry a 32-bit row or
  // column past the integer range and back inside the picture
  int64_t row = height - 1;
  int64_t column = 0;
  auto put = [&](uint8_t value) {
    if (column < width) ctx.write8(dst + static_cast<uint32_t>(row * width + column), value);
    ++column;
  };

  for (;;) {
    uint8_t count, value;
    if (!next(count)) return;
    if (count != 0) {
      if (!next(value)) return;
      for (int i = 0; i < count; ++i) put(value);
      continue;
    }
    uint8_t code;
    if (!next(code)) return;
    switch (code) {
      case 0:  // end of line
        column = 0;
        if (--row < 0) {
          debug_log(ctx, kBitmapsSourceText, 462);
          return;
        }
        break;
      case 1:  // end of picture
        return;
      case 2: {  // delta
        uint8_t dx, dy;
        if (!next(dx) || !next(dy)) return;
        column += dx;
        row -= dy;
        // Above the top row every later pixel would be written before the
        // picture's first byte, and none can land inside it again.
        if (row < 0) return;
        break;
      }
      default:  // absolute run, padded to an even length
        for (int i = 0; i < code; ++i) {
          if (!next(value)) return;
          put(value);
        }
        if ((code & 1) != 0 && !next(value)) return;
        break;
    }
  }
}

}  // namespace

GUEST_BODY(ReadBitmapHeaders)(GuestContext& ctx, uint32_t path, uint32_t file_header, uint32_t info_header) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  if (!read_headers(ctx, handle, path, file_header, info_header, {83, 93, 104, 115})) return 0;
  CloseFileHandle(ctx, ctx.read32(handle));
  return 1;
}

GUEST_BODY(LoadBitmapPalette)(GuestContext& ctx, uint32_t path, uint32_t palette, int32_t first, int32_t last) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  const uint32_t file_header = frame.alloc(kBitmapFileHeaderSize);
  const uint32_t info_header = frame.alloc(kBitmapInfoHeaderSize);
  const uint32_t colours = frame.alloc(kBitmapColourTableSize);
  // A short file leaves zeros rather than whatever the stack held.
  guest_fill(ctx, file_header, 0, kBitmapFileHeaderSize);
  guest_fill(ctx, info_header, 0, kBitmapInfoHeaderSize);
  guest_fill(ctx, colours, 0, kBitmapColourTableSize);

  if (!read_headers(ctx, handle, path, file_header, info_header, {164, 174, 185, 196})) return 0;
  const uint32_t file = ctx.read32(handle);
  auto give_up = [&](int line) {
    debug_log(ctx, kBitmapsSourceText, line);
    CloseFileHandle(ctx, file);
    return 0;
  };
  if (ctx.read16(info_header + kBitmapBitCount) == 24) return give_up(207);
  if (FileRead(ctx, file, colours, kBitmapColourTableSize) == 0) return give_up(218);

  // The record and the colour table have 256 entries: a range reaching past
  // them is cut to them, as its entries would be read outside the table and
  // written outside the caller's record.
  const int32_t from = first < 0 ? 0 : first;
  const int32_t to = last > 255 ? 255 : last;
  for (int32_t i = from; i <= to; ++i) {
    const uint32_t source = colours + 4 * static_cast<uint32_t>(i);
    const uint32_t entry = palette + 4 + 4 * static_cast<uint32_t>(i);
    ctx.write8(entry + 0, ctx.read8(source + 2));  // red
    ctx.write8(entry + 1, ctx.read8(source + 1));  // green
    ctx.write8(entry + 2, ctx.read8(source + 0));  // blue
    ctx.write8(entry + 3, kPcNoCollapse);
  }
  ctx.write16(palette + 0, 0x300);
  ctx.write16(palette + 2, 256);
  CloseFileHandle(ctx, file);
  return 1;
}

GUEST_BODY(LoadBitmapPixels)(GuestContext& ctx, uint32_t path, uint32_t dst) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  const uint32_t block = frame.alloc(4);
  const uint32_t file_header = frame.alloc(kBitmapFileHeaderSize);
  const uint32_t info_header = frame.alloc(kBitmapInfoHeaderSize);
  // A short file leaves zeros rather than whatever the stack held.
  guest_fill(ctx, file_header, 0, kBitmapFileHeaderSize);
  guest_fill(ctx, info_header, 0, kBitmapInfoHeaderSize);

  if (!read_headers(ctx, handle, path, file_header, info_header, {278, 288, 299, 310})) return 0;
  const uint32_t file = ctx.read32(handle);
  auto give_up = [&](int line) {
    debug_log(ctx, kBitmapsSourceText, line);
    CloseFileHandle(ctx, file);
    return 0;
  };
  const uint16_t bit_count = ctx.read16(info_header + kBitmapBitCount);
  if (bit_count == 4) return give_up(327);
  if (bit_count != 8) return give_up(571);

  // The picture must be bottom-up with rows, and its work block, rows plus
  // four bytes each, must be countable in 32 bits: a wrapped size would give
  // a block smaller than the rows copied out of it.
  const int32_t width = ctx.read_i32(info_header + kBitmapWidth);
  const int32_t height = ctx.read_i32(info_header + kBitmapHeight);
  const uint64_t work_bytes = (static_cast<uint64_t>(width) + 4) * static_cast<uint64_t>(height);
  if (width <= 0 || height <= 0 || work_bytes > 0xFFFFFFFFu) return give_up(571);
  const auto work_size = static_cast<uint32_t>(work_bytes);

  call_guest<Stdcall, SetFilePointerFn>(ctx, ctx.read32(kSetFilePointerSlot), file,
                                        ctx.read_i32(file_header + kBitmapPixelOffset), 0u, kFileBegin);
  if (AllocMemBlock(ctx, block, work_size, kBitmapWorkBlockName) == 0) return give_up(363);
  const int32_t index = ctx.read_i32(block);
  const uint32_t data = ctx.read32(memory_block_entry(index) + kBlockData);
  // A file shorter than the block leaves the rest zero.
  guest_fill(ctx, data, 0, work_size);
  if (FileRead(ctx, file, data, work_size) == 0) {
    give_up(374);
    FreeMemBlock(ctx, index);
    return 0;
  }
  CloseFileHandle(ctx, file);

  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  switch (ctx.read32(info_header + kBitmapCompression)) {
    case kCompressionNone: {
      const uint32_t stride = (w + 3) & ~3u;
      for (uint32_t y = 0; y < h; ++y) guest_copy(ctx, dst + y * w, data + (h - 1 - y) * stride, w);
      break;
    }
    case kCompressionRle8:
      decode_rle8(ctx, data, work_size, dst, width, height);
      break;
    default:  // other encodings leave the destination alone
      break;
  }

  if (FreeMemBlock(ctx, index) == 0) {
    debug_log(ctx, kBitmapsSourceText, 559);
    return 0;
  }
  return 1;
}

uint32_t descrambling_key(GuestContext& ctx, uint32_t buffer, uint32_t length, const uint32_t& key) {
  if (length < 1 || ctx.read8(buffer) != kScrambleMarker) return 0;  // nothing to unscramble: the key is not used
  return image_word(key);
}

GUEST_BODY(UnscrambleBuffer)(GuestContext& ctx, uint32_t buffer, uint32_t mode, uint32_t key, uint32_t length) {
  const auto k = static_cast<uint8_t>(key);
  const int32_t n = ctx.read_i32(length);
  switch (static_cast<uint8_t>(mode)) {
    case 1:  // unscramble: drop the marker, moving the payload down by one
      if (n < 1 || ctx.read8(buffer) != kScrambleMarker) return;
      for (int32_t i = 0; i < n - 1; ++i) ctx.write8(buffer + i, ctx.read8(buffer + i + 1) ^ k);
      ctx.write32(length, static_cast<uint32_t>(n - 1));
      return;
    case 0: {  // scramble the payload behind the marker's place
      const uint32_t scrambled = static_cast<uint32_t>(n) + 1;
      ctx.write32(length, scrambled);
      ctx.write8(buffer, kScrambleMarker);
      for (uint32_t i = 1; i < scrambled; ++i) ctx.write8(buffer + i, ctx.read8(buffer + i) ^ k);
      return;
    }
    default:
      return;
  }
}

}  // namespace game::exe
