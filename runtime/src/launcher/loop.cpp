// The launcher's main loop: events, row actions, chosen paths and the
// unpacking of a disc image when the user starts from one.
#include "launcher/loop.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "disc/disc.h"
#include "launcher/settings.h"
#include "sys/host_files.h"
#include "sys/platform.h"

namespace recomp {

namespace {

// (position + step) modulo count, never negative.
uint64_t wrapped(uint64_t position, int64_t step, uint64_t count) {
  if (count == 0) return position;
  const int64_t n = static_cast<int64_t>(count);
  const int64_t p = static_cast<int64_t>(position % count);
  return static_cast<uint64_t>(((p + step) % n + n) % n);
}

bool same_choices(const LauncherSettings& a, const LauncherSettings& b) {
  return a.folder == b.folder && a.add_on_flags == b.add_on_flags && a.mod_values == b.mod_values &&
         a.renderer == b.renderer && a.language == b.language && a.scale == b.scale && a.fullscreen == b.fullscreen &&
         a.drawing_by_processor == b.drawing_by_processor;
}

void recheck(LauncherSession& s) {
  s.check_warning.reset();
  if (std::optional<CheckReport> report = run_game_checks(*s.description, s.settings))
    s.check_warning = LauncherWarning{report->finding, report->advice};
}

void show_main(LauncherSession& s) {
  s.advanced = false;
  s.rows = launcher_rows(*s.description, false);
}

// The back action: the main screen with its advanced row selected.
void back_to_main(LauncherSession& s) {
  show_main(s);
  s.selected = 0;
  for (size_t i = 0; i < s.rows.size(); ++i)
    if (s.rows[i].kind == LauncherRowKind::AdvancedRow) {
      s.selected = i;
      break;
    }
}

void escape(LauncherSession& s) {
  if (s.advanced)
    back_to_main(s);
  else
    s.next = LauncherNext::quit;
}

void start_button(LauncherSession& s) {
  if (s.advanced) show_main(s);
  s.selected = s.start_position;
  launcher_activate(s, 0);
}

void open_dialog(LauncherSession& s, PathChoice choice) {
  if (s.open_dialog) s.open_dialog(choice, s.settings.folder);
  launcher_note_dialog_failure(s);
}

void pointer(LauncherSession& s, float x, float y, bool pressed) {
  const std::optional<size_t> row = launcher_row_at(s.rows.size(), s.advanced, x, y);
  if (!row) return;
  s.selected = *row;
  if (!pressed) return;
  const LauncherRow& r = s.rows[*row];
  const std::optional<std::string> value = launcher_value_text(*s.description, r.kind, r.index, s.settings);
  if (!value) return launcher_activate(s, 0);
  // The value's "<" and ">" ends step it back and forward.
  const float left = 304 - 8 * static_cast<float>(value->size());
  if (x >= left - 8 && x < left + 12) return launcher_activate(s, -1);
  if (x >= 292 && x < 312) return launcher_activate(s, 1);
  launcher_activate(s, 0);
}

}  // namespace

LauncherSession launcher_session(const GameDescription& description, const LauncherWindow& window,
                                 LauncherSettings settings) {
  LauncherSession s;
  s.description = &description;
  s.window = &window;
  s.settings = std::move(settings);
  s.opened_with = s.settings;
  s.rows = launcher_rows(description, false);
  s.start_position = launcher_start_position(s.rows);
  s.status = launcher_game_status(description, s.settings.folder);
  s.patch_warning = check_patch_twins(s.settings.folder);
  recheck(s);
  s.selected = s.status.ok ? s.start_position : 0;
  take_dialog_failure();  // one before this window is none of its own
  s.open_dialog = [&window](PathChoice choice, const std::string& folder) {
    open_path_dialog(choice, window.window, folder);
  };
  return s;
}

void launcher_move(LauncherSession& s, int step) {
  if (s.rows.empty()) return;
  s.selected = static_cast<size_t>(wrapped(s.selected, step, s.rows.size()));
}

void launcher_activate(LauncherSession& s, int step) {
  // A selection that is no row (an empty list, or a position kept from a
  // longer list) would be read past the list's end.
  if (s.selected >= s.rows.size()) return;
  const LauncherRow row = s.rows[s.selected];
  const int forward = step != 0 ? step : 1;
  const bool software = is_software_renderer(s.description->renderers, s.settings.renderer);
  LauncherSettings& settings = s.settings;
  switch (row.kind) {
    case LauncherRowKind::GameFilesRow:
      open_dialog(s, PathChoice::Folder);
      break;
    case LauncherRowKind::DiscImageRow:
      open_dialog(s, PathChoice::File);
      break;
    case LauncherRowKind::ResolutionRow:
      // The command line and the settings file give 1 to 6 only; settings
      // made otherwise step from the nearer end, so that a step never lands
      // on a scale the page doesn't offer.
      if (!software)
        settings.scale = static_cast<uint32_t>(wrapped(std::clamp<uint32_t>(settings.scale, 1, 6) - 1, forward, 6) + 1);
      break;
    case LauncherRowKind::DrawingRow:
      if (!software) settings.drawing_by_processor = !settings.drawing_by_processor;
      break;
    case LauncherRowKind::DisplayRow:
      settings.fullscreen = !settings.fullscreen;
      break;
    case LauncherRowKind::RendererRow:
      settings.renderer =
          static_cast<uint32_t>(wrapped(settings.renderer, forward, s.description->renderers.size()));
      break;
    case LauncherRowKind::LanguageRow:
      settings.language =
          static_cast<uint32_t>(wrapped(settings.language, forward, s.description->languages.size()));
      break;
    // A row comes from the game's description, its value from the
    // settings: settings with fewer entries than the rows (not read from the
    // command line, which gives every add-on and option one) have nothing
    // there to change, and the index must not reach past them.
    case LauncherRowKind::AddOnRow:
      if (row.index < settings.add_on_flags.size())
        settings.add_on_flags[row.index] = !settings.add_on_flags[row.index];
      break;
    case LauncherRowKind::ModRow:
      if (row.index < settings.mod_values.size() && row.index < s.description->mod_options.size())
        settings.mod_values[row.index] = static_cast<uint32_t>(wrapped(
            settings.mod_values[row.index], forward, s.description->mod_options[row.index].choices.size()));
      break;
    // Only the two screen changes skip the checks: a step on these rows
    // changes nothing, and the checks are asked again as after any other.
    case LauncherRowKind::AdvancedRow:
      if (step != 0) break;
      s.advanced = true;
      s.rows = launcher_rows(*s.description, true);
      s.selected = 0;
      return;
    case LauncherRowKind::BackRow:
      if (step != 0) break;
      back_to_main(s);
      return;
    case LauncherRowKind::StartRow:
      if (step == 0 && s.status.ok) s.next = LauncherNext::start;
      break;
    case LauncherRowKind::QuitRow:
      if (step == 0) s.next = LauncherNext::quit;
      break;
  }
  s.replaced_warning.reset();  // seen: the page shows the values
  s.settings_warning.reset();
  recheck(s);
}

void launcher_handle_event(LauncherSession& s, const sdl3::Event& e) {
  switch (e.type) {
    case sdl3::kEventQuit:
      s.next = LauncherNext::quit;
      return;
    case sdl3::kEventKeyDown:
      switch (e.key.key) {
        case kLauncherKeyReturn:
        case kLauncherKeySpace: return launcher_activate(s, 0);
        case kLauncherKeyEscape: return escape(s);
        case kLauncherKeyUp: return launcher_move(s, -1);
        case kLauncherKeyDown: return launcher_move(s, 1);
        case kLauncherKeyLeft: return launcher_activate(s, -1);
        case kLauncherKeyRight: return launcher_activate(s, 1);
        default: return;
      }
    case sdl3::kEventGamepadButtonDown:
      switch (e.gbutton.button) {
        case kPadSouth: return launcher_activate(s, 0);
        case kPadEast: return escape(s);
        case kPadStart: return start_button(s);
        case kPadUp: return launcher_move(s, -1);
        case kPadDown: return launcher_move(s, 1);
        case kPadLeft: return launcher_activate(s, -1);
        case kPadRight: return launcher_activate(s, 1);
        default: return;
      }
    case sdl3::kEventGamepadAdded:
      // It stays open for the rest of the launcher.
      if (s.window && s.window->SDL_OpenGamepad) s.window->SDL_OpenGamepad(e.gdevice.which);
      return;
    case sdl3::kEventMouseMotion:
      return pointer(s, e.motion.x, e.motion.y, false);
    case sdl3::kEventMouseButtonDown:
      return pointer(s, e.button.x, e.button.y, true);
    case sdl3::kEventDropFile:
      if (e.drop.data) store_pending_path(e.drop.data);
      return;
    default:
      return;
  }
}

std::string launcher_folder_for_path(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(sys::to_path(path), ec)) return path;
  if (is_disc_image(path) && open_disc_image(path)) return path;  // the image is closed again at once
  const std::string parent = sys::path_text(sys::to_path(path).parent_path());
  return parent.empty() ? path : parent;
}

