// Tests of the engine libraries, compiled once per library (ENGINE_TEST_F):
// a fixture whose support library is KOSTRAB's own exports over the kernel32
// file emulation and a temporary game folder, whose error reports are
// recorded, and whose other library's data is filled with guard bytes that
// every test expects to find untouched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/module.h"
#include "engine/startup/startup.h"
#include "engine_build_test.h"
#include "guest_test.h"
#include "little_endian.h"

namespace game::engine::ENGINE_NS::test {

// The other library of this build.
using OtherLibrary = std::conditional_t<Library::kGlide, Kovra, Kosvelt>;

// The span of a library's data the engine's code writes.
template <class L>
struct DataSpan {
  static constexpr uint32_t kBegin = L::kModuleBase + (L::kGlide ? 0x10000u : 0x14000u);
  static constexpr uint32_t kEnd = L::kModuleBase + (L::kGlide ? 0x96700u : 0x99200u);
};

using recomp::testkit::Fake;

inline constexpr uint32_t kParams = 0x08000000u;  // an EngineParams record
inline constexpr uint8_t kGuard = 0xA5;

class EngineTest : public recomp::testkit::GuestTest {
 protected:
  EngineTest();
  ~EngineTest() override;

  void write_file(const std::string& name, const std::string& bytes);
  void remove_file(const std::string& name);
  std::string read_file(const std::string& name);
  std::string guest_text(uint32_t at) { return recomp::read_guest_bytes_until_nul(ctx, at, 70000); }
  // The texts of the library image the start-up uses: file names, messages
  // ("<name of the message>:"), the closing texts.
  void plant_image_texts();
  // EngineParams with the three directories empty (the game folder).
  void plant_params(int32_t slot_count = 25);
  // The error texts LibReportError was handed, and the quiet words.
  std::vector<std::string> reports;
  std::vector<int32_t> quiet_words;
  bool other_library_untouched();

 private:
  std::filesystem::path folder_;
};

// Builders of the engine's data files.
using recomp::testkit::le32;
std::string resource_record(const std::string& name, uint32_t offset, uint8_t ignored = 0);
std::string dbin(const std::vector<std::tuple<int32_t, std::string, int32_t, int32_t>>& entries, int32_t count = -1);

}  // namespace game::engine::ENGINE_NS::test
