// Small 32-bit PE files made by hand for the loader's tests: one section at
// relative address 0x1000 that the builder fills with whatever the test adds
// (code bytes, export and import tables, relocation blocks), optional
// further sections, and the headers the loader reads.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_folder.h"

namespace recomp::testkit {

class PeBuilder {
 public:
  static constexpr uint32_t kHeader = 0x40;         // "PE\0\0" here
  static constexpr uint32_t kSectionTable = 0x138;  // kHeader + 24 + 0xE0
  static constexpr uint32_t kHeadersSize = 0x200;
  static constexpr uint32_t kMainRva = 0x1000;

  struct ExportRow {
    std::optional<std::string> name;
    uint32_t rva = 0;                      // 0: a hole in the address table
    std::optional<std::string> forwarder;  // "OTHER.Function": the address points into the directory
  };
  struct ImportRow {
    std::optional<std::string> name;  // none: by ordinal
    uint16_t ordinal = 0;
  };
  struct ImportLibrary {
    std::string dll;
    std::vector<ImportRow> rows;
  };
  // An import address table word at a relative address of the caller's
  // choosing, and what the loader binds it to.
  struct PlacedImport {
    uint32_t rva = 0;
    std::string dll;
    std::optional<std::string> name;  // none: by ordinal
    uint16_t ordinal = 0;
  };
  struct ExtraSection {
    uint32_t rva = 0;
    uint32_t virtual_size = 0;
    std::vector<uint8_t> raw;  // written at the end of the file
    bool raw_offset_zero = false;
    uint32_t characteristics = 0xC0000040;  // initialised data, read, write
  };

  PeBuilder(uint32_t base, bool library) : base_(base), library_(library) {}

  uint32_t base() const { return base_; }

