// Little-endian words for the files, records and messages the tests and the
// fuzz targets build by hand: as texts to join, appended to a byte vector, or
// written over bytes already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace recomp::testkit {

inline std::string le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(v) + le16(v >> 16); }

// le32 as bytes, for records kept in a byte vector.
inline std::vector<uint8_t> le32_bytes(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

inline void append_le16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void append_le32(std::vector<uint8_t>& out, uint32_t v) {
  append_le16(out, v);
  append_le16(out, v >> 16);
}

// Writes `v` over the bytes at `at` of `bytes` (a std::string or a byte
// vector), which already holds them.
template <class Bytes>
void put_le16(Bytes& bytes, size_t at, uint32_t v) {
  using Byte = typename Bytes::value_type;
  bytes[at] = static_cast<Byte>(v);
  bytes[at + 1] = static_cast<Byte>(v >> 8);
}
template <class Bytes>
void put_le32(Bytes& bytes, size_t at, uint32_t v) {
  put_le16(bytes, at, v);
  put_le16(bytes, at + 2, v >> 16);
}

}  // namespace recomp::testkit
