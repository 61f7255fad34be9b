// Game files made by hand for the tests and the fuzz targets: little-endian
// words, WAVE files of RIFF chunks, and 8-bit BMP files with their colour
// table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "little_endian.h"

namespace game::exe::test {

using recomp::testkit::le16;
using recomp::testkit::le32;

// ---- WAVE ----

inline std::string chunk(const std::string& tag, const std::string& data) {
  std::string c = tag + le32(static_cast<uint32_t>(data.size())) + data;
  if (data.size() % 2) c += '\0';
  return c;
}
// A WAVE file of the chunks; riff_length 0 means the right one.
inline std::string wave(const std::string& chunks, uint32_t riff_length = 0) {
  return "RIFF" + le32(riff_length ? riff_length : 4 + static_cast<uint32_t>(chunks.size())) + "WAVE" + chunks;
}
// PCM, mono, 22050 Hz, 8 bits.
inline const std::string kMonoPcmFormat = le16(1) + le16(1) + le32(22050) + le32(22050) + le16(1) + le16(8);

// ---- BMP ----

struct Picture {
  int32_t width = 4, height = 2;
  uint16_t bits = 8;
  uint32_t compression = 0;
  std::string data;  // what follows the colour table
  std::string signature = "BM";
  std::vector<uint32_t> colours;  // RGBQUADs as 0x00RRGGBB; the rest zero
};

inline std::string bitmap_file(const Picture& p) {
  constexpr uint32_t kOffBits = 14 + 40 + 1024;
  std::string f = p.signature + le32(kOffBits + static_cast<uint32_t>(p.data.size())) + le32(0) + le32(kOffBits);
  f += le32(40) + le32(static_cast<uint32_t>(p.width)) + le32(static_cast<uint32_t>(p.height)) + le16(1) +
       le16(p.bits) + le32(p.compression) + le32(static_cast<uint32_t>(p.data.size())) + le32(2835) + le32(2835) +
       le32(0) + le32(0);
  for (int i = 0; i < 256; ++i) f += le32(i < static_cast<int>(p.colours.size()) ? p.colours[i] : 0);
  return f + p.data;
}

}  // namespace game::exe::test
