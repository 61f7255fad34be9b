// PNG pictures: 8-bit RGB, no interlace, the image data a zlib stream of
// stored deflate blocks. Needs no image or compression library.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace recomp {

// Why width x height pixels of `size` bytes can't be written, or nothing:
// an empty picture, fewer than width x height x 3 bytes, or more image data
// than one PNG chunk holds.
std::optional<std::string> png_refusal(uint32_t width, uint32_t height, size_t size);

// The whole file for width x height pixels of red, green, blue bytes, rows
// top to bottom. Bytes past width x height x 3 are not part of the picture.
// Empty when png_refusal refuses the picture.
std::vector<uint8_t> encode_png(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);
// Writes it at the path in one go, replacing any file there; the folder must
// exist. On failure prints "couldn't write ", the path, ": " and the reason
// on standard output, leaves no partial file and answers false.
bool write_png(const std::string& path, uint32_t width, uint32_t height, std::span<const uint8_t> pixels);

}  // namespace recomp
