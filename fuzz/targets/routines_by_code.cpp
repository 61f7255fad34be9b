// The routines the object library's binding tells apart by the copy's
// code: any bytes at the word, read along its jumps and branches. The
// reading names one of the routines it was given or says what it found,
// and never reads past the code it was given; the one-word accessors'
// reading likewise.
#include <span>

#include "exe/objects/library_binding.h"
#include "fuzz_target.h"
#include "library_code.h"

namespace {

constexpr uint32_t kCode = recomp::fuzz::kLibraryCode;

}  // namespace

namespace recomp::fuzz {

std::vector<std::string> seeds() {
  return {
      // a walk along a list's links calling each object's slots 13, 10 and 11
      std::string("\x56\x57\x8B\xF9\x8B\xB7\x90\x00\x00\x00\x8D\xBF\x8C\x00\x00\x00\x3B\xF7\x74\x23"
                  "\x8B\x4E\x08\x8B\x01\xFF\x50\x34\x8B\x4E\x08\x8B\x01\xFF\x50\x28\x85\xC0\x74\x08"
                  "\x8B\x4E\x08\x8B\x01\xFF\x50\x2C\x8B\x76\x04\x3B\xF7\x75\xDD\x5F\x5E\xC3",
                  58),
      // push 1; a release through the owner; listChanged = 1
      std::string("\x56\x8B\xF1\x6A\x01\x51\x8B\x01\xFF\x50\x1C\x8B\xC8\x8B\x10\xFF\x52\x20"
                  "\xC7\x46\x74\x01\x00\x00\x00\x5E\xC3",
                  27),
      // nothing
      std::string("\xC3", 1),
      // a value's query and its setter
      std::string("\x8B\x41\x70\xC3", 4),
      std::string("\x8B\x44\x24\x04\x89\x41\x70\xC2\x04\x00", 10),
      // a loop on itself
      std::string("\xEB\xFE", 2),
  };
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> code(data, size);
  const game::exe::LibraryImage image = recomp::fuzz::library_code_image(code);
  for (const game::exe::LibraryBinding& b : game::exe::library_bindings()) {
    if (b.kind != game::exe::LibraryPlaceKind::ByCode) continue;
    const game::exe::CodeIdentification found = game::exe::IdentifyRoutineByCode(image, kCode, b.candidates);
    if (found.candidate) FUZZ_CHECK(*found.candidate < b.candidates.size() && found.refused.empty());
    else FUZZ_CHECK(!found.refused.empty());
  }
  const game::exe::AccessorReading accessor = game::exe::ReadAccessor(image, kCode);
  FUZZ_CHECK(accessor.kind <= game::exe::AccessorReading::Other);
  return 0;
}
