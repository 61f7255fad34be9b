// What the tests of the synthetic game's files share: the game's own readers
// run on the files in a folder, with the image-data entries that name them
// pointed at planted texts and the import words the readers call through
// bound to the runtime's functions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crt/crt.h"
#include "exe/common/guest_format.h"
#include "exe/common/image_data.h"
#include "exe/display/bitmaps.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/process.h"
#include "exe/shell/text_banks.h"
#include "loader/imports.h"
#include "synthetic_game.h"

namespace game::synthetic {

template <class Base>
class SyntheticFixture : public Base {
 protected:
  ~SyntheticFixture() override {
    for (const auto& [word, before] : planted_) *word = before;
  }

  // Points each named image-data entry at its text, planted from `at` on,
  // `stride` bytes apart; the entries get their values back afterwards.
  void plant_image_texts(const std::vector<std::pair<std::string, std::string>>& texts, uint32_t at,
                         uint32_t stride) {
    for (const auto& [name, text] : texts) {
      const auto& entries = exe::image_entries();
      const auto entry =
          std::find_if(entries.begin(), entries.end(), [&](const exe::ImageEntry& e) { return e.name == name; });
      if (entry == entries.end()) {
        ADD_FAILURE() << "no image-data entry " << name;
        continue;
      }
      uint32_t* word = entry->word() + entry->index;
      planted_.emplace_back(word, *word);
      *word = this->plant_cstr(at, text);
      at += stride;
    }
  }

  // The tables the synthetic executable holds in its code section.
  void plant_code_tables() {
    for (const auto& [address, bytes] : code_tables())
      recomp::copy_to_guest(this->ctx, address, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  // The address of an image-data entry's text: the fixed one of a given
  // entry, the planted one of an entry read from the code.
  uint32_t image_text(const char* name) {
    for (const exe::ImageEntry& e : exe::image_entries()) {
      if (e.name != std::string(name)) continue;
      return e.rule.kind == recomp::ImageEntryKind::Given ? e.rule.address : *(e.word() + e.index);
    }
    ADD_FAILURE() << "no image-data entry " << name;
    return 0;
  }

  // The functions the game's file, text and memory routines call through
  // import words: kernel32's files, wsprintfA and the C runtime's, this one
  // installed at `crt_base`.
  void plant_file_imports(uint32_t crt_base) {
    auto kernel32 = [this](uint32_t slot, const char* name) {
      this->plant32(slot, this->plant_import(std::string("kernel32.dll!") + name, recomp::kernel32_resolve(name)));
    };
    kernel32(exe::kCreateFileASlot, "CreateFileA");
    kernel32(exe::kReadFileSlot, "ReadFile");
    kernel32(exe::kGetFileSizeSlot, "GetFileSize");
    kernel32(exe::kCloseHandleSlot, "CloseHandle");
    kernel32(exe::kSetFilePointerSlot, "SetFilePointer");
    kernel32(exe::kLlseekSlot, "_llseek");
    kernel32(exe::kWriteFileSlot, "WriteFile");
    this->plant32(exe::kWsprintfASlot,
                  this->plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    const auto crt = recomp::crt_install_for_tests(this->ctx, crt_base);
    this->plant32(exe::kMallocSlot, crt.at("malloc"));
    this->plant32(exe::kFreeSlot, crt.at("free"));
    this->plant32(exe::kFtolSlot, crt.at("_ftol"));
    this->plant32(exe::kSprintfSlot,
                  this->plant_import("msvcrt.dll!sprintf", recomp::crt_function("msvcrt.dll", "sprintf")));
    this->plant32(exe::kAtoiSlot, this->plant_import("msvcrt.dll!atoi", recomp::crt_function("msvcrt.dll", "atoi")));
  }

 private:
  std::vector<std::pair<uint32_t*, uint32_t>> planted_;  // the image-data words and what they held
};

}  // namespace game::synthetic
