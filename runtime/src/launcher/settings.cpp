// The launcher's settings file: found beside the program or in the user's
// preference folder, read once before the launcher opens, written once when
// the game is started.
#include "launcher/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "disc/disc.h"
#include "host/heap.h"
#include "launcher/launcher.h"
#include "launcher/status.h"
#include "video/sdl.h"
#include "loader/game_files.h"
#include "sys/host_files.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace recomp {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPortableName = "settings.ini";
constexpr std::string_view kPreferenceName = "launcher.ini";
constexpr uint32_t kMinScale = 1;
constexpr uint32_t kMaxScale = 6;

// The whole file when it can be read and is well-formed UTF-8.
std::optional<std::string> read_text_file(const std::string& path) {
  std::FILE* file = sys::open_stdio_file(path, "rb");
  if (!file) return std::nullopt;
  std::string text;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(file);
  std::fclose(file);
  if (failed || !is_valid_utf8(text)) return std::nullopt;
  return text;
}

// The index of the first row whose label, or else whose switch, is `value`
// (ASCII case ignored).
std::optional<uint32_t> find_switch_row(const std::vector<SwitchRow>& rows, std::string_view value) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (equal_ignoring_ascii_case(value, rows[i].label)) return static_cast<uint32_t>(i);
  for (size_t i = 0; i < rows.size(); ++i)
    if (equal_ignoring_ascii_case(value, rows[i].switch_text)) return static_cast<uint32_t>(i);
  return std::nullopt;
}

bool any_argument(const std::vector<std::string>& arguments, bool (*test)(std::string_view)) {
  for (const std::string& a : arguments)
    if (test(a)) return true;
  return false;
}

}  // namespace

std::optional<std::string> portable_settings_path() {
  const std::optional<std::string> folder = program_folder();
  if (!folder) return std::nullopt;
  const std::string path = sys::path_text(sys::to_path(*folder) / sys::to_path(kPortableName));
  if (std::optional<std::string> text = read_text_file(path))
    return (std::string_view(*text).starts_with(kSettingsHeader) && text->size() > kSettingsHeader.size() &&
            (*text)[kSettingsHeader.size()] == '\n')
               ? std::optional<std::string>(path)
               : std::nullopt;
  // Not readable: free to create when nothing is there; a folder of that
  // name, a file without permission or one that isn't UTF-8 is left alone.
  std::error_code ec;
  const bool exists = fs::exists(sys::to_path(path), ec);
  if (ec || exists) return std::nullopt;
  return path;
}

std::optional<std::string> launcher_settings_path(std::string_view application) {
  const SdlLibrary* sdl = load_sdl();
  if (!sdl) return std::nullopt;
  const auto get_pref_path = sdl_function<char* (*)(const char* org, const char* app)>(sdl, "SDL_GetPrefPath");
  char* path = get_pref_path(std::string(kPreferenceOrganisation).c_str(), std::string(application).c_str());
  if (!path) return std::nullopt;
  const std::string folder = utf8_lossy(path);
  // The text is SDL's to free; an SDL without SDL_free keeps it.
  using Free = void (*)(void*);
  if (auto free_memory = reinterpret_cast<Free>(sdl_symbol(sdl, "SDL_free"))) free_memory(path);
  return sys::path_text(sys::to_path(folder) / sys::to_path(kPreferenceName));
}