  // ---- the main section's contents ----
  uint32_t here() const { return kMainRva + static_cast<uint32_t>(data_.size()); }
  uint32_t add_bytes(const std::vector<uint8_t>& bytes) {
    const uint32_t at = here();
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return at;
  }
  uint32_t add_dword(uint32_t v) { return add_bytes({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
  uint32_t add_word(uint16_t v) { return add_bytes({uint8_t(v), uint8_t(v >> 8)}); }
  uint32_t add_text(std::string_view s) {
    const uint32_t at = here();
    data_.insert(data_.end(), s.begin(), s.end());
    data_.push_back(0);
    return at;
  }
  void align(uint32_t n) {
    while (data_.size() % n) data_.push_back(0);
  }
  void patch_dword(uint32_t rva, uint32_t v) { std::memcpy(&data_[rva - kMainRva], &v, 4); }
  void patch_bytes(uint32_t rva, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), data_.begin() + (rva - kMainRva));
  }

  void set_entry(uint32_t rva) { entry_ = rva; }

  // An export directory; returns its relative address.
  uint32_t exports(uint32_t ordinal_base, const std::vector<ExportRow>& rows) {
    align(4);
    const uint32_t dir = add_bytes(std::vector<uint8_t>(40, 0));
    const uint32_t functions = here();
    for (size_t i = 0; i < rows.size(); ++i) add_dword(0);
    std::vector<std::pair<uint32_t, uint16_t>> names;  // (name text, index)
    for (size_t i = 0; i < rows.size(); ++i) {
      uint32_t target = rows[i].rva;
      if (rows[i].forwarder) target = add_text(*rows[i].forwarder);
      patch_dword(functions + 4 * static_cast<uint32_t>(i), target);
      if (rows[i].name) names.push_back({add_text(*rows[i].name), static_cast<uint16_t>(i)});
    }
    align(4);
    const uint32_t name_table = here();
    for (auto& n : names) add_dword(n.first);
    const uint32_t ordinal_table = here();
    for (auto& n : names) add_word(n.second);
    align(4);
    patch_dword(dir + 16, ordinal_base);
    patch_dword(dir + 20, static_cast<uint32_t>(rows.size()));
    patch_dword(dir + 24, static_cast<uint32_t>(names.size()));
    patch_dword(dir + 28, functions);
    patch_dword(dir + 32, name_table);
    patch_dword(dir + 36, ordinal_table);
    export_dir_ = {dir, here() - dir};
    return dir;
  }

  // An import directory with its lookup and address tables; returns, for
  // each library, the relative address of its import address table.
  std::vector<uint32_t> imports(const std::vector<ImportLibrary>& libraries, bool terminated = true) {
    align(4);
    std::vector<uint32_t> lookups, iats, dll_names;
    for (const ImportLibrary& lib : libraries) {
      dll_names.push_back(add_text(lib.dll));
      align(4);
      std::vector<uint32_t> entries;
      for (const ImportRow& r : lib.rows) {
        if (r.name) {
          align(2);
          const uint32_t hint = add_word(0);
          add_text(*r.name);
          entries.push_back(hint);
        } else {
          entries.push_back(0x80000000u | r.ordinal);
        }
      }
      align(4);
      lookups.push_back(here());
      for (uint32_t e : entries) add_dword(e);
      add_dword(0);
      iats.push_back(here());
      for (uint32_t e : entries) add_dword(e);
      add_dword(0);
    }
    const uint32_t dir = here();
    for (size_t i = 0; i < libraries.size(); ++i) {
      add_dword(lookups[i]);
      add_dword(0);
      add_dword(0);
      add_dword(dll_names[i]);
      add_dword(iats[i]);
    }
    if (terminated) add_bytes(std::vector<uint8_t>(20, 0));
    import_dir_ = {dir, here() - dir};
    return iats;
  }

  // An import directory whose address table words lie where the module's
  // code reads them: each word at its given relative address, inside the main
  // section's data or an extra section's raw bytes (written when the file is
  // built). In address order, every run of consecutive words of one library
  // gets one descriptor, and the word after a run stays 0 as its end. The
  // descriptors, lookup tables and names are added here; returns the
  // directory's relative address.
  uint32_t placed_imports(std::vector<PlacedImport> words) {
    std::sort(words.begin(), words.end(), [](const PlacedImport& a, const PlacedImport& b) { return a.rva < b.rva; });
    std::vector<std::vector<const PlacedImport*>> runs;
    for (size_t i = 0; i < words.size(); ++i) {
      const PlacedImport& w = words[i];
      if (w.rva % 4 != 0) throw std::invalid_argument("placed import word not on a word boundary");
      if (i > 0 && words[i - 1].rva + 4 > w.rva) throw std::invalid_argument("two placed import words overlap");
      if (i > 0 && words[i - 1].rva + 4 == w.rva && words[i - 1].dll != w.dll)
        throw std::invalid_argument("placed import words of two libraries side by side: no room for a run's end");
      if (runs.empty() || runs.back().back()->rva + 4 != w.rva) runs.emplace_back();
      runs.back().push_back(&w);
    }
    align(4);
    std::vector<uint32_t> lookups, dll_names;
    for (const auto& run : runs) {
      dll_names.push_back(add_text(run.front()->dll));
      std::vector<uint32_t> entries;
      for (const PlacedImport* w : run) {
        if (w->name) {
          align(2);
          entries.push_back(add_word(0));
          add_text(*w->name);
        } else {
          entries.push_back(0x80000000u | w->ordinal);
        }
      }
      align(4);
      lookups.push_back(here());
      for (size_t i = 0; i < run.size(); ++i) {
        add_dword(entries[i]);
        placed_words_.push_back({run[i]->rva, entries[i]});
      }
      add_dword(0);
    }
    const uint32_t dir = here();
    for (size_t i = 0; i < runs.size(); ++i) {
      add_dword(lookups[i]);
      add_dword(0);
      add_dword(0);
      add_dword(dll_names[i]);
      add_dword(runs[i].front()->rva);
    }
    add_bytes(std::vector<uint8_t>(20, 0));
    import_dir_ = {dir, here() - dir};
    return dir;
  }

  // Base relocation blocks: (page, entries).
  uint32_t relocations(const std::vector<std::pair<uint32_t, std::vector<uint16_t>>>& blocks) {
    align(4);
    const uint32_t dir = here();
    for (auto& [page, entries] : blocks) {
      add_dword(page);
      add_dword(8 + 2 * static_cast<uint32_t>(entries.size()));
      for (uint16_t e : entries) add_word(e);
    }
    reloc_dir_ = {dir, here() - dir};
    return dir;
  }
  void set_reloc_dir(uint32_t rva, uint32_t size) { reloc_dir_ = {rva, size}; }
  void set_import_dir(uint32_t rva, uint32_t size) { import_dir_ = {rva, size}; }
  uint32_t import_dir() const { return import_dir_.first; }

  void add_section(ExtraSection s) { extra_.push_back(std::move(s)); }
  // Room the main section takes in the image beyond its data.
  void set_main_virtual_size(uint32_t size) { main_virtual_size_ = size; }

  // ---- the file ----
  std::vector<uint8_t> build() const {
    const uint32_t main_raw = align_up(static_cast<uint32_t>(data_.size()), 0x200);
    uint32_t image_end = kMainRva + align_up(std::max<uint32_t>(main_virtual_size_, std::max<uint32_t>(main_raw, 1)), 0x1000);
    for (const ExtraSection& s : extra_)
      image_end = std::max(image_end, s.rva + align_up(std::max<uint32_t>(s.virtual_size, 1), 0x1000));

    std::vector<uint8_t> f(kHeadersSize + main_raw, 0);
    put16(f, 0, 0x5A4D);
    put32(f, 60, kHeader);
    put32(f, kHeader, 0x00004550);
    put16(f, kHeader + 4, 0x14C);
    put16(f, kHeader + 6, static_cast<uint16_t>(1 + extra_.size()));
    put16(f, kHeader + 20, 0xE0);
    put16(f, kHeader + 22, library_ ? 0x2102 : 0x0102);
    put16(f, kHeader + 24, 0x10B);
    put32(f, kHeader + 40, entry_);
    put32(f, kHeader + 52, base_);
    put32(f, kHeader + 56, 0x1000);
    put32(f, kHeader + 60, 0x200);
    put32(f, kHeader + 80, image_end);
    put32(f, kHeader + 84, kHeadersSize);
    put32(f, kHeader + 116, 16);
    put32(f, kHeader + 120, export_dir_.first);
    put32(f, kHeader + 124, export_dir_.second);
    put32(f, kHeader + 128, import_dir_.first);
    put32(f, kHeader + 132, import_dir_.second);
    put32(f, kHeader + 160, reloc_dir_.first);
    put32(f, kHeader + 164, reloc_dir_.second);

    section_header(f, 0, std::max<uint32_t>(main_virtual_size_, static_cast<uint32_t>(data_.size())), kMainRva,
                   main_raw, kHeadersSize, 0xE0000060);  // code and data, read, write, execute
    std::copy(data_.begin(), data_.end(), f.begin() + kHeadersSize);
    std::vector<uint32_t> extra_offsets;
    for (size_t i = 0; i < extra_.size(); ++i) {
      const ExtraSection& s = extra_[i];
      const auto offset = static_cast<uint32_t>(f.size());
      extra_offsets.push_back(offset);
      f.insert(f.end(), s.raw.begin(), s.raw.end());
      section_header(f, 1 + static_cast<uint32_t>(i), s.virtual_size, s.rva, static_cast<uint32_t>(s.raw.size()),
                     s.raw_offset_zero ? 0 : offset, s.characteristics);
    }
    for (const auto& [rva, value] : placed_words_) {
      std::optional<uint32_t> offset;
      if (rva >= kMainRva && rva - kMainRva + 4 <= data_.size()) offset = kHeadersSize + (rva - kMainRva);
      for (size_t i = 0; i < extra_.size() && !offset; ++i)
        if (!extra_[i].raw_offset_zero && rva >= extra_[i].rva && rva - extra_[i].rva + 4 <= extra_[i].raw.size())
          offset = extra_offsets[i] + (rva - extra_[i].rva);
      if (!offset) throw std::logic_error("placed import word outside every section's bytes");
      put32(f, *offset, value);
    }
    return f;
  }

  static void put16(std::vector<uint8_t>& f, uint32_t at, uint16_t v) { std::memcpy(&f[at], &v, 2); }
  static void put32(std::vector<uint8_t>& f, uint32_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); }
  static void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  static uint32_t align_up(uint32_t v, uint32_t n) { return (v + n - 1) / n * n; }
  static void section_header(std::vector<uint8_t>& f, uint32_t index, uint32_t virtual_size, uint32_t rva,
                             uint32_t raw_size, uint32_t raw_offset, uint32_t characteristics) {
    const uint32_t at = kSectionTable + 40 * index;
    put32(f, at + 8, virtual_size);
    put32(f, at + 12, rva);
    put32(f, at + 16, raw_size);
    put32(f, at + 20, raw_offset);
    put32(f, at + 36, characteristics);
  }

