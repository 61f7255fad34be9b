// Little-endian words of a file's bytes held in host memory, as a load
// checks them before any of them reaches the game's memory. The caller
// keeps `at` and the word within the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace game::exe {

inline uint16_t file_word16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

inline uint32_t file_word32(std::string_view bytes, size_t at) {
  return file_word16(bytes, at) | uint32_t{file_word16(bytes, at + 2)} << 16;
}

}  // namespace game::exe