std::vector<SettingsProblem> apply_settings_text(LauncherSettings& settings, const GameDescription& description,
                                                 std::string_view text, const std::vector<std::string>& arguments) {
  const bool path_argument =
      any_argument(arguments, [](std::string_view a) { return a.size() < 2 || !a.starts_with("--"); });
  const bool renderer_argument =
      any_argument(arguments, [](std::string_view a) { return a.starts_with("--renderer="); });
  const bool language_argument =
      any_argument(arguments, [](std::string_view a) { return a.starts_with("--language="); });
  const bool drawing_argument =
      any_argument(arguments, [](std::string_view a) { return a.starts_with("--drawing="); });

  std::vector<SettingsProblem> problems;
  size_t number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    const bool last = end == text.npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    ++number;

    const size_t equals = line.find('=');
    if (equals == line.npos) continue;
    const std::string_view key = trim_white_space(line.substr(0, equals));
    const std::string_view value = trim_white_space(line.substr(equals + 1));
    // A value the setting can't take: the setting keeps what it had, and the
    // line is named. The file is also written by hand; a mistyped line that
    // silently turned a setting off, or was silently dropped, would leave the
    // user guessing why the game starts otherwise than the file says.
    const auto refuse = [&](const std::string& instead) {
      // The file is outside input: a line is named by its start.
      constexpr size_t kShown = 120;
      std::u32string shown = utf8_to_code_points(std::string(trim_white_space(line)));
      if (shown.size() > kShown) shown = shown.substr(0, kShown - 3) + U"...";
      problems.push_back({number, code_points_to_utf8(shown), instead});
    };
    const auto on_off = [&](bool& flag) {
      if (value == "1" || value == "0")
        flag = value == "1";
      else
        refuse("it is 1 (on) or 0 (off): " + std::string(flag ? "1" : "0") + " is kept");
    };

    if (key == "scale") {
      const std::optional<uint32_t> scale = parse_unsigned_32(value);
      if (!scale)
        refuse("the 3D resolution is a number from 1 to 6: " + std::to_string(settings.scale) + " is kept");
      else if (*scale != std::clamp(*scale, kMinScale, kMaxScale))
        refuse("the 3D resolution goes from 1 to 6: " + std::to_string(std::clamp(*scale, kMinScale, kMaxScale)) +
               " is taken");
      if (scale) settings.scale = *scale;
      settings.scale = std::clamp(settings.scale, kMinScale, kMaxScale);
      continue;
    }
    if (key == "folder" && !path_argument && !value.empty()) {
      const std::string path(value);
      std::error_code ec;
      const fs::file_status status = fs::status(sys::to_path(path), ec);
      if (ec || !fs::exists(status)) {
        // A folder that has gone (moved, a disc image deleted): the one the
        // search found stays, rather than one that can't hold the game.
        refuse("there is no such file or folder: " +
               (settings.folder.empty() ? std::string("no folder is kept") : settings.folder + " is kept"));
        continue;
      }
      // The game's executable (or another of its files) stands for its folder;
      // a disc image stays what it is.
      if (fs::is_regular_file(status) && !is_disc_image(path)) {
        // A bare file name lies in the current folder: that is its parent.
        const fs::path parent = sys::to_path(path).parent_path();
        settings.folder = parent.empty() ? std::string(".") : sys::path_text(parent);
      } else {
        settings.folder = path;
      }
      continue;
    }
    if (key == "drawing" && !drawing_argument) {
      if (value == "processor" || value == "card")
        settings.drawing_by_processor = value == "processor";
      else
        refuse("it is processor or card: " + std::string(settings.drawing_by_processor ? "processor" : "card") +
               " is kept");
      continue;
    }
    if ((key == "renderer" && !renderer_argument) || (key == "language" && !language_argument)) {
      const bool renderer = key == "renderer";
      const std::vector<SwitchRow>& rows = renderer ? description.renderers : description.languages;
      uint32_t& index = renderer ? settings.renderer : settings.language;
      if (std::optional<uint32_t> row = find_switch_row(rows, value)) {
        index = *row;
      } else {
        std::string names;
        for (size_t i = 0; i < rows.size(); ++i)
          names += (i == 0 ? "" : i + 1 == rows.size() ? " or " : ", ") + std::string(rows[i].label);
        refuse((renderer ? "the renderer is " : "the text language is ") + names +
               (index < rows.size() ? ": " + std::string(rows[index].label) + " is kept" : std::string()));
      }
      continue;
    }
    if (key == "fullscreen") {
      on_off(settings.fullscreen);
      continue;
    }
    // A line of these keys that got here is ignored for its own setting (the
    // command line's, or an empty folder); it is no unknown line, and it goes
    // on to the add-ons and game-fix options as any other key does.
    bool known = key == "folder" || key == "drawing" || key == "renderer" || key == "language";
    for (size_t i = 0; i < description.add_ons.size() && i < settings.add_on_flags.size(); ++i)
      if (key == description.add_ons[i].switch_text) {
        known = true;
        bool flag = settings.add_on_flags[i];
        on_off(flag);
        settings.add_on_flags[i] = flag;
      }
    if (key.starts_with("mod.")) {
      const std::string_view id = key.substr(4);
      for (size_t i = 0; i < description.mod_options.size(); ++i) {
        const ModOption& option = description.mod_options[i];
        if (option.id != id) continue;
        known = true;
        if (i < settings.mod_values.size() && !parse_mod_options(option, arguments)) {
          const std::optional<uint32_t> choice = parse_mod_choice(option, value);
          settings.mod_values[i] = choice.value_or(option.default_choice);
          if (!choice) {
            std::string names;
            for (size_t k = 0; k < option.choices.size(); ++k)
              names += (k == 0 ? "" : k + 1 == option.choices.size() ? " or " : ", ") + std::string(option.choices[k]);
            refuse(std::string(option.label) + " is " + names + ": " +
                   (option.default_choice < option.choices.size()
                        ? std::string(option.choices[option.default_choice])
                        : std::to_string(option.default_choice)) +
                   " is taken");
          }
        }
        break;
      }
    }
    if (!known) refuse("the launcher has no such setting: the line is skipped");
  }
  return problems;
}

std::string settings_problem_note(const std::string& path, const SettingsProblem& problem) {
  return path + ", line " + std::to_string(problem.line) + ": " + problem.text + ": " + problem.instead;
}

LauncherWarning settings_problems_warning(const std::string& path, const std::vector<SettingsProblem>& problems) {
  constexpr size_t kLine = 40;  // characters across the page
  const std::string file = sys::path_text(sys::to_path(path).filename());
  const std::string where = problems.size() == 1 ? "Line " + std::to_string(problems.front().line) + " of "
                                                 : std::to_string(problems.size()) + " lines of ";
  std::string title = where + file + " not taken:";
  if (title.size() > kLine) title = where + "the settings not taken:";
  std::string line = problems.empty() ? std::string() : problems.front().text;
  if (utf8_to_code_points(line).size() > kLine)
    line = code_points_to_utf8(utf8_to_code_points(line).substr(0, kLine - 3)) + "...";
  return LauncherWarning{title, line};
}

