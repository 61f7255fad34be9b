/*
 * Turns the command line, the environment and the launcher's answer into one set of run options,
 * then starts the game with them on its own thread and waits for it. The command line is checked
 * as a whole before anything is read from it, because the readers pass over what they can't parse.
 * One LauncherSettings value then carries the choices: the arguments fill it, the launcher may
 * replace it, and only its final state is exported to the environment and made into the game's
 * command line. A disc image is swapped for its unpacked folder before the game's files are
 * checked. A start that can't go on either shows a message and ends the process, or raises
 * FatalStop, which is caught at the foot of each thread.
 */
#include "start/runtime_main.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "disc/disc.h"
#include "launcher/launcher.h"
#include "launcher/settings.h"
#include "video/dialog.h"
#include "loader/game_files.h"
#include "sys/fatal.h"
#include "sys/platform.h"
#include "sys/text.h"
#include "sys/host_files.h"
#include "dinput/gamepad.h"
#include "video/events.h"

namespace recomp {

namespace fs = std::filesystem;

namespace {

// The range clamp_scale keeps to. The texts in check_arguments and usage_text spell out 1 and 6
// themselves, so a new limit has to be written there too.
constexpr uint32_t kMinScale = 1;
constexpr uint32_t kMaxScale = 6;

// Compares whole arguments, so a switch with a value matches only when the value is part of the
// text, as in "--drawing=processor".
bool any_argument(const std::vector<std::string>& arguments, std::string_view text) {
  for (const std::string& a : arguments)
    if (equal_ignoring_ascii_case(a, text)) return true;
  return false;
}

// The case-sensitive twin of any_argument, used for "--window", which check_arguments likewise
// accepts only in lower case.
bool any_argument_exactly(const std::vector<std::string>& arguments, std::string_view text) {
  for (const std::string& a : arguments)
    if (a == text) return true;
  return false;
}

// The six characters are listed rather than asked of std::isspace, whose answer depends on the
// locale and which is undefined for negative char values.
bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A variable that can't be set stops the start through fatal, since the game would otherwise run
// with other options than those chosen.
void export_variable(const std::string& name, const std::string& value) {
  if (!sys::set_env(name, value)) fatal("couldn't set the environment variable " + name);
}

// Shows a start-up failure and ends the process with exit code 1.
[[noreturn]] void stop_start(const GameDescription& description, const std::string& text) {
  show_message_box(std::string(description.name), text);
  sys::exit_process(1);
}

// "a", "a or b", "a, b or c".
std::string listed(const std::vector<std::string>& items, std::string_view last_joint = " or ") {
  // An empty list gives an empty text and a single item stands alone. The joint goes before the
  // last item only, so with " and " three items read "a, b and c".
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? std::string(last_joint) : std::string(", ");
    text += items[i];
  }
  return text;
}

// Keeps the order of the rows, so the texts list the choices as the description does.
std::vector<std::string> labels(const std::vector<SwitchRow>& rows) {
  std::vector<std::string> out;
  for (const SwitchRow& row : rows) out.emplace_back(row.label);
  return out;
}

std::vector<std::string> option_ids(const GameDescription& description) {
  std::vector<std::string> out;
  for (const ModOption& option : description.mod_options) out.emplace_back(option.id);
  return out;
}

// The long forms match in any case but the short ones only as written: "-H" is no request for help
// and goes on to the folder test in check_arguments.
bool is_help_argument(std::string_view a) {
  return equal_ignoring_ascii_case(a, "--help") || equal_ignoring_ascii_case(a, "-help") || a == "-h" || a == "-?" ||
         a == "/?";
}

// Every switch, in the order the usage text gives them.
std::vector<std::string> known_switches(const GameDescription& d) {
  // Switches that depend on the game's data are listed under the same conditions under which
  // check_arguments accepts them. A refusal quotes this list, so a switch added to one belongs in
  // the other.
  std::vector<std::string> out{"--play"};
  for (const AddOn& add_on : d.add_ons) out.emplace_back(add_on.switch_text);
  out.insert(out.end(), {"--window", "--fullscreen", "--scale=N"});
  if (!d.renderers.empty()) out.emplace_back("--renderer=NAME");
  if (!d.languages.empty()) out.emplace_back("--language=NAME");
  out.emplace_back("--drawing=processor");
  if (!d.mod_options.empty()) out.insert(out.end(), {"--mod=ID:CHOICE", "--mod-on=ID", "--mod-off=ID"});
  for (const FixSwitch& fix : d.fix_switches) out.push_back(std::string(fix.prefix) + std::string(fix.value_name));
  out.emplace_back("--help");
  return out;
}

// The pointer leads into the description's own list and is good for as long as that list is
// unchanged; null means that no option has this id.
const ModOption* find_option(const GameDescription& d, std::string_view id) {
  for (const ModOption& option : d.mod_options)
    if (equal_ignoring_ascii_case(option.id, id)) return &option;
  return nullptr;
}

std::string choices_of(const ModOption& option) {
  std::vector<std::string> choices(option.choices.begin(), option.choices.end());
  std::string text = std::string(option.id) + " is " + listed(choices);
  // With an option "speed" and the choices "slow" and "fast" the text is "speed is slow or fast
  // (or 0 to 1)". The test for an empty list also keeps size() - 1 from wrapping round to a huge
  // number.
  if (!option.choices.empty()) text += " (or 0 to " + std::to_string(option.choices.size() - 1) + ")";
  return text;
}

bool names_a_path(const std::string& a) {
  // The overload with an error code doesn't throw; a path that can't be examined counts as one
  // that doesn't exist.
  std::error_code ec;
  return fs::exists(sys::to_path(a), ec);
}

// Shows the usage text or a refusal and ends the process; notes are printed.
void act_on_arguments(const GameDescription& description, const std::vector<std::string>& arguments) {
  // Returns only when the arguments were accepted. A request for help is a success and ends with
  // code 0, while a refusal goes through stop_start and ends with code 1.
  const ArgumentCheck check = check_arguments(description, arguments);
  if (check.verdict == ArgumentCheck::Verdict::usage) {
    std::fputs(check.text.c_str(), stdout);
    std::fflush(stdout);
    sys::exit_process(0);
  }
  if (check.verdict == ArgumentCheck::Verdict::refused) stop_start(description, check.text);
  for (const std::string& note : check.notes) std::printf("note: %s\n", note.c_str());
  std::fflush(stdout);
}

// The folders a crash report goes in: beside the launcher's settings, the
// program's folder when its settings file is kept there, else the user's
// preference folder.
std::vector<std::string> crash_report_folders(const GameDescription& description) {
  std::vector<std::string> folders;
  for (const std::optional<std::string>& settings :
       {portable_settings_path(), launcher_settings_path(description.name)})
    if (settings) {
      // A settings path that is a bare file name has an empty parent, which names no folder and is
      // left out.
      const std::string folder = sys::path_text(sys::to_path(*settings).parent_path());
      if (!folder.empty()) folders.push_back(folder);
    }
  return folders;
}

std::string quoted_arguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) {
    if (!text.empty()) text += ' ';
    // An empty argument gets quotes as well, since it would otherwise vanish from the line. Quotes
    // inside an argument are not escaped: the line is meant for a reader, not for a shell.
    const bool plain = !a.empty() && a.find_first_of(" \t\"'") == std::string::npos;
    text += plain ? a : "\"" + a + "\"";
  }
  return text.empty() ? "(none)" : text;
}

