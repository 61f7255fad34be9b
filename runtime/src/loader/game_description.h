// The static description of one game: everything the runtime needs to know
// about it. The runtime's own code is written for any game of this kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cpu/function_map.h"

namespace recomp {

struct GuestContext;
struct PeImage;
struct ModuleImage;

struct ModuleRecord {
  std::string_view file_name;
  std::string_view digest;        // SHA-256, 64 lower-case hexadecimal characters
  std::string_view version_text;  // short release name; empty for all but the executable
  uint64_t base = 0;
};

struct AddOn {
  std::string_view switch_text;  // e.g. "--addon"
  uint64_t guest_address = 0;    // dword that receives 1 when enabled
  std::string_view title;
};

struct SwitchRow {
  std::string_view switch_text;  // a word of the game's own command line
  std::string_view label;
};

struct ModOption {
  std::string_view id;
  std::string_view label;
  std::vector<std::string_view> choices;
  uint32_t default_choice = 0;
  bool launcher_placement = false;
};

// A switch the game fixes read themselves: the prefix and a value.
struct FixSwitch {
  std::string_view prefix;      // e.g. "--mission="
  std::string_view value_name;  // the value's name in the usage text, e.g. "NAME"
  std::string_view help;        // what it does, for the usage text
  std::string_view value_rule;  // what a value must be, for a refusal
  bool (*valid)(std::string_view value) = nullptr;  // null: any value
};

struct MusicPrefix {
  std::string_view prefix;  // e.g. "music/Track"
};

struct RegistryRow {
  std::string_view key;
  std::string_view name;
  std::string_view value;
};

// A short finding and an advice, from a check function.
struct CheckReport {
  std::string finding;
  std::string advice;
};
using CheckFunction = std::optional<CheckReport> (*)(const std::string& folder,
                                                     std::string_view language_label);

struct TranslatedFunction {
  uint64_t address = 0;
  GuestFn function = nullptr;
};

// How many words of a game's image data a copy of its executable gives:
// `total` counts every word the game reads, its entries and its gaps (the
// words no rule finds yet); `found` those the copy gives, `not_found` the
// entries it does not give and `gaps` the gaps it leaves open.
struct ImageDataCount {
  size_t found = 0;
  size_t total = 0;
  std::string first_missing;  // the first entry not found; empty when there is none
  size_t not_found = 0;
  size_t gaps = 0;
};

struct GameDescription {
  std::string_view name;
  std::string_view runtime_version;
  std::string_view expected_release;
  std::string_view default_command_line;
  std::vector<AddOn> add_ons;
  std::vector<SwitchRow> renderers;
  std::vector<SwitchRow> languages;
  std::vector<ModOption> mod_options;
  std::vector<FixSwitch> fix_switches;
  std::vector<CheckFunction> checks;
  std::vector<ModuleRecord> modules;
  std::vector<TranslatedFunction> translated_functions;
  std::span<const uint8_t> icon;  // 64 x 64 RGBA
  std::vector<MusicPrefix> music_prefixes;
  std::vector<RegistryRow> registry_defaults;
  std::string_view launcher_skin;
  // The exit code the game's entry ends with when the game's own start
  // fails (its data missing or damaged), if it has one: the program then
  // says what the game looked for and didn't find, and ends with code 1.
  std::optional<uint32_t> failed_start_code;
  // Finds the game's image data (texts, tables, globals the translated code
  // reads) in the executable, the first of the modules (in load order), and
  // serves the modules' starts, once they are laid out in guest memory and
  // the host state is set up; it may stop the run.
  std::function<void(GuestContext& ctx, std::span<const ModuleImage> modules)> resolve_image_data;
  // Counts, for the launcher, the image data a copy gives without guest
  // memory: the modules that could be read, the executable first.
  std::function<ImageDataCount(std::span<const ModuleImage> modules)> count_image_data;
};

// The run options the launcher shows and may change.
struct LauncherSettings {
  std::string folder;
  std::vector<bool> add_on_flags;
  std::vector<uint32_t> mod_values;
  uint32_t renderer = 0;
  uint32_t language = 0;
  uint32_t scale = 3;
  bool fullscreen = false;
  bool drawing_by_processor = false;
};

// ---- game-fix options ----
// A choice index for a text: a choice label without regard to ASCII case
// (white space trimmed), else an unsigned decimal index below the choice count.
std::optional<uint32_t> parse_mod_choice(const ModOption& option, std::string_view text);
// The value the command line sets for one option, or nothing.
std::optional<uint32_t> parse_mod_options(const ModOption& option,
                                          const std::vector<std::string>& arguments);
// The first report of the description's checks for the settings' folder and
// language, or nothing.
std::optional<CheckReport> run_game_checks(const GameDescription& description,
                                           const LauncherSettings& settings);

}  // namespace recomp