void launcher_note_dialog_failure(LauncherSession& s) {
  if (take_dialog_failure())
    s.dialog_warning = LauncherWarning{"No zenity or kdialog to choose with", "Drop it here, or pass it as argument"};
}

void launcher_apply_path(LauncherSession& s, const std::string& path) {
  s.dialog_warning.reset();
  s.settings.folder = launcher_folder_for_path(path);
  s.status = launcher_game_status(*s.description, s.settings.folder);
  s.patch_warning = check_patch_twins(s.settings.folder);
  recheck(s);
  show_main(s);
  s.selected = s.status.ok ? s.start_position : 0;
}

void launcher_unpack(LauncherSession& s) {
  const LauncherWindow& w = *s.window;
  const GameDescription& d = *s.description;
  const std::string name = launcher_upper_case(d.name);
  // While unpacking, the window stays responsive but input is dropped; a
  // close of the window (or a quit the system asks for) ends the unpacking
  // and the launcher: a whole disc takes long, and a window that ignored its
  // close all that while would look hung to someone who wants to quit.
  const auto drain = [&w] {
    bool go_on = true;
    sdl3::Event e;
    while (w.SDL_PollEvent(&e))
      if (e.type == sdl3::kEventQuit) go_on = false;
    return go_on;
  };
  const auto draw = [&w, &d, &name](const UnpackFrame& frame) {
    const LauncherSkin& skin = current_skin();
    launcher_background(w);
    launcher_heading(w, name, d.runtime_version);
    launcher_text(w, frame.text_x, frame.text_y, frame.text, skin.text);
    launcher_fill(w, frame.track, skin.panel);
    launcher_fill(w, frame.bar, skin.border);
    w.SDL_RenderPresent(w.renderer);
  };
  DiscResult<std::string> prepared = prepare_game_folder(d, s.settings.folder, unpack_progress(drain, draw));
  if (prepared) {
    s.settings.folder = *prepared.value;
    return;
  }
  if (prepared.stopped) {
    std::fprintf(stderr, "%s: nothing of it is kept\n", prepared.error.c_str());
    s.next = LauncherNext::quit;
    return;
  }
  // The status row holds one line, the first; the whole message, which says
  // where and why, goes to the log so that none of it is lost.
  std::fprintf(stderr, "launcher: %s\n", prepared.error.c_str());
  s.status = GameStatus{first_line(prepared.error), false};
  s.next = LauncherNext::carry_on;
  s.selected = 0;
}

