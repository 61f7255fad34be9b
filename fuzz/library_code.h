// The object library's code readers see a fuzz input as the executable's
// code from `kCode` on, and nothing else as code.
#pragma once

#include <cstdint>
#include <span>

#include "exe/objects/library_binding.h"

namespace recomp::fuzz {

inline constexpr uint32_t kLibraryCode = 0x401000u;

inline game::exe::LibraryImage library_code_image(std::span<const uint8_t> code) {
  return {[](uint32_t) { return true; },
          [code](uint32_t address) { return address >= kLibraryCode && address - kLibraryCode < code.size(); },
          [code](uint32_t address) {
            if (address < kLibraryCode || address - kLibraryCode >= code.size()) return std::span<const uint8_t>();
            return code.subspan(address - kLibraryCode);
          }};
}

}  // namespace recomp::fuzz
