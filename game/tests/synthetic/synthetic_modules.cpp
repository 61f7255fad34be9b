// The six libraries of the synthetic game and the executable's import words.
#include "synthetic_game.h"

namespace game::synthetic {

void add_libraries(Files&) {}

std::span<const ImportWord> executable_imports() { return {}; }

}  // namespace game::synthetic
