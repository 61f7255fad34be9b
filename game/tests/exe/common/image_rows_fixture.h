// Small executables assembled for the image-data rows that read the code
// around a place: machine code laid out as the game's routines do their
// steps, the texts and numbers of its data, and what a row finds there.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exe/common/image_data.h"
#include "loader/image_rules.h"
#include "pe/pe_image.h"
#include "pe_builder.h"

namespace game::exe::image_rows_test {

using recomp::testkit::PeBuilder;

inline constexpr uint32_t kBase = 0x400000u;
inline constexpr uint32_t kCodeStart = 0x402000u;  // the import directory lies below
inline constexpr uint32_t kDataStart = 0x4f0000u;
inline constexpr uint32_t kImageEnd = 0x500000u;
// Routines of the game the rows reach through calls, placed where the
// game's entries leave room.
inline constexpr uint32_t kHelpers = 0x4c0000u;

inline const ImageEntry& entry(std::string_view name) {
  for (const ImageEntry& e : image_entries())
    if (name == e.name) return e;
  throw std::invalid_argument("no image entry " + std::string(name));
}

class Image;

// Machine code written from `at` on.
class Asm {
 public:
  Asm(Image& image, uint32_t at) : image_(image), at_(at) {}
  uint32_t at() const { return at_; }
  void raw(std::initializer_list<uint8_t> bytes);
  void word(uint32_t v) { raw({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
  void push(uint32_t v) { raw({0x68}), word(v); }
  void push8(uint8_t v) { raw({0x6A, v}); }
  void call(uint32_t target) { raw({0xE8}), word(target - (at_ + 4)); }
  void call_word(uint32_t word_address) { raw({0xFF, 0x15}), word(word_address); }
  void mov_esi(uint32_t v) { raw({0xBE}), word(v); }
  void mov_edi(uint32_t v) { raw({0xBF}), word(v); }
  // mov dword [address], v
  void store(uint32_t address, uint32_t v) { raw({0xC7, 0x05}), word(address), word(v); }
  // mov dword [esp + offset], v
  void store_local(uint8_t offset, uint32_t v) { raw({0xC7, 0x44, 0x24, offset}), word(v); }
  void ret() { raw({0xC3}); }
  // A forward jump (E9) or conditional branch (0F 8x) patched by land().
  uint32_t jump() { return branch({0xE9}); }
  uint32_t branch_if(uint8_t condition) { return branch({0x0F, condition}); }
  void land(uint32_t slot);
  // cmp eax, bound; ja out; jmp [table + eax*4], after sub eax, first.
  uint32_t switch_on_eax(uint32_t first, uint32_t bound, uint32_t table) {
    if (first != 0) raw({0x2D}), word(first);
    raw({0x3D}), word(bound);
    const uint32_t out = branch_if(0x87);
    raw({0xFF, 0x24, 0x85}), word(table);
    return out;
  }

 private:
  uint32_t branch(std::initializer_list<uint8_t> opcode) {
    raw(opcode);
    const uint32_t slot = at_;
    word(0);
    return slot;
  }
  Image& image_;
  uint32_t at_;
};

// The image's bytes from the code section's start to the end of the data,
// and the import words its code calls through.
class Image {
 public:
  Image() : bytes_(kImageEnd - kCodeStart, 0xCC) {
    std::fill(bytes_.begin() + (kDataStart - kCodeStart), bytes_.end(), uint8_t{0});
    // The import words the rows' calls go through, bound by the loader.
    words_ = builder_.imports({{"comdlg32.dll", {{std::string("GetOpenFileNameA"), 0}, {std::string("GetSaveFileNameA"), 0}}},
                               {"msvcrt.dll", {{std::string("atoi"), 0}, {std::string("sprintf"), 0}}},
                               {"user32.dll", {{std::string("DialogBoxParamA"), 0}}}});
    if (builder_.here() > kCodeStart - kBase) throw std::logic_error("the import directory covers the code");
  }
  uint32_t open_word() const { return kBase + words_[0]; }
  uint32_t save_word() const { return kBase + words_[0] + 4; }
  uint32_t atoi_word() const { return kBase + words_[1]; }
  uint32_t sprintf_word() const { return kBase + words_[1] + 4; }
  uint32_t dialog_word() const { return kBase + words_[2]; }

  Asm code(uint32_t address) { return Asm(*this, address); }
  uint8_t* at(uint32_t address, size_t size) {
    if (address < kCodeStart || address + size > kImageEnd) throw std::out_of_range("address outside the image");
    return &bytes_[address - kCodeStart];
  }
  // A text of the data, away from the words the rows name by address.
  uint32_t text(const std::string& s) {
    const uint32_t address = take(static_cast<uint32_t>(s.size() + 1));
    std::memcpy(at(address, s.size() + 1), s.c_str(), s.size() + 1);
    return address;
  }
  uint32_t words(const std::vector<uint32_t>& values) {
    const uint32_t address = take(static_cast<uint32_t>(4 * values.size()));
    std::memcpy(at(address, 4 * values.size()), values.data(), 4 * values.size());
    return address;
  }
  uint32_t number(double v) {
    const uint32_t address = take(8);
    std::memcpy(at(address, 8), &v, 8);
    return address;
  }

  recomp::PeImage build() {
    PeBuilder b = builder_;
    b.add_bytes(std::vector<uint8_t>(kCodeStart - kBase - b.here(), 0));
    b.add_bytes(std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + (kDataStart - kCodeStart)));
    b.add_section({kDataStart - kBase, kImageEnd - kDataStart,
                   std::vector<uint8_t>(bytes_.begin() + (kDataStart - kCodeStart), bytes_.end()), false, 0xC0000040});
    b.set_entry(kCodeStart - kBase);
    std::optional<recomp::PeImage> image = recomp::parse_pe_image(b.build());
    if (!image) throw std::logic_error("the assembled executable does not parse");
    return std::move(*image);
  }

 private:
  uint32_t take(uint32_t size) {
    next_ = (next_ + 3) & ~3u;
    const uint32_t address = next_;
    next_ += size;
    if (next_ > kDataStart + 0x8000) throw std::out_of_range("no room left for the data");
    return address;
  }
  PeBuilder builder_{kBase, false};
  std::vector<uint32_t> words_;
  std::vector<uint8_t> bytes_;
  uint32_t next_ = kDataStart + 0x1000;
};

inline void Asm::raw(std::initializer_list<uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), image_.at(at_, bytes.size()));
  at_ += static_cast<uint32_t>(bytes.size());
}
inline void Asm::land(uint32_t slot) {
  const uint32_t offset = at_ - (slot + 4);
  std::memcpy(image_.at(slot, 4), &offset, 4);
}

// What the row `name` finds in `image`: its value, or nothing.
inline std::optional<uint32_t> find(const recomp::PeImage& image, std::string_view name) {
  const std::optional<recomp::ImageResolution> r = recomp::resolve_image_rule_in_image(image, entry(name).rule);
  if (!r || !r->ok) return std::nullopt;
  return r->value;
}
inline std::string why(const recomp::PeImage& image, std::string_view name) {
  const std::optional<recomp::ImageResolution> r = recomp::resolve_image_rule_in_image(image, entry(name).rule);
  return r ? r->found : "not read from the image";
}

// Fills the jump table at `table`: `count` words, each `out` except the
// given cases.
inline void patch_table(Image& image, uint32_t table, uint32_t count, uint32_t first, uint32_t out,
                 std::initializer_list<std::pair<uint32_t, uint32_t>> cases) {
  std::vector<uint32_t> words(count, out);
  for (const auto& [value, code] : cases) words.at(value - first) = code;
  std::memcpy(image.at(table, 4 * count), words.data(), 4 * count);
}

// A loader's descrambling step: descrambler (text, 1, key, &length), after
// a call of another routine with arguments of its own; without it when
// `descrambles` is false.
inline recomp::PeImage descrambling_loader(uint32_t loader, uint32_t descrambler, uint32_t key, bool descrambles) {
  Image image;
  Asm a = image.code(loader);
  a.push(0x11), a.push(0x22), a.push(0x33);
  a.call(kHelpers);
  a.raw({0x83, 0xC4, 0x0C});
  if (descrambles) {
    a.push(0x0012fe00);  // the length's address
    a.push(key);
    a.push8(1);
    a.push(0x0012fe40);  // the text
    a.call(descrambler);
    a.raw({0x83, 0xC4, 0x10});
  }
  a.ret();
  image.code(kHelpers).ret();
  image.code(descrambler).ret();
  return image.build();
}

}  // namespace game::exe::image_rows_test
