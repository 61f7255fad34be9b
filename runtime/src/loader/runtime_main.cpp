#include "loader/runtime_main.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "host/disc.h"
#include "host/launcher.h"
#include "host/video/dialog.h"
#include "loader/game_files.h"
#include "sys/fatal.h"
#include "sys/platform.h"
#include "sys/text.h"
#include "sys/files.h"

namespace recomp {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMinScale = 1;
constexpr uint32_t kMaxScale = 6;

bool any_argument(const std::vector<std::string>& arguments, std::string_view text) {
  for (const std::string& a : arguments)
    if (equal_ignoring_ascii_case(a, text)) return true;
  return false;
}

bool any_argument_exactly(const std::vector<std::string>& arguments, std::string_view text) {
  for (const std::string& a : arguments)
    if (a == text) return true;
  return false;
}

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The running program's folder, or nothing.
std::optional<std::string> running_program_folder() {
  std::optional<std::string> program = sys::program_file();
  if (!program || program->empty()) return std::nullopt;
  std::string folder = sys::path_text(sys::to_path(*program).parent_path());
  if (folder.empty()) return std::nullopt;
  return folder;
}

void export_variable(const std::string& name, const std::string& value) {
  if (!sys::set_env(name, value)) fatal("couldn't set the environment variable " + name);
}

// Shows a start-up failure and ends the process with exit code 1.
[[noreturn]] void stop_start(const GameDescription& description, const std::string& text) {
  show_message_box(std::string(description.name), text);
  sys::exit_process(1);
}

void run_start(const GameDescription& description, const std::vector<std::string>& arguments,
               const StartServices& services) {
  RunOptions options = read_run_options(description, arguments);
  LauncherSettings& settings = options.settings;
  // The folder the search found, for a launcher that hands back none.
  const std::string found_folder = settings.folder;

  launcher_shot(description, settings);
  if (launcher_wanted(arguments)) {
    if (!options.folder_given) settings.folder.clear();
    settings.fullscreen = !options.window_switch;
    std::optional<LauncherSettings> chosen =
        services.launcher_run ? services.launcher_run(description, settings) : launcher_run(description, settings);
    if (!chosen) sys::exit_process(0);
    settings = std::move(*chosen);
    if (settings.folder.empty()) settings.folder = found_folder;
  }

  export_run_options(settings);

  GameThreadStart start;
  start.description = &description;
  start.command_line = game_command_line(description, settings);
  start.add_on_flags = settings.add_on_flags;
  start.mod_values = settings.mod_values;
  start.folder = settings.folder;

  if (is_disc_image(start.folder)) {
    DiscResult<std::string> prepared =
        prepare_game_folder(description, start.folder, [](uint64_t, uint64_t) { return true; });
    if (prepared.stopped) {
      // Asked from outside (an interrupt, SIGTERM): no game, and no box.
      std::fprintf(stderr, "%s: nothing of it is kept\n", prepared.error.c_str());
      sys::exit_process(1);
    }
    if (!prepared) stop_start(description, disc_image_message(description, start.folder, prepared.error));
    start.folder = *prepared.value;
  } else if (has_disc_image_extension(start.folder) && sys::entry_kind(start.folder) == sys::EntryKind::missing) {
    stop_start(description, disc_image_message(description, start.folder, "There is no such file"));
  }

  if (std::optional<std::string> report = check_game_files(description, start.folder))
    stop_start(description, *report);

  // The game runs on a thread of its own with a large stack; this thread
  // only waits for it.
  std::atomic<bool> stopped{false};
  const auto run = services.run_game ? services.run_game : std::function<void(const GameThreadStart&)>(run_game);
  std::string error;
  sys::Thread* thread = sys::start_thread(
      [&run, &start, &stopped] {
        try {
          run(start);
        } catch (const FatalStop&) {
          // Reported where it was raised.
          stopped = true;
        }
      },
      kGameThreadStackSize, &error);
  if (!thread) fatal("couldn't start the game's thread: " + error);
  sys::join_thread(thread);
  if (stopped) sys::exit_process(1);
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  return arguments;
}

std::optional<uint32_t> parse_scale(std::string_view text) { return parse_unsigned_32(text); }

uint32_t choose_scale(const std::vector<std::string>& arguments, const std::optional<std::string>& environment) {
  constexpr std::string_view kPrefix = "--scale=";
  for (const std::string& a : arguments) {
    if (!std::string_view(a).starts_with(kPrefix)) continue;
    if (std::optional<uint32_t> scale = parse_scale(std::string_view(a).substr(kPrefix.size()))) return *scale;
  }
  if (environment)
    if (std::optional<uint32_t> scale = parse_scale(*environment)) return *scale;
  return kDefaultScale;
}

uint32_t clamp_scale(uint32_t scale) { return std::clamp(scale, kMinScale, kMaxScale); }

std::optional<std::string> folder_argument(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments)
    if (a.size() < 2 || !a.starts_with("--")) return a;
  return std::nullopt;
}

