/*
 * Builds a whole PNG in memory, then writes it in one go. encode_png puts a zero filter byte ahead
 * of each pixel row and stores the rows uncompressed in a zlib stream. write_png prints a failure
 * to standard output and returns normally, so its caller isn't told.
 */
#include "host/video/png.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace recomp {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives all ones when the low bit is set and zero otherwise, which applies the
    // polynomial without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void write_png_chunk(std::vector<uint8_t>& file, const char type[4], const std::vector<uint8_t>& data) {
  put32(file, static_cast<uint32_t>(data.size()));
  const size_t typed = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  // The checksum covers the type and the data but not the length, so it starts at typed.
  put32(file, crc32(file.data() + typed, file.size() - typed));
}

}  // namespace

std::vector<uint8_t> encode_png(uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
  std::vector<uint8_t> file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  write_png_chunk(file, "IHDR", header);

  std::vector<uint8_t> filtered;
  const size_t row = size_t{width} * 3;
  // With a width of 0 the position would never advance; the row test keeps the loop from running
  // forever.
  for (size_t at = 0; row > 0 && at < pixels.size(); at += row) {
    filtered.push_back(0);
    const size_t n = std::min(row, pixels.size() - at);
    filtered.insert(filtered.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at),
                    pixels.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  std::vector<uint8_t> zlib = {0x78, 0x01};
  size_t at = 0;
  // Runs once even for empty input, so the stream still gets its final block. A block's length has
  // 16 bits: 70000 bytes become one of 65535 and a last one of 4465.
  do {
    const size_t n = std::min<size_t>(65535, filtered.size() - at);
    const bool last = at + n == filtered.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(static_cast<uint8_t>(n));
    zlib.push_back(static_cast<uint8_t>(n >> 8));
    zlib.push_back(static_cast<uint8_t>(~n));
    zlib.push_back(static_cast<uint8_t>(~n >> 8));
    zlib.insert(zlib.end(), filtered.begin() + static_cast<std::ptrdiff_t>(at),
                filtered.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < filtered.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : filtered) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put32(zlib, b << 16 | a);
  write_png_chunk(file, "IDAT", zlib);
  write_png_chunk(file, "IEND", {});
  return file;
}

void write_png(const std::string& path, uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
  const std::vector<uint8_t> file = encode_png(width, height, pixels);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool ok = out != nullptr;
  int error = ok ? 0 : errno;
  if (ok && std::fwrite(file.data(), 1, file.size(), out) != file.size()) ok = false, error = errno;
  // Closing flushes buffered bytes and can fail after a good fwrite; an earlier error is kept.
  if (out && std::fclose(out) != 0 && ok) ok = false, error = errno;
  if (!ok) std::printf("couldn't write %s: %s\n", path.c_str(), std::strerror(error));
}

}  // namespace recomp