  uint32_t base_;
  bool library_;
  uint32_t entry_ = 0;
  uint32_t main_virtual_size_ = 0;
  std::vector<uint8_t> data_;
  std::pair<uint32_t, uint32_t> export_dir_{0, 0}, import_dir_{0, 0}, reloc_dir_{0, 0};
  std::vector<ExtraSection> extra_;
  std::vector<std::pair<uint32_t, uint32_t>> placed_words_;  // (relative address, value)
};

// Machine code written by hand into the builder's code section.
class Assembler {
 public:
  explicit Assembler(PeBuilder& b) : b_(b) {}
  uint32_t at() const { return b_.base() + b_.here(); }
  void raw(const std::vector<uint8_t>& bytes) { b_.add_bytes(bytes); }
  void word(uint32_t v) { b_.add_dword(v); }
  void push(uint32_t v) { raw({0x68}), word(v); }
  void call(uint32_t target) { raw({0xE8}), word(target - (at() + 4)); }
  void call_word(uint32_t word_address) { raw({0xFF, 0x15}), word(word_address); }
  void ret() { raw({0xC3}); }
  // A forward branch: the opcode bytes, then a 32-bit offset patched by land().
  uint32_t branch(const std::vector<uint8_t>& opcode) {
    raw(opcode);
    const uint32_t slot = b_.here();
    word(0);
    return slot;
  }
  void land(uint32_t slot) { b_.patch_dword(slot, at() - (b_.base() + slot + 4)); }
  // The C runtime's loop over an initializer table, as a C start-up calls
  // it (begin, end on the stack; the caller removes them): every word of
  // [begin, end) that is not 0 is called. Returns its address.
  uint32_t initializer_loop() {
    const uint32_t loop = at();
    raw({0x56});                    // push esi
    raw({0x8B, 0x74, 0x24, 0x08});  // mov esi, [esp + 8]
    raw({0x3B, 0x74, 0x24, 0x0C});  // cmp esi, [esp + 12]
    raw({0x73, 0x0D});              // jae done
    raw({0x8B, 0x06});              // mov eax, [esi]
    raw({0x85, 0xC0});              // test eax, eax
    raw({0x74, 0x02});              // je next
    raw({0xFF, 0xD0});              // call eax
    raw({0x83, 0xC6, 0x04});        // next: add esi, 4
    raw({0xEB, 0xED});              // jmp to the cmp
    raw({0x5E});                    // done: pop esi
    ret();
    return loop;
  }

 private:
  PeBuilder& b_;
};

// A whole small 32-bit Windows program (or library) whose one section holds
// `text`: a module file the game-file checks take as one, its bytes (and so
// its digest) told apart by the text.
inline std::string small_module(std::string_view text, bool library = false, uint32_t base = 0x400000) {
  PeBuilder b(base, library);
  b.add_text(text);
  const std::vector<uint8_t> bytes = b.build();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace recomp::testkit