// The folders are worked out when the function handed over is called, not here. It holds the
// description by reference, so the description must outlive the crash report's settings.
void set_crash_report_lines(const GameDescription& description, std::vector<std::string> lines) {
  set_crash_report({std::string(description.name) + " " + std::string(description.runtime_version),
                    [&description] { return crash_report_folders(description); }, std::move(lines)});
}

void run_start(const GameDescription& description, const std::vector<std::string>& arguments,
               const StartServices& services) {
  const std::string arguments_line = "Arguments: " + quoted_arguments(arguments);
  // Set before the arguments are looked at, so a failure during the check can already be reported
  // with them. Once the folder is known, the lines are set again with more in them.
  set_crash_report_lines(description, {arguments_line});
  act_on_arguments(description, arguments);
  RunOptions options = read_run_options(description, arguments);
  LauncherSettings& settings = options.settings;
  // A copy, because the launcher's answer overwrites the settings, folder included.
  const std::string found_folder = settings.folder;

  launcher_shot(description, settings);
  if (launcher_wanted(arguments)) {
    // The launcher opens on the folder the search found (its settings file
    // may name another): the same one a run without it takes.
    settings.fullscreen = !options.window_switch;
    // A launcher given in the services takes the place of the built-in one. Both receive the
    // settings read from the arguments as their starting point.
    std::optional<LauncherSettings> chosen =
        services.launcher_run ? services.launcher_run(description, settings) : launcher_run(description, settings);
    // No answer means that no game is to be started, which is not a failure, hence exit code 0.
    if (!chosen) sys::exit_process(0);
    settings = std::move(*chosen);
    // An answer with its folder left empty would stop the start below as if
    // no folder held the game, though the search had found one: the folder
    // the launcher opened on is the one the user saw there.
    if (settings.folder.empty()) settings.folder = found_folder;
  }
  // No folder named and none found: say where it was looked for, rather than
  // take a folder that doesn't hold the game.
  if (settings.folder.empty())
    stop_start(description, no_game_folder_report(description, folder_candidates(program_folder())));

  // Comes after the launcher, so that its answer is exported rather than what the arguments said,
  // and before the game's thread starts, so that the variables are in place when the game's code
  // runs.
  export_run_options(settings);

  GameThreadStart start;
  start.description = &description;
  start.command_line = game_command_line(description, settings);
  start.add_on_flags = settings.add_on_flags;
  start.mod_values = settings.mod_values;
  start.folder = settings.folder;

  // From here on start.folder must name a real folder: an image is unpacked first and the path of
  // the result replaces the image's.
  if (is_disc_image(start.folder)) {
    DiscResult<std::string> prepared =
        prepare_game_folder(description, start.folder, [](uint64_t, uint64_t) { return true; });
    if (prepared.stopped) {
      // Asked from outside (an interrupt, SIGTERM): the user chose to stop, so
      // a box saying the image can't be used would be untrue and would hold
      // the stop until it is closed; the line says the half-unpacked copy is gone.
      std::fprintf(stderr, "%s: nothing of it is kept\n", prepared.error.c_str());
      sys::exit_process(1);
    }
    if (!prepared) stop_start(description, disc_image_message(description, start.folder, prepared.error));
    start.folder = *prepared.value;
  } else if (has_disc_image_extension(start.folder) && sys::entry_kind(start.folder) == sys::EntryKind::missing) {
    // Checked as a folder, a mistyped image name would be reported as a game
    // with every file missing; the image's own message says what is wrong.
    stop_start(description, disc_image_message(description, start.folder, "There is no such file"));
  }

  // Runs on the unpacked folder as well as on a named one, so run_game starts only after this
  // check has found nothing to report.
  if (std::optional<std::string> report = check_game_files(description, start.folder))
    stop_start(description, *report);
  set_crash_report_lines(description, {arguments_line, "Game folder: " + start.folder,
                                       "The game's command line: " + start.command_line});

  // The game runs on a thread of its own with a large stack; this thread
  // only waits for it.
  std::atomic<bool> stopped{false};
  // The thread's function holds this, start and stopped by reference. They are locals of this
  // function, which is sound only because the thread is joined before they go out of scope.
  const auto run = services.run_game ? services.run_game : std::function<void(const GameThreadStart&)>(run_game);
  std::string error;
  sys::Thread* thread = sys::start_thread(
      [&run, &start, &stopped] {
        // An exception can't pass from one thread to the one that joins it, so a fatal stop in the
        // game is caught here and carried over as a flag.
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
  // Read after the join, when the game's thread can no longer change it. If the game's entry point
  // simply returned, the flag is false and this function returns too.
  if (stopped) sys::exit_process(1);
}

}  // namespace

// The run options themselves skip what they can't read: a mistyped switch
// or value would be ignored (or "-x" taken as the game folder) and the game
// would start otherwise than asked without a word. So the whole command line
// is checked first, and the first argument that can't be taken stops the
// start with its name and what the program knows instead.
ArgumentCheck check_arguments(const GameDescription& d, const std::vector<std::string>& arguments) {
  ArgumentCheck check;
  const std::string name(d.name);
  // Returns a copy of the whole check, so each refusal below is a single return statement.
  const auto refuse = [&](const std::string& text) {
    check.verdict = ArgumentCheck::Verdict::refused;
    check.text = text;
    return check;
  };
  // Adds the closing full stop itself; the reasons passed in must come without one.
  const auto cannot_use = [&](const std::string& a, const std::string& why) {
    return refuse(name + " can't use \"" + a + "\": " + why + ".");
  };
  const std::string knows = "It knows " + listed(known_switches(d), " and ") + ", and takes one game folder or disc image.";
  // A pass of its own ahead of the check, so that a request for help wins wherever it stands:
  // "--nonsense --help" shows the usage text rather than a refusal.
  for (const std::string& a : arguments)
    if (is_help_argument(a)) {
      check.verdict = ArgumentCheck::Verdict::usage;
      check.text = usage_text(d);
      return check;
    }
  std::optional<std::string> folder;
  for (const std::string& a : arguments) {
    const std::string_view v = a;
    // Arguments of fewer than two characters, the empty one and "-" among them, count as a folder
    // here. folder_argument makes the same test and the two must agree, or an argument accepted as
    // a folder would not be the one used.
    if (a.size() < 2 || !v.starts_with("--")) {
      // A folder or image; "-x" only where it names one, since it is far
      // more often a switch written with one dash.
      if (v.starts_with("-") && a.size() >= 2 && !names_a_path(a))
        return refuse(name + " doesn't know the option \"" + a + "\", and no file or folder has that name. " + knows);
      // folder_argument takes the first name it meets, so a second one would be dropped without a
      // word if it weren't refused here.
      if (folder)
        return refuse(name + " takes one game folder or disc image: \"" + a + "\" is a second one, after \"" +
                      *folder + "\".");
      folder = a;
      continue;
    }
    if (equal_ignoring_ascii_case(v, "--play") || equal_ignoring_ascii_case(v, "--fullscreen") || v == "--window")
      continue;
    if (std::any_of(d.add_ons.begin(), d.add_ons.end(),
                    [&](const AddOn& add_on) { return equal_ignoring_ascii_case(v, add_on.switch_text); }))
      continue;
    if (v.starts_with("--scale=")) {
      // 8 is the length of "--scale=". Text that is no number is refused, but a number out of
      // range only earns a note: "--scale=9" is taken as 6 and "--scale=0" as 1.
      const std::optional<uint32_t> scale = parse_scale(v.substr(8));
      if (!scale) return cannot_use(a, "the 3D resolution is a number from 1 to 6");
      if (*scale != clamp_scale(*scale))
        check.notes.push_back(a + ": the 3D resolution goes from 1 to 6, so " + std::to_string(clamp_scale(*scale)) +
                              " is taken");
      continue;
    }
    // The argument goes alone through the function that read_run_options uses later, so both
    // accept the same names. For a game without renderers the switch falls through to the tests
    // below.
    if (v.starts_with("--renderer=") && !d.renderers.empty()) {
      if (!choose_switch_row(d.renderers, "--renderer=", {a}))
        return cannot_use(a, "the renderer is " + listed(labels(d.renderers)));
      continue;
    }
    if (v.starts_with("--language=") && !d.languages.empty()) {
      if (!choose_switch_row(d.languages, "--language=", {a}))
        return cannot_use(a, "the text language is " + listed(labels(d.languages)));
      continue;
    }
    if (v.starts_with("--drawing=")) {
      const std::string_view how = v.substr(10);
      if (!equal_ignoring_ascii_case(how, "processor") && !equal_ignoring_ascii_case(how, "card"))
        return cannot_use(a, "the 3D is drawn by the processor or the graphics card (--drawing=processor, "
                             "--drawing=card)");
      continue;
    }
    if (!d.mod_options.empty()) {
      const std::string fixes = "the game fixes are " + listed(option_ids(d), " and ");
      if (v.starts_with("--mod=")) {
        const std::string_view rest = v.substr(6);
        // Split at the first colon: "--mod=speed:2" gives the id "speed" and the choice "2", and
        // any further colon belongs to the choice.
        const size_t colon = rest.find(':');
        if (colon == std::string_view::npos)
          return cannot_use(a, "a game fix is chosen as --mod=ID:CHOICE, such as --mod=" +
                                   std::string(d.mod_options.front().id) + ":" +
                                   std::string(d.mod_options.front().choices.empty()
                                                   ? std::string_view("0")
                                                   : d.mod_options.front().choices.back()));
        const ModOption* option = find_option(d, rest.substr(0, colon));
        if (!option) return cannot_use(a, fixes);
        if (!parse_mod_choice(*option, rest.substr(colon + 1))) return cannot_use(a, choices_of(*option));
        continue;
      }
      if (v.starts_with("--mod-on=") || v.starts_with("--mod-off=")) {
        // Cutting after the "=" serves both switches although their prefixes differ in length.
        if (!find_option(d, v.substr(v.find('=') + 1))) return cannot_use(a, fixes);
        continue;
      }
    }
    // The game's own switches are tried last, so a prefix that also matches one of the built-in
    // switches above is not reached.
    const auto fix = std::find_if(d.fix_switches.begin(), d.fix_switches.end(),
                                  [&](const FixSwitch& f) { return v.starts_with(f.prefix); });
    if (fix != d.fix_switches.end()) {
      // A switch without a valid function takes any value.
      if (fix->valid && !fix->valid(v.substr(fix->prefix.size())))
        return cannot_use(a, std::string(fix->value_rule));
      continue;
    }
    return refuse(name + " doesn't know the option \"" + a + "\". " + knows);
  }
  return check;
}

std::string usage_text(const GameDescription& d) {
  std::string program;
  // Lowers ASCII letters only, so the result doesn't depend on the locale and the bytes of UTF-8
  // characters stay as they are.
  for (char c : d.name) program += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::vector<std::pair<std::string, std::string>> rows{{"--play", "no launcher: start the game at once"}};
  for (const AddOn& add_on : d.add_ons)
    rows.emplace_back(add_on.switch_text, "the add-on, " + std::string(add_on.title));
  rows.emplace_back("--window", "the launcher's display row starts on \"Window\" rather than full screen");
  rows.emplace_back("--fullscreen", "with --play: full screen rather than a window");
  rows.emplace_back("--scale=N", "the 3D resolution, 640 x 480 times N (1 to 6; 3 unless chosen)");
  if (!d.renderers.empty()) rows.emplace_back("--renderer=NAME", "the game's renderer: " + listed(labels(d.renderers)));
  if (!d.languages.empty())
    rows.emplace_back("--language=NAME", "the game's text language: " + listed(labels(d.languages)));
  rows.emplace_back("--drawing=processor", "Glide's 3D drawn by the processor (--drawing=card: by the graphics card)");
  for (const ModOption& option : d.mod_options) {
    std::vector<std::string> choices(option.choices.begin(), option.choices.end());
    rows.emplace_back("--mod=" + std::string(option.id) + ":CHOICE",
                      std::string(option.label) + ": " + listed(choices));
  }
  if (!d.mod_options.empty()) rows.emplace_back("--mod-on=ID, --mod-off=ID", "a game fix on or off");
  for (const FixSwitch& fix : d.fix_switches)
    rows.emplace_back(std::string(fix.prefix) + std::string(fix.value_name), std::string(fix.help));
  rows.emplace_back("--help", "this text");
  size_t width = 0;
  // The widest switch sets the help column. The padding below, width + 2 - size, can't go below 2
  // because no row is wider than this: with a width of 19, "--help" gets 15 blanks.
  for (const auto& row : rows) width = std::max(width, row.first.size());
  std::string text = "Usage: " + program + " [GAME FOLDER or DISC IMAGE] [options]\n\n";
  text += "Without a folder named it takes the first of these that holds " +
          (d.modules.empty() ? std::string("the game") : std::string(d.modules.front().file_name)) +
          ": \"game\" in the current folder, \"game\" beside the program, the current folder, the program's "
          "folder.\n\n";
  for (const auto& [switch_text, help] : rows)
    text += "  " + switch_text + std::string(width + 2 - switch_text.size(), ' ') + help + "\n";
  text += "\nIn the game: F9 steps the frame limiter (for this run), F10 shows the frame statistics, F11 switches "
          "full screen.\n";
  return text;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  // Starts at 1 to leave out the program's own name. A null entry becomes an empty string, since
  // building a std::string from a null pointer is undefined.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  return arguments;
}

// Does no range check, which lets check_arguments tell "not a number" from "out of range".
std::optional<uint32_t> parse_scale(std::string_view text) { return parse_unsigned_32(text); }

// The first readable "--scale=" wins, then the environment's value, then the default. An
// unreadable value is passed over, and the result may still be out of range until clamp_scale is
// applied.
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

// Takes "-x" as a folder too; check_arguments has by then refused it unless a file or folder has
// that name.
std::optional<std::string> folder_argument(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments)
    if (a.size() < 2 || !a.starts_with("--")) return a;
  return std::nullopt;
}

