// The launcher's settings file: whatever it holds, the settings stay inside
// the description's rows and ranges, and the text written for them reads
// back to the same settings.
#include "description.h"
#include "fuzz_target.h"
#include "launcher/settings.h"

namespace recomp::fuzz {
namespace {

// Sizes both lists from the description, one flag per add-on and one choice per mod option, so
// code that indexes them by the description's rows stays in range. Both passes of the target start
// from this.
LauncherSettings defaults(const GameDescription& description) {
  LauncherSettings s;
  s.folder = "game";
  s.add_on_flags.assign(description.add_ons.size(), false);
  for (const ModOption& option : description.mod_options) s.mod_values.push_back(option.default_choice);
  return s;
}

}  // namespace

std::vector<std::string> seeds() {
  const GameDescription& description = game::description();
  LauncherSettings s = defaults(description);
  s.scale = 5;
  s.renderer = 1;
  s.fullscreen = true;
  s.drawing_by_processor = true;
  // The guards cover a description with no add-ons or no mod options, where element 0 would not
  // exist.
  if (!s.add_on_flags.empty()) s.add_on_flags[0] = true;
  if (!s.mod_values.empty()) s.mod_values[0] = 2;
  // The first seed is the writer's own output; the second is hand-made, with a plus sign, mixed
  // line ends, spaces around a value, an empty value and a line with an empty name.
  return {settings_file_text(s, description),
          "scale=+9\r\nlanguage=german\nmod.frame_limiter= 60 \nrenderer=nothing\nfolder=\n=\n"};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace recomp;
  const GameDescription& description = game::description();
  LauncherSettings first = fuzz::defaults(description);
  apply_settings_text(first, description, fuzz::as_text(data, size), {});
  FUZZ_CHECK(first.scale >= 1 && first.scale <= 6);
  FUZZ_CHECK(first.renderer < description.renderers.size());
  FUZZ_CHECK(first.language < description.languages.size());
  // Equal sizes are what let the loop below use one index for both lists.
  FUZZ_CHECK(first.add_on_flags.size() == description.add_ons.size());
  FUZZ_CHECK(first.mod_values.size() == description.mod_options.size());
  for (size_t i = 0; i < first.mod_values.size(); ++i)
    FUZZ_CHECK(first.mod_values[i] < description.mod_options[i].choices.size());

  // Starts from the defaults again, not from a copy of first, so a non-default setting lost in
  // writing or reading shows up as a difference below.
  LauncherSettings second = fuzz::defaults(description);
  apply_settings_text(second, description, settings_file_text(first, description), {});
  FUZZ_CHECK(second.scale == first.scale);
  FUZZ_CHECK(second.renderer == first.renderer);
  FUZZ_CHECK(second.language == first.language);
  FUZZ_CHECK(second.fullscreen == first.fullscreen);
  FUZZ_CHECK(second.drawing_by_processor == first.drawing_by_processor);
  FUZZ_CHECK(second.add_on_flags == first.add_on_flags);
  FUZZ_CHECK(second.mod_values == first.mod_values);
  return 0;
}
