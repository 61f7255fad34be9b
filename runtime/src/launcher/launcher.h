// What the program start asks of the launcher.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loader/game_description.h"

namespace recomp {

// No when RECOMP_SCRIPT holds more than white space, an argument is "--play"
// (any case) or RECOMP_HEADLESS is set at all; otherwise yes.
bool launcher_wanted(const std::vector<std::string>& arguments);
// When the test script's first "launcher:<name>" word asks for it, draws the
// main screen once for these settings and writes it as <name>.png into the
// script's output folder. Reads and writes no settings file.
void launcher_shot(const GameDescription& description, const LauncherSettings& settings);
// Shows the launcher until the user starts the game (the final settings,
// a chosen disc image already unpacked) or closes it (nothing). When no
// window can be opened, the settings with the settings file applied.
std::optional<LauncherSettings> launcher_run(const GameDescription& description,
                                             const LauncherSettings& settings);
// The game's one folder check: a report when the text files don't suit the
// chosen language. `text_key` gives the copy's text key, when it gives one
// (otherwise a scrambled file's key is told from its letters); it is asked
// only for a scrambled file.
std::optional<CheckReport> check_german_texts(const std::string& folder, std::string_view language_label,
                                              const std::function<std::optional<uint8_t>()>& text_key);

}  // namespace recomp
