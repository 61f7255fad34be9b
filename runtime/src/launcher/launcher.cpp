// The launcher as the program start sees it: whether to show it, its picture
// for a test script, and the launcher window (the folder's other files).
#include "launcher/launcher.h"

#include <cstdio>
#include <filesystem>

#include "launcher/loop.h"
#include "launcher/rows.h"
#include "launcher/status.h"
#include "launcher/window.h"
#include "host/script.h"
#include "video/png.h"
#include "sys/platform.h"
#include "sys/host_files.h"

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

// The picture name of the script's first "launcher:" step, or nothing.
std::optional<std::string> launcher_picture_name(const ScriptState& script) {
  constexpr std::string_view kStep = "launcher:";
  for (const std::string& word : script.pending)
    if (word.starts_with(kStep)) return word.substr(kStep.size());
  return std::nullopt;
}

// The drawn frame as packed rows of red, green, blue; nothing when SDL
// won't read it back.
std::optional<std::vector<uint8_t>> read_launcher_frame(const LauncherWindow& w, int& width, int& height) {
  sdl3::Surface* read = w.SDL_RenderReadPixels(w.renderer, nullptr);
  if (!read) return std::nullopt;
  sdl3::Surface* rgb = w.SDL_ConvertSurface(read, sdl3::kPixelRgb24);
  if (!rgb) {
    w.SDL_DestroySurface(read);
    return std::nullopt;
  }
  width = rgb->w;
  height = rgb->h;
  const size_t row = size_t(width) * 3;
  std::vector<uint8_t> pixels(row * size_t(height));
  for (int y = 0; y < height; ++y) {
    const auto* from = static_cast<const uint8_t*>(rgb->pixels) + size_t(y) * size_t(rgb->pitch);
    std::copy(from, from + row, pixels.begin() + static_cast<long>(size_t(y) * row));
  }
  w.SDL_DestroySurface(rgb);
  w.SDL_DestroySurface(read);
  return pixels;
}

}  // namespace

bool launcher_wanted(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (is_play_switch(argument)) return false;
  // A test script drives the game itself; one of blanks only is no script.
  if (script_open()->has_content) return false;
  return !sys::get_env("RECOMP_HEADLESS").has_value();
}

void launcher_shot(const GameDescription& description, const LauncherSettings& settings) {
  const std::shared_ptr<ScriptState> script = script_open();
  const std::optional<std::string> name = launcher_picture_name(*script);
  if (!name) return;

  std::optional<LauncherWarning> warning;
  if (std::optional<CheckReport> report = run_game_checks(description, settings))
    warning = LauncherWarning{report->finding, report->advice};
  else
    warning = check_patch_twins(settings.folder);
  if (warning) std::printf("launcher warning: %s / %s\n", warning->title.c_str(), warning->line.c_str());

  set_current_skin(launcher_skin(description.launcher_skin));
  std::optional<LauncherWindow> window = launcher_open(description);
  if (!window) {
    std::printf("no window for the launcher's picture\n");
    std::fflush(stdout);
    return;
  }
  const size_t start = launcher_start_position(launcher_rows(description, false));
  launcher_picture_mode = true;
  const GameStatus status = launcher_game_status(description, settings.folder);
  launcher_screen(*window, description, settings, status, warning, start, false);
  launcher_picture_mode = false;

  int width = 0, height = 0;
  if (std::optional<std::vector<uint8_t>> pixels = read_launcher_frame(*window, width, height)) {
    const std::string path = script->out_dir + "/" + *name + ".png";
    // The name comes from the script, outside input: one with a folder part
    // would write outside the output folder. And "saved" is told only for a
    // picture written: told after a failed write it would report a failure
    // as success to whoever reads the script's output. The refused name is
    // shown as the runner shows it, its control characters masked.
    if (!plain_picture_name(*name))
      std::printf("couldn't write %s: the picture's name is not a plain file name\n", script_printable(path).c_str());
    else if (write_png(path, static_cast<uint32_t>(width), static_cast<uint32_t>(height), *pixels))
      std::printf("launcher saved as %s.png\n", name->c_str());
  }
  std::fflush(stdout);
  launcher_close(*window);
}

std::optional<LauncherSettings> launcher_run(const GameDescription& description, const LauncherSettings& settings) {
  LauncherOutcome outcome = launcher_outcome(description, settings);
  if (outcome.kind == LauncherOutcomeKind::Quit) return std::nullopt;
  return std::move(outcome.settings);
}

}  // namespace recomp
