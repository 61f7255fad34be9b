// What the program start asks of the launcher.
#pragma once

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
// chosen language.
std::optional<CheckReport> check_german_texts(const std::string& folder, std::string_view language_label);

}  // namespace recomp
