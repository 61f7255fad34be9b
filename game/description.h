// This game's static description.
#pragma once

#include "loader/game_description.h"

namespace game {
const recomp::GameDescription& description();
}
