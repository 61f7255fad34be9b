// ISO 9660 images made by hand for the disc tests and the disc fuzz target:
// directory records, a plain 2048-byte image with its root at sector 18, and
// the raw sector forms made from a plain image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace recomp::testkit {

inline constexpr uint32_t kIsoSector = 2048;

// ---- images made by hand ----

inline void put_both_endian(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = uint8_t(v >> (8 * i));
    p[7 - i] = uint8_t(v >> (8 * i));
  }
}

// One ISO 9660 directory record.
inline std::vector<uint8_t> dir_record(const std::string& name, uint32_t sector, uint32_t length, bool directory,
                                       uint8_t extended = 0) {
  std::vector<uint8_t> r(33 + name.size() + (name.size() % 2 == 0 ? 1 : 0), 0);
  r[0] = uint8_t(r.size());
  r[1] = extended;
  put_both_endian(&r[2], sector);
  put_both_endian(&r[10], length);
  r[25] = directory ? 2 : 0;
  r[28] = 1;
  r[32] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), r.begin() + 33);
  return r;
}

// A plain 2048-byte image of `sectors` sectors whose root directory is at
// sector 18; the test writes directories and file data itself.
struct HandImage {
  std::vector<uint8_t> bytes;
  explicit HandImage(uint32_t sectors, uint32_t root_length = kIsoSector) : bytes(size_t(sectors) * kIsoSector, 0) {
    uint8_t* pvd = &bytes[16 * kIsoSector];
    pvd[0] = 1;
    std::copy_n("CD001", 5, pvd + 1);
    pvd[6] = 1;
    const std::vector<uint8_t> root = dir_record(std::string(1, '\0'), 18, root_length, true);
    std::copy(root.begin(), root.end(), pvd + 156);
  }
  // A directory at `sector`: its own and its parent's entries, then `records`.
  void directory(uint32_t sector, const std::vector<std::vector<uint8_t>>& records, uint32_t parent = 18) {
    size_t at = size_t(sector) * kIsoSector;
    for (const auto& r : {dir_record(std::string(1, '\0'), sector, kIsoSector, true),
                          dir_record(std::string(1, '\1'), parent, kIsoSector, true)}) {
      std::copy(r.begin(), r.end(), bytes.begin() + at);
      at += r.size();
    }
    for (const auto& r : records) {
      if ((at % kIsoSector) + r.size() > kIsoSector) at = (at / kIsoSector + 1) * kIsoSector;  // records never cross blocks
      std::copy(r.begin(), r.end(), bytes.begin() + at);
      at += r.size();
    }
  }
  void data(uint32_t sector, const std::string& content) {
    std::copy(content.begin(), content.end(), bytes.begin() + size_t(sector) * kIsoSector);
  }
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// ---- the raw sector forms, made from a plain image ----

enum class RawForm { mode1, mode2_form1, mode2_headerless };

inline std::string to_raw(const std::string& iso, RawForm form) {
  std::string out;
  const size_t sectors = iso.size() / kIsoSector;
  for (size_t i = 0; i < sectors; ++i) {
    std::string sector;
    if (form != RawForm::mode2_headerless) {
      sector += std::string("\x00", 1) + std::string(10, '\xFF') + std::string("\x00", 1);  // sync
      const size_t lba = i + 150;
      sector += char(lba / 75 / 60);
      sector += char(lba / 75 % 60);
      sector += char(lba % 75);
      sector += form == RawForm::mode1 ? '\x01' : '\x02';
    }
    if (form != RawForm::mode1) sector += std::string("\x00\x00\x08\x00\x00\x00\x08\x00", 8);  // subheader
    sector += iso.substr(i * kIsoSector, kIsoSector);
    sector.resize(form == RawForm::mode2_headerless ? 2336 : 2352, '\0');  // error-correction bytes
    out += sector;
  }
  return out;
}

}  // namespace recomp::testkit