std::optional<std::string> load_launcher_settings(LauncherSettings& settings, const GameDescription& description,
                                                  const std::vector<std::string>& arguments,
                                                  std::vector<SettingsProblem>* problems) {
  std::optional<std::string> text, read;
  if (std::optional<std::string> path = portable_settings_path())
    if ((text = read_text_file(*path))) read = path;
  if (!text)
    if (std::optional<std::string> path = launcher_settings_path(description.name))
      if ((text = read_text_file(*path))) read = path;
  if (text) {
    std::vector<SettingsProblem> found = apply_settings_text(settings, description, *text, arguments);
    if (problems) *problems = std::move(found);
  }
  return read;
}

std::optional<std::string> load_launcher_settings(LauncherSettings& settings, const GameDescription& description) {
  return load_launcher_settings(settings, description, sys::program_arguments());
}

std::vector<ReplacedArgument> replaced_arguments(const LauncherSettings& asked, const LauncherSettings& loaded,
                                                 const GameDescription& description,
                                                 const std::vector<std::string>& arguments) {
  std::vector<ReplacedArgument> out;
  if (loaded.scale != asked.scale)
    for (const std::string& a : arguments)
      if (std::string_view(a).starts_with("--scale=") && parse_unsigned_32(std::string_view(a).substr(8))) {
        out.push_back({a, "scale " + std::to_string(loaded.scale)});
        break;
      }
  if (loaded.fullscreen != asked.fullscreen) {
    const char* now = loaded.fullscreen ? "full screen" : "a window";
    const auto window = std::find(arguments.begin(), arguments.end(), "--window");
    const auto fullscreen = std::find_if(arguments.begin(), arguments.end(),
                                         [](const std::string& a) { return equal_ignoring_ascii_case(a, "--fullscreen"); });
    if (window != arguments.end())
      out.push_back({*window, now});
    else if (fullscreen != arguments.end())
      out.push_back({*fullscreen, now});
  }
  for (size_t i = 0; i < description.add_ons.size() && i < loaded.add_on_flags.size(); ++i) {
    const AddOn& add_on = description.add_ons[i];
    if (loaded.add_on_flags[i]) continue;
    for (const std::string& a : arguments)
      if (equal_ignoring_ascii_case(a, add_on.switch_text)) {
        out.push_back({a, std::string(add_on.title) + " off"});
        break;
      }
  }
  return out;
}

std::string replaced_arguments_note(const std::string& path, const std::vector<ReplacedArgument>& replaced) {
  std::string text = "the settings saved in " + path + " replace ";
  for (size_t i = 0; i < replaced.size(); ++i) {
    if (i > 0) text += i + 1 == replaced.size() ? " and " : ", ";
    text += replaced[i].argument + " with " + replaced[i].now;
  }
  return text + "; the launcher's page shows what starts";
}

std::string settings_file_text(const LauncherSettings& settings, const GameDescription& description) {
  std::string text(kSettingsHeader);
  text += '\n';
  // A line break can't be kept in a line; a folder holding one (it can't be
  // typed in the launcher, but a command line can carry it) is left out
  // rather than split into lines of its own.
  const std::string folder = shown_path(settings.folder);
  if (folder.find_first_of("\r\n") == std::string::npos) text += "folder=" + folder + "\n";
  text += "scale=" + std::to_string(settings.scale) + "\n";
  text += std::string("fullscreen=") + (settings.fullscreen ? "1" : "0") + "\n";
  text += std::string("drawing=") + (settings.drawing_by_processor ? "processor" : "card") + "\n";
  if (settings.renderer < description.renderers.size())
    text += "renderer=" + std::string(description.renderers[settings.renderer].label) + "\n";
  if (settings.language < description.languages.size())
    text += "language=" + std::string(description.languages[settings.language].label) + "\n";
  for (size_t i = 0; i < description.add_ons.size() && i < settings.add_on_flags.size(); ++i)
    text += std::string(description.add_ons[i].switch_text) + "=" + (settings.add_on_flags[i] ? "1" : "0") + "\n";
  for (size_t i = 0; i < description.mod_options.size() && i < settings.mod_values.size(); ++i)
    text += "mod." + std::string(description.mod_options[i].id) + "=" + std::to_string(settings.mod_values[i]) + "\n";
  return text;
}

bool save_launcher_settings(const LauncherSettings& settings, const GameDescription& description,
                            std::vector<std::string>* tried) {
  const std::string text = settings_file_text(settings, description);
  if (std::optional<std::string> path = portable_settings_path()) {
    if (tried) tried->push_back(*path);
    if (sys::replace_file(*path, text)) return true;
  }
  if (std::optional<std::string> path = launcher_settings_path(description.name)) {
    if (tried) tried->push_back(*path);
    return sys::replace_file(*path, text);
  }
  return false;
}

}  // namespace recomp
