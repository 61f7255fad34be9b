// Where the launcher keeps its choices between runs, and how they are read
// and written: a small text file of "key=value" lines. It lives beside the
// program as "settings.ini" when that file is the launcher's own (it starts
// with the header line) or doesn't exist yet; otherwise as "launcher.ini" in
// the user's preference folder.
//
// The record itself, `LauncherSettings`, is declared with the game
// description (loader/game_description.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/status.h"
#include "loader/game_description.h"

namespace recomp {

// The first line of every file the launcher writes; a "settings.ini" beside
// the program that starts with it (and a line feed) is the launcher's own.
inline constexpr std::string_view kSettingsHeader = "; Launcher settings for this recompiled game";
// The organisation under which the preference folder is asked for.
inline constexpr std::string_view kPreferenceOrganisation = "Ostrevane";

// "settings.ini" in the program's folder when it is the launcher's own file
// or doesn't exist at all; nothing when there is no program folder or the
// file there is someone else's (or can't be read).
std::optional<std::string> portable_settings_path();

// "launcher.ini" in the user's preference folder for `application` (SDL's
// preference folder of the organisation above); nothing when SDL can't be
// loaded or gives no folder. An SDL without SDL_GetPrefPath stops the run.
std::optional<std::string> launcher_settings_path(std::string_view application);

// A line of a settings file that wasn't taken as written: its number
// (from 1), the line as written (trimmed), and what was done instead
// ("the 3D resolution is a number from 1 to 6: 3 is kept").
struct SettingsProblem {
  size_t line = 0;
  std::string text;
  std::string instead;
};

// Applies the lines of a settings file to `settings`. `arguments` are the
// program's arguments without the program: settings the command line gives
// (a folder, "--renderer=", "--language=", "--drawing=", a game-fix option)
// are not overridden by the file. A value a line can't take (a folder that
// isn't there, a word the setting doesn't know, an unknown key) changes
// nothing but that line's setting, which keeps what it had (a game fix: its
// default); each such line is given back.
std::vector<SettingsProblem> apply_settings_text(LauncherSettings& settings, const GameDescription& description,
                                                 std::string_view text, const std::vector<std::string>& arguments);
// The note for one of them: "PATH, line 4: scale=abc: the 3D resolution
// ...". And the page's warning for all of a file's: the file's name with
// the line's number (or how many lines), and the first line as written.
std::string settings_problem_note(const std::string& path, const SettingsProblem& problem);
LauncherWarning settings_problems_warning(const std::string& path, const std::vector<SettingsProblem>& problems);

// Reads the settings file (the portable one, else the preference folder's)
// and applies it; a missing, unreadable or non-UTF-8 file changes nothing.
// The path of the file applied, or nothing; `problems`, when given,
// receives the lines not taken as written.
std::optional<std::string> load_launcher_settings(LauncherSettings& settings, const GameDescription& description,
                                                  const std::vector<std::string>& arguments,
                                                  std::vector<SettingsProblem>* problems = nullptr);
// The same with the program's own arguments (sys::program_arguments).
std::optional<std::string> load_launcher_settings(LauncherSettings& settings, const GameDescription& description);

// What a settings file replaced of what the command line asked: the file's
// scale, fullscreen and add-on lines stand over "--scale=", "--window" (or
// "--fullscreen") and an add-on's switch. Each entry is the argument as
// given and what the file made of it ("--scale=2", "scale 3"); `asked` is the
// record before the file was applied, `loaded` after.
struct ReplacedArgument {
  std::string argument;
  std::string now;
};
std::vector<ReplacedArgument> replaced_arguments(const LauncherSettings& asked, const LauncherSettings& loaded,
                                                 const GameDescription& description,
                                                 const std::vector<std::string>& arguments);
// The line that says so: "the settings saved in PATH replace --scale=2 with
// scale 3 and --addon with Brakkenvald off; the launcher's page shows what
// starts".
std::string replaced_arguments_note(const std::string& path, const std::vector<ReplacedArgument>& replaced);

// The whole text of the settings file for `settings`.
std::string settings_file_text(const LauncherSettings& settings, const GameDescription& description);

// Writes the settings file: beside the program when the portable path is
// given and the write succeeds, else into the preference folder. Each write
// goes to a temporary file that then replaces the old one. True when one of
// the writes succeeded; `tried`, when given, receives every path tried.
bool save_launcher_settings(const LauncherSettings& settings, const GameDescription& description,
                            std::vector<std::string>* tried = nullptr);

}  // namespace recomp