std::optional<LauncherWarning> launcher_shown_warning(const LauncherSession& s) {
  // The launcher's own messages come before the folder's warnings: each
  // answers something just done (a dialog that couldn't open, a start whose
  // choices couldn't be saved, settings lines not taken, saved settings that
  // replace the command line), and behind a standing warning about the
  // folder it would never be seen. Changed choices are told last, since
  // Quit and Esc would otherwise drop them without a word.
  for (const std::optional<LauncherWarning>* w :
       {&s.dialog_warning, &s.save_warning, &s.settings_warning, &s.replaced_warning, &s.check_warning,
        &s.patch_warning})
    if (*w) return *w;
  if (!same_choices(s.settings, s.opened_with))
    return LauncherWarning{"Start game keeps the changed choices", "Quit and Esc leave them unsaved"};
  return std::nullopt;
}

LauncherWarning replaced_arguments_warning(const std::vector<std::string>& arguments) {
  constexpr size_t kLine = 40;  // characters across the page
  std::string line;
  for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + a;
  if (line.size() > kLine) line = line.substr(0, kLine - 3) + "...";
  return LauncherWarning{"Saved settings replace the command line:", line};
}

// Saved before the window closes, so that a failed save can still be told
// on the page: choices that silently failed to be kept would be missing on
// the next start with no clue why. The user is told once; a second start
// goes on without them.
void launcher_keep_settings(LauncherSession& s) {
  std::vector<std::string> tried;
  if (save_launcher_settings(s.settings, *s.description, &tried)) return;
  std::string where;
  for (const std::string& path : tried) where += (where.empty() ? "" : " or ") + path;
  std::fprintf(stderr, "the launcher's settings couldn't be saved%s%s: the next start won't have these choices\n",
               where.empty() ? ": no folder to keep them in" : " in ", where.c_str());
  std::fflush(stderr);
  if (s.save_warning) return;  // the second start goes on without them
  s.save_warning = LauncherWarning{"These choices can't be saved here", "Start again to play without saving"};
  s.next = LauncherNext::carry_on;
}

