// PNG pictures: 8-bit RGB, no interlace, the image data a zlib stream of
// stored deflate blocks. Needs no image or compression library.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace recomp {

// The whole file for width x height pixels of red, green, blue bytes, rows
// top to bottom. The pixels are cut into rows of width x 3 bytes, the last
// one possibly shorter; the header says `height` whatever they hold.
std::vector<uint8_t> encode_png(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);
// Writes it at the path, replacing any file there. On failure prints
// "couldn't write ", the path, ": " and the error on standard output.
void write_png(const std::string& path, uint32_t width, uint32_t height, std::span<const uint8_t> pixels);

}  // namespace recomp
