// The options file: whatever it holds, loading keeps to the options record,
// leaves its name terminated, closes the file, and what is saved then loads
// back to the same record.
#include "exe/display/options.h"
#include "exe/shell/data_paths.h"
#include "exe/display/options_panel.h"
#include "exe/shell/text_banks.h"
#include "fuzz_target.h"
#include "shell/file_builders.h"
#include "shell/shell_test.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;
using namespace game::exe::test;

constexpr uint32_t kDefaultName = 0x08003000u;
constexpr uint8_t kCanary = 0x77;

struct Options : ShellTest {
  Options() {
    plant_cstr(kOptionsFileName, "options.cfg");
    stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
    stand_in(ToggleOptionB, [](GuestContext&, uint8_t) {});
    plant32(text_bank(3) + kBankLoaded, 1);
    plant32(bank_text_slot(3, 198), plant_cstr(kDefaultName, "Player"));
    plant32(kCurrentTextBank, 1);
  }
  void TestBody() override {}

  void run(std::string_view file) {
    for (uint32_t i = 0; i < kOptionsRecordSize; ++i) plant8(kOptionsRecord + i, 0x5A);
    plant8(kOptionsRecord + kOptionsRecordSize, kCanary);
    write_file("options.cfg", std::string(file));
    if (call(LoadOptionsFile) == 0) return;
    FUZZ_CHECK(ctx.read8(kOptionsRecord + kOptionsRecordSize) == kCanary);
    FUZZ_CHECK(guest_text(kOptionsName).size() < 64);
    const std::string loaded = guest_bytes(kOptionsRecord, kOptionsRecordSize);
    FUZZ_CHECK(call(SaveOptionsFile) == 1);
    FUZZ_CHECK(call(LoadOptionsFile) == 1);
    FUZZ_CHECK(guest_bytes(kOptionsRecord, kOptionsRecordSize) == loaded);
  }
};

}  // namespace

std::vector<std::string> seeds() {
  using game::exe::test::le32;
  std::string full;
  for (int32_t v : {1, 25000, 0, -512, -512, -512, 0, 1, 2, 2, 3}) full += le32(static_cast<uint32_t>(v));
  return {full + "Player" + std::string(58, '\0'), full.substr(0, 40), full + std::string(64, 'N'),
          std::string(120, 'z')};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static recomp::fuzz::Options options;  // one guest for the whole run: each input sets the record anew
  options.run(recomp::fuzz::as_text(data, size));
  return 0;
}