std::string choose_game_folder(const GameDescription& description, const std::vector<std::string>& arguments,
                               const std::optional<std::string>& program_folder) {
  // A folder the user named is taken as it stands, without a search, so a wrong one is reported
  // later instead of being replaced by another. An empty result means that nothing was found,
  // which run_start tests for.
  if (std::optional<std::string> folder = folder_argument(arguments)) return *folder;
  return find_game_folder(description, folder_candidates(program_folder)).value_or("");
}

// Gives the index of the row whose label or switch text follows the prefix. An argument that
// matches no row is passed over and the next one tried, so the first match decides.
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
  // The folder the launcher's settings and a disc's unpacking use too.
  s.folder = choose_game_folder(description, arguments, program_folder());
  s.fullscreen = any_argument(arguments, "--fullscreen");
  s.drawing_by_processor = any_argument(arguments, "--drawing=processor");
  // One flag for each add-on, in the description's order. run_game pairs flags and add-ons by
  // index alone, and the same holds for the values of the mod options below.
  for (const AddOn& add_on : description.add_ons) s.add_on_flags.push_back(any_argument(arguments, add_on.switch_text));
  // Without a switch the first row is the default. For a game with no rows 0 lies past the end, so
  // the index must be checked before use, as game_command_line does.
  s.renderer = choose_switch_row(description.renderers, "--renderer=", arguments).value_or(0);
  s.language = choose_switch_row(description.languages, "--language=", arguments).value_or(0);
  for (const ModOption& option : description.mod_options)
    s.mod_values.push_back(parse_mod_options(option, arguments).value_or(option.default_choice));
  // The scale may come from the environment, which check_arguments doesn't look at, so it is
  // brought into range here as well.
  s.scale = clamp_scale(s.scale);
  options.window_switch = any_argument_exactly(arguments, "--window");
  return options;
}

