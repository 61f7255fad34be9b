// A whole game made by the tests: the seven modules and the data files of a
// small game folder, in the formats the program reads, and a run of the real
// program on it. Nothing of it is committed but the code that makes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace game::synthetic {

// The synthetic image ends at kImageEnd; its code lies below kDataStart, its
// data from there on.
inline constexpr uint32_t kImageEnd = 0x530000u;
inline constexpr uint32_t kDataStart = 0x4b0000u;

// The files of a game folder, by their path in it ('/' between folders).
using Files = std::map<std::string, std::vector<uint8_t>>;
void write_folder(const Files& files, const std::filesystem::path& folder);

// ---- the six libraries (synthetic_modules.cpp) ----

// Harvolink.dll, MSVCRT.DLL, msvcirt.dll, KOSTRAB.DLL, KOSVELT.DLL and
// Kovra.dll, each at its base, exporting what the game's modules import
// where the translated code serves it.
void add_libraries(Files& files);

// The name Harvolink.dll exports the toolkit entry at `entry` by: "entry_"
// and the address in eight lower-case hexadecimal digits.
std::string harvolink_export_name(uint32_t entry);
// Harvolink.dll's data item whose first byte ends the texts the
// executable's strings take over.
inline constexpr const char* kToolkitTerminatorItem = "ToolkitTerminatorItem";

// A script command the synthetic scripts use: its entry in the script
// dispatcher and its keyword (the executable's texts hold it).
struct ScriptWord {
  int32_t entry;
  const char* keyword;
};

// One word of the executable's import address table: the word's address and
// what the loader binds it to (a function by name, or an ordinal).
struct ImportWord {
  uint32_t slot;
  const char* dll;       // lower case, e.g. "kernel32.dll"
  const char* function;  // null: by `ordinal`
  uint16_t ordinal;
};
// Every import word of the executable that the game's code calls through.
std::span<const ImportWord> executable_imports();

// ---- the executable (synthetic_executable.cpp) ----

struct Executable {
  std::vector<uint8_t> file;
  // The word every image-data entry read from the code gives (by entry
  // name): the program's own rules find each in the executable's code.
  std::map<std::string, uint32_t> image_data;
};
// The same bytes and values every time.
const Executable& executable();
// A copy of the executable whose code differs from the one the program
// knows: one routine's code moved away (its entry holds only a return), or
// one entry's rule given the word another entry of the same kind finds.
// The one-byte key the synthetic game scrambles its scripts and marked-up
// texts with (each a marker byte, then every byte combined with the key),
// which its executable's loaders hand the descrambler.
inline constexpr uint8_t kSyntheticTextKey = 0x5a;

struct ExecutableChange {
  uint32_t moved_routine = 0;
  std::string entry;         // the entry whose code gives the word of
  std::string word_of;       // this one
  // Two words of the image's data (slots of its class tables) that trade
  // places: a table laid out otherwise (0: none).
  uint32_t swapped_word = 0, swapped_with = 0;
  // The engine display's clock: its scene time a millisecond (0: the
  // display stands still).
  float display_time_factor = 0;
  // Bytes of the image's data put at their guest addresses over the
  // synthetic copy's own: a copy whose tables choose otherwise (a switch's
  // byte table, the display kinds' set-ups).
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> patches = {};
  // The code of the engine display's view callbacks' stop test (whether a
  // notification ends the clock's step), the copy's own in place of the
  // build's routine that answers 1 (empty: that routine).
  std::vector<uint8_t> view_stop_test = {};
  bool changes() const {
    return moved_routine != 0 || !entry.empty() || swapped_word != 0 || display_time_factor != 0 || !patches.empty() ||
           !view_stop_test.empty();
  }
};
Executable executable_with(const ExecutableChange& change);
// The image's projection factor: a view drawn without a scale of its own
// has its width as its projection distance, as the unit page's model view
// has (200 for 200 across).
inline constexpr double kViewProjectionFactor = 1.0;
// The synthetic game's limit on a fire line's slope, in world units of
// height per cell.
inline constexpr double kFireLineSlopeLimit = 6400.0;
// The computer player's weight of a cell's distance from the enemy.
inline constexpr double kComputerDistanceWeight = 2.0;
// The factors of the balance a game of several sides shares out.
inline constexpr double kShareScaleA = 0.25;
inline constexpr double kShareScaleB = 1.5;
// The tables of the executable's code section that its readers index by
// character or letter, each at its address: the script reader's classes and
// handlers, and the command dispatcher's letter table, which starts the
// search for a word at the first command whose keyword (of those the image
// holds) begins with the word's letter.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> code_tables();

// The whole folder: the executable, the libraries and the data files.
Files game_files();
// The same with a changed executable.
Files game_files(const ExecutableChange& change);

// A run's game clock: it starts at kRunClockTick ms unless the script's
// first step names another tick count, clock_step(tick), and moves only as
// the game waits, so every run of one script gives the same random draws
// (the game seeds its generators from the tick count), frames and code. A
// test whose outcome rests on several draws runs its script from several
// clocks it names.
inline constexpr uint32_t kRunClockTick = 60000;
inline std::string clock_step(uint32_t tick) { return "clock:" + std::to_string(tick) + " "; }

// Runs the program on the folder `arguments[0]` with the rest of its
// command line, as the program's own entry does, its image data found by
// the program's own start. A test script's word "frame" holds the steps after
// it back until the game has handled the input before it and drawn a frame;
// the word "scene" until a blocking scene (an attack, a script's scene) has
// drawn its next frame, so that they run while the scene plays. After
// either mark, the word "effects" lists the effect pool's live records at
// every scene frame from then on ("effects:" and each record's
// kind/class), until "noeffects" lists them once more and prints "effects
// end"; the word "shots" lists them once with their places, velocities and
// waits ("shots: K/C at X Y Z moving VX VY VZ after D; ..."); the word
// "models" lists once which units' library objects the instance group's
// scene keeps attached, whether their instances are shown, and how many
// subscriptions its clock has ("models: N attached, S subscriptions; unit
// U attached shown ...").
// Never returns.
[[noreturn]] void run_program(const std::vector<std::string>& arguments);

}  // namespace game::synthetic
