// This game's static description.
#pragma once

#include <span>

#include "loader/game_description.h"
#include "pe/pe_image.h"

namespace game {
const recomp::GameDescription& description();
// Serves the starts of the modules the loader runs at their entry points
// (the executable's, the toolkit library's and the engine libraries'), which
// only the user's copy gives; part of the description's image-data step.
// The modules in load order, the executable first.
void bind_module_starts(recomp::GuestContext& ctx, std::span<const recomp::ModuleImage> modules);
}
