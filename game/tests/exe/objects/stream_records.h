// The object library's stream records written by hand, little-endian: the
// unit tests' object files and the synthetic game's library files alike.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "little_endian.h"

namespace game::exe::test {

class Record {
 public:
  Record& u16(uint32_t v) {
    recomp::testkit::append_le16(bytes, v);
    return *this;
  }
  Record& u32(uint32_t v) {
    recomp::testkit::append_le32(bytes, v);
    return *this;
  }
  Record& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
  Record& str(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Record& add(const std::vector<uint8_t>& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Record& add(const Record& r) { return add(r.bytes); }
  // The StreamableObject record with no children.
  Record& object(const std::string& cls, const std::string& name, uint32_t kind) {
    return u16(0).str(cls).str(name).u16(kind).u32(0);
  }
  // The KeyTrackBase record without pairs, then the StreamableObject record.
  Record& track_base(uint32_t code, const std::string& first, const std::string& second) {
    return u16(0).u32(code).str(first).str(second).u32(0).object("TrackInstanceA", "track", 3);
  }
  std::vector<uint8_t> bytes;
};

}  // namespace game::exe::test
