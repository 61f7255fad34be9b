// The registry file: every value that loads must come back unchanged from a
// save and a load, and the text written must read back to the same text.
#include "fuzz_target.h"
#include "advapi32/registry.h"

namespace recomp::fuzz {

std::vector<std::string> seeds() {
  RegistryStore store;
  store.values["Software\\Game\\Volume"] = {4, {1, 0, 0, 0}};
  store.values["Software\\Game\\Caf\xC3\xA9"] = {1, {'a', 0}};
  store.values["Software\\Game\\a=b"] = {3, {}};
  store.values["Software\\Game\\two\nlines\r"] = {3, {2}};
  store.values["Software\\Game\\Bad\xFF%"] = {3, {3, 4}};
  return {registry_file_text(store), "Game\\Odd=3:0a0b0\nGame\\Plus=+4:+f0A\r\nno equals\nGame\\x%zz=%3:01\n"};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  recomp::RegistryStore first;
  recomp::read_registry_text(first, recomp::fuzz::as_text(data, size));
  const std::string text = recomp::registry_file_text(first);
  recomp::RegistryStore second;
  recomp::read_registry_text(second, text);
  FUZZ_CHECK(second.values == first.values);
  FUZZ_CHECK(recomp::registry_file_text(second) == text);
  return 0;
}
