// The small operations on the game description: game-fix option values from
// the command line, and the description's folder checks.
#include "loader/game_description.h"
#include "sys/text.h"


namespace recomp {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// The rest of `argument` after `prefix` (compared exactly), or nothing.
std::optional<std::string_view> after_prefix(std::string_view argument, std::string_view prefix) {
  if (!argument.starts_with(prefix)) return std::nullopt;
  return argument.substr(prefix.size());
}

}  // namespace

std::optional<uint32_t> parse_mod_choice(const ModOption& option, std::string_view text) {
  text = trim_white_space(text);
  for (size_t i = 0; i < option.choices.size(); ++i)
    if (equal_ignoring_ascii_case(text, option.choices[i])) return static_cast<uint32_t>(i);
  // A number past 64 bits comes back as the largest one, beyond every choice.
  const std::optional<uint64_t> number = parse_unsigned_decimal(text);
  if (!number || *number >= option.choices.size()) return std::nullopt;
  return static_cast<uint32_t>(*number);
}

std::optional<uint32_t> parse_mod_options(const ModOption& option, const std::vector<std::string>& arguments) {
  // An explicit choice wins over both switches; the first usable one counts.
  std::optional<uint32_t> chosen;
  for (const std::string& argument : arguments) {
    const std::optional<std::string_view> rest = after_prefix(argument, "--mod=");
    if (!rest) continue;
    const size_t colon = rest->find(':');
    if (colon == std::string_view::npos) continue;
    if (!equal_ignoring_ascii_case(rest->substr(0, colon), option.id)) continue;
    chosen = parse_mod_choice(option, rest->substr(colon + 1));
    if (chosen) break;
  }
  // "Off" before "on": with both switches given the option stays off.
  for (const auto& [prefix, value] : {std::pair<std::string_view, uint32_t>{"--mod-off=", 0u}, {"--mod-on=", 1u}}) {
    for (const std::string& argument : arguments) {
      const std::optional<std::string_view> rest = after_prefix(argument, prefix);
      if (rest && equal_ignoring_ascii_case(*rest, option.id)) return chosen.value_or(value);
    }
  }
  return chosen;
}

std::optional<CheckReport> run_game_checks(const GameDescription& description, const LauncherSettings& settings) {
  const std::string_view language =
      settings.language < description.languages.size() ? description.languages[settings.language].label : "";
  for (CheckFunction check : description.checks) {
    if (!check) continue;  // an empty entry has nothing to run; calling it would jump to address 0
    if (std::optional<CheckReport> report = check(settings.folder, language)) return report;
  }
  return std::nullopt;
}

}  // namespace recomp
