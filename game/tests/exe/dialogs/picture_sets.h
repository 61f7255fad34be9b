// Picture-set files made by hand for the tests and the fuzz target: the
// 20-byte header, 36-byte frame records and the packed pixel area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/file_builders.h"

namespace game::exe::test {

struct SetFrame {
  int32_t width = 1, height = 1, hot_x = 0, hot_y = 0;
  std::string pixels;  // width x height bytes; missing ones are 0
};

inline std::string picture_set(const std::vector<SetFrame>& frames) {
  const auto count = static_cast<uint32_t>(frames.size());
  std::string table, area;
  for (uint32_t i = 0; i < count; ++i) {
    const SetFrame& f = frames[i];
    std::string pixels = f.pixels;
    pixels.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height), '\0');
    table += le32(2) + le32(static_cast<uint32_t>(f.width)) + le32(static_cast<uint32_t>(f.height)) + le32(0) +
             le32(static_cast<uint32_t>(area.size())) + le32(i) + le32(static_cast<uint32_t>(pixels.size())) +
             le32(static_cast<uint32_t>(f.hot_x)) + le32(static_cast<uint32_t>(f.hot_y));
    area += pixels;
  }
  const uint32_t total = 20 + static_cast<uint32_t>(table.size() + area.size());
  return le32(255) + le32(count) + le32(total) + le32(20) + le32(20 + 36 * count) + table + area;
}

}  // namespace game::exe::test
