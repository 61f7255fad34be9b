// Placeholder for the game's folder check of its German text files.
#include "host/launcher.h"

namespace recomp {

std::optional<CheckReport> check_german_texts(const std::string&, std::string_view) { return std::nullopt; }

}  // namespace recomp
