// Tests of the engine binding: a fixture whose "engine library" is 86 planted
// entry points, recording fakes that note every call in one ordered log, with
// the C runtime, wsprintfA and the kernel32 file functions (over a temporary
// game folder) behind the executable's import slots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "exe/engine_binding/engine_binding.h"
#include "guest_test.h"

namespace game::exe::test {

// Where the planted library's entry of ordinal n lies.
constexpr uint32_t planted_entry(int ordinal) { return 0x0D000000u + 16u * static_cast<uint32_t>(ordinal); }
inline constexpr uint32_t kPlantedLibrary = 0x0C000000u;  // its module handle
inline constexpr uint32_t kLibraryName = 0x08000000u;
inline constexpr uint32_t kOtherName = 0x08000100u;

class EngineBindingTest : public recomp::testkit::GuestTest {
 public:
  // The fault guard each logged call ran inside (one a call, in order): the
  // scope table and try level of the record fs:[0] named, or no record (0
  // and -1) where the chain was what the test started with.
  struct Guard {
    uint32_t scope_table = 0, try_level = 0xFFFFFFFFu;
    bool operator==(const Guard&) const = default;
  };

 protected:
  EngineBindingTest();
  ~EngineBindingTest() override;

  // The ordinal texts the binding reads, "1" to "86".
  void plant_ordinal_texts();
  // Fills every engine slot with the planted library's entries, as a
  // successful binding leaves them.
  void bind_slots();
  // The fake at the planted entry of `ordinal` (it records into `log`).
  recomp::testkit::Fake& entry(int ordinal) { return *entries_.at(ordinal); }
  std::vector<std::string> log;   // the names of the calls, in order
  std::vector<Guard> guards;
  Guard current_guard(recomp::GuestContext& c) const;
  static const char* entry_name(int ordinal);

  // LoadLibraryA answers kPlantedLibrary for the text at kLibraryName, else 0;
  // GetProcAddress answers the planted entry unless the ordinal is missing.
  std::vector<int> missing_ordinals;
  int free_library_calls = 0;

  // Files of the game folder (the texture data file).
  void write_file(const std::string& name, const std::string& bytes);
  std::string guest_text(uint32_t at) { return recomp::read_guest_bytes_until_nul(ctx, at, 4096); }
  int blocks_in_use();

 private:
  std::map<int, recomp::testkit::Fake*> entries_;
  std::filesystem::path folder_;
  uint32_t outer_chain_ = 0;
};

inline std::ostream& operator<<(std::ostream& os, const EngineBindingTest::Guard& g) {
  return os << "{scope " << std::hex << g.scope_table << ", try level " << g.try_level << std::dec << "}";
}

}  // namespace game::exe::test
