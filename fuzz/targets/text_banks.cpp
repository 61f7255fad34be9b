// Text bank files: a bank's storage as large as the file, and every line
// "number text" of the file stored into it as the bank's set-text command
// stores it (the script module runs the file). Texts stay inside the
// storage, each with its terminator, and nothing is written behind it.
#include <sstream>

#include "exe/shell/text_banks.h"
#include "fuzz_target.h"
#include "shell/shell_test.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;
using namespace game::exe::test;

constexpr uint32_t kStorage = 0x08100000u;
constexpr uint32_t kLineText = 0x08200000u;
constexpr uint8_t kFree = 0xEE;
constexpr int32_t kBank = 2;

struct Banks : ShellTest {
  void TestBody() override {}

  void run(std::string_view file) {
    const auto size = static_cast<uint32_t>(file.size());
    guest_fill(ctx, kStorage, kFree, size + 64);
    plant32(text_bank(kBank) + kBankLoaded, 1);
    plant32(text_bank(kBank) + kBankStorageSize, size);
    plant32(text_bank(kBank) + kBankStorage, kStorage);
    plant32(text_bank(kBank) + kBankCursor, kStorage);
    guest_fill(ctx, text_bank(kBank) + kBankTexts, 0, 4 * kBankTextCount);
    call(SelectTextBank, kBank);

    std::istringstream lines{std::string(file)};
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      int32_t n = 0;
      if (!(words >> n)) continue;
      std::string text;
      std::getline(words >> std::ws, text);
      plant_cstr(kLineText, text.substr(0, text.find('\0')));
      call(SetBankText, n, kLineText);
    }
    for (uint32_t i = 0; i < 64; ++i) FUZZ_CHECK(ctx.read8(kStorage + size + i) == kFree);
    for (int32_t n = 0; n < kBankTextCount; ++n) {
      const uint32_t at = call(GetBankText, n);
      if (at == 0) continue;
      FUZZ_CHECK(at >= kStorage && at < kStorage + size);
      FUZZ_CHECK(guest_text(at).size() < kStorage + size - at);
    }
  }
};

}  // namespace

std::vector<std::string> seeds() {
  return {"3 Attack\r\n0 Move\r\n399 Last one\r\n", "5 first\n5 replaced by a longer one\n-1 x\n400 y\n5\n",
          "1 " + std::string(300, 'a') + "\n2 b\n"};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static recomp::fuzz::Banks banks;  // one guest for the whole run: each input sets the bank anew
  banks.run(recomp::fuzz::as_text(data, size));
  return 0;
}