void export_run_options(const LauncherSettings& settings) {
  // Written out even when it came from this variable, so that the variable holds the value in
  // range.
  export_variable("RECOMP_SCALE", std::to_string(settings.scale));
  if (settings.fullscreen) export_variable("RECOMP_FULLSCREEN", "1");
  // A Glide choice the user made in the environment stays.
  if (settings.drawing_by_processor && !sys::get_env("RECOMP_GLIDE")) export_variable("RECOMP_GLIDE", "cpu");
}

// Drops the renderer and language switches from the default line and appends the chosen ones, so
// that each appears once. With the renderers "-a" and "-b", the default "-a -quick" and renderer 1
// chosen, the result is "-quick -b".
std::string game_command_line(const GameDescription& description, const LauncherSettings& settings) {
  const auto is_switch = [&](std::string_view word) {
    for (const SwitchRow& row : description.renderers)
      if (equal_ignoring_ascii_case(word, row.switch_text)) return true;
    for (const SwitchRow& row : description.languages)
      if (equal_ignoring_ascii_case(word, row.switch_text)) return true;
    return false;
  };
  // The views point into the description's texts, so nothing is copied until the line is put
  // together.
  std::vector<std::string_view> words;
  const std::string_view text = description.default_command_line;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && is_white_space(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !is_white_space(text[end])) ++end;
    // Blanks at the end of the text leave an empty word, with end equal to i, which is skipped.
    // Quotes have no special meaning here: a quoted text with a blank in it is two words.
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

// The error is passed without its full stop, which is added here.
std::string disc_image_message(const GameDescription& description, const std::string& path, const std::string& error) {
  const std::string name(description.name);
  return name + " can't use this disc image:\n" + path + "\n\n" + error + ".\n\n" + name + " needs " +
         std::string(description.expected_release) + ".";
}

void runtime_main(const GameDescription& description, const std::vector<std::string>& arguments,
                  const StartServices& services) {
  // The hooks are in place before run_start, so that even a failure in reading the arguments finds
  // them.
  set_crash_box(show_message_box);
  set_gamepad_stats_toggle(video_toggle_stats);
  install_panic_hook(std::string(description.name));
  // Catches fatal stops raised on this thread, such as a variable that can't be set or a thread
  // that can't be started. Those of the game's thread arrive in run_start as a flag, and both ways
  // end with exit code 1.
  try {
    run_start(description, arguments, services);
  } catch (const FatalStop&) {
    // Reported by the panic hook where it was raised.
    sys::exit_process(1);
  }
}

}  // namespace recomp
