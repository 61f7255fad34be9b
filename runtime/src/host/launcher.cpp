// PLACEHOLDER: replaced by the launcher stand-ins.
#include "host/launcher.h"
namespace recomp {
bool launcher_wanted(const std::vector<std::string>&) { return false; }
void launcher_shot(const GameDescription&, const LauncherSettings&) {}
std::optional<LauncherSettings> launcher_run(const GameDescription&, const LauncherSettings& s) { return s; }
std::optional<std::string> program_folder() { return std::nullopt; }
std::optional<CheckReport> check_german_texts(const std::string&, std::string_view) { return std::nullopt; }
}  // namespace recomp
