// The program's main thread from the process entry to the end of the game:
// run options from the command line and the environment, the game folder,
// the launcher, the exported options, the game's command line, a disc image,
// the game-file check, and the game thread. Everything about the particular
// game comes from its GameDescription.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loader/game_description.h"
#include "start/game_thread.h"

namespace recomp {

// The stack of the game thread: the game's code recurses deeply.
inline constexpr uint64_t kGameThreadStackSize = 0x20000000;  // 512 MiB
inline constexpr uint32_t kDefaultScale = 3;

// What the command line and the environment choose before the launcher.
struct RunOptions {
  LauncherSettings settings;
  bool folder_given = false;   // an argument names the folder or image
  bool window_switch = false;  // "--window", exactly so, was given
};

// What the command line asks besides the run options: the usage text
// ("--help", "-h", "-?", "/?"), or a refusal of the first argument the
// program doesn't know or can't take (a switch it hasn't, a value its
// switch hasn't, a second folder), naming it; else the run, with notes on
// values taken otherwise than written (a scale beyond 1 to 6).
struct ArgumentCheck {
  enum class Verdict : uint8_t { run, usage, refused };
  Verdict verdict = Verdict::run;
  std::string text;  // the usage text or the refusal
  std::vector<std::string> notes;
};
ArgumentCheck check_arguments(const GameDescription& description, const std::vector<std::string>& arguments);
// What each switch does, from the description.
std::string usage_text(const GameDescription& description);

// The command-line arguments without the program's own name.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// An unsigned decimal number with an optional leading "+" within 32 bits.
std::optional<uint32_t> parse_scale(std::string_view text);
// The first "--scale=" argument with a valid number, else the environment's
// RECOMP_SCALE value read the same way, else 3. Not yet clamped.
uint32_t choose_scale(const std::vector<std::string>& arguments, const std::optional<std::string>& environment);
// 0 becomes 1, above 6 becomes 6.
uint32_t clamp_scale(uint32_t scale);

// The first argument shorter than 2 characters or not beginning with "--".
std::optional<std::string> folder_argument(const std::vector<std::string>& arguments);
// The folder argument, else the first candidate (folder_candidates) holding
// the executable's module file, else nothing: empty.
std::string choose_game_folder(const GameDescription& description, const std::vector<std::string>& arguments,
                               const std::optional<std::string>& program_folder);
// The row of the first argument "<prefix><label or switch>" (any case) that
// names one; nothing when no argument does.
std::optional<uint32_t> choose_switch_row(const std::vector<SwitchRow>& rows, std::string_view prefix,
                                          const std::vector<std::string>& arguments);

// Scale, folder, switches, renderer, language and mod values (steps before
// the launcher); reads RECOMP_SCALE and the running program's folder.
RunOptions read_run_options(const GameDescription& description, const std::vector<std::string>& arguments);
// Exports RECOMP_SCALE, RECOMP_FULLSCREEN and RECOMP_GLIDE for the rest of
// the run; a variable that can't be set stops the run.
void export_run_options(const LauncherSettings& settings);
// The description's default command line without any renderer or language
// switch, then the chosen renderer's and language's switches.
std::string game_command_line(const GameDescription& description, const LauncherSettings& settings);
// The message box text for a disc image that can't be used.
std::string disc_image_message(const GameDescription& description, const std::string& path, const std::string& error);

// What runtime_main calls of the launcher and the game thread; tests stand
// in for them.
struct StartServices {
  std::function<std::optional<LauncherSettings>(const GameDescription&, const LauncherSettings&)> launcher_run;
  std::function<void(const GameThreadStart&)> run_game;
};

// Runs the program start and the game. Returns only when the game thread
// ended on its own; every failure before the game starts shows a message box
// and ends the process with exit code 1, the launcher's quit with code 0, a
// fatal stop of the game thread with code 1.
void runtime_main(const GameDescription& description, const std::vector<std::string>& arguments,
                  const StartServices& services = {});

}  // namespace recomp