LauncherOutcome launcher_loop(const GameDescription& description, LauncherWindow window, LauncherSettings settings,
                              uint64_t started_ns, std::optional<LauncherWarning> replaced,
                              std::optional<LauncherWarning> not_taken) {
  if (started_ns == 0) started_ns = sys::monotonic_ns();
  LauncherSession s = launcher_session(description, window, std::move(settings));
  s.replaced_warning = std::move(replaced);
  s.settings_warning = std::move(not_taken);
  bool shown = false;
  for (;;) {
    sdl3::Event e;
    while (s.next == LauncherNext::carry_on && window.SDL_PollEvent(&e)) {
      window.SDL_ConvertEventToRenderCoordinates(window.renderer, &e);
      launcher_handle_event(s, e);
    }
    launcher_note_dialog_failure(s);
    // A chosen path counts even in the pass that starts or quits.
    if (std::optional<std::string> path = take_pending_path()) launcher_apply_path(s, *path);
    if (s.next == LauncherNext::start && is_disc_image(s.settings.folder)) launcher_unpack(s);
    if (s.next == LauncherNext::start) launcher_keep_settings(s);
    if (s.next != LauncherNext::carry_on) break;
    launcher_screen(window, description, s.settings, s.status, launcher_shown_warning(s), s.selected, s.advanced);
    if (!shown) {
      // How long a person waited for the page, for a report of a slow start.
      shown = true;
      std::fprintf(stderr, "launcher page shown %.0f ms after the launcher started\n",
                   static_cast<double>(sys::monotonic_ns() - started_ns) / 1e6);
    }
    window.SDL_Delay(16);
  }
  close_path_dialog();
  launcher_close(window);
  if (s.next == LauncherNext::quit) {
    if (!same_choices(s.settings, s.opened_with))
      std::printf("note: the launcher's changed choices weren't saved: only \"Start game\" keeps them\n");
    std::fflush(stdout);
    return {LauncherOutcomeKind::Quit, {}};
  }
  return {LauncherOutcomeKind::Start, std::move(s.settings)};
}

LauncherOutcome launcher_outcome(const GameDescription& description, LauncherSettings settings,
                                 const std::vector<std::string>& arguments) {
  // Without a display the launcher would wait for ever on a window no one sees.
  if (const SdlLibrary* sdl = load_sdl()) require_display(sdl);
  const uint64_t started = sys::monotonic_ns();
  const LauncherSettings asked = settings;
  std::optional<LauncherWarning> replaced_warning, settings_warning;
  std::vector<SettingsProblem> problems;
  if (const std::optional<std::string> file = load_launcher_settings(settings, description, arguments, &problems)) {
    // A file of many bad lines is named by its first few.
    constexpr size_t kNamed = 10;
    for (size_t i = 0; i < problems.size() && i < kNamed; ++i)
      std::printf("note: %s\n", settings_problem_note(*file, problems[i]).c_str());
    if (problems.size() > kNamed)
      std::printf("note: %s: %zu more lines not taken\n", file->c_str(), problems.size() - kNamed);
    std::fflush(stdout);
    if (!problems.empty()) settings_warning = settings_problems_warning(*file, problems);
    const std::vector<ReplacedArgument> replaced = replaced_arguments(asked, settings, description, arguments);
    if (!replaced.empty()) {
      std::printf("note: %s\n", replaced_arguments_note(*file, replaced).c_str());
      std::fflush(stdout);
      std::vector<std::string> names;
      for (const ReplacedArgument& r : replaced) names.push_back(r.argument);
      replaced_warning = replaced_arguments_warning(names);
    }
  }
  set_current_skin(launcher_skin(description.launcher_skin));
  std::optional<LauncherWindow> window = launcher_open(description);
  if (!window) return {LauncherOutcomeKind::NoWindow, std::move(settings)};
  return launcher_loop(description, *window, std::move(settings), started, std::move(replaced_warning),
                       std::move(settings_warning));
}

LauncherOutcome launcher_outcome(const GameDescription& description, LauncherSettings settings) {
  return launcher_outcome(description, std::move(settings), sys::program_arguments());
}

}  // namespace recomp
