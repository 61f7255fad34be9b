// What the launcher tells about the chosen game folder or disc image, how the
// user picks another one, and what the unpacking screen shows.
//
// The checks themselves (module files, digests, disc images) are the
// loader's and the disc code's; this turns their results into the
// launcher's short texts. Drawing is the launcher window's: the unpacking
// screen is handed over as a ready layout.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disc/disc.h"
#include "video/sdl.h"
#include "loader/game_description.h"

namespace recomp {

// The status line of the main screen. The game starts only when ok.
struct GameStatus {
  std::string text;
  bool ok = false;
};

// A warning of two lines for the bottom of the main screen.
struct LauncherWarning {
  std::string title;
  std::string line;
};

// ---- game-file status ----

// The text up to its first line break: the short form of a disc's error.
std::string first_line(std::string_view text);

// The status of an empty folder text: no folder was named and the search
// found none (the folder lines then say where it looked).
inline constexpr std::string_view kNoGameFolder = "No game folder found";

// The status of a game folder or a disc-image file. The release is named
// ("Found: " and the executable's version text) only when the executable's
// digest is known and matched.
GameStatus launcher_game_status(const GameDescription& description, const std::string& folder);
// The short status line for a report of check_game_files: its first line
// naming files ("Missing: ", "From a different version: ", "Empty: ", "Can't
// be read: ", "Cut short: ", "Damaged: ") when it names at most two, else a
// general text for its kind ("Game files are missing"); "The folder can't be
// read" for a folder that can't be listed. Always not ok.
GameStatus status_from_report(std::string_view report);

// ---- patch check ----

// Looks through the folder and every folder below it for names that differ
// only in letter case within one folder (a patch copied beside the old files
// instead of over them). Prints a line on standard error for each folder
// affected; nothing when no name is there twice. Never fails: what can't be
// read is skipped. Links to folders are compared but not entered.
std::optional<LauncherWarning> check_patch_twins(const std::string& folder);

// ---- file choice ----

// The folder a file dialog starts in for the current folder text: the folder
// itself, the folder of a file, else the program's folder; always ending
// with the path separator.
std::string dialog_start_folder(const std::string& folder);

// SDL's dialog callback: the first chosen path goes to the pending path; a
// cancelled (empty list) dialog changes nothing, a failed one (null list) is
// a dialog that could not be opened (take_dialog_failure). Safe to call from
// any thread.
void store_chosen_path(void* userdata, const char* const* files, int filter);

// Whether a dialog could not be opened since the last call: no dialog
// program (zenity or kdialog) was found, or SDL's dialog failed. A dialog
// refused because another is open is no failure. Taking it clears it.
bool take_dialog_failure();

// The one pending path of the process, guarded by a lock. A new path
// replaces one not taken yet; taking it leaves the slot empty. Dropped files
// are stored here too.
void store_pending_path(std::string path);
std::optional<std::string> take_pending_path();

// What a dialog is asked to choose.
enum class PathChoice { Folder, File };

// Opens the desktop's dialog for a folder or a file and returns at once; the
// choice arrives later in the pending path. Uses SDL's dialogs where the
// loaded SDL is SDL3 and has them; otherwise a dialog program found on PATH
// (zenity or kdialog), run directly with an argument list, its answer read
// from a pipe. False when no dialog could be opened (the user can still drop
// a folder on the window or name it on the command line). While a dialog
// program is open a second request is refused.
bool open_path_dialog(PathChoice choice, sdl3::Window* window, const std::string& folder);
// Ends a dialog program the launcher opened and that is still open (when the
// launcher closes); its answer is dropped.
void close_path_dialog();

// A dialog program: its full path and its arguments (the first being the
// program's own name).
struct DialogProgram {
  std::string path;
  std::vector<std::string> arguments;
};
// The dialog program for a choice starting in `start`, looked for on the
// folders of PATH (KDE desktops try kdialog first, the rest zenity first);
// nothing when there is none.
std::optional<DialogProgram> find_dialog_program(PathChoice choice, const std::string& start);
// Runs a dialog program and waits for it: the first line it writes when it
// ends with exit code 0 and that line is not empty, else nothing.
std::optional<std::string> run_dialog_program(const DialogProgram& program);

// ---- shown paths ----

// The path as shown to the user and written into the settings file: its
// full canonical form when it exists, else the text unchanged; a leading
// "\\?\" is removed either way.
std::string shown_path(const std::string& path);

// ---- unpacking screen ----

// One frame of the unpacking screen on the 320 x 240 canvas, drawn over the
// background and the heading: the text in the skin's text colour, the track
// in its panel colour and the bar in its border colour.
struct UnpackFrame {
  uint64_t percent = 0;
  std::string text;  // "Unpacking the disc: " percent "%"
  float text_x = 0, text_y = 108;
  sdl3::FRect track{};
  sdl3::FRect bar{};
};
UnpackFrame unpack_frame(uint64_t percent);

// The percentage of an unpacking, told only when it changes.
class UnpackPercent {
 public:
  // done x 100 / max(total, 1); nothing when it equals the last one told.
  std::optional<uint64_t> next(uint64_t done, uint64_t total);

 private:
  uint64_t last_ = UINT64_MAX;  // nothing told yet: the first call always tells
};

// The progress callback for prepare_game_folder: on every call it calls
// `drain_events` (which should take and drop every pending SDL event, so the
// window stays responsive while input is ignored, and answer false when one
// asked to quit: the unpacking then stops), and on every change of the
// percentage `draw` with the frame to show (background, heading, the
// frame's parts, present).
DiscProgress unpack_progress(std::function<bool()> drain_events, std::function<void(const UnpackFrame&)> draw);

}  // namespace recomp
