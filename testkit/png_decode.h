// Reads a PNG file back with zlib, independently of the writer: checks the
// signature and every chunk's CRC, inflates the image data (which checks its
// Adler-32) and undoes the filters the writer uses.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace recomp::png_test {

struct DecodedPng {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;  // red, green, blue, top row first
  std::vector<std::string> chunks;
  std::vector<uint8_t> idat;    // the raw image data
};

inline uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The whole file in one read (a screen picture is almost a megabyte, too
// slow to take a character at a time); nothing when it can't be opened.
inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Nothing, with `why` set, when the file isn't a well-formed 8-bit RGB PNG.
inline std::optional<DecodedPng> decode_png(const std::vector<uint8_t>& file, std::string& why) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) return why = "signature", std::nullopt;
  DecodedPng png;
  size_t at = 8;
  std::vector<uint8_t> header;
  while (at + 12 <= file.size()) {
    const uint32_t length = be32(file, at);
    if (at + 12 + length > file.size()) return why = "chunk past the end", std::nullopt;
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    const uint32_t crc = static_cast<uint32_t>(::crc32(0, file.data() + at + 4, length + 4));
    if (crc != be32(file, at + 8 + length)) return why = "CRC of " + type, std::nullopt;
    png.chunks.push_back(type);
    const auto data = file.begin() + static_cast<std::ptrdiff_t>(at + 8);
    if (type == "IHDR") header.assign(data, data + length);
    if (type == "IDAT") png.idat.insert(png.idat.end(), data, data + length);
    at += 12 + length;
    if (type == "IEND") break;
  }
  if (at != file.size()) return why = "bytes after IEND", std::nullopt;
  if (header.size() != 13 || header[8] != 8 || header[9] != 2 || header[12] != 0)
    return why = "header", std::nullopt;
  png.width = be32(header, 0);
  png.height = be32(header, 4);
  const size_t row = size_t{png.width} * 3;
  std::vector<uint8_t> filtered((row + 1) * png.height + 1);  // one spare byte catches excess data
  uLongf size = filtered.size();
  if (::uncompress(filtered.data(), &size, png.idat.data(), png.idat.size()) != Z_OK)
    return why = "zlib stream", std::nullopt;
  if (size != (row + 1) * png.height) return why = "image data of " + std::to_string(size) + " bytes", std::nullopt;
  for (uint32_t y = 0; y < png.height; ++y) {
    const uint8_t* line = filtered.data() + y * (row + 1);
    if (line[0] != 0) return why = "filter type", std::nullopt;
    png.pixels.insert(png.pixels.end(), line + 1, line + 1 + row);
  }
  return png;
}

}  // namespace recomp::png_test
