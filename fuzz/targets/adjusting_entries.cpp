// The this-adjusting entries the object library's binding reads in the
// copy's code: any bytes at the entry, and at the places it jumps to. What
// the reader accepts must be a routine it was told of, and it never reads
// past the code it was given.
#include <span>

#include "exe/objects/library_binding.h"
#include "fuzz_target.h"
#include "library_code.h"

namespace {

constexpr uint32_t kCode = recomp::fuzz::kLibraryCode;
constexpr uint32_t kRoutine = 0x401800u;

}  // namespace

namespace recomp::fuzz {

std::vector<std::string> seeds() {
  return {
      // sub ecx, 112; jmp 0x401800
      std::string("\x83\xE9\x70\xE9\xF8\x07\x00\x00", 8),
      // sub ecx, [ecx-4]; sub ecx, 284; jmp 0x401800
      std::string("\x2B\x49\xFC\x81\xE9\x1C\x01\x00\x00\xE9\xF2\x07\x00\x00", 14),
      // add ecx, -8; jmp 0x401010, where sub ecx, 4; jmp 0x401800
      std::string("\x83\xC1\xF8\xE9\x08\x00\x00\x00", 8) + std::string(8, '\xCC') +
          std::string("\x83\xE9\x04\xE9\xE8\x07\x00\x00", 8),
      // a routine, no entry
      std::string("\x55\x8B\xEC\x5D\xC3", 5),
  };
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> code(data, size);
  const game::exe::LibraryImage image = recomp::fuzz::library_code_image(code);
  const game::exe::AdjustingEntryRead read =
      game::exe::ReadAdjustingEntry(image, [](uint32_t address) { return address == kRoutine; }, kCode);
  if (read.entry) FUZZ_CHECK(read.entry->routine == kRoutine);
  else FUZZ_CHECK(!read.refused.empty());
  return 0;
}
