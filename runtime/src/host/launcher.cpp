// The launcher as the program start sees it. The window itself isn't built
// yet: until it is, the game starts with the options the command line gave.
#include "host/launcher.h"

#include <filesystem>

#include "host/script.h"
#include "sys/platform.h"

namespace recomp {

namespace {

bool is_play_switch(std::string_view argument) {
  constexpr std::string_view kPlay = "--play";
  if (argument.size() != kPlay.size()) return false;
  for (size_t i = 0; i < kPlay.size(); ++i) {
    char c = argument[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPlay[i]) return false;
  }
  return true;
}

// The folder part of a path; "." for a bare file name, so the result is
// always usable as a folder.
std::string folder_of(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

bool launcher_wanted(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (is_play_switch(argument)) return false;
  // A test script drives the game itself; one of blanks only is no script.
  if (script_open()->has_content) return false;
  return !sys::get_env("RECOMP_HEADLESS").has_value();
}

void launcher_shot(const GameDescription&, const LauncherSettings&) {}

std::optional<LauncherSettings> launcher_run(const GameDescription&, const LauncherSettings& settings) {
  return settings;
}

std::optional<std::string> program_folder() {
  // Inside an AppImage the running program lies in a temporary mount; the
  // user's files sit next to the image itself.
  if (std::optional<std::string> image = sys::get_env("APPIMAGE"); image && !image->empty()) return folder_of(*image);
  if (std::optional<std::string> program = sys::program_file(); program && !program->empty())
    return folder_of(*program);
  return std::nullopt;
}

}  // namespace recomp
