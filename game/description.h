// This game's static description.
#pragma once

#include "loader/game_description.h"

namespace game {
const recomp::GameDescription& description();
// Serves the starts of the modules the loader runs at their entry points
// (the executable's and the toolkit library's), which only the user's copy
// gives; part of the description's image-data step.
void bind_module_starts(recomp::GuestContext& ctx, const recomp::PeImage& executable);
}
