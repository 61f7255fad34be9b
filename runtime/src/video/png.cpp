#include "video/png.h"
#include "sys/host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace recomp {

namespace {

constexpr uint64_t kStoredBlockBytes = 65535;
constexpr uint64_t kLargestChunk = 0x7FFFFFFF;  // PNG's limit on a chunk's data length

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The CRC's tables for eight bytes at a time: table k holds the CRC of a
// byte followed by k zero bytes. A screen picture is almost a megabyte, and
// a bit at a time took longer than everything else of a shot.
struct CrcTables {
  uint32_t t[8][256];
  CrcTables() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
      t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
      for (int k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
};
const CrcTables kCrc;

uint32_t crc32(const uint8_t* data, size_t size) {
  const auto& t = kCrc.t;
  uint32_t crc = 0xFFFFFFFFu;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t low = crc ^ (uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 | uint32_t{data[i + 2]} << 16 |
                                uint32_t{data[i + 3]} << 24);
    crc = t[7][low & 0xFF] ^ t[6][low >> 8 & 0xFF] ^ t[5][low >> 16 & 0xFF] ^ t[4][low >> 24] ^
          t[3][data[i + 4]] ^ t[2][data[i + 5]] ^ t[1][data[i + 6]] ^ t[0][data[i + 7]];
  }
  for (; i < size; ++i) crc = (crc >> 8) ^ t[0][(crc ^ data[i]) & 0xFF];
  return ~crc;
}

// Adds `size` bytes to an Adler-32's sums, both below the modulus before
// and after.
void adler32_add(uint32_t& a, uint32_t& b, const uint8_t* data, size_t size) {
  // 5,552 bytes is the most whose sums can't overflow 32 bits before they
  // are reduced, from sums below the modulus.
  constexpr size_t kRun = 5552;
  for (size_t at = 0; at < size; at += kRun) {
    const size_t end = std::min(size, at + kRun);
    for (size_t i = at; i < end; ++i) {
      a += data[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
}

void write_png_chunk(std::vector<uint8_t>& file, const char type[4], const std::vector<uint8_t>& data) {
  put32(file, static_cast<uint32_t>(data.size()));
  const size_t typed = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  put32(file, crc32(file.data() + typed, file.size() - typed));
}

// Bytes of the filtered image: every row led by its filter byte.
uint64_t filtered_size(uint32_t width, uint32_t height) { return uint64_t{height} * (1 + uint64_t{width} * 3); }
// Bytes of the image data's chunk: the zlib stream of the filtered image in
// stored blocks, with its header and its Adler-32.
uint64_t image_data_size(uint32_t width, uint32_t height) {
  const uint64_t filtered = filtered_size(width, height);
  const uint64_t blocks = (filtered + kStoredBlockBytes - 1) / kStoredBlockBytes;
  return 2 + 5 * blocks + filtered + 4;
}

}  // namespace

std::optional<std::string> png_refusal(uint32_t width, uint32_t height, size_t size) {
  if (width == 0 || height == 0)
    return "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels holds nothing";
  // Fewer than width x height x 3 bytes: rows cut short under a header that
  // promises whole ones make a file no reader can decode, a picture that only
  // looks saved. Bytes past the picture are left out for the same reason:
  // rows beyond the header's height would spoil the file as well.
  if (size / 3 / width < height)
    return "only " + std::to_string(size) + " pixel bytes for a picture of " + std::to_string(width) + " x " +
           std::to_string(height);
  // A chunk's length is a 31-bit number: a longer row or image data would
  // have its length wrap round in the file and the picture not decode.
  if (1 + uint64_t{width} * 3 > kLargestChunk) return "the picture is too large for a PNG file";
  if (image_data_size(width, height) > kLargestChunk) return "the picture is too large for a PNG file";
  return std::nullopt;
}

std::vector<uint8_t> encode_png(uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
  if (png_refusal(width, height, pixels.size())) return {};
  std::vector<uint8_t> file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  write_png_chunk(file, "IHDR", header);

  // The image data goes into the file as it is made, every row led by its
  // filter byte, in stored blocks: one buffer the size of the file, where
  // copies of the filtered rows and of the stream would take two more (a
  // screen picture is almost a megabyte).
  const uint64_t filtered = filtered_size(width, height), stream = image_data_size(width, height);
  file.reserve(file.size() + 12 + stream + 12);
  put32(file, static_cast<uint32_t>(stream));
  const size_t typed = file.size();
  file.insert(file.end(), {'I', 'D', 'A', 'T', 0x78, 0x01});
  const size_t row = size_t{width} * 3 + 1;  // with its filter byte
  uint32_t a = 1, b = 0;
  uint64_t at = 0;
  do {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kStoredBlockBytes, filtered - at));
    const bool last = at + n == filtered;
    file.insert(file.end(), {static_cast<uint8_t>(last ? 1 : 0), static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                             static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)});
    const size_t data = file.size();
    // The block's bytes of the filtered rows, which may start or end
    // within a row.
    for (uint64_t end = at + n; at < end;) {
      const size_t y = static_cast<size_t>(at / row), x = static_cast<size_t>(at % row);
      if (x == 0) {
        file.push_back(0);  // no filter
        ++at;
        continue;
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(row - x, end - at));
      const uint8_t* from = pixels.data() + y * (row - 1) + (x - 1);
      file.insert(file.end(), from, from + take);
      at += take;
    }
    adler32_add(a, b, file.data() + data, file.size() - data);
  } while (at < filtered);
  put32(file, b << 16 | a);
  put32(file, crc32(file.data() + typed, file.size() - typed));
  write_png_chunk(file, "IEND", {});
  return file;
}

bool write_png(const std::string& path, uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
  if (std::optional<std::string> refusal = png_refusal(width, height, pixels.size())) {
    std::printf("couldn't write %s: %s\n", path.c_str(), refusal->c_str());
    return false;
  }
  const std::vector<uint8_t> file = encode_png(width, height, pixels);
  std::FILE* out = sys::open_stdio_file(path, "wb");
  if (!out) {
    std::printf("couldn't write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  int error = 0;
  errno = 0;
  if (std::fwrite(file.data(), 1, file.size(), out) != file.size()) error = errno ? errno : EIO;
  if (std::fclose(out) != 0 && error == 0) error = errno ? errno : EIO;
  if (error == 0) return true;
  // A cut-off picture would pass for a saved one.
  std::remove(path.c_str());
  std::printf("couldn't write %s: %s\n", path.c_str(), std::strerror(error));
  return false;
}

}  // namespace recomp
