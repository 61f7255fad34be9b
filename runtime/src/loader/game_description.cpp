// PLACEHOLDER: replaced by the game-fix option parsing.
#include "loader/game_description.h"
namespace recomp {
std::optional<uint32_t> parse_mod_choice(const ModOption&, std::string_view) { return std::nullopt; }
std::optional<uint32_t> parse_mod_options(const ModOption&, const std::vector<std::string>&) { return std::nullopt; }
std::optional<CheckReport> run_game_checks(const GameDescription&, const LauncherSettings&) { return std::nullopt; }
}  // namespace recomp
