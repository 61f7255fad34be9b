// The game-fix options on the command line: whatever the arguments, an
// option's value is one of its choices.
#include "description.h"
#include "fuzz_target.h"
#include "loader/game_description.h"

namespace recomp::fuzz {

// Arguments one a line.
std::vector<std::string> seeds() {
  return {"--mod=frame_limiter:60\n--mod-off=give_up\n--mod-on=give_up\n",
          "--mod=FRAME_LIMITER: original \n--mod=give_up:7\n--mod=give_up:1\n--mod=:\n--mod-on=\n"};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace recomp;
  const std::string_view text = fuzz::as_text(data, size);
  std::vector<std::string> arguments;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    arguments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (const ModOption& option : game::description().mod_options) {
    if (std::optional<uint32_t> value = parse_mod_options(option, arguments))
      FUZZ_CHECK(*value < option.choices.size());
    for (const std::string& argument : arguments)
      if (std::optional<uint32_t> choice = parse_mod_choice(option, argument))
        FUZZ_CHECK(*choice < option.choices.size());
  }
  return 0;
}