std::vector<std::string> folder_candidates(const std::optional<std::string>& program_folder) {
  std::vector<std::string> candidates{"game"};
  if (program_folder) candidates.push_back(sys::path_text(sys::to_path(*program_folder) / "game"));
  candidates.push_back(".");
  if (program_folder) candidates.push_back(*program_folder);
  return candidates;
}

std::string choose_game_folder(const GameDescription& description, const std::vector<std::string>& arguments,
                               const std::optional<std::string>& program_folder) {
  if (std::optional<std::string> folder = folder_argument(arguments)) return *folder;
  if (!description.modules.empty()) {
    for (const std::string& candidate : folder_candidates(program_folder))
      if (find_game_file(candidate, description.modules.front().file_name)) return candidate;
  }
  return "game";
}

std::optional<uint32_t> choose_switch_row(const std::vector<SwitchRow>& rows, std::string_view prefix,
                                          const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) {
    if (!std::string_view(a).starts_with(prefix)) continue;
    const std::string_view name = std::string_view(a).substr(prefix.size());
    for (size_t i = 0; i < rows.size(); ++i)
      if (equal_ignoring_ascii_case(name, rows[i].label) || equal_ignoring_ascii_case(name, rows[i].switch_text))
        return static_cast<uint32_t>(i);
  }
  return std::nullopt;
}

RunOptions read_run_options(const GameDescription& description, const std::vector<std::string>& arguments) {
  RunOptions options;
  LauncherSettings& s = options.settings;
  s.scale = choose_scale(arguments, sys::get_env("RECOMP_SCALE"));
  options.folder_given = folder_argument(arguments).has_value();
  s.folder = choose_game_folder(description, arguments, running_program_folder());
  s.fullscreen = any_argument(arguments, "--fullscreen");
  s.drawing_by_processor = any_argument(arguments, "--drawing=processor");
  for (const AddOn& add_on : description.add_ons) s.add_on_flags.push_back(any_argument(arguments, add_on.switch_text));
  s.renderer = choose_switch_row(description.renderers, "--renderer=", arguments).value_or(0);
  s.language = choose_switch_row(description.languages, "--language=", arguments).value_or(0);
  for (const ModOption& option : description.mod_options)
    s.mod_values.push_back(parse_mod_options(option, arguments).value_or(option.default_choice));
  s.scale = clamp_scale(s.scale);
  options.window_switch = any_argument_exactly(arguments, "--window");
  return options;
}

void export_run_options(const LauncherSettings& settings) {
  export_variable("RECOMP_SCALE", std::to_string(settings.scale));
  if (settings.fullscreen) export_variable("RECOMP_FULLSCREEN", "1");
  // A Glide choice the user made in the environment stays.
  if (settings.drawing_by_processor && !sys::get_env("RECOMP_GLIDE")) export_variable("RECOMP_GLIDE", "cpu");
}

std::string game_command_line(const GameDescription& description, const LauncherSettings& settings) {
  const auto is_switch = [&](std::string_view word) {
    for (const SwitchRow& row : description.renderers)
      if (equal_ignoring_ascii_case(word, row.switch_text)) return true;
    for (const SwitchRow& row : description.languages)
      if (equal_ignoring_ascii_case(word, row.switch_text)) return true;
    return false;
  };
  std::vector<std::string_view> words;
  const std::string_view text = description.default_command_line;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && is_white_space(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !is_white_space(text[end])) ++end;
    if (end > i && !is_switch(text.substr(i, end - i))) words.push_back(text.substr(i, end - i));
    i = end;
  }
  if (settings.renderer < description.renderers.size())
    words.push_back(description.renderers[settings.renderer].switch_text);
  if (settings.language < description.languages.size())
    words.push_back(description.languages[settings.language].switch_text);
  std::string line;
  for (std::string_view w : words) {
    if (!line.empty()) line += ' ';
    line += w;
  }
  return line;
}

std::string disc_image_message(const GameDescription& description, const std::string& path, const std::string& error) {
  const std::string name(description.name);
  return name + " can't use this disc image:\n" + path + "\n\n" + error + ".\n\n" + name + " needs " +
         std::string(description.expected_release) + ".";
}

void runtime_main(const GameDescription& description, const std::vector<std::string>& arguments,
                  const StartServices& services) {
  install_panic_hook(std::string(description.name));
  try {
    run_start(description, arguments, services);
  } catch (const FatalStop&) {
    // Reported by the panic hook where it was raised.
    sys::exit_process(1);
  }
}

}  // namespace recomp
