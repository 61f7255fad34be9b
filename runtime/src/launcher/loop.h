// The launcher as a whole: the settings file, the window, the event loop in
// which the user moves between rows and changes values, and the hand-over of
// the final settings. The event handling works on a session record so that
// it can be driven without a real window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launcher/rows.h"
#include "launcher/status.h"
#include "launcher/window.h"
#include "loader/game_description.h"

namespace recomp {

// SDL3 key codes and gamepad buttons the launcher answers.
inline constexpr uint32_t kLauncherKeyReturn = 13;
inline constexpr uint32_t kLauncherKeyEscape = 27;
inline constexpr uint32_t kLauncherKeySpace = 32;
inline constexpr uint32_t kLauncherKeyRight = 0x4000004F;
inline constexpr uint32_t kLauncherKeyLeft = 0x40000050;
inline constexpr uint32_t kLauncherKeyDown = 0x40000051;
inline constexpr uint32_t kLauncherKeyUp = 0x40000052;
inline constexpr uint8_t kPadSouth = 0;
inline constexpr uint8_t kPadEast = 1;
inline constexpr uint8_t kPadStart = 6;
inline constexpr uint8_t kPadUp = 11;
inline constexpr uint8_t kPadDown = 12;
inline constexpr uint8_t kPadLeft = 13;
inline constexpr uint8_t kPadRight = 14;

// How the launcher ended.
enum class LauncherOutcomeKind : uint8_t {
  Start = 0,     // start the game with the settings
  Quit = 1,      // end the process with exit code 0
  NoWindow = 2,  // no window could be opened: go on as with Start
};
struct LauncherOutcome {
  LauncherOutcomeKind kind = LauncherOutcomeKind::Quit;
  LauncherSettings settings;  // for Start and NoWindow
};

enum class LauncherNext : uint8_t { quit = 0, start = 1, carry_on = 2 };

// One run of the launcher's window.
struct LauncherSession {
  const GameDescription* description = nullptr;
  const LauncherWindow* window = nullptr;
  LauncherSettings settings;
  bool advanced = false;
  std::vector<LauncherRow> rows;  // of the screen shown
  size_t selected = 0;
  size_t start_position = 0;      // of the first start row in the main list
  GameStatus status;
  std::optional<LauncherWarning> patch_warning;
  std::optional<LauncherWarning> check_warning;
  // A dialog could not be opened: how else to name the folder. Until a path
  // is chosen or dropped.
  std::optional<LauncherWarning> dialog_warning;
  // Lines of the settings file that weren't taken as written: until the
  // first change on the page.
  std::optional<LauncherWarning> settings_warning;
  // The settings file replaced what the command line asked: until the
  // first change on the page.
  std::optional<LauncherWarning> replaced_warning;
  // The settings couldn't be saved on a start: a second start goes on
  // without them.
  std::optional<LauncherWarning> save_warning;
  // The settings as the page opened, to tell when the user changed them.
  LauncherSettings opened_with;
  LauncherNext next = LauncherNext::carry_on;
  // Opens the folder or file dialog starting from the current folder; the
  // answer arrives in the pending path.
  std::function<void(PathChoice, const std::string& folder)> open_dialog;
};

// The session as the window opens: the main screen, its start row selected
// when the game files are usable, else the first row.
LauncherSession launcher_session(const GameDescription& description, const LauncherWindow& window,
                                 LauncherSettings settings);
// One SDL event, already in canvas coordinates.
void launcher_handle_event(LauncherSession& session, const sdl3::Event& event);
// Moves the selection by `step`, wrapping at both ends.
void launcher_move(LauncherSession& session, int step);
// Activates (step 0) or steps (-1, +1) the selected row.
void launcher_activate(LauncherSession& session, int step);
// After a dialog was asked for (SDL may report its failure later): when it
// could not be opened, the warning that says how else to name the folder.
void launcher_note_dialog_failure(LauncherSession& session);
// A chosen or dropped path becomes the game folder.
void launcher_apply_path(LauncherSession& session, const std::string& path);
// The folder a chosen path stands for: a folder or a readable disc image
// itself, else the folder that holds it.
std::string launcher_folder_for_path(const std::string& path);
// Unpacks the disc image the user starts from; on failure the launcher goes
// on with the message as its status.
void launcher_unpack(LauncherSession& session);
// The warning the screen shows: that no dialog could be opened, else that
// the settings couldn't be saved, else that lines of the settings file
// weren't taken, else that the settings file replaced what the command line
// asked, else the checks' first, else the patch check's,
// else, once a choice was changed, that only "Start game" keeps it.
std::optional<LauncherWarning> launcher_shown_warning(const LauncherSession& session);
// The warning for switches of the command line that the settings file
// replaced, named in its second line.
LauncherWarning replaced_arguments_warning(const std::vector<std::string>& arguments);
// Saves the settings on a start. When that fails the first time, the page
// stays with a warning and the start waits for a second one, which goes on
// without them; each failure names the files tried on standard error.
void launcher_keep_settings(LauncherSession& session);

// The whole launcher on an open window, until start or quit. Destroys the
// window when it ends and writes the settings file on start. Its first frame
// prints how long after `started_ns` (a monotonic reading; 0: now) the page
// appeared.
// `replaced` is the warning that the settings file replaced switches of the
// command line, `not_taken` that some of its lines weren't taken.
LauncherOutcome launcher_loop(const GameDescription& description, LauncherWindow window, LauncherSettings settings,
                              uint64_t started_ns = 0, std::optional<LauncherWarning> replaced = std::nullopt,
                              std::optional<LauncherWarning> not_taken = std::nullopt);
// Reads the settings file (saying on standard output, as the launcher's
// first lines, which of its lines it couldn't take and which switches of
// the command line it replaced), sets the skin, opens the window and runs
// it.
// `arguments` are the program's (without the program itself).
LauncherOutcome launcher_outcome(const GameDescription& description, LauncherSettings settings,
                                 const std::vector<std::string>& arguments);
// The same with the program's own arguments (sys::program_arguments).
LauncherOutcome launcher_outcome(const GameDescription& description, LauncherSettings settings);

}  // namespace recomp
